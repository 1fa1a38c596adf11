#pragma once

#include "server/IssuedSecrets.h"

#include <QList>
#include <QString>

#include <functional>
#include <mutex>

namespace qovane::service {

// Keeps a pppd secrets file listing the dial credentials the service has issued and not yet
// seen ended, so the lines' PPP servers accept them. The service writes only its own block
// of the file (see PppSecretsText.h) and keeps the operator's lines.
//
// The credentials live in memory and in the file alone, never in the database: the file is
// the one place pppd needs them, it is private to its owner, while the database only ever
// holds derived values of passwords and is opened by every admin command. A restarted
// service reads its block back, so credentials issued before the restart keep working.
//
// Every change rewrites the file at once, before the answer that caused it goes out: the
// client dials as soon as it has its credentials. A failed rewrite is reported and the
// change kept in memory for the next one; it never fails the caller. Safe to call from any
// request thread.
class PppSecretsFile {
public:
    using ErrorReport = std::function<void(const QString& message)>;

    PppSecretsFile(const QString& path, ErrorReport reportError);

    // Reads back the credentials an earlier run wrote and writes the file (creating it when
    // missing). False, after reporting why, when the file cannot be read or written.
    bool open(qint64 nowMs);

    void issue(const QString& dialName, const QString& password, qint64 nowMs);
    // A session of the dial name ended; it had been online since sessionStartMs.
    void endSession(const QString& dialName, qint64 sessionStartMs, qint64 nowMs);

    QString path() const { return path_; }

private:
    bool rewrite(qint64 nowMs); // with mutex_ held

    QString path_;
    ErrorReport reportError_;
    std::mutex mutex_;
    QList<IssuedSecret> secrets_;
};

} // namespace qovane::service
