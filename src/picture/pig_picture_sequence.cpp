/*
 * Runs a chain of picture operators: a picture is loaded from a file or from memory, each operator
 * turns one bitmap into the next, and the last one is kept in m_Result and saved if a destination
 * is named. Operators are cloned when added, so the sequence owns its list and frees it. A failing
 * step ends the run with its own result code. The colour functions at the end stand apart from
 * this and use different hue units: PIG_ConvertHSLToRGB takes radians, while PIG_RGBToHSL returns
 * a fraction of a turn, to be multiplied by 2 pi before it is passed back.
 */
#include "picture/pig_picture_sequence.h"

#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/bitmap/pig_scale_bitmap.h"
#include "picture/pig_picture.h"

#include <algorithm>
#include <cmath>

RTTI_DEFINE_CLASS(PIG_PictureSequence, "PIG_PictureSequence", MOS_Executable)

PIG_PictureSequence::PIG_PictureSequence(RTTI_Node* owner, const std::vector<uint8_t>& data, int32_t format,
                                         uint32_t maxPixels, int32_t fit, const MOS_FileName& destination,
                                         int32_t quality)
    : m_SourceKind(2), m_SourceFormat(format), m_SourceData(data), m_MaxPixels(maxPixels), m_Fit(fit),
      m_Destination(destination), m_Quality(quality), m_Operators(this)
{
    m_Owner.Reference_Assign(owner);
}

// Source kind 0 is a file, loaded by name; the format stored here is not used for it. The
// constructor for data in memory sets kind 2.
PIG_PictureSequence::PIG_PictureSequence(RTTI_Node* owner, const MOS_FileName& source, uint32_t maxPixels,
                                         int32_t fit, const MOS_FileName& destination, int32_t quality)
    : m_SourceKind(0), m_SourceFormat(PIG_Picture::Picture_GetFormatOfFile(source)), m_SourceName(source),
      m_MaxPixels(maxPixels), m_Fit(fit), m_Destination(destination), m_Quality(quality), m_Operators(this)
{
    m_Owner.Reference_Assign(owner);
}

PIG_PictureSequence::~PIG_PictureSequence()
{
    // The loop takes the first node again each time, so it relies on a deleted operator leaving
    // the list.
    while (CON_ListDLL<PIG_PictureOperator>::Node* node = m_Operators.ListDLL_GetFirst())
        delete node->Node_GetItem();
}

// The caller keeps op; the list receives a clone through the node embedded in it. A null clone
// adds nothing and gives 0.
int32_t PIG_PictureSequence::PictureSequence_AddOperator(const PIG_PictureOperator& op)
{
    PIG_PictureOperator* copy = op.PictureOperator_Clone();
    if (!copy) return 0;
    m_Operators.ListDLL_AppendNode(&copy->m_Node);
    return 1;
}

int32_t PIG_PictureSequence::PictureSequence_Run()
{
    const int32_t loaded = PictureSequence_LoadBitmap();
    if (loaded != RESULT_SUCCESS) return loaded;
    PIG_Bitmap32 temporary;
    // m_Working is only ever a source, and the output alternates between the other two bitmaps.
    // Three operators go from m_Working to m_Result, to temporary, and back to m_Result.
    PIG_Bitmap32* source = &m_Working;
    PIG_Bitmap32* destination = &m_Result;
    PIG_Bitmap32* last = &m_Working;
    for (CON_ListDLL<PIG_PictureOperator>::Node* node = m_Operators.ListDLL_GetFirst(); node;
         node = node->Node_GetNext())
    {
        // Asked before each operator, so an end request takes effect between operators, not inside
        // one.
        if (Executable_IsDone()) return RESULT_ENDED;
        const int32_t result = node->Node_GetItem()->PictureOperator_Apply(*source, *destination);
        if (result != RESULT_SUCCESS) return result;
        last = destination;
        PIG_Bitmap32* next = source == &m_Working ? &temporary : source;
        source = destination;
        destination = next;
    }
    return PictureSequence_SaveBitmap(*last);
}

int32_t PIG_PictureSequence::PictureSequence_LoadBitmap()
{
    const char* method = "PIG_PictureSequence::PictureSequence_LoadBitmap";
    if (m_SourceKind == 0)
    {
        if (PIG_LoadFileToBitmap(m_SourceName, m_Working, 0, m_MaxPixels, m_Fit)) return RESULT_SUCCESS;
        const MOS_StringT<24, 1>& full = m_SourceName.FileName_GetFullName();
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_WARN, method, "error loading picture: ",
                       MOS_StringTemp(full.StringMemory_GetText(), full.StringMemory_GetLength()));
        return RESULT_FAILURE;
    }
    if (m_SourceKind == 1 || m_SourceKind == 2)
    {
        if (m_SourceData.empty())
        {
            PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_WARN, method, "no data given");
            return RESULT_FAILURE;
        }
        if (PIG_LoadArrayToBitmap(m_SourceData, m_SourceFormat, m_Working, 0, m_MaxPixels, m_Fit))
            return RESULT_SUCCESS;
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_WARN, method, "error creating picture from data");
        return RESULT_FAILURE;
    }
    PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_WARN, method, "source resource unknown");
    return RESULT_FAILURE;
}

int32_t PIG_PictureSequence::PictureSequence_SaveBitmap(PIG_Bitmap32& bitmap)
{
    // After an even number of operators, zero included, the picture is not in m_Result and is
    // copied there, so callers find it in one place.
    if (&bitmap != &m_Result) m_Result = bitmap;
    // No destination means that the result is wanted in memory only, which counts as success.
    if (PIG_IsFileNameEmpty(m_Destination)) return RESULT_SUCCESS;
    if (PIG_SaveBitmapToFile(m_Destination, m_Result, 0, m_Destination.FileName_GetExtension(), m_Quality))
        return RESULT_SUCCESS;
    const MOS_StringT<24, 1>& full = m_Destination.FileName_GetFullName();
    PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_WARN, "PIG_PictureSequence::PictureSequence_SaveBitmap",
                   "could not save picture: ",
                   MOS_StringTemp(full.StringMemory_GetText(), full.StringMemory_GetLength()));
    return RESULT_FAILURE;
}

namespace
{
float DegreesPerRadian()
{
    static const float factor = 57.29578f;
    return factor;
}

// One colour channel at angle t, in radians: it rises from p to q over the first 60 degrees, holds
// q to 180, falls back by 240 and then stays at p. Angles outside the circle are wrapped first, so
// -120 degrees becomes 240.
float HueChannel(float t, float p, float q)
{
    t *= DegreesPerRadian();
    if (t > 360.0f)
        t = std::fmod(t, 360.0f);
    else if (t < 0.0f)
        t = std::fmod(t, 360.0f) + 360.0f;
    if (t < 60.0f) return p + (q - p) * t / 60.0f;
    if (t < 180.0f) return q;
    if (t < 240.0f) return p + (q - p) * (240.0f - t) / 60.0f;
    return p;
}
} // namespace

int32_t PIG_ConvertHSLToRGB(float hue, float lightness, float saturation, float& red, float& green,
                            float& blue)
{
    // Without saturation the colour is grey and the hue does not matter.
    if (saturation == 0.0f)
    {
        red = green = blue = lightness;
        return 1;
    }
    // q is the largest channel value and p the smallest. Lightness 0.5 with saturation 1 gives q =
    // 1 and p = 0, and hue 0 then gives red 1, green 0, blue 0.
    const float q =
        lightness <= 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
    const float p = 2.0f * lightness - q;
    const float third = 2.0f * 3.14159265f / 3.0f;
    red = HueChannel(hue + third, p, q);
    green = HueChannel(hue, p, q);
    blue = HueChannel(hue - third, p, q);
    return 1;
}

void PIG_RGBToHSL(float red, float green, float blue, float& hue, float& lightness, float& saturation)
{
    const float maximum = std::max(red, std::max(green, blue));
    const float minimum = std::min(red, std::min(green, blue));
    lightness = (maximum + minimum) * 0.5f;
    const float d = maximum - minimum;
    // Channels within 1/512 of each other, about half a step of an 8-bit channel, count as grey.
    // This also keeps the divisions below away from zero.
    if (std::fabs(d) <= 0.001953125f)
    {
        hue = 0.0f;
        saturation = 0.0f;
        return;
    }
    float h;
    if (maximum == red)
        h = (green - blue) / d;
    else if (maximum == green)
        h = (blue - red) / d + 2.0f;
    else
        h = (red - green) / d + 4.0f;
    // Sixths of a circle become a fraction of a turn. Pure blue gives 4 / 6, about 0.667; red 1,
    // green 0, blue 0.5 gives -0.083, which wraps to 0.917.
    h /= 6.0f;
    while (h < 0.0f) h += 1.0f;
    while (h > 1.0f) h -= 1.0f;
    hue = h;
    // The divisor is the widest spread possible at this lightness: red 1 with green and blue 0.5
    // has lightness 0.75 and spread 0.5, so the saturation is 0.5 / 0.5 = 1.
    saturation = d / (lightness <= 0.5f ? 2.0f * lightness : 2.0f - 2.0f * lightness);
}
