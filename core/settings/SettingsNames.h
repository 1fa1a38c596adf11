#pragma once

#include "core/ports/SettingsStore.h"

#include <QLatin1String>

// Names under which settings are stored. Existing stores written by earlier versions use
// exactly these spellings, so they must never change.
namespace qovane::settings_names {

// The signed-in user's own settings.
inline constexpr SettingsScope kUserScope = SettingsScope::CurrentUser;
inline constexpr QLatin1String kUserKeyPath{"Software\\qvdtpubsoft"};

// The selection shared by every user of the machine. The parent is opened on its own first so
// the subkey can be created beneath it when missing.
inline constexpr SettingsScope kMachineScope = SettingsScope::LocalMachine;
inline constexpr QLatin1String kMachineParentKeyPath{"\\SOFTWARE\\"};
inline constexpr QLatin1String kMachineSubkeyName{"qvdtpubsoft"};
inline constexpr QLatin1String kMachineKeyPath{"\\SOFTWARE\\qvdtpubsoft"};

// Value names.
inline constexpr QLatin1String kSavePassword{"savepassword"};
inline constexpr QLatin1String kUserName{"username"};
inline constexpr QLatin1String kPassword{"password"};
inline constexpr QLatin1String kSaveAutoDial{"saveautodial"};
inline constexpr QLatin1String kSaveLanguage{"savelang"};
inline constexpr QLatin1String kAclTime{"acltime"};
inline constexpr QLatin1String kAclCheck{"aclcheck"};
inline constexpr QLatin1String kShortcutName{"shortcutname"};
inline constexpr QLatin1String kShortcutKeyCheck{"shortcutkeycheck"};
inline constexpr QLatin1String kAclDeleteCheck{"acldelcheck"};
inline constexpr QLatin1String kRedialTime{"redialtime"};
inline constexpr QLatin1String kRedialCheck{"redialcheck"};
inline constexpr QLatin1String kStopLocalCheck{"stoplocalcheck"};
inline constexpr QLatin1String kSelectDnsIndex{"selectdnsindex"};
inline constexpr QLatin1String kSelectDnsValue{"selectdnsvalue"};
inline constexpr QLatin1String kTaskMinCheck{"taskmincheck"};
inline constexpr QLatin1String kAreaSelection{"AREACombobox2"};
inline constexpr QLatin1String kLineSelection{"IPCombobox2"};

} // namespace qovane::settings_names
