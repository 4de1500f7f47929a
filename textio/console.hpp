// The operator's screen and keyboard: standard output and standard input.
//
// Output is collected and sent in large writes; it is complete on the screen
// before the program waits for a line, pauses or reports a failure.
#pragma once

#include <cstddef>
#include <string_view>

#include "textio/line_source.hpp"
#include "textio/record.hpp"
#include "textio/runctl.hpp"
#include "textio/statement.hpp"

namespace textio {

class Console final : public RecordSink, public RecordSource {
public:
    Console(int input_fd, int output_fd);

    void put_record(std::string_view text, const Statement& where) override;
    char* room_for_record(std::size_t width, const Statement& where) override;
    void put_formed(std::size_t width, const Statement& where) override;

    // Reads the operator's line. The end of the input, or Ctrl-Z in the line,
    // is ReadError::end_of_file; an interrupt raises KO-05.
    ReadError get_line(std::string_view& line, const Statement& where) override;

    // Sends everything written so far; a failure raises IO-09.
    void flush(const Statement& where);

    // Shows text and waits for the Enter key; an ended input ends the wait.
    // A keyboard interrupt has no effect here.
    void pause(std::string_view text);

    // Writes the run-time error report. Nothing of it can fail in a way the
    // run could notice: a console that no longer takes output is left alone.
    void write_report(const RunReport& report);

    // Sends what is buffered, ignoring failures (the end of the run).
    void flush_quietly();

private:
    bool send(std::string_view bytes); // false with errno set on failure

    int out_fd_;
    bool broken_ = false; // output failed once: drop everything after
    LineSource in_;
    std::size_t used_ = 0;
    char out_[65536];
};

} // namespace textio
