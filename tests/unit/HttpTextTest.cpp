#include "engine/common/HttpText.h"
#include "tests/support/QtPrinters.h"

#include <QElapsedTimer>
#include <QStringEncoder>
#include <QTcpServer>

#include <QCoroTask>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qovane {
namespace {

const QString chineseText = QStringLiteral("线路列表：电信一号");
const std::string trickleText = "trickled";
constexpr std::chrono::milliseconds tricklePause{250};
constexpr size_t endlessLength = size_t(1) << 40;
const std::string endlessPiece(64 * 1024, 'x');

std::string bytesOf(const QByteArray& bytes) {
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// What the server saw of the last request; written on server threads, read by the test.
struct SeenRequest {
    int count = 0;
    std::string method;
    std::string userAgent;
    std::string contentType;
    std::string body;
};

// A real HTTP server on the loopback interface, so the client's redirects, statuses, time-outs
// and encodings are exercised end to end.
class HttpTextTest : public testing::Test {
protected:
    void SetUp() override {
        // The client is dropped after every exchange, but a short keep-alive still bounds how
        // long stop() can wait for an idle connection.
        server_.set_keep_alive_timeout(1);

        server_.Get("/gbk", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            QStringEncoder encoder("GBK");
            response.set_content(bytesOf(encoder.encode(chineseText)), "text/plain; charset=GBK");
        });
        server_.Get("/utf8", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content(bytesOf(chineseText.toUtf8()), "text/plain; charset=UTF-8");
        });
        server_.Get("/plain", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content("ok", "text/plain");
        });
        server_.Get(R"(/redirect/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_redirect("/target", std::stoi(request.matches[1].str()));
        });
        server_.Get("/target", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("arrived", "text/plain");
        });
        server_.Get(R"(/status/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.status = std::stoi(request.matches[1].str());
            response.set_content("an error page that is not the answer", "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, std::chrono::seconds(5), [this] { return tearingDown_; });
            response.set_content("too late", "text/plain");
        });
        // An answer that takes longer than the read time-out in all, but never pauses that long.
        server_.Get("/trickle", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content_provider(trickleText.size(), "text/plain",
                                          [](size_t offset, size_t, httplib::DataSink& sink) {
                                              std::this_thread::sleep_for(tricklePause);
                                              sink.write(trickleText.data() + offset, 1);
                                              return true;
                                          });
        });
        // Send without end, in pieces, until the client goes away: one announces a length no
        // real answer has, the other announces nothing.
        server_.Get("/endless/announced", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content_provider(endlessLength, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
                return sink.write(endlessPiece.data(), endlessPiece.size());
            });
        });
        server_.Get("/endless/chunked", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                return sink.write(endlessPiece.data(), endlessPiece.size());
            });
        });
        server_.Post("/echo", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content("received", "text/plain");
        });

        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() has no effect until the accept loop runs, and TearDown must not hang.
        while (!server_.is_running())
            std::this_thread::yield();
    }

    void TearDown() override {
        {
            std::lock_guard lock(mutex_);
            tearingDown_ = true;
        }
        released_.notify_all();
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }

    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }

    SeenRequest seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    void record(const httplib::Request& request) {
        std::lock_guard lock(mutex_);
        ++seen_.count;
        seen_.method = request.method;
        seen_.userAgent = request.get_header_value("User-Agent");
        seen_.contentType = request.get_header_value("Content-Type");
        seen_.body = request.body;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool tearingDown_ = false;
    SeenRequest seen_;
};

TEST_F(HttpTextTest, DecodesBodyInTheGivenCharset) {
    ASSERT_TRUE(QStringEncoder("GBK").isValid()) << "this Qt cannot encode GBK";
    struct Case {
        const char* path;
        QByteArray charset;
    };
    const Case cases[] = {
        {"/gbk", "GBK"},
        {"/utf8", "UTF-8"},
        // An unknown charset must not lose the answer: it is read as UTF-8.
        {"/utf8", "no-such-charset"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QCoro::waitFor(httpGetText(url(QLatin1String(c.path)), c.charset)), chineseText)
            << c.path << " " << c.charset.data();
}

TEST_F(HttpTextTest, GetSendsTheServicesUserAgent) {
    EXPECT_EQ(QCoro::waitFor(httpGetText(url(QStringLiteral("/plain")), "UTF-8")), QStringLiteral("ok"));
    const SeenRequest request = seen();
    EXPECT_GE(request.count, 1);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.userAgent, "iisuser_class");
}

// Only the redirect target answers "arrived". Qt 6.4 sometimes sends the redirected request a
// second time on the same connection, so how often the server saw it is not checked here.
TEST_F(HttpTextTest, FollowsRedirects) {
    for (const int status : {301, 302, 303, 307})
        EXPECT_EQ(QCoro::waitFor(httpGetText(url(QStringLiteral("/redirect/%1").arg(status)), "UTF-8")),
                  QStringLiteral("arrived"))
            << status;
}

TEST_F(HttpTextTest, ErrorStatusGivesEmptyTextDespiteBody) {
    for (const int status : {400, 404, 500, 503}) {
        const int before = seen().count;
        EXPECT_EQ(QCoro::waitFor(httpGetText(url(QStringLiteral("/status/%1").arg(status)), "UTF-8")), QString())
            << status;
        // The server answered: the empty text comes from the status, not from a failed connection.
        EXPECT_GT(seen().count, before) << status;
    }
}

TEST_F(HttpTextTest, RefusedConnectionGivesEmptyText) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 unusedPort = probe.serverPort();
    probe.close();

    EXPECT_EQ(QCoro::waitFor(httpGetText(QStringLiteral("http://127.0.0.1:%1/plain").arg(unusedPort), "UTF-8")),
              QString());
}

TEST_F(HttpTextTest, SlowServerGivesEmptyTextOnceReadTimeoutPasses) {
    HttpTextRequest request;
    request.url = url(QStringLiteral("/slow"));
    request.readTimeoutMs = 300;
    request.charset = "UTF-8";

    QElapsedTimer timer;
    timer.start();
    const QString answer = QCoro::waitFor(fetchHttpText(request));
    const qint64 elapsedMs = timer.elapsed();

    EXPECT_EQ(answer, QString());
    EXPECT_GE(seen().count, 1) << "the request never reached the server";
    // The client waited out its own time-out, and gave up well before the server's 5 s answer;
    // how late after the time-out a busy machine lets it notice is no part of the promise.
    EXPECT_GE(elapsedMs, request.readTimeoutMs);
    EXPECT_LT(elapsedMs, 4000);
}

TEST_F(HttpTextTest, ReadTimeoutLimitsSilenceNotTheWholeAnswer) {
    HttpTextRequest request;
    request.url = url(QStringLiteral("/trickle"));
    request.readTimeoutMs = 600;
    request.charset = "UTF-8";

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(QCoro::waitFor(fetchHttpText(request)), QString::fromStdString(trickleText));
    // The answer took longer than the time-out in all: only silence may end an exchange.
    EXPECT_GT(timer.elapsed(), request.readTimeoutMs);
}

TEST_F(HttpTextTest, AnAnswerPastItsSizeLimitIsNoAnswer) {
    for (const char* path : {"/endless/announced", "/endless/chunked"}) {
        HttpTextRequest request;
        request.url = url(QLatin1String(path));
        request.charset = "UTF-8";
        request.maxAnswerBytes = 1024 * 1024;

        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(QCoro::waitFor(fetchHttpText(request)), QString()) << path;
        // Ended by the size, not by the read time-out that a never silent server never reaches.
        EXPECT_LT(timer.elapsed(), request.readTimeoutMs) << path;
    }
    EXPECT_EQ(seen().count, 2);
}

TEST_F(HttpTextTest, PostDeliversBodyAndContentTypeIntact) {
    QStringEncoder encoder("GBK");
    const QByteArray body = "user=" + QByteArray(encoder.encode(QStringLiteral("张三"))) + "&note=a%20b&raw=\x01\xff";
    HttpTextRequest request;
    request.url = url(QStringLiteral("/echo"));
    request.method = "POST";
    request.body = body;
    request.contentType = "application/x-www-form-urlencoded";
    request.charset = "UTF-8";

    EXPECT_EQ(QCoro::waitFor(fetchHttpText(request)), QStringLiteral("received"));
    const SeenRequest seenRequest = seen();
    EXPECT_EQ(seenRequest.method, "POST");
    EXPECT_EQ(seenRequest.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seenRequest.body, bytesOf(body));
}

TEST_F(HttpTextTest, UnusableAddressGivesEmptyText) {
    for (const char* address : {"", "not a url", "ftp://x", "file:///etc/hostname", "/plain"})
        EXPECT_EQ(QCoro::waitFor(httpGetText(QString::fromLatin1(address), "UTF-8")), QString()) << address;
    EXPECT_EQ(seen().count, 0);
}

} // namespace
} // namespace qovane
