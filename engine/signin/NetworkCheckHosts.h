#pragma once

#include <QString>

namespace qovane {

struct Endpoint;

// The two hosts the rest of the session asks, in the form ServiceClient takes: a bare
// host:port is reached over http, a host with any other scheme carries it in front.
struct NetworkCheckHosts {
    QString mainHost;
    QString fallbackHost;
};

// The check endpoint answered: the host its record names is the main host and the system
// endpoint the fallback. Both are reached with the scheme the check endpoint answered on, so a
// service configured for https is never asked over plain http afterwards (the account check
// carries the password).
NetworkCheckHosts hostsAnsweredByCheck(const Endpoint& check, const Endpoint& system, const QString& otherHost);

// Only the system endpoint answered: it is the main host and the record's host the fallback,
// both with the system endpoint's scheme.
NetworkCheckHosts hostsAnsweredBySystem(const Endpoint& system, const QString& otherHost);

} // namespace qovane
