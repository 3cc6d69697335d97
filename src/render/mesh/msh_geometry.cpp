/*
 * Takes a mesh's geometry from a binary stream to the render buffers, with clean-up, normals and
 * cache ordering as separate steps in between. Geometry is held twice: m_Triangles carries three
 * full corner records per triangle, and m_Vertices is the shared list that the triangle indices
 * point into. Position snapping and normal computation write to the corner records, while filling
 * the render geometry reads the shared list and the indices. Geometry_BuildVertices links the two
 * by merging corners into a new shared list, so corner edits reach the render geometry after it
 * has run. Normal computation builds a temporary Topology from the shared list and the indices, so
 * these must agree before it starts.
 */
#include "render/mesh/msh_geometry.h"

#include "base/os_log.h"
#include "files/mos_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace
{
// Smallest binary vertex record: mask, position, normal, channel count, source index, influence count.
constexpr uint32_t kMinVertexRecord = 4 + 24 + 4 + 1;

void LogLine(const char* text)
{
    MOS_StringT<24, 1> line;
    line = text;
    MOS_LogWriteString(line);
}

// Turns each entry's count into the start of its run in the pool (as long as all counts together,
// filled with -1); the counts start again at 0.
template <class Entry>
void StartRuns(std::vector<Entry>& entries, int32_t Entry::*first, int32_t Entry::*count,
               std::vector<int32_t>& pool)
{
    // Counts 2, 0, 3 give starts 0, 2, 2 and a pool of 5 places. The counts return to 0 because
    // the callers then use them as write cursors, so a filling pass has to apply the same test as
    // its counting pass, or one run would spill into the next.
    int32_t next = 0;
    for (Entry& e : entries)
    {
        e.*first = next;
        next += e.*count;
        e.*count = 0;
    }
    pool.assign(static_cast<size_t>(next), -1);
}

// Puts items[from[p]] at p for the first count places, moving each cycle of the order once; from
// ends as the identity.
template <class T> void PermuteInPlace(std::vector<T>& items, std::vector<int32_t>& from, int32_t count)
{
    // With items A, B, C and from 2, 0, 1 the result is C, A, B: A is held, C moves to place 0, B
    // to place 2, and A lands in place 1, where the cycle closes. The entries of from must be a
    // permutation of 0 to count - 1, otherwise the walk may not come back to its start.
    for (int32_t start = 0; start < count; ++start)
    {
        if (from[start] == start) continue;
        T held = std::move(items[start]);
        int32_t p = start;
        while (from[p] != start)
        {
            items[p] = std::move(items[from[p]]);
            // Fetched before from[p] is overwritten. Setting from[p] to p marks the place as
            // settled, so the outer loop passes over it later.
            const int32_t next = from[p];
            from[p] = p;
            p = next;
        }
        items[p] = std::move(held);
        from[p] = p;
    }
}
} // namespace

// Reads, in stream order, the optional channel map, the vertex header and records, then the
// triangle header and records. Returns 1 on success and 0 after logging the reason. A failure
// partway leaves whatever was already stored in the members, so a caller getting 0 can't count on
// the geometry being empty or unchanged.
int32_t MSH_Geometry::Geometry_Read(MOS_ReadStream& stream, int32_t fileVersion)
{
    const char* method = "MSH_Geometry::Geometry_Read()";
    if (fileVersion > 3 && !m_Channels.TextureChannelMapper_Read(stream))
    {
        MSH_LogError(method, "bad texture channel map");
        return 0;
    }
    uint32_t header = 0;
    if (!stream.File_ReadBytes(&header, 4))
    {
        MSH_LogError(method, "vertex header missing");
        return 0;
    }
    // The low 24 bits are the count and the high 8 bits a version. A header of 0x05000010 means 16
    // vertices of version 5; with fileVersion 3 the records are read as version 5, with
    // fileVersion 7 as version 7.
    const int32_t vertexCount = static_cast<int32_t>(header & 0xFFFFFF);
    const int32_t vertexVersion = std::max(static_cast<int32_t>(header >> 24), fileVersion);
    // Tested before the list is allocated, so a damaged count can't ask for far more memory than
    // the stream could fill. With 330 bytes left, at most 10 vertices of 33 bytes pass.
    if (static_cast<uint64_t>(vertexCount) * kMinVertexRecord > stream.File_GetBytesLeft())
    {
        MSH_LogError(method, "vertex count exceeds the data");
        return 0;
    }
    m_Vertices.assign(static_cast<size_t>(vertexCount), MSH_Vertex());
    for (MSH_Vertex& v : m_Vertices)
        if (!v.Read(stream, vertexVersion))
        {
            MSH_LogError(method, "bad vertex record");
            return 0;
        }
    // A stored map may name only channels that the vertices hold.
    size_t held = 0;
    for (const MSH_Vertex& v : m_Vertices) held = std::max(held, v.m_Texture.m_List.size());
    const std::vector<int32_t>& map = m_Channels.TextureChannelMapper_GetMap();
    // held is the longest coordinate list of any vertex. Map entries past it may exist as long as
    // they are negative; one that is 0 or more refers to a channel without data and rejects the
    // file.
    for (size_t j = held; j < map.size(); ++j)
        if (map[j] >= 0)
        {
            m_Channels.TextureChannelMapper_Clear();
            MSH_LogError(method, "texture channel map names a channel the vertices do not hold");
            return 0;
        }
    // Without a usable stored map, one is derived from the vertices just read, and the argument 1
    // also rewrites their coordinates to match it. This has to wait until the vertex records are
    // in.
    if (m_Channels.TextureChannelMapper_IsEmpty())
    {
        m_Channels.TextureChannelMapper_Clear();
        if (!m_Vertices.empty()) Geometry_MapTextureChannels(1);
    }
    if (!stream.File_ReadBytes(&header, 4))
    {
        MSH_LogError(method, "triangle header missing");
        return 0;
    }
    const int32_t triangleCount = static_cast<int32_t>(header & 0xFFFFFF);
    // The same guard as for the vertices, with 8 bytes as the least a triangle can take. The high
    // byte of this header is ignored.
    if (static_cast<uint64_t>(triangleCount) * 8 > stream.File_GetBytesLeft())
    {
        MSH_LogError(method, "triangle count exceeds the data");
        return 0;
    }
    m_Triangles.assign(static_cast<size_t>(triangleCount), MSH_Triangle());
    for (MSH_Triangle& t : m_Triangles)
    {
        if (!t.Triangle_Read(stream))
        {
            MSH_LogError(method, "bad triangle record");
            return 0;
        }
        for (int32_t index : t.m_Indices)
            if (index >= vertexCount)
            {
                MSH_LogError(method, "triangle vertex index out of range");
                return 0;
            }
    }
    return 1;
}

// Rebuilds m_Vertices from the triangle corners and points the indices at the result. The old
// index of a corner serves as its group: corners are merged only within a group and only if
// Vertex_IsEqual holds. For triangles (0,1,2) and (2,1,3) whose corners at 2 differ but at 1
// agree, the second becomes (3,1,4) and the list has five vertices.
void MSH_Geometry::Geometry_BuildVertices()
{
    int32_t largest = -1;
    for (const MSH_Triangle& t : m_Triangles)
        for (int32_t s : t.m_Indices) largest = std::max(largest, s);
    // heads[s] is the first pool entry of group s, and links[entry] the next entry of the same
    // group, -1 at the end. The pool and links grow together in append, so one number addresses
    // both.
    std::vector<int32_t> heads(static_cast<size_t>(largest + 1), -1);
    std::vector<MSH_Vertex> pool;
    std::vector<int32_t> links;
    pool.reserve(m_Triangles.size() * 3);
    links.reserve(m_Triangles.size() * 3);
    auto append = [&](const MSH_Vertex& corner)
    {
        pool.push_back(corner);
        links.push_back(-1);
        return static_cast<int32_t>(pool.size() - 1);
    };
    for (MSH_Triangle& t : m_Triangles)
        for (int32_t c = 0; c < 3; ++c)
        {
            const MSH_Triangle& corners = t;
            const int32_t s = t.m_Indices[c];
            // A negative index belongs to no group, so the corner gets a vertex of its own and is
            // never compared with others. It also must not reach heads, which has no place for it.
            if (s < 0)
            {
                t.m_Indices[c] = append(corners.m_Corners[c]);
                continue;
            }
            if (heads[s] < 0)
            {
                heads[s] = t.m_Indices[c] = append(corners.m_Corners[c]);
                continue;
            }
            int32_t entry = heads[s];
            for (;;)
            {
                // Walks the group's chain until an equal vertex turns up or the chain ends. A new
                // variant is linked at the end, so earlier variants are found first and numbers
                // follow the first appearance of each vertex.
                if (pool[entry].Vertex_IsEqual(corners.m_Corners[c]))
                {
                    t.m_Indices[c] = entry;
                    break;
                }
                if (links[entry] < 0)
                {
                    const int32_t n = append(corners.m_Corners[c]);
                    links[entry] = n;
                    t.m_Indices[c] = n;
                    break;
                }
                entry = links[entry];
            }
        }
    m_Vertices = std::move(pool);
}

// Recomputes the channel map from the vertices. With apply 0 the vertices stay untouched;
// otherwise their coordinates are put in the map's order and cleared from the target count on. An
// empty vertex list just leaves the map cleared, which also keeps &m_Vertices[0] below valid.
void MSH_Geometry::Geometry_MapTextureChannels(int32_t apply)
{
    m_Channels.TextureChannelMapper_Clear();
    if (m_Vertices.empty()) return;
    // The mapper gets the coordinate list of the first vertex and the vertex size as stride, so it
    // can step from one vertex's list to the next inside the contiguous array. GetStaticMaximum()
    // is the value that marks a coordinate as not set.
    m_Channels.TextureChannelMapper_Create(
        static_cast<int32_t>(m_Vertices.size()), &m_Vertices[0].m_Texture.m_List,
        static_cast<int32_t>(sizeof(MSH_Vertex)), MAT_Vector2::GetStaticMaximum(), 2);
    if (!apply || m_Channels.TextureChannelMapper_IsEmpty()) return;
    const int32_t k = m_Channels.TextureChannelMapper_GetTargetCount();
    // Reordering goes first: the clearing starts at position k of the new order, and before the
    // reordering a channel still in use could stand there.
    if (m_Channels.TextureChannelMapper_IsRemapping())
        for (MSH_Vertex& v : m_Vertices)
            v.m_Texture.TextureCoordinates_Reorder(m_Channels.TextureChannelMapper_GetInverseMap());
    for (MSH_Vertex& v : m_Vertices) v.m_Texture.TextureCoordinates_ClearFrom(k);
}

// Picks the prototype from three facts about the whole mesh: the number of texture channels,
// whether any vertex has a tangent, and the largest influence count. A single vertex with a
// tangent or a bone influence therefore decides the format for all of them. Returns nullptr if
// some vertex has more than 4 influences, while surplus texture channels are merely cut to 2.
const DRE_Vertex* MSH_Geometry::Vertices_DetermineVertexFormat() const
{
    int32_t t = 0;
    if (!m_Channels.TextureChannelMapper_IsEmpty())
        t = m_Channels.TextureChannelMapper_GetTargetCount();
    else
        for (const MSH_Vertex& v : m_Vertices)
        {
            int32_t set = 0;
            // Counts coordinates that are set, wherever they stand in the list. A vertex with an
            // unset first and a set second channel counts as 1.
            for (const MAT_Vector2& c : v.m_Texture.m_List)
                if (!MAT_SameBits(c, MAT_Vector2::GetStaticMaximum())) ++set;
            t = std::max(t, set);
        }
    int32_t b = 0;
    bool tangent = false;
    for (const MSH_Vertex& v : m_Vertices)
    {
        b = std::max(b, v.m_Influences.count);
        tangent = tangent || v.Vertex_HasTangent();
    }
    if (b > 4)
    {
        LogLine(
            "MSH_Geometry::Vertices_DetermineVertexFormat() : too many bones for currently supported vertex "
            "formats (0)");
        return nullptr;
    }
    if (t > 2)
    {
        LogLine(b == 0 ? "MSH_Geometry::Vertices_DetermineVertexFormat() : too many texture coordinates for "
                         "currently supported vertex formats (0), engine falls back to 2 channels"
                       : "MSH_Geometry::Vertices_DetermineVertexFormat() : too many texture coordinates for "
                         "currently supported vertex formats (1), engine falls back to 2 channels");
        t = 2;
    }
    // Indexed by bones, tangent and channel count. A mesh with up to 3 influences, tangents and
    // one channel takes kTable[1][1][1], which is P1N1TA1T1B4. The channel index stays in range
    // because t was cut to 2 above. The entries are functions, so only the chosen format's
    // prototype is requested.
    static const DRE_Vertex* (*const kTable[2][2][3])() = {
        {{[]() -> const DRE_Vertex* { return P1N1T0::GetStaticPrototype(); },
          []() -> const DRE_Vertex* { return P1N1T1::GetStaticPrototype(); },
          []() -> const DRE_Vertex* { return P1N1T2::GetStaticPrototype(); }},
         {[]() -> const DRE_Vertex* { return P1N1TA1T0::GetStaticPrototype(); },
          []() -> const DRE_Vertex* { return P1N1TA1T1::GetStaticPrototype(); },
          []() -> const DRE_Vertex* { return P1N1TA1T2::GetStaticPrototype(); }}},
        {{[]() -> const DRE_Vertex* { return P1N1T0B4::GetStaticPrototype(); },
          []() -> const DRE_Vertex* { return P1N1T1B4::GetStaticPrototype(); },
          []() -> const DRE_Vertex* { return P1N1T2B4::GetStaticPrototype(); }},
         {[]() -> const DRE_Vertex* { return P1N1TA1T0B4::GetStaticPrototype(); },
          []() -> const DRE_Vertex* { return P1N1TA1T1B4::GetStaticPrototype(); },
          []() -> const DRE_Vertex* { return P1N1TA1T2B4::GetStaticPrototype(); }}}};
    return kTable[b > 0][tangent][t]();
}

// Sizes the render geometry for the chosen format, then copies the indices and converts the
// vertices. It reads m_Vertices, not the corner records, so Geometry_BuildVertices must have run
// after any corner edit that is to be visible.
void MSH_Geometry::Geometry_FillRenderGeometry(DRE_Geometry* geometry,
                                               const std::vector<std::u16string>& boneNames,
                                               std::vector<std::u16string>& usedBones) const
{
    if (!geometry) return;
    // Above the device's limits nothing is written.
    if (!geometry->Geometry_Resize(Vertices_DetermineVertexFormat(), Geometry_GetVertexCount(),
                                   Geometry_GetTriangleCount()))
        return;
    DRE_TriangleBuffer* triangles = geometry->Geometry_GetTriangleBuffer();
    for (int32_t i = 0; i < Geometry_GetTriangleCount(); ++i)
        if (uint32_t* out = triangles->TriangleBuffer_GetTriangle(i))
            for (int32_t c = 0; c < 3; ++c) out[c] = static_cast<uint32_t>(m_Triangles[i].m_Indices[c]);
    DRE_VertexBuffer* vertices = geometry->Geometry_GetVertexBuffer();
    for (int32_t i = 0; i < Geometry_GetVertexCount(); ++i)
        m_Vertices[i].Vertex_ToRenderVertex(*vertices->VertexBuffer_GetVertex(i));
    // Runs once the vertices are written, as it works on the buffer's contents. The modified flags
    // are set last, when both buffers and the channel map are complete.
    vertices->VertexBuffer_CompactBones(boneNames, usedBones);
    vertices->VertexBuffer_SetTextureChannelMapper(m_Channels);
    geometry->Geometry_SetModified(1, 1);
}

int32_t MSH_Geometry::Geometry_GetLargestBone() const
{
    int32_t largest = -1;
    for (const MSH_Vertex& v : m_Vertices)
        for (int32_t i = 0; i < v.m_Influences.count; ++i)
            largest = std::max(largest, v.m_Influences.entries[i].bone);
    return largest;
}

// Bits 1, 2 and 4 snap positions with growing steps and bit 8 recomputes normals; bits may be
// combined. Triangles with repeated indices are removed whatever the flags. Returns 1 if triangles
// remain, and 0 if there were none or none are left.
int32_t MSH_Geometry::Geometry_CleanUp(uint32_t flags)
{
    if (m_Triangles.empty()) return 0;
    if (flags & 1) Geometry_SnapPositions(1e-9f);
    if (flags & 2) Geometry_SnapPositions(1e-6f);
    if (flags & 4) Geometry_SnapPositions(0.001f);
    if (flags & 8) Geometry_ComputeNormals();
    Geometry_RemoveDegenerateTriangles();
    return m_Triangles.empty() ? 0 : 1;
}

// Rounds down to a multiple of step, towards negative infinity and not towards zero: with step
// 0.001, 0.0014 becomes 0.001 but -0.0014 becomes -0.002. Only the corner records move; m_Vertices
// keeps its positions until Geometry_BuildVertices runs. The step must not be 0.
int32_t MSH_Geometry::Geometry_SnapPositions(float step)
{
    for (MSH_Triangle& t : m_Triangles)
        for (int32_t k = 0; k < 3; ++k)
        {
            MSH_Vertex& c = t.m_Corners[k];
            c.m_Position.x = std::floor(c.m_Position.x / step) * step;
            c.m_Position.y = std::floor(c.m_Position.y / step) * step;
            c.m_Position.z = std::floor(c.m_Position.z / step) * step;
        }
    return Geometry_GetTriangleCount();
}

// Tests indices, not positions, so three distinct vertices at the same point survive. The vertex
// list isn't touched and may keep vertices that no triangle uses any more. Returns the number of
// triangles removed.
int32_t MSH_Geometry::Geometry_RemoveDegenerateTriangles()
{
    // One pass that keeps the order of the triangles kept.
    size_t kept = 0;
    for (size_t i = 0; i < m_Triangles.size(); ++i)
    {
        const int32_t* v = m_Triangles[i].m_Indices;
        if (v[0] == v[1] || v[0] == v[2] || v[1] == v[2]) continue;
        if (kept != i) m_Triangles[kept] = std::move(m_Triangles[i]);
        ++kept;
    }
    const int32_t removed = static_cast<int32_t>(m_Triangles.size() - kept);
    m_Triangles.resize(kept);
    return removed;
}

// ---- topology and normals ----

void MSH_Geometry::Topology::Topology_Build(const MSH_Geometry& geometry)
{
    m_Vertices.assign(geometry.m_Vertices.size(), VertexEntry());
    for (size_t i = 0; i < geometry.m_Vertices.size(); ++i) m_Vertices[i].vertex = geometry.m_Vertices[i];
    m_Triangles.assign(geometry.m_Triangles.size(), TriangleEntry());
    for (size_t i = 0; i < geometry.m_Triangles.size(); ++i)
        m_Triangles[i].triangle = geometry.m_Triangles[i];
    // Edges come first because the neighbour lists are made from m_Edges. The vertices and
    // triangles above are copies, so later changes to the geometry don't show up here.
    Topology_BuildEdges();
    Topology_BuildVertexNeighbours();
    Topology_BuildVertexTriangles();
}

// Gives each undirected edge a number and notes which triangles meet there. The first triangle to
// use an edge creates it, and later ones take over the number. If triangles 0, 1 and 2 share an
// edge, its count is 3, triangles 1 and 2 both have neighbour 0, and triangle 0 ends up with
// neighbour 2, the last one found.
void MSH_Geometry::Topology::Topology_BuildEdges()
{
    // Every edge occurrence grouped by its unordered vertex pair, in triangle and edge order; the
    // numbering is the one a scan of all later triangles per new edge gives.
    auto key = [](int32_t a, int32_t b)
    {
        // The smaller index goes into the upper half, so 3 to 7 and 7 to 3 have the same key and
        // triangles of either winding meet on one edge.
        const uint32_t lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
        return (static_cast<uint64_t>(lo) << 32) | hi;
    };
    std::unordered_map<uint64_t, std::vector<std::pair<int32_t, int32_t>>> occurrences;
    occurrences.reserve(m_Triangles.size() * 2);
    for (int32_t t = 0; t < static_cast<int32_t>(m_Triangles.size()); ++t)
    {
        TriangleEntry& entry = m_Triangles[t];
        for (int32_t e = 0; e < 3; ++e)
        {
            entry.edges[e] = -1;
            entry.neighbours[e] = -1;
            const int32_t* v = entry.triangle.m_Indices;
            occurrences[key(v[e], v[(e + 1) % 3])].push_back({t, e});
        }
    }
    m_Edges.clear();
    for (int32_t p = 0; p < static_cast<int32_t>(m_Triangles.size()); ++p)
        for (int32_t e = 0; e < 3; ++e)
        {
            TriangleEntry& tp = m_Triangles[p];
            if (tp.edges[e] != -1) continue;
            const int32_t number = static_cast<int32_t>(m_Edges.size());
            const int32_t a = tp.triangle.m_Indices[e], b = tp.triangle.m_Indices[(e + 1) % 3];
            Edge edge;
            edge.count = 1;
            edge.vertices[0] = a;
            edge.vertices[1] = b;
            tp.edges[e] = number;
            int32_t lastCounted = -1;
            for (const auto& [r, er] : occurrences[key(a, b)])
            {
                // Skips earlier triangles, whose edges are already numbered, and the current one.
                // If a triangle has the same vertex pair twice, its second occurrence therefore
                // gets an edge number of its own.
                if (r <= p || m_Triangles[r].edges[er] != -1) continue;
                m_Triangles[r].edges[er] = number;
                m_Triangles[r].neighbours[er] = p;
                tp.neighbours[e] = r;
                // Occurrences stand in triangle order, so two from the same triangle are adjacent
                // and comparing with the last one counted is enough to count that triangle once.
                if (r != lastCounted) ++edge.count;
                lastCounted = r;
            }
            m_Edges.push_back(edge);
        }
}

// Builds the runs in two passes over the edges, first counting and then filling. An edge with an
// out-of-range vertex is left out of both passes. Each remaining edge enters both of its ends into
// the other's run.
void MSH_Geometry::Topology::Topology_BuildVertexNeighbours()
{
    const int32_t n = static_cast<int32_t>(m_Vertices.size());
    auto valid = [n](int32_t v) { return v >= 0 && v < n; };
    for (VertexEntry& v : m_Vertices) v.neighbourCount = 0;
    for (const Edge& e : m_Edges)
        if (valid(e.vertices[0]) && valid(e.vertices[1]))
        {
            ++m_Vertices[e.vertices[0]].neighbourCount;
            ++m_Vertices[e.vertices[1]].neighbourCount;
        }
    StartRuns(m_Vertices, &VertexEntry::neighbourFirst, &VertexEntry::neighbourCount, m_NeighbourPool);
    for (const Edge& e : m_Edges)
        if (valid(e.vertices[0]) && valid(e.vertices[1]))
        {
            VertexEntry& a = m_Vertices[e.vertices[0]];
            VertexEntry& b = m_Vertices[e.vertices[1]];
            m_NeighbourPool[a.neighbourFirst + a.neighbourCount++] = e.vertices[1];
            m_NeighbourPool[b.neighbourFirst + b.neighbourCount++] = e.vertices[0];
        }
}

// A vertex's run lists its triangles in ascending order, and a triangle that uses the vertex twice
// appears twice. Topology_MarkCoplanar takes positions in this run, so its order matters there.
void MSH_Geometry::Topology::Topology_BuildVertexTriangles()
{
    const int32_t n = static_cast<int32_t>(m_Vertices.size());
    for (VertexEntry& v : m_Vertices) v.triangleCount = 0;
    for (const TriangleEntry& t : m_Triangles)
        for (int32_t s : t.triangle.m_Indices)
            if (s >= 0 && s < n) ++m_Vertices[s].triangleCount;
    StartRuns(m_Vertices, &VertexEntry::triangleFirst, &VertexEntry::triangleCount, m_TrianglePool);
    for (int32_t t = 0; t < static_cast<int32_t>(m_Triangles.size()); ++t)
        for (int32_t s : m_Triangles[t].triangle.m_Indices)
            if (s >= 0 && s < n)
            {
                VertexEntry& v = m_Vertices[s];
                m_TrianglePool[v.triangleFirst + v.triangleCount++] = t;
            }
}

// Returns the zero vector if an index is out of range, and the unscaled cross product if the
// triangle is too thin to divide by its length. The factors run from corner 2 to corner 1: with
// the usual cross product, (0,0,0), (1,0,0), (0,1,0) gives (0,0,-1). Swapping them would flip the
// computed normals.
MAT_Vector3 MSH_Geometry::Topology::Topology_GetFaceNormal(int32_t triangle) const
{
    const int32_t* v = m_Triangles[triangle].triangle.m_Indices;
    const int32_t n = static_cast<int32_t>(m_Vertices.size());
    for (int32_t c = 0; c < 3; ++c)
        if (v[c] < 0 || v[c] >= n) return {0.0f, 0.0f, 0.0f};
    const MAT_Vector3& p0 = m_Vertices[v[0]].vertex.m_Position;
    const MAT_Vector3 f =
        MAT_Cross(m_Vertices[v[2]].vertex.m_Position - p0, m_Vertices[v[1]].vertex.m_Position - p0);
    const float length = std::sqrt(f.Vector3_GetLengthSquared());
    return length > MAT_kZero ? f * (1.0f / length) : f;
}

// Marks later triangles in the vertex's run that are connected through shared edges and have the
// same face normal, so that a flat face counts once however it is cut up. With faces along x, y
// and z and the z face split in two, the sum is (1,1,1) and not (1,1,2).
void MSH_Geometry::Topology::Topology_MarkCoplanar(const MAT_Vector3& normal, int32_t fanPosition,
                                                   int32_t vertex)
{
    const VertexEntry& v = m_Vertices[vertex];
    const TriangleEntry& s = m_Triangles[m_TrianglePool[v.triangleFirst + fanPosition]];
    for (int32_t i = fanPosition + 1; i < v.triangleCount; ++i)
    {
        TriangleEntry& r = m_Triangles[m_TrianglePool[v.triangleFirst + i]];
        if (r.visited) continue;
        bool shared = false;
        for (int32_t a = 0; a < 3 && !shared; ++a)
            for (int32_t b = 0; b < 3 && !shared; ++b) shared = r.edges[a] == s.edges[b];
        if (!shared) continue;
        const MAT_Vector3 f = Topology_GetFaceNormal(m_TrianglePool[v.triangleFirst + i]);
        if (std::fabs(f.x - normal.x) <= MAT_kZero && std::fabs(f.y - normal.y) <= MAT_kZero &&
            std::fabs(f.z - normal.z) <= MAT_kZero)
            r.visited = 1;
        // Continues from triangle i even if its normal differed, so a matching triangle behind it
        // can still be reached. The search moves only to higher positions in the run, which bounds
        // its depth.
        Topology_MarkCoplanar(normal, i, vertex);
    }
}

// Handles one m_Group at a time: for each vertex it sums the face normals of that group's
// triangles and stores the normalised sum in their corners. Corners of different groups at the
// same vertex can thus get different normals. Positions come from m_Vertices through the topology
// copy, and m_Vertices' own normals stay as they were.
int32_t MSH_Geometry::Geometry_ComputeNormals()
{
    if (m_Triangles.empty()) return 0;
    Topology topology;
    topology.Topology_Build(*this);
    std::vector<uint8_t> handled(m_Triangles.size(), 0);
    const int32_t triangleCount = Geometry_GetTriangleCount();
    for (int32_t start = 0; start < triangleCount; ++start)
    {
        if (handled[start]) continue;
        const int32_t g = m_Triangles[start].m_Group;
        for (int32_t t = start; t < triangleCount; ++t)
            if (m_Triangles[t].m_Group == g) handled[t] = 1;
        for (int32_t v = 0; v < static_cast<int32_t>(topology.m_Vertices.size()); ++v)
        {
            const Topology::VertexEntry& entry = topology.m_Vertices[v];
            const int32_t* list = topology.m_TrianglePool.data() + entry.triangleFirst;
            // Starting with triangles of other groups marked as visited keeps them out of both the
            // sum and the coplanar search. The marks left by the previous vertex have to be
            // replaced here, since neighbouring vertices share triangles.
            for (int32_t l = 0; l < entry.triangleCount; ++l)
                topology.m_Triangles[list[l]].visited = topology.m_Triangles[list[l]].triangle.m_Group != g;
            MAT_Vector3 sum{0.0f, 0.0f, 0.0f};
            for (int32_t l = 0; l < entry.triangleCount; ++l)
            {
                Topology::TriangleEntry& t = topology.m_Triangles[list[l]];
                if (t.visited) continue;
                t.visited = 1;
                const MAT_Vector3 f = topology.Topology_GetFaceNormal(list[l]);
                topology.Topology_MarkCoplanar(f, l, v);
                sum = sum + f;
            }
            const float squared = sum.Vector3_GetLengthSquared();
            // Opposite faces can cancel out, for example (0,0,1) and (0,0,-1). Such a sum isn't
            // divided by its length; multiplying by its tiny square leaves it at or near zero.
            if (std::fabs(squared) > MAT_kZero)
            {
                const float length = std::sqrt(squared);
                sum = sum * (1.0f / (length <= MAT_kZero ? 1.0f : length));
            }
            else
                sum = sum * squared;
            for (int32_t l = 0; l < entry.triangleCount; ++l)
            {
                MSH_Triangle& t = m_Triangles[list[l]];
                if (t.m_Group != g) continue;
                for (int32_t k = 0; k < 3; ++k)
                    if (t.m_Indices[k] == v) t.m_Corners[k].m_Normal = sum;
            }
        }
    }
    return 3 * triangleCount;
}

// ---- vertex-cache order ----
//
// The choice at each position is the remaining triangle with the most corners in the cache, then the
// smallest sum of the oldest and newest cached numbers, then the earliest place in the list. Only
// triangles that use a cached vertex can have hits; when none has any, the triangle at the position
// itself is the choice. So only the triangles around the (at most n) cached vertices are examined,
// found through a vertex-to-triangle table, and the places are tracked as the exchanges move them.

int32_t MSH_Geometry::Geometry_OptimizeVertexCache(int32_t cacheSize)
{
    if (m_Vertices.empty()) return 0;
    const int32_t vertexCount = Geometry_GetVertexCount();
    const int32_t triangleCount = Geometry_GetTriangleCount();
    std::vector<int32_t> newNumber(static_cast<size_t>(vertexCount), -1);
    std::vector<int32_t> oldNumber(static_cast<size_t>(vertexCount), -1);
    // A cacheSize of 0 or less means no cache: no triangle ever has hits, the triangles keep their
    // order, and the vertices are just renumbered by first use.
    const int32_t n = std::max(cacheSize, 0);
    std::vector<int32_t> cache(static_cast<size_t>(n), -1);
    std::vector<uint8_t> inCache(static_cast<size_t>(vertexCount), 0); // by new number
    int32_t nextNumber = 0;

    // order[p]: the triangle (by its original number) at place p; place[t] its current place.
    std::vector<int32_t> order(static_cast<size_t>(triangleCount)), place(static_cast<size_t>(triangleCount));
    for (int32_t t = 0; t < triangleCount; ++t) order[t] = place[t] = t;

    auto valid = [vertexCount](int32_t v) { return v >= 0 && v < vertexCount; };
    // Remaining triangles per (old) vertex; placed ones are dropped lazily.
    std::vector<int32_t> firstUse(static_cast<size_t>(vertexCount) + 1, 0);
    for (const MSH_Triangle& t : m_Triangles)
        for (int32_t v : t.m_Indices)
            if (valid(v)) ++firstUse[v + 1];
    for (int32_t v = 0; v < vertexCount; ++v) firstUse[v + 1] += firstUse[v];
    std::vector<int32_t> useCount(static_cast<size_t>(vertexCount), 0);
    std::vector<int32_t> uses(static_cast<size_t>(firstUse[vertexCount]));
    // Triangles are visited in ascending order, so a repeated vertex would find t as the last
    // entry and is listed once. firstUse counted both uses, which merely leaves a place in that
    // run unused.
    for (int32_t t = 0; t < triangleCount; ++t)
        for (int32_t v : m_Triangles[t].m_Indices)
            if (valid(v) && (useCount[v] == 0 || uses[firstUse[v] + useCount[v] - 1] != t))
                uses[firstUse[v] + useCount[v]++] = t;
    std::vector<uint8_t> placed(static_cast<size_t>(triangleCount), 0);
    std::vector<int32_t> seen(static_cast<size_t>(triangleCount), -1);
    // The corners in a compact table: the records are large and visited out of order.
    std::vector<int32_t> corners(static_cast<size_t>(triangleCount) * 3);
    for (int32_t t = 0; t < triangleCount; ++t)
        std::copy(m_Triangles[t].m_Indices, m_Triangles[t].m_Indices + 3, corners.begin() + 3 * t);

    // Cached corners with numbers 3, 5 and 9 give hits 3 and sum 12. On equal hits the smaller sum
    // wins, which favours vertices numbered earlier and so closer to leaving the cache. Without
    // hits the sum is -1.
    auto score = [&](int32_t t, int32_t& hits, int32_t& sum)
    {
        hits = 0;
        int32_t lo = 0, hi = 0;
        for (int32_t c = 0; c < 3; ++c)
        {
            const int32_t v = corners[3 * t + c];
            if (!valid(v)) continue;
            const int32_t number = newNumber[v];
            if (number < 0 || !inCache[number]) continue;
            if (hits == 0 || number < lo) lo = number;
            if (hits == 0 || number > hi) hi = number;
            ++hits;
        }
        sum = hits ? lo + hi : -1;
    };

    for (int32_t position = 0; position < triangleCount; ++position)
    {
        // The triangle already at this position is the starting choice, so it stays when no
        // remaining triangle touches the cache.
        int32_t best = order[position];
        int32_t bestHits, bestSum;
        score(best, bestHits, bestSum);
        seen[best] = position;
        for (int32_t slot = 0; slot < n; ++slot)
        {
            const int32_t number = cache[slot];
            if (number < 0) continue;
            const int32_t v = oldNumber[number];
            int32_t* list = uses.data() + firstUse[v];
            int32_t& count = useCount[v];
            for (int32_t i = 0; i < count;)
            {
                const int32_t t = list[i];
                if (placed[t])
                {
                    list[i] = list[--count]; // order within the list does not matter
                    continue;
                }
                ++i;
                // A triangle with several cached corners turns up in several lists; the stamp has
                // it scored once per position.
                if (seen[t] == position) continue;
                seen[t] = position;
                int32_t hits, sum;
                score(t, hits, sum);
                if (hits > bestHits ||
                    (hits == bestHits && (sum < bestSum || (sum == bestSum && place[t] < place[best]))))
                {
                    best = t;
                    bestHits = hits;
                    bestSum = sum;
                }
            }
        }
        // Exchange places with the triangle at this position.
        const int32_t other = order[position];
        const int32_t from = place[best];
        order[from] = other;
        place[other] = from;
        order[position] = best;
        place[best] = position;
        placed[best] = 1;
        // Number the corners and feed the cache.
        for (int32_t c = 0; c < 3; ++c)
        {
            const int32_t v = corners[3 * best + c];
            if (!valid(v)) continue;
            if (newNumber[v] < 0)
            {
                newNumber[v] = nextNumber;
                oldNumber[nextNumber] = v;
                ++nextNumber;
            }
            const int32_t number = newNumber[v];
            // The cache is first in, first out: slot 0 is the oldest, new numbers enter at the
            // end, and a hit doesn't move its entry. With three slots holding 0, 1, 2, adding 3
            // leaves 1, 2, 3 and clears the mark of 0.
            if (n > 0 && !inCache[number])
            {
                if (cache[0] >= 0) inCache[cache[0]] = 0;
                std::move(cache.begin() + 1, cache.end(), cache.begin());
                cache[n - 1] = number;
                inCache[number] = 1;
            }
        }
    }
    // The vertex list in order of first use; places beyond the vertices used keep their records.
    if (nextNumber == vertexCount)
    {
        PermuteInPlace(m_Vertices, oldNumber, vertexCount);
    }
    else
    {
        // With unused vertices oldNumber is no permutation, so a second list is needed. If five
        // vertices serve one triangle (4,2,0), the new list holds old 4, 2, 0, 3, 4, and the
        // triangle becomes (0,1,2).
        std::vector<MSH_Vertex> rewritten(m_Vertices.size());
        for (int32_t k = 0; k < vertexCount; ++k)
            rewritten[k] = m_Vertices[k < nextNumber ? oldNumber[k] : k];
        m_Vertices = std::move(rewritten);
    }
    // Renumber, then move the triangles to their places in place (each cycle of the order once).
    for (MSH_Triangle& t : m_Triangles)
        for (int32_t& v : t.m_Indices)
            if (valid(v)) v = newNumber[v];
    PermuteInPlace(m_Triangles, order, triangleCount);
    return 1;
}
