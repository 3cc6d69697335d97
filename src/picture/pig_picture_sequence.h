// One job of picture processing: load a picture, apply operators, save or keep the result.
// Runs synchronously; an executor runs it on a worker thread.
#pragma once

#include "base/con_list_dll.h"
#include "base/mos_file_name.h"
#include "picture/bitmap/pig_picture_operator.h"
#include "picture/pig_bitmap.h"
#include "platform/mos_executor.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <vector>

class PIG_PictureSequence : public MOS_Executable
{
    RTTI_DECLARE_CLASS(PIG_PictureSequence)

public:
    enum EXECUTABLE_RESULT : int32_t
    {
        RESULT_ENDED = 0,
        RESULT_SUCCESS = 1,
        RESULT_FAILURE = 2,
    };

    PIG_PictureSequence(RTTI_Node* owner, const std::vector<uint8_t>& data, int32_t format,
                        uint32_t maxPixels, int32_t fit, const MOS_FileName& destination, int32_t quality);
    PIG_PictureSequence(RTTI_Node* owner, const MOS_FileName& source, uint32_t maxPixels, int32_t fit,
                        const MOS_FileName& destination, int32_t quality);
    ~PIG_PictureSequence() override;

    // Appends a copy of the operator; an operator that yields no copy is not added (0).
    int32_t PictureSequence_AddOperator(const PIG_PictureOperator& op);
    // The job body: the result of the run.
    int32_t Executable_Execute() override { return PictureSequence_Run(); }
    virtual int32_t PictureSequence_Run();
    int32_t PictureSequence_LoadBitmap();
    int32_t PictureSequence_SaveBitmap(PIG_Bitmap32& bitmap);

    RTTI_Reference<RTTI_Node> m_Owner;
    int32_t m_SourceKind;
    int32_t m_SourceFormat;
    std::vector<uint8_t> m_SourceData;
    MOS_FileName m_SourceName;
    uint32_t m_MaxPixels;
    int32_t m_Fit;
    PIG_Bitmap32 m_Working;
    MOS_FileName m_Destination;
    PIG_Bitmap32 m_Result;
    int32_t m_Quality;
    CON_ListDLL<PIG_PictureOperator> m_Operators;
};

// Hue in radians, lightness and saturation 0 to 1; red, green, blue 0 to 1. Always 1.
int32_t PIG_ConvertHSLToRGB(float hue, float lightness, float saturation, float& red, float& green,
                            float& blue);
// Red, green, blue 0 to 1; hue in turns 0 to 1, lightness and saturation 0 to 1. A grey (extremes at
// most 2^-9 apart) has hue 0 and saturation 0; a tie of the maximum counts red before green.
void PIG_RGBToHSL(float red, float green, float blue, float& hue, float& lightness, float& saturation);
