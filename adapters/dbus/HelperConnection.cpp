#include "adapters/dbus/HelperConnection.h"

#include "adapters/dbus/HelperWire.h"

#include <QDBusMessage>
#include <QTextStream>

#include <atomic>
#include <cstring>
#include <mutex>

namespace qovane {
namespace {

const helper_wire::MethodDescription* describe(const char* method) {
    for (const helper_wire::MethodDescription& description : helper_wire::helperMethods) {
        if (std::strcmp(description.name, method) == 0)
            return &description;
    }
    return nullptr;
}

void registerTypesOnce() {
    static std::once_flag registered;
    std::call_once(registered, [] { helper_wire::registerTypes(); });
}

// Every object opens a connection of its own, so closing one never closes another's.
QString nextConnectionName() {
    static std::atomic<int> count{0};
    return QStringLiteral("qovane-helper-%1").arg(++count);
}

} // namespace

HelperConnection::HelperConnection()
    : bus_(QDBusConnection(QString())),
      privateName_(qEnvironmentVariableIsEmpty("QOVANE_HELPER_BUS") ? QString() : nextConnectionName()) {
    registerTypesOnce();
    // The system bus is not even opened when another is named: where there is none, opening it
    // fails in ways that have ended the process.
    bus_ = privateName_.isEmpty()
               ? QDBusConnection::systemBus()
               : QDBusConnection::connectToBus(qEnvironmentVariable("QOVANE_HELPER_BUS"), privateName_);
}

HelperConnection::HelperConnection(const QDBusConnection& bus) : bus_(bus) {
    registerTypesOnce();
}

HelperConnection::~HelperConnection() {
    if (!privateName_.isEmpty())
        QDBusConnection::disconnectFromBus(privateName_);
}

std::optional<QList<QVariant>> HelperConnection::call(const char* method, const QList<QVariant>& arguments,
                                                      const QString& secret) const {
    const helper_wire::MethodDescription* description = describe(method);
    Q_ASSERT(description);
    QDBusMessage request =
        QDBusMessage::createMethodCall(QLatin1String(helper_wire::serviceName), QLatin1String(helper_wire::objectPath),
                                       QLatin1String(helper_wire::interfaceName), QLatin1String(method));
    request.setArguments(arguments);
    // Blocking without running the event loop: nothing of the client may run in the middle of
    // one of its own steps while polkit waits for the password.
    const QDBusMessage reply =
        bus_.call(request, QDBus::Block, description->changesMachine ? changeTimeoutMs : readTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        QString message = reply.errorMessage();
        if (!secret.isEmpty())
            message.replace(secret, QStringLiteral("******"));
        tell(reply.errorName(), message);
        return std::nullopt;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String(description->outSignature)) {
        tell(QStringLiteral("unexpected answer"),
             QStringLiteral("%1 answered with signature \"%2\", not \"%3\"")
                 .arg(QLatin1String(method), reply.signature(), QLatin1String(description->outSignature)));
        return std::nullopt;
    }
    return reply.arguments();
}

void HelperConnection::tell(const QString& name, const QString& message) const {
    {
        const QMutexLocker lock(&toldMutex_);
        if (told_.contains(name))
            return;
        told_.insert(name);
    }
    QTextStream(stderr) << "qovane: helper: " << name << ": " << message << '\n';
}

} // namespace qovane
