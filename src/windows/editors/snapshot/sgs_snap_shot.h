// The snapshot menu laid over the photographed applet: for now its start, the photographed scene,
// the chat form, showing and hiding, the picture to load and the upload target, kept as state.
// Main thread only.
#pragma once

#include "base/mos_string.h"
#include "windows/sgs_menu.h"

#include <cstdint>

class MOS_FileName;
class SGS_Scene;

// The MD5 digest of a whole file, read from wherever the file system finds it; 0 when the file
// cannot be read.
int32_t SGS_ComputeFileDigest(const MOS_FileName& file, uint8_t digest[16]);

class SGS_SnapShot : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_SnapShot)

public:
    SGS_SnapShot();
    ~SGS_SnapShot() override;

    void SnapShot_Start();
    void SnapShot_SetScene(SGS_Scene* scene);
    // 1: the form for rooms and private chats; 0 the plain form.
    void SnapShot_SetChatMode(int32_t on);
    void SnapShot_Show(int32_t mode, int32_t flags);
    // Fades out over the seconds after the delay.
    void SnapShot_Hide(float seconds, float delay);
    void SnapShot_LoadPicture(const Text& fileName);
    void SnapShot_SetUploadTarget(const Text& target) { m_UploadTarget = target; }

    int32_t SnapShot_IsStarted() const { return m_Started; }
    SGS_Scene* SnapShot_GetScene() const;
    int32_t SnapShot_GetChatMode() const { return m_ChatMode; }
    int32_t SnapShot_IsShown() const { return m_Shown; }
    float SnapShot_GetHideSeconds() const { return m_HideSeconds; }
    const Text& SnapShot_GetUploadTarget() const { return m_UploadTarget; }
    const Text& SnapShot_GetPicture() const { return m_Picture; }

private:
    RTTI_Reference<SGS_Scene> m_Scene;
    int32_t m_Started = 0;
    int32_t m_ChatMode = 0;
    int32_t m_Shown = 0;
    float m_HideSeconds = -1.0f;
    Text m_UploadTarget;
    Text m_Picture;
};
