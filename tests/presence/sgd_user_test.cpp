// User nodes made from the program's template: their partial and complete records with the events
// they raise, copying, the setters, what the scene layer reads, and the buddy list's edits.
#include "presence/presence_world.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_user.h"
#include "presence/sgp_buddy_list.h"

namespace
{
using Text = PresenceText;

// The fields a "usru" record touches; -1 numbers and empty texts are not sent.
struct UserFields
{
    // Rows name just the fields they send, as in {.qx = 11, .qz = 21, .m = u"hi"}, and the rest
    // keep these "not sent" values. Named initialisers must follow the declaration order, and
    // kStored fills the members by position, so the members cannot be reordered freely.
    int32_t aid = -1, atid = -1;
    const char16_t* img = u"";
    int32_t qx = -1, qz = -1, acg = -1, acp = -1, g = -1;
    const char16_t* c = u"";
    const char16_t* m = u"";
    int32_t afid = -1, djl = -1, xpl = -1, xp = -1;
    const char16_t* dname = u"";
};

// The user every update row starts from.
const UserFields kStored = {3, 4, u"a.png", 10, 20, 1, 0, 0, u"de", u"hi", 5, 1, 2, 30, u"Anna"};

// The members are assigned directly, past the setters that raise events, so the trace holds only
// what the update itself does afterwards.
void UserStore(SGD_User* user, const UserFields& f)
{
    user->m_AvatarId = f.aid;
    user->m_AvatarTemplateId = f.atid;
    user->m_ImageURL = Text(f.img);
    user->m_CreditsQX = f.qx;
    user->m_CreditsQZ = f.qz;
    user->m_Acg = f.acg;
    user->m_Acp = f.acp;
    user->m_Gender = f.g;
    user->m_Country = Text(f.c);
    user->m_Motto = Text(f.m);
    user->m_Afid = f.afid;
    user->m_DJLevel = f.djl;
    user->m_Level = f.xpl;
    user->m_XPCount = f.xp;
    user->m_DisplayName = Text(f.dname);
}

// All fifteen fields are compared, including those a row did not send, so a value changed by
// accident shows up. EXPECT lets one run report every field that differs.
void UserExpect(const SGD_User* user, const UserFields& f)
{
    EXPECT_EQ(user->m_AvatarId, f.aid);
    EXPECT_EQ(user->m_AvatarTemplateId, f.atid);
    EXPECT_EQ(Narrow(user->m_ImageURL), Narrow(f.img));
    EXPECT_EQ(user->m_CreditsQX, f.qx);
    EXPECT_EQ(user->m_CreditsQZ, f.qz);
    EXPECT_EQ(user->m_Acg, f.acg);
    EXPECT_EQ(user->m_Acp, f.acp);
    EXPECT_EQ(user->m_Gender, f.g);
    EXPECT_EQ(Narrow(user->m_Country), Narrow(f.c));
    EXPECT_EQ(Narrow(user->m_Motto), Narrow(f.m));
    EXPECT_EQ(user->m_Afid, f.afid);
    EXPECT_EQ(user->m_DJLevel, f.djl);
    EXPECT_EQ(user->m_Level, f.xpl);
    EXPECT_EQ(user->m_XPCount, f.xp);
    EXPECT_EQ(Narrow(user->m_DisplayName), Narrow(f.dname));
}

// MakeUser is for users a test builds, Watch for users made elsewhere, such as the buddies made by
// the list. Events of a user that is not watched, like the source in the assign test, do not reach
// the trace.
class UserNode : public PresenceWorld
{
protected:
    // A user from "data.template.user" with all fifteen events watched.
    SGD_User* MakeUser(const char16_t* name = u"user")
    {
        SGD_User* user = Make<SGD_User>(u"data.template.user", name);
        if (!user) return nullptr;
        Watch(user);
        return user;
    }
    void Watch(SGD_User* u)
    {
        m_Trace.Watch(u->PresenceStateChanged, u, "PresenceStateChanged");
        m_Trace.Watch(u->CreditsChanged, u, "CreditsChanged");
        m_Trace.Watch(u->UserCountryChanged, u, "UserCountryChanged");
        m_Trace.Watch(u->UserMottoChanged, u, "UserMottoChanged");
        m_Trace.Watch(u->AvatarChanged, u, "AvatarChanged");
        m_Trace.Watch(u->LockedSlot, u, "LockedSlot");
        m_Trace.Watch(u->UnlockedSlot, u, "UnlockedSlot");
        m_Trace.Watch(u->TypingNotificationReceived, u, "TypingNotificationReceived");
        m_Trace.Watch(u->ChatMessageReceived, u, "ChatMessageReceived");
        m_Trace.Watch(u->UserImageURLChanged, u, "UserImageURLChanged");
        m_Trace.Watch(u->RoomChanged, u, "RoomChanged");
        m_Trace.Watch(u->SlotLockFailed, u, "SlotLockFailed");
        m_Trace.Watch(u->IgnoreChanged, u, "IgnoreChanged");
        m_Trace.Watch(u->XPLevelChanged, u, "XPLevelChanged");
        m_Trace.Watch(u->XPCountChanged, u, "XPCountChanged");
    }
    static void Update(SGD_User* user, const UserFields& f)
    {
        user->User_Update(f.aid, f.atid, Text(f.img), f.qx, f.qz, f.acg, f.acp, f.g, Text(f.c), Text(f.m), f.afid, f.djl,
                          f.xpl, f.xp, Text(f.dname));
    }
};
} // namespace

// A -1 or an empty text leaves its field alone, with one exception: the motto is taken over even
// when empty. A record with nothing sent therefore clears "hi" and fires UserMottoChanged, and
// rows about other fields send the stored motto to keep it quiet. Events need a real change: 10
// again for one currency with 25 for the other gives one CreditsChanged, 11 and 21 give two.
TEST_F(UserNode, UpdateStoresWhatWasSentAndRaisesItsEvents)
{
    const struct
    {
        const char* what;
        UserFields sent;
        std::vector<std::string> events;
        UserFields after;
    } rows[] = {
        {"nothing sent clears only the motto",
         {},
         {"UserMottoChanged"},
         {3, 4, u"a.png", 10, 20, 1, 0, 0, u"de", u"", 5, 1, 2, 30, u"Anna"}},
        {"the stored motto again changes nothing",
         {.m = u"hi"},
         {},
         kStored},
        {"both currencies give two events",
         {.qx = 11, .qz = 21, .m = u"hi"},
         {"CreditsChanged", "CreditsChanged"},
         {3, 4, u"a.png", 11, 21, 1, 0, 0, u"de", u"hi", 5, 1, 2, 30, u"Anna"}},
        {"an unchanged currency gives none",
         {.qx = 10, .qz = 25, .m = u"hi"},
         {"CreditsChanged"},
         {3, 4, u"a.png", 10, 25, 1, 0, 0, u"de", u"hi", 5, 1, 2, 30, u"Anna"}},
        {"a new avatar carries its id",
         {.aid = 7, .atid = 9, .m = u"hi"},
         {"AvatarChanged 7"},
         {7, 9, u"a.png", 10, 20, 1, 0, 0, u"de", u"hi", 5, 1, 2, 30, u"Anna"}},
        {"picture, country and levels in record order",
         {.img = u"b.png", .c = u"fr", .m = u"yo", .xpl = 3, .xp = 40},
         {"UserImageURLChanged", "UserCountryChanged", "UserMottoChanged", "XPLevelChanged", "XPCountChanged"},
         {3, 4, u"b.png", 10, 20, 1, 0, 0, u"fr", u"yo", 5, 1, 3, 40, u"Anna"}},
        {"the stored picture, country and levels raise nothing",
         {.img = u"a.png", .c = u"de", .m = u"hi", .xpl = 2, .xp = 30},
         {},
         kStored},
        {"quiet fields change without events",
         {.acg = 5, .acp = 1, .g = 1, .m = u"hi", .afid = 6, .djl = 2, .dname = u"Bea"},
         {},
         {3, 4, u"a.png", 10, 20, 5, 1, 1, u"de", u"hi", 6, 2, 2, 30, u"Bea"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Each row gets its own user, deleted at the end of the round, so no value from one row
        // reaches the next.
        SGD_User* user = MakeUser(u"u");
        ASSERT_NE(user, nullptr);
        UserStore(user, kStored);
        Update(user, row.sent);
        EXPECT_EQ(m_Trace.Take(), row.events);
        UserExpect(user, row.after);
        SGD_DeleteNode(user);
    }
}

TEST_F(UserNode, SetFillsARecordAndKeepsADisplayName)
{
    SGD_User* user = MakeUser();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(Narrow(user->m_Name), "default");
    // These four fields are not part of a complete record. They are filled in so that the checks
    // below can tell a field left alone from one that was reset.
    user->m_AvatarId = 3;
    user->m_PresenceState = 1;
    user->m_CreditsQX = 10;
    user->m_SlotLockKey = Text(u"i.61.2");
    user->User_Set(42, u"anna", 1, 2, 7, u"a.png", 5, 1, 1, u"de", u"hi", 9, 3, 4, 50, u"");
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"UserImageURLChanged", "UserCountryChanged", "UserMottoChanged",
                                                        "XPLevelChanged", "XPCountChanged"}));
    EXPECT_EQ(Narrow(user->m_DisplayName), "anna") << "a fresh node takes the name";
    EXPECT_EQ(user->m_UserId, 42);
    EXPECT_EQ(user->m_Relation, 1);
    EXPECT_EQ(user->m_ReverseRelation, 2);
    EXPECT_EQ(user->m_AvatarTemplateId, 7);
    EXPECT_EQ(user->m_Afid, 9);
    EXPECT_EQ(user->m_DJLevel, 3);
    // What a complete record does not carry stays.
    EXPECT_EQ(user->m_AvatarId, 3);
    EXPECT_EQ(user->m_PresenceState, 1);
    EXPECT_EQ(user->m_CreditsQX, 10);
    EXPECT_EQ(Narrow(user->m_SlotLockKey), "i.61.2");

    // An empty display name leaves the stored "anna" alone even though the name is now "anna2".
    // Only a given one, as in the next call, replaces it.
    user->User_Set(42, u"anna2", 1, 2, 7, u"a.png", 5, 1, 1, u"de", u"hi", 9, 3, 4, 50, u"");
    EXPECT_EQ(Narrow(user->m_DisplayName), "anna") << "a stored display name stays";
    user->User_Set(42, u"anna2", 1, 2, 7, u"a.png", 5, 1, 1, u"de", u"hi", 9, 3, 4, 50, u"Anna B");
    EXPECT_EQ(Narrow(user->m_DisplayName), "Anna B");
}

TEST_F(UserNode, AssignCopiesWithTheEventsOfItsSetters)
{
    SGD_User* other = Make<SGD_User>(u"data.template.user", u"other");
    SGD_User* user = MakeUser();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(user, nullptr);
    other->User_Set(42, u"anna", 1, 1, 7, u"a.png", 5, 1, 1, u"de", u"hi", 9, 3, 4, 50, u"Anna");
    other->m_AvatarId = 8;
    other->m_PresenceState = 2;
    other->m_CreditsQX = 100;
    other->m_RoomId = 77;
    other->m_SlotLockKey = Text(u"i.61.2");
    other->m_UserFlags = SGD_User::UF_AUTO_TRANSLATE | SGD_User::UF_LEADING;
    // After the copy the user must have these two flags plus UF_AUTO_TRANSLATE, while UF_LEADING
    // stays with the source. Copying from a user without the translation bit, as further down,
    // takes it away again.
    user->m_UserFlags = SGD_User::UF_OBSERVED | SGD_User::UF_BALLOON_CLICKED;

    user->User_Assign(user);
    EXPECT_TRUE(m_Trace.Take().empty()) << "itself: nothing";

    // UserMottoChanged comes twice: once for the motto and once for the permission text, whose
    // setter raises the same event. Avatar id, credits and room are copied too, yet without an
    // event.
    user->User_Assign(other);
    EXPECT_EQ(m_Trace.Take(),
              (std::vector<std::string>{"PresenceStateChanged", "UserImageURLChanged", "UserCountryChanged",
                                        "UserMottoChanged", "LockedSlot", "UserMottoChanged", "XPLevelChanged",
                                        "XPCountChanged"}));
    EXPECT_EQ(user->m_UserId, 42);
    EXPECT_EQ(user->m_AvatarId, 8);
    EXPECT_EQ(user->m_CreditsQX, 100);
    EXPECT_EQ(user->m_RoomId, 77);
    EXPECT_EQ(Narrow(user->m_DisplayName), "Anna");
    EXPECT_EQ(user->m_UserFlags, SGD_User::UF_OBSERVED | SGD_User::UF_BALLOON_CLICKED | SGD_User::UF_AUTO_TRANSLATE)
        << "only the translation bit is copied";

    // Again from a user without seat: the same state raises no presence event, the slot unlocks.
    other->m_SlotLockKey = Text();
    other->m_UserFlags = 0;
    // Picture, country, motto and level events come again with the same values, because they are
    // raised without comparing. The presence state is compared, and 2 equals 2, so its event is
    // absent. The empty slot key gives UnlockedSlot where the first copy gave LockedSlot.
    user->User_Assign(other);
    EXPECT_EQ(m_Trace.Take(),
              (std::vector<std::string>{"UserImageURLChanged", "UserCountryChanged", "UserMottoChanged",
                                        "UnlockedSlot", "UserMottoChanged", "XPLevelChanged", "XPCountChanged"}));
    EXPECT_EQ(user->m_UserFlags, SGD_User::UF_OBSERVED | SGD_User::UF_BALLOON_CLICKED);
}

TEST_F(UserNode, TextSettersRaiseOnEveryCallPresenceOnlyOnChange)
{
    SGD_User* user = MakeUser();
    ASSERT_NE(user, nullptr);
    // Seven calls give seven events in the first round and six in the second, since only the
    // presence state, already 1 by then, is tested for a change.
    for (int i = 0; i < 2; ++i)
    {
        user->User_SetImageURL(u"a.png");
        user->User_SetCountry(u"de");
        user->User_SetMotto(u"hi");
        // The permission text reports itself through UserMottoChanged, though the motto keeps its
        // "hi".
        user->User_SetPermissionText(u"mod");
        user->User_SetLockedSlot(u"i.61.2");
        user->User_SetLockedSlot(u"");
        user->User_SetPresenceState(1);
    }
    EXPECT_EQ(m_Trace.Take(),
              (std::vector<std::string>{"UserImageURLChanged", "UserCountryChanged", "UserMottoChanged",
                                        "UserMottoChanged", "LockedSlot", "UnlockedSlot", "PresenceStateChanged",
                                        "UserImageURLChanged", "UserCountryChanged", "UserMottoChanged",
                                        "UserMottoChanged", "LockedSlot", "UnlockedSlot"}));
    EXPECT_EQ(Narrow(user->m_PermissionText), "mod");
    EXPECT_EQ(Narrow(user->m_Motto), "hi");
}

// "acp" is the premium level: the give permission and the access level of a user, and a template's
// minimum level; "acg" is a group code.
TEST_F(UserNode, TheSceneLayerReadsAcpAsAccessLevel)
{
    SGD_User* user = MakeUser();
    auto* shop = Make<SGD_ObjectTemplate>(u"data.template.objecttemplate");
    ASSERT_NE(user, nullptr);
    ASSERT_NE(shop, nullptr);
    // The 5 stands next to the 1 that is read as the access level, so a getter that took the wrong
    // one of the two would return 5 and fail.
    user->User_Set(42, u"anna", 1, 1, 7, u"", 5, 1, 1, u"", u"", -1, 0, 6, 0, u"");
    // Credits come with an update and not with the complete record, so the 250 needs this second
    // call. Everything else is passed as not sent.
    user->User_Update(-1, -1, u"", 250, -1, -1, -1, -1, u"", u"", -1, -1, -1, -1, u"");
    const SGS_UserData& data = *user;
    EXPECT_EQ(data.UserData_GetGivePermission(), 1);
    EXPECT_EQ(data.UserData_GetAccessLevel(), 1);
    EXPECT_EQ(data.UserData_GetCredits(), 250);
    EXPECT_EQ(data.UserData_GetModelNumber(), 7);
    EXPECT_EQ(data.UserData_GetLevel(), 6);
    EXPECT_EQ(Narrow(data.UserData_GetName()), "anna");

    shop->ObjectTemplate_Set(701, 0, 9, u"", u"", u"", u"", 1, 50, -1, -1, -1, {-1.0f, -1.0f}, 7, 3, 1, -1, -1, 0, 0, 0,
                             0, 0, u"", 0, -1, -1, -1, u"");
    const SGS_ShopTemplate& offer = *shop;
    EXPECT_EQ(offer.ShopTemplate_GetMinimumLevel(), 1);
    EXPECT_EQ(offer.ShopTemplate_GetPrice(), 50);
    EXPECT_EQ(offer.ShopTemplate_GetModelNumber(), 7);
}

// ---- the buddy list ----

class BuddyListEdits : public UserNode
{
protected:
    void SetUp() override
    {
        UserNode::SetUp();
        m_List = static_cast<SGP_BuddyList*>(Factory()->Node_Create(u"SGP_BuddyList", u"buddylist", 0));
        ASSERT_NE(m_List, nullptr);
        m_Holder->Node_ChildAttach(m_List);
    }
    SGP_BuddyList* m_List = nullptr;
};

TEST_F(BuddyListEdits, AddedBuddiesStartAsNewRecords)
{
    m_List->BuddyList_AddBuddy(5, u"anna", 1, 2, u"a.png", u"de", 1, 9, u"");
    SGD_User* buddy = m_List->BuddyList_FindBuddy(5);
    ASSERT_NE(buddy, nullptr);
    EXPECT_EQ(Narrow(buddy->Node_GetName()), "5");
    EXPECT_EQ(buddy->m_UserId, 5);
    EXPECT_EQ(Narrow(buddy->m_Name), "anna");
    EXPECT_EQ(Narrow(buddy->m_DisplayName), "anna");
    EXPECT_EQ(buddy->m_Relation, 1);
    EXPECT_EQ(buddy->m_ReverseRelation, 2);
    EXPECT_EQ(buddy->m_Gender, 1);
    EXPECT_EQ(buddy->m_Afid, 9);
    EXPECT_EQ(Narrow(buddy->m_Country), "de");
    // The call has no argument for these fields, so they get fixed starting values: -1 for m_Acg
    // and m_Acp, 0 for the template id and the levels, and an empty motto.
    EXPECT_EQ(buddy->m_AvatarTemplateId, 0);
    EXPECT_EQ(buddy->m_Acg, -1);
    EXPECT_EQ(buddy->m_Acp, -1);
    EXPECT_TRUE(buddy->m_Motto.StringMemory_IsEmpty());
    EXPECT_EQ(buddy->m_DJLevel, 0);
    EXPECT_EQ(buddy->m_Level, 0);
    EXPECT_EQ(buddy->m_XPCount, 0);

    // Added again: the same node, refreshed.
    buddy->m_Motto = Text(u"hi");
    // The motto was just set by hand, so finding it empty after this call proves that the record
    // is started over, while the node in the list stays the same one.
    m_List->BuddyList_AddBuddy(5, u"anna", 3, 3, u"b.png", u"de", 1, 9, u"Anna");
    EXPECT_EQ(m_List->BuddyList_FindBuddy(5), buddy);
    EXPECT_EQ(m_List->Node_GetNumOfChildren(), 1);
    EXPECT_EQ(buddy->m_Relation, 3);
    EXPECT_TRUE(buddy->m_Motto.StringMemory_IsEmpty());
    EXPECT_EQ(Narrow(buddy->m_DisplayName), "Anna");

    // An update never touches a buddy's credits.
    buddy->m_CreditsQX = 70;
    // Unlike User_Update, this call has no parameters for credits, so the 70 has to survive it.
    // The -1 numbers and empty texts are again fields that were not sent.
    m_List->BuddyList_UpdateBuddy(5, 8, 7, u"", 2, 1, -1, u"", u"", -1, -1, 4, -1, u"");
    EXPECT_EQ(buddy->m_CreditsQX, 70);
    EXPECT_EQ(buddy->m_AvatarId, 8);
    EXPECT_EQ(buddy->m_Acp, 1);
    EXPECT_EQ(buddy->m_Level, 4);

    // A node of another class is no buddy.
    m_List->Node_ChildAttach(Factory()->Node_Create(u"dab_node", u"6", 0));
    // The node's name "6" fits the id, so the look-up has to test the class as well as the name.
    EXPECT_EQ(m_List->BuddyList_FindBuddy(6), nullptr);
}

TEST_F(BuddyListEdits, PresenceReportsTheOldStateAndUnknownIdsAreLogged)
{
    m_List->BuddyList_AddBuddy(5, u"anna", 1, 1, u"", u"", 1, -1, u"");
    SGD_User* buddy = m_List->BuddyList_FindBuddy(5);
    ASSERT_NE(buddy, nullptr);
    // The list made this user, not MakeUser, so it is watched by hand. That happens after the
    // addition, whose events therefore stay out of the trace.
    Watch(buddy);
    int32_t old = 99;
    // The result says whether the state changed, and the old state comes back through the
    // reference. A new buddy starts at -1, so the first call gives 1 with old -1, and the second
    // gives 0 with old 2.
    EXPECT_EQ(m_List->BuddyList_SetBuddyPresence(5, 2, old), 1);
    EXPECT_EQ(old, -1);
    EXPECT_EQ(m_List->BuddyList_SetBuddyPresence(5, 2, old), 0) << "the stored state";
    EXPECT_EQ(old, 2) << "is still reported";
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"PresenceStateChanged"});

    // An unknown id also returns 0, so the result alone does not tell it from an unchanged state.
    // The difference is in old, which keeps its 99.
    old = 99;
    EXPECT_EQ(m_List->BuddyList_SetBuddyPresence(7, 1, old), 0);
    EXPECT_EQ(old, 99);
    EXPECT_TRUE(m_Log.Has("SGP_BuddyList::BuddyList_SetBuddyPresence() - node not found, id = 7"));
    m_List->BuddyList_UpdateBuddy(8, 1, 1, u"", 1, 1, 1, u"", u"", 1, 1, 1, 1, u"");
    EXPECT_TRUE(m_Log.Has("SGP_BuddyList::BuddyList_UpdateBuddy() - node not found, id = 8"));
}

TEST_F(BuddyListEdits, RemovedBuddiesGoAtTheEndOfTheFrame)
{
    for (int32_t id : {5, 6, 7}) m_List->BuddyList_AddBuddy(id, u"b", 1, 1, u"", u"", 0, -1, u"");
    RTTI_Reference<SGD_User> removed;
    removed = m_List->BuddyList_FindBuddy(5);
    // Removing takes the buddy out of the list at once but deletes it only with the end of the
    // frame, so a pointer held during this frame still leads to a live node. The second removal
    // finds nothing and returns 0.
    EXPECT_EQ(m_List->BuddyList_RemoveBuddy(5), 1);
    EXPECT_EQ(m_List->BuddyList_RemoveBuddy(5), 0) << "no longer found in the same frame";
    EXPECT_NE(removed.Get(), nullptr) << "but still alive";
    Frame();
    EXPECT_EQ(removed.Get(), nullptr);

    RTTI_Reference<SGD_User> cleared;
    cleared = m_List->BuddyList_FindBuddy(6);
    // Clearing works the same way for the buddies left: 6 and 7 leave the list now, and 6 is seen
    // to die with the frame. The list node itself keeps its parent.
    m_List->BuddyList_Clear();
    EXPECT_EQ(m_List->Node_GetNumOfChildren(), 0);
    EXPECT_EQ(m_List->Node_GetParent(), m_Holder);
    Frame();
    EXPECT_EQ(cleared.Get(), nullptr);
}
