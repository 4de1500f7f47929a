#include "kolva/driver.hpp"

namespace kolva {

int run_program() { return 0; }

} // namespace kolva
