/*
 * Checks how ServiceClient reads answers from an httplib server that runs on its own thread inside
 * the test. Bodies come back byte for byte after GBK decoding, and a three-field network check
 * leaves the download address empty. Slow answers give an empty result after the request's read
 * timeout, as do error statuses and refused connections, and POST bodies are form-encoded. Each
 * test blocks on its requests with QCoro::waitFor.
 */
#include "tests/support/QtPrinters.h"

#include "engine/common/ServiceClient.h"
#include "protocol/NetworkCheckRecord.h"

#include <QElapsedTimer>
#include <QStringEncoder>

#include <httplib.h>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qovane {
namespace {

// Answers the service never gives, from a responder that says exactly what a test wants.
// A test registers its answers first and then serves: the server's handler lists must not
// change while requests run.
class ScriptedAnswersTest : public ::testing::Test {
protected:
    void serve() {
        // Binds a port the OS picks on loopback first, so the port is known before listening
        // starts on the worker thread.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        // Waits until the server is running, so the first request cannot arrive before it listens.
        while (!server.is_running())
            std::this_thread::yield();
    }
    void TearDown() override {
        // Cleared before stopping, so stalled handlers stop sleeping instead of holding up the
        // stop for up to 5 s.
        stalling = false;
        // Tests that fail before serve have no thread, and the stop is skipped.
        if (thread.joinable()) {
            server.stop();
            thread.join();
        }
    }

    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port); }

    void answer(const std::string& path, const QString& body) {
        // The body is stored as GBK so that the client's decoding is exercised; the lambda keeps
        // its own copy of the bytes.
        const QByteArray gbk = QStringEncoder("GBK").encode(body);
        const std::string bytes(gbk.constData(), std::size_t(gbk.size()));
        auto handler = [bytes](const httplib::Request&, httplib::Response& response) {
            response.set_content(bytes, "text/plain; charset=GBK");
        };
        server.Get(path, handler);
        server.Post(path, handler);
    }

    void stall(const std::string& path) {
        auto handler = [this](const httplib::Request&, httplib::Response& response) {
            // Sleeps up to 100 × 50 ms = 5 s, past both read timeouts tested below, or less once
            // TearDown clears stalling.
            for (int i = 0; i < 100 && stalling; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            response.set_content("late", "text/plain");
        };
        server.Get(path, handler);
        server.Post(path, handler);
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<bool> stalling{true};
    const ServiceClient client{"GBK"};
};

TEST_F(ScriptedAnswersTest, AnswersArriveWholeWithoutTrimming) {
    // A trailing CR LF and a leading space must survive, which shows that the client does not
    // trim.
    answer("/sysadmin/useradmin/usercheckqv61032.php", QStringLiteral("error\r\n"));
    answer("/sysadmin/useradmin/statuscheckqv61032.php", QStringLiteral(" ok"));
    serve();
    EXPECT_EQ(QCoro::waitFor(
                  client.post(ServiceRequest::AccountCheck, hostPort(), 0, {QStringLiteral("u"), QStringLiteral("p")})),
              QStringLiteral("error\r\n"));
    EXPECT_NE(QCoro::waitFor(
                  client.post(ServiceRequest::AccountCheck, hostPort(), 0, {QStringLiteral("u"), QStringLiteral("p")})),
              QStringLiteral("error"));
    EXPECT_EQ(QCoro::waitFor(client.post(ServiceRequest::OnlineStatusReport, hostPort(), 0, {})),
              QStringLiteral(" ok"));
}

TEST_F(ScriptedAnswersTest, NetworkCheckWithThreeFieldsLeavesTheDownloadAddressEmpty) {
    // Only three '|' separated fields are given, with no download address among them.
    answer("/sysadmin/useradmin/netcheckqv61032.php", QStringLiteral("198.51.100.9-203.0.113.5|6.11.3.2-3-0-60000|"
                                                                     "203.0.113.5:8005"));
    serve();
    const NetworkCheckRecord record =
        parseNetworkCheckRecord(QCoro::waitFor(client.get(ServiceRequest::NetworkCheck, hostPort(), 0)));
    EXPECT_EQ(record.latestVersion, QStringLiteral("6.11.3.2"));
    EXPECT_EQ(record.updateMode, QStringLiteral("3"));
    EXPECT_EQ(record.otherHost, QStringLiteral("203.0.113.5:8005"));
    EXPECT_EQ(record.downloadUrl, QString());
}

TEST_F(ScriptedAnswersTest, SlowAnswersCountAsNoAnswerWithinTheReadTimeout) {
    struct Case {
        ServiceRequest request;
        const char* path;
        int timeoutMs;
    };
    // Timeouts are 2 s for the account check and 4 s for line authorization. Each call must take
    // at least that, less 100 ms, and less than 3 s more.
    const Case cases[] = {
        {ServiceRequest::AccountCheck, "/sysadmin/useradmin/usercheckqv61032.php", 2000},
        {ServiceRequest::LineAuthorization, "/sysadmin/useradmin/ipcheckqv61032.php", 4000},
    };
    for (const Case& c : cases)
        stall(c.path);
    serve();
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        // Getting no answer within the timeout gives an empty string, not the late body.
        EXPECT_EQ(QCoro::waitFor(client.post(c.request, hostPort(), 0, {})), QString()) << c.path;
        EXPECT_GE(clock.elapsed(), c.timeoutMs - 100) << c.path;
        EXPECT_LT(clock.elapsed(), c.timeoutMs + 3000) << c.path;
    }
}

TEST_F(ScriptedAnswersTest, ErrorStatusAndRefusedConnectionGiveNoAnswer) {
    server.Post("/sysadmin/useradmin/mypass_saveqv61032.php", [](const httplib::Request&, httplib::Response& response) {
        // A 500 status carrying an ok body must still give empty: the status decides, not the
        // body.
        response.status = 500;
        response.set_content("ok", "text/plain");
    });
    serve();
    EXPECT_EQ(QCoro::waitFor(client.post(ServiceRequest::PasswordChange, hostPort(), 0, {})), QString());
    // Port 1 on loopback is expected to refuse the connection.
    EXPECT_EQ(QCoro::waitFor(client.post(ServiceRequest::TopUp, QStringLiteral("127.0.0.1:1"), 0, {})), QString());
}

TEST_F(ScriptedAnswersTest, PostsCarryTheFormAsTheServiceExpects) {
    std::string body, contentType;
    // The handler runs on the server thread and records the body and header before its reply goes
    // out, so the values are set once waitFor returns.
    server.Post("/sysadmin/useradmin/ipcheckqv61032.php", [&](const httplib::Request& request, httplib::Response&) {
        body = request.body;
        contentType = request.get_header_value("Content-Type");
    });
    serve();
    QCoro::waitFor(client.post(
        ServiceRequest::LineAuthorization, hostPort(), 0,
        {QStringLiteral("192.0.2.1"), QStringLiteral("demo"), QStringLiteral("p w&="), QStringLiteral("abc")}));
    // The fields get the service's names in order; the space becomes '+', and '&' and '=' are
    // percent-encoded so they cannot split the form.
    EXPECT_EQ(body, "serverip=192.0.2.1&username=demo&Upassword=p+w%26%3D&checkcode=abc");
    EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
}

} // namespace
} // namespace qovane
