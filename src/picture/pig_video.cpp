/*
 * Loads an animation file whole into memory and rebuilds its frames one after the other. Load
 * reads the header, the key frame, the coded frames and the frame ranges through a bounded cursor,
 * in that order. Apply is the shared decoder behind the 16-bit and the 32-bit entry point: number
 * 0 copies the key frame, a higher number changes the destination in place. A caller must
 * therefore go from 0 upwards on the same bitmap, as a coded frame holds just the differences from
 * its predecessor.
 */
#include "picture/pig_video.h"

#include "files/mos_file.h"
#include "runtime/rtti_node.h"

#include <cstring>

namespace
{
void LogVideo(int32_t level, const char* method, const char16_t* text)
{
    RTTI_Node::GetStaticClass()->Class_Log(level, method, MOS_StringTemp(text));
}

// Bounded reader over the file's bytes.
struct Cursor
{
    const uint8_t* p;
    size_t left;
    // All or nothing: when fewer than n bytes are left, nothing is copied and the position stays.
    bool Read(void* out, size_t n)
    {
        if (n > left) return false;
        std::memcpy(out, p, n);
        p += n;
        left -= n;
        return true;
    }
    bool ReadInt(int32_t& v)
    {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        return true;
    }
};

} // namespace

PIG_Video::Frame::Frame()
{
    m_Codes.reserve(1024);
    m_Pixels16.reserve(10240);
    m_Pixels32.reserve(10240);
}

void PIG_Video::Reconstruct(PIG_Point size, int32_t is16Bit)
{
    m_Width = size.x;
    m_Height = size.y;
    m_Is16Bit = is16Bit ? 1 : 0;
    // The key bitmap of the other pixel size is released, so m_Is16Bit tells which of the two
    // holds pixels.
    if (m_Is16Bit)
    {
        m_Key16.Reconstruct(size.x, size.y);
        m_Key32.Bitmap_ReleasePixels();
    }
    else
    {
        m_Key32.Reconstruct(size.x, size.y);
        m_Key16.Bitmap_ReleasePixels();
    }
    m_Frames.clear();
}

bool PIG_Video::Load(const MOS_FileName& file)
{
    const char* method = "PIG_Video::Load";
    std::vector<uint8_t> bytes;
    if (!MOS_File::File_ReadContent(file, bytes)) return false;
    Cursor in{bytes.data(), bytes.size()};
    int32_t version = 0, width = 0, height = 0, format = 0, count = 0;
    if (!in.ReadInt(version) || !in.ReadInt(width) || !in.ReadInt(height) || !in.ReadInt(format))
        return LogVideo(RTTI_Class::LOG_ERROR, method, u"file too short"), false;
    if (version != 1) return LogVideo(RTTI_Class::LOG_ERROR, method, u"Wrong file version"), false;
    if (format != 16 && format != 32)
        return LogVideo(RTTI_Class::LOG_ERROR, method, u"Wrong pixel format"), false;
    const size_t pixelSize = size_t(format / 8);
    // The key frame's bytes are held against the rest of the file before the bitmap is allocated.
    // The row reads below depend on this, as they do not test their result.
    if (!in.ReadInt(count) || count < 0 || width <= 0 || height <= 0 ||
        !PIG_IsBitmapSizeAllowed(width, height) || size_t(width) * size_t(height) * pixelSize > in.left)
        return LogVideo(RTTI_Class::LOG_ERROR, method, u"invalid size or frame count"), false;
    // The old content is replaced from here on; a failure before this line leaves the object as it
    // was.
    Reconstruct({width, height}, format == 16);
    const size_t rowBytes = size_t(width) * pixelSize;
    for (int32_t y = 0; y < height; ++y)
    {
        void* row = format == 16 ? static_cast<void*>(m_Key16.Bitmap_GetRow(y))
                                 : static_cast<void*>(m_Key32.Bitmap_GetRow(y));
        in.Read(row, rowBytes);
    }
    for (int32_t n = 0; n < count; ++n)
    {
        auto frame = std::make_unique<Frame>();
        int32_t codes = 0, pixels = 0;
        // Both counts of a frame are tested against the bytes left before the resize, so a damaged
        // count cannot ask for more data than the file has.
        bool ok = in.ReadInt(codes) && codes >= 0 && size_t(codes) * 2 <= in.left;
        if (ok)
        {
            frame->m_Codes.resize(size_t(codes));
            for (uint16_t& c : frame->m_Codes)
            {
                uint8_t b[2];
                in.Read(b, 2);
                c = uint16_t(b[0] | b[1] << 8);
            }
        }
        ok = ok && in.ReadInt(pixels) && pixels >= 0 && size_t(pixels) * pixelSize <= in.left;
        if (ok && format == 16)
        {
            frame->m_Pixels16.resize(size_t(pixels));
            in.Read(frame->m_Pixels16.data(), size_t(pixels) * 2);
        }
        else if (ok)
        {
            frame->m_Pixels32.resize(size_t(pixels));
            in.Read(frame->m_Pixels32.data(), size_t(pixels) * 4);
        }
        int32_t r[4];
        ok = ok && in.ReadInt(r[0]) && in.ReadInt(r[1]) && in.ReadInt(r[2]) && in.ReadInt(r[3]);
        if (!ok) return LogVideo(RTTI_Class::LOG_ERROR, method, u"file ends inside a frame"), false;
        frame->m_Update = {r[0], r[1], r[2], r[3]};
        m_Frames.push_back(std::move(frame));
    }
    int32_t ranges = 0;
    if (!in.ReadInt(ranges) || ranges < 0 || size_t(ranges) * 8 > in.left)
        return LogVideo(RTTI_Class::LOG_ERROR, method, u"invalid frame ranges"), false;
    m_Ranges.resize(size_t(ranges));
    for (FrameRange& range : m_Ranges)
    {
        in.ReadInt(range.m_First);
        in.ReadInt(range.m_End);
    }
    return true;
}

// Frame n is stored at index n - 1, as the key frame is number 0, so n may equal the number of
// stored frames. The callback picks the run of stored pixels that matches P. A false return part
// way leaves the changes made so far in the destination.
template <class P, class Fn>
bool PIG_Video::Apply(int32_t frame, PIG_Bitmap<P>& destination, const PIG_Bitmap<P>& key, Fn pixels) const
{
    if (frame < 0 || frame > int32_t(m_Frames.size()))
    {
        LogVideo(RTTI_Class::LOG_ERROR, "PIG_Video::DecompressFrame",
                 u"Frame number exceeds available frames.");
        return false;
    }
    if (frame == 0)
    {
        if (destination.Bitmap_GetSize() != key.Bitmap_GetSize() || !destination.Bitmap_HoldsStorage())
            destination.Reconstruct(key.Bitmap_GetWidth(), key.Bitmap_GetHeight());
        for (int32_t y = 0; y < key.Bitmap_GetHeight(); ++y)
            std::memcpy(destination.Bitmap_GetRow(y), key.Bitmap_GetRow(y),
                        size_t(key.Bitmap_GetWidth()) * sizeof(P));
        return true;
    }
    if (destination.Bitmap_GetWidth() != m_Width || destination.Bitmap_GetHeight() != m_Height) return false;
    const Frame& f = *m_Frames[size_t(frame - 1)];
    const P* source = nullptr;
    size_t sourceCount = 0;
    pixels(f, source, sourceCount);
    int32_t row = 0, column = 0;
    size_t next = 0;
    // The picture ends when row reaches the height; words after that are not read.
    for (size_t i = 0; row < m_Height; ++i)
    {
        if (i >= f.m_Codes.size()) return false; // the words end before the last row
        // The top two bits select the step, the low 14 bits are its count k. At width 10 the words
        // 0x4005, 0x0003, 0xC004 skip 5 pixels, copy 3 to columns 5 to 7 and go to column 4 of the
        // next row.
        const uint16_t word = f.m_Codes[i];
        const int32_t k = word & 0x3FFF;
        switch (word >> 14)
        {
        case 0:
            if (column + k > m_Width || next + size_t(k) > sourceCount) return false;
            std::memcpy(destination.Bitmap_GetRow(row) + column, source + next, size_t(k) * sizeof(P));
            next += size_t(k);
            column += k;
            break;
        case 1:
            column += k;
            if (column > m_Width) return false;
            break;
        // Down k rows to column 0. No range test is needed here, as the loop condition checks row
        // before it is used again.
        case 2:
            row += k;
            column = 0;
            break;
        default:
            ++row;
            column = k;
            if (column > m_Width) return false;
            break;
        }
    }
    return true;
}

bool PIG_Video::DecompressFrame(int32_t frame, PIG_Bitmap16& destination) const
{
    if (!m_Is16Bit) return false;
    return Apply(frame, destination, m_Key16,
                 [](const Frame& f, const uint16_t*& data, size_t& count)
                 { data = f.m_Pixels16.data(), count = f.m_Pixels16.size(); });
}

bool PIG_Video::DecompressFrame_2(int32_t frame, PIG_Bitmap32& destination) const
{
    if (m_Is16Bit) return false;
    // The 32-bit pixels are opaque words copied into the 4-byte bitmap.
    return Apply(frame, destination, m_Key32,
                 [](const Frame& f, const PIG_Color::BGRA_U8*& data, size_t& count) {
                     data = reinterpret_cast<const PIG_Color::BGRA_U8*>(f.m_Pixels32.data()),
                     count = f.m_Pixels32.size();
                 });
}

PIG_Rectangle PIG_Video::GetUpdateRectangle(int32_t frame) const
{
    // Frame 0 changes the whole picture; a number out of range gives an empty rectangle.
    if (frame == 0) return {0, 0, m_Width, m_Height};
    if (frame < 0 || frame > int32_t(m_Frames.size())) return {0, 0, 0, 0};
    return m_Frames[size_t(frame - 1)]->m_Update;
}
