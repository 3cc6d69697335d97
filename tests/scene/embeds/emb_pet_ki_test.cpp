// Pets in a stepped chat room: the start that asks the room for the simulation, the animation
// list of the meta, the commands the room sends (their names, steps, targets, pending and active
// life) and the pet handler's auto-aim report.
#include "scene/embeds/pet_world.h"
#include "support/web_application_stand_in.h"

#include <numbers>

// The fixture adds nothing to PetWorld and only names the group of tests that step a real scene.
// Those tests hand a JSON message to a pet with Simu, advance with Frames, and then look at the
// pending and active command and at the animations played. A message only fills the pending slot
// and the next frame makes that command active, so a frame has to lie between sending and
// checking. Played and LastPlayed use up the record they read, which is why bare calls appear
// before a check that must see new entries only. The plain TEST cases need no room: they feed text
// straight to the readers of the meta, targets, steps and auto-aim request.
class EmbPetKI : public PetWorld
{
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
    // The meta's "turn_time" is the seconds for a full turn, while the body wants radians per
    // second: 4 gives 2 pi / 4, about 1.571.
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
    // A missing number and a rejected entry behave differently. In the third row a0, a1 and a2 are
    // all dropped, yet a3 is still reached because the numbers run on without a gap. In the last
    // row a7 is well formed but number 0 is missing, so the reading ends before it.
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
        // The result tells whether at least one entry was accepted, not whether the JSON was well
        // formed. A meta whose entries are all dropped or out of reach therefore reads as 0.
        EXPECT_EQ(meta.Meta_Read(*document), c.names.empty() ? 0 : 1);
        std::vector<std::string> names;
        for (int32_t i = 0; i < meta.Meta_GetCount(); ++i)
            names.push_back(U8(meta.Meta_GetAnimation(i).m_Name));
        EXPECT_EQ(names, c.names);
    }

    // "ld" is "li" (code 2) for the first accepted entry only; the others keep their codes.
    EMB_PetKI::Meta meta;
    // The rejected a0 has no asset and must not use up the special treatment of the first entry.
    // So a1 counts as the first accepted one and its "ld" becomes code 2, while the same "ld" in
    // a2 gives code 1.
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
    // Two names are in play: the lookup uses the entry's "n" ("x"), while the request it returns
    // carries the asset from "a" ("p") as its m_Name.
    EXPECT_EQ(U8(x->m_Name), "p");
    EXPECT_FLOAT_EQ(x->m_BlendTime, 0.5f);
    EXPECT_FLOAT_EQ(x->m_Speed, 2.0f);
    // The text gives no phase, so this is the value the reader leaves for an unset one.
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
    // Writes only the even numbers, a0, a2, a4 and so on: 50,000 empty members with a1 missing.
    // The reader drops a0 for want of a name and stops at a1, so the cost does not grow with the
    // number of members.
    for (int i = 0; i < 100000; i += 2)
        anims += (i ? "," : "") + std::string("\"a") + std::to_string(i) + "\":{}";
    EMB_PetKI::Meta meta;
    EXPECT_EQ(meta.Meta_Read(*PetTestJson(PetTestMeta(anims))), 0);
    // The same meta object is read again on purpose. A document that is an array, or a "pet_ki"
    // member that is a number, must give 0 and not fail on the wrong type.
    EXPECT_EQ(meta.Meta_Read(*PetTestJson("[1,2]")), 0);
    EXPECT_EQ(meta.Meta_Read(*PetTestJson("{\"pet_ki\":7}")), 0);
}

TEST(EmbPetKITarget, TargetTexts)
{
    const float degree = std::numbers::pi_v<float> / 180.0f;
    // The text is kind, id, side letters, distance and spread in degrees, separated by commas; the
    // spread is stored in radians, so 30 becomes about 0.5236. What follows the id may be left
    // out: "i,5" gets side 0, distance 0.5 and no spread. Negative ids are accepted, but
    // 99999999999999999999 is refused because it is above the int64 limit of 9223372036854775807.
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
        // A refused text promises nothing about the target's fields, so the kind 3 and the zeros
        // in the failing rows are never compared.
        if (!c.ok) continue;
        EXPECT_EQ(target.m_Kind, c.kind);
        // A point target has no id, side or distance to check. Its two numbers are the
        // coordinates, and both are required: "p,0.5" is among the refused rows.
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
    // Seconds of -1 mean that the step has no time limit. A bare name and a name with an empty
    // number, "walk" and "sit:", both give -1. Steps read before an empty name are kept, so
    // "sit,,walk" still yields one step and counts as a successful read.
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
        // Reading needs no pet, so a command without an owner is enough here.
        EMB_PetKI::Command command(nullptr);
        std::unique_ptr<JSN_Json> document = PetTestJson(std::string("{\"anims\":\"") + c.anims + "\"}");
        EXPECT_EQ(command.Command_Read(*document), c.steps.empty() ? 0 : 1);
        std::vector<std::pair<std::string, float>> steps;
        for (const auto& step : command.Command_GetSteps())
            steps.push_back({U8(step.m_Name), step.m_Seconds});
        EXPECT_EQ(steps, c.steps);
    }
    // The mood is appended to "idle" and "walk", while "sit" stays as it is. The underscore is
    // added even for an empty mood, so a pet without a mood looks up "idle_" and "walk_", and its
    // meta must name its entries that way. The comparison is case-sensitive: "Idle" gets no
    // suffix.
    EXPECT_EQ(U8(EMB_PetKI_MakeAnimationKey(PetTestText(u"idle"), PetTestText(u"happy"))), "idle_happy");
    EXPECT_EQ(U8(EMB_PetKI_MakeAnimationKey(PetTestText(u"walk"), PetTestText())), "walk_");
    EXPECT_EQ(U8(EMB_PetKI_MakeAnimationKey(PetTestText(u"sit"), PetTestText(u"happy"))), "sit");
    EXPECT_EQ(U8(EMB_PetKI_MakeAnimationKey(PetTestText(u"Idle"), PetTestText(u"happy"))), "Idle");

    // Ten thousand steps and absurd seconds read without harm.
    std::string many;
    for (int i = 0; i < 10000; ++i) many += (i ? "," : "") + std::string(i % 2 ? "sit:1e300" : "walk:-1");
    EMB_PetKI::Command command(nullptr);
    EXPECT_EQ(command.Command_Read(*PetTestJson("{\"anims\":\"" + many + "\"}")), 1);
    // The list is not cut short: each of the 10,000 entries becomes a step, whatever its seconds.
    EXPECT_EQ(command.Command_GetSteps().Array_GetCount(), 10000);
}

TEST_F(EmbPetKI, CommandsAreReadByNameForTheirItemAndTypeAndWaitOneTickAsPending)
{
    SGS_Visual* v = PetItem(u"pet", 104, PetTestMeta(kPetAnims), {3.5f, 3.5f, 0.0f});
    EMB_PetKI* pet = PetOf(v);
    ASSERT_NE(pet, nullptr);
    // Command names ignore case ("IDLE", "Goto"), but the type must match exactly, so "PET_KI" is
    // refused. A command is also refused when it has no steps, when its target cannot be read or
    // when the message names another item. "walk" is a step name and not a command.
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
        // Empties the pending slot left by an accepted row. Without this, a row that should be
        // refused would find the earlier row's command still waiting and seem accepted.
        pet->PetKI_SetCommand(nullptr);
        Frames(1);
        ASSERT_EQ(pet->PetKI_GetPending(), nullptr);
        Simu(c.id, c.json);
        EXPECT_EQ(pet->PetKI_GetPending() != nullptr, c.accepted);
    }

    // A second command before the first became active replaces it: only the second starts.
    Frames(1);
    Simu(104, R"({"type":"pet_ki","command":"idle","anims":"jump"})");
    // Kept only as an address to compare. The next message replaces this command, so the pointer
    // must not be followed after that.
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
    // The target is the pet's own item id. The test asks only that the command becomes active, not
    // that its start succeeds.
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
    // The step's end is an absolute scene time, not a remaining duration. The tolerance of 0.1
    // covers the difference between the moment the step began and the scene time read after the
    // frame.
    EXPECT_NEAR(command->Command_GetStepEnd(), start + 2.0f, 0.1f);
    ASSERT_TRUE(Until([&] { return LastPlayed() == "pet-walk-happy"; }));
    EXPECT_GE(m_Scene->Scene_GetTime(), start + 1.9f);
    // A step without seconds runs until something else happens.
    EXPECT_LT(command->Command_GetStepEnd(), 0.0f);
    // Letting many frames pass shows that an open-ended step neither replays its animation nor
    // ends its command.
    Frames(90);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(pet->PetKI_GetActive(), command);

    // After the last step: the mood's idle for a day.
    Simu(104, R"({"type":"pet_ki","command":"idle","anims":"sit:0.5","mood":"happy"})");
    Frames(1);
    // The new message replaced the earlier command, so the pointer has to be fetched again before
    // it is used.
    command = pet->PetKI_GetActive();
    ASSERT_TRUE(Until([&] { return LastPlayed() == "pet-idle-happy"; }));
    EXPECT_NEAR(command->Command_GetStepEnd(), m_Scene->Scene_GetTime() + 86400.0f, 1.0f);

    // A start that fails (nobody to follow) gives an Idle command at the next tick.
    Simu(104, R"({"type":"pet_ki","command":"follow","anims":"walk","target":"u,999"})");
    // The fallback takes two frames. In the first the follow becomes active, finds no user 999 and
    // leaves an Idle pending; in the second that Idle becomes active and plays.
    Frames(1);
    ASSERT_NE(pet->PetKI_GetPending(), nullptr);
    EXPECT_TRUE(RTTI_IsKindOf(pet->PetKI_GetPending(), EMB_PetKI::Idle::GetStaticClass()));
    Frames(1);
    EXPECT_TRUE(RTTI_IsKindOf(pet->PetKI_GetActive(), EMB_PetKI::Idle::GetStaticClass()));
    EXPECT_EQ(pet->PetKI_GetPending(), nullptr);
    // The fallback carries no mood, although the command before the failed one had "happy": it
    // plays the entry "idle_" and not "idle_happy".
    EXPECT_EQ(LastPlayed(), "pet-idle");
}

TEST_F(EmbPetKI, APetWithoutIdleFallsBackToAnIdleThatFailsAtEveryTick)
{
    SGS_Visual* v =
        PetItem(u"pet", 104, PetTestMeta("\"a0\":{\"n\":\"sit\",\"a\":\"pet-sit\"}"), {3.5f, 3.5f, 0.0f});
    EMB_PetKI* pet = PetOf(v);
    ASSERT_NE(pet, nullptr);
    Simu(104, R"({"type":"pet_ki","command":"goto","anims":"walk","target":"u,999"})");
    Frames(1);
    // Discards whatever was recorded so far, so that the loop's check for no animations covers its
    // own frames only.
    Played();
    // Each tick starts the pending Idle, which has no "idle_" to play: it fails and a new Idle waits.
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EMB_PetKI::Command* idle = pet->PetKI_GetPending();
        ASSERT_TRUE(RTTI_IsKindOf(idle, EMB_PetKI::Idle::GetStaticClass()));
        Frames(1);
        // A command whose start failed still stays active until the next tick. The retry therefore
        // happens once per frame and cannot loop within one, and the waiting Idle is a different
        // object from the active one.
        EXPECT_EQ(pet->PetKI_GetActive(), idle);
        EXPECT_TRUE(RTTI_IsKindOf(pet->PetKI_GetPending(), EMB_PetKI::Idle::GetStaticClass()));
        EXPECT_NE(pet->PetKI_GetPending(), idle);
        EXPECT_TRUE(Played().empty());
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
    // The modes are checked only after a frame, because the focus is dropped at the tick that
    // starts its successor and not when the message arrives. The idle command sets neither mode,
    // so leftovers of the focus would show here.
    Frames(1);
    EXPECT_EQ(body->Body_GetRotationMode(), 0);
    EXPECT_EQ(body->Body_GetPositionMode(), 0);
}

TEST_F(EmbPetKI, GotoWalksToTheApproachPointAndFollowKeepsFollowingWithItsOwnLimits)
{
    SGS_Visual* v = PetItem(u"pet", 104, PetTestMeta(kPetAnims, "\"walk_speed\":2,"), {1.5f, 1.5f, 0.0f});
    EMB_PetKI* pet = PetOf(v);
    ASSERT_NE(pet, nullptr);
    SGS_User* other = RoomAvatar(u"other", kOtherId, {5.5f, 1.5f, 0.0f});
    ASSERT_NE(other, nullptr);
    // Discards the lines from setting up the scene, so that the count below covers only what the
    // goto sends.
    Lines();
    // Side 2 is the target's -x side, at the distance 1: the walk ends at (4.5, 1.5), with the
    // first step as the walk and the second as the arrival animation.
    Simu(104, R"({"type":"pet_ki","command":"goto","anims":"walk,sit,jump","target":"u,5,l,1"})");
    Frames(1);
    ASSERT_TRUE(RTTI_IsKindOf(pet->PetKI_GetActive(), EMB_PetKI::Goto::GetStaticClass()));
    std::vector<std::string> texts;
    // The prefix "beha 1 104 " is 11 characters long, so substr(11) leaves just the text of the
    // behavior.
    for (const std::string& line : Lines())
        if (line.rfind("beha 1 104 ", 0) == 0) texts.push_back(line.substr(11));
    ASSERT_EQ(texts.size(), 1u);
    const BehaviorLine walk = BehaviorRead(texts[0]);
    EXPECT_EQ(walk.behavior, "UserWalk");
    EXPECT_EQ(U8(walk.animation.m_Name), "pet-walk");
    EXPECT_EQ(U8(walk.lasting.m_Name), "pet-sit");
    EXPECT_NE(texts[0].find(",4.5,1.5,"), std::string::npos) << texts[0];
    // At the end of the motion the next step plays.
    v->MotionCompleted.Event_Fire();
    EXPECT_EQ(Played(), std::vector<std::string>{"pet-sit"});
    // A second completion plays nothing: "sit" has no seconds and runs on, and the third step,
    // "jump", is not started by further motion events.
    v->MotionCompleted.Event_Fire();
    EXPECT_TRUE(Played().empty());

    Simu(104, R"({"type":"pet_ki","command":"follow","anims":"walk,sit","target":"u,5"})");
    Frames(1);
    auto* command = dynamic_cast<EMB_PetKI::Follow*>(pet->PetKI_GetActive());
    ASSERT_NE(command, nullptr);
    SGS_UserFollow* follow = command->Follow_GetBehavior();
    ASSERT_NE(follow, nullptr);
    const SGS_FollowTarget& record = follow->UserFollow_GetFollowTarget();
    EXPECT_EQ(record.m_Target.Get(), other);
    EXPECT_FLOAT_EQ(record.m_Timeout, 86400.0f);
    EXPECT_FLOAT_EQ(record.m_InPlaceRadius, 0.01f);
    EXPECT_FLOAT_EQ(record.m_InPlaceHeight, 0.5f);
    EXPECT_FLOAT_EQ(record.m_ReplanDelay, 0.05f);
    EXPECT_FLOAT_EQ(record.m_ReplanPeriod, 0.25f);
    EXPECT_FLOAT_EQ(follow->UserWalk_GetWalkSpeed(), 2.0f);
    Played();
    // Ready (4): the next step plays and the command polls the target; while the pet is not at the
    // approach point it starts again.
    follow->FollowEvent.Event_Fire(SGS_UserFollow::FOLLOW_READY);
    EXPECT_NE(command->Follow_GetFlags() & EMB_PetKI::Follow::FF_POLLING, 0u);
    EXPECT_EQ(LastPlayed(), "pet-sit");
    Frames(1);
    // The command gives up polling and follows again by itself. It remains the same active object,
    // so no new message from the room is needed when the target is out of reach again.
    EXPECT_EQ(command->Follow_GetFlags() & EMB_PetKI::Follow::FF_POLLING, 0u);
    EXPECT_EQ(pet->PetKI_GetActive(), command);
    // Lost (0): the last step, no polling.
    Played();
    // The step expected next has the same name as the one played before, so without clearing the
    // remembered name the check would pass on the old value.
    m_LastPlayed.clear();
    follow->FollowEvent.Event_Fire(SGS_UserFollow::FOLLOW_TARGET_LOST);
    EXPECT_EQ(LastPlayed(), "pet-sit");
}

TEST_F(EmbPetKI, AFocusOnATargetStraightAheadIsAlignedAtOnce)
{
    SGS_Visual* v = PetItem(u"pet", 104, PetTestMeta(kPetAnims), {1.5f, 1.5f, 0.0f});
    EMB_PetKI* pet = PetOf(v);
    ASSERT_NE(pet, nullptr);
    const MAT_CoordinateSystem& world = v->Body_GetWorld();
    // Row 1 of the axes is the direction the pet faces, so the ball lies 2 units straight ahead
    // and no turn is needed before the first step.
    SGS_Visual* ball = PetItem(u"ball", 300, "", world.origin + world.axes.row[1] * 2.0f);
    ASSERT_NE(ball, nullptr);
    Played();
    // Aligned at the first tick: the first step at once, the next 0.05 s later.
    Simu(104, R"({"type":"pet_ki","command":"focus","anims":"jump,sit","target":"i,300"})");
    Frames(2);
    auto* focus = dynamic_cast<EMB_PetKI::Focus*>(pet->PetKI_GetActive());
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(focus->Focus_GetFlags() & EMB_PetKI::Focus::FF_ALIGNED, 0u);
    EXPECT_EQ(Played(), std::vector<std::string>{"pet-jump"});
    EXPECT_NEAR(focus->Command_GetWaitEnd(), m_Scene->Scene_GetTime() + 0.05f, 0.05f);
    ASSERT_TRUE(Until([&] { return LastPlayed() == "pet-sit"; }, 30));
    // A target 1.02 degrees off stays aligned (the hysteresis lets go above 1.05 degrees).
    const float a = 1.02f * std::numbers::pi_v<float> / 180.0f;
    // Cosine and sine keep the ball 2 units away and only turn its direction: at 1.02 degrees it
    // moves about 0.036 units sideways along row 0.
    Place(ball, world.origin + (world.axes.row[1] * std::cos(a) + world.axes.row[0] * std::sin(a)) * 2.0f);
    Frames(1);
    EXPECT_NE(focus->Focus_GetFlags() & EMB_PetKI::Focus::FF_ALIGNED, 0u);
}

TEST(EmbPetHandlerRequest, TheRequestsIntervalAndDistance)
{
    EMB_PetHandler handler;
    EXPECT_FLOAT_EQ(handler.PetHandler_GetInterval(), 86400.0f);
    EXPECT_FLOAT_EQ(handler.PetHandler_GetDistance(), 0.1f);
    // A missing member and one of the wrong type are treated alike: "3" as a string and true both
    // fall back to 1 second and 0.1. Zero and negative intervals are kept as given. The handler is
    // reused across the rows, so the third row also shows that the 3 and 0.3 of the row before do
    // not linger.
    const struct
    {
        const char* json;
        float interval, distance;
    } cases[] = {
        {"{}", 1.0f, 0.1f},
        {R"({"interval":3,"distance":0.3})", 3.0f, 0.3f},
        {R"({"interval":"3","distance":true})", 1.0f, 0.1f},
        {R"({"interval":0})", 0.0f, 0.1f},
        {R"({"interval":-1})", -1.0f, 0.1f},
        {"[1]", 1.0f, 0.1f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        handler.PetHandler_ReadRequest(PetTestText(MOS_StringTemp(W(c.json))));
        EXPECT_FLOAT_EQ(handler.PetHandler_GetInterval(), c.interval);
        EXPECT_FLOAT_EQ(handler.PetHandler_GetDistance(), c.distance);
        // Each request resets the time of the next check to -1, which makes a check due at once
        // instead of after the old interval.
        EXPECT_FLOAT_EQ(handler.PetHandler_GetNextCheck(), -1.0f);
    }
    // Intervals of 0, -1 and 1e300 check at every frame or (1e300) once; none runs away.
    for (const char* json :
         {R"({"interval":0})", R"({"interval":-1})", R"({"interval":1e300,"distance":1e300})"})
    {
        handler.PetHandler_ReadRequest(PetTestText(MOS_StringTemp(W(json))));
        for (int i = 0; i < 3; ++i) handler.PetHandler_AutoAim(float(i));
    }
}

TEST_F(EmbPetKI, TheHandlerReportsThePetNearestTheScreenCentreOfEachRoom)
{
    ASSERT_NO_FATAL_FAILURE(SetUpSecondClient());
    SetSceneId(m_Room, 31);
    SetSceneId(m_RoomB, 32);
    std::vector<std::string> sent;
    TST_WebApplication webApplication;
    webApplication.sendItemContext = [&](DAB_Node* item, int32_t sceneId, const PetTestText& action)
    {
        // When no pet qualifies the item is null; the cast then gives null as well, and the entry
        // is recorded with object id 0.
        auto* data = dynamic_cast<SGD_Object*>(item);
        sent.push_back(std::to_string(sceneId) + " " + U8(action) + " " +
                       std::to_string(data ? data->m_ObjectId : 0));
    };
    EVS_EventT<PetTestText> request;
    DAB_Node* webInterface = m_Factory.Node_Create(u"dab_node", u"webinterface", 0);
    m_DataNodes.push_back(webInterface);
    SGS_GetSceneServices().webInterface = webInterface;
    SGS_GetSceneServices().petPartyRequestAutoAim = &request;

    SGS_Visual* near = PetItem(u"near", 201, PetTestMeta(kPetAnims), {2.5f, 2.5f, 0.0f});
    SGS_Visual* far = PetItem(u"far", 202, PetTestMeta(kPetAnims), {4.5f, 2.5f, 0.0f});
    SGS_Visual* behind = PetItem(u"behind", 203, PetTestMeta(kPetAnims), {5.5f, 2.5f, 0.0f});
    SGS_Visual* other = PetItem(u"other", 204, PetTestMeta(kPetAnims), {2.5f, 2.5f, 0.0f}, u"wear", m_SceneB);
    ASSERT_TRUE(near && far && behind && other);
    Frame();
    BothFrame();
    Place(near, Ahead(m_Scene, 4.0f, 0.1f));
    Place(far, Ahead(m_Scene, 4.0f, 0.6f));
    Place(behind, Ahead(m_Scene, -4.0f, 0.0f));
    // The handler takes up the web interface's request at its next frame.
    AimFrame();
    sent.clear();
    // The screen centre need not lie on the camera's axis: the nearer of the two is found first.
    float dNear = EMB_PetHandler::PetHandler_GetScreenDistance(PetOf(near));
    float dFar = EMB_PetHandler::PetHandler_GetScreenDistance(PetOf(far));
    std::string nearId = "201";
    // The test does not assume which pet is nearer on the screen. It takes the measured order and
    // swaps, so dNear and nearId belong together from here on.
    if (dFar < dNear)
    {
        std::swap(dNear, dFar);
        nearId = "202";
    }
    EXPECT_GT(dNear, 0.0f);
    EXPECT_GT(dFar, dNear);
    // The pet of the second room gets the same offset as the nearer pet of the first, so that one
    // distance limit admits both.
    Place(other, Ahead(m_SceneB, 4.0f, nearId == "201" ? 0.1f : 0.6f));
    // A pet behind the camera gives -1 as a marker and not as a distance. It must be ruled out
    // before comparing, or it would win as the smallest value.
    EXPECT_FLOAT_EQ(EMB_PetHandler::PetHandler_GetScreenDistance(PetOf(behind)), -1.0f);

    // The distance between the two pets' (as a square, above the near one's) chooses the near one.
    const float between = std::sqrt((dNear + dFar) / 2.0f);
    request.Event_Fire(PetTestText(MOS_StringTemp(W("{\"distance\":" + std::to_string(between) + "}"))));
    AimFrame();
    // The order in which the rooms report is not part of the rule, so the entries are sorted
    // before comparing.
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"31 aim " + nearId, "32 aim 204"}));
    // All pets too far: "id" 0 for each room.
    sent.clear();
    // Half the root squares to a quarter of dNear, for example 0.0025 against 0.01, which is too
    // small even for the nearer pet.
    request.Event_Fire(
        PetTestText(MOS_StringTemp(W("{\"distance\":" + std::to_string(std::sqrt(dNear) / 2.0f) + "}"))));
    AimFrame();
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"31 aim 0", "32 aim 0"}));
    // The interval of 1 s: no check at the next frame.
    sent.clear();
    AimFrame();
    EXPECT_TRUE(sent.empty());
    SGS_GetSceneServices().webInterface = nullptr;
}

TEST_F(EmbPetKI, HostileSimulationMessagesAreBounded)
{
    SGS_Visual* v = PetItem(u"pet", 104, PetTestMeta(kPetAnims), {3.5f, 3.5f, 0.0f});
    EMB_PetKI* pet = PetOf(v);
    ASSERT_NE(pet, nullptr);
    std::string many;
    for (int i = 0; i < 10000; ++i) many += (i ? "," : "") + std::string(i % 3 ? "sit:0.01" : "walk");
    // The large ids probe the number limits: 18446744073709551616 is 2^64, -9223372036854775808 is
    // the lowest int64, and 4294967400 is 2^32 + 104, which would turn into the pet's own id if it
    // were cut to 32 bits.
    const std::string messages[] = {
        R"({"type":"pet_ki","command":"idle","anims":")" + many + "\"}",
        R"({"type":"pet_ki","command":"idle","anims":"sit:1e300,walk:-1"})",
        R"({"type":"pet_ki","command":"idle","anims":"sit:-1,walk:1e300"})",
        R"({"type":"pet_ki","command":"follow","anims":"walk","target":"u,18446744073709551616"})",
        R"({"type":"pet_ki","command":"goto","anims":"walk","target":"u,-9223372036854775808,rrrrbbbb,1e300,1e300"})",
        R"({"type":"pet_ki","command":"focus","anims":"sit","target":"p,1e300,-1e300"})",
        R"({"type":"pet_ki","command":"goto","anims":"walk","target":"i,4294967400"})",
        R"("pet_ki")",
    };
    for (const std::string& message : messages)
    {
        SCOPED_TRACE(message.substr(0, 80));
        Simu(104, message);
        // Three frames are enough for a command to become active, fail, and hand over to the
        // fallback Idle.
        Frames(3);
        Played();
        // There is an active command after every message: the new one, the fallback after a failed
        // start, or, for a refused message such as the bare string, the one from before. The first
        // message has to start a command for this to hold.
        EXPECT_NE(pet->PetKI_GetActive(), nullptr);
    }
}
