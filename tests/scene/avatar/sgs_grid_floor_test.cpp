// The room's floor over real visuals served by the loopback host: which visual is a tile, the default
// floor and its candidate, the tiled floor, the floor sampled from a room model's "walk-floor"
// parts, drops of buddies and inventory items, and room data that must be refused.
#include "scene/sgs_grid.h"

#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "presence/sgd_user.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_roster.h"
#include "runtime/int_show_hide.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/visual_world.h"
#include "scene/sgs_debug_voxel.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_scene_window.h"
#include "support/presence_view_stand_in.h"
#include "support/room_editing_stand_in.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

namespace
{
// A flat rectangle of a material facing up.
struct FloorQuad
{
    // Index into the names FloorMesh writes, so 0 gives "walk-floor" and 1 gives "stone". The
    // index goes unchecked into each triangle's M entry, and FloorMesh writes exactly two
    // materials.
    int material;
    float x0, y0, x1, y1, z;
};

// A text mesh of the quads; material 0 "walk-floor", 1 "stone".
std::string FloorMesh(const std::vector<FloorQuad>& quads)
{
    std::ostringstream t;
    t << "[Mesh]\n{\nVersion = 4\n}\n[Material]\n{\n";
    const char* names[] = {"walk-floor", "stone"};
    for (int i = 0; i < 2; ++i)
        t << "[Material" << i << "]\n{\n[Base]\n{\nMaterialName = \"" << names[i] << "\"\n}\n}\n";
    t << "}\n[Vertex]\n{\n";
    // Vertex and triangle numbers run on over all quads, because the sections V0, V1 and T0, T1
    // are numbered for the whole mesh and not per quad.
    int v = 0;
    for (const FloorQuad& q : quads)
    {
        // The corners go counter-clockwise seen from above. Quads share no vertices, so
        // neighbouring quads may lie at different heights, as the floor and the step do.
        const float corners[4][2] = {{q.x0, q.y0}, {q.x1, q.y0}, {q.x1, q.y1}, {q.x0, q.y1}};
        for (const auto& c : corners)
            t << "[V" << v++ << "]\n{\nP = " << c[0] << "," << c[1] << "," << q.z << "\nN = 0.0,0.0,1.0\n}\n";
    }
    t << "}\n[Triangle]\n{\n";
    int n = 0;
    for (size_t i = 0; i < quads.size(); ++i)
    {
        // First vertex of this quad, four being written for each. Quad 1 owns the vertices 4 to 7,
        // which gives the triangles 4, 6, 5 and 4, 7, 6. This holds only while the vertex loop
        // above writes four corners in the same quad order.
        const int b = int(i) * 4;
        const int tri[2][3] = {{b, b + 2, b + 1}, {b, b + 3, b + 2}}; // drawn from above
        for (const auto& k : tri)
            t << "[T" << n++ << "]\n{\nV0 = " << k[0] << "\nV1 = " << k[1] << "\nV2 = " << k[2]
              << "\nM = " << quads[i].material << "\nG = 0\n}\n";
    }
    t << "}\n";
    return t.str();
}

// A room of 10 x 8 centred on its origin: floor at 0.2 with a hole of about 2 x 2 left of the
// centre, a step at 0.7 for x >= 1, and a stone roof at 3 over all of it.
std::string FloorRoomMesh()
{
    // The first four quads leave the hole open: strips left and right of it and pieces below and
    // above it, all at 0.2. The hole spans x -3.05 to -0.95 and y -1.05 to 1.05, so 2.1 x 2.1.
    // With the model centred at (6, 5) it lies at x 2.95 to 5.05 and y 3.95 to 6.05, and the step
    // begins at x 7. The samples and walk checks of the modelled floor test rest on these numbers.
    return FloorMesh({{0, -5.0f, -4.0f, -3.05f, 4.0f, 0.2f},
                      {0, -0.95f, -4.0f, 1.0f, 4.0f, 0.2f},
                      {0, -3.05f, -4.0f, -0.95f, -1.05f, 0.2f},
                      {0, -3.05f, 1.05f, -0.95f, 4.0f, 0.2f},
                      {0, 1.0f, -4.0f, 5.0f, 4.0f, 0.7f},
                      {1, -5.0f, -4.0f, 5.0f, 4.0f, 3.0f}});
}

// What the floor's events carried.
class FloorGridTrace : public RTTI_Node
{
    // The trace is an RTTI node because it is the receiver handed to EVS_Connect.
    RTTI_DECLARE_CLASS_INLINE(FloorGridTrace, "FloorGridTrace", RTTI_Node)

public:
    // Connects one handler slot per event, so a further event needs its own slot in m_Handlers.
    // The trace is a local of the test and is declared after the grid is made.
    void Watch(SGS_Grid* grid)
    {
        EVS_Connect(grid->BuddyDropped, grid, this, m_Handlers[0], &FloorGridTrace::OnBuddy);
        EVS_Connect(grid->ItemDroppedOnTile, grid, this, m_Handlers[1], &FloorGridTrace::OnItem);
        EVS_Connect(grid->GridHeightFieldChanged, grid, this, m_Handlers[2], &FloorGridTrace::OnField);
    }
    void OnBuddy(const EVS_RecordT<int32_t>& r) { m_Events.push_back("buddy " + std::to_string(r.Arg<0>())); }
    void OnItem(const EVS_RecordT<int32_t, MAT_Vector3, MAT_Vector3>& r)
    {
        m_Events.push_back("item " + std::to_string(r.Arg<0>()));
        m_Position = r.Arg<1>();
        m_Rotation = r.Arg<2>();
    }
    void OnField(const EVS_RecordT<>&) { m_Events.push_back("field"); }
    // Hands over the events gathered since the last call and leaves the list empty, so that each
    // check sees its own events. m_Position and m_Rotation are not reset and keep the values of
    // the last item event.
    std::vector<std::string> Take() { return std::exchange(m_Events, {}); }

    std::vector<std::string> m_Events;
    MAT_Vector3 m_Position{0, 0, 0};
    MAT_Vector3 m_Rotation{0, 0, 0};
    EVS_HandlerTemplate<FloorGridTrace> m_Handlers[3];
};

// A drag label of a kind and id that keeps its drop icon.
class FloorDragLabel : public SGS_SceneDragLabel
{
public:
    void DragLabel_Start() override {}
    int32_t DragLabel_Fill(SGS_DragItem*) override { return 0; }
    int32_t DragLabel_GetKind() const override { return m_Kind; }
    int32_t DragLabel_GetId() const override { return m_Id; }
    void DragLabel_SetDropIcon(int32_t allowed) override { m_Icon = allowed; }

    int32_t m_Kind = 0;
    int32_t m_Id = 0;
    // -1 means that nobody has set an icon since the test last reset it, which keeps "left alone"
    // apart from "refused" (0).
    int32_t m_Icon = -1;
};

// World of the floor tests: it serves flat tiles and room meshes, makes a grid with its tiles node
// and loads floor visuals. Tests that need presence data or room editing fill the hooks
// themselves, and tear-down empties them.
class FloorWorld : public VisualWorld
{
protected:
    TST_RoomEditing m_Editing;

    void TearDown() override
    {
        // The hooks go first. Some of them are lambdas that capture locals of a test body by
        // reference, which are gone by now, and the presence view is reached through a global
        // function, so its hooks would otherwise outlast the test.
        m_Editing.dropAnswers = nullptr;
        TST_GetPresenceView().findBuddy = nullptr;
        TST_GetPresenceView().findInventoryItem = nullptr;
        VisualWorld::TearDown();
    }

    // The grid "grid" with its "tiles" node.
    SGS_Grid* MakeGrid(SGS_Scene* scene = nullptr)
    {
        if (!scene) scene = m_Scene;
        SGS_Grid* grid = scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0);
        // The grid builds its tiles below this node, and Tile() looks them up there, so it must be
        // in place before a floor is built.
        if (grid) grid->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"tiles", 0));
        return grid;
    }
    void ServeTile(const std::string& name, float w, float d)
    {
        // One "walk-floor" quad from (0, 0) to (w, d) at height 0. The size decides whether the
        // asset counts as a tile or as a room model.
        Serve(name, {{"m.msh", FloorMesh({{0, 0.0f, 0.0f, w, d, 0.0f}})}});
    }
    // A floor visual of the asset, loaded and drawable.
    SGS_Visual* LoadFloorVisual(const char16_t* name, const char16_t* asset)
    {
        SGS_Visual* v = MakeVisual(name);
        if (!v) return nullptr;
        v->Visual_Reset(SGS_Visual::VK_FLOOR, 1);
        // The visual needs a place before the wait below can end: a loaded visual without a
        // position cannot be drawn, as the test of the floor kinds shows.
        v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        v->Visual_RequestAsset(MOS_StringTemp(asset), 0, 4, 0);
        // These are EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns
        // a value. After a failed load the caller still gets the visual, with the failure
        // recorded.
        EXPECT_TRUE(LoadFor(v));
        EXPECT_TRUE(FrameUntil([&] { return v->Visual_CanBeRendered() != 0; }));
        return v;
    }
    // Frames until the grid's eighth-of-a-second call has built the floor.
    bool BuildFloor(SGS_Grid* grid)
    {
        // A build shows by the candidate being taken. The condition also holds when no candidate
        // was set, so callers check Grid_GetCurrentFloor afterwards to learn what was built.
        return FrameUntil([&] { return grid->Grid_GetFloorCandidate() == nullptr; }, 100);
    }
    SGS_Visual* Tile(SGS_Grid* grid, const char16_t* name)
    {
        // Tiles are named "column,row", for example u"2,1". The search runs in m_Scene, so it does
        // not serve a grid made in another scene. The result is null where there is no such tile.
        return m_Scene->FindMember<SGS_Visual>(MOS_StringTemp(name), grid->Grid_GetTiles());
    }
};

// Whether the member's last show or hide asked to hide it.
bool FloorAskedHidden(SGS_Visual* v)
{
    // The newest request wins, so the order matters: first the flags for a show or hide still
    // waiting in the visual, then the request pending in its show/hide member, and last the state
    // that member has reached. Asking the state first would report a visual as shown although a
    // hide is already on its way.
    const uint32_t flags = v->Visual_GetFlags();
    if (flags & SGS_Visual::VF_HIDE_PENDING) return true;
    if (flags & SGS_Visual::VF_SHOW_PENDING) return false;
    const INT_ShowHide* sh = v->Member_FindShowHide();
    // Without flags and without a show/hide member nothing has asked to hide the visual, so it
    // counts as shown.
    if (!sh) return false;
    // Kind 1 is a pending hide. Kind 2 is passed over as no request, so that the state below
    // decides.
    if (sh->ShowHide_GetPending().kind != 2) return sh->ShowHide_GetPending().kind == 1;
    // A hide still running counts like a finished one, since the question is what was asked for
    // and not what can be seen.
    return sh->ShowHide_GetState() == INT_ShowHide::HIDING || sh->ShowHide_GetState() == INT_ShowHide::HIDDEN;
}

bool FloorLogHas(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

std::u16string FloorDecimal(int32_t n)
{
    // Widening char by char is enough, because std::to_string gives only ASCII digits and a minus
    // sign.
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

void FloorExpectNear(const MAT_Vector3& a, const MAT_Vector3& b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

// Takes visuals through the answers of SGS_GetFloorKind: 3 for null or not yet loaded, 0 for
// loaded but not drawable, then 1 for a tile or 2 for a room model. A tile is about 1 x 1: sides
// of 1.0005 and 0.9995 pass, while 1.002 or 0.998 on one side alone makes a model.
TEST_F(FloorWorld, TheFloorKindTellsTilesFromRoomModels)
{
    struct Case
    {
        const char* asset;
        float w, d;
        int32_t kind;
    } cases[] = {{"tile-a", 1.0005f, 0.9995f, 1},
                 {"tile-b", 1.0f, 1.0f, 1},
                 {"tile-c", 1.002f, 1.0f, 2},
                 {"tile-d", 1.0f, 0.998f, 2}};
    EXPECT_EQ(SGS_GetFloorKind(nullptr), 3);
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.asset);
        ServeTile(c.asset, c.w, c.d);
        const std::u16string asset(c.asset, c.asset + std::strlen(c.asset));
        // Gives the names v0 to v3. The single character holds for up to ten cases.
        const std::u16string name = u"v" + std::u16string(1, char16_t(u'0' + n++));
        SGS_Visual* v = MakeVisual(name.c_str());
        ASSERT_NE(v, nullptr);
        v->Visual_Reset(SGS_Visual::VK_FLOOR, 1);
        v->Visual_RequestAsset(MOS_StringTemp(asset.c_str()), 0, 4, 0);
        EXPECT_EQ(SGS_GetFloorKind(v), 3);
        // Loaded but not drawable while it has no place.
        ASSERT_TRUE(LoadFor(v));
        EXPECT_EQ(SGS_GetFloorKind(v), 0);
        v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        ASSERT_TRUE(FrameUntil([&] { return v->Visual_CanBeRendered() != 0; }));
        EXPECT_EQ(SGS_GetFloorKind(v), c.kind);
        EXPECT_EQ(SGS_IsFloorTile(v), c.kind == 1 ? 1 : 0);
    }
}

// Follows a default floor of 3 x 2 cells from its request to its visible tiles: requested and
// hidden, built once loaded, shown once GS_ITEMS_COMPLETE is set. The steps build on each other,
// so their order cannot be changed.
TEST_F(FloorWorld, TheDefaultFloorIsMadeOnceAndBuiltAsTilesThatShowOnceTheItemsAreComplete)
{
    ServeTile("tile", 1.0f, 1.0f);
    SGS_Grid* grid = MakeGrid();
    ASSERT_NE(grid, nullptr);
    FloorGridTrace trace;
    trace.Watch(grid);
    ASSERT_EQ(grid->Grid_Start(3, 2, 1.0f, 1.0f, MOS_StringTemp(u"tile")), 1);
    SGS_Visual* floor = grid->Grid_GetDefaultFloor();
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor, m_Scene->FindMember<SGS_Visual>(u"floordefault", grid));
    EXPECT_EQ(floor->Visual_GetKind(), SGS_Visual::VK_FLOOR);
    EXPECT_TRUE(floor->Visual_GetFlags() & SGS_Visual::VF_WANTS_GRID_OBJECT);
    EXPECT_TRUE(FloorAskedHidden(floor));
    // Still loading, it is the candidate all the same: nothing else hands it over later.
    EXPECT_EQ(grid->Grid_GetFloorCandidate(), floor);
    // The box starts at (1, 1, 0). Three columns and two rows of size 1 give 1 + 3 = 4 and 1 + 2 =
    // 3.
    FloorExpectNear(grid->Grid_GetBox().minimum, {1, 1, 0});
    FloorExpectNear(grid->Grid_GetBox().maximum, {4, 3, 8});
    // A second call with another asset must leave the first default floor in place.
    grid->Grid_CreateDefaultFloor(MOS_StringTemp(u"other"));
    EXPECT_EQ(grid->Grid_GetDefaultFloor(), floor);

    // Nothing is built while the default floor loads; once loaded the floor update builds it.
    grid->Grid_UpdateFloor();
    EXPECT_EQ(grid->Grid_GetCurrentFloor(), nullptr);
    ASSERT_TRUE(LoadFor(floor));
    ASSERT_TRUE(BuildFloor(grid));
    EXPECT_EQ(grid->Grid_GetCurrentFloor(), floor);
    // An exact comparison: the floor is built, but neither shown nor are the items complete.
    EXPECT_EQ(grid->Grid_GetState(), uint32_t(SGS_Grid::GS_FLOOR_BUILT));
    EXPECT_EQ(trace.Take(), std::vector<std::string>{"field"});
    // A tiled floor is flat and leaves the height field empty; only a modelled floor fills it.
    EXPECT_TRUE(grid->Grid_GetPlacementGrid().Grid_GetMap()->GridMap_GetHeightField().HeightField_IsEmpty());

    const char16_t* names[] = {u"0,0", u"1,0", u"2,0", u"0,1", u"1,1", u"2,1"};
    // A centre is 1 + index + 0.5 on each axis, so tile "2,1" stands at (3.5, 2.5). The order
    // matches the names above, row by row.
    const MAT_Vector3 centres[] = {{1.5f, 1.5f, 0}, {2.5f, 1.5f, 0}, {3.5f, 1.5f, 0},
                                   {1.5f, 2.5f, 0}, {2.5f, 2.5f, 0}, {3.5f, 2.5f, 0}};
    EXPECT_EQ(grid->Grid_GetTiles()->Node_GetNumOfChildren(), 6);
    for (int i = 0; i < 6; ++i)
    {
        SGS_Visual* tile = Tile(grid, names[i]);
        ASSERT_NE(tile, nullptr) << i;
        FloorExpectNear(tile->Body_GetCoordinateSystem(0).origin, centres[i]);
        EXPECT_TRUE(FloorAskedHidden(tile));
    }

    // Shown at the first call after the room's items are complete.
    for (int i = 0; i < 8; ++i) Frame(false);
    // Frames alone must not show the floor while the items are incomplete.
    EXPECT_FALSE(grid->Grid_GetState() & SGS_Grid::GS_FLOOR_SHOWN);
    // Adds the bit to the state read back, since Grid_SetState replaces the whole value and would
    // otherwise drop GS_FLOOR_BUILT, which the showing waits for.
    grid->Grid_SetState(grid->Grid_GetState() | SGS_Grid::GS_ITEMS_COMPLETE);
    ASSERT_TRUE(
        FrameUntil([&] { return (grid->Grid_GetState() & SGS_Grid::GS_FLOOR_SHOWN) != 0; }, 20, false));
    // Exact again: GS_FLOOR_BUILT is gone once the floor has been shown, and the items bit stays.
    EXPECT_EQ(grid->Grid_GetState(), uint32_t(SGS_Grid::GS_ITEMS_COMPLETE | SGS_Grid::GS_FLOOR_SHOWN));
    // Waits for the last tile to become drawable before the explicit show, whose effect is then
    // read from all six tiles and from the default floor itself.
    ASSERT_TRUE(FrameUntil([&] { return Tile(grid, u"2,1")->Visual_CanBeRendered() != 0; }));
    grid->Grid_ShowFloor(1);
    for (const char16_t* name : names) EXPECT_FALSE(FloorAskedHidden(Tile(grid, name)));
    EXPECT_FALSE(FloorAskedHidden(floor));

    // A tiled floor after a tiled floor does not announce a new height field.
    grid->Grid_BuildTiledFloor(floor);
    EXPECT_TRUE(trace.Take().empty());
}

TEST_F(FloorWorld, ScenesOfFlag4RequestTheFloorAsLocalFilesAndFreezeTheTiles)
{
    ServeTile("tile-viewer", 1.0f, 1.0f);
    // Loaded while the scene flag is still clear, so that a drawable tile is at hand. The asset
    // "local" of the default floor is not served here, and the test only looks at how it is
    // requested.
    SGS_Visual* tile = LoadFloorVisual(u"tile", u"tile-viewer");
    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() | 0x4);
    SGS_Grid* grid = MakeGrid();
    ASSERT_EQ(grid->Grid_Start(1, 1, 1.0f, 1.0f, MOS_StringTemp(u"local")), 1);
    SGS_Visual* floor = grid->Grid_GetDefaultFloor();
    ASSERT_NE(floor->Visual_GetRequestedAsset(), nullptr);
    EXPECT_TRUE(floor->Visual_GetRequestedAsset()->m_RequestFlags & SGA_Asset::REQUEST_LOCAL_FILE);
    // Builds straight from the loaded tile and bypasses the candidate. The grid has one cell, so
    // "0,0" must exist and "1,0" must not.
    grid->Grid_BuildTiledFloor(tile);
    SGS_Visual* copy = Tile(grid, u"0,0");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Visual_GetFlags() & SGS_Visual::VF_GRID_FROZEN);
    EXPECT_EQ(Tile(grid, u"1,0"), nullptr);
}

// Walks the hand-over between current floor, candidate and default floor. Each block starts from
// the state the previous one left, so blocks cannot be moved or dropped singly.
TEST_F(FloorWorld, CandidatesReleasesAndTheDefaultAssetFollowRoomEditing)
{
    ServeTile("tile", 1.0f, 1.0f);
    ServeTile("tile-2", 1.0f, 1.0f);
    ServeTile("model", 4.0f, 3.0f);
    SGS_Grid* grid = MakeGrid();
    ASSERT_EQ(grid->Grid_Start(3, 2, 1.0f, 1.0f, MOS_StringTemp(u"tile")), 1);
    SGS_Visual* floor = grid->Grid_GetDefaultFloor();
    ASSERT_TRUE(LoadFor(floor));
    ASSERT_TRUE(FrameUntil([&] { return floor->Visual_CanBeRendered() != 0; }));
    // The default floor, still loading at the start, is built once it can be drawn.
    ASSERT_TRUE(BuildFloor(grid));
    EXPECT_EQ(grid->Grid_GetCurrentFloor(), floor);
    SGS_Visual* same = LoadFloorVisual(u"same", u"tile");
    SGS_Visual* other = LoadFloorVisual(u"other", u"tile-2");
    SGS_Visual* model = LoadFloorVisual(u"model", u"model");
    SGS_Visual* unloaded = MakeVisual(u"unloaded");
    unloaded->Visual_Reset(SGS_Visual::VK_FLOOR, 1);

    // The answer depends on the asset and not on the visual: "same" is another visual with the
    // default floor's asset and counts. A visual without a loaded asset and null do not.
    struct Case
    {
        SGS_Visual* visual;
        int32_t isDefault;
    } cases[] = {{floor, 1}, {same, 1}, {other, 0}, {model, 0}, {unloaded, 0}, {nullptr, 0}};
    for (const Case& c : cases) EXPECT_EQ(grid->Grid_IsDefaultFloorAsset(c.visual), c.isDefault);

    // A visual that is not loaded is not taken as candidate, but it still gets
    // VF_WANTS_GRID_OBJECT. The default floor is the exception, being the candidate while it still
    // loads.
    grid->Grid_SetFloorCandidate(unloaded);
    EXPECT_EQ(grid->Grid_GetFloorCandidate(), nullptr);
    EXPECT_TRUE(unloaded->Visual_GetFlags() & SGS_Visual::VF_WANTS_GRID_OBJECT);
    grid->Grid_SetFloorCandidate(other);
    EXPECT_EQ(grid->Grid_GetFloorCandidate(), other);
    EXPECT_TRUE(FloorAskedHidden(other));

    // A candidate that goes while there is no floor gives way to the default floor.
    grid->Grid_ReleaseFloor(floor);
    EXPECT_EQ(grid->Grid_GetCurrentFloor(), nullptr);
    EXPECT_EQ(grid->Grid_GetFloorCandidate(), other);
    grid->Grid_ReleaseFloor(other);
    EXPECT_EQ(grid->Grid_GetFloorCandidate(), floor);
    ASSERT_TRUE(BuildFloor(grid));
    EXPECT_EQ(grid->Grid_GetCurrentFloor(), floor);
    // A candidate that goes while there is a floor leaves none.
    grid->Grid_SetFloorCandidate(other);
    grid->Grid_ReleaseFloor(other);
    EXPECT_EQ(grid->Grid_GetFloorCandidate(), nullptr);
    // The floor that goes without a candidate gives way to the default floor; visuals that are
    // neither change nothing.
    grid->Grid_ReleaseFloor(same);
    grid->Grid_ReleaseFloor(unloaded);
    EXPECT_EQ(grid->Grid_GetFloorCandidate(), nullptr);
    EXPECT_EQ(grid->Grid_GetCurrentFloor(), floor);
    grid->Grid_ReleaseFloor(floor);
    EXPECT_EQ(grid->Grid_GetCurrentFloor(), nullptr);
    EXPECT_EQ(grid->Grid_GetFloorCandidate(), floor);
}

// Feeds unusable numbers into both ways to a floor, the grid's start and a model's box. Each must
// answer 0, log a line and leave everything as it was.
TEST_F(FloorWorld, HostileRoomDataIsRefusedWithALogLineAndKeepsTheFloor)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Start
    {
        int32_t cx, cy;
        float sx, sy;
        // The rows cover counts below 1, sizes that are zero, negative or not finite, and grids
        // with too many cells. In the last row the extent overflows: 2147483647 times 1e30 is
        // about 2.1e39, beyond the largest float of about 3.4e38. It asks only for "room grid" in
        // the line, not for a particular reason.
        const char* line;
    } starts[] = {
        {-1, 2, 1, 1, "room grid refused"},       {3, 0, 1, 1, "room grid refused"},
        {3, 2, 0, 1, "room grid refused"},        {3, 2, 1, -1, "room grid refused"},
        {3, 2, nan, 1, "room grid refused"},      {3, 2, 1, inf, "room grid refused"},
        {100000, 100000, 1, 1, "too many cells"}, {3, 2, 1e-6f, 1e-6f, "too many cells"},
        {10, 8, 1.5e-5f, 1, "too many cells"},    {INT32_MAX, INT32_MAX, 1e30f, 1e30f, "room grid"}};
    // One grid serves all rows. This works because a refused start leaves no default floor and a
    // count of 0, which each row checks before the next begins.
    SGS_Grid* grid = MakeGrid();
    for (const Start& s : starts)
    {
        SCOPED_TRACE(std::string(s.line) + " " + std::to_string(s.cx) + " " + std::to_string(s.sx));
        // Cleared per row, so that the line found below comes from this start and not from an
        // earlier one.
        m_Assets->Lines().clear();
        EXPECT_EQ(grid->Grid_Start(s.cx, s.cy, s.sx, s.sy, MOS_StringTemp(u"tile")), 0);
        EXPECT_TRUE(FloorLogHas(m_Assets->Lines(), s.line));
        EXPECT_EQ(grid->Grid_GetDefaultFloor(), nullptr);
        EXPECT_EQ(grid->Grid_GetCountX(), 0);
    }

    // A model whose box is not usable keeps the floor there was.
    ServeTile("model", 4.0f, 3.0f);
    ServeTile("tile", 1.0f, 1.0f);
    ASSERT_EQ(grid->Grid_Start(10, 8, 1.0f, 1.0f, MOS_StringTemp(u"tile")), 1);
    SGS_Visual* floor = grid->Grid_GetDefaultFloor();
    ASSERT_TRUE(LoadFor(floor));
    ASSERT_TRUE(FrameUntil([&] { return floor->Visual_CanBeRendered() != 0; }));
    grid->Grid_BuildTiledFloor(floor);
    SGS_Visual* model = LoadFloorVisual(u"model", u"model");
    // The box is overwritten in the loaded asset's data, since a served mesh gives a proper one.
    // The mesh itself stays 4 x 3, so the refusal can only come from the box.
    SGA_Visual::Data* data = model->Visual_GetCurrentAsset()->Visual_GetData();
    ASSERT_NE(data, nullptr);
    GEO_Box empty;
    empty.Box_SetEmpty();
    // In order: finite but far too large, not a number, infinite, empty, and without width.
    const GEO_Box boxes[] = {{{-1e30f, -1e30f, 0}, {1e30f, 1e30f, 1}},
                             {{nan, 0, 0}, {4, 3, 1}},
                             {{0, 0, 0}, {inf, 3, 1}},
                             empty,
                             {{0, 0, 0}, {0, 3, 1}}};
    for (const GEO_Box& box : boxes)
    {
        m_Assets->Lines().clear();
        data->m_TransformedBox = box;
        EXPECT_EQ(grid->Grid_BuildHeightField(model), 0);
        EXPECT_TRUE(FloorLogHas(m_Assets->Lines(), "modelled floor refused"));
        EXPECT_EQ(grid->Grid_GetCurrentFloor(), floor);
        // The 10 x 8 = 80 tiles must still stand, which shows that the box is checked before the
        // old floor is torn down.
        EXPECT_EQ(grid->Grid_GetTiles()->Node_GetNumOfChildren(), 80);
        EXPECT_TRUE(
            grid->Grid_GetPlacementGrid().Grid_GetMap()->GridMap_GetHeightField().HeightField_IsEmpty());
    }
}

// Runs a table of drops against presence data, an inventory and a room session made of real data
// nodes. Each row is asked three ways: directly as a test, through the scene's event as a test,
// and through the event as a real drop. Only the last may fire an event of the grid.
TEST_F(FloorWorld, DropsOnTheFloorAreAnsweredFromTheRosterTheInventoryAndTheRoom)
{
    ServeTile("tile", 1.0f, 1.0f);
    SGS_Grid* grid = MakeGrid();
    ASSERT_EQ(grid->Grid_Start(10, 8, 1.0f, 1.0f, MOS_StringTemp(u"tile")), 1);
    FloorGridTrace trace;
    trace.Watch(grid);
    SGS_Visual* floor = grid->Grid_GetDefaultFloor();
    SGS_User* avatar = m_Scene->CreateMember<SGS_User>(u"avatar", nullptr, 0);
    ASSERT_NE(avatar, nullptr);

    // The presence data and the room session.
    auto* roster = static_cast<SGP_Roster*>(m_Factory.Node_Create(u"SGP_Roster", u"roster", 0));
    auto* buddies = m_Factory.Node_Create(u"dab_node", u"buddylist", 0);
    roster->Node_ChildAttach(buddies);
    // Pairs of id and presence state. Drops of buddies in state 1 or 2 are accepted, those in
    // state 0 or 3 refused.
    const std::pair<int32_t, int32_t> users[] = {{11, 0}, {12, 3}, {13, 1}, {14, 2}};
    for (auto [id, state] : users)
    {
        auto* user = static_cast<SGD_User*>(
            m_Factory.Node_Create(u"SGD_User", MOS_StringTemp(FloorDecimal(id).c_str()), 0));
        user->m_UserId = id;
        user->m_PresenceState = state;
        buddies->Node_ChildAttach(user);
    }
    auto* inventory = static_cast<SGP_Inventory*>(m_Factory.Node_Create(u"SGP_Inventory", u"inventory", 0));
    auto* items = m_Factory.Node_Create(u"dab_node", u"itemlist", 0);
    inventory->Node_ChildAttach(items);
    const std::pair<int32_t, const char16_t*> owned[] = {{21, u"seat"}, {22, u"floor"}, {23, u"background"}};
    for (auto [id, type] : owned)
    {
        auto* item = static_cast<SGD_Object*>(
            m_Factory.Node_Create(u"SGD_Object", MOS_StringTemp(FloorDecimal(id).c_str()), 0));
        item->m_ObjectId = id;
        item->m_Type = MOS_StringTemp(type);
        items->Node_ChildAttach(item);
    }
    auto* room =
        static_cast<SGD_ChatSceneController*>(m_Factory.Node_Create(u"SGD_ChatSceneController", u"room", 0));
    // Writes an integer child of the room, making it on first use. Later rows find the same node
    // and change its value, so the room never holds two nodes of one name.
    auto setInteger = [&](const char16_t* name, int32_t value)
    {
        auto* node = room->FindNode<DAB_S32>(name);
        if (!node)
        {
            node = static_cast<DAB_S32*>(m_Factory.Node_Create(u"DAB_S32", name, 1));
            room->Node_ChildAttach(node);
        }
        node->S32_SetValue(value, 0);
    };
    // The room's decoration floor and background, counted while their "de" is not 0.
    DAB_Node* roomItems = m_Factory.Node_Create(u"dab_node", u"items", 0);
    room->Node_ChildAttach(roomItems);
    SGD_Object* decoration[2] = {};
    for (int32_t i = 0; i < 2; ++i)
    {
        decoration[i] = static_cast<SGD_Object*>(m_Factory.Node_Create(u"SGD_Object", i ? u"2" : u"1", 0));
        decoration[i]->m_ObjectId = i + 1;
        decoration[i]->m_Type = MOS_StringTemp(i ? u"background" : u"floor");
        roomItems->Node_ChildAttach(decoration[i]);
    }
    m_DataNodes.push_back(roster);
    m_DataNodes.push_back(inventory);
    m_DataNodes.push_back(room);
    m_Scene->Scene_SetRoomController(room);

    // The hooks the application fills, over the same data classes.
    TST_GetPresenceView().findBuddy = [&](int32_t id, int32_t& state)
    {
        const SGD_User* user = SGP_Roster::Roster_FindBuddy(roster, id);
        if (user) state = user->m_PresenceState;
        return user != nullptr;
    };
    TST_GetPresenceView().findInventoryItem = [&](int32_t id, int32_t& type)
    {
        SGD_Object* item = inventory->Inventory_FindItem(id);
        if (item) type = item->VisualItem_GetType();
        return item != nullptr;
    };
    m_Editing.dropAnswers = SGD_ChatSceneController::ChatSceneController_GetDropAnswers;

    // The pick's hit on the floor at a point outside the grid box.
    SGS_ScenePick& pick = m_Scene->Scene_GetPick();
    pick.m_Visual = floor;
    // Outside the box that starts at (1, 1, 0) in x and z but inside it in y, so that the landing
    // point checked at the end shows which axes are moved.
    pick.m_HitPoint = {0.5f, 4.0f, -0.5f};

    struct Room
    {
        int32_t permissions, count, putMax, owner, floorItem, backgroundItem;
    };
    // The user's own room: the owner equals the user id 7 set below, bit 0x2 allows putting, and
    // the room is full with 5 of 5 items.
    const Room own = {0x2, 5, 5, 7, 0, 0};
    // Answers are 0 for not the grid's concern, 1 for accepted and 2 for refused. The item limit
    // binds only in foreign rooms: 5 of 5 is refused for owner 8 but accepted for owner 7, and a
    // putmax of 0 sets no limit, so 50 items pass. A floor item needs the own room and no counted
    // floor, while a background only needs that no background is counted yet.
    struct Case
    {
        const char* what;
        int32_t kind, id;
        SGS_Member* member;
        bool hit;
        Room room;
        int32_t answer;
        const char* event;
    } cases[] = {
        {"avatar", 1, 13, avatar, true, own, 0, nullptr},
        {"other kind", 2, 13, floor, true, own, 0, nullptr},
        {"no floor point", 1, 13, floor, false, own, 2, nullptr},
        {"buddy missing", 1, 19, floor, true, own, 2, nullptr},
        {"buddy offline", 1, 11, floor, true, own, 2, nullptr},
        {"buddy in state 3", 1, 12, floor, true, own, 2, nullptr},
        {"buddy online", 1, 13, floor, true, own, 1, "buddy 13"},
        {"buddy in state 2", 1, 14, floor, true, own, 1, "buddy 14"},
        {"no put permission", 3, 21, floor, true, {0x1, 0, 0, 7, 0, 0}, 2, nullptr},
        {"over putmax elsewhere", 3, 21, floor, true, {0x2, 5, 5, 8, 0, 0}, 2, nullptr},
        {"putmax in the own room", 3, 21, floor, true, own, 1, "item 21"},
        {"below putmax elsewhere", 3, 21, floor, true, {0x2, 4, 5, 8, 0, 0}, 1, "item 21"},
        {"no putmax elsewhere", 3, 21, floor, true, {0x2, 50, 0, 8, 0, 0}, 1, "item 21"},
        {"not in the inventory", 3, 29, floor, true, own, 2, nullptr},
        {"floor item elsewhere", 3, 22, floor, true, {0x2, 0, 0, 8, 0, 0}, 2, nullptr},
        {"second floor item", 3, 22, floor, true, {0x2, 0, 0, 7, 1, 0}, 2, nullptr},
        {"floor item", 3, 22, floor, true, own, 1, "item 22"},
        {"second background", 3, 23, floor, true, {0x2, 0, 0, 8, 0, 1}, 2, nullptr},
        {"background elsewhere", 3, 23, floor, true, {0x2, 0, 0, 8, 1, 0}, 1, "item 23"},
    };
    FloorDragLabel label;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        label.m_Kind = c.kind;
        label.m_Id = c.id;
        // Without a visual in the pick there is no floor point, and even a buddy who is online is
        // refused.
        pick.m_Visual = c.hit ? floor : nullptr;
        setInteger(u"permissions", c.room.permissions);
        setInteger(u"putmax", c.room.putMax);
        setInteger(u"ownerid", c.room.owner);
        // The user stays 7 in all rows, so the owner column alone decides whether the room is the
        // own one.
        setInteger(u"userid", 7);
        setInteger(u"sceneid", 1);
        setInteger(u"itemcount", c.room.count);
        // A "de" of 0 takes the decoration out of the count without detaching its node, so all
        // rows share the same two nodes.
        decoration[0]->m_De = c.room.floorItem;
        decoration[1]->m_De = c.room.backgroundItem;
        // Test only answers alike and fires nothing.
        EXPECT_EQ(grid->Grid_HandleDrop(&label, c.member, 1), c.answer);
        EXPECT_TRUE(trace.Take().empty());
        // Passing over the floor with the label sets the icon and drops nothing.
        label.m_Icon = -1;
        // The last argument is the test-only flag: 1 here, and 0 for the real drop further down.
        m_Scene->MemberTouchedOrDropped.Event_Fire(&label, c.member, 1);
        // Answers 0 and 2 both give icon 0, as the row "other kind" shows; only answer 1 gives
        // icon 1. Over the avatar the icon keeps the -1 it was reset to.
        EXPECT_EQ(label.m_Icon, c.member == avatar ? -1 : c.answer == 1 ? 1 : 0);
        EXPECT_TRUE(trace.Take().empty());
        label.m_Icon = -1;
        m_Scene->MemberTouchedOrDropped.Event_Fire(&label, c.member, 0);
        // The icon over an avatar is the avatar's to set.
        EXPECT_EQ(label.m_Icon, c.member == avatar ? -1 : c.answer == 1 ? 1 : 0);
        const std::vector<std::string> events = trace.Take();
        if (c.event)
            EXPECT_EQ(events, std::vector<std::string>{c.event});
        else
            EXPECT_TRUE(events.empty());
    }
    // The item lands at the floor point moved into the grid box, turned by pi.
    FloorExpectNear(trace.m_Position, {1.0001f, 4.0f, 0.0001f});
    FloorExpectNear(trace.m_Rotation, {0, 0, std::numbers::pi_v<float>});
    // Without the room session items are refused.
    m_Scene->Scene_SetRoomController(nullptr);
    label.m_Kind = 3;
    label.m_Id = 21;
    pick.m_Visual = floor;
    // Item 21 is still in the inventory and the floor is still hit, so the missing room session
    // alone causes the refusal.
    EXPECT_EQ(grid->Grid_HandleDrop(&label, floor, 1), 2);
}

// The whole road: the room shows its tiled floor once its items are complete, swaps to a modelled
// floor on which a body walks round the hole and climbs the step, takes an item dropped at a
// picked floor point, and shows the voxel cubes of its grid.
TEST_F(FloorWorld, AModelledFloorSamplesTheWalkFloorWithItsHoleAndStepAndABodyClimbsTheStep)
{
    Serve("room", {{"m.msh", FloorRoomMesh()}});
    ServeTile("tile", 1.0f, 1.0f);
    SGS_Grid* grid = MakeGrid();
    FloorGridTrace trace;
    trace.Watch(grid);
    ASSERT_EQ(grid->Grid_Start(10, 8, 1.0f, 1.0f, MOS_StringTemp(u"tile")), 1);
    SGS_Visual* floor = grid->Grid_GetDefaultFloor();
    ASSERT_TRUE(LoadFor(floor));
    ASSERT_TRUE(FrameUntil([&] { return floor->Visual_CanBeRendered() != 0; }));
    grid->Grid_SetFloorCandidate(floor);
    // Replaces the whole state, so a GS_FLOOR_BUILT bit from earlier frames goes as well. The
    // candidate set just before brings about the build that the showing then follows.
    grid->Grid_SetState(SGS_Grid::GS_ITEMS_COMPLETE);
    ASSERT_TRUE(FrameUntil([&] { return (grid->Grid_GetState() & SGS_Grid::GS_FLOOR_SHOWN) != 0; }, 100));
    ASSERT_EQ(grid->Grid_GetTiles()->Node_GetNumOfChildren(), 80);
    // Drops the events of the tiled floor, so that the next check sees just the one of the
    // modelled floor.
    trace.Take();

    // Room editing picks the model; its scale is not the sampling's.
    SGS_Visual* model = LoadFloorVisual(u"model", u"room");
    // Had the sampling used this scale, the field would cover 5 x 4 instead of 10 x 8. The build
    // must also leave the scale as it was, which is checked below.
    model->Body_SetScale({0.5f, 0.5f, 0.5f}, 0);
    grid->Grid_SetFloorCandidate(model);
    ASSERT_TRUE(BuildFloor(grid));
    EXPECT_EQ(grid->Grid_GetCurrentFloor(), model);
    EXPECT_EQ(trace.Take(), std::vector<std::string>{"field"});
    EXPECT_EQ(grid->Grid_GetTiles()->Node_GetNumOfChildren(), 0);
    FloorExpectNear(model->Body_GetScale(0), {0.5f, 0.5f, 0.5f});
    // The model is moved so that its corner meets the grid's: (1, 1) plus half of 10 x 8 gives (6,
    // 5).
    FloorExpectNear(model->Body_GetCoordinateSystem(0).origin, {6.0f, 5.0f, 0.0f});
    FloorExpectNear(grid->Grid_GetBox().minimum, {1, 1, 0});
    FloorExpectNear(grid->Grid_GetBox().maximum, {11, 9, 10});

    ADY_GridMap* map = grid->Grid_GetPlacementGrid().Grid_GetMap();
    const GEO_HeightField& field = map->GridMap_GetHeightField();
    // Samples lie 0.125 apart with one more at the far edge: 10 / 0.125 + 1 = 81 and 8 / 0.125 + 1
    // = 65. A cell needs a sample on both sides, so the last cell index is the count minus 2.
    ASSERT_EQ(field.HeightField_GetCountX(), 81);
    ASSERT_EQ(field.HeightField_GetCountY(), 65);
    EXPECT_EQ(field.HeightField_GetLastCellX(), 79);
    EXPECT_EQ(field.HeightField_GetLastCellY(), 63);
    EXPECT_FLOAT_EQ(field.HeightField_GetOriginX(), 1.0f);
    EXPECT_FLOAT_EQ(field.HeightField_GetOriginY(), 1.0f);
    EXPECT_FLOAT_EQ(field.HeightField_GetCellX(), 0.125f);
    EXPECT_FLOAT_EQ(field.HeightField_GetExtentX(), 10.0f);
    EXPECT_FLOAT_EQ(field.HeightField_GetExtentY(), 8.0f);
    // Sample j, i lies at x = 1 + j * 0.125 and y = 1 + i * 0.125. Columns 47 and 49 are x 6.875
    // and 7.125, on either side of the step at 7. Sample (24, 32) is the hole's middle (4, 5).
    // Sample (16, 32) is x 3.0, just 0.05 inside the hole's edge at 2.95, so its neighbours at x
    // 2.875 hit the floor and give it 0.2.
    struct Sample
    {
        int32_t j, i;
        float height;
        const char* what;
    } samples[] = {{10, 10, 0.2f, "floor"},
                   {47, 32, 0.2f, "before the step"},
                   {49, 32, 0.7f, "on the step"},
                   {80, 64, 0.7f, "far corner"},
                   {24, 32, 0.0f, "hole, no valid neighbour"},
                   {16, 32, 0.2f, "hole edge, mean of the valid neighbours"}};
    for (const Sample& s : samples)
    {
        SCOPED_TRACE(s.what);
        EXPECT_NEAR(field.HeightField_GetSampleHeight(s.j, s.i), s.height, 1e-5f);
    }
    // The hole's columns are blocked, the floor's are not.
    EXPECT_GT(map->GridMap_GetCounter(map->GridMap_GetCell({4.0f, 5.0f, 0.5f})), 0);
    EXPECT_EQ(map->GridMap_GetCounter(map->GridMap_GetCell({2.25f, 2.25f, 0.5f})), 0);
    EXPECT_EQ(map->GridMap_GetCounter(map->GridMap_GetCell({9.0f, 5.0f, 0.5f})), 0);

    // A body walks round the hole onto the step and stands at its height.
    SGS_Body* walker = m_Scene->CreateMember<SGS_Body>(u"walker", nullptr, 0);
    ASSERT_NE(walker, nullptr);
    walker->Body_ResetCoordinateSystems();
    // Start and goal both have y 5, so the straight line between them crosses the hole and a
    // detour is needed.
    walker->Body_SetPosition({2.0f, 5.0f, 0.2f}, 0);
    MOS_StringT<24, 1> text;
    ASSERT_EQ(walker->Body_WriteWalkText({9.0f, 5.0f, 0.0f}, 4.0f, 1, 1, text, nullptr), 1);
    ASSERT_EQ(walker->Body_ApplyMovementText(text, 0.0f), 1);
    bool overHole = false;
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            const MAT_Vector3& p = walker->Body_GetCoordinateSystem(0).origin;
            // Checked in each frame, over an area about 0.15 smaller on each side than the hole,
            // so that a body walking close along the edge does not count as over it.
            overHole |= p.x > 3.1f && p.x < 4.9f && p.y > 4.1f && p.y < 5.9f;
            return std::fabs(p.x - 9.0f) < 1e-3f && std::fabs(p.y - 5.0f) < 1e-3f;
        },
        300, false));
    // The wait above looks at x and y alone, so a few more frames are given before the height is
    // read.
    for (int i = 0; i < 10; ++i) Frame(false);
    EXPECT_FALSE(overHole);
    EXPECT_NEAR(walker->Body_GetCoordinateSystem(0).origin.z, 0.7f, 1e-4f);

    // An item dropped where the pick meets the step lands there.
    SGS_Visual::PickHit hit;
    // The ray comes down from above the stone roof, and the material name lets it pass through to
    // the walk floor. At scale 0.5 the point (8, 3) is (4, -4) in the model, on the step and right
    // at the mesh's edge, so moving the ray further out would miss.
    ASSERT_EQ(model->Visual_PickRay({{8.0f, 3.0f, 20.0f}, {0.0f, 0.0f, -1.0f}}, hit, nullptr,
                                    MOS_StringTemp(u"walk-floor")),
              1);
    SGS_ScenePick& pick = m_Scene->Scene_GetPick();
    pick.m_Visual = model;
    pick.m_HitPoint = hit.point;
    // Fixed answers that allow the drop: put permission and the own room. They ignore the node
    // passed in, so any node can act as the room session, and the grid itself does so below.
    m_Editing.dropAnswers = [](DAB_Node*, SGS_RoomDropAnswers& out)
    {
        out.permissions = 0x2;
        out.ownRoom = 1;
        return true;
    };
    TST_GetPresenceView().findInventoryItem = [](int32_t, int32_t& type)
    {
        type = 3;
        return true;
    };
    m_Scene->Scene_SetRoomController(grid);
    FloorDragLabel label;
    label.m_Kind = 3;
    label.m_Id = 31;
    m_Scene->MemberTouchedOrDropped.Event_Fire(&label, model, 0);
    EXPECT_EQ(label.m_Icon, 1);
    EXPECT_EQ(trace.Take(), std::vector<std::string>{"item 31"});
    // The model is drawn at its own scale again: its step stands at half height.
    FloorExpectNear(trace.m_Position, {8.0f, 3.0f, 0.35f});

    // The grid's voxel view: one cube per cell of the grid map, drawn headless.
    SGS_DebugVoxel* voxels = m_Scene->CreateMember<SGS_DebugVoxel>(u"grid-gridvoxel", nullptr, 0);
    ASSERT_NE(voxels, nullptr);
    voxels->DebugVoxel_Create(grid);
    EXPECT_EQ(voxels->DebugVoxel_GetCubeCount(), int32_t(map->GridMap_GetSpace().Grid_GetTotal()));
    Frame();
    // The grid only acted as room session for the drop and is taken out again before tear-down.
    m_Scene->Scene_SetRoomController(nullptr);
}

// Counterpart of the centred model: with "noflooroffset" the grid takes over the model's own
// extent instead of moving the model to the grid's corner.
TEST_F(FloorWorld, AModelThatKeepsItsPlaceGivesTheGridItsOrigin)
{
    Serve("fixed", {{"m.msh", FloorRoomMesh()}, {"m.vis", "[visual]\n{\nnoflooroffset = 1\n}\n"}});
    SGS_Grid* grid = MakeGrid();
    ASSERT_EQ(grid->Grid_Start(10, 8, 1.0f, 1.0f, MOS_StringTemp(u"tile")), 1);
    SGS_Visual* model = LoadFloorVisual(u"model", u"fixed");
    ASSERT_TRUE(model->Visual_GetCurrentAsset()->Visual_GetVisualFlags() & 0x10);
    // A position other than the origin, so that the check after the build shows the model being
    // set to (0, 0, 0) and not merely left where it was.
    model->Body_SetPosition({3.0f, 3.0f, 0.0f}, 0);
    ASSERT_EQ(grid->Grid_BuildHeightField(model), 1);
    FloorExpectNear(model->Body_GetCoordinateSystem(0).origin, {0, 0, 0});
    // The corner of the mesh itself, with z at 0.2, the height of its lowest floor.
    FloorExpectNear(grid->Grid_GetBox().minimum, {-5.0f, -4.0f, 0.2f});
    const GEO_HeightField& field = grid->Grid_GetPlacementGrid().Grid_GetMap()->GridMap_GetHeightField();
    EXPECT_FLOAT_EQ(field.HeightField_GetOriginX(), -5.0f);
    EXPECT_FLOAT_EQ(field.HeightField_GetOriginY(), -4.0f);
    EXPECT_FLOAT_EQ(field.HeightField_GetBase(), 0.2f);
    const float* heights = const_cast<GEO_HeightField&>(field).HeightField_GetValues();
    // The values are stored row by row, 81 to a row, so the index is row * 81 + column. This one
    // is x -5 + 10 * 0.125 = -3.75 and y -2.75, left of the hole.
    EXPECT_NEAR(heights[10 * 81 + 10], 0.2f, 1e-5f);
    // Row 32 and column 60 give x 2.5 and y 0, beyond the step's edge at x 1.
    EXPECT_NEAR(heights[32 * 81 + 60], 0.7f, 1e-5f);
}
