// The go-between of the room edit logic and the main menu's edit buttons: the logic tells it its
// state, it sets the buttons' looks and turns their clicks into the logic's operations. The base
// drives no buttons (every state change answers 0); the windows layer derives the one that does.
// Main thread only.
#pragma once

#include "base/mos_string.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class DAB_Node;
class JSN_Json;
class SGS_NavigationEdit;

class SGS_NavigationEditControlsBase : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGS_NavigationEditControlsBase)

public:
    using Text = MOS_StringT<24, 1>;

    // Control indices.
    enum : int32_t
    {
        CONTROL_EDIT_MODE = 0,
        CONTROL_UNDO = 1,
        CONTROL_REDO = 2,
        CONTROL_PICK_UP = 3,
        CONTROL_REMOVE = 4,
        CONTROL_LINK = 5,
        CONTROL_GRID = 6,
        CONTROL_MAGNET = 7,
        CONTROL_GROUP = 8,
        CONTROL_CONTROL_KEY = 9,
        CONTROL_ALT_KEY = 10,
        CONTROL_AXIS_0 = 11,
        CONTROL_COUNT = 15,
    };
    // Button states.
    enum : int32_t
    {
        STATE_ENABLED = 0,
        STATE_DISABLED = 1,
        STATE_PRESSED = 2,
        STATE_RELEASED = 3,
    };
    static constexpr float kRefreshDelay = 0.01f;

    explicit SGS_NavigationEditControlsBase(SGS_NavigationEdit* editLogic);
    ~SGS_NavigationEditControlsBase() override;

    SGS_NavigationEdit* NavigationEditControls_GetEditLogic() const;

    // The look of one control; the base drives no button and answers 0.
    virtual int32_t NavigationEditControls_SetButtonState(int32_t control, int32_t state);
    // The item shown: pick-up, remove and link enabled by their flags; the item, its meta and the
    // texts are not used here.
    virtual int32_t NavigationEditControls_SetItemActions(int32_t canPickUp, int32_t canRemove,
                                                          int32_t canLink, DAB_Node* item, JSN_Json* meta,
                                                          const Text& visText, const Text& extra);
    int32_t NavigationEditControls_ClearItemActions();
    // Entering edit mode refreshes every button shortly after ("editmode_on" scene timer).
    virtual int32_t NavigationEditControls_OnEditModeChanged(int32_t on);
    virtual void NavigationEditControls_Refresh();
    virtual int32_t NavigationEditControls_UpdateUndoRedoButtons();
    virtual int32_t NavigationEditControls_UpdateSnapButtons();
    virtual int32_t NavigationEditControls_UpdateGroupButton();
    // The logic's notifications while it picks up and puts items; accepted.
    virtual int32_t NavigationEditControls_ItemPicked(int32_t itemId);
    virtual int32_t NavigationEditControls_SetPutState(int32_t state, int32_t allowed);
    // A click on a control; source 2 switches an axis button on. 0 without the edit logic.
    virtual int32_t NavigationEditControls_OnButton(int32_t control, int32_t source);

    int32_t m_SelectionIndex = -1;
    Text m_SelectionTexts[3];

protected:
    RTTI_Reference<SGS_NavigationEdit> m_EditLogic;
};
