#include <cstdlib>
#include <iostream>
#include <new>

#include "plot/cli.hpp"
#include "textio/console_host.hpp"
#include "textio/termination.hpp"

namespace {

// Out of memory anywhere ends the run with exit 1 and its message, also
// where no exception could be thrown any more: the C++ run-time needs memory
// to throw one, and without it would abort.
[[noreturn]] void out_of_memory() {
    static const char text[] = "kolva-plot: out of memory\n";
    // Nothing more can be said if even this fails: the exit status says it.
    const long written = textio::write_output(2, text, sizeof text - 1);
    static_cast<void>(written);
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv) {
    std::set_new_handler(out_of_memory);
    // A run stopped by a signal (or a console event) leaves no temporary.
    textio::end_by_termination_signals();
    textio::carry_bytes_as_they_are(1);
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
