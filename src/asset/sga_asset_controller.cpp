#include "asset/sga_asset_controller.h"

#include "asset/sga_asset_loader.h"
#include "asset/sga_file_uploader.h"
#include "asset/sga_media_selector.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "asset/kinds/sga_smiley.h"
#include "asset/kinds/sga_texture.h"
#include "asset/kinds/sga_texture_manager.h"
#include "base/mos_unicode.h"
#include "cache/mos_file_version.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "picture/pig_picture.h"
#include "platform/app_memorys.h"
#include "platform/os_time.h"
#include "render/dre_device.h"
#include "render/dre_resource.h"
#include "render/dre_resource_manager.h"
#include "runtime/rtti_heart_beat.h"

#include <cstring>
#include <vector>

RTTI_DEFINE_CLASS(SGA_AssetController, "SGA_AssetController", DAB_Node)

namespace
{
constexpr const char* kRequestMethod = "SGA_AssetController::AssetController_RequestAsset";
constexpr int32_t kBeatRate = 60;

// Handler slots in their order.
enum : int
{
    HANDLER_UPLOAD_COMPLETED,
    HANDLER_UPLOAD_COMPLETED_2,
    HANDLER_SELECT_SMILEY_PACK,
    HANDLER_SET_ASSET_PATH,
    HANDLER_REQUEST_GARBAGE_COLLECTION,
    HANDLER_RENDER_RESOURCE_EVENT,
};

struct AssetControllerKindNames
{
    const char16_t* templatePath;
    const char16_t* listPath;
};

const AssetControllerKindNames kAssetControllerKinds[SGA_Asset::NUM_OF_KINDS] = {
    {u"asset.template.animation", u"assets.animations"},
    {u"asset.template.visual", u"assets.visuals"},
    {u"asset.template.avatar", u"assets.avatars"},
    {u"asset.template.file", u"assets.files"},
    {u"asset.template.face", u"assets.faces"},
    {u"asset.template.smiley", u"assets.smilies"},
    {u"asset.template.poke", u"assets.pokes"},
    {u"asset.template.texture", u"assets.textures"},
    {u"asset.template.sound", u"assets.sounds"},
    {nullptr, nullptr},
};

// The remote path options in the order the start reads them.
const struct
{
    const char16_t* option;
    int32_t kind;
} kAssetControllerPathOptions[] = {
    {u"PathTexture", 7}, {u"PathAnimation", 0}, {u"PathAvatar", 2},      {u"PathFace", 4},
    {u"PathPoke", 6},    {u"PathSmiley", 5},    {u"PathVisual", 1},      {u"PathSceneImage", 9},
    {u"PathFile", 3},    {u"PathSound", 8},
};

// The class names of the kinds, tried in kind order.
const char16_t* const kAssetControllerClassNames[] = {u"SGA_Animation", u"SGA_Visual", u"SGA_Avatar",
                                                      u"SGA_File",      u"SGA_Face",   u"SGA_Smiley",
                                                      u"SGA_Poke",      u"SGA_Texture", u"SGA_Sound"};

float AssetControllerNow()
{
    OS_Time* clock = OS_ApplicationTime.load();
    return clock ? clock->Time_GetSecondsF() : 0.0f;
}

int32_t AssetControllerStressLevel()
{
    APP_Memory* memory = SGA_GetAssetServices().memory;
    if (!memory) memory = APP_MemoryS::MemoryS_GetInstance();
    return memory ? memory->Memory_GetStressLevel() : 0;
}

bool AssetControllerShowsGarbage()
{
    return SGA_HasSwitch(u"-donottell") && SGA_HasSwitch(u"-showgarbage");
}
} // namespace

SGA_AssetController::SGA_AssetController()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    for (CON_ListDLL<SGA_Asset>& list : m_CollectionLists) list.ListDLL_SetOwner(this);
    for (CON_ListDLL<SGA_Asset>& list : m_GarbageLists) list.ListDLL_SetOwner(this);
}

SGA_AssetController::~SGA_AssetController()
{
    if (RTTI_HeartBeat* beat = SGA_GetAssetServices().heartBeat) beat->HeartBeat_RemoveNode(this);
    if (SGA_GetAssetServices().assetController == this) SGA_GetAssetServices().assetController = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const char16_t* SGA_AssetController::GetStaticTemplatePath(int32_t kind)
{
    return kind >= 0 && kind < SGA_Asset::NUM_OF_KINDS ? kAssetControllerKinds[kind].templatePath : nullptr;
}

const char16_t* SGA_AssetController::GetStaticKindListPath(int32_t kind)
{
    return kind >= 0 && kind < SGA_Asset::NUM_OF_KINDS ? kAssetControllerKinds[kind].listPath : nullptr;
}

SGA_AssetController::Text SGA_AssetController::AssetController_MakeKey(const MOS_StringTemp& name)
{
    std::vector<char> utf8(size_t(name.m_Length) * 3 + 1);
    const ptrdiff_t length = MOS_UTF16ToUTF8(name.m_Text, size_t(name.m_Length), utf8.data());
    if (length <= 0) return Text(); // no name, or broken UTF-16: no key
    std::vector<char> key(MOS_Base64_EncodedSize(size_t(length)) + 1);
    MOS_Base64_EncodeTo(reinterpret_cast<const unsigned char*>(utf8.data()), size_t(length), key.data());
    Text text;
    text.StringMemory_SetChars(key.data(), int32_t(MOS_Base64_EncodedSize(size_t(length))), 0);
    return text;
}

SGA_AssetLoader* SGA_AssetController::AssetController_GetAssetLoader()
{
    return m_AssetLoader.PathReference_Get();
}

DAB_Node* SGA_AssetController::AssetController_GetKindList(int32_t kind)
{
    if (kind < 0 || kind >= SGA_Asset::NUM_OF_KINDS) return nullptr;
    return m_KindLists[kind].PathReference_Get();
}

bool SGA_AssetController::AssetController_IsListed(const SGA_Asset* asset) const
{
    CON_ListDLL<SGA_Asset>* list = asset ? asset->m_ControllerLink.Node_GetList() : nullptr;
    return list && list->ListDLL_GetOwner() == this;
}

// ---- start and shutdown ----

void SGA_AssetController::AssetController_Start()
{
    SGA_AssetServices& services = SGA_GetAssetServices();
    PIG_Picture::Picture_SetExtensionPriority(MOS_StringTemp(u".dds"), 1);
    m_TextureFolders[0] = MOS_StringTemp(u"dds/");
    m_TextureFolders[1] = MOS_StringTemp(u"dds/");
    m_TextureExtensions[0] = MOS_StringTemp(u"dds");
    m_TextureExtensions[1] = MOS_StringTemp(u"dds");
    for (int32_t kind = 0; kind < SGA_Asset::NUM_OF_KINDS - 1; ++kind)
        m_KindLists[kind].PathReference_Set(this, MOS_StringTemp(kAssetControllerKinds[kind].listPath));
    m_AssetLoader.PathReference_Set(this, MOS_StringTemp(u"assetloader"));
    m_FileUploader.PathReference_Set(this, MOS_StringTemp(u"fileuploader"));
    m_MediaSelector.PathReference_Set(this, MOS_StringTemp(u"mediaselector"));
    m_TextureManager.PathReference_Set(this, MOS_StringTemp(u"texturemanager"));
    m_TextureSubmitter.PathReference_Set(this, MOS_StringTemp(u"texturesubmitter"));
    // The renderer's particle emitters request their textures here.
    SGA_Texture::Texture_InstallEmitterTextures(true);

    if (SGA_AssetLoader* loader = AssetController_GetAssetLoader())
    {
        loader->AssetLoader_SetUp();
        for (const auto& option : kAssetControllerPathOptions)
        {
            DAB_String* text = FindNode<DAB_String>(MOS_StringTemp(option.option));
            loader->AssetLoader_SetRemoteFolder(option.kind, text ? text->String_GetValue(0) : MOS_StringT_GetEmpty());
        }
    }
    if (SGA_FileUploader* uploader = AssetController_GetFileUploader())
    {
        uploader->FileUploader_Start();
        EVS_Connect(uploader->SceneFileUploadCompleted, uploader, this, m_Handlers[HANDLER_UPLOAD_COMPLETED],
                    &SGA_AssetController::OnSceneFileUploadCompletedImplementation);
        EVS_Connect(uploader->SceneFileUploadCompleted2, uploader, this, m_Handlers[HANDLER_UPLOAD_COMPLETED_2],
                    &SGA_AssetController::OnSceneFileUploadCompleted2Implementation);
    }

    if (SGA_InterfaceEvents* ui = services.interfaceController)
    {
        RTTI_Node* sender = ui->InterfaceEvents_GetSender();
        EVS_Connect(ui->SelectSmileyPack, sender, this, m_Handlers[HANDLER_SELECT_SMILEY_PACK],
                    &SGA_AssetController::OnSelectSmileyPackImplementation);
        EVS_Connect(ui->SetAssetPath, sender, this, m_Handlers[HANDLER_SET_ASSET_PATH],
                    &SGA_AssetController::OnSetAssetPathImplementation);
        EVS_Connect(ui->RequestGarbageCollection, sender, this, m_Handlers[HANDLER_REQUEST_GARBAGE_COLLECTION],
                    &SGA_AssetController::OnRequestGarbageCollectionImplementation);
    }
    if (AssetControllerShowsGarbage())
        if (DRE_Device* device = DRE_Device::GetStaticDevice())
            if (DRE_ResourceManager* manager = device->Device_GetResourceManager())
                EVS_Connect(manager->NodeEvent, manager, this, m_Handlers[HANDLER_RENDER_RESOURCE_EVENT],
                            &SGA_AssetController::OnShowRenderResourceDeletionEventImplementation);
    if (services.heartBeat) services.heartBeat->HeartBeat_AddNode(this, kBeatRate, RTTI_HeartBeat::MODE_LATEST);
}

void SGA_AssetController::AssetController_Shutdown()
{
    // The uploader stops its thread; the loader leaves the heart-beat, which ends all further asset work.
    if (SGA_FileUploader* uploader = AssetController_GetFileUploader()) uploader->FileUploader_Stop();
    if (SGA_AssetLoader* loader = AssetController_GetAssetLoader()) loader->AssetLoader_Stop();
    SGA_Texture::Texture_InstallEmitterTextures(false);
}

// ---- requests ----

SGA_Asset* SGA_AssetController::AssetController_RequestAsset(int32_t kind, const MOS_StringTemp& name, uint32_t flags,
                                                             int32_t priority)
{
    if (name.m_Length == 0)
    {
        GetClass()->Class_LogIfEnabled(RTTI_Class::LOG_INFO, kRequestMethod,
                                       MOS_StringTemp(u"no file name given!"));
        return nullptr;
    }
    const Text key = AssetController_MakeKey(name);
    // A name that is not valid text has no key: the same answer as a failed creation.
    DAB_Node* list = key.StringMemory_IsEmpty() ? nullptr : AssetController_GetKindList(kind);
    DAB_Node* found = nullptr;
    if (list)
        found = key.StringMemory_ContainsChar(u'.', 0) ? list->Node_GetChildByPath(key, 0) : list->Node_GetChild(key, 0);
    SGA_Asset* asset = RTTI_IsKindOf(found, SGA_Asset::GetStaticClass()) ? static_cast<SGA_Asset*>(found) : nullptr;
    if (asset)
    {
        if (asset->m_RequestFlags & SGA_Asset::REQUEST_KEEP) flags |= SGA_Asset::REQUEST_KEEP;
    }
    else
    {
        // Without its list node a kind cannot keep its assets: the same answer as a failed creation
        // (a kind without asset class still gets the creation's error).
        const bool assetKind = kind >= 0 && kind <= SGA_Asset::KIND_SOUND;
        asset = list || !assetKind ? AssetController_CreateAssetByType(kind, key) : nullptr;
        if (!asset)
        {
            GetClass()->Class_LogIfEnabled(RTTI_Class::LOG_INFO, kRequestMethod,
                                           MOS_StringTemp(u"asset could not be created") +
                                               MOS_StringTemp(key));
            return nullptr;
        }
        list->Node_ChildAttach(asset);
    }
    if (SGA_HasSwitch(u"-reload")) flags |= SGA_Asset::REQUEST_RELOAD;
    int32_t quality = 0;
    const SGA_AssetServices& services = SGA_GetAssetServices();
    const bool videoMode = services.isVideoMode && services.isVideoMode();
    if (!videoMode && !(flags & (SGA_Asset::REQUEST_FULL_QUALITY | SGA_Asset::REQUEST_LOCAL_FILE)))
        quality = AssetController_IsLowBandwidth(services.options) ? 1 : 0;
    if (SGA_AssetLoader* loader = AssetController_GetAssetLoader())
        loader->AssetLoader_RequestAsset(asset, Text(name), flags, quality, priority, m_TextureFolders[0]);
    return asset;
}

SGA_Asset* SGA_AssetController::AssetController_RequestAssetByClassName(const MOS_StringTemp& className,
                                                                        const MOS_StringTemp& name, uint32_t flags,
                                                                        int32_t priority)
{
    for (int32_t kind = 0; kind < int32_t(std::size(kAssetControllerClassNames)); ++kind)
        if (className.StringTemp_Compare(MOS_StringTemp(kAssetControllerClassNames[kind])) == 0 &&
            className.m_Length == int32_t(std::char_traits<char16_t>::length(kAssetControllerClassNames[kind])))
            return AssetController_RequestAsset(kind, name, flags, priority);
    return nullptr;
}

SGA_File* SGA_AssetController::AssetController_RequestFile(const MOS_StringTemp& name, uint32_t flags,
                                                          int32_t priority)
{
    SGA_Asset* asset = AssetController_RequestAssetByClassName(MOS_StringTemp(u"SGA_File"), name, flags, priority);
    return RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? static_cast<SGA_File*>(asset) : nullptr;
}

SGA_Smiley* SGA_AssetController::AssetController_RequestSmiley(const MOS_StringTemp& name, uint32_t flags,
                                                              int32_t priority)
{
    SGA_Asset* asset = AssetController_RequestAssetByClassName(MOS_StringTemp(u"SGA_Smiley"), name, flags, priority);
    return RTTI_IsKindOf(asset, SGA_Smiley::GetStaticClass()) ? static_cast<SGA_Smiley*>(asset) : nullptr;
}

SGA_Asset* SGA_AssetController::AssetController_CreateAssetByType(int32_t kind, const MOS_StringTemp& key)
{
    if (kind < 0 || kind > SGA_Asset::KIND_SOUND)
    {
        GetClass()->Class_LogIfEnabled(RTTI_Class::LOG_ERROR,
                                       "SGA_AssetController::AssetController_CreateAssetByType",
                                       MOS_StringTemp(u"illegal asset type"));
        return nullptr;
    }
    DAB_DataBase* base = SGA_GetAssetServices().dataBase;
    if (!base) return nullptr;
    int32_t result = 0;
    DAB_Node* node = base->DataBase_ReadNodeFromString(MOS_StringTemp(kAssetControllerKinds[kind].templatePath), key,
                                                       &result);
    if (!node) return nullptr;
    if (!RTTI_IsKindOf(node, SGA_Asset::GetStaticClass()))
    {
        if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner())) factory->Factory_DeleteNode(&node, 0, 1);
        return nullptr;
    }
    auto* asset = static_cast<SGA_Asset*>(node);
    if (!AssetController_IsListed(asset))
    {
        asset->m_ReleaseTime = ReleaseTimeFromNow();
        m_CollectionLists[kind].ListDLL_AppendNode(&asset->m_ControllerLink);
    }
    return asset;
}

// ---- look-ups ----

SGA_Asset* SGA_AssetController::FindByIdentifier(Identifier SGA_Asset::*field, Identifier id)
{
    for (int32_t kind = 0; kind < SGA_Asset::NUM_OF_KINDS; ++kind)
    {
        DAB_Node* list = AssetController_GetKindList(kind);
        if (!list) continue;
        for (int32_t i = list->Node_GetNumOfChildren() - 1; i >= 0; --i)
        {
            DAB_Node* child = list->Node_GetChildAt(i);
            if (RTTI_IsKindOf(child, SGA_Asset::GetStaticClass()) && static_cast<SGA_Asset*>(child)->*field == id)
                return static_cast<SGA_Asset*>(child);
        }
    }
    return nullptr;
}

SGA_Asset* SGA_AssetController::AssetController_GetAssetByCacheRequest(Identifier id)
{
    return FindByIdentifier(&SGA_Asset::m_CacheRequest, id);
}

SGA_Asset* SGA_AssetController::AssetController_GetAssetByDataJob(Identifier id)
{
    return FindByIdentifier(&SGA_Asset::m_DataJob, id);
}

SGA_Asset* SGA_AssetController::AssetController_GetAssetByFileJob(Identifier id)
{
    return FindByIdentifier(&SGA_Asset::m_FileJob, id);
}

// ---- references and collection ----

float SGA_AssetController::ReleaseTimeFromNow() const
{
    return AssetControllerNow() + (Node_GetParent() ? 1.0f : 0.0f);
}

void SGA_AssetController::AssetController_OnAssetReferenceCount(SGA_Asset* asset, int32_t count)
{
    if (!asset) return;
    if (count > 0 && Node_GetParent())
    {
        if (AssetController_IsListed(asset))
        {
            asset->m_ControllerLink.Node_GetList()->ListBase_Unlink(&asset->m_ControllerLink);
            asset->m_ReleaseTime = -1.0f;
        }
        return;
    }
    if (AssetController_IsListed(asset)) return;
    const int32_t kind = asset->Asset_GetKind();
    if (kind < 0 || kind >= SGA_Asset::NUM_OF_KINDS) return;
    asset->m_ReleaseTime = ReleaseTimeFromNow();
    m_CollectionLists[kind].ListDLL_AppendNode(&asset->m_ControllerLink);
}

int32_t SGA_AssetController::AssetController_GarbageCollect()
{
    if (AssetControllerStressLevel() >= 2)
    {
        for (int32_t kind = 0; kind < SGA_Asset::NUM_OF_KINDS; ++kind)
        {
            if (kind == SGA_Asset::KIND_AVATAR) continue;
            while (CON_ListDLL<SGA_Asset>::Node* node = m_CollectionLists[kind].ListDLL_GetFirst())
                m_GarbageLists[kind].ListDLL_AppendNode(node);
        }
    }
    else
    {
        const float now = AssetControllerNow();
        for (int32_t kind = 0; kind < SGA_Asset::NUM_OF_KINDS; ++kind)
        {
            if (kind == SGA_Asset::KIND_AVATAR) continue;
            CON_ListDLL<SGA_Asset>::Node* node = m_CollectionLists[kind].ListDLL_GetFirst();
            while (node)
            {
                CON_ListDLL<SGA_Asset>::Node* next = node->Node_GetNext();
                SGA_Asset* asset = node->Node_GetItem();
                if (!(asset->m_RequestFlags & SGA_Asset::REQUEST_KEEP) && !(asset->m_ReleaseTime > now))
                    m_GarbageLists[kind].ListDLL_AppendNode(node);
                node = next;
            }
        }
    }
    const bool tell = AssetControllerShowsGarbage() && GetClass()->Class_IsLogEnabled(RTTI_Class::LOG_INFO, GetClass());
    int32_t count = 0;
    for (CON_ListDLL<SGA_Asset>& garbage : m_GarbageLists)
        while (CON_ListDLL<SGA_Asset>::Node* node = garbage.ListDLL_GetFirst())
        {
            SGA_Asset* asset = node->Node_GetItem();
            garbage.ListBase_Unlink(node);
            if (SGA_AssetLoader* loader = AssetController_GetAssetLoader()) loader->AssetLoader_ReleaseAsset(asset);
            const Text className(asset->GetClass()->Class_GetName());
            const Text fileName(asset->m_FileName);
            DAB_Node* doomed = asset;
            if (auto* factory = static_cast<DAB_Factory*>(asset->Node_GetListOwner()))
                factory->Factory_DeleteNode(&doomed, 0, 0);
            if (tell)
                GetClass()->Class_Log(RTTI_Class::LOG_INFO, "SGA_AssetController::AssetController_GarbageCollect",
                                      MOS_StringTemp(u"asset deleted, type: ") + MOS_StringTemp(className) +
                                          MOS_StringTemp(u", name: ") + MOS_StringTemp(fileName));
            ++count;
        }
    return count;
}

void SGA_AssetController::AssetController_ClearTextureSubmitter()
{
    DAB_Node* submitter = m_TextureSubmitter.PathReference_Get();
    if (!submitter) return;
    if (auto* factory = static_cast<DAB_Factory*>(submitter->Node_GetListOwner()))
        factory->Factory_DeleteNode(&submitter, 1, 0);
}

bool SGA_AssetController::AssetController_IsLowBandwidth(DAB_Node* node)
{
    if (!node) return false;
    const MOS_StringTemp name(u"lowbandwidth");
    DAB_Node* child = node->Node_GetChild(name, 0);
    return RTTI_IsKindOf(child, DAB_S32::GetStaticClass()) && static_cast<DAB_S32*>(child)->S32_GetValue(0) != 0;
}

// ---- heart-beat and handlers ----

void SGA_AssetController::RTTI_HeartBeatHandler(uint32_t, uint32_t, int32_t rate, float, float)
{
    if (rate != kBeatRate) return;
    AssetController_GarbageCollect();
    if (SGA_MediaSelector* selector = AssetController_GetMediaSelector()) selector->MediaSelector_ExpireMedia();
}

void SGA_AssetController::OnSceneFileUploadCompletedImplementation(const EVS_RecordT<int32_t, int32_t, Text>& record)
{
    SceneFileUploadCompleted.Event_Fire(record.Arg<0>(), record.Arg<1>(), record.Arg<2>());
}

void SGA_AssetController::OnSceneFileUploadCompleted2Implementation(
    const EVS_RecordT<int32_t, int32_t, Text, Text>& record)
{
    SceneFileUploadCompleted2.Event_Fire(record.Arg<0>(), record.Arg<1>(), record.Arg<2>(), record.Arg<3>());
}

void SGA_AssetController::OnSelectSmileyPackImplementation(const EVS_RecordT<int32_t>& record)
{
    // The presence controller's inventory is not built yet: no pack number finds an item, and a
    // selection that finds none clears the pack, as -1 does.
    (void)record;
    if (m_SelectedSmileyPack) m_SelectedSmileyPack.Reference_Set(nullptr);
}

void SGA_AssetController::OnSetAssetPathImplementation(const EVS_RecordT<int32_t, Text>& record)
{
    if (SGA_AssetLoader* loader = AssetController_GetAssetLoader())
        loader->AssetLoader_SetRemoteFolder(record.Arg<0>(), record.Arg<1>());
}

void SGA_AssetController::OnRequestGarbageCollectionImplementation(const EVS_RecordT<>&)
{
    AssetController_GarbageCollect();
    AssetController_GarbageCollect();
}

void SGA_AssetController::OnShowRenderResourceDeletionEventImplementation(
    const EVS_RecordT<RTTI_Node*, RTTI_Manager::NODE_EVENT::ITEM const>& record)
{
    if (record.Arg<1>() != RTTI_Manager::NODE_EVENT::NE_NODE_GETS_DELETED) return;
    RTTI_Node* resource = record.Arg<0>();
    if (!RTTI_IsKindOf(resource, DRE_Resource::GetStaticClass())) return;
    if (!GetClass()->Class_IsLogEnabled(RTTI_Class::LOG_INFO, GetClass())) return;
    RTTI_Manager::NODE_EVENT event;
    event.m_Value = record.Arg<1>();
    const Text eventText(event.StaticEnumBase_ToString());
    const Text className(resource->GetClass()->Class_GetName());
    const Text resourceName(static_cast<DRE_Resource*>(resource)->Resource_GetName());
    GetClass()->Class_Log(RTTI_Class::LOG_INFO,
                          "SGA_AssetController::OnShowRenderResourceDeletionEventImplementation",
                          MOS_StringTemp(u"render resource event: ") + MOS_StringTemp(eventText) +
                              MOS_StringTemp(u", type: ") + MOS_StringTemp(className) +
                              MOS_StringTemp(u", name : ") + MOS_StringTemp(resourceName));
}

// ---- paths, thumbnails and uploads ----

namespace
{
SGA_AssetController::Text AssetControllerConnection()
{
    const SGA_AssetServices& services = SGA_GetAssetServices();
    return services.connectionName ? services.connectionName() : SGA_AssetController::Text();
}
} // namespace

SGA_FileUploader* SGA_AssetController::AssetController_GetFileUploader()
{
    return m_FileUploader.PathReference_Get();
}

SGA_MediaSelector* SGA_AssetController::AssetController_GetMediaSelector()
{
    return m_MediaSelector.PathReference_Get();
}

SGA_TextureManager* SGA_AssetController::AssetController_GetTextureManager()
{
    return m_TextureManager.PathReference_Get();
}

SGA_AssetController::Text SGA_AssetController::Option(const char16_t* name)
{
    const MOS_StringTemp path(name);
    DAB_Node* node = Text(path).StringMemory_ContainsChar(u'.', 0) ? Node_GetChildByPath(path, 0) : Node_GetChild(path, 0);
    return RTTI_IsKindOf(node, DAB_String::GetStaticClass()) ? Text(static_cast<DAB_String*>(node)->String_GetValue(0))
                                                             : Text();
}

SGA_AssetController::Text SGA_AssetController::AssetController_GetUploadPath()
{
    if (AssetControllerConnection().StringMemory_IsEmpty()) return Option(u"uploadpath");
    SGA_AssetLoader* loader = AssetController_GetAssetLoader();
    Text path = loader ? loader->AssetLoader_GetAssetPathInternal() : Text();
    path += u"upload/";
    return path;
}

SGA_AssetController::Text SGA_AssetController::AssetController_GetTexturePath()
{
    return Option(AssetControllerConnection().StringMemory_IsEmpty() ? u"PathTexture" : u"texturebucket");
}

SGA_AssetController::Text SGA_AssetController::AssetController_GetWebsitePath()
{
    if (AssetControllerConnection().StringMemory_IsEmpty()) return Option(u"websitepath");
    SGA_AssetLoader* loader = AssetController_GetAssetLoader();
    return loader ? loader->AssetLoader_GetAssetPathInternal() : Text();
}

SGA_AssetController::Text SGA_AssetController::AssetController_MakeThumbURL(int32_t kind, const Text& name, bool large)
{
    SGA_AssetLoader* loader = AssetController_GetAssetLoader();
    if (name.StringMemory_IsEmpty() || !loader) return Text();
    Text url = loader->AssetLoader_GetRemoteFolder(kind);
    if (url.StringMemory_IsEmpty()) return Text();
    url += name;
    if (!name.StringMemory_EndsWithCharsNoCase(".png")) url += large ? u"_120.png" : u"_48.png";
    return url;
}

SGA_AssetController::Text SGA_AssetController::AssetController_MakeThumbFileName(const MOS_FileName& file, int32_t size,
                                                                                  const Text& extension)
{
    if (file.FileName_GetDirectory().StringMemory_IsEmpty() && file.FileName_GetName().StringMemory_IsEmpty() &&
        file.FileName_GetExtension().StringMemory_IsEmpty())
        return Text();
    static const struct AssetControllerSizes
    {
        Text texts[4];
        AssetControllerSizes()
        {
            SGA_Asset::ASSET_NAME_SUFFIX::Table* table = SGA_Asset::ASSET_NAME_SUFFIX::GetStaticEnumByString();
            for (uint32_t i = 0; i < 4; ++i) texts[i] = table->EnumByString_GetString(i);
        }
    } sizes;
    MOS_FileName name(file);
    name.FileName_RemoveSuffix(sizes.texts, 4, 1);
    Text result = name.FileName_GetName();
    if (size >= 0 && size <= 3)
        result += sizes.texts[size];
    else if (GetClass()->Class_IsLogEnabled(RTTI_Class::LOG_ERROR, GetClass()))
        GetClass()->Class_Log(RTTI_Class::LOG_ERROR, "SGA_AssetController::AssetController_MakeThumbFileName",
                              MOS_StringTemp(u"illegal format"));
    Text ext = extension.StringMemory_IsEmpty() ? Text(name.FileName_GetExtension()) : extension;
    if (MOS_StringTemp(ext).StringTemp_CompareNoCaseChars(".gif") == 0) ext = Text(u".jpg");
    Text full(name.FileName_GetDirectory());
    full += result;
    full += ext;
    return full;
}

const char16_t* SGA_AssetController::AssetController_GetImageCategory(int32_t type)
{
    static const char16_t* const categories[] = {u"misc", u"user", u"scene", u"avatar"};
    return type >= 0 && type <= 3 ? categories[type] : u"image";
}

SGA_FileUploader* SGA_AssetController::Uploader(const char* method)
{
    SGA_FileUploader* uploader = AssetController_GetFileUploader();
    if (!uploader && GetClass()->Class_IsLogEnabled(RTTI_Class::LOG_ERROR, GetClass()))
        GetClass()->Class_Log(RTTI_Class::LOG_ERROR, method, MOS_StringTemp(u"no file uploader"));
    return uploader;
}

void SGA_AssetController::AssetController_DeleteTextureSubmitter()
{
    DAB_Node* node = m_TextureSubmitter.PathReference_Get();
    if (!node || !node->Node_GetParent()) return;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner())) factory->Factory_DeleteNode(&node, 0, 0);
}

void SGA_AssetController::AssetController_UploadCrashDump(const MOS_FileName& file)
{
    if (SGA_FileUploader* uploader = Uploader("SGA_AssetController::AssetController_UploadCrashDump"))
        uploader->FileUploader_UploadCrashDump(AssetController_GetUploadPath() + MOS_StringTemp(u"crash"), file);
}

void SGA_AssetController::AssetController_UploadTransferFile(const MOS_FileName& file, int32_t userNumber,
                                                             int32_t sceneNumber, int32_t ownerNumber)
{
    if (SGA_FileUploader* uploader = Uploader("SGA_AssetController::AssetController_UploadTransferFile"))
        uploader->FileUploader_UploadTransferFile(AssetController_GetUploadPath() + MOS_StringTemp(u"xfer"), file,
                                                  userNumber, sceneNumber, ownerNumber);
}

void SGA_AssetController::AssetController_UploadImage(const MOS_FileName& file, int32_t type, int32_t associationNumber,
                                                      bool publish, const Text& publishText)
{
    if (SGA_FileUploader* uploader = Uploader("SGA_AssetController::AssetController_UploadImage"))
        uploader->FileUploader_UploadImage(
            AssetController_GetUploadPath() + MOS_StringTemp(AssetController_GetImageCategory(type)), file, type,
            associationNumber, publish, publishText);
}

void SGA_AssetController::AssetController_UploadTexture(const MOS_FileName& file, int32_t ownerNumber)
{
    if (SGA_FileUploader* uploader = Uploader("SGA_AssetController::AssetController_UploadTexture"))
        uploader->FileUploader_UploadTexture(AssetController_GetUploadPath() + MOS_StringTemp(u"texture"), file,
                                             ownerNumber);
}
