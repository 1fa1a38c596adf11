/*
 * Passes an address to the browser only when it is an absolute http or https URL with a host; any
 * other address gets a localized warning in the given window instead.
 */
#include "core/view/WebAddress.h"

#include "core/i18n/Localizer.h"
#include "core/ports/UrlOpener.h"
#include "core/view/ControlView.h"

#include <QUrl>

namespace qovane {

bool isWebAddress(const QString& address) {
    // StrictMode makes a malformed address invalid instead of repairing it; "http:foo" parses but
    // has no host, so it is refused.
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool openWebAddress(UrlOpener& opener, const QString& address, ControlView& window, const Localizer& localizer) {
    if (!isWebAddress(address)) {
        window.showMessage(MessageKind::Warning,
                           localizer.text(QStringLiteral("无法打开此地址：") + address,
                                          QStringLiteral("This address cannot be opened: ") + address));
        return false;
    }
    opener.open(address);
    return true;
}

} // namespace qovane
