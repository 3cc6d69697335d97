// A debug-drawing resource.
#pragma once

#include "render/dre_resource.h"
#include "render/dre_vertex.h"

// The debug-drawing vertex: position, colour, normal.
struct DRE_DebugVertexLayout
{
    static constexpr int32_t kFormatCode = 322;
    static constexpr int32_t kDataSize = 40;
    static constexpr int32_t kCount[DRE_Vertex::C_NUMOF] = {1, 0, 1, 0, 0, 1, 0, 0, 0, 0};
    static constexpr int32_t kOffset[DRE_Vertex::C_NUMOF] = {0, 0, 28, 0, 0, 12, 0, 0, 0, 0};
};

class DRE_Debug : public DRE_Resource
{
    RTTI_DECLARE_CLASS(DRE_Debug)

public:
    using Vertex_P1C1N1 = DRE_PackedVertex<DRE_DebugVertexLayout>;

    explicit DRE_Debug(const MOS_StringT<24, 1>& name);
    ~DRE_Debug() override;
};
