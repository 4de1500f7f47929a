// What every replacement of the programs shares on a POSIX host: how a
// hidden temporary is born so that no other run can take it for a dead
// run's, and the sweep that removes what dead runs left.
//
// A temporary is recognisable as live from before its name can be seen: the
// run that creates one holds a shared flock on the directory from before
// the create until it holds its exclusive flock on the new object, and a
// sweep holds an exclusive flock on the directory while it looks. A sweep
// therefore sees only names whose owner already holds them, or whose owner
// is gone. A sweep that finds the directory busy leaves the leftovers to a
// later run; a directory that takes no locks (some network file systems)
// leaves the two as they were without them.
//
// The sweep removes only what it has checked on the object itself, opened
// without following a link and without waiting: a regular file with one
// link, or a directory of the form a report's staging area takes (holding
// nothing but its numbered entries: files, or a new folder staged whole
// that holds only files), whose lock it could take; and it
// removes the name only while it still names that object, relative to the
// directory's descriptor. Nothing reached by a link is ever removed.
#pragma once

#include <string_view>

namespace textio::replace {

// Writes a fresh temporary name (temp_name.hpp) to `out`.
void make_temp_name(char* out);

#ifdef _WIN32
// Windows: removes from the directory `directory` (a host path ending in
// the separator, or empty) the leftovers of dead runs. A live run's open
// handle shares no deletion: opening an entry with the right to delete it
// fails while its run lives. What is removed is checked on the handle
// itself (opened without following a reparse point; its own path is the
// entry's, which a link of the host under Wine fails; a file with one link,
// or a staging folder holding nothing but numbered files) and deleted
// through that handle. A temporary file written within the last minute is
// left to a later run: kolva closes its temporary just before the move.
void sweep_stale(const char* directory);
#else
// Held while a temporary is created in `dir_fd` and locked.
class Birth {
public:
    explicit Birth(int dir_fd);
    ~Birth();
    Birth(const Birth&) = delete;
    Birth& operator=(const Birth&) = delete;

private:
    int fd_;
};

// Removes the leftovers of dead runs from the directory: those named in
// `names` when given (a listing taken earlier in the run), else all it
// lists.
void sweep_stale(int dir_fd);
void sweep_named(int dir_fd, const std::string_view* names, int count);

// Removes every entry but a directory from the directory open as `fd`,
// relative to it. Async-signal-safe.
void remove_entries(int fd) noexcept;

// 0 when the medium has the descriptor's content (or has nothing to sync),
// else the cause.
int sync_fd(int fd);
#endif

} // namespace textio::replace
