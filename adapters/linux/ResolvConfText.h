#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace qovane::resolv_conf {

// The servers the content lists, in order.
QStringList serversIn(const QByteArray& content);

// Servers separated by "," or blanks, each an IPv4 or IPv6 address (IPv6 may carry a
// "%scope"); nothing for any other text, or for no server at all.
std::optional<QStringList> parseServers(const QString& text);

// A resolver file that lists the servers and keeps the original's other lines, marked as the
// client's own.
QByteArray compose(const QStringList& servers, const QByteArray& original);

// Whether the content is what compose wrote, rather than a file another program wrote since.
bool isComposed(const QByteArray& content);

} // namespace qovane::resolv_conf
