#include "render/dre_alpha.h"

DRE_Alpha::ALPHA_STATE::Table* DRE_Alpha::ALPHA_STATE::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(
        node, "DRE_Alpha::ALPHA_STATE::ITEM",
        {{AS_UNKNOWN, "au"}, {AS_ZERO, "az"}, {AS_ONE, "ao"}, {AS_BINARY, "ab"}, {AS_CONTINUOUS, "ac"}});
}

DRE_Alpha* DRE_Alpha::GetStaticDefault()
{
    static MOS_Static::Node<DRE_Alpha, 1> node;
    return node.Node_GetInstance();
}
