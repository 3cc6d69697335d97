// Particle systems drawn through the real "particle" program: records, the shared quads, batching,
// blend types with their alpha thresholds, and batches shrunk for a smaller uniform block.
#include "render/dx11_particle.h"

#include "render/dre_resource_manager.h"
#include "render/dre_shader.h"
#include "render/dre_texture.h"
#include "render/dre_vertex_buffer.h"
#include "render/dx11_shader.h"
#include "render/material/dob_transformation.h"
#include "render_drawing.h"

#include <deque>

using namespace render_test;

namespace
{

using Rgb = std::array<int, 3>;

// Restores the device's uniform-block limit.
class ParticleBlockLimit
{
public:
    // Setting the limit returns the one before it, which is kept for the destructor. Nested scopes
    // therefore unwind correctly, as each restores what it found.
    explicit ParticleBlockLimit(uint32_t bytes) : m_Previous(DX11_Particle::SetStaticUniformBlockLimit(bytes))
    {
    }
    ~ParticleBlockLimit() { DX11_Particle::SetStaticUniformBlockLimit(m_Previous); }

private:
    uint32_t m_Previous;
};

// Narrows the name one character at a time, which keeps ASCII names such as those compared here
// intact.
std::string ParticleNarrow(const MOS_StringT<24, 1>& text)
{
    std::string out;
    for (int32_t i = 0; i < text.StringMemory_GetLength(); ++i) out += char(text.StringMemory_GetText()[i]);
    return out;
}

// An opaque white texture leaves the particle's colour and alpha unchanged, so the pixels read
// back follow from the particle alone.
PIG_Bitmap32 ParticleWhite()
{
    PIG_Bitmap32 white;
    white.Reconstruct(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) white.Bitmap_At(x, y) = {255, 255, 255, 255};
    return white;
}

} // namespace

TEST(ParticleSystem, RecordPacksTwoColourChannelsPerFloat)
{
    DRE_Particle::Record r;
    r.value[7] = -7.0f;
    // Red and green share one float, blue and alpha the next, each as 512 x first + second / 2:
    // 512 x 1 + 0.25 = 512.25 and 512 x 0.25 + 0.5 = 128.5. Halving the second channel keeps it
    // within the fraction even at 1. The 9 is not stored, and the last float is left as it was,
    // which the -7 shows. All values are exact in binary, so plain equality works.
    DRE_Particle::Particle_MakeRecord(r, {1, 2, 3}, {9, 0.5f}, 0.75f, {1, 0.5f, 0.25f, 1});
    const float expected[8] = {1, 2, 3, 0.5f, 512.25f, 128.5f, 0.75f, -7.0f};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(r.value[i], expected[i]) << i;
}

TEST(ParticleSystem, BatchSizeFollowsTheUniformBlock)
{
    // The sizes follow (bytes - 112) / 32, rounded down, where 32 bytes is one record of eight
    // floats. 16384 gives 16272 / 32 = 508, and 64111 falls one byte short of 2000. The result is
    // capped at 2000 (65536 would allow 2044), is 0 rather than negative for blocks under 112
    // bytes, and a size of 0 counts as no limit.
    const std::pair<uint32_t, int32_t> cases[] = {{0, 2000},    {65536, 2000}, {64112, 2000}, {64111, 1999},
                                                  {16384, 508}, {144, 1},      {112, 0},      {16, 0}};
    for (const auto& [bytes, batch] : cases) EXPECT_EQ(DX11_Particle::GetBatchSize(bytes), batch) << bytes;
}

// Draws into a 64 x 64 target with the camera looking along +y, and holds a reference to every
// particle system a test makes.
class ParticleDrawing : public DrawingTest
{
protected:
    void SetUp() override
    {
        Open(64, 64);
        LookAlongY(m_T);
    }
    void TearDown() override
    {
        // The particle systems are let go first, while the device and resource manager they came
        // from still exist.
        m_Keep.clear();
        DrawingTest::TearDown();
    }
    DX11_Particle* Make(const char* name)
    {
        DRE_Particle* p = Manager()->ResourceManager_GetParticle(MOS_StringT<24, 1>(name), 2);
        EXPECT_TRUE(RTTI_IsKindOf(p, DX11_Particle::GetStaticClass()));
        // The slot is added empty and then assigned. A deque does not move its elements when it
        // grows at the end, so earlier references stay where they are.
        m_Keep.emplace_back();
        m_Keep.back() = p;
        EXPECT_EQ(p->Particle_CreateFromBitmap(ParticleWhite()), 1);
        return static_cast<DX11_Particle*>(p);
    }
    // Screen pixel of a world point 10 ahead: x to the right, z up.
    static MAT_Vector3 Ahead(float x, float z) { return {x, 10, z}; }

    DOB_Transformation m_T;
    std::deque<RTTI_Reference<DRE_Particle>> m_Keep;
};

TEST_F(ParticleDrawing, NamedResourcesAndOneSharedQuadGeometry)
{
    DX11_Particle* fire = Make("fire");
    ASSERT_TRUE(fire->m_Texture && fire->m_Shader && fire->m_Geometry);
    EXPECT_EQ(ParticleNarrow(fire->m_Texture->Resource_GetName()), "particle-fire");
    EXPECT_EQ(ParticleNarrow(fire->m_Geometry->Resource_GetName()), "DRE_Particle");
    EXPECT_EQ(ParticleNarrow(fire->m_Shader->Resource_GetName()), "particle");
    EXPECT_TRUE(fire->m_Texture->m_Flags & DRE_Texture::FLAG_LOADED);
    EXPECT_EQ(fire->Particle_GetMaximum(), 2000);
    EXPECT_EQ(fire->Particle_GetBlendType(), 5);

    DRE_Geometry* g = fire->m_Geometry.Get();
    // Four vertices for each of the 2000 particles of a full batch.
    ASSERT_EQ(g->Geometry_GetVertexBuffer()->VertexBuffer_GetCount(), 8000);
    // The first, second and last quads are enough to catch a wrong stride: quad 1999 starts at
    // vertex 7996 and owns triangles 3998 and 3999.
    for (int32_t i : {0, 1, 1999})
    {
        SCOPED_TRACE(i);
        const uint32_t b = uint32_t(4 * i);
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            const DRE_Vertex* v = g->Geometry_GetVertex(int32_t(b) + corner);
            EXPECT_EQ(v->Vertex_GetFormat(), 57);
            // A vertex holds no position, only its corner and the number of its particle, by which
            // the shader can look up the record. This is why one geometry can serve every particle
            // system.
            EXPECT_EQ(v->Vertex_GetIndex(0), corner);
            EXPECT_EQ(v->Vertex_GetIndex(1), i);
            EXPECT_EQ(v->Vertex_GetIndex(2) + v->Vertex_GetIndex(3), 0);
        }
        const uint32_t* t0 = g->Geometry_GetTriangleBuffer()->TriangleBuffer_GetTriangle(2 * i);
        const uint32_t* t1 = g->Geometry_GetTriangleBuffer()->TriangleBuffer_GetTriangle(2 * i + 1);
        // The two triangles share the diagonal from b to b + 2. Their vertex order fixes the
        // facing, so it is checked exactly and not just as a set.
        EXPECT_EQ(std::vector<uint32_t>(t0, t0 + 3), (std::vector<uint32_t>{b + 3, b, b + 2}));
        EXPECT_EQ(std::vector<uint32_t>(t1, t1 + 3), (std::vector<uint32_t>{b + 1, b + 2, b}));
    }

    // A second system reuses the geometry as built.
    g->Geometry_GetVertex(0)->Vertex_SetIndex(2, 77);
    // The 77 written above is a marker: building the geometry again would put 0 back there, so
    // finding it proves that the buffer was reused untouched.
    DX11_Particle* smoke = Make("smoke");
    EXPECT_EQ(smoke->m_Geometry.Get(), g);
    EXPECT_EQ(g->Geometry_GetVertex(0)->Vertex_GetIndex(2), 77);

    // A bare particle system has no batch size and never initialises.
    DRE_ResourceManager plain;
    // A plain resource manager hands out the base class. Setting a texture on it fails with 0 and
    // leaves all three references empty, including the texture just passed.
    DRE_Particle* bare = plain.ResourceManager_GetParticle(MOS_StringT<24, 1>("bare"), 2);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Particle_SetTexture(fire->m_Texture.Get()), 0);
    EXPECT_FALSE(bare->m_Texture || bare->m_Geometry || bare->m_Shader);
}

TEST_F(ParticleDrawing, TheFullBatchDrawsAtOnceAndFlushDrawsTheRest)
{
    DX11_Particle* p = Make("batch");
    Clear(0, 0, 0);
    p->Particle_Begin(m_T, 1);
    // The counters are read after Begin and compared only as differences, so earlier drawing does
    // not matter.
    const uint32_t calls = m_Device->m_DrawCalls, triangles = m_Device->m_Triangles;
    for (int32_t i = 0; i < 1999; ++i) p->Particle_Add(Ahead(0, 0), {0, 1.5707964f}, 0.1f, {1, 1, 1, 1});
    EXPECT_EQ(m_Device->m_DrawCalls, calls);
    // The 2000th particle fills the batch, so Add itself draws it: one call with 2000 x 2 = 4000
    // triangles, after which the count is back at 0. The next particle starts a new batch and
    // waits for a flush, which adds the last 2 triangles.
    p->Particle_Add(Ahead(0, 0), {0, 1.5707964f}, 0.1f, {1, 1, 1, 1});
    EXPECT_EQ(m_Device->m_DrawCalls, calls + 1);
    EXPECT_EQ(m_Device->m_Triangles, triangles + 4000);
    EXPECT_EQ(p->Particle_GetCount(), 0);
    p->Particle_Add(Ahead(0, 0), {0, 1.5707964f}, 0.1f, {1, 1, 1, 1});
    EXPECT_EQ(m_Device->m_DrawCalls, calls + 1);
    p->Particle_Flush();
    EXPECT_EQ(m_Device->m_DrawCalls, calls + 2);
    EXPECT_EQ(m_Device->m_Triangles, triangles + 4002);
    p->Particle_Flush(); // empty: nothing
    EXPECT_EQ(m_Device->m_DrawCalls, calls + 2);
    // Without a texture nothing is drawn, and the batch is still emptied.
    p->m_Texture = nullptr;
    p->Particle_Add(Ahead(0, 0), {0, 0}, 0.1f, {1, 1, 1, 1});
    p->Particle_Flush();
    EXPECT_EQ(m_Device->m_DrawCalls, calls + 2);
    EXPECT_EQ(p->Particle_GetCount(), 0);
}

TEST_F(ParticleDrawing, BlendTypesAndTheirAlphaThresholds)
{
    DX11_Particle* p = Make("blend");
    // Half-transparent red over blue. No blend type alpha-tests: opaque drawing keeps a texel of
    // alpha 0.5 and writes it unblended.
    struct Case
    {
        int32_t type;
        float alpha;
        Rgb centre;
    };
    // Source red 255 with alpha 0.5 over blue 255. Type 1 weighs both sides by alpha: (128, 0,
    // 128). Type 2 keeps the source whole and halves the target: (255, 0, 128). Type 3 adds the
    // weighted source to the full target, and type 4 adds both in full. Types 0, 5 and the
    // out-of-range -1 just overwrite.
    const Case cases[] = {
        {0, 0.5f, {255, 0, 0}},   {0, 0.0f, {255, 0, 0}},   {1, 0.5f, {128, 0, 128}},
        {2, 0.5f, {255, 0, 128}}, {3, 0.5f, {128, 0, 255}}, {4, 0.5f, {255, 0, 255}},
        {5, 0.5f, {255, 0, 0}},   {-1, 0.5f, {255, 0, 0}},  {1, 0.0f, {0, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " alpha " << c.alpha);
        Clear(0, 0, 255);
        p->Particle_Begin(m_T, c.type);
        // The size is half the side, so 2 units reach 6.4 pixels from the centre: (32, 32) is well
        // inside and (2, 2) far outside.
        p->Particle_Add(Ahead(0, 0), {0, 1.5707964f}, 2.0f, {1, 0, 0, c.alpha});
        p->Particle_Flush();
        ReadBack();
        const Rgb got = ScreenRgb(32, 32);
        for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.centre[k], 2) << k;
        EXPECT_EQ(ScreenRgb(2, 2), (Rgb{0, 0, 255})); // outside the quad
    }
}

TEST_F(ParticleDrawing, ParticlesLandAtTheirProjectionsWithTheirSizes)
{
    DX11_Particle* p = Make("place");
    Clear(0, 0, 0);
    p->Particle_Begin(m_T, 0);
    // 10 ahead a quarter turn spans 10 units to each side: one unit is 3.2 pixels.
    p->Particle_Add(Ahead(-5, 5), {0, 1.5707964f}, 2.0f, {1, 0, 0, 1}); // left, up: centre (16, 16)
    // World x = 5 lies 16 pixels right of the centre at 32, and z = -5 lies 16 pixels below it,
    // because screen rows grow downwards.
    p->Particle_Add(Ahead(5, -5), {0, 1.5707964f}, 1.0f, {0, 1, 0, 1}); // right, down: centre (48, 48)
    // Half a side of 1.25 units is 4 pixels, so the turned corners reach 5.66 pixels along the
    // axes. A pixel centre is inside if its two offsets add up to less: (36, 32) gives 4.5 + 0.5 =
    // 5, while (35, 29) gives 3.5 + 2.5 = 6.
    p->Particle_Add(Ahead(0, 0), {0, 0.7853982f}, 1.25f, {0, 0, 1, 1}); // turned an eighth
    p->Particle_Flush();
    ReadBack();
    EXPECT_EQ(ScreenRgb(16, 16), (Rgb{255, 0, 0}));
    EXPECT_EQ(ScreenRgb(16 + 5, 16), (Rgb{255, 0, 0})); // 6.4 pixels to each side
    EXPECT_EQ(ScreenRgb(16 + 8, 16), (Rgb{0, 0, 0}));
    EXPECT_EQ(ScreenRgb(48, 48), (Rgb{0, 255, 0}));
    EXPECT_EQ(ScreenRgb(48 + 5, 48), (Rgb{0, 0, 0})); // 3.2 pixels to each side
    // Turned by an eighth, the corners point along the axes, 4 x 1.41 pixels out; a pixel that an
    // upright square of 4 pixels to each side would cover stays black.
    EXPECT_EQ(ScreenRgb(32 + 4, 32), (Rgb{0, 0, 255}));
    EXPECT_EQ(ScreenRgb(32 + 3, 32 - 3), (Rgb{0, 0, 0}));
}

TEST_F(ParticleDrawing, ASmallerUniformBlockGivesASmallerBatchThatDrawsEveryParticle)
{
    // Has to come before Make, since batch size, shader define and geometry are all settled when
    // the particle system is created.
    ParticleBlockLimit limit(16384);
    DX11_Particle* p = Make("small");
    EXPECT_EQ(p->Particle_GetMaximum(), 508);
    auto* shader = static_cast<DX11_Shader*>(p->m_Shader.Get());
    // The shader is compiled for the same count as the C++ side uses; if the two differed,
    // particle numbers could run past the shader's array.
    EXPECT_EQ(shader->Shader_GetDefines(), "#define PARTICLE_BATCH 508\n");
    EXPECT_EQ(p->m_Geometry->Geometry_GetVertexBuffer()->VertexBuffer_GetCount(), 4 * 508);

    // 1200 particles, all behind the camera but four: the first and last of each batch.
    const std::pair<int32_t, MAT_Vector3> shown[] = {
        {0, Ahead(-5, 5)}, {507, Ahead(5, 5)}, {508, Ahead(-5, -5)}, {1199, Ahead(5, -5)}};
    Clear(0, 0, 0);
    p->Particle_Begin(m_T, 0);
    const uint32_t calls = m_Device->m_DrawCalls;
    // 1200 splits into 508 + 508 + 184. Particles 0 and 507 bound the first batch, 508 opens the
    // second and 1199 closes the third. Add draws the two full batches by itself and the flush
    // draws the remaining 184, which makes three calls.
    for (int32_t i = 0; i < 1200; ++i)
    {
        MAT_Vector3 at{0, -10, 0};
        for (const auto& s : shown)
            if (s.first == i) at = s.second;
        p->Particle_Add(at, {0, 1.5707964f}, 1.0f, {1, 1, 0, 1});
    }
    p->Particle_Flush();
    EXPECT_EQ(m_Device->m_DrawCalls, calls + 3);
    ReadBack();
    // Each visible particle has a screen quarter to itself, so a black pixel here tells which end
    // of which batch was lost.
    for (const PIG_Point at : {PIG_Point{16, 16}, PIG_Point{48, 16}, PIG_Point{16, 48}, PIG_Point{48, 48}})
        EXPECT_EQ(ScreenRgb(at.x, at.y), (Rgb{255, 255, 0})) << at.x << ", " << at.y;
}
