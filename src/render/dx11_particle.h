// The particle system on the GPU port: the "particle" program draws each batch as one indexed draw
// over the shared quad geometry. The batch holds 2000 particles, fewer where the driver's largest
// uniform block cannot hold their records; the program then declares the smaller array.
// Main thread only.
#pragma once

#include "render/dre_particle.h"

class DX11_Particle : public DRE_Particle
{
    RTTI_DECLARE_CLASS(DX11_Particle)

public:
    static constexpr int32_t kMaxParticles = 2000;

    explicit DX11_Particle(const MOS_StringT<24, 1>& name);
    ~DX11_Particle() override;

    // Binds texture, sampler, blend state, alpha test and depth state and draws 2 x count
    // triangles; 1 drawn, 0 when count, texture or shader is missing.
    int32_t Particle_Draw(int32_t count, int32_t blendType) override;
    // The shared program "particle", declared for this batch size; 1 when one is referenced.
    int32_t Particle_CreateShader() override;
    // The batch size for the device's uniform-block limit.
    int32_t Particle_GetMaxParticles() override;

    // Particles whose records fit a uniform block of the given bytes beside the other registers,
    // at most kMaxParticles; 0 bytes (unknown) gives kMaxParticles.
    static int32_t GetBatchSize(uint32_t blockBytes);
    // A block limit that replaces the device's (0: the device's); answers the previous one.
    static uint32_t SetStaticUniformBlockLimit(uint32_t bytes);
};
