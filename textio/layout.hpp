// Record layouts: the fixed column layouts of the console lines and of
// CMPLXAMP.TXT, written down as a list of format items, e.g.
//
//     constexpr Item echo_line[] = {I(4), F(10, 3), F(15, 8), F(15, 8), F(10, 2), F(10, 2)};
//     write_formatted(console, echo_line, {j, frequency, amplitude, phase, height, angle});
//
// Downstream programs read those files by columns, so a layout is data that
// is checked once, not format strings assembled at run time.
#pragma once

#include <complex>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "textio/record.hpp"
#include "textio/statement.hpp"

namespace textio {

enum class ItemKind : std::uint8_t { literal, text, integer, fixed, record_break };

struct Item {
    ItemKind kind = ItemKind::literal;
    std::int16_t width = 0;  // 0 for A without width
    std::int16_t digits = 0; // d of Fw.d
    std::int16_t repeat = 1; // n of n*item
    std::string_view text;   // the literal's characters
};

// The items are built at compile time, and one that cannot be written into a
// record does not compile: a width from 1 to the 1024 columns of a record
// (so that it also fits the 16-bit storage), d from 0 to w - 1, a repeat
// count from 1 to 32767.
namespace item_check {
// Never defined and not constexpr: a layout item that calls it is refused.
void width_outside_the_record();
void decimals_outside_the_field();
void repeat_count_outside_the_range();

consteval std::int16_t width(int w) {
    if (w < 1 || w > record_length) width_outside_the_record();
    return static_cast<std::int16_t>(w);
}
} // namespace item_check

constexpr Item lit(std::string_view text) {
    return {ItemKind::literal, 0, 0, 1, text};
}
constexpr Item A() {
    return {ItemKind::text, 0, 0, 1, {}};
}
consteval Item A(int w) {
    return {ItemKind::text, item_check::width(w), 0, 1, {}};
}
consteval Item I(int w) {
    return {ItemKind::integer, item_check::width(w), 0, 1, {}};
}
consteval Item F(int w, int d) {
    if (d < 0 || d >= w) item_check::decimals_outside_the_field();
    return {ItemKind::fixed, item_check::width(w), static_cast<std::int16_t>(d), 1, {}};
}
constexpr Item record_break() {
    return {ItemKind::record_break, 0, 0, 1, {}};
}
consteval Item rep(int n, Item item) {
    if (n < 1 || n > INT16_MAX) item_check::repeat_count_outside_the_range();
    item.repeat = static_cast<std::int16_t>(n);
    return item;
}

// One value of a write: an integer, a real, a complex (two values for the
// layout, real part first) or a text.
struct Value {
    enum class Kind : std::uint8_t { integer, real, complex, text } kind;
    std::int32_t integer = 0;
    double re = 0;
    double im = 0;
    std::string_view text;

    constexpr Value() : kind(Kind::integer) {}
    constexpr Value(std::int32_t v) : kind(Kind::integer), integer(v) {}
    constexpr Value(double v) : kind(Kind::real), re(v) {}
    constexpr Value(std::complex<double> v) : kind(Kind::complex), re(v.real()), im(v.imag()) {}
    constexpr Value(std::string_view v) : kind(Kind::text), text(v) {}
    constexpr Value(const char* v) : kind(Kind::text), text(v) {}
};

// The formatted write: begins a new record, carries out the layout over the
// values (starting the layout over on a new record while values remain) and
// ends its last record.
void write_formatted(RecordSink& sink, std::span<const Item> layout, std::span<const Value> values,
                     const Statement& where);
inline void write_formatted(RecordSink& sink, std::span<const Item> layout,
                            std::initializer_list<Value> values, const Statement& where) {
    write_formatted(sink, layout, std::span<const Value>(values.begin(), values.size()), where);
}

// The free-form write: texts as they stand, integers in 12 columns, reals in
// 25, one after the other in one record (more past 1024 characters).
void write_free(RecordSink& sink, std::span<const Value> items, const Statement& where);
inline void write_free(RecordSink& sink, std::initializer_list<Value> items,
                       const Statement& where) {
    write_free(sink, std::span<const Value>(items.begin(), items.size()), where);
}

// A target of a formatted read.
struct Target {
    enum class Kind : std::uint8_t { text, integer, real } kind;
    char* text = nullptr;
    int length = 0;
    std::int32_t* integer = nullptr;
    double* real = nullptr;

    Target(char* t, int n) : kind(Kind::text), text(t), length(n) {}
    Target(std::int32_t& v) : kind(Kind::integer), integer(&v) {}
    Target(double& v) : kind(Kind::real), real(&v) {}
};

// The formatted read of one record into the targets, with an error branch:
// a failure is returned, and the targets filled before it keep their values.
ReadError read_formatted(RecordSource& source, std::span<const Item> layout,
                         std::initializer_list<Target> targets, const Statement& where);

// The same read without an error branch: a failure raises the run-time error
// report at `where`.
void read_formatted_or_report(RecordSource& source, std::span<const Item> layout,
                              std::initializer_list<Target> targets, const Statement& where);

} // namespace textio
