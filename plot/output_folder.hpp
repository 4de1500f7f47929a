// The folder that receives the plots and index.html.
//
// Every file is written whole under a temporary name, created exclusively and
// never through a link (".kolva-plot-PID-N.tmp", which no plot carries), and
// then renamed over its own name. So a link planted in the folder under the
// name of a plot is replaced as a directory entry, not written through;
// nothing outside the folder is changed; and a reader of the folder sees the
// old file or the new one, never a part of it. A write that fails removes
// its temporary file and leaves the old file as it was.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kolva_plot {

class OutputFolder {
public:
    // The folder at `path`, made (with its parents) when missing. With
    // follow_link false, a symbolic link at `path` itself is refused: the
    // default folder inside an antenna directory is a name that kolva-plot
    // chose, and a link there would send the plots elsewhere. A folder the
    // user names with -o is taken as the user names it. Throws PlotError.
    OutputFolder(const std::filesystem::path& path, bool follow_link);
    ~OutputFolder();
    OutputFolder(OutputFolder&& other) noexcept;
    OutputFolder& operator=(OutputFolder&&) = delete;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Replaces the file `name` (a plain name, no slash) of the folder with
    // `bytes`. Throws PlotError.
    void write(std::string_view name, std::string_view bytes) const;

    // The path of a file of the folder, for messages and the report.
    std::filesystem::path path_of(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file being written
// and then end the process by that signal, as they would have without it.
// Signals the caller set to be ignored stay ignored. Called once, by main.
void remove_temporary_files_on_signals();

} // namespace kolva_plot
