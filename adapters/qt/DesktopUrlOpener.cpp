/*
 * Parses the address in strict mode, then opens it through Qt's desktop services.
 */
#include "adapters/qt/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace qovane {

void DesktopUrlOpener::open(const QString& url) {
    QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
}

} // namespace qovane
