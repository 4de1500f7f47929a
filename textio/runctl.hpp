// How a run ends, pauses, and notices the operator's Ctrl-C.
//
// A run ends in one of two ways: an orderly stop after the program's own
// message, or the run-time error report when an input or output operation
// fails that the program does not handle itself. Both are thrown from deep
// inside a phase as small values and caught once by the driver, which closes
// the files and returns exit status 0; no phase ends the process itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "textio/statement.hpp"

namespace textio {

// The orderly end of the run: nothing more is written.
struct Stop {};

// The run-time error report, captured when the fault is raised: the failing
// statement first, then its callers from the innermost outward.
struct RunReport {
    static constexpr int max_text = 200;
    static constexpr int max_trace = 16;
    char group[3] = {};
    int number = 0;
    char text[max_text] = {};
    int text_length = 0;
    Statement trace[max_trace];
    int trace_length = 0;

    std::string_view message() const { return {text, static_cast<std::size_t>(text_length)}; }
};

// The active routines, innermost last, for the statement trace: written only
// by TraceFrame, read when a report is raised. The program nests a handful
// deep; frames deeper than the trace can show are counted, not kept.
namespace trace_state {
inline const Statement* frames[RunReport::max_trace];
inline int depth = 0;
} // namespace trace_state

// Marks a routine of its own source unit as active for the statement trace,
// for as long as the frame lives. `caller` is the statement that called it,
// a constant of its unit (the frame keeps its address).
// Inline: a routine may open one at every call; the reader of measurement
// records opens one only on the path of a record that fails.
class TraceFrame {
public:
    // Every frame counts in the depth; only those the trace can show are
    // kept, the rest stand behind them.
    explicit TraceFrame(const Statement& caller) {
        const int depth = trace_state::depth++;
        if (depth < RunReport::max_trace - 1) trace_state::frames[depth] = &caller;
    }
    ~TraceFrame() { --trace_state::depth; }
    TraceFrame(const TraceFrame&) = delete;
    TraceFrame& operator=(const TraceFrame&) = delete;
};

// The frame of a routine that catches a report passing through it instead
// of opening a TraceFrame, which would cost more than its own work on its
// common path: adds its caller where the frame would have stood, behind the
// frames opened inside it and in front of those still open outside it.
void add_passing_frame(RunReport& report, const Statement& caller);

// Raises the run-time error report of the group ("IO", "KO", "LI") and number
// given, with the message text and, in the second form, a part inserted
// behind it; `where` is the failing statement.
[[noreturn]] void raise_report(std::string_view group, int number, std::string_view text,
                               const Statement& where);
[[noreturn]] void raise_report(std::string_view group, int number, std::string_view text,
                               std::string_view inserted, const Statement& where);

// The system-error report IO-09: "system file error - " and the cause, the
// system's text for an errno or a text of the I/O layer ("end of file").
[[noreturn]] void raise_system_error(int cause, const Statement& where);
[[noreturn]] void raise_system_error(std::string_view cause, const Statement& where);

// The report line and its trace lines, each ended by CR LF, as one text.
// Returns the number of bytes written to out (which holds at least
// report_text_capacity bytes).
inline constexpr int report_text_capacity = 4096;
int format_report(const RunReport& report, char* out);

// The keyboard interrupt, as its handler (console_host.hpp) leaves it: an
// interrupt that arrives while a console or file operation is under way is
// remembered, and ends the run with KO-05 once that operation is over.
//
// Whether an operation is under way, and whether the keyboard interrupt came
// during one. Written by the interrupt's handler, which on some hosts runs on
// a thread of its own: lock-free atomics are safe from a signal handler and
// a thread. The two flags order nothing else, so relaxed accesses do: the
// file channels mark an operation for every record they hand over, and a
// fenced store costs tens of cycles. An interrupt that comes as an
// operation ends is reported at that one or at the next, as with any order.
namespace operation_state {
inline std::atomic<int> under_way = 0;
inline std::atomic<int> interrupted = 0;
static_assert(std::atomic<int>::is_always_lock_free);
} // namespace operation_state

// KO-05 at `where`, the interrupt forgotten.
[[noreturn]] void raise_interrupted(const Statement& where);

// Brackets one read, write, open, rewind or close.
class Operation {
public:
    Operation() { operation_state::under_way.store(1, std::memory_order_relaxed); }
    ~Operation() { operation_state::under_way.store(0, std::memory_order_relaxed); }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    // Raises KO-05 when an interrupt arrived during the operation.
    void finish(const Statement& where) {
        operation_state::under_way.store(0, std::memory_order_relaxed);
        if (operation_state::interrupted.load(std::memory_order_relaxed)) raise_interrupted(where);
    }
};

// The keyboard interrupt has come: called from the signal handler (or the
// console's control handler thread), and safe there.
void note_interrupt();

// True when an interrupt arrived during the current operation.
bool interrupt_pending();

} // namespace textio
