#include "web/net_web_select_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace pb = port::browser;
using Answer = NET_WebSelectList::Answer;

// Five items, the third disabled; the element at (10, 20), 100 x 20.
pb::SelectList FiveItems(int32_t selected = 0, int32_t y = 20)
{
    pb::SelectList list;
    list.x = 10;
    list.y = y;
    list.width = 100;
    list.height = 20;
    list.selected = selected;
    list.items = {{"Apple", false}, {"Banana", false}, {"Cherry", true}, {"Date", false}, {"Elder", false}};
    return list;
}

OS_InputMessage KeyMessage(uint32_t number, uint32_t key)
{
    OS_InputMessage m(MAT_Vector2{0, 0}, OS_InputMessage::MT_KEYRAW);
    m.m_KeyData[0] = number;
    m.m_KeyData[1] = key;
    return m;
}

OS_InputMessage MouseMessage(OS_InputMessage::MESSAGE_TYPE type, int32_t x, int32_t y, int32_t wheel = 0)
{
    OS_InputMessage m(MAT_Vector2{float(x), float(y)}, type);
    m.m_WheelDelta = wheel;
    return m;
}

// The view point in the middle of the item's row.
PIG_Point RowPoint(const NET_WebSelectList& l, int32_t item)
{
    return {l.Box().left + 20,
            l.Box().top + 1 + (item - l.FirstVisible()) * l.RowHeight() + l.RowHeight() / 2};
}

TEST(WebSelectList, OpensUnderTheElementOrAboveItWhereThereIsNoRoom)
{
    NET_WebSelectList l;
    l.Open(FiveItems(), 400, 300, nullptr);
    ASSERT_TRUE(l.IsOpen());
    EXPECT_EQ(l.Box().left, 10);
    EXPECT_EQ(l.Box().top, 40); // right under the element
    EXPECT_GE(l.Box().right - l.Box().left, 100);
    EXPECT_EQ(l.VisibleRows(), 5);
    EXPECT_EQ(l.Box().bottom - l.Box().top, 5 * l.RowHeight() + 2);
    EXPECT_EQ(l.Highlighted(), 0);

    // An element near the view's bottom: the list stands above it and ends at its top.
    l.Open(FiveItems(0, 260), 400, 300, nullptr);
    EXPECT_EQ(l.Box().bottom, 260);
    EXPECT_EQ(l.VisibleRows(), 5);

    // A view too small for every item: the rows that fit, all inside the view.
    l.Open(FiveItems(4, 0), 60, 3 * 16 + 2 + 20, nullptr);
    EXPECT_GE(l.Box().left, 0);
    EXPECT_LE(l.Box().right, 60);
    EXPECT_LE(l.Box().bottom, 3 * 16 + 2 + 20);
    EXPECT_LT(l.VisibleRows(), 5);
    // The chosen item is in sight.
    EXPECT_EQ(l.Highlighted(), 4);
    EXPECT_LE(l.FirstVisible(), 4);
    EXPECT_GT(l.FirstVisible() + l.VisibleRows(), 4);
}

TEST(WebSelectList, KeysMoveOverTheEnabledItemsAndChooseOrClose)
{
    constexpr uint32_t kDown = 0x100, kSysDown = 0x104, kChar = 0x102;
    struct Row
    {
        const char* what;
        int32_t selected;
        std::vector<std::pair<uint32_t, uint32_t>> keys;
        int32_t highlighted; // after the keys, while open
        Answer last;
        int32_t chosen; // where the last answer is kChosen
    };
    const Row kRows[] = {
        {"down", 0, {{kDown, 0x28}}, 1, Answer::kRedraw, -1},
        {"down skips the disabled item", 1, {{kDown, 0x28}}, 3, Answer::kRedraw, -1},
        {"up skips it too", 3, {{kDown, 0x26}}, 1, Answer::kRedraw, -1},
        {"down at the end stays", 4, {{kDown, 0x28}}, 4, Answer::kKept, -1},
        {"up at the start stays", 0, {{kDown, 0x26}}, 0, Answer::kKept, -1},
        {"end", 0, {{kDown, 0x23}}, 4, Answer::kRedraw, -1},
        {"home", 4, {{kDown, 0x24}}, 0, Answer::kRedraw, -1},
        {"page down", 0, {{kDown, 0x22}}, 4, Answer::kRedraw, -1},
        {"no item chosen: down goes to the first", -1, {{kDown, 0x28}}, 0, Answer::kRedraw, -1},
        {"a letter goes to the item it begins", 0, {{kChar, 'd'}}, 3, Answer::kRedraw, -1},
        {"a capital letter too", 0, {{kChar, 'E'}}, 4, Answer::kRedraw, -1},
        {"a disabled item's letter does not", 0, {{kChar, 'c'}}, 0, Answer::kKept, -1},
        {"another key is the list's", 0, {{kDown, 0x41}}, 0, Answer::kKept, -1},
        {"enter chooses", 0, {{kDown, 0x28}, {kDown, 0x0D}}, -2, Answer::kChosen, 1},
        {"tab chooses", 0, {{kDown, 0x23}, {kDown, 0x09}}, -2, Answer::kChosen, 4},
        {"alt and up chooses", 0, {{kDown, 0x28}, {kSysDown, 0x26}}, -2, Answer::kChosen, 1},
        {"escape closes", 0, {{kDown, 0x28}, {kDown, 0x1B}}, -2, Answer::kClosed, -1},
        {"enter with nothing highlighted closes", -1, {{kDown, 0x0D}}, -2, Answer::kClosed, -1},
    };
    for (const Row& r : kRows)
    {
        SCOPED_TRACE(r.what);
        NET_WebSelectList l;
        l.Open(FiveItems(r.selected), 400, 300, nullptr);
        Answer answer = Answer::kIgnored;
        for (const auto& [number, key] : r.keys) answer = l.Key(KeyMessage(number, key));
        EXPECT_EQ(answer, r.last);
        if (r.highlighted == -2)
            EXPECT_FALSE(l.IsOpen());
        else
        {
            EXPECT_TRUE(l.IsOpen());
            EXPECT_EQ(l.Highlighted(), r.highlighted);
        }
        if (r.last == Answer::kChosen)
        {
            EXPECT_EQ(l.Chosen(), r.chosen);
        }
    }
    NET_WebSelectList closed;
    EXPECT_EQ(closed.Key(KeyMessage(kDown, 0x28)), Answer::kIgnored);
}

TEST(WebSelectList, ClicksChooseAnItemAndAPressOutsideCloses)
{
    using M = OS_InputMessage;
    NET_WebSelectList l;
    l.Open(FiveItems(), 400, 300, nullptr);
    // The release of the press that opened the list, over the element: the page's.
    EXPECT_EQ(l.Mouse(MouseMessage(M::MT_MOUSELBUTTONUP, 20, 30)), Answer::kIgnored);
    EXPECT_TRUE(l.IsOpen());
    // The pointer over an item highlights it; over the disabled one nothing changes.
    PIG_Point p = RowPoint(l, 3);
    EXPECT_EQ(l.Mouse(MouseMessage(M::MT_MOUSEMOVE, p.x, p.y)), Answer::kRedraw);
    EXPECT_EQ(l.Highlighted(), 3);
    EXPECT_EQ(l.ItemAt(p.x, p.y), 3);
    p = RowPoint(l, 2);
    EXPECT_EQ(l.Mouse(MouseMessage(M::MT_MOUSEMOVE, p.x, p.y)), Answer::kKept);
    EXPECT_EQ(l.Highlighted(), 3);
    // A click on the disabled item keeps the list open.
    EXPECT_EQ(l.Mouse(MouseMessage(M::MT_MOUSELBUTTONDOWN, p.x, p.y)), Answer::kRedraw);
    EXPECT_EQ(l.Mouse(MouseMessage(M::MT_MOUSELBUTTONUP, p.x, p.y)), Answer::kKept);
    EXPECT_TRUE(l.IsOpen());
    // A click on an enabled item chooses it.
    p = RowPoint(l, 1);
    EXPECT_EQ(l.Mouse(MouseMessage(M::MT_MOUSELBUTTONDOWN, p.x, p.y)), Answer::kRedraw);
    EXPECT_EQ(l.Mouse(MouseMessage(M::MT_MOUSELBUTTONUP, p.x, p.y)), Answer::kChosen);
    EXPECT_EQ(l.Chosen(), 1);
    EXPECT_FALSE(l.IsOpen());
    EXPECT_EQ(l.Mouse(MouseMessage(M::MT_MOUSELBUTTONDOWN, p.x, p.y)), Answer::kIgnored);

    // Pressed on the element, dragged onto an item and released there: chosen.
    l.Open(FiveItems(), 400, 300, nullptr);
    p = RowPoint(l, 4);
    EXPECT_EQ(l.Mouse(MouseMessage(M::MT_MOUSELBUTTONUP, p.x, p.y)), Answer::kChosen);
    EXPECT_EQ(l.Chosen(), 4);

    // A press outside the list, of either button, closes it without a choice.
    for (M::MESSAGE_TYPE type : {M::MT_MOUSELBUTTONDOWN, M::MT_MOUSERBUTTONDOWN})
    {
        l.Open(FiveItems(), 400, 300, nullptr);
        EXPECT_EQ(l.Mouse(MouseMessage(type, 300, 250)), Answer::kClosed);
        EXPECT_FALSE(l.IsOpen());
    }
}

TEST(WebSelectList, ALongListScrollsWithTheWheelAndTheKeys)
{
    pb::SelectList list = FiveItems();
    list.items.clear();
    for (int i = 0; i < 50; ++i) list.items.push_back({"Item " + std::to_string(i), false});
    NET_WebSelectList l;
    l.Open(list, 400, 1000, nullptr);
    ASSERT_EQ(l.VisibleRows(), NET_WebSelectList::kMaxVisibleRows);
    EXPECT_EQ(l.FirstVisible(), 0);
    const PIG_Point inside = RowPoint(l, 1);
    // A notch towards the user moves the list three rows on; back again at its start.
    EXPECT_EQ(l.Mouse(MouseMessage(OS_InputMessage::MT_MOUSEWHEEL, inside.x, inside.y, -120)),
              Answer::kRedraw);
    EXPECT_EQ(l.FirstVisible(), 3);
    EXPECT_EQ(l.Mouse(MouseMessage(OS_InputMessage::MT_MOUSEWHEEL, inside.x, inside.y, 240)),
              Answer::kRedraw);
    EXPECT_EQ(l.FirstVisible(), 0);
    // End shows the last row at the bottom.
    EXPECT_EQ(l.Key(KeyMessage(0x100, 0x23)), Answer::kRedraw);
    EXPECT_EQ(l.Highlighted(), 49);
    EXPECT_EQ(l.FirstVisible(), 50 - NET_WebSelectList::kMaxVisibleRows);
    // A click on the row drawn in the middle chooses the item shown there.
    const PIG_Point middle = RowPoint(l, 40);
    EXPECT_EQ(l.ItemAt(middle.x, middle.y), 40);
    l.Mouse(MouseMessage(OS_InputMessage::MT_MOUSELBUTTONDOWN, middle.x, middle.y));
    EXPECT_EQ(l.Mouse(MouseMessage(OS_InputMessage::MT_MOUSELBUTTONUP, middle.x, middle.y)), Answer::kChosen);
    EXPECT_EQ(l.Chosen(), 40);
}

TEST(WebSelectList, TheHighlightedRowIsDrawnInItsOwnColour)
{
    NET_WebSelectList l;
    l.Open(FiveItems(1), 400, 300, nullptr);
    PIG_Bitmap32 picture;
    l.Draw(picture);
    ASSERT_EQ(picture.Bitmap_GetWidth(), l.Box().right - l.Box().left);
    ASSERT_EQ(picture.Bitmap_GetHeight(), l.Box().bottom - l.Box().top);
    const auto at = [&](int32_t item)
    {
        const PIG_Point p = RowPoint(l, item);
        const PIG_Color::BGRA_U8 c = picture.Bitmap_At(p.x - l.Box().left, p.y - l.Box().top);
        return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    };
    EXPECT_NE(at(1), at(0));
    EXPECT_EQ(at(0), at(3));
    EXPECT_EQ(picture.Bitmap_At(0, 0).a, 255);
}
} // namespace
