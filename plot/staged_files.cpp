#include <cerrno>
#include <cstring>

#include "plot/output_folder.hpp"
#include "plot/plot_error.hpp"

namespace kolva_plot {

namespace fs = std::filesystem;

std::string cause_text(int error) {
    if (error == ENXIO) return "not a regular file (a FIFO, a device or a socket is never written)";
    return std::strerror(error);
}

void StagedFiles::add_file(const fs::path& path, std::string_view bytes) {
    const std::string shown = path.string();
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") {
        throw PlotError{shown + ": cannot write: " + cause_text(EISDIR)};
    }
    std::string directory = path.parent_path().string();
    if (!directory.empty() && directory.back() != fs::path::preferred_separator &&
        directory.back() != '/')
        directory += static_cast<char>(fs::path::preferred_separator);
    if (const int e = batch_.add(directory, name.string(), bytes); e != 0) {
        throw PlotError{shown + ": cannot write: " + cause_text(e)};
    }
    note(shown);
}

void StagedFiles::commit() {
    int failed = -1;
    const int e = batch_.commit(failed);
    if (e == 0) return;
    if (failed >= 0 && static_cast<std::size_t>(failed) < shown_.size()) {
        throw PlotError{shown_[static_cast<std::size_t>(failed)] +
                        ": cannot write: " + cause_text(e)};
    }
    // Every new file is in place; the medium may not have their entries yet.
    throw PlotError{"the new files are in place, but cannot be made safe from a power cut: " +
                    cause_text(e)};
}

} // namespace kolva_plot
