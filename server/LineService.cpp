#include "server/LineService.h"

#include "server/BoundedServer.h"
#include "server/ElasticTaskQueue.h"
#include "server/ProtocolHandlers.h"
#include "server/TlsContext.h"

#include <QFile>
#include <QHostAddress>

#include <httplib.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace qovane::service {
namespace {

// Requests larger than this are refused with 413; the biggest real form is well under 1 KiB.
constexpr std::size_t maximumBodyBytes = 64 * 1024;
// Each open connection holds a worker; slow or idle clients must not leave others waiting, so
// workers are started on demand up to this many (see ElasticTaskQueue).
constexpr std::size_t maximumWorkers = 1024;
// A worker left without connections ends after this long; a burst reuses the ones still there.
constexpr std::chrono::seconds workerIdleLifetime{5};

QString advertisedHostFor(const QString& listenAddress) {
    const QHostAddress address(listenAddress);
    if (address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6 || address == QHostAddress::Any)
        return QStringLiteral("127.0.0.1");
    return listenAddress;
}

const char* roleName(EndpointRole role) {
    switch (role) {
    case EndpointRole::Check:
        return "check";
    case EndpointRole::System:
        return "system";
    case EndpointRole::Account:
        return "account";
    case EndpointRole::Page:
        return "page";
    }
    return "";
}

// Only SO_REUSEADDR: the library's default also sets SO_REUSEPORT, which would let a second
// service bind the same port and silently take half of the connections.
void reuseAddressOnly(socket_t socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// The library listens with a backlog of 5, so a burst of clients overflows the accept queue
// and their requests stall until they time out. Linux lets a second listen() on the bound
// socket raise the backlog; the socket is only reachable from a subclass.
class WideBacklogServer : public BoundedServer {
public:
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
    // A server that was bound but never ran still holds its socket; stop() only closes the
    // socket of a running server.
    void releaseSocket() {
        const socket_t socket = svr_sock_.exchange(INVALID_SOCKET);
        if (socket != INVALID_SOCKET)
            ::close(socket);
    }
};

// An https endpoint is served with the certificate and key of the configuration; without them,
// or when they cannot be used, the service does not start rather than serve that endpoint in
// the clear.
std::shared_ptr<TlsContext> loadTls(const ServiceTlsConfig& tls) {
    if (tls.certificateFile.isEmpty() || tls.keyFile.isEmpty())
        throw ServiceStartError(QStringLiteral("https needs [service] certificate and key in the configuration"));
    std::string problem;
    auto loaded = TlsContext::load(QFile::encodeName(tls.certificateFile).toStdString(),
                                   QFile::encodeName(tls.keyFile).toStdString(), problem);
    if (!loaded)
        throw ServiceStartError(QString::fromStdString(problem));
    return loaded;
}

} // namespace

struct LineService::Listener {
    int configuredPort = 0;
    QString scheme;
    int port = 0;
    WideBacklogServer server;
    std::thread thread;
    std::atomic<bool> finished{false};
};

LineService::LineService(ServiceDatabase& database, const AppConfig& config, const QString& listenAddress,
                         ServiceClock clock)
    : listenAddress_(listenAddress), context_{database, config, advertisedHostFor(listenAddress)} {
    context_.clock = std::move(clock);
}

LineService::~LineService() {
    stop();
}

std::shared_ptr<LineService::Listener> LineService::listenerFor(const Endpoint& endpoint) {
    const int configuredPort = endpoint.port;
    // Endpoints that name the same port share its listener; each port 0 asks for a free port
    // of its own, so a test can stop one endpoint's answers without the others'.
    for (const auto& listener : listeners_) {
        if (configuredPort == 0 || listener->configuredPort != configuredPort)
            continue;
        if (listener->scheme != endpoint.scheme)
            throw ServiceStartError(
                QStringLiteral("port %1 is already served over %2").arg(configuredPort).arg(listener->scheme));
        return listener;
    }
    auto listener = std::make_shared<Listener>();
    listener->configuredPort = configuredPort;
    listener->scheme = endpoint.scheme;
    WideBacklogServer& server = listener->server;
    if (endpoint.scheme == QLatin1String("https")) {
        if (!tls_)
            tls_ = loadTls(context_.config.serviceTls);
        server.serveTls(tls_);
    }
    server.set_socket_options(reuseAddressOnly);
    server.new_task_queue = [] {
        return new ElasticTaskQueue(maximumWorkers, workerIdleLifetime);
    };
    server.set_payload_max_length(maximumBodyBytes);
    // Headers and body go out in separate writes; without this each answer can wait for the
    // client's delayed acknowledgement.
    server.set_tcp_nodelay(true);
    registerRoutes(server, context_);
    const std::string host = listenAddress_.toStdString();
    listener->port = configuredPort == 0 ? server.bind_to_any_port(host)
                                         : (server.bind_to_port(host, configuredPort) ? configuredPort : -1);
    if (listener->port <= 0)
        throw ServiceStartError(QStringLiteral("cannot listen on %1 port %2").arg(listenAddress_).arg(configuredPort));
    server.widenBacklog();
    listeners_.push_back(listener);
    return listener;
}

void LineService::bindListeners() {
    const AppConfig& config = context_.config;
    const std::pair<EndpointRole, const Endpoint*> configured[] = {{EndpointRole::Check, &config.check},
                                                                   {EndpointRole::System, &config.system},
                                                                   {EndpointRole::Account, &config.account},
                                                                   {EndpointRole::Page, &config.page}};
    for (const auto& [role, endpoint] : configured) {
        try {
            const int port = listenerFor(*endpoint)->port;
            endpoints_.append({role, QString::fromLatin1(roleName(role)), port});
        } catch (const ServiceStartError& error) {
            throw ServiceStartError(
                QStringLiteral("%1 endpoint: %2").arg(QLatin1String(roleName(role)), QString::fromUtf8(error.what())));
        }
    }
    context_.systemPort = port(EndpointRole::System);
    context_.pagePort = port(EndpointRole::Page);
}

void LineService::start() {
    if (started_)
        return;
    started_ = true;
    bindListeners();
    for (const auto& listener : listeners_) {
        listener->thread = std::thread([listener] {
            listener->server.listen_after_bind();
            listener->finished = true;
        });
    }
    // stop() only reaches a server whose accept loop is running, so wait for each loop to
    // start (or to have given up) before anyone can call it.
    for (const auto& listener : listeners_)
        while (!listener->server.is_running() && !listener->finished)
            std::this_thread::yield();
}

void LineService::stop() {
    for (const auto& listener : listeners_) {
        listener->server.stop();
        if (listener->thread.joinable())
            listener->thread.join();
        listener->server.releaseSocket();
    }
    listeners_.clear();
}

int LineService::port(EndpointRole role) const {
    for (const ListeningEndpoint& endpoint : endpoints_)
        if (endpoint.role == role)
            return endpoint.port;
    return 0;
}

} // namespace qovane::service
