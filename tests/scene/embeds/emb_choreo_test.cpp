// The choreography embed on items of the visual world: durations, the tracks and events read from
// the "choreo" section, animation events in step with the server clock on every client, the own
// timeline of a seek value, the debug dump, and hostile sections.
#include "scene/avatar/avatar_world.h"

#include "asset/kinds/sga_poke.h"
#include "platform/os_time.h"
#include "presence/sgd_object.h"
#include "protocol/connection_test_support.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_choreo.h"
#include "scene/embeds/emb_editor_visual.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene_switches.h"
#include "scene/sgs_scene_services.h"
#include "support/log_capture.h"
#include "support/scene_host_stand_ins.h"

#include <limits>

namespace
{
// 60,000,000 ms is exactly 1000 minutes, so a track of "m1" begins a cycle at this value, and the
// expected times below can be written as kChoT0 plus the offset inside the track.
constexpr int64_t kChoT0 = 60000LL * 1000; // a whole minute of the server clock

// The dump's INFO lines and the placeholder's warning, and the embed base's levels as the embeds'
// own fixture sets them: read before any test, so that no class reads its base's switch unset.
class EmbLogSwitches : public ::testing::Environment
{
public:
    // The switch texts are only registered here, during static initialisation. SetUp then installs
    // them and has the three classes read their switches again, in that order, because a class
    // that read before the install would not see them.
    EmbLogSwitches()
    {
        TestLogSwitches::Add({"-EMB_Embed", "-DAB_Factory"}, "e,w,i,d,wd");
        TestLogSwitches::Add({"-EMB_Choreo"}, "e,w,i");
        TestLogSwitches::Add({"-EMB_EditorVisual"}, "e,w");
    }
    void SetUp() override
    {
        TestLogSwitches::Install();
        for (RTTI_Class* cls :
             {EMB_Embed::GetStaticClass(), EMB_Choreo::GetStaticClass(), EMB_EditorVisual::GetStaticClass()})
            cls->Class_ReadLogSwitch();
    }
};
// The initialiser does the work: it registers the environment before main runs the tests.
// GoogleTest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_EmbLogSwitches =
    ::testing::AddGlobalTestEnvironment(new EmbLogSwitches);

// A room that records the pokes asked of it as "user,item asset scale skip".
class TST_ChoRoom : public DAB_Node, public SGS_RoomSession
{
    RTTI_DECLARE_CLASS_INLINE(TST_ChoRoom, "TST_ChoRoom", DAB_Node)

public:
    using Text = MOS_StringT<24, 1>;
    EVS_EventT<uint64_t, const Text*, const Text*>& RoomSession_GetApiMessageReceived() override
    {
        return m_Api;
    }
    Text RoomSession_GetSessionId() const override { return {}; }
    // Same clock that the tests move with OS_SetServerTime, so room and embeds agree on the time.
    int64_t RoomSession_GetServerTimeMs() const override { return OS_GetServerTime(); }
    void RoomSession_SendBehavior(int32_t, int32_t, const Text&) override {}
    void RoomSession_PokeAllEntry(int32_t userId, int32_t itemId, const Text& asset, const Text& text,
                                  float scale, int32_t skipSender) override
    {
        char line[160];
        // The text argument shows up only as the word " text" when it is not empty. A poke without
        // one gives, for instance, "0,7 poke-kiss 2 1".
        std::snprintf(line, sizeof line, "%d,%d %s%s %g %d", userId, itemId, Narrow(asset).c_str(),
                      text.StringMemory_IsEmpty() ? "" : " text", double(scale), skipSender);
        m_Pokes.push_back(line);
    }
    // Hands over the recorded pokes and leaves the list empty, so each call tells only what was
    // sent since the call before.
    std::vector<std::string> Take() { return std::exchange(m_Pokes, {}); }

    EVS_EventT<uint64_t, const Text*, const Text*> m_Api;
    std::vector<std::string> m_Pokes;
};

// Gives "-" for a missing or invalid record, so that the wait conditions can compare names from
// the first frame on, before any request exists.
std::string ChoTName(const EMB_Animation::Animation* record)
{
    return record && record->Animation_IsValid() ? Narrow(record->m_Name) : "-";
}
} // namespace

class EmbChoreo : public AvatarWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AvatarWorld::SetUp());
        OS_SetServerTime(kChoT0);
        for (const char* name : {"dance", "bow"}) ServeAnimation(name);
        ServePlain("stage");
        // Both lambdas read the fixture's members at the time of the call. A test can therefore
        // change m_Debug, m_DebugId or m_SeekSwitch midway, but has to do so before the Stage call
        // that should see it.
        TST_GetSceneSwitches().isSwitchOn = [this](int32_t which)
        { return which == SGS_SceneSwitches::SWITCH_DEBUG_CHOREO ? m_Debug : 0; };
        TST_GetSceneSwitches().switchText = [this](int32_t which) -> MOS_StringT<24, 1>
        {
            if (which == SGS_SceneSwitches::SWITCH_DEBUG_CHOREO) return W(m_DebugId);
            if (which == SGS_SceneSwitches::SWITCH_SEEK_CHOREO) return W(m_SeekSwitch);
            return {};
        };
    }
    void TearDown() override
    {
        // The lambdas hold this fixture's address, and GoogleTest destroys the fixture after each
        // test. Left in place, they would be called with a dangling pointer by the next user of
        // the switches.
        TST_GetSceneSwitches().isSwitchOn = nullptr;
        TST_GetSceneSwitches().switchText = nullptr;
        OS_SetServerTime(std::numeric_limits<int64_t>::max());
        AvatarWorld::TearDown();
    }

    // A loaded item of the asset "stage" with the meta.
    SGS_Visual* Stage(const char16_t* name, int32_t id, const std::string& meta)
    {
        // The meta is written to the item, the parent node of the visual's data, before the visual
        // gets that data and loads, so the section is there whenever the embeds are made. The cast
        // is unchecked and relies on that parent being an SGD_Object.
        SGD_Visual* data = MakeItem(name, u"anim", u"stage", id);
        static_cast<SGD_Object*>(data->Node_GetParent())->m_Meta = W(meta);
        SGS_Visual* v = MakeVisual(name);
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and
        // so do not compile in a function that returns one.
        EXPECT_TRUE(LoadFor(v));
        return v;
    }
    template <class K> static K* Find(SGS_Visual* v)
    {
        // Asks for the embed by its class name, and the kind check turns a result of another class
        // into null. Latest comes through here on every poll, so the tests rely on repeated calls
        // giving the embed that holds the requests made so far.
        EMB_Embed* e = EMB_CreateEmbed(v->Visual_GetEmbeds(0), K::GetStaticClass()->Class_GetName(), 0);
        return RTTI_IsKindOf(e, K::GetStaticClass()) ? static_cast<K*>(e) : nullptr;
    }
    // The latest request on the visual's animation embed.
    static const EMB_Animation::Animation* Latest(SGS_Visual* v)
    {
        EMB_Animation* animation = Find<EMB_Animation>(v);
        return animation ? animation->Animation_GetLatest() : nullptr;
    }
    static int64_t LatestStart(SGS_Visual* v)
    {
        // Without a request the result is -1, which cannot be mistaken for a start time around
        // kChoT0.
        const EMB_Animation::Animation* record = Latest(v);
        return record ? record->m_StartTime : -1;
    }
    static void TickAt(EMB_Choreo* choreo, int64_t time)
    {
        // The clock is set first, since the handler works with the current server time. Calling
        // the handler directly, without running a frame, lets the tests check both sides of a
        // limit one millisecond apart. The clock keeps this value afterwards.
        OS_SetServerTime(time);
        choreo->Embed_Handle();
    }
    std::vector<std::string> DumpLines()
    {
        std::vector<std::string> lines;
        // Only lines with both "Item: " and "Track: " count, cut so that they start at "Item: "
        // and whatever the log puts in front does not matter. The whole log is cleared afterwards,
        // other lines included, so the next call sees only newer output.
        for (const std::string& line : m_Assets->Lines())
            if (const size_t at = line.find("Item: ");
                at != std::string::npos && line.find("Track: ") != std::string::npos)
                lines.push_back(line.substr(at));
        m_Assets->Lines().clear();
        return lines;
    }

    int32_t m_Debug = 0;
    std::string m_DebugId, m_SeekSwitch;
};

TEST(EmbChoreoDuration, UnitsAndTheirNumbers)
{
    // A unit letter stands before its number and the parts add up: "m1s30" is 60000 + 30000. A
    // number without a unit before it ("90") or a unit without a number after it ("1m") gives -1.
    // So does a sum beyond int32_t: "d24" is 2,073,600,000 and fits, "d25" would be 2,160,000,000;
    // "s2147484" is over the limit of 2,147,483,647 by 353 ms.
    const struct
    {
        const char* text;
        int32_t ms;
    } rows[] = {
        {"m1s30", 90000},
        {"h2", 7200000},
        {"s5ms250", 5250},
        {"s90", 90000},
        {"h1", 3600000},
        {"S5", 5000},
        {"d24", 2073600000},
        {"", -1},
        {"90", -1},
        {"1m", -1},
        {"d25", -1},
        {"s1234567890123456789012345678901234567890", -1},
        {"ms250", 250250}, // "s" finds the "s" of "ms" too
        {"s2147483", 2147483000},
        {"s2147484", -1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(EMB_Choreo::Choreo_ReadDuration(MOS_StringTemp(W(row.text))), row.ms);
    }
}

TEST_F(EmbChoreo, TracksReadTheirEventsAndTheDumpTellsThem)
{
    m_Debug = 1;
    // Two of the five events are dropped: e1 for its unknown kind "x" and e3 because it names no
    // asset. The others are sorted into lists by kind.
    SGS_Visual* stage =
        Stage(u"stage", 7,
              R"({"choreo":{"track":{"t":"m1","e0":{"c":"a","t":"s10","a":"dance","b":0.5},)"
              R"("e1":{"c":"x","t":"s1","a":"dance"},"e2":{"c":"a","t":"s50","a":"anim/bow.rar","m":"ss"},)"
              R"("e3":{"c":"a","t":"s20"},"e4":{"c":"s","t":"s5","a":"drum","g":"2","v":0.5}}}})");
    EMB_Choreo* choreo = Find<EMB_Choreo>(stage);
    ASSERT_NE(choreo, nullptr);
    ASSERT_EQ(choreo->m_Tracks.size(), 1u);
    const EMB_Choreo::Track& track = *choreo->m_Tracks[0];
    EXPECT_EQ(track.m_Duration, 60000);
    // The sizes are asserted before the lists are indexed, and the casts further down are
    // unchecked: they rely on each list holding only events of its own kind.
    ASSERT_EQ(track.m_Lists[EMB_Choreo::LIST_ANIMATION].size(), 2u);
    ASSERT_EQ(track.m_Lists[EMB_Choreo::LIST_SOUND].size(), 1u);
    EXPECT_TRUE(track.m_Lists[EMB_Choreo::LIST_POKE].empty());
    const auto* first = static_cast<const EMB_Choreo::EventAnimation*>(track.m_Lists[0][0].get());
    const auto* second = static_cast<const EMB_Choreo::EventAnimation*>(track.m_Lists[0][1].get());
    EXPECT_EQ(first->m_Time, 9500); // earlier by its blend
    EXPECT_EQ(first->m_Record.m_Mode, 5);
    EXPECT_EQ(first->m_Record.m_Start, 2);
    // e2 gives no blend, and 50000 - 49650 shows that 0.35 s is then taken.
    EXPECT_EQ(second->m_Time, 49650);
    EXPECT_EQ(second->m_Record.m_Mode, 4);
    const auto* sound = static_cast<const EMB_Choreo::EventSound*>(track.m_Lists[1][0].get());
    EXPECT_EQ(Narrow(sound->m_Group), "2");
    EXPECT_EQ(sound->m_Volume, 0.5f);
    // The dump keeps the event numbers and times of the section: 0, 2 and 4 with gaps for the
    // dropped events, and "s10" although the event is due at 9500. The asset "anim/bow.rar"
    // appears without folder and extension.
    EXPECT_EQ(DumpLines(), (std::vector<std::string>{
                               "Item: 7, Track: 0, Cycle: 0, Event: 0, s10: Animation loaded, Asset: dance",
                               "Item: 7, Track: 0, Cycle: 0, Event: 2, s50: Animation loaded, Asset: bow",
                               "Item: 7, Track: 0, Cycle: 0, Event: 4, s5: Sound     loaded, Asset: drum",
                           }));

    // Another debug id dumps nothing.
    m_DebugId = "8";
    Stage(u"other", 7, R"({"choreo":{"track":{"t":"m1","e0":{"c":"a","t":"s10","a":"dance"}}}})");
    EXPECT_TRUE(DumpLines().empty());
    // A section without a usable track makes no embed.
    SGS_Visual* empty =
        Stage(u"empty", 9, R"({"choreo":{"track":{"t":"0","e0":{"c":"a","t":"s1","a":"dance"}}}})");
    // The duration "0" has no unit, so the only track is dropped. The item itself must still load,
    // which Stage checks.
    EXPECT_EQ(Find<EMB_Choreo>(empty), nullptr);
}

TEST_F(EmbChoreo, AnimationsStartInStepWithTheServerClockOnEveryClient)
{
    m_Debug = 1;
    const std::string meta =
        R"({"choreo":{"track":{"t":"m1","e0":{"c":"a","t":"s10","a":"dance","b":0.5}}}})";
    OS_SetServerTime(kChoT0 + 20000);
    SGS_Visual* first = Stage(u"first", 7, meta);
    EMB_Choreo* choreo = Find<EMB_Choreo>(first);
    ASSERT_NE(choreo, nullptr);
    // On its first ticks the event of this minute starts at once, as if at 9.5 s.
    ASSERT_TRUE(FrameUntil([&] { return ChoTName(Latest(first)) == "dance"; }, 3000, false));
    // The start lies 10.5 s before the tick that made the request, so the animation is joined
    // midway and not played from its beginning. Exact values like this need the set clock to stand
    // still while FrameUntil runs frames.
    EXPECT_EQ(LatestStart(first), kChoT0 + 9500);
    std::vector<std::string> lines = DumpLines();
    ASSERT_FALSE(lines.empty());
    // The last line is compared because the "loaded" line of the same event comes earlier. The age
    // is 20.0 - 9.5 = 10.5 s.
    EXPECT_EQ(lines.back(),
              "Item: 7, Track: 0, Cycle: 0, Event: 0, s10: Animation started, Cyle: 0, Time: 20.0, "
              "Age: 10.5, Asset: dance");

    // A second client starts later, in the next minute, and shows the same moment.
    OS_SetServerTime(kChoT0 + 65000);
    SGS_Visual* second = Stage(u"second", 8, meta);
    EMB_Choreo* other = Find<EMB_Choreo>(second);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(FrameUntil([&] { return ChoTName(Latest(second)) == "dance"; }, 3000, false));
    // At 65 s the event of the running minute, due at 69.5 s, is still ahead. The one from the
    // minute before is taken instead, 55.5 s old, which is what the first client is showing as
    // well.
    EXPECT_EQ(LatestStart(second), kChoT0 + 9500);

    // One millisecond before the event is due again, a tick must leave the running request as it
    // is; the next tick, at 69500, replaces it on both.
    for (EMB_Choreo* c : {choreo, other}) TickAt(c, kChoT0 + 60000 + 9499);
    EXPECT_EQ(LatestStart(first), kChoT0 + 9500);
    EXPECT_EQ(LatestStart(second), kChoT0 + 9500);
    for (EMB_Choreo* c : {choreo, other}) TickAt(c, kChoT0 + 60000 + 9500);
    EXPECT_EQ(LatestStart(first), kChoT0 + 60000 + 9500);
    EXPECT_EQ(LatestStart(second), kChoT0 + 60000 + 9500);
    // The cycles count from each embed's own beginning: the first began in minute 0 and has passed
    // into the next, the second began in minute 1. The start times agree all the same, so this
    // number must not be used to compare clients.
    EXPECT_EQ(choreo->m_Tracks[0]->m_Cycles, 1);
    EXPECT_EQ(other->m_Tracks[0]->m_Cycles, 0);
}

TEST_F(EmbChoreo, ASeekGivesAnOwnTimelineAndLaterEventsWaitForTheirTime)
{
    // Loaded in advance because the tick at s50 below is checked at once, with no frames in
    // between in which a load could finish.
    ASSERT_NE(LoadAsset(SGA_Asset::KIND_ANIMATION, u"bow"), nullptr);
    // The section's seek: the first tick counts as 20 s, whatever the server time.
    OS_SetServerTime(kChoT0 + 1234);
    SGS_Visual* seeking =
        Stage(u"seeking", 7,
              R"({"choreo":{"seek":"s20","track":{"t":"m1","e0":{"c":"a","t":"s10","a":"dance","b":0.5}}}})");
    EMB_Choreo* choreo = Find<EMB_Choreo>(seeking);
    ASSERT_NE(choreo, nullptr);
    EXPECT_NE(choreo->m_ChoreoFlags & EMB_Choreo::FLAG_OWN_TIMELINE, 0u);
    ASSERT_TRUE(FrameUntil([&] { return ChoTName(Latest(seeking)) == "dance"; }, 3000, false));
    // The own timeline begins 20000 ms before the first tick, at kChoT0 + 1234 - 20000. The event
    // is due 9500 ms into it, which gives kChoT0 + 1234 - 10500.
    EXPECT_EQ(LatestStart(seeking), kChoT0 + 1234 - 10500);
    EXPECT_EQ(choreo->m_StartTime, kChoT0 + 1234 - 20000);

    // A first tick at 30 s with events at s10 and s50: s10 at once, s50 when its time comes.
    OS_SetServerTime(kChoT0 + 30000);
    // A blend of 0 keeps the events at exactly 10000 and 50000 ms; without "b" they would come
    // earlier by the default blend.
    SGS_Visual* later = Stage(u"later", 8,
                              R"({"choreo":{"track":{"t":"m1","e0":{"c":"a","t":"s10","a":"dance","b":0},)"
                              R"("e1":{"c":"a","t":"s50","a":"bow","b":0}}}})");
    EMB_Choreo* timed = Find<EMB_Choreo>(later);
    ASSERT_NE(timed, nullptr);
    ASSERT_TRUE(FrameUntil([&] { return ChoTName(Latest(later)) == "dance"; }, 3000, false));
    TickAt(timed, kChoT0 + 49999);
    EXPECT_EQ(ChoTName(Latest(later)), "dance");
    TickAt(timed, kChoT0 + 50000);
    EXPECT_EQ(ChoTName(Latest(later)), "bow");
    EXPECT_EQ(LatestStart(later), kChoT0 + 50000);

    // The switch's seek stands in for a missing one.
    m_SeekSwitch = "m1";
    SGS_Visual* switched =
        Stage(u"switched", 9, R"({"choreo":{"track":{"t":"m1","e0":{"c":"a","t":"s1","a":"dance"}}}})");
    EMB_Choreo* bySwitch = Find<EMB_Choreo>(switched);
    ASSERT_NE(bySwitch, nullptr);
    // "m1" is 60000 ms. No tick is needed, as the seek is already read when Stage returns.
    EXPECT_EQ(bySwitch->m_Seek, 60000);
}

TEST_F(EmbChoreo, HostileSectionsAreBounded)
{
    std::string tracks;
    // Each of these tracks is well formed, so their number alone is the load; the asset name is
    // one the fixture does not serve.
    for (int i = 0; i < 10000; ++i)
        tracks += "\"track" + std::to_string(i) +
                  "\":{\"t\":\"s2\",\"e0\":{\"c\":\"s\",\"t\":\"s1\",\"a\":\"nosuch\"}},";
    const std::string digits(40, '9');
    // Track 10000 falls to its 40-digit duration. In track 10001 the events fail one by one: a
    // time out of range, blends of 1e300 and -1e300, the modes "LI" and "", a missing and an empty
    // asset, and the kind "aa", which must not pass as "a". Only e8 is left.
    const std::string meta = "{\"choreo\":{" + tracks + "\"track10000\":{\"t\":\"s" + digits +
                             "\",\"e0\":{\"c\":\"a\",\"t\":\"s1\",\"a\":\"dance\"}},"
                             "\"track10001\":{\"t\":\"m1\",\"e0\":{\"c\":\"a\",\"t\":\"s" +
                             digits +
                             "\",\"a\":\"dance\"},"
                             "\"e1\":{\"c\":\"a\",\"t\":\"s1\",\"a\":\"dance\",\"b\":1e300},\"e2\":{\"c\":"
                             "\"a\",\"t\":\"s1\",\"a\":\"dance\",\"b\":-1e300},"
                             "\"e3\":{\"c\":\"a\",\"t\":\"s1\",\"a\":\"dance\",\"m\":\"LI\"},\"e4\":{\"c\":"
                             "\"a\",\"t\":\"s1\",\"a\":\"dance\",\"m\":\"\"},"
                             "\"e5\":{\"c\":\"a\",\"t\":\"s1\"},\"e6\":{\"c\":\"p\",\"t\":\"s1\",\"a\":\"\"},"
                             "\"e7\":{\"c\":\"aa\",\"t\":\"s1\",\"a\":\"dance\"},"
                             "\"e8\":{\"c\":\"a\",\"t\":\"s2\",\"a\":\"dance\",\"b\":-2}}}}";
    SGS_Visual* stage = Stage(u"stage", 7, meta);
    EMB_Choreo* choreo = Find<EMB_Choreo>(stage);
    ASSERT_NE(choreo, nullptr);
    // The 10,000 sound tracks and the last one with only its well-formed event.
    ASSERT_EQ(choreo->m_Tracks.size(), 10001u);
    const EMB_Choreo::Track& last = *choreo->m_Tracks.back();
    // Tracks and events keep their number from the section: this track is at position 10000 of the
    // kept ones but has index 10001, since the dropped one leaves a gap.
    EXPECT_EQ(last.m_Index, 10001);
    ASSERT_EQ(last.m_Lists[EMB_Choreo::LIST_ANIMATION].size(), 1u);
    EXPECT_EQ(last.m_Lists[EMB_Choreo::LIST_ANIMATION][0]->m_Index, 8);
    // A negative blend is allowed within bounds and moves the event later: 2000 - (-2000) = 4000.
    EXPECT_EQ(last.m_Lists[EMB_Choreo::LIST_ANIMATION][0]->m_Time, 4000);
    // Ticks at 0, 700 and 1400 ms; the events at s1 fall between the last two. Nothing is
    // compared, the ticks only have to get through all tracks.
    for (int i = 0; i < 3; ++i) TickAt(choreo, kChoT0 + i * 700);
}

TEST_F(EmbChoreo, PokesFlyInTimeToTheRoomFromTheItem)
{
    TST_ChoRoom room;
    m_Scene->Scene_SetRoomController(&room);
    // The poke's asset, loaded, 10 s long.
    SGA_Poke poke;
    // The asset is built by hand and marked as loaded, so the test needs no file. Its total
    // duration is what decides below whether a late poke is still sent.
    auto* data = new SGA_Poke::Data();
    poke.m_LoadData.Reference_Assign(data);
    data->m_Durations[SGA_Poke::Data::DURATION_TOTAL] = 10.0f;
    poke.m_State.m_Value = SGA_Asset::ASSET_STATE::loaded;
    const auto stage = [&](const char16_t* name, int32_t id)
    {
        SGS_Visual* v = Stage(
            name, id, R"({"choreo":{"track":{"t":"m1","e0":{"c":"p","t":"s10","a":"poke-kiss","s":2}}}})");
        EMB_Choreo* choreo = Find<EMB_Choreo>(v);
        // Points the parsed event at the local asset, so that its 10 s apply to the lateness
        // check.
        if (choreo) choreo->m_Tracks[0]->m_Lists[EMB_Choreo::LIST_POKE][0]->m_Asset = &poke;
        return choreo;
    };
    // 9 s late: still in time, from the item, every user but the sender.
    OS_SetServerTime(kChoT0 + 19000);
    EMB_Choreo* late = stage(u"late", 7);
    ASSERT_NE(late, nullptr);
    TickAt(late, kChoT0 + 19000);
    // User 0 and item 7, the scale 2 from "s", and 1 for skipping the sender. The poke runs from
    // 10 s to 20 s, so at 19 s a second of it is left.
    EXPECT_EQ(room.Take(), (std::vector<std::string>{"0,7 poke-kiss 2 1"}));
    // A poke has no blend here, so it is due at exactly 10000 ms of the next cycle: nothing at
    // 9999, and one poke at 10000.
    TickAt(late, kChoT0 + 60000 + 9999);
    EXPECT_TRUE(room.Take().empty());
    TickAt(late, kChoT0 + 60000 + 10000);
    EXPECT_EQ(room.Take(), (std::vector<std::string>{"0,7 poke-kiss 2 1"}));
    // 10 s late: the poke would already be over.
    OS_SetServerTime(kChoT0 + 20000);
    EMB_Choreo* over = stage(u"over", 8);
    ASSERT_NE(over, nullptr);
    // The age of 10 s equals the duration, and that already counts as over: a poke goes out only
    // while its age is below its length.
    TickAt(over, kChoT0 + 20000);
    EXPECT_TRUE(room.Take().empty());
    m_Scene->Scene_SetRoomController(nullptr);
    poke.m_LoadData.Reference_Assign(nullptr);
}
