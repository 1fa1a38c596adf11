/*
 * Attaches this windowed process to its parent's console and points only the standard streams that
 * had no handle of their own at it.
 */
#include "app/windows/ParentConsole.h"

#include <cstdio>

#include <windows.h>

namespace qovane {
namespace {

bool inherited(DWORD standardHandle) {
    const HANDLE handle = GetStdHandle(standardHandle);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

} // namespace

void useParentConsole() {
    const bool output = inherited(STD_OUTPUT_HANDLE);
    const bool errors = inherited(STD_ERROR_HANDLE);
    const bool input = inherited(STD_INPUT_HANDLE);
    // Nothing to do when all three streams are inherited, or when there is no parent console to
    // attach to.
    if ((output && errors && input) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!output)
        std::freopen("CONOUT$", "w", stdout);
    if (!errors)
        std::freopen("CONOUT$", "w", stderr);
    if (!input)
        std::freopen("CONIN$", "r", stdin);
}

} // namespace qovane
