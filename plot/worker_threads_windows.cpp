#include "plot/worker_threads.hpp"

#include <system_error>

namespace kolva_plot {

// The console's control handler runs on a thread of its own on Windows:
// nothing is held back here.
std::vector<std::thread> start_workers(unsigned count, const std::function<void()>& work) {
    std::vector<std::thread> workers;
    workers.reserve(count);
    // A host that gives no more threads (a limit on processes, or on
    // memory for their stacks) leaves the work to those that started.
    try {
        for (unsigned i = 0; i < count; ++i) workers.emplace_back(work);
    } catch (const std::system_error&) {
    }
    return workers;
}

unsigned usable_processors() {
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1u;
}

} // namespace kolva_plot
