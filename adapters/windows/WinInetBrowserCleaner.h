#pragma once

#include "core/ports/BrowserCleaner.h"

#include <QString>

namespace qovane {

// Cleans what the system's Internet functions (WinINet, used by Internet Explorer and programs
// built on it) keep of the user's visits: ends their browser session, deletes the cookie files
// ("*.txt") of the cookies folder and every entry of the URL cache. Other browsers keep their
// own stores and are not touched.
class WinInetBrowserCleaner final : public BrowserCleaner {
public:
    // An empty folder means the shell's cookies folder of the user this process runs as.
    explicit WinInetBrowserCleaner(QString cookiesFolder = QString());

    // False when the cookies folder is unknown, cannot be listed, or a cookie file stays.
    bool clearCookies() override;
    // Entries in use by a browser cannot be deleted and are left; that, like an empty cache or
    // a cache that cannot be listed, is no failure. False only when memory runs out.
    bool clearCache() override;

    static QString shellCookiesFolder();

private:
    QString cookiesFolder_;
};

} // namespace qovane
