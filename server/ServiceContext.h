#pragma once

#include "core/config/AppConfig.h"
#include "server/PppSecretsFile.h"
#include "server/ServiceDatabase.h"
#include "server/ServiceSettings.h"
#include "server/SignInBrake.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace qovane::service {

// Where "now" comes from; tests put the service at a chosen moment.
using ServiceClock = std::function<QDateTime()>;
ServiceClock systemClock();

// Everything an answer depends on besides the request. The ports are the actual ones, known
// once the listeners are bound and before the first request arrives.
struct ServiceContext {
    ServiceDatabase& database;
    AppConfig config;
    // The address the service names in its own answers (the listen address, or 127.0.0.1
    // when it listens on every address).
    QString advertisedHost = QStringLiteral("127.0.0.1");
    int systemPort = 0;
    int pagePort = 0;
    ServiceClock clock = systemClock();
    // Where issued dial credentials are handed to the lines' PPP servers; none when not asked for.
    PppSecretsFile* pppSecrets = nullptr;
    // Wrong passwords per client address and account, for as long as the service runs.
    SignInBrake signInBrake{};

    QDateTime now() const { return clock(); }
    QDate today() const { return clock().date(); }
    qint64 nowMs() const { return clock().toMSecsSinceEpoch(); }
    ServiceSettings settings() const { return loadSettings(database); }
};

} // namespace qovane::service
