#include "render/mesh/msh_vertex.h"

#include "base/mos_static.h"
#include "base/mos_string.h"
#include "base/os_log.h"
#include "data/des_file.h"
#include "files/mos_stream.h"
#include "render/dre_vertex.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
struct UnsetVector
{
    MAT_Vector3 value{FLT_MAX, FLT_MAX, 0.0f};
};

bool NearlyEqual(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return std::fabs(a.x - b.x) <= MAT_kZero && std::fabs(a.y - b.y) <= MAT_kZero &&
           std::fabs(a.z - b.z) <= MAT_kZero;
}

// The key of corner k: the plain key for k = 0, else the key followed by the corner digit.
std::u16string Key(const char16_t* base, int32_t k)
{
    std::u16string key = base;
    if (k > 0) key += static_cast<char16_t>(u'0' + (k - 1));
    return key;
}
} // namespace

void MSH_LogError(const char* method, const char* text)
{
    char line[320];
    std::snprintf(line, sizeof line, "[ERROR] %s - %s", method, text);
    MOS_StringT<24, 1> s;
    s = line;
    MOS_LogWriteString(s);
}

const MAT_Vector3& MSH_Vertex::GetUnsetVector3()
{
    static MOS_Static::Node<UnsetVector, 1> node;
    return node.Node_GetInstance()->value;
}

void MSH_Vertex::TextureCoordinates::TextureCoordinates_Resize(int32_t n, int32_t fill)
{
    if (n < 0) n = 0;
    m_List.resize(static_cast<size_t>(n), fill ? MAT_Vector2::GetStaticMaximum() : MAT_Vector2{0.0f, 0.0f});
}

void MSH_Vertex::TextureCoordinates::TextureCoordinates_Reorder(const std::vector<int32_t>& reverse)
{
    const std::vector<MAT_Vector2> old = m_List;
    for (size_t i = 0; i < reverse.size() && i < m_List.size(); ++i)
    {
        const int32_t r = reverse[i];
        m_List[i] = r >= 0 && static_cast<size_t>(r) < old.size() ? old[r] : MAT_Vector2::GetStaticMaximum();
    }
}

void MSH_Vertex::TextureCoordinates::TextureCoordinates_ClearFrom(int32_t k)
{
    for (size_t i = k < 0 ? 0 : static_cast<size_t>(k); i < m_List.size(); ++i)
        m_List[i] = MAT_Vector2::GetStaticMaximum();
}

int32_t MSH_Vertex::BoneInfluences::BoneInfluences_Add(int32_t bone, float weight)
{
    if (std::fabs(weight) <= MAT_kZero) return 0;
    if (count < kMaxEntries)
    {
        for (int32_t i = 0; i < count; ++i)
            if (entries[i].bone == bone)
            {
                entries[i].weight += weight;
                return 1;
            }
        entries[count++] = {bone, weight};
        return 1;
    }
    int32_t smallest = 0;
    for (int32_t i = 1; i < count; ++i)
        if (entries[i].weight < entries[smallest].weight) smallest = i;
    if (entries[smallest].weight - weight > MAT_kZero) return 0;
    entries[smallest] = {bone, weight};
    return 1;
}

int32_t MSH_Vertex::BoneInfluences::BoneInfluences_IsEqual(const BoneInfluences& other) const
{
    if (count != other.count) return 0;
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].bone != other.entries[i].bone ||
            std::fabs(entries[i].weight - other.entries[i].weight) > MAT_kZero)
            return 0;
    return 1;
}

void MSH_Vertex::BoneInfluences::BoneInfluences_Normalize()
{
    float s = 0.0f;
    for (int32_t i = 0; i < count; ++i) s += entries[i].weight;
    if (count < 1 || std::fabs(s) <= MAT_kZero) return;
    for (int32_t i = 0; i < count; ++i) entries[i].weight /= s;
}

int32_t MSH_Vertex::BoneInfluences::BoneInfluences_Read(MOS_ReadStream& stream)
{
    uint8_t n = 0;
    if (!stream.File_ReadBytes(&n, 1)) return 0;
    if (n > kMaxEntries)
    {
        MSH_LogError("MSH_Vertex::BoneInfluences::BoneInfluences_Read()", "more than 12 bone influences");
        return 0;
    }
    count = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        uint16_t pair[2];
        if (!stream.File_ReadBytes(pair, 4)) return 0;
        entries[i] = {pair[0], static_cast<float>(pair[1]) / 65535.0f};
        count = i + 1;
    }
    return 1;
}

void MSH_Vertex::BoneInfluences::BoneInfluences_ToRenderVertex(DRE_Vertex& vertex) const
{
    const int32_t k = vertex.Vertex_GetBoneIndexCount();
    BoneInfluences copy = *this;
    if (count > k)
    {
        bool removed = false;
        for (int32_t i = 0; i < copy.count;)
            if (copy.entries[i].weight <= MAT_kZero)
            {
                copy.entries[i] = copy.entries[--copy.count];
                removed = true;
            }
            else
                ++i;
        if (removed) copy.BoneInfluences_Normalize();
        removed = false;
        while (copy.count > k)
        {
            int32_t smallest = 0;
            for (int32_t i = 1; i < copy.count; ++i)
                if (copy.entries[i].weight <= copy.entries[smallest].weight) smallest = i;
            copy.entries[smallest] = copy.entries[--copy.count];
            removed = true;
        }
        if (removed) copy.BoneInfluences_Normalize();
    }
    for (int32_t i = 0; i < k; ++i)
    {
        const bool present = i < copy.count;
        vertex.Vertex_SetBoneIndex(i, static_cast<uint8_t>(present ? copy.entries[i].bone & 0xFF : 0));
        vertex.Vertex_SetBoneWeight(i, present ? copy.entries[i].weight : 0.0f);
    }
}

void MSH_Vertex::Vertex_Reset()
{
    m_Position = GetUnsetVector3();
    m_Normal = GetUnsetVector3();
    m_Tangent = GetUnsetVector3();
    m_Texture.m_List.clear();
    m_Influences.count = 0;
    m_SourceIndex = -1;
    m_WorkIndex = -1;
}

bool MSH_Vertex::Vertex_HasTangent() const
{
    return std::memcmp(&m_Tangent, &GetUnsetVector3(), sizeof m_Tangent) != 0;
}

int32_t MSH_Vertex::Vertex_IsEqual(const MSH_Vertex& other) const
{
    if (m_Flags != other.m_Flags || m_SourceIndex != other.m_SourceIndex) return 0;
    if (!NearlyEqual(m_Position, other.m_Position)) return 0;
    if (m_Texture.m_List.size() != other.m_Texture.m_List.size()) return 0;
    for (size_t i = 0; i < m_Texture.m_List.size(); ++i)
        if (!MAT_SameBits(m_Texture.m_List[i], other.m_Texture.m_List[i])) return 0;
    if (!NearlyEqual(m_Normal, other.m_Normal) || !NearlyEqual(m_Tangent, other.m_Tangent)) return 0;
    return m_Influences.BoneInfluences_IsEqual(other.m_Influences);
}

void MSH_Vertex::Vertex_SetTextureCoordinate(int32_t k, const MAT_Vector2& value)
{
    if (k < 0) return;
    if (static_cast<size_t>(k) >= m_Texture.m_List.size()) m_Texture.TextureCoordinates_Resize(k + 1, 1);
    m_Texture.m_List[k] = value;
}

void MSH_Vertex::Vertex_ReadFromDES(DES_Section& section, int32_t k)
{
    section.Section_GetVector3(DES_Temp(Key(u"P", k)), &m_Position.x, 0);
    section.Section_GetVector3(DES_Temp(Key(u"N", k)), &m_Normal.x, 0);
    MAT_Vector2 uv;
    if (section.Section_GetVector2(DES_Temp(Key(u"T", k)), &uv.x, 0))
    {
        Vertex_SetTextureCoordinate(0, uv);
        return;
    }
    section.Section_GetVector3(DES_Temp(Key(u"TA", k)), &m_Tangent.x, 0);
    static const char16_t* const kChannels[] = {u"UVD", u"UVAO", u"UVSI", u"UVENV"};
    for (int32_t c = 0; c < 4; ++c)
        if (section.Section_GetVector2(DES_Temp(Key(kChannels[c], k)), &uv.x, 0))
            Vertex_SetTextureCoordinate(c, uv);
    if (k < 1 || k > 3) return;
    auto channelKey = [k](int32_t i)
    {
        std::u16string key = u"TC";
        for (char c : std::to_string(i)) key += static_cast<char16_t>(c);
        key += static_cast<char16_t>(u'0' + (k - 1));
        return key;
    };
    int32_t channels = 0;
    while (section.Section_HasData(DES_Temp(channelKey(channels)))) ++channels;
    for (int32_t i = 0; i < channels; ++i)
        if (section.Section_GetVector2(DES_Temp(channelKey(i)), &uv.x, 0)) Vertex_SetTextureCoordinate(i, uv);
}

int32_t MSH_Vertex::Read(MOS_ReadStream& stream, int32_t r)
{
    Vertex_Reset();
    uint32_t mask = 0;
    if (r != 0 && !stream.File_ReadBytes(&mask, 4)) return 0;
    if (!stream.File_ReadBytes(&m_Position, 12) || !stream.File_ReadBytes(&m_Normal, 12)) return 0;
    if (r == 0)
    {
        m_Texture.TextureCoordinates_Resize(1, 0);
        if (!stream.File_ReadBytes(m_Texture.m_List.data(), 8)) return 0;
    }
    else if (r == 1)
    {
        int32_t highest = -1;
        for (int32_t bit = 0; bit < 16; ++bit)
            if (mask & (1u << bit)) highest = bit;
        m_Texture.TextureCoordinates_Resize(highest + 1, 1);
        for (int32_t i = 0; i <= highest; ++i)
            if ((mask & (1u << i)) && !stream.File_ReadBytes(&m_Texture.m_List[i], 8)) return 0;
    }
    else if (r <= 4)
    {
        const uint32_t tangentBit = r == 4 ? 0x80000000u : 0x200u;
        if ((mask & tangentBit) && !stream.File_ReadBytes(&m_Tangent, 12)) return 0;
        int8_t channels = 0;
        if (!stream.File_ReadBytes(&channels, 1)) return 0;
        if (channels < 0)
        {
            MSH_LogError("MSH_Vertex::Read()", "negative texture channel count");
            return 0;
        }
        if (static_cast<uint32_t>(channels) * 8 > stream.File_GetBytesLeft()) return 0;
        m_Texture.TextureCoordinates_Resize(channels, 0);
        if (channels && !stream.File_ReadBytes(m_Texture.m_List.data(), static_cast<uint32_t>(channels) * 8))
            return 0;
    }
    else
    {
        MSH_LogError("MSH_Vertex::Read()", "version not supported to be read.");
        return 0;
    }
    if (!stream.File_ReadBytes(&m_SourceIndex, 4)) return 0;
    return m_Influences.BoneInfluences_Read(stream);
}

void MSH_Vertex::Vertex_ToRenderVertex(DRE_Vertex& vertex) const
{
    vertex.Vertex_ResetComponents();
    vertex.Vertex_SetPosition(m_Position);
    vertex.Vertex_SetNormal(m_Normal.Vector3_GetNormalized());
    vertex.Vertex_SetTangent(m_Tangent.Vector3_GetNormalized());
    int32_t set = 0;
    for (const MAT_Vector2& c : m_Texture.m_List)
        if (!MAT_SameBits(c, MAT_Vector2::GetStaticMaximum())) ++set;
    const int32_t n = std::min(set, vertex.Vertex_GetTextureCount());
    for (int32_t i = 0; i < n; ++i)
        vertex.Vertex_SetTexture(i, static_cast<size_t>(i) < m_Texture.m_List.size()
                                        ? m_Texture.m_List[i]
                                        : MAT_Vector2::GetStaticMaximum());
    m_Influences.BoneInfluences_ToRenderVertex(vertex);
}

const MSH_Vertex& MSH_Triangle::Corners::operator[](int32_t c) const
{
    if (m_Data) return m_Data[c];
    static MOS_Static::Node<MSH_Vertex, 1> node;
    return *node.Node_GetInstance();
}

int32_t MSH_Triangle::Triangle_Read(MOS_ReadStream& stream)
{
    uint8_t material = 0, group = 0;
    if (!stream.File_ReadBytes(&material, 1)) return 0;
    m_Material = material;
    if (!stream.File_ReadBytes(&group, 1)) return 0;
    m_Group = group;
    uint16_t indices[3];
    if (!stream.File_ReadBytes(indices, 6)) return 0;
    for (int32_t c = 0; c < 3; ++c) m_Indices[c] = indices[c];
    return 1;
}
