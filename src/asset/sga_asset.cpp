/*
 * Implements the shared life cycle of an asset and the file list from which its data is loaded. An
 * asset reports reference changes to the controller, owns one load data object at a time and
 * detaches itself from loader and lists when destroyed. Load data collects render resources in a
 * manager of its own, and LoadData_Finish imports them into the device's main manager. A file list
 * must be set up by AssetFiles_Init before files are added or searched, because the mode and base
 * folder chosen there decide what counts as a file and where relative names lead.
 */
#include "asset/sga_asset.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "cache/mos_file_version.h"
#include "files/mos_file.h"
#include "files/mos_pack_file.h"
#include "render/dre_device.h"
#include "render/dre_resource_manager.h"

RTTI_DEFINE_CLASS(SGA_Asset, "SGA_Asset", DAB_Node)

// Every kind's load data answers this one record.
RTTI_DEFINE_CLASS(SGA_Asset::LoadData, "LoadData", RTTI_Node)

SGA_Asset::ASSET_STATE::Table* SGA_Asset::ASSET_STATE::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "SGA_Asset::ASSET_STATE::ITEM",
                                      {{created, "created"},
                                       {wait_for_preloaded_assets, "wait_for_preloaded_assets"},
                                       {wait_for_cache, "wait_for_cache"},
                                       {requested, "requested"},
                                       {connecting, "connecting"},
                                       {transferring, "transferring"},
                                       {transferred, "transferred"},
                                       {loading, "loading"},
                                       {canceled, "canceled"},
                                       {corrupted, "corrupted"},
                                       {loaded, "loaded"}});
}

SGA_Asset::ASSET_COMPRESSION::Table* SGA_Asset::ASSET_COMPRESSION::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    // UNDETERMINED has no entry, because the table holds just the four kinds that have a file
    // extension text.
    return CON_EnumByString_GetStatic(node, "SGA_Asset::ASSET_COMPRESSION::ITEM",
                                      {{NONE, ""}, {RAR, ".rar"}, {PAK, ".pak"}, {PAKC, ".pakc"}});
}

SGA_Asset::ASSET_NAME_SUFFIX::Table* SGA_Asset::ASSET_NAME_SUFFIX::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "SGA_Asset::ASSET_NAME_SUFFIX::ITEM",
                                      {{NONE, ""},
                                       {SMALL, "_small"},
                                       {MEDIUM, "_medium"},
                                       {LARGE, "_large"},
                                       {SD, "_sd"},
                                       {SIZE_48, "_48"},
                                       {SIZE_120, "_120"},
                                       {FULL, "_full"}});
}

// ---- load data ----

SGA_Asset::LoadData::LoadData()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_Asset::LoadData::~LoadData()
{
    // The manager is deleted through the device while one exists; at shutdown the device may
    // already be gone, and then it is deleted directly.
    if (m_ResourceManager)
    {
        if (DRE_Device* device = DRE_Device::GetStaticDevice())
            device->Device_ResourceManagerDelete(&m_ResourceManager);
        else
            MOS_DeleteObjectPointer(m_ResourceManager);
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

DRE_ResourceManager* SGA_Asset::LoadData::LoadData_GetResourceManager()
{
    DRE_Device* device = DRE_Device::GetStaticDevice();
    // Without a device nothing is created, but a manager made earlier is still returned.
    if (!device) return m_ResourceManager;
    if (!m_ResourceManager) m_ResourceManager = device->Device_CreateResourceManager();
    DRE_ResourceManager* main = device->Device_GetResourceManager();
    // Bit 0 follows the main manager on each call, while the other bits stay the manager's own.
    // With own flags 0x6 and main flags 0x5 the result is 0x7.
    if (m_ResourceManager && main)
        m_ResourceManager->m_Flags = (m_ResourceManager->m_Flags & ~1u) | (main->m_Flags & 1u);
    return m_ResourceManager;
}

bool SGA_Asset::LoadData::LoadData_Finish()
{
    if (!m_ResourceManager) return true;
    DRE_Device* device = DRE_Device::GetStaticDevice();
    DRE_ResourceManager* main = device ? device->Device_GetResourceManager() : nullptr;
    // The import has to come before the deletion below, which ends the data's own manager.
    if (main) main->Manager_ImportManager(m_ResourceManager);
    if (device)
        device->Device_ResourceManagerDelete(&m_ResourceManager);
    else
        MOS_DeleteObjectPointer(m_ResourceManager);
    return true;
}

// ---- asset ----

SGA_Asset::SGA_Asset() : m_ControllerLink(this), m_LoaderLink(this)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // Asks for Node_OnReferenceCount calls, through which the controller learns of references set
    // and released.
    m_ReferenceFlags |= REFERENCE_NOTIFY;
}

SGA_Asset::~SGA_Asset()
{
    // Cleared first, so reference changes during destruction no longer report a half-destroyed
    // asset to the controller.
    m_ReferenceFlags &= ~REFERENCE_NOTIFY;
    // The loader lets go of the asset while its load data and list links still exist. Controller
    // and loader are both tested, since either may be absent.
    if (SGA_AssetController* controller = SGA_GetAssetServices().assetController)
        if (SGA_AssetLoader* loader = controller->AssetController_GetAssetLoader()) loader->AssetLoader_ReleaseAsset(this);
    Asset_SetLoadData(nullptr);
    if (CON_ListDLL<SGA_Asset>* list = m_LoaderLink.Node_GetList()) list->ListBase_Remove(&m_LoaderLink);
    if (CON_ListDLL<SGA_Asset>* list = m_ControllerLink.Node_GetList()) list->ListBase_Remove(&m_ControllerLink);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGA_Asset::Node_OnReferenceCount(int32_t /*added*/, int32_t count)
{
    if (SGA_AssetController* controller = SGA_GetAssetServices().assetController)
        controller->AssetController_OnAssetReferenceCount(this, count);
}

SGA_Asset::Text SGA_Asset::Asset_GetCacheName() const
{
    // Here the remote name is itself the key, and no quality suffix is added.
    if (m_RequestFlags & REQUEST_URL_IS_CACHE_NAME) return m_RemoteFile.remoteName;
    Text name(m_FileName);
    // Unless a kind overrides the test, only level 0 gets the suffix, so other levels share the
    // plain file name as their key.
    if (Asset_UsesQualitySuffix(m_QualityLevel)) name += SGA_AssetLoader::AssetLoader_GetQualitySuffix(m_QualityLevel);
    return name;
}

void SGA_Asset::Asset_SetLoadData(RTTI_Node* data)
{
    // Raised even when data is null, so whoever remembers a stamp notices that data may be gone.
    // Relaxed order is enough for a counter that publishes no other memory.
    s_DataStamp.fetch_add(1, std::memory_order_relaxed);
    if (LoadData* current = m_LoadData.Get())
    {
        // The reference is emptied before the object is deleted, so m_LoadData never points to a
        // dead object. The current data must not be passed in again: it would be deleted here and
        // then stored.
        m_LoadData.Reference_Set(nullptr);
        delete current;
    }
    m_LoadData = data;
}

// ---- file list ----

const MOS_FileName& SGA_AssetFiles::GetStaticEmptyFileName()
{
    static const MOS_FileName empty;
    return empty;
}

void SGA_AssetFiles::AssetFiles_Init(int32_t mode, const SGA_Asset& asset)
{
    const MOS_FileName& local = asset.m_RemoteFile.localFile;
    const bool isLocal = (asset.m_RequestFlags & SGA_Asset::REQUEST_LOCAL_FILE) != 0;
    m_BaseFolder.FileName_Clear();
    // A local archive does not take this branch; it goes on to the MODE_RAR case.
    if (isLocal && mode == MODE_FILE)
        m_BaseFolder.FileName_SetDirectory(local.FileName_GetDirectory());
    else if (mode == MODE_RAR)
    {
        // An archive extracts beside itself, into the folder of its name (in the cache when downloaded).
        MOS_StringT<24, 1> folder(local.FileName_GetDirectory());
        // The directory text already ends with its separator and the name lacks the extension, so
        // "cache/hat.rar" gives the folder "cache/hat".
        folder += local.FileName_GetName();
        m_BaseFolder.FileName_SetDirectory(folder);
    }
    else
        m_BaseFolder.FileName_SetDirectory(asset.m_FileName);
    m_Mode = mode;
    // The downloaded bit is removed from the request flags and set again only by the progress
    // test, so a request cannot claim it. Just the low byte of the progress counts: 0x164 masks to
    // 100 and sets the bit.
    m_Flags = asset.m_RequestFlags & ~uint32_t(SGA_Asset::FILES_DOWNLOADED);
    if ((asset.m_RemoteFile.progress & 0xFF) == 100) m_Flags |= SGA_Asset::FILES_DOWNLOADED;
    m_AssetFileName = asset.m_FileName;
    m_MainFile = local;
    m_ExtraFiles.clear();
}

void SGA_AssetFiles::AssetFiles_AddFile(const MOS_FileName& file, bool relative)
{
    const auto same = [](const MOS_StringT<24, 1>& a, const MOS_StringT<24, 1>& b)
    { return MOS_StringTemp(a).StringTemp_CompareNoCase(MOS_StringTemp(b)) == 0; };
    // The file is compared as given, before the base folder is put in front. Extra files are not
    // compared with each other, so one added twice is listed twice.
    if (same(file.FileName_GetDirectory(), m_MainFile.FileName_GetDirectory()) &&
        same(file.FileName_GetName(), m_MainFile.FileName_GetName()) &&
        same(file.FileName_GetExtension(), m_MainFile.FileName_GetExtension()))
        return;
    if (!relative)
    {
        m_ExtraFiles.push_back(file);
        return;
    }
    MOS_StringT<24, 1> full(m_BaseFolder.FileName_GetFullName());
    full += file.FileName_GetFullName();
    m_ExtraFiles.push_back(MOS_FileName(full));
}

int32_t SGA_AssetFiles::AssetFiles_GetCount() const
{
    // The main file counts only in MODE_FILE. With two extra files the count is 3 there and 2 in
    // the other modes.
    return int32_t(m_ExtraFiles.size()) + (m_Mode == MODE_FILE ? 1 : 0);
}

const MOS_FileName& SGA_AssetFiles::AssetFiles_GetFile(int32_t index) const
{
    if (m_Mode == MODE_FILE)
    {
        if (index == 0) return m_MainFile;
        // Shifts past the main file: with two extra files, index 2 becomes 1, the last extra, and
        // index 3 becomes 2, which is out of range. The returned reference may point into
        // m_ExtraFiles and ends when that list changes.
        --index;
    }
    if (index < 0 || size_t(index) >= m_ExtraFiles.size()) return GetStaticEmptyFileName();
    return m_ExtraFiles[size_t(index)];
}

MOS_FileName SGA_AssetFiles::AssetFiles_FindByExtension(const MOS_StringTemp& extension) const
{
    // An empty extension finds nothing; otherwise it would match files that have none.
    if (extension.m_Length == 0) return MOS_FileName();
    const int32_t count = AssetFiles_GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const MOS_FileName& file = AssetFiles_GetFile(i);
        if (MOS_StringTemp(file.FileName_GetExtension()).StringTemp_CompareNoCase(extension) == 0) return file;
    }
    // Tried only when the main file stands alone. For "d/hat.msh" and ".tga" this looks for
    // "d/hat.tga" on disk, so the extension must include its dot.
    if (m_Mode == MODE_FILE && m_ExtraFiles.empty() && SGA_HasSwitch(u"-contentcreation"))
    {
        MOS_FileName beside(m_MainFile);
        MOS_StringT<24, 1> full(m_MainFile.FileName_GetDirectory());
        full += m_MainFile.FileName_GetName();
        full += extension;
        beside.FileName_Set(full);
        if (MOS_FileName_Exists(beside, 0)) return beside;
    }
    return MOS_FileName();
}

MOS_FileName SGA_AssetFiles::AssetFiles_FindMeshFile() const
{
    // Searched from the end, so extra files win over the main file at index 0, and a later extra
    // over an earlier one.
    for (int32_t i = AssetFiles_GetCount() - 1; i >= 0; --i)
    {
        const MOS_FileName& file = AssetFiles_GetFile(i);
        const MOS_StringTemp extension(file.FileName_GetExtension());
        if (extension.StringTemp_CompareNoCase(MOS_StringTemp(u".msh")) == 0 ||
            extension.StringTemp_CompareNoCase(MOS_StringTemp(u".msb")) == 0)
            return file;
    }
    return MOS_FileName();
}

bool SGA_AssetFiles::AssetFiles_ListDepot(MOS_AssetDepot& depot)
{
    const MOS_StringT<24, 1>& folder = m_BaseFolder.FileName_GetFullName();
    const std::u16string prefix(folder.StringMemory_GetText(), size_t(folder.StringMemory_GetLength()));
    // Only a negative answer is a failure; a depot with no items gives 0 and succeeds.
    return depot.AssetDepot_ListItems(prefix, m_ExtraFiles) >= 0;
}
