// The tray icon over the desktop port's tray.
#include "window/vis_tray_icon.h"

#include "files/mos_file.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_messages.h"
#include "port/kernel/kernel_files.h"
#include "window/vis_app_window.h"
#include "window/vis_app_window_winos.h"

#include <algorithm>

namespace desk = port::desktop;

RTTI_DEFINE_CLASS(VIS_TrayIcon, "VIS_TrayIcon", RTTI_Node)
RTTI_DEFINE_CLASS(VIS_TrayIcon_WinOS, "VIS_TrayIcon_WinOS", VIS_TrayIcon)

namespace
{
// Copies at most limit units of the text into the field and ends it there; the field always
// keeps its terminator.
template <std::size_t N> void TrayCopyText(char16_t (&field)[N], const MOS_StringT<24, 1>& text, int32_t limit)
{
    const int32_t room = std::min<int32_t>(limit, int32_t(N) - 1);
    const int32_t count = std::clamp<int32_t>(text.StringMemory_GetLength(), 0, room);
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy_n(text.StringMemory_GetText(), count, field);
}

void TrayLogLine(int level, std::string_view line)
{
    OS_Log(level == 2 ? RTTI_Class::LOG_WARN : RTTI_Class::LOG_INFO, "VIS_TrayIcon_WinOS",
           port::kernel::Utf8ToUtf16(line), VIS_TrayIcon_WinOS::GetStaticClass());
}

// The icon's picture: res\icon_<resource>.png where the data holds one, else the program's icon.
void TrayLoadPicture(desk::IconHandle icon, int32_t resource)
{
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    const std::u16string own = u"res\\icon_" + port::kernel::Utf8ToUtf16(std::to_string(resource)) + u".png";
    // A picture the data does not hold is no error: the program's icon stands in.
    const MOS_FileName ownName(own.c_str());
    if ((MOS_FileName_Exists(ownName, 0) && VIS_PictureRgba(ownName, rgba, w, h)) ||
        VIS_PictureRgba(MOS_FileName(u"res\\icon_102.png"), rgba, w, h))
        desk::SetTrayIconPicture(icon, rgba, w, h);
}

PIG_Point TrayCursorPosition()
{
    VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance();
    return window ? window->AppWindow_GetCursorPosition() : PIG_Point{};
}
} // namespace

VIS_TrayIcon::VIS_TrayIcon()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

VIS_TrayIcon::~VIS_TrayIcon()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

PIG_Point VIS_TrayIcon::TrayIcon_GetIconHotSpot(int32_t)
{
    return PIG_Point{};
}

VIS_TrayIcon_WinOS::VIS_TrayIcon_WinOS(desk::WindowHandle owner) : m_Owner(owner)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Icons.reserve(12);
    desk::SetTrayLog(&TrayLogLine);
}

VIS_TrayIcon_WinOS::~VIS_TrayIcon_WinOS()
{
    TrayIcon_Reset(0);
    desk::ShellNotifyIcon(desk::kNimDelete, m_Data);
    desk::SetTrayLog(nullptr);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void VIS_TrayIcon_WinOS::TrayIcon_Reset(int32_t trayId)
{
    m_Data = desk::NotifyIconData{};
    m_Data.window = m_Owner;
    m_Data.id = uint32_t(trayId);
}

desk::IconHandle VIS_TrayIcon_WinOS::TrayIcon_GetIcon(int32_t iconId, int32_t trayId)
{
    for (std::size_t i = 0; i < m_IconIds.size(); ++i)
        if (m_IconIds[i] == iconId) return m_Icons[i].icon;
    m_IconIds.push_back(iconId);
    m_Icons.push_back(IconRecord{desk::LoadTrayIcon(iconId & 0xFFFF), trayId});
    if (m_Icons.back().icon) TrayLoadPicture(m_Icons.back().icon, iconId & 0xFFFF);
    return m_Icons.back().icon;
}

int VIS_TrayIcon_WinOS::TrayIcon_Add(int32_t trayId, int32_t iconId, const MOS_StringT<24, 1>& tip)
{
    TrayIcon_Reset(trayId);
    m_Data.flags = desk::kNifMessage | desk::kNifIcon | desk::kNifTip;
    m_Data.callbackMessage = CALLBACK_MESSAGE;
    m_Data.icon = TrayIcon_GetIcon(iconId, trayId);
    TrayCopyText(m_Data.tip, tip, TIP_LENGTH);
    m_Data.version = desk::kNotifyIconVersion;
    desk::ShellNotifyIcon(desk::kNimAdd, m_Data);
    return desk::ShellNotifyIcon(desk::kNimSetVersion, m_Data) ? 1 : 0;
}

int VIS_TrayIcon_WinOS::TrayIcon_Modify(int32_t trayId, int32_t iconId, const MOS_StringT<24, 1>& tip)
{
    TrayIcon_Reset(trayId);
    m_Data.flags = desk::kNifMessage | desk::kNifIcon;
    if (tip.StringMemory_GetLength() > 0) m_Data.flags |= desk::kNifTip;
    m_Data.callbackMessage = CALLBACK_MESSAGE;
    m_Data.icon = TrayIcon_GetIcon(iconId, trayId);
    TrayCopyText(m_Data.tip, tip, TIP_LENGTH);
    m_Data.version = desk::kNotifyIconVersion;
    return desk::ShellNotifyIcon(desk::kNimModify, m_Data) ? 1 : 0;
}

int VIS_TrayIcon_WinOS::TrayIcon_Hide(int32_t trayId)
{
    TrayIcon_Reset(trayId);
    m_Data.flags = desk::kNifState;
    m_Data.state = desk::kNisHidden;
    m_Data.stateMask = desk::kNisHidden;
    return desk::ShellNotifyIcon(desk::kNimModify, m_Data) ? 1 : 0;
}

int VIS_TrayIcon_WinOS::TrayIcon_Show(int32_t trayId)
{
    TrayIcon_Reset(trayId);
    m_Data.flags = desk::kNifState;
    m_Data.stateMask = desk::kNisHidden;
    return desk::ShellNotifyIcon(desk::kNimModify, m_Data) ? 1 : 0;
}

int VIS_TrayIcon_WinOS::TrayIcon_Delete(int32_t trayId)
{
    TrayIcon_Reset(trayId);
    return desk::ShellNotifyIcon(desk::kNimDelete, m_Data) ? 1 : 0;
}

PIG_Point VIS_TrayIcon_WinOS::TrayIcon_GetIconHotSpot(int32_t trayId)
{
    for (const IconRecord& r : m_Icons)
    {
        if (r.trayId != trayId) continue;
        int x = 0, y = 0;
        if (!desk::GetIconHotSpot(r.icon, x, y)) break;
        return PIG_Point{x, y};
    }
    return PIG_Point{-1, -1};
}

int VIS_TrayIcon_WinOS::TrayIcon_ShowBalloon(const MOS_StringT<24, 1>& title, const MOS_StringT<24, 1>& text,
                                             int32_t timeout, int defer)
{
    if (defer == 1)
    {
        m_PendingTitle = title;
        m_PendingText = text;
        m_PendingTimeout = timeout;
        return 1;
    }
    // Balloon texts come from the server: each is cut to what its field holds.
    m_Data.flags |= desk::kNifInfo;
    TrayCopyText(m_Data.info, text, INFO_LENGTH);
    m_Data.timeout = uint32_t(timeout);
    TrayCopyText(m_Data.infoTitle, title, INFO_TITLE_LENGTH);
    m_Data.infoFlags = desk::kNiifInfo;
    return desk::ShellNotifyIcon(desk::kNimModify, m_Data) ? 1 : 0;
}

void VIS_TrayIcon_WinOS::TrayIcon_ClearBalloon()
{
    m_Data.flags &= ~desk::kNifInfo;
    std::fill(std::begin(m_Data.info), std::end(m_Data.info), u'\0');
    std::fill(std::begin(m_Data.infoTitle), std::end(m_Data.infoTitle), u'\0');
    m_Data.timeout = 0;
    m_Data.infoFlags = 0;
    desk::ShellNotifyIcon(desk::kNimModify, m_Data);
}

std::intptr_t VIS_TrayIcon_WinOS::TrayIcon_HandleMessage(desk::WindowHandle&, uint32_t& message, std::uintptr_t&,
                                                         std::intptr_t& lParam)
{
    if (message != CALLBACK_MESSAGE || !VIS_AppWindow::AppWindow_GetInstance()) return 0;
    const PIG_Point at = TrayCursorPosition();
    switch (uint32_t(lParam))
    {
    case desk::kWmLButtonDown:
        TrayIconButtonDown.Event_Fire(1, at);
        break;
    case desk::kWmLButtonUp:
        TrayIconButtonUp.Event_Fire(1, at);
        break;
    case desk::kWmLButtonDblClk:
        TrayIconDoubleClick.Event_Fire(1, at);
        break;
    case desk::kWmRButtonDown:
        TrayIconButtonDown.Event_Fire(0, at);
        break;
    case desk::kWmRButtonUp:
        TrayIconButtonUp.Event_Fire(0, at);
        break;
    case desk::kWmRButtonDblClk:
        TrayIconDoubleClick.Event_Fire(0, at);
        break;
    case 0x405: // the balloon was clicked
        TrayIconBalloonClick.Event_Fire(at);
        TrayIcon_ClearBalloon();
        break;
    case 0x403: // the balloon was hidden
    case 0x404: // or timed out
        TrayIcon_ClearBalloon();
        break;
    default:
        break;
    }
    return 0;
}
