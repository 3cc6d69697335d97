// The bytes of a ".vid" frame video: version 1, size, pixel bits, a key frame, frames of run-length
// coded changes with their update rectangles, and the table of frame ranges. Shared by the skin
// generator and the tests.
#pragma once

#include "picture/pig_bitmap.h"

#include <cstdint>
#include <vector>

namespace vid_writer
{

struct Frame
{
    std::vector<uint16_t> codes;
    std::vector<uint32_t> pixels;
    PIG_Rectangle update;
};

struct Range
{
    int32_t first;
    int32_t end;
};

inline void Int(std::vector<uint8_t>& bytes, int32_t value)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

// A video whose key frame holds w x h pixels of bits (16 or 32) each, then the frames and ranges.
inline std::vector<uint8_t> MakeVid(int32_t w, int32_t h, int32_t bits, const std::vector<uint32_t>& key,
                                    const std::vector<Frame>& frames, const std::vector<Range>& ranges)
{
    std::vector<uint8_t> b;
    Int(b, 1);
    Int(b, w);
    Int(b, h);
    Int(b, bits);
    Int(b, int32_t(frames.size()));
    auto pixel = [&](uint32_t p)
    {
        for (int i = 0; i < bits / 8; ++i) b.push_back(uint8_t(p >> (8 * i)));
    };
    for (uint32_t p : key) pixel(p);
    for (const Frame& f : frames)
    {
        Int(b, int32_t(f.codes.size()));
        for (uint16_t c : f.codes) b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8)});
        Int(b, int32_t(f.pixels.size()));
        for (uint32_t p : f.pixels) pixel(p);
        Int(b, f.update.left);
        Int(b, f.update.top);
        Int(b, f.update.right);
        Int(b, f.update.bottom);
    }
    Int(b, int32_t(ranges.size()));
    for (const Range& r : ranges)
    {
        Int(b, r.first);
        Int(b, r.end);
    }
    return b;
}

// As above with count ranges that each cover the key frame and every frame.
inline std::vector<uint8_t> MakeVid(int32_t w, int32_t h, int32_t bits, const std::vector<uint32_t>& key,
                                    const std::vector<Frame>& frames, int32_t count = 1)
{
    return MakeVid(w, h, bits, key, frames,
                   std::vector<Range>(size_t(count), Range{0, int32_t(frames.size()) + 1}));
}

} // namespace vid_writer
