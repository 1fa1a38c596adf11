#pragma once

#include <QDBusVirtualObject>
#include <QStringList>

namespace qovane {

// Stands in for polkit's authority: answers every CheckAuthorization with the answer the test
// set ("yes", "no" or "challenge") and remembers whom and what it was asked about.
class FakePolkit final : public QDBusVirtualObject {
    Q_OBJECT

public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    void setAnswer(const QString& answer) { answer_ = answer; }
    // "ACTION SUBJECT-KIND NAME" for each question, oldest first.
    const QStringList& questions() const { return questions_; }

private:
    QString answer_ = QStringLiteral("yes");
    QStringList questions_;
};

} // namespace qovane
