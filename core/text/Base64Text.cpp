/*
 * Decodes Base64 by shifting six bits per character into an accumulator and emitting a byte
 * character whenever eight are collected; encoding goes through QByteArray's Base64.
 */
#include "core/text/Base64Text.h"

#include <QByteArray>

namespace qovane {
namespace {

int sextetOf(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return u - u'A';
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 26;
    if (u >= u'0' && u <= u'9')
        return u - u'0' + 52;
    if (u == u'+')
        return 62;
    if (u == u'/')
        return 63;
    return 0;
}

} // namespace

QString base64DecodeText(const QString& text) {
    qsizetype length = text.size();
    for (int padding = 0; padding < 2 && length > 0 && text.at(length - 1) == QLatin1Char('='); ++padding)
        --length;

    QString result;
    result.reserve(length * 3 / 4);
    quint32 bits = 0;
    int bitCount = 0;
    // Example "TWE": after T and W twelve bits give 0x4D "M" with four left over, E brings ten and
    // gives 0x61 "a", and the last two bits are dropped.
    for (qsizetype i = 0; i < length; ++i) {
        bits = (bits << 6) | quint32(sextetOf(text.at(i)));
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            result.append(QChar(char16_t((bits >> bitCount) & 0xFF)));
        }
    }
    return result;
}

QString base64EncodeText(const QString& byteText) {
    return QString::fromLatin1(byteText.toLatin1().toBase64());
}

} // namespace qovane
