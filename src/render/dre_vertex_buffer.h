// The geometry resources: a vertex buffer (vertex objects of one format, stepped through at the
// prototype's object size, with its texture channel map, bone compaction and packed export), a
// triangle buffer (three 32-bit vertex indices per triangle), the geometry that pairs them under
// one name, and the device-independent vertex declaration. None of them locks: a buffer belongs to
// the thread that renders.
#pragma once

#include "base/mat_vector.h"
#include "render/dre_resource.h"
#include "render/dre_vertex.h"
#include "runtime/rtti_instance_count.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MOS_ReadStream;
class MOS_WriteStream;
struct GEO_Box;

// The capacity a growing array takes for needed elements: first max(first, needed), then
// doubling, from 1,000,000 on in steps of 1,000,000.
int64_t DRE_GrowCapacity(int64_t capacity, int64_t needed, int64_t first);

class DRE_VertexBuffer : public DRE_Resource
{
    RTTI_DECLARE_CLASS(DRE_VertexBuffer)

public:
    // Mesh texture channel i is drawn from render channel m(i), -1 when unused.
    class TextureChannelMapper
    {
    public:
        // The most texture channels a mesh vertex holds (its channel count is a signed byte).
        static constexpr int32_t kMaxSourceChannels = 127;

        // Builds the map from the texture lists of vertexCount records lying stride bytes apart; each
        // list is a std::vector<MAT_Vector2>. A vertex with fewer channels than the first reads the
        // missing ones as unset. 1 when a map was made.
        int32_t TextureChannelMapper_Create(int32_t vertexCount, const std::vector<MAT_Vector2>* firstList,
                                            int32_t stride, const MAT_Vector2& unset, int32_t maximum);
        // A 32-bit count and that many signed entries. 1 read, 0 failed or malformed.
        int32_t TextureChannelMapper_Read(MOS_ReadStream& stream);
        // The form that the reader reads.
        void TextureChannelMapper_Write(MOS_WriteStream& stream) const;
        // Rebuilds the inverse map and the float table from the map.
        void TextureChannelMapper_Update();
        void TextureChannelMapper_Clear();
        bool TextureChannelMapper_IsEmpty() const { return m_Map.empty(); }
        bool TextureChannelMapper_HasEntries() const { return !m_Map.empty(); }
        int32_t TextureChannelMapper_GetTargetCount() const;
        bool TextureChannelMapper_IsRemapping() const;
        // The render channel of a mesh channel; a channel outside the map or unused answers itself.
        float TextureChannelMapper_GetTargetChannel(int32_t channel) const
        {
            if (static_cast<uint32_t>(channel) < m_Table.size() && m_Table[channel] >= 0.0f)
                return m_Table[channel];
            return static_cast<float>(channel);
        }
        const std::vector<int32_t>& TextureChannelMapper_GetInverseMap() const { return m_Inverse; }
        const std::vector<int32_t>& TextureChannelMapper_GetMap() const { return m_Map; }
        const std::vector<float>& TextureChannelMapper_GetTable() const { return m_Table; }

    private:
        std::vector<int32_t> m_Map;
        std::vector<int32_t> m_Inverse;
        std::vector<float> m_Table;
    };

    explicit DRE_VertexBuffer(const MOS_StringT<24, 1>& name);
    ~DRE_VertexBuffer() override;

    // n vertex objects of the prototype's class. The buffer is emptied first; 0 with a null
    // prototype, a negative count or above the manager's vertex limit (the buffer stays empty).
    int32_t VertexBuffer_Resize(const DRE_Vertex* prototype, int32_t n);
    // Index 0: the stored format; 1: the format exported for the device. 1 when the format changed.
    int32_t VertexBuffer_SetVertex(int32_t index, const DRE_Vertex* vertex);
    virtual void VertexBuffer_OnVertexChanged(int32_t index) { (void)index; }
    // Destroys every vertex and returns to the empty state.
    virtual void VertexBuffer_Clear();

    int32_t VertexBuffer_GetCount() const { return m_Count; }
    int64_t VertexBuffer_GetCapacity() const { return static_cast<int64_t>(m_Objects.capacity()); }
    const DRE_Vertex* VertexBuffer_GetPrototype() const { return m_Prototypes[0]; }
    // The export format: the export prototype, else the stored one.
    const DRE_Vertex* VertexBuffer_GetExportPrototype() const
    {
        return m_Prototypes[1] ? m_Prototypes[1] : m_Prototypes[0];
    }
    DRE_Vertex* VertexBuffer_GetVertex(int32_t i)
    {
        return reinterpret_cast<DRE_Vertex*>(m_Objects.data() + static_cast<size_t>(i) * m_ObjectSize);
    }
    const DRE_Vertex* VertexBuffer_GetVertex(int32_t i) const
    {
        return reinterpret_cast<const DRE_Vertex*>(m_Objects.data() + static_cast<size_t>(i) * m_ObjectSize);
    }
    // Renumbers bone slots to palette positions (times 3) and lists the names in use; answers their
    // count. A bone index outside the names or more bones than the palette holds reject the bones
    // (logged; nothing is changed, 0).
    int32_t VertexBuffer_CompactBones(const std::vector<std::u16string>& names,
                                      std::vector<std::u16string>& used);
    void VertexBuffer_SetTextureChannelMapper(const TextureChannelMapper& map)
    {
        if (&map != &m_Channels) m_Channels = map;
    }
    const TextureChannelMapper& VertexBuffer_GetTextureChannels() const { return m_Channels; }
    // Bytes of all vertices in the export format.
    int64_t VertexBuffer_GetExportSize() const;
    // Packed data of every vertex in the export format, converted when it differs from the stored
    // one; answers the bytes written.
    uint32_t VertexBuffer_ExportVertices(void* destination) const;
    size_t VertexBuffer_ExportVertices(std::vector<uint8_t>& out) const;
    // Extends the box by every position; 1 when it did.
    int32_t VertexBuffer_GetBoundingBox(GEO_Box& box, int32_t reset) const;
    bool VertexBuffer_IsChanged() const { return (m_ResourceState & RESOURCE_MODIFIED) != 0; }

    // The most distinct bones of one buffer: the palette the bones are uploaded into.
    static constexpr int32_t kMaxPaletteBones = 64;

private:
    void LogLimit(int32_t level, const char* text);
    std::vector<uint8_t> m_Objects;
    const DRE_Vertex* m_Prototypes[2] = {&DRE_Vertex::GetStaticBase(), nullptr};
    int32_t m_Count = 0;
    int32_t m_ObjectSize = 0;
    TextureChannelMapper m_Channels;
};

class DRE_TriangleBuffer : public DRE_Resource
{
    RTTI_DECLARE_CLASS(DRE_TriangleBuffer)

public:
    explicit DRE_TriangleBuffer(const MOS_StringT<24, 1>& name);
    ~DRE_TriangleBuffer() override;

    // n triangles, the first ones kept. Above the manager's triangle limit it is logged and done
    // all the same; 0 only for a negative count or more bytes than a buffer can hold.
    int32_t TriangleBuffer_Resize(int32_t n);
    int32_t TriangleBuffer_GetCount() const { return m_Count; }
    int64_t TriangleBuffer_GetCapacity() const { return static_cast<int64_t>(m_Indices.capacity() / 3); }
    // Null when i is outside the buffer.
    uint32_t* TriangleBuffer_GetTriangle(int32_t i);
    const uint32_t* TriangleBuffer_GetData() const { return m_Indices.data(); }
    void TriangleBuffer_SetChanged() { m_ResourceState |= RESOURCE_MODIFIED; }
    bool TriangleBuffer_IsChanged() const { return (m_ResourceState & RESOURCE_MODIFIED) != 0; }

private:
    std::vector<uint32_t> m_Indices;
    int32_t m_Count = 0;
};

class DRE_Geometry : public DRE_Resource
{
    RTTI_DECLARE_CLASS(DRE_Geometry)

public:
    explicit DRE_Geometry(const MOS_StringT<24, 1>& name);
    ~DRE_Geometry() override;

    // Vertices and triangles present.
    int32_t Resource_IsReady() override;

    // Sizes both buffers, asking the managing manager for them first: by the geometry's name when
    // the geometry is shared by name, else buffers of its own. 1 when both were sized.
    int32_t Geometry_Resize(const DRE_Vertex* prototype, int32_t vertices, int32_t triangles);
    void Geometry_SetModified(int32_t triangles, int32_t vertices);
    int32_t Geometry_GetBoundingBox(GEO_Box& box, int32_t reset) const;
    DRE_VertexBuffer* Geometry_GetVertexBuffer() const { return m_Vertices.Get(); }
    DRE_TriangleBuffer* Geometry_GetTriangleBuffer() const { return m_Triangles.Get(); }
    // Null without a vertex buffer or outside it.
    DRE_Vertex* Geometry_GetVertex(int32_t i) const;

private:
    RTTI_Reference<DRE_VertexBuffer> m_Vertices;
    RTTI_Reference<DRE_TriangleBuffer> m_Triangles;
};

// The format of vertices as the device reads them; the device's form builds its input elements.
class DRE_VertexDeclaration : public DRE_Resource, private RTTI_InstanceCount<DRE_VertexDeclaration>
{
    RTTI_DECLARE_CLASS(DRE_VertexDeclaration)

public:
    explicit DRE_VertexDeclaration(const MOS_StringT<24, 1>& name);
    ~DRE_VertexDeclaration() override;

    int32_t Resource_Prepare() override { return 0; }
    int32_t Resource_ReleaseDeviceObjects() override { return 0; }
    // 1 when the stored format code changed.
    virtual int32_t VertexDeclaration_SetVertex(const DRE_Vertex* vertex);
    int64_t VertexDeclaration_GetFormatCode() const { return m_FormatCode; }

protected:
    int64_t m_FormatCode = -1;
};
