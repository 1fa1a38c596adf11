/*
 * Runs one dial of a PPTP or L2TP line, and update() drives its progress. For PPTP, pppd is
 * started directly. For L2TP, xl2tpd is started once and asked for a call through its control
 * pipe, and the pppd it spawns is then found among the /proc entries. Each attempt rewrites the
 * options and log files in the setup folder. The pppd log, and for L2TP the xl2tpd log, are read
 * as they grow to learn when the link is up or why it failed. A failed attempt may retry with the
 * next MPPE setting; hangUp sends SIGTERM, and update escalates to SIGKILL after a grace period.
 */
#include "adapters/linux/PppCall.h"

#include "adapters/linux/DialRuntimeFolder.h"
#include "adapters/linux/Xl2tpdConfig.h"
#include "core/text/BoundedRead.h"

#include <QDir>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace qovane {
namespace {

// A sysfs value is one number on one line.
constexpr qint64 maxSysfsValueBytes = 64;

// Names the section in the xl2tpd configuration and is also sent in the "c" command on the control
// pipe, so both refer to the same entry.
const QString lacName = QStringLiteral("qovane");

bool interfaceUp(const QString& name) {
    // An empty name means pppd has not reported an interface yet. A name containing '/' would lead
    // outside /sys/class/net.
    if (name.isEmpty() || name.contains(u'/'))
        return false;
    QFile flags(QStringLiteral("/sys/class/net/%1/flags").arg(name));
    if (!flags.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    // The flags are parsed as hexadecimal, and bit 0 is IFF_UP; for example, 0x1003 has it set.
    const uint value = readAtMost(flags, maxSysfsValueBytes).value_or(QByteArray()).trimmed().toUInt(&ok, 16);
    return ok && (value & 0x1) != 0; // IFF_UP
}

// pppd started by xl2tpd is not this process's child, so it is found by its parent.
pid_t childRunning(pid_t parent, const QString& program) {
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray text = stat.read(512);
        // Skipping past the last ')' and the following blank makes fields[0] the state and
        // fields[1] the parent pid. For "42 (pppd) S 17 ...", fields[1] is "17".
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == parent && signalIfRunning(pid, {program}, 0))
            return pid;
    }
    // 0 means no match. Callers treat l2tpPppd_ == 0 as not found yet.
    return 0;
}

void appendNew(QFile& file, PppLogReader& reader) {
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly))
        return;
    // The file stays open between calls, so each read continues where the last one stopped and
    // only new text is fed, at most 256 KiB per call.
    const QByteArray appended = file.read(256 * 1024);
    if (!appended.isEmpty())
        reader.feed(appended);
}

} // namespace

PppCall::PppCall(Setup setup)
    : setup_(std::move(setup)), kind_(tunnelKindOf(setup_.entry)), attempts_(mppeAttempts(setup_.entry)) {
    pppLogFile_.setFileName(setup_.folder + QStringLiteral("/ppp.log"));
    tunnelLogFile_.setFileName(setup_.folder + QStringLiteral("/xl2tpd.log"));
}

PppCall::~PppCall() {
    // The L2TP pppd is not held by pppd_ or xl2tpd_, so it is killed here by its pid.
    if (l2tpPppd_ != 0)
        signalIfRunning(l2tpPppd_, {setup_.pppd}, SIGKILL);
}

bool PppCall::start() {
    if (kind_ == TunnelKind::L2tp && !startXl2tpd())
        return false;
    return startAttempt();
}

bool PppCall::startXl2tpd() {
    const QString config = xl2tpdConfigText(lacName, setup_.entry.serverAddress, setup_.folder + "/options");
    // An empty configuration means the server address could not be written into it.
    if (config.isEmpty()) {
        failure_ = QStringLiteral("the line's address cannot be dialled: %1").arg(setup_.entry.serverAddress);
        return false;
    }
    const QString configFile = setup_.folder + QStringLiteral("/xl2tpd.conf");
    const QString secretsFile = setup_.folder + QStringLiteral("/l2tp-secrets");
    if (!DialRuntimeFolder::writePrivateFile(configFile, config.toUtf8()) ||
        !DialRuntimeFolder::writePrivateFile(secretsFile, QByteArray())) {
        failure_ = QStringLiteral("cannot write to %1").arg(setup_.folder);
        return false;
    }
    const QStringList arguments{QStringLiteral("-D"),
                                QStringLiteral("-c"),
                                configFile,
                                QStringLiteral("-p"),
                                setup_.folder + QStringLiteral("/xl2tpd.pid"),
                                QStringLiteral("-C"),
                                setup_.folder + QStringLiteral("/control"),
                                QStringLiteral("-s"),
                                secretsFile};
    if (!xl2tpd_.start(setup_.xl2tpd, arguments, tunnelLogFile_.fileName())) {
        failure_ = QStringLiteral("%1 cannot be started (Debian package xl2tpd)").arg(setup_.xl2tpd);
        return false;
    }
    recordPids();
    return true;
}

bool PppCall::startAttempt() {
    // The reader and the file are reset so that facts from the previous attempt do not carry over,
    // and reading restarts at the start of the newly emptied log.
    pppLog_ = PppLogReader();
    pppLogFile_.close();
    const QString logFile = pppLogFile_.fileName();
    PppRun run;
    run.user = setup_.user;
    run.password = setup_.password;
    run.mppe = attempts_[attempt_];
    run.logFile = logFile;
    // For example, "qovane-1234-2" for process 1234 and handle 2.
    run.linkName = QStringLiteral("qovane-%1-%2").arg(getpid()).arg(setup_.handle);
    run.pptpProgram = setup_.pptp;
    const QString options = pppOptionsText(setup_.entry, run);
    if (options.isEmpty()) {
        failure_ = QStringLiteral("the line's address or the credentials cannot be passed to pppd safely");
        return false;
    }
    const QString optionsFile = setup_.folder + QStringLiteral("/options");
    if (!DialRuntimeFolder::writePrivateFile(optionsFile, options.toUtf8()) ||
        !DialRuntimeFolder::writePrivateFile(logFile, QByteArray())) {
        failure_ = QStringLiteral("cannot write to %1").arg(setup_.folder);
        return false;
    }
    if (kind_ == TunnelKind::L2tp) {
        // Here xl2tpd starts pppd itself, reading the options file written just above. Clearing
        // callRequested_ makes update send a new "c" command for this attempt.
        callRequested_ = false;
        l2tpPppd_ = 0;
        return true;
    }
    const QStringList arguments{QStringLiteral("file"), optionsFile, QStringLiteral("nodetach")};
    if (!pppd_.start(setup_.pppd, arguments, setup_.folder + QStringLiteral("/pppd.out"))) {
        failure_ = QStringLiteral("%1 cannot be started (Debian package ppp)").arg(setup_.pppd);
        return false;
    }
    recordPids();
    return true;
}

void PppCall::recordPids() {
    QList<qint64> pids;
    for (const pid_t pid : {pppd_.pid(), xl2tpd_.pid(), l2tpPppd_})
        if (pid > 0)
            pids.append(pid);
    DialRuntimeFolder::recordPids(setup_.folder, pids);
}

bool PppCall::requestL2tpCall() {
    const QByteArray control = QFile::encodeName(setup_.folder + QStringLiteral("/control"));
    // Without a reader (xl2tpd still starting) the open fails at once instead of blocking.
    const int fd = open(control.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray command = "c " + lacName.toLatin1() + '\n';
    // A short write counts as failure; callRequested_ then stays false, and the next update tries
    // again.
    const bool written = write(fd, command.constData(), size_t(command.size())) == command.size();
    close(fd);
    return written;
}

void PppCall::findL2tpPppd() {
    // The search runs only after the call has been requested, and it stops once a pid has been
    // found.
    if (l2tpPppd_ != 0 || !callRequested_ || xl2tpd_.pid() <= 0)
        return;
    l2tpPppd_ = childRunning(xl2tpd_.pid(), setup_.pppd);
    if (l2tpPppd_ != 0)
        recordPids();
}

void PppCall::readLogs() {
    appendNew(pppLogFile_, pppLog_);
    if (kind_ == TunnelKind::L2tp)
        appendNew(tunnelLogFile_, tunnelLog_);
}

bool PppCall::pppdRunning() {
    if (kind_ == TunnelKind::Pptp)
        return pppd_.running();
    if (l2tpPppd_ != 0)
        return signalIfRunning(l2tpPppd_, {setup_.pppd}, 0);
    // Until xl2tpd has started pppd, the attempt lives as long as the tunnel may still come.
    return xl2tpd_.running() && !tunnelLog_.facts().tunnelGaveUp;
}

PppCall::Change PppCall::update(const QDateTime& now) {
    if (ended_)
        return Change::None;
    readLogs();
    // Once the grace period has passed, anything still running is killed.
    if (hangingUp_ && now >= killAt_) {
        pppd_.kill();
        xl2tpd_.kill();
        if (l2tpPppd_ != 0)
            signalIfRunning(l2tpPppd_, {setup_.pppd}, SIGKILL);
    }
    if (kind_ == TunnelKind::L2tp && !hangingUp_ && xl2tpd_.running()) {
        if (!callRequested_)
            callRequested_ = requestL2tpCall();
        findL2tpPppd();
    }
    if (!pppdRunning())
        return endAttempt(now);

    const PppLogFacts& facts = pppLog_.facts();
    if (hangingUp_ || up_)
        return Change::None;
    // Connected needs both an address logged by pppd and its interface being up.
    if (!facts.localAddress.isEmpty() && interfaceUp(facts.interfaceName)) {
        up_ = true;
        state_ = {DialProgress::Connected, 0};
        return Change::LinkUp;
    }
    if (facts.linkStarted)
        state_ = {DialProgress::Authenticating, 0};
    return Change::None;
}

PppCall::Change PppCall::endAttempt(const QDateTime& now) {
    readLogs();
    // Taken before any retry, so a retry's newly started programs do not change what this call
    // decides.
    const bool programsGone = !pppdRunning() && !xl2tpd_.running();
    if (!hangingUp_ && state_.progress != DialProgress::Disconnected) {
        const std::optional<int> exitCode = kind_ == TunnelKind::Pptp ? pppd_.exitCode() : std::nullopt;
        PppLogFacts facts = pppLog_.facts();
        facts.tunnelGaveUp = tunnelLog_.facts().tunnelGaveUp;
        // A retry is made only if the link never came up, another MPPE setting is left, and the
        // failure looks MPPE-related. For L2TP, xl2tpd must also still run, because the new
        // attempt needs it. If startAttempt fails, the attempt falls through to Disconnected.
        if (!up_ && attempt_ + 1 < attempts_.size() && shouldRetryWithoutMppe(exitCode, facts) &&
            (kind_ == TunnelKind::Pptp || xl2tpd_.running())) {
            ++attempt_;
            if (startAttempt())
                return Change::None;
        }
        // Disconnected is set once, and the guard above keeps later calls from overwriting its
        // failure code.
        state_ = {DialProgress::Disconnected, pppFailureCode(exitCode, facts, up_)};
    }
    if (!programsGone) {
        // The outcome is known; what is left of the dial (xl2tpd, the tunnel) is ended now.
        if (!hangingUp_)
            hangUp(now);
        return Change::None;
    }
    ended_ = true;
    // A hang-up the caller asked for ends with code 0 unless a failure was already recorded.
    if (hangingUp_ && state_.progress != DialProgress::Disconnected)
        state_ = {DialProgress::Disconnected, 0};
    return Change::Ended;
}

void PppCall::hangUp(const QDateTime& now) {
    // Repeated calls neither resend signals nor move the deadline.
    if (hangingUp_ || ended_)
        return;
    hangingUp_ = true;
    killAt_ = now.addMSecs(hangUpGraceMs);
    pppd_.terminate();
    if (l2tpPppd_ != 0)
        signalIfRunning(l2tpPppd_, {setup_.pppd}, SIGTERM);
    xl2tpd_.terminate();
}

} // namespace qovane
