#include "core/ports/RouteAddress.h"

#include <QStringList>

namespace qovane {

quint32 routeValueFromText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    quint32 value = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        bool readable = false;
        const int number = i < parts.size() ? parts.at(i).toInt(&readable, 10) : 0;
        // Unsigned arithmetic keeps only the low byte of the number in the top byte, as a
        // 32-bit shift of any integer would.
        value = readable ? (value >> 8) | (quint32(number) << 24) : 0;
    }
    return value;
}

QString routeValueToText(quint32 value) {
    QStringList octets;
    for (int shift = 0; shift < 32; shift += 8)
        octets.append(QString::number((value >> shift) & 0xFF));
    return octets.join(QLatin1Char('.'));
}

} // namespace qovane
