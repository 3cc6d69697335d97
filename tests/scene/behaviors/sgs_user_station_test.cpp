// The checks of DJ and quiz stations on real item and user data: which code a station gives for
// the settings of its template meta and meta texts (read with the JSON reader, hostile texts
// included), the owner, buddies, room permissions, levels, the reported limit and the stations the
// own user left, on an injected application clock; the getters of the station settings.
#include "chat/sgd_chat_scene_controller.h"
#include "presence/sgd_object.h"
#include "presence/sgd_user.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_quiz.h"
#include "scene/scene_world.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"

#include <map>
#include <string>

namespace
{
using StationText = MOS_StringT<24, 1>;

// Widens the text byte by byte, which is enough for the plain ASCII JSON used here. A non-ASCII
// character would not come through as one character.
StationText StationW(const std::string& text)
{
    return StationText(std::u16string(text.begin(), text.end()).c_str());
}

// Puts the own user into a room with the scene, and replaces the application clock and the buddy
// lookup with fixture members, so a test controls time and relations by changing m_Now and
// m_Buddies.
class StationWorld : public SceneWorld
{
protected:
    static constexpr int32_t kOwnId = 7;
    // Differs from kOwnId, so an item is someone else's unless a test passes kOwnId as its owner.
    static constexpr int32_t kOwnerId = 40;

    void SetUp() override
    {
        SceneWorld::SetUp();
        m_Scene = MakeScene(4);
        ASSERT_NE(m_Scene, nullptr);
        m_Room = static_cast<SGD_ChatSceneController*>(
            m_Factory.Node_Create(u"SGD_ChatSceneController", u"room", 0));
        SetInteger(u"userid", kOwnId);
        SetInteger(u"permissions", 0);
        DAB_Node* users = m_Factory.Node_Create(u"dab_node", u"users", 0);
        m_Room->Node_ChildAttach(users);
        m_Own = static_cast<SGD_User*>(m_Factory.Node_Create(u"SGD_User", u"7", 0));
        m_Own->m_UserId = kOwnId;
        // The level cases are built around this value: a station asking for 10 gives code 2, one
        // asking for 9 gives code 1.
        m_Own->m_Level = 9;
        users->Node_ChildAttach(m_Own);
        m_Scene->Scene_SetRoomController(m_Room);
        // Reads m_Now at each call, so a later change of the member takes effect at once.
        TST_GetSceneClock().clock = [this] { return m_Now; };
        // An id missing from m_Buddies has status 0, the same as an explicit entry of 0.
        TST_GetPresenceView().buddyStatus = [this](int32_t id)
        {
            auto it = m_Buddies.find(id);
            return it == m_Buddies.end() ? 0 : it->second;
        };
        // Both lists are shared through static functions and outlive a fixture. Without clearing
        // them here and in TearDown, a station left in one test could give code 4 in the next.
        SGS_UserDJ::UserDJ_GetDepartures().Departures_Clear();
        SGS_UserQuiz::UserQuiz_GetDepartures().Departures_Clear();
    }
    void TearDown() override
    {
        // Scenes go first because they were given m_Room, which is deleted further down together
        // with the items.
        for (SGS_Scene* scene : m_Made) DeleteNode(scene);
        m_Made.clear();
        m_Factory.Factory_GarbageCollect();
        for (DAB_Node* node : m_Nodes) DeleteNode(node);
        DeleteNode(m_Room);
        SGS_UserDJ::UserDJ_GetDepartures().Departures_Clear();
        SGS_UserQuiz::UserQuiz_GetDepartures().Departures_Clear();
        // The node pointers are copied out before the base TearDown, so the last loop does not
        // depend on what m_Owners holds afterwards.
        std::vector<DAB_Node*> owners;
        for (const auto& owner : m_Owners) owners.push_back(owner->m_Node);
        SceneWorld::TearDown();
        for (DAB_Node* node : owners) DeleteNode(node);
    }

    // Creates the number under the room at the first call and changes that same node later, so
    // repeated calls for one name leave no duplicates.
    void SetInteger(const char16_t* name, int32_t value)
    {
        auto* node = m_Room->FindNode<DAB_S32>(MOS_StringTemp(name));
        if (!node)
        {
            node = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", name, 1));
            m_Room->Node_ChildAttach(node);
        }
        node->S32_SetValue(value, 0);
    }

    // Each call makes a new item and leaves it to TearDown through m_Nodes; it is not attached to
    // the room. Items with the default id count as the same station in a departure list, so tests
    // about departures pass ids of their own.
    SGD_Object* Item(const std::string& templateMeta, const std::string& meta, int32_t owner = kOwnerId,
                     int32_t id = 4711)
    {
        auto* item = static_cast<SGD_Object*>(m_Factory.Node_Create(u"SGD_Object", u"item", 0));
        item->m_ObjectId = id;
        item->m_OwnerId = owner;
        item->Object_SetTemplateMetaText(StationW(templateMeta));
        item->Object_SetMetaText(StationW(meta));
        m_Nodes.push_back(item);
        return item;
    }

    SGS_Scene* m_Scene = nullptr;
    SGD_ChatSceneController* m_Room = nullptr;
    SGD_User* m_Own = nullptr;
    std::map<int32_t, int32_t> m_Buddies;
    std::vector<DAB_Node*> m_Nodes;
    // Larger than the longest age subtracted from it, so recorded times stay positive: 61 s ago is
    // 939.
    double m_Now = 1000.0;
};

// The djSeat object in the template only marks the item as a DJ station. Level, access and ranked
// are set in the item's own meta.
const char* const kDJTemplate = "{\"djSeat\":{}}";
} // namespace

// Code 0 means the template describes no DJ station, 1 that the seat may be taken, 2 that the
// user's level is too low, 5 that access is refused, and 6 that there is no item or its data does
// not fit. Unreadable texts differ by place: a broken template gives 6, while a broken meta counts
// as having no settings and gives 1. A readable meta without djSeat gives 6.
TEST_F(StationWorld, DJCheckCodesFollowTheSettings)
{
    struct Case
    {
        const char* name;
        const char* templateMeta;
        const char* meta;
        int32_t owner;
        int32_t permissions;
        int32_t ownerBuddyStatus;
        int32_t expected;
    };
    // Ten thousand open brackets would exhaust the stack of a reader that recursed without a
    // limit. The strings are named locals because the cases keep their c_str() pointers.
    const std::string deepArrays(10000, '[');
    const std::string deepObjects(10000, '{');
    // Access 2 admits the owner, a user with permission bit 0x80, or everyone if the station is
    // ranked; 0x7F sets all the lower bits and still gives 5. Access 1 asks for buddy status 1
    // with the owner, so status 3 is refused. Access is decided before level: access 2 with level
    // 10 gives 5, although the level alone would give 2.
    const Case cases[] = {
        {"no template meta", "", "{\"djSeat\":{}}", kOwnerId, 0, 0, 0},
        {"template without djSeat", "{\"quizSeat\":{}}", "{\"djSeat\":{}}", kOwnerId, 0, 0, 0},
        {"djSeat not an object", "{\"djSeat\":1}", "{\"djSeat\":{}}", kOwnerId, 0, 0, 0},
        {"template not JSON", "{djSeat", "{\"djSeat\":{}}", kOwnerId, 0, 0, 6},
        {"template nested too deep", deepArrays.c_str(), "", kOwnerId, 0, 0, 6},
        {"empty meta", kDJTemplate, "", kOwnerId, 0, 0, 1},
        {"meta not JSON", kDJTemplate, "not json at all", kOwnerId, 0, 0, 1},
        {"meta nested too deep", kDJTemplate, deepObjects.c_str(), kOwnerId, 0, 0, 1},
        {"meta without djSeat", kDJTemplate, "{\"quizSeat\":{}}", kOwnerId, 0, 0, 6},
        {"no settings", kDJTemplate, "{\"djSeat\":{}}", kOwnerId, 0, 0, 1},
        {"level 10, user 9", kDJTemplate, "{\"djSeat\":{\"level\":10}}", kOwnerId, 0, 0, 2},
        {"level 9, user 9", kDJTemplate, "{\"djSeat\":{\"level\":9}}", kOwnerId, 0, 0, 1},
        {"level 0 ignored", kDJTemplate, "{\"djSeat\":{\"level\":0}}", kOwnerId, 0, 0, 1},
        {"level as text ignored", kDJTemplate, "{\"djSeat\":{\"level\":\"10\"}}", kOwnerId, 0, 0, 1},
        {"level 1e300 ignored", kDJTemplate, "{\"djSeat\":{\"level\":1e300}}", kOwnerId, 0, 0, 1},
        {"level beyond 32 bits", kDJTemplate, "{\"djSeat\":{\"level\":99999999999}}", kOwnerId, 0, 0, 2},
        {"access 2 for another", kDJTemplate, "{\"djSeat\":{\"access\":2}}", kOwnerId, 0, 0, 5},
        {"access 2 for the owner", kDJTemplate, "{\"djSeat\":{\"access\":2}}", kOwnId, 0, 0, 1},
        {"access 2 with permission 0x80", kDJTemplate, "{\"djSeat\":{\"access\":2}}", kOwnerId, 0x80, 0, 1},
        {"access 2 with other permissions", kDJTemplate, "{\"djSeat\":{\"access\":2}}", kOwnerId, 0x7F, 0, 5},
        {"access 2 ranked", kDJTemplate, "{\"djSeat\":{\"access\":2,\"ranked\":true}}", kOwnerId, 0, 0, 1},
        {"access 2 ranked 0", kDJTemplate, "{\"djSeat\":{\"access\":2,\"ranked\":0}}", kOwnerId, 0, 0, 5},
        {"access 1, no buddy", kDJTemplate, "{\"djSeat\":{\"access\":1}}", kOwnerId, 0, 0, 5},
        {"access 1, other relation", kDJTemplate, "{\"djSeat\":{\"access\":1}}", kOwnerId, 0, 3, 5},
        {"access 1, buddy", kDJTemplate, "{\"djSeat\":{\"access\":1}}", kOwnerId, 0, 1, 1},
        {"access true is 1", kDJTemplate, "{\"djSeat\":{\"access\":true}}", kOwnerId, 0, 0, 5},
        {"access 1 ranked", kDJTemplate, "{\"djSeat\":{\"access\":1,\"ranked\":1}}", kOwnerId, 0, 0, 1},
        {"access 3 is everyone", kDJTemplate, "{\"djSeat\":{\"access\":3}}", kOwnerId, 0, 0, 1},
        {"access as text", kDJTemplate, "{\"djSeat\":{\"access\":\"2\"}}", kOwnerId, 0, 0, 1},
        {"access before level", kDJTemplate, "{\"djSeat\":{\"access\":2,\"level\":10}}", kOwnerId, 0, 0, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Written for every case because the room is shared, so a permission set by one case would
        // otherwise carry over to the next.
        SetInteger(u"permissions", c.permissions);
        // The own user is listed as a buddy on purpose: a check that asked about the own id
        // instead of the owner's would let "access 1, no buddy" through with 1 instead of 5.
        m_Buddies = {{kOwnerId, c.ownerBuddyStatus}, {kOwnId, 1}};
        SGD_Object* item = Item(c.templateMeta, c.meta, c.owner);
        LogCapture log;
        EXPECT_EQ(SGS_UserDJ::UserDJ_CheckSeat(item, m_Scene, 100.0f), c.expected);
        EXPECT_EQ(SGS_UserDJ::UserDJ_CheckSeat(nullptr, m_Scene, 100.0f), 6);
        // The case with djSeat set to 1 must stay silent too, since the old style is recognised by
        // the lower-case key djseat.
        EXPECT_FALSE(log.Has("old meta template style"));
    }
}

TEST_F(StationWorld, DJOldTemplateStyleIsNoStationWithOneWarning)
{
    SGD_Object* item = Item("{\"djseat\":1}", "{\"djSeat\":{}}");
    LogCapture log;
    // The old template alone decides: the result is 0 even though the meta holds a valid djSeat
    // object.
    EXPECT_EQ(SGS_UserDJ::UserDJ_CheckSeat(item, m_Scene, 100.0f), 0);
    ASSERT_EQ(log.m_Lines.size(), 1u);
    const std::string prefix =
        "[WARN] SGS_UserDJ::UserDJ_CheckSeat() - old meta template style no longer supported! ";
    // Searching backwards from position 0 can match only at the start, so this tests that the line
    // begins with the prefix. The template text follows it.
    EXPECT_EQ(log.m_Lines[0].rfind(prefix, 0), 0u) << log.m_Lines[0];
    EXPECT_NE(log.m_Lines[0].find("\"djseat\""), std::string::npos) << log.m_Lines[0];

    // Another value than 1 is no old style; an inactive log file writes nothing.
    EXPECT_EQ(SGS_UserDJ::UserDJ_CheckSeat(Item("{\"djseat\":2}", ""), m_Scene, 100.0f), 0);
    log.m_Active = 0;
    EXPECT_EQ(SGS_UserDJ::UserDJ_CheckSeat(item, m_Scene, 100.0f), 0);
    EXPECT_EQ(log.m_Lines.size(), 1u);
}

// The two blocks run on different clocks: the limit is compared with the scene time passed in, a
// departure with the application clock. At scene time 500 a limit 59 s ago is stored as 441; at
// clock 1000 a departure 59 s ago is stored as 941. As the clocks are far apart, mixing them up
// would make the departure of 939 look recent and block the seat.
TEST_F(StationWorld, LimitAndDepartureBlockForSixtySeconds)
{
    struct Case
    {
        const char* name;
        float limitAgo;     // < 0: never reported
        double departedAgo; // < 0: never left
        int32_t dj;
        int32_t quiz;
    };
    // When both blocks apply, the departure wins: 4, not 3.
    const Case cases[] = {
        {"nothing", -1.0f, -1.0, 1, 1},        {"limit 59 s ago", 59.0f, -1.0, 3, 3},
        {"limit 61 s ago", 61.0f, -1.0, 1, 1}, {"left 59 s ago", -1.0f, 59.0, 4, 4},
        {"left 61 s ago", -1.0f, 61.0, 1, 1},  {"left 59 s ago and limit", 10.0f, 59.0, 4, 4},
    };
    const float sceneTime = 500.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SGD_Object* dj = Item(kDJTemplate, "{\"djSeat\":{}}", kOwnerId, 31);
        SGD_Object* quiz = Item("{\"quizSeat\":{}}", "{\"quizSeat\":{}}", kOwnerId, 32);
        // A negative value leaves the field as the new item has it, which stands for a limit that
        // was never reported.
        if (c.limitAgo >= 0.0f) dj->m_LimitReachedTime = quiz->m_LimitReachedTime = sceneTime - c.limitAgo;
        SGS_UserDJ::UserDJ_GetDepartures().Departures_Clear();
        SGS_UserQuiz::UserQuiz_GetDepartures().Departures_Clear();
        if (c.departedAgo >= 0.0)
        {
            SGS_UserDJ::UserDJ_GetDepartures().Departures_Record(31, float(m_Now - c.departedAgo));
            SGS_UserQuiz::UserQuiz_GetDepartures().Departures_Record(32, float(m_Now - c.departedAgo));
        }
        EXPECT_EQ(SGS_UserDJ::UserDJ_CheckSeat(dj, m_Scene, sceneTime), c.dj);
        EXPECT_EQ(SGS_UserQuiz::UserQuiz_CheckSeat(quiz, m_Scene, sceneTime), c.quiz);
        // A stale departure is pruned by the check itself; the lists stay apart.
        const size_t kept = c.departedAgo >= 0.0 && c.departedAgo < 60.0 ? 1u : 0u;
        // Must come after the checks above, since they are what removes the entry aged 61 s.
        EXPECT_EQ(SGS_UserDJ::UserDJ_GetDepartures().Departures_GetEntries().size(), kept);
        // Station 31 was recorded only in the DJ list and 32 only in the quiz list, so asking each
        // list for the other's id shows that they share no entries.
        EXPECT_EQ(SGS_UserDJ::UserDJ_IsDeparted(32), false);
        EXPECT_EQ(SGS_UserQuiz::UserQuiz_IsDeparted(31), false);
    }
}

// Works on a list of its own with times passed in, so neither the shared lists nor m_Now play a
// part.
TEST_F(StationWorld, DeparturesRenewAndFillGaps)
{
    SGS_StationDepartures list;
    EXPECT_TRUE(list.Departures_Record(1, 0.0f));
    EXPECT_TRUE(list.Departures_Record(2, 10.0f));
    EXPECT_TRUE(list.Departures_Record(3, 20.0f));
    // Leaving a listed station renews its time instead of adding it again.
    EXPECT_FALSE(list.Departures_Record(1, 30.0f));
    // Station 1 now counts from 30 instead of 0. At 70 the ages are therefore 40, 60 and 50, and
    // only station 2 is dropped: an age of exactly 60 is already over.
    EXPECT_EQ(list.Departures_GetEntries().size(), 3u);
    // At 70 the entry of 10 is over: the last entry fills its place.
    list.Departures_Prune(70.0f);
    ASSERT_EQ(list.Departures_GetEntries().size(), 2u);
    EXPECT_EQ(list.Departures_GetEntries()[0].stationId, 1);
    EXPECT_EQ(list.Departures_GetEntries()[1].stationId, 3);
    // Renewed at 30, station 1 is 59 s old at 89 and 60 s old at 90. The list ends up empty
    // without another call to Departures_Prune, so the lookup removes expired entries itself.
    EXPECT_TRUE(list.Departures_Contains(1, 89.0f));
    EXPECT_FALSE(list.Departures_Contains(1, 90.0f));
    EXPECT_TRUE(list.Departures_GetEntries().empty());
}

// The codes mean the same as for DJ stations, but level and access are not looked at: level 99 is
// far above the user's 9 and still gives 1. The old style uses the same key quizSeat with the
// value 1 or true in place of an object.
TEST_F(StationWorld, QuizCheckCodes)
{
    struct Case
    {
        const char* name;
        const char* templateMeta;
        const char* meta;
        int32_t expected;
        bool warns;
    };
    const char* const quiz = "{\"quizSeat\":{}}";
    const Case cases[] = {
        {"no template meta", "", quiz, 0, false},
        {"template not JSON", "[[[", quiz, 6, false},
        {"template without quizSeat", kDJTemplate, quiz, 0, false},
        {"old style", "{\"quizSeat\":1}", quiz, 0, true},
        {"old style true", "{\"quizSeat\":true}", quiz, 0, true},
        {"empty meta", quiz, "", 1, false},
        {"meta not JSON", quiz, "\"unterminated", 1, false},
        {"meta without quizSeat", quiz, "{\"djSeat\":{}}", 6, false},
        {"level and access are not quiz rules", quiz, "{\"quizSeat\":{\"level\":99,\"access\":2}}", 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(SGS_UserQuiz::UserQuiz_CheckSeat(Item(c.templateMeta, c.meta), m_Scene, 100.0f),
                  c.expected);
        EXPECT_EQ(
            log.Has(
                "[WARN] SGS_UserQuiz::UserQuiz_CheckSeat() - old meta template style no longer supported! "),
            c.warns);
    }
    EXPECT_EQ(SGS_UserQuiz::UserQuiz_CheckSeat(nullptr, m_Scene, 100.0f), 6);
}

// Without a readable djSeat object the access is 3, the ranked state 2, and the paired getters
// return false with both numbers set to 0. With the object present, a missing access reads as 0
// instead.
TEST_F(StationWorld, SettingGetters)
{
    struct Case
    {
        const char* meta;
        int32_t access;
        // Expected result of all three paired DJ getters, since each succeeds exactly when the
        // djSeat object can be read.
        bool levels;
        int32_t level, maxLevel;
        // The coding is easy to misread: 0 means ranked, 1 means set but not ranked, 2 means not
        // given. So true gives 0, while both 0 and -1 give 1.
        int32_t ranked;
        int32_t duration, vipDuration, songs, vipSongs;
        bool quizRead;
        int32_t answers, vipAnswers;
    };
    // Values that do not fit read as 0: access 7, level as text, maxSongs 2.5. The value true
    // counts as the number 1, as maxAnswersVip shows.
    const Case cases[] = {
        {"", 3, false, 0, 0, 2, 0, 0, 0, 0, false, 0, 0},
        {"{not json", 3, false, 0, 0, 2, 0, 0, 0, 0, false, 0, 0},
        {"{\"other\":{}}", 3, false, 0, 0, 2, 0, 0, 0, 0, false, 0, 0},
        {"{\"djSeat\":{}}", 0, true, 0, 0, 2, 0, 0, 0, 0, false, 0, 0},
        {"{\"djSeat\":{\"access\":2,\"level\":5,\"maxlevel\":20,\"ranked\":true,\"songDurationMax\":180,"
         "\"songDurationMaxVip\":600,\"maxSongs\":3,\"maxSongsVip\":10}}",
         2, true, 5, 20, 0, 180, 600, 3, 10, false, 0, 0},
        {"{\"djSeat\":{\"access\":7,\"ranked\":0,\"level\":\"5\",\"maxSongs\":2.5}}", 0, true, 0, 0, 1, 0, 0,
         0, 0, false, 0, 0},
        {"{\"djSeat\":{\"ranked\":-1}}", 0, true, 0, 0, 1, 0, 0, 0, 0, false, 0, 0},
        {"{\"quizSeat\":{\"maxAnswers\":4,\"maxAnswersVip\":true}}", 3, false, 0, 0, 2, 0, 0, 0, 0, true, 4,
         1},
        {"{\"quizSeat\":{}}", 3, false, 0, 0, 2, 0, 0, 0, 0, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.meta);
        SGD_Object* item = Item(kDJTemplate, c.meta);
        // Starting at -1 shows that the first getter writes its zeros even when it returns false.
        // The pair is then reused, so in the full case 5 and 20 must be replaced by 180 and 600,
        // then by 3 and 10, then by 0 and 0.
        int32_t a = -1, b = -1;
        EXPECT_EQ(SGS_UserDJ::UserDJ_GetAccessPermission(item), c.access);
        EXPECT_EQ(SGS_UserDJ::UserDJ_GetMinMaxLevel(item, a, b), c.levels);
        EXPECT_EQ(a, c.level);
        EXPECT_EQ(b, c.maxLevel);
        EXPECT_EQ(SGS_UserDJ::UserDJ_GetRankedState(item), c.ranked);
        EXPECT_EQ(SGS_UserDJ::UserDJ_GetSongLength(item, a, b), c.levels);
        EXPECT_EQ(a, c.duration);
        EXPECT_EQ(b, c.vipDuration);
        EXPECT_EQ(SGS_UserDJ::UserDJ_GetSongLimits(item, a, b), c.levels);
        EXPECT_EQ(a, c.songs);
        EXPECT_EQ(b, c.vipSongs);
        EXPECT_EQ(SGS_UserQuiz::UserQuiz_GetMaxAnswers(item, a, b), c.quizRead);
        EXPECT_EQ(a, c.answers);
        EXPECT_EQ(b, c.vipAnswers);
    }
    int32_t a = -1, b = -1;
    // A missing item reads like one without settings.
    EXPECT_EQ(SGS_UserDJ::UserDJ_GetAccessPermission(nullptr), 3);
    EXPECT_EQ(SGS_UserDJ::UserDJ_GetRankedState(nullptr), 2);
    EXPECT_FALSE(SGS_UserQuiz::UserQuiz_GetMaxAnswers(nullptr, a, b));

    // The old style in the meta is warned about under each getter's own name.
    LogCapture log;
    // Here the old style sits in the item's meta, with the template left in the current form. It
    // counts as no settings, hence 2 and false below.
    SGD_Object* old = Item(kDJTemplate, "{\"djseat\":1,\"quizSeat\":1}");
    EXPECT_EQ(SGS_UserDJ::UserDJ_GetRankedState(old), 2);
    EXPECT_FALSE(SGS_UserDJ::UserDJ_GetSongLimits(old, a, b));
    EXPECT_FALSE(SGS_UserQuiz::UserQuiz_GetMaxAnswers(old, a, b));
    EXPECT_TRUE(log.Has(
        "[WARN] SGS_UserDJ::UserDJ_GetRankedState() - old meta template style no longer supported! "));
    EXPECT_TRUE(
        log.Has("[WARN] SGS_UserDJ::UserDJ_GetSongLimits() - old meta template style no longer supported! "));
    EXPECT_TRUE(log.Has(
        "[WARN] SGS_UserQuiz::UserQuiz_GetMaxAnswers() - old meta template style no longer supported! "));
}
