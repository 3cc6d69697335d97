#include "render/material/dre_material_normal.h"

#include <cmath>

DRE_MaterialNormal::NORMAL_FLAG::Table* DRE_MaterialNormal::NORMAL_FLAG::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "DRE_MaterialNormal::NORMAL_FLAG::ITEM",
                                      {{FlipX, "FlipX"},
                                       {FlipY, "FlipY"},
                                       {FlipZ, "FlipZ"},
                                       {SwapXY, "SwapXY"},
                                       {FollowRotation, "FollowRotation"}});
}

void DRE_MaterialNormal::Record_Attach(DRE_MaterialMember* holder)
{
    Property_AttachBase(holder);
    if (!holder) return;
    holder->Member_AddMember(&NormalFlags);
    holder->Member_AddMember(&NormalAmount);
    holder->Member_AddMember(&NormalTexture);
    holder->Member_AddMember(&NormalHasMirroredTangentSpace);
}

DRE_MaterialNormal& DRE_MaterialNormal::operator=(const DRE_MaterialNormal& other)
{
    if (this == &other) return *this;
    DRE_MaterialProperty::operator=(other);
    NormalFlags.MaterialMember_Copy(other.NormalFlags);
    NormalAmount.MaterialMember_Copy(other.NormalAmount);
    NormalTexture.MaterialMember_Copy(other.NormalTexture);
    NormalHasMirroredTangentSpace.MaterialMember_Copy(other.NormalHasMirroredTangentSpace);
    for (int i = 0; i < 4; ++i)
    {
        m_Rotation[i] = other.m_Rotation[i];
        m_FlipSwap[i] = other.m_FlipSwap[i];
    }
    return *this;
}

void DRE_MaterialNormal::Property_OnModified(int32_t, DRE_MaterialProperties&)
{
    Normal_Update();
}

void DRE_MaterialNormal::Normal_Update()
{
    const uint32_t f = NormalFlags.m_Value;
    const bool mirrored = NormalHasMirroredTangentSpace.m_Value != 0;
    m_FlipSwap[0] = (f & (1u << NORMAL_FLAG::FlipX)) ? -1.0f : 1.0f;
    m_FlipSwap[1] = (((f >> NORMAL_FLAG::FlipY) & 1u) != 0) != mirrored ? -1.0f : 1.0f;
    m_FlipSwap[2] = (f & (1u << NORMAL_FLAG::FlipZ)) ? -1.0f : 1.0f;
    m_FlipSwap[3] = (f & (1u << NORMAL_FLAG::SwapXY)) ? 1.0f : 0.0f;

    const DRE_MaterialTexture& slot = NormalTexture.m_Value;
    const float theta = slot.TextureRotation.m_Value;
    float a = std::cos(theta), b = -std::sin(theta), c = std::sin(theta), d = std::cos(theta);
    if (slot.MaterialTexture_HasFlag(DRE_MaterialTexture::TEXTURE_FLAG::TF_MIRROR))
    {
        a = -a;
        c = -c;
    }
    if (slot.MaterialTexture_HasFlag(DRE_MaterialTexture::TEXTURE_FLAG::TF_FLIP))
    {
        b = -b;
        d = -d;
    }
    if (!(f & (1u << NORMAL_FLAG::FollowRotation)))
    {
        a = 1.0f;
        b = 0.0f;
        c = 0.0f;
        d = 1.0f;
    }
    m_Rotation[0] = a;
    m_Rotation[1] = b;
    m_Rotation[2] = c;
    m_Rotation[3] = d;
}
