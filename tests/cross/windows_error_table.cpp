// The causes that the Windows build reports for the system's error codes,
// checked in the Windows build itself and run under Wine by
// tests/wine/windows_error_test.cpp. Each row says what an operator must
// read for a failure of the lab PC, in the words the Linux build gives for
// the same failure; the codes are the numbers of the Win32 documentation,
// written out, so that a code renumbered or a case dropped from the map
// shows. Prints each wrong row and exits 1; exits 0 when all hold.
#include <cerrno>
#include <cstdio>

#include "textio/windows_error.hpp"

namespace {

struct Row {
    unsigned long code;
    const char* name;
    int cause;
};

// clang-format off
constexpr Row rows[] = {
    // Nothing of that name: a file, a folder on the way, a drive, a share,
    // a drive with no disk in it.
    {2, "ERROR_FILE_NOT_FOUND", ENOENT},
    {3, "ERROR_PATH_NOT_FOUND", ENOENT},
    {123, "ERROR_INVALID_NAME", ENOENT},
    {161, "ERROR_BAD_PATHNAME", ENOENT},
    {15, "ERROR_INVALID_DRIVE", ENOENT},
    {53, "ERROR_BAD_NETPATH", ENOENT},
    {67, "ERROR_BAD_NET_NAME", ENOENT},
    {21, "ERROR_NOT_READY", ENOENT},
    {267, "ERROR_DIRECTORY", ENOTDIR},
    {206, "ERROR_FILENAME_EXCED_RANGE", ENAMETOOLONG},
    // Another program holds the file, or the user may not.
    {5, "ERROR_ACCESS_DENIED", EACCES},
    {32, "ERROR_SHARING_VIOLATION", EACCES},
    {33, "ERROR_LOCK_VIOLATION", EACCES},
    {19, "ERROR_WRITE_PROTECT", EROFS},
    {4, "ERROR_TOO_MANY_OPEN_FILES", EMFILE},
    {112, "ERROR_DISK_FULL", ENOSPC},
    {39, "ERROR_HANDLE_DISK_FULL", ENOSPC},
    {223, "ERROR_FILE_TOO_LARGE", EFBIG},
    {80, "ERROR_FILE_EXISTS", EEXIST},
    {183, "ERROR_ALREADY_EXISTS", EEXIST},
    // The reader at the other end of a pipe has gone.
    {109, "ERROR_BROKEN_PIPE", EPIPE},
    {232, "ERROR_NO_DATA", EPIPE},
    {6, "ERROR_INVALID_HANDLE", EBADF},
    {8, "ERROR_NOT_ENOUGH_MEMORY", ENOMEM},
    {14, "ERROR_OUTOFMEMORY", ENOMEM},
    // Anything else is a failure of the device.
    {0, "ERROR_SUCCESS", EIO},
    {1, "ERROR_INVALID_FUNCTION", EIO},
    {23, "ERROR_CRC", EIO},
    {995, "ERROR_OPERATION_ABORTED", EIO},
    {1117, "ERROR_IO_DEVICE", EIO},
    {0xFFFFFFFFul, "(no such code)", EIO},
};
// clang-format on

} // namespace

int main() {
    int wrong = 0;
    for (const Row& row : rows) {
        const int got = textio::errno_of_windows_error(row.code);
        if (got != row.cause) {
            std::printf("%s (%lu): errno %d, not %d\n", row.name, row.code, got, row.cause);
            ++wrong;
        }
    }
    std::printf("%d of %zu rows wrong\n", wrong, sizeof rows / sizeof rows[0]);
    return wrong == 0 ? 0 : 1;
}
