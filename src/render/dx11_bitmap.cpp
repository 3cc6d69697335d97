#include "render/dx11_bitmap.h"

#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "render/dre_vertex_buffer.h"
#include "render/dx11_device.h"
#include "render/dx11_shader.h"
#include "render/dx11_state_objects.h"
#include "render/material/dob_transformation.h"

DRE_DEFINE_RESOURCE_CLASS(DX11_Bitmap, "DX11_Bitmap", DRE_Bitmap)

namespace
{
// Shared samplers: clamp with bilinear filtering, wrap with bilinear filtering.
constexpr int32_t kBitmapClampSampler = 6;
constexpr int32_t kBitmapWrapSampler = 1;
} // namespace

int32_t DX11_Bitmap::Bitmap_CreateShaders()
{
    DRE_ResourceManager* manager = Resource_GetResourceManager();
    if (!manager) return 1;
    if (!m_BitmapShader) m_BitmapShader = manager->ResourceManager_GetShader(MOS_StringT<24, 1>("bitmap"), 2);
    if (!m_PlainShader)
    {
        // The same programs under their own names, built with BITMAP_PLAIN; without an alpha test a
        // program that has none draws, as a discard that never happens still costs a software
        // rasteriser at every pixel.
        m_PlainShader = manager->ResourceManager_GetShader(MOS_StringT<24, 1>("bitmap|bitmap|plain"), 2);
        if (m_PlainShader && RTTI_IsKindOf(m_PlainShader.Get(), DX11_Shader::GetStaticClass()))
            static_cast<DX11_Shader*>(m_PlainShader.Get())
                ->Shader_SetDefines("#define BITMAP_PLAIN 1\n#define BITMAP_NO_ALPHA_TEST 1\n");
    }
    if (!m_PlainTestedShader)
    {
        m_PlainTestedShader =
            manager->ResourceManager_GetShader(MOS_StringT<24, 1>("bitmap|bitmap|plain_tested"), 2);
        if (m_PlainTestedShader && RTTI_IsKindOf(m_PlainTestedShader.Get(), DX11_Shader::GetStaticClass()))
            static_cast<DX11_Shader*>(m_PlainTestedShader.Get())
                ->Shader_SetDefines("#define BITMAP_PLAIN 1\n");
    }
    if (!m_VignetteShader)
        m_VignetteShader = manager->ResourceManager_GetShader(MOS_StringT<24, 1>("bitmap_vignette"), 2);
    return 1;
}

DX11_Shader* DX11_Bitmap::Bitmap_PrepareShader(DRE_Shader* shader, DOB_Transformation* transformation)
{
    if (!shader || !transformation || !RTTI_IsKindOf(shader, DX11_Shader::GetStaticClass())) return nullptr;
    auto* dx11 = static_cast<DX11_Shader*>(shader);
    // The registers are known once the programs are reflected: before the first upload.
    dx11->Resource_Prepare();
    dx11->Shader_SetUniformMatrix(DRE_Shader::UNIFORM_TRANSFORMATION_MC,
                                  transformation->Transformation_GetModelToClipMatrix());
    dx11->Shader_SetStates(DX11_RasterizerState::GetStaticNoCulling(),
                           DX11_DepthStencilState::GetStaticDisabled(),
                           DX11_BlendState::GetStaticPremultiplied());
    return dx11;
}

int32_t DX11_Bitmap::Bitmap_Draw(DOB_Transformation* transformation, float width, float height, int32_t flip,
                                 const MAT_Vector4& colour, int32_t alphaTest, float contrast,
                                 const MAT_Vector3& contrastReference)
{
    if (!Resource_IsReady()) return 0;
    const bool plain = contrast == 1.0f && colour.x == 1.0f && colour.y == 1.0f && colour.z == 1.0f &&
                       colour.w == 1.0f && m_PlainShader;
    DRE_Shader* chosen = !plain                ? m_BitmapShader.Get()
                         : !alphaTest          ? m_PlainShader.Get()
                         : m_PlainTestedShader ? m_PlainTestedShader.Get()
                                               : m_BitmapShader.Get();
    DX11_Shader* shader = Bitmap_PrepareShader(chosen, transformation);
    if (!shader) return 0;
    const DRE_Shader::Register ambient = {colour.x * colour.w, colour.y * colour.w, colour.z * colour.w,
                                          colour.w};
    shader->Shader_SetUniform(DRE_Shader::UNIFORM_AMBIENT_COLOR, &ambient, 1);
    const DRE_Shader::Register reference = {contrastReference.x, contrastReference.y, contrastReference.z,
                                            contrast};
    shader->Shader_SetUniform(DRE_Shader::UNIFORM_CONTRAST_REFERENCE_AND_FACTOR, &reference, 1);
    shader->Shader_SetAlphaThreshold(1, 0, alphaTest);
    DX11_SamplerState* samplers = DX11_GetSharedSamplerStates();
    const MAT_Vector4 white = {1.0f, 1.0f, 1.0f, 1.0f};
    DRE_Geometry* geometry = Bitmap_GetGeometry();

    if (int64_t(Bitmap_GetColumns()) * Bitmap_GetRows() == 1)
    {
        DRE_Texture* texture = Bitmap_GetTileTexture(0, 0, 0);
        if (!texture || !texture->Texture_HasView()) return 0;
        const DRE_Shader::Register offset = {0.0f, 0.0f, 0.0f, 0.0f};
        const DRE_Shader::Register scale = {width / 2, height / 2, 1.0f, 1.0f};
        const DRE_Shader::Register turned = {1.0f, -1.0f, 1.0f, -1.0f}, upright = {0.0f, 1.0f, 0.0f, 1.0f};
        shader->Shader_SetUniform(DRE_Shader::UNIFORM_POSITION_OFFSET, &offset, 1);
        shader->Shader_SetUniform(DRE_Shader::UNIFORM_POSITION_SCALE, &scale, 1);
        shader->Shader_SetUniform(DRE_Shader::UNIFORM_TEXTURE_FLIP, flip ? &turned : &upright, 1);
        const bool clamp = (texture->m_Flags & DRE_Texture::FLAG_CLAMP) && m_TextureScale.x == 1.0f &&
                           m_TextureScale.y == 1.0f;
        shader->Shader_SetBitmapTexture(texture, m_TextureScale,
                                        &samplers[clamp ? kBitmapClampSampler : kBitmapWrapSampler], white);
        shader->Shader_DrawGeometry(geometry);
    }
    else
    {
        // The flip applies to single pictures only.
        const DRE_Shader::Register upright = {0.0f, 1.0f, 0.0f, 1.0f};
        for (int32_t row = 0; row < Bitmap_GetRows(); ++row)
            for (int32_t column = 0; column < Bitmap_GetColumns(); ++column)
            {
                MAT_Vector4 scale, offset, textureScale;
                DRE_Texture* texture =
                    Bitmap_GetTileDrawParameters(width, height, column, row, scale, offset, textureScale);
                if (!texture || !texture->Texture_HasView()) continue;
                shader->Shader_SetUniform(DRE_Shader::UNIFORM_POSITION_SCALE, &scale, 1);
                shader->Shader_SetUniform(DRE_Shader::UNIFORM_POSITION_OFFSET, &offset, 1);
                shader->Shader_SetUniform(DRE_Shader::UNIFORM_TEXTURE_FLIP, &upright, 1);
                const bool clamp = (texture->m_Flags & DRE_Texture::FLAG_CLAMP) != 0;
                shader->Shader_SetBitmapTexture(texture, {textureScale.x, textureScale.y},
                                                &samplers[clamp ? kBitmapClampSampler : kBitmapWrapSampler],
                                                white);
                shader->Shader_Draw(geometry->Geometry_GetVertexBuffer(),
                                    geometry->Geometry_GetTriangleBuffer(), -1);
            }
    }
    shader->Shader_ClearTexture(DRE_Shader::TEXTURE_RESOURCE_TYPE::DIFFUSE);
    return 1;
}

int32_t DX11_Bitmap::Bitmap_DrawVignette(DOB_Transformation* transformation, float width, float height,
                                         const MAT_Vector4& parameters)
{
    const int32_t ready = Resource_IsReady();
    if (!ready) return ready;
    DX11_Shader* shader = Bitmap_PrepareShader(m_VignetteShader.Get(), transformation);
    if (!shader) return 0;
    shader->Shader_SetUniform(DRE_Shader::UNIFORM_VINGETTE_SCALE_FALL_OFF_CONTRAST, &parameters, 1);
    shader->Shader_SetAlphaThreshold(1, 0, 0);
    DRE_Geometry* geometry = Bitmap_GetGeometry();
    if (int64_t(Bitmap_GetColumns()) * Bitmap_GetRows() == 1)
    {
        const DRE_Shader::Register offset = {0.0f, 0.0f, 0.0f, 0.0f};
        const DRE_Shader::Register scale = {width / 2, height / 2, 1.0f, 1.0f};
        shader->Shader_SetUniform(DRE_Shader::UNIFORM_POSITION_OFFSET, &offset, 1);
        shader->Shader_SetUniform(DRE_Shader::UNIFORM_POSITION_SCALE, &scale, 1);
        shader->Shader_DrawGeometry(geometry);
        return 1;
    }
    for (int32_t row = 0; row < Bitmap_GetRows(); ++row)
        for (int32_t column = 0; column < Bitmap_GetColumns(); ++column)
        {
            MAT_Vector4 scale, offset, textureScale;
            Bitmap_GetTileDrawParameters(width, height, column, row, scale, offset, textureScale);
            shader->Shader_SetUniform(DRE_Shader::UNIFORM_POSITION_SCALE, &scale, 1);
            shader->Shader_SetUniform(DRE_Shader::UNIFORM_POSITION_OFFSET, &offset, 1);
            shader->Shader_DrawGeometry(geometry);
        }
    return 1;
}
