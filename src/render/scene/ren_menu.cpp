/*
 * Keeps a menu's flags, order and colour within its scene, works out the screen areas its window
 * covers and draws that window. The setters call Menu_Invalidate only when a value that matters
 * really changes. Menu_UpdateRenderArea compares the scene's change count with the one stored
 * beside the areas and has the scene refresh them when the two differ. Menu_ComputeRenderAreas
 * fills the areas from the quads the window collects, while Menu_Render has the same window draw,
 * tinted by the menu's colour.
 */
#include "render/scene/ren_menu.h"

#include "render/scene/ren_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

RTTI_DEFINE_CLASS(REN_Menu, "REN_Menu", RTTI_Node)

namespace
{
constexpr float kMenuColorStep = 0.003921569f; // 1/255

float MenuQuantise(float c)
{
    // Rounds to the nearest step: 0.25 is 63.75 steps, becomes 64 and comes back as about 0.251.
    const float q = std::floor(c / kMenuColorStep + 0.5f) * kMenuColorStep;
    return std::clamp(q, 0.0f, 1.0f);
}

bool MenuSameBits(const MAT_Vector4& a, const MAT_Vector4& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

REN_Menu::REN_Menu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

REN_Menu::~REN_Menu()
{
    // The scene node unlinks itself.
    GetStaticClass()->Class_DecreaseInstanceCount();
}

REN_Scene* REN_Menu::Menu_GetScene() const
{
    CON_ListDLL<REN_Menu>* list = m_SceneNode.Node_GetList();
    // The cast is unchecked, so m_SceneNode may only be linked into a list whose owner is a
    // REN_Scene.
    return list ? static_cast<REN_Scene*>(list->ListDLL_GetOwner()) : nullptr;
}

void REN_Menu::Menu_DeleteFromScene()
{
    if (REN_Scene* scene = Menu_GetScene()) scene->Scene_DeleteNode(this);
}

int32_t REN_Menu::Menu_GetSceneChangeCount() const
{
    REN_Scene* scene = Menu_GetScene();
    return scene ? scene->Scene_GetChangeCount() : -1;
}

void REN_Menu::Menu_SetFlag(FLAG flag, int32_t on)
{
    const uint32_t flags = on ? (m_Flags | flag) : (m_Flags & ~uint32_t(flag));
    // The XOR leaves just the bits that differ, so setting a flag that is already set, or changing
    // only FLAG_WINDOW_DRAW, invalidates nothing.
    if ((flags ^ m_Flags) & (FLAG_SHOWN | FLAG_FRONT)) Menu_Invalidate();
    m_Flags = flags;
}

void REN_Menu::Menu_SetOrder(int32_t order)
{
    if (order == m_Order) return;
    m_Order = order;
    Menu_Invalidate();
}

void REN_Menu::Menu_SetOrderStamp(int32_t stamp)
{
    if (stamp == m_OrderStamp) return;
    m_OrderStamp = stamp;
    Menu_Invalidate();
}

void REN_Menu::Menu_SetColor(float red, float green, float blue, float alpha)
{
    const MAT_Vector4 requested = {red, green, blue, alpha};
    if (MenuSameBits(requested, m_RequestedColor)) return;
    m_RequestedColor = requested;
    const MAT_Vector4 colour = {MenuQuantise(red), MenuQuantise(green), MenuQuantise(blue), MenuQuantise(alpha)};
    // A new request can still round to the colour in use: 0.250 and 0.251 both give step 64, and
    // nothing is invalidated.
    if (MenuSameBits(colour, m_Color)) return;
    m_Color = colour;
    Menu_Invalidate();
}

void REN_Menu::Menu_ResetRenderAreas()
{
    m_Bounds.RenderArea_Reset();
    m_ScreenArea.RenderArea_Reset();
    m_QuadAreas.clear();
    m_LiftedAreas.clear();
    m_AreaChangeCount = Menu_GetSceneChangeCount();
}

void REN_Menu::Menu_MoveRenderAreas(int32_t dx, int32_t dy)
{
    // m_AreaChangeCount is left alone, so the shifted areas still count as current if they did
    // before.
    const float x = float(dx), y = float(dy);
    m_Bounds.RenderArea_Move(x, y);
    m_ScreenArea.RenderArea_Move(x, y);
    for (REN_RenderArea& area : m_QuadAreas) area.RenderArea_Move(x, y);
    for (REN_RenderArea& area : m_LiftedAreas) area.RenderArea_Move(x, y);
}

int32_t REN_Menu::Menu_UpdateRenderArea(int32_t force)
{
    REN_Scene* scene = Menu_GetScene();
    if (!scene) return 0;
    const int32_t count = scene->Scene_GetChangeCount();
    if (force || m_AreaChangeCount != count)
    {
        scene->Scene_UpdateMenuRenderArea(this);
        // Stores the count read before the update, so if the scene's count moves during it, the
        // next call updates again.
        m_AreaChangeCount = count;
    }
    return m_ScreenArea.RenderArea_IsEmpty() ? 0 : 1;
}

int32_t REN_Menu::Menu_ComputeRenderAreas(std::vector<REN_WindowQuad>& quads, PIG_Point pixelMaximum)
{
    Menu_ResetRenderAreas();
    // Returning here leaves the areas empty from the reset, so a hidden or nearly transparent menu
    // covers nothing.
    if (!(m_Flags & FLAG_SHOWN) || m_Color.w < kVisibleAlpha || !m_Window) return 0;
    quads.clear();
    m_Window->MenuWindow_Render(Menu_GetSceneChangeCount(), (m_Flags & FLAG_WINDOW_DRAW) ? 1 : 0,
                                REN_MenuWindow::MODE_COLLECT, &quads);
    if (quads.empty()) return 0;
    const PIG_Point origin = {0, 0};
    REN_RenderArea scratch;
    for (const REN_WindowQuad& quad : quads)
    {
        scratch.RenderArea_SetFromQuad(quad);
        // Included before clipping, so m_Bounds also spans parts off the screen. Quads clipped
        // away entirely are not stored, so indices into m_QuadAreas need not match those of quads.
        if (!scratch.RenderArea_IsEmpty()) m_Bounds.RenderArea_Include(scratch);
        if (!scratch.RenderArea_Clip(origin, pixelMaximum, 1)) continue;
        m_QuadAreas.push_back(scratch);
        if (quad.m_Flags & REN_WindowQuad::FLAG_LIFTED) m_LiftedAreas.push_back(scratch);
    }
    m_ScreenArea = m_Bounds;
    return m_ScreenArea.RenderArea_Clip(origin, pixelMaximum, 1);
}

void REN_Menu::Menu_Render(int32_t lifted)
{
    if (m_Color.w < kVisibleAlpha || !m_Window) return;
    const MAT_Vector4 own = m_Window->MenuWindow_GetColor();
    if (own.w < kVisibleAlpha) return;
    m_Window->MenuWindow_SetColor({own.x * m_Color.x, own.y * m_Color.y, own.z * m_Color.z, own.w * m_Color.w});
    m_Window->MenuWindow_Render(Menu_GetSceneChangeCount(), (m_Flags & FLAG_WINDOW_DRAW) ? 1 : 0,
                                lifted ? REN_MenuWindow::MODE_DRAW_LIFTED : REN_MenuWindow::MODE_DRAW, nullptr);
    // Puts the window's own colour back, or the tint would build up: with a window alpha of 0.8
    // and a menu alpha of 0.5, the first call draws at 0.4 and the next would draw at 0.2.
    m_Window->MenuWindow_SetColor(own);
}
