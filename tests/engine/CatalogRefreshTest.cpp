/*
 * Tests for CatalogRefresh, which fetches a new line list and replaces the session catalogue and
 * the line browser, run against a real service started with demo data. The fixture signs in as the
 * demo account, loads a one-region catalogue ("旧区") and restores the browser selection, so a
 * replacement or its absence shows in the view titles. refresh() returns a QCoro task that the
 * tests poll on the event loop. HeldListHost blocks answers until released, so that superseded and
 * cancelled refreshes can be ordered on purpose.
 */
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
#include "tests/support/WaitUntil.h"
#include "ui/lines/NamedLineChoiceView.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qovane {
namespace {

using testing::PlainConverter;

// Records only what the tests check: the region titles and the number of rows shown, with -1
// meaning showRows was never called.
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

// A line-list host on the loopback interface that holds every answer until released, so a
// refresh can be kept waiting while the user asks for another.
class HeldListHost {
public:
    // Idle keep-alive connections are closed after one second. Each request counts itself as
    // waiting, then blocks for up to ten seconds until release() and answers with the list
    // labelled as GBK text.
    explicit HeldListHost(std::string list) {
        server_.set_keep_alive_timeout(1);
        server_.Get(".*", [this, list = std::move(list)](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            ++waiting_;
            // The ten-second bound answers anyway if release() never comes, so a forgotten release
            // cannot hang the test forever.
            releasedSignal_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
            response.set_content(list, "text/plain; charset=GBK");
        });
        // Binding to any free loopback port before listening makes hostPort() valid as soon as the
        // constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Spins until the server runs, so a refresh started right after construction is not
        // refused.
        while (!server_.is_running())
            std::this_thread::yield();
    }
    // Releases first, so any handler still waiting answers at once instead of holding stop() for
    // up to ten seconds.
    ~HeldListHost() {
        release();
        server_.stop();
        thread_.join();
    }

    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // waiting_ is never decremented, so this stays true once a request has arrived, even after it
    // is answered.
    bool holdsARequest() {
        std::lock_guard lock(mutex_);
        return waiting_ > 0;
    }
    // The flag is set under the lock before notifying, so a handler that tests the predicate
    // cannot miss the release.
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        releasedSignal_.notify_all();
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable releasedSignal_;
    bool released_ = false;
    int waiting_ = 0;
};

// The signed-in session of the demo account against a running service.
class CatalogRefreshTest : public ::testing::Test {
protected:
    // The view token comes from the same digest function the client uses, computed for the demo
    // account's name and password.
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
    // The browser and refresh are declared after every member they take, so initialisation order
    // gives them live references.
    LineBrowser browser{{state.lines, config, choice, view, settings, clipboard, localizer}};
    CatalogRefresh refresh{{state, client, browser, window, localizer}};

    // Refreshes and waits for the answer on the event loop.
    void refreshAndWait() {
        QCoro::Task<> running = refresh.refresh();
        ASSERT_TRUE(testing::waitUntil([&] { return running.isReady(); }));
    }
};

// A successful refresh replaces the catalogue, rebuilds the titles, shows rows and puts the first
// region in AreaTxt2.
TEST_F(CatalogRefreshTest, NewListReplacesTheCatalogueAndRebuildsTheBrowser) {
    refreshAndWait();
    EXPECT_TRUE(window.messages.isEmpty());
    EXPECT_TRUE(state.lines.catalog->regions().contains(QStringLiteral("香港")));
    EXPECT_EQ(view.titles, state.lines.catalog->regions());
    EXPECT_EQ(window.text(QStringLiteral("AreaTxt2")), state.lines.catalog->regions().first());
    EXPECT_GT(view.rowCount, 0);
}

TEST_F(CatalogRefreshTest, NoAnswerKeepsTheOldCatalogueAndSaysSo) {
    const auto old = state.lines.catalog;
    // Nothing is expected to answer on loopback port 1, so the request fails.
    state.service.mainHost = QStringLiteral("127.0.0.1:1");
    refreshAndWait();
    // The catalogue pointer is compared, so the very same old object must remain, not a copy of
    // it.
    EXPECT_EQ(state.lines.catalog, old);
    EXPECT_EQ(window.lastMessage(), QStringLiteral("无法更新服务器列表，请稍后再试"));
    EXPECT_EQ(window.messages.last().kind, MessageKind::Notice);
    EXPECT_EQ(view.titles, QStringList{QStringLiteral("旧区")});
}

// The user refreshes again while the first answer is slow to come: the newer refresh wins and the
// older answer, arriving last, must not take the browser back to its stale list.
TEST_F(CatalogRefreshTest, ANewerRefreshSupersedesOneStillWaiting) {
    // The slow host serves a list with a different region, so its late answer would show if it
    // were loaded.
    HeldListHost slowHost("[\xc2\xfd\xc7\xf8]\nslow 01=x,1%,1,1|1\n"); // region "慢区" in GBK
    const QString serviceHost = state.service.mainHost;
    state.service.mainHost = slowHost.hostPort();
    QCoro::Task<> older = refresh.refresh();
    // Waiting until the host holds the request guarantees that the older refresh is in flight
    // before the newer one starts.
    ASSERT_TRUE(testing::waitUntil([&] { return slowHost.holdsARequest(); }));

    // Pointing back at the service lets the newer refresh get the real list while the older one is
    // still blocked.
    state.service.mainHost = serviceHost;
    refreshAndWait();
    const auto newest = state.lines.catalog;
    ASSERT_TRUE(newest->regions().contains(QStringLiteral("香港")));

    // Once released, the older answer arrives last; the catalogue, titles and region box must
    // still be the newest, with no message.
    slowHost.release();
    ASSERT_TRUE(testing::waitUntil([&] { return older.isReady(); }));
    EXPECT_EQ(state.lines.catalog, newest);
    EXPECT_EQ(view.titles, newest->regions());
    EXPECT_EQ(window.text(QStringLiteral("AreaTxt2")), newest->regions().first());
    EXPECT_TRUE(window.messages.isEmpty());
}

// A refresh cancelled while it waits (the window is closing) neither loads its answer nor
// reports a missing one.
TEST_F(CatalogRefreshTest, ACancelledRefreshChangesNothing) {
    const auto old = state.lines.catalog;
    // Both the answered case and the unreachable case are cancelled before any answer, and neither
    // may load or report anything.
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered);
        HeldListHost host("[\xc2\xfd\xc7\xf8]\nslow 01=x,1%,1,1|1\n");
        state.service.mainHost = answered ? host.hostPort() : QStringLiteral("127.0.0.1:1");
        QCoro::Task<> running = refresh.refresh();
        refresh.cancel();
        // Releasing lets the answered case finish, so the task can become ready.
        host.release();
        ASSERT_TRUE(testing::waitUntil([&] { return running.isReady(); }));
        EXPECT_EQ(state.lines.catalog, old);
        EXPECT_EQ(view.titles, QStringList{QStringLiteral("旧区")});
        EXPECT_TRUE(window.messages.isEmpty());
    }
}

} // namespace
} // namespace qovane
