/*
 * Reads and writes a line-based settings file as a map of keys by case-folded path, each holding
 * its values by case-folded name. parseSettings decodes each line on its own and hands it to
 * parseLine, which keeps a pointer to the key named by the last header so that later value lines
 * land there. ensureKey creates a key together with all its ancestors, so a parsed or looked-up
 * path always has its parents in the map. serialize walks the map in key order and writes each
 * header followed by its values, escaping names and texts the same way unescape reads them back.
 */
#include "adapters/linux/SettingsFileFormat.h"

#include <QStringDecoder>

namespace qovane::settings_file {
namespace {

constexpr QChar kSeparator = u'\\';

bool needsEscape(QChar c) {
    return c == u'%' || c == kSeparator || c == u'=' || c == u'[' || c == u']' || c.unicode() < 0x20 ||
           c.unicode() == 0x7f;
}

QString escape(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (needsEscape(c)) {
            escaped += u'%';
            // Only ASCII characters ever need escaping, so two hex digits always suffice: "="
            // (0x3D) becomes "%3D" and a newline becomes "%0A".
            escaped += QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
        } else {
            escaped += c;
        }
    }
    return escaped;
}

int hexDigit(QChar c) {
    if (c >= u'0' && c <= u'9') {
        return c.unicode() - u'0';
    }
    if (c >= u'A' && c <= u'F') {
        return c.unicode() - u'A' + 10;
    }
    if (c >= u'a' && c <= u'f') {
        return c.unicode() - u'a' + 10;
    }
    return -1;
}

// Every "%" must be followed by two hex digits, or the whole text is refused: "%4" at the end, or
// "%zz", gives nothing.
std::optional<QString> unescape(QStringView text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            plain += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        plain += QChar(char16_t(high * 16 + low));
        i += 2;
    }
    return plain;
}

std::optional<QStringList> parseHeader(QStringView inner) {
    QStringList parts;
    // "[]" names the root key, which has no parts.
    if (inner.isEmpty()) {
        return parts;
    }
    for (const QStringView part : inner.split(kSeparator)) {
        auto name = unescape(part);
        // An escaped separator would make one part two once the path is joined, moving the
        // key's values to another key the next time the file is read.
        if (!name || name->isEmpty() || name->contains(kSeparator)) {
            return std::nullopt;
        }
        parts += *name;
    }
    return parts;
}

std::optional<SettingsValue> parseValue(QStringView tag, QStringView raw) {
    if (tag == u"text") {
        const auto text = unescape(raw);
        return text ? std::optional(SettingsValue::ofText(*text)) : std::nullopt;
    }
    if (tag == u"number") {
        bool ok = false;
        // Base 10 and unsigned, so "-1" and "4294967296" are refused.
        const quint32 number = raw.toUInt(&ok, 10);
        return ok ? std::optional(SettingsValue::ofNumber(number)) : std::nullopt;
    }
    if (tag == u"binary") {
        // Strict decoding, so text that is not valid base64 is refused rather than partly decoded.
        const auto decoded = QByteArray::fromBase64Encoding(
            raw.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? std::optional(SettingsValue::ofBinary(*decoded)) : std::nullopt;
    }
    return std::nullopt;
}

// A line that cannot be understood is dropped; so are the values following a key header that
// cannot be understood, since they would otherwise land in the wrong key.
void parseLine(QStringView line, StoredKeys& keys, StoredKey*& current) {
    if (line.isEmpty() || line.startsWith(u'#')) {
        return;
    }
    if (line.startsWith(u'[') && line.endsWith(u']')) {
        const auto parts = parseHeader(line.sliced(1, line.size() - 2));
        // ensureKey also creates every ancestor, so "[a\b]" alone brings back both "a" and "a\b".
        current = parts ? &ensureKey(keys, *parts) : nullptr;
        return;
    }
    const qsizetype colon = line.indexOf(u':');
    const qsizetype equals = line.indexOf(u'=');
    // The first "=" lies after the name because names escape "=", while base64 and numbers come
    // after it. A missing "=" (-1) also fails this test; "text:a=b" gives colon 4 and equals 6.
    if (!current || colon < 0 || equals < colon) {
        return;
    }
    const auto name = unescape(line.sliced(colon + 1, equals - colon - 1));
    const auto value = parseValue(line.first(colon), line.sliced(equals + 1));
    if (name && value) {
        // A later value whose name differs only in case replaces the earlier one and keeps its own
        // spelling.
        current->values.insert_or_assign(name->toCaseFolded(), StoredValue{*name, *value});
    }
}

QString formatValue(const StoredValue& stored) {
    const QString name = escape(stored.name);
    const SettingsValue& value = stored.value;
    switch (value.type) {
    case SettingsValue::Type::Text:
        return QLatin1String("text:") + name + u'=' + escape(value.text);
    case SettingsValue::Type::Number:
        return QLatin1String("number:") + name + u'=' + QString::number(value.number);
    case SettingsValue::Type::Binary:
        return QLatin1String("binary:") + name + u'=' + QString::fromLatin1(value.bytes.toBase64());
    }
    return {};
}

} // namespace

std::optional<QStringList> splitKeyPath(const QString& keyPath) {
    if (keyPath.isEmpty()) {
        return QStringList();
    }
    QStringList parts = keyPath.split(kSeparator);
    for (const QString& part : parts) {
        // An empty part comes from a leading, trailing or doubled separator; no key can be stored
        // under it.
        if (part.isEmpty()) {
            return std::nullopt;
        }
    }
    return parts;
}

StoredKeys emptyStore() {
    StoredKeys keys;
    keys.try_emplace(QString());
    return keys;
}

// Walks the prefixes: ["A","B"] creates "a" and then "a\b", each keeping the spelling of whoever
// created it first. With no parts it returns the root.
StoredKey& ensureKey(StoredKeys& keys, const QStringList& parts) {
    auto entry = keys.find(QString());
    for (qsizetype count = 1; count <= parts.size(); ++count) {
        const QString path = parts.first(count).join(kSeparator);
        entry = keys.try_emplace(path.toCaseFolded(), StoredKey{path, {}}).first;
    }
    return entry->second;
}

// Only looks the key up, and never creates one.
StoredKey* findKey(StoredKeys& keys, const QString& keyPath) {
    if (!splitKeyPath(keyPath)) {
        return nullptr;
    }
    const auto found = keys.find(keyPath.toCaseFolded());
    return found == keys.end() ? nullptr : &found->second;
}

StoredKeys parseSettings(const QByteArray& content) {
    StoredKeys keys = emptyStore();
    StoredKey* current = nullptr;
    for (QByteArrayView line : content.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // A new decoder for each line, so a line with bad UTF-8 is dropped alone and cannot spoil
        // the next.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(line);
        if (!decoder.hasError()) {
            parseLine(text, keys, current);
        }
    }
    return keys;
}

QByteArray serialize(const StoredKeys& keys) {
    QString content = QStringLiteral("# Qovane settings\n");
    for (const auto& [folded, key] : keys) {
        // An empty root is left out, while any other empty key is written so it still exists after
        // the file is read back.
        if (folded.isEmpty() && key.values.empty()) {
            continue;
        }
        QStringList parts;
        // Each part is escaped on its own so that the separators between parts stay literal.
        for (const QString& part : key.path.split(kSeparator, Qt::SkipEmptyParts)) {
            parts += escape(part);
        }
        content += u'[' + parts.join(kSeparator) + QLatin1String("]\n");
        for (const auto& entry : key.values) {
            content += formatValue(entry.second) + u'\n';
        }
    }
    return content.toUtf8();
}

} // namespace qovane::settings_file
