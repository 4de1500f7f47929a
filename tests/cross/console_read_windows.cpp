// The console's keyboard interrupt and its wait for the operator's line on
// Windows, driven where they run (under Wine) through the product's own
// code: a read of a pipe that keeps being cancelled with no interrupt to
// show for it, a Ctrl-C that the console's control thread delivers during
// the read, and a system that gives the handler less than it asks for.
//
//   console_read_windows CASE
//
//   aborted      every read of an empty pipe cancelled (a cancel that
//                reaches the wrong read, again and again)
//   interrupt    a Ctrl-C while the read waits, a byte three seconds later
//   no-event     the same, the system giving no event (CreateEventA fails)
//   no-thread    the same, the system giving no handle of the main thread
//                (DuplicateHandle fails)
//   no-handler   the same, the handler refused (SetConsoleCtrlHandler
//                fails), so that no Ctrl-C reaches it
//
// Prints one line of what it saw: the read's result and errno, the reads
// cancelled, whether an interrupt is pending after the read, and how many
// handles the installation of the handler kept.
//
// The product reaches CreateEventA, DuplicateHandle and SetConsoleCtrlHandler
// through import pointers, which this program defines in the place of the
// system library's: each call passes to the system's own, or fails as the
// case says; SetConsoleCtrlHandler's also keeps the handler, so that the
// probe can call it as the console's control thread would. Nothing of this
// is in the product's build.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "textio/console_host.hpp"
#include "textio/runctl.hpp"

namespace {

struct Failing {
    bool event = false, duplicate = false, handler = false;
};
Failing g_failing; // while the handler is installed
PHANDLER_ROUTINE g_handler = nullptr;
HANDLE g_given[2] = {}; // the event and the thread handle the product got

// The system's own call, looked up each time: a guarded static would take a
// lock that itself creates an event.
template <typename Call>
Call system_call(const char* name) {
    const FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), name);
    return reinterpret_cast<Call>(reinterpret_cast<void*>(found));
}

HANDLE WINAPI create_event(LPSECURITY_ATTRIBUTES security, BOOL manual, BOOL initial, LPCSTR name) {
    const auto real = system_call<decltype(&CreateEventA)>("CreateEventA");
    if (!g_failing.event) return g_given[0] = real(security, manual, initial, name);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

BOOL WINAPI duplicate_handle(HANDLE from_process, HANDLE handle, HANDLE to_process, LPHANDLE copy,
                             DWORD access, BOOL inherit, DWORD options) {
    const auto real = system_call<decltype(&DuplicateHandle)>("DuplicateHandle");
    if (!g_failing.duplicate) {
        const BOOL made = real(from_process, handle, to_process, copy, access, inherit, options);
        if (made && g_given[1] == nullptr) g_given[1] = *copy;
        return made;
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
}

BOOL WINAPI set_console_ctrl_handler(PHANDLER_ROUTINE handler, BOOL add) {
    const auto real = system_call<decltype(&SetConsoleCtrlHandler)>("SetConsoleCtrlHandler");
    if (g_failing.handler) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (add) g_handler = handler;
    return real(handler, add);
}

} // namespace

// The import pointers the product's calls go through.
extern "C" {
decltype(&CreateEventA) __imp_CreateEventA = create_event;
decltype(&DuplicateHandle) __imp_DuplicateHandle = duplicate_handle;
decltype(&SetConsoleCtrlHandler) __imp_SetConsoleCtrlHandler = set_console_ctrl_handler;
}

namespace {

struct Pipe {
    HANDLE read = nullptr, write = nullptr;
    HANDLE reader = nullptr; // the main thread, which reads
    volatile LONG cancelled = 0;
    volatile LONG stop = 0; // the read is over
    bool interrupt = false;
    DWORD byte_after_ms = 0; // 0: none
};

// The console's control thread and whatever else reaches the read: cancels
// every read of the pipe up to 40 (then a byte ends a read that would never
// give up), or delivers a Ctrl-C, then a byte when asked.
DWORD WINAPI other_thread(void* context) {
    auto& p = *static_cast<Pipe*>(context);
    DWORD written = 0;
    if (p.interrupt) {
        Sleep(200);
        if (g_handler != nullptr) g_handler(CTRL_C_EVENT);
        if (p.byte_after_ms > 0) {
            Sleep(p.byte_after_ms);
            WriteFile(p.write, "x", 1, &written, nullptr);
        }
        return 0;
    }
    bool wrote = false;
    for (int spins = 0; p.stop == 0 && spins < 200000; ++spins) {
        if (CancelSynchronousIo(p.reader)) InterlockedIncrement(&p.cancelled);
        if (p.cancelled >= 40 && !wrote) wrote = WriteFile(p.write, "x", 1, &written, nullptr);
        Sleep(1);
    }
    return 0;
}

// Installs the handler, the system failing as `failing` says: the number of
// the handles it was given that are still open.
int install(const Failing& failing) {
    g_failing = failing;
    textio::install_interrupt_handler();
    g_failing = Failing{};
    int kept = 0;
    for (const HANDLE h : g_given) {
        DWORD flags = 0;
        if (h != nullptr && GetHandleInformation(h, &flags)) ++kept;
    }
    return kept;
}

int run_case(const char* name) {
    Pipe p;
    p.interrupt = std::strcmp(name, "aborted") != 0;
    Failing failing;
    failing.event = std::strcmp(name, "no-event") == 0;
    failing.duplicate = std::strcmp(name, "no-thread") == 0;
    failing.handler = std::strcmp(name, "no-handler") == 0;
    // A read that the Ctrl-C does not end gets its line three seconds later.
    if (p.interrupt) p.byte_after_ms = 3000;
    const int kept = install(failing);
    if (!CreatePipe(&p.read, &p.write, nullptr, 0)) return 2;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &p.reader, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(p.read), _O_RDONLY | _O_BINARY);
    const HANDLE other = CreateThread(nullptr, 0, other_thread, &p, 0, nullptr);
    if (fd < 0 || p.reader == nullptr || other == nullptr) return 2;
    long result = 0;
    int error = 0;
    bool pending = false;
    {
        const textio::Operation waiting;
        char byte = 0;
        errno = 0;
        result = textio::read_input(fd, &byte, 1, true);
        error = errno;
        pending = textio::interrupt_pending();
    }
    InterlockedExchange(&p.stop, 1);
    WaitForSingleObject(other, INFINITE);
    std::printf("result %ld errno %s cancelled %ld pending %d handles kept %d\n", result,
                error == EIO     ? "EIO"
                : error == EINTR ? "EINTR"
                : error == 0     ? "0"
                                 : "other",
                static_cast<long>(p.cancelled), pending ? 1 : 0, kept);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: console_read_windows CASE\n");
        return 2;
    }
    return run_case(argv[1]);
}
