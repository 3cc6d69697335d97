// The world test's sign-in through the world's login page, as a user signs in: the page shows in the
// root applet's large panel, a click into each field, the name and password typed through SDL, a
// click on the button; the page hands alice's token to the web login, which logs her in. The step
// runs a browser host of its own and ends it once the panel is gone. Included by
// world_client_test.cpp after its helpers (EventCount, WorldPageProbe), inside its namespace: the
// headers it needs (the asset loader's among them) are included there first.
#pragma once

#include "port/browser/browser_host.h"
#include "web/net_web_browser_cef.h"
#include "web/net_web_browser_cef_instance.h"
#include "web/sgs_maxi_browser.h"

#include <algorithm>
#include <functional>
#include <string>

// The asset paths are kept for the process, as the program keeps them: a client of an earlier test
// of this program left its world's, which the next client would ask for its version check.
inline void WorldForgetAssetPaths()
{
    SGA_AssetLoader::GetStaticAssetPathExternal() = SGA_AssetLoader::Text();
    SGA_AssetLoader::GetStaticAssetPathInternal() = SGA_AssetLoader::Text();
}

inline void WorldSignInThroughPage(SGB_ApplicationController* controller, WorldRun& world,
                                   const std::function<std::string()>& logText)
{
    port::browser::Settings settings = NET_GetBrowserSettings();
    settings.cacheFolder.clear();
    settings.logFile.clear();
    ASSERT_EQ(NET_StartBrowser(settings), 1) << logText();
    struct BrowserEnd
    {
        ~BrowserEnd() { NET_ShutdownBrowser(); }
    } browserEnd;
    const auto frame = []
    {
        port::desktop::Message message;
        while (port::desktop::PeekMessage(message))
        {
            port::desktop::TranslateMessage(message);
            port::desktop::DispatchMessage(message);
        }
        APP_RunPhase(APP_PHASE_FRAME);
        NET_DoBrowserMessageLoopWork();
    };
    const auto until = [&](auto&& done, int seconds = 30)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end)
        {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };

    SGP_PresenceController* presence = controller->ApplicationController_GetPresenceController();
    ASSERT_NE(presence, nullptr);
    SGX_AppletController* applets = controller->ApplicationController_GetAppletController();
    ASSERT_NE(applets, nullptr);
    SGX_Tarvo* root = applets->AppletController_GetTarvoApplet();
    ASSERT_NE(root, nullptr);
    SGS_Scene* scene = root->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    root->Applet_Activate(0, SGX_Applet::ALU_DEFAULT, 0);
    EventCount loggedIn;
    EVS_Connect(presence->LoginCompleted, presence, &loggedIn, loggedIn.m_Handler, &EventCount::On);

    // The version check is answered, then the sign-in page shows in the panel, drawn and at rest.
    ASSERT_TRUE(until([&] { return root->_MaxiBrowser.Get() != nullptr; }, 60)) << world.Log() << logText();
    EXPECT_NE(world.Log().find("files/version.des"), std::string::npos) << world.Log();
    SGS_MaxiBrowser* panel = root->_MaxiBrowser.Get();
    ASSERT_NE(panel->Menu_GetWindow(), nullptr);
    auto* canvas = USI_Node_Bitmap::DynamicCast(panel->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"Canvas")));
    ASSERT_NE(canvas, nullptr);
    MAT_CoordinateSystem placed;
    MAT_Vector2 last{-1.0f, -1.0f};
    float since = 0.0f;
    ASSERT_TRUE(until(
        [&]
        {
            if (!canvas->SourceBitmap) return false;
            canvas->GetWorldTransform(placed);
            if (placed.origin.x != last.x || placed.origin.y != last.y) since = scene->Scene_GetTime();
            last = {placed.origin.x, placed.origin.y};
            return scene->Scene_GetTime() - since > 0.5f && world.Log().find("GET /login?") != std::string::npos;
        },
        90))
        << world.Log() << logText();

    // The canvas shows the page one to one about its centre.
    const auto click = [&](const WorldBox& box)
    {
        const int32_t x = int32_t(last.x) - canvas->SourceSize.x / 2 + box.left + box.width / 2;
        const int32_t y = int32_t(last.y) - canvas->SourceSize.y / 2 + box.top + box.height / 2;
        for (Uint32 type : {Uint32(SDL_MOUSEMOTION), Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)})
        {
            SDL_Event e = TstSdlPointerEvent(type, SDL_BUTTON_LEFT, x, y, 0);
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            for (int i = 0; i < 4; ++i) frame();
        }
    };
    const auto type = [&](const std::string& text)
    {
        for (char c : text)
        {
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            e.text.windowID = OS_WIN32_GetMainWindow();
            e.text.text[0] = c;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            frame();
        }
    };
    // The page reports the focused field and a field's length, never a text.
    NET_WebBrowserCef* browser = panel->WebBrowser_GetBrowser();
    ASSERT_NE(browser, nullptr);
    WorldPageProbe probe;
    EVS_Connect(browser->CallbackWebToClient, static_cast<SGS_SceneWebView*>(browser), &probe, probe.m_Handler,
                &WorldPageProbe::On);
    const auto reported = [&](const std::string& line)
    { return until([&] { return std::find(probe.m_Lines.begin(), probe.m_Lines.end(), line) != probe.m_Lines.end(); }); };
    ASSERT_TRUE(until(
        [&]
        {
            static_cast<NET_WebBrowserCef5414*>(browser)->GetPortView()->RunScript(
                "if (!window.__probe) { window.__probe = 1;"
                " document.addEventListener('focusin', e => qxClient.w2c('probe', 'focus ' + e.target.id));"
                " document.addEventListener('input', e => qxClient.w2c('probe', e.target.id + ' ' +"
                " e.target.value.length)); }"
                "qxClient.w2c('probe', document.getElementById('line') ? 'line' : 'form')",
                "");
            for (int i = 0; i < 10; ++i) frame();
            return std::find(probe.m_Lines.begin(), probe.m_Lines.end(), "form") != probe.m_Lines.end();
        }));

    const std::string user = "alice", password = "looking-glass";
    click(kWorldSignInLayout.user);
    ASSERT_TRUE(reported("focus user"));
    type(user);
    ASSERT_TRUE(reported("user " + std::to_string(user.size())));
    click(kWorldSignInLayout.password);
    ASSERT_TRUE(reported("focus password"));
    type(password);
    ASSERT_TRUE(reported("password " + std::to_string(password.size())));
    click(kWorldSignInLayout.button);
    ASSERT_TRUE(until([&] { return loggedIn.m_Count > 0; })) << world.Log() << logText();
    EXPECT_NE(world.Log().find("sign-in of alice accepted"), std::string::npos) << world.Log();

    // The login completion slides the panel out and deletes it; the host ends after it.
    probe.m_Handler.Handler_DisconnectAll();
    EXPECT_TRUE(until([&] { return root->_MaxiBrowser.Get() == nullptr && root->Tarvo_GetMainMenu(); }))
        << logText();
    loggedIn.m_Handler.Handler_DisconnectAll();
    until([] { return NET_WebBrowserCef_OpenBrowserCount == 0; }, 10);
}
