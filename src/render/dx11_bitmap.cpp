/*
 * Draws bitmaps as textured quads through Direct3D 11: singly, as vignettes, or many in one draw
 * call. Bitmap_CreateShaders fetches the programs for the first two ways; Bitmap_PrepareShader
 * then gives the chosen one its matrix and render states before the draw adds uniforms, textures
 * and geometry. Batches take another path: Bitmap_CanDrawInBatch fetches the batch program and
 * fills a geometry shared by name, and Bitmap_DrawBatch packs one record per quad and draws
 * whenever texture slots or records run out. A bitmap belongs in a batch list only after
 * Bitmap_CanDrawInBatch accepted it, as the entries are not checked again.
 */
#include "render/dx11_bitmap.h"

#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "render/dre_vertex_buffer.h"
#include "render/dx11_device.h"
#include "render/dx11_shader.h"
#include "render/dx11_state_objects.h"
#include "render/dx11_texture.h"
#include "render/material/dob_transformation.h"

#include <cstring>

DRE_DEFINE_RESOURCE_CLASS(DX11_Bitmap, "DX11_Bitmap", DRE_Bitmap)

namespace
{
// Shared samplers: clamp with bilinear filtering, wrap with bilinear filtering.
constexpr int32_t kBitmapClampSampler = 6;
constexpr int32_t kBitmapWrapSampler = 1;
// Registers of one quad's record in the batch program.
constexpr int32_t kBatchRecord = 9;
// The batch program once it could not be built: bitmaps then draw one by one, without asking it
// again at every draw (a program made anew, as by a new device, is asked again).
RTTI_Reference<DRE_Shader> batchProgramFailed;

// The shared sampler that a single draw of the bitmap's texture takes.
int32_t BitmapSamplerOf(const DRE_Texture* texture, const MAT_Vector2& textureScale)
{
    // The scale must be exactly 1 on both axes for the clamp: a texture with FLAG_CLAMP and scale
    // (2, 1) takes the wrap sampler, because clamping would smear the edge texels where the
    // picture has to repeat.
    const bool clamp = (texture->m_Flags & DRE_Texture::FLAG_CLAMP) && textureScale.x == 1.0f &&
                       textureScale.y == 1.0f;
    return clamp ? kBitmapClampSampler : kBitmapWrapSampler;
}
} // namespace

// Can be called repeatedly, as only members that are still null are fetched. The answer is 1 even
// without a manager or after a failed lookup; the members then stay null and the draws cope: a
// missing plain program falls back to m_BitmapShader, a missing chosen one makes the draw answer
// 0.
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
        // The class is checked before the cast, since the manager hands out the general
        // DRE_Shader. The defines are set right at the fetch, ahead of the Resource_Prepare that
        // Bitmap_PrepareShader calls.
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

// The common start of the single and vignette draws. Null means that nothing may be drawn: no
// shader, no transformation, or a shader of another class.
DX11_Shader* DX11_Bitmap::Bitmap_PrepareShader(DRE_Shader* shader, DOB_Transformation* transformation)
{
    if (!shader || !transformation || !RTTI_IsKindOf(shader, DX11_Shader::GetStaticClass())) return nullptr;
    auto* dx11 = static_cast<DX11_Shader*>(shader);
    // The registers are known once the programs are reflected: before the first upload.
    dx11->Resource_Prepare();
    dx11->Shader_SetUniformMatrix(DRE_Shader::UNIFORM_TRANSFORMATION_MC,
                                  transformation->Transformation_GetModelToClipMatrix());
    // With depth testing disabled, the order of the draw calls alone decides which bitmap covers
    // which. The premultiplied blend state expects colours already multiplied by their alpha,
    // which is why the callers scale the tint.
    dx11->Shader_SetStates(DX11_RasterizerState::GetStaticNoCulling(),
                           DX11_DepthStencilState::GetStaticDisabled(),
                           DX11_BlendState::GetStaticPremultiplied());
    return dx11;
}

// Answers 0 when the bitmap is not ready, no shader can be prepared, or a single picture has no
// texture view. A bitmap of several tiles answers 1 even if some of its tiles were skipped.
int32_t DX11_Bitmap::Bitmap_Draw(DOB_Transformation* transformation, float width, float height, int32_t flip,
                                 const MAT_Vector4& colour, int32_t alphaTest, float contrast,
                                 const MAT_Vector3& contrastReference)
{
    if (!Resource_IsReady()) return 0;
    const bool plain = contrast == 1.0f && colour.x == 1.0f && colour.y == 1.0f && colour.z == 1.0f &&
                       colour.w == 1.0f && m_PlainShader;
    // White at contrast 1 without alpha test takes m_PlainShader, with alpha test
    // m_PlainTestedShader. A tint alpha of 0.5 is enough to need m_BitmapShader. Bitmap_DrawBatch
    // repeats this choice in its records, so a change here has to be made there too.
    DRE_Shader* chosen = !plain                ? m_BitmapShader.Get()
                         : !alphaTest          ? m_PlainShader.Get()
                         : m_PlainTestedShader ? m_PlainTestedShader.Get()
                                               : m_BitmapShader.Get();
    DX11_Shader* shader = Bitmap_PrepareShader(chosen, transformation);
    if (!shader) return 0;
    // The tint in premultiplied form: (1, 0.5, 0) at alpha 0.5 becomes (0.5, 0.25, 0, 0.5).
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

    // The product is formed in 64 bits so that large tile counts cannot overflow and pass for a
    // single picture.
    if (int64_t(Bitmap_GetColumns()) * Bitmap_GetRows() == 1)
    {
        DRE_Texture* texture = Bitmap_GetTileTexture(0, 0, 0);
        // Leaving here needs no cleanup, as the texture is bound only further down.
        if (!texture || !texture->Texture_HasView()) return 0;
        const DRE_Shader::Register offset = {0.0f, 0.0f, 0.0f, 0.0f};
        const DRE_Shader::Register scale = {width / 2, height / 2, 1.0f, 1.0f};
        const DRE_Shader::Register turned = {1.0f, -1.0f, 1.0f, -1.0f}, upright = {0.0f, 1.0f, 0.0f, 1.0f};
        shader->Shader_SetUniform(DRE_Shader::UNIFORM_POSITION_OFFSET, &offset, 1);
        shader->Shader_SetUniform(DRE_Shader::UNIFORM_POSITION_SCALE, &scale, 1);
        shader->Shader_SetUniform(DRE_Shader::UNIFORM_TEXTURE_FLIP, flip ? &turned : &upright, 1);
        shader->Shader_SetBitmapTexture(texture, m_TextureScale, &samplers[BitmapSamplerOf(texture, m_TextureScale)],
                                        white);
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
                // A tile without a view is left out and the remaining tiles are still drawn.
                if (!texture || !texture->Texture_HasView()) continue;
                shader->Shader_SetUniform(DRE_Shader::UNIFORM_POSITION_SCALE, &scale, 1);
                shader->Shader_SetUniform(DRE_Shader::UNIFORM_POSITION_OFFSET, &offset, 1);
                shader->Shader_SetUniform(DRE_Shader::UNIFORM_TEXTURE_FLIP, &upright, 1);
                // Here the flag alone decides: a tile with a textureScale of 0.5 still clamps,
                // where BitmapSamplerOf would choose wrap.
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

// Answers 1 when this bitmap may go into a batch and the batch program and geometry are ready. The
// first call does the costly part, fetching both, filling the geometry and building the program;
// later calls find them in the members.
int32_t DX11_Bitmap::Bitmap_CanDrawInBatch()
{
    // A batch record names one texture slot, so a bitmap of several tiles cannot be expressed in
    // it.
    if (!Resource_IsReady() || int64_t(Bitmap_GetColumns()) * Bitmap_GetRows() != 1) return 0;
    DRE_Texture* texture = Bitmap_GetTileTexture(0, 0, 0);
    // Bitmap_DrawBatch casts this texture to DX11_Texture and reads its view unchecked, and relies
    // on this test.
    if (!texture || !texture->Texture_HasView() || !RTTI_IsKindOf(texture, DX11_Texture::GetStaticClass()))
        return 0;
    DRE_ResourceManager* manager = Resource_GetResourceManager();
    if (!m_BatchShader && manager)
        m_BatchShader = manager->ResourceManager_GetShader(MOS_StringT<24, 1>("bitmap_batch"), 2);
    if (!m_BatchGeometry && manager)
    {
        // The name is the same for all bitmaps, so they share one geometry, and it is filled only
        // while it is still new.
        m_BatchGeometry = manager->ResourceManager_GetGeometry(MOS_StringT<24, 1>("DRE_BitmapBatch"), 2);
        DRE_Geometry* geometry = m_BatchGeometry.Get();
        if (geometry && geometry->Resource_IsNew())
        {
            // Quad q's corners carry 4 q + corner; its triangles are the single quad's.
            if (!geometry->Geometry_Resize(Vertex_BI4::GetStaticPrototype(), 4 * kBatchQuads, 2 * kBatchQuads))
            {
                // Dropping the reference lets a later call fetch the geometry again instead of
                // drawing with an unsized one.
                m_BatchGeometry = nullptr;
                return 0;
            }
            // The bone index serves as the corner number, from which quad and corner follow: 6 is
            // corner 2 of quad 1. It is stored in a byte, so kBatchQuads must not exceed 64, or
            // numbers would repeat.
            for (int32_t i = 0; i < 4 * kBatchQuads; ++i)
                geometry->Geometry_GetVertex(i)->Vertex_SetBoneIndex(0, uint8_t(i));
            static const uint32_t kQuad[2][3] = {{3, 0, 2}, {1, 2, 0}};
            DRE_TriangleBuffer* triangles = geometry->Geometry_GetTriangleBuffer();
            for (int32_t q = 0; q < kBatchQuads; ++q)
                for (int32_t t = 0; t < 2; ++t)
                {
                    uint32_t corners[3];
                    // Shifts the quad's corners to its own four vertices: for q = 1 and t = 0, {3,
                    // 0, 2} becomes {7, 4, 6}, stored as triangle 2.
                    for (int32_t k = 0; k < 3; ++k) corners[k] = kQuad[t][k] + uint32_t(4 * q);
                    std::memcpy(triangles->TriangleBuffer_GetTriangle(2 * q + t), corners, sizeof corners);
                }
            geometry->Geometry_SetModified(1, 1);
        }
    }
    DRE_Shader* batch = m_BatchShader.Get();
    if (!batch || !m_BatchGeometry || !RTTI_IsKindOf(batch, DX11_Shader::GetStaticClass())) return 0;
    auto* shader = static_cast<DX11_Shader*>(batch);
    // Asked before the failure mark, so a program that has its shaders by now is used even if an
    // earlier build failed.
    if (shader->Shader_HasShaders()) return 1;
    // The mark is shared by all bitmaps, so one failed build costs one attempt and one log line,
    // not one for each bitmap.
    if (batchProgramFailed.Get() == batch) return 0;
    if (shader->Resource_Prepare() && shader->Shader_HasShaders()) return 1;
    batchProgramFailed.Reference_Assign(batch);
    GetStaticClass()->Class_LogIfEnabled(RTTI_Class::LOG_ERROR, "DX11_Bitmap::Bitmap_CanDrawInBatch",
                                         "the bitmap_batch program did not build; bitmaps draw one by one");
    return 0;
}

// Draws the quads in list order, so overlapping ones blend as if drawn one by one. This bitmap
// only lends its batch program and geometry, but must itself pass Bitmap_CanDrawInBatch. Answers 0
// with nothing drawn for an empty list, without a device context or when that test fails. Each
// entry's bitmap must be a DX11_Bitmap with a texture view.
int32_t DX11_Bitmap::Bitmap_DrawBatch(const DRE_BitmapQuad* quads, int32_t count)
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    port::gpu::DeviceContext* context = device ? device->GetContextD3D() : nullptr;
    if (!quads || count <= 0 || !context || !Bitmap_CanDrawInBatch()) return 0;
    auto* shader = static_cast<DX11_Shader*>(m_BatchShader.Get());
    DRE_Geometry* geometry = m_BatchGeometry.Get();
    shader->Shader_SetStates(DX11_RasterizerState::GetStaticNoCulling(), DX11_DepthStencilState::GetStaticDisabled(),
                             DX11_BlendState::GetStaticPremultiplied());
    DX11_SamplerState* samplers = DX11_GetSharedSamplerStates();
    DRE_Shader::Register records[kBatchRecord * kBatchQuads];
    port::gpu::ShaderResourceView* views[kBatchTextures] = {};
    port::gpu::SamplerState* states[kBatchTextures] = {};
    int32_t textures = 0, n = 0;
    // Draws the n collected quads, two triangles each, with the textures in slots 0 to textures -
    // 1, then empties both tables. Slot numbers found before a flush are void after it, so the
    // callers set slot back to 0.
    const auto flush = [&]
    {
        if (n == 0) return;
        context->PSSetShaderResources(0, uint32_t(textures), views);
        context->PSSetSamplers(0, uint32_t(textures), states);
        shader->Shader_SetUniform(DRE_Shader::UNIFORM_PARTICLE_ARRAY, records, kBatchRecord * n);
        shader->Shader_Draw(geometry->Geometry_GetVertexBuffer(), geometry->Geometry_GetTriangleBuffer(), 2 * n);
        // Unbinds the views so that later draws do not inherit them; Direct3D 11 does not allow a
        // resource to be shader input and render target at once.
        port::gpu::ShaderResourceView* none[kBatchTextures] = {};
        context->PSSetShaderResources(0, uint32_t(textures), none);
        textures = n = 0;
    };
    for (int32_t i = 0; i < count; ++i)
    {
        const DRE_BitmapQuad& q = quads[i];
        auto* bitmap = static_cast<DX11_Bitmap*>(q.bitmap);
        auto* texture = static_cast<DX11_Texture*>(bitmap->Bitmap_GetTileTexture(0, 0, 0));
        port::gpu::ShaderResourceView* view = texture->Texture_GetView();
        // A slot stands for a view and sampler pair: one texture used with clamp and with wrap
        // takes two slots, while a repeated pair reuses its slot.
        port::gpu::SamplerState* state =
            samplers[BitmapSamplerOf(texture, bitmap->m_TextureScale)].SamplerState_GetStateD3D();
        int32_t slot = 0;
        while (slot < textures && (views[slot] != view || states[slot] != state)) ++slot;
        if (slot == textures && textures == kBatchTextures) flush(), slot = 0;
        // Needed even when the pair was found: the flush has emptied the table, so slot 0 equals
        // textures and the pair is entered again below.
        if (n == kBatchQuads) flush(), slot = 0;
        if (slot == textures)
        {
            views[slot] = view;
            states[slot] = state;
            ++textures;
        }
        // The variant that Bitmap_Draw would choose: plain for a white tint at contrast 1, with the
        // alpha test only where asked and a tested plain build exists.
        const MAT_Vector4& c = q.colour;
        // Without a tested plain build, a white quad that asks for the alpha test is marked as not
        // plain, just as Bitmap_Draw then falls back to m_BitmapShader.
        const bool plain = q.contrast == 1.0f && c.x == 1.0f && c.y == 1.0f && c.z == 1.0f && c.w == 1.0f &&
                           bitmap->m_PlainShader && (!q.alphaTest || bitmap->m_PlainTestedShader);
        const bool tested = q.alphaTest != 0;
        DRE_Shader::Register* r = records + kBatchRecord * n;
        // The matrix fills registers 0 to 3 of the record. The layout up to r[8] is a contract
        // with the batch program, and its length is kBatchRecord: quad 2 starts at register 18.
        DRE_Shader::MatrixToRegisters(q.modelToClip, r);
        // The single draw's position offset and scale packed into one register; the offset is zero
        // because only single pictures come here.
        r[4] = {0.0f, 0.0f, q.width / 2, q.height / 2};
        r[5] = {q.flip ? 1.0f : 0.0f, q.flip ? -1.0f : 1.0f, bitmap->m_TextureScale.x, bitmap->m_TextureScale.y};
        r[6] = {c.x * c.w, c.y * c.w, c.z * c.w, c.w};
        r[7] = {q.contrastReference.x, q.contrastReference.y, q.contrastReference.z, q.contrast};
        // The threshold that the single draw's Shader_SetAlphaThreshold(1, 0, test) sets.
        r[8] = {float(slot), plain ? 1.0f : 0.0f, tested ? 1.0f : 0.0f, 1.0f / 255.0f};
        ++n;
    }
    flush();
    return 1;
}

// Draws the vignette program over the bitmap's area, with the parameters passed on unchanged. It
// binds no texture, so unlike Bitmap_Draw it does not ask for a view and needs no clearing
// afterwards.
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
            // Called for scale and offset alone. The returned texture is ignored, so a tile that
            // Bitmap_Draw would skip is still covered by the vignette.
            Bitmap_GetTileDrawParameters(width, height, column, row, scale, offset, textureScale);
            shader->Shader_SetUniform(DRE_Shader::UNIFORM_POSITION_SCALE, &scale, 1);
            shader->Shader_SetUniform(DRE_Shader::UNIFORM_POSITION_OFFSET, &offset, 1);
            shader->Shader_DrawGeometry(geometry);
        }
    return 1;
}
