#pragma once

#include "core/config/AppConfig.h"
#include "server/ServiceDatabase.h"
#include "server/ServiceOptions.h"

#include <QDate>

#include <iosfwd>

namespace qovane::service {

// Where an admin command reads a password given as "-" and writes its results and errors.
struct AdminConsole {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// Runs the command in options.commandWords on the database and answers the exit code: 0
// done, 1 refused by the database's content (a name already taken). A malformed command
// throws UsageError. Passwords are never written anywhere but the database, hashed.
int runAdminCommand(ServiceDatabase& database, const AppConfig& config, const ServiceOptions& options,
                    AdminConsole& console, const QDate& today);

} // namespace qovane::service
