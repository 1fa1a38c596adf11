/*
 * Hashes UTF-8 bytes with QCryptographicHash, returning lowercase hex digits as text.
 */
#include "protocol/Md5.h"

#include <QCryptographicHash>

namespace qovane {

QString md5Hex(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace qovane
