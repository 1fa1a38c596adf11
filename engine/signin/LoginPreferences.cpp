#include "engine/signin/LoginPreferences.h"

#include "core/ports/SecretProtector.h"
#include "core/settings/SettingsAccessor.h"
#include "core/settings/SettingsNames.h"

namespace qovane {
namespace {

using namespace settings_names;

// Earlier versions stored the password as plain text; it still signs in until the next
// successful sign-in replaces it by the protected form.
QString readRememberedPassword(SettingsAccessor& accessor, SecretProtector& secrets) {
    accessor.selectValue(kPassword);
    const auto type = accessor.valueType(kPassword);
    if (type == SettingsValue::Type::Text)
        return accessor.readText();
    if (type == SettingsValue::Type::Binary)
        return secrets.unprotect(accessor.readBinary()).value_or(QString());
    return {};
}

} // namespace

void restoreLoginPreferences(LoginView& window, SettingsStore& settings, SecretProtector& secrets,
                             const std::function<void(int)>& switchLanguage) {
    try {
        // Reading creates nothing: a sign-in that is cancelled leaves no trace in the settings.
        SettingsAccessor accessor(settings);
        openUserSettingsKey(accessor, false);
        accessor.selectValue(kSavePassword);
        const bool remember = accessor.readBool();
        window.showRememberPassword(remember);
        if (remember) {
            accessor.selectValue(kUserName);
            window.fillUserName(accessor.readText());
            window.fillPassword(readRememberedPassword(accessor, secrets));
        }
        accessor.selectValue(kSaveLanguage);
        const QString language = accessor.readText();
        if (language.isEmpty()) {
            window.selectLanguage(0);
            return;
        }
        bool isNumber = false;
        const int index = language.toInt(&isNumber);
        if (!isNumber)
            return;
        window.selectLanguage(index);
        switchLanguage(window.languageIndex());
    } catch (const SettingsError&) {
    }
}

PasswordMemory saveLoginPreferences(const SignInRequest& choices, SettingsStore& settings, SecretProtector& secrets) {
    PasswordMemory memory = PasswordMemory::NotAsked;
    try {
        SettingsAccessor accessor(settings);
        openUserSettingsKey(accessor, true);
        const bool remember = choices.rememberPassword;
        accessor.selectValue(kSavePassword);
        accessor.writeBool(remember);
        accessor.selectValue(kSaveAutoDial);
        accessor.writeBool(choices.redialAfterDrop);
        accessor.selectValue(kSaveLanguage);
        accessor.writeText(QString::number(choices.languageIndex));
        if (!remember)
            return memory;
        accessor.selectValue(kUserName);
        accessor.writeText(choices.userName);
        const auto protectedPassword = secrets.protect(choices.password);
        accessor.selectValue(kPassword);
        accessor.writeBinary(protectedPassword.value_or(QByteArray()));
        memory = protectedPassword ? PasswordMemory::Remembered : PasswordMemory::NotProtectable;
    } catch (const SettingsError&) {
    }
    return memory;
}

} // namespace qovane
