/*
 * Sizes particle batches to the device's largest uniform block and draws each batch as indexed
 * quads with the shared program. Particle_CreateShader takes the batch size from
 * Particle_GetMaxParticles and hands a reduced one to the program as a define, so that the
 * program's array and the batches agree. Particle_Draw binds texture, sampler, alpha test and
 * states before it asks the shader for the draw. A file-wide limit can stand in for the device's
 * own.
 */
#include "render/dx11_particle.h"

#include "render/dre_resource_manager.h"
#include "render/dre_vertex_buffer.h"
#include "render/dx11_device.h"
#include "render/dx11_shader.h"
#include "render/dx11_state_objects.h"
#include "render/dx11_texture.h"

#include <string>

DRE_DEFINE_RESOURCE_CLASS(DX11_Particle, "DX11_Particle", DRE_Particle)

namespace
{
// Clamped, linear, mip levels by nearest.
constexpr int32_t kParticleSampler = 6;
uint32_t particleBlockLimit = 0;
} // namespace

// Counts from the next Particle_GetMaxParticles on; a program that already has its define keeps it
// until Particle_CreateShader runs again.
uint32_t DX11_Particle::SetStaticUniformBlockLimit(uint32_t bytes)
{
    const uint32_t previous = particleBlockLimit;
    particleBlockLimit = bytes;
    return previous;
}

int32_t DX11_Particle::GetBatchSize(uint32_t blockBytes)
{
    if (blockBytes == 0) return kMaxParticles;
    const uint32_t other = uint32_t(kOtherRegisters) * 16u;
    // Tested before the subtraction, which is unsigned and would wrap round to a huge batch. The 0
    // becomes -1 in Particle_GetMaxParticles.
    if (blockBytes <= other) return 0;
    const uint32_t fit = (blockBytes - other) / uint32_t(sizeof(Record));
    return fit < uint32_t(kMaxParticles) ? int32_t(fit) : kMaxParticles;
}

int32_t DX11_Particle::Particle_GetMaxParticles()
{
    uint32_t limit = particleBlockLimit;
    // Without a device the limit stays 0, which GetBatchSize answers with the full batch.
    if (limit == 0)
        if (DX11_Device* device = DX11_Device::GetStaticDevice())
            if (port::gpu::Device* d3d = device->GetDeviceD3D()) limit = d3d->MaxUniformBlockSize();
    const int32_t n = GetBatchSize(limit);
    return n > 0 ? n : -1;
}

int32_t DX11_Particle::Particle_CreateShader()
{
    if (DRE_ResourceManager* manager = Resource_GetResourceManager())
        if (DRE_Shader* shader = manager->ResourceManager_GetShader(MOS_StringT<24, 1>("particle"), 2))
        {
            m_Shader = shader;
            const int32_t n = Particle_GetMaxParticles();
            if (n > 0 && n < kMaxParticles && RTTI_IsKindOf(shader, DX11_Shader::GetStaticClass()))
                static_cast<DX11_Shader*>(shader)->Shader_SetDefines("#define PARTICLE_BATCH " +
                                                                     std::to_string(n) + "\n");
        }
    return m_Shader ? 1 : 0;
}

int32_t DX11_Particle::Particle_Draw(int32_t count, int32_t blendType)
{
    if (count <= 0 || !m_Texture || !RTTI_IsKindOf(m_Texture.Get(), DX11_Texture::GetStaticClass()) ||
        !m_Shader || !RTTI_IsKindOf(m_Shader.Get(), DX11_Shader::GetStaticClass()) || !m_Geometry)
        return 0;
    auto* shader = static_cast<DX11_Shader*>(m_Shader.Get());
    shader->Shader_SetTexture(DRE_Shader::TEXTURE_RESOURCE_TYPE::DIFFUSE, m_Texture.Get());
    shader->Shader_BindSampler(DRE_Shader::UNIFORM_SAMPLER_DIFFUSE,
                               DX11_GetSharedSamplerStates()[kParticleSampler].SamplerState_GetStateD3D());
    DX11_BlendState* blend = DX11_BlendState::GetStaticOpaque();
    switch (blendType)
    {
    case 1: blend = DX11_BlendState::GetStaticAlphaBlend(); break;
    case 2: blend = DX11_BlendState::GetStaticPremultiplied(); break;
    case 3: blend = DX11_BlendState::GetStaticAlphaAdditive(); break;
    case 4: blend = DX11_BlendState::GetStaticAdditive(); break;
    default: break;
    }
    // A type outside 0 to 4 keeps the opaque blend but takes the low threshold.
    if (blendType == 0)
        shader->Shader_SetAlphaThreshold(196, 96, 0);
    else
        shader->Shader_SetAlphaThreshold(1, 0, 0);
    shader->Shader_SetStates(DX11_RasterizerState::GetStaticNoCulling(), DX11_DepthStencilState::GetStaticTestOnly(),
                             blend);
    // Two triangles a quad: 500 particles ask for 1000 triangles, which Shader_Draw cuts to what
    // the index buffer holds.
    shader->Shader_Draw(m_Geometry->Geometry_GetVertexBuffer(), m_Geometry->Geometry_GetTriangleBuffer(),
                        2 * count);
    return 1;
}
