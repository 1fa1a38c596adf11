/*
 * Ends the main window's life: closeRequest decides whether a close goes ahead, and exitPath, run
 * after an accepted close, gives back what the session took in a fixed order. Waiting flows are
 * cancelled first, then the connection is shut down; the selection and panel are saved for a
 * signed-in user; routes and DNS are put back before the journal is emptied; the dial entry, tray
 * icon and leftover scripts go last. The other methods show one message each: about network state
 * an unfinished run left changed or locked, and the About box.
 */
#include "engine/session/MainLifecycle.h"

#include "core/i18n/CaptionTable.h"
#include "core/i18n/Localizer.h"
#include "core/ports/HotkeyService.h"
#include "core/settings/SettingsAccessor.h"
#include "core/settings/SettingsNames.h"
#include "core/view/ControlView.h"
#include "core/view/ShellView.h"
#include "engine/common/SessionState.h"
#include "engine/dial/ConnectionEngine.h"
#include "engine/lines/CatalogRefresh.h"
#include "engine/lines/LineChoiceView.h"
#include "engine/lines/SingleLatencyTest.h"
#include "engine/network/DnsManager.h"
#include "engine/network/NetworkJournal.h"
#include "engine/network/RouteEngine.h"
#include "engine/session/StartupSequence.h"
#include "engine/settings/SessionSettings.h"

#include <QDebug>
#include <QFile>

namespace qovane {

bool MainLifecycle::closeRequest() {
    // Without a connection the settings check alone decides.
    if (context_.state.dial.connected) {
        const bool close = context_.mainWindow.askYesNo(
            context_.localizer.text(QStringLiteral("VPN正在连接,关闭将断开VPN连接,您确定要关闭吗"),
                                    QStringLiteral("Network is connected, are you sure you want to close it?")));
        if (!close) {
            context_.shell.hideToTray();
            return false;
        }
    }
    // Even after a Yes, invalid settings refuse the close; checkSettings shows its own warning.
    return context_.panel.checkSettings();
}

void MainLifecycle::exitPath() {
    // First, so a startup step, refresh or latency test waiting on a pause cannot run against
    // state being undone.
    cancelFlows();
    if (context_.connection)
        context_.connection->shutDown();
    // Without a sign-in neither the selection nor the panel is saved; saveSettings also skips
    // storing when its check fails.
    if (context_.state.account.signedIn) {
        saveLineSelection();
        context_.panel.saveSettings();
    }
    context_.hotkeys.unregisterHotkey(context_.state.panel.hotkeyId);
    context_.state.lines.latencyTestRunning = false;
    // Routes and DNS are given back before the journal holding those changes is emptied below.
    context_.routes.removeRoutesAtExit();
    context_.dns.restoreLocalDns();
    // The exit gives the default route back only through the local gateway, as it always has;
    // what else the lockout removed is not for the next start to bring back.
    if (context_.journal)
        context_.journal->clear();
    // Removed only after shutDown above has hung up.
    if (context_.connection)
        context_.connection->removeDialEntry();
    context_.shell.setTrayVisible(false);
    removeLeftoverScripts();
}

void MainLifecycle::cancelFlows() {
    if (context_.startup)
        context_.startup->cancel();
    if (context_.refresh)
        context_.refresh->cancel();
    if (context_.singleTest)
        context_.singleTest->cancel();
}

// The remembered region and line are shared by every user of the machine.
void MainLifecycle::saveLineSelection() {
    // A SettingsError from any step is caught here, so the exit goes on; the region may already be
    // written when the line is not.
    try {
        SettingsAccessor accessor(context_.settings);
        // The machine key, unlike the panel settings, which SessionSettings opens under the user
        // key.
        openMachineSettingsKey(accessor);
        accessor.selectValue(settings_names::kAreaSelection);
        // Indices are stored as decimal text, e.g. region 3 as "3".
        accessor.writeText(QString::number(context_.choice.selectedRegionIndex()));
        accessor.selectValue(settings_names::kLineSelection);
        accessor.writeText(QString::number(context_.choice.selectedLineIndex()));
    } catch (const SettingsError& error) {
        // The window is on its way out, so the reason goes where a desktop keeps its logs.
        qWarning("the last region and line could not be remembered: %s", error.what());
    }
}

// Earlier versions changed routes through these scripts beside the program; they must not
// outlive it.
void MainLifecycle::removeLeftoverScripts() {
    // An empty appDir would make the names relative to the current directory, so nothing is
    // removed then.
    if (context_.state.appDir.isEmpty())
        return;
    // appDir is joined as it is, so it must already end with a separator; a missing file is
    // ignored.
    for (const char* script : {"delroute.bat", "route.bat"})
        QFile::remove(context_.state.appDir + QLatin1String(script));
}

void MainLifecycle::reportRecoveredNetwork() {
    context_.mainWindow.showMessage(
        MessageKind::Information,
        context_.localizer.text(QStringLiteral("上次程序未正常退出，已恢复当时更改的网络设置"),
                                QStringLiteral("The network settings left changed by an unfinished session were "
                                               "restored")));
}

void MainLifecycle::reportKeptLockout() {
    context_.mainWindow.showMessage(
        MessageKind::Information,
        context_.localizer.text(
            QStringLiteral("上次程序未正常退出，本地网络锁定仍然有效；关闭锁定后连接，或退出程序，即可恢复"),
            QStringLiteral("An unfinished session left the local network lockout in place; "
                           "connecting with the lockout switched off, or exiting, lifts it")));
}

void MainLifecycle::about() {
    // The title text is chosen by language from the two application-title constants.
    const Localizer& localizer = context_.localizer;
    context_.shell.showInformation(localizer.text(QStringLiteral("关于"), QStringLiteral("About")),
                                   localizer.text(applicationTitleSimplified, applicationTitleEnglish));
}

} // namespace qovane
