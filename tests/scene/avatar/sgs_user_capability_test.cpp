// A whole avatar of a chat room prepared on its own ticks from what the loopback host serves: body,
// face template, skin texture set, hair and hat. Its faces are composed and put on the head, the
// blink swaps them on the scene clock, the hat hides the hair and every slot reports settled. The
// textures' pixels are read back from the device.
#include "scene/avatar/avatar_world.h"

#include "asset/kinds/sga_texture.h"
#include "asset/kinds/sga_vis_file.h"
#include "base/mat_rng_uniform.h"
#include "platform/app_memorys.h"
#include "render/dre_substitution.h"
#include "render/dre_texture.h"
#include "render/dx11_texture.h"
#include "render/material/drawn_substitute.h"

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
using CapabilityText = MOS_StringT<24, 1>;

std::string CapabilityNarrow(const CapabilityText& text)
{
    return Narrow(std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())));
}

// Records the avatar's AttachmentEvent: the visual reported and whether every slot was settled.
class TST_CapabilityAttachments : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_CapabilityAttachments, "TST_CapabilityAttachments", RTTI_Node)

public:
    struct Entry
    {
        SGS_Visual* visual;
        int32_t event;
        int32_t allSettled;
    };
    void OnEvent(const EVS_RecordT<SGS_Visual*, SGA_Asset::ASSET_EVENT, int32_t>& r)
    {
        m_Entries.push_back({r.Arg<0>(), int32_t(r.Arg<1>()), r.Arg<2>()});
    }
    bool Reported(SGS_Visual* visual) const
    {
        for (const Entry& e : m_Entries)
            if (e.visual == visual) return true;
        return false;
    }

    EVS_HandlerTemplate<TST_CapabilityAttachments> m_Handler;
    std::vector<Entry> m_Entries;
};

// The texture a visual's render visual shows for the target of its special texture.
DRE_Texture* CapabilityShown(SGS_Visual* visual, int32_t special)
{
    SGA_Visual* asset = visual ? visual->Visual_GetCurrentAsset() : nullptr;
    const SGA_VisFile* file = asset ? asset->Visual_GetVisFile() : nullptr;
    REN_Visual* render = visual ? visual->Visual_GetRenderVisual() : nullptr;
    if (!file || !file->m_SpecialTextures || !render || !render->Visual_GetSubstitution(0)) return nullptr;
    return DrawnSubstitute(render->Visual_GetSubstitution(0),
                           (*file->m_SpecialTextures)[size_t(special)].m_Name);
}

bool CapabilityHidden(SGS_Visual* v)
{
    const uint32_t flags = v->Visual_GetFlags();
    if (flags & SGS_Visual::VF_HIDE_PENDING) return true;
    if (flags & SGS_Visual::VF_SHOW_PENDING) return false;
    return v->Member_GetVisibility() < 0.5f;
}

using CapabilityRgba = std::array<int, 4>;

CapabilityRgba CapabilityRgbaOf(PIG_Color::BGRA_U8 c)
{
    return {c.r, c.g, c.b, c.a};
}
} // namespace

class AvatarCapability : public AvatarWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AvatarWorld::SetUp());
        APP_MemoryS::MemoryS_SetMemoryPressureAnswer(0);
    }
    void TearDown() override
    {
        APP_MemoryS::MemoryS_SetMemoryPressureAnswer(-1);
        AvatarWorld::TearDown();
    }

    // One tick of the client: the face executor's beat, the loader's beats and a scene step. An
    // avatar at rest stays simulated through its behaviour manager; without one the test keeps the
    // avatars on the scene's simulated list.
    void Tick()
    {
        for (SGS_User* avatar : m_Avatars) m_Scene->Scene_SetSimulated(avatar, 1);
        m_Assets->Loader()->RTTI_HeartBeatHandler(0, 0, 15, 0.0f, 0.0f);
        Frame(false);
    }
    template <class F> bool TickUntil(F done, int limit)
    {
        for (int i = 0; i < limit; ++i)
        {
            if (done()) return true;
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // The pixels of a texture as the device holds them, its last row first.
    PIG_Bitmap32 DevicePixels(DRE_Texture* texture)
    {
        PIG_Bitmap32 out;
        auto* device = dynamic_cast<DX11_Texture*>(texture);
        EXPECT_NE(device, nullptr);
        if (!device) return out;
        EXPECT_EQ(device->Texture_HasView(), 1);
        if (!device->m_Texture) return out;
        const int32_t format = device->m_Format;
        EXPECT_TRUE(format == int32_t(port::gpu::Format::B8G8R8A8_UNORM) ||
                    format == int32_t(port::gpu::Format::R8G8B8A8_UNORM))
            << format;
        const PIG_Point size = device->m_Size;
        EXPECT_EQ(m_Device->Device_ReadTextureRows(
                      device->m_Texture.get(), 0, size.y - 1, size.x, size.y,
                      format == int32_t(port::gpu::Format::R8G8B8A8_UNORM) ? 1 : 0, &out),
                  1);
        return out;
    }
    static CapabilityRgba Pixel(const PIG_Bitmap32& bitmap, int32_t x, int32_t y)
    {
        if (x >= bitmap.Bitmap_GetWidth() || y >= bitmap.Bitmap_GetHeight()) return {-1, -1, -1, -1};
        return CapabilityRgbaOf(bitmap.Bitmap_At(x, y));
    }
};

TEST_F(AvatarCapability, AnAvatarFromTheHostPreparesItselfInARoom)
{
    // Every step but the behaviour's: the avatar is prepared, but not drawn yet.
    constexpr uint32_t kPrepared = SGS_User::UF_STEPS & ~uint32_t(SGS_User::UF_BEHAVIOR_SEEN);
    MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Seed(59);

    // The own user's avatar is in the room, so other avatars activate once they can be rendered.
    SetOwnUserId(3);
    SGD_User* own = MakeUserData(3);
    VisualDataOf(own)->m_FaceText = MOS_StringTemp(CapabilityText(kAvatarFaceText));
    SGS_User* me = StartAvatar(u"me", own);
    ASSERT_NE(me, nullptr);
    me->Body_SetPosition({-3.0f, 0.0f, 0.0f}, 0);

    SGD_User* user = MakeUserData(7);
    SGD_Visual* data = VisualDataOf(user);
    data->m_FaceText = MOS_StringTemp(CapabilityText(kAvatarFaceText));
    data->Visual_SetAttachment(u"hair", 21, u"", u"", u"hair-01");
    data->Visual_SetAttachment(u"hat", 22, u"", u"", u"hat-01");
    SGS_User* anna = MakeAvatar(u"anna");
    ASSERT_NE(anna, nullptr);
    TST_CapabilityAttachments attachments;
    EVS_Connect(anna->AttachmentEvent, anna, &attachments, attachments.m_Handler,
                &TST_CapabilityAttachments::OnEvent);
    anna->User_Start(data, user, 1, -1, 0, 0);
    anna->Body_SetPosition({3.0f, 0.0f, 0.0f}, 0);
    ASSERT_EQ(m_Scene->Scene_GetLocalUser(), me);

    // Before its activation the avatar asks for no personal face.
    SGS_Face* open = anna->User_GetFace(0);
    SGS_Face* closed = anna->User_GetFace(1);
    ASSERT_NE(open, nullptr);
    ASSERT_NE(closed, nullptr);
    const auto personal = [](SGS_Face* face)
    {
        return CapabilityNarrow(face->Face_GetPending().m_TextureName).rfind("face-7-", 0) == 0 ||
               CapabilityNarrow(face->Face_GetTextureName()).rfind("face-7-", 0) == 0;
    };
    bool personalEarly = false;
    ASSERT_TRUE(TickUntil(
        [&]
        {
            const bool activated = (anna->User_GetUserFlags() & SGS_User::UF_ACTIVATED) != 0;
            if (!activated && (personal(open) || personal(closed))) personalEarly = true;
            return activated;
        },
        3000))
        << ::testing::PrintToString(m_Assets->Lines());
    EXPECT_FALSE(personalEarly);

    // Prepared over its own ticks: the slots settled with hair and hat worn.
    SGS_Slots& slots = anna->User_GetSlots();
    const auto worn = [&](const char16_t* slot) -> SGS_Visual*
    {
        SGS_Slot* s = slots.Slots_FindSlot(MOS_StringTemp(slot));
        return s ? s->Slot_GetVisual(SGS_Slot::SV_WORN) : nullptr;
    };
    ASSERT_TRUE(TickUntil(
        [&]
        {
            return (anna->User_GetUserFlags() & kPrepared) == kPrepared && slots.Slots_IsSettled() &&
                   worn(u"hair") && worn(u"hat");
        },
        3000))
        << std::hex << anna->User_GetUserFlags() << " " << ::testing::PrintToString(m_Assets->Lines());
    const uint32_t flags = anna->User_GetUserFlags();
    EXPECT_TRUE(flags & SGS_User::UF_PREPARED_ONCE);
    EXPECT_FALSE(flags & SGS_User::UF_BEHAVIOR_SEEN);
    EXPECT_FALSE(flags & SGS_User::UF_READY);
    EXPECT_EQ(anna->User_CanBeRendered(), 0);

    // The personal faces, composed for a room.
    EXPECT_EQ(CapabilityNarrow(open->Face_GetTextureName()), "face-7-o-256");
    EXPECT_EQ(CapabilityNarrow(closed->Face_GetTextureName()), "face-7-c-256");
    EXPECT_EQ(open->Face_IsGeneric(), 0);
    DRE_Texture* openTexture = open->Face_GetTexture();
    DRE_Texture* closedTexture = closed->Face_GetTexture();
    ASSERT_NE(openTexture, nullptr);
    ASSERT_NE(closedTexture, nullptr);
    ASSERT_NE(openTexture, closedTexture);

    // On the device: the open face's blue eyes over the skin colour of the face text; the closed
    // face's lids, darkened to black, over the same skin.
    const PIG_Bitmap32 openPixels = DevicePixels(openTexture);
    const PIG_Bitmap32 closedPixels = DevicePixels(closedTexture);
    ASSERT_EQ(openPixels.Bitmap_GetWidth(), 256);
    ASSERT_EQ(closedPixels.Bitmap_GetWidth(), 256);
    const CapabilityRgba skin = CapabilityRgbaOf(AvatarSkinColours()[1]);
    const CapabilityRgba blue = {0, 0, 255, 255};
    const CapabilityRgba lid = {0, 0, 0, 255};
    EXPECT_EQ(Pixel(openPixels, 128, 128), blue);
    EXPECT_EQ(Pixel(openPixels, 121, 121), skin);
    EXPECT_EQ(Pixel(closedPixels, 128, 128), lid);
    EXPECT_EQ(Pixel(closedPixels, 121, 121), skin);

    // The head wears the face of the blink's state.
    SGS_Slot* headSlot = slots.Slots_FindSlot(u"head");
    ASSERT_NE(headSlot, nullptr);
    SGS_Visual* head = headSlot->Slot_GetVisual(SGS_Slot::SV_BASE);
    ASSERT_NE(head, nullptr);
    DRE_Texture* shown = CapabilityShown(head, SGA_VisFile::ST_FACE);
    EXPECT_TRUE(shown == openTexture || shown == closedTexture);

    // The skin of the face's colour from the avatar's texture set, on head and body.
    SGA_Texture* skinAsset = anna->User_GetSkinTexture();
    ASSERT_NE(skinAsset, nullptr);
    const std::string skinName = CapabilityNarrow(skinAsset->m_RequestedName);
    EXPECT_EQ(skinName.substr(skinName.size() - std::string("skin-01.png").size()), "skin-01.png");
    SGS_Slot* bodySlot = slots.Slots_FindSlot(u"body");
    ASSERT_NE(bodySlot, nullptr);
    DRE_Texture* skinTexture = CapabilityShown(head, SGA_VisFile::ST_SKIN);
    ASSERT_NE(skinTexture, nullptr);
    EXPECT_EQ(CapabilityShown(bodySlot->Slot_GetVisual(SGS_Slot::SV_BASE), SGA_VisFile::ST_SKIN),
              skinTexture);
    EXPECT_EQ(Pixel(DevicePixels(skinTexture), 1, 1), skin);

    // The hat covers the hair: the hair is worn but hidden, the hat shown.
    SGS_Visual* hair = worn(u"hair");
    SGS_Visual* hat = worn(u"hat");
    EXPECT_EQ(CapabilityNarrow(hair->Visual_GetCurrentAsset()->m_RequestedName), "hair-01");
    EXPECT_EQ(CapabilityNarrow(hat->Visual_GetCurrentAsset()->m_RequestedName), "hat-01");
    EXPECT_TRUE(slots.Slots_FindSlot(u"hair")->Slot_GetFlags() & SGS_Slot::SF_COVERED);
    EXPECT_TRUE(CapabilityHidden(hair));
    EXPECT_FALSE(CapabilityHidden(hat));

    // Every settled slot was reported, the last report with every slot settled.
    ASSERT_FALSE(attachments.m_Entries.empty());
    for (SGS_Visual* v : {head, bodySlot->Slot_GetVisual(SGS_Slot::SV_BASE), hair, hat})
        EXPECT_TRUE(attachments.Reported(v)) << CapabilityNarrow(v->Node_GetName());
    EXPECT_EQ(attachments.m_Entries.back().event, int32_t(SGA_Asset::ASSET_LOADED));
    EXPECT_EQ(attachments.m_Entries.back().allSettled, 1);

    // The blink on the scene clock: the closed face goes on the head for two ticks (0.05 s at 30
    // beats a second), then the open one stays for 3 to 5 seconds.
    const auto onHead = [&] { return CapabilityShown(head, SGA_VisFile::ST_FACE); };
    ASSERT_TRUE(TickUntil([&] { return onHead() == openTexture; }, 10));
    ASSERT_TRUE(TickUntil([&] { return onHead() == closedTexture; }, 6 * 30));
    EXPECT_EQ(Pixel(DevicePixels(onHead()), 128, 128), lid);
    Tick();
    EXPECT_EQ(onHead(), closedTexture);
    Tick();
    EXPECT_EQ(onHead(), openTexture);
    EXPECT_EQ(Pixel(DevicePixels(onHead()), 128, 128), blue);
    int ticksOpen = 0;
    ASSERT_TRUE(TickUntil(
        [&]
        {
            if (onHead() == closedTexture) return true;
            ++ticksOpen;
            return false;
        },
        6 * 30));
    EXPECT_GE(ticksOpen, 3 * 30);
    EXPECT_LE(ticksOpen, 5 * 30 + 1);
    // Still prepared, still waiting for its behaviour.
    EXPECT_EQ(anna->User_GetUserFlags() & kPrepared, kPrepared);
    EXPECT_EQ(anna->User_CanBeRendered(), 0);
}
