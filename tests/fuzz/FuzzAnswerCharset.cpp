// Answers in the configured character set: the client's decoding of an answer body and the
// service's encoding of an answer text. The first byte picks the charset, the rest is the body.
// Decoding never yields more characters than the body has bytes; a body read without U+FFFD
// was text in full, so it encodes back to as many bytes, which read as the same text; and a text
// the charset can represent comes back unchanged from the service's encoding through the
// client's decoding.

#include "core/text/CharsetDecoding.h"
#include "protocol/WireText.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// Those a service is configured with, a multi-byte one that is not ASCII-compatible, and a name
// no converter knows (read as UTF-8).
constexpr std::array<const char*, 6> charsets = {"GBK", "UTF-8", "GB18030", "Big5", "UTF-16LE", "no-such-charset"};

QByteArray encoded(const QString& text, const char* charset) {
    return QByteArray::fromStdString(qovane::service::encodeAnswer(text, charset));
}

// A leading byte order mark is dropped by the decoder, so the body may carry one more. Some
// characters have two codes of one length (Big5 lists a few twice), so the bytes written back are
// as many as the body's, not always the same.
bool asManyBytesBesidesMark(const QByteArray& reencoded, const QByteArray& body, const char* charset) {
    return reencoded.size() == body.size() ||
           encoded(QString(QChar::ByteOrderMark), charset).size() + reencoded.size() == body.size();
}

// Qt 6.4's UTF-16 decoder waits for a whole unit before it looks at a body at all, and reports
// nothing when the body is a single byte: such a body reads as no answer, never as an answer.
bool isShorterThanAUnit(const QByteArray& body, const char* charset) {
    return qstrcmp(charset, "UTF-16LE") == 0 && body.size() < 2;
}

void checkDecoding(const QByteArray& body, const char* charset) {
    const QString text = qovane::decodeBody(body, charset);
    FUZZ_CHECK(text.size() <= body.size());
    if (isShorterThanAUnit(body, charset)) {
        FUZZ_CHECK(text.isEmpty());
    } else if (!text.contains(QChar::ReplacementCharacter)) {
        const QByteArray reencoded = encoded(text, charset);
        FUZZ_CHECK(asManyBytesBesidesMark(reencoded, body, charset));
        // A text that starts with a mark loses it as the decoder takes it for the byte order mark.
        if (!text.startsWith(QChar::ByteOrderMark))
            FUZZ_CHECK(qovane::decodeBody(reencoded, charset) == text);
    }
}

void checkEncoding(const QString& text, const char* charset) {
    QStringEncoder probe(charset);
    if (!probe.isValid())
        return;
    // The encoding runs only when its result is taken, and only then are errors known.
    const QByteArray plain = probe.encode(text);
    // A text the charset cannot hold is written with "?" in its place; a leading mark is taken
    // for the byte order mark when read back.
    if (probe.hasError() || text.startsWith(QChar::ByteOrderMark))
        return;
    const QByteArray written = encoded(text, charset);
    FUZZ_CHECK(written == plain);
    FUZZ_CHECK(qovane::decodeBody(written, charset) == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const char* charset = charsets[data[0] % charsets.size()];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    checkDecoding(body, charset);
    checkEncoding(QString::fromUtf8(body), charset);
    return 0;
}
