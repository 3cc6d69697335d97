// The room's data below the session: the template's values after a reset, the room information
// line, and the cache windows that drop the items and users the server did not send again.
#include "chat/room_session_world.h"

namespace
{
class RoomSessionData : public RoomSessionWorld
{
protected:
    std::vector<int32_t> ItemIds()
    {
        std::vector<int32_t> out;
        DAB_Node* items = m_Room->ChatSceneController_GetItems();
        for (int32_t i = 0; items && i < items->Node_GetNumOfChildren(); ++i)
            out.push_back(static_cast<SGD_Object*>(items->Node_GetChildAt(i))->m_ObjectId);
        std::sort(out.begin(), out.end());
        return out;
    }
};
} // namespace

TEST_F(RoomSessionData, ResetValuesAndRoomInformation)
{
    const std::pair<const char16_t*, int32_t> reset[] = {{u"userid", -1},   {u"sceneid", -1},   {u"ownerid", -1},
                                                         {u"dresscode", -1}, {u"permissions", 0}};
    for (const auto& [name, value] : reset) EXPECT_EQ(Integer(name), value) << Narrow(name);
    EXPECT_EQ(Integer(u"dimension", 0), -1);
    EXPECT_EQ(Integer(u"dimension", 1), -1);
    EXPECT_EQ(Narrow(m_Room->FindNode<DAB_String>(u"scenename")->String_GetValue(0)), "default");
    // "ownerid" and "userid" are both -1, yet this is nobody's room.
    EXPECT_EQ(m_Room->ChatSceneController_IsOwnRoom(), 0);
    for (const char16_t* list : {u"users", u"items", u"avatarvisuals", u"notifications", u"pokes"})
        EXPECT_NE(m_Room->FindNode<DAB_Node>(list), nullptr) << Narrow(list);

    Connect();
    m_Room->ChatSceneController_LockSlot(RoomText(u"i.4.1"));
    EXPECT_EQ(Narrow(m_Room->m_PendingLockName), "i.4.1");
    Feed("sceu id=31 name=Lounge oid=8 dx=12 dy=14 pu=2 metat=\"{}\"");
    EXPECT_EQ(Integer(u"sceneid"), 31);
    EXPECT_EQ(Integer(u"ownerid"), 8);
    EXPECT_EQ(Integer(u"dimension", 0), 12);
    EXPECT_EQ(Integer(u"dimension", 1), 14);
    EXPECT_EQ(Integer(u"dresscode"), 2);
    EXPECT_EQ(Narrow(m_Room->FindNode<DAB_String>(u"scenename")->String_GetValue(0)), "Lounge");
    EXPECT_TRUE(m_Room->m_PendingLockName.StringMemory_IsEmpty());
    m_Room->ChatSceneController_SetUserId(8);
    EXPECT_EQ(m_Room->ChatSceneController_IsOwnRoom(), 1);

    // A reset empties the lists and returns to the values above.
    User(5, "ann");
    Item(1, 5);
    m_Room->ChatSceneController_Reset();
    Frame();
    EXPECT_EQ(m_Room->ChatSceneController_GetUsers()->Node_GetNumOfChildren(), 0);
    EXPECT_EQ(m_Room->ChatSceneController_GetItems()->Node_GetNumOfChildren(), 0);
    EXPECT_EQ(Integer(u"sceneid"), -1);
    EXPECT_EQ(m_Room->ChatSceneController_IsOwnRoom(), 0);
    EXPECT_EQ(m_Room->Marshaler_IsConnected(), 0);
}

TEST_F(RoomSessionData, ItemWindowDropsWhatWasNotSentAgain)
{
    for (int32_t id : {1, 2, 3}) Item(id, 9);
    m_Trace.Take();
    Feed("cacheb item 5");
    Item(1, 9);
    Item(3, 9);
    Feed("cachee item 5");
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"CacheItemBegin 5", "ItemChanged 1", "ItemChanged 3",
                                                        "ItemRemoved 2", "CacheItemEnd 5"}));
    Frame();
    EXPECT_EQ(ItemIds(), (std::vector<int32_t>{1, 3}));

    // The same window again: 5 is no newer than the last one, nothing goes.
    Feed("cacheb item 5");
    Item(1, 9);
    Feed("cachee item 5");
    EXPECT_EQ(m_Trace.Take(),
              (std::vector<std::string>{"CacheItemBegin 5", "ItemChanged 1", "CacheItemEnd 5"}));
    EXPECT_EQ(ItemIds(), (std::vector<int32_t>{1, 3}));

    // An item added during the window stays.
    Feed("cacheb item 6");
    Item(4, 9);
    Item(3, 9);
    Feed("cachee item 6");
    Frame();
    EXPECT_EQ(ItemIds(), (std::vector<int32_t>{3, 4}));
}

TEST_F(RoomSessionData, UserWindowAndBadWindows)
{
    for (int32_t id : {5, 6, 7}) User(id, "u" + std::to_string(id));
    m_Trace.Take();
    Feed("cacheb user 1");
    User(6, "u6");
    Feed("cachee user 0");
    const std::vector<std::string> events = m_Trace.Take();
    EXPECT_EQ(std::count(events.begin(), events.end(), "UserRemoved 5"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "UserRemoved 7"), 1);
    Frame();
    ASSERT_EQ(m_Room->ChatSceneController_GetUsers()->Node_GetNumOfChildren(), 1);
    EXPECT_NE(m_Room->ChatSceneController_GetUser(6), nullptr);

    Feed("cacheb foo 1");
    Feed("cachee bar 1");
    EXPECT_TRUE(Logged("unhandled type: foo"));
    EXPECT_TRUE(Logged("unhandled type: bar"));
    // "cachee" without a "cacheb": the lists hold nothing to drop.
    Feed("cachee item 9");
    Feed("cachee user 9");
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"CacheItemEnd 9"}));
    EXPECT_NE(m_Room->ChatSceneController_GetUser(6), nullptr);
}
