/*
 * Tests the helper's argument checks, where each check takes one value and returns an empty
 * QString to accept it or a non-empty reason to refuse it. Most tests run tables of labelled cases
 * through a check and stream the label on failure, so a failing case is named in the output. Route
 * rows are built from dotted text, and dial entries come from buildDialEntry and are then altered
 * one field at a time. This keeps each refused case one change away from an accepted one. The
 * checks covered are routes, adapter names, name server lists, entry names, dial entries and
 * credentials.
 */
#include "helper/ArgumentChecks.h"

#include "core/ports/RouteAddress.h"
#include "engine/dial/DialEntryBuilder.h"
#include "engine/dial/SessionIdentifiers.h"
#include "tests/support/QtPrinters.h"

#include <QDateTime>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qovane {
namespace {

// One labelled input: the label is printed only when the expectation fails, and the value is
// passed unchanged to the check under test.
struct TextCase {
    const char* what;
    QString value;
};

// Texts with characters a string literal cannot show plainly.
QString joined(const char* before, char16_t character, const char* after) {
    // Builds the text around a single UTF-16 unit, so a NUL can sit in the middle;
    // QString::fromUtf8 on a C string would stop at that NUL and drop the rest.
    return QString::fromUtf8(before) + QChar(character) + QString::fromUtf8(after);
}

// Acceptance means exactly an empty reason, so any returned text, even a warning, counts as a
// refusal here.
void expectAccepted(const std::function<QString(const QString&)>& check, const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases)
        EXPECT_EQ(check(c.value), QString()) << c.what;
}

// Only checks that some reason is given, not its wording, so the reasons can change without
// breaking these tests.
void expectRefused(const std::function<QString(const QString&)>& check, const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases)
        EXPECT_FALSE(check(c.value).isEmpty()) << c.what;
}

// The type and protocol defaults let most cases give only addresses and an index, so a refused
// case differs from an accepted one in the single argument it names; fields not set here keep
// ForwardRow's defaults.
ForwardRow route(const char* destination, const char* mask, const char* nextHop, quint32 interfaceIndex,
                 quint32 type = RouteType::direct, quint32 protocol = RouteProtocol::networkManagement) {
    ForwardRow row;
    row.destination = routeValueFromText(QString::fromLatin1(destination));
    row.mask = routeValueFromText(QString::fromLatin1(mask));
    row.nextHop = routeValueFromText(QString::fromLatin1(nextHop));
    row.interfaceIndex = interfaceIndex;
    row.type = type;
    row.protocol = protocol;
    return row;
}

// The rows the engine adds and deletes: the tunnel's two halves, host routes to the server and
// to DNS servers (0.0.0.0/32 when a server was unknown), the default route the lockout puts
// back (direct, through the gateway, on the "no neighbour found" index), and rows as the
// forward table lists them.
TEST(HelperArgumentChecks, AcceptsTheRoutesTheEngineSends) {
    // A row as read back from the table: metric1 all ones, a non-zero age and a policy must not
    // cause a refusal, so the check must leave these fields alone.
    ForwardRow metricsAsRead = route("0.0.0.0", "0.0.0.0", "192.168.1.1", 2, RouteType::indirect);
    metricsAsRead.metric1 = 0xFFFFFFFF;
    metricsAsRead.age = 12345;
    metricsAsRead.policy = 7;
    const std::vector<std::pair<const char*, ForwardRow>> cases = {
        {"lower tunnel half", route("0.0.0.0", "128.0.0.0", "0.0.0.0", 9)},
        {"upper tunnel half", route("128.0.0.0", "128.0.0.0", "0.0.0.0", 9)},
        {"host route to the server", route("203.0.113.5", "255.255.255.255", "192.168.1.1", 2, RouteType::indirect)},
        {"host route to an unknown DNS server", route("0.0.0.0", "255.255.255.255", "192.168.1.1", 65540)},
        {"default route put back", route("0.0.0.0", "0.0.0.0", "192.168.1.1", 65540)},
        {"link route of an address", route("192.168.1.0", "255.255.255.0", "0.0.0.0", 2, 3, RouteProtocol::local)},
        {"largest interface index", route("10.0.0.0", "255.0.0.0", "0.0.0.0", 0x7FFFFFFF)},
        {"no interface, found by next hop", route("10.1.0.0", "255.255.0.0", "10.0.0.1", 0, RouteType::indirect)},
        {"metrics, policy and age as read", metricsAsRead},
    };
    // Each case gets its own expectation, so one refused route does not hide the results for the
    // rows after it.
    for (const auto& [what, row] : cases)
        EXPECT_EQ(checkRoute(row), QString()) << what;
}

TEST(HelperArgumentChecks, RefusesRoutesTheKernelWouldTakeOtherwise) {
    const std::vector<std::pair<const char*, ForwardRow>> cases = {
        {"mask with a hole", route("10.0.0.0", "255.0.255.0", "0.0.0.0", 2)},
        {"mask ones at the low end", route("0.0.0.0", "0.0.0.255", "0.0.0.0", 2)},
        {"mask of one low bit", route("0.0.0.0", "0.0.0.1", "0.0.0.0", 2)},
        {"destination outside a /8", route("10.0.0.1", "255.0.0.0", "0.0.0.0", 2)},
        {"destination outside the default route", route("1.0.0.0", "0.0.0.0", "192.168.1.1", 2)},
        {"destination outside a /1", route("64.0.0.0", "128.0.0.0", "0.0.0.0", 9)},
        {"type 0", route("10.0.0.0", "255.0.0.0", "0.0.0.0", 2, 0)},
        {"type 2 (invalid route)", route("10.0.0.0", "255.0.0.0", "0.0.0.0", 2, 2)},
        {"type 5", route("10.0.0.0", "255.0.0.0", "0.0.0.0", 2, 5)},
        {"indirect without a next hop", route("10.0.0.0", "255.0.0.0", "0.0.0.0", 2, RouteType::indirect)},
        {"protocol 0", route("10.0.0.0", "255.0.0.0", "0.0.0.0", 2, 3, 0)},
        {"protocol 1 (other)", route("10.0.0.0", "255.0.0.0", "0.0.0.0", 2, 3, 1)},
        {"protocol 4", route("10.0.0.0", "255.0.0.0", "0.0.0.0", 2, 3, 4)},
        {"interface index 2^31", route("10.0.0.0", "255.0.0.0", "0.0.0.0", 0x80000000u)},
        {"interface index -1", route("10.0.0.0", "255.0.0.0", "0.0.0.0", 0xFFFFFFFFu)},
    };
    // 0x80000000 is the first index past the largest accepted one, 0x7FFFFFFF, so the two index
    // cases pin the upper bound from both sides.
    for (const auto& [what, row] : cases)
        EXPECT_FALSE(checkRoute(row).isEmpty()) << what;
}

// The limit is 15 UTF-8 bytes, not 15 characters: "wlän0ééééx" has 10 characters but ä and each é
// take two bytes, giving 1+1+2+1+1+8+1 = 15, which is accepted.
TEST(HelperArgumentChecks, AdapterNamesAreLinuxInterfaceNames) {
    expectAccepted(checkAdapterName, {
                                         {"ethernet", QStringLiteral("eth0")},
                                         {"wireless", QStringLiteral("wlp2s0")},
                                         {"tunnel", QStringLiteral("ppp0")},
                                         {"VLAN", QStringLiteral("enp0s31f6.100")},
                                         {"15 characters", QStringLiteral("br-1a2b3c4d5e6f")},
                                         {"15 UTF-8 bytes", QStringLiteral("wlän0ééééx")},
                                     });
    // The refused names cover path parts, the alias colon, any white space including the no-break
    // space, and control characters. "ääääääää" is refused because its 8 characters take 16 bytes.
    expectRefused(checkAdapterName, {
                                        {"empty", QString()},
                                        {"dot", QStringLiteral(".")},
                                        {"dot dot", QStringLiteral("..")},
                                        {"path", QStringLiteral("../../etc")},
                                        {"slash", QStringLiteral("eth0/x")},
                                        {"alias colon", QStringLiteral("eth0:1")},
                                        {"blank", QStringLiteral("eth 0")},
                                        {"newline", QStringLiteral("eth0\nnameserver")},
                                        {"tab", QStringLiteral("eth0\t")},
                                        {"NUL", joined("eth0", 0, "")},
                                        {"no-break space", joined("eth", 0xA0, "0")},
                                        {"16 characters", QStringLiteral("abcdefghijklmnop")},
                                        {"16 UTF-8 bytes in 8 characters", QStringLiteral("ääääääää")},
                                        {"very long", QString(100000, u'e')},
                                    });
}

// A list is accepted with up to eight addresses and up to 512 characters in all, and an empty list
// is accepted as well.
TEST(HelperArgumentChecks, NameServersAreAShortListOfAddresses) {
    // Six IPv4 and two IPv6 addresses, exactly eight, so adding one more in the refused table
    // crosses the count limit by one.
    const QString eight = QStringLiteral("1.1.1.1,1.0.0.1,8.8.8.8,8.8.4.4,9.9.9.9,149.112.112.112,"
                                         "2001:4860:4860::8888,2001:4860:4860::8844");
    // 7 characters of address plus 505 blanks make exactly 512. The assertion guards that
    // arithmetic, so the 512 and 513 cases really sit on either side of the limit.
    const QString padded = QStringLiteral("8.8.8.8") + QString(505, u' ');
    ASSERT_EQ(padded.size(), 512);
    // Commas, blanks, tabs and line breaks all act as separators and surrounding blanks are
    // dropped. IPv6 may carry a scope name after %.
    expectAccepted(checkNameServers, {
                                         {"empty: back to the network's servers", QString()},
                                         {"preset as stored", QStringLiteral("8.8.8.8,8.8.4.4")},
                                         {"preset as stored", QStringLiteral("114.114.114.119,114.114.115.119")},
                                         {"the design's example", QStringLiteral("202.96.128.86,202.96.134.33")},
                                         {"one server", QStringLiteral("223.5.5.5")},
                                         {"typed with blanks", QStringLiteral(" 8.8.8.8 , 8.8.4.4 ")},
                                         {"on lines", QStringLiteral("8.8.8.8\r\n8.8.4.4\t9.9.9.9")},
                                         {"IPv6", QStringLiteral("2001:4860:4860::8888")},
                                         {"IPv6 with a scope", QStringLiteral("fe80::1%eth0")},
                                         {"IPv4 in IPv6", QStringLiteral("::ffff:192.0.2.1")},
                                         {"eight servers", eight},
                                         {"512 characters", padded},
                                     });
    // Text made only of separators is refused even though empty text is accepted. IPv4 must be in
    // the full four-part form without leading zeros, and nothing but addresses and separators may
    // appear.
    expectRefused(checkNameServers, {
                                        {"only separators", QStringLiteral(" , ")},
                                        {"nine servers", eight + QStringLiteral(",9.9.9.10")},
                                        {"513 characters", padded + u' '},
                                        {"a resolver keyword", QStringLiteral("8.8.8.8\noptions ndots:15")},
                                        {"a search line", QStringLiteral("8.8.8.8\nsearch attacker.example")},
                                        {"semicolon", QStringLiteral("8.8.8.8;8.8.4.4")},
                                        {"comment", QStringLiteral("8.8.8.8 # mine")},
                                        {"shorthand address", QStringLiteral("127.1")},
                                        {"leading zero", QStringLiteral("010.0.0.1")},
                                        {"host name", QStringLiteral("dns.example.org")},
                                        {"NUL after an address", joined("8.8.8.8", 0, "junk")},
                                        {"no-break space as separator", joined("8.8.8.8", 0xA0, "8.8.4.4")},
                                        {"scope with a slash", QStringLiteral("fe80::1%eth0/x")},
                                        {"empty scope", QStringLiteral("fe80::1%")},
                                        {"scope on IPv4", QStringLiteral("8.8.8.8%eth0")},
                                        {"address with a prefix", QStringLiteral("8.8.8.0/24")},
                                    });
}

// Builds distinct addresses 10.x.y.1 with x = i/256 % 256 and y = i % 256; for example, i = 300
// gives 10.1.44.1. The joined list is far past both the count and the length limits and must be
// refused.
TEST(HelperArgumentChecks, RefusesAHundredThousandServers) {
    QStringList servers;
    for (int i = 0; i < 100000; ++i)
        servers << QStringLiteral("10.%1.%2.1").arg(i / 256 % 256).arg(i % 256);
    EXPECT_FALSE(checkNameServers(servers.join(u',')).isEmpty());
}

// Names the engine itself makes must pass, so the two times sit at the edges of the day and the
// year, with single-digit fields in the morning and the largest fields in the evening.
TEST(HelperArgumentChecks, EntryNamesNameNoPathAndNoLine) {
    const QDateTime morning(QDate(2026, 1, 2), QTime(9, 5, 3, 7));
    const QDateTime evening(QDate(2026, 12, 31), QTime(23, 59, 59, 999));
    expectAccepted(checkEntryName, {
                                       {"the engine's name for a morning dial", dialEntryNameAt(morning)},
                                       {"the engine's name for an evening dial", dialEntryNameAt(evening)},
                                       {"words and brackets", QStringLiteral("Office VPN (backup)")},
                                       {"Chinese", QStringLiteral("办公室线路")},
                                       {"256 characters", QString(256, u'7')},
                                   });
    // Anything that could act as a path or begin a new line is refused, including DEL and the C1
    // next-line character. 256 characters are accepted and 257 are refused.
    expectRefused(checkEntryName, {
                                      {"empty", QString()},
                                      {"dot", QStringLiteral(".")},
                                      {"dot dot", QStringLiteral("..")},
                                      {"parent path", QStringLiteral("../../etc/ppp/peers/x")},
                                      {"absolute path", QStringLiteral("/etc/passwd")},
                                      {"slash inside", QStringLiteral("a/b")},
                                      {"newline", QStringLiteral("1217\nplugin x.so")},
                                      {"carriage return", QStringLiteral("1217\r")},
                                      {"tab", QStringLiteral("a\tb")},
                                      {"NUL", joined("1217", 0, "x")},
                                      {"DEL", joined("1217", 0x7F, "")},
                                      {"C1 next line", joined("1217", 0x85, "x")},
                                      {"257 characters", QString(257, u'7')},
                                  });
}

// Fixes every builder argument except the server address, so the address tests change nothing else
// in the entry.
DialEntry withServer(const QString& serverAddress) {
    return buildDialEntry(serverAddress, DialProtocol::Pptp, false, 2);
}

// Entries exactly as buildDialEntry makes them must pass, together with edited ones that keep each
// field inside its allowed values.
TEST(HelperArgumentChecks, AcceptsTheDialEntriesTheEngineBuilds) {
    DialEntry noOptions = withServer(QStringLiteral("vpn.example.net"));
    // Zero options and zero idle seconds are both valid, so zero is not used as a "missing" marker
    // by the check.
    noOptions.options = 0;
    noOptions.idleDisconnectSeconds = 0;
    DialEntry everyOption = withServer(QStringLiteral("vpn.example.net"));
    // This mask has neither bit 0 nor bit 31 set; the refusal test sets exactly those bits to show
    // that bits outside the known set are refused.
    everyOption.options = 0x39349618u;
    everyOption.vpnStrategy = VpnStrategy::PptpOnly;
    everyOption.idleDisconnectSeconds = 600;
    // Host labels may hold up to 63 characters and a whole name up to 253: four groups of 62 a's
    // plus a dot make 252, and one more letter makes 253.
    const std::vector<std::pair<const char*, DialEntry>> cases = {
        {"strong PPTP, English", buildDialEntry(QStringLiteral("vpn.example.net"), DialProtocol::Pptp, true, 2)},
        {"L2TP, Chinese device name", buildDialEntry(QStringLiteral("203.0.113.7"), DialProtocol::L2tp, false, 1)},
        {"hyphenated host", withServer(QStringLiteral("vpn-3.example.com"))},
        {"fully qualified host", withServer(QStringLiteral("vpn.example.net."))},
        {"single-label host", withServer(QStringLiteral("gateway"))},
        {"digits in labels", withServer(QStringLiteral("1.vpn.example.net"))},
        {"broadcast-looking address", withServer(QStringLiteral("255.255.255.255"))},
        {"63-character label", withServer(QString(63, u'a') + QStringLiteral(".example"))},
        {"253-character host", withServer((QString(62, u'a') + u'.').repeated(4) + QString(1, u'b'))},
        {"no options, idle 0", noOptions},
        {"every known option", everyOption},
    };
    for (const auto& [what, entry] : cases)
        EXPECT_EQ(checkDialEntry(entry), QString()) << what;
}

TEST(HelperArgumentChecks, RefusesServerAddressesThatAreNotAHostOrAddress) {
    // Anything beyond a plain host name or a four-part decimal IPv4 address is refused, such as
    // blanks, quotes, shell characters, a leading hyphen, an underscore, IPv6, or other numeric
    // forms. The 254-character case is the 253 example from the previous test with one more
    // letter.
    const std::vector<TextCase> cases = {
        {"empty", QString()},
        {"pppd options after the address", QStringLiteral("1.2.3.4 plugin /tmp/x.so")},
        {"option on a new line", QStringLiteral("vpn.example.net\nplugin /tmp/x.so")},
        {"xl2tpd setting on a new line", QStringLiteral("vpn.example.net\nlns = evil.example")},
        {"trailing blank", QStringLiteral("vpn.example.net ")},
        {"quote", QStringLiteral("vpn\".example.net")},
        {"single quote", QStringLiteral("vpn'.example.net")},
        {"command substitution", QStringLiteral("$(reboot)")},
        {"back quote", QStringLiteral("`id`")},
        {"semicolon", QStringLiteral("vpn;reboot")},
        {"path", QStringLiteral("/tmp/x.so")},
        {"looks like an option", QStringLiteral("--nolaunchpppd")},
        {"label starting with a hyphen", QStringLiteral("-x.example.net")},
        {"label ending with a hyphen", QStringLiteral("x-.example.net")},
        {"empty label", QStringLiteral("vpn..example.net")},
        {"leading dot", QStringLiteral(".example.net")},
        {"underscore", QStringLiteral("vpn_1.example.net")},
        {"full-width letter", QStringLiteral("ｖpn.example.net")},
        {"IPv6", QStringLiteral("2001:db8::1")},
        {"shorthand IPv4", QStringLiteral("127.1")},
        {"hexadecimal IPv4", QStringLiteral("0x7f000001")},
        {"octal IPv4", QStringLiteral("017.0.0.1")},
        {"single number", QStringLiteral("2130706433")},
        {"octet above 255", QStringLiteral("256.1.1.1")},
        {"five numbers", QStringLiteral("1.2.3.4.5")},
        {"64-character label", QString(64, u'a') + QStringLiteral(".example")},
        {"254-character host", (QString(62, u'a') + u'.').repeated(4) + QStringLiteral("bb")},
        {"very long", QString(100000, u'a')},
    };
    // Each address goes through withServer, so the server address is the only field that differs
    // from an accepted entry.
    for (const TextCase& c : cases)
        EXPECT_FALSE(checkDialEntry(withServer(c.value)).isEmpty()) << c.what;
}

TEST(HelperArgumentChecks, RefusesDialEntryFieldsOutsideTheirValues) {
    // Each lambda changes one field of an entry that would otherwise pass, so any refusal can only
    // come from that field.
    const std::vector<std::pair<const char*, std::function<void(DialEntry&)>>> cases = {
        {"entry type 1",
         [](DialEntry& e) {
             e.entryType = 1;
         }},
        {"entry type 5",
         [](DialEntry& e) {
             e.entryType = 5;
         }},
        {"device type modem",
         [](DialEntry& e) {
             e.deviceType = QStringLiteral("modem");
         }},
        {"device type empty",
         [](DialEntry& e) {
             e.deviceType.clear();
         }},
        {"device name with a newline",
         [](DialEntry& e) {
             e.deviceName = QStringLiteral("WAN\nMiniport");
         }},
        {"device name of 257 characters",
         [](DialEntry& e) {
             e.deviceName = QString(257, u'W');
         }},
        {"strategy 0",
         [](DialEntry& e) {
             e.vpnStrategy = VpnStrategy(0);
         }},
        {"strategy 4",
         [](DialEntry& e) {
             e.vpnStrategy = VpnStrategy(4);
         }},
        {"strategy -1",
         [](DialEntry& e) {
             e.vpnStrategy = VpnStrategy(0xFFFFFFFFu);
         }},
        {"encryption 0",
         [](DialEntry& e) {
             e.encryptionType = EncryptionType(0);
         }},
        {"encryption 1",
         [](DialEntry& e) {
             e.encryptionType = EncryptionType(1);
         }},
        {"encryption 4",
         [](DialEntry& e) {
             e.encryptionType = EncryptionType(4);
         }},
        {"lowest option bit",
         [](DialEntry& e) {
             e.options |= 0x1u;
         }},
        {"highest option bit",
         [](DialEntry& e) {
             e.options |= 0x80000000u;
         }},
        {"every bit",
         [](DialEntry& e) {
             e.options = 0xFFFFFFFFu;
         }},
    };
    for (const auto& [what, change] : cases) {
        // A new entry is built for each case so that one case's change never carries over into the
        // next.
        DialEntry entry = withServer(QStringLiteral("vpn.example.net"));
        change(entry);
        EXPECT_FALSE(checkDialEntry(entry).isEmpty()) << what;
    }
}

// Credentials may hold quotes, backslashes, blanks, # and any printable Unicode, and are limited
// to 256 UTF-16 units; the emoji counts as two units. Control characters are refused.
TEST(HelperArgumentChecks, CredentialsFitOneWordOfPppdsOptions) {
    expectAccepted(checkCredential, {
                                        {"empty password", QString()},
                                        {"user name", QStringLiteral("qvdemo")},
                                        {"mail address", QStringLiteral("user@example.com")},
                                        {"quotes, backslash, blanks", QStringLiteral("p@ss w0rd \"q\" \\ '#")},
                                        {"Chinese", QStringLiteral("密码一二三")},
                                        {"outside the basic plane", QStringLiteral("pass😀word")},
                                        {"256 units", QString(256, u'p')},
                                    });
    // The last case is 7 + 250 = 257 units, one past the limit, so every refused case carries the
    // same secret text.
    const std::vector<TextCase> refused = {
        {"newline then an option", QStringLiteral("hunter2\nplugin /tmp/x.so")},
        {"carriage return", QStringLiteral("hunter2\r")},
        {"NUL", joined("hunter2", 0, "")},
        {"tab", QStringLiteral("hunter2\t")},
        {"DEL", joined("hunter2", 0x7F, "")},
        {"C1 next line", joined("hunter2", 0x85, "")},
        {"257 units", QStringLiteral("hunter2") + QString(250, u'p')},
    };
    for (const TextCase& c : refused) {
        const QString reason = checkCredential(c.value);
        EXPECT_FALSE(reason.isEmpty()) << c.what;
        // The reason must not quote the credential, so it can be shown or logged without exposing
        // the password.
        EXPECT_FALSE(reason.contains(QStringLiteral("hunter2"))) << c.what << ": the reason shows the secret";
    }
}

} // namespace
} // namespace qovane
