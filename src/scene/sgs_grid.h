// The room's grid member "grid": one cell of the room grid (size and counts), the box in which
// things can stand, and the placement grid (with its grid map and height field) that it owns. It
// builds the room's floor from a floor candidate, tiled from copies of a 1 x 1 tile or sampled into
// the height field from the "walk-floor" parts of a room model, shows it once the room's items are
// complete, and takes buddies and inventory items dropped onto it. Main thread only.
#pragma once

#include "base/geo_box.h"
#include "scene/ady_grid.h"
#include "scene/sgs_member.h"

#include <cstdint>

class OS_InputMessage;
class SGS_SceneDragLabel;
class SGS_Visual;

namespace EVS_Tag
{
struct BuddyDropped;
struct ItemDroppedOnTile;
struct GridHeightFieldChanged;
struct GridSizeChanged;
} // namespace EVS_Tag

class SGS_Grid : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_Grid)

public:
    enum : uint32_t
    {
        GS_ITEMS_COMPLETE = 0x1,
        GS_FLOOR_BUILT = 0x2,
        GS_FLOOR_SHOWN = 0x4,
        GS_VOXEL_VIEW = 0x8,
    };

    SGS_Grid();
    ~SGS_Grid() override;

    // Starts the room's grid: simulation, default floor, cells, box (1, 1, 0) + counts x cells,
    // the scene's handlers, and the default floor as candidate once loaded. Counts below 1, cell
    // sizes that are not finite and positive, or a grid map above the voxel grid's limit are
    // refused with a logged error and start nothing (0).
    int32_t Grid_Start(int32_t countX, int32_t countY, float cellX, float cellY, const MOS_StringTemp& floorAsset);
    // The hidden visual "floordefault" below the grid requesting the floor asset; made once.
    void Grid_CreateDefaultFloor(const MOS_StringTemp& floorAsset);
    // Builds the floor from a loaded candidate, then shows it once the room's items are complete
    // (eight times a second).
    void Grid_UpdateFloor();
    // One tile visual "<column>,<row>" per cell of the tile's size; the height field is emptied.
    void Grid_BuildTiledFloor(SGS_Visual* tile);
    // Samples the model's "walk-floor" parts into the height field, eight samples per cell. An empty
    // or non-finite model box, or more samples than a height field holds, is refused with a logged
    // error and keeps the floor there was (0).
    int32_t Grid_BuildHeightField(SGS_Visual* model);
    void Grid_ShowFloor(int32_t show);
    // Room editing: a loaded visual becomes the candidate (hidden), an unloaded one asks for its
    // grid object.
    void Grid_SetFloorCandidate(SGS_Visual* visual);
    // 1 when the loaded, drawable tile visual shows the default floor's asset.
    int32_t Grid_IsDefaultFloorAsset(SGS_Visual* visual);
    // Room editing lets the visual go; the default floor steps in when nothing else would be built.
    void Grid_ReleaseFloor(SGS_Visual* visual);
    // 0 not for the grid, 1 accepted (events fired unless test only), 2 refused.
    int32_t Grid_HandleDrop(SGS_SceneDragLabel* label, SGS_Member* member, int32_t testOnly);

    // Stores the room's cell counts and cell size (the grid map works in eighths of a cell).
    void Grid_SetCells(int32_t countX, int32_t countY, float cellX, float cellY);
    // Box from origin to origin + size. When a corner moved by more than 2^-20 the grid map is rebuilt
    // around it; GridSizeChanged fires either way. A box or cells that are not finite, or a map the
    // grid map refuses, are refused with a logged error, keep the box and the map and fire nothing
    // (0).
    int32_t Grid_SetBox(const MAT_Vector3& origin, const MAT_Vector3& size);
    // The shift that moves the box into the grid box (never below its floor).
    MAT_Vector3 Grid_GetBoxOffset(const GEO_Box& box) const;

    ADY_Grid& Grid_GetPlacementGrid() { return m_Placement; }
    // Grid map 0 brought up to date with the grid's objects.
    ADY_GridMap* Grid_GetUpdatedMap();
    const GEO_Box& Grid_GetBox() const { return m_Box; }
    float Grid_GetCellX() const { return m_CellX; }
    float Grid_GetCellY() const { return m_CellY; }
    int32_t Grid_GetCountX() const { return m_CountX; }
    int32_t Grid_GetCountY() const { return m_CountY; }
    uint32_t Grid_GetState() const { return m_State; }
    void Grid_SetState(uint32_t state) { m_State = state; }
    SGS_Visual* Grid_GetDefaultFloor() const;
    SGS_Visual* Grid_GetFloorCandidate() const;
    SGS_Visual* Grid_GetCurrentFloor() const;
    DAB_Node* Grid_GetTiles() const { return m_Tiles.Get(); }

    void OnMemberTouchedOrDroppedImplementation(const EVS_RecordT<SGS_SceneDragLabel*, SGS_Member*, int32_t>& record);
    void OnSceneCallsPerSecond8Implementation(const EVS_RecordT<>& record);

    EVS_Event1<int32_t, SGS_Grid, EVS_Tag::BuddyDropped> BuddyDropped;
    EVS_Event3<int32_t, MAT_Vector3, MAT_Vector3, SGS_Grid, EVS_Tag::ItemDroppedOnTile> ItemDroppedOnTile;
    EVS_Event0<SGS_Grid, EVS_Tag::GridHeightFieldChanged> GridHeightFieldChanged;
    EVS_Event0<SGS_Grid, EVS_Tag::GridSizeChanged> GridSizeChanged;

    // ---- voxel view ----
    // With the developer switch, Control+Shift+F6 released switches the voxel view (the member
    // named after the grid with "-gridvoxel") on or off.
    void OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record);

private:
    EVS_HandlerTemplate<SGS_Grid> m_KeyboardHandler;
    EVS_HandlerTemplate<SGS_Grid> m_DropHandler;
    EVS_HandlerTemplate<SGS_Grid> m_FloorHandler;
    uint32_t m_State = 0;
    RTTI_Reference<SGS_Visual> m_DefaultFloor;
    RTTI_Reference<SGS_Visual> m_FloorCandidate;
    RTTI_Reference<SGS_Visual> m_CurrentFloor;
    RTTI_Reference<DAB_Node> m_Tiles;
    float m_CellX = 0.0f;
    float m_CellY = 0.0f;
    int32_t m_CountX = 0;
    int32_t m_CountY = 0;
    GEO_Box m_Box;
    // Declared last: destroyed before the handlers and references.
    ADY_Grid m_Placement;
};

// The floor kind of a visual: 3 none or not loaded, 0 no asset or not drawable, 1 a tile, 2 a room
// model.
int32_t SGS_GetFloorKind(SGS_Visual* visual);
// A tile's asset box is 1 x 1 in x and y, each within 0.001.
int32_t SGS_IsFloorTile(SGS_Visual* visual);
