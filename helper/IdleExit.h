#pragma once

#include <QObject>
#include <QTimer>

namespace qovane {

class HelperObject;

// Started on demand by the bus, the helper leaves again once no client has needed it for a
// while; the bus starts it anew for the next one. Nothing is lost: it holds no state that is
// not in its files.
class IdleExit : public QObject {
    Q_OBJECT

public:
    IdleExit(HelperObject& helper, int idleSeconds);

private:
    void check();

    HelperObject& helper_;
    QTimer timer_;
};

} // namespace qovane
