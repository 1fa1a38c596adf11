#pragma once

#include "core/ports/Dialer.h"
#include "core/ports/RouteTable.h"

#include <QString>

// What the helper accepts from a caller before it acts on anything. Each check answers an empty
// text for a value the client's engine may legitimately send, and otherwise a short reason that
// becomes the error message of the refused call. Reasons never quote the value: it may be a
// secret, and it would reach the caller's and the system's logs as it was typed.
namespace qovane {

// Contiguous mask, no destination bits outside it, a route type and protocol the forward table
// knows, an interface index the kernel can name. Metrics, policy and age are taken as they come.
QString checkRoute(const ForwardRow& row);

// A Linux interface name, the key the client names DNS settings by.
QString checkAdapterName(const QString& name);

// Servers separated by "," or blanks, each an IPv4 or IPv6 address (IPv6 may carry a "%scope");
// an empty text (back to the network's servers) is accepted.
QString checkNameServers(const QString& servers);

// A phonebook entry name; the helper names files after it.
QString checkEntryName(const QString& name);

QString checkDialEntry(const DialEntry& entry);

// A user name or password; both end up as words of pppd's options file. An empty one passes: an
// empty password keeps the stored one.
QString checkCredential(const QString& value);

} // namespace qovane
