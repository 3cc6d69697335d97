// The world test's sign-in through the world's login page, as a user signs in: the page shows in the
// root applet's large panel, a click into each field, the name and password typed through SDL, a
// click on the button; the page hands alice's token to the web login, which logs her in. The step
// runs a browser host of its own and ends it once the panel is gone. Included by
// world_client_test.cpp after its helpers (EventCount, WorldPageProbe), inside its namespace: the
// headers it needs (the asset loader's among them) are included there first.
#pragma once

#include "port/browser/browser_host.h"
#include "web/net_web_browser_cef.h"
#include "world/world_browser_host.h"
#include "web/net_web_browser_cef_instance.h"
#include "web/sgs_maxi_browser.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

// The asset paths are kept for the process, as the program keeps them: a client of an earlier test
// of this program left its world's, which the next client would ask for its version check.
inline void WorldForgetAssetPaths()
{
    SGA_AssetLoader::GetStaticAssetPathExternal() = SGA_AssetLoader::Text();
    SGA_AssetLoader::GetStaticAssetPathInternal() = SGA_AssetLoader::Text();
}

// The sign-in page in the root applet's large panel as the user meets it: shown, drawn and at rest,
// its fields clicked and typed into through SDL. The page reports to the probe the document's start,
// the focused field and a field's length, never a text.
class WorldSignInPage
{
public:
    WorldSignInPage(SGX_Tarvo* root, WorldRun& world, WorldPageProbe& probe, std::function<void()> frame)
        : m_Root(root), m_World(world), m_Probe(probe), m_Frame(std::move(frame))
    {
    }
    ~WorldSignInPage() { m_Probe.m_Handler.Handler_DisconnectAll(); }

    bool Until(const std::function<bool()>& done, int seconds = 30)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end)
        {
            m_Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    // After the version check the page shows in the panel; it is at rest when its canvas has not
    // moved for half a second of the scene's time and the page was asked for.
    void Open(const std::function<std::string()>& logText)
    {
        ASSERT_TRUE(Until([&] { return m_Root->m_MaxiBrowser.Get() != nullptr; }, 60)) << m_World.Log() << logText();
        EXPECT_NE(m_World.Log().find("files/version.des"), std::string::npos) << m_World.Log();
        SGS_MaxiBrowser* panel = m_Root->m_MaxiBrowser.Get();
        ASSERT_NE(panel->Menu_GetWindow(), nullptr);
        m_Canvas = USI_Node_Bitmap::DynamicCast(panel->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"Canvas")));
        ASSERT_NE(m_Canvas, nullptr);
        SGS_Scene* scene = m_Root->Applet_GetScene();
        ASSERT_NE(scene, nullptr);
        MAT_CoordinateSystem placed;
        float since = 0.0f;
        ASSERT_TRUE(Until(
            [&]
            {
                if (!m_Canvas->SourceBitmap) return false;
                m_Canvas->GetWorldTransform(placed);
                if (placed.origin.x != m_At.x || placed.origin.y != m_At.y) since = scene->Scene_GetTime();
                m_At = {placed.origin.x, placed.origin.y};
                return scene->Scene_GetTime() - since > 0.5f && m_World.Log().find("GET /login?") != std::string::npos;
            },
            // The browser's first paint of the page can take long on a loaded machine.
            90))
            << m_World.Log() << logText();
        m_Browser = panel->WebBrowser_GetBrowser();
        ASSERT_NE(m_Browser, nullptr);
        EVS_Connect(m_Browser->CallbackWebToClient, static_cast<SGS_SceneWebView*>(m_Browser), &m_Probe,
                    m_Probe.m_Handler, &WorldPageProbe::On);
    }

    // A point of the page in the main window: the canvas shows the page one to one about its centre.
    void Click(const WorldBox& box)
    {
        const int32_t x = int32_t(m_At.x) - m_Canvas->SourceSize.x / 2 + box.left + box.width / 2;
        const int32_t y = int32_t(m_At.y) - m_Canvas->SourceSize.y / 2 + box.top + box.height / 2;
        for (Uint32 type : {Uint32(SDL_MOUSEMOTION), Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)})
        {
            SDL_Event e = TstSdlPointerEvent(type, SDL_BUTTON_LEFT, x, y, 0);
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            for (int i = 0; i < 4; ++i) m_Frame();
        }
    }
    void Type(const std::string& text)
    {
        for (char c : text)
        {
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            e.text.windowID = OS_WIN32_GetMainWindow();
            e.text.text[0] = c;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            m_Frame();
        }
    }
    // The page's input arrives later than the window's: the test waits for the page to report it.
    bool Reported(const std::string& line)
    {
        return Until([&] { return std::find(m_Probe.m_Lines.begin(), m_Probe.m_Lines.end(), line) != m_Probe.m_Lines.end(); });
    }
    // The page shows the form ("form") or the form with its refusal line ("line").
    bool Shows(const char* kind)
    {
        m_Probe.m_Lines.clear();
        return Until(
            [&]
            {
                static_cast<NET_WebBrowserCef5414*>(m_Browser)->GetPortView()->RunScript(
                    "if (!window.__probe) { window.__probe = 1;"
                    " document.addEventListener('focusin', e => qxClient.w2c('probe', 'focus ' + e.target.id));"
                    " document.addEventListener('input', e => qxClient.w2c('probe', e.target.id + ' ' +"
                    " e.target.value.length)); }"
                    "qxClient.w2c('probe', document.getElementById('line') ? 'line' : 'form')",
                    "");
                for (int i = 0; i < 10; ++i) m_Frame();
                return std::find(m_Probe.m_Lines.begin(), m_Probe.m_Lines.end(), kind) != m_Probe.m_Lines.end();
            });
    }
    void SignIn(const std::string& user, const std::string& password)
    {
        Click(kWorldSignInLayout.user);
        ASSERT_TRUE(Reported("focus user"));
        Type(user);
        ASSERT_TRUE(Reported("user " + std::to_string(user.size())));
        Click(kWorldSignInLayout.password);
        ASSERT_TRUE(Reported("focus password"));
        Type(password);
        ASSERT_TRUE(Reported("password " + std::to_string(password.size())));
        Click(kWorldSignInLayout.button);
    }

private:
    SGX_Tarvo* m_Root;
    WorldRun& m_World;
    WorldPageProbe& m_Probe;
    std::function<void()> m_Frame;
    USI_Node_Bitmap* m_Canvas = nullptr;
    NET_WebBrowserCef* m_Browser = nullptr;
    MAT_Vector2 m_At{-1.0f, -1.0f};
};

inline void WorldSignInThroughPage(SGB_ApplicationController* controller, WorldRun& world,
                                   const std::function<std::string()>& logText)
{
    WorldBrowserHost browserHost;
    ASSERT_TRUE(browserHost.Start()) << logText();

    SGP_PresenceController* presence = controller->ApplicationController_GetPresenceController();
    ASSERT_NE(presence, nullptr);
    SGX_AppletController* applets = controller->ApplicationController_GetAppletController();
    ASSERT_NE(applets, nullptr);
    SGX_Tarvo* root = applets->AppletController_GetTarvoApplet();
    ASSERT_NE(root, nullptr);
    // Test set-up that no user step stands for: the root applet is activated by a call.
    root->Applet_Activate(0, SGX_Applet::ALU_DEFAULT, 0);
    EventCount loggedIn;
    EVS_Connect(presence->LoginCompleted, presence, &loggedIn, loggedIn.m_Handler, &EventCount::On);

    WorldPageProbe probe;
    WorldSignInPage page(root, world, probe,
                         []
                         {
                             port::desktop::Message message;
                             while (port::desktop::PeekMessage(message))
                             {
                                 port::desktop::TranslateMessage(message);
                                 port::desktop::DispatchMessage(message);
                             }
                             APP_RunPhase(APP_PHASE_FRAME);
                             NET_DoBrowserMessageLoopWork();
                         });
    ASSERT_NO_FATAL_FAILURE(page.Open(logText));
    ASSERT_TRUE(page.Shows("form"));
    ASSERT_NO_FATAL_FAILURE(page.SignIn("alice", "looking-glass"));
    ASSERT_TRUE(page.Until([&] { return loggedIn.m_Count > 0; })) << world.Log() << logText();
    EXPECT_NE(world.Log().find("sign-in of alice accepted"), std::string::npos) << world.Log();

    // The login completion slides the panel out and deletes it; the host ends after it.
    probe.m_Handler.Handler_DisconnectAll();
    EXPECT_TRUE(page.Until([&] { return root->m_MaxiBrowser.Get() == nullptr && root->Tarvo_GetMainMenu(); }))
        << logText();
    loggedIn.m_Handler.Handler_DisconnectAll();
    page.Until([] { return NET_WebBrowserCef_OpenBrowserCount == 0; }, 10);
}
