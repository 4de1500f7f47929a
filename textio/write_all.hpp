// Writing bytes whole to a POSIX descriptor: a pipe or a file may take a
// write in parts, and a signal may interrupt it before any byte went. Used
// where the host's own calls are POSIX (the replacement of files, the
// batch's units); the Windows build does not include it.
#pragma once

#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace textio {

// 0 when every byte was written, else the cause (errno).
inline int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

} // namespace textio
