/*
 * Turns one popup event into a balloon window and follows that window until it closes. The
 * constructor creates the window in the manager's scene and runs Compose, which looks up presence
 * data by type and id, picks text rows, caption and picture, and starts the balloon. From there
 * the window's events drive the record: started connects the shown, click and report handlers and
 * shows the window, shown sets the automatic hide, and click or close fades or deletes it.
 * Handlers find notification data again by id instead of keeping a pointer, since the node can be
 * gone by then. A record whose composition fails stays without FLAG_PREPARED.
 */
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mos_file_name.h"
#include "data/dab_factory.h"
#include "data/jsn_json.h"
#include "platform/os_global_events.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_user.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_room_list.h"
#include "presence/sgp_roster.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/notifications/sgs_popup_events.h"
#include "windows/notifications/update/sgs_update.h"


using SystemEvent = SGS_PopupEvents::SystemEvent;

RTTI_DEFINE_CLASS(SGS_PopupEvents::SystemEvent, "SGS_PopupEvents::SystemEvent", RTTI_Node)

namespace
{
using SystemEventText = SGS_PopupEvents::Text;

// Member names of the balloon windows: one process-wide sequence.
int32_t s_SystemEventBalloonCounter = 0;

void SystemEventReplace(SystemEventText& text, const char16_t* placeholder, const SystemEventText& value)
{
    text.Replace(MOS_StringTemp(placeholder), MOS_StringTemp(value), INT32_MAX);
}

// Builds a dotted path of list and id, so "notifications" with id 42 searches for
// "notifications.42". The result is an untyped node or null; callers check its class with
// RTTI_IsKindOf before casting it down.
DAB_Node* SystemEventPresenceChild(SGP_PresenceController* presence, const char16_t* list, int32_t id)
{
    if (!presence) return nullptr;
    SystemEventText path(list);
    path += u".";
    path += SystemEventText(int64_t(id));
    return presence->Node_FindNode(MOS_StringTemp(path));
}

// Deletion goes through the factory that owns the node's list, and a node without a list owner is
// left alone. The cast is not checked, so pass only nodes held by a DAB_Factory. The factory
// receives the address of the local parameter, so the caller's own pointer keeps its old value and
// must not be used afterwards.
void SystemEventDeleteNode(DAB_Node* node)
{
    if (!node) return;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 0, 0);
}

// Case-insensitive search for ASCII letters.
bool SystemEventContainsNoCase(const SystemEventText& text, const char16_t* part)
{
    const std::u16string_view needle(part);
    const int32_t n = int32_t(needle.size());
    // The bound keeps i + k inside the text. A needle longer than the text gives no pass at all
    // and so false, while an empty needle matches at once.
    for (int32_t i = 0; i + n <= text.StringMemory_GetLength(); ++i)
    {
        bool match = true;
        for (int32_t k = 0; k < n && match; ++k)
        {
            char16_t a = text.StringMemory_GetText()[i + k], b = needle[size_t(k)];
            // Both sides are folded, so the needle may be written in mixed case. Characters
            // outside A to Z have to match exactly.
            if (a >= u'A' && a <= u'Z') a = char16_t(a - u'A' + u'a');
            if (b >= u'A' && b <= u'Z') b = char16_t(b - u'A' + u'a');
            match = a == b;
        }
        if (match) return true;
    }
    return false;
}

// Gives the index of the first match, or -1 when there is none. Unlike the search above, it
// respects case.
int32_t SystemEventFind(const SystemEventText& text, const char16_t* part)
{
    // A length of zero or less becomes an empty view, so a negative length can't turn into a huge
    // size_t.
    const std::u16string_view haystack(
        text.StringMemory_GetText(),
        size_t(text.StringMemory_GetLength() > 0 ? text.StringMemory_GetLength() : 0));
    const size_t at = haystack.find(part);
    return at == std::u16string_view::npos ? -1 : int32_t(at);
}

bool SystemEventIs(const SystemEventText& text, const char16_t* literal)
{
    return MOS_StringTemp(text).StringTemp_IsEqual(MOS_StringTemp(literal));
}

bool SystemEventStartsWith(const SystemEventText& text, const char16_t* literal)
{
    const MOS_StringTemp head(literal);
    // The length test must come first: the second operand reads head.m_Length characters from the
    // text, which a shorter text doesn't have.
    return text.StringMemory_GetLength() >= head.m_Length &&
           MOS_StringTemp(text.StringMemory_GetText(), head.m_Length).StringTemp_IsEqual(head);
}

// Fires a request with the sound's name on the global events; nothing is played here.
void SystemEventRequestSound(const char16_t* name)
{
    OS_GlobalEvents::GetInstance()->RequestSound.Event_Fire(SystemEventText(name));
}
} // namespace

SystemEvent::SystemEvent(SGS_PopupEvents* owner, SGS_PopupEvents::SYSTEM_EVENT_TYPE type_, int32_t id_,
                         const Text& data_, int32_t count_, const Text& name_)
{
    // Counted before any early return, because the destructor lowers the count for every record,
    // including one that never got a window.
    GetStaticClass()->Class_IncreaseInstanceCount();
    // An owner that fails the class check leaves popupEvents empty. The scene below is then null
    // and the record stays without a window, creation time or flags.
    if (RTTI_IsKindOf(owner, SGS_PopupEvents::GetStaticClass())) popupEvents.Reference_Assign(owner);
    type = type_;
    id = id_;
    data = data_;
    name = name_;
    count = count_;
    SGS_PopupEvents* manager = popupEvents.Get();
    SGS_Scene* scene = manager ? manager->Member_GetScene() : nullptr;
    if (!scene) return;
    creationTime = scene->Scene_GetTime();

    // The counter moves on even when the creation below fails, so the next record tries a fresh
    // name.
    const Text member = SystemEventText(int64_t(s_SystemEventBalloonCounter++));
    const MOS_StringTemp className(u"SGS_Notification");
    // A member already carrying this name under the manager is reused instead of created twice.
    // The class check further down still decides whether it may serve as the balloon.
    SGS_Member* window = scene->Scene_FindMember(className, MOS_StringTemp(member), manager);
    if (!window) window = scene->Scene_CreateMember(className, MOS_StringTemp(member), manager);
    if (RTTI_IsKindOf(window, SGS_Notification::GetStaticClass()))
        balloon.Reference_Assign(static_cast<SGS_Notification*>(window));
    if (!balloon.Get())
    {
        Warn(u"could not create balloon scene");
        return;
    }
    // This is the one place that sets FLAG_PREPARED. A record left without it is one the manager's
    // purge drops.
    if (Compose()) flags |= FLAG_PREPARED;
}

SystemEvent::~SystemEvent()
{
    // A server notification lives as long as its record: its presence node is deleted here. The
    // node is looked up by id, so one that is already gone does no harm.
    if (type == SGS_PopupEvents::SE_NOTIFICATION)
        SystemEventDeleteNode(
            SystemEventPresenceChild(SGP_PresenceController::GetInstance(), u"notifications", id));
    SystemEvent_DeleteBalloon();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SystemEvent::SystemEvent_DeleteBalloon()
{
    SGS_Notification* window = balloon.Get();
    // The reference is cleared before the window is deleted, so a nested call during the deletion
    // finds no balloon and does nothing.
    balloon.Reference_Assign(nullptr);
    SystemEventDeleteNode(window);
}

namespace
{
// True while the channel is in its entered or repeated state. The close handler uses it to see
// whether a fade-out is already running.
bool SystemEventChannelOn(const SGS_Member* member, int32_t channel)
{
    const uint32_t state = member->Member_GetChannel(channel).state;
    return state == SGS_Member::ST_ENTERED || state == SGS_Member::ST_REPEATED;
}

// Null when there is no presence controller, no node of that number, or a node of another class.
// Callers must expect this, since the node may go while the balloon is still on screen.
SGP_Notification* SystemEventNotification(int32_t number)
{
    DAB_Node* node = SystemEventPresenceChild(SGP_PresenceController::GetInstance(), u"notifications", number);
    return RTTI_IsKindOf(node, SGP_Notification::GetStaticClass()) ? static_cast<SGP_Notification*>(node)
                                                                   : nullptr;
}

// Seconds until the automatic hide by type; 0 none, -1 the notification's own delay.
float SystemEventHideDelay(int32_t type)
{
    // The numbers are SYSTEM_EVENT_TYPE values, counted from 0 in the header's order. Inserting or
    // moving an enumerator there shifts these delays to other events, so both must change
    // together. For example, 12 is the received room invitation with 60 s, and 13 the sent one
    // with 10 s.
    switch (type)
    {
    case 0: case 1: case 10: case 11:
        return 0.0f;
    case 13: case 36:
        return 10.0f;
    case 8: case 9: case 12:
        return 60.0f;
    case 14:
        return -1.0f;
    default:
        break;
    }
    if ((type >= 19 && type <= 26) || type == 33 || (type >= 37 && type <= 42) || (type >= 51 && type <= 56) ||
        (type >= 58 && type <= 61))
        return 5.0f;
    // Whatever is not listed above gets 15 s, for example 5 (buddy presence), 15 to 18 (cash and
    // purchases) and 27 to 32 (room errors).
    return 15.0f;
}

// The bought thing's name; where its line carried none, the template's own name: from another item of
// the template in the inventory (items only), else from the templates the server described or the
// preview shop.
SystemEventText SystemEventPurchasedName(SGP_PresenceController* presence, int32_t kind, int32_t templateId,
                                         const SystemEventText& name)
{
    // Without a presence controller there is nowhere to look further, so even an empty name is
    // returned as it is.
    if (name.StringMemory_GetLength() > 0 || !presence) return name;
    if (kind == ANW_Connection_Presence::TEMPLATE_ITEM)
        if (SGP_Inventory* inventory = presence->Presence_GetInventory())
        {
            SystemEventText held = inventory->Inventory_FindTemplateName(templateId);
            if (held.StringMemory_GetLength() > 0) return held;
        }
    // The template described by the server comes before the preview shop's. Both look-ups run
    // before the loop starts, either may give null, and a template with an empty name is passed
    // over. If neither helps, the empty name is returned and the placeholder in the text
    // disappears.
    for (const SGD_ObjectTemplate* shop : {presence->Presence_GetObjectTemplate(kind, templateId),
                                          presence->Presence_FindPreviewShopTemplate(templateId)})
        if (shop && shop->m_Name.StringMemory_GetLength() > 0) return shop->m_Name;
    return name;
}
} // namespace

void SystemEvent::OnBalloonStartedImplementation(const EVS_RecordT<>&)
{
    flags |= FLAG_STARTED;
    // Makes the start a one-time step; a second start event would otherwise connect the handlers
    // and show the window again.
    startedHandler.Handler_DisconnectAll();
    SGS_Notification* window = balloon.Get();
    if (window)
    {
        // Connected before Menu_Show, so a shown event fired from inside that call is still
        // received and the hide delay gets set. Clicks and reports are likewise heard only from
        // the start on.
        EVS_Connect(window->MemberShown, window, this, shownHandler, &SystemEvent::OnBalloonShownImplementation);
        EVS_Connect(window->BalloonClicked, window, this, clickedHandler,
                    &SystemEvent::OnBalloonClickedImplementation);
        EVS_Connect(window->BalloonReported, window, this, reportedHandler,
                    &SystemEvent::OnBalloonReportedImplementation);
        window->Menu_Show(1, 0, 0.1f);
    }
    bool sound = true;
    if (type == SGS_PopupEvents::SE_NOTIFICATION)
    {
        const SGP_Notification* node = SystemEventNotification(id);
        // Type 37 is silent here because Compose has already requested its own sound for it. A
        // notification whose node has gone makes no sound either.
        sound = node && node->m_Type != 37;
    }
    if (sound) SystemEventRequestSound(u"BalloonStarted");
}

void SystemEvent::OnBalloonShownImplementation(const EVS_RecordT<>&)
{
    static const char* const kMethod = "SGS_PopupEvents::SystemEvent::OnBalloonShownImplementation";
    shownHandler.Handler_DisconnectAll();
    // Accepts 0 to 63, the values from SE_NEWCHATMESSAGE to SE_GENERIC. Anything else is logged
    // and gets no automatic hide.
    if (type < 0 || type > SGS_PopupEvents::SE_GENERIC)
    {
        GetStaticClass()->Class_Log(RTTI_Class::LOG_WARN, kMethod, MOS_StringTemp(u"unhandled type"));
        return;
    }
    float delay = SystemEventHideDelay(type);
    if (delay < 0.0f)
    {
        // The notification brings its own delay in seconds: 20 hides it after 20 s, while zero or
        // less keeps it on screen. When the node is gone the usual 15 s apply, so the balloon
        // doesn't stay for good.
        if (const SGP_Notification* node = SystemEventNotification(id))
            delay = node->m_HidingDelay > 0 ? float(node->m_HidingDelay) : 0.0f;
        else
        {
            delay = 15.0f;
            GetStaticClass()->Class_Log(RTTI_Class::LOG_WARN, kMethod,
                                        MOS_StringTemp(u"notification data node not found"));
        }
    }
    // Zero means no automatic hide; the balloon then waits for a click, a close or the manager.
    if (delay <= 0.0f) return;
    if (SGS_Notification* window = balloon.Get()) window->Menu_Hide(1.0f, delay);
}

void SystemEvent::OnBalloonClickedImplementation(const EVS_RecordT<Text>&)
{
    // One click per balloon: disconnecting first keeps a second click during the fade from
    // announcing the event again.
    clickedHandler.Handler_DisconnectAll();
    // The manager handles the click before the fade begins. The balloon is fetched again
    // afterwards, because that call may have removed it.
    if (SGS_PopupEvents* owner = popupEvents.Get()) owner->PopupEvents_HandleBalloonClick(this);
    if (SGS_Notification* window = balloon.Get()) window->Menu_Hide(0.2f, 0.0f);
}

void SystemEvent::OnBalloonClosedImplementation(const EVS_RecordT<>&)
{
    closedHandler.Handler_DisconnectAll();
    SGS_Notification* window = balloon.Get();
    if (!window) return;
    // A closed balloon ignores any later click, report or shown event.
    EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectHandlers(this, window);
    // A window that is hidden or already fading is deleted at once. One still in view first gets a
    // short fade, and its deletion is left to the record's own clean-up.
    if (window->Menu_IsHidden() || SystemEventChannelOn(window, SGS_Member::CH_HIDING))
        SystemEvent_DeleteBalloon();
    else
        window->Menu_Hide(0.2f, 0.0f);
}

void SystemEvent::OnBalloonReportedImplementation(const EVS_RecordT<>&)
{
    reportedHandler.Handler_DisconnectAll();
    const SGP_Notification* node = SystemEventNotification(id);
    // Without the notification there is no sender to report, so nothing is fired. The window stays
    // open after a report.
    if (!node || !popupEvents.Get()) return;
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (!ui) return;
    ui->ReportViolation.Event_Fire(SGI_InterfaceController::ABUSE_REPORT_TYPE(7),
                                   uint64_t(presence ? presence->Presence_GetServerTime() : 0), node->m_Sender, 0);
}

void SystemEvent::Warn(const char16_t* message) const
{
    GetStaticClass()->Class_Log(RTTI_Class::LOG_WARN, "SGS_PopupEvents::SystemEvent::SystemEvent",
                                MOS_StringTemp(message));
}

// Works in three stages: look up the presence data, connect the start and close handlers, then
// compose and start. A failed look-up therefore returns before anything is connected to the
// window. Returning false keeps FLAG_PREPARED unset.
bool SystemEvent::Compose()
{
    using PE = SGS_PopupEvents;
    SGS_PopupEvents* manager = popupEvents.Get();
    SGS_Notification* window = balloon.Get();
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;

    // The look-up of the type's presence data.
    SGD_User* buddy = nullptr;
    // A name handed to the constructor wins; the roster's display name fills in only when it is
    // empty.
    Text userName(name);
    SGP_Invitation* invitation = nullptr;
    SGP_Notification* notification = nullptr;
    SGP_Animation* animation = nullptr;
    SGD_Object* item = nullptr;
    SGP_Room* room = nullptr;
    switch (type)
    {
    case PE::SE_NEWCHATMESSAGE:
    case PE::SE_BUDDYPRESENCECHANGED:
    case PE::SE_INVITATIONSENT:
    case PE::SE_INVITATIONRECEIVED:
    case PE::SE_INVITATIONACCEPTED:
    case PE::SE_INVITATIONREJECTED:
        // The id is a user id for these six types. When a name was given, a missing buddy is
        // accepted, so buddy may still be null in the second switch.
        buddy = presence ? SGP_Roster::Roster_FindBuddy(presence->Presence_GetRoster(), id) : nullptr;
        if (name.StringMemory_GetLength() <= 0)
        {
            if (!buddy)
            {
                Warn(u"buddy data not found");
                return false;
            }
            userName = buddy->m_DisplayName;
        }
        break;
    case PE::SE_ROOMINVITATIONRECEIVED:
    {
        DAB_Node* node = SystemEventPresenceChild(presence, u"invitations", id);
        if (RTTI_IsKindOf(node, SGP_Invitation::GetStaticClass()))
            invitation = static_cast<SGP_Invitation*>(node);
        // The second switch dereferences invitation without a test and relies on this return. The
        // same holds for notification, animation, item and room below.
        if (!invitation)
        {
            Warn(u"invitation data node not found");
            return false;
        }
        break;
    }
    case PE::SE_NOTIFICATION:
    {
        DAB_Node* node = SystemEventPresenceChild(presence, u"notifications", id);
        if (RTTI_IsKindOf(node, SGP_Notification::GetStaticClass()))
            notification = static_cast<SGP_Notification*>(node);
        if (!notification)
        {
            Warn(u"notification data node not found");
            return false;
        }
        break;
    }
    case PE::SE_PURCHASESUCCESS_ANIM:
        animation = presence && presence->Presence_GetAnimationList()
                        ? presence->Presence_GetAnimationList()->AnimationList_FindAnimation(id)
                        : nullptr;
        if (!animation)
        {
            Warn(u"animation data node not found");
            return false;
        }
        break;
    case PE::SE_PURCHASESUCCESS_ITEM:
        item = presence && presence->Presence_GetInventory()
                   ? presence->Presence_GetInventory()->Inventory_FindItem(id)
                   : nullptr;
        if (!item)
        {
            Warn(u"item data node not found");
            return false;
        }
        break;
    case PE::SE_PURCHASESUCCESS_ROOM:
        room = presence && presence->Presence_GetRoomList()
                   ? presence->Presence_GetRoomList()->RoomList_FindRoom(id)
                   : nullptr;
        if (!room)
        {
            Warn(u"room data node not found");
            return false;
        }
        break;
    // The remaining types need only id, data and the manager's text rows.
    default:
        break;
    }

    // Both handlers are connected before Notification_Start at the end, so an event fired from
    // within that call is not missed.
    EVS_Connect(window->BalloonStarted, window, this, startedHandler,
                &SystemEvent::OnBalloonStartedImplementation);
    EVS_Connect(window->BalloonClosed, window, this, closedHandler,
                &SystemEvent::OnBalloonClosedImplementation);

    auto row = [manager](const char16_t* key, int32_t n) { return manager->PopupEvents_GetText(key, n); };
    // Whatever a case leaves unset reaches the balloon empty, such as the caption of SE_GENERIC.
    Text text, caption, picture;
    // The common form: text row, caption row, %1 = data.
    auto simple = [&](const char16_t* key, int32_t textRow, int32_t captionRow, const char16_t* icon,
                      bool withData = false)
    {
        // Data is put in only on request; without withData a "%1" in the row would be shown as it
        // stands.
        text = row(key, textRow);
        if (withData) SystemEventReplace(text, u"%1", data);
        caption = row(key, captionRow);
        picture = Text(icon);
    };
    // A pair animation's JSON: its "name" (with "???" for an empty one where asked) and "reason".
    auto pairAnimation = [&](const char16_t* key, bool unknownMarks, int32_t captionRow,
                             bool canceled) -> bool
    {
        JSN_Json document;
        // Data that can't be read as JSON gives no balloon: the caller returns false and the
        // record stays unprepared.
        if (!document.Json_ReadFromString(JSN_ToView(data), 0)) return false;
        Text animationName(document.Section_GetStringOrDefault(u"name", JSN_GetEmptyString()));
        if (unknownMarks && animationName.StringMemory_GetLength() <= 0) animationName = Text(u"???");
        int32_t textRow = 0;
        if (canceled)
        {
            const Text reason(document.Section_GetStringOrDefault(u"reason", JSN_GetEmptyString()));
            // Only a cancellation has two texts: row 0 for the reason "timeout", row 1 for any
            // other or a missing reason. Its caption therefore sits in row 2, not in row 1 as for
            // the other three.
            textRow = SystemEventIs(reason, u"timeout") ? 0 : 1;
        }
        text = row(key, textRow);
        SystemEventReplace(text, u"%1", animationName);
        caption = row(key, captionRow);
        picture = Text(u"pairanim-noti-icon");
        return true;
    };
    auto withUser = [&](const char16_t* key, const char16_t* icon)
    {
        text = row(key, 0);
        SystemEventReplace(text, u"%1", userName);
        caption = row(key, 1);
        picture = Text(icon);
    };
    bool generic = false;

    switch (type)
    {
    case PE::SE_NEWCHATMESSAGE:
        // The placeholders change meaning with the row: a count of 1 uses row 0 with %1 as the
        // user, while a count of 3 uses row 1 with %1 as "3" and %2 as the user. Translated rows
        // must keep to this.
        if (count == 1)
            text = row(u"newchatmessage", 0), SystemEventReplace(text, u"%1", userName);
        else
        {
            text = row(u"newchatmessage", 1);
            SystemEventReplace(text, u"%1", SystemEventText(int64_t(count)));
            SystemEventReplace(text, u"%2", userName);
        }
        caption = row(u"newchatmessage", 2);
        picture = Text(u"chat-request");
        break;
    case PE::SE_PAIRANIMATIONREQUEST:
        if (!pairAnimation(u"pairanimationrequest", false, 1, false)) return false;
        break;
    case PE::SE_PAIRANIMATIONACCEPTED:
        if (!pairAnimation(u"pairanimationaccepted", true, 1, false)) return false;
        break;
    case PE::SE_PAIRANIMATIONREJECTED:
        if (!pairAnimation(u"pairanimationrejected", true, 1, false)) return false;
        break;
    case PE::SE_PAIRANIMATIONCANCELED:
        if (!pairAnimation(u"pairanimationcanceled", true, 2, true)) return false;
        break;
    case PE::SE_BUDDYPRESENCECHANGED:
    {
        if (!buddy) return true;
        // State 0 counts as offline, every other state as online.
        const bool online = buddy->m_PresenceState != 0;
        text = row(u"buddypresencechanged", online ? 0 : 1);
        SystemEventReplace(text, u"%1", userName);
        caption = row(u"buddypresencechanged", 2);
        if (online)
        {
            if (assets)
                picture =
                    assets->AssetController_MakeThumbFileName(MOS_FileName(buddy->m_ImageURL), 3, Text());
            // The fixed icon stands in when there is no asset controller or it gives no thumbnail
            // name.
            if (picture.StringMemory_GetLength() <= 0) picture = Text(u"status-online");
        }
        else
            picture = Text(u"status-offline");
        break;
    }
    case PE::SE_NUMOFONLINEBUDDYS:
    {
        // The number arrives as text. "1" takes the singular row 0 without a replacement; "5"
        // takes row 1 with %1 as "5".
        const bool one = SystemEventIs(data, u"1");
        simple(u"numofonlinebuddys", one ? 0 : 1, 2, u"status-online", !one);
        break;
    }
    case PE::SE_INVITATIONSENT:
        withUser(u"invitationsent", u"generic-info");
        break;
    case PE::SE_INVITATIONRECEIVED:
        withUser(u"invitationreceived", u"invitation-received");
        break;
    case PE::SE_NUMOFINVITATIONSRECEIVED:
        simple(u"numofinvitationsreceived", 0, 1, u"invitation-received", true);
        break;
    case PE::SE_INVITATIONACCEPTED:
        withUser(u"invitationaccepted", u"invitation-accepted");
        break;
    case PE::SE_INVITATIONREJECTED:
        withUser(u"invitationrejected", u"invitation-rejected");
        break;
    case PE::SE_ROOMINVITATIONRECEIVED:
        simple(u"roominvitationreceived", 0, 1, u"room-invite", true);
        SystemEventReplace(text, u"%2", invitation->m_RoomName);
        break;
    case PE::SE_ROOMINVITATIONSENT:
        simple(u"roominvitationsent", 0, 1, u"generic-info", true);
        break;
    case PE::SE_NOTIFICATION:
    {
        // A reference, not a copy: the icon names set below are written into the presence node
        // itself.
        SGP_Notification& n = *notification;
        const Text user(n.m_User), message(n.m_Text);
        auto received = [&](int32_t textRow, const Text& icon)
        {
            text = row(u"objectreceive", textRow);
            SystemEventReplace(text, u"%1", user);
            SystemEventReplace(text, u"%2", message);
            caption = row(u"objectreceive", 3);
            picture = icon;
        };
        switch (n.m_Kind)
        {
        case SGP_Notification::KIND_GENERIC:
            // An installer notice is shown only when its version is newer than the running one.
            // The version is everything behind "?v=", hence the skip of 3 characters: "?v=1_2_3"
            // compares "1_2_3" with '_' as the separator. An address without "?v=" is shown
            // unchecked.
            if (n.m_Type == 23 && SystemEventContainsNoCase(n.m_URL, u"TarvolandSetup.exe"))
            {
                const int32_t at = SystemEventFind(n.m_URL, u"?v=");
                if (at >= 0)
                {
                    const MOS_StringTemp version(n.m_URL.StringMemory_GetText() + at + 3,
                                                 n.m_URL.StringMemory_GetLength() - at - 3);
                    if (SGS_Update::Update_CompareVersion(version, u'_') != SGS_Update::VERSION_NEWER)
                        return false;
                }
            }
            // These sounds are requested while composing, thus before the balloon starts. Except
            // for type 37, the start handler adds the common balloon sound later.
            if (n.m_Type == 35)
            {
                n.m_Icon = Text(u"tutorial-noti-icon");
                SystemEventRequestSound(u"CompletedTutorial");
            }
            else if (n.m_Type == 36)
                n.m_Icon = Text(u"dj-noti-icon");
            else if (n.m_Type == 37)
            {
                n.m_Icon = Text(SystemEventIs(n.m_Icon, u"xp-earned.png") ? u"xp-noti-icon" : u"xp-plus");
                SystemEventRequestSound(u"XPReceived");
            }
            else if (n.m_Type == 38)
                SystemEventRequestSound(u"XPLevelUp");
            else if (n.m_Type == 39)
                SystemEventRequestSound(u"AchievementEarned");
            text = message;
            picture = n.m_Icon;
            // The caption tells a notification with an address (row 1) from one without (row 0).
            caption = row(u"notification", n.m_URL.StringMemory_GetLength() <= 0 ? 0 : 1);
            // Marks the kind that may get a report button after the start; the received objects
            // never do.
            generic = true;
            break;
        case SGP_Notification::KIND_ITEM_RECEIVE:
            // Items, animations and rooms take text rows 0, 1 and 2 of the same key and share
            // caption row 3. A room has a fixed icon where the others bring an image.
            received(0, n.m_Image);
            break;
        case SGP_Notification::KIND_ANIM_RECEIVE:
            received(1, n.m_Image);
            break;
        case SGP_Notification::KIND_ROOM_RECEIVE:
            received(2, Text(u"object-get"));
            break;
        default:
            Warn(u"unhandled notification type");
            return false;
        }
        break;
    }
    case PE::SE_NOTENOUGHCASH:
        simple(u"notenoughcash", 0, 1, u"generic-error");
        break;
    case PE::SE_PURCHASESUCCESS_ANIM:
    {
        // The asset name's prefix tells a pair pose from other animations: row 5 instead of row 1.
        const bool pose = SystemEventStartsWith(animation->m_AssetName, u"pair-pose-");
        text = row(u"purchasesuccess", pose ? 5 : 1);
        SystemEventReplace(text, u"%1",
                           SystemEventPurchasedName(presence, ANW_Connection_Presence::TEMPLATE_ANIMATION,
                                                    animation->m_TemplateId, animation->m_Name));
        caption = row(u"purchasesuccess", 6);
        if (assets)
            picture = assets->AssetController_MakeThumbURL(SGA_Asset::KIND_ANIMATION, animation->m_AssetName,
                                                           false);
        break;
    }
    case PE::SE_PURCHASESUCCESS_ITEM:
    {
        text = row(u"purchasesuccess", 2);
        SystemEventReplace(text, u"%1",
                           SystemEventPurchasedName(presence, ANW_Connection_Presence::TEMPLATE_ITEM,
                                                    item->m_TemplateId, item->m_Name));
        caption = row(u"purchasesuccess", 6);
        // An item's own image is preferred, and its asset name serves when there is none. Type 4
        // takes the smiley kind of thumbnail, all other types the visual one.
        const Text& asset = item->m_Image.StringMemory_GetLength() > 0 ? item->m_Image : item->m_AssetName;
        const int32_t kind = SGD_Object::Object_GetTypeFromString(MOS_StringTemp(item->m_Type)) == 4
                                 ? SGA_Asset::KIND_SMILEY
                                 : SGA_Asset::KIND_VISUAL;
        if (assets) picture = assets->AssetController_MakeThumbURL(kind, asset, false);
        break;
    }
    case PE::SE_PURCHASESUCCESS_ROOM:
        text = row(u"purchasesuccess", 3);
        SystemEventReplace(text, u"%1", room->m_RoomName);
        caption = row(u"purchasesuccess", 6);
        picture = Text(u"shop-buy");
        break;
    case PE::SE_SALESUCCESS:
        // Here id is a template type, not an object's number. 0, 1 and 2 select rows 1, 2 and 3;
        // other values would run into the caption row or past it.
        if (id < 0 || id > 2)
        {
            Warn(u"illegal template type");
            return false;
        }
        text = row(u"salesuccess", id + 1);
        caption = row(u"salesuccess", 4);
        picture = Text(u"shop-sell");
        break;
    case PE::SE_FILEUPLOAD_START:
        simple(u"fileupload", 0, 3, u"generic-info");
        break;
    case PE::SE_FILEUPLOAD_SUCCESS:
        simple(u"fileupload", 1, 3, u"generic-ok");
        break;
    case PE::SE_FILEUPLOAD_FAILURE:
        simple(u"fileupload", 2, 3, u"generic-error");
        break;
    case PE::SE_FILEFORMATILLEGAL:
        simple(u"fileformatillegal", 0, 1, u"generic-error");
        break;
    case PE::SE_STREAMDOWNLOADERROR:
        simple(u"streamdownloaderror", 0, 1, u"generic-error");
        break;
    case PE::SE_STREAMFILEERROR:
        simple(u"streamfileerror", 0, 1, u"generic-error");
        break;
    case PE::SE_STREAMFORMATERROR:
        simple(u"streamformaterror", 0, 1, u"generic-error");
        break;
    case PE::SE_ROOMLOCKED:
        simple(u"roomlocked", 0, 1, u"room-locked", true);
        break;
    case PE::SE_ROOMFULL:
        simple(u"roomfull", 0, 1, u"room-full", true);
        break;
    case PE::SE_OFFICIALROOMFULL:
        simple(u"officialroomfull", 0, 1, u"room-full", true);
        break;
    case PE::SE_ROOMBANNED:
        simple(u"roombanned", 0, 1, u"generic-info", true);
        break;
    case PE::SE_ROOMERROR:
        simple(u"roomerror", 0, 1, u"generic-error");
        break;
    case PE::SE_ROOMENTRANCEFEEERROR:
        simple(u"roomentrancefeeerror", 0, 1, u"generic-error");
        break;
    case PE::SE_FILESIZEEXCEEDED:
        simple(u"filesizeexceeded", 0, 1, u"generic-error", true);
        break;
    case PE::SE_RANDOMCHATREQUESTSENT:
        simple(u"randomchatrequestsent", 0, 1, u"generic-info");
        break;
    case PE::SE_RANDOMCHATREQUESTFAILED:
        simple(u"randomchatrequestfailed", 0, 1, u"generic-error");
        break;
    case PE::SE_RANDOMCHATREQUESTRECEIVED:
        simple(u"randomchatrequestreceived", 0, 1, u"rchat-received");
        break;
    case PE::SE_PERMISSIONERROR_BAN:
    case PE::SE_PERMISSIONERROR_PICK:
    case PE::SE_PERMISSIONERROR_MODIFY:
    case PE::SE_PERMISSIONERROR_LEVEL:
        // The row is the distance from the first permission type, 0 to 3, so these four
        // enumerators must stay together and in this order.
        simple(u"permissionerror", int32_t(type - PE::SE_PERMISSIONERROR_BAN), 4, u"generic-error");
        break;
    case PE::SE_PERMISSIONERROR_ITEMACCESS:
        // Row 4 holds the caption shared by the permission errors, so this text comes after it in
        // row 5 and can't use the distance above.
        simple(u"permissionerror", 5, 4, u"generic-error");
        break;
    case PE::SE_QUIZINPROGRESS:
        simple(u"quizinprogress", 0, 1, u"generic-error");
        break;
    case PE::SE_SONGLIMITREACHED:
        simple(u"songlimitreached", 0, 2, u"generic-error");
        break;
    case PE::SE_SONGLIMITREACHED_ROW1:
        // The ROW1 types share key and caption with their partner and differ only in the text row.
        simple(u"songlimitreached", 1, 2, u"generic-error");
        break;
    case PE::SE_STATIONTIMEOUT:
        // A nonzero id takes row 0, zero takes row 2; the caption lies between them in row 1.
        simple(u"stationtimeout", id != 0 ? 0 : 2, 1, u"generic-error");
        break;
    case PE::SE_ANSWERLIMITREACHED:
        simple(u"answerlimitreached", 0, 2, u"generic-error");
        break;
    case PE::SE_ANSWERLIMITREACHED_ROW1:
        simple(u"answerlimitreached", 1, 2, u"generic-error");
        break;
    case PE::SE_ROOMIDLEKICK:
        simple(u"roomidlekick", 0, 1, u"generic-info");
        break;
    case PE::SE_FILESAVESUCCESS:
    {
        // Data holds the saved file's name with its folder. The text shows just the name and
        // extension, joined without adding a dot.
        const MOS_FileName file(data);
        Text shortName(file.FileName_GetName());
        shortName += file.FileName_GetExtension();
        text = row(u"filesavesuccess", 0);
        SystemEventReplace(text, u"%1", shortName);
        caption = row(u"filesavesuccess", 1);
        picture = Text(u"file-success");
        break;
    }
    case PE::SE_FILESAVEERROR:
        simple(u"filesaveerror", 0, 1, u"file-error", true);
        break;
    case PE::SE_GIVESUCCESS:
    {
        static constexpr int32_t kGiveRows[3] = {1, 0, 2};
        // Checked before id is used as an index, since kGiveRows has three entries.
        if (id < 0 || id > 2)
        {
            Warn(u"illegal template type");
            return false;
        }
        text = row(u"givesuccess", kGiveRows[id]);
        caption = row(u"givesuccess", 2);
        picture = Text(u"object-give");
        break;
    }
    case PE::SE_GIVEFAILURE:
        simple(u"givefailure", 0, 1, u"generic-error");
        break;
    case PE::SE_GIVEFORBIDDEN:
        simple(u"giveforbidden", 0, 1, u"generic-error");
        break;
    case PE::SE_WISHLISTITEMADDSUCCESS:
        simple(u"wishlistitemaddsuccess", 0, 1, u"generic-info");
        break;
    case PE::SE_WISHLISTITEMADDFAILURE:
        simple(u"wishlistitemaddfailure", 0, 1, u"generic-error");
        break;
    case PE::SE_WISHLISTITEMLISTFULL:
        simple(u"wishlistitemlistfull", 0, 2, u"generic-error");
        break;
    case PE::SE_WISHLISTITEMLISTFULL_ROW1:
        simple(u"wishlistitemlistfull", 1, 2, u"generic-error");
        break;
    case PE::SE_WISHLISTITEMEXISTING:
        simple(u"wishlistitemexisting", 0, 1, u"generic-error");
        break;
    case PE::SE_UGTITEMFILEFORMATERROR:
        simple(u"ugtitemfileformaterror", 0, 1, u"generic-error");
        break;
    case PE::SE_UGTITEMUPLOADSTART:
        simple(u"ugtitemuploadstart", 0, 1, u"ugc-noti-icon");
        break;
    case PE::SE_UGTITEMUPLOADFAILURE:
        simple(u"ugtitemuploadfailure", 0, 1, u"generic-error");
        break;
    case PE::SE_UGTITEMCANBEPRINTED:
        simple(u"ugtitemcanbeprinted", 0, 1, u"generic-info", true);
        break;
    case PE::SE_GENERIC:
        // The text is shown as passed in, without a row of the manager's data, a placeholder or a
        // caption.
        text = data;
        picture = Text(u"generic-info");
        break;
    default:
        Warn(u"illegal event type");
        return false;
    }

    // Every case that gets here has set its texts; the failing ones have returned before. The
    // picture may be a fixed icon name or a thumbnail's name or address.
    window->Notification_Start(text, caption, MOS_FileName(picture));
    // The generic flag is tested first because notification is null for other event types.
    if (generic && notification->m_Type == 7)
    {
        const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
        // The user's own messages get no report button. While the own user is unknown, the button
        // is shown.
        if (!own || own->m_UserId != notification->m_Sender) window->Notification_SetReportButton(true);
    }
    return true;
}
