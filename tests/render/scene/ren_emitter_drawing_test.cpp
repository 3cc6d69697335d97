// Emitters drawn on the render device through the particle program: where their particles land,
// their colours and sizes, blend modes on a known background, the switches that stop drawing, and
// the particle batch given back when the emitter goes.
#include "render/scene/ren_emitter.h"

#include "data/jsn_json.h"
#include "render/dre_particle.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "render/dx11_particle.h"
#include "render/material/dob_transformation.h"
#include "render/render_drawing.h"
#include "render/scene/ren_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace render_test;

namespace
{

using Rgb = std::array<int, 3>;

class EmitterDrawingAsset : public RTTI_Node
{
public:
    // Nothing here loads anything; the fixture's Make fires this by hand to play the moment a
    // requested texture arrives.
    EVS_EventT<int32_t> m_Arrived;
};

// Every request answers one asset whose texture is a white square.
class EmitterDrawingTextures : public REN_EmitterTextures
{
public:
    // Installs itself as the emitters' texture source for as long as it lives and remembers the
    // one it replaced, so the destructor can put that back. Instances must therefore end in the
    // reverse order of their creation.
    EmitterDrawingTextures() { m_Previous = REN_SetEmitterTextures(this); }
    ~EmitterDrawingTextures() override { REN_SetEmitterTextures(m_Previous); }
    RTTI_Node* EmitterTextures_Request(const MOS_StringT<24, 1>&) override { return &m_Asset; }
    EVS_Event* EmitterTextures_GetEvent(RTTI_Node*) override { return &m_Asset.m_Arrived; }
    DRE_Texture* EmitterTextures_CreateTexture(RTTI_Node*) override { return m_Texture.Get(); }
    MOS_StringT<24, 1> EmitterTextures_GetName(RTTI_Node*) override { return MOS_StringT<24, 1>("white"); }

    EmitterDrawingAsset m_Asset;
    RTTI_Reference<DRE_Texture> m_Texture;
    REN_EmitterTextures* m_Previous;
};

} // namespace

class EmitterDrawing : public DrawingTest
{
protected:
    void SetUp() override
    {
        Open(64, 64);
        DRE_Texture* texture = WhiteTexture(4, 4);
        m_Textures.m_Texture = texture;
        // 10 ahead one unit is 3.2 pixels.
        LookAlongY(m_T);
    }
    void TearDown() override
    {
        // The emitter and the texture reference are dropped before the base class tears down, not
        // later when the fixture's members are destroyed.
        m_Emitter.reset();
        m_Textures.m_Texture = nullptr;
        DrawingTest::TearDown();
    }
    // An emitter with three living particles and its batch.
    REN_Emitter& Make(const char* mode)
    {
        // The previous emitter is destroyed here, so a reference returned by an earlier call is
        // dead after the next one.
        m_Emitter = std::make_unique<REN_Emitter>();
        JSN_Json json;
        const std::string text = std::string(R"({"slt":"s","pps":1,"lt":[3,3],"vel":[0,0],"cone":0,"mode":)") + mode + "}";
        EXPECT_EQ(json.Json_ReadFromString(MOS_StringT<24, 1>(text.c_str()), 0), 1);
        EXPECT_EQ(m_Emitter->Emitter_Initialize(&json, 1), 1);
        // The particle resource is checked only after this event, once the emitter has been told
        // that its texture is there.
        m_Textures.m_Asset.m_Arrived.Event_Fire(0);
        EXPECT_TRUE(RTTI_IsKindOf(m_Emitter->m_ParticleResource.Get(), DX11_Particle::GetStaticClass()));
        m_Emitter->Emitter_Simulate(0.0f, MAT_CoordinateSystem::GetStaticIdentity());
        // With one particle a second and lifetimes of three seconds, the births of the last three
        // seconds are alive at 3.5, which gives the three particles that Place can fill.
        m_Emitter->Emitter_Simulate(3.5f, MAT_CoordinateSystem::GetStaticIdentity());
        return *m_Emitter;
    }
    // The living particles, placed, sized and coloured.
    void Place(REN_Emitter& e, const std::vector<std::pair<MAT_Vector3, MAT_Vector4>>& at, float size)
    {
        size_t i = 0;
        // Dead entries in the list are skipped. The i-th living particle takes the i-th position
        // and colour and i + 1 times the size; living particles beyond the given list stay as the
        // simulation left them.
        for (auto* node = e.Emitter_GetParticles().ListDLL_GetFirst(); node; node = node->Node_GetNext())
        {
            REN_Emitter::Particle& p = *node->Node_GetItem();
            if (!p.m_Alive || i >= at.size()) continue;
            p.m_Motion.placement.origin = at[i].first;
            p.m_Color = at[i].second;
            p.m_Size = size * float(i + 1);
            ++i;
        }
        // Fails when fewer particles are alive than were asked for, which would otherwise show up
        // only as missing pixels.
        EXPECT_EQ(i, at.size());
    }

    EmitterDrawingTextures m_Textures;
    DOB_Transformation m_T;
    std::unique_ptr<REN_Emitter> m_Emitter;
};

TEST_F(EmitterDrawing, ParticlesLandAtTheirProjectionsWithTheirColoursAndSizes)
{
    REN_Emitter& e = Make("0");
    // Sizes 1, 2 and 3 units: 3.2, 6.4 and 9.6 pixels to each side.
    Place(e, {{{-5, 10, 5}, {1, 0, 0, 1}}, {{5, 10, 5}, {0, 1, 0, 1}}, {{0, 10, -5}, {0, 0, 1, 1}}}, 1.0f);
    Clear(0, 0, 0);
    e.Emitter_Render(m_T);
    ReadBack();
    // A particle at x = -5, z = 5 lands at 32 - 5 * 3.2 = 16 across and 32 - 16 = 16 down. Each
    // colour is probed at the centre, just inside the edge and just outside it: for size 1,
    // reaching 3.2 pixels, offset 2 is red and offset 5 is black.
    const struct
    {
        int32_t x, y;
        Rgb colour;
    } probes[] = {
        {16, 16, {255, 0, 0}}, {16 + 2, 16, {255, 0, 0}}, {16 + 5, 16, {0, 0, 0}},
        {48, 16, {0, 255, 0}}, {48 + 5, 16, {0, 255, 0}}, {48, 16 + 8, {0, 0, 0}},
        {32, 48, {0, 0, 255}}, {32 + 8, 48, {0, 0, 255}}, {32 + 11, 48, {0, 0, 0}},
        {32, 32, {0, 0, 0}},
    };
    for (const auto& p : probes) EXPECT_EQ(ScreenRgb(p.x, p.y), p.colour) << p.x << ", " << p.y;
}

TEST_F(EmitterDrawing, AdditiveAgainstAlphaBlendingAndWhatStopsDrawing)
{
    REN_Renderer renderer;
    // Red at alpha 0.5 over blue: modes 1 and 5 mix to half red and half blue, mode 2 adds half
    // red and keeps the full blue, and mode 0 ignores alpha and writes full red.
    const struct
    {
        const char* mode;
        Rgb centre;
    } cases[] = {{"1", {128, 0, 128}}, {"2", {128, 0, 255}}, {"5", {128, 0, 128}}, {"0", {255, 0, 0}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        REN_Emitter& e = Make(c.mode);
        Place(e, {{{0, 10, 0}, {1, 0, 0, 0.5f}}}, 2.0f);
        Clear(0, 0, 255);
        e.Emitter_Render(m_T);
        ReadBack();
        const Rgb got = ScreenRgb(32, 32);
        // The tolerance of 2 absorbs rounding of the half values.
        for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.centre[k], 2) << k;
    }
    // Drawing switched off by the owner, or all emitters by the renderer's flag 11.
    REN_Emitter& e = Make("1");
    Place(e, {{{0, 10, 0}, {1, 0, 0, 1}}}, 2.0f);
    // Each pass closes one switch alone: first the emitter's own with flag 11 clear, then flag 11
    // with the emitter's own on again. Either must leave the blue background untouched.
    for (int32_t off : {0, 1})
    {
        e.m_DrawingEnabled = off ? 1 : 0;
        renderer.Renderer_SetFlag(11, off);
        Clear(0, 0, 255);
        e.Emitter_Render(m_T);
        ReadBack();
        EXPECT_EQ(ScreenRgb(32, 32), (Rgb{0, 0, 255})) << off;
    }
    // The last pass left the emitter enabled, so clearing the flag is enough to draw again; at
    // alpha 1 the blend covers the blue completely.
    renderer.Renderer_SetFlag(11, 0);
    Clear(0, 0, 255);
    e.Emitter_Render(m_T);
    ReadBack();
    EXPECT_EQ(ScreenRgb(32, 32), (Rgb{255, 0, 0}));
}

TEST_F(EmitterDrawing, TheBatchGoesBackWithTheEmitter)
{
    RTTI_Class* cls = DX11_Particle::GetStaticClass();
    // Collecting before the first count keeps batches left over from earlier work from
    // disappearing later and upsetting the comparison.
    Manager()->ResourceManager_CollectGarbage();
    const int32_t before = cls->Class_GetInstanceCount(1);
    Make("1");
    EXPECT_EQ(cls->Class_GetInstanceCount(1), before + 1);
    m_Emitter.reset();
    Manager()->ResourceManager_CollectGarbage();
    EXPECT_EQ(cls->Class_GetInstanceCount(1), before);
}
