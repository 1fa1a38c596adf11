#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace qovane {

// A folder reached without following symbolic links below its starting point, so whatever is
// deleted through it lies inside that tree, also when a folder is swapped for a link between
// two steps. Matters when the client runs as root and cleans a user's folders.
class NoFollowFolder {
public:
    enum class State { Open, Absent, Failed };

    struct Entry {
        QString name;
        bool isFolder; // a real folder, not a link to one
    };

    // The starting point is trusted: links in the path are followed.
    static NoFollowFolder open(const QString& path);

    NoFollowFolder(NoFollowFolder&& other) noexcept;
    NoFollowFolder& operator=(NoFollowFolder&& other) noexcept;
    ~NoFollowFolder();

    // relativePath is '/'-separated. A component that is missing, a link or no folder leaves
    // the result Absent; one that cannot be opened leaves it Failed.
    NoFollowFolder folder(const QString& relativePath) const;
    State state() const { return state_; }

    // Nothing when the folder is not open or cannot be read.
    std::optional<QList<Entry>> entries() const;

    // True when no entry of that name is left, including when there never was one. A link is
    // removed itself; a folder of that name is no file and stays (false).
    bool removeFile(const QString& name) const;

    // Empties the folder and keeps it. Links inside are removed, never followed.
    bool removeContents() const;

private:
    explicit NoFollowFolder(State state, int descriptor = -1) : state_(state), descriptor_(descriptor) {}

    State state_;
    int descriptor_;
};

} // namespace qovane
