/*
 * Keeps one secret in the keyring through QtKeychain jobs that the coroutines await. isAvailable
 * probes once and caches the answer in available_, and protect and unprotect both check it first.
 * protect writes the secret under a fixed key and returns that key with a prefix as the value to
 * store. unprotect accepts only values with that prefix and reads back the key that follows it.
 */
#include "adapters/linux/KeychainSecretProtector.h"

#include <QFuture>
#include <QPromise>

#include <QCoroFuture>

#include <qt6keychain/keychain.h>

#include <memory>

namespace qovane {
namespace {

const QString keyringService = QStringLiteral("qovane");
// One remembered password per desktop user, so a new one replaces the old in the keyring.
const QByteArray referencePrefix = "keyring:";
const QString rememberedKey = QStringLiteral("remembered-password");

// Should QtKeychain report from inside start(), before anyone waits on its signal, the future
// keeps the report until it is awaited.
QFuture<void> startToEnd(QKeychain::Job& job) {
    // Shared so the promise lives as long as both the connected lambda and the returned future.
    auto finished = std::make_shared<QPromise<void>>();
    finished->start();
    // The job is the connection's context, so the connection ends when the job is destroyed.
    QObject::connect(&job, &QKeychain::Job::finished, &job, [finished] { finished->finish(); });
    // The jobs are locals on coroutine frames, so they must not delete themselves once finished.
    job.setAutoDelete(false);
    // Without a keyring the job fails rather than falling back to an unencrypted store.
    job.setInsecureFallback(false);
    job.start();
    return finished->future();
}

} // namespace

QCoro::Task<bool> KeychainSecretProtector::isAvailable() {
    if (available_)
        co_return *available_;
    QKeychain::ReadPasswordJob probe(keyringService);
    probe.setKey(QStringLiteral("availability-probe"));
    co_await startToEnd(probe);
    // EntryNotFound still means the keyring answered. Any other error marks it unavailable for the
    // rest of this object's life.
    available_ = probe.error() == QKeychain::NoError || probe.error() == QKeychain::EntryNotFound;
    co_return *available_;
}

QCoro::Task<std::optional<QByteArray>> KeychainSecretProtector::protect(QString secret) {
    if (!co_await isAvailable())
        co_return std::nullopt;
    QKeychain::WritePasswordJob job(keyringService);
    job.setKey(rememberedKey);
    job.setTextData(secret);
    co_await startToEnd(job);
    if (job.error() != QKeychain::NoError)
        co_return std::nullopt;
    // The settings receive the prefix and the key name, never the secret itself.
    co_return referencePrefix + rememberedKey.toLatin1();
}

QCoro::Task<std::optional<QString>> KeychainSecretProtector::unprotect(QByteArray protectedValue) {
    if (!protectedValue.startsWith(referencePrefix) || !co_await isAvailable())
        co_return std::nullopt;
    QKeychain::ReadPasswordJob job(keyringService);
    // Whatever follows the prefix is the key, so a value from protect reads back from the key it
    // was written under.
    job.setKey(QString::fromLatin1(protectedValue.mid(referencePrefix.size())));
    co_await startToEnd(job);
    if (job.error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job.textData();
}

} // namespace qovane
