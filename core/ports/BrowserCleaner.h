#pragma once

namespace qovane {

// Clears what web browsers keep of the desktop user's visits before the public address
// changes, so sites do not link the old address to the new one. Each call answers false when
// it could not finish; the caller then abandons the operation it was part of.
class BrowserCleaner {
public:
    virtual ~BrowserCleaner() = default;

    // Ends the browsers' sessions and deletes their cookie stores.
    virtual bool clearCookies() = 0;
    // Deletes the browsers' caches of downloaded pages; nothing to delete is no failure.
    virtual bool clearCache() = 0;
};

} // namespace qovane
