#pragma once

#include "core/config/AppConfig.h"
#include "server/ServiceContext.h"
#include "server/ServiceDatabase.h"

#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace qovane::service {

// A listener could not be set up; the message names the endpoint, address and port.
class ServiceStartError : public std::runtime_error {
public:
    explicit ServiceStartError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

enum class EndpointRole { Check, System, Account, Page };

// One configured endpoint and the port it actually listens on.
struct ListeningEndpoint {
    EndpointRole role;
    QString name; // "check", "system", "account" or "page"
    int port = 0;
};

// The HTTP side of the service: one listener per distinct configured port (port 0 picks a
// free one), each serving every path on its own threads; https endpoints are served with the
// configuration's certificate and key.
//
//     ServiceDatabase database(path);
//     AppConfig config;                     // endpoints with port 0 for tests
//     config.check.port = config.system.port = config.account.port = config.page.port = 0;
//     LineService service(database, config);
//     service.start();
//     httplib::Client client("127.0.0.1", service.port(EndpointRole::System));
class TlsContext;

class LineService {
public:
    LineService(ServiceDatabase& database, const AppConfig& config,
                const QString& listenAddress = QStringLiteral("127.0.0.1"), ServiceClock clock = systemClock());
    ~LineService();
    LineService(const LineService&) = delete;
    LineService& operator=(const LineService&) = delete;

    // Binds every port and starts serving; throws ServiceStartError. Once it returns,
    // connections to every port are accepted.
    void start();
    // Stops accepting, lets running requests finish and waits for the threads.
    void stop();

    // Keeps `file` in step with the dial credentials the service issues; before start(). The
    // file outlives the service.
    void setPppSecrets(PppSecretsFile* file) { context_.pppSecrets = file; }

    int port(EndpointRole role) const;
    // In the order check, system, account, page.
    QList<ListeningEndpoint> endpoints() const { return endpoints_; }

private:
    struct Listener;

    void bindListeners();
    std::shared_ptr<Listener> listenerFor(const Endpoint& endpoint);

    QString listenAddress_;
    ServiceContext context_;
    QList<ListeningEndpoint> endpoints_;
    std::vector<std::shared_ptr<Listener>> listeners_;
    std::shared_ptr<TlsContext> tls_; // loaded for the first https endpoint
    bool started_ = false;
};

} // namespace qovane::service
