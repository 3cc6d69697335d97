/*
 * Builds conversion tables from asset triples and applies them to loaded animations. A job enters
 * LIST_NEW through AnimationConverter_AddConversion, AnimationConverter_Process starts it, and its
 * AssetsEvent reaches OnAssetsEventImplementation, which builds the table and then files the job
 * as finished. AnimationConverter_Apply later finds that table by name. The searches over the job
 * lists hold m_Jobs.m_Lock and take each job's own lock inside it. While jobs are pending Apply
 * answers 0, so the tables must be finished before animations are offered.
 */
#include "asset/sga_animation_converter.h"

#include "asset/kinds/sga_animation.h"
#include "base/mos_static.h"
#include "render/mesh/kin_data_source.h"
#include "render/mesh/kin_tree_data_by_index.h"

RTTI_DEFINE_CLASS(SGA_AnimationConverter, "SGA_AnimationConverter", RTTI_Node)
RTTI_DEFINE_CLASS(SGA_AnimationConverter::Conversion, "Conversion", SGA_AssetCollection)

namespace
{
// The first animation of a loaded animation asset, or null.
KIN_Tree_DataByIndex* ConverterFirstAnimation(SGA_Asset* asset)
{
    if (!RTTI_IsKindOf(asset, SGA_Animation::GetStaticClass())) return nullptr;
    return static_cast<SGA_Animation*>(asset)->Animation_GetAnimation(0);
}
} // namespace

// ---- one job ----

SGA_AnimationConverter::Conversion::Conversion() = default;
// Defined here because the header only forward declares KIN_Conversion, and destroying m_Table
// needs the full type.
SGA_AnimationConverter::Conversion::~Conversion() = default;

KIN_Conversion* SGA_AnimationConverter::Conversion::Conversion_GetTable()
{
    // The old table is dropped first, so a null result also leaves m_Table null and Apply cannot
    // use a stale table. A pointer from an earlier call ends here.
    m_Table.reset();
    if (!AssetCollection_IsComplete()) return nullptr;
    KIN_Tree_DataByIndex* second = ConverterFirstAnimation(AssetCollection_GetLoadedAsset(2));
    KIN_Tree_DataByIndex* first = ConverterFirstAnimation(AssetCollection_GetLoadedAsset(1));
    KIN_Tree_DataStatic* skeleton = AssetCollection_GetSkeleton(AssetCollection_GetLoadedAsset(0));
    // A complete collection may still be empty or hold members of another class, so each of the
    // three inputs is tested on its own.
    if (!first || !second || !skeleton) return nullptr;
    m_Table = std::make_unique<KIN_Conversion>();
    m_Table->Conversion_Build(*skeleton, *first, *second);
    return m_Table.get();
}

// ---- the converter ----

SGA_AnimationConverter::SGA_AnimationConverter() = default;

SGA_AnimationConverter::~SGA_AnimationConverter()
{
    // Disconnected before the jobs go, so no job's event can reach a converter that is being torn
    // down.
    m_Handler.Handler_DisconnectAll();
    AnimationConverter_DeleteJobs();
}

SGA_AnimationConverter* SGA_AnimationConverter::GetInstance()
{
    static MOS_Static::Node<SGA_AnimationConverter, 1> node;
    return node.Node_GetInstance();
}

void SGA_AnimationConverter::AnimationConverter_DeleteJobs()
{
    m_Jobs.Jobs_DeleteAll();
}

int32_t SGA_AnimationConverter::AnimationConverter_AddConversion(const SGA_AssetCollection::Asset& base,
                                                                 const SGA_AssetCollection::Asset& first,
                                                                 const SGA_AssetCollection::Asset& second)
{
    if (base.m_Name.StringMemory_IsEmpty() || first.m_Name.StringMemory_IsEmpty() ||
        second.m_Name.StringMemory_IsEmpty())
        return 0;
    // Search and insertion share one lock, so two threads cannot both register the same triple.
    // Request flags are not compared: the same names, kinds and roles with other flags count as
    // the existing job.
    OS_CriticalSectionGuard lock(m_Jobs.m_Lock);
    for (auto& list : m_Jobs.m_Lists)
        for (auto& job : list)
            if (job->AssetCollection_HasAsset(base, 0) && job->AssetCollection_HasAsset(first, 1) &&
                job->AssetCollection_HasAsset(second, 2))
                return 1;
    auto job = std::make_unique<Conversion>();
    job->AssetCollection_AddAsset(base, 0);
    job->AssetCollection_AddAsset(first, 1);
    job->AssetCollection_AddAsset(second, 2);
    m_Jobs.m_Lists[LIST_NEW].push_back(std::move(job));
    return 1;
}

int32_t SGA_AnimationConverter::AnimationConverter_Process()
{
    return m_Jobs.Jobs_Process(this, m_Handler, &SGA_AnimationConverter::OnAssetsEventImplementation);
}

bool SGA_AnimationConverter::AnimationConverter_IsBusy()
{
    return m_Jobs.Jobs_IsBusy();
}

int32_t SGA_AnimationConverter::AnimationConverter_GetCount(int32_t list)
{
    return m_Jobs.Jobs_GetCount(list);
}

SGA_AnimationConverter::Conversion*
SGA_AnimationConverter::AnimationConverter_FindConversion(const MOS_StringTemp& name)
{
    // The lock covers the search only. The job stays owned by its list, so the returned pointer
    // ends when the job is deleted.
    OS_CriticalSectionGuard lock(m_Jobs.m_Lock);
    for (auto& list : m_Jobs.m_Lists)
        for (auto& job : list)
            if (job->AssetCollection_HasAssetName(name, 1)) return job.get();
    return nullptr;
}

void SGA_AnimationConverter::OnAssetsEventImplementation(const EVS_RecordT<int32_t>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    if (!RTTI_IsKindOf(sender, Conversion::GetStaticClass())) return;
    Conversion* job = static_cast<Conversion*>(sender);
    const int32_t value = record.Arg<0>();
    EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectHandlers(this, job);
    // The table is built before the job is filed, because Apply reads m_Table from jobs in
    // LIST_DONE. After a failed load the collection is not complete, and this call leaves the
    // table null.
    job->Conversion_GetTable();
    m_Jobs.Jobs_Finish(job, value);
}

int32_t SGA_AnimationConverter::AnimationConverter_Apply(const MOS_StringTemp& fileName,
                                                         KIN_Tree_DataByIndex* animation)
{
    // The busy test runs under the lock: while it is held no job can start loading, so no job's
    // AssetsEvent (job lock, then this lock) can meet this search (this lock, then job locks).
    OS_CriticalSectionGuard lock(m_Jobs.m_Lock);
    if (AnimationConverter_IsBusy()) return 0;
    if (!animation || fileName.m_Length == 0) return 0;
    // The transformer animations themselves are never converted.
    for (auto& list : m_Jobs.m_Lists)
        for (auto& job : list)
            if (job->AssetCollection_HasAssetName(fileName, 1) ||
                job->AssetCollection_HasAssetName(fileName, 2))
                return 0;
    // The lookup uses the animation's own m_Name, not the file name. If a done job's first
    // transformer is "t1", an animation named "t1" from the file "walk" is converted, while one
    // named "t2" gives 0.
    const MOS_StringTemp modification(animation->m_Name.c_str(), int32_t(animation->m_Name.size()));
    // The first complete job with the name decides: when it has no table the result is 0 and later
    // jobs are not tried.
    for (auto& job : m_Jobs.m_Lists[LIST_DONE])
        if (job->AssetCollection_IsComplete() && job->AssetCollection_HasAssetName(modification, 1))
            return job->m_Table ? (animation->Animation_Convert(job->m_Table.get()) ? 1 : 0) : 0;
    return 0;
}
