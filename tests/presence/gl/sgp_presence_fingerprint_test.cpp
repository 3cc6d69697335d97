// The hardware fingerprint made from the running machine: the platform's texts and the renderer's
// descriptions of the device it opened (Mesa headless).
#include "data/jsn_json.h"
#include "net/net_transport_client_ipw_txt.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_messages.h"
#include "presence/sgp_presence_controller.h"
#include "render/dx11_device.h"
#include "render/scene/ren_renderer_winos.h"
#include "support/log_capture.h"
#include "support/narrow.h"
#include "window/vis_render_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

class Fingerprint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        port::desktop::DiscardMessages();
        m_Os = std::make_unique<OS_Windows>();
        m_Os->OS_GetCpuInfo().detected = 1;
        VIS_RenderHost::Install();
        m_Renderer = new REN_Renderer_WinOS();
    }
    void TearDown() override
    {
        delete m_Renderer;
        REN_SetWindowHost(nullptr);
        m_Os.reset();
        port::desktop::DiscardMessages();
    }

    LogCapture m_Log;
    std::unique_ptr<OS_Windows> m_Os;
    REN_Renderer_WinOS* m_Renderer = nullptr;
    SGP_PresenceController m_Presence{&NET_Transport_Client_IPW_Txt::Transport_Create};
};
} // namespace

TEST_F(Fingerprint, DescribesThisMachineAndItsDevice)
{
    ASSERT_NE(DX11_Device::GetStaticDevice(), nullptr);
    const Text text = m_Presence.Presence_GetHardwareFingerprint();
    JSN_Json json;
    ASSERT_TRUE(json.Json_ReadFromString(JSN_View(text), 0)) << Narrow(text);
    std::vector<std::pair<std::string, std::string>> members;
    for (const JSN_Section::Connector* c = json.Section_GetFirst(); c; c = c->Connector_GetNext())
        members.emplace_back(Narrow(c->ConnectorBase_GetName()),
                             Narrow(json.Section_GetStringOrDefault(JSN_View(c->ConnectorBase_GetName()), Text(u"?"))));

    std::pair<int32_t, int32_t> screen{0, 0};
    m_Os->OS_GetScreenSize(screen);
    const std::string version = Narrow(m_Os->OS_GetVersionText(1));
    std::vector<std::pair<std::string, std::string>> expected = {
        {"os", Narrow(m_Os->OS_GetOSDescription())},
        {"lang", Narrow(m_Os->OS_GetSystemLanguageName()) + " (" + Narrow(m_Os->OS_GetSystemLocaleCode()) + ")"},
        {"cpu", Narrow(m_Os->OS_GetCpuDescription())},
        {"cores", std::to_string(m_Os->OS_GetNumberOfProcessors())},
        {"mem", std::to_string(m_Os->OS_GetTotalPhysicalMemory() / 1024)},
        {"gpu", m_Renderer->Renderer_GetGpuDescription()},
        {"tex", ""},
        {"renderer", m_Renderer->Renderer_GetRendererDescription()},
        {"res", std::to_string(screen.first) + "x" + std::to_string(screen.second)},
        {"info1", Narrow(m_Os->OS_GetComputerName())},
        {"info2", Narrow(m_Os->OS_GetUserName())},
    };
    if (!version.empty()) expected.emplace_back("version", version);
    EXPECT_EQ(members, expected);
    EXPECT_FALSE(expected[5].second.empty());
    EXPECT_EQ(expected[7].second.rfind("Direct3D 11 (", 0), 0u) << expected[7].second;
    for (const std::string& line : m_Log.m_Lines) EXPECT_EQ(line.find("\"gpu\""), std::string::npos) << line;
}
