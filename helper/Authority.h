#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>

namespace qovane {

enum class Authorization {
    granted,
    denied,
    // The policy asks for authentication and no one answered it (no agent, or it was dismissed).
    notAuthenticated,
    // The authority could not be asked or gave an answer that cannot be read: nothing is allowed.
    unavailable,
};

// Asks polkit whether the client behind a bus name may connect and change the network. The
// question allows interaction, so an authentication agent may ask the user for a password
// first; that can take minutes, and the answer arrives without blocking anything else.
class PolkitAuthority {
public:
    static constexpr int answerTimeoutMs = 5 * 60 * 1000;

    explicit PolkitAuthority(QDBusConnection bus) : bus_(std::move(bus)) {}

    QCoro::Task<Authorization> check(QString busName, QString actionId);

private:
    QDBusConnection bus_;
};

} // namespace qovane
