// The skeleton modifier: for each gender per-bone scales built from a base avatar and one
// transformer animation, handed out by name to the visuals whose description names them. One
// instance per process; its jobs are asset collections.
#pragma once

#include "asset/sga_asset_collection.h"

#include <cstdint>
#include <memory>
#include <vector>

class KIN_Tree_Skeleton_Modification;

class SGA_SkeletonModifier : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGA_SkeletonModifier)

public:
    enum LIST : int32_t
    {
        LIST_NEW = 0,
        LIST_DONE = 1,
        LIST_LOADING = 2,
        LIST_FAILED = 3,
        NUM_OF_LISTS = 4,
    };

    // One modification: role 0 the base avatar, 1 the transformer animation.
    class Modification : public SGA_AssetCollection
    {
        RTTI_DECLARE_CLASS(Modification)

    public:
        explicit Modification(const MOS_StringTemp& name);
        ~Modification() override;
        // Rebuilds the modification once the members have all loaded (made on first use); before
        // that the current one (null before the first build).
        KIN_Tree_Skeleton_Modification* Modification_GetModification();

        Text m_Name;
        std::unique_ptr<KIN_Tree_Skeleton_Modification> m_Modification;
    };

    SGA_SkeletonModifier();
    ~SGA_SkeletonModifier() override;

    static SGA_SkeletonModifier* GetInstance();

    // Registers a job unless one of this name with these members exists. 0 for an empty name.
    int32_t SkeletonModifier_AddModification(const MOS_StringTemp& name,
                                             const SGA_AssetCollection::Asset& base,
                                             const SGA_AssetCollection::Asset& transformer);
    // Starts every new job; loading jobs stay as they are. 0 when a job could not request its
    // members, else 1.
    int32_t SkeletonModifier_Process();
    // True while a job is new or loading (a failed job does not count).
    bool SkeletonModifier_IsBusy();
    // The modification of the done job of that name (case-sensitive), or null.
    KIN_Tree_Skeleton_Modification* SkeletonModifier_GetModification(const MOS_StringTemp& name);
    int32_t SkeletonModifier_GetCount(int32_t list);
    void SkeletonModifier_DeleteJobs();

protected:
    void OnAssetsEventImplementation(const EVS_RecordT<int32_t>& record);

    EVS_HandlerTemplate<SGA_SkeletonModifier> m_Handler;
    SGA_AssetJobs<Modification> m_Jobs{LIST_LOADING, LIST_DONE};
};
