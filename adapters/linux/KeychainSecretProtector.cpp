#include "adapters/linux/KeychainSecretProtector.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace qovane {
namespace {

const QString keyringService = QStringLiteral("qovane");
// One remembered password per desktop user, so a new one replaces the old in the keyring.
const QString rememberedKey = QStringLiteral("remembered-password");
const QByteArray referencePrefix = "keyring:";

// QtKeychain reports asynchronously; the callers here need the answer before going on.
void runToEnd(QKeychain::Job& job) {
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    loop.exec();
}

} // namespace

KeychainSecretProtector::KeychainSecretProtector() {
    QKeychain::ReadPasswordJob probe(keyringService);
    probe.setKey(QStringLiteral("availability-probe"));
    runToEnd(probe);
    available_ = probe.error() == QKeychain::NoError || probe.error() == QKeychain::EntryNotFound;
}

std::optional<QByteArray> KeychainSecretProtector::protect(const QString& secret) {
    if (!available_)
        return std::nullopt;
    QKeychain::WritePasswordJob job(keyringService);
    job.setKey(rememberedKey);
    job.setTextData(secret);
    runToEnd(job);
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return referencePrefix + rememberedKey.toLatin1();
}

std::optional<QString> KeychainSecretProtector::unprotect(const QByteArray& protectedValue) {
    if (!available_ || !protectedValue.startsWith(referencePrefix))
        return std::nullopt;
    QKeychain::ReadPasswordJob job(keyringService);
    job.setKey(QString::fromLatin1(protectedValue.mid(referencePrefix.size())));
    runToEnd(job);
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

} // namespace qovane
