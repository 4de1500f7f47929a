// Files in memory for what passes between a unit and the batch: the
// console text of a run and the unit's result. They never reach a disk,
// and they go with the last descriptor.
#pragma once

#include <string>

namespace kolva_batch {

// A new empty file in memory, or -1 with errno set.
int memory_file(const char* name);

// Everything the file at fd holds, read from its start.
std::string file_text(int fd);

} // namespace kolva_batch
