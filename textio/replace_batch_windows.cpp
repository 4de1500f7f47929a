// A report's files replaced together on Windows: in each directory that
// receives a file, a hidden staging folder of the temporary's form, held
// open without sharing deletion (the Windows form of the lock: no other run
// can remove it while this one lives); each file written and closed there
// with its errors checked, then each moved over its own name in one step.
// The old file goes with the move: a failure part way leaves the files
// moved so far new, each whole, and the rest old.
#include "textio/replace_batch.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <windows.h>

#include "textio/replace_sweep.hpp"
#include "textio/temp_name.hpp"
#include "textio/windows_error.hpp"

namespace textio::replace {

namespace {

// The staging folders under way, also for the console's control handler,
// which runs on a thread of its own: a folder that a lab keeps must not
// fill with stray files of a run stopped by closing its console. Each slot
// is changed only under g_lock.
struct Place {
    bool live = false;
    long files = 0;
    HANDLE held = INVALID_HANDLE_VALUE;
    char directory[MAX_PATH * 2] = {}; // as given, ending in the separator
    char staging[MAX_PATH * 2] = {};
};
constexpr int max_places = 4;
Place g_places[max_places];
SRWLOCK g_lock = SRWLOCK_INIT;

// The path of entry n of a staging folder, in `out`.
void entry_path(char* out, const Place& p, long n) {
    const std::size_t length = std::strlen(p.staging);
    std::memcpy(out, p.staging, length);
    char* const at = out + length;
    *at = '\\';
    *std::to_chars(at + 1, at + 15, n).ptr = '\0';
}

void remove_place(Place& p) noexcept {
    if (!p.live) return;
    char path[MAX_PATH * 2 + 16];
    for (long i = 0; i < p.files; ++i) {
        entry_path(path, p, i);
        DeleteFileA(path);
    }
    if (p.held != INVALID_HANDLE_VALUE) CloseHandle(p.held);
    RemoveDirectoryA(p.staging);
    p = Place{};
}

int open_staging(Place& p, std::string_view directory) {
    std::memcpy(p.directory, directory.data(), directory.size());
    p.directory[directory.size()] = '\0';
    sweep_stale(p.directory);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::memcpy(p.staging, directory.data(), directory.size());
        make_temp_name(p.staging + directory.size());
        p.live = true;
        if (CreateDirectoryA(p.staging, nullptr)) break;
        const DWORD e = GetLastError();
        p.live = false;
        if (e != ERROR_ALREADY_EXISTS) return errno_of_windows_error(e);
    }
    if (!p.live) return EEXIST;
    p.held = CreateFileA(p.staging, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return 0;
}

// The slot of `directory`, made when new, and the number of its next file.
int claim(std::string_view directory, long& number, int& error) {
    if (directory.size() + temp_size + 16 >= sizeof Place::staging) {
        error = ENAMETOOLONG;
        return -1;
    }
    AcquireSRWLockExclusive(&g_lock);
    int slot = -1;
    for (int i = 0; i < max_places && slot < 0; ++i) {
        if (g_places[i].live && directory == g_places[i].directory) slot = i;
    }
    for (int i = 0; i < max_places && slot < 0; ++i) {
        if (g_places[i].live) continue;
        error = open_staging(g_places[i], directory);
        if (error != 0) {
            remove_place(g_places[i]);
            ReleaseSRWLockExclusive(&g_lock);
            return -1;
        }
        slot = i;
    }
    if (slot >= 0) number = g_places[slot].files++;
    ReleaseSRWLockExclusive(&g_lock);
    if (slot < 0) error = EMFILE;
    return slot;
}

int create_and_write(const char* path, std::string_view bytes) {
    const HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return errno_of_last_windows_error();
    int e = 0;
    while (e == 0 && !bytes.empty()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(h, bytes.data(), want, &n, nullptr)) e = errno_of_last_windows_error();
        bytes.remove_prefix(n);
    }
    if (!CloseHandle(h) && e == 0) e = errno_of_last_windows_error();
    return e;
}

} // namespace

Batch::~Batch() {
    discard();
}

int Batch::add(int, std::string_view, std::string_view) {
    return ENOSYS;
}

int Batch::open_new(int, std::string_view, NewFile&) {
    return ENOSYS;
}

// Each file of a new folder is staged and moved on its own here.
int Batch::add_folder(int, std::string_view, int&) {
    return ENOSYS;
}

int Batch::add(std::string_view directory, std::string_view name, std::string_view bytes) {
    NewFile file;
    if (const int e = open_new(directory, name, file); e != 0) return e;
    return write_or_drop(file, bytes);
}

// The file is begun by write_new, under the lock, so that the control
// handler never finds one half made.
int Batch::open_new(std::string_view directory, std::string_view name, NewFile& file) {
    if (name.empty()) return ENAMETOOLONG;
    const std::string target = std::string(directory) + std::string(name);
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return EISDIR;
    long number = 0;
    int e = 0;
    const int slot = claim(directory, number, e);
    if (slot < 0) return e;
    entries_.push_back(Entry{slot, static_cast<int>(number), target, 0, false});
    file = NewFile{-1, slot, static_cast<int>(number)};
    return 0;
}

int Batch::write_new(NewFile& file, std::string_view bytes) noexcept {
    char path[MAX_PATH * 2 + 16];
    // The console's control handler takes the lock for good before it
    // empties the staging folders: a file is created and written whole
    // before it, or never begun, so that no file appears in a folder the
    // handler has emptied and the folder goes with the process.
    AcquireSRWLockShared(&g_lock);
    entry_path(path, g_places[file.place], file.number);
    const int e = create_and_write(path, bytes);
    if (e != 0) DeleteFileA(path);
    ReleaseSRWLockShared(&g_lock);
    return e;
}

// Nothing is open before write_new.
void Batch::abandon(NewFile&) noexcept {}

// A file that add could not write leaves the batch as it was.
int Batch::write_or_drop(NewFile& file, std::string_view bytes) {
    const int e = write_new(file, bytes);
    if (e != 0) entries_.pop_back();
    return e;
}

int Batch::commit(int& failed) {
    failed = -1;
    char path[MAX_PATH * 2 + 16];
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        entry_path(path, g_places[entries_[i].place], entries_[i].number);
        if (!MoveFileExA(path, entries_[i].name.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            failed = static_cast<int>(i);
            const int e = errno_of_last_windows_error();
            discard();
            return e;
        }
    }
    discard();
    return 0;
}

void Batch::discard() noexcept {
    AcquireSRWLockExclusive(&g_lock);
    for (Place& p : g_places) remove_place(p);
    ReleaseSRWLockExclusive(&g_lock);
    entries_.clear();
}

void remove_staging_on_signal() noexcept {
    // Kept: no further file is begun while the process ends.
    AcquireSRWLockExclusive(&g_lock);
    for (Place& p : g_places) remove_place(p);
}

} // namespace textio::replace
