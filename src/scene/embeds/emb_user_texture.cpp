/*
 * Loads the pictures named in an item's meta, shows them on the item and passes edits on to the
 * avatar and to a submitter. Embed_Start reads the meta and requests files through m_TextureSet;
 * each name carries its entry's m_Second as a tag, by which the update handler finds the entry
 * when the texture arrives. An edit runs the other way, from a bitmap into an entry and on to the
 * linked avatar's worn copy. A submission is a node in the controller's folder, found by a name
 * made from the item id, so confirm and cancel need no embed.
 */
#include "scene/embeds/emb_user_texture.h"

#include "asset/kinds/sga_texture.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "render/dre_texture.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_meta.h"
#include "scene/embeds/emb_user_texture_submitter.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"

#include <string>

RTTI_DEFINE_CLASS(EMB_UserTexture, "EMB_UserTexture", EMB_Embed)

namespace
{
using Text = MOS_StringT<24, 1>;

DAB_Factory* UgtEmbedFactory()
{
    DAB_DataBase* base = SGS_GetSceneServices().dataBase;
    return base ? base->DataBase_GetFactory() : nullptr;
}

DAB_Node* UgtSubmitterFolder()
{
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    return controller ? controller->AssetController_GetTextureSubmitter() : nullptr;
}

Text UgtDecimal(int64_t value)
{
    return Text(std::to_string(value).c_str());
}

// The name is the key of a submission: item 42 gives "submitter-42". UserTexture_RequestSubmission
// creates the node under it and the later calls find it again, so both sides must build it here.
Text UgtSubmitterName(int32_t itemId)
{
    Text name(u"submitter-");
    name += UgtDecimal(itemId);
    return name;
}

// The item's submitter under the folder, or null.
EMB_UserTextureSubmitter* UgtFindSubmitter(DAB_Node* folder, int32_t itemId)
{
    DAB_Node* child = folder ? folder->Node_GetChild(MOS_StringTemp(UgtSubmitterName(itemId)), 0) : nullptr;
    return RTTI_IsKindOf(child, EMB_UserTextureSubmitter::GetStaticClass())
               ? static_cast<EMB_UserTextureSubmitter*>(child)
               : nullptr;
}

// The factory is given the address of the local parameter, so the caller's own pointer keeps its
// old value and must not be used after this call.
void UgtDeleteNode(DAB_Node* node)
{
    if (!node) return;
    if (DAB_Factory* factory = UgtEmbedFactory())
        factory->Factory_DeleteNode(&node, 0, 1);
    else
        delete node;
}

// The item id of a submission call: the given one, or the embed's for -1.
int32_t UgtSubmissionId(EMB_UserTexture* embed, int32_t itemId)
{
    if (itemId == -1) return embed ? embed->Embed_GetObjectId() : -1;
    return itemId;
}

// The submitter of the embed's item (or of the item id); null when there is none.
EMB_UserTextureSubmitter* UgtFindSubmission(EMB_UserTexture* embed, int32_t itemId)
{
    const int32_t id = UgtSubmissionId(embed, itemId);
    return id < 0 ? nullptr : UgtFindSubmitter(UgtSubmitterFolder(), id);
}
} // namespace

// ---- the meta ----

EMB_UserTextureMeta::EMB_UserTextureMeta(SGS_VisualItem* item)
{
    if (item) EMB_Meta::Meta_FillFromObjectData(item, *this, 0);
}

EMB_UserTextureMeta::EMB_UserTextureMeta(SGS_ShopTemplate* shopTemplate)
{
    if (shopTemplate) EMB_Meta::Meta_FillFromText(shopTemplate->ShopTemplate_GetMeta(), *this, 0);
}

EMB_UserTextureMeta::~EMB_UserTextureMeta() = default;

void EMB_UserTextureMeta::UserTextureMeta_Assign(const EMB_UserTextureMeta& other)
{
    if (this == &other) return;
    for (int32_t i = 0; i < NUM_OF_TEXTS; ++i) m_Texts[i] = other.m_Texts[i];
    m_TextCount = other.m_TextCount;
    // STATE_CHANGED is raised for the Meta_Update call, so the document is built from the texts
    // just copied. Afterwards the state is taken from other without that bit, since this copy has
    // done its update. The user-texture members follow last and are copied as they are.
    m_State = other.m_State | STATE_CHANGED;
    UGT_Meta::Meta_Update();
    m_State = other.m_State & ~uint32_t(STATE_CHANGED);
    m_UserState = other.m_UserState;
    m_PreviewFirst = other.m_PreviewFirst;
    m_PreviewSecond = other.m_PreviewSecond;
    for (int32_t i = 0; i < 4; ++i) m_Tint[i] = other.m_Tint[i];
    m_MipMapMin = other.m_MipMapMin;
    m_MipMapMax = other.m_MipMapMax;
    m_MaxUploads = other.m_MaxUploads;
    m_Textures = other.m_Textures;
}

int32_t EMB_UserTextureMeta::UserTextureMeta_GetSubmitter(int32_t& canUpload, MOS_StringT<24, 1>& previewName)
{
    if (!UserTextureMeta_Update()) return 0;
    canUpload = UserTextureMeta_HasUploadsLeft();
    previewName = UserTextureMeta_MakePreviewFileName(m_PreviewFirst, m_PreviewSecond);
    return 1;
}

// ---- the embed ----

EMB_UserTexture::EMB_UserTexture()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_UserTexture::~EMB_UserTexture()
{
    // Runs while m_User and the flags still hold: in editing mode the worn copy must go back to
    // its own pictures, or it would keep showing an edit whose embed is gone.
    UserTexture_UpdateUserCopy(0);
    UserTexture_Clear();
    m_CameraHandler.Handler_DisconnectAll();
    m_AttachmentHandler.Handler_DisconnectAll();
    m_UploadHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t EMB_UserTexture::Embed_Start()
{
    // The texts are kept from before the fill, because a 0 from Meta_FillFromVisual does not tell
    // by itself whether the section is gone or the texts are just the same as last time.
    Text before[UGT_Meta::NUM_OF_TEXTS];
    for (int32_t i = 0; i < UGT_Meta::NUM_OF_TEXTS; ++i) before[i] = m_Meta.Meta_GetText(i);
    if (!EMB_Meta::Meta_FillFromVisual(Embed_GetVisual(), m_Meta, 0))
    {
        bool same = true;
        for (int32_t i = 0; i < UGT_Meta::NUM_OF_TEXTS; ++i)
            same =
                same && MOS_StringTemp(before[i]).StringTemp_IsEqual(MOS_StringTemp(m_Meta.Meta_GetText(i)));
        // Unchanged texts that still hold the section keep the entries: a restart loads them again.
        if (!same || !m_Meta.UserTextureMeta_IsLoaded() || !m_Meta.Meta_GetDocument())
        {
            m_Meta.m_UserState &= ~uint32_t(UGT_UserTextureMeta::USER_LOADED);
            UserTexture_Clear();
            return 0;
        }
    }
    // One entry without a render texture is enough to start the whole request over. A pending
    // FLAG_RELOAD is dropped then, as this request already serves it.
    bool missing = false;
    for (const UGT_UserTextureMeta::Texture& entry : m_Meta.m_Textures)
        missing = missing || !entry.m_RenderTexture;
    if (!m_Meta.m_Textures.empty() && missing)
    {
        m_Flags &= ~uint32_t(FLAG_RELOAD);
        UserTexture_RequestTextures();
        return 1;
    }
    if (m_Flags & FLAG_RELOAD)
    {
        m_Flags &= ~uint32_t(FLAG_RELOAD);
        UserTexture_RequestTextures();
    }
    return 1;
}

void EMB_UserTexture::UserTexture_Clear()
{
    for (size_t i = 0; i < m_Meta.m_Textures.size(); ++i) Embed_SetTextureSubstitution(nullptr);
    m_TextureSet.TextureSet_Clear();
    m_SetHandler.Handler_DisconnectAll();
}

void EMB_UserTexture::UserTexture_GetFolderAndExtension(Text& folder, Text& extension) const
{
    const SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    const Text& format =
        m_Meta.m_Textures.empty() ? MOS_StringT_GetEmpty() : m_Meta.m_Textures[0].m_Extension;
    const MOS_StringTemp view(format);
    if (view.StringTemp_IsEqual(MOS_StringTemp(u"jpg")) || view.StringTemp_IsEqual(MOS_StringTemp(u"jpgc")))
    {
        folder = Text(u"raw/");
        extension = Text(u"jpgc");
        return;
    }
    // Formats other than jpg and jpgc are not asked for by their own extension: the controller
    // names the folder and the extension. Without a controller an item with png pictures ends up
    // with "dds/" and "ddsc".
    folder = controller ? controller->AssetController_GetTextureFolder() : Text(u"dds/");
    extension = controller ? controller->AssetController_GetTextureExtension() : Text(u"dds");
    if (MOS_StringTemp(folder).StringTemp_CompareNoCase(MOS_StringTemp(u"etc2/")) == 0 &&
        !m_Meta.UserTextureMeta_GetTvFlag())
    {
        folder = controller ? controller->AssetController_GetSecondTextureFolder() : Text(u"dds/");
        extension = controller ? controller->AssetController_GetSecondTextureExtension() : Text(u"dds");
    }
    extension += u"c";
}

void EMB_UserTexture::UserTexture_RequestTextures()
{
    UserTexture_Clear();
    if (!m_Meta.UserTextureMeta_IsApproved()) return;
    bool uploaded = false;
    for (const UGT_UserTextureMeta::Texture& entry : m_Meta.m_Textures)
        uploaded = uploaded || entry.m_UploadCount >= 0;
    if (!uploaded) return;

    // The largest level is requested, and one less when the item already has an asset to show, the
    // line is slow and the range allows it. With m_MipMapMax 9 and m_MipMapMin 8 a slow line asks
    // for level 8; with both at 8 it stays at 8.
    int32_t level = m_Meta.m_MipMapMax;
    SGS_Visual* visual = Embed_GetVisual();
    if (visual && visual->Visual_GetCurrentAsset() &&
        SGA_AssetController::AssetController_IsLowBandwidth(SGA_GetAssetServices().options) &&
        uint32_t(m_Meta.m_MipMapMax) > uint32_t(m_Meta.m_MipMapMin))
        level = int32_t(uint32_t(m_Meta.m_MipMapMax) - 1u);

    Text folder, extension, name;
    UserTexture_GetFolderAndExtension(folder, extension);
    for (const UGT_UserTextureMeta::Texture& entry : m_Meta.m_Textures)
    {
        // A negative m_UploadCount marks an entry without an uploaded file, so it gets no request;
        // 0 already counts as uploaded.
        if (entry.m_UploadCount < 0) continue;
        entry.Texture_GetFileName(name, level, extension);
        // m_Second goes along as decimal text, 3 as "3", and OnTextureAssetUpdatedImplementation
        // parses it back to find the entry for the arriving name.
        m_TextureSet.TextureSet_AddEntry(MOS_StringTemp(name), MOS_StringTemp(UgtDecimal(entry.m_Second)), 1);
    }
    // Connected first: a texture that is there already announces itself during the request.
    EVS_Connect(m_TextureSet.TextureAssetUpdated, &m_TextureSet, this, m_SetHandler,
                &EMB_UserTexture::OnTextureAssetUpdatedImplementation);
    m_TextureSet.TextureSet_RequestTextures(MOS_StringTemp(folder));
}

// "-12" gives -12, "- 3" gives -3, "--5" gives 5 and "-a7" gives 7, because the letter resets the
// sign. Reading ends at the first character after the digits, so "12x4" gives 12.
int32_t EMB_UserTexture::UserTexture_ParseTag(const MOS_StringTemp& tag)
{
    int32_t i = 0;
    bool negative = false;
    while (i < tag.m_Length && !(tag.m_Text[i] >= u'0' && tag.m_Text[i] <= u'9'))
    {
        const char16_t c = tag.m_Text[i];
        if (c == u'-')
            negative = !negative;
        else if (c != u' ')
            negative = false;
        ++i;
    }
    // Wraps like an unsigned 32-bit accumulation: a long run of digits never overflows.
    uint32_t value = 0;
    for (; i < tag.m_Length && tag.m_Text[i] >= u'0' && tag.m_Text[i] <= u'9'; ++i)
        value = value * 10u + uint32_t(tag.m_Text[i] - u'0');
    // Negated as unsigned: "-2147483648" yields the smallest int32_t, where negating a signed
    // value would overflow. Digits past 32 bits have wrapped by now, so "4294967297" reads as 1.
    if (negative) value = 0u - value;
    return int32_t(value);
}

void EMB_UserTexture::OnTextureAssetUpdatedImplementation(const EVS_RecordT<Text>& record)
{
    const MOS_StringTemp name(record.Arg<0>());
    SGA_Texture* asset = m_TextureSet.TextureSet_GetTexture(name);
    if (!asset) return;
    // The set's value for the name is compared with m_Second, not used as an index, so the order
    // of the entries does not matter. Of two entries with the same m_Second the first one is
    // taken.
    const int32_t slot = UserTexture_ParseTag(MOS_StringTemp(m_TextureSet.TextureSet_GetValue(name)));
    UGT_UserTextureMeta::Texture* entry = nullptr;
    for (UGT_UserTextureMeta::Texture& candidate : m_Meta.m_Textures)
        if (candidate.m_Second == slot)
        {
            entry = &candidate;
            break;
        }
    if (!entry) return;
    SGA_Texture::Data* data = asset->Texture_GetData();
    if (!data) return;
    const int32_t format = data->Data_GetFormat();
    const uint32_t seed =
        (data->Data_GetFlags() & SGA_Texture::Data::FLAG_ENVELOPED) ? 0u : uint32_t(entry->m_Fifth);
    DRE_Texture* texture =
        asset->Texture_GetTexture(format == 2 || format == 3, seed, PIG_Point{0, 0}, format != 3);
    if (texture) Embed_SetTextureSubstitution(texture);
}

int32_t EMB_UserTexture::Embed_IsReady()
{
    // FLAG_READY is not taken back by a new request, so after a reload the embed still answers 1
    // while pictures are loading. FLAG_WAIT_FOR_PICTURES skips the latch and asks the set each
    // time.
    if ((m_Flags & FLAG_READY) && !(m_Flags & FLAG_WAIT_FOR_PICTURES)) return 1;
    if (!m_TextureSet.TextureSet_IsLoaded(true)) return 0;
    m_Flags |= FLAG_READY;
    return 1;
}

int32_t EMB_UserTexture::Embed_GetTag()
{
    int32_t canUpload = 0;
    Text preview;
    return EMB_GetUserTextureSubmitter(Embed_GetObjectData(), canUpload, preview) ? canUpload : 0;
}

int32_t EMB_UserTexture::Embed_CollectAssets(CON_Array1D<SGA_Asset*>& list)
{
    // While the set reports itself unfinished the list is left alone, so a caller gets no partial
    // list.
    if (!m_TextureSet.TextureSet_IsLoaded(true)) return 0;
    int32_t added = 0;
    for (int32_t i = m_TextureSet.TextureSet_GetCount() - 1; i >= 0; --i)
        if (SGA_Texture* texture = m_TextureSet.TextureSet_GetTextureAt(i))
        {
            list.Array_Append(texture);
            ++added;
        }
    return added;
}

// ---- editing and the avatar copy ----

int32_t EMB_UserTexture::UserTexture_SetBitmap(int32_t index, const PIG_Bitmap32* bitmap)
{
    if (index < 0 || size_t(index) >= m_Meta.m_Textures.size()) return 0;
    UGT_UserTextureMeta::Texture& entry = m_Meta.m_Textures[size_t(index)];
    if (!entry.Texture_HasUploadsLeft(m_Meta.m_MaxUploads)) return 0;
    entry.Texture_SetBitmap(bitmap);
    // The substitution follows Texture_SetBitmap because it shows the entry's render texture,
    // which has to belong to the new bitmap.
    Embed_SetTextureSubstitution(entry.m_RenderTexture.Get());
    UserTexture_UpdateUserCopy(1);
    return 1;
}

void EMB_UserTexture::UserTexture_SetEditing(int32_t on)
{
    if (on)
        m_Flags |= FLAG_EDITING;
    else
        m_Flags &= ~uint32_t(FLAG_EDITING);
}

void EMB_UserTexture::UserTexture_SetUser(RTTI_Node* node)
{
    m_AttachmentHandler.Handler_DisconnectAll();
    m_CameraHandler.Handler_DisconnectAll();
    SGS_User* user = RTTI_IsKindOf(node, SGS_User::GetStaticClass()) ? static_cast<SGS_User*>(node) : nullptr;
    m_User = user;
    if (!user) return;
    EVS_Connect(user->AttachmentEvent, user, this, m_AttachmentHandler,
                &EMB_UserTexture::OnAttachmentEventImplementation);
    // The scene is asked for once: the camera events come from the scene the user is in now, and
    // after a change of scene the user has to be set again.
    if (SGS_Scene* scene = user->Member_GetScene())
        EVS_Connect(scene->CameraActionOnOff, scene, this, m_CameraHandler,
                    &EMB_UserTexture::OnCameraActionOnOffImplementation);
}

void EMB_UserTexture::OnAttachmentEventImplementation(
    const EVS_RecordT<SGS_Visual*, SGA_Asset::ASSET_EVENT, int32_t>&)
{
    UserTexture_UpdateUserCopy(1);
}

void EMB_UserTexture::OnCameraActionOnOffImplementation(const EVS_RecordT<int32_t>& record)
{
    // The sense is turned round: a camera value of 0 puts the edit on the avatar, another value
    // gives the copy its own pictures back.
    UserTexture_UpdateUserCopy(record.Arg<0>() == 0 ? 1 : 0);
}

void EMB_UserTexture::UserTexture_UpdateUserCopy(int32_t flag)
{
    SGS_User* user = m_User.Get();
    if (!(m_Flags & FLAG_EDITING) || !user) return;
    SGS_Visual* worn = user->User_GetSlots().Slots_FindWornVisualByItemId(Embed_GetObjectId());
    if (!worn) return;
    EMB_Embed* found = EMB_CreateEmbed(worn->Visual_GetEmbeds(0), MOS_StringTemp(u"EMB_UserTexture"), 0);
    auto* copy = RTTI_IsKindOf(found, GetStaticClass()) ? static_cast<EMB_UserTexture*>(found) : nullptr;
    // The embed may itself be the one on the worn visual; mirroring would then act on its own
    // substitutions and, with flag 0, restart it.
    if (!copy || copy == this) return;
    if (flag)
    {
        for (const UGT_UserTextureMeta::Texture& entry : m_Meta.m_Textures)
            if (entry.Texture_HasUploadsLeft(m_Meta.m_MaxUploads))
                EMB_SetVisualTextureSubstitution(worn, entry.m_RenderTexture.Get());
        return;
    }
    // Needed where the copy's entries have render textures of their own: Embed_Start would then
    // return without a request and the edit would stay on the avatar.
    copy->m_Flags |= FLAG_RELOAD;
    copy->Embed_Start();
}

// ---- submissions ----

int32_t EMB_UserTexture::UserTexture_RequestSubmission(const MOS_StringTemp& format, int32_t itemId)
{
    const int32_t id = UgtSubmissionId(this, itemId);
    DAB_Node* folder = UgtSubmitterFolder();
    if (id < 0 || !folder) return 0;
    if (format.StringTemp_CompareNoCase(MOS_StringTemp(u"png")) != 0 &&
        format.StringTemp_CompareNoCase(MOS_StringTemp(u"jpg")) != 0)
        return 0;
    if (!Embed_IsValid()) return 0;
    SGS_VisualItem* item = Embed_GetObjectData();
    if (!item) return 0;
    const Text name = UgtSubmitterName(id);
    // A node under this name means a submission of the item is under way. It keeps a second one
    // out until a failed confirm, a cancel or the submitter itself removes it.
    if (folder->Node_GetChild(MOS_StringTemp(name), 0)) return 0;
    DAB_Factory* factory = UgtEmbedFactory();
    DAB_Node* made =
        factory ? factory->Node_Create(MOS_StringTemp(u"EMB_UserTextureSubmitter"), MOS_StringTemp(name), 0)
                : nullptr;
    if (!made) return 0;
    if (!RTTI_IsKindOf(made, EMB_UserTextureSubmitter::GetStaticClass()))
    {
        UgtDeleteNode(made);
        return 0;
    }
    auto* submitter = static_cast<EMB_UserTextureSubmitter*>(made);
    const Text lower(format.StringTemp_CompareNoCase(MOS_StringTemp(u"png")) == 0 ? u"png" : u"jpg");
    if (!submitter->UserTextureSubmitter_Start(item, lower, m_Meta, Embed_GetScene()))
    {
        UgtDeleteNode(made);
        return 0;
    }
    folder->Node_ChildAttach(submitter);
    m_UploadHandler.Handler_DisconnectAll();
    EVS_Connect(submitter->UploadRequested, submitter, this, m_UploadHandler,
                &EMB_UserTexture::OnUploadRequestedImplementation);
    return 1;
}

int32_t EMB_UserTexture::UserTexture_ConfirmSubmission(EMB_UserTexture* embed, int32_t itemId)
{
    EMB_UserTextureSubmitter* submitter = UgtFindSubmission(embed, itemId);
    if (!submitter) return 0;
    // UserTextureSubmitter_Submit also answers 0 while the preview is not ready, so confirming too
    // early ends the submission and a new request is needed.
    if (submitter->UserTextureSubmitter_Submit()) return 1;
    UgtDeleteNode(submitter);
    return 0;
}

int32_t EMB_UserTexture::UserTexture_CancelSubmission(EMB_UserTexture* embed, int32_t itemId)
{
    EMB_UserTextureSubmitter* submitter = UgtFindSubmission(embed, itemId);
    if (!submitter) return 0;
    UgtDeleteNode(submitter);
    return 1;
}

void EMB_UserTexture::OnUploadRequestedImplementation(const EVS_RecordT<MOS_FileName>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    // The handler is cut before SubmissionRequested fires, so a listener may start another
    // submission, which connects m_UploadHandler again, without losing that link afterwards.
    m_UploadHandler.Handler_DisconnectAll();
    auto* submitter = RTTI_IsKindOf(sender, EMB_UserTextureSubmitter::GetStaticClass())
                          ? static_cast<EMB_UserTextureSubmitter*>(sender)
                          : nullptr;
    SGS_VisualItem* item = submitter ? submitter->UserTextureSubmitter_GetItem() : nullptr;
    const MOS_FileName file(record.Arg<0>());
    SubmissionRequested.Event_Fire(file, item ? item->VisualItem_GetId() : -1,
                                   item ? item->VisualItem_GetAccessPermission() : -1);
}

// ---- item queries ----

int32_t EMB_GetUserTextureSubmitterById(int32_t itemId, int32_t& canUpload, MOS_StringT<24, 1>& previewName)
{
    // Reset before the tests, because UserTextureMeta_GetSubmitter leaves both alone on failure
    // and a caller would read values from an earlier item.
    canUpload = 0;
    previewName = MOS_StringT<24, 1>();
    if (itemId < 0) return 0;
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    SGS_VisualItem* item = view ? view->PresenceView_FindOwnedItem(itemId) : nullptr;
    return item ? EMB_GetUserTextureSubmitter(item, canUpload, previewName) : 0;
}

int32_t EMB_GetTemplateUserTextureSubmitter(SGS_ShopTemplate* shopTemplate, int32_t& canUpload,
                                            MOS_StringT<24, 1>& previewName)
{
    canUpload = 0;
    previewName = MOS_StringT<24, 1>();
    if (!shopTemplate) return 0;
    return EMB_UserTextureMeta(shopTemplate).UserTextureMeta_GetSubmitter(canUpload, previewName);
}
