// Steps of the world test where the world goes away: what the root applet's large panel shows, read
// from the page itself. Included by world_client_test.cpp after its helpers (WorldPageProbe), inside
// its namespace.
#pragma once

#include "web/net_web_browser_cef.h"
#include "web/net_web_browser_cef_instance.h"
#include "web/sgs_maxi_browser.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_message.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// A text of the page in the root applet's large panel (a script expression), asked of the page each
// call; empty while no panel shows a page that answered.
class WorldPanelPage
{
public:
    explicit WorldPanelPage(SGX_Tarvo* root) : m_Root(root) {}
    ~WorldPanelPage() { m_Probe.m_Handler.Handler_DisconnectAll(); }

    std::string Ask(const std::string& expression, const std::function<void()>& frame)
    {
        SGS_MaxiBrowser* panel = m_Root->m_MaxiBrowser.Get();
        NET_WebBrowserCef* browser = panel ? panel->WebBrowser_GetBrowser() : nullptr;
        if (!browser) return {};
        if (browser != m_Browser)
        {
            m_Probe.m_Handler.Handler_DisconnectAll();
            m_Browser = browser;
            EVS_Connect(browser->CallbackWebToClient, static_cast<SGS_SceneWebView*>(browser), &m_Probe,
                        m_Probe.m_Handler, &WorldPageProbe::On);
        }
        m_Probe.m_Lines.clear();
        // Each question carries its number: a late answer to an earlier one is not taken for it.
        const std::string tag = "said " + std::to_string(++m_Asked) + " ";
        if (const auto& view = static_cast<NET_WebBrowserCef5414*>(browser)->GetPortView())
            view->RunScript("if (window.qxClient) qxClient.w2c('probe', '" + tag + "' + (" + expression + "))", "");
        for (int i = 0; i < 200; ++i)
        {
            frame();
            for (const std::string& line : m_Probe.m_Lines)
                if (line.rfind(tag, 0) == 0) return line.substr(tag.size());
        }
        return {};
    }

    // Deletes the panel and waits (10 s at most) until no browser view is open, so that the test's
    // browser host can end before the client.
    void Close(const std::function<void()>& frame)
    {
        m_Probe.m_Handler.Handler_DisconnectAll();
        if (SGS_MaxiBrowser* open = m_Root->m_MaxiBrowser.Get())
        {
            DAB_Node* node = open;
            if (auto* factory = static_cast<DAB_Factory*>(open->Node_GetListOwner()))
                factory->Factory_DeleteNode(&node, 0, 0);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (NET_WebBrowserCef_OpenBrowserCount != 0 && std::chrono::steady_clock::now() < end) frame();
    }

private:
    SGX_Tarvo* m_Root;
    NET_WebBrowserCef* m_Browser = nullptr;
    WorldPageProbe m_Probe;
    int m_Asked = 0;
};

// Starts the stopped world again on the ports it had; false when it does not get ready.
inline bool WorldStartAgainOnItsPorts(WorldRun& world, const WorldAddresses& had,
                                      const std::vector<std::string>& more = {})
{
    std::filesystem::remove(world.Path("world.ready"));
    const std::string ports = std::to_string(WorldPort(had.web)) + "," + std::to_string(WorldPort(had.presence)) + "," +
                              std::to_string(WorldPort(had.room)) + "," + std::to_string(WorldPort(had.assets));
    std::vector<std::string> arguments{"--ports", ports};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return world.Start(arguments) && world.WaitReady();
}

// The display texts of a chat's messages in their order.
inline std::vector<std::string> WorldChatLines(SGC_Chat* chat)
{
    std::vector<std::string> lines;
    for (int32_t i = 0; chat && i < chat->Chat_GetMessageCount(); ++i)
        if (SGC_ChatMessage* message = chat->Chat_GetMessage(i))
            lines.push_back(Narrow(message->m_DisplayText));
    return lines;
}

