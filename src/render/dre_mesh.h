// A mesh resource.
#pragma once

#include "render/dre_resource.h"
#include "render/mesh/msh_vertex_format.h"

class DRE_Mesh : public DRE_Resource
{
    RTTI_DECLARE_CLASS(DRE_Mesh)

public:
    // The drawn mesh vertices are the mesh file formats with a tangent and two texture sets.
    using MeshVertexRigid = MSH_VertexFormat<true, 2, false>;
    using MeshVertexAnimated = MSH_VertexFormat<true, 2, true>;

    explicit DRE_Mesh(const MOS_StringT<24, 1>& name);
    ~DRE_Mesh() override;
};
