// The console on Windows. Ctrl-C and Ctrl-Break reach the program through
// the console's control handler, which runs on a thread of its own: it marks
// the interrupt and wakes the main thread from a wait for the operator's
// line, as the signal does on POSIX. The console's other events are
// termination_windows.cpp's.
#include "textio/console_host.hpp"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "textio/runctl.hpp"
#include "textio/windows_error.hpp"

namespace textio {

namespace {

HANDLE g_interrupt_event = nullptr; // set by the handler, for the waiting read
HANDLE g_main_thread = nullptr;     // whose blocked read of a pipe the handler cancels
// The main thread waits for the operator's line: only that read is cut short
// by the handler; a file being read or written finishes its operation first.
std::atomic<bool> g_waiting = false;

BOOL WINAPI on_console_event(DWORD event) {
    // Not the keyboard: the next handler's, or the system's.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    note_interrupt();
    if (interrupt_pending()) {
        if (g_interrupt_event != nullptr) SetEvent(g_interrupt_event);
        // A read of redirected input is not ended by the console: end it.
        if (g_waiting && g_main_thread != nullptr) CancelSynchronousIo(g_main_thread);
    }
    // Handled: outside a console or file operation the key has no effect.
    return TRUE;
}

bool is_console_input(HANDLE h) {
    DWORD mode = 0;
    return GetFileType(h) == FILE_TYPE_CHAR && GetConsoleMode(h, &mode);
}

// A standard stream the caller left closed has no handle, or one that the
// system no longer knows (as Wine gives for a closed descriptor).
bool is_closed(int fd) {
    const intptr_t osf = _get_osfhandle(fd);
    if (osf < 0) return true;
    const auto h = reinterpret_cast<HANDLE>(osf);
    DWORD done = 0;
    char none = 0;
    const BOOL ok =
        fd == 0 ? ReadFile(h, &none, 0, &done, nullptr) : WriteFile(h, &none, 0, &done, nullptr);
    return !ok && GetLastError() == ERROR_INVALID_HANDLE;
}

} // namespace

void prepare_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (is_closed(fd)) {
            const int null = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
            if (null >= 0 && null != fd) {
                _dup2(null, fd);
                _close(null);
            }
        }
        _setmode(fd, _O_BINARY);
    }
}

void carry_bytes_as_they_are(int fd) {
    // Fails only for a descriptor that is not open: its writes fail then.
    const int before = _setmode(fd, _O_BINARY);
    static_cast<void>(before);
}

void install_interrupt_handler() {
    // Each part is kept only if the system gave it; the waits and the
    // handler look for a null handle.
    g_interrupt_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE main_thread = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread,
                        0, FALSE, DUPLICATE_SAME_ACCESS)) {
        g_main_thread = main_thread;
    }
    if (!SetConsoleCtrlHandler(on_console_event, TRUE)) {
        // Ctrl-C ends the run as it ends any program: nothing waits for
        // the handler.
        if (g_interrupt_event != nullptr) CloseHandle(g_interrupt_event);
        if (g_main_thread != nullptr) CloseHandle(g_main_thread);
        g_interrupt_event = nullptr;
        g_main_thread = nullptr;
    }
}

long write_output(int fd, const char* data, std::size_t size) {
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    const DWORD chunk = size > 0x40000000 ? 0x40000000u : static_cast<DWORD>(size);
    DWORD done = 0;
    if (WriteFile(h, data, chunk, &done, nullptr)) return static_cast<long>(done);
    errno = errno_of_last_windows_error();
    return -1;
}

namespace {

// A read cut short with no interrupt to show for it (a Ctrl-C that came as
// the operation before ended, its cancel reaching this read) is tried again;
// as many as this in a row are not the operator's, and fail the read.
constexpr int max_cancelled_reads = 16;

// Ctrl-C ends a console read with nothing read before the handler has run on
// its thread: give it a moment to say so.
void wait_for_handler() {
    if (g_interrupt_event == nullptr || WaitForSingleObject(g_interrupt_event, 500) == WAIT_FAILED)
        Sleep(500);
}

} // namespace

long read_input(int fd, char* buffer, std::size_t size, bool interruptible) {
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    for (int cancelled = 0; cancelled < max_cancelled_reads; ++cancelled) {
        if (interruptible && interrupt_pending()) {
            errno = EINTR;
            return -1;
        }
        DWORD got = 0;
        g_waiting = interruptible;
        const BOOL ok = ReadFile(h, buffer, want, &got, nullptr);
        const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
        g_waiting = false;
        const bool aborted = error == ERROR_OPERATION_ABORTED;
        if (interruptible && (aborted || (ok && got == 0))) {
            if (aborted || is_console_input(h)) wait_for_handler();
            if (interrupt_pending()) {
                errno = EINTR;
                return -1;
            }
            if (aborted) continue;
        }
        if (ok) return static_cast<long>(got);
        // The writer of a pipe has gone: the end of the input.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
        errno = errno_of_windows_error(error);
        return -1;
    }
    errno = EIO;
    return -1;
}

} // namespace textio
