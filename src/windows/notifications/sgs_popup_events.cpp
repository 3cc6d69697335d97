/*
 * Turns events of the scene, renderer, presence controller, roster and interface controller into
 * balloons, and turns a click on a balloon into an action. PopupEvents_Start makes the first
 * subscriptions; those that need a synced roster follow in PopupEvents_ConnectAfterSync. Handlers
 * pick an event type, an id and a data text, and each accepted event ends in PopupEvents_Append.
 * m_SystemEvents owns the records, oldest first, and a record lives only while its balloon does.
 * The list belongs to the main thread, so the adding methods repost calls from other threads
 * before they touch it. PopupEvents_HandleBalloonClick later reads back the same type, id and
 * data.
 */
#include "windows/notifications/sgs_popup_events.h"

#include "base/mos_file_name.h"
#include "chat/sgc_chat_services.h"
#include "data/dab_value.h"
#include "data/jsn_json.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "net/net_url.h"
#include "platform/os_execution_buffer.h"
#include "platform/os_thread.h"
#include "platform/os_windows.h"
#include "presence/sgd_object.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_room_list.h"
#include "presence/sgp_roster.h"
#include "render/material/dob_screen.h"
#include "scene/embeds/emb_user_texture.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "window/vis_app_window.h"
#include "windows/notifications/sgs_notification_link.h"

#include <algorithm>


RTTI_DEFINE_CLASS(SGS_PopupEvents, "SGS_PopupEvents", SGS_Logic)

namespace
{
using PopupText = SGS_PopupEvents::Text;
using PE = SGS_PopupEvents;

void PopupWarn(const char* method, const char16_t* message)
{
    SGS_PopupEvents::GetStaticClass()->Class_Warn(method, MOS_StringTemp(message));
}

// The adding methods ask this before they defer or build anything, so a run without an interface
// neither posts commands nor creates records.
bool PopupNoGui()
{
    return SGP_PresenceHost::PresenceHost_NoGui() != 0;
}

SGD_User* PopupOwnUser()
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    return presence ? presence->Presence_GetUser() : nullptr;
}

// Answers -1 when there is no own user. That passes the tests for state 3 as "not 3", and counts
// as "not above 0" in OnUserPresenceChangedImplementation.
int32_t PopupOwnPresenceState()
{
    const SGD_User* own = PopupOwnUser();
    return own ? own->m_PresenceState : -1;
}

// "buddyonlinenotifications": a missing option is off, any other value than 0 on.
bool PopupBuddyOnlineNotifications()
{
    SGD_Options* node = SGP_PresenceHost::PresenceHost_Options();
    const DAB_S32* value = node ? node->FindNode<DAB_S32>(u"buddyonlinenotifications") : nullptr;
    return value && value->S32_GetValue(0) != 0;
}

// Finds a notification by its local number through a node path: 12 becomes "notifications.12". The
// number is not the node's m_Id. A node of another class answers null, so the cast is made only on
// the right type.
SGP_Notification* PopupNotification(int32_t number)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (!presence) return nullptr;
    PopupText path(u"notifications.");
    path += PopupText(int64_t(number));
    DAB_Node* node = presence->Node_FindNode(MOS_StringTemp(path));
    return RTTI_IsKindOf(node, SGP_Notification::GetStaticClass()) ? static_cast<SGP_Notification*>(node)
                                                                   : nullptr;
}

// Searches the own inventory only. PopupEvents_Purchase relies on the null answer to go on and try
// the id as an animation.
SGD_Object* PopupItem(int32_t id)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGP_Inventory* inventory = presence ? presence->Presence_GetInventory() : nullptr;
    return inventory ? inventory->Inventory_FindItem(id) : nullptr;
}

SGP_Animation* PopupAnimation(int32_t id)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGP_AnimationList* list = presence ? presence->Presence_GetAnimationList() : nullptr;
    return list ? list->AnimationList_FindAnimation(id) : nullptr;
}

SGP_Roster* PopupRoster()
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    return presence ? presence->Presence_GetRoster() : nullptr;
}

// A channel counts as on both when it was just entered and while it repeats. The member must not
// be null; PopupIsVisible tests that first.
bool PopupChannelOn(const SGS_Member* member, int32_t channel)
{
    const uint32_t state = member->Member_GetChannel(channel).state;
    return state == SGS_Member::ST_ENTERED || state == SGS_Member::ST_REPEATED;
}

// A balloon still on its way in counts as visible too, so it can be hidden before it is fully
// shown. Null answers false, which lets callers pass the balloon reference unchecked.
bool PopupIsVisible(const SGS_Notification* window)
{
    return window && (PopupChannelOn(window, SGS_Member::CH_SHOWING) || PopupChannelOn(window, SGS_Member::CH_SHOWN));
}

// A call of a handler fired off the main thread, run by the main thread's command buffer.
class PopupEventsCommand : public OS_ExecutionBuffer::Command
{
public:
    // The call runs after the poster has returned, so whatever it captured must be owned by it,
    // not referenced. The lambdas in this code capture by value for that reason.
    PopupEventsCommand(SGS_PopupEvents* manager, std::function<void(SGS_PopupEvents*)> call)
        : m_Manager(manager), m_Call(std::move(call))
    {
    }
    void Command_Execute() override
    {
        // The manager is looked up at run time, not at posting time; if it is gone by then, the
        // command does nothing.
        if (SGS_PopupEvents* manager = m_Manager.Get()) m_Call(manager);
    }

private:
    RTTI_Reference<SGS_PopupEvents> m_Manager;
    std::function<void(SGS_PopupEvents*)> m_Call;
};

// Compares without regard to ASCII case, but folds only the text. The word must therefore be given
// in lower case: "OK" matches u"ok", while u"Ok" as the word could match nothing. Letters beyond A
// to Z must be equal as they are.
bool PopupIs(const JSN_String& text, const char16_t* word)
{
    const std::u16string_view a(text.StringMemory_GetText(), size_t(std::max(0, text.StringMemory_GetLength())));
    const std::u16string_view b(word);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = char16_t(x - u'A' + u'a');
        if (x != y) return false;
    }
    return true;
}

// Case counts here, unlike in PopupIs. A text shorter than the head is compared whole and so
// fails: "pair" does not start with "pair-pose-".
bool PopupStartsWith(const PopupText& text, const char16_t* head)
{
    const std::u16string_view a(text.StringMemory_GetText(), size_t(std::max(0, text.StringMemory_GetLength())));
    return a.substr(0, std::u16string_view(head).size()) == head;
}
} // namespace

SGS_PopupEvents::SGS_PopupEvents()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_PopupEvents::~SGS_PopupEvents()
{
    // Handlers are cut before the records go, so no event can reach the manager while its list is
    // being torn down. The loop also covers SLOT_EXPAND, which is connected only by a click.
    for (EVS_HandlerTemplate<SGS_PopupEvents>& handler : m_Handlers) handler.Handler_DisconnectAll();
    m_SystemEvents.clear();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Reads one row of the string child named by the key. A missing child or one of another class
// gives an empty text instead of an error.
SGS_PopupEvents::Text SGS_PopupEvents::PopupEvents_GetText(const char16_t* key, int32_t row) const
{
    DAB_Node* child = Node_GetChild(MOS_StringTemp(key), 0);
    if (!RTTI_IsKindOf(child, DAB_String::GetStaticClass())) return Text();
    return Text(static_cast<DAB_String*>(child)->String_GetValue(row));
}

// ---- start and subscriptions ----

void SGS_PopupEvents::PopupEvents_Start()
{
    // Remembers the thread of the first start as the main thread, and a later start keeps it.
    // PopupEvents_Defer compares against this id, so the first start must come from the thread
    // that runs the command buffer.
    if (!m_MainThread) m_MainThread = OS_Thread::GetCurrentThreadId();
    Member_StartSimulation();
    SGS_Scene* scene = Member_GetScene();
    SGS_Renderer* renderer = scene ? scene->Scene_GetRenderer() : nullptr;
    SGP_PresenceController* p = SGP_PresenceController::GetInstance();
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    using S = SGS_PopupEvents;

    // The number is the handler's slot. OnConnectionClosedImplementation and
    // OnNodeGetsDeletedImplementation address slots 8, 10 and 63 by number, so renumbering here
    // must be carried over there.
    if (scene) PopupEvents_Connect(1, scene, scene->SceneCallsPerSecond4, &S::OnUpdatePositionsImplementation);
    if (renderer)
        PopupEvents_Connect(2, renderer, renderer->DisplayResolutionChanged,
                            &S::OnDisplayResolutionChangedImplementation);
    if (p)
    {
        PopupEvents_Connect(9, p, p->ChatMessageReceived, &S::OnChatMessageReceivedImplementation);
        // This event leads to PopupEvents_ConnectAfterSync. Without it no buddy, notification,
        // purchase or roster event would ever be connected.
        PopupEvents_Connect(3, p, p->RosterSyncCompleted, &S::OnRosterSyncCompletedImplementation);
        PopupEvents_Connect(4, p, p->ConnectionClosed, &S::OnConnectionClosedImplementation);
        PopupEvents_Connect(5, p, p->RoomInvitationReceived, &S::OnRoomInvitationReceivedImplementation);
        PopupEvents_Connect(6, p, p->RoomInvitationConfirmed, &S::OnRoomInvitationConfirmedImplementation);
        PopupEvents_Connect(7, p, p->UserPresenceChanged, &S::OnUserPresenceChangedImplementation);
    }
    if (ui)
    {
        // The event type is a template argument, so events that differ only in the balloon they
        // show share one handler body.
        PopupEvents_Connect(24, ui, ui->FileUploadStart, &S::OnPlainImplementation<SE_FILEUPLOAD_START>);
        PopupEvents_Connect(25, ui, ui->FileUploadSuccess, &S::OnPlainImplementation<SE_FILEUPLOAD_SUCCESS>);
        PopupEvents_Connect(26, ui, ui->FileUploadFailure, &S::OnPlainImplementation<SE_FILEUPLOAD_FAILURE>);
        PopupEvents_Connect(27, ui, ui->FileFormatIllegal, &S::OnPlainImplementation<SE_FILEFORMATILLEGAL>);
        PopupEvents_Connect(28, ui, ui->RoomError, &S::OnPlainImplementation<SE_ROOMERROR>);
        PopupEvents_Connect(29, ui, ui->RoomEntranceFeeError, &S::OnPlainImplementation<SE_ROOMENTRANCEFEEERROR>);
        PopupEvents_Connect(30, ui, ui->NotEnoughTarvoCash, &S::OnPlainImplementation<SE_NOTENOUGHCASH>);
        PopupEvents_Connect(31, ui, ui->StreamFileDownloadError, &S::OnPlainImplementation<SE_STREAMDOWNLOADERROR>);
        PopupEvents_Connect(32, ui, ui->StreamFileLoadError, &S::OnPlainImplementation<SE_STREAMFILEERROR>);
        PopupEvents_Connect(33, ui, ui->StreamFileFormatError, &S::OnPlainImplementation<SE_STREAMFORMATERROR>);
        PopupEvents_Connect(34, ui, ui->BanUnauthorized, &S::OnPlainImplementation<SE_PERMISSIONERROR_BAN>);
        PopupEvents_Connect(35, ui, ui->PickUnauthorized, &S::OnPlainImplementation<SE_PERMISSIONERROR_PICK>);
        PopupEvents_Connect(36, ui, ui->ModifyUnauthorized, &S::OnPlainImplementation<SE_PERMISSIONERROR_MODIFY>);
        PopupEvents_Connect(37, ui, ui->LevelUnauthorized, &S::OnPlainImplementation<SE_PERMISSIONERROR_LEVEL>);
        PopupEvents_Connect(38, ui, ui->ItemAccessUnauthorized,
                            &S::OnPlainImplementation<SE_PERMISSIONERROR_ITEMACCESS>);
        PopupEvents_Connect(39, ui, ui->QuizInProgress, &S::OnPlainImplementation<SE_QUIZINPROGRESS>);
        PopupEvents_Connect(40, ui, ui->RoomIdleKick, &S::OnPlainImplementation<SE_ROOMIDLEKICK>);
        PopupEvents_Connect(41, ui, ui->StationForcedTimeout, &S::OnIdImplementation<SE_STATIONTIMEOUT>);
        PopupEvents_Connect(42, ui, ui->RoomLocked, &S::OnDataImplementation<SE_ROOMLOCKED>);
        PopupEvents_Connect(43, ui, ui->RoomFull, &S::OnDataImplementation<SE_ROOMFULL>);
        PopupEvents_Connect(44, ui, ui->OfficialRoomFull, &S::OnDataImplementation<SE_OFFICIALROOMFULL>);
        PopupEvents_Connect(45, ui, ui->RoomBanned, &S::OnDataImplementation<SE_ROOMBANNED>);
        // Shares its type with RoomBanned above, so a click on either balloon opens the same
        // conduct page.
        PopupEvents_Connect(46, ui, ui->UserBanned, &S::OnDataImplementation<SE_ROOMBANNED>);
        PopupEvents_Connect(47, ui, ui->FileSaveSuccess, &S::OnDataImplementation<SE_FILESAVESUCCESS>);
        PopupEvents_Connect(48, ui, ui->FileSaveError, &S::OnDataImplementation<SE_FILESAVEERROR>);
        PopupEvents_Connect(49, ui, ui->FileSizeExceeded, &S::OnFileSizeExceededImplementation);
        PopupEvents_Connect(50, ui, ui->GiveTemplateForbidden, &S::OnIdImplementation<SE_GIVEFORBIDDEN>);
        // The flag chooses between two types that part ways on a click: the ROW1 type opens the
        // VIP page, the plain one has no click action.
        PopupEvents_Connect(51, ui, ui->SongLimitReached,
                            &S::OnFlagImplementation<SE_SONGLIMITREACHED, SE_SONGLIMITREACHED_ROW1>);
        PopupEvents_Connect(52, ui, ui->AnswerLimitReached,
                            &S::OnFlagImplementation<SE_ANSWERLIMITREACHED, SE_ANSWERLIMITREACHED_ROW1>);
        PopupEvents_Connect(53, ui, ui->UGTItemFileFormatError, &S::OnPlainImplementation<SE_UGTITEMFILEFORMATERROR>);
        PopupEvents_Connect(54, ui, ui->UGTItemUploadStart, &S::OnIdImplementation<SE_UGTITEMUPLOADSTART>);
        PopupEvents_Connect(55, ui, ui->UGTItemUploadFailure, &S::OnIdImplementation<SE_UGTITEMUPLOADFAILURE>);
        PopupEvents_Connect(56, ui, ui->UGTItemPresent, &S::OnUGTItemPresentImplementation);
        PopupEvents_Connect(57, ui, ui->PairAnimationRequest, &S::OnPairAnimationRequestImplementation);
        PopupEvents_Connect(58, ui, ui->PairAnimationAccepted, &S::OnPairAnimationAcceptedImplementation);
        PopupEvents_Connect(59, ui, ui->PairAnimationRejected, &S::OnPairAnimationRejectedImplementation);
        PopupEvents_Connect(60, ui, ui->PairAnimationCanceled, &S::OnPairAnimationCanceledImplementation);
        PopupEvents_Connect(61, ui, ui->PairAnimationStatusChanged, &S::OnPairAnimationStatusChangedImplementation);
    }
    {
        // The call fills in the sender along with the event. Both are needed to connect, and
        // without a web requester event slot 62 simply stays unused.
        RTTI_Node* sender = nullptr;
        if (EVS_EventT<Text>* event = SGI_Role<SGI_UiWeb>().UiWeb_GetWishlistItemAddedEvent(sender))
            PopupEvents_Connect(62, sender, *event, &S::OnWishlistItemAddedImplementation);
    }
    // The manager listens to its own deletion, so that the balloons are removed before its
    // destructor is reached.
    PopupEvents_Connect(63, this, NodeGetsDeleted, &S::OnNodeGetsDeletedImplementation);
}

void SGS_PopupEvents::PopupEvents_ConnectAfterSync()
{
    using S = SGS_PopupEvents;
    // Runs after each roster sync. Buddy presence, notifications and the roster's own events are
    // released again when the connection closes, which is why they are connected here and not in
    // PopupEvents_Start.
    SGP_PresenceController* p = SGP_PresenceController::GetInstance();
    if (!p) return;
    PopupEvents_Connect(8, p, p->BuddyPresenceChanged, &S::OnBuddyPresenceChangedImplementation);
    PopupEvents_Connect(10, p, p->NotificationReceived, &S::OnNotificationReceivedImplementation);
    PopupEvents_Connect(11, p, p->PurchaseSuccess, &S::OnPurchaseSuccessImplementation<SGP_PresenceController::Template>);
    PopupEvents_Connect(12, p, p->SaleSuccess, &S::OnIdImplementation<SE_SALESUCCESS, SGP_PresenceController::Template>);
    PopupEvents_Connect(13, p, p->GiveSuccess, &S::OnIdImplementation<SE_GIVESUCCESS, SGP_PresenceController::Template>);
    PopupEvents_Connect(14, p, p->GiveFailure, &S::OnIdImplementation<SE_GIVEFAILURE, SGP_PresenceController::Template>);
    PopupEvents_Connect(15, p, p->GiveForbidden, &S::OnIdImplementation<SE_GIVEFORBIDDEN, SGP_PresenceController::Template>);
    PopupEvents_Connect(16, p, p->RandomChatRequestSent, &S::OnPlainImplementation<SE_RANDOMCHATREQUESTSENT>);
    PopupEvents_Connect(17, p, p->RandomChatRequestFailed, &S::OnPlainImplementation<SE_RANDOMCHATREQUESTFAILED>);
    PopupEvents_Connect(18, p, p->RandomChatRequestReceived, &S::OnRandomChatRequestReceivedImplementation);
    // Without a roster the presence events above stay connected, and slots 19 to 23 wait for the
    // next sync.
    SGP_Roster* r = p->Presence_GetRoster();
    if (!r) return;
    PopupEvents_Connect(19, r, r->InvitationSent, &S::OnIdImplementation<SE_INVITATIONSENT>);
    PopupEvents_Connect(20, r, r->InvitationReceived, &S::OnIdImplementation<SE_INVITATIONRECEIVED>);
    PopupEvents_Connect(21, r, r->NumOfInvitationsReceived, &S::OnNumOfInvitationsReceivedImplementation);
    PopupEvents_Connect(22, r, r->NumOfOnlineBuddys, &S::OnNumOfOnlineBuddysImplementation);
    // Uses the same handler as slot 8. For one user both events give the same type and id, so the
    // later balloon replaces the earlier one instead of standing beside it.
    PopupEvents_Connect(23, r, r->OnlineBuddyEvent, &S::OnBuddyPresenceChangedImplementation);
}

// Answers true when the call was posted to the main thread, and the caller must then return at
// once. The posted lambda calls the same method again; this time the thread matches, the answer is
// false and the work is done.
bool SGS_PopupEvents::PopupEvents_Defer(std::function<void(SGS_PopupEvents*)> call)
{
    // Before the first start there is no thread to compare with, so calls run where they are made.
    if (!m_MainThread || OS_Thread::GetCurrentThreadId() == m_MainThread) return false;
    OS_ExecutionBuffer::GetInstance().ExecutionBuffer_Post(new PopupEventsCommand(this, std::move(call)));
    return true;
}

// ---- the list ----

void SGS_PopupEvents::PopupEvents_Purge()
{
    // Drops records that have lost their balloon, were not prepared or no longer refer to a
    // manager, and those that have waited too long to start. This is the one place where single
    // records leave the list, so other methods only delete or hide the balloon and leave the rest
    // to the next purge.
    SGS_Scene* scene = Member_GetScene();
    // Without a scene the time reads 0, so a record created at a later time has a negative age and
    // does not expire.
    const float now = scene ? scene->Scene_GetTime() : 0.0f;
    // Walking from the end keeps the indexes still to be visited valid after an erase.
    for (size_t i = m_SystemEvents.size(); i-- > 0;)
    {
        // Guards the index in case destroying a record has shortened the list further than the
        // erase below did.
        if (i >= m_SystemEvents.size()) continue;
        SystemEvent* record = m_SystemEvents[i].get();
        // A record waits as long as its started handler is still connected. Only then does the
        // limit of 180 apply: created at 100, it is kept at 279 and dropped at 280. A balloon that
        // has started has no age limit here.
        const bool waiting = record->startedHandler.Handler_GetEventCount() > 0;
        const bool keep = record->balloon.Get() && (record->flags & SystemEvent::FLAG_PREPARED) &&
                          record->popupEvents.Get() && (!waiting || now - record->creationTime < 180.0f);
        if (keep) continue;
        // The record leaves the list before it is destroyed, so code run by its destructor finds a
        // list without a half-dead entry.
        std::unique_ptr<SystemEvent> gone = std::move(m_SystemEvents[i]);
        m_SystemEvents.erase(m_SystemEvents.begin() + std::ptrdiff_t(i));
        gone.reset();
    }
}

// Takes the balloons of this type and id away but leaves their records, which the purge in
// PopupEvents_Append then removes. Without a match lastCount is not written, so the caller must
// set it beforehand.
void SGS_PopupEvents::PopupEvents_Replace(SYSTEM_EVENT_TYPE type, int32_t id, int32_t* lastCount)
{
    for (size_t i = 0; i < m_SystemEvents.size(); ++i)
    {
        SystemEvent* record = m_SystemEvents[i].get();
        if (record->type != type || record->id != id) continue;
        if (lastCount) *lastCount = record->count;
        record->SystemEvent_DeleteBalloon();
    }
}

// Common end of the adding paths. It checks neither interface nor thread; the callers have done
// so. The purge clears out what PopupEvents_Replace stripped, and the new record goes to the end
// of the list, which the layout shows at the top.
void SGS_PopupEvents::PopupEvents_Append(SYSTEM_EVENT_TYPE type, int32_t id, const Text& data, int32_t count,
                                         const Text& name)
{
    PopupEvents_Purge();
    m_SystemEvents.push_back(std::make_unique<SystemEvent>(this, type, id, data, count, name));
    PopupEvents_UpdatePositions();
    if (SGS_Scene* scene = Member_GetScene()) scene->Scene_MarkUserActivity();
}

// Keeps one balloon per type and id: a repeated event replaces the old balloon and moves to the
// top. It knows no presence filter, so handlers that must stay quiet in state 3 test that
// themselves.
void SGS_PopupEvents::PopupEvents_Add(SYSTEM_EVENT_TYPE type, int32_t id, const Text& data, int32_t count)
{
    if (PopupNoGui()) return;
    if (PopupEvents_Defer([type, id, data, count](SGS_PopupEvents* m) { m->PopupEvents_Add(type, id, data, count); }))
        return;
    PopupEvents_Purge();
    PopupEvents_Replace(type, id, nullptr);
    PopupEvents_Append(type, id, data, count, Text());
}

// Like PopupEvents_Add, but with the presence and option filters, a running count for chat
// messages, a name, and a second duplicate check for notifications.
void SGS_PopupEvents::PopupEvents_AddEvent(SYSTEM_EVENT_TYPE type, int32_t id, const Text& data, const Text& name)
{
    if (PopupNoGui()) return;
    if (PopupEvents_Defer([type, id, data, name](SGS_PopupEvents* m) { m->PopupEvents_AddEvent(type, id, data, name); }))
        return;
    // The filters come after the deferral, so they judge the state at the time the main thread
    // handles the event. State 3 silences just these three types.
    if (PopupOwnPresenceState() == 3 &&
        (type == SE_BUDDYPRESENCECHANGED || type == SE_NUMOFONLINEBUDDYS || type == SE_ROOMINVITATIONRECEIVED))
        return;
    if (type == SE_BUDDYPRESENCECHANGED && !PopupBuddyOnlineNotifications()) return;
    PopupEvents_Purge();
    int32_t last = 0;
    PopupEvents_Replace(type, id, &last);
    // A chat balloon carries on the count of the one it replaces: with 2 on the old balloon the
    // new one says 3, and with no old balloon it says 1. Other types stay at 1.
    const int32_t count = type == SE_NEWCHATMESSAGE ? last + 1 : 1;
    if (type == SE_NOTIFICATION)
    {
        // PopupEvents_Replace compares local numbers, but two numbers can carry the same m_Id. If
        // notifications.4 and notifications.9 both hold 77, adding 9 takes away the balloon of 4.
        // An m_Id of 0 or less identifies nothing and is not compared.
        const SGP_Notification* node = PopupNotification(id);
        if (node && node->m_Id > 0)
        {
            const int32_t serverId = node->m_Id;
            for (const std::unique_ptr<SystemEvent>& record : m_SystemEvents)
            {
                if (record->type != SE_NOTIFICATION) continue;
                const SGP_Notification* other = PopupNotification(record->id);
                if (other && other->m_Id == serverId) record->SystemEvent_DeleteBalloon();
            }
        }
    }
    PopupEvents_Append(type, id, data, count, name);
}

// The key serves as the id: a new text under the same key replaces the old one, and texts under
// different keys stand side by side.
void SGS_PopupEvents::PopupEvents_ShowText(int32_t key, const Text& text)
{
    PopupEvents_Add(SE_GENERIC, key, text);
}

void SGS_PopupEvents::PopupEvents_Empty()
{
    if (PopupEvents_Defer([](SGS_PopupEvents* m) { m->PopupEvents_Empty(); })) return;
    // The list is swapped out first, so it is already empty for any code that runs while the
    // records are destroyed.
    std::vector<std::unique_ptr<SystemEvent>> gone;
    gone.swap(m_SystemEvents);
    gone.clear();
}

// Removes the records one at a time, newest first, each taken off the list before it is destroyed.
// Unlike PopupEvents_Empty it does not defer, because it serves the manager's deletion, and a
// posted command could find the manager gone.
void SGS_PopupEvents::PopupEvents_Clear()
{
    while (!m_SystemEvents.empty())
    {
        std::unique_ptr<SystemEvent> gone = std::move(m_SystemEvents.back());
        m_SystemEvents.pop_back();
        gone.reset();
    }
}

// ---- stacking ----

void SGS_PopupEvents::PopupEvents_UpdatePositions()
{
    // Lays the balloons out in one column from the top down, newest first. The purge comes first
    // so that dead records take up no room.
    PopupEvents_Purge();
    if (m_SystemEvents.empty()) return;
    int32_t right = 0;
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    if (const DOB_Canvas* canvas = screen ? screen->Screen_GetMainCanvas() : nullptr)
        right = canvas->Canvas_GetRect(0).right;
    // The centre of the column, not its left edge: with a canvas 1920 wide it lies at 1787, and a
    // balloon 266 wide just touches the right border.
    const int32_t x = right - 133;
    int32_t y = 52;
    // Controls that reach into the column of the balloons push the stack's top below them.
    if (m_KeepClear)
    {
        // Half the width of the column, at least 133, widened to the widest balloon that has
        // started. Those not yet started are left out, and their size is not asked for.
        int32_t half = 133;
        for (const std::unique_ptr<SystemEvent>& record : m_SystemEvents)
            if (SGS_Notification* window = record->balloon.Get())
                if (record->flags & SystemEvent::FLAG_STARTED)
                    half = std::max(half, window->Notification_GetSize().x / 2);
        const PIG_Rectangle box = m_KeepClear();
        // The box counts only if it has an area, overlaps the column sideways and reaches below
        // the normal top less the gap of 6. With its bottom at 80 the stack starts at 86; with its
        // bottom at 46 it stays at 52.
        if (box.right > box.left && box.bottom > box.top && box.right > x - half && box.left < x + half &&
            box.bottom + 6 > y)
            y = box.bottom + 6;
    }
    const MAT_Vector2 zero{0.0f, 0.0f};
    // The end of the list is the newest record, so it gets the top place and pushes older ones
    // down.
    for (size_t i = m_SystemEvents.size(); i-- > 0;)
    {
        SystemEvent* record = m_SystemEvents[i].get();
        SGS_Notification* window = record->balloon.Get();
        if (!window) continue;
        // Positions are centres, so half the height is added before placing and half after, less
        // an overlap of 6. Heights of 80 and 60 from 52 on give centres at 92 and 156: the first
        // ends at 132, the second begins at 126. A balloon not yet started counts with height 0,
        // and a later update makes room for it.
        const int32_t h = (record->flags & SystemEvent::FLAG_STARTED) ? window->Notification_GetSize().y / 2 : 0;
        y += h;
        // The first placement is immediate, with 0 as the time, so a new balloon does not slide in
        // from elsewhere. Later moves take 0.15.
        const bool placed = (record->flags & SystemEvent::FLAG_PLACED) != 0;
        window->Menu_SetPosition(MAT_Vector2{float(x), float(y)}, 0, placed ? 0.15f : 0.0f, zero);
        record->flags |= SystemEvent::FLAG_PLACED;
        y += h - 6;
    }
}

void SGS_PopupEvents::PopupEvents_HideChatBalloons(int32_t userId)
{
    // Only hides the balloons of this user's messages. Their records stay until the balloon itself
    // is gone and a purge finds that out.
    PopupEvents_Purge();
    for (const std::unique_ptr<SystemEvent>& record : m_SystemEvents)
    {
        SGS_Notification* window = record->balloon.Get();
        if (record->type == SE_NEWCHATMESSAGE && record->id == userId && window && window->Menu_IsShown())
            window->Menu_Hide(0.2f, 0.0f);
    }
}

// ---- handlers of the manager's own slots ----

void SGS_PopupEvents::OnUpdatePositionsImplementation(const EVS_RecordT<>&)
{
    // This repeated call does more than move balloons: through its purge it retires overdue
    // records, and it makes room for balloons that have started since the last layout.
    PopupEvents_UpdatePositions();
}

void SGS_PopupEvents::OnDisplayResolutionChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>&)
{
    PopupEvents_UpdatePositions();
}

void SGS_PopupEvents::OnExpandOnlineBuddiesImplementation(const EVS_RecordT<>&)
{
    // Works once per click: the slot is released first, so the next scene call does not report the
    // buddies again.
    m_Handlers[SLOT_EXPAND].Handler_DisconnectAll();
    if (SGP_Roster* roster = PopupRoster()) roster->Roster_ReportOnlineBuddies();
}

void SGS_PopupEvents::OnRosterSyncCompletedImplementation(const EVS_RecordT<>&)
{
    PopupEvents_ConnectAfterSync();
}

void SGS_PopupEvents::OnConnectionClosedImplementation(const EVS_RecordT<>&)
{
    m_Handlers[8].Handler_DisconnectAll();
    m_Handlers[10].Handler_DisconnectAll();
    // The roster's handlers are released together by sender, so their slot numbers need not be
    // listed here.
    if (SGP_Roster* roster = PopupRoster())
        EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectHandlers(this, roster);
    PopupEvents_Empty();
}

void SGS_PopupEvents::OnNodeGetsDeletedImplementation(const EVS_RecordT<>&)
{
    m_Handlers[63].Handler_DisconnectAll();
    // PopupEvents_Clear works at once, whereas PopupEvents_Empty might post a command that comes
    // too late for a manager being deleted.
    PopupEvents_Clear();
}

// ---- presence and roster handlers ----

void SGS_PopupEvents::OnRoomInvitationReceivedImplementation(const EVS_RecordT<int32_t, int32_t, Text>& record)
{
    // The test is repeated here because PopupEvents_Add, unlike PopupEvents_AddEvent, has no
    // presence filter. The second argument becomes the id that a click hands on with
    // RoomInvitationClicked.
    if (PopupOwnPresenceState() == 3) return;
    PopupEvents_Add(SE_ROOMINVITATIONRECEIVED, record.Arg<1>(), record.Arg<2>());
}

void SGS_PopupEvents::OnRoomInvitationConfirmedImplementation(const EVS_RecordT<int32_t, int32_t, Text>& record)
{
    PopupEvents_Add(SE_ROOMINVITATIONSENT, record.Arg<1>(), record.Arg<2>());
}

void SGS_PopupEvents::OnUserPresenceChangedImplementation(const EVS_RecordT<>&)
{
    // Invitations are withdrawn only when the own state is 0 or lower, which includes -1 for no
    // own user. Changes between the positive states leave them alone.
    if (PopupOwnPresenceState() > 0) return;
    PopupEvents_HideRoomInvitations();
}

void SGS_PopupEvents::PopupEvents_HideRoomInvitations()
{
    // Deferred because the loop walks the list, which the main thread may be changing.
    if (PopupEvents_Defer([](SGS_PopupEvents* m) { m->PopupEvents_HideRoomInvitations(); })) return;
    for (const std::unique_ptr<SystemEvent>& record : m_SystemEvents)
    {
        SGS_Notification* window = record->balloon.Get();
        if ((record->type == SE_ROOMINVITATIONRECEIVED || record->type == SE_ROOMINVITATIONSENT) &&
            PopupIsVisible(window))
            window->Menu_Hide(0.2f, 0.0f);
    }
}

void SGS_PopupEvents::OnBuddyPresenceChangedImplementation(const EVS_RecordT<int32_t>& record)
{
    PopupEvents_BuddyPresence(record.Arg<0>());
}

void SGS_PopupEvents::PopupEvents_BuddyPresence(int32_t userId)
{
    // PopupEvents_Add applies neither of these two filters, so both the presence state and the
    // user's option are tested here.
    if (PopupOwnPresenceState() == 3 || !PopupBuddyOnlineNotifications()) return;
    PopupEvents_Add(SE_BUDDYPRESENCECHANGED, userId, Text());
}

void SGS_PopupEvents::OnChatMessageReceivedImplementation(const EVS_RecordT<int32_t>& record)
{
    PopupEvents_ChatMessage(record.Arg<0>());
}

void SGS_PopupEvents::PopupEvents_ChatMessage(int32_t userId)
{
    // Messages of the own user give no balloon. When the own user is not known, the message is
    // treated as coming from someone else.
    const SGD_User* own = PopupOwnUser();
    if (own && own->m_UserId == userId) return;
    if (PopupNoGui()) return;
    if (PopupEvents_Defer([userId](SGS_PopupEvents* m) { m->PopupEvents_ChatMessage(userId); })) return;
    // The message shows in the private chat when its session runs.
    if (SGI_Role<SGI_SessionApplets>().SessionApplets_GetPresenceChatState(userId) == 2) return;
    PopupEvents_Purge();
    // Stays 0 when the user has no chat balloon yet, so the first message counts as 1.
    int32_t last = 0;
    PopupEvents_Replace(SE_NEWCHATMESSAGE, userId, &last);
    PopupEvents_Append(SE_NEWCHATMESSAGE, userId, Text(), last + 1, Text());
}

void SGS_PopupEvents::OnNotificationReceivedImplementation(const EVS_RecordT<int32_t>& record)
{
    // The argument is the local number of the notification node. This goes through
    // PopupEvents_AddEvent because only that method also compares m_Id.
    PopupEvents_AddEvent(SE_NOTIFICATION, record.Arg<0>(), Text(), Text());
}


// Template type 1 covers both items and animations, which only a lookup can tell apart; the
// inventory is asked first, so an id found there counts as an item. Type 2 is a room. Anything
// else gives a warning and no balloon.
void SGS_PopupEvents::PopupEvents_Purchase(int32_t templateType, int32_t id)
{
    static const char* const kMethod = "SGS_PopupEvents::OnPurchaseSuccessImplementation";
    if (templateType == 1)
    {
        if (SGD_Object* item = PopupItem(id))
        {
            int32_t canUpload = 0;
            MOS_StringT<24, 1> preview;
            // Only the result matters here; the two output values are not used. Such an item gets
            // two balloons, which both stay because their types differ. The purchase is added last
            // and so stands on top.
            if (EMB_GetUserTextureSubmitterById(id, canUpload, preview) != 0)
                PopupEvents_AddEvent(SE_UGTITEMCANBEPRINTED, id, item->m_Name, Text());
            PopupEvents_Add(SE_PURCHASESUCCESS_ITEM, id, Text());
        }
        else if (PopupAnimation(id))
            PopupEvents_Add(SE_PURCHASESUCCESS_ANIM, id, Text());
        else
            PopupWarn(kMethod, u"item & anim data not found");
    }
    else if (templateType == 2)
        PopupEvents_Add(SE_PURCHASESUCCESS_ROOM, id, Text());
    else
        PopupWarn(kMethod, u"unhandled template type");
}

void SGS_PopupEvents::OnRandomChatRequestReceivedImplementation(const EVS_RecordT<>&)
{
    VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance();
    // With the window open no balloon appears; it is meant only for a minimized window.
    if (window && window->AppWindow_IsMinimized()) PopupEvents_Add(SE_RANDOMCHATREQUESTRECEIVED, 0, Text());
}

void SGS_PopupEvents::OnNumOfInvitationsReceivedImplementation(const EVS_RecordT<int32_t>& record)
{
    // The fixed id 0 keeps a single balloon for the count: a new number replaces the old one. The
    // number travels as text in the data.
    PopupEvents_Add(SE_NUMOFINVITATIONSRECEIVED, 0, PopupText(int64_t(record.Arg<0>())));
}

void SGS_PopupEvents::OnNumOfOnlineBuddysImplementation(const EVS_RecordT<int32_t>& record)
{
    if (PopupOwnPresenceState() == 3) return;
    PopupEvents_Add(SE_NUMOFONLINEBUDDYS, 0, PopupText(int64_t(record.Arg<0>())));
}

// ---- interface controller and web requester handlers ----

void SGS_PopupEvents::OnFileSizeExceededImplementation(const EVS_RecordT<int32_t>& record)
{
    // The size is divided by 1024 and rounded down for display: 2000 shows as 1.
    PopupEvents_Add(SE_FILESIZEEXCEEDED, 0, PopupText(int64_t(record.Arg<0>() / 1024)));
}

void SGS_PopupEvents::OnUGTItemPresentImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t id = record.Arg<0>();
    SGD_Object* item = PopupItem(id);
    if (!item)
    {
        PopupWarn("SGS_PopupEvents::OnUGTItemPresentImplementation", u"item data not found");
        return;
    }
    PopupEvents_Add(SE_UGTITEMCANBEPRINTED, id, item->m_Name);
}

void SGS_PopupEvents::OnPairAnimationRequestImplementation(
    const EVS_RecordT<uint64_t, int64_t, Text, int64_t, int64_t>& record)
{
    // A record has room for one data text, so the request is packed as JSON. The click handler
    // reads "scene" and "sender" back, so these names must stay the same in both places.
    JSN_Json document;
    document.Section_SetInteger(u"id", int64_t(record.Arg<0>()));
    document.Section_SetInteger(u"sender", record.Arg<1>());
    document.Section_SetString(u"name", JSN_ToView(record.Arg<2>()));
    document.Section_SetInteger(u"receiver", record.Arg<3>());
    document.Section_SetInteger(u"scene", record.Arg<4>());
    // The record's id has 32 bits, so only the low half of the request's id is used: 0x100000005
    // becomes 5. The result and status handlers cut it the same way, and only so do they match.
    // The JSON keeps the full value.
    PopupEvents_Add(SE_PAIRANIMATIONREQUEST, int32_t(uint32_t(record.Arg<0>() & 0xffffffffu)),
                    Text(document.Json_WriteToString(1)));
}

// Reads the JSON only for the id, then stores the whole text as data for the click. Unreadable
// text gives a warning under the calling handler's name and no balloon.
void SGS_PopupEvents::PopupEvents_PairAnimationResult(SYSTEM_EVENT_TYPE type, const Text& json, const char* method)
{
    JSN_Json document;
    if (!document.Json_ReadFromString(JSN_ToView(json), 0))
    {
        PopupWarn(method, u"error decoding result");
        return;
    }
    // An "id" that is absent or not a number leaves 0, so results of one type without an id
    // replace each other.
    int32_t id = 0;
    if (document.Section_IsIntegerOrBool(u"id"))
        id = int32_t(uint32_t(document.Section_GetU64(u"id", 0, 1) & 0xffffffffu));
    PopupEvents_Add(type, id, json);
}

void SGS_PopupEvents::OnPairAnimationAcceptedImplementation(const EVS_RecordT<Text>& record)
{
    PopupEvents_PairAnimationResult(SE_PAIRANIMATIONACCEPTED, record.Arg<0>(),
                                    "SGS_PopupEvents::OnPairAnimationAcceptedImplementation");
}

void SGS_PopupEvents::OnPairAnimationRejectedImplementation(const EVS_RecordT<Text>& record)
{
    PopupEvents_PairAnimationResult(SE_PAIRANIMATIONREJECTED, record.Arg<0>(),
                                    "SGS_PopupEvents::OnPairAnimationRejectedImplementation");
}

void SGS_PopupEvents::OnPairAnimationCanceledImplementation(const EVS_RecordT<Text>& record)
{
    PopupEvents_PairAnimationResult(SE_PAIRANIMATIONCANCELED, record.Arg<0>(),
                                    "SGS_PopupEvents::OnPairAnimationCanceledImplementation");
}

void SGS_PopupEvents::OnPairAnimationStatusChangedImplementation(const EVS_RecordT<uint64_t>& record)
{
    // Cut to the low 32 bits as in the request handler, otherwise the comparison with event->id
    // would miss. Only the request's balloon is hidden; accepted, rejected and canceled ones stay.
    const int32_t id = int32_t(uint32_t(record.Arg<0>() & 0xffffffffu));
    PopupEvents_Purge();
    for (const std::unique_ptr<SystemEvent>& event : m_SystemEvents)
    {
        SGS_Notification* window = event->balloon.Get();
        if (event->type == SE_PAIRANIMATIONREQUEST && event->id == id && PopupIsVisible(window))
            window->Menu_Hide(0.2f, 0.0f);
    }
}

void SGS_PopupEvents::OnWishlistItemAddedImplementation(const EVS_RecordT<Text>& record)
{
    PopupEvents_Wishlist(record.Arg<0>());
}

void SGS_PopupEvents::PopupEvents_Wishlist(const Text& json)
{
    JSN_Json document;
    if (!document.Json_ReadFromString(JSN_ToView(json), 0))
    {
        PopupWarn("SGS_PopupEvents::OnWishlistItemAddedImplementation", u"error decoding result");
        return;
    }
    const JSN_Section* msg = document.Section_GetSection(u"msg", 0);
    // A readable answer without "msg" is passed over silently, whereas unreadable JSON gives a
    // warning.
    if (!msg) return;
    const JSN_String& rc = msg->Section_GetStringOrDefault(u"rc", JSN_GetEmptyString());
    // Failure is the starting value, so a result code that none of the tests below recognizes is
    // shown as a failure.
    SYSTEM_EVENT_TYPE type = SE_WISHLISTITEMADDFAILURE;
    if (PopupIs(rc, u"ok"))
        type = SE_WISHLISTITEMADDSUCCESS;
    else if (PopupIs(rc, u"full"))
    {
        const SGD_User* own = PopupOwnUser();
        // The two types differ on a click: the plain one opens the own nick page, the ROW1 one the
        // VIP page. Without an own user the ROW1 type is taken.
        type = own && own->m_Acp == 1 ? SE_WISHLISTITEMLISTFULL : SE_WISHLISTITEMLISTFULL_ROW1;
    }
    else if (PopupIs(rc, u"duplicate"))
        type = SE_WISHLISTITEMEXISTING;
    PopupEvents_Add(type, 0, Text());
}

// ---- click actions ----

namespace
{
SGI_InterfaceController* PopupUi()
{
    return SGI_GetInterfaceController();
}

void PopupFireInteger(const char16_t* name, int32_t value)
{
    if (SGI_InterfaceController* ui = PopupUi()) ui->FireIntegerEvent(MOS_StringTemp(name), value);
}

void PopupWebPage(const char16_t* path)
{
    if (SGI_InterfaceController* ui = PopupUi()) ui->OpenTarvoWebsiteInWebBrowser.Event_Fire(PopupText(path), 0);
}

const char* const kClickMethod = "SGS_PopupEvents::PopupEvents_HandleBalloonClick";

// The gallery event of an owned item by its kind.
void PopupShowItem(SGD_Object* item)
{
    // Kinds 1 and 4 have galleries of their own; every other kind goes to the general item
    // gallery.
    const int32_t kind = SGD_Object::Object_GetTypeFromString(MOS_StringTemp(item->m_Type));
    const char16_t* name = kind == 1 ? u"ShowOutfitInUserGallery"
                           : kind == 4 ? u"ShowSmileyInUserGallery"
                                       : u"ShowItemInUserGallery";
    PopupFireInteger(name, item->m_ObjectId);
}

// Warns by itself when the user is not on the roster, so callers need only stop on null.
SGD_User* PopupFindBuddy(int32_t userId)
{
    SGD_User* buddy = SGP_Roster::Roster_FindBuddy(PopupRoster(), userId);
    if (!buddy) PopupWarn(kClickMethod, u"buddy data not found");
    return buddy;
}

void PopupShowOwnNickPage()
{
    const SGD_User* own = PopupOwnUser();
    SGI_InterfaceController* ui = PopupUi();
    if (own && ui) ui->FireStringEvent(MOS_StringTemp(u"ShowNickPage"), MOS_StringTemp(own->m_Name));
}
} // namespace

// Does not change the room itself but fires a scene request with the current scene's name and the
// wanted room. Without a scene the name is empty; without an interface controller nothing happens.
void SGS_PopupEvents::PopupEvents_EnterRoom(int32_t roomId)
{
    SGI_InterfaceController* ui = PopupUi();
    SGS_Scene* scene = Member_GetScene();
    if (!ui) return;
    Text sceneName = scene ? Text(scene->Node_GetName()) : Text();
    ui->SceneRequestReceived.Event_Fire(sceneName, roomId, nullptr);
}

// The meaning of event->id depends on the type: a user, an item, an animation, a room or a
// notification's local number. A new type needs its case here to react to a click, and handlers
// must store the id that the case expects.
void SGS_PopupEvents::PopupEvents_HandleBalloonClick(SystemEvent* event)
{
    if (!event) return;
    SGI_InterfaceController* ui = PopupUi();
    switch (event->type)
    {
    case SE_NEWCHATMESSAGE:
    case SE_BUDDYPRESENCECHANGED:
    case SE_INVITATIONACCEPTED:
        PopupFireInteger(u"ShowBuddyAvatar", event->id);
        break;
    case SE_PAIRANIMATIONREQUEST:
    case SE_PAIRANIMATIONACCEPTED:
    case SE_PAIRANIMATIONREJECTED:
    {
        JSN_Json document;
        if (!document.Json_ReadFromString(JSN_ToView(event->data), 0)) break;
        // A scene other than 0 ties the pair animation to a room. Entering that room then takes
        // precedence over showing a buddy, whichever of the three types it is.
        const bool room = document.Section_IsIntegerOrBool(u"scene") && document.Section_GetU64(u"scene", 0, 1) != 0;
        if (room)
        {
            PopupEvents_EnterRoom(int32_t(document.Section_GetInt(u"scene", 0, 0)));
            break;
        }
        if (event->type == SE_PAIRANIMATIONREQUEST)
        {
            const int32_t sender = int32_t(document.Section_GetInt(u"sender", 0, 0));
            SGD_User* buddy = PopupFindBuddy(sender);
            if (!buddy) break;
            // Set before the event is fired, so that its listeners already see the flag on the
            // buddy.
            buddy->m_UserFlags |= 4u;
            PopupFireInteger(u"ShowBuddyAvatar", sender);
        }
        else
        {
            const int32_t receiver = int32_t(document.Section_GetInt(u"receiver", 0, 0));
            if (event->type == SE_PAIRANIMATIONACCEPTED)
            {
                // Acceptance passes the whole JSON along with the user, while a rejection sends
                // only the user's id.
                if (ui) ui->ShowBuddyAvatar.Event_Fire(receiver, event->data);
            }
            else
                PopupFireInteger(u"ShowBuddyAvatar", receiver);
        }
        break;
    }
    case SE_NUMOFONLINEBUDDYS:
        // The buddies are not reported inside the click; the next scene call does it through
        // SLOT_EXPAND and then releases the slot.
        if (SGS_Scene* scene = Member_GetScene())
            EVS_Connect(scene->SceneCallsPerSecond4, scene, this, m_Handlers[SLOT_EXPAND],
                        &SGS_PopupEvents::OnExpandOnlineBuddiesImplementation);
        break;
    case SE_INVITATIONRECEIVED:
        if (SGD_User* buddy = PopupFindBuddy(event->id))
            if (ui) ui->FireStringEvent(MOS_StringTemp(u"ShowNickPage"), MOS_StringTemp(buddy->m_Name));
        break;
    case SE_NUMOFINVITATIONSRECEIVED:
        PopupWebPage(u"users/myFriendRequests");
        break;
    case SE_INVITATIONREJECTED:
        // There is nothing to open for a rejected invitation; the lookup is made only for its
        // warning when the buddy is missing.
        PopupFindBuddy(event->id);
        break;
    case SE_ROOMINVITATIONRECEIVED:
    case SE_ROOMINVITATIONSENT:
        PopupFireInteger(u"RoomInvitationClicked", event->id);
        break;
    case SE_NOTIFICATION:
        PopupEvents_NotificationClick(event->id);
        break;
    case SE_NOTENOUGHCASH:
        PopupEvents_OpenCredits();
        break;
    case SE_PURCHASESUCCESS_ANIM:
    {
        // A pair pose has no place in the gallery event, so a click on it does nothing and gives
        // no warning. Only an animation that cannot be found is reported.
        SGP_Animation* animation = PopupAnimation(event->id);
        if (!animation)
            PopupWarn(kClickMethod, u"animation data node not found");
        else if (!PopupStartsWith(animation->m_AssetName, u"pair-pose-"))
            PopupFireInteger(u"ShowAnimInUserGallery", event->id);
        break;
    }
    case SE_PURCHASESUCCESS_ITEM:
        if (SGD_Object* item = PopupItem(event->id))
            PopupShowItem(item);
        else
            PopupWarn(kClickMethod, u"item data node not found");
        break;
    case SE_PURCHASESUCCESS_ROOM:
        PopupEvents_EnterRoom(event->id);
        break;
    case SE_ROOMFULL:
        PopupWebPage(u"scenes/show/filter/active/country");
        break;
    case SE_OFFICIALROOMFULL:
        PopupWebPage(u"scenes/show/filter/official/country");
        break;
    case SE_ROOMBANNED:
        PopupWebPage(u"pages/conduct");
        break;
    case SE_RANDOMCHATREQUESTRECEIVED:
        if (ui) ui->FireEvent(MOS_StringTemp(u"RandomChatRequestClicked"));
        break;
    case SE_SONGLIMITREACHED_ROW1:
    case SE_ANSWERLIMITREACHED_ROW1:
    case SE_WISHLISTITEMLISTFULL_ROW1:
        PopupWebPage(u"credits/vip");
        break;
    case SE_FILESAVESUCCESS:
        if (OS_Windows* os = OS_GetInstance()) os->OS_OpenDocument(MOS_FileName(event->data));
        break;
    case SE_GIVEFORBIDDEN:
        PopupWebPage(u"pages/premium");
        break;
    case SE_WISHLISTITEMADDSUCCESS:
    case SE_WISHLISTITEMADDFAILURE:
    case SE_WISHLISTITEMLISTFULL:
    case SE_WISHLISTITEMEXISTING:
        PopupShowOwnNickPage();
        break;
    case SE_UGTITEMCANBEPRINTED:
        if (SGD_Object* item = PopupItem(event->id))
        {
            if (ui) ui->FireNodeEvent(MOS_StringTemp(u"ShowImageEditor"), item);
        }
        else
            PopupWarn(kClickMethod, u"item data node not found");
        break;
    default:
        // Known types without a case of their own simply have no click action and pass silently.
        // The warning is for values outside the range from 0 up to, but not including, SE_GENERIC.
        if (event->type >= SE_GENERIC || event->type < 0)
        {
            Text line(u"unhandled event type: ");
            line += PopupText(int64_t(event->type));
            PopupWarn(kClickMethod, line.StringMemory_GetText());
        }
        break;
    }
}

// Takes the local number, not m_Id. What m_Id refers to depends on the kind: an item, an animation
// or a room.
void SGS_PopupEvents::PopupEvents_NotificationClick(int32_t number)
{
    SGP_Notification* node = PopupNotification(number);
    if (!node)
    {
        PopupWarn(kClickMethod, u"notification data node not found");
        return;
    }
    switch (node->m_Kind)
    {
    case SGP_Notification::KIND_GENERIC:
        // The link's own rule decides the target. Called without the second argument, it sends own
        // pages under "/mp" to the system browser, and an empty address does nothing.
        SGS_NotificationLink_Open(node->m_URL);
        break;
    case SGP_Notification::KIND_ITEM_RECEIVE:
        if (SGD_Object* item = PopupItem(node->m_Id))
            PopupShowItem(item);
        else
            PopupWarn(kClickMethod, u"item data node not found");
        break;
    case SGP_Notification::KIND_ANIM_RECEIVE:
        if (PopupAnimation(node->m_Id))
            PopupFireInteger(u"ShowAnimInUserGallery", node->m_Id);
        else
            PopupWarn(kClickMethod, u"animation data node not found");
        break;
    case SGP_Notification::KIND_ROOM_RECEIVE:
    {
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        SGP_RoomList* rooms = presence ? presence->Presence_GetRoomList() : nullptr;
        SGP_Room* room = rooms ? rooms->RoomList_FindRoom(node->m_Id) : nullptr;
        // The room is looked up by m_Id but entered by its m_RoomId, so the lookup cannot be
        // skipped.
        if (room)
            PopupEvents_EnterRoom(room->m_RoomId);
        else
            PopupWarn(kClickMethod, u"room data node not found");
        break;
    }
    default:
        PopupWarn(kClickMethod, u"unhandled notification type");
        break;
    }
}

void SGS_PopupEvents::PopupEvents_OpenCredits()
{
    // A 0 does not mean that the page failed to open, only that it was opened without the login
    // proof; hence a warning and no second attempt.
    if (!SGS_NotificationLink_OpenCreditsPage()) PopupWarn(kClickMethod, u"login proof withheld");
}
