/*
 * Reads DDS textures, either decoding the first level into a 32-bit bitmap or handing out the
 * stored bytes unchanged. Both ways begin with ReadHeader, which validates the header, sets
 * m_TextureType and m_TextureLevel, sizes the bitmap and leaves m_ReadFile at the first texel
 * byte. Picture_Read derives the byte count from type and level and picks a decoder, while OpenRaw
 * takes all remaining bytes and translates the type into its own format code. The DXT decoders
 * share one block loop and differ in block size, palette rule and how they supply alpha.
 */
#include "picture/pig_picture_dds.h"

#include <cstring>
#include <string>

RTTI_DEFINE_CLASS(PIG_PictureDDS, "PIG_PictureDDS", PIG_Picture)

namespace
{
// Puts the first character in the lowest byte, the same order PIG_ReadU32LE gives for file bytes,
// so codes compare directly with header fields. The text needs at least four characters.
constexpr uint32_t FourCC(const char* s)
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

void LogHeader(const char* text, const MOS_StringTemp& name, int32_t level = RTTI_Class::LOG_ERROR)
{
    PIG_LogMessage(PIG_PictureDDS::GetStaticClass(), level, "PIG_PictureDDS::ReadHeader", text, name);
}

struct Rgb
{
    uint32_t r, g, b;
};

Rgb Expand565(uint32_t c)
{
    // Scales to the full range and truncates: 31 becomes 255, and 16 becomes 4080 / 31 = 131.
    // Green has 63 steps instead of 31.
    return {((c >> 11) & 31) * 255 / 31, ((c >> 5) & 63) * 255 / 63, (c & 31) * 255 / 31};
}

// Palette of a colour block; fourColors forces the four-colour rule.
void ColorPalette(const uint8_t* block, bool fourColors, uint32_t palette[4])
{
    const uint32_t c0 = PIG_ReadU16LE(block), c1 = PIG_ReadU16LE(block + 2);
    const Rgb a = Expand565(c0), b = Expand565(c1);
    auto word = [](uint32_t r, uint32_t g, uint32_t bl, uint32_t al)
    { return al << 24 | r << 16 | g << 8 | bl; };
    palette[0] = word(a.r, a.g, a.b, 255);
    palette[1] = word(b.r, b.g, b.b, 255);
    // The raw 16-bit values are compared, not the expanded colours: in DXT1 the order of the two
    // end colours is itself the signal for the block's mode.
    if (fourColors || c0 > c1)
    {
        // Thirds between the end colours, with 1 added for rounding. Channel values 255 and 0 give
        // 511 / 3 = 170 and 256 / 3 = 85.
        palette[2] = word((2 * a.r + b.r + 1) / 3, (2 * a.g + b.g + 1) / 3, (2 * a.b + b.b + 1) / 3, 255);
        palette[3] = word((a.r + 2 * b.r + 1) / 3, (a.g + 2 * b.g + 1) / 3, (a.b + 2 * b.b + 1) / 3, 255);
    }
    else
    {
        palette[2] = word((a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, 255);
        // Index 3 is the transparent entry of this mode. Its alpha is 0, but it still carries a
        // mixed colour.
        palette[3] = word((a.r + 2 * b.r + 1) / 3, (a.g + 2 * b.g + 1) / 3, (a.b + 2 * b.b + 1) / 3, 0);
    }
}

inline void Store(PIG_Color::BGRA_U8* out, uint32_t word, uint32_t alphaOverride, bool setAlpha,
                  bool premultiplied)
{
    PIG_Color::BGRA_U8 p = PIG_PixelFromWord(word);
    if (setAlpha) p.a = uint8_t(alphaOverride);
    // Fully transparent pixels keep their colour, since there is no alpha to divide by.
    if (premultiplied && p.a)
    {
        auto un = [&](uint8_t c)
        {
            // Undoes the multiplication by alpha: colour 64 at alpha 128 becomes 127. A colour
            // larger than its alpha, such as 200 at 128, would give 398 and is held at 255.
            uint32_t v = uint32_t(c) * 255 / p.a;
            return uint8_t(v > 255 ? 255 : v);
        };
        p.r = un(p.r);
        p.g = un(p.g);
        p.b = un(p.b);
    }
    *out = p;
}

template <class AlphaFn>
void DecodeBlocks(const uint8_t* data, int32_t width, int32_t height, int32_t slices, PIG_Color::BGRA_U8* out,
                  uint32_t blockBytes, bool fourColors, bool premultiplied, AlphaFn alpha)
{
    // Whole blocks only, so both sides must be multiples of 4; ReadHeader ensures this by refusing
    // compressed 2x2 and 1x1 textures.
    const int32_t bw = width / 4, bh = height / 4;
    for (int32_t s = 0; s < slices; ++s)
        for (int32_t by = 0; by < bh; ++by)
            for (int32_t bx = 0; bx < bw; ++bx, data += blockBytes)
            {
                // The colour part is the last 8 bytes of a block. In an 8-byte block that is the
                // start; in a 16-byte block the alpha part comes first.
                const uint8_t* colorBlock = data + blockBytes - 8;
                uint32_t palette[4];
                ColorPalette(colorBlock, fourColors, palette);
                const uint32_t indices = PIG_ReadU32LE(colorBlock + 4);
                for (int32_t y = 0; y < 4; ++y)
                    for (int32_t x = 0; x < 4; ++x)
                    {
                        // Each texel has a 2-bit index and each row takes one byte, lowest bits
                        // first. The texel at x = 1, y = 2 sits at bit 2 + 16 = 18.
                        const uint32_t word = palette[(indices >> (2 * x + 8 * y)) & 3];
                        // A callback that leaves -1 here keeps the alpha of the palette entry; any
                        // value from 0 up replaces it.
                        int32_t a = -1;
                        alpha(data, x, y, a);
                        Store(out + size_t(by * 4 + y) * size_t(width) + size_t(bx * 4 + x), word,
                              uint32_t(a), a >= 0, premultiplied);
                    }
            }
}
} // namespace

PIG_PictureDDS::PIG_PictureDDS(PIG_Bitmap32* target) : PIG_Picture(target)
{
    std::memset(m_Header, 0, sizeof m_Header);
    std::memset(m_ExtendedHeader, 0, sizeof m_ExtendedHeader);
}

uint64_t PIG_PictureDDS::GetTexelCount(int32_t level)
{
    // Levels 0 to 12 are flat squares from 4096 down to 1, 13 to 23 are cubes of six faces from
    // 4096 down to 4, and 24 to 28 are volumes from 64 down to 4. Level 2 gives 1024 * 1024 texels
    // and level 26 gives 16 * 16 * 16. Any other level gives 0.
    if (level >= 0 && level <= 12)
    {
        const uint64_t w = 4096u >> level;
        return w * w;
    }
    if (level >= 13 && level <= 23)
    {
        const uint64_t w = 4096u >> (level - 13);
        return 6 * w * w;
    }
    if (level >= 24 && level <= 28)
    {
        const uint64_t w = 64u >> (level - 24);
        return w * w * w;
    }
    return 0;
}

uint32_t PIG_PictureDDS::GetTexelSize(int32_t type)
{
    // Bits per texel, not bytes, indexed by texture type: DXT1 uses 4, which makes 8 bytes for a
    // block of 16 texels. The 24-bit form of TYPE_ARGB8888 isn't covered, so callers test for it
    // before asking here.
    static const uint32_t sizes[14] = {4, 8, 8, 8, 8, 4, 8, 8, 32, 16, 16, 16, 32, 64};
    return type >= 0 && type < 14 ? sizes[type] : 0;
}

bool PIG_PictureDDS::CheckExtendedHeader()
{
    const uint32_t format = PIG_ReadU32LE(m_ExtendedHeader);
    // Only this format number is accepted. Any other logs a warning and makes ReadHeader fail.
    if (format == 28)
    {
        m_TextureType = TYPE_RGBA8_DXGI;
        return true;
    }
    PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_WARN, "PIG_PictureDDS::CheckExtendedHeader",
                   "unhandled DXGI format: " + std::to_string(format));
    return false;
}

bool PIG_PictureDDS::ReadHeader(const MOS_StringTemp& name)
{
    uint8_t magic[4];
    // The comma expression logs first and then yields false, so each failed check leaves the
    // method in one statement.
    if (!m_ReadFile.File_ReadBytes(magic, 4)) return LogHeader("Error reading magic value: ", name), false;
    if (PIG_ReadU32LE(magic) != 0x20534444u) return LogHeader("File is not tagged as DDS: ", name), false;
    if (!m_ReadFile.File_ReadBytes(m_Header, 124))
        return LogHeader("Error reading file header: ", name), false;
    // Offsets count from the start of the file, with the magic value at 0 to 3. That is why the
    // header's first field, its size of 124, is read as Header(4).
    const uint32_t flags = Header(8), height = Header(12), width = Header(16);
    uint32_t depth = Header(24);
    if (Header(4) != 124 || (flags & 0x1007) != 0x1007 || Header(76) != 32 || !(Header(108) & 0x1000) ||
        !width || !height)
        return LogHeader("Invalid file header: ", name), false;
    // Flat textures may store 0 as depth; making it 1 lets the level search below test for one
    // value only.
    if (!depth) depth = 1;
    const uint32_t pfFlags = Header(80), fourCC = Header(84), bitCount = Header(88), alphaMask = Header(104);
    m_TextureType = TYPE_NONE;
    static const char* const codes[8] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "ATC ", "ATCA", "ATCI"};
    bool found = false;
    for (int32_t i = 0; i < 8; ++i)
        if (fourCC == FourCC(codes[i]))
        {
            m_TextureType = i;
            found = true;
        }
    // The number 113 has two meanings: with bit 4 of the pixel format flags it is a FourCC for
    // 16-bit float texels, without it the texture is treated as having an extended header.
    const bool extended = fourCC == FourCC("DX10") || (fourCC == 113 && !(pfFlags & 4));
    if (!found && fourCC == 113 && (pfFlags & 4))
        m_TextureType = TYPE_RGBA16F;
    else if (!found && !extended && fourCC != 36 && !(fourCC >= 110 && fourCC <= 116))
    {
        // Uncompressed types are told apart by bit count and alpha mask: 16 bits with mask 0xF000
        // is ARGB4444, and 16 bits with no alpha mask is RGB565.
        if (bitCount == 24 || (bitCount == 32 && alphaMask == 0xFF000000u))
            m_TextureType = TYPE_ARGB8888;
        else if (bitCount == 16 && alphaMask == 0x8000)
            m_TextureType = TYPE_ARGB1555;
        else if (bitCount == 16 && alphaMask == 0)
            m_TextureType = TYPE_RGB565;
        else if (bitCount == 16 && alphaMask == 0xF000)
            m_TextureType = TYPE_ARGB4444;
        else
            return LogHeader("Invalid texture format: ", name), false;
    }
    // The pitch or linear size must be set, except for an extended header announced by FourCC.
    if (Header(20) == 0 && !(extended && (pfFlags & 4)))
        return LogHeader("pitch or linear size not set: ", name), false;
    // Still unset for extended headers and for the FourCC numbers let through above. The 20 extra
    // bytes must be consumed here, or they would be taken for texels.
    if (m_TextureType == TYPE_NONE)
    {
        if (!m_ReadFile.File_ReadBytes(m_ExtendedHeader, 20))
            return LogHeader("Error reading extended file header: ", name), false;
        if (!CheckExtendedHeader()) return LogHeader("Invalid extended file header: ", name), false;
    }
    if (width != height) return LogHeader("Only square textures are supported: ", name), false;
    const bool cube = (Header(112) & 0x200) != 0;
    m_TextureLevel = LEVEL_NONE;
    // Matches the width against halvings of the largest size, so only powers of two pass. A width
    // of 256 is 4096 >> 4, giving level 4 when flat and 17 as a cube. A volume needs a depth equal
    // to its width; 32 gives level 25.
    for (int32_t n = 0; n <= 12 && !cube && depth == 1; ++n)
        if (width == (4096u >> n)) m_TextureLevel = n;
    for (int32_t n = 0; n <= 10 && cube && depth == 1; ++n)
        if (width == (4096u >> n)) m_TextureLevel = 13 + n;
    for (int32_t n = 0; n <= 4 && depth >= 2 && depth == width; ++n)
        if (width == (64u >> n)) m_TextureLevel = 24 + n;
    if (m_TextureLevel == LEVEL_NONE) return LogHeader("Invalid texture level: ", name), false;
    // Levels 11 and 12 are the flat 2x2 and 1x1 sizes, smaller than one 4x4 block, for which
    // DecodeBlocks would count no blocks at all.
    if (m_TextureType <= TYPE_ATCI && m_TextureLevel == 11)
        return LogHeader("DXT compressed textures have to be 4x4 or bigger, this one is 2x2: ", name), false;
    if (m_TextureType <= TYPE_ATCI && m_TextureLevel == 12)
        return LogHeader("DXT compressed textures have to be 4x4 or bigger, this one is 1x1: ", name), false;
    // The top level's bytes must be in the file before the bitmap is sized for them.
    const uint32_t bits =
        (m_TextureType == TYPE_ARGB8888 && Header(88) == 24) ? 24 : GetTexelSize(m_TextureType);
    // The product is 64-bit because six 4096 x 4096 faces at 64 bits per texel come to 6442450944
    // bits, more than 32 bits can hold.
    if (GetTexelCount(m_TextureLevel) * bits / 8 > m_ReadFile.File_GetBytesLeft())
        return LogHeader("Could not read all the requested data: ", name), false;
    // Reached only after all checks, so a refused header leaves the bitmap as it was. OpenRaw
    // passes here as well and resizes the bitmap without filling it.
    Picture_GetBitmap()->Reconstruct(int32_t(width), int32_t(height));
    return true;
}

// Ignores strict, maxPixels and fit and decodes at full size; shrinking is left to Picture_Open.
int32_t PIG_PictureDDS::Picture_Read(int32_t, const MOS_StringTemp& name, uint32_t, int32_t)
{
    const char* method = "PIG_PictureDDS::Picture_Read";
    if (!ReadHeader(name))
    {
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method, "Error reading header: ", name);
        return 0;
    }
    const uint32_t bits =
        (m_TextureType == TYPE_ARGB8888 && Header(88) == 24) ? 24 : GetTexelSize(m_TextureType);
    const uint64_t bytes = GetTexelCount(m_TextureLevel) * bits / 8;
    // These types pass ReadHeader, so OpenRaw can hand out their bytes, but there is no decoder
    // for them here.
    if (m_TextureType == TYPE_ATC || m_TextureType == TYPE_ATCA || m_TextureType == TYPE_ATCI)
    {
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method,
                       "ATI compressed files cannot be opened for reading decompressed data: ", name);
        return 0;
    }
    if (bytes > m_ReadFile.File_GetBytesLeft())
    {
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method,
                       "Could not read all the requested data: ", name);
        return 0;
    }
    // Holds only the level described by the header; smaller mip levels stored after it are not
    // read.
    std::vector<uint8_t> data(static_cast<size_t>(bytes));
    m_ReadFile.File_ReadBytes(data.data(), uint32_t(bytes));
    PIG_Bitmap32* bitmap = Picture_GetBitmap();
    const int32_t w = bitmap->Bitmap_GetWidth(), h = bitmap->Bitmap_GetHeight();
    const int32_t slices = m_TextureLevel >= 24 ? w : 1;
    PIG_Color::BGRA_U8* out = bitmap->Bitmap_GetPixels();
    switch (m_TextureType)
    {
    case TYPE_DXT1:
        DecompressDXT1(data.data(), w, h, slices, out);
        break;
    case TYPE_DXT2:
    case TYPE_DXT3:
        DecompressDXT2orDXT3(m_TextureType == TYPE_DXT2, data.data(), w, h, slices, out);
        break;
    case TYPE_DXT4:
    case TYPE_DXT5:
        DecompressDXT4orDXT5(m_TextureType == TYPE_DXT4, data.data(), w, h, slices, out);
        break;
    default:
        DecompressARGB(data.data(), out);
        break;
    }
    return 1;
}

void PIG_PictureDDS::DecompressDXT1(const uint8_t* data, int32_t width, int32_t height, int32_t slices,
                                    PIG_Color::BGRA_U8* out)
{
    // The end colours of each block choose between four colours and three plus transparent, and
    // the empty callback keeps the palette's alpha.
    DecodeBlocks(data, width, height, slices, out, 8, false, false,
                 [](const uint8_t*, int32_t, int32_t, int32_t&) {});
}

void PIG_PictureDDS::DecompressDXT2orDXT3(bool premultiplied, const uint8_t* data, int32_t width,
                                          int32_t height, int32_t slices, PIG_Color::BGRA_U8* out)
{
    // Alpha takes 4 bits per texel in one 16-bit word per row. Multiplying by 17 stretches 0 to 15
    // over 0 to 255, so 9 becomes 153. Colours always follow the four-colour rule because alpha is
    // stored separately.
    DecodeBlocks(data, width, height, slices, out, 16, true, premultiplied,
                 [](const uint8_t* block, int32_t x, int32_t y, int32_t& a)
                 { a = int32_t((PIG_ReadU16LE(block + 2 * y) >> (4 * x)) & 15) * 17; });
}

void PIG_PictureDDS::DecompressDXT4orDXT5(bool premultiplied, const uint8_t* data, int32_t width,
                                          int32_t height, int32_t slices, PIG_Color::BGRA_U8* out)
{
    DecodeBlocks(data, width, height, slices, out, 16, true, premultiplied,
                 [](const uint8_t* block, int32_t x, int32_t y, int32_t& a)
                 {
                     const uint32_t a0 = block[0], a1 = block[1];
                     uint32_t values[8] = {a0, a1};
                     // The order of the two end values selects the table. With a0 larger, six
                     // steps lie between them: 255 and 0 give 1533 / 7 = 219 as the first.
                     // Otherwise there are four steps, and the last two entries are fixed at 0 and
                     // 255.
                     if (a0 > a1)
                         for (uint32_t k = 1; k <= 6; ++k) values[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7;
                     else
                     {
                         for (uint32_t k = 1; k <= 4; ++k) values[k + 1] = ((5 - k) * a0 + k * a1 + 2) / 5;
                         values[6] = 0;
                         values[7] = 255;
                     }
                     // The 3-bit indices fill two 24-bit groups of two rows each. For x = 1, y = 3
                     // the group starts at byte 5 of the block, the index number is 4 + 1 = 5, and
                     // its bits start at 15.
                     const uint8_t* group = block + 2 + (y >= 2 ? 3 : 0);
                     const uint32_t bits =
                         uint32_t(group[0]) | uint32_t(group[1]) << 8 | uint32_t(group[2]) << 16;
                     const uint32_t i = uint32_t((y & 1) * 4 + x);
                     a = int32_t(values[(bits >> (3 * i)) & 7]);
                 });
}

void PIG_PictureDDS::DecompressARGB(const uint8_t* data, PIG_Color::BGRA_U8* out) const
{
    const PIG_Bitmap32* bitmap = const_cast<PIG_PictureDDS*>(this)->Picture_GetBitmap();
    const uint32_t bytes = Header(88) / 8;
    if (!bytes || bytes > 4) return;
    // In the order red, green, blue, alpha, which the loop relies on when it gives a missing alpha
    // 255.
    const uint32_t masks[4] = {Header(92), Header(96), Header(100), Header(104)};
    const size_t count = size_t(bitmap->Bitmap_GetWidth()) * size_t(bitmap->Bitmap_GetHeight());
    for (size_t i = 0; i < count; ++i, data += bytes)
    {
        uint32_t v = 0;
        // Assembles the texel from its low byte up, so 2, 3 and 4 byte texels share one path.
        for (uint32_t k = 0; k < bytes; ++k) v |= uint32_t(data[k]) << (8 * k);
        uint8_t c[4];
        for (int ch = 0; ch < 4; ++ch)
        {
            const uint32_t mask = masks[ch];
            if (!mask)
            {
                c[ch] = ch == 3 ? 255 : 0; // a missing colour channel reads 0
                continue;
            }
            // The zero mask was handled above, so the count of trailing zeros is defined and range
            // is not 0. Mask 0xF800 gives shift 11 and range 31, and a stored 16 becomes 131. The
            // 64-bit product leaves room for wide masks.
            const uint32_t shift = uint32_t(__builtin_ctz(mask)), range = mask >> shift;
            c[ch] = uint8_t(uint64_t((v >> shift) & range) * 255 / range);
        }
        // The pixel's fields run blue, green, red, alpha, hence the reversed indices.
        out[i] = {c[2], c[1], c[0], c[3]};
    }
}

bool PIG_PictureDDS::PictureDDS_OpenRawInMemory(const std::vector<uint8_t>& file, const MOS_StringTemp& name,
                                                RawTextureInfo& info, std::vector<uint8_t>& bytes)
{
    // Replaces whatever m_ReadFile held. The name is used only in log messages.
    m_ReadFile.ReadFile_SetData(file);
    return OpenRaw(info, bytes, name);
}

bool PIG_PictureDDS::OpenRaw(RawTextureInfo& info, std::vector<uint8_t>& bytes, const MOS_StringTemp& name)
{
    if (!ReadHeader(name)) return false;
    // Takes everything after the header, including further mip levels and cube faces. The vector
    // and info may already be changed when a later step returns false, so their contents count
    // only on true.
    bytes.resize(m_ReadFile.File_GetBytesLeft());
    if (!bytes.empty() && !m_ReadFile.File_ReadBytes(bytes.data(), uint32_t(bytes.size()))) return false;
    info.m_Width = Header(16);
    info.m_Height = Header(12);
    info.m_MipCount = Header(28);
    info.m_Cube = (Header(112) & 0x200) ? 1 : 0;
    // Indexed by texture type, with -1 for types that raw output does not support. DXT3, type 2,
    // becomes code 1 and DXT5, type 4, becomes 2, while the premultiplied DXT2 and DXT4 are
    // refused.
    static const int32_t raw[14] = {0, -1, 1, -1, 2, 3, 4, 5, -1, -1, -1, -1, 6, 7};
    const int32_t code = m_TextureType >= 0 && m_TextureType < 14 ? raw[m_TextureType] : -1;
    if (code < 0)
    {
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, "PIG_PictureDDS::OpenRaw",
                       "PIG_PictureDDS::OpenRaw() - unsupported texture format: ", name);
        return false;
    }
    info.m_Format = uint32_t(code);
    return true;
}
