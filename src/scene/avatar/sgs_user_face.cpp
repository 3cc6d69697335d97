#include "scene/avatar/sgs_user.h"

#include "asset/kinds/sga_texture.h"

void SGS_User::User_Blink(float) {}

void SGS_User::User_UpdateFaceTextures() {}

int32_t SGS_User::User_AnnounceFaceTextures()
{
    return 0;
}

void SGS_User::User_ApplyFaceElements() {}

void SGS_User::User_ApplyHeadTexture() {}

void SGS_User::User_UpdateSkinTexture() {}

void SGS_User::User_RecreateFaces() {}

SGA_Texture* SGS_User::User_GetSkinTexture() const
{
    return m_SkinTexture.Get();
}

void SGS_User::OnSkinAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>&) {}
