#include "adapters/linux/FileSettingsStore.h"

#include "adapters/linux/SettingsFileFormat.h"
#include "core/text/BoundedRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace qovane {

namespace {

using namespace settings_file;

constexpr int kLockTimeoutMilliseconds = 10000;

// A user's file may hold a protected password; the machine's holds only what every user of
// the machine must be able to read.
struct FileModes {
    mode_t file;
    mode_t directory;
};

FileModes modesFor(SettingsScope scope) {
    return scope == SettingsScope::CurrentUser ? FileModes{0600, 0700} : FileModes{0644, 0755};
}

// The program keeps a few dozen short values; a file this long was not written by it.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

// Nothing when the file exists but cannot be read, or is too long to be read whole (so a change
// never writes back a cut-down copy); a missing file is an empty store.
std::optional<StoredKeys> loadFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        return emptyStore();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const auto content = readAtMost(file, kMaxFileBytes);
    if (!content) {
        return std::nullopt;
    }
    return parseSettings(*content);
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
        return {settingsDir + QLatin1String("/user.conf"), settingsDir + QLatin1String("/machine.conf"), QString()};
    }
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base directory rules say a relative value is to be ignored.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome)) {
        configHome = QDir::homePath() + QLatin1String("/.config");
    }
    return {configHome + QLatin1String("/qovane/settings.conf"), QStringLiteral("/var/lib/qovane/settings.conf"),
            configHome + QLatin1String("/qovane/machine.conf")};
}

FileSettingsStore::FileSettingsStore(const QString& userFilePath, const QString& machineFilePath)
    : m_paths{userFilePath, machineFilePath, QString()} {}

FileSettingsStore::FileSettingsStore(const Paths& paths) : m_paths(paths) {}

QString FileSettingsStore::filePath(SettingsScope scope) const {
    return scope == SettingsScope::CurrentUser ? m_paths.userFile : m_paths.machineFile;
}

bool FileSettingsStore::keyExists(SettingsScope scope, const QString& keyPath) const {
    auto keys = loadFile(filePath(scope));
    if (keys && findKey(*keys, keyPath) != nullptr) {
        return true;
    }
    if (scope != SettingsScope::LocalMachine || m_paths.machineFallbackFile.isEmpty()) {
        return false;
    }
    keys = loadFile(m_paths.machineFallbackFile);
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
    const auto create = [&](StoredKeys& keys) {
        ensureKey(keys, *parts);
        return true;
    };
    if (modifyFile(filePath(scope), modesFor(scope), create)) {
        return true;
    }
    return scope == SettingsScope::LocalMachine && !m_paths.machineFallbackFile.isEmpty() &&
           modifyFile(m_paths.machineFallbackFile, modesFor(SettingsScope::CurrentUser), create);
}

std::optional<SettingsValue> FileSettingsStore::readValue(SettingsScope scope, const QString& keyPath,
                                                          const QString& valueName) const {
    const auto valueIn = [&](const QString& path) -> std::optional<SettingsValue> {
        auto keys = loadFile(path);
        const StoredKey* key = keys ? findKey(*keys, keyPath) : nullptr;
        if (!key) {
            return std::nullopt;
        }
        const auto found = key->values.find(valueName.toCaseFolded());
        if (found == key->values.end()) {
            return std::nullopt;
        }
        return found->second.value;
    };
    if (scope == SettingsScope::LocalMachine && !m_paths.machineFallbackFile.isEmpty()) {
        if (auto fallback = valueIn(m_paths.machineFallbackFile)) {
            return fallback;
        }
    }
    return valueIn(filePath(scope));
}

bool FileSettingsStore::writeValue(SettingsScope scope, const QString& keyPath, const QString& valueName,
                                   const SettingsValue& value) {
    // Spares creating the directory for a write that must fail anyway.
    if (!keyExists(scope, keyPath)) {
        return false;
    }
    if (writeOwnFile(scope, keyPath, valueName, value)) {
        return true;
    }
    return scope == SettingsScope::LocalMachine && !m_paths.machineFallbackFile.isEmpty() &&
           writeMachineFallback(keyPath, valueName, value);
}

namespace {

// An existing value keeps its spelling, as a registry value does when rewritten.
void setValue(StoredKey& key, const QString& valueName, const SettingsValue& value) {
    auto [entry, inserted] = key.values.try_emplace(valueName.toCaseFolded(), StoredValue{valueName, value});
    if (!inserted) {
        entry->second.value = value;
    }
}

} // namespace

bool FileSettingsStore::writeOwnFile(SettingsScope scope, const QString& keyPath, const QString& valueName,
                                     const SettingsValue& value) {
    return modifyFile(filePath(scope), modesFor(scope), [&](StoredKeys& keys) {
        StoredKey* key = findKey(keys, keyPath);
        if (!key) {
            return false;
        }
        setValue(*key, valueName, value);
        return true;
    });
}

// The key may exist only in the machine's file, so it is made here as well. The fallback
// belongs to the user and gets the user's modes.
bool FileSettingsStore::writeMachineFallback(const QString& keyPath, const QString& valueName,
                                             const SettingsValue& value) {
    const auto parts = splitKeyPath(keyPath);
    return parts &&
           modifyFile(m_paths.machineFallbackFile, modesFor(SettingsScope::CurrentUser), [&](StoredKeys& keys) {
               setValue(ensureKey(keys, *parts), valueName, value);
               return true;
           });
}

} // namespace qovane
