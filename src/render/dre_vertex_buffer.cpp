#include "render/dre_vertex_buffer.h"

#include "base/os_log.h"
#include "files/mos_stream.h"

#include <cstdio>
#include <cstring>

int32_t DRE_VertexBuffer::s_MaxVertexCount = 1 << 24;
int32_t DRE_TriangleBuffer::s_MaxTriangleCount = 1 << 24;

namespace
{
const MAT_Vector2& Channel(const std::vector<MAT_Vector2>& list, size_t i, const MAT_Vector2& unset)
{
    return i < list.size() ? list[i] : unset;
}

} // namespace

int32_t DRE_VertexBuffer::TextureChannelMapper::TextureChannelMapper_Create(
    int32_t vertexCount, const std::vector<MAT_Vector2>* firstList, int32_t stride, const MAT_Vector2& unset,
    int32_t maximum)
{
    TextureChannelMapper_Clear();
    if (vertexCount <= 0 || !firstList || firstList->empty()) return 0;
    auto list = [&](int32_t v) -> const std::vector<MAT_Vector2>&
    {
        return *reinterpret_cast<const std::vector<MAT_Vector2>*>(
            reinterpret_cast<const uint8_t*>(firstList) + static_cast<size_t>(v) * stride);
    };
    const size_t channels = firstList->size();
    m_Map.assign(channels, -1);
    int32_t next = 0;
    for (size_t c = 0; c < channels; ++c)
    {
        if (MAT_SameBits((*firstList)[c], unset)) continue;
        int32_t number = -1;
        for (size_t e = 0; e < c && number < 0; ++e)
        {
            if (m_Map[e] < 0) continue;
            bool equal = true;
            for (int32_t v = 0; v < vertexCount && equal; ++v)
                equal = MAT_SameBits(Channel(list(v), c, unset), Channel(list(v), e, unset));
            if (equal) number = m_Map[e];
        }
        m_Map[c] = number >= 0 ? number : next++;
    }
    if (next > maximum)
    {
        char text[200];
        std::snprintf(
            text, sizeof text,
            "DRE_VertexBuffer::TextureChannelMapper::TextureChannelMapper_Create() - Number Of Texture "
            "Channels exceeded. Allowed: %d, Actuals: %d",
            static_cast<int>(maximum), static_cast<int>(next));
        MOS_StringT<24, 1> line;
        line = text;
        MOS_LogWriteString(line);
    }
    BuildReverse();
    return 1;
}

int32_t DRE_VertexBuffer::TextureChannelMapper::TextureChannelMapper_Read(MOS_ReadStream& stream)
{
    TextureChannelMapper_Clear();
    int32_t count = 0;
    if (!stream.File_ReadBytes(&count, 4)) return 0;
    // Checked against the bytes left before anything is allocated.
    if (count < 0 || static_cast<uint64_t>(count) * 4 > stream.File_GetBytesLeft()) return 0;
    m_Map.resize(static_cast<size_t>(count));
    if (count && !stream.File_ReadBytes(m_Map.data(), static_cast<uint32_t>(count) * 4))
    {
        m_Map.clear();
        return 0;
    }
    // Render channels are numbered from 0 without gaps, so none reaches the count of mesh channels.
    for (int32_t m : m_Map)
        if (m < -1 || m >= count)
        {
            m_Map.clear();
            return 0;
        }
    BuildReverse();
    return 1;
}

void DRE_VertexBuffer::TextureChannelMapper::TextureChannelMapper_Clear()
{
    m_Map.clear();
    m_Reverse.clear();
    m_Table.clear();
}

int32_t DRE_VertexBuffer::TextureChannelMapper::TextureChannelMapper_GetChannelCount() const
{
    int32_t largest = -1;
    for (int32_t m : m_Map)
        if (m > largest) largest = m;
    return largest + 1;
}

bool DRE_VertexBuffer::TextureChannelMapper::TextureChannelMapper_IsReordering() const
{
    for (size_t i = 0; i < m_Reverse.size(); ++i)
        if (m_Reverse[i] != static_cast<int32_t>(i)) return true;
    return false;
}

void DRE_VertexBuffer::TextureChannelMapper::BuildReverse()
{
    m_Reverse.assign(static_cast<size_t>(TextureChannelMapper_GetChannelCount()), -1);
    for (size_t i = 0; i < m_Map.size(); ++i)
        if (m_Map[i] >= 0 && m_Reverse[m_Map[i]] < 0) m_Reverse[m_Map[i]] = static_cast<int32_t>(i);
    m_Table.assign(m_Map.begin(), m_Map.end());
}

DRE_VertexBuffer::~DRE_VertexBuffer()
{
    Release();
}

void DRE_VertexBuffer::Release()
{
    if (m_Prototype)
        for (int32_t i = 0; i < m_Count; ++i) m_Prototype->Vertex_Destruct(VertexBuffer_GetVertex(i));
    m_Objects.clear();
    m_Count = 0;
}

int32_t DRE_VertexBuffer::VertexBuffer_Resize(const DRE_Vertex* prototype, int32_t n)
{
    if (!prototype || n < 0) return 0;
    if (n > s_MaxVertexCount)
    {
        char text[96];
        std::snprintf(text, sizeof text, "too many vertices in buffer: %d/%d", static_cast<int>(n),
                      static_cast<int>(s_MaxVertexCount));
        MOS_StringT<24, 1> line;
        line = text;
        MOS_LogWriteString(line);
        return 0;
    }
    Release();
    m_Prototype = prototype;
    m_ObjectSize = prototype->Vertex_GetObjectSize();
    m_Objects.assign(static_cast<size_t>(n) * m_ObjectSize + 16, 0);
    for (int32_t i = 0; i < n; ++i) prototype->Vertex_Construct(VertexBuffer_GetVertex(i));
    m_Count = n;
    m_Changed = true;
    return 1;
}

int32_t DRE_VertexBuffer::VertexBuffer_CompactBones(const std::vector<std::u16string>& names,
                                                    std::vector<std::u16string>& used)
{
    used.clear();
    if (m_Count == 0 || !m_Prototype || m_Prototype->Vertex_GetBoneIndexCount() == 0) return 0;
    if (names.size() == 1)
    {
        used = names;
        return 1;
    }
    std::vector<int32_t> position(256, -1);
    for (int32_t i = 0; i < m_Count; ++i)
    {
        DRE_Vertex* v = VertexBuffer_GetVertex(i);
        for (int32_t slot = v->Vertex_GetBoneIndexCount(); slot-- > 0;)
        {
            const uint8_t bone = v->Vertex_GetBoneIndex(slot);
            if (position[bone] < 0)
            {
                position[bone] = static_cast<int32_t>(used.size());
                // A bone beyond the names is listed without a name; the readers keep bones in range.
                used.push_back(bone < names.size() ? names[bone] : std::u16string());
            }
            v->Vertex_SetBoneIndex(slot, static_cast<uint8_t>(position[bone] * 3));
        }
    }
    return static_cast<int32_t>(used.size());
}

size_t DRE_VertexBuffer::VertexBuffer_ExportVertices(std::vector<uint8_t>& out) const
{
    if (!m_Prototype) return 0;
    const size_t stride = static_cast<size_t>(m_Prototype->Vertex_GetDataSize());
    out.resize(stride * m_Count);
    uint8_t* p = out.data();
    for (int32_t i = 0; i < m_Count; ++i)
        p = static_cast<uint8_t*>(
            reinterpret_cast<const DRE_Vertex*>(m_Objects.data() + static_cast<size_t>(i) * m_ObjectSize)
                ->Vertex_ExportData(p));
    return out.size();
}

int32_t DRE_TriangleBuffer::TriangleBuffer_Resize(int32_t n)
{
    if (n < 0 || n > s_MaxTriangleCount) return 0;
    m_Indices.assign(static_cast<size_t>(n) * 3, 0);
    return 1;
}

uint32_t* DRE_TriangleBuffer::TriangleBuffer_GetTriangle(int32_t i)
{
    if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(TriangleBuffer_GetCount())) return nullptr;
    return m_Indices.data() + static_cast<size_t>(i) * 3;
}

void DRE_Geometry::Geometry_CreateBuffers(const DRE_Vertex* prototype, int32_t vertices, int32_t triangles)
{
    m_Vertices = std::make_unique<DRE_VertexBuffer>();
    m_Triangles = std::make_unique<DRE_TriangleBuffer>();
    m_Vertices->VertexBuffer_Resize(prototype, vertices);
    m_Triangles->TriangleBuffer_Resize(triangles);
}
