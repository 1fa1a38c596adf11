#pragma once

// What the answer targets share: the first input byte picks the charset the client decodes
// with, the rest is the body as it arrives.

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>

namespace qovane::fuzzing {

// A charset and the byte order mark its decoder drops in front of a body.
struct Charset {
    const char* name;
    const char* mark;
};
inline constexpr std::array<Charset, 2> answerCharsets = {{{"GBK", ""}, {"UTF-8", "\xEF\xBB\xBF"}}};

struct AnswerBody {
    const Charset& charset;
    QByteArray bytes;
};

// Null for an empty input, which names no charset.
inline const Charset* charsetOf(const std::uint8_t* data, std::size_t size) {
    return size == 0 ? nullptr : &answerCharsets[data[0] % answerCharsets.size()];
}

inline QByteArray bodyOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
}

// The answer as the service writes it, possibly after the byte order mark.
inline bool isExactly(const QByteArray& body, const QByteArray& answer, const Charset& charset) {
    return body == answer || body == QByteArray(charset.mark) + answer;
}

} // namespace qovane::fuzzing
