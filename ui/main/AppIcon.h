#pragma once

#include <QIcon>

namespace qovane {

// The program's icon (window and tray), drawn in code so that it needs no image plug-in.
QIcon applicationIcon();

} // namespace qovane
