#include "plot/worker_threads.hpp"

#include <system_error>

#include <sched.h>

#include "textio/termination_signals.hpp"

namespace kolva_plot {

std::vector<std::thread> start_workers(unsigned count, const std::function<void()>& work) {
    // A new thread starts with its creator's mask: held back here, for good
    // there.
    const textio::TerminationBlocked blocked;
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
    // The set the process may run on (taskset, a container's share), not
    // every processor of the machine.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? static_cast<unsigned>(n) : 1u;
}

} // namespace kolva_plot
