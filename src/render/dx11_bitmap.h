// The bitmap on the GPU port: draws its tiles through the "bitmap" shader, placed by the view
// transformation, tinted, with the contrast adjustment and alpha test, and a vignette over its
// area through "bitmap_vignette". An untinted draw at contrast 1 takes the program's plain variant,
// which writes the same bytes for less work. Quads of single pictures can also be drawn together
// through "bitmap_batch": up to 32 quads of up to 16 textures in one draw, each shaded as its own
// draw would. Main thread (the one that renders).
#pragma once

#include "render/dre_bitmap.h"

class DX11_Shader;

class DX11_Bitmap : public DRE_Bitmap
{
    RTTI_DECLARE_CLASS(DX11_Bitmap)

public:
    explicit DX11_Bitmap(const MOS_StringT<24, 1>& name);
    ~DX11_Bitmap() override;

    // 1 drawn; 0 when not ready or a single tile has no texture view.
    int32_t Bitmap_Draw(DOB_Transformation* transformation, float width, float height, int32_t flip,
                        const MAT_Vector4& colour, int32_t alphaTest, float contrast,
                        const MAT_Vector3& contrastReference) override;
    // parameters go to the program unchanged. 1 drawn, else 0.
    int32_t Bitmap_DrawVignette(DOB_Transformation* transformation, float width, float height,
                                const MAT_Vector4& parameters) override;
    int32_t Bitmap_CanTile() override { return 1; }
    // Ready, one tile with a texture view, and the batch program and geometry at hand.
    int32_t Bitmap_CanDrawInBatch() override;
    int32_t Bitmap_DrawBatch(const DRE_BitmapQuad* quads, int32_t count) override;
    // Finds or creates the shaders "bitmap", its plain variant and "bitmap_vignette" where not bound
    // yet. Answers 1.
    int32_t Bitmap_CreateShaders() override;

    // "bitmap" built for a white tint at contrast 1 without the alpha test: samples and premultiplies
    // only.
    RTTI_Reference<DRE_Shader> m_PlainShader;
    // The same with the alpha test, for draws that ask for it.
    RTTI_Reference<DRE_Shader> m_PlainTestedShader;
    // "bitmap_batch" and the shared geometry of its quads, "DRE_BitmapBatch"; bound at the first
    // question whether the bitmap can join a batch.
    RTTI_Reference<DRE_Shader> m_BatchShader;
    RTTI_Reference<DRE_Geometry> m_BatchGeometry;

    // Quads and textures of one batched draw, as the batch program declares them.
    static constexpr int32_t kBatchQuads = 32;
    static constexpr int32_t kBatchTextures = 16;

private:
    // The shader when it is the port's, with its device objects made; else null.
    static DX11_Shader* Bitmap_PrepareShader(DRE_Shader* shader, DOB_Transformation* transformation);
};
