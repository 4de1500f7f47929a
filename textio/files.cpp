#include "textio/files.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "textio/console_host.hpp"
#include "textio/hostfile.hpp"
#include "textio/runctl.hpp"
#include "textio/temp_name.hpp"

namespace textio {

std::string_view trimmed_path(std::string_view field) {
    std::size_t b = 0, e = field.size();
    // Discovery hands over a mostly blank path field hundreds of thousands of
    // times: pass the blank tail eight columns at a time.
    constexpr std::uint64_t blanks = 0x2020202020202020ull;
    // A 20-column field holding A.TXT steps from 20 to 12, stops because columns 4 to 11 still
    // hold a letter, and the byte loop then ends at 5. Fields shorter than eight go straight to
    // the byte loop.
    while (e >= 8) {
        std::uint64_t word;
        std::memcpy(&word, field.data() + e - 8, 8);
        if (word != blanks) break;
        e -= 8;
    }
    while (e > b && field[e - 1] == ' ') --e;
    while (b < e && field[b] == ' ') ++b;
    // The result is a view into the caller's field and lives no longer than it; an all-blank field
    // gives an empty view.
    return field.substr(b, e - b);
}

// A measurement file is only read: a close that fails has lost nothing,
// so its result is left unreported.
InputFile::~InputFile() {
    if (fd_ >= 0) (void)hostfile::close_file(fd_);
}

bool InputFile::open_old(std::string_view path_field, const Statement& where) {
    Operation op;
    if (fd_ >= 0) {
        (void)hostfile::close_file(fd_);
        fd_ = -1;
        lines_.detach();
    }
    const HostFs::Opened file = host_->open_existing(trimmed_path(path_field));
    if (file.fd >= 0) {
        fd_ = file.fd;
        at_end_ = false;
        lines_.attach(fd_);
    }
    op.finish(where);
    return fd_ >= 0;
}

ReadError InputFile::get_line(std::string_view& line, const Statement& where) {
    line = {};
    if (fd_ < 0) return ReadError::end_of_file;
    if (at_end_) return ReadError::past_end_of_file;
    Operation op;
    const auto got = lines_.next(line, record_length, false, false);
    const int cause = lines_.error();
    op.finish(where);
    switch (got) {
    case LineSource::Got::record:
        return ReadError::none;
    case LineSource::Got::end:
        at_end_ = true;
        return ReadError::end_of_file;
    case LineSource::Got::failure:
        break;
    }
    errno = cause;
    return ReadError::system;
}

void InputFile::rewind(const Statement& where) {
    if (fd_ < 0) return;
    Operation op;
    // A second pass that did not start at the first record would read the
    // wrong records as if they were the file.
    if (const int e = hostfile::rewind_file(fd_); e != 0) raise_system_error(e, where);
    lines_.attach(fd_);
    at_end_ = false;
    op.finish(where);
}

void InputFile::close(const Statement& where) {
    if (fd_ < 0) return;
    Operation op;
    (void)hostfile::close_file(fd_);
    fd_ = -1;
    lines_.detach();
    op.finish(where);
}

void InputFile::close_quietly() {
    if (fd_ >= 0) (void)hostfile::close_file(fd_);
    fd_ = -1;
    lines_.detach();
}

namespace {

// 0, or the cause.
int write_all(int fd, const char* p, std::size_t left) {
    while (left > 0) {
        const long n = write_output(fd, p, left);
        if (n < 0) {
            // Nothing was written, so the same bytes are tried again; a short write instead moves
            // p on and shortens left.
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

OutputFile::~OutputFile() {
    close_quietly();
    hostfile::release_directory(held_);
}

void OutputFile::hold_directory(std::string_view path_field) {
    hostfile::release_directory(held_);
    held_ = replace::no_directory;
    const HostFs::Place place = host_->place_for_writing(trimmed_path(path_field));
    if (place.error != 0) return;
    held_path_.assign(place.directory);
    held_ = hostfile::hold_directory(held_path_);
}

void OutputFile::open(std::string_view path_field, const Statement& where) {
    Operation op;
    close_quietly();
    const std::string_view path = trimmed_path(path_field);
    const HostFs::Place place = host_->place_for_writing(path);
    if (place.error != 0) raise_system_error(place.error, where);
    // The temporaries of dead runs, from the listing in memory: the
    // directory need not be listed once more.
    replace::Replacement::Leftovers leftovers;
    int found = 0;
    bool known = host_->for_each_name(path, [&](std::string_view n) {
        if (!replace::is_temp_name(n)) return;
        if (found < leftovers.capacity) leftovers.names[found] = n;
        ++found;
    });
    known = known && found <= leftovers.capacity;
    leftovers.count = known ? found : 0;
    int error = 0;
    // The directory held since the run began is the one its input came
    // from, even if its path now leads elsewhere.
    const replace::Replacement::Leftovers* const seen = known ? &leftovers : nullptr;
    const bool held = held_ != replace::no_directory && place.directory == held_path_;
    switch (held ? file_.begin(held_, place.directory, place.name, error, seen)
                 : file_.begin(place.directory, place.name, error, seen)) {
    case replace::Replacement::Start::ready:
        break;
    case replace::Replacement::Start::read_only:
        read_only_ = true;
        break;
    case replace::Replacement::Start::failed:
        raise_system_error(error, where);
    }
    written_ = false;
    used_ = 0;
    op.finish(where);
}

void OutputFile::flush(const Statement& where) {
    const std::size_t n = used_;
    used_ = 0;
    if (const int e = write_all(file_.fd(), buffer_, n); e != 0) raise_system_error(e, where);
}

void OutputFile::put_record(std::string_view text, const Statement& where) {
    char* const at = room_for_record(text.size(), where);
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    put_formed(text.size(), where);
}

char* OutputFile::room_for_record(std::size_t width, const Statement& where) {
    if (read_only_) {
        raise_report("IO", 30, "i/o operation not consistent with file attributes", where);
    }
    Operation op;
    if (used_ + width + 2 > sizeof buffer_) flush(where);
    op.finish(where);
    return buffer_ + used_;
}

void OutputFile::put_formed(std::size_t width, const Statement& where) {
    Operation op;
    char* const end = buffer_ + used_ + width;
    end[0] = '\r';
    end[1] = '\n';
    used_ += width + 2;
    written_ = true;
    op.finish(where);
}

void OutputFile::close(const Statement& where) {
    read_only_ = false;
    if (!file_.active()) return;
    Operation op;
    flush(where);
    if (const int e = file_.sync(); e != 0) raise_system_error(e, where);
    // An interrupt up to here drops the records; the rename that follows
    // is the last step of the run and is not interrupted.
    op.finish(where);
    // A file that received no record keeps its content.
    if (!written_ && file_.replaces_existing() && !file_.in_place()) {
        file_.discard();
        return;
    }
    if (const int e = file_.commit(); e != 0) raise_system_error(e, where);
}

void OutputFile::close_quietly() {
    read_only_ = false;
    if (file_.in_place()) {
        // A device takes what was written, as far as it can.
        (void)write_all(file_.fd(), buffer_, used_);
        (void)file_.commit();
    } else {
        // Buffered bytes are not written, since the replacement that would take them is itself
        // thrown away.
        file_.discard();
    }
    used_ = 0;
}

} // namespace textio
