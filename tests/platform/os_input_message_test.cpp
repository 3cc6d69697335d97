#include "platform/os_input_message.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
std::set<int> Accepted(int (*test)(int32_t))
{
    std::set<int> out;
    for (int t = 0; t <= 56; ++t)
        if (test(t)) out.insert(t);
    return out;
}

std::set<int> Range(int a, int b)
{
    std::set<int> out;
    for (int i = a; i <= b; ++i) out.insert(i);
    return out;
}
} // namespace

TEST(OS_InputMessage, ClassTables)
{
    std::set<int> keyboard{0, 28, 29, 30, 31};
    for (int t : Range(20, 25)) keyboard.insert(t);
    EXPECT_EQ(Accepted(&OS_InputMessage::InputMessage_IsKeyboard), keyboard);
    EXPECT_EQ(Accepted(&OS_InputMessage::InputMessage_IsMouse), Range(1, 19));
    EXPECT_EQ(Accepted(&OS_InputMessage::InputMessage_IsPress), (std::set<int>{3, 6, 9, 17}));
    EXPECT_EQ(Accepted(&OS_InputMessage::InputMessage_IsRelease),
              (std::set<int>{2, 5, 8, 11, 14, 19, 29, 42, 47, 52, 53, 54, 55}));
    EXPECT_EQ(Accepted(&OS_InputMessage::InputMessage_IsTouch), Range(34, 52));
}

TEST(OS_InputMessage, TypeTexts)
{
    OS_InputMessage::InputMessage_RegisterTypes();
    OS_InputMessage::InputMessage_RegisterTypes(); // again: nothing changes
    int named = 0;
    for (int t = 0; t < OS_InputMessage::kTypeCount; ++t)
    {
        const MOS_StringT<24, 1>& text = OS_InputMessage::InputMessage_GetTypeText(t);
        if (text.StringMemory_IsEmpty()) continue;
        ++named;
        EXPECT_EQ(OS_InputMessage::InputMessage_GetTypeByText(text, -1), t);
    }
    EXPECT_EQ(named, 54);
    EXPECT_TRUE(OS_InputMessage::InputMessage_GetTypeText(32).StringMemory_IsEmpty());
    EXPECT_TRUE(OS_InputMessage::InputMessage_GetTypeText(33).StringMemory_IsEmpty());
    EXPECT_EQ(
        MOS_StringTemp(OS_InputMessage::InputMessage_GetTypeText(0)).StringTemp_Compare(u"MT_CHARACTER"), 0);
    EXPECT_EQ(
        MOS_StringTemp(OS_InputMessage::InputMessage_GetTypeText(55)).StringTemp_Compare(u"MT_DROP_TEXT"), 0);
    EXPECT_EQ(OS_InputMessage::InputMessage_GetTypeByText(u"MT_NOPE", 99), 99);
    EXPECT_EQ(OS_InputMessage::GetStaticMessageTypes()->GetClass()->Class_GetName().StringMemory_GetLength(),
              16);
}

TEST(OS_InputMessage, Positions)
{
    const MAT_Vector2 at{3.0f, 4.0f};
    OS_InputMessage m(at);
    EXPECT_EQ(m.m_Type, OS_InputMessage::MT_NONE);
    EXPECT_EQ(m.InputMessage_GetPosition(nullptr), 0);
    m.m_PointerPoints[2] = {1.0f, 2.0f};
    m.m_PointerPoints[5] = {5.0f, 6.0f};
    m.m_PinchPoints[2] = {7.0f, 8.0f};
    m.m_PanPoints[2] = {9.0f, 10.0f};
    struct Case
    {
        int type;
        int has;
        float x, y;
    } cases[] = {
        {1, 1, 3, 4},  {4, 0, 0, 0},   {12, 0, 0, 0}, {17, 1, 3, 4}, {18, 0, 0, 0}, {19, 1, -1, -1},
        {28, 0, 0, 0}, {34, 1, 1, 2},  {38, 0, 0, 0}, {42, 1, 5, 6}, {43, 0, 0, 0}, {47, 1, 7, 8},
        {48, 0, 0, 0}, {52, 1, 9, 10}, {53, 1, 3, 4}, {55, 1, 3, 4}, {56, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        m.m_Type = OS_InputMessage::MESSAGE_TYPE(c.type);
        MAT_Vector2 out{-7.0f, -7.0f};
        EXPECT_EQ(m.InputMessage_GetPosition(&out), c.has);
        EXPECT_EQ(m.InputMessage_GetPosition(nullptr), c.has);
        EXPECT_EQ(out.x, c.has ? c.x : -7.0f);
        EXPECT_EQ(out.y, c.has ? c.y : -7.0f);
    }
}

TEST(OS_InputMessage, CopyIsIndependent)
{
    OS_InputMessage a(MAT_Vector2{1.0f, 1.0f}, OS_InputMessage::MT_DROP_FILE);
    a.m_Text = u"pointer";
    for (const char16_t* s : {u"one", u"two", u"three"}) a.m_Strings.Array_Append(MOS_StringT<24, 1>(s));
    OS_InputMessage b(a);
    a.m_Strings[0] = u"changed";
    a.m_Text = u"other";
    ASSERT_EQ(b.m_Strings.Array_GetCount(), 3);
    EXPECT_EQ(MOS_StringTemp(b.m_Strings[0]).StringTemp_Compare(u"one"), 0);
    EXPECT_EQ(MOS_StringTemp(b.m_Strings[2]).StringTemp_Compare(u"three"), 0);
    EXPECT_EQ(MOS_StringTemp(b.m_Text).StringTemp_Compare(u"pointer"), 0);
    EXPECT_EQ(b.m_Type, OS_InputMessage::MT_DROP_FILE);
    OS_InputMessage c;
    c = b;
    EXPECT_EQ(c.m_Strings.Array_GetCount(), 3);
}
