/*
 * Passes state and clicks between the room edit logic and the menu's edit buttons. In one
 * direction, the update methods read undo history, snap options and group state and turn them into
 * SetButtonState calls, which a derived class makes visible. In the other, OnButton maps a control
 * index to an operation of the logic, and after undo, redo, snap and group clicks it also updates
 * related buttons. The logic is held in m_EditLogic, which can be null, so methods that call
 * through it test it first.
 */
#include "scene/navigation/sgs_navigation_edit_controls.h"

#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_timer.h"

RTTI_DEFINE_CLASS(SGS_NavigationEditControlsBase, "SGS_NavigationEditControlsBase", RTTI_Node)

namespace
{
using ControlsRefreshTimer = SGS_SceneTimerCallBack<SGS_NavigationEditControlsBase, int>;

void ControlsOnRefreshTimer(SGS_NavigationEditControlsBase* controls, float, ControlsRefreshTimer*)
{
    controls->NavigationEditControls_Refresh();
}
} // namespace

SGS_NavigationEditControlsBase::SGS_NavigationEditControlsBase(SGS_NavigationEdit* editLogic)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_EditLogic.Reference_Assign(editLogic);
}

SGS_NavigationEditControlsBase::~SGS_NavigationEditControlsBase()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_NavigationEdit* SGS_NavigationEditControlsBase::NavigationEditControls_GetEditLogic() const
{
    return m_EditLogic.Get();
}

// Callers take 0 as failure: the undo/redo and group updates stop after their first call if it
// answers 0, so an override must return nonzero for the second call to happen.
int32_t SGS_NavigationEditControlsBase::NavigationEditControls_SetButtonState(int32_t, int32_t)
{
    return 0;
}

// The results of the three calls are ignored, so this answers 1 even where SetButtonState answers
// 0.
int32_t SGS_NavigationEditControlsBase::NavigationEditControls_SetItemActions(
    int32_t canPickUp, int32_t canRemove, int32_t canLink, DAB_Node*, JSN_Json*, const Text&, const Text&)
{
    NavigationEditControls_SetButtonState(CONTROL_PICK_UP, canPickUp ? STATE_ENABLED : STATE_DISABLED);
    NavigationEditControls_SetButtonState(CONTROL_REMOVE, canRemove ? STATE_ENABLED : STATE_DISABLED);
    NavigationEditControls_SetButtonState(CONTROL_LINK, canLink ? STATE_ENABLED : STATE_DISABLED);
    return 1;
}

// Goes through the virtual SetItemActions, so an override of that has to accept a null item and
// null meta.
int32_t SGS_NavigationEditControlsBase::NavigationEditControls_ClearItemActions()
{
    return NavigationEditControls_SetItemActions(0, 0, 0, nullptr, nullptr, Text(), Text());
}

// Leaving edit mode, or having no scene to run the timer, still answers 1; 0 means only that there
// is no edit logic.
int32_t SGS_NavigationEditControlsBase::NavigationEditControls_OnEditModeChanged(int32_t on)
{
    SGS_NavigationEdit* logic = m_EditLogic.Get();
    if (!logic) return 0;
    if (!on) return 1;
    if (SGS_Scene* scene = logic->Member_GetScene())
        scene->Scene_StartTimer(Text(u"editmode_on"), kRefreshDelay,
                                new ControlsRefreshTimer(this, &ControlsOnRefreshTimer, 0), 1);
    return 1;
}

// Pick-up and link start disabled and stay so until SetItemActions enables them for an item. The
// snap buttons need no edit logic, because their options are read through static functions.
void SGS_NavigationEditControlsBase::NavigationEditControls_Refresh()
{
    if (m_EditLogic.Get()) NavigationEditControls_UpdateUndoRedoButtons();
    NavigationEditControls_SetButtonState(CONTROL_PICK_UP, STATE_DISABLED);
    NavigationEditControls_SetButtonState(CONTROL_LINK, STATE_DISABLED);
    NavigationEditControls_UpdateSnapButtons();
    NavigationEditControls_SetButtonState(CONTROL_CONTROL_KEY, STATE_RELEASED);
    NavigationEditControls_SetButtonState(CONTROL_ALT_KEY, STATE_RELEASED);
}

int32_t SGS_NavigationEditControlsBase::NavigationEditControls_UpdateUndoRedoButtons()
{
    SGS_NavigationEdit* logic = m_EditLogic.Get();
    if (!logic) return 0;
    SGS_NavigationEdit::UndoHistory& history = logic->NavigationEdit_GetUndoHistory();
    const int32_t undo = history.UndoHistory_GetLastUndoKind(nullptr);
    if (!NavigationEditControls_SetButtonState(
            CONTROL_UNDO, undo == SGS_NavigationEdit::STEP_NONE ? STATE_DISABLED : STATE_ENABLED))
        return 0;
    const int32_t redo = history.UndoHistory_GetNextRedoKind(nullptr);
    return NavigationEditControls_SetButtonState(
        CONTROL_REDO, redo == SGS_NavigationEdit::STEP_NONE ? STATE_DISABLED : STATE_ENABLED);
}

int32_t SGS_NavigationEditControlsBase::NavigationEditControls_UpdateSnapButtons()
{
    // Both results are stored before they are combined, so a failure on the grid button does not
    // keep the magnet button from being updated.
    const int32_t grid = NavigationEditControls_SetButtonState(
        CONTROL_GRID, SGS_NavigationEdit::NavigationEdit_IsSnapToGrid() ? STATE_PRESSED : STATE_RELEASED);
    const int32_t item = NavigationEditControls_SetButtonState(
        CONTROL_MAGNET, SGS_NavigationEdit::NavigationEdit_IsSnapToItem() ? STATE_PRESSED : STATE_RELEASED);
    return grid && item ? 1 : 0;
}

// Sends two looks to the same button, in order: state 0 gives released then disabled, 1 enabled
// then released, 2 enabled then pressed. Any other state answers 0 before a look is sent.
int32_t SGS_NavigationEditControlsBase::NavigationEditControls_UpdateGroupButton()
{
    SGS_NavigationEdit* logic = m_EditLogic.Get();
    if (!logic) return 0;
    int32_t first = -1;
    int32_t second = -1;
    switch (logic->NavigationEdit_GetGroupState())
    {
    case 0:
        first = STATE_RELEASED;
        second = STATE_DISABLED;
        break;
    case 1:
        first = STATE_ENABLED;
        second = STATE_RELEASED;
        break;
    case 2:
        first = STATE_ENABLED;
        second = STATE_PRESSED;
        break;
    default:
        return 0;
    }
    if (!NavigationEditControls_SetButtonState(CONTROL_GROUP, first)) return 0;
    return NavigationEditControls_SetButtonState(CONTROL_GROUP, second);
}

int32_t SGS_NavigationEditControlsBase::NavigationEditControls_ItemPicked(int32_t)
{
    return 1;
}

int32_t SGS_NavigationEditControlsBase::NavigationEditControls_SetPutState(int32_t, int32_t)
{
    return 1;
}

int32_t SGS_NavigationEditControlsBase::NavigationEditControls_OnButton(int32_t control, int32_t source)
{
    SGS_NavigationEdit* logic = m_EditLogic.Get();
    if (!logic) return 0;
    // The logic's operations may outlive this object, so the undo and group cases test this
    // reference before they call a method on it again.
    RTTI_Reference<SGS_NavigationEditControlsBase> alive(this);
    switch (control)
    {
    case CONTROL_EDIT_MODE:
        logic->NavigationEdit_SwitchEditMode();
        break;
    case CONTROL_UNDO:
    case CONTROL_REDO:
        logic->NavigationEdit_UndoRedo(control == CONTROL_REDO ? 1 : 0);
        if (alive.Get()) NavigationEditControls_UpdateGroupButton();
        break;
    case CONTROL_PICK_UP:
    case CONTROL_REMOVE:
        logic->NavigationEdit_PickItem();
        break;
    case CONTROL_LINK:
        logic->NavigationEdit_EditItem();
        break;
    case CONTROL_GRID:
        // The clicked option is passed first and its counterpart second; the magnet case swaps
        // them. Both buttons are then updated, since one click can concern both options.
        SGS_NavigationEdit::NavigationEdit_FlipSnapOption(u"snaptogrid", u"snaptoitem");
        NavigationEditControls_UpdateSnapButtons();
        break;
    case CONTROL_MAGNET:
        SGS_NavigationEdit::NavigationEdit_FlipSnapOption(u"snaptoitem", u"snaptogrid");
        NavigationEditControls_UpdateSnapButtons();
        break;
    case CONTROL_GROUP:
        switch (logic->NavigationEdit_GetGroupState())
        {
        case 1:
            logic->NavigationEdit_GroupSelection();
            break;
        case 2:
            logic->NavigationEdit_UngroupSelection(0);
            break;
        default:
            break;
        }
        if (alive.Get()) NavigationEditControls_UpdateGroupButton();
        break;
    case CONTROL_CONTROL_KEY:
        logic->NavigationEdit_ToggleLift();
        break;
    case CONTROL_ALT_KEY:
        logic->NavigationEdit_ToggleBoxGizmo();
        break;
    case CONTROL_AXIS_0:
    case CONTROL_AXIS_0 + 1:
    case CONTROL_AXIS_0 + 2:
    case CONTROL_AXIS_0 + 3:
        // Control 13 becomes axis 2, and source 2 becomes 1 while any other source becomes 0.
        logic->NavigationEdit_SetAxisButton(control - CONTROL_AXIS_0, source == 2 ? 1 : 0);
        break;
    default:
        break;
    }
    // An unknown control also ends here and answers 1.
    return 1;
}
