#include <iostream>

#include "plot/cli.hpp"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = kolva_plot::run_command(args, std::cout, std::cerr);
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "kolva-plot: cannot write to standard output\n";
        return 1;
    }
    return status;
}
