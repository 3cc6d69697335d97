// A set of assets requested together: each member names an asset by kind and name under a role
// number; the collection requests them through the asset controller, follows their AssetEvents and
// fires AssetsEvent once: 1 when every member loaded, 0 at the first member that failed.
// Requests and events run on the main thread; the searches also on data-loader threads, so a lock
// guards the member lists.
#pragma once

#include "asset/sga_asset.h"
#include "base/os_critical_section.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <memory>
#include <vector>

class KIN_Tree_DataStatic;

namespace EVS_Tag
{
struct AssetsEvent;
}

class SGA_AssetCollection : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGA_AssetCollection)

public:
    using Text = MOS_StringT<24, 1>;

    // The lists a member is in.
    enum LIST : int32_t
    {
        LIST_NEW = 0,
        LIST_REQUESTED = 1,
        LIST_LOADED = 2,
        LIST_FAILED = 3,
        NUM_OF_LISTS = 4,
    };

    // One member.
    class Asset
    {
    public:
        Asset(const MOS_StringTemp& name, int32_t kind, uint32_t requestFlags);
        Asset(const Asset&) = delete;
        Asset& operator=(const Asset&) = delete;
        ~Asset();

        // Kinds 0, 1 and 2 are requested by class name with priority 4; the reference takes the
        // result when it is of that class. The requested asset, or null.
        SGA_Asset* Asset_Request();

        int32_t m_Role = -1;
        int32_t m_Kind;
        Text m_Name;
        uint32_t m_RequestFlags;
        RTTI_Reference<SGA_Asset> m_Asset;
    };

    SGA_AssetCollection();
    ~SGA_AssetCollection() override;

    // Adds a copy of the member under the role; 0 for kind 10, an empty name or a member with the
    // same role, kind and name.
    int32_t AssetCollection_AddAsset(const Asset& asset, int32_t role);
    // Deletes the member (in any list); with report set, logs it as the cause of a loading error.
    void AssetCollection_DeleteAsset(Asset* asset, int32_t report);
    // The first member with the role, searching new, requested, loaded and failed; or null.
    Asset* AssetCollection_FindAsset(int32_t role);
    // Whether a member with the role has exactly this name.
    bool AssetCollection_HasAssetName(const MOS_StringTemp& name, int32_t role);
    // Whether a member with the role has the member's kind and name.
    bool AssetCollection_HasAsset(const Asset& asset, int32_t role);
    // True when only loaded members are left (or none).
    bool AssetCollection_IsComplete();
    bool AssetCollection_IsIncomplete() { return !AssetCollection_IsComplete(); }
    // Requests every new member; after the first failed request the rest fail unrequested. 1 when
    // every request gave an asset, else 0.
    int32_t AssetCollection_RequestAssets();
    // The number of members in a list.
    int32_t AssetCollection_GetCount(int32_t list);

    // The member's asset when it has loaded; null otherwise.
    SGA_Asset* AssetCollection_GetLoadedAsset(int32_t role);
    // The skeleton of a loaded visual's or avatar's data, or null.
    static KIN_Tree_DataStatic* AssetCollection_GetSkeleton(SGA_Asset* asset);

    EVS_Event1<int32_t, SGA_AssetCollection, EVS_Tag::AssetsEvent> AssetsEvent;

protected:
    void OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);

    // Moves the member to the end of the list (nothing when it is the last there already).
    void AssetCollection_MoveToList(Asset* asset, int32_t list);
    // The list a member is in and its position there; false when it is not a member.
    bool AssetCollection_Locate(const Asset* asset, int32_t& list, size_t& position);

    EVS_HandlerTemplate<SGA_AssetCollection> m_Handler;
    OS_CriticalSection m_Lock;
    std::vector<std::unique_ptr<Asset>> m_Lists[NUM_OF_LISTS];
};

// The jobs of a service built on collections (the animation converter, the skeleton modifier): four
// lists by state under one lock, the new list first and the failed list last; the service names
// where loading and done lie.
template <class Job> class SGA_AssetJobs
{
public:
    static constexpr int32_t LIST_NEW = 0;
    static constexpr int32_t LIST_FAILED = 3;
    static constexpr int32_t NUM_OF_LISTS = 4;

    SGA_AssetJobs(int32_t loading, int32_t done) : m_Loading(loading), m_Done(done) {}

    int32_t Jobs_GetCount(int32_t list)
    {
        OS_CriticalSectionGuard lock(m_Lock);
        return list >= 0 && list < NUM_OF_LISTS ? int32_t(m_Lists[list].size()) : 0;
    }
    void Jobs_DeleteAll()
    {
        OS_CriticalSectionGuard lock(m_Lock);
        for (auto& list : m_Lists) list.clear();
    }
    // New or loading work; a failed job does not count.
    bool Jobs_IsBusy()
    {
        OS_CriticalSectionGuard lock(m_Lock);
        return !m_Lists[LIST_NEW].empty() || !m_Lists[m_Loading].empty();
    }
    // Starts every new job: it requests its members and, when it could, loads with the service's
    // handler on its AssetsEvent; else it fails. Loading jobs keep their connection. 0 after a
    // failure, else 1.
    template <class S>
    int32_t Jobs_Process(S* service, EVS_HandlerTemplate<S>& handler,
                         void (S::*function)(const EVS_RecordT<int32_t>&))
    {
        OS_CriticalSectionGuard lock(m_Lock);
        bool failed = false;
        std::vector<std::unique_ptr<Job>> jobs = std::move(m_Lists[LIST_NEW]);
        m_Lists[LIST_NEW].clear();
        for (auto& job : jobs)
        {
            Job* started = job.get();
            if (started->AssetCollection_RequestAssets())
            {
                m_Lists[m_Loading].push_back(std::move(job));
                EVS_Connect(started->AssetsEvent, started, service, handler, function);
            }
            else
            {
                failed = true;
                m_Lists[LIST_FAILED].push_back(std::move(job));
            }
        }
        return failed ? 0 : 1;
    }
    // A loading job ends: to the done list with value 1, to the failed list otherwise.
    void Jobs_Finish(const Job* job, int32_t value)
    {
        OS_CriticalSectionGuard lock(m_Lock);
        auto& loading = m_Lists[m_Loading];
        for (size_t i = 0; i < loading.size(); ++i)
        {
            if (loading[i].get() != job) continue;
            std::unique_ptr<Job> owned = std::move(loading[i]);
            loading.erase(loading.begin() + std::ptrdiff_t(i));
            m_Lists[value == 1 ? m_Done : LIST_FAILED].push_back(std::move(owned));
            return;
        }
    }

    OS_CriticalSection m_Lock;
    std::vector<std::unique_ptr<Job>> m_Lists[NUM_OF_LISTS];

private:
    int32_t m_Loading;
    int32_t m_Done;
};
