#pragma once

#include <QList>
#include <QString>

namespace qovane::service {

// One dial credential the line authorization handed out, as a PPP server must know it.
struct IssuedSecret {
    QString dialName;
    QString password;
    qint64 issuedAtMs = 0;

    friend bool operator==(const IssuedSecret&, const IssuedSecret&) = default;
};

// Which issued credentials are still worth giving to the PPP servers: list rules apart from
// any file, so they can be checked on their own.
namespace issued {

// Credentials older than this are dropped even when no session end was reported: a client
// that crashed or lost its line never sends one.
inline constexpr qint64 maximumAgeMs = 24LL * 60 * 60 * 1000;
// pppd reads its secrets file line by line on every authentication; past this many the
// oldest credentials make way.
inline constexpr qsizetype maximumCount = 5000;
// A session end reports how long the client was online by its own clock, which may drift
// from ours; a credential issued this long after the session seemingly began is still
// taken as that session's.
inline constexpr qint64 sessionStartSlackMs = 60'000;

// Adds the credential, replacing an earlier one for the same dial name (one account dials
// with one name, and pppd would only ever match the first of two).
void add(QList<IssuedSecret>& secrets, const IssuedSecret& secret);

// Drops the dial name's credential when a session of it ended, unless the credential was
// issued for a later dial: another computer of the account may have just been authorized.
// True when something was dropped.
bool endSession(QList<IssuedSecret>& secrets, const QString& dialName, qint64 sessionStartMs);

// Drops credentials past the maximum age, then the oldest beyond the maximum count. Answers
// the rest in the order they were issued.
QList<IssuedSecret> current(QList<IssuedSecret> secrets, qint64 nowMs);

} // namespace issued
} // namespace qovane::service
