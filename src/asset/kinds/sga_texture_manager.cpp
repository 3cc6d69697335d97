/*
 * Keeps groups of named textures that are requested together and reports their arrival. A set
 * links itself into the manager's list when it is built; entries are added, then
 * TextureSet_RequestTextures asks the asset controller for each missing texture and connects to
 * its asset event. Each event drops its connection again, so the number of connections in
 * m_Handler is the number of textures still pending. When none is left and every entry has a
 * texture, the set fires TextureSetInitiallyLoaded, once until it is cleared.
 */
#include "asset/kinds/sga_texture_manager.h"

#include "asset/kinds/sga_texture.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"

RTTI_DEFINE_CLASS(SGA_TextureManager, "SGA_TextureManager", DAB_Node)

SGA_TextureManager::SGA_TextureManager() : m_TextureSets(this)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_TextureManager::~SGA_TextureManager()
{
    // The sets live on, unlinked.
    while (CON_ListDLL<TextureSet>::Node* node = m_TextureSets.ListDLL_GetFirst()) m_TextureSets.ListBase_Unlink(node);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- texture sets ----

SGA_TextureManager::TextureSet::TextureSet() : m_ManagerLink(this)
{
    // Without a controller or manager the set simply stays in no list; it works the same
    // otherwise.
    if (SGA_AssetController* controller = SGA_GetAssetServices().assetController)
        if (SGA_TextureManager* manager = controller->AssetController_GetTextureManager())
            manager->m_TextureSets.ListDLL_AppendNode(&m_ManagerLink);
}

SGA_TextureManager::TextureSet::~TextureSet()
{
    // The list is null when the set never joined one or the manager went first, so sets and
    // manager may be destroyed in either order.
    if (CON_ListDLL<TextureSet>* list = m_ManagerLink.Node_GetList()) list->ListBase_Unlink(&m_ManagerLink);
    m_Handler.Handler_DisconnectAll();
    m_Entries.clear();
}

void SGA_TextureManager::TextureSet::TextureSet_AddEntry(const MOS_StringTemp& name, const MOS_StringTemp& value,
                                                         int32_t priority)
{
    // The first entry of a name wins: adding "Wood" after "wood" changes neither value nor
    // priority.
    if (name.m_Length == 0 || TextureSet_FindEntry(name)) return;
    auto entry = std::make_unique<Entry>();
    entry->name = name;
    entry->value = value;
    entry->priority = priority;
    m_Entries.push_back(std::move(entry));
}

SGA_TextureManager::TextureSet::Entry* SGA_TextureManager::TextureSet::TextureSet_FindEntry(const MOS_StringTemp& name)
{
    for (const std::unique_ptr<Entry>& entry : m_Entries)
        if (MOS_StringTemp(entry->name).StringTemp_CompareNoCase(name) == 0) return entry.get();
    return nullptr;
}

SGA_Texture* SGA_TextureManager::TextureSet::TextureSet_GetTexture(const MOS_StringTemp& name)
{
    Entry* entry = TextureSet_FindEntry(name);
    return entry ? entry->texture.Get() : nullptr;
}

SGA_Texture* SGA_TextureManager::TextureSet::TextureSet_GetTextureAt(int32_t index)
{
    if (index < 0 || index >= TextureSet_GetCount()) return nullptr;
    return m_Entries[size_t(index)]->texture.Get();
}

// The reference points into the entry and ends with it, for example at TextureSet_Clear.
const SGA_TextureManager::Text& SGA_TextureManager::TextureSet::TextureSet_GetValue(const MOS_StringTemp& name)
{
    Entry* entry = TextureSet_FindEntry(name);
    return entry ? entry->value : MOS_StringT_GetEmpty();
}

void SGA_TextureManager::TextureSet::TextureSet_RequestTextures(const MOS_StringTemp& prefix)
{
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    // Entries may not change while the requests run: a request can announce at once.
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        Entry& entry = *m_Entries[i];
        // Repeated calls therefore request only what is still missing.
        if (entry.texture) continue;
        // The entry's earlier texture is gone already; nothing of it can still be connected.
        Text name(prefix);
        name += entry.name;
        SGA_Asset* asset = controller ? controller->AssetController_RequestAssetByClassName(
                                            MOS_StringTemp(u"SGA_Texture"), MOS_StringTemp(name), 0, entry.priority)
                                      : nullptr;
        entry.texture = asset;
        if (SGA_Texture* texture = entry.texture.Get())
            EVS_Connect(texture->AssetEvent, texture, this, m_Handler, &TextureSet::OnTextureAssetEvent);
    }
}

bool SGA_TextureManager::TextureSet::TextureSet_IsLoaded(bool acceptInitial) const
{
    if (acceptInitial && m_InitiallyLoaded) return true;
    // An open connection means a pending texture. An empty set passes both tests and answers true.
    if (m_Handler.Handler_GetEventCount() > 0) return false;
    for (const std::unique_ptr<Entry>& entry : m_Entries)
        if (!entry->texture) return false;
    return true;
}

void SGA_TextureManager::TextureSet::TextureSet_Clear()
{
    m_Handler.Handler_DisconnectAll();
    m_Entries.clear();
    m_InitiallyLoaded = 0;
}

void SGA_TextureManager::TextureSet::OnTextureAssetEvent(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    SGA_Asset* asset = RTTI_IsKindOf(sender, SGA_Asset::GetStaticClass()) ? static_cast<SGA_Asset*>(sender) : nullptr;
    OnTextureAssetEventImplementation(asset, record.Arg<0>());
}

void SGA_TextureManager::TextureSet::OnTextureAssetEventImplementation(SGA_Asset* texture, int32_t event)
{
    if (!texture) return;
    // This must precede the count below, or the last texture to arrive would still count as
    // pending.
    m_Handler.Handler_DisconnectFromSender(texture);
    // A canceled or corrupted texture stays with its entry but never counts as arrived.
    if (event != SGA_Asset::ASSET_LOADED) return;
    for (const std::unique_ptr<Entry>& entry : m_Entries)
        if (entry->texture.Get() == texture)
        {
            // The name is copied and the loop left right after firing, because a receiver may
            // clear the entries and with them both the name and the iterators.
            const Text name(entry->name);
            TextureAssetUpdated.Event_Fire(name);
            break;
        }
    // A receiver may have cleared the set meanwhile: an empty set never counts as arrived.
    if (m_InitiallyLoaded || m_Handler.Handler_GetEventCount() > 0 || m_Entries.empty()) return;
    for (const std::unique_ptr<Entry>& entry : m_Entries)
        if (!entry->texture) return;
    // Set before firing, so a receiver that calls TextureSet_IsLoaded(true) already gets true.
    m_InitiallyLoaded = 1;
    TextureSetInitiallyLoaded.Event_Fire();
}
