// The kit window in the start scene on the real application window and render device: a test owner
// (standing for a scene window) hands the scene's mouse and keyboard input to its UI handler, and a
// front menu of the scene draws the window through the scene renderer. The window fades in and out
// over a set UI clock; pointer moves and presses sent to the application window activate and focus
// two controls inserted into it, and Tab moves the focus between them.
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/sgb_factory.h"
#include "render/scene/ren_scene.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene.h"
#include "scene/start_scene_world.h"
#include "ui/ui_input_support.h"
#include "ui/usi_file.h"
#include "window/vis_viewport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ui_test;

namespace
{
namespace desk = port::desktop;

// Hands the scene's input to its handler and counts the handler's window events.
class WindowOwner : public RTTI_Node
{
public:
    void OnInput(const EVS_RecordT<const OS_InputMessage*>& record)
    {
        handler.ProcessInputMessage(record.Arg<0>());
    }
    void OnShown(const EVS_RecordT<USI_Node*>&) { ++shown; }
    void OnHidden(const EVS_RecordT<USI_Node*>&) { ++hidden; }

    USI_Handler handler;
    int shown = 0;
    int hidden = 0;
    EVS_HandlerTemplate<WindowOwner> mouse, keyboard, shownHandler, hiddenHandler;
};

// The scene's member where the window lies, as a scene window is: the scene's pick finds it there,
// so the pointer's messages over the window reach the scene.
class WindowArea : public SGS_Visual
{
    RTTI_DECLARE_CLASS_INLINE(WindowArea, "TST_WindowArea", SGS_Visual)

public:
    int32_t Member_Pick(SGS_ScenePick& pick) override
    {
        const MAT_Vector2& at = pick.m_PickPosition;
        if (at.x < 32.0f || at.y < 12.0f || at.x >= 128.0f || at.y >= 108.0f) return 0;
        pick.ScenePick_SetVisualCandidate(this);
        return 1;
    }
};

int Distance(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

class WindowCapability : public StartSceneTest
{
protected:
    void SetUp() override
    {
        StartSceneTest::SetUp();
        m_Glue->Renderer_Start();
        m_Controller->SceneController_Start();
        m_Applets->AppletController_Start();
        m_Scene = m_Controller->SceneController_FindScene(u"tarvo-0");
        ASSERT_NE(m_Scene, nullptr);
        m_Ui = new USI_Device();
        m_Ui->Device_GetRenderer()->BeginFrame({kWidth, kHeight});
        m_Ui->m_ClockFlags = 0;
        m_Ui->m_ClockValue = 0.0f;
        CurrentTrace() = &m_Trace;
        Beats(3);
    }
    void TearDown() override
    {
        CurrentTrace() = nullptr;
        if (m_Menu) m_Menu->Menu_DeleteFromScene();
        m_Owner.handler.SetRootWindow(nullptr);
        delete m_Window;
        delete m_Ui;
        m_Applets->AppletController_End();
        StartSceneTest::TearDown();
    }
    void Beats(int count)
    {
        for (int i = 0; i < count; ++i) m_HeartBeat.HeartBeat_Tick(float(++m_Beat) / 30.0f);
    }
    // One frame of the owner at the UI time: its handler's update, then the scene's beat.
    void Frame(float time)
    {
        m_Ui->m_ClockValue = time;
        m_Owner.handler.Update();
        Beats(1);
    }
    std::array<int, 3> Centre()
    {
        PIG_Bitmap32 shot;
        EXPECT_EQ(
            DRE_Device::GetStaticDevice()->Device_CaptureBitmap(MOS_FileName(), {0, 0}, {0, 0}, 0, 0, &shot),
            1);
        return Rgb(shot, kWidth / 2, kHeight / 2);
    }
    void Send(desk::SystemEvent::Kind kind, int x, int y, uint32_t key = 0)
    {
        ASSERT_TRUE(PostWindowEvent(kind, x, y, key));
        Beats(1);
    }

    SGS_Scene* m_Scene = nullptr;
    USI_Device* m_Ui = nullptr;
    USI_Node_Window* m_Window = nullptr;
    REN_Menu* m_Menu = nullptr;
    WindowOwner m_Owner;
    Trace m_Trace;
    int m_Beat = 0;
};

TEST_F(WindowCapability, TheKitWindowFadesInTakesPointerAndKeysAndFadesOut)
{
    m_Window = USI_Node_Window::DynamicCast(USI_File().Load(MOS_FileName("gui/kit/window.usi"), 1, 0));
    ASSERT_NE(m_Window, nullptr);
    m_Window->m_Position = {kWidth / 2.0f, kHeight / 2.0f, 0.0f};
    TraceControl* controls[2];
    const char* names[] = {"A", "B"};
    for (int i = 0; i < 2; ++i)
    {
        controls[i] = new TraceControl(names[i], 1);
        controls[i]->m_Position = {i ? 28.0f : -28.0f, 0.0f, 0.0f};
        controls[i]->NextControlDown = names[1 - i];
        auto* bitmap = new TraceBitmap();
        bitmap->m_Size = {16.0f, 16.0f};
        controls[i]->InsertChild(bitmap, -1);
        m_Window->InsertChild(controls[i], -1);
    }
    USI_Handler& handler = m_Owner.handler;
    EVS_Connect(m_Scene->UserInputMouse, m_Scene, &m_Owner, m_Owner.mouse, &WindowOwner::OnInput);
    EVS_Connect(m_Scene->UserInputKeyboard, m_Scene, &m_Owner, m_Owner.keyboard, &WindowOwner::OnInput);
    EVS_Connect(handler.WindowShown, &handler, &m_Owner, m_Owner.shownHandler, &WindowOwner::OnShown);
    EVS_Connect(handler.WindowHidden, &handler, &m_Owner, m_Owner.hiddenHandler, &WindowOwner::OnHidden);
    m_Graph.SceneGraph_GetFactory()->Factory_RegisterClass<WindowArea>();
    auto* area = m_Scene->CreateMember<WindowArea>(u"window area", nullptr, 0);
    ASSERT_NE(area, nullptr);
    m_Scene->Scene_SetRendered(area, 1);
    area->Member_SetFlags(area->Member_GetFlags() | 0x7); // hit, touch, hover
    handler.SetRootWindow(m_Window);
    handler.SetActiveWindow(m_Window);
    m_Menu = m_Scene->Scene_GetRenderScene()->Scene_CreateMenu();
    m_Menu->Menu_SetWindow(m_Window);
    m_Menu->Menu_SetFlag(REN_Menu::FLAG_SHOWN, 1);
    m_Menu->Menu_SetFlag(REN_Menu::FLAG_FRONT, 1);

    // The hidden window draws nothing over the scene.
    Frame(0.0f);
    const std::array<int, 3> background = Centre();
    const std::array<int, 3> frame = {235, 240, 248}; // the kit frame's centre piece

    // Appearing: transparent at its start, half way at a quarter second, opaque at its end.
    handler.ShowRootWindow(1);
    Frame(0.0f);
    const std::array<int, 3> start = Centre();
    Frame(0.25f);
    const std::array<int, 3> middle = Centre();
    EXPECT_EQ(m_Owner.shown, 0);
    Frame(0.6f);
    const std::array<int, 3> end = Centre();
    EXPECT_LE(Distance(start, background), 6);
    EXPECT_GT(Distance(middle, background), 30);
    EXPECT_GT(Distance(middle, frame), 30);
    EXPECT_LE(Distance(end, frame), 9);
    EXPECT_EQ(m_Owner.shown, 1);
    EXPECT_EQ(m_Window->state, USI_Node_Window::STATE_SHOWN);

    // The pointer over A, then over B, through the application window and the scene.
    using E = desk::SystemEvent;
    Send(E::PointerMove, kWidth / 2 - 28, kHeight / 2);
    Beats(12);
    EXPECT_EQ(handler.activeControl.Get(), controls[0]);
    EXPECT_EQ(controls[0]->IsActive(), 1);
    Send(E::PointerMove, kWidth / 2 + 28, kHeight / 2);
    Beats(12);
    EXPECT_EQ(handler.activeControl.Get(), controls[1]);
    EXPECT_EQ(controls[0]->IsActive(), 0);
    Send(E::ButtonDown, kWidth / 2 + 28, kHeight / 2);
    Send(E::ButtonUp, kWidth / 2 + 28, kHeight / 2);
    Beats(12);
    EXPECT_EQ(handler.focusControl.Get(), controls[1]);

    // Tab moves the focus to A and back to B.
    m_Scene->Scene_GetViewport()->Viewport_Raise(1);
    Send(E::KeyDown, 0, 0, 0x09);
    Send(E::KeyUp, 0, 0, 0x09);
    Beats(1);
    EXPECT_EQ(handler.focusControl.Get(), controls[0]);
    Send(E::KeyDown, 0, 0, 0x09);
    Send(E::KeyUp, 0, 0, 0x09);
    Beats(1);
    EXPECT_EQ(handler.focusControl.Get(), controls[1]);

    // Disappearing: opaque at its start, half way, then gone and reported.
    Frame(1.0f);
    handler.HideRootWindow();
    Frame(1.0f);
    const std::array<int, 3> leaving = Centre();
    Frame(1.25f);
    const std::array<int, 3> fading = Centre();
    EXPECT_EQ(m_Owner.hidden, 0);
    Frame(1.6f);
    const std::array<int, 3> gone = Centre();
    EXPECT_LE(Distance(leaving, frame), 9);
    EXPECT_GT(Distance(fading, background), 30);
    EXPECT_GT(Distance(fading, frame), 30);
    EXPECT_LE(Distance(gone, background), 6);
    EXPECT_EQ(m_Owner.hidden, 1);
    EXPECT_EQ(m_Window->state, USI_Node_Window::STATE_HIDDEN);
}

} // namespace
