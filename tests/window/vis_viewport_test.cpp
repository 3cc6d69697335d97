#include "window_test_util.h"

#include <cfloat>

namespace
{
std::vector<VIS_Viewport*> VisSorted(VIS_ViewportManager& manager)
{
    CON_Array1D<VIS_Viewport*> out;
    manager.ViewportManager_GetViewports(out, 1);
    return std::vector<VIS_Viewport*>(out.begin(), out.end());
}
} // namespace

TEST(VisViewport, StackingOrderMaximizedThenLayerThenRecentFocus)
{
    WinWorld world;
    VIS_Viewport* a = world.Add(1, 0, 0, 100, 100, 0);
    VIS_Viewport* b = world.Add(2, 0, 0, 100, 100, 0);
    VIS_Viewport* c = world.Add(3, 0, 0, 100, 100, 1);

    // Stamps count down: each raise takes the counter, then lowers it by one.
    a->Viewport_Raise(0);
    const int32_t stampA = a->Viewport_GetFocusStamp();
    b->Viewport_Raise(0);
    EXPECT_EQ(stampA - 1, b->Viewport_GetFocusStamp());
    EXPECT_EQ((std::vector<VIS_Viewport*>{b, a, c}), VisSorted(world.m_Manager));
    EXPECT_EQ(b, world.m_Manager.ViewportManager_GetViewportAt(50, 50));

    a->Viewport_Raise(0); // no focus, but to the front of its layer
    EXPECT_EQ((std::vector<VIS_Viewport*>{a, b, c}), VisSorted(world.m_Manager));
    EXPECT_EQ(nullptr, VIS_Viewport::Viewport_GetFocused());

    c->Viewport_Maximize(); // before every unmaximized viewport, whatever its layer
    EXPECT_EQ((std::vector<VIS_Viewport*>{c, a, b}), VisSorted(world.m_Manager));
    EXPECT_EQ(std::vector<int>{1}, world.m_Window.m_Maximized);
    c->Viewport_Unmaximize();
    EXPECT_EQ((std::vector<int>{1, 0}), world.m_Window.m_Maximized);

    // List order is creation order.
    CON_Array1D<VIS_Viewport*> list;
    EXPECT_EQ(3, world.m_Manager.ViewportManager_GetViewports(list, 0));
    EXPECT_EQ(a, list[0]);
    EXPECT_EQ(c, list[2]);
}

TEST(VisViewport, FocusMovesWithEventsInOrder)
{
    WinWorld world;
    VIS_Viewport* a = world.Add(1, 0, 0, 10, 10);
    VIS_Viewport* b = world.Add(2, 0, 0, 10, 10);
    a->Viewport_Raise(1);
    a->Viewport_Raise(1); // already focused: nothing fires
    EXPECT_EQ(std::vector<std::string>{"focusset"}, world.Recorder(0).m_Events);
    b->Viewport_Raise(1);
    EXPECT_EQ((std::vector<std::string>{"focusset", "focuslost"}), world.Recorder(0).m_Events);
    EXPECT_EQ(std::vector<std::string>{"focusset"}, world.Recorder(1).m_Events);
    EXPECT_EQ(b, VIS_Viewport::Viewport_GetFocused());
    // A viewport that dies takes the focus with it.
    EXPECT_EQ(1, world.m_Manager.ViewportManager_DeleteViewport(reinterpret_cast<void*>(intptr_t(2))));
    EXPECT_EQ(nullptr, VIS_Viewport::Viewport_GetFocused());
    EXPECT_EQ(0, world.m_Manager.ViewportManager_DeleteViewport(reinterpret_cast<void*>(intptr_t(2))));
}

TEST(VisViewport, MinimizeAndRestoreFireOnChangeOnly)
{
    WinWorld world;
    VIS_Viewport* a = world.Add(1, 0, 0, 10, 10);
    a->Viewport_Restore(); // not minimized: nothing
    a->Viewport_Minimize();
    a->Viewport_Minimize();
    a->Viewport_Restore();
    EXPECT_EQ((std::vector<std::string>{"minimized", "maximized"}), world.Recorder(0).m_Events);
}

TEST(VisViewport, HitTestOnBordersAndExcludedViewports)
{
    WinWorld world;
    VIS_Viewport* back = world.Add(1, 0, 0, 200, 200, 1);
    VIS_Viewport* front = world.Add(2, 50, 50, 100, 100, 0);
    struct Case
    {
        float x, y;
        VIS_Viewport* expected;
    };
    const Case cases[] = {{50, 50, front}, {100, 100, front}, {100.001f, 100, back},   {49.999f, 75, back},
                          {0, 0, back},    {200, 200, back},  {200.001f, 10, nullptr}, {-0.001f, 0, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(c.expected, world.m_Manager.ViewportManager_GetViewportAt(c.x, c.y));
    }

    // Minimized, hidden, input-disabled or without a call-back: never the viewport at a point.
    front->Viewport_Minimize();
    EXPECT_EQ(back, world.m_Manager.ViewportManager_GetViewportAt(75, 75));
    front->Viewport_Restore();
    front->Viewport_DisableInput();
    EXPECT_EQ(back, world.m_Manager.ViewportManager_GetViewportAt(75, 75));
    front->Viewport_EnableInput();
    front->Viewport_Hide(0.0f);
    EXPECT_EQ(INT_ShowHide::HIDDEN, front->Viewport_GetShowHide().ShowHide_GetState());
    EXPECT_EQ(back, world.m_Manager.ViewportManager_GetViewportAt(75, 75));
    front->Viewport_Show(0.0f);
    EXPECT_EQ(front, world.m_Manager.ViewportManager_GetViewportAt(75, 75));
    front->Viewport_SetCallBack(nullptr);
    EXPECT_EQ(back, world.m_Manager.ViewportManager_GetViewportAt(75, 75));
}

TEST(VisViewport, NoViewportAtAPointWithoutApplicationWindow)
{
    VIS_ViewportManager_WinOS manager(0);
    WinTestCallBack everywhere(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX);
    manager.Viewport_Create(&manager)->Viewport_SetCallBack(&everywhere);
    EXPECT_EQ(nullptr, manager.ViewportManager_GetViewportAt(1, 1));
}

TEST(VisViewport, BroadcastCountsEveryViewportAndDisabledOnesDrop)
{
    WinWorld world;
    world.Add(1, 0, 0, 10, 10);
    world.Add(2, 0, 0, 10, 10)->Viewport_DisableInput();
    const OS_InputMessage leave(OS_InputMessage_GetMinusOne(), OS_InputMessage::MT_MOUSELEAVE);
    EXPECT_EQ(2, world.m_Manager.ViewportManager_BroadcastInput(&leave));
    EXPECT_EQ(1u, world.Recorder(0).m_Messages.size());
    EXPECT_TRUE(world.Recorder(1).m_Messages.empty());
}

TEST(VisViewport, ShowHideFiresShownAndHiddenAndTracksVisibility)
{
    WinWorld world;
    VIS_Viewport* a = world.Add(1, 0, 0, 10, 10);
    EXPECT_TRUE(a->Viewport_GetFlags() & VIS_Viewport::VF_VISIBILITY_CHANGED);
    a->Viewport_UpdateVisibility();
    EXPECT_FLOAT_EQ(1.0f, a->Viewport_GetVisibility());
    a->Viewport_UpdateVisibility();
    EXPECT_FALSE(a->Viewport_GetFlags() & VIS_Viewport::VF_VISIBILITY_CHANGED);
    a->Viewport_SetAlpha(0.5f);
    a->Viewport_UpdateVisibility();
    EXPECT_FLOAT_EQ(0.5f, a->Viewport_GetVisibility());
    EXPECT_TRUE(a->Viewport_GetFlags() & VIS_Viewport::VF_VISIBILITY_CHANGED);
}

TEST(VisViewport, ConsistencyFailuresStopWithTheirTexts)
{
    WinTerminateGuard guard;
    WinWorld world;
    world.Add(1, 0, 0, 10, 10);
    EXPECT_THROW(VIS_ViewportManager_WinOS second(0), MOS_TerminateException);
    EXPECT_EQ(u"singleton created twice", WinTakeTerminateMessage());
    EXPECT_EQ(&world.m_Manager, VIS_ViewportManager::ViewportManager_GetInstance());

    EXPECT_THROW(world.m_Manager.Viewport_Create(reinterpret_cast<void*>(intptr_t(1))), MOS_TerminateException);
    EXPECT_EQ(u"Viewport already created", WinTakeTerminateMessage());
    EXPECT_EQ(1, VIS_Viewport::Viewport_GetList().ListDLL_GetCount());
}

TEST(VisViewport, IllegalModeCreatesNothing)
{
    WinTerminateGuard guard;
    VIS_ViewportManager_WinOS manager(3);
    EXPECT_THROW(manager.Viewport_Create(&manager), MOS_TerminateException);
    EXPECT_EQ(u"illegal mode", WinTakeTerminateMessage());
    MOS_CheckFlag = 0; // with the checks off the result is simply none
    EXPECT_EQ(nullptr, manager.Viewport_Create(&manager));
    MOS_CheckFlag = 1;
}
