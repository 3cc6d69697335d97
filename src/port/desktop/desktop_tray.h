// The tray icon of the desktop port. It keeps each icon's state (picture, tip, balloon,
// visibility, callback) and shows the icon in the desktop's panel as a StatusNotifierItem on the
// session bus, its balloon as a desktop notification (desktop_tray_bus.h); the panel's clicks come
// back to the icon's window as its callback message. Where there is no session bus the icon is
// kept without being shown, with one logged line. Main thread only.
#pragma once

#include "port/desktop/desktop_window.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace port::desktop
{

using IconHandle = void*;

enum : std::uint32_t
{
    kNimAdd = 0,
    kNimModify = 1,
    kNimDelete = 2,
    kNimSetVersion = 4,
    kNifMessage = 0x01,
    kNifIcon = 0x02,
    kNifTip = 0x04,
    kNifState = 0x08,
    kNifInfo = 0x10,
    kNisHidden = 0x01,
    kNiifInfo = 0x01,
    kNotifyIconVersion = 3,
};

// The fields of one call; texts are zero-terminated within their arrays.
struct NotifyIconData
{
    WindowHandle window = 0;
    std::uint32_t id = 0;
    std::uint32_t flags = 0;
    std::uint32_t callbackMessage = 0;
    IconHandle icon = nullptr;
    char16_t tip[128] = {};
    std::uint32_t state = 0;
    std::uint32_t stateMask = 0;
    char16_t info[256] = {};
    std::uint32_t timeout = 0;
    char16_t infoTitle[64] = {};
    std::uint32_t infoFlags = 0;
    std::uint32_t version = 0;
};

// What the stand-in shows for one icon.
struct TrayIconState
{
    std::uint32_t callbackMessage = 0;
    IconHandle icon = nullptr;
    std::u16string tip;
    bool hidden = false;
    std::u16string balloonTitle, balloonText;
    std::uint32_t balloonTimeout = 0;
    std::uint32_t version = 0;
};

// Add, modify, delete or set the version of the icon (window, id); the flags say which fields
// count. False for an add of an icon that exists, or any other operation on one that does not.
bool ShellNotifyIcon(std::uint32_t operation, const NotifyIconData& data);
std::optional<TrayIconState> GetTrayIconState(WindowHandle window, std::uint32_t id);

// Icons by resource number; a handle lives until the process ends. Null for a number below 1.
IconHandle LoadTrayIcon(int resource);
// Gives a loaded icon its picture (RGBA, 8 bits each, rows top down); shown icons using it are
// updated. False for an unknown handle or a size that does not match the pixels.
bool SetTrayIconPicture(IconHandle icon, std::span<const std::uint8_t> rgba, int width, int height);
// The hot spot of a loaded icon (its centre); false for an unknown handle.
bool GetIconHotSpot(IconHandle icon, int& x, int& y);

// Where the tray's lines go (level 1 information, 2 warning): each change of an icon's look once,
// and why the panel shows no icon. Null: nowhere.
using TrayLogFunction = void (*)(int level, std::string_view line);
void SetTrayLog(TrayLogFunction log);

// Sends the icon's callback message to its window (wParam the id, lParam the notification, such
// as kWmLButtonUp), as the notification area does; the balloon's notifications (0x403 hidden,
// 0x404 timed out, 0x405 clicked) take the balloon down first. False when the icon does not exist
// or has no callback message.
bool DeliverTrayCallback(WindowHandle window, std::uint32_t id, std::intptr_t lParam);

} // namespace port::desktop
