/*
 * Drives a real headless browser through Host and View and checks what comes back through the
 * listener interfaces. Recorder and HostNotices merely store what they are told, so a typical test
 * acts on a view, pumps the host until the stored data meets a condition, and then asserts on it.
 * The BrowserLife tests kill, stop or configure the browser and build their own Host where they
 * need one. The BrowserPages tests share one Host and one loopback server, open fresh views on
 * them, and close those views again before the next test begins. Pages report back by the page
 * call qxClient.w2c, by their title, or by the requests they send to the server.
 */
#include "port/browser/browser_host.h"

#include "picture/pig_picture_jpg.h"
#include "picture/pig_picture_png.h"
#include "support/net_test_servers.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace port::browser;

namespace
{
// How long a step of the browser may take: only a loaded machine comes near it.
constexpr int kBoundMs = 60000;

// An owned copy of one page call. The callback hands over string views, whose text need not
// outlive the callback, while tests read the calls much later.
struct PageCall
{
    std::string name, data;
    // Empty when the page passed two arguments, which differs from a third argument of 0:
    // w2c('a','b') leaves it empty, w2c('a','b','x') gives 0.
    std::optional<uint32_t> third;
    std::string url;
};

// Entries are appended and stay until a test clears them. A test that waits for something new must
// therefore clear the vector first or wait for a larger count, or an old entry would satisfy the
// wait at once.
struct Recorder : ViewListener
{
    bool created = false, closed = false;
    // Status codes of ended page processes. The tests expect 1 when the whole browser was killed
    // and 2 when only its renderers were.
    std::vector<int32_t> gone;
    std::vector<std::string> frames; // encoded pictures
    // Grows in step with frames and formats, one entry in each per OnFrame, so back() of all three
    // speaks of the same frame. The size here is the one the callback reported, not the one found
    // by decoding.
    std::vector<std::pair<int32_t, int32_t>> frameSizes;
    std::vector<PictureFormat> formats;
    std::vector<std::string> titles, tooltips, links, popups, copied, notices, finished;
    std::vector<int32_t> cursors;
    std::vector<std::pair<int32_t, std::string>> errors;
    std::vector<PageCall> calls;
    std::vector<SelectList> lists;

    void OnCreated(View&) override { created = true; }
    void OnClosed(View&) override { closed = true; }
    // Keeps the encoded bytes and leaves decoding to the tests that look at pixels. The string is
    // built from pointer and length, so zero bytes inside the picture survive.
    void OnFrame(View&, bool, PictureFormat f, std::span<const uint8_t> p, int32_t w, int32_t h) override
    {
        frames.emplace_back(reinterpret_cast<const char*>(p.data()), p.size());
        frameSizes.emplace_back(w, h);
        formats.push_back(f);
    }
    void OnTitle(View&, std::string_view t) override { titles.emplace_back(t); }
    void OnTooltip(View&, std::string_view t) override { tooltips.emplace_back(t); }
    void OnCursor(View&, int32_t k) override { cursors.push_back(k); }
    void OnLoadingFinished(View&, std::string_view u) override { finished.emplace_back(u); }
    // Keeps the code and the error text; the address of the failed load is dropped.
    void OnLoadError(View&, int32_t c, std::string_view t, std::string_view) override
    {
        errors.emplace_back(c, t);
    }
    void OnLinkClicked(View&, std::string_view u) override { links.emplace_back(u); }
    void OnListOpened(View&, const SelectList& l) override { lists.push_back(l); }
    void OnPopupRequested(View&, std::string_view u) override { popups.emplace_back(u); }
    void OnPageProcessGone(View&, int32_t s) override { gone.push_back(s); }
    void OnCopiedText(View&, std::string_view t) override { copied.emplace_back(t); }
    void OnPageCall(View&, std::string_view n, std::string_view d, std::optional<uint32_t> t,
                    std::string_view u) override
    {
        calls.push_back({std::string(n), std::string(d), t, std::string(u)});
    }
    void OnNotice(View&, std::string_view t) override { notices.emplace_back(t); }
};

struct HostNotices : HostListener
{
    std::vector<std::string> notices, ended;
    void OnNotice(std::string_view t) override { notices.emplace_back(t); }
    void OnBrowserEnded(std::string_view t) override { ended.emplace_back(t); }
};

// The condition is tested before the clock, so one that already holds returns true without
// pumping, and one that comes true in the last Pump still counts. The deadline is looked at only
// between pumps, so the wait can overrun by the length of one Pump. The result is returned rather
// than asserted: callers wrap it in ASSERT_TRUE where going on would make no sense.
template <class Pred> bool PumpUntil(Host& host, Pred pred, int ms = kBoundMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred())
    {
        if (std::chrono::steady_clock::now() >= end) return false;
        host.Pump(50);
    }
    return true;
}

// Decodes a frame with the picture module's readers.
PIG_Bitmap32 Decode(const std::string& bytes, PictureFormat format)
{
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    PIG_Bitmap32 out;
    std::unique_ptr<PIG_Picture> picture;
    // Only kPng selects the PNG reader; any other format goes to the JPEG reader.
    if (format == PictureFormat::kPng)
        picture = std::make_unique<PIG_PicturePNG>();
    else
        picture = std::make_unique<PIG_PictureJPG>();
    // If the bytes don't open as a picture, out stays as default-constructed. Callers check the
    // width or height before they rely on pixels. The bitmap belongs to picture, which ends with
    // this function, so it is assigned to out here.
    if (picture->Picture_Open(data, 0, PIG_Picture::NO_PIXEL_LIMIT, 0)) out = *picture->Picture_GetBitmap();
    return out;
}

// Signal 0 delivers nothing and only asks whether the process exists. ESRCH is required because a
// process that exists but may not be signalled fails too, with EPERM. An ended child that nobody
// has waited for still exists in this sense, so true also means that the child was reaped.
bool ProcessGone(pid_t pid)
{
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// The kernel separates the arguments in cmdline by zero bytes; they become spaces, which gives one
// readable line to search. If the process has already gone, the file doesn't open and the result
// is empty.
std::string CommandLineOf(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (char& c : s)
        if (c == '\0') c = ' ';
    return s;
}

// Both parts are inserted as they are, without escaping, so callers can pass scripts and styles
// and must quote attribute values themselves.
std::string Html(const std::string& body, const std::string& head = "")
{
    return "<!doctype html><html><head><meta charset=utf-8>" + head + "</head><body>" + body +
           "</body></html>";
}
} // namespace

// ---- life of the browser: each test its own browser ----

TEST(BrowserLife, MissingProgramIsReported)
{
    Host host;
    Settings s;
    s.executable = "/nonexistent/chromium-headless-shell";
    StartResult r = host.Start(s);
    EXPECT_EQ(r.status, StartStatus::kProgramNotFound);
    // The text must name the path that was tried, so that a user can see which setting is meant.
    EXPECT_NE(r.text.find("/nonexistent/chromium-headless-shell"), std::string::npos);
    EXPECT_FALSE(host.IsRunning());
    EXPECT_EQ(host.ProcessId(), 0);
    Recorder rec;
    // A host whose start failed can still be asked for a view; it answers with a null pointer.
    EXPECT_EQ(host.CreateView(100, 100, false, &rec), nullptr);
}

TEST(BrowserLife, ShutdownEndsAndReapsTheChild)
{
    Host host;
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(host.Start(Settings()).status, StartStatus::kStarted) << host.LastError();
    pid_t pid = host.ProcessId();
    ASSERT_GT(pid, 0);
    Recorder rec;
    auto view = host.CreateView(64, 64, false, &rec);
    ASSERT_NE(view, nullptr) << host.LastError();
    auto attached = std::chrono::steady_clock::now();
    // OnCreated is looked for only after a pump, although CreateView has already returned the
    // view.
    host.Pump(0);
    EXPECT_TRUE(rec.created);
    EXPECT_EQ(host.LiveViewCount(), 1);
    // Printed as a figure only. It depends on the machine, so nothing is asserted about it.
    std::printf("[ figures ] start to attached view: %lld ms\n",
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(attached - t0).count());
    // No pump follows before rec.closed is read: Shutdown itself has to deliver OnClosed before it
    // returns.
    host.Shutdown();
    EXPECT_TRUE(rec.closed);
    EXPECT_EQ(host.LiveViewCount(), 0);
    EXPECT_FALSE(host.IsRunning());
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1); // reaped already: no such child
    EXPECT_TRUE(ProcessGone(pid));
    // The shared pointer keeps the View object alive beyond its browser, and a command to it then
    // returns false.
    EXPECT_FALSE(view->LoadUrl("about:blank"));
    host.Shutdown(); // idempotent
}

// A listener that ends before its view is called no more: not by the end of a view whose close
// is still under way, nor by the end of an open view at Shutdown.
TEST(BrowserLife, AListenerGoneBeforeItsViewIsNotCalled)
{
    Host host;
    ASSERT_EQ(host.Start(Settings()).status, StartStatus::kStarted) << host.LastError();
    // Declared outside the inner block, while the recorders live inside it. The View objects thus
    // outlive their listeners, which is the situation under test.
    std::shared_ptr<View> closing, open;
    {
        Recorder a, b;
        closing = host.CreateView(64, 64, false, &a);
        open = host.CreateView(64, 64, false, &b);
        ASSERT_NE(closing, nullptr) << host.LastError();
        ASSERT_NE(open, nullptr) << host.LastError();
        // Close is only requested here. No pump runs before the recorders are destroyed, so the
        // end of this view is still to be handled when its listener has gone.
        ASSERT_TRUE(closing->Close());
        ASSERT_TRUE(open->LoadUrl("about:blank"));
    }
    // The pump gives the pending close a chance to finish, and Shutdown ends the view that is
    // still open. A callback in either would reach a destroyed Recorder.
    host.Pump(0);
    host.Shutdown();
    EXPECT_FALSE(open->IsOpen());
    EXPECT_EQ(host.LiveViewCount(), 0);
}

TEST(BrowserLife, KilledBrowserClosesItsViews)
{
    Host host;
    HostNotices hn;
    ASSERT_EQ(host.Start(Settings(), &hn).status, StartStatus::kStarted);
    Recorder rec;
    auto view = host.CreateView(64, 64, false, &rec);
    ASSERT_NE(view, nullptr);
    pid_t pid = host.ProcessId();
    // SIGKILL leaves the browser no chance to say goodbye, so the host has to notice the loss by
    // itself while it is pumped.
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(PumpUntil(host, [&] { return rec.closed; }));
    // Compares the whole vector: exactly one report, with code 1, even though the view is also
    // closed.
    EXPECT_EQ(rec.gone, std::vector<int32_t>{1});
    EXPECT_EQ(host.LiveViewCount(), 0);
    EXPECT_EQ(hn.ended.size(), 1u);
    // The test never waits for the child, so this holds only if the host has reaped it.
    EXPECT_TRUE(ProcessGone(pid));
    EXPECT_FALSE(view->LoadUrl("about:blank"));
    EXPECT_FALSE(host.LastError().empty());
    // After the loss the host object stays usable in a limited way: it refuses new views with a
    // null pointer, and a further Pump returns.
    EXPECT_EQ(host.CreateView(64, 64, false, &rec), nullptr);
    host.Pump(0);
}

// The page processes of the browser: its descendants started as renderers.
std::vector<pid_t> RendererProcesses(pid_t browser)
{
    // Membership is tested by process group, not by parent. It relies on the browser leading a
    // group whose id is its own process id, which the processes it starts inherit unless they
    // change it.
    std::vector<pid_t> out;
    for (const auto& e : std::filesystem::directory_iterator("/proc"))
    {
        // Entries of /proc that are not processes, such as "self", give 0 from atoi and are
        // skipped below.
        pid_t pid = pid_t(std::atoi(e.path().filename().c_str()));
        // A process that ended since the directory was read makes getpgid return -1, which matches
        // no browser. If it ends a moment later, its command line reads as empty and it isn't
        // listed either.
        if (pid <= 0 || getpgid(pid) != browser) continue;
        if (CommandLineOf(pid).find("--type=renderer") != std::string::npos) out.push_back(pid);
    }
    return out;
}

TEST(BrowserLife, EndedPageProcessIsReported)
{
    Host host;
    ASSERT_EQ(host.Start(Settings()).status, StartStatus::kStarted);
    Recorder rec;
    auto view = host.CreateView(64, 64, false, &rec);
    ASSERT_NE(view, nullptr);
    nettest::LoopbackHttpServer server;
    server.serveFile("/p.html", Html("page"));
    ASSERT_TRUE(view->LoadUrl(server.url("/p.html")));
    // The load must have finished first, so that a renderer surely exists by the time the
    // processes are listed.
    ASSERT_TRUE(PumpUntil(host, [&]
                          { return !rec.finished.empty() && rec.finished.back() == server.url("/p.html"); }));
    std::vector<pid_t> renderers = RendererProcesses(host.ProcessId());
    ASSERT_FALSE(renderers.empty());
    // Nothing here tells which renderer serves the view, so all of them are killed; the right one
    // is then among them.
    for (pid_t r : renderers) kill(r, SIGKILL);
    ASSERT_TRUE(PumpUntil(host, [&] { return !rec.gone.empty(); }));
    // Code 2 together with an open view sets this apart from the loss of the whole browser, which
    // gives 1 and closes the view.
    EXPECT_EQ(rec.gone[0], 2);
    EXPECT_FALSE(rec.closed);
    // The browser goes on: a new page in the same view.
    rec.finished.clear();
    ASSERT_TRUE(view->LoadUrl(server.url("/p.html")));
    ASSERT_TRUE(PumpUntil(host, [&]
                          { return !rec.finished.empty() && rec.finished.back() == server.url("/p.html"); }));
    // The server is declared after the host and so would be destroyed before it. Ending the
    // browser here lets it stop while server and listener still exist.
    host.Shutdown();
}

TEST(BrowserLife, StoppedBrowserIsKilledAfterTheBound)
{
    Host host;
    ASSERT_EQ(host.Start(Settings()).status, StartStatus::kStarted);
    pid_t pid = host.ProcessId();
    // A stopped process can neither answer a request to close nor exit by itself. Shutdown can
    // finish only by giving up the wait and using SIGKILL, which also ends stopped processes.
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    auto t0 = std::chrono::steady_clock::now();
    host.Shutdown();
    auto took = std::chrono::steady_clock::now() - t0;
    // Limits the whole Shutdown: the time it waits for the browser as well as the kill and the
    // reaping.
    EXPECT_LT(took, std::chrono::seconds(7));
    EXPECT_TRUE(ProcessGone(pid));
}

TEST(BrowserLife, SwitchesOfTheCommandLine)
{
    Host host;
    HostNotices hn;
    Settings s;
    s.userAgent = "TarvoTestAgent/1.0";
    ASSERT_EQ(host.Start(s, &hn).status, StartStatus::kStarted);
    host.Pump(0);
    std::string cmd = CommandLineOf(host.ProcessId());
    EXPECT_NE(cmd.find("--user-agent=TarvoTestAgent/1.0"), std::string::npos);
    EXPECT_NE(cmd.find("--autoplay-policy=no-user-gesture-required"), std::string::npos);
    // These two checks belong together: the browser is controlled through an inherited pipe, and
    // no debugging port is opened that other local processes could connect to.
    EXPECT_NE(cmd.find("--remote-debugging-pipe"), std::string::npos);
    EXPECT_EQ(cmd.find("--remote-debugging-port"), std::string::npos);
    // Chromium doesn't start as root with its sandbox on, so the host has to add the switch then
    // and tell the owner. For other users this test checks nothing about the sandbox.
    if (geteuid() == 0)
    {
        EXPECT_NE(cmd.find("--no-sandbox"), std::string::npos);
        // Compared as a whole vector, so any further notice during the start would fail the test
        // as well.
        EXPECT_EQ(hn.notices, std::vector<std::string>{"browser sandbox off: the program runs as root"});
    }
    host.Shutdown();
}

TEST(BrowserLife, SwitchesOfTheEnvironment)
{
    const char* old = std::getenv("TARVO_BROWSER_SWITCHES");
    // Copied before setenv, because the pointer from getenv may no longer be valid once the
    // variable is changed.
    std::string keep = old ? old : "";
    // A new switch begins only where blanks are followed by two dashes. The blanks in "MAP x 1,
    // MAP y 2" therefore stay inside the first switch, while the two before "--b" are dropped,
    // which leaves three switches.
    setenv("TARVO_BROWSER_SWITCHES", "--a=MAP x 1, MAP y 2  --b --c=d", 1);
    EXPECT_EQ(SwitchesFromEnvironment(), (std::vector<std::string>{"--a=MAP x 1, MAP y 2", "--b", "--c=d"}));
    // An unset variable and an empty one are different states, so an absent variable is removed
    // again rather than set to the empty keep. Later tests in this process then find the
    // environment as it was.
    if (old)
        setenv("TARVO_BROWSER_SWITCHES", keep.c_str(), 1);
    else
        unsetenv("TARVO_BROWSER_SWITCHES");
}

// ---- pages: one browser for the suite ----

class BrowserPages : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. A failed ASSERT returns from this function
    // early, which leaves server_ null.
    static void SetUpTestSuite()
    {
        host_ = new Host();
        StartResult r = host_->Start(Settings());
        ASSERT_EQ(r.status, StartStatus::kStarted) << r.text;
        server_ = new nettest::LoopbackHttpServer();
    }
    static void TearDownTestSuite()
    {
        // The host goes first: ending it may still call listeners, and its pages may still be
        // talking to the server. The recorders are released only after both.
        delete host_;
        delete server_;
        recorders_.clear();
        host_ = nullptr;
        server_ = nullptr;
    }
    void TearDown() override
    {
        // Tests leave their views open, even when an ASSERT ended them early. Each one is closed
        // here, and the wait for a count of zero keeps views of one test from being counted in the
        // next, as LinkClicksAndPopupsGoToTheOwner expects exactly one.
        for (auto& v : views_)
            if (v->IsOpen()) v->Close();
        PumpUntil(*host_, [&] { return host_->LiveViewCount() == 0; });
    }
    // The vector holds pointers, so the returned reference stays valid when later calls make the
    // vector grow. The recorder lives until the end of the suite, longer than the test that asked
    // for it.
    Recorder& Listener() { return *recorders_.emplace_back(std::make_unique<Recorder>()); }
    // Uses EXPECT because ASSERT can't be used in a function that returns a value; callers must
    // check the result for null themselves. The second reference kept in views_ is what TearDown
    // closes.
    std::shared_ptr<View> Open(Recorder& rec, int w = 200, int h = 100, bool transparent = false)
    {
        std::string why;
        auto v = host_->CreateView(w, h, transparent, &rec, &why);
        EXPECT_NE(v, nullptr) << why;
        if (v) views_.push_back(v);
        return v;
    }
    // Serves the page and loads it; waits until it finished loading.
    void Load(View& v, Recorder& rec, const std::string& path, const std::string& html)
    {
        server_->serveFile(path, html);
        // Without this, an earlier load of the same path would satisfy the wait below before the
        // new load had even begun.
        rec.finished.clear();
        // A failing ASSERT returns from Load only. The test that called it goes on to its own next
        // check.
        ASSERT_TRUE(v.LoadUrl(server_->url(path)));
        ASSERT_TRUE(PumpUntil(
            *host_, [&] { return !rec.finished.empty() && rec.finished.back() == server_->url(path); }));
    }
    // A left click at the point: the pointer moves there, the button goes down and up.
    static void Click(View& v, int32_t x, int32_t y)
    {
        // The last argument is true for the press alone; the move before it puts the pointer on
        // the target, as a real mouse would.
        v.SendMouse(MouseKind::kMove, x, y, false);
        v.SendMouse(MouseKind::kDown, x, y, true);
        v.SendMouse(MouseKind::kUp, x, y, false);
    }
    static Host* host_;
    static nettest::LoopbackHttpServer* server_;
    static std::vector<std::unique_ptr<Recorder>> recorders_; // outlive the host's views
    // GoogleTest builds a new fixture object for each test, so this starts empty each time, unlike
    // the static members above.
    std::vector<std::shared_ptr<View>> views_;
};
Host* BrowserPages::host_ = nullptr;
nettest::LoopbackHttpServer* BrowserPages::server_ = nullptr;
std::vector<std::unique_ptr<Recorder>> BrowserPages::recorders_;

TEST_F(BrowserPages, TransparentViewGivesPngWithAlpha)
{
    Recorder& rec = Listener();
    auto v = Open(rec, 100, 100, true);
    ASSERT_NE(v, nullptr);
    auto t0 = std::chrono::steady_clock::now();
    Load(*v, rec, "/red.html",
         Html("<div style='position:absolute;left:0;top:0;width:10px;height:10px;background:#f00'></div>",
              "<style>html,body{margin:0;background:transparent}</style>"));
    // Frames from before the page was painted may come first. The condition therefore decodes the
    // latest frame and waits for a red pixel, instead of taking the first frame that arrives.
    ASSERT_TRUE(PumpUntil(*host_,
                          [&]
                          {
                              if (rec.frames.empty()) return false;
                              PIG_Bitmap32 b = Decode(rec.frames.back(), rec.formats.back());
                              return b.Bitmap_GetWidth() == 100 && b.Bitmap_GetHeight() == 100 &&
                                     b.Bitmap_At(5, 5).r == 255;
                          }));
    std::printf("[ figures ] load to first red frame: %lld ms\n",
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - t0)
                    .count());
    EXPECT_EQ(rec.formats.back(), PictureFormat::kPng);
    PIG_Bitmap32 b = Decode(rec.frames.back(), PictureFormat::kPng);
    ASSERT_EQ(b.Bitmap_GetHeight(), 100);
    const auto& red = b.Bitmap_At(5, 5);
    // Exact values are possible because PNG keeps pixels unchanged. Point (5, 5) lies inside the
    // 10 by 10 box.
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(red.b, 0);
    EXPECT_EQ(red.a, 255);
    // Point (50, 50) lies outside the box, where the page has no background, so the view must show
    // through completely.
    EXPECT_EQ(b.Bitmap_At(50, 50).a, 0);
}

TEST_F(BrowserPages, OpaqueViewGivesJpegOnWhiteAndFollowsResize)
{
    Recorder& rec = Listener();
    auto v = Open(rec, 120, 80, false);
    ASSERT_NE(v, nullptr);
    Load(*v, rec, "/plain.html", Html("", "<style>body{margin:0}</style>"));
    // A loaded machine may show a frame from before the view took its size; the view's own follows.
    ASSERT_TRUE(PumpUntil(*host_,
                          [&]
                          {
                              return !rec.frames.empty() &&
                                     Decode(rec.frames.back(), rec.formats.back()).Bitmap_GetWidth() == 120;
                          }));
    EXPECT_EQ(rec.formats.back(), PictureFormat::kJpeg);
    PIG_Bitmap32 b = Decode(rec.frames.back(), PictureFormat::kJpeg);
    ASSERT_EQ(b.Bitmap_GetWidth(), 120);
    // JPEG is lossy, so white is accepted from 250 upwards instead of exactly 255.
    EXPECT_GE(b.Bitmap_At(60, 40).r, 250);
    EXPECT_GE(b.Bitmap_At(60, 40).g, 250);
    EXPECT_GE(b.Bitmap_At(60, 40).b, 250);

    ASSERT_TRUE(v->Resize(300, 200));
    // back() needs at least one frame, which the wait before the resize has ensured. Both the
    // reported size and, below, the size of the decoded picture must follow.
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.frameSizes.back() == std::make_pair(300, 200); }));
    PIG_Bitmap32 big = Decode(rec.frames.back(), PictureFormat::kJpeg);
    EXPECT_EQ(big.Bitmap_GetWidth(), 300);
    EXPECT_EQ(big.Bitmap_GetHeight(), 200);
}

TEST_F(BrowserPages, PageCallsAfterTheBridgeRules)
{
    Recorder& rec = Listener();
    auto v = Open(rec);
    ASSERT_NE(v, nullptr);
    // Each sub-frame sends its parent the type of its own qxClient. The parent passes it on as a
    // call named "sub", so the result can be read even though the frame itself has no way to call.
    server_->serveFile("/frame.html", Html("<script>parent.postMessage(typeof qxClient, '*')</script>"));
    // The same server under another host name: another origin.
    std::string cross = "http://sub.tarvo.test:" + std::to_string(server_->port()) + "/frame.html";
    // Of the seven direct calls only the first four are valid: two strings and at most one more
    // argument. One argument, four arguments and a number as the name are refused. With one
    // message from each of the two frames that makes 4 + 2 = 6 calls.
    Load(*v, rec, "/calls.html",
         Html("<script>"
              "qxClient.w2c('a','b'); qxClient.w2c('a','b',1); qxClient.w2c('a','b',2); "
              "qxClient.w2c('a','b','x');"
              "qxClient.w2c('a'); qxClient.w2c('a','b',1,2); qxClient.w2c(1,'b');"
              "addEventListener('message', e => qxClient.w2c('sub', e.data));"
              "</script><iframe src='/frame.html'></iframe><iframe src='" +
              cross + "'></iframe>"));
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.calls.size() >= 6; }));
    // Once six calls are there, pumping on gives a wrongly accepted seventh the time to arrive, so
    // the exact count below means something.
    host_->Pump(100);
    ASSERT_EQ(rec.calls.size(), 6u);
    // In the order of the calls: no third argument, then 1, then 2, and the text 'x', which is no
    // number and becomes 0.
    const std::optional<uint32_t> thirds[] = {std::nullopt, 1u, 2u, 0u};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(rec.calls[i].name, "a");
        EXPECT_EQ(rec.calls[i].data, "b");
        EXPECT_EQ(rec.calls[i].third, thirds[i]);
        EXPECT_EQ(rec.calls[i].url, server_->url("/calls.html"));
    }
    // Neither the same-origin nor the cross-origin sub-frame has a qxClient.
    for (size_t i = 4; i < 6; ++i)
    {
        EXPECT_EQ(rec.calls[i].name, "sub");
        EXPECT_EQ(rec.calls[i].data, "undefined");
    }

    // A new document: the caller's address is the new one.
    Load(*v, rec, "/second.html", Html("<script>qxClient.w2c('n','d')</script>"));
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.calls.size() >= 7; }));
    // Index 6 is the seventh call, the first one made by the second document. The view and its
    // listener are the same as before.
    EXPECT_EQ(rec.calls[6].url, server_->url("/second.html"));
}

TEST_F(BrowserPages, SubFrameCallingTheBindingIsRefused)
{
    Recorder& rec = Listener();
    auto v = Open(rec);
    ASSERT_NE(v, nullptr);
    // The sub-frame finds the page world's binding among its own properties and calls it.
    server_->serveFile("/sub.html", Html("<script>for (const k of Object.getOwnPropertyNames(window))"
                                         " if (/^qx[0-9a-f]{16}$/.test(k)) window[k]('[\"x\",\"secret\"]');"
                                         "</script>"));
    Load(*v, rec, "/parent.html", Html("<iframe src='/sub.html'></iframe>"));
    ASSERT_TRUE(PumpUntil(*host_, [&] { return !rec.notices.empty(); }));
    // Checked after the notice has arrived, so the call has been handled by now and was not passed
    // on.
    EXPECT_TRUE(rec.calls.empty());
    // The notice names the frame by its origin only. Neither the text the frame passed nor the
    // path of its document may appear in it.
    EXPECT_NE(rec.notices[0].find("http://127.0.0.1:" + std::to_string(server_->port())), std::string::npos);
    EXPECT_EQ(rec.notices[0].find("secret"), std::string::npos);
    EXPECT_EQ(rec.notices[0].find("sub.html"), std::string::npos);
}

TEST_F(BrowserPages, HostilePagesAreRefusedAndTheBrowserServesOn)
{
    Recorder& rec = Listener();
    auto v = Open(rec);
    ASSERT_NE(v, nullptr);
    // The script gives the host five things to refuse or cut: a text that isn't JSON, an array of
    // numbers, an array of 10000 strings, a call with 2 MiB of data, and a title of a million
    // characters. The wait below asks for at least as many notices.
    Load(*v, rec, "/hostile.html",
         Html("<script>"
              "let b; for (const k of Object.getOwnPropertyNames(window)) if (/^qx[0-9a-f]{16}$/.test(k)) b "
              "= window[k];"
              "b('not json'); b('[1, 2]'); b(JSON.stringify(new Array(10000).fill('x')));"
              "qxClient.w2c('big', 'x'.repeat(2 * 1024 * 1024));"
              "document.title = 't'.repeat(1000000);"
              "</script>"));
    // The title isn't refused as a whole: its first 4096 bytes still reach the listener.
    ASSERT_TRUE(PumpUntil(*host_, [&] { return !rec.titles.empty() && rec.titles.back().size() == 4096; }));
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.notices.size() >= 5; }));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(rec.titles.back(), std::string(4096, 't'));

    // Broken surrogates in a tooltip: replaced by the empty text.
    ASSERT_TRUE(v->RunScript(
        "document.body.innerHTML = \"<div title='a\\ud800b' style='width:100px;height:50px'>\";", ""));
    // Scripts run in the order they are sent, so the arrival of this call shows that the new body
    // is in place before the pointer moves over it.
    ASSERT_TRUE(v->RunScript("qxClient.w2c('ready', '')", ""));
    ASSERT_TRUE(PumpUntil(*host_, [&] { return !rec.calls.empty(); }));
    rec.calls.clear();
    rec.notices.clear();
    v->SendMouse(MouseKind::kMove, 20, 20, false);
    ASSERT_TRUE(PumpUntil(*host_, [&] { return !rec.notices.empty(); }));
    // This also holds when no tooltip was reported at all. What must not appear is a text with the
    // broken character in it.
    EXPECT_TRUE(std::all_of(rec.tooltips.begin(), rec.tooltips.end(),
                            [](const std::string& t) { return t.empty(); }));

    // A flood of calls, then one more: at most 256 per pump, one notice per pump, and a call that was
    // not delivered was dropped with a notice (a machine slow enough may deliver all of them).
    rec.notices.clear();
    rec.calls.clear();
    ASSERT_TRUE(v->RunScript("for (let i = 0; i < 100000; ++i) qxClient.w2c('n', String(i)); qxClient.w2c('end', '')",
                             ""));
    // Returns right after the first pump that delivered calls, so the count taken below is that of
    // a single pump.
    ASSERT_TRUE(PumpUntil(*host_, [&] { return !rec.calls.empty(); }));
    // Looks at the last call only: "end" is sent after the flood, so it is last if it was
    // delivered.
    const auto ended = [&] { return !rec.calls.empty() && rec.calls.back().name == "end"; };
    size_t pumps = 1, delivered = rec.calls.size();
    EXPECT_LE(delivered, 256u);
    // The comma makes each round pump first and judge afterwards. The loop goes on while new calls
    // arrive. After a pump without any it stops if "end" has come or a notice shows that calls
    // were dropped; otherwise it keeps trying until 150 pumps are counted.
    while (host_->Pump(200), rec.calls.size() > delivered || (!ended() && rec.notices.empty() && pumps < 150))
    {
        EXPECT_LE(rec.calls.size() - delivered, 256u);
        delivered = rec.calls.size();
        ++pumps;
    }
    EXPECT_LE(rec.notices.size(), pumps);
    if (rec.notices.empty())
    {
        EXPECT_TRUE(ended());
        // Without a notice nothing may be missing: 100000 calls of the loop and the one named
        // "end".
        EXPECT_EQ(rec.calls.size(), 100001u);
    }

    // The browser still serves another view.
    Recorder& other = Listener();
    auto w = Open(other);
    ASSERT_NE(w, nullptr);
    Load(*w, other, "/after.html", Html("<script>qxClient.w2c('still', 'here')</script>"));
    ASSERT_TRUE(PumpUntil(*host_, [&] { return !other.calls.empty(); }));
}

TEST_F(BrowserPages, LinkClicksAndPopupsGoToTheOwner)
{
    Recorder& rec = Listener();
    auto v = Open(rec, 400, 300);
    ASSERT_NE(v, nullptr);
    std::string page = server_->url("/links.html");
    // Places each link in a row 20 pixels high at a known height, so a click 10 below its top hits
    // it: the link at 30 is clicked at y 40.
    auto link = [](const char* href, int top, const char* extra = "")
    {
        return "<a style='position:absolute;left:0;top:" + std::to_string(top) +
               "px;width:100px;height:20px;display:block' href='" + href + "' " + extra + ">x</a>";
    };
    Load(*v, rec, "/links.html",
         Html(link("/next.html", 0) + link("tarvo:EnterScene(1)", 30) + link("#part", 60) +
                  link("javascript:void(0)", 90) + link("/new.html", 120, "target=_blank") +
                  "<button style='position:absolute;left:0;top:150px;width:100px;height:20px' "
                  "onclick=\"window.open('/pop.html'); window.open('')\">p</button>"
                  "<div id=part></div>"
                  "<form action='/formed.html' style='position:absolute;left:0;top:230px;margin:0'>"
                  "<input type=submit style='width:100px;height:20px;margin:0' value=go></form>",
              "<style>body{margin:0}</style>"));
    server_->serveFile("/formed.html", Html("formed"));
    auto click = [&](int y) { Click(*v, 10, y); };
    click(10);
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.links.size() == 1; }));
    // The link is reported with its full address, resolved against the page. An address with a
    // scheme of its own, like the next one, arrives unchanged.
    EXPECT_EQ(rec.links[0], server_->url("/next.html"));
    click(40);
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.links.size() == 2; }));
    EXPECT_EQ(rec.links[1], "tarvo:EnterScene(1)");
    // The fragment link and the javascript link must not reach the owner. The third click opens a
    // popup, and its arrival shows that the browser has got past the two before it.
    click(70);
    click(100);
    click(130);
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.popups.size() == 1; }));
    EXPECT_EQ(rec.popups[0], server_->url("/new.html"));
    // The button opens two windows, the second with an empty address. Only the first is reported,
    // so the count must still be 2 after the extra pumping.
    click(160);
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.popups.size() == 2; }));
    EXPECT_EQ(rec.popups[1], server_->url("/pop.html"));
    host_->Pump(200);
    EXPECT_EQ(rec.links.size(), 2u);
    EXPECT_EQ(rec.popups.size(), 2u);
    // Only the beginning is compared, because the click on "#part" adds a fragment to the address.
    // The reported links must not have moved the page.
    EXPECT_EQ(v->CurrentUrl().substr(0, page.size()), page);
    // A popup request creates no view by itself; the owner would have to open one.
    EXPECT_EQ(host_->LiveViewCount(), 1);

    // A form submission navigates the page.
    rec.finished.clear();
    // The submit button starts at 230, so 240 is its middle. Unlike a link click, this moves the
    // view without a call to the owner.
    click(240);
    ASSERT_TRUE(PumpUntil(*host_, [&] { return v->CurrentUrl().find("/formed.html") != std::string::npos; }));
    host_->Pump(100);
    EXPECT_EQ(rec.links.size(), 2u);
}

// A link inside a frame navigates that frame, of the page's own origin or another; the owner is
// not asked (its link calls are for the page itself) and the page stays where it is.
TEST_F(BrowserPages, LinksInsideFramesNavigateTheirFrame)
{
    Recorder& rec = Listener();
    auto v = Open(rec, 300, 260);
    ASSERT_NE(v, nullptr);
    const std::string other = "http://frames.tarvo.test:" + server_->url("").substr(server_->url("").rfind(':') + 1);
    const struct
    {
        const char* name;
        std::string host; // the frame's origin: the page's own or another
        int y;            // a point of the frame's link, in the page
    } frames[] = {{"same", "", 10}, {"cross", other, 140}};
    std::string body;
    for (const auto& f : frames)
    {
        const std::string name = f.name;
        server_->serveFile("/frame-" + name + ".html",
                           Html("<a style='display:block;width:100px;height:20px' href='/frame-" + name +
                                    "-next.html'>x</a>",
                                "<style>body{margin:0}</style>"));
        server_->serveFile("/frame-" + name + "-next.html", Html("next"));
        // Each frame begins 10 above its click point, at 0 and 130, and is 100 high, so the two
        // don't overlap and each click lands in the middle of its link. An empty host leaves the
        // address relative, which keeps the first frame on the page's own origin.
        body += "<iframe style='position:absolute;left:0;top:" + std::to_string(f.y - 10) +
                "px;width:200px;height:100px;border:0' src='" + f.host + "/frame-" + name + ".html'></iframe>";
    }
    const std::string page = server_->url("/frames.html");
    Load(*v, rec, "/frames.html", Html(body, "<style>body{margin:0}</style>"));
    // The address of the view doesn't change when a sub-frame navigates, so the server's list of
    // requests is used as the proof.
    auto asked = [&](const std::string& path)
    {
        for (const auto& r : server_->requests())
            if (r.target == path) return true;
        return false;
    };
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.name);
        Click(*v, 10, f.y);
        // EXPECT instead of ASSERT: if one frame fails, the other is still tried.
        EXPECT_TRUE(PumpUntil(*host_, [&] { return asked("/frame-" + std::string(f.name) + "-next.html"); }));
    }
    EXPECT_TRUE(rec.links.empty());
    EXPECT_EQ(v->CurrentUrl(), page);
}

// A drop-down list opens in the owner's hands: its box and items; the owner's choice becomes the
// page's value with the page's input and change events, and no choice, the chosen item again or
// a disabled item changes nothing.
TEST_F(BrowserPages, DropDownListsOpenForTheOwnerAndItsChoiceIsThePagesValue)
{
    Recorder& rec = Listener();
    auto v = Open(rec, 300, 200);
    ASSERT_NE(v, nullptr);
    // The options are numbered through the group: Apple 0, Banana 1, Cherry 2, Date 3. The group's
    // label isn't an item, but its disabled state passes to Cherry. The change handler writes the
    // value and the number of input events so far into the title.
    Load(*v, rec, "/list.html",
         Html("<select id=s style='position:absolute;left:20px;top:30px;width:120px;height:24px;margin:0'>"
              "<option value=a>Apple</option><option value=b disabled>Banana</option>"
              "<optgroup label=More disabled><option value=c>Cherry</option></optgroup>"
              "<option value=d selected>Date &amp; fig</option></select>"
              "<script>let inputs = 0; s.addEventListener('input', () => ++inputs);"
              "s.addEventListener('change', () => { document.title = 'changed ' + s.value + ' ' + inputs; });"
              "</script>",
              "<style>body{margin:0}</style>"));
    // The count is the total number of lists reported so far, not the number still open. Point
    // (30, 40) lies inside the box, which spans 20 to 140 across and 30 to 54 down.
    auto open = [&](std::size_t count)
    {
        Click(*v, 30, 40);
        return PumpUntil(*host_, [&] { return rec.lists.size() == count; });
    };
    ASSERT_TRUE(open(1));
    // A reference into the vector: valid only until the next list is recorded, so it isn't used
    // after the checks that follow.
    const SelectList& list = rec.lists[0];
    EXPECT_EQ(std::vector<int32_t>({list.x, list.y, list.width, list.height}), std::vector<int32_t>({20, 30, 120, 24}));
    EXPECT_EQ(list.selected, 3);
    ASSERT_EQ(list.items.size(), 4u);
    const std::vector<std::pair<std::string, bool>> items = {
        {"Apple", false}, {"Banana", true}, {"Cherry", true}, {"Date & fig", false}};
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(list.items[i].text, items[i].first) << i;
        EXPECT_EQ(list.items[i].disabled, items[i].second) << i;
    }

    ASSERT_TRUE(v->ChooseListItem(0));
    // The 1 shows the order of events: input has already been counted when change runs.
    ASSERT_TRUE(PumpUntil(*host_, [&] { return !rec.titles.empty() && rec.titles.back() == "changed a 1"; }));

    // No choice, the same item, a disabled item: the page hears nothing.
    const int none[] = {-1, 0, 1, 7};
    for (int index : none)
    {
        SCOPED_TRACE(index);
        ASSERT_TRUE(open(rec.lists.size() + 1));
        EXPECT_EQ(rec.lists.back().selected, 0);
        // The call succeeds even for an index that changes nothing. It also ends the list, so the
        // next click opens a new one.
        ASSERT_TRUE(v->ChooseListItem(index));
    }
    // The page is asked for its state through the title. An input count that is still 1 shows that
    // none of the four choices raised an event.
    ASSERT_TRUE(v->RunScript("document.title = 'after ' + s.value + ' ' + inputs", ""));
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.titles.back().rfind("after", 0) == 0; }));
    EXPECT_EQ(rec.titles.back(), "after a 1");
    // The choice without an open list is no choice either.
    ASSERT_TRUE(v->ChooseListItem(3));
    ASSERT_TRUE(v->RunScript("document.title = 'last ' + s.value", ""));
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.titles.back().rfind("last", 0) == 0; }));
    EXPECT_EQ(rec.titles.back(), "last a");
}

TEST_F(BrowserPages, NavigationHistoryAndLoadErrors)
{
    Recorder& rec = Listener();
    auto v = Open(rec);
    ASSERT_NE(v, nullptr);
    Load(*v, rec, "/one.html", Html("one"));
    Load(*v, rec, "/two.html", Html("two"));
    // The history state reaches the view while the host is pumped, so it may lag behind the
    // finished load and has to be waited for.
    ASSERT_TRUE(PumpUntil(*host_, [&] { return v->CanGoBack(); }));
    EXPECT_FALSE(v->CanGoForward());
    ASSERT_TRUE(v->GoBack());
    ASSERT_TRUE(
        PumpUntil(*host_, [&] { return v->CurrentUrl() == server_->url("/one.html") && v->CanGoForward(); }));
    rec.finished.clear();
    ASSERT_TRUE(v->GoForward());
    ASSERT_TRUE(PumpUntil(
        *host_, [&] { return !rec.finished.empty() && rec.finished.back() == server_->url("/two.html"); }));

    // The number of requests so far, so that the wait below can be met only by a request made
    // after the reload.
    size_t before = server_->requests().size();
    rec.finished.clear();
    ASSERT_TRUE(v->Reload(true));
    ASSERT_TRUE(server_->waitForRequests(before + 1));
    ASSERT_TRUE(PumpUntil(
        *host_, [&] { return !rec.finished.empty() && rec.finished.back() == server_->url("/two.html"); }));
    auto reloads = server_->requests();
    // Searches from the end for the latest request for this page: older loads of it are in the
    // list too, and the newest entry may be for something else.
    auto last =
        std::find_if(reloads.rbegin(), reloads.rend(), [](const auto& r) { return r.target == "/two.html"; });
    ASSERT_NE(last, reloads.rend());
    // Reload(true) must go past the cache, which the browser announces to the server with this
    // header. The plain reload further down must not send it.
    EXPECT_EQ(last->header("Cache-Control"), "no-cache");
    before = server_->requests().size();
    rec.finished.clear();
    ASSERT_TRUE(v->Reload(false));
    ASSERT_TRUE(server_->waitForRequests(before + 1));
    ASSERT_TRUE(PumpUntil(
        *host_, [&] { return !rec.finished.empty() && rec.finished.back() == server_->url("/two.html"); }));
    reloads = server_->requests();
    last =
        std::find_if(reloads.rbegin(), reloads.rend(), [](const auto& r) { return r.target == "/two.html"; });
    EXPECT_NE(last->header("Cache-Control"), "no-cache");

    // A closed port, an unknown host.
    uint16_t closed = 0;
    // Listening makes the system hand out a free port; closing it again leaves a number on which
    // nobody listens, so connecting to it is refused.
    int fd = nettest::listenLoopback(AF_INET, &closed);
    close(fd);
    ASSERT_TRUE(v->LoadUrl("http://127.0.0.1:" + std::to_string(closed) + "/"));
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.errors.size() == 1; }));
    EXPECT_EQ(rec.errors[0], std::make_pair(-102, std::string("net::ERR_CONNECTION_REFUSED")));
    // The top-level name "invalid" is reserved and never resolves, so this needs no outside
    // network.
    ASSERT_TRUE(v->LoadUrl("http://nowhere.invalid/"));
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.errors.size() == 2; }));
    EXPECT_EQ(rec.errors[1].first, -105);

    // Stop while the page's body is held.
    nettest::HttpReply held;
    // The server stops after 1000 bytes, in the middle of the 2000 blanks. The browser has
    // received "early" and taken over the new address, but the load can't finish.
    held.body = Html("<p>early</p>" + std::string(2000, ' ') + "<p>late</p>");
    held.holdAt = 1000;
    nettest::LoopbackHttpServer slow;
    slow.route("/held.html", held);
    ASSERT_TRUE(v->LoadUrl(slow.url("/held.html")));
    // Waits until the view has moved to the new document, so that Stop meets a load that is really
    // under way.
    ASSERT_TRUE(PumpUntil(*host_, [&] { return v->CurrentUrl() == slow.url("/held.html"); }));
    host_->Pump(100);
    ASSERT_TRUE(v->Stop());
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.errors.size() == 3; }));
    EXPECT_EQ(rec.errors[2].first, -3);
}

TEST_F(BrowserPages, CursorTooltipScriptsAndEditing)
{
    Recorder& rec = Listener();
    auto v = Open(rec, 400, 200);
    ASSERT_NE(v, nullptr);
    auto box = [](int top, const char* style, const char* more = "")
    {
        return "<div style='position:absolute;left:0;top:" + std::to_string(top) +
               "px;width:100px;height:20px;" + style + "' " + more + "></div>";
    };
    Load(*v, rec, "/cursor.html",
         Html(box(0, "cursor:pointer") + box(30, "cursor:none") + box(60, "cursor:zoom-in") +
                  box(90, "", "title=Hello") +
                  "<input id=f style='position:absolute;left:0;top:120px;width:100px;height:20px'>"
                  "<p style='position:absolute;left:200px;top:0'>Some text here</p>"
                  "<script>var qxBridge = {c2w: (n, d) => qxClient.w2c('pong', n + ':' + d)};"
                  "f.addEventListener('input', () => qxClient.w2c('value', f.value));"
                  "f.addEventListener('focus', () => qxClient.w2c('focus', ''));"
                  "f.addEventListener('blur', () => qxClient.w2c('blur', ''));</script>",
              "<style>body{margin:0}</style>"));
    // The rows lie at 0, 30, 60 and 120, so each y is the middle of one: pointer 2, none 12,
    // zoom-in 13, and 3 for the text field.
    struct Case
    {
        int y;
        int32_t cursor;
    } cases[] = {{10, 2}, {40, 12}, {70, 13}, {130, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.y);
        // Point (150, 180) lies beside all the boxes. Leaving to it first makes each case enter
        // its element anew.
        v->SendMouse(MouseKind::kMove, 150, 180, false);
        v->SendMouse(MouseKind::kMove, 50, c.y, false);
        ASSERT_TRUE(
            PumpUntil(*host_, [&] { return !rec.cursors.empty() && rec.cursors.back() == c.cursor; }));
    }
    v->SendMouse(MouseKind::kMove, 50, 100, false);
    ASSERT_TRUE(PumpUntil(*host_, [&] { return !rec.tooltips.empty() && rec.tooltips.back() == "Hello"; }));
    v->SendMouse(MouseKind::kMove, 150, 180, false);
    // Leaving the element is reported as an empty tooltip, which tells the owner to hide the last
    // one.
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.tooltips.back().empty(); }));
    host_->Pump(100);
    // After the extra pumping, one hover must still have given the text exactly once.
    EXPECT_EQ(std::count(rec.tooltips.begin(), rec.tooltips.end(), "Hello"), 1);

    // Goes both ways: the script calls a function the page itself has defined, and that function
    // answers with a page call built from both arguments.
    ASSERT_TRUE(v->RunScript("qxBridge.c2w('ping', 'x')", "http://client/script"));
    ASSERT_TRUE(PumpUntil(*host_, [&] { return !rec.calls.empty(); }));
    EXPECT_EQ(rec.calls[0].name, "pong");
    EXPECT_EQ(rec.calls[0].data, "ping:x");

    ASSERT_TRUE(v->Edit(EditCommand::kSelectAll));
    ASSERT_TRUE(v->Edit(EditCommand::kCopy));
    ASSERT_TRUE(PumpUntil(*host_, [&] { return !rec.copied.empty(); }));
    // Searched for rather than compared, since selecting all may pick up more than this paragraph.
    EXPECT_NE(rec.copied[0].find("Some text here"), std::string::npos);

    ASSERT_TRUE(v->RunScript("document.getElementById('f').focus()", ""));
    // The focus event must arrive before the paste is sent; otherwise the text would have no field
    // to go into.
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.calls.size() >= 2; }));
    EXPECT_EQ(rec.calls[1].name, "focus");
    ASSERT_TRUE(v->Edit(EditCommand::kPaste, "abc"));
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.calls.size() >= 3; }));
    EXPECT_EQ(rec.calls[2].name, "value");
    EXPECT_EQ(rec.calls[2].data, "abc");

    // Losing the focus blurs the focused field.
    ASSERT_TRUE(v->SetFocus(false));
    ASSERT_TRUE(PumpUntil(*host_, [&] { return rec.calls.size() >= 4; }));
    EXPECT_EQ(rec.calls[3].name, "blur");
}

TEST_F(BrowserPages, InputArrivesAsThePageSeesIt)
{
    Recorder& rec = Listener();
    auto v = Open(rec, 200, 100);
    ASSERT_NE(v, nullptr);
    // JSON.stringify leaves out undefined members and keeps the written order. A mouse event thus
    // starts with x, y and b, a key event with k and key, and the checks below search for such
    // neighbouring members as plain text. The listener for mouseleave sits on the root element
    // because that event doesn't bubble up to the window.
    Load(*v, rec, "/input.html",
         Html("<div style='height:3000px'></div><script>"
              "const send = (e) => qxClient.w2c(e.type, JSON.stringify({x: e.clientX, y: e.clientY, b: "
              "e.button,"
              " k: e.keyCode, key: e.key, s: e.shiftKey, c: e.ctrlKey, a: e.altKey, l: e.location}));"
              "for (const t of ['mousemove', 'mousedown', 'mouseup', 'keydown', 'keyup', 'keypress'])"
              " addEventListener(t, send);"
              "document.documentElement.addEventListener('mouseleave', send);"
              "addEventListener('scroll', () => qxClient.w2c('scroll', String(scrollY)));"
              "scrollTo(0, 1000);"
              "</script>",
              "<style>body{margin:0}</style>"));
    // The scroll to 1000 also shows that the handlers are in place. It is cleared so that later
    // scroll calls are due to the wheel.
    ASSERT_TRUE(PumpUntil(*host_, [&] { return !rec.calls.empty(); })); // the first scroll
    rec.calls.clear();
    // Gives the first call of that name or null. The pointer leads into rec.calls, so it must be
    // used before the next pump adds to the vector.
    auto find = [&](const std::string& type) -> const PageCall*
    {
        for (const PageCall& c : rec.calls)
            if (c.name == type) return &c;
        return nullptr;
    };
    v->SendMouse(MouseKind::kMove, 10, 20, false);
    v->SendMouse(MouseKind::kDown, 10, 20, true);
    v->SendMouse(MouseKind::kUp, 10, 20, false);
    ASSERT_TRUE(PumpUntil(*host_, [&] { return find("mouseup") != nullptr; }));
    EXPECT_NE(find("mousedown")->data.find("\"x\":10,\"y\":20,\"b\":0"), std::string::npos);
    // A positive wheel amount scrolls up, so the page must report a position below 1000.
    v->SendMouse(MouseKind::kWheel, 10, 20, false, 120);
    ASSERT_TRUE(PumpUntil(*host_,
                          [&]
                          {
                              for (const PageCall& c : rec.calls)
                                  if (c.name == "scroll" && std::stoi(c.data) < 1000) return true;
                              return false;
                          }));
    v->SendMouse(MouseKind::kLeave, 0, 0, false);
    ASSERT_TRUE(PumpUntil(*host_, [&] { return find("mouseleave") != nullptr; }));

    rec.calls.clear();
    // The expected values follow from these: 0x10 is key code 16 and the left flag gives location
    // 1; 0x41 is 65, and with shift held the key reads "A"; 0x11 is 17 and the right flag gives
    // location 2.
    KeyEvent down{KeyKind::kRawDown, 0x10, 0x2A, false, kShift | kIsLeft, 0};
    KeyEvent a{KeyKind::kRawDown, 0x41, 0x1E, false, kShift | kControl, 0};
    // A character event by itself raises keypress but no keydown, which is why exactly two
    // keydowns are expected from four events.
    KeyEvent ch{KeyKind::kChar, 'Q', 0x10, false, 0, u'Q'};
    KeyEvent up{KeyKind::kUp, 0x11, 0x1D, false, kIsRight, 0};
    for (const KeyEvent& k : {down, a, ch, up}) ASSERT_TRUE(v->SendKey(k));
    // Waits for both names, since the checks below dereference what find returns for them.
    ASSERT_TRUE(PumpUntil(*host_, [&] { return find("keyup") != nullptr && find("keypress") != nullptr; }));
    std::vector<std::string> keydowns;
    for (const PageCall& c : rec.calls)
        if (c.name == "keydown") keydowns.push_back(c.data);
    ASSERT_EQ(keydowns.size(), 2u);
    EXPECT_NE(keydowns[0].find("\"k\":16,\"key\":\"Shift\",\"s\":true,\"c\":false,\"a\":false,\"l\":1"),
              std::string::npos)
        << keydowns[0];
    EXPECT_NE(keydowns[1].find("\"k\":65,\"key\":\"A\",\"s\":true,\"c\":true"), std::string::npos)
        << keydowns[1];
    EXPECT_NE(find("keypress")->data.find("\"key\":\"Q\""), std::string::npos) << find("keypress")->data;
    EXPECT_NE(find("keyup")->data.find("\"k\":17,\"key\":\"Control\""), std::string::npos)
        << find("keyup")->data;
    EXPECT_NE(find("keyup")->data.find("\"l\":2"), std::string::npos) << find("keyup")->data;
}
