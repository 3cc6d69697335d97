// SDL's drop events collected into offers and handed to the registered sinks.
#include "port/desktop/desktop_drop.h"

#include "port/kernel/kernel_files.h"

#include <SDL.h>

#include <cstring>
#include <map>
#include <mutex>

namespace port::desktop
{

namespace
{
// Gathers SDL's drop events into one pending offer per window and hands each finished offer to the
// sink registered for that window. A begin event opens an empty offer, file and text events fill
// it through Collect, and the complete event takes it out of g_pending and delivers it. g_mutex
// guards both maps and stays held while a sink runs, which makes a revocation from another thread
// wait; being recursive, it lets a sink revoke itself from inside its own call.
std::recursive_mutex g_mutex;
std::map<std::uint32_t, DropSink*> g_sinks;
std::map<std::uint32_t, DropOffer> g_pending;

// A window's own sink wins; the one registered under 0 is the fallback, and null means that the
// offer is dropped.
DropSink* SinkFor(std::uint32_t windowId)
{
    auto it = g_sinks.find(windowId);
    if (it == g_sinks.end()) it = g_sinks.find(0);
    return it == g_sinks.end() ? nullptr : it->second;
}

void Position(float& x, float& y)
{
    // SDL's drop events carry no position here, so the pointer's place on the desktop at delivery
    // stands in for it.
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    x = float(gx);
    y = float(gy);
}

// A link is one line "scheme://rest" with a scheme of letters, digits, "+", "-" or ".".
bool IsLink(const std::string& text)
{
    const std::size_t mark = text.find("://");
    if (mark == std::string::npos || mark == 0) return false;
    for (std::size_t i = 0; i < mark; ++i)
    {
        const char c = text[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
              c == '-' || c == '.'))
            return false;
    }
    return text.find_first_of("\r\n") == std::string::npos && mark + 3 < text.size();
}

std::size_t ItemCount(const DropOffer& o)
{
    return o.files.size() + o.links.size() + o.texts.size();
}

void Collect(DropOffer& offer, const char* data, bool isText)
{
    if (!data) return;
    const std::size_t limit = isText ? kMaxDropTextBytes : kMaxDropPathBytes;
    // Reading stops one byte past the limit, enough to tell too long from just fitting: a path of
    // 4096 bytes passes, a longer one yields 4097 and is rejected.
    const std::size_t length = ::strnlen(data, limit + 1);
    if (length > limit || length == 0 || ItemCount(offer) >= kMaxDropItems)
    {
        ++offer.rejected;
        return;
    }
    const std::string text(data, length);
    if (isText)
        offer.texts.push_back(kernel::Utf8ToUtf16(text));
    else if (text[0] == '/')
        offer.files.push_back(kernel::Utf8ToUtf16(text));
    else if (IsLink(text))
        offer.links.push_back(kernel::Utf8ToUtf16(text));
    else
        ++offer.rejected;
}
} // namespace

bool DropOffer::Offers(DropFormat format) const
{
    switch (format)
    {
    case DropFormat::Files:
        return !files.empty();
    case DropFormat::UrlWide:
    case DropFormat::Url:
        return !links.empty();
    case DropFormat::UnicodeText:
    case DropFormat::Text:
        return !texts.empty() || !links.empty();
    }
    return false;
}

std::u16string DropOffer::TextOf(DropFormat format) const
{
    switch (format)
    {
    case DropFormat::Files:
        return {};
    case DropFormat::UrlWide:
    case DropFormat::Url:
        return links.empty() ? std::u16string() : links[0];
    case DropFormat::UnicodeText:
    case DropFormat::Text:
        return !texts.empty() ? texts[0] : !links.empty() ? links[0] : std::u16string();
    }
    return {};
}

bool RegisterDropWindow(std::uint32_t windowId, DropSink* sink)
{
    if (!sink) return false;
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_sinks[windowId] = sink;
    return true;
}

void RevokeDropWindow(DropSink* sink)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // One sink may stand under several window ids, so the search runs through the whole map.
    for (auto it = g_sinks.begin(); it != g_sinks.end();)
        it = it->second == sink ? g_sinks.erase(it) : std::next(it);
}

bool DispatchDropEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
        break;
    default:
        return false;
    }
    const std::uint32_t window = event.drop.windowID;
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT)
    {
        // An item without a begin event (older systems) is delivered on its own.
        const bool alone = g_pending.find(window) == g_pending.end();
        // Must follow the lookup above, since this access creates the entry that the lookup tests
        // for.
        DropOffer& offer = g_pending[window];
        Collect(offer, event.drop.file, event.type == SDL_DROPTEXT);
        SDL_free(event.drop.file);
        if (!alone) return true;
    }
    float x = 0, y = 0;
    Position(x, y);
    if (event.type == SDL_DROPBEGIN)
    {
        g_pending[window] = DropOffer();
        if (DropSink* sink = SinkFor(window)) sink->DropSink_Enter(x, y);
        return true;
    }
    // Complete (or a lone item): hand the offer over.
    DropOffer offer = std::move(g_pending[window]);
    // The entry goes before the sink is called, so a drop event dispatched from within the sink
    // starts afresh.
    g_pending.erase(window);
    if (DropSink* sink = SinkFor(window)) sink->DropSink_Drop(offer, x, y);
    return true;
}

} // namespace port::desktop
