/*
 * Tests saving login-window choices into an emulated settings store and restoring them into a
 * recording window. Restoring reads values from kUserScope and kUserKeyPath into a NamedLoginView
 * and reports language switches through a callback. Saving reads the view's request, has the
 * emulated protector protect the password first, then writes every value at once and returns a
 * PasswordMemory outcome. Planted values let tests start from legacy or malformed settings without
 * going through a save.
 */
#include "tests/support/QtPrinters.h"

#include "adapters/emulated/EmulatedSecretProtector.h"
#include "adapters/emulated/EmulatedSettingsStore.h"
#include "core/i18n/Localizer.h"
#include "core/settings/SettingsNames.h"
#include "engine/signin/LoginPreferences.h"
#include "tests/doubles/RecordingUrlOpener.h"
#include "tests/support/FakeConverters.h"
#include "tests/support/RecordingControlView.h"
#include "ui/signin/NamedLoginView.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

using testing::RecordingControlView;
using namespace settings_names;
using testing::MarkingConverter;

class LoginPreferencesTest : public ::testing::Test {
protected:
    // Writes straight into the store without saving, so tests can set up legacy or wrong-typed
    // values.
    void plant(QLatin1String name, const SettingsValue& value) {
        settings.plant(kUserScope, kUserKeyPath, name, value);
    }
    std::optional<SettingsValue> stored(QLatin1String name) const {
        return settings.readValue(kUserScope, kUserKeyPath, name);
    }
    // The restore gets a fresh FlowSlot start and blocks until it finishes. Any language index it
    // switches to is appended to switchedTo.
    void restore(RecordingControlView& window) {
        NamedLoginView view(window, urls, localizer);
        FlowSlot restoring;
        QCoro::waitFor(restoreLoginPreferences(
            view, settings, secrets, [this](int index) { switchedTo.append(index); }, restoring.start()));
    }
    // As the sign-in does: the password is protected first, then everything is written at once.
    PasswordMemory save(RecordingControlView& window) {
        // The request is taken from a view built over the given window.
        const SignInRequest choices = NamedLoginView(window, urls, localizer).request();
        return saveLoginPreferences(choices, QCoro::waitFor(protectRememberedPassword(choices, secrets)), settings);
    }
    // Each call fills a new window, so choices from an earlier call never carry over. memory keeps
    // the outcome of the last save only.
    void signInWith(const QString& user, const QString& password, bool remember, int language = 0) {
        RecordingControlView window;
        window.setText(QStringLiteral("edt_user"), user);
        window.setText(QStringLiteral("edt_pass"), password);
        window.setChecked(QStringLiteral("chkpass"), remember);
        window.setCurrentIndex(QStringLiteral("lang"), language);
        memory = save(window);
    }

    EmulatedSettingsStore settings;
    EmulatedSecretProtector secrets;
    RecordingUrlOpener urls;
    int languageMode = 0;
    MarkingConverter converter;
    Localizer localizer{languageMode, converter};
    QList<int> switchedTo;
    PasswordMemory memory = PasswordMemory::NotAsked;
};

TEST_F(LoginPreferencesTest, FreshUserGetsDesignStateAndNothingIsWritten) {
    RecordingControlView window;
    restore(window);
    EXPECT_FALSE(window.isChecked(QStringLiteral("chkpass")));
    EXPECT_TRUE(window.text(QStringLiteral("edt_user")).isEmpty());
    EXPECT_TRUE(switchedTo.isEmpty());
    // A restore with nothing stored must not create the user key.
    EXPECT_FALSE(settings.keyExists(kUserScope, kUserKeyPath));
}

TEST_F(LoginPreferencesTest, RememberedAccountRoundTripsWithTheProtectedPassword) {
    // The name is stored with its spaces, unlike the trimmed name in the session. The binary
    // password must not contain its clear text. Language 1 is stored as text, and the unchecked
    // redial box is stored as 0.
    signInWith(QStringLiteral(" demo "), QStringLiteral("p&ss 码"), true, 1);
    EXPECT_EQ(memory, PasswordMemory::Remembered);
    ASSERT_TRUE(stored(kPassword));
    EXPECT_EQ(stored(kPassword)->type, SettingsValue::Type::Binary);
    EXPECT_FALSE(stored(kPassword)->bytes.contains("p&ss"));
    EXPECT_EQ(stored(kUserName)->text, QStringLiteral(" demo ")); // as typed
    EXPECT_EQ(stored(kSaveLanguage)->text, QStringLiteral("1"));
    EXPECT_EQ(stored(kSaveAutoDial)->number, 0u);

    RecordingControlView window;
    restore(window);
    EXPECT_TRUE(window.isChecked(QStringLiteral("chkpass")));
    EXPECT_EQ(window.text(QStringLiteral("edt_user")), QStringLiteral(" demo "));
    EXPECT_EQ(window.text(QStringLiteral("edt_pass")), QStringLiteral("p&ss 码"));
    EXPECT_EQ(switchedTo, QList<int>{1});
}

// The window's boxes reach the settings each under its own value name.
TEST_F(LoginPreferencesTest, EachBoxOfTheWindowIsSavedUnderItsOwnName) {
    struct Case {
        bool remember;
        bool redial;
    };
    // Each combination is saved over the previous one. The remember and redial flags are stored as
    // numbers, and the language index is stored as text.
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        RecordingControlView window;
        window.setText(QStringLiteral("edt_user"), QStringLiteral("demo"));
        window.setText(QStringLiteral("edt_pass"), QStringLiteral("demo123"));
        window.setChecked(QStringLiteral("chkpass"), c.remember);
        window.setChecked(QStringLiteral("chkstatus"), c.redial);
        window.setCurrentIndex(QStringLiteral("lang"), 2);
        save(window);
        EXPECT_EQ(stored(kSavePassword)->number, c.remember ? 1u : 0u);
        EXPECT_EQ(stored(kSaveAutoDial)->number, c.redial ? 1u : 0u);
        EXPECT_EQ(stored(kSaveLanguage)->text, QStringLiteral("2"));
    }
}

TEST_F(LoginPreferencesTest, NotRememberingLeavesNameAndPasswordAloneButDoesNotLoadThem) {
    signInWith(QStringLiteral("demo"), QStringLiteral("demo123"), true);
    // Saving with remember off keeps the earlier name. Because the stored remember flag is then
    // off, the restore fills neither field.
    signInWith(QStringLiteral("other"), QStringLiteral("other123"), false);
    EXPECT_EQ(stored(kUserName)->text, QStringLiteral("demo"));
    RecordingControlView window;
    restore(window);
    EXPECT_FALSE(window.isChecked(QStringLiteral("chkpass")));
    EXPECT_TRUE(window.text(QStringLiteral("edt_user")).isEmpty());
    EXPECT_TRUE(window.text(QStringLiteral("edt_pass")).isEmpty());
}

TEST_F(LoginPreferencesTest, LegacyClearTextPasswordSignsInAndIsReplacedByTheProtectedForm) {
    plant(kSavePassword, SettingsValue::ofNumber(1));
    plant(kUserName, SettingsValue::ofText(QStringLiteral("demo")));
    plant(kPassword, SettingsValue::ofText(QStringLiteral("demo123")));
    RecordingControlView window;
    // A clear-text password planted with the remember flag is still loaded into the field.
    restore(window);
    EXPECT_EQ(window.text(QStringLiteral("edt_pass")), QStringLiteral("demo123"));

    signInWith(QStringLiteral("demo"), QStringLiteral("demo123"), true);
    EXPECT_EQ(stored(kPassword)->type, SettingsValue::Type::Binary);
}

TEST_F(LoginPreferencesTest, WithoutProtectionThePasswordIsNotRememberedAndClearTextIsWiped) {
    plant(kPassword, SettingsValue::ofText(QStringLiteral("old clear text")));
    // With protection unavailable, the save reports NotProtectable. It overwrites the old text
    // with an empty binary value, so the restore finds no password to load.
    secrets.setAvailable(false);
    signInWith(QStringLiteral("demo"), QStringLiteral("demo123"), true);
    EXPECT_EQ(memory, PasswordMemory::NotProtectable);
    EXPECT_EQ(stored(kPassword)->type, SettingsValue::Type::Binary);
    EXPECT_TRUE(stored(kPassword)->bytes.isEmpty());
    RecordingControlView window;
    restore(window);
    EXPECT_TRUE(window.text(QStringLiteral("edt_pass")).isEmpty());
}

TEST_F(LoginPreferencesTest, UnreadableValuesEndTheGroupSilently) {
    struct Case {
        const char* name;
        QLatin1String value;
        SettingsValue stored;
        bool expectSwitch;
    };
    // Each case plants a single value of the wrong type or form. The language works only as
    // numeric text, as the saves above store it.
    const Case cases[] = {
        {"remember flag stored as text", kSavePassword, SettingsValue::ofText(QStringLiteral("1")), false},
        {"language that is no number", kSaveLanguage, SettingsValue::ofText(QStringLiteral("en")), false},
        {"language stored as a number", kSaveLanguage, SettingsValue::ofNumber(2), false},
    };
    // Each case gets its own store, so the values never mix. The restore must switch to no
    // language and leave the remember box unchecked.
    for (const Case& c : cases) {
        EmulatedSettingsStore store;
        store.plant(kUserScope, kUserKeyPath, c.value, c.stored);
        RecordingControlView window;
        QList<int> switched;
        NamedLoginView view(window, urls, localizer);
        FlowSlot restoring;
        QCoro::waitFor(restoreLoginPreferences(
            view, store, secrets, [&](int index) { switched.append(index); }, restoring.start()));
        EXPECT_EQ(switched.isEmpty(), !c.expectSwitch) << c.name;
        EXPECT_FALSE(window.isChecked(QStringLiteral("chkpass"))) << c.name;
    }
}

} // namespace
} // namespace qovane
