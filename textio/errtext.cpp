/*
 * Turns an errno value into report text by a linear search of a fixed table, keyed by the host's
 * own errno constants. On Windows the table is asked first and strerror answers for causes it
 * lacks; elsewhere strerror answers alone.
 */
#include "textio/errtext.hpp"

#include <cerrno>
#include <cstring>

namespace textio {

const char* gnu_error_text(int cause) {
    struct Text {
        int cause;
        const char* text;
    };
    static constexpr Text texts[] = {
        {EPERM, "Operation not permitted"},
        {ENOENT, "No such file or directory"},
        {EINTR, "Interrupted system call"},
        {EIO, "Input/output error"},
        {ENXIO, "No such device or address"},
        {EBADF, "Bad file descriptor"},
        {EAGAIN, "Resource temporarily unavailable"},
        {EACCES, "Permission denied"},
        {EBUSY, "Device or resource busy"},
        {EEXIST, "File exists"},
        {EXDEV, "Invalid cross-device link"},
        {ENOTDIR, "Not a directory"},
        {EISDIR, "Is a directory"},
        {EINVAL, "Invalid argument"},
        {EMFILE, "Too many open files"},
        {EFBIG, "File too large"},
        {ENOSPC, "No space left on device"},
        {EROFS, "Read-only file system"},
        {EPIPE, "Broken pipe"},
        {ENAMETOOLONG, "File name too long"},
        {ELOOP, "Too many levels of symbolic links"},
    };
    for (const Text& t : texts) {
        if (t.cause == cause) return t.text;
    }
    // Null, not a general text, lets the caller tell a missing cause and fall back to another
    // source.
    return nullptr;
}

const char* system_error_text(int cause) {
#ifdef _WIN32
    if (const char* text = gnu_error_text(cause)) return text;
#endif
    // strerror may reuse its storage, so the text must be used before the next call.
    return std::strerror(cause);
}

} // namespace textio
