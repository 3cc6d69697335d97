#include "chat/sgd_chat_scene_controller.h"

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
