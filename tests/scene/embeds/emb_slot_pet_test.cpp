// Slot pets in a stepped room: the "slotpet" section, the wait for the parent and its "inf" slot,
// the first move that jumps, the blended move's duration from the velocity, and the lean.
#include "scene/behaviors/behavior_world.h"

#include "scene/ady_body.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_item_embeds.h"
#include "scene/sgs_visual_graph.h"

#include <cmath>

// Fixture that serves a perch item with one slot of kind "inf" and a plain bird item. The slot
// lies at the perch's own origin, so a bird's target in the world is the perch position plus
// "movepos": {4, 4, 0} plus [1, 0, 1] gives {5, 4, 1}.
class EmbSlotPet : public BehaviorWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function alone; the wrapper makes
        // this one return too, so nothing is served into a half-built world.
        ASSERT_NO_FATAL_FAILURE(BehaviorWorld::SetUp());
        Serve("perch",
              {{"m.msh", mesh_builders::MeshText()}, {"m.slt", VisualSlot(0, "pet", "inf", "0, 0, 0")}});
        Serve("bird", {{"m.msh", mesh_builders::MeshText()}});
    }
    SGS_Visual* Perch(const MAT_Vector3& at)
    {
        SGS_Visual* v = MakeVisual(u"perch");
        v->Visual_SetData(MakeItem(u"perch", u"wear", u"perch", 400), 1, 0);
        v->Body_SetPosition(at, 0);
        v->Body_UpdateWorld();
        EXPECT_TRUE(LoadFor(v));
        // A shown item grows in: its slot stands where it belongs once the perch has its full size.
        EXPECT_TRUE(Until([&] { return std::fabs(Length(v->Body_GetWorld().axes.row[0]) - 1.0f) < 1e-5f; }));
        return v;
    }
    // A bird item with the section, chained to the perch's slot 0 when one is given.
    SGS_Visual* Bird(const char16_t* name, const std::string& section, SGS_Visual* perch)
    {
        // The section is spliced in as raw JSON, so a case may pass something that is no object at
        // all: "7" becomes {"slotpet":7}.
        const std::string meta = "{\"slotpet\":" + section + "}";
        const EMB_Embed::Text text(MOS_StringTemp(W(meta)));
        SGS_Visual* v = MakeVisual(name);
        v->Visual_SetData(MakeItem(name, u"wear", u"bird", 401, text.StringMemory_GetText()), 1, 0);
        if (perch) v->Visual_GetGraph()->VisualGraph_ChainTo(perch->Visual_GetGraph(), 0);
        EXPECT_TRUE(LoadFor(v));
        // The result of this wait is dropped: a bird whose embeds do not start is still returned,
        // and the callers notice it through SlotPetOf.
        Until([&] { return (v->Visual_GetFlags() & SGS_Visual::VF_EMBEDS_STARTED) != 0; });
        return v;
    }
    // Looks the embed up by class name. The tests rely on repeated calls giving the running embed,
    // and on null for a bird whose section was refused.
    static EMB_SlotPet* SlotPetOf(SGS_Visual* v)
    {
        EMB_Embeds* embeds = v ? v->Visual_GetEmbeds(0) : nullptr;
        return embeds ? dynamic_cast<EMB_SlotPet*>(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_SlotPet"), 0))
                      : nullptr;
    }
    static void Move(SGS_Visual* v, const MAT_Vector3& at)
    {
        v->Body_SetPosition(at, 0);
        v->Body_UpdateWorld();
    }
    static float Length(const MAT_Vector3& a) { return std::sqrt(a.Vector3_GetLengthSquared()); }
    static float Distance(const MAT_Vector3& a, const MAT_Vector3& b)
    {
        return std::sqrt((a - b).Vector3_GetLengthSquared());
    }
};

TEST_F(EmbSlotPet, TheSectionIsReadAndAnIncompleteOneRemovesTheEmbed)
{
    // Rows with valid 0 expect no embed, and their other columns are not compared. The valid rows
    // show the defaults and limits: short or empty arrays are accepted, looktype true reads as 1,
    // a missing velocity is 1, and a velocity of 0 or -3 is raised to 1/8192.
    const struct
    {
        const char* section;
        int32_t valid, lookType;
        float velocity, gamma;
    } cases[] = {
        {R"({"movepos":[1,2,3],"lookpos":[0,1],"velocity":2,"gamma":0.5})", 1, 0, 2.0f, 0.5f},
        {R"({"movepos":[1],"lookpos":[],"looktype":true})", 1, 1, 1.0f, 0.0f},
        {R"({"movepos":[0,0,0],"lookpos":[0,0,0],"velocity":0})", 1, 0, 1.0f / 8192.0f, 0.0f},
        {R"({"movepos":[0,0,0],"lookpos":[0,0,0],"looktype":7,"velocity":-3})", 1, 7, 1.0f / 8192.0f, 0.0f},
        {R"({"lookpos":[0,0,0]})", 0, 0, 0.0f, 0.0f},
        {R"({"movepos":[0,0,0]})", 0, 0, 0.0f, 0.0f},
        {R"({"movepos":{"x":1},"lookpos":[0,0,0]})", 0, 0, 0.0f, 0.0f},
        {R"(7)", 0, 0, 0.0f, 0.0f},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.section);
        // The birds stay in the room from case to case, so each gets its own name: "ba", "bb" and
        // so on up to "bh", clear of the "bz" below.
        const std::u16string name = u"b" + std::u16string(1, char16_t(u'a' + n++));
        SGS_Visual* v = Bird(name.c_str(), c.section, nullptr);
        ASSERT_NE(v, nullptr);
        EMB_SlotPet* pet = SlotPetOf(v);
        ASSERT_EQ(pet != nullptr, c.valid == 1);
        if (!pet) continue;
        EXPECT_EQ(pet->SlotPet_GetMeta().m_LookType, c.lookType);
        EXPECT_FLOAT_EQ(pet->SlotPet_GetMeta().m_Velocity, c.velocity);
        EXPECT_FLOAT_EQ(pet->SlotPet_GetMeta().m_Gamma, c.gamma);
    }
    SGS_Visual* v = Bird(u"bz", R"({"movepos":[1,2,3],"lookpos":[0,1]})", nullptr);
    const EMB_SlotPetMeta& meta = SlotPetOf(v)->SlotPet_GetMeta();
    // Each array entry lands in x, y, z by position, and an entry that is left out stays 0: [0, 1]
    // gives y = 1 and z = 0.
    EXPECT_FLOAT_EQ(meta.m_MovePoint.z, 3.0f);
    EXPECT_FLOAT_EQ(meta.m_LookPoint.y, 1.0f);
    EXPECT_FLOAT_EQ(meta.m_LookPoint.z, 0.0f);
}

TEST_F(EmbSlotPet, HiddenUntilChainedToAnInfSlotThenJumpsAndMovesAtItsVelocity)
{
    SGS_Visual* perch = Perch({4.0f, 4.0f, 0.0f});
    ASSERT_NE(perch, nullptr);
    SGS_Visual* v = Bird(u"bird", R"({"movepos":[1,0,1],"lookpos":[2,0,1],"velocity":2})", nullptr);
    EMB_SlotPet* pet = SlotPetOf(v);
    ASSERT_NE(pet, nullptr);
    // The section is valid but there is no parent yet, so several frames must pass with the bird
    // still hidden.
    Frames(5);
    EXPECT_EQ(pet->SlotPet_GetFlags() & EMB_SlotPet::SF_SHOWN, 0u);

    v->Visual_GetGraph()->VisualGraph_ChainTo(perch->Visual_GetGraph(), 0);
    ASSERT_TRUE(Until([&] { return (pet->SlotPet_GetFlags() & EMB_SlotPet::SF_SHOWN) != 0; }, 30));
    Frames(2);
    // The first move jumps to the point beside the perch.
    EXPECT_LT(Distance(Where(v), {5.0f, 4.0f, 1.0f}), 1e-3f) << Where(v).x << "," << Where(v).y;

    // The perch moves 1 to the side: with velocity 2 the move takes max(2, 1 / 2) = 2 s.
    Move(perch, {4.0f, 5.0f, 0.0f});
    const float start = m_Scene->Scene_GetTime();
    Until([&] { return m_Scene->Scene_GetTime() >= start + 1.0f; });
    // The distance starts at 1 and ends at 0. The wide limits prove that the bird is under way
    // after one of its two seconds, without fixing the shape of the blend.
    const float halfway = Distance(Where(v), {5.0f, 5.0f, 1.0f});
    EXPECT_GT(halfway, 0.05f);
    EXPECT_LT(halfway, 0.95f);
    // The extra 0.2 s leaves room for the frame steps beyond the 2 s of the move.
    Until([&] { return m_Scene->Scene_GetTime() >= start + 2.2f; });
    EXPECT_LT(Distance(Where(v), {5.0f, 5.0f, 1.0f}), 1e-2f);
}

TEST_F(EmbSlotPet, AVelocityOfZeroTakesAQuarterOfADayForOneUnit)
{
    SGS_Visual* perch = Perch({4.0f, 4.0f, 0.0f});
    // A velocity of 0 is raised to 1/8192, so the move of one unit below takes max(2, 1 /
    // (1/8192)) = 8192 s.
    SGS_Visual* v = Bird(u"bird", R"({"movepos":[1,0,1],"lookpos":[2,0,1],"velocity":0})", perch);
    EMB_SlotPet* pet = SlotPetOf(v);
    ASSERT_NE(pet, nullptr);
    ASSERT_TRUE(Until([&] { return (pet->SlotPet_GetFlags() & EMB_SlotPet::SF_SHOWN) != 0; }, 30));
    Frames(2);
    Move(perch, {4.0f, 5.0f, 0.0f});
    const float start = m_Scene->Scene_GetTime();
    // The bird must still be close to its old point {5, 4, 1}. The limit below is four times the
    // linear share, about 0.00098.
    Until([&] { return m_Scene->Scene_GetTime() >= start + 2.0f; });
    // 2 s of 8192 s: a 2 / 8192 share of the way at most.
    EXPECT_LT(Distance(Where(v), {5.0f, 4.0f, 1.0f}), 2.0f / 8192.0f * 4.0f);
}

TEST_F(EmbSlotPet, ACurvedMoveLeansIntoItsTurnsOnlyWithAGamma)
{
    SGS_Visual* perch = Perch({4.0f, 4.0f, 0.0f});
    SGS_Visual* flat =
        Bird(u"flat", R"({"movepos":[1,0,1],"lookpos":[1,1,1],"looktype":true,"gamma":0})", perch);
    // Both birds have looktype 1, since true reads as 1, and the same points. Gamma alone differs,
    // so a difference in roll can come from nothing else.
    SGS_Visual* tilt =
        Bird(u"tilt", R"({"movepos":[1,0,1],"lookpos":[1,1,1],"looktype":1,"gamma":20})", perch);
    ASSERT_TRUE(SlotPetOf(flat) && SlotPetOf(tilt));
    ASSERT_TRUE(
        Until([&] { return (SlotPetOf(tilt)->SlotPet_GetFlags() & EMB_SlotPet::SF_SHOWN) != 0; }, 30));
    // Roll is read as the z part of the body's first axis, which is 0 while that axis lies level.
    float flatRoll = 0.0f, tiltRoll = 0.0f;
    // The perch walks a circle: the birds turn all the time.
    for (int i = 0; i < 90; ++i)
    {
        // Steps of 0.1 rad on a circle of radius 1: 90 of them reach 8.9 rad, about 1.4 turns.
        const float a = float(i) * 0.1f;
        Move(perch, {4.0f + std::cos(a), 4.0f + std::sin(a), 0.0f});
        Frames(1);
        // The largest value of the whole walk is kept, because the lean in one single frame may
        // happen to be near zero.
        flatRoll = std::max(flatRoll, std::fabs(flat->Body_GetWorld().axes.row[0].z));
        tiltRoll = std::max(tiltRoll, std::fabs(tilt->Body_GetWorld().axes.row[0].z));
    }
    EXPECT_LT(flatRoll, 1e-4f);
    EXPECT_GT(tiltRoll, 1e-3f);
}
