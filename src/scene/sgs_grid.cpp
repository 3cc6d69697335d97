/*
 * Keeps a room's floor and the grid map under its items, and answers what may be dropped there.
 * Grid_Start fixes cells and box, creates the default floor and connects the scene's events. A
 * floor visual first waits as the candidate; once it can be drawn, Grid_UpdateFloor builds either
 * a field of tile copies or a height field sampled from the model, and shows it when the items are
 * complete too. Both builders go through Grid_SetBox, which derives the map from the cell sizes,
 * so Grid_SetCells has to come first.
 */
#include "scene/sgs_grid.h"

#include "asset/kinds/sga_visual.h"
#include "data/dab_factory.h"
#include "render/mesh/msh_vertex.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_room_editing.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_window.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

RTTI_DEFINE_CLASS(SGS_Grid, "SGS_Grid", SGS_Logic)

namespace
{
constexpr float kSgsGridMoved = 9.536743e-7f; // 2^-20
constexpr float kSgsGridInset = 0.0001f;

bool SgsGridFinite(const MAT_Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool SgsGridPositive(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

// Loaded: the current asset is set and has loaded.
bool SgsGridIsLoaded(SGS_Visual* v)
{
    return v && v->Visual_GetCurrentAsset() && v->Visual_HasValidAssets(SGS_Visual::CHECK_ASSET, 0);
}

// Loaded, with its asset, and drawable.
bool SgsGridIsUsable(SGS_Visual* v)
{
    return SgsGridIsLoaded(v) && v->Visual_CanBeRendered();
}

void SgsGridDeleteChildren(DAB_Node* node)
{
    if (!node || node->Node_GetNumOfChildren() == 0) return;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 1, 0);
}

// The request flags of floor visuals: 0x80 in scenes of flag 0x4.
uint32_t SgsGridRequestFlags(const SGS_Scene* scene)
{
    return scene && (scene->Scene_GetFlags() & 0x4) ? 0x80u : 0u;
}

// The height of the model's "walk-floor" parts straight below the point; false without a hit.
bool SgsGridPickFloor(SGS_Visual* model, const MAT_Vector3& from, float& height)
{
    const GEO_Ray ray = {from, {0.0f, 0.0f, -1.0f}};
    SGS_Visual::PickHit hit;
    if (!model->Visual_PickRay(ray, hit, nullptr, MOS_StringTemp(u"walk-floor"))) return false;
    height = hit.point.z;
    return true;
}

bool SgsGridMoved(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return std::fabs(a.x - b.x) > kSgsGridMoved || std::fabs(a.y - b.y) > kSgsGridMoved ||
           std::fabs(a.z - b.z) > kSgsGridMoved;
}
} // namespace

SGS_Grid::SGS_Grid()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Box.Box_SetEmpty();
}

SGS_Grid::~SGS_Grid()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Only the footprint counts, not the height: 1.0005 by 0.9995 passes as a tile, 1 by 2 does not.
int32_t SGS_IsFloorTile(SGS_Visual* visual)
{
    SGA_Visual* asset = visual ? visual->Visual_GetCurrentAsset() : nullptr;
    if (!asset) return 0;
    const GEO_Box box = asset->Visual_GetMeshBox();
    const float w = box.maximum.x - box.minimum.x;
    const float d = box.maximum.y - box.minimum.y;
    return std::fabs(w - 1.0f) <= 0.001f && std::fabs(d - 1.0f) <= 0.001f ? 1 : 0;
}

// 3 for null or not loaded, 0 for loaded but not drawable, 1 for a unit tile, 2 for a modelled
// floor.
int32_t SGS_GetFloorKind(SGS_Visual* visual)
{
    if (!SgsGridIsLoaded(visual)) return 3;
    if (!visual->Visual_GetCurrentAsset() || !visual->Visual_CanBeRendered()) return 0;
    return SGS_IsFloorTile(visual) ? 1 : 2;
}

// A visual whose graph's root is an avatar: the avatar itself or what is chained to it.
static bool SgsGridIsAvatarMember(SGS_Member* member)
{
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return false;
    SGS_VisualGraph* root = static_cast<SGS_Visual*>(member)->Visual_GetGraph()->VisualGraph_GetRoot(0);
    return root && RTTI_IsKindOf(root->VisualGraph_GetOwner(), SGS_User::GetStaticClass());
}

// ---- start and default floor ----

int32_t SGS_Grid::Grid_Start(int32_t countX, int32_t countY, float cellX, float cellY,
                             const MOS_StringTemp& floorAsset)
{
    static const char* const kMethod = "SGS_Grid::Grid_Start";
    char line[200];
    if (countX < 1 || countY < 1 || !SgsGridPositive(cellX) || !SgsGridPositive(cellY))
    {
        std::snprintf(line, sizeof line, "room grid refused (cells %d x %d of %g x %g)", int(countX),
                      int(countY), double(cellX), double(cellY));
        MSH_LogError(kMethod, line);
        return 0;
    }
    // The grid map the box asks for: eighths of a cell over the box and one unit around it.
    const double nx = std::ceil((double(countX) * cellX + 2.0) / (double(cellX) / 8.0));
    // Ten cells of size 1 give (10 + 2) / 0.125 = 96 map cells on an axis. The sum has to match
    // the map that Grid_SetBox asks for. Doubles keep the product from overflowing an integer, and
    // the negated test below refuses a NaN as well.
    const double ny = std::ceil((double(countY) * cellY + 2.0) / (double(cellY) / 8.0));
    if (!(nx * ny <= double(ADY_GridMap::kMaxCells)))
    {
        std::snprintf(line, sizeof line, "room grid of too many cells refused (cells %d x %d of %g x %g)",
                      int(countX), int(countY), double(cellX), double(cellY));
        MSH_LogError(kMethod, line);
        return 0;
    }
    const int32_t oldCountX = m_CountX, oldCountY = m_CountY;
    const float oldCellX = m_CellX, oldCellY = m_CellY;
    Grid_SetCells(countX, countY, cellX, cellY);
    const GEO_Box oldBox = m_Box;
    // Emptied so that Grid_SetBox sees a difference and rebuilds the map even when the outer size
    // is the same: 10 cells of 1 and 20 cells of 0.5 span the same box but need different map
    // cells.
    m_Box.Box_SetEmpty();
    if (!Grid_SetBox({1.0f, 1.0f, 0.0f}, {float(countX) * cellX, float(countY) * cellY, 8.0f}))
    {
        Grid_SetCells(oldCountX, oldCountY, oldCellX, oldCellY);
        m_Box = oldBox;
        MSH_LogError(kMethod, "room grid refused: the grid box could not be set");
        return 0;
    }
    Member_StartSimulation();
    Grid_CreateDefaultFloor(floorAsset);
    if (SGS_Scene* scene = Member_GetScene())
    {
        // Grid_Start can run again on the same grid; without disconnecting first, an event could
        // reach its handler twice.
        m_KeyboardHandler.Handler_DisconnectAll();
        m_DropHandler.Handler_DisconnectAll();
        m_FloorHandler.Handler_DisconnectAll();
        EVS_Connect(scene->UserInputKeyboard, scene, this, m_KeyboardHandler,
                    &SGS_Grid::OnUserInputKeyboardImplementation);
        EVS_Connect(scene->MemberTouchedOrDropped, scene, this, m_DropHandler,
                    &SGS_Grid::OnMemberTouchedOrDroppedImplementation);
        EVS_Connect(scene->SceneCallsPerSecond8, scene, this, m_FloorHandler,
                    &SGS_Grid::OnSceneCallsPerSecond8Implementation);
    }
    Grid_SetFloorCandidate(m_DefaultFloor.Get());
    // A default floor that is still loading stays the candidate too: the floor update builds it once
    // it can be drawn, as nothing else would hand it over later.
    if (!m_FloorCandidate.Get() && !m_CurrentFloor.Get()) m_FloorCandidate = m_DefaultFloor.Get();
    return 1;
}

void SGS_Grid::Grid_CreateDefaultFloor(const MOS_StringTemp& floorAsset)
{
    // Created once: a later Grid_Start keeps this floor and ignores its own floorAsset.
    if (m_DefaultFloor.Get()) return;
    DAB_Node* tiles = Node_GetChild(MOS_StringTemp(u"tiles"), 0);
    m_Tiles = RTTI_IsKindOf(tiles, DAB_Node::GetStaticClass()) ? tiles : nullptr;
    SGS_Scene* scene = Member_GetScene();
    SGS_Visual* floor =
        scene ? scene->CreateMember<SGS_Visual>(MOS_StringTemp(u"floordefault"), this, 0) : nullptr;
    if (!floor) return;
    floor->Visual_Reset(SGS_Visual::VK_FLOOR, 1);
    // Placed at the origin: only a placed visual is drawn, and a floor must be drawable to be built.
    floor->Body_GetDynamics()->Body_SetTargetPositionAndAngles({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f);
    floor->Visual_RequestAsset(floorAsset, SgsGridRequestFlags(scene), 4, 0);
    floor->Member_Hide(0.2f, 0.0f);
    m_DefaultFloor = floor;
}

// ---- floor candidate and release ----

SGS_Visual* SGS_Grid::Grid_GetDefaultFloor() const
{
    return m_DefaultFloor.Get();
}

SGS_Visual* SGS_Grid::Grid_GetFloorCandidate() const
{
    return m_FloorCandidate.Get();
}

SGS_Visual* SGS_Grid::Grid_GetCurrentFloor() const
{
    return m_CurrentFloor.Get();
}

void SGS_Grid::Grid_SetFloorCandidate(SGS_Visual* visual)
{
    if (!visual) return;
    // A loaded visual waits hidden until it is built and the items are complete. One that is still
    // loading is only flagged and does not become the candidate here.
    if (SgsGridIsLoaded(visual))
    {
        m_FloorCandidate = visual;
        visual->Member_Hide(0.0f, 0.0f);
    }
    else
        visual->Visual_SetFlags(visual->Visual_GetFlags() | SGS_Visual::VF_WANTS_GRID_OBJECT);
}

int32_t SGS_Grid::Grid_IsDefaultFloorAsset(SGS_Visual* visual)
{
    SGS_Visual* floor = m_DefaultFloor.Get();
    if (!SgsGridIsUsable(visual) || !SGS_IsFloorTile(visual) || !floor) return 0;
    return visual->Visual_GetCurrentAsset() == floor->Visual_GetCurrentAsset() ? 1 : 0;
}

void SGS_Grid::Grid_ReleaseFloor(SGS_Visual* visual)
{
    if (!visual) return;
    if (SgsGridIsLoaded(visual))
    {
        // The default floor comes back only when the other slot is empty. Releasing the current
        // floor while another candidate waits leaves that candidate in place; a visual in both
        // slots passes both tests, and the second one brings the default back.
        if (visual == m_FloorCandidate.Get())
        {
            m_FloorCandidate = nullptr;
            if (!m_CurrentFloor.Get()) m_FloorCandidate = m_DefaultFloor.Get();
        }
        if (visual == m_CurrentFloor.Get())
        {
            m_CurrentFloor = nullptr;
            if (!m_FloorCandidate.Get()) m_FloorCandidate = m_DefaultFloor.Get();
        }
        return;
    }
    if (ADY_GridObject* object = visual->Visual_GetGridObject();
        object && object->GridObject_GetGrid() == &m_Placement)
        m_Placement.Grid_RemoveObject(object);
}

// ---- floor update and show ----

void SGS_Grid::OnSceneCallsPerSecond8Implementation(const EVS_RecordT<>&)
{
    Grid_UpdateFloor();
}

void SGS_Grid::Grid_UpdateFloor()
{
    if (SGS_Visual* candidate = m_FloorCandidate.Get(); candidate && SgsGridIsUsable(candidate))
    {
        if (SGS_IsFloorTile(candidate))
            Grid_BuildTiledFloor(candidate);
        else
            Grid_BuildHeightField(candidate);
        // Cleared after one attempt, whatever the builder decided, so a refused model is not
        // sampled and logged again on each call.
        m_FloorCandidate = nullptr;
        m_State |= GS_FLOOR_BUILT;
    }
    // The floor appears once it is built and the items are complete, in either order.
    // GS_FLOOR_BUILT is cleared so that this happens once per build; while GS_ITEMS_COMPLETE stays
    // set, a floor exchanged later is shown in the call that builds it.
    if ((m_State & GS_FLOOR_BUILT) && (m_State & GS_ITEMS_COMPLETE))
    {
        m_State &= ~uint32_t(GS_FLOOR_BUILT);
        Grid_ShowFloor(1);
        m_State |= GS_FLOOR_SHOWN;
    }
}

void SGS_Grid::Grid_ShowFloor(int32_t show)
{
    SGS_Visual* floor = m_CurrentFloor.Get();
    if (!floor) return;
    const auto apply = [show](SGS_Member* member)
    {
        if (show)
            member->Member_Show(0.0f, 0.0f);
        else
            member->Member_Hide(0.0f, 0.0f);
    };
    if (DAB_Node* tiles = m_Tiles.Get(); tiles && SgsGridIsUsable(floor) && SGS_IsFloorTile(floor))
        for (int32_t i = 0; i < tiles->Node_GetNumOfChildren(); ++i)
        {
            DAB_Node* child = tiles->Node_GetChildAt(i);
            if (RTTI_IsKindOf(child, SGS_Visual::GetStaticClass())) apply(static_cast<SGS_Visual*>(child));
        }
    apply(floor);
}

// ---- tiled floor ----

void SGS_Grid::Grid_BuildTiledFloor(SGS_Visual* tile)
{
    SGS_Scene* scene = Member_GetScene();
    SGA_Visual* asset = tile ? tile->Visual_GetCurrentAsset() : nullptr;
    if (!scene || !asset) return;
    // Read before m_CurrentFloor changes: the event at the end is fired only if the floor before
    // was not a drawable unit tile, since one tile floor after another leaves the height field
    // cleared as it was.
    const int32_t kindBefore = SGS_GetFloorKind(m_CurrentFloor.Get());
    DAB_Node* tiles = m_Tiles.Get();
    SgsGridDeleteChildren(tiles);
    // A modelled floor may have set the box to its own size, so it goes back to the full cell
    // area.
    Grid_SetBox({1.0f, 1.0f, 0.0f}, {float(m_CountX) * m_CellX, float(m_CountY) * m_CellY, 8.0f});
    ADY_GridMap* map = m_Placement.Grid_GetMap();
    map->GridMap_ClearFootprints(m_Placement.Grid_GetObjects());
    const GEO_Box box = asset->Visual_GetMeshBox();
    const float w = box.maximum.x - box.minimum.x;
    const float d = box.maximum.y - box.minimum.y;
    const uint32_t flags = SgsGridRequestFlags(scene);
    DAB_Node* parent = tiles ? tiles : scene->Scene_GetMemberNode();
    DAB_Node* data = tile->Visual_GetDataNode();
    // A tile without width or depth would never advance the position, and the loops would not end.
    if (w > 0.0f && d > 0.0f)
        for (int32_t row = 0;; ++row)
        {
            // Tiles are laid by their centres: with the box from 1 to 4 and a depth of 1 the rows
            // stand at 1.5, 2.5 and 3.5, and 4.5 ends the loop. A last tile whose centre is still
            // inside may overhang the edge.
            const float y = m_Box.minimum.y + d / 2.0f + float(row) * d;
            if (!(y < m_Box.maximum.y)) break;
            for (int32_t column = 0;; ++column)
            {
                const float x = m_Box.minimum.x + w / 2.0f + float(column) * w;
                if (!(x < m_Box.maximum.x)) break;
                char name[32];
                std::snprintf(name, sizeof name, "%d,%d", int(column), int(row));
                MOS_StringT<24, 1> text;
                text = name;
                SGS_Visual* copy = scene->CreateMember<SGS_Visual>(MOS_StringTemp(text), parent, 0);
                if (!copy) continue;
                if (data)
                    copy->Visual_SetData(data, 4, 0);
                else
                    copy->Visual_Reset(SGS_Visual::VK_FLOOR, 1);
                copy->Visual_RequestAsset(MOS_StringTemp(asset->m_RequestedName), flags, 4, 0);
                copy->Body_GetDynamics()->Body_SetTargetPosition({x, y, 0.0f}, 0, 0.0f);
                if (scene->Scene_GetFlags() & 0x4)
                    copy->Visual_SetFlags(copy->Visual_GetFlags() | SGS_Visual::VF_GRID_FROZEN);
                copy->Member_Hide(0.2f, 0.0f);
            }
        }
    map->GridMap_Update(m_Placement.Grid_GetObjects());
    map->GridMap_GetHeightField().HeightField_Clear();
    m_CurrentFloor = tile;
    if (kindBefore != 1) GridHeightFieldChanged.Event_Fire();
}

// ---- modelled floor ----

int32_t SGS_Grid::Grid_BuildHeightField(SGS_Visual* model)
{
    static const char* const kMethod = "SGS_Grid::Grid_BuildHeightField";
    char line[240];
    SGA_Visual* asset = model ? model->Visual_GetCurrentAsset() : nullptr;
    if (!asset) return 0;
    GEO_Box box;
    box.Box_SetEmpty();
    if (asset->Visual_GetData()) box = asset->Visual_GetTransformedBox();
    const float w = box.maximum.x - box.minimum.x;
    const float d = box.maximum.y - box.minimum.y;
    const float sampleX = m_CellX / 8.0f;
    const float sampleY = m_CellY / 8.0f;
    const bool finite = SgsGridFinite(box.minimum) && SgsGridFinite(box.maximum) && std::isfinite(w) &&
                        std::isfinite(d) && std::isfinite(box.maximum.z);
    // The checks on the box and on the sample count come before any change, so a model refused by
    // them leaves the floor in use as it was.
    if (!finite || !(w >= 0.0f) || !(d >= 0.0f) || !(box.maximum.z >= box.minimum.z) ||
        !SgsGridPositive(sampleX) || !SgsGridPositive(sampleY))
    {
        std::snprintf(line, sizeof line, "modelled floor refused: model box %g %g %g - %g %g %g",
                      double(box.minimum.x), double(box.minimum.y), double(box.minimum.z),
                      double(box.maximum.x), double(box.maximum.y), double(box.maximum.z));
        MSH_LogError(kMethod, line);
        return 0;
    }
    // One more than the number of steps, as both ends get a sample: 4 units at 0.125 are 32 steps
    // and 33 samples. Counting in doubles allows the range test to come before the casts to
    // integers.
    const double countXd = std::floor(double(w) / double(sampleX)) + 1.0;
    const double countYd = std::floor(double(d) / double(sampleY)) + 1.0;
    if (countXd < 2.0 || countYd < 2.0 || !(countXd <= double(INT32_MAX)) ||
        !(countYd <= double(INT32_MAX)) || int64_t(countXd) * int64_t(countYd) > ADY_GridMap::kMaxCells)
    {
        std::snprintf(line, sizeof line,
                      "modelled floor refused: sample count out of range (model %g x %g, cell %g x %g)",
                      double(w), double(d), double(m_CellX), double(m_CellY));
        MSH_LogError(kMethod, line);
        return 0;
    }
    const int32_t countX = int32_t(countXd);
    const int32_t countY = int32_t(countYd);

    SgsGridDeleteChildren(m_Tiles.Get());
    ADY_Body* dynamics = model->Body_GetDynamics();
    MAT_Vector3 origin = {1.0f, 1.0f, 0.0f};
    // With flag 0x10 the model stays at the origin and the field starts at its box minimum.
    // Otherwise a model centred on its own origin is moved to have its corner at (1, 1): a width
    // of 4 puts the centre at 3 and the sides at 1 and 5.
    if (asset->Visual_GetVisualFlags() & 0x10)
    {
        dynamics->Body_SetTargetPositionAndAngles({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f);
        origin = box.minimum;
    }
    else
        dynamics->Body_SetTargetPositionAndAngles({w / 2.0f + 1.0f, d / 2.0f + 1.0f, 0.0f},
                                                  {0.0f, 0.0f, 0.0f}, 0.0f);

    ADY_GridMap* map = m_Placement.Grid_GetMap();
    map->GridMap_Update(m_Placement.Grid_GetObjects());
    GEO_HeightField& field = map->GridMap_GetHeightField();
    if (!field.HeightField_Setup(countX, countY, origin.x, origin.y, origin.z, sampleX, sampleY, 1.0f))
    {
        std::snprintf(line, sizeof line, "modelled floor refused: %d x %d samples", int(countX), int(countY));
        MSH_LogError(kMethod, line);
        return 0;
    }
    // Size and sample count come from the asset, without the body's scale, so the model is picked
    // at scale 1. The old scale is put back after the sampling.
    const MAT_Vector3 scale = model->Body_GetScale(0);
    model->Body_SetScale({1.0f, 1.0f, 1.0f}, 0);
    Grid_SetBox(origin, {w, d, 10.0f});

    float* heights = field.HeightField_GetValues();
    const float top = m_Box.maximum.z + 1.0f;
    for (int32_t i = 0; i < countY; ++i)
        for (int32_t j = 0; j < countX; ++j)
        {
            float& h = heights[size_t(i) * size_t(countX) + size_t(j)];
            // 101 marks a sample without floor. It lies above the limit of 100 that the blocking
            // and the filling use, so real floor has to stay below 100.
            h = 101.0f;
            const MAT_Vector3 from = {origin.x + float(j) * sampleX, origin.y + float(i) * sampleY, top};
            float hit = 0.0f;
            if (SgsGridPickFloor(model, from, hit)) h = hit;
        }

    model->Body_SetScale(scale, 0);
    map->GridMap_ClearFootprints(m_Placement.Grid_GetObjects());
    // Has to run while the misses still hold 101; after the filling below they could not be told
    // from real floor.
    map->GridMap_BlockByFloorHeight(100.0f);

    // The averages read this copy, so a filled hole never feeds its neighbours. A hole next to
    // samples of 0.5 and 0.7, with the other neighbours missing, gets 0.6; one without a single
    // valid neighbour gets 0.
    const std::vector<float> sampled(heights, heights + size_t(countX) * size_t(countY));
    for (int32_t i = 0; i < countY; ++i)
        for (int32_t j = 0; j < countX; ++j)
        {
            const size_t at = size_t(i) * size_t(countX) + size_t(j);
            if (sampled[at] < 100.0f) continue;
            float sum = 0.0f;
            int32_t n = 0;
            for (int32_t di = -1; di <= 1; ++di)
                for (int32_t dj = -1; dj <= 1; ++dj)
                {
                    const int32_t y = i + di, x = j + dj;
                    if ((di == 0 && dj == 0) || y < 0 || y >= countY || x < 0 || x >= countX) continue;
                    const float v = sampled[size_t(y) * size_t(countX) + size_t(x)];
                    if (v >= 100.0f) continue;
                    sum += v;
                    ++n;
                }
            heights[at] = n ? sum / float(n) : 0.0f;
        }

    map->GridMap_ClearFootprints(m_Placement.Grid_GetObjects());
    m_CurrentFloor = model;
    // Fired after the new floor is stored, so a listener that asks for the current floor gets this
    // one. Unlike with tiles, it follows each successful build, as another model can bring other
    // heights.
    GridHeightFieldChanged.Event_Fire();
    return 1;
}

// ---- drops ----

void SGS_Grid::OnMemberTouchedOrDroppedImplementation(
    const EVS_RecordT<SGS_SceneDragLabel*, SGS_Member*, int32_t>& record)
{
    SGS_SceneDragLabel* label = record.Arg<0>();
    // A label passing over the floor is only tested; the drop itself comes with the release.
    const int32_t result = Grid_HandleDrop(label, record.Arg<1>(), record.Arg<2>() != 0 ? 1 : 0);
    // Drops on an avatar or what it wears are the avatar's to answer, whichever handler runs last.
    if (label && !SgsGridIsAvatarMember(record.Arg<1>())) label->DragLabel_SetDropIcon(result == 1 ? 1 : 0);
}

// Answers 0 when the drop is not for the floor to handle, 2 when it is refused and 1 when it is
// accepted. With testOnly the same checks run but no event is fired, so the icon shown while
// dragging agrees with the release unless something changes in between.
int32_t SGS_Grid::Grid_HandleDrop(SGS_SceneDragLabel* label, SGS_Member* member, int32_t testOnly)
{
    if (!label || !RTTI_IsKindOf(member, SGS_Visual::GetStaticClass()) || SgsGridIsAvatarMember(member)) return 0;
    SGS_Scene* scene = Member_GetScene();
    if (!scene || !scene->Scene_GetPick().m_Visual.Get()) return 2;
    const MAT_Vector3 point = scene->Scene_GetPick().m_HitPoint;
    const int32_t kind = label->DragLabel_GetKind();
    const int32_t id = label->DragLabel_GetId();
    if (kind == 1)
    {
        int32_t state = -1;
        SGS_PresenceView* view = SGS_PresenceView::Role_Get();
        if (!view || !view->PresenceView_FindBuddy(id, state) || state < 1 || state == 3) return 2;
        if (testOnly) return 1;
        BuddyDropped.Event_Fire(id);
        return 1;
    }
    if (kind != 3) return 0;
    SGS_RoomDropAnswers room;
    DAB_Node* controller = scene->Scene_GetRoomController();
    SGS_RoomEditing* editing = SGS_RoomEditing::Role_Get();
    if (!controller || !editing || !editing->RoomEditing_GetDropAnswers(controller, room)) return 2;
    if (!(room.permissions & 0x2)) return 2;
    // The limit holds only in rooms that are not the user's own, and a putMax of 0 sets none. With
    // a putMax of 5 a fifth item still goes in and a sixth is refused.
    if (!room.ownRoom && room.putMax > 0 && room.itemCount >= room.putMax) return 2;
    int32_t type = 0;
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    if (!view || !view->PresenceView_FindInventoryItem(id, type)) return 2;
    // Type 2 goes only into the user's own room, and only while that has no floor item; type 8
    // needs a room without a background item.
    if (type == 2 && (!room.ownRoom || room.hasFloorItem)) return 2;
    if (type == 8 && room.hasBackgroundItem) return 2;
    if (testOnly) return 1;
    // The hit point is treated as a box without size, so a point on or past the grid's border is
    // moved just inside. A hit at height 0 on a grid that starts at 0 ends up at 0.0001.
    GEO_Box at;
    at.minimum = point;
    at.maximum = point;
    const MAT_Vector3 position = point + Grid_GetBoxOffset(at);
    ItemDroppedOnTile.Event_Fire(id, position, MAT_Vector3{0.0f, 0.0f, std::numbers::pi_v<float>});
    return 1;
}

void SGS_Grid::Grid_SetCells(int32_t countX, int32_t countY, float cellX, float cellY)
{
    m_CountX = countX;
    m_CountY = countY;
    m_CellX = cellX;
    m_CellY = cellY;
}

int32_t SGS_Grid::Grid_SetBox(const MAT_Vector3& origin, const MAT_Vector3& size)
{
    const MAT_Vector3 minimum = origin;
    const MAT_Vector3 maximum = origin + size;
    if (!SgsGridFinite(origin) || !SgsGridFinite(size) || !SgsGridFinite(maximum))
    {
        char line[160];
        std::snprintf(line, sizeof line, "grid box refused (origin %g %g %g, size %g %g %g)",
                      double(origin.x), double(origin.y), double(origin.z), double(size.x), double(size.y),
                      double(size.z));
        MSH_LogError("SGS_Grid::Grid_SetBox", line);
        return 0;
    }
    if (SgsGridMoved(minimum, m_Box.minimum) || SgsGridMoved(maximum, m_Box.maximum))
    {
        // The map reaches one unit beyond the box on each side: a box from 1 to 11 gets a map from
        // 0 to 12. Upwards, one cell of 1.75 is more than the whole extent of 1.5. A change of
        // margin or cell size here has to be matched in the cell count of Grid_Start.
        const MAT_Vector3 mapOrigin = {minimum.x - 1.0f, minimum.y - 1.0f, 0.2f};
        const MAT_Vector3 extent = {maximum.x + 1.0f - mapOrigin.x, maximum.y + 1.0f - mapOrigin.y, 1.5f};
        const MAT_Vector3 cell = {m_CellX / 8.0f, m_CellY / 8.0f, 1.75f};
        const MAT_Vector3 fourth = {m_CellX / 2.0f, m_CellY / 2.0f, 0.0f};
        // A failed rebuild returns before m_Box is written, so the old box stays and no size
        // change is reported.
        if (!m_Placement.Grid_GetMap()->GridMap_Reconstruct(mapOrigin, extent, cell, fourth))
        {
            MSH_LogError("SGS_Grid::Grid_SetBox", "grid box refused: the grid map keeps its size");
            return 0;
        }
    }
    m_Box.minimum = minimum;
    m_Box.maximum = maximum;
    GridSizeChanged.Event_Fire();
    return 1;
}

MAT_Vector3 SGS_Grid::Grid_GetBoxOffset(const GEO_Box& box) const
{
    const float gridMin[3] = {m_Box.minimum.x, m_Box.minimum.y, m_Box.minimum.z};
    const float gridMax[3] = {m_Box.maximum.x, m_Box.maximum.y, m_Box.maximum.z};
    const float boxMin[3] = {box.minimum.x, box.minimum.y, box.minimum.z};
    const float boxMax[3] = {box.maximum.x, box.maximum.y, box.maximum.z};
    float offset[3];
    for (int k = 0; k < 3; ++k)
    {
        // Finds the shift that brings the box inside on this axis. With the grid from 1 to 11, a
        // box from 0.5 to 2 moves by 0.5001. A box reaching past both sides, say from 0 to 13, has
        // shifts of 1.0001 and -2.0001; their mean of -0.5 centres it, from -0.5 to 12.5.
        const float low = boxMin[k] <= gridMin[k] ? gridMin[k] + kSgsGridInset - boxMin[k] : 0.0f;
        const float high = boxMax[k] >= gridMax[k] ? gridMax[k] - kSgsGridInset - boxMax[k] : 0.0f;
        if (high == 0.0f)
            offset[k] = low;
        else if (low == 0.0f)
            offset[k] = high;
        else
            offset[k] = (low + high) / 2.0f;
    }
    // Centring could push a tall box below the floor, so in height the bottom wins: in a grid from
    // 0 to 8 a box from 0 to 10 would move by -1, but gets 0.0001 and overhangs at the top.
    if (gridMin[2] >= boxMin[2] + offset[2]) offset[2] = gridMin[2] - boxMin[2] + kSgsGridInset;
    return {offset[0], offset[1], offset[2]};
}

// Brings the map up to date with the placed objects before handing it out. The map still belongs
// to m_Placement, so callers must not delete it.
ADY_GridMap* SGS_Grid::Grid_GetUpdatedMap()
{
    ADY_GridMap* map = m_Placement.Grid_GetMap();
    map->GridMap_Update(m_Placement.Grid_GetObjects());
    return map;
}
