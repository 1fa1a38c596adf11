#pragma once

#include <QString>

namespace qovane {

// The home folder of the person at the desktop. A client started through sudo or pkexec runs
// as root, but the browsers to clean are those of the user who started it, so SUDO_USER and
// PKEXEC_UID win over HOME then; they are ignored when not running as root, where they only
// linger from an outer shell. Empty when no home can be found.
QString desktopUserHome();

} // namespace qovane
