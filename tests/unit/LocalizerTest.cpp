/*
 * Tests how caption text is chosen by language mode. chooseText picks between a simplified Chinese
 * source and an English one, and Localizer makes the same choice from an int mode that it reads
 * anew on each call. The caption table supplies the per-window rows for these choices.
 * MarkingConverter prefixes converted text with "T:", so each expectation shows which source went
 * through conversion.
 */
#include "core/i18n/Localizer.h"
#include "core/i18n/CaptionTable.h"
#include "core/ports/TraditionalConverter.h"
#include "tests/support/QtPrinters.h"

#include "tests/support/FakeConverters.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

using testing::MarkingConverter;

TEST(ChooseText, PicksByLanguageMode) {
    const MarkingConverter converter;
    struct Case {
        int mode;
        const char* expected;
    };
    // Only mode 2 gives English and only mode 3 converts; modes 0, 1 and 4 and the out-of-range -1
    // all give the simplified text.
    const Case cases[] = {
        {0, "连接"}, {1, "连接"}, {2, "Connect"}, {3, "T:连接"}, {4, "连接"}, {-1, "连接"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseText(c.mode, QStringLiteral("连接"), QStringLiteral("Connect"), converter),
                  QString::fromUtf8(c.expected))
            << "mode " << c.mode;
}

TEST(Localizer, FollowsTheLiveLanguageMode) {
    const MarkingConverter converter;
    int mode = 0;
    // The localizer keeps following the mode variable: assigning to it later changes the results
    // without building a new localizer.
    const Localizer localizer(mode, converter);
    EXPECT_EQ(localizer.text(QStringLiteral("秒"), QStringLiteral("seconds")), QStringLiteral("秒"));
    mode = 2;
    EXPECT_EQ(localizer.text(QStringLiteral("秒"), QStringLiteral("seconds")), QStringLiteral("seconds"));
    mode = 3;
    EXPECT_EQ(localizer.text(QStringLiteral("秒"), QStringLiteral("seconds")), QStringLiteral("T:秒"));
}

TEST(Localizer, ConvertsTheOtherSourceInTraditionalModeOnly) {
    const MarkingConverter converter;
    int mode = 3;
    const Localizer localizer(mode, converter);
    const QString s = QStringLiteral("欢迎使用"), e = QStringLiteral("Welcome"), t = QStringLiteral("标题");
    // In mode 3 the third argument, rather than the simplified text, is the one converted, so the
    // title replaces the welcome text.
    EXPECT_EQ(localizer.text(s, e, t), QStringLiteral("T:标题"));
    mode = 1;
    // Outside mode 3 the third argument is ignored.
    EXPECT_EQ(localizer.text(s, e, t), s);
    mode = 2;
    EXPECT_EQ(localizer.text(s, e, t), e);
}

TEST(CaptionTable, GivesEachModeItsColumn) {
    const MarkingConverter converter;
    const CaptionRow* login = findCaption(QString::fromLatin1(captionWindow::login), QStringLiteral("btn_login"));
    ASSERT_NE(login, nullptr);
    // The design column holds the text as laid out in the window, which differs from the
    // simplified column that mode 0 gives.
    EXPECT_EQ(QString::fromUtf16(login->design), QStringLiteral("登  陆"));
    EXPECT_EQ(captionText(*login, 0, converter), QStringLiteral("登  录"));
    EXPECT_EQ(captionText(*login, 2, converter), QStringLiteral("Login"));
    EXPECT_EQ(captionText(*login, 3, converter), QStringLiteral("T:登  录"));
}

TEST(CaptionTable, WelcomeLabelShowsOnlyTheTitleInTraditionalMode) {
    const MarkingConverter converter;
    const CaptionRow* welcome = findCaption(QString::fromLatin1(captionWindow::login), QStringLiteral("Label3"));
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(captionText(*welcome, 1, converter), QStringLiteral("欢迎使用Qovane v6.10.3.2"));
    // Mode 1 shows the welcome text followed by the title, while mode 3 converts only the title.
    EXPECT_EQ(captionText(*welcome, 3, converter), QStringLiteral("T:Qovane v6.10.3.2"));
}

TEST(CaptionTable, FindsTreeColumnsSeparately) {
    const QString mainWindow = QString::fromLatin1(captionWindow::main);
    // The trailing 1 selects a tree column; the lookup for vt1 without it finds no row.
    const CaptionRow* delay = findCaption(mainWindow, QStringLiteral("vt1"), 1);
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(QString::fromUtf16(delay->english), QStringLiteral("Delay(ms)"));
    EXPECT_EQ(findCaption(mainWindow, QStringLiteral("vt1")), nullptr);
    EXPECT_EQ(findCaption(mainWindow, QStringLiteral("no such control")), nullptr);
}

TEST(CaptionTable, RowsAreUniqueAndComplete) {
    const auto rows = captionTable();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_FALSE(QString::fromUtf16(rows[i].simplified).isEmpty()) << rows[i].control;
        EXPECT_FALSE(QString::fromUtf16(rows[i].english).isEmpty()) << rows[i].control;
        // Every pair of rows is compared once. Window, control and column together must be unique,
        // because findCaption looks rows up by exactly those three values.
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            EXPECT_FALSE(qstrcmp(rows[i].window, rows[j].window) == 0 &&
                         qstrcmp(rows[i].control, rows[j].control) == 0 && rows[i].column == rows[j].column)
                << rows[i].window << " " << rows[i].control;
    }
}

} // namespace
} // namespace qovane
