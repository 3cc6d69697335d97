/*
 * Runs a private chat with one buddy on its own scene. PresenceChat_Start finds the buddy and
 * waits for a missing avatar visual; PresenceChat_Start_2 then creates both avatars, connects the
 * handlers and either opens a session or sets the closed state. A session adds the chat overlay
 * and takes the focus, which makes this chat active and the other open ones inactive.
 * m_PresenceChatFlags tells whether a session runs or the applet has stopped; m_ParticipantState
 * decides whether the own avatar shows and where both stand. Applet_Stop ends the session before
 * it drops the handlers.
 */
#include "applets/sgx_presence_chat.h"

#include "applets/sgx_applet_controller.h"
#include "applets/sgx_root_view.h"
#include "base/mos_static.h"
#include "chat/chat_proxy.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgc_chat_services.h"
#include "data/dab_factory.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_roster.h"
#include "render/material/dob_screen.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene_host.h"
#include "window/vis_app_window.h"
#include "windows/sgs_chat_scene.h"

#include <cmath>

RTTI_DEFINE_CLASS(SGX_PresenceChat, "SGX_PresenceChat", SGX_Applet)

namespace
{
constexpr float kPi = 3.14159265358979323846f;
constexpr float kPlacementTolerance = 9.5367431640625e-07f;

SGS_Renderer* Renderer()
{
    return SGS_SceneHost::SceneHost_Renderer();
}

// The process-wide pending set-up requests.
struct SetupStore
{
    CON_Array1D<SGX_PresenceChat::SetupData> records;
};

// The store belongs to the process and not to an applet, so a request can be left for a user
// before that user's chat exists. It holds at most one record per user, because
// PresenceChat_SetSetupData removes the old one before it appends.
SetupStore& Setups()
{
    static MOS_Static::Node<SetupStore, 1> s_node;
    return *s_node.Node_GetInstance();
}
} // namespace

bool SGX_PresenceChat::Placement::Placement_Equals(const Placement& other) const
{
    return mirrored == other.mirrored && std::fabs(distance - other.distance) <= kPlacementTolerance &&
           std::fabs(angle - other.angle) <= kPlacementTolerance &&
           std::fabs(time - other.time) <= kPlacementTolerance;
}

SGX_PresenceChat::SGX_PresenceChat()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // PresenceChat_ApplyPlacement compares against this entry, so starting from the closed
    // placement means that a first change to PS_CLOSED moves no body.
    m_Placements[PLACEMENT_CURRENT] = PresenceChat_GetClosedPlacement();
    const VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance();
    const int32_t mode = window ? window->AppWindow_GetMode() : 0;
    // Only window modes 1 and 2 bring the avatars closer together in portrait, 0.34 from the
    // centre instead of 0.45. In other modes, or without a window, both placements are equal and
    // turning the display moves nothing.
    m_Placements[PLACEMENT_PORTRAIT] = Placement{0, (mode == 1 || mode == 2) ? 0.34f : 0.45f, 2.5f, 0.0f};
    m_Placements[PLACEMENT_LANDSCAPE] = Placement{0, 0.45f, 2.5f, 0.0f};
}

SGX_PresenceChat::~SGX_PresenceChat()
{
    // The incoming handlers go first, so that no event reaches this object while it is being
    // destroyed; then the listeners of its own events are released.
    for (auto& handler : m_Handlers) handler.Handler_DisconnectAll();
    ChatSessionStarted.Event_DisconnectAll();
    ChatSessionStopped.Event_DisconnectAll();
    SceneInputFocusSet.Event_DisconnectAll();
    ParticipantStateUpdate.Event_DisconnectAll();
    ChatMessageAppended.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Distance 0 puts both avatars at the centre. With mirrored 0 the own heading becomes +pi and the
// buddy's -pi, which is the same direction in radians. The move takes 0.3, while the two open
// placements use a time of 0.
SGX_PresenceChat::Placement SGX_PresenceChat::PresenceChat_GetClosedPlacement()
{
    return Placement{0, 0.0f, kPi, 0.3f};
}

// ---- start ----

void SGX_PresenceChat::PresenceChat_Start(int32_t buddyId, int32_t closeOnQuit, const PIG_Point* position)
{
    static const char* kMethod = "SGX_PresenceChat::PresenceChat_Start";
    // A scene that is already set counts as an earlier start. The second call is logged and
    // refused, so the running chat keeps its buddy, flags and handlers.
    if (m_Scene.Get())
    {
        Text line(u"presencechat already started before. _BuddyId = ");
        line += Text(buddyId);
        PresenceChat_Log(RTTI_Class::LOG_ERROR, kMethod, line);
        return;
    }
    // The base start comes before the buddy lookup because PresenceChat_Start_2 needs m_Scene and
    // returns without creating anything when it is empty.
    Applet_Start(position);
    if (closeOnQuit)
        m_PresenceChatFlags |= PC_CLOSE_ON_QUIT;
    else
        m_PresenceChatFlags &= ~uint32_t(PC_CLOSE_ON_QUIT);

    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_User* buddy =
        presence ? SGP_Roster::Roster_FindBuddy(presence->Presence_GetRoster(), buddyId) : nullptr;
    if (!RTTI_IsKindOf(buddy, SGD_User::GetStaticClass()))
    {
        PresenceChat_Log(RTTI_Class::LOG_WARN, kMethod, Text(u"buddy data not found"));
        DeleteSelf();
        return;
    }
    m_Buddy.Reference_Assign(buddy);
    // Connected before the wait for the visual, so a buddy deleted during that wait still closes
    // the applet.
    EVS_Connect(buddy->NodeGetsDeleted, buddy, this, m_Handlers[H_BUDDY_DELETED],
                &SGX_PresenceChat::OnBuddyGetsDeletedImplementation);

    // With the visual at hand the second stage runs at once. Otherwise it is requested, and
    // OnUserVisualChangedImplementation runs that stage when the visual arrives; until then there
    // are no avatars and the participant state stays PS_NONE.
    if (presence->Presence_GetAvatarVisual(buddyId))
    {
        PresenceChat_Start_2();
        return;
    }
    presence->Presence_RequestVisualInfo(buddyId);
    EVS_Connect(presence->UserVisualChanged, presence, this, m_Handlers[H_USER_VISUAL_CHANGED],
                &SGX_PresenceChat::OnUserVisualChangedImplementation);
}

void SGX_PresenceChat::OnUserVisualChangedImplementation(const EVS_RecordT<int32_t>& record)
{
    // The event is raised for other users too, so only the buddy's id continues the start.
    if (record.Arg<0>() != PresenceChat_GetBuddyId()) return;
    // Dropped before the second stage, so that a later visual change of the same buddy cannot
    // create the avatars and connect the handlers again.
    m_Handlers[H_USER_VISUAL_CHANGED].Handler_DisconnectAll();
    PresenceChat_Start_2();
}

// Second stage of the start, run once both the buddy and the avatar visual are known. The users
// and visuals are looked up again because time may have passed since the first stage. A missing
// user or visual is logged and deletes the applet; a missing scene just ends the call.
void SGX_PresenceChat::PresenceChat_Start_2()
{
    static const char* kMethod = "SGX_PresenceChat::PresenceChat_Start";
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_User* buddy = m_Buddy.Get();
    SGS_Scene* scene = m_Scene.Get();
    // Logs under the name of the first stage and asks for deletion. It is used only in return
    // statements, so nothing touches the applet afterwards.
    auto fail = [&](const char16_t* text)
    {
        PresenceChat_Log(RTTI_Class::LOG_WARN, kMethod, Text(text));
        DeleteSelf();
    };
    if (!buddy) return fail(u"buddy data not found");
    SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    if (!own) return fail(u"user data not found");
    SGD_Visual* buddyVisual = presence->Presence_GetAvatarVisual(buddy->m_UserId);
    if (!buddyVisual) return fail(u"buddy avatar data not found");
    if (!scene) return;

    const Text buddyName(buddy->m_UserId);
    // Members are named by the user id as text, so the buddy with id 42 gets an avatar named "42".
    SGS_User* buddyAvatar = scene->CreateMember<SGS_User>(MOS_StringTemp(buddyName), nullptr, 0);
    m_BuddyAvatar.Reference_Assign(buddyAvatar);
    if (buddyAvatar) buddyAvatar->User_Start(buddyVisual, buddy, 0, 0, 1, 0);

    SGD_Visual* ownVisual = presence->Presence_GetAvatarVisual(own->m_UserId);
    // The buddy's avatar already exists here; on failure it is left to the deletion of the applet.
    if (!ownVisual) return fail(u"user avatar data not found");
    const Text ownName(own->m_UserId);
    SGS_User* ownAvatar = scene->CreateMember<SGS_User>(MOS_StringTemp(ownName), nullptr, 0);
    m_OwnAvatar.Reference_Assign(ownAvatar);
    if (ownAvatar)
    {
        // The own avatar is also given the buddy's id, where the buddy's avatar got 0.
        ownAvatar->User_Start(ownVisual, own, 0, buddy->m_UserId, 1, 0);
        if (EMB_Animation* animation = SGS_User::User_GetAnimationEmbed(ownAvatar, 1))
            EVS_Connect(animation->AnimationStarted, animation, this, m_Handlers[H_ANIMATION_STARTED],
                        &SGX_PresenceChat::OnAnimationStartedImplementation);
    }

    Applet_CreateCameraNavigation(0, 1, 1, 1, 1);
    PresenceChat_UpdateParticipants();

    // Both users share one handler, since a change of either leads to the same refresh.
    // Disconnecting H_PRESENCE_STATE therefore drops both.
    EVS_Connect(own->PresenceStateChanged, own, this, m_Handlers[H_PRESENCE_STATE],
                &SGX_PresenceChat::OnPresenceStateChangedImplementation);
    EVS_Connect(buddy->PresenceStateChanged, buddy, this, m_Handlers[H_PRESENCE_STATE],
                &SGX_PresenceChat::OnPresenceStateChangedImplementation);
    if (ownAvatar)
        EVS_Connect(ownAvatar->LinkDropped, ownAvatar, this, m_Handlers[H_LINK_DROPPED],
                    &SGX_PresenceChat::OnLinkDroppedImplementation);
    EVS_Connect(scene->MemberPicked, scene, this, m_Handlers[H_MEMBER_PICKED],
                &SGX_PresenceChat::OnMemberPickedImplementation);
    EVS_Connect(scene->MemberSelected, scene, this, m_Handlers[H_MEMBER_SELECTED],
                &SGX_PresenceChat::OnMemberSelectedImplementation);
    EVS_Connect(scene->MouseDoubleClicked, scene, this, m_Handlers[H_DOUBLE_CLICK],
                &SGX_PresenceChat::OnMouseDoubleClickedImplementation);
    EVS_Connect(presence->PokeReceived, presence, this, m_Handlers[H_POKE_RECEIVED],
                &SGX_PresenceChat::OnPokeReceivedImplementation);
    if (SGC_ChatTranslations* translations = SGC_ChatTranslations::Role_Get())
        if (RTTI_Node* sender = translations->ChatTranslations_GetSender())
            if (auto* event = translations->ChatTranslations_GetReceived())
                EVS_Connect(*event, sender, this, m_Handlers[H_TRANSLATION_RECEIVED],
                            &SGX_PresenceChat::OnTranslationReceivedImplementation);
    if (SGS_Renderer* renderer = Renderer())
        EVS_Connect(renderer->DisplayResolutionChanged, renderer, this, m_Handlers[H_DISPLAY_CHANGED],
                    &SGX_PresenceChat::OnDisplayResolutionChangedImplementation);
    EVS_Connect(AppletLoading, this, this, m_Handlers[H_APPLET_LOADING],
                &SGX_PresenceChat::OnAppletLoadingImplementation);

    const Text key = PresenceChat_GetChatKey();
    SGC_ChatController* chats = SGC_ChatController::GetInstance();
    // A session opens at once when the caller asked for close on quit or a chat with this key is
    // already active. Otherwise the state becomes PS_CLOSED, which hides the own avatar and leaves
    // the buddy's on the stage until a double click or PresenceChat_Reopen starts a session.
    if ((m_PresenceChatFlags & PC_CLOSE_ON_QUIT) ||
        (chats && chats->ChatController_GetActiveChat(MOS_StringTemp(key))))
        PresenceChat_StartChatSession();
    else
        PresenceChat_SetParticipantState(PS_CLOSED);
    // The scene reference is read again because starting a session fires events to outside
    // listeners in between.
    if (SGS_Scene* current = m_Scene.Get()) current->Scene_SetViewportFocus(1);
}

// Opens a session on a chat that has been started before. A stopped applet or a running session
// makes it a no-op; with startSession 0 it opens only if the chat controller already has an active
// chat for the key.
void SGX_PresenceChat::PresenceChat_Reopen(int32_t startSession)
{
    if (m_PresenceChatFlags & PC_STOPPED) return;
    if (m_PresenceChatFlags & PC_SESSION_RUNNING) return;
    const Text key = PresenceChat_GetChatKey();
    SGC_ChatController* chats = SGC_ChatController::GetInstance();
    if (startSession || (chats && chats->ChatController_GetActiveChat(MOS_StringTemp(key))))
        PresenceChat_StartChatSession();
}

SGX_PresenceChat::Text SGX_PresenceChat::PresenceChat_GetChatKey() const
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    const SGD_User* buddy = m_Buddy.Get();
    if (!own || !buddy) return Text();
    // The cast through uint32_t prevents sign extension: an id of -1 becomes 4294967295 and not
    // 18446744073709551615.
    return SGC_ChatController::ChatController_MakeChatKey(SGC_ChatController::Participants{
        uint64_t(uint32_t(own->m_UserId)), uint64_t(uint32_t(buddy->m_UserId))});
}

// ---- session ----

void SGX_PresenceChat::PresenceChat_StartChatSession()
{
    // One session at a time: a second one would replace m_ChatOverlay while the first overlay is
    // still on the scene.
    if (m_PresenceChatFlags & PC_SESSION_RUNNING)
    {
        PresenceChat_Log(RTTI_Class::LOG_WARN, "SGX_PresenceChat::PresenceChat_StartChatSession",
                         Text(u"session already running."));
        return;
    }
    SGD_User* buddy = m_Buddy.Get();
    SGS_Scene* scene = m_Scene.Get();
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (!buddy || !scene || !presence) return;
    const Text key = PresenceChat_GetChatKey();

    const Text name(buddy->m_UserId);
    SGS_ChatScene* overlay = scene->CreateMember<SGS_ChatScene>(MOS_StringTemp(name), nullptr, 0);
    m_ChatOverlay.Reference_Assign(overlay);
    // Up to here no flag or state has changed, so a failed overlay leaves the chat closed and the
    // call can be repeated.
    if (!overlay) return;
    overlay->ChatScene_Start(presence, 1, key, buddy->m_UserId, buddy->m_DisplayName);
    buddy->m_UserFlags &= ~uint32_t(4);

    EVS_Connect(overlay->ChatMessageReceived, overlay, this, m_Handlers[H_CHAT_MESSAGE_RECEIVED],
                &SGX_PresenceChat::OnChatMessageReceivedImplementation);
    EVS_Connect(overlay->CheckAutoTranslation, overlay, this, m_Handlers[H_CHECK_AUTO_TRANSLATION],
                &SGX_PresenceChat::OnCheckAutoTranslationImplementation);
    EVS_Connect(overlay->BalloonMenuRootClicked, overlay, this, m_Handlers[H_BALLOON_MENU_ROOT],
                &SGX_PresenceChat::OnBalloonMenuRootClickedImplementation);
    EVS_Connect(overlay->BrowseImages, overlay, this, m_Handlers[H_BROWSE_IMAGES],
                &SGX_PresenceChat::OnBrowseImagesImplementation);
    SGX_AppletController* applets = Applet_GetController();
    if (SGX_RootView* root = applets ? applets->AppletController_GetRootView() : nullptr)
        root->RootView_ConnectScrollButtons(overlay);

    PresenceChat_SetParticipantState(PS_ACTIVE);
    // Set before the next two steps depend on it: PresenceChat_UpdateParticipants marks the
    // avatars with UF_IN_CHAT only while this bit is set, and FocusGained returns at once without
    // it.
    m_PresenceChatFlags |= PC_SESSION_RUNNING;
    PresenceChat_UpdateParticipants();

    EVS_Connect(scene->UserInputFocusSet, scene, this, m_Handlers[H_FOCUS_SET],
                &SGX_PresenceChat::OnUserInputFocusSetImplementation);
    EVS_Connect(scene->UserInputFocusLost, scene, this, m_Handlers[H_FOCUS_LOST],
                &SGX_PresenceChat::OnUserInputFocusLostImplementation);
    scene->Scene_SetViewportFocus(1);
    // Called directly, so this chat becomes the active one even if setting the viewport focus
    // raises no focus event.
    FocusGained();
    ChatSessionStarted.Event_Fire(buddy->m_UserId);

    EVS_Connect(presence->ChatHistoryStart, presence, this, m_Handlers[H_HISTORY_START],
                &SGX_PresenceChat::OnChatHistoryStartImplementation);
    EVS_Connect(presence->ChatHistoryReceived, presence, this, m_Handlers[H_HISTORY_RECEIVED],
                &SGX_PresenceChat::OnChatHistoryReceivedImplementation);
    // Opening the chat counts as reading what the buddy has sent so far;
    // OnChatMessageReceivedImplementation does the same for later messages.
    if (ChatProxy* store = ChatProxy::GetInstance())
        store->ChatProxy_MarkRead(uint64_t(uint32_t(buddy->m_UserId)));
}

// Must run while m_ChatOverlay is still set, because the root view needs the overlay to release
// its scroll buttons.
void SGX_PresenceChat::DisconnectOverlayHandlers()
{
    m_Handlers[H_REPORT_TEXT_ABUSE].Handler_DisconnectAll();
    m_Handlers[H_REPORT_PICTURE_ABUSE].Handler_DisconnectAll();
    m_Handlers[H_CHAT_MESSAGE_RECEIVED].Handler_DisconnectAll();
    m_Handlers[H_CHECK_AUTO_TRANSLATION].Handler_DisconnectAll();
    m_Handlers[H_BALLOON_MENU_ROOT].Handler_DisconnectAll();
    m_Handlers[H_BROWSE_IMAGES].Handler_DisconnectAll();
    SGX_AppletController* applets = Applet_GetController();
    if (SGX_RootView* root = applets ? applets->AppletController_GetRootView() : nullptr)
        root->RootView_DisconnectScrollButtons(m_ChatOverlay.Get());
    m_Handlers[H_FOCUS_SET].Handler_DisconnectAll();
}

// Reverses PresenceChat_StartChatSession but keeps the scene, the avatars and the buddy, so the
// same applet can open another session later.
void SGX_PresenceChat::PresenceChat_StopChatSession()
{
    DisconnectOverlayHandlers();
    DAB_GarbageReferencedNode(m_ChatOverlay);
    PresenceChat_SetParticipantState(PS_CLOSED);
    // Cleared before the refresh, so that PresenceChat_UpdateParticipants does not set UF_IN_CHAT
    // again and listeners reading the flags see the session as ended. The loop below then takes
    // the mark off both avatars.
    m_PresenceChatFlags &= ~uint32_t(PC_SESSION_RUNNING);
    PresenceChat_UpdateParticipants();
    for (SGS_User* avatar : {m_OwnAvatar.Get(), m_BuddyAvatar.Get()})
        if (avatar) avatar->User_SetUserFlags(avatar->User_GetUserFlags() & ~uint32_t(SGS_User::UF_IN_CHAT));
    ChatSessionStopped.Event_Fire();
}

// ---- participants and placements ----

void SGX_PresenceChat::PresenceChat_SetParticipantState(int32_t state)
{
    if (state == m_ParticipantState) return;
    // A closed chat cannot become inactive. FocusGained in one chat sends PS_INACTIVE to the
    // others, and without this test that would show the own avatar in chats that have no session.
    if (m_ParticipantState == PS_CLOSED && state == PS_INACTIVE) return;
    SGS_User* own = m_OwnAvatar.Get();
    if (state == PS_ACTIVE || state == PS_INACTIVE)
    {
        if (own) own->Member_Show(0.2f, 0.0f);
        m_ParticipantState = state;
        // Active and inactive use the same placement, so a change between them shows the avatar
        // but is stopped by the equality test in PresenceChat_ApplyPlacement and moves no one.
        PresenceChat_ApplyPlacement(PresenceChat_GetFittingPlacement(), 0);
        return;
    }
    if (state == PS_CLOSED)
    {
        // Only the own avatar is hidden; the buddy's stays visible and moves to the centre.
        if (own) own->Member_Hide(0.0f, 0.0f);
        m_ParticipantState = state;
        PresenceChat_ApplyPlacement(PresenceChat_GetClosedPlacement(), 0);
        return;
    }
    m_ParticipantState = state;
}

// The comparison is strict, so a square screen counts as landscape, as does a missing one. A size
// of 1080 by 1920 gives portrait. The result refers to an entry of m_Placements, not to a copy.
const SGX_PresenceChat::Placement& SGX_PresenceChat::PresenceChat_GetFittingPlacement() const
{
    const DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    const bool portrait = screen && screen->Screen_GetSize().x < screen->Screen_GetSize().y;
    return m_Placements[portrait ? PLACEMENT_PORTRAIT : PLACEMENT_LANDSCAPE];
}

void SGX_PresenceChat::PresenceChat_ApplyPlacement(const Placement& placement, int32_t immediately)
{
    // Once stopped, the avatars stay where they are. Applet_Stop sets this bit before it ends the
    // session, so the change to PS_CLOSED made there no longer moves them.
    if (m_PresenceChatFlags & PC_STOPPED) return;
    if (placement.Placement_Equals(m_Placements[PLACEMENT_CURRENT])) return;
    // The argument may be an entry of m_Placements, so a copy is taken before that array is
    // written.
    const Placement p = placement;
    m_Placements[PLACEMENT_CURRENT] = p;
    const float m = p.mirrored == 0 ? -1.0f : 1.0f;
    const float time = immediately ? 0.0f : p.time;
    auto place = [&](SGS_User* avatar, float x, float heading)
    {
        if (!avatar) return;
        ADY_Body* body = avatar->Body_GetDynamics();
        if (!body) return;
        body->Body_SetTargetPosition(MAT_Vector3{x, 0.0f, 0.0f}, 0, time);
        body->Body_SetTargetHeading(heading, 0, time);
    };
    // For the landscape placement, mirrored 0 gives m = -1: the own avatar goes to x = 0.45 with
    // heading 2.5 and the buddy to x = -0.45 with heading -2.5. Mirrored 1 swaps the sides and the
    // signs.
    place(m_OwnAvatar.Get(), -p.distance * m, -p.angle * m);
    place(m_BuddyAvatar.Get(), p.distance * m, p.angle * m);
}

void SGX_PresenceChat::OnDisplayResolutionChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>&)
{
    PresenceChat_ApplyPlacement(PresenceChat_GetFittingPlacement(), 1);
}

// Common refresh after a session change or a presence change. It is also called before a session
// exists, when there is no overlay and the avatars get no UF_IN_CHAT mark. The mark is only ever
// added here; PresenceChat_StopChatSession removes it.
void SGX_PresenceChat::PresenceChat_UpdateParticipants()
{
    m_PresenceChatFlags |= PC_PARTICIPANTS_REFRESHED;
    if (SGS_ChatScene* overlay = m_ChatOverlay.Get()) overlay->ChatScene_SetPeerPresent(1);
    if (m_PresenceChatFlags & PC_SESSION_RUNNING)
        for (SGS_User* avatar : {m_OwnAvatar.Get(), m_BuddyAvatar.Get()})
            if (avatar) avatar->User_SetUserFlags(avatar->User_GetUserFlags() | SGS_User::UF_IN_CHAT);
    ParticipantStateUpdate.Event_Fire(1);
    Applet_UpdateVisuals();
}

void SGX_PresenceChat::OnPresenceStateChangedImplementation(const EVS_RecordT<>&)
{
    PresenceChat_UpdateParticipants();
}

// ---- focus ----

void SGX_PresenceChat::OnUserInputFocusSetImplementation(const EVS_RecordT<>&)
{
    FocusGained();
}

// Keeps at most one running chat active. This one is raised first, then the other chats are
// lowered to PS_INACTIVE, where closed ones stay closed. Without an applet controller the list is
// empty and only this chat changes.
void SGX_PresenceChat::FocusGained()
{
    if (!(m_PresenceChatFlags & PC_SESSION_RUNNING)) return;
    SGX_AppletController* applets = Applet_GetController();
    CON_Array1D<SGX_PresenceChat*> chats;
    if (applets) applets->AppletController_GetAppletsOfClass(chats);
    PresenceChat_SetParticipantState(PS_ACTIVE);
    for (SGX_PresenceChat* chat : chats)
        if (chat != this) chat->PresenceChat_SetParticipantState(PS_INACTIVE);
    // Listeners are told last, when the states of all chats in the list have settled.
    SceneInputFocusSet.Event_Fire();
    PresenceChat_FireStateChanged();
}

void SGX_PresenceChat::OnUserInputFocusLostImplementation(const EVS_RecordT<>&)
{
    // The chat stays open without the focus: PS_INACTIVE keeps the own avatar visible and
    // Applet_IsChat still returns 1.
    if (m_PresenceChatFlags & PC_SESSION_RUNNING) PresenceChat_SetParticipantState(PS_INACTIVE);
}

// ---- overlay and scene events ----

void SGX_PresenceChat::OnChatMessageReceivedImplementation(const EVS_RecordT<>&)
{
    // Listeners hear of the message first; then the buddy's chat is marked read, as the message
    // has gone to an open overlay.
    ChatMessageAppended.Event_Fire();
    if (ChatProxy* store = ChatProxy::GetInstance())
        store->ChatProxy_MarkRead(uint64_t(uint32_t(PresenceChat_GetBuddyId())));
}

void SGX_PresenceChat::OnChatHistoryStartImplementation(const EVS_RecordT<>&)
{
    // The history events come from the presence controller and not from the overlay, so they can
    // arrive when no overlay is open and are then ignored.
    if (SGS_ChatScene* overlay = m_ChatOverlay.Get()) overlay->ChatScene_BeginHistory();
}

void SGX_PresenceChat::OnChatHistoryReceivedImplementation(const EVS_RecordT<>&)
{
    if (SGS_ChatScene* overlay = m_ChatOverlay.Get()) overlay->ChatScene_EndHistory();
}

void SGX_PresenceChat::OnMemberPickedImplementation(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>&)
{
    PresenceChat_CloseMenus();
}

void SGX_PresenceChat::OnMouseDoubleClickedImplementation(
    const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2>&)
{
    // Reopens a closed chat from the stage. During a running session it only leads to the "already
    // running" warning.
    PresenceChat_StartChatSession();
}

void SGX_PresenceChat::OnBuddyGetsDeletedImplementation(const EVS_RecordT<>&)
{
    Applet_Close();
}

// ---- accessors ----

int32_t SGX_PresenceChat::PresenceChat_GetBuddyId() const
{
    const SGD_User* buddy = m_Buddy.Get();
    // 0 stands for no buddy, for instance before the start has found one.
    return buddy ? buddy->m_UserId : 0;
}

int32_t SGX_PresenceChat::PresenceChat_HasMessages() const
{
    const SGS_ChatScene* overlay = m_ChatOverlay.Get();
    SGC_Chat* chat = overlay ? overlay->ChatScene_GetChat() : nullptr;
    return chat && chat->Chat_GetMessageCount() > 0 ? 1 : 0;
}

int32_t SGX_PresenceChat::PresenceChat_GetScrollButtonState(int32_t index) const
{
    const SGS_ChatScene* overlay = m_ChatOverlay.Get();
    // Valid indices are 0 to 2. The check protects the array access, and a chat without an overlay
    // reports 0 for each button.
    if (!overlay || index < 0 || index > 2) return 0;
    return overlay->m_ScrollState[index];
}

SGX_PresenceChat::Text SGX_PresenceChat::PresenceChat_GetOwnMessageText(int32_t previous)
{
    SGS_ChatScene* overlay = m_ChatOverlay.Get();
    return overlay ? overlay->ChatScene_GetOwnMessageText(previous) : Text();
}

SGD_User* SGX_PresenceChat::PresenceChat_GetBuddy() const
{
    return m_Buddy.Get();
}

SGS_User* SGX_PresenceChat::PresenceChat_GetOwnAvatar() const
{
    return m_OwnAvatar.Get();
}

SGS_User* SGX_PresenceChat::PresenceChat_GetBuddyAvatar() const
{
    return m_BuddyAvatar.Get();
}

SGS_ChatScene* SGX_PresenceChat::PresenceChat_GetChatOverlay() const
{
    return m_ChatOverlay.Get();
}

void SGX_PresenceChat::PresenceChat_SetPartner(SGD_User* partner)
{
    // The partner and the buddy are the same reference, so the chat key, PresenceChat_GetBuddyId
    // and the fading of the buddy's avatar follow the user set here.
    m_Buddy.Reference_Assign(partner);
}

SGD_User* SGX_PresenceChat::PresenceChat_GetPartner() const
{
    return m_Buddy.Get();
}

// ---- applet base ----

int32_t SGX_PresenceChat::Applet_IsChat()
{
    return m_OwnAvatar.Get() && (m_ParticipantState == PS_ACTIVE || m_ParticipantState == PS_INACTIVE) ? 1
                                                                                                       : 0;
}

SGS_Visual* SGX_PresenceChat::Applet_GetMainVisual()
{
    return m_OwnAvatar.Get();
}

void SGX_PresenceChat::Applet_Deactivate()
{
    // Cleared first because Applet_IsDeactivated returns 0 while it is set; the windows it stands
    // for are removed next, before the base deactivates.
    m_OwnWindowsMayBeOpen = false;
    PresenceChat_CloseMenus();
    PresenceChat_DeleteImageViewer();
    SGX_Applet::Applet_Deactivate();
}

int32_t SGX_PresenceChat::Applet_IsDeactivated()
{
    // Clear only while the menus and the image viewer are all closed.
    if (m_OwnWindowsMayBeOpen) return 0;
    return Applet_IsSceneDeactivated();
}

// Handles just the two avatars and leaves other visuals alone. The own user is fetched from the
// presence controller on each call, since the applet keeps no reference to it.
void SGX_PresenceChat::Applet_UpdateVisual(SGS_Visual* visual)
{
    if (!RTTI_IsKindOf(visual, SGS_User::GetStaticClass())) return;
    const SGD_User* user = nullptr;
    if (visual == m_OwnAvatar.Get())
    {
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        user = presence ? presence->Presence_GetUser() : nullptr;
    }
    else if (visual == m_BuddyAvatar.Get())
        user = m_Buddy.Get();
    else
        return;
    // A presence state of 0 or below fades the avatar and 1 or more shows it in full. An unknown
    // user is not faded.
    visual->Visual_SetFaded(user && user->m_PresenceState <= 0 ? 1 : 0);
}

void SGX_PresenceChat::Applet_Close()
{
    DeleteSelf();
}

// The teardown runs once, guarded by PC_STOPPED, while the base stop runs on each call.
void SGX_PresenceChat::Applet_Stop()
{
    if (!(m_PresenceChatFlags & PC_STOPPED))
    {
        // Set before the session ends, because that fires ChatSessionStopped: a listener that
        // calls PresenceChat_Reopen from there is refused.
        m_PresenceChatFlags |= PC_STOPPED;
        // The session ends while the handlers are still connected, and the overlay tells whether
        // there is one to end.
        if (m_ChatOverlay.Get()) PresenceChat_StopChatSession();
        // Every handler on the scene, the presence client, the users and the buddy's deletion.
        for (auto& handler : m_Handlers) handler.Handler_DisconnectAll();
        PresenceChat_CloseMenus();
        PresenceChat_DeleteImageViewer();
    }
    SGX_Applet::Applet_Stop();
}

GEO_Box SGX_PresenceChat::Applet_GetShadowBox()
{
    GEO_Box box;
    box.minimum = MAT_Vector3{-3.0f, -2.0f, 0.0f};
    box.maximum = MAT_Vector3{3.0f, 2.0f, 0.0f};
    return box;
}

// Leaves the deletion to the applet controller and does nothing without one. Callers do no further
// work on the applet after this call, so they do not depend on when the controller deletes it.
void SGX_PresenceChat::DeleteSelf()
{
    if (SGX_AppletController* applets = Applet_GetController()) applets->AppletController_AppletDelete(this);
}

// ---- set-up requests ----

void SGX_PresenceChat::PresenceChat_SetSetupData(int32_t userId, const Text& text)
{
    // Removing the old request first means the newest one wins, and an empty text simply cancels
    // what was pending.
    PresenceChat_TakeSetupData(userId);
    if (text.StringMemory_IsEmpty()) return;
    Setups().records.Array_Append(SetupData{userId, text});
}

// Returns the pending request and removes it, so each request is delivered once. An empty text
// means that there was none.
SGX_PresenceChat::Text SGX_PresenceChat::PresenceChat_TakeSetupData(int32_t userId)
{
    CON_Array1D<SetupData>& records = Setups().records;
    const int32_t count = records.Array_GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        if (records[i].userId != userId) continue;
        // Copied out before the slot is overwritten or cut off below.
        Text text = records[i].text;
        // The last record fills the gap, so removal shifts nothing but does not keep the order.
        // With three records and a match at index 0, record 2 moves to index 0 and the count drops
        // to 2.
        if (i != count - 1) records[i] = records[count - 1];
        records.Resize(count - 1, 1);
        return text;
    }
    return Text();
}

void SGX_PresenceChat::PresenceChat_Log(int32_t level, const char* method, const Text& text)
{
    GetStaticClass()->Class_LogIfEnabled(level, method, MOS_StringTemp(text));
}

void SGX_PresenceChat::MainMenuApplet_GetEvents(SGS_MainMenuAppletEvents& out)
{
    // Reset first, so events this applet does not offer keep their default values. The pointers
    // set below lead to members of this applet and are valid only while it exists.
    out = SGS_MainMenuAppletEvents();
    out.sender = this;
    out.participantStateUpdate = &ParticipantStateUpdate;
    out.chatMessageAppended = &ChatMessageAppended;
}
