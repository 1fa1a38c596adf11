/*
 * Tests RegistryDnsConfig against a scratch key under HKEY_CURRENT_USER that plays the TCP/IP
 * interfaces key. The key's name carries the process id. SetUp creates only that interfaces key,
 * so every adapter key starts absent until a test writes it, and TearDown deletes the whole
 * per-process tree. Reads are checked for a missing key, missing values, values of other types and
 * badly terminated strings. Writes are checked for reading back unchanged as REG_SZ, for creating
 * the adapter key, and for refusing names that do not name one child key. The last test calls only
 * the static path helpers and never touches the registry.
 */
#include "adapters/windows/RegistryDnsConfig.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <optional>

namespace qovane {
namespace {

// The default adapter name; the tests need it only to be one key name with no backslash.
const QString adapter = QStringLiteral("{6A3C1F0E-1D2B-4C5A-9E8F-0123456789AB}");

// A key of the test's own under HKCU stands in for the TCP/IP interfaces key, and goes with
// everything below it afterwards.
class RegistryDnsConfigTest : public testing::Test {
protected:
    void SetUp() override {
        HKEY key = nullptr;
        // The handle is needed only to create the key and is closed at once; the config under test
        // gets the root and the path, not this handle.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, wide(interfaces_), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void TearDown() override {
        // Removes the test root with all its subkeys; the result is ignored because a failed
        // delete leaves only a key named for this process.
        RegDeleteTreeW(HKEY_CURRENT_USER, wide(testRoot_));
        // Goes only when no other test program still has a key below it.
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QovaneTests");
    }

    // QString keeps null-terminated UTF-16, which is what wchar_t holds on Windows, so the text
    // goes straight to the W calls. The pointer is valid only while the QString lives; here that
    // is a member or a temporary alive for the whole call.
    static const wchar_t* wide(const QString& text) { return reinterpret_cast<const wchar_t*>(text.utf16()); }

    QString adapterKey(const QString& name = adapter) const { return interfaces_ + QLatin1Char('\\') + name; }

    // Writes a value the way another program (or the system) would have left it.
    void putValue(const QString& name, DWORD type, const QByteArray& data, const QString& key) {
        HKEY handle = nullptr;
        // RegCreateKeyExW also creates any missing keys on the path. An ASSERT here returns only
        // from this helper, so the calling test goes on after a failure.
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, wide(key), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
        // The bytes are stored exactly as given, so tests can plant strings with or without a
        // terminator, or data of any type.
        EXPECT_EQ(RegSetValueExW(handle, wide(name), 0, type, reinterpret_cast<const BYTE*>(data.constData()),
                                 DWORD(data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(handle);
    }
    void putText(const QString& name, const QString& text, const QString& key) {
        putValue(name, REG_SZ, QByteArray(reinterpret_cast<const char*>(text.utf16()), (text.size() + 1) * 2), key);
    }

    bool keyExists(const QString& key) const {
        HKEY handle = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(key), 0, KEY_READ, &handle) != ERROR_SUCCESS)
            return false;
        RegCloseKey(handle);
        return true;
    }

    bool hasValue(const QString& key, const QString& name) const {
        // RRF_RT_ANY with no type or buffer only asks whether the value exists, whatever its type.
        return RegGetValueW(HKEY_CURRENT_USER, wide(key), wide(name), RRF_RT_ANY, nullptr, nullptr, nullptr) ==
               ERROR_SUCCESS;
    }

    // Each call builds a new config on the scratch interfaces key, so a read does not go through
    // the instance that wrote.
    RegistryDnsConfig config() const { return RegistryDnsConfig(HKEY_CURRENT_USER, interfaces_); }

    // The process id keeps runs of the test program that happen at the same time from sharing
    // keys.
    const QString testRoot_ =
        QStringLiteral("Software\\QovaneTests\\RegistryDnsConfig-%1").arg(QCoreApplication::applicationPid());
    const QString interfaces_ = testRoot_ + QStringLiteral("\\Interfaces");
};

// A missing adapter key reads as nullopt, which is kept apart from an empty server list.
TEST_F(RegistryDnsConfigTest, AdapterWithoutKeyCannotBeRead) {
    EXPECT_EQ(config().nameServer(adapter), std::nullopt);
    EXPECT_EQ(config().dhcpNameServer(adapter), std::nullopt);
}

TEST_F(RegistryDnsConfigTest, KeyWithoutValuesReadsEmpty) {
    // Writing an unrelated value only creates the adapter key; its absent server values then read
    // as an empty string, not nullopt.
    putText(QStringLiteral("Domain"), QString(), adapterKey());
    EXPECT_EQ(config().nameServer(adapter), QString());
    EXPECT_EQ(config().dhcpNameServer(adapter), QString());
}

TEST_F(RegistryDnsConfigTest, WrittenServersReadBackUnchanged) {
    RegistryDnsConfig dns = config();
    const QString texts[] = {
        QStringLiteral("8.8.8.8,8.8.4.4"),
        QStringLiteral("2001:db8::53"),
        QStringLiteral(" 192.0.2.53 ,, what the user typed "),
        QStringLiteral("公共DNS"), // UTF-16 all the way, not the ANSI code page
        QString(),                 // back to the DHCP servers
    };
    for (const QString& servers : texts) {
        SCOPED_TRACE(servers.toStdString());
        ASSERT_TRUE(dns.setNameServer(adapter, servers));
        EXPECT_EQ(dns.nameServer(adapter), servers);
        DWORD type = REG_NONE;
        // Each write, the empty one included, must leave NameServer as REG_SZ.
        EXPECT_EQ(
            RegGetValueW(HKEY_CURRENT_USER, wide(adapterKey()), L"NameServer", RRF_RT_ANY, &type, nullptr, nullptr),
            ERROR_SUCCESS);
        EXPECT_EQ(type, DWORD(REG_SZ));
    }
}

TEST_F(RegistryDnsConfigTest, WriteCreatesTheAdapterKeyAndLeavesDhcpServersAlone) {
    RegistryDnsConfig dns = config();
    ASSERT_FALSE(keyExists(adapterKey()));
    ASSERT_TRUE(dns.setNameServer(adapter, QStringLiteral("192.0.2.53")));
    EXPECT_TRUE(keyExists(adapterKey()));
    EXPECT_EQ(dns.nameServer(adapter), QStringLiteral("192.0.2.53"));
    // Writing NameServer must not create a DhcpNameServer value; the missing one reads as empty.
    EXPECT_EQ(dns.dhcpNameServer(adapter), QString());

    putText(QStringLiteral("DhcpNameServer"), QStringLiteral("192.0.2.1 192.0.2.2"), adapterKey());
    // Clearing NameServer must leave a DhcpNameServer value that something else wrote.
    ASSERT_TRUE(dns.setNameServer(adapter, QString()));
    EXPECT_EQ(dns.dhcpNameServer(adapter), QStringLiteral("192.0.2.1 192.0.2.2"));
}

TEST_F(RegistryDnsConfigTest, AdaptersKeepTheirOwnValues) {
    RegistryDnsConfig dns = config();
    const QString other = QStringLiteral("{00000004-0000-0000-0000-4E6574446576}");
    ASSERT_TRUE(dns.setNameServer(adapter, QStringLiteral("192.0.2.53")));
    ASSERT_TRUE(dns.setNameServer(other, QStringLiteral("198.51.100.53")));
    EXPECT_EQ(dns.nameServer(adapter), QStringLiteral("192.0.2.53"));
    EXPECT_EQ(dns.nameServer(other), QStringLiteral("198.51.100.53"));
}

TEST_F(RegistryDnsConfigTest, ValuesLeftByOthersReadByTheirType) {
    struct Case {
        const char* name;
        DWORD type;
        QByteArray data;
        std::optional<QString> expected;
    };
    const QString text = QStringLiteral("192.0.2.53");
    // The string's bytes without a terminator: 20 bytes for its 10 characters.
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Only REG_SZ and REG_EXPAND_SZ are read as text. A missing terminator is tolerated, bytes
    // after the first terminator are dropped, and empty data is an empty string. A number or
    // binary data reads as nullopt.
    const Case cases[] = {
        {"string", REG_SZ, utf16 + QByteArray(2, '\0'), text},
        {"string stored without its terminator", REG_SZ, utf16, text},
        {"string with data behind its terminator", REG_SZ, utf16 + QByteArray(2, '\0') + QByteArray("x\0", 2), text},
        {"expandable string", REG_EXPAND_SZ, utf16 + QByteArray(2, '\0'), text},
        {"empty string without terminator", REG_SZ, QByteArray(), QString()},
        {"number", REG_DWORD, QByteArray("\x35\0\0\0", 4), std::nullopt},
        {"binary", REG_BINARY, utf16, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same value, replacing both its type and its data.
        putValue(QStringLiteral("NameServer"), c.type, c.data, adapterKey());
        EXPECT_EQ(config().nameServer(adapter), c.expected);
    }
}

TEST_F(RegistryDnsConfigTest, AdapterNamesThatLeaveTheAdapterKeyAreRefused) {
    RegistryDnsConfig dns = config();
    putText(QStringLiteral("NameServer"), QStringLiteral("192.0.2.53"), adapterKey());
    // Empty names the interfaces key itself, "..\\Elsewhere" tries to climb out of it, and "\\Sub"
    // would go one level below the adapter.
    const QString refused[] = {QString(), QStringLiteral("..\\Elsewhere"), adapter + QStringLiteral("\\Sub")};
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(dns.setNameServer(name, QStringLiteral("203.0.113.1")));
        EXPECT_EQ(dns.nameServer(name), std::nullopt);
    }
    // The interfaces key itself got no value, and no key appeared elsewhere.
    EXPECT_FALSE(hasValue(interfaces_, QStringLiteral("NameServer")));
    // Elsewhere is checked as a sibling of Interfaces, where a path reading of "..\\" would land.
    EXPECT_FALSE(keyExists(testRoot_ + QStringLiteral("\\Elsewhere")));
    EXPECT_FALSE(keyExists(adapterKey() + QStringLiteral("\\Sub")));
    EXPECT_EQ(dns.nameServer(adapter), QStringLiteral("192.0.2.53"));
}

TEST(RegistryDnsConfigPathTest, AdapterKeyPathJoinsWithOneSeparator) {
    const QString base = RegistryDnsConfig::defaultInterfacesPath();
    EXPECT_EQ(base, QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces"));
    EXPECT_EQ(RegistryDnsConfig::adapterKeyPath(base, adapter), base + QLatin1Char('\\') + adapter);
    EXPECT_EQ(RegistryDnsConfig::adapterKeyPath(base, QString()), std::nullopt);
    EXPECT_EQ(RegistryDnsConfig::adapterKeyPath(base, QStringLiteral("a\\b")), std::nullopt);
    // An embedded NUL is refused; the W registry calls would end the name at that character.
    EXPECT_EQ(RegistryDnsConfig::adapterKeyPath(base, QStringLiteral("a") + QChar(0) + QStringLiteral("b")),
              std::nullopt);
}

} // namespace
} // namespace qovane
