/*
 * Gathers output files in a batch that commit() puts in place together. add_file() hands over the
 * bytes, by a staged folder's fd or by directory path, and notes the shown name, which commit()
 * later finds by the batch's index to say which file failed. make_folder() records the folders it
 * had to make. Until commit() sets committed_, the destructor discards the batch and removes those
 * folders.
 */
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
    // A path such as "out/" has an empty file name, so it is reported as a directory before the
    // batch sees it.
    if (name.empty() || name == "." || name == "..") {
        throw PlotError{shown + ": cannot write: " + cause_text(EISDIR)};
    }
    // A table that goes into a folder staged whole goes with its files.
    if (!new_folders_.empty()) {
        std::error_code ec;
        // Resolves links and dots, so that another spelling of a staged folder still compares
        // equal. If that fails, the file goes by its path below.
        const fs::path where = fs::weakly_canonical(path.parent_path(), ec);
        for (const auto& [folder, fd] : new_folders_) {
            if (ec || folder != where) continue;
            if (const int e = batch_.add(fd, name.string(), bytes); e != 0) {
                throw PlotError{shown + ": cannot write: " + cause_text(e)};
            }
            note(shown);
            return;
        }
    }
    // "out" becomes "out/", while a bare file name leaves the directory empty.
    std::string directory = path.parent_path().string();
    if (!directory.empty() && directory.back() != fs::path::preferred_separator &&
        directory.back() != '/')
        directory += static_cast<char>(fs::path::preferred_separator);
    if (const int e = batch_.add(directory, name.string(), bytes); e != 0) {
        throw PlotError{shown + ": cannot write: " + cause_text(e)};
    }
    note(shown);
}

StagedFiles::~StagedFiles() {
    if (committed_) return;
    batch_.discard();
    // Only a folder that is empty again goes: the removal of one that
    // holds anything fails and leaves it.
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
        std::error_code ec;
        fs::remove(*folder, ec);
    }
}

void StagedFiles::make_folder(const fs::path& path) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = path; !p.empty() && !fs::exists(fs::symlink_status(p, ec));
         p = p.parent_path()) {
        // Inserted in front, so outer folders come first: with only a there, a/b/c gives a/b,
        // a/b/c. The destructor walks this backwards, since a parent can go only once its child
        // has gone.
        missing.insert(missing.begin(), p);
        if (p == p.parent_path()) break;
    }
    fs::create_directories(path, ec);
    if (ec) throw PlotError{path.string() + ": cannot make the folder: " + ec.message()};
    made_.insert(made_.end(), missing.begin(), missing.end());
}

void StagedFiles::commit() {
    int failed = -1;
    const int e = batch_.commit(failed);
    // With failed at 0 or above this stays false, and the destructor clears up.
    committed_ = e == 0 || failed < 0; // placed, or only the sync failed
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
