#include <iostream>
#include <new>
#include <unistd.h>

#include "plot/cli.hpp"
#include "textio/termination.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Out of memory anywhere ends the run with exit 1 and its message, also
// where no exception could be thrown any more: the C++ run-time needs memory
// to throw one, and without it would abort.
[[noreturn]] void out_of_memory() {
    static const char text[] = "kolva-plot: out of memory\n";
    const ssize_t written = ::write(2, text, sizeof text - 1);
    static_cast<void>(written);
    ::_exit(1);
}

} // namespace

int main(int argc, char** argv) {
    std::set_new_handler(out_of_memory);
    // A run stopped by a signal (or a console event) leaves no temporary.
    textio::end_by_termination_signals();
#ifdef _WIN32
    // The tables end their lines with a line feed alone on every host.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    int status = 1;
    try {
        std::ios::sync_with_stdio(false); // allocates the streams' buffers
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        status = kolva_plot::run_command(args, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "kolva-plot: cannot write to standard output\n";
        return 1;
    }
    return status;
}
