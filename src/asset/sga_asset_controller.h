// The front door of every asset: one asset per kind and name, kept as a child of the kind's list
// node under the Base64 key of its name, created from the kind's template, handed to the loader,
// and deleted once nobody has referenced it for a second (at once under memory stress). Main thread.
#pragma once

#include "asset/sga_asset.h"
#include "runtime/rtti_manager.h"

#include <cstdint>

class SGA_AssetLoader;
class SGA_File;
class SGA_FileUploader;
class SGA_MediaSelector;
class SGA_Smiley;
class SGA_TextureManager;

namespace EVS_Tag
{
struct SceneFileUploadCompleted;
struct SceneFileUploadCompleted2;
} // namespace EVS_Tag

class SGA_AssetController : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGA_AssetController)

public:
    using Text = MOS_StringT<24, 1>;
    using Identifier = MOS_Executable::Identifier;

    SGA_AssetController();
    ~SGA_AssetController() override;

    // The collection at 60 beats per second, then the media selector's expiry step.
    void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate, float beatTime,
                               float elapsed) override;

    // ---- requests: the asset at once, whatever its state, or null ----
    SGA_Asset* AssetController_RequestAsset(int32_t kind, const MOS_StringTemp& name, uint32_t flags,
                                            int32_t priority);
    // The kind from the class name ("SGA_Animation" ... "SGA_Sound"); null for any other text.
    SGA_Asset* AssetController_RequestAssetByClassName(const MOS_StringTemp& className, const MOS_StringTemp& name,
                                                       uint32_t flags, int32_t priority);
    SGA_File* AssetController_RequestFile(const MOS_StringTemp& name, uint32_t flags, int32_t priority);
    SGA_Smiley* AssetController_RequestSmiley(const MOS_StringTemp& name, uint32_t flags, int32_t priority);
    // A new asset of the kind from its template, named by the key; null (logged) on failure.
    SGA_Asset* AssetController_CreateAssetByType(int32_t kind, const MOS_StringTemp& key);

    // ---- look-ups by job identifier (kinds in order, children from the last attached) ----
    SGA_Asset* AssetController_GetAssetByCacheRequest(Identifier id);
    SGA_Asset* AssetController_GetAssetByDataJob(Identifier id);
    SGA_Asset* AssetController_GetAssetByFileJob(Identifier id);

    // ---- life cycle ----
    void AssetController_Start();
    void AssetController_Shutdown();
    // Returns the number of assets deleted.
    int32_t AssetController_GarbageCollect();
    void AssetController_OnAssetReferenceCount(SGA_Asset* asset, int32_t count);
    void AssetController_ClearTextureSubmitter();
    // The "texturesubmitter" node that holds the picture submissions; null when absent.
    DAB_Node* AssetController_GetTextureSubmitter() { return m_TextureSubmitter.PathReference_Get(); }
    // Deletes the "texturesubmitter" node with its children, when present.
    void AssetController_DeleteTextureSubmitter();
    // The node's child "lowbandwidth" is a DAB_S32 whose value is not 0.
    static bool AssetController_IsLowBandwidth(DAB_Node* node);
    // Base64 of the UTF-8 bytes of the name; empty for a name that is not valid UTF-16.
    static Text AssetController_MakeKey(const MOS_StringTemp& name);

    // ---- children ----
    SGA_AssetLoader* AssetController_GetAssetLoader();
    DAB_Node* AssetController_GetKindList(int32_t kind);
    SGA_Asset* AssetController_GetSelectedSmileyPack() const { return m_SelectedSmileyPack.Get(); }
    const Text& AssetController_GetTextureFolder() const { return m_TextureFolders[0]; }
    const Text& AssetController_GetTextureExtension() const { return m_TextureExtensions[0]; }
    const Text& AssetController_GetSecondTextureFolder() const { return m_TextureFolders[1]; }
    const Text& AssetController_GetSecondTextureExtension() const { return m_TextureExtensions[1]; }
    // Whether the asset waits in one of the controller's lists.
    bool AssetController_IsListed(const SGA_Asset* asset) const;

    // ---- paths, thumbnails and uploads ----
    // With a named connection these come from the internal asset path, else from the options
    // "uploadpath", "PathTexture" and "websitepath" ("texturebucket" with a connection).
    Text AssetController_GetUploadPath();
    Text AssetController_GetTexturePath();
    Text AssetController_GetWebsitePath();
    // The thumbnail's address in the kind's remote folder; empty without name, loader or folder.
    Text AssetController_MakeThumbURL(int32_t kind, const Text& name, bool large);
    // The file name at a size (0 to 3: none, "_small", "_medium", "_large"); ".gif" becomes ".jpg".
    Text AssetController_MakeThumbFileName(const MOS_FileName& file, int32_t size, const Text& extension);
    // The upload folder of a picture type: "misc", "user", "scene", "avatar", else "image".
    static const char16_t* AssetController_GetImageCategory(int32_t type);
    void AssetController_UploadCrashDump(const MOS_FileName& file);
    void AssetController_UploadTransferFile(const MOS_FileName& file, int32_t userNumber, int32_t sceneNumber,
                                            int32_t ownerNumber);
    void AssetController_UploadImage(const MOS_FileName& file, int32_t type, int32_t associationNumber, bool publish,
                                     const Text& publishText);
    void AssetController_UploadTexture(const MOS_FileName& file, int32_t ownerNumber);
    SGA_FileUploader* AssetController_GetFileUploader();
    SGA_MediaSelector* AssetController_GetMediaSelector();
    // The child "texturemanager", or null.
    SGA_TextureManager* AssetController_GetTextureManager();

    // Per kind: the template path, the kind list node's path and the remote path option.
    static const char16_t* GetStaticTemplatePath(int32_t kind);
    static const char16_t* GetStaticKindListPath(int32_t kind);

    // ---- event handlers ----
    void OnSceneFileUploadCompletedImplementation(const EVS_RecordT<int32_t, int32_t, Text>& record);
    void OnSceneFileUploadCompleted2Implementation(const EVS_RecordT<int32_t, int32_t, Text, Text>& record);
    void OnSelectSmileyPackImplementation(const EVS_RecordT<int32_t>& record);
    void OnSetAssetPathImplementation(const EVS_RecordT<int32_t, Text>& record);
    void OnRequestGarbageCollectionImplementation(const EVS_RecordT<>& record);
    void OnShowRenderResourceDeletionEventImplementation(
        const EVS_RecordT<RTTI_Node*, RTTI_Manager::NODE_EVENT::ITEM const>& record);

    EVS_Event3<int32_t, int32_t, Text, SGA_AssetController, EVS_Tag::SceneFileUploadCompleted>
        SceneFileUploadCompleted;
    EVS_Event4<int32_t, int32_t, Text, Text, SGA_AssetController, EVS_Tag::SceneFileUploadCompleted2>
        SceneFileUploadCompleted2;
    EVS_HandlerTemplate<SGA_AssetController> m_Handlers[6];
    DAB_PathReference<SGA_AssetLoader> m_AssetLoader;
    DAB_PathReference<SGA_FileUploader> m_FileUploader;
    DAB_PathReference<SGA_MediaSelector> m_MediaSelector;
    DAB_PathReference<SGA_TextureManager> m_TextureManager;
    DAB_PathReference<DAB_Node> m_TextureSubmitter;
    DAB_PathReference<DAB_Node> m_KindLists[SGA_Asset::NUM_OF_KINDS];
    RTTI_Reference<SGA_Asset> m_SelectedSmileyPack;
    CON_ListDLL<SGA_Asset> m_CollectionLists[SGA_Asset::NUM_OF_KINDS];
    CON_ListDLL<SGA_Asset> m_GarbageLists[SGA_Asset::NUM_OF_KINDS];
    Text m_TextureFolders[2];
    Text m_TextureExtensions[2];

private:
    // The uploader, or null with an ERROR line.
    SGA_FileUploader* Uploader(const char* method);
    Text Option(const char16_t* name);
    SGA_Asset* FindByIdentifier(Identifier SGA_Asset::*field, Identifier id);
    // The release time of a newly unreferenced asset.
    float ReleaseTimeFromNow() const;
};
