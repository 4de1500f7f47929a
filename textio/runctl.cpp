/*
 * Builds error reports as fixed-capacity records, throws them, and turns them into text. The
 * raising functions all end in one that copies the message and the open call frames into a
 * RunReport and throws it by value. While it travels, a caller missing from the trace can be
 * inserted, and the formatter later writes the result to a buffer. Keyboard interrupts take two
 * steps: a flag is noted here, and raising the interruption clears it.
 */
#include "textio/runctl.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>

#include "textio/errtext.hpp"

namespace textio {

namespace {

// Text that does not fit is cut at `cap`, and once the buffer is full further calls change
// nothing, so callers need no length checks. No terminator is written: `n` alone marks the end.
void append(char* out, int& n, int cap, std::string_view s) {
    const int room = cap - n;
    const int k = std::min<int>(room, static_cast<int>(s.size()));
    if (k <= 0) return;
    std::memcpy(out + n, s.data(), static_cast<std::size_t>(k));
    n += k;
}

} // namespace

void raise_report(std::string_view group, int number, std::string_view text,
                  const Statement& where) {
    raise_report(group, number, text, {}, where);
}

void raise_report(std::string_view group, int number, std::string_view text,
                  std::string_view inserted, const Statement& where) {
    RunReport r;
    std::memcpy(r.group, group.data(), std::min<std::size_t>(2, group.size()));
    r.number = number;
    int n = 0;
    append(r.text, n, RunReport::max_text, text);
    append(r.text, n, RunReport::max_text, inserted);
    r.text_length = n;
    r.trace[r.trace_length++] = where;
    // One slot is already taken by the failing statement. With more frames open than fit, the
    // outermost ones are kept.
    const int kept = std::min(trace_state::depth, RunReport::max_trace - 1);
    for (int i = kept - 1; i >= 0 && r.trace_length < RunReport::max_trace; --i) {
        r.trace[r.trace_length++] = *trace_state::frames[i];
    }
    throw r;
}

void add_passing_frame(RunReport& report, const Statement& caller) {
    // The report holds the failing statement, then the frames from the
    // innermost out; those still open now are its last ones.
    const int outside = std::min(trace_state::depth, report.trace_length - 1);
    // With 4 trace entries and 2 frames still open, `at` is 2: entries 2 and 3 move up one, and
    // the caller lands between the frames already left and those still open.
    const int at = report.trace_length - outside;
    const int kept = std::min(report.trace_length, RunReport::max_trace - 1);
    for (int i = kept; i > at; --i) report.trace[i] = report.trace[i - 1];
    report.trace[at] = caller;
    report.trace_length = kept + 1;
}

void raise_system_error(int cause, const Statement& where) {
    raise_system_error(system_error_text(cause), where);
}

void raise_system_error(std::string_view cause, const Statement& where) {
    raise_report("IO", 9, "system file error - ", cause, where);
}

int format_report(const RunReport& report, char* out) {
    constexpr int cap = report_text_capacity;
    int n = 0;
    // Pads with zeros to `min_digits`: 9 with two digits gives "09", while 123 stays whole.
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
        number(static_cast<unsigned>(report.trace[i].number), 1);
        append(out, n, cap, " in file ");
        append(out, n, cap, report.trace[i].unit);
        append(out, n, cap, "\r\n");
    }
    return n;
}

void note_interrupt() {
    using namespace operation_state;
    // An interrupt that arrives with no operation under way is dropped, so it cannot stop a later
    // one.
    if (under_way.load(std::memory_order_relaxed)) interrupted.store(1, std::memory_order_relaxed);
}

void raise_interrupted(const Statement& where) {
    // Cleared before the throw, else the next check would report the same interrupt again.
    operation_state::interrupted.store(0, std::memory_order_relaxed);
    raise_report("KO", 5, "program interrupted from keyboard", where);
}

bool interrupt_pending() {
    return operation_state::interrupted.load(std::memory_order_relaxed) != 0;
}

} // namespace textio
