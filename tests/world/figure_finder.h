// The world's figures found on a picture: the pixels in any of the figures' flat colours (skin,
// clothes, hair), in 4-connected pieces, and the pieces whose boxes come within a few pixels of each
// other joined into one figure. A figure on screen is more than one piece where the face picture's
// filtering blends skin into hair along a seam, or where a small label crosses it. Free of GoogleTest.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <vector>

// The seam between two pieces of one figure, at most (pixels); no join at all; the least figure.
inline constexpr int32_t kFigureGap = 3;
inline constexpr int32_t kFigureNoJoin = -1;
inline constexpr int32_t kFigureMinimum = 8;

struct FigureBox
{
    int32_t left = 0, top = 0, right = -1, bottom = -1; // inclusive
    int32_t pixels = 0;
    int32_t width() const { return right - left + 1; }
    int32_t height() const { return bottom - top + 1; }
};

// The figures of the picture, in the order of their first pixel (row by row), each with a piece of
// at least minimum pixels (specks alone, such as a text's edges, are no figure); label holds each pixel's
// figure (-1 outside every figure). colourAt(x, y) gives the pixel's red, green and blue; a pixel belongs to
// a figure when each channel lies within tolerance of one of the colours; pieces whose boxes lie at most gap
// pixels apart form one figure (none join with kFigureNoJoin: the figures are then the 4-connected regions).
template <typename ColourAt>
std::vector<FigureBox> FindFigures(int32_t width, int32_t height, ColourAt colourAt,
                                   const std::vector<std::array<uint8_t, 3>>& colours, int32_t tolerance,
                                   int32_t gap, int32_t minimum, std::vector<int32_t>& label)
{
    const size_t count = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    label.assign(count, -1);
    std::vector<uint8_t> inside(count, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const auto p = colourAt(x, y);
            for (const auto& c : colours)
                if (std::abs(int32_t(p[0]) - int32_t(c[0])) <= tolerance &&
                    std::abs(int32_t(p[1]) - int32_t(c[1])) <= tolerance &&
                    std::abs(int32_t(p[2]) - int32_t(c[2])) <= tolerance)
                {
                    inside[size_t(y) * size_t(width) + size_t(x)] = 1;
                    break;
                }
        }
    // The pieces.
    std::vector<FigureBox> pieces;
    std::vector<size_t> stack;
    for (size_t start = 0; start < count; ++start)
    {
        if (!inside[start] || label[start] >= 0) continue;
        const int32_t piece = int32_t(pieces.size());
        FigureBox box{width, height, -1, -1, 0};
        label[start] = piece;
        stack.assign(1, start);
        while (!stack.empty())
        {
            const size_t i = stack.back();
            stack.pop_back();
            const int32_t x = int32_t(i % size_t(width)), y = int32_t(i / size_t(width));
            ++box.pixels;
            box.left = std::min(box.left, x), box.right = std::max(box.right, x);
            box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
            const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& [nx, ny] : next)
            {
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                const size_t j = size_t(ny) * size_t(width) + size_t(nx);
                if (inside[j] && label[j] < 0) label[j] = piece, stack.push_back(j);
            }
        }
        pieces.push_back(box);
    }
    // Pieces that come within the gap of each other join, until no two figures do.
    std::vector<int32_t> owner(pieces.size());
    std::iota(owner.begin(), owner.end(), 0);
    std::vector<FigureBox> joined = pieces;
    std::vector<int32_t> largest(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) largest[i] = pieces[i].pixels;
    const auto near = [&](const FigureBox& a, const FigureBox& b)
    {
        return a.left - gap - 1 <= b.right && b.left - gap - 1 <= a.right && a.top - gap - 1 <= b.bottom &&
               b.top - gap - 1 <= a.bottom;
    };
    for (bool changed = gap >= 0; changed;)
    {
        changed = false;
        for (size_t a = 0; a < joined.size(); ++a)
            for (size_t b = a + 1; b < joined.size(); ++b)
            {
                if (owner[a] != int32_t(a) || owner[b] != int32_t(b) || !near(joined[a], joined[b])) continue;
                FigureBox& into = joined[a];
                const FigureBox& from = joined[b];
                into.left = std::min(into.left, from.left), into.right = std::max(into.right, from.right);
                into.top = std::min(into.top, from.top), into.bottom = std::max(into.bottom, from.bottom);
                into.pixels += from.pixels;
                largest[a] = std::max(largest[a], largest[b]);
                for (int32_t& o : owner)
                    if (o == int32_t(b)) o = int32_t(a);
                changed = true;
            }
    }
    // Figures numbered by their first pixel; small ones left out.
    std::vector<int32_t> number(pieces.size(), -1);
    std::vector<FigureBox> figures;
    for (size_t i = 0; i < count; ++i)
    {
        if (label[i] < 0) continue;
        const int32_t root = owner[size_t(label[i])];
        if (number[size_t(root)] == -1)
        {
            number[size_t(root)] = largest[size_t(root)] >= minimum ? int32_t(figures.size()) : -2;
            if (number[size_t(root)] >= 0) figures.push_back(joined[size_t(root)]);
        }
        label[i] = std::max(number[size_t(root)], -1);
    }
    return figures;
}
