/*
 * Tests WebPane, a text view that fetches HTML over HTTP and shows it with scripts removed,
 * against a cpp-httplib server on a loopback port. The fixture registers one handler per page,
 * binds to any free port, runs the accept loop on its own thread and waits until it is running.
 * TearDown releases any held /slow request before stopping the server and joining the thread. The
 * /slow handler blocks on a condition variable until releaseSlowPage, letting tests choose which
 * of two navigations answers first. Each navigation is a QCoro task that the tests drive to
 * completion with QCoro::waitFor.
 */
#include "ui/common/WebPane.h"
#include "tests/support/QtPrinters.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qovane {
namespace {

// Copies by explicit length, so the encoded bytes need no terminator and any zero bytes inside
// stay.
std::string bytesOf(const QByteArray& bytes) {
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

const QString newsText = QStringLiteral("今日公告：线路维护");

// The service's page server on the loopback interface.
class WebPaneTest : public testing::Test {
protected:
    void SetUp() override {
        // A one-second keep-alive timeout closes idle client connections quickly.
        server_.set_keep_alive_timeout(1);
        server_.Get("/gbk", [](const httplib::Request&, httplib::Response& response) {
            // Sent in GBK with no charset in the content type; the /gbk case leaves the pane's
            // charset unset, so it passes only if the pane's default decoding reads GBK.
            QStringEncoder encoder("GBK");
            response.set_content(bytesOf(encoder.encode(QStringLiteral("<p>%1</p>").arg(newsText))), "text/html");
        });
        server_.Get("/utf8", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(bytesOf(QStringLiteral("<p>%1</p>").arg(newsText).toUtf8()), "text/html");
        });
        server_.Get("/scripted", [](const httplib::Request&, httplib::Response& response) {
            // Holds scripts in head and body, an uppercase tag with attributes and a final script
            // that is never closed; only the two paragraph texts may remain.
            response.set_content("<html><head><script>var secret = 'in head';</script></head><body>"
                                 "<p>visible</p><SCRIPT type=\"text/javascript\">document.write('written')</SCRIPT>"
                                 "<p>also visible</p><script>never closed",
                                 "text/html");
        });
        server_.Get("/link", [](const httplib::Request& request, httplib::Response& response) {
            // The href query value goes into the anchor unescaped, so each case picks the link
            // target.
            response.set_content("<p><a href=\"" + request.get_param_value("href") + "\">follow</a></p>", "text/html");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            // Waits up to 10 seconds for release_; the predicate guards against spurious wakeups,
            // and the timeout bounds a test that never releases.
            released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
            response.set_content("<p>slow page</p>", "text/html");
        });
        server_.Get("/fast", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<p>fast page</p>", "text/html");
        });
        // Binding before listening makes the port known to url() before any request; a result of
        // zero or less means no port could be bound.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        // The accept loop blocks, so it runs off the test thread, which keeps the Qt event loop
        // free for the pane.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() has no effect until the accept loop runs, and TearDown must not hang.
        while (!server_.is_running())
            std::this_thread::yield();
        pane_.resize(400, 300);
    }

    void TearDown() override {
        // Released first, since a /slow handler still waiting would hold its worker for up to 10
        // seconds while the server stops.
        releaseSlowPage();
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }

    void releaseSlowPage() {
        {
            // Setting the flag under the mutex keeps a handler from checking the predicate between
            // the set and the notify and missing the wakeup.
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }

    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }

    // Clicks the middle of the first occurrence of `text` in the pane.
    void clickOn(const QString& text) {
        QTextCursor found = pane_.document()->find(text);
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor middle(pane_.document());
        // Half the text's length past its start; for follow, 6 characters, that is 3 in, inside
        // the link.
        middle.setPosition(found.selectionStart() + int(text.size()) / 2);
        // cursorRect is in viewport coordinates, which is why the click is sent to the viewport,
        // not the pane.
        QTest::mouseClick(pane_.viewport(), Qt::LeftButton, {}, pane_.cursorRect(middle).center());
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    WebPane pane_;
};

TEST_F(WebPaneTest, ShowsThePageDecodedInItsCharset) {
    const struct {
        const char* path;
        QByteArray charset;
    } cases[] = {{"/gbk", {}}, {"/utf8", "UTF-8"}};
    for (const auto& page : cases) {
        SCOPED_TRACE(page.path);
        // A fresh pane for each case, so the charset set for /utf8 cannot carry over into another
        // case.
        WebPane pane;
        if (!page.charset.isEmpty())
            pane.setCharset(page.charset);
        QCoro::waitFor(pane.navigate(url(QLatin1String(page.path))));
        EXPECT_EQ(pane.toPlainText(), newsText);
    }
}

TEST_F(WebPaneTest, ScriptsAreNeitherRunNorShown) {
    QCoro::waitFor(pane_.navigate(url(QStringLiteral("/scripted"))));
    EXPECT_EQ(pane_.toPlainText(), QStringLiteral("visible\nalso visible"));
}

TEST_F(WebPaneTest, AFailedFetchLeavesThePaneEmpty) {
    // Covers a 404 from the test server, a refused connection on port 1 and text that is no
    // address at all.
    for (const QString& failing : {url(QStringLiteral("/missing")), QStringLiteral("http://127.0.0.1:1/page"),
                                   QStringLiteral("not an address")}) {
        SCOPED_TRACE(failing.toStdString());
        // A page is loaded first, so an empty pane afterwards shows that the old content was
        // cleared, not merely never shown.
        QCoro::waitFor(pane_.navigate(url(QStringLiteral("/utf8"))));
        ASSERT_FALSE(pane_.toPlainText().isEmpty());
        QCoro::waitFor(pane_.navigate(failing));
        EXPECT_EQ(pane_.toPlainText(), QString());
    }
}

// Web links reach openExternal with the scheme in lower case, a relative link is resolved against
// the page's address, and other schemes open nothing; in every case linkActivated fires once and
// the pane stays on its page.
TEST_F(WebPaneTest, OnlyWebLinksLeaveForTheBrowser) {
    const struct {
        QString href;
        QString opened;
    } cases[] = {
        {QStringLiteral("http://example.com/news.htm"), QStringLiteral("http://example.com/news.htm")},
        {QStringLiteral("HTTPS://example.com/a"), QStringLiteral("https://example.com/a")},
        {QStringLiteral("/qvclient/help.htm"), url(QStringLiteral("/qvclient/help.htm"))},
        {QStringLiteral("javascript:alert(1)"), QString()},
        {QStringLiteral("file:///etc/passwd"), QString()},
        {QStringLiteral("mailto:someone@example.com"), QString()},
    };
    pane_.show();
    QStringList opened;
    // Replaces the real opener, so no browser starts and each requested address is recorded.
    pane_.openExternal = [&](const QString& address) {
        opened << address;
    };
    QSignalSpy activated(&pane_, &WebPane::linkActivated);
    for (const auto& link : cases) {
        SCOPED_TRACE(link.href.toStdString());
        opened.clear();
        activated.clear();
        QCoro::waitFor(pane_.navigate(
            url(QStringLiteral("/link?href=") + QString::fromLatin1(QUrl::toPercentEncoding(link.href)))));
        const QUrl before = pane_.source();
        ASSERT_NO_FATAL_FAILURE(clickOn(QStringLiteral("follow")));
        EXPECT_EQ(activated.count(), 1);
        EXPECT_EQ(opened, link.opened.isEmpty() ? QStringList() : QStringList({link.opened}));
        EXPECT_EQ(pane_.source(), before);
        EXPECT_EQ(pane_.toPlainText(), QStringLiteral("follow"));
    }
}

TEST_F(WebPaneTest, TheLaterNavigationWinsWhicheverAnswersFirst) {
    // Started first and left suspended while its handler waits; the fast navigation completes,
    // then the slow one is released, so its late answer must be discarded.
    QCoro::Task<> slow = pane_.navigate(url(QStringLiteral("/slow")));
    QCoro::waitFor(pane_.navigate(url(QStringLiteral("/fast"))));
    releaseSlowPage();
    QCoro::waitFor(std::move(slow));
    EXPECT_EQ(pane_.toPlainText(), QStringLiteral("fast page"));
}

// The window holding the pane may close while its page is still on the way.
TEST_F(WebPaneTest, APaneGoneBeforeItsPageCameIsLeftAlone) {
    // On the heap so it can be destroyed while its navigation is still in flight.
    auto pane = std::make_unique<WebPane>();
    QCoro::Task<> loading = pane->navigate(url(QStringLiteral("/slow")));
    pane.reset();
    releaseSlowPage();
    // Passing means completing the task after the pane is gone neither crashes nor hangs.
    QCoro::waitFor(std::move(loading));
    SUCCEED();
}

// Matching ignores case, allows attributes and a space before '>', drops an unclosed script up to
// the end, and leaves tags that merely begin with script, such as scripture.
TEST(WithoutScriptsTest, RemovesEveryScriptElement) {
    const struct {
        const char* html;
        const char* expected;
    } cases[] = {
        {"<p>a</p><script>x()</script><p>b</p>", "<p>a</p><p>b</p>"},
        {"<SCRIPT LANGUAGE=\"JavaScript\">\nx();\n</SCRIPT >rest", "rest"},
        {"<script src=\"a.js\"></script><script>y()</script>!", "!"},
        {"<p>kept</p><script>if (a < b) { w('</p>'); }", "<p>kept</p>"},
        {"<p>no scripts, but <scripture> is a word</p>", "<p>no scripts, but <scripture> is a word</p>"},
    };
    for (const auto& page : cases)
        EXPECT_EQ(withoutScripts(QString::fromLatin1(page.html)), QString::fromLatin1(page.expected)) << page.html;
}

} // namespace
} // namespace qovane
