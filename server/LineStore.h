#pragma once

#include "server/ServiceDatabase.h"

#include <QList>
#include <QString>

#include <optional>

namespace qovane::service {

// One dial-up line as the line list announces it. The fields are kept as the operator typed
// them, since the client reads them as text.
struct LineEntry {
    QString region;
    QString name;
    QString host;
    QString rate;    // online rate text, such as "99%"
    QString marknum; // how the line is authorized, see answerLineAuthorization
    QString l2tpStatus;
    QString mode;
    QString modeKey; // may be empty
};

class LineStore {
public:
    explicit LineStore(ServiceDatabase& database) : database_(database) {}

    void add(const LineEntry& line);
    // In the order they were added.
    QList<LineEntry> all();
    // The first line added with that host.
    std::optional<LineEntry> findByHost(const QString& host);

private:
    ServiceDatabase& database_;
};

} // namespace qovane::service
