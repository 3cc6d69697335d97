// A scene window drawn into its scene's frame, behind the 3D content or in front of it: the
// window's draw colour, layer, order keys and the screen areas it covers, cached per scene frame.
// Main thread only.
#pragma once

#include "base/con_list_dll.h"
#include "base/mat_vector.h"
#include "picture/pig_bitmap.h"
#include "render/scene/ren_render_area.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <vector>

class REN_Scene;
class REN_Signature;

// What a menu needs of its UI window, which sits in a higher layer and fills this.
class REN_MenuWindow
{
public:
    enum MODE : int32_t
    {
        MODE_COLLECT = 0,
        MODE_DRAW = 1,
        // Draws only the window's lifted part, which MODE_DRAW leaves out; its collected quads carry
        // REN_WindowQuad::FLAG_LIFTED.
        MODE_DRAW_LIFTED = 2,
    };
    virtual ~REN_MenuWindow() = default;
    // Collect appends the window's render quads to quads; draw draws the window with its colour
    // (quads is null then). changeCount is the scene's change counter, -1 outside a scene.
    virtual void MenuWindow_Render(int32_t changeCount, int32_t flag, MODE mode,
                                   std::vector<REN_WindowQuad>* quads) = 0;
    // Adds what the window would draw at the pass (geometry and colours, not the pictures' pixels,
    // whose changes are marked where they happen) to the signature; nothing is drawn or kept.
    virtual void MenuWindow_AddSignature(int32_t changeCount, int32_t flag, REN_Signature& signature)
    {
        (void)changeCount;
        (void)flag;
        (void)signature;
    }
    virtual MAT_Vector4 MenuWindow_GetColor() const = 0;
    virtual void MenuWindow_SetColor(const MAT_Vector4& colour) = 0;
};

class REN_Menu : public RTTI_Node
{
    RTTI_DECLARE_CLASS(REN_Menu)

public:
    enum FLAG : uint32_t
    {
        FLAG_SHOWN = 0x1,
        FLAG_WINDOW_DRAW = 0x2, // handed to the window's render operation
        FLAG_FRONT = 0x4,       // drawn in front of the 3D content (layer 1)
    };
    // Colours with a smaller alpha neither cover nor draw anything.
    static constexpr float kVisibleAlpha = 0.007843138f; // 2/255

    // Menus are made by REN_Scene::Scene_CreateMenu.
    REN_Menu();
    ~REN_Menu() override;

    // Deletes the menu through its scene; nothing when it is in none.
    void Menu_DeleteFromScene();
    REN_Scene* Menu_GetScene() const;
    // -1 outside a scene.
    int32_t Menu_GetSceneChangeCount() const;

    // Changes of the shown bit, the layer bit, the order, the stamp or the quantised colour
    // invalidate the areas.
    void Menu_SetWindow(REN_MenuWindow* window) { m_Window = window; }
    void Menu_SetFlag(FLAG flag, int32_t on);
    void Menu_SetOrder(int32_t order);
    void Menu_SetOrderStamp(int32_t stamp);
    // Stored quantised to steps of 1/255 and clamped to [0, 1].
    void Menu_SetColor(float red, float green, float blue, float alpha);

    // Areas empty; the area change count becomes the scene's.
    void Menu_ResetRenderAreas();
    void Menu_MoveRenderAreas(int32_t dx, int32_t dy);
    // Recomputes the areas through the scene when forced or when the scene's frame has moved on;
    // 1 when the screen area is non-empty. 0 outside a scene.
    int32_t Menu_UpdateRenderArea(int32_t force);
    // The areas from the window's quads, collected into the scratch array and clipped to the
    // rectangle (0, 0)..pixelMaximum; 1 when the screen area is non-empty.
    int32_t Menu_ComputeRenderAreas(std::vector<REN_WindowQuad>& quads, PIG_Point pixelMaximum);
    // Draws the window with its colour multiplied by the menu's: all of it but the lifted part, or
    // the lifted part alone, which the renderer draws after every menu of the layer.
    void Menu_Render(int32_t lifted = 0);

    uint32_t Menu_GetFlags() const { return m_Flags; }
    int32_t Menu_GetLayer() const { return (m_Flags & FLAG_FRONT) ? 1 : 0; }
    REN_MenuWindow* Menu_GetWindow() const { return m_Window; }
    int32_t Menu_GetOrder() const { return m_Order; }
    int32_t Menu_GetOrderStamp() const { return m_OrderStamp; }
    const MAT_Vector4& Menu_GetRequestedColor() const { return m_RequestedColor; }
    const MAT_Vector4& Menu_GetColor() const { return m_Color; }
    int32_t Menu_GetAreaChangeCount() const { return m_AreaChangeCount; }
    const REN_RenderArea& Menu_GetBounds() const { return m_Bounds; }
    const REN_RenderArea& Menu_GetScreenArea() const { return m_ScreenArea; }
    const std::vector<REN_RenderArea>& Menu_GetQuadAreas() const { return m_QuadAreas; }
    // The quad areas of the lifted part (also among the quad areas).
    const std::vector<REN_RenderArea>& Menu_GetLiftedAreas() const { return m_LiftedAreas; }

    CON_ListDLL<REN_Menu>::Node m_SceneNode{this};

private:
    void Menu_Invalidate() { m_AreaChangeCount = -1; }

    uint32_t m_Flags = 0;
    REN_MenuWindow* m_Window = nullptr; // not owned
    REN_RenderArea m_Bounds;
    REN_RenderArea m_ScreenArea;
    std::vector<REN_RenderArea> m_QuadAreas;
    std::vector<REN_RenderArea> m_LiftedAreas;
    int32_t m_AreaChangeCount = -1;
    int32_t m_Order = 0;
    int32_t m_OrderStamp = 0;
    MAT_Vector4 m_RequestedColor = {1.0f, 1.0f, 1.0f, 1.0f};
    MAT_Vector4 m_Color = {1.0f, 1.0f, 1.0f, 1.0f};
};
