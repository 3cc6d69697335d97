/*
 * Checks a table that maps enum values to texts and back, both directly and through a wrapper type
 * that holds one value of such an enum. The wrapper reaches its table through
 * GetStaticEnumByString, so the texts given to it are resolved by the same entries as the direct
 * lookups. The warning test builds a local table and compares the logged lines in full, so the
 * order of its calls matters.
 */
#include "runtime/con_enum_by_string.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace
{
struct T_Colour : MOS_StaticEnum<T_Colour, 3>
{
    enum ITEM
    {
        RED,
        GREEN,
        BLUE
    };
    using Table = CON_EnumByString<ITEM, 3>;
    static Table* GetStaticEnumByString()
    {
        // The node is a function-local static, so a later call passes the same storage and gets
        // the same table back.
        static MOS_Static::Node<Table, 1> node;
        return CON_EnumByString_GetStatic(node, "T_Colour::ITEM",
                                          {{RED, "red"}, {GREEN, "green"}, {BLUE, "blue"}});
    }
};

TEST(ConEnumByString, TextsBothWaysAndTheWrapper)
{
    T_Colour::Table* table = T_Colour::GetStaticEnumByString();
    EXPECT_EQ(table, T_Colour::GetStaticEnumByString());
    // A miss returns the caller's fallback, here -1, and case counts: "green" gives 1 but "Green"
    // is not found.
    EXPECT_EQ(1, table->EnumByString_GetEnumByString(u"green", -1));
    EXPECT_EQ(-1, table->EnumByString_GetEnumByString(u"Green", -1));
    EXPECT_EQ(0, MOS_StringTemp(table->EnumByString_GetString(2)).StringTemp_Compare(u"blue"));
    EXPECT_TRUE(table->GetClass()->Class_IsKindOf(RTTI_Node::GetStaticClass()));

    T_Colour colour;
    EXPECT_TRUE(colour.StaticEnumBase_FromString(u"blue"));
    EXPECT_EQ(2, colour.StaticEnumBase_GetValue());
    // Refused input leaves the value alone: after "purple" it is still 2, and so are -1 and 3
    // refused for three entries.
    EXPECT_FALSE(colour.StaticEnumBase_FromString(u"purple"));
    EXPECT_EQ(2, colour.StaticEnumBase_GetValue());
    EXPECT_FALSE(colour.StaticEnumBase_SetValue(-1));
    EXPECT_FALSE(colour.StaticEnumBase_SetValue(3));
    EXPECT_TRUE(colour.StaticEnumBase_SetValue(0));
    EXPECT_EQ(0, MOS_StringTemp(colour.StaticEnumBase_ToString()).StringTemp_Compare(u"red"));
}

enum class T_Shape
{
    SQUARE,
    ROUND
};

TEST(ConEnumByString, Warnings)
{
    LogCapture log;
    SwitchTable switches;
    switches.m_Values = {{"-CON_EnumByString", "w"}};
    CON_EnumByString<T_Shape, 2> table("T_Shape", {{0, "square"}, {1, "round"}});
    const char* prefix = "[WARN]  CON_EnumByString<enum T_Shape,2>::";

    EXPECT_EQ(-1, table.EnumByString_GetEnumIndex(2));
    // The number is handled as unsigned, so the warning shows 4294967295 and not -1.
    EXPECT_EQ(-1, table.EnumByString_GetEnumIndex(0xFFFFFFFFu));
    EXPECT_EQ(1, table.EnumByString_GetEnumIndex(1));
    // The same text again is fine; a different one is refused and the first stays.
    EXPECT_TRUE(table.EnumByString_SetString(1, u"round"));
    EXPECT_FALSE(table.EnumByString_SetString(1, u"circle"));
    EXPECT_EQ(1, table.EnumByString_GetEnumByString(u"round", -1));
    EXPECT_EQ(-1, table.EnumByString_GetEnumByString(u"circle", -1));
    // An index out of range gives an empty text and adds the fourth warning.
    EXPECT_EQ(0, table.EnumByString_GetString(5).StringMemory_GetLength());

    const std::vector<std::string> expected = {
        std::string(prefix) + "EnumByString_GetEnumIndex() - enum does not fit range (num): 2",
        std::string(prefix) + "EnumByString_GetEnumIndex() - enum does not fit range (num): 4294967295",
        std::string(prefix) +
            "EnumByString_SetString() - enum already added with different string (enum/string): 1/round",
        std::string(prefix) + "EnumByString_GetEnumIndex() - enum does not fit range (num): 5",
    };
    EXPECT_EQ(expected, log.m_Lines);
}

TEST(ConEnumByString, DuplicateTextStaysOutOfTheTree)
{
    // The text "a" stands at 0 and at 2: the first keeps the lookup, and three entries leave two
    // tree nodes.
    CON_EnumByString<T_Shape, 3> table("T_Shape", {{0, "a"}, {1, "b"}, {2, "a"}});
    EXPECT_EQ(0, table.EnumByString_GetEnumByString(u"a", -1));
    EXPECT_EQ(2, table.EnumByString_GetTree().TreeAVL_GetCount());
}
} // namespace
