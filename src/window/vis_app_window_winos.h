// The application window on the desktop port: the SDL window in its windowed and full-screen
// modes, the display update, the restore-info text, the frame timer, the window procedure, the
// cursor and the icon and cursor pictures. Main thread only.
#pragma once

#include "base/mos_file_name.h"
#include "port/desktop/desktop_timer.h"
#include "port/desktop/desktop_window.h"
#include "window/vis_app_window.h"

#include <cstdint>
#include <vector>

// Set when the session ends (the application shell reads it). Nothing on Linux sends that
// message, so it stays 0 there.
extern int32_t APP_WindowsEnding;

// The message the frame timer posts to the main thread.
constexpr uint32_t VIS_FRAME_TIMER_MESSAGE = 1691;

// RGBA rows, top down, from a picture file; false when it cannot be read.
bool VIS_PictureRgba(const MOS_FileName& file, std::vector<std::uint8_t>& rgba, int& width, int& height);

class VIS_AppWindow_WinOS : public VIS_AppWindow
{
    RTTI_DECLARE_CLASS(VIS_AppWindow_WinOS)

public:
    enum : int32_t
    {
        MIN_WIDTH = 800,
        MIN_HEIGHT = 600,
    };

    // Creates the window (windowed, hidden until a restore info shows it), the tray icon and the
    // frame timer.
    VIS_AppWindow_WinOS();
    ~VIS_AppWindow_WinOS() override;

    void AppWindow_StoreRestoreInfo() override;
    MOS_StringT<24, 1> AppWindow_GetTitle() override;
    void AppWindow_SetTitle(const MOS_StringT<24, 1>& title) override;
    void AppWindow_SetMinimized(int minimized) override;
    void AppWindow_ToggleFullScreen() override;
    void AppWindow_Hide(int track) override;
    int AppWindow_IsMinimized() override;
    PIG_Rectangle AppWindow_GetRect(int windowRect) override;
    int AppWindow_ApplyRestoreInfo(const MOS_StringT<24, 1>& text) override;
    PIG_Point AppWindow_GetCursorPosition() override;
    void* AppWindow_GetHandle() const override;

    // Mode 0 windowed, 1 full screen; creates the window when there is none.
    void AppWindow_ApplyWindowMode(int32_t mode);
    // Hands the client area to the screen and reports minimize and restore.
    void AppWindow_UpdateDisplay();
    // The window procedure's work; the values may be changed on the way.
    std::intptr_t AppWindow_HandleMessage(port::desktop::WindowHandle& window, uint32_t& message,
                                          std::uintptr_t& wParam, std::intptr_t& lParam);
    // Shows the recorded cursor kind.
    void AppWindow_ApplyCursor();

    port::desktop::WindowHandle AppWindow_GetWindow() const { return m_Window; }
    const MOS_StringT<24, 1>& AppWindow_GetRestoreInfo() const { return m_LastRestoreInfo; }
    int32_t AppWindow_IsScaled() const { return m_Scaled; }
    float AppWindow_GetScale() const { return m_Scale; }
    const port::desktop::FrameTimer& AppWindow_GetFrameTimer() const { return m_Timer; }

    // Reads the twelve fields of a restore-info text; missing and malformed fields read as 0.
    static void AppWindow_ParseRestoreInfo(const MOS_StringT<24, 1>& text, int32_t (&fields)[12]);
    // The cursor id shown for a cursor kind (0 hides the cursor; 109 is the program's own).
    static int32_t AppWindow_GetCursorId(int32_t kind);
    // Frames per second for a machine power class: 30 for class 0 or less, else 60.
    static int32_t AppWindow_GetFrameRateFor(int powerClass);
    // The program's icon (resource 102) and cursor (resource 109) pictures; the cursor's hot spot
    // is given. 0 when the picture cannot be read or made.
    int AppWindow_LoadIconPicture(const MOS_FileName& file);
    static int AppWindow_LoadCursorPicture(const MOS_FileName& file, PIG_Point hotSpot);

private:
    int32_t m_Scaled = 0;
    int32_t m_PlacementValid = 0;
    port::desktop::WindowPlacement m_Placement;
    MOS_StringT<24, 1> m_LastRestoreInfo;
    int32_t m_Registered = 0;
    port::desktop::WindowHandle m_Window = 0;
    int32_t m_Minimized = 0;
    int32_t m_Ready = 1;
    port::desktop::FrameTimer m_Timer;
    float m_Scale = 1.0f;
};

// The window procedure: the application window's message handling, or the default one.
std::intptr_t VIS_WindowProc(port::desktop::WindowHandle window, uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam);
