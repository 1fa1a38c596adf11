#pragma once

#include <functional>

namespace qovane {

class LineBrowser;
class MainWindow;

// Connects the main window's region bar, line tree, search and line menu to the browser.
// `refresh` runs for the menu command that downloads the line list again.
void connectLineBrowser(MainWindow& window, LineBrowser& browser, std::function<void()> refresh);

} // namespace qovane
