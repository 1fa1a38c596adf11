/*
 * Keeps what the engine writes into each named control in hashes and sets, and prints only status
 * lines, labels, messages, questions and balloons. Lists hold their entries so that a drop-down's
 * text follows its current index. Every printed event passes through print, which folds line
 * breaks into a literal \n and flushes.
 */
#include "app/headless/HeadlessView.h"

namespace qovane {
namespace {

bool isStatusLine(const QString& control) {
    return control == QLatin1String("statuslabel") || control == QLatin1String("Label3");
}

bool isLabel(const QString& control) {
    // Case-insensitive substring test, so "Label1" and "infolabel" both count.
    return control.contains(QLatin1String("label"), Qt::CaseInsensitive);
}

QString oneLine(QString text) {
    // The CRLF pair is replaced first, so a Windows break becomes one \n rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    return text;
}

} // namespace

void HeadlessView::setText(const QString& control, const QString& text) {
    texts_[control] = text;
    // Tested before isLabel, because "statuslabel" would match that test as well.
    if (isStatusLine(control))
        print(QLatin1String("status: ") + text);
    else if (isLabel(control))
        print(QLatin1String("label: ") + control + QLatin1String(": ") + text);
}

void HeadlessView::setEnabled(const QString& control, bool enabled) {
    if (enabled)
        disabled_.remove(control);
    else
        disabled_.insert(control);
}

void HeadlessView::setChecked(const QString& control, bool checked) {
    if (checked)
        checked_.insert(control);
    else
        checked_.remove(control);
}

// Lists keep their entries so that the text of a drop-down follows its selection, as on screen.
void HeadlessView::setItems(const QString& control, const QStringList& items) {
    items_[control] = items;
    // New entries clear the selection: index -1 and no text until setCurrentIndex picks one.
    indexes_[control] = -1;
    texts_.remove(control);
}

void HeadlessView::setCurrentIndex(const QString& control, int index) {
    const auto list = items_.constFind(control);
    if (list == items_.constEnd()) {
        // A control without entries keeps the index as given, unchecked, and its text is left
        // alone.
        indexes_[control] = index;
        return;
    }
    // An out-of-range index, e.g. 5 on a three-entry list, becomes -1 and clears the text.
    indexes_[control] = index >= 0 && index < list->size() ? index : -1;
    texts_[control] = indexes_[control] >= 0 ? list->at(index) : QString();
}

void HeadlessView::showMessage(MessageKind, const QString& text) {
    print(QLatin1String("message: ") + text);
}

bool HeadlessView::askYesNo(const QString& text) {
    print(QLatin1String("message: ") + text);
    return true;
}

void HeadlessView::showBalloon(const QString& title, const QString& text, int) {
    print(QLatin1String("balloon: ") + title + QLatin1String(": ") + text);
}

void HeadlessView::showInformation(const QString&, const QString& text) {
    print(QLatin1String("message: ") + text);
}

void HeadlessView::print(const QString& line) {
    out_ << oneLine(line) << '\n';
    // Flushing each line lets a reader of standard output see events as they happen.
    out_.flush();
}

} // namespace qovane
