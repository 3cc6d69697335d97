// The room editor's navigation: its drag mode and the items it has picked. Only what the visuals
// read lives here until room editing comes with its own operations. Main thread only.
#pragma once

#include "scene/sgs_member.h"

#include <cstdint>
#include <memory>
#include <vector>

class SGS_NavigationEdit : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_NavigationEdit)

public:
    enum DRAG_MODE : int32_t
    {
        DM_NONE = 0,
        DM_FREE = 1,
        DM_SNAP_TO_ITEM = 2,
    };

    SGS_NavigationEdit();
    ~SGS_NavigationEdit() override;

    int32_t NavigationEdit_GetDragMode() const { return m_DragMode; }
    void NavigationEdit_SetDragMode(int32_t mode) { m_DragMode = mode; }
    // Picks an item by its visual.
    void NavigationEdit_AddPickedItem(SGS_Member* visual);
    void NavigationEdit_ClearPickedItems() { m_Picked.clear(); }
    // The picked items whose visual still lives.
    int32_t NavigationEdit_CountPickedWithVisual() const;

    // Room editing's start with the main menu, and the hand-over of the room's item visuals; the
    // room edit mode fills them.
    void NavigationEdit_Start(SGS_Member* mainMenu) { m_MainMenu.Reference_Assign(mainMenu); }
    void NavigationEdit_PlaceItemVisual(SGS_Member*) {}
    void NavigationEdit_RemoveItemVisual(SGS_Member*) {}

private:
    RTTI_Reference<SGS_Member> m_MainMenu;
    int32_t m_DragMode = DM_NONE;
    std::vector<std::unique_ptr<RTTI_Reference<SGS_Member>>> m_Picked;
};
