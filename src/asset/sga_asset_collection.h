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
