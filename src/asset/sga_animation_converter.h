// The animation converter: for each gender a conversion table built from a base avatar and two
// transformer animations, applied to every freshly loaded animation whose skeleton-modification
// name is the table's first transformer. One instance per process; its jobs are asset collections
// changed on the main thread and read by the data-loader threads that apply the tables.
#pragma once

#include "asset/sga_asset_collection.h"

#include <cstdint>
#include <memory>
#include <vector>

class KIN_Conversion;
class KIN_Tree_DataByIndex;

class SGA_AnimationConverter : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGA_AnimationConverter)

public:
    enum LIST : int32_t
    {
        LIST_NEW = 0,
        LIST_LOADING = 1,
        LIST_DONE = 2,
        LIST_FAILED = 3,
        NUM_OF_LISTS = 4,
    };

    // One table: role 0 the base avatar, 1 the first and 2 the second transformer animation.
    class Conversion : public SGA_AssetCollection
    {
        RTTI_DECLARE_CLASS(Conversion)

    public:
        Conversion();
        ~Conversion() override;
        // Rebuilds the table from the members once all have loaded; null while they have not or
        // when a member is of the wrong class or the avatar has no skeleton.
        KIN_Conversion* Conversion_GetTable();

        std::unique_ptr<KIN_Conversion> m_Table;
    };

    SGA_AnimationConverter();
    ~SGA_AnimationConverter() override;

    // The process's converter, made on first use (from any thread).
    static SGA_AnimationConverter* GetInstance();

    // Registers a job unless one with these members in these roles exists. 0 for an empty name.
    int32_t AnimationConverter_AddConversion(const SGA_AssetCollection::Asset& base,
                                             const SGA_AssetCollection::Asset& first,
                                             const SGA_AssetCollection::Asset& second);
    // Starts every new job; loading jobs stay as they are. 0 when a job could not request its
    // members (it goes to the failed list), else 1.
    int32_t AnimationConverter_Process();
    // True while a job is new or loading. A failed job does not count: animations naming its
    // transformer stay unconverted rather than held for good.
    bool AnimationConverter_IsBusy();
    // Converts one freshly loaded animation of the asset with that file name; the result of the
    // table's application, or 0 when nothing was applied. Data-loader threads.
    int32_t AnimationConverter_Apply(const MOS_StringTemp& fileName, KIN_Tree_DataByIndex* animation);
    // The number of jobs in a list.
    int32_t AnimationConverter_GetCount(int32_t list);
    // The job whose first transformer has the name, in any list; null when none.
    Conversion* AnimationConverter_FindConversion(const MOS_StringTemp& name);
    // Deletes every job.
    void AnimationConverter_DeleteJobs();

protected:
    void OnAssetsEventImplementation(const EVS_RecordT<int32_t>& record);

    EVS_HandlerTemplate<SGA_AnimationConverter> m_Handler;
    SGA_AssetJobs<Conversion> m_Jobs{LIST_LOADING, LIST_DONE};
};
