#include "ui/common/WebPane.h"

#include "engine/common/HttpText.h"

#include <QPointer>
#include <QRegularExpression>

namespace qovane {

WebPane::WebPane(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &WebPane::activateLink);
}

QCoro::Task<> WebPane::navigate(QString url) {
    const quint64 navigation = ++navigation_;
    HttpTextRequest request;
    request.url = url;
    request.charset = charset_;
    const QPointer<WebPane> alive(this);
    // Held in its own statement: GCC 12 mishandles some temporaries inside a co_await
    // expression, and here one corrupted the heap.
    QCoro::Task<QString> fetching = fetchHttpText(request);
    const QString page = co_await fetching;
    if (!alive || navigation != navigation_)
        co_return;
    pageUrl_ = QUrl(url);
    if (page.isEmpty())
        clear();
    else
        setHtml(withoutScripts(page));
}

QVariant WebPane::loadResource(int, const QUrl&) {
    // Images and style sheets a page names would otherwise be read from local files relative to
    // nothing; the pane shows the page's own text only.
    return {};
}

void WebPane::activateLink(const QUrl& link) {
    // Pages name their own addresses relative to where they came from.
    const QUrl url = pageUrl_.resolved(link);
    Q_EMIT linkActivated(url);
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && openExternal)
        openExternal(url.toString());
}

QString withoutScripts(const QString& html) {
    static const QRegularExpression closed(QStringLiteral("<script\\b[^>]*>.*?</script\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression unterminated(QStringLiteral("<script\\b.*$"),
                                                 QRegularExpression::CaseInsensitiveOption |
                                                     QRegularExpression::DotMatchesEverythingOption);
    QString text = html;
    text.remove(closed);
    text.remove(unterminated);
    return text;
}

} // namespace qovane
