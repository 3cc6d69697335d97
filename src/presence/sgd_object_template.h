// An object template: a kind of item, room or animation that can be owned or bought, with its
// prices, size, availability and meta text, as the presence server describes it. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"
#include "scene/avatar/sgs_visual_data.h"

#include <cstdint>

namespace EVS_Tag
{
struct DataChanged;
} // namespace EVS_Tag

class SGD_ObjectTemplate : public DAB_Node, public SGS_ShopTemplate
{
    RTTI_DECLARE_CLASS(SGD_ObjectTemplate)

public:
    using Text = MOS_StringT<24, 1>;

    SGD_ObjectTemplate();
    ~SGD_ObjectTemplate() override;

    // Stores every field, then raises DataChanged. ugt is set when above 0, der when 1.
    void ObjectTemplate_Set(int32_t templateId, int32_t templateType, int32_t objectKind, const Text& assetName,
                            const Text& name, const Text& slotNames, const Text& info, int32_t shopId,
                            int32_t priceQX, int32_t priceQZ, int32_t secondPriceQX, int32_t secondPriceQZ,
                            const MAT_Vector2& size, int32_t avatarTemplateId, int32_t acg, int32_t acp,
                            int32_t availableFrom, int32_t availableUntil, int32_t de, int32_t sp, int32_t mi,
                            int32_t ugt, int32_t ownerId, const Text& metaText, int32_t der, int32_t atype,
                            int32_t category, int32_t subcategory, const Text& image);

    DAB_Node* ShopTemplate_GetNode() override { return this; }
    int32_t ShopTemplate_GetPrice() const override { return m_PriceQX; }
    int32_t ShopTemplate_GetModelNumber() const override { return m_AvatarTemplateId; }
    // The template's "acp": the premium level a buyer and a receiver need at least.
    int32_t ShopTemplate_GetMinimumLevel() const override { return m_Acp; }
    const Text& ShopTemplate_GetMeta() const override { return m_Meta; }

    EVS_Event0<SGD_ObjectTemplate, EVS_Tag::DataChanged> DataChanged;

    // ---- fields, in their order ----
    int32_t m_TemplateId = -1;
    // 0 animation, 1 item, 2 room (ANW_Connection_Presence::TEMPLATE_TYPE).
    int32_t m_TemplateType = 3;
    // The kind of the "type" word (SGD_Object::Object_GetTypeFromString); 9 any.
    int32_t m_ObjectKind = 9;
    Text m_AssetName;
    Text m_Image;
    Text m_Name;
    Text m_SlotNames;
    Text m_Info;
    int32_t m_ShopId = -1;
    // The prices in the first and second currency ("qx", "qz"), and the second prices ("qxo", "qzo").
    int32_t m_PriceQX = -1;
    int32_t m_PriceQZ = -1;
    int32_t m_SecondPriceQX = -1;
    int32_t m_SecondPriceQZ = -1;
    MAT_Vector2 m_Size = {-1.0f, -1.0f};
    // The avatar template the thing is made for ("atid"; 0 or less: any).
    int32_t m_AvatarTemplateId = -1;
    int32_t m_Acg = -1;
    int32_t m_Acp = -1;
    // Times of availability ("ts", "te"); shown only when above 0.
    int32_t m_AvailableFrom = -1;
    int32_t m_AvailableUntil = -1;
    int32_t m_De = 0;
    int32_t m_Sp = 0;
    int32_t m_Mi = 0;
    int32_t m_Ugt = 0;
    int32_t m_OwnerId = 0;
    Text m_Meta;
    int32_t m_Der = 0;
    int32_t m_AType = -1;
    int32_t m_Category = -1;
    int32_t m_Subcategory = -1;
};
