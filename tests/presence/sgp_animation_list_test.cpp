// The owned animations made from the program's templates: updates, removals and clearing with
// their events, the sorted listings with and without pair animations, and the name lookup.
#include "presence/presence_world.h"
#include "presence/sgp_animation_list.h"

namespace
{
using Text = PresenceText;

// Fixture holding one list node made from its template, with its three events traced. The list is
// made in SetUp, so each test starts with an empty one.
class AnimationListNode : public PresenceWorld
{
protected:
    void SetUp() override
    {
        // The base goes first because Make and the trace used below belong to it. If the assertion
        // on the list fails, the test body does not run.
        PresenceWorld::SetUp();
        m_List = Make<SGP_AnimationList>(u"presence.template.animationlist", u"animationlist");
        ASSERT_NE(m_List, nullptr);
        m_Trace.Watch(m_List->AnimationRemoved, m_List, "AnimationRemoved");
        m_Trace.Watch(m_List->AnimationListChanged, m_List, "AnimationListChanged");
        m_Trace.Watch(m_List->AnimationListCleared, m_List, "AnimationListCleared");
    }
    void Add(int32_t id, int32_t tid, const char16_t* asset, int32_t atid)
    {
        // All animations share the name text and the final 0, which is the value stored as
        // m_AType; cases that care call the update directly.
        m_List->AnimationList_UpdateAnimation(id, tid, Text(asset), Text(u"name"), atid, 0);
    }
    // The listed (template id, animation id) pairs.
    static std::vector<std::pair<int32_t, int32_t>> Pairs(const std::vector<SGP_Animation*>& list)
    {
        // The template id comes first, matching the sort order and opposite to the argument order
        // of Add.
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const SGP_Animation* a : list) out.emplace_back(a->m_TemplateId, a->m_AnimationId);
        return out;
    }
    SGP_AnimationList* m_List = nullptr;
};
} // namespace

TEST_F(AnimationListNode, UpdatesRemovalsAndClearingAnnounceThemselves)
{
    Add(31, 300, u"anim-wave", 2);
    SGP_Animation* held = m_List->AnimationList_FindAnimation(31);
    ASSERT_NE(held, nullptr);
    // A known id is updated in place, so pointers held by callers stay valid. The new values are
    // written to the same object, and the change is announced just as an addition is.
    m_List->AnimationList_UpdateAnimation(31, 301, Text(u"anim-hug"), Text(u"Hug"), 3, 1);
    EXPECT_EQ(m_List->AnimationList_FindAnimation(31), held);
    EXPECT_EQ(held->m_TemplateId, 301);
    EXPECT_EQ(held->m_AType, 1);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"AnimationListChanged", "AnimationListChanged"}));

    // An unknown id changes nothing and fires nothing.
    m_List->AnimationList_RemoveAnimation(99);
    EXPECT_TRUE(m_Trace.Take().empty());
    m_List->AnimationList_RemoveAnimation(31);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"AnimationRemoved 31", "AnimationListChanged"}));
    EXPECT_EQ(m_List->AnimationList_FindAnimation(31), nullptr);

    Add(32, 300, u"anim-wave", 2);
    m_Trace.Take();
    // Clearing announces the list as a whole, with no AnimationRemoved for the single entry.
    m_List->AnimationList_Clear();
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"AnimationListChanged", "AnimationListCleared"}));
    Frame();
    EXPECT_EQ(m_List->AnimationList_FindAnimation(32), nullptr);
    // The container node must outlive its entries.
    ASSERT_NE(m_List->Node_GetChild(u"animlist", 0), nullptr);
}

TEST_F(AnimationListNode, ListingsSortAndLeavePairAnimationsToTheFlag)
{
    // Animation 3 is added after 1 under the same template, and 5 has "pair-" inside its name but
    // not at the start.
    Add(1, 10, u"anim-wave", 2);
    Add(2, 20, u"pair-hug", 2);
    Add(3, 10, u"anim-bow", -1);
    Add(4, 5, u"anim-dance", 0);
    Add(5, 30, u"xpair-kiss", 2);
    using P = std::vector<std::pair<int32_t, int32_t>>;
    std::vector<SGP_Animation*> out;
    // Template ids descend, then animation ids, so {10, 3} precedes {10, 1}. The same vector is
    // filled anew by each call, without leftovers.
    m_List->AnimationList_GetAnimations(out, 1);
    EXPECT_EQ(Pairs(out), (P{{30, 5}, {20, 2}, {10, 3}, {10, 1}, {5, 4}}));
    // With the flag at 0 only "pair-hug" drops out; "xpair-kiss" stays, so the name must begin
    // with the prefix.
    m_List->AnimationList_GetAnimations(out, 0);
    EXPECT_EQ(Pairs(out), (P{{30, 5}, {10, 3}, {10, 1}, {5, 4}}));
    // Never the pair animation, whatever its avatar template; -1 is a template of its own.
    m_List->AnimationList_GetAnimationsOfAvatarTemplate(2, out);
    EXPECT_EQ(Pairs(out), (P{{30, 5}, {10, 1}}));
    m_List->AnimationList_GetAnimationsOfAvatarTemplate(-1, out);
    EXPECT_EQ(Pairs(out), (P{{10, 3}}));
    m_List->AnimationList_GetAnimationsOfAvatarTemplate(0, out);
    EXPECT_EQ(Pairs(out), (P{{5, 4}}));
}

TEST_F(AnimationListNode, NameLookupFoldsAToZAndWantsTheWholeName)
{
    // Stored in mixed case, so the lookup has to fold both sides. A trailing space or a missing
    // last letter is no match, shown as -1.
    Add(1, 10, u"Anim-Wave", 2);
    const struct
    {
        const char16_t* name;
        int32_t id;
    } cases[] = {{u"anim-wave", 1}, {u"ANIM-WAVE", 1}, {u"anim-wave ", -1}, {u"anim-wav", -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.name));
        const SGP_Animation* found = m_List->AnimationList_FindAnimationByName(MOS_StringTemp(c.name));
        EXPECT_EQ(found ? found->m_AnimationId : -1, c.id);
    }
}
