#pragma once

#include "server/AdminCommands.h"

#include <QStringList>

#include <functional>

namespace qovane::service {

// The whole qovane-service program short of process concerns: reads the arguments (after
// the program name), then initialises the demo, runs an admin command, or serves until
// waitForStop returns. Answers the exit code: 0 done, 1 failure, 2 bad command line,
// 4 unusable configuration.
int runServiceProgram(const QStringList& arguments, AdminConsole& console, const std::function<void()>& waitForStop);

} // namespace qovane::service
