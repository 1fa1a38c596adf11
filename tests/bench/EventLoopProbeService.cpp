#include "tests/bench/EventLoopProbeService.h"

#include "protocol/ServiceRequests.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <httplib.h>
#include <sqlite3.h>

#include <chrono>

namespace qovane::probe {
namespace {

constexpr const char* endpointNames[] = {"check", "system", "account", "page"};
constexpr int linesPerOtherRegion = 1000;
// How long before the client's own read time-out the front answers a request that would
// otherwise never be answered in time.
constexpr int timeoutMarginMs = 500;

// The client gives some requests (the account check, the status reports) less time than the
// service's delay; those are held until shortly before the client would give up, so the run
// goes on and still waits as long as the client lets it.
int holdMs(const std::string& path, int delayMs) {
    const ServiceRequest requests[] = {
        ServiceRequest::NetworkCheck,     ServiceRequest::AccountCheck,      ServiceRequest::LineList,
        ServiceRequest::LineListRefresh,  ServiceRequest::LineAuthorization, ServiceRequest::OnlineStatusReport,
        ServiceRequest::SessionEndReport, ServiceRequest::PasswordChange,    ServiceRequest::TopUp,
        ServiceRequest::Registration};
    for (const ServiceRequest request : requests) {
        const ServiceRequestEntry& entry = serviceRequestEntry(request);
        const std::string script = "/sysadmin/useradmin/" + entry.script.toStdString();
        const bool named = path.compare(0, script.size(), script) == 0 && path.size() > script.size() &&
                           (path[script.size()] == '.' || path[script.size()] == '_');
        if (named)
            return std::min(delayMs, entry.readTimeoutMs - timeoutMarginMs);
    }
    return delayMs;
}

// Hosts nobody owns: the emulated network answers for every one of them.
QString hostOf(int index) {
    return QStringLiteral("10.%1.%2.%3").arg(1 + index / 65536).arg((index / 256) % 256).arg(index % 256);
}

bool exec(sqlite3* database, const char* statement) {
    return sqlite3_exec(database, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

ProbeService::ProbeService(int delayMs) : delayMs_(delayMs) {}

ProbeService::~ProbeService() {
    stop();
}

// `line add` would start the service program 20 000 times; one transaction on its file gives
// the same rows in well under a second.
bool ProbeService::addCatalogue() {
    sqlite3* database = nullptr;
    if (sqlite3_open(QFile::encodeName(service_.databaseFile()).constData(), &database) != SQLITE_OK) {
        errorText_ = QStringLiteral("cannot open %1").arg(service_.databaseFile());
        sqlite3_close(database);
        return false;
    }
    sqlite3_stmt* insert = nullptr;
    bool written = exec(database, "BEGIN") &&
                   sqlite3_prepare_v2(database,
                                      "INSERT INTO lines (region, name, host, rate, marknum, l2tp_status, mode, "
                                      "mode_key) VALUES (?1, ?2, ?3, '99%', '1', '1', '1', '')",
                                      -1, &insert, nullptr) == SQLITE_OK;
    for (int index = 0; written && index < catalogueLines; ++index) {
        const int other = index - batchRegionRows;
        const QString region =
            other < 0 ? batchRegion : QStringLiteral("地区%1").arg(1 + other / linesPerOtherRegion, 2, 10, QChar(u'0'));
        const QByteArray regionText = region.toUtf8();
        const QByteArray name = (region + QString::number(index + 1)).toUtf8();
        const QByteArray host = hostOf(index).toUtf8();
        sqlite3_bind_text(insert, 1, regionText.constData(), int(regionText.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, host.constData(), int(host.size()), SQLITE_TRANSIENT);
        written = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    written = written && exec(database, "COMMIT");
    if (!written)
        errorText_ = QStringLiteral("cannot add the catalogue: %1").arg(QString::fromUtf8(sqlite3_errmsg(database)));
    sqlite3_close(database);
    return written;
}

// A server of its own per endpoint, on its own threads, so the client's interface thread never
// waits on the front except through its own requests.
int ProbeService::startFront(int servicePort) {
    auto front = std::make_unique<httplib::Server>();
    const auto forward = [servicePort, delayMs = delayMs_](const httplib::Request& request,
                                                           httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs(request.path, delayMs)));
        httplib::Client service("127.0.0.1", servicePort);
        service.set_read_timeout(60);
        // The front passes bodies on as they are: a compressed answer would be unpacked by the
        // front's client and then announced as still compressed.
        httplib::Headers headers;
        for (const auto& [name, value] : request.headers)
            if (name != "Host" && name != "Content-Length" && name != "Connection" && name != "Accept-Encoding")
                headers.emplace(name, value);
        const httplib::Result answer = request.method == "POST" ? service.Post(request.target, headers, request.body,
                                                                               request.get_header_value("Content-Type"))
                                                                : service.Get(request.target, headers);
        if (!answer) {
            response.status = 502;
            return;
        }
        response.status = answer->status;
        for (const auto& [name, value] : answer->headers)
            if (name != "Content-Length" && name != "Transfer-Encoding" && name != "Connection" &&
                name != "Content-Encoding")
                response.headers.emplace(name, value);
        response.body = answer->body;
    };
    front->Get(".*", forward);
    front->Post(".*", forward);
    const int port = front->bind_to_any_port("127.0.0.1");
    if (port <= 0)
        return -1;
    frontThreads_.emplace_back([server = front.get()] { server->listen_after_bind(); });
    fronts_.push_back(std::move(front));
    return port;
}

bool ProbeService::start() {
    service_.admin({QStringLiteral("--init-demo")});
    if (!addCatalogue())
        return false;
    if (!service_.start()) {
        errorText_ = service_.errorText();
        return false;
    }
    for (const char* endpoint : endpointNames) {
        const QString name = QString::fromLatin1(endpoint);
        const int port = startFront(service_.port(name));
        if (port <= 0) {
            errorText_ = QStringLiteral("the delaying front for %1 found no port").arg(name);
            return false;
        }
        frontPorts_.insert(name, port);
    }
    // The network check names the host for every later request; left alone it would name the
    // service's own port and the client would go round the front.
    service_.admin({QStringLiteral("set"), QStringLiteral("main"),
                    QStringLiteral("127.0.0.1:%1").arg(frontPorts_.value(QStringLiteral("system")))});
    return true;
}

void ProbeService::stop() {
    for (const auto& front : fronts_)
        front->stop();
    for (std::thread& thread : frontThreads_)
        thread.join();
    frontThreads_.clear();
    fronts_.clear();
    service_.stop();
}

QString ProbeService::writeClientConfiguration(const QString& folder) const {
    const QString path = QDir(folder).filePath(QStringLiteral("client.conf"));
    QString text;
    QTextStream out(&text);
    out << "[endpoints]\n";
    for (const char* endpoint : endpointNames)
        out << endpoint << "=127.0.0.1:" << frontPorts_.value(QString::fromLatin1(endpoint)) << '\n';
    // Emulated routes, DNS, dial-up and echo: nothing on the machine changes, every host answers.
    out << "[platform]\nnetwork=emulated\ndial=emulated\nsettings_dir=" << folder << '\n';
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
    return path;
}

} // namespace qovane::probe
