#pragma once

#include <QScrollArea>
#include <QStringList>

#include <vector>

class QPushButton;
class QVBoxLayout;

namespace qovane {

// The column of region titles at the left of the main window: one 30 px title button per
// region, scrolled by the wheel or a scroll bar when the regions outnumber the height. The
// selected title is bold; which one is selected is the owner's decision, so a click only
// reports the index.
class RegionBar : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int titleHeight = 30;

    explicit RegionBar(QWidget* parent = nullptr);

    void clear();
    // Appends a title; answers its index.
    int addItem(const QString& caption);
    // Makes this title bold and every other one normal; -1 (or any index out of range) leaves
    // none bold.
    void setSelected(int index);
    int selectedIndex() const { return selected_; }
    int itemCount() const { return int(titles_.size()); }
    QString caption(int index) const;
    // The title button itself, for tests and for clicking a remembered region at start-up.
    QPushButton* titleButton(int index) const;

Q_SIGNALS:
    void itemClicked(int index);

private:
    void setBold(QPushButton* title, bool bold);

    QWidget* column_;
    QVBoxLayout* layout_;
    std::vector<QPushButton*> titles_;
    int selected_ = -1;
};

} // namespace qovane
