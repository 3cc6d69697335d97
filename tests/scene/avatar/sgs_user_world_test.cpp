// The avatar world's assets reach the client whole through the loopback host: the avatar with its
// slot table, description and skin variations, a part, the face template composing a face, a skin
// texture from the texture folder, and an avatar of the room bound to its user's data.
#include "scene/avatar/avatar_world.h"

#include "asset/kinds/sga_slots.h"
#include "asset/kinds/sga_vis_file.h"
#include "render/dre_texture.h"

namespace
{
std::string WorldNarrow(const MOS_StringT<24, 1>& text)
{
    return Narrow(std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())));
}
} // namespace

class AvatarWorldAssets : public AvatarWorld
{
};

TEST_F(AvatarWorldAssets, AvatarPartsFaceTemplateAndSkinLoadFromTheHost)
{
    SGA_Asset* asset = LoadAsset(SGA_Asset::KIND_AVATAR, kAvatarAsset);
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);
    ASSERT_TRUE(RTTI_IsKindOf(asset, SGA_Avatar::GetStaticClass()));
    auto* avatar = static_cast<SGA_Avatar*>(asset);
    const SGA_Slots* slots = avatar->Visual_GetSlots();
    ASSERT_NE(slots, nullptr);
    std::vector<std::string> names;
    for (int32_t i = 0; i < slots->Slots_GetCount(); ++i) names.push_back(WorldNarrow(slots->Slots_GetSlot(i)->m_Type));
    EXPECT_EQ(names, (std::vector<std::string>{"head", "hair", "body", "nose", "hat", "coat", "shoes"}));
    EXPECT_EQ(WorldNarrow(slots->Slots_GetSlot(0)->m_Asset), "head-01");
    EXPECT_EQ(WorldNarrow(slots->Slots_GetSlot(6)->m_Equip), "shoes-01");
    const SGA_VisFile* description = avatar->Visual_GetVisFile();
    ASSERT_NE(description, nullptr);
    ASSERT_TRUE(description->m_DefaultFace);
    EXPECT_EQ(WorldNarrow(*description->m_DefaultFace), kAvatarDefaultFace);
    ASSERT_TRUE(description->m_SpecialTextures);
    const auto& skin = (*description->m_SpecialTextures)[SGA_VisFile::ST_SKIN];
    ASSERT_TRUE(skin.m_Variations);
    ASSERT_EQ(skin.m_Variations->size(), AvatarSkinColours().size());
    EXPECT_EQ(WorldNarrow((*skin.m_Variations)[1].m_FileName.FileName_GetFullName()), "skin-01.png");
    ASSERT_TRUE(description->m_DefaultAnimations);

    SGA_Asset* head = LoadAsset(SGA_Asset::KIND_VISUAL, u"head-01");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);

    // The face template composes a face from a face text.
    SGA_Asset* faceAsset = LoadAsset(SGA_Asset::KIND_FACE, u"face-template-boy-02");
    ASSERT_NE(faceAsset, nullptr);
    ASSERT_EQ(faceAsset->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded) << ::testing::PrintToString(m_Assets->Lines());
    ASSERT_TRUE(RTTI_IsKindOf(faceAsset, SGA_Face::GetStaticClass()));
    auto* face = static_cast<SGA_Face*>(faceAsset);
    EXPECT_EQ(face->Face_GetNumOfElements(0), 3);
    EXPECT_EQ(face->Face_GetDerivate(u"Eyes L", u"closed"), 2);
    EXPECT_EQ(face->Face_FindNearestColor(u"Head", {221 / 255.0f, 183 / 255.0f, 119 / 255.0f, 1.0f}), 1);
    ASSERT_EQ(face->Face_CreateInstance(u"face-7-o-256", 256, 256), 1);
    ASSERT_EQ(face->Face_FromString(u"face-7-o-256", SGA_Face::Text(kAvatarFaceText)), 1);
    ASSERT_EQ(face->Face_RequestTexture(u"face-7-o-256", 3, 0), 1);
    SGA_Face::FaceInstance* instance = face->Face_GetInstance(u"face-7-o-256");
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(FrameUntil(
        [&]
        {
            m_Assets->Loader()->RTTI_HeartBeatHandler(0, 0, 15, 0.0f, 0.0f);
            return instance->m_Texture.Get() != nullptr;
        },
        3000, false))
        << ::testing::PrintToString(m_Assets->Lines());
    // The head's colour around the blue eyes, from the pictures the host served.
    const DRE_Texture* composed = instance->m_Texture.Get();
    ASSERT_NE(composed, nullptr);
    const PIG_Bitmap32& level = *composed->Texture_GetChain(0)->MipMapChain_GetLevel(0)->m_Bitmap;
    const auto pixel = [&](int32_t x, int32_t y) { return level.Bitmap_At(x, level.Bitmap_GetHeight() - 1 - y); };
    const PIG_Color::BGRA_U8 eye = pixel(128, 128), cheek = pixel(121, 121);
    EXPECT_EQ(std::vector<int>({eye.r, eye.g, eye.b, eye.a}), std::vector<int>({0, 0, 255, 255}));
    EXPECT_EQ(std::vector<int>({cheek.r, cheek.g, cheek.b, cheek.a}), std::vector<int>({221, 183, 119, 255}));
    face->Face_ReleaseInstance(u"face-7-o-256");

    // The skin variations were copied into the texture folder, where the skin texture is loaded.
    std::u16string skinName(m_Assets->Loader()->AssetLoader_GetLocalFolder(SGA_Asset::KIND_TEXTURE).StringMemory_GetText());
    skinName += u"skin-01.png";
    SGA_Asset* texture = LoadAsset(SGA_Asset::KIND_TEXTURE, skinName.c_str(), SGA_Asset::REQUEST_LOCAL_FILE);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded) << Narrow(skinName);

    // An avatar of the room bound to a user's data loads the avatar asset its visual data names.
    SGD_User* user = MakeUserData(7);
    SGS_User* anna = MakeAvatar(u"anna");
    ASSERT_NE(anna, nullptr);
    anna->User_SetDataNode(user);
    anna->Visual_SetData(VisualDataOf(user), 2, 0);
    ASSERT_TRUE(LoadFor(anna));
    EXPECT_EQ(anna->User_GetUserId(), 7);
    EXPECT_EQ(anna->Visual_GetCurrentAsset(), asset);
}
