/*
 * Builds an SVG document by appending to one string. The constructor writes the head, the title
 * and the white ground; each drawing call adds its markup at the end, so later shapes paint over
 * earlier ones. Titles and text are escaped, but attributes and raw markup go in as given and must
 * be well-formed already. finish() closes the root element and comes last.
 */
#include "plot/svg.hpp"

#include <algorithm>

#include "plot/text.hpp"

namespace kolva_plot::svg {

std::string num(double value) {
    return fixed(value, 2);
}

std::string title_attributes(std::string_view title, double x, double width) {
    const std::size_t characters = utf8_characters(title);
    // Capitals and digits of a bold face are about 0.7 of the size wide.
    const double room = 2 * std::min(x, width - x) - 24;
    // The room is twice the distance to the nearer edge, less 12 pixels a side. At x = 320 of 640
    // it is 616: 60 characters get 616 / 43.2, written 14.3, while 45 or fewer keep 19. An empty
    // title divides by zero, which gives infinity, and so 19 too.
    const double size = std::min(19.0, room / (0.72 * static_cast<double>(characters)));
    return "text-anchor=\"middle\" font-size=\"" + fixed(size, 1) + "\" font-weight=\"bold\"";
}

Document::Document(int width, int height, std::string_view title) {
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    s_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
         "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\">\n"
         "<title>" +
         xml_text(title) +
         "</title>\n"
         "<rect width=\"" +
         w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
    s_.reserve(32768); // most plots fit, so the text is seldom moved
}

void Document::line(double x1, double y1, double x2, double y2, std::string_view attributes) {
    s_ += "<line x1=\"";
    // Appended in place, which spares a temporary string for each coordinate.
    append_fixed(s_, x1, 2);
    s_ += "\" y1=\"";
    append_fixed(s_, y1, 2);
    s_ += "\" x2=\"";
    append_fixed(s_, x2, 2);
    s_ += "\" y2=\"";
    append_fixed(s_, y2, 2);
    s_ += "\" ";
    s_ += attributes;
    s_ += "/>\n";
}

void Document::circle(double cx, double cy, double r, std::string_view attributes) {
    s_ += "<circle cx=\"";
    append_fixed(s_, cx, 2);
    s_ += "\" cy=\"";
    append_fixed(s_, cy, 2);
    s_ += "\" r=\"";
    append_fixed(s_, r, 2);
    s_ += "\" ";
    s_ += attributes;
    s_ += "/>\n";
}

void Document::path(const Points& points, bool closed, std::string_view attributes) {
    s_ += closed ? "<polygon " : "<polyline ";
    s_ += attributes;
    s_ += " points=\"";
    for (std::size_t i = 0; i < points.size(); ++i) {
        // A blank goes between points only, as in "1.00,2.00 3.00,4.00".
        if (i) s_ += ' ';
        append_fixed(s_, points[i].first, 2);
        s_ += ',';
        append_fixed(s_, points[i].second, 2);
    }
    s_ += "\"/>\n";
}

void Document::text(double x, double y, std::string_view text, std::string_view attributes) {
    s_ += "<text x=\"";
    append_fixed(s_, x, 2);
    s_ += "\" y=\"";
    append_fixed(s_, y, 2);
    s_ += "\" ";
    s_ += attributes;
    s_ += '>';
    s_ += xml_text(text);
    s_ += "</text>\n";
}

void Document::raw(std::string_view markup) {
    s_ += markup;
}

// Moves the text out instead of copying it, so the document is spent afterwards: call this once,
// after all drawing.
std::string Document::finish() {
    s_ += "</svg>\n";
    return std::move(s_);
}

} // namespace kolva_plot::svg
