#pragma once

#include <QByteArray>
#include <QTextBrowser>

#include <QCoroTask>

#include <functional>

namespace qovane {

// A page of the service shown as rich text: the page is fetched, its scripts are removed and
// the rest is rendered by Qt's rich text engine, which runs no scripts and loads nothing by
// itself. Links are never followed inside the pane: a click is reported, and http or https
// addresses go to `openExternal` (the owner's hand-off to the default browser).
class WebPane : public QTextBrowser {
    Q_OBJECT

public:
    explicit WebPane(QWidget* parent = nullptr);

    // Charset the page bodies are decoded from; "GBK" until set.
    void setCharset(const QByteArray& charset) { charset_ = charset; }
    QByteArray charset() const { return charset_; }

    // Fetches and shows the page; the task ends once it is shown, and the window runs on
    // meanwhile. The page's relative links are resolved against `url`. A failed fetch leaves the
    // pane empty. When a later navigate overtakes this one, the later page wins whichever answer
    // comes first; a pane destroyed meanwhile is left alone.
    QCoro::Task<> navigate(QString url);

    std::function<void(const QString& url)> openExternal;

    QVariant loadResource(int type, const QUrl& name) override;

Q_SIGNALS:
    void linkActivated(const QUrl& url);

private:
    void activateLink(const QUrl& link);

    QByteArray charset_ = "GBK";
    QUrl pageUrl_;
    quint64 navigation_ = 0;
};

// The page without its <script> elements (an unterminated one runs to the end of the page).
QString withoutScripts(const QString& html);

} // namespace qovane
