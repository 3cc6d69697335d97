#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include "data/dab_node.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/notifications/tutorial/sgs_tutorial_step_list.h"

RTTI_DEFINE_CLASS(SGS_TutorialAppState, "SGS_TutorialAppState", RTTI_Node)

namespace
{
SGS_TutorialAppState* g_TutorialAppState = nullptr;
} // namespace

SGS_TutorialAppState::SGS_TutorialAppState()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    g_TutorialAppState = this;
}

SGS_TutorialAppState::~SGS_TutorialAppState()
{
    if (g_TutorialAppState == this) g_TutorialAppState = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_TutorialAppState* SGS_TutorialAppState::GetInstance()
{
    return g_TutorialAppState;
}

void SGS_TutorialAppState::TutorialAppState_SetActiveApplet(SGX_Applet* applet)
{
    const SGI_UiServices& ui = SGI_GetUiServices();
    const int32_t answered = applet && ui.tutorialAppletType ? ui.tutorialAppletType(applet) : AT_NONE;
    const APPLET_TYPE type = answered >= AT_TARVO && answered <= AT_NONE ? APPLET_TYPE(answered) : AT_NONE;
    if (type == m_AppletType && applet == TutorialAppState_GetActiveApplet()) return;
    const APPLET_TYPE old = m_AppletType;
    m_AppletType = type;
    DAB_Node* node = applet && ui.appletNode ? ui.appletNode(applet) : nullptr;
    m_ActiveAppletNode.Reference_Assign(node);
    m_ActiveApplet = node ? applet : nullptr;
    AppletActivated.Event_Fire(m_ActiveApplet, old, type);
}

SGX_Applet* SGS_TutorialAppState::TutorialAppState_GetActiveApplet() const
{
    return m_ActiveAppletNode.Get() ? m_ActiveApplet : nullptr;
}

void SGS_TutorialAppState::TutorialAppState_Heartbeat(float time)
{
    m_TutorialTime = time;
    TutorialHeartbeat.Event_Fire(time);
}

void SGS_TutorialAppState::TutorialAppState_SetStepList(DAB_Node* list)
{
    m_StepList.Reference_Assign(list);
}

SGS_TutorialStepList* SGS_TutorialAppState::TutorialAppState_GetStepList() const
{
    return m_StepList.Get();
}

void SGS_TutorialAppState::TutorialAppState_FireMenuContextMenuStarted()
{
    if (MenuContextMenuStarted.Event_GetHandlerCount() > 0) MenuContextMenuStarted.Event_Fire(m_AppletType);
}

void SGS_TutorialAppState::TutorialAppState_SetStationState(SGS_Visual* visual, int32_t state)
{
    const auto found = m_StationStates.find(visual);
    if (found != m_StationStates.end() && found->second == state) return;
    m_StationStates[visual] = state;
    DJPartyStationChangedState.Event_Fire(visual, state);
}

int32_t SGS_TutorialAppState::TutorialAppState_GetStationState(SGS_Visual* visual) const
{
    const auto found = m_StationStates.find(visual);
    return found == m_StationStates.end() ? -1 : found->second;
}

void SGS_TutorialAppState::TutorialAppState_AppletDragged(const MAT_Vector2& move)
{
    if (AppletDragged.Event_GetHandlerCount() > 0) AppletDragged.Event_Fire(move);
}

void SGS_TutorialAppState::TutorialAppState_MiniGalleryItemSelected(int32_t type)
{
    const SGP_PresenceServices& services = SGP_GetPresenceServices();
    const SGD_Options* options = services.options ? services.options() : nullptr;
    m_MiniGalleryItemSelected = options && options->Options_IsMiniGalleryShown() ? type : 6;
    MenuMiniGalleryItemSelected.Event_Fire(m_MiniGalleryItemSelected);
}

void SGS_TutorialAppState::TutorialAppState_MiniGalleryActivated(int32_t type)
{
    const SGP_PresenceServices& services = SGP_GetPresenceServices();
    const SGD_Options* options = services.options ? services.options() : nullptr;
    m_MiniGalleryActivated = options && options->Options_IsMiniGalleryShown() ? type : 6;
    MenuMiniGalleryActivated.Event_Fire(m_MiniGalleryActivated);
}

void SGS_TutorialAppState::TutorialAppState_RoomTabOnOff(int32_t on)
{
    on = on ? 1 : 0;
    if (on == m_RoomTabOn) return;
    m_RoomTabOn = on;
    MenuRoomTabOnOff.Event_Fire(on);
}

void SGS_TutorialAppState::TutorialAppState_SetBrowserState(int32_t contentType, int32_t state)
{
    if (contentType < 0 || contentType >= kBrowserTypes) return;
    m_BrowserStates[contentType] = state;
    MenuBrowserOnOff.Event_Fire(contentType, state);
}

int32_t SGS_TutorialAppState::TutorialAppState_GetBrowserState(int32_t contentType) const
{
    return contentType >= 0 && contentType < kBrowserTypes ? m_BrowserStates[contentType] : -1;
}
