/*
 * Reads, on the server side, the form bodies and query strings the client sends, and encodes
 * answer text for the wire. parseFormText splits the pairs and decodes each name and value with
 * decodeComponent. queryFieldsOf cuts the query out of a request target and hands it to
 * parseFormText. encodeAnswer turns the answer into bytes of the configured character set.
 */
#include "protocol/WireText.h"

#include <QStringEncoder>

namespace qovane::service {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a non-hex character, which decodeComponent reads as "not an escape".
    return -1;
}

// A "%" not followed by two hexadecimal digits stays as it is, as PHP's decoding does.
QString decodeComponent(std::string_view text) {
    QByteArray bytes;
    bytes.reserve(qsizetype(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            bytes.append(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    // The bytes are collected first and converted once, so a UTF-8 character spread over several
    // escapes decodes as one character.
    return QString::fromUtf8(bytes);
}

} // namespace

FormFields parseFormText(std::string_view text) {
    FormFields fields;
    while (!text.empty()) {
        // When no "&" remains, find returns npos, and min turns it into the whole remaining text.
        const std::size_t end = std::min(text.find('&'), text.size());
        const std::string_view pair = text.substr(0, end);
        // end + 1 skips the "&". When end equals the size, min keeps remove_prefix in range and
        // empties the view, which ends the loop.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (pair.empty())
            continue;
        const std::size_t equals = pair.find('=');
        // A pair without "=" becomes a name with an empty value. insert replaces the earlier value
        // of a repeated name.
        if (equals == std::string_view::npos)
            fields.insert(decodeComponent(pair), QString());
        else
            fields.insert(decodeComponent(pair.substr(0, equals)), decodeComponent(pair.substr(equals + 1)));
    }
    return fields;
}

FormFields queryFieldsOf(std::string_view target) {
    const std::size_t question = target.find('?');
    if (question == std::string_view::npos)
        return {};
    std::string_view query = target.substr(question + 1);
    // The fragment after "#" is not part of the query. When there is no "#", find's npos makes
    // substr keep everything.
    query = query.substr(0, query.find('#'));
    return parseFormText(query);
}

std::string encodeAnswer(const QString& text, const QByteArray& charset) {
    QStringEncoder encoder(charset.constData());
    if (!encoder.isValid())
        encoder = QStringEncoder(QStringEncoder::Utf8);
    const QByteArray bytes = encoder.encode(text);
    return bytes.toStdString();
}

} // namespace qovane::service
