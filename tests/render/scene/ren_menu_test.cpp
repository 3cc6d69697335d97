// Menus and their render areas: areas from a window's quads, colour quantisation, the per-frame
// cache and its invalidation, the scene's menu list, and the renderer's menu layers in a frame.
#include "render/scene/ren_menu.h"
#include "render/scene/ren_render_area.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "ui/usi_node_window.h"

#include <gtest/gtest.h>

#include <cstring>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The shared log of a test: window draws and the renderer's own steps, in order.
std::vector<std::string>& MenuLog()
{
    static std::vector<std::string> log;
    return log;
}

REN_WindowQuad MenuQuad(float x0, float y0, float x1, float y1, uint32_t flags = 0)
{
    REN_WindowQuad q;
    q.m_Flags = flags;
    q.m_Corners[0] = {x0, y0};
    q.m_Corners[1] = {x0, y1};
    q.m_Corners[2] = {x1, y1};
    q.m_Corners[3] = {x1, y0};
    return q;
}

// A window that reports fixed quads and records each call.
class RenRecordingWindow : public USI_Node_Window
{
public:
    explicit RenRecordingWindow(std::string name = "w") : m_Name(std::move(name)) {}
    void MenuWindow_Render(int32_t changeCount, int32_t flag, MODE mode, std::vector<REN_WindowQuad>* quads) override
    {
        m_LastChangeCount = changeCount;
        m_LastFlag = flag;
        if (mode == MODE_COLLECT)
        {
            ++m_Collects;
            quads->insert(quads->end(), m_Quads.begin(), m_Quads.end());
            return;
        }
        m_DrawColor = MenuWindow_GetColor();
        MenuLog().push_back(mode == MODE_DRAW_LIFTED ? m_Name + " lifted" : m_Name);
    }
    std::string m_Name;
    std::vector<REN_WindowQuad> m_Quads{MenuQuad(10, 10, 20, 20)};
    int m_Collects = 0;
    int32_t m_LastChangeCount = -9;
    int32_t m_LastFlag = -9;
    MAT_Vector4 m_DrawColor = {-1, -1, -1, -1};
};

void MenuExpectArea(const REN_RenderArea& a, float x0, float y0, float x1, float y1)
{
    EXPECT_EQ(a.m_Rect[0], x0);
    EXPECT_EQ(a.m_Rect[1], y0);
    EXPECT_EQ(a.m_Rect[2], x1);
    EXPECT_EQ(a.m_Rect[3], y1);
}

void MenuExpectEmpty(const REN_RenderArea& a)
{
    MenuExpectArea(a, 4.2535293e37f, 4.2535293e37f, -4.2535293e37f, -4.2535293e37f);
    EXPECT_EQ(a.m_Flag, 1u);
}

// A scene of 800 x 600 pixels with one shown menu on a recording window.
class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MenuLog().clear();
        DOB_Transformation* none = nullptr;
        m_Scene.Scene_SetFrameParameters({800, 600}, 0.0f, 0.0f, none, nullptr);
        m_Menu = m_Scene.Scene_CreateMenu();
        m_Menu->Menu_SetWindow(&m_Window);
        m_Menu->Menu_SetFlag(REN_Menu::FLAG_SHOWN, 1);
    }

    REN_Scene m_Scene;
    RenRecordingWindow m_Window;
    REN_Menu* m_Menu = nullptr;
};
} // namespace

TEST(RenderAreas, EmptyStateQuadsAndClipping)
{
    REN_RenderArea area;
    MenuExpectEmpty(area);
    EXPECT_EQ(area.RenderArea_IsEmpty(), 1);
    // An empty area is neither clipped nor moved.
    EXPECT_EQ(area.RenderArea_Clip({0, 0}, {799, 599}, 1), 0);
    area.RenderArea_Move(5, -3);
    MenuExpectEmpty(area);

    // Corners in any order; the flag is the quad's bit 3.
    REN_WindowQuad turned;
    turned.m_Flags = 0x8 | 0x4;
    turned.m_Corners[0] = {15, 30};
    turned.m_Corners[1] = {5, 12};
    turned.m_Corners[2] = {25, 20};
    turned.m_Corners[3] = {15, 2};
    area.RenderArea_SetFromQuad(turned);
    MenuExpectArea(area, 5, 2, 25, 30);
    EXPECT_EQ(area.m_Flag, 1u);
    area.RenderArea_SetFromQuad(MenuQuad(1, 2, 3, 4, 0x7));
    EXPECT_EQ(area.m_Flag, 0u);

    const struct
    {
        float x0, y0, x1, y1;
        int32_t growth, result;
        float e0, e1, e2, e3;
    } cases[] = {
        {10, 10, 20, 20, 1, 1, 9, 9, 21, 21},
        {0, 0, 20, 20, 1, 1, 0, 0, 21, 21},           // touching (0, 0)
        {790, 590, 799, 599, 1, 1, 789, 589, 799, 599},
        {10, 10, 20, 20, 0, 1, 10, 10, 20, 20},
        {900, 10, 950, 20, 1, 0, 899, 9, 799, 21},     // off screen: empty, the clipped values stay
        {-30, -30, -10, -10, 1, 0, 0, 0, -9, -9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " growth " << c.growth);
        area.RenderArea_SetFromQuad(MenuQuad(c.x0, c.y0, c.x1, c.y1));
        EXPECT_EQ(area.RenderArea_Clip({0, 0}, {799, 599}, c.growth), c.result);
        MenuExpectArea(area, c.e0, c.e1, c.e2, c.e3);
    }
}

TEST(Menus, NewMenuOutsideAScene)
{
    REN_Menu menu;
    EXPECT_EQ(menu.Menu_GetFlags(), 0u);
    EXPECT_EQ(menu.Menu_GetWindow(), nullptr);
    EXPECT_EQ(menu.Menu_GetAreaChangeCount(), -1);
    EXPECT_EQ(menu.Menu_GetSceneChangeCount(), -1);
    EXPECT_EQ(menu.Menu_GetScene(), nullptr);
    EXPECT_EQ(menu.Menu_GetColor().w, 1.0f);
    EXPECT_EQ(menu.Menu_UpdateRenderArea(1), 0);
    MenuExpectEmpty(menu.Menu_GetBounds());
    MenuExpectEmpty(menu.Menu_GetScreenArea());
    EXPECT_TRUE(menu.Menu_GetQuadAreas().empty());
    menu.Menu_DeleteFromScene(); // in no scene: nothing
}

TEST_F(MenuTest, ColourIsQuantisedAndOnlyRealChangesInvalidate)
{
    const float step = 0.003921569f;
    const float half = 127 * step; // 0.5 / step lies just below 127.5
    const struct
    {
        MAT_Vector4 requested;
        MAT_Vector4 stored;
        bool invalidates;
    } cases[] = {
        {{1, 1, 1, 1}, {1, 1, 1, 1}, false}, // as constructed
        {{0.5f, 0.5f, 0.5f, 1}, {half, half, half, 1}, true},
        {{0.5f, 0.5f, 0.5f, 1}, {half, half, half, 1}, false},
        {{0.5f, 0.5f, 0.5f, 1.0000001f}, {half, half, half, 1}, false},
        {{1.2f, -0.1f, 0.5f, 1}, {1, 0, half, 1}, true},
        {{1.0f, 0.0f, 0.5f, 1}, {1, 0, half, 1}, false},
        {{0, 0, 0, 2.0f / 255}, {0, 0, 0, 2 * step}, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        m_Menu->Menu_UpdateRenderArea(0);
        ASSERT_EQ(m_Menu->Menu_GetAreaChangeCount(), 0);
        m_Menu->Menu_SetColor(c.requested.x, c.requested.y, c.requested.z, c.requested.w);
        EXPECT_EQ(m_Menu->Menu_GetRequestedColor().w, c.requested.w);
        EXPECT_EQ(m_Menu->Menu_GetColor().x, c.stored.x);
        EXPECT_EQ(m_Menu->Menu_GetColor().y, c.stored.y);
        EXPECT_EQ(m_Menu->Menu_GetColor().z, c.stored.z);
        EXPECT_EQ(m_Menu->Menu_GetColor().w, c.stored.w);
        EXPECT_EQ(m_Menu->Menu_GetAreaChangeCount() == -1, c.invalidates);
    }
}

TEST_F(MenuTest, AreasAreCollectedOncePerSceneFrame)
{
    EXPECT_EQ(m_Menu->Menu_UpdateRenderArea(0), 1);
    EXPECT_EQ(m_Window.m_Collects, 1);
    EXPECT_EQ(m_Window.m_LastChangeCount, 0);
    EXPECT_EQ(m_Window.m_LastFlag, 0);
    EXPECT_EQ(m_Menu->Menu_UpdateRenderArea(0), 1);
    EXPECT_EQ(m_Window.m_Collects, 1);
    EXPECT_EQ(m_Menu->Menu_UpdateRenderArea(1), 1); // forced
    EXPECT_EQ(m_Window.m_Collects, 2);
    m_Scene.Scene_IncrementChangeCount();
    EXPECT_EQ(m_Menu->Menu_UpdateRenderArea(0), 1);
    EXPECT_EQ(m_Window.m_Collects, 3);
    EXPECT_EQ(m_Window.m_LastChangeCount, 1);
    EXPECT_EQ(m_Menu->Menu_GetAreaChangeCount(), 1);

    REN_Menu* m = m_Menu;
    const struct
    {
        const char* what;
        std::function<void()> change;
        bool invalidates;
        int32_t covers;
    } cases[] = {
        {"window-draw flag", [m] { m->Menu_SetFlag(REN_Menu::FLAG_WINDOW_DRAW, 1); }, false, 1},
        {"front", [m] { m->Menu_SetFlag(REN_Menu::FLAG_FRONT, 1); }, true, 1},
        {"front again", [m] { m->Menu_SetFlag(REN_Menu::FLAG_FRONT, 1); }, false, 1},
        {"back", [m] { m->Menu_SetFlag(REN_Menu::FLAG_FRONT, 0); }, true, 1},
        {"order", [m] { m->Menu_SetOrder(5); }, true, 1},
        {"same order", [m] { m->Menu_SetOrder(5); }, false, 1},
        {"stamp", [m] { m->Menu_SetOrderStamp(-1); }, true, 1},
        {"hidden", [m] { m->Menu_SetFlag(REN_Menu::FLAG_SHOWN, 0); }, true, 0},
        {"shown", [m] { m->Menu_SetFlag(REN_Menu::FLAG_SHOWN, 1); }, true, 1},
        {"alpha 1/255", [m] { m->Menu_SetColor(1, 1, 1, 1.0f / 255); }, true, 0},
        {"alpha 2/255", [m] { m->Menu_SetColor(1, 1, 1, 2.0f / 255); }, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int before = m_Window.m_Collects;
        c.change();
        EXPECT_EQ(m_Menu->Menu_GetAreaChangeCount() == -1, c.invalidates);
        EXPECT_EQ(m_Menu->Menu_UpdateRenderArea(0), c.covers);
        // A hidden or nearly transparent menu does not ask its window.
        EXPECT_EQ(m_Window.m_Collects - before, c.invalidates && c.covers ? 1 : 0);
        EXPECT_EQ(m_Menu->Menu_GetAreaChangeCount(), 1);
    }
    EXPECT_EQ(m_Window.m_LastFlag, 1);
}

TEST_F(MenuTest, AreasFromTheWindowQuads)
{
    const float e = 4.2535293e37f;
    struct Rect
    {
        float x0, y0, x1, y1;
        uint32_t flag;
    };
    const struct
    {
        const char* what;
        std::vector<REN_WindowQuad> quads;
        int32_t covers;
        Rect bounds, screen;
        std::vector<Rect> quadAreas;
    } cases[] = {
        {"one quad", {MenuQuad(10, 10, 20, 20)}, 1, {10, 10, 20, 20, 1}, {9, 9, 21, 21, 1}, {{9, 9, 21, 21, 0}}},
        {"at the origin and off screen",
         {MenuQuad(0, 0, 20, 20, 0x8), MenuQuad(900, 10, 950, 20)},
         1,
         {0, 0, 950, 20, 1},
         {0, 0, 799, 21, 1},
         {{0, 0, 21, 21, 1}}},
        {"off screen only", {MenuQuad(900, 10, 950, 20)}, 0, {900, 10, 950, 20, 1}, {899, 9, 799, 21, 1}, {}},
        {"no quad", {}, 0, {e, e, -e, -e, 1}, {e, e, -e, -e, 1}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Window.m_Quads = c.quads;
        EXPECT_EQ(m_Menu->Menu_UpdateRenderArea(1), c.covers);
        const REN_RenderArea& bounds = m_Menu->Menu_GetBounds();
        MenuExpectArea(bounds, c.bounds.x0, c.bounds.y0, c.bounds.x1, c.bounds.y1);
        EXPECT_EQ(bounds.m_Flag, c.bounds.flag);
        const REN_RenderArea& screen = m_Menu->Menu_GetScreenArea();
        MenuExpectArea(screen, c.screen.x0, c.screen.y0, c.screen.x1, c.screen.y1);
        EXPECT_EQ(screen.m_Flag, c.screen.flag);
        ASSERT_EQ(m_Menu->Menu_GetQuadAreas().size(), c.quadAreas.size());
        for (size_t i = 0; i < c.quadAreas.size(); ++i)
        {
            const Rect& r = c.quadAreas[i];
            MenuExpectArea(m_Menu->Menu_GetQuadAreas()[i], r.x0, r.y0, r.x1, r.y1);
            EXPECT_EQ(m_Menu->Menu_GetQuadAreas()[i].m_Flag, r.flag);
        }
    }
    // Without a window nothing is measured.
    m_Menu->Menu_SetWindow(nullptr);
    EXPECT_EQ(m_Menu->Menu_UpdateRenderArea(1), 0);
}

TEST_F(MenuTest, MovingShiftsOnlyNonEmptyAreas)
{
    m_Window.m_Quads = {MenuQuad(900, 10, 950, 20)};
    m_Menu->Menu_UpdateRenderArea(0);
    m_Menu->Menu_MoveRenderAreas(5, -3);
    MenuExpectArea(m_Menu->Menu_GetBounds(), 905, 7, 955, 17);
    MenuExpectArea(m_Menu->Menu_GetScreenArea(), 899, 9, 799, 21); // empty: stays

    m_Window.m_Quads = {MenuQuad(10, 10, 20, 20), MenuQuad(30, 30, 40, 40)};
    m_Menu->Menu_UpdateRenderArea(1);
    m_Menu->Menu_MoveRenderAreas(5, -3);
    MenuExpectArea(m_Menu->Menu_GetBounds(), 15, 7, 45, 37);
    MenuExpectArea(m_Menu->Menu_GetScreenArea(), 14, 6, 46, 38);
    ASSERT_EQ(m_Menu->Menu_GetQuadAreas().size(), 2u);
    MenuExpectArea(m_Menu->Menu_GetQuadAreas()[0], 14, 6, 26, 18);
    MenuExpectArea(m_Menu->Menu_GetQuadAreas()[1], 34, 26, 46, 38);
    // Moving does not invalidate; resetting empties all and keeps the frame's count.
    EXPECT_EQ(m_Menu->Menu_GetAreaChangeCount(), 0);
    m_Menu->Menu_ResetRenderAreas();
    MenuExpectEmpty(m_Menu->Menu_GetBounds());
    MenuExpectEmpty(m_Menu->Menu_GetScreenArea());
    EXPECT_TRUE(m_Menu->Menu_GetQuadAreas().empty());
    EXPECT_EQ(m_Menu->Menu_GetAreaChangeCount(), 0);
}

TEST(Menus, TheSceneOwnsItsMenus)
{
    RTTI_Class* cls = REN_Menu::GetStaticClass();
    const int32_t live = cls->Class_GetInstanceCount(1);
    auto scene = std::make_unique<REN_Scene>();
    REN_Menu* a = scene->Scene_CreateMenu();
    REN_Menu* b = scene->Scene_CreateMenu();
    REN_Menu* c = scene->Scene_CreateMenu();
    EXPECT_EQ(a->Menu_GetScene(), scene.get());
    EXPECT_EQ(a->Menu_GetSceneChangeCount(), 0);
    EXPECT_EQ(cls->Class_GetInstanceCount(1), live + 3);
    CON_ListDLL<REN_Menu>& menus = scene->Scene_GetMenus();
    ASSERT_EQ(menus.ListDLL_GetCount(), 3);
    EXPECT_EQ(menus.ListDLL_GetFirst()->Node_GetItem(), a);
    EXPECT_EQ(menus.ListDLL_GetFirst()->Node_GetNext()->Node_GetItem(), b);
    EXPECT_EQ(menus.ListDLL_GetLast()->Node_GetItem(), c);

    b->Menu_DeleteFromScene();
    EXPECT_EQ(cls->Class_GetInstanceCount(1), live + 2);
    EXPECT_EQ(menus.ListDLL_GetCount(), 2);
    EXPECT_EQ(menus.ListDLL_GetFirst()->Node_GetNext()->Node_GetItem(), c);
    EXPECT_EQ(scene->Scene_DeleteNode(nullptr), 0);
    // The rest go with the scene.
    scene.reset();
    EXPECT_EQ(cls->Class_GetInstanceCount(1), live);
}

namespace
{
// Takes any one node as the viewport of a scene.
class RenMenuHost : public REN_WindowHost
{
public:
    int32_t Host_CreateWindow() override { return 0; }
    void Host_ReleaseWindow() override {}
    void* Host_GetNativeWindow() override { return nullptr; }
    EVS_EventT<>* Host_GetPaintEvent(RTTI_Node**) override { return nullptr; }
    int32_t Host_GetDisplayMode() override { return 0; }
    void Host_AdjustViewports() override {}
    void Host_FireDisplayModified(PIG_Point, PIG_Point) override {}
    int32_t Host_IsViewport(RTTI_Node* node) override { return node == &m_Viewport; }
    REN_Scene* Host_GetRenderScene(RTTI_Node* viewport) override
    {
        return viewport == &m_Viewport ? m_Scene : nullptr;
    }
    void Host_SetViewportHidden(RTTI_Node*, int32_t) override {}

    RTTI_Node m_Viewport;
    REN_Scene* m_Scene = nullptr;
};

// Logs where the scene's own content is drawn between the menu layers.
class RenMenuRenderer : public REN_Renderer
{
public:
    void Renderer_RenderScene() override { MenuLog().push_back("scene"); }
};
} // namespace

TEST_F(MenuTest, RendererDrawsEachLayerInOrder)
{
    RenMenuHost host;
    host.m_Scene = &m_Scene;
    REN_WindowHost* previous = REN_SetWindowHost(&host);
    RenMenuRenderer renderer;
    renderer.m_ScreenSize = {800, 600};
    auto frame = [&]
    {
        MenuLog().clear();
        renderer.Renderer_BeginScene(&host.m_Viewport, 0.0f, 0.0f, nullptr, nullptr, 0, 1);
        renderer.Renderer_RenderFrame();
        renderer.Renderer_EndScene();
        return MenuLog();
    };

    // m_Menu stays empty-handed: its window covers nothing off screen.
    m_Window.m_Quads = {MenuQuad(-50, -50, -20, -20)};
    std::deque<RenRecordingWindow> windows;
    const struct
    {
        const char* name;
        int32_t order, stamp, front;
        float windowAlpha;
    } menus[] = {
        {"b3", 3, 0, 0, 1.0f},          {"b5", 5, 0, 0, 1.0f},         {"f3", 3, 2, 1, 1.0f},
        {"f3low", 3, -1, 1, 1.0f},      {"faint", 7, 0, 1, 1.0f / 255}, {"last", -10, 0, 1, 2.0f / 255},
    };
    std::vector<REN_Menu*> made;
    for (const auto& m : menus)
    {
        RenRecordingWindow& w = windows.emplace_back(m.name);
        w.m_Color = {1, 1, 1, m.windowAlpha};
        REN_Menu* menu = m_Scene.Scene_CreateMenu();
        menu->Menu_SetWindow(&w);
        menu->Menu_SetFlag(REN_Menu::FLAG_SHOWN, 1);
        menu->Menu_SetFlag(REN_Menu::FLAG_FRONT, m.front);
        menu->Menu_SetOrder(m.order);
        menu->Menu_SetOrderStamp(m.stamp);
        made.push_back(menu);
    }
    made[0]->Menu_SetColor(0.5f, 1, 1, 1);
    EXPECT_EQ(frame(), (std::vector<std::string>{"b5", "b3", "scene", "f3", "f3low", "last"}));
    // The window draws with its colour times the menu's and gets its own colour back.
    EXPECT_EQ(windows[0].m_DrawColor.x, 127 * 0.003921569f);
    EXPECT_EQ(windows[0].m_Color.r, 1.0f);
    EXPECT_EQ(windows[0].m_LastChangeCount, 0);

    // Moving a menu to the front layer takes effect in the next frame.
    made[0]->Menu_SetFlag(REN_Menu::FLAG_FRONT, 1);
    EXPECT_EQ(frame(), (std::vector<std::string>{"b5", "scene", "f3", "b3", "f3low", "last"}));
    EXPECT_EQ(windows[0].m_LastChangeCount, 1);
    EXPECT_EQ(m_Scene.Scene_GetChangeCount(), 2);

    // A window's lifted part is drawn again after every menu of its layer, before the next layer's,
    // and its quad areas are also kept as lifted ones.
    windows[2].m_Quads = {MenuQuad(10, 10, 20, 20), MenuQuad(30, 30, 40, 40, REN_WindowQuad::FLAG_LIFTED)};
    made[0]->Menu_SetFlag(REN_Menu::FLAG_FRONT, 0);
    made[1]->Menu_SetFlag(REN_Menu::FLAG_FRONT, 1);
    windows[1].m_Quads = {MenuQuad(50, 50, 60, 60, REN_WindowQuad::FLAG_LIFTED)};
    EXPECT_EQ(frame(), (std::vector<std::string>{"b3", "scene", "b5", "f3", "f3low", "last", "b5 lifted",
                                                 "f3 lifted"}));
    EXPECT_EQ(made[2]->Menu_GetQuadAreas().size(), 2u);
    ASSERT_EQ(made[2]->Menu_GetLiftedAreas().size(), 1u);
    MenuExpectArea(made[2]->Menu_GetLiftedAreas()[0], 29, 29, 41, 41);

    // A disabled scene draws no menus.
    m_Scene.m_Flags &= ~uint32_t(REN_Scene::FLAG_ENABLED);
    EXPECT_EQ(frame(), (std::vector<std::string>{"scene"}));
    REN_SetWindowHost(previous);
}
