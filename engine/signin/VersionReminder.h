#pragma once

#include <QString>

#include <memory>

namespace qovane {

class Localizer;
class Scheduler;
class ShellView;
class Timer;
struct ServiceAnnouncement;

// The only announced version the client reacts to; any other text, a higher one included,
// means nothing to this client.
inline const QString updateTriggerVersion = QStringLiteral("6.11.3.2");

// After the user has been told of a new version, reminds them twice in the tray, 15 s apart.
class VersionReminder {
public:
    VersionReminder(ServiceAnnouncement& service, Scheduler& scheduler, ShellView& shell, const Localizer& localizer);
    ~VersionReminder();

    // Starts the reminders from the first.
    void start();
    bool isRunning() const;

private:
    void remind();

    ServiceAnnouncement& service_;
    ShellView& shell_;
    const Localizer& localizer_;
    std::unique_ptr<Timer> reminderTimer_;
};

} // namespace qovane
