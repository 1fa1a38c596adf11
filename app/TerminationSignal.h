#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace qovane {

// Turns SIGINT and SIGTERM (on Windows: the console's Ctrl+C and close, a window close such as
// "taskkill /pid N" sends, a log-off or shutdown) into a call of the handler on the thread that runs the event loop, so
// a session ended by a service manager or a desktop log-out goes through the same steps as the tray's exit. One
// instance at a time; the default actions come back when it is destroyed.
class TerminationSignal : public QObject {
public:
    explicit TerminationSignal(std::function<void()> handler);
    ~TerminationSignal() override;

    // Runs the handler; called on the event loop's thread.
    void deliver();

private:
    std::function<void()> handler_;
    QSocketNotifier* notifier_ = nullptr; // Linux: wakes the event loop for a signal
    void* window_ = nullptr;              // Windows: the hidden window that hears the closing
};

} // namespace qovane
