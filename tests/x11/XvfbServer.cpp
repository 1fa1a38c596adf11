/*
 * Starts a private Xvfb for a test and reads its display number from the server's standard output
 * (`-displayfd 1`). On any failure `displayName_` stays empty and `failure_` holds the reason. The
 * destructor stops the process, first politely and then by force.
 */
#include "tests/x11/XvfbServer.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

namespace qovane {

XvfbServer::XvfbServer() {
    // If no executable is found on PATH, the process is never started, so the destructor returns
    // at once.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        failure_ = QStringLiteral("Xvfb is not installed");
        return;
    }
    process_.setStandardErrorFile(QProcess::nullDevice());
    // -displayfd: the server writes its display number there once it accepts connections.
    process_.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("640x480x24")});
    QByteArray written;
    const QDeadlineTimer deadline(15000);
    // The number may arrive in pieces, so reading goes on until a newline. Each wait gets only the
    // time left, so the whole start takes at most 15 seconds, and a server that exits ends the
    // loop early.
    while (!written.contains('\n') && !deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
        process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        written += process_.readAllStandardOutput();
    }
    if (!written.contains('\n')) {
        failure_ = QStringLiteral("Xvfb did not report a display: ") + process_.errorString();
        return;
    }
    // For example, output "3\n" gives the display name ":3".
    displayName_ = QLatin1Char(':') + QString::fromLatin1(written.trimmed());
}

XvfbServer::~XvfbServer() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // A server that ignores terminate within 5 seconds is killed, then waited for again.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

} // namespace qovane
