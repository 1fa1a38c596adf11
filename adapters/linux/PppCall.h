#pragma once

#include "adapters/linux/ChildProcess.h"
#include "adapters/linux/PppLog.h"
#include "adapters/linux/PppOptions.h"
#include "core/ports/Dialer.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <memory>
#include <vector>

namespace qovane {

struct PppPrograms;

// One dial from start to end: the pppd run (for PPTP this process's child; for L2TP started by
// an xl2tpd instance of this dial), its attempts with and without MPPE, and what its logs say.
class PppCall {
public:
    struct Setup {
        DialHandle handle = 0;
        QString entryName;
        DialEntry entry;
        QString user;
        QString password;
        QString folder; // private, made for this dial
        QString pppd;
        QString pptp;
        QString xl2tpd;
    };

    enum class Change { None, LinkUp, Ended };

    static constexpr int hangUpGraceMs = 2000;

    explicit PppCall(Setup setup);
    ~PppCall();

    // Starts the first attempt. False when nothing could be started; failure() tells why.
    bool start();
    const QString& failure() const { return failure_; }

    // Reads what the programs did since the last call and moves the dial on.
    Change update(const QDateTime& now);
    // Starts ending the dial; update() reports Ended once every program is gone. What has not
    // ended after the grace (pppd says goodbye to the server first) is killed.
    void hangUp(const QDateTime& now);

    DialHandle handle() const { return setup_.handle; }
    const QString& entryName() const { return setup_.entryName; }
    const QString& serverAddress() const { return setup_.entry.serverAddress; }
    const QString& folder() const { return setup_.folder; }
    DialState state() const { return state_; }
    bool isUp() const { return up_; }
    bool hasEnded() const { return ended_; }
    const PppLogFacts& facts() const { return pppLog_.facts(); }

private:
    bool startAttempt();
    bool startXl2tpd();
    bool requestL2tpCall();
    void readLogs();
    bool pppdRunning();
    void findL2tpPppd();
    Change endAttempt(const QDateTime& now);
    void recordPids();

    Setup setup_;
    TunnelKind kind_;
    std::vector<MppeChoice> attempts_;
    std::size_t attempt_ = 0;
    QString failure_;

    ChildProcess pppd_;   // PPTP
    ChildProcess xl2tpd_; // L2TP
    pid_t l2tpPppd_ = 0;  // pppd as xl2tpd's child
    bool callRequested_ = false;

    QFile pppLogFile_;
    QFile tunnelLogFile_;
    PppLogReader pppLog_;
    PppLogReader tunnelLog_;

    DialState state_{DialProgress::Connecting, 0};
    bool up_ = false;
    bool ended_ = false;
    bool hangingUp_ = false;
    QDateTime killAt_;
};

} // namespace qovane
