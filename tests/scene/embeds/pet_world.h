// The pet tests' world: the two-client behaviour world with pet items of meta texts, the room's
// simulation messages, the animations the items' behaviour texts name, and the pet handler's frame.
#pragma once

#include "scene/behaviors/behavior_world.h"

#include "data/jsn_json.h"
#include "render/material/dob_screen.h"
#include "render/material/dob_transformation.h"
#include "scene/ady_body.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_pet_handler.h"
#include "scene/embeds/emb_pet_ki.h"
#include "scene/sgs_camera.h"

#include <numbers>

using PetTestText = EMB_Embed::Text;

// A document of the JSON text; empty when it does not read.
inline std::unique_ptr<JSN_Json> PetTestJson(const std::string& text)
{
    auto document = std::make_unique<JSN_Json>();
    document->Json_ReadFromString(JSN_ToView(PetTestText(MOS_StringTemp(W(text)))), 0);
    return document;
}

// The meta of a pet with the animation entries (JSON members of "anims").
inline std::string PetTestMeta(const std::string& anims, const std::string& extra = "")
{
    return "{\"pet_ki\":{" + extra + "\"anims\":{" + anims + "}}}";
}

// Idle, sit and walk animations in two moods.
inline const std::string kPetAnims = "\"a0\":{\"n\":\"idle_\",\"a\":\"pet-idle\"},"
                                     "\"a1\":{\"n\":\"idle_happy\",\"a\":\"pet-idle-happy\"},"
                                     "\"a2\":{\"n\":\"sit\",\"a\":\"pet-sit\"},"
                                     "\"a3\":{\"n\":\"walk_\",\"a\":\"pet-walk\"},"
                                     "\"a4\":{\"n\":\"walk_happy\",\"a\":\"pet-walk-happy\"},"
                                     "\"a5\":{\"n\":\"jump\",\"a\":\"pet-jump\",\"m\":\"ss\"}";

class PetWorld : public TwoClients
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TwoClients::SetUp());
        Serve("critter", {{"m.msh", mesh_builders::MeshText()}});
    }
    void TearDown() override
    {
        SGS_GetSceneServices().petPartyRequestAutoAim = nullptr;
        TwoClients::TearDown();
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

    // The room's scene id value.
    void SetSceneId(TestRoomSession* room, int32_t id)
    {
        auto* node = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", u"sceneid", 0));
        node->Value_SetCount(1);
        node->S32_SetValue(id, 0);
        room->Node_ChildAttach(node);
    }
    // The camera's point ahead at the distance, shifted to its right.
    static MAT_Vector3 Ahead(SGS_Scene* scene, float distance, float right)
    {
        const MAT_CoordinateSystem& eye =
            scene->Scene_GetCameraTransformation()->Transformation_GetCameraCoordinateSystem();
        return eye.origin + eye.axes.row[1] * distance + eye.axes.row[0] * right;
    }
    // A frame with the pet handler's call after the scenes, as the scene controller makes it.
    void AimFrame()
    {
        Frame();
        EMB_PetHandler::GetStaticHandler()->PetHandler_Update(float(m_Beat) / 30.0f);
    }
    static void Place(SGS_Visual* v, const MAT_Vector3& at)
    {
        v->Body_SetPosition(at, 0);
        v->Body_UpdateWorld();
    }
};
