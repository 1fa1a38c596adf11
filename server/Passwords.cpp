/*
 * Hashes, checks and generates secrets. hashPassword draws a fresh salt and stores the PBKDF2
 * result with its count; passwordMatches re-derives with the record's own salt and count and
 * compares the bytes.
 */
#include "server/Passwords.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace qovane::service {
namespace {

constexpr int saltBytes = 16;
constexpr int keyBytes = 32;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              keyBytes);
}

} // namespace

PasswordRecord hashPassword(const QString& password, int iterations) {
    QByteArray salt(saltBytes, Qt::Uninitialized);
    // Fills the 16 bytes as four 32-bit words; hex encoding then gives 32 characters of salt and
    // 64 of hash.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), saltBytes / sizeof(quint32));
    return {QString::fromLatin1(derive(password, salt, iterations).toHex()), QString::fromLatin1(salt.toHex()),
            iterations};
}

bool passwordMatches(const PasswordRecord& record, const QString& password) {
    // A record with no iterations, such as a default-constructed one, never matches.
    if (record.iterations <= 0)
        return false;
    const QByteArray expected = QByteArray::fromHex(record.hashHex.toLatin1());
    const QByteArray actual = derive(password, QByteArray::fromHex(record.saltHex.toLatin1()), record.iterations);
    // A length mismatch returns at once; only the byte comparison below runs the full length
    // whatever position the bytes differ at.
    if (expected.size() != actual.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < actual.size(); ++i)
        difference |= static_cast<unsigned char>(expected.at(i) ^ actual.at(i));
    return difference == 0;
}

QString randomPassword(int length) {
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString password;
    password.reserve(length);
    for (int i = 0; i < length; ++i)
        password.append(alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size()))));
    return password;
}

} // namespace qovane::service
