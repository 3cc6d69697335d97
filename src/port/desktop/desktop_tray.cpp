// Implements desktop_tray.h.
#include "port/desktop/desktop_internal.h"
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_tray.h"
#include "port/desktop/desktop_tray_bus.h"
#include "port/kernel/kernel_files.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace port::desktop
{

namespace
{
// One loaded icon. Its address is the IconHandle given out, and argb holds width * height * 4
// bytes, or nothing until SetTrayIconPicture fills it.
struct TrayIconRecord
{
    int resource = 0;
    std::vector<std::uint8_t> argb;
    int width = 0, height = 0;
};
// The records are held by pointer so that their addresses, which serve as handles, stay valid when
// the vector grows. None is removed here.
std::vector<std::unique_ptr<TrayIconRecord>> g_trayIconRecords;

// The state is kept even when item is null, which is the case when the bus item could not be
// started; calls that change or query the icon still work then.
struct TrayIcon
{
    TrayIconState state;
    std::unique_ptr<TrayItem> item;
    std::string logged; // the look as last logged
};
std::map<std::pair<WindowHandle, std::uint32_t>, TrayIcon> g_trayIcons;
TrayLogFunction g_trayLog = nullptr;
bool g_trayNoBusLogged = false;

void TrayLog(int level, std::string_view line)
{
    if (g_trayLog) g_trayLog(level, line);
}

std::u16string TrayText(const char16_t* field, std::size_t capacity)
{
    // Stops at the capacity as well as at a zero, so a field filled to its last element is read
    // without running past the array.
    std::size_t n = 0;
    while (n < capacity && field[n]) ++n;
    return std::u16string(field, n);
}

TrayIconRecord* TrayRecordOf(IconHandle icon)
{
    // The handle is only compared with the known addresses and not dereferenced, so null or a
    // foreign pointer simply gives null.
    for (const auto& r : g_trayIconRecords)
        if (r.get() == icon) return r.get();
    return nullptr;
}

TrayItemLook TrayLookOf(WindowHandle window, const TrayIconState& s)
{
    TrayItemLook look;
    look.tip = kernel::Utf16ToUtf8(s.tip);
    look.title = kernel::Utf16ToUtf8(GetWindowText(window));
    // A window without a title would leave the panel's entry nameless, so the tip stands in.
    if (look.title.empty()) look.title = look.tip;
    look.hidden = s.hidden;
    // Without a known icon the picture stays empty with size 0 x 0, which PutPixmaps sends as an
    // empty array.
    if (const TrayIconRecord* r = TrayRecordOf(s.icon))
    {
        look.argb = r->argb;
        look.width = r->width;
        look.height = r->height;
    }
    return look;
}

// One line per change of what the icon shows; an operation that changes nothing writes none.
void TrayLogLook(const char* what, std::uint32_t id, TrayIcon& icon)
{
    const TrayIconState& s = icon.state;
    // The line starts with the six characters "tray: ", which substr(6) cuts off below so the word
    // for the operation can go in between: "tray: icon 5 ..." is written as "tray: add icon 5
    // ...". The operation is left out of the comparison.
    const std::string line = "tray: icon " + std::to_string(id) + " tip \"" + kernel::Utf16ToUtf8(s.tip) + "\" hidden " +
                             (s.hidden ? "1" : "0") + " balloon \"" + kernel::Utf16ToUtf8(s.balloonTitle) + "\" \"" +
                             kernel::Utf16ToUtf8(s.balloonText) + "\"";
    if (line == icon.logged) return;
    icon.logged = line;
    TrayLog(1, "tray: " + std::string(what) + " " + line.substr(6));
}

void TrayClearBalloon(TrayIconState& s)
{
    s.balloonTitle.clear();
    s.balloonText.clear();
    s.balloonTimeout = 0;
}

// The panel's click or the notification's end, for the icon's window.
void TrayPostCallback(WindowHandle window, std::uint32_t id, std::intptr_t lParam)
{
    // The icon is looked up by key instead of being captured, since it may have been deleted by
    // the time the panel answers. The message is posted, not sent, so the window handles it later
    // from its queue and not inside the bus handler.
    auto it = g_trayIcons.find(std::make_pair(window, id));
    if (it == g_trayIcons.end() || it->second.state.callbackMessage == 0) return;
    // The balloon's click, hiding or time-out: the balloon is down already.
    if (lParam >= 0x403 && lParam <= 0x405) TrayClearBalloon(it->second.state);
    PostWindowMessage(Message{window, it->second.state.callbackMessage, id, lParam, {}});
}
} // namespace

bool ShellNotifyIcon(std::uint32_t operation, const NotifyIconData& data)
{
    const auto key = std::make_pair(data.window, data.id);
    auto it = g_trayIcons.find(key);
    if (operation == kNimAdd)
    {
        if (it != g_trayIcons.end()) return false;
        // A new icon starts from default state, and the fields flagged in the same call are then
        // filled in below as for a modify.
        it = g_trayIcons.emplace(key, TrayIcon{}).first;
    }
    else if (it == g_trayIcons.end())
        return false;
    TrayIcon& icon = it->second;
    TrayIconState& s = icon.state;
    switch (operation)
    {
    case kNimDelete:
        TrayLog(1, "tray: icon " + std::to_string(data.id) + " removed");
        // Erasing destroys the TrayItem, whose destructor also takes down a balloon still on show.
        // The references icon and s are dangling from here on, so the function must return.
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
    // The hidden bit changes only when stateMask selects it. With mask 1 and state 0 a hidden icon
    // becomes visible; with mask 0 it stays as it was, whatever state says.
    if (data.flags & kNifState) s.hidden = (s.hidden && !(data.stateMask & kNisHidden)) ||
                                          ((data.stateMask & kNisHidden) && (data.state & kNisHidden));
    // Remembered until the end because the balloon can only be shown once an add has started its
    // bus item.
    bool balloon = false;
    if (data.flags & kNifInfo)
    {
        s.balloonTitle = TrayText(data.infoTitle, std::size(data.infoTitle));
        s.balloonText = TrayText(data.info, std::size(data.info));
        s.balloonTimeout = data.timeout;
        balloon = true;
    }
    TrayLogLook(operation == kNimAdd ? "add" : "modify", data.id, icon);

    const TrayItemLook look = TrayLookOf(data.window, s);
    if (operation == kNimAdd)
    {
        // The callback captures the window and id by value, as data belongs to the caller and may
        // be gone when a click arrives.
        const WindowHandle window = data.window;
        const std::uint32_t id = data.id;
        std::string error;
        icon.item = TrayItem::Start(
            look, [window, id](std::intptr_t notification) { TrayPostCallback(window, id, notification); },
            [](int level, const std::string& line) { TrayLog(level, line); }, error);
        // The exchange runs only after a failed start, so the reason is logged once however many
        // icons fail, until SetTrayLog clears the flag.
        if (!icon.item && !std::exchange(g_trayNoBusLogged, true)) TrayLog(2, error);
    }
    else if (icon.item)
        icon.item->Show(look);
    if (balloon && icon.item)
    {
        // An info call with empty text is the request to remove the balloon; a title alone does
        // not show one.
        if (s.balloonText.empty())
            icon.item->CloseBalloon();
        else
            icon.item->ShowBalloon(kernel::Utf16ToUtf8(s.balloonTitle), kernel::Utf16ToUtf8(s.balloonText),
                                   int(s.balloonTimeout));
    }
    return true;
}

void TrayWindowTitleChanged(WindowHandle window)
{
    // The title is part of the look, so each of the window's icons is given to Show again, which
    // signals only what differs.
    for (auto& [key, shown] : g_trayIcons)
        if (key.first == window && shown.item) shown.item->Show(TrayLookOf(window, shown.state));
}

std::optional<TrayIconState> GetTrayIconState(WindowHandle window, std::uint32_t id)
{
    auto it = g_trayIcons.find(std::make_pair(window, id));
    if (it == g_trayIcons.end()) return std::nullopt;
    return it->second.state;
}

IconHandle LoadTrayIcon(int resource)
{
    if (resource < 1) return nullptr;
    // The same resource number gives the same handle each time, so a picture set once serves every
    // icon that uses it.
    for (const auto& r : g_trayIconRecords)
        if (r->resource == resource) return r.get();
    g_trayIconRecords.push_back(std::make_unique<TrayIconRecord>(TrayIconRecord{resource, {}, 0, 0}));
    return g_trayIconRecords.back().get();
}

bool SetTrayIconPicture(IconHandle icon, std::span<const std::uint8_t> rgba, int width, int height)
{
    TrayIconRecord* r = TrayRecordOf(icon);
    // The sides are checked for being positive before they are converted to size_t, where a
    // negative one would become huge. A 16 x 16 picture must have exactly 1024 bytes.
    if (!r || width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) return false;
    r->argb.resize(rgba.size());
    for (std::size_t i = 0; i < rgba.size(); i += 4)
    {
        // Alpha moves to the front, as the bus format wants it: the RGBA bytes 10, 20, 30, 255
        // become 255, 10, 20, 30.
        r->argb[i] = rgba[i + 3];
        r->argb[i + 1] = rgba[i];
        r->argb[i + 2] = rgba[i + 1];
        r->argb[i + 3] = rgba[i + 2];
    }
    r->width = width;
    r->height = height;
    for (auto& [key, shown] : g_trayIcons)
        if (shown.state.icon == icon && shown.item) shown.item->Show(TrayLookOf(key.first, shown.state));
    return true;
}

bool GetIconHotSpot(IconHandle icon, int& x, int& y)
{
    const TrayIconRecord* r = TrayRecordOf(icon);
    if (!r) return false;
    // The picture's centre; the standard 32 x 32 icon's before a picture is given.
    x = r->width > 0 ? r->width / 2 : 16;
    // Halves are rounded down: a height of 33 gives 16.
    y = r->height > 0 ? r->height / 2 : 16;
    return true;
}

void SetTrayLog(TrayLogFunction log)
{
    g_trayLog = log;
    // A new log function has not yet seen the bus warning, so the next failed start may write it
    // again.
    g_trayNoBusLogged = false;
}

bool DeliverTrayCallback(WindowHandle window, std::uint32_t id, std::intptr_t lParam)
{
    auto it = g_trayIcons.find(std::make_pair(window, id));
    if (it == g_trayIcons.end() || it->second.state.callbackMessage == 0) return false;
    // The balloon's click, hiding or time-out: the area has taken it down already.
    if (lParam >= 0x403 && lParam <= 0x405) TrayClearBalloon(it->second.state);
    // Sent directly, so the window procedure runs before this returns. It may delete the icon, so
    // the iterator must not be used after this call.
    SendMessage(window, it->second.state.callbackMessage, id, lParam);
    return true;
}

} // namespace port::desktop
