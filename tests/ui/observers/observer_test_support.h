// The world of the observer tests: the scratch folder with a written layout loaded by the toolkit
// into a UI handler, the kit's fonts and pictures of data.big, and a recorder of typed events.
#pragma once

#include "observer_layouts.h"

#include "support/log_capture.h"
#include "support/narrow.h"
#include "ui/layout_test_support.h"
#include "ui/ui_text_support.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_window.h"

#include <memory>
#include <string>
#include <vector>

namespace observer_test
{

// Records the events connected to it as lines: the label, then the arguments.
class EventRecorder : public RTTI_Node
{
public:
    template <class... A> void Listen(EVS_EventT<A...>& event, RTTI_Node* sender, const std::string& label)
    {
        m_Handlers.push_back(std::make_unique<EVS_HandlerTemplate<EventRecorder>>());
        m_Labels.push_back({&event, label});
        EVS_Connect(event, sender, this, *m_Handlers.back(), &EventRecorder::On<A...>);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        lines.swap(m_Lines);
        return lines;
    }

    std::vector<std::string> m_Lines;

private:
    static std::string Arg(int32_t value) { return std::to_string(value); }
    static std::string Arg(const MOS_StringT<24, 1>& value) { return "'" + Narrow(value) + "'"; }

    template <class... A> void On(const EVS_RecordT<A...>& record)
    {
        std::string line = LabelOf(record);
        if constexpr (sizeof...(A) >= 1) line += " " + Arg(record.template Arg<0>());
        if constexpr (sizeof...(A) >= 2) line += " " + Arg(record.template Arg<1>());
        m_Lines.push_back(line);
    }
    std::string LabelOf(const EVS_Record& record) const
    {
        for (const auto& [event, label] : m_Labels)
            if (event == record.m_Event) return label;
        return "?";
    }

    std::vector<std::unique_ptr<EVS_HandlerTemplate<EventRecorder>>> m_Handlers;
    std::vector<std::pair<const EVS_Event*, std::string>> m_Labels;
};

// A layout loaded into a handler with its root shown; the observer under test is the caller's.
class ObserverWorld : public ui_test::LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        ASSERT_TRUE(ui_test::MountDataBig());
        m_Capture = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        m_Handler.reset();
        delete m_Root;
        m_Root = nullptr;
        m_Capture.reset();
        LayoutTest::TearDown();
    }

    // Writes "gui/<name>.usi" with its English texts and loads it as the handler's shown root.
    void LoadLayout(const std::string& name, const std::string& text, const std::string& texts = "")
    {
        Write("gui/" + name + ".usi", text);
        Write("gui/en/" + name + ".loc", "[TextResource]\n{\n" + texts + "}\n");
        m_Root = USI_Node_Window::DynamicCast(Load(("gui/" + name + ".usi").c_str()));
        ASSERT_NE(m_Root, nullptr);
        m_Handler = std::make_unique<USI_Handler>();
        m_Handler->SetRootWindow(m_Root);
        m_Handler->ShowRootWindow(0);
        Tick(0.0f);
    }
    // One frame of the handler at the UI clock's time.
    void Tick(float time)
    {
        m_Device->m_ClockFlags = 0;
        m_Device->m_ClockValue = time;
        m_Handler->Update();
    }
    template <class T = USI_Node> T* Node(const char16_t* name)
    {
        USI_Node* node = m_Root ? m_Root->FindNodeByName(name) : nullptr;
        return static_cast<T*>(node);
    }
    void Notify(const char16_t* name, USI_Node* source) { m_Handler->SendNotificationEvent(name, source); }

    USI_Node_Window* m_Root = nullptr;
    std::unique_ptr<USI_Handler> m_Handler;
    std::unique_ptr<LogCapture> m_Capture;
};

} // namespace observer_test
