// A tiled 2D bitmap resource.
#pragma once

#include "render/dre_resource.h"
#include "render/dre_vertex.h"

// The bitmap quad's vertex: four bytes, the corner number in the first.
struct DRE_BitmapVertexLayout
{
    static constexpr int32_t kFormatCode = 54;
    static constexpr int32_t kDataSize = 4;
    static constexpr int32_t kCount[DRE_Vertex::C_NUMOF] = {0, 0, 0, 0, 0, 0, 4, 0, 0, 0};
    static constexpr int32_t kOffset[DRE_Vertex::C_NUMOF] = {};
};

class DRE_Bitmap : public DRE_Resource
{
    RTTI_DECLARE_CLASS(DRE_Bitmap)

public:
    using Vertex_BI4 = DRE_PackedVertex<DRE_BitmapVertexLayout>;

    explicit DRE_Bitmap(const MOS_StringT<24, 1>& name);
    ~DRE_Bitmap() override;
};
