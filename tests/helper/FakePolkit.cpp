/*
 * Answers polkit CheckAuthorization calls that reach this virtual object. Each call with the
 * expected signature is logged in questions_ as action, subject kind and subject name, then
 * answered from answer_. Any other member or signature returns false, leaving the message to other
 * handlers.
 */
#include "tests/helper/FakePolkit.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace qovane {

bool FakePolkit::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.member() != QLatin1String("CheckAuthorization") ||
        message.signature() != QLatin1String("(sa{sv})sa{ss}us"))
        return false;
    const QDBusArgument subject = message.arguments().at(0).value<QDBusArgument>();
    QString kind;
    QVariantMap details;
    subject.beginStructure();
    subject >> kind >> details;
    subject.endStructure();
    // Argument 1 is the action id, so an entry reads like org.qovane.connect system-bus-name
    // followed by the caller's unique name.
    questions_.append(message.arguments().at(1).toString() + QLatin1Char(' ') + kind + QLatin1Char(' ') +
                      details.value(QStringLiteral("name")).toString());

    QDBusArgument result;
    result.beginStructure();
    // The reply's two flags are is-authorized and is-challenge: yes sets only the first, challenge
    // only the second, and any other answer neither.
    result << (answer_ == QLatin1String("yes")) << (answer_ == QLatin1String("challenge"));
    // An empty details map, still needed to complete the reply structure.
    result.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    result.endMap();
    result.endStructure();
    connection.send(message.createReply(QVariant::fromValue(result)));
    return true;
}

} // namespace qovane
