/*
 * Entry point of the helper. It parses options, makes the state and runtime folders private, and
 * ends dials a crashed earlier run left. It then wires the Linux route, DNS, IPv6 and dial
 * adapters into the MachineNetwork every session shares. It recovers earlier sessions' changes
 * before registering the object and taking the service name, so no client call arrives first.
 * Last, it sets up the idle exit and runs the event loop.
 */
#include "adapters/dbus/HelperWire.h"
#include "adapters/linux/DialRuntimeFolder.h"
#include "adapters/linux/LinuxDialServices.h"
#include "adapters/linux/NetlinkIpv6Blocker.h"
#include "adapters/linux/NetlinkRouteTable.h"
#include "adapters/linux/PppDialer.h"
#include "adapters/linux/ResolvConfDnsConfig.h"
#include "adapters/qt/QtScheduler.h"
#include "helper/HelperObject.h"
#include "helper/IdleExit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>

#include <cstdio>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace qovane {
namespace {

// Defaults that stand when an option is not given.
struct HelperOptions {
    QString busAddress; // empty: the system bus
    QString stateFolder = QStringLiteral("/var/lib/qovane-helper");
    QString runtimeFolder = QStringLiteral("/run/qovane-helper");
    int idleExitSeconds = 60;
};

int fail(const QString& message) {
    std::fprintf(stderr, "qovane-helper: %s\n", qPrintable(message));
    return 1;
}

// Answers nullopt only for a bad --idle-exit; for --help or an unknown option, process prints and
// ends the program itself.
std::optional<HelperOptions> parseOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Changes routes and DNS and dials for Qovane clients."));
    parser.addHelpOption();
    const QCommandLineOption bus(QStringLiteral("bus"),
                                 QStringLiteral("Serve on the bus at ADDRESS, not the system bus."),
                                 QStringLiteral("ADDRESS"));
    const QCommandLineOption state(QStringLiteral("state-dir"),
                                   QStringLiteral("Keep the record of clients' changes in DIR."),
                                   QStringLiteral("DIR"));
    const QCommandLineOption runtime(QStringLiteral("runtime-dir"),
                                     QStringLiteral("Keep the dials' private files in DIR."), QStringLiteral("DIR"));
    const QCommandLineOption idle(QStringLiteral("idle-exit"),
                                  QStringLiteral("Leave after SECONDS without clients (0: stay)."),
                                  QStringLiteral("SECONDS"));
    parser.addOptions({bus, state, runtime, idle});
    parser.process(arguments);
    HelperOptions options;
    // The value of an unset option is empty, which connectToBus takes as the system bus.
    options.busAddress = parser.value(bus);
    if (parser.isSet(state))
        options.stateFolder = parser.value(state);
    if (parser.isSet(runtime))
        options.runtimeFolder = parser.value(runtime);
    if (parser.isSet(idle)) {
        bool isNumber = false;
        options.idleExitSeconds = parser.value(idle).toInt(&isNumber);
        // "abc" or "-5" are refused; "0" is accepted and means the helper stays.
        if (!isNumber || options.idleExitSeconds < 0)
            return std::nullopt;
    }
    return options;
}

// Only root reaches into these: the journals name the machine's routes, and the dial folders
// hold the clients' line credentials while they dial.
bool makePrivateFolder(const QString& path) {
    // The mkpath result is not checked; chmod sets owner-only access, and stat confirms a
    // directory owned by the effective user, so a folder owned by anyone else fails.
    QDir().mkpath(path);
    struct stat status {};
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0 &&
           ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid();
}

// Dials a crashed helper left: their pppd and xl2tpd end, their private files go.
void sweepEarlierDials(const QString& runtimeFolder, const PppPrograms& programs) {
    const QDir folder(runtimeFolder);
    // Each subfolder is taken as one earlier session's dial folder; symbolic links are not listed.
    for (const QString& session : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        DialRuntimeFolder(folder.filePath(session)).sweepLeftovers({programs.pppd, programs.xl2tpd, programs.pptp});
        // Removed only after its leftover processes were swept.
        QDir(folder.filePath(session)).removeRecursively();
    }
}

QDBusConnection connectToBus(const QString& address) {
    if (address.isEmpty())
        return QDBusConnection::systemBus();
    return QDBusConnection::connectToBus(address, QStringLiteral("qovane-helper"));
}

} // namespace
} // namespace qovane

int main(int argc, char* argv[]) {
    using namespace qovane;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qovane-helper"));
    const std::optional<HelperOptions> options = parseOptions(QCoreApplication::arguments());
    if (!options)
        return fail(QStringLiteral("--idle-exit takes a number of seconds"));
    if (!makePrivateFolder(options->stateFolder) || !makePrivateFolder(options->runtimeFolder))
        return fail(QStringLiteral("cannot make the private folders ") + options->stateFolder +
                    QStringLiteral(" and ") + options->runtimeFolder);

    // One set of program paths serves the sweep, the dial services and every dialer, so all of
    // them use the same binaries.
    const PppPrograms programs;
    sweepEarlierDials(options->runtimeFolder, programs);
    QtScheduler scheduler;
    NetlinkRouteTable routes;
    ResolvConfDnsConfig dns;
    NetlinkIpv6Blocker ipv6;
    LinuxDialServices dialServices(programs);
    const QString runtimeFolder = options->runtimeFolder;
    // The adapters are locals declared before the helper, so they outlive it.
    MachineNetwork machine{
        routes, dns, ipv6, dialServices,
        [&scheduler, runtimeFolder, programs](const QString& sessionId, TunnelLinkHooks hooks) {
            // Each session dials from its own subfolder runtimeFolder/<sessionId>, which
            // sweepEarlierDials treats as one session on the next start.
            auto dialer = std::make_unique<PppDialer>(
                scheduler, DialRuntimeFolder(runtimeFolder + QLatin1Char('/') + sessionId), programs);
            // A client that left gets its dials ended within a second of its leaving.
            dialer->setClosingGraceMs(1000);
            // Link events go on to the hooks, which lead them to the session's tunnel routes.
            dialer->setOnLinkUp(
                [hooks](const TunnelLink& link) { hooks.linkUp(link.interfaceName, link.serverAddress); });
            dialer->setOnLinkDown([hooks](const TunnelLink& link) { hooks.linkDown(link.interfaceName); });
            return std::unique_ptr<Dialer>(std::move(dialer));
        }};

    QDBusConnection bus = connectToBus(options->busAddress);
    // A connection object comes back even on failure; isConnected tells which, and lastError gives
    // the reason.
    if (!bus.isConnected())
        return fail(QStringLiteral("cannot reach the bus: ") + bus.lastError().message());
    HelperObject helper(bus, machine, options->stateFolder);
    helper.recoverEarlierSessions();
    if (!bus.registerVirtualObject(QString::fromLatin1(helper_wire::objectPath), &helper) ||
        !bus.registerService(QString::fromLatin1(helper_wire::serviceName)))
        return fail(QStringLiteral("cannot take the name ") + QLatin1String(helper_wire::serviceName) +
                    QStringLiteral(": ") + bus.lastError().message());
    // Made after the name is taken, so its first countdown starts once clients can already reach
    // the helper.
    IdleExit idleExit(helper, options->idleExitSeconds);
    return QCoreApplication::exec();
}
