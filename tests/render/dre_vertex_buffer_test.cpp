/*
 * Tests the mapper that folds equal texture channels together, then the vertex and triangle
 * buffers and the geometries that own them. The mapper tests work on plain records and byte
 * streams, while the buffer tests take their objects by name from a resource manager held in a
 * shared fixture. Log output is part of the contract: a capture object collects lines, and the
 * fixture turns the buffers' switches on before a test body runs. Fatal stops are observed as
 * exceptions, which needs a guard object around the call. Many checks depend on the state left by
 * the lines above them, so the order of statements within a test matters.
 */
#include "render/dre_vertex_buffer.h"

#include "base/geo_box.h"
#include "base/mos_terminate.h"
#include "render/dre_bitmap.h"
#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/dx11_resource_manager.h"
#include "render/mesh/msh_byte_stream.h"
#include "render/mesh/msh_geometry.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Mapper = DRE_VertexBuffer::TextureChannelMapper;
using Name = MOS_StringT<24, 1>;

// The list is followed by another member so that a record is larger than its vector. The mapper
// gets the address of the first list and the record size as stride, and stepping by the size of a
// vector would miss the second list.
struct MapperRecord
{
    std::vector<MAT_Vector2> list;
    int32_t other = 0;
};

// Marks a coordinate as absent. It is handed to the mapper as an argument and lies far from the
// coordinates used in these tests.
const MAT_Vector2 kUnset{-1e30f, -1e30f};

struct MapperCase
{
    const char* name;
    std::vector<std::vector<MAT_Vector2>> vertices;
    // Holds the target for each source channel, or -1 when the channel is unused. Channels that
    // carry the same coordinates share one target.
    std::vector<int32_t> map;
    // Holds the source channel for each target, so its length is the number of distinct channels
    // in use.
    std::vector<int32_t> inverse;
    // True when a target is fed by a source channel of another number. Map {-1, 0} has inverse
    // {1}: target 0 reads channel 1. With inverse {0} nothing moves, even if channels were merged
    // or dropped.
    bool remapping;
};

// Two channels merge only if they agree in all vertices: a,a over b,c keeps two targets. The first
// vertex decides whether a channel is used. In the first case channel 2 is unset there and gets
// -1, although the second vertex holds c.
TEST(TextureChannelMapper, CreateFromVertices)
{
    const MAT_Vector2 a{0.1f, 0.2f}, b{0.3f, 0.4f}, c{0.5f, 0.6f};
    const MapperCase cases[] = {
        {"repeat and unset", {{a, a, kUnset}, {b, b, c}}, {0, 0, -1}, {0}, false},
        {"differ in one vertex", {{a, a}, {b, c}}, {0, 1}, {0, 1}, false},
        {"first unset", {{kUnset, a}, {kUnset, b}}, {-1, 0}, {1}, true},
        {"all unset", {{kUnset, kUnset}}, {-1, -1}, {}, false},
        // The second vertex lacks channel 1: it reads as unset there, so channel 1 differs from 0.
        {"short vertex", {{a, a}, {b}}, {0, 1}, {0, 1}, false},
    };
    for (const MapperCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<MapperRecord> records(c.vertices.size());
        for (size_t i = 0; i < records.size(); ++i) records[i].list = c.vertices[i];
        Mapper m;
        EXPECT_EQ(m.TextureChannelMapper_Create(int32_t(records.size()), &records[0].list,
                                                sizeof(MapperRecord), kUnset, 2),
                  1);
        EXPECT_EQ(m.TextureChannelMapper_GetMap(), c.map);
        EXPECT_EQ(m.TextureChannelMapper_GetInverseMap(), c.inverse);
        EXPECT_EQ(m.TextureChannelMapper_GetTargetCount(), int32_t(c.inverse.size()));
        EXPECT_EQ(m.TextureChannelMapper_IsRemapping(), c.remapping);
        // The table is the same map as floats, with -1 kept for unused channels.
        EXPECT_EQ(m.TextureChannelMapper_GetTable(), std::vector<float>(c.map.begin(), c.map.end()));
        EXPECT_TRUE(m.TextureChannelMapper_HasEntries());
    }
}

// Exceeding the allowed number of channels is reported but is not a failure: with 2 allowed and 3
// given, the call still returns 1 and the map keeps all three entries.
TEST(TextureChannelMapper, TooManyChannelsAreLoggedAndKept)
{
    LogCapture log;
    std::vector<MapperRecord> records(1);
    records[0].list = {{1, 0}, {2, 0}, {3, 0}};
    Mapper m;
    EXPECT_EQ(m.TextureChannelMapper_Create(1, &records[0].list, sizeof(MapperRecord), kUnset, 2), 1);
    EXPECT_EQ(m.TextureChannelMapper_GetMap(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(log.m_Lines,
              (std::vector<std::string>{"DRE_VertexBuffer::TextureChannelMapper::TextureChannelMapper_"
                                        "Create() - Number Of Texture Channels exceeded. Allowed: 2, "
                                        "Actuals: 3"}));
    // Nothing to map: no vertices or an empty first list.
    EXPECT_EQ(m.TextureChannelMapper_Create(0, &records[0].list, sizeof(MapperRecord), kUnset, 2), 0);
    EXPECT_TRUE(m.TextureChannelMapper_IsEmpty());
}

TEST(TextureChannelMapper, WrittenFormReadsBackAndHostileFormsAreRefused)
{
    Mapper m;
    std::vector<MapperRecord> records(1);
    records[0].list = {{1, 0}, kUnset, {1, 0}};
    m.TextureChannelMapper_Create(1, &records[0].list, sizeof(MapperRecord), kUnset, 2);
    EXPECT_EQ(m.TextureChannelMapper_GetTargetChannel(0), 0.0f);
    EXPECT_EQ(m.TextureChannelMapper_GetTargetChannel(1), 1.0f); // unused: the channel itself
    EXPECT_EQ(m.TextureChannelMapper_GetTargetChannel(2), 0.0f);
    // Channels outside the map, above or below, come back unchanged too.
    EXPECT_EQ(m.TextureChannelMapper_GetTargetChannel(5), 5.0f);
    EXPECT_EQ(m.TextureChannelMapper_GetTargetChannel(-1), -1.0f);

    MSH_ByteWriteStream out;
    m.TextureChannelMapper_Write(out);
    // Four bytes for the count and four for each of the three entries. The inverse map is not part
    // of the written form; reading derives it again from the entries.
    EXPECT_EQ(out.m_Bytes.size(), 16u);
    Mapper back;
    MSH_ByteReadStream in(out.m_Bytes.data(), out.m_Bytes.size());
    ASSERT_EQ(back.TextureChannelMapper_Read(in), 1);
    EXPECT_EQ(back.TextureChannelMapper_GetMap(), (std::vector<int32_t>{0, -1, 0}));
    EXPECT_EQ(back.TextureChannelMapper_GetInverseMap(), (std::vector<int32_t>{0}));

    struct Hostile
    {
        const char* name;
        std::vector<int32_t> words;
        size_t cut; // bytes dropped from the end
    };
    // 129 words are a count of 128 followed by 128 entries of 0. Count, entries and length agree
    // with each other, so only the limit on channels can refuse this form.
    std::vector<int32_t> tooMany(129, 0);
    tooMany[0] = 128;
    const Hostile hostile[] = {
        {"count -1", {-1, 0}, 0},
        {"count 2^31-1", {0x7FFFFFFF, 0, 0}, 0},
        {"entry 2^31-1", {2, 0, 0x7FFFFFFF}, 0},
        {"entry below -1", {1, -2}, 0},
        {"more channels than a vertex holds", tooMany, 0},
        {"truncated", {2, 0, 1}, 2},
        {"no count", {}, 0},
    };
    for (const Hostile& h : hostile)
    {
        SCOPED_TRACE(h.name);
        std::vector<uint8_t> bytes(h.words.size() * 4);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty()) std::memcpy(bytes.data(), h.words.data(), bytes.size());
        // For the truncated case 12 bytes become 10, so the count and the first entry are whole
        // and the last entry has only two of its four bytes.
        bytes.resize(bytes.size() - h.cut);
        MSH_ByteReadStream stream(bytes.data(), bytes.size());
        // Starts from a filled mapper, so the checks below show that a refused read leaves neither
        // the old map nor a partly read one behind.
        Mapper r = m;
        EXPECT_EQ(r.TextureChannelMapper_Read(stream), 0);
        EXPECT_TRUE(r.TextureChannelMapper_IsEmpty());
        EXPECT_TRUE(r.TextureChannelMapper_GetInverseMap().empty());
    }
}

// Scope guard for tests that provoke a fatal stop. While it lives, termination arrives as
// MOS_TerminateException. Its destructor resets the global recovery point, texts and check flag,
// also when an assertion leaves the test early. The texts must be compared before the guard goes
// out of scope.
struct FatalStop
{
    FatalStop() { MOS_RecoveryPoint_Set(); }
    ~FatalStop()
    {
        MOS_RecoveryPoint_Clear();
        MOS_Terminate_ClearTexts();
        MOS_CheckFlag = 1;
    }
};

// Keeps only the low part of each character, which is enough for the ASCII texts compared here.
// The input must be non-null and end with a zero character.
std::string Narrow16(const char16_t* s)
{
    std::string out;
    for (; *s; ++s) out += char(*s);
    return out;
}

// A vertex too large for the conversion reserve.
struct HugeVertexLayout
{
    static constexpr int32_t kFormatCode = 999;
    static constexpr int32_t kDataSize = 256;
    static constexpr int32_t kCount[DRE_Vertex::C_NUMOF] = {1};
    static constexpr int32_t kOffset[DRE_Vertex::C_NUMOF] = {};
};
using HugeVertex = DRE_PackedVertex<HugeVertexLayout>;

// INFO and ERROR on for the buffers: a class reads its switch once and keeps it.
void GeometryLogSwitches()
{
    // The values must be in the table before the classes read their switches. The table itself may
    // go away afterwards, since the classes keep the result.
    SwitchTable table;
    table.m_Values["-DRE_VertexBuffer"] = "i,e";
    table.m_Values["-DRE_TriangleBuffer"] = "i,e";
    DRE_VertexBuffer::GetStaticClass()->Class_ReadLogSwitch();
    DRE_TriangleBuffer::GetStaticClass()->Class_ReadLogSwitch();
}

// GoogleTest builds a new fixture for each test, so buffers and names in the manager do not carry
// over from one test to the next.
class GeometryBuffers : public ::testing::Test
{
protected:
    GeometryBuffers() { GeometryLogSwitches(); }
    DRE_VertexBuffer& Vertices(const char* name = "v")
    {
        return *m_Manager.ResourceManager_GetVertexBuffer(Name(name), 2);
    }
    DRE_TriangleBuffer& Triangles(const char* name = "t")
    {
        return *m_Manager.ResourceManager_GetTriangleBuffer(Name(name), 2);
    }
    DRE_ResourceManager m_Manager;
};

TEST_F(GeometryBuffers, LimitsOfTheManager)
{
    const DRE_Vertex* corner = DRE_Bitmap::Vertex_BI4::GetStaticPrototype();
    LogCapture log;
    DRE_VertexBuffer& v = Vertices();
    ASSERT_EQ(v.VertexBuffer_Resize(corner, 10), 1);
    // A refused resize does not keep the former ten vertices: count and capacity both fall to 0.
    // The limit is inclusive, as 16384 is accepted below.
    EXPECT_EQ(v.VertexBuffer_Resize(corner, 16385), 0);
    EXPECT_EQ(v.VertexBuffer_GetCount(), 0);
    EXPECT_EQ(v.VertexBuffer_GetCapacity(), 0);
    ASSERT_EQ(log.m_Lines.size(), 1u);
    EXPECT_EQ(log.m_Lines[0],
              "[INFO]  DRE_VertexBuffer::VertexBuffer_Resize() - too many vertices in buffer: 16385/16384");
    EXPECT_EQ(v.VertexBuffer_Resize(corner, 16384), 1);
    EXPECT_EQ(v.VertexBuffer_Resize(nullptr, 1), 0);
    EXPECT_EQ(v.VertexBuffer_Resize(corner, -1), 0);

    DRE_TriangleBuffer& t = Triangles();
    // Unlike vertices, triangles above the limit are only reported: the buffer is still sized to
    // 16385.
    EXPECT_EQ(t.TriangleBuffer_Resize(16385), 1);
    EXPECT_EQ(t.TriangleBuffer_GetCount(), 16385);
    EXPECT_EQ(
        log.m_Lines.back(),
        "[INFO]  DRE_TriangleBuffer::TriangleBuffer_Resize() - too many triangles in buffer: 16385/16384");
    EXPECT_EQ(t.TriangleBuffer_Resize(-1), 0);
    EXPECT_EQ(t.TriangleBuffer_Resize(0x7FFFFFFF), 0); // more bytes than a buffer holds

    // The device's manager takes meshes of any size.
    DX11_ResourceManager device;
    DRE_Geometry* mesh = device.ResourceManager_GetGeometry(Name("mesh"), 2);
    EXPECT_EQ(mesh->Geometry_Resize(DRE_Mesh::MeshVertexAnimated::GetStaticPrototype(), 100000, 200000), 1);
    EXPECT_EQ(mesh->Geometry_GetTriangleBuffer()->TriangleBuffer_GetCount(), 200000);
}

TEST_F(GeometryBuffers, Capacities)
{
    DRE_VertexBuffer& v = Vertices();
    v.VertexBuffer_Resize(DRE_Bitmap::Vertex_BI4::GetStaticPrototype(), 2);
    // Capacity of a vertex buffer is in bytes. Two small vertices get 200, while 100 rigid ones
    // get exactly their total object size.
    EXPECT_EQ(v.VertexBuffer_GetCapacity(), 200);
    const DRE_Vertex* rigid = DRE_Mesh::MeshVertexRigid::GetStaticPrototype();
    v.VertexBuffer_Resize(rigid, 100);
    EXPECT_EQ(v.VertexBuffer_GetCapacity(), 100 * rigid->Vertex_GetObjectSize());

    DRE_TriangleBuffer& t = Triangles();
    // Pairs of requested count and resulting capacity, both in triangles, run on one buffer. The
    // first request gets the minimum of 16, 17 doubles it to 32, 100 doubles twice to 128, and 5
    // does not shrink it.
    const int32_t steps[][2] = {{3, 16}, {17, 32}, {100, 128}, {5, 128}};
    for (const auto& s : steps)
    {
        t.TriangleBuffer_Resize(s[0]);
        EXPECT_EQ(t.TriangleBuffer_GetCapacity(), s[1]) << s[0];
    }
    t.TriangleBuffer_GetTriangle(4)[2] = 77;
    t.TriangleBuffer_Resize(40);
    EXPECT_EQ(t.TriangleBuffer_GetTriangle(4)[2], 77u); // kept
    // The count is the bound, not the capacity: index 40 would fit into the 128 allocated
    // triangles.
    EXPECT_EQ(t.TriangleBuffer_GetTriangle(40), nullptr);
    // Large buffers do not double: 1500000 grows by 1000000. Starting from nothing, the request
    // itself is taken when it exceeds the minimum, so 40 stays 40.
    EXPECT_EQ(DRE_GrowCapacity(1500000, 1500001, 16), 2500000);
    EXPECT_EQ(DRE_GrowCapacity(0, 40, 16), 40);
}

TEST_F(GeometryBuffers, PrototypesAndExportThroughAnotherFormat)
{
    DRE_VertexBuffer& v = Vertices();
    const DRE_Vertex* rigid = DRE_Mesh::MeshVertexRigid::GetStaticPrototype();
    const DRE_Vertex* animated = DRE_Mesh::MeshVertexAnimated::GetStaticPrototype();
    // Clears the flag first, so that the following check sees only what the next call did. Setting
    // the same prototype again returns 0 and leaves the buffer unmodified.
    v.m_ResourceState &= ~DRE_Resource::RESOURCE_MODIFIED;
    EXPECT_EQ(v.VertexBuffer_SetVertex(1, rigid), 1);
    EXPECT_TRUE(v.VertexBuffer_IsChanged());
    v.m_ResourceState &= ~DRE_Resource::RESOURCE_MODIFIED;
    EXPECT_EQ(v.VertexBuffer_SetVertex(1, rigid), 0);
    EXPECT_FALSE(v.VertexBuffer_IsChanged());

    // Stored with one texture set, exported rigid: the missing set takes its default.
    using M = MSH_Geometry;
    // Resizing sets the stored format only; the rigid prototype set above remains the export
    // format. That is why two vertices export as 2 * 52 bytes.
    ASSERT_EQ(v.VertexBuffer_Resize(M::P1N1T1::GetStaticPrototype(), 2), 1);
    v.VertexBuffer_GetVertex(1)->Vertex_SetPosition(MAT_Vector3{1, 2, 3});
    v.VertexBuffer_GetVertex(1)->Vertex_SetTexture(MAT_Vector2{0.25f, 0.75f});
    EXPECT_EQ(v.VertexBuffer_GetExportSize(), 2 * 52);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(v.VertexBuffer_ExportVertices(bytes), 104u);
    DRE_Mesh::MeshVertexRigid check;
    // Exported vertices lie packed one after the other, so offset 52 is vertex 1, the one that was
    // filled in.
    std::memcpy(check.Vertex_GetDataPointer(), bytes.data() + 52, 52);
    EXPECT_EQ(check.Vertex_GetPosition().z, 3.0f);
    EXPECT_EQ(check.Vertex_GetTexture(0).y, 0.75f);
    // 0.5 is the default for the second texture set, which the stored format does not have.
    EXPECT_EQ(check.Vertex_GetTexture(1).x, 0.5f);

    // Rigid to animated: bones and weights take their defaults.
    EXPECT_EQ(v.VertexBuffer_SetVertex(1, animated), 1);
    ASSERT_EQ(v.VertexBuffer_ExportVertices(bytes), 144u);
    DRE_Mesh::MeshVertexAnimated skinned;
    std::memcpy(skinned.Vertex_GetDataPointer(), bytes.data() + 72, 72);
    EXPECT_EQ(skinned.Vertex_GetPosition().y, 2.0f);
    EXPECT_EQ(skinned.Vertex_GetBoneWeight(3), 0.0f);

    // Bounding box of the positions; none without vertices.
    GEO_Box box;
    ASSERT_EQ(v.VertexBuffer_GetBoundingBox(box, 1), 1);
    EXPECT_EQ(box.maximum.z, 3.0f);
    // This minimum comes from vertex 0, whose position was not written; vertex 1 has x = 1.
    EXPECT_EQ(box.minimum.x, 0.0f);

    // A conversion vertex that does not fit the reserve is a fatal stop.
    FatalStop stop;
    v.VertexBuffer_SetVertex(1, HugeVertex::GetStaticPrototype());
    EXPECT_THROW(v.VertexBuffer_ExportVertices(bytes), MOS_TerminateException);
    EXPECT_EQ(Narrow16(MOS_TerminateWhereText), "DRE_VertexBuffer::VertexBuffer_ExportVertices()");
    EXPECT_EQ(Narrow16(MOS_TerminateMessageText), "vertex size exceeds local memory reserve -> increase it!");
}

TEST_F(GeometryBuffers, BoneCompaction)
{
    const std::vector<std::u16string> names = {u"A", u"B", u"C", u"D"};
    DRE_VertexBuffer& v = Vertices();
    ASSERT_EQ(v.VertexBuffer_Resize(DRE_Mesh::MeshVertexAnimated::GetStaticPrototype(), 1), 1);
    DRE_Vertex* vertex = v.VertexBuffer_GetVertex(0);
    // The vertex uses bones 1 and 3, each twice. Compaction lists them once as B and D.
    const uint8_t slots[] = {1, 3, 3, 1};
    for (int32_t i = 0; i < 4; ++i) vertex->Vertex_SetBoneIndex(i, slots[i]);
    std::vector<std::u16string> used;
    EXPECT_EQ(v.VertexBuffer_CompactBones(names, used), 2);
    EXPECT_EQ(used, (std::vector<std::u16string>{u"B", u"D"}));
    // The stored index is not the plain position in the list: B at position 0 gives 0, but D at
    // position 1 gives 3.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(vertex->Vertex_GetBoneIndex(i), (i == 1 || i == 2) ? 3 : 0);

    // One name is copied; the vertices are not touched.
    EXPECT_EQ(v.VertexBuffer_CompactBones({u"A"}, used), 1);
    EXPECT_EQ(vertex->Vertex_GetBoneIndex(1), 3);

    // A bone beyond the names rejects the bones and changes nothing.
    LogCapture log;
    // With four names, 4 is the first invalid index. Slot 1 keeps its 3 although its bone is
    // valid, so indices are checked before a single one is rewritten.
    vertex->Vertex_SetBoneIndex(2, 4);
    EXPECT_EQ(v.VertexBuffer_CompactBones(names, used), 0);
    EXPECT_TRUE(used.empty());
    EXPECT_EQ(vertex->Vertex_GetBoneIndex(1), 3);
    EXPECT_EQ(vertex->Vertex_GetBoneIndex(2), 4);
    ASSERT_EQ(log.m_Lines.size(), 1u);
    EXPECT_NE(log.m_Lines[0].find("[ERROR] DRE_VertexBuffer::VertexBuffer_CompactBones()"),
              std::string::npos);

    // More distinct bones than the palette holds.
    std::vector<std::u16string> many(70, u"x");
    ASSERT_EQ(v.VertexBuffer_Resize(DRE_Mesh::MeshVertexAnimated::GetStaticPrototype(), 17), 1);
    // 17 vertices with four slots give bones 0 to 67. All lie within the 70 names, so the refusal
    // comes from the number of distinct bones, 68 against 64.
    for (int32_t i = 0; i < 17; ++i)
        for (int32_t s = 0; s < 4; ++s)
            v.VertexBuffer_GetVertex(i)->Vertex_SetBoneIndex(s, uint8_t(i * 4 + s));
    EXPECT_EQ(v.VertexBuffer_CompactBones(many, used), 0);
    // Later rounds overwrite earlier ones, leaving 12 to 15 in the last vertex. Vertex 3 uses
    // those already, so 64 distinct bones remain. This relies on the refused call having left the
    // other vertices unchanged.
    for (int32_t i = 0; i < 16; ++i) v.VertexBuffer_GetVertex(16)->Vertex_SetBoneIndex(i % 4, uint8_t(i));
    EXPECT_EQ(v.VertexBuffer_CompactBones(many, used), 64);
}

TEST_F(GeometryBuffers, GeometriesShareBuffersByNameOnly)
{
    const DRE_Vertex* corner = DRE_Bitmap::Vertex_BI4::GetStaticPrototype();
    // Mode 0 gives each caller a geometry of its own, even under an equal name, and the buffers
    // are separate as well.
    DRE_Geometry* a = m_Manager.ResourceManager_GetGeometry(Name("quad"), 0);
    DRE_Geometry* b = m_Manager.ResourceManager_GetGeometry(Name("quad"), 0);
    ASSERT_NE(a, b);
    EXPECT_EQ(a->Resource_IsReady(), 0);
    ASSERT_EQ(a->Geometry_Resize(corner, 4, 2), 1);
    ASSERT_EQ(b->Geometry_Resize(corner, 3, 1), 1);
    EXPECT_NE(a->Geometry_GetVertexBuffer(), b->Geometry_GetVertexBuffer());
    EXPECT_EQ(a->Geometry_GetVertexBuffer()->VertexBuffer_GetCount(), 4);
    EXPECT_EQ(a->Geometry_GetTriangleBuffer()->TriangleBuffer_GetCount(), 2);
    EXPECT_EQ(a->Resource_IsReady(), 1);
    // With the flag cleared, the check shows that marking the geometry as modified reaches its
    // vertex buffer.
    a->Geometry_GetVertexBuffer()->m_ResourceState &= ~DRE_Resource::RESOURCE_MODIFIED;
    a->Geometry_SetModified(0, 1);
    EXPECT_TRUE(a->Geometry_GetVertexBuffer()->VertexBuffer_IsChanged());
    EXPECT_EQ(a->Geometry_GetVertex(4), nullptr);

    // Shared by name, both see one pair of buffers.
    DRE_Geometry* c = m_Manager.ResourceManager_GetGeometry(Name("shared"), 2);
    DRE_Geometry* d = m_Manager.ResourceManager_GetGeometry(Name("shared"), 1);
    ASSERT_EQ(c, d);
    // A private geometry under the name of a shared one. Sizing it to one vertex must leave the
    // four vertices of the shared geometry alone.
    DRE_Geometry* e = m_Manager.ResourceManager_GetGeometry(Name("shared"), 0);
    ASSERT_EQ(c->Geometry_Resize(corner, 4, 2), 1);
    ASSERT_EQ(e->Geometry_Resize(corner, 1, 1), 1);
    EXPECT_EQ(c->Geometry_GetVertexBuffer()->VertexBuffer_GetCount(), 4);

    // Above the limit the geometry is not sized.
    EXPECT_EQ(c->Geometry_Resize(corner, 16385, 2), 0);
    EXPECT_EQ(c->Resource_IsReady(), 0);
}

} // namespace
