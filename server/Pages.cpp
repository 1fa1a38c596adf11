/*
 * Builds the four HTML pages the client's panes load, each a fixed body wrapped in one shared
 * document shell and stylesheet. pageNames lists the served file names and pageDocument maps each
 * of them to its builder. A name added to one must be added to the other, because route
 * registration dereferences pageDocument's result for every listed name.
 */
#include "server/Pages.h"

namespace qovane::service {
namespace {

const QString style = QStringLiteral(
    "body{margin:0;padding:10px;font-family:'Microsoft YaHei',SimSun,sans-serif;font-size:12px;color:#24323f;"
    "background:#f4f8fb}"
    "h1{margin:0;font-size:18px;color:#fff}h2{margin:0 0 6px;font-size:14px;color:#1b6aa5}"
    "ul{margin:0;padding-left:18px}li{margin:3px 0}.note{color:#6b7b88}"
    // Simple renderers ignore gradients; the plain colour after it keeps the white text readable.
    ".banner{padding:12px 16px;background:linear-gradient(90deg,#1b6aa5,#2fa4d9);background-color:#1b6aa5;"
    "border-radius:6px}"
    ".banner p{margin:4px 0 0;color:#e3f3fc}"
    ".box{padding:8px 10px;background:#fff;border:1px solid #d5e3ee;border-radius:6px}");

// The charset goes into the meta tag as Latin-1 text, so the page declares the same encoding its
// bytes are sent in. The multi-argument arg fills all four places in one pass, so a percent sign
// in a title or body is not taken for a placeholder.
QString wrap(const QString& title, const QByteArray& charset, const QString& body) {
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"%1\">\n<title>%2</title>\n"
                          "<style>%3</style>\n</head>\n<body>\n%4\n</body>\n</html>\n")
        .arg(QString::fromLatin1(charset), title, style, body);
}

QString topPage(const QByteArray& charset) {
    return wrap(QStringLiteral("Qovane"), charset,
                QStringLiteral("<div class=\"banner\"><h1>Qovane 线路客户端</h1>"
                               "<p>稳定线路 · 一键换 IP · 全天候服务</p></div>"));
}

QString mainTopPage(const QByteArray& charset) {
    return wrap(QStringLiteral("Qovane"), charset,
                QStringLiteral("<div class=\"banner\"><h1>欢迎使用 Qovane</h1>"
                               "<p>选择地区和线路，点击连接即可更换公网 IP。</p></div>"));
}

QString noticePage(const QByteArray& charset) {
    return wrap(QStringLiteral("公告"), charset,
                QStringLiteral("<div class=\"box\"><h2>公告栏</h2><ul>"
                               "<li>新增日本、美国线路，欢迎试用。</li>"
                               "<li>充值卡到账后有效期自动顺延。</li>"
                               "<li>同一账号的在线连接数以套餐为准。</li>"
                               "</ul><p class=\"note\">如有问题请联系在线客服。</p></div>"));
}

QString newsPage(const QByteArray& charset) {
    return wrap(QStringLiteral("新闻"), charset,
                QStringLiteral("<div class=\"box\"><h2>最新动态</h2><ul>"
                               "<li>客户端 6.10.3.2 发布：连接更稳定，切换线路更快。</li>"
                               "<li>香港线路完成扩容。</li>"
                               "<li>台湾组合线路上线。</li>"
                               "</ul></div>"));
}

} // namespace

// The page routes are registered in this order.
QStringList pageNames() {
    return {QStringLiteral("top.htm"), QStringLiteral("right.htm"), QStringLiteral("maintop.htm"),
            QStringLiteral("news.htm")};
}

// Exact, case-sensitive comparisons: right.htm serves the notice page, and any name outside the
// four, including one differing only in letter case, gets nothing.
std::optional<QString> pageDocument(const QString& name, const QByteArray& charset) {
    if (name == QLatin1String("top.htm"))
        return topPage(charset);
    if (name == QLatin1String("right.htm"))
        return noticePage(charset);
    if (name == QLatin1String("maintop.htm"))
        return mainTopPage(charset);
    if (name == QLatin1String("news.htm"))
        return newsPage(charset);
    return std::nullopt;
}

} // namespace qovane::service
