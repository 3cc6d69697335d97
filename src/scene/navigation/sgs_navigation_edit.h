// The room edit logic: while the room is in edit mode it turns the room owner's clicks and keys into
// selections of items, their groups, an undo history, item pick-ups and the moves sent to the room
// server. The edit controls of the main menu show its state. Drags, lifts, nudges, snapping and the
// gizmo's parts come with their own operations. Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "base/mat_coordinate_system.h"
#include "base/mat_matrix3.h"
#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "base/sort_function.h"
#include "scene/sgs_member.h"
#include "scene/sgs_scene_pick.h"

#include <cstdint>
#include <memory>
#include <vector>

class DAB_Node;
class OS_InputMessage;
class SGS_Grid;
class SGS_NavigationEditControlsBase;
class SGS_RoomSession;
class SGS_Scene;
class SGS_Visual;
class SGS_VisualItem;

namespace EVS_Tag
{
struct PickedVisualChanged;
struct InsertGroup;
struct RemoveGroup;
struct CreateGroup;
struct DeleteGroup;
} // namespace EVS_Tag

// Fits an item's rotation to a surface normal: turned about a cross axis when the up axis is more
// than the cone away from the normal, else turned about the normal to stay closest to the start.
class OrientationTransformer : public SORT::Function
{
public:
    float Function_Evaluate(float t) override;
    static MAT_Matrix3 OrientationTransformer_Align(float cone, const MAT_Matrix3& start, int32_t upAxis,
                                                    const MAT_Vector3& normal);

    int32_t m_Mode = 0;
    MAT_Vector3 m_UpRow{0.0f, 0.0f, 1.0f};
    int32_t m_UpAxis = 2;
    MAT_Vector3 m_Normal{0.0f, 0.0f, 1.0f};
    MAT_Vector3 m_TurnAxis{0.0f, 0.0f, 0.0f};
    int32_t m_OtherAxis = 0;
    MAT_Vector3 m_OtherRow{0.0f, 0.0f, 0.0f};
    MAT_Matrix3 m_TargetFrame = MAT_Matrix3::GetStaticIdentity();
};

class SGS_NavigationEdit : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_NavigationEdit)

public:
    using Text = MOS_StringT<24, 1>;

    enum DRAG_MODE : int32_t
    {
        DM_FLOOR_PLANE = 0,
        DM_LIFT = 1,
        DM_SNAP_TO_ITEM = 2,
        DM_NO_PLANE = 3,
    };
    enum : uint32_t
    {
        EF_CONTROL = 0x1,
        EF_ALT = 0x2,
        EF_GIZMO_BUILT = 0x4,
        EF_BOX_GIZMO = 0x8,
        EF_LIFT = 0x10,
        EF_AXIS_0 = 0x20, // axis buttons 0 to 3: 0x20 << axis
        EF_DRAG_ARMED = 0x200,
    };
    // What a press or release hit.
    enum HIT_KIND : int32_t
    {
        HK_NOTHING = 0,
        HK_WINDOW = 1,
        HK_NOT_EDITABLE = 2,
        HK_FLOOR = 3,
        HK_RING = 4,
        HK_GIZMO = 5,
        HK_ITEM = 6,
        HK_NONE_YET = 7,
    };
    // Steps of the undo history.
    enum STEP_KIND : int32_t
    {
        STEP_ADD = 1,
        STEP_SELECT_ALONE = 2,
        STEP_DESELECT = 3,
        STEP_CLEAR = 4,
        STEP_MOVE = 5,
        STEP_GROUP = 6,
        STEP_UNGROUP = 7,
        STEP_NONE = 8,
    };
    // Colours of the selection.
    enum COLOR_MODE : int32_t
    {
        CM_NONE = 0,
        CM_SELECTED = 1,
        CM_DRAGGED = 2,
        CM_BLOCKED = 3,
        CM_GROUPED = 4,
    };
    enum : int32_t
    {
        GIZMO_HIDDEN = 6,
        kGizmoParts = 22,
    };
    static constexpr float kNever = 1.7014117e38f;
    static constexpr float kUnset = 3.4028235e38f;
    // Duration of the bodies' move to a placement the undo history or the server queue gives.
    static constexpr float kMoveDuration = 0.15f;

    // One record of the undo history; kind is nonzero on the first record of a step only.
    struct UndoRecord
    {
        int32_t kind = 0;
        RTTI_Reference<SGS_Visual> visual;
        MAT_CoordinateSystem before = MAT_CoordinateSystem::GetStaticIdentity();
        MAT_CoordinateSystem after = MAT_CoordinateSystem::GetStaticIdentity();
    };
    // A record taken out of the history: the visual and the placement of the direction.
    struct TakenRecord
    {
        SGS_Visual* visual = nullptr;
        MAT_CoordinateSystem placement;
    };

    // The edit steps, kept for the room's life; records before position are done, those from
    // position to the end can be redone.
    struct UndoHistory
    {
        std::vector<std::unique_ptr<UndoRecord>> records;
        int32_t position = 0;
        int32_t pendingKind = STEP_NONE;
        int32_t recording = 0;
        int32_t suppression = 0;

        int32_t UndoHistory_GetEnd() const { return static_cast<int32_t>(records.size()); }
        void UndoHistory_BeginStep(int32_t kind);
        void UndoHistory_EndStep();
        void UndoHistory_Record(SGS_Visual* visual, const MAT_CoordinateSystem& before,
                                const MAT_CoordinateSystem& after);
        // Drops the records of deleted visuals; a dropped step start hands its kind on.
        void UndoHistory_Purge();
        // The records of [first, first + count) with their before (which 0) or after placements.
        void UndoHistory_Take(int32_t which, int32_t first, int32_t count, std::vector<TakenRecord>* out);
        // The kind undo or redo would take (8 for none); with out the records are taken and the
        // position moves.
        int32_t UndoHistory_GetLastUndoKind(std::vector<TakenRecord>* out);
        int32_t UndoHistory_GetNextRedoKind(std::vector<TakenRecord>* out);
    };

    // The items being edited: which one is picked, their colours and start placements, and the
    // steps they take into the undo history.
    class VisualSet : public RTTI_Node
    {
        RTTI_DECLARE_CLASS(VisualSet)

    public:
        struct Slot
        {
            int32_t order = 0;
            RTTI_Reference<SGS_Visual> visual;
            int32_t itemId = -1;
            MAT_CoordinateSystem start = MAT_CoordinateSystem::GetStaticIdentity();
            MAT_Vector3 current{0.0f, 0.0f, 0.0f};
        };
        struct ServerMove
        {
            int32_t itemId = -1;
            MAT_CoordinateSystem placement;
        };

        VisualSet(SGS_NavigationEdit* owner, UndoHistory* history);
        ~VisualSet() override;

        int32_t VisualSet_Select(SGS_Visual* visual, int32_t exclusive);
        int32_t VisualSet_Deselect(SGS_Visual* visual);
        void VisualSet_Clear();
        int32_t VisualSet_ReleaseFloors();
        SGS_Visual* VisualSet_GetPickedVisual() const;
        // The picked slot's index; -1 when nothing is picked.
        int32_t VisualSet_FindPicked() const;
        int32_t VisualSet_CountVisuals() const;
        int32_t VisualSet_IsSelected(const SGS_Visual* visual) const;
        // The selected visuals in slot order.
        std::vector<SGS_Visual*> VisualSet_GetVisuals() const;
        void VisualSet_SetColorMode(int32_t mode);
        int32_t VisualSet_GetColorMode() const { return m_ColorMode; }
        void VisualSet_SetItemColor(int32_t slot, int32_t mode);
        void VisualSet_StoreStartTransforms();
        int32_t VisualSet_KeepInsideRoom();
        int32_t VisualSet_ApplyToSelection(const MAT_Vector3* position, const MAT_Matrix3* rotation);
        int32_t VisualSet_CommitMove(DAB_Node* room);
        void VisualSet_QueueServerMove(int32_t itemId, const MAT_CoordinateSystem& placement);
        int32_t VisualSet_FlushServerMoves(DAB_Node* room);
        void VisualSet_SendItemMove(SGS_Visual* visual, const MAT_CoordinateSystem& placement, float duration,
                                    DAB_Node* room, int32_t itemId);
        void VisualSet_UndoRedo(DAB_Node* room, int32_t direction);
        int32_t VisualSet_GetSelectionCounter() const { return m_Counter; }
        // Moves the counter on so that no item is picked until the next selection.
        void VisualSet_IncrementSelectionCounter() { ++m_Counter; }
        const std::vector<std::unique_ptr<Slot>>& VisualSet_GetSlots() const { return m_Slots; }

        EVS_Event1<SGS_Visual*, VisualSet, EVS_Tag::PickedVisualChanged> PickedVisualChanged;
        EVS_Event2<SGS_Visual*, int32_t, VisualSet, EVS_Tag::InsertGroup> InsertGroup;
        EVS_Event1<SGS_Visual*, VisualSet, EVS_Tag::RemoveGroup> RemoveGroup;
        EVS_Event0<VisualSet, EVS_Tag::CreateGroup> CreateGroup;
        EVS_Event0<VisualSet, EVS_Tag::DeleteGroup> DeleteGroup;

        // Remembers the picked visual on the outermost entry and fires PickedVisualChanged on its
        // exit when the picked visual changed.
        class Guard
        {
        public:
            explicit Guard(VisualSet* set);
            ~Guard();
            Guard(const Guard&) = delete;
            Guard& operator=(const Guard&) = delete;

        private:
            VisualSet* m_Set;
            RTTI_Reference<SGS_Visual> m_Before;
            bool m_Outermost = false;
        };

    private:
        void VisualSet_RecordAll(int32_t kind, SGS_Visual* extra);
        void VisualSet_ClearSuppressed();
        void VisualSet_Colour(SGS_Visual* visual, int32_t mode) const;

        RTTI_Reference<SGS_NavigationEdit> m_Owner;
        std::vector<std::unique_ptr<Slot>> m_Slots;
        std::vector<ServerMove> m_ServerMoves;
        int32_t m_ColorMode = CM_NONE;
        int32_t m_Counter = 0;
        UndoHistory* m_History;
    };

    // A client-side group: its members are visuals or groups (by id).
    struct GroupMember
    {
        int32_t kind = 0; // 0 a visual, 1 a group
        RTTI_Reference<SGS_Visual> visual;
        int32_t groupId = 0;
    };
    struct Group
    {
        int32_t id = 0;
        int32_t parentId = 0;
        std::vector<std::unique_ptr<GroupMember>> members;
    };
    struct PendingMove
    {
        int32_t itemId = -1;
        MAT_CoordinateSystem placement;
    };

    SGS_NavigationEdit();
    ~SGS_NavigationEdit() override;

    // ---- the room applet's calls ----
    // Once the room is entered: simulation, the controls, the grid and the scene's ticks. The main
    // menu window is kept (null: none).
    void NavigationEdit_Start(DAB_Node* mainMenu);
    // Into or out of edit mode; nothing without the room's edit permission.
    void NavigationEdit_SwitchEditMode();
    void NavigationEdit_PickItem();
    void NavigationEdit_EditItem();
    void NavigationEdit_PlaceItemVisual(SGS_Visual* visual, const MAT_CoordinateSystem& placement);
    void NavigationEdit_RemoveItemVisual(SGS_Visual* visual);

    // ---- hits and pointer ----
    int32_t NavigationEdit_ClassifyHit(SGS_Member* member);
    // Whether room editing may act on the visual (a scene in edit mode and the room's rights).
    static int32_t NavigationEdit_IsEditable(SGS_Member* visual);
    void NavigationEdit_HandlePointer(SGS_Member* member, int32_t extra, int32_t pressed);
    void NavigationEdit_ArmDrag(SGS_Visual* target, int32_t pressed);
    void NavigationEdit_PollModifierKeys();
    void NavigationEdit_HandleKey(const OS_InputMessage* message);

    // ---- item information ----
    void NavigationEdit_SelectItem();
    void NavigationEdit_ClearItemInfo();

    // ---- groups and undo ----
    void NavigationEdit_GroupSelection();
    void NavigationEdit_UngroupSelection(int32_t id);
    void NavigationEdit_SelectGroup(int32_t id, int32_t exclusive, SGS_Visual* visual);
    void NavigationEdit_DeselectGroup(int32_t id, SGS_Visual* keep);
    int32_t NavigationEdit_GetTopGroupId(SGS_Visual* visual) const;
    // The group the visual itself belongs to; 0 when none.
    int32_t NavigationEdit_GetGroupIdOf(const SGS_Visual* visual) const;
    // 0 fewer than two selected, 1 may group, 2 may ungroup.
    int32_t NavigationEdit_GetGroupState() const;
    void NavigationEdit_UndoRedo(int32_t direction);
    const Group* NavigationEdit_FindGroup(int32_t id) const;
    int32_t NavigationEdit_CountGroups() const { return static_cast<int32_t>(m_Groups.size()); }

    // ---- moves ----
    int32_t NavigationEdit_CommitMove();
    int32_t NavigationEdit_CommitPosition();
    void NavigationEdit_SendPendingMoves();
    int32_t NavigationEdit_CountPendingMoves() const { return static_cast<int32_t>(m_PendingMoves.size()); }
    // Queues the item's placement for the next send, replacing one of the same item.
    void NavigationEdit_QueuePendingMove(int32_t itemId, const MAT_CoordinateSystem& placement);
    float NavigationEdit_GetNextSendTime() const { return m_NextSendTime; }
    void NavigationEdit_ToggleLift();
    // Drags of the picked item and the selection (transitions 1 begin, 2 continue, 3 end).
    void NavigationEdit_DragSelection(SGS_Member* member, int32_t transition, int32_t button);
    // One step along the room axis closest to the view (dz: the height only).
    void NavigationEdit_NudgeSelection(float dx, float dy, float dz);
    // Phases 1 begin, 2 over a point, 3 end of a dragged inventory item's put.
    void NavigationEdit_PutDrag(int32_t phase);
    // 1 when the dragged item may be put at the point under the pointer (written to out).
    int32_t NavigationEdit_GetDragItemHitPosition(MAT_Vector3& out);
    // The put preview and marker visuals the controls' side makes for a dragged item.
    void NavigationEdit_SetPutVisuals(SGS_Visual* preview, SGS_Visual* marker);
    int32_t NavigationEdit_IsPutDragActive() const { return m_PutDragActive; }
    // The drag mode the flags, the hit, Control and the options give now.
    int32_t NavigationEdit_GetDragMode() const;
    // With strict 1 nothing begins when the pointer's ray misses the picked item.
    int32_t NavigationEdit_BeginMove(int32_t strict);
    int32_t NavigationEdit_MoveOnPlane();
    int32_t NavigationEdit_BeginTurn();
    int32_t NavigationEdit_Turn(MAT_Matrix3& out);
    // Onto the surface of the nearest other item under the pointer; 0 when there is none.
    int32_t NavigationEdit_SnapToItem();
    // Row 0 of the logic's own "snappos" / "snaprot"; (0, 0, 0) when missing.
    MAT_Vector3 NavigationEdit_GetSnapStep(const char16_t* name) const;
    // v rounded to a multiple of the step; unchanged for a step within 2^-20 of 0.
    static float NavigationEdit_RoundToStep(float v, float step);
    const MAT_Vector3& NavigationEdit_GetDragPosition() const { return m_DragPosition; }
    const MAT_Matrix3& NavigationEdit_GetDragRotation() const { return m_DragRotation; }
    const MAT_Vector3& NavigationEdit_GetSurfaceNormal() const { return m_SurfaceNormal; }

    // ---- gizmo ----
    void NavigationEdit_SetGizmoMode(int32_t mode);
    void NavigationEdit_ToggleBoxGizmo();
    void NavigationEdit_SetAxisButton(int32_t axis, int32_t held);
    void NavigationEdit_BuildGizmo();
    void NavigationEdit_PlaceGizmo();
    void NavigationEdit_PlaceSigns();

    // ---- snapping options ----
    // Row 0 of the options' "snaptogrid" / "snaptoitem"; 0 when missing or not an integer.
    static int32_t NavigationEdit_IsSnapToGrid();
    static int32_t NavigationEdit_IsSnapToItem();
    // Flips the option; when it is now on, the other one goes off (the controls' buttons).
    static void NavigationEdit_FlipSnapOption(const char16_t* name, const char16_t* other);

    // ---- state ----
    int32_t NavigationEdit_GetCurrentDragMode() const { return m_DragMode; }
    uint32_t NavigationEdit_GetEditFlags() const { return m_EditFlags; }
    int32_t NavigationEdit_GetGizmoMode() const { return m_GizmoMode; }
    int32_t NavigationEdit_GetHitKind() const { return m_HitKind; }
    int32_t NavigationEdit_GetGizmoHandle() const { return m_GizmoHandle; }
    SGS_Visual* NavigationEdit_GetPickedVisual() const { return m_VisualSet->VisualSet_GetPickedVisual(); }
    VisualSet& NavigationEdit_GetVisualSet() { return *m_VisualSet; }
    const VisualSet& NavigationEdit_GetVisualSet() const { return *m_VisualSet; }
    UndoHistory& NavigationEdit_GetUndoHistory() { return m_UndoHistory; }
    SGS_NavigationEditControlsBase* NavigationEdit_GetControls() const;
    SGS_Visual* NavigationEdit_GetGizmoPart(int32_t i) const;
    // The own user's role; -1 when unknown.
    static int32_t NavigationEdit_GetOwnRole();

    // ---- handlers ----
    void
    OnMouseDraggedImplementation(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, SGS_Member::STATE_TRANSITION,
                                                   MAT_Vector2, MAT_Vector2, MAT_Vector2>& record);
    void OnGesturePanImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnMemberPickedImplementation(
        const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnMemberSelectedImplementation(
        const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnMemberDraggedImplementation(
        const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnItemAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnPickedVisualChangedImplementation(const EVS_RecordT<SGS_Visual*>& record);
    void OnInsertGroupImplementation(const EVS_RecordT<SGS_Visual*, int32_t>& record);
    void OnRemoveGroupImplementation(const EVS_RecordT<SGS_Visual*>& record);
    void OnCreateGroupImplementation(const EVS_RecordT<>& record);
    void OnDeleteGroupImplementation(const EVS_RecordT<>& record);
    void OnSimulationImplementation(const EVS_RecordT<>& record);
    void OnQuarterSecondImplementation(const EVS_RecordT<>& record);
    void OnItemMetaTextChangedImplementation(const EVS_RecordT<>& record);
    void OnGridHeightFieldChangedImplementation(const EVS_RecordT<>& record);

private:
    enum : int32_t
    {
        H_MOUSE_DRAGGED,
        H_GESTURE_PAN,
        H_MEMBER_PICKED,
        H_MEMBER_SELECTED,
        H_MEMBER_DRAGGED,
        H_KEYBOARD,
        H_ITEM_ASSET,
        H_PICKED_VISUAL,
        H_INSERT_GROUP,
        H_REMOVE_GROUP,
        H_CREATE_GROUP,
        H_DELETE_GROUP,
        H_SIMULATION,
        H_QUARTER_SECOND,
        H_ITEM_INFORMATION,
        H_GRID_HEIGHT,
        H_COUNT,
    };

    SGS_Scene* NavigationEdit_GetScene() const { return Member_GetScene(); }
    DAB_Node* NavigationEdit_GetRoomNode() const;
    SGS_RoomSession* NavigationEdit_GetRoomSession() const;
    void NavigationEdit_ConnectEditHandlers();
    void NavigationEdit_DisconnectEditHandlers();
    Group* NavigationEdit_GetGroup(int32_t id);
    void NavigationEdit_DissolveGroup(int32_t id);
    // The item the visual shows when it is a placed item of the presence data; null otherwise.
    static SGS_VisualItem* NavigationEdit_GetPlacedItem(SGS_Visual* visual, int32_t logMissing);
    // A pick (pressed 1) or selection (0) of the member entered or repeated, by its button.
    void NavigationEdit_HandlePick(SGS_Member* member, int32_t transition, int32_t button, int32_t pressed);
    // The picked item of a scene in edit mode; null, with a warning of what is missing, otherwise.
    SGS_VisualItem* NavigationEdit_GetActedItem(const char* method, const char16_t* noObject,
                                                SGS_Visual*& visual);
    static int32_t NavigationEdit_HasNpcPrivilege(SGS_Visual* visual);
    // Gizmo part index: the scene's visual named by the prefix and the index, reset and hidden.
    SGS_Visual* NavigationEdit_MakeGizmoPart(int32_t index, const char16_t* prefix,
                                             const MOS_StringTemp& mesh, int32_t marked);
    void NavigationEdit_ItemMoves(std::vector<TakenRecord>& taken);

    EVS_HandlerTemplate<SGS_NavigationEdit> m_Handlers[H_COUNT];
    RTTI_Reference<DAB_Node> m_MainMenu;
    uint32_t m_EditFlags = 0;
    RTTI_Reference<SGS_NavigationEditControlsBase> m_Controls;
    RTTI_Reference<SGS_Grid> m_Grid;
    UndoHistory m_UndoHistory;
    std::unique_ptr<VisualSet> m_VisualSet;
    int32_t m_HitKind = HK_NONE_YET;
    int32_t m_DragMode = DM_NO_PLANE;
    int32_t m_UpAxis = 2;
    MAT_Vector3 m_HitPoint{0.0f, 0.0f, 0.0f};
    // Turn drags: the pointer where the last step was taken and the handle's base value.
    MAT_Vector3 m_TurnPointer{0.0f, 0.0f, 0.0f};
    float m_HandleBase = kUnset;
    // Move drags.
    MAT_Matrix3 m_DragStartRotation = MAT_Matrix3::GetStaticIdentity();
    MAT_Vector3 m_DragPosition{0.0f, 0.0f, 0.0f};
    MAT_Matrix3 m_DragRotation = MAT_Matrix3::GetStaticIdentity();
    MAT_Vector3 m_SurfaceNormal{0.0f, 0.0f, 1.0f};
    MAT_Vector3 m_GrabOffset{0.0f, 0.0f, 0.0f};
    MAT_Vector3 m_PlaneNormal{0.0f, 0.0f, 1.0f};
    float m_PlaneDistance = 0.0f;
    MAT_Matrix3 m_TurnMatrix = MAT_Matrix3::GetStaticIdentity();
    RTTI_Reference<SGS_Visual> m_GizmoParts[kGizmoParts];
    RTTI_Reference<SGS_Visual> m_PutPreview;
    RTTI_Reference<SGS_Visual> m_PutMarker;
    int32_t m_GizmoHandle = -1;
    int32_t m_GizmoMode = GIZMO_HIDDEN;
    int32_t m_NextGroupId = 1;
    std::vector<std::unique_ptr<Group>> m_Groups;
    std::vector<PendingMove> m_PendingMoves;
    size_t m_PendingSearchStart = 0;
    float m_NextSendTime = kNever;
    int32_t m_PutDragActive = 0;
};
