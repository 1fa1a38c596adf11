/*
 * runServiceProgram parses the arguments; help prints the usage with exit 0, and a UsageError
 * prints the message and usage with exit 2. runWithOptions loads the configuration, opens the
 * database and dispatches to the demo builder, an admin command or serving. It turns a ConfigError
 * into configErrorExitCode and a DatabaseError into 1. serve optionally opens the PPP secrets
 * file, starts the line service and prints each endpoint's port. It then blocks in waitForStop and
 * stops the service.
 */
#include "server/ServiceProgram.h"

#include "core/config/ConfigLoader.h"
#include "server/DemoData.h"
#include "server/LineService.h"
#include "server/PppSecretsFile.h"
#include "server/ServiceOptions.h"

#include <QDate>
#include <QDateTime>

#include <mutex>
#include <ostream>

namespace qovane::service {
namespace {

void printError(AdminConsole& console, const char* message) {
    console.err << "qovane-service: " << message << "\n";
}

int serve(ServiceDatabase& database, const AppConfig& config, const ServiceOptions& options, AdminConsole& console,
          const std::function<void()>& waitForStop) {
    // Request threads report failed rewrites while the main thread waits; the mutex keeps
    // their lines whole.
    std::mutex errorOutput;
    // Declared after the mutex and before the service, so it is destroyed before the mutex its
    // reporter captures and after the service that may hold a pointer to it.
    PppSecretsFile pppSecrets(options.pppSecretsPath, [&console, &errorOutput](const QString& message) {
        std::lock_guard guard(errorOutput);
        console.err << "qovane-service: " << message.toStdString() << std::endl;
    });
    LineService service(database, config, options.listenAddress);
    if (!options.pppSecretsPath.isEmpty()) {
        // Opened only when a path was given; otherwise the object stays unused and no pointer to
        // it reaches the service.
        if (!pppSecrets.open(QDateTime::currentMSecsSinceEpoch()))
            return failureExitCode;
        service.setPppSecrets(&pppSecrets);
    }
    try {
        service.start();
    } catch (const ServiceStartError& error) {
        printError(console, error.what());
        return failureExitCode;
    }
    // Printed after start, so the ports are the ones actually bound.
    for (const ListeningEndpoint& endpoint : service.endpoints())
        console.out << "listening: " << endpoint.name.toStdString() << " " << endpoint.port << "\n";
    // Flushed so the listening lines are out before the thread blocks in waitForStop.
    console.out.flush();
    waitForStop();
    service.stop();
    return 0;
}

int runWithOptions(const ServiceOptions& options, AdminConsole& console, const std::function<void()>& waitForStop) {
    AppConfig config;
    // Loading the configuration before opening the database means a bad configuration exits
    // without creating a database file.
    try {
        config = loadConfig(options.configPath);
    } catch (const ConfigError& error) {
        printError(console, error.what());
        return configErrorExitCode;
    }
    try {
        ServiceDatabase database(options.databasePath);
        if (options.initDemo) {
            // Checked before command words, though the parser already refuses having both.
            demo::createDemoDatabase(database, config, QDate::currentDate());
            console.out << "demo database ready: " << options.databasePath.toStdString() << "\n";
            return 0;
        }
        if (!options.commandWords.isEmpty())
            return runAdminCommand(database, config, options, console, QDate::currentDate());
        return serve(database, config, options, console, waitForStop);
    } catch (const DatabaseError& error) {
        printError(console, error.what());
        return failureExitCode;
    }
}

} // namespace

// Help is looked at only after the whole parse, so "--help --bogus" still ends as a usage error.
int runServiceProgram(const QStringList& arguments, AdminConsole& console, const std::function<void()>& waitForStop) {
    try {
        const ServiceOptions options = parseServiceOptions(arguments);
        if (options.help) {
            console.out << serviceUsage().toStdString();
            return 0;
        }
        return runWithOptions(options, console, waitForStop);
    } catch (const UsageError& error) {
        printError(console, error.what());
        console.err << serviceUsage().toStdString();
        return usageErrorExitCode;
    }
}

} // namespace qovane::service
