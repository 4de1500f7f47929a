#include "plot/drawn_files.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "plot/plot_error.hpp"
#include "plot/worker_threads.hpp"

namespace kolva_plot {

namespace {

using textio::replace::Batch;
using textio::replace::NewFile;

// Files begun and not yet written, at most: a report of any size holds
// this many descriptors open, far below a process's limit.
constexpr std::size_t open_files_at_most = 32;

// What the drawing threads and this one share, under `lock`.
struct Work {
    explicit Work(const std::vector<Drawing>& d)
        : drawings(d), files(d.size()), errors(d.size(), 0), written(d.size(), 0) {}
    const std::vector<Drawing>& drawings;
    std::vector<NewFile> files;
    std::vector<int> errors;
    std::vector<unsigned char> written;
    std::mutex lock;
    std::condition_variable begun;    // a file begun, or stop: for the drawing threads
    std::condition_variable finished; // a drawing done, or stop: for this thread
    std::size_t opened = 0;           // files[0, opened) are begun
    std::size_t taken = 0;            // drawings handed to a thread
    std::size_t done = 0;             // drawings finished
    bool stop = false;                // a failure: no more is begun
    std::exception_ptr failure;
};

// Draws file i and writes it. Called without the lock.
void draw_one(Work& w, std::size_t i) {
    const Drawing& d = w.drawings[i];
    int e = 0;
    try {
        e = d.draw ? Batch::write_new(w.files[i], d.draw()) : Batch::write_new(w.files[i], d.bytes);
    } catch (...) {
        const std::lock_guard<std::mutex> held(w.lock);
        if (!w.failure) w.failure = std::current_exception();
        w.stop = true;
        w.begun.notify_all();
        return;
    }
    w.errors[i] = e;
    w.written[i] = 1;
}

void drawing_thread(Work& w) {
    std::unique_lock<std::mutex> held(w.lock);
    for (;;) {
        w.begun.wait(held, [&] { return w.stop || w.taken < w.opened; });
        if (w.stop) return;
        const std::size_t i = w.taken++;
        held.unlock();
        draw_one(w, i);
        held.lock();
        ++w.done;
        w.finished.notify_one();
    }
}

// Begins each file in turn, never more than open_files_at_most ahead of
// the drawing; false once a drawing failed.
void begin_files(const OutputFolder& folder, Work& w) {
    for (std::size_t i = 0; i < w.drawings.size(); ++i) {
        {
            std::unique_lock<std::mutex> held(w.lock);
            w.finished.wait(held, [&] { return w.stop || i - w.done < open_files_at_most; });
            if (w.stop) return;
        }
        NewFile file = folder.open(w.drawings[i].name);
        const std::lock_guard<std::mutex> held(w.lock);
        w.files[i] = file;
        w.opened = i + 1;
        w.begun.notify_one();
    }
    std::unique_lock<std::mutex> held(w.lock);
    w.finished.wait(held, [&] { return w.stop || w.done == w.drawings.size(); });
    w.stop = true;
    w.begun.notify_all();
}

} // namespace

void write_drawings(const OutputFolder& folder, const std::vector<Drawing>& drawings) {
    // This thread begins the files: the drawing has every helper.
    const unsigned threads = helper_threads(drawings.size()) + (drawings.size() >= 8);
    std::vector<std::thread> workers;
    Work w(drawings);
    if (threads > 0) workers = start_workers(threads, [&w] { drawing_thread(w); });
    if (workers.empty()) {
        for (const Drawing& d : drawings) {
            if (d.draw) {
                folder.write(d.name, d.draw());
            } else {
                folder.write(d.name, d.bytes);
            }
        }
        return;
    }
    std::exception_ptr opening;
    try {
        begin_files(folder, w);
    } catch (...) {
        opening = std::current_exception();
        const std::lock_guard<std::mutex> held(w.lock);
        w.stop = true;
        w.begun.notify_all();
    }
    for (std::thread& t : workers) t.join();
    for (std::size_t i = 0; i < w.opened; ++i) {
        if (!w.written[i]) Batch::abandon(w.files[i]);
    }
    if (opening) std::rethrow_exception(opening);
    if (w.failure) std::rethrow_exception(w.failure);
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        if (w.errors[i] != 0) {
            throw PlotError{folder.path_of(drawings[i].name).string() +
                            ": cannot write: " + cause_text(w.errors[i])};
        }
    }
}

} // namespace kolva_plot
