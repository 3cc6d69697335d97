/*
 * Turns requests made by event name, and calls coming from the scene and chat layers, into firings
 * of the controller's typed events. Each by-name operation searches its own constant table, whose
 * entries pair a name with a function that picks the event member out of a given controller;
 * integer entries also carry a rule applied to the value before firing. The lower layers reach the
 * same events through the roles that the two publish methods install. Each publish method records
 * its state in a flag, and the destructor uses the flags to withdraw the roles before the object
 * goes away.
 */
#include "ui/observers/sgi_interface_controller.h"

#include "chat/sgc_chat_services.h"
#include "data/dab_value.h"
#include "platform/os_global_events.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_services.h"
#include "scene/sgs_scene_services.h"

RTTI_DEFINE_CLASS(SGI_InterfaceController, "SGI_InterfaceController", DAB_Node)

namespace
{
// Not an owner: the constructor points it at the new controller and the destructor clears it only
// if it still points at the one being destroyed. It is null before the first construction, so
// callers of GetInstance must expect null.
SGI_InterfaceController* g_InterfaceController = nullptr;

using InterfaceCtl = SGI_InterfaceController;

// The names each by-name operation knows, in the order it tests them, with their events.
struct InterfacePlainName
{
    const char* name;
    // Takes the controller as an argument because the tables are constant data shared by all
    // instances. It returns the event's untagged base, which lets events with different tags sit
    // in one table.
    EVS_EventT<>& (*event)(InterfaceCtl&);
};
struct InterfaceNodeName
{
    const char* name;
    EVS_EventT<DAB_Node*>& (*event)(InterfaceCtl&);
};
struct InterfaceStringName
{
    const char* name;
    EVS_EventT<InterfaceCtl::Text>& (*event)(InterfaceCtl&);
};
// How a by-name integer event treats its value.
enum InterfaceIntegerRule : int32_t
{
    NAMED_INTEGER_VALUE,        // as given
    NAMED_INTEGER_FLAG,         // 1 for any value other than 0
    NAMED_INTEGER_SMILEY_PACK,  // stored in the options first
    NAMED_INTEGER_BUDDY_AVATAR, // the two-argument event, with an empty text
};
struct InterfaceIntegerName
{
    const char* name;
    EVS_EventT<int32_t>* (*event)(InterfaceCtl&); // null for ShowBuddyAvatar
    InterfaceIntegerRule rule;
};

// clang-format off
#define INTERFACE_NAMED_EVENT(TYPE, NAME) {#NAME, [](InterfaceCtl& c) -> TYPE& { return c.NAME; }}
// The entry's text is produced from the member's own identifier, so the two cannot drift apart. It
// also means that renaming an event member changes the name callers have to pass.
#define INTERFACE_NAMED_INTEGER(NAME, RULE) {#NAME, [](InterfaceCtl& c) -> EVS_EventT<int32_t>* { return &c.NAME; }, RULE}
// clang-format on

const InterfacePlainName kInterfacePlainNames[] = {
    INTERFACE_NAMED_EVENT(EVS_EventT<>, RandomChatRequestClicked),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, FileUploadStart),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, FileUploadSuccess),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, FileUploadFailure),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, CrashDumpUploadFailure),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, ShowFaceEditor),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, ShowRandomChatMenu),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, FileFormatIllegal),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, RoomError),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, RoomEntranceFeeError),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, ShowBrowser),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, NotEnoughTarvoCash),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, StreamFileDownloadError),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, StreamFileLoadError),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, StreamFileFormatError),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, BanUnauthorized),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, PickUnauthorized),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, ModifyUnauthorized),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, LevelUnauthorized),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, ItemAccessUnauthorized),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, QuizInProgress),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, RoomIdleKick),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, Beep),
    INTERFACE_NAMED_EVENT(EVS_EventT<>, ChatSceneHistoryUpdate),
};
// Only these two node events can be raised by name. ShowLinkEdit and HideToolTip also carry a node
// but are fired directly, so passing their names to FireNodeEvent ends in the warning.
const InterfaceNodeName kInterfaceNodeNames[] = {
    INTERFACE_NAMED_EVENT(EVS_EventT<DAB_Node*>, PresenceChatStateChanged),
    INTERFACE_NAMED_EVENT(EVS_EventT<DAB_Node*>, ShowImageEditor),
};
// A name is known only to the operation whose table lists it: "StationForcedTimeout" works through
// FireIntegerEvent, while FireEvent would report it as not found. An entry with a null event
// function needs a rule that fires and returns by itself.
const InterfaceIntegerName kInterfaceIntegerNames[] = {
    {"ShowBuddyAvatar", nullptr, NAMED_INTEGER_BUDDY_AVATAR},
    INTERFACE_NAMED_INTEGER(ShowUserGallery, NAMED_INTEGER_VALUE),
    INTERFACE_NAMED_INTEGER(ShowUserGalleryToggling, NAMED_INTEGER_VALUE),
    INTERFACE_NAMED_INTEGER(ShowRoomInfo, NAMED_INTEGER_VALUE),
    INTERFACE_NAMED_INTEGER(FileSizeExceeded, NAMED_INTEGER_VALUE),
    INTERFACE_NAMED_INTEGER(ShowAnimInUserGallery, NAMED_INTEGER_VALUE),
    INTERFACE_NAMED_INTEGER(ShowSmileyInUserGallery, NAMED_INTEGER_VALUE),
    INTERFACE_NAMED_INTEGER(ShowOutfitInUserGallery, NAMED_INTEGER_VALUE),
    INTERFACE_NAMED_INTEGER(ShowItemInUserGallery, NAMED_INTEGER_VALUE),
    INTERFACE_NAMED_INTEGER(GiveTemplateForbidden, NAMED_INTEGER_VALUE),
    INTERFACE_NAMED_INTEGER(SelectSmileyPack, NAMED_INTEGER_SMILEY_PACK),
    INTERFACE_NAMED_INTEGER(RoomInvitationClicked, NAMED_INTEGER_VALUE),
    INTERFACE_NAMED_INTEGER(HideMenus, NAMED_INTEGER_VALUE),
    INTERFACE_NAMED_INTEGER(TextureUploadFailure, NAMED_INTEGER_VALUE),
    INTERFACE_NAMED_INTEGER(FaceEditorShowHide, NAMED_INTEGER_FLAG),
    INTERFACE_NAMED_INTEGER(AnimRequested, NAMED_INTEGER_VALUE),
    INTERFACE_NAMED_INTEGER(SongLimitReached, NAMED_INTEGER_FLAG),
    INTERFACE_NAMED_INTEGER(AnswerLimitReached, NAMED_INTEGER_FLAG),
    INTERFACE_NAMED_INTEGER(UGTItemPresent, NAMED_INTEGER_VALUE),
    INTERFACE_NAMED_INTEGER(StationForcedTimeout, NAMED_INTEGER_FLAG),
};
// AutoLoginReceived is not listed, so the login token event can only be raised directly on its
// member.
const InterfaceStringName kInterfaceStringNames[] = {
    INTERFACE_NAMED_EVENT(EVS_EventT<InterfaceCtl::Text>, ShowNickPage),
    INTERFACE_NAMED_EVENT(EVS_EventT<InterfaceCtl::Text>, ShowWebShop),
    INTERFACE_NAMED_EVENT(EVS_EventT<InterfaceCtl::Text>, ShowSnapshotMenu),
    INTERFACE_NAMED_EVENT(EVS_EventT<InterfaceCtl::Text>, RoomLocked),
    INTERFACE_NAMED_EVENT(EVS_EventT<InterfaceCtl::Text>, RoomFull),
    INTERFACE_NAMED_EVENT(EVS_EventT<InterfaceCtl::Text>, OfficialRoomFull),
    INTERFACE_NAMED_EVENT(EVS_EventT<InterfaceCtl::Text>, RoomBanned),
    INTERFACE_NAMED_EVENT(EVS_EventT<InterfaceCtl::Text>, UserBanned),
    INTERFACE_NAMED_EVENT(EVS_EventT<InterfaceCtl::Text>, FileSaveSuccess),
    INTERFACE_NAMED_EVENT(EVS_EventT<InterfaceCtl::Text>, FileSaveError),
    INTERFACE_NAMED_EVENT(EVS_EventT<InterfaceCtl::Text>, CrashDumpUploadSuccess),
};

#undef INTERFACE_NAMED_INTEGER
#undef INTERFACE_NAMED_EVENT

// The entry of the exact name (every UTF-16 unit equal, same length), or null.
template <class Entry, size_t N>
const Entry* InterfaceFindName(const Entry (&table)[N], const MOS_StringTemp& name)
{
    // A linear scan in table order; the first match wins. The returned pointer refers to a
    // constant table and stays valid for the whole run of the program.
    for (const Entry& entry : table)
        if (name.StringTemp_EqualsChars(entry.name)) return &entry;
    return nullptr;
}

// The warning for a name the operation does not know; the argument is never written (it may be a
// room name, a path or a token).
void InterfaceLogUnknownName(const char* method, const MOS_StringTemp& name)
{
    // The level is tested first, so the message strings are built only when warnings are enabled.
    // For example, FireStringEvent with "roomfull" gives "event not found: roomfull", because the
    // known name is "RoomFull".
    RTTI_Class* record = SGI_InterfaceController::GetStaticClass();
    if (record->Class_IsLogEnabled(RTTI_Class::LOG_WARN, record))
        record->Class_Log(
            RTTI_Class::LOG_WARN, method,
            MOS_StringTemp(InterfaceCtl::Text(u"event not found: ") += InterfaceCtl::Text(name)));
}

// The options' "smileypackid" takes the pack id when it is an integer node.
void InterfaceStoreSmileyPack(int32_t value)
{
    // Without options the child stays null and nothing is stored. The kind test must come before
    // the cast, since the child found under that name could be another type of node. The caller
    // raises its event whether or not the value was stored here.
    DAB_Node* options = SGP_PresenceHost::PresenceHost_Options();
    DAB_Node* child = options ? options->Node_GetChild(MOS_StringTemp(u"smileypackid"), 0) : nullptr;
    if (RTTI_IsKindOf(child, DAB_S32::GetStaticClass())) static_cast<DAB_S32*>(child)->S32_SetValue(value, 0);
}
} // namespace

// A newly made controller replaces an earlier one as the global instance; the earlier one keeps
// working for those who hold it directly.
SGI_InterfaceController::SGI_InterfaceController()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    g_InterfaceController = this;
}

SGI_InterfaceController* SGI_InterfaceController::GetInstance()
{
    return g_InterfaceController;
}

SGI_InterfaceController::~SGI_InterfaceController()
{
    // The roles are withdrawn first, while the event members still exist, because the scene and
    // chat layers would otherwise keep a pointer to a destroyed controller. The flags limit this
    // to layers this controller was published to.
    if (m_PublishedToScenes) InterfaceController_PublishToSceneLayer(0);
    if (m_PublishedToChats) InterfaceController_PublishToChatLayer(0);
    // If controller B was made after A, destroying A leaves the pointer on B.
    if (g_InterfaceController == this) g_InterfaceController = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// All four by-name operations work this way: look the name up in their own table, warn and return
// if it is absent, otherwise let the entry pick the event from this controller and fire it.
void SGI_InterfaceController::FireEvent(const MOS_StringTemp& name)
{
    const InterfacePlainName* entry = InterfaceFindName(kInterfacePlainNames, name);
    if (!entry)
    {
        InterfaceLogUnknownName("SGI_InterfaceController::FireEvent", name);
        return;
    }
    // The handlers run before the sound request goes out. The beep is then recognised by the
    // address of the chosen event, so the name is not compared a second time.
    entry->event(*this).Event_Fire();
    // The beep is also asked of the sound service, whoever listens to the event.
    if (&entry->event(*this) == &Beep) OS_GlobalEvents::GetInstance()->RequestSound.Event_Fire(Text(u"Beep"));
}

void SGI_InterfaceController::FireNodeEvent(const MOS_StringTemp& name, DAB_Node* node)
{
    const InterfaceNodeName* entry = InterfaceFindName(kInterfaceNodeNames, name);
    if (!entry)
    {
        InterfaceLogUnknownName("SGI_InterfaceController::FireEvent", name);
        return;
    }
    entry->event(*this).Event_Fire(node);
}

void SGI_InterfaceController::FireIntegerEvent(const MOS_StringTemp& name, int32_t value)
{
    const InterfaceIntegerName* entry = InterfaceFindName(kInterfaceIntegerNames, name);
    if (!entry)
    {
        InterfaceLogUnknownName("SGI_InterfaceController::FireIntegerEvent", name);
        return;
    }
    switch (entry->rule)
    {
    case NAMED_INTEGER_BUDDY_AVATAR:
        // Must return here: this entry's event function is null, and the shared firing after the
        // switch would call it.
        ShowBuddyAvatar.Event_Fire(value, Text());
        return;
    case NAMED_INTEGER_FLAG:
        // Handlers of these events can rely on getting exactly 0 or 1; both 7 and -1 arrive as 1.
        value = value != 0 ? 1 : 0;
        break;
    case NAMED_INTEGER_SMILEY_PACK:
        // Stored before the event is fired, so a handler that reads the pack id from the options
        // finds the new value.
        InterfaceStoreSmileyPack(value);
        break;
    case NAMED_INTEGER_VALUE:
        break;
    }
    // Reached by every rule except the buddy avatar one, with the value as the switch left it.
    entry->event(*this)->Event_Fire(value);
}

void SGI_InterfaceController::FireStringEvent(const MOS_StringTemp& name, const MOS_StringTemp& text)
{
    const InterfaceStringName* entry = InterfaceFindName(kInterfaceStringNames, name);
    if (!entry)
    {
        InterfaceLogUnknownName("SGI_InterfaceController::FireStringEvent", name);
        return;
    }
    entry->event(*this).Event_Fire(Text(text));
}

void SGI_InterfaceController::InterfaceController_PublishToSceneLayer(int32_t publish)
{
    // Recorded for the destructor. One flag covers both scene roles, so they have to be installed
    // and removed together.
    m_PublishedToScenes = publish ? 1 : 0;
    if (!publish)
    {
        SGS_RoomPanels::Role_Remove(this);
        SGS_SceneEvents::Role_Remove(this);
        return;
    }
    SGS_RoomPanels::Role_Install(this);
    SGS_SceneEvents::Role_Install(this);
}

void SGI_InterfaceController::SceneEvents_BackGroundPicked(int32_t button)
{
    // The scene layer passes the button as a plain integer; the cast gives it the event's type
    // without changing its value.
    BackGroundPicked.Event_Fire(static_cast<SGS_ScenePick::BUTTON_TYPE>(button));
}

void SGI_InterfaceController::SceneEvents_HideToolTip()
{
    // The scene names no window here, and null stands for whichever tool tip is showing.
    HideToolTip.Event_Fire(nullptr);
}

// Receivers and templates that are not presence data nodes are not given anything.
void SGI_InterfaceController::SceneEvents_GiveExisting(int32_t kind, int32_t id, SGS_UserData* receiver)
{
    // The scene's user wrapper is reduced to its data node, and the kind test is what makes the
    // downcast to SGD_User valid. A null receiver leaves the node null.
    DAB_Node* node = receiver ? receiver->UserData_GetNode() : nullptr;
    if (RTTI_IsKindOf(node, SGD_User::GetStaticClass()))
        GiveExisting.Event_Fire(kind, id, static_cast<SGD_User*>(node));
}

void SGI_InterfaceController::SceneEvents_GiveNew(SGS_ShopTemplate* shopTemplate, SGS_UserData* receiver)
{
    DAB_Node* node = receiver ? receiver->UserData_GetNode() : nullptr;
    DAB_Node* shop = shopTemplate ? shopTemplate->ShopTemplate_GetNode() : nullptr;
    // Both nodes have to pass, since each is cast to its own type; if either fails, the whole gift
    // event is dropped.
    if (RTTI_IsKindOf(node, SGD_User::GetStaticClass()) &&
        RTTI_IsKindOf(shop, SGD_ObjectTemplate::GetStaticClass()))
        GiveNew.Event_Fire(static_cast<SGD_ObjectTemplate*>(shop), static_cast<SGD_User*>(node));
}

// The embeds' events go out only when someone listens.
void SGI_InterfaceController::SceneEvents_SceneRequestReceived(const Text& sceneName, int32_t doorId)
{
    // This route has no position to offer, so the event's third argument is null and handlers must
    // accept that.
    if (SceneRequestReceived.Event_GetHandlerCount() > 0)
        SceneRequestReceived.Event_Fire(sceneName, doorId, nullptr);
}

void SGI_InterfaceController::SceneEvents_OpenInWebBrowserSecure(const Text& link, int32_t flag)
{
    if (OpenInWebBrowserSecure.Event_GetHandlerCount() > 0) OpenInWebBrowserSecure.Event_Fire(link, flag);
}

void SGI_InterfaceController::SceneEvents_MusicItemAdded(int32_t itemId, const Text& link)
{
    if (MusicItemAdded.Event_GetHandlerCount() > 0) MusicItemAdded.Event_Fire(itemId, link);
}

void SGI_InterfaceController::SceneEvents_MusicItemRemoved(int32_t itemId)
{
    if (MusicItemRemoved.Event_GetHandlerCount() > 0) MusicItemRemoved.Event_Fire(itemId);
}

void SGI_InterfaceController::RoomPanels_ShowWebBrowser(const BrowserParams& parameters)
{
    ShowWebBrowser.Event_Fire(parameters);
}

void SGI_InterfaceController::RoomPanels_DeleteWebBrowser(const BrowserParams& parameters)
{
    DeleteWebBrowser.Event_Fire(parameters);
}

void SGI_InterfaceController::RoomPanels_ShowQuizBrowser()
{
    ShowQuizBrowser.Event_Fire();
}

EVS_EventT<>* SGI_InterfaceController::RoomPanels_GetLoadDjBrowser(RTTI_Node*& sender)
{
    // The event is handed out rather than fired, together with this controller as its sender. Both
    // point into the controller, so the caller must not use them after it is destroyed.
    sender = this;
    return &LoadDjBrowser;
}

void SGI_InterfaceController::RoomPanels_ShowDjBrowser()
{
    ShowDjBrowser.Event_Fire();
}

void SGI_InterfaceController::RoomPanels_HideDjBrowser()
{
    HideDjBrowser.Event_Fire();
}

void SGI_InterfaceController::RoomPanels_ShowHideDjBrowserButton(int32_t show)
{
    // The value goes out as given; it is not reduced to 0 or 1 as the flag events raised by name
    // are.
    ShowHideDjBrowserButton.Event_Fire(show);
}

void SGI_InterfaceController::InterfaceController_PublishToChatLayer(int32_t publish)
{
    // Kept apart from the scene flag, so either layer can be published or withdrawn without
    // touching the other.
    m_PublishedToChats = publish ? 1 : 0;
    if (publish)
        SGC_ChatEvents::Role_Install(this);
    else
        SGC_ChatEvents::Role_Remove(this);
}
