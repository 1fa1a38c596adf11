#pragma once

#include <QString>

#include <optional>

class QTextStream;

namespace qovane {

struct AppConfig;

// Session settings to set as a user would on the panel; unset ones keep what was remembered.
struct PanelOptions {
    std::optional<QString> autoChangeSeconds; // automatic IP change on, with this interval
    std::optional<QString> redialSeconds;     // automatic redial on, with this interval
    std::optional<QString> hotkey;            // manual IP-change hotkey on, with this key
    bool cleanCache = false;
    bool lockout = false;

    bool any() const { return autoChangeSeconds || redialSeconds || hotkey || cleanCache || lockout; }
};

struct HeadlessOptions {
    QString userName;
    // Empty: the remembered password, if any.
    std::optional<QString> password;
    // "zh", "en" or "tw"; empty: the remembered language.
    QString language;
    // Answers the update prompt with "download" instead of "later".
    bool acceptUpdate = false;
    // After the start-up sequence: click this region's title and this line's row.
    QString region;
    QString line;
    // Print every line of the catalogue.
    bool listLines = false;
    PanelOptions panel;
    // Connection mode to choose before connecting: 1 (PPTP) or 2 (L2TP); 0 keeps the default.
    int mode = 0;
    // "增强加密" as it stands when connecting (checked by default, as in the window).
    bool strongEncryption = true;
    // Measure every row of the tree once and print the rows in their sorted order.
    bool ping = false;
    // Connect to the current line and stay until SIGINT or SIGTERM, which disconnect and exit.
    bool connect = false;
};

// Exit codes of a headless run.
namespace headlessExit {
inline constexpr int signedIn = 0;
inline constexpr int refused = 2;
inline constexpr int noAnswer = 3;
inline constexpr int usage = 4;
inline constexpr int endedByUpdate = 5;
} // namespace headlessExit

// The client without windows: signs in, printing what the windows would show (see
// HeadlessView), runs the start-up sequence, does what the options ask, runs the exit path and
// answers the exit code.
int runHeadlessClient(const AppConfig& config, const HeadlessOptions& options, QTextStream& out);

} // namespace qovane
