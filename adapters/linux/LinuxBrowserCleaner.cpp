/*
 * Finds browser profile folders under the home folder through NoFollowFolder, then removes named
 * cookie files or empties named cache folders in each. Each call uses a fresh Sweep, which opens
 * the home folder once. Every folder it reaches, every listing and every removal folds its outcome
 * into one success flag. Only a Failed state, a failed listing or a failed removal counts against
 * that flag. Any subfolder counts as a Firefox profile; a Chromium-family profile is Default, a
 * numbered "Profile N" folder or the browser folder itself.
 */
#include "adapters/linux/LinuxBrowserCleaner.h"

#include "adapters/linux/DesktopUserHome.h"
#include "adapters/linux/NoFollowFolder.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>
#include <vector>

namespace qovane {
namespace {

const QString kFirefoxProfiles = QStringLiteral(".mozilla/firefox");
const QString kFirefoxCaches = QStringLiteral(".cache/mozilla/firefox");
// The SQLite cookie database together with its write-ahead log, shared-memory and journal files.
const QStringList kFirefoxCookieFiles{QStringLiteral("cookies.sqlite"), QStringLiteral("cookies.sqlite-wal"),
                                      QStringLiteral("cookies.sqlite-shm"), QStringLiteral("cookies.sqlite-journal")};
const QStringList kFirefoxCacheFolders{QStringLiteral("cache2")};

// Each below ~/.config for its profiles and below ~/.cache for most of its caches.
const QStringList kChromiumBrowsers{QStringLiteral("chromium"),
                                    QStringLiteral("google-chrome"),
                                    QStringLiteral("google-chrome-beta"),
                                    QStringLiteral("BraveSoftware/Brave-Browser"),
                                    QStringLiteral("microsoft-edge"),
                                    QStringLiteral("vivaldi"),
                                    QStringLiteral("opera")};
// Newer versions keep the cookie store in Network/.
const QStringList kChromiumCookieFolders{QString(), QStringLiteral("Network")};
// Each name is looked for in every folder of kChromiumCookieFolders of every profile.
const QStringList kChromiumCookieFiles{QStringLiteral("Cookies"), QStringLiteral("Cookies-journal")};
const QStringList kChromiumCacheFolders{QStringLiteral("Cache"), QStringLiteral("Code Cache")};

using Folders = std::vector<NoFollowFolder>;

// Collects whether every step succeeded; a missing folder or file is no failure.
class Sweep {
public:
    // Noting the home folder means a home that opens in the Failed state fails the whole sweep.
    explicit Sweep(const QString& home) : home_(NoFollowFolder::open(home)) { note(home_); }

    bool succeeded() const { return succeeded_; }

    // Every folder reached is noted, so a Failed open counts against the sweep even where nothing
    // is then removed.
    NoFollowFolder reach(const NoFollowFolder& from, const QString& path) {
        NoFollowFolder folder = from.folder(path);
        note(folder);
        return folder;
    }
    NoFollowFolder reachFromHome(const QString& path) { return reach(home_, path); }

    // Each real subfolder whose name isProfile accepts.
    template <typename Predicate> Folders profiles(const NoFollowFolder& root, Predicate isProfile) {
        Folders found;
        // A root that is not Open has no profiles; if it Failed, reach already noted that.
        if (root.state() != NoFollowFolder::State::Open)
            return found;
        const auto entries = root.entries();
        // An open folder that cannot be listed is a failure, unlike one that is missing.
        if (!entries) {
            succeeded_ = false;
            return found;
        }
        for (const NoFollowFolder::Entry& entry : *entries) {
            if (entry.isFolder && isProfile(entry.name))
                found.push_back(reach(root, entry.name));
        }
        return found;
    }

    void removeFiles(const NoFollowFolder& folder, const QStringList& names) {
        // removeFile runs before the flag is tested, so every name is tried even after a failure,
        // and the flag can only go from true to false.
        for (const QString& name : names)
            succeeded_ = folder.removeFile(name) && succeeded_;
    }

    void emptyFolders(const NoFollowFolder& parent, const QStringList& names) {
        for (const QString& name : names) {
            const NoFollowFolder cache = reach(parent, name);
            // A cache folder that is not Open is skipped; a Failed one was already noted by reach.
            if (cache.state() == NoFollowFolder::State::Open)
                succeeded_ = cache.removeContents() && succeeded_;
        }
    }

private:
    void note(const NoFollowFolder& folder) {
        if (folder.state() == NoFollowFolder::State::Failed)
            succeeded_ = false;
    }

    bool succeeded_ = true;
    NoFollowFolder home_;
};

// Every subfolder of a Firefox root is taken as a profile.
bool anyName(const QString&) {
    return true;
}

bool isChromiumProfile(const QString& name) {
    // Anchored at both ends: "Profile 2" matches, but "Profile" and "Profile 2b" do not.
    static const QRegularExpression numbered(QStringLiteral("^Profile \\d+$"));
    return name == QLatin1String("Default") || numbered.match(name).hasMatch();
}

// Opera keeps its single profile in the browser folder itself.
Folders chromiumProfiles(Sweep& sweep, const QString& browserFolder) {
    NoFollowFolder root = sweep.reachFromHome(browserFolder);
    Folders found = sweep.profiles(root, isChromiumProfile);
    // The browser folder is appended after its named profiles even when it did not open, so it is
    // swept like a profile in every case.
    found.push_back(std::move(root));
    return found;
}

} // namespace

// An empty argument is resolved to the desktop user's home once, at construction.
LinuxBrowserCleaner::LinuxBrowserCleaner(QString home) : home_(home.isEmpty() ? desktopUserHome() : std::move(home)) {}

bool LinuxBrowserCleaner::clearCookies() {
    Sweep sweep(home_);
    for (const NoFollowFolder& profile : sweep.profiles(sweep.reachFromHome(kFirefoxProfiles), anyName))
        sweep.removeFiles(profile, kFirefoxCookieFiles);
    for (const QString& browser : kChromiumBrowsers) {
        // Cookie stores are looked for only under ~/.config.
        for (const NoFollowFolder& profile : chromiumProfiles(sweep, QStringLiteral(".config/") + browser)) {
            for (const QString& folder : kChromiumCookieFolders)
                sweep.removeFiles(sweep.reach(profile, folder), kChromiumCookieFiles);
        }
    }
    return sweep.succeeded();
}

bool LinuxBrowserCleaner::clearCache() {
    Sweep sweep(home_);
    for (const NoFollowFolder& profile : sweep.profiles(sweep.reachFromHome(kFirefoxCaches), anyName))
        sweep.emptyFolders(profile, kFirefoxCacheFolders);
    for (const QString& browser : kChromiumBrowsers) {
        // Caches are looked for under both ~/.cache and ~/.config for each browser, with the same
        // profile rules in both.
        for (const QString& root : {QStringLiteral(".cache/"), QStringLiteral(".config/")}) {
            for (const NoFollowFolder& profile : chromiumProfiles(sweep, root + browser))
                sweep.emptyFolders(profile, kChromiumCacheFolders);
        }
    }
    return sweep.succeeded();
}

} // namespace qovane
