/*
 * Quits the helper once it has gone idleSeconds without a session: a single-shot timer starts at
 * construction and restarts on each idle signal, and its expiry quits only if no session exists by
 * then.
 */
#include "helper/IdleExit.h"

#include "helper/HelperObject.h"

#include <QCoreApplication>

namespace qovane {

IdleExit::IdleExit(HelperObject& helper, int idleSeconds) : helper_(helper) {
    // Zero leaves the timer unconnected and stopped, so the helper stays.
    if (idleSeconds == 0)
        return;
    timer_.setSingleShot(true);
    timer_.setInterval(idleSeconds * 1000);
    connect(&timer_, &QTimer::timeout, this, &IdleExit::check);
    connect(&helper_, &HelperObject::idle, &timer_, qOverload<>(&QTimer::start));
    timer_.start();
}

void IdleExit::check() {
    if (helper_.sessionCount() == 0)
        QCoreApplication::quit();
}

} // namespace qovane
