#include "render/mesh/kin_tree.h"

#include "data/des_file.h"
#include "files/mos_file.h"
#include "render/mesh/kin_data_source.h"
#include "render/mesh/kin_tree_data_by_index.h"
#include "render/mesh/msh_byte_stream.h"

#include <cmath>
#include <cstring>

RTTI_DEFINE_CLASS(KIN_Tree_DataStatic, "KIN_Tree_DataStatic", RTTI_Node)
RTTI_DEFINE_CLASS(KIN_Tree, "KIN_Tree", RTTI_Node)
RTTI_DEFINE_CLASS(KIN_Tree_Skeleton_Modification, "KIN_Tree_Skeleton_Modification", RTTI_Node)

namespace
{
constexpr uint16_t kSkeletonVersion = 259;
// Bone index, parent index, empty name, pose record.
constexpr uint32_t kMinBoneRecord = 2 + 2 + 4 + MAT_Pose::kBinarySize;

MAT_CoordinateSystem PoseToSystem(const MAT_Pose& pose)
{
    MAT_Pose copy(pose);
    MAT_CoordinateSystem s;
    copy.Pose_GetCoordinateSystem(&s);
    return s;
}
} // namespace

bool KIN_NameEquals(const std::u16string& a, const std::u16string& b, int32_t ignoreCase)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char16_t x = a[i], y = b[i];
        if (ignoreCase)
        {
            if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
            if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
        }
        if (x != y) return false;
    }
    return true;
}

// ---- static bones ----

const MAT_CoordinateSystem& KIN_Node_DataStatic::Node_GetBindWorld(const MAT_Pose& rootOffset)
{
    if (!m_Owner) return MAT_CoordinateSystem::GetStaticIdentity();
    if (m_State & kBindWorldDone) return m_BindWorld;
    m_State |= kBindWorldBusy;
    MAT_CoordinateSystem parent;
    const int32_t count = m_Owner->DataStatic_GetBoneCount();
    KIN_Node_DataStatic* parentBone =
        m_ParentIndex >= 0 && m_ParentIndex < count ? &m_Owner->m_Bones[m_ParentIndex] : nullptr;
    if (parentBone && !(parentBone->m_State & kBindWorldBusy))
        parent = parentBone->Node_GetBindWorld(rootOffset);
    else
        parent = PoseToSystem(rootOffset);
    m_BindWorld = parent.CoordinateSystem_Multiply(PoseToSystem(*this));
    m_InverseBindWorld = m_BindWorld.CoordinateSystem_GetInverse();
    m_State = (m_State & ~kBindWorldBusy) | kBindWorldDone;
    return m_BindWorld;
}

// ---- static skeleton ----

KIN_Tree_DataStatic::KIN_Tree_DataStatic()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

KIN_Tree_DataStatic::~KIN_Tree_DataStatic()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t KIN_Tree_DataStatic::DataStatic_FindBone(const std::u16string& name, int32_t ignoreCase) const
{
    for (size_t i = 0; i < m_Bones.size(); ++i)
        if (KIN_NameEquals(m_Bones[i].m_Name, name, ignoreCase)) return static_cast<int32_t>(i);
    return -1;
}

bool KIN_Tree_DataStatic::CheckParents(const char* method)
{
    const int32_t n = DataStatic_GetBoneCount();
    // 0 unvisited, 1 on the current path, 2 known to reach a root.
    std::vector<uint8_t> state(static_cast<size_t>(n), 0);
    std::vector<int32_t> path;
    const char* problem = nullptr;
    for (int32_t i = 0; i < n && !problem; ++i)
    {
        path.clear();
        int32_t b = i;
        while (b >= 0 && state[b] == 0)
        {
            state[b] = 1;
            path.push_back(b);
            const int32_t p = m_Bones[b].m_ParentIndex;
            if (p < -1 || p >= n)
            {
                problem = "parent index outside the skeleton";
                break;
            }
            b = p;
        }
        if (!problem && b >= 0 && state[b] == 1) problem = "parents form a cycle";
        for (int32_t v : path) state[v] = 2;
    }
    if (!problem) return true;
    GetStaticClass()->Class_Log(RTTI_Class::LOG_ERROR, method,
                                DES_Temp(std::u16string(problem, problem + std::strlen(problem))));
    m_Bones.clear();
    return false;
}

void KIN_Tree_DataStatic::ComputeBindWorlds()
{
    for (KIN_Node_DataStatic& bone : m_Bones) bone.Node_GetBindWorld(m_RootOffset);
}

bool KIN_Tree_DataStatic::Read(const std::u16string& fileName)
{
    std::vector<uint8_t> bytes;
    if (!MOS_File::File_ReadContent(MOS_MakeFileName(DES_Temp(fileName)), bytes, 0))
    {
        GetStaticClass()->Class_Log(RTTI_Class::LOG_ERROR, "KIN_Tree_DataStatic::Read",
                                    u"file could not be opened.");
        return false;
    }
    if (ReadFromBytes(bytes.data(), bytes.size())) return true;
    GetStaticClass()->Class_Log(RTTI_Class::LOG_ERROR, "KIN_Tree_DataStatic::Read",
                                DES_Temp(u"skeleton file refused: " + fileName));
    return false;
}

bool KIN_Tree_DataStatic::ReadFromBytes(const uint8_t* data, size_t size)
{
    MSH_ByteReadStream stream(data, size);
    uint16_t version = 0;
    auto cut = []
    {
        GetStaticClass()->Class_Log(RTTI_Class::LOG_ERROR, "KIN_Tree_DataStatic::Read", u"data ends early");
        return false;
    };
    if (!stream.File_ReadBytes(&version, 2)) return cut();
    if (version < kSkeletonVersion)
    {
        m_RootOffset.Pose_Assign(MAT_Pose::GetStaticDefault());
        m_Bones.clear();
        return true;
    }
    MAT_CoordinateSystem root;
    uint16_t count = 0;
    if (!stream.File_ReadBytes(&root, sizeof root) || !stream.File_ReadBytes(&count, 2)) return cut();
    m_RootOffset.Pose_SetFromCoordinateSystem(root);
    if (static_cast<uint64_t>(count) * kMinBoneRecord > stream.File_GetBytesLeft())
    {
        GetStaticClass()->Class_Log(RTTI_Class::LOG_ERROR, "KIN_Tree_DataStatic::Read",
                                    u"bone count exceeds the data");
        return false;
    }
    m_Bones.assign(count, KIN_Node_DataStatic());
    for (int32_t i = 0; i < count; ++i)
    {
        KIN_Node_DataStatic& bone = m_Bones[i];
        bone.m_Owner = this;
        if (!stream.File_ReadBytes(&bone.m_BoneIndex, 2) || !stream.File_ReadBytes(&bone.m_ParentIndex, 2) ||
            !MSH_ReadString(stream, bone.m_Name) || !bone.Pose_ReadBinary(stream))
        {
            m_Bones.resize(static_cast<size_t>(i));
            return cut();
        }
    }
    if (!CheckParents("KIN_Tree_DataStatic::Read")) return false;
    ComputeBindWorlds();
    return true;
}

void KIN_Tree_DataStatic::Write(std::vector<uint8_t>& out) const
{
    MSH_ByteWriteStream stream;
    stream.File_WriteBytes(&kSkeletonVersion, 2);
    const MAT_CoordinateSystem root = PoseToSystem(m_RootOffset);
    stream.File_WriteBytes(&root, sizeof root);
    const uint16_t count = static_cast<uint16_t>(m_Bones.size());
    stream.File_WriteBytes(&count, 2);
    for (const KIN_Node_DataStatic& bone : m_Bones)
    {
        stream.File_WriteBytes(&bone.m_BoneIndex, 2);
        stream.File_WriteBytes(&bone.m_ParentIndex, 2);
        MSH_WriteString(stream, bone.m_Name);
        bone.Pose_WriteBinary(stream);
    }
    out = std::move(stream.m_Bytes);
}

bool KIN_Tree_DataStatic::LoadFromDES(const std::u16string& fileName)
{
    DES_File file;
    DES_Section root;
    if (!file.Load(DES_Temp(fileName), &root, 0, 0) || !root.Section_IsValid())
    {
        GetStaticClass()->Class_Log(RTTI_Class::LOG_ERROR, "KIN_Tree_DataStatic::LoadFromDES",
                                    u"file could not be opened.");
        return false;
    }
    m_Bones.clear();
    DES_Section boneSection;
    if (root.Section_FindSection(u"Bone", boneSection, 0))
    {
        DES_Section offset;
        if (boneSection.Section_FindSection(u"RootOffset", offset, 0))
            m_RootOffset.Pose_ReadFromDES(offset, 1);
        else
            m_RootOffset.Pose_Assign(MAT_Pose::GetStaticDefault());
        const int32_t count = boneSection.Section_GetNumOfIndexedSections(u"B");
        if (count > INT16_MAX)
        {
            GetStaticClass()->Class_Log(RTTI_Class::LOG_ERROR, "KIN_Tree_DataStatic::LoadFromDES",
                                        u"too many bones");
            return false;
        }
        m_Bones.assign(static_cast<size_t>(count), KIN_Node_DataStatic());
        for (int32_t i = 0; i < count; ++i)
        {
            KIN_Node_DataStatic& bone = m_Bones[i];
            bone.m_Owner = this;
            bone.m_BoneIndex = static_cast<int16_t>(i);
            DES_Section section;
            boneSection.Section_GetIndexedSection(u"B", i, section, 0);
            DES_String name;
            int32_t parent = -1;
            if (!section.Section_GetString(u"N", name, 0) || !section.Section_GetS32(u"F", parent, 0))
            {
                GetStaticClass()->Class_Log(RTTI_Class::LOG_ERROR, "KIN_Tree_DataStatic::LoadFromDES",
                                            u"bone without \"N\" or \"F\"");
                m_Bones.clear();
                return false;
            }
            bone.m_Name = DES_View(name);
            bone.m_ParentIndex = static_cast<int16_t>(parent < -1 || parent > INT16_MAX ? INT16_MAX : parent);
            bone.Pose_ReadFromDES(section, 1);
        }
    }
    else
    {
        m_RootOffset.Pose_Assign(MAT_Pose::GetStaticDefault());
        m_Bones.assign(1, KIN_Node_DataStatic());
        m_Bones[0].m_Owner = this;
        m_Bones[0].m_Name = u"Bone-0";
        m_Bones[0].m_ParentIndex = -1;
    }
    if (!CheckParents("KIN_Tree_DataStatic::LoadFromDES")) return false;
    ComputeBindWorlds();
    return true;
}

// ---- instance ----

void KIN_Node::Node_ResetToBindPose()
{
    Pose_Assign(m_Static ? static_cast<const MAT_Pose&>(*m_Static) : MAT_Pose::GetStaticDefault());
}

void KIN_Node::Node_SetSkeletonModification(const KIN_Tree_Skeleton_Modification* modification)
{
    if (modification == m_Applied) return;
    m_Applied = modification;
    const KIN_Tree_Skeleton_Modification::BoneScale* entry =
        &KIN_Tree_Skeleton_Modification::BoneScale::GetStaticDefault();
    if (modification && modification->m_HasTable && m_BoneIndex >= 0 &&
        m_BoneIndex < static_cast<int32_t>(modification->m_Table.size()))
        entry = &modification->m_Table[m_BoneIndex];
    m_ScaledWorld = m_World;
    if (entry->active)
    {
        const MAT_Vector3 one{1.0f, 1.0f, 1.0f};
        if (!MAT_IsSameBits(entry->scale, one))
        {
            MAT_Vector3* axes = m_ScaledWorld.axes.row;
            axes[0] = axes[0] * entry->scale.x;
            axes[1] = axes[1] * entry->scale.y;
            axes[2] = axes[2] * entry->scale.z;
        }
        m_ScaledSkinning = m_ScaledWorld.CoordinateSystem_Multiply(
            m_Static ? m_Static->Node_GetInverseBindWorld() : MAT_CoordinateSystem::GetStaticIdentity());
    }
    else
        m_ScaledSkinning = m_Skinning;
}

KIN_Tree::KIN_Tree()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

KIN_Tree::~KIN_Tree()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void KIN_Tree::Tree_SetSkeleton(KIN_Tree_DataStatic* skeleton)
{
    m_Skeleton = skeleton;
    m_Nodes.clear();
    if (!skeleton) return;
    const int32_t n = skeleton->DataStatic_GetBoneCount();
    m_Nodes.assign(static_cast<size_t>(n), KIN_Node());
    for (int32_t i = 0; i < n; ++i)
    {
        KIN_Node& node = m_Nodes[i];
        const int32_t parent = skeleton->m_Bones[i].m_ParentIndex;
        node.m_Parent = parent >= 0 && parent < n ? &m_Nodes[parent] : nullptr;
        node.m_BoneIndex = i;
        node.m_Static = &skeleton->m_Bones[i];
        node.Node_ResetToBindPose();
    }
    Tree_Update(nullptr);
}

int32_t KIN_Tree::Tree_FindBone(const std::u16string& name, int32_t ignoreCase) const
{
    return m_Skeleton ? m_Skeleton->DataStatic_FindBone(name, ignoreCase) : -1;
}

void KIN_Tree::Tree_Update(KIN_DataSource* source)
{
    KIN_Tree_DataStatic* skeleton = m_Skeleton.Get();
    if (!skeleton) return;
    if (source && !source->DataSource_Update(skeleton)) return;
    for (KIN_Node& node : m_Nodes)
    {
        if (source && !source->DataSource_GetPose(node)) node.Node_ResetToBindPose();
        node.m_WorldPose = node.m_Parent ? node.m_Parent->m_WorldPose.Pose_Combine(node)
                                         : skeleton->m_RootOffset.Pose_Combine(node);
        node.m_WorldPose.Pose_GetCoordinateSystem(&node.m_World);
        node.m_Skinning =
            node.m_World.CoordinateSystem_Multiply(node.m_Static ? node.m_Static->Node_GetInverseBindWorld()
                                                                 : MAT_CoordinateSystem::GetStaticIdentity());
        node.m_Applied = nullptr;
    }
}

// ---- bone scales ----

const KIN_Tree_Skeleton_Modification::BoneScale& KIN_Tree_Skeleton_Modification::BoneScale::GetStaticDefault()
{
    static MOS_Static::Node<BoneScale, 1> node;
    return *node.Node_GetInstance();
}

KIN_Tree_Skeleton_Modification::KIN_Tree_Skeleton_Modification()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

KIN_Tree_Skeleton_Modification::~KIN_Tree_Skeleton_Modification()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void KIN_Tree_Skeleton_Modification::Modification_Build(const KIN_Tree_DataStatic& skeleton,
                                                        const KIN_Tree_DataByIndex& modifier)
{
    const int32_t n = skeleton.DataStatic_GetBoneCount();
    m_Table.assign(static_cast<size_t>(n), BoneScale());
    m_HasTable = true;
    for (int32_t i = 0; i < n; ++i)
    {
        BoneScale& entry = m_Table[i];
        entry.name = skeleton.m_Bones[i].m_Name;
        const KIN_Node_DataByIndex* track = nullptr;
        for (const KIN_Node_DataByIndex& t : modifier.m_Tracks)
            if (t.m_Name == entry.name)
            {
                track = &t;
                break;
            }
        if (!track) continue;
        const MAT_Pose& key = track->m_Keys.empty() ? MAT_Pose::GetStaticDefault() : track->m_Keys[0];
        const int32_t p = skeleton.m_Bones[i].m_ParentIndex;
        entry.scale =
            p >= 0 && p < n ? MAT_Scale(key.Pose_GetScale(), m_Table[p].scale) : key.Pose_GetScale();
        entry.active = std::fabs(entry.scale.x - 1.0f) <= MAT_kZero &&
                               std::fabs(entry.scale.y - 1.0f) <= MAT_kZero &&
                               std::fabs(entry.scale.z - 1.0f) <= MAT_kZero
                           ? 0
                           : 1;
    }
}

const KIN_Tree_Skeleton_Modification::BoneScale*
KIN_Tree_Skeleton_Modification::Modification_FindBoneScale(const std::u16string& name,
                                                           int32_t ignoreCase) const
{
    if (!m_HasTable) return nullptr;
    for (const BoneScale& entry : m_Table)
        if (KIN_NameEquals(entry.name, name, ignoreCase)) return &entry;
    return nullptr;
}

bool KIN_Tree_Skeleton_Modification::Modification_CoversMesh(
    const std::vector<std::vector<std::u16string>>* fragmentBones, int32_t ignoreCase) const
{
    if (!fragmentBones) return false;
    for (const auto& bones : *fragmentBones)
        for (const std::u16string& name : bones)
            if (!Modification_FindBoneScale(name, ignoreCase)) return false;
    return true;
}
