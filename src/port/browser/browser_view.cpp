/*
 * Drives one browser page over a DevTools protocol channel. The acting methods of View first check
 * that the page is still open, then ViewState turns the call into protocol commands. In the other
 * direction HandleEvent reads the browser's events, updates the shared state (contexts, addresses,
 * history, loading flags) and tells the ViewListener. Work that needs time, such as repeated close
 * asks, history readings and frame requests after a resize, moves on in PumpBegins. View owns its
 * ViewState, so replies that touch the state hold a weak_ptr to the View and stop once it has
 * expired. MakeView must set that pointer before events arrive, and HandleGone ends the listener's
 * calls.
 */
#include "port/browser/browser_view.h"

#include "port/browser/browser_errors.h"

#include <algorithm>

namespace port::browser
{
namespace
{
using nlohmann::json;

// The DOM key name of a Windows key code, for key-down and key-up events.
std::string KeyName(int32_t code, uint32_t modifiers)
{
    struct Named
    {
        int32_t code;
        const char* name;
    };
    static constexpr Named kNames[] = {
        {0x08, "Backspace"},  {0x09, "Tab"},       {0x0D, "Enter"},       {0x10, "Shift"},
        {0x11, "Control"},    {0x12, "Alt"},       {0x13, "Pause"},       {0x14, "CapsLock"},
        {0x1B, "Escape"},     {0x20, " "},         {0x21, "PageUp"},      {0x22, "PageDown"},
        {0x23, "End"},        {0x24, "Home"},      {0x25, "ArrowLeft"},   {0x26, "ArrowUp"},
        {0x27, "ArrowRight"}, {0x28, "ArrowDown"}, {0x2D, "Insert"},      {0x2E, "Delete"},
        {0x5B, "Meta"},       {0x5C, "Meta"},      {0x5D, "ContextMenu"}, {0xA0, "Shift"},
        {0xA1, "Shift"},      {0xA2, "Control"},   {0xA3, "Control"},     {0xA4, "Alt"},
        {0xA5, "Alt"},
    };
    // The table goes first; the ranges below cover only keys whose names can be computed.
    for (const Named& n : kNames)
        if (n.code == code) return n.name;
    // F1 to F12: 0x70 - 0x6F gives 1 and 0x7B - 0x6F gives 12.
    if (code >= 0x70 && code <= 0x7B) return "F" + std::to_string(code - 0x6F);
    if (code >= '0' && code <= '9') return std::string(1, char(code));
    // Key codes of letters are the capitals, so without shift 32 is added: 65 ('A') becomes 97
    // ('a').
    if (code >= 'A' && code <= 'Z') return std::string(1, char((modifiers & kShift) ? code : code + 32));
    return "Unidentified";
}

// Maps the port's flags to the protocol's bit mask: Alt 1, Control 2, Meta 4, Shift 8. Control
// with Shift gives 2 | 8 = 10.
int32_t ProtocolModifiers(uint32_t flags, bool dropAltGr)
{
    (void)dropAltGr; // AltGr has no flag of the protocol: a char event carries its character
    int32_t m = 0;
    if (flags & kAlt) m |= 1;
    if (flags & kControl) m |= 2;
    if (flags & kWindowsKey) m |= 4;
    if (flags & kShift) m |= 8;
    return m;
}

// Encodes a single UTF-16 unit, so one to three bytes are enough. For U+20AC the last branch gives
// E2 82 AC.
std::string Utf8Of(char16_t c)
{
    std::string s;
    uint32_t v = c;
    // Half of a surrogate pair has no UTF-8 form; U+FFFD takes its place, so the text put into the
    // JSON stays well-formed.
    if (v >= 0xD800 && v <= 0xDFFF) v = 0xFFFD;
    if (v < 0x80)
        s += char(v);
    else if (v < 0x800)
        s += char(0xC0 | (v >> 6)), s += char(0x80 | (v & 0x3F));
    else
        s += char(0xE0 | (v >> 12)), s += char(0x80 | ((v >> 6) & 0x3F)), s += char(0x80 | (v & 0x3F));
    return s;
}

// Scheme, host and port of an origin or address: never its path or query.
std::string OriginOnly(std::string_view text)
{
    size_t scheme = text.find("://");
    // Without "://" only the scheme name is kept, at most 64 bytes: "about:blank" gives "about".
    // If there is no colon either, find returns npos and the 64 alone bounds the text.
    if (scheme == std::string_view::npos)
        return std::string(text.substr(0, std::min<size_t>(text.find(':'), 64)));
    size_t end = text.find_first_of("/?#", scheme + 3);
    // At most 256 bytes after the scheme are kept; the same min covers an end of npos, when no
    // path, query or fragment follows.
    std::string out(text.substr(0, std::min(end, scheme + 3 + 256)));
    // Removes user name and password, which must not reach a notice. With the scheme's colon at 5
    // and '@' at 11, the erase starts at 8 and takes 11 - 5 - 2 = 4 characters, as in "u:p@".
    if (size_t at = out.find('@', scheme + 3); at != std::string::npos)
        out.erase(scheme + 3, at - scheme - 2);
    return out;
}
} // namespace

// ---- ViewState ----

void ViewState::Notice(std::string text)
{
    Tell([text](ViewListener& l, View& v) { l.OnNotice(v, text); });
}

// Checks text that came from the page before it goes to the listener. True means usable, perhaps
// after a cut; false means broken, and the caller must then empty the text or drop the whole
// event. The bound counts UTF-16 units or bytes, depending on utf16Units.
bool ViewState::Clean(std::string* text, size_t bound, bool utf16Units, const char* what)
{
    // Taken before CheckText, which may shorten the text, so that the notice gives the size that
    // arrived.
    size_t before = text->size();
    switch (CheckText(text, bound, utf16Units))
    {
    case TextCheck::kOk:
        return true;
    case TextCheck::kCut:
        Notice(std::string(what) + " of " + std::to_string(before) + " bytes cut");
        return true;
    case TextCheck::kBroken:
        Notice(std::string(what) + " not well-formed UTF-8: replaced by the empty text");
        return false;
    }
    return false;
}

// Sends the setup commands without waiting between them and calls done once, when the last counted
// reply is in. A refusal does not stop the others: done still waits for all replies and then gets
// the reason of the first refusal.
void ViewState::Begin(std::function<void(bool ok, std::string why)> done)
{
    const std::string& s = sessionId;
    struct Countdown
    {
        int left = 0;
        bool failed = false;
        std::string why;
        std::function<void(bool, std::string)> done;
    };
    // Shared by the reply callbacks, because it must live on after Begin has returned.
    auto count = std::make_shared<Countdown>();
    count->done = std::move(done);
    auto step = [this, count, s](const char* method, json params)
    {
        // Counted before the send, so the reply finds its own command in the count.
        ++count->left;
        channel->Send(method, std::move(params), s,
                      [count, method](const Message& m)
                      {
                          if (m.failed && !count->failed)
                          {
                              count->failed = true;
                              count->why = std::string(method) + " refused: " + m.errorText;
                          }
                          if (--count->left == 0) count->done(!count->failed, count->why);
                      });
    };
    // The events that HandleEvent reads from these three domains are sent only after their domain
    // is enabled.
    step("Page.enable", json::object());
    step("Runtime.enable", json::object());
    step("Network.enable", json::object());
    step("Emulation.setFocusEmulationEnabled", {{"enabled", true}});
    step("Runtime.addBinding", {{"name", pageBinding}});
    // This binding exists only in contexts named ownWorld, so scripts of the page's own world do
    // not see it. HandleEvent relies on that split to tell the view's reports from page calls.
    step("Runtime.addBinding", {{"name", ownBinding}, {"executionContextName", ownWorld}});
    step("Page.addScriptToEvaluateOnNewDocument", {{"source", PageWorldScript(pageBinding)}});
    // worldName makes the browser run this script in an isolated world: it shares the document
    // with the page but not its JavaScript globals.
    step("Page.addScriptToEvaluateOnNewDocument",
         {{"source", OwnWorldScript(ownBinding)}, {"worldName", ownWorld}});
    // Alpha 0 lets the page's empty areas stay transparent in the frames; otherwise they are
    // opaque white.
    json color = transparent ? json{{"r", 0}, {"g", 0}, {"b", 0}, {"a", 0}}
                             : json{{"r", 255}, {"g", 255}, {"b", 255}, {"a", 1}};
    step("Emulation.setDefaultBackgroundColorOverride", {{"color", color}});
    // With a scale factor of 1 one CSS pixel is one frame pixel, so frame sizes can be compared
    // with width and height directly.
    step("Emulation.setDeviceMetricsOverride",
         {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
    step("Page.getNavigationHistory", json::object());
    StartScreencast();
}

// Sends an input command and counts it until its reply comes, refused or not. When the count
// returns to zero, the calls parked by AfterInput run.
bool ViewState::SendInput(const char* method, json params)
{
    std::weak_ptr<View> weak = self;
    bool sent = channel->Send(method, std::move(params), sessionId,
                              [this, weak](const Message&)
                              {
                                  // The View owns this object, so an expired pointer means that
                                  // the members must not be touched.
                                  if (weak.expired()) return;
                                  if (--inputInFlight > 0) return;
                                  // The list is moved out before it is run, because a call may
                                  // send input and park further calls while the loop is going.
                                  auto calls = std::move(afterInput);
                                  afterInput.clear();
                                  for (auto& c : calls) c();
                              });
    if (sent) ++inputInFlight;
    return sent;
}

// Runs the call at once if no input is waiting for its reply, otherwise after the last such reply.
// Input sent in the meantime makes the wait longer. Edit needs this so that a copy sees the
// selection left by earlier keys.
void ViewState::AfterInput(std::function<void()> call)
{
    if (inputInFlight == 0)
        call();
    else
        afterInput.push_back(std::move(call));
}

// One screencast from the view's start to its end: frames come at the view's size whatever it
// becomes (the bound is the largest view). A restart on a resize could leave the view without
// frames for good.
void ViewState::StartScreencast()
{
    // PNG keeps the alpha channel and JPEG has none. The format passed to OnFrame is chosen by the
    // same flag, so both places must change together.
    json p = {{"format", transparent ? "png" : "jpeg"}, {"maxWidth", kMaxViewSide}, {"maxHeight", kMaxViewSide}};
    if (!transparent) p["quality"] = 90;
    channel->Send("Page.startScreencast", std::move(p), sessionId, nullptr);
}

// Replies come in the order asked, so a reading asked after the last commit is current.
void ViewState::RefreshHistory()
{
    std::weak_ptr<View> weak = self;
    // The reading is stamped with the commit count at the time of asking. If asked at count 4 and
    // a commit makes it 5 before the reply, the reading is stored as 4 and does not pass for one
    // of commit 5.
    uint64_t asked = commits;
    channel->Send("Page.getNavigationHistory", json::object(), sessionId,
                  [this, weak, asked](const Message& m)
                  {
                      if (weak.expired()) return;
                      History h;
                      // A failed reading keeps the old history and is asked again by the next
                      // PumpBegins.
                      historyStale = !ReadNavigationHistory(m, &h);
                      if (historyStale) return;
                      history = std::move(h);
                      historyCommits = asked;
                      if (!HistoryCurrent() || pendingStep == 0) return;
                      int32_t step = pendingStep;
                      // Cleared before the step is taken, so the same wait is not served twice.
                      pendingStep = 0;
                      if (open && !closing && channel->Alive()) StepHistory(step);
                  });
}

void ViewState::Committed()
{
    // Counted first, so that the reading asked next is stamped with this commit.
    ++commits;
    RefreshHistory();
}

// Moves by a number of entries from the current one. While the history is out of date the step is
// only added up, and RefreshHistory takes it later: two steps back give -2, which is then one
// move. True for a waiting step therefore means accepted, not done.
bool ViewState::StepHistory(int32_t step)
{
    if (!HistoryCurrent())
    {
        pendingStep += step;
        return true;
    }
    int64_t target = int64_t(history.current) + step;
    // With three entries and current 2, a step of 1 gives target 3 and is refused. A negative
    // current means that there is no entry to step from.
    if (history.current < 0 || target < 0 || target >= int64_t(history.ids.size()))
    {
        channel->SetError("no history entry " + std::to_string(step) + " from the current one");
        return false;
    }
    return channel->Send("Page.navigateToHistoryEntry", {{"entryId", history.ids[size_t(target)]}}, sessionId,
                         nullptr);
}

// Asks the browser to close the page and sets the time for the next ask. A good reply does not end
// the view; that is left to HandleGone.
bool ViewState::AskClose()
{
    ++closeAsks;
    closeDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseWaitMs);
    std::weak_ptr<View> weak = self;
    return channel->Send("Target.closeTarget", {{"targetId", targetId}}, "",
                         [this, weak](const Message& m)
                         {
                             if (weak.expired() || !open) return;
                             // Only a failed reply or an explicit "success": false counts as a
                             // refusal; a reply without the field is taken as agreement.
                             const bool refused =
                                 m.failed || (m.body.contains("success") && m.body["success"].is_boolean() &&
                                              !m.body["success"].get<bool>());
                             if (!refused) return;
                             Notice("the page refused to close: " + (m.failed ? m.errorText : "no success"));
                             closeDeadline = std::chrono::steady_clock::now(); // asked again at the next pump
                         });
}

// Starts a round of the pump: renews the allowance for page calls, then does whatever has fallen
// due. A close whose deadline has passed comes first and leaves the rest of the round out.
void ViewState::PumpBegins()
{
    pageCallsThisPump = 0;
    dropNoticeThisPump = false;
    if (closing && open && channel->Alive() && std::chrono::steady_clock::now() >= closeDeadline)
    {
        // The ask made by View::Close counts too, so kCloseAskCount is the total and not the
        // number of repeats.
        if (closeAsks < kCloseAskCount)
            AskClose();
        else
        {
            Notice("the page did not close after " + std::to_string(kCloseAskCount) + " asks: the view ends");
            endedHere = true;
            // A negative status means that no process end is known: the listener gets OnClosed
            // without OnPageProcessGone.
            HandleGone(-1);
        }
        return;
    }
    if (historyStale && open && channel->Alive())
    {
        // Reset before asking, so that there is one request per failure; the reply sets it again
        // if the reading fails.
        historyStale = false;
        RefreshHistory();
    }
    AskSizedFrame();
}

// After a resize, restarts the screencast until a frame of the new size arrives, since a page that
// does not repaint may send none. HandleEvent clears sizedFrameWanted when such a frame comes.
void ViewState::AskSizedFrame()
{
    constexpr int32_t kAsks = 6;
    constexpr auto kFirstWait = std::chrono::milliseconds(250);
    if (!sizedFrameWanted || !open || !channel->Alive()) return;
    auto now = std::chrono::steady_clock::now();
    if (now < sizedFrameAskAt || framesUnacked > 0) return; // a restart must not strand an ack
    if (sizedFrameAsks >= kAsks)
    {
        sizedFrameWanted = false;
        return;
    }
    ++sizedFrameAsks;
    // The wait doubles with each ask: 500 ms after the first, 1000 ms after the second, 16 s after
    // the sixth. Counted from Resize, the asks go out at the earliest at 250, 750, 1750, 3750,
    // 7750 and 15750 ms.
    sizedFrameAskAt = now + kFirstWait * (1 << sizedFrameAsks);
    channel->Send("Page.stopScreencast", json::object(), sessionId, nullptr);
    StartScreencast();
}

// Finds the view's own world in the main frame, whose frame id equals the target id. The same
// comparison keeps events of child frames out elsewhere. Returns 0 when there is no such context.
int64_t ViewState::OwnWorldContext() const
{
    for (const auto& [id, c] : contexts)
        if (c.frameId == targetId && c.name == ownWorld && !c.isDefault) return id;
    return 0;
}

bool ViewState::Evaluate(std::string_view expression, int64_t contextId, Channel::Reply reply)
{
    json p = {{"expression", std::string(expression)}, {"returnByValue", true}};
    // For 0 the field is left out, and the browser then evaluates in the page's default context.
    if (contextId != 0) p["contextId"] = contextId;
    return channel->Send("Runtime.evaluate", std::move(p), sessionId, std::move(reply));
}

void ViewState::HandleTitle(std::string title)
{
    // Cut before the comparison, so titles that differ only beyond the bound count as the same and
    // are told once.
    if (!Clean(&title, kMaxTitleUnits, true, "title")) title.clear();
    if (title == lastTitle) return;
    lastTitle = title;
    Tell([title](ViewListener& l, View& v) { l.OnTitle(v, title); });
}

// Tells of the crash but leaves the view open; only HandleGone ends it.
void ViewState::HandleCrash()
{
    Tell([](ViewListener& l, View& v) { l.OnPageProcessGone(v, 2); });
}

// Ends the view once; a second call returns at the first line. The flag falls before the listener
// is told, so IsOpen already answers false inside those callbacks.
void ViewState::HandleGone(int32_t status)
{
    if (!open) return;
    open = false;
    if (status >= 0) Tell([status](ViewListener& l, View& v) { l.OnPageProcessGone(v, status); });
    Tell([](ViewListener& l, View& v) { l.OnClosed(v); });
    Listen(nullptr); // OnClosed was the last call
}

// Handles one protocol event. Events that cannot be read or belong to another frame are dropped,
// mostly without a word; refused page calls give a notice.
void ViewState::HandleEvent(const Message& m)
{
    const std::string& e = m.method;
    if (e == "Page.screencastFrame")
    {
        auto frame = std::make_shared<ScreencastFrame>();
        // A full reference rather than a weak one: it goes into the posted call and keeps the
        // View, and with it this state, alive until the frame has been handed over.
        std::shared_ptr<View> view = self.lock();
        if (!view || !ReadScreencastFrame(m, frame.get())) return;
        if (frame->width == width && frame->height == height) sizedFrameWanted = false;
        // Blocks AskSizedFrame from restarting the screencast until the posted call below has run.
        ++framesUnacked;
        // Acknowledged once the listener has the frame: the browser sends the next one after that.
        channel->Post(
            [this, view, frame]
            {
                --framesUnacked;
                if (Listening() && open)
                    listener->OnFrame(
                        *view, false, transparent ? PictureFormat::kPng : PictureFormat::kJpeg,
                        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(frame->picture.data()),
                                                 frame->picture.size()),
                        frame->width, frame->height);
                // Sent even when nobody listens, otherwise the browser would hold back further
                // frames.
                if (channel->Alive())
                    channel->Send("Page.screencastFrameAck", {{"sessionId", frame->ackId}}, sessionId,
                                  nullptr);
            });
        return;
    }
    if (e == "Runtime.bindingCalled")
    {
        BindingCall call;
        if (!ReadBindingCalled(m, &call)) return;
        auto ctx = contexts.find(call.contextId);
        // Used in notices only. The checks below go by frame id, world name and isDefault, not by
        // this text.
        std::string origin =
            ctx != contexts.end() ? OriginOnly(ctx->second.origin) : std::string("an unknown context");
        if (call.name == ownBinding)
        {
            // A report counts only from the view's own world in the main frame; one from a child
            // frame is ignored.
            if (ctx == contexts.end() || ctx->second.frameId != targetId || ctx->second.name != ownWorld)
                return;
            WorldReport r;
            if (!ReadWorldReport(call.payload, &r)) return;
            if (r.kind == WorldReport::kCursor)
                Tell([c = r.cursor](ViewListener& l, View& v) { l.OnCursor(v, c); });
            else if (r.kind == WorldReport::kTitle)
                HandleTitle(std::move(r.text));
            else if (r.kind == WorldReport::kTooltip)
            {
                if (!Clean(&r.text, kMaxTitleUnits, true, "tooltip")) r.text.clear();
                Tell([t = r.text](ViewListener& l, View& v) { l.OnTooltip(v, t); });
            }
            else if (r.kind == WorldReport::kSelect)
            {
                // A broken item is emptied and not removed, so the indexes that ChooseListItem
                // gets later still fit the list.
                for (SelectItem& item : r.select.items)
                    if (!Clean(&item.text, kMaxTitleUnits, true, "list item")) item.text.clear();
                Tell([list = std::move(r.select)](ViewListener& l, View& v) { l.OnListOpened(v, list); });
            }
            else if (Clean(&r.text, kMaxUrlBytes, false, "link address") && !r.text.empty())
                Tell([u = r.text](ViewListener& l, View& v) { l.OnLinkClicked(v, u); });
            return;
        }
        if (call.name != pageBinding) return;
        // Every call counts, refused ones too: a page cannot flood the owner with notices either.
        if (pageCallsThisPump >= kMaxPageCallsPerPump)
        {
            if (!dropNoticeThisPump)
                Notice("page calls of " + origin + " dropped: more than " +
                       std::to_string(kMaxPageCallsPerPump) + " wait");
            // One notice per pump is enough; PumpBegins resets this flag together with the count.
            dropNoticeThisPump = true;
            return;
        }
        ++pageCallsThisPump;
        // isDefault marks the page's own world, so calls from child frames and from isolated
        // worlds end here.
        if (ctx == contexts.end() || ctx->second.frameId != targetId || !ctx->second.isDefault)
        {
            Notice("page call refused: it came from " + origin + ", not the main frame's page");
            return;
        }
        PageCallPayload payload;
        std::string why;
        if (!ReadPageCall(call.payload, &payload, &why))
        {
            Notice(why + " (from " + origin + ")");
            return;
        }
        // A broken name or broken data drops the whole call; Clean has already told the owner why.
        // Text that was merely cut goes on.
        if (!Clean(&payload.name, kMaxPageCallBytes, false, "page call name")) return;
        if (!Clean(&payload.data, kMaxPageCallBytes, false, "page call data")) return;
        // The address is copied now, so the listener gets the one that was committed when the call
        // came in.
        Tell([p = std::move(payload), u = url](ViewListener& l, View& v)
             { l.OnPageCall(v, p.name, p.data, p.third, u); });
        return;
    }
    if (e == "Runtime.executionContextCreated")
    {
        ExecutionContext c;
        // std::move is only a cast here: c.id is still intact as the key when the assignment takes
        // the contents.
        if (ReadExecutionContextCreated(m, &c)) contexts[c.id] = std::move(c);
        return;
    }
    if (e == "Runtime.executionContextDestroyed")
    {
        int64_t id = 0;
        if (ReadExecutionContextDestroyed(m, &id)) contexts.erase(id);
        return;
    }
    if (e == "Runtime.executionContextsCleared")
    {
        // The old ids are void from here on; executionContextCreated events fill the map again.
        contexts.clear();
        return;
    }
    if (e == "Page.frameStartedNavigating")
    {
        FrameNavigation n;
        // Remembered before the commit, so that OnLoadingStarted and load errors can name the new
        // address while url still holds the old one.
        if (ReadFrameStartedNavigating(m, &n) && n.frameId == targetId) loadingUrl = n.url;
        return;
    }
    if (e == "Page.frameNavigated")
    {
        FrameNavigation n;
        if (!ReadFrameNavigated(m, &n) || !n.parentId.empty() || n.frameId != targetId) return;
        // The document has changed even if its address is unusable, so url becomes empty instead
        // of keeping that of the previous page.
        if (!Clean(&n.url, kMaxUrlBytes, false, "address")) n.url.clear();
        url = n.url;
        Committed();
        return;
    }
    if (e == "Page.navigatedWithinDocument")
    {
        std::string frame, u;
        if (ReadFrameId(m, &frame) && frame == targetId && m.body.contains("url") &&
            m.body["url"].is_string())
        {
            u = m.body["url"].get<std::string>();
            // The document stays the same here, so a broken address leaves the old url. The commit
            // counts either way, as such a move can add a history entry.
            if (Clean(&u, kMaxUrlBytes, false, "address")) url = u;
            Committed();
        }
        return;
    }
    if (e == "Page.frameStartedLoading" || e == "Page.frameStoppedLoading")
    {
        std::string frame;
        if (!ReadFrameId(m, &frame) || frame != targetId) return;
        bool started = e == "Page.frameStartedLoading";
        if (!started) RefreshHistory(); // asked while navigating, the history may have been refused
        // A start reports the address being loaded, a stop the one that was committed.
        std::string u = started && !loadingUrl.empty() ? loadingUrl : url;
        if (!Clean(&u, kMaxUrlBytes, false, "address")) u.clear();
        loading = started;
        if (started)
            Tell([u](ViewListener& l, View& v) { l.OnLoadingStarted(v, u); });
        else
        {
            // A document stopped while it still arrived has no failed request of its own.
            if (stopAsked)
                Tell([u](ViewListener& l, View& v) { l.OnLoadError(v, -3, "net::ERR_ABORTED", u); });
            // Cleared even if no error was told, so an old stop cannot mark a later load as
            // aborted.
            stopAsked = false;
            Tell([u](ViewListener& l, View& v) { l.OnLoadingFinished(v, u); });
        }
        return;
    }
    if (e == "Network.requestWillBeSent")
    {
        RequestSent r;
        // Only documents of the main frame are remembered, which keeps failed images, scripts and
        // child frames from being told as load errors. A redirect comes again under the same id,
        // so loadingUrl follows it to the new address.
        if (ReadRequestWillBeSent(m, &r) && r.type == "Document" && r.frameId == targetId)
        {
            // Ids leave the set only when a request fails, so those of successful loads pile up.
            // The insert that finds 65 ids empties the set first and leaves just the new one.
            if (documentRequests.size() > 64) documentRequests.clear();
            documentRequests.insert(r.requestId);
            if (m.body.contains("request") && m.body["request"].is_object() &&
                m.body["request"].contains("url") && m.body["request"]["url"].is_string())
                loadingUrl = m.body["request"]["url"].get<std::string>();
        }
        return;
    }
    if (e == "Network.loadingFailed")
    {
        LoadingFailed f;
        // The erase is also the test: zero means that the failed request was not one of the
        // remembered documents.
        if (!ReadLoadingFailed(m, &f) || documentRequests.erase(f.requestId) == 0) return;
        int32_t code = f.canceled ? -3 : ErrorCode(f.errorText);
        // The failure is told here, so the end of loading must not add a second abort error for
        // the same stop.
        stopAsked = false;
        if (!Clean(&f.errorText, kMaxTitleUnits, true, "error text")) f.errorText.clear();
        std::string u = loadingUrl;
        if (!Clean(&u, kMaxUrlBytes, false, "address")) u.clear();
        Tell([code, t = f.errorText, u](ViewListener& l, View& v) { l.OnLoadError(v, code, t, u); });
        return;
    }
    if (e == "Page.windowOpen")
    {
        std::string u;
        // A window opened empty has no address to hand to the owner.
        if (!ReadWindowOpen(m, &u) || u.empty() || u == "about:blank") return;
        if (Clean(&u, kMaxUrlBytes, false, "popup address"))
            Tell([u](ViewListener& l, View& v) { l.OnPopupRequested(v, u); });
        return;
    }
    if (e == "Inspector.targetCrashed") HandleCrash();
}

// Builds one mouse event in view coordinates. "button" names the button that the event is about,
// while "buttons" is the mask of those held down, where 1 is the left one.
bool ViewState::Mouse(MouseKind kind, int32_t x, int32_t y, bool leftHeld, int32_t wheelDelta)
{
    json p = {{"x", x}, {"y", y}, {"modifiers", 0}};
    switch (kind)
    {
    case MouseKind::kMove:
        p["type"] = "mouseMoved";
        p["button"] = leftHeld ? "left" : "none";
        p["buttons"] = leftHeld ? 1 : 0;
        break;
    case MouseKind::kDown:
    case MouseKind::kUp:
        p["type"] = kind == MouseKind::kDown ? "mousePressed" : "mouseReleased";
        p["button"] = "left";
        p["buttons"] = kind == MouseKind::kDown ? 1 : 0;
        p["clickCount"] = 1;
        break;
    case MouseKind::kWheel:
        p["type"] = "mouseWheel";
        p["deltaX"] = 0;
        // A wheelDelta of 120 is sent as -120 and moves the page up.
        p["deltaY"] = -wheelDelta; // the protocol's positive moves the page down
        break;
    case MouseKind::kLeave:
        // The protocol has no leave event; a move to a point outside the page replaces the
        // coordinates set above and ends hovering.
        p["type"] = "mouseMoved";
        p["x"] = -1;
        p["y"] = -1;
        p["button"] = "none";
        break;
    }
    return SendInput("Input.dispatchMouseEvent", std::move(p));
}

// Sends one step of a key press. A raw key-down carries no text, so a typed letter needs a kChar
// event as well, between down and up.
bool ViewState::Key(const KeyEvent& key)
{
    json p = {{"windowsVirtualKeyCode", key.windowsKeyCode},
              {"nativeVirtualKeyCode", key.nativeKeyCode},
              {"isSystemKey", key.systemKey},
              {"modifiers", ProtocolModifiers(key.modifiers, key.kind == KeyKind::kChar)}};
    // Tells the two keys of a pair apart, such as left and right Shift, which share the same DOM
    // key name.
    if (key.modifiers & kIsLeft)
        p["location"] = 1;
    else if (key.modifiers & kIsRight)
        p["location"] = 2;
    switch (key.kind)
    {
    case KeyKind::kRawDown:
        p["type"] = "rawKeyDown";
        p["key"] = KeyName(key.windowsKeyCode, key.modifiers);
        break;
    case KeyKind::kUp:
        p["type"] = "keyUp";
        p["key"] = KeyName(key.windowsKeyCode, key.modifiers);
        break;
    case KeyKind::kChar:
        p["type"] = "char";
        p["text"] = Utf8Of(key.character);
        p["unmodifiedText"] = Utf8Of(key.character);
        p["key"] = Utf8Of(key.character);
        break;
    }
    return SendInput("Input.dispatchKeyEvent", std::move(p));
}

// ---- View ----

View::View(Host* host, std::unique_ptr<ViewState> state) : host_(host), state_(std::move(state)) {}

// The weak pointer can be set only once a shared_ptr owns the View. It has to be weak: the View
// owns the state, and a strong one would keep both alive for good.
std::shared_ptr<View> MakeView(Host* host, std::unique_ptr<ViewState> state)
{
    // Taken before the move, after which state is empty.
    ViewState* s = state.get();
    std::shared_ptr<View> view(new View(host, std::move(state)));
    s->self = view;
    return view;
}

View::~View() = default;

// Turns false as soon as Close is called, although OnClosed comes later.
bool View::IsOpen() const
{
    return state_->open && !state_->closing && state_->channel->Alive();
}

// Holds a return, so it fits only methods of View that return bool. The do/while makes it a single
// statement that takes a semicolon.
#define TARVO_VIEW_CHECK(op)                                                                                 \
    do                                                                                                       \
    {                                                                                                        \
        if (!IsOpen())                                                                                       \
        {                                                                                                    \
            state_->channel->SetError(std::string(op) + ": the view is closed or the browser is gone");      \
            return false;                                                                                    \
        }                                                                                                    \
    } while (0)

// True means that the request was sent. Whether the page loads is told later through the listener.
bool View::LoadUrl(std::string_view url)
{
    TARVO_VIEW_CHECK("LoadUrl");
    state_->pendingStep = 0; // a new address replaces a step still waiting
    state_->loadingUrl.assign(url);
    return state_->channel->Send("Page.navigate", {{"url", std::string(url)}}, state_->sessionId, nullptr);
}

bool View::Stop()
{
    TARVO_VIEW_CHECK("Stop");
    // The protocol's stop leaves a document that is still arriving as it is; the document's own
    // stop ends it.
    state_->stopAsked = state_->loading;
    state_->Evaluate("window.stop()", state_->OwnWorldContext(), nullptr);
    return state_->channel->Send("Page.stopLoading", json::object(), state_->sessionId, nullptr);
}

bool View::Reload(bool ignoreCache)
{
    TARVO_VIEW_CHECK("Reload");
    return state_->channel->Send("Page.reload", {{"ignoreCache", ignoreCache}}, state_->sessionId, nullptr);
}

// CanGoBack answers from the last reading. If a commit has made that reading old, StepHistory
// keeps the step until the new one is in.
bool View::GoBack()
{
    TARVO_VIEW_CHECK("GoBack");
    if (!CanGoBack()) return false;
    return state_->StepHistory(-1);
}

bool View::GoForward()
{
    TARVO_VIEW_CHECK("GoForward");
    if (!CanGoForward()) return false;
    return state_->StepHistory(1);
}

bool View::CanGoBack() const
{
    return state_->history.current > 0;
}

bool View::CanGoForward() const
{
    const History& h = state_->history;
    // The sign is tested first because size_t(-1) + 1 is 0 and would pass as an entry ahead. With
    // three entries, current 1 gives 2 < 3 and current 2 gives no way forward.
    return h.current >= 0 && size_t(h.current) + 1 < h.ids.size();
}

// Sizes are forced into 1 to kMaxViewSide, so Width and Height may differ from what was asked.
bool View::Resize(int32_t width, int32_t height)
{
    TARVO_VIEW_CHECK("Resize");
    state_->width = std::clamp(width, 1, kMaxViewSide);
    state_->height = std::clamp(height, 1, kMaxViewSide);
    state_->channel->Send(
        "Emulation.setDeviceMetricsOverride",
        {{"width", state_->width}, {"height", state_->height}, {"deviceScaleFactor", 1}, {"mobile", false}},
        state_->sessionId, nullptr);
    // Arms AskSizedFrame: the running screencast gets 250 ms to deliver the new size by itself,
    // and each resize starts with a full set of asks.
    state_->sizedFrameWanted = true;
    state_->sizedFrameAsks = 0;
    state_->sizedFrameAskAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    return true;
}

bool View::SetFocus(bool focused)
{
    TARVO_VIEW_CHECK("SetFocus");
    if (focused) return true; // focus emulation keeps every page focused
    return state_->Evaluate("__qxOwn.blur()", state_->OwnWorldContext(), nullptr);
}

bool View::ChooseListItem(int32_t index)
{
    TARVO_VIEW_CHECK("ChooseListItem");
    return state_->Evaluate("__qxOwn.choose(" + std::to_string(index) + ")", state_->OwnWorldContext(), nullptr);
}

bool View::Edit(EditCommand command, std::string_view text)
{
    TARVO_VIEW_CHECK("Edit");
    ViewState* s = state_.get();
    // Sends an editor command by name on a key event that has no key of its own. It goes through
    // SendInput, so a later copy waits for it.
    auto editing = [s](const char* name)
    {
        json p = {{"type", "rawKeyDown"}, {"commands", json::array({name})}};
        return s->SendInput("Input.dispatchKeyEvent", std::move(p));
    };
    switch (command)
    {
    case EditCommand::kSelectAll:
        return editing("selectAll");
    case EditCommand::kUndo:
        return editing("undo");
    case EditCommand::kRedo:
        return editing("redo");
    case EditCommand::kPaste:
        // Inserts the text given by the caller; the browser's clipboard is not read.
        return s->SendInput("Input.insertText", {{"text", std::string(text)}});
    case EditCommand::kCopy:
    case EditCommand::kCut:
    {
        std::weak_ptr<View> weak = s->self;
        bool cut = command == EditCommand::kCut;
        // The result is not known yet when Edit returns true: the text reaches the owner through
        // OnCopiedText.
        s->AfterInput(
            [s, weak, cut, editing]
            {
                if (weak.expired() || !s->channel->Alive()) return;
                s->Evaluate("__qxOwn.selection()", s->OwnWorldContext(),
                            [s, weak](const Message& m)
                            {
                                std::string copied;
                                if (weak.expired() || !ReadEvaluatedString(m, &copied)) return;
                                if (!s->Clean(&copied, kMaxPageCallBytes, false, "copied text")) return;
                                s->Tell([copied](ViewListener& l, View& v) { l.OnCopiedText(v, copied); });
                            });
                // Sent after the request for the selection, because deleting first would leave
                // nothing to read.
                if (cut) editing("delete");
            });
        return true;
    }
    }
    return false;
}

std::string View::CurrentUrl() const
{
    return state_->url;
}

bool View::RunScript(std::string_view script, std::string_view scriptUrl)
{
    TARVO_VIEW_CHECK("RunScript");
    std::string text(script);
    if (!scriptUrl.empty())
        text += "\n//# sourceURL=" + std::string(scriptUrl.substr(0, scriptUrl.find('\n')));
    int64_t page = 0;
    // Looks for the page's own world in the main frame. If none is known, contextId is left out
    // and the browser picks the default context.
    for (const auto& [id, c] : state_->contexts)
        if (c.frameId == state_->targetId && c.isDefault) page = id;
    json p = {{"expression", text}, {"returnByValue", true}};
    if (page != 0) p["contextId"] = page;
    return state_->channel->Send("Runtime.evaluate", std::move(p), state_->sessionId, nullptr);
}

bool View::SendMouse(MouseKind kind, int32_t x, int32_t y, bool leftHeld, int32_t wheelDelta)
{
    TARVO_VIEW_CHECK("SendMouse");
    return state_->Mouse(kind, x, y, leftHeld, wheelDelta);
}

bool View::SendKey(const KeyEvent& key)
{
    TARVO_VIEW_CHECK("SendKey");
    return state_->Key(key);
}

// Starts the closing. A second call fails the check, as closing already makes IsOpen false;
// PumpBegins repeats the ask when needed.
bool View::Close()
{
    TARVO_VIEW_CHECK("Close");
    state_->closing = true;
    return state_->AskClose();
}

int32_t View::Width() const
{
    return state_->width;
}

int32_t View::Height() const
{
    return state_->height;
}

bool View::Transparent() const
{
    return state_->transparent;
}

} // namespace port::browser
