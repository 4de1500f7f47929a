/*
 * Opens or stages the output folder on POSIX systems and hands its files to the shared batch. A
 * missing folder is staged whole where possible, otherwise made and opened by path; either way the
 * files are added through a directory descriptor, so the folder is not looked up again by name for
 * each one.
 */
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
    // lstat reports a link itself, where stat reports what it points to.
    const bool exists = (follow_link ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        throw PlotError{p + ": a symbolic link, not a folder: give the folder it names with -o"};
    }
    if (exists && !S_ISDIR(st.st_mode)) throw PlotError{p + ": exists and is not a folder"};
    if (!exists) {
        fd_ = files.new_folder(path);
        // A descriptor from new_folder() belongs to StagedFiles, so the destructor must not close
        // it. Only a negative result leads on to making and opening the folder here.
        own_fd_ = fd_ < 0;
        if (fd_ >= 0) return;
        files.make_folder(path);
    }
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    // The path can change between the check above and the open, so the flags test it once more.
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
    if (fd_ >= 0 && own_fd_) ::close(fd_);
}

int StagedFiles::new_folder(const fs::path& path) {
    // "out/" names the folder "out".
    const fs::path whole = path.filename().empty() ? path.parent_path() : path;
    const fs::path leaf = whole.filename();
    // "/", "." and ".." give no name under which a new folder could be staged; -1 sends the caller
    // to make_folder().
    if (leaf.empty() || leaf == "." || leaf == "..") return -1;
    const fs::path parent = whole.parent_path();
    // The parent must exist before it can be opened, and the new folder is added relative to it.
    if (!parent.empty()) make_folder(parent);
    const int parent_fd =
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd < 0) {
        throw PlotError{parent.string() + ": cannot open the folder: " + cause_text(errno)};
    }
    int fd = -1;
    const int e = batch_.add_folder(parent_fd, leaf.string(), fd);
    ::close(parent_fd);
    if (e != 0) throw PlotError{path.string() + ": cannot make the folder: " + cause_text(e)};
    std::error_code ec;
    new_folders_.emplace_back(fs::weakly_canonical(whole, ec), fd);
    return fd;
}

void OutputFolder::write(std::string_view name, std::string_view bytes) const {
    const std::string shown = path_of(name).string();
    if (const int e = files_->batch().add(fd_, name, bytes); e != 0) {
        throw PlotError{shown + ": cannot write: " + cause_text(e)};
    }
    // Noted only after a successful add, so that the names keep the order of the staged files.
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
