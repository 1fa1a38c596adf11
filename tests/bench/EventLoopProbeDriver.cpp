#include "tests/bench/EventLoopProbeDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTextStream>

#include <cstdio>

namespace qovane::probe {

GapMeter::GapMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(tickMs);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void GapMeter::start() {
    clock_.start();
    lastTickUs_ = 0;
    timer_.start();
}

void GapMeter::stop() {
    tick();
    timer_.stop();
    overall_.durationMs = clock_.elapsed();
    overall_.finished = true;
}

void GapMeter::beginPhase(const QString& name) {
    if (inPhase_)
        endPhase(false);
    tick();
    phases_.append(PhaseFigure{name});
    phaseStartUs_ = clock_.nsecsElapsed() / 1000;
    inPhase_ = true;
}

void GapMeter::endPhase(bool finished) {
    if (!inPhase_)
        return;
    tick();
    PhaseFigure& phase = phases_.last();
    phase.durationMs = (clock_.nsecsElapsed() / 1000 - phaseStartUs_) / 1000;
    phase.finished = finished;
    inPhase_ = false;
}

// A gap that spans a phase boundary counts for the phase in which it ends: the phase whose
// work kept the thread busy is the one that sees the late tick.
void GapMeter::tick() {
    const qint64 nowUs = clock_.nsecsElapsed() / 1000;
    const qint64 gapUs = nowUs - lastTickUs_;
    lastTickUs_ = nowUs;
    record(overall_, gapUs);
    if (inPhase_)
        record(phases_.last(), gapUs);
}

void GapMeter::record(PhaseFigure& figure, qint64 gapUs) {
    figure.longestGapUs = std::max(figure.longestGapUs, gapUs);
    if (gapUs > goalUs)
        ++figure.gapsOverLimit;
}

ProbeDriver::ProbeDriver(GapMeter& meter, QList<ProbeStep> steps, std::function<void(const QString&)> gaveUp)
    : meter_(meter), steps_(std::move(steps)), gaveUp_(std::move(gaveUp)) {
    poller_.setInterval(pollMs);
    connect(&poller_, &QTimer::timeout, this, [this] { poll(); });
}

// The first phase opens at once, so the client's construction before its first event loop
// counts for it.
void ProbeDriver::start() {
    stepClock_.start();
    poller_.start();
    poll();
}

void ProbeDriver::poll() {
    answerMessageBoxes();
    if (next_ == steps_.size() && !running_)
        return;
    const ProbeStep& step = steps_.at(running_ ? next_ - 1 : next_);
    if (stepClock_.elapsed() > qint64(step.limitSeconds) * 1000) {
        meter_.endPhase(false);
        poller_.stop();
        gaveUp_(step.phase);
        return;
    }
    if (!running_) {
        meter_.beginPhase(step.phase);
        running_ = true;
        ++next_;
        // From a timer of its own: a click may run a nested event loop, and Qt never fires the
        // poller again inside its own slot, so acting here would stop the polling until it returns.
        if (step.act)
            QTimer::singleShot(0, this, step.act);
        return;
    }
    if (!step.done())
        return;
    meter_.endPhase(true);
    running_ = false;
    stepClock_.restart();
    std::fprintf(stderr, "probe: %s done\n", qPrintable(step.phase));
}

// A box left open would stop the run; the client's own boxes are notices and questions whose
// default answer keeps the run going.
void ProbeDriver::answerMessageBoxes() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (!box || !box->isVisible())
            continue;
        const QString text = box->text().simplified();
        if (!answeredTexts_.contains(text))
            std::fprintf(stderr, "probe: answered a message box (printed once): %s\n", qPrintable(text));
        answeredTexts_.insert(text);
        QAbstractButton* answer = box->button(QMessageBox::Yes);
        if (!answer)
            answer = box->button(QMessageBox::Ok);
        if (!answer && !box->buttons().isEmpty())
            answer = box->buttons().constFirst();
        if (answer)
            answer->click();
    }
}

} // namespace qovane::probe
