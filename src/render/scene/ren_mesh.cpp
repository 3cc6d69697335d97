#include "render/scene/ren_mesh.h"

#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/mesh/obb_tree.h"
#include "render/material/dob_transformation.h"

#include <cmath>

RTTI_DEFINE_CLASS(REN_Mesh, "REN_Mesh", RTTI_Node)

namespace
{
constexpr float kMeshColorTolerance = 1.1920929e-7f; // 2^-23

int32_t MeshHostChangeCount(const REN_Mesh* mesh)
{
    REN_VisualHost* host = mesh ? mesh->Mesh_GetHost() : nullptr;
    return host ? host->VisualHost_GetChangeCount() : 0;
}
} // namespace

REN_MeshVisuals::REN_MeshVisuals(REN_Mesh* mesh, intptr_t threshold) : m_Threshold(threshold)
{
    m_Mesh = mesh;
    m_Members.reserve(12);
    MeshVisuals_Update(UPDATE_RESET);
    if (mesh) mesh->m_Groups.ListDLL_AppendNode(&m_GroupNode);
}

REN_MeshVisuals::~REN_MeshVisuals()
{
    MeshVisuals_RemoveAll();
    if (CON_ListDLL<REN_MeshVisuals>* list = m_GroupNode.Node_GetList()) list->ListBase_Unlink(&m_GroupNode);
    MeshVisuals_ReleaseMerged();
}

// The merged mesh is the group's own: it goes back to the resource manager instead of lingering.
void REN_MeshVisuals::MeshVisuals_ReleaseMerged()
{
    DRE_Mesh* merged = m_MergedMesh.Get();
    m_MergedMesh = nullptr;
    if (m_MergedVisual.m_Mesh.Get() == merged) m_MergedVisual.m_Mesh = nullptr;
    if (!merged) return;
    REN_VisualHost* host = m_Mesh ? m_Mesh->Mesh_GetHost() : nullptr;
    if (DRE_ResourceManager* manager = host ? host->VisualHost_GetResourceManager() : nullptr)
        manager->ResourceManager_ReleaseResource(merged);
}

int32_t REN_MeshVisuals::MeshVisuals_Add(REN_Visual* visual)
{
    if (!visual) return 0;
    if (!m_Members.empty())
    {
        if (visual->m_RenderOrder != m_MergedVisual.m_RenderOrder) return 0;
        const PIG_Color::RGBA_F32& a = visual->m_Instance.m_Color;
        const PIG_Color::RGBA_F32& b = m_MergedVisual.m_Instance.m_Color;
        if (std::fabs(a.r - b.r) > kMeshColorTolerance || std::fabs(a.g - b.g) > kMeshColorTolerance ||
            std::fabs(a.b - b.b) > kMeshColorTolerance || std::fabs(a.a - b.a) > kMeshColorTolerance)
            return 0;
    }
    visual->m_Group = this;
    visual->m_GroupIndex = int32_t(m_Members.size());
    visual->m_Flags &= ~uint32_t(REN_Visual::FLAG_BATCHED);
    m_Members.push_back({visual, 0.0f});
    const intptr_t count = intptr_t(m_Members.size());
    if (count == 1) MeshVisuals_Update(UPDATE_FIRST_MEMBER);
    if (count == m_Threshold)
        for (REN_KeyRecord& member : m_Members) static_cast<REN_Visual*>(member.item)->m_Flags |= REN_Visual::FLAG_BATCHED;
    else if (count > m_Threshold)
        visual->m_Flags |= REN_Visual::FLAG_BATCHED;
    if (m_Mesh) m_Mesh->m_Grouped.ListDLL_AppendNode(&visual->m_MeshNode);
    m_Dirty = 1;
    return 1;
}

int32_t REN_MeshVisuals::MeshVisuals_Remove(REN_Visual* visual)
{
    if (!visual || visual->m_Group != this) return 0;
    visual->m_Group = nullptr;
    visual->m_Flags &= ~uint32_t(REN_Visual::FLAG_BATCHED);
    const size_t index = size_t(visual->m_GroupIndex);
    visual->m_GroupIndex = -1;
    if (index < m_Members.size() && m_Members[index].item == visual)
        m_Members.erase(m_Members.begin() + ptrdiff_t(index));
    for (size_t i = index; i < m_Members.size(); ++i) static_cast<REN_Visual*>(m_Members[i].item)->m_GroupIndex = int32_t(i);
    if (m_Members.empty())
    {
        MeshVisuals_ReleaseMerged();
        m_MergedVisual.m_Mesh = nullptr;
    }
    else if (intptr_t(m_Members.size()) + 1 == m_Threshold)
    {
        for (REN_KeyRecord& member : m_Members)
            static_cast<REN_Visual*>(member.item)->m_Flags &= ~uint32_t(REN_Visual::FLAG_BATCHED);
    }
    if (m_Mesh) m_Mesh->m_Unbatched.ListDLL_AppendNode(&visual->m_MeshNode);
    m_Dirty = 1;
    return 1;
}

void REN_MeshVisuals::MeshVisuals_RemoveAll()
{
    while (!m_Members.empty()) MeshVisuals_Remove(static_cast<REN_Visual*>(m_Members.front().item));
}

void REN_MeshVisuals::MeshVisuals_Update(int32_t mode)
{
    REN_Visual& merged = m_MergedVisual;
    switch (mode)
    {
    case UPDATE_RESET:
        merged.m_Mesh = nullptr;
        merged.m_CollisionMesh = nullptr;
        merged.m_Flags |= REN_Visual::FLAG_VISIBLE;
        merged.m_ChangeStamp = -1;
        merged.m_Group = nullptr;
        merged.m_Flags &= ~uint32_t(REN_Visual::FLAG_BATCHED);
        m_SourceMesh = nullptr;
        MeshVisuals_ReleaseMerged();
        m_Dirty = 0;
        break;
    case UPDATE_FIRST_MEMBER:
    {
        const REN_Visual& first = *static_cast<REN_Visual*>(m_Members.front().item);
        m_SourceMesh = first.m_Mesh.Get();
        MeshVisuals_ReleaseMerged();
        merged.m_Mesh = nullptr;
        merged.m_RenderOrder = first.m_RenderOrder;
        merged.m_Instance.m_RenderFlags = first.m_Instance.m_RenderFlags;
        merged.m_Instance.m_Placement = first.m_Instance.m_Placement;
        merged.m_Instance.m_Pose = first.m_Instance.m_Pose;
        merged.m_Instance.m_SkeletonModification = first.m_Instance.m_SkeletonModification;
        merged.m_Instance.m_Color = first.m_Instance.m_Color;
        merged.m_Instance.m_Substitution = nullptr;
        break;
    }
    case UPDATE_REBUILT:
    {
        merged.m_Mesh = m_MergedMesh.Get();
        merged.m_Instance.m_Placement = MAT_CoordinateSystem::GetStaticIdentity();
        merged.m_ModelTransformation = MAT_CoordinateSystem::GetStaticIdentity();
        merged.m_ModelIsIdentity = 1;
        merged.m_Flags &= ~uint32_t(REN_Visual::FLAG_MODEL_TRANSFORMATION);
        MAT_Vector3 sum{0.0f, 0.0f, 0.0f};
        for (const REN_KeyRecord& member : m_Members)
        {
            const MAT_Vector3& o = static_cast<REN_Visual*>(member.item)->m_Centre.origin;
            sum = {sum.x + o.x, sum.y + o.y, sum.z + o.z};
        }
        const float n = m_Members.empty() ? 1.0f : float(m_Members.size());
        merged.m_Centre = MAT_CoordinateSystem::GetStaticIdentity();
        merged.m_Centre.origin = {sum.x / n, sum.y / n, sum.z / n};
        break;
    }
    default:
        break;
    }
}

int32_t REN_MeshVisuals::MeshVisuals_Rebuild()
{
    if (!m_Dirty) return m_MergedVisual.m_Mesh ? 1 : 0;
    m_Dirty = 0;
    m_MergedVisual.m_Mesh = nullptr;
    if (intptr_t(m_Members.size()) < m_Threshold || !m_SourceMesh) return 0;
    MeshVisuals_Update(UPDATE_REBUILT);
    MeshVisuals_SortByDistance();
    m_Placements.clear();
    for (const REN_KeyRecord& member : m_Members)
        m_Placements.push_back(static_cast<REN_Visual*>(member.item)->m_Instance.m_Placement);

    REN_VisualHost* host = m_Mesh ? m_Mesh->Mesh_GetHost() : nullptr;
    DRE_ResourceManager* manager = host ? host->VisualHost_GetResourceManager() : nullptr;
    if (!manager) return 0;
    // A fresh mesh of the group's own each time; the one it replaces goes back.
    DRE_Mesh* fresh = manager->ResourceManager_GetMesh(MOS_StringT<24, 1>(), 2);
    m_MergedVisual.m_Mesh = nullptr;
    if (fresh != m_MergedMesh.Get()) MeshVisuals_ReleaseMerged();
    m_MergedMesh = fresh;
    if (!m_MergedMesh) return 0;
    m_MergedMesh->Mesh_CreateMerged(m_SourceMesh.Get(), m_MergedVisual.m_Instance.m_Color, m_Placements);
    m_MergedVisual.m_Mesh = m_MergedMesh.Get();
    return 1;
}

void REN_MeshVisuals::MeshVisuals_SortByDistance()
{
    if (m_Members.size() < 2) return;
    REN_VisualHost* host = m_Mesh ? m_Mesh->Mesh_GetHost() : nullptr;
    DOB_Transformation* transformation = host ? host->VisualHost_GetTransformation() : nullptr;
    if (!transformation) return;
    const MAT_Vector3& camera = transformation->Transformation_GetCameraCoordinateSystem().origin;
    for (REN_KeyRecord& member : m_Members)
    {
        const MAT_Vector3& o = static_cast<REN_Visual*>(member.item)->m_Centre.origin;
        const float dx = o.x - camera.x, dy = o.y - camera.y, dz = o.z - camera.z;
        member.key = dx * dx + dy * dy + dz * dz;
    }
    REN_SortByKey(m_Members.data(), m_Members.data() + m_Members.size() - 1);
    for (size_t i = 0; i < m_Members.size(); ++i) static_cast<REN_Visual*>(m_Members[i].item)->m_GroupIndex = int32_t(i);
}

REN_Mesh::REN_Mesh(uintptr_t key, int32_t threshold) : m_Key(key), m_Threshold(threshold)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

REN_Mesh::~REN_Mesh()
{
    while (CON_ListDLL<REN_Visual>::Node* node = m_Grouped.ListDLL_GetFirst()) Mesh_RemoveVisual(node->Node_GetItem());
    while (CON_ListDLL<REN_Visual>::Node* node = m_Unbatched.ListDLL_GetFirst())
        Mesh_RemoveVisual(node->Node_GetItem());
    while (CON_ListDLL<REN_MeshVisuals>::Node* node = m_Groups.ListDLL_GetFirst()) delete node->Node_GetItem();
    if (CON_ListDLL<REN_Mesh>* list = m_SceneNode.Node_GetList()) list->ListBase_Unlink(&m_SceneNode);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

REN_VisualHost* REN_Mesh::Mesh_GetHost() const
{
    CON_ListDLL<REN_Mesh>* list = m_SceneNode.Node_GetList();
    return list ? static_cast<REN_VisualHost*>(list->ListDLL_GetOwner()) : nullptr;
}

int32_t REN_Mesh::Mesh_AddVisual(REN_Visual* visual)
{
    visual->m_Flags &= ~uint32_t(REN_Visual::FLAG_BATCHED);
    m_Unbatched.ListDLL_AppendNode(&visual->m_MeshNode);
    return 1;
}

void REN_Mesh::Mesh_RemoveVisual(REN_Visual* visual)
{
    if (!visual) return;
    if (REN_MeshVisuals* group = visual->m_Group)
    {
        group->MeshVisuals_Remove(visual);
        if (group->MeshVisuals_GetCount() == 0) delete group;
    }
    if (CON_ListDLL<REN_Visual>* list = visual->m_MeshNode.Node_GetList()) list->ListBase_Unlink(&visual->m_MeshNode);
}

void REN_Mesh::Mesh_TryBatch(REN_Visual* visual, int32_t age)
{
    if (!visual || visual->m_Group || visual->Visual_IsBatchingBlocked(age)) return;
    if ((visual->m_Flags & (REN_Visual::FLAG_VISIBLE | REN_Visual::FLAG_TRANSPARENT)) != REN_Visual::FLAG_VISIBLE ||
        !visual->m_Mesh)
        return;
    for (auto* node = m_Groups.ListDLL_GetFirst(); node; node = node->Node_GetNext())
        if (node->Node_GetItem()->MeshVisuals_Add(visual)) return;
    auto* group = new REN_MeshVisuals(this, m_Threshold);
    group->MeshVisuals_Add(visual);
}

void REN_Mesh::Mesh_CollectBatches(int32_t age, std::vector<REN_Visual*>& out)
{
    if (age == -1)
    {
        for (auto* node = m_Groups.ListDLL_GetFirst(); node; node = node->Node_GetNext())
            node->Node_GetItem()->MeshVisuals_RemoveAll();
        return;
    }
    for (auto* node = m_Groups.ListDLL_GetFirst(); node; node = node->Node_GetNext())
    {
        REN_MeshVisuals* group = node->Node_GetItem();
        for (int32_t i = group->MeshVisuals_GetCount() - 1; i >= 0; --i)
        {
            REN_Visual* member = group->MeshVisuals_GetMember(i);
            if (member->Visual_IsBatchingBlocked(age)) group->MeshVisuals_Remove(member);
        }
    }
    const int32_t changeCount = MeshHostChangeCount(this);
    if (Mesh_GetVisualCount() > 1 && (age <= 0 || changeCount % age == 0))
    {
        std::vector<REN_Visual*> offered;
        for (auto* node = m_Unbatched.ListDLL_GetFirst(); node; node = node->Node_GetNext())
            offered.push_back(node->Node_GetItem());
        for (REN_Visual* visual : offered) Mesh_TryBatch(visual, age);
    }
    for (auto* node = m_Groups.ListDLL_GetFirst(); node; node = node->Node_GetNext())
    {
        REN_MeshVisuals* group = node->Node_GetItem();
        if (group->MeshVisuals_GetCount() > 0 && group->MeshVisuals_Rebuild()) out.push_back(&group->m_MergedVisual);
    }
}

void REN_Mesh::Mesh_InvalidateBatches()
{
    for (auto* node = m_Groups.ListDLL_GetFirst(); node; node = node->Node_GetNext()) node->Node_GetItem()->m_Dirty = 1;
}
