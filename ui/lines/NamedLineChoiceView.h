#pragma once

#include "core/view/ControlView.h"
#include "engine/lines/LineChoiceView.h"

namespace qovane {

// The main window's line choice on its controls by name, for the widgets and the headless
// printer alike. Header only, so engine tests can put it over their recording window without
// linking the widgets.
class NamedLineChoiceView : public LineChoiceView {
public:
    // The window must outlive the view.
    explicit NamedLineChoiceView(ControlView& window) : window_(window) {}

    // The window keeps a hidden copy of the region list beside the visible one.
    void setRegions(const QStringList& regions) override {
        window_.setItems(regionList(), regions);
        window_.setItems(hiddenRegionList(), regions);
    }
    void selectRegion(int index) override {
        window_.setCurrentIndex(regionList(), index);
        window_.setCurrentIndex(hiddenRegionList(), index);
    }
    int selectedRegionIndex() const override { return window_.currentIndex(regionList()); }
    QString selectedRegion() const override { return window_.text(regionList()); }

    void setLines(const QStringList& lines) override { window_.setItems(lineBox(), lines); }
    QStringList lines() const override { return window_.items(lineBox()); }
    void selectLine(int index) override { window_.setCurrentIndex(lineBox(), index); }
    int selectedLineIndex() const override { return window_.currentIndex(lineBox()); }
    QString currentLine() const override { return window_.text(lineBox()); }
    void focusLineBox() override { window_.setFocus(lineBox()); }

    QString searchText() const override { return window_.text(searchField()); }
    void clearSearchText() override { window_.setText(searchField(), QString()); }

    void showCurrentLine(const QString& caption) override { window_.setText(QStringLiteral("linelabel"), caption); }

    QString batchTestCaption() const override { return window_.text(batchTestButton()); }
    void showBatchTestCaption(const QString& caption) override { window_.setText(batchTestButton(), caption); }
    void setSingleTestEnabled(bool enabled) override { window_.setEnabled(QStringLiteral("cesu"), enabled); }

    void showMessage(MessageKind kind, const QString& text) override { window_.showMessage(kind, text); }

private:
    static QString regionList() { return QStringLiteral("AreaTxt2"); }
    static QString hiddenRegionList() { return QStringLiteral("AreaTxt"); }
    static QString lineBox() { return QStringLiteral("IPAddrTxt"); }
    static QString searchField() { return QStringLiteral("linenametxt"); }
    static QString batchTestButton() { return QStringLiteral("btn_speed"); }

    ControlView& window_;
};

} // namespace qovane
