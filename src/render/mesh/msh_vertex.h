// Mesh vertex and triangle records: what a mesh file says about one point and one triangle, before
// the geometry merges corners into vertices and writes them into a render vertex format.
#pragma once

#include "base/mat_vector.h"

#include <cstdint>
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
    void Triangle_Assign(const MSH_Triangle& other) { *this = other; }
    // The 8-byte record: material byte, group byte, three 16-bit vertex indices.
    int32_t Triangle_Read(MOS_ReadStream& stream);

    int32_t m_Mirrored = 0;
    int32_t m_Indices[3] = {0, 0, 0};
    MSH_Vertex m_Corners[3];
    int32_t m_Material = -1;
    int32_t m_Group = 0;
};
