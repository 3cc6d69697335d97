// The two jobs of a face texture, run on the face executor's worker threads: the colouring of one
// element's picture by its colour and mask, and the composition of the coloured layers into the
// face instance's texture. Each touches only its own copies, results and texture.
#pragma once

#include "picture/pig_bitmap.h"
#include "platform/mos_executor.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <vector>

class DRE_Texture;

class SGA_ElementInstance : public MOS_Executable
{
    RTTI_DECLARE_CLASS(SGA_ElementInstance)

public:
    // Copies of the pictures are taken when they have pixels.
    SGA_ElementInstance(const float* color, int32_t mode, const PIG_Bitmap32* bitmap, const PIG_Bitmap32* mask);
    ~SGA_ElementInstance() override;

    int32_t Executable_Execute() override { return Executable_Run() ? EX_SUCCEEDED : EX_CANCELED; }
    // 1 when finished, 0 when cancelled.
    int32_t Executable_Run();
    // Hands the result over; the job no longer owns it.
    PIG_Bitmap32* ElementInstance_TakeResult();

    // The colouring of one picture, row by row; false when cancelled.
    static bool ElementInstance_Colorize(const PIG_Bitmap32& bitmap, const PIG_Bitmap32* mask, const float* color,
                                         PIG_Bitmap32& result, MOS_Executable* job);
    // The sum of the pixels read as 32-bit words.
    static int64_t ElementInstance_Sum(const PIG_Bitmap32* bitmap);

    float m_Color[4];
    int32_t m_Mode;
    PIG_Bitmap32* m_Bitmap = nullptr;
    PIG_Bitmap32* m_Mask = nullptr;
    PIG_Bitmap32* m_Result = nullptr;
    int64_t m_ResultSum = -1;
};

class SGA_FaceInstance : public MOS_Executable
{
    RTTI_DECLARE_CLASS(SGA_FaceInstance)

public:
    struct Layer
    {
        float m_RenderOrder = 0.0f;
        PIG_Bitmap32* m_Bitmap = nullptr; // owned
        float m_X = 0.5f, m_Y = 0.5f;
        float m_ScaleX = 1.0f, m_ScaleY = 1.0f;
        float m_Rotation = 0.0f;
    };

    // Takes the layers and their bitmaps; obtains a new texture from the render device.
    SGA_FaceInstance(int32_t width, int32_t height, std::vector<Layer>&& layers);
    ~SGA_FaceInstance() override;

    int32_t Executable_Execute() override { return Executable_Run() ? EX_SUCCEEDED : EX_CANCELED; }
    int32_t Executable_Run();

    // Draws the layers in render order into the target (cleared first), halving small layers.
    static void FaceInstance_DrawLayers(std::vector<Layer>& layers, PIG_Bitmap32& target);
    // Halves the picture until both scales reach one half; the halvings in x and y.
    static PIG_Point FaceInstance_ReduceLayer(const PIG_Bitmap32& source, float& scaleX, float& scaleY,
                                              PIG_Bitmap32& reduced);

    int32_t m_Width;
    int32_t m_Height;
    std::vector<Layer> m_Layers;
    RTTI_Reference<DRE_Texture> m_Texture;
};
