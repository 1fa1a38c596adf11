#pragma once

#include "protocol/Scramble.h"
#include "server/LineStore.h"

#include <QList>
#include <QString>

namespace qovane::service {

// The line list as the client reads it: INI text with CR LF line ends, one "[region]" section
// per region in the order of the region's first line, and under it one
// "name=ADDRESS,RATE,MARKNUM,L2TPSTATUS|MODE,MODEKEY" entry per line in the order the lines
// were added. ADDRESS is the scrambled host, so the list does not hand out plain addresses.
QString buildLineDocument(const QList<LineEntry>& lines, const ScrambleConstants& scramble);

} // namespace qovane::service
