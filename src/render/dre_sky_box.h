// A sky box resource.
#pragma once

#include "render/dre_resource.h"
#include "render/dre_vertex.h"

// The sky box vertex: a position.
struct DRE_SkyBoxVertexLayout
{
    static constexpr int32_t kFormatCode = 0;
    static constexpr int32_t kDataSize = 12;
    static constexpr int32_t kCount[DRE_Vertex::C_NUMOF] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    static constexpr int32_t kOffset[DRE_Vertex::C_NUMOF] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};

class DRE_SkyBox : public DRE_Resource
{
    RTTI_DECLARE_CLASS(DRE_SkyBox)

public:
    using Vertex_P1 = DRE_PackedVertex<DRE_SkyBoxVertexLayout>;

    explicit DRE_SkyBox(const MOS_StringT<24, 1>& name);
    ~DRE_SkyBox() override;
};
