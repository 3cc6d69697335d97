// The large browser panel: its geometry on the screen, the reload keys and where clicked links go.
#include "web/sgs_maxi_browser.h"

#include "base/os_string_conversion.h"
#include "net/net_url.h"
#include "platform/os_input_message.h"
#include "port/kernel/kernel_files.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using MaxiText = SGS_MaxiBrowser::Text;

std::string MaxiNarrow(const MaxiText& t)
{
    // The temporary string lives until the end of this full expression, so it is still there while
    // the conversion reads through the view.
    return port::kernel::Utf16ToUtf8(OS_ToView(MOS_StringTemp(t)));
}

// The interface controller as the root applet sees it: the links handed to the user's browser.
class MaxiSide : public RTTI_Node
{
public:
    MaxiSide()
    {
        // The host keeps a lambda holding this object's address, so the object must stay in place
        // for as long as the hook is installed.
        TST_GetUiHost().interfaceController = [this] { return &m_Ui; };
        EVS_Connect(m_Ui.OpenInWebBrowserSecure, &m_Ui, this, m_Secure, &MaxiSide::OnSecure);
    }
    // Clearing the hook here keeps later tests from calling into a destroyed object.
    ~MaxiSide() override { TST_GetUiHost().interfaceController = nullptr; }
    void OnSecure(const EVS_RecordT<MaxiText, int32_t>& r)
    {
        // Address and number are joined with a space, so one string comparison in the table checks
        // both arguments.
        m_Opened.push_back(MaxiNarrow(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }

    SGI_InterfaceController m_Ui;
    std::vector<std::string> m_Opened;
    // Declared after the controller it is connected to, and therefore destroyed before it.
    EVS_HandlerTemplate<MaxiSide> m_Secure;
};

// Only type and code are filled in; the state of Control and Shift goes to the tested function as
// separate arguments.
OS_InputMessage MaxiKey(OS_InputMessage::MESSAGE_TYPE type, uint16_t code)
{
    OS_InputMessage m;
    m.m_Type = type;
    m.m_Code = code;
    return m;
}
} // namespace

TEST(MaxiBrowserGeometry, WidthAndCentreFollowTheScreen)
{
    const struct
    {
        int32_t screenWidth, screenHeight, windowMode, contentType;
        // The width is capped at 572; below that it is the screen width, plus 16 in window modes 1
        // and 2: 500 gives 516, while 600 would give 616 and stays at 572. Content type 4 puts x
        // at half the panel's width less one (572 / 2 - 1 = 285), type 0 at half the screen's
        // (1920 / 2 = 960).
        int32_t width, canvasHeight, x, y;
    } cases[] = {
        {1920, 1080, 0, 4, 572, 1018, 285, 533}, {1920, 1080, 0, 0, 572, 1018, 960, 533},
        {500, 700, 0, 4, 500, 638, 249, 343},    {500, 700, 1, 4, 516, 638, 257, 343},
        {500, 700, 2, 4, 516, 638, 257, 343},    {600, 701, 0, 4, 572, 639, 285, 344},
        {600, 701, 1, 4, 572, 639, 285, 344},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.screenWidth) + " mode " + std::to_string(c.windowMode));
        const SGS_MaxiBrowser::Geometry g =
            SGS_MaxiBrowser::MaxiBrowser_ComputeGeometry(c.screenWidth, c.windowMode, c.contentType);
        EXPECT_EQ(g.width, c.width);
        // The offset is relative to the screen height and negative here: 1080 - 62 = 1018. An odd
        // height rounds the centre up, so 701 gives 344 where 700 gives 343.
        EXPECT_EQ(c.screenHeight + g.heightOffset, c.canvasHeight);
        EXPECT_EQ(g.x, c.x);
        EXPECT_EQ(SGS_MaxiBrowser::MaxiBrowser_GetCentreY(g, c.screenHeight), c.y);
    }
}

TEST(MaxiBrowserKeys, F5AndControlRReloadShiftIgnoresTheCache)
{
    using M = OS_InputMessage;
    // F5 (0x74) reloads without Control, R (0x52) only with it, and only a MT_KEYDOWN message
    // counts, so one key press arriving as several message types reloads once.
    const struct
    {
        M::MESSAGE_TYPE type;
        uint16_t code;
        int32_t control, shift, expected;
    } cases[] = {
        {M::MT_KEYDOWN, 0x74, 0, 0, SGS_MaxiBrowser::RELOAD},
        {M::MT_KEYDOWN, 0x74, 0, 1, SGS_MaxiBrowser::RELOAD_IGNORING_CACHE},
        {M::MT_KEYDOWN, 0x52, 1, 0, SGS_MaxiBrowser::RELOAD},
        {M::MT_KEYDOWN, 0x52, 1, 1, SGS_MaxiBrowser::RELOAD_IGNORING_CACHE},
        {M::MT_KEYDOWN, 0x52, 0, 0, SGS_MaxiBrowser::RELOAD_NONE},
        {M::MT_KEYDOWN, 0x52, 0, 1, SGS_MaxiBrowser::RELOAD_NONE},
        {M::MT_KEYUP, 0x74, 0, 0, SGS_MaxiBrowser::RELOAD_NONE},
        {M::MT_KEYRAW, 0x74, 0, 0, SGS_MaxiBrowser::RELOAD_NONE},
        {M::MT_KEYDOWN, 0x75, 1, 0, SGS_MaxiBrowser::RELOAD_NONE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.type));
        EXPECT_EQ(SGS_MaxiBrowser::MaxiBrowser_GetReloadForKey(MaxiKey(c.type, c.code), c.control, c.shift),
                  c.expected);
    }
}

TEST(MaxiBrowserLinks, OwnHttpsPagesStayInsideEverythingElseGoesToTheUsersBrowser)
{
    NET_URL_SetOwnDomain(MOS_StringTemp(u"tarvo.example.org"));
    // Declared before the panel, so the controller outlives it.
    MaxiSide side;
    SGS_MaxiBrowser panel;
    // Staying inside takes both https and the own domain, yet the credits page goes out despite
    // meeting both.
    const struct
    {
        const char16_t* url;
        int32_t inside;
        const char* opened;
    } cases[] = {
        {u"https://www.tarvo.example.org/rooms", 1, ""},
        {u"https://example.org/", 0, "https://example.org/ 0"},
        {u"http://www.tarvo.example.org/rooms", 0, "http://www.tarvo.example.org/rooms 0"},
        {u"https://www.tarvo.example.org/credits", 0, "https://www.tarvo.example.org/credits 0"},
        {u"tarvo:EnterScene(1)", 0, "tarvo:EnterScene(1) 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(MaxiNarrow(MaxiText(c.url)));
        // Without this, a link recorded for an earlier row would be compared with the current one.
        side.m_Opened.clear();
        EXPECT_EQ(panel.MaxiBrowser_OpenLink(MaxiText(c.url)), c.inside);
        EXPECT_EQ(side.m_Opened.empty() ? std::string() : side.m_Opened.at(0), c.opened);
    }
    // The own domain is set through a free function and not held by the panel, so it would
    // otherwise carry over into later tests.
    NET_URL_SetOwnDomain(MOS_StringTemp(u""));
}
