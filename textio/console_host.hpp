// The console's host calls: the standard streams at the start of a run,
// the keyboard interrupt, and the wait for the operator's line. One
// implementation per host (console_host_posix.cpp, console_host_windows.cpp).
#pragma once

#include <cstddef>

namespace textio {

// Makes the standard streams ready for the run: a stream the caller left
// closed is opened on the null device (or the first file opened would take
// its place, and console lines would land in CMPLXAMP.TXT), and every
// stream carries bytes as they are, so that each record ends with exactly
// one CR LF.
void prepare_standard_streams();

// For a program without the console's interrupt (kolva-plot): every
// termination signal, SIGINT and SIGPIPE among them, removes the temporaries
// of the replacement under way and then ends the process as the signal does
// by default; on Windows the console's control events, Ctrl-C included.
// A signal the caller ignores stays ignored.
void end_by_termination_signals();

// Reads what is there from fd, at most size bytes: the count, 0 at the end
// of the input, -1 with errno set on failure. With `interruptible` (the
// console), a keyboard interrupt while waiting gives -1 with errno EINTR;
// otherwise an interrupted read is resumed.
long read_input(int fd, char* buffer, std::size_t size, bool interruptible);

// Writes from data what fd takes at once, at most size bytes: the count, or
// -1 with errno set (EINTR: nothing written, try again).
long write_output(int fd, const char* data, std::size_t size);

} // namespace textio
