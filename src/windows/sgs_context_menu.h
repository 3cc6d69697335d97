// The base of the pop-up menus that open at the pointer: it starts the window, places it at the
// scene's mouse position and opens its list "Menu" there, enables, disables, hides, shows and ticks
// entries by node name, fills the wildcards "%0" to "%9" of the list's texts, closes on a pick
// elsewhere, a lost input focus or a "Close" button, and hands the "Action" of a chosen entry to
// its class. A context menu deletes itself once hidden. Main thread only.
#pragma once

#include "windows/sgs_menu.h"

#include <cstdint>

class USI_Node_Menu;
class USI_Node_MenuItem;

class SGS_ContextMenu : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_ContextMenu)

public:
    static constexpr int32_t kContextMenuLayer = 17;
    static constexpr int32_t kContextMenuKeepVisible = 100;

    SGS_ContextMenu();
    ~SGS_ContextMenu() override;

    // Starts the window (hidden, at its stored place or (0, 0)) and arms the dismissals; every
    // subclass start calls it first.
    void ContextMenu_Start();
    // Moves the window to the scene's mouse position and opens "Menu" there (when the layout has
    // it), then shows the window in front with the input focus; every subclass start calls it last.
    void ContextMenu_ShowAtPointer();
    // The texts of "Menu" that hold "%<key>" show the text in its place.
    void ContextMenu_SetWildcard(int32_t key, const Text& text);
    // Entries by node name; a missing name or a node that is no menu item is ignored.
    void ContextMenu_EnableItem(const MOS_StringTemp& itemName);
    // An open sub-menu of the item closes first.
    void ContextMenu_DisableItem(const MOS_StringTemp& itemName);
    // The item takes no room in the list (again when shown).
    void ContextMenu_HideItem(const MOS_StringTemp& itemName);
    void ContextMenu_ShowItem(const MOS_StringTemp& itemName);
    void ContextMenu_SetItemChecked(const MOS_StringTemp& itemName, int32_t on);
    // Disabled, then hidden: the entry is gone from the menu.
    void ContextMenu_RemoveItem(const MOS_StringTemp& itemName);
    // The list "Menu", or null; the menu item of the name, or null.
    USI_Node_Menu* ContextMenu_GetMenu() const;
    USI_Node_MenuItem* ContextMenu_FindItem(const MOS_StringTemp& itemName) const;

    // The chosen entry's action; each menu class gives it its meaning.
    virtual void ContextMenu_HandleMenuItem(const Text& action);

    // A "Close" button closes the menu; an entry with an action goes to the class, then closes the
    // menu when its "CloseOnClick" is set. 0 when consumed.
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;

    // ---- class properties ----
    int32_t Menu_GetLayer() override { return kContextMenuLayer; }
    int32_t Menu_GetKeepVisibleWidth() override { return kContextMenuKeepVisible; }
    int32_t Menu_GetKeepVisibleHeight() override { return kContextMenuKeepVisible; }
    int32_t Menu_ClosesWhenHidden() override { return 1; }
    int32_t Menu_GetDensityScale(float& scale) override;
    int32_t Menu_IsPopup() override { return 1; }
    int32_t Member_IsDraggable() const override { return 0; }

    // ---- dismissals ----
    void OnUserInputFocusLostImplementation(const EVS_RecordT<>& record);
    void OnMemberPickedImplementation(
        const EVS_RecordT<SGS_Member*, STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);

private:
    EVS_HandlerTemplate<SGS_ContextMenu> m_FocusLostHandler;
    EVS_HandlerTemplate<SGS_ContextMenu> m_PickHandler;
};
