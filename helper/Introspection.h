#pragma once

#include <QString>

namespace qovane {

// The helper interface's introspection data, made from the method list both sides share.
QString interfaceIntrospection();

// A D-Bus signature cut into its single complete types: "s(uu)a{ss}" → "s", "(uu)", "a{ss}".
QStringList completeTypes(const QString& signature);

} // namespace qovane
