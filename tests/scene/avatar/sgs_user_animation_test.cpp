// An avatar's default animations come from the visuals chained to it, and its chained visuals
// follow the animations it starts, on real assets from the loopback host.
#include "scene/avatar/avatar_world.h"

#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_user_idle.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_visual_graph.h"

namespace
{
using AnimType = SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE;
using AnimRecord = EMB_AnimationRequest;

// Items with default animations: name and description.
const std::pair<const char*, const char*> kAnimItems[] = {
    // A board: its own walk for any body, and walks for each body.
    {"board-01",
     "[animation]\n{\ndefault = \"board-idle\"\nwalk = \"board-walk\"\n}\n[animation-m]\n{\nwalk = "
     "\"board-walk-m\"\n}\n[animation-f]\n{\nwalk = \"board-walk-f\"\n}\n"},
    // Skates: a walk for the female body, an own default.
    {"skates-01",
     "[animation-f]\n{\nwalk = \"skates-walk-f\"\n}\n[animation]\n{\ndefault = \"skates-idle\"\n}\n"},
    {"cap-01", "[animation]\n{\nactive = \"cap-active\"\ndefault = \"cap-idle\"\n}\n"},
    {"wand-01", "[animation]\n{\ndefault = \"wand-idle\"\nwalk = \"wand-walk\"\n}\n"},
    {"cape-01", "[visual]\n{\nautounequip = 1\n}\n[animation]\n{\ndefault = \"cape-idle\"\n}\n"},
    {"cape-02", "[visual]\n{\nautounequip = 1\n}\n"},
    {"cape-03", "[visual]\n{\nautounequip = 1\n}\n[animation]\n{\ndefault = "
                "\"cape-idle\"\n}\n[animation-f]\n{\ndefault = "
                "\"cape-idle\"\n}\n"},
};
const char* const kAnimNames[] = {"board-idle",    "board-walk",  "board-walk-m", "board-walk-f",
                                  "skates-walk-f", "skates-idle", "cap-active",   "cap-idle",
                                  "wand-idle",     "wand-walk",   "cape-idle"};

std::string AnimText(const MOS_StringT<24, 1>& text)
{
    return Narrow(std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())));
}

AnimRecord AnimByType(AnimType::ITEM type)
{
    return AnimRecord::Animation_ByType(AnimType(type), AnimRecord::MODE_LOOP, AnimRecord::START_AT_ONCE, 0,
                                        1.0f, -1.0f, 0.35f, AnimRecord::Text());
}
} // namespace

class UserAnimation : public AvatarWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AvatarWorld::SetUp());
        for (const auto& [name, description] : kAnimItems) ServePlain(name, description);
        for (const char* name : kAnimNames) ServeAnimation(name);
        // An avatar whose name tells no gender, and one without default animations.
        ServeAvatar("avatar-x-01", AvatarFiles());
        VisualFiles plain = AvatarFiles();
        for (auto& [file, bytes] : plain)
            if (file == "m.vis") bytes = bytes.substr(0, bytes.find("[animation]"));
        ServeAvatar("avatar-plain-01", plain);
    }

    // An avatar with its asset loaded; with user data of id 7 unless told otherwise.
    SGS_User* Avatar(const char16_t* name = u"avatar", const char16_t* asset = u"avatar-x-01",
                     bool withUser = true)
    {
        SGS_User* avatar = MakeAvatar(name);
        if (!avatar) return nullptr;
        if (withUser) avatar->User_SetDataNode(MakeUserData(7, asset));
        avatar->Visual_Reset(SGS_Visual::VK_AVATAR, 0);
        avatar->Visual_RequestAsset(MOS_StringTemp(asset), 0, 1, 0);
        avatar->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        EXPECT_TRUE(LoadFor(avatar));
        return avatar;
    }
    // A loaded attachment chained to the avatar's slot.
    SGS_Visual* Chain(SGS_User* avatar, const char16_t* asset, int32_t slot = 5)
    {
        SGS_Visual* v = Loaded(asset);
        v->Visual_GetGraph()->VisualGraph_ChainTo(avatar->Visual_GetGraph(), slot);
        EXPECT_EQ(v->Visual_GetGraph()->VisualGraph_GetState(), SGS_VisualGraph::CS_CHAINED);
        return v;
    }
    SGS_Visual* Loaded(const char16_t* asset)
    {
        SGS_Visual* v = MakeVisual(asset);
        v->Visual_Reset(SGS_Visual::VK_ATTACHMENT, 0);
        v->Visual_RequestAsset(MOS_StringTemp(asset), 0, 1, 0);
        v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        EXPECT_TRUE(LoadFor(v));
        return v;
    }
    // The name of the entry the lookup gives for the type, "-" for none, and the provider.
    std::pair<std::string, SGS_Visual*> Lookup(SGS_User* avatar, AnimType::ITEM type)
    {
        SGS_Visual* provider = avatar; // must be overwritten
        const SGA_DefaultAnimations::Entry* entry =
            avatar->User_GetDefaultAnimation(AnimType(type), &provider);
        return {entry ? AnimText(entry->m_Name) : std::string("-"), provider};
    }
    // The type of the latest record of the visual's animation embed; -1 without one.
    static int32_t Playing(SGS_Visual* visual)
    {
        EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(visual, 0);
        const AnimRecord* latest = embed ? embed->Animation_GetLatest() : nullptr;
        return latest ? latest->m_Type.m_Value : -1;
    }
    // The entry the avatar's latest record was resolved from, "-" for none.
    static std::string ResolvedFrom(SGS_User* avatar)
    {
        EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(avatar, 0);
        const AnimRecord* latest = embed ? embed->Animation_GetLatest() : nullptr;
        return latest && latest->m_DefaultEntry ? AnimText(latest->m_DefaultEntry->m_Name) : std::string("-");
    }
    // Frames until every animation embed of the visuals plays its record (nothing waits as next).
    bool Settle(std::initializer_list<SGS_Visual*> visuals)
    {
        return FrameUntil(
            [&]
            {
                for (SGS_Visual* v : visuals)
                {
                    EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(v, 0);
                    if (embed &&
                        (embed->Animation_GetRecord(EMB_Animation::ORDER_NEXT).Animation_IsValid() ||
                         !embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).Animation_IsValid()))
                        return false;
                }
                return true;
            },
            600, false);
    }
    static int32_t Serial(SGS_Visual* visual)
    {
        return SGS_User::User_GetAnimationEmbed(visual, 0)->Animation_GetLatest()->m_Serial;
    }
    static AnimRecord Named(const char16_t* name)
    {
        return AnimRecord::Animation_ByName(AnimRecord::Text(name), AnimRecord::MODE_LOOP, 0, 0, 1.0f, -1.0f,
                                            0.35f, AnimRecord::Text());
    }
    // Plays the record on the avatar and tells it that it started.
    static void Start(SGS_User* avatar, const AnimRecord& record)
    {
        EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(avatar, 1);
        ASSERT_NE(embed, nullptr);
        embed->Animation_Play(record, 1);
        ASSERT_NE(embed->Animation_GetLatest(), nullptr);
        AnimRecord started = *embed->Animation_GetLatest();
        avatar->User_OnAnimationStarted(&started);
    }
};

TEST_F(UserAnimation, LookupSearchesTheChainedVisualsForTheBodyAndTheLastChainedWins)
{
    // Without user data only the avatar's own entries for any body count.
    SGS_User* loose = Avatar(u"loose", u"avatar-x-01", false);
    ASSERT_NE(loose, nullptr);
    Chain(loose, u"board-01");
    EXPECT_EQ(Lookup(loose, AnimType::WALK),
              std::make_pair(std::string("-"), static_cast<SGS_Visual*>(nullptr)));
    EXPECT_EQ(Lookup(loose, AnimType::DEFAULT),
              std::make_pair(std::string("avatar-idle"), static_cast<SGS_Visual*>(loose)));
    EXPECT_EQ(Lookup(loose, AnimType::NONE),
              std::make_pair(std::string("-"), static_cast<SGS_Visual*>(nullptr)));

    // A user whose gender is not found gets the female entries; the visual chained last decides and
    // the avatar's own entry counts only when no chained visual has one.
    SGS_User* avatar = Avatar();
    ASSERT_EQ(avatar->User_GetGender(), -1);
    EXPECT_EQ(Lookup(avatar, AnimType::WALK).first, "-");
    SGS_Visual* board = Chain(avatar, u"board-01");
    SGS_Visual* cap = Chain(avatar, u"cap-01");
    EXPECT_EQ(Lookup(avatar, AnimType::WALK), std::make_pair(std::string("board-walk-f"), board));
    SGS_Visual* skates = Chain(avatar, u"skates-01", 6);
    EXPECT_EQ(Lookup(avatar, AnimType::WALK), std::make_pair(std::string("skates-walk-f"), skates));
    board->Visual_GetGraph()->VisualGraph_ChainTo(avatar->Visual_GetGraph(), 5);
    EXPECT_EQ(Lookup(avatar, AnimType::WALK), std::make_pair(std::string("board-walk-f"), board));
    // No chained visual has a female default or active entry: the avatar's own (any body) or none.
    EXPECT_EQ(Lookup(avatar, AnimType::DEFAULT),
              std::make_pair(std::string("avatar-idle"), static_cast<SGS_Visual*>(avatar)));
    EXPECT_EQ(Lookup(avatar, AnimType::ACTIVE).first, "-");
    // A chained visual whose asset is not loaded is passed over.
    SGS_Visual* empty = MakeVisual(u"empty");
    empty->Visual_GetGraph()->VisualGraph_ChainTo(avatar->Visual_GetGraph(), 5);
    EXPECT_EQ(Lookup(avatar, AnimType::WALK).second, board);
    EXPECT_NE(cap, nullptr);
}

TEST_F(UserAnimation, StartedAnimationsAreFollowedByTheProviderAndTheChainedVisuals)
{
    SGS_User* avatar = Avatar();
    ASSERT_NE(avatar, nullptr);
    SGS_Visual* board = Chain(avatar, u"board-01");
    SGS_Visual* cap = Chain(avatar, u"cap-01");
    SGS_Visual* wand = Chain(avatar, u"wand-01");
    SGS_Visual* skates = Loaded(u"skates-01"); // hangs on the wand
    skates->Visual_GetGraph()->VisualGraph_ChainTo(wand->Visual_GetGraph(), 0);
    SGS_Visual* bare = Chain(avatar, u"hair-01"); // no default animations
    // The skates chained last would provide the walk: the board is chained again after them.
    board->Visual_GetGraph()->VisualGraph_ChainTo(avatar->Visual_GetGraph(), 5);
    ASSERT_EQ(Lookup(avatar, AnimType::WALK).second, board);
    // Every visual with default animations plays its own default.
    ASSERT_TRUE(Settle({avatar, board, cap, wand, skates}));
    for (SGS_Visual* v : {board, cap, wand, skates}) ASSERT_EQ(Playing(v), AnimType::DEFAULT);
    ASSERT_EQ(SGS_User::User_GetAnimationEmbed(bare, 0), nullptr);

    // A walk provided by the board: the board plays it; the others their own "active", else
    // "walk", else "default" entry, unless they play that type already.
    const int32_t skatesSerial = Serial(skates);
    ASSERT_NO_FATAL_FAILURE(Start(avatar, AnimByType(AnimType::WALK)));
    EXPECT_EQ(Playing(board), AnimType::WALK);
    EXPECT_EQ(Playing(cap), AnimType::ACTIVE);
    EXPECT_EQ(Playing(wand), AnimType::WALK);
    EXPECT_EQ(Serial(skates), skatesSerial);
    EXPECT_EQ(SGS_User::User_GetAnimationEmbed(bare, 0), nullptr);

    // "default" (the avatar's own): the list is [active, default]; the cap plays its active already.
    ASSERT_TRUE(Settle({avatar, board, cap, wand, skates}));
    const int32_t capSerial = Serial(cap);
    ASSERT_NO_FATAL_FAILURE(Start(avatar, AnimByType(AnimType::DEFAULT)));
    EXPECT_EQ(Serial(cap), capSerial);
    EXPECT_EQ(Playing(wand), AnimType::DEFAULT);
    EXPECT_EQ(Playing(board), AnimType::DEFAULT);

    // A named animation searches no provider: the board walking on follows with its own default; a
    // visual that plays a named animation keeps it.
    SGS_User::User_GetAnimationEmbed(board, 0)->Animation_Play(AnimByType(AnimType::WALK), 1);
    SGS_User::User_GetAnimationEmbed(wand, 0)->Animation_Play(Named(u"wand-walk"), 1);
    ASSERT_TRUE(Settle({avatar, board, cap, wand, skates}));
    ASSERT_EQ(Playing(board), AnimType::WALK);
    ASSERT_NO_FATAL_FAILURE(Start(avatar, Named(u"avatar-idle")));
    EXPECT_EQ(Playing(board), AnimType::DEFAULT);
    EXPECT_EQ(Playing(wand), AnimType::NONE);
    EXPECT_EQ(AnimText(SGS_User::User_GetAnimationEmbed(wand, 0)->Animation_GetLatest()->m_Name),
              "wand-walk");

    // A start of a record that is no longer the avatar's latest changes nothing: the named record
    // would make the cap play its active again.
    SGS_User::User_GetAnimationEmbed(cap, 0)->Animation_Play(AnimByType(AnimType::DEFAULT), 1);
    ASSERT_TRUE(Settle({avatar, board, cap, wand, skates}));
    EMB_Animation* own = SGS_User::User_GetAnimationEmbed(avatar, 0);
    AnimRecord stale = *own->Animation_GetLatest();
    own->Animation_Play(AnimByType(AnimType::WALK), 1);
    avatar->User_OnAnimationStarted(&stale);
    avatar->User_OnAnimationStarted(nullptr);
    EXPECT_EQ(Playing(cap), AnimType::DEFAULT);
}

TEST_F(UserAnimation, ChainingAndUnchainingHandTheAnimationOver)
{
    // Without an animation embed, a chained child makes the avatar's embed, which plays its default.
    SGS_User* plain = Avatar(u"plain", u"avatar-plain-01");
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(SGS_User::User_GetAnimationEmbed(plain, 0), nullptr);
    SGS_Visual* plank = Chain(plain, u"board-01");
    plain->User_OnChildChained(plank);
    ASSERT_NE(SGS_User::User_GetAnimationEmbed(plain, 0), nullptr);
    EXPECT_EQ(Playing(plain), AnimType::DEFAULT);

    SGS_User* avatar = Avatar();
    ASSERT_NE(avatar, nullptr);
    SGS_Visual* skates = Chain(avatar, u"skates-01", 6);

    // Walking on the skates; a board chained later takes the walk over: the avatar replays.
    ASSERT_NO_FATAL_FAILURE(Start(avatar, AnimByType(AnimType::WALK)));
    EXPECT_EQ(ResolvedFrom(avatar), "skates-walk-f");
    SGS_Visual* board = Chain(avatar, u"board-01");
    const int32_t boardSerial = Serial(board);
    avatar->User_OnChildChained(board);
    EXPECT_EQ(ResolvedFrom(avatar), "board-walk-f");
    EXPECT_EQ(Serial(board), boardSerial);
    // A child that provides nothing plays the avatar's type from its own entries.
    SGS_Visual* wand = Chain(avatar, u"wand-01");
    avatar->User_OnChildChained(wand);
    EXPECT_EQ(Playing(wand), AnimType::WALK);
    EXPECT_EQ(ResolvedFrom(avatar), "board-walk-f");

    // Unchaining a visual that provided nothing leaves the animation as it is.
    EMB_Animation* own = SGS_User::User_GetAnimationEmbed(avatar, 0);
    ASSERT_TRUE(
        FrameUntil([&] { return !own->Animation_GetRecord(EMB_Animation::ORDER_NEXT).Animation_IsValid(); },
                   600, false));
    wand->Visual_GetGraph()->VisualGraph_Unchain(0);
    avatar->User_OnChildUnchained(wand);
    EXPECT_FALSE(own->Animation_GetRecord(EMB_Animation::ORDER_NEXT).Animation_IsValid());
    // The provider leaves: the avatar replays and the skates provide again.
    board->Visual_GetGraph()->VisualGraph_Unchain(0);
    avatar->User_OnChildUnchained(board);
    EXPECT_TRUE(own->Animation_GetRecord(EMB_Animation::ORDER_NEXT).Animation_IsValid());
    EXPECT_EQ(ResolvedFrom(avatar), "skates-walk-f");

    // While the avatar plays a named animation a chained child plays its own "active".
    ASSERT_NO_FATAL_FAILURE(Start(avatar, Named(u"avatar-idle")));
    SGS_Visual* cap = Chain(avatar, u"cap-01");
    avatar->User_OnChildChained(cap);
    EXPECT_EQ(Playing(cap), AnimType::ACTIVE);
    // Unchaining anything leaves a named animation alone.
    const AnimRecord named = *own->Animation_GetLatest();
    skates->Visual_GetGraph()->VisualGraph_Unchain(0);
    avatar->User_OnChildUnchained(skates);
    EXPECT_TRUE(own->Animation_GetLatest()->Animation_Equals(named, false));
}

TEST_F(UserAnimation, WithoutTheIdleBehaviourEveryAutoUnequipVisualFadesOut)
{
    SGS_User* avatar = Avatar();
    ASSERT_NE(avatar, nullptr);
    SGS_Visual* capes[] = {Chain(avatar, u"cape-01"), Chain(avatar, u"cape-02", 6)};
    SGS_Visual* wand = Chain(avatar, u"wand-01");
    // The avatar shown as prepared, with its group.
    avatar->Visual_SetFlags(avatar->Visual_GetFlags() | SGS_Visual::VF_ENABLED);
    avatar->User_SetUserFlags(avatar->User_GetUserFlags() | SGS_User::UF_STEPS | SGS_User::UF_READY);
    for (SGS_Visual* v : {capes[0], capes[1], wand}) v->Member_Show(0.0f, 0.0f);
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            for (SGS_Visual* v : {capes[0], capes[1], wand})
                if (v->Member_GetVisibility() != 1.0f) return false;
            return true;
        },
        300));

    avatar->User_UpdateAutoUnequip();
    for (SGS_Visual* v : capes) EXPECT_GT(v->Member_GetVisibility(), 0.9f);
    for (int i = 0; i < 3; ++i) Frame(false); // 0.1 s
    for (SGS_Visual* v : capes)
    {
        EXPECT_GT(v->Member_GetVisibility(), 0.2f);
        EXPECT_LT(v->Member_GetVisibility(), 0.8f);
    }
    for (int i = 0; i < 4; ++i) Frame(false);
    for (SGS_Visual* v : capes) EXPECT_FLOAT_EQ(v->Member_GetVisibility(), 0.0f);
    EXPECT_FLOAT_EQ(wand->Member_GetVisibility(), 1.0f);
}

TEST_F(UserAnimation, WhileIdlingOnlyTheProviderOfTheIdleAnimationIsShown)
{
    DAB_Node* templates = m_DataBase.DataBase_GetRoot()->Node_GetChildByPath(u"scene.template", 0);
    ASSERT_NE(templates, nullptr);
    templates->Node_ChildAttach(m_Factory.Node_Create(u"sgs_behaviormanager", u"behaviormanager", 0));
    SGS_User* avatar = Avatar();
    ASSERT_NE(avatar, nullptr);
    // cape-03 provides the default animation for the avatar's body, cape-02 none.
    SGS_Visual* capes[] = {Chain(avatar, u"cape-03"), Chain(avatar, u"cape-02", 6)};
    avatar->Visual_SetFlags(avatar->Visual_GetFlags() | SGS_Visual::VF_ENABLED);
    avatar->User_SetUserFlags(avatar->User_GetUserFlags() | SGS_User::UF_STEPS | SGS_User::UF_READY);
    capes[0]->Member_Hide(0.0f, 0.0f);
    capes[1]->Member_Show(0.0f, 0.0f);
    ASSERT_TRUE(FrameUntil(
        [&] { return capes[0]->Member_GetVisibility() == 0.0f && capes[1]->Member_GetVisibility() == 1.0f; },
        300));

    SGS_BehaviorManager* manager = avatar->Visual_GetBehaviorManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->BehaviorManager_SendIdleState(1));
    ASSERT_TRUE(FrameUntil(
        [&] { return RTTI_IsKindOf(avatar->Visual_GetActiveBehavior(), SGS_UserIdle::GetStaticClass()); },
        300, false));
    ASSERT_EQ(Playing(avatar), AnimType::DEFAULT);
    ASSERT_EQ(Lookup(avatar, AnimType::DEFAULT).second, capes[0]);

    avatar->User_UpdateAutoUnequip();
    for (int i = 0; i < 9; ++i) Frame(false); // 0.3 s: the provider waits, the other fades out
    EXPECT_FLOAT_EQ(capes[0]->Member_GetVisibility(), 0.0f);
    EXPECT_FLOAT_EQ(capes[1]->Member_GetVisibility(), 0.0f);
    for (int i = 0; i < 6; ++i) Frame(false); // 0.5 s: growing in
    EXPECT_GT(capes[0]->Member_GetVisibility(), 0.2f);
    EXPECT_LT(capes[0]->Member_GetVisibility(), 0.8f);
    for (int i = 0; i < 6; ++i) Frame(false);
    EXPECT_FLOAT_EQ(capes[0]->Member_GetVisibility(), 1.0f);
}

TEST(DefaultAnimationApplier, TheTypeListIsTheFirstTheSecondWhenDifferentAndThenDefault)
{
    struct Case
    {
        AnimType::ITEM first, second;
        std::vector<int32_t> list;
    };
    const Case cases[] = {
        {AnimType::ACTIVE, AnimType::DEFAULT, {4, 0}},
        {AnimType::ACTIVE, AnimType::SIT, {4, 2, 0}},
        {AnimType::DEFAULT, AnimType::SIT, {0, 2}},
        {AnimType::SIT, AnimType::SIT, {2, 0}},
    };
    for (const Case& c : cases)
    {
        const SGS_VisualGraph::DefaultAnimationApplier applier{AnimType(c.first), AnimType(c.second),
                                                               nullptr};
        std::vector<int32_t> list;
        for (int32_t i = 0; i < applier.m_TypeCount; ++i) list.push_back(applier.m_Types[i].m_Value);
        EXPECT_EQ(list, c.list) << c.first << ", " << c.second;
        for (int32_t i = applier.m_TypeCount; i < 3; ++i)
            EXPECT_EQ(applier.m_Types[i].m_Value, AnimType::NONE);
        EXPECT_TRUE(applier.m_Skip.empty());
        EXPECT_TRUE(applier.m_Started.empty());
    }
}

TEST_F(UserAnimation, TheApplierStartsTheFirstOwnTypeAndLeavesSkippedPlayingAndNamedVisuals)
{
    SGS_User* avatar = Avatar();
    ASSERT_NE(avatar, nullptr);
    SGS_Visual* cap = Chain(avatar, u"cap-01");   // active, default
    SGS_Visual* wand = Chain(avatar, u"wand-01"); // default, walk
    SGS_Visual* board = Chain(avatar, u"board-01");
    SGS_Visual* bare = Chain(avatar, u"hair-01"); // no default animations, no animation embed
    ASSERT_TRUE(Settle({avatar, cap, wand, board}));
    for (SGS_Visual* v : {cap, wand, board}) ASSERT_EQ(Playing(v), AnimType::DEFAULT);
    ASSERT_EQ(SGS_User::User_GetAnimationEmbed(bare, 0), nullptr);
    const int32_t boardSerial = Serial(board);

    // [active, walk, default]: the cap has an active, the wand no active but a walk.
    SGS_VisualGraph::DefaultAnimationApplier walk(AnimType(AnimType::ACTIVE), AnimType(AnimType::WALK),
                                                  board);
    for (SGS_Visual* v : {cap, wand, board, bare}) EXPECT_EQ(walk.Visitor_Visit(v), 1);
    EXPECT_EQ(walk.m_Skip, std::vector<SGS_Visual*>{board});
    EXPECT_EQ(walk.m_Started, (std::vector<SGS_Visual*>{cap, wand}));
    EXPECT_EQ(Playing(cap), AnimType::ACTIVE);
    EXPECT_EQ(Playing(wand), AnimType::WALK);
    EXPECT_EQ(Serial(board), boardSerial);
    EXPECT_EQ(SGS_User::User_GetAnimationEmbed(bare, 0), nullptr);

    // The chosen type requested already, then playing: nothing is started again.
    for (bool settled : {false, true})
    {
        if (settled)
        {
            ASSERT_TRUE(Settle({avatar, cap, wand, board}));
        }
        const int32_t capSerial = Serial(cap), wandSerial = Serial(wand);
        SGS_VisualGraph::DefaultAnimationApplier again(AnimType(AnimType::ACTIVE), AnimType(AnimType::WALK),
                                                       nullptr);
        for (SGS_Visual* v : {cap, wand}) EXPECT_EQ(again.Visitor_Visit(v), 1);
        EXPECT_TRUE(again.m_Started.empty()) << settled;
        EXPECT_EQ(Serial(cap), capSerial);
        EXPECT_EQ(Serial(wand), wandSerial);
    }

    // A named animation, requested or playing, is left alone; the board without one takes its default.
    SGS_User::User_GetAnimationEmbed(wand, 0)->Animation_Play(Named(u"wand-walk"), 1);
    SGS_User::User_GetAnimationEmbed(board, 0)->Animation_Play(AnimByType(AnimType::WALK), 1);
    for (bool settled : {false, true})
    {
        if (settled)
        {
            ASSERT_TRUE(Settle({avatar, cap, wand, board}));
        }
        SGS_VisualGraph::DefaultAnimationApplier idle(AnimType(AnimType::DEFAULT),
                                                      AnimType(AnimType::DEFAULT), nullptr);
        const int32_t wandSerial = Serial(wand);
        EXPECT_EQ(idle.Visitor_Visit(wand), 1);
        EXPECT_TRUE(idle.m_Started.empty()) << settled;
        EXPECT_EQ(Serial(wand), wandSerial);
        EXPECT_EQ(AnimText(SGS_User::User_GetAnimationEmbed(wand, 0)->Animation_GetLatest()->m_Name),
                  "wand-walk");
    }
    SGS_VisualGraph::DefaultAnimationApplier idle(AnimType(AnimType::DEFAULT), AnimType(AnimType::DEFAULT),
                                                  nullptr);
    EXPECT_EQ(idle.Visitor_Visit(board), 1);
    EXPECT_EQ(idle.m_Started, std::vector<SGS_Visual*>{board});
    EXPECT_EQ(Playing(board), AnimType::DEFAULT);
}

TEST_F(UserAnimation, TheFinderAndTheCollectorKeepTheFirstOfEqualSerialsAndTakeAHigherOne)
{
    // Two loaded visuals not chained yet share the serial 0; chaining gives a higher one.
    SGS_Visual* board = Loaded(u"board-01");
    SGS_Visual* wand = Loaded(u"wand-01");
    SGS_Visual* cap = Loaded(u"cap-01"); // no walk
    SGS_Visual* empty = MakeVisual(u"empty");
    ASSERT_EQ(board->Visual_GetGraph()->VisualGraph_GetSerial(),
              wand->Visual_GetGraph()->VisualGraph_GetSerial());

    SGS_VisualGraph::DefaultAnimationFinder finder;
    finder.m_Type = AnimType(AnimType::WALK);
    finder.m_GoOn = 0;
    SGS_VisualGraph::FlaggedVisualCollector single;
    single.m_Mode = 0;
    // Passed over (answer 1): assets not loaded, no entry of the type.
    EXPECT_EQ(finder.Visitor_Visit(empty), 1);
    EXPECT_EQ(finder.Visitor_Visit(cap), 1);
    EXPECT_EQ(finder.m_FoundVisual, nullptr);
    // A visual with the entry answers the go-on value.
    EXPECT_EQ(finder.Visitor_Visit(board), 0);
    EXPECT_EQ(finder.Visitor_Visit(wand), 0);
    for (SGS_Visual* v : {board, wand}) EXPECT_EQ(single.Visitor_Visit(v), 1);
    EXPECT_EQ(finder.m_FoundVisual, board);
    ASSERT_NE(finder.m_FoundAnimation, nullptr);
    EXPECT_EQ(AnimText(finder.m_FoundAnimation->m_Name), "board-walk");
    EXPECT_EQ(single.m_Visuals, std::vector<SGS_Visual*>{board});

    SGS_User* avatar = Avatar();
    ASSERT_NE(avatar, nullptr);
    wand->Visual_GetGraph()->VisualGraph_ChainTo(avatar->Visual_GetGraph(), 5);
    for (SGS_Visual* v : {wand, board})
    {
        finder.Visitor_Visit(v);
        single.Visitor_Visit(v);
    }
    EXPECT_EQ(finder.m_FoundVisual, wand);
    EXPECT_EQ(AnimText(finder.m_FoundAnimation->m_Name), "wand-walk");
    EXPECT_EQ(single.m_Visuals, std::vector<SGS_Visual*>{wand});
}

TEST_F(UserAnimation, TheCollectorGathersAutoUnequipVisualsInModeOneAndStopsInOtherModes)
{
    SGS_User* avatar = Avatar();
    ASSERT_NE(avatar, nullptr);
    SGS_Visual* first = Chain(avatar, u"cape-01");
    SGS_Visual* wand = Chain(avatar, u"wand-01");
    SGS_Visual* second = Chain(avatar, u"cape-02", 6);
    SGS_Visual* empty = MakeVisual(u"empty");
    empty->Visual_GetGraph()->VisualGraph_ChainTo(avatar->Visual_GetGraph(), 6);

    SGS_VisualGraph::FlaggedVisualCollector flagged;
    flagged.m_Mode = 1;
    EXPECT_EQ(SGS_VisualGraph::VisualGraph_Walk(avatar->Visual_GetGraph(), flagged, 1), 1);
    EXPECT_EQ(flagged.m_Visuals, (std::vector<SGS_Visual*>{first, second}));

    for (int32_t mode : {2, -1})
    {
        SGS_VisualGraph::FlaggedVisualCollector other;
        other.m_Mode = mode;
        EXPECT_EQ(SGS_VisualGraph::VisualGraph_Walk(avatar->Visual_GetGraph(), other, 1), 0) << mode;
        EXPECT_EQ(other.Visitor_Visit(first), 0) << mode;
        EXPECT_TRUE(other.m_Visuals.empty()) << mode;
    }
    EXPECT_NE(wand, nullptr);
}
