/*
 * Turns values into text records and text records back into values, guided by a layout of items
 * that each carry a kind, a width and a repeat count. On output a cursor yields the values one by
 * one, the matching field writer fills columns reserved in a record buffer, and the finished
 * record goes to the sink. Free output uses the same buffer without a layout. On input one record
 * is fetched and cut into columns for the field readers. Bad field contents come back as a
 * ReadError, while a layout that does not fit its values raises a report at once.
 */
#include "textio/layout.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "textio/fixed.hpp"
#include "textio/runctl.hpp"

namespace textio {

namespace {

// Faults of a layout itself. The program's layouts are constant and always
// match their values, so these reports mark a programming error.
[[noreturn]] void layout_mismatch(const Statement& where) {
    raise_report("IO", 20, "format item does not match the type of its value", where);
}

// Raised by RecordBuilder::reserve when a literal or field does not fit in what is left of the
// record; a formatted record is never split to make room.
[[noreturn]] void record_overflow(const Statement& where) {
    raise_report("IO", 21, "record longer than 1024 characters", where);
}

// The values of a write, a complex counting as two.
class ValueCursor {
public:
    explicit ValueCursor(std::span<const Value> values) : values_(values) {}
    bool remaining() const { return index_ < values_.size(); }

    // The index is not checked here, so the caller asks remaining() first. A complex is handed out
    // over two calls: the first returns re and leaves index_ in place, so remaining() still holds,
    // and the second returns im and moves on. The two parts may therefore fall on either side of a
    // layout restart.
    double take_real(const Statement& where) {
        const Value& v = values_[index_];
        if (v.kind == Value::Kind::real) {
            ++index_;
            return v.re;
        }
        if (v.kind != Value::Kind::complex) layout_mismatch(where);
        if (part_ == 0) {
            part_ = 1;
            return v.re;
        }
        part_ = 0;
        ++index_;
        return v.im;
    }
    std::int32_t take_integer(const Statement& where) {
        const Value& v = values_[index_];
        // This also catches a complex of which only the real part has been taken, since index_
        // still points at it.
        if (v.kind != Value::Kind::integer) layout_mismatch(where);
        ++index_;
        return v.integer;
    }
    std::string_view take_text(const Statement& where) {
        const Value& v = values_[index_];
        if (v.kind != Value::Kind::text) layout_mismatch(where);
        ++index_;
        return v.text;
    }

private:
    std::span<const Value> values_;
    std::size_t index_ = 0;
    // 1 while the real part of the complex at index_ has been taken and its imaginary part has
    // not.
    int part_ = 0;
};

// The record being built. Fields and literals always continue at the write
// position, so every column up to it has been written.
struct RecordBuilder {
    RecordBuilder(RecordSink& s, const Statement& w) : sink(s), where(w) {}

    RecordSink& sink;
    const Statement& where;
    int length = 0;
    // Not initialised; only the first length characters mean anything.
    char text[record_length];

    // Hands out the next width columns, which the caller must fill completely, as they hold
    // leftovers of earlier records or nothing defined. With length 1020, a width of 4 still fits
    // and 5 raises the report.
    char* reserve(int width) {
        if (width > record_length - length) record_overflow(where);
        char* at = text + length;
        length += width;
        return at;
    }
    void end() {
        // The sink gets a view into text, which the next record overwrites. With length 0 it
        // receives an empty record.
        sink.put_record({text, static_cast<std::size_t>(length)}, where);
        length = 0;
    }
};

// Width 0 means as wide as the value. Otherwise a short value is set to the right and a long one
// keeps its leftmost characters: in width 4, "AB" becomes "  AB" and "ABCDEF" becomes "ABCD".
void put_text_field(RecordBuilder& r, std::string_view value, int width) {
    if (width == 0) {
        std::memcpy(r.reserve(static_cast<int>(value.size())), value.data(), value.size());
        return;
    }
    char* at = r.reserve(width);
    const int n = static_cast<int>(value.size());
    if (n < width) {
        std::memset(at, ' ', static_cast<std::size_t>(width - n));
        std::memcpy(at + (width - n), value.data(), value.size());
    } else {
        std::memcpy(at, value.data(), static_cast<std::size_t>(width));
    }
}

} // namespace

// Runs through the layout until the values are used up, starting a new record for each further
// pass. The literal "X=" followed by a field repeated twice, given three values, yields two
// records: the first with two values, the second with "X=" and the third.
void write_formatted(RecordSink& sink, std::span<const Item> layout, std::span<const Value> values,
                     const Statement& where) {
    RecordBuilder r{sink, where};
    ValueCursor cursor(values);
    for (;;) {
        // Tracks whether this pass used up a value; without that check a layout of literals alone
        // would restart forever.
        bool took_value = false;
        for (const Item& item : layout) {
            if (item.kind == ItemKind::literal) {
                const auto size = static_cast<int>(item.text.size());
                for (int n = 0; n < item.repeat; ++n)
                    std::memcpy(r.reserve(size), item.text.data(), item.text.size());
                continue;
            }
            if (item.kind == ItemKind::record_break) {
                // A break directly after another, or as the last item, produces an empty record,
                // because the final end() still sends what follows it.
                for (int n = 0; n < item.repeat; ++n) r.end();
                continue;
            }
            // A field: n of them, as long as values remain.
            for (int n = 0; n < item.repeat; ++n) {
                // Output stops at the first field that finds no value, so literals in front of
                // that field are still written, as are those behind the last field that got one.
                if (!cursor.remaining()) {
                    r.end();
                    return;
                }
                took_value = true;
                if (item.kind == ItemKind::fixed) {
                    // The value is taken before its columns are reserved, so a wrong type is
                    // reported ahead of a full record.
                    const double value = cursor.take_real(where);
                    fixed_field(value, item.width, item.digits, r.reserve(item.width));
                } else if (item.kind == ItemKind::integer) {
                    const std::int32_t value = cursor.take_integer(where);
                    integer_field(value, item.width, r.reserve(item.width));
                } else {
                    put_text_field(r, cursor.take_text(where), item.width);
                }
            }
        }
        if (!cursor.remaining()) break;
        // A layout without any field cannot take the values that remain.
        if (!took_value) layout_mismatch(where);
        r.end(); // layout restart
    }
    r.end();
}

void write_free(RecordSink& sink, std::span<const Value> items, const Statement& where) {
    RecordBuilder r{sink, where};
    auto number_field = [&](int width) -> char* {
        // A number is not split: when it does not fit, the record ends first and the number opens
        // the next one. The two parts of a complex are placed separately and may land in different
        // records.
        if (r.length + width > record_length) r.end();
        return r.reserve(width);
    };
    for (const Value& item : items) {
        switch (item.kind) {
        case Value::Kind::text: {
            // A long text runs on into the next record; no character is lost.
            std::string_view rest = item.text;
            while (!rest.empty()) {
                // A full record is sent only once more text is waiting, so a text that fills it
                // exactly leaves no empty record behind. From an empty record, 1500 characters go
                // out as 1024 and 476.
                if (r.length == record_length) r.end();
                const std::size_t k = std::min<std::size_t>(
                    rest.size(), static_cast<std::size_t>(record_length - r.length));
                std::memcpy(r.reserve(static_cast<int>(k)), rest.data(), k);
                rest.remove_prefix(k);
            }
            break;
        }
        case Value::Kind::integer:
            free_integer_field(item.integer, number_field(free_integer_width));
            break;
        case Value::Kind::real:
            free_real_field(item.re, number_field(free_real_width));
            break;
        case Value::Kind::complex:
            free_real_field(item.re, number_field(free_real_width));
            free_real_field(item.im, number_field(free_real_width));
            break;
        }
    }
    r.end();
}

// Fetches a single record and assigns targets in order, ending early when they run out. After a
// failure the targets of earlier fields already hold their new values.
ReadError read_formatted(RecordSource& source, std::span<const Item> layout,
                         std::initializer_list<Target> targets, const Statement& where) {
    char record[record_length];
    int length = 0;
    if (const ReadError e = source.get_record(record, length, where); e != ReadError::none) {
        return e;
    }
    // The columns of a field that the record holds; a field behind the end of
    // a short line reads blanks, which the field readers supply themselves.
    int column = 0;
    const Target* target = targets.begin();
    auto columns = [&](int width) {
        // Both ends are clamped to the record, yet column advances by the full width. With length
        // 10 and column 8, a width of 5 gives 2 characters and column 13; the next field gets an
        // empty view, which reads as 0 for a number.
        const int start = std::min(column, length);
        const int end = std::min(column + width, length);
        column += width;
        return std::string_view(record + start, static_cast<std::size_t>(end - start));
    };
    for (const Item& item : layout) {
        for (int n = 0; n < item.repeat; ++n) {
            if (item.kind == ItemKind::literal) {
                // Literal text is only stepped over, not compared with the record.
                column += static_cast<int>(item.text.size());
                continue;
            }
            if (item.kind == ItemKind::record_break) continue;
            if (target == targets.end()) return ReadError::none;
            const Target& t = *target++;
            ReadError e = ReadError::none;
            switch (item.kind) {
            case ItemKind::text: {
                if (t.kind != Target::Kind::text) layout_mismatch(where);
                const int width = item.width == 0 ? t.length : item.width;
                // The full width goes along with the possibly shorter view, because a field wider
                // than its target drops columns counted from the field's own start.
                read_text_field(columns(width), width, t.text, t.length);
                break;
            }
            case ItemKind::integer:
                if (t.kind != Target::Kind::integer) layout_mismatch(where);
                e = read_integer_field(columns(item.width), *t.integer);
                break;
            case ItemKind::fixed:
                if (t.kind != Target::Kind::real) layout_mismatch(where);
                e = read_real_field(columns(item.width), item.digits, *t.real);
                break;
            default:
                break;
            }
            if (e != ReadError::none) return e;
        }
    }
    return ReadError::none;
}

void read_formatted_or_report(RecordSource& source, std::span<const Item> layout,
                              std::initializer_list<Target> targets, const Statement& where) {
    const ReadError e = read_formatted(source, layout, targets, where);
    // The cases have no break: a raise that returned would run on into the next report.
    switch (e) {
    case ReadError::none:
        return;
    case ReadError::end_of_file:
        raise_system_error(read_error_text(e), where);
    case ReadError::system:
        // Relies on errno being untouched since get_record failed, which holds because
        // read_formatted returns that error at once.
        raise_system_error(errno, where);
    case ReadError::past_end_of_file:
        raise_report("IO", 16, read_error_text(e), where);
    case ReadError::bad_character:
        raise_report("IO", 17, read_error_text(e), where);
    case ReadError::integer_overflow:
        raise_report("IO", 18, read_error_text(e), where);
    case ReadError::real_range:
        raise_report("IO", 19, read_error_text(e), where);
    }
}

} // namespace textio
