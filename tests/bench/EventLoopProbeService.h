#pragma once

#include "tests/support/ServiceProcess.h"

#include <QMap>
#include <QString>

#include <memory>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace qovane::probe {

// The region the probe opens for its batch latency test, and how many rows it has.
inline const QString batchRegion = QStringLiteral("测速区");
inline constexpr int batchRegionRows = 2000;
// The whole catalogue: the batch region and equal regions of 1 000 lines after it.
inline constexpr int catalogueLines = 20000;

// The real qovane-service on loopback with the demo accounts and a catalogue of 20 000 lines,
// seen by the client only through a front that holds every request for `delayMs` (or until
// shortly before the client's own time-out for the request, when that is shorter) before
// passing it on, as a slow service would.
class ProbeService {
public:
    explicit ProbeService(int delayMs);
    ~ProbeService();
    ProbeService(const ProbeService&) = delete;
    ProbeService& operator=(const ProbeService&) = delete;

    // Builds the database, starts the service and the fronts; false with errorText() otherwise.
    bool start();
    void stop();
    QString errorText() const { return errorText_; }

    // A client configuration naming the fronts and keeping the client's settings in `folder`.
    QString writeClientConfiguration(const QString& folder) const;

private:
    bool addCatalogue();
    int startFront(int servicePort);

    int delayMs_;
    testing::ServiceProcess service_;
    QMap<QString, int> frontPorts_;
    std::vector<std::unique_ptr<httplib::Server>> fronts_;
    std::vector<std::thread> frontThreads_;
    QString errorText_;
};

} // namespace qovane::probe
