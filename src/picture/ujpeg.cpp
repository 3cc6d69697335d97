/*
 * Decodes baseline JPEG data from memory and hands the picture to a callback pixel by pixel.
 * JPEG_Decode walks the markers: tables and frame header fill the Context, then DecodeScan turns
 * the bit stream into one plane of samples per component. JPEG_GetImage later doubles planes that
 * are too small and converts to red, green and blue. m_Error steers the decode: a non-zero value
 * ends it, including RESULT_FINISHED after a complete scan. To meet a pixel limit, pictures are
 * shrunk by up to 8 a side while blocks are decoded. The SSE2 paths must give the same samples as
 * the plain loops.
 */
#include "picture/ujpeg.h"

#include "picture/pig_bitmap.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TARVO_UJPEG_SSE2 1
#else
#define TARVO_UJPEG_SSE2 0
#endif

namespace
{
using Context = uJPEG::Context;
using Component = uJPEG::Component;

// Maps the coding order of coefficients to their place in a row-major 8 by 8 block: index 3 goes
// to 16, which is row 2 and column 0. The quantiser tables are not mapped; they keep the coding
// order.
const uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Planes larger than this are refused as out of memory.
constexpr int64_t kMaxPlaneBytes = int64_t(1) << 28;

inline uint8_t Clip(int32_t x)
{
    return x < 0 ? 0 : (x > 0xFF ? 0xFF : uint8_t(x));
}

inline uint16_t Read16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

inline void Skip(Context* c, int32_t count)
{
    // Position, bytes left in the input and bytes left in the segment move together. m_Length may
    // go below 0 between segments; DecodeLength sets it anew.
    c->m_Position += count;
    c->m_Size -= count;
    c->m_Length -= count;
    if (c->m_Size < 0) c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
}

void DecodeLength(Context* c)
{
    if (c->m_Size < 2)
    {
        c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
        return;
    }
    // The stored length counts its own two bytes, so after the Skip m_Length is the payload: 67
    // leaves 65, one quantiser table. As it is no larger than m_Size, a test against m_Length is
    // enough for the rest of the segment.
    c->m_Length = Read16(c->m_Position);
    if (c->m_Length > c->m_Size || c->m_Length < 2)
    {
        c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
        return;
    }
    Skip(c, 2);
}

void SkipMarker(Context* c)
{
    DecodeLength(c);
    if (!c->m_Error) Skip(c, c->m_Length);
}

// Tops up the bit buffer to at least the number of bits asked for. The low m_BufferBits bits of
// m_Buffer are valid, the oldest highest; stale bits above them do no harm because readers mask
// them off. The first two steps read ahead through plain bytes; the last loop deals with 0xFF and
// the end of the input.
void FillBits(Context* c, int32_t bits)
{
    // Plain data bytes in bulk; a 0xFF byte and the end are left to the loop below.
    if (c->m_BufferBits <= 56 && c->m_Size >= 8)
    {
        uint64_t word = 0;
        for (int32_t i = 0; i < 8; ++i) word = word << 8 | c->m_Position[i];
        // As many bytes as fit: 20 bits held leave room for 5. An empty buffer takes 7 and not 8,
        // as a shift by 64 would be undefined.
        const int32_t n = c->m_BufferBits ? (64 - c->m_BufferBits) >> 3 : 7;
        // Bytes equal to 0xFF show as zero bytes of the complement.
        const uint64_t inverse = ~word;
        // A borrow can also flag a 0xFE byte in front of a 0xFF one. That merely sends the bytes
        // through the slower loop; a real 0xFF is not missed.
        const uint64_t ffBytes = (inverse - 0x0101010101010101ull) & ~inverse & 0x8080808080808080ull;
        if (!(ffBytes >> (64 - 8 * n)))
        {
            c->m_Buffer = (c->m_Buffer << (8 * n)) | (word >> (64 - 8 * n));
            c->m_Position += n;
            c->m_Size -= n;
            c->m_BufferBits += 8 * n;
        }
    }
    while (c->m_BufferBits <= 56 && c->m_Size > 0 && *c->m_Position != 0xFF)
    {
        c->m_Buffer = (c->m_Buffer << 8) | *c->m_Position++;
        c->m_Size--;
        c->m_BufferBits += 8;
    }
    while (c->m_BufferBits < bits)
    {
        // Past the end the stream is continued with one bits, so a block under way still gets the
        // bits it asks for.
        if (c->m_Size <= 0)
        {
            c->m_Buffer = (c->m_Buffer << 8) | 0xFF;
            c->m_BufferBits += 8;
            continue;
        }
        const uint8_t byte = *c->m_Position++;
        c->m_Size--;
        c->m_BufferBits += 8;
        c->m_Buffer = (c->m_Buffer << 8) | byte;
        if (byte == 0xFF)
        {
            if (c->m_Size)
            {
                // 0xFF 0x00 stands for a data byte 0xFF, which is already in the buffer; a second
                // 0xFF is dropped in the same way.
                const uint8_t marker = *c->m_Position++;
                c->m_Size--;
                switch (marker)
                {
                case 0x00:
                case 0xFF:
                    break;
                case 0xD9:
                    c->m_Size = 0;
                    break;
                default:
                    // A restart marker, 0xD0 to 0xD7, is put into the buffer behind its 0xFF so
                    // that DecodeScan can read the two as 16 bits. Other markers that get here are
                    // an error.
                    if ((marker & 0xF8) != 0xD0)
                        c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
                    else
                    {
                        c->m_Buffer = (c->m_Buffer << 8) | marker;
                        c->m_BufferBits += 8;
                    }
                }
            }
            else
                c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
        }
    }
}

// Returns the next bits without consuming them: with 12 bits held and 4 asked for, the buffer is
// shifted right by 8 and masked.
inline int32_t ShowBits(Context* c, int32_t bits)
{
    if (!bits) return 0;
    if (c->m_BufferBits < bits) FillBits(c, bits);
    return int32_t((c->m_Buffer >> (c->m_BufferBits - bits)) & ((uint64_t(1) << bits) - 1));
}

inline void SkipBits(Context* c, int32_t bits)
{
    if (c->m_BufferBits < bits) ShowBits(c, bits);
    c->m_BufferBits -= bits;
}

inline int32_t GetBits(Context* c, int32_t bits)
{
    const int32_t r = ShowBits(c, bits);
    SkipBits(c, bits);
    return r;
}

// ---- segments ----

void DecodeSOF(Context* c, uint32_t pixelLimit)
{
    // The frame header fixes the geometry for the rest of the decode: the MCU grid, the reduced
    // output size and, for each component, the plane with its shift. DecodeBlock relies on the
    // planes covering the blocks of the whole MCU grid.
    DecodeLength(c);
    if (c->m_Error) return;
    if (c->m_Length < 9)
    {
        c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
        return;
    }
    const uint8_t* p = c->m_Position;
    if (p[0] != 8)
    {
        c->m_Error = uJPEG::RESULT_UNSUPPORTED;
        return;
    }
    c->m_Height = Read16(p + 1);
    c->m_Width = Read16(p + 3);
    if (c->m_Width == 0 || c->m_Height == 0)
    {
        c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
        return;
    }
    int32_t s = 0;
    const uint64_t pixels = uint64_t(c->m_Width) * uint64_t(c->m_Height);
    if (pixelLimit > 0 && pixels > pixelLimit)
    {
        // Finds the smallest s for which the pixel count divided by 4^s meets the limit. 4000 by
        // 3000 with a limit of 1,000,000 gives 3,000,000 for s = 1 and 750,000 for s = 2, so the
        // output is 1000 by 750. More than 3 halvings are refused, as an 8 by 8 block is then down
        // to one sample. A limit of 0 means none.
        s = 1;
        while (s <= 3 && (pixels >> (2 * s)) > pixelLimit) ++s;
        if (s > 3)
        {
            c->m_Error = uJPEG::RESULT_OUT_OF_MEMORY;
            return;
        }
    }
    c->m_ComponentCount = p[5];
    if (c->m_ComponentCount != 1 && c->m_ComponentCount != 3)
    {
        c->m_Error = uJPEG::RESULT_UNSUPPORTED;
        return;
    }
    Skip(c, 6);
    if (c->m_Length < c->m_ComponentCount * 3)
    {
        c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
        return;
    }
    int32_t maxX = 0, maxY = 0;
    for (int32_t i = 0; i < c->m_ComponentCount; ++i)
    {
        Component& k = c->m_Components[i];
        k.m_Id = c->m_Position[0];
        k.m_SamplingX = c->m_Position[1] >> 4;
        k.m_SamplingY = c->m_Position[1] & 15;
        if (!k.m_SamplingX || !k.m_SamplingY)
        {
            c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
            return;
        }
        // Factors are powers of two; above 4 they are outside baseline JPEG and refused.
        if ((k.m_SamplingX & (k.m_SamplingX - 1)) || (k.m_SamplingY & (k.m_SamplingY - 1)) ||
            k.m_SamplingX > 4 || k.m_SamplingY > 4)
        {
            c->m_Error = uJPEG::RESULT_UNSUPPORTED;
            return;
        }
        k.m_QuantTable = c->m_Position[2];
        if (k.m_QuantTable & 0xFC)
        {
            c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
            return;
        }
        Skip(c, 3);
    }
    // A lone component comes one block per MCU, whatever factors the header states.
    if (c->m_ComponentCount == 1) c->m_Components[0].m_SamplingX = c->m_Components[0].m_SamplingY = 1;
    for (int32_t i = 0; i < c->m_ComponentCount; ++i)
    {
        if (c->m_Components[i].m_SamplingX > maxX) maxX = c->m_Components[i].m_SamplingX;
        if (c->m_Components[i].m_SamplingY > maxY) maxY = c->m_Components[i].m_SamplingY;
    }
    c->m_McuWidth = maxX << 3;
    c->m_McuHeight = maxY << 3;
    // Rounded up so that a partial MCU at the edge counts: width 100 with 16-pixel MCUs gives 7
    // columns.
    c->m_McuColumns = (c->m_Width + c->m_McuWidth - 1) / c->m_McuWidth;
    c->m_McuRows = (c->m_Height + c->m_McuHeight - 1) / c->m_McuHeight;
    const int32_t outW = c->m_Width >> s, outH = c->m_Height >> s;
    if (!PIG_IsBitmapSizeAllowed(outW, outH))
    {
        c->m_Error = uJPEG::RESULT_OUT_OF_MEMORY;
        return;
    }
    for (int32_t i = 0; i < c->m_ComponentCount; ++i)
    {
        Component& k = c->m_Components[i];
        // The component's share of the picture, rounded up: width 101 at half sampling gives 51.
        // The stride covers whole MCUs instead, so blocks that reach over the edge have room.
        k.m_Width = (c->m_Width * k.m_SamplingX + maxX - 1) / maxX;
        k.m_Height = (c->m_Height * k.m_SamplingY + maxY - 1) / maxY;
        k.m_Stride = c->m_McuColumns * c->m_McuWidth * k.m_SamplingX / maxX;
        // The doubling filters take three samples near an edge, so a subsampled plane with fewer
        // is refused.
        if ((k.m_Width < 3 && k.m_SamplingX != maxX) || (k.m_Height < 3 && k.m_SamplingY != maxY))
        {
            c->m_Error = uJPEG::RESULT_UNSUPPORTED;
            return;
        }
        k.m_Shift = 0;
        // Halves the plane while it still covers the output; DecodeBlock shrinks its blocks by the
        // same shift. For 4000 by 3000 put out at 1000 by 750, a full plane gets shift 2 and a
        // half-size colour plane of 2000 by 1500 gets shift 1, so neither needs doubling later.
        // The stride is a multiple of 8, so three halvings leave no remainder.
        while (k.m_Shift < 3 && (k.m_Width / 2 >= outW || k.m_Height / 2 >= outH))
        {
            k.m_Width /= 2;
            k.m_Height /= 2;
            k.m_Stride /= 2;
            ++k.m_Shift;
        }
        // Rows reached by the blocks of every MCU row, and the slack of 32 rows.
        const int64_t blockRows = (int64_t(c->m_McuRows) * k.m_SamplingY * 8) >> k.m_Shift;
        const int64_t rows = (k.m_Height + 32 > blockRows ? k.m_Height + 32 : blockRows);
        const int64_t bytes = int64_t(k.m_Stride) * rows;
        if (bytes > kMaxPlaneBytes)
        {
            c->m_Error = uJPEG::RESULT_OUT_OF_MEMORY;
            return;
        }
        try
        {
            // 128 is mid grey, which is what remains where a damaged scan stops early.
            k.m_Plane.assign(size_t(bytes), 128);
        }
        catch (const std::bad_alloc&)
        {
            c->m_Error = uJPEG::RESULT_OUT_OF_MEMORY;
            return;
        }
    }
    Skip(c, c->m_Length);
    // From here on the size is the output size; the scan runs on the MCU counts, which still
    // describe the full picture.
    c->m_Width = outW;
    c->m_Height = outH;
}

void DecodeHuffmanTables(Context* c)
{
    DecodeLength(c);
    if (c->m_Error) return;
    while (c->m_Length >= 17)
    {
        int32_t b = c->m_Position[0];
        if (b & 0xEC)
        {
            c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
            return;
        }
        if (b & 0x02)
        {
            c->m_Error = uJPEG::RESULT_UNSUPPORTED;
            return;
        }
        // Class and number become one index: DC tables go to 0 and 1, AC tables to 2 and 3. 0x11
        // gives (0x11 | 0x02) & 3 = 3. DecodeScan builds its indices to match.
        b = (b | (b >> 3)) & 3;
        uint8_t counts[16];
        for (int i = 0; i < 16; ++i) counts[i] = c->m_Position[i + 1];
        Skip(c, 17);
        // The table has an entry for each 16-bit pattern, and a code fills the patterns that begin
        // with it: length 2 fills 65536 / 4 = 16384 entries. Codes come in rising order, so the
        // entries are simply written one after the other.
        uJPEG::Code* vlc = c->m_Huffman[b];
        int32_t remain = 65536, spread = 65536;
        for (int32_t length = 1; length <= 16; ++length)
        {
            spread >>= 1;
            const int32_t n = counts[length - 1];
            if (!n) continue;
            if (c->m_Length < n)
            {
                c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
                return;
            }
            // Counts the patterns still free. Below 0 the code lengths do not fit together and the
            // loop would write past the table, so this test must come before it.
            remain -= n * spread;
            if (remain < 0)
            {
                c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
                return;
            }
            for (int32_t i = 0; i < n; ++i)
            {
                const uint8_t symbol = c->m_Position[i];
                for (int32_t j = spread; j; --j)
                {
                    vlc->m_Bits = uint8_t(length);
                    vlc->m_Symbol = symbol;
                    ++vlc;
                }
            }
            Skip(c, n);
        }
        // Patterns without a code get length 0, which GetVLC takes as an error.
        while (remain--)
        {
            vlc->m_Bits = 0;
            ++vlc;
        }
    }
    if (c->m_Length) c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
}

void DecodeDHT(Context* c)
{
    DecodeHuffmanTables(c);
    // Builds two tables indexed by the next 9 bits. m_Fast holds the codes of up to 9 bits; index
    // i stands for the 128 patterns from i << 7, which share such a code. Longer codes get length
    // 0 and fall back to the full table. m_FastAc goes further and holds code and value together
    // where both fit into 9 bits.
    for (int32_t t = 0; t < 4; ++t)
        for (int32_t i = 0; i < 512; ++i)
        {
            const uJPEG::Code code = c->m_Huffman[t][i << 7];
            c->m_Fast[t][i] = code.m_Bits <= 9 ? code : uJPEG::Code{0, 0};
            const int32_t m = code.m_Symbol & 15, length = code.m_Bits + m;
            int32_t fast = 0;
            if (code.m_Bits && m && length <= 9)
            {
                // Symbol 0x12 (one zero, two value bits) with a 4-bit code has length 6, so the
                // value bits are (i >> 3) & 3. Bits 01 lie below 2 and mean 1 - 4 + 1 = -2. The
                // entry then packs value -2, run 1 and length 6.
                int32_t value = (i >> (9 - length)) & ((1 << m) - 1);
                if (value < (1 << (m - 1))) value += (-1 * (1 << m)) + 1;
                fast = int32_t(uint32_t(value) << 16) | (code.m_Symbol >> 4) << 4 | length;
            }
            c->m_FastAc[t][i] = fast;
        }
}

void DecodeDQT(Context* c)
{
    DecodeLength(c);
    if (c->m_Error) return;
    while (c->m_Length >= 65)
    {
        const int32_t i = c->m_Position[0];
        if (i & 0xFC)
        {
            c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
            return;
        }
        // Quantisers stay in coding order, so DecodeBlock looks them up by coefficient index, not
        // by place in the block. A table of 16-bit values has a bit of 0xFC set and is refused
        // above.
        std::memcpy(c->m_Quant[i], c->m_Position + 1, 64);
        Skip(c, 65);
    }
    if (c->m_Length) c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
}

void DecodeDRI(Context* c)
{
    DecodeLength(c);
    if (c->m_Error) return;
    if (c->m_Length < 2)
    {
        c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
        return;
    }
    c->m_RestartInterval = Read16(c->m_Position);
    Skip(c, c->m_Length);
}

void DecodeExif(Context* c)
{
    DecodeLength(c);
    if (c->m_Error) return;
    const uint8_t* p = c->m_Position;
    const int32_t n = c->m_Length;
    // The segment is consumed before it is looked at, so a malformed one just returns and decoding
    // goes on with the next marker.
    Skip(c, n);
    if (c->m_Error || n < 18 || std::memcmp(p, "Exif\0\0", 6) != 0) return;
    bool le;
    if (p[6] == 0x49 && p[7] == 0x49 && p[8] == 42 && p[9] == 0)
        le = true;
    else if (p[6] == 0x4D && p[7] == 0x4D && p[8] == 0 && p[9] == 42)
        le = false;
    else
        return;
    c->m_ExifLittleEndian = le;
    auto u16 = [&](int32_t o)
    { return le ? uint32_t(p[o] | p[o + 1] << 8) : uint32_t(p[o] << 8 | p[o + 1]); };
    auto u32 = [&](int32_t o) { return le ? (u16(o) | u16(o + 2) << 16) : (u16(o) << 16 | u16(o + 2)); };
    // Offsets count from the byte order mark at 6: an offset of 8 gives 14. 64 bits keep a huge
    // offset from wrapping round.
    const uint64_t o = uint64_t(u32(10)) + 6;
    if (o < 14 || o > uint64_t(n - 2)) return;
    const int32_t at = int32_t(o);
    const uint32_t count = u16(at);
    // Dividing the space instead of multiplying the count keeps the test free of overflow; an
    // entry takes 12 bytes.
    if (uint32_t(n - at - 2) / 12 < count) return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t e = at + 2 + int32_t(i) * 12;
        const uint32_t tag = u16(e), type = u16(e + 2), cnt = u32(e + 4), value = u16(e + 8);
        // Type 3 with count 1 is a single 16-bit number, stored in the first two of the four value
        // bytes. 0x0112 is the orientation, 0x0213 the chroma position, which JPEG_GetImage
        // compares with 2.
        if (type != 3 || cnt != 1) continue;
        if (tag == 0x0112) c->m_Orientation = int32_t(value);
        if (tag == 0x0213) c->m_ChromaPositioning = int32_t(value);
    }
}

// The bit buffer held in locals while a block is decoded; written back when it ends.
class BlockBits
{
public:
    explicit BlockBits(Context* c) : m_C(c), m_Buffer(c->m_Buffer), m_Count(c->m_BufferBits) {}
    BlockBits(const BlockBits&) = delete;
    BlockBits& operator=(const BlockBits&) = delete;
    // Runs on all return paths of DecodeBlock, so the next block and the restart code find the
    // right position in the Context.
    ~BlockBits() { Store(); }

    // A coefficient from the short-code table: value << 16 | run << 4 | bits, or 0 when not there.
    int32_t PeekFastAc(const int32_t* table)
    {
        // Asks for 16 bits, although 9 are looked at, so that a GetVLC after a miss need not fill
        // again. Nothing is consumed; the caller skips the length given in the entry.
        if (m_Count < 16) Fill(16);
        return table[uint32_t(m_Buffer >> (m_Count - 9)) & 511];
    }
    void Skip(int32_t bits) { m_Count -= bits; }

    // Next Huffman-coded value; its symbol to code when given.
    int32_t GetVLC(const uJPEG::Code* vlc, const uJPEG::Code* fast, uint8_t* code)
    {
        if (m_Count < 16) Fill(16);
        const uint32_t peek = uint32_t(m_Buffer >> (m_Count - 16)) & 0xFFFF;
        uJPEG::Code entry = fast[peek >> 7];
        if (!entry.m_Bits)
        {
            entry = vlc[peek];
            if (!entry.m_Bits)
            {
                m_C->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
                return 0;
            }
        }
        m_Count -= entry.m_Bits;
        if (code) *code = entry.m_Symbol;
        const int32_t m = entry.m_Symbol & 15;
        if (!m) return 0;
        if (m_Count < m) Fill(m);
        int32_t value = int32_t(m_Buffer >> (m_Count - m)) & ((1 << m) - 1);
        m_Count -= m;
        // Values with the leading bit clear are negative. The three bits 010 are 2, below 4, so
        // the value is 2 - 8 + 1 = -5.
        if (value < (1 << (m - 1))) value += (-1 * (1 << m)) + 1;
        return value;
    }

private:
    void Store()
    {
        m_C->m_Buffer = m_Buffer;
        m_C->m_BufferBits = m_Count;
    }
    void Fill(int32_t bits)
    {
        // FillBits works on the Context, so the locals go out before the call and come back after
        // it.
        Store();
        FillBits(m_C, bits);
        m_Buffer = m_C->m_Buffer;
        m_Count = m_C->m_BufferBits;
    }

    Context* m_C;
    uint64_t m_Buffer;
    int32_t m_Count;
};

constexpr int32_t W1 = 2841, W2 = 2676, W3 = 2408, W5 = 1609, W6 = 1108, W7 = 565;

// The last stage of both passes: the even part (x0, x2, x3, x8) and the odd part (x4 to x7) into
// the eight results, in order.
inline void IdctLastStage(int64_t x0, int64_t x2, int64_t x3, int64_t x4, int64_t x5, int64_t x6, int64_t x7,
                          int64_t x8, int64_t (&r)[8])
{
    const int64_t x1 = x4 + x6;
    x4 -= x6;
    x6 = x5 + x7;
    x5 -= x7;
    x7 = x8 + x3;
    x8 -= x3;
    x3 = x0 + x2;
    x0 -= x2;
    x2 = (181 * (x4 + x5) + 128) >> 8;
    x4 = (181 * (x4 - x5) + 128) >> 8;
    // Results mirror around the middle: entries i and 7 - i are the sum and the difference of the
    // same two terms.
    const int64_t results[8] = {x7 + x1, x3 + x2, x0 + x4, x8 + x6, x8 - x6, x0 - x4, x3 - x2, x7 - x1};
    std::copy_n(results, 8, r);
}

// Both passes compute in 64 bits: damaged pictures may carry coefficients whose sums leave 32 bits.
// Dequantised coefficients are clamped (Dequantize), so the row results fit 32 bits again.
void RowIDCT(int32_t* blk)
{
    int64_t x0, x1, x2, x3, x4, x5, x6, x7, x8;
    // The test also loads x1 to x7, and the single | is needed for that: || would stop at the
    // first non-zero value and leave the rest unset.
    if (!((x1 = int64_t(blk[4]) * 2048) | (x2 = blk[6]) | (x3 = blk[2]) | (x4 = blk[1]) | (x5 = blk[7]) |
          (x6 = blk[5]) | (x7 = blk[3])))
    {
        blk[0] = blk[1] = blk[2] = blk[3] = blk[4] = blk[5] = blk[6] = blk[7] = blk[0] * 8;
        return;
    }
    x0 = int64_t(blk[0]) * 2048 + 128;
    x8 = W7 * (x4 + x5);
    x4 = x8 + (W1 - W7) * x4;
    x5 = x8 - (W1 + W7) * x5;
    x8 = W3 * (x6 + x7);
    x6 = x8 - (W3 - W5) * x6;
    x7 = x8 - (W3 + W5) * x7;
    x8 = x0 + x1;
    x0 -= x1;
    x1 = W6 * (x3 + x2);
    x2 = x1 - (W2 + W6) * x2;
    x3 = x1 + (W2 - W6) * x3;
    int64_t r[8];
    IdctLastStage(x0, x2, x3, x4, x5, x6, x7, x8, r);
    for (int32_t i = 0; i < 8; ++i) blk[i] = int32_t(r[i] >> 8);
}

// Results beyond this bound give the same clipped samples; they are held there to stay in 32 bits.
constexpr int64_t kColumnLimit = int64_t(1) << 30;

inline int32_t ColumnResult(int64_t v)
{
    return int32_t(v < -kColumnLimit ? -kColumnLimit : v > kColumnLimit ? kColumnLimit : v);
}

// Column pass; writes the eight results r (not shifted) to out[0], out[8], ...
void ColumnIDCT(const int32_t* blk, int32_t* out)
{
    int64_t x0, x1, x2, x3, x4, x5, x6, x7, x8;
    if (!(blk[8 * 1] | blk[8 * 2] | blk[8 * 3] | blk[8 * 4] | blk[8 * 5] | blk[8 * 6] | blk[8 * 7]))
    {
        // 8192 is half of 2^14 and rounds the later shift by 14. With 80 as the sole coefficient
        // the row pass gives 640, this line gives 640 * 256 + 8192 = 172032, and the shift leaves
        // 10, so the sample is 138.
        out[8 * 0] = out[8 * 1] = out[8 * 2] = out[8 * 3] = out[8 * 4] = out[8 * 5] = out[8 * 6] =
            out[8 * 7] = ColumnResult(int64_t(blk[0]) * 256 + 8192);
        return;
    }
    x1 = int64_t(blk[8 * 4]) * 256;
    x2 = blk[8 * 6];
    x3 = blk[8 * 2];
    x4 = blk[8 * 1];
    x5 = blk[8 * 7];
    x6 = blk[8 * 5];
    x7 = blk[8 * 3];
    x0 = int64_t(blk[0]) * 256 + 8192;
    // The products are shifted down by 3 to bring them from a scale of 2048 to the 256 of x0 and
    // x1; 4 rounds.
    x8 = W7 * (x4 + x5) + 4;
    x4 = (x8 + (W1 - W7) * x4) >> 3;
    x5 = (x8 - (W1 + W7) * x5) >> 3;
    x8 = W3 * (x6 + x7) + 4;
    x6 = (x8 - (W3 - W5) * x6) >> 3;
    x7 = (x8 - (W3 + W5) * x7) >> 3;
    x8 = x0 + x1;
    x0 -= x1;
    x1 = W6 * (x3 + x2) + 4;
    x2 = (x1 - (W2 + W6) * x2) >> 3;
    x3 = (x1 + (W2 - W6) * x3) >> 3;
    int64_t r[8];
    IdctLastStage(x0, x2, x3, x4, x5, x6, x7, x8, r);
    for (int32_t i = 0; i < 8; ++i) out[8 * i] = ColumnResult(r[i]);
}

// Eight samples (r >> 14) + 128, clipped.
inline void StoreSamples(const int32_t* r, uint8_t* out)
{
#if TARVO_UJPEG_SSE2
    // The two packs saturate, first to signed 16 bits and then to 0 to 255, which does the work of
    // Clip in the plain loop.
    const __m128i bias = _mm_set1_epi32(128);
    const __m128i a =
        _mm_add_epi32(_mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r)), 14), bias);
    const __m128i b =
        _mm_add_epi32(_mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 4)), 14), bias);
    const __m128i w = _mm_packs_epi32(a, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(w, w));
#else
    for (int32_t x = 0; x < 8; ++x) out[x] = Clip((r[x] >> 14) + 128);
#endif
}

// Coefficient times quantiser, held within what valid pictures use by far (about 2^11).
inline int32_t Dequantize(int64_t value, uint8_t quantiser)
{
    constexpr int64_t kLimit = 32767;
    const int64_t v = value * quantiser;
    return int32_t(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v);
}

void DecodeBlock(Context* c, Component& k, int32_t blockX, int32_t blockY)
{
    int32_t block[64];
    std::memset(block, 0, sizeof block);
    uint8_t code = 0;
    BlockBits bits(c);
    // The predictor is held where its products stay in range; valid pictures stay far below.
    const int64_t predictor =
        int64_t(k.m_DcPredictor) + bits.GetVLC(c->m_Huffman[k.m_DcTable], c->m_Fast[k.m_DcTable], nullptr);
    // Carries over to the next block of this component, as the stream holds just the difference
    // from the previous block.
    k.m_DcPredictor = int32_t(std::clamp<int64_t>(predictor, -(int64_t(1) << 20), int64_t(1) << 20));
    if (c->m_Error) return;
    const uint8_t* q = c->m_Quant[k.m_QuantTable];
    const uJPEG::Code* ac = c->m_Huffman[k.m_AcTable];
    const uJPEG::Code* fast = c->m_Fast[k.m_AcTable];
    block[0] = Dequantize(k.m_DcPredictor, q[0]);
    int32_t coef = 0;
    uint32_t rows = 1; // rows of the block that may hold a coefficient
    const int32_t* fastAc = c->m_FastAc[k.m_AcTable];
    do
    {
        // One look-up handles a short code and its value at once. 0 means a longer code, an end of
        // block, a zero run or a bad code, which GetVLC sorts out.
        const int32_t hit = bits.PeekFastAc(fastAc);
        if (hit)
        {
            // The fill inside the peek may have met a bad marker, so the error is tested before
            // the hit is used.
            if (c->m_Error) return;
            bits.Skip(hit & 15);
            // Steps over the run of zeros to the coefficient itself: run 2 from index 0 gives 3,
            // which lies in row 2 of the block.
            coef += ((hit >> 4) & 15) + 1;
            if (coef > 63)
            {
                c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
                return;
            }
            const int32_t at = kZigzag[coef];
            block[at] = Dequantize(hit >> 16, q[coef]);
            rows |= 1u << (at >> 3);
            // Jumps to the loop test, so a coefficient at index 63 ends the block without an end
            // symbol.
            continue;
        }
        const int32_t value = bits.GetVLC(ac, fast, &code);
        if (c->m_Error) return;
        if (!code) break;
        // With no value bits, 0xF0 is the one symbol still allowed: it stands for 16 zeros and
        // stores a 0 at the last of them.
        if (!(code & 0x0F) && code != 0xF0)
        {
            c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
            return;
        }
        coef += (code >> 4) + 1;
        if (coef > 63)
        {
            c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
            return;
        }
        const int32_t at = kZigzag[coef];
        block[at] = Dequantize(value, q[coef]);
        rows |= 1u << (at >> 3);
    } while (coef < 63);
    const int32_t shift = k.m_Shift;
    const int32_t x0 = (8 * blockX) >> shift, y0 = (8 * blockY) >> shift;
    uint8_t* out = k.m_Plane.data() + size_t(y0) * size_t(k.m_Stride) + size_t(x0);
    // At one sample per block the first coefficient is enough: an eighth of it is the mean of the
    // block.
    if (shift == 3)
    {
        *out = Clip(((block[0] + 4) >> 3) + 128);
        return;
    }
    // Rows without coefficients stay zero in the row pass.
    for (int32_t i = 0; i < 8; ++i)
        if (rows & (1u << i)) RowIDCT(block + 8 * i);
    alignas(16) int32_t r[64];
    if (rows == 1)
    {
        // Columns with only their first value give that value in every row.
        for (int32_t x = 0; x < 8; ++x) r[x] = block[x] * 256 + 8192;
        if (shift == 0)
        {
            uint8_t line[8];
            StoreSamples(r, line);
            for (int32_t y = 0; y < 8; ++y, out += k.m_Stride) std::memcpy(out, line, 8);
            return;
        }
        for (int32_t y = 1; y < 8; ++y) std::memcpy(r + 8 * y, r, 8 * sizeof(int32_t));
    }
    else
        for (int32_t i = 0; i < 8; ++i) ColumnIDCT(block + i, r + i);
    if (shift == 0)
    {
        for (int32_t y = 0; y < 8; ++y, out += k.m_Stride) StoreSamples(r + 8 * y, out);
        return;
    }
    // Averages n by n results into one sample. Shift 1 gives n = 2, 4 cells a side and a shift of
    // 16: 14 for the transform and 2 for the division by 4. The 8192 in each of the four results
    // add up to 32768, again half of the divisor.
    const int32_t n = 1 << shift, cells = 8 >> shift, down = 14 + 2 * shift;
    for (int32_t y = 0; y < cells; ++y, out += k.m_Stride)
        for (int32_t x = 0; x < cells; ++x)
        {
            int64_t sum = 0;
            for (int32_t j = 0; j < n; ++j)
                for (int32_t i = 0; i < n; ++i) sum += r[(y * n + j) * 8 + x * n + i];
            out[x] = Clip(int32_t(std::clamp<int64_t>(sum >> down, -4096, 4096)) + 128);
        }
}

void DecodeScan(Context* c)
{
    DecodeLength(c);
    if (c->m_Error) return;
    if (c->m_Length < 4 + 2 * c->m_ComponentCount)
    {
        c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
        return;
    }
    // The scan has to hold all components together; one scan per component is unsupported.
    if (c->m_ComponentCount == 0 || c->m_Position[0] != c->m_ComponentCount)
    {
        c->m_Error = c->m_ComponentCount == 0 ? uJPEG::RESULT_SYNTAX_ERROR : uJPEG::RESULT_UNSUPPORTED;
        return;
    }
    Skip(c, 1);
    for (int32_t i = 0; i < c->m_ComponentCount; ++i)
    {
        Component& k = c->m_Components[i];
        // Components must come in the order of the frame header, with table number 0 or 1 for both
        // classes.
        if (c->m_Position[0] != k.m_Id || (c->m_Position[1] & 0xEE))
        {
            c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
            return;
        }
        k.m_DcTable = c->m_Position[1] >> 4;
        k.m_AcTable = (c->m_Position[1] & 1) | 2;
        Skip(c, 2);
    }
    // Baseline scans cover coefficients 0 to 63 in one go; other values belong to progressive
    // files.
    if (c->m_Position[0] || c->m_Position[1] != 63 || c->m_Position[2])
    {
        c->m_Error = uJPEG::RESULT_UNSUPPORTED;
        return;
    }
    Skip(c, c->m_Length);
    // Set before the first block, so JPEG_Decode also hands out a picture whose data breaks off
    // later, grey where nothing was decoded.
    c->m_Decoded = 1;
    c->m_Image = 1;
    int32_t restartCount = c->m_RestartInterval, nextRestart = 0;
    // MCUs run left to right and top to bottom. Within one, the components follow each other with
    // their blocks row by row: 2 by 2 luminance blocks and two single colour blocks make six.
    for (int32_t mby = 0, mbx = 0;;)
    {
        for (int32_t i = 0; i < c->m_ComponentCount; ++i)
        {
            Component& k = c->m_Components[i];
            for (int32_t sy = 0; sy < k.m_SamplingY; ++sy)
                for (int32_t sx = 0; sx < k.m_SamplingX; ++sx)
                {
                    DecodeBlock(c, k, mbx * k.m_SamplingX + sx, mby * k.m_SamplingY + sy);
                    if (c->m_Error) return;
                }
        }
        // The end is tested before the restart interval, since no marker is expected after the
        // last MCU.
        if (++mbx >= c->m_McuColumns)
        {
            mbx = 0;
            if (++mby >= c->m_McuRows) break;
        }
        if (c->m_RestartInterval && !(--restartCount))
        {
            // Drops the padding up to the next byte. Whole bytes go into the buffer, so the count
            // modulo 8 is what remains of the current one: 21 bits become 16, just the marker.
            c->m_BufferBits &= 0xF8;
            const int32_t marker = GetBits(c, 16);
            if ((marker & 0xFFF8) != 0xFFD0 || (marker & 7) != nextRestart)
            {
                c->m_Error = uJPEG::RESULT_SYNTAX_ERROR;
                return;
            }
            nextRestart = (nextRestart + 1) & 7;
            restartCount = c->m_RestartInterval;
            for (int32_t i = 0; i < 3; ++i) c->m_Components[i].m_DcPredictor = 0;
        }
    }
    // Not a failure: it stops the marker loop in JPEG_Decode, which turns it into RESULT_OK. What
    // follows the scan is not read.
    c->m_Error = uJPEG::RESULT_FINISHED;
}

// ---- upsampling ----

void UpsampleH(Component& k, bool cosited)
{
    // Doubles the width into a new plane whose stride is the new width. Cosited means that the
    // even outputs lie on the input samples; otherwise the outputs lie to either side of them. The
    // weights of a filter add up to 128 or 16, matching the shifts by 7 and 4, so a flat area
    // keeps its value.
    const int32_t n = k.m_Width, w2 = n << 1;
    std::vector<uint8_t> out(size_t(w2) * size_t(k.m_Height));
    const uint8_t* lin = k.m_Plane.data();
    uint8_t* lout = out.data();
    for (int32_t y = k.m_Height; y; --y, lin += k.m_Stride, lout += w2)
    {
        if (n < 3)
        {
            for (int32_t x = 0; x < w2; ++x) lout[x] = lin[x >> 1];
            continue;
        }
        if (!cosited)
        {
            auto F = [](int32_t v) { return Clip((v + 64) >> 7); };
            lout[0] = F(139 * lin[0] - 11 * lin[1]);
            lout[1] = F(104 * lin[0] + 27 * lin[1] - 3 * lin[2]);
            lout[2] = F(28 * lin[0] + 109 * lin[1] - 9 * lin[2]);
            int32_t x = 0;
#if TARVO_UJPEG_SSE2
            const __m128i zero = _mm_setzero_si128();
            // A 32-bit lane holds two weights, the first in the low half, so one madd weighs two
            // neighbouring samples. Odd outputs use -9, 111, 29, -3 and even ones the mirror
            // image, as in the plain loop.
            const __m128i oddAB = _mm_set1_epi32(int32_t(uint32_t(uint16_t(-9)) | uint32_t(111) << 16));
            const __m128i oddCD = _mm_set1_epi32(int32_t(uint32_t(29) | uint32_t(uint16_t(-3)) << 16));
            const __m128i evenAB = _mm_set1_epi32(int32_t(uint32_t(uint16_t(-3)) | uint32_t(29) << 16));
            const __m128i evenCD = _mm_set1_epi32(int32_t(uint32_t(111) | uint32_t(uint16_t(-9)) << 16));
            const __m128i round = _mm_set1_epi32(64);
            // The load at x + 3 reads up to x + 10, which the bound keeps at n - 1 or less. The
            // plain loop goes on from the x reached here.
            for (; x + 8 <= n - 3; x += 8)
            {
                auto load = [&](int32_t at) {
                    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lin + at)),
                                             zero);
                };
                const __m128i a = load(x), b = load(x + 1), cc = load(x + 2), d = load(x + 3);
                const __m128i abLo = _mm_unpacklo_epi16(a, b), abHi = _mm_unpackhi_epi16(a, b);
                const __m128i cdLo = _mm_unpacklo_epi16(cc, d), cdHi = _mm_unpackhi_epi16(cc, d);
                auto filter = [&](__m128i ab, __m128i cd, __m128i wab, __m128i wcd)
                {
                    return _mm_srai_epi32(
                        _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(ab, wab), _mm_madd_epi16(cd, wcd)), round),
                        7);
                };
                const __m128i odd =
                    _mm_packs_epi32(filter(abLo, cdLo, oddAB, oddCD), filter(abHi, cdHi, oddAB, oddCD));
                const __m128i even =
                    _mm_packs_epi32(filter(abLo, cdLo, evenAB, evenCD), filter(abHi, cdHi, evenAB, evenCD));
                const __m128i bytes =
                    _mm_packus_epi16(_mm_unpacklo_epi16(odd, even), _mm_unpackhi_epi16(odd, even));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(lout + 2 * x + 3), bytes);
            }
#endif
            for (; x < n - 3; ++x)
            {
                lout[2 * x + 3] = F(-9 * lin[x] + 111 * lin[x + 1] + 29 * lin[x + 2] - 3 * lin[x + 3]);
                lout[2 * x + 4] = F(-3 * lin[x] + 29 * lin[x + 1] + 111 * lin[x + 2] - 9 * lin[x + 3]);
            }
            lout[w2 - 3] = F(28 * lin[n - 1] + 109 * lin[n - 2] - 9 * lin[n - 3]);
            lout[w2 - 2] = F(104 * lin[n - 1] + 27 * lin[n - 2] - 3 * lin[n - 3]);
            lout[w2 - 1] = F(139 * lin[n - 1] - 11 * lin[n - 2]);
        }
        else
        {
            auto G = [](int32_t v) { return Clip((v + 8) >> 4); };
            for (int32_t x = 0; x < n; ++x) lout[2 * x] = lin[x];
            // The edge weights come from repeating the border sample: 9 - 1 = 8 here, and 9 + 9 -
            // 1 = 17 for the last output.
            lout[1] = G(8 * lin[0] + 9 * lin[1] - lin[2]);
            for (int32_t x = 1; x <= n - 3; ++x)
                lout[2 * x + 1] = G(-lin[x - 1] + 9 * lin[x] + 9 * lin[x + 1] - lin[x + 2]);
            lout[w2 - 3] = G(-lin[n - 3] + 9 * lin[n - 2] + 8 * lin[n - 1]);
            lout[w2 - 1] = G(17 * lin[n - 1] - lin[n - 2]);
        }
    }
    k.m_Width = w2;
    k.m_Stride = w2;
    k.m_Plane.swap(out);
}

// Taps of output sample i of a doubled run of n >= 3 samples: input indices, weights, rounding and shift.
int32_t DoublingTaps(int32_t i, int32_t n, bool cosited, int32_t index[4], int32_t weight[4], int32_t& round,
                     int32_t& shift)
{
    // Gives the filters of UpsampleH by output index, so that UpsampleV treats columns like rows;
    // the weights in both places must stay equal. Returns the number of taps, 1 to 4. Output 7 of
    // n = 10, not cosited, is odd with x = 2 and takes samples 2 to 5 with -9, 111, 29, -3.
    const int32_t n2 = 2 * n;
    auto set = [&](std::initializer_list<std::pair<int32_t, int32_t>> taps)
    {
        int32_t k = 0;
        for (const auto& t : taps)
        {
            index[k] = t.first;
            weight[k++] = t.second;
        }
        return k;
    };
    if (!cosited)
    {
        round = 64;
        shift = 7;
        // Edge outputs are tested first. With n = 3 they make up all six, so the general case,
        // which reads four samples, is not reached.
        if (i == 0) return set({{0, 139}, {1, -11}});
        if (i == 1) return set({{0, 104}, {1, 27}, {2, -3}});
        if (i == 2) return set({{0, 28}, {1, 109}, {2, -9}});
        if (i == n2 - 3) return set({{n - 1, 28}, {n - 2, 109}, {n - 3, -9}});
        if (i == n2 - 2) return set({{n - 1, 104}, {n - 2, 27}, {n - 3, -3}});
        if (i == n2 - 1) return set({{n - 1, 139}, {n - 2, -11}});
        if (i & 1)
        {
            const int32_t x = (i - 3) / 2;
            return set({{x, -9}, {x + 1, 111}, {x + 2, 29}, {x + 3, -3}});
        }
        const int32_t x = (i - 4) / 2;
        return set({{x, -3}, {x + 1, 29}, {x + 2, 111}, {x + 3, -9}});
    }
    round = 8;
    shift = 4;
    // Weight 16 with shift 4 is a plain copy, which UpsampleV takes as a shortcut.
    if (!(i & 1)) return set({{i / 2, 16}});
    if (i == 1) return set({{0, 8}, {1, 9}, {2, -1}});
    if (i == n2 - 3) return set({{n - 3, -1}, {n - 2, 9}, {n - 1, 8}});
    if (i == n2 - 1) return set({{n - 1, 17}, {n - 2, -1}});
    const int32_t k = i / 2;
    return set({{k - 1, -1}, {k, 9}, {k + 1, 9}, {k + 2, -1}});
}

void UpsampleV(Component& k, bool cosited)
{
    const int32_t w = k.m_Width, n = k.m_Height, h2 = n << 1;
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h2));
    const uint8_t* in = k.m_Plane.data();
    const size_t stride = size_t(k.m_Stride);
    // Works on whole rows: an output row is the weighted sum of up to four input rows, gathered
    // here in 32 bits before the shift.
    std::vector<int32_t> sum(static_cast<size_t>(w));
    for (int32_t i = 0; i < h2; ++i)
    {
        uint8_t* row = out.data() + size_t(i) * size_t(w);
        if (n < 3)
        {
            std::memcpy(row, in + size_t(i >> 1) * stride, size_t(w));
            continue;
        }
        int32_t index[4], weight[4], round, shift;
        const int32_t taps = DoublingTaps(i, n, cosited, index, weight, round, shift);
        if (taps == 1)
        {
            std::memcpy(row, in + size_t(index[0]) * stride, size_t(w));
            continue;
        }
        const uint8_t* r0 = in + size_t(index[0]) * stride;
        int32_t from = 0;
#if TARVO_UJPEG_SSE2
        {
            // Missing taps read the first row with weight 0.
            const uint8_t* tap[4];
            int32_t wt[4];
            for (int32_t t = 0; t < 4; ++t)
            {
                tap[t] = t < taps ? in + size_t(index[t]) * stride : r0;
                wt[t] = t < taps ? weight[t] : 0;
            }
            const __m128i zero = _mm_setzero_si128();
            const __m128i w01 =
                _mm_set1_epi32(int32_t(uint32_t(uint16_t(wt[0])) | uint32_t(uint16_t(wt[1])) << 16));
            const __m128i w23 =
                _mm_set1_epi32(int32_t(uint32_t(uint16_t(wt[2])) | uint32_t(uint16_t(wt[3])) << 16));
            const __m128i add = _mm_set1_epi32(round);
            const __m128i count = _mm_cvtsi32_si128(shift);
            for (; from + 8 <= w; from += 8)
            {
                auto load = [&](int32_t t) {
                    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tap[t] + from)),
                                             zero);
                };
                const __m128i a = load(0), b = load(1), cc = load(2), d = load(3);
                auto filter = [&](__m128i ab, __m128i cd)
                {
                    return _mm_sra_epi32(
                        _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(ab, w01), _mm_madd_epi16(cd, w23)), add),
                        count);
                };
                const __m128i lo = filter(_mm_unpacklo_epi16(a, b), _mm_unpacklo_epi16(cc, d));
                const __m128i hi = filter(_mm_unpackhi_epi16(a, b), _mm_unpackhi_epi16(cc, d));
                const __m128i words = _mm_packs_epi32(lo, hi);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(row + from), _mm_packus_epi16(words, words));
            }
        }
#endif
        if (from == w) continue;
        for (int32_t x = from; x < w; ++x) sum[size_t(x)] = round + weight[0] * r0[x];
        for (int32_t t = 1; t < taps; ++t)
        {
            const uint8_t* r = in + size_t(index[t]) * stride;
            const int32_t c = weight[t];
            for (int32_t x = from; x < w; ++x) sum[size_t(x)] += c * r[x];
        }
        for (int32_t x = from; x < w; ++x) row[x] = Clip(sum[size_t(x)] >> shift);
    }
    k.m_Height = h2;
    k.m_Stride = w;
    k.m_Plane.swap(out);
}

// Hands count pixels from three runs to the callback; kept apart so its loop stays in registers.
[[gnu::noinline]] void EmitPixels(void* object, uJPEG::PixelCallback callback, const uint8_t* red,
                                  const uint8_t* green, const uint8_t* blue, size_t count)
{
    for (size_t i = 0; i < count; ++i) callback(object, red[i], green[i], blue[i]);
}
} // namespace

uJPEG::uJPEG() : m_Context(JPEG_CreateContext()) {}

uJPEG::~uJPEG()
{
    JPEG_DestroyContext(m_Context);
}

void uJPEG::JPEG_PutPixel(uint8_t, uint8_t, uint8_t) {}

uJPEG::Context* uJPEG::JPEG_CreateContext()
{
    Context* c = new (std::nothrow) Context();
    if (c) std::memset(c->m_Huffman, 0, sizeof c->m_Huffman);
    return c;
}

void uJPEG::JPEG_DestroyContext(Context* context)
{
    delete context;
}

uJPEG::Context* uJPEG::JPEG_Decode(Context* c, const uint8_t* bytes, int32_t size, uint32_t pixelLimit)
{
    if (!c) return nullptr;
    for (Component& k : c->m_Components)
    {
        // Swapping with an empty vector gives the memory of an earlier picture back, which clear
        // alone need not do.
        std::vector<uint8_t>().swap(k.m_Plane);
        k.m_Width = k.m_Height = k.m_Stride = k.m_Shift = k.m_DcPredictor = 0;
    }
    c->m_Decoded = c->m_Image = 0;
    c->m_Width = c->m_Height = c->m_ComponentCount = 0;
    c->m_Buffer = 0;
    c->m_BufferBits = 0;
    c->m_RestartInterval = 0;
    c->m_ExifLittleEndian = c->m_ChromaPositioning = c->m_Orientation = 0;
    c->m_Error = 0;
    c->m_Position = bytes;
    c->m_Size = size < 0 ? 0 : size;
    c->m_Length = 0;
    if (!bytes || c->m_Size < 2 || (bytes[0] ^ 0xFF) | (bytes[1] ^ 0xD8))
    {
        c->m_Error = RESULT_NOT_JPEG;
        return nullptr;
    }
    Skip(c, 2);
    while (!c->m_Error)
    {
        if (c->m_Size < 2 || c->m_Position[0] != 0xFF)
        {
            c->m_Error = RESULT_SYNTAX_ERROR;
            break;
        }
        const uint8_t marker = c->m_Position[1];
        Skip(c, 2);
        switch (marker)
        {
        // Just the baseline frame type is taken; other frame types, progressive among them, end in
        // the default case as unsupported.
        case 0xC0:
            DecodeSOF(c, pixelLimit);
            break;
        case 0xC4:
            DecodeDHT(c);
            break;
        case 0xDB:
            DecodeDQT(c);
            break;
        case 0xDD:
            DecodeDRI(c);
            break;
        case 0xDA:
            if (!c->m_ComponentCount)
                c->m_Error = RESULT_SYNTAX_ERROR;
            else
                DecodeScan(c);
            break;
        case 0xE1:
            DecodeExif(c);
            break;
        case 0xFE:
            SkipMarker(c);
            break;
        default:
            if ((marker & 0xF0) == 0xE0)
                SkipMarker(c);
            else
                c->m_Error = RESULT_UNSUPPORTED;
        }
    }
    if (c->m_Error == RESULT_FINISHED) c->m_Error = RESULT_OK;
    // A picture whose scan broke off is returned as well, with the reason in m_Error. The getters
    // below overwrite m_Error, so it has to be read first.
    return c->m_Decoded ? c : nullptr;
}

// The width after the reduction, not the one in the file.
int32_t uJPEG::JPEG_GetWidth(Context* c)
{
    if (!c->m_Decoded) return (c->m_Error = RESULT_NO_PICTURE), 0;
    c->m_Error = RESULT_OK;
    return c->m_Width;
}

int32_t uJPEG::JPEG_GetHeight(Context* c)
{
    if (!c->m_Decoded) return (c->m_Error = RESULT_NO_PICTURE), 0;
    c->m_Error = RESULT_OK;
    return c->m_Height;
}

int32_t uJPEG::JPEG_GetImageSize(Context* c)
{
    if (!c->m_Decoded) return (c->m_Error = RESULT_NO_PICTURE), 0;
    c->m_Error = RESULT_OK;
    return c->m_ComponentCount * c->m_Width * c->m_Height;
}

int32_t uJPEG::JPEG_GetOrientation(Context* c)
{
    if (!c->m_Decoded) return (c->m_Error = RESULT_NO_PICTURE), 0;
    c->m_Error = RESULT_OK;
    return c->m_Orientation;
}

bool uJPEG::JPEG_GetImage(Context* c, void* object, PixelCallback callback)
{
    if (!c->m_Image)
    {
        c->m_Error = RESULT_NO_PICTURE;
        return false;
    }
    c->m_Error = RESULT_OK;
    if (!callback) return false;
    const bool cosited = c->m_ChromaPositioning == 2;
    for (int32_t i = 0; i < c->m_ComponentCount; ++i)
    {
        Component& k = c->m_Components[i];
        // A pass doubles what is still too small, so quarter sampling takes two passes. A plane
        // may end wider than the output, 51 to 102 for 101; the surplus is not emitted. The
        // doubled planes are kept, so a second call finds nothing left to do here.
        while (k.m_Width < c->m_Width || k.m_Height < c->m_Height)
        {
            if (k.m_Width < c->m_Width) UpsampleH(k, cosited);
            if (k.m_Height < c->m_Height) UpsampleV(k, cosited);
        }
    }
    if (c->m_ComponentCount == 3)
    {
        const uint8_t* py = c->m_Components[0].m_Plane.data();
        const uint8_t* pcb = c->m_Components[1].m_Plane.data();
        const uint8_t* pcr = c->m_Components[2].m_Plane.data();
        const size_t w = size_t(c->m_Width);
        std::vector<uint8_t> rgb(w * 3);
        for (int32_t yy = 0; yy < c->m_Height; ++yy)
        {
            uint8_t* out = rgb.data();
            size_t x = 0;
#if TARVO_UJPEG_SSE2
            // Eight pixels at a time into three runs of red, green and blue.
            uint8_t* red = out;
            uint8_t* green = out + w;
            uint8_t* blue = out + 2 * w;
            const __m128i zero = _mm_setzero_si128(), centre = _mm_set1_epi16(128), add = _mm_set1_epi32(128);
            // Weights are in 256ths: 359 is 1.402, 454 is 1.773, and green takes away 88 (0.344)
            // of Cb and 183 (0.715) of Cr. Red and blue pair the brightness at 256 with one colour
            // difference.
            const __m128i wr = _mm_set1_epi32(int32_t(256u | 359u << 16));
            const __m128i wg =
                _mm_set1_epi32(int32_t(uint32_t(uint16_t(-88)) | uint32_t(uint16_t(-183)) << 16));
            const __m128i wb = _mm_set1_epi32(int32_t(256u | 454u << 16));
            for (; x + 8 <= w; x += 8)
            {
                auto load = [&](const uint8_t* p)
                { return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + x)), zero); };
                const __m128i y = load(py), cb = _mm_sub_epi16(load(pcb), centre),
                              cr = _mm_sub_epi16(load(pcr), centre);
                auto finish = [&](__m128i lo, __m128i hi, uint8_t* to)
                {
                    lo = _mm_srai_epi32(_mm_add_epi32(lo, add), 8);
                    hi = _mm_srai_epi32(_mm_add_epi32(hi, add), 8);
                    const __m128i words = _mm_packs_epi32(lo, hi);
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + x), _mm_packus_epi16(words, words));
                };
                finish(_mm_madd_epi16(_mm_unpacklo_epi16(y, cr), wr),
                       _mm_madd_epi16(_mm_unpackhi_epi16(y, cr), wr), red);
                const __m128i yLo = _mm_slli_epi32(_mm_unpacklo_epi16(y, zero), 8);
                const __m128i yHi = _mm_slli_epi32(_mm_unpackhi_epi16(y, zero), 8);
                finish(_mm_add_epi32(yLo, _mm_madd_epi16(_mm_unpacklo_epi16(cb, cr), wg)),
                       _mm_add_epi32(yHi, _mm_madd_epi16(_mm_unpackhi_epi16(cb, cr), wg)), green);
                finish(_mm_madd_epi16(_mm_unpacklo_epi16(y, cb), wb),
                       _mm_madd_epi16(_mm_unpackhi_epi16(y, cb), wb), blue);
            }
            // Must come before the plain loop: red, green and blue lie in three runs here, while
            // that loop writes triples into the same buffer and could overwrite them.
            EmitPixels(object, callback, red, green, blue, x);
            const size_t done = x;
#endif
            for (; x < w; ++x)
            {
                // Y 100, Cb 128, Cr 178 give cr = 50 and red (25600 + 17950 + 128) >> 8 = 170,
                // green 64, blue 100.
                const int32_t y = py[x] << 8, cb = pcb[x] - 128, cr = pcr[x] - 128;
                const int32_t r = (y + 359 * cr + 128) >> 8, g = (y - 88 * cb - 183 * cr + 128) >> 8,
                              b = (y + 454 * cb + 128) >> 8;
                out[3 * x] = uint8_t(r < 0 ? 0 : (r > 255 ? 255 : r));
                out[3 * x + 1] = uint8_t(g < 0 ? 0 : (g > 255 ? 255 : g));
                out[3 * x + 2] = uint8_t(b < 0 ? 0 : (b > 255 ? 255 : b));
            }
#if TARVO_UJPEG_SSE2
            for (x = done; x < w; ++x) callback(object, out[3 * x], out[3 * x + 1], out[3 * x + 2]);
#else
            for (x = 0; x < w; ++x) callback(object, out[3 * x], out[3 * x + 1], out[3 * x + 2]);
#endif
            // Strides can differ between planes: a doubled plane is packed, one straight from the
            // scan covers whole MCUs.
            py += c->m_Components[0].m_Stride;
            pcb += c->m_Components[1].m_Stride;
            pcr += c->m_Components[2].m_Stride;
        }
    }
    else
    {
        // With one component, the same sample serves as red, green and blue.
        const Component& k = c->m_Components[0];
        for (int32_t yy = 0; yy < c->m_Height; ++yy)
        {
            const uint8_t* row = k.m_Plane.data() + size_t(yy) * size_t(k.m_Stride);
            EmitPixels(object, callback, row, row, row, size_t(c->m_Width));
        }
    }
    return true;
}
