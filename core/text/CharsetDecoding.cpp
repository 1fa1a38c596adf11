#include "core/text/CharsetDecoding.h"

#include <QStringDecoder>

#ifdef Q_OS_WIN
#include "core/text/WindowsCodePages.h"
#endif

namespace qovane {
namespace {

QString markedIfBroken(QString text, bool broken) {
    if (broken && !text.contains(QChar::ReplacementCharacter))
        text.append(QChar::ReplacementCharacter);
    return text;
}

} // namespace

bool charsetKnown(const QByteArray& charset) {
    if (charset.isEmpty())
        return false;
#ifdef Q_OS_WIN
    if (windowsCodePageOf(charset))
        return true;
#endif
    return QStringDecoder(charset.constData()).isValid();
}

// The text is complete: a stateful decoder would keep a character cut off at its end for a next
// piece that never comes and drop it without a trace, so "ok" and a stray byte would read as the
// answer "ok". Decoded as a whole, Qt's own decoders give U+FFFD for it, but the ICU ones (GBK,
// Big5...) only count it as an error, hence the mark.
QString decodeBody(const QByteArray& bytes, const QByteArray& charset) {
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
#ifdef Q_OS_WIN
    // Qt for Windows is built without ICU: the East Asian sets come from the system's code pages.
    if (!decoder.isValid()) {
        if (const std::optional<unsigned> codePage = windowsCodePageOf(charset)) {
            const CodePageText decoded = decodeWithCodePage(bytes, *codePage);
            return markedIfBroken(decoded.text, decoded.broken);
        }
    }
#endif
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return markedIfBroken(std::move(text), decoder.hasError());
}

} // namespace qovane
