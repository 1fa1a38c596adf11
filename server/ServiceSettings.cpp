/*
 * Keeps the announced settings as key/value texts in the settings table. settingValueProblem
 * checks one value against its key's format. loadSettings starts from the struct's defaults and
 * overwrites a field for each stored row it recognises, ignoring other keys. storeSetting inserts
 * or replaces one row, and since the key is the primary key each key has at most one stored value.
 */
#include "server/ServiceSettings.h"

#include <QRegularExpression>
#include <QUrl>

namespace qovane::service {
namespace {

bool fullMatch(const QString& pattern, const QString& value) {
    // anchoredPattern makes the expression cover the whole value, so "1.2x" fails the version
    // pattern instead of matching its prefix.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(value).hasMatch();
}

// The version check is one "|"- and "-"-delimited record, so no value may contain either
// delimiter, and the client drops empty pieces, so none may be empty.
bool fitsRecord(const QString& value) {
    // Carriage returns and line feeds are refused as well; here only the bypass key goes through
    // this check.
    return !value.isEmpty() && !value.contains(QLatin1Char('|')) && !value.contains(QLatin1Char('-')) &&
           !value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n'));
}

} // namespace

QStringList settingKeys() {
    return {QStringLiteral("version"),      QStringLiteral("update-mode"),     QStringLiteral("download-url"),
            QStringLiteral("interval"),     QStringLiteral("bypass"),          QStringLiteral("main"),
            QStringLiteral("registration"), QStringLiteral("signin-failures"), QStringLiteral("signin-brake")};
}

std::optional<QString> settingValueProblem(const QString& key, const QString& value) {
    // A key matching no branch, including any key outside settingKeys, answers no problem; each
    // check applies only to its own key.
    if (key == QLatin1String("version") && !fullMatch(QStringLiteral("[0-9]+(\\.[0-9]+)*"), value))
        return QStringLiteral("version must be dotted numbers such as 6.10.3.2");
    if (key == QLatin1String("update-mode") && !fullMatch(QStringLiteral("[0-9]+"), value))
        return QStringLiteral("update-mode must be a whole number");
    // At most nine digits keeps toInt within int range, so 999999999 is the largest value; "99"
    // fails the minimum and "100" passes.
    if (key == QLatin1String("interval") && (!fullMatch(QStringLiteral("[0-9]{1,9}"), value) || value.toInt() < 100))
        return QStringLiteral("interval must be a number of milliseconds, at least 100");
    if (key == QLatin1String("registration") && value != QLatin1String("on") && value != QLatin1String("off"))
        return QStringLiteral("registration must be on or off");
    // Up to four digits, 0 to 9999; 0 is allowed because it switches the brake off.
    if (key == QLatin1String("signin-failures") && !fullMatch(QStringLiteral("[0-9]{1,4}"), value))
        return QStringLiteral("signin-failures must be a number of wrong passwords, 0 to turn the brake off");
    // Up to six digits, so 1 to 999999 seconds; "0" passes the pattern but fails the minimum.
    if (key == QLatin1String("signin-brake") && (!fullMatch(QStringLiteral("[0-9]{1,6}"), value) || value.toInt() < 1))
        return QStringLiteral("signin-brake must be a number of seconds, at least 1");
    // The record carries the address in parentheses, and the client reads it up to the first
    // ")"; parentheses inside the address are written %28 and %29.
    if (key == QLatin1String("download-url")) {
        // StrictMode makes malformed input such as bad percent escapes invalid rather than
        // silently corrected.
        const QUrl url(value, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty() || value.contains(QLatin1Char('|')) ||
            value.contains(QLatin1Char('(')) || value.contains(QLatin1Char(')')) ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            return QStringLiteral("download-url must be an http:// or https:// address without \"|\", \"(\" or \")\"");
    }
    if (key == QLatin1String("main")) {
        const QRegularExpressionMatch match =
            QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("[^|\\s]+:([0-9]{1,5})")))
                .match(value);
        // No match gives port 0, so a malformed value falls into the range error just as "host:0"
        // and "host:99999" do.
        const int port = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (port < 1 || port > 65535)
            return QStringLiteral("main must be host:port, the port from 1 to 65535");
    }
    if (key == QLatin1String("bypass") && !fitsRecord(value))
        return QStringLiteral("bypass must be an address without \"|\" or \"-\"");
    return std::nullopt;
}

// A stored numeric text that fails to parse becomes 0 through toInt, so loading relies on values
// having been checked before they were stored.
ServiceSettings loadSettings(ServiceDatabase& database) {
    ServiceSettings settings;
    auto guard = database.lock();
    SqliteStatement select = database.prepare("SELECT key, value FROM settings");
    while (select.step()) {
        const QString key = select.text(0);
        const QString value = select.text(1);
        if (key == QLatin1String("version"))
            settings.version = value;
        else if (key == QLatin1String("update-mode"))
            settings.updateMode = value;
        else if (key == QLatin1String("download-url"))
            settings.downloadUrl = value;
        else if (key == QLatin1String("interval"))
            settings.intervalMs = value.toInt();
        else if (key == QLatin1String("bypass"))
            settings.bypass = value;
        else if (key == QLatin1String("main"))
            settings.main = value;
        else if (key == QLatin1String("registration"))
            settings.registrationOpen = value == QLatin1String("on");
        else if (key == QLatin1String("signin-failures"))
            settings.signInFailures = value.toInt();
        else if (key == QLatin1String("signin-brake"))
            settings.signInBrakeSeconds = value.toInt();
    }
    return settings;
}

void storeSetting(ServiceDatabase& database, const QString& key, const QString& value) {
    auto guard = database.lock();
    // ON CONFLICT turns a second store of the same key into an update of its value.
    SqliteStatement upsert = database.prepare(
        "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    upsert.bind(1, key).bind(2, value);
    upsert.run();
}

} // namespace qovane::service
