// The scene on the canvas: placement and its clamping, the render area, the camera's projection
// between world and screen, the render pass, the link between two scenes and the end of a scene.
#include "scene/sgs_scene.h"

#include "asset/sga_asset.h"
#include "data/dab_value.h"
#include "render/dre_device.h"
#include "render/dre_resource_manager.h"
#include "render/dre_sky_box.h"
#include "render/material/dob_light.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_visual_graph.h"
#include "scene/sgs_web_application.h"
#include "window/vis_viewport.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t kSgsViewAssetNoArea = 0x4; // an asset whose visuals do not count for the area
constexpr uint32_t kSgsViewVisualShown = 0x8000;

// Looked up again on each call rather than kept, so the callers below each handle a null canvas.
DOB_Canvas* SgsViewMainCanvas()
{
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    return screen ? screen->Screen_GetMainCanvas() : nullptr;
}

MAT_Vector2 SgsViewCanvasSize(const DOB_Canvas& canvas)
{
    // Width and height come from the rectangle's edges, so a canvas that does not start at 0 still
    // gives its true size: left 100 and right 900 make 800.
    const PIG_Rectangle& rect = canvas.Canvas_GetRect(0);
    return {float(rect.right - rect.left), float(rect.bottom - rect.top)};
}

// A pixel point, or a pixel distance, in relative canvas units; unchanged without a canvas.
MAT_Vector2 SgsViewPointToRelative(const MAT_Vector2& pixel)
{
    const DOB_Canvas* canvas = SgsViewMainCanvas();
    return canvas ? canvas->Canvas_PixelToRelative(pixel) : pixel;
}

// Scales a distance by the canvas size alone, without going through the canvas's point conversion:
// 100 pixels on an 800 wide canvas give 0.125. An axis of size 0 gives 0 instead of a division by
// zero.
MAT_Vector2 SgsViewDeltaToRelative(const MAT_Vector2& pixels)
{
    const DOB_Canvas* canvas = SgsViewMainCanvas();
    if (!canvas) return pixels;
    const MAT_Vector2 size = SgsViewCanvasSize(*canvas);
    return {size.x != 0.0f ? pixels.x / size.x : 0.0f, size.y != 0.0f ? pixels.y / size.y : 0.0f};
}

MAT_Vector2 SgsViewRelativeToPixel(const MAT_Vector2& relative)
{
    const DOB_Canvas* canvas = SgsViewMainCanvas();
    return canvas ? canvas->Canvas_RelativeToPixel(relative) : relative;
}

// The point (x, y, z, 1) through the matrix, divided by w unless w is within 2^-20 of 0.
MAT_Vector3 SgsViewProject(const MAT_Matrix4& m, const MAT_Vector3& p)
{
    const MAT_Vector4 v = m.Matrix4_Transform({p.x, p.y, p.z, 1.0f});
    // For a w this close to 0 the undivided coordinates are returned, which keeps infinities and
    // NaN out of the callers' arithmetic. Such a result is not a projected point.
    if (std::fabs(v.w) <= MAT_kZero) return {v.x, v.y, v.z};
    return {v.x / v.w, v.y / v.w, v.z / v.w};
}

void SgsViewLog(int32_t level, const char* method, const MOS_StringT<24, 1>& text)
{
    SGS_Scene::GetStaticClass()->Class_LogIfEnabled(level, method, MOS_StringTemp(text));
}

// Case sensitive, and true for any text that goes on after the three letters; the length is tested
// first so that the indexing stays in range.
bool SgsViewStartsWithPet(const MOS_StringT<24, 1>& text)
{
    return text.StringMemory_GetLength() >= 3 && text[0] == u'p' && text[1] == u'e' && text[2] == u't';
}
} // namespace

// ---- placement ----

MAT_Vector2 SGS_Scene::Scene_GetOrigin() const
{
    // Position and offset are both kept in relative canvas units and are added before the
    // conversion to pixels. The projection methods below depend on this being the one origin they
    // add or subtract.
    return SgsViewRelativeToPixel({m_Position.x + m_Offset.x, m_Position.y + m_Offset.y});
}

void SGS_Scene::Scene_SetScreenPosition(const MAT_Vector2& point, int32_t relative)
{
    // m_Position stays relative, so a pixel point is converted before it is stored. The clamping
    // runs before the event, so that handlers of SceneMoved see the corrected position.
    m_Position = relative ? point : SgsViewPointToRelative(point);
    Scene_UpdatePlacement();
    SceneMoved.Event_Fire();
}

void SGS_Scene::Scene_MoveScreenPosition(const MAT_Vector2& delta, int32_t relative)
{
    // A move that is negligible on both axes ends here, with neither a clamping nor a SceneMoved
    // event. The test is made on the delta as given, before any conversion.
    if (std::fabs(delta.x) <= MAT_kZero && std::fabs(delta.y) <= MAT_kZero) return;
    const MAT_Vector2 d = relative ? delta : SgsViewDeltaToRelative(delta);
    m_Position.x += d.x;
    m_Position.y += d.y;
    Scene_UpdatePlacement();
    SceneMoved.Event_Fire();
}

void SGS_Scene::Scene_MoveOffsetTo(const MAT_Vector2& point, int32_t relative, float duration)
{
    const MAT_Vector2 target = relative ? point : SgsViewPointToRelative(point);
    // The comparison is with the targets already requested, not with the present offset, so
    // repeating a request while its movement runs does not start it afresh. Both axes must match
    // exactly.
    if (m_OffsetChannels[0].Channel_GetRequestedTarget() == target.x &&
        m_OffsetChannels[1].Channel_GetRequestedTarget() == target.y)
        return;
    // A negative duration counts as 0. Both channels then get the same start time and duration, so
    // x and y move in step; m_Offset itself is not written here.
    duration = std::max(duration, 0.0f);
    const float now = Scene_GetTime();
    m_OffsetChannels[0].Channel_SetTarget(target.x, 0.0f, duration, now);
    m_OffsetChannels[1].Channel_SetTarget(target.y, 0.0f, duration, now);
}

// Pulls the scene back when too little of its render area would remain on the canvas, by changing
// m_Position and leaving m_Offset alone. It fires no event itself; the two position setters do
// that after calling it.
void SGS_Scene::Scene_UpdatePlacement()
{
    if (!(m_SceneFlags & FLAG_KEEP_ON_CANVAS) || (m_SceneFlags & FLAG_OFFSET_CHANGED)) return;
    const DOB_Canvas* canvas = SgsViewMainCanvas();
    if (!canvas) return;
    const MAT_Vector2 size = SgsViewCanvasSize(*canvas);
    // A fifth of the canvas serves twice: as the smallest render area asked for, and as the strip
    // of the scene that has to stay on the canvas.
    const MAT_Vector2 margin{0.2f * size.x, 0.2f * size.y};
    if (!Scene_UpdateRenderArea(margin)) return;
    // The move to the canvas origin is done on a copy, because m_RenderArea is kept relative to
    // the scene's own origin.
    REN_RenderArea area = m_RenderArea;
    const MAT_Vector2 origin = Scene_GetOrigin();
    area.RenderArea_Move(origin.x, origin.y);
    // The shift that keeps a margin's worth of the area on the canvas along one axis.
    const auto correction = [](float low, float high, float extent, float edge)
    {
        // On a canvas 1000 wide the edge is 200. An area ending at 150 is shifted by 50 so that it
        // ends at 200; one starting at 900 is shifted by -100 so that it starts at 800. The low
        // side is tested first and wins when both conditions hold.
        if (edge > high) return edge - high;
        if (low >= extent - edge) return (extent - edge) - low;
        return 0.0f;
    };
    const float dx = correction(area.m_Rect[0], area.m_Rect[2], size.x, margin.x);
    const float dy = correction(area.m_Rect[1], area.m_Rect[3], size.y, margin.y);
    if (std::fabs(dx) <= MAT_kZero && std::fabs(dy) <= MAT_kZero) return;
    const MAT_Vector2 d = SgsViewDeltaToRelative({dx, dy});
    m_Position.x += d.x;
    m_Position.y += d.y;
}

// Rebuilds m_RenderArea from the shown visuals for applet types 1 to 4, starting from a box of the
// minimum size centred on the scene's origin: 200 by 120 gives -100 to 100 and -60 to 60. Returns
// 1 when the resulting area is not empty.
int32_t SGS_Scene::Scene_UpdateRenderArea(const MAT_Vector2& minimumSize)
{
    REN_RenderArea start;
    start.m_Rect[0] = -minimumSize.x / 2.0f;
    start.m_Rect[1] = -minimumSize.y / 2.0f;
    start.m_Rect[2] = minimumSize.x / 2.0f;
    start.m_Rect[3] = minimumSize.y / 2.0f;
    const int32_t type = Scene_GetAppletType();
    const bool room = type == 4;
    // For a clean room the minimum size passed in has no effect: the area from the last rebuild is
    // tested and returned as it stands.
    if (room && !(m_SceneFlags & FLAG_RENDER_AREA_DIRTY))
    {
        // A room keeps its area until a visual becomes drawable.
    }
    else if (type == 1 || type == 2 || type == 3 || room)
    {
        m_SceneFlags &= ~uint32_t(FLAG_RENDER_AREA_DIRTY);
        const bool draw = (m_SceneFlags & FLAG_DRAW_RENDER_AREAS) != 0;
        // Read straight from the reference instead of through Scene_GetRenderScene, so measuring
        // the area never creates a render scene. The list of debug areas is emptied even when
        // drawing is off, which removes boxes left from before.
        REN_Scene* debug = m_RenderScene.Get();
        if (debug)
        {
            debug->m_RenderAreas.clear();
            if (draw) debug->m_RenderAreas.push_back(start);
        }
        m_RenderArea = start;
        if (RTTI_List* visuals = Scene_GetGraphList(SCENE_LIST::SL_VISUAL, 0))
        {
            RTTI_List::Iterator walk;
            for (RTTI_Node* node = walk.Iterator_First(*visuals); node; node = walk.Iterator_Next())
            {
                if (!RTTI_IsKindOf(node, SGS_Visual::GetStaticClass())) continue;
                auto* visual = static_cast<SGS_Visual*>(node);
                if (!(visual->Visual_GetFlags() & kSgsViewVisualShown)) continue;
                const SGA_Asset* asset = visual->Visual_GetAsset();
                // A visual without an asset passes this test and can still count towards the area;
                // the flag matters only where there is an asset to carry it.
                if (asset && (asset->m_RequestFlags & kSgsViewAssetNoArea)) continue;
                const int32_t kind = visual->Visual_GetKind();
                if (kind == 2 || kind == 8 || kind == 9 || visual->Member_IsBackground()) continue;
                SGS_VisualGraph* graph = visual->Visual_GetGraph();
                const bool hangs = graph->VisualGraph_GetParent() != nullptr;
                // In a room, visuals with a skeleton and visuals hanging on another one are left
                // out, so moving or attached things do not stretch the area. In the other types a
                // hanging visual does count, unless its slot name starts with "pet".
                if (room ? (visual->Visual_GetSkeleton() || hangs)
                         : (hangs && SgsViewStartsWithPet(graph->VisualGraph_GetSlotName())))
                    continue;
                REN_RenderArea area;
                visual->Visual_GetRenderArea(area, 0, 0);
                if (area.RenderArea_IsEmpty()) continue;
                m_RenderArea.RenderArea_Include(area);
                if (draw && debug) debug->m_RenderAreas.push_back(area);
            }
        }
        if (draw && debug) debug->m_RenderAreas.push_back(m_RenderArea);
    }
    else
        m_RenderArea.RenderArea_Include(start);
    return m_RenderArea.RenderArea_IsEmpty() ? 0 : 1;
}

void SGS_Scene::Scene_MarkRenderAreaDirty()
{
    m_SceneFlags |= FLAG_RENDER_AREA_DIRTY;
}

// Loads a sky box and hands it to the render scene; 1 on success. A missing render scene or
// resource manager returns 0 and leaves the current sky box in place, whereas a failed load takes
// it away.
int32_t SGS_Scene::Scene_SetSkyBox(const MOS_FileName& file)
{
    REN_Scene* scene = Scene_GetRenderScene();
    DRE_Device* device = DRE_Device::GetStaticDevice();
    DRE_ResourceManager* manager = device ? device->Device_GetResourceManager() : nullptr;
    if (!scene || !manager) return 0;
    // Directory and name together form the key for the resource manager, so files of the same name
    // in different directories stay apart.
    MOS_StringT<24, 1> name(file.FileName_GetDirectory());
    name += file.FileName_GetName();
    DRE_SkyBox* sky = manager->ResourceManager_GetSkyBox(name, 2);
    if (!sky || !sky->SkyBox_CreateFromFile(file, 0))
    {
        MOS_StringT<24, 1> line("sky box could not be loaded: ");
        line += name;
        SgsViewLog(RTTI_Class::LOG_ERROR, "SGS_Scene::Scene_SetSkyBox", line);
        scene->m_SkyBox.Reference_Assign(nullptr);
        return 0;
    }
    scene->m_SkyBox.Reference_Assign(sky);
    return 1;
}

// ---- camera and projection ----

SGS_Camera* SGS_Scene::Scene_GetCamera(const MOS_StringTemp& name, int32_t create)
{
    SGS_Camera* camera = FindMember<SGS_Camera>(name);
    if (!camera && create)
    {
        SGS_Member* made = Scene_CreateMember(SGS_Camera::GetStaticClass()->Class_GetName(), name,
                                              Scene_GetMemberNode());
        if (RTTI_IsKindOf(made, SGS_Camera::GetStaticClass())) camera = static_cast<SGS_Camera*>(made);
    }
    if (camera) camera->Camera_Reset();
    return camera;
}

void SGS_Scene::Scene_SetCamera(SGS_Member* member)
{
    // A member that is not a camera is treated like null: the current camera is let go and the
    // scene has none afterwards.
    SGS_Camera* camera =
        RTTI_IsKindOf(member, SGS_Camera::GetStaticClass()) ? static_cast<SGS_Camera*>(member) : nullptr;
    // Setting the current camera again must not go on, as that would reconnect the handler and
    // force an update for no change.
    if (camera && camera == m_CameraMember.Get()) return;
    // The handler is taken off the old camera before the new one is connected, so the scene
    // follows one camera at a time. The update comes after the connection, so that a change it
    // reports already reaches this scene.
    m_Handlers[SH_CAMERA_MODIFIED].Handler_DisconnectAll();
    m_CameraMember.Reference_Assign(camera);
    if (!camera) return;
    EVS_Connect(camera->CameraModified, camera, this, m_Handlers[SH_CAMERA_MODIFIED],
                &SGS_Scene::OnCameraModifiedImplementation);
    camera->Camera_Update();
}

SGS_Camera* SGS_Scene::Scene_SetCameraByName(const MOS_StringTemp& name)
{
    SGS_Camera* camera = FindMember<SGS_Camera>(name);
    if (camera) Scene_SetCamera(camera);
    return camera;
}

SGS_Camera* SGS_Scene::Scene_GetCurrentCamera() const
{
    return m_CameraMember.Get();
}

void SGS_Scene::Scene_UpdateCamera()
{
    if (SGS_Camera* camera = m_CameraMember.Get()) camera->Camera_Update();
}

int32_t SGS_Scene::Scene_CameraChangedWithin(float seconds, int32_t position, int32_t rotation,
                                             int32_t projection) const
{
    const SGS_Camera* camera = m_CameraMember.Get();
    return camera && camera->Camera_ChangedWithin(seconds, position, rotation, projection) ? 1 : 0;
}

DOB_Transformation* SGS_Scene::Scene_GetCameraTransformation()
{
    SGS_Camera* camera = m_CameraMember.Get();
    return camera ? camera->Camera_GetViewTransformation() : nullptr;
}

MAT_Vector2 SGS_Scene::Scene_GetCameraAnchor() const
{
    const SGS_Camera* camera = m_CameraMember.Get();
    // Without a camera the anchor is the middle, 0.5 on both axes.
    return camera ? camera->Camera_GetProjectionCentre() : MAT_Vector2{0.5f, 0.5f};
}

// Sets the mesh flags at two tick values, and only while the projection has not changed, then
// passes the record on with the current camera added. The event fires for each tick value, not
// just for those two.
void SGS_Scene::OnCameraModifiedImplementation(const EVS_RecordT<uint32_t, int32_t, int32_t, int32_t>& record)
{
    const uint32_t ticks = record.Arg<0>();
    const int32_t position = record.Arg<1>(), rotation = record.Arg<2>(),
                  projection = record.Arg<3>();
    if (ticks == 25 && !projection) m_SceneFlags |= FLAG_REFRESH_MESHES;
    if (ticks == 75 && !projection) m_SceneFlags |= FLAG_RECOARSEN;
    CameraModified.Event_Fire(m_CameraMember.Get(), ticks, position, rotation, projection);
}

// The result is in pixels counted from the scene's origin, not from the canvas corner, with the
// projected depth left in z. Without a camera it is the zero vector, which a caller cannot tell
// from a real result.
MAT_Vector3 SGS_Scene::Scene_WorldToScreen(const MAT_Vector3& world)
{
    DOB_Transformation* camera = Scene_GetCameraTransformation();
    if (!camera) return {0.0f, 0.0f, 0.0f};
    MAT_Vector3 p = SgsViewProject(camera->Transformation_GetWorldToPixelMatrix(), world);
    const MAT_Vector2 origin = Scene_GetOrigin();
    p.x -= origin.x;
    p.y -= origin.y;
    return p;
}

// The counterpart of Scene_WorldToScreen: takes a point counted from the scene's origin, adds the
// origin and projects back, with z as the depth. A relative point is turned into pixels first
// because the origin is in pixels.
MAT_Vector3 SGS_Scene::Scene_ScreenToWorld(const MAT_Vector3& point, int32_t relative)
{
    DOB_Transformation* camera = Scene_GetCameraTransformation();
    if (!camera) return {0.0f, 0.0f, 0.0f};
    MAT_Vector2 xy{point.x, point.y};
    if (relative) xy = SgsViewRelativeToPixel(xy);
    const MAT_Vector2 origin = Scene_GetOrigin();
    return SgsViewProject(camera->Transformation_GetPixelToWorldMatrix(),
                          {xy.x + origin.x, xy.y + origin.y, point.z});
}

// Unlike Scene_ScreenToWorld this takes a point on the canvas. The ray starts at the camera and
// runs through the world point found at depth 0; without a camera it starts at zero and points
// along +y.
GEO_Ray SGS_Scene::Scene_ScreenToWorldRay(const MAT_Vector2& point, int32_t relative)
{
    DOB_Transformation* camera = Scene_GetCameraTransformation();
    if (!camera) return {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    MAT_Vector2 local;
    // The scene's origin is taken off here because Scene_ScreenToWorld adds it again. The
    // subtraction is done in the unit of the point, so relative points use the unconverted sum of
    // position and offset.
    if (relative)
        local = {point.x - (m_Position.x + m_Offset.x), point.y - (m_Position.y + m_Offset.y)};
    else
    {
        const MAT_Vector2 origin = Scene_GetOrigin();
        local = {point.x - origin.x, point.y - origin.y};
    }
    const MAT_Vector3 world = Scene_ScreenToWorld({local.x, local.y, 0.0f}, relative);
    GEO_Ray ray;
    ray.origin = camera->Transformation_GetCameraCoordinateSystem().origin;
    ray.direction = world - ray.origin;
    ray.direction.Normalize();
    return ray;
}

// ---- rendering ----

REN_Scene* SGS_Scene::Scene_GetRenderScene()
{
    // Created on first use and then kept. It stays null while there is no renderer, and a later
    // call tries again.
    if (REN_Scene* scene = m_RenderScene.Get()) return scene;
    if (SGS_Renderer* renderer = m_Renderer.Get())
        m_RenderScene.Reference_Assign(renderer->Renderer_RenderSceneCreate());
    return m_RenderScene.Get();
}

namespace
{
// Each rendered member writes its render state.
void SgsViewRenderMembers(RTTI_List* rendered)
{
    if (!rendered) return;
    RTTI_List::Iterator walk;
    for (RTTI_Node* node = walk.Iterator_First(*rendered); node; node = walk.Iterator_Next())
        if (RTTI_IsKindOf(node, SGS_Member::GetStaticClass())) static_cast<SGS_Member*>(node)->Member_Render();
}
} // namespace

// The first half of a split render: camera and member state are brought up to date here, and
// Scene_Render is then called with prepared set so that neither is done twice. An invisible scene
// is skipped, with no way to force it.
void SGS_Scene::Scene_PrepareRender()
{
    if (!REN_Renderer::GetStaticRenderer() || !m_CameraMember || !m_Renderer.Get()) return;
    if (m_SceneFlags & FLAG_NOT_VISIBLE) return;
    // Stepped scenes update their camera in the step's camera phase; others keep it current here.
    if (m_StepCount == 0) Scene_UpdateCamera();
    SgsViewRenderMembers(Scene_GetGraphList(SCENE_LIST::SL_RENDER, 0));
}

void SGS_Scene::Scene_Render(int32_t force, int32_t prepared)
{
    // Counts calls, including those that return below without drawing.
    ++m_RenderCount;
    REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    SGS_Renderer* glue = m_Renderer.Get();
    if (!renderer || !m_CameraMember || !glue) return;
    // Force overrides invisibility, but not a missing renderer or camera.
    if (!force && (m_SceneFlags & FLAG_NOT_VISIBLE)) return;
    if (!prepared && m_StepCount == 0) Scene_UpdateCamera();
    Scene_PrepareLights();
    glue->Renderer_RenderScene(this);
    // Without a preparation the members write their state here, after the scene was handed to the
    // renderer and before the frame is rendered.
    if (!prepared) SgsViewRenderMembers(Scene_GetGraphList(SCENE_LIST::SL_RENDER, 0));
    renderer->Renderer_RenderFrame();
    renderer->Renderer_EndScene();
}

// Gives the box that the shadow light has to cover: a fixed one for types 1, 2, 3 and 9, where
// type 3 is 4 wide instead of 3. The other types keep the empty box and return 0, and
// Scene_PrepareLights then leaves the shadow off.
int32_t SGS_Scene::Scene_GetShadowVolume(GEO_Box& box)
{
    box.Box_SetEmpty();
    switch (Scene_GetAppletType())
    {
    case 1:
    case 2:
    case 9:
        box.minimum = {-1.5f, -1.5f, 0.0f};
        box.maximum = {1.5f, 1.5f, 2.5f};
        break;
    case 3:
        box.minimum = {-2.0f, -1.5f, 0.0f};
        box.maximum = {2.0f, 1.5f, 2.5f};
        break;
    default:
        // A room's box of its visuals comes with the scene queries; without visual boxes it is empty.
        break;
    }
    const bool empty =
        box.maximum.x < box.minimum.x || box.maximum.y < box.minimum.y || box.maximum.z < box.minimum.z;
    return empty ? 0 : 1;
}

void SGS_Scene::Scene_PrepareLights()
{
    // The shadow state is cleared first, so each early return below leaves the frame without a
    // shadow instead of with the state of the frame before.
    m_Lights.m_State &= ~uint32_t(DOB_Illumination::STATE_SHADOW);
    SGS_Camera* camera = m_CameraMember.Get();
    if (!camera) return;
    DOB_Transformation& transformation = *camera->Camera_GetViewTransformation();
    SGS_WebApplication* web = SGS_WebApplication::Role_Get();
    // A shadow is cast only in arc mode with the application's arc state at 2, and not while the
    // camera is flagged as changed.
    const bool caster = (m_SceneFlags & FLAG_ARC_MODE) && web && web->WebApplication_GetArcState() == 2 &&
                        !(camera->Camera_GetFlags() & SGS_Camera::CF_CHANGED);
    const MAT_CoordinateSystem& view = transformation.Transformation_GetCameraCoordinateSystem();
    // The directions are updated even when no shadow is cast, and before the first light's world
    // direction is read below.
    m_Lights.Illumination_UpdateParallelDirections(view, 0, 0);
    if (!caster) return;
    DRE_Device* device = DRE_Device::GetStaticDevice();
    if (!device || !device->Device_GetShadowBuffer()) return;
    auto* first = m_Lights.Illumination_GetList(DOB_Light::KIND_PARALLEL, DOB_Illumination::LIST_ACTIVE)
                      .ListDLL_GetFirst();
    if (!first) return;
    GEO_Box box;
    if (!Scene_GetShadowVolume(box)) return;
    m_VisualsBox = box;
    const auto* light = static_cast<const DOB_LightParallel*>(first->Node_GetItem());
    // The light's transformation is fitted to the box before the shadow state is set and the
    // directions are updated a second time, now with the shadow argument.
    transformation.Transformation_SetLightFromBox(light->m_WorldDirection, MAT_Angle(), box);
    m_Lights.m_State |= DOB_Illumination::STATE_SHADOW;
    m_Lights.Illumination_UpdateParallelDirections(view, 1, 0);
}

// ---- scene links and end ----

namespace
{
// Fires the viewport's focus event again: FocusSet while it or the partner has the focus, else FocusLost.
void SgsViewRefireFocus(VIS_Viewport* viewport, const VIS_Viewport* partner)
{
    if (!viewport) return;
    const VIS_Viewport* focused = VIS_Viewport::Viewport_GetFocused();
    if (focused && (focused == viewport || focused == partner))
        viewport->FocusSet.Event_Fire();
    else
        viewport->FocusLost.Event_Fire(nullptr);
}
} // namespace

// The link is mutual: each of the two scenes refers to the other. Both sides are therefore freed
// from their former partners before the new pair is joined, or a third scene would go on pointing
// at one of them. Null just dissolves the link.
void SGS_Scene::Scene_SetParentScene(SGS_Scene* other)
{
    SGS_Scene* previous = m_ParentScene.Get();
    if (previous) previous->m_ParentScene.Reference_Assign(nullptr);
    if (other)
        if (SGS_Scene* otherPrevious = other->m_ParentScene.Get())
            otherPrevious->m_ParentScene.Reference_Assign(nullptr);
    m_ParentScene.Reference_Assign(nullptr);
    // The focus events are fired once with the link gone, so that viewports which counted as
    // focused through their partner are told of the loss, and again after joining, when the
    // partner's focus counts.
    SgsViewRefireFocus(m_Viewport.Get(), nullptr);
    if (previous) SgsViewRefireFocus(previous->m_Viewport.Get(), nullptr);
    if (!other) return;
    m_ParentScene.Reference_Assign(other);
    other->m_ParentScene.Reference_Assign(this);
    SgsViewRefireFocus(m_Viewport.Get(), other->m_Viewport.Get());
}

void SGS_Scene::Scene_End()
{
    // The position is stored without the offset and in relative units, and only into a node that
    // already exists; none is created. A scene with the config flag stores nothing.
    if (!(m_Flags & FLAG_CONFIG))
        if (DAB_Vector3* stored = FindNode<DAB_Vector3>(u"screenposition"))
            stored->Vector3_SetValue(m_Position.x, m_Position.y, 0.0, 0);
    // This fires focus events on the viewport once more, while the scene's handlers are still
    // connected to it; they are disconnected afterwards.
    Scene_SetParentScene(nullptr);
    if (VIS_Viewport* viewport = m_Viewport.Get())
        EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectHandlers(this, viewport);
}
