// Rich texts laid out with the fonts of data.big (the runs of fonts, the switch at the fourth
// character, wrapping, centred texts, the element pools, picking and archives), and complex texts
// filling the text nodes of an included layout.
#include "ui/usi_node_rich_text.h"

#include "ui/layout_test_support.h"
#include "ui/ui_text_support.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

using Element = USI_Node_RichText::Element;

// The lines of the tree, each as its style runs "{font:characters}".
std::vector<std::string> Describe(const USI_Node_RichText& text)
{
    std::vector<std::string> lines;
    // A missing document gives an empty list, which differs from a document holding one empty
    // line.
    if (!text.DocumentRoot) return lines;
    // The root has one container below it, and the lines are the children of that container. The
    // container is read without a check, so a tree with a root must also have a first child.
    for (Element* line = text.DocumentRoot->firstChild->firstChild; line; line = line->next)
    {
        std::string out;
        for (Element* run = line->firstChild; run; run = run->next)
        {
            // What data points to depends on the depth: a StyleRecord on a run, a CharacterRecord
            // on the children of a run. The casts are unchecked, so a change in the depth of the
            // tree has to be followed here.
            const auto* style = static_cast<USI_Node_RichText::StyleRecord*>(run->data);
            out += "{" + Narrow(style->fontName.FileName_GetName()) + ":";
            for (Element* c = run->firstChild; c; c = c->next)
                out += char(static_cast<USI_Node_RichText::CharacterRecord*>(c->data)->character);
            // The brace closes even when the run has no characters, so an empty run shows up as
            // "{sans_12pt:}" and can be compared.
            out += "}";
        }
        lines.push_back(out);
    }
    return lines;
}

class RichTextTest : public TextInputTest
{
protected:
    // Returns a node that is not yet rendered, which the caller wraps in Own. The default width of
    // 1000 keeps six characters on one line; a test of wrapping passes its own width.
    USI_Node_RichText* NewRich(const char* text, float width = 1000.0f)
    {
        auto* node = Make<USI_Node_RichText>("RichText", "rich");
        node->FontName = MOS_FileName("gui/font/sans_12pt");
        node->TextAreaSize = {width, 40.0f};
        node->Text = text;
        return node;
    }
};

TEST_F(RichTextTest, TheFourthCharacterSwitchesToTheSecondFont)
{
    auto node = Own(NewRich("abcdef"));
    auto* rich = static_cast<USI_Node_RichText*>(node.get());
    rich->Render();
    EXPECT_EQ(Describe(*rich), std::vector<std::string>{"{sans_12pt:abc}{garamond_18pt:def}"});
    // The switch changes the node's own FontName, not just the style of the second run, and the
    // property of that name reports the new font too.
    EXPECT_EQ(Std(rich->FontName.FileName_GetFullName()), u"gui/font/garamond_18pt");
    auto* property = static_cast<USI_Property::PropertyDirectory*>(rich->FindProperty(u"FontName"));
    EXPECT_EQ(Std(property->GetValue().FileName_GetFullName()), u"gui/font/garamond_18pt");

    // Three characters or fewer never reach the switch, so the font set by NewRich stays. The
    // empty text still builds one line with one empty run. Each pass takes a new node because a
    // switch would leave the other font in FontName.
    for (const char* shorter : {"abc", "a", ""})
    {
        SCOPED_TRACE(shorter);
        auto other = Own(NewRich(shorter));
        auto* text = static_cast<USI_Node_RichText*>(other.get());
        text->Render();
        EXPECT_EQ(Describe(*text), std::vector<std::string>{"{sans_12pt:" + std::string(shorter) + "}"});
        EXPECT_EQ(Std(text->FontName.FileName_GetFullName()), u"gui/font/sans_12pt");
    }
}

TEST_F(RichTextTest, AnAreaNarrowerThanOneAdvancePutsEveryCharacterOnItsOwnLine)
{
    auto node = Own(NewRich("abcdef", 1.0f));
    auto* rich = static_cast<USI_Node_RichText*>(node.get());
    rich->Render();
    // A character that does not fit opens a new line first, so even 'a' leaves an empty line
    // behind and six characters make seven lines. At 'd' the second font's run is opened while the
    // line of 'c' is still current, and only then does 'd' wrap; this is why 'c' is followed by an
    // empty garamond run.
    EXPECT_EQ(Describe(*rich),
              (std::vector<std::string>{"{sans_12pt:}", "{sans_12pt:a}", "{sans_12pt:b}",
                                        "{sans_12pt:c}{garamond_18pt:}", "{garamond_18pt:d}", "{garamond_18pt:e}",
                                        "{garamond_18pt:f}"}));
}

TEST_F(RichTextTest, ACentredTextAndAMissingFontBuildNoCharacters)
{
    auto node = Own(NewRich("abcdef"));
    auto* rich = static_cast<USI_Node_RichText*>(node.get());
    rich->Alignment = 2;
    rich->Render();
    // The line and its first run exist, but none of the six characters is placed. The fourth one
    // is therefore not reached either, and the font remains the first.
    EXPECT_EQ(Describe(*rich), std::vector<std::string>{"{sans_12pt:}"});
    rich->Alignment = 0;
    rich->FontName = MOS_FileName("gui/font/none");
    rich->Render();
    // The tree of the previous Render is gone too: a font that cannot be found leaves no root at
    // all, not the old document.
    EXPECT_EQ(rich->DocumentRoot, nullptr);
}

TEST_F(RichTextTest, EveryLayoutResetsThePools)
{
    auto node = Own(NewRich("abcdef"));
    auto* rich = static_cast<USI_Node_RichText*>(node.get());
    EXPECT_EQ(rich->Pools.elements.GetCapacity(), 1024);
    // Before the first layout the style pool is still empty and has a step of 16. The layout below
    // brings it to the same 1024 as the others.
    EXPECT_EQ(rich->Pools.styles.GetCapacity(), 0);
    EXPECT_EQ(rich->Pools.styles.GetStep(), 16);
    std::string many(3000, 'x');
    rich->Text = many.c_str();
    rich->Render(); // grows the character pool beyond its first block
    // The pool grows in blocks of 1024: two blocks hold 2048, too few for 3000 characters, so a
    // third makes 3072.
    EXPECT_EQ(rich->Pools.characters.GetCapacity(), 3072);
    rich->Text = "ab";
    rich->Render();
    EXPECT_EQ(rich->Pools.elements.GetCapacity(), 1024);
    // The two extra blocks are given back, so a long text does not keep its memory once a short
    // one follows.
    EXPECT_EQ(rich->Pools.characters.GetCapacity(), 1024);
    EXPECT_EQ(rich->Pools.styles.GetCapacity(), 1024);
    EXPECT_EQ(rich->Pools.lines.GetStep(), 1024);
    // 1024 places less the two characters of "ab".
    EXPECT_EQ(rich->Pools.characters.GetNumOfFree(), 1022);
    ExpectStop([&] { rich->Pools.lines.Extend(0); }, u"CON_PoolD::Extend()", u"Extension size of array must be > 0.");
}

TEST_F(RichTextTest, PicksTheTextAreaAndArchivesOnlyThePrimitive)
{
    auto node = Own(NewRich("abc"));
    auto* rich = static_cast<USI_Node_RichText*>(node.get());
    rich->TextAreaSize = {100.0f, 20.0f};
    struct Case
    {
        // The alignment decides where the 100 units of width lie around the origin: 0 covers x
        // from 0 to 100, 1 covers -100 to 0, and 2 covers -50 to 50. Both ends count as hits, as
        // 100 and -50 show.
        int32_t alignment;
        float x;
        bool hit;
    } cases[] = {{0, 0, true}, {0, 100, true}, {0, -1, false}, {1, -100, true}, {1, 1, false}, {2, -50, true},
                 {2, 51, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment * 1000 + int(c.x));
        rich->Alignment = c.alignment;
        EXPECT_EQ(rich->PickNode({c.x, 10.0f, 0}, 0) == rich, c.hit);
    }
    // The loop ends with alignment 2, for which x = 0 is inside, so the miss comes from y alone.
    // The height of 20 is centred, which puts the upper edge at 10.
    EXPECT_EQ(rich->PickNode({0, 10.5f, 0}, 0), nullptr);
    rich->PerformHitTest = 0;
    EXPECT_EQ(rich->PickNode({0, 0, 0}, 0), nullptr);
    // A second argument of 1 finds the node although its hit test is switched off.
    EXPECT_EQ(rich->PickNode({0, 0, 0}, 1), rich);

    // Both values are moved off their defaults, so that the copy read back can be told from the
    // original.
    rich->Alignment = 1;
    rich->WrapText = 0;
    auto read = Own(m_Device->CreateObjectByName(u"RichText"));
    RoundTrip(rich, *read);
    auto* copy = USI_Node_RichText::DynamicCast(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->PerformHitTest, 0);
    // From here on the fields show their defaults: the archive has carried PerformHitTest but not
    // the text, the font, the area, the alignment or the wrapping.
    EXPECT_EQ(copy->Text.StringMemory_GetLength(), 0);
    EXPECT_EQ(copy->FontName.FileName_GetFullName().StringMemory_GetLength(), 0);
    EXPECT_EQ(copy->TextAreaSize.x, 0.0f);
    EXPECT_EQ(copy->Alignment, 0);
    EXPECT_EQ(copy->WrapText, 1);
    // Unlike the archive, a clone takes these values along.
    auto clone = Own(rich->Clone());
    auto* twin = USI_Node_RichText::DynamicCast(clone.get());
    EXPECT_EQ(Narrow(twin->Text), "abc");
    EXPECT_EQ(twin->Alignment, 1);
    EXPECT_EQ(twin->WrapText, 0);
    EXPECT_EQ(twin->TextAreaSize.y, 20.0f);
}

class ComplexTextTest : public LayoutTest
{
protected:
    // The text nodes name a font from data.big, so it must be mounted before a test creates
    // resources. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        LayoutTest::SetUp();
        ASSERT_TRUE(MountDataBig());
    }
    // Builds the block of one text node in the layout's text form. The index counts among
    // siblings, so it starts at 0 again inside a group.
    static std::string TextChild(int index, const std::string& name)
    {
        return "[Child" + std::to_string(index) + "]\n{\nType = \"Text\"\n[Properties]\n{\nName_String = \"" + name +
               "\"\nFontName_String = \"gui/font/sans_12pt\"\nTextAreaSize_Vector2 = 100, 20\n}\n}\n";
    }
};

TEST_F(ComplexTextTest, EveryTextNodeOfTheIncludedLayoutShowsTheText)
{
    // "a" and "c" are at the top level and "b" sits inside the group "g", so the text has to reach
    // deeper than the direct children.
    Write("gui/caption.usi", WindowText(TextChild(0, "a") + "[Child1]\n{\nType = \"Group\"\n[Properties]\n{\n"
                                        "Name_String = \"g\"\n}\n" + TextChild(0, "b") + "}\n" + TextChild(2, "c")));
    Write("gui/en/caption.loc", TextsText({}));
    auto node = Own(Make<USI_Node_ComplexText>("ComplexText", "caption"));
    auto* complex = static_cast<USI_Node_ComplexText*>(node.get());
    complex->IncludeFileName = MOS_FileName("gui/caption.usi");
    complex->Text = "shared";
    EXPECT_EQ(complex->Validate(1), 1);
    complex->CreateResources(1);
    // The included layout hangs below the node as a single child, whatever the number of nodes
    // inside it.
    ASSERT_EQ(complex->GetNumOfChildren(), 1);
    for (const char* name : {"a", "b", "c"})
    {
        SCOPED_TRACE(name);
        auto* text = USI_Node_Text::DynamicCast(complex->FindNodeByName(MOS_StringT<24, 1>(name)));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(Narrow(text->Text), "shared");
        // Overwriting the text makes the second check below meaningful, since "shared" can then
        // only come from a new filling.
        text->Text = "changed";
    }
    // Recreating the resources fills them again.
    complex->CreateResources(1);
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(Narrow(USI_Node_Text::DynamicCast(complex->FindNodeByName(MOS_StringT<24, 1>(name)))->Text),
                  "shared");
    auto clone = Own(complex->Clone());
    EXPECT_EQ(Narrow(USI_Node_ComplexText::DynamicCast(clone.get())->Text), "shared");
}

TEST_F(ComplexTextTest, WithoutTextNodesBelowItOnlyTheReferenceWorks)
{
    Write("gui/plain.usi", LayoutText({{"label", 1}}));
    Write("gui/en/plain.loc", TextsText({{1, "label text"}}));
    auto node = Own(Make<USI_Node_ComplexText>("ComplexText", "plain"));
    auto* complex = static_cast<USI_Node_ComplexText*>(node.get());
    complex->IncludeFileName = MOS_FileName("gui/plain.usi");
    complex->Text = "unused";
    complex->CreateResources(1);
    ASSERT_EQ(complex->GetNumOfChildren(), 1);
    auto* label = static_cast<TestLabel*>(complex->FindNodeByName(MOS_StringT<24, 1>("label")));
    ASSERT_NE(label, nullptr);
    // The label is no USI_Node_Text, so it keeps the text of its own .loc file and "unused"
    // appears nowhere.
    EXPECT_EQ(Narrow(label->m_Text), "label text");
    // The include name is checked by Validate, and the stop names the node by its type and name.
    ExpectStop([&] { complex->IncludeFileName = MOS_FileName(); complex->Validate(1); },
               u"ComplexText [plain] Consistency Failure", u"Include file name is an empty string");
}

} // namespace
