/*
 * Loads a group of assets together and reports once the group is complete or has failed. Members
 * are added to LIST_NEW, AssetCollection_RequestAssets moves them to LIST_REQUESTED, and each
 * asset's event moves its member to LIST_LOADED or LIST_FAILED. AssetsEvent then fires with 1 when
 * all are loaded, or with 0 at the first failure. The lists own the members and are guarded by
 * m_Lock, which must be re-entrant because methods holding it call others that take it again.
 */
#include "asset/sga_asset_collection.h"

#include "asset/kinds/sga_visual.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "runtime/rtti_class.h"

#include <string_view>

RTTI_DEFINE_CLASS(SGA_AssetCollection, "SGA_AssetCollection", RTTI_Node)

namespace
{
constexpr int32_t kCollectionRequestPriority = 4;

// A view without a copy, valid only while the text is unchanged. Names compared through it must
// match exactly, including case.
std::u16string_view CollectionView(const MOS_StringT<24, 1>& text)
{
    return {text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())};
}

// The class a member of the kind is requested as; null for kinds that cannot be requested.
const char16_t* CollectionClassName(int32_t kind)
{
    // A member of another kind can still be added, but its request yields null, which fails the
    // whole collection.
    switch (kind)
    {
    case SGA_Asset::KIND_ANIMATION:
        return u"SGA_Animation";
    case SGA_Asset::KIND_VISUAL:
        return u"SGA_Visual";
    case SGA_Asset::KIND_AVATAR:
        return u"SGA_Avatar";
    default:
        return nullptr;
    }
}

} // namespace

// ---- one member ----

SGA_AssetCollection::Asset::Asset(const MOS_StringTemp& name, int32_t kind, uint32_t requestFlags)
    : m_Kind(kind), m_Name(name), m_RequestFlags(requestFlags)
{
}

SGA_AssetCollection::Asset::~Asset() = default;

SGA_Asset* SGA_AssetCollection::Asset::Asset_Request()
{
    const char16_t* className = CollectionClassName(m_Kind);
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    SGA_Asset* result = nullptr;
    if (className && controller)
        result = controller->AssetController_RequestAssetByClassName(
            MOS_StringTemp(className), MOS_StringTemp(m_Name), m_RequestFlags, kCollectionRequestPriority);
    // The controller makes each kind from its template, whose class is the kind's class.
    if (result && !(RTTI_IsKindOf(result, SGA_Asset::GetStaticClass()) && result->Asset_GetKind() == m_Kind))
        result = nullptr;
    // Stored even when null, so a failed request also clears an asset the member held before.
    m_Asset = result;
    return m_Asset.Get();
}

// ---- the collection ----

SGA_AssetCollection::SGA_AssetCollection() = default;

SGA_AssetCollection::~SGA_AssetCollection()
{
    // Events are cut off before the members they refer to are destroyed.
    m_Handler.Handler_DisconnectAll();
    OS_CriticalSectionGuard lock(m_Lock);
    for (auto& list : m_Lists) list.clear();
}

// Compares addresses only and never reads the asset, so an unknown pointer is allowed. The caller
// holds m_Lock, and list and position mean something only when the result is true.
bool SGA_AssetCollection::AssetCollection_Locate(const Asset* asset, int32_t& list, size_t& position)
{
    for (list = 0; list < NUM_OF_LISTS; ++list)
        for (position = 0; position < m_Lists[list].size(); ++position)
            if (m_Lists[list][position].get() == asset) return true;
    return false;
}

void SGA_AssetCollection::AssetCollection_MoveToList(Asset* asset, int32_t list)
{
    OS_CriticalSectionGuard lock(m_Lock);
    int32_t from = 0;
    size_t position = 0;
    if (!AssetCollection_Locate(asset, from, position)) return;
    // Already last in the target list, so nothing would change. A member elsewhere in the same
    // list moves to its end: moving a in [a, b] gives [b, a].
    if (from == list && position + 1 == m_Lists[list].size()) return;
    // Only the owning pointer moves, so an Asset pointer held by the caller stays valid.
    std::unique_ptr<Asset> owned = std::move(m_Lists[from][position]);
    m_Lists[from].erase(m_Lists[from].begin() + std::ptrdiff_t(position));
    m_Lists[list].push_back(std::move(owned));
}

int32_t SGA_AssetCollection::AssetCollection_AddAsset(const Asset& asset, int32_t role)
{
    // 10 equals SGA_Asset::NUM_OF_KINDS, one past the last kind number.
    if (asset.m_Kind == 10 || asset.m_Name.StringMemory_IsEmpty()) return 0;
    OS_CriticalSectionGuard lock(m_Lock);
    if (AssetCollection_HasAsset(asset, role)) return 0;
    // The collection keeps a copy of its own, so the caller's object may go afterwards. A new
    // member also makes the collection incomplete until it is requested and loaded.
    auto copy = std::make_unique<Asset>(MOS_StringTemp(asset.m_Name), asset.m_Kind, asset.m_RequestFlags);
    copy->m_Role = role;
    copy->m_Asset = asset.m_Asset.Get();
    m_Lists[LIST_NEW].push_back(std::move(copy));
    return 1;
}

void SGA_AssetCollection::AssetCollection_DeleteAsset(Asset* asset, int32_t report)
{
    if (!asset) return;
    // Logged before the deletion, while the name can still be read.
    if (report)
    {
        GetClass()->Class_LogIfEnabled(
            RTTI_Class::LOG_ERROR, "SGA_AssetCollection::AssetCollection_DeleteAsset",
            MOS_StringTemp(u"_Asset caused loading error: ") + MOS_StringTemp(asset->m_Name));
    }
    OS_CriticalSectionGuard lock(m_Lock);
    int32_t list = 0;
    size_t position = 0;
    // A listed member is destroyed by erasing its owner. One in no list is deleted directly, so it
    // must come from new and have no other owner; in both cases the caller's pointer is dead
    // afterwards.
    if (AssetCollection_Locate(asset, list, position))
        m_Lists[list].erase(m_Lists[list].begin() + std::ptrdiff_t(position));
    else
        delete asset;
}

SGA_AssetCollection::Asset* SGA_AssetCollection::AssetCollection_FindAsset(int32_t role)
{
    OS_CriticalSectionGuard lock(m_Lock);
    // Lists are searched in index order, so with a shared role the member in the lowest list is
    // returned, whatever its load state.
    for (auto& list : m_Lists)
        for (auto& member : list)
            if (member->m_Role == role) return member.get();
    return nullptr;
}

bool SGA_AssetCollection::AssetCollection_HasAssetName(const MOS_StringTemp& name, int32_t role)
{
    const std::u16string_view wanted(name.m_Text, size_t(name.m_Length));
    OS_CriticalSectionGuard lock(m_Lock);
    for (auto& list : m_Lists)
        for (auto& member : list)
            if (member->m_Role == role && CollectionView(member->m_Name) == wanted) return true;
    return false;
}

bool SGA_AssetCollection::AssetCollection_HasAsset(const Asset& asset, int32_t role)
{
    // Request flags are left out of the comparison: the same name, kind and role with other flags
    // is the same member.
    OS_CriticalSectionGuard lock(m_Lock);
    for (auto& list : m_Lists)
        for (auto& member : list)
            if (member->m_Role == role && member->m_Kind == asset.m_Kind &&
                CollectionView(member->m_Name) == CollectionView(asset.m_Name))
                return true;
    return false;
}

bool SGA_AssetCollection::AssetCollection_IsComplete()
{
    OS_CriticalSectionGuard lock(m_Lock);
    // Also true for a collection without members, so callers still have to check what they fetch.
    return m_Lists[LIST_NEW].empty() && m_Lists[LIST_REQUESTED].empty() && m_Lists[LIST_FAILED].empty();
}

int32_t SGA_AssetCollection::AssetCollection_GetCount(int32_t list)
{
    OS_CriticalSectionGuard lock(m_Lock);
    return list >= 0 && list < NUM_OF_LISTS ? int32_t(m_Lists[list].size()) : 0;
}

int32_t SGA_AssetCollection::AssetCollection_RequestAssets()
{
    // Drops connections left from an earlier call before new ones are made.
    m_Handler.Handler_DisconnectAll();
    OS_CriticalSectionGuard lock(m_Lock);
    bool failed = false;
    // Each member leaves the new list as it is handled, so the list's head is always the next.
    while (!m_Lists[LIST_NEW].empty())
    {
        Asset* member = m_Lists[LIST_NEW].front().get();
        // After one failure the rest are not requested at all. With members a, b and c where b
        // fails, a stays in the requested list, b and c go to the failed list, and the result is
        // 0.
        SGA_Asset* asset = failed ? nullptr : member->Asset_Request();
        if (!asset)
        {
            failed = true;
            AssetCollection_MoveToList(member, LIST_FAILED);
            continue;
        }
        // Moved before its event is connected, because the event handler looks for members only in
        // LIST_REQUESTED.
        AssetCollection_MoveToList(member, LIST_REQUESTED);
        EVS_Connect(asset->AssetEvent, asset, this, m_Handler,
                    &SGA_AssetCollection::OnAssetEventImplementation);
    }
    // The group has failed, so events from members requested before the failure are no longer
    // wanted.
    if (failed) m_Handler.Handler_DisconnectAll();
    return failed ? 0 : 1;
}

void SGA_AssetCollection::OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    if (!sender) return;
    const SGA_Asset::ASSET_EVENT value = record.Arg<0>();
    // Each asset is heard once; a later event from it does not come back here.
    EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectHandlers(this, sender);
    if (!RTTI_IsKindOf(sender, SGA_Asset::GetStaticClass())) return;
    SGA_Asset* asset = static_cast<SGA_Asset*>(sender);

    OS_CriticalSectionGuard lock(m_Lock);
    Asset* member = nullptr;
    // The asset and the requested name must both match. An event that fits no requested member is
    // ignored.
    for (auto& candidate : m_Lists[LIST_REQUESTED])
        if (candidate->m_Asset.Get() == asset &&
            CollectionView(candidate->m_Name) == CollectionView(asset->m_RequestedName))
        {
            member = candidate.get();
            break;
        }
    if (!member) return;
    if (value == SGA_Asset::ASSET_LOADED)
    {
        AssetCollection_MoveToList(member, LIST_LOADED);
        // Fires only when the last outstanding member has loaded. The event fires with m_Lock
        // held, so its handlers take any further lock after this one.
        if (m_Lists[LIST_NEW].empty() && m_Lists[LIST_REQUESTED].empty() && m_Lists[LIST_FAILED].empty())
            AssetsEvent.Event_Fire(1);
        return;
    }
    // The other members are disconnected first, so their later events cannot report this group a
    // second time.
    m_Handler.Handler_DisconnectAll();
    AssetCollection_MoveToList(member, LIST_FAILED);
    AssetsEvent.Event_Fire(0);
}

SGA_Asset* SGA_AssetCollection::AssetCollection_GetLoadedAsset(int32_t role)
{
    OS_CriticalSectionGuard lock(m_Lock);
    // Members still waiting or failed are not considered, so null means that no member with this
    // role has loaded or that its asset is gone.
    for (auto& member : m_Lists[LIST_LOADED])
        if (member->m_Role == role) return member->m_Asset.Get();
    return nullptr;
}

KIN_Tree_DataStatic* SGA_AssetCollection::AssetCollection_GetSkeleton(SGA_Asset* asset)
{
    // Tested before the cast, since a member may be an asset without a skeleton, such as an
    // animation.
    if (!RTTI_IsKindOf(asset, SGA_Visual::GetStaticClass())) return nullptr;
    return static_cast<SGA_Visual*>(asset)->Visual_GetSkeleton();
}
