/*
 * Small string helpers for service answers, typed fields and padded listing addresses.
 */
#include "core/text/TextTools.h"

namespace qovane {

QStringList splitText(const QString& text, const QString& delimiter, int partCount) {
    QStringList pieces;
    if (!delimiter.isEmpty()) {
        qsizetype start = 0;
        // Example: "a||b|" with "|" and 3 parts gives "a", skips the empty piece between the bars,
        // gives "b", then appends the empty text after the last bar.
        for (qsizetype at = text.indexOf(delimiter, start); at >= 0 && pieces.size() < partCount;
             at = text.indexOf(delimiter, start)) {
            if (at > start)
                pieces.append(text.mid(start, at - start));
            start = at + delimiter.size();
        }
        if (pieces.size() < partCount)
            pieces.append(text.mid(start));
    } else {
        pieces.append(text);
    }
    while (pieces.size() < partCount)
        pieces.append(QString());
    return pieces;
}

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Compares raw code units, so tabs, line breaks and other controls count as blanks too.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString stripSpaces(const QString& text) {
    QString result = text;
    result.remove(QLatin1Char(' '));
    return result;
}

} // namespace qovane
