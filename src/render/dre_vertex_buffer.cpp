/*
 * Holds the vertices and triangle indices of a geometry and turns the vertices into packed bytes
 * for export. A vertex buffer stores complete vertex objects of one format side by side in a byte
 * vector, so it builds and destroys them by hand through its prototype. Export chains the packed
 * data directly when the formats match and otherwise follows a copy plan made once for all
 * vertices. A geometry fetches its two buffers from the resource manager when first resized.
 * Texture channel mapping and bone compaction reduce mesh data to the channels and bones in use.
 */
#include "render/dre_vertex_buffer.h"

#include "base/geo_box.h"
#include "base/mos_terminate.h"
#include "base/os_log.h"
#include "files/mos_stream.h"
#include "render/dre_resource_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

RTTI_DEFINE_CLASS(DRE_VertexBuffer, "DRE_VertexBuffer", DRE_Resource)
RTTI_DEFINE_CLASS(DRE_TriangleBuffer, "DRE_TriangleBuffer", DRE_Resource)
RTTI_DEFINE_CLASS(DRE_Geometry, "DRE_Geometry", DRE_Resource)
RTTI_DEFINE_CLASS(DRE_VertexDeclaration, "DRE_VertexDeclaration", DRE_Resource)

namespace
{
// The limits of a buffer that no manager holds: those of the device-independent manager.
constexpr int32_t kGeometryDefaultLimit = 16384;
constexpr int64_t kGeometryMaxBytes = std::numeric_limits<int32_t>::max();

void GeometryLog(DRE_Resource* resource, int32_t level, const char* method, const std::string& text)
{
    resource->GetClass()->Class_LogIfEnabled(level, method, text.c_str());
}

// A vertex with a shorter list counts as unset in the missing channels, so lists of different
// lengths can be compared. The answer refers to one of the arguments.
const MAT_Vector2& Channel(const std::vector<MAT_Vector2>& list, size_t i, const MAT_Vector2& unset)
{
    return i < list.size() ? list[i] : unset;
}

} // namespace

// Gives texture channels that are bit-equal in all vertices one common number, and unset channels
// -1. Channels A, A, unset, B produce the map {0, 0, -1, 1}. Answers 0 with an empty mapper when
// there are no vertices or no channels.
int32_t DRE_VertexBuffer::TextureChannelMapper::TextureChannelMapper_Create(
    int32_t vertexCount, const std::vector<MAT_Vector2>* firstList, int32_t stride, const MAT_Vector2& unset,
    int32_t maximum)
{
    TextureChannelMapper_Clear();
    if (vertexCount <= 0 || !firstList || firstList->empty()) return 0;
    // The lists sit inside larger vertex records, so stride is the distance in bytes between them:
    // with 64, the list of vertex 2 starts 128 bytes after the first.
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
        // The first vertex alone decides how many channels there are and which of them count as
        // unset.
        if (MAT_SameBits((*firstList)[c], unset)) continue;
        int32_t number = -1;
        // Only earlier channels are compared, and the search ends at the first match, so a number
        // is fixed before a later channel can share it.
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
    // Exceeding the maximum is only reported; the map keeps all its channels and the call still
    // answers 1.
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
    TextureChannelMapper_Update();
    return 1;
}

// Restores what TextureChannelMapper_Write stored. A failure at any point leaves the mapper empty,
// so a half-read map is never used.
int32_t DRE_VertexBuffer::TextureChannelMapper::TextureChannelMapper_Read(MOS_ReadStream& stream)
{
    TextureChannelMapper_Clear();
    int32_t count = 0;
    if (!stream.File_ReadBytes(&count, 4)) return 0;
    // Checked against the bytes left and the channels of a vertex before anything is allocated.
    if (count < 0 || count > kMaxSourceChannels ||
        static_cast<uint64_t>(count) * 4 > stream.File_GetBytesLeft())
        return 0;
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
    TextureChannelMapper_Update();
    return 1;
}

void DRE_VertexBuffer::TextureChannelMapper::TextureChannelMapper_Write(MOS_WriteStream& stream) const
{
    // The count comes first, then one 32-bit value per channel; -1 goes out as 0xFFFFFFFF and
    // reads back as -1. The inverse and the table are left out because they are rebuilt after
    // reading.
    stream.File_WriteU32(static_cast<uint32_t>(m_Map.size()));
    for (int32_t m : m_Map) stream.File_WriteU32(static_cast<uint32_t>(m));
}

void DRE_VertexBuffer::TextureChannelMapper::TextureChannelMapper_Clear()
{
    m_Map.clear();
    m_Inverse.clear();
    m_Table.clear();
}

int32_t DRE_VertexBuffer::TextureChannelMapper::TextureChannelMapper_GetTargetCount() const
{
    // Starting at -1 makes an empty map, or one with only unset channels, answer 0.
    int32_t largest = -1;
    for (int32_t m : m_Map)
        if (m > largest) largest = m;
    return largest + 1;
}

bool DRE_VertexBuffer::TextureChannelMapper::TextureChannelMapper_IsRemapping() const
{
    // Looks at the inverse, so a repeated channel at the end is no remapping: {0, 1, 0} has the
    // inverse {0, 1} and answers false, while {-1, 0} has {1} and answers true.
    for (size_t i = 0; i < m_Inverse.size(); ++i)
        if (m_Inverse[i] != static_cast<int32_t>(i)) return true;
    return false;
}

// Must run after each change of m_Map. The inverse names the first mesh channel behind each render
// channel: {0, 0, -1, 1} gives {0, 3}.
void DRE_VertexBuffer::TextureChannelMapper::TextureChannelMapper_Update()
{
    m_Inverse.assign(static_cast<size_t>(TextureChannelMapper_GetTargetCount()), -1);
    for (size_t i = 0; i < m_Map.size(); ++i)
        if (m_Map[i] >= 0 && m_Inverse[m_Map[i]] < 0) m_Inverse[m_Map[i]] = static_cast<int32_t>(i);
    m_Table.assign(m_Map.begin(), m_Map.end());
}

// An empty buffer gets the larger of needed and first. Otherwise capacity doubles below 1000000
// and then grows by 1000000 a step: from 16 with 100 needed it goes 32, 64, 128.
int64_t DRE_GrowCapacity(int64_t capacity, int64_t needed, int64_t first)
{
    if (needed <= capacity) return capacity;
    if (capacity <= 0) return needed > first ? needed : first;
    while (capacity < needed) capacity = capacity < 1000000 ? capacity * 2 : capacity + 1000000;
    return capacity;
}

DRE_VertexBuffer::DRE_VertexBuffer(const MOS_StringT<24, 1>& name) : DRE_Resource(name)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DRE_VertexBuffer::~DRE_VertexBuffer()
{
    // The vertices live in plain bytes, so freeing the vector would not run their destructors;
    // this call does.
    DRE_VertexBuffer::VertexBuffer_Clear();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void DRE_VertexBuffer::VertexBuffer_Clear()
{
    // The objects must be destroyed while their memory and m_Count still stand, hence before the
    // lines below.
    if (m_Prototypes[0])
        for (int32_t i = 0; i < m_Count; ++i) m_Prototypes[0]->Vertex_DestroyAt(VertexBuffer_GetVertex(i));
    // Swapping with an empty vector gives the memory back, which clear() alone would not.
    std::vector<uint8_t>().swap(m_Objects);
    m_Count = 0;
    m_ObjectSize = 0;
    VertexBuffer_SetVertex(0, &DRE_Vertex::GetStaticBase());
    m_ResourceState |= RESOURCE_MODIFIED;
}

int32_t DRE_VertexBuffer::VertexBuffer_SetVertex(int32_t index, const DRE_Vertex* vertex)
{
    if (static_cast<uint32_t>(index) > 1 || !vertex) return 0;
    const DRE_Vertex* old = m_Prototypes[index];
    // Keeps the shared prototype, not the vertex passed in, so the caller may discard that one.
    // The result is 1 only when the format changed; bad arguments and an equal format both answer
    // 0.
    m_Prototypes[index] = vertex->Vertex_GetPrototype();
    if (old && old->Vertex_GetFormat() == vertex->Vertex_GetFormat()) return 0;
    m_ResourceState |= RESOURCE_MODIFIED;
    VertexBuffer_OnVertexChanged(index);
    return 1;
}

int32_t DRE_VertexBuffer::VertexBuffer_Resize(const DRE_Vertex* prototype, int32_t n)
{
    static const char* const kMethod = "DRE_VertexBuffer::VertexBuffer_Resize";
    if (!prototype) return 0;
    // Old vertices are not carried over, and any failure from here on leaves the buffer empty. The
    // prototype must not be a vertex stored in this buffer, as it would be destroyed here before
    // its use.
    VertexBuffer_Clear();
    if (n < 0) return 0;
    DRE_ResourceManager* manager = Resource_GetResourceManager();
    const int32_t maximum = manager ? manager->ResourceManager_GetMaxVertices() : kGeometryDefaultLimit;
    if (n > maximum)
    {
        GeometryLog(this, RTTI_Class::LOG_INFO, kMethod,
                    "too many vertices in buffer: " + std::to_string(n) + "/" + std::to_string(maximum));
        return 0;
    }
    const int32_t size = prototype->Vertex_GetObjectSize();
    // Multiplied in 64 bits so that a large product is caught by the test below instead of
    // wrapping.
    const int64_t bytes = static_cast<int64_t>(size) * n;
    if (bytes > kGeometryMaxBytes)
    {
        GeometryLog(this, RTTI_Class::LOG_ERROR, kMethod, "vertex data too large: " + std::to_string(bytes));
        return 0;
    }
    // The memory was just released, so growth starts from 0 with at least 200 bytes: 3 vertices of
    // 40 bytes reserve 200, not 120.
    m_Objects.reserve(static_cast<size_t>(DRE_GrowCapacity(0, bytes, 200)));
    m_Objects.resize(static_cast<size_t>(bytes));
    m_ObjectSize = size;
    // The count is set only after all vertices are built, and the format last, so
    // VertexBuffer_OnVertexChanged runs on a filled buffer.
    for (int32_t i = 0; i < n; ++i) prototype->Vertex_ConstructAt(VertexBuffer_GetVertex(i));
    m_Count = n;
    VertexBuffer_SetVertex(0, prototype);
    return 1;
}

// Renumbers the bones in order of first use and stores each number times 3. Bones met as 5, 2, 5
// become 0, 3, 0 and used holds the names of 5 and 2. Running it again would take the stored
// values for bone numbers, so it belongs once after the vertices are filled. Answers the number of
// used bones, or 0 if nothing was done.
int32_t DRE_VertexBuffer::VertexBuffer_CompactBones(const std::vector<std::u16string>& names,
                                                    std::vector<std::u16string>& used)
{
    static const char* const kMethod = "DRE_VertexBuffer::VertexBuffer_CompactBones";
    used.clear();
    const DRE_Vertex* prototype = m_Prototypes[0];
    if (m_Count == 0 || !prototype || prototype->Vertex_GetBoneIndexCount() == 0) return 0;
    // With a single name the stored indices are neither checked nor changed.
    if (names.size() == 1)
    {
        used = names;
        return 1;
    }
    if (names.empty()) return 0;
    // The bone indices come from mesh data: every one must name a bone, and the distinct bones must
    // fit the palette, before any slot is rewritten.
    std::vector<int32_t> position(256, -1);
    int32_t distinct = 0;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        const DRE_Vertex* v = VertexBuffer_GetVertex(i);
        // Slots are visited from last to first; the same direction in the pass below decides the
        // order of the used names.
        for (int32_t slot = v->Vertex_GetBoneIndexCount(); slot-- > 0;)
        {
            const uint8_t bone = v->Vertex_GetBoneIndex(slot);
            if (bone >= names.size())
            {
                GeometryLog(this, RTTI_Class::LOG_ERROR, kMethod,
                            "bone index " + std::to_string(bone) + " outside the " +
                                std::to_string(names.size()) + " bone names");
                return 0;
            }
            if (position[bone] < 0) position[bone] = distinct++;
        }
    }
    if (distinct > kMaxPaletteBones)
    {
        GeometryLog(this, RTTI_Class::LOG_ERROR, kMethod,
                    "too many bones: " + std::to_string(distinct) + "/" + std::to_string(kMaxPaletteBones));
        return 0;
    }
    // Forgets the numbers of the counting pass, so that -1 again means a bone not yet added to
    // used.
    std::fill(position.begin(), position.end(), -1);
    for (int32_t i = 0; i < m_Count; ++i)
    {
        DRE_Vertex* v = VertexBuffer_GetVertex(i);
        for (int32_t slot = v->Vertex_GetBoneIndexCount(); slot-- > 0;)
        {
            const uint8_t bone = v->Vertex_GetBoneIndex(slot);
            if (position[bone] < 0)
            {
                position[bone] = static_cast<int32_t>(used.size());
                used.push_back(names[bone]);
            }
            v->Vertex_SetBoneIndex(slot, static_cast<uint8_t>(position[bone] * 3));
        }
    }
    return static_cast<int32_t>(used.size());
}

int64_t DRE_VertexBuffer::VertexBuffer_GetExportSize() const
{
    return static_cast<int64_t>(m_Count) * VertexBuffer_GetExportPrototype()->Vertex_GetDataSize();
}

// The destination must have room for VertexBuffer_GetExportSize() bytes. Answers the number of
// bytes written.
uint32_t DRE_VertexBuffer::VertexBuffer_ExportVertices(void* destination) const
{
    const DRE_Vertex* exported = VertexBuffer_GetExportPrototype();
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (exported->Vertex_GetFormat() == m_Prototypes[0]->Vertex_GetFormat())
    {
        for (int32_t i = 0; i < m_Count; ++i)
            out = static_cast<uint8_t*>(VertexBuffer_GetVertex(i)->Vertex_WriteData(out));
        return static_cast<uint32_t>(out - static_cast<uint8_t*>(destination));
    }
    // This bound keeps the conversion vertex inside the reserve. Its packed data is smaller still,
    // so the 256 entries of origin and runs are enough even if each byte became a run.
    if (exported->Vertex_GetObjectSize() > 255)
        MOS_Terminate("DRE_VertexBuffer::VertexBuffer_ExportVertices()",
                      "vertex size exceeds local memory reserve -> increase it!");
    alignas(16) uint8_t reserve[256];
    DRE_Vertex* conversion = exported->Vertex_ConstructAt(reserve);
    conversion->Vertex_ResetComponents();
    // Assigning a stored vertex to the conversion vertex copies, for each exported component, the
    // sets both formats carry; every other byte keeps its reset value. The same bytes move for
    // every vertex, so the copy is planned once as runs of bytes from the stored data or the reset.
    const DRE_Vertex* stored = m_Prototypes[0];
    const int32_t size = exported->Vertex_GetDataSize();
    int16_t origin[256];
    // -1 marks a byte that comes from the reset vertex; the loop below overwrites it where the
    // stored format has a source.
    for (int32_t b = 0; b < size; ++b) origin[b] = -1;
    int32_t types[DRE_Vertex::C_NUMOF];
    const int32_t typeCount = conversion->Vertex_GetLayoutOrder(types);
    for (int32_t i = 0; i < typeCount; ++i)
    {
        const int32_t t = types[i];
        const int32_t sets = std::min(conversion->Vertex_GetCount(t), stored->Vertex_GetCount(t));
        for (int32_t set = 0; set < sets; ++set)
        {
            const int32_t to = conversion->Vertex_GetComponentOffset(t, set);
            const int32_t from = stored->Vertex_GetComponentOffset(t, set);
            for (int32_t k = 0; k < DRE_Vertex::GetElementSize(t) && to + k < size; ++k)
                origin[to + k] = static_cast<int16_t>(from + k);
        }
    }
    struct Run
    {
        int32_t to, from, bytes; // from < 0: out of the reset vertex
    };
    Run runs[256];
    int32_t runCount = 0;
    for (int32_t b = 0; b < size; ++b)
    {
        Run* last = runCount ? &runs[runCount - 1] : nullptr;
        const bool fromReset = origin[b] < 0;
        // Reset bytes join freely, since they are read from the offset they are written to; data
        // bytes join only if the source continues too. Exporting position and texture from
        // position, normal, texture gives {0, 0, 12} and {12, 24, 8}.
        if (last && (last->from < 0) == fromReset && (fromReset || origin[b] == last->from + last->bytes))
            ++last->bytes;
        else
            runs[runCount++] = {b, fromReset ? -1 : origin[b], 1};
    }
    const uint8_t* reset = conversion->Vertex_GetDataPointer();
    const uint8_t* objects = m_Objects.data();
    // Distance from the start of a vertex object to its packed data. All objects share one format,
    // so the first one answers for all; an empty buffer has none to ask.
    const ptrdiff_t dataOffset = m_Count ? VertexBuffer_GetVertex(0)->Vertex_GetDataPointer() -
                                               reinterpret_cast<const uint8_t*>(objects)
                                         : 0;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        const uint8_t* source = objects + static_cast<size_t>(i) * m_ObjectSize + dataOffset;
        for (int32_t r = 0; r < runCount; ++r)
            std::memcpy(out + runs[r].to, runs[r].from < 0 ? reset + runs[r].to : source + runs[r].from,
                        static_cast<size_t>(runs[r].bytes));
        out += size;
    }
    exported->Vertex_DestroyAt(conversion);
    return static_cast<uint32_t>(out - static_cast<uint8_t*>(destination));
}

size_t DRE_VertexBuffer::VertexBuffer_ExportVertices(std::vector<uint8_t>& out) const
{
    out.resize(static_cast<size_t>(VertexBuffer_GetExportSize()));
    // An empty result returns early, so no pointer from an empty vector is passed on.
    return out.empty() ? 0 : VertexBuffer_ExportVertices(out.data());
}

int32_t DRE_VertexBuffer::VertexBuffer_GetBoundingBox(GEO_Box& box, int32_t reset) const
{
    // With no vertices or no positions the box stays untouched, even if a reset was asked for. A
    // reset of 0 lets a caller gather several buffers in one box.
    if (m_Count == 0 || !(m_Prototypes[0]->Vertex_GetMask() & (1u << DRE_Vertex::C_POSITION))) return 0;
    if (reset) box.Box_SetEmpty();
    for (int32_t i = 0; i < m_Count; ++i)
        box.Box_ExtendByPoint(VertexBuffer_GetVertex(i)->Vertex_GetPosition());
    return 1;
}

DRE_TriangleBuffer::DRE_TriangleBuffer(const MOS_StringT<24, 1>& name) : DRE_Resource(name)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DRE_TriangleBuffer::~DRE_TriangleBuffer()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t DRE_TriangleBuffer::TriangleBuffer_Resize(int32_t n)
{
    static const char* const kMethod = "DRE_TriangleBuffer::TriangleBuffer_Resize";
    if (n < 0) return 0;
    DRE_ResourceManager* manager = Resource_GetResourceManager();
    const int32_t maximum = manager ? manager->ResourceManager_GetMaxTriangles() : kGeometryDefaultLimit;
    // Passing the triangle limit is only logged and the resize goes on. What refuses is the byte
    // size below: at 12 bytes for three indices, up to 178956970 triangles pass.
    if (n > maximum)
        GeometryLog(this, RTTI_Class::LOG_INFO, kMethod,
                    "too many triangles in buffer: " + std::to_string(n) + "/" + std::to_string(maximum));
    if (static_cast<int64_t>(n) * 12 > kGeometryMaxBytes)
    {
        GeometryLog(this, RTTI_Class::LOG_ERROR, kMethod, "triangle data too large: " + std::to_string(n));
        return 0;
    }
    // Counted in triangles and never reduced: going from 16 to 40 reserves 64, which is 192
    // indices. Existing triangles below n keep their indices, unlike in the vertex buffer.
    const int64_t capacity = DRE_GrowCapacity(TriangleBuffer_GetCapacity(), n, 16);
    if (capacity > TriangleBuffer_GetCapacity()) m_Indices.reserve(static_cast<size_t>(capacity) * 3);
    m_Indices.resize(static_cast<size_t>(n) * 3);
    m_Count = n;
    return 1;
}

uint32_t* DRE_TriangleBuffer::TriangleBuffer_GetTriangle(int32_t i)
{
    // The pointer covers three indices and holds until a resize moves the vector.
    if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(m_Count)) return nullptr;
    return m_Indices.data() + static_cast<size_t>(i) * 3;
}

DRE_Geometry::DRE_Geometry(const MOS_StringT<24, 1>& name) : DRE_Resource(name)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DRE_Geometry::~DRE_Geometry()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t DRE_Geometry::Resource_IsReady()
{
    return m_Triangles && m_Triangles->TriangleBuffer_GetCount() > 0 && m_Vertices &&
                   m_Vertices->VertexBuffer_GetCount() > 0
               ? 1
               : 0;
}

int32_t DRE_Geometry::Geometry_Resize(const DRE_Vertex* prototype, int32_t vertices, int32_t triangles)
{
    DRE_ResourceManager* manager = Resource_GetResourceManager();
    // A geometry registered under a key of its own must not share its buffers with another
    // geometry of the same name.
    const int32_t mode =
        MOS_StringTemp(Node_GetManagedName(MOS_StringT_GetEmpty())).StringTemp_IsEqual(m_Name) ? 2 : 0;
    // A buffer is fetched only if the geometry has none, so later calls reuse it. Without a
    // manager the buffers must already be set, or the call answers 0. Vertices come first, and if
    // they fail the triangles stay as they were.
    if (!m_Vertices && manager) m_Vertices = manager->ResourceManager_GetVertexBuffer(m_Name, mode);
    if (!m_Vertices || !m_Vertices->VertexBuffer_Resize(prototype, vertices)) return 0;
    if (!m_Triangles && manager) m_Triangles = manager->ResourceManager_GetTriangleBuffer(m_Name, mode);
    return m_Triangles && m_Triangles->TriangleBuffer_Resize(triangles) ? 1 : 0;
}

void DRE_Geometry::Geometry_SetModified(int32_t triangles, int32_t vertices)
{
    if (triangles && m_Triangles) m_Triangles->TriangleBuffer_SetChanged();
    if (vertices && m_Vertices) m_Vertices->m_ResourceState |= RESOURCE_MODIFIED;
}

int32_t DRE_Geometry::Geometry_GetBoundingBox(GEO_Box& box, int32_t reset) const
{
    if (m_Vertices) return m_Vertices->VertexBuffer_GetBoundingBox(box, reset);
    // Without a vertex buffer a requested reset still empties the box, but the answer stays 0.
    if (reset) box.Box_SetEmpty();
    return 0;
}

DRE_Vertex* DRE_Geometry::Geometry_GetVertex(int32_t i) const
{
    DRE_VertexBuffer* vertices = m_Vertices.Get();
    // The unsigned comparison also rejects negative indices, so callers get null for any vertex
    // that does not exist.
    if (!vertices || static_cast<uint32_t>(i) >= static_cast<uint32_t>(vertices->VertexBuffer_GetCount()))
        return nullptr;
    return vertices->VertexBuffer_GetVertex(i);
}

DRE_VertexDeclaration::DRE_VertexDeclaration(const MOS_StringT<24, 1>& name) : DRE_Resource(name) {}

DRE_VertexDeclaration::~DRE_VertexDeclaration() = default;

int32_t DRE_VertexDeclaration::VertexDeclaration_SetVertex(const DRE_Vertex* vertex)
{
    if (!vertex) return 0;
    const int64_t code = vertex->Vertex_GetFormat();
    // Answers 1 only if the code really changed, so a caller can tell whether work depending on
    // the format must be redone.
    if (code == m_FormatCode) return 0;
    m_FormatCode = code;
    return 1;
}
