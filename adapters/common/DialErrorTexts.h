#pragma once

#include <QString>
#include <QtGlobal>

namespace qovane {

// The dial-up system's English message for an error code, in the words adapters without a
// system to ask give back; a code without a message gets a generic text naming it.
QString dialErrorText(quint32 code);

} // namespace qovane
