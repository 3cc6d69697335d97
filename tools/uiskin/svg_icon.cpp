/*
 * Turns SVG text into straight-alpha pixels by editing the text first and drawing it afterwards.
 * Stroke width and colour are replaced as plain strings, librsvg renders the result onto a cairo
 * surface, and the surface is then converted pixel by pixel. The caller's pixels are changed only
 * after drawing has succeeded.
 */
#include "svg_icon.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdio>

namespace svg_icon
{

namespace
{

// Sets every stroke-width="..." attribute to the value.
std::string WithStrokeWidth(std::string svg, double width)
{
    char value[32];
    std::snprintf(value, sizeof value, "%.3g", width);
    const std::string key = "stroke-width=\"";
    // The search resumes at the value just written, so a new value of another length than the old
    // one does no harm.
    for (size_t at = svg.find(key); at != std::string::npos; at = svg.find(key, at))
    {
        at += key.size();
        const size_t end = svg.find('"', at);
        if (end == std::string::npos) break;
        svg.replace(at, end - at, value);
    }
    return svg;
}

std::string WithColour(std::string svg, Ink ink)
{
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", ink.r, ink.g, ink.b);
    const std::string key = "currentColor";
    // The 7 is the length of "#rrggbb", which steps past the inserted colour.
    for (size_t at = svg.find(key); at != std::string::npos; at = svg.find(key, at + 7))
        svg.replace(at, key.size(), colour);
    return svg;
}

} // namespace

bool Rasterise(const std::string& svg, int size, Ink ink, double strokeWidth, std::vector<uint8_t>& pixels,
               std::string& error)
{
    const std::string text = WithColour(strokeWidth > 0.0 ? WithStrokeWidth(svg, strokeWidth) : svg, ink);
    GError* failure = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), gsize(text.size()), &failure);
    if (!handle)
    {
        error = failure ? failure->message : "not an SVG document";
        if (failure) g_error_free(failure);
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    // The document is scaled to fit this square, whatever its own size.
    const RsvgRectangle viewport{0.0, 0.0, double(size), double(size)};
    const gboolean drawn = rsvg_handle_render_document(handle, cr, &viewport, &failure);
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!drawn)
    {
        error = failure ? failure->message : "cannot draw the SVG document";
        if (failure) g_error_free(failure);
        cairo_surface_destroy(surface);
        return false;
    }
    // Pending drawing must reach the memory before it is read directly.
    cairo_surface_flush(surface);
    // Cairo's ARGB32 is premultiplied, one 32-bit word per pixel in native order.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Cairo chooses the row length, which may be more than size * 4 bytes.
    const int stride = cairo_image_surface_get_stride(surface);
    pixels.assign(size_t(size) * size_t(size) * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const uint32_t word = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            const uint32_t a = word >> 24;
            // Clear pixels keep the zeros from assign, and the division by a below never sees 0.
            if (!a) continue;
            uint8_t* out = &pixels[(size_t(y) * size_t(size) + size_t(x)) * 4];
            // Undoes the premultiplication with rounding: c = 64 at a = 128 gives (16320 + 64) /
            // 128 = 128. The cap keeps a channel that exceeds its alpha from wrapping round in the
            // byte.
            const auto straight = [a](uint32_t c) { return uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
            out[0] = straight(word & 0xFF);
            out[1] = straight(word >> 8 & 0xFF);
            out[2] = straight(word >> 16 & 0xFF);
            // The colour text has no alpha, so the ink's is applied here: a = 128 with ink.a = 150
            // gives (19200 + 127) / 255 = 75.
            out[3] = uint8_t((a * ink.a + 127) / 255);
        }
    cairo_surface_destroy(surface);
    return true;
}

} // namespace svg_icon
