#include "server/ServiceProgram.h"

#include <QCoreApplication>

#include <iostream>
#include <signal.h>

namespace {

// Blocks SIGTERM and SIGINT in every thread (the listener threads inherit the mask), so the
// main thread alone takes them from sigwait and can shut the listeners down in order.
sigset_t blockStopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

} // namespace

int main(int argc, char** argv) {
    const sigset_t stopSignals = blockStopSignals();
    // TLS answers go out through OpenSSL's write(), which raises SIGPIPE when a client has
    // hung up; that client's connection fails, the service goes on.
    signal(SIGPIPE, SIG_IGN);
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    qovane::service::AdminConsole console{std::cin, std::cout, std::cerr};
    return qovane::service::runServiceProgram(arguments, console, [&stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
    });
}
