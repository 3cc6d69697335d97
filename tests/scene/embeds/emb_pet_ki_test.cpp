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
        return embeds ? dynamic_cast<EMB_PetKI*>(EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_PetKI"), 0)) : nullptr;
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
