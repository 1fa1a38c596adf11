#include "engine/dial/DialEntryBuilder.h"

namespace qovane {
namespace {

constexpr int englishMode = 2;

QString deviceName(DialProtocol protocol, int languageMode) {
    const bool pptp = protocol == DialProtocol::Pptp;
    if (languageMode == englishMode)
        return pptp ? QStringLiteral("WAN Miniport (PPTP)") : QStringLiteral("WAN Miniport (L2TP)");
    return pptp ? QStringLiteral("WAN 微型端口 (PPTP)") : QStringLiteral("WAN 微型端口 (L2TP)");
}

} // namespace

DialEntry buildDialEntry(const QString& serverAddress, DialProtocol protocol, bool strongEncryption, int languageMode) {
    const bool strong = strongEncryption && protocol == DialProtocol::Pptp;

    DialEntry entry;
    entry.deviceName = deviceName(protocol, languageMode);
    entry.serverAddress = serverAddress;
    // PptpFirst rather than PptpOnly: the system may still fall back when PPTP is refused.
    entry.vpnStrategy = protocol == DialProtocol::Pptp ? VpnStrategy::PptpFirst : VpnStrategy::L2tpOnly;
    entry.encryptionType = strong ? EncryptionType::RequireMax : EncryptionType::Optional;
    // The remote default gateway makes the tunnel carry all traffic not routed elsewhere.
    entry.options = DialOption::remoteDefaultGateway | DialOption::ipHeaderCompression | DialOption::swCompression |
                    DialOption::requireDataEncryption | DialOption::requireEncryptedPw | DialOption::requireMsChap2 |
                    DialOption::custom | DialOption::previewPhoneNumber | DialOption::previewUserPw;
    // Without strong encryption the weaker protocols stay allowed, so older servers still answer.
    if (!strong)
        entry.options |= DialOption::requirePap | DialOption::requireChap | DialOption::requireMsChap;
    entry.idleDisconnectSeconds = idleDisconnectDisabled;
    return entry;
}

} // namespace qovane
