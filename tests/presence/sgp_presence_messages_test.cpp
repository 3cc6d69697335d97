// The presence client's message handlers, fed through the real dispatcher on the in-memory line
// transport, with the program's templates and the list nodes of its definition: roster and users,
// cache transfers, the inventory and object templates, purchases and gifts, buddies in rooms,
// observing, room lists, notifications, invitations, pokes, random chat and hostile lines.
#include "presence/presence_world.h"
#include "presence/sgd_avatar.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_poke.h"
#include "presence/sgd_shop.h"
#include "presence/sgd_user.h"
#include "presence/sgd_user_info.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_room_list.h"
#include "presence/sgp_roster.h"

#include "asset/sga_animation_converter.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_file_hosts.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_skeleton_modifier.h"
#include "data/dab_value.h"
#include "protocol/connection_test_support.h"
#include "support/presence_roles_stand_ins.h"

#include <functional>

namespace
{
using Text = PresenceText;
using Client = Queued<SGP_PresenceController>;

// A line fed to the client, and what it must cause: the watched events in firing order, the
// lines queued and a log line that must appear (empty: none asked).
struct Step
{
    // Lines are in wire form: a message code, then either positional values such as "rosu 5 x 3 0"
    // or key=value pairs. Quotes hold values with blanks.
    std::string line;
    // Each entry is the event's watched name followed by its values, parted by blanks, so
    // "CacheBegin 1 12" is CacheBegin with 1 and 12. The whole list is compared, so an empty one
    // asserts that no watched event fired.
    std::vector<std::string> events;
    // Left out, this demands that the client queued nothing in reply; it does not mean the reply
    // goes unchecked.
    std::vector<std::string> sent = {};
    std::string log = {};
};

// Fixture holding one connected, logged-in client whose own user is 7. Tests feed it lines and
// then compare three records, the event trace, the queued lines and the log, with what they
// expect, before they look into the data nodes themselves.
class PresenceMessages : public PresenceWorld
{
protected:
    // The order matters: log switches and the interface recorder are in place before the client is
    // made, the options node before the data tree is set up, and the own user exists only after
    // that setup. The events are watched last, so nothing from the setup shows up in a test's
    // first comparison.
    void SetUp() override
    {
        PresenceWorld::SetUp();
        m_Switches.m_Values["-SGP_PresenceController"] = "t,w,e,d";
        // The switch source is swapped in just long enough for the controller class to read its
        // switch, then the former source is put back. The log checks in the tests depend on these
        // switches.
        OS_LogSwitchSource* switches = OS_SetLogSwitchSource(&m_Switches);
        SGP_PresenceController::GetStaticClass()->Class_ReadLogSwitch();
        OS_SetLogSwitchSource(switches);
        ConnectionLogSwitches();
        // The services are global and now point into this fixture, which is why TearDown resets
        // them. The recorder collects calls such as "SelectSmileyPack 601".
        SGA_GetAssetServices().interfaceController = &m_Ui;
        // The transport factory ignores the address and port it gets and hands out an in-memory
        // line transport, so the connect call below opens no network connection.
        m_Client = std::make_unique<Client>(
            [](const Text&, uint16_t)
            { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::make_unique<FakeLineTransport>()); });
        // The client comes from make_unique and not from the factory, so it is linked into the
        // factory's live list by hand. TearDown relies on this when it passes the client to
        // Factory_DeleteNode like another node.
        Factory()->m_Live.ListDLL_AppendNode(&m_Client->m_ListLink);
        AdoptPresenceDefinition(m_Client.get());
        m_Options = Make<SGD_Options>(u"data.template.options", u"options");
        ASSERT_NE(m_Options, nullptr);
        // The lambda reads m_Options through this at each call, so it must not be called once the
        // fixture is gone.
        TST_GetPresenceHost().options = [this] { return m_Options; };
        m_Client->Presence_SetupDataTree();
        SGD_User* own = m_Client->Presence_GetUser();
        ASSERT_NE(own, nullptr);
        // Many tests lean on this number: id=7, oid=7 or tid=7 in a line means the own user, while
        // 8 and 9 are other people.
        own->m_UserId = 7;
        own->m_Name = Text(u"ann");
        m_Client->Marshaler_Connect(Text(u"presence.test"), Text(u"1864"), 0);
        // The state is set directly, so no login exchange has to be fed before the lines under
        // test.
        m_Client->m_LoggedIn = 1;
        WatchClient();
    }
    void TearDown() override
    {
        DAB_Node* node = m_Client.get();
        // The factory is told to delete the node and a frame is run before the unique_ptr frees
        // the memory. Freeing it first would leave the factory's live list with a dangling link.
        Factory()->Factory_DeleteNode(&node, 1, 0);
        Frame();
        m_Client.reset();
        // m_Assets is set only by StartAssets, so tests that never started the asset controller
        // skip the converter and modifier singletons.
        if (m_Assets)
        {
            SGA_AnimationConverter::GetInstance()->AnimationConverter_DeleteJobs();
            SGA_SkeletonModifier::GetInstance()->SkeletonModifier_DeleteJobs();
        }
        // Overwriting with a fresh value drops the pointers to m_Ui and m_Assets. Without it the
        // global would keep pointing at a destroyed fixture when the next test begins.
        SGA_GetAssetServices() = SGA_AssetServices();
        TST_ClearPresenceStandIns();
        PresenceWorld::TearDown();
    }

    // Run can see only the events listed here. The lists are split by event signature, because one
    // initializer list holds pointers of a single type. An event missing here would fire
    // unnoticed, even in steps that expect silence.
    void WatchClient()
    {
        C& c = *m_Client;
        for (auto [event, name] : std::initializer_list<std::pair<EVS_EventT<>*, const char*>>{
                 {&c.AvatarEntryReceived, "AvatarEntryReceived"},
                 {&c.RosterSyncCompleted, "RosterSyncCompleted"},
                 {&c.UserPresenceChanged, "UserPresenceChanged"},
                 {&c.RandomChatRequestSent, "RandomChatRequestSent"},
                 {&c.RandomChatRequestFailed, "RandomChatRequestFailed"},
                 {&c.RandomChatRequestReceived, "RandomChatRequestReceived"},
                 {&c.RandomChatRequestTimeout, "RandomChatRequestTimeout"}})
            m_Trace.Watch(*event, &c, name);
        for (auto [event, name] : std::initializer_list<std::pair<EVS_EventT<int32_t>*, const char*>>{
                 {&c.UserVisualChanged, "UserVisualChanged"},
                 {&c.BuddyPresenceChanged, "BuddyPresenceChanged"},
                 {&c.ObserveUserStart, "ObserveUserStart"},
                 {&c.ObserveUserEnd, "ObserveUserEnd"},
                 {&c.NotificationReceived, "NotificationReceived"},
                 {&c.PokeReceived, "PokeReceived"},
                 {&c.PurchasePending, "PurchasePending"},
                 {&c.RoomEnterAdvice, "RoomEnterAdvice"}})
            m_Trace.Watch(*event, &c, name);
        for (auto [event, name] : std::initializer_list<std::pair<EVS_EventT<int32_t, int32_t>*, const char*>>{
                 {&c.BuddyIgnoreStateChanged, "BuddyIgnoreStateChanged"},
                 {&c.CacheBegin, "CacheBegin"},
                 {&c.CacheEnd, "CacheEnd"}})
            m_Trace.Watch(*event, &c, name);
        m_Trace.Watch(c.RoomInvitationReceived, &c, "RoomInvitationReceived");
        m_Trace.Watch(c.RoomInvitationConfirmed, &c, "RoomInvitationConfirmed");
        m_Trace.Watch(c.PurchaseSuccess, &c, "PurchaseSuccess");
        // These events carry the template type, which appears in the trace as its number:
        // "GiveSuccess 1" for an item and "GiveForbidden 2" for a room.
        for (auto [event, name] : std::initializer_list<std::pair<EVS_EventT<T>*, const char*>>{
                 {&c.SaleSuccess, "SaleSuccess"},
                 {&c.GiveSuccess, "GiveSuccess"},
                 {&c.GiveFailure, "GiveFailure"},
                 {&c.GiveForbidden, "GiveForbidden"}})
            m_Trace.Watch(*event, &c, name);
        m_Trace.Watch(c.AssetCacheData, &c, "AssetCacheData");
        m_Trace.Watch(c.AssetHostSet, &c, "AssetHostSet");
    }

    // Feeds the steps in order, each checked on its own.
    void Run(const std::vector<Step>& steps, const std::function<void(size_t)>& check = nullptr)
    {
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const Step& s = steps[i];
            SCOPED_TRACE(s.line);
            // Clearing per step keeps a log line of an earlier step from satisfying a later one.
            m_Log.m_Lines.clear();
            Feed(s.line);
            EXPECT_EQ(m_Trace.Take(), s.events);
            EXPECT_EQ(m_Client->Queue_Take(), s.sent);
            // The wanted text may be just a part of the logged line: "unhandled type: Pokes" is
            // enough without the method name in front.
            if (!s.log.empty())
            {
                EXPECT_TRUE(m_Log.Has(s.log)) << Join(m_Log.m_Lines);
            }
            // The callback gets the index of the step just checked, so a test can look at state
            // between two lines and not only after the last one.
            if (check) check(i);
        }
    }
    // Hands the line straight to the client's message entry and checks nothing. Events and replies
    // it causes stay in the trace and the queue until the next Take, so a Run that follows may
    // have to be preceded by one.
    void Feed(const std::string& line) { m_Client->ProcessMessage(W(line)); }

    SGD_User* Buddy(int32_t id) { return SGP_Roster::Roster_FindBuddy(m_Client->Presence_GetRoster(), id); }
    // Goes to the roster directly instead of through a "rosu" line, and raises none of the watched
    // events. The third argument ends up in m_Relation and the fourth in m_ReverseRelation; the
    // defaults 1 and 1 give a mutual buddy.
    SGD_User* AddBuddy(int32_t id, const char16_t* name, int32_t fstate = 1, int32_t tstate = 1)
    {
        m_Client->Presence_GetRoster()->Roster_UpdateBuddy(id, Text(name), fstate, tstate, Text());
        return Buddy(id);
    }
    DAB_Node* List(const char16_t* name) { return m_Client->FindNode<DAB_Node>(MOS_StringTemp(name)); }
    template <class N> N* Record(const char16_t* path) { return m_Client->FindNode<N>(MOS_StringTemp(path)); }
    // Every item gets the asset name "asset-x", which the gift test finds again as the picture of
    // an item without an image. The second number is derived from the first: item 601 is given
    // 701.
    SGD_Object* AddItem(int32_t id, const char16_t* kind, const char16_t* name, const char16_t* image,
                        const char16_t* templateMeta = u"")
    {
        m_Client->Presence_GetInventory()->Inventory_UpdateItem(id, 100 + id, Text(kind), Text(u"asset-x"), Text(name),
                                                                Text(), 7, 0, 0, Text(), Text(templateMeta), -1, 0, 0,
                                                                0, 0, 0, Text(), Text(image));
        return m_Client->Presence_GetInventory()->Inventory_FindItem(id);
    }
    // The real asset controller of the program's database, for thumbnail addresses.
    void StartAssets()
    {
        SGA_AssetServices& assets = SGA_GetAssetServices();
        assets.dataBase = DataBase();
        m_Assets = Root()->FindNode<SGA_AssetController>(u"asset.assetcontroller");
        // A failed ASSERT in a helper leaves only the helper. The test calling it would run on,
        // with m_Assets still null.
        ASSERT_NE(m_Assets, nullptr);
        assets.assetController = m_Assets;
        m_Assets->AssetController_Start();
    }

    using C = SGP_PresenceController;
    using T = ANW_Connection_Presence::TEMPLATE_TYPE;
    UiRecorder m_Ui;
    // A plain pointer to a node of the data tree; the fixture does not delete it.
    SGD_Options* m_Options = nullptr;
    SGA_AssetController* m_Assets = nullptr;
    // Released by hand in TearDown, between other steps, and not by the destructor.
    std::unique_ptr<Client> m_Client;
};
} // namespace

// ---- roster and users ----

TEST_F(PresenceMessages, RosterUpdatesAddRemoveAndTellTheIgnoreState)
{
    // The second event value is 1 for relation 3 and 0 for the others used here. Removal, with
    // both relations 0, is announced as 0 as well, even for user 6 who was never in the roster.
    Run({{"rosu 5 x 3 0", {"BuddyIgnoreStateChanged 5 1"}},
         {"rosu 6 y 0 0", {"BuddyIgnoreStateChanged 6 0"}},
         {"rosu 5 x 1 1 \"Ex Ample\"", {"BuddyIgnoreStateChanged 5 0"}},
         {"rosu 5 x 0 0", {"BuddyIgnoreStateChanged 5 0"}},
         {"sync 1", {"RosterSyncCompleted"}},
         {"sync2 9", {"RosterSyncCompleted"}}},
        [&](size_t i)
        {
            // The unknown 6 removes nothing; the last "rosu" removes 5.
            EXPECT_EQ(Buddy(5) != nullptr, i < 3) << i;
            // Both relations in the line for 6 are 0, so it must not create an entry just to
            // remove it.
            EXPECT_EQ(Buddy(6), nullptr);
            if (i == 0)
            {
                EXPECT_EQ(Buddy(5)->m_Relation, 3);
            }
            if (i == 2)
            {
                EXPECT_EQ(U8(Buddy(5)->m_DisplayName), "Ex Ample");
            }
        });
}

TEST_F(PresenceMessages, UserUpdatesReachTheOwnUserOrTheBuddyButNeverABuddysCredits)
{
    // The unequal relations 1 and 2 are chosen on purpose: the line for 8 carries no fstate or
    // tstate, and the checks below show that the missing keys leave both values as they were, not
    // reset to 0.
    SGD_User* bob = AddBuddy(8, u"bob", 1, 2);
    Run({// The own user takes its credits; relations 0 leave the roster alone.
         {"usru id=7 n=ann qx=150 qz=25 m=\"hello\\nthere\" fstate=0 tstate=0", {}},
         {"usru id=8 n=bob qx=999 qz=999 c=de xpl=4", {}},
         // A relation makes the user a buddy first.
         {"usru id=9 n=cleo fstate=1 tstate=1 g=1", {"BuddyIgnoreStateChanged 9 0"}}});
    const SGD_User* own = m_Client->Presence_GetUser();
    EXPECT_EQ(own->m_CreditsQX, 150);
    EXPECT_EQ(own->m_CreditsQZ, 25);
    // The line for 8 did carry 999 for both credits. Its country and level are taken over from the
    // same line, so the credits are skipped one by one and the line as a whole is not refused.
    EXPECT_EQ(bob->m_CreditsQX, 0);
    EXPECT_EQ(bob->m_CreditsQZ, 0);
    EXPECT_EQ(U8(bob->m_Country), "de");
    EXPECT_EQ(bob->m_Level, 4);
    EXPECT_EQ(bob->m_Relation, 1);
    EXPECT_EQ(bob->m_ReverseRelation, 2);
    ASSERT_NE(Buddy(9), nullptr);
    EXPECT_EQ(Buddy(9)->m_Gender, 1);
}

TEST_F(PresenceMessages, BuddyStatesAnnounceComingOnlineAndReturningToOne)
{
    // The states run 0, 2, 1, 2, 0, -1, 2, 2, 1. Going from 0 or -1 to 2 is announced, and so is
    // going from 2 to 1. Going from 1 back to 2, dropping to 0 or -1, and repeating 2 are silent.
    const std::vector<Step> steps = {
        // Unknown: added as a mutual buddy, then given the state.
        {"stat id=8 stat=0 name=bob img=http://img/8", {}},
        {"stat id=8 stat=2", {"BuddyPresenceChanged 8"}},
        {"stat id=8 stat=1", {"BuddyPresenceChanged 8"}},
        {"stat id=8 stat=2", {}},
        {"stat id=8 stat=0", {}},
        {"stat id=8 stat=-1", {}},
        {"stat id=8 stat=2", {"BuddyPresenceChanged 8"}},
        {"stat id=8 stat=2", {}},
        {"stat id=8 stat=1", {"BuddyPresenceChanged 8"}},
    };
    Run(steps);
    const SGD_User* bob = Buddy(8);
    ASSERT_NE(bob, nullptr);
    // Only the first line named the buddy and its picture. The eight later ones lack these keys
    // and must not wipe the values.
    EXPECT_EQ(U8(bob->m_Name), "bob");
    EXPECT_EQ(U8(bob->m_ImageURL), "http://img/8");
    EXPECT_EQ(bob->m_Relation, 1);
    EXPECT_EQ(bob->m_ReverseRelation, 1);
    EXPECT_EQ(bob->m_PresenceState, 1);
}

TEST_F(PresenceMessages, TheOwnStateIsRecordedAndAnnouncedEvenWhenUnchanged)
{
    SGD_User* own = m_Client->Presence_GetUser();
    // The user's own event fires on a real change only, and ahead of the client's event. The
    // second, equal line therefore leaves just UserPresenceChanged in the trace.
    m_Trace.Watch(own->PresenceStateChanged, own, "PresenceStateChanged");
    Run({{"stat id=7 stat=2", {"PresenceStateChanged", "UserPresenceChanged"}},
         {"stat id=7 stat=2", {"UserPresenceChanged"}}});
    EXPECT_EQ(own->m_PresenceState, 2);
    // The state is also written to the options, besides the user node.
    EXPECT_EQ(m_Options->Options_GetLastOnlineState(), 2);
}

TEST_F(PresenceMessages, OnlyTheReplyToThePendingEquipEndsIt)
{
    // Set by hand in place of a request. The reply with transaction 13 must leave it at 12.
    m_Client->m_PendingEquip = 12;
    Feed("equip trid=13 result=ok");
    EXPECT_EQ(m_Client->m_PendingEquip, 12);
    // The result word does not matter for ending the wait: a failed reply with the right
    // transaction clears it too, otherwise the client would stay stuck in a pending equip.
    Feed("equip trid=12 result=failed");
    EXPECT_EQ(m_Client->m_PendingEquip, 0);
}

TEST_F(PresenceMessages, AvatarEntriesAreMadeOrRefilled)
{
    Run({{"avau id=3 tid=300 ta=avatar-a tn=\"Anna A\" oid=7", {"AvatarEntryReceived"}},
         {"avau id=3 tid=301 ta=avatar-b tn=B oid=7", {"AvatarEntryReceived"}}});
    // The node is found by the avatar id, so the second line with id 3 overwrites the first
    // instead of adding a child. The template number moves from 300 to 301.
    EXPECT_EQ(List(u"avatarlist")->Node_GetNumOfChildren(), 1);
    const auto* avatar = Record<SGD_Avatar>(u"avatarlist.3");
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->m_AvatarId, 3);
    EXPECT_EQ(avatar->m_TemplateId, 301);
    EXPECT_EQ(U8(avatar->m_AssetName), "avatar-b");
    EXPECT_EQ(U8(avatar->m_Name), "B");
    EXPECT_EQ(avatar->m_OwnerId, 7);
}

TEST_F(PresenceMessages, VisualsSetTheAssetOnlyWhenItDiffers)
{
    Run({{"visu id=8 atn=body-a slots=hat=cap face=f1", {"UserVisualChanged 8"}}});
    SGD_Visual* visual = m_Client->Presence_GetAvatarVisual(8);
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->m_OwnerId, 8);
    EXPECT_EQ(U8(visual->Visual_GetAttachmentAsset(MOS_StringTemp(u"hat"))), "cap");
    EXPECT_EQ(U8(visual->m_FaceText), "f1");
    // The visual's own events can be watched only now, since the node was made by the first line.
    m_Trace.Watch(visual->VisualChanged, visual, "VisualChanged");
    m_Trace.Watch(visual->FaceChanged, visual, "FaceChanged");
    // The first line repeats the asset and the face but empties the slots, and neither of the
    // visual's events fires. The second changes both and raises both. UserVisualChanged comes each
    // time, after the visual's own events.
    Run({{"visu id=8 atn=body-a slots= face=f1", {"UserVisualChanged 8"}},
         {"visu id=8 atn=body-b slots= face=f2", {"VisualChanged", "FaceChanged", "UserVisualChanged 8"}}});
    EXPECT_EQ(U8(visual->m_AssetName), "body-b");
    EXPECT_EQ(U8(visual->Visual_GetAttachmentAsset(MOS_StringTemp(u"hat"))), "");
}

TEST_F(PresenceMessages, ProfilesFillTheNodesAskedForAndIdZeroIsNoResult)
{
    // The requests make the nodes that a later reply fills, one under the name and one under the
    // id. Without them a profile has nowhere to go, as the line for user 9 shows at the end.
    m_Client->Presence_RequestUserInfoByName(Text(u"bob"));
    m_Client->Presence_RequestUserInfoById(8);
    // Drops the request lines from the queue; otherwise the first Run step would find them and
    // fail its comparison of sent lines.
    m_Client->Queue_Take();
    SGD_UserInfo* byName = m_Client->Presence_GetUserInfoByName(Text(u"bob"));
    SGD_UserInfo* byId = m_Client->Presence_GetUserInfoById(8);
    ASSERT_NE(byName, nullptr);
    ASSERT_NE(byId, nullptr);
    const int32_t lists = List(u"userinfos")->Node_GetNumOfChildren() + List(u"userinfos2")->Node_GetNumOfChildren();
    Run({{"usri id=0 name=bob motto=nobody", {}, {}, "SGP_PresenceController::OnEventUserInfo() - illegal search result"}});
    // -1 marks a node that has not been answered. The result with id 0 carried the name asked for,
    // yet it must not touch the node.
    EXPECT_EQ(byName->m_UserId, -1);
    Run({{"usri id=8 name=bob motto=\"hi there\" gender=1 country=fr", {}}});
    // One reply fills both nodes, because it matches the one by name and the other by id.
    for (const SGD_UserInfo* info : {byName, byId})
    {
        EXPECT_EQ(info->m_UserId, 8);
        EXPECT_EQ(U8(info->m_Motto), "hi there");
        EXPECT_EQ(info->m_Gender, 1);
        EXPECT_EQ(U8(info->m_Country), "fr");
    }
    // Another user's profile makes no node.
    Feed("usri id=9 name=cleo");
    EXPECT_EQ(List(u"userinfos")->Node_GetNumOfChildren() + List(u"userinfos2")->Node_GetNumOfChildren(), lists);
}

// ---- transfers, inventory and templates ----

TEST_F(PresenceMessages, CacheTransfersFlagTheInventoryAndThePokeShop)
{
    const uint32_t pokes = SGP_PresenceController::FLAG_POKESHOP_COMPLETE;
    const uint32_t inventory = SGP_PresenceController::FLAG_INVENTORY_TRANSFER;
    // The poke flag starts set, so that the first line can be seen clearing it.
    m_Client->m_Flags = pokes;
    // The first event value stands for the type word: 0 inventory, 1 pokes, 2 send, 3 assets. The
    // words are matched by exact case, so "Pokes" is refused like "foo", with a log line and no
    // event.
    Run({{"cacheb pokes 12", {"CacheBegin 1 12"}},
         {"cachee pokes 12", {"CacheEnd 1 12"}},
         {"cacheb foo 3", {}, {}, "SGP_PresenceController::OnEventCacheBegin() - unhandled type: foo"},
         {"cachee Pokes 3", {}, {}, "unhandled type: Pokes"},
         {"cacheb inventory 3", {"CacheBegin 0 3"}, {}, "start receiving cached data. type = inventory"},
         {"cacheb send 1", {"CacheBegin 2 1"}},
         {"cachee assets 0", {"CacheEnd 3 0"}},
         {"cachee inventory 3", {"CacheEnd 0 3"}, {}, "finished receiving cached data. type = inventory"}},
        [&](size_t i)
        {
            // One expected value per step. "cacheb pokes" clears the complete flag and "cachee
            // pokes" sets it again; the inventory flag lasts from its begin to its end. The send
            // and assets transfers in between touch neither, and each flag is kept while the other
            // changes.
            static const uint32_t flags[] = {0, pokes, pokes, pokes, pokes | inventory, pokes | inventory,
                                             pokes | inventory, pokes};
            EXPECT_EQ(m_Client->m_Flags, flags[i]);
        });
}

TEST_F(PresenceMessages, AnimationsAskForThePokesOnlyOutsideTheInventoryTransfer)
{
    // Animation 40 arrives inside the transfer and asks for nothing; animation 42 arrives after it
    // and queues "cache pokes 1". The type word is folded, as "ANIM" works like "anim". Item 43
    // belongs to user 8 and is refused, while the animations pass without an owner key.
    Run({{"cacheb inventory 2", {"CacheBegin 0 2"}},
         {"itmu id=40 tid=400 tt=anim ta=anim-wave tn=Wave atid=300 atype=0", {}},
         {"itmu id=41 tid=401 tt=wear ta=hat tn=\"Red Hat\" ts=head oid=7 image=hat-image", {}},
         {"cachee inventory 2", {"CacheEnd 0 2"}},
         {"itmu id=42 tid=402 tt=ANIM ta=anim-hop tn=Hop atid=300 atype=1", {}, {"cache pokes 1"}},
         {"itmu id=43 tid=403 tt=wear ta=hat tn=Hat oid=8", {}, {}, "SGP_PresenceController::OnEventItemUpdate() - illegal owner id"}});
    SGP_AnimationList* animations = m_Client->Presence_GetAnimationList();
    SGP_Inventory* inventory = m_Client->Presence_GetInventory();
    ASSERT_NE(animations->AnimationList_FindAnimation(40), nullptr);
    EXPECT_EQ(U8(animations->AnimationList_FindAnimation(42)->m_AssetName), "anim-hop");
    const SGD_Object* hat = inventory->Inventory_FindItem(41);
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(U8(hat->m_Name), "Red Hat");
    EXPECT_EQ(U8(hat->m_SlotNames), "head");
    EXPECT_EQ(U8(hat->m_Image), "hat-image");
    EXPECT_EQ(inventory->Inventory_FindItem(43), nullptr);

    // The same delete code serves both lists: 40 is an animation and 41 an inventory item. The
    // unknown 99 has to pass without harm to the remaining 42.
    Feed("itmd id=40");
    Feed("itmd id=41");
    Feed("itmd id=99");
    EXPECT_EQ(animations->AnimationList_FindAnimation(40), nullptr);
    EXPECT_EQ(inventory->Inventory_FindItem(41), nullptr);
    EXPECT_NE(animations->AnimationList_FindAnimation(42), nullptr);
}

TEST_F(PresenceMessages, TemplatesFillThePokeShopWhileItIsIncompleteAndKeepAllButPokes)
{
    SGD_Shop* shop = m_Client->Presence_GetPokeShop();
    ASSERT_NE(shop, nullptr);
    // A shop id of -1 refuses the template outright. "cacheb pokes" opens the shop for 501 and
    // 502; after "cachee pokes" it takes no more. Poke 503 thus ends up nowhere, and 504 and 505
    // go to the template list alone.
    Run({{"itti id=500 type=wear shopid=-1", {}, {}, "SGP_PresenceController::OnEventObjectTemplate() - illegal shop id"},
         {"cacheb pokes 2", {"CacheBegin 1 2"}},
         {"itti id=501 type=anim asset=anim-hug name=Hug shopid=3 qx=10", {}},
         {"itti id=502 type=poke asset=poke-a name=Poke shopid=3", {}},
         {"cachee pokes 2", {"CacheEnd 1 2"}},
         {"itti id=503 type=poke asset=poke-b shopid=3", {}},
         {"itti id=504 type=wear asset=hat name=\"Red Hat\" shopid=3 qx=20 qz=2 dimx=3 dimy=4", {}},
         {"scti id=505 type=loft name=Loft shopid=0", {}}});
    EXPECT_NE(shop->Shop_FindObjectTemplate(501), nullptr);
    EXPECT_NE(shop->Shop_FindObjectTemplate(502), nullptr);
    EXPECT_EQ(shop->Shop_FindObjectTemplate(503), nullptr);
    EXPECT_EQ(shop->Shop_FindObjectTemplate(504), nullptr);
    EXPECT_EQ(Record<DAB_Node>(u"objecttemplates.item500"), nullptr);
    EXPECT_EQ(Record<DAB_Node>(u"objecttemplates.item502"), nullptr);
    EXPECT_EQ(Record<DAB_Node>(u"objecttemplates.item503"), nullptr);
    // The three are 501, 504 and 505. Animation 501 is in the shop and in the list, while the
    // pokes 502 and 503 are kept out of the list.
    EXPECT_EQ(List(u"objecttemplates")->Node_GetNumOfChildren(), 3);

    const SGD_ObjectTemplate* hug = m_Client->Presence_GetObjectTemplate(T::TEMPLATE_ANIMATION, 501);
    ASSERT_NE(hug, nullptr);
    // The template type depends on the kind and the code: 0 for the animation, 1 for the wearable
    // and 2 for the room sent by "scti".
    EXPECT_EQ(hug->m_TemplateType, 0);
    EXPECT_EQ(hug->m_ObjectKind, 7);
    EXPECT_EQ(hug->m_PriceQX, 10);
    const SGD_ObjectTemplate* hat = Record<SGD_ObjectTemplate>(u"objecttemplates.item504");
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat->m_TemplateType, 1);
    EXPECT_EQ(hat->m_ObjectKind, 1);
    EXPECT_EQ(U8(hat->m_Name), "Red Hat");
    EXPECT_EQ(hat->m_PriceQZ, 2);
    EXPECT_EQ(hat->m_Size.x, 3.0f);
    EXPECT_EQ(hat->m_Size.y, 4.0f);
    // Rooms are stored under "room" plus the id and items under "item" plus the id, so equal
    // numbers of the two sorts do not collide.
    const SGD_ObjectTemplate* loft = Record<SGD_ObjectTemplate>(u"objecttemplates.room505");
    ASSERT_NE(loft, nullptr);
    EXPECT_EQ(loft->m_TemplateType, 2);
    EXPECT_EQ(loft->m_ObjectKind, 0);
    // A second description refills the node.
    Feed("itti id=504 type=wear asset=hat name=Hat shopid=3");
    // Read through the pointer taken before the second line, which shows that the existing node
    // was refilled and not replaced.
    EXPECT_EQ(U8(hat->m_Name), "Hat");
    EXPECT_EQ(List(u"objecttemplates")->Node_GetNumOfChildren(), 3);
}

TEST_F(PresenceMessages, AssetRecordsAndHostsAreAnnounced)
{
    // The reset value is folded to a yes or no: 5 in the line arrives as 1 in the event.
    Run({{"asst n=anim-wave c=1 t=2 v=3", {"AssetCacheData anim-wave 1 2 3"}},
         {"host type=asset host=cdn.test recovery_delay=30 reset=5", {"AssetHostSet asset cdn.test 30 1"}}});
}

TEST_F(PresenceMessages, TheAssetPipelineHearsTheHostsAndDropsThoseThatAreNoPlainHost)
{
    // Must come before the lines, since the file hosts asked below belong to the asset controller
    // started here.
    StartAssets();
    const SGA_AssetFileHosts& hosts = m_Assets->AssetController_GetAssetLoader()->AssetLoader_GetFileHosts();
    // The event reports both hosts as they came. The refusal of the one with a path happens in the
    // asset loader's host list, so a listener must not take the event as proof that a host was
    // accepted.
    Run({{"host type=item host=cdn.test recovery_delay=30 reset=1", {"AssetHostSet item cdn.test 30 1"}},
         {"host type=item host=evil.test/path recovery_delay=30 reset=0", {"AssetHostSet item evil.test/path 30 0"}}});
    EXPECT_TRUE(hosts.FileHosts_HasHost(Text(u"http://cdn.test/visuals/a.pakc")));
    EXPECT_FALSE(hosts.FileHosts_HasHost(Text(u"http://evil.test/path/visuals/a.pakc")));
}

// ---- purchases, sales and gifts ----

TEST_F(PresenceMessages, OnlyTheWebReplyOfThePendingPurchaseEndsIt)
{
    m_Client->m_PendingPurchase = 5;
    // The middle value is 4294967301, whose low 32 bits are 5. It would pass for the pending
    // purchase if the id were cut to 32 bits on the way, so the test demands a full 64-bit
    // comparison.
    for (const uint64_t transaction : {uint64_t(6), uint64_t(5) + (uint64_t(1) << 32), uint64_t(5)})
    {
        SCOPED_TRACE(transaction);
        EVS_RecordT<uint64_t> record;
        // The record stores only the address of the loop variable, which has to stay alive until
        // the handler returns.
        record.m_Values[0] = &transaction;
        m_Log.m_Lines.clear();
        // This reply does not come as a line, so the handler is called directly with a hand-made
        // record.
        m_Client->OnItemBuyReceivedImplementation(record);
        if (transaction != 5)
        {
            EXPECT_TRUE(m_Log.Has("OnItemBuyReceivedImplementation() - transaction id mismatch"));
            EXPECT_EQ(m_Client->m_PendingPurchase, 5u);
            EXPECT_TRUE(m_Trace.Take().empty());
        }
        else
        {
            EXPECT_EQ(m_Client->m_PendingPurchase, 0u);
            // The end of the purchase is told as PurchasePending with 0; the two mismatches above
            // must not fire it.
            EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"PurchasePending 0"}));
        }
    }
}

TEST_F(PresenceMessages, TransactionResults)
{
    // Both items have to be in the inventory before the purchase lines, as the handler tells a
    // smiley pack from another item by the entry's kind.
    AddItem(601, u"smiley", u"Smileys", u"");
    AddItem(602, u"wear", u"Hat", u"");
    // The values of PurchaseSuccess are the template type, 1 for items and 2 for rooms, and the
    // bought id, not the transaction. A failed "itmb" raises GiveFailure and logs, whereas failed
    // sales and room purchases only log.
    Run({{"itmb trid=1 id=601 result=ok", {"PurchaseSuccess 1 601"}},
         {"itmb trid=1 id=602 result=OK", {"PurchaseSuccess 1 602"}},
         {"itmb trid=1 id=603 result=failed", {"GiveFailure 1"}, {}, "OnEventItemBuy() - transaction failed"},
         {"itms trid=2 result=ok", {"SaleSuccess 1"}},
         {"itms trid=2 result=no", {}, {}, "OnEventItemSell() - transaction failed"},
         {"sceb trid=3 id=77 result=ok", {"PurchaseSuccess 2 77"}},
         {"sceb trid=3 id=77 result=no", {}, {}, "OnEventRoomBuy() - transaction failed"}});
    // Checked once after all steps: the smiley pack 601 is selected in the interface, and the hat
    // 602, bought just as successfully, causes no call.
    EXPECT_EQ(m_Ui.m_Events, (std::vector<std::string>{"SelectSmileyPack 601"}));
}

TEST_F(PresenceMessages, GiftResultWords)
{
    // "itmg" and "itmp" report type 1 and "scep" type 2. The words are matched without regard to
    // case. Each known refusal becomes GiveFailure except not_allowed, which has its own event; an
    // unknown or absent word raises no event and is logged.
    Run({{"itmg trid=1 result=ok", {"GiveSuccess 1"}},
         {"itmg trid=1 result=failed", {"GiveFailure 1"}},
         {"scep trid=1 result=not_allowed", {"GiveForbidden 2"}},
         {"scep trid=1 result=NOT_ALLOWED", {"GiveForbidden 2"}},
         {"itmp trid=1 result=illegal_id", {"GiveFailure 1"}},
         {"itmp trid=1 result=illegal_template", {"GiveFailure 1"}},
         {"itmg trid=1 result=access_denied", {"GiveFailure 1"}},
         {"itmg trid=1 result=Unknown_Receiver", {"GiveFailure 1"}},
         {"itmg trid=1 result=not_enough_credits", {"GiveFailure 1"}},
         {"itmp trid=1 result=busy", {}, {}, "OnEventObjectGive() - unhandled result"},
         {"itmp trid=1", {}, {}, "unhandled result"}});
}

TEST_F(PresenceMessages, ReceivedGiftsBecomeNotifications)
{
    StartAssets();
    SGA_AssetLoader* loader = m_Assets->AssetController_GetAssetLoader();
    ASSERT_NE(loader, nullptr);
    // Folder 0 is used for animation pictures and folder 1 for item pictures. The two addresses
    // differ so that the image checks below can tell which one was taken.
    loader->AssetLoader_SetRemoteFolder(0, Text(u"http://assets.test/anims/"));
    loader->AssetLoader_SetRemoteFolder(1, Text(u"http://assets.test/visuals/"));
    const std::string kFolder = "http://assets.test/visuals/";
    const std::string kAnimFolder = "http://assets.test/anims/";
    AddItem(601, u"wear", u"Red Hat", u"hat-image");
    AddItem(602, u"wear", u"Plain", u"");
    // A user picture that can still be uploaded, and one that cannot.
    AddItem(603, u"wear", u"Frame", u"", uR"({"ugt":{"tex":["a"],"maxups":3}})");
    AddItem(604, u"wear", u"Old frame", u"", uR"({"ugt":{"tex":["1,2,5,png"],"maxups":3}})");
    m_Client->Presence_GetAnimationList()->AnimationList_UpdateAnimation(40, 400, Text(u"anim-wave"), Text(u"Wave"),
                                                                          300, 0);
    // A number is used up only when a notification is made. The unknown 99 and the room 77, which
    // is not in the list yet, take none, so item 603 gets 4 and not 6.
    Run({{"itmr fid=8 fname=bob id=601", {"NotificationReceived 1"}},
         {"itmr fid=8 fname=bob id=602", {"NotificationReceived 2"}},
         {"itmr fid=8 fname=bob id=40", {"NotificationReceived 3"}},
         {"itmr fid=8 fname=bob id=99", {}, {}, "OnEventObjectReceive() - item & anim not found"},
         {"scer fid=8 fname=bob id=77", {}, {}, "OnEventObjectReceive() - room not found"},
         {"itmr fid=8 fname=bob id=603", {"NotificationReceived 4"}},
         {"itmr fid=8 fname=bob id=604", {"NotificationReceived 5"}}});
    const auto* hat = Record<SGP_Notification>(u"notifications.1");
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat->m_Kind, SGP_Notification::KIND_ITEM_RECEIVE);
    EXPECT_EQ(hat->m_HidingDelay, 0);
    EXPECT_EQ(U8(hat->m_User), "bob");
    EXPECT_EQ(hat->m_Id, 601);
    EXPECT_EQ(U8(hat->m_Text), "Red Hat");
    // The picture address is built from the folder, the item's image and "_48.png".
    EXPECT_EQ(U8(hat->m_Image), kFolder + "hat-image_48.png");
    EXPECT_EQ(U8(hat->m_Icon), "object-get");
    EXPECT_EQ(hat->m_Type, 0);
    // The sender stays 0 although the line said fid=8; only the name "bob" reaches the
    // notification.
    EXPECT_EQ(hat->m_Sender, 0);
    // Item 602 has no image, so the asset name steps in.
    EXPECT_EQ(U8(Record<SGP_Notification>(u"notifications.2")->m_Image), kFolder + "asset-x_48.png");
    const auto* wave = Record<SGP_Notification>(u"notifications.3");
    EXPECT_EQ(wave->m_Kind, SGP_Notification::KIND_ANIM_RECEIVE);
    EXPECT_EQ(U8(wave->m_Text), "Wave");
    EXPECT_EQ(U8(wave->m_Image), kAnimFolder + "anim-wave_48.png");
    // Of the two picture items just 603 is presented: its texture entry is a bare name, while that
    // of 604 already has further values after it. Both still got their notification.
    EXPECT_EQ(m_Ui.m_Events, (std::vector<std::string>{"UGTItemPresent 603"}));

    // With the room now in the list, the same line that failed above succeeds and takes number 6.
    m_Client->Presence_GetRoomList()->RoomList_UpdateRoom(77, 1, 7, Text(), Text(u"Loft"), Text(), Text(), Text(), 0, 0,
                                                          Text(), 0, 0, 0, 0, 0, 0, 0, Text());
    Run({{"scer fid=8 fname=bob id=77", {"NotificationReceived 6"}}});
    const auto* loft = Record<SGP_Notification>(u"notifications.6");
    EXPECT_EQ(loft->m_Kind, SGP_Notification::KIND_ROOM_RECEIVE);
    EXPECT_EQ(U8(loft->m_Text), "Loft");
    EXPECT_EQ(U8(loft->m_Image), "");
}

// ---- social ----

TEST_F(PresenceMessages, RoomJoinsAndLeavesMoveTheUsers)
{
    SGD_User* own = m_Client->Presence_GetUser();
    SGD_User* bob = AddBuddy(8, u"bob");
    // The trace name carries the user, since both objects fire an event of the same name.
    m_Trace.Watch(own->RoomChanged, own, "own RoomChanged");
    m_Trace.Watch(bob->RoomChanged, bob, "bob RoomChanged");
    // The own user's join is recorded but raises no RoomChanged, in contrast to the buddy's. A
    // user who is not in the roster is logged and not added.
    Run({{"usrj id=7 sid=77 sname=\"The Loft\"", {}},
         {"usrj id=8 sid=78 sname=Cellar", {"bob RoomChanged"}},
         {"usrj id=9 sid=78 sname=Cellar", {}, {}, "could not find buddy data, id = 9"},
         {"usrl id=8 sid=78", {"bob RoomChanged"}}});
    EXPECT_EQ(own->m_RoomId, 77);
    EXPECT_EQ(U8(own->m_RoomName), "The Loft");
    EXPECT_EQ(bob->m_RoomId, 0);
    EXPECT_EQ(U8(bob->m_RoomName), "");
    Feed("usrl id=7 sid=77");
    EXPECT_EQ(own->m_RoomId, 0);
    // Covers the own user's leave as well: Feed compares nothing, so the silence has to be asked
    // for here.
    EXPECT_TRUE(m_Trace.Take().empty());
}

TEST_F(PresenceMessages, NotificationsAndPokesShareTheRunningNumber)
{
    // The unknown word "soon" is logged, yet the notification is still made, with delay 0. The
    // poke line is positional: sender, target, asset, text and a percentage. It takes number 3
    // from the same counter, though it lands in another list.
    Run({{"noti hide=short user=bob id=5 text=\"Hello you\" icon=wave type=1 sender=8", {"NotificationReceived 1"}},
         {"noti hide=soon text=later", {"NotificationReceived 2"}, {}, "unhandled hiding delay"},
         {"poked 8 7 poke-wave \"Hi Ann\" 50", {"PokeReceived 3"}}});
    const auto* first = Record<SGP_Notification>(u"notifications.1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Kind, SGP_Notification::KIND_GENERIC);
    EXPECT_EQ(first->m_HidingDelay, 5);
    EXPECT_EQ(U8(first->m_Text), "Hello you");
    EXPECT_EQ(first->m_Sender, 8);
    EXPECT_EQ(Record<SGP_Notification>(u"notifications.2")->m_HidingDelay, 0);
    const auto* poke = Record<SGD_Poke>(u"pokes.3");
    ASSERT_NE(poke, nullptr);
    EXPECT_EQ(poke->m_Number, 3);
    EXPECT_EQ(poke->m_Sender.userId, 8);
    EXPECT_EQ(poke->m_Target.userId, 7);
    EXPECT_EQ(U8(poke->m_AssetName), "poke-wave");
    EXPECT_EQ(U8(poke->m_Text), "Hi Ann");
    // The 50 of the line is stored as a fraction: 50 / 100 = 0.5.
    EXPECT_EQ(poke->m_Factor, 0.5f);

    // The delay words, A to Z folded.
    const std::pair<const char*, int32_t> delays[] = {
        {"veryshort", 2}, {"SHORT", 5}, {"normal", 15}, {"Long", 30}, {"never", 0}};
    // Three numbers are already used up, so "veryshort" lands in notifications.4 and "never" in
    // notifications.8.
    int32_t number = 3;
    for (const auto& [word, seconds] : delays)
    {
        Feed(std::string("noti hide=") + word);
        Text path(u"notifications.");
        path += SGD_Decimal(++number);
        const auto* made = m_Client->FindNode<SGP_Notification>(MOS_StringTemp(path));
        ASSERT_NE(made, nullptr) << word;
        EXPECT_EQ(made->m_HidingDelay, seconds) << word;
    }
}

TEST_F(PresenceMessages, WithoutUserInterfaceOrInStealthNoNotificationIsMade)
{
    // Mode 0 has no interface and mode 1 is in stealth, each with the other condition off, so that
    // either one alone is shown to be enough.
    for (int mode = 0; mode < 2; ++mode)
    {
        SCOPED_TRACE(mode);
        TST_PresenceHost& services = TST_GetPresenceHost();
        services.noGui = [mode] { return mode == 0 ? 1 : 0; };
        services.stealthMode = [mode] { return mode == 1 ? 1 : 0; };
        Run({{"noti hide=short text=hi", {}}});
        EXPECT_EQ(List(u"notifications")->Node_GetNumOfChildren(), 0);
    }
    TST_GetPresenceHost().noGui = [] { return 0; };
    TST_GetPresenceHost().stealthMode = [] { return 0; };
    // The number is 1, so the two suppressed lines did not use up the counter.
    Run({{"noti hide=short text=hi", {"NotificationReceived 1"}}});
}

TEST_F(PresenceMessages, LocalNotificationsOfAnUnknownKindAreRefused)
{
    // Filled by position; the first member is the word for the hiding delay.
    ANW_Connection_Presence::Notification n{Text(u"short"), Text(), 0, Text(u"x"), Text(), Text(), Text(), Text(), 0, 0};
    // Called directly, because the "noti" lines of the other tests yield the generic kind and
    // cannot bring in a kind word.
    m_Client->OnEventNotification(Text(u"gift"), n);
    EXPECT_TRUE(m_Log.Has("OnEventNotification() - unhandled notification type"));
    // The refusal comes before the counter is raised, so the next accepted notification is number
    // 1.
    EXPECT_EQ(m_Client->m_NodeCounter, 0);
    m_Client->OnEventNotification(Text(u"ROOM_RECEIVE"), n);
    EXPECT_EQ(Record<SGP_Notification>(u"notifications.1")->m_Kind, SGP_Notification::KIND_ROOM_RECEIVE);
}

TEST_F(PresenceMessages, RandomChatRequestsOfOthersLiveAsLongAsTheirTimeToLive)
{
    // A time to live of 0 ends a request, and without one it is silent. The lines with 30 and 20
    // each announce a request, the second renewing the node of the first, and the final 0 fires
    // the timeout and removes it.
    Run({{"rchatq ttl=0", {}},
         {"rchatq ttl=30 sid=4 sname=x lang=de", {"RandomChatRequestReceived"}},
         {"rchatq ttl=20", {"RandomChatRequestReceived"}},
         {"rchatq ttl=0", {"RandomChatRequestTimeout"}}},
        [&](size_t i)
        {
            // Index 1 is the request of others; the own one, used in the next test, is index 0.
            const SGP_RandomChat* chat = m_Client->Presence_GetRandomChat(1);
            EXPECT_EQ(chat != nullptr, i == 1 || i == 2);
            if (chat)
            {
                EXPECT_EQ(chat->m_State, 1);
                EXPECT_EQ(chat->m_TimeToLive, i == 1 ? 30 : 20);
            }
        });
}

TEST_F(PresenceMessages, TheOwnRandomChatRequestFollowsItsStatus)
{
    // No request was made yet, so there is no node to put the status on.
    Run({{"rchat state=pending", {}, {}, "OnEventRandomChatStatus() - data node not found"}});
    struct Case
    {
        const char* state;
        std::vector<std::string> events;
        // The expected m_State after the status line; 0 means it is not checked, as for the
        // unknown word "maybe".
        int32_t code;
        bool kept;
        const char* log;
    };
    // The status words are folded, as "PENDING" and "Failed" show. Pending and unknown words keep
    // the request; "ok" and "Failed" end it, but only the failure is announced by an event.
    const Case cases[] = {{"PENDING", {"RandomChatRequestSent"}, 2, true, nullptr},
                          {"maybe", {}, 0, true, "OnEventRandomChatStatus() - unhandled status"},
                          {"ok", {}, 3, false, nullptr},
                          {"Failed", {"RandomChatRequestFailed"}, 4, false, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        m_Client->Presence_RequestRandomChatSession(Text(u"de"), 0, 20, 1);
        m_Client->Queue_Take();
        SGP_RandomChat* own = m_Client->Presence_GetRandomChat(0);
        ASSERT_NE(own, nullptr);
        m_Log.m_Lines.clear();
        Feed(std::string("rchat state=") + c.state);
        EXPECT_EQ(m_Trace.Take(), c.events);
        EXPECT_EQ(m_Client->Presence_GetRandomChat(0) != nullptr, c.kept);
        if (c.code)
        {
            // For "ok" and "Failed" the node can no longer be found, yet it is read through the
            // old pointer. That works because no frame has run since its deletion; moving the
            // Frame call up would make this a read of freed memory.
            EXPECT_EQ(own->m_State, c.code);
        }
        if (c.log)
        {
            EXPECT_TRUE(m_Log.Has(c.log));
        }
        // Lets the ended request be cleaned up before the next case asks for a new one.
        Frame();
    }
}

TEST_F(PresenceMessages, ObservingByIdFollowsTheReplyAndTheUnreadPrivateLines)
{
    SGD_User* bob = AddBuddy(8, u"bob");
    int32_t unread = 0;
    TST_ChatStore store;
    // Captures unread by reference, so raising it to 1 further down changes the answer without a
    // new store. Only user 8 can have unread lines.
    store.hasUnread = [&](int64_t partner) { return partner == 8 ? unread : 0; };
    Run({{"obss2 id=8 rc=error", {}, {}, "an error occurred while starting to observe user: 8 result = error"}});
    // With an error and nothing unread, no observation starts.
    EXPECT_EQ(bob->m_UserFlags & SGD_User::UF_OBSERVED, 0u);
    unread = 1;
    // The same failing reply now starts the observation, since there are unread lines from 8 to
    // show. "obse2" with "OK" does nothing, as the result word is matched by exact case, and the
    // flag checked next is therefore still set.
    Run({{"obss2 id=8 rc=error", {"ObserveUserStart 8"}, {},
          "can not observe user, but we have chat entries, so allow presence chat: 8 result = error"},
         {"obss2 id=9 rc=ok", {}, {}, "cannot observe! user data node not found for: 9"},
         {"obse2 id=8 rc=OK", {}},
         {"obse2 id=9 rc=ok", {}, {}, "user data node not found!"}});
    EXPECT_NE(bob->m_UserFlags & SGD_User::UF_OBSERVED, 0u);
    Run({{"obse2 id=8 rc=ok", {"ObserveUserEnd 8"}}});
    EXPECT_EQ(bob->m_UserFlags & SGD_User::UF_OBSERVED, 0u);
}

TEST_F(PresenceMessages, ObservingByNameEndsAtOnceForABuddyThatIsNotMutual)
{
    SGD_User* anna = AddBuddy(8, u"Anna");
    // The reverse relation is 0, which makes Bert a buddy on one side only.
    SGD_User* bert = AddBuddy(9, u"Bert", 1, 0);
    // Names are matched without regard to case and the result word with it: "ANNA" is found, "Ok"
    // counts as an error. For Bert the client raises no start event and at once queues "obse2 9"
    // to end the observation.
    Run({{"obss name=ANNA rc=ok", {"ObserveUserStart 8"}},
         {"obss name=bert rc=ok", {}, {"obse2 9"}},
         {"obss name=dora rc=ok", {}, {}, "cannot observe! user data node not found for: dora"},
         {"obss name=anna rc=Ok", {}, {}, "an error occurred while starting to observe user: anna result = Ok"}});
    // The later error line for anna leaves the flag of her running observation alone.
    EXPECT_NE(anna->m_UserFlags & SGD_User::UF_OBSERVED, 0u);
    // Bert stays flagged until the server confirms the end; the flag is not dropped when the
    // request for it is queued.
    EXPECT_NE(bert->m_UserFlags & SGD_User::UF_OBSERVED, 0u);
    Run({{"obse2 id=9 rc=ok", {"ObserveUserEnd 9"}}});
    EXPECT_EQ(bert->m_UserFlags & SGD_User::UF_OBSERVED, 0u);
}

TEST_F(PresenceMessages, InvitationsAreNumberedAndToldByTheirDirection)
{
    // The event gives the other side's id, the invitation number and the other side's name. In the
    // first line that is the sender 8, in the second, sent by the own user 7, it is the receiver
    // 9. Both directions share one counter.
    Run({{"invi fid=8 tid=7 id=77 name=Loft ticket=T1 ac=x fname=bob tname=ann", {"RoomInvitationReceived 8 1 bob"}},
         {"invi2 fid=7 tid=9 id=78 name=\"My Room\" ticket=T2 fname=ann tname=\"Cleo C\"",
          {"RoomInvitationConfirmed 9 2 Cleo C"}}});
    const auto* first = Record<SGP_Invitation>(u"invitations.1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_FromUserId, 8);
    EXPECT_EQ(first->m_ToUserId, 7);
    EXPECT_EQ(first->m_RoomId, 77);
    EXPECT_EQ(U8(first->m_Ticket), "T1");
    const auto* second = Record<SGP_Invitation>(u"invitations.2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(U8(second->m_RoomName), "My Room");
}

TEST_F(PresenceMessages, RoomInformationUpdatesKnownEntriesAndOwnRoomsOnly)
{
    // The request puts room 77 into the information list, and only such known entries take the
    // details that come in later.
    m_Client->Presence_RequestRoomInfo(77);
    m_Client->Queue_Take();
    SGP_RoomList* info = m_Client->Presence_GetRoomInfoList();
    ASSERT_NE(info->RoomList_FindRoom(77), nullptr);
    const int32_t known = info->Node_GetNumOfChildren();
    // The two codes follow different rules. "scei" fills entries already in the information list,
    // so 78 is dropped. "sceu" adds to the own list, but only for owner 7, so 80 is made and 81 is
    // not.
    Run({{"scei id=77 oid=8 name=Loft oname=bob users=4 maxusers=10 ap=5 p=0", {}},
         {"scei id=78 oid=8 name=Other", {}},
         {"sceu id=80 tid=3 oid=7 name=Mine ac=x pu=1 ap=2", {}},
         {"sceu id=81 tid=3 oid=8 name=Theirs", {}},
         {"scet id=77", {"RoomEnterAdvice 77"}}});
    EXPECT_EQ(info->Node_GetNumOfChildren(), known);
    const SGP_Room* loft = info->RoomList_FindRoom(77);
    EXPECT_EQ(U8(loft->m_RoomName), "Loft");
    EXPECT_EQ(loft->m_Users, 4);
    // The line said ap=5; the room stores it as 1.
    EXPECT_EQ(loft->m_Ap, 1);
    EXPECT_EQ(info->RoomList_FindRoom(78), nullptr);
    SGP_RoomList* own = m_Client->Presence_GetRoomList();
    ASSERT_NE(own->RoomList_FindRoom(80), nullptr);
    EXPECT_EQ(U8(own->RoomList_FindRoom(80)->m_RoomName), "Mine");
    EXPECT_EQ(own->RoomList_FindRoom(80)->m_TemplateId, 3);
    EXPECT_EQ(own->RoomList_FindRoom(81), nullptr);
}

TEST_F(PresenceMessages, BehavioursReachTheSendersAvatarVisual)
{
    // Makes the visual of user 8, which the behaviour line needs as its receiver.
    Feed("visu id=8 atn=body-a slots= face=f1");
    // Feed left the UserVisualChanged event in the trace; taking it keeps the Run below clean.
    m_Trace.Take();
    SGD_Visual* visual = m_Client->Presence_GetAvatarVisual(8);
    ASSERT_NE(visual, nullptr);
    m_Trace.Watch(visual->BehaviorChanged, visual, "BehaviorChanged");
    // The sender fid picks the visual, not the target tid. User 9 has none, and the line passes
    // without an event.
    Run({{"beha fid=8 tid=7 val=dance", {"BehaviorChanged dance -1"}}, {"beha fid=9 tid=7 val=dance", {}}});
}

// ---- hostile lines ----

TEST_F(PresenceMessages, HostileLinesChangeNothingTheyShouldNotAndNeverStop)
{
    AddBuddy(8, u"bob");
    const std::string huge(64 * 1024, 'x');
    // An even run of backslashes inside quotes works the unescaping hard and leaves the closing
    // quote as one, if each pair is read as one escape.
    const std::string quoted = "\"" + std::string(1000, '\\') + "\"";
    // Each code is joined with each value below, which makes 39 * 9 = 351 lines.
    const char* const codes[] = {"rosu", "sync", "usru", "stat", "equip", "avau", "itmu", "itmd", "visu", "usri",
                                 "cacheb", "cachee", "asst", "host", "itti", "scti", "itmb", "itms", "sceb", "itmg",
                                 "itmp", "scep", "itmr", "scer", "usrj", "usrl", "obss", "obss2", "obse2", "scet",
                                 "scei", "sceu", "noti", "invi", "invi2", "poked", "rchat", "rchatq", "beha"};
    // The values cover missing fields, an empty value, the smallest 32-bit number, a number beyond
    // 64 bits, exponent and hexadecimal forms, 64 KiB texts, positional values where keys are
    // expected, and quoted numbers.
    const std::string values[] = {"", " id=", " id=-1", " id=-2147483648 stat=-2147483648 ttl=-1",
                                  " id=99999999999999999999 tid=1e9 fid=0x10", " id=8 " + quoted,
                                  " id=8 name=" + huge + " text=" + huge + " tt=" + huge,
                                  " 8 " + huge + " " + huge + " 999999999999",
                                  " id=\"8\" n=\"\" tt=anim type=anim shopid=\"-1\""};
    for (const char* code : codes)
        for (const std::string& value : values) Feed(code + value);
    // A flood of one kind of line checks that the notification list has no bound below this count
    // and that the running number goes on.
    for (int i = 0; i < 10000; ++i) Feed("noti hide=normal text=n" + std::to_string(i));
    // At least and not exactly, since the "noti" lines of the loop above may have made some too.
    EXPECT_EQ(List(u"notifications")->Node_GetNumOfChildren() >= 10000, true);
    // The log was not cleared in this test, so these two lines may stem from any of the fed
    // values. They show that the bad lines got as far as the handlers and were refused there.
    EXPECT_TRUE(m_Log.Has("OnEventCacheBegin() - unhandled type: "));
    EXPECT_TRUE(m_Log.Has("OnEventItemUpdate() - illegal owner id"));
    // The own user and the buddy stay who they were.
    EXPECT_EQ(m_Client->Presence_GetUser()->m_UserId, 7);
    EXPECT_NE(Buddy(8), nullptr);
    // Runs the work left over from the flood once, while the test is still in charge.
    Frame();
}
