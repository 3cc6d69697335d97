// The user texture of an item: the pictures its owner made for it (a print, a poster, a photo),
// listed in the "ugt" section of its meta. The embed loads the approved pictures from the texture
// hosts and shows them on the item's picture; it takes edited bitmaps from the picture editor, shows
// them at once on the item and on the avatar that wears it, and starts, confirms and cancels the
// submission of an edit through the item's submitter. Main thread only.
#pragma once

#include "asset/kinds/sga_texture_manager.h"
#include "asset/kinds/ugt_user_texture_meta.h"
#include "base/mos_file_name.h"
#include "runtime/evs_event.h"
#include "scene/embeds/emb_embed.h"

#include <cstdint>

class SGS_ShopTemplate;
class SGS_User;
class SGS_VisualItem;

namespace EVS_Tag
{
struct SubmissionRequested;
} // namespace EVS_Tag

// An item's user-texture meta, filled from the item's or its template's meta texts.
class EMB_UserTextureMeta : public UGT_UserTextureMeta
{
public:
    EMB_UserTextureMeta() = default;
    explicit EMB_UserTextureMeta(SGS_VisualItem* item);
    explicit EMB_UserTextureMeta(SGS_ShopTemplate* shopTemplate);
    EMB_UserTextureMeta(const EMB_UserTextureMeta& other) = default;
    ~EMB_UserTextureMeta() override;

    // Copies the texts, the document and every user-texture member of other.
    void UserTextureMeta_Assign(const EMB_UserTextureMeta& other);
    // Updates the meta; 1 with whether uploads are left and the preview picture's file name, 0
    // (both left alone) when the meta does not read.
    int32_t UserTextureMeta_GetSubmitter(int32_t& canUpload, MOS_StringT<24, 1>& previewName);
};

class EMB_UserTexture : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_UserTexture)

public:
    enum FLAG : uint32_t
    {
        FLAG_EDITING = 0x1,           // linked to the avatar of the picture editor
        FLAG_RELOAD = 0x2,            // the pictures are requested again at the next start
        FLAG_READY = 0x4,             // every picture arrived (latched)
        FLAG_WAIT_FOR_PICTURES = 0x8, // readiness always asks the pictures, not the latch
    };

    EMB_UserTexture();
    ~EMB_UserTexture() override;
    // "ugt".
    static const Text& GetStaticSectionName() { return UGT_UserTextureMeta::GetSectionName(); }

    int32_t Embed_Start() override;
    int32_t Embed_IsValid() override { return m_Meta.UserTextureMeta_IsLoaded(); }
    int32_t Embed_IsReady() override;
    // The item's can-upload flag.
    int32_t Embed_GetTag() override;
    int32_t Embed_CollectAssets(CON_Array1D<SGA_Asset*>& list) override;

    // ---- the picture editor and the avatar copy ----
    // Links the avatar whose worn copy of the item mirrors the edit (null: none).
    void UserTexture_SetUser(RTTI_Node* node);
    // Sets or clears FLAG_EDITING.
    void UserTexture_SetEditing(int32_t on);
    // Puts the bitmap (null: resets) into the entry of the index and shows it; 0 when the index is
    // outside the entries or the entry cannot be uploaded any more.
    int32_t UserTexture_SetBitmap(int32_t index, const PIG_Bitmap32* bitmap);
    // 1: the avatar's copy wears the edited pictures; 0: the copy loads its own pictures again.
    void UserTexture_UpdateUserCopy(int32_t flag);

    // ---- submissions (the item id, or -1 for the embed's own) ----
    // Format "png" or "jpg" (any case); 0 while a submitter for the item exists.
    int32_t UserTexture_RequestSubmission(const MOS_StringTemp& format, int32_t itemId);
    // Callable without an embed (then with an item id).
    static int32_t UserTexture_ConfirmSubmission(EMB_UserTexture* embed, int32_t itemId);
    static int32_t UserTexture_CancelSubmission(EMB_UserTexture* embed, int32_t itemId);
    int32_t UserTexture_ConfirmSubmission(int32_t itemId)
    {
        return UserTexture_ConfirmSubmission(this, itemId);
    }
    int32_t UserTexture_CancelSubmission(int32_t itemId)
    {
        return UserTexture_CancelSubmission(this, itemId);
    }

    // The integer value of a tag: blanks skipped, each "-" before the first digit toggles the sign,
    // another character before it resets the sign; 0 without digits.
    static int32_t UserTexture_ParseTag(const MOS_StringTemp& tag);
    // The folder and extension of the item's pictures, taken from its first entry.
    void UserTexture_GetFolderAndExtension(Text& folder, Text& extension) const;

    const EMB_UserTextureMeta& UserTexture_GetMeta() const { return m_Meta; }
    SGA_TextureManager::TextureSet& UserTexture_GetTextureSet() { return m_TextureSet; }
    uint32_t UserTexture_GetFlags() const { return m_Flags; }
    void UserTexture_SetFlag(uint32_t flag, int32_t on)
    {
        if (on)
            m_Flags |= flag;
        else
            m_Flags &= ~flag;
    }

    void OnTextureAssetUpdatedImplementation(const EVS_RecordT<Text>& record);
    void
    OnAttachmentEventImplementation(const EVS_RecordT<SGS_Visual*, SGA_Asset::ASSET_EVENT, int32_t>& record);
    void OnCameraActionOnOffImplementation(const EVS_RecordT<int32_t>& record);
    void OnUploadRequestedImplementation(const EVS_RecordT<MOS_FileName>& record);

    // Preview file, item id, the item's access permission.
    EVS_Event3<MOS_FileName, int32_t, int32_t, EMB_UserTexture, EVS_Tag::SubmissionRequested>
        SubmissionRequested;

private:
    void UserTexture_Clear();
    void UserTexture_RequestTextures();

    EVS_HandlerTemplate<EMB_UserTexture> m_SetHandler;
    EVS_HandlerTemplate<EMB_UserTexture> m_CameraHandler;
    EVS_HandlerTemplate<EMB_UserTexture> m_AttachmentHandler;
    EVS_HandlerTemplate<EMB_UserTexture> m_UploadHandler;
    uint32_t m_Flags = 0;
    SGA_TextureManager::TextureSet m_TextureSet;
    EMB_UserTextureMeta m_Meta;
    RTTI_Reference<SGS_User> m_User;
};

// 1 when the template's meta has a "ugt" section; canUpload and previewName as for an item.
int32_t EMB_GetTemplateUserTextureSubmitter(SGS_ShopTemplate* shopTemplate, int32_t& canUpload,
                                            MOS_StringT<24, 1>& previewName);
// The same for the item of the id in the user's inventory; 0 for a negative id or an item not owned.
int32_t EMB_GetUserTextureSubmitterById(int32_t itemId, int32_t& canUpload, MOS_StringT<24, 1>& previewName);
