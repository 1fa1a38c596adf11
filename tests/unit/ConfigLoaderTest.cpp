/*
 * Tests the configuration parser and loader: parseConfigText on text in memory, loadConfig on
 * files in a temporary folder, defaultConfigPath with the XDG variables redirected, and the
 * program itself run as a child process with --check-config. Results are compared through
 * describe, which flattens each field into one "name=value" line, so a mismatch names the field.
 * Rejections are caught as ConfigError. Their one-line messages are checked for the file and line,
 * the section and key, the expectation and the quoted value.
 */
#include "core/config/ConfigLoader.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace qovane {
namespace {

// Joins whole numbers with commas and no spaces, so {1,2,64} gives "1,2,64", the form the width
// cases use for their expected fields.
QString widths(const auto& list) {
    QStringList parts;
    for (const int width : list)
        parts.append(QString::number(width));
    return parts.join(QLatin1Char(','));
}

// Every field of a configuration, one per line, so a comparison shows which field differs and
// catches a key that writes into the wrong field.
QStringList describe(const AppConfig& config) {
    const auto endpoint = [](const Endpoint& e) {
        return e.scheme + QLatin1Char('|') + e.host + QLatin1Char('|') + QString::number(e.port);
    };
    // Only Native prints as native; any other kind prints as emulated.
    const auto kind = [](PlatformKind k) {
        return k == PlatformKind::Native ? QStringLiteral("native") : QStringLiteral("emulated");
    };
    const ProtocolConstants& p = config.protocol;
    return {
        QStringLiteral("check=") + endpoint(config.check),
        QStringLiteral("system=") + endpoint(config.system),
        QStringLiteral("account=") + endpoint(config.account),
        QStringLiteral("page=") + endpoint(config.page),
        QStringLiteral("chat=") + config.chatUrl,
        QStringLiteral("charset=") + QString::fromLatin1(config.charset),
        QStringLiteral("userDigestWord=") + p.userDigestWord,
        QStringLiteral("passwordDigestWord=") + p.passwordDigestWord,
        QStringLiteral("viewTokenDrop=") + QString::number(p.viewTokenDrop),
        QStringLiteral("seedWordA=") + p.seedWordA,
        QStringLiteral("seedWordB=") + p.seedWordB,
        QStringLiteral("checkCodeWord=") + p.checkCodeWord,
        QStringLiteral("ownCredentialsToken=") + p.ownCredentialsToken,
        QStringLiteral("issuedCredentialsSeparator=") + p.issuedCredentialsSeparator,
        QStringLiteral("issuedUserSeparator=") + p.issuedUserSeparator,
        QStringLiteral("limitToken=") + p.limitToken,
        QStringLiteral("expiryToken=") + p.expiryToken,
        QStringLiteral("usedupToken=") + p.usedupToken,
        QStringLiteral("lineAddressWidths=") + widths(p.scramble.lineAddressWidths),
        QStringLiteral("passwordLeadingDecodes=") + QString::number(p.scramble.passwordLeadingDecodes),
        QStringLiteral("passwordWidths=") + widths(p.scramble.passwordWidths),
        QStringLiteral("passwordDroppedChars=") + QString::number(p.scramble.passwordDroppedChars),
        QStringLiteral("network=") + kind(config.platform.network),
        QStringLiteral("dial=") + kind(config.platform.dial),
        QStringLiteral("emulationFile=") + config.platform.emulationFile,
        QStringLiteral("settingsDir=") + config.platform.settingsDir,
        QStringLiteral("certificateFile=") + config.serviceTls.certificateFile,
        QStringLiteral("keyFile=") + config.serviceTls.keyFile,
        QStringLiteral("sourceFile=") + config.sourceFile,
    };
}

// The message of the ConfigError the text raises; nullopt when it parses.
std::optional<QString> errorOf(const QString& text, const QString& fileName) {
    try {
        parseConfigText(text, fileName);
    } catch (const ConfigError& error) {
        // what() carries UTF-8 bytes, which are turned back into a QString for the checks.
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

class ConfigLoaderTest : public testing::Test {
protected:
    // Every test writes into this folder, so the test stops at once if it could not be made.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Creates missing parent folders first, so nested paths such as "etc/qovane.conf" can be
    // written. Failures are recorded, but the test goes on.
    QString writeFile(const QString& relative, const QByteArray& content) {
        const QString path = dir_.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(content);
        return path;
    }

    QString fileName() const { return dir_.filePath(QStringLiteral("qovane.conf")); }

    QTemporaryDir dir_;
};

TEST_F(ConfigLoaderTest, TextWithoutKeysGivesDefaults) {
    // The three texts: nothing at all, only comments and blank lines, and bare section headers.
    const QString texts[] = {
        QString(),
        QStringLiteral("; nothing but comments\n# and blank lines\n\n"),
        QStringLiteral("[endpoints]\n[protocol]\n[platform]\n"),
    };
    AppConfig expected;
    // sourceFile is the one field set even without keys: it holds the name the text was parsed
    // under.
    expected.sourceFile = fileName();
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Comparing the describe lists shows which field differs when a text changes one it should
        // not.
        EXPECT_EQ(describe(parseConfigText(text, fileName())), describe(expected));
    }
}

// Each case names the one line of describe() that the key may change; every other field must
// keep its default.
TEST_F(ConfigLoaderTest, EveryKeyAcceptsAGoodValue) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* changedField;
    };
    // The endpoint cases show the defaults being filled in: no scheme means http, https without a
    // port means 443, and a trailing slash is dropped.
    const std::vector<Case> cases = {
        {"endpoints", "check", "10.1.2.3:9006", "check=http|10.1.2.3|9006"},
        {"endpoints", "system", "https://sys.example.com", "system=https|sys.example.com|443"},
        {"endpoints", "account", "http://acct.example.com:8080/", "account=http|acct.example.com|8080"},
        {"endpoints", "page", "pages.example.com:81", "page=http|pages.example.com|81"},
        {"endpoints", "chat", "https://chat.example.com/talk?to=1&x=y", "chat=https://chat.example.com/talk?to=1&x=y"},
        {"endpoints", "charset", "UTF-8", "charset=UTF-8"},
        {"endpoints", "charset", "Big5", "charset=Big5"},
        {"protocol", "user_digest_word", "wxyz", "userDigestWord=wxyz"},
        {"protocol", "password_digest_word", "vwxyz", "passwordDigestWord=vwxyz"},
        {"protocol", "view_token_drop", "0", "viewTokenDrop=0"},
        {"protocol", "view_token_drop", "31", "viewTokenDrop=31"},
        {"protocol", "seed_word_a", "abcdefg", "seedWordA=abcdefg"},
        {"protocol", "seed_word_b", "hijklmn", "seedWordB=hijklmn"},
        {"protocol", "check_code_word", "007", "checkCodeWord=007"},
        {"protocol", "own_credentials_token", "zyxwvutsrqponmlkjihgfedcba012345",
         "ownCredentialsToken=zyxwvutsrqponmlkjihgfedcba012345"},
        {"protocol", "issued_credentials_separator", "00112233445566778899aabbccddeeff",
         "issuedCredentialsSeparator=00112233445566778899aabbccddeeff"},
        {"protocol", "issued_user_separator", "ffeeddccbbaa99887766554433221100",
         "issuedUserSeparator=ffeeddccbbaa99887766554433221100"},
        {"protocol", "limit_token", "0123456789abcdef0123456789abcdef", "limitToken=0123456789abcdef0123456789abcdef"},
        {"protocol", "expiry_token", "fedcba9876543210fedcba9876543210",
         "expiryToken=fedcba9876543210fedcba9876543210"},
        {"protocol", "usedup_token", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         "usedupToken=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"protocol", "line_address_widths", "1, 2 ,64", "lineAddressWidths=1,2,64"},
        {"protocol", "password_leading_decodes", "8", "passwordLeadingDecodes=8"},
        {"protocol", "password_widths", "1,2,3,4", "passwordWidths=1,2,3,4"},
        {"protocol", "password_dropped_chars", "64", "passwordDroppedChars=64"},
        {"platform", "network", "emulated", "network=emulated"},
        {"platform", "dial", "emulated", "dial=emulated"},
        {"platform", "emulation", "/srv/scenario.ini", "emulationFile=/srv/scenario.ini"},
        {"platform", "settings_dir", "/srv/settings", "settingsDir=/srv/settings"},
        {"service", "certificate", "/srv/tls/service.crt", "certificateFile=/srv/tls/service.crt"},
        {"service", "key", "/srv/tls/service.key", "keyFile=/srv/tls/service.key"},
    };
    AppConfig defaults;
    // The defaults get the same sourceFile as the parsed text, so only the named field can differ.
    defaults.sourceFile = fileName();
    const QStringList defaultFields = describe(defaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.key + " = " + c.value);
        const QString changed = QString::fromUtf8(c.changedField);
        QStringList expected = defaultFields;
        // Finds the default line whose name before "=" matches the case and swaps in the expected
        // value, so exactly one line differs from the defaults.
        const auto field = std::find_if(expected.begin(), expected.end(), [&](const QString& line) {
            return line.section(QLatin1Char('='), 0, 0) == changed.section(QLatin1Char('='), 0, 0);
        });
        // If changedField names no line that describe produces, the case itself is wrong and the
        // test stops.
        ASSERT_NE(field, expected.end());
        *field = changed;

        // Each key is written alone under its section header with spaces around "=", as in
        // "[protocol]\nview_token_drop = 31\n".
        const QString text = QStringLiteral("[%1]\n%2 = %3\n")
                                 .arg(QLatin1String(c.section), QLatin1String(c.key), QLatin1String(c.value));
        EXPECT_EQ(describe(parseConfigText(text, fileName())), expected);
    }
}

// Where the client changes the machine's network it dials for real, unless the file says
// otherwise; a real dial around an emulated network is refused.
TEST_F(ConfigLoaderTest, DialFollowsTheNetworkUnlessGiven) {
    struct Case {
        const char* platformLines;
        PlatformKind network;
        std::optional<PlatformKind> dial; // nothing: refused
    };
    // An empty section gives emulated network and dial. A native network makes dial native unless
    // dial is given, in either line order. A native dial without a native network is refused.
    const Case cases[] = {
        {"", PlatformKind::Emulated, PlatformKind::Emulated},
        {"network = native\n", PlatformKind::Native, PlatformKind::Native},
        {"network = native\ndial = emulated\n", PlatformKind::Native, PlatformKind::Emulated},
        {"dial = emulated\nnetwork = native\n", PlatformKind::Native, PlatformKind::Emulated},
        {"network = native\ndial = native\n", PlatformKind::Native, PlatformKind::Native},
        {"dial = native\n", PlatformKind::Emulated, std::nullopt},
        {"network = emulated\ndial = native\n", PlatformKind::Emulated, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platformLines);
        const QString text = QStringLiteral("[platform]\n") + QString::fromUtf8(c.platformLines);
        // A refused case must throw, and the message must state the rule. Reaching ADD_FAILURE
        // means the text was accepted.
        if (!c.dial) {
            try {
                parseConfigText(text, fileName());
                ADD_FAILURE() << "accepted";
            } catch (const ConfigError& error) {
                EXPECT_TRUE(
                    QString::fromUtf8(error.what()).contains(QLatin1String("dial: native needs network=native")))
                    << error.what();
            }
            continue;
        }
        const AppConfig config = parseConfigText(text, fileName());
        EXPECT_EQ(config.platform.network, c.network);
        EXPECT_EQ(config.platform.dial, *c.dial);
    }
}

// Each rejected value must name the file and line, the "[section] key", what was expected and
// what was found, on one line, so an operator can fix the file from the message alone.
TEST_F(ConfigLoaderTest, MalformedValueNamesFileKeyAndExpectation) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* expectation;
    };
    // Expectations by kind: fixed word lengths, digit counts, 32-digit hexadecimal tokens, number
    // ranges, and list counts such as exactly three widths from 1 to 64. The own credentials token
    // is also refused when it is entirely hexadecimal.
    const std::vector<Case> cases = {
        {"protocol", "user_digest_word", "kit", "4 lowercase letters"},
        {"protocol", "user_digest_word", "kites", "4 lowercase letters"},
        {"protocol", "user_digest_word", "Kite", "4 lowercase letters"},
        {"protocol", "user_digest_word", "k1te", "4 lowercase letters"},
        {"protocol", "password_digest_word", "AMBER", "5 lowercase letters"},
        {"protocol", "password_digest_word", "ambe", "5 lowercase letters"},
        {"protocol", "seed_word_a", "harbou", "7 lowercase letters"},
        {"protocol", "seed_word_b", "thistl3", "7 lowercase letters"},
        {"protocol", "check_code_word", "61", "3 digits"},
        {"protocol", "check_code_word", "6a8", "3 digits"},
        {"protocol", "own_credentials_token", "ownlinecredentials4qovanedialin", "not all of them hexadecimal"},
        {"protocol", "own_credentials_token", "ownlinecredentials4qovanedialing1", "not all of them hexadecimal"},
        {"protocol", "own_credentials_token", "0123456789abcdef0123456789abcdef", "not all of them hexadecimal"},
        {"protocol", "own_credentials_token", "OWNLINECREDENTIALS4QOVANEDIALING", "not all of them hexadecimal"},
        {"protocol", "issued_credentials_separator", "7c1z3g2r2c2d99o3g5n1v4r4g3i5734c",
         "32 lowercase hexadecimal digits"},
        {"protocol", "issued_user_separator", "E3B8A1D94C7F2065B9E1A4C8D03F7B62", "32 lowercase hexadecimal digits"},
        {"protocol", "limit_token", "5d2f8c1ab7e94036c1d8f2a5b9e04c7", "32 lowercase hexadecimal digits"},
        {"protocol", "expiry_token", "a94c0e7b2d5f8316e0b7c4a9d2f15e080", "32 lowercase hexadecimal digits"},
        {"protocol", "usedup_token", "", "32 lowercase hexadecimal digits"},
        {"protocol", "view_token_drop", "32", "a whole number from 0 to 31"},
        {"protocol", "view_token_drop", "-1", "a whole number from 0 to 31"},
        {"protocol", "view_token_drop", "x", "a whole number from 0 to 31"},
        {"protocol", "password_leading_decodes", "9", "a whole number from 0 to 8"},
        {"protocol", "password_dropped_chars", "65", "a whole number from 0 to 64"},
        {"protocol", "line_address_widths", "3,5", "3 whole numbers from 1 to 64"},
        {"protocol", "line_address_widths", "3,5,7,9", "3 whole numbers from 1 to 64"},
        {"protocol", "line_address_widths", "0,5,7", "3 whole numbers from 1 to 64"},
        {"protocol", "line_address_widths", "3,,7", "3 whole numbers from 1 to 64"},
        {"protocol", "password_widths", "4,6,3", "4 whole numbers from 1 to 64"},
        {"protocol", "password_widths", "4,6,3,65", "4 whole numbers from 1 to 64"},
        {"platform", "network", "virtual", "emulated or native"},
        {"platform", "dial", "Native", "emulated or native"},
        {"platform", "emulation", "", "a file or folder path"},
        {"platform", "settings_dir", "", "a file or folder path"},
        {"service", "certificate", "", "a PEM certificate file"},
        {"endpoints", "check", "host", "host:port"},
        {"endpoints", "system", "ftp://x:1", "host:port"},
        {"endpoints", "account", "http://h:1/path", "without a path"},
        {"endpoints", "page", "http://user@h:1", "host:port"},
        {"endpoints", "page", "http://h:1?x=1", "host:port"},
        {"endpoints", "check", "h:99999", "host:port"},
        {"endpoints", "check", "", "host:port"},
        {"endpoints", "chat", "ftp://x", "an http:// or https:// address"},
        {"endpoints", "chat", "no address", "an http:// or https:// address"},
        {"endpoints", "charset", "klingon-8", "a character set name"},
        {"endpoints", "charset", "", "a character set name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.key + " = " + c.value);
        const QString text = QStringLiteral("; leading comment\n[%1]\n%2 = %3\n")
                                 .arg(QLatin1String(c.section), QLatin1String(c.key), QLatin1String(c.value));
        const std::optional<QString> message = errorOf(text, fileName());
        ASSERT_TRUE(message.has_value()) << "accepted";
        EXPECT_TRUE(message->startsWith(fileName() + QStringLiteral(":3:"))) << message->toStdString();
        EXPECT_TRUE(message->contains(QStringLiteral("[%1] %2").arg(QLatin1String(c.section), QLatin1String(c.key))))
            << message->toStdString();
        EXPECT_TRUE(message->contains(QLatin1String(c.expectation))) << message->toStdString();
        // The rejected value must appear in double quotes even when it is empty, as in "" for an
        // empty usedup_token.
        EXPECT_TRUE(message->contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.value)))) << message->toStdString();
        // A newline inside the message would break the one-line rule.
        EXPECT_FALSE(message->contains(QLatin1Char('\n'))) << message->toStdString();
    }
}

TEST_F(ConfigLoaderTest, UnknownNamesAndStrayLinesAreRejected) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<const char*> fragments;
    };
    // Unknown keys and sections must list the valid names. A key before any header shows an empty
    // section, "[]". Control characters from the file show as "?", so the printed message cannot
    // carry them.
    const std::vector<Case> cases = {
        {"unknown key",
         "[protocol]\nseed_word_c = abcdefg\n",
         {":2:", "[protocol] seed_word_c", "unknown key", "seed_word_a"}},
        {"unknown section",
         "[proxy]\nhost = x\n",
         {":2:", "[proxy] host", "unknown section", "endpoints", "platform", "protocol"}},
        {"key before any section", "check = h:1\n", {":1:", "[] check", "unknown section"}},
        {"key of another section",
         "[platform]\ncheck = h:1\n",
         {":2:", "[platform] check", "unknown key", "settings_dir"}},
        {"line that is neither header nor entry",
         "[endpoints]\ncheck = h:1\njust words\n",
         {":3:", "[section]", "key=value", "just words"}},
        // Quoted file text must not drive the terminal the message is printed on.
        {"control characters in a stray line",
         "[endpoints]\njust\x1b[2Jwords\rmore\n",
         {":2:", "\"just?[2Jwords?more\""}},
        {"control characters in a key", "[endpoints]\nche\bck = h:1\n", {":2:", "[endpoints] che?ck", "unknown key"}},
        {"control characters in a value", "[endpoints]\ncheck = h:1\a\n", {":2:", "\"h:1?\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> message = errorOf(QString::fromUtf8(c.text), fileName());
        ASSERT_TRUE(message.has_value()) << "accepted";
        // These errors fall on different lines, so only the file prefix is checked here; each line
        // number is checked as one of the fragments.
        EXPECT_TRUE(message->startsWith(fileName() + QLatin1Char(':'))) << message->toStdString();
        for (const char* fragment : c.fragments)
            EXPECT_TRUE(message->contains(QLatin1String(fragment))) << fragment << " not in " << message->toStdString();
        EXPECT_FALSE(message->contains(QLatin1Char('\n'))) << message->toStdString();
    }
}

TEST_F(ConfigLoaderTest, InlineCommentsNeedWhiteSpaceBefore) {
    // ";" or "#" starts a comment only after white space. So " ; a comment" and "\t# another" are
    // stripped, even after a section header, while ";b#c" stays part of the chat address.
    const AppConfig config = parseConfigText(QStringLiteral("[protocol]\n"
                                                            "user_digest_word = wxyz ; a comment\n"
                                                            "seed_word_a = abcdefg\t# another\n"
                                                            "[endpoints] ; section comment\n"
                                                            "chat = http://h/a;b#c\n"),
                                             fileName());
    EXPECT_EQ(config.protocol.userDigestWord, QStringLiteral("wxyz"));
    EXPECT_EQ(config.protocol.seedWordA, QStringLiteral("abcdefg"));
    EXPECT_EQ(config.chatUrl, QStringLiteral("http://h/a;b#c"));
}

TEST_F(ConfigLoaderTest, EndpointFormsGiveSchemeHostAndPort) {
    struct Case {
        const char* value;
        const char* scheme;
        const char* host;
        int port;
        const char* hostPort;
        const char* baseUrl;
    };
    // Schemes and hosts come out lower case, and a missing port becomes 80 or 443 depending on the
    // scheme. An IPv6 host is stored without brackets but gets them back in hostPort and baseUrl.
    const Case cases[] = {
        {"host:8006", "http", "host", 8006, "host:8006", "http://host:8006"},
        {"http://h:8080", "http", "h", 8080, "h:8080", "http://h:8080"},
        {"http://h:8080/", "http", "h", 8080, "h:8080", "http://h:8080"},
        {"https://h", "https", "h", 443, "h:443", "https://h:443"},
        {"http://h", "http", "h", 80, "h:80", "http://h:80"},
        {"https://h:8443", "https", "h", 8443, "h:8443", "https://h:8443"},
        {"192.0.2.7:80", "http", "192.0.2.7", 80, "192.0.2.7:80", "http://192.0.2.7:80"},
        {"[::1]:8000", "http", "::1", 8000, "[::1]:8000", "http://[::1]:8000"},
        {"HTTPS://Example.COM:8443", "https", "example.com", 8443, "example.com:8443", "https://example.com:8443"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const AppConfig config =
            parseConfigText(QStringLiteral("[endpoints]\naccount = %1\n").arg(QLatin1String(c.value)), fileName());
        EXPECT_EQ(config.account.scheme, QLatin1String(c.scheme));
        EXPECT_EQ(config.account.host, QLatin1String(c.host));
        EXPECT_EQ(config.account.port, c.port);
        EXPECT_EQ(config.account.hostPort(), QLatin1String(c.hostPort));
        EXPECT_EQ(config.account.baseUrl(), QLatin1String(c.baseUrl));
    }
}

TEST_F(ConfigLoaderTest, RelativePathsResolveAgainstTheConfigFilesFolder) {
    // Three relative paths: one below the file's folder, one that goes up out of it, and one under
    // [service].
    const QString path = writeFile(QStringLiteral("etc/qovane.conf"), "[platform]\n"
                                                                      "emulation = scenarios/home.ini\n"
                                                                      "settings_dir = ../state\n"
                                                                      "[service]\n"
                                                                      "certificate = tls/service.crt\n");
    // The working directory must play no part.
    ASSERT_NE(QDir::currentPath(), QFileInfo(path).absolutePath());
    // Relative paths resolve against the folder holding the file, so "../state" given in etc/ ends
    // up in the temporary folder's state.
    const AppConfig config = loadConfig(path);
    // cleanPath collapses "." and ".." segments, so the comparison holds however the loader joins
    // the paths.
    EXPECT_EQ(QDir::cleanPath(config.platform.emulationFile), dir_.filePath(QStringLiteral("etc/scenarios/home.ini")));
    EXPECT_EQ(QDir::cleanPath(config.platform.settingsDir), dir_.filePath(QStringLiteral("state")));
    EXPECT_EQ(QDir::cleanPath(config.serviceTls.certificateFile), dir_.filePath(QStringLiteral("etc/tls/service.crt")));
    EXPECT_EQ(config.sourceFile, path);

    // parseConfigText given a path as its file name resolves paths the same way; absolute paths
    // pass through unchanged.
    const AppConfig absolute =
        parseConfigText(QStringLiteral("[platform]\nemulation = /srv/a.ini\nsettings_dir = /srv/s\n"), path);
    EXPECT_EQ(absolute.platform.emulationFile, QStringLiteral("/srv/a.ini"));
    EXPECT_EQ(absolute.platform.settingsDir, QStringLiteral("/srv/s"));
}

TEST_F(ConfigLoaderTest, ExplicitFileMustExist) {
    // A file named explicitly must exist, unlike the default file, whose absence gives defaults.
    const QString missing = dir_.filePath(QStringLiteral("missing.conf"));
    try {
        loadConfig(missing);
        // FAIL returns from the test, so a load that does not throw ends it here.
        FAIL() << "a missing file was accepted";
    } catch (const ConfigError& error) {
        const QString message = QString::fromUtf8(error.what());
        EXPECT_TRUE(message.contains(missing)) << message.toStdString();
        EXPECT_FALSE(message.contains(QLatin1Char('\n'))) << message.toStdString();
    }
}

// A file far longer than any configuration, or a link to an endless device, is refused after
// reading at most a bounded amount, instead of taking the memory its whole length would need.
TEST_F(ConfigLoaderTest, EndlessOrOverlongFilesAreRefused) {
    // 200000 padding lines of ten bytes come to about 2 MB, which the test expects to be over the
    // loader's size limit.
    const QString overlong = writeFile(QStringLiteral("overlong.conf"),
                                       "[endpoints]\ncheck = h:1\n" + QByteArray("; padding\n").repeated(200000));
    const QString endless = dir_.filePath(QStringLiteral("endless.conf"));
    // /dev/zero never reaches end of file, so a loader that read until the end would never return.
    // The link gives it an ordinary .conf name.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), endless));
    for (const QString& path : {overlong, endless}) {
        try {
            loadConfig(path);
            ADD_FAILURE() << "accepted " << path.toStdString();
        } catch (const ConfigError& error) {
            const QString message = QString::fromUtf8(error.what());
            // The refusal must start with the path it was given and say "larger than".
            EXPECT_TRUE(message.startsWith(path + QLatin1Char(':'))) << message.toStdString();
            EXPECT_TRUE(message.contains(QLatin1String("larger than"))) << message.toStdString();
        }
    }
}

// Points the XDG configuration variables into the temporary folder, so the default search looks
// only there. After each test it restores their earlier values, or unsets the ones that were
// unset.
class DefaultConfigFileTest : public ConfigLoaderTest {
protected:
    void SetUp() override {
        ConfigLoaderTest::SetUp();
        // Saves whether each variable was set as well as its value, so a variable set to an empty
        // string is restored rather than removed.
        for (Saved& saved : saved_) {
            saved.wasSet = qEnvironmentVariableIsSet(saved.name);
            saved.value = qgetenv(saved.name);
        }
        // XDG_CONFIG_HOME is the user's folder and is searched first; the default path is
        // qovane/qovane.conf below it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
        // Two machine folders, so the search goes past the first; neither holds a file yet.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir_.filePath(QStringLiteral("etc1")) + QLatin1Char(':') +
                                                     dir_.filePath(QStringLiteral("etc2"))));
    }
    void TearDown() override {
        for (const Saved& saved : saved_) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

    struct Saved {
        const char* name;
        bool wasSet = false;
        QByteArray value;
    };
    // Only the names are given here; wasSet and value are filled in by SetUp.
    Saved saved_[2] = {{"XDG_CONFIG_HOME"}, {"XDG_CONFIG_DIRS"}};
};

TEST_F(DefaultConfigFileTest, AbsentDefaultFileGivesDefaults) {
    // With no file anywhere, defaultConfigPath still names the user's location, and loading with
    // an empty path gives plain defaults with an empty sourceFile.
    EXPECT_EQ(defaultConfigPath(), dir_.filePath(QStringLiteral("qovane/qovane.conf")));
    EXPECT_EQ(describe(loadConfig(QString())), describe(AppConfig{}));
}

TEST_F(DefaultConfigFileTest, PresentDefaultFileIsRead) {
    const QString path = writeFile(QStringLiteral("qovane/qovane.conf"), "[protocol]\nview_token_drop = 7\n");
    const AppConfig config = loadConfig(QString());
    EXPECT_EQ(config.protocol.viewTokenDrop, 7);
    EXPECT_EQ(config.sourceFile, path);
}

TEST_F(DefaultConfigFileTest, TheMachinesFileServesUsersWithoutTheirOwn) {
    // The file lies only in the second machine folder, so finding it shows that the search went
    // past etc1.
    const QString machine =
        writeFile(QStringLiteral("etc2/qovane/qovane.conf"), "[platform]\nnetwork = native\ndial = native\n");
    // An empty path makes loadConfig search the default locations: the user's folder first, then
    // each machine folder in order.
    EXPECT_EQ(loadConfig(QString()).sourceFile, machine);
    const QString own = writeFile(QStringLiteral("qovane/qovane.conf"), "[protocol]\nview_token_drop = 7\n");
    const AppConfig config = loadConfig(QString());
    // Once the user's file exists it wins, and none of the machine file's keys carry over.
    EXPECT_EQ(config.sourceFile, own);
    // The user's file replaces the machine's whole.
    EXPECT_EQ(config.platform.network, PlatformKind::Emulated);
}

TEST_F(DefaultConfigFileTest, MalformedDefaultFileIsNotIgnored) {
    // 70 is outside 0 to 31. A bad default file throws instead of falling back to defaults.
    writeFile(QStringLiteral("qovane/qovane.conf"), "[protocol]\nview_token_drop = 70\n");
    EXPECT_THROW(loadConfig(QString()), ConfigError);
}

// The program itself must stop on a bad configuration with its own exit code and one line
// on stderr, before any window or network activity.
TEST_F(ConfigLoaderTest, ProgramRejectsBadConfigurationWithOneLine) {
    struct Case {
        const char* name;
        const char* content; // nullptr: the file does not exist
        int exitCode;
        const char* fragment; // expected on stderr; nullptr: stderr stays empty
    };
    // A missing explicit file exits with the same code as a bad value. A good file exits with 0
    // and writes nothing to stderr.
    const Case cases[] = {
        {"bad value", "[protocol]\nview_token_drop = 32\n", configErrorExitCode, "[protocol] view_token_drop"},
        {"unknown key", "[endpoints]\nchecks = h:1\n", configErrorExitCode, "[endpoints] checks"},
        {"missing file", nullptr, configErrorExitCode, "absent.conf"},
        {"good file", "[protocol]\nview_token_drop = 6\n", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the same file name, and Truncate drops the previous case's content.
        const QString path = c.content ? writeFile(QStringLiteral("program.conf"), c.content)
                                       : dir_.filePath(QStringLiteral("absent.conf"));
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program start without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QString::fromUtf8(QOVANE_BINARY),
                      {QStringLiteral("--config"), path, QStringLiteral("--check-config")});
        ASSERT_TRUE(program.waitForFinished(30000)) << program.errorString().toStdString();
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        // NormalExit means the program chose its exit code itself rather than crashing.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitCode) << errors.toStdString();
        if (!c.fragment) {
            EXPECT_EQ(errors, QString());
            continue;
        }
        // Exactly one newline, at the end: the error is a single line and nothing else reaches
        // stderr.
        EXPECT_EQ(errors.count(QLatin1Char('\n')), 1) << errors.toStdString();
        EXPECT_TRUE(errors.endsWith(QLatin1Char('\n'))) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QLatin1String(c.fragment))) << errors.toStdString();
        EXPECT_TRUE(errors.contains(path)) << errors.toStdString();
    }
}

} // namespace
} // namespace qovane
