/*
 * Holds one fixed table of every caption the language switch rewrites, keyed by window name,
 * control object name and tree column. captionTable() hands out the whole table, and findCaption()
 * finds one row by that key. captionText() turns a row into the text for a language mode by
 * delegating to chooseText(). The one exception is a row that carries its own Traditional source
 * while the mode is Traditional.
 */
#include "core/i18n/CaptionTable.h"

#include "core/i18n/Localizer.h"
#include "core/ports/TraditionalConverter.h"

namespace qovane {
namespace {

// Short aliases keep the rows readable; they are the same pointers as the captionWindow names, so
// the row's window compares equal to those constants.
constexpr const char* app = captionWindow::application;
constexpr const char* login = captionWindow::login;
constexpr const char* mainWindow = captionWindow::main;

// Column is -1 except for the three "vt1" header columns 0 to 2. No window, control and column
// triple repeats, so the match findCaption returns is the only one. Label3 alone has a
// traditionalSource: its Simplified text is the welcome line, but Traditional mode shows the
// converted product title instead.
constexpr CaptionRow rows[] = {
    {app, "", -1, u"Qovane v6.10.3.2", u"Qovane v6.10.3.2", u"QV ADSL Client v6.10.3.2", nullptr},

    {login, "", -1, u"Qovane v6.10.3.2", u"Qovane v6.10.3.2", u"QV ADSL Client v6.10.3.2", nullptr},
    {login, "sLabel1", -1, u"用户名:", u"用户名:", u"UserName:", nullptr},
    {login, "sLabel2", -1, u"密  码:", u"密  码:", u"Password:", nullptr},
    {login, "sLabel3", -1, u"语  言:", u"语  言:", u"Language:", nullptr},
    {login, "chkpass", -1, u"记住密码", u"记住密码", u"save pass", nullptr},
    {login, "sButton1", -1, u"帐户注册", u"帐户注册", u"Register", nullptr},
    {login, "sButton2", -1, u"帐户充值", u"帐户充值", u"Top Up", nullptr},
    {login, "sButton3", -1, u"最新官网", u"最新官网", u"Website", nullptr},
    {login, "sButton4", -1, u"客服QQ", u"客服QQ", u"Service QQ", nullptr},
    {login, "btn_login", -1, u"登  陆", u"登  录", u"Login", nullptr},
    {login, "btn_exit", -1, u"关  闭", u"关  闭", u"Cancel", nullptr},
    {login, "Label3", -1, u"", u"欢迎使用Qovane v6.10.3.2", u"Welcome to use QV ADSL Client v6.10.3.2",
     u"Qovane v6.10.3.2"},
    {login, "sGroupBox1", -1, u"登陆", u"登录", u"Login", nullptr},

    {mainWindow, "", -1, u"Qovane v6.10.3.2", u"Qovane v6.10.3.2", u"QV ADSL Client v6.10.3.2", nullptr},
    {mainWindow, "sLabel2", -1, u"地区：", u"地区:", u"Area:", nullptr},
    {mainWindow, "sLabel3", -1, u"线路：", u"线路:", u"Line:", nullptr},
    {mainWindow, "sLabel4", -1, u"模式：", u"模式:", u"Protocol:", nullptr},
    {mainWindow, "sLabel5", -1, u"路由：", u"路由:", u"Route:", nullptr},
    {mainWindow, "routetype", -1, u"全局加速", u"全局加速", u"global", nullptr},
    {mainWindow, "sCheckBox1", -1, u"增强加密", u"增强加密", u"128bit Encryption", nullptr},
    {mainWindow, "btn_speed", -1, u"批量测速", u"批量测速", u"Bat Speed", nullptr},
    {mainWindow, "cesu", -1, u"单个测速", u"单个测速", u"Speed test", nullptr},
    {mainWindow, "statuslabel", -1, u"未连接", u"未连接", u"Disconnected", nullptr},
    {mainWindow, "protocollabel", -1, u"协议：PPTP", u"模式: 模式二", u"Protocol: Mode two", nullptr},
    {mainWindow, "vt1", 0, u"线路名称", u"线路名称", u"Line name", nullptr},
    {mainWindow, "vt1", 1, u"延时(ms)", u"延时(ms)", u"Delay(ms)", nullptr},
    {mainWindow, "vt1", 2, u"在线率", u"在线率", u"Online rate", nullptr},
    {mainWindow, "N2", -1, u"帐户管理", u"用户管理", u"User Management", nullptr},
    {mainWindow, "N11", -1, u"帐户注册", u"用户注册", u"Register", nullptr},
    {mainWindow, "N3", -1, u"帐户充值", u"用户充值", u"Top Up", nullptr},
    {mainWindow, "N4", -1, u"修改密码", u"修改密码", u"Update Password", nullptr},
    {mainWindow, "H1", -1, u"使用帮助", u"使用帮助", u"Help", nullptr},
    {mainWindow, "V1", -1, u"使用教程", u"使用教程", u"Tutorial", nullptr},
    {mainWindow, "A1", -1, u"常见问题", u"常见问题", u"FAQ", nullptr},
    {mainWindow, "N12", -1, u"用户须知", u"用户须知", u"Readme", nullptr},
    {mainWindow, "N13", -1, u"新闻公告", u"新闻公告", u"News", nullptr},
    {mainWindow, "N1", -1, u"关于", u"关于", u"About", nullptr},
    {mainWindow, "O1", -1, u"刷新线路", u"刷新线路", u"Refresh line", nullptr},
    {mainWindow, "N14", -1, u"刷新线路", u"刷新线路", u"Refresh line", nullptr},
    {mainWindow, "N15", -1, u"高级设置", u"高级设置", u"Advanced settings", nullptr},
    {mainWindow, "N16", -1, u"高级设置", u"高级设置", u"Advanced settings", nullptr},
    {mainWindow, "N17", -1, u"单个测速", u"单个测速", u"Speed test", nullptr},
    {mainWindow, "N18", -1, u"启用连接", u"启动连接", u"Connect", nullptr},
    {mainWindow, "N19", -1, u"复制线路名称", u"复制线路名称", u"copy line name", nullptr},
    {mainWindow, "N9", -1, u"显示主界面", u"显示主界面", u"Show Main Window", nullptr},
    {mainWindow, "N7", -1, u"退出", u"退出", u"Exit", nullptr},
    {mainWindow, "N8", -1, u"关于", u"关于", u"About", nullptr},
    {mainWindow, "btn_conn", -1, u"启动连接", u"启动连接", u"Connect", nullptr},
    {mainWindow, "btn_disconn", -1, u"断开连接", u"断开连接", u"Disconnect", nullptr},
    {mainWindow, "linenamesearch", -1, u"搜索", u"搜索", u"Search", nullptr},
    {mainWindow, "aclcheck", -1, u"启用自动换IP", u"启用自动换IP", u"Enable Auto Change IP", nullptr},
    {mainWindow, "sLabel6", -1, u"时间间隔:", u"时间间隔为：", u"Interval:", nullptr},
    {mainWindow, "sLabel7", -1, u"秒", u"秒", u"seconds", nullptr},
    {mainWindow, "acldelcheck", -1, u"自动清理IE缓存和Cookies", u"自动清理IE缓存和Cookies",
     u"Auto clean  IE cache and Cookies", nullptr},
    {mainWindow, "shortcutkeycheck", -1, u"启用手工换IP热键", u"启用手工换IP热键", u"Enable Hotkey", nullptr},
    {mainWindow, "redialcheck", -1, u"启用断线自动重拨", u"启用断线自动重拨", u"Enable auto redial", nullptr},
    {mainWindow, "sLabel8", -1, u"重拨间隔时间:", u"重拨间隔时间：", u"interval:", nullptr},
    {mainWindow, "sLabel9", -1, u"秒", u"秒", u"seconds", nullptr},
    {mainWindow, "stoplocalcheck", -1, u"断线状态时自动禁止本地网络(掉线断网)", u"断线状态时自动禁止本地网络(掉线断网)",
     u"Automatically disable local networks when disconnected", nullptr},
};

} // namespace

// The array has static storage, so the span stays valid for the whole program.
std::span<const CaptionRow> captionTable() {
    return rows;
}

// For Label3 in mode 3 (Traditional) the title source is converted. In mode 2 it gives "Welcome to
// use QV ADSL Client…". In mode 0 or 1 it gives the Simplified welcome text.
QString captionText(const CaptionRow& row, int languageMode, const TraditionalConverter& converter) {
    const QString simplified = QString::fromUtf16(row.simplified);
    // traditionalSource is null for every other row, so those fall through and chooseText converts
    // their Simplified text instead.
    if (languageMode == language::traditionalChinese && row.traditionalSource)
        return converter.toTraditional(QString::fromUtf16(row.traditionalSource));
    return chooseText(languageMode, simplified, QString::fromUtf16(row.english), converter);
}

// The scan is linear over the rows in table order. The column must match exactly: "vt1" with the
// default -1 finds nothing, because its rows use columns 0 to 2.
const CaptionRow* findCaption(const QString& window, const QString& control, int column) {
    // Window and control are ASCII literals, so comparing them as Latin-1 matches the QString
    // names.
    for (const CaptionRow& row : rows)
        if (window == QLatin1String(row.window) && control == QLatin1String(row.control) && row.column == column)
            return &row;
    // Reached for an unknown window or control, or for a known control asked with the wrong
    // column.
    return nullptr;
}

} // namespace qovane
