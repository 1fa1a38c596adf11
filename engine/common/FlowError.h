#pragma once

#include <QString>

namespace qovane {

// Ends a user action at the point where its data turned out unusable (a number that is not
// one, a group line without members). The action's entry point shows the text in an error box
// and leaves the window as it stands at that point.
struct FlowError {
    QString text;
};

// The decimal whole number in the text, or a FlowError naming the text.
int wholeNumber(const QString& text);

} // namespace qovane
