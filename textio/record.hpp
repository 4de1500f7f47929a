// A record: one text line of at most 1024 characters, sent as its characters
// and the bytes 13 10 on the console and in files alike. No character has a
// carriage-control meaning; the blank that begins the help text is shown.
#pragma once

#include <source_location>
#include <string_view>

#include "textio/input.hpp"

namespace textio {

inline constexpr int record_length = 1024;

// Where records are written: the console or an output file.
class RecordSink {
public:
    // Sends one record; the line end is added here. A failure of the channel
    // raises the run-time error report at `where`.
    virtual void put_record(std::string_view text, std::source_location where) = 0;

protected:
    ~RecordSink() = default;
};

// Where records are read from: the console or an input file. The record
// receives at most record_length characters; its line end is not part of it.
class RecordSource {
public:
    virtual ReadError get_record(char* record, int& length, std::source_location where) = 0;

protected:
    ~RecordSource() = default;
};

} // namespace textio
