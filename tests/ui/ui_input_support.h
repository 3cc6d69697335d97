// Test helpers of windows, controls and the input handler: nodes, controls and observers that write
// what reaches them into one trace, animation nodes that trace the sequences started on them, input
// messages as the platform makes them, and a fixture with a handler, a root window and a settable
// UI clock.
#pragma once

#include "platform/os_input_message.h"
#include "ui/ui_test_support.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_control.h"
#include "ui/usi_node_window.h"

#include <string>
#include <vector>

namespace ui_test
{

using Trace = std::vector<std::string>;

inline Trace*& CurrentTrace()
{
    static Trace* trace = nullptr;
    return trace;
}

inline void Log(const std::string& line)
{
    if (CurrentTrace()) CurrentTrace()->push_back(line);
}

// A bitmap that traces the input events it receives and answers with m_Answer (without passing
// them to its parent).
class TraceBitmap : public TestBitmap
{
public:
    int32_t ProcessInputEvent(USI_InputEvent& event) override
    {
        Log(Narrow(m_Name.Get()) + ":" + std::to_string(event.type) +
            (event.buttons ? "/" + std::to_string(event.buttons) : std::string()));
        return m_Answer;
    }
    int32_t m_Answer = 1;
};

// Traces the EVS events it is connected to as "event <label> ...".
class EventSink : public RTTI_Node
{
public:
    explicit EventSink(std::string label) : m_Label(std::move(label)) {}
    void On0(const EVS_RecordT<>&) { Log("event " + m_Label); }
    void OnNode(const EVS_RecordT<USI_Node*>& r)
    {
        Log("event " + m_Label + " " + Narrow(r.Arg<0>()->m_Name.Get()));
    }
    void OnLink(const EVS_RecordT<int32_t, MOS_StringT<24, 1>>& r)
    {
        Log("event " + m_Label + " " + std::to_string(r.Arg<0>()) + " '" + Narrow(r.Arg<1>()) + "'");
    }
    std::string m_Label;
    EVS_HandlerTemplate<EventSink> m_Handler;
};

// A control that traces its input events, activations and focus changes; m_Focus makes it take the
// focus (as edit fields do).
class TraceControl : public USI_Node_Control
{
public:
    explicit TraceControl(const char* name, int32_t focus = 0) : m_Focus(focus) { SetName(name); }
    int32_t ProcessInputEvent(USI_InputEvent& event) override
    {
        Log(Narrow(m_Name.Get()) + ":" + std::to_string(event.type));
        return m_Answer && USI_Node_Control::ProcessInputEvent(event);
    }
    void Activate() override
    {
        if (!active && enabled) Log(Narrow(m_Name.Get()) + " activate");
        USI_Node_Control::Activate();
    }
    void Deactivate(int32_t force) override
    {
        if (active || force) Log(Narrow(m_Name.Get()) + " deactivate " + std::to_string(force));
        USI_Node_Control::Deactivate(force);
    }
    int32_t AcceptsFocus() override { return m_Focus; }
    int32_t OnFocusChanged(int32_t focused) override
    {
        Log(Narrow(m_Name.Get()) + " focus " + std::to_string(focused));
        return 1;
    }
    int32_t m_Focus;
    int32_t m_Answer = 1;
};

// An observer that traces what reaches it and answers with its answers.
class TraceObserver : public USI_Observer
{
public:
    explicit TraceObserver(std::string name) : m_Name(std::move(name)) {}
    int32_t ProcessInputEvent(USI_InputEvent& event) override
    {
        Log(m_Name + ":" + std::to_string(event.type));
        return m_InputAnswer;
    }
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override
    {
        Log(m_Name + " " + Narrow(event.name) + " from " + Narrow(event.source->m_Name.Get()));
        return m_NotificationAnswer;
    }
    std::string m_Name;
    int32_t m_InputAnswer = 1;
    int32_t m_NotificationAnswer = 1;
};

// An animation node with a two-key sequence for each pair given; it traces each sequence started on
// it by a walk as "name Left->Entered" (or "name Left (Loop)").
class TraceAnimation : public USI_Node_Animation
{
public:
    TraceAnimation(const char* name, const std::vector<std::pair<const char*, const char*>>& keys,
                   float duration = 1.0f)
    {
        SetName(name);
        for (const auto& [from, to] : keys)
        {
            auto* s = new Sequence();
            s->StateStart = from;
            s->StateEnd = to;
            for (float t : {0.0f, duration})
            {
                Keyframe frame;
                frame.Time = t;
                s->Keyframes.Array_Append(frame);
            }
            AddSequence(s);
        }
    }
    int32_t Accept(USI_Visitor& visitor) override
    {
        const float before = StartTime;
        StartTime = -12345.0f;
        const int32_t result = USI_Node_Animation::Accept(visitor);
        if (StartTime != -12345.0f && CurrentSequence)
            Log(Narrow(m_Name.Get()) + " " + Narrow(CurrentSequence->GetName()));
        else if (StartTime == -12345.0f)
            StartTime = before;
        return result;
    }
};

inline OS_InputMessage Message(OS_InputMessage::MESSAGE_TYPE type, float x = 0.0f, float y = 0.0f,
                               uint16_t code = 0, uint32_t flags = 0)
{
    OS_InputMessage m(MAT_Vector2{x, y}, type);
    m.m_Code = code;
    m.m_Flags = flags;
    return m;
}

// A handler whose root window "Root" exists; every trace goes to m_Trace; UI time stands still
// until the test moves it.
class InputTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetTime(0.0f);
        CurrentTrace() = &m_Trace;
        m_Root = Make<USI_Node_Window>("Window", "Root");
        m_Handler = std::make_unique<USI_Handler>();
        m_Handler->SetRootWindow(m_Root);
    }
    void TearDown() override
    {
        CurrentTrace() = nullptr;
        m_Sinks.clear();
        m_Handler.reset();
        delete m_Root;
        UiTest::TearDown();
    }
    void SetTime(float time)
    {
        m_Device->m_ClockFlags = 0;
        m_Device->m_ClockValue = time;
    }
    // Advances the clock and runs one frame's update.
    void UpdateAt(float time)
    {
        SetTime(time);
        m_Handler->Update();
    }
    void Send(const OS_InputMessage& message) { m_Handler->ProcessInputMessage(&message); }
    void MoveTo(float x, float y) { Send(Message(OS_InputMessage::MT_MOUSEMOVE, x, y)); }
    void Key(uint16_t code, bool down = true)
    {
        Send(Message(down ? OS_InputMessage::MT_KEYDOWN : OS_InputMessage::MT_KEYUP, 0, 0, code));
    }
    static void Add(USI_Node* parent, USI_Node* child)
    {
        static_cast<USI_Node_Group*>(parent)->InsertChild(child, -1);
    }
    // A control at the position holding a bitmap of 4 x 2 named after it.
    TraceControl* AddControl(USI_Node* parent, const char* name, float x, float y, int32_t focus = 0)
    {
        auto* control = new TraceControl(name, focus);
        control->m_Position = {x, y, 0.0f};
        auto* bitmap = new TraceBitmap();
        bitmap->SetName((std::string(name) + ".bmp").c_str());
        control->InsertChild(bitmap, -1);
        Add(parent, control);
        return control;
    }
    // Traces the event under the label while the test runs.
    template <class... A>
    void Listen(EVS_EventT<A...>& event, RTTI_Node* sender, const char* label,
                void (EventSink::*function)(const EVS_RecordT<A...>&))
    {
        m_Sinks.push_back(std::make_unique<EventSink>(label));
        EVS_Connect(event, sender, m_Sinks.back().get(), m_Sinks.back()->m_Handler, function);
    }
    Trace Take()
    {
        Trace out;
        out.swap(m_Trace);
        return out;
    }

    Trace m_Trace;
    USI_Node_Window* m_Root = nullptr;
    std::unique_ptr<USI_Handler> m_Handler;
    std::vector<std::unique_ptr<EventSink>> m_Sinks;
};

} // namespace ui_test
