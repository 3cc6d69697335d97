// Skeletons: the shared static skeleton (bones with bind poses, parents and names), its per-visual
// instance (one node per bone with local, world and skinning transforms) and bone-scale modifications.
#pragma once

#include "runtime/mat_pose.h"
#include "runtime/rtti_node.h"

#include <string>
#include <vector>

class DES_Section;
class KIN_DataSource;
class KIN_Tree_DataByIndex;
class KIN_Tree_DataStatic;
class KIN_Tree_Skeleton_Modification;

// Names are compared unit by unit; with ignoreCase the letters A to Z match their lower case.
bool KIN_NameEquals(const std::u16string& a, const std::u16string& b, int32_t ignoreCase);

class KIN_Node_DataStatic : public MAT_Pose
{
public:
    static constexpr uint32_t kBindWorldDone = 1u;
    static constexpr uint32_t kBindWorldBusy = 2u; // guards the recursion against parent cycles

    KIN_Node_DataStatic() = default;
    KIN_Node_DataStatic(const KIN_Node_DataStatic& other) = default;
    KIN_Node_DataStatic& operator=(const KIN_Node_DataStatic& other) = default;

    // The bind world transform, computed (with its inverse) on the first call.
    const MAT_CoordinateSystem& Node_GetBindWorld(const MAT_Pose& rootOffset);
    const MAT_CoordinateSystem& Node_GetInverseBindWorld() const { return m_InverseBindWorld; }

    uint32_t m_State = 0;
    KIN_Tree_DataStatic* m_Owner = nullptr;
    int16_t m_BoneIndex = 0;
    int16_t m_ParentIndex = -1;
    std::u16string m_Name;
    MAT_CoordinateSystem m_BindWorld = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_CoordinateSystem m_InverseBindWorld = MAT_CoordinateSystem::GetStaticIdentity();
};

class KIN_Tree_DataStatic : public RTTI_Node
{
    RTTI_DECLARE_CLASS(KIN_Tree_DataStatic)

public:
    KIN_Tree_DataStatic();
    ~KIN_Tree_DataStatic() override;
    KIN_Tree_DataStatic(const KIN_Tree_DataStatic&) = delete;
    KIN_Tree_DataStatic& operator=(const KIN_Tree_DataStatic&) = delete;

    int32_t DataStatic_FindBone(const std::u16string& name, int32_t ignoreCase) const;
    int32_t DataStatic_GetBoneCount() const { return static_cast<int32_t>(m_Bones.size()); }

    // The binary (".brb") and DES (".brh") skeleton files. False when the file cannot be read, ends
    // early or names a parent outside the skeleton or parents in a cycle (then no bones are kept).
    bool Read(const std::u16string& fileName);
    bool ReadFromBytes(const uint8_t* data, size_t size);
    bool LoadFromDES(const std::u16string& fileName);
    // Writes the binary form (version 259).
    void Write(std::vector<uint8_t>& out) const;

    MAT_Pose m_RootOffset{2};
    std::vector<KIN_Node_DataStatic> m_Bones;

private:
    bool CheckParents(const char* method);
    void ComputeBindWorlds();
};

class KIN_Node : public MAT_Pose
{
public:
    explicit KIN_Node(int32_t boneIndex = -1) : m_BoneIndex(boneIndex) {}
    KIN_Node(const KIN_Node& other) = default;
    KIN_Node& operator=(const KIN_Node& other) = default;

    void Node_ResetToBindPose();
    void Node_SetSkeletonModification(const KIN_Tree_Skeleton_Modification* modification);

    int32_t m_BoneIndex;
    KIN_Node* m_Parent = nullptr;
    KIN_Node_DataStatic* m_Static = nullptr;
    MAT_Pose m_WorldPose;
    const KIN_Tree_Skeleton_Modification* m_Applied = nullptr;
    MAT_CoordinateSystem m_World = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_CoordinateSystem m_ScaledWorld = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_CoordinateSystem m_Skinning = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_CoordinateSystem m_ScaledSkinning = MAT_CoordinateSystem::GetStaticIdentity();
};

class KIN_Tree : public RTTI_Node
{
    RTTI_DECLARE_CLASS(KIN_Tree)

public:
    KIN_Tree();
    ~KIN_Tree() override;
    KIN_Tree(const KIN_Tree&) = delete;
    KIN_Tree& operator=(const KIN_Tree&) = delete;

    void Tree_SetSkeleton(KIN_Tree_DataStatic* skeleton);
    int32_t Tree_FindBone(const std::u16string& name, int32_t ignoreCase) const;
    void Tree_Update(KIN_DataSource* source);
    int32_t Tree_GetNodeCount() const { return static_cast<int32_t>(m_Nodes.size()); }
    KIN_Node& Tree_GetNode(int32_t i) { return m_Nodes[i]; }

    std::vector<KIN_Node> m_Nodes;
    RTTI_Reference<KIN_Tree_DataStatic> m_Skeleton;
};

class KIN_Tree_Skeleton_Modification : public RTTI_Node
{
    RTTI_DECLARE_CLASS(KIN_Tree_Skeleton_Modification)

public:
    struct BoneScale
    {
        int32_t active = 0;
        MAT_Vector3 scale{1.0f, 1.0f, 1.0f};
        std::u16string name;
        static const BoneScale& GetStaticDefault();
    };

    KIN_Tree_Skeleton_Modification();
    ~KIN_Tree_Skeleton_Modification() override;
    KIN_Tree_Skeleton_Modification(const KIN_Tree_Skeleton_Modification&) = delete;
    KIN_Tree_Skeleton_Modification& operator=(const KIN_Tree_Skeleton_Modification&) = delete;

    void Modification_Build(const KIN_Tree_DataStatic& skeleton, const KIN_Tree_DataByIndex& modifier);
    const BoneScale* Modification_FindBoneScale(const std::u16string& name, int32_t ignoreCase) const;
    // True when every bone name of every fragment palette has an entry.
    bool Modification_CoversMesh(const std::vector<std::vector<std::u16string>>* fragmentBones,
                                 int32_t ignoreCase) const;

    bool m_HasTable = false;
    std::vector<BoneScale> m_Table;
};
