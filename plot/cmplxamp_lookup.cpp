/*
 * Finds the amplitude file in a directory by listing it and matching names without regard to ASCII
 * case, preferring the exact spelling, and throws PlotError when there is none.
 */
#include "plot/cmplxamp_lookup.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "plot/plot_error.hpp"
#include "str/ascii.hpp"

namespace kolva_plot {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view wanted = "CMPLXAMP.TXT";

bool is_case_variant(std::string_view name) {
    // Only `a` is folded, so `wanted` must stay upper case; the four-iterator form also rejects
    // names of another length.
    return std::equal(name.begin(), name.end(), wanted.begin(), wanted.end(),
                      [](char a, char b) { return kolva::upper_ascii(a) == b; });
}

} // namespace

fs::path cmplxamp_in(const fs::path& dir) {
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (is_case_variant(name)) names.push_back(name);
    }
    // Whatever stands under a name counts, as it does for kolva: a link, a
    // directory or a FIFO there is what the read then reports.
    if (ec) {
        // A second error code keeps the listing failure in `ec` for the message below.
        std::error_code exists_ec;
        if (fs::exists(fs::symlink_status(dir / wanted, exists_ec))) return dir / wanted;
        throw PlotError{dir.string() + ": cannot list the directory: " + ec.message()};
    }
    if (names.empty()) {
        throw PlotError{dir.string() + ": no CMPLXAMP.TXT in this directory (kolva writes it " +
                        "there at the end of a successful run)"};
    }
    if (std::find(names.begin(), names.end(), wanted) != names.end()) return dir / wanted;
    // Listing order is unspecified, so the smallest name makes the choice repeatable:
    // "Cmplxamp.txt" wins over "cmplxamp.txt".
    return dir / *std::min_element(names.begin(), names.end());
}

} // namespace kolva_plot
