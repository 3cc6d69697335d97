// A shop template: a kind of item, room or animation that can be bought. Only what the avatar's
// gift checks read lives here until the templates come whole. Main thread only.
#pragma once

#include "data/dab_node.h"
#include "scene/avatar/sgs_visual_data.h"

#include <cstdint>

class SGD_ObjectTemplate : public DAB_Node, public SGS_ShopTemplate
{
    RTTI_DECLARE_CLASS(SGD_ObjectTemplate)

public:
    SGD_ObjectTemplate();
    ~SGD_ObjectTemplate() override;

    DAB_Node* ShopTemplate_GetNode() override { return this; }
    int32_t ShopTemplate_GetPrice() const override { return m_PriceQX; }
    int32_t ShopTemplate_GetModelNumber() const override { return m_AvatarTemplateId; }
    // The template's "acg" is the access level a buyer and a receiver need.
    int32_t ShopTemplate_GetMinimumLevel() const override { return m_Acg; }

    int32_t m_TemplateId = -1;
    // The price in the first currency ("qx").
    int32_t m_PriceQX = -1;
    // The avatar template the thing is made for ("atid"; 0 or less: any).
    int32_t m_AvatarTemplateId = -1;
    int32_t m_Acg = -1;
    int32_t m_Acp = -1;
};
