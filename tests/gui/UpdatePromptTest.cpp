/*
 * Checks the update prompt's texts, size and style in each language mode, and checks that the
 * sign-in window's actions turn the pressed control of a modal prompt into an UpdatePromptAnswer.
 * The promptTexts table pairs each mode value with the caption, message and two button captions
 * expected, and the first two tests walk every row. One Traditional Chinese converter, built on
 * first use, serves all prompts and windows here. The answer test relies on answerNextModal: a
 * zero-delay timer fires inside the modal loop that askForUpdate opens, finds the active modal
 * widget, records its caption and presses a control.
 */
#include "ui/signin/UpdatePrompt.h"

#include "adapters/linux/OpenCcConverter.h"
#include "tests/support/QtPrinters.h"
#include "ui/signin/LoginWindow.h"
#include "ui/signin/QtLoginWindowActions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace qovane {
namespace {

// Function-local static, so the OpenCcConverter is built once on first use and the same instance
// is handed by reference to every prompt and window in this file.
const TraditionalConverter& traditional() {
    static const OpenCcConverter instance;
    return instance;
}

// One expected set of visible texts for a language mode value; mode is printed with failures to
// show which row broke.
struct PromptTexts {
    int mode;
    const char* caption;
    const char* message;
    const char* download;
    const char* later;
};

// Rows 0 and 1 expect identical Simplified Chinese texts, row 2 English and row 3 Traditional
// Chinese.
const PromptTexts promptTexts[] = {
    {0, "软件更新", "已经有新版，请立即下载更新，否则可能无法使用", "立即下载", "下次再说"},
    {1, "软件更新", "已经有新版，请立即下载更新，否则可能无法使用", "立即下载", "下次再说"},
    {2, "Update",
     "There have been updated version, the old version may not be available, we strongly recommend that you "
     "download the latest version",
     "Download", "Cancel"},
    {3, "軟件更新", "已經有新版，請立即下載更新，否則可能無法使用", "立即下載", "下次再說"},
};

// Answers the modal window that opens next, once its event loop runs.
void answerNextModal(std::function<void(QWidget*)> answer) {
    // A zero-delay single shot runs only once an event loop turns, which here is the modal loop
    // opened by the call under test, so the modal widget exists by then; if no modal is active the
    // answer is silently skipped.
    QTimer::singleShot(0, [answer] {
        if (QWidget* modal = QApplication::activeModalWidget())
            answer(modal);
    });
}

// Buttons are found by object name, so renaming sButton1 or sButton2 in the prompt breaks every
// test that presses or measures them.
QAbstractButton* button(QWidget* window, const char* name) {
    return window->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

TEST(UpdatePromptTest, ShowsTheLanguageCurrentWhenItAppears) {
    for (const PromptTexts& texts : promptTexts) {
        int languageMode = language::simplifiedChinese;
        UpdatePrompt prompt(languageMode, traditional());
        // The prompt was built while languageMode held the Simplified Chinese value and the int is
        // changed before show(), so each row passes only if the prompt reads the referenced mode
        // when it appears, not when it is constructed.
        languageMode = texts.mode;
        prompt.show();
        EXPECT_EQ(prompt.windowTitle(), QString::fromUtf8(texts.caption)) << texts.mode;
        EXPECT_EQ(prompt.findChild<QLabel*>(QStringLiteral("sLabel1"))->text(), QString::fromUtf8(texts.message));
        EXPECT_EQ(button(&prompt, "sButton1")->text(), QString::fromUtf8(texts.download));
        EXPECT_EQ(button(&prompt, "sButton2")->text(), QString::fromUtf8(texts.later));
    }
}

// The designed width always holds; the height grows only as far as the message needs.
TEST(UpdatePromptTest, EveryLanguageFitsTheDesignedWidth) {
    for (const PromptTexts& texts : promptTexts) {
        int languageMode = texts.mode;
        UpdatePrompt prompt(languageMode, traditional());
        prompt.show();
        // Flushes queued layout requests so the sizes read below are those after layout rather
        // than the pre-layout geometry.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto* message = prompt.findChild<QLabel*>(QStringLiteral("sLabel1"));
        // 379 wide and at least 94 high is the designed size; equal minimum and maximum sizes mean
        // the window is fixed at whatever size the layout chose.
        EXPECT_EQ(prompt.width(), 379) << texts.mode;
        EXPECT_GE(prompt.height(), 94) << texts.mode;
        EXPECT_EQ(prompt.minimumSize(), prompt.maximumSize()) << texts.mode;
        // The label's wanted height at its actual width must not exceed its real height, otherwise
        // the wrapped message would be clipped.
        EXPECT_LE(message->heightForWidth(message->width()), message->height()) << texts.mode;
        for (const char* name : {"sButton1", "sButton2"}) {
            QAbstractButton* shown = button(&prompt, name);
            EXPECT_LE(shown->sizeHint().width(), shown->width()) << name;
            EXPECT_TRUE(prompt.rect().contains(shown->geometry())) << name;
        }
        // When the prompt grew past 94, the growth must stay within one text line: with a 15-pixel
        // line and a 60-pixel label, the needed height must be under 75.
        if (prompt.height() > 94) {
            EXPECT_LT(message->heightForWidth(message->width()), message->height() + message->fontMetrics().height())
                << "grown more than the message needs";
        }
    }
}

// Checked without show(), so the red text colour, 12-pixel font and word wrap must already be set
// by the constructor.
TEST(UpdatePromptTest, MessageIsRedAndSmall) {
    int languageMode = 0;
    UpdatePrompt prompt(languageMode, traditional());
    auto* message = prompt.findChild<QLabel*>(QStringLiteral("sLabel1"));
    EXPECT_EQ(message->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(message->font().pixelSize(), 12);
    EXPECT_TRUE(message->wordWrap());
}

// Closing through the close box must report Later just as the second button does, so only the
// first button ever yields Download.
TEST(UpdatePromptTest, AskingReportsTheButtonPressed) {
    struct Case {
        const char* what;
        std::function<void(QWidget*)> press;
        UpdatePromptAnswer answer;
    };
    const Case cases[] = {
        {"download", [](QWidget* prompt) { button(prompt, "sButton1")->click(); }, UpdatePromptAnswer::Download},
        {"later", [](QWidget* prompt) { button(prompt, "sButton2")->click(); }, UpdatePromptAnswer::Later},
        {"close box", [](QWidget* prompt) { prompt->close(); }, UpdatePromptAnswer::Later},
    };
    // English mode, so every prompt opened below must carry the caption Update.
    int languageMode = language::english;
    LoginWindow window(languageMode, traditional());
    QtLoginWindowActions actions(&window, nullptr, languageMode, traditional());
    for (const Case& c : cases) {
        QString caption;
        // Armed before askForUpdate because that call blocks in its modal loop until the scheduled
        // lambda presses something; arming afterwards would leave the test waiting forever.
        answerNextModal([&](QWidget* prompt) {
            caption = prompt->windowTitle();
            c.press(prompt);
        });
        EXPECT_EQ(actions.askForUpdate(), c.answer) << c.what;
        EXPECT_EQ(caption, QStringLiteral("Update")) << c.what;
    }
}

} // namespace
} // namespace qovane
