// The application window's message handling: window messages into device calls, viewport input
// and window events.
#include "platform/os_windows.h"
#include "port/desktop/desktop_messages.h"
#include "window/aio_input.h"
#include "window/vis_app_window_winos.h"
#include "window/vis_tray_icon.h"
#include "window/vis_viewport.h"
#include "render/scene/ren_frame_pacer.h"

namespace desk = port::desktop;

std::intptr_t VIS_WindowProc(desk::WindowHandle window, uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    VIS_AppWindow* app = VIS_AppWindow::AppWindow_GetInstance();
    if (app && RTTI_IsKindOf(app, VIS_AppWindow_WinOS::GetStaticClass()))
        return static_cast<VIS_AppWindow_WinOS*>(app)->AppWindow_HandleMessage(window, message, wParam, lParam);
    return desk::DefWindowProc(window, message, wParam, lParam);
}

namespace
{
int32_t ProcButtonOf(uint32_t message)
{
    switch (message)
    {
    case desk::kWmLButtonDown:
    case desk::kWmLButtonUp:
        return AIO_Mouse::BUTTON_LEFT;
    case desk::kWmRButtonDown:
    case desk::kWmRButtonUp:
        return AIO_Mouse::BUTTON_RIGHT;
    default:
        return AIO_Mouse::BUTTON_MIDDLE;
    }
}

bool ProcAnyButtonDown(const AIO_Mouse* mouse)
{
    return mouse && (mouse->Mouse_GetButtons() & 0x1F0u) != 0;
}

int ProcControlDown()
{
    OS_Windows* os = OS_GetInstance();
    return os ? os->OS_IsControlDown(1, 1) : 0;
}

int ProcAltDown()
{
    OS_Windows* os = OS_GetInstance();
    return os ? os->OS_IsAltDown(1, 1) : 0;
}
} // namespace

std::intptr_t VIS_AppWindow_WinOS::AppWindow_HandleMessage(desk::WindowHandle& window, uint32_t& message,
                                                           std::uintptr_t& wParam, std::intptr_t& lParam)
{
    if (VIS_TrayIcon* tray = m_TrayIcon.Get(); tray && RTTI_IsKindOf(tray, VIS_TrayIcon_WinOS::GetStaticClass()))
    {
        const std::intptr_t result =
            static_cast<VIS_TrayIcon_WinOS*>(tray)->TrayIcon_HandleMessage(window, message, wParam, lParam);
        if (result) return result;
    }
    AIO_Input* input = AIO_Input::GetStatic();
    AIO_Keyboard* keyboard = input->Input_GetKeyboard();
    AIO_Mouse* mouse = input->Input_GetMouse();
    const auto position = [this] {
        const PIG_Point p = AppWindow_GetCursorPosition();
        return MAT_Vector2{float(p.x), float(p.y)};
    };
    const auto raw = [&] {
        if (keyboard) keyboard->Keyboard_Raw(int32_t(message), int32_t(wParam), int32_t(lParam));
    };

    // Input and window messages change what the window shows (hover, focus, size, a repaint).
    REN_FramePacer::GetInstance().Pacer_MarkChanged();
    switch (message)
    {
    case desk::kWmDestroy:
    case desk::kWmClose:
        Closed.Event_Fire();
        return 0;
    case desk::kWmMove:
        AppWindow_StoreRestoreInfo();
        Moved.Event_Fire();
        break;
    case desk::kWmSize:
        if (wParam == desk::kSizeRestored && m_Window)
        {
            const desk::WindowRect client = desk::GetClientRect(m_Window);
            const int oddW = client.Width() & 1, oddH = client.Height() & 1;
            if (oddW || oddH)
            {
                const desk::WindowRect outer = desk::GetWindowRect(m_Window);
                desk::MoveWindow(m_Window, outer.left, outer.top, outer.Width() - oddW, outer.Height() - oddH, true);
            }
        }
        AppWindow_UpdateDisplay();
        break;
    case desk::kWmSetFocus:
        input->Input_OnFocusGained();
        return 0;
    case desk::kWmKillFocus:
        input->Input_OnFocusLost();
        return 0;
    case desk::kWmPaint:
        PaintEvent.Event_Fire();
        return 0;
    case desk::kWmShowWindow:
        REN_FramePacer::GetInstance().Pacer_SetCovered(wParam ? 0 : 1);
        return 0;
    case desk::kWmQueryEndSession:
        return 1;
    case desk::kWmEndSession:
        APP_WindowsEnding = 1;
        return 0;
    case desk::kWmActivateApp:
        if (wParam)
            Activated.Event_Fire();
        else
            Deactivated.Event_Fire();
        break;
    case desk::kWmSetCursor:
        if ((lParam & 0xFFFF) == desk::kHtClient)
        {
            AppWindow_ApplyCursor();
            return 1;
        }
        break;
    case desk::kWmMouseActivate:
        desk::SetForegroundWindow(window);
        return 3;
    case desk::kWmGetMinMaxInfo:
        if (auto* info = reinterpret_cast<desk::MinMaxInfo*>(lParam))
        {
            info->minTrackWidth = MIN_WIDTH;
            info->minTrackHeight = MIN_HEIGHT;
        }
        return 0;
    case desk::kWmDisplayChange:
        AppWindow_UpdateDisplay();
        return 0;
    case desk::kWmKeyDown:
    {
        const uint32_t vk = uint32_t(wParam);
        const int control = ProcControlDown();
        OS_InputMessage::MESSAGE_TYPE type = OS_InputMessage::MT_KEYDOWN;
        if (control)
        {
            static constexpr struct
            {
                uint32_t key;
                OS_InputMessage::MESSAGE_TYPE type;
            } kShortcuts[] = {{'A', OS_InputMessage::MT_SELECTALL},
                              {'C', OS_InputMessage::MT_COPY},
                              {'V', OS_InputMessage::MT_PASTE},
                              {'X', OS_InputMessage::MT_CUT}};
            for (const auto& shortcut : kShortcuts)
                if (vk == shortcut.key) type = shortcut.type;
            if (vk == 'E')
            {
                m_Scaled = !m_Scaled;
                if (m_Window)
                {
                    const desk::WindowRect outer = desk::GetWindowRect(m_Window);
                    desk::MoveWindow(m_Window, outer.left, outer.top, 0, 0, false);
                }
            }
        }
        const bool typed = type == OS_InputMessage::MT_KEYDOWN && vk >= 48 && vk <= 90 && !control && !ProcAltDown();
        if (!typed && keyboard)
        {
            OS_InputMessage key(position(), type);
            key.m_Character = uint8_t(vk & 0xFF);
            key.m_Code = uint16_t(vk);
            key.m_KeyFlag = 0;
            keyboard->Keyboard_PostMessage(key);
        }
        raw();
        return 0;
    }
    case desk::kWmKeyUp:
        if (keyboard) keyboard->Keyboard_Key(1, uint8_t(wParam & 0xFF), uint16_t(wParam & 0xFFFF), 0);
        raw();
        return 0;
    case desk::kWmChar:
        if (keyboard) keyboard->Keyboard_Character(uint8_t(wParam & 0xFF), uint16_t(wParam & 0xFFFF), 0);
        raw();
        return 0;
    case desk::kWmSysKeyDown:
    case desk::kWmSysKeyUp:
    case desk::kWmSysChar:
    case desk::kWmImeChar:
        raw();
        return 0;
    case desk::kWmImeComposition:
        if (lParam & desk::kGcsResultStr)
        {
            for (char16_t unit : desk::GetCompositionResult())
                if (keyboard) keyboard->Keyboard_Character(0, uint16_t(unit), 0);
            return 0;
        }
        break;
    case desk::kWmMouseMove:
        if (mouse) mouse->Mouse_Move(position(), 0);
        return 0;
    case desk::kWmLButtonDown:
    case desk::kWmRButtonDown:
    case desk::kWmMButtonDown:
        if (!ProcAnyButtonDown(mouse)) desk::SetCapture(window);
        if (mouse) mouse->Mouse_ButtonDown(ProcButtonOf(message), position(), 1, 0);
        return 0;
    case desk::kWmLButtonUp:
    case desk::kWmRButtonUp:
    case desk::kWmMButtonUp:
        if (mouse) mouse->Mouse_ButtonUp(ProcButtonOf(message), position(), 0, 0);
        if (!ProcAnyButtonDown(mouse)) desk::ReleaseCapture();
        return 0;
    case desk::kWmMouseWheel:
        if (mouse) mouse->Mouse_Wheel(position(), int32_t((wParam >> 16) & 0xFFFF), 1);
        return 0;
    case desk::kWmMouseLeave:
        if (mouse) mouse->Mouse_OnFocusLost();
        return 0;
    case desk::kWmAppCommand:
        if (VIS_Viewport* focused = VIS_Viewport::Viewport_GetFocused())
        {
            OS_InputMessage command(position(), OS_InputMessage::MT_COMMAND);
            command.m_Flags = uint32_t((lParam >> 16) & 0x0FFF);
            focused->Viewport_FireUserInput(&command);
        }
        break;
    default:
        break;
    }
    return desk::DefWindowProc(window, message, wParam, lParam);
}
