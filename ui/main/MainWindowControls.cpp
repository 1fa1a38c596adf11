/*
 * Builds every control of the main window's client area at fixed pixel geometries. Each control is
 * named through named() so other code can find it by object name. buildControls places the banner,
 * region bar, line choice group, search field, line tree, connect buttons, settings panel, news
 * pane, status panel and hidden controls in that order. Pointers the controller needs are kept in
 * buttons_ and the member fields. The line tree's context menu and right-click filter are wired
 * here, and the hidden route box and status bar are filled after creation by looking them up by
 * name.
 */
#include "ui/main/MainWindow.h"

#include "ui/common/WebPane.h"
#include "ui/lines/RegionBar.h"
#include "ui/main/MainWindowParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace qovane {
namespace {

// Rows of the line tree are 20 px high whatever the font asks for.
class LineRowDelegate : public QStyledItemDelegate {
public:
    // With uniform row heights switched on, the tree sizes every row from this one height.
    static constexpr int rowHeight = 20;
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Keeps the width the default delegate computes and forces only the height.
        return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight};
    }
};

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry = {}) {
    auto* label = named(new QLabel(text, parent), name);
    // The default rectangle is invalid, so a label meant for a layout keeps its geometry
    // untouched.
    if (geometry.isValid())
        label->setGeometry(geometry);
    return label;
}

QPushButton* addButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry = {}) {
    auto* button = named(new QPushButton(text, parent), name);
    // Same rule as addLabel: a button placed by a layout gets no geometry here.
    if (geometry.isValid())
        button->setGeometry(geometry);
    return button;
}

} // namespace

void MainWindow::buildControls(QWidget* client) {
    banner_ = named(new WebPane(client), "web1");
    banner_->setGeometry(0, 1, 790, 75);

    regionBar_ = new RegionBar(client);
    regionBar_->setGeometry(1, 83, 102, 482);
    regionBar_->setToolTip(QStringLiteral("选择你需要连接的国家或地区"));

    buildLineChoice(client);
    buttons_.searchField = named(new QLineEdit(client), "linenametxt");
    buttons_.searchField->setGeometry(105, 160, 292, 24);
    buttons_.search = addButton(client, "linenamesearch", QStringLiteral("搜索"), {401, 159, 82, 26});
    buildLineTree(client);

    buttons_.connect = addButton(client, "btn_conn", QStringLiteral("启动连接"), {500, 93, 130, 45});
    buttons_.disconnect = addButton(client, "btn_disconn", QStringLiteral("断开连接"), {653, 93, 130, 45});
    // Disconnect starts disabled, because nothing is connected yet.
    buttons_.disconnect->setEnabled(false);
    buildSettingsPanel(client);

    news_ = named(new WebPane(client), "web2");
    news_->setGeometry(488, 272, 300, 293);

    buildStatusPanel(client);
    buildHiddenControls(client);
}

void MainWindow::buildLineChoice(QWidget* client) {
    auto* group = named(new QGroupBox(client), "GroupBox2");
    group->setGeometry(104, 77, 380, 76);
    // Inside the group a grid places the controls, not fixed geometry, so the line box takes
    // whatever width the two buttons leave.
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(6);

    auto* lineRow = new QHBoxLayout;
    lineRow->setSpacing(4);
    // Stretch 1 gives the line box all the spare width of its row; NamedLineChoiceView reaches it
    // by the name IPAddrTxt.
    lineRow->addWidget(named(new QComboBox(group), "IPAddrTxt"), 1);
    buttons_.singleTest = addButton(group, "cesu", QStringLiteral("单个测速"));
    lineRow->addWidget(buttons_.singleTest);
    buttons_.batchTest = addButton(group, "btn_speed", QStringLiteral("批量测速"));
    lineRow->addWidget(buttons_.batchTest);
    grid->addWidget(addLabel(group, "sLabel3", QStringLiteral("线路：")), 0, 0);
    grid->addLayout(lineRow, 0, 1);

    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(4);
    buttons_.pptpMode = named(new QRadioButton(QStringLiteral("模式一"), group), "rb_pptp");
    modeRow->addWidget(buttons_.pptpMode);
    buttons_.l2tpMode = named(new QRadioButton(QStringLiteral("模式二"), group), "rb_lp2p");
    // Mode two and the encryption box start checked, so a fresh window shows the L2TP mode.
    buttons_.l2tpMode->setChecked(true);
    modeRow->addWidget(buttons_.l2tpMode);
    auto* encryption = named(new QCheckBox(QStringLiteral("增强加密"), group), "sCheckBox1");
    encryption->setChecked(true);
    modeRow->addWidget(encryption);
    modeRow->addStretch(1);
    grid->addWidget(addLabel(group, "sLabel4", QStringLiteral("模式：")), 1, 0);
    grid->addLayout(modeRow, 1, 1);
}

void MainWindow::buildLineTree(QWidget* client) {
    lineTree_ = named(new QTreeWidget(client), "vt1");
    lineTree_->setGeometry(103, 187, 380, 378);
    lineTree_->setColumnCount(3);
    lineTree_->setHeaderLabels({QStringLiteral("线路名称"), QStringLiteral("延时(ms)"), QStringLiteral("在线率")});
    // The widths add up to 355 px; the last section does not stretch, so any remaining width of
    // the 380 px widget stays unfilled.
    const int widths[] = {200, 80, 75};
    for (int column = 0; column < 3; ++column)
        lineTree_->setColumnWidth(column, widths[column]);
    lineTree_->header()->setStretchLastSection(false);
    lineTree_->header()->setSectionsClickable(true);
    lineTree_->header()->setFixedHeight(22);
    lineTree_->setRootIsDecorated(false);
    lineTree_->setIndentation(0);
    lineTree_->setUniformRowHeights(true);
    lineTree_->setItemDelegate(new LineRowDelegate(lineTree_));
    lineTree_->setAllColumnsShowFocus(true);
    // Single row selection applies only until QtLineBrowserView takes over the tree and switches
    // selection off.
    lineTree_->setSelectionMode(QAbstractItemView::SingleSelection);
    lineTree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    QPalette palette = lineTree_->palette();
    // The colour used for highlighted rows.
    palette.setColor(QPalette::Highlight, QColor(55, 109, 125));
    lineTree_->setPalette(palette);

    // Right clicks reach the tree only as customContextMenuRequested, while
    // MainWindow::eventFilter drops the right-button mouse events on the viewport so the current
    // line stays put.
    lineTree_->setContextMenuPolicy(Qt::CustomContextMenu);
    lineTree_->viewport()->installEventFilter(this);
    connect(lineTree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { lineMenu_->popup(lineTree_->viewport()->mapToGlobal(position)); });
}

void MainWindow::buildStatusPanel(QWidget* client) {
    auto* panel = named(new QFrame(client), "Panel1");
    panel->setGeometry(1, 566, 788, 38);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    addLabel(panel, "statuslabel", QStringLiteral("未连接"), {6, 3, 400, 16});
    // NamedLineChoiceView writes the current line caption into this label by its name.
    addLabel(panel, "linelabel", QString(), {410, 3, 190, 16});
    addLabel(panel, "localiplabel", QString(), {604, 3, 180, 16});
    addLabel(panel, "protocollabel", QStringLiteral("协议：PPTP"), {6, 19, 180, 16});
    addLabel(panel, "datalabel", QString(), {190, 19, 310, 16});
    addLabel(panel, "userlabel", QString(), {504, 19, 280, 16});
}

void MainWindow::buildHiddenControls(QWidget* client) {
    // Controls other parts write to as to any other, never shown to the user.
    const QList<QWidget*> hidden = {
        addLabel(client, "sLabel2", QStringLiteral("地区：")),
        named(new QComboBox(client), "AreaTxt2"),
        named(new QComboBox(client), "AreaTxt"),
        addLabel(client, "sLabel5", QStringLiteral("路由：")),
        named(new QComboBox(client), "routetype"),
        buttons_.connectL2tp = addButton(client, "btn_conn2", QStringLiteral("l2tp")),
        addButton(client, "sButton1", QStringLiteral("加载路由表")),
        addButton(client, "sButton2", QStringLiteral("删除路由表")),
        addButton(client, "sButton3", QStringLiteral("查看网卡")),
        addButton(client, "btn_zz", QString()),
        named(new QComboBox(client), "com_game"),
        named(new QStatusBar(client), "StatusBar1"),
    };
    // These labels start empty and are hidden as soon as they are made.
    for (const char* name : {"LabelSpeed", "LabelDataXmit", "LabelDataRecv", "connname", "clientip", "serverip",
                             "Label1", "Label2", "Lab_card"})
        addLabel(client, name, QString())->hide();
    for (QWidget* control : hidden)
        control->hide();

    // The route box was created above under client, so the lookup by name finds it; its one entry
    // is selected.
    auto* routeType = client->findChild<QComboBox*>(QStringLiteral("routetype"));
    routeType->addItem(QStringLiteral("全局加速"));
    routeType->setCurrentIndex(0);
    routeType->setToolTip(QStringLiteral("全局加速：本地所有连接数据包括游戏/QQ/网页等全部走您连接的线路。\n\n"
                                         "海外加速：境内的连接数据走本地网络；境外的连接数据走您连接的线路"));

    auto* statusBar = client->findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    statusBar->setSizeGripEnabled(false);
    const int panelWidths[] = {200, 220, 200};
    for (int index = 0; index < 3; ++index) {
        // Gives the names StatusBar1_0, StatusBar1_1 and StatusBar1_2.
        const QByteArray name = "StatusBar1_" + QByteArray::number(index);
        auto* panel = addLabel(statusBar, name.constData(), QString());
        panel->setFixedWidth(panelWidths[index]);
        // addWidget places the panels left to right at fixed widths of 200, 220 and 200 px.
        statusBar->addWidget(panel);
    }
}

} // namespace qovane
