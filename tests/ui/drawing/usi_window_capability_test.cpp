// The kit window in the start scene on the real application window and render device: a test owner
// (standing for a scene window) hands the scene's mouse and keyboard input to its UI handler, and a
// front menu of the scene draws the window through the scene renderer. The window fades in and out
// over a set UI clock; pointer moves and presses sent to the application window activate and focus
// two controls inserted into it, and Tab moves the focus between them. Two kit edits in the window
// take typed text, Tab, a double click, a cut and a paste through the clipboard, and Escape.
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/sgb_factory.h"
#include "render/scene/ren_scene.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene.h"
#include "scene/start_scene_world.h"
#include "ui/ui_input_support.h"
#include "support/log_capture.h"
#include "ui/usi_file.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_text.h"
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
        // A coloured backdrop behind the windows: the start sky's faces.
        m_Scene->Scene_SetSkyBox(MOS_FileName(MOS_StringT<24, 1>(u"gui\\default\\background\\start_sky.png")));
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
    void Send(desk::SystemEvent::Kind kind, int x, int y, uint32_t key = 0, uint32_t modifiers = 0,
              const std::string& text = {})
    {
        ASSERT_TRUE(PostWindowEvent(kind, x, y, key, modifiers, text));
        Beats(1);
    }
    // The owner takes the scene's input and counts the window's events; the scene's member where
    // the window lies lets the pointer reach the scene, and a front menu draws the window.
    void AttachWindow()
    {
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
    AttachWindow();
    USI_Handler& handler = m_Owner.handler;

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

// The screen point over the left part of the character in the edit's display.
MAT_Vector2 CharacterOnScreen(USI_Node_Edit* edit, int32_t index)
{
    USI_Node_Text* display = edit->DisplayText.Get();
    const MAT_Vector2 p = display->GetCharacterPosition(index);
    const MAT_Vector2 next = display->GetCharacterPosition(index + 1);
    MAT_CoordinateSystem world;
    display->GetWorldTransform(world);
    const MAT_Vector3 at = world.CoordinateSystem_Transform(
        MAT_Vector3{p.x + 0.3f * (next.x - p.x),
                    p.y + float(display->GetFontHeight()) * 0.5f - display->TextAreaSize.y * 0.5f, 0.0f});
    return {at.x, at.y};
}

TEST_F(WindowCapability, TwoKitEditsTakeTypingTabADoubleClickCutPasteAndEscape)
{
    SwitchTable switches;
    switches.m_Values["-USI_Node"] = "i,w,e";
    USI_Node::GetStaticClass()->Class_ReadLogSwitch();
    LogCapture log;
    USI_Node::Debug_Level = 2;
    m_Window = USI_Node_Window::DynamicCast(USI_File().Load(MOS_FileName("gui/kit/window.usi"), 1, 0));
    ASSERT_NE(m_Window, nullptr);
    m_Window->m_Position = {kWidth / 2.0f, kHeight / 2.0f, 0.0f};
    USI_Node_Edit* edits[2];
    const char* names[] = {"first", "second"};
    for (int i = 0; i < 2; ++i)
    {
        edits[i] = USI_Node_Edit::DynamicCast(USI_File().Load(MOS_FileName("gui/kit/edit.usi"), 1, 0));
        ASSERT_NE(edits[i], nullptr);
        edits[i]->SetName(names[i]);
        // The display begins 32 pixels right of the window's centre's left neighbourhood.
        edits[i]->m_Position = {56.0f, i ? 20.0f : -20.0f, 0.0f};
        edits[i]->NextControlDown = names[1 - i];
        m_Window->InsertChild(edits[i], -1);
    }
    // The first is a password field.
    edits[0]->BlindMode = 1;
    AttachWindow();
    USI_Handler& handler = m_Owner.handler;
    handler.ShowRootWindow(1);
    Frame(0.0f);
    Frame(0.6f);
    edits[1]->SetText(u"one two three", 1);
    m_Scene->Scene_GetViewport()->Viewport_Raise(1);

    // A press in the first begins editing there; typed text reaches it.
    using E = desk::SystemEvent;
    const int cx = kWidth / 2 + 56 - 80, cy = kHeight / 2;
    Send(E::PointerMove, cx, cy - 20);
    Beats(12);
    Send(E::ButtonDown, cx, cy - 20);
    Send(E::ButtonUp, cx, cy - 20);
    EXPECT_EQ(handler.focusControl.Get(), edits[0]);
    EXPECT_EQ(edits[0]->IsEditing, 1);
    for (const char* c : {"h", "u", "n", "t", "e", "r"}) Send(E::Text, 0, 0, 0, 0, c);
    EXPECT_EQ(Std(edits[0]->Text), u"hunter");

    // Tab commits it and begins editing in the second.
    Send(E::KeyDown, 0, 0, 0x09);
    Send(E::KeyUp, 0, 0, 0x09);
    EXPECT_EQ(handler.focusControl.Get(), edits[1]);
    EXPECT_EQ(edits[0]->IsEditing, 0);
    EXPECT_EQ(edits[1]->IsEditing, 1);

    // A double click on "two", then Ctrl+X.
    const MAT_Vector2 two = CharacterOnScreen(edits[1], 5);
    Send(E::PointerMove, int(two.x), int(two.y));
    Beats(12);
    for (int i = 0; i < 2; ++i)
    {
        Send(E::ButtonDown, int(two.x), int(two.y));
        Send(E::ButtonUp, int(two.x), int(two.y));
    }
    EXPECT_EQ(edits[1]->SelectionStart, 4);
    EXPECT_EQ(edits[1]->SelectionEnd, 8);
    const uint32_t control = 1u << unsigned(desk::Key::LeftControl);
    Send(E::KeyDown, 0, 0, 'X', control);
    Send(E::KeyUp, 0, 0, 'X', 0);
    EXPECT_EQ(Std(edits[1]->Text), u"one three");
    MOS_StringT<24, 1> clipboard;
    ASSERT_EQ(OS_GetInstance()->OS_GetClipboardText(clipboard), 1);
    EXPECT_EQ(Std(clipboard), u"two ");

    // Escape gives the second its text back.
    Send(E::KeyDown, 0, 0, 0x1B);
    Send(E::KeyUp, 0, 0, 0x1B);
    EXPECT_EQ(Std(edits[1]->Text), u"one two three");
    EXPECT_EQ(edits[1]->IsEditing, 0);

    // A press at the end of the first and Ctrl+V paste the cut word there.
    const MAT_Vector2 end = CharacterOnScreen(edits[0], 6);
    Send(E::PointerMove, int(end.x) + 4, int(end.y));
    Beats(12);
    Send(E::ButtonDown, int(end.x) + 4, int(end.y));
    Send(E::ButtonUp, int(end.x) + 4, int(end.y));
    EXPECT_EQ(handler.focusControl.Get(), edits[0]);
    Send(E::KeyDown, 0, 0, 'V', control);
    Send(E::KeyUp, 0, 0, 'V', 0);
    EXPECT_EQ(Std(edits[0]->Text), u"huntertwo ");
    Frame(1.0f);
    handler.SetFocus(nullptr);
    m_Window->ReleaseResources();
    USI_Node::Debug_Level = 0;
    // The password field's text never reached the log; its bullets did.
    EXPECT_FALSE(log.Has("hunter"));
    EXPECT_TRUE(log.Has("\u2022\u2022\u2022\u2022\u2022\u2022"));
}

} // namespace
