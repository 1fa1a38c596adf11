/*
 * Reads the device in 16 KiB chunks until read answers 0, and checks the limit before each append,
 * so content never grows past maxBytes.
 */
#include "core/text/BoundedRead.h"

namespace qovane {

std::optional<QByteArray> readAtMost(QIODevice& file, qint64 maxBytes) {
    QByteArray content;
    char buffer[16 * 1024];
    for (;;) {
        const qint64 got = file.read(buffer, sizeof buffer);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return content;
        if (content.size() + got > maxBytes)
            return std::nullopt;
        content.append(buffer, qsizetype(got));
    }
}

} // namespace qovane
