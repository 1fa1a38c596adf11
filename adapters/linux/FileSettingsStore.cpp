#include "adapters/linux/FileSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringDecoder>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace qovane {

namespace {

// The file format, one item a line:
//   [Key\Path]            starts a key; "[]" is the root key
//   text:name=value       a text value
//   number:name=4294967295
//   binary:name=base64
// Names and texts escape "%", "\", "=", "[", "]" and control characters as %XX, so every
// line stays one line and the structure characters stay unambiguous.

constexpr QChar kSeparator = u'\\';
constexpr int kLockTimeoutMilliseconds = 10000;

struct StoredValue {
    QString name;
    SettingsValue value;
};

struct StoredKey {
    QString path;                          // as first spelt
    std::map<QString, StoredValue> values; // by case-folded name
};

// By case-folded key path; the root key has the empty path and always exists.
using StoredKeys = std::map<QString, StoredKey>;

// A user's file may hold a protected password; the machine's holds only what every user of
// the machine must be able to read.
struct FileModes {
    mode_t file;
    mode_t directory;
};

FileModes modesFor(SettingsScope scope) {
    return scope == SettingsScope::CurrentUser ? FileModes{0600, 0700} : FileModes{0644, 0755};
}

std::optional<QStringList> splitKeyPath(const QString& keyPath) {
    if (keyPath.isEmpty()) {
        return QStringList();
    }
    QStringList parts = keyPath.split(kSeparator);
    for (const QString& part : parts) {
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

StoredKey& ensureKey(StoredKeys& keys, const QStringList& parts) {
    auto entry = keys.find(QString());
    for (qsizetype count = 1; count <= parts.size(); ++count) {
        const QString path = parts.first(count).join(kSeparator);
        entry = keys.try_emplace(path.toCaseFolded(), StoredKey{path, {}}).first;
    }
    return entry->second;
}

StoredKey* findKey(StoredKeys& keys, const QString& keyPath) {
    if (!splitKeyPath(keyPath)) {
        return nullptr;
    }
    const auto found = keys.find(keyPath.toCaseFolded());
    return found == keys.end() ? nullptr : &found->second;
}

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
    if (inner.isEmpty()) {
        return parts;
    }
    for (const QStringView part : inner.split(kSeparator)) {
        auto name = unescape(part);
        if (!name || name->isEmpty()) {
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
        const quint32 number = raw.toUInt(&ok, 10);
        return ok ? std::optional(SettingsValue::ofNumber(number)) : std::nullopt;
    }
    if (tag == u"binary") {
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
        current = parts ? &ensureKey(keys, *parts) : nullptr;
        return;
    }
    const qsizetype colon = line.indexOf(u':');
    const qsizetype equals = line.indexOf(u'=');
    if (!current || colon < 0 || equals < colon) {
        return;
    }
    const auto name = unescape(line.sliced(colon + 1, equals - colon - 1));
    const auto value = parseValue(line.first(colon), line.sliced(equals + 1));
    if (name && value) {
        current->values.insert_or_assign(name->toCaseFolded(), StoredValue{*name, *value});
    }
}

// Nothing when the file exists but cannot be read; a missing file is an empty store.
std::optional<StoredKeys> loadFile(const QString& path) {
    StoredKeys keys = emptyStore();
    QFile file(path);
    if (!file.exists()) {
        return keys;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    StoredKey* current = nullptr;
    for (QByteArrayView line : file.readAll().split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(line);
        if (!decoder.hasError()) {
            parseLine(text, keys, current);
        }
    }
    return keys;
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

QByteArray serialize(const StoredKeys& keys) {
    QString content = QStringLiteral("# Qovane settings\n");
    for (const auto& [folded, key] : keys) {
        if (folded.isEmpty() && key.values.empty()) {
            continue;
        }
        QStringList parts;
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

bool ensureDirectory(const QString& directory, mode_t mode) {
    if (QFileInfo(directory).isDir()) {
        return true;
    }
    if (!QDir().mkpath(QFileInfo(directory).absolutePath())) {
        return false;
    }
    const QByteArray name = QFile::encodeName(directory);
    if (::mkdir(name.constData(), mode) != 0) {
        return errno == EEXIST && QFileInfo(directory).isDir();
    }
    // The process umask must not widen or narrow the intended mode.
    return ::chmod(name.constData(), mode) == 0;
}

bool writeFully(int fd, const QByteArray& content) {
    const char* data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Readers see either the old file or the new one, also after a crash at any point.
bool replaceFile(const QString& path, const QByteArray& content, mode_t mode) {
    const QFileInfo info(path);
    QByteArray temporary =
        QFile::encodeName(info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1String(".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = ::fchmod(fd, mode) == 0 && writeFully(fd, content) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    // Makes the rename itself durable; the content is already complete either way.
    const int directory =
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return true;
}

// Reads, changes and rewrites the file under a lock, so concurrent writers do not lose each
// other's changes. The change returns false to leave the file untouched.
bool modifyFile(const QString& path, FileModes modes, const std::function<bool(StoredKeys&)>& change) {
    if (!ensureDirectory(QFileInfo(path).absolutePath(), modes.directory)) {
        return false;
    }
    QLockFile lock(path + QLatin1String(".lock"));
    if (!lock.tryLock(kLockTimeoutMilliseconds)) {
        return false;
    }
    auto keys = loadFile(path);
    if (!keys || !change(*keys)) {
        return false;
    }
    return replaceFile(path, serialize(*keys), modes.file);
}

} // namespace

FileSettingsStore::Paths FileSettingsStore::defaultPaths(const QString& settingsDir) {
    if (!settingsDir.isEmpty()) {
        return {settingsDir + QLatin1String("/user.conf"), settingsDir + QLatin1String("/machine.conf")};
    }
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base directory rules say a relative value is to be ignored.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome)) {
        configHome = QDir::homePath() + QLatin1String("/.config");
    }
    return {configHome + QLatin1String("/qovane/settings.conf"), QStringLiteral("/var/lib/qovane/settings.conf")};
}

FileSettingsStore::FileSettingsStore(const QString& userFilePath, const QString& machineFilePath)
    : m_paths{userFilePath, machineFilePath} {}

FileSettingsStore::FileSettingsStore(const Paths& paths) : m_paths(paths) {}

QString FileSettingsStore::filePath(SettingsScope scope) const {
    return scope == SettingsScope::CurrentUser ? m_paths.userFile : m_paths.machineFile;
}

bool FileSettingsStore::keyExists(SettingsScope scope, const QString& keyPath) const {
    auto keys = loadFile(filePath(scope));
    return keys && findKey(*keys, keyPath) != nullptr;
}

bool FileSettingsStore::createKey(SettingsScope scope, const QString& keyPath) {
    const auto parts = splitKeyPath(keyPath);
    if (!parts) {
        return false;
    }
    if (keyExists(scope, keyPath)) {
        return true;
    }
    return modifyFile(filePath(scope), modesFor(scope), [&](StoredKeys& keys) {
        ensureKey(keys, *parts);
        return true;
    });
}

std::optional<SettingsValue> FileSettingsStore::readValue(SettingsScope scope, const QString& keyPath,
                                                          const QString& valueName) const {
    auto keys = loadFile(filePath(scope));
    const StoredKey* key = keys ? findKey(*keys, keyPath) : nullptr;
    if (!key) {
        return std::nullopt;
    }
    const auto found = key->values.find(valueName.toCaseFolded());
    if (found == key->values.end()) {
        return std::nullopt;
    }
    return found->second.value;
}

bool FileSettingsStore::writeValue(SettingsScope scope, const QString& keyPath, const QString& valueName,
                                   const SettingsValue& value) {
    // Spares creating the directory for a write that must fail anyway.
    if (!keyExists(scope, keyPath)) {
        return false;
    }
    return modifyFile(filePath(scope), modesFor(scope), [&](StoredKeys& keys) {
        StoredKey* key = findKey(keys, keyPath);
        if (!key) {
            return false;
        }
        // An existing value keeps its spelling, as a registry value does when rewritten.
        auto [entry, inserted] = key->values.try_emplace(valueName.toCaseFolded(), StoredValue{valueName, value});
        if (!inserted) {
            entry->second.value = value;
        }
        return true;
    });
}

} // namespace qovane
