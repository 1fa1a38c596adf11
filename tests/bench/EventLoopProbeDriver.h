#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

namespace qovane::probe {

// The figures of one phase: how long it took and the longest time the interface thread went
// without running a timer in it.
struct PhaseFigure {
    QString name;
    qint64 durationMs = 0;
    qint64 longestGapUs = 0;
    int gapsOverLimit = 0;
    bool finished = false;
};

// A precise timer ticking every 2 ms on the interface thread: the time between two ticks is how
// long the thread did not process events (any event loop, nested or not, runs the timer).
class GapMeter : public QObject {
public:
    static constexpr int tickMs = 2;
    static constexpr qint64 goalUs = 50000;

    GapMeter();
    void start();
    void stop();
    // Closes the running phase (as finished, or not) and opens the next one.
    void beginPhase(const QString& name);
    void endPhase(bool finished);

    const QList<PhaseFigure>& phases() const { return phases_; }
    // Everything from start() to stop(), including the moments between phases.
    const PhaseFigure& overall() const { return overall_; }

private:
    void tick();
    static void record(PhaseFigure& figure, qint64 gapUs);

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastTickUs_ = 0;
    qint64 phaseStartUs_ = 0;
    bool inPhase_ = false;
    QList<PhaseFigure> phases_;
    PhaseFigure overall_{QStringLiteral("overall")};
};

// One step of the run: what the user does once the step before is over, and what shows that
// this one is.
struct ProbeStep {
    QString phase;
    std::function<void()> act;
    std::function<bool()> done;
    int limitSeconds;
};

// Walks the client through its steps by polling its widgets from a timer, never by sleeping
// the interface thread, and answers any message box the way a user clicking its default
// button would.
class ProbeDriver : public QObject {
public:
    static constexpr int pollMs = 10;

    ProbeDriver(GapMeter& meter, QList<ProbeStep> steps, std::function<void(const QString& phase)> gaveUp);
    void start();
    // Checks the running step at once, for an end the poller would not see (the application
    // quitting).
    void poll();
    bool allFinished() const { return next_ == steps_.size() && !running_; }

private:
    void answerMessageBoxes();

    GapMeter& meter_;
    QList<ProbeStep> steps_;
    std::function<void(const QString&)> gaveUp_;
    QTimer poller_;
    QElapsedTimer stepClock_;
    QSet<QString> answeredTexts_;
    qsizetype next_ = 0;
    bool running_ = false;
};

} // namespace qovane::probe
