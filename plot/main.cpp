#include <iostream>
#include <new>

#include "plot/cli.hpp"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    int status = 1;
    try {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        status = kolva_plot::run_command(args, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        // Not even the command line fits: say so rather than abort.
        std::cerr << "kolva-plot: out of memory\n";
        return 1;
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "kolva-plot: cannot write to standard output\n";
        return 1;
    }
    return status;
}
