// The tests' stand-in of the room editing answers: each answer comes from its entry, and an empty
// entry answers "denied" or "none", as no owner does. It is installed while it lives.
#pragma once

#include "scene/sgs_room_editing.h"
#include "support/role_stand_in.h"

#include <functional>

class TST_RoomEditing final : public TST_RoleStandIn<SGS_RoomEditing>
{
public:
    std::function<int32_t(DAB_Node* roomController)> hasEditPermission;
    std::function<int32_t(DAB_Node* room, int32_t itemId)> mayEditItem;
    std::function<SGS_NavigationEdit*(DAB_Node* ownerApplet)> navigationEdit;
    std::function<SGS_NavigationEditControlsBase*(SGS_NavigationEdit* editLogic)> makeEditControls;
    std::function<bool(DAB_Node* room, SGS_RoomDropAnswers& out)> dropAnswers;

    int32_t RoomEditing_HasEditPermission(DAB_Node* roomController) override
    {
        return hasEditPermission ? hasEditPermission(roomController) : 0;
    }
    int32_t RoomEditing_MayEditItem(DAB_Node* room, int32_t itemId) override
    {
        return mayEditItem ? mayEditItem(room, itemId) : 0;
    }
    SGS_NavigationEdit* RoomEditing_GetNavigationEdit(DAB_Node* ownerApplet) override
    {
        return navigationEdit ? navigationEdit(ownerApplet) : nullptr;
    }
    SGS_NavigationEditControlsBase* RoomEditing_MakeEditControls(SGS_NavigationEdit* editLogic) override
    {
        return makeEditControls ? makeEditControls(editLogic) : nullptr;
    }
    bool RoomEditing_GetDropAnswers(DAB_Node* room, SGS_RoomDropAnswers& out) override
    {
        return dropAnswers && dropAnswers(room, out);
    }
};
