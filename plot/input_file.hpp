// Reading the bytes of a CMPLXAMP.TXT from the file system, bounded whatever
// the path names: only a regular file is read (a FIFO, a device such as
// /dev/zero or a directory is refused at once, without waiting for a writer
// or reading without end), and of it no more than its first read_head bytes
// or what read_limit() allows, whichever is more: at most
// cmplxamp_size(100, 100, 68) + read_slack bytes (314,422).
#pragma once

#include <cstddef>
#include <string>

namespace kolva_plot {

// The first bytes of the file at `path`, as many as the reader needs to
// accept it or name its first fault; with `limit`, at most that many bytes
// of any other file (a gain table). Throws PlotError when the path is not a
// regular file or cannot be opened or read.
std::string read_input_file(const std::string& path, std::size_t limit = 0);

} // namespace kolva_plot
