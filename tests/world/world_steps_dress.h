// The world test's "dress" steps: a shop link tries the world's hat on the preview avatar, a Print
// Screen shows it there on the avatar while alice's own avatar stays without it. Included by
// world_client_test.cpp after its picture helpers, inside its namespace: the headers below are
// included there first.
#pragma once

#include "applets/root/sgx_preview.h"
#include "presence/sgd_object_template.h"
#include "world_second_start.h"
#include "web/net_web_browser_cef.h"
#include "world/world_browser_host.h"
#include "web/net_web_browser_cef_instance.h"
#include "web/sgs_maxi_browser.h"

#include <functional>
#include <map>
#include <sstream>
#include <set>

namespace worlddress
{
// One turn of the main loop: the window messages, then a frame.
inline void Frame()
{
    port::desktop::Message message;
    while (port::desktop::PeekMessage(message))
    {
        port::desktop::TranslateMessage(message);
        port::desktop::DispatchMessage(message);
    }
    APP_RunPhase(APP_PHASE_FRAME);
}

template <class F> bool Until(F&& done, int seconds = 60)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (done()) return true;
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// What the presence data holds of an item template, for a failure's message.
inline std::string TemplateState(int32_t id)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_ObjectTemplate* t = presence ? presence->Presence_GetObjectTemplate(1, id) : nullptr;
    if (!t) return "template " + std::to_string(id) + " not held";
    return "template " + std::to_string(t->m_TemplateId) + " type " + std::to_string(t->m_TemplateType) + " asset " +
           Narrow(t->m_AssetName) + " slots " + Narrow(t->m_SlotNames) + " atid " + std::to_string(t->m_AvatarTemplateId) +
           " acg " + std::to_string(t->m_Acg) + " ts " + std::to_string(t->m_AvailableFrom) + " available " +
           std::to_string(SGX_Preview::Preview_IsAvailable(*t));
}

inline std::set<std::string> Pictures(const std::string& folder)
{
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".png") out.insert(entry.path().string());
    return out;
}

// 1 when a pixel of a region of the first mask lies within the distance of a pixel of the second.
inline bool Touching(const ShotPicture& shot, const std::vector<int32_t>& a, const std::vector<int32_t>& b,
                     int32_t distance)
{
    for (int32_t y = 0; y < shot.height; ++y)
        for (int32_t x = 0; x < shot.width; ++x)
        {
            if (a[size_t(y) * size_t(shot.width) + size_t(x)] < 0) continue;
            for (int32_t dy = -distance; dy <= distance; ++dy)
                for (int32_t dx = -distance; dx <= distance; ++dx)
                {
                    const int32_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= shot.width || ny >= shot.height) continue;
                    if (b[size_t(ny) * size_t(shot.width) + size_t(nx)] >= 0) return true;
                }
        }
    return false;
}
} // namespace worlddress

// The hat's template id in the world's shop.
inline constexpr int32_t kWorldHatTemplate = 30;

inline void WorldDressSteps(SGB_ApplicationController* controller, WorldRun& world, const std::string& home,
                            const std::function<std::string()>& logText)
{
    using worlddress::Until;
    SGX_AppletController* applets = controller->ApplicationController_GetAppletController();
    ASSERT_NE(applets, nullptr);
    SGX_Tarvo* root = applets->AppletController_GetTarvoApplet();
    ASSERT_NE(root, nullptr);

    // A shop link, handed over by a second start of the program: the preview applet opens as the
    // active applet, asks the world for the hat's template and puts the hat on the preview avatar only.
    ASSERT_NO_FATAL_FAILURE(WorldSecondStart("tarvo:TryItem(" + std::to_string(kWorldHatTemplate) + ")",
                                             home + "/second-tryitem.err", worlddress::Frame));
    SGX_Preview* preview = nullptr;
    ASSERT_TRUE(Until(
        [&]
        {
            preview = root->Tarvo_GetPreview();
            return preview && root->Tarvo_GetActiveApplet()->ActiveApplet_GetActiveApplet() == preview;
        }))
        << logText();
    EXPECT_NE(Narrow(preview->Node_GetName()).find("previewapplet"), std::string::npos);
    EXPECT_TRUE(Until([&] { return world.Log().find("itti " + std::to_string(kWorldHatTemplate)) != std::string::npos; }))
        << world.Log();
    ASSERT_TRUE(Until(
        [&]
        {
            SGD_Visual* copy = preview->Preview_GetUserVisual();
            return copy && Narrow(copy->Visual_GetAttachmentAsset(MOS_StringTemp(u"hat"))) == "worldhat";
        }))
        << worlddress::TemplateState(kWorldHatTemplate) << " queue " << preview->Preview_GetOutfitQueue().size()
        << " copy " << (preview->Preview_GetUserVisual() != nullptr) << "\n"
        << logText();
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    ASSERT_NE(presence, nullptr);
    ASSERT_NE(presence->Presence_GetAvatarVisual(17), nullptr);
    EXPECT_EQ(presence->Presence_GetAvatarVisual(17)->Visual_GetAttachment(MOS_StringTemp(u"hat")), nullptr);
    SGS_User* avatar = preview->Preview_GetAvatar();
    ASSERT_NE(avatar, nullptr);
    ASSERT_TRUE(Until([&] { return avatar->User_CanBeRendered() != 0; })) << logText();
    EXPECT_TRUE(Until([&] { return world.Log().find("GET /visual/dds/worldhat.pakc") != std::string::npos; }))
        << world.Log();
    // The hat's depot loads and the avatar is drawn with it.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < settle) worlddress::Frame();

    // Print Screen through SDL: the preview's shot, read back, shows the hat's colour on the avatar,
    // touching its skin.
    SGS_Scene* scene = preview->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    const std::string folder = home + "/Pictures/Tarvoland";
    const std::set<std::string> before = worlddress::Pictures(folder);
    ShotResult taken;
    EVS_Connect(scene->SceneScreenShotEvent, scene, &taken, taken.m_Handler, &ShotResult::On);
    {
        SDL_Event e{};
        e.type = SDL_KEYUP;
        e.key.windowID = OS_WIN32_GetMainWindow();
        e.key.state = SDL_RELEASED;
        e.key.keysym.scancode = SDL_SCANCODE_PRINTSCREEN;
        e.key.keysym.sym = SDLK_PRINTSCREEN;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    for (int i = 0; i < 6000 && taken.m_Result == -1; ++i)
    {
        worlddress::Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    taken.m_Handler.Handler_DisconnectAll();
    ASSERT_EQ(taken.m_Result, 1) << "no shot of the preview\n" << logText();
    std::string shotPath;
    ASSERT_TRUE(Until(
        [&]
        {
            for (const std::string& path : worlddress::Pictures(folder))
                if (!before.count(path)) shotPath = path;
            return !shotPath.empty();
        }));
    ShotPicture shot;
    ASSERT_TRUE(ReadShot(shotPath, shot)) << shotPath;
    std::vector<int32_t> hat, skin;
    // The hat's material is lit (the avatar's skin is not): seen from the side the avatar faces,
    // the viewer's, its colour comes out within 20 of the hat's own.
    constexpr int32_t kHatTolerance = 20;
    EXPECT_GE(ColourRegions(shot, kWorldHatColour, kHatTolerance, hat), 1) << shotPath;
    EXPECT_GE(FigureRegions(shot, skin), 1) << shotPath;
    EXPECT_TRUE(worlddress::Touching(shot, hat, skin, 2)) << shotPath;
}

// A menu link handed over by a second start of the program: the world's furniture shop opens in the
// large browser panel with the login keys appended; the world's log shows the request (its keys
// masked) and the client's log holds none of the keys' values. The browser host of the sign-in test
// ended with it; this step runs one of its own.
inline void WorldShopMenuStep(SGB_ApplicationController* controller, WorldRun& world, const std::string& home,
                              const std::function<std::string()>& logText)
{
    SGX_AppletController* applets = controller->ApplicationController_GetAppletController();
    ASSERT_NE(applets, nullptr);
    SGX_Tarvo* root = applets->AppletController_GetTarvoApplet();
    ASSERT_NE(root, nullptr);
    SGS_Scene* scene = root->Applet_GetScene();
    ASSERT_NE(scene, nullptr);

    // The welcome page's panel was opened while this process ran no browser host: it has no browser.
    scene->Scene_DeleteMembersOfClass<SGS_MaxiBrowser>();
    worlddress::Frame();
    WorldBrowserHost browserHost;
    ASSERT_TRUE(browserHost.Start()) << logText();
    const auto frame = []
    {
        worlddress::Frame();
        NET_DoBrowserMessageLoopWork();
    };
    const auto until = [&](auto&& done, int seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end)
        {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };

    ASSERT_NO_FATAL_FAILURE(WorldSecondStart("tarvo:ShowMenu(Items)", home + "/second-showmenu.err", frame));
    SGS_MaxiBrowser* panel = nullptr;
    ASSERT_TRUE(until([&] { return (panel = scene->FindMember<SGS_MaxiBrowser>(MOS_StringTemp(u"1"))) != nullptr; }, 30))
        << logText();
    NET_WebBrowserCef* browser = panel->WebBrowser_GetBrowser();
    ASSERT_NE(browser, nullptr) << logText();
    const std::string request = "GET /en/market/shop?cat=furniture&lu=***&lt=***&ls=***&lm=***";
    ASSERT_TRUE(until([&] { return world.Log().find(request) != std::string::npos; }, 60))
        << Narrow(browser->GetCurrentURL()) << "\n"
        << world.Log() << "\n"
        << logText();
    // The panel names the page once its load commits, which may come after the request.
    std::string address;
    ASSERT_TRUE(until(
        [&]
        {
            address = Narrow(browser->GetCurrentURL());
            return address.find("/market/shop?cat=furniture&lu=") != std::string::npos;
        },
        60))
        << address;

    // Each key's value as the page was asked with it; the client's log never names one after its key,
    // nor the time or the digest alone.
    std::map<std::string, std::string> keys;
    std::istringstream fields(address.substr(address.find('?') + 1));
    for (std::string field; std::getline(fields, field, '&');)
        if (const size_t eq = field.find('='); eq != std::string::npos) keys[field.substr(0, eq)] = field.substr(eq + 1);
    const std::string log = logText();
    for (const char* key : {"lu", "lt", "ls", "lm"})
    {
        ASSERT_TRUE(keys.count(key)) << key << " in " << address;
        ASSERT_FALSE(keys[key].empty()) << key << " in " << address;
        EXPECT_EQ(log.find(std::string(key) + "=" + keys[key]), std::string::npos) << key;
    }
    EXPECT_EQ(keys["lm"].size(), 32u) << address;
    EXPECT_EQ(log.find(keys["lm"]), std::string::npos);
    EXPECT_EQ(log.find(keys["lt"]), std::string::npos);
    // The panel goes with its browser host.
    scene->Scene_DeleteMembersOfClass<SGS_MaxiBrowser>();
    frame();
}
