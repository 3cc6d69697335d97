/*
 * Converts between PNG data and 32-bit BGRA pixels through libpng. Reading goes through
 * PIG_ReadPng, which takes a span of memory, tests the signature and declared size before libpng
 * starts, and then decodes into the target bitmap or a scratch buffer. Picture_Read is a thin
 * wrapper that feeds it from the picture's own stream. Writing builds a table of row pointers and
 * lets libpng push bytes through a callback into a file. libpng reports errors by jumping back to
 * the latest setjmp, so both directions free their libpng structures there, log and return 0.
 */
#include "picture/pig_picture_png.h"

#include "base/mos_terminate.h"
#include "files/mos_file.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

RTTI_DEFINE_CLASS(PIG_PicturePNG, "PIG_PicturePNG", PIG_Picture)

namespace
{
// A short write ends in png_error, which does not return: it jumps to the setjmp in
// WriteData_BGRA8888, where the failure is logged.
void WriteCallback(png_structp png, png_bytep data, png_size_t length)
{
    MOS_FileBase* file = static_cast<MOS_FileBase*>(png_get_io_ptr(png));
    if (!PIG_WriteAll(*file, data, length)) png_error(png, "Write Error");
}

// Must exist although it does nothing: given a null flush function, libpng installs its default,
// which treats the I/O pointer as a C FILE.
void FlushCallback(png_structp) {}

// Checks the size that the first chunk (IHDR) declares against the bitmap limits and against the
// bytes that follow: deflate cannot expand beyond about 1032:1.
bool DeclaredSizeAcceptable(const uint8_t* data, uint32_t length)
{
    // 33 bytes are the 8-byte signature plus a whole IHDR chunk: length, type, 13 bytes of data
    // and CRC. Anything shorter cannot be judged here.
    if (length < 33 || std::memcmp(data + 12, "IHDR", 4) != 0) return true; // libpng reports it
    const uint32_t w =
        uint32_t(data[16]) << 24 | uint32_t(data[17]) << 16 | uint32_t(data[18]) << 8 | data[19];
    const uint32_t h =
        uint32_t(data[20]) << 24 | uint32_t(data[21]) << 16 | uint32_t(data[22]) << 8 | data[23];
    const uint32_t depth = data[24], type = data[25];
    if (!PIG_IsBitmapSizeAllowed(w, h)) return false;
    // Samples per pixel by PNG colour type. Types 1 and 5 do not exist; their 0 makes the estimate
    // small, so they pass on to libpng's own header check.
    static const uint32_t channels[7] = {1, 0, 3, 1, 2, 0, 4};
    const uint32_t bits = (type < 7 ? channels[type] : 4) * (depth ? depth : 16);
    // Each row is rounded up to whole bytes plus one filter byte. A 1000 x 1000 picture with four
    // 8-bit samples has 4001 bytes a row, 4,001,000 in all; by the limit below, a file of 3,843
    // bytes is refused and one of 3,844 passes. The constants leave some slack over the deflate
    // ratio, and the sums are 64-bit so that they do not wrap.
    const uint64_t raw = uint64_t(h) * ((uint64_t(w) * bits + 7) / 8 + 1);
    return raw <= uint64_t(length) * 1040 + 4096;
}

// Logs the failure with the file's name; 0.
int32_t PngFail(const char* method, const char* text, const MOS_StringTemp& name)
{
    PIG_LogMessage(PIG_PicturePNG::GetStaticClass(), RTTI_Class::LOG_ERROR, method, text, name);
    return 0;
}
} // namespace

namespace
{
// A read cursor over bytes that the caller owns; they and this struct must outlive the libpng
// calls that use it.
struct MemoryInput
{
    const uint8_t* data;
    size_t left;
};

void ReadMemoryCallback(png_structp png, png_bytep data, png_size_t length)
{
    MemoryInput* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    // Tested before the copy. png_error jumps away, so a truncated file never reads past the span.
    if (length > input->left) png_error(png, "Read Error");
    std::memcpy(data, input->data, length);
    input->data += length;
    input->left -= length;
}
} // namespace

int32_t PIG_ReadPng(PIG_PngRead& read, const MOS_StringTemp& name)
{
    RTTI_Class* cls = PIG_PicturePNG::GetStaticClass();
    const char* method = "PIG_PicturePNG::Picture_Read";
    // Reset first, so that a reused request does not report the previous picture's size after an
    // early failure.
    read.m_Size = {0, 0};
    const std::span<const uint8_t> bytes = read.m_Bytes;
    if (bytes.size() < 8) return PngFail(method, "could not read header: ", name);
    if (png_sig_cmp(bytes.data(), 0, 8)) return PngFail(method, "invalid PNG file: ", name);
    // The length is tested against 32 bits before it is narrowed for the call.
    if (bytes.size() > 0xFFFFFFFFu || !DeclaredSizeAcceptable(bytes.data(), uint32_t(bytes.size())))
        return PngFail(method, "picture too big for its data: ", name);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return PngFail(method, "png_create_read_struct failed: ", name);
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        PIG_LogMessage(cls, RTTI_Class::LOG_ERROR, method, "png_create_info_struct failed: ", name);
        return 0;
    }
    // Catches libpng errors raised during the set-up calls below, until the second setjmp replaces
    // this jump point.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        PIG_LogMessage(cls, RTTI_Class::LOG_ERROR, method, "Error during init_io: ", name);
        return 0;
    }
    // Starts at byte 0: the signature was only looked at above, and libpng reads it again itself.
    MemoryInput input{bytes.data(), bytes.size()};
    png_set_read_fn(png, &input, ReadMemoryCallback);
    png_set_user_limits(png, PIG_BITMAP_MAX_SIDE, PIG_BITMAP_MAX_SIDE);
    if (read.m_ChunkChecksOnly) png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    // Made before the jump point, so that a libpng error that returns here frees it on the way out.
    std::vector<uint8_t> scratch;
    std::vector<uint8_t*>& rows = read.m_Rows;
    // From here on a libpng error lands in this block. Pixels already decoded stay in a direct
    // target, while an indirect one is still untouched.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        PIG_LogMessage(cls, RTTI_Class::LOG_ERROR, method, "Error during png_read_png: ", name);
        return 0;
    }
    // Every supported kind is read as 8-bit BGRA straight into the bitmap's rows: palettes, grey
    // and transparency expanded, 16-bit samples cut to their high byte, an opaque alpha added.
    png_read_info(png, info);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_strip_16(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Lets libpng merge the passes of an interlaced picture, so that the row table receives
    // finished rows.
    png_set_interlace_handling(png);
    // Applies the requested conversions to info. The getters below then describe the rows as they
    // will be delivered, not as they are stored in the file.
    png_read_update_info(png, info);
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // The channel count is tested and not the colour type, because a filler byte leaves the type
    // at RGB. The row size must be exactly four bytes a pixel, as the buffers below are laid out
    // that way.
    if (png_get_channels(png, info) != 4 || depth != 8 || png_get_rowbytes(png, info) != size_t(w) * 4)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        const std::string text = "Unsupported pixel format (" + std::to_string(type) + "): ";
        PIG_TerminateIfStrict(read.m_Strict, "PIG_PicturePNG::Open()", text, name);
        PIG_LogMessage(cls, RTTI_Class::LOG_ERROR, method, text, name);
        return 0;
    }
    if (!PIG_IsBitmapSizeAllowed(w, h))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        PIG_LogMessage(cls, RTTI_Class::LOG_ERROR, method, "picture too big: ", name);
        return 0;
    }
    // Stored before the comparison, so that a caller whose expectation fails still learns the real
    // size. A negative m_Expected.x accepts any size.
    read.m_Size = {int32_t(w), int32_t(h)};
    if (read.m_Expected.x >= 0 && read.m_Size != read.m_Expected)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    // A spare target takes the rows as they come; any other keeps its pixels until the whole picture
    // has been read.
    PIG_Bitmap32* bitmap = read.m_Bitmap;
    const bool direct = read.m_Direct != 0;
    if (direct)
        bitmap->Reconstruct(int32_t(w), int32_t(h));
    else
        scratch.resize(size_t(w) * h * 4);
    rows.resize(h);
    // libpng writes picture row y through rows[y], so flipping needs no second pass: with 3 rows
    // and m_BottomFirst set, rows[0] is bitmap row 2. The scratch buffer is top row first whatever
    // m_BottomFirst says.
    for (uint32_t y = 0; y < h; ++y)
        rows[y] = direct ? reinterpret_cast<uint8_t*>(
                               bitmap->Bitmap_GetRow(int32_t(read.m_BottomFirst ? h - 1 - y : y)))
                         : scratch.data() + size_t(y) * w * 4;
    png_read_image(png, rows.data());
    // Reads the chunks after the pixels up to the end marker; an error there still fails the whole
    // read.
    png_read_end(png, nullptr);
    if (!direct)
    {
        bitmap->Reconstruct(int32_t(w), int32_t(h));
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(bitmap->Bitmap_GetRow(int32_t(y)), rows[y], size_t(w) * 4);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
}

// The pixel budget and fit arguments are ignored: a PNG is decoded at its full size.
int32_t PIG_PicturePNG::Picture_Read(int32_t strict, const MOS_StringTemp& name, uint32_t, int32_t)
{
    // libpng reads the bytes where they are.
    const uint32_t start = uint32_t(m_ReadFile.ReadFile_GetPosition());
    const uint32_t left = m_ReadFile.File_GetBytesLeft();
    PIG_PngRead read;
    read.m_Bytes = std::span<const uint8_t>(m_ReadFile.ReadFile_GetData() + start, left);
    read.m_Bitmap = Picture_GetBitmap();
    read.m_Direct = m_TargetIsSpare;
    read.m_BottomFirst = m_RowsBottomFirst;
    read.m_Strict = strict;
    const int32_t result = PIG_ReadPng(read, name);
    // The bytes were read through the span, which does not move the stream, so the position is put
    // at the end here, after a failure too.
    m_ReadFile.ReadFile_SetPosition(m_ReadFile.ReadFile_GetLimit());
    // Set only for a spare target, since the other path delivers the top row first.
    if (result && m_TargetIsSpare) m_WroteBottomFirst = m_RowsBottomFirst;
    return result;
}

int32_t PIG_PicturePNG::WriteData_BGRA8888(int32_t width, int32_t height, const PIG_Color::BGRA_U8* pixels,
                                           MOS_FileName& file, int32_t topDown)
{
    RTTI_Class* cls = GetStaticClass();
    const char* method = "PIG_PicturePNG::WriteData_BGRA8888";
    const MOS_StringT<24, 1> full = file.FileName_GetFullName();
    const MOS_StringTemp name(full.StringMemory_GetText(), full.StringMemory_GetLength());
    MOS_FileBase out;
    // The arguments are tested first, so bad ones do not open the file. They share the log text of
    // a failed open.
    if (width <= 0 || height <= 0 || !pixels || !out.File_OpenForWrite(file, MOS_FileBase::FLAG_BINARY))
        return PngFail(method, "file could not be opened for writing: ", name);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return PngFail(method, "png_create_write_struct failed: ", name);
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        PIG_LogMessage(cls, RTTI_Class::LOG_ERROR, method, "png_create_info_struct failed: ", name);
        return 0;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // File row i points at its source row. With 3 rows and topDown 0, file row 0 takes memory row
    // 2. The size_t factors keep the offset from overflowing 32 bits.
    for (int32_t i = 0; i < height; ++i)
        rows[size_t(i)] = const_cast<png_bytep>(reinterpret_cast<const uint8_t*>(pixels) +
                                                size_t(topDown ? i : height - 1 - i) * size_t(width) * 4);
    // volatile because it changes between setjmp and a possible jump back; an ordinary local would
    // have an indeterminate value there.
    const char* volatile stage = "Error during init_io: ";
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        PIG_LogMessage(cls, RTTI_Class::LOG_ERROR, method, stage, name);
        return 0;
    }
    png_set_write_fn(png, &out, WriteCallback, FlushCallback);
    stage = "Error during writing header: ";
    png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    stage = "Error during writing bytes: ";
    png_set_rows(png, info, rows.data());
    // Header, pixels and end chunk are all written by this call. The transform swaps blue and red
    // on the way, so the file holds RGBA.
    png_write_png(png, info, PNG_TRANSFORM_BGR, nullptr);
    png_destroy_write_struct(&png, &info);
    // A failed close counts as a failed write, even though libpng has finished.
    if (!out.File_Close())
    {
        PIG_LogMessage(cls, RTTI_Class::LOG_ERROR, method, stage, name);
        return 0;
    }
    return 1;
}
