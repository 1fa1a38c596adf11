#pragma once

#include <QObject>

namespace qovane {

// Names a new control after its design name, under which the controller and the caption
// switch find it.
template <typename Control> Control* named(Control* control, const char* name) {
    control->setObjectName(QLatin1String(name));
    return control;
}

} // namespace qovane
