// Where kolva-plot's files go: the folder of plots and index.html, and the
// tables named on the command line.
//
// Every file of a run is staged first and put in place with the others at
// the end, through the replacement that kolva's own output uses
// (textio/replace_batch.hpp): each file is replaced whole, never written
// through a link, never into a FIFO or a device; a reader of the folder sees
// each file old or new, never a part of one, never a name missing; and a run
// that fails anywhere, a signal included, leaves every file as it was.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "textio/replace_batch.hpp"

namespace kolva_plot {

// The files of one run, put in place together.
class StagedFiles {
public:
    StagedFiles() = default;
    // A run that did not put its files in place leaves no folder it made.
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Makes the folder at `path` and its missing parents, which a run that
    // fails removes again. Throws PlotError naming it.
    void make_folder(const std::filesystem::path& path);
    // Stages the folder at `path`, which does not exist, whole (its
    // missing parents made as make_folder makes them): it appears with
    // every file in it at the commit, or not at all. The directory its
    // files go to, which this object keeps; or -1 where the host stages a
    // folder's files one by one. Throws PlotError naming it.
    int new_folder(const std::filesystem::path& path);
    // Stages `bytes` as the file `path` named on the command line. Throws
    // PlotError naming it.
    void add_file(const std::filesystem::path& path, std::string_view bytes);
    // Puts every staged file in place, or none. Throws PlotError naming the
    // file that could not be put in place and the system's reason.
    void commit();

    textio::replace::Batch& batch() { return batch_; }
    // The file the next staged one is, for the messages.
    void note(std::string shown) { shown_.push_back(std::move(shown)); }

private:
    textio::replace::Batch batch_;
    std::vector<std::string> shown_;
    std::vector<std::filesystem::path> made_; // outermost first
    // Each folder staged whole: where it will stand, and its directory.
    std::vector<std::pair<std::filesystem::path, int>> new_folders_;
    bool committed_ = false;
};

class OutputFolder {
public:
    // The folder at `path`, made (with its parents) when missing. With
    // follow_link false, a symbolic link at `path` itself is refused: the
    // default folder inside an antenna directory is a name that kolva-plot
    // chose, and a link there would send the plots elsewhere. A folder the
    // user names with -o is taken as the user names it. Its files are
    // staged in `files`. Throws PlotError.
    OutputFolder(const std::filesystem::path& path, bool follow_link, StagedFiles& files);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Stages the file `name` (a plain name, no slash) of the folder with
    // `bytes`. Throws PlotError.
    void write(std::string_view name, std::string_view bytes) const;
    // Stages the file `name` and opens it, for drawn_files.hpp to write on
    // another thread. Throws PlotError.
    textio::replace::NewFile open(std::string_view name) const;

    // Whether the folder is new and staged whole: it appears at once, so
    // the order of its files is free.
    bool staged_whole() const { return !own_fd_; }

    // The path of a file of the folder, for messages and the report.
    std::filesystem::path path_of(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
    StagedFiles* files_;
    int fd_ = -1;
    bool own_fd_ = true; // not when the folder is staged whole
};

// The text of a cause that the replacement gives, for the messages.
std::string cause_text(int error);

} // namespace kolva_plot
