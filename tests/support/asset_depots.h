// Asset files built from their parts, for the tests' asset hosts and the local world: a binary
// skeleton of placed bones, a ".pakc" depot of files below the asset's folder and the stored RAR
// archive of an animation. Free of GoogleTest.
#pragma once

#include "pack_writer.h"
#include "render/mesh/kin_tree.h"
#include "support/rar_writer.h"

#include <string>
#include <utility>
#include <vector>

using VisualFiles = std::vector<std::pair<std::string, std::string>>;

// A binary skeleton of bones, each placed at its offset from its parent: the bone before it, or the
// bone of its entry in parents where given (-1: a root).
inline std::string VisualSkeleton(const std::vector<std::pair<std::string, MAT_Vector3>>& bones,
                                  const std::vector<int>& parents = {})
{
    KIN_Tree_DataStatic skeleton;
    for (size_t i = 0; i < bones.size(); ++i)
    {
        KIN_Node_DataStatic bone;
        bone.m_Owner = &skeleton;
        bone.m_BoneIndex = int16_t(i);
        bone.m_ParentIndex = int16_t(i < parents.size() ? parents[i] : int(i) - 1);
        bone.m_Name = std::u16string(bones[i].first.begin(), bones[i].first.end());
        MAT_CoordinateSystem system = MAT_CoordinateSystem::GetStaticIdentity();
        system.origin = bones[i].second;
        bone.Pose_SetFromCoordinateSystem(system);
        skeleton.m_Bones.push_back(bone);
    }
    std::vector<uint8_t> out;
    skeleton.Write(out);
    return std::string(out.begin(), out.end());
}

// A ".pakc" depot holding the files below "<name>/".
inline std::string VisualPackBytes(const std::string& name, const VisualFiles& files)
{
    std::vector<PackItem> items;
    for (const auto& [file, bytes] : files)
        items.push_back({name + "/" + file, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    const std::vector<uint8_t> pack = Pack_Build(items, PackOptions());
    return std::string(pack.begin(), pack.end());
}

// The files of an animation "<name>": "<name>.boa" of the text; for a "pair-" name one file of the
// text for each of the 16 pair variants ("<name>-ampf-am.boa", ...), as pair animations come.
inline std::vector<std::pair<std::string, std::string>> VisualAnimationFiles(const std::string& name,
                                                                             const std::string& text)
{
    if (name.rfind("pair-", 0) != 0) return {{name + ".boa", text}};
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* pair : {"afpf", "ampf", "afpm", "ampm"})
        for (const char* part : {"-pf", "-pm", "-af", "-am"})
            if (part[2] == pair[part[1] == 'a' ? 1 : 3])
                for (const char* mirror : {"", "-m"})
                    files.push_back({name + "-" + pair + part + mirror + ".boa", text});
    return files;
}

// The animation archive "<name>.rar" holding the animation's files of the text.
inline std::string VisualAnimationArchive(const std::string& name, const std::string& text)
{
    std::vector<RarEntry> entries;
    for (const auto& [file, bytes] : VisualAnimationFiles(name, text)) entries.push_back({file, bytes});
    const std::vector<uint8_t> archive = RarArchive(entries);
    return std::string(archive.begin(), archive.end());
}
