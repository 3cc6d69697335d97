// Hostile room lines through the real dispatcher: ids at both ends of 32 bits and non-numbers, huge
// and deeply nested placement texts, meta that is no JSON, slot names of dots, extreme poke sizes
// and an item window that drops thousands of items. The answers are the ordinary ones.
#include "chat/room_session_world.h"

namespace
{
// Feeds extreme or malformed values to an already entered room as ordinary text lines and then
// asks the getters what was stored. Most checks look for an unchanged or plainly scaled result, so
// a value that is clamped, wrapped or half read shows up as a wrong item, user or factor.
class RoomSessionHostile : public RoomSessionWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base setup returns here, so EnterRoom does not run on a
        // half-built world.
        ASSERT_NO_FATAL_FAILURE(RoomSessionWorld::SetUp());
        EnterRoom();
    }
    // The JSON is quoted so that its own quotation marks and spaces stay inside the single data
    // parameter.
    void ItemData(int32_t id, const std::string& json)
    {
        RoomText data = W(json);
        ANW_QuoteString(data);
        Feed("itmu id=" + std::to_string(id) + " oid=5 data=" + U8(data));
    }
    MAT_Vector3 At(int32_t id) { return m_Room->ChatSceneController_GetItem(id)->m_Transform.origin; }
};
} // namespace

TEST_F(RoomSessionHostile, IdsAtTheEndsOfThirtyTwoBits)
{
    User(2147483647, "max");
    User(-2147483647 - 1, "min");
    Feed("usru id=abc n=x");
    Feed("usrd id=abc");
    // Clamped to 32 bits this id would become 2147483647 and remove "max", which must still be
    // there below.
    Feed("usrd id=99999999999");
    EXPECT_NE(m_Room->ChatSceneController_GetUser(2147483647), nullptr);
    EXPECT_NE(m_Room->ChatSceneController_GetUser(-2147483647 - 1), nullptr);
    Item(2147483647, -2147483647 - 1);
    EXPECT_EQ(m_Room->ChatSceneController_GetItem(2147483647)->m_OwnerId, -2147483647 - 1);
    Feed("usrd id=2147483647");
    EXPECT_EQ(m_Room->ChatSceneController_GetUser(2147483647), nullptr);
}

TEST_F(RoomSessionHostile, PlacementTextsOfAnySize)
{
    ItemData(1, "{\"pos\":[100,0,0],\"x\":\"" + std::string(1 << 20, 'a') + "\"}");
    EXPECT_NEAR(At(1).x, 1.0f, 1e-6f);
    // The brackets balance, so only the depth makes this text unreadable; the item is still
    // created, at zero.
    ItemData(2, std::string(10000, '[') + std::string(10000, ']'));
    EXPECT_TRUE(Logged("could not read JSN_Json data"));
    EXPECT_EQ(At(2).x, 0.0f);
    std::string many = "{\"pos\":[";
    for (int i = 1; i <= 100000; ++i) many += std::to_string(i) + (i < 100000 ? "," : "]}");
    ItemData(3, many);
    EXPECT_NEAR(At(3).z, 0.03f, 1e-6f);
    // 2147483647 hundredths are 21474836.47. Floats of that size lie 2 apart, hence the tolerance
    // of 4.
    ItemData(4, "{\"pX\":2147483647,\"pY\":-9223372036854775808,\"rX\":1e308}");
    EXPECT_NEAR(At(4).x, 21474836.47f, 4.0f);

    // Meta that is no JSON is never a forwarded feature.
    m_Room->Marshaler_SetFeatureList(RoomText(u"itmu:pet"));
    RoomText meta(u"{\"pet\":");
    ANW_QuoteString(meta);
    Feed("itmu id=5 oid=5 meta=" + U8(meta));
    EXPECT_NE(m_Room->ChatSceneController_GetItem(5), nullptr);
}

TEST_F(RoomSessionHostile, SlotNamesAndPokeSizes)
{
    User(5, "own");
    Item(40, 8);
    for (const char* name : {".", "..", "....", ".-2147483648.99999999999"})
    {
        Feed(std::string("locu name=") + name + " uid=5");
        Feed(std::string("locd name=") + name + " uid=5");
    }
    EXPECT_TRUE(m_Room->ChatSceneController_GetItem(40)->m_LockedSlots.empty());
    Feed("poked 5 5 p t 0");
    Feed("poked 5 5 p t -100");
    Feed("poked 5 5 p t 2147483647");
    // The factor is the last number divided by 100, with no lower bound: -100 gives -1.
    EXPECT_EQ(m_Room->ChatSceneController_GetPoke(1)->m_Factor, 0.0f);
    EXPECT_EQ(m_Room->ChatSceneController_GetPoke(2)->m_Factor, -1.0f);
    EXPECT_NEAR(m_Room->ChatSceneController_GetPoke(3)->m_Factor, 21474836.47f, 4.0f);
}

TEST_F(RoomSessionHostile, AnItemWindowDropsThousandsOfItems)
{
    for (int32_t id = 1; id <= 5000; ++id) Item(id, 9);
    m_Trace.Take();
    Feed("cacheb item 1");
    Item(17, 9);
    Feed("cachee item 1");
    const std::vector<std::string> events = m_Trace.Take();
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("ItemRemoved", 0) == 0; }),
              4999);
    // Checked before Frame, so the dropped items must leave the list at once.
    EXPECT_EQ(m_Room->ChatSceneController_GetItems()->Node_GetNumOfChildren(), 1);
    EXPECT_EQ(m_Room->ChatSceneController_GetItemCount(0), 1);
    Frame();
}
