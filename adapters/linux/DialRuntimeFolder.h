#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qovane {

// The private folder where each dial keeps its pppd options (with the credentials), logs, pid
// files and the control pipe of its xl2tpd instance: owned by this user, mode 0700, so no one
// else can read what is in it. Every dial has a subfolder of its own, removed at hang-up; the
// next start removes what a crashed run left, after ending the programs it had started.
class DialRuntimeFolder {
public:
    static QString defaultPath();

    explicit DialRuntimeFolder(QString path = defaultPath());

    // Creates the folder when missing. False when it cannot be made private: missing and not
    // creatable, not a real folder, or owned by another user.
    bool prepare();
    const QString& path() const { return path_; }

    // A new, empty subfolder for one dial; empty when it cannot be made.
    QString createDialFolder(const QString& name);
    void removeDialFolder(const QString& folder);

    // Written with mode 0600, never through a link at that name. False when it failed.
    static bool writePrivateFile(const QString& fileName, const QByteArray& content);
    // The pids a dial's programs run under, kept so a later start can end them.
    static void recordPids(const QString& folder, const QList<qint64>& pids);

    // Ends the programs of dials a crashed run left (only while a recorded pid still runs one of
    // the dial programs) and removes their folders; dials of a client that still runs are left
    // alone. Answers how many dials were found.
    int sweepLeftovers(const QStringList& dialPrograms);

private:
    QString path_;
};

} // namespace qovane
