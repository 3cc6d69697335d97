// The tutorial's process-wide hub, as far as the windows need it: the tutorial applet type the user
// is in, the event that a context menu started, the event that the own avatar walked, and the DJ
// stations' pointer states. None exists until one is made; the last one made is the hub until it
// goes (then there is none). Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <map>

class SGS_TutorialStepList;
class SGS_Visual;
class SGX_Applet;
class DAB_Node;

namespace EVS_Tag
{
struct MenuContextMenuStarted;
struct UserWalked;
struct DJPartyStationChangedState;
struct AppletDragged;
struct MenuMiniGalleryItemSelected;
struct MenuBrowserOnOff;
struct TutorialHeartbeat;
struct AppletActivated;
struct AppletTarvoSet;
} // namespace EVS_Tag

class SGS_TutorialAppState : public RTTI_Node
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

    SGS_TutorialAppState();
    ~SGS_TutorialAppState() override;

    // The hub, or null while none exists.
    static SGS_TutorialAppState* GetInstance();

    APPLET_TYPE TutorialAppState_GetAppletType() const { return m_AppletType; }
    void TutorialAppState_SetAppletType(APPLET_TYPE type) { m_AppletType = type; }

    // Raises MenuContextMenuStarted with the current applet type when a handler is connected.
    void TutorialAppState_FireMenuContextMenuStarted();
    // Keeps whether the visual's DJ station pointer is hidden (1) or shown (0); raises
    // DJPartyStationChangedState only when that changes. The visual is a key, never followed.
    void TutorialAppState_SetStationState(SGS_Visual* visual, int32_t state);
    // The kept state of the visual's station pointer; -1 when none was set.
    int32_t TutorialAppState_GetStationState(SGS_Visual* visual) const;

    // Raises AppletDragged with the move of a dragged scene, in pixels.
    void TutorialAppState_AppletDragged(const MAT_Vector2& move);

    // Keeps the quick-pick strip's type of the chosen entry, or 6 while the strip is switched off
    // (option "showminigallery"), and raises MenuMiniGalleryItemSelected with it.
    void TutorialAppState_MiniGalleryItemSelected(int32_t type);
    int32_t TutorialAppState_GetMiniGalleryItemSelected() const { return m_MiniGalleryItemSelected; }
    // Browser panels by content type: 0 and 4 the large panels, 2 the DJ panel, 3 the quiz panel.
    static constexpr int32_t kBrowserTypes = 5;
    // Keeps whether a browser panel of the content type (0 to 4) is open (1) or closed (0) and
    // raises MenuBrowserOnOff; other types change nothing.
    void TutorialAppState_SetBrowserState(int32_t contentType, int32_t state);
    // The kept state of the content type; -1 when none was set or the type is not kept.
    int32_t TutorialAppState_GetBrowserState(int32_t contentType) const;

    // The applet that has the user's attention (the applet placement's call): raises AppletActivated
    // (applet, old type, new type) unless the applet and its type are those already kept. The type
    // and the applet's data node come from the ui hooks (type 7 and no node while they are empty).
    void TutorialAppState_SetActiveApplet(SGX_Applet* applet);
    // The kept active applet while its node lives, else null.
    SGX_Applet* TutorialAppState_GetActiveApplet() const;

    // The tutorial's clock: keeps the time and raises TutorialHeartbeat with it.
    void TutorialAppState_Heartbeat(float time);
    float TutorialAppState_GetTutorialTime() const { return m_TutorialTime; }
    // Keeps the node only when it is a step list (else none).
    void TutorialAppState_SetStepList(DAB_Node* list);
    SGS_TutorialStepList* TutorialAppState_GetStepList() const;

    // The root applet, handed over at the post-login start; fires AppletTarvoSet with it.
    void TutorialAppState_SetMainApplet(SGX_Applet* applet)
    {
        m_MainApplet = applet;
        AppletTarvoSet.Event_Fire(applet);
    }
    SGX_Applet* TutorialAppState_GetMainApplet() const { return m_MainApplet; }
    EVS_Event1<SGX_Applet*, SGS_TutorialAppState, EVS_Tag::AppletTarvoSet> AppletTarvoSet;
    EVS_Event1<float, SGS_TutorialAppState, EVS_Tag::TutorialHeartbeat> TutorialHeartbeat;
    EVS_Event3<SGX_Applet*, APPLET_TYPE, APPLET_TYPE, SGS_TutorialAppState, EVS_Tag::AppletActivated>
        AppletActivated;
    EVS_Event1<APPLET_TYPE, SGS_TutorialAppState, EVS_Tag::MenuContextMenuStarted> MenuContextMenuStarted;
    EVS_Event1<int32_t, SGS_TutorialAppState, EVS_Tag::MenuMiniGalleryItemSelected>
        MenuMiniGalleryItemSelected;
    EVS_Event1<MAT_Vector2, SGS_TutorialAppState, EVS_Tag::AppletDragged> AppletDragged;
    // Content type and state of a browser panel.
    EVS_Event2<int32_t, int32_t, SGS_TutorialAppState, EVS_Tag::MenuBrowserOnOff> MenuBrowserOnOff;
    // The applet type in which the own avatar walked.
    EVS_Event1<APPLET_TYPE, SGS_TutorialAppState, EVS_Tag::UserWalked> UserWalked;
    EVS_Event2<SGS_Visual*, int32_t, SGS_TutorialAppState, EVS_Tag::DJPartyStationChangedState>
        DJPartyStationChangedState;

private:
    APPLET_TYPE m_AppletType = AT_NONE;
    SGX_Applet* m_ActiveApplet = nullptr;
    RTTI_Reference<DAB_Node> m_ActiveAppletNode;
    float m_TutorialTime = 0.0f;
    RTTI_Reference<SGS_TutorialStepList> m_StepList;
    int32_t m_MiniGalleryItemSelected = -1;
    std::map<const SGS_Visual*, int32_t> m_StationStates;
    int32_t m_BrowserStates[kBrowserTypes] = {-1, -1, -1, -1, -1};
    // A key, never followed.
    SGX_Applet* m_MainApplet = nullptr;
};
