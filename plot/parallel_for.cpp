/*
 * Calls a function for the indices below a count, shared between the calling thread and helpers
 * that draw indices from one atomic counter; the first exception caught is rethrown in the caller,
 * after the helpers are joined.
 */
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

#include "plot/worker_threads.hpp"

namespace kolva_plot {

unsigned helper_threads(std::size_t items) {
    if (items < 8) return 0;
    const unsigned n = std::min(usable_processors(), 8u);
    // The calling thread works too, so four usable processors give three helpers.
    return n > 1 ? n - 1 : 0;
}

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::exception_ptr failure;
    const auto take = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> held(lock);
                if (!failure) failure = std::current_exception();
                // Ends the handing out of indices; calls already running still finish.
                next.store(count);
            }
        }
    };
    std::vector<std::thread> helpers = start_workers(helper_threads(count), take);
    take();
    for (std::thread& t : helpers) t.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace kolva_plot
