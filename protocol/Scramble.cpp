#include "protocol/Scramble.h"

#include "core/text/Base64Text.h"
#include "protocol/Md5.h"

namespace qovane {
namespace {

// Swaps the first `width` characters with the up to `width` characters after them; a text
// shorter than 2 * width swaps whatever pieces it has.
QString swapPieces(const QString& text, int width) {
    const qsizetype first = std::min<qsizetype>(width, text.size());
    const qsizetype second = std::min<qsizetype>(width, text.size() - first);
    return text.mid(first, second) + text.left(first) + text.mid(first + second);
}

// Undoes swapPieces: the swapped text starts with the (possibly short) second piece.
QString unswapPieces(const QString& text, int width) {
    const qsizetype first = std::min<qsizetype>(width, text.size());
    const qsizetype second = std::min<qsizetype>(width, text.size() - first);
    return text.mid(second, first) + text.left(second) + text.mid(first + second);
}

QString unscrambleRound(const QString& text, int width) {
    return base64DecodeText(swapPieces(text, width));
}

QString scrambleRound(const QString& text, int width) {
    return unswapPieces(base64EncodeText(text), width);
}

// Filler that the password scheme puts in front before the third round; it only has to be
// Base64 characters, so it is taken from the digest of the text itself to stay reproducible.
QString fillerFor(const QString& text, int count) {
    QString filler;
    while (filler.size() < count)
        filler += md5Hex(text + filler);
    return filler.left(count);
}

} // namespace

QString unscrambleLineAddress(const QString& text, const ScrambleConstants& constants) {
    QString result = text;
    for (int width : constants.lineAddressWidths)
        result = unscrambleRound(result, width);
    return result;
}

QString scrambleLineAddress(const QString& address, const ScrambleConstants& constants) {
    QString result = address;
    for (auto width = constants.lineAddressWidths.rbegin(); width != constants.lineAddressWidths.rend(); ++width)
        result = scrambleRound(result, *width);
    return result;
}

QString unscramblePassword(const QString& text, const ScrambleConstants& constants) {
    QString result = text;
    for (int i = 0; i < constants.passwordLeadingDecodes; ++i)
        result = base64DecodeText(result);
    const auto& widths = constants.passwordWidths;
    result = unscrambleRound(result, widths[0]);
    result = unscrambleRound(result, widths[1]);
    result = result.mid(constants.passwordDroppedChars);
    result = unscrambleRound(result, widths[2]);
    return unscrambleRound(result, widths[3]);
}

QString scramblePassword(const QString& password, const ScrambleConstants& constants) {
    const auto& widths = constants.passwordWidths;
    QString result = scrambleRound(password, widths[3]);
    result = scrambleRound(result, widths[2]);
    result = fillerFor(result, constants.passwordDroppedChars) + result;
    result = scrambleRound(result, widths[1]);
    result = scrambleRound(result, widths[0]);
    for (int i = 0; i < constants.passwordLeadingDecodes; ++i)
        result = base64EncodeText(result);
    return result;
}

} // namespace qovane
