#include "chat/sgd_chat_scene_controller.h"

#include "data/dab_value.h"

#include <algorithm>

RTTI_DEFINE_CLASS(SGD_ChatSceneController, "SGD_ChatSceneController", DAB_Node)

SGD_ChatSceneController::SGD_ChatSceneController()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_ChatSceneController::~SGD_ChatSceneController()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGD_ChatSceneController::ChatScene_MayEditItem(int32_t itemId) const
{
    return std::find(m_EditableItems.begin(), m_EditableItems.end(), itemId) != m_EditableItems.end() ? 1 : 0;
}

void SGD_ChatSceneController::ChatScene_SetItemEditable(int32_t itemId, int32_t editable)
{
    const auto it = std::find(m_EditableItems.begin(), m_EditableItems.end(), itemId);
    if (editable && it == m_EditableItems.end()) m_EditableItems.push_back(itemId);
    if (!editable && it != m_EditableItems.end()) m_EditableItems.erase(it);
}

int32_t SGD_ChatSceneController::ChatScene_MayEditItemOf(DAB_Node* room, int32_t itemId)
{
    return RTTI_IsKindOf(room, GetStaticClass()) ? static_cast<SGD_ChatSceneController*>(room)->ChatScene_MayEditItem(itemId)
                                                 : 0;
}

void SGD_ChatSceneController::ChatSceneController_SetItems(int32_t count, int32_t hasFloor, int32_t hasBackground)
{
    m_ItemCount = count;
    m_HasFloorItem = hasFloor ? 1 : 0;
    m_HasBackgroundItem = hasBackground ? 1 : 0;
}

int32_t SGD_ChatSceneController::ChatSceneController_GetInteger(const MOS_StringTemp& name, int32_t* found) const
{
    const DAB_S32* value = FindNode<DAB_S32>(name);
    if (found) *found = value && value->Value_GetCount() > 0 ? 1 : 0;
    return value ? value->S32_GetValue(0) : 0;
}

int32_t SGD_ChatSceneController::ChatSceneController_GetPutMax() const
{
    return ChatSceneController_GetInteger(MOS_StringTemp(u"putmax"));
}

int32_t SGD_ChatSceneController::ChatSceneController_IsOwnRoom() const
{
    int32_t hasOwner = 0, hasUser = 0;
    const int32_t owner = ChatSceneController_GetInteger(MOS_StringTemp(u"ownerid"), &hasOwner);
    const int32_t user = ChatSceneController_GetInteger(MOS_StringTemp(u"userid"), &hasUser);
    return hasOwner && hasUser && owner == user ? 1 : 0;
}

bool SGD_ChatSceneController::ChatSceneController_GetDropAnswers(DAB_Node* room, SGS_SceneServices::RoomDropAnswers& out)
{
    if (!RTTI_IsKindOf(room, GetStaticClass())) return false;
    const auto* controller = static_cast<SGD_ChatSceneController*>(room);
    out.permissions = controller->ChatSceneController_GetInteger(MOS_StringTemp(u"permissions"));
    out.itemCount = controller->ChatSceneController_GetItemCount();
    out.putMax = controller->ChatSceneController_GetPutMax();
    out.ownRoom = controller->ChatSceneController_IsOwnRoom();
    out.hasFloorItem = controller->ChatSceneController_HasFloorItem();
    out.hasBackgroundItem = controller->ChatSceneController_HasBackgroundItem();
    return true;
}
