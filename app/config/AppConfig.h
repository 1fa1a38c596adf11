#pragma once

#include "app/util/Scramble.h"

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

// Constants that client and service must share. None of them is secret against a determined
// reader of the program, but they are kept out of the code so an operator can change them.
struct ProtocolConstants {
    QString userDigestWord = QStringLiteral("kite");
    QString passwordDigestWord = QStringLiteral("amber");
    int viewTokenDrop = 5;
    QString seedWordA = QStringLiteral("harbour");
    QString seedWordB = QStringLiteral("thistle");
    QString checkCodeWord = QStringLiteral("618");
    QString ownCredentialsToken = QStringLiteral("ownlinecredentials4qovanedialing");
    QString issuedCredentialsSeparator = QStringLiteral("7c1e5a0f3b9d48e2a6f0c4b8d2e7193a");
    QString issuedUserSeparator = QStringLiteral("e3b8a1d94c7f2065b9e1a4c8d03f7b62");
    QString limitToken = QStringLiteral("5d2f8c1ab7e94036c1d8f2a5b9e04c73");
    QString expiryToken = QStringLiteral("a94c0e7b2d5f8316e0b7c4a9d2f15e08");
    QString usedupToken = QStringLiteral("0b6e3f9c1a4d7258f3c0a6e9b1d48c25");
    ScrambleConstants scramble;
};

enum class PlatformKind { Emulated, Native };

struct PlatformConfig {
    PlatformKind network = PlatformKind::Emulated;
    PlatformKind dial = PlatformKind::Emulated;
    QString emulationFile; // scenario of the emulated network; empty: built-in scenario
    QString settingsDir;   // empty: the platform's usual places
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

    // The file these values came from; empty when they are the built-in defaults.
    QString sourceFile;
};

} // namespace qovane
