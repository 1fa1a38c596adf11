#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace qovane {

// Hour, minute and second without leading zeros and milliseconds with at least two digits, so
// that names of attempts made within the same day differ.
QString timeStampDigits(const QTime& time);

// Month and day with two digits each, then the time stamp digits: 9 to 13 digits.
QString dialEntryNameAt(const QDateTime& localTime);

// Year with four digits, then the entry name's digits, then eight random decimal digits, each
// drawn by randomDigit (0 to 9).
QString sessionUniqueIdAt(const QDateTime& localTime, const std::function<int()>& randomDigit);

} // namespace qovane
