/*
 * Builds an SVG document as one growing string. The constructor writes the opening tag and a white
 * background, the drawing methods append elements, and finish returns the text with the closing
 * tag. Later elements cover earlier ones, so the order of calls is the stacking order.
 */
#pragma once

#include <cstdio>
#include <string>

namespace zp
{

/** Just enough SVG for the documentation's figures: shapes and text appended to one document. */
class Svg
{
public:
    Svg (int width, int height)
    {
        text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string (width) + "\" height=\""
             + std::to_string (height) + "\" viewBox=\"0 0 " + std::to_string (width) + " " + std::to_string (height)
             + "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"12\">\n"
             + "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    }

    // Coordinates keep one decimal, so 185.98 becomes 186.0; snprintf cuts off anything beyond the
    // buffer.
    static std::string number (double v)
    {
        char buffer[32];
        std::snprintf (buffer, sizeof (buffer), "%.1f", v);
        return buffer;
    }

    void rect (double x, double y, double w, double h, const std::string& fill, const std::string& stroke = "#444444")
    {
        text += "<rect x=\"" + number (x) + "\" y=\"" + number (y) + "\" width=\"" + number (w) + "\" height=\"" + number (h)
              + "\" fill=\"" + fill + "\" stroke=\"" + stroke + "\"/>\n";
    }

    // An empty dash leaves the attribute out, which gives a solid line.
    void line (double x1, double y1, double x2, double y2, const std::string& stroke, double width = 1.0,
               const std::string& dash = {})
    {
        text += "<line x1=\"" + number (x1) + "\" y1=\"" + number (y1) + "\" x2=\"" + number (x2) + "\" y2=\"" + number (y2)
              + "\" stroke=\"" + stroke + "\" stroke-width=\"" + number (width) + "\""
              + (dash.empty() ? std::string() : " stroke-dasharray=\"" + dash + "\"") + "/>\n";
    }

    // Takes points as ready-made "x,y" pairs separated by spaces and inserts them unchanged.
    void polyline (const std::string& points, const std::string& stroke, double width, const std::string& dash = {})
    {
        text += "<polyline fill=\"none\" stroke=\"" + stroke + "\" stroke-width=\"" + number (width) + "\""
              + (dash.empty() ? std::string() : " stroke-dasharray=\"" + dash + "\"") + " points=\"" + points + "\"/>\n";
    }

    // The content is escaped but extra goes into the tag as it is, so it must begin with a space
    // and hold well-formed attributes.
    void label (double x, double y, const std::string& content, const std::string& anchor = "start",
                const std::string& extra = {})
    {
        text += "<text x=\"" + number (x) + "\" y=\"" + number (y) + "\" text-anchor=\"" + anchor + "\"" + extra + ">"
              + escape (content) + "</text>\n";
    }

    // Leaves the stored text open, so more can be drawn and finish called again.
    std::string finish() const { return text + "</svg>\n"; }

private:
    // Quotes stay as they are, which is valid because the result is placed between tags and not
    // inside an attribute.
    static std::string escape (const std::string& s)
    {
        std::string out;

        for (const auto c : s)
        {
            switch (c)
            {
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '&': out += "&amp;"; break;
                default: out += c; break;
            }
        }

        return out;
    }

    std::string text;
};

} // namespace zp
