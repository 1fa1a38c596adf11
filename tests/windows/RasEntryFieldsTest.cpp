/*
 * Tests rasEntryFields, which turns a DialEntry into the RASENTRYW structure used for VPN entries,
 * plus a country value. It also tests copyToField, which writes text into a fixed wide-character
 * array. The tests check the mapping of strategy, encryption and option flags onto the RAS
 * constants, the fields every entry shares, and the refusal of any text that does not fit its
 * field or holds a NUL. The two helper entries cover a PPTP setup and an L2TP setup with a
 * non-ASCII device name and an idle timeout.
 */
#include "adapters/windows/RasEntryFields.h"

#include <gtest/gtest.h>

#include <QString>

namespace qovane {
namespace {

// The text is read up to the first NUL, so an emptied field reads as an empty QString.
QString fieldText(const wchar_t* field) {
    return QString::fromWCharArray(field);
}

DialEntry pptpEntry() {
    DialEntry entry;
    entry.deviceName = QStringLiteral("WAN Miniport (PPTP)");
    entry.serverAddress = QStringLiteral("203.0.113.7");
    entry.vpnStrategy = VpnStrategy::PptpFirst;
    entry.encryptionType = EncryptionType::RequireMax;
    // Each DialOption flag is expected to set exactly one RASEO flag, as the cases below list.
    entry.options = DialOption::remoteDefaultGateway | DialOption::requireMsChap2 | DialOption::requireDataEncryption;
    return entry;
}

DialEntry l2tpEntry() {
    DialEntry entry;
    entry.deviceName = QStringLiteral("WAN 微型端口 (L2TP)");
    entry.serverAddress = QStringLiteral("vpn.example.net");
    entry.vpnStrategy = VpnStrategy::L2tpOnly;
    entry.encryptionType = EncryptionType::Optional;
    entry.options = DialOption::remoteDefaultGateway | DialOption::requirePap | DialOption::requireChap |
                    DialOption::requireMsChap | DialOption::requireMsChap2;
    entry.idleDisconnectSeconds = 600;
    return entry;
}

TEST(RasEntryFields, CarriesTheDialEntryIntoTheSystemsFields) {
    struct Case {
        const char* name;
        DialEntry entry;
        DWORD strategy;
        DWORD encryption;
        DWORD options;
    };
    const Case cases[] = {
        {"strong PPTP", pptpEntry(), VS_PptpFirst, ET_RequireMax,
         RASEO_RemoteDefaultGateway | RASEO_RequireMsCHAP2 | RASEO_RequireDataEncryption},
        {"L2TP, Chinese device name", l2tpEntry(), VS_L2tpOnly, ET_Optional,
         RASEO_RemoteDefaultGateway | RASEO_RequirePAP | RASEO_RequireCHAP | RASEO_RequireMsCHAP |
             RASEO_RequireMsCHAP2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RASENTRYW> fields = rasEntryFields(c.entry, 86);
        ASSERT_TRUE(fields);
        // dwSize must hold the structure's own size, which the RAS functions use to tell its
        // layout.
        EXPECT_EQ(fields->dwSize, sizeof(RASENTRYW));
        EXPECT_EQ(fields->dwType, DWORD(RASET_Vpn));
        EXPECT_EQ(fieldText(fields->szDeviceType), QStringLiteral("vpn"));
        EXPECT_EQ(fieldText(fields->szDeviceName), c.entry.deviceName);
        // For these entries, the server's host name or address goes into the phone-number field.
        EXPECT_EQ(fieldText(fields->szLocalPhoneNumber), c.entry.serverAddress);
        EXPECT_EQ(fields->dwVpnStrategy, c.strategy);
        EXPECT_EQ(fields->dwEncryptionType, c.encryption);
        EXPECT_EQ(fields->dwfOptions, c.options);
        EXPECT_EQ(fields->dwIdleDisconnectSeconds, c.entry.idleDisconnectSeconds);
    }
}

TEST(RasEntryFields, AddsWhatEveryEntryShares) {
    const std::optional<RASENTRYW> fields = rasEntryFields(l2tpEntry(), 886);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->dwfNetProtocols, DWORD(RASNP_Ip));
    EXPECT_EQ(fields->dwFramingProtocol, DWORD(RASFP_Ppp));
    EXPECT_EQ(fields->dwDialMode, DWORD(RASEDM_DialAll));
    EXPECT_EQ(fields->dwfOptions2, 0u);
    // The single country argument fills both the country ID and the country code.
    EXPECT_EQ(fields->dwCountryID, 886u);
    EXPECT_EQ(fields->dwCountryCode, 886u);
    // No fixed client address and no fixed name servers: the server hands them out.
    for (const RASIPADDR& address :
         {fields->ipaddr, fields->ipaddrDns, fields->ipaddrDnsAlt, fields->ipaddrWins, fields->ipaddrWinsAlt})
        EXPECT_EQ(address.a | address.b | address.c | address.d, 0);
    EXPECT_EQ(fieldText(fields->szAreaCode), QString());
    EXPECT_EQ(fieldText(fields->szScript), QString());
}

TEST(RasEntryFields, RefusesTextsThatDoNotFitTheirFields) {
    struct Case {
        const char* name;
        void (*change)(DialEntry&);
        bool accepted;
    };
    const Case cases[] = {
        {"longest server name", [](DialEntry& e) { e.serverAddress = QString(RAS_MaxPhoneNumber, u'a'); }, true},
        {"server name one too long", [](DialEntry& e) { e.serverAddress = QString(RAS_MaxPhoneNumber + 1, u'a'); },
         false},
        {"device name too long", [](DialEntry& e) { e.deviceName = QString(RAS_MaxDeviceName + 1, u'd'); }, false},
        {"device type too long", [](DialEntry& e) { e.deviceType = QString(RAS_MaxDeviceType + 1, u't'); }, false},
        // A NUL would end the text early in the system's eyes and dial another host.
        {"server name with a NUL",
         [](DialEntry& e) { e.serverAddress = QStringLiteral("a.example") + QChar(u'\0') + u'b'; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialEntry entry = pptpEntry();
        c.change(entry);
        // Each case changes one field of a valid PPTP entry, so a refusal can come only from that
        // change.
        EXPECT_EQ(rasEntryFields(entry, 1).has_value(), c.accepted);
    }
}

TEST(RasEntryFields, CopyToFieldLeavesAFieldThatCannotHoldTheTextEmpty) {
    // Four wide characters hold three characters plus the NUL.
    wchar_t field[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_TRUE(copyToField(QStringLiteral("abc"), field));
    EXPECT_EQ(fieldText(field), QStringLiteral("abc"));
    // "abcd" needs five slots. It is refused, and the field, which held "abc", is left empty
    // rather than partly overwritten.
    EXPECT_FALSE(copyToField(QStringLiteral("abcd"), field));
    EXPECT_EQ(fieldText(field), QString());
}

} // namespace
} // namespace qovane
