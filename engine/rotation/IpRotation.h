#pragma once

#include "core/ports/Scheduler.h"
#include "engine/common/FlowSlot.h"

#include <QCoroTask>

#include <memory>

namespace qovane {

class BrowserCleaner;
class ConnectionEngine;
class ConnectionView;
class LineBrowser;
class LineBrowserView;
class Localizer;
struct SessionState;

struct IpRotationContext {
    SessionState& state;
    ConnectionView& view;
    const Localizer& localizer;
    Scheduler& scheduler;
    BrowserCleaner& browserCleaner;
    ConnectionEngine& connection;
    LineBrowser& browser;
    LineBrowserView& tree;
};

// Changes the public address by moving to the next line of the tree: on the rotation timer the
// connection engine arms, and on the hotkey (or the hidden one-click command) with a cool-down.
class IpRotation {
public:
    // The hotkey's cool-down: this timer's interval plus the pause inside its tick, about 27 s.
    static constexpr int coolDownTickMs = 15000;
    static constexpr int coolDownTailMs = 12000;
    // Between hanging up and dialling the next line.
    static constexpr int redialPauseMs = 2000;

    // Takes over the connection engine's rotation timer.
    explicit IpRotation(IpRotationContext context);
    // A change still waiting to dial goes no further.
    ~IpRotation();
    IpRotation(const IpRotation&) = delete;
    IpRotation& operator=(const IpRotation&) = delete;

    // A tick of the rotation timer: one change while automatic change is on.
    void changeLineOnSchedule();
    // The hotkey and the one-click command: one change unless cooling down.
    void changeLineNow();
    // Any registered hotkey runs the one-click change.
    void hotKeyDown(int) { changeLineNow(); }

    bool coolingDown() const { return coolDownTimer_->isActive(); }

private:
    QCoro::Task<> changeOnSchedule(FlowTicket ticket);
    // The hotkey's change: the disconnect with its report first, then the next line after a pause.
    QCoro::Task<> changeNow(FlowTicket ticket);
    QCoro::Task<> finishCoolDown();
    void announceChange();
    // False when the browsers could not be cleaned; the change then ends silently.
    bool cleanBrowsers();
    // The row after the rotation row becomes the current line (the first after the last).
    void chooseNextLine();
    // After the pause between hanging up and dialling, unless the change was stopped meanwhile.
    QCoro::Task<> dialChosenLine(FlowTicket ticket);

    IpRotationContext context_;
    std::unique_ptr<Timer> coolDownTimer_;
    FlowSlot coolDownTail_;
};

} // namespace qovane
