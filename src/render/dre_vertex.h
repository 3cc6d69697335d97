// The base of every vertex format. A format fixes which components a vertex carries (types 0 to 9),
// how many elements each has and where they lie in the packed data. Element access never fails:
// an index outside a component answers a shared constant or a zero-filled dummy, and a set outside
// changes nothing. The base itself carries no component.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_static.h"
#include "base/mos_string.h"

#include <cstdint>
#include <cstring>
#include <new>

// A format plugs in by overriding the virtual queries for mask, counts, offsets, data size and
// data pointer, and these must agree with each other. The non-virtual operations trust them
// without cross-checking: a count that is too large, for example, makes Vertex_GetData answer an
// address behind the data.
class DRE_Vertex
{
public:
    // These numbers serve as array indices into the element size, label and missing-value tables
    // and into kCount and kOffset of a layout, and as bit positions in the mask. Renumbering one
    // means changing all of those together, and C_NUMOF must stay one above the last.
    enum COMPONENT : int32_t
    {
        C_POSITION = 0,
        C_EXTRA2 = 1,
        C_NORMAL = 2,
        C_TANGENT = 3,
        C_TEXTURE = 4,
        C_COLOR = 5,
        C_BONEINDEX = 6,
        C_BONEWEIGHT = 7,
        C_EXTRA3 = 8,
        C_INDEX = 9,
        C_NUMOF = 10
    };

    DRE_Vertex() = default;
    // Virtual because vertices are destroyed through base pointers, both on the heap and in place
    // by Vertex_DestroyAt.
    virtual ~DRE_Vertex() = default;

    // Whole-vertex operations.
    virtual DRE_Vertex* Vertex_ConstructAt(void* memory) const;
    // Ends the life of the vertex but leaves its memory to the caller. Null is ignored.
    virtual void Vertex_DestroyAt(void* memory) const;
    // Answers a shared static instance that stands for the format. A holder such as a vertex
    // buffer can therefore keep the pointer after the vertex it was asked from is gone.
    virtual const DRE_Vertex* Vertex_GetPrototype() const;
    // The caller owns the new vertex. In a packed format, a nonzero copy takes over the data of
    // this vertex and zero leaves the data zeroed; the base has no data and ignores the argument.
    virtual DRE_Vertex* Vertex_New(int32_t copy) const;
    // Two vertices with the same code are copied byte for byte without comparing their layouts, so
    // different layouts need different codes. The base uses -1.
    virtual int32_t Vertex_GetFormat() const { return -1; }
    // Stores the mask through the pointer and answers that same pointer, so the call can be used
    // inside an expression. The pointer must not be null.
    int32_t* Vertex_GetComponents(int32_t* mask) const
    {
        *mask = static_cast<int32_t>(Vertex_GetMask());
        return mask;
    }
    // Bit number type is set when the format has at least one element of that type.
    // Vertex_GetLayoutOrder and Vertex_ResetComponents visit only types whose bit is set, so a
    // type missing here is skipped even if it has a count.
    virtual uint32_t Vertex_GetMask() const { return 0; }
    // Size of the whole object including its hidden virtual table pointer. It is the amount of
    // memory Vertex_ConstructAt needs and the distance between vertices in a buffer, and so is
    // larger than Vertex_GetDataSize.
    virtual int32_t Vertex_GetObjectSize() const { return sizeof(DRE_Vertex); }
    MOS_StringT<24, 1> Vertex_ToString() const;
    virtual int32_t Vertex_GetDataSize() const { return 0; }
    // Writes the packed data; answers the address behind it.
    virtual void* Vertex_WriteData(void* destination) const { return destination; }
    // Takes the values of a vertex of any format: a straight copy for the same format code, else
    // the components this format carries, each from the other's values (missing ones unchanged).
    virtual void Vertex_Assign(const DRE_Vertex& other);
    // A type outside 0 to 9 is ignored. Elements that only one of the two vertices has are left
    // alone.
    void Vertex_CopyComponent(int32_t type, const DRE_Vertex& other);
    // Resets every component the format carries, in type order.
    void Vertex_ResetComponents();
    // The base has no data, so it answers its own address merely to have a non-null pointer; with
    // a data size of 0 nothing is to be read or written there.
    virtual uint8_t* Vertex_GetDataPointer() { return reinterpret_cast<uint8_t*>(this); }
    // Goes through the virtual non-const form so that a format overrides just one function.
    // Casting const away holds only as long as an override does nothing but answer an address.
    const uint8_t* Vertex_GetDataPointer() const
    {
        return const_cast<DRE_Vertex*>(this)->Vertex_GetDataPointer();
    }

    // Layout of one component type: element count and byte offset of element 0 in the packed data.
    virtual int32_t Vertex_GetCount(int32_t type) const
    {
        (void)type;
        return 0;
    }
    // An answer of 0 can mean a component at the start of the data or a component that is not
    // carried; Vertex_GetCount tells the two apart.
    virtual int32_t Vertex_GetBaseOffset(int32_t type) const
    {
        (void)type;
        return 0;
    }
    static int32_t GetElementSize(int32_t type);

    // The generic forms of the fifteen operations of a component group.
    void Vertex_Copy(int32_t type, const DRE_Vertex& other);
    // Bytes of all elements of the type together: two texture sets take 2 * 8 = 16.
    int32_t Vertex_GetSize(int32_t type) const { return Vertex_GetCount(type) * GetElementSize(type); }
    void Vertex_Reset(int32_t type);
    const void* Vertex_GetData(int32_t type, int32_t index) const;
    // Writable element; an element outside the component answers a scratch value of the accessor
    // pair (0: the <Kind>Ref pair, 1: the Mutable<Kind> pair), so that writes change no vertex.
    void* Vertex_GetDataWritable(int32_t type, int32_t index, int32_t pair = 0);
    // Answers 0 for a component the format lacks; otherwise the index is used as given, so the
    // caller must keep it below the count.
    int32_t Vertex_GetComponentOffset(int32_t type, int32_t index) const;
    MOS_StringT<24, 1> Vertex_GetComponentText(int32_t type) const;

    // The named forms of one group; ARG is how values are passed and returned (vectors by
    // reference, scalars by value).
#define DRE_VERTEX_GROUP(C, TYPE, V, ARG)                                                                    \
    void Vertex_Copy##C(const DRE_Vertex& other)                                                             \
    {                                                                                                        \
        Vertex_Copy(TYPE, other);                                                                            \
    }                                                                                                        \
    int32_t Vertex_Get##C##Count() const                                                                     \
    {                                                                                                        \
        return Vertex_GetCount(TYPE);                                                                        \
    }                                                                                                        \
    int32_t Vertex_Get##C##Size() const                                                                      \
    {                                                                                                        \
        return Vertex_GetSize(TYPE);                                                                         \
    }                                                                                                        \
    void Vertex_Reset##C()                                                                                   \
    {                                                                                                        \
        Vertex_Reset(TYPE);                                                                                  \
    }                                                                                                        \
    void Vertex_Set##C(int32_t index, ARG value)                                                             \
    {                                                                                                        \
        if (static_cast<uint32_t>(index) < static_cast<uint32_t>(Vertex_GetCount(TYPE)))                     \
            *static_cast<V*>(Vertex_GetDataWritable(TYPE, index)) = value;                                   \
    }                                                                                                        \
    void Vertex_Set##C(ARG value)                                                                            \
    {                                                                                                        \
        Vertex_Set##C(0, value);                                                                             \
    }                                                                                                        \
    ARG Vertex_Get##C(int32_t index, ARG fallback) const                                                     \
    {                                                                                                        \
        if (static_cast<uint32_t>(index) < static_cast<uint32_t>(Vertex_GetCount(TYPE)))                     \
            return *static_cast<const V*>(Vertex_GetData(TYPE, index));                                      \
        return fallback;                                                                                     \
    }                                                                                                        \
    ARG Vertex_Get##C(int32_t index) const                                                                   \
    {                                                                                                        \
        return Vertex_Get##C(index, *static_cast<const V*>(GetMissing(TYPE)));                               \
    }                                                                                                        \
    ARG Vertex_Get##C() const                                                                                \
    {                                                                                                        \
        return Vertex_Get##C(0);                                                                             \
    }                                                                                                        \
    const void* Vertex_Get##C##Data(int32_t index) const                                                     \
    {                                                                                                        \
        return Vertex_GetData(TYPE, index);                                                                  \
    }                                                                                                        \
    const void* Vertex_Get##C##Data() const                                                                  \
    {                                                                                                        \
        return Vertex_GetData(TYPE, 0);                                                                      \
    }                                                                                                        \
    V* Vertex_##C##Ref(int32_t index)                                                                        \
    {                                                                                                        \
        return static_cast<V*>(Vertex_GetDataWritable(TYPE, index, 0));                                      \
    }                                                                                                        \
    V* Vertex_##C##Ref()                                                                                     \
    {                                                                                                        \
        return Vertex_##C##Ref(0);                                                                           \
    }                                                                                                        \
    V* Vertex_Mutable##C(int32_t index)                                                                      \
    {                                                                                                        \
        return static_cast<V*>(Vertex_GetDataWritable(TYPE, index, 1));                                      \
    }                                                                                                        \
    V* Vertex_Mutable##C()                                                                                   \
    {                                                                                                        \
        return Vertex_Mutable##C(0);                                                                         \
    }                                                                                                        \
    int32_t Vertex_Get##C##Offset(int32_t index) const                                                       \
    {                                                                                                        \
        return Vertex_GetComponentOffset(TYPE, index);                                                       \
    }                                                                                                        \
    MOS_StringT<24, 1> Vertex_##C##ToString() const                                                          \
    {                                                                                                        \
        return Vertex_GetComponentText(TYPE);                                                                \
    }

    // Each line below generates the named functions for one type, and sizeof of the value type
    // must equal GetElementSize of that type. The setters check the index themselves and never
    // reach the scratch values. For vector kinds the getter with a fallback returns a reference,
    // possibly to the fallback itself, so a temporary passed there must not be used beyond the
    // same expression. Ref and Mutable differ only in which scratch value they answer for a
    // missing element.
    DRE_VERTEX_GROUP(Position, C_POSITION, MAT_Vector3, const MAT_Vector3&)
    DRE_VERTEX_GROUP(Extra2, C_EXTRA2, MAT_Vector2, const MAT_Vector2&)
    DRE_VERTEX_GROUP(Normal, C_NORMAL, MAT_Vector3, const MAT_Vector3&)
    DRE_VERTEX_GROUP(Tangent, C_TANGENT, MAT_Vector3, const MAT_Vector3&)
    DRE_VERTEX_GROUP(Texture, C_TEXTURE, MAT_Vector2, const MAT_Vector2&)
    DRE_VERTEX_GROUP(Color, C_COLOR, MAT_Vector4, const MAT_Vector4&)
    DRE_VERTEX_GROUP(BoneIndex, C_BONEINDEX, uint8_t, uint8_t)
    DRE_VERTEX_GROUP(BoneWeight, C_BONEWEIGHT, float, float)
    DRE_VERTEX_GROUP(Extra3, C_EXTRA3, MAT_Vector3, const MAT_Vector3&)
    DRE_VERTEX_GROUP(Index, C_INDEX, uint16_t, uint16_t)

#undef DRE_VERTEX_GROUP

    // The value of a missing element of a component type (a process-wide constant).
    static const void* GetMissing(int32_t type);
    // A shared vertex without components. An emptied vertex buffer uses it as its format, so its
    // prototype is a real object and not null.
    static const DRE_Vertex& GetStaticBase();
    // The component types this format carries, in the order of their data; answers how many.
    int32_t Vertex_GetLayoutOrder(int32_t (&types)[C_NUMOF]) const;

protected:
    // Protected so that a packed vertex cannot be copied through a base reference, which would
    // lose its data; Vertex_Assign is the way to transfer values between formats.
    DRE_Vertex(const DRE_Vertex&) = default;
    DRE_Vertex& operator=(const DRE_Vertex&) = default;
};

// A vertex format of a fixed packed layout. L names the layout: kFormatCode, kDataSize, and for
// every component type its element count kCount[type] and data offset kOffset[type].
template <class L> class DRE_PackedVertex final : public DRE_Vertex
{
public:
    // Worked out at compile time from the counts. One position, one normal and two texture sets
    // give bits 0, 2 and 4, which is 1 + 4 + 16 = 21; the second texture set adds no bit of its
    // own.
    static constexpr uint32_t kMask = []
    {
        uint32_t mask = 0;
        for (int32_t t = 0; t < C_NUMOF; ++t)
            if (L::kCount[t]) mask |= 1u << t;
        return mask;
    }();

    // Zeroed data is not the same as reset data: a new vertex has texture coordinates (0, 0), and
    // they become (0.5, 0.5) only after Vertex_ResetComponents.
    DRE_PackedVertex() { std::memset(m_Data, 0, sizeof m_Data); }
    // The base part holds no values, so it is default-built and only the packed bytes are taken
    // over.
    DRE_PackedVertex(const DRE_PackedVertex& other) : DRE_Vertex()
    {
        std::memcpy(m_Data, other.m_Data, sizeof m_Data);
    }
    DRE_PackedVertex& operator=(const DRE_PackedVertex& other)
    {
        std::memcpy(m_Data, other.m_Data, sizeof m_Data);
        return *this;
    }

    // This vertex only selects the format; the new one starts with zeroed data, not with the
    // values held here. The memory must offer Vertex_GetObjectSize() bytes and suit the alignment
    // of the class.
    DRE_Vertex* Vertex_ConstructAt(void* memory) const override
    {
        return memory ? new (memory) DRE_PackedVertex() : nullptr;
    }
    // The virtual destructor finds the real type from the object itself, so the vertex at that
    // address need not have the format of the one the call is made on.
    void Vertex_DestroyAt(void* memory) const override
    {
        if (memory) static_cast<DRE_Vertex*>(memory)->~DRE_Vertex();
    }
    const DRE_Vertex* Vertex_GetPrototype() const override { return GetStaticPrototype(); }
    DRE_Vertex* Vertex_New(int32_t copy) const override
    {
        auto* v = new DRE_PackedVertex();
        if (copy) std::memcpy(v->m_Data, m_Data, sizeof m_Data);
        return v;
    }
    int32_t Vertex_GetFormat() const override { return L::kFormatCode; }
    uint32_t Vertex_GetMask() const override { return kMask; }
    // On a usual 64-bit platform 32 data bytes follow an 8-byte table pointer, which makes 40.
    int32_t Vertex_GetObjectSize() const override { return sizeof(DRE_PackedVertex); }
    int32_t Vertex_GetDataSize() const override { return L::kDataSize; }
    // Answers the position behind the written bytes, so that successive vertices can be chained
    // without gaps. The destination needs room for kDataSize bytes, and memmove lets it overlap
    // the data of this vertex.
    void* Vertex_WriteData(void* destination) const override
    {
        std::memmove(destination, m_Data, L::kDataSize);
        return static_cast<uint8_t*>(destination) + L::kDataSize;
    }
    uint8_t* Vertex_GetDataPointer() override { return m_Data; }
    // Types outside the range count as absent, and the generic code relies on that: a count of 0
    // keeps it from using such a type as an index into its tables.
    int32_t Vertex_GetCount(int32_t type) const override
    {
        return static_cast<uint32_t>(type) < C_NUMOF ? L::kCount[type] : 0;
    }
    int32_t Vertex_GetBaseOffset(int32_t type) const override
    {
        return static_cast<uint32_t>(type) < C_NUMOF ? L::kOffset[type] : 0;
    }

    // Built on first use with all data zero.
    static const DRE_PackedVertex* GetStaticPrototype()
    {
        // The static belongs to one instantiation of the template, so each layout has a prototype
        // of its own.
        static MOS_Static::Node<DRE_PackedVertex, 1> node;
        return node.Node_GetInstance();
    }

private:
    // The alignment of 4 lets the accessors treat element addresses as floats, provided the layout
    // puts float components at offsets that are multiples of 4. Every kOffset plus count times
    // element size must stay within kDataSize, since nothing here checks it.
    alignas(4) uint8_t m_Data[L::kDataSize];
};
