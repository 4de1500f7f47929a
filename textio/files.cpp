#include "textio/files.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "textio/runctl.hpp"

namespace textio {

std::string_view trimmed_path(std::string_view field) {
    std::size_t b = 0, e = field.size();
    // Discovery hands over a mostly blank path field hundreds of thousands of
    // times: pass the blank tail eight columns at a time.
    constexpr std::uint64_t blanks = 0x2020202020202020ull;
    while (e >= 8) {
        std::uint64_t word;
        std::memcpy(&word, field.data() + e - 8, 8);
        if (word != blanks) break;
        e -= 8;
    }
    while (e > b && field[e - 1] == ' ') --e;
    while (b < e && field[b] == ' ') ++b;
    return field.substr(b, e - b);
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool InputFile::open_old(std::string_view path_field, std::source_location where) {
    Operation op;
    if (fd_ >= 0) {
        ::close(fd_);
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

ReadError InputFile::get_record(char* record, int& length, std::source_location where) {
    length = 0;
    if (fd_ < 0) return ReadError::end_of_file;
    if (at_end_) return ReadError::past_end_of_file;
    Operation op;
    const auto got = lines_.next(record, record_length, length, false, false);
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

void InputFile::rewind(std::source_location where) {
    if (fd_ < 0) return;
    Operation op;
    ::lseek(fd_, 0, SEEK_SET);
    lines_.attach(fd_);
    at_end_ = false;
    op.finish(where);
}

void InputFile::close(std::source_location where) {
    if (fd_ < 0) return;
    Operation op;
    ::close(fd_);
    fd_ = -1;
    lines_.detach();
    op.finish(where);
}

void InputFile::close_quietly() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    lines_.detach();
}

OutputFile::~OutputFile() {
    close_quietly();
}

void OutputFile::open(std::string_view path_field, std::source_location where) {
    Operation op;
    const HostFs::Opened file = host_->open_for_writing(trimmed_path(path_field));
    if (file.fd < 0 && !file.read_only) {
        raise_report("IO", 9, "system file error - ", std::strerror(file.error), where);
    }
    fd_ = file.fd;
    read_only_ = file.read_only;
    written_ = false;
    used_ = 0;
    struct stat st {};
    regular_ = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    op.finish(where);
}

void OutputFile::flush(std::source_location where) {
    const char* p = buffer_;
    std::size_t left = used_;
    used_ = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            raise_report("IO", 9, "system file error - ", std::strerror(errno), where);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void OutputFile::put_record(std::string_view text, std::source_location where) {
    if (read_only_) {
        raise_report("IO", 30, "i/o operation not consistent with file attributes", where);
    }
    Operation op;
    if (used_ + text.size() + 2 > sizeof buffer_) flush(where);
    std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
    buffer_[used_++] = '\r';
    buffer_[used_++] = '\n';
    written_ = true;
    op.finish(where);
}

void OutputFile::close(std::source_location where) {
    if (fd_ < 0) {
        read_only_ = false;
        return;
    }
    Operation op;
    flush(where);
    // The file holds exactly the records of this run, also when it was
    // longer before. A file that received no record keeps its content: the
    // file is cut behind each record written, not at the open.
    if (regular_ && written_) {
        const off_t end = ::lseek(fd_, 0, SEEK_CUR);
        if (end >= 0 && ::ftruncate(fd_, end) != 0) {
            raise_report("IO", 9, "system file error - ", std::strerror(errno), where);
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        raise_report("IO", 9, "system file error - ", std::strerror(errno), where);
    }
    op.finish(where);
}

void OutputFile::close_quietly() {
    read_only_ = false;
    if (fd_ < 0) return;
    try {
        close();
    } catch (const RunReport&) {
        // The run is already ending; the report of the first failure stands.
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace textio
