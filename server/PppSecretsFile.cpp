/*
 * Holds the issued credentials in memory under one mutex and mirrors them into the secrets file
 * after each change. open loads the service's block, and issue and endSession edit the list. Every
 * path ends in rewrite, which replaces the list with issued::current's result for the current time
 * and merges a freshly rendered block into the file's latest text.
 */
#include "server/PppSecretsFile.h"

#include "server/PppSecretsText.h"
#include "server/PrivateFile.h"

namespace qovane::service {

PppSecretsFile::PppSecretsFile(const QString& path, ErrorReport reportError)
    : path_(path), reportError_(std::move(reportError)) {}

bool PppSecretsFile::open(qint64 nowMs) {
    std::lock_guard guard(mutex_);
    try {
        // A read failure returns before any rewrite, so a file that exists but cannot be read is
        // left untouched.
        secrets_ = ppp::readBlock(readWholeFile(path_));
    } catch (const FileError& error) {
        reportError_(QStringLiteral("ppp secrets file: %1").arg(QString::fromUtf8(error.what())));
        return false;
    }
    return rewrite(nowMs);
}

void PppSecretsFile::issue(const QString& dialName, const QString& password, qint64 nowMs) {
    std::lock_guard guard(mutex_);
    issued::add(secrets_, {dialName, password, nowMs});
    rewrite(nowMs);
}

void PppSecretsFile::endSession(const QString& dialName, qint64 sessionStartMs, qint64 nowMs) {
    std::lock_guard guard(mutex_);
    if (issued::endSession(secrets_, dialName, sessionStartMs))
        rewrite(nowMs);
}

bool PppSecretsFile::rewrite(qint64 nowMs) {
    // Assigned before the write is tried, so the updated list stays in memory even when the file
    // cannot be replaced.
    secrets_ = issued::current(secrets_, nowMs);
    try {
        // Read afresh each time: the operator may have edited their own lines meanwhile.
        const QByteArray text = ppp::mergeBlock(readWholeFile(path_), ppp::renderBlock(secrets_));
        replaceFilePrivately(path_, text);
        return true;
    } catch (const FileError& error) {
        reportError_(QStringLiteral("ppp secrets file: %1").arg(QString::fromUtf8(error.what())));
        return false;
    } catch (const std::exception& error) {
        // Out of memory and the like: still never the caller's answer to break.
        reportError_(QStringLiteral("ppp secrets file %1 not written: %2").arg(path_, QString::fromUtf8(error.what())));
        return false;
    }
}

} // namespace qovane::service
