#pragma once

#include "engine/common/FlowSlot.h"
#include "engine/signin/LoginView.h"

#include <QByteArray>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace qovane {

class LoginView;
class SecretProtector;
class SettingsStore;

// The sign-in window's remembered choices: whether to remember the account, the account name
// and password, and the interface language.

// Fills the window when it is created, as one guarded group: a value that cannot be read ends
// the group and the rest of the window keeps its design state. A remembered language entry is
// selected and `switchLanguage` runs for it; without one the first entry is selected and no
// switch runs. A protected password is awaited from the protector; a restore cancelled
// meanwhile leaves the window alone (the settings and the protector must still outlive it).
QCoro::Task<> restoreLoginPreferences(LoginView& window, SettingsStore& settings, SecretProtector& secrets,
                                      std::function<void(int languageIndex)> switchLanguage, FlowTicket ticket);

enum class PasswordMemory { NotAsked, Remembered, NotProtectable };

// The password in the form saveLoginPreferences stores: the protector is asked only while
// "remember" is checked; nothing when it is not or the password cannot be protected.
QCoro::Task<std::optional<QByteArray>> protectRememberedPassword(const SignInRequest& choices,
                                                                 SecretProtector& secrets);

// Saves the choices after a successful sign-in, as one guarded group, without waiting. The
// account name and the password are written only while "remember" is checked, the password only
// in protected form: when it cannot be protected it is not remembered (and a legacy clear-text
// copy is wiped).
PasswordMemory saveLoginPreferences(const SignInRequest& choices, const std::optional<QByteArray>& protectedPassword,
                                    SettingsStore& settings);

} // namespace qovane
