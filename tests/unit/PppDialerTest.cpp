/*
 * Drives PppDialer's state machine against a fake pppd. QOVANE_FAKE_PPPD chooses its behaviour,
 * and it records what it was given in the file named by QOVANE_FAKE_PPPD_RECORD. Dial timers run
 * on a VirtualScheduler while the child process runs in real time, so tests advance virtual time
 * in poll steps. They read the outcome from dialState, the record and the runtime folder. Other
 * tests cover missing programs, the L2TP readiness check and DialRuntimeFolder's sweep of folders
 * left by earlier runs.
 */
#include "adapters/linux/PppDialer.h"
#include "adapters/linux/LinuxDialServices.h"
#include "engine/dial/DialEntryBuilder.h"
#include "tests/doubles/VirtualScheduler.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qovane {
namespace {

// The dialer's state machine against a stand-in for pppd that plays what the real one logs
// and how it exits; real dials need a kernel with PPP and run in the virtual machine tests.
class PppDialerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        record_ = dir_.filePath(QStringLiteral("record"));
        // This is set before any dial, so every pppd the tests start writes its record into this
        // test's temporary folder.
        qputenv("QOVANE_FAKE_PPPD_RECORD", record_.toLocal8Bit());
        programs_.pppd = QStringLiteral(QOVANE_FAKE_PPPD);
        // The pptp program and the /dev/ppp device only need to exist here, and /bin/true and
        // /dev/null pass the checks without doing anything.
        programs_.pptp = QStringLiteral("/bin/true");
        programs_.devicePpp = QStringLiteral("/dev/null");
    }
    void TearDown() override {
        // Clears both variables so that a later test in the same process does not inherit this
        // test's behaviour.
        qunsetenv("QOVANE_FAKE_PPPD");
        qunsetenv("QOVANE_FAKE_PPPD_RECORD");
    }

    std::unique_ptr<PppDialer> makeDialer() {
        // The runtime folder lies inside the temporary folder, so any dial folders still in it go
        // away with that folder.
        return std::make_unique<PppDialer>(scheduler_, DialRuntimeFolder(runtime()), programs_);
    }
    QString runtime() const { return dir_.filePath(QStringLiteral("run")); }

    DialHandle dial(PppDialer& dialer, const char* behaviour, bool strong = false) {
        // The fake pppd reads this variable when it starts, so it must be set before dial()
        // launches the process.
        qputenv("QOVANE_FAKE_PPPD", behaviour);
        const DialEntry entry = buildDialEntry(QStringLiteral("198.51.100.10"), DialProtocol::Pptp, strong, 1);
        // Zero means success for writeEntry, setCredentials and dial alike, and the entry name
        // ties the three calls together.
        EXPECT_EQ(dialer.writeEntry(QStringLiteral("1215101112045"), entry), 0u);
        EXPECT_EQ(dialer.setCredentials(QStringLiteral("1215101112045"), QStringLiteral("qvdemo"),
                                        QStringLiteral("Secret-Word-42")),
                  0u);
        const DialStart start =
            dialer.dial(QStringLiteral("1215101112045"), QStringLiteral("qvdemo"), QStringLiteral("Secret-Word-42"));
        EXPECT_EQ(start.error, 0u) << dialer.errorText(start.error).toStdString();
        return start.handle;
    }

    // Moves virtual time in the dialer's poll steps while the stand-in runs in real time, until
    // the recorded state satisfies the condition or a generous deadline passes.
    template <typename Condition> bool pollUntil(PppDialer& dialer, Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            // Each step fires whatever dialer poll is due, and the real sleep afterwards gives the
            // child process time to log and exit.
            scheduler_.advance(PppDialer::pollMs);
            if (condition(dialer.dialState()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool connects(PppDialer& dialer) {
        return pollUntil(dialer, [](const DialState& s) { return s.progress == DialProgress::Connected; });
    }
    bool endsWith(PppDialer& dialer, quint32 error) {
        return pollUntil(
            dialer, [&](const DialState& s) { return s.progress == DialProgress::Disconnected && s.error == error; });
    }
    QString recorded() const {
        QFile file(record_);
        // A missing record reads as empty, so line counts start from zero.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Lists only subfolders, one per dial, so an empty list means every dial has removed its own
    // folder.
    QStringList dialFolders() const { return QDir(runtime()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

    QTemporaryDir dir_;
    QString record_;
    PppPrograms programs_;
    VirtualScheduler scheduler_;
};

TEST_F(PppDialerTest, ConnectsReportsTheLinkAndHangsUp) {
    auto dialer = makeDialer();
    std::vector<QString> linkEvents;
    dialer->setOnLinkUp([&](const TunnelLink& link) {
        linkEvents.push_back(QStringLiteral("up ") + link.interfaceName + u' ' + link.clientAddress + u' ' +
                             link.serverAddress);
    });
    dialer->setOnLinkDown(
        [&](const TunnelLink& link) { linkEvents.push_back(QStringLiteral("down ") + link.interfaceName); });

    const DialHandle handle = dial(*dialer, "connect");
    ASSERT_TRUE(connects(*dialer));
    EXPECT_EQ(dialer->connectionStatus(handle), DialProgress::Connected);
    EXPECT_EQ(dialer->clientAddress(handle), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(dialer->statistics(handle));
    ASSERT_EQ(dialer->connections().size(), 1u);
    EXPECT_EQ(dialer->connections().front().entryName, QStringLiteral("1215101112045"));
    // At this point there is exactly one event: the up event, carrying the interface, the client
    // address and the server given in the entry.
    EXPECT_EQ(linkEvents, std::vector{QStringLiteral("up lo 127.0.0.1 198.51.100.10")});

    // The entry goes once the connection is up; the connection stays.
    EXPECT_EQ(dialer->deleteEntry(QStringLiteral("1215101112045")), 0u);
    EXPECT_EQ(dialer->connectionStatus(handle), DialProgress::Connected);

    EXPECT_EQ(dialer->hangUp(handle), 0u);
    // A requested hang-up ends with error 0, not with a failure code.
    ASSERT_TRUE(endsWith(*dialer, 0));
    EXPECT_EQ(dialer->connectionStatus(handle), DialProgress::Disconnected);
    EXPECT_TRUE(dialer->connections().empty());
    EXPECT_FALSE(dialer->statistics(handle));
    EXPECT_EQ(linkEvents.back(), QStringLiteral("down lo"));
    // Once the connection is down, the dial's folder is removed together with its options and
    // credentials.
    EXPECT_TRUE(dialFolders().isEmpty()) << dialFolders().join(u' ').toStdString();
}

// The password reaches pppd only through a file no one else can read, in a folder no one else
// can enter; never on the command line.
TEST_F(PppDialerTest, CredentialsStayPrivate) {
    auto dialer = makeDialer();
    const DialHandle handle = dial(*dialer, "connect");
    ASSERT_TRUE(connects(*dialer));
    const QString record = recorded();
    // The record holds the modes that pppd saw on the options file and on its folder.
    EXPECT_TRUE(record.contains(QStringLiteral("options-mode 600"))) << record.toStdString();
    EXPECT_TRUE(record.contains(QStringLiteral("folder-mode 700"))) << record.toStdString();
    EXPECT_TRUE(record.contains(QStringLiteral("password Secret-Word-42")));
    // A second occurrence would mean the password also appeared among pppd's arguments.
    EXPECT_EQ(record.count(QStringLiteral("Secret-Word-42")), 1) << "on the command line: " << record.toStdString();
    // Checks the runtime folder itself, not only the dial folder inside it.
    EXPECT_EQ(QFileInfo(runtime()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    dialer->hangUp(handle);
    ASSERT_TRUE(endsWith(*dialer, 0));
}

TEST_F(PppDialerTest, FailuresEndWithTheSystemsCodes) {
    struct Case {
        const char* behaviour;
        quint32 error;
    };
    // Each behaviour pairs with the code its dial must end with.
    for (const Case& c : {Case{"auth-fail", 691}, Case{"unreachable", 800}, Case{"drop-after-up", 619}}) {
        SCOPED_TRACE(c.behaviour);
        // Each case gets a fresh dialer, so no state from the previous failure carries over.
        auto dialer = makeDialer();
        const DialHandle handle = dial(*dialer, c.behaviour);
        ASSERT_TRUE(endsWith(*dialer, c.error))
            << "state " << int(dialer->dialState().progress) << " error " << dialer->dialState().error;
        EXPECT_NE(dialer->connectionStatus(handle), DialProgress::Connected);
        EXPECT_TRUE(dialer->connections().empty());
        // Failed dials also leave no folder behind.
        EXPECT_TRUE(dialFolders().isEmpty());
    }
}

// Without strong encryption a server that refuses MPPE is dialled once more without it; with
// strong encryption that refusal is the end.
TEST_F(PppDialerTest, MppeRefusedIsRetriedOnlyWhenEncryptionIsOptional) {
    {
        auto dialer = makeDialer();
        const DialHandle handle = dial(*dialer, "refuse-mppe");
        ASSERT_TRUE(connects(*dialer));
        // The first attempt requires MPPE and the server refuses it; a second attempt without MPPE
        // then connects.
        EXPECT_EQ(recorded().count(QStringLiteral("mppe required")), 1);
        EXPECT_EQ(recorded().count(QStringLiteral("mppe refused")), 1);
        dialer->hangUp(handle);
        ASSERT_TRUE(endsWith(*dialer, 0));
    }
    // Removing the record lets the strong case count its own lines from zero.
    QFile::remove(record_);
    auto dialer = makeDialer();
    dial(*dialer, "refuse-mppe", true);
    ASSERT_TRUE(endsWith(*dialer, 742));
    // Only one attempt is recorded: with strong encryption the refusal ends the dial with 742 and
    // no retry follows.
    EXPECT_EQ(recorded().count(QStringLiteral("mppe ")), 1);
}

TEST_F(PppDialerTest, PppdThatIgnoresTheHangUpIsKilledAfterTheGrace) {
    auto dialer = makeDialer();
    const DialHandle handle = dial(*dialer, "ignore-term");
    ASSERT_TRUE(connects(*dialer));
    dialer->hangUp(handle);
    // Real time passes here but virtual time does not, so the grace period has not elapsed and the
    // connection still shows as connected.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(dialer->connectionStatus(handle), DialProgress::Connected);
    // Moving virtual time past the grace period lets the dialer end the pppd that ignored the
    // hang-up by force.
    scheduler_.advance(PppCall::hangUpGraceMs);
    ASSERT_TRUE(endsWith(*dialer, 0));
}

TEST_F(PppDialerTest, MissingProgramsOrKernelSupportAreNamed) {
    struct Case {
        const char* name;
        // Each case changes one path in a copy of the shared programs, so the other paths stay
        // valid.
        void (*change)(PppPrograms&);
        const char* named;
    };
    const Case cases[] = {
        {"no pppd", [](PppPrograms& p) { p.pppd = QStringLiteral("/nonexistent/pppd"); }, "Debian package ppp"},
        {"no pptp", [](PppPrograms& p) { p.pptp = QStringLiteral("/nonexistent/pptp"); }, "pptp-linux"},
        {"no /dev/ppp", [](PppPrograms& p) { p.devicePpp = QStringLiteral("/nonexistent/ppp"); }, "ppp_generic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PppPrograms programs = programs_;
        c.change(programs);
        PppDialer dialer(scheduler_, DialRuntimeFolder(runtime()), programs);
        dialer.writeEntry(QStringLiteral("1"),
                          buildDialEntry(QStringLiteral("198.51.100.10"), DialProtocol::Pptp, 0, 1));
        dialer.setCredentials(QStringLiteral("1"), QStringLiteral("u"), QStringLiteral("p"));
        const DialStart start = dialer.dial(QStringLiteral("1"), QStringLiteral("u"), QStringLiteral("p"));
        // A failed start returns handle 0 with error 633, and errorText names what has to be
        // installed or loaded.
        EXPECT_EQ(start.handle, 0u);
        EXPECT_EQ(start.error, 633u);
        EXPECT_TRUE(dialer.errorText(start.error).contains(QLatin1String(c.named)))
            << dialer.errorText(start.error).toStdString();
    }
}

// Without xl2tpd, mode two cannot be dialled, so the connect falls back as it does where the
// dial-up service is not installed.
TEST_F(PppDialerTest, L2tpIsNotReadyWithoutXl2tpd) {
    PppPrograms programs = programs_;
    programs.xl2tpd = QStringLiteral("/nonexistent/xl2tpd");
    LinuxDialServices services(programs);
    // Only the xl2tpd path is missing; every other program path stays valid.
    EXPECT_EQ(services.l2tpReadiness(), L2tpReadiness::Unsupported);
}

// A client killed with a dial up leaves pppd and the credentials behind; the next start ends
// that pppd and removes the files.
TEST_F(PppDialerTest, NextStartEndsWhatACrashedRunLeft) {
    QDir().mkpath(runtime());
    // The folder gets owner-only permissions, like the dialer's own runtime folder.
    QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The stand-in started by hand plays the leftover pppd, recorded as a dial would record it.
    qputenv("QOVANE_FAKE_PPPD", "connect");
    const QString leftover = runtime() + QStringLiteral("/dial-1");
    QDir().mkpath(leftover);
    QFile options(leftover + QStringLiteral("/options"));
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    // The options file is written as a dial would write it, so the sweep finds the layout a
    // crashed run would leave.
    options.write("password \"left\"\nlogfile \"" + leftover.toUtf8() + "/ppp.log\"\n");
    options.close();
    ChildProcess orphan;
    // The process is started by hand rather than through a dialer, so no running client owns it.
    ASSERT_TRUE(orphan.start(programs_.pppd, {QStringLiteral("file"), options.fileName()}, leftover + "/out"));
    // The sweep finds the process to end through this recorded pid.
    DialRuntimeFolder::recordPids(leftover, {orphan.pid()});

    DialRuntimeFolder folder(runtime());
    // The sweep is given the pppd path and reports one leftover dial.
    EXPECT_EQ(folder.sweepLeftovers({programs_.pppd}), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The process does not stop at once, so the test waits up to ten seconds for it to exit.
    while (orphan.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(orphan.running());
    EXPECT_TRUE(dialFolders().isEmpty());
}

// Two clients may run at once; the second's start must not end the first one's dial.
TEST_F(PppDialerTest, DialsOfAClientStillRunningAreNotLeftovers) {
    QDir().mkpath(runtime() + QStringLiteral("/dial-7"));
    QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The forked child only waits for a signal, playing a client that is still alive.
    const pid_t otherClient = fork();
    if (otherClient == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(otherClient, 0);
    // The owner file names the living child, so the sweep has to keep dial-7.
    DialRuntimeFolder::writePrivateFile(runtime() + QStringLiteral("/dial-7/owner"), QByteArray::number(otherClient));
    DialRuntimeFolder folder(runtime());
    EXPECT_EQ(folder.sweepLeftovers({programs_.pppd}), 0);
    EXPECT_EQ(dialFolders(), QStringList{QStringLiteral("dial-7")});

    ::kill(otherClient, SIGKILL);
    // Reaping the child makes sure its pid no longer names a process, so the next sweep sees
    // dial-7's owner as gone.
    waitpid(otherClient, nullptr, 0);
    // The same folder now counts as a leftover and is removed.
    EXPECT_EQ(folder.sweepLeftovers({programs_.pppd}), 1);
    EXPECT_TRUE(dialFolders().isEmpty());
}

} // namespace
} // namespace qovane
