#pragma once

#include <QCheckBox>

namespace qovane {

// A check box whose caption breaks into more lines when its width is too small for one: some
// translated captions are longer than the place the window layout gives them.
class WrappingCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit WrappingCheckBox(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // Space the indicator and its gap take before the caption.
    int captionIndent() const;
    QRect captionRect(int width) const;
};

} // namespace qovane
