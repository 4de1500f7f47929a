// Looking at what a run left behind: the files of a folder, the records of a
// text, the shape of a run-time error report.
#include "support/e2e.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sys/stat.h>

namespace e2e {

namespace fs = std::filesystem;

std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            files[rel] = "<dir>";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        files[rel] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return files;
}

// Entries are described by lstat, so a link is recorded as itself. One that disappears between the
// listing and the lstat is left out, and changes then reports it as gone.
FileStates file_states(const std::string& root) {
    FileStates files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0) continue;
        FileState f;
        // Seconds and nanoseconds join in one count: 2 s and 5 ns give 2000000005.
        f.modified_ns =
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        if (S_ISDIR(st.st_mode)) {
            f.bytes = "<dir>";
            f.modified_ns = 0; // changes with every file the run creates in it
        } else if (S_ISFIFO(st.st_mode)) {
            // Opening a FIFO to read would block until something opened it for writing, so the
            // kind stands in for the bytes.
            f.bytes = "<fifo>";
        } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
            f.bytes = "<device>";
        } else if (S_ISLNK(st.st_mode)) {
            f.bytes = "<link to " + fs::read_symlink(entry.path()).string() + ">";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            f.bytes = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
        // by the entry's own path: a link is not its target
        files[entry.path().lexically_relative(root).string()] = f;
    }
    return files;
}

// The first pass finds what went or changed, the second what is new. An empty `output` equals no
// entry's path, so nothing is then exempt.
std::string changes(const FileStates& before, const std::string& root, std::string_view output) {
    std::string found;
    const FileStates after = file_states(root);
    for (const auto& [path, was] : before) {
        if (path == output) continue;
        const auto now = after.find(path);
        if (now == after.end()) {
            found += path + ": gone\n";
        } else if (now->second.bytes != was.bytes) {
            found += path + ": bytes changed\n";
        } else if (now->second.modified_ns != was.modified_ns) {
            // Reached only with equal bytes: a file rewritten with the same content still shows
            // here. Directories never do, their time being held at 0.
            found += path + ": written to (modification time changed)\n";
        }
    }
    for (const auto& [path, now] : after) {
        if (path != output && !before.count(path)) found += path + ": appeared\n";
    }
    return found;
}

// "AB\r\n\r\n" gives "AB" and an empty record; an empty text gives no records, which is not
// nullopt.
std::optional<std::vector<std::string>> split_records(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        // The test for 0 must precede the look at lf - 1. One bad line end rejects the whole text:
        // "A\r\nB" gives nullopt, not "A".
        if (lf == std::string_view::npos || lf == 0 || text[lf - 1] != '\r') return std::nullopt;
        const std::string_view line = text.substr(0, lf - 1);
        if (line.find('\n') != std::string_view::npos) return std::nullopt;
        out.emplace_back(line);
        text.remove_prefix(lf + 1);
    }
    return out;
}

bool is_error_report(std::string_view tail, std::string_view report, std::string_view unit,
                     int number) {
    // Compared as plain text, so a dot in `unit` matches only a dot.
    const std::string trace =
        " - Executing line " + std::to_string(number) + " in file " + std::string(unit) + "\r\n";
    if (!tail.ends_with(trace)) return false;
    // The parentheses keep alternatives in `report` together, so that the line end applies to
    // each. regex_match must consume all of `head`, so an extra line before the report fails.
    const std::regex pattern("(" + std::string(report) + ")\r\n");
    const std::string_view head = tail.substr(0, tail.size() - trace.size());
    return std::regex_match(head.begin(), head.end(), pattern);
}

} // namespace e2e
