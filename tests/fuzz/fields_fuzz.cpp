// The numeric fields on arbitrary doubles: Fw.d for every w from 1 to 40 and
// every d below w, the 25-column free-form real, Iw and the free-form integer.
//
// Each field is compared with one formed here from the digits of the exact
// decimal expansion (textio::ExactDecimal) by the rules of the fields:
// rounding half away from zero at d decimals or at the 16th significant digit,
// no sign on a value that rounds to zero, the zero in front of the point
// dropped when the form is one column too wide, asterisks when it still does
// not fit. The quick route of fixed_field and the exact route
// (exact_fixed_field) must both give those characters.
//
// The first eight bytes of the input give the double with those bits, a
// double of ordinary size made from them, a short binary fraction (so that
// the values the program meets and the exact halves are reached at once) and
// an integer.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "textio/exact_decimal.hpp"
#include "textio/fixed.hpp"
#include "textio/quick_fields.hpp"

namespace {

constexpr int max_width = 40;

std::string right_aligned(const std::string& form, int w) {
    if (static_cast<int>(form.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - form.size(), ' ') + form;
}

std::string special(double v, int w) {
    std::string s = std::signbit(v) ? "-" : "";
    s += std::isnan(v) ? "nan" : "inf";
    return right_aligned(s, w);
}

// The digits of places `top` down to `bottom` of the expansion, rounded half
// away from zero at `bottom`; a carry out of the front adds a digit.
std::string rounded_digits(const textio::ExactDecimal& x, int top, int bottom) {
    std::string digits;
    for (int place = top; place >= bottom; --place)
        digits.push_back(static_cast<char>('0' + (x.is_zero() ? 0 : x.digit(place))));
    if (!x.is_zero() && x.digit(bottom - 1) >= 5) {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
            digits[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            digits.insert(digits.begin(), '1');
        } else {
            ++digits[static_cast<std::size_t>(i)];
        }
    }
    return digits;
}

// Fw.d of a finite value without its width: sign, integer part ("0" when it
// is zero), point, d decimals.
std::string fixed_form(double v, const textio::ExactDecimal& x, int d) {
    // The decimals kept: d, or fewer when the 16th significant digit comes
    // first (negative: the units and more are cut too).
    const int leading = x.is_zero() ? 0 : x.leading_place();
    const int kept = x.is_zero() ? d : std::min(d, 15 - leading);
    std::string digits = rounded_digits(x, std::max(leading, 0), -kept);
    // Places -kept-1 down to -d are zeros (and places below 0 are decimals).
    for (int place = -kept - 1; place >= -d; --place) digits.push_back('0');
    // digits now holds places from its own top down to -d.
    const std::size_t decimals = static_cast<std::size_t>(d);
    std::string whole = digits.substr(0, digits.size() - decimals);
    const std::string fraction = digits.substr(digits.size() - decimals);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    const bool nonzero = !whole.empty() || fraction.find_first_not_of('0') != std::string::npos;
    const std::string sign = std::signbit(v) && nonzero ? "-" : "";
    return sign + (whole.empty() ? "0" : whole) + "." + fraction;
}

// Whether field[0, w) is the form in w columns: right-aligned, the zero in
// front of the point dropped when the form is one column too wide, asterisks
// when it still does not fit.
bool holds_form(const char* field, int w, std::string_view form) {
    static const std::string blanks(max_width, ' ');
    static const std::string asterisks(max_width, '*');
    const auto width = static_cast<std::size_t>(w);
    const std::size_t n = form.size();
    if (n == width + 1) {
        const std::size_t zero = form[0] == '-' ? 1 : 0;
        if (form[zero] == '0' && form[zero + 1] == '.') {
            return std::memcmp(field, form.data(), zero) == 0 &&
                   std::memcmp(field + zero, form.data() + zero + 1, n - zero - 1) == 0;
        }
    }
    if (n > width) return std::memcmp(field, asterisks.data(), width) == 0;
    return std::memcmp(field, blanks.data(), width - n) == 0 &&
           std::memcmp(field + width - n, form.data(), n) == 0;
}

std::string in_width(const std::string& form, int w) {
    if (static_cast<int>(form.size()) == w + 1) {
        const std::size_t zero = form[0] == '-' ? 1 : 0;
        if (form.compare(zero, 2, "0.") == 0) return form.substr(0, zero) + form.substr(zero + 1);
    }
    return right_aligned(form, w);
}

// The 25-column free-form real.
std::string free_real_reference(double v, const textio::ExactDecimal& x) {
    if (!std::isfinite(v)) return special(v, 25);
    int binary_exponent = 0;
    std::frexp(v, &binary_exponent);
    --binary_exponent; // v = m * 2^e with 1 <= m < 2
    const bool fixed_point = v == 0 || std::fabs(v) < 0x1p-1022 ||
                             (binary_exponent >= -11 && binary_exponent <= 18) ||
                             (binary_exponent == 19 && std::fabs(v) < 1000000.0);
    if (fixed_point) return in_width(fixed_form(v, x, 16), 25);
    int leading = x.leading_place();
    std::string digits = rounded_digits(x, leading, leading - 15);
    if (digits.size() > 16) { // 9.999...95 became 10.00...
        digits.pop_back();
        ++leading;
    }
    char exponent[8];
    std::snprintf(exponent, sizeof exponent, "%c%03d", leading < 0 ? '-' : '+', std::abs(leading));
    const std::string form = (std::signbit(v) ? "-" : "") + digits.substr(0, 1) + "." +
                             digits.substr(1) + "0D" + exponent;
    return right_aligned(form, 25);
}

std::string integer_reference(std::int32_t n, int w) {
    return right_aligned(std::to_string(n), w);
}

// Fw.d with w and d settled when the program is built: the program's layouts,
// and narrow fields where the zero is dropped and the asterisks come.
template <int w, int d>
void check_compiled_field(double v, const textio::ExactDecimal* x) {
    char field[w];
    textio::fixed_field<w, d>(v, field);
    const std::string_view got(field, static_cast<std::size_t>(w));
    if (x == nullptr)
        return fuzz::require(got == special(v, w), "compiled Fw.d of nan or inf", got);
    const std::string form = fixed_form(v, *x, d);
    if (!holds_form(field, w, form)) {
        char what[128];
        std::snprintf(what, sizeof what, "compiled F%d.%d of %.17g (%a): want [%s] got", w, d, v, v,
                      in_width(form, w).c_str());
        fuzz::fail(what, got);
    }
}

// A field whose w and d are settled when the program is built.
struct Field {
    int w;
    int d;
};

// x is the exact expansion of a finite v, null for not-a-number and infinity.
template <Field... fields>
void check_compiled_fields_of(double v, const textio::ExactDecimal* x) {
    (check_compiled_field<fields.w, fields.d>(v, x), ...);
}

void check_compiled_fields(double v, const textio::ExactDecimal* x) {
    check_compiled_fields_of<Field{15, 10}, Field{15, 8}, Field{10, 3}, Field{10, 2}, Field{9, 2},
                             Field{7, 2}, Field{4, 2}, Field{3, 1}, Field{2, 1}, Field{1, 0},
                             Field{18, 17}, Field{40, 17}>(v, x);
}

void check_value(double v) {
    char field[max_width];
    if (!std::isfinite(v)) {
        for (int w = 1; w <= max_width; ++w) {
            for (int d = 0; d < w; ++d) {
                textio::fixed_field(v, w, d, field);
                const std::string_view got(field, static_cast<std::size_t>(w));
                fuzz::require(got == special(v, w), "Fw.d of nan or inf", got);
            }
        }
        char free[25];
        textio::free_real_field(v, free);
        fuzz::require(std::string_view(free, 25) == special(v, 25), "free-form nan or inf");
        check_compiled_fields(v, nullptr);
        return;
    }
    const textio::ExactDecimal x(v);
    check_compiled_fields(v, &x);
    // Every width at every d up to 17 for the values of ordinary size, where
    // the quick route is taken. The exact route (more than 17 decimals, or a
    // value too large for the quick route) builds the expansion anew for
    // every field and is slow: it is checked at a few d, each in the widths
    // where the field changes form (the zero dropped, asterisks) and in the
    // program's widths; and on every width at one d chosen by the value.
    const double magnitude = std::fabs(v);
    const bool ordinary = magnitude == 0 || (magnitude > 1e-20 && magnitude < 1e16);
    const int exact_d = static_cast<int>(std::bit_cast<std::uint64_t>(v) % max_width);
    for (int d = 0; d < max_width; ++d) {
        const bool quick = ordinary && d <= 17;
        if (!quick && d > 2 && d != 10 && d != 16 && d != 17 && d != 18 && d != 25 &&
            d != exact_d && d != max_width - 1)
            continue;
        const std::string form = fixed_form(v, x, d);
        const int edge = static_cast<int>(form.size());
        for (int w = d + 1; w <= max_width; ++w) {
            const bool exact_too = d == exact_d || (w == 15 && d == 10);
            if (!quick && !exact_too && w > d + 3 && w != edge - 1 && w != edge && w != 15 &&
                w != 25 && w != max_width)
                continue;
            textio::fixed_field(v, w, d, field);
            if (!holds_form(field, w, form)) {
                char what[128];
                std::snprintf(what, sizeof what, "F%d.%d of %.17g (%a): want [%s] got", w, d, v, v,
                              in_width(form, w).c_str());
                fuzz::fail(what, std::string_view(field, static_cast<std::size_t>(w)));
            }
            if (exact_too) {
                textio::exact_fixed_field(v, w, d, field);
                fuzz::require(holds_form(field, w, form), "exact route of Fw.d",
                              std::string_view(field, static_cast<std::size_t>(w)));
            }
        }
    }
    char free[25];
    textio::free_real_field(v, free);
    const std::string want = free_real_reference(v, x);
    if (std::string_view(free, 25) != want) {
        char what[128];
        std::snprintf(what, sizeof what, "free-form real of %.17g (%a): want [%s] got", v, v,
                      want.c_str());
        fuzz::fail(what, std::string_view(free, 25));
    }
}

// Iw with w settled when the program is built: the program's widths, and the
// narrow and wide ends.
template <int w>
void check_compiled_integer(std::int32_t n) {
    char field[w];
    textio::integer_field<w>(n, field);
    const std::string_view got(field, static_cast<std::size_t>(w));
    fuzz::require(got == integer_reference(n, w), "compiled Iw", got);
}

void check_integer(std::int32_t n) {
    check_compiled_integer<1>(n);
    check_compiled_integer<2>(n);
    check_compiled_integer<4>(n);
    check_compiled_integer<5>(n);
    check_compiled_integer<10>(n);
    check_compiled_integer<11>(n);
    check_compiled_integer<12>(n);
    char field[40];
    for (int w = 1; w <= 12; ++w) {
        textio::integer_field(n, w, field);
        fuzz::require(std::string_view(field, static_cast<std::size_t>(w)) ==
                          integer_reference(n, w),
                      "Iw", std::string_view(field, static_cast<std::size_t>(w)));
    }
    textio::free_integer_field(n, field);
    fuzz::require(std::string_view(field, 12) == integer_reference(n, 12), "free-form integer");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, data, 8);
    check_value(std::bit_cast<double>(bits));
    // Ordinary sizes: 53 bits scaled by 2^-80 .. 2^47.
    const auto significand = static_cast<double>(bits >> 11);
    const int scale = static_cast<int>(bits & 0x7f) - 80;
    check_value(std::ldexp((bits & 0x400) != 0 ? -significand : significand, scale));
    // Short binary fractions: exact halves at a few decimals.
    const auto small = static_cast<std::int16_t>(bits >> 16);
    check_value(std::ldexp(static_cast<double>(small), -static_cast<int>((bits >> 32) % 24)));
    check_integer(static_cast<std::int32_t>(bits));
    return 0;
}
