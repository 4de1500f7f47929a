/*
 * Makes files in memory and reads them back by position with pread, so a descriptor whose offset a
 * writer left at the end still yields the text from its start.
 */
#include "batch/memory_file.hpp"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace kolva_batch {

int memory_file(const char* name) {
    return ::memfd_create(name, MFD_CLOEXEC);
}

std::string file_text(int fd) {
    std::string s;
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        s.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    return s;
}

} // namespace kolva_batch
