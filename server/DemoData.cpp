/*
 * Rebuilds the demo content from scratch: it empties the service tables, then adds the demo
 * accounts, top-up cards, lines and settings, all inside one transaction that is committed only
 * after the last step. Every date is derived from the `today` argument rather than the wall clock,
 * so repeated runs with the same day give the same rows.
 */
#include "server/DemoData.h"

#include "server/AccountStore.h"
#include "server/CardStore.h"
#include "server/LineStore.h"
#include "server/ServiceSettings.h"

#include <QDateTime>

namespace qovane::service::demo {
namespace {

// Removing the lines table's row in sqlite_sequence restarts its autoincrement counter, so the
// lines added later get the same ids on every rebuild; sessions are emptied here even though
// nothing re-adds them.
void clearEverything(ServiceDatabase& database) {
    for (const char* statement :
         {"DELETE FROM accounts", "DELETE FROM cards", "DELETE FROM lines", "DELETE FROM settings",
          "DELETE FROM sessions", "DELETE FROM sqlite_sequence WHERE name = 'lines'"})
        database.prepare(statement).run();
}

// Leaving testMinutes unset gives an ordinary account; a value, even 0, is what sets an account
// apart as a trial.
NewAccount demoAccount(const char* name, const char* password, const QDate& expires, int onlineLimit,
                       std::optional<int> testMinutes = std::nullopt) {
    NewAccount account;
    account.name = QLatin1String(name);
    account.password = QLatin1String(password);
    account.expires = expires;
    account.onlineLimit = onlineLimit;
    account.testMinutes = testMinutes;
    return account;
}

void addAccounts(ServiceDatabase& database, const AppConfig& config, const QDate& today) {
    AccountStore accounts(database, config.protocol);
    // Each working account expires one year after `today`, so the demo stays usable for a year
    // from the day it is built.
    const QDate inAYear = today.addYears(1);
    // No text of its own, so the account text follows the language of the asking client.
    accounts.add(demoAccount("demo", "demo123", inAYear, 3));
    // Its expiry is ten days before `today`, so this account is already expired whatever day the
    // demo is built.
    accounts.add(demoAccount("expired", "expired123", today.addDays(-10), 1));
    // Passing 0 test minutes, rather than none, gives a trial account whose minutes are already
    // used up.
    accounts.add(demoAccount("trial", "trial123", inAYear, 1, 0));
    accounts.add(demoAccount("single", "single123", inAYear, 1));
}

// Card numbers and passwords come from the header's constants, so the guide and tests that use
// them match these rows exactly.
void addCards(ServiceDatabase& database, const QDate& today, qint64 nowMs) {
    CardStore cards(database);
    const QString valid = QLatin1String(validCardId);
    const QString expired = QLatin1String(expiredCardId);
    const QString used = QLatin1String(usedCardId);
    cards.add(valid, QLatin1String(validCardPassword), validCardDays, today.addYears(1));
    // The expiry is the day before `today`, so this card has already expired on the day the demo
    // is built.
    cards.add(expired, QLatin1String(expiredCardPassword), 30, today.addDays(-1));
    cards.add(used, QLatin1String(usedCardPassword), 30, today.addYears(1));
    // The card has to exist before it can be marked; this records it as used by the demo account
    // at `nowMs`.
    cards.markUsed(used, QStringLiteral("demo"), nowMs);
}

// marknum 1 and 3..7 dial with the account, 2 gets issued credentials, 8 an issued name.
void addLines(ServiceDatabase& database) {
    // The lines are added in array order, and the line document keeps both that order and the
    // regions' order of first appearance. The last entry is the group line, with its own mode and
    // a mode key; all the others share one mode and leave the key empty.
    const LineEntry lines[] = {
        {QStringLiteral("香港"),
         QStringLiteral("香港01"),
         QStringLiteral("127.0.1.1"),
         QStringLiteral("99%"),
         QStringLiteral("1"),
         QStringLiteral("1"),
         QStringLiteral("1"),
         {}},
        {QStringLiteral("香港"),
         QStringLiteral("香港02"),
         QStringLiteral("127.0.1.2"),
         QStringLiteral("96%"),
         QStringLiteral("2"),
         QStringLiteral("2"),
         QStringLiteral("1"),
         {}},
        {QStringLiteral("香港"),
         QStringLiteral("香港03"),
         QStringLiteral("127.0.1.3"),
         QStringLiteral("88%"),
         QStringLiteral("3"),
         QStringLiteral("3"),
         QStringLiteral("1"),
         {}},
        {QStringLiteral("日本"),
         QStringLiteral("日本01"),
         QStringLiteral("127.0.1.11"),
         QStringLiteral("97%"),
         QStringLiteral("4"),
         QStringLiteral("1"),
         QStringLiteral("1"),
         {}},
        {QStringLiteral("日本"),
         QStringLiteral("日本02"),
         QStringLiteral("127.0.1.12"),
         QStringLiteral("90%"),
         QStringLiteral("8"),
         QStringLiteral("2"),
         QStringLiteral("1"),
         {}},
        {QStringLiteral("美国"),
         QStringLiteral("美国01"),
         QStringLiteral("127.0.1.21"),
         QStringLiteral("93%"),
         QStringLiteral("5"),
         QStringLiteral("3"),
         QStringLiteral("1"),
         {}},
        {QStringLiteral("美国"),
         QStringLiteral("美国02"),
         QStringLiteral("127.0.1.22"),
         QStringLiteral("85%"),
         QStringLiteral("6"),
         QStringLiteral("1"),
         QStringLiteral("1"),
         {}},
        {QStringLiteral("台湾"),
         QStringLiteral("台湾01"),
         QStringLiteral("127.0.1.31"),
         QStringLiteral("92%"),
         QStringLiteral("7"),
         QStringLiteral("2"),
         QStringLiteral("1"),
         {}},
        {QStringLiteral("台湾"), QStringLiteral("台湾组合"), QStringLiteral("127.0.1.32"), QStringLiteral("95%"),
         QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("日本|01&香港")},
    };
    LineStore store(database);
    for (const LineEntry& line : lines)
        store.add(line);
}

void addSettings(ServiceDatabase& database) {
    storeSetting(database, QStringLiteral("version"), QStringLiteral("6.10.3.2"));
    storeSetting(database, QStringLiteral("update-mode"), QStringLiteral("1"));
    // All settings are stored as text, numbers included.
    storeSetting(database, QStringLiteral("interval"), QStringLiteral("60000"));
    storeSetting(database, QStringLiteral("registration"), QStringLiteral("on"));
}

} // namespace

void createDemoDatabase(ServiceDatabase& database, const AppConfig& config, const QDate& today) {
    ServiceDatabase::Transaction transaction(database);
    clearEverything(database);
    addAccounts(database, config, today);
    // Noon of `today` in local time, so the used card's timestamp depends only on the given day.
    addCards(database, today, QDateTime(today, QTime(12, 0)).toMSecsSinceEpoch());
    addLines(database);
    addSettings(database);
    // Nothing becomes visible until this commit, after every table has been filled.
    transaction.commit();
}

} // namespace qovane::service::demo
