// The application window on the desktop port: creation, modes, display update, restore info,
// frame timer and pictures.
#include "window/vis_app_window_winos.h"

#include "base/mos_string_tokenizer.h"
#include "base/os_string_conversion.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "platform/os_screen.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_displays.h"
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_session.h"
#include "port/kernel/kernel_files.h"
#include "render/material/dob_screen.h"
#include "window/vis_tray_icon.h"
#include "window/vis_viewport.h"

#include <string>
#include <vector>

namespace desk = port::desktop;

// Drives the native window through the desktop port and mirrors its state into the screen and the
// window events. AppWindow_ApplyWindowMode creates the window at its first call and switches modes
// afterwards; unless creation fails, it ends by calling AppWindow_UpdateDisplay, which sizes the
// canvas, fires Minimized or Restored on a change and stores the restore info. m_Window is 0 while
// there is no window, and many methods then return early. Restore info travels as a text of twelve
// numbers, whose order the storing and applying methods must share. The frame rate and the
// program's cursor are file-level and outlive a window.
RTTI_DEFINE_CLASS(VIS_AppWindow_WinOS, "VIS_AppWindow_WinOS", VIS_AppWindow)

int32_t APP_WindowsEnding = 0;

namespace
{
// 0 means not chosen yet. The first window that starts its timer picks the rate, and later windows
// reuse it.
int32_t g_FrameRate = 0;
desk::CursorHandle g_ProgramCursor = nullptr;

void WinSessionLog(int level, std::string_view line)
{
    OS_Log(level == 2 ? RTTI_Class::LOG_WARN : RTTI_Class::LOG_INFO, "VIS_AppWindow_WinOS",
           port::kernel::Utf8ToUtf16(line), VIS_AppWindow_WinOS::GetStaticClass());
}

void WinShowLastError()
{
    if (OS_Windows* os = OS_GetInstance()) os->OS_ShowLastErrorMessage();
}
} // namespace

// Converts the bitmap's BGRA pixels to tightly packed RGBA, row 0 first. In a picture 16 wide, the
// pixel at x 2, y 1 starts at byte (1 * 16 + 2) * 4 = 72. If loading fails, the outputs are left
// untouched.
bool VIS_PictureRgba(const MOS_FileName& file, std::vector<std::uint8_t>& rgba, int& width, int& height)
{
    PIG_Bitmap32 bitmap;
    if (!PIG_LoadFileToBitmap(file, bitmap, 1, 256u * 256u, 0)) return false;
    width = bitmap.Bitmap_GetWidth();
    height = bitmap.Bitmap_GetHeight();
    if (width <= 0 || height <= 0) return false;
    rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    std::size_t o = 0;
    for (int y = 0; y < height; ++y)
    {
        const PIG_Color::BGRA_U8* row = bitmap.Bitmap_GetRow(y);
        for (int x = 0; x < width; ++x)
        {
            rgba[o++] = row[x].r;
            rgba[o++] = row[x].g;
            rgba[o++] = row[x].b;
            rgba[o++] = row[x].a;
        }
    }
    return true;
}

// Class 0 and below get 30 frames a second, which is also the result when no OS instance exists to
// ask; higher classes get 60.
int32_t VIS_AppWindow_WinOS::AppWindow_GetFrameRateFor(int powerClass)
{
    return powerClass <= 0 ? 30 : 60;
}

VIS_AppWindow_WinOS::VIS_AppWindow_WinOS()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // The desktop port needs no class registration; the window procedure is given at creation.
    m_Registered = 1;

    VIS_ViewportManager* manager = VIS_ViewportManager::ViewportManager_GetInstance();
    // A missing manager counts as mode 0 and so still gets a window. For modes outside 0 to 2 none
    // is created here, hence the m_Window tests further down.
    const int32_t managerMode = manager ? manager->ViewportManager_GetMode() : 0;
    if (managerMode >= 0 && managerMode <= 2) AppWindow_ApplyWindowMode(MODE_WINDOWED);

    AppWindow_SetCursor(1);
    // Switched on only after the first mode was applied: until then AppWindow_StoreRestoreInfo
    // returns early, so the default placement is not announced as if it were a restore state.
    m_TrackRestoreInfo = 1;

    if (!m_TrayIcon && m_Window) m_TrayIcon = new VIS_TrayIcon_WinOS(m_Window);
    if (m_Window) desk::WatchSessionEnd(m_Window, &WinSessionLog);

    if (!m_Timer.IsRunning())
    {
        if (g_FrameRate == 0)
        {
            OS_Windows* os = OS_GetInstance();
            g_FrameRate = AppWindow_GetFrameRateFor(os ? os->OS_GetMachinePowerClass() : 0);
        }
        // Integer division gives 33 for 30 frames a second and 16 for 60.
        m_Timer.Start(uint32_t(1000 / g_FrameRate), VIS_FRAME_TIMER_MESSAGE);
    }
}

// The timer, the session watch and the tray icon, which was built on the window's handle, go
// before the window does. The drop handlers are disconnected while the target still exists, since
// AppWindow_ConnectDropTarget needs it.
VIS_AppWindow_WinOS::~VIS_AppWindow_WinOS()
{
    m_Timer.Stop();
    desk::StopWatchingSessionEnd();
    delete m_TrayIcon.Get();
    if (m_Window)
    {
        AppWindow_ConnectDropTarget(0);
        delete m_DropTarget.Get();
        const desk::WindowHandle window = m_Window;
        desk::DestroyAppWindow(window);
        m_Window = 0;
        OS_WIN32_SetMainWindow(0);
    }
    m_Registered = 0;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// The first call creates the window, and the mode is then only recorded; later calls switch the
// existing window. If creation fails, Closed fires and m_Mode keeps its old value.
void VIS_AppWindow_WinOS::AppWindow_ApplyWindowMode(int32_t mode)
{
    if (!m_Registered) return;
    if (!m_Window)
    {
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        DOB_Canvas* canvas = screen ? screen->Screen_GetMainCanvas() : nullptr;
        int32_t w = 0, h = 0;
        if (canvas)
        {
            const PIG_Rectangle& r = canvas->Canvas_GetRect(1);
            w = r.right - r.left;
            h = r.bottom - r.top;
            // Taken now because the canvases are removed once the window exists;
            // AppWindow_UpdateDisplay passes the scale on to the new canvas.
            m_Scale = canvas->m_Scale;
        }
        else
        {
            // No screen yet: the primary display's usable area.
            for (const desk::DisplayInfo& d : desk::QueryDisplays())
                if (d.primary)
                {
                    w = d.work_right - d.work_left;
                    h = d.work_bottom - d.work_top;
                }
        }
        // Three quarters of the area, centred horizontally. For 1920 by 1080 this gives 1440 by
        // 810 at left 240, top 67. The command line can replace the size, but the position still
        // follows from the area.
        int32_t width = 3 * w / 4, height = 3 * h / 4;
        const int32_t left = w / 8, top = h / 16;
        if (OS_Windows* os = OS_GetInstance())
        {
            os->OS_GetCommandLine().CommandLine_GetInt(u"-sizex", width);
            os->OS_GetCommandLine().CommandLine_GetInt(u"-sizey", height);
        }
        m_Window = desk::CreateAppWindow(OS_ToView(MOS_GetApplicationTitle()), left, top, width, height,
                                         &VIS_WindowProc);
        // Logged before the failure test, so that a notice left by a failed creation is reported
        // too.
        if (const std::string notice = desk::TakeVideoNotice(); !notice.empty()) WinSessionLog(2, notice);
        OS_WIN32_SetMainWindow(m_Window);
        if (!m_Window)
        {
            WinShowLastError();
            Closed.Event_Fire();
            return;
        }
        AppWindow_LoadIconPicture(MOS_FileName(u"res\\icon_102.png"));
        if (!g_ProgramCursor)
            AppWindow_LoadCursorPicture(MOS_FileName(u"res\\cursor_109.png"), PIG_Point{0, 0});
        // The target is stored in m_DropTarget before connecting, because
        // AppWindow_ConnectDropTarget does nothing while that reference is null.
        if (!m_DropTarget)
        {
            auto* target = new DND_DropTarget_WinOS();
            target->RegisterDropWindow(m_Window);
            m_DropTarget = target;
            AppWindow_ConnectDropTarget(1);
        }
        if (screen) screen->Screen_RemoveAllCanvases();
    }
    else
    {
        // While this is 0 any AppWindow_UpdateDisplay call returns at once, so intermediate sizes
        // during the switch reach neither the canvas nor the restore info. The call at the end
        // handles the final state.
        m_Ready = 0;
        if (mode == MODE_FULLSCREEN)
        {
            desk::ShowAppWindow(m_Window, desk::kShowRestore);
            desk::SetFullScreen(m_Window, true);
        }
        else
        {
            desk::SetFullScreen(m_Window, false);
            desk::ShowAppWindow(m_Window, desk::kShowRestore);
        }
        m_Ready = 1;
    }
    desk::CreateCaret(m_Window, 1, 1);
    desk::SetCaretPos(4, 4);
    desk::ShowCaret(m_Window);
    desk::DestroyCaret();
    m_Mode = mode;
    // Synchronized before the update, so that the update sees no change and a mode switch by
    // itself fires neither Minimized nor Restored.
    m_Minimized = AppWindow_IsMinimized();
    AppWindow_UpdateDisplay();
}

// m_Minimized holds the last reported state, so each event fires only on a transition. While the
// window is minimized the canvas keeps its previous size.
void VIS_AppWindow_WinOS::AppWindow_UpdateDisplay()
{
    if (!m_Ready || !m_Window) return;
    if (AppWindow_IsMinimized())
    {
        if (!m_Minimized)
        {
            m_Minimized = 1;
            Minimized.Event_Fire();
        }
    }
    else
    {
        const desk::WindowRect client = desk::GetClientRect(m_Window);
        const PIG_Rectangle rect{0, 0, client.Width(), client.Height()};
        // The work area leaves out 25 units at the top and 110 at the bottom: a client area of
        // 1280 by 720 gives 0, 25, 1280, 610.
        const PIG_Rectangle work{0, 25, client.Width(), client.Height() - 110};
        if (DOB_Screen* screen = DOB_Screen::Screen_GetInstance())
            screen->Screen_SetCanvas(1, 1, rect, work, 32, DOB_DEFAULT_DPI, m_Scale);
        if (m_Minimized)
        {
            // Cleared before the event, so that an update made from a handler does not fire it
            // again. The canvas is already set, so handlers find the new size.
            m_Minimized = 0;
            Restored.Event_Fire();
        }
    }
    AppWindow_StoreRestoreInfo();
}

void VIS_AppWindow_WinOS::AppWindow_StoreRestoreInfo()
{
    if (!m_TrackRestoreInfo || !m_Window) return;
    // In full screen the placement is not read again; the last windowed one stays, so the text
    // keeps describing where the window returns to.
    if (m_Mode != MODE_FULLSCREEN) m_PlacementValid = desk::GetWindowPlacement(m_Window, m_Placement) ? 1 : 0;
    if (!m_PlacementValid) return;
    const desk::WindowPlacement& p = m_Placement;
    // Bottom comes before right, as AppWindow_ApplyRestoreInfo expects. A normal window at 240, 67
    // sized 1440 by 810 ends in "240,67,877,1680,0,0". A minimized one has 1 in the second field
    // and 1 in the eleventh. The last field is written as 0 even in full screen.
    const int values[12] = {int(p.flags),
                            p.showCommand == desk::kShowMaximized ? 3 : 1,
                            p.minX,
                            p.minY,
                            p.maxX,
                            p.maxY,
                            p.normal.left,
                            p.normal.top,
                            p.normal.bottom,
                            p.normal.right,
                            p.showCommand == desk::kShowMinimized ? 1 : 0,
                            0};
    std::string text;
    for (int i = 0; i < 12; ++i)
    {
        if (i) text += ',';
        text += std::to_string(values[i]);
    }
    const MOS_StringT<24, 1> info = OS_ToString(std::u16string(text.begin(), text.end()));
    // This runs at every display update, so equal text ends here and RestoreInfoChanged fires only
    // for a real change.
    if (OS_ToView(info) == OS_ToView(m_LastRestoreInfo)) return;
    m_LastRestoreInfo = info;
    RestoreInfoChanged.Event_Fire(&m_LastRestoreInfo);
}

// Does not fail: a field that is missing or not a number becomes 0, so "1,2" yields 1, 2 and ten
// zeros.
void VIS_AppWindow_WinOS::AppWindow_ParseRestoreInfo(const MOS_StringT<24, 1>& text, int32_t (&fields)[12])
{
    CON_Array1D<MOS_StringT<24, 1>> tokens;
    MOS_StringTokenizer tokenizer(text, 1, u',');
    tokenizer.Tokenizer_GetAllTokens(tokens);
    for (int32_t i = 0; i < 12; ++i)
    {
        fields[i] = 0;
        uint64_t value = 0;
        int32_t negative = 0;
        if (i >= tokens.Array_GetCount() || !tokens[i].StringT_ParseInteger(0, -1, value, negative)) continue;
        // Wider numbers keep their low 32 bits.
        fields[i] = int32_t(negative ? 0u - uint32_t(value) : uint32_t(value));
    }
}

int VIS_AppWindow_WinOS::AppWindow_ApplyRestoreInfo(const MOS_StringT<24, 1>& text)
{
    if (!m_Window) return 0;
    // Empty text means that no state was saved; the window is maximized, and that counts as
    // applied.
    if (text.StringMemory_GetLength() == 0)
    {
        desk::ShowAppWindow(m_Window, desk::kShowMaximized);
        return 1;
    }
    // Full screen is left first because the placement describes a windowed state, and because the
    // toggle for the last field leads into full screen only from windowed mode.
    if (m_Mode == MODE_FULLSCREEN) AppWindow_ApplyWindowMode(MODE_WINDOWED);

    int32_t fields[12] = {};
    AppWindow_ParseRestoreInfo(text, fields);
    desk::WindowPlacement p;
    p.flags = uint32_t(fields[0]);
    p.showCommand = fields[1];
    p.minX = fields[2];
    p.minY = fields[3];
    p.maxX = fields[4];
    p.maxY = fields[5];
    p.normal.left = fields[6];
    p.normal.top = fields[7];
    p.normal.bottom = fields[8];
    p.normal.right = fields[9];
    desk::SetWindowPlacement(m_Window, p);
    // Minimizing follows the placement, since the stored show command knows only normal and
    // maximized.
    if (fields[10]) AppWindow_SetMinimized(1);
    if (fields[11]) AppWindow_ToggleFullScreen();
    desk::SetForegroundWindow(m_Window);
    return 1;
}

MOS_StringT<24, 1> VIS_AppWindow_WinOS::AppWindow_GetTitle()
{
    if (!m_Window) return MOS_StringT<24, 1>();
    std::u16string title = desk::GetWindowText(m_Window);
    if (title.size() > 255) title.resize(255);
    return OS_ToString(title);
}

void VIS_AppWindow_WinOS::AppWindow_SetTitle(const MOS_StringT<24, 1>& title)
{
    desk::SetWindowText(m_Window, OS_ToView(title));
}

// Acts only on a real change. Without the iconic test, a request to restore would also take a
// maximized window back to its normal size.
void VIS_AppWindow_WinOS::AppWindow_SetMinimized(int minimized)
{
    if (!m_Window) return;
    const bool iconic = desk::IsIconic(m_Window);
    if (minimized == 1 && !iconic)
        desk::ShowAppWindow(m_Window, desk::kShowMinimize);
    else if (minimized == 0 && iconic)
        desk::ShowAppWindow(m_Window, desk::kShowRestore);
}

void VIS_AppWindow_WinOS::AppWindow_ToggleFullScreen()
{
    if (m_Mode == MODE_WINDOWED)
        AppWindow_ApplyWindowMode(MODE_FULLSCREEN);
    else if (m_Mode == MODE_FULLSCREEN)
        AppWindow_ApplyWindowMode(MODE_WINDOWED);
}

// The track value replaces the tracking flag only during the hide call. With 0, a store triggered
// by hiding returns early and the last visible state stays saved.
void VIS_AppWindow_WinOS::AppWindow_Hide(int track)
{
    const int32_t previous = m_TrackRestoreInfo;
    m_TrackRestoreInfo = track;
    desk::ShowAppWindow(m_Window, desk::kShowHide);
    m_TrackRestoreInfo = previous;
}

int VIS_AppWindow_WinOS::AppWindow_IsMinimized()
{
    // The desktop port's window has no parent.
    return m_Window && desk::IsIconic(m_Window) ? 1 : 0;
}

PIG_Rectangle VIS_AppWindow_WinOS::AppWindow_GetRect(int windowRect)
{
    if (!m_Window) return PIG_Rectangle{};
    const desk::WindowRect r =
        windowRect == 1 ? desk::GetWindowRect(m_Window) : desk::GetClientRect(m_Window);
    return PIG_Rectangle{r.left, r.top, r.right, r.bottom};
}

// Gives 0, 0 while there is no window.
PIG_Point VIS_AppWindow_WinOS::AppWindow_GetCursorPosition()
{
    int x = 0, y = 0;
    if (m_Window) desk::GetCursorPos(m_Window, x, y);
    return PIG_Point{x, y};
}

void* VIS_AppWindow_WinOS::AppWindow_GetHandle() const
{
    return reinterpret_cast<void*>(std::uintptr_t(m_Window));
}

int VIS_AppWindow_WinOS::AppWindow_LoadIconPicture(const MOS_FileName& file)
{
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!m_Window || !VIS_PictureRgba(file, rgba, w, h)) return 0;
    return desk::SetWindowIcon(m_Window, rgba, w, h) ? 1 : 0;
}

// On failure the previous program cursor stays in use. The new one is only stored here;
// AppWindow_ApplyCursor shows it.
int VIS_AppWindow_WinOS::AppWindow_LoadCursorPicture(const MOS_FileName& file, PIG_Point hotSpot)
{
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!VIS_PictureRgba(file, rgba, w, h)) return 0;
    desk::CursorHandle cursor = desk::CreateColorCursor(rgba, w, h, hotSpot.x, hotSpot.y);
    if (!cursor) return 0;
    g_ProgramCursor = cursor;
    return 1;
}

// Kind 16 maps to 109, the program's own picture, which is not a system cursor. Kinds outside the
// table, including the base class's initial 17, get 32512, the arrow.
int32_t VIS_AppWindow_WinOS::AppWindow_GetCursorId(int32_t kind)
{
    static const int32_t kIds[17] = {0,     32512, 32512, 32513, 32514, 32515, 32516, 32642, 32643,
                                     32644, 32645, 32646, 32648, 32649, 32650, 32651, 109};
    return kind >= 0 && kind < 17 ? kIds[kind] : 32512;
}

// Shows the kind recorded by AppWindow_SetCursor. The program's picture is set through the port
// directly, so that path needs no OS instance; the other ids do.
void VIS_AppWindow_WinOS::AppWindow_ApplyCursor()
{
    const int32_t id = AppWindow_GetCursorId(m_CursorKind);
    if (id == 109 && g_ProgramCursor)
    {
        desk::SetCursor(g_ProgramCursor);
        return;
    }
    OS_Windows* os = OS_GetInstance();
    if (!os) return;
    // Without the program's cursor picture the arrow stands in.
    os->OS_SetCursor(id == 109 ? 32512 : id);
}
