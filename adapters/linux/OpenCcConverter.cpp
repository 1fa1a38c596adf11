/*
 * Converts text to Traditional one code point at a time. Each ideograph is sent alone to OpenCC's
 * UTF-8 converter, and the answer is kept in a per-object cache guarded by a mutex, so a repeated
 * character costs one lookup. Other code points, and all text when OpenCC could not be opened, are
 * returned unchanged.
 */
#include "adapters/linux/OpenCcConverter.h"

#include <opencc/opencc.h>

namespace qovane {
namespace {

opencc_t openccHandle(void* handle) {
    return static_cast<opencc_t>(handle);
}

// Only the CJK ideograph blocks have Simplified forms; everything else is left alone without
// asking OpenCC, which keeps Latin text, digits and punctuation exactly as they were.
bool isIdeograph(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x2FA1F);
}

} // namespace

OpenCcConverter::OpenCcConverter() {
    const opencc_t handle = opencc_open(OPENCC_DEFAULT_CONFIG_SIMP_TO_TRAD);
    // opencc_open reports failure as (opencc_t)-1 rather than null. In that case handle_ stays
    // null and isAvailable() is false.
    if (handle != reinterpret_cast<opencc_t>(-1))
        handle_ = handle;
}

OpenCcConverter::~OpenCcConverter() {
    if (handle_)
        opencc_close(openccHandle(handle_));
}

char32_t OpenCcConverter::convertCharacter(char32_t character) const {
    if (!handle_ || !isIdeograph(character))
        return character;
    std::lock_guard lock(mutex_);
    const auto cached = cache_.constFind(character);
    if (cached != cache_.constEnd())
        return *cached;

    const QByteArray utf8 = QString::fromUcs4(&character, 1).toUtf8();
    char32_t result = character;
    if (char* converted = opencc_convert_utf8(openccHandle(handle_), utf8.constData(), size_t(utf8.size()))) {
        const QList<uint> codePoints = QString::fromUtf8(converted).toUcs4();
        // An answer of more or fewer than one code point keeps the original, so the length in code
        // points never changes. Unchanged answers are cached too, so a character is never sent
        // twice.
        if (codePoints.size() == 1)
            result = codePoints.first();
        opencc_convert_utf8_free(converted);
    }
    cache_.insert(character, result);
    return result;
}

QString OpenCcConverter::toTraditional(const QString& text) const {
    QString result;
    result.reserve(text.size());
    // toUcs4 joins surrogate pairs, so a character such as 0x20000 reaches the range check as one
    // code point.
    for (const char32_t character : text.toUcs4()) {
        const char32_t converted = convertCharacter(character);
        result.append(QString::fromUcs4(&converted, 1));
    }
    return result;
}

} // namespace qovane
