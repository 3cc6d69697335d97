/*
 * Fills an object template from one complete description and then announces it with a single
 * event, so listeners deal with whole records rather than single fields.
 */
#include "presence/sgd_object_template.h"

RTTI_DEFINE_CLASS(SGD_ObjectTemplate, "SGD_ObjectTemplate", DAB_Node)

SGD_ObjectTemplate::SGD_ObjectTemplate()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_ObjectTemplate::~SGD_ObjectTemplate()
{
    // Listeners are disconnected before the instance count drops and the members are destroyed.
    DataChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Many neighbouring parameters share the type int32_t, so the compiler accepts swapped arguments;
// check the order at each call. The image comes last here although it is stored next to the asset
// name.
void SGD_ObjectTemplate::ObjectTemplate_Set(int32_t templateId, int32_t templateType, int32_t objectKind,
                                            const Text& assetName, const Text& name, const Text& slotNames,
                                            const Text& info, int32_t shopId, int32_t priceQX, int32_t priceQZ,
                                            int32_t secondPriceQX, int32_t secondPriceQZ, const MAT_Vector2& size,
                                            int32_t avatarTemplateId, int32_t acg, int32_t acp, int32_t availableFrom,
                                            int32_t availableUntil, int32_t de, int32_t sp, int32_t mi, int32_t ugt,
                                            int32_t ownerId, const Text& metaText, int32_t der, int32_t atype,
                                            int32_t category, int32_t subcategory, const Text& image)
{
    m_TemplateId = templateId;
    m_TemplateType = templateType;
    m_ObjectKind = objectKind;
    m_AssetName = assetName;
    m_Image = image;
    m_Name = name;
    m_SlotNames = slotNames;
    m_Info = info;
    m_ShopId = shopId;
    m_PriceQX = priceQX;
    m_PriceQZ = priceQZ;
    m_SecondPriceQX = secondPriceQX;
    m_SecondPriceQZ = secondPriceQZ;
    m_Size = size;
    m_AvatarTemplateId = avatarTemplateId;
    m_Acg = acg;
    m_Acp = acp;
    m_AvailableFrom = availableFrom;
    m_AvailableUntil = availableUntil;
    m_De = de;
    m_Sp = sp;
    m_Mi = mi;
    // Any positive number becomes 1: 3 gives 1, while 0 and -1 give 0. The der test below is
    // stricter, as 2 gives 0 there.
    m_Ugt = ugt > 0 ? 1 : 0;
    m_OwnerId = ownerId;
    m_Meta = metaText;
    m_Der = der == 1 ? 1 : 0;
    m_AType = atype;
    m_Category = category;
    m_Subcategory = subcategory;
    // Raised last so that a listener finds all fields new. Nothing is compared, so storing
    // identical data raises it too.
    DataChanged.Event_Fire();
}
