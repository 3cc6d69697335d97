/*
 * Checks the way from stored vertex records to a vertex buffer ready for rendering. Byte records
 * made by Record go through MSH_Vertex::Read, while the later stages start from geometry filled in
 * by hand, so that a failure points at one stage: merging corners, choosing a vertex format,
 * compacting texture channels, removing degenerate triangles, computing normals and ordering
 * triangles for the vertex cache. The cache order is compared with ReferenceOrder, a slow but
 * simple scan. The tests share no state and can run in any order.
 */
#include "render/dre_resource_manager.h"
#include "render/dre_vertex_buffer.h"
#include "render/mesh/msh_geometry.h"

#include "runtime/math_test_streams.h"
#include "support/log_capture.h"

#include <cfloat>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace
{
using G = MSH_Geometry;
// What MSH_Vertex::Read has to leave in a channel that the mask skips.
const MAT_Vector2 kUnset{FLT_MAX, FLT_MAX};

// Adds 12 bytes. The fixed offset into a record used further down relies on that size.
void PutVec(std::vector<unsigned char>& out, float x, float y, float z)
{
    Append(out, x);
    Append(out, y);
    Append(out, z);
}

// A vertex record without texture data beyond what the version gives.
std::vector<unsigned char> Record(int r, uint32_t mask, const std::vector<MAT_Vector2>& channels,
                                  bool tangent, int32_t source,
                                  std::vector<std::pair<uint16_t, uint16_t>> bones)
{
    // Version 0 has no mask and exactly one channel, version 1 has a mask followed by bare
    // channels, and later versions put an optional tangent and a signed count byte ahead of the
    // channels. Nothing here derives the mask from the other arguments, so the caller has to keep
    // them consistent, or the reader gets out of step with the bytes.
    std::vector<unsigned char> out;
    if (r != 0) Append(out, mask);
    PutVec(out, 1, 2, 3);
    PutVec(out, 0, 0, 1);
    if (r == 0)
        Append(out, channels.at(0));
    else if (r == 1)
        for (const MAT_Vector2& c : channels) Append(out, c);
    else
    {
        if (tangent) PutVec(out, 1, 0, 0);
        Append(out, static_cast<int8_t>(channels.size()));
        for (const MAT_Vector2& c : channels) Append(out, c);
    }
    Append(out, source);
    // Without bones this count is the last byte of the record, which is why a test can reach it
    // through back().
    Append(out, static_cast<uint8_t>(bones.size()));
    for (auto [b, w] : bones)
    {
        Append(out, b);
        Append(out, w);
    }
    return out;
}

TEST(MshGeometry, BinaryVertexRecords)
{
    {
        SCOPED_TRACE("version 1, mask 0x5: channels 0 and 2");
        // Two stored pairs spread over three places: the second pair lands at index 2, as bit 2 of
        // the mask says, and index 1 stays unset. The 16-bit weight 65535 reads as 1.0, and bone 4
        // still counts as an influence although its weight is 0.
        TestReadStream s(Record(1, 0x5, {{0.1f, 0.2f}, {0.3f, 0.4f}}, false, 7, {{3, 65535}, {4, 0}}));
        MSH_Vertex v;
        ASSERT_EQ(v.Read(s, 1), 1);
        ASSERT_EQ(v.m_Texture.TextureCoordinates_GetCount(), 3);
        EXPECT_EQ(std::memcmp(&v.m_Texture.m_List[1], &kUnset, 8), 0);
        EXPECT_EQ(v.m_Texture.m_List[2].x, 0.3f);
        EXPECT_EQ(v.m_SourceIndex, 7);
        ASSERT_EQ(v.m_Influences.count, 2);
        EXPECT_EQ(v.m_Influences.entries[0].weight, 1.0f);
        EXPECT_EQ(v.m_Influences.entries[1].weight, 0.0f);
    }
    // The mask bit that announces a tangent depends on the version: 0x200 does so in version 3 but
    // not in version 4, where 0x80000000 takes over. The second case stores no tangent, so a
    // reader still going by 0x200 would ask for 12 bytes that are not there.
    struct Case
    {
        int r;
        uint32_t mask;
        bool tangentStored;
        bool tangentRead;
    } cases[] = {
        {3, 0x200, true, true}, {4, 0x200, false, false}, {4, 0x80000000u, true, true}, {2, 0, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.r);
        TestReadStream s(Record(c.r, c.mask, {}, c.tangentStored, 1, {}));
        MSH_Vertex v;
        ASSERT_EQ(v.Read(s, c.r), 1);
        EXPECT_EQ(v.Vertex_HasTangent(), c.tangentRead);
        EXPECT_EQ(v.m_Texture.TextureCoordinates_GetCount(), 0);
        // A wrong decision about the tangent would leave bytes over or run short.
        EXPECT_EQ(s.File_GetBytesLeft(), 0u);
    }
    {
        SCOPED_TRACE("bad records fail without reading beyond");
        LogCapture log;
        auto tooMany = Record(2, 0, {}, false, 0, {});
        // One more than the 12 influences a vertex can hold.
        tooMany.back() = 13; // influence count
        TestReadStream a(tooMany);
        MSH_Vertex v;
        EXPECT_EQ(v.Read(a, 2), 0);
        auto negative = Record(2, 0, {}, false, 0, {});
        // Byte 28 is the channel count: 4 bytes of mask, then 24 of position and normal. Read as
        // signed, 0x80 is negative, so a check against an upper limit alone would accept it.
        negative[4 + 24] = 0x80; // channel count -128
        TestReadStream b(negative);
        EXPECT_EQ(v.Read(b, 2), 0);
        // The bytes are a good version 2 record; the version number 5 alone has to make the read
        // fail.
        TestReadStream c(Record(2, 0, {}, false, 0, {}));
        EXPECT_EQ(v.Read(c, 5), 0);
    }
}

TEST(MshGeometry, TriangleRecordStopsAfterMaterialByte)
{
    // A failed read is not rolled back: the single byte reaches m_Material before the result 0
    // comes back, so a caller has to go by the result and not by the fields.
    TestReadStream s({9});
    MSH_Triangle t;
    EXPECT_EQ(t.Triangle_Read(s), 0);
    EXPECT_EQ(t.m_Material, 9);
}

TEST(MshGeometry, BoneInfluences)
{
    MSH_Vertex::BoneInfluences b;
    // A bone that is already listed takes no second place; its weights add up, 0.2 + 0.2 = 0.4.
    EXPECT_EQ(b.BoneInfluences_Add(3, 0.2f), 1);
    EXPECT_EQ(b.BoneInfluences_Add(3, 0.2f), 1);
    EXPECT_EQ(b.count, 1);
    EXPECT_FLOAT_EQ(b.entries[0].weight, 0.4f);
    EXPECT_EQ(b.BoneInfluences_Add(4, 1e-7f), 0);
    // Bones 10 to 20 join bone 3 and fill the 12 places. From then on a newcomer must at least
    // match the smallest weight: 0.05 is turned away, while 0.1 ties and replaces the first such
    // entry, bone 10 at index 1.
    for (int i = 0; i < 11; ++i) b.BoneInfluences_Add(10 + i, 0.1f);
    EXPECT_EQ(b.count, 12);
    EXPECT_EQ(b.BoneInfluences_Add(50, 0.05f), 0);
    EXPECT_EQ(b.BoneInfluences_Add(51, 0.1f), 1);
    EXPECT_EQ(b.entries[1].bone, 51);

    MSH_Vertex::BoneInfluences six;
    const float weights[] = {0.3f, 0.0f, 0.25f, 0.2f, 0.15f, 0.1f};
    // Written directly into the entries, so that the zero weight of bone 1 is there too. The four
    // strongest are 0.3, 0.25, 0.2 and 0.15, together 0.9, so the sum of 1 expected below needs a
    // rescale after the choice.
    six.count = 6;
    for (int i = 0; i < 6; ++i) six.entries[i] = {i, weights[i]};
    // A render vertex keeps a bone index in one byte, so 300 comes out as 300 - 256 = 44. The loop
    // maps 44 back to place 0 of seen.
    six.entries[0].bone = 300;
    G::P1N1T0B4 v;
    six.BoneInfluences_ToRenderVertex(v);
    float sum = 0;
    bool seen[6] = {};
    for (int i = 0; i < 4; ++i)
    {
        sum += v.Vertex_GetBoneWeight(i);
        const int bone = v.Vertex_GetBoneIndex(i);
        seen[bone == 44 ? 0 : bone] = true;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_TRUE(seen[0] && seen[2] && seen[3] && seen[4]);
    EXPECT_FALSE(seen[1] || seen[5]);
}

MSH_Vertex Corner(int32_t source, float u)
{
    // The position follows from the source number, so two corners of one source differ in u at
    // most, and u alone decides whether they merge.
    MSH_Vertex v;
    v.m_SourceIndex = source;
    v.m_Position = {float(source), 0, 0};
    v.Vertex_SetTextureCoordinate(0, {u, 0});
    return v;
}

MSH_Triangle Tri(std::initializer_list<std::pair<int32_t, float>> corners, int32_t group = 0)
{
    // The indices start out as source numbers; Geometry_BuildVertices replaces them with places in
    // the merged vertex list.
    MSH_Triangle t;
    int c = 0;
    for (auto [s, u] : corners)
    {
        t.m_Indices[c] = s;
        t.m_Corners[c++] = Corner(s, u);
    }
    t.m_Group = group;
    return t;
}

TEST(MshGeometry, CornerMergeReusesTheMatchingVertex)
{
    G g;
    g.m_Triangles = {Tri({{0, 0}, {1, 0}, {2, 0}}), Tri({{0, 1}, {2, 0}, {3, 0}}),
                     Tri({{0, 1}, {3, 0}, {4, 0}})};
    // Positions within 2^-21 are equal; -0.0 and 0.0 texture values are not.
    g.m_Triangles[2].m_Corners[1].m_Position.x += 4.76837158203125e-7f;
    // Nine corners become six vertices, numbered by first use: sources 0, 1 and 2 take 0 to 2,
    // source 0 with u = 1 takes 3, source 3 takes 4 and source 4 takes 5.
    g.Geometry_BuildVertices();
    EXPECT_EQ(g.Geometry_GetVertexCount(), 6);
    EXPECT_EQ(g.m_Triangles[1].m_Indices[0], 3); // source 0 with other texture coordinates
    EXPECT_EQ(g.m_Triangles[2].m_Indices[0], 3); // the second vertex of source 0, not the first
    EXPECT_EQ(g.m_Triangles[2].m_Indices[1], 4); // positions within 2^-21 merge
    MSH_Vertex a = Corner(1, 0.0f), b = Corner(1, -0.0f);
    EXPECT_EQ(a.Vertex_IsEqual(b), 0);
    EXPECT_EQ(Corner(1, 0).Vertex_IsEqual(Corner(2, 0)), 0);
}

TEST(MshGeometry, FormatChoice)
{
    LogCapture log;
    auto make = [](int bones, bool tangent, int channels)
    {
        G g;
        g.m_Vertices.resize(3);
        // Only the middle vertex gets data. A choice made from the first or last vertex alone
        // would end at the plain format, code 2.
        MSH_Vertex& v = g.m_Vertices[1];
        for (int b = 0; b < bones; ++b) v.m_Influences.BoneInfluences_Add(b, 0.1f);
        if (tangent) v.m_Tangent = {1, 0, 0};
        for (int c = 0; c < channels; ++c) v.Vertex_SetTextureCoordinate(c, {float(c), 0});
        return g;
    };
    // One to four bones share the formats with four bone slots. Three channels give the same codes
    // as two would, 148 without bones and 609719 with them, plus a log line.
    struct Case
    {
        int bones;
        bool tangent;
        int channels;
        int32_t code;
    } cases[] = {{0, false, 0, 2},       {0, false, 1, 132},     {0, true, 2, 8404}, {3, false, 0, 11703},
                 {1, true, 1, 34360759}, {4, true, 2, 34426295}, {0, false, 3, 148}, {2, false, 3, 609719}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        G g = make(c.bones, c.tangent, c.channels);
        const DRE_Vertex* p = g.Vertices_DetermineVertexFormat();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Vertex_GetFormat(), c.code);
    }
    // Counted before the five-bone geometry logs its own line: two of the eight cases have three
    // channels. The digit in brackets is 0 for the one without bones and 1 for the one with bones.
    ASSERT_EQ(log.m_Lines.size(), 2u);
    EXPECT_NE(log.m_Lines[0].find("(0), engine falls back to 2 channels"), std::string::npos);
    EXPECT_NE(log.m_Lines[1].find("(1), engine falls back"), std::string::npos);
    G five = make(5, false, 0);
    EXPECT_EQ(five.Vertices_DetermineVertexFormat(), nullptr);
    EXPECT_NE(log.m_Lines.back().find("too many bones"), std::string::npos);
}

TEST(MshGeometry, ChannelMapCompactsAndFillsTheRenderGeometry)
{
    G g;
    g.m_Vertices.resize(2);
    for (MSH_Vertex& v : g.m_Vertices)
    {
        v.m_Position = {1, 2, 3};
        v.m_Normal = {0, 0, 2};
        v.Vertex_SetTextureCoordinate(1, {0.25f, 0.75f}); // channel 0 unset
        v.m_Influences.BoneInfluences_Add(2, 1.0f);
    }
    g.m_Triangles.resize(1);
    g.m_Triangles[0].m_Indices[1] = 1;
    // Has to run before the fill: it moves the used channel 1 down to 0, which is where the
    // one-texture render format looks for it.
    g.Geometry_MapTextureChannels(1);
    EXPECT_EQ(g.m_Channels.TextureChannelMapper_GetTargetCount(), 1);
    EXPECT_EQ(g.m_Vertices[0].m_Texture.m_List[0].x, 0.25f);
    DRE_ResourceManager manager;
    DRE_Geometry& render = *manager.ResourceManager_GetGeometry(MOS_StringT<24, 1>("mesh"), 2);
    std::vector<std::u16string> names = {u"a", u"b", u"c"}, used;
    g.Geometry_FillRenderGeometry(&render, names, used);
    DRE_VertexBuffer* vb = render.Geometry_GetVertexBuffer();
    ASSERT_EQ(vb->VertexBuffer_GetCount(), 2);
    // One texture and four bone slots: 12 + 12 + 8 + 4 + 16 = 52 bytes, the stride behind the
    // export size below.
    EXPECT_EQ(vb->VertexBuffer_GetPrototype()->Vertex_GetFormat(), 544183);
    DRE_Vertex* v = vb->VertexBuffer_GetVertex(1);
    // The source normal has length 2, so the fill must normalise it.
    EXPECT_EQ(v->Vertex_GetNormal().z, 1.0f);
    EXPECT_EQ(v->Vertex_GetTexture(0).y, 0.75f);
    EXPECT_EQ(v->Vertex_GetBoneWeight(0), 1.0f);
    // Name b drops out because no slot refers to bone 1. The outer parentheses keep the macro from
    // splitting at the comma inside the braces.
    EXPECT_EQ(used, (std::vector<std::u16string>{u"a", u"c"})); // bone 0 of the empty slots, then bone 2
    std::vector<uint8_t> packed;
    EXPECT_EQ(vb->VertexBuffer_ExportVertices(packed), 2u * 52u);
    EXPECT_EQ(render.Geometry_GetTriangleBuffer()->TriangleBuffer_GetTriangle(0)[1], 1u);
}

TEST(MshGeometry, CleanUpSnapsAndRemovesDegenerateTriangles)
{
    G g;
    g.m_Triangles.resize(3);
    // The middle triangle repeats index 3. After its removal the last one moves up to place 1.
    const int32_t idx[3][3] = {{0, 1, 2}, {3, 3, 4}, {5, 6, 7}};
    for (int t = 0; t < 3; ++t) std::memcpy(g.m_Triangles[t].m_Indices, idx[t], sizeof idx[t]);
    g.m_Triangles[0].m_Corners[0].m_Position = {1.23456f, -1.23456f, 0};
    EXPECT_EQ(g.Geometry_CleanUp(4), 1);
    ASSERT_EQ(g.Geometry_GetTriangleCount(), 2);
    EXPECT_EQ(g.m_Triangles[1].m_Indices[0], 5);
    // Snapping goes down and not towards zero: in steps of 0.001, 1234.56 becomes 1234, but
    // -1234.56 becomes -1235.
    EXPECT_FLOAT_EQ(g.m_Triangles[0].m_Corners[0].m_Position.x, 1.234f);
    EXPECT_FLOAT_EQ(g.m_Triangles[0].m_Corners[0].m_Position.y, -1.235f);
    G single;
    single.m_Triangles.resize(1);
    single.m_Triangles[0].m_Indices[0] = 1;
    single.m_Triangles[0].m_Indices[1] = 1;
    single.m_Triangles[0].m_Indices[2] = 2;
    EXPECT_EQ(single.Geometry_CleanUp(0), 0);
}

TEST(MshGeometry, NormalsPerGroupCountEachPlaneOnce)
{
    // A cube corner at the origin: three faces of two triangles each, all of group 0, plus a
    // triangle of group 1 at the same vertex that must not count.
    G g;
    const MAT_Vector3 p[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                             {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {5, 5, 5}};
    for (const MAT_Vector3& q : p)
    {
        MSH_Vertex v;
        v.m_Position = q;
        g.m_Vertices.push_back(v);
    }
    // The fourth number is the group. The triangles of the cube wind the same way round, so the
    // normals of its faces add up at vertex 0 instead of cancelling.
    const int32_t tris[][4] = {{0, 2, 1, 0}, {0, 3, 2, 0}, {0, 1, 5, 0}, {0, 5, 4, 0},
                               {0, 4, 6, 0}, {0, 6, 3, 0}, {0, 7, 1, 1}};
    for (const auto& t : tris)
    {
        MSH_Triangle tri;
        for (int c = 0; c < 3; ++c) tri.m_Indices[c] = t[c];
        tri.m_Group = t[3];
        g.m_Triangles.push_back(tri);
    }
    // Seven triangles with three corners each. Normals go to the corners and not to the vertices,
    // so one vertex can carry a different normal for each group.
    EXPECT_EQ(g.Geometry_ComputeNormals(), 21);
    const MAT_Vector3& n = g.m_Triangles[0].m_Corners[0].m_Normal;
    // Three perpendicular unit normals sum to length sqrt(3), hence 0.577 per component. The
    // normal of the group 1 triangle lies in the y-z plane and would pull y and z away from x if
    // it counted.
    const float k = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(std::fabs(n.x), k, 1e-5f);
    EXPECT_NEAR(std::fabs(n.y), k, 1e-5f);
    EXPECT_NEAR(std::fabs(n.z), k, 1e-5f);
    // Vertex 2 lies on the bottom face only: its normal is that face's normal.
    const MAT_Vector3& bottom = g.m_Triangles[0].m_Corners[1].m_Normal;
    EXPECT_NEAR(std::fabs(bottom.z), 1.0f, 1e-6f);
    EXPECT_NEAR(bottom.x, 0.0f, 1e-6f);
}

// The order as the plain scan over all remaining triangles gives it.
void ReferenceOrder(G& g, int32_t n)
{
    // The vertex list is overwritten while old numbers are still looked up in it, so the source
    // must be a copy. In number, -1 marks a vertex not yet used; cache holds new numbers, oldest
    // first.
    const std::vector<MSH_Vertex> working = g.m_Vertices;
    std::vector<int32_t> number(working.size(), -1), cache(n, -1);
    int32_t next = 0;
    auto inCache = [&](int32_t v) { return std::find(cache.begin(), cache.end(), v) != cache.end(); };
    for (size_t t = 0; t < g.m_Triangles.size(); ++t)
    {
        size_t best = t;
        int bestH = -1, bestSum = 0;
        // Most cached corners win, then the smallest sum of the lowest and highest cached number,
        // then the first one found. Cached corners 4, 7 and 9 give 13; a single cached corner 4
        // counts as both ends and gives 8.
        for (size_t c = t; c < g.m_Triangles.size(); ++c)
        {
            int h = 0, lo = 0, hi = 0;
            for (int32_t v : g.m_Triangles[c].m_Indices)
            {
                const int32_t k = number[v];
                if (k < 0 || !inCache(k)) continue;
                lo = h ? std::min(lo, k) : k;
                hi = h ? std::max(hi, k) : k;
                ++h;
            }
            const int sum = h ? lo + hi : -1;
            if (c == t || h > bestH || (h == bestH && sum < bestSum))
            {
                best = c;
                bestH = h;
                bestSum = sum;
            }
        }
        // A swap, not a shift: the passed-over triangle goes to the place of the chosen one, which
        // changes who wins later ties. The optimizer has to move triangles in the same way to
        // match.
        std::swap(g.m_Triangles[t], g.m_Triangles[best]);
        for (int32_t& v : g.m_Triangles[t].m_Indices)
        {
            if (number[v] < 0)
            {
                number[v] = next;
                g.m_Vertices[next++] = working[v];
            }
            v = number[v];
            // First in, first out: a hit does not refresh a vertex. With 0, 1, 2 cached, using 0
            // again changes nothing, and a new 3 still pushes out 0.
            if (!inCache(v))
            {
                cache.erase(cache.begin());
                cache.push_back(v);
            }
        }
    }
}

TEST(MshGeometry, VertexCacheOrderMatchesThePlainScan)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        // A grid of quads, shuffled, with a few shared far vertices.
        const int w = 12;
        G g;
        for (int i = 0; i < w * w; ++i)
        {
            MSH_Vertex v;
            v.m_SourceIndex = i;
            g.m_Vertices.push_back(v);
        }
        for (int y = 0; y + 1 < w; ++y)
            for (int x = 0; x + 1 < w; ++x)
            {
                const int a = y * w + x;
                const int32_t q[2][3] = {{a, a + 1, a + w}, {a + 1, a + w + 1, a + w}};
                for (const auto& t : q)
                {
                    MSH_Triangle tri;
                    std::memcpy(tri.m_Indices, t, sizeof t);
                    g.m_Triangles.push_back(tri);
                }
            }
        std::shuffle(g.m_Triangles.begin(), g.m_Triangles.end(), rng);
        if (round == 2)
        {
            // Unused vertices keep their places.
            MSH_Vertex unused;
            unused.m_SourceIndex = 999;
            // Now 145 vertices, of which the triangles use 144. In the reference, renumbering
            // fills places 0 to 143, and place 144 keeps what it held before the call.
            g.m_Vertices.insert(g.m_Vertices.begin() + 5, unused);
            for (MSH_Triangle& t : g.m_Triangles)
                for (int32_t& v : t.m_Indices)
                    if (v >= 5) ++v;
        }
        G reference;
        // Taken before the optimizer runs, since that reorders g in place.
        reference.m_Vertices = g.m_Vertices;
        reference.m_Triangles = g.m_Triangles;
        // Three places hold a single triangle, the tightest cache tried here.
        const int32_t cache = round == 3 ? 3 : 16;
        ReferenceOrder(reference, cache);
        ASSERT_EQ(g.Geometry_OptimizeVertexCache(cache), 1);
        for (size_t t = 0; t < g.m_Triangles.size(); ++t)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(g.m_Triangles[t].m_Indices[c], reference.m_Triangles[t].m_Indices[c]) << t;
        for (size_t v = 0; v < g.m_Vertices.size(); ++v)
            ASSERT_EQ(g.m_Vertices[v].m_SourceIndex, reference.m_Vertices[v].m_SourceIndex);
    }
    G strip;
    strip.m_Vertices.resize(6);
    for (int t = 0; t < 4; ++t)
    {
        MSH_Triangle tri;
        // A strip that is already in the best order, so triangles and vertex numbers must come
        // back unchanged.
        for (int c = 0; c < 3; ++c) tri.m_Indices[c] = t + c;
        strip.m_Triangles.push_back(tri);
    }
    strip.Geometry_OptimizeVertexCache(16);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(strip.m_Triangles[t].m_Indices[0], t);
    G empty;
    EXPECT_EQ(empty.Geometry_OptimizeVertexCache(16), 0);
}
} // namespace
