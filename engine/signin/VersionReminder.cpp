/*
 * Shows an update balloon from a repeating 15 s timer. The ticks are counted in the shared
 * ServiceAnnouncement rather than in the object, and start resets them.
 */
#include "engine/signin/VersionReminder.h"

#include "core/i18n/Localizer.h"
#include "core/ports/Scheduler.h"
#include "core/view/ShellView.h"
#include "engine/common/SignedInAccount.h"

namespace qovane {

VersionReminder::VersionReminder(ServiceAnnouncement& service, Scheduler& scheduler, ShellView& shell,
                                 const Localizer& localizer)
    : service_(service), shell_(shell), localizer_(localizer),
      reminderTimer_(scheduler.createTimer(15000, [this] { remind(); })) {}

VersionReminder::~VersionReminder() = default;

void VersionReminder::start() {
    service_.reminderTicks = 0;
    reminderTimer_->start();
}

bool VersionReminder::isRunning() const {
    return reminderTimer_->isActive();
}

void VersionReminder::remind() {
    // Ticks 0 and 1 remind and the third tick stops the timer, so balloons come 15 s and 30 s
    // after start and the timer ends at 45 s.
    if (service_.reminderTicks > 1) {
        reminderTimer_->stop();
        return;
    }
    if (service_.latestVersion == updateTriggerVersion) {
        const QString english = QStringLiteral("There have been updated version, the old version may not be available, "
                                               "we strongly recommend that you download the latest version");
        shell_.showBalloon(localizer_.text(QStringLiteral("更新提示"), QStringLiteral("Update Info")),
                           localizer_.text(QStringLiteral("已经有更新版本，强烈建议您下载最新版本"), english), 10000);
    }
    // Counted even when no balloon was shown, so the timer stops after three ticks whatever
    // version was announced.
    ++service_.reminderTicks;
}

} // namespace qovane
