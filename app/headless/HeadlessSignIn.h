#pragma once

#include <QString>

#include <optional>

class QTextStream;

namespace qovane {

struct AppConfig;

struct HeadlessOptions {
    QString userName;
    // Empty: the remembered password, if any.
    std::optional<QString> password;
    // "zh", "en" or "tw"; empty: the remembered language.
    QString language;
    // Answers the update prompt with "download" instead of "later".
    bool acceptUpdate = false;
};

// Exit codes of a headless run.
namespace headlessExit {
inline constexpr int signedIn = 0;
inline constexpr int refused = 2;
inline constexpr int noAnswer = 3;
inline constexpr int usage = 4;
inline constexpr int endedByUpdate = 5;
} // namespace headlessExit

// Signs in without windows, printing what the windows would show (see HeadlessView), runs the
// start-up sequence and the exit path, and answers the exit code.
int runHeadlessSignIn(const AppConfig& config, const HeadlessOptions& options, QTextStream& out);

} // namespace qovane
