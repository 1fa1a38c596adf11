#include "engine/signin/NetworkCheckHosts.h"

#include "core/config/AppConfig.h"

namespace qovane {
namespace {

// Plain http stays a bare host:port, the form the service's own answers and the session's
// other users of the hosts expect.
QString reachedAs(const Endpoint& answered, const QString& hostPort) {
    if (answered.scheme == QLatin1String("http"))
        return hostPort;
    return answered.scheme + QLatin1String("://") + hostPort;
}

} // namespace

NetworkCheckHosts hostsAnsweredByCheck(const Endpoint& check, const Endpoint& system, const QString& otherHost) {
    return {reachedAs(check, otherHost), reachedAs(check, system.hostPort())};
}

NetworkCheckHosts hostsAnsweredBySystem(const Endpoint& system, const QString& otherHost) {
    return {reachedAs(system, system.hostPort()), reachedAs(system, otherHost)};
}

} // namespace qovane
