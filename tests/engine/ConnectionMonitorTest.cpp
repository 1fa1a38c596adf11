/*
 * Follows a connection's life after the dial: the status poll, the traffic and time display, the
 * periodic online reports and the session end report, dial failures and the 14 s deadline, loss
 * with and without redial, service verdicts that end a session, and the hooks into line rotation.
 * Each test configures a rig from INI-style text (dial delay, traffic rates, outcome, error code,
 * drop time, per-host sections). It drives connect and disconnect and advances the virtual
 * scheduler to fixed instants. Reports go through the rig's service, whose answers and delays are
 * set per request kind and whose sent list records each request's time and values. A last block
 * checks the kilobyte and online-time formatting.
 */
#include "tests/support/QtPrinters.h"

#include "tests/engine/ConnectionRig.h"

#include "core/text/Base64Text.h"
#include "engine/dial/ConnectionTexts.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

using testing::catalogLine;
using testing::ConnectionRig;

const QString lineHost = QStringLiteral("203.0.113.10");

// A line whose credentials the service issues, so the service tracks the session.
void useTrackedLine(ConnectionRig& rig) {
    const ProtocolConstants& protocol = rig.config.protocol;
    rig.useLine(catalogLine(lineHost, QStringLiteral("2"), QStringLiteral("2")));
    rig.service.answers[ServiceRequest::LineAuthorization] = base64EncodeText(base64EncodeText("dial7")) +
                                                             protocol.issuedCredentialsSeparator +
                                                             scramblePassword("pw9", protocol.scramble);
    // With the answer "ok", periodic reports succeed and carry no verdict; tests that want a
    // failure or a verdict erase or overwrite this answer.
    rig.service.answers[ServiceRequest::OnlineStatusReport] = QStringLiteral("ok");
}

// Collects the virtual send time of every online status report the rig's service received, in
// sending order.
QList<qint64> reportTimes(const ConnectionRig& rig) {
    QList<qint64> times;
    for (const auto& request : rig.service.sent(ServiceRequest::OnlineStatusReport))
        times.append(request.atMs);
    return times;
}

TEST(ConnectionSessionTest, AFullSessionFromDialToSessionEndReport) {
    // The dial completes after 1.5 s; from then on, the connection carries 20 000 bytes out and
    // 200 000 in per second.
    ConnectionRig rig(QStringLiteral("[default]\ndelay_ms=1500\ntx_per_s=20000\nrx_per_s=200000\n"));
    useTrackedLine(rig);
    // Preset name server that the connected state should apply.
    rig.state.dns.presetServers = QStringLiteral("198.51.100.53");

    rig.connect();
    EXPECT_EQ(rig.status(), "Connecting...");
    EXPECT_EQ(rig.window.text(QStringLiteral("linelabel")), "Line:Line 01");
    EXPECT_FALSE(rig.window.isEnabled(QStringLiteral("btn_conn")));
    // At 1 s the 1.5 s dial has not completed yet.
    rig.scheduler.advance(1000);
    EXPECT_FALSE(rig.state.dial.connected);

    // Connected at 1.5 s; the poll sees it at its next tick.
    rig.scheduler.advance(1000);
    EXPECT_TRUE(rig.state.dial.connected);
    EXPECT_EQ(rig.status(), "Connected");
    EXPECT_EQ(rig.window.text(QStringLiteral("StatusBar1_0")), "Connected");
    EXPECT_FALSE(rig.dialer.entry(rig.state.dial.entryName)) << "the entry goes once the line is up";
    EXPECT_TRUE(rig.engine->isWatchdogActive());
    const QString vpnAdapter = rig.state.dial.entryName;
    // The preset reaches both eth0 and the VPN adapter, which carries the entry's name.
    EXPECT_EQ(rig.dnsConfig.nameServer(QStringLiteral("eth0")), "198.51.100.53");
    EXPECT_EQ(rig.dnsConfig.nameServer(vpnAdapter), "198.51.100.53");
    ASSERT_EQ(rig.shell.balloons.size(), 1);
    EXPECT_EQ(rig.shell.balloons.first().title, "Qovane");
    EXPECT_EQ(rig.shell.balloons.first().text, "UserName:alice\nvalid until 2027-12-15");

    // Traffic counts from the connection, online time from the dial start.
    rig.scheduler.advance(8000);
    // Traffic counts from 1.5 s: at 10 s that is 8.5 × 20 000 = 170 000 bytes, shown as 170KB, and
    // 8.5 × 200 000, shown as 1700KB. Time counts the full 10 s from the dial.
    EXPECT_EQ(rig.window.text(QStringLiteral("datalabel")), "Data:170KB/1700KB  Time:00:00:10");
    EXPECT_EQ(rig.window.text(QStringLiteral("StatusBar1_1")), rig.window.text(QStringLiteral("datalabel")));

    rig.scheduler.advance(120000 - 10000);
    // By 120 s, three reports have gone out; the gaps grow from 16 s to 40 s.
    EXPECT_EQ(reportTimes(rig), (QList<qint64>{6000, 22000, 62000}));
    const auto first = rig.service.sent(ServiceRequest::OnlineStatusReport).first();
    // The report at 6 s carries host, addresses, session id and user, then 4.5 s of traffic (90
    // 000 and 900 000 bytes) and 6 000 ms online.
    EXPECT_EQ(first.values, (QList<QString>{lineHost, "198.51.100.77", "100.64.0.0", rig.state.dial.sessionId, "alice",
                                            "90000", "900000", "6000"}));

    rig.scheduler.advance(10000); // 130 s after the dial started
    rig.engine->disconnectClicked();
    const auto ends = rig.service.sent(ServiceRequest::SessionEndReport);
    ASSERT_EQ(ends.size(), 1);
    // At 130 s the end report carries 128.5 s of traffic (2 570 000 out, 25 700 000 in) and 130
    // 000 ms online.
    EXPECT_EQ(ends.first().values, (QList<QString>{lineHost, "198.51.100.77", rig.state.dial.sessionId, "alice",
                                                   "2570000", "25700000", "130000"}));
    EXPECT_FALSE(rig.state.dial.connected);
    EXPECT_EQ(rig.status(), "Disconected");
    EXPECT_EQ(rig.window.text(QStringLiteral("StatusBar1_0")), "Disconnected");
    EXPECT_TRUE(rig.dialer.connections().empty());
    // eth0 no longer holds the preset server once the line is down.
    EXPECT_EQ(rig.dnsConfig.nameServer(QStringLiteral("eth0")), "192.0.2.53,192.0.2.54");
    EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("btn_conn")));
    EXPECT_FALSE(rig.engine->isWatchdogActive());

    rig.scheduler.advance(120000);
    // The last report stays the one at 122 s, 60 s after the one at 62 s, although 120 s more
    // pass.
    EXPECT_EQ(reportTimes(rig).last(), 122000) << "no reports after the end";
}

// The session end report goes out while the connection still carries it: the hang-up waits for
// its answer, and nothing dials in between (that dial would be the one hung up).
TEST(ConnectionSessionTest, TheHangUpWaitsForTheSessionEndReport) {
    ConnectionRig rig;
    useTrackedLine(rig);
    // The end report's answer takes 5 s, so the hang-up cannot come before then.
    rig.service.delaysMs[ServiceRequest::SessionEndReport] = 5000;
    rig.connectAndSettle();
    ASSERT_TRUE(rig.state.dial.connected);

    rig.engine->disconnectClicked();
    EXPECT_EQ(rig.service.sent(ServiceRequest::SessionEndReport).size(), 1);
    EXPECT_EQ(rig.status(), "disconnecting....");
    EXPECT_EQ(rig.dialer.connections().size(), 1u) << "hung up before the report was answered";

    // A connect and a second disconnect while the first disconnect waits; neither may start a new
    // flow.
    rig.connect();
    rig.engine->disconnectClicked();
    rig.scheduler.advance(4000);
    // The single authorization request is the one from the first connect.
    EXPECT_EQ(rig.service.sent(ServiceRequest::LineAuthorization).size(), 1) << "a connect ran inside the disconnect";
    EXPECT_EQ(rig.service.sent(ServiceRequest::SessionEndReport).size(), 1);

    // At 5 s the answer arrives and the hang-up follows.
    rig.scheduler.advance(1000);
    EXPECT_TRUE(rig.dialer.connections().empty());
    EXPECT_FALSE(rig.state.dial.connected);
    EXPECT_EQ(rig.status(), "Disconected");
    EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("btn_conn")));

    // 3 s is enough for this rig's dial to connect.
    rig.connect();
    rig.scheduler.advance(3000);
    EXPECT_TRUE(rig.state.dial.connected) << "the next connect after the disconnect dials";
}

TEST(ConnectionSessionTest, AnEngineGoneWhileItsEndReportWaitsIsLeftAlone) {
    ConnectionRig rig;
    useTrackedLine(rig);
    rig.service.delaysMs[ServiceRequest::SessionEndReport] = 5000;
    rig.connectAndSettle();
    rig.engine->disconnectClicked();
    // The engine is destroyed with the end report's answer 5 s away; advancing past that answer
    // must not touch the engine, and the report itself was already sent.
    rig.engine.reset();
    rig.scheduler.advance(10000);
    EXPECT_EQ(rig.service.sent(ServiceRequest::SessionEndReport).size(), 1);
}

TEST(ConnectionSessionTest, OwnCredentialSessionsAreNeitherReportedNorEndReported) {
    ConnectionRig rig;
    // A line with "1" as its second argument dials with its own credentials.
    rig.useLine(catalogLine(lineHost, QStringLiteral("1"), QStringLiteral("2")));
    rig.connectAndSettle();
    ASSERT_TRUE(rig.state.dial.connected);
    rig.scheduler.advance(200000);
    rig.engine->disconnectClicked();
    // No request at all reaches the service in 200 s, not even an authorization.
    EXPECT_TRUE(rig.service.requests.isEmpty());
}

TEST(ConnectionSessionTest, AFailedReportIsRetriedByTheSameTimer) {
    ConnectionRig rig;
    useTrackedLine(rig);
    // With no answer set, every report fails.
    rig.service.answers.erase(ServiceRequest::OnlineStatusReport);
    rig.connectAndSettle();
    rig.scheduler.advance(13000);
    // Up at 2 s: the first report goes at 6 s, and failed ones are retried every 4 s (10 s, 14 s)
    // instead of the 16 s gap that follows a successful first report.
    EXPECT_EQ(reportTimes(rig), (QList<qint64>{6000, 10000, 14000}));
}

struct IntervalCase {
    // Interval text as the service announces it.
    const char* announced;
    // Gap expected between the last two reports.
    qint64 periodMs;
};

class ReportIntervalTest : public ::testing::TestWithParam<IntervalCase> {};

// An announced interval of nothing or a few milliseconds must not turn every client into a
// flood of reports; a sane one is kept.
TEST_P(ReportIntervalTest, PeriodicReportsComeNoOftenerThanTheFloor) {
    ConnectionRig rig;
    useTrackedLine(rig);
    rig.state.service.statusReportIntervalMs = QString::fromLatin1(GetParam().announced);
    rig.connectAndSettle(); // up at 2 s: the periodic reports come at 2 s + n * period
    // 125 s yields at least two reports even with a 60 s period.
    rig.scheduler.advance(125000);
    const QList<qint64> times = reportTimes(rig);
    ASSERT_GE(times.size(), 2);
    // Only the last gap is compared, because the first report does not come a full period after
    // the connection.
    EXPECT_EQ(times.last() - times.at(times.size() - 2), GetParam().periodMs) << times.size() << " reports";
}

// "0" and "5" are raised to the 10 000 ms floor; "10000" sits on it; "60000" is kept.
INSTANTIATE_TEST_SUITE_P(Table, ReportIntervalTest,
                         ::testing::Values(IntervalCase{"0", 10000}, IntervalCase{"5", 10000},
                                           IntervalCase{"10000", 10000}, IntervalCase{"60000", 60000}));

TEST(ConnectionSessionTest, ASessionEndedBeforeTheFirstReportIsNeverReported) {
    ConnectionRig rig;
    useTrackedLine(rig);
    rig.connectAndSettle(); // up at 2 s
    // Disconnect at 2 s, before the first report would go out at 6 s.
    rig.engine->disconnectClicked();
    rig.scheduler.advance(100000);
    EXPECT_TRUE(rig.service.sent(ServiceRequest::OnlineStatusReport).isEmpty());
    // The periodic timer must be off, not merely idle so far.
    EXPECT_FALSE(rig.engine->reporter().periodicActive());
}

TEST(ConnectionSessionTest, TraditionalModeConvertsTheConnectionTexts) {
    ConnectionRig rig(QString(), language::traditionalChinese);
    rig.useLine(catalogLine(lineHost, QStringLiteral("1"), QStringLiteral("2")));
    rig.connectAndSettle(6000); // the display's first tick after the connection
    // The figures match the full session's 6 s report; only the wording changes with the language
    // mode.
    EXPECT_EQ(rig.window.text(QStringLiteral("datalabel")), "T:已加速:90KB/900KB"
                                                            "T:  在线时间:00:00:06");
    EXPECT_EQ(rig.shell.balloons.first().text, "T:用户名:alice\nT:valid until 2027-12-15");
    EXPECT_EQ(rig.window.text(QStringLiteral("StatusBar1_0")), "T:服务器连接成功");
}

TEST(ConnectionSessionTest, DisconnectDuringTheDialSendsNoReportAndHangsUp) {
    // With a silent outcome the dial never completes, so at 3 s it is still under way.
    ConnectionRig rig(QStringLiteral("[default]\noutcome=silent\n"));
    useTrackedLine(rig);
    rig.connect();
    rig.scheduler.advance(3000);
    rig.engine->disconnectClicked();
    EXPECT_TRUE(rig.service.sent(ServiceRequest::SessionEndReport).isEmpty());
    EXPECT_TRUE(rig.dialer.connections().empty());
    EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("btn_conn")));
    // After the disconnect, the disconnect button is disabled again.
    EXPECT_FALSE(rig.window.isEnabled(QStringLiteral("btn_disconn")));
}

TEST(ConnectionSessionTest, ConnectingMinimisesOnceAndStopsALatencyTest) {
    ConnectionRig rig;
    rig.useLine(catalogLine(lineHost, QStringLiteral("1"), QStringLiteral("2")));
    rig.state.panel.minimizeAfterConnect = true;
    int stops = 0;
    rig.engine->setLatencyTestStop([&stops] { ++stops; });
    // Over 30 s the poll and display tick many times, yet the window is hidden to the tray once
    // and the latency test is stopped once.
    rig.connectAndSettle(30000);
    EXPECT_EQ(rig.shell.hiddenToTray, 1);
    EXPECT_EQ(stops, 1);
}

// --- Dial failures -----------------------------------------------------------------------------

struct FailureCase {
    quint32 code;
    int languageMode;
    const char* status;
};

class DialFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DialFailureTest, TheRecordedCodeBecomesTheStatusAndEverythingIsCleanedUp) {
    const FailureCase& c = GetParam();
    // Each case's rig fails the dial at 500 ms with the case's error code, in the case's language
    // mode.
    ConnectionRig rig(QStringLiteral("[default]\noutcome=fail\ndelay_ms=500\nerror=%1\n").arg(c.code), c.languageMode);
    rig.useLine(catalogLine(lineHost, QStringLiteral("1"), QStringLiteral("2")));
    rig.connect();
    // The entry name is captured before the failure, so the check below looks for the entry that
    // was actually dialled.
    const QString entry = rig.state.dial.entryName;
    // The poll at 1 s sees the failure.
    rig.scheduler.advance(1000);
    EXPECT_EQ(rig.status(), QString::fromUtf8(c.status));
    EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("btn_conn")));
    EXPECT_FALSE(rig.dialer.entry(entry));
    EXPECT_FALSE(rig.engine->isPollingDialProgress());
    EXPECT_FALSE(rig.engine->isDeadlineActive());
    EXPECT_FALSE(rig.state.dial.connected);
}

// Each code maps to its own text in each language; 800, 633 and 930 are checked in English only.
INSTANTIATE_TEST_SUITE_P(
    Codes, DialFailureTest,
    ::testing::Values(FailureCase{691, language::english, "Error:691 Username or password cannot be verified"},
                      FailureCase{691, language::simplifiedChinese, "错误：691 用户名和密码无法验证"},
                      FailureCase{691, language::traditionalChinese, "T:错误：691 T:用户名和密码无法验证"},
                      FailureCase{718, language::english, "Error:718 Unable to connect, please replace the line"},
                      FailureCase{718, language::simplifiedChinese, "错误：718 无法连接，请更换线路"},
                      FailureCase{800, language::english, "Error:800 May your network to limit or the line fault"},
                      FailureCase{633, language::english,
                                  "Error:633 System fault, please open the client or restart the computer"},
                      FailureCase{930, language::english, "Error:930 cannot be authenticated"}));

TEST(DialDeadlineTest, ADialStillNegotiatingAfter14SecondsIsGivenUp) {
    ConnectionRig rig(QStringLiteral("[default]\noutcome=silent\n"));
    rig.useLine(catalogLine(lineHost, QStringLiteral("1"), QStringLiteral("2")));
    rig.connect();
    const QString entry = rig.state.dial.entryName;
    // At 13 999 ms the dial is still negotiating; the next millisecond reaches the 14 s deadline,
    // which hangs up and removes the entry.
    rig.scheduler.advance(13999);
    EXPECT_EQ(rig.status(), "Connecting...");
    rig.scheduler.advance(1);
    EXPECT_EQ(rig.status(), "Unable to connect, please replace the other line retry");
    EXPECT_TRUE(rig.dialer.connections().empty());
    EXPECT_FALSE(rig.dialer.entry(entry));
    EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("btn_conn")));
    EXPECT_FALSE(rig.engine->isDeadlineActive());
}

// --- Loss and redial -------------------------------------------------------------------------

int lossBalloons(const ConnectionRig& rig) {
    int count = 0;
    for (const auto& balloon : rig.shell.balloons)
        count += balloon.title == QLatin1String("Status Info") ? 1 : 0;
    return count;
}

TEST(ConnectionLossTest, WithoutRedialTheLossIsToldOnceAndTheNextDialIsLeftToNegotiate) {
    const QString slowHost = QStringLiteral("203.0.113.20");
    // Lines drop 10 s after connecting; slowHost has its own section with a 12 s dial.
    ConnectionRig rig(QStringLiteral("[default]\ndrop_after_s=10\n[host ") + slowHost +
                      QStringLiteral("]\ndelay_ms=12000\n"));
    rig.useCatalog({{QStringLiteral("Line 01"), catalogLine(lineHost, QStringLiteral("1"), QStringLiteral("2"))},
                    {QStringLiteral("Line 02"), catalogLine(slowHost, QStringLiteral("1"), QStringLiteral("2"))}},
                   QStringLiteral("Line 01"));
    rig.connectAndSettle(2000); // connected at 1.5 s, seen at 2 s, drops at 11.5 s
    // The advance brings the clock to 22 s.
    rig.scheduler.advance(20000);
    EXPECT_EQ(rig.status(), "Disconnected");
    EXPECT_FALSE(rig.state.dial.connected);
    // Two balloons: one for the connect and one for the loss.
    ASSERT_EQ(rig.shell.balloons.size(), 2);
    EXPECT_EQ(rig.shell.balloons.last().title, "Status Info");
    EXPECT_EQ(rig.shell.balloons.last().text, "vpn is disconnected");
    EXPECT_TRUE(rig.window.isEnabled(QStringLiteral("btn_conn")));
    rig.scheduler.advance(12000); // 34 s: nothing is connected, nothing more to tell

    EXPECT_EQ(lossBalloons(rig), 1);
    // The user dials the slow line at 34 s; it negotiates until 46 s, across the 42 s mark
    // where the watchdog used to tick.
    rig.window.setText(QStringLiteral("IPAddrTxt"), QStringLiteral("Line 02"));
    rig.connect();
    // 13 s brings the clock to 47 s, a second after the slow dial completes.
    rig.scheduler.advance(13000);
    EXPECT_TRUE(rig.state.dial.connected);
    EXPECT_EQ(rig.state.dial.serverAddress, slowHost);
    EXPECT_EQ(lossBalloons(rig), 1);
    EXPECT_TRUE(rig.engine->isWatchdogActive()) << "watching the new connection";
    // With redialcheck unset, no redial happens.
    EXPECT_EQ(rig.engine->redialCount(), 0);
}

TEST(ConnectionLossTest, WithRedialTheLineIsDialledAgainAndTheWatchdogSlowsDown) {
    ConnectionRig rig(QStringLiteral("[default]\ndrop_after_s=10\n"));
    rig.useLine(catalogLine(lineHost, QStringLiteral("1"), QStringLiteral("2")));
    rig.window.setChecked(QStringLiteral("redialcheck"), true);
    rig.window.setText(QStringLiteral("redialtime"), QStringLiteral("30"));
    rig.connectAndSettle(2000);
    rig.scheduler.advance(20000);
    EXPECT_EQ(rig.engine->redialCount(), 1);
    // The "30" setting becomes a 30 000 ms watchdog interval after the redial.
    EXPECT_EQ(rig.engine->watchdogInterval(), 30000);
    EXPECT_TRUE(rig.engine->isPollingDialProgress()) << "the redial's dial is under way";
    rig.scheduler.advance(2000);
    EXPECT_TRUE(rig.state.dial.connected);
}

TEST(ConnectionLossTest, FromTheThousandthRedialOnTheWatchdogStopsAfterEachRedial) {
    // Each connection dials in 500 ms and drops 1 s later, so redials follow one another quickly.
    ConnectionRig rig(QStringLiteral("[default]\ndelay_ms=500\ndrop_after_s=1\n"));
    rig.useLine(catalogLine(lineHost, QStringLiteral("1"), QStringLiteral("2")));
    rig.window.setChecked(QStringLiteral("redialcheck"), true);
    rig.window.setText(QStringLiteral("redialtime"), QStringLiteral("15"));
    rig.connectAndSettle(1000);
    // The 100 000 000 ms cap ends the loop if the count stalls, so the ASSERT fails instead of the
    // test hanging.
    while (rig.engine->redialCount() < ConnectionEngine::redialLimit - 1 && rig.scheduler.elapsedMs() < 100000000)
        rig.scheduler.advance(1000);
    ASSERT_EQ(rig.engine->redialCount(), ConnectionEngine::redialLimit - 1);
    EXPECT_TRUE(rig.engine->isWatchdogActive());

    while (rig.engine->redialCount() < ConnectionEngine::redialLimit)
        rig.scheduler.advance(1000);
    EXPECT_FALSE(rig.engine->isWatchdogActive());
    // 2 s lets the 500 ms redial connect.
    rig.scheduler.advance(2000);
    EXPECT_TRUE(rig.engine->isWatchdogActive()) << "the redialled connection starts it again";
}

// --- Verdicts of the service -----------------------------------------------------------------

enum class Verdict { Limit, Expiry, UsedUp };

struct VerdictCase {
    Verdict verdict;
    int languageMode;
    const char* status;
    const char* message;
};

class VerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTest, AVerdictEndsTheSessionWithItsMessage) {
    const VerdictCase& c = GetParam();
    ConnectionRig rig(QString(), c.languageMode);
    useTrackedLine(rig);
    const ProtocolConstants& protocol = rig.config.protocol;
    // Picks the protocol token for the case's verdict and makes it the report's answer.
    const QString token = c.verdict == Verdict::Limit    ? protocol.limitToken
                          : c.verdict == Verdict::Expiry ? protocol.expiryToken
                                                         : protocol.usedupToken;
    rig.service.answers[ServiceRequest::OnlineStatusReport] = token;
    // 6 s reaches the first report, whose answer ends the session.
    rig.connectAndSettle(6000);

    EXPECT_FALSE(rig.state.dial.connected);
    EXPECT_TRUE(rig.dialer.connections().empty());
    EXPECT_EQ(rig.service.sent(ServiceRequest::SessionEndReport).size(), 1);
    EXPECT_EQ(rig.status(), QString::fromUtf8(c.status));
    EXPECT_EQ(rig.window.lastMessage(), QString::fromUtf8(c.message));
    EXPECT_EQ(rig.window.messages.last().kind, MessageKind::Notice);
    rig.scheduler.advance(100000);
    // Over 100 s more, still only the one report: the periodic reports have stopped.
    EXPECT_EQ(rig.service.sent(ServiceRequest::OnlineStatusReport).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, VerdictTest,
    ::testing::Values(
        VerdictCase{Verdict::Limit, language::english, "Disconnected",
                    "Your account has been beyond the online computer connection number, please check the previous "
                    "connection is disconnected"},
        VerdictCase{Verdict::Limit, language::simplifiedChinese, "已经断开",
                    "您的帐户已经超出在线电脑连接数，请检查以前的连接是否断开"},
        VerdictCase{Verdict::Limit, language::traditionalChinese, "T:已经断开",
                    "T:您的帐户已经超出在线电脑连接数，请检查以前的连接是否断开"},
        VerdictCase{Verdict::Expiry, language::english, "Disconnected",
                    "This account has expired, please recharge in time to use"},
        VerdictCase{Verdict::Expiry, language::simplifiedChinese, "已经断开", "您的帐户已经已过期，请充值后再试"},
        VerdictCase{Verdict::Expiry, language::traditionalChinese, "T:已经断开", "T:您的帐户已过期，请充值后再试"},
        VerdictCase{Verdict::UsedUp, language::english, "Disconnected",
                    "This account use time have used, please recharge in time to use"},
        VerdictCase{Verdict::UsedUp, language::simplifiedChinese, "已经断开", "您的帐户使用时间已用过，请充值后再试"},
        VerdictCase{Verdict::UsedUp, language::traditionalChinese, "T:已经断开",
                    "T:您的帐户使用时间已用完，请充值后再试"}));

// The user's disconnect comes while the report waits for its answer: the late verdict belongs to
// a session that is over and must not end the next one or tell the user anything.
TEST(VerdictTest, AVerdictArrivingAfterTheUsersDisconnectIsIgnored) {
    ConnectionRig rig;
    useTrackedLine(rig);
    rig.service.answers[ServiceRequest::OnlineStatusReport] = rig.config.protocol.limitToken;
    rig.service.delaysMs[ServiceRequest::OnlineStatusReport] = 5000;
    rig.connectAndSettle(); // up at 2 s, first report sent at 6 s, answered at 11 s
    // At 7 s the report sent at 6 s is still waiting for its answer.
    rig.scheduler.advance(5000);
    ASSERT_EQ(rig.service.sent(ServiceRequest::OnlineStatusReport).size(), 1);
    rig.engine->disconnectClicked();
    // Delays are cleared and the answer becomes "ok", so only the old delayed verdict could end
    // the new session.
    rig.service.delaysMs.clear();
    rig.service.answers[ServiceRequest::OnlineStatusReport] = QStringLiteral("ok");
    rig.connect();
    rig.scheduler.advance(2000);
    ASSERT_TRUE(rig.state.dial.connected);
    // The clock reaches 14 s.
    rig.scheduler.advance(5000); // past the late answer at 11 s

    EXPECT_TRUE(rig.state.dial.connected) << "the late verdict ended the new session";
    EXPECT_TRUE(rig.window.messages.isEmpty());
}

TEST(VerdictTest, AnAnswerThatMatchesOnlyAfterTrimmingIsNoVerdict) {
    ConnectionRig rig;
    useTrackedLine(rig);
    // The token followed by "\r\n" must not count; only an exact answer is a verdict.
    rig.service.answers[ServiceRequest::OnlineStatusReport] = rig.config.protocol.limitToken + QStringLiteral("\r\n");
    rig.connectAndSettle(6000);
    EXPECT_TRUE(rig.state.dial.connected);
    EXPECT_TRUE(rig.window.messages.isEmpty());
}

// --- Rotation hooks --------------------------------------------------------------------------

TEST(RotationHookTest, AFailedDialMovesRotationOnAboutASecondLaterWithTheIntervalReset) {
    ConnectionRig rig(QStringLiteral("[default]\noutcome=fail\ndelay_ms=500\nerror=800\n"));
    rig.useLine(catalogLine(lineHost, QStringLiteral("1"), QStringLiteral("2")));
    rig.window.setChecked(QStringLiteral("aclcheck"), true);
    // Rotation is on with "60" as its setting.
    rig.window.setText(QStringLiteral("acltime"), QStringLiteral("60"));
    QList<qint64> steps;
    // Records the virtual time of each rotation step.
    rig.engine->setRotationStep([&] { steps.append(rig.scheduler.elapsedMs()); });
    rig.connect();
    rig.scheduler.advance(1000); // the poll sees the failure at 1 s
    EXPECT_TRUE(steps.isEmpty());
    rig.scheduler.advance(1000);
    // The step comes at 2 s, a second after the poll saw the failure at 1 s.
    EXPECT_EQ(steps, QList<qint64>{2000});
    EXPECT_TRUE(rig.engine->rotationTimer().isActive());
    // The "60" setting gives a 70 000 ms interval here, 10 s above the setting.
    EXPECT_EQ(rig.engine->rotationTimer().interval(), 70000);
}

TEST(RotationHookTest, TheUsersDisconnectStopsRotationAndTheTwinDoesNot) {
    ConnectionRig rig;
    rig.useLine(catalogLine(lineHost, QStringLiteral("1"), QStringLiteral("2")));
    rig.window.setChecked(QStringLiteral("aclcheck"), true);
    rig.window.setText(QStringLiteral("acltime"), QStringLiteral("30"));
    rig.connectAndSettle();
    rig.engine->disconnectForRotation();
    // The rotation disconnect leaves the rotation timer running; only the user's disconnect stops
    // it.
    EXPECT_TRUE(rig.engine->rotationTimer().isActive());
    rig.engine->disconnectClicked();
    EXPECT_FALSE(rig.engine->rotationTimer().isActive());
}

// --- Texts ---------------------------------------------------------------------------------

TEST(ConnectionTextsTest, KilobytesRoundHalfToEvenAndTimeWrapsDaily) {
    // Values are divided by 1000 with ties rounded to even: 2500 gives 2 and 3500 gives 4, while
    // 1499 and 1501 round to the nearer value.
    EXPECT_EQ(kilobytesShown(1499), 1);
    EXPECT_EQ(kilobytesShown(1501), 2);
    EXPECT_EQ(kilobytesShown(2500), 2);
    EXPECT_EQ(kilobytesShown(3500), 4);
    // The largest quint32 gives 4 294 967.
    EXPECT_EQ(kilobytesShown(4294967295u), 4294967);
    EXPECT_EQ(onlineTimeText(5000), "00:00:05");
    EXPECT_EQ(onlineTimeText((3600 + 2 * 60 + 3) * 1000), "01:02:03");
    // 24 h plus 61 s shows as 00:01:01, because the hours wrap at a day.
    EXPECT_EQ(onlineTimeText((24 * 3600 + 61) * 1000), "00:01:01");
}

} // namespace
} // namespace qovane
