#include "plot/svg.hpp"

#include <algorithm>

#include "plot/text.hpp"

namespace kolva_plot::svg {

std::string num(double value) {
    return fixed(value, 2);
}

std::string title_attributes(std::string_view title, double x, double width) {
    std::size_t characters = 0;
    for (const char c : title) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // Capitals and digits of a bold face are about 0.7 of the size wide.
    const double room = 2 * std::min(x, width - x) - 24;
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
}

void Document::line(double x1, double y1, double x2, double y2, std::string_view attributes) {
    s_ += "<line x1=\"";
    s_ += num(x1);
    s_ += "\" y1=\"";
    s_ += num(y1);
    s_ += "\" x2=\"";
    s_ += num(x2);
    s_ += "\" y2=\"";
    s_ += num(y2);
    s_ += "\" ";
    s_ += attributes;
    s_ += "/>\n";
}

void Document::circle(double cx, double cy, double r, std::string_view attributes) {
    s_ += "<circle cx=\"";
    s_ += num(cx);
    s_ += "\" cy=\"";
    s_ += num(cy);
    s_ += "\" r=\"";
    s_ += num(r);
    s_ += "\" ";
    s_ += attributes;
    s_ += "/>\n";
}

void Document::path(const Points& points, bool closed, std::string_view attributes) {
    s_ += closed ? "<polygon " : "<polyline ";
    s_ += attributes;
    s_ += " points=\"";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i) s_ += ' ';
        s_ += num(points[i].first);
        s_ += ',';
        s_ += num(points[i].second);
    }
    s_ += "\"/>\n";
}

void Document::text(double x, double y, std::string_view text, std::string_view attributes) {
    s_ += "<text x=\"";
    s_ += num(x);
    s_ += "\" y=\"";
    s_ += num(y);
    s_ += "\" ";
    s_ += attributes;
    s_ += '>';
    s_ += xml_text(text);
    s_ += "</text>\n";
}

void Document::raw(std::string_view markup) {
    s_ += markup;
}

std::string Document::finish() {
    s_ += "</svg>\n";
    return std::move(s_);
}

} // namespace kolva_plot::svg
