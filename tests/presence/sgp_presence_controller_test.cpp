// The presence client made from its definition in the program's database: the children its set-up
// makes from their templates, the typed accessors with their class tests, the reset at logout and
// the web requester's handlers connected through the presence layer's hooks.
#include "presence/presence_world.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_shop.h"
#include "presence/sgd_user.h"
#include "presence/sgd_user_info.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_buddy_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_room_list.h"
#include "presence/sgp_roster.h"

#include "application/src/application_main/sgb_web_requester.h"
#include "data/dab_value.h"
#include "support/presence_roles_stand_ins.h"

namespace
{
using Text = PresenceText;

// Each test gets its controller by path from the tree that the base class prepares, so the tests
// start with the client as the definition leaves it. Presence_SetupDataTree has not run yet; a
// test calls it when it wants the rest of the children.
class PresenceTree : public PresenceWorld
{
protected:
    void SetUp() override
    {
        // The base class goes first because Root() is searched on the next line. If the node is
        // missing or has another class, the fatal assertion ends SetUp and the test body is
        // skipped, so tests use m_Presence without checking it.
        PresenceWorld::SetUp();
        m_Presence = Root()->FindNode<SGP_PresenceController>(u"presence.presencecontroller");
        ASSERT_NE(m_Presence, nullptr);
    }
    void TearDown() override
    {
        TST_ClearPresenceStandIns();
        PresenceWorld::TearDown();
    }
    // A node of the class made by name and attached below the parent.
    DAB_Node* Attach(DAB_Node* parent, const char16_t* cls, const char16_t* name)
    {
        // The class is chosen by its registered name at run time and the result is a plain
        // DAB_Node. A caller may static_cast it to the type it named here.
        DAB_Node* node = Factory()->Node_Create(MOS_StringTemp(cls), MOS_StringTemp(name), 0);
        parent->Node_ChildAttach(node);
        return node;
    }
    // The child is looked up anew on every call, so a check after a reset sees the node that is
    // there now. A missing name gives null, which the tests rely on when they ask whether a list
    // exists.
    DAB_Node* List(const char16_t* name) { return m_Presence->Node_GetChild(MOS_StringTemp(name), 0); }
    SGP_PresenceController* m_Presence = nullptr;
};
} // namespace

TEST_F(PresenceTree, SetupMakesTheChildrenFromTheirTemplates)
{
    // The definition brings the keyed lists and the address texts; nobody is signed in yet.
    for (const char16_t* name :
         {u"avatarlist", u"avatarvisuals", u"userinfos", u"userinfos2", u"notifications", u"pokes",
          u"invitations", u"randomchats", u"objecttemplates"})
        EXPECT_NE(List(name), nullptr) << Narrow(name);
    EXPECT_NE(m_Presence->FindNode<DAB_String>(u"address"), nullptr);
    EXPECT_NE(m_Presence->FindNode<DAB_String>(u"port"), nullptr);
    // The user is not part of the definition: it appears when Presence_SetupDataTree runs below.
    EXPECT_EQ(m_Presence->Presence_GetUser(), nullptr);

    // A roster the definition already holds is kept.
    auto* roster = Make<SGP_Roster>(u"presence.template.roster", u"roster");
    // Make leaves the new node under m_Holder, so it is taken off there before the client becomes
    // its parent.
    m_Holder->Node_ChildDetach(roster);
    m_Presence->Node_ChildAttach(roster);
    m_Presence->Presence_SetupDataTree();
    // Comparing pointers shows that the set-up took the roster found under its name and did not
    // put a fresh one in its place.
    EXPECT_EQ(m_Presence->Presence_GetRoster(), roster);
    ASSERT_NE(m_Presence->Presence_GetUser(), nullptr);
    int32_t id = 5;
    // A user node exists by now, but a fresh user has the id -1, which counts as no number. The
    // accessor reports this through its return value; once the id is 12 it returns true and writes
    // 12 to the argument.
    EXPECT_FALSE(m_Presence->Presence_GetUserNumber(id));
    m_Presence->Presence_GetUser()->m_UserId = 12;
    EXPECT_TRUE(m_Presence->Presence_GetUserNumber(id));
    EXPECT_EQ(id, 12);
    ASSERT_NE(m_Presence->Presence_GetInventory(), nullptr);
    EXPECT_NE(m_Presence->Presence_GetInventory()->Node_GetChild(u"itemlist", 0), nullptr);
    ASSERT_NE(m_Presence->Presence_GetAnimationList(), nullptr);
    EXPECT_NE(m_Presence->Presence_GetAnimationList()->Node_GetChild(u"animlist", 0), nullptr);
    ASSERT_NE(m_Presence->Presence_GetRoomList(), nullptr);
    ASSERT_NE(m_Presence->Presence_GetRoomInfoList(), nullptr);
    // The two room lists may not share one node. The cast brings one side to the common base class
    // so that the pointers can be compared.
    EXPECT_NE(static_cast<DAB_Node*>(m_Presence->Presence_GetRoomInfoList()),
              m_Presence->Presence_GetRoomList());
    ASSERT_NE(m_Presence->Presence_GetPokeShop(), nullptr);
    // The poke shop stays at -1 after the set-up, while the preview shop below is given a header
    // of its own with id 0.
    EXPECT_EQ(m_Presence->Presence_GetPokeShop()->m_ShopId, -1);
    const SGD_Shop* preview = m_Presence->Presence_GetPreviewShop();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->m_ShopId, 0);
    EXPECT_EQ(Narrow(preview->m_Kind), "user");
    EXPECT_EQ(Narrow(preview->m_Name), "Cart");
    EXPECT_EQ(std::vector<int32_t>(preview->m_Values, preview->m_Values + 4),
              (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(m_Presence->Presence_GetAvatarList(), List(u"avatarlist"));
}

TEST_F(PresenceTree, AnExistingPreviewShopKeepsItsHeader)
{
    auto* preview = Make<SGD_Shop>(u"data.template.shop", u"previewshop");
    // Every header field differs from what the set-up writes into a new preview shop, so an
    // overwrite would show: the id would turn from 7 to 0 and the name from "Mine" to "Cart".
    preview->Shop_Set(7, Text(u"kind"), Text(u"Mine"), 1, 2, 3, 4);
    m_Holder->Node_ChildDetach(preview);
    m_Presence->Node_ChildAttach(preview);
    m_Presence->Presence_SetupDataTree();
    EXPECT_EQ(m_Presence->Presence_GetPreviewShop(), preview);
    EXPECT_EQ(preview->m_ShopId, 7);
    EXPECT_EQ(Narrow(preview->m_Name), "Mine");
}

TEST_F(PresenceTree, AccessorsAnswerOnlyNodesOfTheirClass)
{
    // Plain nodes take the names before the set-up runs. The accessors then find a child under the
    // right name but of the wrong class, and must answer null instead of casting it.
    for (const char16_t* name : {u"user", u"roster", u"inventory", u"animationlist", u"roomlist",
                                 u"roominfolist", u"pokeshop", u"previewshop"})
        Attach(m_Presence, u"dab_node", name);
    m_Presence->Presence_SetupDataTree();
    EXPECT_EQ(m_Presence->Presence_GetUser(), nullptr);
    EXPECT_EQ(m_Presence->Presence_GetRoster(), nullptr);
    EXPECT_EQ(m_Presence->Presence_GetInventory(), nullptr);
    EXPECT_EQ(m_Presence->Presence_GetAnimationList(), nullptr);
    EXPECT_EQ(m_Presence->Presence_GetRoomList(), nullptr);
    EXPECT_EQ(m_Presence->Presence_GetRoomInfoList(), nullptr);
    EXPECT_EQ(m_Presence->Presence_GetPokeShop(), nullptr);
    EXPECT_EQ(m_Presence->Presence_GetPreviewShop(), nullptr);
    int32_t id = 0;
    // With no user of the right class there is no number to read, so the call returns false.
    EXPECT_FALSE(m_Presence->Presence_GetUserNumber(id));

    // Visuals and user infos are keyed by the decimal id as node name. Id 7 finds a node of the
    // right class, 8 finds a plain node, and 9 finds none; the last two both give null.
    Attach(List(u"avatarvisuals"), u"SGD_Visual", u"7");
    Attach(List(u"avatarvisuals"), u"dab_node", u"8");
    Attach(List(u"userinfos2"), u"SGD_UserInfo", u"7");
    Attach(List(u"userinfos2"), u"dab_node", u"8");
    // "Ann\u00e9" in UTF-8 is 41 6E 6E C3 A9.
    Attach(List(u"userinfos"), u"SGD_UserInfo", u"QW5uw6k=");
    Attach(List(u"randomchats"), u"SGP_RandomChat", u"0");
    Attach(List(u"randomchats"), u"dab_node", u"1");
    EXPECT_NE(m_Presence->Presence_GetAvatarVisual(7), nullptr);
    EXPECT_EQ(m_Presence->Presence_GetAvatarVisual(8), nullptr);
    EXPECT_EQ(m_Presence->Presence_GetAvatarVisual(9), nullptr);
    EXPECT_NE(m_Presence->Presence_GetUserInfoById(7), nullptr);
    EXPECT_EQ(m_Presence->Presence_GetUserInfoById(8), nullptr);
    // The node name is the Base64 form of the name's UTF-8 bytes: 41 6E 6E gives "QW5u" and C3 A9
    // gives "w6k=". The caller passes the readable name and the accessor does the encoding.
    EXPECT_NE(m_Presence->Presence_GetUserInfoByName(Text(u"Ann\u00e9")), nullptr);
    // Case is not folded: a small "a" is byte 61, so the key becomes "YW5uw6k=" and no node has
    // that name.
    EXPECT_EQ(m_Presence->Presence_GetUserInfoByName(Text(u"ann\u00e9")), nullptr);
    EXPECT_NE(m_Presence->Presence_GetRandomChat(0), nullptr);
    EXPECT_EQ(m_Presence->Presence_GetRandomChat(1), nullptr);
}

TEST_F(PresenceTree, ObjectTemplatesAreFoundByKindAndId)
{
    DAB_Node* templates = List(u"objecttemplates");
    // The node name is a prefix for the kind followed by the decimal id, sign included, so 42 can
    // stand for an item and an animation at once and room -3 becomes "room-3". The casts hold
    // because Attach made the nodes with this class name.
    auto* item = static_cast<SGD_ObjectTemplate*>(Attach(templates, u"SGD_ObjectTemplate", u"item42"));
    auto* anim = static_cast<SGD_ObjectTemplate*>(Attach(templates, u"SGD_ObjectTemplate", u"anim42"));
    auto* room = static_cast<SGD_ObjectTemplate*>(Attach(templates, u"SGD_ObjectTemplate", u"room-3"));
    Attach(templates, u"dab_node", u"item43");
    EXPECT_EQ(m_Presence->Presence_GetObjectTemplate(ANW_Connection_Presence::TEMPLATE_ITEM, 42), item);
    EXPECT_EQ(m_Presence->Presence_GetObjectTemplate(ANW_Connection_Presence::TEMPLATE_ANIMATION, 42), anim);
    EXPECT_EQ(m_Presence->Presence_GetObjectTemplate(ANW_Connection_Presence::TEMPLATE_ROOM, -3), room);
    // "item43" exists but is a plain node, so the class test rejects it.
    EXPECT_EQ(m_Presence->Presence_GetObjectTemplate(ANW_Connection_Presence::TEMPLATE_ITEM, 43), nullptr);
    // The log must still be free of the message here: a node of the wrong class gives null
    // silently, and just the unknown kind 3 below is reported.
    EXPECT_FALSE(m_Log.Has("illegal template type"));
    EXPECT_EQ(m_Presence->Presence_GetObjectTemplate(3, 42), nullptr);
    EXPECT_TRUE(m_Log.Has("SGP_PresenceController::Presence_GetObjectTemplate() - illegal template type"));
}

TEST_F(PresenceTree, PreviewTemplatesComeNewestFirst)
{
    // The vector starts with one stale entry. It must come back empty even though no preview shop
    // exists before the set-up, so the call clears its output first.
    std::vector<SGD_ObjectTemplate*> out{nullptr};
    m_Presence->Presence_GetPreviewTemplates(out);
    EXPECT_TRUE(out.empty());
    m_Presence->Presence_SetupDataTree();
    DAB_Node* list = m_Presence->Presence_GetPreviewShop()->Node_GetChild(u"templatelist", 0);
    ASSERT_NE(list, nullptr);
    // The children are attached in the order 1, 2, 3. The result is 3, 1: the list is read from
    // its end, and the plain node "2" is left out.
    DAB_Node* first = Attach(list, u"SGD_ObjectTemplate", u"1");
    Attach(list, u"dab_node", u"2");
    DAB_Node* third = Attach(list, u"SGD_ObjectTemplate", u"3");
    m_Presence->Presence_GetPreviewTemplates(out);
    EXPECT_EQ(out, (std::vector<SGD_ObjectTemplate*>{static_cast<SGD_ObjectTemplate*>(third),
                                                     static_cast<SGD_ObjectTemplate*>(first)}));
}

TEST_F(PresenceTree, ResetEmptiesTheListsAndReplacesTheUser)
{
    m_Presence->Presence_SetupDataTree();
    // The old user is kept for a comparison of addresses after the reset and is not read again,
    // since the reset replaces that node.
    SGD_User* before = m_Presence->Presence_GetUser();
    before->m_UserId = 12;
    before->m_CreditsQX = 500;
    SGP_Roster* roster = m_Presence->Presence_GetRoster();
    // Unlike the user, the roster, inventory and animation list must survive as the same nodes
    // with their contents gone, so their pointers are kept and used again after the reset.
    SGP_Inventory* inventory = m_Presence->Presence_GetInventory();
    SGP_AnimationList* animations = m_Presence->Presence_GetAnimationList();
    roster->Roster_AddMutualBuddy(3, Text(u"ann"), Text(), Text());
    inventory->Inventory_UpdateItem(1, 5, Text(u"wear"), Text(u"a"), Text(u"n"), Text(u"hat"), 12, 0, 0,
                                    Text(), Text(), 0, 0, 0, 0, 0, 0, Text(), Text());
    animations->AnimationList_UpdateAnimation(31, 300, Text(u"anim-wave"), Text(u"Wave"), 2, 0);
    m_Presence->Presence_GetRoomList()->RoomList_UpdateRoom(200, 7, 3, u"Ann", u"Lobby", u"", u"", u"", 0, 0,
                                                            u"", 0, -1, -1, 0, -1, -1, 0, u"");
    m_Presence->Presence_GetPokeShop()->Shop_AddObjectTemplate(1, 9, 1, Text(u"a"), Text(u"n"), Text(),
                                                               Text(), 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0,
                                                               0, 0, 0, 0, Text(), 0, 0, 0, 0, Text());
    const char16_t* lists[] = {u"avatarlist", u"avatarvisuals", u"userinfos",   u"userinfos2",
                               u"pokes",      u"invitations",   u"randomchats", u"objecttemplates"};
    // A plain node is enough here, because the lists are to be emptied whatever class their
    // children have.
    for (const char16_t* name : lists) Attach(List(name), u"dab_node", u"1");
    // Without "notifications" the reset goes on with the next list.
    DAB_Node* notifications = List(u"notifications");
    Factory()->Factory_DeleteNode(&notifications, 0, 1);

    // Each field gets a value that differs from the one expected after the reset, so a field that
    // was left untouched shows up.
    m_Presence->m_Flags = 7;
    m_Presence->Marshaler_SetSessionKey(Text(u"key"));
    m_Presence->m_PurchaseCounter = 3;
    m_Presence->m_PendingPurchase = 4;
    m_Presence->m_PendingEquip = 5;
    m_Presence->m_NodeCounter = 6;
    m_Presence->m_InvitationCounter = 7;
    m_Presence->m_AutomaticPresenceState = 2;
    m_Presence->m_ConnectionName = Text(u"test");
    m_Presence->m_KeyPrefix = Text(u"abcd");
    m_Presence->m_LastTimeRequest = 77;
    m_Presence->OnEventHello(Text(), Text(), Text(), 123456);
    // The clock is read back after the hello instead of being assumed equal to 123456; what
    // matters is that the reset leaves it unchanged.
    const int64_t serverClock = m_Presence->m_ServerClock;
    m_Presence->FindNode<DAB_String>(u"address")->String_SetValue(Text(u"presence.test"), 0);
    m_Presence->FindNode<DAB_String>(u"port")->String_SetValue(Text(u"1864"), 0);

    m_Presence->Presence_ResetDataTree();
    Frame();

    SGD_User* after = m_Presence->Presence_GetUser();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    // The new user is back at -1, the state in which Presence_GetUserNumber returns false.
    EXPECT_EQ(after->m_UserId, -1);
    EXPECT_EQ(after->m_CreditsQX, 0);
    EXPECT_EQ(m_Presence->Presence_GetRoster(), roster);
    EXPECT_EQ(roster->Roster_GetBuddyList()->Node_GetNumOfChildren(), 0);
    EXPECT_EQ(m_Presence->Presence_GetInventory(), inventory);
    EXPECT_EQ(inventory->Inventory_FindItem(1), nullptr);
    EXPECT_EQ(m_Presence->Presence_GetAnimationList(), animations);
    EXPECT_EQ(animations->AnimationList_FindAnimation(31), nullptr);
    EXPECT_EQ(m_Presence->Presence_GetRoomList()->RoomList_FindRoom(200), nullptr);
    EXPECT_EQ(m_Presence->Presence_GetPokeShop()->Node_GetChild(u"templatelist", 0)->Node_GetNumOfChildren(),
              0);
    for (const char16_t* name : lists)
    {
        // The list itself must remain, with no children. The fatal check protects the next line,
        // which calls through the pointer.
        ASSERT_NE(List(name), nullptr) << Narrow(name);
        EXPECT_EQ(List(name)->Node_GetNumOfChildren(), 0) << Narrow(name);
    }

    EXPECT_EQ(m_Presence->m_Flags, 0u);
    EXPECT_TRUE(m_Presence->Presence_GetSessionKey().StringMemory_IsEmpty());
    EXPECT_EQ(m_Presence->m_PurchaseCounter, 0);
    EXPECT_EQ(m_Presence->m_PendingPurchase, 0u);
    EXPECT_EQ(m_Presence->m_PendingEquip, 0);
    EXPECT_EQ(m_Presence->m_NodeCounter, 0);
    EXPECT_EQ(m_Presence->m_InvitationCounter, 0);
    // This field goes back to -1, not to 0 like the counters above.
    EXPECT_EQ(m_Presence->m_AutomaticPresenceState, -1);
    // From here on come the values that outlive a logout: connection name, key prefix, time
    // stamps, address and port.
    EXPECT_EQ(Narrow(m_Presence->m_ConnectionName), "test");
    EXPECT_EQ(Narrow(m_Presence->m_KeyPrefix), "abcd");
    EXPECT_EQ(m_Presence->m_LastTimeRequest, 77);
    EXPECT_EQ(m_Presence->m_ServerClock, serverClock);
    EXPECT_EQ(Narrow(m_Presence->FindNode<DAB_String>(u"address")->String_GetValue(0)), "presence.test");
    EXPECT_EQ(Narrow(m_Presence->FindNode<DAB_String>(u"port")->String_GetValue(0)), "1864");

    // The set-up clears what the reset keeps.
    m_Presence->Presence_SetupDataTree();
    EXPECT_TRUE(m_Presence->m_ConnectionName.StringMemory_IsEmpty());
    // The set-up puts the time fields at INT64_MAX, not 0, so code that compares or subtracts them
    // must allow for this value.
    EXPECT_EQ(m_Presence->m_LastTimeRequest, INT64_MAX);
    EXPECT_EQ(m_Presence->m_ServerClock, INT64_MAX);
    EXPECT_EQ(m_Presence->m_LocalClockAtSync, INT64_MAX);
}

TEST_F(PresenceTree, WebRequesterHandlersAreConnectedOnceThroughTheHooks)
{
    auto* requester = static_cast<SGB_WebRequester*>(Attach(m_Holder, u"SGB_WebRequester", u"webrequester"));
    ASSERT_NE(requester, nullptr);
    // Without the requester in the hooks nothing is connected.
    m_Presence->Presence_SetupDataTree();
    // The requester is already in the tree, yet nothing is connected: the set-up goes by the hooks
    // and does not search for the node.
    EXPECT_EQ(requester->CacheAssetDataReceived.Event_GetHandlerCount(), 0);
    EXPECT_EQ(requester->CacheAssetDataFailed.Event_GetHandlerCount(), 0);
    EXPECT_EQ(requester->ItemBuyReceived.Event_GetHandlerCount(), 0);

    // This is a reference to shared state, so the changes are seen by the presence code at once
    // and last until TearDown clears them.
    TST_PresenceWeb& services = TST_GetPresenceWeb();
    services.webRequester = requester;
    // The hooks point at the requester's own events, which is why the handler counts can be read
    // from the requester.
    services.events.cacheAssetDataReceived = &requester->CacheAssetDataReceived;
    services.events.cacheAssetDataFailed = &requester->CacheAssetDataFailed;
    services.events.itemBuyReceived = &requester->ItemBuyReceived;
    m_Presence->Presence_SetupDataTree();
    // The second set-up must not add its handlers again. Otherwise each count would be 2 and one
    // failure would be handled twice.
    m_Presence->Presence_SetupDataTree();
    EXPECT_EQ(requester->CacheAssetDataReceived.Event_GetHandlerCount(), 1);
    EXPECT_EQ(requester->CacheAssetDataFailed.Event_GetHandlerCount(), 1);
    EXPECT_EQ(requester->ItemBuyReceived.Event_GetHandlerCount(), 1);

    // The failure reaches the client: an asset-cache transfer ends with nothing.
    m_Trace.Watch(m_Presence->CacheEnd, m_Presence, "CacheEnd");
    requester->CacheAssetDataFailed.Event_Fire(Text(u"down"));
    // The exact match with a single entry also shows that one failure ends the transfer once, even
    // after two set-ups.
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"CacheEnd 3 0"}));
}

TEST_F(PresenceTree, TheChatStoreIsMadeThroughItsRoleAtTheSetup)
{
    // The lambda below captures this counter by reference, so it is declared before the store and
    // outlives it.
    int made = 0;
    TST_ChatStore store;
    // The callback must be in place before the set-up, which is what calls it. The store is not
    // handed to the client here; the client reaches it through its role.
    store.create = [&] { ++made; };
    m_Presence->Presence_SetupDataTree();
    EXPECT_EQ(made, 1);
}
