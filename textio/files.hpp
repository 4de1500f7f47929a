// The program's two file channels: one for reading (the parameter file, then
// one measurement file after another) and one for writing (CMPLXAMP.TXT).
//
// Paths come in DOS form, as formed in the run's 96-character path field; they are
// handed to the host through the HostFs given at construction, which the
// owner of the channels (the run) keeps alive for as long as they are used.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "textio/hostfs.hpp"
#include "textio/line_source.hpp"
#include "textio/record.hpp"
#include "textio/replace.hpp"
#include "textio/statement.hpp"

namespace textio {

// The path a field names: the text without its leading and trailing blanks.
std::string_view trimmed_path(std::string_view field);

// Each channel owns its descriptor, held by the run for its whole length: it
// is neither copied nor moved, so that no descriptor is closed twice.
class InputFile final : public RecordSource {
public:
    explicit InputFile(HostFs& host) : host_(&host) {}
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens an existing file for reading, closing the file connected before
    // (also when this open fails). Returns false, writing nothing, when the
    // file cannot be opened for any reason: the caller's error branch.
    bool open_old(std::string_view path_field, const Statement& where);

    // The next record; ReadError::end_of_file once at the end, then
    // ReadError::past_end_of_file until rewound.
    ReadError get_line(std::string_view& line, const Statement& where) override;

    void rewind(const Statement& where);
    void close(const Statement& where);
    // The end of the run.
    void close_quietly();
    bool connected() const { return fd_ >= 0; }

private:
    HostFs* host_;
    int fd_ = -1;
    bool at_end_ = false;
    LineSource lines_;
};

// The output file replaces an earlier one whole (textio/replace.hpp): the
// records go to a temporary file beside it, and only a close that succeeds
// puts them in its place. Every other end of the run leaves the earlier file
// as it was, with its bytes, modification time and inode.
class OutputFile final : public RecordSink {
public:
    explicit OutputFile(HostFs& host) : host_(&host) {}
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens for writing without status: the file is created, or replaced
    // when it exists (the name found in any case is kept). A failure raises
    // IO-09 with the system's text; a read-only file opens, and its first
    // write raises IO-30.
    void open(std::string_view path_field, const Statement& where);

    void put_record(std::string_view text, const Statement& where) override;
    char* room_for_record(std::size_t width, const Statement& where) override;
    void put_formed(std::size_t width, const Statement& where) override;

    // Writes out what is buffered, puts the records on the medium and in the
    // place of the earlier file. A failure raises IO-09 and leaves the
    // earlier file. A file that received no record keeps its content.
    void close(const Statement& where);

    // Any other end of the run: the records are dropped and an earlier file
    // stays as it was. A device, written in place, gets what is buffered.
    void close_quietly();

    bool connected() const { return file_.active() || read_only_; }

    // Opens the directory of the file at `path_field` once and holds it for
    // the channel's life: an output there is later made in that directory,
    // even if the path was meanwhile moved or made a link to another. A
    // directory that cannot be opened now is left to the open's own report.
    void hold_directory(std::string_view path_field);

private:
    void flush(const Statement& where);

    HostFs* host_;
    replace::Replacement file_;
    bool read_only_ = false;
    bool written_ = false; // a record was written since the open
    std::size_t used_ = 0;
    replace::HeldDirectory held_ = replace::no_directory;
    std::string held_path_;
    char buffer_[65536];
};

} // namespace textio
