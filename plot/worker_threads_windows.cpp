#include "plot/worker_threads.hpp"

namespace kolva_plot {

// None on Windows: a console's Ctrl-C or close ends the process from a
// thread of the system's own while the program runs on, and a process
// ended that way while several threads draw (each taking and giving back
// memory) was seen to hang in its ending under Wine. The run there stays
// on its one thread, as it always was.
std::vector<std::thread> start_workers(unsigned, const std::function<void()>&) {
    return {};
}

unsigned usable_processors() {
    return 1;
}

} // namespace kolva_plot
