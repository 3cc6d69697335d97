// The room edit logic's buttons in the main menu's edit bar: the logic's state sets the buttons'
// looks, the menu's clicks become the logic's operations. Made by the edit logic through the scene
// services (never by class name). Main thread only.
#pragma once

#include "runtime/evs_event.h"
#include "scene/navigation/sgs_navigation_edit_controls.h"

#include <cstdint>

class SGS_Tarvo;

class SGS_NavigationEditControls : public SGS_NavigationEditControlsBase
{
    RTTI_DECLARE_CLASS(SGS_NavigationEditControls)

public:
    // The main menu's button of each control (20: none).
    static const int32_t kButtons[CONTROL_COUNT];

    explicit SGS_NavigationEditControls(SGS_NavigationEdit* editLogic);
    ~SGS_NavigationEditControls() override;

    // The main menu's look of the control's button; 0 without the main menu.
    int32_t NavigationEditControls_SetButtonState(int32_t control, int32_t state) override;
    SGS_Tarvo* NavigationEditControls_GetMainMenu() const;

    // The snap options of the options node ("snaptogrid", "snaptoitem"); nothing without them.
    static void SGS_SetSnapToGridOption(int32_t on);
    static void SGS_SetSnapToItemOption(int32_t on);

    void OnSceneEditButtonClickedImplementation(const EVS_RecordT<int32_t>& record);

private:
    EVS_HandlerTemplate<SGS_NavigationEditControls> m_MenuHandler;
    RTTI_Reference<SGS_Tarvo> m_MainMenu;
};
