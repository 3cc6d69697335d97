/*
 * Turns GIF data into colour indices frame by frame and copies the first frame into a 32-bit
 * bitmap. PIG_GIF_Load walks the blocks twice: the first pass counts the images and finds the
 * largest sides, the second decodes into one buffer sized from them and hands the frames to a
 * callback. PIG_GIF_DecodeLZW keeps its code table at the front of that same buffer. Picture_Read
 * accepts a file only when the load returns a positive number, by which time GIF_OnFrame has
 * already filled the bitmap.
 */
#include "picture/pig_picture_gif.h"

#include <cstring>
#include <new>

RTTI_DEFINE_CLASS(PIG_PictureGIF, "PIG_PictureGIF", PIG_Picture)

namespace
{
// Codes are at most 12 bits wide, so 4096 entries cover them. An entry packs the prefix code in
// bits 0 to 11, the string length minus one in bits 12 to 23 and the last index above: 0x01001001
// is prefix 1, length 2, last index 1.
constexpr uint32_t kTableSize = 4096;

inline uint32_t Prefix(uint32_t e)
{
    return e & 0xFFF;
}
inline uint32_t LengthMinusOne(uint32_t e)
{
    return (e >> 12) & 0xFFF;
}
inline uint32_t Last(uint32_t e)
{
    return e >> 24;
}

// Skips sub-blocks up to and past the zero length; false when they run past the limit.
bool SkipSubBlocks(const uint8_t*& p, const uint8_t* limit)
{
    for (;;)
    {
        if (p >= limit) return false;
        const uint8_t n = *p++;
        if (!n) return true;
        // Compared as a distance before p moves, so p cannot leave the data.
        if (limit - p < n) return false;
        p += n;
    }
}
} // namespace

int32_t PIG_GIF_DecodeLZW(const uint8_t** cursor, int64_t* remaining, uint8_t* output, uint8_t* outputEnd,
                          uint32_t* table)
{
    const uint8_t* p = *cursor;
    int64_t left = *remaining;
    if (left < 1 || left - 1 <= 2 || p[1] == 0) return -4;
    const int32_t s = p[0];
    if (s < 2 || s > 8) return -3;
    ++p;
    --left;
    const uint32_t clear = 1u << s, end = clear + 1;
    // next starts on the end code, not behind it: the first code after a clear has no predecessor
    // and uses up that slot. With s = 2, clear is 4, end is 5 and the first real entry is 6.
    uint32_t width = uint32_t(s) + 1, next = clear + 1;
    uint32_t acc = 0, bits = 0, blockLeft = 0;
    int32_t result = 0;
    bool first = true;
    uint32_t previous = 0, previousLength = 0;
    uint8_t* out = output;
    for (;;)
    {
        // Next code, least significant bit first across the sub-blocks.
        bool ended = false;
        // Fewer than width bits are held when a byte is added, so acc stays within 11 + 8 = 19
        // bits.
        while (bits < width)
        {
            if (!blockLeft)
            {
                if (left <= 0)
                {
                    result = -4;
                    goto done;
                }
                blockLeft = *p++;
                --left;
                if (!blockLeft)
                {
                    ended = true;
                    --p; // rest on the zero length
                    ++left;
                    break;
                }
            }
            if (left <= 0)
            {
                result = -4;
                goto done;
            }
            acc |= uint32_t(*p++) << bits;
            --left;
            --blockLeft;
            bits += 8;
        }
        if (ended)
        {
            result = 0;
            break;
        }
        const uint32_t code = acc & ((1u << width) - 1);
        acc >>= width;
        bits -= width;
        if (first)
        {
            if (code != clear) return -2;
            first = false;
            for (uint32_t i = 0; i <= clear; ++i) table[i] = 0;
            continue;
        }
        if (code == clear)
        {
            width = uint32_t(s) + 1;
            next = clear + 1;
            previousLength = 0;
            continue;
        }
        if (code == end)
        {
            // Step over the rest of the sub-block; a clean end needs the zero length right behind
            // it.
            p += blockLeft;
            left -= blockLeft;
            result = (left > 0 && *p == 0) ? 1 : -1;
            break;
        }
        const bool grow = next < kTableSize;
        if (grow)
        {
            // The new entry is the previous string plus one index that is not known until the
            // current code has been unrolled, so only prefix and length go in now.
            table[next] = (previous & 0xFFF) | ((previousLength ? previousLength - 1 : 0) << 12);
            // The width grows once the slot being filled is the last one it can address: at width
            // 3 that is slot 7, and the next code is read with 4 bits. It stops at 12.
            if (next == (1u << width) - 1 && next < 4095) ++width;
        }
        if (grow && code > next)
        {
            result = -5;
            break;
        }
        // A code equal to next names the entry still being built: the previous string followed by
        // its own first index. With s = 2 the codes 4, 1, 6 clear the table, write 1, then meet 6
        // while next is 6, so source is 1, total is 2 and 1 1 is written.
        const bool repeat = grow && code == next;
        const uint32_t source = repeat ? previous : code;
        const uint32_t length = source < clear ? 1 : LengthMinusOne(table[source]) + 1;
        const uint32_t total = length + (repeat ? 1 : 0);
        // A string too long for the room left is dropped whole; out and next stay put and reading
        // goes on.
        if (uint64_t(outputEnd - out) < total)
        {
            previous = code;
            previousLength = total;
            continue;
        }
        uint32_t c = source;
        uint8_t* w = out + length - 1;
        // Prefix links lead from the last index to the first, so the string is written backwards.
        // Counting i as well as testing for a root keeps the writes within length bytes.
        for (uint32_t i = 1; i < length && c >= clear; ++i)
        {
            *w-- = uint8_t(Last(table[c]));
            c = Prefix(table[c]);
        }
        const uint8_t firstIndex = uint8_t(c < clear ? c : 0);
        *w = firstIndex;
        out += length;
        if (repeat) *out++ = firstIndex;
        if (grow)
        {
            table[next] = (table[next] & 0x00FFFFFFu) | uint32_t(firstIndex) << 24;
            // The length field held the previous string's length minus one; the new string is one
            // longer.
            table[next] += 1u << 12;
            if (!previousLength) table[next] &= 0xFF000FFFu; // first code after a clear: unused entry
            ++next;
        }
        previous = code;
        previousLength = total;
    }
done:
    *cursor = p;
    *remaining = left;
    return result;
}

int64_t PIG_GIF_Load(const uint8_t* data, int64_t length, PIG_GIF_FrameCallback onFrame,
                     PIG_GIF_ExtensionCallback onExtension, void* user, int64_t skip)
{
    if (!data || length < 14 || (std::memcmp(data, "GIF87a", 6) && std::memcmp(data, "GIF89a", 6)) ||
        skip < 0 || !onFrame)
        return 0;
    const uint8_t flags = data[10];
    const int64_t globalCount = (flags & 0x80) ? int64_t(2) << (flags & 7) : 0;
    if (length - 13 - 3 * globalCount <= 0) return 0;
    const uint8_t* start = data + 13 + 3 * globalCount;
    const uint8_t* limit = data + length - 1; // the last byte is held back

    // Counting walk.
    int64_t count = 0;
    int32_t maxW = 0, maxH = 0;
    bool trailer = false;
    for (const uint8_t* p = start; p <= limit;)
    {
        const uint8_t b = *p++;
        if (b == 0x3B)
        {
            trailer = true;
            break;
        }
        if (b == 0x2C)
        {
            if (limit - p < 9) break;
            const int64_t local = (p[8] & 0x80) ? int64_t(2) << (p[8] & 7) : 0;
            if (limit - p - 9 < 3 * local || (!local && !globalCount)) break;
            // The largest width and height are taken separately: frames of 10 x 4 and 3 x 20
            // reserve 10 x 20 = 200 indices, enough for either. The decoding walk follows the same
            // steps, so it meets no image that was not measured here.
            const int32_t w = PIG_ReadU16LE(p + 4), h = PIG_ReadU16LE(p + 6);
            if (w > maxW) maxW = w;
            if (h > maxH) maxH = h;
            ++count;
            p += 9 + 3 * local;
            if (p >= limit) break;
            ++p; // minimum code size
        }
        else if (b == 0x21)
        {
            if (p >= limit) break;
            ++p;
        }
        if (!SkipSubBlocks(p, limit)) break;
    }
    // The sign carries the missing trailer through to the return value.
    if (!trailer) count = -count;

    const int64_t pixels = int64_t(maxW) * int64_t(maxH);
    // Frames that no bitmap may hold are not decoded.
    if (pixels == 0 || skip >= (count < 0 ? -count : count) || !PIG_IsBitmapSizeAllowed(maxW, maxH)) return 0;
    uint8_t* buffer = new (std::nothrow) uint8_t[size_t(kTableSize * 4 + pixels + 2)];
    if (!buffer) return 0;
    uint32_t* table = reinterpret_cast<uint32_t*>(buffer);
    uint8_t* indices = buffer + kTableSize * 4;

    int64_t index = -1;
    const uint8_t* control = nullptr;
    for (const uint8_t* p = start; p <= limit;)
    {
        const uint8_t b = *p++;
        if (b == 0x3B) break;
        if (b == 0x21)
        {
            if (p >= limit) break;
            const uint8_t label = *p;
            // control points at the flag byte, with the delay at 1 and 2 and the transparent index
            // at 3, which makes six bytes from the label on. It applies to the next image and is
            // dropped after it.
            if (label == 0xF9 && limit - p >= 6 && p[1] >= 4)
                control = p + 2;
            else if (label == 0xFF && onExtension)
                onExtension(user, p, limit - p);
            ++p;
        }
        else if (b == 0x2C)
        {
            ++index;
            if (limit - p < 9)
            {
                --index;
                break;
            }
            const uint8_t* desc = p;
            const int64_t local = (desc[8] & 0x80) ? int64_t(2) << (desc[8] & 7) : 0;
            const uint8_t* palette = local ? desc + 9 : (globalCount ? data + 13 : nullptr);
            const int64_t colors = local ? local : globalCount;
            if (!palette || limit - p - 9 < 3 * local)
            {
                --index;
                break;
            }
            p += 9 + 3 * local;
            const int32_t w = PIG_ReadU16LE(desc + 4), h = PIG_ReadU16LE(desc + 6);
            // The buffer is shared by the frames; without this, data that ends early would show
            // the last frame's indices.
            std::memset(indices, 0, size_t(pixels));
            // The decoder moves a copy. p stays in front of the image data, so that SkipSubBlocks
            // walks it from its start as in the counting pass.
            const uint8_t* cursor = p;
            int64_t left = limit - p;
            const int32_t code = PIG_GIF_DecodeLZW(&cursor, &left, indices, indices + int64_t(w) * h, table);
            if (code < 0)
            {
                --index;
                break;
            }
            if (index >= skip)
            {
                PIG_GIF_Frame frame;
                frame.m_ScreenWidth = PIG_ReadU16LE(data + 6);
                frame.m_ScreenHeight = PIG_ReadU16LE(data + 8);
                frame.m_ColorCount = int32_t(colors);
                frame.m_Background = data[11];
                frame.m_Transparent = control && (control[0] & 1) ? control[3] : -1;
                frame.m_Delay = control ? PIG_ReadU16LE(control + 1) : 0;
                // Waiting for user input is folded into the sign: a delay of 0 becomes -1 and 5
                // becomes -6, so even a zero delay stays distinguishable.
                if (control && (control[0] & 2)) frame.m_Delay = -frame.m_Delay - 1;
                frame.m_Disposal = control && !(control[0] & 0x10) ? (control[0] >> 2) & 3 : 0;
                frame.m_Width = w;
                frame.m_Height = h;
                frame.m_Left = PIG_ReadU16LE(desc);
                frame.m_Top = PIG_ReadU16LE(desc + 2);
                frame.m_Interlace = (desc[8] >> 6) & 1;
                frame.m_Index = int32_t(index);
                frame.m_Count = int32_t(count);
                frame.m_Indices = indices;
                frame.m_Palette = palette;
                // m_Indices points into the shared buffer and is valid only during this call.
                onFrame(user, frame);
            }
            control = nullptr;
            if (p >= limit) break;
            ++p; // minimum code size
        }
        if (!SkipSubBlocks(p, limit)) break;
    }
    delete[] buffer;
    // Three decoded frames give 3 with a trailer; without one they give -3 for skip 0 and -2 for
    // skip 1.
    return count > 0 ? index + 1 : skip - index - 1;
}

int32_t PIG_PictureGIF::Picture_Read(int32_t, const MOS_StringTemp& name, uint32_t, int32_t)
{
    if (PIG_GIF_Load(m_ReadFile.ReadFile_GetData() + m_ReadFile.ReadFile_GetPosition(),
                     m_ReadFile.File_GetBytesLeft(), GIF_OnFrame, nullptr, this, 0) > 0)
        return 1;
    PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, "PIG_PictureGIF::Picture_Read",
                   "illegal gif file: ", name);
    return 0;
}

// Sizes the bitmap to the frame itself, not to the GIF screen, and leaves m_Left and m_Top unused.
void PIG_PictureGIF::GIF_OnFrame(void* user, const PIG_GIF_Frame& frame)
{
    if (frame.m_Index != 0) return;
    PIG_PictureGIF* picture = static_cast<PIG_PictureGIF*>(user);
    PIG_Bitmap32* bitmap = picture->Picture_GetBitmap();
    bitmap->Reconstruct(frame.m_Width, frame.m_Height);
    const int32_t w = frame.m_Width, h = frame.m_Height;
    int32_t pass = 0, row = 0;
    static const int32_t starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int32_t i = 0; i < h; ++i)
    {
        int32_t target = i;
        if (frame.m_Interlace)
        {
            // A loop, since a low picture can leave several passes empty. For h = 10 the stored
            // rows go to 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
            while (pass < 4 && row >= h)
            {
                ++pass;
                row = pass < 4 ? starts[pass] : h;
            }
            if (pass >= 4) break;
            target = row;
            row += steps[pass];
        }
        const uint8_t* src = frame.m_Indices + size_t(i) * size_t(w);
        PIG_Color::BGRA_U8* dst = bitmap->Bitmap_GetRow(target);
        for (int32_t x = 0; x < w; ++x)
        {
            const int32_t k = src[x];
            // m_Transparent is -1 when there is none, which no index equals.
            const uint8_t alpha = k == frame.m_Transparent ? 0 : 255;
            if (k < frame.m_ColorCount)
            {
                const uint8_t* c = frame.m_Palette + 3 * k;
                dst[x] = {c[2], c[1], c[0], alpha};
            }
            else
                dst[x] = {0, 0, 0, alpha}; // index beyond the colour table
        }
    }
}
