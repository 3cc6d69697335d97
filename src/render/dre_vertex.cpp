/*
 * Implements the format-independent half of a vertex: reading, writing, copying, resetting and
 * printing components by type number and element index. Each operation asks the concrete format
 * for its count, base offset and data pointer and computes an address from them, so a derived
 * layout only has to answer those queries. Access outside a component is diverted to static or
 * per-thread dummies. Vertex_Copy and Vertex_Reset move the bytes, while Vertex_Assign,
 * Vertex_CopyComponent and Vertex_ResetComponents choose the types they run on.
 */
#include "render/dre_vertex.h"

#include "base/mos_static.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace
{
// Bytes of one element, indexed by COMPONENT. Order and sizes must match the value types given to
// DRE_VERTEX_GROUP, because the typed accessors cast to those types while copies use these sizes.
constexpr int32_t kElementSize[DRE_Vertex::C_NUMOF] = {12, 8, 12, 12, 8, 16, 1, 4, 12, 2};
const char16_t* const kLabel[DRE_Vertex::C_NUMOF] = {u"VertexPosition",
                                                     u"",
                                                     u"VertexNormal",
                                                     u"VertexTangent",
                                                     u"VertexTexture",
                                                     u"VertexColor",
                                                     u"VertexBoneIndex",
                                                     u"VertexBoneWeight",
                                                     u"",
                                                     u"VertexIndex"};

// Holds the largest entry of kElementSize, 16 bytes, so one array can serve all component types.
struct alignas(16) Element
{
    uint8_t bytes[16];
};

// Missing-element values; texture coordinates answer (0.5, 0.5), indices 0xFFFF.
struct MissingTable
{
    Element values[DRE_Vertex::C_NUMOF] = {};
    MissingTable()
    {
        const float half[2] = {0.5f, 0.5f};
        std::memcpy(values[DRE_Vertex::C_TEXTURE].bytes, half, sizeof half);
        const uint16_t index = 0xFFFF;
        std::memcpy(values[DRE_Vertex::C_INDEX].bytes, &index, sizeof index);
    }
};

const MissingTable& GetMissingTable()
{
    static MOS_Static::Node<MissingTable, 1> node;
    return *node.Node_GetInstance();
}

// Zero-filled dummies, one per type and access kind. The writable ones are zeroed again before they
// are handed out, so that a write through one never shows in a later read.
Element g_ReadDummy[DRE_Vertex::C_NUMOF];
// The first index is the accessor pair, so the dummies behind Ref and Mutable of one type are
// different memory. Being thread_local, a discarded write is not seen by another thread.
thread_local Element t_WriteDummy[2][DRE_Vertex::C_NUMOF];

void AppendFloat(MOS_StringT<24, 1>& text, float value)
{
    text += MOS_StringT<24, 1>(value);
}

void AppendInt(MOS_StringT<24, 1>& text, int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and the terminator, so 16 are enough.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    text += digits;
}
} // namespace

int32_t DRE_Vertex::GetElementSize(int32_t type)
{
    // The cast turns a negative type into a large number (-1 becomes 4294967295), so one
    // comparison rejects both ends of the range.
    return static_cast<uint32_t>(type) < C_NUMOF ? kElementSize[type] : 0;
}

const void* DRE_Vertex::GetMissing(int32_t type)
{
    if (static_cast<uint32_t>(type) >= C_NUMOF) return g_ReadDummy[0].bytes;
    return GetMissingTable().values[type].bytes;
}

const DRE_Vertex& DRE_Vertex::GetStaticBase()
{
    static MOS_Static::Node<DRE_Vertex, 1> node;
    return *node.Node_GetInstance([](DRE_Vertex* p) { new (p) DRE_Vertex(); });
}

DRE_Vertex* DRE_Vertex::Vertex_ConstructAt(void* memory) const
{
    return memory ? new (memory) DRE_Vertex() : nullptr;
}

void DRE_Vertex::Vertex_DestroyAt(void* memory) const
{
    if (memory) static_cast<DRE_Vertex*>(memory)->~DRE_Vertex();
}

const DRE_Vertex* DRE_Vertex::Vertex_GetPrototype() const
{
    return &GetStaticBase();
}

DRE_Vertex* DRE_Vertex::Vertex_New(int32_t) const
{
    return new DRE_Vertex();
}

void DRE_Vertex::Vertex_Assign(const DRE_Vertex& other)
{
    if (other.Vertex_GetFormat() == Vertex_GetFormat())
    {
        // Equal format codes are taken to mean equal layouts. Assigning a packed vertex to itself
        // also comes here, which its memmove permits.
        other.Vertex_WriteData(Vertex_GetDataPointer());
        return;
    }
    int32_t types[C_NUMOF];
    const int32_t n = Vertex_GetLayoutOrder(types);
    for (int32_t i = 0; i < n; ++i) Vertex_Copy(types[i], other);
}

int32_t DRE_Vertex::Vertex_GetLayoutOrder(int32_t (&types)[C_NUMOF]) const
{
    const uint32_t mask = Vertex_GetMask();
    int32_t n = 0;
    for (int32_t type = 0; type < C_NUMOF; ++type)
    {
        if (!(mask & (1u << type))) continue;
        // Insertion sort by offset. With position at 0, normal at 20 and texture at 12, the list
        // {0, 2} becomes {0, 4, 2} when type 4 arrives. Equal offsets stay in type order.
        int32_t at = n++;
        for (; at > 0 && Vertex_GetBaseOffset(types[at - 1]) > Vertex_GetBaseOffset(type); --at)
            types[at] = types[at - 1];
        types[at] = type;
    }
    return n;
}

void DRE_Vertex::Vertex_CopyComponent(int32_t type, const DRE_Vertex& other)
{
    if (static_cast<uint32_t>(type) < C_NUMOF) Vertex_Copy(type, other);
}

void DRE_Vertex::Vertex_ResetComponents()
{
    const uint32_t mask = Vertex_GetMask();
    for (int32_t type = 0; type < C_NUMOF; ++type)
        if (mask & (1u << type)) Vertex_Reset(type);
}

void DRE_Vertex::Vertex_Copy(int32_t type, const DRE_Vertex& other)
{
    const int32_t own = Vertex_GetCount(type);
    const int32_t theirs = other.Vertex_GetCount(type);
    // Only elements both vertices have are copied: with two texture sets here and one in the
    // other, set 1 keeps its value.
    const int32_t n = own < theirs ? own : theirs;
    const int32_t size = GetElementSize(type);
    for (int32_t i = n; i-- > 0;)
        std::memcpy(Vertex_GetDataWritable(type, i), other.Vertex_GetData(type, i), size);
}

void DRE_Vertex::Vertex_Reset(int32_t type)
{
    const int32_t n = Vertex_GetCount(type);
    const int32_t size = GetElementSize(type);
    for (int32_t i = 0; i < n; ++i) std::memcpy(Vertex_GetDataWritable(type, i), GetMissing(type), size);
}

const void* DRE_Vertex::Vertex_GetData(int32_t type, int32_t index) const
{
    // The fallbacks here are zeros, not the GetMissing values; the typed getters check the range
    // themselves to answer those.
    if (static_cast<uint32_t>(type) >= C_NUMOF) return g_ReadDummy[0].bytes;
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(Vertex_GetCount(type)))
        return g_ReadDummy[type].bytes;
    return Vertex_GetDataPointer() + Vertex_GetComponentOffset(type, index);
}

void* DRE_Vertex::Vertex_GetDataWritable(int32_t type, int32_t index, int32_t pair)
{
    // An invalid type borrows slot 0, and the inequality below then sends it to the scratch value.
    const int32_t slot = static_cast<uint32_t>(type) < C_NUMOF ? type : 0;
    if (slot != type || static_cast<uint32_t>(index) >= static_cast<uint32_t>(Vertex_GetCount(type)))
    {
        Element& scratch = t_WriteDummy[pair ? 1 : 0][slot];
        std::memset(scratch.bytes, 0, sizeof(Element));
        return scratch.bytes;
    }
    return Vertex_GetDataPointer() + Vertex_GetComponentOffset(type, index);
}

int32_t DRE_Vertex::Vertex_GetComponentOffset(int32_t type, int32_t index) const
{
    if (Vertex_GetCount(type) == 0) return 0;
    // The index is not range-checked. For a texture base of 24, index 1 gives 24 + 1 * 8 = 32.
    return Vertex_GetBaseOffset(type) + index * GetElementSize(type);
}

MOS_StringT<24, 1> DRE_Vertex::Vertex_GetComponentText(int32_t type) const
{
    // Two bone indices 3 and 7 print as "VertexBoneIndex:v0:3,v1:7;". A component without elements
    // gives an empty text.
    MOS_StringT<24, 1> text;
    const int32_t n = Vertex_GetCount(type);
    if (n == 0) return text;
    text = kLabel[type];
    text += u":";
    for (int32_t i = 0; i < n; ++i)
    {
        if (i) text += u",";
        text += u"v";
        AppendInt(text, i);
        text += u":";
        const float* f = static_cast<const float*>(Vertex_GetData(type, i));
        switch (type)
        {
        case C_BONEINDEX:
            AppendInt(text, *static_cast<const uint8_t*>(Vertex_GetData(type, i)));
            break;
        case C_INDEX:
            AppendInt(text, *static_cast<const uint16_t*>(Vertex_GetData(type, i)));
            break;
        case C_COLOR:
            text += static_cast<const MAT_Vector4*>(Vertex_GetData(type, i))->Vector4_ToString(u',');
            break;
        case C_BONEWEIGHT:
            AppendFloat(text, f[0]);
            break;
        default:
            // Three-float types print as a vector; the remaining 8-byte types print 8 / 4 = 2
            // floats.
            if (GetElementSize(type) == 12)
                text += static_cast<const MAT_Vector3*>(Vertex_GetData(type, i))->Vector3_ToString(u',');
            else
                for (int32_t k = 0; k < GetElementSize(type) / 4; ++k)
                {
                    if (k) text += u",";
                    AppendFloat(text, f[k]);
                }
        }
    }
    text += u";";
    return text;
}

MOS_StringT<24, 1> DRE_Vertex::Vertex_ToString() const
{
    MOS_StringT<24, 1> text;
    int32_t types[C_NUMOF];
    const int32_t n = Vertex_GetLayoutOrder(types);
    for (int32_t i = 0; i < n; ++i) text += Vertex_GetComponentText(types[i]);
    return text;
}
