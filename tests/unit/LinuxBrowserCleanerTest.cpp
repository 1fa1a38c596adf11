/*
 * Tests LinuxBrowserCleaner on a temporary home folder. The folder holds browser profiles,
 * look-alike files that must survive, and symbolic links into a sibling outside folder. Each
 * clearing call is checked by listing every file and link afterwards and comparing that list with
 * the fixture minus exactly the expected deletions. Further tests show that an empty or missing
 * home succeeds, and that a store the cleaner cannot remove, or a folder without write permission,
 * makes the call return false. The last test covers how desktopUserHome chooses the invoking
 * user's home under root.
 */
#include "adapters/linux/LinuxBrowserCleaner.h"
#include "adapters/linux/DesktopUserHome.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace qovane {
namespace {

// Cookie databases and their -wal, -shm and -journal side files sit in profile folders, in a
// profile's Network subfolder and directly in a browser's config folder. clearCookies must remove
// every one of them.
const QStringList cookieStores{
    "home/.mozilla/firefox/abcd.default-release/cookies.sqlite",
    "home/.mozilla/firefox/abcd.default-release/cookies.sqlite-wal",
    "home/.mozilla/firefox/abcd.default-release/cookies.sqlite-shm",
    "home/.mozilla/firefox/efgh.work/cookies.sqlite",
    "home/.mozilla/firefox/efgh.work/cookies.sqlite-journal",
    "home/.config/google-chrome/Default/Cookies",
    "home/.config/google-chrome/Default/Cookies-journal",
    "home/.config/google-chrome/Profile 2/Network/Cookies",
    "home/.config/google-chrome/Profile 2/Network/Cookies-journal",
    "home/.config/BraveSoftware/Brave-Browser/Default/Network/Cookies",
    "home/.config/opera/Cookies",
};

// Files inside cache folders under .cache and .config, at various depths. clearCache must remove
// every one of them.
const QStringList cachedFiles{
    "home/.cache/mozilla/firefox/abcd.default-release/cache2/index",
    "home/.cache/mozilla/firefox/abcd.default-release/cache2/entries/3F9A0C",
    "home/.cache/google-chrome/Default/Cache/Cache_Data/index",
    "home/.cache/google-chrome/Default/Cache/Cache_Data/f_000001",
    "home/.cache/google-chrome/Default/Code Cache/js/index",
    "home/.cache/chromium/Profile 1/Cache/Cache_Data/data_0",
    "home/.config/microsoft-edge/Default/Cache/data_1",
};

// The folders that hold a cache stay, emptied.
const QStringList cacheFolders{
    "home/.cache/mozilla/firefox/abcd.default-release/cache2",
    "home/.cache/google-chrome/Default/Cache",
    "home/.cache/google-chrome/Default/Code Cache",
    "home/.cache/chromium/Profile 1/Cache",
    "home/.config/microsoft-edge/Default/Cache",
};

// Names close to the targets that must stay: a .bak copy, startup and GPU caches, another program
// with the same folder layout, stray files under Documents, and the files behind the links.
const QStringList unrelatedFiles{
    "home/.mozilla/firefox/profiles.ini",
    "home/.mozilla/firefox/abcd.default-release/places.sqlite",
    "home/.mozilla/firefox/abcd.default-release/cookies.sqlite.bak",
    "home/.cache/mozilla/firefox/abcd.default-release/startupCache/scriptCache.bin",
    "home/.config/google-chrome/Local State",
    "home/.config/google-chrome/Default/Preferences",
    "home/.config/google-chrome/Default/History",
    "home/.config/google-chrome/Profile 2/Network/TransportSecurity",
    "home/.cache/google-chrome/Default/GPUCache/data_0",
    "home/.config/some-editor/Default/Cookies",
    "home/.config/some-editor/Default/Cache/draft.txt",
    "home/Documents/cookies.sqlite",
    "home/Documents/Cache/notes.txt",
    // Reached from the home folder only through links.
    "outside/profile/cookies.sqlite",
    "outside/profile/Cookies",
    "outside/profile/Cache/page",
    "outside/cached/page",
    "outside/browser/Default/Cookies",
    "outside/browser/Default/Cache/page",
};

// A symbolic link, with both paths relative to the temporary root.
struct Link {
    const char* path;
    const char* target;
};

// Inside a cache: goes with the cache, its target stays.
const Link linkToCachedFolder{"home/.cache/google-chrome/Default/Cache/Cache_Data/elsewhere", "outside/cached"};
// The others stand where a profile, a browser's folder or a cache folder would be, and stay.
const QList<Link> linksOutside{
    linkToCachedFolder,
    {"home/.mozilla/firefox/linked.profile", "outside/profile"},
    {"home/.cache/mozilla/firefox/linked.profile", "outside/profile"},
    {"home/.config/vivaldi", "outside/browser"},
    {"home/.config/google-chrome/Default/Network", "outside/profile"},
    {"home/.cache/chromium/Default/Cache", "outside/cached"},
};

// A home folder with two browsers' worth of profiles, next to an "outside" folder that links
// from the home folder lead to.
class LinuxBrowserCleanerTest : public testing::Test {
protected:
    void SetUp() override { makeFixture(); }
    // Write permission must come back so QTemporaryDir can remove the tree.
    void TearDown() override { restorePermissions(); }

    // A fresh one each time, for tests that clean more than once.
    void makeFixture() {
        // Permissions must be restored before the assignment below destroys the old temporary
        // folder, or its removal would fail on locked folders.
        if (root_)
            restorePermissions();
        root_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(root_->isValid());
        for (const QStringList* files : {&cookieStores, &cachedFiles, &unrelatedFiles}) {
            for (const QString& file : *files)
                write(file);
        }
        // The link targets exist by now, since writing unrelatedFiles created the outside folders.
        for (const Link& link : linksOutside) {
            const QString linkPath = path(QString::fromLatin1(link.path));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(linkPath).absolutePath()));
            ASSERT_TRUE(QFile::link(path(QString::fromLatin1(link.target)), linkPath));
        }
    }

    // Lets the temporary folder go after a test took permissions away.
    void restorePermissions() {
        // Gives the owner read, write and execute on every folder, hidden ones included, which
        // undoes any setPermissions a test made.
        QDirIterator folders(root_->path(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                             QDirIterator::Subdirectories);
        while (folders.hasNext())
            QFile::setPermissions(folders.next(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void write(const QString& relative) {
        const QString file = path(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile output(file);
        ASSERT_TRUE(output.open(QIODevice::WriteOnly)) << file.toStdString();
        output.write("content");
    }

    // Files and links below the temporary folder, relative to it; links are not followed.
    QStringList present() const {
        QStringList found;
        // Without FollowSymlinks the walk lists a link but does not enter it, so files behind
        // links appear only under their real outside path.
        QDirIterator entries(root_->path(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QFileInfo entry(entries.next());
            // Links to folders count as entries and real folders do not, so emptied cache folders
            // are checked separately.
            if (entry.isSymLink() || !entry.isDir())
                found.append(QDir(root_->path()).relativeFilePath(entry.filePath()));
        }
        found.sort();
        return found;
    }

    static QStringList allFixtureEntries() {
        // The whole fixture before any cleaning: every file written plus the path of each link
        // itself.
        QStringList all = cookieStores + cachedFiles + unrelatedFiles;
        for (const Link& link : linksOutside)
            all.append(QString::fromLatin1(link.path));
        all.sort();
        return all;
    }

    QString path(const QString& relative) const { return root_->filePath(relative); }
    QString home() const { return path(QStringLiteral("home")); }

    std::unique_ptr<QTemporaryDir> root_;
};

TEST_F(LinuxBrowserCleanerTest, DeletesExactlyTheCookieStoresOrTheCaches) {
    const struct {
        const char* call;
        // A pointer to a BrowserCleaner member, called on a LinuxBrowserCleaner, lets both calls
        // share one loop.
        bool (BrowserCleaner::*clear)();
        QStringList deleted;
    } cases[] = {
        {"clearCookies", &BrowserCleaner::clearCookies, cookieStores},
        {"clearCache", &BrowserCleaner::clearCache,
         cachedFiles + QStringList{QString::fromLatin1(linkToCachedFolder.path)}},
    };
    for (const auto& clearing : cases) {
        SCOPED_TRACE(clearing.call);
        // Each call starts from a fresh fixture, so the two cases cannot affect each other.
        makeFixture();
        LinuxBrowserCleaner cleaner(home());
        EXPECT_TRUE((cleaner.*clearing.clear)());

        QStringList expected = allFixtureEntries();
        for (const QString& file : clearing.deleted)
            expected.removeAll(file);
        EXPECT_EQ(present(), expected);
        for (const QString& folder : cacheFolders)
            EXPECT_TRUE(QFileInfo(path(folder)).isDir()) << folder.toStdString();
    }
}

TEST_F(LinuxBrowserCleanerTest, NothingToCleanIsNoFailure) {
    // Neither a home without browser folders nor one that does not exist is a failure. With
    // home/Documents/Cache as the home, notes.txt inside it still stays.
    for (const QString& emptyHome :
         {path(QStringLiteral("home/Documents/Cache")), path(QStringLiteral("no-such-home"))}) {
        SCOPED_TRACE(emptyHome.toStdString());
        LinuxBrowserCleaner cleaner(emptyHome);
        EXPECT_TRUE(cleaner.clearCookies());
        EXPECT_TRUE(cleaner.clearCache());
    }
    EXPECT_EQ(present(), allFixtureEntries());
}

// Root may delete anywhere; a folder where the cookie store belongs stops it all the same.
TEST_F(LinuxBrowserCleanerTest, CookieStoreItCannotDeleteIsAFailure) {
    // A folder named Cookies stands where a profile's cookie store would be, and it cannot be
    // removed as a file.
    write(QStringLiteral("home/.config/chromium/Default/Cookies/stray"));
    LinuxBrowserCleaner cleaner(home());
    EXPECT_FALSE(cleaner.clearCookies());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("home/.config/chromium/Default/Cookies/stray"))));
}

TEST_F(LinuxBrowserCleanerTest, FolderWithoutWritePermissionIsAFailure) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root deletes in folders without write permission, so nothing would fail";
    const struct {
        const char* folder;
        QFile::Permissions permissions;
        bool (BrowserCleaner::*clear)();
    } cases[] = {
        {"home/.mozilla/firefox/efgh.work", QFile::ReadOwner | QFile::ExeOwner, &BrowserCleaner::clearCookies},
        {"home/.mozilla/firefox", QFile::Permissions{}, &BrowserCleaner::clearCookies},
        {"home/.config/google-chrome/Profile 2/Network", QFile::ReadOwner | QFile::ExeOwner,
         &BrowserCleaner::clearCookies},
        {"home/.cache/mozilla/firefox/abcd.default-release/cache2/entries", QFile::ReadOwner | QFile::ExeOwner,
         &BrowserCleaner::clearCache},
    };
    // In turn: one profile refuses deletion, the profile folder cannot even be listed, a Network
    // folder is locked, and a cache subfolder is locked. Each must turn the call into false.
    for (const auto& locked : cases) {
        SCOPED_TRACE(locked.folder);
        // makeFixture restores the previous case's permissions before building a new tree.
        makeFixture();
        ASSERT_TRUE(QFile::setPermissions(path(QString::fromLatin1(locked.folder)), locked.permissions));
        LinuxBrowserCleaner cleaner(home());
        EXPECT_FALSE((cleaner.*locked.clear)());
    }
}

// Run through sudo or pkexec the client is root, yet the browsers are the invoking user's.
TEST(DesktopUserHomeTest, PrefersTheInvokingUserWhenRunningAsRoot) {
    // The account with id 1 plays the invoking user. Its home and name come from the password
    // database.
    const passwd* invoking = getpwuid(1);
    if (!invoking)
        GTEST_SKIP() << "no account with user id 1 to play the invoking user";
    // Copied: the lookups under test reuse the buffer the entry points into.
    const QString invokingHome = QFile::decodeName(invoking->pw_dir);
    const QByteArray invokingName = invoking->pw_name;
    const QString ownHome = QStringLiteral("/tmp/own-home");
    // Only root is expected to honour SUDO_USER and PKEXEC_UID. Any other user gets HOME in every
    // case.
    const bool root = geteuid() == 0;
    const struct {
        const char* sudoUser;
        const char* pkexecUid;
        QString expected;
    } cases[] = {
        {nullptr, nullptr, ownHome},
        {invokingName.constData(), nullptr, root ? invokingHome : ownHome},
        {nullptr, "1", root ? invokingHome : ownHome},
        {"no-such-user-here", nullptr, ownHome},
    };
    const QByteArray savedHome = qgetenv("HOME");
    for (const auto& environment : cases) {
        SCOPED_TRACE(std::string(environment.sudoUser ? environment.sudoUser : "-") + " / " +
                     (environment.pkexecUid ? environment.pkexecUid : "-"));
        // Each case starts with HOME set and both variables cleared, so no case inherits the last
        // one's environment.
        qputenv("HOME", ownHome.toUtf8());
        qunsetenv("SUDO_USER");
        qunsetenv("PKEXEC_UID");
        if (environment.sudoUser)
            qputenv("SUDO_USER", environment.sudoUser);
        if (environment.pkexecUid)
            qputenv("PKEXEC_UID", environment.pkexecUid);
        EXPECT_EQ(desktopUserHome(), environment.expected);
    }
    // Clears both variables and puts HOME back so later tests see the environment they started
    // with.
    qunsetenv("SUDO_USER");
    qunsetenv("PKEXEC_UID");
    qputenv("HOME", savedHome);
}

} // namespace
} // namespace qovane
