// The output folder on Windows: its files are staged and put in place
// together with the run's tables (textio/replace_batch.hpp).
#include "plot/output_folder.hpp"

#include <windows.h>

#include "plot/plot_error.hpp"

namespace kolva_plot {

namespace fs = std::filesystem;

OutputFolder::OutputFolder(const fs::path& path, bool follow_link, StagedFiles& files)
    : path_(path), files_(&files) {
    path_.make_preferred();
    const std::string p = path_.string();
    const DWORD attributes = GetFileAttributesA(p.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && !follow_link && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        throw PlotError{p + ": a symbolic link, not a folder: give the folder it names with -o"};
    }
    if (exists && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw PlotError{p + ": exists and is not a folder"};
    }
    if (!exists) files.make_folder(path_);
}

OutputFolder::~OutputFolder() = default;

// Each file of a new folder is staged and moved on its own here.
int StagedFiles::new_folder(const fs::path&) {
    return -1;
}

void OutputFolder::write(std::string_view name, std::string_view bytes) const {
    const std::string shown = path_of(name).string();
    if (const int e = files_->batch().add(path_.string() + "\\", name, bytes); e != 0) {
        throw PlotError{shown + ": cannot write: " + cause_text(e)};
    }
    files_->note(shown);
}

textio::replace::NewFile OutputFolder::open(std::string_view name) const {
    const std::string shown = path_of(name).string();
    textio::replace::NewFile file;
    if (const int e = files_->batch().open_new(path_.string() + "\\", name, file); e != 0) {
        throw PlotError{shown + ": cannot write: " + cause_text(e)};
    }
    files_->note(shown);
    return file;
}

} // namespace kolva_plot
