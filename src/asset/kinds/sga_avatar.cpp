/*
 * Loads an avatar as a visual plus one last step, which works on what steps 0 and 1 left behind:
 * the mesh, if any, and the description with its default animations.
 */
#include "asset/kinds/sga_avatar.h"

#include "asset/kinds/sga_default_animations.h"
#include "asset/kinds/sga_vis_file.h"
#include "render/mesh/msh_mesh.h"

RTTI_DEFINE_CLASS(SGA_Avatar, "SGA_Avatar", SGA_Visual)

const GEO_Box& SGA_Avatar::Data::GetStaticBodyBox()
{
    static const GEO_Box box{{-0.35f, -0.35f, 0.0f}, {0.35f, 0.35f, 1.7f}};
    return box;
}

int32_t SGA_Avatar::Data::LoadData_Load(int32_t step, SGA_AssetFiles& files)
{
    if (step < 2) return SGA_Visual::Data::LoadData_Load(step, files);
    // Only an avatar without a loaded mesh takes the body box. The transformed box is computed
    // from m_MeshBox, so that one is set first.
    if (!m_LoadedMesh)
    {
        m_MeshBox = GetStaticBodyBox();
        m_TransformedBox = Data_TransformBox(m_MeshBox);
    }
    if (m_VisFile && m_VisFile->m_DefaultAnimations)
        m_VisFile->m_DefaultAnimations->DefaultAnimations_RequestAnimations(2);
    return STEP_CONTINUE;
}

SGA_Avatar::SGA_Avatar()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_Avatar::~SGA_Avatar()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
