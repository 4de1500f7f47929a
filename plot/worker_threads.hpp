// Threads that work beside a run's own: on POSIX hosts each holds every
// termination signal back (textio/termination_signals.hpp), so that a
// signal's handler runs on the thread that begins the run's files and
// never while a file is being begun. Windows starts none
// (worker_threads_windows.cpp says why): the work is then done on the
// run's own thread, with the same result.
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

// How many threads work beside this one on `items` items: none for a few
// or on a lone processor, at most 8 (beyond that a report's file system
// work outweighs its drawing).
unsigned helper_threads(std::size_t items);

// Calls work(i) for every i in [0, count), on helper_threads(count) threads
// and this one, each i once; returns when all are done, throwing the first
// exception that a call threw.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& work);

} // namespace kolva_plot
