#pragma once

#include "core/view/ControlView.h"
#include "engine/dial/DialEntryBuilder.h"

#include <QString>

#include <optional>

namespace qovane {

// What the user chose for one connect, read once when the connect starts.
struct ConnectRequest {
    QString region;
    QString lineName;
    // The protocol radio buttons; nothing when neither is chosen.
    std::optional<DialProtocol> mode;
    bool strongEncryption = false;
};

enum class StatusTone {
    AsBefore, // the status line keeps the colour it has
    Alert,    // the status line turns to the warning colour and keeps it
};

// The main window's connection controls as the connection engine, its preparation and IP
// rotation see them: what happened to the connection, told by meaning, and the user's current
// choices.
class ConnectionView {
public:
    virtual ~ConnectionView() = default;

    virtual ConnectRequest connectRequest() const = 0;

    virtual void showStatus(const QString& text, StatusTone tone = StatusTone::AsBefore) = 0;
    // The warning colour alone, for a text that is still to come.
    virtual void alertStatus() = 0;
    // The status bar's summary: connecting, connected, disconnected.
    virtual void showConnectionState(const QString& text) = 0;
    virtual void showDialledLine(const QString& text) = 0;
    virtual void showMode(const QString& text) = 0;
    // Bytes sent and received and the online time; the session's labels take the warning colour.
    virtual void showTraffic(const QString& text) = 0;
    virtual void clearTraffic() = 0;
    // The line and traffic labels back to their normal colour once a session has ended.
    virtual void calmSessionLabels() = 0;

    // While a connect is under way or up: the line, mode and test controls are locked and only
    // disconnect is offered.
    virtual void lockConnectControls() = 0;
    virtual void unlockConnectControls() = 0;
    // A connection came up: the latency tests and the tree stay locked, disconnect is offered.
    virtual void showSessionControls() = 0;
    // The user's disconnect gives back what only a session had taken.
    virtual void releaseSessionControls() = 0;

    virtual void focusLineBox() = 0;
    virtual void focusLineTree() = 0;
    // Makes the line of that name the chosen one; no line is chosen when the box has no such line.
    virtual void selectLine(const QString& name) = 0;
    virtual QString windowCaption() const = 0;

    virtual void showMessage(MessageKind kind, const QString& text) = 0;
    virtual bool askYesNo(const QString& text) = 0;
};

} // namespace qovane
