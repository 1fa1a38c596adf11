#pragma once

#include <QProcess>
#include <QString>

namespace qovane {

// A virtual X server of the test's own on a display number the server picks itself, so tests
// neither need a desktop nor collide with other servers on the machine.
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Empty when the server did not come up; failure() then says why.
    const QString& displayName() const { return displayName_; }
    const QString& failure() const { return failure_; }

private:
    QProcess process_;
    QString displayName_;
    QString failure_;
};

} // namespace qovane
