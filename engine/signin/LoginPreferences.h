#pragma once

#include "engine/signin/LoginView.h"

#include <functional>

namespace qovane {

class LoginView;
class SecretProtector;
class SettingsStore;

// The sign-in window's remembered choices: whether to remember the account, the account name
// and password, and the interface language.

// Fills the window when it is created, as one guarded group: a value that cannot be read ends
// the group and the rest of the window keeps its design state. A remembered language entry is
// selected and `switchLanguage` runs for it; without one the first entry is selected and no
// switch runs.
void restoreLoginPreferences(LoginView& window, SettingsStore& settings, SecretProtector& secrets,
                             const std::function<void(int languageIndex)>& switchLanguage);

enum class PasswordMemory { NotAsked, Remembered, NotProtectable };

// Saves the choices after a successful sign-in, as one guarded group. The account name and the
// password are written only while "remember" is checked, the password only in protected form:
// when it cannot be protected it is not remembered (and a legacy clear-text copy is wiped).
PasswordMemory saveLoginPreferences(const SignInRequest& choices, SettingsStore& settings, SecretProtector& secrets);

} // namespace qovane
