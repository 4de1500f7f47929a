// The formatted write of a layout settled when the program is built: the
// console's echo and report lines and the numbers of CMPLXAMP.TXT, written
// thousands of times in a run. The compiler walks the layout once, so that
// the column of every field, the type of every value and the length of the
// record are known before the run starts, and what is left at run time is
// the fields themselves:
//
//     write_formatted<echo_line>(console, {j, frequency, amplitude, phase, height, angle});
//
// writes the record that write_formatted(console, echo_line, {...}) writes.
// Such a layout holds literals, Iw and Fw.d (d <= 17) and fits one record;
// its values are one std::int32_t for each Iw and one double for each Fw.d,
// all of them, in order. A layout or values of any other shape do not
// compile; they take the general write of layout.hpp.
#pragma once

#include <algorithm>
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "textio/layout.hpp"
#include "textio/quick_fields.hpp"
#include "textio/record.hpp"
#include "textio/statement.hpp"

namespace textio {

namespace compiled {

// Never defined and not constexpr: a layout that calls one is refused.
void item_other_than_literal_integer_or_fixed();
void decimals_beyond_the_compiled_writers();
void record_longer_than_1024_characters();

// One literal or field of the record, at its column; `value` counts the
// fields in front of it.
struct Step {
    ItemKind kind = ItemKind::literal;
    int column = 0;
    int width = 0;
    int digits = 0;
    std::string_view text;
    int value = 0;
};

template <const auto& layout>
consteval int step_count() {
    int n = 0;
    for (const Item& item : layout) n += item.repeat;
    return n;
}

// The layout with its repeats spelt out, each step at its column.
template <const auto& layout>
consteval std::array<Step, step_count<layout>()> steps_of() {
    std::array<Step, step_count<layout>()> steps{};
    int column = 0;
    int value = 0;
    std::size_t at = 0;
    for (const Item& item : layout) {
        const bool literal = item.kind == ItemKind::literal;
        if (!literal && item.kind != ItemKind::integer && item.kind != ItemKind::fixed)
            item_other_than_literal_integer_or_fixed();
        if (item.kind == ItemKind::fixed && item.digits > quick::quick_max_decimals)
            decimals_beyond_the_compiled_writers();
        const int width = literal ? static_cast<int>(item.text.size()) : item.width;
        for (int n = 0; n < item.repeat; ++n) {
            steps[at++] = {item.kind, column, width, item.digits, item.text, value};
            column += width;
            if (!literal) ++value;
        }
    }
    if (column > record_length) record_longer_than_1024_characters();
    return steps;
}

template <const auto& layout>
inline constexpr auto steps = steps_of<layout>();

template <const auto& layout>
consteval int record_width() {
    return steps<layout>.empty() ? 0 : steps<layout>.back().column + steps<layout>.back().width;
}

template <const auto& layout>
consteval std::size_t field_count() {
    std::size_t n = 0;
    for (const Step& step : steps<layout>) n += step.kind == ItemKind::literal ? 0 : 1;
    return n;
}

// The kinds of the fields, literals left out.
template <const auto& layout>
consteval std::array<ItemKind, field_count<layout>()> field_kinds() {
    std::array<ItemKind, field_count<layout>()> kinds{};
    for (const Step& step : steps<layout>)
        if (step.kind != ItemKind::literal) kinds[static_cast<std::size_t>(step.value)] = step.kind;
    return kinds;
}

// The value of a field: Iw takes an integer, Fw.d a real.
template <ItemKind kind>
using field_value = std::conditional_t<kind == ItemKind::integer, std::int32_t, double>;

template <const auto& layout, std::size_t... field>
auto values_of(std::index_sequence<field...>)
    -> std::tuple<field_value<field_kinds<layout>()[field]>...>;

// The values of a layout, one for each field in order.
template <const auto& layout>
using Values =
    decltype(values_of<layout>(std::make_index_sequence<field_kinds<layout>().size()>{}));

template <const auto& layout, std::size_t i>
void write_step(char* record, const Values<layout>& values) {
    constexpr Step step = steps<layout>[i];
    char* const at = record + step.column;
    if constexpr (step.kind == ItemKind::literal) {
        std::memcpy(at, step.text.data(), step.text.size());
    } else if constexpr (step.kind == ItemKind::integer) {
        integer_field<step.width>(std::get<step.value>(values), at);
    } else {
        fixed_field<step.width, step.digits>(std::get<step.value>(values), at);
    }
}

template <const auto& layout, std::size_t... i>
void write_steps(char* record, const Values<layout>& values, std::index_sequence<i...>) {
    (write_step<layout, i>(record, values), ...);
}

} // namespace compiled

// The columns of one record of the layout.
template <const auto& layout>
inline constexpr int record_width = compiled::record_width<layout>();

// The fields and literals of one record of the layout, written into the
// record_width<layout> characters from `record` on.
template <const auto& layout>
void format_record(char* record, const compiled::Values<layout>& values) {
    compiled::write_steps<layout>(record, values,
                                  std::make_index_sequence<compiled::steps<layout>.size()>{});
}

namespace compiled {

// A record of `width` characters formed by form(at), where the channel sends
// it from when the channel offers the room, else in a buffer of its own.
template <std::size_t width, typename Form>
void put_formed_record(RecordSink& sink, Form form, const Statement& where) {
    if (char* const at = sink.room_for_record(width, where)) {
        form(at);
        sink.put_formed(width, where);
        return;
    }
    char record[width > 0 ? width : 1];
    form(record);
    sink.put_record({record, width}, where);
}

} // namespace compiled

// One record of the layout with all its values.
template <const auto& layout>
void write_formatted(RecordSink& sink, const compiled::Values<layout>& values,
                     const Statement& where) {
    compiled::put_formed_record<static_cast<std::size_t>(record_width<layout>)>(
        sink, [&values](char* at) { format_record<layout>(at, values); }, where);
}

// The columns of a record that are the same on many lines (the series' own
// height and angle on each echo line of its file), formed once.
template <const auto& layout>
struct FormedColumns {
    explicit FormedColumns(const compiled::Values<layout>& values) {
        format_record<layout>(text, values);
    }
    char text[record_width<layout>];
};

// One record of the layout with all its values, followed by columns formed
// before.
template <const auto& layout, const auto& trailing>
void write_formatted(RecordSink& sink, const compiled::Values<layout>& values,
                     const FormedColumns<trailing>& columns, const Statement& where) {
    constexpr auto width = static_cast<std::size_t>(record_width<layout>);
    compiled::put_formed_record<width + sizeof columns.text>(
        sink,
        [&](char* at) {
            format_record<layout>(at, values);
            std::memcpy(at + width, columns.text, sizeof columns.text);
        },
        where);
}

namespace compiled {

// The numbers value(0) to value(count - 1) under a layout of one repeated
// Fw.d: as many records as they fill, the last one holding what is left, and
// one empty record when there are none.
template <const auto& layout, typename Number>
void write_repeated(RecordSink& sink, std::size_t count, Number value, const Statement& where) {
    static_assert(std::size(layout) == 1 && layout[0].kind == ItemKind::fixed,
                  "a layout of one repeated Fw.d");
    constexpr Step field = steps<layout>[0];
    constexpr std::size_t per_record = steps<layout>.size();
    constexpr auto width = static_cast<std::size_t>(field.width);
    std::size_t at = 0;
    // Full records, then what is left.
    for (; count - at >= per_record; at += per_record) {
        put_formed_record<per_record * width>(
            sink,
            [&](char* record) {
                for (std::size_t i = 0; i < per_record; ++i)
                    fixed_field<field.width, field.digits>(value(at + i), record + i * width);
            },
            where);
    }
    if (at < count || count == 0) {
        char record[per_record * width];
        const std::size_t n = count - at;
        for (std::size_t i = 0; i < n; ++i)
            fixed_field<field.width, field.digits>(value(at + i), record + i * width);
        sink.put_record({record, n * width}, where);
    }
}

} // namespace compiled

// Reals under a layout of one repeated Fw.d, such as the five numbers of a
// CMPLXAMP.TXT record: as many records as the values fill, the last one
// holding what is left, and one empty record when there are no values.
template <const auto& layout>
void write_formatted(RecordSink& sink, std::span<const double> values, const Statement& where) {
    compiled::write_repeated<layout>(
        sink, values.size(), [values](std::size_t i) { return values[i]; }, where);
}

// The same for complex values, two numbers each, the real part first.
template <const auto& layout>
void write_formatted(RecordSink& sink, std::span<const std::complex<double>> values,
                     const Statement& where) {
    compiled::write_repeated<layout>(
        sink, 2 * values.size(),
        [values](std::size_t i) {
            return i % 2 == 0 ? values[i / 2].real() : values[i / 2].imag();
        },
        where);
}

} // namespace textio
