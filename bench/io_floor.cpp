// What a run of kolva asks of the file system, without the run's own work:
// every input file opened, checked and read to its end through one 64 KiB
// buffer, then an output of the given size written to an unnamed file in
// the output's directory and put in place as the run does it (fsync, link
// under a hidden name, rename over the output, fsync of the directory).
// Timed beside kolva and cat (bench/whole_run.sh), it is the floor that no
// formatting or arithmetic can go below.
//
//     io_floor OUTPUT SIZE INPUT...
//
// OUTPUT is replaced by SIZE blanks; an OUTPUT of "-" leaves out the
// replacement, so that the reads alone are timed and the replacement's part
// is the difference.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char buffer[65536];

bool read_whole(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const int flags = fcntl(fd, F_GETFL);
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags != -1 &&
              fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    for (long n = 1; ok && n > 0;) {
        n = read(fd, buffer, sizeof buffer);
        ok = n >= 0;
    }
    close(fd);
    return ok;
}

bool replace(const std::string& output, long size) {
    const std::size_t slash = output.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : output.substr(0, slash);
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const int fd = openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    std::memset(buffer, ' ', sizeof buffer);
    for (long left = size; ok && left > 0;) {
        const long n = left < 65494 ? left : 65494;
        ok = write(fd, buffer, static_cast<std::size_t>(n)) == n;
        left -= n;
    }
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    ok = ok && fsync(fd) == 0 &&
         linkat(AT_FDCWD, proc.c_str(), dir, ".io-floor.tmp", AT_SYMLINK_FOLLOW) == 0 &&
         renameat(dir, ".io-floor.tmp", dir, name.c_str()) == 0 && fsync(dir) == 0;
    if (fd >= 0) close(fd);
    close(dir);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: io_floor OUTPUT SIZE INPUT...\n");
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        if (!read_whole(argv[i])) {
            std::perror(argv[i]);
            return 1;
        }
    }
    if (std::strcmp(argv[1], "-") != 0 && !replace(argv[1], std::atol(argv[2]))) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
