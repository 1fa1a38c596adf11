#pragma once

namespace qovane {

struct AppConfig;

// The windowed client: sign-in window first, then the main window until the user exits.
// Answers the process exit code (0 also when the sign-in is cancelled).
int runClientGui(const AppConfig& config);

} // namespace qovane
