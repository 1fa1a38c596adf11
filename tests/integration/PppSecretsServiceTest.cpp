/*
 * Runs qovane-service with --ppp-secrets and checks the secrets file it keeps. Operator lines stay
 * untouched, and a marked begin/end block lists one quoted line per issued dial credential while
 * its session is online. The file is left at mode 0600, and bad setups exit before serving.
 * SecretsService starts the binary over a ServiceProcess's database and configuration, waits for
 * four listening lines, then sends line authorization and session-end requests to the system
 * endpoint. Each test gets a fresh fixture with the demo data plus one issued line at 192.0.2.12.
 */
#include "tests/support/QtPrinters.h"

#include "core/config/AppConfig.h"
#include "core/text/TextTools.h"
#include "engine/common/ServiceClient.h"
#include "protocol/AccountDigests.h"
#include "protocol/Scramble.h"
#include "tests/support/ServiceProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qovane {
namespace {

using testing::ServiceProcess;

const ProtocolConstants protocol;
// The first test writes these before the start as existing operator content; the service must keep
// them verbatim ahead of its own block.
const QByteArray operatorLines = "# static accounts\nbob * \"bob's secret\" *\n";
// Both markers are written even when no credential is issued, as the empty-block expectations
// show.
const QByteArray begin = "# qovane-service issued credentials: begin\n";
const QByteArray end = "# qovane-service issued credentials: end\n";

// qovane-service serving with --ppp-secrets over the database and configuration of a
// ServiceProcess, which cannot pass extra options itself.
class SecretsService {
public:
    explicit SecretsService(const ServiceProcess& setup) : setup_(setup) {}
    ~SecretsService() { stop(); }

    QString secretsPath() const { return setup_.folder() + QStringLiteral("/chap-secrets"); }

    bool start() {
        process_.start(ServiceProcess::binary(),
                       {QStringLiteral("--config"), setup_.configurationFile(), QStringLiteral("--db"),
                        setup_.databaseFile(), QStringLiteral("--ppp-secrets"), secretsPath()});
        const QDeadlineTimer deadline(20000);
        QByteArray printed;
        // The service prints one "listening: " line per endpoint, so four means all are up; the
        // loop also ends if the process exits or the 20 s deadline passes.
        while (printed.count("listening: ") < 4 && !deadline.hasExpired()) {
            // A failed wait breaks out only when the process has stopped; a timeout on a running
            // process loops back, where the expired deadline ends it.
            if (!process_.waitForReadyRead(int(deadline.remainingTime())) && process_.state() != QProcess::Running)
                break;
            printed += process_.readAllStandardOutput();
        }
        const QRegularExpression system(QStringLiteral("listening: system (\\d+)\n"));
        const QRegularExpressionMatch match = system.match(QString::fromUtf8(printed));
        systemHost_ = QStringLiteral("127.0.0.1:") + match.captured(1);
        // Success needs all four listening lines and a system line among them.
        return printed.count("listening: ") == 4 && match.hasMatch();
    }

    void stop() {
        // Lets stop run twice, so the destructor after an explicit stop does nothing.
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        // terminate sends SIGTERM, so the service shuts down by itself; the wait is capped at 10
        // s.
        process_.waitForFinished(10000);
    }

    // Reads whatever stderr holds so far; the first test expects nothing there after stop.
    QString errors() { return QString::fromUtf8(process_.readAllStandardError()); }

    // The dial password the client unscrambles from a marknum 2 authorization.
    QString authorizeIssuedLine(const QString& name, const QString& password) const {
        // The check code is derived from the user and password digests the way a client derives
        // it, so the service accepts the request.
        const AccountDigests digests = makeAccountDigests(name, password, protocol);
        const QString checkCode =
            makeCheckCode(makeCheckSeeds(digests.userDigest, digests.passwordDigest, protocol), protocol);
        // Blocks until the request finishes; the fields are the line address, name, password and
        // check code.
        const QString answer = QCoro::waitFor(client_.post(ServiceRequest::LineAuthorization, systemHost_, 0,
                                                           {QStringLiteral("192.0.2.12"), name, password, checkCode}));
        // Splits into at most two parts at the issued-credentials separator; an answer without the
        // separator gives one part, and so an empty string.
        const QStringList parts = splitText(answer, protocol.issuedCredentialsSeparator, 2);
        return parts.size() == 2 ? unscramblePassword(parts.at(1), protocol.scramble) : QString();
    }

    // Ends the session "end-NAME" with sent 100, received 200 and the given online time, and
    // returns the answer text unchanged.
    QString endSession(const QString& name, qint64 onlineMs) const {
        return QCoro::waitFor(client_.post(ServiceRequest::SessionEndReport, systemHost_, 0,
                                           {QStringLiteral("192.0.2.12"), QStringLiteral("198.51.100.9"),
                                            QStringLiteral("end-%1").arg(name), name, QStringLiteral("100"),
                                            QStringLiteral("200"), QString::number(onlineMs)}));
    }

private:
    const ServiceProcess& setup_;
    QProcess process_;
    QString systemHost_;
    // Answers are decoded from GBK.
    const ServiceClient client_{"GBK"};
};

// The marker text makes an unreadable file fail the comparison visibly, instead of passing as
// empty content.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Returns only the permission bits (mask 07777), or 0 if stat fails, which never equals 0600.
mode_t permissionsOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

void writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    // Permissions are set after writing, so the file starts at 0644 here, and the later 0600
    // checks show that the service changed them.
    file.setPermissions(permissions);
}

// The line the secrets file holds for an issued credential, but for the time it was issued.
QRegularExpression issuedLine(const QString& dialName, const QString& password) {
    // Anchored to the whole line, with name and password escaped so their symbols match literally;
    // the issue time is matched by form only: digit groups with dashes, T, digits, colons and
    // dots, then Z.
    return QRegularExpression(QStringLiteral("^\"%1\" \\* \"%2\" \\* # issued \\d{4}-\\d\\d-\\d\\dT[0-9:.]+Z$")
                                  .arg(QRegularExpression::escape(dialName), QRegularExpression::escape(password)));
}

class PppSecretsServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        setup.admin({QStringLiteral("--init-demo")});
        setup.admin({QStringLiteral("line"), QStringLiteral("add"), QStringLiteral("测试区"),
                     QStringLiteral("issued 02"), QStringLiteral("192.0.2.12"), QStringLiteral("98%"),
                     QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("1")});
    }

    ServiceProcess setup;
};

TEST_F(PppSecretsServiceTest, IssuedCredentialsAreListedUntilTheSessionEnds) {
    SecretsService service(setup);
    writeFile(service.secretsPath(), operatorLines,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(service.start()) << service.errors().toStdString();
    // Starting appends an empty block to the operator lines and narrows the mode from 0644 to
    // 0600.
    EXPECT_EQ(contentOf(service.secretsPath()), operatorLines + begin + end);
    EXPECT_EQ(permissionsOf(service.secretsPath()), 0600u);

    // Authorizing demo on the issued line adds one credential line; the unscrambled password has
    // 12 characters.
    const QString password = service.authorizeIssuedLine(QStringLiteral("demo"), QStringLiteral("demo123"));
    ASSERT_EQ(password.size(), 12);
    const QList<QByteArray> lines = contentOf(service.secretsPath()).split('\n');
    // Six pieces: two operator lines, begin, the issued line, end, and the empty piece after the
    // final newline.
    ASSERT_EQ(lines.size(), 6) << contentOf(service.secretsPath()).toStdString();
    EXPECT_EQ(lines.mid(0, 2).join('\n') + '\n', operatorLines);
    EXPECT_EQ(lines.at(2) + '\n', begin);
    // The dial name is the account name with a prefix, so demo is listed as qvdemo.
    EXPECT_TRUE(issuedLine(QStringLiteral("qvdemo"), password).match(QString::fromUtf8(lines.at(3))).hasMatch())
        << lines.at(3).toStdString();
    EXPECT_EQ(lines.at(4) + '\n', end);
    EXPECT_EQ(permissionsOf(service.secretsPath()), 0600u);

    // Ending the session removes its line and leaves the block empty again.
    EXPECT_EQ(service.endSession(QStringLiteral("demo"), 5000), QStringLiteral("ok"));
    EXPECT_EQ(contentOf(service.secretsPath()), operatorLines + begin + end);
    EXPECT_EQ(permissionsOf(service.secretsPath()), 0600u);
    service.stop();
    EXPECT_TRUE(service.errors().isEmpty());
}

TEST_F(PppSecretsServiceTest, ARestartKeepsTheCredentialsOfSessionsStillOnline) {
    SecretsService service(setup);
    ASSERT_TRUE(service.start()) << service.errors().toStdString();
    const QString password = service.authorizeIssuedLine(QStringLiteral("demo"), QStringLiteral("demo123"));
    ASSERT_EQ(password.size(), 12);
    service.stop();

    // No operator lines were written in this test, so after the restart the file holds begin, the
    // kept issued line, end and the trailing empty piece: four pieces.
    ASSERT_TRUE(service.start()) << service.errors().toStdString();
    const QList<QByteArray> lines = contentOf(service.secretsPath()).split('\n');
    ASSERT_EQ(lines.size(), 4) << contentOf(service.secretsPath()).toStdString();
    EXPECT_TRUE(issuedLine(QStringLiteral("qvdemo"), password).match(QString::fromUtf8(lines.at(1))).hasMatch())
        << lines.at(1).toStdString();
    EXPECT_EQ(service.endSession(QStringLiteral("demo"), 5000), QStringLiteral("ok"));
    // The credential is dropped only when its session ends, not by the restart.
    EXPECT_EQ(contentOf(service.secretsPath()), begin + end);
}

TEST_F(PppSecretsServiceTest, AnUnusableFileOrAnAdminCommandIsRefusedAtTheStart) {
    const struct {
        QStringList arguments;
        int exitCode;
        const char* errorNames;
    } cases[] = {
        {{QStringLiteral("--ppp-secrets"), setup.folder() + QStringLiteral("/missing/chap-secrets")},
         1,
         "missing/chap-secrets"},
        {{QStringLiteral("--ppp-secrets"), setup.folder() + QStringLiteral("/s"), QStringLiteral("sessions")},
         2,
         "--ppp-secrets"},
        {{QStringLiteral("--ppp-secrets"), setup.folder() + QStringLiteral("/s"), QStringLiteral("--init-demo")},
         2,
         "--ppp-secrets"},
    };
    // Each case runs the binary until it exits. A secrets path in a missing folder exits 1 and
    // names the path; --ppp-secrets together with an admin command exits 2 and names the option.
    // Nothing may go to stdout.
    for (const auto& c : cases) {
        QProcess process;
        process.start(ServiceProcess::binary(), QStringList{QStringLiteral("--config"), setup.configurationFile(),
                                                            QStringLiteral("--db"), setup.databaseFile()} +
                                                    c.arguments);
        ASSERT_TRUE(process.waitForFinished(20000)) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(process.exitCode(), c.exitCode) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        const QByteArray errors = process.readAllStandardError();
        EXPECT_TRUE(errors.contains(c.errorNames)) << errors.toStdString();
    }
    // None of the refused starts may create the secrets file it named.
    EXPECT_FALSE(QFile::exists(setup.folder() + QStringLiteral("/s")));
}

} // namespace
} // namespace qovane
