#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

namespace qovane {

// The client's line to qovane-helper: the system bus, or the bus whose address the environment
// variable QOVANE_HELPER_BUS holds (tests run the helper on a bus of their own). Calls block
// until the helper answers: a call that changes the machine may wait while polkit asks for an
// administrator's password, so it is given two minutes; a read gets ten seconds. Calls may come
// from any thread.
//
// A call that fails is told on standard error, once per error name, as
// "qovane: helper: NAME: MESSAGE"; the adapters then answer as their port does when the system
// refuses. Arguments are never printed, so no password is.
class HelperConnection {
public:
    static constexpr int changeTimeoutMs = 120 * 1000;
    static constexpr int readTimeoutMs = 10 * 1000;

    HelperConnection();
    explicit HelperConnection(const QDBusConnection& bus);
    ~HelperConnection();
    HelperConnection(const HelperConnection&) = delete;
    HelperConnection& operator=(const HelperConnection&) = delete;

    // The answer's values, or nothing when the call failed or the answer is not of the
    // method's signature. The method must be one of helper_wire::helperMethods. A secret among
    // the arguments is blanked out of an error message that would quote it.
    std::optional<QList<QVariant>> call(const char* method, const QList<QVariant>& arguments = {},
                                        const QString& secret = {}) const;

private:
    void tell(const QString& name, const QString& message) const;

    QDBusConnection bus_;
    QString privateName_; // the name of a connection of our own, closed with the object
    mutable QMutex toldMutex_;
    mutable QSet<QString> told_;
};

// The first value of an answer as T: a value the wire gave as a D-Bus structure or array is
// read through its registered marshalling. Nothing when there is no answer.
template <typename T> std::optional<T> firstValue(const std::optional<QList<QVariant>>& answer) {
    if (!answer || answer->isEmpty())
        return std::nullopt;
    return qdbus_cast<T>(answer->front());
}

} // namespace qovane
