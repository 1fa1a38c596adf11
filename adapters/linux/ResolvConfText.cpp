#include "adapters/linux/ResolvConfText.h"

#include <QByteArrayList>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qovane::resolv_conf {
namespace {

// Tells a reader who changed the file, and tells a later restore that the file is still the
// client's own rather than one another program wrote since.
constexpr char kMarker[] = "# Written by Qovane for its VPN session; the original file comes back when it ends.";
constexpr char kKeyword[] = "nameserver";
constexpr qsizetype kKeywordLength = sizeof kKeyword - 1;

QByteArrayList linesOf(const QByteArray& content) {
    QByteArrayList lines = content.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The resolver takes the keyword only at the very start of a line, followed by a blank.
bool isNameServerLine(const QByteArray& line) {
    return line.startsWith(kKeyword) &&
           (line.size() == kKeywordLength || line.at(kKeywordLength) == ' ' || line.at(kKeywordLength) == '\t');
}

bool isScopeName(const QByteArray& scope) {
    if (scope.isEmpty() || scope.size() >= IF_NAMESIZE)
        return false;
    for (const char c : scope) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain && c != '.' && c != '_' && c != '-')
            return false;
    }
    return true;
}

// inet_pton rather than a lenient parser: shorthand forms such as "127.1" are refused, so what
// reaches the file is exactly an address the resolver reads the same way.
bool isAddress(const QString& text) {
    // Control characters too: inet_pton would stop at a NUL and take what came before it for
    // the whole text, and the rest would reach the file.
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() > 0x7e)
            return false;
    }
    const QByteArray bytes = text.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, bytes.constData(), &v4) == 1)
        return true;
    const qsizetype percent = bytes.indexOf('%');
    in6_addr v6{};
    if (inet_pton(AF_INET6, (percent < 0 ? bytes : bytes.left(percent)).constData(), &v6) != 1)
        return false;
    return percent < 0 || isScopeName(bytes.mid(percent + 1));
}

} // namespace

QStringList serversIn(const QByteArray& content) {
    QStringList servers;
    for (const QByteArray& line : linesOf(content)) {
        if (!isNameServerLine(line))
            continue;
        const QByteArray rest = line.mid(kKeywordLength).simplified();
        if (!rest.isEmpty())
            servers.append(QString::fromLatin1(rest.split(' ').constFirst()));
    }
    return servers;
}

std::optional<QStringList> parseServers(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList servers = text.split(separators, Qt::SkipEmptyParts);
    if (servers.isEmpty())
        return std::nullopt;
    for (const QString& server : servers) {
        if (!isAddress(server))
            return std::nullopt;
    }
    return servers;
}

QByteArray compose(const QStringList& servers, const QByteArray& original) {
    QByteArray text = QByteArray(kMarker) + '\n';
    for (const QString& server : servers)
        text += QByteArray(kKeyword) + ' ' + server.toLatin1() + '\n';
    for (const QByteArray& line : linesOf(original)) {
        if (!isNameServerLine(line) && line != kMarker)
            text += line + '\n';
    }
    return text;
}

bool isComposed(const QByteArray& content) {
    return content.startsWith(QByteArray(kMarker) + '\n');
}

} // namespace qovane::resolv_conf
