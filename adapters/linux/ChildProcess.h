#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <optional>

namespace qovane {

// A program this process started and must reap itself. No event loop is involved: the dialer
// asks for the exit while the engine waits for a hang-up without dispatching anything.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running is killed and reaped, never left behind as a zombie.
    ~ChildProcess();

    // Standard input is /dev/null; standard output and error are appended to outputFile. The
    // environment is the process's own: no secret is ever put there or on the command line.
    // False when the program could not be started.
    bool start(const QString& program, const QStringList& arguments, const QString& outputFile);

    pid_t pid() const { return pid_; }
    bool running();
    // The exit status once the program has exited normally; nothing while it runs, after a
    // signal ended it, or when it never started.
    std::optional<int> exitCode() const { return exitCode_; }

    void terminate();
    void kill();

private:
    void reap(int flags);

    pid_t pid_ = 0;
    bool exited_ = true;
    std::optional<int> exitCode_;
};

// Signals a process only while it still runs one of the given programs, so a pid recorded by a
// crashed run that the system has since given to another program is left alone.
bool signalIfRunning(pid_t pid, const QStringList& programs, int signal);

} // namespace qovane
