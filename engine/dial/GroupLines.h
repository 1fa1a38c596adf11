#pragma once

#include "protocol/Scramble.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace qovane {

class LineCatalog;

// What a dial needs of a line: its unscrambled host, how its credentials are obtained and
// which connection mode it allows.
struct DialTarget {
    QString host;
    QString marknum;
    QString l2tpstatus;

    bool operator==(const DialTarget&) const = default;
};

// The delimited-list rule of the service's selectors: leading blanks and control characters
// are skipped; an item ends at the separator or at a blank or control character; a text in
// double quotes is one item without its quotes (a doubled quote inside stands for one); two
// separators in a row give an empty item and a separator at the very end adds one.
QStringList splitListItems(const QString& text, QChar separator);

// Every ordinary line whose name matches an alternative of the selector ("&" between
// alternatives, "|" between the tokens that must all occur in the name), once per matching
// alternative, so a line matching two alternatives is twice as likely. A line whose mode is not
// a whole number throws FlowError.
QList<DialTarget> groupCandidates(const LineCatalog& catalog, const QString& modekey,
                                  const ScrambleConstants& constants);

// One candidate chosen uniformly by randomIndex(count) (0 to count - 1). Throws FlowError when
// there is none.
DialTarget pickGroupMember(const LineCatalog& catalog, const QString& modekey, const ScrambleConstants& constants,
                           const std::function<int(int count)>& randomIndex);

} // namespace qovane
