// The main menu's input: the released buttons of its layout turned into commands.
#include "windows/mainmenu/sgs_tarvo.h"

#include "ui/usi_handler.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_window.h"

namespace
{
bool InputEndsWith(const MOS_StringTemp& text, const char16_t* suffix)
{
    const MOS_StringTemp tail(suffix);
    return text.m_Length >= tail.m_Length &&
           MOS_StringTemp(text.m_Text + (text.m_Length - tail.m_Length), tail.m_Length)
               .StringTemp_IsEqual(tail);
}

// The language items and their option entries.
constexpr struct
{
    const char16_t* action;
    int32_t option;
} kInputLanguageItems[] = {{u"EN", 15}, {u"DE", 16}, {u"FR", 17}, {u"ES", 18}, {u"PT", 19}, {u"TR", 20}};
} // namespace

int32_t SGS_Tarvo::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    if (m_Flags & DAB_Node::FLAG_GARBAGE) return 1;
    USI_Node_Window* window = Menu_GetWindow();
    if (!window) return 1;
    if (!MOS_StringTemp(event.name).StringTemp_IsEqual(MOS_StringTemp(u"ButtonReleased"))) return 1;
    USI_Node_Button* button = USI_Node_Button::DynamicCast(event.source);
    if (!button) return 1;
    const Text actionText = button->Action;
    const MOS_StringTemp action(actionText);
    if (action.m_Length > 0 && InputEndsWith(action, u"Menu"))
    {
        USI_Node_Menu* menu = USI_Node_Menu::DynamicCast(window->FindNodeByName(action));
        if (!menu) return 1;
        if (menu == m_OpenMenu)
        {
            Tarvo_CloseMenu(0);
            Tarvo_ShowWindow(Text(u"RotateSceneWindow"), 0);
            Tarvo_ShowWindow(Text(u"ChatRadarRequestWindow"), 0);
            return 0;
        }
        Tarvo_CloseMenu(0);
        Tarvo_OpenMenu(menu);
        return 0;
    }
    for (const auto& item : kInputLanguageItems)
        if (action.StringTemp_IsEqual(MOS_StringTemp(item.action)))
        {
            Tarvo_SetOption(item.option, 1);
            break;
        }
    if (USI_Node_MenuItem* menuItem = USI_Node_MenuItem::DynamicCast(button);
        menuItem && menuItem->CloseOnClick)
    {
        Tarvo_CloseMenu(0);
        return 0;
    }
    return 1;
}
