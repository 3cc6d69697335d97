#include "chat/sgd_chat_scene_controller.h"

#include "base/os_log.h"
#include "chat/sgd_chat_scene_connection.h"
#include "data/dab_value.h"
#include "platform/os_time.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_behavior_message.h"

#include <algorithm>
#include <string>

RTTI_DEFINE_CLASS(SGD_ChatSceneController, "SGD_ChatSceneController", DAB_Node)

SGD_ChatSceneController::SGD_ChatSceneController()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_ChatSceneController::~SGD_ChatSceneController()
{
    ChatSceneController_SetConnection(nullptr);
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

// ---- the room connection, the room clock and behaviours ----

void SGD_ChatSceneController::ChatSceneController_SetConnection(SGD_ChatSceneConnection* connection)
{
    SGD_ChatSceneConnection* old = m_Connection.Get();
    if (old == connection) return;
    if (old && old->ChatSceneConnection_GetSession() == this) old->ChatSceneConnection_SetSession(nullptr);
    m_Connection.Reference_Assign(connection);
    if (connection) connection->ChatSceneConnection_SetSession(this);
}

SGD_ChatSceneConnection* SGD_ChatSceneController::ChatSceneController_GetConnection() const
{
    return m_Connection.Get();
}

int64_t SGD_ChatSceneController::ChatSceneController_GetLocalMs()
{
    const double seconds = OS_GetApplicationSeconds();
    return seconds > 0.0 ? static_cast<int64_t>(seconds * 1000.0) : 0;
}

void SGD_ChatSceneController::ChatSceneController_SetServerTime(uint64_t serverMs)
{
    if (serverMs == 0) return;
    m_ServerAnchor = static_cast<int64_t>(serverMs);
    m_LocalAnchor = ChatSceneController_GetLocalMs();
}

int64_t SGD_ChatSceneController::ChatSceneController_GetServerTimeMs() const
{
    if (m_ServerAnchor == INT64_MAX || m_LocalAnchor == INT64_MAX) return INT64_MAX;
    // Unsigned, so that an anchor near the largest value cannot overflow.
    const uint64_t elapsed = static_cast<uint64_t>(ChatSceneController_GetLocalMs()) - static_cast<uint64_t>(m_LocalAnchor);
    return static_cast<int64_t>(static_cast<uint64_t>(m_ServerAnchor) + elapsed);
}

SGS_VisualData* SGD_ChatSceneController::ChatSceneController_FindVisual(const Subject& subject) const
{
    const int32_t id = subject.userId != 0 ? subject.userId : subject.itemId;
    if (id == 0) return nullptr;
    const DAB_Node* list = Node_GetChild(subject.userId != 0 ? u"avatarvisuals" : u"items", 0);
    DAB_Node* node = list ? list->Node_GetChild(MOS_StringTemp(Text(std::to_string(id).c_str())), 0) : nullptr;
    if (node && subject.userId == 0) node = node->Node_GetChild(u"visual", 0);
    return dynamic_cast<SGS_VisualData*>(node);
}

void SGD_ChatSceneController::OnEventBehavior(Subject& subject, int32_t, const Text& value)
{
    SGS_VisualData* visual = ChatSceneController_FindVisual(subject);
    if (!visual)
    {
        MOS_LogWriteString(Text(u"SGD_ChatSceneController::OnEventBehavior() : path could not be dispatched to visual node"));
        return;
    }
    visual->VisualData_GetBehaviorChanged().Event_Fire(value, ChatSceneController_GetServerTimeMs());
}

void SGD_ChatSceneController::ChatSceneController_SendBehavior(const Subject& subject, const Text& text)
{
    Subject local = subject;
    OnEventBehavior(local, 0, text);
    SGS_Behavior::Message copy(MOS_StringTemp(text), 0.0f, 0.0f);
    copy.Message_RemoveChunk(SGS_Behavior::CHUNK_LOCAL_ORIGIN);
    if (SGD_ChatSceneConnection* connection = m_Connection.Get())
        connection->SendBehavior(subject, copy.Message_ToText());
}

// ---- seat locks and pokes ----

void SGD_ChatSceneController::ChatSceneController_LockSlot(const Text& key)
{
    if (key.StringMemory_IsEmpty()) return;
    if (SGD_ChatSceneConnection* connection = m_Connection.Get()) connection->SendSlotLock(key);
}

void SGD_ChatSceneController::ChatSceneController_UnlockSlot(const Text& key)
{
    if (key.StringMemory_IsEmpty()) return;
    if (SGD_ChatSceneConnection* connection = m_Connection.Get()) connection->SendSlotUnlock(key);
}

void SGD_ChatSceneController::RoomSession_SendChatEditState(uint64_t id, const Text& state)
{
    if (SGD_ChatSceneConnection* connection = m_Connection.Get()) connection->Marshaler_SendChatEditState(id, state);
}

void SGD_ChatSceneController::RoomSession_SendCommand(uint64_t id, const Text& text)
{
    if (SGD_ChatSceneConnection* connection = m_Connection.Get()) connection->Marshaler_SendCommand(id, text);
}

int32_t SGD_ChatSceneController::ChatSceneController_GetSlotHolder(const Text& key) const
{
    if (key.StringMemory_IsEmpty()) return -1;
    const DAB_Node* users = Node_GetChild(u"users", 0);
    if (!users) return -1;
    for (int32_t i = 0; i < users->Node_GetNumOfChildren(); ++i)
    {
        const auto* user = dynamic_cast<const SGS_UserData*>(users->Node_GetChildAt(i));
        if (user && MOS_StringTemp(user->UserData_GetSlotLockKey()).StringTemp_CompareNoCase(MOS_StringTemp(key)) == 0)
            return user->UserData_GetId();
    }
    return -1;
}

SGS_PokeData* SGD_ChatSceneController::ChatSceneController_GetPoke(int32_t pokeId) const
{
    const DAB_Node* pokes = Node_GetChild(u"pokes", 0);
    DAB_Node* node = pokes ? pokes->Node_GetChild(MOS_StringTemp(Text(std::to_string(pokeId).c_str())), 0) : nullptr;
    return dynamic_cast<SGS_PokeData*>(node);
}

bool SGD_ChatSceneController::RoomSession_GetPoke(int32_t pokeId, Text& name, int32_t& receiverId) const
{
    const SGS_PokeData* poke = ChatSceneController_GetPoke(pokeId);
    if (!poke) return false;
    name = poke->PokeData_GetName();
    receiverId = poke->PokeData_GetReceiverId();
    return true;
}

SGS_UserData* SGD_ChatSceneController::ChatSceneController_GetOwnUser() const
{
    int32_t found = 0;
    const int32_t id = ChatSceneController_GetInteger(MOS_StringTemp(u"userid"), &found);
    const DAB_Node* users = found ? Node_GetChild(u"users", 0) : nullptr;
    DAB_Node* node = users ? users->Node_GetChild(MOS_StringTemp(Text(std::to_string(id).c_str())), 0) : nullptr;
    return dynamic_cast<SGS_UserData*>(node);
}
