// Rasterises one SVG icon of the installed icon set (librsvg and cairo, kept to svg_icon.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace svg_icon
{

struct Ink
{
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Draws the SVG text into size x size pixels, its "currentColor" replaced by the ink's colour and
// the whole scaled by the ink's alpha; strokeWidth, when above 0, replaces the icon's stroke width
// (in the icon's own units). Fills pixels with straight (not premultiplied) B, G, R, A bytes, top
// row first. False with the reason in error when the text is no SVG that librsvg can draw.
bool Rasterise(const std::string& svg, int size, Ink ink, double strokeWidth, std::vector<uint8_t>& pixels,
               std::string& error);

} // namespace svg_icon
