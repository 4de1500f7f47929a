#include "plot/output_folder.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plot/plot_error.hpp"

namespace kolva_plot {

namespace fs = std::filesystem;

OutputFolder::OutputFolder(const fs::path& path, bool follow_link, StagedFiles& files)
    : path_(path), files_(&files) {
    path_.make_preferred();
    const std::string p = path.string();
    struct stat st {};
    const bool exists = (follow_link ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        throw PlotError{p + ": a symbolic link, not a folder: give the folder it names with -o"};
    }
    if (exists && !S_ISDIR(st.st_mode)) throw PlotError{p + ": exists and is not a folder"};
    if (!exists) files.make_folder(path);
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (!follow_link) flags |= O_NOFOLLOW;
    fd_ = ::open(p.c_str(), flags);
    if (fd_ < 0) {
        const int e = errno;
        if (e == ELOOP) {
            throw PlotError{p +
                            ": a symbolic link, not a folder: give the folder it names with -o"};
        }
        if (e == ENOTDIR) throw PlotError{p + ": exists and is not a folder"};
        throw PlotError{p + ": cannot open the folder: " + cause_text(e)};
    }
}

OutputFolder::~OutputFolder() {
    if (fd_ >= 0) ::close(fd_);
}

void OutputFolder::write(std::string_view name, std::string_view bytes) const {
    const std::string shown = path_of(name).string();
    if (const int e = files_->batch().add(fd_, name, bytes); e != 0) {
        throw PlotError{shown + ": cannot write: " + cause_text(e)};
    }
    files_->note(shown);
}

textio::replace::NewFile OutputFolder::open(std::string_view name) const {
    const std::string shown = path_of(name).string();
    textio::replace::NewFile file;
    if (const int e = files_->batch().open_new(fd_, name, file); e != 0) {
        throw PlotError{shown + ": cannot write: " + cause_text(e)};
    }
    files_->note(shown);
    return file;
}

} // namespace kolva_plot
