#pragma once

#include "core/config/AppConfig.h"

#include <QString>

#include <stdexcept>

namespace qovane {

// A configuration that cannot be used. The message is one line naming the file, the key and
// what was expected there; programs print it and end with configErrorExitCode.
class ConfigError : public std::runtime_error {
public:
    explicit ConfigError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

inline constexpr int configErrorExitCode = 4;

// Reads configuration text; keys that are absent keep their built-in defaults.
AppConfig parseConfigText(const QString& text, const QString& fileName);

// The user's "$XDG_CONFIG_HOME/qovane/qovane.conf" (XDG_CONFIG_HOME defaulting to ~/.config)
// when it exists; else the machine's, the first "DIR/qovane/qovane.conf" that exists for a DIR
// of $XDG_CONFIG_DIRS (default /etc/xdg), where the package or an administrator sets what every
// user starts with; else the user's path. The file found is read whole; files are not merged.
QString defaultConfigPath();

// The file named on the command line (which must exist), else the default file when it
// exists, else the built-in defaults.
AppConfig loadConfig(const QString& explicitPath);

} // namespace qovane
