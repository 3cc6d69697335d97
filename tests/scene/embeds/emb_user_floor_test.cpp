// User floors worn by avatars in scenes of several applet types: the start that takes only a
// "model" floor, the rule that shows one floor per scene, the next floor shown when the shown one
// goes, the move to the scene's centre off the walking grid, and scenes without a listed type.
#include "scene/avatar/visual_world.h"

#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_user_floor.h"

#include <map>

namespace
{
using FloorText = MOS_StringT<24, 1>;

FloorText FloorW(const std::string& s)
{
    // ASCII texts only.
    const std::u16string wide(s.begin(), s.end());
    return FloorText(MOS_StringTemp(wide.c_str(), int32_t(wide.size())));
}

// A visual that notes each show and hide asked of it as "show 0.2 0" or "hide 0 0".
class TST_FloorVisual : public SGS_Visual
{
    RTTI_DECLARE_CLASS_INLINE(TST_FloorVisual, "TST_FloorVisual", SGS_Visual)

public:
    // The request is noted before it is passed on, so it is recorded whatever the base class then
    // does with it.
    int32_t Member_Show(float duration, float delay) override
    {
        Note("show", duration, delay);
        return SGS_Visual::Member_Show(duration, delay);
    }
    int32_t Member_Hide(float duration, float delay) override
    {
        Note("hide", duration, delay);
        return SGS_Visual::Member_Hide(duration, delay);
    }
    // Hands the notes over and leaves the list empty, so an expectation sees just the calls made
    // since the previous Take.
    std::vector<std::string> Take() { return std::exchange(m_Calls, {}); }

private:
    void Note(const char* what, float duration, float delay)
    {
        char line[64];
        // %g keeps the text short and exact enough to compare: 0.2f prints as "0.2" and 0 as "0".
        std::snprintf(line, sizeof line, "%s %g %g", what, double(duration), double(delay));
        m_Calls.push_back(line);
    }
    std::vector<std::string> m_Calls;
};

constexpr const char* kFloorMeta = R"({"floor":{"type":"model"}})";
} // namespace

// Fixture for floors in scenes of chosen applet types. The embed keeps its floors in static lists,
// one per applet type, so a test has to mind which scenes and floors of the same type are alive
// when it counts entries.
class EmbUserFloor : public VisualWorld
{
protected:
    void SetUp() override
    {
        VisualWorld::SetUp();
        // A fatal failure in the base SetUp does not stop this function by itself.
        if (HasFatalFailure()) return;
        // Floor creates its visuals by class name through the scene, which works only once the
        // recording class is known to the factory.
        m_Factory.Factory_RegisterClass<TST_FloorVisual>();
        ServePlain("rug");
    }

    // Returns the same scene for the same type, with the floors already put in it. The rule test
    // calls MakeScene directly instead, because types 1, 2, 3 and 9 recur in its table and each
    // case needs an empty scene.
    SGS_Scene* Scene(int32_t type)
    {
        auto found = m_Scenes.find(type);
        if (found != m_Scenes.end()) return found->second;
        const FloorText name = FloorW("scene-" + std::to_string(type));
        SGS_Scene* scene = MakeScene(type, name.StringMemory_GetText());
        m_Scenes[type] = scene;
        return scene;
    }
    // An avatar of the scene; flagged sets its member flag bit 0, else it is cleared.
    SGS_User* Wearer(SGS_Scene* scene, const std::string& name, bool flagged)
    {
        const FloorText n = FloorW(name);
        auto* user = static_cast<SGS_User*>(
            scene->Scene_CreateMember(u"SGS_User", n.StringMemory_GetText(), scene->Scene_GetMemberNode()));
        EXPECT_NE(user, nullptr);
        // The bit is written in both directions, so the tests do not depend on the flags a new
        // user starts with.
        if (user)
            user->Member_SetFlags(flagged ? user->Member_GetFlags() | 1u : user->Member_GetFlags() & ~1u);
        return user;
    }
    // A loaded floor item of the meta in the scene, chained under the wearer (none: unworn).
    TST_FloorVisual* Floor(SGS_Scene* scene, const std::string& name, SGS_User* wearer,
                           const std::string& meta = kFloorMeta)
    {
        const FloorText n = FloorW(name);
        SGD_Visual* data = MakeItem(n.StringMemory_GetText(), u"anim", u"rug", 11);
        // The meta belongs to the object above the visual's data node and has to be there before
        // Visual_SetData, so that the embed finds its section when it starts.
        static_cast<SGD_Object*>(data->Node_GetParent())->m_Meta = FloorW(meta);
        auto* v = static_cast<TST_FloorVisual*>(scene->Scene_CreateMember(
            u"TST_FloorVisual", n.StringMemory_GetText(), scene->Scene_GetMemberNode()));
        EXPECT_NE(v, nullptr);
        if (!v) return nullptr;
        // Chained before the data is set, so the wearer, whose flag the rule looks at, is in place
        // by the time the embed starts.
        if (wearer) v->Visual_GetGraph()->VisualGraph_ChainTo(wearer->Visual_GetGraph(), 0);
        v->Visual_SetData(data, 1, 0);
        // Placed away from the origin on purpose, so the move to the scene's centre can be seen.
        v->Body_SetPosition({3.0f, 4.0f, 2.0f}, 0);
        // Each try beats the floor's own scene and then asks whether the load is over: nothing
        // requested any more and an asset held.
        const bool loaded = FrameUntil(
            [&]
            {
                Beat(scene, m_Beat);
                return !v->Visual_GetRequestedAsset() && v->Visual_GetCurrentAsset();
            },
            3000, false);
        EXPECT_TRUE(loaded) << name;
        return v;
    }
    // Null means that no floor embed runs on the visual; the tests read it as "not started" or
    // "gone". The kind is checked first because the static_cast would not notice another class.
    static EMB_UserFloor* Embed(SGS_Visual* v)
    {
        EMB_Embed* e = EMB_CreateEmbed(v->Visual_GetEmbeds(0), MOS_StringTemp(u"EMB_UserFloor"), 0);
        return RTTI_IsKindOf(e, EMB_UserFloor::GetStaticClass()) ? static_cast<EMB_UserFloor*>(e) : nullptr;
    }

    std::map<int32_t, SGS_Scene*> m_Scenes;
};

TEST_F(EmbUserFloor, OnlyAModelFloorStartsAndItMovesToTheCentreOffTheGrid)
{
    SGS_Scene* scene = Scene(2);
    SGS_User* wearer = Wearer(scene, "ann", false);
    // Used for two over-long types: one of nothing but this text and one that begins with "model",
    // which would pass if only the start of the text were compared.
    const std::string big(1024, 'm');
    for (const std::string& meta :
         {std::string(R"({"floor":{"type":"Model"}})"), std::string(R"({"floor":{"type":1}})"),
          std::string(R"({"floor":"model"})"), std::string(R"({"floor":{}})"),
          R"({"floor":{"type":")" + big + R"("}})", R"({"floor":{"type":"model)" + big + R"("}})"})
    {
        TST_FloorVisual* v = Floor(scene, "odd", wearer, meta);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(Embed(v), nullptr) << meta.substr(0, 40);
        // Deleted in each round, since the next visual takes the same name and the count below has
        // to be 0.
        DeleteNode(v);
    }
    EXPECT_EQ(EMB_UserFloor::GetStaticFloorList(2)->ListDLL_GetCount(), 0);

    TST_FloorVisual* v = Floor(scene, "rug", wearer);
    EMB_UserFloor* floor = Embed(v);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->Embed_IsValid(), 1);
    EXPECT_EQ(EMB_UserFloor::GetStaticFloorList(2)->ListDLL_GetCount(), 1);
    EXPECT_EQ(v->Visual_GetFlags() & SGS_Visual::VF_GRID_REGISTERED, 0u);
    // The scene has no grid: its centre is the origin, where the floor placed at (3, 4, 2) goes
    // at once.
    const MAT_Vector3 at = v->Body_GetCoordinateSystem(0).origin;
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, 0.0f);
    // The second argument picks by the wearer's flag: 0 finds a flagged wearer's floor, 1 an
    // unflagged one's. A value of 2 finds nothing although a floor is registered, and neither does
    // a null scene.
    EXPECT_EQ(EMB_FindUserFloor(scene, 2), nullptr);
    EXPECT_EQ(EMB_FindUserFloor(nullptr, 1), nullptr);
}

TEST_F(EmbUserFloor, EachAppletKindShowsTheFloorItsRuleChooses)
{
    struct Case
    {
        int32_t type;
        bool flaggedFloor, plainFloor;
        int shown; // 0 the flagged wearer's floor, 1 the other's, -1 none
    };
    // With both floors present, types 1 and 8 show the flagged wearer's and types 2, 3 and 9 the
    // other one. Left with the wrong kind alone, 1 and 2 show nothing, while 3 and 9 fall back to
    // the flagged floor. Types 0, 4 and 11 hide both.
    const std::vector<Case> cases = {
        {1, true, true, 0},   {8, true, true, 0},  {2, true, true, 1},  {3, true, true, 1},
        {9, true, true, 1},   {3, true, false, 0}, {9, true, false, 0}, {2, true, false, -1},
        {1, false, true, -1}, {4, true, true, -1}, {0, true, true, -1}, {11, true, true, -1},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // The tag counts from 0, but n is already raised when the names below are built: "case 0"
        // works in the scene "rule-1".
        const std::string tag = "type " + std::to_string(c.type) + " case " + std::to_string(n++);
        SGS_Scene* scene = MakeScene(c.type, FloorW("rule-" + std::to_string(n)).StringMemory_GetText());
        TST_FloorVisual* floors[2] = {nullptr, nullptr};
        // The flagged wearer's floor registers first.
        if (c.flaggedFloor)
            floors[0] = Floor(scene, "f" + std::to_string(n), Wearer(scene, "fa" + std::to_string(n), true));
        if (c.plainFloor)
            floors[1] = Floor(scene, "p" + std::to_string(n), Wearer(scene, "pa" + std::to_string(n), false));
        // Loading may have caused shows and hides of its own; they are dropped so that the update
        // below is judged alone.
        for (TST_FloorVisual* f : floors)
            if (f) f->Take();
        EMB_UpdateUserFloors(scene);
        for (int i = 0; i < 2; ++i)
        {
            if (!floors[i]) continue;
            // One update asks each floor exactly once: the chosen one fades in over 0.2 s, the
            // other goes at once.
            const std::vector<std::string> expected{i == c.shown ? "show 0.2 0" : "hide 0 0"};
            EXPECT_EQ(floors[i]->Take(), expected) << tag << " floor " << i;
        }
        // The search does not follow the show rule: in a scene of type 4 both floors are hidden
        // and both are still found.
        const EMB_UserFloor* chosenFlagged = EMB_FindUserFloor(scene, 0);
        const EMB_UserFloor* chosenPlain = EMB_FindUserFloor(scene, 1);
        EXPECT_EQ(chosenFlagged, floors[0] ? Embed(floors[0]) : nullptr) << tag;
        EXPECT_EQ(chosenPlain, floors[1] ? Embed(floors[1]) : nullptr) << tag;
    }
}

TEST_F(EmbUserFloor, SceneFlag0x2000HidesEveryFloorAndTheNextFloorShowsWhenTheShownOneGoes)
{
    SGS_Scene* scene = Scene(2);
    TST_FloorVisual* first = Floor(scene, "first", Wearer(scene, "a", false));
    TST_FloorVisual* second = Floor(scene, "second", Wearer(scene, "b", false));
    // In a scene of type 2 a flagged wearer's floor is passed over, so the third one stays hidden
    // even after the first has gone.
    TST_FloorVisual* third = Floor(scene, "third", Wearer(scene, "c", true));
    ASSERT_TRUE(first && second && third);
    for (TST_FloorVisual* f : {first, second, third}) f->Take();

    scene->Scene_SetFlags(scene->Scene_GetFlags() | 0x2000u);
    EMB_UpdateUserFloors(scene);
    for (TST_FloorVisual* f : {first, second, third})
        EXPECT_EQ(f->Take(), (std::vector<std::string>{"hide 0 0"}));
    // No update follows the clearing of the flag, so the calls noted next come from the removal of
    // the first floor's section.
    scene->Scene_SetFlags(scene->Scene_GetFlags() & ~0x2000u);

    // The shown floor's section goes: its embed is deleted and the rule shows the next floor.
    static_cast<SGD_Object*>(first->Visual_GetDataNode()->Node_GetParent())->Object_SetMetaText(FloorW("{}"));
    EXPECT_EQ(Embed(first), nullptr);
    EXPECT_EQ(second->Take(), (std::vector<std::string>{"show 0.2 0"}));
    EXPECT_EQ(third->Take(), (std::vector<std::string>{"hide 0 0"}));
    EXPECT_EQ(EMB_UserFloor::GetStaticFloorList(2)->ListDLL_GetCount(), 2);
    EXPECT_EQ(EMB_FindUserFloor(scene, 1), Embed(second));

    // A floor deleted with its visual leaves the list too.
    DeleteNode(second);
    // What remains is the third floor. Its wearer is flagged, so the search for an unflagged one's
    // floor below finds nothing.
    EXPECT_EQ(EMB_UserFloor::GetStaticFloorList(2)->ListDLL_GetCount(), 1);
    EXPECT_EQ(EMB_FindUserFloor(scene, 1), nullptr);
}

TEST_F(EmbUserFloor, ASceneOfNoListedAppletTypeRegistersNothing)
{
    SGS_Scene* scene = Scene(-1);
    ASSERT_EQ(scene->Scene_GetAppletType(), SGS_Scene::kNoOwnerType);
    // The lists are static and may hold floors from elsewhere, so the totals before and after are
    // compared instead of expecting 0.
    int before = 0;
    for (int32_t t = 0; t < EMB_UserFloor::kListCount; ++t)
        before += EMB_UserFloor::GetStaticFloorList(t)->ListDLL_GetCount();
    TST_FloorVisual* v = Floor(scene, "loose", Wearer(scene, "z", false));
    ASSERT_NE(v, nullptr);
    ASSERT_NE(Embed(v), nullptr);
    // The embed itself starts and is valid; it is just entered in no list.
    EXPECT_EQ(Embed(v)->Embed_IsValid(), 1);
    // Numbers outside the lists, above or below, give null and not a neighbouring list.
    EXPECT_EQ(EMB_UserFloor::GetStaticFloorList(14), nullptr);
    EXPECT_EQ(EMB_UserFloor::GetStaticFloorList(-1), nullptr);
    int after = 0;
    for (int32_t t = 0; t < EMB_UserFloor::kListCount; ++t)
        after += EMB_UserFloor::GetStaticFloorList(t)->ListDLL_GetCount();
    EXPECT_EQ(after, before);
    EXPECT_EQ(EMB_FindUserFloor(scene, 0), nullptr);
    EXPECT_EQ(EMB_FindUserFloor(scene, 1), nullptr);
    v->Take();
    EMB_UpdateUserFloors(scene);
    // Neither a show nor a hide is asked for. That differs from a scene of type 0, where the
    // update hides its floors.
    EXPECT_TRUE(v->Take().empty());
    DeleteNode(v);
}
