#include "tests/support/QtPrinters.h"

#include "tests/support/FakeConverters.h"

#include "adapters/emulated/EmulatedSettingsStore.h"
#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/ports/TraditionalConverter.h"
#include "engine/common/ServiceClient.h"
#include "engine/common/SessionState.h"
#include "engine/lines/CatalogRefresh.h"
#include "engine/lines/LineBrowser.h"
#include "engine/lines/LineBrowserView.h"
#include "engine/lines/LineCatalog.h"
#include "protocol/AccountDigests.h"
#include "tests/doubles/RecordingClipboard.h"
#include "tests/support/RecordingControlView.h"
#include "tests/support/ServiceProcess.h"
#include "ui/lines/NamedLineChoiceView.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

using testing::PlainConverter;

class CountingView : public LineBrowserView {
public:
    void setRegionTitles(const QStringList& shown) override { titles = shown; }
    void setRegionTitleBold(int, bool) override {}
    void showRows(const std::vector<LineRow>& rows) override { rowCount = int(rows.size()); }
    LineNodeRef focusedRow() const override { return noLineNode; }
    void focusRow(LineNodeRef) override {}
    void setSortIndicator(int, bool) override {}
    QStringList titles;
    int rowCount = -1;
};

// The signed-in session of the demo account against a running service.
class CatalogRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        service.admin({QStringLiteral("--init-demo")});
        ASSERT_TRUE(service.start()) << service.errorText().toStdString();
        state.service.mainHost = service.hostPort(QStringLiteral("system"));
        state.account.userName = QStringLiteral("demo");
        state.account.viewToken =
            makeAccountDigests(QStringLiteral("demo"), QStringLiteral("demo123"), config.protocol).viewToken;
        loadCatalog(state, QStringLiteral("[旧区]\nold 01=x,1%,1,1|1\n"));
        browser.restoreLineSelection();
    }

    testing::ServiceProcess service;
    SessionState state;
    AppConfig config;
    const ServiceClient client{"GBK"};
    testing::RecordingControlView window;
    NamedLineChoiceView choice{window};
    CountingView view;
    EmulatedSettingsStore settings;
    RecordingClipboard clipboard;
    PlainConverter converter;
    Localizer localizer{state.languageMode, converter};
    LineBrowser browser{{state.lines, config, choice, view, settings, clipboard, localizer}};
};

TEST_F(CatalogRefreshTest, NewListReplacesTheCatalogueAndRebuildsTheBrowser) {
    refreshCatalog(state, client, browser, window, localizer);
    EXPECT_TRUE(window.messages.isEmpty());
    EXPECT_TRUE(state.lines.catalog->regions().contains(QStringLiteral("香港")));
    EXPECT_EQ(view.titles, state.lines.catalog->regions());
    EXPECT_EQ(window.text(QStringLiteral("AreaTxt2")), state.lines.catalog->regions().first());
    EXPECT_GT(view.rowCount, 0);
}

TEST_F(CatalogRefreshTest, NoAnswerKeepsTheOldCatalogueAndSaysSo) {
    const auto old = state.lines.catalog;
    state.service.mainHost = QStringLiteral("127.0.0.1:1");
    refreshCatalog(state, client, browser, window, localizer);
    EXPECT_EQ(state.lines.catalog, old);
    EXPECT_EQ(window.lastMessage(), QStringLiteral("无法更新服务器列表，请稍后再试"));
    EXPECT_EQ(window.messages.last().kind, MessageKind::Notice);
    EXPECT_EQ(view.titles, QStringList{QStringLiteral("旧区")});
}

} // namespace
} // namespace qovane
