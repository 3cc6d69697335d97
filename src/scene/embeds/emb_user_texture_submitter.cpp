/*
 * Takes one edited item from a screen shot to the finished upload. The start requests a shot of
 * the scene; the shot becomes a preview file, whose name UploadRequested announces. Submit writes
 * the picture files and transfers one of them, a verify success adds the preview, and each upload
 * success then fetches the next file until m_PendingFiles is empty and the new meta text is sent.
 * The item's changed meta text ends the submitter, as does a failure. The answers carry an item id
 * that is compared with the own item; m_WrittenFiles remembers what to delete at the end.
 */
#include "scene/embeds/emb_user_texture_submitter.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "files/mos_file.h"
#include "files/mos_file_crypt.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture.h"
#include "platform/os_windows.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_services.h"

#include <algorithm>
#include <cstring>

RTTI_DEFINE_CLASS(EMB_UserTextureSubmitter, "EMB_UserTextureSubmitter", DAB_Node)

namespace
{
using Text = MOS_StringT<24, 1>;

// The pictures folder of the platform, with its separator; empty without platform.
Text UgtsPictureFolder()
{
    OS_Windows* os = OS_GetInstance();
    return os ? Text(os->OS_GetDataStorageLocation(1).FileName_GetFullName()) : Text();
}

// The name with its extension (the part from the last "." on, when it follows the last separator)
// replaced by the given one, which starts with ".".
Text UgtsWithExtension(const Text& name, const char16_t* extension)
{
    const MOS_StringTemp view(name);
    // The scan from the end stops at a separator, so a dot in a folder name does not count:
    // "a.b/pic" with ".png" becomes "a.b/pic.png", and "pic.tga" becomes "pic.png".
    int32_t cut = view.m_Length;
    for (int32_t i = view.m_Length - 1; i >= 0; --i)
    {
        const char16_t c = view.m_Text[i];
        if (c == u'\\' || c == u'/') break;
        if (c == u'.')
        {
            cut = i;
            break;
        }
    }
    Text out(MOS_StringTemp(view.m_Text, cut));
    out += extension;
    return out;
}

void UgtsFireUploadStart(int32_t itemId)
{
    if (SGA_InterfaceEvents* ui = SGA_GetAssetServices().interfaceController)
        ui->InterfaceEvents_FireUploadStart(itemId);
}

void UgtsFireUploadFailure(int32_t itemId)
{
    if (SGA_InterfaceEvents* ui = SGA_GetAssetServices().interfaceController)
        ui->InterfaceEvents_FireUploadFailure(itemId);
}

// Counts through unsigned arithmetic, so 2147483647 wraps to the smallest int32_t instead of
// overflowing. -1 becomes 0, which lifts an entry without an upload to a count that
// EMB_UserTexture requests.
int32_t UgtsNext(int32_t value)
{
    return int32_t(uint32_t(value) + 1u);
}

// Connects the interface controller's success and failure answers, while there is one.
template <class Success, class Failure, class OnSuccess, class OnFailure>
void UgtsConnectAnswers(EMB_UserTextureSubmitter* submitter, Success SGA_InterfaceEvents::*success,
                        EVS_HandlerTemplate<EMB_UserTextureSubmitter>& successHandler, OnSuccess onSuccess,
                        Failure SGA_InterfaceEvents::*failure,
                        EVS_HandlerTemplate<EMB_UserTextureSubmitter>& failureHandler, OnFailure onFailure)
{
    SGA_InterfaceEvents* ui = SGA_GetAssetServices().interfaceController;
    if (!ui) return;
    RTTI_Node* sender = ui->InterfaceEvents_GetSender();
    EVS_Connect(ui->*success, sender, submitter, successHandler, onSuccess);
    EVS_Connect(ui->*failure, sender, submitter, failureHandler, onFailure);
}
} // namespace

EMB_UserTextureSubmitter::EMB_UserTextureSubmitter()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_UserTextureSubmitter::~EMB_UserTextureSubmitter()
{
    // Cut first, so no event reaches a half-destroyed object. After UserTextureSubmitter_Delete
    // the list of written files is already empty; after a cancel the files are deleted here.
    RTTI_Node::Node_DisconnectEvents(this);
    for (const MOS_FileName& file : m_WrittenFiles) MOS_FileBase::File_Delete(file, true);
    m_WrittenFiles.clear();
    m_PendingFiles.clear();
    m_ItemNode.Reference_Set(nullptr);
    m_Item = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_VisualItem* EMB_UserTextureSubmitter::UserTextureSubmitter_GetItem() const
{
    // m_Item is a bare pointer. The reference to the item's node tells whether the item still
    // exists, so other methods get the item through here and must expect null.
    return m_ItemNode.Get() ? m_Item : nullptr;
}

int32_t EMB_UserTextureSubmitter::UserTextureSubmitter_IsOwnId(int64_t id) const
{
    SGS_VisualItem* item = UserTextureSubmitter_GetItem();
    // Compared in 64 bits, because the finish answer has a 64-bit id: 4294967301 must not pass for
    // item 5. Without an item no id matches and the answers are ignored.
    return item && int64_t(item->VisualItem_GetId()) == id ? 1 : 0;
}

// ---- start and preview ----

int32_t EMB_UserTextureSubmitter::UserTextureSubmitter_Start(SGS_VisualItem* item, const Text& format,
                                                             const EMB_UserTextureMeta& meta,
                                                             SGS_Scene* scene)
{
    m_Item = item;
    m_ItemNode.Reference_Set(item ? item->VisualItem_GetNode() : nullptr);
    m_Format = format;
    m_Meta.UserTextureMeta_Assign(meta);
    m_Scene.Reference_Set(scene);
    m_Meta.m_UserState &= ~uint32_t(UGT_UserTextureMeta::USER_APPROVED);

    const int32_t itemId = item ? item->VisualItem_GetId() : -1;
    Text name(UgtsPictureFolder());
    // The preview is named with the number after the current one, 5 when m_PreviewSecond is 4. The
    // meta itself moves to 5 in OnTextureVerifySuccessImplementation, so both must add exactly one
    // for the name to match.
    name +=
        UGT_UserTextureMeta::UserTextureMeta_MakePreviewFileName(itemId, UgtsNext(m_Meta.m_PreviewSecond));
    m_ScreenShotFile.FileName_Set(MOS_StringTemp(UgtsWithExtension(name, u".tga")));

    if (scene)
        EVS_Connect(scene->SceneScreenShotEvent, scene, this, m_ScreenShotHandler,
                    &EMB_UserTextureSubmitter::OnSceneScreenShotEventImplementation);
    if (SGS_SceneController* scenes = SGS_SceneHost::SceneHost_SceneController())
        scenes->SceneController_ScreenShotRequest(scene, m_ScreenShotFile, kScreenShotFlags, PIG_Point{0, 0},
                                                  PIG_Point{0, 0}, Text());
    return 1;
}

// Scales the source to fit a square of kPreviewSize and centres it there. If the size were 100, a
// 100 x 40 picture would get left 0 and top 30.
void EMB_UserTextureSubmitter::UserTextureSubmitter_MakePreview(PIG_Bitmap32& source, PIG_Bitmap32& out)
{
    PIG_Bitmap32 scaled;
    const PIG_Point maximum{kPreviewSize, kPreviewSize};
    // If scaling fails the source is used in its own size; the std::min calls below then cut it to
    // its top left part, so the copy stays within the square.
    if (!PIG_SaveBitmapFitted(source, MOS_FileName(), maximum, &scaled, kPreviewQuality))
        scaled.Bitmap_Assign(source);
    out.Bitmap_ReconstructToSize(maximum);
    for (int32_t y = 0; y < out.Bitmap_GetHeight(); ++y)
        std::memset(out.Bitmap_GetRow(y), 0, size_t(out.Bitmap_GetWidth()) * sizeof(PIG_Color::BGRA_U8));
    const int32_t w = std::min(scaled.Bitmap_GetWidth(), kPreviewSize);
    const int32_t h = std::min(scaled.Bitmap_GetHeight(), kPreviewSize);
    const int32_t left = (kPreviewSize - w) / 2;
    const int32_t top = (kPreviewSize - h) / 2;
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(out.Bitmap_GetRow(top + y) + left, scaled.Bitmap_GetRow(y),
                    size_t(w) * sizeof(PIG_Color::BGRA_U8));
}

void EMB_UserTextureSubmitter::OnSceneScreenShotEventImplementation(
    const EVS_RecordT<int32_t, MOS_FileName, PIG_Bitmap<PIG_Color::BGRA_U8>*>& record)
{
    m_ScreenShotHandler.Handler_DisconnectAll();
    if (record.Arg<0>() == 0) return;
    const MOS_FileName shot(record.Arg<1>());
    PIG_Bitmap32 loaded;
    if (!PIG_LoadFileToBitmap(shot, loaded, 0, PIG_Picture::NO_PIXEL_LIMIT, 0) ||
        loaded.Bitmap_GetWidth() <= 0 || loaded.Bitmap_GetHeight() <= 0)
    {
        UserTextureSubmitter_Delete();
        return;
    }
    PIG_Bitmap32 preview;
    UserTextureSubmitter_MakePreview(loaded, preview);
    m_PreviewFile.FileName_Set(MOS_StringTemp(UgtsWithExtension(Text(shot.FileName_GetFullName()), u".png")));
    PIG_SaveBitmapToFile(m_PreviewFile, preview, 0, MOS_StringTemp(u""), kPreviewQuality);
    // The digest is kept to recognise the file later: the verify answer goes through only if the
    // preview on disk still hashes to the same value.
    if (!UserTextureSubmitter_HashFile(m_PreviewFile, m_PreviewDigest)) return;
    // Cleared before the event, because a listener may confirm during the call and Submit tests
    // it.
    m_NotReady = 0;
    if (UploadRequested.Event_GetHandlerCount() > 0) UploadRequested.Event_Fire(m_PreviewFile);
}

int32_t EMB_UserTextureSubmitter::UserTextureSubmitter_HashFile(const MOS_FileName& file,
                                                                NET_MD5_Digest& digest)
{
    std::vector<uint8_t> bytes;
    if (!MOS_File::File_ReadContent(file, bytes)) return 0;
    NET_MD5_Context context;
    NET_MD5_Init(context);
    digest = NET_MD5_DigestBytes(context, bytes.data(), bytes.size());
    return 1;
}

void EMB_UserTextureSubmitter::UserTextureSubmitter_AddFile(const MOS_FileName& file)
{
    // A file sits in two lists: the pending one shrinks as files are handed out, the written one
    // keeps each until the end, since the file must stay on disk while it is being sent.
    m_PendingFiles.push_back(file);
    m_WrittenFiles.push_back(file);
}

// Files leave in reverse order. For one picture the list is enveloped, plain: Submit takes plain,
// the verify success appends the preview and takes it at once, the first upload success takes
// enveloped, and the second finds the list empty.
bool EMB_UserTextureSubmitter::UserTextureSubmitter_TakePending(MOS_FileName& out)
{
    if (m_PendingFiles.empty()) return false;
    out = m_PendingFiles.back();
    m_PendingFiles.pop_back();
    return true;
}

// ---- submit ----

int32_t EMB_UserTextureSubmitter::UserTextureSubmitter_GetLevel(int32_t width)
{
    // The level is the whole part of the base-2 logarithm: 512 gives 9, 300 gives 8, 1 gives 0.
    if (width < 1) return -1;
    int32_t level = 0;
    for (; width > 1; width >>= 1) ++level;
    return level;
}

int32_t EMB_UserTextureSubmitter::UserTextureSubmitter_Submit()
{
    SGS_VisualItem* item = UserTextureSubmitter_GetItem();
    if (m_NotReady || !item || !m_Meta.UserTextureMeta_IsLoaded() || m_Meta.m_Textures.empty()) return 0;
    // A first picture without pixels has no level: nothing to submit.
    const int32_t level = UserTextureSubmitter_GetLevel(m_Meta.m_Textures[0].m_Picture.Bitmap_GetWidth());
    if (level < 0) return 0;
    m_Meta.m_MipMapMax = level;
    // A width of 512 gives the levels 9 and 8. For a width of 1 the minimum becomes 1, above the
    // maximum of 0.
    m_Meta.m_MipMapMin = level == 0 ? 1 : level - 1;

    const int32_t itemId = item->VisualItem_GetId();
    const Text folder = UgtsPictureFolder();
    const int32_t quality = GetStaticPictureQuality();
    Text format(m_Format);
    format += u"c";
    Text plainExtension(u".");
    plainExtension += m_Format;
    Text name;
    for (UGT_UserTextureMeta::Texture& entry : m_Meta.m_Textures)
    {
        if (!entry.m_RenderTexture) continue;
        // The entry is brought up to date before its file name is made, so that name and meta
        // describe the same upload.
        entry.m_UploadCount = UgtsNext(entry.m_UploadCount);
        entry.m_Extension = format;
        entry.m_First = itemId;
        entry.m_Fifth = 0;
        PIG_Bitmap32 working;
        working.Bitmap_Assign(entry.m_Picture);

        entry.Texture_GetFileName(name, level, Text());
        Text full(folder);
        full += name;
        const MOS_FileName enveloped{full};
        // The file is converted in place, from and to the same name. It is queued after both steps
        // worked; otherwise a picture left without its envelope would be uploaded, so it is
        // deleted.
        if (PIG_SaveBitmapToFile(enveloped, working, 0, MOS_StringTemp(m_Format), quality) &&
            MOS_FileCrypt::FileCrypt_Convert(enveloped, 1, enveloped, 0))
            UserTextureSubmitter_AddFile(enveloped);
        else
            MOS_FileBase::File_Delete(enveloped, true);

        const MOS_FileName plain{UgtsWithExtension(full, MOS_StringTemp(plainExtension).m_Text)};
        if (PIG_SaveBitmapToFile(plain, working, 0, MOS_StringTemp(u""), quality))
            UserTextureSubmitter_AddFile(plain);
        else
            MOS_FileBase::File_Delete(plain, true);
    }
    if (m_PendingFiles.empty()) return 0;

    using Self = EMB_UserTextureSubmitter;
    UgtsConnectAnswers(this, &SGA_InterfaceEvents::TextureVerifySuccess, m_VerifySuccessHandler,
                       &Self::OnTextureVerifySuccessImplementation,
                       &SGA_InterfaceEvents::TextureVerifyFailure, m_VerifyFailureHandler,
                       &Self::OnTextureVerifyFailureImplementation);
    MOS_FileName next;
    UserTextureSubmitter_TakePending(next);
    if (SGA_AssetController* controller = SGA_GetAssetServices().assetController)
        controller->AssetController_UploadTransferFile(next, 0, 0, itemId);
    UgtsFireUploadStart(itemId);
    return 1;
}

// ---- the answers ----

void EMB_UserTextureSubmitter::OnTextureVerifySuccessImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t id = record.Arg<0>();
    if (!UserTextureSubmitter_IsOwnId(id)) return;
    NET_MD5_Digest digest;
    // The list must still hold a file: Submit has taken one, so a run that wrote a single file
    // ends here as a failure. The preview must also be unchanged since it was announced.
    if (m_PendingFiles.empty() || !UserTextureSubmitter_HashFile(m_PreviewFile, digest) ||
        !(digest == m_PreviewDigest))
    {
        UserTextureSubmitter_Fail(id);
        return;
    }
    // These numbers go in before the JSON is written, so m_MetaText names the new preview. The
    // text then waits until the last file is up.
    m_Meta.m_PreviewFirst = id;
    m_Meta.m_PreviewSecond = UgtsNext(m_Meta.m_PreviewSecond);
    UserTextureSubmitter_AddFile(m_PreviewFile);
    m_Meta.UserTextureMeta_WriteJson(m_MetaText);

    using Self = EMB_UserTextureSubmitter;
    UgtsConnectAnswers(this, &SGA_InterfaceEvents::TextureUploadSuccess, m_UploadSuccessHandler,
                       &Self::OnTextureUploadSuccessImplementation,
                       &SGA_InterfaceEvents::TextureUploadFailure, m_UploadFailureHandler,
                       &Self::OnTextureUploadFailureImplementation);
    SGA_WebRequests::WebRequests_Connect(SGA_WebRequests::REPLY_TEXTURE_UPLOAD_FINISH, this, m_FinishHandler,
                                         &EMB_UserTextureSubmitter::OnTextureUploadFinishReceivedImplementation);
    MOS_FileName next;
    UserTextureSubmitter_TakePending(next);
    if (SGA_AssetController* controller = SGA_GetAssetServices().assetController)
        controller->AssetController_UploadTexture(next, id);
    UgtsFireUploadStart(id);
}

void EMB_UserTextureSubmitter::OnTextureVerifyFailureImplementation(const EVS_RecordT<int32_t>& record)
{
    if (UserTextureSubmitter_IsOwnId(record.Arg<0>())) UserTextureSubmitter_Fail(record.Arg<0>());
}

void EMB_UserTextureSubmitter::OnTextureUploadFailureImplementation(const EVS_RecordT<int32_t>& record)
{
    if (UserTextureSubmitter_IsOwnId(record.Arg<0>())) UserTextureSubmitter_Fail(record.Arg<0>());
}

void EMB_UserTextureSubmitter::OnTextureUploadSuccessImplementation(
    const EVS_RecordT<int32_t, int32_t, Text>& record)
{
    const int32_t id = record.Arg<0>();
    if (!UserTextureSubmitter_IsOwnId(id)) return;
    MOS_FileName next;
    if (UserTextureSubmitter_TakePending(next))
    {
        if (SGA_AssetController* controller = SGA_GetAssetServices().assetController)
            controller->AssetController_UploadTexture(next, id);
        return;
    }
    SGS_VisualItem* item = UserTextureSubmitter_GetItem();
    // UserTextureSubmitter_IsOwnId has just found the item, so it is not null. The handler is
    // connected before the success is reported, because the change of the item's meta text is what
    // ends this submitter.
    EVS_Connect(item->VisualItem_GetMetaTextChanged(), item->VisualItem_GetNode(), this, m_MetaChangedHandler,
                &EMB_UserTextureSubmitter::OnObjectMetaTextChangedImplementation);
    if (SGA_WebRequests* web = SGA_WebRequests::Role_Get())
        web->WebRequests_SendTextureSuccess(uint64_t(uint32_t(id)), record.Arg<1>(), record.Arg<2>(), m_MetaText);
}

void EMB_UserTextureSubmitter::OnTextureUploadFinishReceivedImplementation(
    const EVS_RecordT<uint64_t, Text>& record)
{
    if (!UserTextureSubmitter_IsOwnId(int64_t(record.Arg<0>()))) return;
    // An empty text means the finish was refused. Another text changes nothing here; the end then
    // comes with the item's new meta text.
    if (record.Arg<1>().StringMemory_IsEmpty()) UserTextureSubmitter_Fail(int32_t(record.Arg<0>()));
}

void EMB_UserTextureSubmitter::OnObjectMetaTextChangedImplementation(const EVS_RecordT<>&)
{
    m_MetaChangedHandler.Handler_DisconnectAll();
    SGS_VisualItem* item = UserTextureSubmitter_GetItem();
    if (item && item->VisualItem_GetAvatarNumber() != 0)
        if (SGS_PresenceView* view = SGS_PresenceView::Role_Get()) view->PresenceView_SendVisualUpdate();
    UserTextureSubmitter_Delete();
}

void EMB_UserTextureSubmitter::UserTextureSubmitter_Fail(int32_t id)
{
    UgtsFireUploadFailure(id);
    UserTextureSubmitter_Delete();
}

void EMB_UserTextureSubmitter::UserTextureSubmitter_Delete()
{
    // The files go at once; the node is detached now and freed with the frame's garbage.
    for (const MOS_FileName& file : m_WrittenFiles) MOS_FileBase::File_Delete(file, true);
    // Emptied so that the destructor does not delete the same names again, which a new submitter
    // may have written by then.
    m_WrittenFiles.clear();
    m_PendingFiles.clear();
    DAB_DataBase* base = SGS_GetSceneServices().dataBase;
    DAB_Factory* factory = base ? base->DataBase_GetFactory() : nullptr;
    // The factory gets a local copy of this. Its last argument is 0, where UgtDeleteNode passes 1:
    // this method runs inside the node's own handlers, so the object has to outlive the call.
    DAB_Node* self = this;
    if (factory)
        factory->Factory_DeleteNode(&self, 0, 0);
    else if (DAB_Node* parent = Node_GetParent())
    {
        // Without a factory the node cannot be freed from inside its own handler: it is only detached.
        RTTI_Node::Node_DisconnectEvents(this);
        parent->Node_ChildDetach(this);
    }
}
