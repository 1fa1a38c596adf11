#pragma once

#include "tests/support/FakeConverters.h"
#include "tests/support/RecordingControlView.h"

#include "adapters/emulated/EmulatedBrowserCleaner.h"
#include "adapters/emulated/EmulatedDialServices.h"
#include "adapters/emulated/EmulatedDialer.h"
#include "adapters/emulated/EmulatedDnsConfig.h"
#include "adapters/emulated/EmulatedHotkeyService.h"
#include "adapters/emulated/EmulatedRouteTable.h"
#include "adapters/emulated/EmulatedSettingsStore.h"
#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/view/ShellView.h"
#include "engine/common/SessionState.h"
#include "engine/dial/ConnectionEngine.h"
#include "engine/lines/LineCatalog.h"
#include "engine/network/DnsManager.h"
#include "engine/network/RouteEngine.h"
#include "engine/settings/SessionSettings.h"
#include "protocol/Scramble.h"
#include "tests/doubles/VirtualScheduler.h"
#include "ui/main/NamedConnectionView.h"
#include "ui/main/NamedSettingsPanelView.h"

#include <map>

namespace qovane::testing {

class RecordingShell : public ShellView {
public:
    void showBalloon(const QString& title, const QString& text, int milliseconds) override {
        balloons.append({title, text, milliseconds});
    }
    void setTrayVisible(bool) override {}
    void setTrayHint(const QString& text) override { hint = text; }
    void hideToTray() override { ++hiddenToTray; }
    void restoreFromTray() override {}
    void setApplicationTitle(const QString&) override {}
    void showInformation(const QString&, const QString&) override {}
    void navigate(const QString&, const QString&) override {}

    struct Balloon {
        QString title;
        QString text;
        int milliseconds = 0;
    };
    QList<Balloon> balloons;
    QString hint;
    int hiddenToTray = 0;
};

// The service as the connection engine reaches it: answers set per request, given at once or,
// as they stood when the request came, after a delay of virtual time set per request; every request kept with the
// virtual time it was sent at.
class ScriptedService {
public:
    struct Request {
        ServiceRequest request;
        QList<QString> values;
        qint64 atMs = 0;
    };

    ServicePoster poster(VirtualScheduler& scheduler) {
        return [this, &scheduler](ServiceRequest request, QList<QString> values) {
            return answer(scheduler, request, std::move(values));
        };
    }
    QCoro::Task<QString> answer(VirtualScheduler& scheduler, ServiceRequest request, QList<QString> values) {
        requests.append({request, values, scheduler.elapsedMs()});
        const auto found = answers.find(request);
        const QString answer = found == answers.end() ? QString() : found->second;
        if (const auto delay = delaysMs.find(request); delay != delaysMs.end())
            co_await scheduler.pause(delay->second);
        co_return answer;
    }
    QList<Request> sent(ServiceRequest request) const {
        QList<Request> matching;
        for (const Request& candidate : requests)
            if (candidate.request == request)
                matching.append(candidate);
        return matching;
    }

    std::map<ServiceRequest, QString> answers;
    std::map<ServiceRequest, int> delaysMs;
    QList<Request> requests;
};

// One catalogue line: scrambled host, online rate, marknum, "l2tpstatus|mode" and selector.
inline QString catalogLine(const QString& host, const QString& marknum, const QString& l2tpstatus,
                           const QString& mode = QStringLiteral("1"), const QString& modekey = {}) {
    return scrambleLineAddress(host, ScrambleConstants{}) + QStringLiteral(",99%,") + marknum + u',' + l2tpstatus +
           u'|' + mode + u',' + modekey;
}

// The main window, its panel, the emulated dial-up network and routes, and the connection
// engine over them, with a signed-in account and a line chosen in the line box.
class ConnectionRig {
public:
    // The engine drives `mainWindow` when given (a real window in GUI tests), else `window`.
    explicit ConnectionRig(const QString& scenario = {}, int languageMode = language::english,
                           ControlView* mainWindow = nullptr)
        : view(mainWindow ? *mainWindow : window), dialer(scheduler, scenario), services(scenario),
          routeTable(EmulatedRouteTable::fromScenario(scenario)), dnsConfig(EmulatedDnsConfig::fromScenario(scenario)) {
        state.languageMode = languageMode;
        state.account.userName = QStringLiteral("alice");
        state.account.password = QStringLiteral("secret");
        state.account.infoText = QStringLiteral("valid until 2027-12-15");
        state.account.checkSeedA = QStringLiteral("seeda");
        state.account.checkSeedB = QStringLiteral("seedb");
        state.service.mainHost = QStringLiteral("127.0.0.1:8005");
        state.service.publicIp = QStringLiteral("198.51.100.77");
        state.service.statusReportIntervalMs = QStringLiteral("60000");
        state.dns.inForce = DnsInForce::localServers;
        if (!mainWindow) {
            window.setText(QString(), QStringLiteral("Qovane"));
            window.setText(QStringLiteral("acltime"), QStringLiteral("180"));
            window.setText(QStringLiteral("redialtime"), QStringLiteral("30"));
            window.setText(QStringLiteral("shortcutname"), QStringLiteral("F6"));
            window.setChecked(QStringLiteral("rb_lp2p"), true);
            window.setChecked(QStringLiteral("sCheckBox1"), true);
        }
        dialer.setOnConnected(
            [this](const QString& adapter, const QString& address) { routeTable.addVpnAdapter(adapter, address); });
        dialer.setOnDisconnected([this](const QString& adapter) { routeTable.removeVpnAdapter(adapter); });
        dns.discoverLocalDns();
        engine = std::make_unique<ConnectionEngine>(
            ConnectionContext{state, config.protocol, connectionView, shell, localizer, scheduler, dialer, services,
                              cleaner, panel, routes, dns, service.poster(scheduler), [this] { return focusSource(); },
                              [this](int count) {
                                  return pickIndex(count);
                              }});
    }

    // A catalogue with one region, "Lines", and the line box set to `lineName`.
    void useCatalog(const QList<std::pair<QString, QString>>& lines, const QString& lineName) {
        QString text = QStringLiteral("[Lines]\n");
        for (const auto& [name, value] : lines)
            text += name + u'=' + value + u'\n';
        loadCatalog(state, text);
        window.setText(QStringLiteral("AreaTxt2"), QStringLiteral("Lines"));
        window.setText(QStringLiteral("IPAddrTxt"), lineName);
    }
    void useLine(const QString& value) { useCatalog({{QStringLiteral("Line 01"), value}}, QStringLiteral("Line 01")); }

    // The user's connect and rotation's connect, with the choices the window shows.
    void connect() { engine->connectClicked(connectionView.connectRequest()); }
    void connectForRotation() { engine->connectForRotation(connectionView.connectRequest()); }

    // Runs the scheduler until the recorded dial state settles and the poll has seen it.
    void connectAndSettle(int milliseconds = 3000) {
        connect();
        scheduler.advance(milliseconds);
    }

    QString status() const { return window.text(QStringLiteral("statuslabel")); }

    SessionState state;
    AppConfig config;
    MarkingConverter converter;
    Localizer localizer{state.languageMode, converter};
    RecordingControlView window;
    ControlView& view;
    NamedConnectionView connectionView{view};
    RecordingShell shell;
    VirtualScheduler scheduler;
    EmulatedDialer dialer;
    EmulatedDialServices services;
    EmulatedBrowserCleaner cleaner;
    EmulatedSettingsStore settings;
    EmulatedHotkeyService hotkeys;
    NamedSettingsPanelView panelView{view};
    SessionSettings panel{{state, panelView, settings, hotkeys, localizer}};
    EmulatedRouteTable routeTable;
    EmulatedDnsConfig dnsConfig;
    RouteEngine routes{{state,
                        routeTable,
                        {},
                        [](const QString& name, QString& address) {
                            address = name;
                            return true;
                        },
                        nullptr}};
    DnsManager dns{
        {state.dns, routeTable, dnsConfig, [this] { return dialer.clientAddress(state.dial.handle); }, nullptr}};
    ScriptedService service;
    LineNodeRef focusedRow = 7;
    // Where the engine finds the line tree's focused row; a rig with a tree points it there.
    std::function<LineNodeRef()> focusSource = [this] {
        return focusedRow;
    };
    std::function<int(int)> pickIndex = [](int) {
        return 0;
    };
    std::unique_ptr<ConnectionEngine> engine;
};

} // namespace qovane::testing
