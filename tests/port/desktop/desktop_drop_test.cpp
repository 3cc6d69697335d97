/*
 * Feeds hand-built SDL drop events to the dispatcher and checks what reaches the sinks registered
 * per window id. Send makes each event, and Sink counts the calls and keeps the last offer for the
 * assertions. A sink is registered before its events are sent and revoked before its lifetime
 * ends, because registration takes a plain pointer.
 */
#include "port/desktop/desktop_drop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

using namespace port::desktop;

namespace
{
struct Sink : DropSink
{
    void DropSink_Enter(float, float) override { ++enters; }
    void DropSink_Drop(const DropOffer& o, float, float) override
    {
        ++drops;
        // Copied so that the tests can read the offer after the callback returns; a second drop
        // would overwrite it.
        offer = o;
    }
    int enters = 0, drops = 0;
    DropOffer offer;
};

void Send(Uint32 type, Uint32 window, const std::string* text = nullptr)
{
    SDL_Event e{};
    e.type = type;
    e.drop.windowID = window;
    // SDL's receiver frees this string with SDL_free, so it needs an SDL allocation, not a pointer
    // into the std::string.
    e.drop.file = text ? SDL_strdup(text->c_str()) : nullptr;
    EXPECT_TRUE(DispatchDropEvent(e));
}

TEST(DesktopDrop, EventsBecomeOneOfferForTheWindowsSink)
{
    Sink sink, other;
    ASSERT_TRUE(RegisterDropWindow(7, &sink));
    ASSERT_TRUE(RegisterDropWindow(8, &other));
    const std::string a = "/home/u/a.png", b = "/home/u/b c.txt", link = "https://example.org/x?y=1",
                      text = "some text", relative = "not/absolute";
    Send(SDL_DROPBEGIN, 7);
    Send(SDL_DROPFILE, 7, &a);
    Send(SDL_DROPFILE, 7, &link);
    Send(SDL_DROPFILE, 7, &b);
    Send(SDL_DROPFILE, 7, &relative);
    Send(SDL_DROPTEXT, 7, &text);
    Send(SDL_DROPCOMPLETE, 7);
    EXPECT_EQ(sink.enters, 1);
    ASSERT_EQ(sink.drops, 1);
    EXPECT_EQ(other.drops, 0);
    // The https address was sent as a file but lands in links; the path without a leading slash is
    // the one rejected item.
    EXPECT_EQ(sink.offer.files, (std::vector<std::u16string>{u"/home/u/a.png", u"/home/u/b c.txt"}));
    EXPECT_EQ(sink.offer.links, (std::vector<std::u16string>{u"https://example.org/x?y=1"}));
    EXPECT_EQ(sink.offer.texts, (std::vector<std::u16string>{u"some text"}));
    EXPECT_EQ(sink.offer.rejected, 1u);
    EXPECT_TRUE(sink.offer.Offers(DropFormat::Files));
    EXPECT_TRUE(sink.offer.Offers(DropFormat::UrlWide));
    EXPECT_EQ(sink.offer.TextOf(DropFormat::UnicodeText), u"some text");

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    EXPECT_FALSE(DispatchDropEvent(key));
    RevokeDropWindow(&sink);
    RevokeDropWindow(&other);
}

TEST(DesktopDrop, TextIsReadWithABound)
{
    Sink sink;
    ASSERT_TRUE(RegisterDropWindow(9, &sink));
    // One byte over the bound and exactly at it: the first is rejected whole, not cut, and the
    // second still arrives.
    const std::string big(kMaxDropTextBytes + 1, 'x'), fits(kMaxDropTextBytes, 'y');
    Send(SDL_DROPBEGIN, 9);
    Send(SDL_DROPTEXT, 9, &big);
    Send(SDL_DROPTEXT, 9, &fits);
    Send(SDL_DROPCOMPLETE, 9);
    ASSERT_EQ(sink.drops, 1);
    EXPECT_EQ(sink.offer.rejected, 1u);
    ASSERT_EQ(sink.offer.texts.size(), 1u);
    // ASCII gives one UTF-16 unit per byte, so the sizes match.
    EXPECT_EQ(sink.offer.texts[0].size(), kMaxDropTextBytes);
    RevokeDropWindow(&sink);
}

TEST(DesktopDrop, RevokedSinkIsNeverCalled)
{
    auto* sink = new Sink;
    ASSERT_TRUE(RegisterDropWindow(11, sink));
    RevokeDropWindow(sink);
    delete sink;
    // A lone item (no begin event) for the window: nobody gets it, nothing touches the old sink.
    const std::string a = "/tmp/a";
    // Send also expects true here: a drop event counts as handled even when its window has no
    // sink.
    Send(SDL_DROPFILE, 11, &a);
    Send(SDL_DROPBEGIN, 11);
    Send(SDL_DROPCOMPLETE, 11);
    EXPECT_FALSE(RegisterDropWindow(12, nullptr));
}
} // namespace
