// Which CMPLXAMP.TXT of an antenna directory is the one kolva writes.
//
// The data came from DOS media, where letter case means nothing, so a
// directory may hold the file as cmplxamp.txt, or several case variants of
// it side by side. kolva writes to the exact name when it is there, else to
// the first of the case variants in byte order (its host file system's
// rule), and every reader of its output must take that same file.
#pragma once

#include <filesystem>

namespace kolva_plot {

// The path kolva writes CMPLXAMP.TXT to in `dir`. Throws PlotError when the
// directory holds no such name or cannot be listed.
std::filesystem::path cmplxamp_in(const std::filesystem::path& dir);

} // namespace kolva_plot
