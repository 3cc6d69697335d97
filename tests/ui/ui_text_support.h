// Test helpers of text nodes and buttons: the fonts of data.big mounted for the test, a text node
// made with the kit's sans font, and a sink for the click sound requests.
#pragma once

#include "files/mos_pack_file.h"
#include "platform/os_global_events.h"
#include "support/data_big_depot.h"
#include "support/test_paths.h"
#include "ui/ui_input_support.h"
#include "ui/usi_node_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ui_test
{

// Mounts data.big (fonts, layouts, pictures) for the test.
inline bool MountDataBig()
{
    return test_data_big::Mount();
}

// A text node in the kit's sans font with its area; markup and links on.
inline USI_Node_Text* NewText(const char* name, const std::u16string& text, float width = 300.0f,
                              float height = 40.0f, int32_t alignment = 0)
{
    auto* node = new USI_Node_Text();
    node->SetName(name);
    node->FontName = MOS_FileName("gui\\font\\sans_12pt");
    node->TextAreaSize = {width, height};
    node->Alignment = alignment;
    node->RenderBB = 1;
    node->RenderURI = 1;
    node->Text = MOS_StringTemp(text.data(), int32_t(text.size()));
    return node;
}

// Counts the sound requests by name while it lives.
class SoundRequests : public RTTI_Node
{
public:
    SoundRequests()
    {
        OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
        EVS_Connect(events->RequestSound, events, this, m_Handler, &SoundRequests::On);
    }
    void On(const EVS_RecordT<MOS_StringT<24, 1>>& record) { m_Names.push_back(Narrow(record.Arg<0>())); }
    int Count(const std::string& name) const { return int(std::count(m_Names.begin(), m_Names.end(), name)); }

    std::vector<std::string> m_Names;
    EVS_HandlerTemplate<SoundRequests> m_Handler;
};

// An input test with data.big mounted.
class TextInputTest : public InputTest
{
protected:
    void SetUp() override
    {
        LogSwitches().m_Values["-USI_Node_Text"] = "w,e";
        LogSwitches().m_Values["-USI_Node_Action"] = "w,e";
        InputTest::SetUp();
        ASSERT_TRUE(MountDataBig());
    }
    void TearDown() override
    {
        InputTest::TearDown();
        test_data_big::DeleteDepots();
        USI_Node::Debug_NoText = 0;
        USI_Node::Debug_NoOutline = 0;
    }
};

} // namespace ui_test
