// Writes a PNG of every window of the client in each interface language, so their layout can
// be reviewed without signing in to a service: qovane-screenshots DIR.

#include "adapters/linux/LinuxMachineIdentity.h"
#include "adapters/linux/OpenCcConverter.h"
#include "core/config/AppConfig.h"
#include "core/i18n/CaptionTable.h"
#include "core/i18n/Localizer.h"
#include "engine/common/ServiceClient.h"
#include "engine/common/SessionState.h"
#include "engine/signin/AccountFormContext.h"
#include "engine/signin/PasswordChangeForm.h"
#include "engine/signin/RegistrationForm.h"
#include "engine/signin/TopUpForm.h"
#include "server/Pages.h"
#include "ui/common/WebPane.h"
#include "ui/common/WidgetControlView.h"
#include "ui/lines/RegionBar.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MainWindowShell.h"
#include "ui/signin/AccountDialogs.h"
#include "ui/signin/LoginWindow.h"
#include "ui/signin/NamedAccountFormView.h"
#include "ui/signin/NoticeBoard.h"
#include "ui/signin/QtLoginWindowActions.h"
#include "ui/signin/UpdatePrompt.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

namespace qovane {
namespace {

// One interface language: `mode` goes to the Localizer and the windows, `listIndex` is the row
// chosen in the login window's "lang" list, and `suffix` ends each file name, e.g. "login-en".
struct Language {
    int mode;
    int listIndex;
    const char* suffix;
};

const Language languages[] = {
    {language::simplifiedChinese, 0, "zh"},
    {language::english, 1, "en"},
    {language::traditionalChinese, 2, "tw"},
};

// The demo service's pages, as the panes would load them.
void showPage(QWidget* window, const char* pane, const char* page) {
    // A pane missing from the window is skipped. A page the demo service does not have shows as an
    // empty document through value_or.
    if (auto* target = window->findChild<WebPane*>(QLatin1String(pane)))
        target->setHtml(service::pageDocument(QLatin1String(page), "UTF-8").value_or(QString()));
}

// The virtual screen has no window manager to draw title bars, yet captions are translated
// too, so each picture gets a plain bar with the window's title above it.
QImage withTitleBar(const QWidget* window, const QPixmap& content) {
    constexpr int barHeight = 24;
    // For example, 640x480 content gives a 640x504 image, with the bar in the top 24 rows.
    QImage image(content.width(), content.height() + barHeight, QImage::Format_RGB32);
    image.fill(QColor(0x3c, 0x3f, 0x41));
    QPainter painter(&image);
    painter.setFont(window->font());
    painter.setPen(Qt::white);
    // The text keeps 8 pixels clear on each side and is elided to that width, so a long caption
    // ends in an ellipsis instead of being cut at the edge.
    const QRect bar(8, 0, content.width() - 16, barHeight);
    painter.drawText(bar, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(window->windowTitle(), Qt::ElideRight, bar.width()));
    painter.drawPixmap(0, barHeight, content);
    return image;
}

// Writes each shot into `folder_` and remembers whether any write failed, so main can still shoot
// every language and report the failure at the end.
class Shooter {
public:
    explicit Shooter(QDir folder) : folder_(std::move(folder)) {}

    // Layouts and fonts settle only once their posted events have run.
    void save(QWidget* window, const QString& name) {
        window->show();
        // Running events can post new ones, so several rounds run before the grab to let the
        // window reach its final layout.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        const QString file = folder_.filePath(name + QLatin1String(".png"));
        // A file that cannot be written is reported and marked, but shooting goes on with the next
        // window.
        if (!withTitleBar(window, window->grab()).save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            failed_ = true;
        }
    }

    // Modal boxes run their own event loop; the picture is taken from inside it.
    void saveModal(const std::function<void()>& open, const QString& name) {
        // A zero-delay timer fires only once an event loop runs, which here is the modal box's own
        // loop started by `open`. Closing the box ends that loop and lets `open` return. If no
        // modal widget is active when the timer fires, nothing is saved.
        QTimer::singleShot(0, [this, name] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                save(modal, name);
                modal->close();
            }
        });
        // This must come after the timer is scheduled, because `open` blocks in the modal loop
        // until the timer closes the box.
        open();
    }

    bool failed() const { return failed_; }

private:
    QDir folder_;
    bool failed_ = false;
};

// Sample texts for the main window's status strip. The localizer picks between the two given texts
// for the current language.
void fillStatusStrip(WidgetControlView& view, const Localizer& localizer) {
    view.setText(QStringLiteral("userlabel"),
                 localizer.text(QStringLiteral("用户名："), QStringLiteral("UserName：")) + QStringLiteral("demo  ") +
                     localizer.text(QStringLiteral("有效期至 2026-12-31"), QStringLiteral("Valid until 2026-12-31")));
    view.setText(QStringLiteral("statuslabel"),
                 localizer.text(QStringLiteral("未连接"), QStringLiteral("Disconnected")));
    view.setText(QStringLiteral("localiplabel"),
                 localizer.text(QStringLiteral("本地IP为："), QStringLiteral("Local IP：")) +
                     QStringLiteral("203.0.113.25"));
}

// A few regions and lines, the way a downloaded list shows them.
void fillLines(MainWindow& window) {
    // The region names are added without the localizer, so they look the same in every language.
    for (const char* region : {"香港", "台湾", "日本", "美国", "新加坡"})
        window.regionBar()->addItem(QString::fromUtf8(region));
    window.regionBar()->setSelected(0);
    const char* rows[][3] = {
        {"香港01-BGP", "32", "98%"},  {"香港02-电信", "41", "95%"},  {"香港03-联通", "57", "97%"},
        {"香港04-移动", "NA", "90%"}, {"香港05-组合", "128", "88%"},
    };
    // Each item is parented to the tree, which owns it and deletes it together with the window.
    for (const auto& row : rows)
        new QTreeWidgetItem(window.lineTree(),
                            {QString::fromUtf8(row[0]), QString::fromUtf8(row[1]), QString::fromUtf8(row[2])});
}

// Builds every window afresh for one language, fills it with sample data and saves it. All objects
// live on the stack, so each language starts from new windows and nothing carries over to the next
// call.
void shootLanguage(Shooter& shooter, const Language& language, const TraditionalConverter& converter) {
    SessionState state;
    state.languageMode = language.mode;
    const Localizer localizer(state.languageMode, converter);
    const QString suffix = QLatin1Char('-') + QLatin1String(language.suffix);

    MainWindow mainWindow;
    LoginWindow login(state.languageMode, converter);
    // The notice board is shot on its own; here it would only cover the screen.
    if (auto* noticeTimer = login.findChild<QTimer*>(QStringLiteral("Timer1")))
        noticeTimer->stop();
    // The actions object is a temporary, used here only to relabel the login window for the
    // language.
    QtLoginWindowActions(&login, &mainWindow, state.languageMode, converter).relabel(language.mode);

    WidgetControlView loginView(&login);
    loginView.setCurrentIndex(QStringLiteral("lang"), language.listIndex);
    loginView.setText(QStringLiteral("edt_user"), QStringLiteral("demo"));
    loginView.setText(QStringLiteral("edt_pass"), QStringLiteral("demo123"));
    loginView.setChecked(QStringLiteral("chkpass"), true);
    showPage(&login, "wb1", "top.htm");
    shooter.save(&login, QLatin1String("login") + suffix);
    login.hide();

    NoticeBoard board(localizer, QString());
    showPage(&board, "WebBrowser1", "right.htm");
    shooter.save(&board, QLatin1String("notice") + suffix);
    board.hide();

    UpdatePrompt prompt(state.languageMode, converter);
    shooter.save(&prompt, QLatin1String("update") + suffix);
    prompt.hide();

    WidgetControlView mainView(&mainWindow);
    fillStatusStrip(mainView, localizer);
    fillLines(mainWindow);
    showPage(&mainWindow, "web1", "maintop.htm");
    showPage(&mainWindow, "web2", "news.htm");
    // The main window stays shown: the about box below opens over it, and it is hidden only at the
    // end.
    shooter.save(&mainWindow, QLatin1String("main") + suffix);

    const AppConfig config;
    const ServiceClient client(config.charset);
    const LinuxMachineIdentity machine;
    // The forms share the session's service and dial state, a default config, a client decoding in
    // the config's charset, and the machine identity.
    AccountFormContext forms{state.service, state.dial, config, client, localizer, machine};
    // A generic lambda, so one body serves all three dialog and form pairs. The form writes its
    // texts through a view built from the dialog's controls and the form's field list.
    const auto shootDialog = [&](auto& dialog, const auto& form, const char* name) {
        WidgetControlView controls(&dialog);
        NamedAccountFormView view(controls, form.texts().fields);
        form.applyTexts(view);
        shooter.save(&dialog, QLatin1String(name) + suffix);
        dialog.hide();
    };
    RegistrationDialog registration;
    // The temporary form lives until the end of the full expression, so it outlasts the lambda
    // call that uses it.
    shootDialog(registration, RegistrationForm(forms), "register");
    TopUpDialog topUp;
    shootDialog(topUp, TopUpForm(forms), "topup");
    PasswordChangeDialog password;
    shootDialog(password, PasswordChangeForm(forms), "password");

    MainWindowShell shell(mainWindow);
    // The about box goes through saveModal, which relies on `showInformation` blocking in a modal
    // loop until the timer closes it.
    shooter.saveModal(
        [&] {
            shell.showInformation(localizer.text(QStringLiteral("关于"), QStringLiteral("About")),
                                  localizer.text(applicationTitleSimplified, applicationTitleEnglish));
        },
        QLatin1String("about") + suffix);
    mainWindow.hide();
}

} // namespace
} // namespace qovane

int main(int argc, char** argv) {
    // QApplication is built before argc is checked because it removes the Qt options it recognises
    // from argc and argv. For example, "qovane-screenshots -platform offscreen DIR" leaves argc at
    // 2.
    QApplication application(argc, argv);
    // Windows are shown, closed and hidden one after another outside any main loop, so closing one
    // must not make the application quit.
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qovane-screenshots DIR\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    // `mkpath(".")` creates the folder along with any missing parents, and also succeeds when the
    // folder already exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const qovane::OpenCcConverter converter;
    qovane::Shooter shooter(folder);
    for (const qovane::Language& language : qovane::languages)
        qovane::shootLanguage(shooter, language, converter);
    // Exit codes: 2 for wrong usage, 1 when the folder cannot be made or any picture cannot be
    // written, 0 otherwise.
    return shooter.failed() ? 1 : 0;
}
