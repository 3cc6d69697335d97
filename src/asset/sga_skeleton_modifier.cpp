/*
 * Turns pairs of a base avatar and a transformer animation into named skeleton modifications.
 * SkeletonModifier_AddModification queues a job as new, SkeletonModifier_Process passes the jobs
 * the handler for their asset events, and that handler builds the result and finishes the job.
 * SkeletonModifier_GetModification then finds it by name among the done jobs. Adding and looking
 * up both walk the job lists under m_Jobs.m_Lock.
 */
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
// The view copies nothing, so it is valid only while the text lives unchanged.
std::u16string_view ModifierView(const MOS_StringT<24, 1>& text)
{
    return {text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())};
}
} // namespace

// ---- one job ----

SGA_SkeletonModifier::Modification::Modification(const MOS_StringTemp& name) : m_Name(name) {}
// Defined here because the header only forward-declares KIN_Tree_Skeleton_Modification, and
// unique_ptr needs the full type to delete it.
SGA_SkeletonModifier::Modification::~Modification() = default;

KIN_Tree_Skeleton_Modification* SGA_SkeletonModifier::Modification::Modification_GetModification()
{
    if (!AssetCollection_IsComplete()) return m_Modification.get();
    SGA_Asset* transformer = AssetCollection_GetLoadedAsset(1);
    // An asset of another kind counts as no animation.
    KIN_Tree_DataByIndex* animation =
        RTTI_IsKindOf(transformer, SGA_Animation::GetStaticClass())
            ? static_cast<SGA_Animation*>(transformer)->Animation_GetAnimation(0)
            : nullptr;
    KIN_Tree_DataStatic* skeleton = AssetCollection_GetSkeleton(AssetCollection_GetLoadedAsset(0));
    // Made even when the skeleton or animation is missing, so a complete job returns a non-null
    // object that may not have been built.
    if (!m_Modification) m_Modification = std::make_unique<KIN_Tree_Skeleton_Modification>();
    if (skeleton && animation) m_Modification->Modification_Build(*skeleton, *animation);
    return m_Modification.get();
}

// ---- the modifier ----

SGA_SkeletonModifier::SGA_SkeletonModifier() = default;

SGA_SkeletonModifier::~SGA_SkeletonModifier()
{
    // Disconnected first so that no asset event reaches this object while its jobs are being
    // deleted.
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
    m_Jobs.Jobs_DeleteAll();
}

int32_t SGA_SkeletonModifier::SkeletonModifier_AddModification(const MOS_StringTemp& name,
                                                               const SGA_AssetCollection::Asset& base,
                                                               const SGA_AssetCollection::Asset& transformer)
{
    if (name.m_Length == 0 || base.m_Name.StringMemory_IsEmpty() || transformer.m_Name.StringMemory_IsEmpty())
        return 0;
    const std::u16string_view wanted(name.m_Text, size_t(name.m_Length));
    OS_CriticalSectionGuard lock(m_Jobs.m_Lock);
    // All lists count, the failed one too: adding a failed job again returns 1 and queues nothing.
    // The same name with another transformer does become a second job.
    for (auto& list : m_Jobs.m_Lists)
        for (auto& job : list)
            if (ModifierView(job->m_Name) == wanted && job->AssetCollection_HasAsset(base, 0) &&
                job->AssetCollection_HasAsset(transformer, 1))
                return 1;
    auto job = std::make_unique<Modification>(name);
    // Modification_GetModification reads the members back by these numbers, 0 for the skeleton and
    // 1 for the animation.
    job->AssetCollection_AddAsset(base, 0);
    job->AssetCollection_AddAsset(transformer, 1);
    m_Jobs.m_Lists[LIST_NEW].push_back(std::move(job));
    return 1;
}

int32_t SGA_SkeletonModifier::SkeletonModifier_Process()
{
    return m_Jobs.Jobs_Process(this, m_Handler, &SGA_SkeletonModifier::OnAssetsEventImplementation);
}

bool SGA_SkeletonModifier::SkeletonModifier_IsBusy()
{
    return m_Jobs.Jobs_IsBusy();
}

int32_t SGA_SkeletonModifier::SkeletonModifier_GetCount(int32_t list)
{
    return m_Jobs.Jobs_GetCount(list);
}

KIN_Tree_Skeleton_Modification*
SGA_SkeletonModifier::SkeletonModifier_GetModification(const MOS_StringTemp& name)
{
    const std::u16string_view wanted(name.m_Text, size_t(name.m_Length));
    OS_CriticalSectionGuard lock(m_Jobs.m_Lock);
    // The first match wins, and the pointer still belongs to its job, so it must not be used after
    // SkeletonModifier_DeleteJobs.
    for (auto& job : m_Jobs.m_Lists[LIST_DONE])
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
    // Built before Jobs_Finish, so that the result is in place when the job can be found as done.
    job->Modification_GetModification();
    m_Jobs.Jobs_Finish(job, value);
}
