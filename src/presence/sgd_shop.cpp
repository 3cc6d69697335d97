/*
 * Keeps a list of object templates below the shop node, looked up by template id and named by a
 * running counter. One way of adding replaces an entry by a fresh copy, the other refreshes it in
 * place; both need the list node and announce the template type through TemplateChanged.
 * Shop_GetList and Shop_CreateTemplate are the shared steps underneath.
 */
#include "presence/sgd_shop.h"

#include "presence/sgd_nodes.h"
#include "presence/sgd_object_template.h"

RTTI_DEFINE_CLASS(SGD_Shop, "SGD_Shop", DAB_Node)

namespace
{
const char kSgdShopAdd[] = "SGD_Shop::Shop_AddObjectTemplate";
} // namespace

SGD_Shop::SGD_Shop()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_Shop::~SGD_Shop()
{
    TemplateChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGD_Shop::Shop_Set(int32_t shopId, const Text& kind, const Text& name, int32_t value0, int32_t value1,
                        int32_t value2, int32_t value3)
{
    m_ShopId = shopId;
    m_Kind = kind;
    m_Name = name;
    m_Values[0] = value0;
    m_Values[1] = value1;
    m_Values[2] = value2;
    m_Values[3] = value3;
}

// The method name doubles as a switch for the warning: null makes a missing list silent, as
// lookups and clearing want it, while the adding methods pass their name to have it logged.
DAB_Node* SGD_Shop::Shop_GetList(const char* method) const
{
    DAB_Node* list = Node_GetChild(u"templatelist", 0);
    if (!list && method) SGD_LogWarning(GetStaticClass(), method, u"list node not found");
    return list;
}

SGD_ObjectTemplate* SGD_Shop::Shop_FindObjectTemplate(int32_t templateId) const
{
    return SGD_FindChildOf<SGD_ObjectTemplate>(Shop_GetList(nullptr),
                                               [templateId](const SGD_ObjectTemplate* item)
                                               { return item->m_TemplateId == templateId; });
}

SGD_ObjectTemplate* SGD_Shop::Shop_CreateTemplate()
{
    // The counter moves before the node is made, so the first template is named 1, and a number is
    // used up even when no node results.
    ++m_TemplateCounter;
    return SGD_CreateFromTemplate<SGD_ObjectTemplate>(this, u"data.template.objecttemplate",
                                                      MOS_StringTemp(SGD_Decimal(m_TemplateCounter)));
}

void SGD_Shop::Shop_AddObjectTemplate(const SGD_ObjectTemplate* objectTemplate)
{
    if (!objectTemplate)
    {
        SGD_LogWarning(GetStaticClass(), kSgdShopAdd, u"template not set");
        return;
    }
    DAB_Node* list = Shop_GetList(kSgdShopAdd);
    if (!list) return;
    // Looked up before the copy is attached, as the search by id could otherwise meet the copy.
    // Detaching the old entry first keeps the list from holding two entries of one id.
    SGD_ObjectTemplate* old = Shop_FindObjectTemplate(objectTemplate->m_TemplateId);
    if (old) list->Node_ChildDetach(old);
    if (SGD_ObjectTemplate* copy = Shop_CreateTemplate())
    {
        const SGD_ObjectTemplate& o = *objectTemplate;
        copy->ObjectTemplate_Set(o.m_TemplateId, o.m_TemplateType, o.m_ObjectKind, o.m_AssetName, o.m_Name,
                                 o.m_SlotNames, o.m_Info, o.m_ShopId, o.m_PriceQX, o.m_PriceQZ, o.m_SecondPriceQX,
                                 o.m_SecondPriceQZ, o.m_Size, o.m_AvatarTemplateId, o.m_Acg, o.m_Acp,
                                 o.m_AvailableFrom, o.m_AvailableUntil, o.m_De, o.m_Sp, o.m_Mi, o.m_Ugt, o.m_OwnerId,
                                 o.m_Meta, o.m_Der, o.m_AType, o.m_Category, o.m_Subcategory, o.m_Image);
        list->Node_ChildAttach(copy);
    }
    TemplateChanged.Event_Fire(objectTemplate->m_TemplateType);
    // Deleted last because the argument may itself be the entry just detached, and its fields are
    // read for the copy and for the event. With the counter at 4, replacing the entry named 2
    // gives a copy named 5 at the end of the list.
    SGD_DeleteNode(old);
}

void SGD_Shop::Shop_AddObjectTemplate(int32_t templateType, int32_t templateId, int32_t objectKind,
                                      const Text& assetName, const Text& name, const Text& slotNames, const Text& info,
                                      int32_t shopId, int32_t priceQX, int32_t priceQZ, int32_t secondPriceQX,
                                      int32_t secondPriceQZ, int32_t sizeX, int32_t sizeY, int32_t avatarTemplateId,
                                      int32_t acg, int32_t acp, int32_t availableFrom, int32_t availableUntil,
                                      int32_t de, int32_t sp, int32_t mi, int32_t ugt, int32_t ownerId,
                                      const Text& metaText, int32_t der, int32_t atype, int32_t category,
                                      int32_t subcategory, const Text& image)
{
    DAB_Node* list = Shop_GetList(kSgdShopAdd);
    if (!list) return;
    SGD_ObjectTemplate* entry = Shop_FindObjectTemplate(templateId);
    if (!entry)
    {
        // Only an unknown id takes a new counter value. A known entry keeps its node, name and
        // place in the list, so pointers to it stay usable, unlike with the copying overload.
        entry = Shop_CreateTemplate();
        if (entry) list->Node_ChildAttach(entry);
    }
    if (entry)
        entry->ObjectTemplate_Set(templateId, templateType, objectKind, assetName, name, slotNames, info, shopId,
                                  priceQX, priceQZ, secondPriceQX, secondPriceQZ, {float(sizeX), float(sizeY)},
                                  avatarTemplateId, acg, acp, availableFrom, availableUntil, de, sp, mi, ugt, ownerId,
                                  metaText, der, atype, category, subcategory, image);
    TemplateChanged.Event_Fire(templateType);
}

void SGD_Shop::Shop_ClearTemplates()
{
    // No TemplateChanged is raised here, so a view that follows the event does not learn of the
    // clearing from it.
    SGD_DeleteChildren(Shop_GetList(nullptr));
}
