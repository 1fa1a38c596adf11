#pragma once

#include <QString>
#include <QtGlobal>

namespace qovane {

class Localizer;

// The status line for a dial that failed with a recorded code from 602 to 1000.
QString dialFailureText(quint32 code, const Localizer& localizer);

// Shown when the entry cannot be written: what users can try on their own.
QString dialAdviceText(const Localizer& localizer);

// "hh:nn:ss" of the time since the dial started; the hours count modulo 24.
QString onlineTimeText(qint64 elapsedMs);

// Kilobytes as the traffic line shows them: bytes × 0.001 rounded half to even.
qint64 kilobytesShown(quint32 bytes);

// The traffic line of the status bar and the data label.
QString trafficText(quint32 bytesSent, quint32 bytesReceived, qint64 elapsedMs, const Localizer& localizer);

} // namespace qovane
