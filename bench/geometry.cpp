// Converting a 100,000-vertex rigid mesh buffer to the animated format and exporting it to device
// bytes, as every mesh load and every shader with a required vertex format does. The peer is a
// hand-written loop over plain structs doing the same copy.

#include "render/dre_mesh.h"
#include "render/dre_vertex_buffer.h"
#include "render/dx11_resource_manager.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
// Times two ways of turning the same 100,000 rigid vertices into a byte stream of animated ones.
// FillRigid and the peer's setup loop write the same values before timing starts, one through
// vertex objects and the other into plain structs. Each timed pass covers the format change and
// the export together, into a byte array allocated beforehand, and both sides report their rate in
// vertices.
constexpr int32_t kVertices = 100000;

// The values depend on the index, so vertices differ: vertex 3 gets position (3, 4, 5), texture 0
// (1.5, 0.25) and texture 1 (0.75, 3). Peer_ConvertAndExport repeats these formulas, so a change
// belongs in both.
void FillRigid(DRE_Vertex& v, int32_t i)
{
    const float f = static_cast<float>(i);
    v.Vertex_SetPosition(MAT_Vector3{f, f + 1, f + 2});
    v.Vertex_SetNormal(MAT_Vector3{0, 0, 1});
    v.Vertex_SetTangent(MAT_Vector3{1, 0, 0});
    v.Vertex_SetTexture(0, MAT_Vector2{f * 0.5f, 0.25f});
    v.Vertex_SetTexture(1, MAT_Vector2{0.75f, f});
}

void Ours_ConvertAndExport(benchmark::State& state)
{
    DX11_ResourceManager manager;
    DRE_VertexBuffer* buffer = manager.ResourceManager_GetVertexBuffer(MOS_StringT<24, 1>("mesh"), 2);
    buffer->VertexBuffer_Resize(DRE_Mesh::MeshVertexRigid::GetStaticPrototype(), kVertices);
    for (int32_t i = 0; i < kVertices; ++i) FillRigid(*buffer->VertexBuffer_GetVertex(i), i);
    std::vector<uint8_t> bytes(static_cast<size_t>(kVertices) * 72);
    for (auto _ : state)
    {
        buffer->VertexBuffer_SetVertex(1, DRE_Mesh::MeshVertexAnimated::GetStaticPrototype());
        benchmark::DoNotOptimize(buffer->VertexBuffer_ExportVertices(bytes.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

struct PeerRigid
{
    float position[3], normal[3], tangent[3], texture[2][2];
};
struct PeerAnimated
{
    float position[3], normal[3], tangent[3], texture[2][2];
    uint8_t bones[4];
    float weights[4];
};
// Thirteen floats make 52 bytes; four bone bytes and four weights add 20. The bones fill one
// float's width, so no padding arises and the struct can be copied out whole.
static_assert(sizeof(PeerRigid) == 52 && sizeof(PeerAnimated) == 72);

void Peer_ConvertAndExport(benchmark::State& state)
{
    std::vector<PeerRigid> rigid(kVertices);
    for (int32_t i = 0; i < kVertices; ++i)
    {
        const float f = static_cast<float>(i);
        rigid[i] = {{f, f + 1, f + 2}, {0, 0, 1}, {1, 0, 0}, {{f * 0.5f, 0.25f}, {0.75f, f}}};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(kVertices) * 72);
    for (auto _ : state)
    {
        uint8_t* out = bytes.data();
        for (const PeerRigid& r : rigid)
        {
            PeerAnimated a;
            std::memcpy(a.position, r.position, sizeof a.position);
            std::memcpy(a.normal, r.normal, sizeof a.normal);
            std::memcpy(a.tangent, r.tangent, sizeof a.tangent);
            std::memcpy(a.texture, r.texture, sizeof a.texture);
            // A rigid vertex has no bones or weights to copy and the struct starts uninitialised,
            // so both are zeroed before its 72 bytes go out.
            std::memset(a.bones, 0, sizeof a.bones);
            std::memset(a.weights, 0, sizeof a.weights);
            std::memcpy(out, &a, sizeof a);
            out += sizeof a;
        }
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
} // namespace

BENCHMARK(Ours_ConvertAndExport)->Name("ours:convert_rigid_to_animated_export");
BENCHMARK(Peer_ConvertAndExport)->Name("peer:convert_rigid_to_animated_export");

BENCHMARK_MAIN();
