// Mesh files made part by part in tests: each part a strip of triangles over a row of vertices,
// with its material named as given.
#pragma once

#include "render/mesh/msh_mesh.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace mesh_parts
{
// Vertex i lies at (x0 + i, i % 2, z); triangle t uses vertices t, t + 1 and t + 2 (modulo the count).
inline std::unique_ptr<MSH_Fragment> Part(const char16_t* material, int32_t vertices, int32_t triangles,
                                          float x0 = 0.0f, float z = 0.0f)
{
    auto part = std::make_unique<MSH_Fragment>();
    part->m_Material.m_Properties.Base.m_Value.BaseMaterialName.m_Value = material;
    part->m_Material.m_Properties.m_Base.name = material;
    for (int32_t i = 0; i < vertices; ++i)
    {
        MSH_Vertex v;
        v.m_Position = {x0 + static_cast<float>(i), static_cast<float>(i % 2), z};
        v.m_Normal = {0.0f, 0.0f, 1.0f};
        part->m_Geometry.m_Vertices.push_back(v);
    }
    for (int32_t t = 0; t < triangles && vertices > 0; ++t)
    {
        MSH_Triangle triangle;
        for (int32_t c = 0; c < 3; ++c) triangle.m_Indices[c] = (t + c) % vertices;
        part->m_Geometry.m_Triangles.push_back(triangle);
    }
    return part;
}

// A quad of two triangles over the corners top left, top right, bottom left, bottom right as seen
// from its front (clockwise), with the normal, the tangent along the top edge and texture
// coordinates from 0 at the top left to 1 at the bottom right.
inline std::unique_ptr<MSH_Fragment> QuadPart(const char16_t* material, const MAT_Vector3 (&corners)[4],
                                              const MAT_Vector3& normal)
{
    auto part = std::make_unique<MSH_Fragment>();
    part->m_Material.m_Properties.Base.m_Value.BaseMaterialName.m_Value = material;
    part->m_Material.m_Properties.m_Base.name = material;
    const MAT_Vector3 edge = corners[1] - corners[0];
    const float length = std::sqrt(edge.x * edge.x + edge.y * edge.y + edge.z * edge.z);
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        MSH_Vertex v;
        v.m_Position = corners[i];
        v.m_Normal = normal;
        v.m_Tangent = {edge.x / length, edge.y / length, edge.z / length};
        v.Vertex_SetTextureCoordinate(0, {uv[i][0], uv[i][1]});
        part->m_Geometry.m_Vertices.push_back(v);
    }
    for (const auto& t : {std::array<int32_t, 3>{0, 1, 2}, std::array<int32_t, 3>{2, 1, 3}})
    {
        MSH_Triangle triangle;
        for (int32_t c = 0; c < 3; ++c) triangle.m_Indices[c] = t[size_t(c)];
        part->m_Geometry.m_Triangles.push_back(triangle);
    }
    return part;
}

// A mesh file of the given parts.
template <class... P> void AddParts(MSH_Mesh& file, P&&... parts)
{
    if (!file.m_Fragments) file.m_Fragments = std::make_unique<std::vector<std::unique_ptr<MSH_Fragment>>>();
    (file.m_Fragments->push_back(std::forward<P>(parts)), ...);
}
} // namespace mesh_parts
