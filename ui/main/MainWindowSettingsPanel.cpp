#include "ui/main/MainWindow.h"

#include "core/ports/HotkeyService.h"
#include "ui/common/WrappingCheckBox.h"
#include "ui/main/MainWindowParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace qovane {
namespace {

// Five rows, one of them possibly wrapped to two lines, share the box's 118 px.
constexpr int editHeight = 19;
constexpr int checkHeight = 17;

QCheckBox* addCheck(QWidget* parent, const char* name, const QString& text) {
    auto* check = named(new QCheckBox(text, parent), name);
    check->setFixedHeight(checkHeight);
    return check;
}

QLineEdit* addNumberEdit(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* edit = named(new QLineEdit(text, parent), name);
    edit->setFixedSize(36, editHeight);
    edit->setToolTip(hint);
    return edit;
}

} // namespace

// The captions of this panel are much longer in English than in Chinese; a grid lets the
// columns follow the captions of the current language inside the fixed box.
void MainWindow::buildSettingsPanel(QWidget* client) {
    auto* group = named(new QGroupBox(client), "sGroupBox1");
    group->setGeometry(488, 148, 300, 118);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(4, 0, 2, 0);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(1);
    grid->setColumnStretch(4, 1);

    grid->addWidget(addCheck(group, "aclcheck", QStringLiteral("启用自动换IP")), 0, 0);
    grid->addWidget(named(new QLabel(QStringLiteral("时间间隔:"), group), "sLabel6"), 0, 1);
    grid->addWidget(addNumberEdit(group, "acltime", QStringLiteral("180"), QStringLiteral("间隔时间不能小于30秒")), 0,
                    2);
    grid->addWidget(named(new QLabel(QStringLiteral("秒"), group), "sLabel7"), 0, 3);

    grid->addWidget(addCheck(group, "shortcutkeycheck", QStringLiteral("启用手工换IP热键")), 1, 0);
    auto* hotkey = named(new QComboBox(group), "shortcutname");
    // Only keys the hotkey code can register are offered; typing another name would save a
    // hotkey that silently never works.
    for (QLatin1String name : kHotkeyNames)
        hotkey->addItem(name);
    hotkey->setCurrentIndex(0);
    hotkey->setFixedHeight(editHeight);
    grid->addWidget(hotkey, 1, 1, 1, 2);

    grid->addWidget(addCheck(group, "acldelcheck", QStringLiteral("自动清理IE缓存和Cookies")), 2, 0, 1, 5);

    grid->addWidget(addCheck(group, "redialcheck", QStringLiteral("启用断线自动重拨")), 3, 0);
    grid->addWidget(named(new QLabel(QStringLiteral("重拨间隔时间:"), group), "sLabel8"), 3, 1);
    grid->addWidget(
        addNumberEdit(group, "redialtime", QStringLiteral("30"), QStringLiteral("重拨间隔时间不能小于15秒")), 3, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("秒"), group), "sLabel9"), 3, 3);

    auto* lockout =
        named(new WrappingCheckBox(QStringLiteral("断线状态时自动禁止本地网络(掉线断网)"), group), "stoplocalcheck");
    // Wrapped to the box's width instead of widening the columns to its one-line width.
    lockout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lockout->setToolTip(
        QStringLiteral("说明：\n"
                       "1、当断开或无连接状态时，本机不能访问外网，仅能连接列表中的线路，"
                       "当连接线路成功后才能访问外网\n"
                       "2、当你在远程电脑或VPS上使用时，启用此功能可能会导致你无法远程连接你的电脑或VPS\n"
                       "3、软件关闭后会自动恢复本地网络"));
    grid->addWidget(lockout, 4, 0, 1, 5);
}

} // namespace qovane
