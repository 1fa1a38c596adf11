/*
 * Runs the service client against a qovane-service child process that serves every endpoint over
 * https, using a certificate authority made once for the suite. The suite fixture creates the
 * authority and two service certificates in a temporary folder, then starts one shared service on
 * the loopback certificate. Each test's SetUp fails at once, with the saved problem text, if
 * either step failed. TrustedAuthority swaps Qt's process-wide default SSL configuration so the
 * client accepts the test authority for a while. StderrCapture points descriptor 2 at a temporary
 * file so a test can read what the client reports about refused certificates.
 */
#include "tests/support/QtPrinters.h"

#include "engine/common/ServiceClient.h"
#include "protocol/NetworkCheckRecord.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestCertificates.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>

#include <httplib.h>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace qovane {
namespace {

using testing::ServiceProcess;
using testing::TestCertificates;

// What the code under test writes to stderr while the capture lives.
class StderrCapture {
public:
    // Flushes stderr first so output buffered before the capture still reaches the real stream.
    // Then it keeps a duplicate of descriptor 2 in saved_ and redirects descriptor 2 into the
    // temporary file.
    StderrCapture() : file_(std::tmpfile()) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture before reading, so after this call later writes go to the real stderr
    // again. It reads the whole file from its start in 4096-byte chunks and decodes it as UTF-8.
    QString text() {
        restore();
        std::rewind(file_);
        QByteArray captured;
        char buffer[4096];
        for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
            captured.append(buffer, qsizetype(read));
        return QString::fromUtf8(captured);
    }

private:
    // Does nothing once saved_ is -1, so the destructor after text() is harmless. Flushing before
    // dup2 makes pending stdio output land in the file rather than in the restored stream.
    void restore() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    std::FILE* file_;
    int saved_ = -1;
};

// The client trusts the system's authorities; a test adds its own for as long as it needs.
class TrustedAuthority {
public:
    // Keeps the current default so the destructor can put it back. While the object lives, every
    // connection that takes the default configuration also trusts the added authority.
    explicit TrustedAuthority(const QString& certificateFile) : previous_(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration trusting = previous_;
        trusting.addCaCertificates(QSslCertificate::fromPath(certificateFile));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedAuthority() { QSslConfiguration::setDefaultConfiguration(previous_); }
    TrustedAuthority(const TrustedAuthority&) = delete;
    TrustedAuthority& operator=(const TrustedAuthority&) = delete;

private:
    QSslConfiguration previous_;
};

// A loopback port nothing listens on at the moment.
int freePort() {
    // Listening without a port asks the system to choose one, and the probe stops listening when
    // it is destroyed on return.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Every endpoint asks for port 0, and the tests find the ports through the running ServiceProcess.
// %1 and %2 are the certificate and key file paths.
QString httpsConfiguration(const QString& certificate, const QString& key) {
    return QStringLiteral("[endpoints]\n"
                          "check=https://127.0.0.1:0\n"
                          "system=https://127.0.0.1:0\n"
                          "account=https://127.0.0.1:0\n"
                          "page=https://127.0.0.1:0\n"
                          "[service]\n"
                          "certificate=%1\n"
                          "key=%2\n")
        .arg(certificate, key);
}

// The client against a qovane-service that serves every endpoint over https, with certificates
// from an authority made for the suite: one for 127.0.0.1 and one for another name.
class TlsServiceTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The && chain stops at the first certificate step that fails
    // and keeps its error text in problem for SetUp. The service starts only when all three
    // certificates exist; if it fails, service stays null and startedService sets problem.
    static void SetUpTestSuite() {
        folder = std::make_unique<QTemporaryDir>();
        certificates = std::make_unique<TestCertificates>(folder->path());
        ready = certificates->makeAuthority() &&
                certificates->makeServiceCertificate(QStringLiteral("loopback"), QStringLiteral("IP:127.0.0.1")) &&
                certificates->makeServiceCertificate(QStringLiteral("elsewhere"), QStringLiteral("DNS:elsewhere.test"));
        if (!ready) {
            problem = certificates->errorText();
            return;
        }
        service = startedService(QStringLiteral("loopback"));
    }
    // Stops the service before deleting the certificates and the folder that holds them, the
    // reverse of their creation order.
    static void TearDownTestSuite() {
        service.reset();
        certificates.reset();
        folder.reset();
    }

    // Reports the suite's recorded problem and stops the test, instead of letting it use a null
    // service.
    void SetUp() override {
        ASSERT_TRUE(ready) << problem.toStdString();
        ASSERT_TRUE(service) << problem.toStdString();
    }

    // Runs the admin command with --init-demo before start, and the sign-in test relies on the
    // demo account. On a failed start it returns null and leaves the process's error text in
    // problem.
    static std::unique_ptr<ServiceProcess> startedService(const QString& certificateName) {
        auto started = std::make_unique<ServiceProcess>(
            httpsConfiguration(certificates->certificate(certificateName), certificates->key(certificateName)));
        started->admin({QStringLiteral("--init-demo")});
        if (started->start())
            return started;
        problem = started->errorText();
        return nullptr;
    }

    // Joins the scheme with the host:port the process reports for the named endpoint.
    static QString baseUrl(const ServiceProcess& process, const char* endpoint) {
        return QStringLiteral("https://") + process.hostPort(QString::fromLatin1(endpoint));
    }

    static inline std::unique_ptr<QTemporaryDir> folder;
    static inline std::unique_ptr<TestCertificates> certificates;
    static inline std::unique_ptr<ServiceProcess> service;
    static inline bool ready = false;
    static inline QString problem;
    // One client is shared by every test, and being const it is used only through get and post.
    static inline const ServiceClient client{"GBK"};
};

// With the test authority trusted, a network check returns a record with exactly four '|'
// separators, that is five fields. The account check tells a wrong password ("error") from the
// right one (non-empty and not "error").
TEST_F(TlsServiceTest, TrustedCertificateCarriesTheWholeExchange) {
    const TrustedAuthority trusted(certificates->authorityCertificate());

    const QString record = QCoro::waitFor(client.get(ServiceRequest::NetworkCheck, baseUrl(*service, "check"), 0));
    ASSERT_EQ(record.count(QLatin1Char('|')), 4) << record.toStdString();
    // The update is offered over the scheme the page endpoint is served with.
    EXPECT_TRUE(parseNetworkCheckRecord(record).downloadUrl.startsWith(QLatin1String("https://")))
        << record.toStdString();

    // Both sign-in attempts use the account name demo and post to the system endpoint.
    const auto accountCheck = [](const char* password) {
        return QCoro::waitFor(client.post(ServiceRequest::AccountCheck, baseUrl(*service, "system"), 0,
                                          {QStringLiteral("demo"), QString::fromLatin1(password)}));
    };
    EXPECT_EQ(accountCheck("wrong"), QStringLiteral("error"));
    const QString signedIn = accountCheck("demo123");
    EXPECT_FALSE(signedIn.isEmpty());
    EXPECT_NE(signedIn, QStringLiteral("error"));
}

// A certificate the client cannot verify is no answer, never a quiet fall back to plain http,
// and stderr names the endpoint and the reason.
TEST_F(TlsServiceTest, RefusedCertificateIsNoAnswerAndSaysWhy) {
    // A second service, with a certificate for elsewhere.test, is started just for this test and
    // stops when the pointer leaves scope.
    const std::unique_ptr<ServiceProcess> elsewhere = startedService(QStringLiteral("elsewhere"));
    ASSERT_TRUE(elsewhere) << problem.toStdString();
    struct Case {
        const char* what;
        const ServiceProcess* process;
        bool trustAuthority;
        const char* reason;
    };
    const Case cases[] = {
        {"authority the system does not trust", service.get(), false, "issuer"},
        {"certificate for another name", elsewhere.get(), true, "host name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so each iteration's added trust ends with that iteration; in
        // the first case it stays empty.
        std::unique_ptr<TrustedAuthority> trusted;
        if (c.trustAuthority)
            trusted = std::make_unique<TrustedAuthority>(certificates->authorityCertificate());
        const QString endpoint = baseUrl(*c.process, "check");
        // The capture starts after the endpoint is built and ends in text() right after the
        // request, so only the request's own output is checked.
        StderrCapture capture;
        const QString answer = QCoro::waitFor(client.get(ServiceRequest::NetworkCheck, endpoint, 0));
        const QString said = capture.text();
        EXPECT_TRUE(answer.isEmpty()) << answer.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("qovane: %1: certificate refused: ").arg(endpoint)))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.reason), Qt::CaseInsensitive)) << said.toStdString();
    }
}

// Requests over TLS have the bounds of plain ones: what is past them is refused, not read on.
TEST_F(TlsServiceTest, OversizeRequestsOverTlsAreRefused) {
    // The service may close while this client still sends, and OpenSSL writes with write().
    std::signal(SIGPIPE, SIG_IGN);
    // Talks to the system endpoint directly with cpp-httplib instead of ServiceClient, and
    // verifies the server against the suite's authority.
    httplib::SSLClient tlsClient("127.0.0.1", service->port(QStringLiteral("system")));
    tlsClient.set_ca_cert_path(certificates->authorityCertificate().toStdString().c_str());
    tlsClient.enable_server_certificate_verification(true);
    const std::string path = "/sysadmin/useradmin/usercheckqv61032.php";

    // A small form post first shows that the path answers 200, so the later refusals are due to
    // size alone.
    const auto small = tlsClient.Post(path, "a=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(small) << httplib::to_string(small.error());
    EXPECT_EQ(small->status, 200);

    // The service answers 413 as soon as it reads the length and then closes; a client still
    // sending may see the connection end before it reads the answer.
    const auto oversizeBody = tlsClient.Post(path, std::string(200 * 1024, 'b'), "application/x-www-form-urlencoded");
    // For the 200 KiB body, either a 413 answer or a write or read error counts as refused.
    if (oversizeBody)
        EXPECT_EQ(oversizeBody->status, 413);
    else
        EXPECT_TRUE(oversizeBody.error() == httplib::Error::Write || oversizeBody.error() == httplib::Error::Read)
            << httplib::to_string(oversizeBody.error());

    // Sends one 100 KiB header. Only an answer that arrives is checked, and any status of 400 or
    // above passes; a failed request is not checked at all.
    const auto oversizeHeader = tlsClient.Get(path, {{"X-Flood", std::string(100 * 1024, 'h')}});
    if (oversizeHeader)
        EXPECT_GE(oversizeHeader->status, 400);

    // A normal request after the refusals must still get 200, so the oversize requests did not
    // stop the service.
    const auto afterwards = tlsClient.Post(path, "a=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(afterwards) << httplib::to_string(afterwards.error());
    EXPECT_EQ(afterwards->status, 200);
}

// Each configuration must make start fail, and errorText must contain the given message piece.
TEST_F(TlsServiceTest, ServiceWithoutAUsableCertificateDoesNotStart) {
    struct Case {
        const char* what;
        QString configuration;
        const char* message;
    };
    // The third case appends a second [endpoints] section that puts check on https and system on
    // plain http at the same free port. The expected message names the system endpoint.
    const Case cases[] = {
        {"no certificate configured", QStringLiteral("[endpoints]\nsystem=https://127.0.0.1:0\n"),
         "system endpoint: https needs [service] certificate and key in the configuration"},
        {"key of another certificate",
         httpsConfiguration(certificates->certificate(QStringLiteral("loopback")),
                            certificates->key(QStringLiteral("elsewhere"))),
         "check endpoint: cannot use key"},
        {"one port for https and http",
         httpsConfiguration(certificates->certificate(QStringLiteral("loopback")),
                            certificates->key(QStringLiteral("loopback"))) +
             QStringLiteral("[endpoints]\ncheck=https://127.0.0.1:%1\nsystem=http://127.0.0.1:%1\n").arg(freePort()),
         "system endpoint: port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceProcess process(c.configuration);
        EXPECT_FALSE(process.start());
        EXPECT_TRUE(process.errorText().contains(QLatin1String(c.message))) << process.errorText().toStdString();
    }
}

} // namespace
} // namespace qovane
