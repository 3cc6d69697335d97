// Room notifications and seat locks: the "noti" line, the lock and unlock results with their GUI
// events, the song and answer limits, and the lock senders.
#include "chat/sgd_chat_scene_controller.h"

#include "chat/sgc_chat_events.h"
#include "chat/sgc_chat_services.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_object.h"
#include "presence/sgd_user.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_presence_controller.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_quiz.h"

namespace
{
using Text = SGD_ChatSceneController::Text;

void ChatSceneFire(const char16_t* name)
{
    // Without an events object the event is dropped silently, so callers need no check of their
    // own.
    if (SGC_ChatEvents* events = SGC_ChatEvents::Role_Get()) events->ChatEvents_FireEvent(MOS_StringTemp(name));
}

void ChatSceneFireInteger(const char16_t* name, int32_t value)
{
    if (SGC_ChatEvents* events = SGC_ChatEvents::Role_Get())
        events->ChatEvents_FireIntegerEvent(MOS_StringTemp(name), value);
}

// A decimal part of a slot name: blanks skipped, a '-' before the digits negates, no digits 0.
int32_t ChatSceneSlotNumber(const char16_t* text, int32_t length)
{
    // The text is a piece of a longer name and is not terminated at its end, so each loop checks
    // the length first.
    int32_t i = 0;
    while (i < length && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < length && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    // Unsigned arithmetic makes an overlong number wrap, where signed overflow would be undefined.
    // Reading stops at the first character that is no digit: "12a" gives 12.
    uint32_t value = 0;
    for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i) value = value * 10u + uint32_t(text[i] - u'0');
    // Subtracting from 0 in unsigned form negates without overflow; "-3" comes back as -3.
    return int32_t(negative ? 0u - value : value);
}

// The item id and slot number of a slot name "<first>.<item>.<slot>"; false with fewer parts.
bool ChatSceneReadSlot(const Text& name, int32_t& itemId, int32_t& slot)
{
    // "seat.120.3" gives item 120 and slot 3. With only one dot, as in "seat.120", the result is
    // false and both outputs keep their values.
    const char16_t* text = name.StringMemory_GetText();
    const int32_t length = name.StringMemory_GetLength();
    const int32_t first = name.StringMemory_FindChar(u'.', 0);
    const int32_t second = first < 0 ? -1 : name.StringMemory_FindChar(u'.', first + 1);
    if (second < 0) return false;
    int32_t third = name.StringMemory_FindChar(u'.', second + 1);
    // A third dot ends the slot part, so "seat.120.3.8" still gives slot 3. Without one the part
    // runs to the end of the name.
    if (third < 0) third = length;
    itemId = ChatSceneSlotNumber(text + first + 1, second - first - 1);
    slot = ChatSceneSlotNumber(text + second + 1, third - second - 1);
    return true;
}

// The own user's "acp": the presence client's user, else the room's own user; -1 without one.
int32_t ChatSceneOwnAcp(const SGD_ChatSceneController& room)
{
    // The same choice of user as in ChatSceneController_MayHandleDecoration.
    const SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    if (!own) own = room.ChatSceneController_GetOwnUser();
    return own ? own->m_Acp : -1;
}
} // namespace

// ---- notifications ----

void SGD_ChatSceneController::OnEventNotification(const Text&, const Notification& n)
{
    const char* method = "SGD_ChatSceneController::OnEventNotification";
    // Without a GUI the line is dropped whole: no node is made and no event fires.
    if (SGC_ChatHost::ChatHost_Get().ChatHost_IsNoGui()) return;
    static const struct
    {
        const char* word;
        int32_t delay;
    } kDelays[] = {{"veryshort", 2}, {"short", 5}, {"normal", 15}, {"long", 30}, {"never", 0}};
    // -1 means that no word has matched yet. It can't be 0, because that is the value of "never".
    int32_t delay = -1;
    for (const auto& entry : kDelays)
        if (delay < 0 && MOS_StringTemp(n.hide).StringTemp_CompareNoCaseChars(MOS_CStringTemp(entry.word)) == 0)
            delay = entry.delay;
    if (delay < 0)
    {
        SGD_LogWarning(GetStaticClass(), method, MOS_StringTemp(u"unhandled hiding delay"));
        // An unknown word is treated like "never", and the notification is still delivered.
        delay = 0;
    }
    DAB_Node* list = FindNode<DAB_Node>(MOS_StringTemp(u"notifications"));
    // The number is only tried here and stored once the node exists, so a failed template uses
    // none up. OnEventPoke draws from the same counter: a notification numbered 4 is followed by a
    // poke numbered 5. The unsigned addition wraps at the end of the range.
    const int32_t number = int32_t(uint32_t(m_RunningNumber) + 1u);
    SGP_Notification* node = list ? SGD_CreateFromTemplate<SGP_Notification>(this, u"presence.template.notification",
                                                                             MOS_StringTemp(SGD_Decimal(number)))
                                  : nullptr;
    if (!node)
    {
        SGD_LogWarning(GetStaticClass(), method,
                       MOS_StringTemp(u"template missing or of another class: presence.template.notification"));
        return;
    }
    m_RunningNumber = number;
    node->Notification_Set(number, 0, delay, n.user, n.id, n.text, n.name, n.url, n.image, n.icon, n.type, n.sender);
    // The node is filled first and attached second, so handlers of the event below find a finished
    // notification under its number.
    list->Node_ChildAttach(node);
    NotificationReceived.Event_Fire(number);
}

// ---- seat locks ----

void SGD_ChatSceneController::ChatSceneController_LockSlot(const Text& slot)
{
    if (slot.StringMemory_IsEmpty()) return;
    // Remembered before sending so that OnEventSlotLock can recognise the answer. There is room
    // for one name, and a second request replaces the first.
    m_PendingLockName = slot;
    SendSlotLock(slot);
}

// Nothing is remembered for an unlock; OnEventSlotUnlock works from the line alone.
void SGD_ChatSceneController::ChatSceneController_UnlockSlot(const Text& slot)
{
    if (slot.StringMemory_IsEmpty()) return;
    SendSlotUnlock(slot);
}

// Reached in two ways: the lock was refused with a code, or another user received the seat that
// was asked for.
void SGD_ChatSceneController::ChatSceneController_RaiseOwnSlotLockFailed()
{
    if (SGD_User* own = ChatSceneController_GetOwnUser())
        own->SlotLockFailed.Event_Fire();
    else
        SGD_LogWarning(GetStaticClass(), "SGD_ChatSceneController::OnEventSlotLock",
                       MOS_StringTemp(u"could not find user data"));
}

void SGD_ChatSceneController::OnEventSlotLock(const Text& name, int32_t uid, const Text& rc)
{
    // A nonempty rc is a refusal. The name and uid are then not used, and no seat or user changes.
    if (!rc.StringMemory_IsEmpty())
    {
        static const struct
        {
            const char* code;
            const char16_t* event;
        } kEvents[] = {{"lock_dj_level_fail", u"LevelUnauthorized"},   {"lock_dj_access_fail", u"ItemAccessUnauthorized"},
                       {"lock_quiz_level_fail", u"LevelUnauthorized"}, {"lock_quiz_access_fail", u"ItemAccessUnauthorized"},
                       {"lock_quiz_state_fail", u"QuizInProgress"}};
        // Kept out of the table because this event carries an integer, while those in the table
        // have none.
        if (MOS_StringTemp(rc).StringTemp_EqualsChars(MOS_CStringTemp("song_limit_reached")))
            ChatSceneFireInteger(u"SongLimitReached", 0);
        for (const auto& entry : kEvents)
            if (MOS_StringTemp(rc).StringTemp_EqualsChars(MOS_CStringTemp(entry.code))) ChatSceneFire(entry.event);
        // Raised for codes outside the table too, so whoever waits for the lock learns of a
        // refusal even if no GUI event belongs to it.
        ChatSceneController_RaiseOwnSlotLockFailed();
        m_PendingLockName = Text();
        return;
    }
    SGD_User* user = ChatSceneController_GetUser(uid);
    if (!user) return;
    int32_t itemId = 0, slot = 0;
    // A name that can't be split, or whose item is gone, only skips the seat itself; the user
    // below still gets the name as the locked slot.
    if (ChatSceneReadSlot(name, itemId, slot))
        if (SGD_Object* item = ChatSceneController_GetItem(itemId)) item->Object_LockSlot(slot);
    if (user->m_SlotLockKey != name) user->User_SetLockedSlot(name);
    // Settles the own request. If "seat.120.3" is pending and the line gives it to user 9 while
    // the own id is 7, the own user is told that the lock failed. The pending name is cleared
    // whoever got the seat.
    if (!m_PendingLockName.StringMemory_IsEmpty() &&
        MOS_StringTemp(name).StringTemp_CompareNoCase(MOS_StringTemp(m_PendingLockName)) == 0)
    {
        if (uid != ChatSceneController_GetOwnUserId()) ChatSceneController_RaiseOwnSlotLockFailed();
        m_PendingLockName = Text();
    }
}

void SGD_ChatSceneController::OnEventSlotUnlock(const Text& name, int32_t uid, const Text& rc)
{
    int32_t itemId = 0, slot = 0;
    // Stays null when the name can't be split or the item is unknown, which later decides between
    // the plain GUI event and the item's own one.
    SGD_Object* item = nullptr;
    if (ChatSceneReadSlot(name, itemId, slot))
    {
        item = ChatSceneController_GetItem(itemId);
        // The seat is freed whatever rc says; the code only explains why it happened.
        if (item) item->Object_UnlockSlot(slot);
    }
    const bool own = uid == ChatSceneController_GetOwnUserId();
    const MOS_StringTemp code(rc);
    const bool songs = code.StringTemp_EqualsChars(MOS_CStringTemp("song_limit_reached")) != 0;
    const bool answers = code.StringTemp_EqualsChars(MOS_CStringTemp("quiz_limit_reached")) != 0;
    // Limit notices concern the own user only. For another user the seat is freed without an
    // event.
    if ((songs || answers) && own)
    {
        const char16_t* event = songs ? u"SongLimitReached" : u"AnswerLimitReached";
        if (!item)
            ChatSceneFireInteger(event, 0);
        else
        {
            if (songs)
                ItemSongLimitReached.Event_Fire(itemId);
            else
                ItemAnswerLimitReached.Event_Fire(itemId);
            // Both start at 0, so equal limits, and with them the value 0, are what remains if the
            // helper fills in neither.
            int32_t normal = 0, vip = 0;
            if (songs)
                SGS_UserDJ::UserDJ_GetSongLimits(item, normal, vip);
            else
                SGS_UserQuiz::UserQuiz_GetMaxAnswers(item, normal, vip);
            // The value is 1 only when the vip limit is higher and the own user's acp is not 1.
            // Limits of 3 and 5 with acp 0 send 1; the same limits with acp 1, or limits of 5 and
            // 5, send 0. A missing own user counts as -1 and so doesn't suppress the 1.
            ChatSceneFireInteger(event, ChatSceneOwnAcp(*this) == 1 || vip <= normal ? 0 : 1);
        }
    }
    else if (code.StringTemp_EqualsChars(MOS_CStringTemp("lock_dj_access_fail")))
        ChatSceneFire(u"ItemAccessUnauthorized");
    // The key is cleared only if it still names this seat. A user who has since locked
    // "seat.120.4" keeps that lock when the unlock of "seat.120.3" arrives.
    if (SGD_User* user = ChatSceneController_GetUser(uid))
        if (user->m_SlotLockKey == name) user->User_SetLockedSlot(Text());
}
