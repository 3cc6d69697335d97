/*
 * Runs the client's browser class against a real browser that loads its pages from an HTTP server
 * on loopback. A global environment starts the browser, the fixture makes views and connects a
 * WebEvents recorder to them, and WorkUntil works the message loop, without which frames, load
 * reports and page calls don't arrive. Pages answer through qxClient.w2c, which ends in the
 * recorder. Where exact pixels or odd reports are needed, a test calls the On... methods directly
 * with made-up data. The count of open browsers, the check flag and the key states are global, so
 * a test has to leave them at 0, 1 and 0.
 */
#include "web/net_web_browser_cef.h"

#include "base/mos_terminate.h"
#include "base/os_string_conversion.h"
#include "data/os_registry_store.h"
#include "platform/os_windows.h"
#include "port/browser/browser_host.h"
#include "port/kernel/kernel_files.h"
#include "web/net_web_browser_cef_instance.h"

#include "support/log_capture.h"
#include "support/net_test_servers.h"
#include "support/network_error_names.h"
#include "web/real_browser_environment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Text = NET_WebBrowserCef::Text;
namespace pb = port::browser;

// Key states as the test sets them; the rest of the platform object as it landed.
class WebKeyStateWindows : public OS_Windows
{
public:
    int OS_IsShiftDown(int left, int right) override { return Down(left, right, 0); }
    int OS_IsControlDown(int left, int right) override { return Down(left, right, 1); }
    int OS_IsAltDown(int left, int right) override { return Down(left, right, 2); }
    int OS_IsWindowsKeyDown(int left, int right) override { return Down(left, right, 3); }
    // The arguments left and right say which sides the caller asks about, and one held side is
    // enough. For alt, key 2, the masks are 1 << 4 = 0x10 and 2 << 4 = 0x20: with m_Keys at 0x10 a
    // question for the left or for both gives 1, one for the right alone gives 0.
    int Down(int left, int right, int key) const
    {
        return (left && (m_Keys & (1u << (2 * key)))) || (right && (m_Keys & (2u << (2 * key)))) ? 1 : 0;
    }
    uint32_t m_Keys = 0; // bit 2k: key k left, bit 2k+1: right (shift, control, alt, windows)
};

// Set for as long as the environment is up. The tests share the object, so one that changes m_Keys
// sets it back to 0 at its end.
WebKeyStateWindows* g_WebOs = nullptr;

// The program's real browser, with the key states the tests set.
class WebBrowserEnvironment : public TstRealBrowserEnvironment
{
public:
    void SetUp() override
    {
        // Made before the base class starts the browser and deleted after it has ended it, so the
        // platform object is there for the browser's whole life.
        g_WebOs = new WebKeyStateWindows();
        TstRealBrowserEnvironment::SetUp();
    }
    void TearDown() override
    {
        TstRealBrowserEnvironment::TearDown();
        delete g_WebOs;
        g_WebOs = nullptr;
    }
};
// Registered while the statics are set up, before main runs the tests. GoogleTest takes ownership
// of the environment, and the pointer only gives the call a place to stand.
[[maybe_unused]] ::testing::Environment* const g_WebBrowserEnvironment =
    ::testing::AddGlobalTestEnvironment(new WebBrowserEnvironment);

// Tests the condition before the clock, so one that already holds returns true without any work
// done. With a condition that stays false it serves as a plain wait of ms milliseconds, which
// tests use to show that nothing more arrives.
template <class Pred> bool WorkUntil(Pred pred, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred())
    {
        if (std::chrono::steady_clock::now() >= end) return false;
        NET_GetBrowserHost().Pump(20);
        NET_DoBrowserMessageLoopWork();
    }
    return true;
}

std::string Narrow(const Text& t)
{
    return port::kernel::Utf16ToUtf8(OS_ToView(MOS_StringTemp(t)));
}

Text Wide(const std::string& s)
{
    return OS_ToString(port::kernel::Utf8ToUtf16(s));
}

// A PNG of w x h from pixels given top row first as 0xAARRGGBB.
std::vector<uint8_t> WebPng(int w, int h, const std::vector<uint32_t>& argb)
{
    std::vector<uint8_t> rgba;
    // The shifts take the bytes out as red, green, blue, alpha, the order the PNG writer expects:
    // 0xFF112233 becomes 11 22 33 FF.
    for (uint32_t p : argb)
        for (int shift : {16, 8, 0, 24}) rgba.push_back(uint8_t(p >> shift));
    std::vector<uint8_t> out;
    // The writer hands over its output in pieces, so the callback appends and must not replace.
    // The last argument is the length of a row in bytes.
    stbi_write_png_to_func(
        [](void* context, void* data, int size)
        {
            auto* bytes = static_cast<std::vector<uint8_t>*>(context);
            bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

std::vector<uint8_t> WebSolidPng(int w, int h, uint32_t argb)
{
    return WebPng(w, h, std::vector<uint32_t>(size_t(w) * h, argb));
}

// A JPEG of w x h from opaque pixels given top row first as 0xAARRGGBB.
std::vector<uint8_t> WebJpeg(int w, int h, const std::vector<uint32_t>& argb)
{
    std::vector<uint8_t> rgb;
    // JPEG has no alpha, so the top byte of the pixel is dropped.
    for (uint32_t p : argb)
        for (int shift : {16, 8, 0}) rgb.push_back(uint8_t(p >> shift));
    std::vector<uint8_t> out;
    // Quality 95 keeps flat colours close to the given ones; WebNear allows for what is still
    // lost.
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size)
        {
            auto* bytes = static_cast<std::vector<uint8_t>*>(context);
            bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, w, h, 3, rgb.data(), 95);
    return out;
}

// Whether each colour channel of the pixel is within a lossy frame's reach of the 0xAARRGGBB one.
bool WebNear(uint32_t pixel, uint32_t argb)
{
    // Allows a difference of 24 for each colour: 0xFFF00A05 is near 0xFFFF0000, with differences
    // of 15, 10 and 5. The alpha must be exactly 0xFF, as a frame read from a JPEG is opaque.
    for (int shift : {16, 8, 0})
        if (std::abs(int(pixel >> shift & 0xFF) - int(argb >> shift & 0xFF)) > 24) return false;
    return (pixel >> 24) == 0xFF;
}

// Takes the stored row, and the bitmaps keep their bottom row first. A page row y is the stored
// row height - 1 - y: in a view 4 high, page row 0 is stored row 3.
uint32_t WebPixel(const PIG_Bitmap32& b, int x, int storedRow)
{
    const PIG_Color::BGRA_U8& p = b.Bitmap_At(x, storedRow);
    return uint32_t(p.a) << 24 | uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
}

// What the browser fired.
class WebEvents : public RTTI_Node
{
public:
    using TextRecord = EVS_RecordT<Text>;
    using TwoTexts = EVS_RecordT<Text, Text>;

    // Each event gets its own handler slot in m_H, so the array's size has to grow with a new
    // event.
    explicit WebEvents(NET_WebBrowserCef& b) : m_Browser(b)
    {
        EVS_Connect(b.BitmapUpdated, &b, this, m_H[0], &WebEvents::OnBitmap);
        EVS_Connect(b.IsNowLoading, &b, this, m_H[1], &WebEvents::OnLoading);
        EVS_Connect(b.HasLoadError, &b, this, m_H[2], &WebEvents::OnLoadError);
        EVS_Connect(b.PageTitleChanged, &b, this, m_H[3], &WebEvents::OnTitle);
        EVS_Connect(b.TooltipTextChanged, &b, this, m_H[4], &WebEvents::OnTooltip);
        EVS_Connect(b.CursorChanged, &b, this, m_H[5], &WebEvents::OnCursor);
        EVS_Connect(b.LinkClicked, &b, this, m_H[6], &WebEvents::OnLink);
        EVS_Connect(b.OpenExternalLink, &b, this, m_H[7], &WebEvents::OnExternal);
        EVS_Connect(b.HasCrashed, &b, this, m_H[8], &WebEvents::OnCrashed);
        EVS_Connect(b.CallbackWebToClient, &b, this, m_H[9], &WebEvents::OnToClient);
        EVS_Connect(b.CallbackWebToWeb, &b, this, m_H[10], &WebEvents::OnToWeb);
    }
    // Takes the handlers off the browser's events, so a recorder goes before the browser it
    // watches.
    ~WebEvents() override { Node_DisconnectEvents(this); }

    void OnBitmap(const EVS_RecordT<const PIG_Bitmap32*, const NET_WebBrowserCef::Rectangles*>& r)
    {
        // Only the pointers are kept. The picture behind them belongs to the browser and may
        // change with a later frame, so their number tells how many deliveries came, not what each
        // one looked like.
        m_Bitmaps.push_back(r.Arg<0>());
        m_Rectangles.push_back(r.Arg<1>());
    }
    // A load ends with a 0, so "the last element is 0" is how the tests wait for a page.
    void OnLoading(const EVS_RecordT<int32_t>& r) { m_Loading.push_back(r.Arg<0>()); }
    void OnLoadError(const EVS_RecordT<int32_t, Text>& r)
    {
        m_Errors.emplace_back(r.Arg<0>(), Narrow(r.Arg<1>()));
    }
    void OnTitle(const TextRecord& r) { m_Titles.push_back(Narrow(r.Arg<0>())); }
    void OnTooltip(const TextRecord& r) { m_Tooltips.push_back(Narrow(r.Arg<0>())); }
    void OnCursor(const EVS_RecordT<NET_WebBrowserCef::CEF_CURSOR_TYPE>& r)
    {
        m_Cursors.push_back(r.Arg<0>());
    }
    void OnLink(const TextRecord& r) { m_Links.push_back(Narrow(r.Arg<0>())); }
    void OnExternal(const TextRecord& r)
    {
        m_External.push_back(Narrow(r.Arg<0>()));
        m_ExternalInsideReport.push_back(m_InsideReport);
    }
    void OnCrashed(const EVS_RecordT<>&) { ++m_Crashed; }
    void OnToClient(const EVS_RecordT<const Text*, const Text*>& r)
    {
        // This event passes pointers to its texts, unlike the one for OnToWeb. The texts are
        // copied here, within the call.
        m_ToClient.emplace_back(Narrow(*r.Arg<0>()), Narrow(*r.Arg<1>()));
        // The URL has to be asked for inside the handler, since it is empty again once the page's
        // call is over.
        m_CallUrls.push_back(Narrow(m_Browser.GetPageCallURL()));
    }
    void OnToWeb(const TwoTexts& r) { m_ToWeb.emplace_back(Narrow(r.Arg<0>()), Narrow(r.Arg<1>())); }

    NET_WebBrowserCef& m_Browser;
    EVS_HandlerTemplate<WebEvents> m_H[11];
    std::vector<const PIG_Bitmap32*> m_Bitmaps;
    std::vector<const NET_WebBrowserCef::Rectangles*> m_Rectangles;
    std::vector<int32_t> m_Loading;
    std::vector<std::pair<int32_t, std::string>> m_Errors;
    std::vector<std::string> m_Titles, m_Tooltips, m_Links, m_External;
    std::vector<bool> m_ExternalInsideReport;
    bool m_InsideReport = false;
    std::vector<int32_t> m_Cursors;
    int m_Crashed = 0;
    std::vector<std::pair<std::string, std::string>> m_ToClient, m_ToWeb;
    std::vector<std::string> m_CallUrls;
};

// A move to the view point and a left click there.
void WebClick(NET_WebBrowserCef5414& b, int x, int y)
{
    // The move comes first, as with a real pointer, so that the page has it at that point before
    // the button goes down.
    for (OS_InputMessage::MESSAGE_TYPE type :
         {OS_InputMessage::MT_MOUSEMOVE, OS_InputMessage::MT_MOUSELBUTTONDOWN,
          OS_InputMessage::MT_MOUSELBUTTONUP})
    {
        OS_InputMessage m(MAT_Vector2{float(x), float(y)}, type);
        // The flag 1 stands for the left button held. It is set on the press only, as the release
        // already has the button up.
        m.m_Flags = type == OS_InputMessage::MT_MOUSELBUTTONDOWN ? 1 : 0;
        b.InjectMouseEvent(m);
    }
}

std::string WebHtml(const std::string& body, const std::string& head = "")
{
    return "<!doctype html><html><head><meta charset=utf-8>" + head + "</head><body>" + body +
           "</body></html>";
}

class WebBrowserTest : public ::testing::Test
{
protected:
    // One server for the whole suite. A path served by one test stays served for the later ones.
    static void SetUpTestSuite() { s_Server = new nettest::LoopbackHttpServer(); }
    static void TearDownTestSuite()
    {
        delete s_Server;
        s_Server = nullptr;
    }
    void TearDown() override
    {
        // The recorders go first, while the browsers they are connected to still exist.
        m_Events.clear();
        // A test may have shut its browser down already, or never made a view. Without the port's
        // view there is nothing to close.
        for (auto& b : m_Browsers)
            if (b->GetPortView()) b->Shutdown();
        m_Browsers.clear();
        // A close is reported only while the loop is worked. Waiting for 0 keeps a late close of
        // this test out of the next one's counts.
        EXPECT_TRUE(WorkUntil([] { return NET_WebBrowserCef_OpenBrowserCount == 0; }));
        // Some tests turn the checks off; the next one must find them on, even after a failed
        // assertion left a test early.
        MOS_CheckFlag = 1;
    }
    NET_WebBrowserCef5414& Make(int w, int h, bool transparent = false)
    {
        // The vector holds pointers to the browsers, so the returned reference stays good when a
        // test makes another one.
        m_Browsers.emplace_back(static_cast<NET_WebBrowserCef5414*>(NET_CreateWebBrowserCef()));
        NET_WebBrowserCef5414& b = *m_Browsers.back();
        b.CreateWebView({w, h}, transparent ? 1 : 0);
        return b;
    }
    // The recorder belongs to the fixture and lasts until m_Events is cleared.
    WebEvents& Watch(NET_WebBrowserCef& b) { return *m_Events.emplace_back(std::make_unique<WebEvents>(b)); }
    // Serves the page and loads it; waits for its load to end.
    void Load(NET_WebBrowserCef5414& b, WebEvents& e, const std::string& path, const std::string& html)
    {
        s_Server->serveFile(path, html);
        // A 0 left from an earlier load would end the wait below at once.
        e.m_Loading.clear();
        b.LoadUrl(Wide(s_Server->url(path)));
        // On a timeout this assertion leaves only the helper: the failure is recorded and the
        // calling test goes on.
        ASSERT_TRUE(WorkUntil([&] { return !e.m_Loading.empty() && e.m_Loading.back() == 0; }));
    }
    // Runs script in the page that reports back through qxClient.w2c("r", value).
    std::string Ask(NET_WebBrowserCef5414& b, WebEvents& e, const std::string& expression)
    {
        // The next call from the page after this point counts as the answer, whichever script made
        // it, so a page that calls w2c by itself can mix in. Answers also stay in m_ToClient, and
        // tests that count its elements have to include them.
        const size_t before = e.m_ToClient.size();
        // String() turns every result into text, so a boolean comes back as "true" or "false" and
        // a missing object as "undefined".
        b.GetPortView()->RunScript("qxClient.w2c('r', String(" + expression + "))", "");
        if (!WorkUntil([&] { return e.m_ToClient.size() > before; })) return "<no answer>";
        return e.m_ToClient.back().second;
    }

    static nettest::LoopbackHttpServer* s_Server;
    std::vector<std::unique_ptr<NET_WebBrowserCef5414>> m_Browsers;
    // Declared after m_Browsers and therefore destroyed before it, the same order that TearDown
    // keeps.
    std::vector<std::unique_ptr<WebEvents>> m_Events;
    LogCapture m_Log;
};
nettest::LoopbackHttpServer* WebBrowserTest::s_Server = nullptr;

// ---- creation, size and frames ----

TEST_F(WebBrowserTest, ResizeKeepsTheViewEvenAndAtLeastTwo)
{
    NET_WebBrowserCef5414& b = Make(40, 40);
    ASSERT_NE(b.GetPortView(), nullptr);
    EXPECT_EQ(NET_WebBrowserCef_OpenBrowserCount, 1);
    struct Row
    {
        int w, h, ew, eh;
    };
    // Odd sizes go up to the next even one and anything below 2 becomes 2: 1 x 5 gives 2 x 6, and
    // -7 x 10 gives 2 x 10.
    for (const Row& r : {Row{1, 5, 2, 6}, Row{0, 0, 2, 2}, Row{3, 3, 4, 4}, Row{-7, 10, 2, 10}})
    {
        b.ResizeWebView(r.w, r.h);
        // The size is known at once, while a frame of that size comes only after the page has
        // drawn again. That is why the frame is waited for and the size is not.
        EXPECT_EQ(b.GetWebViewSize(), (PIG_Point{r.ew, r.eh})) << r.w << " x " << r.h;
        EXPECT_TRUE(WorkUntil(
            [&] {
                return b.GetOutputBitmap().Bitmap_GetWidth() == r.ew &&
                       b.GetOutputBitmap().Bitmap_GetHeight() == r.eh;
            }))
            << "no frame of " << r.ew << " x " << r.eh;
    }
}

TEST_F(WebBrowserTest, BackgroundFollowsTheTransparentFlagAndTheCountFollowsTheClose)
{
    NET_WebBrowserCef5414& clear = Make(20, 20, true);
    NET_WebBrowserCef5414& opaque = Make(20, 20, false);
    EXPECT_EQ(NET_WebBrowserCef_OpenBrowserCount, 2);
    ASSERT_TRUE(WorkUntil(
        [&]
        {
            return clear.GetOutputBitmap().Bitmap_GetWidth() == 20 &&
                   opaque.GetOutputBitmap().Bitmap_GetWidth() == 20;
        }));
    // No page was loaded, so this is the bare background: fully transparent black with the flag
    // and opaque white without.
    EXPECT_EQ(WebPixel(clear.GetOutputBitmap(), 0, 0), 0u);
    EXPECT_EQ(WebPixel(opaque.GetOutputBitmap(), 0, 0), 0xFFFFFFFFu);
    // Shutdown only asks for the close. The count falls, and the port's view goes, when the loop
    // is worked.
    clear.Shutdown();
    opaque.Shutdown();
    EXPECT_EQ(NET_WebBrowserCef_OpenBrowserCount, 2); // the close is reported later
    ASSERT_TRUE(WorkUntil([] { return NET_WebBrowserCef_OpenBrowserCount == 0; }));
    EXPECT_EQ(clear.GetPortView(), nullptr);
}

// Panels opened with a page and closed again, round after round, leave no live view behind.
TEST_F(WebBrowserTest, ViewsOfPanelsClosedInALoopEnd)
{
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        NET_WebBrowserCef5414& b = Make(40, 40);
        ASSERT_NE(b.GetPortView(), nullptr);
        Load(b, Watch(b), "/loop.html", WebHtml("panel " + std::to_string(round)));
        // Exactly the view of this round: one left over from the round before would make it 2.
        EXPECT_EQ(NET_GetBrowserHost().LiveViewCount(), 1);
        b.Shutdown();
        // Both counts are checked, the views alive in the port and the browsers that the client
        // counts as open. The longer limit leaves time for the page's end.
        ASSERT_TRUE(WorkUntil(
            []
            { return NET_GetBrowserHost().LiveViewCount() == 0 && NET_WebBrowserCef_OpenBrowserCount == 0; },
            20000));
        // The recorder has to leave before its browser, as in TearDown.
        m_Events.clear();
        m_Browsers.clear();
    }
}

TEST_F(WebBrowserTest, OwnerDroppingItsBrowserAfterShutdownIsSafe)
{
    NET_WebBrowserCef5414& b = Make(20, 20);
    Load(b, Watch(b), "/drop.html", WebHtml("x"));
    m_Events.clear();
    b.Shutdown();
    // The client's object is gone before the close is reported, so the report must count the
    // browser down without touching that object.
    m_Browsers.clear(); // the close is still to come
    ASSERT_TRUE(WorkUntil([] { return NET_WebBrowserCef_OpenBrowserCount == 0; }));
}

TEST_F(WebBrowserTest, SceneWebViewOperations)
{
    m_Browsers.emplace_back(static_cast<NET_WebBrowserCef5414*>(NET_CreateWebBrowserCef()));
    NET_WebBrowserCef5414& b = *m_Browsers.back();
    WebEvents& e = Watch(b);
    // The width 31 is rounded up to 32, as in ResizeWebView.
    ASSERT_EQ(b.CreateView({31, 20}, 0), 1);
    EXPECT_EQ(b.GetViewSize(), (PIG_Point{32, 20}));
    // No loop work has been done since the view was made. DeliverBitmap(1) fires the event all the
    // same, while DeliverBitmap(0) fires only for a picture that was not delivered yet.
    b.DeliverBitmap(1);
    EXPECT_EQ(e.m_Bitmaps.size(), 1u);
    b.DeliverBitmap(0);
    EXPECT_EQ(e.m_Bitmaps.size(), 1u);
    // A second call answers 1 but makes no second browser and ignores the new size.
    EXPECT_EQ(b.CreateView({8, 8}, 0), 1); // made already: kept as it is
    EXPECT_EQ(b.GetViewSize(), (PIG_Point{32, 20}));
    EXPECT_EQ(NET_WebBrowserCef_OpenBrowserCount, 1);
}

// What the video embed does with its page, through the scene layer's web view only.
TEST_F(WebBrowserTest, APageThroughTheSceneWebView)
{
    m_Browsers.emplace_back(static_cast<NET_WebBrowserCef5414*>(NET_CreateWebBrowserCef()));
    // From here on the view is used only through the scene layer's interface, so this test also
    // covers what that interface passes on to the browser.
    SGS_SceneWebView* view = m_Browsers.back().get();
    WebEvents& e = Watch(*m_Browsers.back());
    ASSERT_EQ(view->CreateView({64, 32}, 0), 1);
    EXPECT_EQ(view->GetViewSize(), (PIG_Point{64, 32}));
    s_Server->serveFile("/seam.html", WebHtml("", "<style>html,body{margin:0;background:#ff0000}</style>"));
    view->LoadUrl(Wide(s_Server->url("/seam.html")));
    ASSERT_TRUE(WorkUntil([&] { return !e.m_Loading.empty() && e.m_Loading.back() == 0; }));
    // The page's red reaches the picture that the view hands out (the frames may come lossy).
    uint32_t seen = 0;
    EXPECT_TRUE(WorkUntil(
        [&]
        {
            // Delivery is forced in each round, so the check gets a picture even when no new frame
            // came since the last look.
            view->DeliverBitmap(1);
            const PIG_Bitmap32* picture = e.m_Bitmaps.empty() ? nullptr : e.m_Bitmaps.back();
            // The first pictures may be empty or of another size. Reading the pixel at (10, 10)
            // needs this check first.
            if (!picture || picture->Bitmap_GetWidth() != 64 || picture->Bitmap_GetHeight() != 32)
                return false;
            seen = WebPixel(*picture, 10, 10);
            // Wide limits, as a lossy red may come as 0xFFFE0000 or close to it: red above 0xE0,
            // green and blue below 0x20.
            return (seen >> 16 & 0xFF) > 0xE0 && (seen >> 8 & 0xFF) < 0x20 && (seen & 0xFF) < 0x20;
        }))
        << std::hex << seen;
    view->ResizeWebView(40, 20);
    EXPECT_EQ(view->GetViewSize(), (PIG_Point{40, 20}));
    view->Shutdown();
}

TEST_F(WebBrowserTest, TransparencyOfTheFrameByPagePoint)
{
    NET_WebBrowserCef5414& b = Make(2, 2, true);
    // Lets the browser's own first frame come before the made-up one, which it would otherwise
    // replace. The result is not checked, as the test goes on with its own frame either way.
    WorkUntil([&] { return b.GetOutputBitmap().Bitmap_GetWidth() == 2; }, 3000);
    // Rows top first: alphas 0, 3 and 4, 255.
    const auto png = WebPng(2, 2, {0x00000000u, 0x03000000u, 0x04000000u, 0xFF000000u});
    b.OnFrame(false, pb::PictureFormat::kPng, png, 2, 2);
    struct Row
    {
        int x, y;
        bool transparent;
    };
    // The limit counts as transparent: with 3, the alpha 3 at (1, 0) is transparent and the alpha
    // 4 at (0, 1) is not. The points are page points with y running down, and a point outside the
    // frame is never transparent.
    for (const Row& r : {Row{0, 0, true}, Row{1, 0, true}, Row{0, 1, false}, Row{1, 1, false},
                         Row{-1, 0, false}, Row{2, 0, false}, Row{0, 2, false}})
        EXPECT_EQ(b.IsTransparentAt({r.x, r.y}, 3), r.transparent) << r.x << ", " << r.y;
}

TEST_F(WebBrowserTest, TransparencyOfARealPage)
{
    NET_WebBrowserCef5414& b = Make(100, 100, true);
    WebEvents& e = Watch(b);
    // The half-transparent box covers only the right half, so left and right must answer
    // differently at the same height. With the limit 0 only an alpha of exactly 0 counts as
    // transparent.
    Load(b, e, "/box.html",
         WebHtml("<div style='position:absolute;left:50px;top:0;width:50px;height:100px;background:#00f;"
                 "opacity:0.5'></div>",
                 "<style>html,body{margin:0;background:transparent}</style>"));
    // The load may end before the box is drawn, so the test waits for a frame that has both halves
    // right.
    ASSERT_TRUE(WorkUntil([&] { return !b.IsTransparentAt({75, 10}, 0) && b.IsTransparentAt({10, 10}, 0); }));
    EXPECT_TRUE(b.IsTransparentAt({10, 90}, 0));
    EXPECT_FALSE(b.IsTransparentAt({75, 90}, 0));
}

TEST_F(WebBrowserTest, PaintsAreDeliveredOncePerFrameWithRowsBottomFirst)
{
    NET_WebBrowserCef5414& b = Make(4, 4);
    WebEvents& e = Watch(b);
    WorkUntil([&] { return b.GetOutputBitmap().Bitmap_GetWidth() == 4; }, 3000);
    // Uses up the browser's own first frame, so that the counts below start from nothing new.
    b.DeliverPaint(0);
    e.m_Bitmaps.clear();
    e.m_Rectangles.clear();

    // Top row red, the rest green; then the popup on top.
    std::vector<uint32_t> view(16, 0xFF00FF00u);
    for (int x = 0; x < 4; ++x) view[x] = 0xFFFF0000u;
    b.OnFrame(false, pb::PictureFormat::kPng, WebPng(4, 4, view), 4, 4);
    // Two frames before one delivery give one event, since a delivery hands out only the latest
    // picture.
    b.OnFrame(false, pb::PictureFormat::kPng, WebPng(4, 4, view), 4, 4);
    b.DeliverPaint(0);
    ASSERT_EQ(e.m_Bitmaps.size(), 1u);
    // No rectangles means that the whole picture is to be taken as changed.
    EXPECT_EQ(e.m_Rectangles[0], nullptr);
    const PIG_Bitmap32& out = *e.m_Bitmaps[0];
    EXPECT_EQ(WebPixel(out, 0, 3), 0xFFFF0000u); // the page's top row stored last
    EXPECT_EQ(WebPixel(out, 0, 0), 0xFF00FF00u);
    b.DeliverPaint(0);
    EXPECT_EQ(e.m_Bitmaps.size(), 1u);
    // The argument 1 delivers the same picture again although no frame came since.
    b.DeliverPaint(1);
    EXPECT_EQ(e.m_Bitmaps.size(), 2u);

    // A 2 x 2 popup at (3, 3) is clipped to its one pixel inside the view.
    b.OnPopupShown(true, 3, 3);
    b.OnFrame(true, pb::PictureFormat::kPng, WebSolidPng(2, 2, 0xFF0000FFu), 2, 2);
    // The popup is drawn into the output as its frame arrives, without a delivery in between.
    const PIG_Bitmap32& composed = b.GetOutputBitmap();
    EXPECT_EQ(WebPixel(composed, 3, 0), 0xFF0000FFu); // page (3, 3)
    EXPECT_EQ(WebPixel(composed, 2, 0), 0xFF00FF00u);
    EXPECT_EQ(WebPixel(composed, 3, 1), 0xFF00FF00u);
    // A popup's top row lands on the page's row at the popup's top.
    b.OnPopupShown(true, 1, 1);
    b.OnFrame(true, pb::PictureFormat::kPng, WebPng(2, 2, {0xFF0000FFu, 0xFF0000FFu, 0xFFFF0000u, 0xFFFF0000u}),
              2, 2);
    // In a view 4 high, page row 1 is stored row 4 - 1 - 1 = 2 and page row 2 is stored row 1.
    EXPECT_EQ(WebPixel(b.GetOutputBitmap(), 1, 2), 0xFF0000FFu); // page (1, 1)
    EXPECT_EQ(WebPixel(b.GetOutputBitmap(), 2, 1), 0xFFFF0000u); // page (2, 2)
    EXPECT_EQ(WebPixel(b.GetOutputBitmap(), 0, 1), 0xFF00FF00u); // page (0, 2)

    // Hidden: the next view frame is shown as it is.
    b.OnPopupShown(false, -1, -1);
    b.OnFrame(false, pb::PictureFormat::kPng, WebPng(4, 4, view), 4, 4);
    EXPECT_EQ(WebPixel(b.GetOutputBitmap(), 3, 0), 0xFF00FF00u);
}

TEST_F(WebBrowserTest, BadFramesAreRefusedAndTheLastGoodOneIsKept)
{
    NET_WebBrowserCef5414& b = Make(4, 4);
    WebEvents& e = Watch(b);
    WorkUntil([&] { return b.GetOutputBitmap().Bitmap_GetWidth() == 4; }, 3000);
    // The good frame that has to outlive all the bad ones below. Its delivery uses it up, so an
    // event later on could only come from a frame that should have been dropped.
    b.OnFrame(false, pb::PictureFormat::kPng, WebSolidPng(4, 4, 0xFF112233u), 4, 4);
    b.DeliverPaint(0);
    e.m_Bitmaps.clear();

    // The picture is whole and of the right size, so only the unknown type 7 can be the reason for
    // the refusal.
    b.OnPaint(7, pb::PictureFormat::kPng, WebSolidPng(4, 4, 0xFF000000u), 4, 4);
    EXPECT_TRUE(m_Log.Has("NET_WebBrowserCef5414::OnPaint"));
    EXPECT_TRUE(m_Log.Has("unsupported type!"));

    // Not a picture in either format, so both decoders have to fail without touching the output.
    const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    b.OnFrame(false, pb::PictureFormat::kPng, junk, 4, 4);
    b.OnFrame(false, pb::PictureFormat::kJpeg, junk, 4, 4);
    // A picture whose size is not the reported one.
    b.OnFrame(false, pb::PictureFormat::kPng, WebSolidPng(2, 2, 0xFF000000u), 4, 4);
    EXPECT_TRUE(m_Log.Has("reported 4 x 4, read 2 x 2"));
    // Hostile sizes: refused before the picture is read.
    struct Size
    {
        int w, h;
    };
    // The size is judged before the data: the same junk with a good size is logged as "read
    // nothing", here as "refused". A frame of 20000 x 20000 would take 1.6 GB at four bytes a
    // pixel.
    for (const Size& s : {Size{0, 0}, Size{1, 100000}, Size{20000, 20000}, Size{-4, 4}})
    {
        b.OnFrame(false, pb::PictureFormat::kPng, junk, s.w, s.h);
        EXPECT_TRUE(m_Log.Has("frame of " + std::to_string(s.w) + " x " + std::to_string(s.h) + " refused"))
            << s.w << " x " << s.h;
    }
    // Damaged or cut pictures of the reported size.
    std::vector<uint8_t> damaged = WebPng(4, 4, std::vector<uint32_t>(16, 0xFF445566u));
    // The search starts behind the 8 bytes of the PNG signature. The four letters and a two-byte
    // zlib header come before the compressed data, so i + 6 is its first byte, and flipping a bit
    // there spoils the data while the chunk's name and length stay right.
    for (size_t i = 8; i + 8 < damaged.size(); ++i)
        if (std::memcmp(damaged.data() + i, "IDAT", 4) == 0)
        {
            damaged[i + 6] ^= 0x10;
            break;
        }
    // The three broken pictures give the same message, so the log is emptied before each one.
    // Otherwise an earlier line would answer for a later picture.
    m_Log.Clear();
    b.OnFrame(false, pb::PictureFormat::kPng, damaged, 4, 4);
    EXPECT_TRUE(m_Log.Has("frame dropped: reported 4 x 4, read nothing"));
    const std::vector<uint8_t> whole = WebPng(4, 4, std::vector<uint32_t>(16, 0xFF445566u));
    m_Log.Clear();
    // The last 20 bytes are the 12 of the end chunk, the 4 of the data chunk's checksum and the
    // last 4 of its data.
    b.OnFrame(false, pb::PictureFormat::kPng, std::vector<uint8_t>(whole.begin(), whole.end() - 20), 4, 4);
    EXPECT_TRUE(m_Log.Has("frame dropped: reported 4 x 4, read nothing"));
    const std::vector<uint8_t> jpeg = WebJpeg(4, 4, std::vector<uint32_t>(16, 0xFF445566u));
    m_Log.Clear();
    // Thirty bytes end within the JPEG's headers, before the data of the picture.
    b.OnFrame(false, pb::PictureFormat::kJpeg, std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 30), 4, 4);
    EXPECT_TRUE(m_Log.Has("frame dropped: reported 4 x 4, read nothing"));
    b.DeliverPaint(0);
    // None of the bad frames counted as new, so nothing was delivered.
    EXPECT_TRUE(e.m_Bitmaps.empty());
    EXPECT_EQ(WebPixel(b.GetOutputBitmap(), 0, 0), 0xFF112233u);
}

// An opaque page's frames come as JPEG: stored as the others, rows bottom first, a frame of another
// size dropped with the size it has, and the frame after a broken one read again.
TEST_F(WebBrowserTest, JpegFramesAreReadAsThePageDrewThem)
{
    NET_WebBrowserCef5414& b = Make(8, 8);
    // As in the tests with PNG frames, the browser's own first frame has to be out of the way
    // before the made-up ones.
    WorkUntil([&] { return b.GetOutputBitmap().Bitmap_GetWidth() == 8; }, 3000);
    // Top half red, bottom half blue; then the other way round.
    std::vector<uint32_t> view(64, 0xFF0000FFu), turned(64, 0xFFFF0000u);
    // The first 32 of the 64 pixels are the upper four rows.
    for (int i = 0; i < 32; ++i)
    {
        view[size_t(i)] = 0xFFFF0000u;
        turned[size_t(i)] = 0xFF0000FFu;
    }
    b.OnFrame(false, pb::PictureFormat::kJpeg, WebJpeg(8, 8, view), 8, 8);
    // Stored row 6 is page row 1, in the upper half, and stored row 1 is page row 6, in the lower.
    // The colours are compared with WebNear because JPEG does not keep them exactly.
    EXPECT_TRUE(WebNear(WebPixel(b.GetOutputBitmap(), 1, 6), 0xFFFF0000u))
        << std::hex << WebPixel(b.GetOutputBitmap(), 1, 6);
    EXPECT_TRUE(WebNear(WebPixel(b.GetOutputBitmap(), 1, 1), 0xFF0000FFu))
        << std::hex << WebPixel(b.GetOutputBitmap(), 1, 1);

    b.OnFrame(false, pb::PictureFormat::kJpeg, WebJpeg(4, 4, std::vector<uint32_t>(16, 0xFF00FF00u)), 8, 8);
    EXPECT_TRUE(m_Log.Has("frame dropped: reported 8 x 8, read 4 x 4"));
    const std::vector<uint8_t> junk = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x02, 0x13};
    b.OnFrame(false, pb::PictureFormat::kJpeg, junk, 8, 8);
    EXPECT_TRUE(m_Log.Has("frame dropped: reported 8 x 8, read nothing"));
    EXPECT_TRUE(WebNear(WebPixel(b.GetOutputBitmap(), 1, 6), 0xFFFF0000u));

    // The halves have changed places, so the checks can only pass if this frame was read and the
    // old picture replaced.
    b.OnFrame(false, pb::PictureFormat::kJpeg, WebJpeg(8, 8, turned), 8, 8);
    EXPECT_TRUE(WebNear(WebPixel(b.GetOutputBitmap(), 1, 6), 0xFF0000FFu));
    EXPECT_TRUE(WebNear(WebPixel(b.GetOutputBitmap(), 1, 1), 0xFFFF0000u));
}

// ---- reports of the page ----

TEST_F(WebBrowserTest, LoadEventsAndErrors)
{
    NET_WebBrowserCef5414& b = Make(40, 40);
    WebEvents& e = Watch(b);
    b.LoadUrl(Text(MOS_StringTemp(u"about:blank")));
    // A wait of 300 ms with the loop working, in which about:blank must not report a load.
    WorkUntil([&] { return false; }, 300);
    EXPECT_TRUE(e.m_Loading.empty());

    // A port on loopback that nothing listens on.
    std::string refused;
    {
        // The server takes a port and gives it up at the end of this block, so the URL then points
        // to a port where the connection is refused.
        nettest::LoopbackHttpServer closed;
        refused = closed.url("/gone.html");
    }
    b.LoadUrl(Wide(refused));
    ASSERT_TRUE(WorkUntil([&] { return !e.m_Errors.empty(); }));
    EXPECT_EQ(e.m_Errors[0], (std::pair<int32_t, std::string>(-102, "net::ERR_CONNECTION_REFUSED")));
    // A failed load still ends with a 0, so an owner that waits for the end of loading is not left
    // hanging.
    ASSERT_FALSE(e.m_Loading.empty());
    EXPECT_EQ(e.m_Loading.back(), 0);
    EXPECT_TRUE(m_Log.Has("entered for THIS browser's main frame. error = -102 url = " + refused +
                          " text = net::ERR_CONNECTION_REFUSED"));

    // A stopped load is no error.
    e.m_Errors.clear();
    b.OnLoadError(-3, "net::ERR_ABORTED", "http://x.invalid/");
    EXPECT_TRUE(e.m_Errors.empty());
}

TEST_F(WebBrowserTest, ErrorNamesOfTheNetworkCodes)
{
    // No view is made, as the names come from the code alone.
    NET_WebBrowserCef5414 b;
    // Fixes the number of names, so a row lost from the expected table can't go unnoticed.
    ASSERT_EQ(std::size(kTstNetworkErrorNames), 49u);
    for (const auto& [code, name] : kTstNetworkErrorNames) EXPECT_EQ(Narrow(b.GetErrorCodeText(code)), name) << code;
    for (int32_t code : {1, -1, -12, -99, -115, -208, -218, -220, -999})
        EXPECT_EQ(Narrow(b.GetErrorCodeText(code)), "");
}

TEST_F(WebBrowserTest, RenderProcessEndsAreNamed)
{
    NET_WebBrowserCef5414 b;
    WebEvents& e = Watch(b);
    // The last row is a status without a name of its own: it is logged as "unhandled" but still
    // reported as a crash.
    const std::pair<int32_t, const char*> kRows[] = {{0, " TS_ABNORMAL_TERMINATION"},
                                                     {1, "TS_PROCESS_WAS_KILLED"},
                                                     {2, "TS_PROCESS_CRASHED"},
                                                     {3, "TS_PROCESS_OOM"},
                                                     {9, "unhandled"}};
    int crashes = 0;
    for (const auto& [status, name] : kRows)
    {
        // Emptied so that the checks below see exactly the one line of this status.
        m_Log.m_Lines.clear();
        b.OnPageProcessGone(status);
        EXPECT_EQ(e.m_Crashed, ++crashes);
        ASSERT_EQ(m_Log.m_Lines.size(), 1u);
        EXPECT_NE(m_Log.m_Lines[0].find("NET_WebBrowserCef5414::OnRenderProcessTerminated"),
                  std::string::npos);
        EXPECT_NE(m_Log.m_Lines[0].find(name), std::string::npos) << status;
    }
}

TEST_F(WebBrowserTest, TitleTooltipAndCursorPassThrough)
{
    NET_WebBrowserCef5414& b = Make(200, 100);
    WebEvents& e = Watch(b);
    Load(b, e, "/title.html",
         WebHtml("<div title=Hello style='position:absolute;left:0;top:0;width:100px;height:100px;"
                 "cursor:pointer'></div>",
                 "<title>A</title><style>body{margin:0}</style>"));
    // The title is reported apart from the end of the load and may come after it.
    ASSERT_TRUE(WorkUntil([&] { return !e.m_Titles.empty(); }));
    EXPECT_EQ(e.m_Titles.back(), "A");
    OS_InputMessage move(MAT_Vector2{10.0f, 10.0f}, OS_InputMessage::MT_MOUSEMOVE);
    b.InjectMouseEvent(move);
    // The page's "cursor: pointer" reaches the owner as 2. It depends on the move sent above,
    // since the cursor follows the element under the mouse.
    ASSERT_TRUE(WorkUntil([&] { return !e.m_Cursors.empty() && e.m_Cursors.back() == 2; }));
    // Made-up reports: a cursor outside the table, a 1 MB title and tooltip.
    b.OnCursor(99);
    // A number outside the table becomes 13 and is still passed on, so the owner never gets the
    // unknown 99.
    EXPECT_EQ(e.m_Cursors.back(), 13);
    // 1,048,576 characters, which must arrive uncut.
    const std::string big(1 << 20, 'x');
    b.OnTitle(big);
    b.OnTooltip(big);
    // An empty tooltip is passed on as well, so that the owner can take the old one away.
    b.OnTooltip("");
    EXPECT_EQ(e.m_Titles.back().size(), big.size());
    EXPECT_EQ(e.m_Tooltips.back(), "");
}

TEST_F(WebBrowserTest, PopupsBecomeOneExternalLinkOnTheNextWork)
{
    NET_WebBrowserCef5414& b = Make(200, 100);
    WebEvents& e = Watch(b);
    // The request is only noted. The event fires from NET_DoBrowserMessageLoopWork, outside the
    // browser's own callback, and the empty request that follows neither fires nor wipes out the
    // first.
    b.OnPopupRequested("http://pop.tarvo.test/a.html");
    b.OnPopupRequested("");
    EXPECT_TRUE(e.m_External.empty());
    NET_DoBrowserMessageLoopWork();
    ASSERT_EQ(e.m_External, std::vector<std::string>{"http://pop.tarvo.test/a.html"});

    Load(b, e, "/opener.html", WebHtml("x"));
    e.m_External.clear();
    b.GetPortView()->RunScript("window.open('http://pop.tarvo.test/b.html'); window.open('')", "");
    ASSERT_TRUE(WorkUntil([&] { return !e.m_External.empty(); }));
    // Time for a second link to arrive, which the empty window.open must not cause.
    WorkUntil([&] { return false; }, 300);
    EXPECT_EQ(e.m_External, std::vector<std::string>{"http://pop.tarvo.test/b.html"});
}

// A start as root runs the browser without its sandbox and says so in one warning; another user's
// start says nothing of it. The port hands the notice over at its next work.
TEST_F(WebBrowserTest, ARootStartLogsTheSandboxWarningOnce)
{
    // The warning belongs to the start of the browser, which came long before this test, so the
    // browser is ended and started anew.
    NET_ShutdownBrowser();
    m_Log.Clear();
    port::browser::Settings settings = NET_GetBrowserSettings();
    // The new start goes without a cache folder and a log file; the other settings stay those of
    // the program.
    settings.cacheFolder.clear();
    settings.logFile.clear();
    ASSERT_EQ(NET_StartBrowser(settings), 1);
    // Several rounds of work, so a warning repeated with each round would be counted more than
    // once.
    for (int i = 0; i < 3; ++i)
    {
        NET_GetBrowserHost().Pump(0);
        NET_DoBrowserMessageLoopWork();
    }
    int warnings = 0;
    for (const std::string& line : m_Log.m_Lines) warnings += line.find("sandbox") != std::string::npos;
    EXPECT_EQ(warnings, geteuid() == 0 ? 1 : 0);
}

TEST_F(WebBrowserTest, MissingBrowserStopsWhileTheCheckFlagIsOn)
{
    NET_WebBrowserCef5414 b;
    MOS_Terminate_ClearTexts();
    // With a recovery point set, a stop throws MOS_TerminateException where it would otherwise end
    // the program, so the test can go on and read the texts.
    MOS_RecoveryPoint_Set();
    MOS_CheckFlag = 1;
    EXPECT_THROW(b.LoadUrl(Text(MOS_StringTemp(u"about:blank"))), MOS_TerminateException);
    EXPECT_EQ(std::u16string(MOS_TerminateWhereText), u"NET_WebBrowserCef::LoadUrl()");
    EXPECT_EQ(std::u16string(MOS_TerminateMessageText), u"Browser window not set");
    // Set again before each call, so that the call does not depend on what the stop before it left
    // in the flag.
    MOS_CheckFlag = 1;
    EXPECT_THROW(b.CallClientToWeb(Text(), Text()), MOS_TerminateException);
    EXPECT_EQ(std::u16string(MOS_TerminateMessageText), u"Browser view not set");
    MOS_CheckFlag = 1;
    EXPECT_THROW(b.TunnelAPICallToWeb(1, 2, Text(), Text()), MOS_TerminateException);
    EXPECT_EQ(std::u16string(MOS_TerminateWhereText), u"NET_WebBrowserCef::TunnelAPICallToWeb()");
    EXPECT_EQ(std::u16string(MOS_TerminateMessageText), u"Browser view not set");
    // Emptied here so that the last check can show that the calls with checks off stopped nowhere.
    MOS_Terminate_ClearTexts();
    MOS_RecoveryPoint_Clear();
    MOS_CheckFlag = 0;
    // With checks off the same calls must return quietly without a browser, and so must Shutdown.
    b.LoadUrl(Text(MOS_StringTemp(u"about:blank")));
    b.CallClientToWeb(Text(), Text());
    b.TunnelAPICallToWeb(1, 2, Text(), Text());
    b.Shutdown();
    EXPECT_EQ(MOS_TerminateWhereText[0], u'\0');
}

// ---- the page-call formats and the bridge ----

TEST(WebPageCallFormats, ScriptTexts)
{
    const auto c2w = [](const std::u16string& n, const std::u16string& d)
    { return Narrow(NET_WebBrowserCef::ClientToWebScript(OS_ToString(n), OS_ToString(d))); };
    EXPECT_EQ(c2w(u"ping", u"a b'c"), "qxBridge.c2w('ping', 'a\\u0020b\\u0027c');");
    // The data tries to close the string and start a call of its own. With the quote, brackets and
    // semicolons escaped, it stays one argument of c2w.
    EXPECT_EQ(
        c2w(u"a'b", u"x');alert(1);('"),
        "qxBridge.c2w('a\\u0027b', 'x\\u0027\\u0029\\u003balert\\u00281\\u0029\\u003b\\u0028\\u0027');");
    const auto api = [](int64_t a, uint64_t b, const std::u16string& c, const std::u16string& d)
    { return Narrow(NET_WebBrowserCef::TunnelAPIScript(a, b, OS_ToString(c), OS_ToString(d))); };
    EXPECT_EQ(api(-5, 7, u"x", u"y"), "qxBridge.c2wAPI(-5, 7, 'x', 'y');");
    // The extreme values show that the first number is written signed and the second unsigned,
    // both in full.
    EXPECT_EQ(api(INT64_MIN, UINT64_MAX, u"x", u""),
              "qxBridge.c2wAPI(-9223372036854775808, 18446744073709551615, 'x', '');");
    // PageScript puts the second text between the brackets as it is. A caller has to pass finished
    // arguments, quoted and escaped already.
    EXPECT_EQ(Narrow(NET_WebBrowserCef::PageScript(OS_ToString(u"f"), OS_ToString(u"1, 'a'"))),
              "qxBridge.f(1, 'a');");
}

TEST_F(WebBrowserTest, PageCallsReachTheClientByTheirThirdArgument)
{
    NET_WebBrowserCef5414& b = Make(100, 100);
    WebEvents& e = Watch(b);
    const std::string url = s_Server->url("/calls.html");
    s_Server->serveFile("/frame.html", WebHtml("<script>window.hasBridge = typeof qxClient;</script>"));
    Load(b, e, "/calls.html", WebHtml("<iframe src='/frame.html'></iframe>"));
    // Of the four calls with "a" and "b" and at most a third argument, three go to the client and
    // one to the web side. The calls with one argument, with four, or with a number as the name
    // reach neither.
    b.GetPortView()->RunScript("qxClient.w2c('a', 'b'); qxClient.w2c('a', 'b', 1); qxClient.w2c('a', 'b', 2);"
                               "qxClient.w2c('a', 'b', 'x'); qxClient.w2c('a'); qxClient.w2c('a', 'b', 1, 2);"
                               "qxClient.w2c(5, 'b'); qxClient.w2c('end', '')",
                               "");
    // The "end" call is the last in the script, so once it is here the calls before it have been
    // handled too.
    ASSERT_TRUE(WorkUntil([&] { return !e.m_ToClient.empty() && e.m_ToClient.back().first == "end"; }));
    const std::vector<std::pair<std::string, std::string>> toClient = {
        {"a", "b"}, {"a", "b"}, {"a", "b"}, {"end", ""}};
    EXPECT_EQ(e.m_ToClient, toClient);
    EXPECT_EQ(e.m_ToWeb, (std::vector<std::pair<std::string, std::string>>{{"a", "b"}}));
    ASSERT_FALSE(e.m_CallUrls.empty());
    EXPECT_EQ(e.m_CallUrls[0], url);
    // The URL belongs to the call being handled; afterwards it is empty.
    EXPECT_EQ(Narrow(b.GetPageCallURL()), "");
    // Only the main frame gets qxClient. The frame inside does not, although its page comes from
    // the same server.
    EXPECT_EQ(Ask(b, e, "typeof document.querySelector('iframe').contentWindow.qxClient"), "undefined");
}

TEST_F(WebBrowserTest, ClientCallsArriveUnchangedAndRunNoInjectedScript)
{
    NET_WebBrowserCef5414& b = Make(100, 100);
    WebEvents& e = Watch(b);
    // The page's own qxBridge sends its arguments straight back, so the recorder shows what the
    // page really received after the script was built and run.
    Load(b, e, "/bridge.html",
         WebHtml("<script>window.qxBridge = {c2w: function (n, d) { qxClient.w2c('c2w:' + n, d); },"
                 "c2wAPI: function (a, b, c, d) { qxClient.w2c('api:' + a + ',' + b + ',' + c, d); }};"
                 "window.marker = 0;</script>"));
    b.CallClientToWeb(OS_ToString(u"a'b"), OS_ToString(u"x');marker=1;('"));
    ASSERT_TRUE(WorkUntil([&] { return !e.m_ToClient.empty(); }));
    EXPECT_EQ(e.m_ToClient.back(), (std::pair<std::string, std::string>("c2w:a'b", "x');marker=1;('")));
    // The data holds "marker=1" behind a closing quote and bracket. Had it run as script, the
    // answer would be 1.
    EXPECT_EQ(Ask(b, e, "marker"), "0");

    b.TunnelAPICallToWeb(-5, 7, OS_ToString(u"x"), OS_ToString(u"y\u00e9\U0001F600"));
    // The list already holds earlier answers, so the wait looks for the "api:" prefix and not just
    // for an element.
    ASSERT_TRUE(WorkUntil([&] { return e.m_ToClient.back().first.rfind("api:", 0) == 0; }));
    EXPECT_EQ(e.m_ToClient.back(), (std::pair<std::string, std::string>("api:-5,7,x", "y\u00e9\U0001F600")));

    // 512 KiB of quotes, backslashes and control characters (as UTF-16) there and back.
    std::u16string hostile;
    const char16_t kUnits[] = {u'\'', u'\\', u'"', u'\n', u'\r', u'\t', u'\0', u'<', u'\u2028', u'\u0001'};
    // Half of 512 * 1024 is 262144 units of two bytes each, filled by going round the ten
    // characters, the zero character among them.
    for (size_t i = 0; hostile.size() < 512 * 1024 / 2; ++i) hostile += kUnits[i % std::size(kUnits)];
    const std::u16string name = hostile.substr(0, 300);
    b.CallClientToWeb(OS_ToString(name), OS_ToString(hostile));
    // The earlier answers are all short, so more than 1000 bytes can only be this one.
    ASSERT_TRUE(WorkUntil([&] { return e.m_ToClient.back().second.size() > 1000; }, 20000));
    EXPECT_EQ(e.m_ToClient.back().first, "c2w:" + port::kernel::Utf16ToUtf8(name));
    // Compared inside EXPECT_TRUE so that a failure does not print both long texts.
    EXPECT_TRUE(e.m_ToClient.back().second == port::kernel::Utf16ToUtf8(hostile));
}

TEST_F(WebBrowserTest, PagesSeeTheClientsAgentAndPlayWithoutAGesture)
{
    // One second of 8-bit silence at 8 kHz.
    std::string wav = "RIFF" + std::string(4, '\0') + "WAVEfmt ";
    // Writes the low byte first, as WAV wants it: 8000 in four bytes becomes 40 1F 00 00.
    const auto put = [&](uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i) wav += char((v >> (8 * i)) & 0xFF);
    };
    // The format block: its length 16, PCM, one channel, 8000 samples and 8000 bytes a second, one
    // byte a frame, 8 bits.
    put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(8000, 4), put(1, 2), put(8, 2);
    // In unsigned 8-bit sound the middle value 0x80 is silence, and 8000 of them last one second.
    wav += "data", put(8000, 4), wav += std::string(8000, char(0x80));
    // The length field was left empty because the size was not known yet. It counts what follows
    // it: 8044 bytes in all less 8 gives 8036.
    for (int i = 0; i < 4; ++i) wav[4 + i] = char(((wav.size() - 8) >> (8 * i)) & 0xFF);
    nettest::HttpReply tone;
    tone.body = wav;
    tone.headers = {{"Content-Type", "audio/wav"}};
    s_Server->route("/tone.wav", tone);

    NET_WebBrowserCef5414& b = Make(100, 100);
    WebEvents& e = Watch(b);
    Load(b, e, "/agent.html", WebHtml("<audio id=a autoplay loop src='/tone.wav'></audio>"));
    EXPECT_EQ(Ask(b, e, "navigator.userAgent"),
              "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/107.0.0.0 Safari/537.36 Awesomium/1337");
    // No click or key was sent to this page, so a playing element shows that autoplay needs no
    // gesture. The sound loops, so it can't have ended before the question.
    EXPECT_TRUE(WorkUntil([&] { return Ask(b, e, "document.getElementById('a').paused") == "false"; }));
}

// ---- input ----

TEST_F(WebBrowserTest, MouseMessagesAsThePageSeesThem)
{
    NET_WebBrowserCef5414& b = Make(200, 100);
    WebEvents& e = Watch(b);
    // The page reports each event as its name, position and held buttons; a wheel event adds its
    // delta and whether Ctrl was down.
    Load(b, e, "/mouse.html",
         WebHtml(
             "<script>for (const t of ['mousemove', 'mousedown', 'mouseup', 'wheel', 'mouseleave',"
             "'contextmenu', 'auxclick', 'dblclick'])"
             "document.addEventListener(t, ev => qxClient.w2c('m', t + ' ' + ev.clientX + ' ' + ev.clientY +"
             "' ' + ev.buttons + (t == 'wheel' ? ' ' + ev.deltaY + ' ' + ev.ctrlKey : '')));</script>",
             "<style>html,body{margin:0;height:100%}</style>"));
    const auto send =
        [&](OS_InputMessage::MESSAGE_TYPE type, float x, float y, uint32_t flags = 0, int wheel = 0)
    {
        OS_InputMessage m(MAT_Vector2{x, y}, type);
        m.m_Flags = flags;
        m.m_WheelDelta = wheel;
        b.InjectMouseEvent(m);
    };
    // Positions are cut to whole pixels and not rounded: 10.9, 20.2 arrives as 10 20.
    send(OS_InputMessage::MT_MOUSEMOVE, 10.9f, 20.2f);
    send(OS_InputMessage::MT_MOUSELBUTTONDOWN, 10.9f, 20.2f, 1);
    send(OS_InputMessage::MT_MOUSEMOVE, 12.0f, 20.0f, 1);
    send(OS_InputMessage::MT_MOUSELBUTTONUP, 12.0f, 20.0f);
    // The right and middle buttons and the double click are sent too, but must not show up as
    // contextmenu, auxclick or dblclick.
    send(OS_InputMessage::MT_MOUSERBUTTONDOWN, 12.0f, 20.0f);
    send(OS_InputMessage::MT_MOUSERBUTTONUP, 12.0f, 20.0f);
    send(OS_InputMessage::MT_MOUSEMBUTTONDOWN, 12.0f, 20.0f);
    send(OS_InputMessage::MT_MOUSELBUTTONDBLCLK, 12.0f, 20.0f);
    // The sign turns on the way: a wheel delta of -120 scrolls down, which the page sees as a
    // deltaY of 120. The flag for the left button is set here as well, yet the page must see no
    // button.
    send(OS_InputMessage::MT_MOUSEWHEEL, 12.0f, 20.0f, 1, -120);
    send(OS_InputMessage::MT_MOUSELEAVE, 12.0f, 20.0f);
    // Sent through a short timer, so that the input injected before has time to reach the page
    // first.
    b.GetPortView()->RunScript("setTimeout(() => qxClient.w2c('m', 'end'), 50)", "");
    ASSERT_TRUE(WorkUntil([&] { return !e.m_ToClient.empty() && e.m_ToClient.back().second == "end"; }));
    // From the first event of ours on (the browser may move the pointer to the page's corner first).
    std::vector<std::string> seen;
    for (const auto& [name, data] : e.m_ToClient)
        if (!seen.empty() || data == "mousemove 10 20 0") seen.push_back(data);
    // Four events in a fixed order, then the wheel and the leave. This also guards the fixed
    // indexes and the range below.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen[0], "mousemove 10 20 0");
    EXPECT_EQ(seen[1], "mousedown 10 20 1");
    EXPECT_EQ(seen[2], "mousemove 12 20 1");
    EXPECT_EQ(seen[3], "mouseup 12 20 0");
    // The wheel comes as it is scrolled, before or after the leave; no button is held on it.
    const std::vector<std::string> last(seen.begin() + 4, seen.end());
    EXPECT_NE(std::find(last.begin(), last.end(), "wheel 12 20 0 120 false"), last.end());
    // The leave is reported at -1, -1 whatever position the message had.
    EXPECT_NE(std::find(last.begin(), last.end(), "mouseleave -1 -1 0"), last.end());
    for (const std::string& s : seen)
    {
        EXPECT_EQ(s.find("contextmenu"), std::string::npos);
        EXPECT_EQ(s.find("auxclick"), std::string::npos);
        EXPECT_EQ(s.find("dblclick"), std::string::npos);
    }
}

TEST_F(WebBrowserTest, CopyAndPasteGoThroughTheDesktopClipboard)
{
    NET_WebBrowserCef5414& b = Make(200, 100);
    WebEvents& e = Watch(b);
    Load(b, e, "/edit.html", WebHtml("<input id=i value='copied text'><input id=j>"));
    b.SetFocus(1);
    b.GetPortView()->RunScript("document.getElementById('i').focus()", "");
    // A script only starts on its way with RunScript. The answer shows that the field has the
    // focus, without which SelectAll and Copy would work on something else.
    EXPECT_EQ(Ask(b, e, "document.activeElement.id"), "i");
    b.SelectAll();
    b.Copy();
    Text clipboard;
    ASSERT_TRUE(WorkUntil(
        [&]
        {
            // Emptied before each try, so that a text from the last round can't be taken for a new
            // one.
            clipboard = Text();
            g_WebOs->OS_GetClipboardText(clipboard);
            return Narrow(clipboard) == "copied text";
        }));
    ASSERT_EQ(g_WebOs->OS_SetClipboardText(MOS_StringTemp(u"pasted \u00e9")), 1);
    b.GetPortView()->RunScript("document.getElementById('j').focus()", "");
    EXPECT_EQ(Ask(b, e, "document.activeElement.id"), "j");
    b.Paste();
    // The condition asks the page each time, and Ask works the loop itself while it waits.
    EXPECT_TRUE(
        WorkUntil([&] { return Ask(b, e, "document.getElementById('j').value") == "pasted \u00e9"; }));
}

TEST_F(WebBrowserTest, LinkClicksInTheMainFrameAreHandedToTheOwner)
{
    NET_WebBrowserCef5414& b = Make(200, 100);
    WebEvents& e = Watch(b);
    const std::string page = s_Server->url("/link.html");
    Load(b, e, "/link.html",
         WebHtml("<a href='/next.html' style='position:absolute;left:0;top:0;width:100px;height:50px;"
                 "display:block'>x</a>",
                 "<style>body{margin:0}</style>"));
    // A real click and not a script, as it is the user's click on a link that goes to the owner.
    WebClick(b, 10, 10);
    ASSERT_TRUE(WorkUntil([&] { return !e.m_Links.empty(); }));
    EXPECT_EQ(e.m_Links, std::vector<std::string>{s_Server->url("/next.html")});
    // Time for a navigation that must not happen; the address still is that of the first page.
    WorkUntil([] { return false; }, 200);
    EXPECT_EQ(Narrow(b.GetCurrentURL()), page);
    // Loading it is the owner's choice.
    s_Server->serveFile("/next.html", WebHtml("next"));
    e.m_Loading.clear();
    // A load started by the owner does go through and is not handed back as a link.
    b.LoadUrl(Wide(s_Server->url("/next.html")));
    ASSERT_TRUE(WorkUntil([&] { return !e.m_Loading.empty() && e.m_Loading.back() == 0; }));
    EXPECT_EQ(Narrow(b.GetCurrentURL()), s_Server->url("/next.html"));
}

// The page's drop-down list, drawn by the client over the page. The messages stand for the panel's:
// it hands the user's clicks and keys to the browser as these.
TEST_F(WebBrowserTest, ADropDownListOpensInTheClientAndItsChoiceReachesThePage)
{
    NET_WebBrowserCef5414& b = Make(300, 200);
    WebEvents& e = Watch(b);
    Load(b, e, "/select.html",
         WebHtml("<select id=s style='position:absolute;left:10px;top:10px;width:120px;height:24px'>"
                 "<option>Apple<option>Banana<option disabled>Cherry<option>Date</select>"
                 "<script>const s = document.getElementById('s');"
                 "for (const t of ['input', 'change']) s.addEventListener(t, () =>"
                 "qxClient.w2c(t, s.value + ' ' + s.selectedIndex));</script>",
                 "<style>html,body{margin:0;height:100%;background:#00ff00}</style>"));
    // Whether the page's green shows at the view point (the frames are JPEG: near the colour).
    const auto green = [&](int x, int y)
    {
        const PIG_Bitmap32& out = b.GetOutputBitmap();
        // Until a frame of the full size is there the point may lie outside the bitmap. The check
        // also counts such a frame as "not green", so the waits go on.
        if (out.Bitmap_GetHeight() <= y || out.Bitmap_GetWidth() <= x) return false;
        // The stored rows run from the bottom, so the view's y is turned round before reading.
        const PIG_Color::BGRA_U8 p = out.Bitmap_At(x, out.Bitmap_GetHeight() - 1 - y);
        return p.g > 200 && p.r < 60 && p.b < 60;
    };
    // A point under the element, where the list will stand: the page's green before.
    ASSERT_TRUE(WorkUntil([&] { return green(40, 60); }));
    const auto click = [&](int x, int y) { WebClick(b, x, y); };
    const auto key = [&](uint32_t code)
    {
        OS_InputMessage m(MAT_Vector2{0, 0}, OS_InputMessage::MT_KEYRAW);
        // 0x100 is the message for a key going down and the next word holds the key's code.
        m.m_KeyData[0] = 0x100;
        m.m_KeyData[1] = code;
        b.InjectKeyboardEvent(m);
    };
    const auto openIt = [&]
    {
        // The point lies inside the element, which spans 10 to 130 across and 10 to 34 down.
        click(50, 20);
        return WorkUntil([&] { return b.GetOpenList().IsOpen(); });
    };
    // The browser keeps one list object, so this reference stays good while the list opens and
    // closes.
    const NET_WebSelectList& list = b.GetOpenList();
    const auto rowCentre = [&](int item)
    {
        // The 1 is the list's frame above the first row. With a top of 34, item 0 begins at 35 and
        // item 3 begins three row heights below that.
        return PIG_Point{list.Box().left + 30,
                         list.Box().top + 1 + item * list.RowHeight() + list.RowHeight() / 2};
    };

    // A click opens the list under the element, over the page's picture.
    ASSERT_TRUE(openIt());
    EXPECT_EQ(list.Box().left, 10);
    // The list stands right under the element: 10 + 24 = 34.
    EXPECT_EQ(list.Box().top, 34);
    EXPECT_EQ(list.VisibleRows(), 4);
    // An open list starts on the element's present value, here the first option.
    EXPECT_EQ(list.Highlighted(), 0);
    EXPECT_FALSE(green(40, 60));
    // Its rows stand in their order on the output: the lit "Apple" at the top, "Date" plain at the
    // bottom (a point right of their texts).
    const auto shown = [&](int item)
    {
        const PIG_Bitmap32& out = b.GetOutputBitmap();
        // The same row centre as in rowCentre, but read near the right edge, where no text changes
        // the colour.
        const int y = list.Box().top + 1 + item * list.RowHeight() + list.RowHeight() / 2;
        return out.Bitmap_At(list.Box().right - 8, out.Bitmap_GetHeight() - 1 - y);
    };
    EXPECT_TRUE(shown(0).b > 150 && shown(0).r < 60) << int(shown(0).r) << "," << int(shown(0).g) << "," << int(shown(0).b);
    EXPECT_TRUE(shown(3).r > 230 && shown(3).g > 230 && shown(3).b > 230)
        << int(shown(3).r) << "," << int(shown(3).g) << "," << int(shown(3).b);
    b.DeliverPaint(0);
    ASSERT_FALSE(e.m_Bitmaps.empty());

    // A click on "Date" makes it the element's value, with its input and change events.
    const PIG_Point date = rowCentre(3);
    click(date.x, date.y);
    // The list closes within the click itself, with no loop work between. The page's events need
    // the loop and are waited for.
    EXPECT_FALSE(list.IsOpen());
    ASSERT_TRUE(WorkUntil([&] { return e.m_ToClient.size() >= 2; }));
    // The page gets input before change, both with the new value already set.
    EXPECT_EQ(e.m_ToClient[0], (std::pair<std::string, std::string>{"input", "Date 3"}));
    EXPECT_EQ(e.m_ToClient[1], (std::pair<std::string, std::string>{"change", "Date 3"}));
    // The page shows again where the list stood.
    EXPECT_TRUE(green(40, 60));

    // Keys: up skips the disabled "Cherry", Enter chooses "Banana".
    e.m_ToClient.clear();
    ASSERT_TRUE(openIt());
    EXPECT_EQ(list.Highlighted(), 3);
    // 0x26 is the up key: from "Date", item 3, it passes over the disabled item 2 and lands on 1.
    // 0x0D is Enter.
    key(0x26);
    key(0x0D);
    EXPECT_FALSE(list.IsOpen());
    ASSERT_TRUE(WorkUntil([&] { return e.m_ToClient.size() >= 2; }));
    EXPECT_EQ(e.m_ToClient[1], (std::pair<std::string, std::string>{"change", "Banana 1"}));

    // Escape and a click outside close it without a change; a click on the disabled item changes nothing.
    e.m_ToClient.clear();
    ASSERT_TRUE(openIt());
    // The down key moves the highlight first, so that Escape has a choice to throw away.
    key(0x28);
    key(0x1B);
    EXPECT_FALSE(list.IsOpen());
    ASSERT_TRUE(openIt());
    const PIG_Point cherry = rowCentre(2);
    click(cherry.x, cherry.y);
    // A disabled item neither is chosen nor closes the list.
    EXPECT_TRUE(list.IsOpen());
    click(250, 180);
    EXPECT_FALSE(list.IsOpen());
    EXPECT_EQ(Ask(b, e, "s.value + ' ' + s.selectedIndex"), "Banana 1");
    EXPECT_EQ(e.m_ToClient.size(), 1u); // the answer only

    // The keys that open a focused list: F4, and Alt with Down (a system key).
    b.SetFocus(1);
    ASSERT_TRUE(WorkUntil(
        [&] { return Ask(b, e, "document.hasFocus() && document.activeElement === s") == "true"; }));
    // 0x73 is F4. The keys go to the page first, so the list opens only after loop work, while a
    // key for an open list acts at once.
    key(0x73);
    ASSERT_TRUE(WorkUntil([&] { return list.IsOpen(); }));
    EXPECT_EQ(list.Highlighted(), 1);
    key(0x1B);
    EXPECT_FALSE(list.IsOpen());
    g_WebOs->m_Keys = 0x10; // the left Alt key held
    OS_InputMessage altDown(MAT_Vector2{0, 0}, OS_InputMessage::MT_KEYRAW);
    // 0x104 is the message for a key pressed while Alt is held. The Alt state itself comes from
    // the platform object, so m_Keys has to be set before the key is injected.
    altDown.m_KeyData[0] = 0x104;
    altDown.m_KeyData[1] = 0x28;
    b.InjectKeyboardEvent(altDown);
    g_WebOs->m_Keys = 0;
    ASSERT_TRUE(WorkUntil([&] { return list.IsOpen(); }));
    key(0x1B);
    EXPECT_EQ(Ask(b, e, "s.value"), "Banana");
}

TEST(WebKeyEvents, MessagesAndModifierWords)
{
    ASSERT_NE(g_WebOs, nullptr);
    struct Row
    {
        uint32_t message;
        uint32_t keys; // bit 2k left, 2k+1 right of shift, control, alt, windows
        pb::KeyKind kind;
        bool system;
        uint32_t modifiers;
    };
    // The expected words add up from the rows themselves: shift 0x02, control 0x04, alt 0x08,
    // windows 0x80, a left key 0x400 and a right key 0x800. Left and right Shift together give
    // 0xC02. The AltGr rows add 0x1000 and drop the control and alt bits but keep the side bits,
    // so left Shift with right Alt is 0x1000 + 0x800 + 0x400 + 0x02 = 0x1C02.
    const Row kRows[] = {
        {0x100, 0, pb::KeyKind::kRawDown, false, 0},
        {0x101, 0, pb::KeyKind::kUp, false, 0},
        {0x104, 0, pb::KeyKind::kRawDown, true, 0},
        {0x105, 0, pb::KeyKind::kUp, true, 0},
        {0x106, 0, pb::KeyKind::kChar, true, 0},
        {0x102, 0, pb::KeyKind::kChar, false, 0},
        {0x100, 0x01, pb::KeyKind::kRawDown, false, 0x402},
        {0x100, 0x02, pb::KeyKind::kRawDown, false, 0x802},
        {0x100, 0x04, pb::KeyKind::kRawDown, false, 0x404},
        {0x100, 0x08, pb::KeyKind::kRawDown, false, 0x804},
        {0x100, 0x10, pb::KeyKind::kRawDown, false, 0x408},
        {0x100, 0x20, pb::KeyKind::kRawDown, false, 0x808},
        {0x100, 0x40, pb::KeyKind::kRawDown, false, 0x480},
        {0x100, 0x80, pb::KeyKind::kRawDown, false, 0x880},
        {0x100, 0x03, pb::KeyKind::kRawDown, false, 0xC02},
        // AltGr: a character with the right Alt key held; left Shift stays.
        {0x102, 0x21, pb::KeyKind::kChar, false, 0x1C02},
        // AltGr from left Control with right Alt.
        {0x102, 0x24, pb::KeyKind::kChar, false, 0x1C00},
    };
    for (const Row& r : kRows)
    {
        // KeyEventOf reads the held keys from the platform object at the time of the call, not
        // from the message.
        g_WebOs->m_Keys = r.keys;
        OS_InputMessage m(MAT_Vector2{0, 0}, OS_InputMessage::MT_KEYRAW);
        m.m_KeyData[0] = r.message;
        // The second and third words pass through unchanged, as the key code and the native code.
        m.m_KeyData[1] = 0x41;
        m.m_KeyData[2] = 0x1E0001;
        const pb::KeyEvent key = NET_WebBrowserCef5414::KeyEventOf(m);
        EXPECT_EQ(key.kind, r.kind) << std::hex << r.message;
        EXPECT_EQ(key.systemKey, r.system) << std::hex << r.message;
        EXPECT_EQ(key.modifiers, r.modifiers) << std::hex << r.message << " keys " << r.keys;
        EXPECT_EQ(key.windowsKeyCode, 0x41);
        EXPECT_EQ(key.nativeKeyCode, 0x1E0001);
    }
    g_WebOs->m_Keys = 0;
}

TEST_F(WebBrowserTest, KeyMessagesReachThePage)
{
    NET_WebBrowserCef5414& b = Make(200, 100);
    WebEvents& e = Watch(b);
    Load(b, e, "/keys.html",
         WebHtml("<input id=i autofocus><script>for (const t of ['keydown', 'keyup', 'keypress'])"
                 "document.addEventListener(t, ev => qxClient.w2c('k', t + ' ' + ev.keyCode + ' ' +"
                 "(ev.shiftKey ? 'S' : '') + (ev.ctrlKey ? 'C' : '')));</script>"));
    b.SetFocus(1);
    // Focus reaches the page asynchronously; typing starts once the field holds it.
    std::string focused;
    // Each round sets the focus again and then asks, since the view's focus may come after the
    // element's. The loop gives up after 50 answers, and the assertion below reports the last one.
    for (int i = 0; i < 50 && focused != "true i"; ++i)
        focused = Ask(b, e, "(document.getElementById('i').focus(), document.hasFocus() + ' ' + "
                            "document.activeElement.id)");
    ASSERT_EQ(focused, "true i");
    struct Row
    {
        uint32_t message, wParam, keys;
        const char* seen;
    };
    // Each message gives one page event. The "S" comes from m_Keys and not from the message, so
    // the second row, with no key held, has none.
    const Row kRows[] = {
        {0x100, 0x41, 0x01, "keydown 65 S"},
        {0x101, 0x41, 0, "keyup 65 "},
        {0x102, 'b', 0, "keypress 98 "},
    };
    for (const Row& r : kRows)
    {
        g_WebOs->m_Keys = r.keys;
        OS_InputMessage m(MAT_Vector2{0, 0}, OS_InputMessage::MT_KEYRAW);
        m.m_KeyData[0] = r.message;
        m.m_KeyData[1] = r.wParam;
        const size_t before = e.m_ToClient.size();
        b.InjectKeyboardEvent(m);
        // The next message waits for this one's event, so that a late event can't be taken for the
        // following row's.
        ASSERT_TRUE(WorkUntil([&] { return e.m_ToClient.size() > before; }, 3000)) << r.seen;
        EXPECT_EQ(e.m_ToClient.back().second, r.seen) << std::hex << r.message;
    }
    g_WebOs->m_Keys = 0;
    // Only the character message types. The raw press of 0x41 was seen as keydown but left no
    // letter, so the field holds just "b".
    EXPECT_EQ(Ask(b, e, "document.getElementById('i').value"), "b");
}
} // namespace
