#include "adapters/windows/WinInetBrowserCleaner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <windows.h>

#include <wininet.h>

namespace qovane {
namespace {

const wchar_t* wide(const QString& text) {
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

// A cookies folder of the test's own, in the layout the system's cookie files have.
class CookieFolder : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString path(const QString& name = QString()) const {
        return QDir::toNativeSeparators(name.isEmpty() ? folder_.path() : folder_.filePath(name));
    }
    void create(const QString& name) {
        QFile file(folder_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("cookie\n");
    }
    bool exists(const QString& name) const { return QFileInfo::exists(folder_.filePath(name)); }

    QTemporaryDir folder_;
};

TEST_F(CookieFolder, DeletesTheCookieFilesAndNothingElse) {
    const QStringList cookies{QStringLiteral("user@example[1].txt"), QStringLiteral("UPPER@SITE[2].TXT"),
                              QStringLiteral("readonly@site[1].txt")};
    // Short names make "*.txt" match "notes.txtx" too; folders are never cookie files.
    const QStringList others{QStringLiteral("index.dat"), QStringLiteral("notes.txtx"), QStringLiteral("txt"),
                             QStringLiteral("nested.txt/inner.txt")};
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("nested.txt")));
    for (const QString& name : cookies + others)
        create(name);
    ASSERT_TRUE(SetFileAttributesW(wide(path(cookies.last())), FILE_ATTRIBUTE_READONLY));

    EXPECT_TRUE(WinInetBrowserCleaner(path()).clearCookies());
    for (const QString& name : cookies)
        EXPECT_FALSE(exists(name)) << name.toStdString();
    for (const QString& name : others)
        EXPECT_TRUE(exists(name)) << name.toStdString();
}

TEST_F(CookieFolder, AnEmptyOrMissingFolderHasNothingToDelete) {
    EXPECT_TRUE(WinInetBrowserCleaner(path()).clearCookies());
    EXPECT_TRUE(WinInetBrowserCleaner(path(QStringLiteral("missing"))).clearCookies());
}

TEST_F(CookieFolder, ACookieFileThatStaysIsAFailure) {
    create(QStringLiteral("held@site[1].txt"));
    create(QStringLiteral("other@site[1].txt"));
    // Held open without sharing deletion, as a running browser may hold its files.
    const HANDLE held = CreateFileW(wide(path(QStringLiteral("held@site[1].txt"))), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const bool cleared = WinInetBrowserCleaner(path()).clearCookies();
    CloseHandle(held);
    EXPECT_FALSE(cleared);
    EXPECT_FALSE(exists(QStringLiteral("other@site[1].txt"))) << "the other files are still deleted";
}

// Adds an entry to the system's URL cache as a browser would: a local file committed under its
// address. Under wine the cache is the test prefix's own.
void addCacheEntry(const QString& url) {
    wchar_t file[MAX_PATH] = {};
    ASSERT_TRUE(CreateUrlCacheEntryW(wide(url), 0, L"html", file, 0)) << GetLastError();
    const HANDLE written = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(written, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    WriteFile(written, "<html></html>", 13, &count, nullptr);
    CloseHandle(written);
    const FILETIME never{};
    ASSERT_TRUE(CommitUrlCacheEntryW(wide(url), file, never, never, NORMAL_CACHE_ENTRY, nullptr, 0, nullptr, nullptr))
        << GetLastError();
}

bool inCache(const QString& url) {
    DWORD size = 0;
    if (GetUrlCacheEntryInfoW(wide(url), nullptr, &size))
        return true;
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

TEST(WinInetCache, ClearingDeletesEveryEntry) {
    // One address longer than the first room the listing gets, so it has to ask for more.
    const QStringList urls{QStringLiteral("http://qovane-test.invalid/one"),
                           QStringLiteral("http://qovane-test.invalid/two?q=") + QString(5000, u'x'),
                           QStringLiteral("https://other.qovane-test.invalid/three")};
    for (const QString& url : urls) {
        addCacheEntry(url);
        ASSERT_TRUE(inCache(url)) << url.left(60).toStdString();
    }
    WinInetBrowserCleaner cleaner;
    EXPECT_TRUE(cleaner.clearCache());
    for (const QString& url : urls)
        EXPECT_FALSE(inCache(url)) << url.left(60).toStdString();
    EXPECT_TRUE(cleaner.clearCache()) << "an empty cache is no failure";
}

} // namespace
} // namespace qovane
