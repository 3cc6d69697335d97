// The roster made from the program's template: the buddy-list edits with their announcements, the
// counts and online reports, and the name lookup.
#include "presence/presence_world.h"
#include "presence/sgd_user.h"
#include "presence/sgp_buddy_list.h"
#include "presence/sgp_roster.h"

namespace
{
using Text = PresenceText;

class RosterNode : public PresenceWorld
{
protected:
    void SetUp() override
    {
        PresenceWorld::SetUp();
        m_Roster = Make<SGP_Roster>(u"presence.template.roster", u"roster");
        ASSERT_NE(m_Roster, nullptr);
        // The roster's edits work on this list, so a template that lacks it has to stop the test
        // here.
        ASSERT_NE(m_Roster->Roster_GetBuddyList(), nullptr);
        m_Trace.Watch(m_Roster->RosterChanged, m_Roster, "RosterChanged");
        m_Trace.Watch(m_Roster->InvitationSent, m_Roster, "InvitationSent");
        m_Trace.Watch(m_Roster->NumOfInvitationsReceived, m_Roster, "NumOfInvitationsReceived");
        m_Trace.Watch(m_Roster->NumOfOnlineBuddys, m_Roster, "NumOfOnlineBuddys");
        m_Trace.Watch(m_Roster->OnlineBuddyEvent, m_Roster, "OnlineBuddyEvent");
    }
    // A buddy with its relation pair and presence state.
    SGD_User* Buddy(int32_t id, int32_t fstate, int32_t tstate, int32_t state, const char16_t* name = u"b")
    {
        // Goes through the ordinary update, which announces itself, so a test calls Take after
        // building its buddies. The presence state is then written straight into the field and
        // reports no change.
        m_Roster->Roster_UpdateBuddy(id, Text(name), fstate, tstate, Text());
        SGD_User* buddy = SGP_Roster::Roster_FindBuddy(m_Roster, id);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; hence the null check that follows.
        EXPECT_NE(buddy, nullptr);
        if (buddy) buddy->m_PresenceState = state;
        return buddy;
    }
    SGP_Roster* m_Roster = nullptr;
};
} // namespace

TEST_F(RosterNode, EditsAnnounceTheChangedBuddy)
{
    // The pair 1 and 0 means that an invitation went out, so the first call fires InvitationSent
    // as well. The second call makes the pair 1 and 1 for the same user and fires the change
    // alone.
    m_Roster->Roster_UpdateBuddy(1, Text(u"ann"), 1, 0, Text(u"Ann"));
    m_Roster->Roster_UpdateBuddy(1, Text(u"ann"), 1, 1, Text());
    m_Roster->Roster_AddMutualBuddy(2, Text(u"bob"), Text(u"b.png"), Text());
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"RosterChanged 1", "InvitationSent 1",
                                                        "RosterChanged 1", "RosterChanged 2"}));
    const SGD_User* bob = SGP_Roster::Roster_FindBuddy(m_Roster, 2);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->m_Relation, 1);
    EXPECT_EQ(bob->m_ReverseRelation, 1);
    EXPECT_EQ(Narrow(bob->m_ImageURL), "b.png");

    // Removing an unknown user fires nothing; a known one once.
    m_Roster->Roster_RemoveBuddy(9);
    m_Roster->Roster_RemoveBuddy(2);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"RosterChanged 2"}));
    EXPECT_EQ(SGP_Roster::Roster_FindBuddy(m_Roster, 2), nullptr);

    // Presence: -1 changes nothing, the same state reports no change, a new one does.
    int32_t old = -9;
    EXPECT_EQ(m_Roster->Roster_SetBuddyPresence(1, -1, old), 0);
    EXPECT_EQ(old, -9);
    EXPECT_EQ(m_Roster->Roster_SetBuddyPresence(1, 2, old), 1);
    EXPECT_EQ(m_Roster->Roster_SetBuddyPresence(1, 2, old), 0);
    EXPECT_EQ(old, 2);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"RosterChanged 1"}));

    // A data update of an unknown user is logged and still announced.
    m_Roster->Roster_UpdateBuddyData(8, 3, 4, Text(), -1, -1, -1, Text(), Text(), -1, -1, -1, -1, Text());
    EXPECT_TRUE(m_Log.Has("SGP_BuddyList::BuddyList_UpdateBuddy() - node not found, id = 8"));
    m_Roster->Roster_UpdateBuddyData(1, 3, 4, Text(u"i.png"), -1, -1, -1, Text(), Text(), -1, -1, -1, -1,
                                     Text());
    EXPECT_EQ(SGP_Roster::Roster_FindBuddy(m_Roster, 1)->m_AvatarId, 3);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"RosterChanged 8", "RosterChanged 1"}));

    m_Roster->Roster_Clear();
    // Clearing is announced once with id 0, not once for each buddy that goes.
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"RosterChanged 0"}));
    Frame();
    // Counted after the frame, by which time the removed nodes have to be out of the list.
    EXPECT_EQ(m_Roster->Roster_GetBuddyList()->Node_GetNumOfChildren(), 0);
}

TEST_F(RosterNode, CountsAndReportsTakeMutualOnlineBuddiesAndOpenInvitations)
{
    // Nothing to count: no events.
    m_Roster->Roster_CountOnlineBuddies();
    m_Roster->Roster_CountInvitationsReceived();
    m_Roster->Roster_ReportOnlineBuddies();
    EXPECT_TRUE(m_Trace.Take().empty());

    // The order of adding differs from the order of ids, and the reports follow the former: 5,
    // then 2. Those two are mutual with a state other than 0. The pair 0 and 1 counts as an
    // invitation received whatever the state, which gives 7 and 6.
    Buddy(5, 1, 1, 1);
    Buddy(3, 1, 1, 0); // mutual, offline
    Buddy(7, 0, 1, 1); // invitation received
    Buddy(4, 3, 1, 1); // ignored
    Buddy(6, 0, 1, 0); // invitation received
    Buddy(2, 1, 1, 2);
    Buddy(9, 1, 0, 1); // invitation sent
    m_Trace.Take();
    m_Roster->Roster_CountOnlineBuddies();
    m_Roster->Roster_CountInvitationsReceived();
    m_Roster->Roster_ReportOnlineBuddies();
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"NumOfOnlineBuddys 2", "NumOfInvitationsReceived 2",
                                                        "OnlineBuddyEvent 5", "OnlineBuddyEvent 2"}));
}

TEST_F(RosterNode, ClearingTheObservedMarksFiresNothing)
{
    SGD_User* a = Buddy(1, 1, 1, 1);
    SGD_User* b = Buddy(2, 1, 1, 1);
    // A second flag is set next to the mark, so that a clearing which wiped the whole field would
    // be noticed.
    a->m_UserFlags = SGD_User::UF_OBSERVED | SGD_User::UF_AUTO_TRANSLATE;
    b->m_UserFlags = SGD_User::UF_OBSERVED;
    m_Trace.Take();
    m_Roster->Roster_ClearObserved();
    EXPECT_EQ(a->m_UserFlags, uint32_t(SGD_User::UF_AUTO_TRANSLATE));
    EXPECT_EQ(b->m_UserFlags, 0u);
    EXPECT_TRUE(m_Trace.Take().empty());
}

// The whole name has to match, so "Ann" and "Anna " find nobody. The umlaut is compared as it
// stands: the last row differs from the stored name in plain letters alone and is found, the one
// with the small umlaut is not.
TEST_F(RosterNode, NameLookupFoldsOnlyAToZ)
{
    Buddy(1, 1, 1, 1, u"Anna");
    Buddy(2, 1, 1, 1, u"\u00c4rger");
    const struct
    {
        const char16_t* name;
        int32_t id;
    } cases[] = {{u"anna", 1}, {u"ANNA", 1},        {u"Anna ", -1},
                 {u"Ann", -1}, {u"\u00e4rger", -1}, {u"\u00c4RGER", 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.name));
        const SGD_User* found = m_Roster->Roster_FindBuddyByName(MOS_StringTemp(c.name));
        // A missing buddy is turned into -1, so that hits and misses share one comparison.
        EXPECT_EQ(found ? found->m_UserId : -1, c.id);
    }
}
