/*
 * Builds the RASENTRYW structure that RasSetEntryPropertiesW receives for a dial entry, and copies
 * texts into its fixed wide-character fields. The static_asserts tie the port's option, strategy,
 * encryption and entry-type numbers to the system's, so rasEntryFields can pass them through
 * uncast. Every text goes through copyToField, and one that does not fit fails the whole entry.
 */
#include "adapters/windows/RasEntryFields.h"

#include <cstring>

namespace qovane {
namespace {

// The port's numbers are the system's; a mismatch would dial with other options than asked for.
static_assert(DialOption::ipHeaderCompression == RASEO_IpHeaderCompression);
static_assert(DialOption::remoteDefaultGateway == RASEO_RemoteDefaultGateway);
static_assert(DialOption::swCompression == RASEO_SwCompression);
static_assert(DialOption::requireEncryptedPw == RASEO_RequireEncryptedPw);
static_assert(DialOption::requireDataEncryption == RASEO_RequireDataEncryption);
static_assert(DialOption::promoteAlternates == RASEO_PromoteAlternates);
static_assert(DialOption::requirePap == RASEO_RequirePAP);
static_assert(DialOption::custom == RASEO_Custom);
static_assert(DialOption::previewPhoneNumber == RASEO_PreviewPhoneNumber);
static_assert(DialOption::previewUserPw == RASEO_PreviewUserPw);
static_assert(DialOption::requireChap == RASEO_RequireCHAP);
static_assert(DialOption::requireMsChap == RASEO_RequireMsCHAP);
static_assert(DialOption::requireMsChap2 == RASEO_RequireMsCHAP2);
static_assert(quint32(VpnStrategy::PptpOnly) == VS_PptpOnly);
static_assert(quint32(VpnStrategy::PptpFirst) == VS_PptpFirst);
static_assert(quint32(VpnStrategy::L2tpOnly) == VS_L2tpOnly);
static_assert(quint32(EncryptionType::RequireMax) == ET_RequireMax);
static_assert(quint32(EncryptionType::Optional) == ET_Optional);
static_assert(vpnEntryType == RASET_Vpn);
static_assert(idleDisconnectDisabled == RASIDS_Disabled);
// copyToField copies QString's UTF-16 units straight into wchar_t fields, which is only right
// while both are two bytes wide.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

} // namespace

bool copyToField(const QString& text, wchar_t* field, std::size_t capacity) {
    // Emptied before any check, so a refused text leaves an empty field.
    field[0] = L'\0';
    // Room is needed for the NUL: with capacity 4, "abc" fits and "abcd" is refused. A text
    // holding a NUL would be cut at it.
    if (capacity == 0 || std::size_t(text.size()) >= capacity || text.contains(QChar(u'\0')))
        return false;
    std::memcpy(field, text.utf16(), std::size_t(text.size()) * sizeof(wchar_t));
    field[text.size()] = L'\0';
    return true;
}

std::optional<RASENTRYW> rasEntryFields(const DialEntry& entry, quint32 countryCode) {
    // Zeroed: the addresses stay 0.0.0.0 and every field not named here stays empty.
    RASENTRYW fields;
    std::memset(&fields, 0, sizeof fields);
    // The system reads dwSize to tell which layout of the structure it was given.
    fields.dwSize = sizeof fields;
    fields.dwType = entry.entryType;
    if (!copyToField(entry.deviceType, fields.szDeviceType) || !copyToField(entry.deviceName, fields.szDeviceName) ||
        !copyToField(entry.serverAddress, fields.szLocalPhoneNumber))
        return std::nullopt;
    // Passed as they are; the static_asserts above keep these numbers equal to the system's.
    fields.dwVpnStrategy = quint32(entry.vpnStrategy);
    fields.dwEncryptionType = quint32(entry.encryptionType);
    fields.dwfOptions = entry.options;
    fields.dwfOptions2 = 0;
    fields.dwIdleDisconnectSeconds = entry.idleDisconnectSeconds;
    fields.dwfNetProtocols = RASNP_Ip;
    fields.dwFramingProtocol = RASFP_Ppp;
    fields.dwDialMode = RASEDM_DialAll;
    // The same value goes into both the country ID and the country code.
    fields.dwCountryID = countryCode;
    fields.dwCountryCode = countryCode;
    return fields;
}

} // namespace qovane
