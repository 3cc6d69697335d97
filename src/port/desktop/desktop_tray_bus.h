// The tray icon on the session bus (used by desktop_tray.cpp). The icon is a StatusNotifierItem
// (org.kde.StatusNotifierItem at /StatusNotifierItem, registered with
// org.kde.StatusNotifierWatcher), its menu a com.canonical.dbusmenu at /MenuBar, and its balloon
// a desktop notification (org.freedesktop.Notifications). The panel's activation is the left
// button, its context-menu request the right button, the menu's one item a left click, and the
// notification's default action the balloon's click. Main thread only.
//
// Missing: the notification area's double click (no panel reports one), scrolling on the icon.
#pragma once

#include "port/desktop/desktop_bus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace port::desktop
{

// What the item shows. The picture is ARGB32, bytes in the order A, R, G, B (the bus's form).
struct TrayItemLook
{
    std::string title;
    std::string tip;
    bool hidden = false;
    std::vector<std::uint8_t> argb;
    int width = 0;
    int height = 0;
};

class TrayItem
{
public:
    // The notification to deliver to the icon's window (kWmLButtonDown, 0x405 …).
    using Click = std::function<void(std::intptr_t notification)>;
    // A line for the program's log: level 1 information, 2 warning.
    using Log = std::function<void(int level, const std::string& line)>;

    // Connects to the session bus, takes a name of its own and registers with the watcher. Null,
    // with the line to log in error, where there is no session bus; without a watcher the item
    // logs one line and registers when a watcher appears.
    static std::unique_ptr<TrayItem> Start(const TrayItemLook& look, Click click, Log log,
                                           std::string& error);
    // An item on the given bus; without one it only answers (Answer).
    TrayItem(std::unique_ptr<Bus> bus, std::string name, Click click, Log log);
    ~TrayItem();

    // Shows the look and signals what changed in it.
    void Show(const TrayItemLook& look);
    // Shows the balloon as a notification, in place of the previous one.
    void ShowBalloon(const std::string& title, const std::string& text, int timeoutMs);
    // Takes the balloon down.
    void CloseBalloon();

    // The answer to a method call on the item's objects, null for any other message; signals of
    // the bus and of the notification server are acted on. Any message, however formed.
    DBusMessage* Answer(DBusMessage* message);
    bool Registered() const { return registered_; }

private:
    void Register();
    void Signal(const char* path, const char* interface, const char* member);

    std::unique_ptr<Bus> bus_;
    std::string name_;
    Click click_;
    Log log_;
    TrayItemLook look_;
    std::uint32_t menuRevision_ = 1;
    std::uint32_t balloonId_ = 0;
    bool registered_ = false;
    bool watcherMissingLogged_ = false;
    bool notificationsMissingLogged_ = false;
    std::shared_ptr<bool> alive_;
};

} // namespace port::desktop
