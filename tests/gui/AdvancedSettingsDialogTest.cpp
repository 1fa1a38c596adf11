/*
 * Tests the advanced settings dialog, built alone and through its opener with a settings file in a
 * temporary directory. The standalone tests check named controls, that the six DNS choices exclude
 * each other, and that every text fits in three languages. The opener tests plant stored values,
 * drive the modal dialog with whenModal and click, and then read back what was stored and what the
 * session state holds. Harness counts how often the context's restore callback runs.
 */
#include "tests/support/QtPrinters.h"

#include "adapters/linux/FileSettingsStore.h"
#include "adapters/linux/OpenCcConverter.h"
#include "core/i18n/Localizer.h"
#include "core/settings/SettingsNames.h"
#include "engine/common/SessionState.h"
#include "engine/network/AdvancedSettings.h"
#include "ui/common/WidgetControlView.h"
#include "ui/network/AdvancedSettingsDialog.h"
#include "ui/network/NamedAdvancedSettingsView.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace qovane {
namespace {

using namespace settings_names;

// The DNS edit's built-in text, which is shown even when a different hand-typed list is stored.
const QString kDesignDns = QStringLiteral("202.96.128.86,202.96.134.33");
// The six mutually exclusive DNS choices. The tests below show stored index 6 checking
// sRadioButton6, while clicking sRadioButton3 stores 2 and clicking sRadioButton2 stores 1.
const char* const kDnsButtons[] = {"sRadioButton2", "sRadioButton3", "sRadioButton7",
                                   "sRadioButton4", "sRadioButton5", "sRadioButton6"};
const int kLanguages[] = {language::simplifiedChinese, language::english, language::traditionalChinese};

// A session over a settings file of its own.
struct Harness {
    // Each Harness owns its own directory, so no test sees another's settings.
    QTemporaryDir dir;
    FileSettingsStore store{FileSettingsStore::defaultPaths(dir.path())};
    SessionState state;
    OpenCcConverter converter;
    Localizer localizer{state.languageMode, converter};
    int restores = 0;
    // Counts calls instead of restoring anything, so a test can tell whether the dialog asked for
    // a restore.
    AdvancedSettingsContext context{state, store, localizer, [this] {
                                        ++restores;
                                    }};

    // Creates the user key before writing, so the value has a key to land in.
    void plant(QLatin1String name, const SettingsValue& value) {
        store.createKey(SettingsScope::CurrentUser, kUserKeyPath);
        store.writeValue(SettingsScope::CurrentUser, kUserKeyPath, name, value);
    }
    std::optional<SettingsValue> stored(QLatin1String name) const {
        return store.readValue(SettingsScope::CurrentUser, kUserKeyPath, name);
    }
};

// A missing control records a test failure naming it, and still returns the null pointer.
template <typename Widget> Widget* control(const QWidget& dialog, const char* name) {
    auto* widget = dialog.findChild<Widget*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Radio buttons and check boxes react only to clicks on their indicator or text, which may
// not reach the middle of a wide row.
void click(const QWidget& dialog, const char* name) {
    // Push buttons are clicked at their centre. Radio buttons and check boxes are clicked 8 pixels
    // in, halfway down, where the indicator sits.
    auto* button = control<QAbstractButton>(dialog, name);
    ASSERT_NE(button, nullptr);
    const bool pushButton = qobject_cast<QPushButton*>(button) != nullptr;
    const QPoint at = pushButton ? button->rect().center() : QPoint(8, button->height() / 2);
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
}

// Drives the modal opener from inside its event loop: the steps run once the dialog is up.
void whenModal(std::function<void(QDialog&)> steps) {
    // A zero-delay timer fires once the opener's modal loop is running. A dialog still visible
    // after the steps is rejected so that the opener returns.
    QTimer::singleShot(0, [steps] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        steps(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

TEST(AdvancedSettingsDialog, HasEveryControlByName) {
    AdvancedSettingsDialog dialog;
    EXPECT_EQ(dialog.objectName(), QStringLiteral("TForm7"));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    for (const char* name : {"sGroupBox4", "sGroupBox5"})
        control<QGroupBox>(dialog, name);
    for (const char* name : kDnsButtons)
        EXPECT_FALSE(control<QRadioButton>(dialog, name)->isChecked()) << name;
    EXPECT_FALSE(control<QCheckBox>(dialog, "taskmincheck")->isChecked());
    control<QPushButton>(dialog, "sButton1");
    control<QPushButton>(dialog, "sButton2");
    const auto* edit = control<QLineEdit>(dialog, "dnsiptxt");
    EXPECT_EQ(edit->text(), kDesignDns);
    EXPECT_FALSE(edit->toolTip().isEmpty());
    EXPECT_FALSE(control<QRadioButton>(dialog, "sRadioButton5")->toolTip().isEmpty());
}

// Shown first so the mouse clicks reach the buttons. After each click, only the clicked choice may
// be checked.
TEST(AdvancedSettingsDialog, DnsChoicesExcludeEachOther) {
    AdvancedSettingsDialog dialog;
    dialog.show();
    for (const char* name : kDnsButtons) {
        SCOPED_TRACE(name);
        click(dialog, name);
        for (const char* other : kDnsButtons)
            EXPECT_EQ(control<QRadioButton>(dialog, other)->isChecked(), qstrcmp(name, other) == 0) << other;
    }
}

// The longest English choice and the Chinese check box must not be cut off anywhere.
TEST(AdvancedSettingsDialog, EveryTextFitsInEveryLanguage) {
    // Besides the 644 by 413 minimum size, each button must fit its size hint inside its parent.
    // Each group must be at least its title's width plus 16 pixels, and lie inside the dialog.
    for (const int mode : kLanguages) {
        SCOPED_TRACE(mode);
        Harness harness;
        harness.state.languageMode = mode;
        AdvancedSettingsDialog dialog;
        WidgetControlView controls(&dialog);
        NamedAdvancedSettingsView view(controls);
        AdvancedSettings(harness.context).applyTexts(view);
        dialog.show();
        EXPECT_GE(dialog.width(), 644);
        EXPECT_GE(dialog.height(), 413);
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
            const QWidget* parent = button->parentWidget();
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            EXPECT_TRUE(parent->rect().contains(button->geometry())) << button->text().toStdString();
        }
        for (const QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
            EXPECT_GE(group->width(), group->fontMetrics().horizontalAdvance(group->title()) + 16);
            EXPECT_TRUE(dialog.rect().contains(group->geometry())) << group->title().toStdString();
        }
        const auto* edit = control<QLineEdit>(dialog, "dnsiptxt");
        EXPECT_TRUE(edit->parentWidget()->rect().contains(edit->geometry()));
        dialog.close();
    }
}

// Stored index 6 with a hand-typed list checks sRadioButton6, yet the edit keeps its built-in
// text. Choosing sRadioButton3 and ticking the tray box, then pressing OK, stores index 2 with its
// preset list and the tray flag 1. The opener returns true and the session state follows.
TEST(AdvancedSettingsDialog, OkThroughTheOpenerStoresTheClickedChoices) {
    Harness harness;
    harness.state.languageMode = language::english;
    harness.plant(kSelectDnsIndex, SettingsValue::ofText(QStringLiteral("6")));
    harness.plant(kSelectDnsValue, SettingsValue::ofText(QStringLiteral("4.4.4.4")));
    whenModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Advanced settings"));
        EXPECT_EQ(control<QPushButton>(dialog, "sButton1")->text(), QStringLiteral("OK"));
        // The stored hand-typed list is chosen but not shown.
        EXPECT_TRUE(control<QRadioButton>(dialog, "sRadioButton6")->isChecked());
        EXPECT_EQ(control<QLineEdit>(dialog, "dnsiptxt")->text(), kDesignDns);
        click(dialog, "sRadioButton3");
        click(dialog, "taskmincheck");
        click(dialog, "sButton1");
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_TRUE(openAdvancedSettingsDialog(nullptr, harness.context));
    EXPECT_EQ(harness.stored(kSelectDnsIndex), SettingsValue::ofText(QStringLiteral("2")));
    EXPECT_EQ(harness.stored(kSelectDnsValue), SettingsValue::ofText(QStringLiteral("8.8.8.8,8.8.4.4")));
    EXPECT_EQ(harness.stored(kTaskMinCheck), SettingsValue::ofNumber(1));
    EXPECT_EQ(harness.state.dns.presetServers, QStringLiteral("8.8.8.8,8.8.4.4"));
    EXPECT_EQ(harness.state.panel.minimizeAfterConnect, true);
}

// OK with the hand-typed choice and an empty edit warns once and keeps the dialog open. Cancel
// then returns false and leaves the planted index, the unset tray flag and the session's preset
// list as they were.
TEST(AdvancedSettingsDialog, EmptyListKeepsTheDialogOpenAndCancelStoresNothing) {
    Harness harness;
    harness.plant(kSelectDnsIndex, SettingsValue::ofText(QStringLiteral("4")));
    harness.plant(kSelectDnsValue, SettingsValue::ofText(QStringLiteral("208.67.222.222,208.67.220.220")));
    QStringList warnings;
    WidgetControlView::setMessageAnswerer([&](MessageKind kind, bool, const QString& text) {
        EXPECT_EQ(kind, MessageKind::Warning);
        warnings.append(text);
        return true;
    });
    whenModal([](QDialog& dialog) {
        EXPECT_EQ(control<QPushButton>(dialog, "sButton1")->text(), QStringLiteral("确认"));
        click(dialog, "sRadioButton6");
        control<QLineEdit>(dialog, "dnsiptxt")->clear();
        click(dialog, "sButton1");
        EXPECT_TRUE(dialog.isVisible());
        click(dialog, "taskmincheck");
        click(dialog, "sButton2");
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_FALSE(openAdvancedSettingsDialog(nullptr, harness.context));
    WidgetControlView::setMessageAnswerer({});
    EXPECT_EQ(warnings, QStringList{QStringLiteral("DNS IP不能为空")});
    EXPECT_EQ(harness.stored(kSelectDnsIndex), SettingsValue::ofText(QStringLiteral("4")));
    EXPECT_FALSE(harness.stored(kTaskMinCheck).has_value());
    EXPECT_EQ(harness.state.dns.presetServers, QStringLiteral("208.67.222.222,208.67.220.220"));
    EXPECT_EQ(harness.state.panel.minimizeAfterConnect, false);
}

// Connected with the session's DNS in force: the DNS group is disabled and the tray group enabled.
// After OK, the restore callback runs exactly once, index 1 is stored, the tray flag stays 1 and
// the preset list is empty.
TEST(AdvancedSettingsDialog, DefaultWhileConnectedRestoresAtOnceWithTrayChoiceLocked) {
    Harness harness;
    harness.plant(kSelectDnsIndex, SettingsValue::ofText(QStringLiteral("5")));
    harness.plant(kTaskMinCheck, SettingsValue::ofNumber(1));
    harness.state.dial.connected = true;
    harness.state.dns.inForce = DnsInForce::sessionServers;
    whenModal([](QDialog& dialog) {
        EXPECT_FALSE(control<QGroupBox>(dialog, "sGroupBox4")->isEnabled());
        EXPECT_TRUE(control<QGroupBox>(dialog, "sGroupBox5")->isEnabled());
        click(dialog, "taskmincheck");
        click(dialog, "sRadioButton2");
        click(dialog, "sButton1");
    });
    EXPECT_TRUE(openAdvancedSettingsDialog(nullptr, harness.context));
    EXPECT_EQ(harness.restores, 1);
    EXPECT_EQ(harness.stored(kSelectDnsIndex), SettingsValue::ofText(QStringLiteral("1")));
    EXPECT_EQ(harness.stored(kTaskMinCheck), SettingsValue::ofNumber(1));
    EXPECT_EQ(harness.state.dns.presetServers, QString());
}

} // namespace
} // namespace qovane
