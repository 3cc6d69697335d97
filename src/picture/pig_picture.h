// Picture objects: the base of every picture-file reader, the extension table, the factory, the
// opener with its pixel-count limit and the copies into 32-bit and 16-bit bitmaps.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "files/mos_stream.h"
#include "picture/pig_bitmap.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <string>
#include <vector>

class PIG_Picture : public RTTI_Node
{
    RTTI_DECLARE_CLASS(PIG_Picture)

public:
    enum PICTURE_FORMAT : int32_t
    {
        FORMAT_DDS = 0,
        FORMAT_TGA = 1,
        FORMAT_PNG = 2,
        FORMAT_JPG = 3,
        FORMAT_PVR = 4,
        FORMAT_KTX = 5,
        FORMAT_GIF = 6,
        FORMAT_UNKNOWN = 7,
    };
    enum : uint32_t
    {
        FLAG_OWNS_BITMAP = 1,
    };
    static constexpr uint32_t NO_PIXEL_LIMIT = 0xFFFFFFFFu;

    struct ExtensionFormat
    {
        MOS_StringT<24, 1> m_Extension;
        int32_t m_Format = FORMAT_UNKNOWN;
    };
    static constexpr int32_t EXTENSION_COUNT = 9;

    // Fills a bitmap pixel by pixel, halving rows on the fly to stay within a pixel budget.
    class PerPixelReader
    {
    public:
        PerPixelReader() = default;
        PerPixelReader(const PerPixelReader&) = delete;
        PerPixelReader& operator=(const PerPixelReader&) = delete;
        virtual ~PerPixelReader();
        // 1 when prepared, 0 for an empty picture size or a size that no bitmap may have.
        int32_t PerPixelReader_Begin(PIG_Point size, PIG_Bitmap32* target, uint32_t budget, int32_t fit);
        virtual void PerPixelReader_PutPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
        void PerPixelReader_End();

    private:
        void Flush();

        PIG_Bitmap32* m_Target = nullptr;
        uint32_t m_Counter = 0;
        PIG_Point m_Fitted;
        int32_t m_HalvingsX = 0;
        int32_t m_HalvingsY = 0;
        PIG_Bitmap32* m_RowBuffer = nullptr;
        uint32_t m_Capacity = 0;
        int32_t m_OutputRow = 0;
        int32_t m_Fit = 0;
        int32_t m_Ended = 1;
        PIG_Point m_Size;
    };

    explicit PIG_Picture(PIG_Bitmap32* target = nullptr);
    ~PIG_Picture() override;

    // Decodes the opened bytes into the target bitmap; 1 success, 0 failure.
    virtual int32_t Picture_Read(int32_t strict, const MOS_StringTemp& name, uint32_t maxPixels, int32_t fit);

    static ExtensionFormat* Picture_GetExtensionFormats();
    static MOS_StringT<24, 1> Picture_NormalizeExtension(const MOS_StringTemp& text);
    static int32_t Picture_GetFormatOfExtension(const MOS_StringTemp& text);
    static int32_t Picture_GetFormatOfFile(const MOS_FileName& name);
    static const MOS_StringT<24, 1>& Picture_GetExtensionOfFormat(int32_t format);
    static void Picture_SetExtensionPriority(const MOS_StringTemp& text, int32_t toFront);
    static MOS_FileName Picture_FindFile(const MOS_FileName& name, int32_t exact);
    static int32_t Picture_GetFormatOfFileContents(MOS_FileName& name);

    static PIG_Picture* Picture_CreateForFormat(int32_t format, PIG_Bitmap32* target);
    static PIG_Picture* Picture_CreateForExtension(const MOS_StringTemp& text, PIG_Bitmap32* target);

    int32_t Picture_Open(const std::vector<uint8_t>& data, int32_t strict, uint32_t maxPixels, int32_t fit);
    // For a target that holds nothing to keep: readers that can write the rows straight into it do
    // (a failed read leaves it partly written), bottom first when bottomFirst is set; Picture_Open
    // turns the rows of the others.
    void Picture_SetSpareTarget(int32_t bottomFirst)
    {
        m_TargetIsSpare = 1;
        m_RowsBottomFirst = bottomFirst;
    }
    int32_t Picture_Open(MOS_FileName& name, int32_t mustExist, int32_t strict, uint32_t maxPixels,
                         int32_t fit);
    PIG_Bitmap32* Picture_GetBitmap();
    int32_t Picture_CopyToBitmap(PIG_Bitmap32& out, uint32_t swap, int32_t keepRowOrder, int32_t resize);
    int32_t Picture_CopyToBitmap16(PIG_Bitmap16& out, int32_t pixelFormat, int32_t keepRowOrder,
                                   int32_t resize);

    uint32_t m_Flags = 0;
    MOS_ReadFile m_ReadFile;
    PIG_Bitmap32* m_Target = nullptr;

protected:
    int32_t m_TargetIsSpare = 0;
    int32_t m_RowsBottomFirst = 0;
    // Set by a reader that wrote the rows bottom first.
    int32_t m_WroteBottomFirst = 0;

private:
    int32_t Picture_ReadOpened(int32_t strict, uint32_t maxPixels, int32_t fit);
};

// Both sides multiplied by sqrt(maxPixels / (w x h)) when the picture is over the limit.
PIG_Point PIG_FitSizeToPixelCount(PIG_Point size, uint32_t maxPixels);

// One destination row of ARGB4444 with ordered dither.
void PIG_DitherRowToARGB4444(const PIG_Color::BGRA_U8* source, uint16_t* destination, int32_t width,
                             int32_t row);

// Logs prefix + name + suffix under method of cls.
void PIG_LogMessage(RTTI_Class* cls, int32_t level, const char* method, const std::string& prefix,
                    const MOS_StringTemp& name = MOS_StringTemp(), const std::string& suffix = std::string());

// Writes count bytes to an open file in pieces that File_Write takes; true only when every byte was
// written.
bool PIG_WriteAll(MOS_FileBase& file, const void* data, size_t count);

// Reads a little-endian unsigned value from bytes.
inline uint32_t PIG_ReadU32LE(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t PIG_ReadU16LE(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
