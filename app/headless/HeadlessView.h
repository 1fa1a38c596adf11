#pragma once

#include "core/view/ControlView.h"
#include "core/view/ShellView.h"

#include <QHash>
#include <QSet>
#include <QTextStream>

namespace qovane {

// A window without a screen: keeps what the engine wrote and prints what a user would have
// seen, one UTF-8 line per event:
//   status: TEXT            the status line of a window ("statuslabel", "Label3")
//   label: NAME: TEXT       any other label
//   message: TEXT           a message box, notice or question (questions are answered Yes)
//   balloon: TITLE: TEXT    a tray balloon
// Line breaks inside a text are printed as the two characters "\n". Edits, lists and check
// boxes are kept silently (a password field is never printed).
class HeadlessView : public ControlView, public ShellView {
public:
    explicit HeadlessView(QTextStream& out) : out_(out) {}

    QString text(const QString& control) const override { return texts_.value(control); }
    void setText(const QString& control, const QString& text) override;
    void setTextColor(const QString&, TextColor) override {}
    void setVisible(const QString&, bool) override {}
    void setEnabled(const QString& control, bool enabled) override;
    bool isEnabled(const QString& control) const override { return !disabled_.contains(control); }
    bool isChecked(const QString& control) const override { return checked_.contains(control); }
    void setChecked(const QString& control, bool checked) override;
    void setItems(const QString& control, const QStringList& items) override;
    QStringList items(const QString& control) const override { return items_.value(control); }
    int currentIndex(const QString& control) const override { return indexes_.value(control, -1); }
    void setCurrentIndex(const QString& control, int index) override;
    void setFocus(const QString&) override {}
    void showMessage(MessageKind kind, const QString& text) override;
    bool askYesNo(const QString& text) override;

    void showBalloon(const QString& title, const QString& text, int milliseconds) override;
    void setTrayVisible(bool) override {}
    void setTrayHint(const QString&) override {}
    void hideToTray() override {}
    void restoreFromTray() override {}
    void setApplicationTitle(const QString&) override {}
    void showInformation(const QString& caption, const QString& text) override;
    void navigate(const QString&, const QString&) override {}

private:
    void print(const QString& line);

    QTextStream& out_;
    QHash<QString, QString> texts_;
    QSet<QString> disabled_;
    QSet<QString> checked_;
    QHash<QString, int> indexes_;
    QHash<QString, QStringList> items_;
};

} // namespace qovane
