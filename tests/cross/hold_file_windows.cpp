// A second program on the lab PC that holds a file open and shares it with
// no one, as an editor or a virus scanner may: "hold_file_windows PATH"
// opens PATH, says "held" on its standard output, and keeps it until its
// standard input ends. Exits 1 when PATH cannot be opened.
#include <cstdio>
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hold_file_windows PATH\n");
        return 2;
    }
    const HANDLE h = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file_windows: cannot open %s (%lu)\n", argv[1], GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    CloseHandle(h);
    return 0;
}
