#include "asset/sga_skeleton_modifier.h"

#include "asset/kinds/sga_animation.h"
#include "base/mos_static.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/kin_tree_data_by_index.h"

#include <string_view>

RTTI_DEFINE_CLASS(SGA_SkeletonModifier, "SGA_SkeletonModifier", RTTI_Node)
RTTI_DEFINE_CLASS(SGA_SkeletonModifier::Modification, "Modification", SGA_AssetCollection)

namespace
{
std::u16string_view ModifierView(const MOS_StringT<24, 1>& text)
{
    return {text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())};
}
} // namespace

// ---- one job ----

SGA_SkeletonModifier::Modification::Modification(const MOS_StringTemp& name) : m_Name(name) {}
SGA_SkeletonModifier::Modification::~Modification() = default;

KIN_Tree_Skeleton_Modification* SGA_SkeletonModifier::Modification::Modification_GetModification()
{
    if (!AssetCollection_IsComplete()) return m_Modification.get();
    SGA_Asset* transformer = AssetCollection_GetLoadedAsset(1);
    KIN_Tree_DataByIndex* animation = RTTI_IsKindOf(transformer, SGA_Animation::GetStaticClass())
                                          ? static_cast<SGA_Animation*>(transformer)->Animation_GetAnimation(0)
                                          : nullptr;
    KIN_Tree_DataStatic* skeleton = AssetCollection_GetSkeleton(AssetCollection_GetLoadedAsset(0));
    if (!m_Modification) m_Modification = std::make_unique<KIN_Tree_Skeleton_Modification>();
    if (skeleton && animation) m_Modification->Modification_Build(*skeleton, *animation);
    return m_Modification.get();
}

// ---- the modifier ----

SGA_SkeletonModifier::SGA_SkeletonModifier() = default;

SGA_SkeletonModifier::~SGA_SkeletonModifier()
{
    m_Handler.Handler_DisconnectAll();
    SkeletonModifier_DeleteJobs();
}

SGA_SkeletonModifier* SGA_SkeletonModifier::GetInstance()
{
    static MOS_Static::Node<SGA_SkeletonModifier, 1> node;
    return node.Node_GetInstance();
}

void SGA_SkeletonModifier::SkeletonModifier_DeleteJobs()
{
    OS_CriticalSectionLock lock(m_Lock);
    for (auto& list : m_Lists) list.clear();
}

int32_t SGA_SkeletonModifier::SkeletonModifier_AddModification(const MOS_StringTemp& name,
                                                               const SGA_AssetCollection::Asset& base,
                                                               const SGA_AssetCollection::Asset& transformer)
{
    if (name.m_Length == 0 || base.m_Name.StringMemory_IsEmpty() || transformer.m_Name.StringMemory_IsEmpty())
        return 0;
    const std::u16string_view wanted(name.m_Text, size_t(name.m_Length));
    OS_CriticalSectionLock lock(m_Lock);
    for (auto& list : m_Lists)
        for (auto& job : list)
            if (ModifierView(job->m_Name) == wanted && job->AssetCollection_HasAsset(base, 0) &&
                job->AssetCollection_HasAsset(transformer, 1))
                return 1;
    auto job = std::make_unique<Modification>(name);
    job->AssetCollection_AddAsset(base, 0);
    job->AssetCollection_AddAsset(transformer, 1);
    m_Lists[LIST_NEW].push_back(std::move(job));
    return 1;
}

int32_t SGA_SkeletonModifier::SkeletonModifier_Process()
{
    OS_CriticalSectionLock lock(m_Lock);
    bool failed = false;
    // Only the new jobs start: a job already loading keeps its connection.
    std::vector<std::unique_ptr<Modification>> jobs = std::move(m_Lists[LIST_NEW]);
    m_Lists[LIST_NEW].clear();
    for (auto& job : jobs)
    {
        Modification* started = job.get();
        if (started->AssetCollection_RequestAssets())
        {
            m_Lists[LIST_LOADING].push_back(std::move(job));
            EVS_Connect(started->AssetsEvent, started, this, m_Handler,
                        &SGA_SkeletonModifier::OnAssetsEventImplementation);
        }
        else
        {
            failed = true;
            m_Lists[LIST_FAILED].push_back(std::move(job));
        }
    }
    return failed ? 0 : 1;
}

bool SGA_SkeletonModifier::SkeletonModifier_IsBusy()
{
    OS_CriticalSectionLock lock(m_Lock);
    return !m_Lists[LIST_NEW].empty() || !m_Lists[LIST_LOADING].empty();
}

int32_t SGA_SkeletonModifier::SkeletonModifier_GetCount(int32_t list)
{
    OS_CriticalSectionLock lock(m_Lock);
    return list >= 0 && list < NUM_OF_LISTS ? int32_t(m_Lists[list].size()) : 0;
}

KIN_Tree_Skeleton_Modification* SGA_SkeletonModifier::SkeletonModifier_GetModification(const MOS_StringTemp& name)
{
    const std::u16string_view wanted(name.m_Text, size_t(name.m_Length));
    OS_CriticalSectionLock lock(m_Lock);
    for (auto& job : m_Lists[LIST_DONE])
        if (ModifierView(job->m_Name) == wanted) return job->m_Modification.get();
    return nullptr;
}

void SGA_SkeletonModifier::OnAssetsEventImplementation(const EVS_RecordT<int32_t>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    if (!RTTI_IsKindOf(sender, Modification::GetStaticClass())) return;
    Modification* job = static_cast<Modification*>(sender);
    const int32_t value = record.Arg<0>();
    EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectHandlers(this, job);
    job->Modification_GetModification();

    OS_CriticalSectionLock lock(m_Lock);
    auto& loading = m_Lists[LIST_LOADING];
    for (size_t i = 0; i < loading.size(); ++i)
    {
        if (loading[i].get() != job) continue;
        std::unique_ptr<Modification> owned = std::move(loading[i]);
        loading.erase(loading.begin() + std::ptrdiff_t(i));
        m_Lists[value == 1 ? LIST_DONE : LIST_FAILED].push_back(std::move(owned));
        return;
    }
}
