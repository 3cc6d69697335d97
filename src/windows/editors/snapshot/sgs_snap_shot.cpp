#include "windows/editors/snapshot/sgs_snap_shot.h"

#include "files/mos_file.h"
#include "net/net_md5.h"
#include "scene/sgs_scene.h"

#include <vector>

RTTI_DEFINE_CLASS(SGS_SnapShot, "SGS_SnapShot", SGS_Menu)

int32_t SGS_ComputeFileDigest(const MOS_FileName& file, uint8_t digest[16])
{
    std::vector<uint8_t> bytes;
    if (!MOS_File::File_ReadContent(file, bytes)) return 0;
    NET_MD5_Context context;
    NET_MD5_Init(context);
    if (!bytes.empty()) NET_MD5_Update(context, bytes.data(), bytes.size());
    NET_MD5_DigestToBytes(NET_MD5_Final(context), digest);
    return 1;
}

SGS_SnapShot::SGS_SnapShot()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_SnapShot::~SGS_SnapShot()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_SnapShot::SnapShot_Start()
{
    m_Started = 1;
    m_Shown = 0;
}

void SGS_SnapShot::SnapShot_SetScene(SGS_Scene* scene)
{
    m_Scene.Reference_Assign(scene);
}

SGS_Scene* SGS_SnapShot::SnapShot_GetScene() const
{
    return m_Scene.Get();
}

void SGS_SnapShot::SnapShot_SetChatMode(int32_t on)
{
    m_ChatMode = on ? 1 : 0;
}

void SGS_SnapShot::SnapShot_Show(int32_t, int32_t)
{
    m_Shown = 1;
    m_HideSeconds = -1.0f;
}

void SGS_SnapShot::SnapShot_Hide(float seconds, float)
{
    m_Shown = 0;
    m_HideSeconds = seconds;
}

void SGS_SnapShot::SnapShot_LoadPicture(const Text& fileName)
{
    m_Picture = fileName;
}
