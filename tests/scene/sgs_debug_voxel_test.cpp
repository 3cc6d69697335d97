// The grid's voxel view on the real render device: the cube geometry made for the grid map's search
// space, the cubes placed on the blocked cells and the floor, its warnings, the developer key that
// makes and deletes it, and a frame that shows the cubes.
#include "scene/sgs_debug_voxel.h"

#include "platform/os_input_message.h"
#include "render/dre_debug.h"
#include "render/dre_device.h"
#include "render/dre_vertex_buffer.h"
#include "render/dx11_device.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_scene.h"
#include "render/render_drawing.h"
#include "render/scene/ren_renderer_winos.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_grid.h"
#include "scene_world.h"
#include "window/vis_render_host.h"
#include "scene/sgs_scene_switches.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace
{
// Answers the modifier key queries in place of the keyboard. Both keys count as held from the
// start, so a test has to clear just the one it wants missing.
class VoxelOs : public SceneTestOs
{
public:
    int OS_IsControlDown(int, int) override { return m_Control; }
    int OS_IsShiftDown(int, int) override { return m_Shift; }
    int m_Control = 1;
    int m_Shift = 1;
};

class VoxelWorld : public SceneWorld
{
protected:
    void SetUp() override
    {
        SceneWorld::SetUp();
        m_Switches.m_Values["-SGS_Grid"] = "e,w,i";
        m_Switches.m_Values["-SGS_DebugVoxel"] = "e,w";
        SGS_Grid::GetStaticClass()->Class_ReadLogSwitch();
        SGS_DebugVoxel::GetStaticClass()->Class_ReadLogSwitch();
        // The same object is kept under two pointers: m_Os is the one the base fixture knows,
        // m_VoxelOs gives the tests access to m_Control and m_Shift.
        m_VoxelOs = new VoxelOs();
        m_Os = m_VoxelOs;
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, 64, 64}, {0, 0, 64, 64}, 32, 0.0f, 1.0f);
        VIS_RenderHost::Install();
        m_Pack = std::make_unique<render_test::DataBigScope>();
        // The device's own renderer with its window, under the scene world's renderer glue.
        m_Renderer = std::make_unique<REN_Renderer_WinOS>();
        // A failed ASSERT ends SetUp, and the test body is then skipped while TearDown still runs.
        // TearDown must therefore cope with a half-built fixture.
        ASSERT_NE(DX11_Device::GetStaticDevice(), nullptr);
        m_Glue = static_cast<SGS_Renderer*>(m_Factory.Node_Create(u"sgs_renderer", u"renderer", 0));
        SGS_SceneServices& services = SGS_GetSceneServices();
        // The lambda reads m_Glue when it is called, not when it is installed, so it follows the
        // fixture's current pointer.
        TST_GetSceneHost().renderer = [this] { return m_Glue; };
        services.webInterface = m_Glue;
        services.renderSuspend = &m_RenderSuspend;
        services.renderResume = &m_RenderResume;
        // Time stands still at 0 and sleeping returns at once, so frames neither depend on the
        // machine's speed nor wait for it.
        TST_GetSceneClock().clock = [] { return 0.0; };
        TST_GetSceneClock().sleep = [](uint32_t) {};
        m_Glue->Renderer_Start();
        m_Renderer->Renderer_UpdateScreenSize();
        m_Lines = std::make_unique<LogCapture>(); // the platform took the log sink
        m_Scene = MakeScene(4);
        ASSERT_NE(m_Scene, nullptr);
        m_Grid = m_Scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0);
        ASSERT_NE(m_Grid, nullptr);
        // A search space of 4 x 3 x 2 unit cells from the origin.
        ASSERT_TRUE(m_Grid->Grid_GetPlacementGrid().Grid_GetMap()->GridMap_Reconstruct({0, 0, 0}, {4, 3, 2}, {1, 1, 1},
                                                                                    {0.5f, 0.5f, 0}));
    }
    void TearDown() override
    {
        // The scenes go first, while the grid's and the cubes' surroundings still exist. The
        // garbage collection after them clears what their deletion released, and the data pack
        // goes only after the base fixture is down.
        for (SGS_Scene* scene : m_Made) DeleteNode(scene);
        m_Made.clear();
        m_Factory.Factory_GarbageCollect();
        m_Lines.reset();
        SceneWorld::TearDown();
        REN_SetWindowHost(nullptr);
        m_Pack.reset();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
    }

    SGS_DebugVoxel* MakeVoxels()
    {
        auto* voxels = m_Scene->CreateMember<SGS_DebugVoxel>(u"voxels", nullptr, 0);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
        // function that returns one. The new view has no drawing until cubes are created.
        EXPECT_NE(voxels, nullptr);
        return voxels;
    }
    ADY_GridMap* Map() { return m_Grid->Grid_GetUpdatedMap(); }
    void Block(const std::vector<VOX_Cell>& cells)
    {
        // The footprint goes in first and the blocked cells are then rebuilt from it. The cubes do
        // not move here: they follow at the next DebugVoxel_Update, called by the test or by the
        // scene's refresh.
        Map()->GridMap_AddFootprint(cells, 1);
        Map()->GridMap_RebuildBlocked();
    }
    // All cubes share one vertex buffer and i counts through the whole of it. Cube n owns vertices
    // 8n to 8n + 7, so cube 7 has 56 to 63.
    static MAT_Vector3 Position(SGS_DebugVoxel* v, int32_t i)
    {
        return v->Debug_GetGeometry()->Geometry_GetVertex(i)->Vertex_GetPosition();
    }
    static MAT_Vector4 Colour(SGS_DebugVoxel* v, int32_t i)
    {
        return v->Debug_GetGeometry()->Geometry_GetVertex(i)->Vertex_GetColor();
    }
    // Returns the triangle's three vertex indices, which count from the start of the shared buffer
    // and not from the cube's first vertex. Filled and edge cubes both use twelve triangles, so
    // cube n has 12n to 12n + 11.
    static const uint32_t* Triangle(SGS_DebugVoxel* v, int32_t t)
    {
        return v->Debug_GetGeometry()->Geometry_GetTriangleBuffer()->TriangleBuffer_GetTriangle(t);
    }
    int Warnings(const std::string& method, const std::string& text) const
    {
        // A line counts once, and only if it holds both texts. The count covers everything since
        // the capture began in SetUp, so a later check in the same test includes the earlier
        // lines.
        int n = 0;
        for (const std::string& line : m_Lines->m_Lines)
            n += line.find(method) != std::string::npos && line.find(text) != std::string::npos;
        return n;
    }
    // The grid's key handler with a key message.
    void Key(OS_InputMessage::MESSAGE_TYPE type, int32_t key)
    {
        OS_InputMessage message(MAT_Vector2{0.0f, 0.0f}, type);
        message.m_Character = key;
        const OS_InputMessage* argument = &message;
        EVS_RecordT<const OS_InputMessage*> record;
        record.m_Event = &m_Scene->UserInputKeyboard;
        // The record stores the address of each argument, and the argument is itself a pointer,
        // hence the pointer to a pointer. Message and argument are locals and stay valid because
        // the handler is called directly and returns before they go.
        record.m_Values[0] = &argument;
        m_Grid->OnUserInputKeyboardImplementation(record);
    }

    std::unique_ptr<render_test::DataBigScope> m_Pack;
    VoxelOs* m_VoxelOs = nullptr;
    std::unique_ptr<LogCapture> m_Lines;
    SGS_Scene* m_Scene = nullptr;
    SGS_Grid* m_Grid = nullptr;
};

// Compares each axis by itself with a small tolerance, since the positions come out of float
// arithmetic. A NaN on either side makes the answer false.
bool VoxelSame(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}
} // namespace

TEST_F(VoxelWorld, OneFilledCubePerCellOfTheSearchSpace)
{
    SGS_DebugVoxel* voxels = MakeVoxels();
    voxels->DebugVoxel_Create(m_Grid);
    EXPECT_EQ(voxels->DebugVoxel_GetGrid(), m_Grid);
    // 4 x 3 x 2 cells give 24 cubes. With 8 vertices and 12 triangles each, the buffers hold 192
    // vertices and 288 triangles. The check is an ASSERT because the code below reads up to vertex
    // 191.
    ASSERT_EQ(voxels->DebugVoxel_GetCubeCount(), 24);
    DRE_Geometry* geometry = voxels->Debug_GetGeometry();
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->Geometry_GetVertexBuffer()->VertexBuffer_GetCount(), 192);
    EXPECT_EQ(geometry->Geometry_GetTriangleBuffer()->TriangleBuffer_GetCount(), 288);
    DRE_Debug* drawing = voxels->Debug_GetDrawing();
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(drawing->m_Wireframe, 0);
    EXPECT_EQ(drawing->Debug_IsDepthTested(), 1);
    EXPECT_EQ(m_Scene->Scene_GetRenderScene()->Scene_GetDebugs().ListDLL_GetCount(), 1);

    // The default corner colours, the same for every cube.
    const MAT_Vector4 corners[8] = {{1, 0, 0, 0.66f}, {0, 1, 0, 0.66f}, {0, 0, 1, 0.66f}, {1, 0, 1, 0.66f},
                                    {0, 0, 1, 0.66f}, {1, 0, 1, 0.66f}, {1, 0, 0, 0.66f}, {0, 1, 0, 0.66f}};
    // The first and the last cube are enough to show that the pattern repeats to the end of the
    // buffer: vertices 0 to 7 and 184 to 191. The colours are stored and not computed, so they are
    // compared exactly.
    for (int32_t n : {0, 23})
        for (int32_t i = 0; i < 8; ++i)
        {
            const MAT_Vector4 c = Colour(voxels, 8 * n + i);
            EXPECT_TRUE(c.x == corners[i].x && c.y == corners[i].y && c.z == corners[i].z && c.w == corners[i].w)
                << n << " " << i;
        }

    // Placed as a unit cube, cube 7's twelve triangles use only its own vertices, face outwards and
    // cover all six faces twice.
    const MAT_Vector3 centre = {10, 20, 30};
    // The centre has a different value on each axis and lies away from the origin, so swapped axes
    // or a forgotten offset would show in the checks below.
    voxels->DebugVoxel_UpdateCube(7, centre, {1, 1, 1});
    std::map<std::pair<int, int>, int> faces; // (axis, side) -> triangles
    for (int32_t t = 12 * 7; t < 12 * 8; ++t)
    {
        const uint32_t* tri = Triangle(voxels, t);
        MAT_Vector3 p[3];
        for (int k = 0; k < 3; ++k)
        {
            // Checked before the index is used, so a wrong one ends the test and is not read from
            // the buffer.
            ASSERT_GE(tri[k], 56u);
            ASSERT_LT(tri[k], 64u);
            p[k] = Position(voxels, int32_t(tri[k]));
        }
        const MAT_Vector3 a = p[1] - p[0], b = p[2] - p[0];
        // The cross product of two sides. For half a face of a unit cube it has length 1 along one
        // axis and 0 along the others: sides (1,0,0) and (0,1,0) give (0,0,1).
        const MAT_Vector3 normal = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        const MAT_Vector3 middle = (p[0] + p[1] + p[2]) * (1.0f / 3.0f) - centre;
        // The middle of the triangle, seen from the cube's centre, points outwards, so a positive
        // dot product means the winding faces out. A triangle without area gives 0 and fails as
        // well.
        EXPECT_GT(normal.x * middle.x + normal.y * middle.y + normal.z * middle.z, 0.0f) << t;
        const float n[3] = {normal.x, normal.y, normal.z};
        // The one component beyond 0.5 names the face: its axis, and by its sign the side. Twelve
        // triangles must then fill six entries with two each.
        for (int axis = 0; axis < 3; ++axis)
            if (std::fabs(n[axis]) > 0.5f) ++faces[{axis, n[axis] > 0 ? 1 : 0}];
    }
    EXPECT_EQ(faces.size(), 6u);
    for (const auto& [face, count] : faces) EXPECT_EQ(count, 2) << face.first << "," << face.second;
}

TEST_F(VoxelWorld, EdgeCubesInTheirOwnColour)
{
    SGS_DebugVoxel* voxels = MakeVoxels();
    // A 0 as the second argument asks for edge cubes, which are drawn as wireframe, in the colour
    // passed for every vertex. No grid is involved.
    ASSERT_EQ(voxels->DebugVoxel_CreateCubes(2, 0, {0.25f, 0.5f, 0.75f, 1}), 1);
    EXPECT_EQ(voxels->Debug_GetDrawing()->m_Wireframe, 1);
    for (int32_t i = 0; i < 16; ++i)
    {
        const MAT_Vector4 c = Colour(voxels, i);
        EXPECT_TRUE(c.x == 0.25f && c.y == 0.5f && c.z == 0.75f && c.w == 1.0f) << i;
    }
    // Every triangle of cube 1 stands for one edge of length 2: twelve different edges.
    voxels->DebugVoxel_UpdateCube(1, {0, 0, 0}, {2, 2, 2});
    std::set<std::pair<uint32_t, uint32_t>> edges;
    for (int32_t t = 12; t < 24; ++t)
    {
        const uint32_t* tri = Triangle(voxels, t);
        // An edge is a triangle whose last two corners are the same vertex, so it has no area and
        // its outline is a single line.
        EXPECT_EQ(tri[1], tri[2]) << t;
        const MAT_Vector3 d = Position(voxels, int32_t(tri[1])) - Position(voxels, int32_t(tri[0]));
        // Length 2 rules out diagonals: on this cube a face diagonal would be about 2.83 and a
        // space diagonal about 3.46.
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 2.0f, 1e-5f) << t;
        // The smaller index goes first, so an edge drawn in the other direction counts as the same
        // one. Twelve entries from twelve triangles mean that no edge is repeated.
        edges.insert({std::min(tri[0], tri[1]), std::max(tri[0], tri[1])});
    }
    EXPECT_EQ(edges.size(), 12u);
}

TEST_F(VoxelWorld, BlockedCellsGetCubesOnTheFloor)
{
    SGS_DebugVoxel* voxels = MakeVoxels();
    voxels->DebugVoxel_Create(m_Grid);
    ASSERT_EQ(voxels->DebugVoxel_GetCubeCount(), 24);
    // Nothing blocked: every cube collapses onto its cell's position.
    voxels->DebugVoxel_Update();
    // i - i % 8 is the first vertex of the cube that owns vertex i, 8 for i = 13. This shows only
    // that each cube has shrunk to a point; where the points lie is checked in the cases below.
    for (int32_t i = 0; i < 192; ++i)
        EXPECT_TRUE(VoxelSame(Position(voxels, i), Position(voxels, i - i % 8))) << i;

    // Two blocked cells over a floor that rises 0.5 per unit in x.
    Block({{1, 2, 0}, {3, 0, 1}});
    GEO_HeightField& floor = Map()->GridMap_GetHeightField();
    ASSERT_TRUE(floor.HeightField_Setup(5, 4, 0, 0, 0, 1, 1, 1));
    // One height for each cell corner, 5 x 4 for 4 x 3 cells, stored row by row along x. Column 3
    // gets 1.5 in every row.
    for (int32_t j = 0; j < 4; ++j)
        for (int32_t i = 0; i < 5; ++i) floor.HeightField_GetValues()[i + 5 * j] = 0.5f * float(i);
    voxels->DebugVoxel_Update();
    // The cube's index is x + 4 * (y + 3 * z), so cell (3,0,1) is cube 15. The floor height at x
    // is added to the cell's z: 1 + 1.5 = 2.5. Free cells are lifted too, though their cubes have
    // no size.
    const struct
    {
        int32_t cube;
        MAT_Vector3 centre;
        bool blocked;
    } cases[] = {
        {1 + 4 * 2, {1, 2, 0.5f}, true},
        {3 + 4 * (0 + 3 * 1), {3, 0, 1 + 1.5f}, true},
        {0, {0, 0, 0}, false},
        {2 + 4 * 1 + 12, {2, 1, 1 + 1.0f}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cube);
        const float h = c.blocked ? 0.5f : 0.0f;
        // Vertex 0 is the low corner on all axes, vertex 7 the high one in x and z but still low
        // in y. For cube 9 around (1,2,0.5) these are (0.5,1.5,0) and (1.5,1.5,1).
        const MAT_Vector3 first = {c.centre.x - h, c.centre.y - h, c.centre.z - h};
        const MAT_Vector3 last = {c.centre.x + h, c.centre.y - h, c.centre.z + h};
        EXPECT_TRUE(VoxelSame(Position(voxels, 8 * c.cube), first));
        EXPECT_TRUE(VoxelSame(Position(voxels, 8 * c.cube + 7), last));
    }
}

TEST_F(VoxelWorld, WarningsLeaveTheCubesAlone)
{
    SGS_DebugVoxel* voxels = MakeVoxels();
    // Not a grid: no cubes and no refresh.
    voxels->DebugVoxel_Create(m_Scene->CreateMember<SGS_Logic>(u"logic", nullptr, 0));
    EXPECT_EQ(Warnings("SGS_DebugVoxel::DebugVoxel_Create", "could not create grid debug cubes!"), 1);
    EXPECT_EQ(voxels->Debug_GetDrawing(), nullptr);
    voxels->DebugVoxel_Update();
    EXPECT_EQ(Warnings("SGS_DebugVoxel::DebugVoxel_Update", "grid not set!"), 1);

    voxels->DebugVoxel_Create(m_Grid);
    // Cube 23 is the last valid one and gets a known place. The two calls below aim just past each
    // end of the range, and vertex 191, its last corner, must still be at (1.5,0.5,1.5)
    // afterwards.
    voxels->DebugVoxel_UpdateCube(23, {1, 1, 1}, {1, 1, 1});
    for (int32_t index : {24, -1})
        voxels->DebugVoxel_UpdateCube(index, {5, 5, 5}, {1, 1, 1});
    EXPECT_EQ(Warnings("SGS_DebugVoxel::DebugVoxel_UpdateCube", "illegal index!"), 2);
    EXPECT_TRUE(VoxelSame(Position(voxels, 191), {1.5f, 0.5f, 1.5f}));

    // A count whose triangles do not fit in 32 bits makes nothing.
    EXPECT_EQ(voxels->DebugVoxel_CreateCubes(0x7FFFFFFF / 8, 1, {0, 0, 0, 0}), 0);
    // 0x7FFFFFFF / 8 is 268435455 cubes. Their 2147483640 vertices still fit a signed 32-bit
    // count, their 3221225460 triangles do not. The refused request must leave the grid's cubes in
    // place.
    EXPECT_EQ(voxels->DebugVoxel_GetCubeCount(), 24);
}

TEST_F(VoxelWorld, ControlShiftF6TogglesTheView)
{
    std::vector<std::string> notes;
    int32_t developer = 1;
    // developer is captured by reference, so assigning to it below changes the answer at the next
    // key. Every other switch reads as off.
    TST_GetSceneSwitches().isSwitchOn = [&](int32_t which) { return which == SGS_SceneSwitches::SWITCH_DO_NOT_TELL ? developer : 0; };
    TST_GetPresenceView().addLocalNotification = [&](const MOS_StringT<24, 1>& kind, const MOS_StringT<24, 1>& text,
                                        const MOS_StringT<24, 1>& second, int32_t id, int32_t quick)
    {
        notes.push_back(Narrow(kind) + "|" + Narrow(text) + "|" + Narrow(second) + "|" + std::to_string(id) + "|" +
                        std::to_string(quick));
    };
    const uint32_t kVoxelView = SGS_Grid::GS_VOXEL_VIEW;

    // Keys that switch nothing: another key, key-down, a modifier missing, no developer switch.
    const struct
    {
        OS_InputMessage::MESSAGE_TYPE type;
        int32_t key, control, shift, developer;
    } ignored[] = {
        {OS_InputMessage::MT_KEYUP, 0x74, 1, 1, 1}, {OS_InputMessage::MT_KEYDOWN, 0x75, 1, 1, 1},
        {OS_InputMessage::MT_KEYUP, 0x75, 0, 1, 1}, {OS_InputMessage::MT_KEYUP, 0x75, 1, 0, 1},
        {OS_InputMessage::MT_KEYUP, 0x75, 1, 1, 0},
    };
    // Each row differs from the working combination in exactly one value, so a row that toggled
    // the view would point at the condition that is not checked.
    for (const auto& k : ignored)
    {
        m_VoxelOs->m_Control = k.control;
        m_VoxelOs->m_Shift = k.shift;
        developer = k.developer;
        Key(k.type, k.key);
        EXPECT_EQ(m_Grid->Grid_GetState() & kVoxelView, 0u) << k.type << " " << k.key;
    }
    EXPECT_TRUE(notes.empty());
    m_VoxelOs->m_Control = m_VoxelOs->m_Shift = developer = 1;

    Key(OS_InputMessage::MT_KEYUP, 0x75);
    EXPECT_EQ(m_Grid->Grid_GetState() & kVoxelView, kVoxelView);
    // The grid names its view after itself: its own name "grid" with "-gridvoxel" behind it.
    SGS_DebugVoxel* voxels = m_Scene->Scene_FindDebugVoxel(u"grid-gridvoxel", nullptr);
    ASSERT_NE(voxels, nullptr);
    EXPECT_EQ(m_Scene->Scene_FindDebugVoxel(u"grid", nullptr), nullptr);
    EXPECT_EQ(voxels->DebugVoxel_GetCubeCount(), 24);
    // This reference watches the drawing without keeping it alive, which is why it can turn false
    // once the view is gone.
    RTTI_Reference<DRE_Debug> drawing(voxels->Debug_GetDrawing());
    ASSERT_TRUE(drawing);
    EXPECT_TRUE(m_Lines->Has("SGS_Grid::OnUserInputKeyboardImplementation") && m_Lines->Has("grid voxel renderer ON"));

    // The refresh runs with the scene's four calls per second.
    Block({{0, 0, 0}});
    // Nothing here calls DebugVoxel_Update. Ten beats are enough for one of the scene's refreshes
    // to fall among them and give cube 0 its size; until then its vertices all lie on one point.
    for (uint32_t beat = 1; beat <= 10; ++beat) Beat(m_Scene, beat);
    EXPECT_TRUE(VoxelSame(Position(voxels, 0), {-0.5f, -0.5f, -0.5f}));

    Key(OS_InputMessage::MT_KEYUP, 0x75);
    EXPECT_EQ(m_Grid->Grid_GetState() & kVoxelView, 0u);
    EXPECT_TRUE(m_Lines->Has("grid voxel renderer OFF"));
    EXPECT_EQ(m_Scene->Scene_FindDebugVoxel(u"grid-gridvoxel", nullptr), nullptr);
    // The view can no longer be found as soon as the key is handled, but its drawing is checked
    // only after a collection.
    m_Factory.Factory_GarbageCollect();
    EXPECT_FALSE(drawing);
    EXPECT_EQ(notes, (std::vector<std::string>{"generic-info|Grid Voxels ON||3|1", "generic-info|Grid Voxels OFF||3|1"}));
}

TEST_F(VoxelWorld, AFrameShowsTheBlockedCubes)
{
    SGS_DebugVoxel* voxels = MakeVoxels();
    voxels->DebugVoxel_Create(m_Grid);
    // The search space scaled into the view of a camera that looks straight into clip space.
    voxels->Debug_ScaleAxes({0.25f, 0.25f, 0.25f});
    voxels->Debug_SetOrigin({-0.5f, -0.375f, 0.25f});
    DOB_Transformation camera;
    camera.Transformation_Reset();
    VIS_Viewport* viewport = m_Scene->Scene_GetViewport();
    ASSERT_NE(viewport, nullptr);
    auto frame = [&]
    {
        // The cubes are brought up to date before the frame begins, so a cell blocked between two
        // calls shows in the next picture. The picture is read back only after the scene has
        // ended.
        voxels->DebugVoxel_Update();
        m_Renderer->Renderer_PresentAndBeginFrame(0);
        m_Renderer->Renderer_BeginScene(viewport, 0.0f, 0.0f, &camera, nullptr, 0, 1);
        m_Renderer->Renderer_RenderFrame();
        m_Renderer->Renderer_EndScene();
        PIG_Bitmap32 picture;
        EXPECT_EQ(DRE_Device::GetStaticDevice()->Device_ReadRectangle({0, 0}, {0, 0}, &picture), 1);
        return picture;
    };
    // The same view with no cell blocked. Comparing against it leaves just what the cubes add,
    // whatever the background looks like.
    const PIG_Bitmap32 empty = frame();
    // Two cells wide, one high and two layers deep. At a scale of 0.25 that is 0.5 by 0.25 of a
    // clip space 2 units across. The second layer lies behind the first without perspective and
    // adds no area.
    Block({{1, 1, 0}, {2, 1, 0}, {1, 1, 1}, {2, 1, 1}});
    const PIG_Bitmap32 cubes = frame();
    ASSERT_EQ(empty.Bitmap_GetWidth(), cubes.Bitmap_GetWidth());
    ASSERT_EQ(empty.Bitmap_GetHeight(), cubes.Bitmap_GetHeight());
    const int32_t total = cubes.Bitmap_GetWidth() * cubes.Bitmap_GetHeight();
    int changed = 0;
    for (int32_t i = 0; i < total; ++i)
        changed += std::memcmp(&cubes.Bitmap_GetPixels()[i], &empty.Bitmap_GetPixels()[i], sizeof cubes.Bitmap_GetPixels()[i]) != 0;
    // The four cubes cover a quarter of the width and an eighth of the height (one
    // thirty-second of the view); the free cells' cubes show nothing.
    EXPECT_GT(changed, total / 40);
    // In a 64 x 64 picture a thirty-second is 128 of 4096 pixels, and the bounds are 102 and 163.
    // The margin allows for pixels at the cubes' borders.
    EXPECT_LT(changed, total / 25);
    EXPECT_EQ(voxels->DebugVoxel_GetCubeCount(), 24);
}
