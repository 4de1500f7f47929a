// A report's files replaced together on Windows: staged in a hidden folder
// of the temporary's form beside the old ones, held open without sharing
// deletion (the Windows form of the lock: no other run can remove it while
// this one lives), each file written and closed with its errors checked,
// then each moved over its own name in one step.
#include "textio/replace_batch.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <windows.h>

#include "textio/temp_name.hpp"

namespace textio::replace {

namespace {

// The staging folder under way, for the console's control handler, which
// runs on a thread of its own: a folder that a lab keeps must not fill with
// stray files of a run stopped by closing its console.
char g_staging[MAX_PATH * 2];
std::size_t g_staging_length = 0;
volatile LONG g_files = 0;
volatile LONG g_live = 0;
HANDLE g_held = INVALID_HANDLE_VALUE;
SRWLOCK g_lock = SRWLOCK_INIT;

int cause_of(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}

// The path of entry n of the staging folder, in `out`.
void entry_path(char* out, long n) {
    std::memcpy(out, g_staging, g_staging_length);
    char* const at = out + g_staging_length;
    *at = '\\';
    *std::to_chars(at + 1, at + 15, n).ptr = '\0';
}

void make_name(char* out) {
    static unsigned long long x = 0;
    if (x == 0) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        x = static_cast<unsigned long long>(now.QuadPart) ^
            (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
    }
    unsigned char bytes[temp_random];
    for (unsigned char& b : bytes) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        b = static_cast<unsigned char>(x >> 56);
    }
    write_temp_name(out, bytes);
}

void remove_staging() noexcept {
    if (!g_live) return;
    char path[MAX_PATH * 2 + 16];
    for (long i = 0; i < g_files; ++i) {
        entry_path(path, i);
        DeleteFileA(path);
    }
    if (g_held != INVALID_HANDLE_VALUE) CloseHandle(g_held);
    g_held = INVALID_HANDLE_VALUE;
    RemoveDirectoryA(g_staging);
    g_live = 0;
    g_files = 0;
}

int open_staging(std::string_view directory) {
    if (directory.size() + temp_size + 16 >= sizeof g_staging) return ENAMETOOLONG;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::memcpy(g_staging, directory.data(), directory.size());
        make_name(g_staging + directory.size());
        g_staging_length = directory.size() + temp_size - 1;
        g_live = 1;
        if (CreateDirectoryA(g_staging, nullptr)) break;
        const DWORD e = GetLastError();
        g_live = 0;
        if (e != ERROR_ALREADY_EXISTS) return cause_of(e);
    }
    if (!g_live) return EEXIST;
    g_held = CreateFileA(g_staging, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return 0;
}

} // namespace

Batch::~Batch() {
    discard();
}

int Batch::add(int, std::string_view, std::string_view) {
    return ENOSYS;
}

int Batch::add(std::string_view directory, std::string_view name, std::string_view bytes) {
    if (name.empty()) return ENAMETOOLONG;
    const std::string target = std::string(directory) + std::string(name);
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return EISDIR;
    // One staging folder per batch: a run's files on Windows all go to it.
    AcquireSRWLockExclusive(&g_lock);
    int e = g_live ? 0 : open_staging(directory);
    const long number = g_files;
    if (e == 0) InterlockedIncrement(&g_files);
    ReleaseSRWLockExclusive(&g_lock);
    if (e != 0) return e;
    char path[MAX_PATH * 2 + 16];
    entry_path(path, number);
    const HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return cause_of(GetLastError());
    for (std::string_view rest = bytes; e == 0 && !rest.empty();) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 20));
        if (!WriteFile(h, rest.data(), want, &n, nullptr)) e = cause_of(GetLastError());
        rest.remove_prefix(n);
    }
    if (!CloseHandle(h) && e == 0) e = cause_of(GetLastError());
    if (e != 0) {
        DeleteFileA(path);
        return e;
    }
    entries_.push_back(Entry{0, static_cast<int>(number), target, 0});
    return 0;
}

void Batch::roll_back(std::size_t, const std::vector<unsigned char>&) noexcept {}

int Batch::commit(int& failed) {
    failed = -1;
    char path[MAX_PATH * 2 + 16];
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        entry_path(path, entries_[i].number);
        if (!MoveFileExA(path, entries_[i].name.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            failed = static_cast<int>(i);
            const int e = cause_of(GetLastError());
            discard();
            return e;
        }
    }
    discard();
    return 0;
}

void Batch::discard() noexcept {
    AcquireSRWLockExclusive(&g_lock);
    remove_staging();
    ReleaseSRWLockExclusive(&g_lock);
    entries_.clear();
}

void remove_staging_on_signal() noexcept {
    AcquireSRWLockExclusive(&g_lock);
    remove_staging();
    // Kept: no further file is begun while the process ends.
}

} // namespace textio::replace
