// The room's data below the session node: accessors, the reset, the room information and the
// cache windows that drop what the server did not send again.
#include "chat/sgd_chat_scene_controller.h"

#include "data/dab_value.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_object.h"
#include "presence/sgd_poke.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/anw_message_params.h"

#include <algorithm>

namespace
{
using Text = SGD_ChatSceneController::Text;


// Removes every id of the second list from the first; the last element fills each gap.
void ChatSceneRemoveIds(std::vector<int32_t>& from, const std::vector<int32_t>& ids)
{
    // Only the first match of each id goes, and an id that is not found is skipped, so a duplicate
    // in the second list does no harm. The order of the first list is not kept: {5, 6, 7, 8}
    // without {6, 5} becomes {5, 8, 7} and then {7, 8}.
    for (int32_t id : ids)
    {
        auto it = std::find(from.begin(), from.end(), id);
        if (it == from.end()) continue;
        *it = from.back();
        from.pop_back();
    }
}
} // namespace

// ---- integers ----

int32_t SGD_ChatSceneController::ChatSceneController_GetInteger(const char16_t* name) const
{
    // A missing child and a stored 0 look the same to the caller. The ids reset to -1, so for them
    // 0 does not mean "no room" or "no user".
    const DAB_S32* value = FindNode<DAB_S32>(MOS_StringTemp(name));
    return value ? value->S32_GetValue(0) : 0;
}

void SGD_ChatSceneController::ChatSceneController_SetInteger(const char16_t* name, int32_t value, int32_t row)
{
    DAB_S32* node = FindNode<DAB_S32>(MOS_StringTemp(name));
    if (!node) return;
    // The value grows to hold the row, so writing row 1 of a one-row value makes it two rows long.
    // A missing child is skipped silently, as every caller here relies on the template for its
    // children.
    if (node->Value_GetCount() <= row) node->Value_SetCount(row + 1);
    node->S32_SetValue(value, row);
}

void SGD_ChatSceneController::ChatSceneController_AddInteger(const char16_t* name, int32_t delta, int32_t row)
{
    const DAB_S32* node = FindNode<DAB_S32>(MOS_StringTemp(name));
    // The sum is made unsigned because signed overflow is undefined; INT32_MAX plus 1 wraps to
    // INT32_MIN instead.
    if (node)
        ChatSceneController_SetInteger(name, int32_t(uint32_t(node->S32_GetValue(row)) + uint32_t(delta)), row);
}

// ---- accessors ----

DAB_Node* SGD_ChatSceneController::ChatSceneController_GetUsers() const
{
    return FindNode<DAB_Node>(MOS_StringTemp(u"users"));
}

SGD_User* SGD_ChatSceneController::ChatSceneController_GetUser(int32_t userId) const
{
    // The children are named by their id in decimal, so user 42 is the child "42". Items,
    // notifications, pokes and avatar visuals are found in the same way, and a node under another
    // name is not found.
    return SGD_FindChild<SGD_User>(ChatSceneController_GetUsers(), MOS_StringTemp(SGD_Decimal(userId)));
}

Text SGD_ChatSceneController::ChatSceneController_GetUserName(int32_t userId) const
{
    const SGD_User* user = ChatSceneController_GetUser(userId);
    // An unknown user gives an empty text, which the caller cannot tell from a user with an empty
    // display name.
    return user ? user->m_DisplayName : Text();
}

DAB_Node* SGD_ChatSceneController::ChatSceneController_GetItems() const
{
    return FindNode<DAB_Node>(MOS_StringTemp(u"items"));
}

SGD_Object* SGD_ChatSceneController::ChatSceneController_GetItem(int32_t itemId) const
{
    return SGD_FindChild<SGD_Object>(ChatSceneController_GetItems(), MOS_StringTemp(SGD_Decimal(itemId)));
}

SGP_Notification* SGD_ChatSceneController::ChatSceneController_GetNotification(int32_t number) const
{
    return SGD_FindChild<SGP_Notification>(FindNode<DAB_Node>(MOS_StringTemp(u"notifications")),
                                           MOS_StringTemp(SGD_Decimal(number)));
}

SGD_Poke* SGD_ChatSceneController::ChatSceneController_GetPoke(int32_t number) const
{
    return SGD_FindChild<SGD_Poke>(FindNode<DAB_Node>(MOS_StringTemp(u"pokes")), MOS_StringTemp(SGD_Decimal(number)));
}

int32_t SGD_ChatSceneController::ChatSceneController_GetItemCount(int32_t own) const
{
    const DAB_S32* value = FindNode<DAB_S32>(MOS_StringTemp(u"itemcount"));
    return value ? value->S32_GetValue(own ? 0 : 1) : 0;
}

int32_t SGD_ChatSceneController::ChatSceneController_GetDecoItemCount() const
{
    return ChatSceneController_GetInteger(u"decoitemcount");
}

int32_t SGD_ChatSceneController::ChatSceneController_GetOwnerId() const
{
    return ChatSceneController_GetInteger(u"ownerid");
}

int32_t SGD_ChatSceneController::ChatSceneController_IsOwnRoom() const
{
    // After a reset "ownerid" and "userid" are both -1 and would compare equal, so without this
    // test a session with no room would count as being in its own room.
    if (ChatSceneController_GetInteger(u"sceneid") == -1) return 0;
    return ChatSceneController_GetInteger(u"ownerid") == ChatSceneController_GetInteger(u"userid") ? 1 : 0;
}

SGD_Visual* SGD_ChatSceneController::ChatSceneController_GetTargetVisual(const Subject& subject) const
{
    // The user id wins: {42, 7} gives the avatar visual of user 42 and the item id is not looked
    // at, even when that user has no visual.
    if (subject.userId != 0)
        return SGD_FindChild<SGD_Visual>(FindNode<DAB_Node>(MOS_StringTemp(u"avatarvisuals")),
                                         MOS_StringTemp(SGD_Decimal(subject.userId)));
    const SGD_Object* item = ChatSceneController_GetItem(subject.itemId);
    return item ? item->Object_GetVisual() : nullptr;
}

int32_t SGD_ChatSceneController::ChatSceneController_FindUserBySlotLock(const Text& slot) const
{
    // Without this test an empty slot name would match the first user whose lock key is empty and
    // report that user as the holder.
    if (slot.StringMemory_IsEmpty()) return -1;
    const DAB_Node* users = ChatSceneController_GetUsers();
    for (int32_t i = 0; users && i < users->Node_GetNumOfChildren(); ++i)
    {
        const DAB_Node* child = users->Node_GetChildAt(i);
        // The kind is checked before the static cast, since the list is typed only as plain nodes;
        // a child of another kind is passed over.
        if (!RTTI_IsKindOf(child, SGD_User::GetStaticClass())) continue;
        const auto* user = static_cast<const SGD_User*>(child);
        if (MOS_StringTemp(user->m_SlotLockKey).StringTemp_CompareNoCase(MOS_StringTemp(slot)) == 0)
            return user->m_UserId;
    }
    return -1;
}

namespace
{
// Both decoration questions end here and differ only in the kind. An item counts when its m_De is
// not 0 and its type text maps to that kind; the first hit ends the search, and a missing list
// gives 0.
int32_t ChatSceneHasDecoKind(const DAB_Node* items, int32_t kind)
{
    for (int32_t i = 0; items && i < items->Node_GetNumOfChildren(); ++i)
    {
        const DAB_Node* child = items->Node_GetChildAt(i);
        if (!RTTI_IsKindOf(child, SGD_Object::GetStaticClass())) continue;
        const auto* item = static_cast<const SGD_Object*>(child);
        if (item->m_De != 0 && SGD_Object::Object_GetTypeFromString(MOS_StringTemp(item->m_Type)) == kind) return 1;
    }
    return 0;
}
} // namespace

int32_t SGD_ChatSceneController::ChatSceneController_HasDecoBackground() const
{
    return ChatSceneHasDecoKind(ChatSceneController_GetItems(), kChatSceneKindBackground);
}

int32_t SGD_ChatSceneController::ChatSceneController_HasDecoFloor() const
{
    return ChatSceneHasDecoKind(ChatSceneController_GetItems(), kChatSceneKindFloor);
}

int32_t SGD_ChatSceneController::ChatSceneController_GetOwnUserId() const
{
    // The presence client's number is taken only when the call reports success. Otherwise the
    // room's "userid" answers, which is -1 after a reset, so callers must expect an id that
    // belongs to no user.
    int32_t id = -1;
    if (const SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
        if (presence->Presence_GetUserNumber(id)) return id;
    return ChatSceneController_GetInteger(u"userid");
}

SGD_User* SGD_ChatSceneController::ChatSceneController_GetOwnUser() const
{
    return ChatSceneController_GetUser(ChatSceneController_GetOwnUserId());
}

SGS_UserData* SGD_ChatSceneController::RoomSession_GetOwnUser() const
{
    return ChatSceneController_GetOwnUser();
}

bool SGD_ChatSceneController::RoomSession_GetPoke(int32_t number, Text& name, int32_t& receiverId) const
{
    const SGD_Poke* poke = ChatSceneController_GetPoke(number);
    // Both outputs keep the caller's values when the poke is not found; they are written only
    // together with a true result.
    if (!poke) return false;
    name = poke->PokeData_GetName();
    receiverId = poke->PokeData_GetReceiverId();
    return true;
}

// ---- reset and room information ----

void SGD_ChatSceneController::ChatSceneController_Reset()
{
    // A connection still being made is stopped too, quietly: it was never reported as made.
    Marshaler_Disconnect(Marshaler_IsConnected() ? 0 : 1);
    m_Connecting = 0;
    m_SessionKey = Text();
    m_KeyPrefix = Text();
    m_LastTimeRequest = INT64_MAX;
    // INT64_MAX marks a clock that is not anchored. Both anchors are cleared together because they
    // form a pair, the server's time and the local time it belongs to.
    m_ServerAnchor = INT64_MAX;
    m_LocalAnchor = INT64_MAX;
    // Notifications and pokes are looked up by this number. As it starts again here, their lists
    // must be emptied in the same reset, or a number given out again could find an old node.
    m_RunningNumber = 0;
    m_PendingLockName = Text();
    // The end of an item window removes items only for a number above this one. If 5 were kept
    // from the last session, windows 1 to 5 of the next one would remove nothing.
    m_LastItemCacheNumber = 0;
    // Only the children go; the list nodes stay for the next session. This does not pass through
    // the handlers for single user and item deletions.
    for (const char16_t* list : {u"users", u"items", u"avatarvisuals", u"notifications", u"pokes"})
        if (DAB_Node* node = FindNode<DAB_Node>(MOS_StringTemp(list))) SGD_DeleteChildren(node);
    ChatSceneController_SetInteger(u"userid", -1, 0);
    ChatSceneController_SetInteger(u"sceneid", -1, 0);
    if (DAB_String* name = FindNode<DAB_String>(MOS_StringTemp(u"scenename")))
        name->String_SetValue(MOS_StringTemp(u"default"), 0);
    ChatSceneController_SetInteger(u"ownerid", -1, 0);
    ChatSceneController_SetInteger(u"dimension", -1, 0);
    ChatSceneController_SetInteger(u"dimension", -1, 1);
    ChatSceneController_SetInteger(u"dresscode", -1, 0);
    // Permissions are a bit set, so the reset value is 0, no right at all; -1 as used for the ids
    // would set every bit.
    ChatSceneController_SetInteger(u"permissions", 0, 0);
}

void SGD_ChatSceneController::OnEventSceneUpdate(int32_t id, const Text& name, int32_t oid, int32_t dx, int32_t dy,
                                                 int32_t pu, const Text&)
{
    ChatSceneController_SetInteger(u"sceneid", id, 0);
    if (DAB_String* node = FindNode<DAB_String>(MOS_StringTemp(u"scenename")))
        node->String_SetValue(MOS_StringTemp(name), 0);
    ChatSceneController_SetInteger(u"ownerid", oid, 0);
    ChatSceneController_SetInteger(u"dimension", dx, 0);
    // "dimension" holds dx in row 0 and dy in row 1.
    ChatSceneController_SetInteger(u"dimension", dy, 1);
    ChatSceneController_SetInteger(u"dresscode", pu, 0);
    // A slot lock still waiting for its answer is forgotten when new room information arrives.
    m_PendingLockName = Text();
}

// ---- cache windows ----

void SGD_ChatSceneController::OnEventCacheBegin(const Text& kind, int32_t number)
{
    // Item and user windows share these two lists, so one window has to end before the next
    // begins: any begin, whatever its kind, throws away the ids noted so far.
    m_IdsBeforeCache.clear();
    m_IdsDuringCache.clear();
    if (ANW_EqualsExact(kind, "item"))
    {
        const DAB_Node* items = ChatSceneController_GetItems();
        for (int32_t i = 0; items && i < items->Node_GetNumOfChildren(); ++i)
        {
            DAB_Node* child = items->Node_GetChildAt(i);
            if (!RTTI_IsKindOf(child, SGD_Object::GetStaticClass())) continue;
            auto* item = static_cast<SGD_Object*>(child);
            // Slots are unlocked for every item already present, even if the window's end then
            // removes none of them.
            item->Object_UnlockAllSlots();
            m_IdsBeforeCache.push_back(item->m_ObjectId);
        }
        // Raised after the ids are noted and while the old items are all still in the list.
        CacheItemBegin.Event_Fire(number);
    }
    else if (ANW_EqualsExact(kind, "user"))
    {
        const DAB_Node* users = ChatSceneController_GetUsers();
        for (int32_t i = 0; users && i < users->Node_GetNumOfChildren(); ++i)
        {
            const DAB_Node* child = users->Node_GetChildAt(i);
            if (RTTI_IsKindOf(child, SGD_User::GetStaticClass()))
                m_IdsBeforeCache.push_back(static_cast<const SGD_User*>(child)->m_UserId);
        }
    }
    else if (!ANW_EqualsExact(kind, "all"))
    {
        // An unknown kind still leaves both lists cleared. "all" does the same, but is expected
        // and gives no warning.
        Text line(u"unhandled type: ");
        line += kind;
        SGD_LogWarning(GetStaticClass(), "SGD_ChatSceneController::OnEventCacheBegin", MOS_StringTemp(line));
    }
}

void SGD_ChatSceneController::OnEventCacheEnd(const Text& kind, int32_t number)
{
    if (ANW_EqualsExact(kind, "item"))
    {
        // A window whose number is not above the last one removes nothing: after window 3, window
        // 4 removes the items not sent again, while a second window 4 leaves them in place.
        if (number > m_LastItemCacheNumber)
        {
            // What remains are the ids known before the window but not seen in it: {10, 11, 12}
            // before and {10, 12} during leave 11 to be deleted.
            ChatSceneRemoveIds(m_IdsBeforeCache, m_IdsDuringCache);
            // The ids move to a local list so that the loop does not depend on the member while
            // the delete handler runs. A moved-from vector has no specified content, hence the
            // explicit clear.
            const std::vector<int32_t> gone = std::move(m_IdsBeforeCache);
            m_IdsBeforeCache.clear();
            for (int32_t id : gone) OnEventItemDelete(id, nullptr);
        }
        m_LastItemCacheNumber = number;
        // Raised after the removals, so listeners find the item list already trimmed; it is raised
        // too when the number led to no removal.
        CacheItemEnd.Event_Fire(number);
    }
    else if (ANW_EqualsExact(kind, "user"))
    {
        // User windows have no number check, so each one removes the users who were not sent
        // again.
        ChatSceneRemoveIds(m_IdsBeforeCache, m_IdsDuringCache);
        const std::vector<int32_t> gone = std::move(m_IdsBeforeCache);
        m_IdsBeforeCache.clear();
        for (int32_t id : gone) OnEventUserDelete(id);
    }
    else if (!ANW_EqualsExact(kind, "all"))
    {
        Text line(u"unhandled type: ");
        line += kind;
        SGD_LogWarning(GetStaticClass(), "SGD_ChatSceneController::OnEventCacheEnd", MOS_StringTemp(line));
    }
}
