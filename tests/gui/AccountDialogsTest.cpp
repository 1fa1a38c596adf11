/*
 * Tests the registration, top-up and password-change dialogs through one table of kinds, each
 * giving a maker, its form texts and a way to apply the engine's labels. The checks cover: one
 * named edit and label per form field, texts that fit in each language, the submit hook deciding
 * whether the dialog closes, cancellation on close, and the openers running the real form against
 * an endpoint that never answers. Harness wires a session, config, client, localizer and machine
 * identity into the AccountFormContext that both openers and applyTexts take.
 */
#include "tests/support/FixedIdentity.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include "adapters/linux/OpenCcConverter.h"
#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/ports/MachineIdentity.h"
#include "engine/common/ServiceClient.h"
#include "engine/common/SessionState.h"
#include "engine/signin/AccountFormContext.h"
#include "engine/signin/PasswordChangeForm.h"
#include "engine/signin/RegistrationForm.h"
#include "engine/signin/TopUpForm.h"
#include "ui/common/WidgetControlView.h"
#include "ui/signin/AccountDialogs.h"
#include "ui/signin/NamedAccountFormView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace qovane {
namespace {

using testing::FixedIdentity;

// The account endpoint is a port nobody listens on, so every request goes unanswered.
struct Harness {
    // Declared before the localizer because members are initialised in declaration order and the
    // localizer is built from it.
    int languageMode = language::simplifiedChinese;
    OpenCcConverter converter;
    Localizer localizer{languageMode, converter};
    SessionState session;
    AppConfig config;
    ServiceClient client{"GBK"};
    FixedIdentity machine;
    // Built last from the members above; moving it up would hand it members not yet constructed.
    AccountFormContext context{session.service, session.dial, config, client, localizer, machine};

    // Port 1 on the loopback address, so every form submission ends in a failed connection.
    Harness() { config.account = {QStringLiteral("http"), QStringLiteral("127.0.0.1"), 1}; }
};

// One kind of account dialog: how to make it, its texts and how the engine labels it.
struct Kind {
    const char* objectName;
    std::function<std::unique_ptr<AccountDialog>()> make;
    const AccountFormTexts& texts;
    std::function<void(ControlView&, AccountFormContext&)> applyTexts;
};

const QList<Kind>& kinds() {
    static const QList<Kind> all = {
        {"TForm2", [] { return std::make_unique<RegistrationDialog>(); }, RegistrationForm::texts(),
         [](ControlView& view, AccountFormContext& context) {
             NamedAccountFormView formView(view, RegistrationForm::texts().fields);
             RegistrationForm(context).applyTexts(formView);
         }},
        {"TForm3", [] { return std::make_unique<TopUpDialog>(); }, TopUpForm::texts(),
         [](ControlView& view, AccountFormContext& context) {
             NamedAccountFormView formView(view, TopUpForm::texts().fields);
             TopUpForm(context).applyTexts(formView);
         }},
        {"TForm4", [] { return std::make_unique<PasswordChangeDialog>(); }, PasswordChangeForm::texts(),
         [](ControlView& view, AccountFormContext& context) {
             NamedAccountFormView formView(view, PasswordChangeForm::texts().fields);
             PasswordChangeForm(context).applyTexts(formView);
         }},
    };
    return all;
}

// For each form field, the dialog must have an empty edit of that name, masked exactly when the
// field is masked, plus a label named by labelOf. It must also have both buttons.
TEST(AccountDialogs, HaveEveryControlByName) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.objectName);
        const auto dialog = kind.make();
        EXPECT_EQ(dialog->objectName(), QLatin1String(kind.objectName));
        for (const AccountField& field : kind.texts.fields) {
            const auto* edit = dialog->findChild<QLineEdit*>(field.name);
            ASSERT_NE(edit, nullptr) << field.name.toStdString();
            EXPECT_TRUE(edit->text().isEmpty());
            EXPECT_EQ(edit->echoMode(), field.masked ? QLineEdit::Password : QLineEdit::Normal);
            EXPECT_NE(dialog->findChild<QLabel*>(accountControl::labelOf(field.name)), nullptr)
                << field.name.toStdString();
        }
        EXPECT_NE(dialog->findChild<QPushButton*>(QStringLiteral("sButton1")), nullptr);
        EXPECT_NE(dialog->findChild<QPushButton*>(QStringLiteral("sButton2")), nullptr);
    }
}

// Only the registration dialog stays on top; the top-up dialog is checked for the opposite.
TEST(AccountDialogs, RegistrationStaysOnTopAndHintsInRed) {
    RegistrationDialog dialog;
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const auto* hint = dialog.findChild<QLabel*>(QStringLiteral("sLabel9"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(TopUpDialog().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// Longer English labels ("Confirm Password:", "Card Password:") must not be cut off.
TEST(AccountDialogs, EveryTextFitsInEveryLanguage) {
    // Each language builds a new Harness with that mode, so the labels applied come from it.
    for (const int mode : {language::simplifiedChinese, language::english, language::traditionalChinese}) {
        for (const Kind& kind : kinds()) {
            SCOPED_TRACE(std::string(kind.objectName) + " mode " + std::to_string(mode));
            Harness harness;
            harness.languageMode = mode;
            const auto dialog = kind.make();
            WidgetControlView view(dialog.get());
            kind.applyTexts(view, harness.context);
            // Shown before measuring, so the layout has given labels and buttons their real sizes.
            dialog->show();
            for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                EXPECT_FALSE(label->text().isEmpty()) << label->objectName().toStdString();
                EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                    << label->text().toStdString();
                EXPECT_TRUE(dialog->rect().contains(label->geometry())) << label->text().toStdString();
            }
            for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
                EXPECT_TRUE(dialog->rect().contains(button->geometry())) << button->text().toStdString();
            }
            dialog->close();
        }
    }
}

// The first click, with the hook answering false, must keep the dialog open and re-enable the
// button it disabled during the hook. The second click, answering true, accepts. sButton2 then
// rejects a reopened dialog without calling the hook, so calls stays at 2.
TEST(AccountDialogs, SubmitClosesOnlyWhenTheHookSaysSo) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.objectName);
        const auto dialog = kind.make();
        auto* submitButton = dialog->findChild<QPushButton*>(QStringLiteral("sButton1"));
        bool answer = false;
        int calls = 0;
        dialog->submit = [&](FlowTicket) -> QCoro::Task<bool> {
            ++calls;
            EXPECT_FALSE(submitButton->isEnabled());
            co_return answer;
        };
        dialog->open();
        submitButton->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(submitButton->isEnabled());
        answer = true;
        submitButton->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(calls, 2);

        dialog->open();
        dialog->findChild<QPushButton*>(QStringLiteral("sButton2"))->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
}

// Closing the dialog while the service is asked cancels the submission: a late success neither
// accepts the dialog nor touches its button.
TEST(AccountDialogs, ClosingCancelsThePendingSubmission) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.objectName);
        const auto dialog = kind.make();
        std::optional<FlowTicket> ticket;
        bool answered = false;
        dialog->submit = [&](FlowTicket given) -> QCoro::Task<bool> {
            ticket = given;
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            answered = true;
            co_return true;
        };
        dialog->open();
        auto* submitButton = dialog->findChild<QPushButton*>(QStringLiteral("sButton1"));
        submitButton->click();
        // Rejecting while the hook sleeps its 20 ms; the hook still finishes, which waitUntil
        // waits for before checking that the dialog stayed rejected and the button disabled.
        dialog->reject();
        ASSERT_TRUE(ticket);
        EXPECT_TRUE(ticket->cancelled());
        EXPECT_TRUE(testing::waitUntil([&] { return answered; }));
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_FALSE(submitButton->isEnabled());
    }
}

// Drives a modal opener from inside its event loop: the steps run once the dialog is up.
void whenModal(std::function<void(QDialog&)> steps) {
    // A zero-delay timer fires only once the opener's modal loop is running, so the active modal
    // widget is the dialog. Any dialog left visible is rejected so that the opener returns.
    QTimer::singleShot(0, [steps] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        steps(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// The first click with empty fields reports the empty-name message. The second, with every field
// filled, fails on the refused connection. The dialog stays open throughout, and whenModal's
// reject makes the opener return false.
TEST(AccountDialogs, OpenersLabelTheDialogAndRunTheForm) {
    Harness harness;
    harness.languageMode = language::english;
    QStringList messages;
    WidgetControlView::setMessageAnswerer([&](MessageKind, bool, const QString& text) {
        messages.append(text);
        return true;
    });
    whenModal([&messages](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("TForm3"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Top Up by Pre-paid cards"));
        auto* submitButton = dialog.findChild<QPushButton*>(QStringLiteral("sButton1"));
        submitButton->click();
        dialog.findChild<QLineEdit*>(QStringLiteral("UserID"))->setText(QStringLiteral("alice"));
        dialog.findChild<QLineEdit*>(QStringLiteral("Upassword"))->setText(QStringLiteral("secret1"));
        dialog.findChild<QLineEdit*>(QStringLiteral("mycardid"))->setText(QStringLiteral("QV2025000000000001"));
        dialog.findChild<QLineEdit*>(QStringLiteral("mycardpass"))->setText(QStringLiteral("K7m2Q9x4B8n5"));
        submitButton->click();
        // The refused connection is reported once the event loop has run on.
        EXPECT_TRUE(testing::waitUntil([&] { return messages.size() == 2; }));
        EXPECT_TRUE(dialog.isVisible());
    });
    EXPECT_FALSE(openTopUpDialog(nullptr, harness.context));
    // Cleared so later tests get the default message handling.
    WidgetControlView::setMessageAnswerer({});
    EXPECT_EQ(messages, QStringList({QStringLiteral("The user name cannot be empty"),
                                     QStringLiteral("Recharge failed, please try again later")}));
}

// Two openings in a row, where the first types a name; the second must still find every edit
// empty. The mode is the Harness default, hence the Chinese title.
TEST(AccountDialogs, EachOpeningStartsEmpty) {
    Harness harness;
    for (int opening = 0; opening < 2; ++opening) {
        whenModal([](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("修改密码"));
            for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>())
                EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
            dialog.findChild<QLineEdit*>(QStringLiteral("UserID"))->setText(QStringLiteral("alice"));
        });
        EXPECT_FALSE(openPasswordChangeDialog(nullptr, harness.context));
    }
}

} // namespace
} // namespace qovane
