/*
 * Serves the helper's object path and service name with scripted answers, on a thread that has its
 * own bus connection. The constructor starts the thread and blocks on the semaphore until run has
 * connected, registered the object and claimed the name. ScriptedObject then records each incoming
 * message and answers it from the shared Script. The test's thread scripts answers and reads calls
 * under the same mutex. The destructor quits the thread's event loop and waits while run drops the
 * name and the connection.
 */
#include "tests/dbus/FakeHelper.h"

#include "adapters/dbus/HelperWire.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>

namespace qovane::testing {
namespace {

const QString connectionName = QStringLiteral("fake-qovane-helper");

class ScriptedObject : public QDBusVirtualObject {
public:
    explicit ScriptedObject(FakeHelper::Script& script) : script_(script) {}

    QString introspect(const QString&) const override { return {}; }

    // The answer is copied out under the lock and called after the lock is released, so a test
    // thread inserting answers meanwhile does not race with it. A method with neither its own
    // answer nor an others answer gets an error reply that carries the method name.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        FakeHelper::Answer answer;
        {
            const QMutexLocker lock(&script_.mutex);
            script_.calls.append(message);
            answer = script_.answers.value(message.member(), script_.others);
        }
        connection.send(
            answer ? answer(message)
                   : message.createErrorReply(QStringLiteral("org.qovane.Test.Error.Unscripted"), message.member()));
        return true;
    }

private:
    FakeHelper::Script& script_;
};

} // namespace

void FakeHelper::Thread::run() {
    {
        ScriptedObject object(script_);
        QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName);
        // registered stays false if connecting, registering the object or taking the name fails;
        // ready is released either way, so the constructor's acquire also returns on failure.
        registered = bus.isConnected() && bus.registerVirtualObject(QLatin1String(helper_wire::objectPath), &object) &&
                     bus.registerService(QLatin1String(helper_wire::serviceName));
        ready.release();
        if (registered)
            exec();
        // Released by a call the bus answers, so the name is gone before the test goes on.
        bus.unregisterService(QLatin1String(helper_wire::serviceName));
        bus.unregisterObject(QLatin1String(helper_wire::objectPath));
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

// script_ is declared before thread_, so it already exists when the thread takes its reference.
FakeHelper::FakeHelper(const QString& busAddress) : thread_(busAddress, script_) {
    helper_wire::registerTypes();
    thread_.start();
    thread_.ready.acquire();
    started_ = thread_.registered;
}

FakeHelper::~FakeHelper() {
    thread_.quit();
    thread_.wait();
}

void FakeHelper::answer(const QString& method, Answer answer) {
    const QMutexLocker lock(&script_.mutex);
    script_.answers.insert(method, std::move(answer));
}

void FakeHelper::answerOthers(Answer answer) {
    const QMutexLocker lock(&script_.mutex);
    script_.others = std::move(answer);
}

QList<QDBusMessage> FakeHelper::calls() const {
    const QMutexLocker lock(&script_.mutex);
    return script_.calls;
}

QDBusMessage replyWith(const QDBusMessage& call, const QList<QVariant>& values) {
    QDBusMessage reply = call.createReply();
    reply.setArguments(values);
    return reply;
}

} // namespace qovane::testing
