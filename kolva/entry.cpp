/*
 * Hands the process to the driver and returns its exit status.
 */
#include "kolva/driver.hpp"

int main() {
    return kolva::run_program();
}
