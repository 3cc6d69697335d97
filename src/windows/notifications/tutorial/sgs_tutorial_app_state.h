// The tutorial's process-wide hub: the rest of the client reports here what the user does (applet
// switches, drags, turns, zooms, walks, chats, galleries, browser panels, DJ stations), each report
// updating a piece of state and raising one event; the tutorial applet's heartbeat is the clock of
// every tutorial timer. The newest hub made is the global one until it goes. Main thread only.
#pragma once

#include "base/con_array.h"
#include "base/mat_vector.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "scene/sgs_member.h"

#include <cstdint>

class SGS_TutorialStepList;
class SGS_Visual;
class SGS_Scene;
class SGS_User;
class SGX_Applet;
class SGD_Options;
class DAB_Node;

namespace EVS_Tag
{
struct TutorialHeartbeat;
struct AppletTarvoSet;
struct AppletActivated;
struct AppletDragged;
struct AppletRotated;
struct AppletZoomed;
struct UserRoomChat;
struct UserWalked;
struct MenuContextMenuStarted;
struct MenuMiniGalleryActivated;
struct MenuMiniGalleryItemSelected;
struct MenuRoomTabOnOff;
struct MenuFaceEditorOnOff;
struct MenuBrowserOnOff;
struct DJPartyStarted;
struct DJPartyStationChangedState;
struct DJPartyUserLockedStation;
} // namespace EVS_Tag

class SGS_TutorialAppState : public SGS_Member
{
    RTTI_DECLARE_CLASS(SGS_TutorialAppState)

public:
    enum APPLET_TYPE : int32_t
    {
        AT_TARVO = 0,
        AT_ME = 1,
        AT_SCENE = 2,
        AT_ROOM = 3,
        AT_CHAT = 4,
        AT_FLOATING = 5,
        AT_DJPARTY = 6,
        AT_NONE = 7,
    };

    // One DJ station object and the state its label last reported.
    struct DJStation
    {
        DJStation() = default;
        DJStation(const DJStation& other) { *this = other; }
        DJStation& operator=(const DJStation& other);

        RTTI_Reference<SGS_Visual> m_Visual;
        int32_t m_State = 0;
    };

    // Browser panels by content type: 0 and 4 the large panels, 2 the DJ panel, 3 the quiz panel.
    static constexpr int32_t kBrowserTypes = 5;
    // The mini-gallery type that stands for none open (or mini galleries switched off).
    static constexpr int32_t kNoMiniGallery = 6;

    SGS_TutorialAppState();
    ~SGS_TutorialAppState() override;

    // The hub, or null while none exists.
    static SGS_TutorialAppState* GetInstance();
    // Installs (1) or removes (0) the scene's tutorial reports, which reach the hub of the moment.
    static void TutorialAppState_InstallReports(int32_t install);

    // ---- firing operations ----
    void TutorialAppState_SetMainApplet(SGX_Applet* applet);
    // Raises AppletActivated (applet, old type, new type) unless applet and type are those kept, and
    // DJPartyStarted when the type becomes 6.
    void TutorialAppState_SetActiveApplet(SGX_Applet* applet);
    // The same with the kept active applet (its type may have changed).
    void TutorialAppState_UpdateActiveAppletType();
    // Only while an active applet is kept.
    void TutorialAppState_AppletDragged(const MAT_Vector2& move);
    void TutorialAppState_AppletRotated(const MAT_Vector2& amount);
    void TutorialAppState_AppletZoomed();
    void TutorialAppState_Heartbeat(float time);
    void TutorialAppState_UserRoomChat();
    void TutorialAppState_UserWalked();
    void TutorialAppState_ContextMenuStarted();
    // The type is kept while mini galleries are switched on ("showminigallery"), else 6.
    void TutorialAppState_MiniGalleryActivated(int32_t type);
    void TutorialAppState_MiniGalleryItemSelected(int32_t type);
    // Nothing at all when unchanged.
    void TutorialAppState_RoomTabOnOff(int32_t on);
    void TutorialAppState_FaceEditorOnOff(int32_t on);
    // Types outside 0 to 4 are ignored.
    void TutorialAppState_SetBrowserState(int32_t contentType, int32_t state);
    // Raises DJPartyStationChangedState unless the visual's kept state is the same.
    void TutorialAppState_SetDJStationState(SGS_Visual* visual, int32_t state);
    // Nothing at all when unchanged.
    void TutorialAppState_SetUserLockedStation(int32_t locked);
    // Kept only when the node is a step list.
    void TutorialAppState_SetStepList(DAB_Node* list);

    // ---- queries (the static ones answer without a hub too) ----
    // None for 7, the main applet for 0, the active applet otherwise.
    SGX_Applet* TutorialAppState_GetApplet(APPLET_TYPE type) const;
    static APPLET_TYPE TutorialAppState_GetAppletType(SGX_Applet* applet);
    static APPLET_TYPE TutorialAppState_GetAppletTypeByName(const MOS_StringTemp& name, APPLET_TYPE fallback);
    static int32_t TutorialAppState_IsActiveTutorialCompleted();
    static int32_t TutorialAppState_GetBrowserState(int32_t contentType);
    static int32_t TutorialAppState_IsBrowserClosed(int32_t contentType);
    static int32_t TutorialAppState_IsFaceEditorOpen();
    static int32_t TutorialAppState_IsRoomTabOff();
    static int32_t TutorialAppState_IsMiniGalleryType(const MOS_StringTemp& name);
    // The first live station with the state; dead entries met on the way are dropped.
    SGS_Visual* TutorialAppState_FindDJStation(int32_t state);

    SGX_Applet* TutorialAppState_GetMainApplet() const;
    SGX_Applet* TutorialAppState_GetActiveApplet() const;
    APPLET_TYPE TutorialAppState_GetActiveType() const { return m_ActiveType; }
    float TutorialAppState_GetTutorialTime() const { return m_TutorialTime; }
    int32_t TutorialAppState_GetWalkCount() const { return m_WalkCount; }
    int32_t TutorialAppState_GetRoomChatCount() const { return m_RoomChatCount; }
    int32_t TutorialAppState_GetUserLockedStation() const { return m_UserLockedStation; }
    int32_t TutorialAppState_GetMiniGalleryType() const { return m_MiniGalleryType; }
    int32_t TutorialAppState_GetRoomTab() const { return m_RoomTab; }
    int32_t TutorialAppState_GetFaceEditorCount() const { return m_FaceEditorCount; }
    SGS_TutorialStepList* TutorialAppState_GetStepList() const;
    const CON_Array1D<DJStation>& TutorialAppState_GetDJStations() const { return m_DJStations; }

    EVS_Event1<float, SGS_TutorialAppState, EVS_Tag::TutorialHeartbeat> TutorialHeartbeat;
    EVS_Event1<SGX_Applet*, SGS_TutorialAppState, EVS_Tag::AppletTarvoSet> AppletTarvoSet;
    EVS_Event3<SGX_Applet*, APPLET_TYPE, APPLET_TYPE, SGS_TutorialAppState, EVS_Tag::AppletActivated>
        AppletActivated;
    EVS_Event2<APPLET_TYPE, MAT_Vector2, SGS_TutorialAppState, EVS_Tag::AppletDragged> AppletDragged;
    EVS_Event2<APPLET_TYPE, MAT_Vector2, SGS_TutorialAppState, EVS_Tag::AppletRotated> AppletRotated;
    EVS_Event1<APPLET_TYPE, SGS_TutorialAppState, EVS_Tag::AppletZoomed> AppletZoomed;
    EVS_Event1<APPLET_TYPE, SGS_TutorialAppState, EVS_Tag::UserRoomChat> UserRoomChat;
    EVS_Event1<APPLET_TYPE, SGS_TutorialAppState, EVS_Tag::UserWalked> UserWalked;
    EVS_Event1<APPLET_TYPE, SGS_TutorialAppState, EVS_Tag::MenuContextMenuStarted> MenuContextMenuStarted;
    // The mini-gallery types of the main menu's quick-pick strip (6 none).
    EVS_Event1<int32_t, SGS_TutorialAppState, EVS_Tag::MenuMiniGalleryActivated> MenuMiniGalleryActivated;
    EVS_Event1<int32_t, SGS_TutorialAppState, EVS_Tag::MenuMiniGalleryItemSelected>
        MenuMiniGalleryItemSelected;
    EVS_Event1<int32_t, SGS_TutorialAppState, EVS_Tag::MenuRoomTabOnOff> MenuRoomTabOnOff;
    EVS_Event1<int32_t, SGS_TutorialAppState, EVS_Tag::MenuFaceEditorOnOff> MenuFaceEditorOnOff;
    // Content type and state of a browser panel.
    EVS_Event2<int32_t, int32_t, SGS_TutorialAppState, EVS_Tag::MenuBrowserOnOff> MenuBrowserOnOff;
    EVS_Event1<SGX_Applet*, SGS_TutorialAppState, EVS_Tag::DJPartyStarted> DJPartyStarted;
    EVS_Event2<SGS_Visual*, int32_t, SGS_TutorialAppState, EVS_Tag::DJPartyStationChangedState>
        DJPartyStationChangedState;
    EVS_Event1<int32_t, SGS_TutorialAppState, EVS_Tag::DJPartyUserLockedStation> DJPartyUserLockedStation;

private:
    void TutorialAppStateActivate(SGX_Applet* applet);
    int32_t TutorialAppStateMiniGalleryType(int32_t type) const;

    // Applets are kept as their data nodes' references (the applet's class lives above this layer).
    SGX_Applet* m_MainApplet = nullptr;
    RTTI_Reference<DAB_Node> m_MainAppletNode;
    SGX_Applet* m_ActiveApplet = nullptr;
    RTTI_Reference<DAB_Node> m_ActiveAppletNode;
    APPLET_TYPE m_ActiveType = AT_NONE;
    float m_TutorialTime = 0.0f;
    int32_t m_RoomTab = 0;
    int32_t m_FaceEditorCount = 0;
    int32_t m_WalkCount = 0;
    int32_t m_RoomChatCount = 0;
    int32_t m_BrowserStates[kBrowserTypes] = {0, 0, 0, 0, 0};
    int32_t m_MiniGalleryType = kNoMiniGallery;
    CON_Array1D<DJStation> m_DJStations;
    int32_t m_UserLockedStation = 0;
    RTTI_Reference<SGS_TutorialStepList> m_StepList;
};

// A growing station list starts with room for three.
template <> struct CON_ArrayTraits<SGS_TutorialAppState::DJStation>
{
    static constexpr int32_t MinCapacity = 3;
};

// The options' "showminigallery" is on; 0 without options.
int32_t SGS_GetShowMiniGalleryOption(const SGD_Options* options);
