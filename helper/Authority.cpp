/*
 * Asks polkit's CheckAuthorization method, over the bus connection the authority was given,
 * whether a bus name may perform an action, and turns the reply into an Authorization. check
 * builds the call from a bus-name subject, the action id, an empty details map, the interaction
 * flag and an empty cancellation id. It then awaits the reply for up to answerTimeoutMs, and
 * readAnswer decodes it. An error reply (a timed-out call ends as one) or a reply of any other
 * shape becomes unavailable, so nothing counts as granted unless polkit says so.
 */
#include "helper/Authority.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QMap>
#include <QVariantMap>

namespace qovane {
namespace {

// The only flag sent; without it polkit would answer at once and never start an agent's password
// prompt.
constexpr quint32 allowUserInteraction = 0x1;

// The subject is the caller's connection to the bus: polkit learns its user and process from
// the bus itself, so a caller cannot claim to be someone else.
QDBusArgument busNameSubject(const QString& busName) {
    QDBusArgument subject;
    // The (sa{sv}) structure is the subject form CheckAuthorization takes: a kind, then that
    // kind's details.
    subject.beginStructure();
    subject << QStringLiteral("system-bus-name") << QVariantMap{{QStringLiteral("name"), busName}};
    subject.endStructure();
    return subject;
}

QDBusArgument noDetails() {
    QDBusArgument details;
    // Opening and closing a typed map gives the argument the a{ss} signature even with no entries;
    // an empty QVariantMap would go out as a{sv}.
    details.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    details.endMap();
    return details;
}

Authorization readAnswer(const QDBusMessage& reply) {
    // The signature is checked before decoding, so a reply of any other shape is never read as a
    // structure.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("(bba{ss})"))
        return Authorization::unavailable;
    const QDBusArgument result = reply.arguments().at(0).value<QDBusArgument>();
    bool authorized = false;
    bool challenge = false;
    QMap<QString, QString> details;
    result.beginStructure();
    result >> authorized >> challenge >> details;
    result.endStructure();
    if (authorized)
        return Authorization::granted;
    // Not authorized but with a challenge means authentication would have been accepted but did
    // not happen; neither flag set is a plain refusal.
    return challenge ? Authorization::notAuthenticated : Authorization::denied;
}

} // namespace

QCoro::Task<Authorization> PolkitAuthority::check(QString busName, QString actionId) {
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.PolicyKit1"), QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
        QStringLiteral("org.freedesktop.PolicyKit1.Authority"), QStringLiteral("CheckAuthorization"));
    // The order follows CheckAuthorization: subject, action id, details, flags, cancellation id.
    question << QVariant::fromValue(busNameSubject(busName)) << actionId << QVariant::fromValue(noDetails())
             << allowUserInteraction << QString();
    const QDBusMessage reply = co_await qCoro(bus_.asyncCall(question, answerTimeoutMs)).waitForFinished();
    co_return readAnswer(reply);
}

} // namespace qovane
