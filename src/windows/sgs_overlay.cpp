/*
 * Keeps a picture frame over two avatars and turns clicks and the snapshot button into events.
 * Menu_Start connects the scene's clicks and the input router; Overlay_Start then stores the
 * avatars, the tilt and the picture before it sets OF_FOLLOWING. While that flag is set,
 * Menu_Update calls Overlay_UpdateArea, which unites the avatars' rectangles, and
 * Overlay_ApplyArea damps the result into m_Area and places the window. Overlay_LayoutStencils
 * derives m_FrameSize from it, which Overlay_Snapshot later needs for the captured rectangle.
 * Clicks travel through two flag bits, so OverlayClicked fires from Menu_Update and not inside the
 * click's own event.
 */
#include "windows/sgs_overlay.h"

#include "base/mat_rng_uniform.h"
#include "picture/pig_picture.h"
#include "platform/os_global_events.h"
#include "render/scene/ren_scene.h"
#include "render/scene/ren_visual.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_visual_graph.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <cmath>
#include <memory>

RTTI_DEFINE_CLASS(SGS_Overlay, "SGS_Overlay", SGS_Menu)

namespace
{
// Smallest side, in pixels, that the layout uses; a narrower or lower area is still laid out with
// 256.
constexpr float kOverlayMinSide = 256.0f;
constexpr float kOverlayStencil = 8000.0f;
// Changes of the frame below these shares of its size keep it still.
constexpr float kOverlaySizeChange = 0.07f;
constexpr float kOverlayCentreChange = 0.05f;

// Compares case-sensitively, and a longer name that begins with these letters matches too. The
// length test comes first so a shorter name is not indexed past its end.
bool OverlayStartsWithPet(const MOS_StringT<24, 1>& text)
{
    return text.StringMemory_GetLength() >= 3 && text[0] == u'p' && text[1] == u'e' && text[2] == u't';
}

// Null both when the menu has no window and when the window has no such node, so callers test one
// result.
USI_Node* OverlayFind(SGS_Overlay* overlay, const char16_t* name)
{
    USI_Node_Window* window = overlay->Menu_GetWindow();
    return window ? window->FindNodeByName(MOS_StringTemp(name)) : nullptr;
}

SGS_SceneController* OverlaySceneController()
{
    return SGS_SceneHost::SceneHost_SceneController();
}

// One axis of the stored area takes the new extent when its size or its centre moved enough.
void OverlayFollowAxis(float& low, float& high, float newLow, float newHigh)
{
    // Example: stored 100..300 has size 200 and centre 200, so the limits are 14 and 10. New
    // 105..310 changes them by 5 and 7.5 and is ignored; new 110..320 moves the centre by 15, so
    // both edges are taken. Small movements of the avatars thus don't make the frame jitter.
    const float size = high - low, newSize = newHigh - newLow;
    const float centre = 0.5f * (low + high), newCentre = 0.5f * (newLow + newHigh);
    const float reference = std::fabs(size);
    if (std::fabs(newSize - size) > kOverlaySizeChange * reference ||
        std::fabs(newCentre - centre) > kOverlayCentreChange * reference)
    {
        low = newLow;
        high = newHigh;
    }
}
} // namespace

int32_t SGS_Overlay::InputRouter::InputRouter_Route(const OS_InputMessage* message, const uint32_t*)
{
    if (!message) return 0;
    return message->m_Type == OS_InputMessage::MT_MOUSEWHEEL || message->InputMessage_IsKeyboard() ? 1 : 0;
}

int32_t SGS_Overlay::DetermineRenderArea::DetermineRenderArea_Add(SGS_Visual* visual)
{
    if (!visual || !(visual->Visual_GetFlags() & SGS_Visual::VF_SHOWN)) return 0;
    // Faded out: not framed.
    const REN_Visual* drawn = visual->Visual_GetRenderVisual();
    if (drawn && (drawn->m_Flags & REN_Visual::FLAG_TRANSPARENT)) return 0;
    if (OverlayStartsWithPet(visual->Visual_GetGraph()->VisualGraph_GetSlotName())) return 0;
    // Measured in an area of its own, so an empty result is dropped before it can touch the union.
    REN_RenderArea area;
    visual->Visual_GetRenderArea(area, 3, 0);
    if (area.RenderArea_IsEmpty()) return 0;
    RenderArea_Include(area);
    return 1;
}

SGS_User* SGS_Overlay::Overlay_GetFirstAvatar() const
{
    return m_First.Get();
}

SGS_User* SGS_Overlay::Overlay_GetSecondAvatar() const
{
    return m_Second.Get();
}

SGS_Overlay::SGS_Overlay()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // With a side of 1 the thresholds are tiny fractions of a pixel, so the first real frame
    // replaces this box practically at once.
    m_Area.minimum = {-0.5f, -0.5f, -0.5f};
    m_Area.maximum = {0.5f, 0.5f, 0.5f};
}

SGS_Overlay::~SGS_Overlay()
{
    for (EVS_HandlerTemplate<SGS_Overlay>& handler : m_OverlayHandlers) handler.Handler_DisconnectAll();
    // The router is found again by the name Menu_Start looks for, so both places must use the same
    // string. With no router found, the delete of null does nothing.
    if (SGS_Scene* scene = Member_GetScene())
        delete scene->Scene_GetInput().SceneInput_FindRouter(MOS_StringTemp(u"SGS_Overlay"));
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_Overlay::Menu_Start()
{
    SGS_Menu::Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return;
    EVS_Connect(scene->MouseSingleClicked, scene, this, m_OverlayHandlers[OH_SINGLE_CLICK],
                &SGS_Overlay::OnMouseSingleClickedImplementation);
    Menu_Show(1, 0, 0.0f);
    SGS_SceneInput& input = scene->Scene_GetInput();
    // A repeated start finds the router by name and adds no second one.
    if (!input.SceneInput_FindRouter(MOS_StringTemp(u"SGS_Overlay")))
    {
        auto* router = new InputRouter();
        router->m_OwnedByScene = 1;
        input.SceneInput_AddRouter(router, 0);
    }
}

int32_t SGS_Overlay::Overlay_Start(SGS_User* first, SGS_User* second, float tiltRange,
                                   const Text& pictureFile, const Text& soundName)
{
    // Cleared before the checks, so a refused start also stops following the previous avatars.
    m_OverlayFlags &= ~uint32_t(OF_FOLLOWING);
    if (!first || !second || !first->Member_GetScene() ||
        first->Member_GetScene() != second->Member_GetScene())
        return 0;
    m_First.Reference_Assign(first);
    m_Second.Reference_Assign(second);
    // Tilt and start time must be set before the Overlay_UpdateArea call below, which reads both.
    m_Tilt = MAT_RandomInRange(-tiltRange, tiltRange, MAT_RNG_Uniform::GetStaticGenerator());
    SGS_Scene* scene = Member_GetScene();
    m_StartTime = scene ? scene->Scene_GetTime() : 0.0f;
    // A picture that fails to load only logs a warning; the start goes on and still returns 1.
    Overlay_SetImage(pictureFile);
    // Back to the unit box, so the new avatars' frame is not measured against the thresholds of
    // the old one.
    m_Area.minimum = {-0.5f, -0.5f, -0.5f};
    m_Area.maximum = {0.5f, 0.5f, 0.5f};
    if (!soundName.StringMemory_IsEmpty())
        if (OS_GlobalEvents* events = OS_GlobalEvents::GetInstance())
            events->RequestSound.Event_Fire(soundName);
    Overlay_UpdateArea();
    m_OverlayFlags |= OF_FOLLOWING;
    return 1;
}

void SGS_Overlay::Overlay_SetImage(const Text& pictureFile)
{
    MOS_FileName name(pictureFile);
    std::unique_ptr<PIG_Picture> picture(
        PIG_Picture::Picture_CreateForFormat(PIG_Picture::Picture_GetFormatOfFile(name), nullptr));
    PIG_Bitmap32 copy;
    if (!picture || !picture->Picture_Open(name, 1, 1, uint32_t(PIG_BITMAP_MAX_PIXELS), 0) ||
        !picture->Picture_CopyToBitmap(copy, 0, 0, 1))
    {
        SGS_Overlay::GetStaticClass()->Class_Warn("SGS_Overlay::Overlay_SetImage",
                                                  "error loading bitmap data!");
        return;
    }
    USI_Node_Bitmap* image = Menu_FindBitmap(MOS_StringTemp(u"OverlayBitmap"));
    if (!image) return;
    // Replaced only after the load and the node lookup succeeded, so a failure keeps the previous
    // picture. The node then holds a pointer to this member, which has to stay in place as long as
    // the node draws from it.
    m_Picture = std::move(copy);
    image->FileName = MOS_FileName();
    image->SourceBitmap = &m_Picture;
    image->SourceRegions = nullptr;
    image->SourceSize = m_Picture.Bitmap_GetSize();
    image->CreateResources(0);
}

void SGS_Overlay::Overlay_UpdateArea()
{
    SGS_User* first = m_First.Get();
    SGS_User* second = m_Second.Get();
    SGS_Scene* scene = Member_GetScene();
    // The negative start time shifts the period's phase: a start at 10.0 s gives updates from
    // 10.75 s, 11.5 s and so on.
    if (!first || !second || !scene || !scene->Scene_HasPeriodElapsed(kFollowPeriod, -m_StartTime)) return;
    DetermineRenderArea united;
    auto visit = [&united](SGS_Visual* visual)
    {
        united.DetermineRenderArea_Add(visual);
        return 1;
    };
    SGS_VisualGraph::VisualGraph_WalkWith<false>(first->Visual_GetGraph(), visit);
    SGS_VisualGraph::VisualGraph_WalkWith<false>(second->Visual_GetGraph(), visit);
    if (!united.RenderArea_IsEmpty())
        if (REN_Scene* render = first->Member_GetRenderScene())
        {
            const PIG_Point& offset = render->Scene_GetPixelOrigin();
            united.RenderArea_Move(float(offset.x), float(offset.y));
        }
    Overlay_ApplyArea(united);
}

void SGS_Overlay::Overlay_ApplyArea(const REN_RenderArea& united)
{
    // The corners may come in either order; sorting them keeps width and height from being
    // negative.
    float x0 = std::min(united.m_Rect[0], united.m_Rect[2]),
          x1 = std::max(united.m_Rect[0], united.m_Rect[2]);
    float y0 = std::min(united.m_Rect[1], united.m_Rect[3]),
          y1 = std::max(united.m_Rect[1], united.m_Rect[3]);
    // The empty bounds would overflow the frame: nothing to follow.
    if (!(std::isfinite(x1 - x0) && std::isfinite(y1 - y0)) || x1 - x0 >= REN_RenderArea::kEmptyBound) return;
    // The margin is 5% of the diagonal on each side: 300 by 400 has a diagonal of 500, grows by 25
    // per side and becomes 350 by 450.
    const float grow = 0.05f * std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    x0 -= grow;
    x1 += grow;
    y0 -= grow;
    y1 += grow;
    // Each axis is judged alone, so a sideways step leaves the vertical extent as it was.
    OverlayFollowAxis(m_Area.minimum.x, m_Area.maximum.x, x0, x1);
    OverlayFollowAxis(m_Area.minimum.y, m_Area.maximum.y, y0, y1);
    // Whole pixels for the window's centre, taken from the damped area and not from the fresh
    // rectangle.
    const MAT_Vector2 centre{std::trunc(0.5f * (m_Area.minimum.x + m_Area.maximum.x)),
                             std::trunc(0.5f * (m_Area.minimum.y + m_Area.maximum.y))};
    Menu_SetPosition(centre, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
    Overlay_LayoutStencils(m_Area.maximum.x - m_Area.minimum.x, m_Area.maximum.y - m_Area.minimum.y);
    if (USI_Node_Window* window = Menu_GetWindow())
        window->m_Rotation = USI_Rotation{m_Tilt, {0.0f, 0.0f, 1.0f}};
}

void SGS_Overlay::Overlay_LayoutStencils(float width, float height)
{
    USI_Node* top = OverlayFind(this, u"StencilWindowTop");
    USI_Node* bottom = OverlayFind(this, u"StencilWindowBottom");
    USI_Node* left = OverlayFind(this, u"StencilWindowLeft");
    USI_Node* right = OverlayFind(this, u"StencilWindowRight");
    USI_Node* group = OverlayFind(this, u"OverlayGroup");
    if (!top || !bottom || !left || !right || !group) return;
    const float w = std::max(width, kOverlayMinSide), h = std::max(height, kOverlayMinSide);
    // The border adds 10/512 of each side: a side of 512 becomes 522, while the group's scale is
    // 1.
    const float framedW = w + w * 10.0f / 512.0f, framedH = h + h * 10.0f / 512.0f;
    const float half = kOverlayStencil / 2.0f;
    top->m_Scale = {kOverlayStencil, kOverlayStencil, 1.0f};
    // The offset puts the stencil's inner edge on the frame's edge: with a framed height of 522
    // the centre is at -4261 and the stencil covers -8261 to -261.
    top->m_Position = {0.0f, -half - framedH / 2.0f, 0.0f};
    bottom->m_Scale = {kOverlayStencil, kOverlayStencil, 1.0f};
    bottom->m_Position = {0.0f, half + framedH / 2.0f, 0.0f};
    // Only as high as the frame, since the top and bottom stencils already cover everything above
    // and below it.
    left->m_Scale = {kOverlayStencil, framedH, 1.0f};
    left->m_Position = {-half - framedW / 2.0f, 0.0f, 0.0f};
    right->m_Scale = {kOverlayStencil, framedH, 1.0f};
    right->m_Position = {half + framedW / 2.0f, 0.0f, 0.0f};
    group->m_Scale = {w / 512.0f, h / 512.0f, 1.0f};
    m_FrameSize = {framedW, framedH};
    if (USI_Node_Button* button = Menu_FindButton(MOS_StringTemp(u"OverlaySnapshotButton")))
    {
        const float s = std::max(framedW, framedH) / 256.0f;
        button->m_Scale = {s, s, 1.0f};
        // The layout runs again with each applied area; the count test keeps the button connected
        // just once.
        if (m_OverlayHandlers[OH_SNAPSHOT_BUTTON].Handler_GetEventCount() == 0)
            EVS_Connect(button->ButtonClicked, button, this, m_OverlayHandlers[OH_SNAPSHOT_BUTTON],
                        &SGS_Overlay::OnSnapshotButtonImplementation);
    }
}

void SGS_Overlay::Overlay_Snapshot(const Text& command)
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene || !MOS_StringTemp(command).StringTemp_IsEqual(MOS_StringTemp(u"Snapshot"))) return;
    Menu_SetSwitchIndex(MOS_StringTemp(u"OverlayButtonSwitch"), 0);
    PIG_Point p;
    Menu_GetScreenPosition(p, 0, 0);
    // The captured rectangle is 1.4 times the frame: 522 gives 730 after truncation, so 365 to
    // each side. Both corners are also shifted 32 pixels down.
    const int32_t halfW = int32_t(1.4f * m_FrameSize.x) / 2, halfH = int32_t(1.4f * m_FrameSize.y) / 2;
    const PIG_Point a{p.x - halfW, p.y - halfH + 32}, b{p.x + halfW, p.y + halfH + 32};
    // Connected before the request, so the result is caught even if it arrives during the call.
    EVS_Connect(scene->SceneScreenShotEvent, scene, this, m_OverlayHandlers[OH_SCREENSHOT],
                &SGS_Overlay::OnSceneScreenShotEventImplementation);
    if (SGS_SceneController* controller = OverlaySceneController())
    {
        MOS_FileName file;
        controller->SceneController_MakeSnapShotFileName(file);
        controller->SceneController_ScreenShotRequest(scene, file, kSnapshotFlags, a, b, Text());
    }
    // Drops a click already noted, which would otherwise fire OverlayClicked within the next two
    // updates.
    m_OverlayFlags &= ~uint32_t(OF_CLICK_SEEN | OF_CLICK_PENDING);
}

void SGS_Overlay::Menu_Update(float time, float tickLength)
{
    // The base update and the listeners of OverlayClicked may destroy the overlay, so members are
    // touched again only after this reference is tested.
    RTTI_Reference<SGS_Overlay> alive(this);
    SGS_Menu::Menu_Update(time, tickLength);
    if (!alive) return;
    // A click needs two updates: the first turns SEEN into PENDING, the second fires. A snapshot
    // command in between can still cancel it.
    if (m_OverlayFlags & OF_CLICK_SEEN)
    {
        m_OverlayFlags &= ~uint32_t(OF_CLICK_SEEN);
        m_OverlayFlags |= OF_CLICK_PENDING;
    }
    else if (m_OverlayFlags & OF_CLICK_PENDING)
    {
        m_OverlayFlags &= ~uint32_t(OF_CLICK_PENDING);
        OverlayClicked.Event_Fire();
        if (!alive) return;
    }
    if (m_OverlayFlags & OF_FOLLOWING) Overlay_UpdateArea();
}

int32_t SGS_Overlay::Menu_HitTest(SGS_ScenePick& pick)
{
    // The overlay offers itself only when the base hit nothing and no other menu is in the pick,
    // but it reports a hit in either case.
    if (!SGS_Menu::Menu_HitTest(pick) && !pick.m_Menu.Get()) pick.ScenePick_SetMenuCandidate(this);
    return 1;
}

void SGS_Overlay::OnMouseSingleClickedImplementation(
    const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2>&)
{
    m_OverlayFlags |= OF_CLICK_SEEN;
    // Another click restarts the two-update wait.
    m_OverlayFlags &= ~uint32_t(OF_CLICK_PENDING);
}

void SGS_Overlay::OnSnapshotButtonImplementation(const EVS_RecordT<Text>& record)
{
    Overlay_Snapshot(record.Arg<0>());
}

void SGS_Overlay::OnSceneScreenShotEventImplementation(
    const EVS_RecordT<int32_t, MOS_FileName, PIG_Bitmap<PIG_Color::BGRA_U8>*>& record)
{
    // One request, one answer: later screenshots of the scene must not reach this handler.
    m_OverlayHandlers[OH_SCREENSHOT].Handler_DisconnectAll();
    Menu_SetSwitchIndex(MOS_StringTemp(u"OverlayButtonSwitch"), 1);
    RTTI_Reference<SGS_Overlay> alive(this);
    if (record.Arg<0>() != 0) OverlaySnapshotCreated.Event_Fire(record.Arg<1>());
    // Set whether or not the picture was saved. It skips the SEEN step, so the next update fires
    // OverlayClicked unless a new click or snapshot comes first.
    if (alive) m_OverlayFlags |= OF_CLICK_PENDING;
}
