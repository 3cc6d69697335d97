// CPU side of a vertex buffer: an array of vertex objects of one format (stepped through at the
// prototype's object size), the texture channel map, bone compaction and packed export.
#pragma once

#include "base/mat_vector.h"
#include "render/dre_vertex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MOS_ReadStream;

class DRE_VertexBuffer
{
public:
    // Mesh texture channel i is drawn from render channel m(i), -1 when unused.
    class TextureChannelMapper
    {
    public:
        // Builds the map from the texture lists of vertexCount records lying stride bytes apart; each
        // list is a std::vector<MAT_Vector2>. 1 when a map was made.
        int32_t TextureChannelMapper_Create(int32_t vertexCount, const std::vector<MAT_Vector2>* firstList,
                                            int32_t stride, const MAT_Vector2& unset, int32_t maximum);
        // A 32-bit count and that many signed entries. 1 read, 0 failed or malformed.
        int32_t TextureChannelMapper_Read(MOS_ReadStream& stream);
        void TextureChannelMapper_Clear();
        bool TextureChannelMapper_IsEmpty() const { return m_Map.empty(); }
        int32_t TextureChannelMapper_GetChannelCount() const;
        bool TextureChannelMapper_IsReordering() const;
        const std::vector<int32_t>& TextureChannelMapper_GetReverse() const { return m_Reverse; }
        const std::vector<int32_t>& TextureChannelMapper_GetMap() const { return m_Map; }

    private:
        void BuildReverse();
        std::vector<int32_t> m_Map;
        std::vector<int32_t> m_Reverse;
        std::vector<float> m_Table;
    };

    DRE_VertexBuffer() = default;
    ~DRE_VertexBuffer();
    DRE_VertexBuffer(const DRE_VertexBuffer&) = delete;
    DRE_VertexBuffer& operator=(const DRE_VertexBuffer&) = delete;

    // n vertex objects of the prototype's class; 0 with a null prototype or above the vertex limit.
    int32_t VertexBuffer_Resize(const DRE_Vertex* prototype, int32_t n);
    int32_t VertexBuffer_GetCount() const { return m_Count; }
    const DRE_Vertex* VertexBuffer_GetPrototype() const { return m_Prototype; }
    DRE_Vertex* VertexBuffer_GetVertex(int32_t i)
    {
        return reinterpret_cast<DRE_Vertex*>(m_Objects.data() + static_cast<size_t>(i) * m_ObjectSize);
    }
    // Renumbers bone slots to palette positions (times 3) and lists the names in use.
    int32_t VertexBuffer_CompactBones(const std::vector<std::u16string>& names,
                                      std::vector<std::u16string>& used);
    void VertexBuffer_SetTextureChannels(const TextureChannelMapper& map) { m_Channels = map; }
    const TextureChannelMapper& VertexBuffer_GetTextureChannels() const { return m_Channels; }
    // Packed data of every vertex in the buffer's own format; answers the bytes written.
    size_t VertexBuffer_ExportVertices(std::vector<uint8_t>& out) const;
    bool VertexBuffer_IsChanged() const { return m_Changed; }

    // The device's largest vertex count.
    static int32_t s_MaxVertexCount;

private:
    void Release();
    std::vector<uint8_t> m_Objects;
    const DRE_Vertex* m_Prototype = nullptr;
    int32_t m_Count = 0;
    int32_t m_ObjectSize = 0;
    bool m_Changed = false;
    TextureChannelMapper m_Channels;
};

class DRE_TriangleBuffer
{
public:
    int32_t TriangleBuffer_Resize(int32_t n);
    int32_t TriangleBuffer_GetCount() const { return static_cast<int32_t>(m_Indices.size() / 3); }
    // Null when i is outside the buffer.
    uint32_t* TriangleBuffer_GetTriangle(int32_t i);
    void TriangleBuffer_SetChanged() { m_Changed = true; }
    bool TriangleBuffer_IsChanged() const { return m_Changed; }

    static int32_t s_MaxTriangleCount;

private:
    std::vector<uint32_t> m_Indices;
    bool m_Changed = false;
};

class DRE_Geometry
{
public:
    // Replaces both buffers with empty ones.
    void Geometry_CreateBuffers(const DRE_Vertex* prototype, int32_t vertices, int32_t triangles);
    DRE_VertexBuffer* Geometry_GetVertexBuffer() { return m_Vertices.get(); }
    DRE_TriangleBuffer* Geometry_GetTriangleBuffer() { return m_Triangles.get(); }

private:
    std::unique_ptr<DRE_VertexBuffer> m_Vertices;
    std::unique_ptr<DRE_TriangleBuffer> m_Triangles;
};
