// Implements desktop_tray.h.
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_tray.h"
#include "port/kernel/kernel_files.h"

#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace port::desktop
{

namespace
{
std::map<std::pair<WindowHandle, std::uint32_t>, TrayIconState> g_trayIcons;

struct TrayIconRecord
{
    int resource = 0;
};
std::vector<std::unique_ptr<TrayIconRecord>> g_trayIconRecords;

std::u16string TrayText(const char16_t* field, std::size_t capacity)
{
    std::size_t n = 0;
    while (n < capacity && field[n]) ++n;
    return std::u16string(field, n);
}

void TrayLog(const char* what, std::uint32_t id, const TrayIconState& s)
{
    std::fprintf(stderr, "tray: %s id %u tip \"%s\" hidden %d balloon \"%s\" \"%s\"\n", what, id,
                 kernel::Utf16ToUtf8(s.tip).c_str(), s.hidden ? 1 : 0, kernel::Utf16ToUtf8(s.balloonTitle).c_str(),
                 kernel::Utf16ToUtf8(s.balloonText).c_str());
}
} // namespace

bool ShellNotifyIcon(std::uint32_t operation, const NotifyIconData& data)
{
    const auto key = std::make_pair(data.window, data.id);
    auto it = g_trayIcons.find(key);
    if (operation == kNimAdd)
    {
        if (it != g_trayIcons.end()) return false;
        it = g_trayIcons.emplace(key, TrayIconState{}).first;
    }
    else if (it == g_trayIcons.end())
        return false;
    TrayIconState& s = it->second;
    switch (operation)
    {
    case kNimDelete:
        TrayLog("delete", data.id, s);
        g_trayIcons.erase(it);
        return true;
    case kNimSetVersion:
        s.version = data.version;
        return true;
    default:
        break;
    }
    if (data.flags & kNifMessage) s.callbackMessage = data.callbackMessage;
    if (data.flags & kNifIcon) s.icon = data.icon;
    if (data.flags & kNifTip) s.tip = TrayText(data.tip, std::size(data.tip));
    if (data.flags & kNifState) s.hidden = (s.hidden && !(data.stateMask & kNisHidden)) ||
                                          ((data.stateMask & kNisHidden) && (data.state & kNisHidden));
    if (data.flags & kNifInfo)
    {
        s.balloonTitle = TrayText(data.infoTitle, std::size(data.infoTitle));
        s.balloonText = TrayText(data.info, std::size(data.info));
        s.balloonTimeout = data.timeout;
    }
    TrayLog(operation == kNimAdd ? "add" : "modify", data.id, s);
    return true;
}

std::optional<TrayIconState> GetTrayIconState(WindowHandle window, std::uint32_t id)
{
    auto it = g_trayIcons.find(std::make_pair(window, id));
    if (it == g_trayIcons.end()) return std::nullopt;
    return it->second;
}

IconHandle LoadTrayIcon(int resource)
{
    if (resource < 1) return nullptr;
    for (const auto& r : g_trayIconRecords)
        if (r->resource == resource) return r.get();
    g_trayIconRecords.push_back(std::make_unique<TrayIconRecord>(TrayIconRecord{resource}));
    return g_trayIconRecords.back().get();
}

bool GetIconHotSpot(IconHandle icon, int& x, int& y)
{
    for (const auto& r : g_trayIconRecords)
        if (r.get() == icon)
        {
            x = 16; // the standard 32 x 32 icon's centre
            y = 16;
            return true;
        }
    return false;
}

bool DeliverTrayCallback(WindowHandle window, std::uint32_t id, std::intptr_t lParam)
{
    auto it = g_trayIcons.find(std::make_pair(window, id));
    if (it == g_trayIcons.end() || it->second.callbackMessage == 0) return false;
    // The balloon's click, hiding or time-out: the area has taken it down already.
    if (lParam >= 0x403 && lParam <= 0x405)
    {
        it->second.balloonTitle.clear();
        it->second.balloonText.clear();
        it->second.balloonTimeout = 0;
    }
    SendMessage(window, it->second.callbackMessage, id, lParam);
    return true;
}

} // namespace port::desktop
