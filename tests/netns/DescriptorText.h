/*
 * Blocking helpers that read or write a whole string through a descriptor, retrying each call a
 * signal interrupts.
 */
#pragma once

#include <cerrno>
#include <string>

#include <unistd.h>

namespace qovane::descriptor_io {

// Everything readable from the descriptor until its end (pipes between the test processes).
inline std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        // Returns what was read so far at end of input or on any error other than EINTR.
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, std::size_t(got));
        else if (got == 0 || errno != EINTR)
            return text;
    }
}

inline void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        // A zero-byte write or an error other than EINTR ends the loop silently, with the rest
        // unwritten.
        if (put <= 0)
            return;
        done += std::size_t(put);
    }
}

} // namespace qovane::descriptor_io
