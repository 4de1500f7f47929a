#include "textio/runctl.hpp"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstring>

#include "textio/replace.hpp"

namespace textio {

namespace {

// The active routines, innermost last. The program nests a handful deep.
TraceEntry g_frames[RunReport::max_trace];
int g_depth = 0;
int g_overflow = 0;

volatile std::sig_atomic_t g_under_way = 0;
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void on_interrupt(int) {
    if (g_under_way) g_interrupted = 1;
}

extern "C" void on_termination(int signal) {
    replace::remove_temporary_on_signal();
    // The handler was reset to the default on entry and the signal is not
    // blocked in here: raising it again ends the process by it.
    raise(signal);
}

// Handles `signal` with on_termination unless the caller ignores it.
void end_by_signal(int signal) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
    struct sigaction sa {};
    sa.sa_handler = on_termination;
    sigfillset(&sa.sa_mask);
    sigdelset(&sa.sa_mask, signal);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(signal, &sa, nullptr);
}

std::string_view unit_name(const char* path) {
    // The source unit is named by its file, without the build's directories.
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void append(char* out, int& n, int cap, std::string_view s) {
    const int room = cap - n;
    const int k = std::min<int>(room, static_cast<int>(s.size()));
    if (k <= 0) return;
    std::memcpy(out + n, s.data(), static_cast<std::size_t>(k));
    n += k;
}

} // namespace

TraceFrame::TraceFrame(std::source_location caller) {
    if (g_depth < RunReport::max_trace - 1) {
        g_frames[g_depth++] = {caller.file_name(), caller.line()};
    } else {
        ++g_overflow;
    }
}

TraceFrame::~TraceFrame() {
    if (g_overflow > 0) {
        --g_overflow;
    } else if (g_depth > 0) {
        --g_depth;
    }
}

void raise_report(std::string_view group, int number, std::string_view text,
                  std::source_location where) {
    raise_report(group, number, text, {}, where);
}

void raise_report(std::string_view group, int number, std::string_view text,
                  std::string_view inserted, std::source_location where) {
    RunReport r;
    std::memcpy(r.group, group.data(), std::min<std::size_t>(2, group.size()));
    r.number = number;
    int n = 0;
    append(r.text, n, RunReport::max_text, text);
    append(r.text, n, RunReport::max_text, inserted);
    r.text_length = n;
    r.trace[r.trace_length++] = {where.file_name(), where.line()};
    for (int i = g_depth - 1; i >= 0 && r.trace_length < RunReport::max_trace; --i) {
        r.trace[r.trace_length++] = g_frames[i];
    }
    throw r;
}

void raise_system_error(int cause, std::source_location where) {
    raise_system_error(std::strerror(cause), where);
}

void raise_system_error(std::string_view cause, std::source_location where) {
    raise_report("IO", 9, "system file error - ", cause, where);
}

int format_report(const RunReport& report, char* out) {
    constexpr int cap = report_text_capacity;
    int n = 0;
    auto number = [&](unsigned value, int min_digits) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        for (int pad = min_digits - static_cast<int>(end - digits); pad > 0; --pad) {
            append(out, n, cap, "0");
        }
        append(out, n, cap, {digits, static_cast<std::size_t>(end - digits)});
    };
    append(out, n, cap, "*ERR* ");
    append(out, n, cap, {report.group, 2});
    append(out, n, cap, "-");
    number(static_cast<unsigned>(report.number), 2);
    append(out, n, cap, " ");
    append(out, n, cap, report.message());
    append(out, n, cap, "\r\n");
    for (int i = 0; i < report.trace_length; ++i) {
        append(out, n, cap, i == 0 ? " - Executing line " : " - Called from line ");
        number(static_cast<unsigned>(report.trace[i].line), 1);
        append(out, n, cap, " in file ");
        append(out, n, cap, unit_name(report.trace[i].file));
        append(out, n, cap, "\r\n");
    }
    return n;
}

void install_interrupt_handler() {
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a console read that the operator interrupts ends at once.
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
    // A closed pipe on the console is a failed write, reported like any other,
    // not a death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    end_by_signal(SIGTERM);
    end_by_signal(SIGHUP);
    end_by_signal(SIGXFSZ);
}

Operation::Operation() {
    g_under_way = 1;
}

Operation::~Operation() {
    g_under_way = 0;
}

void Operation::finish(std::source_location where) {
    g_under_way = 0;
    if (g_interrupted) {
        g_interrupted = 0;
        raise_report("KO", 5, "program interrupted from keyboard", where);
    }
}

bool interrupt_pending() {
    return g_interrupted != 0;
}

void clear_interrupt() {
    g_interrupted = 0;
}

} // namespace textio
