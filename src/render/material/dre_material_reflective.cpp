#include "render/material/dre_material_reflective.h"

DRE_MaterialReflective::REFLECTIVE_FLAG::Table* DRE_MaterialReflective::REFLECTIVE_FLAG::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "DRE_MaterialReflective::REFLECTIVE_FLAG::ITEM",
                                      {{RF_GLASS_MODE, "GlassMode"}});
}
