/*
 * Construction and destruction raise and lower the instance count on the class object, so the two
 * must stay paired; the setter overwrites six fields and notifies nobody.
 */
#include "presence/sgd_avatar.h"

RTTI_DEFINE_CLASS(SGD_Avatar, "SGD_Avatar", DAB_Node)

SGD_Avatar::SGD_Avatar()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_Avatar::~SGD_Avatar()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGD_Avatar::Avatar_Set(int32_t avatarId, int32_t templateId, const Text& assetName, const Text& name,
                            int32_t ownerId, const Text& text)
{
    m_AvatarId = avatarId;
    m_TemplateId = templateId;
    m_AssetName = assetName;
    m_Name = name;
    m_OwnerId = ownerId;
    m_Text = text;
}
