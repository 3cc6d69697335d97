/*
 * Gives the pop-up menus their common course: start, entry changes, showing at the pointer, then a
 * choice or a dismissal. ContextMenu_Start opens the window and connects the dismissals, the entry
 * methods find their nodes by name in that window, and ContextMenu_ShowAtPointer makes it visible.
 * A click arrives in ProcessNotificationEvent, which passes the action to the subclass and then
 * hides the menu if the entry asks for it.
 */
#include "windows/sgs_context_menu.h"

#include "scene/sgs_scene.h"
#include "ui/usi_device.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_window.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

RTTI_DEFINE_CLASS(SGS_ContextMenu, "SGS_ContextMenu", SGS_Menu)

namespace
{
constexpr float kContextMenuFade = 0.1f;
} // namespace

SGS_ContextMenu::SGS_ContextMenu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_ContextMenu::~SGS_ContextMenu()
{
    m_PickHandler.Handler_DisconnectAll();
    m_FocusLostHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGS_ContextMenu::Menu_GetDensityScale(float& scale)
{
    scale = USI_Device::ScaleByScreenDpi(1.0f);
    return 1;
}

void SGS_ContextMenu::ContextMenu_Start()
{
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
    // Without a scene the menu still starts, but neither a lost focus nor a pick elsewhere will
    // close it.
    if (SGS_Scene* scene = Member_GetScene())
    {
        EVS_Connect(scene->UserInputFocusLost, scene, this, m_FocusLostHandler,
                    &SGS_ContextMenu::OnUserInputFocusLostImplementation);
        EVS_Connect(scene->MemberPicked, scene, this, m_PickHandler,
                    &SGS_ContextMenu::OnMemberPickedImplementation);
    }
    if (SGS_TutorialAppState* tutorial = SGS_TutorialAppState::GetInstance())
        tutorial->TutorialAppState_ContextMenuStarted();
}

void SGS_ContextMenu::ContextMenu_ShowAtPointer()
{
    // The window moves before the list opens, so that the list opens at the new place. Without a
    // scene the position is (0, 0); without the list the window is not moved but still shown.
    if (USI_Node_Menu* menu = ContextMenu_GetMenu())
    {
        MAT_Vector2 mouse{0.0f, 0.0f};
        if (SGS_Scene* scene = Member_GetScene()) scene->Scene_GetPick().ScenePick_GetMousePosition(mouse, 0);
        Menu_SetPosition(mouse, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
        menu->ShowAt();
    }
    Menu_Show(1, 1, kContextMenuFade);
}

// The node is looked up on every call instead of being kept, so no stored pointer can outlive the
// window. Callers test for null.
USI_Node_Menu* SGS_ContextMenu::ContextMenu_GetMenu() const
{
    USI_Node_Window* window = Menu_GetWindow();
    return window ? USI_Node_Menu::DynamicCast(window->FindNodeByName(MOS_StringTemp(u"Menu"))) : nullptr;
}

USI_Node_MenuItem* SGS_ContextMenu::ContextMenu_FindItem(const MOS_StringTemp& itemName) const
{
    USI_Node_Window* window = Menu_GetWindow();
    return window ? USI_Node_MenuItem::DynamicCast(window->FindNodeByName(itemName)) : nullptr;
}

void SGS_ContextMenu::ContextMenu_SetWildcard(int32_t key, const Text& text)
{
    if (USI_Node_Menu* menu = ContextMenu_GetMenu()) menu->SetWildcard(key, text);
}

void SGS_ContextMenu::ContextMenu_EnableItem(const MOS_StringTemp& itemName)
{
    if (USI_Node_MenuItem* item = ContextMenu_FindItem(itemName)) item->Enable();
}

void SGS_ContextMenu::ContextMenu_DisableItem(const MOS_StringTemp& itemName)
{
    if (USI_Node_MenuItem* item = ContextMenu_FindItem(itemName))
    {
        item->CloseSubMenu();
        item->Disable();
    }
}

void SGS_ContextMenu::ContextMenu_HideItem(const MOS_StringTemp& itemName)
{
    if (USI_Node_MenuItem* item = ContextMenu_FindItem(itemName)) item->HideItem();
}

void SGS_ContextMenu::ContextMenu_ShowItem(const MOS_StringTemp& itemName)
{
    if (USI_Node_MenuItem* item = ContextMenu_FindItem(itemName)) item->ShowItem();
}

void SGS_ContextMenu::ContextMenu_SetItemChecked(const MOS_StringTemp& itemName, int32_t on)
{
    // Any non-zero value counts as on: 4 is passed on as 1.
    if (USI_Node_MenuItem* item = ContextMenu_FindItem(itemName)) item->SetChecked(on != 0 ? 1 : 0);
}

// Bringing the entry back takes both ContextMenu_ShowItem and ContextMenu_EnableItem, as each
// undoes only its own half.
void SGS_ContextMenu::ContextMenu_RemoveItem(const MOS_StringTemp& itemName)
{
    ContextMenu_DisableItem(itemName);
    ContextMenu_HideItem(itemName);
}

// A class that does not override this ignores the action; the entry can still close the menu
// through its CloseOnClick.
void SGS_ContextMenu::ContextMenu_HandleMenuItem(const Text&) {}

int32_t SGS_ContextMenu::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    const bool released = MOS_StringTemp(event.name).StringTemp_EqualsChars("ButtonReleased") != 0;
    USI_Node_Button* button = USI_Node_Button::DynamicCast(event.source);
    if (button && released && MOS_StringTemp(button->Action).StringTemp_CompareNoCaseChars("close") == 0)
    {
        Menu_Hide(kContextMenuFade, 0.0f);
        return 0;
    }
    USI_Node_MenuItem* item = USI_Node_MenuItem::DynamicCast(event.source);
    // An entry without an action is not consumed and does not close the menu, even with
    // CloseOnClick set.
    if (!item || !released || item->Action.StringMemory_IsEmpty()) return 1;
    // The handler may end the menu's life through its owner; the item's flag is read first.
    const int32_t closes = item->CloseOnClick;
    // Held in a local because the subclass receives it by reference and the item may go during the
    // call.
    const Text action = item->Action;
    // Tested after the call: if the handler ended the menu, Get gives null and Menu_Hide is not
    // called on a dead object.
    RTTI_Reference<SGS_Member> alive(this);
    ContextMenu_HandleMenuItem(action);
    if (closes && alive.Get()) Menu_Hide(kContextMenuFade, 0.0f);
    return 0;
}

void SGS_ContextMenu::OnUserInputFocusLostImplementation(const EVS_RecordT<>&)
{
    Menu_Hide(kContextMenuFade, 0.0f);
}

void SGS_ContextMenu::OnMemberPickedImplementation(
    const EVS_RecordT<SGS_Member*, STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    // Only the entered transition counts, and a pick of this menu itself is left out. A null
    // member differs from this as well, so it closes the menu too.
    if (record.Arg<1>() == ST_ENTERED && record.Arg<0>() != this) Menu_Hide(kContextMenuFade, 0.0f);
}
