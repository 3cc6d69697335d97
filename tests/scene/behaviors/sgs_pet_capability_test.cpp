// Living items of one chat room, each frame ending with the pet and poke handlers' calls as the
// scene controller makes them: a pet item asks the room for its simulation and idles, walks to a
// point and follows a user as the room commands; the pet handler reports the pet nearest the
// screen centre to the web interface; a slot pet circles its turning parent; a poke flies from one
// avatar to the other and is gone after its duration.
#include "asset/kinds/sga_poke.h"
#include "scene/embeds/emb_item_embeds.h"
#include "scene/embeds/emb_poke_handler.h"
#include "scene/embeds/pet_world.h"
#include "scene/sgs_visual_graph.h"
#include "support/web_application_stand_in.h"

#include <cmath>
#include <numbers>

class SgsPetCapability : public PetWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PetWorld::SetUp());
        Serve("perch",
              {{"m.msh", mesh_builders::MeshText()}, {"m.slt", VisualSlot(0, "pet", "inf", "0, 0, 0")}});
        Serve("poke-000", {{"m.msh", mesh_builders::MeshText()}});
        // Pokes of earlier tests whose visuals went with their scenes go.
        EMB_PokeHandler::GetStaticInstance()->PokeHandler_Update();
    }
    // A pet item of the room's item list, whose behaviour texts the room hands to its visual, at the
    // point, loaded, its embeds started.
    SGS_Visual* RoomPet(const char16_t* name, int32_t id, const MAT_Vector3& at)
    {
        const PetTestText meta(MOS_StringTemp(W(PetTestMeta(kPetAnims))));
        std::u16string key;
        for (const char c : std::to_string(id)) key.push_back(char16_t(c));
        SGD_Visual* data =
            VisualItemNode(m_Factory, key.c_str(), u"wear", u"critter", id, meta.StringMemory_GetText());
        m_Room->Node_GetChild(u"items", 0)->Node_ChildAttach(data->Node_GetParent());
        SGS_Visual* v = MakeVisual(name);
        v->Visual_SetData(data, 1, 0);
        Place(v, at);
        EXPECT_TRUE(LoadFor(v));
        Until([&] { return (v->Visual_GetFlags() & SGS_Visual::VF_EMBEDS_STARTED) != 0; });
        return v;
    }
    // A frame followed by both handlers' calls; the last animation the pet's behaviour texts name is
    // kept.
    void LivingFrame()
    {
        AimFrame();
        EMB_PokeHandler::GetStaticInstance()->PokeHandler_Update();
        LastPlayed();
    }
    template <class F> bool LivingUntil(F done, int frames = 300)
    {
        for (int i = 0; i < frames; ++i)
        {
            if (done()) return true;
            LivingFrame();
        }
        return done();
    }
    static float Apart(const MAT_Vector3& a, const MAT_Vector3& b)
    {
        return std::sqrt((a - b).Vector3_GetLengthSquared());
    }
};

TEST_F(SgsPetCapability, PetsFollowTheRoomsCommandsSlotPetsCircleAndPokesFlyBetweenAvatars)
{
    SetSceneId(m_Room, 31);
    std::vector<std::string> aims;
    TST_WebApplication webApplication;
    webApplication.sendItemContext = [&](DAB_Node* item, int32_t sceneId, const PetTestText& action)
    {
        auto* data = dynamic_cast<SGD_Object*>(item);
        aims.push_back(std::to_string(sceneId) + " " + U8(action) + " " +
                       std::to_string(data ? data->m_ObjectId : 0));
    };
    EVS_EventT<PetTestText> request;
    DAB_Node* webInterface = m_Factory.Node_Create(u"dab_node", u"webinterface", 0);
    m_DataNodes.push_back(webInterface);
    SGS_GetSceneServices().webInterface = webInterface;
    SGS_GetSceneServices().petPartyRequestAutoAim = &request;

    SGS_User* ann = RoomAvatar(u"ann", kOwnId, {1.5f, 1.5f, 0.0f});
    SGS_User* bob = RoomAvatar(u"bob", kOtherId, {6.5f, 6.5f, 0.0f});
    ASSERT_TRUE(ann && bob);

    // The pet item starts and asks the room for its simulation.
    SGS_Visual* v = RoomPet(u"pet", 104, {3.5f, 3.5f, 0.0f});
    EMB_PetKI* pet = PetOf(v);
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(v->Visual_GetKind(), SGS_Visual::VK_PET);
    EXPECT_TRUE(Holds(Lines(), "simu 104"));

    // Idle: the step for its second, then the plain idle.
    Simu(104, R"({"type":"pet_ki","command":"idle","anims":"sit:1"})");
    LivingFrame();
    EXPECT_TRUE(RTTI_IsKindOf(pet->PetKI_GetActive(), EMB_PetKI::Idle::GetStaticClass()));
    EXPECT_EQ(m_LastPlayed, "pet-sit");
    ASSERT_TRUE(LivingUntil([&] { return m_LastPlayed == "pet-idle"; }, 60));

    // Goto a point of the visuals' box: the pet walks there and plays its arrival step.
    GEO_Box box;
    m_Scene->Scene_GetVisualsBoundingBox(box, 0);
    const MAT_Vector3 point{box.minimum.x + (box.maximum.x - box.minimum.x) * 0.25f,
                            box.minimum.y + (box.maximum.y - box.minimum.y) * 0.75f, 0.0f};
    ASSERT_GT(Apart(Where(v), point), 0.5f);
    Simu(104, R"({"type":"pet_ki","command":"goto","anims":"walk,sit","target":"p,0.25,0.75"})");
    LivingFrame();
    EXPECT_TRUE(RTTI_IsKindOf(pet->PetKI_GetActive(), EMB_PetKI::Goto::GetStaticClass()));
    EXPECT_EQ(m_LastPlayed, "pet-walk");
    ASSERT_TRUE(LivingUntil([&] { return m_LastPlayed == "pet-sit"; }, 600));
    EXPECT_TRUE(Near(Where(v), point, 0.05f)) << Where(v).x << "," << Where(v).y;

    // Follow Bob: the pet walks up to him and goes after him when he moves off.
    Simu(104, R"({"type":"pet_ki","command":"follow","anims":"walk,sit","target":"u,5"})");
    LivingFrame();
    ASSERT_TRUE(RTTI_IsKindOf(pet->PetKI_GetActive(), EMB_PetKI::Follow::GetStaticClass()));
    ASSERT_TRUE(LivingUntil([&] { return Apart(Where(v), Where(bob)) < 0.7f; }, 600));
    bob->Body_SetPosition({6.5f, 2.5f, 0.0f}, 0);
    bob->Body_UpdateWorld();
    ASSERT_TRUE(LivingUntil([&] { return Apart(Where(v), Where(bob)) < 0.7f; }, 600))
        << Where(v).x << "," << Where(v).y;

    // The pet handler: of two pets before the camera, the nearer to the screen centre is reported.
    Simu(104, R"({"type":"pet_ki","command":"idle","anims":"sit"})");
    SGS_Visual* other = RoomPet(u"other", 105, {2.5f, 2.5f, 0.0f});
    ASSERT_NE(other, nullptr);
    LivingFrame();
    Place(v, Ahead(m_Scene, 4.0f, 0.1f));
    Place(other, Ahead(m_Scene, 4.0f, 0.8f));
    for (int i = 0; i < 5; ++i) LivingFrame();
    const float d104 = EMB_PetHandler::PetHandler_GetScreenDistance(pet);
    const float d105 = EMB_PetHandler::PetHandler_GetScreenDistance(PetOf(other));
    ASSERT_GE(d104, 0.0f);
    ASSERT_GE(d105, 0.0f);
    ASSERT_NE(d104, d105);
    aims.clear();
    request.Event_Fire(PetTestText(u"{\"distance\":10}"));
    LivingFrame();
    EXPECT_EQ(aims, std::vector<std::string>{d104 < d105 ? "31 aim 104" : "31 aim 105"});

    // The slot pet keeps to its point beside the perch's slot as the perch turns about itself.
    SGS_Visual* perch = MakeVisual(u"perch");
    perch->Visual_SetData(MakeItem(u"perch", u"wear", u"perch", 400), 1, 0);
    Place(perch, {4.0f, 4.0f, 0.0f});
    ASSERT_TRUE(LoadFor(perch));
    const PetTestText birdMeta(u"{\"slotpet\":{\"movepos\":[1,0,1],\"lookpos\":[2,0,1],\"velocity\":1}}");
    SGS_Visual* bird = MakeVisual(u"bird");
    bird->Visual_SetData(MakeItem(u"bird", u"wear", u"critter", 401, birdMeta.StringMemory_GetText()), 1, 0);
    bird->Visual_GetGraph()->VisualGraph_ChainTo(perch->Visual_GetGraph(), 0);
    ASSERT_TRUE(LoadFor(bird));
    EMB_Embeds* birdEmbeds = bird->Visual_GetEmbeds(0);
    auto* slotPet =
        birdEmbeds
            ? dynamic_cast<EMB_SlotPet*>(EMB_CreateEmbed(birdEmbeds, MOS_StringTemp(u"EMB_SlotPet"), 0))
            : nullptr;
    ASSERT_NE(slotPet, nullptr);
    ASSERT_TRUE(LivingUntil([&] { return (slotPet->SlotPet_GetFlags() & EMB_SlotPet::SF_SHOWN) != 0; }, 60));
    for (int quarter = 1; quarter <= 4; ++quarter)
    {
        SCOPED_TRACE(quarter);
        const float angle = float(quarter) * std::numbers::pi_v<float> / 2.0f;
        MAT_Angle heading;
        heading.Angle_Set(angle);
        perch->Body_SetRotation(MAT_Matrix3::Matrix3_SetEulerAngles(heading, MAT_Angle(), MAT_Angle()), 0);
        perch->Body_UpdateWorld();
        // One unit out along the turned perch's x axis, one up.
        const MAT_Vector3 centre = Where(perch);
        const MAT_Vector3 expected = centre + MAT_Vector3{std::cos(angle), std::sin(angle), 1.0f};
        const float start = m_Scene->Scene_GetTime();
        LivingUntil([&] { return m_Scene->Scene_GetTime() >= start + 2.5f; });
        EXPECT_LT(Apart(Where(bird), expected), 2e-2f) << Where(bird).x << "," << Where(bird).y;
        MAT_Vector3 flat = Where(bird) - centre;
        flat.z = 0.0f;
        EXPECT_NEAR(std::sqrt(flat.Vector3_GetLengthSquared()), 1.0f, 2e-2f);
    }

    // A poke from Ann to Bob: it waits above Ann, flies to above Bob and is gone after its duration.
    SGA_Poke asset;
    auto* data = new SGA_Poke::Data();
    asset.m_LoadData.Reference_Assign(data);
    data->m_Size[0] = 2.0f;
    using D = SGA_Poke::Data;
    data->m_Durations[D::DURATION_AIM] = 0.5f;
    data->m_Durations[D::DURATION_FLIGHT] = 1.0f;
    data->m_Durations[D::DURATION_TOTAL] = 3.0f;
    data->m_Durations[D::DURATION_REORDER] = 0.4f;
    data->m_Durations[D::DURATION_SHRINK] = 1.0f;
    EMB_PokeHandler* pokes = EMB_PokeHandler::GetStaticInstance();
    ASSERT_TRUE(pokes->PokeHandler_CreatePoke(m_Scene, &asset, 1.0f, {kOwnId, 0}, EMB_PokeHandler::Text(),
                                              {kOtherId, 0}, EMB_PokeHandler::Text()));
    ASSERT_EQ(pokes->PokeHandler_GetPokes().size(), 1u);
    EMB_PokeHandler::Poke* poke = pokes->PokeHandler_GetPokes().back().get();
    const auto alive = [&]
    { return !pokes->PokeHandler_GetPokes().empty() && pokes->PokeHandler_GetPokes().back().get() == poke; };
    // Its model loads on the loader's thread, which a loaded machine may keep waiting many frames.
    ASSERT_TRUE(LoadFor(poke->Poke_GetVisual()));
    ASSERT_TRUE(LivingUntil(
        [&] { return !alive() || (poke->Poke_GetFlags() & EMB_PokeHandler::Poke::PF_LAUNCHED) != 0; }));
    ASSERT_TRUE(alive());
    const float start = poke->Poke_GetStart();
    const std::string name = Narrow(poke->Poke_GetVisual()->Node_GetName());
    MAT_Vector3 annTop, bobTop;
    ASSERT_EQ(ann->Visual_GetAnchorPoint(annTop, 9, 0), 1);
    ASSERT_EQ(bob->Visual_GetAnchorPoint(bobTop, 9, 0), 1);
    // Radius 0.3 for the default model of size 2.
    EXPECT_LT(Apart(Where(poke->Poke_GetVisual()), annTop + MAT_Vector3{0.0f, 0.0f, 0.3f}), 0.05f);
    ASSERT_TRUE(LivingUntil([&] { return m_Scene->Scene_GetTime() >= start + 1.7f; }));
    ASSERT_TRUE(alive());
    EXPECT_LT(Apart(Where(poke->Poke_GetVisual()), bobTop + MAT_Vector3{0.0f, 0.0f, 0.3f}), 0.05f);
    ASSERT_TRUE(LivingUntil([&] { return !alive(); }, 200));
    EXPECT_GE(m_Scene->Scene_GetTime(), start + 3.0f - 0.05f);
    EXPECT_EQ(m_Scene->FindMember<SGS_Visual>(MOS_StringTemp(W(name.substr(7)))), nullptr);
    EXPECT_TRUE(pokes->PokeHandler_GetPokes().empty());
    asset.m_LoadData.Reference_Assign(nullptr);
    delete data;
    SGS_GetSceneServices().webInterface = nullptr;
}
