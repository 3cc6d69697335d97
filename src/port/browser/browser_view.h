// One page target of the browser: the commands that set it up and drive it, and the reading of
// its session's events into listener calls. Main thread only; used by the host.
#pragma once

#include "port/browser/browser_host.h"
#include "port/browser/browser_protocol.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace port::browser
{

// What a view needs of the host.
class Channel
{
public:
    using Reply = std::function<void(const Message&)>;
    virtual ~Channel() = default;
    // Queues a command; reply (may be empty) runs inside Pump when its answer comes, or with a
    // failed message when the browser is gone. False when the browser is gone.
    virtual bool Send(const char* method, nlohmann::json params, const std::string& sessionId,
                      Reply reply) = 0;
    // Runs call inside the next Pump, outside every other listener call.
    virtual void Post(std::function<void()> call) = 0;
    virtual bool Alive() const = 0;
    virtual void SetError(std::string text) = 0;
};

constexpr size_t kMaxTitleUnits = 4096;
constexpr size_t kMaxUrlBytes = size_t(64) << 10;
constexpr int32_t kMaxPageCallsPerPump = 256;
constexpr int32_t kMaxViewSide = 16384;
// How long a closing target has after each ask, and the asks before the view ends without it.
constexpr int32_t kCloseWaitMs = 3000;
constexpr int32_t kCloseAskCount = 3;

struct ViewState
{
    Channel* channel = nullptr;
    ViewListener* listener = nullptr;
    std::shared_ptr<bool> listenerAlive; // the listener's own flag: false once it ended
    std::weak_ptr<View> self;
    int32_t width = 0;
    int32_t height = 0;
    bool transparent = false;

    std::string targetId;
    std::string sessionId;
    std::string pageBinding;
    std::string ownBinding;
    std::string ownWorld;

    bool attached = false;
    bool open = false;    // created and not yet reported closed
    bool closing = false; // Close asked for
    // The close is asked again when its answer is a refusal or when the target is still there
    // at the deadline; after the last ask the view ends here (endedHere) and the host drops it.
    int32_t closeAsks = 0;
    std::chrono::steady_clock::time_point closeDeadline;
    bool endedHere = false;

    std::string url;        // the main frame's, as last navigated
    std::string loadingUrl; // the one that the main frame started to navigate to
    History history;
    bool loading = false;      // the main frame between its loading start and stop
    bool stopAsked = false;    // Stop while loading: the stop reports the cancelled load
    bool historyStale = false; // the last reading was refused: asked again at the next pump
    // Main-frame commits seen, and the count when the held history was asked for: the history
    // is current only when both agree. A step asked for before that waits for the reading.
    uint64_t commits = 0;
    uint64_t historyCommits = 0;
    int32_t pendingStep = 0;
    std::map<int64_t, ExecutionContext> contexts;
    std::set<std::string> documentRequests; // the main frame's document requests
    int32_t pageCallsThisPump = 0;
    bool dropNoticeThisPump = false;
    std::string lastTitle;
    // After a resize, until a frame at the new size came: the capture may drop the one frame
    // a still page makes at its new size, so it is asked for again now and then.
    bool sizedFrameWanted = false;
    int32_t sizedFrameAsks = 0;
    std::chrono::steady_clock::time_point sizedFrameAskAt;
    int32_t framesUnacked = 0; // frames come and not yet acknowledged

    // The setup commands of a freshly attached page; done is called when the last one answered.
    void Begin(std::function<void(bool ok, std::string why)> done);
    void HandleEvent(const Message& m);
    void HandleTitle(std::string title);
    // The target went: crashed (Inspector.targetCrashed) or ended.
    void HandleCrash();
    void HandleGone(int32_t status);
    void PumpBegins();
    // Asks the browser to close the target; false when the browser is gone.
    bool AskClose();
    // Sets the listener (null: none) and takes its flag of life.
    void Listen(ViewListener* l)
    {
        listener = l;
        listenerAlive = l ? l->alive_ : nullptr;
    }
    bool Listening() const { return listener && listenerAlive && *listenerAlive; }

    void Notice(std::string text);
    // Bounds and checks a text from the page; false when it is broken (then a notice went up).
    bool Clean(std::string* text, size_t bound, bool utf16Units, const char* what);
    template <class F> void Tell(F call);
    // Input goes through the browser, script straight to the page: what must see the effect of
    // the input sent before it waits for the input's answers.
    int32_t inputInFlight = 0;
    std::vector<std::function<void()>> afterInput;
    bool SendInput(const char* method, nlohmann::json params);
    void AfterInput(std::function<void()> call);
    void StartScreencast();
    void AskSizedFrame();
    void RefreshHistory();
    // Marks the history out of date and asks for it again.
    void Committed();
    bool HistoryCurrent() const { return historyCommits == commits; }
    // Back (-1) or forward (+1) from the current entry; waits for a current history first.
    bool StepHistory(int32_t step);
    bool Key(const KeyEvent& key);
    bool Mouse(MouseKind kind, int32_t x, int32_t y, bool leftHeld, int32_t wheelDelta);
    bool Evaluate(std::string_view expression, int64_t contextId, Channel::Reply reply);
    int64_t OwnWorldContext() const;
};

template <class F> void ViewState::Tell(F call)
{
    std::shared_ptr<View> view = self.lock();
    if (!view || !Listening()) return;
    ViewListener* l = listener;
    channel->Post(
        [view, l, alive = listenerAlive, call]
        {
            if (*alive) call(*l, *view);
        });
}

// A view of a set-up state; its self pointer is set.
std::shared_ptr<View> MakeView(Host* host, std::unique_ptr<ViewState> state);

std::string PageWorldScript(std::string_view binding);
std::string OwnWorldScript(std::string_view binding);

} // namespace port::browser
