#pragma once

#include "server/ServiceDatabase.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qovane::service {

// What the version check announces, kept in the database so the operator can change it
// while the service runs. Empty texts mean "derived from where the service listens".
struct ServiceSettings {
    QString version = QStringLiteral("6.10.3.2");
    QString updateMode = QStringLiteral("1");
    QString downloadUrl;    // empty: SCHEME://HOST:PAGEPORT/download/qovane-setup.exe, as the page endpoint
    int intervalMs = 60000; // how often the client sends a status report
    QString bypass;         // empty: the advertised host
    QString main;           // empty: the advertised host and the system endpoint's port
    bool registrationOpen = true;
    // Wrong passwords in a row for one account from one address before sign-in is refused
    // without checking for signInBrakeSeconds; 0 turns the brake off.
    int signInFailures = 5;
    int signInBrakeSeconds = 60;
};

// The keys of `qovane-service set`, in the order usage lists them.
QStringList settingKeys();

// Checks a value for a key; answers the reason when it is not acceptable.
std::optional<QString> settingValueProblem(const QString& key, const QString& value);

ServiceSettings loadSettings(ServiceDatabase& database);
// The caller has checked key and value with settingValueProblem.
void storeSetting(ServiceDatabase& database, const QString& key, const QString& value);

} // namespace qovane::service
