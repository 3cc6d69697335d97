#include "render/material/dre_material_texture.h"

DRE_MaterialTexture::TEXTURE_FLAG::Table* DRE_MaterialTexture::TEXTURE_FLAG::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "DRE_MaterialTexture::TEXTURE_FLAG::ITEM",
                                      {{TF_CLAMP, "Clamp"},
                                       {TF_CAN_BE_COARSENED, "CanBeCoarsened"},
                                       {TF_CAN_BE_SHARED, "CanBeShared"},
                                       {TF_MIRROR, "Mirror"},
                                       {TF_FLIP, "Flip"}});
}
