/*
 * Turns typed text into an integer, or ends the current action with a FlowError naming the text.
 */
#include "engine/common/FlowError.h"

namespace qovane {

int wholeNumber(const QString& text) {
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok)
        throw FlowError{QStringLiteral("'%1' is not a valid integer value").arg(text)};
    return number;
}

} // namespace qovane
