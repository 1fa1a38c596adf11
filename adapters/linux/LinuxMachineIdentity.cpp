#include "adapters/linux/LinuxMachineIdentity.h"

#include "core/text/BoundedRead.h"
#include "core/text/PlatformListings.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtEndian>

#include <algorithm>

#include <unistd.h>

namespace qovane {
namespace {

// The route table of a desktop, os-release and one-line interface values stay far below this;
// a longer file reads as missing rather than taking the memory it would need.
constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(readAtMost(file, maxFileBytes).value_or(QByteArray()));
}

// /proc/net/route prints each address as the hexadecimal of its 32-bit value as it lies in
// memory, that is in network byte order.
QString procRouteAddress(const QString& hex) {
    bool ok = false;
    const quint32 stored = hex.toUInt(&ok, 16);
    return ok ? QHostAddress(qFromBigEndian(stored)).toString() : QString();
}

struct KernelRoute {
    QString interfaceName;
    QString destination;
    QString gateway;
    QString mask;
    quint32 metric = 0;
};

QList<KernelRoute> readKernelRoutes(const QString& procRoute) {
    QList<KernelRoute> routes;
    const QStringList lines = procRoute.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (fields.size() < 8)
            continue;
        routes.append({fields.at(0), procRouteAddress(fields.at(1)), procRouteAddress(fields.at(2)),
                       procRouteAddress(fields.at(7)), fields.at(6).toUInt()});
    }
    // The route listing is ordered by destination like the system tables it imitates, so the
    // default route comes first.
    std::stable_sort(routes.begin(), routes.end(), [](const KernelRoute& a, const KernelRoute& b) {
        const quint32 left = QHostAddress(a.destination).toIPv4Address();
        const quint32 right = QHostAddress(b.destination).toIPv4Address();
        return left != right ? left < right : a.metric < b.metric;
    });
    return routes;
}

} // namespace

LinuxMachineIdentity::LinuxMachineIdentity(QString rootDir, uint userId)
    : rootDir_(std::move(rootDir)), userId_(userId) {}

uint LinuxMachineIdentity::currentUserId() {
    return uint(getuid());
}

QString LinuxMachineIdentity::path(const QString& relative) const {
    return QDir(rootDir_).filePath(relative);
}

QString LinuxMachineIdentity::osProductName() const {
    QString productName;
    for (const QString& line : readFile(path(QStringLiteral("etc/os-release"))).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("PRETTY_NAME="))) {
            productName = line.mid(12).trimmed();
            for (const QLatin1Char quote : {QLatin1Char('"'), QLatin1Char('\'')})
                if (productName.size() >= 2 && productName.startsWith(quote) && productName.endsWith(quote))
                    productName = productName.mid(1, productName.size() - 2);
        }
    }
    const bool is64Bit = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
    return productName + (is64Bit ? QLatin1String(" (64)") : QLatin1String(" (32)"));
}

QString LinuxMachineIdentity::computerName() const {
    return QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).left(15);
}

QString LinuxMachineIdentity::currentUserSid() const {
    const QString machineId = readFile(path(QStringLiteral("etc/machine-id"))).trimmed();
    if (machineId.size() < 24)
        return {};
    QStringList parts{QStringLiteral("S-1-5-21")};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const quint32 part = machineId.mid(i * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return {};
        parts.append(QString::number(part));
    }
    parts.append(QString::number(userId_));
    return parts.join(QLatin1Char('-'));
}

QString LinuxMachineIdentity::gatewayAdapterMac() const {
    const QList<KernelRoute> routes = readKernelRoutes(readFile(path(QStringLiteral("proc/net/route"))));
    QStringList routeListing;
    for (const KernelRoute& route : routes)
        routeListing.append(routeListingLine({route.destination, route.mask, route.gateway, 0, 0, 0, 0, route.metric}));

    QStringList adapterListing;
    const QDir interfaces(path(QStringLiteral("sys/class/net")));
    for (const QString& name : interfaces.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        AdapterListingRow adapter;
        adapter.name = name;
        adapter.index = readFile(interfaces.filePath(name + QLatin1String("/ifindex"))).trimmed().toUInt();
        const QString mac = readFile(interfaces.filePath(name + QLatin1String("/address"))).trimmed();
        adapter.hardwareAddress = QByteArray::fromHex(mac.toLatin1().replace(':', ""));
        // Only the adapter that carries a default route has a gateway; on-link routes also have
        // the next hop 0.0.0.0 and must not match every adapter.
        for (const KernelRoute& route : routes)
            if (route.interfaceName == name && route.destination == QLatin1String("0.0.0.0"))
                adapter.gateway = route.gateway;
        adapterListing.append(adapterListingLine(adapter));
    }
    return qovane::gatewayAdapterMac(routeListing, adapterListing);
}

} // namespace qovane
