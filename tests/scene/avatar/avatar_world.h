// The avatar tests' world: the visual world's scenes, renderer and asset road, with the avatar,
// face-template and texture kinds served by the loopback host. One avatar asset with a skeleton,
// a slot table, a default face and skin texture variations; its body parts and items; a face
// template with open and closed eyes and a "Head" palette; user data nodes (SGD_User with its
// SGD_Visual) for the avatars of a chat room.
#pragma once

#include "asset/kinds/sga_avatar.h"
#include "asset/kinds/sga_face.h"
#include "asset/kinds/sga_texture.h"
#include "picture/png_test_util.h"
#include "presence/sgd_user.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/visual_world.h"
#include "support/presence_view_stand_in.h"

#include <string>
#include <vector>

// The asset names of the world.
inline constexpr const char16_t* kAvatarAsset = u"avatar-male-01";
inline constexpr const char* kAvatarFaceTemplate = "face-template-boy-02";
// A personal face: skin colour 1 of the "Head" palette, blue eyes of variant 1.
inline constexpr const char* kAvatarFaceText =
    "face-template-boy-02;e;Head;b;0;cr;221;cg;183;cb;119;ca;255;e;Eyes L;b;1;cr;0;cg;0;cb;255;ca;255;"
    "e;Eyes R;b;1;cr;0;cg;0;cb;255;ca;255";
// The avatar description's default face: skin colour 0.
inline constexpr const char* kAvatarDefaultFace =
    "face-template-boy-02;e;Head;b;0;cr;128;cg;77;cb;51;ca;255;e;Eyes L;b;1;cr;0;cg;128;cb;0;ca;255;"
    "e;Eyes R;b;1;cr;0;cg;128;cb;0;ca;255";

// The "Head" palette, in order; the skin texture variations "skin-0<i>.png" follow it.
inline const std::vector<PIG_Color::BGRA_U8>& AvatarSkinColours()
{
    static const std::vector<PIG_Color::BGRA_U8> colours = {
        {51, 77, 128, 255}, {119, 183, 221, 255}, {30, 40, 60, 255}, {200, 220, 240, 255}};
    return colours;
}

// A PNG of one colour.
inline std::string AvatarPng(int32_t w, int32_t h, PIG_Color::BGRA_U8 colour)
{
    std::vector<PIG_Color::BGRA_U8> pixels(size_t(w) * size_t(h), colour);
    const std::vector<uint8_t> png = EncodePNG(uint32_t(w), uint32_t(h), PNG_FORMAT_BGRA, pixels.data());
    return std::string(png.begin(), png.end());
}

// The skeleton of the avatar: root, spine 0.8 up, head 0.8 further up.
inline std::string AvatarSkeleton()
{
    return VisualSkeleton({{"root", {0.0f, 0.0f, 0.0f}}, {"spine", {0.0f, 0.0f, 0.8f}}, {"head", {0.0f, 0.0f, 0.8f}}});
}

// The avatar's slot table: base parts "head-01" and "body-01", the "equip" item "shoes-01", and the
// slots "hair", "nose" (0.1 before and 0.05 over the head bone), "hat" and "coat".
inline std::string AvatarSlotTable()
{
    const std::string head = "bone = \"head\"\n";
    return VisualSlot(0, "head", "rc", "0, 0, 0", head + "asset = \"head-01\"\n") +
           VisualSlot(1, "hair", "rc", "0, 0, 0.1", head) + VisualSlot(2, "body", "rp", "0, 0, 0", "asset = \"body-01\"\n") +
           VisualSlot(3, "nose", "rc", "0, 0.1, 0.05", head) + VisualSlot(4, "hat", "rc", "0, 0, 0.2", head) +
           VisualSlot(5, "coat", "rp", "0, 0, 0") + VisualSlot(6, "shoes", "rp", "0, 0, 0", "equip = \"shoes-01\"\n");
}

// The avatar's description: its default face, the special texture "skin" with one variation per
// palette colour, and default animations ("default" for any body, "walk" for the male body).
inline std::string AvatarDescription()
{
    std::string text = "[face]\n{\ndefault = \"" + std::string(kAvatarDefaultFace) +
                       "\"\n}\n[specialtexture]\n{\nskin = \"skin.png\"\n}\n[texturevariation]\n{\n";
    for (size_t i = 0; i < AvatarSkinColours().size(); ++i)
        text += "skin" + std::to_string(i) + " = \"skin-0" + std::to_string(i) + ".png\"\n";
    return text + "}\n[animation]\n{\ndefault = \"avatar-idle\"\n}\n[animation-m]\n{\nwalk = \"avatar-walk-m\"\n}\n";
}

inline VisualFiles AvatarFiles()
{
    VisualFiles files = {{"m.msh", mesh_builders::MeshText()},
                         {"m.brb", AvatarSkeleton()},
                         {"m.slt", AvatarSlotTable()},
                         {"m.vis", AvatarDescription()}};
    for (size_t i = 0; i < AvatarSkinColours().size(); ++i)
        files.push_back({"skin-0" + std::to_string(i) + ".png", AvatarPng(4, 4, AvatarSkinColours()[i])});
    return files;
}

// The parts and items: name and description (empty: none).
inline std::vector<std::pair<std::string, std::string>> AvatarItems()
{
    return {{"head-01", "[specialtexture]\n{\nface = \"face.png\"\nskin = \"skin.png\"\n}\n"},
            {"body-01", "[specialtexture]\n{\nskin = \"skin.png\"\n}\n"},
            {"hair-01", ""},
            {"hair-02", ""},
            {"hat-01", "[coveredslots]\n{\nslot0 = \"hair\"\n}\n"},
            {"coat-01", "[coveredslots]\n{\nslot0 = \"body\"\n}\n"},
            {"shoes-01", ""}};
}

// The face template: "Head" with its palette, "Eyes L" and "Eyes R" with the views open (0, 1) and
// closed (2); every element coloured by "cr", "cg", "cb" and "ca". A face shows a 16 by 16 head
// square at its centre with the 8 by 8 eyes over its middle.
inline std::string AvatarFaceTemplateText()
{
    std::string states;
    int32_t s = 0;
    for (const char* state : {"cr", "cg", "cb", "ca"})
        states += "[State" + std::to_string(s++) + "]\n{\nName = \"" + state + "\"\nMax = 1\nNumOfSteps = 256\n}\n";
    const auto element = [&](int index, const std::string& name, const std::string& views, const std::string& extra)
    { return "[Element" + std::to_string(index) + "]\n{\nName = \"" + name + "\"\n[View]\n{\n" + views + "}\n" + extra + states + "}\n"; };
    std::string palette = "[Color]\n{\nX = 4\nY = 1\nSampling = \"point\"\n";
    for (size_t i = 0; i < AvatarSkinColours().size(); ++i)
    {
        const PIG_Color::BGRA_U8& c = AvatarSkinColours()[i];
        char line[96];
        std::snprintf(line, sizeof line, "C%zu = %.6f,%.6f,%.6f,1.0\n", i, c.r / 255.0, c.g / 255.0, c.b / 255.0);
        palette += line;
    }
    palette += "}\n";
    const std::string eyeViews = "B0 = \"eye.png\"\nB1 = \"eye.png\"\nB2 = \"lid.png\"\n";
    const std::string closed = "[Derivate]\n{\nD0 = \"closed\"\nV0 = 2\n}\n";
    return "[FaceTemplate]\n{\nLogo = \"logo.png\"\n" + element(0, "Head", "B0 = \"head.png\"\n", palette) +
           element(1, "Eyes L", eyeViews, closed) + element(2, "Eyes R", eyeViews, closed) + "}\n";
}

// The template's pictures: a white head, white eyes, grey lids.
inline VisualFiles AvatarFacePictures()
{
    return {{"logo.png", AvatarPng(4, 4, {255, 255, 255, 255})},
            {"head.png", AvatarPng(16, 16, {255, 255, 255, 255})},
            {"eye.png", AvatarPng(8, 8, {255, 255, 255, 255})},
            {"lid.png", AvatarPng(8, 8, {128, 128, 128, 255})}};
}

class AvatarWorld : public VisualWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(VisualWorld::SetUp());
        m_Assets->UseKind(u"SGA_Avatar", u"avatar", SGA_Asset::KIND_AVATAR, m_Server.url("/avatar/"));
        m_Assets->UseKind(u"SGA_Face", u"face", SGA_Asset::KIND_FACE, m_Server.url("/face/"));
        m_Assets->UseKind(u"SGA_Texture", u"texture", SGA_Asset::KIND_TEXTURE, m_Server.url("/tex/"));
        m_Assets->ServeAnimations(m_Server);
        ServeAvatarWorld();
    }
    void TearDown() override
    {
        for (SGS_User* user : m_Avatars) m_Trace.m_Watches.erase(user);
        m_Avatars.clear();
        VisualWorld::TearDown();
    }

    // Serves the avatar, its parts and items, the face template with its pictures and the avatar's
    // default animations.
    void ServeAvatarWorld()
    {
        const std::string avatar(kAvatarAsset, kAvatarAsset + std::char_traits<char16_t>::length(kAvatarAsset));
        ServeAvatar(avatar, AvatarFiles());
        for (const auto& [name, description] : AvatarItems()) ServePlain(name, description);
        ServeFaceTemplate(kAvatarFaceTemplate, AvatarFaceTemplateText(), AvatarFacePictures());
        for (const char* animation : {"avatar-idle", "avatar-walk-m"}) ServeAnimation(animation);
    }
    // The animation "<name>" as the default animations request it (".pakc") and by its archive name;
    // without a text the root rises 0.1 over a second in the first and moves 1 along x in the second.
    void ServeAnimation(const std::string& name, const std::string& text = "")
    {
        VisualServeAnimation(m_Server, name, text.empty() ? VisualAnimationText() : text);
        const std::string rise =
            "[Animation]\n{\n[B0]\n{\nN = \"root\"\n[SV0]\n{\nT = 0.0\nP = 0.0,0.0,0.0\n}\n[SV1]\n{\n"
            "T = 1.0\nP = 0.0,0.0,0.1\n}\n}\n}\n";
        VisualFiles files;
        for (const auto& [file, bytes] : VisualAnimationFiles(name, text.empty() ? rise : text))
            files.push_back({file, bytes});
        m_Server.serveFile("/anim/" + name + ".pakc", VisualPackBytes(name, files));
    }
    // Serves the avatar asset "<name>.pakc" from the avatar kind's host folder.
    void ServeAvatar(const std::string& name, const VisualFiles& files)
    {
        m_Server.serveFile("/avatar/dds/" + name + ".pakc", VisualPackBytes(name, files));
    }
    // A face template "<name>.pakc" with "template.des" and its pictures from the face kind's host
    // folder; the pictures also where the face's file requests look for them (the internal path
    // followed by the face kind's local folder).
    void ServeFaceTemplate(const std::string& name, const std::string& text, const VisualFiles& pictures)
    {
        VisualFiles files = {{"template.des", text}};
        const MOS_StringT<24, 1>& local = m_Assets->Loader()->AssetLoader_GetLocalFolder(SGA_Asset::KIND_FACE);
        const std::string folder =
            "/int/" + Narrow(std::u16string(local.StringMemory_GetText(), size_t(local.StringMemory_GetLength()))) +
            name + "/";
        for (const auto& [file, bytes] : pictures)
        {
            files.push_back({file, bytes});
            m_Server.serveFile(folder + file, bytes);
        }
        m_Server.serveFile("/face/" + name + ".pakc", VisualPackBytes(name, files));
    }

    // A user of the id with its visual data naming the avatar asset; the nodes live until tear-down.
    SGD_User* MakeUserData(int32_t id, const char16_t* asset = kAvatarAsset)
    {
        auto* user = static_cast<SGD_User*>(m_Factory.Node_Create(u"SGD_User", u"user", 0));
        user->m_UserId = id;
        user->m_PresenceState = 1;
        auto* visual = static_cast<SGD_Visual*>(m_Factory.Node_Create(u"SGD_Visual", u"visual", 0));
        visual->m_AssetName = MOS_StringTemp(asset);
        visual->m_OwnerId = id;
        user->Node_ChildAttach(visual);
        m_DataNodes.push_back(user);
        return user;
    }
    static SGD_Visual* VisualDataOf(SGD_User* user)
    {
        return static_cast<SGD_Visual*>(user->Node_GetChild(u"visual", 0));
    }
    // An avatar member of the scene, watched by the trace under its name.
    SGS_User* MakeAvatar(const char16_t* name, SGS_Scene* scene = nullptr)
    {
        if (!scene) scene = m_Scene;
        auto* user = static_cast<SGS_User*>(scene->Scene_CreateMember(u"SGS_User", name, scene->Scene_GetMemberNode()));
        if (user)
        {
            m_Trace.Add(user, std::string(name, name + std::char_traits<char16_t>::length(name)));
            m_Avatars.push_back(user);
        }
        return user;
    }
    // The own user's id as the presence controller answers it (-1: none).
    void SetOwnUserId(int32_t id)
    {
        TST_GetPresenceView().ownUserId = [id](int32_t& out) -> int32_t
        {
            out = id;
            return id >= 0 ? 1 : 0;
        };
    }

    // Requests an asset of the kind through the controller and frames until it is final.
    SGA_Asset* LoadAsset(int32_t kind, const char16_t* name, uint32_t flags = 0)
    {
        SGA_Asset* asset = m_Assets->Controller()->AssetController_RequestAsset(kind, MOS_StringTemp(name), flags, 1);
        if (!asset) return nullptr;
        FrameUntil(
            [&]
            {
                const int32_t s = asset->m_State.m_Value;
                return s == SGA_Asset::ASSET_STATE::loaded || s == SGA_Asset::ASSET_STATE::corrupted ||
                       s == SGA_Asset::ASSET_STATE::canceled;
            },
            3000, false);
        return asset;
    }

    // An avatar of the room started for the user's data: in room, no label index, no label.
    SGS_User* StartAvatar(const char16_t* name, SGD_User* user)
    {
        SGS_User* avatar = MakeAvatar(name);
        if (avatar) avatar->User_Start(VisualDataOf(user), user, 1, -1, 0, 0);
        return avatar;
    }

    std::vector<SGS_User*> m_Avatars;
};
