// The message box's template markup: buttons, tool tips, icon and body, the arguments put in as
// plain text, and hostile arguments.
#include "ui/observers/aui_message_box_observer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Observer = AUI_MessageBoxObserver;
using Text = Observer::Text;

// The length is passed on explicitly, so the copy does not depend on a terminator.
std::u16string Units(const Text& text)
{
    return std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
}

std::string Narrow8(const Text& text)
{
    std::string out;
    // Units outside ASCII become a question mark, so a wrong character shows up in the comparison
    // instead of being cut to some other letter.
    for (char16_t c : Units(text)) out += c < 0x80 ? char(c) : '?';
    return out;
}

// Only the labels and tool tips listed in a case are compared; an empty list checks nothing. The
// layout is one less than the number of buttons shown, so 0 stands for one button, also for the
// default one.
struct MarkupCase
{
    const char* name;
    const char16_t* templateText;
    std::vector<const char16_t*> arguments;
    int32_t layout;
    std::vector<const char*> labels;
    std::vector<const char*> toolTips;
    int32_t icon;
    const char* body;
};
} // namespace

TEST(MessageBoxMarkup, TemplatesGiveTheirButtonsToolTipsIconAndBody)
{
    // In the first case \b0 and \b1 start the two labels, \i names the icon and \m starts the
    // body, where %1 becomes Holiday. Placeholders count up from %1 without a gap: in "%1 and %3"
    // the missing %2 ends the count at 1, so %3 stays. Button markers work alike: \b1 without \b0
    // gives no button, and the default OK remains. Two buttons without \i give icon 0, but an
    // unknown name after \i gives 1.
    const MarkupCase cases[] = {
        {"markers and a placeholder",
         u"\\b0Delete\\b1Keep\\iquestion\\mDelete %1?",
         {u"Holiday"},
         1,
         {"Delete", "Keep"},
         {"", ""},
         1,
         "Delete Holiday?"},
        {"the same in capitals",
         u"\\B0Delete\\B1Keep\\IQUESTION\\MDelete %1?",
         {u"Holiday"},
         1,
         {"Delete", "Keep"},
         {"", ""},
         1,
         "Delete Holiday?"},
        {"a missing %2 ends the placeholders", u"%1 and %3", {u"A", u"B"}, 0, {"OK"}, {}, 0, "A and %3"},
        {"no markers", u"Just a note.", {}, 0, {"OK"}, {}, 0, "Just a note."},
        {"an unknown icon keeps the buttons' icon",
         u"\\b0Yes\\b1No\\iwarning\\mSure?",
         {},
         1,
         {"Yes", "No"},
         {"", ""},
         1,
         "Sure?"},
        {"three buttons without labels",
         u"\\b0\\b1\\b2\\mPick one",
         {},
         2,
         {"", "", ""},
         {"", "", ""},
         0,
         "Pick one"},
        {"tool tips",
         u"\\b0Go\\t0Go there\\b1Stay\\t1Stay here\\mWhere?",
         {},
         1,
         {"Go", "Stay"},
         {"Go there", "Stay here"},
         0,
         "Where?"},
        {"a line break in the body", u"\\mFirst\\nSecond", {}, 0, {"OK"}, {}, 0, "First\nSecond"},
        {"the error icon", u"\\ierror\\mBroken", {}, 0, {"OK"}, {}, 2, "Broken"},
        {"a gap in the button markers", u"\\b1Keep\\mBody", {}, 0, {"OK"}, {}, 0, "Body"},
        {"placeholders in labels and tool tips",
         u"\\b0Give %1\\t0To %2\\b1No\\mGive %1 to %2?",
         {u"Hat", u"ann"},
         1,
         {"Give Hat", "No"},
         {"To ann", ""},
         0,
         "Give Hat to ann?"},
        // An argument is text: it adds no button and is never read for placeholders.
        {"markup in an argument",
         u"\\b0OK\\mItem: %1",
         {u"x\\b2Evil\\mY"},
         0,
         {"OK"},
         {""},
         0,
         "Item: x\\b2Evil\\mY"},
        {"a placeholder in an argument", u"%1 %2", {u"%2", u"B"}, 0, {"OK"}, {}, 0, "%2 B"},
        {"a line break marker in an argument", u"\\mSee %1", {u"a\\nb"}, 0, {"OK"}, {}, 0, "See a\\nb"},
    };
    for (const MarkupCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Observer::Arguments arguments;
        for (const char16_t* a : c.arguments) arguments.emplace_back(a);
        // Cases without arguments pass an empty list here, not a null pointer; null is covered by
        // the tests below.
        const Observer::Message m =
            Observer::MessageBoxObserver_ParseMessage(Text(c.templateText), &arguments);
        EXPECT_EQ(m.layout, c.layout);
        for (size_t j = 0; j < c.labels.size(); ++j) EXPECT_EQ(Narrow8(m.labels[j]), c.labels[j]) << j;
        for (size_t j = 0; j < c.toolTips.size(); ++j) EXPECT_EQ(Narrow8(m.toolTips[j]), c.toolTips[j]) << j;
        EXPECT_EQ(m.icon, c.icon);
        EXPECT_EQ(Narrow8(m.body), c.body);
    }
}

TEST(MessageBoxMarkup, ButtonCountsGiveTheDefaultLabelsAndMarkersReplaceThem)
{
    // The default label fills a box without markers; a marker without a label gives an empty one.
    const Observer::Message none = Observer::MessageBoxObserver_ParseMessage(Text(u"Note"), nullptr);
    // The count covers the markers found in the template, so it is 0 although the box still shows
    // its default button.
    EXPECT_EQ(none.buttonCount, 0);
    EXPECT_EQ(Narrow8(none.labels[0]), "OK");
    const Observer::Message one =
        Observer::MessageBoxObserver_ParseMessage(Text(u"\\b0Fine\\mNote"), nullptr);
    EXPECT_EQ(one.layout, 0);
    EXPECT_EQ(Narrow8(one.labels[0]), "Fine");
    EXPECT_EQ(one.icon, 0);
    // The marker alone is enough to drop the default: its label is the text up to the next marker,
    // here nothing.
    EXPECT_EQ(Narrow8(Observer::MessageBoxObserver_ParseMessage(Text(u"\\b0\\mNote"), nullptr).labels[0]),
              "");
    const Observer::Message three =
        Observer::MessageBoxObserver_ParseMessage(Text(u"\\b0\\b1\\b2\\mZ"), nullptr);
    EXPECT_EQ(three.layout, 2);
    for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(Narrow8(three.labels[j]), "") << j;
    EXPECT_EQ(Narrow8(three.body), "Z");
    // Labels are filled one by one, so an empty second label leaves the first as it is.
    const Observer::Message two = Observer::MessageBoxObserver_ParseMessage(Text(u"\\b0Go\\b1\\mQ"), nullptr);
    EXPECT_EQ(Narrow8(two.labels[0]), "Go");
    EXPECT_EQ(Narrow8(two.labels[1]), "");
}

TEST(MessageBoxMarkup, HostileArgumentsStayPlainText)
{
    // Each round adds 18 units, so the loop ends after 5556 rounds with 100008 units, full of
    // button, tool tip, icon and body markers and of placeholders.
    std::u16string huge;
    while (huge.size() < 100000) huge += u"\\b0\\t1\\i%1%2%3\\m\\n";
    const Observer::Arguments arguments = {Text(MOS_StringTemp(huge.data(), int32_t(huge.size()))),
                                           Text(u"B"), Text(u"C")};
    const Observer::Message m =
        Observer::MessageBoxObserver_ParseMessage(Text(u"\\b0Yes\\b1No\\m[%1|%2|%3]"), &arguments);
    // Two buttons, from the template alone; the thousands of markers in the argument add none.
    EXPECT_EQ(m.layout, 1);
    // The argument must arrive unit for unit. Were the result read again for placeholders, the %2
    // and %3 inside it would turn into B and C.
    EXPECT_EQ(Units(m.body), u"[" + huge + u"|B|C]");
    EXPECT_EQ(Units(m.labels[0]), u"Yes");
    // The argument contains \t1, which must not become the second button's tool tip.
    EXPECT_EQ(Units(m.toolTips[1]), u"");
    // No arguments at all: the placeholders stay.
    EXPECT_EQ(Units(Observer::MessageBoxObserver_ParseMessage(Text(u"%1"), nullptr).body), u"%1");
    // Counting stops at the first number that is missing: without %3 the %4 does not count, and
    // without %1 the result is 0.
    EXPECT_EQ(Observer::MessageBoxObserver_CountPlaceholders(Text(u"%1 %2 %4")), 2);
    EXPECT_EQ(Observer::MessageBoxObserver_CountPlaceholders(Text(u"%2")), 0);
}
