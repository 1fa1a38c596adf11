#pragma once

#include <QDBusMessage>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <functional>

namespace qovane::testing {

// qovane-helper's object as the test scripts it, on a bus of the test's own: each method
// answers as the test said (an unscripted one with an error), and every call is kept. It runs
// on a thread of its own with its own connection, so a blocking call from the test's thread
// finds it answering.
class FakeHelper {
public:
    using Answer = std::function<QDBusMessage(const QDBusMessage& call)>;

    // Started and holding the helper's name once constructed; started() tells whether it could.
    explicit FakeHelper(const QString& busAddress);
    ~FakeHelper();
    FakeHelper(const FakeHelper&) = delete;
    FakeHelper& operator=(const FakeHelper&) = delete;

    bool started() const { return started_; }

    void answer(const QString& method, Answer answer);
    // For every method without an answer of its own.
    void answerOthers(Answer answer);
    QList<QDBusMessage> calls() const;

    // The scripting the object on the bus reads; guarded, since it runs on the other thread.
    struct Script {
        mutable QMutex mutex;
        QMap<QString, Answer> answers;
        Answer others;
        QList<QDBusMessage> calls;
    };

private:
    class Thread : public QThread {
    public:
        Thread(QString address, Script& script) : address_(std::move(address)), script_(script) {}
        QSemaphore ready;
        bool registered = false;

    protected:
        void run() override;

    private:
        QString address_;
        Script& script_;
    };

    Script script_;
    Thread thread_;
    bool started_ = false;
};

// A reply of the call with these values.
QDBusMessage replyWith(const QDBusMessage& call, const QList<QVariant>& values);

} // namespace qovane::testing
