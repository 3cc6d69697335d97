// A particle-system resource.
#pragma once

#include "render/dre_resource.h"
#include "render/dre_vertex.h"

// The particle vertex: four signed 16-bit values.
struct DRE_ParticleVertexLayout
{
    static constexpr int32_t kFormatCode = 57;
    static constexpr int32_t kDataSize = 8;
    static constexpr int32_t kCount[DRE_Vertex::C_NUMOF] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    static constexpr int32_t kOffset[DRE_Vertex::C_NUMOF] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};

class DRE_Particle : public DRE_Resource
{
    RTTI_DECLARE_CLASS(DRE_Particle)

public:
    using Vertex_S4 = DRE_PackedVertex<DRE_ParticleVertexLayout>;

    explicit DRE_Particle(const MOS_StringT<24, 1>& name);
    ~DRE_Particle() override;
};
