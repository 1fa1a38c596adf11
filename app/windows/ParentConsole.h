#pragma once

namespace qovane {

// qovane.exe is a windowed program, which Windows starts without a console. Started from a
// console (--headless, --help, --check-config), it writes to and reads from that one; handles
// that were redirected to files or pipes stay as they are.
void useParentConsole();

} // namespace qovane
