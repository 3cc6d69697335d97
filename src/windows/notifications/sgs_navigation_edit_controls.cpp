/*
 * Ties the edit logic's control numbers to the main menu's button ids through one table, kButtons.
 * States go outward by indexing the table with the control, and clicks come back by searching the
 * same table for the button id. The menu is looked up once, in the constructor; without it the
 * object still exists, but no click is connected and state changes return 0.
 */
#include "windows/notifications/sgs_navigation_edit_controls.h"

#include "data/dab_value.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/sgs_scene_host.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/mainmenu/sgs_tarvo.h"

RTTI_DEFINE_CLASS(SGS_NavigationEditControls, "SGS_NavigationEditControls", SGS_NavigationEditControlsBase)

const int32_t SGS_NavigationEditControls::kButtons[CONTROL_COUNT] = {
    SGS_Tarvo::EDIT_MODE, SGS_Tarvo::UNDO,      SGS_Tarvo::REDO,      SGS_Tarvo::PICK_ITEM,
    SGS_Tarvo::REMOVE_ITEM, SGS_Tarvo::LINK,    SGS_Tarvo::GRID,      SGS_Tarvo::MAGNET,
    SGS_Tarvo::GROUP,     SGS_Tarvo::NO_BUTTON, SGS_Tarvo::NO_BUTTON, SGS_Tarvo::NO_BUTTON,
    SGS_Tarvo::NO_BUTTON, SGS_Tarvo::NO_BUTTON, SGS_Tarvo::NO_BUTTON,
};

namespace
{
constexpr int32_t kSourceMainMenu = 5;

void EditControlsSetOption(const char16_t* name, int32_t on)
{
    DAB_Node* options = SGS_SceneHost::SceneHost_Options();
    DAB_Node* child = options ? options->Node_GetChild(MOS_StringTemp(name), 0) : nullptr;
    if (!RTTI_IsKindOf(child, DAB_S32::GetStaticClass())) return;
    auto* option = static_cast<DAB_S32*>(child);
    // The value is written at index 0, so an option node that holds no value yet gets room for one
    // first.
    if (option->Value_GetCount() < 1) option->Value_SetCount(1);
    option->S32_SetValue(on ? 1 : 0, 0);
}
} // namespace

SGS_NavigationEditControls::SGS_NavigationEditControls(SGS_NavigationEdit* editLogic)
    : SGS_NavigationEditControlsBase(editLogic)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    SGS_Tarvo* menu = SGI_Role<SGI_SessionApplets>().SessionApplets_GetTarvoMenu();
    m_MainMenu.Reference_Assign(menu);
    if (!menu)
    {
        RTTI_Class* cls = GetClass();
        cls->Class_LogIfEnabled(RTTI_Class::LOG_ERROR,
                                "SGS_NavigationEditControls::SGS_NavigationEditControls",
                                MOS_StringTemp(u"tarvo menu not existing"));
        return;
    }
    EVS_Connect(menu->SceneEditButtonClicked, menu, this, m_MenuHandler,
                &SGS_NavigationEditControls::OnSceneEditButtonClickedImplementation);
}

SGS_NavigationEditControls::~SGS_NavigationEditControls()
{
    m_MenuHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_Tarvo* SGS_NavigationEditControls::NavigationEditControls_GetMainMenu() const
{
    return m_MainMenu.Get();
}

int32_t SGS_NavigationEditControls::NavigationEditControls_SetButtonState(int32_t control, int32_t state)
{
    SGS_Tarvo* menu = m_MainMenu.Get();
    // The range check guards the table index. Controls 9 to 14 pass it and hand NO_BUTTON to the
    // menu, and the result is still 1, which tells only that the call was passed on.
    if (!menu || control < 0 || control >= CONTROL_COUNT) return 0;
    menu->Tarvo_SetButtonState(kButtons[control], state);
    return 1;
}

void SGS_NavigationEditControls::SGS_SetSnapToGridOption(int32_t on)
{
    EditControlsSetOption(u"snaptogrid", on);
}

void SGS_NavigationEditControls::SGS_SetSnapToItemOption(int32_t on)
{
    EditControlsSetOption(u"snaptoitem", on);
}

void SGS_NavigationEditControls::OnSceneEditButtonClickedImplementation(const EVS_RecordT<int32_t>& record)
{
    // The reverse lookup takes the first match, so a click on GRID becomes control 6. The table
    // must therefore name a real button only once; an id it does not hold is dropped.
    int32_t control = 0;
    while (control < CONTROL_COUNT && kButtons[control] != record.Arg<0>()) ++control;
    if (control == CONTROL_COUNT) return;
    NavigationEditControls_OnButton(control, kSourceMainMenu);
}
