#include "textio/replace_sweep.hpp"

#include <cstring>
#include <string>
#include <windows.h>

#include "textio/temp_name.hpp"

namespace textio::replace {

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Whether the handle's own path is `path`: a link of the host, which Wine
// shows as a plain file and opens as its target, is found elsewhere.
bool is_here(HANDLE h, const std::string& path) {
    char final_path[MAX_PATH * 2];
    const DWORD n = GetFinalPathNameByHandleA(h, final_path, sizeof final_path,
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= sizeof final_path) return false;
    const char* got = final_path;
    if (std::strncmp(got, "\\\\?\\", 4) == 0) got += 4;
    char full[MAX_PATH * 2];
    const DWORD m = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (m == 0 || m >= sizeof full) return false;
    return lstrcmpiA(got, full) == 0;
}

bool delete_through(HANDLE h) {
    FILE_DISPOSITION_INFO gone{TRUE};
    return SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone) != 0;
}

// Opens `path` with the right to delete it, without following a reparse
// point: INVALID_HANDLE_VALUE when a live run holds it (or it is gone).
HANDLE open_to_delete(const std::string& path, DWORD access) {
    return CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | access, share_all, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

constexpr DWORD not_a_file =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

bool remove_file(const std::string& path) {
    const HANDLE h = open_to_delete(path, 0);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ours = GetFileInformationByHandle(h, &info) &&
                      (info.dwFileAttributes & not_a_file) == 0 && info.nNumberOfLinks == 1 &&
                      is_here(h, path);
    const bool gone = ours && delete_through(h);
    CloseHandle(h);
    return gone;
}

bool is_entry_number(const char* name) {
    if (*name == '\0') return false;
    for (; *name != '\0'; ++name)
        if (*name < '0' || *name > '9') return false;
    return true;
}

// Whether `path` is a staging folder no live run holds: the owner's handle
// shares no deletion, so opening it with the right to delete fails.
bool is_dead_staging(const std::string& path) {
    const HANDLE h = open_to_delete(path, 0);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool dead =
        GetFileInformationByHandle(h, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
            FILE_ATTRIBUTE_DIRECTORY &&
        is_here(h, path);
    CloseHandle(h);
    return dead;
}

// A dead run's staging folder: its numbered files, then the folder itself,
// which goes only when empty: one that held anything else stays.
void remove_staging(const std::string& path) {
    if (!is_dead_staging(path)) return;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    bool only_entries = true;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            !is_entry_number(found.cFileName) || !remove_file(path + "\\" + name))
            only_entries = false;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    if (!only_entries) return;
    const HANDLE h = open_to_delete(path, 0);
    if (h == INVALID_HANDLE_VALUE) return;
    delete_through(h);
    CloseHandle(h);
}

} // namespace

void sweep_stale(const char* directory) {
    const std::string dir = directory;
    FILETIME now_time;
    GetSystemTimeAsFileTime(&now_time);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    constexpr unsigned long long minute = 60ull * 10'000'000ull; // in 100 ns ticks
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((dir + ".kolva-*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!is_temp_name(found.cFileName) ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
            continue;
        const std::string path = dir + found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            remove_staging(path);
        } else if (ticks(found.ftLastWriteTime) + minute <= ticks(now_time)) {
            remove_file(path);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void make_temp_name(char* out) {
    // Only uniqueness matters here: the exclusive create retries.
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

} // namespace textio::replace
