// The camera navigation tests' world: the camera world's scene with "cam-main", the navigation's
// template taken from the program's content, the application object's and web interface's events,
// the tutorial reports and the "-autorotate" switch under the test's control, the Alt keys held
// through the desktop port's key state on SDL's offscreen driver, and the real input owner with its
// mouse (and a touch device on demand).
#pragma once

#include "data/dab_value.h"
#include "platform/os_input_message.h"
#include "port/desktop/desktop_messages.h"
#include "scene/ady_body.h"
#include "scene/camera_world.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_gesture.h"
#include "scene/sgs_scene_switches.h"
#include "scene/sgs_scene_services.h"
#include "support/scene_host_stand_ins.h"
#include "support/test_paths.h"
#include "support/tutorial_reports_log.h"
#include "window/aio_input.h"
#include "window/aio_touch.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace EVS_Tag
{
struct NavTestSaved;
struct NavTestCancel;
} // namespace EVS_Tag

// Records the navigation's events as "rotated" and "zoomed".
class TST_NavEvents : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_NavEvents, "TST_NavEvents", RTTI_Node)

public:
    // Slots 0 and 1 belong to the navigation's events and slot 2 to the scene's. Tests that make
    // one navigation after another call Stop before they delete the old one, so the slots are free
    // when the next is watched.
    void Watch(SGS_CameraNavigation* navigation)
    {
        EVS_Connect(navigation->CameraRotated, navigation, this, m_Handlers[0], &TST_NavEvents::OnRotated);
        EVS_Connect(navigation->CameraZoomed, navigation, this, m_Handlers[1], &TST_NavEvents::OnZoomed);
    }
    // Cuts all three connections, the scene's included; the events recorded so far stay in the
    // list.
    void Stop()
    {
        for (auto& handler : m_Handlers) handler.Handler_DisconnectAll();
    }
    void OnRotated(const EVS_RecordT<>&) { m_Events.push_back("rotated"); }
    void OnZoomed(const EVS_RecordT<>&) { m_Events.push_back("zoomed"); }
    // The scene's CameraActionOnOff as "action <on>".
    void WatchActions(SGS_Scene* scene)
    {
        EVS_Connect(scene->CameraActionOnOff, scene, this, m_Handlers[2], &TST_NavEvents::OnAction);
    }
    void OnAction(const EVS_RecordT<int32_t>& record)
    {
        m_Events.push_back("action " + std::to_string(record.Arg<0>()));
    }

    // The tutorial log writes into this same list, so an expected value such as {"rotated",
    // "tutorial rotated 3,3"} also checks which of the two came first.
    std::vector<std::string> m_Events;
    EVS_HandlerTemplate<TST_NavEvents> m_Handlers[3];
};

// A test makes its navigation with Started or MakeNavigation, feeds it messages through Send or
// the helpers built on it, then reads the recorded events, the axis values and the targets
// requested from the camera's channels.
class NavigationWorld : public CameraWorld
{
protected:
    static constexpr float kDeg = 0.017453292f;
    static constexpr float kNone = SGS_NavChannel::kNoLimit;
    static constexpr int32_t kOne = SGS_NavChannel::kOneStep;

    // The choice is fixed at construction because SetUp reads it when it picks the input devices.
    explicit NavigationWorld(bool touch = false) : m_WithTouch(touch) {}

    void SetUp() override
    {
        m_Os = new SceneTestOs();
        CameraWorld::SetUp();
        // A failed ASSERT in the base only returns from the base's SetUp, so without this check
        // the lines below would run on a half-built world.
        if (HasFatalFailure()) return;
        // SDL counts the starts of a subsystem, so this one is paired with the SDL_QuitSubSystem
        // in TearDown. The video subsystem also brings up the event queue that HoldAlt pushes
        // into.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        port::desktop::DiscardMessages();
        // The value has to be in place before the class is told to read its switch on the next
        // line.
        m_Switches.m_Values["-SGS_CameraNavigation"] = "e,w";
        SGS_CameraNavigation::GetStaticClass()->Class_ReadLogSwitch();
        LoadContentTemplate();
        AIO_Input* input = AIO_Input::GetStatic();
        input->Input_SetDevices(AIO_Input::DEVICES_DEFAULT | (m_WithTouch ? AIO_Input::DEVICE_TOUCH : 0u));
        input->Input_SetOptions(0);

        m_App = m_Factory.Node_Create(u"dab_node", u"application", 0);
        SGS_SceneServices& services = SGS_GetSceneServices();
        services.applicationObject = m_App;
        services.configFileGetsSaved = &m_ConfigSaved;
        services.webInterface = m_App;
        services.inputSniperCancel = &m_SniperCancel;
        // The lambda reads m_AutoRotate at each call, so a test can turn the switch on or off
        // while its navigation is running. Other switches answer 0.
        TST_GetSceneSwitches().isSwitchOn = [this](int32_t which)
        { return which == SGS_SceneSwitches::SWITCH_AUTOROTATE ? m_AutoRotate : 0; };
        Step(1);
    }
    // Connections are cut while the navigation and scene still exist. The services let go of the
    // application node before it is deleted, and that happens after the base has torn down its
    // world.
    void TearDown() override
    {
        m_Events.Stop();
        m_ConfigSaved.Event_DisconnectAll();
        m_SniperCancel.Event_DisconnectAll();
        SGS_SceneServices& services = SGS_GetSceneServices();
        services.applicationObject = nullptr;
        services.webInterface = nullptr;
        CameraWorld::TearDown();
        // Still null when SetUp returned early.
        if (m_App) DeleteNode(m_App);
        // The input owner is shared by the tests, so a touch device added by this one must not
        // stay for the next.
        AIO_Input::GetStatic()->Input_SetDevices(AIO_Input::DEVICES_DEFAULT);
        // The release travels through SDL's event queue, so it has to come before the video
        // subsystem is closed. It covers a test that ended with Alt still down.
        HoldAlt(false);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // "scene.template.cameranavigation" as the program's content has it, beside the world's templates.
    void LoadContentTemplate()
    {
        std::ifstream in(std::string(TARVO_TEST_FIXTURES) + "/../../content/dab-tarvo.des", std::ios::binary);
        ASSERT_TRUE(in.good());
        std::stringstream whole;
        whole << in.rdbuf();
        const std::string text = whole.str();
        const size_t type = text.find("t = \"sgs_cameranavigation\"");
        ASSERT_NE(type, std::string::npos);
        // Takes the nearest opening brace before the type entry as the record's own, so no nested
        // block may stand ahead of that entry in the content.
        const size_t open = text.rfind('{', type);
        size_t close = open;
        // Counts braces from the opening one until the depth is 0 again: "{a{b}c}" goes 1, 2, 1, 0
        // and stops at the last brace. Braces inside quoted text would be counted too.
        for (int depth = 0; close < text.size(); ++close)
        {
            depth += text[close] == '{' ? 1 : text[close] == '}' ? -1 : 0;
            if (depth == 0) break;
        }
        // Fails for a record that is never closed, and also when no opening brace was found, as
        // close then starts at npos and the loop does not run.
        ASSERT_LT(close, text.size());
        const std::string record = "[n0]\n" + text.substr(open, close - open + 1) + "\n";
        const std::filesystem::path file = m_Folder / "navigation.des";
        // The temporary stream is destroyed at the end of this statement, which writes out and
        // closes the file before DataBase_Load opens it.
        std::ofstream(file, std::ios::binary) << record;
        DAB_Node* templates = m_DataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.template");
        ASSERT_NE(templates, nullptr);
        ASSERT_EQ(m_DataBase.DataBase_Load(MOS_StringT<24, 1>(file.u16string().c_str()), 1, templates, 0), 1);
    }

    // The scene's navigation made from its template, watched.
    SGS_CameraNavigation* MakeNavigation(const char16_t* name = u"nav")
    {
        auto* navigation = m_Scene->CreateMember<SGS_CameraNavigation>(name, nullptr, 0);
        // EXPECT, because ASSERT can't be used in a function that returns a value; callers check
        // for null themselves.
        EXPECT_NE(navigation, nullptr);
        if (navigation) m_Events.Watch(navigation);
        return navigation;
    }
    // Made, started on "cam-main" and given the inputs (horizontal, vertical, input, scene drag).
    SGS_CameraNavigation* Started(int32_t horizontal, int32_t vertical, int32_t input = 1, int32_t drag = 0)
    {
        SGS_CameraNavigation* navigation = MakeNavigation();
        if (!navigation) return nullptr;
        navigation->CameraNavigation_Start(m_Camera);
        navigation->CameraNavigation_SetInputs(horizontal, vertical, input, drag);
        // Value reads the axes through this pointer. MakeNavigation alone does not set it, so such
        // a test assigns it before calling Value.
        m_Nav = navigation;
        return navigation;
    }

    // Queues the messages through the scene's input and runs one beat.
    void Send(std::initializer_list<OS_InputMessage> messages)
    {
        // The whole list is queued before the single beat, so a button press and the move after it
        // are handled in the same beat.
        for (const OS_InputMessage& message : messages)
        {
            const uint32_t header = 0;
            m_Scene->Scene_GetInput().SceneInput_Enqueue(&message, &header);
        }
        Step(1);
    }
    static OS_InputMessage At(OS_InputMessage::MESSAGE_TYPE type, float x, float y)
    {
        return OS_InputMessage(MAT_Vector2{x, y}, type);
    }
    // Keys are given as Windows virtual-key codes, such as 0x25 for Left and 0x22 for Page Down.
    static OS_InputMessage Key(int32_t key, OS_InputMessage::MESSAGE_TYPE type = OS_InputMessage::MT_KEYDOWN)
    {
        OS_InputMessage message;
        message.m_Type = type;
        message.m_Character = uint8_t(key);
        return message;
    }
    static OS_InputMessage Wheel(int32_t delta)
    {
        OS_InputMessage message(MAT_Vector2{400.0f, 300.0f}, OS_InputMessage::MT_MOUSEWHEEL);
        message.m_WheelDelta = delta;
        return message;
    }
    // A right-button drag by the movement, released.
    void RightDrag(float dx, float dy, bool release = true)
    {
        // RightDrag(1000, 1) presses at (100, 100) and moves to (1100, 101). The release comes a
        // beat later at the same point, so it adds no movement; without it the drag stays under
        // way.
        Send({At(OS_InputMessage::MT_MOUSERBUTTONDOWN, 100.0f, 100.0f),
              At(OS_InputMessage::MT_MOUSEMOVE, 100.0f + dx, 100.0f + dy)});
        if (release) Send({At(OS_InputMessage::MT_MOUSERBUTTONUP, 100.0f + dx, 100.0f + dy)});
    }
    // Left Alt pressed or let go as the key's message leaves the port's key state.
    static void HoldAlt(bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_LALT;
        e.key.keysym.scancode = SDL_SCANCODE_LALT;
        e.key.keysym.mod = down ? KMOD_LALT : KMOD_NONE;
        if (SDL_PushEvent(&e) != 1) return;
        port::desktop::Message message;
        // Taking the message out is what updates the key state. The loop empties the queue, so
        // other waiting messages are dropped as well.
        while (port::desktop::PeekMessage(message))
        {
        }
    }
    // Leaves the list empty, so the next check sees only what happened since this one.
    std::vector<std::string> TakeEvents() { return std::exchange(m_Events.m_Events, {}); }

    float Value(int32_t axis) const { return m_Nav->CameraNavigation_GetAxis(axis).NavChannel_GetRawValue(); }
    const ADY_Channel& BodyChannel(int32_t channel) const
    {
        return m_Camera->Body_GetDynamics()->Body_GetChannel(channel);
    }
    const ADY_Channel& Heading() const { return BodyChannel(ADY_Body::CH_ORBIT_ANGLES + 2); }
    // Holds the pitch axis with its sign turned: an axis value of 5 degrees requests -5 degrees
    // here.
    const ADY_Channel& Pitch() const { return BodyChannel(ADY_Body::CH_ORBIT_ANGLES); }

    bool m_WithTouch;
    DAB_Node* m_App = nullptr;
    EVS_EventT<> m_ConfigSaved;
    EVS_EventT<> m_SniperCancel;
    TST_NavEvents m_Events;
    // Declared after m_Events, whose list it points to, so the list is built first and destroyed
    // last.
    TST_TutorialReportsLog m_Tutorial{&m_Events.m_Events};
    int32_t m_AutoRotate = 0;
    SGS_CameraNavigation* m_Nav = nullptr;
};
