// Threads that work beside a run's own: on POSIX hosts each holds every
// termination signal back (textio/termination_signals.hpp), so that a
// signal's handler runs on the thread that begins the run's files and
// never while a file is being begun.
#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace kolva_plot {

// Starts up to `count` threads, each running `work`: fewer when the host
// gives no more.
std::vector<std::thread> start_workers(unsigned count, const std::function<void()>& work);

// The processors this process may run on.
unsigned usable_processors();

} // namespace kolva_plot
