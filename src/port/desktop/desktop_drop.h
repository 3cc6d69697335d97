// Drops of the desktop port: files, links and text dropped on a window, from SDL's drop events.
//
// A sink is registered for a window id and receives the drag's entry and the dropped offer; its
// registration ends with RevokeDropWindow, after which it is never called again (revoke before
// destroying it). Dropped items are read with bounds: a text of more than kMaxDropTextBytes, a
// path of more than kMaxDropPathBytes or items beyond kMaxDropItems are left out and counted.
// Main thread only (the thread that pumps SDL's events), except RevokeDropWindow, which may run
// on any thread and waits for a delivery in progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;

namespace port::desktop
{

constexpr std::size_t kMaxDropTextBytes = 1u << 20;
constexpr std::size_t kMaxDropPathBytes = 4096;
constexpr std::size_t kMaxDropItems = 4096;

// The formats a drop offers, by the names the program uses.
enum class DropFormat
{
    Files,       // "CF_HDROP": local files
    UrlWide,     // "UniformResourceLocatorW": a link
    Url,         // "UniformResourceLocator": the same link, one byte per character
    UnicodeText, // "CF_UNICODETEXT"
    Text,        // "CF_TEXT": the same text, one byte per character
};

struct DropOffer
{
    std::vector<std::u16string> files; // absolute paths
    std::vector<std::u16string> links; // addresses dropped as a link ("scheme://…")
    std::vector<std::u16string> texts;
    std::size_t rejected = 0; // items left out for their size or count

    bool Offers(DropFormat format) const;
    // The first link (link formats) or text (text formats); empty when not offered.
    std::u16string TextOf(DropFormat format) const;
};

class DropSink
{
public:
    virtual ~DropSink() = default;
    // A drag entered the window; x and y on the desktop.
    virtual void DropSink_Enter(float x, float y) = 0;
    // The drop; the offer lives for the call.
    virtual void DropSink_Drop(const DropOffer& offer, float x, float y) = 0;
};

// Registers the sink for the window (SDL window id; 0 means every window without a sink of its
// own). A window has one sink; a new registration replaces the former one. False for a null sink.
bool RegisterDropWindow(std::uint32_t windowId, DropSink* sink);
// Ends every registration of the sink.
void RevokeDropWindow(DropSink* sink);

// Takes SDL's drop events (SDL_DROPBEGIN, SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPCOMPLETE) and frees
// their texts. True when the event was a drop event.
bool DispatchDropEvent(const SDL_Event& event);

} // namespace port::desktop
