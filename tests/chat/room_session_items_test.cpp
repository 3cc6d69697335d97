// The room's items: the placement JSON of the item lines, the counts, the forwarded-line test of
// the "tunnelscene" features, the placement and pick-up lines, and the room rights with the scene
// services' answers built on them.
#include "chat/room_session_world.h"

#include "scene/sgs_scene_services.h"

#include <cmath>

namespace
{
// Feeds item, user and rights lines to an entered room and checks what the session derives from
// them: placements, counts, permission answers and the lines it queues for the server. The session
// acts as user 5 in a room owned by user 8, and most answers depend on who owns an item and
// whether "de" marks it as a decoration. Queued() hands over the waiting lines and empties the
// queue, so each check sees just what was sent since the one before.
class RoomSessionItems : public RoomSessionWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RoomSessionWorld::SetUp());
        EnterRoom();
    }
    // The three ids differ so that own items, the room owner's items and those of others can be
    // told apart; each group has its own rights.
    static constexpr int32_t kOwn = 5;
    static constexpr int32_t kRoomOwner = 8;
    static constexpr int32_t kOther = 9;
    // The tolerance is smaller than one step of the "H" forms, 1/65536 or about 0.000015, so a
    // value one step off fails.
    static void Near(const MAT_Vector3& a, const MAT_Vector3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR(a.y, b.y, 1e-5f);
        EXPECT_NEAR(a.z, b.z, 1e-5f);
    }
};
} // namespace

TEST_F(RoomSessionItems, PlacementTexts)
{
    struct Case
    {
        const char* data;
        MAT_Vector3 position, angles;
        bool quaternion;
        MAT_Quaternion q;
        // The expected return value. It is false just for text that is no JSON; members of a wrong
        // type still count as readable and leave zeros.
        bool readable;
    };
    // "rot" is in degrees and the angles are in radians: 90 becomes about 1.5708. The scalar "rY"
    // is in hundredths of a radian instead, 314 giving 3.14.
    const float rad = 1.0f / 57.29578f;
    // Plain positions are hundredths, the "H" and "Q" forms are 65536ths: 150 gives 1.5 and 32768
    // gives 0.5. Where several forms are present the finer one wins: "posH" over "pos", "rotH"
    // over "rot", and "rotQ" over "rotH", which leaves the angles at zero. In an array true counts
    // as 1 and 1.5 as 0. Two numbers are enough for a position, one is not, and a number given as
    // a string is not read.
    const Case cases[] = {
        {R"({"pX": 150, "pY": 0, "pZ": -20, "rX": 0, "rY": 314, "rZ": 0})", {1.5f, 0, -0.2f}, {0, 3.14f, 0}, false, {}, true},
        // The scalar form also at x = 0: y, z and the rotation stay.
        {R"({"pX": 0, "pY": 250, "pZ": -20, "rX": 0, "rY": 314, "rZ": 0})", {0, 2.5f, -0.2f}, {0, 3.14f, 0}, false, {}, true},
        {R"({"pos": [100, 0, 0], "posH": [32768, 0, 0]})", {0.5f, 0, 0}, {0, 0, 0}, false, {}, true},
        {R"({"pos": [100, 200, 300], "rot": [90, 0, 180]})", {1, 2, 3}, {90 * rad, 0, 180 * rad}, false, {}, true},
        {R"({"rotH": [65536, 32768, 0], "rot": [90, 0, 0]})", {0, 0, 0}, {1, 0.5f, 0}, false, {}, true},
        {R"({"rotQ": [0, 0, 46341, 46341], "rotH": [65536, 0, 0]})", {0, 0, 0}, {0, 0, 0}, true,
         {0, 0, 46341 / 65536.0f, 46341 / 65536.0f}, true},
        {R"({"pos": [true, false, 1.5]})", {0.01f, 0, 0}, {0, 0, 0}, false, {}, true},
        {R"({"pos": [100], "pX": "7"})", {0, 0, 0}, {0, 0, 0}, false, {}, true},
        {R"({"pos": [300, 100]})", {3, 1, 0}, {0, 0, 0}, false, {}, true},
        {"not json", {0, 0, 0}, {0, 0, 0}, false, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.data);
        SGD_ChatSceneController::Placement p;
        EXPECT_EQ(SGD_ChatSceneController::ChatSceneController_ReadPlacement(W(c.data), p), c.readable);
        Near(p.position, c.position);
        Near(p.angles, c.angles);
        EXPECT_EQ(p.hasQuaternion, c.quaternion);
        // Without the flag the quaternion carries no meaning, and those cases leave q at its
        // default.
        if (c.quaternion)
        {
            EXPECT_NEAR(p.quaternion.w, c.q.w, 1e-5f);
        }
    }

    // Through the item line: an unreadable text logs and places at zero.
    RoomText data(u"garbage");
    ANW_QuoteString(data);
    Item(40, kOwn, "data=" + U8(data));
    EXPECT_TRUE(Logged("could not read JSN_Json data"));
    ASSERT_NE(m_Room->ChatSceneController_GetItem(40), nullptr);
    Near(m_Room->ChatSceneController_GetItem(40)->m_Transform.origin, {0, 0, 0});
    // A second line for the same id moves the item already in the room, and the rotation keys may
    // be absent.
    RoomText moved(u"{\"pX\":150,\"pY\":0,\"pZ\":-20}");
    ANW_QuoteString(moved);
    Item(40, kOwn, "data=" + U8(moved));
    Near(m_Room->ChatSceneController_GetItem(40)->m_Transform.origin, {1.5f, 0, -0.2f});
}

TEST_F(RoomSessionItems, CountsAndFeatures)
{
    Item(1, kOwn);
    Item(2, kOther);
    Item(3, kOwn, "tt=floor");
    Item(4, kOwn, "tt=floor de=1");
    Item(5, kOther, "de=-3");
    // Item 1 is the one own item counted: floors 3 and 4 are left out. Over all owners item 2
    // joins it. Item 5 with de=-3 is in neither this count nor the decoration count.
    EXPECT_EQ(m_Room->ChatSceneController_GetItemCount(1), 1);
    EXPECT_EQ(m_Room->ChatSceneController_GetItemCount(0), 2);
    EXPECT_EQ(m_Room->ChatSceneController_GetDecoItemCount(), 1);
    EXPECT_EQ(m_Room->ChatSceneController_HasDecoFloor(), 1);
    EXPECT_EQ(m_Room->ChatSceneController_HasDecoBackground(), 0);
    Feed("itmd id=4");
    Feed("itmd id=2");
    // No item 77 exists, so this removal must leave the counts alone.
    Feed("itmd id=77");
    EXPECT_EQ(m_Room->ChatSceneController_GetItemCount(0), 1);
    EXPECT_EQ(m_Room->ChatSceneController_GetDecoItemCount(), 0);
    // Item 3 is still a floor here, but without de=1 it is no decoration floor.
    EXPECT_EQ(m_Room->ChatSceneController_HasDecoFloor(), 0);
    Feed("itmum id=1 menu=\"a|b\"");
    EXPECT_EQ(Narrow(m_Room->ChatSceneController_GetItem(1)->m_MenuText), "a|b");
    Feed("itmu tid=1");
    EXPECT_TRUE(Logged("CMD_ITEM_UPDATE ignored due to missing parameter"));

    // An item whose meta names a feature of the "itmu" entry is forwarded.
    struct Forward : SGD_ChatSceneController
    {
        void OnEventTunnelMessage(const Text& line) override { forwarded.push_back(U8(line)); }
        std::vector<std::string> forwarded;
    };
    // Built with new and not by the factory, so its name, its entry in the live list and its
    // "items" child are set up by hand.
    Forward* forward = new Forward();
    forward->Node_SetName(u"forward");
    Factory()->m_Live.ListDLL_AppendNode(&forward->m_ListLink);
    m_Holder->Node_ChildAttach(forward);
    forward->Node_ChildAttach(Factory()->Node_Create(u"dab_node", u"items", 0));
    // Commas separate the entries, a colon follows the command and bars separate its features. An
    // "itmd" line carries no meta, so whether it is forwarded depends on the item stored before: 9
    // has "pet", 10 does not.
    forward->Marshaler_SetFeatureList(RoomText(u"itmu:pet|npc,itmd:pet"));
    RoomText meta(u"{\"pet\":{\"kind\":1}}");
    ANW_QuoteString(meta);
    forward->ProcessMessage(W("itmu id=9 oid=5 meta=" + U8(meta)));
    forward->ProcessMessage(W("itmu id=10 oid=5 meta=\"{}\""));
    forward->ProcessMessage(W("itmd id=10"));
    forward->ProcessMessage(W("itmd id=9"));
    ASSERT_EQ(forward->forwarded.size(), 2u);
    EXPECT_EQ(forward->forwarded[0].rfind("itmu id=9", 0), 0u);
    EXPECT_EQ(forward->forwarded[1], "itmd id=9");
}

TEST_F(RoomSessionItems, PlacementAndPickLines)
{
    Item(1, kOwn);
    Item(2, kOwn, "de=1");
    // Values go out as 65536ths: 1.25 becomes 81920 and 3 becomes 196608. The tiny -0.00001 is
    // -0.655 steps and is sent as -1, so the scaling does not simply cut off the fraction.
    m_Room->ChatSceneController_PutItem(1, 1.25f, -0.00001f, 0.0f, 0.0f, 0.0f, 3.0f);
    EXPECT_EQ(Join(Queued()), "put 1 \"{\\\"posH\\\":[81920,-1,0],\\\"rotH\\\":[0,0,196608]}\"");
    m_Room->ChatSceneController_MoveItem(1, 0.5f, 0, 0, 0, 0, 0);
    m_Room->ChatSceneController_PickItem(1);
    EXPECT_EQ(Join(Queued()), "itma 1 \"{\\\"posH\\\":[32768,0,0],\\\"rotH\\\":[0,0,0]}\" | pick 1");
    MAT_CoordinateSystem at = MAT_CoordinateSystem::GetStaticIdentity();
    at.origin = {1.0f, 2.0f, 0.0f};
    // A coordinate system is sent with its rotation as "rotQ", w last, so the identity is
    // 0,0,0,65536. The zero "rotH" beside it does no harm, as the reader prefers "rotQ".
    m_Room->ChatSceneController_MoveItemTo(1, at);
    EXPECT_EQ(Join(Queued()),
              "itma 1 \"{\\\"posH\\\":[65536,131072,0],\\\"rotQ\\\":[0,0,0,65536],\\\"rotH\\\":[0,0,0]}\"");

    // A decoration needs the own acg 1 or 5; items not in the room send nothing.
    m_Room->ChatSceneController_PickItem(2);
    m_Room->ChatSceneController_MoveItem(2, 0, 0, 0, 0, 0, 0);
    m_Room->ChatSceneController_PickItem(99);
    m_Room->ChatSceneController_MoveItem(99, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(Queued().empty());
    // The pick of item 2 that sent nothing above goes out once this line gives the own user acg 5.
    User(kOwn, "own", 0, 0, "acg=5");
    m_Room->ChatSceneController_PickItem(2);
    EXPECT_EQ(Join(Queued()), "pick 2");
}

TEST_F(RoomSessionItems, PickAllBackgroundsAndFloors)
{
    Item(1, kOwn);
    Item(2, kOther);
    Item(3, 0);
    Item(4, kOwn, "tt=background");
    Item(5, kOwn, "ta=Background-Scene-Beach");
    Item(6, kOther, "tt=background");
    Item(7, kOwn, "tt=floor");
    Item(8, kOwn, "tt=floor");
    // With 1 just the own items are picked, backgrounds and floors included. With 0 the items of
    // all owners go, which needs the own room. Item 3 with owner 0 is left in both cases.
    m_Room->ChatSceneController_PickAllItems(1);
    EXPECT_EQ(Join(Queued()), "pick 1 | pick 4 | pick 5 | pick 7 | pick 8");
    // Not the own room: refused.
    m_Room->ChatSceneController_PickAllItems(0);
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(Logged("user is not room's owner"));
    m_Room->ChatSceneController_SetUserId(kRoomOwner);
    m_Room->ChatSceneController_PickAllItems(0);
    EXPECT_EQ(Join(Queued()), "pick 1 | pick 2 | pick 4 | pick 5 | pick 6 | pick 7 | pick 8");
    // The own id must be back at 5 before the next calls, since they pick own items only:
    // background 6 belongs to user 9 and stays.
    m_Room->ChatSceneController_SetUserId(kOwn);

    // The argument is the one to keep. Item 5 has no "tt" and is recognised as a background by its
    // "ta" name.
    m_Room->ChatSceneController_PickOtherBackgrounds(4);
    EXPECT_EQ(Join(Queued()), "pick 5");
    m_Room->ChatSceneController_PickOtherFloors(8);
    EXPECT_EQ(Join(Queued()), "pick 7");
}

TEST_F(RoomSessionItems, RightsAndPermissionTests)
{
    using C = SGD_ChatSceneController;
    User(kOwn, "own");
    User(kOther, "other");
    // Names of rights are read without regard to case: "PUT" is 2 and "pick" is 4, together 6. The
    // unknown "x" is logged and skipped without spoiling the others, and "pm" becomes "putmax".
    Feed("sjob id=5 r=PUT,pick,x c=3 t=\"mods\" pm=40");
    EXPECT_EQ(Integer(u"permissions"), 6);
    EXPECT_EQ(Integer(u"putmax"), 40);
    EXPECT_EQ(std::count_if(m_Log.m_Lines.begin(), m_Log.m_Lines.end(),
                            [](const std::string& l) { return l.find("unrecognized permission") != std::string::npos; }),
              1);
    EXPECT_EQ(m_Trace.Take().back(), "PermissionsChanged");
    // Another user's rights are stored on the user only.
    Feed("sjob id=9 r=ban c=1 t=\"x\" pm=1");
    EXPECT_EQ(m_Room->ChatSceneController_GetUser(kOther)->m_RoomPermissions, 1);
    EXPECT_EQ(Integer(u"permissions"), 6);
    Feed("sjob id=77 r=ban c=1 t=x pm=1");
    EXPECT_TRUE(Logged("user data not found"));

    Item(1, kOwn);
    Item(2, kRoomOwner);
    Item(3, kOther);
    Item(4, 0);
    Item(5, 0, "de=1");
    struct Case
    {
        int32_t bits, item, link, move, pick;
    };
    // The plain rights cover own items, those ending in M the room owner's and those ending in O
    // everybody else's. MOD alone also allows linking an own item, while the room owner's item
    // needs LINKM. Item 4 belongs to nobody and can be picked up without any right, but not moved.
    // Item 5 is the same as a decoration: even all ten bits, 0x3FF, do not allow picking it up.
    // Item 99 is not in the room.
    const Case cases[] = {
        {C::PERMISSION_MOD, 1, 1, 1, 0},    {C::PERMISSION_PICK, 1, 0, 0, 1},  {C::PERMISSION_LINKM, 2, 1, 0, 0},
        {C::PERMISSION_MODM, 2, 0, 1, 0},   {C::PERMISSION_PICKM, 2, 0, 0, 1}, {C::PERMISSION_MOD, 2, 0, 0, 0},
        {C::PERMISSION_MODO, 3, 0, 1, 0},   {C::PERMISSION_PICKO, 3, 0, 0, 1}, {0x3FF & ~(C::PERMISSION_MODO | C::PERMISSION_PICKO), 3, 0, 0, 0},
        {0, 4, 0, 0, 1},                    {0x3FF, 5, 0, 1, 0},               {0x3FF, 99, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bits) + " item " + std::to_string(c.item));
        SetInteger(u"permissions", c.bits);
        EXPECT_EQ(m_Room->ChatSceneController_CanLinkItem(c.item), c.link);
        EXPECT_EQ(m_Room->ChatSceneController_CanMoveItem(c.item), c.move);
        EXPECT_EQ(m_Room->ChatSceneController_CanPickUpItem(c.item), c.pick);
    }
    // Edit permission: every right but "ban", "linkm" and "djm".
    for (int32_t bit = 0; bit < 10; ++bit)
    {
        // One right at a time, so that a right which must not count cannot hide behind another.
        SetInteger(u"permissions", 1 << bit);
        EXPECT_EQ(m_Room->ChatSceneController_HasEditPermission(), (bit == 0 || bit == 6 || bit == 7) ? 0 : 1) << bit;
    }
    // Outside a room every test says no.
    SetInteger(u"permissions", 0x3FF);
    // Item 4 could be picked up with no rights at all, so its refusal below comes from the missing
    // room alone.
    SetInteger(u"sceneid", -1);
    EXPECT_EQ(m_Room->ChatSceneController_CanMoveItem(1), 0);
    EXPECT_EQ(m_Room->ChatSceneController_CanPickUpItem(4), 0);
}

TEST_F(RoomSessionItems, SceneServicesAnswerFromTheRights)
{
    Item(1, kOwn);
    Item(2, kOwn, "tt=floor de=1");
    Feed("sjob id=5 r=put,mod c=0 t=\"\" pm=3");
    // The rights line is fed before and after the own user is known; the answers below are those
    // after the second one.
    User(kOwn, "own");
    Feed("sjob id=5 r=put,mod c=0 t=\"\" pm=3");
    EXPECT_EQ(SGD_ChatSceneController::ChatSceneController_HasEditPermissionOf(m_Room), 1);
    EXPECT_EQ(SGD_ChatSceneController::ChatSceneController_CanMoveItemOf(m_Room, 1), 1);
    EXPECT_EQ(SGD_ChatSceneController::ChatSceneController_CanMoveItemOf(m_Room, 3), 0);
    // The static forms take any node; the holder is no chat scene controller and gets a plain no.
    EXPECT_EQ(SGD_ChatSceneController::ChatSceneController_CanMoveItemOf(m_Holder, 1), 0);
    SGS_RoomDropAnswers answers;
    ASSERT_TRUE(SGD_ChatSceneController::ChatSceneController_GetDropAnswers(m_Room, answers));
    EXPECT_EQ(answers.permissions, SGD_ChatSceneController::PERMISSION_PUT | SGD_ChatSceneController::PERMISSION_MOD);
    // The decoration floor is not counted as an item, yet it sets hasFloorItem.
    EXPECT_EQ(answers.itemCount, 1);
    EXPECT_EQ(answers.putMax, 3);
    EXPECT_EQ(answers.ownRoom, 0);
    EXPECT_EQ(answers.hasFloorItem, 1);
    EXPECT_EQ(answers.hasBackgroundItem, 0);
    EXPECT_FALSE(SGD_ChatSceneController::ChatSceneController_GetDropAnswers(m_Holder, answers));
    // A new rights line replaces the old rights. If "put" and "mod" lingered, the edit permission
    // would still be granted.
    Feed("sjob id=5 r=ban,linkm,djm c=0 t=\"\" pm=3");
    EXPECT_EQ(SGD_ChatSceneController::ChatSceneController_HasEditPermissionOf(m_Room), 0);
}
