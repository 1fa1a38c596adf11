/*
 * Reads and writes the sign-in window's remembered choices through SettingsAccessor, one selected
 * value at a time. restoreLoginPreferences opens the settings key without creating it and puts
 * each value into the LoginView as soon as it is read. protectRememberedPassword is awaited first,
 * and its result is handed to saveLoginPreferences, which writes without waiting. Both functions
 * catch SettingsError around their accessor work, so a failing value ends the rest of the group
 * while what was already applied or written stays.
 */
#include "engine/signin/LoginPreferences.h"

#include "core/ports/SecretProtector.h"
#include "core/settings/SettingsAccessor.h"
#include "core/settings/SettingsNames.h"

namespace qovane {
namespace {

using namespace settings_names;

// An already finished task with no value, so the caller's co_await gets the same empty result as
// for a password that cannot be protected.
QCoro::Task<std::optional<QByteArray>> nothingToProtect() {
    co_return std::nullopt;
}

} // namespace

QCoro::Task<> restoreLoginPreferences(LoginView& window, SettingsStore& settings, SecretProtector& secrets,
                                      std::function<void(int)> switchLanguage, FlowTicket ticket) {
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
            accessor.selectValue(kPassword);
            const auto type = accessor.valueType(kPassword);
            // Earlier versions stored the password as plain text; it still signs in until the next
            // successful sign-in replaces it by the protected form.
            if (type == SettingsValue::Type::Text) {
                window.fillPassword(accessor.readText());
            } else if (type == SettingsValue::Type::Binary) {
                // The ticket is checked after the await because the window may have been closed
                // while the protector worked. An undecodable value becomes an empty password.
                const std::optional<QString> password = co_await secrets.unprotect(accessor.readBinary());
                if (ticket.cancelled())
                    co_return;
                window.fillPassword(password.value_or(QString()));
            } else {
                window.fillPassword(QString());
            }
        }
        accessor.selectValue(kSaveLanguage);
        const QString language = accessor.readText();
        if (language.isEmpty()) {
            window.selectLanguage(0);
            co_return;
        }
        bool isNumber = false;
        const int index = language.toInt(&isNumber);
        // A stored entry that is not a number leaves the list in its design state and switches
        // nothing.
        if (!isNumber)
            co_return;
        window.selectLanguage(index);
        // Passes what the list actually shows rather than the stored number, so an entry the list
        // does not have reaches switchLanguage as whatever languageIndex reports.
        switchLanguage(window.languageIndex());
    } catch (const SettingsError&) {
    }
}

QCoro::Task<std::optional<QByteArray>> protectRememberedPassword(const SignInRequest& choices,
                                                                 SecretProtector& secrets) {
    if (!choices.rememberPassword)
        return nothingToProtect();
    return secrets.protect(choices.password);
}

PasswordMemory saveLoginPreferences(const SignInRequest& choices, const std::optional<QByteArray>& protectedPassword,
                                    SettingsStore& settings) {
    PasswordMemory memory = PasswordMemory::NotAsked;
    // The result is set only after every write succeeded, so a write that throws returns NotAsked.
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
        // Without remember, the name and password entries keep their old values. Restore reads
        // them only while kSavePassword is true, and it was just written false.
        if (!remember)
            return memory;
        accessor.selectValue(kUserName);
        accessor.writeText(choices.userName);
        accessor.selectValue(kPassword);
        // A password that could not be protected is stored as an empty binary value. This replaces
        // any legacy text entry, so restore finds the binary type and fills an empty password.
        accessor.writeBinary(protectedPassword.value_or(QByteArray()));
        memory = protectedPassword ? PasswordMemory::Remembered : PasswordMemory::NotProtectable;
    } catch (const SettingsError&) {
    }
    return memory;
}

} // namespace qovane
