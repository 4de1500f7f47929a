// A record: one text line of at most 1024 characters, sent as its characters
// and the bytes 13 10 on the console and in files alike. No character has a
// carriage-control meaning; the blank that begins the help text is shown.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "textio/input.hpp"
#include "textio/statement.hpp"

namespace textio {

inline constexpr int record_length = 1024;

// Where records are written: the console or an output file.
class RecordSink {
public:
    // Sends one record; the line end is added here. A failure of the channel
    // raises the run-time error report at `where`.
    virtual void put_record(std::string_view text, const Statement& where) = 0;

    // For a writer that forms a record where the channel sends it from:
    // room for `width` characters (0 to record_length) in the channel's own
    // buffer, or nullptr where the channel has none and takes put_record.
    // put_formed then sends the `width` characters written there, as
    // put_record would.
    virtual char* room_for_record(std::size_t /*width*/, const Statement&) { return nullptr; }
    virtual void put_formed(std::size_t /*width*/, const Statement&) {}

protected:
    ~RecordSink() = default;
};

// Where records are read from: the console or an input file.
class RecordSource {
public:
    // The next record, without its line end, as a view that stays valid until
    // the next read: at most record_length characters. The byte behind the
    // view can be read and is none of the record's (the line end, a Ctrl-Z or
    // a NUL), so that a parser finds the end of an item without counting.
    virtual ReadError get_line(std::string_view& line, const Statement& where) = 0;

    // The same record, copied into `record`.
    ReadError get_record(char* record, int& length, const Statement& where) {
        std::string_view line;
        const ReadError got = get_line(line, where);
        if (!line.empty()) std::memcpy(record, line.data(), line.size());
        length = static_cast<int>(line.size());
        return got;
    }

protected:
    ~RecordSource() = default;
};

} // namespace textio
