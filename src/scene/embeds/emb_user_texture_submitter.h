// One submission of an item's edited user texture, from start to end: a screenshot of the editing
// scene becomes a 120 x 120 preview; on confirmation the pictures are written (each enveloped and
// plain), one is sent for verification, then the preview and the rest are uploaded one after the
// other, the new meta is confirmed with the web application, and the submitter deletes itself once
// the item's meta text changes. It lives as "submitter-<item id>" under the asset controller's
// "texturesubmitter" node and removes the files it wrote when it goes. Main thread only.
#pragma once

#include "base/mos_file_name.h"
#include "data/dab_node.h"
#include "net/net_md5.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "scene/embeds/emb_user_texture.h"

#include <cstdint>
#include <vector>

class SGS_Scene;
class SGS_VisualItem;

namespace EVS_Tag
{
struct UploadRequested;
} // namespace EVS_Tag

class EMB_UserTextureSubmitter : public DAB_Node
{
    RTTI_DECLARE_CLASS(EMB_UserTextureSubmitter)

public:
    using Text = MOS_StringT<24, 1>;
    static constexpr int32_t kPreviewSize = 120;
    static constexpr int32_t kPreviewQuality = 80;
    static constexpr uint32_t kScreenShotFlags = 0x104;
    static int32_t GetStaticPictureQuality() { return 90; }

    EMB_UserTextureSubmitter();
    ~EMB_UserTextureSubmitter() override;

    // Copies the meta (not approved), names the screenshot after the next preview and asks the scene
    // controller for it. 1.
    int32_t UserTextureSubmitter_Start(SGS_VisualItem* item, const Text& format,
                                       const EMB_UserTextureMeta& meta, SGS_Scene* scene);
    // Writes the pictures and sends the last one for verification; 0 while the preview is not ready,
    // without item, meta or a picture to write.
    int32_t UserTextureSubmitter_Submit();

    SGS_VisualItem* UserTextureSubmitter_GetItem() const;
    const EMB_UserTextureMeta& UserTextureSubmitter_GetMeta() const { return m_Meta; }
    const Text& UserTextureSubmitter_GetMetaText() const { return m_MetaText; }
    const MOS_FileName& UserTextureSubmitter_GetPreviewFile() const { return m_PreviewFile; }
    const MOS_FileName& UserTextureSubmitter_GetScreenShotFile() const { return m_ScreenShotFile; }
    const std::vector<MOS_FileName>& UserTextureSubmitter_GetPendingFiles() const { return m_PendingFiles; }
    const std::vector<MOS_FileName>& UserTextureSubmitter_GetWrittenFiles() const { return m_WrittenFiles; }
    int32_t UserTextureSubmitter_IsReady() const { return m_NotReady ? 0 : 1; }

    // The highest level of a first picture of the width: the halvings down to 1; -1 below 1.
    static int32_t UserTextureSubmitter_GetLevel(int32_t width);
    // The bitmap fitted into 120 x 120 and centred on a transparent 120 x 120 canvas.
    static void UserTextureSubmitter_MakePreview(PIG_Bitmap32& source, PIG_Bitmap32& out);

    void OnSceneScreenShotEventImplementation(
        const EVS_RecordT<int32_t, MOS_FileName, PIG_Bitmap<PIG_Color::BGRA_U8>*>& record);
    void OnTextureVerifySuccessImplementation(const EVS_RecordT<int32_t>& record);
    void OnTextureVerifyFailureImplementation(const EVS_RecordT<int32_t>& record);
    void OnTextureUploadSuccessImplementation(const EVS_RecordT<int32_t, int32_t, Text>& record);
    void OnTextureUploadFailureImplementation(const EVS_RecordT<int32_t>& record);
    void OnTextureUploadFinishReceivedImplementation(const EVS_RecordT<uint64_t, Text>& record);
    void OnObjectMetaTextChangedImplementation(const EVS_RecordT<>& record);

    // Fired once with the preview file when it is ready.
    EVS_Event1<MOS_FileName, EMB_UserTextureSubmitter, EVS_Tag::UploadRequested> UploadRequested;

private:
    static int32_t UserTextureSubmitter_HashFile(const MOS_FileName& file, NET_MD5_Digest& digest);
    void UserTextureSubmitter_AddFile(const MOS_FileName& file);
    // The last pending file, taken off the pending files; false when none is pending.
    bool UserTextureSubmitter_TakePending(MOS_FileName& out);
    // 1 when the event's id is the item's.
    int32_t UserTextureSubmitter_IsOwnId(int64_t id) const;
    void UserTextureSubmitter_Fail(int32_t id);
    void UserTextureSubmitter_Delete();

    EVS_HandlerTemplate<EMB_UserTextureSubmitter> m_VerifySuccessHandler;
    EVS_HandlerTemplate<EMB_UserTextureSubmitter> m_VerifyFailureHandler;
    EVS_HandlerTemplate<EMB_UserTextureSubmitter> m_UploadSuccessHandler;
    EVS_HandlerTemplate<EMB_UserTextureSubmitter> m_UploadFailureHandler;
    EVS_HandlerTemplate<EMB_UserTextureSubmitter> m_FinishHandler;
    EVS_HandlerTemplate<EMB_UserTextureSubmitter> m_ScreenShotHandler;
    EVS_HandlerTemplate<EMB_UserTextureSubmitter> m_MetaChangedHandler;
    Text m_MetaText;
    std::vector<MOS_FileName> m_PendingFiles;
    std::vector<MOS_FileName> m_WrittenFiles;
    RTTI_Reference<DAB_Node> m_ItemNode;
    SGS_VisualItem* m_Item = nullptr;
    Text m_Format;
    EMB_UserTextureMeta m_Meta;
    RTTI_Reference<SGS_Scene> m_Scene;
    MOS_FileName m_ScreenShotFile;
    MOS_FileName m_PreviewFile;
    NET_MD5_Digest m_PreviewDigest;
    int32_t m_NotReady = 1;
};
