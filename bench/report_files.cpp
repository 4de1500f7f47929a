// What the whole report asks of the file system, without drawing a plot:
// the files of a finished report folder (every plot, the page and both
// tables, read into memory first) written again into a new folder, timed
// in-process, round by round, three ways:
//   staged   through the staged replacement that kolva-plot uses: each file
//            written into the staging area and put in place with the
//            others, the folder synced once;
//   bare     each file created under its name and written, nothing synced:
//            the floor of any way of writing those bytes as those files;
//   again    staged over the folder that the last round left, as a second
//            run of a report replaces the first: each old file exchanged
//            out and removed.
//
//     report_files FOLDER WORK [ROUNDS]      (default 21)
//
// WORK is a folder made for the copies (and removed, with them, at the end).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <chrono>

#include "textio/replace_batch.hpp"

namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;

Files read_folder(const fs::path& folder) {
    Files files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files.emplace_back(e.path().filename().string(),
                           std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool staged(const fs::path& target, const Files& files) {
    fs::create_directories(target);
    const int dir = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    textio::replace::Batch batch;
    bool ok = true;
    for (const auto& [name, bytes] : files) ok = ok && batch.add(dir, name, bytes) == 0;
    int failed = -1;
    ok = ok && batch.commit(failed) == 0;
    close(dir);
    return ok;
}

bool bare(const fs::path& target, const Files& files) {
    fs::create_directories(target);
    for (const auto& [name, bytes] : files) {
        const int fd =
            open((target / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        const bool whole =
            write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (close(fd) != 0 || !whole) return false;
    }
    return true;
}

template <typename F>
double timed_ms(F f) {
    const auto t = std::chrono::steady_clock::now();
    if (!f()) {
        std::perror("report_files");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: report_files FOLDER WORK [ROUNDS]\n");
        return 2;
    }
    const Files files = read_folder(argv[1]);
    const fs::path work = argv[2];
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 21;
    std::size_t bytes = 0;
    for (const auto& f : files) bytes += f.second.size();
    std::vector<double> s, b, a;
    for (int i = 0; i < rounds + 3; ++i) {
        fs::remove_all(work / "s");
        fs::remove_all(work / "b");
        const double ts = timed_ms([&] { return staged(work / "s", files); });
        const double ta = timed_ms([&] { return staged(work / "s", files); });
        const double tb = timed_ms([&] { return bare(work / "b", files); });
        if (i < 3) continue; // warm-up
        s.push_back(ts);
        a.push_back(ta);
        b.push_back(tb);
    }
    fs::remove_all(work);
    std::printf("%zu files, %zu bytes, over %d rounds (medians)\n", files.size(), bytes, rounds);
    std::printf("staged into a new folder:     %.2f ms\n", median(s));
    std::printf("staged over the last report:  %.2f ms\n", median(a));
    std::printf("bare files, nothing synced:   %.2f ms\n", median(b));
    return 0;
}
