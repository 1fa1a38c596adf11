/*
 * Starts a program with posix_spawn and tracks it by pid until waitpid reaps it; running,
 * terminate and kill poll for the exit first, so no signal goes to a pid already reaped. The
 * destructor kills a child that still runs and blocks until it is reaped. signalIfRunning checks a
 * foreign pid's executable through /proc before signalling it.
 */
#include "adapters/linux/ChildProcess.h"

#include <QFileInfo>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace qovane {

ChildProcess::~ChildProcess() {
    if (!running())
        return;
    kill();
    reap(0);
}

bool ChildProcess::start(const QString& program, const QStringList& arguments, const QString& outputFile) {
    // The byte arrays must outlive the spawn call because argv points into their storage;
    // posix_spawn runs argv[0] as a path and does not search PATH.
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray output = outputFile.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.constData(),
                                     O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600);
    // Standard error is made a copy of the output descriptor, so both streams land in the one file
    // in the order they are written.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The child gets its own process group, so a terminal's Ctrl-C reaches the client alone and
    // the client decides how its dials end.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An empty mask means the child starts with no signal blocked, whatever this process blocks.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Signals the client ignores or handles must reach the child at their defaults.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGCHLD})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    pid_t pid = 0;
    const int result = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0)
        return false;
    pid_ = pid;
    exited_ = false;
    exitCode_.reset();
    return true;
}

void ChildProcess::reap(int flags) {
    if (exited_ || pid_ <= 0)
        return;
    int status = 0;
    const pid_t reaped = waitpid(pid_, &status, flags);
    // With WNOHANG a zero answer means the child still runs; an error from waitpid also counts as
    // exited, leaving no exit code.
    if (reaped == 0)
        return;
    exited_ = true;
    if (reaped == pid_ && WIFEXITED(status))
        exitCode_ = WEXITSTATUS(status);
}

bool ChildProcess::running() {
    reap(WNOHANG);
    return !exited_;
}

void ChildProcess::terminate() {
    if (running())
        ::kill(pid_, SIGTERM);
}

void ChildProcess::kill() {
    if (running())
        ::kill(pid_, SIGKILL);
}

bool signalIfRunning(pid_t pid, const QStringList& programs, int signal) {
    // Refuses 0, 1 and negative pids, which kill would read as a process group, every process, or
    // init.
    if (pid <= 1)
        return false;
    // The executable's path must equal one of the given paths exactly.
    const QString executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (!programs.contains(executable))
        return false;
    return ::kill(pid, signal) == 0;
}

} // namespace qovane
