/*
 * Tests WinMachineIdentity: picking the gateway adapter's hardware address, adding bitness to the
 * product name, formatting SIDs as text, and reading the live machine. FixedRoutes feeds
 * gatewayAdapterMac made-up rows and adapters through the RouteTable interface.
 * productNameWithBitness and sidText are static, so they are called directly with chosen inputs.
 * The last test default-constructs the identity and checks only the form of each value.
 */
#include "adapters/windows/WinMachineIdentity.h"
#include "core/ports/RouteAddress.h"
#include "tests/support/QtPrinters.h"

#include <QRegularExpression>

#include <sddl.h>

#include <gtest/gtest.h>

namespace qovane {
namespace {

// Tables made up by the test; writing through it is no part of the identity.
class FixedRoutes : public RouteTable {
public:
    // Returned as is by forwardTable; nullopt plays a table that cannot be read.
    std::optional<std::vector<ForwardRow>> table;
    std::vector<AdapterInfo> adapterList;

    std::optional<std::vector<ForwardRow>> forwardTable() const override { return table; }
    std::optional<std::vector<NeighbourRow>> neighbourTable() const override { return std::nullopt; }
    std::vector<AdapterInfo> adapters() const override { return adapterList; }
    // Both writes report failure and change nothing.
    bool createRoute(const ForwardRow&) override { return false; }
    bool deleteRoute(const ForwardRow&) override { return false; }
};

// Only destination, mask and next hop are set, each converted from dotted text by
// routeValueFromText; other fields keep ForwardRow's defaults.
ForwardRow route(const char* destination, const char* mask, const char* nextHop) {
    ForwardRow row;
    row.destination = routeValueFromText(QLatin1String(destination));
    row.mask = routeValueFromText(QLatin1String(mask));
    row.nextHop = routeValueFromText(QLatin1String(nextHop));
    return row;
}

// Fills name, index, first gateway, an empty first address and the hardware address, in that
// order. An empty hex string gives an empty hardware address.
AdapterInfo adapter(quint32 index, const char* gateway, const char* macHex) {
    return {QStringLiteral("{adapter-%1}").arg(index), index, QLatin1String(gateway), QString(),
            QByteArray::fromHex(macHex)};
}

TEST(WinMachineIdentityTest, GatewayAdapterIsTheOneWhoseGatewayIsTheFirstRoutesNextHop) {
    const std::vector<AdapterInfo> adapters = {adapter(2, "", "0a0b0c0d0e0f"),
                                               adapter(4, "192.168.1.1", "001a2b3c4d5e"),
                                               adapter(5, "192.168.1.1", "020000000005"), adapter(6, "10.0.0.1", "")};
    struct Case {
        const char* name;
        std::optional<std::vector<ForwardRow>> table;
        const char* mac;
    };
    const Case cases[] = {
        {"default route first; the first of two adapters with that gateway",
         std::vector<ForwardRow>{route("0.0.0.0", "0.0.0.0", "192.168.1.1"),
                                 route("10.0.0.0", "255.0.0.0", "10.0.0.1")},
         "00-1A-2B-3C-4D-5E"},
        {"adapter without hardware address", std::vector<ForwardRow>{route("0.0.0.0", "0.0.0.0", "10.0.0.1")},
         "00-00-00-00-00-00"},
        {"first route is on-link: its next hop is no adapter's gateway",
         std::vector<ForwardRow>{route("10.0.0.0", "255.0.0.0", "0.0.0.0")}, ""},
        {"gateway of no adapter", std::vector<ForwardRow>{route("0.0.0.0", "0.0.0.0", "172.16.0.1")}, ""},
        {"empty table", std::vector<ForwardRow>{}, ""},
        {"table cannot be read", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedRoutes routes;
        routes.table = c.table;
        routes.adapterList = adapters;
        // Each case gets a fresh FixedRoutes, which the identity reads through the pointer.
        EXPECT_EQ(WinMachineIdentity(&routes).gatewayAdapterMac(), QLatin1String(c.mac));
    }
}

TEST(WinMachineIdentityTest, BitnessFollowsTheNativeArchitecture) {
    struct Case {
        WORD architecture;
        const char* expected;
    };
    // AMD64, IA64 and ARM64 give (64); every other architecture value here, unknown included,
    // gives (32).
    const Case cases[] = {
        {PROCESSOR_ARCHITECTURE_AMD64, "Windows 10 Pro (64)"}, {PROCESSOR_ARCHITECTURE_IA64, "Windows 10 Pro (64)"},
        {PROCESSOR_ARCHITECTURE_ARM64, "Windows 10 Pro (64)"}, {PROCESSOR_ARCHITECTURE_INTEL, "Windows 10 Pro (32)"},
        {PROCESSOR_ARCHITECTURE_ARM, "Windows 10 Pro (32)"},   {PROCESSOR_ARCHITECTURE_UNKNOWN, "Windows 10 Pro (32)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WinMachineIdentity::productNameWithBitness(QStringLiteral("Windows 10 Pro"), c.architecture),
                  QLatin1String(c.expected))
            << c.architecture;
    // An empty product name still gets the suffix, leading space included.
    EXPECT_EQ(WinMachineIdentity::productNameWithBitness(QString(), PROCESSOR_ARCHITECTURE_AMD64),
              QStringLiteral(" (64)"));
}

// The system's own formatter is the reference for the SID text where wine's agrees with it
// (wine refuses authorities beyond 32 bits and prints those with the top bit set as negative
// numbers; those have their text spelled out below).
TEST(WinMachineIdentityTest, SidTextMatchesTheSystemsStringForm) {
    struct Case {
        SID_IDENTIFIER_AUTHORITY authority;
        QList<DWORD> parts;
    };
    // Each authority is six bytes, most significant first, so the first three cases have authority
    // 5, 5 and 1. The last fits in the low four bytes and so stays within 32 bits.
    const Case cases[] = {
        {{{0, 0, 0, 0, 0, 5}}, {21, 3623811015u, 3361044348u, 30300820u, 1013}},
        {{{0, 0, 0, 0, 0, 5}}, {18}},
        {{{0, 0, 0, 0, 0, 1}}, {0}},
        {{{0, 0, 0x12, 0x34, 0x56, 0x78}}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "authority "
                               << QByteArray(reinterpret_cast<const char*>(c.authority.Value), 6).toHex().constData());
        PSID sid = nullptr;
        // The eight sub-authority arguments are passed as zeros and the real values are written
        // afterwards. This lets cases of any length up to eight share one call.
        ASSERT_TRUE(AllocateAndInitializeSid(const_cast<SID_IDENTIFIER_AUTHORITY*>(&c.authority), BYTE(c.parts.size()),
                                             0, 0, 0, 0, 0, 0, 0, 0, &sid));
        for (qsizetype i = 0; i < c.parts.size(); ++i)
            *GetSidSubAuthority(sid, DWORD(i)) = c.parts.at(i);
        wchar_t* text = nullptr;
        ASSERT_TRUE(ConvertSidToStringSidW(sid, &text));
        EXPECT_EQ(WinMachineIdentity::sidText(c.authority, c.parts), QString::fromWCharArray(text));
        // Each buffer goes back to its own allocator: LocalFree for the string, FreeSid for the
        // SID.
        LocalFree(text);
        FreeSid(sid);
    }
}

TEST(WinMachineIdentityTest, SidAuthorityIsDecimalUpTo32BitsAndHexadecimalBeyond) {
    // All six bytes as one big-endian number: 0xFFFFFFFF is 4294967295, the largest 32-bit value,
    // so it is still printed in decimal.
    EXPECT_EQ(WinMachineIdentity::sidText({{0, 0, 0xFF, 0xFF, 0xFF, 0xFF}}, {1}), QStringLiteral("S-1-4294967295-1"));
    // Here the value is 2^32, one past 32 bits, so it is printed as 0x and twelve zero-padded hex
    // digits.
    EXPECT_EQ(WinMachineIdentity::sidText({{0, 1, 0, 0, 0, 0}}, {7}), QStringLiteral("S-1-0x000100000000-7"));
    // Hex digits are uppercase, and sub-authorities are always printed in decimal.
    EXPECT_EQ(WinMachineIdentity::sidText({{0xAB, 0xCD, 0, 0, 0, 0x0F}}, {4294967295u, 0}),
              QStringLiteral("S-1-0xABCD0000000F-4294967295-0"));
}

// This machine's own values: only their form is known in advance.
TEST(WinMachineIdentityTest, ReadsThisMachine) {
    // Default-constructed, so it reads this machine's own values.
    const WinMachineIdentity identity;
    const QString product = identity.osProductName();
    // The expected suffix is chosen by this build's pointer size.
    EXPECT_TRUE(product.endsWith(sizeof(void*) == 8 ? QLatin1String(" (64)") : QLatin1String(" (32)")))
        << product.toStdString();
    // The suffix " (64)" or " (32)" is five characters, so a longer result means some product name
    // stands before it.
    EXPECT_GT(product.size(), 5) << "no product name in the registry";

    const QString name = identity.computerName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_LE(name.size(), 15);

    // The user SID must have authority 5 and at least one decimal sub-authority.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^S-1-5(-\\d+)+$")).match(identity.currentUserSid()).hasMatch())
        << identity.currentUserSid().toStdString();

    const QString mac = identity.gatewayAdapterMac();
    // Empty when no gateway adapter is found; otherwise at least two uppercase hex pairs joined by
    // dashes.
    EXPECT_TRUE(mac.isEmpty() ||
                QRegularExpression(QStringLiteral("^[0-9A-F]{2}(-[0-9A-F]{2})+$")).match(mac).hasMatch())
        << mac.toStdString();
}

} // namespace
} // namespace qovane
