// The geometry of one mesh fragment (or a DES mesh's raw geometry): triangles, vertices and the
// texture channel map; reading, corner merging, format choice, clean-up, normals and cache order.
#pragma once

#include "render/dre_vertex_buffer.h"
#include "render/mesh/msh_vertex.h"
#include "render/mesh/msh_vertex_format.h"

#include <string>
#include <vector>

class DRE_Geometry;

// Triangles keep both full corner records and indices into m_Vertices. Changing a corner doesn't
// change the shared vertex, and changing the order of m_Vertices requires renumbering the indices.
class MSH_Geometry
{
public:
    using P1N1T0 = MSH_VertexFormat<false, 0, false>;
    using P1N1T1 = MSH_VertexFormat<false, 1, false>;
    using P1N1T2 = MSH_VertexFormat<false, 2, false>;
    using P1N1TA1T0 = MSH_VertexFormat<true, 0, false>;
    using P1N1TA1T1 = MSH_VertexFormat<true, 1, false>;
    using P1N1TA1T2 = MSH_VertexFormat<true, 2, false>;
    using P1N1T0B4 = MSH_VertexFormat<false, 0, true>;
    using P1N1T1B4 = MSH_VertexFormat<false, 1, true>;
    using P1N1T2B4 = MSH_VertexFormat<false, 2, true>;
    using P1N1TA1T0B4 = MSH_VertexFormat<true, 0, true>;
    using P1N1TA1T1B4 = MSH_VertexFormat<true, 1, true>;
    using P1N1TA1T2B4 = MSH_VertexFormat<true, 2, true>;

    // Adjacency of a geometry, built for the normal computation.
    class Topology
    {
    public:
        // neighbourFirst and triangleFirst are offsets into m_NeighbourPool and m_TrianglePool,
        // and the counts give the length of each run.
        struct VertexEntry
        {
            MSH_Vertex vertex;
            int32_t neighbourCount = 0, neighbourFirst = 0;
            int32_t triangleCount = 0, triangleFirst = 0;
        };
        // edges[e] and neighbours[e] belong to the side from corner e to corner (e + 1) % 3. A
        // neighbour of -1 means no other triangle was matched there. visited is scratch space,
        // reset for each vertex and group while normals are computed.
        struct TriangleEntry
        {
            MSH_Triangle triangle;
            int32_t edges[3] = {-1, -1, -1};
            int32_t neighbours[3] = {-1, -1, -1};
            int32_t visited = 0;
        };
        // count is the number of distinct triangles found on the edge, and vertices keeps the
        // direction of the triangle that created it.
        struct Edge
        {
            int32_t count = 0;
            int32_t vertices[2] = {-1, -1};
        };

        void Topology_Build(const MSH_Geometry& geometry);
        void Topology_BuildEdges();
        void Topology_BuildVertexNeighbours();
        void Topology_BuildVertexTriangles();
        void Topology_MarkCoplanar(const MAT_Vector3& normal, int32_t fanPosition, int32_t vertex);
        MAT_Vector3 Topology_GetFaceNormal(int32_t triangle) const;

        // Entries stand at the same places as in the source geometry, so a vertex or triangle
        // number is valid in both.
        std::vector<VertexEntry> m_Vertices;
        std::vector<TriangleEntry> m_Triangles;
        std::vector<Edge> m_Edges;
        // Both pools hold the runs of all vertices back to back; they are valid only with the
        // offsets from the same build.
        std::vector<int32_t> m_NeighbourPool;
        std::vector<int32_t> m_TrianglePool;
    };

    int32_t Geometry_Read(MOS_ReadStream& stream, int32_t fileVersion);
    void Geometry_BuildVertices();
    void Geometry_MapTextureChannels(int32_t apply);
    const DRE_Vertex* Vertices_DetermineVertexFormat() const;
    void Geometry_FillRenderGeometry(DRE_Geometry* geometry, const std::vector<std::u16string>& boneNames,
                                     std::vector<std::u16string>& usedBones) const;

    int32_t Geometry_CleanUp(uint32_t flags);
    int32_t Geometry_SnapPositions(float step);
    int32_t Geometry_RemoveDegenerateTriangles();
    int32_t Geometry_ComputeNormals();
    int32_t Geometry_OptimizeVertexCache(int32_t cacheSize);

    int32_t Geometry_GetTriangleCount() const { return static_cast<int32_t>(m_Triangles.size()); }
    int32_t Geometry_GetVertexCount() const { return static_cast<int32_t>(m_Vertices.size()); }
    // The largest bone index of any influence, -1 without influences.
    int32_t Geometry_GetLargestBone() const;

    std::vector<MSH_Triangle> m_Triangles;
    std::vector<MSH_Vertex> m_Vertices;
    // Describes the coordinate lists in m_Vertices; when it is empty, the format choice counts the
    // set coordinates itself.
    DRE_VertexBuffer::TextureChannelMapper m_Channels;
};
