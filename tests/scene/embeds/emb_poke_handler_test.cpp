// Pokes between avatars of a stepped room: the "poke<n>" visual waits for its model, launches
// above the sender, stacks with the other pokes there, flies to the receiver on a segment that
// comes to rest at its end, shrinks away, and goes with its sender or receiver.
#include "scene/behaviors/behavior_world.h"

#include "asset/kinds/sga_poke.h"
#include "scene/ady_body.h"
#include "scene/embeds/emb_poke_handler.h"

#include <cmath>

class EmbPokes : public TwoClients
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TwoClients::SetUp());
        Serve("poke-000", {{"m.msh", mesh_builders::MeshText()}});
        m_Asset = std::make_unique<SGA_Poke>();
        m_Data = new SGA_Poke::Data();
        m_Asset->m_LoadData.Reference_Assign(m_Data);
        m_Data->m_Size[0] = 2.0f;
        Durations(1.0f, 1.0f, 5.0f, 0.4f, 1.0f);
        // Pokes of earlier tests whose visuals went with their scenes go.
        Handler()->PokeHandler_Update();
        m_Ann = RoomAvatar(u"ann", kOwnId, {2.5f, 2.5f, 0.0f});
        m_Bob = RoomAvatar(u"bob", kOtherId, {5.5f, 2.5f, 0.0f});
        ASSERT_TRUE(m_Ann && m_Bob);
    }
    void TearDown() override
    {
        m_Asset->m_LoadData.Reference_Assign(nullptr);
        delete m_Data;
        m_Asset.reset();
        TwoClients::TearDown();
    }
    void Durations(float aim, float flight, float total, float reorder, float shrink)
    {
        using D = SGA_Poke::Data;
        m_Data->m_Durations[D::DURATION_AIM] = aim;
        m_Data->m_Durations[D::DURATION_FLIGHT] = flight;
        m_Data->m_Durations[D::DURATION_TOTAL] = total;
        m_Data->m_Durations[D::DURATION_REORDER] = reorder;
        m_Data->m_Durations[D::DURATION_SHRINK] = shrink;
    }
    static EMB_PokeHandler* Handler() { return EMB_PokeHandler::GetStaticInstance(); }
    // A poke from Ann to Bob; the new poke or null.
    EMB_PokeHandler::Poke* Poke(const char16_t* senderSlot = u"", int32_t receiver = kOtherId)
    {
        const size_t before = Handler()->PokeHandler_GetPokes().size();
        if (!Handler()->PokeHandler_CreatePoke(m_Scene, m_Asset.get(), 1.0f, {kOwnId, 0},
                                               EMB_PokeHandler::Text(senderSlot), {receiver, 0},
                                               EMB_PokeHandler::Text()))
            return nullptr;
        EXPECT_EQ(Handler()->PokeHandler_GetPokes().size(), before + 1u);
        return Handler()->PokeHandler_GetPokes().back().get();
    }
    // A frame with the poke handler's call after the scenes, as the scene controller makes it.
    void PokeFrame()
    {
        Frame(false);
        Handler()->PokeHandler_Update();
    }
    bool Alive(const EMB_PokeHandler::Poke* poke) const
    {
        for (const auto& p : Handler()->PokeHandler_GetPokes())
            if (p.get() == poke) return true;
        return false;
    }
    static float Gap(const MAT_Vector3& a, const MAT_Vector3& b)
    {
        return std::sqrt((a - b).Vector3_GetLengthSquared());
    }

    std::unique_ptr<SGA_Poke> m_Asset;
    SGA_Poke::Data* m_Data = nullptr;
    SGS_User* m_Ann = nullptr;
    SGS_User* m_Bob = nullptr;
};

TEST_F(EmbPokes, PokesFromOneSenderStackAboveItNewestFirst)
{
    EMB_PokeHandler::Poke* pokes[3] = {Poke(), Poke(), Poke()};
    ASSERT_TRUE(pokes[0] && pokes[1] && pokes[2]);
    ASSERT_TRUE(Until(
        [&]
        {
            PokeFrame();
            return !Alive(pokes[2]) || (pokes[2]->Poke_GetFlags() & EMB_PokeHandler::Poke::PF_LAUNCHED) != 0;
        }));
    // A default-model poke of size 2: radius 0.3, scale 0.6.
    for (auto* poke : pokes)
    {
        ASSERT_TRUE(Alive(poke));
        EXPECT_FLOAT_EQ(poke->Poke_GetRadius(), 0.3f);
        EXPECT_FLOAT_EQ(poke->Poke_GetScale(), 0.6f);
        EXPECT_NE(poke->Poke_GetFlags() & EMB_PokeHandler::Poke::PF_LAUNCHED, 0u);
    }
    MAT_Vector3 base;
    ASSERT_EQ(m_Ann->Visual_GetAnchorPoint(base, 9, 0), 1);
    const float t = m_Scene->Scene_GetTime();
    ASSERT_LT(t - pokes[0]->Poke_GetStart(), 1.0f);
    // The newest (the last made) lies lowest: 0.3 above the top, each further one 0.6 higher.
    const EMB_PokeHandler::Poke* order[3] = {pokes[2], pokes[1], pokes[0]};
    for (int32_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        MAT_Vector3 at;
        ASSERT_EQ(const_cast<EMB_PokeHandler::Poke*>(order[k])->Poke_GetStackPoint(
                      EMB_PokeHandler::Poke::SIDE_SENDER, t, at),
                  k);
        const MAT_Vector3 offset = k ? order[k]->Poke_GetOffset() : MAT_Vector3{0.0f, 0.0f, 0.0f};
        EXPECT_NEAR(at.x, base.x + offset.x, 1e-4f);
        EXPECT_NEAR(at.y, base.y + offset.y, 1e-4f);
        EXPECT_NEAR(at.z, base.z + 0.3f + 0.6f * float(k) + offset.z, 1e-4f);
        if (k)
        {
            // The offset: depth 0.1 to 0.4 radii, sideways 0.2 to 0.7 radii times sqrt 2 at most.
            EXPECT_LE(offset.z, -0.03f + 1e-6f);
            EXPECT_GE(offset.z, -0.12f - 1e-6f);
        }
    }
}

TEST_F(EmbPokes, TheFirstSegmentComesToRestAtItsTargetAndTheScaleShrinksAtTheEnd)
{
    Durations(0.0f, 1.0f, 5.0f, 0.4f, 1.0f);
    EMB_PokeHandler::Poke* poke = Poke();
    ASSERT_NE(poke, nullptr);
    ASSERT_TRUE(Until(
        [&]
        {
            PokeFrame();
            return !Alive(poke) || (poke->Poke_GetFlags() & EMB_PokeHandler::Poke::PF_LAUNCHED) != 0;
        }));
    ASSERT_TRUE(Alive(poke));
    // Without aim time the poke starts in the flight: its target is above the receiver, reached
    // when the flight time is over.
    const float start = poke->Poke_GetStart();
    MAT_Vector3 top;
    ASSERT_EQ(m_Bob->Visual_GetAnchorPoint(top, 9, 0), 1);
    EXPECT_LT(Gap(poke->Poke_GetTarget(), top + MAT_Vector3{0.0f, 0.0f, 0.3f}), 1e-4f);
    EXPECT_NEAR(poke->Poke_GetSegmentEnd(), start + 1.0f, 1e-5f);
    MAT_Vector3 from;
    ASSERT_EQ(m_Ann->Visual_GetAnchorPoint(from, 9, 0), 1);
    from.z += 0.3f;
    // A constant deceleration from the sender to rest at the target.
    const MAT_Vector3 d = poke->Poke_GetTarget() - from;
    const float T = poke->Poke_GetSegmentEnd() - start;
    MAT_Vector3 p, v;
    poke->Poke_Evaluate(start, p, v);
    EXPECT_LT(Gap(p, from), 1e-3f);
    EXPECT_LT(Gap(v, d * (2.0f / T)), 1e-3f);
    poke->Poke_Evaluate(start + T / 2.0f, p, v);
    EXPECT_LT(Gap(p, from + d * 0.75f), 1e-3f);
    EXPECT_LT(Gap(v, d * (1.0f / T)), 1e-3f);
    poke->Poke_Evaluate(start + T, p, v);
    EXPECT_LT(Gap(p, poke->Poke_GetTarget()), 1e-3f);
    EXPECT_LT(std::sqrt(v.Vector3_GetLengthSquared()), 1e-3f);

    // Total 5 s, shrink 1 s: full scale until the last second, then down to 0.
    ADY_Body* body = poke->Poke_GetVisual()->Body_GetDynamics();
    const struct
    {
        float at, scale;
    } cases[] = {{3.5f, 0.6f}, {4.0f, 0.6f}, {4.5f, 0.3f}, {4.9f, 0.06f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.at);
        ASSERT_EQ(poke->Poke_Step(start + c.at), 1);
        EXPECT_NEAR(body->Body_GetScaleChannels(1).x, c.scale, 1e-4f);
    }
    EXPECT_EQ(poke->Poke_Step(start + 5.0f), 0);
    // The handler lets it go once its time is over, its visual with it.
    const std::string name = Narrow(poke->Poke_GetVisual()->Node_GetName());
    ASSERT_TRUE(Until(
        [&]
        {
            PokeFrame();
            return !Alive(poke);
        },
        400));
    EXPECT_EQ(m_Scene->FindMember<SGS_Visual>(MOS_StringTemp(W(name.substr(7)))), nullptr);
}

TEST_F(EmbPokes, TheReceiverLeavingAnUnknownSlotOrAnotherSceneEndThePoke)
{
    EMB_PokeHandler::Poke* poke = Poke();
    ASSERT_NE(poke, nullptr);
    ASSERT_TRUE(Until(
        [&]
        {
            PokeFrame();
            return !Alive(poke) || (poke->Poke_GetFlags() & EMB_PokeHandler::Poke::PF_LAUNCHED) != 0;
        }));
    ASSERT_TRUE(Alive(poke));
    SGS_Visual* visual = poke->Poke_GetVisual();
    const EMB_PokeHandler::Text member(MOS_StringTemp(W(Narrow(visual->Node_GetName()).substr(7))));
    ASSERT_NE(m_Scene->FindMember<SGS_Visual>(MOS_StringTemp(member)), nullptr);
    DeleteNode(m_Bob);
    m_Bob = nullptr;
    PokeFrame();
    EXPECT_FALSE(Alive(poke));
    EXPECT_EQ(m_Scene->FindMember<SGS_Visual>(MOS_StringTemp(member)), nullptr);

    // A slot the sender's model lacks: the poke ends unseen in its launch frame.
    m_Bob = RoomAvatar(u"bob2", kOtherId, {5.5f, 2.5f, 0.0f});
    EMB_PokeHandler::Poke* lost = Poke(u"no-such-slot");
    ASSERT_NE(lost, nullptr);
    bool seenLaunched = false;
    ASSERT_TRUE(Until(
        [&]
        {
            PokeFrame();
            if (!Alive(lost)) return true;
            seenLaunched = seenLaunched || (lost->Poke_GetFlags() & EMB_PokeHandler::Poke::PF_LAUNCHED) != 0;
            return false;
        }));
    EXPECT_FALSE(seenLaunched);
    EXPECT_FALSE(Alive(lost));

    // Nobody of the id, or the two in different scenes: no poke.
    EXPECT_EQ(Poke(u"", 999), nullptr);
    ASSERT_NO_FATAL_FAILURE(SetUpSecondClient());
    SGS_User* far = RoomAvatar(u"cid", 77, {4.5f, 4.5f, 0.0f}, m_SceneB, m_RoomB);
    ASSERT_NE(far, nullptr);
    EMB_PokeHandler::Poke other;
    EXPECT_EQ(
        other.Poke_Init(m_Asset.get(), 1.0f, m_Ann, EMB_PokeHandler::Text(), far, EMB_PokeHandler::Text()),
        0);
    EXPECT_EQ(Handler()->PokeHandler_CreatePoke(nullptr, m_Asset.get(), 1.0f, {kOwnId, 0},
                                                EMB_PokeHandler::Text(), {kOtherId, 0},
                                                EMB_PokeHandler::Text()),
              0);
}

TEST_F(EmbPokes, HostileSizesAreBounded)
{
    for (float size : {0.0f, 1e30f})
    {
        SCOPED_TRACE(size);
        m_Data->m_Size[0] = size;
        EMB_PokeHandler::Poke* poke = Poke();
        ASSERT_NE(poke, nullptr);
        for (int i = 0; i < 60 && Alive(poke); ++i) PokeFrame();
    }
}
