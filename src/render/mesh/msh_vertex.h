// Mesh vertex and triangle records: what a mesh file says about one point and one triangle, before
// the geometry merges corners into vertices and writes them into a render vertex format.
#pragma once

#include "base/mat_vector.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class DES_Section;
class DRE_Vertex;
class MOS_ReadStream;

// One ERROR line for a rejected piece of mesh, skeleton or animation data.
void MSH_LogError(const char* method, const char* text);

class MSH_Vertex
{
public:
    class TextureCoordinates
    {
    public:
        // n channels; with fill the added ones are unset.
        void TextureCoordinates_Resize(int32_t n, int32_t fill);
        void TextureCoordinates_Assign(const TextureCoordinates& other) { m_List = other.m_List; }
        // Channels 0..k-1 become the old channels reverse[0..k-1] (unset where there is none).
        void TextureCoordinates_Reorder(const std::vector<int32_t>& reverse);
        // Channels from k on become unset.
        void TextureCoordinates_ClearFrom(int32_t k);
        int32_t TextureCoordinates_GetCount() const { return static_cast<int32_t>(m_List.size()); }

        std::vector<MAT_Vector2> m_List;
    };

    struct BoneInfluences
    {
        static constexpr int32_t kMaxEntries = 12;
        struct Entry
        {
            int32_t bone;
            float weight;
        };

        // 1 taken, 0 dropped.
        int32_t BoneInfluences_Add(int32_t bone, float weight);
        int32_t BoneInfluences_IsEqual(const BoneInfluences& other) const;
        void BoneInfluences_Normalize();
        // A count byte and count pairs of 16-bit bone and 16-bit weight; 0 when a read fails or the
        // count is above 12.
        int32_t BoneInfluences_Read(MOS_ReadStream& stream);
        void BoneInfluences_ToRenderVertex(DRE_Vertex& vertex) const;

        int32_t count = 0;
        Entry entries[kMaxEntries] = {};
    };

    MSH_Vertex() { Vertex_Reset(); }

    void Vertex_Reset();
    void Vertex_Assign(const MSH_Vertex& other) { *this = other; }
    int32_t Vertex_IsEqual(const MSH_Vertex& other) const;
    // Grows the list as needed (new channels unset) and sets channel k.
    void Vertex_SetTextureCoordinate(int32_t k, const MAT_Vector2& value);
    // k = 0: the plain keys of a vertex section; 1..3 the keys of corner k-1 of a triangle section.
    void Vertex_ReadFromDES(DES_Section& section, int32_t k);
    // One binary record of record version r; 0 at the first failed read or for malformed data.
    int32_t Read(MOS_ReadStream& stream, int32_t r);
    void Vertex_ToRenderVertex(DRE_Vertex& vertex) const;
    bool Vertex_HasTangent() const;

    static const MAT_Vector3& GetUnsetVector3();

    uint32_t m_Flags = 0;
    MAT_Vector3 m_Position;
    MAT_Vector3 m_Normal;
    MAT_Vector3 m_Tangent;
    TextureCoordinates m_Texture;
    int32_t m_SourceIndex = -1;
    BoneInfluences m_Influences;
    int32_t m_WorkIndex = -1;
};

class MSH_Triangle
{
public:
    // The three corner records, held out of line and made on the first writable access: only
    // triangles read from DES files carry them, and triangle lists are reordered as a whole.
    class Corners
    {
    public:
        Corners() = default;
        Corners(const Corners& other) : m_Data(other.m_Data ? new MSH_Vertex[3] : nullptr)
        {
            if (m_Data) std::copy(other.m_Data.get(), other.m_Data.get() + 3, m_Data.get());
        }
        Corners(Corners&&) noexcept = default;
        Corners& operator=(const Corners& other)
        {
            if (this != &other) *this = Corners(other);
            return *this;
        }
        Corners& operator=(Corners&&) noexcept = default;

        MSH_Vertex& operator[](int32_t c)
        {
            if (!m_Data) m_Data.reset(new MSH_Vertex[3]);
            return m_Data[c];
        }
        // A reset vertex for a triangle without corner records.
        const MSH_Vertex& operator[](int32_t c) const;
        bool Corners_IsPresent() const { return m_Data != nullptr; }

    private:
        std::unique_ptr<MSH_Vertex[]> m_Data;
    };

    void Triangle_Assign(const MSH_Triangle& other) { *this = other; }
    // The 8-byte record: material byte, group byte, three 16-bit vertex indices.
    int32_t Triangle_Read(MOS_ReadStream& stream);

    int32_t m_Mirrored = 0;
    int32_t m_Indices[3] = {0, 0, 0};
    Corners m_Corners;
    int32_t m_Material = -1;
    int32_t m_Group = 0;
};
