// Text nodes: the markup and link pass as a table, link events as traces of pointer events over a
// laid-out text, the geometry of each alignment, outlines and clamped sizes, the debug switches,
// validation, the archive record and hostile texts of other users.
#include "ui/usi_node_text.h"

#include "base/mos_terminate.h"
#include "files/rti_archive.h"
#include "ui/ui_text_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace ui_test;

namespace
{

using Cmd = PIG_TextOutput;

// A command as "type@position", a colour command with its red, green, blue and alpha.
std::string Describe(const PIG_TextOutput::Command& command)
{
    std::string text = std::to_string(command.m_Type) + "@" + std::to_string(command.m_Position);
    if (auto* colour = dynamic_cast<const PIG_TextOutput::Command_SetColor*>(&command))
        text += "(" + std::to_string(colour->m_Color.r) + "," + std::to_string(colour->m_Color.g) + "," +
                std::to_string(colour->m_Color.b) + "," + std::to_string(colour->m_Color.a) + ")";
    return text;
}

std::vector<std::string> Describe(const USI_Node_Text::CommandList& commands)
{
    std::vector<std::string> out;
    for (const auto& command : commands) out.push_back(Describe(*command));
    return out;
}

TEST(TextMarkup, TagsAndLinksBecomeCommandsOnTheTextWithoutTags)
{
    struct Row
    {
        std::u16string text;
        int32_t renderBB, renderURI;
        std::u16string output;
        std::vector<std::string> commands;
    };
    const Row rows[] = {
        {u"[c=FF0000FF]word[/c]", 1, 1, u"word", {"5@0(255,0,0,255)", "6@4"}},
        {u"[c]x", 1, 1, u"x", {"5@0(255,119,0,255)"}},
        {u"[u]a[/u]", 1, 1, u"a", {"8@0", "9@1"}},
        // An unknown tag ends the pass: it and every tag after it stay.
        {u"a[u]b[x]c[u]d", 1, 1, u"ab[x]c[u]d", {"8@1"}},
        {u"[u]a[/u]", 0, 1, u"[u]a[/u]", {}},
        {u"[c=00FF0080]a", 1, 0, u"a", {"5@0(0,255,0,128)"}},
        // A colour tag whose eighth digit is not followed by "]" is no tag.
        {u"[c=00FF00801]a", 1, 1, u"[c=00FF00801]a", {}},
        {u"see www.Example.com now", 1, 1, u"see www.Example.com now", {"2@4", "3@19"}},
        {u"WWW.x.org", 1, 1, u"WWW.x.org", {"2@0", "3@9"}},
        {u"tarvo:go", 1, 1, u"tarvo:go", {"2@0", "3@8"}},
        {u"https://a", 1, 1, u"https://a", {"2@0", "3@9"}},
        {u"HTTP://a b", 1, 1, u"HTTP://a b", {"2@0", "3@8"}},
        {u"\\\\srv\\x", 1, 1, u"\\\\srv\\x", {"2@0", "3@7"}},
        {u"xwww.a", 1, 1, u"xwww.a", {}},
        {u"www", 1, 1, u"www", {}},
        {u"tar", 1, 1, u"tar", {}},
        {u"http:/", 1, 1, u"http:/", {}},
        {u"www.a", 1, 0, u"www.a", {}},
        // Link detection ends at two spaces in a row.
        {u"a  www.b", 1, 1, u"a  www.b", {}},
        {u"www.a  www.b", 1, 1, u"www.a  www.b", {"2@0", "3@5"}},
        {u" www.a", 1, 1, u" www.a", {"2@1", "3@6"}},
        // Link positions are those of the text without its tags.
        {u"[c]www.a.b[/c] c", 1, 1, u"www.a.b c", {"5@0(255,119,0,255)", "6@7", "2@0", "3@7"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(MOS_StringTemp(row.text.data(), int32_t(row.text.size()))));
        USI_Node_Text::CommandList commands;
        const MOS_StringT<24, 1> out = USI_Node_Text::ParseMarkup(
            MOS_StringTemp(row.text.data(), int32_t(row.text.size())), row.renderBB, row.renderURI, commands);
        EXPECT_EQ(Std(out), row.output);
        EXPECT_EQ(Describe(commands), row.commands);
    }
}

class TextTest : public TextInputTest
{
protected:
    // The text node "t" laid out in the shown root window, observed for notifications only.
    USI_Node_Text* Show(const std::u16string& text, int32_t alignment = 0)
    {
        USI_Node_Text* node = NewText("t", text, 300.0f, 40.0f, alignment);
        Add(m_Root, node);
        node->CreateResources(1);
        m_Root->observer = &m_Observer;
        m_Handler->ShowRootWindow(1);
        UpdateAt(1.0f);
        Listen(m_Handler->LinkEvent, m_Handler.get(), "link", &EventSink::OnLink);
        Take();
        return node;
    }
    // The UI point over the middle of the character's cell (left alignment, node at the origin).
    static MAT_Vector2 At(USI_Node_Text* node, int32_t index)
    {
        const MAT_Vector2 p = node->GetCharacterPosition(index);
        return {p.x + 1.0f, p.y + float(node->GetFontHeight()) * 0.5f - node->TextAreaSize.y * 0.5f};
    }
    void MoveOver(USI_Node_Text* node, int32_t index)
    {
        const MAT_Vector2 p = At(node, index);
        MoveTo(p.x, p.y);
    }

    class NotificationObserver : public TraceObserver
    {
    public:
        using TraceObserver::TraceObserver;
        int32_t ProcessInputEvent(USI_InputEvent&) override { return 1; }
    };
    NotificationObserver m_Observer{"root"};
};

TEST_F(TextTest, LinkEventsFollowThePointerOverTheLaidOutText)
{
    USI_Node_Text* t = Show(u"go www.a.com x");
    ASSERT_GT(t->GetFontHeight(), 0);
    MoveOver(t, 0);
    EXPECT_EQ(Take(), Trace{});
    MoveOver(t, 4);
    EXPECT_EQ(Take(), (Trace{"root LinkEntered from t", "event link 0 'www.a.com'"}));
    MoveOver(t, 8);
    EXPECT_EQ(Take(), Trace{});
    MoveOver(t, 1);
    EXPECT_EQ(Take(), (Trace{"root LinkLeft from t", "event link 1 ''"}));
    MoveOver(t, 6);
    Take();
    const MAT_Vector2 p = At(t, 6);
    Send(Message(OS_InputMessage::MT_MOUSELBUTTONDOWN, p.x, p.y));
    Send(Message(OS_InputMessage::MT_MOUSELBUTTONUP, p.x, p.y));
    EXPECT_EQ(Take(), (Trace{"root LinkClicked from t", "event link 2 'www.a.com'"}));
    // Leaving the text while on the link: the pointer-left event.
    MoveTo(p.x, 200.0f);
    EXPECT_EQ(Take(), (Trace{"root LinkLeft from t", "event link 1 ''"}));
    EXPECT_EQ(t->LinkHovered, 0);
    EXPECT_EQ(Std(t->HoveredLink), u"");
}

TEST_F(TextTest, ALinkAfterAColourTagReportsItsOwnCharacters)
{
    USI_Node_Text* t = Show(u"[c=FF0000FF]red[/c] www.x.org");
    ASSERT_EQ(Std(t->GetOutputText()), u"red www.x.org");
    MoveOver(t, 6);
    EXPECT_EQ(Take(), (Trace{"root LinkEntered from t", "event link 0 'www.x.org'"}));
}

TEST_F(TextTest, OtherUsersLinksAreOnlyReported)
{
    // Paths and commands travel as they are; nothing is opened.
    USI_Node_Text* t = Show(u"\\\\host\\share tarvo:quit");
    MoveOver(t, 2);
    const MAT_Vector2 p = At(t, 2);
    Send(Message(OS_InputMessage::MT_MOUSELBUTTONUP, p.x, p.y));
    EXPECT_EQ(Take(), (Trace{"root LinkEntered from t", "event link 0 '\\\\host\\share'",
                             "root LinkClicked from t", "event link 2 '\\\\host\\share'"}));
    // Straight onto the next link: still hovering, now over the other link.
    MoveOver(t, 15);
    EXPECT_EQ(Take(), Trace{});
    EXPECT_EQ(Std(t->HoveredLink), u"tarvo:quit");
    // And straight back onto the first: a click there reports the first.
    MoveOver(t, 3);
    const MAT_Vector2 q = At(t, 3);
    Send(Message(OS_InputMessage::MT_MOUSELBUTTONUP, q.x, q.y));
    EXPECT_EQ(Take(), (Trace{"root LinkClicked from t", "event link 2 '\\\\host\\share'"}));
}

TEST_F(TextTest, WithoutRenderURIThePointerMakesNoLinkEvents)
{
    USI_Node_Text* t = Show(u"www.a.com");
    t->RenderURI = 0;
    t->CreateResources(1);
    MoveOver(t, 2);
    EXPECT_EQ(Take(), Trace{});
}

TEST_F(TextTest, GeometryOfEachAlignment)
{
    struct Row
    {
        int32_t alignment;
        float offsetX;  // of the extent, with w = 100
        float pickLeft; // in units of TextSize width
    };
    const Row rows[] = {{0, 0.0f, 0.0f}, {1, -100.0f, -1.0f}, {2, -50.0f, -0.5f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.alignment);
        auto t = Own(NewText("t", u"abc", 100.0f, 30.0f, row.alignment));
        auto* text = static_cast<USI_Node_Text*>(t.get());
        text->CreateResources(1);
        MAT_Vector2 offset, size;
        EXPECT_EQ(text->GetExtent(offset, size), 1);
        EXPECT_EQ(offset.x, row.offsetX);
        EXPECT_EQ(offset.y, -15.0f);
        EXPECT_EQ(size.x, 100.0f);
        EXPECT_EQ(size.y, 30.0f);
        const float w = text->GetTextSize().x, h = text->GetTextSize().y;
        ASSERT_GT(w, 0.0f);
        ASSERT_GT(h, 0.0f);
        const float left = row.pickLeft * w;
        // The rectangle from the -y edge of the area, edges included.
        const std::pair<MAT_Vector3, bool> probes[] = {
            {{left, -15.0f, 0.0f}, true},
            {{left + w, -15.0f + h, 0.0f}, true},
            {{left + w / 2, -15.0f + h / 2, 0.0f}, true},
            {{left - 0.5f, -15.0f, 0.0f}, false},
            {{left + w + 0.5f, -15.0f, 0.0f}, false},
            {{left, -15.5f, 0.0f}, false},
            {{left, -15.0f + h + 0.5f, 0.0f}, false},
        };
        for (const auto& [point, hit] : probes)
            EXPECT_EQ(text->PickNode(point, 0) == text, hit) << point.x << "," << point.y;
        text->PerformHitTest = 0;
        EXPECT_EQ(text->PickNode({left, -15.0f, 0.0f}, 0), nullptr);
        EXPECT_EQ(text->PickNode({left, -15.0f, 0.0f}, 1), text);
    }
}

TEST_F(TextTest, SizesOutlinesAndAreas)
{
    auto owner = Own(NewText("t", u"WWWWWWWWWWWWWWWW", 20.0f, 5.0f));
    auto* t = static_cast<USI_Node_Text*>(owner.get());
    t->OutlineThickness = 2;
    t->CreateResources(1);
    // The laid-out size is clamped to the area; the width and height are not.
    EXPECT_EQ(t->GetTextSize().x, 20.0f);
    EXPECT_EQ(t->GetTextSize().y, 5.0f);
    EXPECT_GT(t->GetTextWidth(), 20);
    EXPECT_GT(t->GetTextHeight(), 5);
    EXPECT_EQ(t->GetBitmapSize().x, 20);
    EXPECT_EQ(t->GetBitmapSize().y, 5);
    EXPECT_EQ(t->GetOutlineBitmapSize().x, 24);
    EXPECT_EQ(t->GetOutlineBitmapSize().y, 9);
    // An area below one pixel makes nothing and keeps the old bitmaps.
    t->TextAreaSize = {0.5f, 20.0f};
    t->CreateResources(1);
    EXPECT_EQ(t->GetTextSize().x, 0.0f);
    EXPECT_EQ(t->GetTextSize().y, 0.0f);
    EXPECT_EQ(t->GetBitmapSize().x, 20);
    EXPECT_EQ(t->GetBitmapSize().y, 5);
    // A missing font lays nothing out.
    auto other = Own(NewText("u", u"abc"));
    auto* missing = static_cast<USI_Node_Text*>(other.get());
    missing->FontName = MOS_FileName("gui\\font\\no_such_font");
    missing->CreateResources(1);
    EXPECT_TRUE(missing->GetLayout().TextPositions_GetCharacters().empty());
    EXPECT_EQ(missing->GetTextWidth(), 0);
    EXPECT_EQ(missing->GetBitmapSize().x, 300);
}

// A line wider than its area is cut to the longest beginning that fits with an ellipsis after it;
// a line that fits, and a text that wraps, stay whole.
TEST_F(TextTest, FitToAreaCutsALongLineWithAnEllipsis)
{
    auto owner = Own(NewText("t", u"", 40.0f, 18.0f));
    auto* t = static_cast<USI_Node_Text*>(owner.get());
    const auto width = [&](const std::u16string& text)
    {
        t->Text = MOS_StringTemp(text.c_str());
        t->CreateResources(1);
        return t->GetTextWidth();
    };
    const std::u16string longName = u"Bartholomew the Third";
    ASSERT_GT(width(longName), 40);
    struct Row
    {
        std::u16string text;
        int32_t wrap, cut;
    };
    // A name of characters outside the basic plane (two units each) is cut between characters.
    const std::u16string pairs = u"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604\U0001F605\U0001F606";
    const Row rows[] = {{u"ab", 0, 0}, {longName, 0, 1}, {longName, 1, 0}, {u"WWWWWWWWWW", 0, 1}, {u"a" + pairs, 0, 1}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(row.text.c_str()));
        t->WrapText = row.wrap;
        EXPECT_EQ(t->FitToArea(MOS_StringTemp(row.text.c_str())), row.cut);
        const std::u16string shown(t->Text.StringMemory_GetText());
        if (!row.cut)
        {
            EXPECT_EQ(shown, row.text);
            continue;
        }
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), u'\u2026');
        const std::u16string kept = shown.substr(0, shown.size() - 1);
        EXPECT_EQ(row.text.compare(0, kept.size(), kept), 0);
        if (!kept.empty()) { EXPECT_FALSE(kept.back() >= 0xD800 && kept.back() <= 0xDBFF) << "half a pair kept"; }
        EXPECT_LE(t->GetTextWidth(), 40);
        // One more character would not fit.
        const char16_t next = row.text[kept.size()];
        const size_t more = next >= 0xD800 && next <= 0xDBFF ? 2 : 1;
        EXPECT_GT(width(row.text.substr(0, kept.size() + more) + u"\u2026"), 40);
    }
}

// A layout runs once, when a result is first read, and shows the settings of the CreateResources
// that asked for it: settings changed afterwards have no effect until CreateResources runs again.
TEST_F(TextTest, ResultsAreThoseOfTheLastCreateResources)
{
    struct Row
    {
        const char* change;
        void (*apply)(USI_Node_Text*);
    };
    const Row rows[] = {
        {"text", [](USI_Node_Text* t) { t->Text = "a much longer text www.b.c"; }},
        {"area",
         [](USI_Node_Text* t) {
             t->TextAreaSize = {30.0f, 12.0f};
         }},
        {"alignment", [](USI_Node_Text* t) { t->Alignment = 1; }},
        {"offsets",
         [](USI_Node_Text* t)
         {
             t->HorizontalOffset = -7;
             t->VerticalOffset = -5;
         }},
        {"wrap", [](USI_Node_Text* t) { t->WrapText = 1; }},
        {"links", [](USI_Node_Text* t) { t->RenderURI = 0; }},
        {"font", [](USI_Node_Text* t) { t->FontName = MOS_FileName("gui\\font\\no_such_font"); }},
    };
    auto reference = Own(NewText("r", u"ab [u]www.x.y[/u] cd", 120.0f, 40.0f));
    auto* r = static_cast<USI_Node_Text*>(reference.get());
    r->CreateResources(1);
    ASSERT_GT(r->GetTextWidth(), 0);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.change);
        auto owner = Own(NewText("t", u"ab [u]www.x.y[/u] cd", 120.0f, 40.0f));
        auto* t = static_cast<USI_Node_Text*>(owner.get());
        t->CreateResources(1);
        EXPECT_EQ(t->IsLayoutPending(), 1);
        row.apply(t);
        EXPECT_EQ(t->GetTextWidth(), r->GetTextWidth());
        EXPECT_EQ(t->IsLayoutPending(), 0);
        EXPECT_EQ(t->GetTextHeight(), r->GetTextHeight());
        EXPECT_EQ(t->GetTextSize().x, r->GetTextSize().x);
        EXPECT_EQ(t->GetBitmapSize().x, 120);
        EXPECT_EQ(t->GetFontHeight(), r->GetFontHeight());
        EXPECT_EQ(Std(t->GetOutputText()), u"ab www.x.y cd");
        EXPECT_EQ(Describe(t->GetMarkupCommands()), Describe(r->GetMarkupCommands()));
        for (int32_t i : {0, 4, 12})
        {
            EXPECT_EQ(t->GetCharacterPosition(i).x, r->GetCharacterPosition(i).x) << i;
            EXPECT_EQ(t->GetCharacterPosition(i).y, r->GetCharacterPosition(i).y) << i;
        }
    }

    // Released after CreateResources and before any read: the results stay those of that layout,
    // the bitmap goes; a CreateResources after the release makes it again.
    auto owner = Own(NewText("t", u"ab [u]www.x.y[/u] cd", 120.0f, 40.0f));
    auto* t = static_cast<USI_Node_Text*>(owner.get());
    t->CreateResources(1);
    t->ReleaseResources();
    EXPECT_EQ(t->GetTextWidth(), r->GetTextWidth());
    EXPECT_EQ(t->GetBitmapSize().x, 0);
    EXPECT_EQ(t->GetBitmapSize().y, 0);
    t->CreateResources(1);
    t->ReleaseResources();
    t->CreateResources(1);
    EXPECT_EQ(t->GetBitmapSize().x, 120);
    EXPECT_EQ(t->GetBitmapSize().y, 40);
}

TEST_F(TextTest, CenterVertically)
{
    auto owner = Own(NewText("t", u"one line", 100.0f, 100.0f));
    auto* t = static_cast<USI_Node_Text*>(owner.get());
    t->CenterVertically();
    const int32_t fh = t->GetFontHeight();
    ASSERT_GT(fh, 0);
    ASSERT_LT(fh, 100);
    // The line's top lies as far below the area's top as its bottom above the area's bottom.
    const int32_t top = t->GetCharacterPosition(0).y;
    EXPECT_LE(std::abs(top - (100 - fh - top)), 1);
    EXPECT_LT(t->VerticalOffset, 0);
    // A text that fills the area keeps the offset.
    t->TextAreaSize = {100.0f, float(fh)};
    t->VerticalOffset = 3;
    t->CenterVertically();
    EXPECT_EQ(t->VerticalOffset, 3);
}

TEST_F(TextTest, DebugSwitchesAndTheOutlineWarning)
{
    USI_Node::Debug_NoText = 1;
    auto owner = Own(NewText("t", u"abc", 100.0f, 30.0f));
    auto* t = static_cast<USI_Node_Text*>(owner.get());
    t->CreateResources(1);
    EXPECT_EQ(t->TextAreaSize.x, 8.0f);
    EXPECT_EQ(t->GetBitmapSize().x, 8);
    EXPECT_EQ(t->GetBitmapSize().y, 8);
    USI_Node::Debug_NoText = 0;

    for (int32_t thickness : {0, 2})
    {
        SCOPED_TRACE(thickness);
        t->OutlineThickness = thickness;
        LogCapture log;
        USI_Node_Text copy;
        RoundTrip(t, copy);
        EXPECT_EQ(copy.OutlineThickness, thickness);
        EXPECT_EQ(log.Has("warning outline detected: t"), thickness > 0);
        EXPECT_EQ(log.Has("USI_Node_Text::Serialize"), thickness > 0);
    }
    USI_Node::Debug_NoOutline = 1;
    USI_Node_Text copy;
    RoundTrip(t, copy);
    EXPECT_EQ(copy.OutlineThickness, 0);
}

TEST_F(TextTest, ValidateReportsTheFirstProblem)
{
    struct Row
    {
        const char* font;
        MAT_Vector2 area;
        int32_t alignment, outline;
        std::u16string message;
    };
    const Row rows[] = {
        {"gui\\font\\nothing", {0.5f, 20.0f}, -1, -1, u"Font 'gui\\font\\nothing'not found."},
        {"gui\\font\\sans_12pt", {0.5f, 20.0f}, -1, -1, u"TextAreaSize must be greater then 0."},
        {"gui\\font\\sans_12pt", {10.0f, 20.0f}, -1, -1, u"Illegal Alignment."},
        {"gui\\font\\sans_12pt", {10.0f, 20.0f}, 3, -1, u"Illegal Alignment."},
        {"gui\\font\\sans_12pt", {10.0f, 20.0f}, 2, -1, u"OutlineThickness must not be negative."},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(MOS_StringTemp(row.message.data(), int32_t(row.message.size()))));
        auto owner = Own(NewText("t", u"x"));
        auto* t = static_cast<USI_Node_Text*>(owner.get());
        t->FontName = MOS_FileName(row.font);
        t->TextAreaSize = row.area;
        t->Alignment = row.alignment;
        t->OutlineThickness = row.outline;
        ExpectStop([&] { t->Validate(1); }, u"Text [t] Consistency Failure", row.message);
        MOS_CheckFlag = 0;
        EXPECT_EQ(t->Validate(1), 0);
        MOS_CheckFlag = 1;
    }
    auto owner = Own(NewText("t", u"x"));
    EXPECT_EQ(owner->Validate(1), 1);
}

TEST_F(TextTest, TheArchiveRecordWithoutATextIDEmptiesTheText)
{
    auto owner = Own(NewText("t", u"abc", 50.0f, 20.0f, 2));
    auto* t = static_cast<USI_Node_Text*>(owner.get());
    USI_Property::PropertyText::DynamicCast(t->FindProperty(u"Text"))->m_IsEnabled = 0;
    t->ShadowOffset = {1.0f, -2.0f};
    t->OutlineColor = {0.1f, 0.2f, 0.3f, 0.4f};
    USI_Node_Text copy;
    copy.Text = MOS_StringT<24, 1>("old");
    RoundTrip(t, copy);
    EXPECT_EQ(Std(copy.Text), u"");
    EXPECT_EQ(copy.TextAreaSize.x, 50.0f);
    EXPECT_EQ(copy.Alignment, 2);
    EXPECT_EQ(copy.ShadowOffset.y, -2.0f);
    EXPECT_EQ(copy.OutlineColor.b, 0.3f);
    EXPECT_EQ(Std(copy.FontName.FileName_GetFullName()), u"gui\\font\\sans_12pt");
}

TEST_F(TextTest, CommandsOfCodeComeFirstAtEqualPositions)
{
    auto owner = Own(NewText("t", u"[u]ab", 100.0f, 30.0f));
    auto* t = static_cast<USI_Node_Text*>(owner.get());
    t->AddCommand(new PIG_TextOutput::Command(PIG_TextOutput::COMMAND_INVERT, 1));
    t->AddCommand(new PIG_TextOutput::Command(PIG_TextOutput::COMMAND_INVERT, 0));
    t->AddCommand(new PIG_TextOutput::Command(PIG_TextOutput::COMMAND_INVERT, 0));
    ASSERT_EQ(t->ExtraCommands.size(), 3u);
    EXPECT_EQ(t->ExtraCommands[2]->m_Position, 1);
    t->CreateResources(1);
    EXPECT_EQ(Describe(t->GetMarkupCommands()), (std::vector<std::string>{"8@0"}));
    t->ClearCommands();
    EXPECT_TRUE(t->ExtraCommands.empty());
}

// Texts of other users: laid out without a sanitizer report (the time of the tag pass is the
// benchmark's).
TEST_F(TextTest, HostileTexts)
{
    std::u16string tags;
    for (int i = 0; i < 200000; ++i) tags += u"[u]";
    const std::u16string rows[] = {
        tags,
        u"[c=GGGGGGGG]x",
        u"www." + std::u16string(100000 - 4, u'a'),
        std::u16string(50000, u' ') + u"www.a",
        std::u16string(u"\xD800 a \xDC00 www.\xD83D") + std::u16string(1, u'\0') + u"b",
    };
    for (const std::u16string& text : rows)
    {
        SCOPED_TRACE(text.size());
        auto owner = Own(NewText("t", text, 400.0f, 60.0f));
        auto* t = static_cast<USI_Node_Text*>(owner.get());
        t->WrapText = 1;
        t->OutlineThickness = 1;
        t->CreateResources(1);
        t->IsLinkAt(3);
    }
    auto owner = Own(NewText("t", tags));
    auto* t = static_cast<USI_Node_Text*>(owner.get());
    t->CreateResources(1);
    EXPECT_EQ(t->GetMarkupCommands().size(), 200000u);
    EXPECT_EQ(Std(t->GetOutputText()), u"");
}

} // namespace
