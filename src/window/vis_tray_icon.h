// The tray icon: the program's icon in the desktop's notification area, its picture, tip and
// balloon, and the clicks on it as events. VIS_TrayIcon_WinOS runs on the desktop port's tray.
// Main thread only.
#pragma once

#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "port/desktop/desktop_tray.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <vector>

namespace EVS_Tag
{
struct TrayIconButtonDown;
struct TrayIconButtonUp;
struct TrayIconDoubleClick;
struct TrayIconBalloonClick;
} // namespace EVS_Tag

class VIS_TrayIcon : public RTTI_Node
{
    RTTI_DECLARE_CLASS(VIS_TrayIcon)

public:
    VIS_TrayIcon();
    ~VIS_TrayIcon() override;

    // Button 1 left, 0 right; the position is the pointer in the application window's client area.
    EVS_Event2<int, PIG_Point, VIS_TrayIcon, EVS_Tag::TrayIconButtonDown> TrayIconButtonDown;
    EVS_Event2<int, PIG_Point, VIS_TrayIcon, EVS_Tag::TrayIconButtonUp> TrayIconButtonUp;
    EVS_Event2<int, PIG_Point, VIS_TrayIcon, EVS_Tag::TrayIconDoubleClick> TrayIconDoubleClick;
    EVS_Event1<PIG_Point, VIS_TrayIcon, EVS_Tag::TrayIconBalloonClick> TrayIconBalloonClick;

    virtual int TrayIcon_Add(int32_t /*trayId*/, int32_t /*iconId*/, const MOS_StringT<24, 1>& /*tip*/) { return 0; }
    virtual int TrayIcon_Modify(int32_t /*trayId*/, int32_t /*iconId*/, const MOS_StringT<24, 1>& /*tip*/)
    {
        return 0;
    }
    virtual int TrayIcon_Hide(int32_t /*trayId*/) { return 0; }
    virtual int TrayIcon_Show(int32_t /*trayId*/) { return 0; }
    virtual int TrayIcon_Delete(int32_t /*trayId*/) { return 0; }
    virtual PIG_Point TrayIcon_GetIconHotSpot(int32_t trayId);
    // Defer 1 only keeps the balloon; defer 0 shows it.
    virtual int TrayIcon_ShowBalloon(const MOS_StringT<24, 1>& /*title*/, const MOS_StringT<24, 1>& /*text*/,
                                     int32_t /*timeout*/, int /*defer*/)
    {
        return 0;
    }
};

class VIS_TrayIcon_WinOS : public VIS_TrayIcon
{
    RTTI_DECLARE_CLASS(VIS_TrayIcon_WinOS)

public:
    enum : uint32_t
    {
        CALLBACK_MESSAGE = 1690,
    };
    // What the fields hold, in characters.
    enum : int32_t
    {
        TIP_LENGTH = 127,
        INFO_LENGTH = 254,
        INFO_TITLE_LENGTH = 63,
    };

    explicit VIS_TrayIcon_WinOS(port::desktop::WindowHandle owner);
    // Removes icon 0 of the owner window.
    ~VIS_TrayIcon_WinOS() override;

    int TrayIcon_Add(int32_t trayId, int32_t iconId, const MOS_StringT<24, 1>& tip) override;
    int TrayIcon_Modify(int32_t trayId, int32_t iconId, const MOS_StringT<24, 1>& tip) override;
    int TrayIcon_Hide(int32_t trayId) override;
    int TrayIcon_Show(int32_t trayId) override;
    int TrayIcon_Delete(int32_t trayId) override;
    PIG_Point TrayIcon_GetIconHotSpot(int32_t trayId) override;
    int TrayIcon_ShowBalloon(const MOS_StringT<24, 1>& title, const MOS_StringT<24, 1>& text, int32_t timeout,
                             int defer) override;

    // The window procedure's values; always 0.
    std::intptr_t TrayIcon_HandleMessage(port::desktop::WindowHandle& window, uint32_t& message,
                                         std::uintptr_t& wParam, std::intptr_t& lParam);
    // The icon of the resource, loaded once and shared by every tray id.
    port::desktop::IconHandle TrayIcon_GetIcon(int32_t iconId, int32_t trayId);

    const MOS_StringT<24, 1>& TrayIcon_GetPendingTitle() const { return m_PendingTitle; }
    const MOS_StringT<24, 1>& TrayIcon_GetPendingText() const { return m_PendingText; }
    int32_t TrayIcon_GetPendingTimeout() const { return m_PendingTimeout; }

private:
    struct IconRecord
    {
        port::desktop::IconHandle icon = nullptr;
        int32_t trayId = 0;
    };
    // Sets the common fields for a new operation.
    void TrayIcon_Reset(int32_t trayId);
    void TrayIcon_ClearBalloon();

    port::desktop::WindowHandle m_Owner;
    std::vector<int32_t> m_IconIds;
    std::vector<IconRecord> m_Icons;
    MOS_StringT<24, 1> m_PendingTitle;
    MOS_StringT<24, 1> m_PendingText;
    int32_t m_PendingTimeout = 0;
    port::desktop::NotifyIconData m_Data;
};
