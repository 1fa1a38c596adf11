#pragma once

#include "core/config/ProtocolConstants.h"

#include <QByteArray>
#include <QString>

namespace qovane {

// Where one of the service's endpoints listens.
struct Endpoint {
    QString scheme = QStringLiteral("http"); // "http" or "https"
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;

    // "host:port", the form the service's own answers use.
    QString hostPort() const;
    // "scheme://host:port", what request addresses start with.
    QString baseUrl() const;
};

enum class PlatformKind { Emulated, Native };

struct PlatformConfig {
    PlatformKind network = PlatformKind::Emulated;
    PlatformKind dial = PlatformKind::Emulated;
    QString emulationFile; // scenario of the emulated network; empty: built-in scenario
    QString settingsDir;   // empty: the platform's usual places
};

// What only the reference service reads: the certificate and private key (PEM files) it serves
// its https:// endpoints with.
struct ServiceTlsConfig {
    QString certificateFile;
    QString keyFile;
};

// Everything the client and the reference service read from the configuration file.
struct AppConfig {
    Endpoint check{QStringLiteral("http"), QStringLiteral("127.0.0.1"), 8006};
    Endpoint system{QStringLiteral("http"), QStringLiteral("127.0.0.1"), 8005};
    Endpoint account{QStringLiteral("http"), QStringLiteral("127.0.0.1"), 8000};
    Endpoint page{QStringLiteral("http"), QStringLiteral("127.0.0.1"), 8006};
    QString chatUrl = QStringLiteral("https://wpa.qq.com/msgrd?v=3&uin=800000000&site=qq&menu=yes");
    QByteArray charset = "GBK";
    ProtocolConstants protocol;
    PlatformConfig platform;
    ServiceTlsConfig serviceTls;

    // The file these values came from; empty when they are the built-in defaults.
    QString sourceFile;
};

} // namespace qovane
