/*
 * Builds the advanced settings dialog from two group boxes and two buttons, and runs it against
 * the AdvancedSettings engine. openAdvancedSettingsDialog joins the two parts. The engine loads
 * the stored values and writes texts and state into the dialog through NamedAdvancedSettingsView
 * over a WidgetControlView. The OK button calls submit, which asks the engine to accept before the
 * dialog may close. The design sizes are lower bounds, and the final fixed size is settled in
 * showEvent once the texts are in place.
 */
#include "ui/network/AdvancedSettingsDialog.h"

#include "engine/network/AdvancedSettings.h"
#include "ui/common/WidgetControlView.h"
#include "ui/network/NamedAdvancedSettingsView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qovane {
namespace {

// These sizes are used as minimums: the dialog, groups, buttons and edit never shrink below the
// design but may grow for longer texts.
const QSize kDesignClientSize(644, 413);
const QSize kDesignGroupSize(310, 173);
const QSize kDesignTrayGroupSize(310, 69);
const QSize kDesignButtonSize(100, 25);
constexpr int kDesignEditWidth = 179;

// A null hint means no tooltip is set.
struct DesignButton {
    const char* name;
    const char16_t* text;
    const char16_t* hint;
};

// Top to bottom as designed; the hand-typed choice comes last, beside its edit.
const DesignButton kPresetButtons[] = {
    {"sRadioButton2", u"设置默认DNS设置", nullptr},
    {"sRadioButton3", u"设置为GoogleDNS(8.8.8.8,8.8.4.4)", nullptr},
    {"sRadioButton7", u"设置为阿里DNS(223.5.5.5,223.6.6.6)", nullptr},
    {"sRadioButton4", u"设置为OpenDNS(208.67.222.222,208.67.220.220)", nullptr},
    {"sRadioButton5", u"设置为安全DNS(114.114.114.119,114.114.115.119)",
     u"此DNS拦截钓鱼、病毒、木马等网站  增强网银、证券、购物、游戏、隐私信息安全"},
};
const DesignButton kCustomButton{"sRadioButton6", u"手工设置为:", nullptr};

// Works for any button type that can be built from a text and a parent; here that means radio
// buttons, check boxes and push buttons.
template <typename Button> Button* addButton(QWidget* parent, const DesignButton& design) {
    auto* button = new Button(QString::fromUtf16(design.text), parent);
    button->setObjectName(QLatin1String(design.name));
    if (design.hint)
        button->setToolTip(QString::fromUtf16(design.hint));
    return button;
}

QGroupBox* addGroup(QWidget* parent, const char* name, const char16_t* title, QSize designSize) {
    auto* group = new QGroupBox(QString::fromUtf16(title), parent);
    group->setObjectName(QLatin1String(name));
    group->setMinimumSize(designSize);
    return group;
}

QLineEdit* addCustomDnsEdit(QWidget* parent) {
    auto* edit = new QLineEdit(QString::fromUtf16(AdvancedSettings::customDnsDesignText), parent);
    edit->setObjectName(QStringLiteral("dnsiptxt"));
    edit->setToolTip(QStringLiteral("输入你想设置的DNS服务器IP地址，2个地址之间用逗号分开"));
    edit->setMinimumWidth(kDesignEditWidth);
    return edit;
}

QPushButton* addPushButton(QWidget* parent, const DesignButton& design) {
    auto* button = addButton<QPushButton>(parent, design);
    button->setMinimumSize(kDesignButtonSize);
    return button;
}

} // namespace

// The hints keep a title bar with a system menu and a close button but no minimize or maximize
// button, and keep the dialog above other windows.
AdvancedSettingsDialog::AdvancedSettingsDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TForm7"));
    setWindowTitle(QStringLiteral("设置"));
    QFont font = this->font();
    // The first family is preferred; the second is used when the first is missing.
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    setFont(font);

    QPushButton* okButton = addPushButton(this, {"sButton1", u"确定", nullptr});
    QPushButton* cancelButton = addPushButton(this, {"sButton2", u"取消", nullptr});
    // OK does not accept directly; runSubmit decides whether the dialog closes.
    connect(okButton, &QPushButton::clicked, this, &AdvancedSettingsDialog::runSubmit);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Two columns as designed: each group with its button centred below it at the bottom.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 10, 27);
    grid->setHorizontalSpacing(6);
    grid->addWidget(buildDnsGroup(), 0, 0, Qt::AlignTop);
    grid->addWidget(buildTrayGroup(), 0, 1, Qt::AlignTop);
    // Row 1 stretches, so spare height collects between the groups and the buttons, which stay at
    // the bottom.
    grid->setRowStretch(1, 1);
    grid->addWidget(okButton, 2, 0, Qt::AlignHCenter);
    grid->addWidget(cancelButton, 2, 1, Qt::AlignHCenter);
}

QWidget* AdvancedSettingsDialog::buildDnsGroup() {
    QGroupBox* group = addGroup(this, "sGroupBox5", u"DNS设置", kDesignGroupSize);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(5, 4, 8, 6);
    // All radio buttons, the hand-typed one included, share the group as parent, so Qt makes them
    // mutually exclusive.
    for (const DesignButton& design : kPresetButtons)
        column->addWidget(addButton<QRadioButton>(group, design));
    auto* customRow = new QHBoxLayout;
    customRow->addWidget(addButton<QRadioButton>(group, kCustomButton));
    customRow->addWidget(addCustomDnsEdit(group));
    customRow->addStretch();
    column->addLayout(customRow);
    column->addStretch();
    return group;
}

QWidget* AdvancedSettingsDialog::buildTrayGroup() {
    QGroupBox* group = addGroup(this, "sGroupBox4", u"其它设置", kDesignTrayGroupSize);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(5, 4, 8, 6);
    column->addWidget(addButton<QCheckBox>(group, {"taskmincheck", u"连接成功后最小化到任务栏", nullptr}));
    column->addStretch();
    return group;
}

void AdvancedSettingsDialog::runSubmit() {
    // With no submit set, OK simply accepts; when submit returns false, the dialog stays open.
    if (!submit || submit())
        accept();
}

// Texts are set after construction, so the size is settled only now.
void AdvancedSettingsDialog::showEvent(QShowEvent* event) {
    // For example, a size hint of 600 by 430 becomes a fixed 644 by 430. The top-left corner is
    // then placed so that the dialog's centre meets the centre of the screen's available area;
    // with no screen, the position is left alone.
    setFixedSize(sizeHint().expandedTo(kDesignClientSize));
    if (QScreen* shown = screen())
        move(shown->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

bool openAdvancedSettingsDialog(QWidget* parent, AdvancedSettingsContext& context) {
    AdvancedSettingsDialog dialog(parent);
    WidgetControlView controls(&dialog);
    NamedAdvancedSettingsView view(controls);
    AdvancedSettings engine(context);
    // Read anew at every opening, so the dialog shows what is stored.
    engine.load();
    engine.applyTexts(view);
    engine.showState(view);
    // The lambda refers to engine and view by reference; both live until this function returns,
    // which happens only after exec ends.
    dialog.submit = [&] {
        return engine.accept(view);
    };
    return dialog.exec() == QDialog::Accepted;
}

} // namespace qovane
