#include "adapters/windows/WinInetBrowserCleaner.h"

#include <windows.h>

#include <shlobj.h>
#include <wininet.h>

#include <new>
#include <vector>

namespace qovane {
namespace {

// Room for one cache entry; the system says how much a larger one needs.
class EntryBuffer {
public:
    INTERNET_CACHE_ENTRY_INFOW* entry() { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(words_.data()); }
    // The room there is, for the next call to fill.
    DWORD* reset() {
        size_ = DWORD(words_.size() * sizeof(quint64));
        return &size_;
    }
    // After a call answered that the entry needs more room; false when it asked for none or
    // there is no memory for it.
    bool grow() {
        const std::size_t needed = (size_ + sizeof(quint64) - 1) / sizeof(quint64);
        if (needed <= words_.size())
            return false;
        try {
            words_.resize(needed);
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
            return false;
        }
        return true;
    }
    bool outOfMemory() const { return outOfMemory_; }

private:
    bool outOfMemory_ = false;
    std::vector<quint64> words_ = std::vector<quint64>(4096 / sizeof(quint64));
    DWORD size_ = 0;
};

// Runs a listing call, once more with the room it asked for when the first had too little.
template <typename Call> bool withRoom(EntryBuffer& buffer, Call call) {
    if (call(buffer.entry(), buffer.reset()))
        return true;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || !buffer.grow())
        return false;
    return call(buffer.entry(), buffer.reset());
}

bool isCookieFile(const WIN32_FIND_DATAW& found) {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    // Checked on the long name: the pattern "*.txt" alone would also match short names.
    return QString::fromWCharArray(found.cFileName).endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
}

// Deletes one file as the shell's delete does, read-only ones included; a file already gone is
// no failure.
bool deleteFile(const QString& path) {
    const auto* wide = reinterpret_cast<const wchar_t*>(path.utf16());
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(wide, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    return DeleteFileW(wide) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool deleteCookieFiles(const QString& folder) {
    const QString pattern = folder + QStringLiteral("\\*");
    WIN32_FIND_DATAW found{};
    const HANDLE listing = FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern.utf16()), &found);
    if (listing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    bool allDeleted = true;
    do {
        if (isCookieFile(found))
            allDeleted = deleteFile(folder + u'\\' + QString::fromWCharArray(found.cFileName)) && allDeleted;
    } while (FindNextFileW(listing, &found));
    const bool listedAll = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(listing);
    return allDeleted && listedAll;
}

} // namespace

WinInetBrowserCleaner::WinInetBrowserCleaner(QString cookiesFolder) : cookiesFolder_(std::move(cookiesFolder)) {}

QString WinInetBrowserCleaner::shellCookiesFolder() {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COOKIES, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return {};
    return QString::fromWCharArray(folder);
}

bool WinInetBrowserCleaner::clearCookies() {
    // Browsers of this session drop the cookies they hold in memory; without a session there is
    // nothing to end, so the answer does not count.
    InternetSetOptionW(nullptr, INTERNET_OPTION_END_BROWSER_SESSION, nullptr, 0);
    const QString folder = cookiesFolder_.isEmpty() ? shellCookiesFolder() : cookiesFolder_;
    if (folder.isEmpty())
        return false;
    return deleteCookieFiles(folder);
}

bool WinInetBrowserCleaner::clearCache() {
    EntryBuffer buffer;
    HANDLE listing = nullptr;
    const bool started = withRoom(buffer, [&](INTERNET_CACHE_ENTRY_INFOW* entry, DWORD* size) {
        listing = FindFirstUrlCacheEntryW(nullptr, entry, size);
        return listing != nullptr;
    });
    if (!started)
        return !buffer.outOfMemory(); // an empty cache, or one that cannot be listed: nothing to delete
    bool more = true;
    while (more) {
        DeleteUrlCacheEntryW(buffer.entry()->lpszSourceUrlName);
        more = withRoom(buffer, [&](INTERNET_CACHE_ENTRY_INFOW* entry, DWORD* size) {
            return FindNextUrlCacheEntryW(listing, entry, size) != FALSE;
        });
    }
    FindCloseUrlCache(listing);
    return !buffer.outOfMemory();
}

} // namespace qovane
