#include "port/browser/browser_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace port::browser;
using nlohmann::json;

// A browser that answers only when the test says so, in the order asked.
struct HistoryTestChannel : Channel
{
    struct Sent
    {
        std::string method;
        json params;
    };
    std::vector<Sent> sent;
    std::deque<Reply> waiting; // the replies not yet given, oldest first
    std::deque<std::function<void()>> posted;
    std::string error;

    bool Send(const char* method, json params, const std::string&, Reply reply) override
    {
        sent.push_back({method, std::move(params)});
        waiting.push_back(std::move(reply));
        return true;
    }
    void Post(std::function<void()> call) override { posted.push_back(std::move(call)); }
    bool Alive() const override { return true; }
    void SetError(std::string text) override { error = std::move(text); }

    void Answer(const json& result)
    {
        Message m;
        m.body = result;
        Give(m);
    }
    void Refuse(const std::string& text)
    {
        Message m;
        m.failed = true;
        m.errorText = text;
        Give(m);
    }
    void Give(const Message& m)
    {
        ASSERT_FALSE(waiting.empty());
        Reply r = std::move(waiting.front());
        waiting.pop_front();
        if (r) r(m);
    }
    // The entries asked for by history steps, in order.
    std::vector<int64_t> Steps() const
    {
        std::vector<int64_t> out;
        for (const Sent& s : sent)
            if (s.method == "Page.navigateToHistoryEntry") out.push_back(s.params["entryId"].get<int64_t>());
        return out;
    }
};

namespace
{
json Reading(int current, std::vector<int64_t> ids)
{
    json entries = json::array();
    for (int64_t id : ids) entries.push_back({{"id", id}, {"url", "http://x/" + std::to_string(id)}});
    return {{"currentIndex", current}, {"entries", entries}};
}
} // namespace

class BrowserViewHistory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view_.reset();
        channel_ = HistoryTestChannel();
        auto state = std::make_unique<ViewState>();
        state_ = state.get();
        state_->channel = &channel_;
        state_->targetId = "T";
        state_->sessionId = "S";
        state_->open = true;
        view_ = MakeView(nullptr, std::move(state));
    }
    // The main frame committed url; its history reading is asked for and not yet answered.
    void Commit(const std::string& url)
    {
        Message m;
        m.method = "Page.frameNavigated";
        m.body = {{"frame", {{"id", "T"}, {"url", url}}}};
        state_->HandleEvent(m);
        ASSERT_EQ(channel_.sent.back().method, "Page.getNavigationHistory");
    }
    HistoryTestChannel channel_;
    ViewState* state_ = nullptr;
    std::shared_ptr<View> view_;
};

// about:blank (2), one (4), two (6): the view's history was read last at one when two committed.
TEST_F(BrowserViewHistory, AStepWaitsForTheReadingAfterTheLastCommit)
{
    struct Case
    {
        const char* name;
        int step;                   // -1 back, +1 forward
        int refusals;               // readings refused before the current one
        json current;               // the reading after the last commit
        std::optional<int64_t> to;  // the entry navigated to
    } cases[] = {
        {"back from two is one", -1, 0, Reading(2, {2, 4, 6}), 4},
        {"a refused reading is asked again", -1, 2, Reading(2, {2, 4, 6}), 4},
        {"forward from a page that cut the entries off", +1, 0, Reading(2, {2, 4, 8}), std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        Commit("http://x/one");
        // Forward is possible in the lagging reading of the third row: one of about:blank, one, two.
        channel_.Answer(c.step < 0 ? Reading(1, {2, 4}) : Reading(1, {2, 4, 6}));
        Commit(c.step < 0 ? "http://x/two" : "http://x/three");
        ASSERT_TRUE(c.step < 0 ? view_->GoBack() : view_->GoForward());
        EXPECT_TRUE(channel_.Steps().empty()) << "stepped on a history older than the last commit";
        for (int i = 0; i < c.refusals; ++i)
        {
            channel_.Refuse("Not attached to an active page");
            state_->PumpBegins();
            ASSERT_EQ(channel_.sent.back().method, "Page.getNavigationHistory");
            EXPECT_TRUE(channel_.Steps().empty());
        }
        channel_.Answer(c.current);
        if (c.to)
            EXPECT_EQ(channel_.Steps(), std::vector<int64_t>{*c.to});
        else
        {
            EXPECT_TRUE(channel_.Steps().empty());
            EXPECT_FALSE(channel_.error.empty());
            EXPECT_FALSE(view_->CanGoForward());
        }
    }
}

TEST_F(BrowserViewHistory, ACurrentHistoryStepsAtOnceAndANewAddressDropsAWaitingStep)
{
    Commit("http://x/one");
    channel_.Answer(Reading(1, {2, 4}));
    ASSERT_TRUE(view_->GoBack());
    EXPECT_EQ(channel_.Steps(), std::vector<int64_t>{2});
    EXPECT_FALSE(view_->GoForward()); // nothing after one
    EXPECT_EQ(channel_.Steps().size(), 1u);

    channel_.waiting.clear();
    channel_.sent.clear();
    Commit("http://x/two");
    ASSERT_TRUE(view_->GoBack()); // waits: the reading at two is not in
    ASSERT_TRUE(view_->LoadUrl("http://x/three"));
    channel_.Answer(Reading(2, {2, 4, 6}));
    EXPECT_TRUE(channel_.Steps().empty());
}

// ---- closing ----

using BrowserViewClose = BrowserViewHistory;

namespace
{
struct CloseRecorder : ViewListener
{
    int closed = 0;
    std::vector<std::string> notices;
    void OnClosed(View&) override { ++closed; }
    void OnNotice(View&, std::string_view text) override { notices.emplace_back(text); }
};
} // namespace

// A close that the browser refuses, or after which the target stays, is asked again; after the
// last ask the view ends without the browser's word (OnClosed once), so no closed view lives on.
TEST_F(BrowserViewClose, AnUnansweredCloseIsAskedAgainAndThenEndsTheView)
{
    CloseRecorder rec;
    state_->Listen(&rec);
    auto closeAsks = [&]
    {
        return std::count_if(channel_.sent.begin(), channel_.sent.end(),
                             [](const HistoryTestChannel::Sent& s)
                             { return s.method == "Target.closeTarget"; });
    };
    auto deliver = [&]
    {
        while (!channel_.posted.empty())
        {
            auto call = std::move(channel_.posted.front());
            channel_.posted.pop_front();
            call();
        }
    };
    ASSERT_TRUE(view_->Close());
    EXPECT_EQ(closeAsks(), 1);
    EXPECT_EQ(channel_.sent.back().params["targetId"], "T");
    state_->PumpBegins();
    EXPECT_EQ(closeAsks(), 1); // its time is not up

    channel_.Refuse("No target with given id found");
    state_->PumpBegins();
    EXPECT_EQ(closeAsks(), 2); // a refusal is asked again at once

    // Test set-up: the wait after an accepted ask is over without the target's end (the deadline
    // is moved rather than waited for).
    channel_.Answer(json::object());
    state_->closeDeadline = std::chrono::steady_clock::now();
    state_->PumpBegins();
    EXPECT_EQ(closeAsks(), 3);
    channel_.Answer(json::object());
    deliver();
    EXPECT_EQ(rec.closed, 0);
    EXPECT_TRUE(state_->open);

    state_->closeDeadline = std::chrono::steady_clock::now();
    state_->PumpBegins();
    deliver();
    EXPECT_EQ(rec.closed, 1);
    EXPECT_FALSE(state_->open);
    EXPECT_TRUE(state_->endedHere);
    EXPECT_EQ(rec.notices.size(), 2u); // the refusal and the end
    state_->PumpBegins();
    EXPECT_EQ(closeAsks(), 3);
}

// A listener that ends while its view's calls are on their way gets none of them.
TEST_F(BrowserViewClose, CallsForAListenerThatEndedAreDropped)
{
    auto rec = std::make_unique<CloseRecorder>();
    state_->Listen(rec.get());
    state_->HandleGone(-1);
    rec.reset();
    while (!channel_.posted.empty())
    {
        auto call = std::move(channel_.posted.front());
        channel_.posted.pop_front();
        call(); // a call into the ended listener would be a use after free
    }
    EXPECT_FALSE(state_->Listening());
}
