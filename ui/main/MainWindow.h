#pragma once

#include <QMainWindow>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSystemTrayIcon;
class QTreeWidget;

namespace qovane {

class RegionBar;
class WebPane;

// The commands of the menu bar, the line menu and the tray menu, by what they do.
struct MainWindowActions {
    QAction* registerAccount = nullptr;
    QAction* topUp = nullptr;
    QAction* changePassword = nullptr;
    QAction* refreshLines = nullptr;
    QAction* forceL2tp = nullptr;
    QAction* advancedSettings = nullptr;
    QAction* tutorial = nullptr;
    QAction* questions = nullptr;
    QAction* userNotice = nullptr;
    QAction* news = nullptr;
    QAction* helpAbout = nullptr;
    QAction* signInQuery = nullptr;
    // Triggered by the IP-change hotkey, never from the menu.
    QAction* changeIp = nullptr;
    // The line menu.
    QAction* testLine = nullptr;
    QAction* connectLine = nullptr;
    QAction* copyLineName = nullptr;
    // The tray menu.
    QAction* showWindow = nullptr;
    QAction* exit = nullptr;
    QAction* trayAdvancedSettings = nullptr;
    QAction* about = nullptr;
    QAction* trayConnect = nullptr;
    QAction* trayDisconnect = nullptr;
};

// The controls the user acts through, by what they do.
struct MainWindowButtons {
    QPushButton* connect = nullptr;
    QPushButton* disconnect = nullptr;
    // Hidden: dials L2TP whatever the mode says.
    QPushButton* connectL2tp = nullptr;
    QPushButton* batchTest = nullptr;
    QPushButton* singleTest = nullptr;
    QPushButton* search = nullptr;
    QLineEdit* searchField = nullptr;
    QRadioButton* pptpMode = nullptr;
    QRadioButton* l2tpMode = nullptr;
};

// The main window ("Tfrmmain"): every control under its object name with its design caption,
// laid out at the pixel positions of the design, plus the menus and the tray icon. It holds
// no session logic: a controller connects the signals of its actions and buttons and shows
// what the engine says through views over this window.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int clientWidth = 791;
    static constexpr int clientHeight = 603;

    explicit MainWindow(QWidget* parent = nullptr);

    // Asked when the window is about to close; false keeps it open.
    std::function<bool()> closeRequest;
    // Told once a close was accepted, before the window goes.
    std::function<void()> closing;
    // Whether the desktop shows tray icons (stock GNOME without an extension does not); tests
    // answer for it.
    std::function<bool()> trayAvailable;

    QSystemTrayIcon* trayIcon() const { return tray_; }
    // "web1" (banner) or "web2" (news); nullptr for other names.
    WebPane* webPane(const QString& name) const;
    RegionBar* regionBar() const { return regionBar_; }
    QTreeWidget* lineTree() const { return lineTree_; }
    const MainWindowActions& actions() const { return actions_; }
    const MainWindowButtons& buttons() const { return buttons_; }

    // Where no tray could bring the window back, a minimised window stays minimised and a
    // shown one stays shown.
    void hideToTray();
    // Shows the window again, not minimised, in front and active.
    void restoreFromTray();

    // The design font: "宋体" 12 px, with the CJK fonts of Linux desktops behind it.
    static QFont designFont();

Q_SIGNALS:
    // Enter was pressed while the window itself, not one of its controls, had the focus.
    void keyEnterPressed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // MainWindowControls.cpp
    void buildControls(QWidget* client);
    void buildLineChoice(QWidget* client);
    void buildLineTree(QWidget* client);
    void buildStatusPanel(QWidget* client);
    void buildHiddenControls(QWidget* client);
    // MainWindowSettingsPanel.cpp
    void buildSettingsPanel(QWidget* client);
    // MainWindowMenus.cpp
    void buildMenus();
    void buildLineMenu();
    void buildTray();
    // `owner` is the menu bar or a menu; the item is a child of the window, found by its name.
    QAction* addItem(QWidget* owner, const char* name, const QString& text, bool visible = true);
    QMenu* addMenu(QWidget* owner, const char* name, const QString& text, bool visible = true);

    QWidget* client_ = nullptr;
    WebPane* banner_ = nullptr;
    WebPane* news_ = nullptr;
    RegionBar* regionBar_ = nullptr;
    QTreeWidget* lineTree_ = nullptr;
    QMenu* lineMenu_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    MainWindowActions actions_;
    MainWindowButtons buttons_;
};

} // namespace qovane
