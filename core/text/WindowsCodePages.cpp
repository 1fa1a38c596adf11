/*
 * Maps character-set names to Windows code pages through a fixed table and decodes with
 * MultiByteToWideChar. A text is decoded strictly in one go. Only when that fails is it decoded
 * again piece by piece, with U+FFFD for each bad byte, and flagged as broken.
 */
#include "core/text/WindowsCodePages.h"

#include <windows.h>

#include <array>
#include <optional>
#include <utility>

namespace qovane {
namespace {

struct NamedCodePage {
    const char* name;
    unsigned codePage;
};

// Names compare without case and several aliases share a code page, so "gb2312" and "CP936" decode
// alike.
constexpr std::array codePageNames{
    NamedCodePage{"GBK", 936},           NamedCodePage{"GB2312", 936},        NamedCodePage{"CP936", 936},
    NamedCodePage{"windows-936", 936},   NamedCodePage{"GB18030", 54936},     NamedCodePage{"Big5", 950},
    NamedCodePage{"CP950", 950},         NamedCodePage{"Shift_JIS", 932},     NamedCodePage{"EUC-KR", 949},
    NamedCodePage{"windows-1250", 1250}, NamedCodePage{"windows-1251", 1251}, NamedCodePage{"windows-1252", 1252},
};

// Nothing when the bytes are not all valid in the code page.
std::optional<QString> decodeStrictly(const char* bytes, int size, unsigned codePage) {
    // With no output buffer the call answers the needed length; with MB_ERR_INVALID_CHARS it
    // answers 0 when any byte is invalid.
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, size, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    QString text(length, Qt::Uninitialized);
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, size, reinterpret_cast<wchar_t*>(text.data()), length);
    return text;
}

// Character by character, as ICU does: a lead byte without a valid trail byte becomes one
// U+FFFD and the byte after it is read again on its own.
QString decodeLeniently(const QByteArray& bytes, unsigned codePage) {
    QString text;
    for (qsizetype at = 0; at < bytes.size();) {
        // A lead byte in the last position has no trail byte and goes straight to the single-byte
        // attempt.
        const bool lead = IsDBCSLeadByteEx(codePage, BYTE(bytes[at])) && at + 1 < bytes.size();
        if (lead) {
            if (const std::optional<QString> pair = decodeStrictly(bytes.constData() + at, 2, codePage)) {
                text += *pair;
                at += 2;
                continue;
            }
        }
        const std::optional<QString> single = decodeStrictly(bytes.constData() + at, 1, codePage);
        text += single.value_or(QString(QChar::ReplacementCharacter));
        ++at;
    }
    return text;
}

} // namespace

std::optional<unsigned> windowsCodePageOf(const QByteArray& charset) {
    for (const NamedCodePage& named : codePageNames)
        if (charset.compare(named.name, Qt::CaseInsensitive) == 0)
            return named.codePage;
    return std::nullopt;
}

CodePageText decodeWithCodePage(const QByteArray& bytes, unsigned codePage) {
    // Without this, an empty text would fail the strict decode, whose length would be 0, and come
    // back marked broken.
    if (bytes.isEmpty())
        return {};
    if (std::optional<QString> text = decodeStrictly(bytes.constData(), int(bytes.size()), codePage))
        return {std::move(*text), false};
    return {decodeLeniently(bytes, codePage), true};
}

} // namespace qovane
