/*
 * Tests WinDialServices and the network service host lookup it relies on. WinDialServices reads
 * and sets a ProhibitIpSec number under a parameters key, and restarts a fixed list of services.
 * The fixture points DialServiceParameters at a per-process scratch key under HKEY_CURRENT_USER;
 * SetUp deletes it, so it is absent until a test creates it. RecordingServiceControl stands in for
 * the system steps and logs each one with the virtual time it was taken at. Advancing a
 * VirtualScheduler then shows the order and timing of the restart coroutine. The last tests check
 * how a host is recognised from its program and command line, which process is picked, and reading
 * a process's command line.
 */
#include "adapters/windows/WinDialServices.h"
#include "adapters/windows/ServiceRestart.h"
#include "tests/doubles/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QStringList>

#include <windows.h>

#include <map>
#include <memory>
#include <optional>

namespace qovane {
namespace {

const wchar_t* wide(const QString& text) {
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

// The dial-up service's parameters in a key of the test's own under the current user; removed
// afterwards, with whatever a test created below it.
class WinDialServicesTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps runs of the test program that happen at the same time apart.
        base_ = QStringLiteral("Software\\QovaneTests\\WinDialServices-%1").arg(GetCurrentProcessId());
        parameters_ = {DialServiceParameters::Root::CurrentUser, base_ + QStringLiteral("\\Parameters")};
        // Clears leftovers from an earlier run, so the parameters key starts absent; the
        // Unsupported test depends on that.
        RegDeleteTreeW(HKEY_CURRENT_USER, wide(base_));
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, wide(base_));
        // Left while another test program still has keys below it.
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QovaneTests");
    }

    void createParameters() {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, wide(parameters_.path), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    void storeValue(DWORD type, const QByteArray& data) {
        createParameters();
        // Creates the key if needed, then stores ProhibitIpSec with the exact type and bytes
        // given.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, wide(parameters_.path), L"ProhibitIpSec", type, data.constData(),
                                  DWORD(data.size())),
                  ERROR_SUCCESS);
    }

    bool parametersExist() const {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(parameters_.path), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    // The stored value when it is a number.
    std::optional<DWORD> storedNumber() const {
        DWORD value = 0;
        DWORD size = sizeof value;
        // RRF_RT_REG_DWORD makes any other type fail, so a value of the wrong type reads as
        // nullopt.
        if (RegGetValueW(HKEY_CURRENT_USER, wide(parameters_.path), L"ProhibitIpSec", RRF_RT_REG_DWORD, nullptr, &value,
                         &size) != ERROR_SUCCESS)
            return std::nullopt;
        return value;
    }

    // A DWORD's 4 bytes in native order, as REG_DWORD stores them.
    static QByteArray number(DWORD value) { return QByteArray(reinterpret_cast<const char*>(&value), sizeof value); }

    QString base_;
    DialServiceParameters parameters_;
};

// Records the restart's system steps instead of acting on the system, with the virtual time
// each was taken at, into a list the test owns (it outlives the services under test).
class RecordingServiceControl final : public ServiceControl {
public:
    RecordingServiceControl(VirtualScheduler& clock, std::optional<quint32> host, QStringList& steps)
        : steps(steps), clock_(clock), host_(host) {}

    // nullopt means no host was found; the restart then does nothing but store the setting.
    std::optional<quint32> findNetworkServiceHost() override { return host_; }
    void endProcess(quint32 processId) override { steps << QStringLiteral("end %1 at %2").arg(processId).arg(now()); }
    void startService(const QString& name) override { steps << QStringLiteral("start %1 at %2").arg(name).arg(now()); }
    // This step is logged without a time.
    void enableDebugPrivilege() override { steps << QStringLiteral("debug privilege"); }

    QStringList& steps;

private:
    qint64 now() const { return clock_.elapsedMs(); }

    VirtualScheduler& clock_;
    std::optional<quint32> host_;
};

TEST_F(WinDialServicesTest, ReadinessFollowsTheStoredSetting) {
    struct Case {
        const char* name;
        std::optional<std::pair<DWORD, QByteArray>> value; // nothing: the key exists without it
        L2tpReadiness readiness;
    };
    // Only a REG_DWORD of exactly 4 bytes equal to 1 is Ready; 0, 2 or no value need a restart;
    // any other type or size is Unreadable.
    const Case cases[] = {
        {"no value", std::nullopt, L2tpReadiness::NeedsRestart},
        {"number 1", std::pair(DWORD(REG_DWORD), number(1)), L2tpReadiness::Ready},
        {"number 0", std::pair(DWORD(REG_DWORD), number(0)), L2tpReadiness::NeedsRestart},
        {"number 2", std::pair(DWORD(REG_DWORD), number(2)), L2tpReadiness::NeedsRestart},
        {"text 1", std::pair(DWORD(REG_SZ), QByteArray("1\0\0\0", 4)), L2tpReadiness::Unreadable},
        {"64-bit number 1", std::pair(DWORD(REG_QWORD), QByteArray("\1\0\0\0\0\0\0\0", 8)), L2tpReadiness::Unreadable},
        {"four bytes of binary", std::pair(DWORD(REG_BINARY), number(1)), L2tpReadiness::Unreadable},
        {"short number", std::pair(DWORD(REG_DWORD), QByteArray("\1", 1)), L2tpReadiness::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a freshly created key holding no value.
        RegDeleteTreeW(HKEY_CURRENT_USER, wide(base_));
        createParameters();
        if (c.value)
            storeValue(c.value->first, c.value->second);
        EXPECT_EQ(WinDialServices(parameters_).l2tpReadiness(), c.readiness);
    }
}

TEST_F(WinDialServicesTest, WithoutTheDialUpServicesKeyL2tpIsUnsupportedAndNothingIsCreated) {
    WinDialServices services(parameters_);
    EXPECT_EQ(services.l2tpReadiness(), L2tpReadiness::Unsupported);
    // With the key missing, allowing L2TP must not create it.
    services.allowL2tpWithoutIpSec();
    EXPECT_FALSE(parametersExist());
    EXPECT_EQ(services.l2tpReadiness(), L2tpReadiness::Unsupported);
}

TEST_F(WinDialServicesTest, AllowingL2tpStoresTheNumberOverWhateverWasThere) {
    // Both an old DWORD 0 and a REG_SZ are replaced by the DWORD 1; the second pass reuses the key
    // the first left.
    for (const auto& [type, data] :
         {std::pair(DWORD(REG_DWORD), number(0)), std::pair(DWORD(REG_SZ), QByteArray("x\0", 2))}) {
        storeValue(type, data);
        WinDialServices services(parameters_);
        services.allowL2tpWithoutIpSec();
        EXPECT_EQ(storedNumber(), 1u);
        EXPECT_EQ(services.l2tpReadiness(), L2tpReadiness::Ready);
    }
}

TEST_F(WinDialServicesTest, RestartCreatesTheSettingEndsTheHostAndStartsEachServiceTwice) {
    VirtualScheduler clock;
    QStringList steps;
    // 612 is the host process id the recording control hands back.
    WinDialServices services(parameters_, std::make_unique<RecordingServiceControl>(clock, 612, steps));

    QCoro::Task<> restart = services.restartDialServices(clock);
    // The setting is stored before the coroutine first suspends.
    EXPECT_EQ(storedNumber(), 1u) << "the missing key is created";
    // Starts run from 0 to 6000 ms, each service twice, one second apart. Ten seconds of settling
    // follows, so the task finishes at exactly 16000 ms, not at 15999.
    clock.advance(15999);
    EXPECT_FALSE(restart.isReady()) << "six starts a second apart, then ten seconds to settle";
    clock.advance(1);
    EXPECT_TRUE(restart.isReady());

    QStringList expected{QStringLiteral("end 612 at 0")};
    qint64 at = 0;
    for (const char* name : {"AudioSrv", "CryptSvc", "RasMan", "Dhcp", "lanmanworkstation", "netman"}) {
        expected << QStringLiteral("start %1 at %2").arg(QLatin1String(name)).arg(at);
        at += 1000;
        expected << QStringLiteral("start %1 at %2").arg(QLatin1String(name)).arg(at);
    }
    // The list is compared whole, so no step beyond these, not even the debug privilege, may be
    // logged.
    EXPECT_EQ(steps, expected);
}

TEST_F(WinDialServicesTest, RestartWithoutANetworkServiceHostOnlyStoresTheSetting) {
    VirtualScheduler clock;
    QStringList steps;
    WinDialServices services(parameters_, std::make_unique<RecordingServiceControl>(clock, std::nullopt, steps));

    QCoro::Task<> restart = services.restartDialServices(clock);
    // Without a host the task is finished at once, with no virtual time passed.
    EXPECT_TRUE(restart.isReady()) << "no pause without a restart";
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(storedNumber(), 1u);
}

TEST_F(WinDialServicesTest, ARestartOutlivingItsServicesStartsNothingMore) {
    VirtualScheduler clock;
    QStringList steps;
    std::optional<QCoro::Task<>> restart;
    {
        WinDialServices services(parameters_, std::make_unique<RecordingServiceControl>(clock, 612, steps));
        restart = services.restartDialServices(clock);
        // At 1500 ms AudioSrv has been started twice and CryptSvc once; the services are then
        // destroyed.
        clock.advance(1500);
    }
    clock.advance(20000);
    // Nothing more is started after the services go, although 20000 ms more pass.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("end 612 at 0"), QStringLiteral("start AudioSrv at 0"),
                                  QStringLiteral("start AudioSrv at 1000"), QStringLiteral("start CryptSvc at 1000")}));
    // The outliving task still finishes instead of hanging.
    EXPECT_TRUE(restart->isReady());
}

TEST(ServiceRestart, TheNetworkServiceHostIsKnownByProgramAndServiceGroup) {
    struct Case {
        const char* program;
        const char* commandLine;
        bool host;
    };
    // The program name must be exactly svchost.exe in any case. The service group after -k is
    // matched case-sensitively, so NetSvcs fails while netsvcs and netsvc pass.
    const Case cases[] = {
        {"svchost.exe", "C:\\Windows\\system32\\svchost.exe -k netsvcs -p", true},
        {"SvcHost.EXE", "C:\\Windows\\System32\\svchost.exe -k netsvcs", true},
        {"svchost.exe", "svchost.exe -k netsvc", true},
        {"svchost.exe", "svchost.exe -k NetSvcs", false},
        {"svchost.exe", "svchost.exe -k LocalServiceNetworkRestricted", false},
        {"svchost.exe", "", false},
        {"mysvchost.exe", "mysvchost.exe -k netsvcs", false},
        {"svchost.exe.bak", "svchost.exe -k netsvcs", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(isNetworkServiceHost(QString::fromLatin1(c.program), QString::fromLatin1(c.commandLine)), c.host);
    }
}

TEST(ServiceRestart, TheFirstHostInSnapshotOrderIsChosenReadingOnlyServiceHosts) {
    const std::vector<ProcessEntry> processes{{4, QStringLiteral("System")},
                                              {600, QStringLiteral("svchost.exe")},
                                              {700, QStringLiteral("explorer.exe")},
                                              {800, QStringLiteral("svchost.exe")},
                                              {900, QStringLiteral("svchost.exe")}};
    const std::map<quint32, QString> commandLines{{600, QStringLiteral("svchost.exe -k DcomLaunch")},
                                                  {700, QStringLiteral("explorer.exe -k netsvcs")},
                                                  {800, QStringLiteral("svchost.exe -k netsvcs -p -s Schedule")},
                                                  {900, QStringLiteral("svchost.exe -k netsvcs")}};
    std::vector<quint32> read;
    // Logs each id whose command line is read; at() throws for an id with no entry, so reading one
    // would fail the test.
    const auto commandLineOf = [&](quint32 id) {
        read.push_back(id);
        return commandLines.at(id);
    };
    // 600 is read and rejected, and 800 is taken, so 900 is never read. explorer.exe is skipped by
    // name even though its command line has netsvcs.
    EXPECT_EQ(firstNetworkServiceHost(processes, commandLineOf), 800u);
    EXPECT_EQ(read, (std::vector<quint32>{600, 800}));
    // A snapshot with no svchost.exe gives nullopt without reading anything.
    EXPECT_EQ(firstNetworkServiceHost({{4, QStringLiteral("System")}}, commandLineOf), std::nullopt);
}

TEST(ServiceRestart, ReadsTheCommandLineOfARunningProcess) {
    // This process is one the reader may look into; its own view of its command line is known.
    EXPECT_EQ(readProcessCommandLine(GetCurrentProcessId()), QString::fromWCharArray(GetCommandLineW()));
    // An id no running process is expected to hold reads as an empty string.
    EXPECT_EQ(readProcessCommandLine(0xFFFFFFF0), QString());
}

} // namespace
} // namespace qovane
