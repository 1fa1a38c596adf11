#pragma once

#include "core/ports/BrowserCleaner.h"

#include <QString>

namespace qovane {

// Deletes the cookie stores and caches of Firefox and of the Chromium family (Chromium, Chrome,
// Brave, Edge, Vivaldi, Opera) below one home folder, and no other file. Symbolic links are
// never followed below the home folder: a link where a folder is expected is skipped, a link
// inside a cache is removed itself. Browsers that are running keep what they hold in memory.
class LinuxBrowserCleaner final : public BrowserCleaner {
public:
    // An empty home means the desktop user's (see desktopUserHome()).
    explicit LinuxBrowserCleaner(QString home = QString());

    bool clearCookies() override;
    bool clearCache() override;

    const QString& home() const { return home_; }

private:
    QString home_;
};

} // namespace qovane
