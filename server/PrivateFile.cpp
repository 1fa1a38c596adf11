/*
 * Reads and replaces small private files with raw POSIX calls, reporting each failure as a
 * FileError that names the file and the system's reason. replaceFilePrivately writes a temporary
 * sibling through writeAndFlush, renames it over the target and then flushes the folder.
 * readWholeFile reads to end of file in fixed chunks.
 */
#include "server/PrivateFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qovane::service {
namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

FileError failure(const char* what, const QString& path, int error) {
    return FileError(QStringLiteral("cannot %1 %2: %3").arg(QLatin1String(what), path, systemReason(error)));
}

// 0 once the content is on the disk, else the errno of the step that failed.
int writeAndFlush(int fd, const QByteArray& content) {
    // The mode is set on the open descriptor before any byte is written, so the content never sits
    // in a file with wider permissions.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        return errno;
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t result = ::write(fd, content.constData() + written, size_t(content.size() - written));
        // Interrupted calls are retried and short writes loop until every byte is out; fsync then
        // puts the content on the disk before the rename can expose it.
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            return errno;
        written += result;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Makes the rename itself survive a crash; a folder that cannot be opened or flushed only
// loses that guarantee.
void flushFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QByteArray readWholeFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        throw failure("read", path, errno);
    }
    QByteArray content;
    char buffer[8192];
    for (;;) {
        const ssize_t result = ::read(fd, buffer, sizeof buffer);
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0) {
            // errno is saved first because close may change it.
            const int error = errno;
            ::close(fd);
            throw failure("read", path, error);
        }
        if (result == 0)
            break;
        content.append(buffer, result);
    }
    ::close(fd);
    return content;
}

void replaceFilePrivately(const QString& path, const QByteArray& content) {
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // The temporary name sits in the target's own folder, so rename stays within one file system
    // and replaces the target in one step; the leading dot hides it from plain listings.
    QByteArray temporary = folder + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    // mkostemp opens with O_CREAT | O_EXCL and mode 0600 whatever the umask.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throw failure("create a temporary file for", path, errno);
    int error = writeAndFlush(fd, content);
    // An error from close counts only when writing itself succeeded, so the first failure is the
    // one reported.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        throw failure("write", path, error);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.constData());
        throw failure("replace", path, renameError);
    }
    flushFolder(folder);
}

} // namespace qovane::service
