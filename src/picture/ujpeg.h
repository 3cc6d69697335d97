// Small baseline JPEG decoder: sequential DCT, Huffman coding, 8-bit samples, one interleaved
// scan, one or three components; scaled decoding at 1/2, 1/4 and 1/8 under a pixel limit.
#pragma once

#include <cstdint>
#include <vector>

class uJPEG
{
public:
    enum RESULT : int32_t
    {
        RESULT_OK = 0,
        RESULT_NO_PICTURE = 2,
        RESULT_OUT_OF_MEMORY = 5,
        RESULT_NOT_JPEG = 6,
        RESULT_UNSUPPORTED = 7,
        RESULT_SYNTAX_ERROR = 8,
        RESULT_FINISHED = 10,
    };

    struct Component
    {
        int32_t m_Width = 0, m_Height = 0, m_Stride = 0, m_Shift = 0;
        std::vector<uint8_t> m_Plane;
        int32_t m_Id = 0, m_SamplingX = 0, m_SamplingY = 0, m_QuantTable = 0, m_AcTable = 0, m_DcTable = 0;
        int32_t m_DcPredictor = 0;
    };
    struct Code
    {
        uint8_t m_Bits, m_Symbol;
    };
    struct Context
    {
        const uint8_t* m_Position = nullptr;
        int32_t m_Decoded = 0, m_Image = 0;
        int32_t m_Size = 0, m_Length = 0;
        int32_t m_Width = 0, m_Height = 0, m_McuColumns = 0, m_McuRows = 0, m_McuWidth = 0, m_McuHeight = 0;
        int32_t m_ComponentCount = 0;
        Component m_Components[3];
        uint8_t m_Quant[4][64] = {};
        Code m_Huffman[4][65536];
        Code m_Fast[4][512] = {}; // codes of up to 9 bits by their first 9 bits; others have 0 bits
        // Coefficients whose code and extra bits fit in 9 bits: value << 16 | run << 4 | bits; else 0.
        int32_t m_FastAc[4][512] = {};
        uint64_t m_Buffer = 0;
        int32_t m_BufferBits = 0;
        int32_t m_RestartInterval = 0;
        int32_t m_ExifLittleEndian = 0, m_ChromaPositioning = 0, m_Orientation = 0;
        int32_t m_Error = 0;
    };
    using PixelCallback = void (*)(void* object, uint8_t r, uint8_t g, uint8_t b);

    uJPEG();
    uJPEG(const uJPEG&) = delete;
    uJPEG& operator=(const uJPEG&) = delete;
    virtual ~uJPEG();
    // Called for every pixel by the plain callback that JPEG_GetImage is given; empty here.
    virtual void JPEG_PutPixel(uint8_t r, uint8_t g, uint8_t b);

    static Context* JPEG_CreateContext();
    // Decodes; the context when a scan header was accepted, else null (the code stays readable).
    static Context* JPEG_Decode(Context* context, const uint8_t* bytes, int32_t size, uint32_t pixelLimit);
    static int32_t JPEG_GetWidth(Context* context);
    static int32_t JPEG_GetHeight(Context* context);
    static int32_t JPEG_GetImageSize(Context* context);
    static int32_t JPEG_GetOrientation(Context* context);
    static int32_t JPEG_GetError(const Context* context) { return context->m_Error; }
    static bool JPEG_GetImage(Context* context, void* object, PixelCallback callback);
    static void JPEG_DestroyContext(Context* context);

    Context* m_Context;
};
