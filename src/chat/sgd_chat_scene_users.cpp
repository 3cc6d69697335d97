// The room's people: user, status and visual lines, behaviours, augmented-reality positions, pokes
// and the marker of the most experienced user.
#include "chat/sgd_chat_scene_controller.h"

#include "base/os_log.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_poke.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/anw_message_params.h"
#include "scene/behaviors/sgs_behavior_message.h"

namespace
{
using Text = SGD_ChatSceneController::Text;

// The poke number of the "poke" lines: one counter for every room of the process.
int32_t g_PokeNumber = 0;
} // namespace

// ---- users ----

void SGD_ChatSceneController::OnEventUserUpdate(const UserUpdate& u)
{
    // A line with a positive state also goes to the presence client's roster, independently of
    // whether the room can create its own node below.
    if (u.fstate > 0 || u.tstate > 0)
        if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
            presence->OnEventRosterUpdate(u.id, u.n, u.fstate, u.tstate, u.dname);
    // Noted even if the template fails afterwards, in the same list that OnEventItemUpdate fills
    // with item ids.
    m_IdsDuringCache.push_back(u.id);
    // A known user is refreshed in place and UserAdded does not fire again. The name u.n is not
    // passed on here; it is set only when the node is created.
    if (SGD_User* user = ChatSceneController_GetUser(u.id))
        user->User_Update(-1, u.atid, u.img, 0, 0, u.acg, u.acp, u.g, u.c, u.m, u.afid, u.djl, u.xpl, u.xp, u.dname);
    else
    {
        DAB_Node* users = ChatSceneController_GetUsers();
        user = users ? SGD_CreateFromTemplate<SGD_User>(this, u"data.template.user", MOS_StringTemp(SGD_Decimal(u.id)))
                     : nullptr;
        if (!user)
        {
            SGD_LogWarning(GetStaticClass(), "SGD_ChatSceneController::OnEventUserUpdate",
                           MOS_StringTemp(u"template missing or of another class: data.template.user"));
            return;
        }
        // The node is filled and attached before UserAdded fires, so a handler meets a complete
        // user.
        user->User_Set(u.id, u.n, 0, 0, u.atid, u.img, u.acg, u.acp, u.g, u.c, u.m, u.afid, u.djl, u.xpl, u.xp, u.dname);
        users->Node_ChildAttach(user);
        UserAdded.Event_Fire(u.id);
    }
    // New and changed users alike can alter who has the most experience, so the marker is worked
    // out again after both.
    ChatSceneController_MarkTopXpUser();
}

void SGD_ChatSceneController::OnEventUserDelete(int32_t id)
{
    // Fired first, while the user's node and avatar visual still exist for handlers to read. It
    // also fires for an id the room doesn't know.
    UserRemoved.Event_Fire(id);
    if (SGD_User* user = ChatSceneController_GetUser(id)) SGD_DeleteNode(user);
    // The avatar visual hangs under a separate parent, named by the user's id, so deleting the
    // user's node doesn't remove it.
    if (SGD_Visual* visual = SGD_FindChild<SGD_Visual>(FindNode<DAB_Node>(MOS_StringTemp(u"avatarvisuals")),
                                                       MOS_StringTemp(SGD_Decimal(id))))
        SGD_DeleteNode(visual);
    // Must follow the deletion, or the user who left would still be counted and could keep the
    // marker.
    ChatSceneController_MarkTopXpUser();
}

void SGD_ChatSceneController::OnEventStatusChange(int32_t id, int32_t stat)
{
    if (SGD_User* user = ChatSceneController_GetUser(id))
        user->User_SetPresenceState(stat);
    else
        SGD_LogWarning(GetStaticClass(), "SGD_ChatSceneController::OnEventStatusChange",
                       MOS_StringTemp(u"user data not found"));
}

void SGD_ChatSceneController::ChatSceneController_MarkTopXpUser()
{
    const DAB_Node* users = ChatSceneController_GetUsers();
    int32_t count = 0;
    SGD_User* top = nullptr;
    for (int32_t i = 0; users && i < users->Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = users->Node_GetChildAt(i);
        if (!RTTI_IsKindOf(child, SGD_User::GetStaticClass())) continue;
        auto* user = static_cast<SGD_User*>(child);
        // The flag is taken from every user during the pass, so at most one carries it afterwards.
        user->m_UserFlags &= ~uint32_t(SGD_User::UF_LEADING);
        ++count;
        // Users at level 0 can't lead, though they are counted. The strict comparison lets the
        // first in child order win a tie: of 50, 80 and 80 points the second user is marked.
        if (user->m_Level > 0 && (!top || user->m_XPCount > top->m_XPCount)) top = user;
    }
    // Someone alone in the room is not marked, nor is anyone when no user has a level above 0.
    if (count > 1 && top) top->m_UserFlags |= SGD_User::UF_LEADING;
}

// ---- visuals and behaviours ----

void SGD_ChatSceneController::OnEventVisualUpdate(int32_t id, const Text& atn, const Text& slots, const Text& face)
{
    bool created = false;
    if (!SGD_UpdateAvatarVisual(FindNode<DAB_Node>(MOS_StringTemp(u"avatarvisuals")), this, id, atn, slots, face,
                                created))
    {
        SGD_LogWarning(GetStaticClass(), "SGD_ChatSceneController::OnEventVisualUpdate",
                       MOS_StringTemp(u"template missing or of another class: data.template.visual"));
        return;
    }
    // An update of an existing visual fires nothing here; created tells the two cases apart.
    if (created) UserVisualAdded.Event_Fire(id);
}

void SGD_ChatSceneController::OnEventBehavior(Subject& subject, int32_t, const Text& value)
{
    // The subject is resolved to its visual, which passes the value on to its listeners together
    // with the server time. A subject without a visual is only logged.
    SGD_Visual* visual = ChatSceneController_GetTargetVisual(subject);
    if (!visual)
    {
        MOS_LogWriteString(Text(u"SGD_ChatSceneController::OnEventBehavior() : path could not be dispatched to visual node"));
        return;
    }
    visual->BehaviorChanged.Event_Fire(value, ChatSceneController_GetServerTime());
}

void SGD_ChatSceneController::ChatSceneController_SendBehavior(const Subject& subject, const Text& text)
{
    // The handler takes a reference that it could change, so it gets a copy and the const subject
    // is sent as it was given.
    Subject local = subject;
    // The room shows the behaviour at once, through the same handler that serves received lines,
    // without waiting for the server.
    OnEventBehavior(local, 0, text);
    SGS_Behavior::Message message(MOS_StringTemp(text), 0.0f, 0.0f);
    // Taken out of the sent message only. The local call above has already used the full text.
    message.Message_RemoveChunk(SGS_Behavior::CHUNK_LOCAL_ORIGIN);
    SendBehavior(subject, message.Message_ToText());
}

void SGD_ChatSceneController::ChatSceneController_SendArPosition(const MAT_Vector3& first, const MAT_Vector3& second)
{
    SendArPos(first, second);
}

void SGD_ChatSceneController::OnEventArPosUpdate(int32_t uid, MAT_Vector3& first, MAT_Vector3& second, const Text&)
{
    ArPosUpdate.Event_Fire(uid, first, second);
}

// ---- pokes ----

void SGD_ChatSceneController::ChatSceneController_SendPoke(int32_t userId, int32_t pokeId, int32_t flag)
{
    // Counted up before use, so the first poke of the process carries 1. This number is separate
    // from m_RunningNumber, which numbers received pokes.
    g_PokeNumber = int32_t(uint32_t(g_PokeNumber) + 1u);
    SendPoke(ANW_Decimal(g_PokeNumber), ANW_Decimal(userId), ANW_Decimal(pokeId), flag);
}

void SGD_ChatSceneController::OnEventPoke(Subject& from, Subject& to, const Text& asset, const Text& text, float scale)
{
    DAB_Node* pokes = FindNode<DAB_Node>(MOS_StringTemp(u"pokes"));
    // Taken from the counter shared with OnEventNotification and stored only after the poke was
    // created, so a failure leaves no gap.
    const int32_t number = int32_t(uint32_t(m_RunningNumber) + 1u);
    SGD_Poke* poke =
        pokes ? SGD_CreateFromTemplate<SGD_Poke>(this, u"data.template.poke", MOS_StringTemp(SGD_Decimal(number)))
              : nullptr;
    if (!poke)
    {
        SGD_LogWarning(GetStaticClass(), "SGD_ChatSceneController::OnEventPoked",
                       MOS_StringTemp(u"template missing or of another class: data.template.poke"));
        return;
    }
    m_RunningNumber = number;
    // Both subjects are copied field by field into the poke, which therefore doesn't depend on the
    // caller's objects.
    poke->Poke_Set(number, SGD_Poke::Subject{from.userId, from.itemId}, SGD_Poke::Subject{to.userId, to.itemId}, asset,
                   text, scale);
    pokes->Node_ChildAttach(poke);
    PokeReceived.Event_Fire(number);
}

void SGD_ChatSceneController::OnEventPokeAll(Subject& from, const Text& asset, const Text& text, float scale,
                                             int32_t skipSender)
{
    // The ids are gathered before the first poke goes out. OnEventPoke fires an event, and a
    // handler that adds or removes users then can't upset the loop.
    std::vector<int32_t> ids;
    const DAB_Node* users = ChatSceneController_GetUsers();
    for (int32_t i = 0; users && i < users->Node_GetNumOfChildren(); ++i)
    {
        const DAB_Node* child = users->Node_GetChildAt(i);
        if (RTTI_IsKindOf(child, SGD_User::GetStaticClass()))
            ids.push_back(static_cast<const SGD_User*>(child)->m_UserId);
    }
    for (int32_t id : ids)
    {
        // A zero skipSender pokes the sender too. With three users including the sender, a nonzero
        // value makes two pokes, each with its own number and event.
        if (skipSender && id == from.userId) continue;
        // The item id is 0 because the poke is aimed at the user and not at an item.
        Subject to{id, 0};
        OnEventPoke(from, to, asset, text, scale);
    }
}

void SGD_ChatSceneController::ChatSceneController_PokeAllEntry(Subject& from, const Text& asset, const Text& text,
                                                               float scale, int32_t skipSender)
{
    OnEventPokeAll(from, asset, text, scale, skipSender);
}
