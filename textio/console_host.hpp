// The console's host calls: the standard streams at the start of a run,
// the keyboard interrupt, and the wait for the operator's line. One
// implementation per host (console_host_posix.cpp, console_host_windows.cpp).
// What the other signals do to a run is termination.hpp's.
#pragma once

#include <cstddef>

namespace textio {

// Makes the standard streams ready for the run: a stream the caller left
// closed is opened on the null device (or the first file opened would take
// its place, and console lines would land in CMPLXAMP.TXT), and every
// stream carries bytes as they are, so that each record ends with exactly
// one CR LF.
void prepare_standard_streams();

// Makes fd carry bytes as they are, for a program that leaves the other
// streams as the caller gave them (kolva-plot): its tables end their lines
// with a line feed alone on every host. On Windows a C run-time stream in
// text mode would write CR LF; POSIX streams always carry bytes as they are.
void carry_bytes_as_they_are(int fd);

// The keyboard interrupt (Ctrl-C; on Windows Ctrl-Break too). An interrupt
// that arrives while a console or file operation is under way is remembered
// (runctl.hpp), and ends the run with KO-05 once that operation is over; at
// any other time it has no effect. A wait for the operator's line is an
// operation that the interrupt ends at once. Where the host cannot give the
// handler what it needs (on Windows an event to wake the waiting read, a
// handle of the main thread to cancel a read of a pipe), the interrupt is
// seen when the read returns.
void install_interrupt_handler();

// Reads what is there from fd, at most size bytes: the count, 0 at the end
// of the input, -1 with errno set on failure. With `interruptible` (the
// console), a keyboard interrupt while waiting gives -1 with errno EINTR;
// otherwise an interrupted read is resumed.
long read_input(int fd, char* buffer, std::size_t size, bool interruptible);

// Writes from data what fd takes at once, at most size bytes: the count, or
// -1 with errno set (EINTR: nothing written, try again).
long write_output(int fd, const char* data, std::size_t size);

} // namespace textio
