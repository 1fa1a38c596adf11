/*
 * Each Dialer operation is one call to qovane-helper through HelperConnection::call, with its
 * arguments packed as QVariants and its answer read by position in the order the method's out
 * signature lists them. Operations that answer with a code give helperUnavailable when no answer
 * came. Those whose answer starts with a found flag give nothing when the flag is false or no
 * answer came. lastState_ is shared by dialState() and connectionStatus(): each answer they get
 * updates it, so a later dialState() that cannot reach the helper repeats the last state seen.
 */
#include "adapters/dbus/DbusDialer.h"

#include "adapters/common/DialErrorTexts.h"
#include "adapters/dbus/HelperConnection.h"
#include "adapters/dbus/HelperWire.h"

namespace qovane {
namespace {

// On the wire in the order the enumeration declares them; anything else is no known state.
DialProgress progressOf(quint32 value) {
    // Values from 0 through Disconnected convert directly; anything above, e.g. Disconnected plus
    // one, becomes Unknown rather than an enumerator the enumeration does not declare.
    return value <= quint32(DialProgress::Disconnected) ? DialProgress(value) : DialProgress::Unknown;
}

QVariant handleValue(DialHandle handle) {
    // Handles travel as D-Bus "t", an unsigned 64-bit number, so the handle is widened to
    // qulonglong to match the signatures in helperMethods.
    return QVariant::fromValue(qulonglong(handle));
}

} // namespace

quint32 DbusDialer::codeOf(const char* method, const QList<QVariant>& arguments, const QString& secret) const {
    // A password given as secret is blanked out of any error message HelperConnection prints for
    // this call.
    return firstValue<quint32>(helper_->call(method, arguments, secret)).value_or(helperUnavailable);
}

quint32 DbusDialer::writeEntry(const QString& name, const DialEntry& entry) {
    return codeOf("WriteEntry", {name, QVariant::fromValue(entry)});
}

quint32 DbusDialer::setCredentials(const QString& name, const QString& user, const QString& password) {
    return codeOf("SetCredentials", {name, user, password}, password);
}

std::optional<std::pair<QString, QString>> DbusDialer::credentials(const QString& name) const {
    const auto answer = helper_->call("Credentials", {name});
    // at(0) is the found flag of the "bss" answer; the user and password at 1 and 2 are not used
    // when it is false.
    if (!answer || !answer->at(0).toBool())
        return std::nullopt;
    return std::pair(answer->at(1).toString(), answer->at(2).toString());
}

quint32 DbusDialer::validateEntryName(const QString& name) const {
    return codeOf("ValidateEntryName", {name});
}

// The exit deletes the session's entry even when none was written. An empty name is never an
// entry, and the helper would refuse it as an invalid argument, told on standard error at every
// exit.
quint32 DbusDialer::deleteEntry(const QString& name) {
    if (name.isEmpty())
        return entryNotFound;
    return codeOf("DeleteEntry", {name});
}

DialStart DbusDialer::dial(const QString& name, const QString& user, const QString& password) {
    const auto answer = helper_->call("Dial", {name, user, password}, password);
    if (!answer)
        return {helperUnavailable, 0};
    // The "ut" answer is the result code, then the handle of the started dial.
    return {answer->at(0).value<quint32>(), answer->at(1).value<qulonglong>()};
}

DialState DbusDialer::dialState() const {
    const auto answer = helper_->call("DialState");
    if (!answer)
        return lastState_.load();
    const DialState state{progressOf(answer->at(0).value<quint32>()), answer->at(1).value<quint32>()};
    lastState_.store(state);
    return state;
}

std::optional<DialProgress> DbusDialer::connectionStatus(DialHandle handle) {
    const auto answer = helper_->call("ConnectionStatus", {handleValue(handle)});
    if (!answer || !answer->at(0).toBool())
        return std::nullopt;
    const DialProgress progress = progressOf(answer->at(1).value<quint32>());
    // Only the progress is refreshed; the other fields of the recorded state stay as dialState()
    // last stored them.
    DialState recorded = lastState_.load();
    recorded.progress = progress;
    lastState_.store(recorded);
    return progress;
}

quint32 DbusDialer::hangUp(DialHandle handle) {
    return codeOf("HangUp", {handleValue(handle)});
}

std::vector<ActiveConnection> DbusDialer::connections() const {
    const auto live = firstValue<QList<ActiveConnection>>(helper_->call("Connections"));
    if (!live)
        return {};
    // Copied from the QList into the port's std::vector; an empty result also stands for a helper
    // that could not be asked.
    return {live->begin(), live->end()};
}

std::optional<DialStatistics> DbusDialer::statistics(DialHandle handle) const {
    const auto answer = helper_->call("Statistics", {handleValue(handle)});
    if (!answer || !answer->at(0).toBool())
        return std::nullopt;
    return DialStatistics{answer->at(1).value<quint32>(), answer->at(2).value<quint32>()};
}

QString DbusDialer::clientAddress(DialHandle handle) const {
    return firstValue<QString>(helper_->call("ClientAddress", {handleValue(handle)})).value_or(QString());
}

QString DbusDialer::errorText(quint32 code) const {
    const auto text = firstValue<QString>(helper_->call("ErrorText", {code}));
    return text ? *text : dialErrorText(code);
}

} // namespace qovane
