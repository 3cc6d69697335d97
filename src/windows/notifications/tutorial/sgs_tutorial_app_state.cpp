#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"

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
