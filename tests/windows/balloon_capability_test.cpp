// Chat balloons on the render device: balloons cloned from the overlay's template of data.big for a
// room text, another user's whisper, a user link and a pair-animation request show with their
// frames stretched around their content, and a click on the whisper balloon, sent through the input
// handler, asks to whisper back to its sender.
#include "ui/drawing/ui_drawing_support.h"
#include "ui/observers/aui_balloon.h"
#include "ui/usi_file.h"

#include "chat/sgc_chat_message.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ui_test;

namespace
{

class ClickSink : public RTTI_Node
{
public:
    void OnWhisper(const EVS_RecordT<int32_t>& r)
    {
        m_Lines.push_back("whisper " + std::to_string(r.Arg<0>()));
    }
    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<ClickSink> m_Whisper;
};

class BalloonCapability : public UiHandlerDrawing
{
protected:
    void SetUp() override
    {
        UiHandlerDrawing::SetUp();
        USI_File::LanguageIndex = nullptr;
        m_Layout = USI_File().Load(MOS_FileName("gui/chatscene.usi"), 1, 0);
        ASSERT_NE(m_Layout, nullptr);
        m_Template = m_Layout->FindNodeByName(MOS_StringTemp(u"BalloonTemplate"));
        ASSERT_NE(USI_Node_Window::DynamicCast(m_Template), nullptr);
    }
    void TearDown() override
    {
        m_Balloons.clear();
        m_Messages.clear();
        delete m_Layout;
        UiHandlerDrawing::TearDown();
    }
    SGC_ChatMessage* Message(SGC_ChatMessage::MESSAGE_TYPE type, uint64_t sender, const char16_t* name,
                             const char16_t* text)
    {
        auto message = std::make_unique<SGC_ChatMessage>();
        message->ChatMessage_Init(1, {sender, AUI_Balloon::Text(name), AUI_Balloon::Text()}, 0, 0, type,
                                  AUI_Balloon::Text(text), 1704164640, 0, 0, 0);
        message->m_SecondaryText = AUI_Balloon::Text();
        message->m_StateFlags |= SGC_ChatMessage::FLAG_READY;
        m_Messages.push_back(std::move(message));
        return m_Messages.back().get();
    }
    // The balloon of the message, shown alone in the root window at (x, y).
    AUI_Balloon* Show(SGC_ChatMessage* message, float x, float y)
    {
        m_Balloons.push_back(std::make_unique<AUI_Balloon>(64, 128));
        AUI_Balloon* balloon = m_Balloons.back().get();
        USI_Node_Window* window = balloon->Balloon_Create(m_Template, message, 0.0f);
        EXPECT_NE(window, nullptr);
        if (!window) return balloon;
        m_Handler.SetRootWindow(nullptr);
        delete m_Root;
        m_Root = Window("root");
        m_Root->SetHiddenState();
        window->m_Position = {x, y, 0.0f};
        m_Root->InsertChild(window, -1);
        m_Handler.SetRootWindow(m_Root);
        m_Handler.ShowRootWindow(1);
        balloon->Balloon_Show();
        RunTo(m_Time + 1.0f);
        return balloon;
    }
    // The frame drawn over exactly the balloon's outer size, its lower edge at the window's place
    // (x, y): the border colour in the two outermost pixels on each side, the clear colour beyond,
    // across the middle rows and a column away from the tail. Pixel centres put the frame's span
    // at (left, right] x (top, bottom].
    void ExpectFrame(AUI_Balloon* balloon, int32_t x, int32_t y)
    {
        const int32_t w = int32_t(balloon->Balloon_GetOuterSize().x),
                      h = int32_t(balloon->Balloon_GetOuterSize().y);
        const int32_t left = x - w / 2, right = x + w / 2, top = y - h, bottom = y;
        const int32_t midY = y - h / 2, quarterX = left + w / 4;
        const Rgb border = ScreenRgb(left + 1, midY);
        EXPECT_NE(border, kGrey);
        EXPECT_NE(border, ScreenRgb(left + 4, midY)) << "the fill";
        const std::vector<std::pair<int32_t, int32_t>> inside = {
            {left + 1, midY},    {left + 2, midY},    {right - 1, midY},      {right, midY},
            {quarterX, top + 1}, {quarterX, top + 2}, {quarterX, bottom - 1}, {quarterX, bottom}};
        for (const auto& [px, py] : inside) EXPECT_EQ(ScreenRgb(px, py), border) << px << "," << py;
        const std::vector<std::pair<int32_t, int32_t>> outside = {
            {left, midY}, {right + 1, midY}, {quarterX, top}, {quarterX, bottom + 1}};
        for (const auto& [px, py] : outside) EXPECT_EQ(ScreenRgb(px, py), kGrey) << px << "," << py;
    }

    USI_Node* m_Layout = nullptr;
    USI_Node* m_Template = nullptr;
    std::vector<std::unique_ptr<SGC_ChatMessage>> m_Messages;
    std::vector<std::unique_ptr<AUI_Balloon>> m_Balloons;
};

TEST_F(BalloonCapability, BalloonsShowFramedAroundTheirContentAndAWhisperBalloonAnswersItsClick)
{
    struct Case
    {
        const char* name;
        SGC_ChatMessage::MESSAGE_TYPE type;
        const char16_t* text;
    } cases[] = {
        {"room text", SGC_ChatMessage::MT_TEXT_ROOM, u"hi"},
        {"whisper", SGC_ChatMessage::MT_TEXT_WHISPERED, u"psst"},
        {"wrapped room text", SGC_ChatMessage::MT_TEXT_ROOM, u"a line long enough to wrap once"},
        {"user link", SGC_ChatMessage::MT_LINK_USER, u"Bob"},
        {"pair animation request", SGC_ChatMessage::MT_PAIR_ANIM_REQUEST, u"5"},
    };
    std::vector<MAT_Vector2> sizes;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AUI_Balloon* balloon = Show(Message(c.type, 9, u"Ann", c.text), 100.0f, 120.0f);
        ExpectFrame(balloon, 100, 120);
        sizes.push_back(balloon->Balloon_GetOuterSize());
        if (::testing::Test::HasFailure()) break;
    }
    // The frame follows the content: the wrapped text is wider and taller than the short one, the
    // 48-pixel link picture taller than a line of text.
    ASSERT_EQ(sizes.size(), std::size(cases));
    EXPECT_GT(sizes[2].x, sizes[0].x);
    EXPECT_GT(sizes[2].y, sizes[0].y);
    EXPECT_GT(sizes[3].y, sizes[0].y);

    AUI_Balloon* whisper =
        Show(Message(SGC_ChatMessage::MT_TEXT_WHISPERED, 9, u"Bob", u"psst"), 100.0f, 75.0f);
    ClickSink sink;
    EVS_Connect(whisper->WhisperBalloonClicked, whisper, &sink, sink.m_Whisper, &ClickSink::OnWhisper);
    Click(100.0f, 75.0f - 0.5f * whisper->Balloon_GetOuterSize().y);
    RunTo(m_Time + 0.5f);
    EXPECT_EQ(sink.m_Lines, (std::vector<std::string>{"whisper 9"}));
}

} // namespace
