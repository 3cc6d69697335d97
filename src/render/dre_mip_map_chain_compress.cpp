// Block compression of mip levels into BC1 and BC3 through stb's DXT encoder (the one file that
// includes it).
#include "render/dre_mip_map_chain.h"

#include "base/mos_file_name.h"

#include <algorithm>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_dxt.h>
#pragma GCC diagnostic pop

// Turns a level's bitmap into BC1 or BC3 blocks held in the level's data. The first method checks
// the sizes, enlarges a bitmap that is too small, sizes the data for whole blocks and hands the
// full block range to the second, which gathers 4x4 pixels at a time for stb. The bitmap is
// released only after encoding, since the encoder reads its rows directly.
int32_t DRE_MipMapChain::MipLevel::MipMapLevel_Compress(int32_t alpha, int32_t clamp, int32_t release)
{
    if (!m_Bitmap) return 0;
    if (int64_t(m_Bitmap->Bitmap_GetWidth()) * m_Bitmap->Bitmap_GetHeight() == 0)
    {
        if (release) MipLevel_ReleaseBitmap();
        return 0;
    }
    // The edge rule needs the level's own size, inside the bitmap.
    if (m_StorageSize.x <= 0 || m_StorageSize.y <= 0 || m_StorageSize.x > m_Bitmap->Bitmap_GetWidth() ||
        m_StorageSize.y > m_Bitmap->Bitmap_GetHeight())
        return 0;
    while (m_Bitmap->Bitmap_GetWidth() < 4 || m_Bitmap->Bitmap_GetHeight() < 4)
        if (!PIG_Bitmap32::Bitmap_Enlarge(*m_Bitmap, MOS_FileName(), m_Bitmap->Bitmap_GetWidth() < 4,
                                          m_Bitmap->Bitmap_GetHeight() < 4, m_Bitmap.get()))
            return 0;
    const int32_t w = m_Bitmap->Bitmap_GetWidth(), h = m_Bitmap->Bitmap_GetHeight();
    // Partial blocks count as whole ones: a width of 10 gives 2 + 1 = 3 blocks across.
    const int32_t across = (w >> 2) + ((w & 3) ? 1 : 0), down = (h >> 2) + ((h & 3) ? 1 : 0);
    const int32_t blockBytes = alpha ? 16 : 8;
    const size_t bytes = size_t(across) * size_t(down) * size_t(blockBytes);
    // Data left from an earlier call is reused; the resize below fits it to the new size and the
    // full block range overwrites it.
    if (!m_Data)
    {
        m_Data = std::make_unique<std::vector<uint8_t>>();
        m_Data->reserve(bytes);
    }
    m_Data->resize(bytes);
    MipMapLevel_EncodeBlocks(across, down, 0, across * down, clamp, alpha, blockBytes);
    if (release) MipLevel_ReleaseBitmap();
    return 1;
}

// Every pixel coordinate is folded back into the level's own size, so a grid larger than the
// bitmap still reads inside it.
int32_t DRE_MipMapChain::MipLevel::MipMapLevel_EncodeBlocks(int32_t across, int32_t down, int32_t first,
                                                            int32_t count, int32_t clamp, int32_t alpha,
                                                            int32_t blockBytes)
{
    if (!m_Bitmap || !m_Data || across <= 0 || down <= 0 ||
        m_Data->size() < size_t(across) * size_t(down) * size_t(blockBytes))
        return 0;
    const int32_t lw = std::min(m_StorageSize.x, m_Bitmap->Bitmap_GetWidth());
    const int32_t lh = std::min(m_StorageSize.y, m_Bitmap->Bitmap_GetHeight());
    if (lw <= 0 || lh <= 0) return 0;
    // The source column of each of the four columns of a block column is the same for every row.
    uint8_t* out = m_Data->data();
    int32_t index = 0;
    alignas(16) uint8_t block[64];
    for (int32_t by = 0; by < down; ++by)
    {
        const PIG_Color::BGRA_U8* rows[4];
        for (int32_t k = 0; k < 4; ++k)
        {
            int32_t y = 4 * by + k;
            if (y >= lh) y = clamp ? lh - 1 : y % lh;
            rows[k] = m_Bitmap->Bitmap_GetRow(y);
        }
        for (int32_t bx = 0; bx < across; ++bx, ++index, out += blockBytes)
        {
            // Skipped blocks still advance index and out, so a partial range lands at its own
            // offset in the data.
            if (index < first || index >= first + count) continue;
            int32_t columns[4];
            for (int32_t c = 0; c < 4; ++c)
            {
                int32_t x = 4 * bx + c;
                // With lw = 6 the second block wants columns 4 to 7: clamp reads 4, 5, 5, 5 and
                // wrapping reads 4, 5, 0, 1.
                if (x >= lw) x = clamp ? lw - 1 : x % lw;
                columns[c] = x;
            }
            for (int32_t k = 0; k < 4; ++k)
                for (int32_t c = 0; c < 4; ++c)
                {
                    const PIG_Color::BGRA_U8& p = rows[k][columns[c]];
                    uint8_t* q = block + 16 * k + 4 * c;
                    // The bitmap stores BGRA, while stb expects its 16 pixels as RGBA, row by row.
                    q[0] = p.r;
                    q[1] = p.g;
                    q[2] = p.b;
                    q[3] = p.a;
                }
            // stb writes 16 bytes with alpha and 8 without, so blockBytes has to agree with alpha.
            stb_compress_dxt_block(out, block, alpha ? 1 : 0, STB_DXT_HIGHQUAL);
        }
    }
    return 1;
}
