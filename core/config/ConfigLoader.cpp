/*
 * Turns configuration text into an AppConfig by matching each [section] key=value entry against a
 * fixed table of rules, each of which checks one value's form and writes it into one field.
 * parseConfigText stops at the first bad line, unknown section, unknown key or malformed value
 * with a ConfigError naming the file, line and expected form. After all entries it derives the
 * dial kind from the network kind when dial is absent, rejects a native dial over an emulated
 * network and makes relative paths absolute against the file's folder. loadConfig picks the file
 * (explicit, else the user's, else the first machine file that exists, else built-in defaults),
 * reads it up to a size cap as UTF-8 and hands it to parseConfigText. A key written twice ends
 * with its later value, since each apply overwrites the same field.
 */
#include "core/config/ConfigLoader.h"

#include "core/text/BoundedRead.h"
#include "core/text/CharsetDecoding.h"
#include "core/text/IniText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <map>

namespace qovane {
namespace {

// A hand-written file of a few dozen keys; anything this long is not a configuration.
constexpr qint64 maxConfigBytes = 1024 * 1024;

// One key of the file: what it expects (for the error line) and how it is applied.
// `apply` answers false when the value does not have the expected form.
struct KeyRule {
    QString expected;
    std::function<bool(AppConfig&, const QString&)> apply;
};

// Anchors the pattern so the whole value must match; "abcd1" against "[a-z]{4}" fails rather than
// matching its first four letters.
bool matches(const QString& pattern, const QString& value) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(value).hasMatch();
}

// Builds a rule that accepts exactly `length` lowercase ASCII letters and stores them through the
// member pointer into config.protocol; with length 4, "abcd" passes while "abc" and "Abcd" fail.
KeyRule lowercaseWord(int length, QString ProtocolConstants::*field) {
    return {QStringLiteral("%1 lowercase letters").arg(length), [=](AppConfig& config, const QString& value) {
                if (!matches(QStringLiteral("[a-z]{%1}").arg(length), value))
                    return false;
                config.protocol.*field = value;
                return true;
            }};
}

// Only 32 lowercase hex digits pass; uppercase digits or a 31-digit value fail and leave the field
// unchanged.
KeyRule hexToken(QString ProtocolConstants::*field) {
    return {QStringLiteral("32 lowercase hexadecimal digits"), [=](AppConfig& config, const QString& value) {
                if (!matches(QStringLiteral("[0-9a-f]{32}"), value))
                    return false;
                config.protocol.*field = value;
                return true;
            }};
}

// Writes result only on success, so a rejected value leaves the config field as it was; empty or
// non-numeric text and numbers outside lowest..highest all fail.
bool parseInt(const QString& value, int lowest, int highest, int& result) {
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || number < lowest || number > highest)
        return false;
    result = number;
    return true;
}

// The accessor returns a reference into the config, so parseInt writes straight into the field;
// for 0..31 the error text reads "a whole number from 0 to 31".
KeyRule integerIn(int lowest, int highest, std::function<int&(AppConfig&)> field) {
    return {QStringLiteral("a whole number from %1 to %2").arg(lowest).arg(highest),
            [=](AppConfig& config, const QString& value) {
                return parseInt(value, lowest, highest, field(config));
            }};
}

// Piece widths of the scrambling rounds, such as "3,5,7".
template <std::size_t Count> KeyRule widthList(std::array<int, Count> ScrambleConstants::*field) {
    // Count fixes both the error text and how many comma-separated parts are required; with Count
    // 3, "3,5" and "3,5,7,9" both fail.
    return {QStringLiteral("%1 whole numbers from 1 to 64, separated by commas").arg(Count),
            [=](AppConfig& config, const QString& value) {
                const QStringList parts = value.split(QLatin1Char(','));
                if (parts.size() != qsizetype(Count))
                    return false;
                // Widths are collected in a local array first, so a list that fails partway leaves
                // the configured widths untouched.
                std::array<int, Count> widths{};
                for (std::size_t i = 0; i < Count; ++i)
                    if (!parseInt(parts.at(qsizetype(i)).trimmed(), 1, 64, widths[i]))
                        return false;
                config.protocol.scramble.*field = widths;
                return true;
            }};
}

bool parseEndpoint(const QString& value, Endpoint& endpoint) {
    const bool hasScheme = value.contains(QLatin1String("://"));
    const QUrl url(hasScheme ? value : QLatin1String("http://") + value, QUrl::StrictMode);
    // Credentials, queries and fragments are refused, since an Endpoint keeps only scheme, host
    // and port and has nowhere to hold them.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return false;
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return false;
    // A bare host needs an explicit port; only a full address with a scheme may fall back to that
    // scheme's default.
    if (!hasScheme && url.port() < 0)
        return false;
    endpoint.scheme = url.scheme();
    endpoint.host = url.host();
    endpoint.port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return true;
}

// parseEndpoint assigns only after every check passes, so a rejected value leaves the named
// endpoint as it was.
KeyRule endpointRule(Endpoint AppConfig::*field) {
    return {QStringLiteral("host:port, or an http:// or https:// address without a path"),
            [=](AppConfig& config, const QString& value) {
                return parseEndpoint(value, config.*field);
            }};
}

// Only the exact lowercase words are accepted; "Native" or "native " fails.
KeyRule platformKind(PlatformKind PlatformConfig::*field) {
    return {QStringLiteral("emulated or native"), [=](AppConfig& config, const QString& value) {
                if (value == QLatin1String("emulated"))
                    config.platform.*field = PlatformKind::Emulated;
                else if (value == QLatin1String("native"))
                    config.platform.*field = PlatformKind::Native;
                else
                    return false;
                return true;
            }};
}

// Stores any non-empty text into one field of one section without checking that the path exists;
// relative paths are resolved later by anchorPaths.
template <typename Section>
KeyRule pathRule(Section AppConfig::*section, QString Section::*field, const QString& expected) {
    return {expected, [=](AppConfig& config, const QString& value) {
                if (value.isEmpty())
                    return false;
                config.*section.*field = value;
                return true;
            }};
}

using RuleTable = std::map<QString, std::map<QString, KeyRule>>;

// Built once on first call; sections and keys are std::map entries, so lookups are exact and
// case-sensitive and the names listed in error lines come out in sorted order.
const RuleTable& rules() {
    static const RuleTable table = {
        {QStringLiteral("endpoints"),
         {
             {QStringLiteral("check"), endpointRule(&AppConfig::check)},
             {QStringLiteral("system"), endpointRule(&AppConfig::system)},
             {QStringLiteral("account"), endpointRule(&AppConfig::account)},
             {QStringLiteral("page"), endpointRule(&AppConfig::page)},
             {QStringLiteral("chat"),
              {QStringLiteral("an http:// or https:// address"),
               [](AppConfig& config, const QString& value) {
                   // Unlike the endpoints, the chat address may carry a path and query, and it is
                   // stored exactly as written rather than rebuilt from its parts.
                   const QUrl url(value, QUrl::StrictMode);
                   if (!url.isValid() || url.host().isEmpty() ||
                       (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
                       return false;
                   config.chatUrl = value;
                   return true;
               }}},
             {QStringLiteral("charset"),
              {QStringLiteral("a character set name such as GBK or UTF-8"),
               [](AppConfig& config, const QString& value) {
                   // Rejects a name charsetKnown does not recognize; the accepted name is kept as
                   // Latin-1 bytes.
                   if (value.isEmpty() || !charsetKnown(value.toLatin1()))
                       return false;
                   config.charset = value.toLatin1();
                   return true;
               }}},
         }},
        {QStringLiteral("protocol"),
         {
             {QStringLiteral("user_digest_word"), lowercaseWord(4, &ProtocolConstants::userDigestWord)},
             {QStringLiteral("password_digest_word"), lowercaseWord(5, &ProtocolConstants::passwordDigestWord)},
             {QStringLiteral("view_token_drop"),
              integerIn(0, 31, [](AppConfig& config) -> int& { return config.protocol.viewTokenDrop; })},
             {QStringLiteral("seed_word_a"), lowercaseWord(7, &ProtocolConstants::seedWordA)},
             {QStringLiteral("seed_word_b"), lowercaseWord(7, &ProtocolConstants::seedWordB)},
             {QStringLiteral("check_code_word"),
              {QStringLiteral("3 digits"),
               [](AppConfig& config, const QString& value) {
                   // Exactly three ASCII digits; leading zeros survive because the value stays
                   // text.
                   if (!matches(QStringLiteral("[0-9]{3}"), value))
                       return false;
                   config.protocol.checkCodeWord = value;
                   return true;
               }}},
             {QStringLiteral("own_credentials_token"),
              {QStringLiteral("32 lowercase letters and digits, not all of them hexadecimal"),
               [](AppConfig& config, const QString& value) {
                   // Accepts 32 lowercase letters and digits only when at least one is a letter
                   // from g to z, which keeps this token outside the form the hex tokens below
                   // take.
                   if (!matches(QStringLiteral("[0-9a-z]{32}"), value) ||
                       matches(QStringLiteral("[0-9a-f]{32}"), value))
                       return false;
                   config.protocol.ownCredentialsToken = value;
                   return true;
               }}},
             {QStringLiteral("issued_credentials_separator"), hexToken(&ProtocolConstants::issuedCredentialsSeparator)},
             {QStringLiteral("issued_user_separator"), hexToken(&ProtocolConstants::issuedUserSeparator)},
             {QStringLiteral("limit_token"), hexToken(&ProtocolConstants::limitToken)},
             {QStringLiteral("expiry_token"), hexToken(&ProtocolConstants::expiryToken)},
             {QStringLiteral("usedup_token"), hexToken(&ProtocolConstants::usedupToken)},
             {QStringLiteral("line_address_widths"), widthList(&ScrambleConstants::lineAddressWidths)},
             {QStringLiteral("password_leading_decodes"),
              integerIn(0, 8,
                        [](AppConfig& config) -> int& { return config.protocol.scramble.passwordLeadingDecodes; })},
             {QStringLiteral("password_widths"), widthList(&ScrambleConstants::passwordWidths)},
             {QStringLiteral("password_dropped_chars"),
              integerIn(0, 64,
                        [](AppConfig& config) -> int& { return config.protocol.scramble.passwordDroppedChars; })},
         }},
        {QStringLiteral("platform"),
         {
             {QStringLiteral("network"), platformKind(&PlatformConfig::network)},
             {QStringLiteral("dial"), platformKind(&PlatformConfig::dial)},
             {QStringLiteral("emulation"),
              pathRule(&AppConfig::platform, &PlatformConfig::emulationFile, QStringLiteral("a file or folder path"))},
             {QStringLiteral("settings_dir"),
              pathRule(&AppConfig::platform, &PlatformConfig::settingsDir, QStringLiteral("a file or folder path"))},
         }},
        {QStringLiteral("service"),
         {
             {QStringLiteral("certificate"), pathRule(&AppConfig::serviceTls, &ServiceTlsConfig::certificateFile,
                                                      QStringLiteral("the path of a PEM certificate file"))},
             {QStringLiteral("key"), pathRule(&AppConfig::serviceTls, &ServiceTlsConfig::keyFile,
                                              QStringLiteral("the path of a PEM private key file"))},
         }},
    };
    return table;
}

// File text as an error line quotes it. Control characters would move a terminal's cursor,
// clear its screen or start a new line, so each one shows as "?".
QString shown(QString text) {
    // Replaces C0 controls and the range 0x7f to 0x9f (DEL and C1 controls) with "?"; text is
    // taken by value, so the caller's string is unchanged.
    for (QChar& c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
            c = QLatin1Char('?');
    return text;
}

// Joins the map's keys in its sorted order; for the top-level table this gives "endpoints,
// platform, protocol, service".
template <typename Map> QString namesOf(const Map& map) {
    QStringList names;
    for (const auto& [name, unused] : map)
        names.append(name);
    return names.join(QLatin1String(", "));
}

// Paths in the file are relative to the file's own folder, so a scenario beside the
// configuration is found whatever the working directory.
void anchorPaths(AppConfig& config, const QString& fileName) {
    // The folder is made absolute, so a relative file name from the command line still anchors
    // correctly; a file at /etc/xdg/qovane/qovane.conf with emulation=net.ini yields
    // /etc/xdg/qovane/net.ini.
    const QDir base = QFileInfo(fileName).absoluteDir();
    for (QString* path : {&config.platform.emulationFile, &config.platform.settingsDir,
                          &config.serviceTls.certificateFile, &config.serviceTls.keyFile})
        if (!path->isEmpty() && QDir::isRelativePath(*path))
            *path = base.absoluteFilePath(*path);
}

} // namespace

// Entries are applied in file order onto the built-in defaults, and the first failure throws, so
// no partly applied config is ever returned.
AppConfig parseConfigText(const QString& text, const QString& fileName) {
    const IniText ini = parseIniText(text);
    // A nonzero errorLine marks a line that is neither a section header nor key=value; its number
    // and masked text go into the message.
    if (ini.errorLine != 0)
        throw ConfigError(QStringLiteral("%1:%2: expected \"[section]\" or \"key=value\", found \"%3\"")
                              .arg(fileName)
                              .arg(ini.errorLine)
                              .arg(shown(ini.errorText)));

    AppConfig config;
    for (const IniEntry& entry : ini.entries) {
        const auto section = rules().find(entry.section);
        // The section is looked up before the key, so an unknown section lists the section names
        // rather than any keys.
        if (section == rules().end())
            throw ConfigError(QStringLiteral("%1:%2: [%3] %4: unknown section; expected one of %5")
                                  .arg(fileName)
                                  .arg(entry.line)
                                  .arg(shown(entry.section), shown(entry.key), namesOf(rules())));
        const auto rule = section->second.find(entry.key);
        if (rule == section->second.end())
            throw ConfigError(QStringLiteral("%1:%2: [%3] %4: unknown key; expected one of %5")
                                  .arg(fileName)
                                  .arg(entry.line)
                                  .arg(entry.section, shown(entry.key), namesOf(section->second)));
        // apply answering false means the value had the wrong form; the message quotes the rule's
        // expected form and the value with control characters masked.
        if (!rule->second.apply(config, entry.value))
            throw ConfigError(QStringLiteral("%1:%2: [%3] %4: expected %5, found \"%6\"")
                                  .arg(fileName)
                                  .arg(entry.line)
                                  .arg(entry.section, entry.key, rule->second.expected, shown(entry.value)));
    }
    // Where the client changes the machine's network, it dials for real unless told otherwise.
    const bool dialGiven = std::any_of(ini.entries.begin(), ini.entries.end(), [](const IniEntry& entry) {
        // Looks for the key itself, since after applying, a default Emulated cannot be told apart
        // from an explicit dial=emulated.
        return entry.section == QLatin1String("platform") && entry.key == QLatin1String("dial");
    });
    // With network=native and no dial key, dial becomes native too; with network=emulated, dial
    // stays emulated.
    if (!dialGiven)
        config.platform.dial = config.platform.network;
    // A real tunnel's routes and DNS are the machine's own; an emulated routing table around it
    // would show the user a network that is not there.
    if (config.platform.dial == PlatformKind::Native && config.platform.network != PlatformKind::Native)
        throw ConfigError(QStringLiteral("%1: [platform] dial: native needs network=native").arg(fileName));
    // Paths are anchored only after every entry is applied, so their position in the file does not
    // matter.
    anchorPaths(config, fileName);
    // Marks the config as coming from a file; the defaults returned by loadConfig for a missing
    // default file keep this empty.
    config.sourceFile = fileName;
    return config;
}

namespace {

// Windows keeps a user's file in the roaming application data and the machine's beside the
// program, where the installer puts it; elsewhere the XDG base directories hold both.
QString userConfigPath() {
#ifdef Q_OS_WIN
    return QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA")) + QLatin1String("/Qovane/qovane.conf");
#else
    // An empty XDG_CONFIG_HOME is treated the same as an unset one.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QLatin1String("/.config");
    return base + QLatin1String("/qovane/qovane.conf");
#endif
}

QStringList machineConfigPaths() {
#ifdef Q_OS_WIN
    return {QCoreApplication::applicationDirPath() + QLatin1String("/qovane.conf")};
#else
    // Empty segments are skipped, so "/etc/a::/etc/b" gives two candidates, searched in that
    // order.
    QString machineDirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (machineDirs.isEmpty())
        machineDirs = QStringLiteral("/etc/xdg");
    QStringList paths;
    for (const QString& dir : machineDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        paths.append(dir + QLatin1String("/qovane/qovane.conf"));
    return paths;
#endif
}

} // namespace

// The user's file wins over any machine file; when none exists, the user's path is returned even
// though it does not exist.
QString defaultConfigPath() {
    const QString user = userConfigPath();
    if (QFileInfo::exists(user))
        return user;
    for (const QString& machine : machineConfigPaths())
        if (QFileInfo::exists(machine))
            return machine;
    return user;
}

AppConfig loadConfig(const QString& explicitPath) {
    // Only the default path may be missing; an explicit path that cannot be opened throws below.
    const QString path = explicitPath.isEmpty() ? defaultConfigPath() : explicitPath;
    if (explicitPath.isEmpty() && !QFileInfo::exists(path))
        return AppConfig{};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ConfigError(QStringLiteral("%1: cannot read the configuration file: %2").arg(path, file.errorString()));
    // readAtMost gives nothing both on a read error and when the file exceeds the cap; the file's
    // error state tells the two apart in the message.
    const auto content = readAtMost(file, maxConfigBytes);
    if (!content)
        throw ConfigError(
            file.error() == QFileDevice::NoError
                ? QStringLiteral("%1: the configuration file is larger than %2 bytes").arg(path).arg(maxConfigBytes)
                : QStringLiteral("%1: cannot read the configuration file: %2").arg(path, file.errorString()));
    // The file is always decoded as UTF-8; the charset key inside it plays no part in reading the
    // file itself.
    return parseConfigText(QString::fromUtf8(*content), path);
}

} // namespace qovane
