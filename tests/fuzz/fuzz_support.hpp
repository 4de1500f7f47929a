// What the fuzz targets share: records cut from the fuzz input as a file's
// lines are, a console whose output can be read back, and the check that
// stops the fuzzer on a broken rule.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "textio/record.hpp"

namespace fuzz {

// The statement that a fuzz target's own calls of the channels name.
inline constexpr textio::Statement fuzz_statement{"fuzz.cpp", 1};

// A broken rule is a finding: say which and abort, so that libFuzzer keeps
// the input that broke it.
[[noreturn]] inline void fail(const char* rule, std::string_view detail = {},
                              std::source_location where = std::source_location::current()) {
    std::fprintf(stderr, "\n*** broken rule at %s:%u: %s\n", where.file_name(),
                 static_cast<unsigned>(where.line()), rule);
    if (!detail.empty()) {
        std::fprintf(stderr, "    ");
        for (const char c : detail) {
            const auto u = static_cast<unsigned char>(c);
            if (u >= 32 && u < 127) {
                std::fputc(c, stderr);
            } else {
                std::fprintf(stderr, "\\x%02x", u);
            }
        }
        std::fprintf(stderr, "\n");
    }
    std::abort();
}

inline void require(bool ok, const char* rule, std::string_view detail = {},
                    std::source_location where = std::source_location::current()) {
    if (!ok) fail(rule, detail, where);
}

// The bytes of a measurement file as records, by the rules of a DOS text
// file: a line ends at LF, a CR directly in front of the LF is not part of
// it, a last line without LF is a record too, Ctrl-Z ends the file (the
// characters in front of it on its line are the last record), and a line
// keeps its first 1024 characters. Written from those rules alone, so that
// the program's own line splitting can be compared against it.
class MemoryRecords final : public textio::RecordSource {
public:
    explicit MemoryRecords(std::string_view bytes) : bytes_(bytes) {}

    // The record is held in a string, which ends with a NUL as a channel's
    // line must.
    textio::ReadError get_line(std::string_view& record, const textio::Statement&) override {
        record = {};
        if (past_end_) return textio::ReadError::past_end_of_file;
        if (ended_ || pos_ == bytes_.size()) {
            past_end_ = true;
            return textio::ReadError::end_of_file;
        }
        std::size_t end = pos_;
        while (end < bytes_.size() && bytes_[end] != '\n' && bytes_[end] != 26) ++end;
        std::string_view line = bytes_.substr(pos_, end - pos_);
        if (end == bytes_.size()) {
            pos_ = end;
        } else if (bytes_[end] == 26) {
            ended_ = true;
            if (line.empty()) {
                past_end_ = true;
                return textio::ReadError::end_of_file;
            }
        } else {
            pos_ = end + 1;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        }
        if (line.size() > textio::record_length) line = line.substr(0, textio::record_length);
        last_.assign(line);
        record = last_;
        ++records_;
        return textio::ReadError::none;
    }

    // The record handed out last, and how many were.
    const std::string& last() const { return last_; }
    int records() const { return records_; }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool ended_ = false;
    bool past_end_ = false;
    std::string last_;
    int records_ = 0;
};

// An anonymous file in memory: the console's output, or a measurement file
// for the program's own line reader.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("kolva-fuzz", 0)) {
        if (fd_ < 0) fail("memfd_create failed");
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return fd_; }

    void reset(std::string_view bytes = {}) {
        if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) fail("memfd reset failed");
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) fail("memfd write failed");
            done += static_cast<std::size_t>(n);
        }
        ::lseek(fd_, 0, SEEK_SET);
    }

    std::string contents() const {
        struct stat st {};
        ::fstat(fd_, &st);
        std::string s(static_cast<std::size_t>(st.st_size), '\0');
        if (!s.empty() && ::pread(fd_, s.data(), s.size(), 0) != static_cast<ssize_t>(s.size()))
            fail("memfd read failed");
        return s;
    }

private:
    int fd_;
};

// A fresh folder for one fuzzer's files, memory-backed when the machine has
// it (a disk file system spends most of a run creating and deleting the
// files of each input). Under KOLVA_FUZZ_TMP when set, so that the script
// that runs several fuzzers side by side removes only its own folders.
inline std::string make_work_folder(const char* stem) {
    const char* parent = std::getenv("KOLVA_FUZZ_TMP");
    for (const char* base : {parent, "/dev/shm", "/tmp"}) {
        if (base == nullptr || *base == '\0') continue;
        std::string pattern = std::string(base) + "/" + stem + "-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) return pattern;
    }
    fail("mkdtemp failed");
}

} // namespace fuzz
