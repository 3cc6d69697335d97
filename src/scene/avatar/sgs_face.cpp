#include "scene/avatar/sgs_face.h"

RTTI_DEFINE_CLASS(SGS_Face, "SGS_Face", RTTI_Node)

SGS_Face::SGS_Face()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Face::~SGS_Face()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_Face::Face_Request(const MOS_StringTemp&, const MOS_StringTemp&, int32_t, int32_t, int32_t, int32_t) {}

int32_t SGS_Face::Face_IsGeneric() const
{
    return 0;
}

const SGS_Face::Text& SGS_Face::Face_GetTextureName() const
{
    static const Text empty;
    return empty;
}

DRE_Texture* SGS_Face::Face_GetTexture() const
{
    return nullptr;
}

SGA_Face* SGS_Face::Face_GetPendingAsset() const
{
    return nullptr;
}

SGA_Face* SGS_Face::Face_GetCurrentAsset() const
{
    return nullptr;
}
