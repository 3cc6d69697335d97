// Pets in a stepped chat room: the start that asks the room for the simulation, the animation
// list of the meta, the commands the room sends (their names, steps, targets, pending and active
// life) and the pet handler's auto-aim report.
#include "scene/behaviors/behavior_world.h"

#include "data/jsn_json.h"
#include "scene/ady_body.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_pet_handler.h"
#include "scene/embeds/emb_pet_ki.h"
#include "scene/sgs_camera.h"

#include <numbers>

namespace
{
using PetTestText = EMB_Embed::Text;

// A document of the JSON text; empty when it does not read.
std::unique_ptr<JSN_Json> PetTestJson(const std::string& text)
{
    auto document = std::make_unique<JSN_Json>();
    document->Json_ReadFromString(JSN_ToView(PetTestText(MOS_StringTemp(W(text)))), 0);
    return document;
}

// The meta of a pet with the animation entries (JSON members of "anims").
std::string PetTestMeta(const std::string& anims, const std::string& extra = "")
{
    return "{\"pet_ki\":{" + extra + "\"anims\":{" + anims + "}}}";
}

// Idle, sit and walk animations in two moods.
const std::string kPetAnims = "\"a0\":{\"n\":\"idle_\",\"a\":\"pet-idle\"},"
                              "\"a1\":{\"n\":\"idle_happy\",\"a\":\"pet-idle-happy\"},"
                              "\"a2\":{\"n\":\"sit\",\"a\":\"pet-sit\"},"
                              "\"a3\":{\"n\":\"walk_\",\"a\":\"pet-walk\"},"
                              "\"a4\":{\"n\":\"walk_happy\",\"a\":\"pet-walk-happy\"},"
                              "\"a5\":{\"n\":\"jump\",\"a\":\"pet-jump\",\"m\":\"ss\"}";
} // namespace

class EmbPetKI : public BehaviorWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BehaviorWorld::SetUp());
        Serve("critter", {{"m.msh", mesh_builders::MeshText()}});
    }
    void TearDown() override
    {
        SGS_GetSceneServices().sendItemContext = nullptr;
        SGS_GetSceneServices().petPartyRequestAutoAim = nullptr;
        BehaviorWorld::TearDown();
    }

    // An item of the type with the template meta at the point, loaded, its embeds started.
    SGS_Visual* PetItem(const char16_t* name, int32_t id, const std::string& meta, const MAT_Vector3& at,
                        const char16_t* type = u"wear", SGS_Scene* scene = nullptr)
    {
        const PetTestText text(MOS_StringTemp(W(meta)));
        SGS_Visual* v = MakeVisual(name, scene);
        if (!v) return nullptr;
        v->Visual_SetData(MakeItem(name, type, u"critter", id, text.StringMemory_GetText()), 1, 0);
        v->Body_SetPosition(at, 0);
        v->Body_UpdateWorld();
        EXPECT_TRUE(LoadFor(v));
        Until([&] { return (v->Visual_GetFlags() & SGS_Visual::VF_EMBEDS_STARTED) != 0; });
        return v;
    }
    static EMB_PetKI* PetOf(SGS_Visual* v)
    {
        EMB_Embeds* embeds = v ? v->Visual_GetEmbeds(0) : nullptr;
        return embeds ? dynamic_cast<EMB_PetKI*>(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_PetKI"), 0))
                      : nullptr;
    }
    // The room sends the item's simulation message.
    void Simu(int32_t id, const std::string& json, TestRoomSession* room = nullptr)
    {
        std::unique_ptr<JSN_Json> document = PetTestJson(json);
        JSN_Section* section = document.get();
        (room ? room : m_Room)->SimuItemUpdate.Event_Fire(uint64_t(id), section);
    }
    // The lines the room connection sent since the last call.
    std::vector<std::string> Lines() { return m_Room->Queue_Take(); }
    // The animation names of the item's behaviour texts sent since the last call.
    std::vector<std::string> Played(int32_t id = 104)
    {
        const std::string prefix = "beha 1 " + std::to_string(id) + " ";
        std::vector<std::string> out;
        for (const std::string& line : m_Room->Queue_Take())
            if (line.rfind(prefix, 0) == 0)
                if (const BehaviorLine read = BehaviorRead(line.substr(prefix.size()));
                    read.animation.Animation_IsValid())
                    out.push_back(U8(read.animation.m_Name));
        return out;
    }
    // The last animation the item's behaviour texts named; the previous one when none was sent.
    std::string LastPlayed(int32_t id = 104)
    {
        for (const std::string& name : Played(id)) m_LastPlayed = name;
        return m_LastPlayed;
    }
    std::string m_LastPlayed;
};

TEST_F(EmbPetKI, APetItemStartsOffTheGridWithItsTurningRateAndAsksForItsSimulation)
{
    SGS_Visual* v = PetItem(u"pet", 104, PetTestMeta(kPetAnims, "\"turn_time\":4,"), {3.5f, 3.5f, 0.0f});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Visual_GetKind(), SGS_Visual::VK_PET);
    EMB_PetKI* pet = PetOf(v);
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->Embed_IsValid(), 1);
    EXPECT_EQ(pet->PetKI_GetMeta().Meta_GetCount(), 6);
    EXPECT_NE(v->Visual_GetFlags() & SGS_Visual::VF_OWN, 0u);
    EXPECT_EQ(v->Visual_GetFlags() & SGS_Visual::VF_GRID_REGISTERED, 0u);
    ASSERT_NE(v->Body_FindDynamics(), nullptr);
    EXPECT_FLOAT_EQ(v->Body_FindDynamics()->Body_GetTurnSpeed(), 2.0f * std::numbers::pi_v<float> / 4.0f);
    EXPECT_TRUE(Holds(Lines(), "simu 104"));
    const auto& pets = EMB_PetHandler::GetStaticHandler()->PetHandler_GetPets();
    EXPECT_NE(std::find(pets.begin(), pets.end(), pet), pets.end());
    // Until a command comes the pet does nothing of its own.
    Frames(3);
    EXPECT_EQ(pet->PetKI_GetActive(), nullptr);
    EXPECT_EQ(pet->PetKI_GetPending(), nullptr);

    // A floor item with the same section is no pet: its embed goes at once.
    SGS_Visual* floor = PetItem(u"floor", 105, PetTestMeta(kPetAnims), {5.5f, 5.5f, 0.0f}, u"floor");
    ASSERT_NE(floor, nullptr);
    EXPECT_NE(floor->Visual_GetKind(), SGS_Visual::VK_PET);
    EXPECT_EQ(PetOf(floor), nullptr);
    EXPECT_FALSE(Holds(Lines(), "simu 105"));
}

TEST(EmbPetKIMeta, NumberedAnimationEntriesAndTheirPlayCodes)
{
    const struct
    {
        const char* anims;
        std::vector<std::string> names;
    } cases[] = {
        // "a" stands in for a missing "a0"; reading stops at the first missing number.
        {"\"a\":{\"n\":\"x\",\"a\":\"p\"},\"a1\":{\"n\":\"y\",\"a\":\"q\"},\"a2\":{\"n\":\"z\",\"a\":\"r\"}",
         {"x", "y", "z"}},
        {"\"a0\":{\"n\":\"x\",\"a\":\"p\"},\"a2\":{\"n\":\"z\",\"a\":\"r\"}", {"x"}},
        // Entries without name or asset, or with an unknown mode, are dropped; the next number is read.
        {"\"a0\":{\"a\":\"p\"},\"a1\":{\"n\":\"y\",\"a\":\"\"},\"a2\":{\"n\":\"z\",\"a\":\"r\",\"m\":\"xx\"},"
         "\"a3\":{\"n\":\"w\",\"a\":\"s\"}",
         {"w"}},
        {"\"a7\":{\"n\":\"x\",\"a\":\"p\"}", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.anims);
        EMB_PetKI::Meta meta;
        std::unique_ptr<JSN_Json> document = PetTestJson(PetTestMeta(c.anims));
        EXPECT_EQ(meta.Meta_Read(*document), c.names.empty() ? 0 : 1);
        std::vector<std::string> names;
        for (int32_t i = 0; i < meta.Meta_GetCount(); ++i)
            names.push_back(U8(meta.Meta_GetAnimation(i).m_Name));
        EXPECT_EQ(names, c.names);
    }

    // "ld" is "li" (code 2) for the first accepted entry only; the others keep their codes.
    EMB_PetKI::Meta meta;
    std::unique_ptr<JSN_Json> document = PetTestJson(PetTestMeta(
        "\"a0\":{\"n\":\"bad\"},\"a1\":{\"n\":\"x\",\"a\":\"p\",\"m\":\"ld\",\"b\":0.5,\"s\":2},"
        "\"a2\":{\"n\":\"y\",\"a\":\"q\",\"m\":\"ld\"},\"a3\":{\"n\":\"z\",\"a\":\"r\",\"m\":\"ss\"},"
        "\"a4\":{\"n\":\"w\",\"a\":\"s\",\"m\":\"ln\"}",
        "\"walk_speed\":2,\"turn_time\":0.5,"));
    ASSERT_EQ(meta.Meta_Read(*document), 1);
    EXPECT_FLOAT_EQ(meta.m_WalkSpeed, 2.0f);
    EXPECT_FLOAT_EQ(meta.m_TurnTime, 0.5f);
    ASSERT_EQ(meta.Meta_GetCount(), 4);
    const EMB_AnimationRequest* x = meta.Meta_FindAnimation(PetTestText(u"x"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->m_Code, 2);
    EXPECT_EQ(U8(x->m_Name), "p");
    EXPECT_FLOAT_EQ(x->m_BlendTime, 0.5f);
    EXPECT_FLOAT_EQ(x->m_Speed, 2.0f);
    EXPECT_FLOAT_EQ(x->m_Phase, -1.0f);
    EXPECT_EQ(meta.Meta_FindAnimation(PetTestText(u"y"))->m_Code, 1);
    EXPECT_EQ(meta.Meta_FindAnimation(PetTestText(u"z"))->m_Mode, EMB_AnimationRequest::MODE_ONCE);
    EXPECT_EQ(meta.Meta_FindAnimation(PetTestText(u"w"))->m_Code, 3);
    // Names compare exactly.
    EXPECT_EQ(meta.Meta_FindAnimation(PetTestText(u"X")), nullptr);
    EXPECT_EQ(meta.Meta_FindAnimation(PetTestText(u"xx")), nullptr);
}

TEST(EmbPetKIMeta, HostileMetaIsBounded)
{
    // Many numbered members in a small text that skips numbers: reading stops at the gap.
    std::string anims;
    for (int i = 0; i < 100000; i += 2)
        anims += (i ? "," : "") + std::string("\"a") + std::to_string(i) + "\":{}";
    EMB_PetKI::Meta meta;
    EXPECT_EQ(meta.Meta_Read(*PetTestJson(PetTestMeta(anims))), 0);
    EXPECT_EQ(meta.Meta_Read(*PetTestJson("[1,2]")), 0);
    EXPECT_EQ(meta.Meta_Read(*PetTestJson("{\"pet_ki\":7}")), 0);
}

TEST(EmbPetKITarget, TargetTexts)
{
    const float degree = std::numbers::pi_v<float> / 180.0f;
    const struct
    {
        const char* text;
        int32_t ok, kind;
        int64_t id;
        int32_t side;
        float distance, spread;
    } cases[] = {
        {"u,17,rb,1.5,30", 1, 0, 17, 4, 1.5f, 30.0f * degree},
        {"i,5", 1, 1, 5, 0, 0.5f, 0.0f},
        {"u,-3,lfx", 1, 0, -3, 3, 0.5f, 0.0f},
        {"p,0.25,0.75", 1, 2, 0, 0, 0.0f, 0.0f},
        {"p,0.5", 0, 3, 0, 0, 0.0f, 0.0f},
        {"x,1", 0, 3, 0, 0, 0.0f, 0.0f},
        {"u", 0, 3, 0, 0, 0.0f, 0.0f},
        {"u,abc", 0, 3, 0, 0, 0.0f, 0.0f},
        {"u,99999999999999999999", 0, 3, 0, 0, 0.0f, 0.0f},
        {"", 0, 3, 0, 0, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EMB_PetKI::Target target;
        std::unique_ptr<JSN_Json> document = PetTestJson(std::string("{\"target\":\"") + c.text + "\"}");
        ASSERT_EQ(target.Target_Read(*document), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(target.m_Kind, c.kind);
        if (c.kind == 2)
        {
            EXPECT_FLOAT_EQ(target.m_Point.x, 0.25f);
            EXPECT_FLOAT_EQ(target.m_Point.y, 0.75f);
            continue;
        }
        EXPECT_EQ(c.kind == 0 ? target.m_UserId : target.m_ItemId, c.id);
        EXPECT_EQ(target.m_Record.m_Mode, c.side);
        EXPECT_FLOAT_EQ(target.m_Record.m_Distance, c.distance);
        EXPECT_NEAR(target.m_Record.m_SideAngleRange, c.spread, 1e-6f);
        EXPECT_FLOAT_EQ(target.m_Record.m_SideAngleStep, 0.0f);
        EXPECT_NE(target.m_Record.m_Flags & SGS_FollowTarget::FT_ARC_POSITION, 0u);
    }
}

TEST(EmbPetKITarget, StepTextsAndAnimationKeys)
{
    const struct
    {
        const char* anims;
        std::vector<std::pair<std::string, float>> steps;
    } cases[] = {
        {"sit:2,walk", {{"sit", 2.0f}, {"walk", -1.0f}}},
        {"sit:,jump:0.5", {{"sit", -1.0f}, {"jump", 0.5f}}},
        // An empty name ends the reading.
        {"sit,,walk", {{"sit", -1.0f}}},
        {",,walk", {}},
        // A leading colon is a separator of the tokenizer.
        {":2,walk", {{"2", -1.0f}, {"walk", -1.0f}}},
        {"", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.anims);
        EMB_PetKI::Command command(nullptr);
        std::unique_ptr<JSN_Json> document = PetTestJson(std::string("{\"anims\":\"") + c.anims + "\"}");
        EXPECT_EQ(command.Command_Read(*document), c.steps.empty() ? 0 : 1);
        std::vector<std::pair<std::string, float>> steps;
        for (const auto& step : command.Command_GetSteps())
            steps.push_back({U8(step.m_Name), step.m_Seconds});
        EXPECT_EQ(steps, c.steps);
    }
    EXPECT_EQ(U8(EMB_PetKI_MakeAnimationKey(PetTestText(u"idle"), PetTestText(u"happy"))), "idle_happy");
    EXPECT_EQ(U8(EMB_PetKI_MakeAnimationKey(PetTestText(u"walk"), PetTestText())), "walk_");
    EXPECT_EQ(U8(EMB_PetKI_MakeAnimationKey(PetTestText(u"sit"), PetTestText(u"happy"))), "sit");
    EXPECT_EQ(U8(EMB_PetKI_MakeAnimationKey(PetTestText(u"Idle"), PetTestText(u"happy"))), "Idle");

    // Ten thousand steps and absurd seconds read without harm.
    std::string many;
    for (int i = 0; i < 10000; ++i) many += (i ? "," : "") + std::string(i % 2 ? "sit:1e300" : "walk:-1");
    EMB_PetKI::Command command(nullptr);
    EXPECT_EQ(command.Command_Read(*PetTestJson("{\"anims\":\"" + many + "\"}")), 1);
    EXPECT_EQ(command.Command_GetSteps().Array_GetCount(), 10000);
}

TEST_F(EmbPetKI, CommandsAreReadByNameForTheirItemAndTypeAndWaitOneTickAsPending)
{
    SGS_Visual* v = PetItem(u"pet", 104, PetTestMeta(kPetAnims), {3.5f, 3.5f, 0.0f});
    EMB_PetKI* pet = PetOf(v);
    ASSERT_NE(pet, nullptr);
    const struct
    {
        int32_t id;
        const char* json;
        bool accepted;
    } cases[] = {
        {104, R"({"type":"pet_ki","command":"IDLE","anims":"sit"})", true},
        {104, R"({"type":"pet_ki","command":"Goto","anims":"walk","target":"p,0.5,0.5"})", true},
        {104, R"({"type":"pet_ki","command":"go to","anims":"sit"})", false},
        {104, R"({"type":"pet_ki","command":"walk","anims":"sit"})", false},
        {104, R"({"type":"pet_ki","command":"idle"})", false},
        {104, R"({"type":"pet_ki","command":"goto","anims":"walk","target":"x,1"})", false},
        {105, R"({"type":"pet_ki","command":"idle","anims":"sit"})", false},
        {104, R"({"type":"","command":"idle","anims":"sit"})", false},
        {104, R"({"type":"PET_KI","command":"idle","anims":"sit"})", false},
        {104, R"([1,2,3])", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        pet->PetKI_SetCommand(nullptr);
        Frames(1);
        ASSERT_EQ(pet->PetKI_GetPending(), nullptr);
        Simu(c.id, c.json);
        EXPECT_EQ(pet->PetKI_GetPending() != nullptr, c.accepted);
    }

    // A second command before the first became active replaces it: only the second starts.
    Frames(1);
    Simu(104, R"({"type":"pet_ki","command":"idle","anims":"jump"})");
    EMB_PetKI::Command* first = pet->PetKI_GetPending();
    Simu(104, R"({"type":"pet_ki","command":"idle","anims":"sit:5"})");
    EMB_PetKI::Command* second = pet->PetKI_GetPending();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    Frames(1);
    EXPECT_EQ(pet->PetKI_GetActive(), second);
    EXPECT_EQ(pet->PetKI_GetPending(), nullptr);
    EXPECT_EQ(LastPlayed(), "pet-sit");

    // A command while another is active: the old one goes at the next tick, the new one starts.
    Simu(104, R"({"type":"pet_ki","command":"focus","anims":"sit","target":"i,104"})");
    EMB_PetKI::Command* third = pet->PetKI_GetPending();
    EXPECT_EQ(pet->PetKI_GetActive(), second);
    Frames(1);
    EXPECT_EQ(pet->PetKI_GetActive(), third);
    EXPECT_TRUE(RTTI_IsKindOf(third, EMB_PetKI::Focus::GetStaticClass()));
}

TEST_F(EmbPetKI, StepsPlayInOrderThenTheMoodsIdleAndAFailedStartIdles)
{
    SGS_Visual* v = PetItem(u"pet", 104, PetTestMeta(kPetAnims), {3.5f, 3.5f, 0.0f});
    EMB_PetKI* pet = PetOf(v);
    ASSERT_NE(pet, nullptr);
    Simu(104, R"({"type":"pet_ki","command":"idle","anims":"sit:2,walk","mood":"happy"})");
    Frames(1);
    EMB_PetKI::Command* command = pet->PetKI_GetActive();
    ASSERT_NE(command, nullptr);
    const float start = m_Scene->Scene_GetTime();
    EXPECT_EQ(LastPlayed(), "pet-sit");
    EXPECT_NEAR(command->Command_GetStepEnd(), start + 2.0f, 0.1f);
    ASSERT_TRUE(Until([&] { return LastPlayed() == "pet-walk-happy"; }));
    EXPECT_GE(m_Scene->Scene_GetTime(), start + 1.9f);
    // A step without seconds runs until something else happens.
    EXPECT_LT(command->Command_GetStepEnd(), 0.0f);
    Frames(90);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(pet->PetKI_GetActive(), command);

    // After the last step: the mood's idle for a day.
    Simu(104, R"({"type":"pet_ki","command":"idle","anims":"sit:0.5","mood":"happy"})");
    Frames(1);
    command = pet->PetKI_GetActive();
    ASSERT_TRUE(Until([&] { return LastPlayed() == "pet-idle-happy"; }));
    EXPECT_NEAR(command->Command_GetStepEnd(), m_Scene->Scene_GetTime() + 86400.0f, 1.0f);

    // A start that fails (nobody to follow) gives an Idle command at the next tick.
    Simu(104, R"({"type":"pet_ki","command":"follow","anims":"walk","target":"u,999"})");
    Frames(1);
    ASSERT_NE(pet->PetKI_GetPending(), nullptr);
    EXPECT_TRUE(RTTI_IsKindOf(pet->PetKI_GetPending(), EMB_PetKI::Idle::GetStaticClass()));
    Frames(1);
    EXPECT_TRUE(RTTI_IsKindOf(pet->PetKI_GetActive(), EMB_PetKI::Idle::GetStaticClass()));
    EXPECT_EQ(pet->PetKI_GetPending(), nullptr);
    EXPECT_EQ(LastPlayed(), "pet-idle");
}

TEST_F(EmbPetKI, APetWithoutIdleFallsBackToAnIdleThatFailsAtEveryTick)
{
    SGS_Visual* v =
        PetItem(u"pet", 104, PetTestMeta("\"a0\":{\"n\":\"sit\",\"a\":\"pet-sit\"}"), {3.5f, 3.5f, 0.0f});
    EMB_PetKI* pet = PetOf(v);
    ASSERT_NE(pet, nullptr);
    Simu(104, R"({"type":"pet_ki","command":"goto","anims":"walk","target":"u,999"})");
    for (int i = 0; i < 4; ++i)
    {
        Frames(1);
        EXPECT_TRUE(RTTI_IsKindOf(pet->PetKI_GetPending(), EMB_PetKI::Idle::GetStaticClass())) << i;
    }
}

TEST_F(EmbPetKI, DeletingACommandSwitchesTheBodysPathAndFacingOff)
{
    SGS_Visual* v = PetItem(u"pet", 104, PetTestMeta(kPetAnims), {3.5f, 3.5f, 0.0f});
    EMB_PetKI* pet = PetOf(v);
    ASSERT_NE(pet, nullptr);
    SGS_User* other = RoomAvatar(u"other", kOtherId, {6.5f, 3.5f, 0.0f});
    ASSERT_NE(other, nullptr);
    Simu(104, R"({"type":"pet_ki","command":"focus","anims":"sit","target":"u,5"})");
    Frames(2);
    ADY_Body* body = v->Body_FindDynamics();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Body_GetRotationMode(), 1);
    Simu(104, R"({"type":"pet_ki","command":"idle","anims":"sit"})");
    Frames(1);
    EXPECT_EQ(body->Body_GetRotationMode(), 0);
    EXPECT_EQ(body->Body_GetPositionMode(), 0);
}
