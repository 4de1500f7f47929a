/*
 * Hands the arguments after the program's name to run_command and returns its status.
 */
#include <string>
#include <vector>

#include "batch/cli.hpp"

int main(int argc, char** argv) {
    return kolva_batch::run_command(std::vector<std::string>(argv + 1, argv + argc));
}
