/*
 * Reads JPEG pictures through uJPEG or libjpeg and writes them through libjpeg. Picture_Read tries
 * uJPEG first and turns to libjpeg only for files uJPEG reports as unsupported, unless
 * m_LibjpegOnly sends it there at once. PIG_JpegFrameReader keeps one libjpeg decompressor alive
 * over many pictures of a known size. Every libjpeg error comes back by longjmp to a setjmp in the
 * function that drives the library, so objects with destructors are owned by the callers of those
 * functions and passed in by reference.
 */
#include "picture/pig_picture_jpg.h"

#include "files/mos_file.h"
#include "picture/bitmap/pig_transform.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

RTTI_DEFINE_CLASS(PIG_PictureJPG, "PIG_PictureJPG", PIG_Picture)

namespace
{
struct ErrorManager
{
    // Has to stay the first member: ErrorExit gets a pointer to this manager and casts it to the
    // whole ErrorManager.
    jpeg_error_mgr m_Manager;
    jmp_buf m_Jump;
};

// libjpeg does not expect error_exit to return, and its default handler ends the process. The jump
// is valid only while the function that called setjmp is still running.
void ErrorExit(j_common_ptr info)
{
    ErrorManager* e = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->output_message)(info);
    std::longjmp(e->m_Jump, 1);
}

void PutPixelCallback(void* object, uint8_t r, uint8_t g, uint8_t b)
{
    // The object was passed as a uJPEG pointer, and the cast back from void has to name that same
    // type.
    static_cast<uJPEG*>(object)->JPEG_PutPixel(r, g, b);
}
} // namespace

PIG_PictureJPG_Reader::~PIG_PictureJPG_Reader()
{
    // Covers the early returns of Reader_ReadPicture. After a successful read this is the second
    // end call on m_Pixels.
    m_Pixels.PerPixelReader_End();
}

void PIG_PictureJPG_Reader::JPEG_PutPixel(uint8_t r, uint8_t g, uint8_t b)
{
    m_Pixels.PerPixelReader_PutPixel(r, g, b, 255);
}

int32_t PIG_PictureJPG_Reader::Reader_ReadPicture(MOS_ReadFile& file, PIG_Bitmap32* bitmap,
                                                  uint32_t maxPixels, int32_t fit, const MOS_StringTemp& name)
{
    RTTI_Class* cls = PIG_PictureJPG::GetStaticClass();
    const char* method = "PIG_PictureJPG_Reader::Reader_ReadPicture";
    const uint32_t left = file.File_GetBytesLeft();
    // uJPEG gets twice maxPixels as its limit, with 0 standing for no limit. Doubling anything
    // above 0x7FFFFFFF would overflow 32 bits, so those values are raised to 0xFFFFFFFF instead:
    // 1000000 becomes 2000000, 0x80000000 becomes 0xFFFFFFFF rather than 0.
    const uint32_t limit = maxPixels == PIG_Picture::NO_PIXEL_LIMIT
                               ? 0
                               : (maxPixels > 0x7FFFFFFFu ? 0xFFFFFFFFu : maxPixels * 2);
    // The length is handed over as int32_t, so larger inputs skip the decoder and take the error
    // path below.
    Context* decoded = left > 0x7FFFFFFFu
                           ? nullptr
                           : JPEG_Decode(m_Context, file.ReadFile_GetData() + file.ReadFile_GetPosition(),
                                         int32_t(left), limit);
    if (!m_Context) return 0;
    if (!decoded)
    {
        PIG_LogMessage(cls, RTTI_Class::LOG_ERROR, method, "error deconding data: ", name,
                       ", result: " + std::to_string(JPEG_GetError(m_Context)));
        return 0;
    }
    const int32_t code = JPEG_GetError(m_Context);
    if (JPEG_GetImageSize(m_Context) == 0)
    {
        PIG_LogMessage(cls, RTTI_Class::LOG_ERROR, method, "image size not valid: ", name,
                       ", result: " + std::to_string(code));
        return 0;
    }
    if (!m_Pixels.PerPixelReader_Begin({JPEG_GetWidth(m_Context), JPEG_GetHeight(m_Context)}, bitmap,
                                       maxPixels, fit))
    {
        PIG_LogMessage(cls, RTTI_Class::LOG_ERROR, method, "image size not valid: ", name,
                       ", result: " + std::to_string(code));
        return 0;
    }
    JPEG_GetImage(m_Context, static_cast<uJPEG*>(this), PutPixelCallback);
    // The pixel pass is closed before the orientation is applied to the bitmap as a whole.
    m_Pixels.PerPixelReader_End();
    PIG_ApplyOrientation(*bitmap, JPEG_GetOrientation(m_Context));
    return 1;
}

int32_t PIG_PictureJPG::Picture_Read(int32_t strict, const MOS_StringTemp& name, uint32_t maxPixels,
                                     int32_t fit)
{
    if (m_LibjpegOnly)
    {
        if (Picture_Read_Fallback(strict, name, maxPixels, fit)) return 1;
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, "PIG_PictureJPG::Picture_Read",
                       "error reading file (jpeglib): ", name);
        return 0;
    }
    PIG_PictureJPG_Reader reader;
    if (!reader.m_Context) return 0;
    if (reader.Reader_ReadPicture(m_ReadFile, Picture_GetBitmap(), maxPixels, fit, name)) return 1;
    const int32_t code = uJPEG::JPEG_GetError(reader.m_Context);
    // The first attempt reads the data in place without moving the file position, so the fallback
    // starts at the same byte. Other uJPEG errors are final.
    if (code == uJPEG::RESULT_UNSUPPORTED)
    {
        if (Picture_Read_Fallback(strict, name, maxPixels, fit)) return 1;
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, "PIG_PictureJPG::Picture_Read",
                       "error reading file (jpeglib): ", name);
        return 0;
    }
    PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, "PIG_PictureJPG::Picture_Read",
                   "error reading file (uJPEG): ", name, ", result: " + std::to_string(code));
    return 0;
}

namespace
{
// After the header: decompresses a three-component picture as BGRA straight into the bitmap's
// rows (bottom first when bottomFirst is set), many rows a call, and finishes.
void DecompressIntoRows(jpeg_decompress_struct& info, PIG_Bitmap32& bitmap, int32_t bottomFirst,
                        std::vector<JSAMPROW>& rows)
{
    // Must come after jpeg_read_header, which sets the default output colour space, and before
    // jpeg_start_decompress, which fixes it. The format matches BGRA_U8, so no conversion pass is
    // needed.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    const int32_t h = int32_t(info.output_height);
    // Reconstruct comes before the row pointers are collected, as they point into the bitmap's
    // pixels.
    bitmap.Reconstruct(int32_t(info.output_width), h);
    rows.resize(size_t(h));
    // With bottomFirst and h = 4, scanline 0 goes to row 3 and scanline 3 to row 0.
    for (int32_t y = 0; y < h; ++y)
        rows[size_t(y)] = reinterpret_cast<JSAMPROW>(bitmap.Bitmap_GetRow(bottomFirst ? h - 1 - y : y));
    // libjpeg may deliver fewer rows than asked for; output_scanline tells how far it got and
    // where the next call goes on.
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, rows.data() + info.output_scanline,
                            info.output_height - info.output_scanline);
    jpeg_finish_decompress(&info);
}

// The libjpeg steps of the fallback; 1 done, 0 on a libjpeg error (already destroyed).
// direct: the rows may be written straight into the bitmap (bottom first when bottomFirst is set;
// reversed tells whether they were). rows is the caller's, as a libjpeg error jumps past this
// function's own objects.
int32_t DecompressFallback(jpeg_decompress_struct& info, ErrorManager& errors, const uint8_t* data,
                           size_t size, PIG_Picture::PerPixelReader& pixels, PIG_Bitmap32* bitmap,
                           uint32_t maxPixels, int32_t fit, int32_t direct, int32_t bottomFirst,
                           int32_t& reversed, std::vector<JSAMPROW>& rows)
{
    if (setjmp(errors.m_Jump))
    {
        // Works even when jpeg_create_decompress itself failed, because the caller zeroed info and
        // jpeg_destroy ignores a null memory manager.
        jpeg_destroy(reinterpret_cast<j_common_ptr>(&info));
        return 0;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Keep libjpeg's working memory bounded for what a bitmap may hold.
    if (!PIG_IsBitmapSizeAllowed(info.image_width, info.image_height))
    {
        jpeg_destroy(reinterpret_cast<j_common_ptr>(&info));
        return 0;
    }
    // Straight into the rows when nothing is to be scaled: libjpeg writes the bitmap's own layout.
    if (direct && info.num_components == 3 && uint64_t(info.image_width) * info.image_height <= maxPixels)
    {
        DecompressIntoRows(info, *bitmap, bottomFirst, rows);
        jpeg_destroy(reinterpret_cast<j_common_ptr>(&info));
        reversed = bottomFirst;
        return 1;
    }
    jpeg_start_decompress(&info);
    const int32_t components = info.output_components;
    if ((components != 1 && components != 3 && components != 4) ||
        !pixels.PerPixelReader_Begin({int32_t(info.output_width), int32_t(info.output_height)}, bitmap,
                                     maxPixels, fit))
    {
        jpeg_destroy(reinterpret_cast<j_common_ptr>(&info));
        return 0;
    }
    // Taken from libjpeg's image pool, so an error jump leaks nothing: jpeg_destroy releases it.
    JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * JDIMENSION(components), 1);
    while (info.output_scanline < info.output_height)
    {
        jpeg_read_scanlines(&info, line, 1);
        const JSAMPLE* s = line[0];
        for (JDIMENSION x = 0; x < info.output_width; ++x, s += components)
        {
            if (components == 1)
                pixels.PerPixelReader_PutPixel(s[0], s[0], s[0], 255);
            else if (components == 3)
                pixels.PerPixelReader_PutPixel(s[0], s[1], s[2], 255);
            else // CMYK as stored by common writers (inverted)
                pixels.PerPixelReader_PutPixel(uint8_t(s[0] * s[3] / 255), uint8_t(s[1] * s[3] / 255),
                                               uint8_t(s[2] * s[3] / 255), 255);
        }
    }
    // libjpeg raises an error here unless all scanlines have been read, which the loop above
    // ensures.
    jpeg_finish_decompress(&info);
    jpeg_destroy(reinterpret_cast<j_common_ptr>(&info));
    return 1;
}
} // namespace

int32_t PIG_PictureJPG::Picture_Read_Fallback(int32_t, const MOS_StringTemp&, uint32_t maxPixels, int32_t fit)
{
    // libjpeg reads the bytes where they are.
    const uint32_t size = m_ReadFile.File_GetBytesLeft();
    if (size == 0 || m_ReadFile.ReadFile_HasFailed()) return 0;
    const uint8_t* data = m_ReadFile.ReadFile_GetData() + m_ReadFile.ReadFile_GetPosition();
    // The rest of the file counts as consumed whether or not decoding succeeds; data was taken
    // before the move.
    m_ReadFile.ReadFile_SetPosition(m_ReadFile.ReadFile_GetLimit());
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    ErrorManager errors;
    // info keeps a pointer to errors, which therefore has to live as long as info is in use.
    info.err = jpeg_std_error(&errors.m_Manager);
    errors.m_Manager.error_exit = ErrorExit;
    PIG_Picture::PerPixelReader pixels;
    int32_t reversed = 0;
    std::vector<JSAMPROW> rows;
    // m_LibjpegOnly is passed as direct, so a picture that comes here after uJPEG gave up goes
    // through the pixel reader and reversed stays 0.
    if (!DecompressFallback(info, errors, data, size, pixels, Picture_GetBitmap(), maxPixels, fit, m_LibjpegOnly,
                            m_RowsBottomFirst, reversed, rows))
        return 0;
    m_WroteBottomFirst = reversed;
    // Warnings mean that libjpeg got through damaged data; the picture is kept.
    if (errors.m_Manager.num_warnings)
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_WARN, "PIG_PictureJPG::Picture_Read_Fallback",
                       "finished with " + std::to_string(errors.m_Manager.num_warnings) + " warnings");
    pixels.PerPixelReader_End();
    return 1;
}

namespace
{
int32_t CompressToMemory(jpeg_compress_struct& info, ErrorManager& errors, int32_t width, int32_t height,
                         const PIG_Color::BGRA_U8* pixels, int32_t topDown, int32_t quality,
                         unsigned char** out, unsigned long* outSize, std::vector<uint8_t>& line)
{
    if (setjmp(errors.m_Jump))
    {
        jpeg_destroy(reinterpret_cast<j_common_ptr>(&info));
        return 0;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Derives the colour space of the file from in_color_space and input_components, so both are
    // set first; the quality call then replaces the default tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        const int32_t s = int32_t(info.next_scanline);
        // Without topDown the pixels start with the bottom row: for height 4, scanline 0 comes
        // from row 3.
        const PIG_Color::BGRA_U8* row = pixels + size_t(topDown ? s : height - 1 - s) * size_t(width);
        for (int32_t x = 0; x < width; ++x)
        {
            // Reorders blue, green, red into red, green, blue and drops alpha; line holds three
            // bytes per pixel, 1920 for a width of 640.
            line[size_t(x) * 3] = row[x].r;
            line[size_t(x) * 3 + 1] = row[x].g;
            line[size_t(x) * 3 + 2] = row[x].b;
        }
        JSAMPROW rows[1] = {line.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy(reinterpret_cast<j_common_ptr>(&info));
    return 1;
}
} // namespace

// Takes four-byte BGRA pixels in spite of its name. The picture is compressed in memory first and
// then written in one go.
int32_t PIG_PictureJPG::WriteData_BGR888(int32_t width, int32_t height, const PIG_Color::BGRA_U8* pixels,
                                         MOS_FileName& file, int32_t topDown, int32_t quality)
{
    if (width <= 0 || height <= 0 || !pixels) return 0;
    MOS_FileBase out;
    if (!out.File_OpenForWrite(file, MOS_FileBase::FLAG_BINARY)) return 0;
    jpeg_compress_struct info;
    std::memset(&info, 0, sizeof info);
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.m_Manager);
    errors.m_Manager.error_exit = ErrorExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> line(size_t(width) * 3);
    const int32_t ok =
        CompressToMemory(info, errors, width, height, pixels, topDown, quality, &buffer, &size, line);
    const long warnings = errors.m_Manager.num_warnings;
    int32_t result = 0;
    // Success needs the close as well, since buffered data may fail to reach the disk only then.
    if (ok && PIG_WriteAll(out, buffer, size) && out.File_Close()) result = 1;
    // libjpeg's memory destination allocates with malloc, hence free and not delete.
    std::free(buffer);
    if (ok && warnings)
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_WARN, "PIG_PictureJPG::WriteData_BGR888",
                       "finished with " + std::to_string(warnings) + " warnings");
    return result;
}

// Lives on the heap behind m_State, so the pointer from m_Info to m_Errors stays valid when the
// owning pointer changes hands. m_Rows is kept to reuse its memory from frame to frame.
struct PIG_JpegFrameReader::State
{
    jpeg_decompress_struct m_Info;
    ErrorManager m_Errors;
    std::vector<JSAMPROW> m_Rows;
    // True while m_Info holds a created decompressor; decides between creating and reusing, and
    // whether the destructor has something to destroy.
    bool m_Made = false;
};

PIG_JpegFrameReader::PIG_JpegFrameReader() : m_State(std::make_unique<State>())
{
    std::memset(&m_State->m_Info, 0, sizeof m_State->m_Info);
    m_State->m_Info.err = jpeg_std_error(&m_State->m_Errors.m_Manager);
    m_State->m_Errors.m_Manager.error_exit = ErrorExit;
}

PIG_JpegFrameReader::~PIG_JpegFrameReader()
{
    if (m_State->m_Made) jpeg_destroy_decompress(&m_State->m_Info);
}

namespace
{
// The steps of one frame, making the decompressor first when made is false; -1 not a
// three-component picture, 0 failed (a libjpeg error, or a size that is not the expected one), 1 read.
int32_t ReadFrame(jpeg_decompress_struct& info, bool& made, ErrorManager& errors, std::vector<JSAMPROW>& rows,
                  std::span<const uint8_t> bytes, PIG_Point expected, int32_t bottomFirst,
                  PIG_Bitmap32& bitmap, PIG_Point& size, bool& failed)
{
    // Set anew for each picture, as a jump target ends with the function that set it. made is a
    // reference, so its value after the jump is the current one.
    if (setjmp(errors.m_Jump))
    {
        // Back to idle, ready for the next picture; a decompressor whose making failed is given up.
        if (made)
            jpeg_abort_decompress(&info);
        else
            jpeg_destroy(reinterpret_cast<j_common_ptr>(&info));
        failed = true;
        return 0;
    }
    if (!made)
    {
        jpeg_create_decompress(&info);
        // Set only after creation returned, so an error inside it still finds false and destroys
        // instead of aborting.
        made = true;
    }
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Filled in before the checks, so the caller learns the real size even when the picture is
    // refused: a 320 x 240 picture where 640 x 480 is expected gives 0 with size 320 x 240.
    size = {int32_t(info.image_width), int32_t(info.image_height)};
    if (info.num_components != 3)
    {
        // Aborting returns the decompressor to idle but keeps it for the next picture.
        jpeg_abort_decompress(&info);
        return -1;
    }
    if (size != expected || !PIG_IsBitmapSizeAllowed(info.image_width, info.image_height))
    {
        jpeg_abort_decompress(&info);
        return 0;
    }
    DecompressIntoRows(info, bitmap, bottomFirst, rows);
    return 1;
}
} // namespace

int32_t PIG_JpegFrameReader::JpegFrame_Read(std::span<const uint8_t> bytes, PIG_Point expected,
                                            int32_t bottomFirst, PIG_Bitmap32& bitmap, PIG_Point& size)
{
    size = {0, 0};
    State& s = *m_State;
    if (bytes.empty() || bytes.size() > 0x7FFFFFFFu) return 0;
    // The error manager outlives a single picture, so its count is cleared for each one.
    s.m_Errors.m_Manager.num_warnings = 0;
    bool failed = false;
    const int32_t result = ReadFrame(s.m_Info, s.m_Made, s.m_Errors, s.m_Rows, bytes, expected, bottomFirst,
                                     bitmap, size, failed);
    // Only a libjpeg error is logged and resets the size; a wrong size or component count is left
    // to the caller to judge by result and size.
    if (failed)
    {
        size = {0, 0};
        PIG_LogMessage(PIG_PictureJPG::GetStaticClass(), RTTI_Class::LOG_ERROR,
                       "PIG_PictureJPG::Picture_Read",
                       "error reading file (jpeglib): ", MOS_StringTemp(u"PIG_Picture::Picture_Open()"));
    }
    else if (result == 1 && s.m_Errors.m_Manager.num_warnings)
        PIG_LogMessage(PIG_PictureJPG::GetStaticClass(), RTTI_Class::LOG_WARN,
                       "PIG_PictureJPG::Picture_Read_Fallback",
                       "finished with " + std::to_string(s.m_Errors.m_Manager.num_warnings) + " warnings");
    return result;
}
