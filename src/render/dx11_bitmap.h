// The bitmap on the GPU port: draws its tiles through the "bitmap" shader, placed by the view
// transformation, tinted, with the contrast adjustment and alpha test, and a vignette over its
// area through "bitmap_vignette". An untinted draw at contrast 1 takes the program's plain variant,
// which writes the same bytes for less work. Main thread (the one that renders).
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
    // Finds or creates the shaders "bitmap", its plain variant and "bitmap_vignette" where not bound
    // yet. Answers 1.
    int32_t Bitmap_CreateShaders() override;

    // "bitmap" built for a white tint at contrast 1 without the alpha test: samples and premultiplies
    // only.
    RTTI_Reference<DRE_Shader> m_PlainShader;
    // The same with the alpha test, for draws that ask for it.
    RTTI_Reference<DRE_Shader> m_PlainTestedShader;

private:
    // The shader when it is the port's, with its device objects made; else null.
    static DX11_Shader* Bitmap_PrepareShader(DRE_Shader* shader, DOB_Transformation* transformation);
};
