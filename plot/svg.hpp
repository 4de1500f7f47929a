// A small writer of SVG documents: the elements the plots use, with every
// coordinate written with two decimals.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kolva_plot::svg {

using Points = std::vector<std::pair<double, double>>;

class Document {
public:
    // An SVG of width x height user units (pixels at 96 dpi) on a white ground.
    Document(int width, int height, std::string_view title);

    // A line from (x1, y1) to (x2, y2); `attributes` such as
    // R"(stroke="#999" stroke-width="1")".
    void line(double x1, double y1, double x2, double y2, std::string_view attributes);
    void circle(double cx, double cy, double r, std::string_view attributes);
    // A polyline, or a polygon when closed.
    void path(const Points& points, bool closed, std::string_view attributes);
    // Text at (x, y) (the baseline); `text` is escaped.
    void text(double x, double y, std::string_view text, std::string_view attributes);
    // Raw markup, for groups.
    void raw(std::string_view markup);

    // The finished document.
    std::string finish();

private:
    std::string s_;
};

// The attributes of a bold title centred at x: 19 pixels high, smaller when
// a long directory name would not fit between x and the nearer edge.
std::string title_attributes(std::string_view title, double x, double width);

// A number for an attribute: two decimals.
std::string num(double value);

} // namespace kolva_plot::svg
