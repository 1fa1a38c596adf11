/*
 * Builds the digit strings that name a dial entry and identify a session from the local time.
 */
#include "engine/dial/SessionIdentifiers.h"

namespace qovane {

QString timeStampDigits(const QTime& time) {
    // At 9:05:07.003 the digits are "9", "5", "7" and "03", giving "95703".
    return QString::number(time.hour()) + QString::number(time.minute()) + QString::number(time.second()) +
           QStringLiteral("%1").arg(time.msec(), 2, 10, QLatin1Char('0'));
}

QString dialEntryNameAt(const QDateTime& localTime) {
    // On 3 January at that time the entry name is "0103" followed by "95703".
    return localTime.toString(QStringLiteral("MMdd")) + timeStampDigits(localTime.time());
}

QString sessionUniqueIdAt(const QDateTime& localTime, const std::function<int()>& randomDigit) {
    QString id = localTime.toString(QStringLiteral("yyyy")) + dialEntryNameAt(localTime);
    for (int i = 0; i < 8; ++i)
        id += QString::number(randomDigit());
    return id;
}

} // namespace qovane
