// The tray icon's logic, a scene member of the tray applet: mirrors the connection and presence
// state in the application window's tray icon, its tip and the window title, blinks while busy,
// shows the minimized balloon and restores the window on a left click. Its texts are the
// DAB_String children of its own node. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "scene/sgs_member.h"

#include <cstdint>

class VIS_TrayIcon;

class SGS_TrayIcon : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_TrayIcon)

public:
    using Text = MOS_StringT<24, 1>;

    enum : int32_t
    {
        ICON_VISIBLE = 103,
        ICON_INVISIBLE = 104,
        ICON_CONNECTING = 105,
        ICON_AWAY = 106,
        ICON_OCCUPIED = 108,
        ICON_MESSAGE = 110,
    };
    static constexpr int32_t kBalloonTimeout = 10000;

    SGS_TrayIcon();
    ~SGS_TrayIcon() override;

    void TrayIcon_Start();
    void TrayIcon_SetIcon(int32_t slot, int32_t icon, const Text& tip);
    void TrayIcon_ShowLogin();
    void TrayIcon_Blink();
    // Row 0 of "showminimizedballoon" is non-zero; 0 without the option.
    int32_t TrayIcon_IsMinimizedBalloonOn() const;
    // Row of the text child; empty when missing or not a text.
    Text TrayIcon_GetText(const char16_t* child, int32_t row = 0) const;

    int32_t TrayIcon_GetIconId() const { return m_IconId; }
    int32_t TrayIcon_GetBusy() const { return m_Busy; }
    void TrayIcon_SetBusy(int32_t busy) { m_Busy = busy; }

    void OnTrayIconButtonDownImplementation(const EVS_RecordT<int, PIG_Point>& record);
    void OnTrayIconBalloonClickImplementation(const EVS_RecordT<PIG_Point>& record);
    void OnConnectionClosedImplementation(const EVS_RecordT<>& record);
    void OnUserPresenceChangedImplementation(const EVS_RecordT<>& record);
    void OnChatMessageReceivedImplementation(const EVS_RecordT<int32_t>& record);
    void OnApplicationMinimizedImplementation(const EVS_RecordT<>& record);
    void OnSceneCallsPerSecond3Implementation(const EVS_RecordT<>& record);

    enum TRAY_HANDLER : int32_t
    {
        TH_BUTTON_DOWN,
        TH_BALLOON_CLICK,
        TH_CONNECTION_CLOSED,
        TH_PRESENCE_CHANGED,
        TH_CHAT_MESSAGE,
        TH_MINIMIZED,
        TH_MAXIMIZED,
        TH_ACTIVATED,
        TH_BLINK,
        TH_COUNT,
    };
    // The handler's number of connected events (tests).
    int32_t TrayIcon_GetHandlerEventCount(TRAY_HANDLER which) const;

private:
    static VIS_TrayIcon* TrayIcon_GetWindowIcon();
    void TrayIcon_ShowConnecting();
    void TrayIcon_DisconnectWindowState();

    EVS_HandlerTemplate<SGS_TrayIcon> m_Handlers[TH_COUNT];
    int32_t m_IconId = 0;
    int32_t m_Busy = 0;
    int32_t m_BlinkPhase = 1;
};
