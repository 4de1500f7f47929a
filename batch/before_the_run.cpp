/*
 * Both functions ask the file system before any unit starts. check_output_place goes from the
 * folder to the name itself and throws at the first obstacle, while distinct_units only shortens
 * the list and reports what it drops.
 */
#include "batch/before_the_run.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kolva_batch {

namespace fs = std::filesystem;

void check_output_place(const std::string& name) {
    const fs::path parent = fs::path(name).parent_path();
    // A bare name such as summary.csv has no parent part, so the current folder is checked.
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        throw OutputPlaceError{name + ": no folder " + folder + ": " + std::strerror(errno)};
    if (!S_ISDIR(st.st_mode)) throw OutputPlaceError{name + ": " + folder + " is not a folder"};
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw OutputPlaceError{name + ": the folder " + folder +
                               " cannot take a file: " + std::strerror(errno)};
    }
    // lstat looks at a link itself, not at its target. A name that does not exist yet fails the
    // call and is accepted.
    if (::lstat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        throw OutputPlaceError{name + ": exists and is not a regular file"};
}

std::vector<std::string> distinct_units(const std::vector<std::string>& dirs, std::ostream& err) {
    // Device and inode identify a directory however its name is spelled. The pointers refer into
    // dirs.
    std::map<std::pair<dev_t, ino_t>, const std::string*> seen;
    std::vector<std::string> units;
    for (const std::string& dir : dirs) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const auto [at, is_new] = seen.emplace(std::pair(st.st_dev, st.st_ino), &dir);
            if (!is_new) {
                err << "kolva-batch: " << dir << " is the same directory as " << *at->second
                    << ": run once\n";
                continue;
            }
        }
        units.push_back(dir);
    }
    return units;
}

} // namespace kolva_batch
