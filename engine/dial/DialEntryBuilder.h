#pragma once

#include "core/ports/Dialer.h"

#include <QString>

namespace qovane {

enum class DialProtocol { Pptp, L2tp };

// The device name follows the interface language, not the system's: language mode 2 is
// English, every other mode uses the Chinese name (the Traditional conversion leaves it as
// it is). Strong encryption applies to PPTP only; an L2TP entry always gets optional
// encryption and every authentication protocol.
DialEntry buildDialEntry(const QString& serverAddress, DialProtocol protocol, bool strongEncryption, int languageMode);

} // namespace qovane
