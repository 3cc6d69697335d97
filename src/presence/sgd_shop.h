// A shop: the catalogue of pokes and pair animations the buddy menus offer ("pokeshop") or the cart
// of the item preview ("previewshop"). Its templates are the object-template children of its
// "templatelist" child, which the shop's template provides, each named by the shop's template
// counter when it was added. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"

#include <cstdint>

namespace EVS_Tag
{
struct TemplateChanged;
} // namespace EVS_Tag

class SGD_ObjectTemplate;

class SGD_Shop : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGD_Shop)

public:
    using Text = MOS_StringT<24, 1>;

    SGD_Shop();
    ~SGD_Shop() override;

    // The header fields; no event.
    void Shop_Set(int32_t shopId, const Text& kind, const Text& name, int32_t value0, int32_t value1, int32_t value2,
                  int32_t value3);
    // The "templatelist" child; null without one.
    DAB_Node* Shop_GetTemplateList() const { return Shop_GetList(nullptr); }
    // The first template of the list, in attach order, with the id; null without list or match.
    SGD_ObjectTemplate* Shop_FindObjectTemplate(int32_t templateId) const;
    // Adds a copy of the template under the next counter value at the end of the list; a template
    // of the same id goes (at the end of the frame). Raises TemplateChanged with its type.
    void Shop_AddObjectTemplate(const SGD_ObjectTemplate* objectTemplate);
    // Adds a template from message fields, or refreshes the one of the id in place; the size comes
    // as whole numbers. Raises TemplateChanged with the type.
    void Shop_AddObjectTemplate(int32_t templateType, int32_t templateId, int32_t objectKind, const Text& assetName,
                                const Text& name, const Text& slotNames, const Text& info, int32_t shopId,
                                int32_t priceQX, int32_t priceQZ, int32_t secondPriceQX, int32_t secondPriceQZ,
                                int32_t sizeX, int32_t sizeY, int32_t avatarTemplateId, int32_t acg, int32_t acp,
                                int32_t availableFrom, int32_t availableUntil, int32_t de, int32_t sp, int32_t mi,
                                int32_t ugt, int32_t ownerId, const Text& metaText, int32_t der, int32_t atype,
                                int32_t category, int32_t subcategory, const Text& image);
    // Deletes every template at the end of the frame; the list stays and the counter goes on.
    void Shop_ClearTemplates();

    // The template type (ANW_Connection_Presence::TEMPLATE_TYPE).
    EVS_Event1<int32_t, SGD_Shop, EVS_Tag::TemplateChanged> TemplateChanged;

    int32_t m_ShopId = -1;
    Text m_Kind;
    Text m_Name;
    int32_t m_Values[4] = {-1, -1, -1, -1};
    // Names the templates; never reset.
    int64_t m_TemplateCounter = 0;

private:
    // The list node; null (with the warning under the method) when missing.
    DAB_Node* Shop_GetList(const char* method) const;
    // A new template under the next counter value; null when none could be made.
    SGD_ObjectTemplate* Shop_CreateTemplate();
};
