// Mesh files made in tests: a DES text mesh and a builder of the binary form.
#pragma once

#include "files/mos_file_crypt.h"
#include "render/material/dre_material_properties.h"
#include "render/mesh/kin_tree.h"
#include "runtime/math_test_streams.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mesh_builders
{
// Three materials; four vertices; triangle 1 uses material 1 and is mirrored, so material 1 keeps no
// triangles and a fourth, auto-generated material takes it.
inline std::string MeshText(int version = 4, int v2 = 2)
{
    std::string t = "[Mesh]\n{\nVersion = " + std::to_string(version) + "\n}\n[Material]\n{\n";
    const char* names[] = {"stone", "wood", "glass"};
    for (int i = 0; i < 3; ++i)
        t += "[Material" + std::to_string(i) + "]\n{\n[Base]\n{\nMaterialName = \"" + names[i] + "\"\n}\n}\n";
    t += "}\n[Vertex]\n{\n";
    const char* positions[] = {"0.0,0.0,0.0", "1.0,0.0,0.0", "0.0,1.0,0.0", "1.0,1.0,0.0"};
    for (int i = 0; i < 4; ++i)
    {
        t += "[V" + std::to_string(i) + "]\n{\nP = " + positions[i] + "\nN = 0.0,0.0,1.0\n";
        if (i == 1) t += "UVAO = 0.5,0.25\n";
        if (i == 2) t += "T = 0.1,0.2\nUVD = 0.9,0.9\nTA = 1.0,0.0,0.0\n";
        if (i == 3) t += "[Bone]\n{\nB0 = 3\nW0 = 0.5\nB1 = 3\nW1 = 0.25\nB2 = 7\nW2 = 0.0\n}\n";
        t += "}\n";
    }
    t += "}\n[Triangle]\n{\n";
    t += "[T0]\n{\nV0 = 0\nV1 = 1\nV2 = " + std::to_string(v2) +
         "\nM = 0\nG = 0\nTC02 = 0.3,0.3\nTC12 = 0.4,0.4\n}\n";
    t += "[T1]\n{\nV0 = 1\nV1 = 3\nV2 = 2\nM = 1\nG = 0\nFX = 1\n}\n";
    t += "[T2]\n{\nV0 = 1\nV1 = 3\nV2 = 2\nM = 2\nG = 1\n}\n";
    t += "}\n[BoneMapping]\n{\nB0 = \"root\"\nB1 = \"a\"\nB2 = \"b\"\nB3 = \"c\"\n}\n";
    return t;
}

// A text mesh with each triangle's second and third corners swapped: drawn from the other side (the
// test mesh above is drawn from below, seen from above it is turned towards the eye).
inline std::string MeshTextTurned(std::string text = MeshText())
{
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"\nV1 = ", "\nV# = "},
                                   {"\nV2 = ", "\nV1 = "}, {"\nV# = ", "\nV2 = "}})
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
            text.replace(at, std::char_traits<char>::length(from), to);
    return text;
}

struct MsbBuilder
{
    std::vector<unsigned char> out;
    void U32(uint32_t v) { Append(out, v); }
    void Vertex(float x, float y, int32_t source, uint16_t bone)
    {
        U32(0); // mask
        Append(out, x);
        Append(out, y);
        Append(out, 0.0f);
        Append(out, 0.0f);
        Append(out, 0.0f);
        Append(out, 1.0f);
        Append(out, static_cast<int8_t>(1));
        Append(out, x);
        Append(out, y);
        Append(out, source);
        Append(out, static_cast<uint8_t>(1));
        Append(out, bone);
        Append(out, static_cast<uint16_t>(65535));
    }
    // Three vertices of one texture channel; channelMap is the stored texture channel map.
    void Fragment(uint16_t thirdIndex = 2, uint16_t bone = 1, const std::vector<int32_t>& channelMap = {})
    {
        U32(static_cast<uint32_t>(channelMap.size()));
        for (int32_t entry : channelMap) Append(out, entry);
        U32(3u | (4u << 24));
        Vertex(0, 0, 0, 0);
        Vertex(1, 0, 1, bone);
        Vertex(0, 1, 2, 0);
        U32(1);
        Append(out, static_cast<uint8_t>(0));
        Append(out, static_cast<uint8_t>(0));
        Append(out, static_cast<uint16_t>(0));
        Append(out, static_cast<uint16_t>(1));
        Append(out, thirdIndex);
    }
    // A material record: the key's hash, the length and the stored JSON document.
    void Material(const std::u16string& keyText, const std::string& document, int width = 1, int envelope = 0)
    {
        Append(out, DRE_MaterialProperties::GetKey(keyText));
        const std::vector<uint8_t> block = MaterialBlock(document, width, envelope);
        U32(static_cast<uint32_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    // A legacy material record of format version 0 to 3: the name, shader names, one texture
    // "wood" (purpose DiffuseColor from version 1, channel 1 from version 2, tiling 2 x 2), white,
    // double sided, priority 1, the material number; version 3 adds the specular and environment
    // values.
    void LegacyMaterial(const std::u16string& name, uint32_t version, int32_t number)
    {
        auto text = [this](const std::u16string& s)
        {
            U32(static_cast<uint32_t>(s.size()));
            for (char16_t c : s) Append(out, c);
        };
        text(name);
        text(u"vs");
        text(u"ps");
        U32(1);
        text(u"wood");
        if (version >= 1) text(u"DiffuseColor");
        if (version >= 2) U32(1);
        for (float f : {2.0f, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f}) Append(out, f);
        U32(1);
        Append(out, 1.0f);
        Append(out, number);
        if (version >= 3)
            for (float f : {1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f}) Append(out, f);
    }
    // The stored form of JSON text: character count, width (1 or 2 bytes) and the characters, then
    // the data envelope of the type (0: none).
    static std::vector<uint8_t> MaterialBlock(const std::string& text, int width = 1, int envelope = 0)
    {
        std::vector<unsigned char> block;
        Append(block, static_cast<uint32_t>(text.size()));
        Append(block, static_cast<uint8_t>(width));
        for (char c : text)
        {
            block.push_back(static_cast<unsigned char>(c));
            if (width != 1) block.push_back(0);
        }
        std::vector<uint8_t> bytes(block.begin(), block.end());
        if (envelope) MOS_FileCrypt::FileCrypt_Encrypt(bytes, envelope);
        return bytes;
    }
};

// A binary mesh of two fragments (three vertices, one triangle each) with the bones "root" and "arm".
inline std::vector<unsigned char> Msb(uint16_t thirdIndex = 2, uint16_t bone = 1)
{
    MsbBuilder b;
    b.U32(2u | (4u << 24));
    b.Fragment(thirdIndex, bone);
    b.Fragment();
    b.U32(2);
    b.Material(u"Material1", "{\"Material1\":{\"Base\":{\"MaterialName\":\"b\"}}}"); // belongs to fragment 1
    b.U32(2);                                                 // bone names
    for (const char16_t* name : {u"root", u"arm"})
    {
        const std::u16string s = name;
        b.U32(static_cast<uint32_t>(s.size()));
        for (char16_t c : s) Append(b.out, c);
    }
    return b.out;
}

// A ".vox" file: the dimensions, the minimum corner, the size and the cell bits.
inline std::string VoxBytes(int32_t x, int32_t y, int32_t z, MAT_Vector3 minimum, MAT_Vector3 size,
                     const std::vector<uint8_t>& bits)
{
    std::string out;
    auto put = [&](const void* p) { out.append(static_cast<const char*>(p), 4); };
    put(&x);
    put(&y);
    put(&z);
    for (float f : {minimum.x, minimum.y, minimum.z, size.x, size.y, size.z}) put(&f);
    out.append(reinterpret_cast<const char*>(bits.data()), bits.size());
    return out;
}

// A binary skeleton (".brb") of a chain of bones: each bone's parent is the one before it.
inline std::string SkeletonBytes(const std::vector<std::string>& names)
{
    KIN_Tree_DataStatic skeleton;
    for (size_t i = 0; i < names.size(); ++i)
    {
        KIN_Node_DataStatic bone;
        bone.m_Owner = &skeleton;
        bone.m_BoneIndex = int16_t(i);
        bone.m_ParentIndex = int16_t(int(i) - 1);
        bone.m_Name = std::u16string(names[i].begin(), names[i].end());
        skeleton.m_Bones.push_back(bone);
    }
    std::vector<uint8_t> out;
    skeleton.Write(out);
    return std::string(out.begin(), out.end());
}

} // namespace mesh_builders
