// The room's set-up after the login and its event wiring, the hand-over of the login job's steps
// to the main thread, the heart-beat's reconnect and the small handlers of the session's signals.
#include "applets/room/sgx_chat_scene.h"

#include "applets/sgx_applet_controller.h"
#include "applets/sgx_root_view.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "platform/os_execution_buffer.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "scene/sgs_grid.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/sgs_chat_scene.h"
#include "windows/sgs_menu.h"
#include "windows/sgs_message_box.h"
#include "windows/sgs_overlay.h"

#include <memory>

namespace
{
// How long the login job waits for a step it handed to the main thread.
constexpr float kChatSceneStepWait = 60.0f;

} // namespace

// Passes the step to the login thread object, which has it run on the main thread and waits for it
// up to the limit above. RoomApplet_PlaceAtDoor reads a zero answer as a step that did not run;
// the other callers here ignore the answer.
int32_t SGX_ChatScene::ChatScene_RunOnMainThread(std::function<void()> step)
{
    return m_LoginThread.Thread_RunOnMainThread(std::move(step), kChatSceneStepWait);
}

// ---- the login job's steps ----

void SGX_ChatScene::RoomApplet_Connect()
{
    ChatScene_ConnectServer(m_Entry.serverAddress);
}

void SGX_ChatScene::ChatScene_ConnectServer(const Text& address)
{
    SGD_ChatSceneController* session = m_Session.Get();
    // Without a session nothing is requested and the caller is not told.
    if (!session) return;
    Text target = address;
    Text host, port;
    const SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (presence && presence->Presence_GetSceneAddressOverride(host, port) && !host.StringMemory_IsEmpty())
    {
        // An override replaces the whole address, port included, and counts only when its host is
        // not empty. Host "alpha" with port "7000" gives "alpha:7000", whatever the entry's
        // address held.
        target = host;
        target.StringMemory_AppendChar(u':');
        target += port;
    }
    session->ChatSceneController_RequestConnection(target);
}

void SGX_ChatScene::RoomApplet_LoggedIn(int32_t reconnect)
{
    // The room id, the set-up and the cache request share one step, so no other main-thread work
    // comes between them.
    ChatScene_RunOnMainThread(
        [this, reconnect]
        {
            // The room's facts come with its data, after this step: the history asks for the room
            // the token was given for, not for "no room" (-1).
            if (SGD_ChatSceneController* session = m_Session.Get())
                if (DAB_S32* sceneId = session->FindNode<DAB_S32>(MOS_StringTemp(u"sceneid")))
                    if (sceneId->S32_GetValue(0) == -1) sceneId->S32_SetValue(m_Entry.roomId, 0);
            // The set-up comes first because it connects the session's user and item handlers; the
            // cache is requested only once they are in place.
            ChatScene_SetupRoom(reconnect);
            ChatScene_RequestCache();
        });
}

// The position is both input and result. The search works on a copy, and the caller's text is
// replaced only when the step ran. It is then replaced even if the answer is 0, so callers must
// test the answer before using the position.
int32_t SGX_ChatScene::RoomApplet_PlaceAtDoor(Text& position, float distance)
{
    int32_t answer = 0;
    Text found = position;
    if (!ChatScene_RunOnMainThread([this, &answer, &found, distance]
                                   { answer = ChatScene_GetEntryPosition(found, distance); }))
        return 0;
    position = found;
    return answer;
}

void SGX_ChatScene::RoomApplet_PlaceAvatar(const Text& position)
{
    // The step captures this copy by value and so does not depend on the caller's reference.
    const Text copy = position;
    ChatScene_RunOnMainThread([this, copy] { ChatScene_PlaceOwnAvatar(copy); });
}

// ---- set-up ----

void SGX_ChatScene::ChatScene_SetupRoom(int32_t reconnect)
{
    using Self = SGX_ChatScene;
    // The flag and the announcement are set before the first connection, so a handler that fires
    // during the set-up already sees both.
    m_Flags |= CS_SET_UP;
    m_AnnounceConnection = 1;
    auto& h = m_Handlers;
    SGD_ChatSceneController* session = m_Session.Get();
    if (session)
    {
        // Every connection has its own slot in m_Handlers. That lets a handler drop one connection
        // and leave the others alone, as ChatScene_EnterAtLastDoor does with RH_ENTER. A new
        // connection therefore needs a slot of its own.
        EVS_Connect(session->ConnectionClosed, session, this, h[RH_CONNECTION_CLOSED],
                    &Self::OnConnectionClosedImplementation);
        EVS_Connect(session->PokeReceived, session, this, h[RH_POKE], &Self::OnPokeReceivedImplementation);
        EVS_Connect(session->PermissionsChanged, session, this, h[RH_PERMISSIONS],
                    &Self::OnPermissionsChangedImplementation);
        EVS_Connect(session->UserAdded, session, this, h[RH_USER_ADDED], &Self::OnUserAddedImplementation);
        EVS_Connect(session->UserRemoved, session, this, h[RH_USER_REMOVED],
                    &Self::OnUserRemovedImplementation);
        EVS_Connect(session->UserVisualAdded, session, this, h[RH_USER_VISUAL],
                    &Self::OnUserVisualAddedImplementation);
        EVS_Connect(session->ItemAdded, session, this, h[RH_ITEM_ADDED], &Self::OnItemAddedImplementation);
        EVS_Connect(session->ItemChanged, session, this, h[RH_ITEM_CHANGED],
                    &Self::OnItemChangedImplementation);
        EVS_Connect(session->ItemRemoved, session, this, h[RH_ITEM_REMOVED],
                    &Self::OnItemRemovedImplementation);
        EVS_Connect(session->ItemSongLimitReached, session, this, h[RH_SONG_LIMIT],
                    &Self::OnItemLimitReachedImplementation);
        // The song limit and the answer limit end in the same handler but keep separate slots.
        EVS_Connect(session->ItemAnswerLimitReached, session, this, h[RH_ANSWER_LIMIT],
                    &Self::OnItemLimitReachedImplementation);
        EVS_Connect(session->ErrorReceived, session, this, h[RH_ERROR], &Self::OnErrorReceivedImplementation);
    }
    if (SGI_InterfaceController* interface = SGI_GetInterfaceController())
    {
        EVS_Connect(interface->MusicItemAdded, interface, this, h[RH_MUSIC_ADDED],
                    &Self::OnMusicItemAddedImplementation);
        EVS_Connect(interface->MusicItemRemoved, interface, this, h[RH_MUSIC_REMOVED],
                    &Self::OnMusicItemRemovedImplementation);
    }
    if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
        EVS_Connect(presence->PurchasePending, presence, this, h[RH_PURCHASE],
                    &Self::OnPurchasePendingImplementation);
    if (SGA_AssetController* assets = SGA_GetAssetServices().assetController)
    {
        EVS_Connect(assets->SceneFileUploadCompleted, assets, this, h[RH_UPLOAD],
                    &Self::OnSceneFileUploadCompletedImplementation);
        EVS_Connect(assets->SceneFileUploadCompleted2, assets, this, h[RH_UPLOAD2],
                    &Self::OnSceneFileUploadCompleted2Implementation);
    }
    // The translations are optional twice over: the role may be absent, and it may offer no event.
    // The sender is asked for separately, since it is not the role object itself.
    if (SGC_ChatTranslations* translations = SGC_ChatTranslations::Role_Get())
        if (auto* event = translations->ChatTranslations_GetReceived())
            EVS_Connect(*event, translations->ChatTranslations_GetSender(), this, h[RH_TRANSLATION],
                        &Self::OnTranslationReceivedImplementation);
    SGS_Scene* scene = Applet_GetScene();
    if (!scene)
    {
        // Without a scene there is nothing to build, so the grid, the overlay and the navigation
        // are skipped and the history is requested at once. The history handlers at the end of
        // this method are not connected on this path.
        if (session) session->ChatSceneController_RequestChatHistory();
        return;
    }

    // The grid, made once from the room's dimension.
    SGS_Grid* grid = scene->FindMember<SGS_Grid>(MOS_StringTemp(u"grid"));
    // A grid left from an earlier set-up is taken over as it is, without a second start. If none
    // was found, this clears m_Grid until a new grid has started.
    m_Grid.Reference_Assign(grid);
    if (!grid)
    {
        grid = static_cast<SGS_Grid*>(scene->Scene_CreateMember(SGS_Grid::GetStaticClass()->Class_GetName(),
                                                                MOS_StringTemp(u"grid"),
                                                                scene->Scene_GetMemberNode()));
        // The static_cast above checks nothing, so the kind is tested before any grid method is
        // called.
        if (RTTI_IsKindOf(grid, SGS_Grid::GetStaticClass()))
        {
            int32_t countX = 0, countY = 0;
            SGX_GetSceneDimension(session, countX, countY);
            if (grid->Grid_Start(countX, countY, 1.0f, 1.0f, MOS_StringTemp(u"FloorTile3.pakc")))
            {
                // The reference is taken only after a successful start, so m_Grid never holds a
                // grid that refused the room's size.
                m_Grid.Reference_Assign(grid);
                EVS_Connect(grid->GridSizeChanged, grid, this, h[RH_GRID_SIZE],
                            &Self::OnGridSizeChangedImplementation);
                // The camera is fitted once here, and again by OnGridSizeChangedImplementation
                // whenever the size changes.
                Applet_FitCamera();
            }
            else
            {
                // A refused room size leaves the room without a grid.
                DAB_Node* node = grid;
                ChatScene_DeleteNode(node);
                // Clearing the pointer keeps the drop handlers further down from being connected
                // to the deleted grid.
                grid = nullptr;
            }
        }
        else
            grid = nullptr;
    }
    // The entry is polled on a first login only. The handler keeps being called until the own
    // avatar can be placed, then disconnects itself; a reconnect does not start that poll again.
    if (!reconnect)
        EVS_Connect(scene->SceneCallsPerSecond2, scene, this, h[RH_ENTER], &Self::ChatScene_EnterAtLastDoor);

    // The chat overlay, named by the room id.
    const Text overlayName(int32_t(m_Entry.roomId));
    // Room 42 gets a member named "42". A later set-up of the same room finds it and skips the
    // whole block, so the overlay is neither connected nor started twice.
    if (!scene->FindMember<SGS_ChatScene>(MOS_StringTemp(overlayName)))
    {
        auto* overlay = static_cast<SGS_ChatScene*>(
            scene->Scene_CreateMember(SGS_ChatScene::GetStaticClass()->Class_GetName(),
                                      MOS_StringTemp(overlayName), scene->Scene_GetMemberNode()));
        if (RTTI_IsKindOf(overlay, SGS_ChatScene::GetStaticClass()))
        {
            m_Overlay.Reference_Assign(overlay);
            EVS_Connect(overlay->BalloonMenuRootClicked, overlay, this, h[RH_BALLOON],
                        &Self::OnBalloonMenuRootClickedImplementation);
            EVS_Connect(overlay->ChatMessageReceived, overlay, this, h[RH_CHAT_MESSAGE],
                        &Self::OnChatMessageReceivedImplementation);
            EVS_Connect(overlay->WhisperBalloonClicked, overlay, this, h[RH_WHISPER],
                        &Self::OnWhisperButtonClickedImplementation);
            EVS_Connect(overlay->BrowseImages, overlay, this, h[RH_BROWSE],
                        &Self::OnBrowseImagesImplementation);
            EVS_Connect(overlay->ScrollButtonsNeedUpdate, overlay, this, h[RH_SCROLL],
                        &Self::OnScrollButtonsNeedUpdateImplementation);
            // The start comes after the connections, so signals the overlay raises while starting
            // reach their handlers.
            overlay->ChatScene_Start(session, 0, m_Entry.roomName, m_Entry.roomId, Text());
        }
    }

    // The user navigation, started on every set-up.
    auto* user = scene->CreateMember<SGS_NavigationUser>(MOS_StringTemp(u"navigationuser"), nullptr, 0);
    m_UserNavigation.Reference_Assign(user);
    if (user) user->NavigationUser_Start();

    // The edit navigation with the root applet's main menu.
    auto* edit = scene->CreateMember<SGS_NavigationEdit>(MOS_StringTemp(u"0"), nullptr, 0);
    m_EditNavigation.Reference_Assign(edit);
    if (edit)
    {
        SGX_AppletController* controller = Applet_GetController();
        SGX_RootView* root = controller ? controller->AppletController_GetRootView() : nullptr;
        // A missing controller or root view does not stop the edit navigation; it is started with
        // a null menu instead.
        edit->NavigationEdit_Start(root ? root->RootView_GetMainMenu() : nullptr);
    }

    // These two are connected for a found grid as well as a new one, unlike the size handler
    // above. The pointer is null when the grid could not be created or started.
    if (grid)
    {
        EVS_Connect(grid->BuddyDropped, grid, this, h[RH_BUDDY_DROPPED], &Self::OnBuddyDroppedImplementation);
        EVS_Connect(grid->ItemDroppedOnTile, grid, this, h[RH_ITEM_DROPPED],
                    &Self::OnItemDroppedOnTileImplementation);
    }
    // This signal also drives the presence check below; the two uses have separate slots and can
    // be disconnected independently.
    EVS_Connect(scene->SceneCallsPerSecond1, scene, this, h[RH_DELETE_REQUESTED],
                &Self::ChatScene_DeleteIfRequested);
    EVS_Connect(scene->UserInputKeyboard, scene, this, h[RH_KEYBOARD],
                &Self::OnUserInputKeyboardImplementation);
    EVS_Connect(scene->UserInputFocusSet, scene, this, h[RH_FOCUS_SET],
                &Self::OnUserInputFocusSetImplementation);
    EVS_Connect(scene->UserInputFocusLost, scene, this, h[RH_FOCUS_LOST],
                &Self::OnUserInputFocusLostImplementation);
    EVS_Connect(scene->SceneCallsPerSecond1, scene, this, h[RH_PRESENCE],
                &Self::ChatScene_CheckPresenceOffline);
    EVS_Connect(scene->MemberPicked, scene, this, h[RH_PICKED], &Self::OnMemberPickedImplementation);
    EVS_Connect(scene->MemberSelected, scene, this, h[RH_SELECTED], &Self::OnMemberSelectedImplementation);
    EVS_Connect(scene->SceneEditModeOnOff, scene, this, h[RH_EDIT_MODE],
                &Self::OnSceneEditModeOnOffImplementation);
    // Both history handlers must be connected before the request, or the start or end of the
    // history could pass unnoticed. The overlay they act on has been created by now.
    if (session)
    {
        EVS_Connect(session->ChatHistoryStart, session, this, h[RH_HISTORY_START],
                    &Self::OnChatHistoryStartImplementation);
        EVS_Connect(session->ChatHistoryReceived, session, this, h[RH_HISTORY_END],
                    &Self::OnChatHistoryReceivedImplementation);
        session->ChatSceneController_RequestChatHistory();
    }
}

void SGX_ChatScene::ChatScene_RequestCache()
{
    SGD_ChatSceneController* session = m_Session.Get();
    if (!session) return;
    EVS_Connect(session->CacheItemBegin, session, this, m_Handlers[RH_CACHE_BEGIN],
                &SGX_ChatScene::OnCacheItemBeginImplementation);
    EVS_Connect(session->CacheItemEnd, session, this, m_Handlers[RH_CACHE_END],
                &SGX_ChatScene::OnCacheItemEndImplementation);
    // The request follows the two connections so that the begin and end of the first cache item
    // are not missed.
    session->ChatSceneController_RequestCache(m_CacheNumber);
}

// Only the beat with rate 1 checks the connection; other rates return at once. While the session
// stays disconnected, each such beat calls for a reconnect again, as nothing here remembers an
// earlier call.
void SGX_ChatScene::RTTI_HeartBeatHandler(uint32_t, uint32_t, int32_t rate, float, float)
{
    if (rate != 1) return;
    SGD_ChatSceneController* session = m_Session.Get();
    if (session && !session->Marshaler_IsConnected()) m_LoginThread.ChatSceneLogin_Reconnect();
}

// ---- set-up handlers ----

void SGX_ChatScene::ChatScene_EnterAtLastDoor(const EVS_RecordT<>&)
{
    // Both flags are needed, so the masked value is compared with the full mask; a plain non-zero
    // test would pass with just one of them set.
    if ((m_Flags & (CS_SYNCHRONISED | CS_OWN_VISUAL)) != (CS_SYNCHRONISED | CS_OWN_VISUAL)) return;
    SGS_Scene* scene = Applet_GetScene();
    SGS_Grid* grid = scene ? scene->Scene_GetGrid() : nullptr;
    if (!grid || !(grid->Grid_GetState() & SGS_Grid::GS_FLOOR_SHOWN)) return;
    Text position;
    // Each early return leaves the handler connected, so a floor not yet shown or a door position
    // not yet found is simply tried again at the next call.
    if (!ChatScene_GetEntryPosition(position, kEntryDistance)) return;
    // Disconnecting before the avatar is created makes this a single entry; otherwise the next
    // call would create the own user again.
    m_Handlers[RH_ENTER].Handler_DisconnectAll();
    ChatScene_CreateUser(ChatScene_GetOwnUserId(), position);
}

void SGX_ChatScene::ChatScene_DeleteIfRequested(const EVS_RecordT<>&)
{
    // The deletion runs from the scene's regular signal, not from inside the visual's signal that
    // asked for it.
    if (m_Flags & CS_DELETE_REQUESTED) RoomApplet_Delete();
}

void SGX_ChatScene::ChatScene_ForwardNotification(const EVS_RecordT<int32_t>& record)
{
    NotificationReceived.Event_Fire(record.Arg<0>());
}

void SGX_ChatScene::OnConnectionClosedImplementation(const EVS_RecordT<>&)
{
    // The chat is kept before the close, while the overlay is still referenced.
    ChatScene_KeepChatForReturn();
    Applet_Close();
}

void SGX_ChatScene::ChatScene_KeepChatForReturn()
{
    if (SGS_ChatScene* overlay = m_Overlay.Get()) overlay->ChatScene_KeepChat();
}

void SGX_ChatScene::OnGridSizeChangedImplementation(const EVS_RecordT<>&)
{
    Applet_FitCamera();
}

// ---- session signals ----

void SGX_ChatScene::OnConnectingBoxShownImplementation(const EVS_RecordT<>&)
{
    // The box's signal is used once, so the login job cannot be started a second time by the same
    // connection. The start time is taken before the job begins and keeps its old value if there
    // is no scene.
    m_Handlers[RH_BOX_SHOWN].Handler_DisconnectAll();
    if (SGS_Scene* scene = Applet_GetScene()) m_ConnectingStart = scene->Scene_GetTime();
    m_LoginThread.ChatSceneLogin_Start(this);
}

void SGX_ChatScene::OnConnectingBoxSelectedImplementation(const EVS_RecordT<int32_t>&)
{
    // The record's value is not read: whichever choice arrives cancels the login.
    m_Handlers[RH_BOX_SELECTED].Handler_DisconnectAll();
    m_LoginThread.Thread_Cancel();
}

void SGX_ChatScene::OnChatHistoryStartImplementation(const EVS_RecordT<>&)
{
    if (SGS_ChatScene* overlay = m_Overlay.Get()) overlay->ChatScene_BeginHistory();
}

void SGX_ChatScene::OnChatHistoryReceivedImplementation(const EVS_RecordT<>&)
{
    if (SGS_ChatScene* overlay = m_Overlay.Get()) overlay->ChatScene_EndHistory();
}

void SGX_ChatScene::OnChatMessageReceivedImplementation(const EVS_RecordT<>&)
{
    ChatMessageReceived.Event_Fire();
}

void SGX_ChatScene::ChatScene_CheckPresenceOffline(const EVS_RecordT<>&)
{
    const SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* user = presence ? presence->Presence_GetUser() : nullptr;
    // Only a known user with a state of 0 or less removes the room. A missing controller or user
    // is not taken as offline, so state 0 deletes, state 1 stays, and no user stays.
    if (user && user->m_PresenceState <= 0) RoomApplet_Delete();
}

void SGX_ChatScene::OnUserInputFocusSetImplementation(const EVS_RecordT<>&)
{
    SceneInputFocusSet.Event_Fire();
}

void SGX_ChatScene::OnUserInputFocusLostImplementation(const EVS_RecordT<>&) {}

void SGX_ChatScene::OnMemberPickedImplementation(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    // The menus close only for transition value 1; which member or button was involved does not
    // matter.
    if (record.Arg<1>() == 1) ChatScene_CloseMenus();
}

void SGX_ChatScene::OnOverlayClickedImplementation(const EVS_RecordT<>& record)
{
    SGS_Overlay* held = m_PhotoOverlay.Get();
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    // Only the photo overlay currently held may react. A click from another overlay, or one that
    // arrives after the reference was dropped, is ignored.
    if (!held || sender != held) return;
    // The overlay is hidden through the raw pointer first and released afterwards, so the pointer
    // is not used once the reference is gone.
    held->Menu_Hide(0.2f, 0.0f);
    m_PhotoOverlay.Reference_Assign(nullptr);
}
