#include "adapters/windows/RasStates.h"

namespace qovane {

DialProgress dialProgressOf(quint32 rasState) {
    switch (rasState) {
    case RASCS_Connected:
        return DialProgress::Connected;
    case RASCS_Disconnected:
        return DialProgress::Disconnected;
    case RASCS_Authenticate:
    case RASCS_AuthNotify:
    case RASCS_AuthRetry:
    case RASCS_AuthCallback:
    case RASCS_AuthChangePassword:
    case RASCS_AuthProject:
    case RASCS_AuthLinkSpeed:
    case RASCS_AuthAck:
    case RASCS_ReAuthenticate:
    case RASCS_Authenticated:
    case RASCS_StartAuthentication:
    case RASCS_RetryAuthentication:
    case RASCS_PasswordExpired:
    case RASCS_InvokeEapUI:
        return DialProgress::Authenticating;
    default:
        break;
    }
    // Later systems add steps of their own (applying settings, sub-entries); the dial is still
    // under way in each. The paused states only come when a dial asks for them, which no dial
    // here does; should one come, the dial is still waiting to go on.
    const bool runningStep = rasState < RASCS_PAUSED;
    const bool pausedStep = rasState >= RASCS_PAUSED && rasState < RASCS_DONE;
    return runningStep || pausedStep ? DialProgress::Connecting : DialProgress::Unknown;
}

DialState notifiedDialState(quint32 rasState, quint32 error) {
    if (error != 0)
        return {DialProgress::Disconnected, error};
    return {dialProgressOf(rasState), 0};
}

std::optional<DialState> queriedDialState(quint32 result, quint32 rasState) {
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    return DialState{dialProgressOf(rasState), 0};
}

} // namespace qovane
