// What the scene asks of the room session and the room applet when a room is edited or an item is
// dropped on its floor: edit permissions, the room applet's editor navigation, the edit controls of
// the windows layer and the room's drop answers. The application controller is the one owner: it
// installs its view while it is published to the scene layer. Each answer without an owner is
// "denied" or "none" (0, null, false). Main thread.
#pragma once

#include "runtime/rtti_role.h"

#include <cstdint>

class DAB_Node;
class SGS_NavigationEdit;
class SGS_NavigationEditControlsBase;

// The room session's answers for a drop on the room's floor: its permission bits (0x2 may put
// items), item count, item limit "putmax" (0 or less: none), whether it is the user's own room and
// whether it already holds a floor item and a background item.
struct SGS_RoomDropAnswers
{
    int32_t permissions = 0;
    int32_t itemCount = 0;
    int32_t putMax = 0;
    int32_t ownRoom = 0;
    int32_t hasFloorItem = 0;
    int32_t hasBackgroundItem = 0;
};

class SGS_RoomEditing : public RTTI_Role<SGS_RoomEditing>
{
public:
    virtual ~SGS_RoomEditing() = default;

    // The room controller's edit permission (0 denied).
    virtual int32_t RoomEditing_HasEditPermission(DAB_Node* roomController)
    {
        (void)roomController;
        return 0;
    }
    // The room session's permission to edit the item of the id in the room (0 denied).
    virtual int32_t RoomEditing_MayEditItem(DAB_Node* room, int32_t itemId)
    {
        (void)room;
        (void)itemId;
        return 0;
    }
    // The room applet's editor navigation of the scene owner; null when none.
    virtual SGS_NavigationEdit* RoomEditing_GetNavigationEdit(DAB_Node* ownerApplet)
    {
        (void)ownerApplet;
        return nullptr;
    }
    // The edit controls made for the edit logic, which owns them; null: the logic makes the
    // controls base.
    virtual SGS_NavigationEditControlsBase* RoomEditing_MakeEditControls(SGS_NavigationEdit* editLogic)
    {
        (void)editLogic;
        return nullptr;
    }
    // The room session's drop answers for the room controller node; false without a room session.
    virtual bool RoomEditing_GetDropAnswers(DAB_Node* room, SGS_RoomDropAnswers& out)
    {
        (void)room;
        (void)out;
        return false;
    }
};
