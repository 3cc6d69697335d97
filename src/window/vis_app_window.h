// The application window: the program's one top-level window, its events, restore information,
// cursor kind and drop formats, and the title command that other threads post. The desktop form is
// VIS_AppWindow_WinOS. Main thread only, except VIS_SetWindowTitle_Post.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "platform/dnd_drop_target.h"
#include "platform/os_execution_buffer.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>

namespace EVS_Tag
{
struct Activated;
struct Deactivated;
struct Minimized;
struct Restored;
struct Closed;
struct CloseRequested;
struct Moved;
struct PaintEvent;
struct WindowLeft;
struct RestoreInfoChanged;
} // namespace EVS_Tag

class VIS_TrayIcon;
class VIS_Viewport;

class VIS_AppWindow : public RTTI_Node
{
    RTTI_DECLARE_CLASS(VIS_AppWindow)

public:
    // Drop formats.
    enum : int32_t
    {
        DROP_TEXT = 1,
        DROP_LINK = 2,
        DROP_FILES = 4,
    };
    // Window modes.
    enum : int32_t
    {
        MODE_WINDOWED = 0,
        MODE_FULLSCREEN = 1,
        MODE_NOT_APPLIED = 2,
    };

    // Becomes the process's application window (a second one is logged and replaces the first);
    // sets the input devices to keyboard, mouse and browser.
    VIS_AppWindow();
    ~VIS_AppWindow() override;

    // The process's application window, or null.
    static VIS_AppWindow* AppWindow_GetInstance();

    EVS_Event0<VIS_AppWindow, EVS_Tag::Activated> Activated;
    EVS_Event0<VIS_AppWindow, EVS_Tag::Deactivated> Deactivated;
    EVS_Event0<VIS_AppWindow, EVS_Tag::Minimized> Minimized;
    EVS_Event0<VIS_AppWindow, EVS_Tag::Restored> Restored;
    EVS_Event0<VIS_AppWindow, EVS_Tag::Closed> Closed;
    EVS_Event0<VIS_AppWindow, EVS_Tag::CloseRequested> CloseRequested;
    EVS_Event0<VIS_AppWindow, EVS_Tag::Moved> Moved;
    EVS_Event0<VIS_AppWindow, EVS_Tag::PaintEvent> PaintEvent;
    EVS_Event0<VIS_AppWindow, EVS_Tag::WindowLeft> WindowLeft;
    // The argument is the window's stored restore-info text.
    EVS_Event1<MOS_StringT<24, 1>*, VIS_AppWindow, EVS_Tag::RestoreInfoChanged> RestoreInfoChanged;

    // The input devices' update, once a frame.
    virtual void AppWindow_UpdateInput();
    virtual void AppWindow_StopRestoreInfo();
    virtual void AppWindow_StoreRestoreInfo() {}
    // The window text (at most 255 units); empty without a window.
    virtual MOS_StringT<24, 1> AppWindow_GetTitle() { return MOS_StringT<24, 1>(); }
    virtual void AppWindow_SetTitle(const MOS_StringT<24, 1>& /*title*/) {}
    virtual void AppWindow_SetMinimized(int /*minimized*/) {}
    // Nothing in either class; the windowed viewport calls it.
    virtual void AppWindow_SetMaximized(int maximized);
    virtual void AppWindow_SetFullScreen(int fullScreen);
    virtual void AppWindow_ToggleFullScreen() {}
    virtual void AppWindow_Hide(int /*track*/) {}
    virtual int AppWindow_IsMinimized() { return 0; }
    // The outer rectangle (flag 1) or the client rectangle; all 0 without a window.
    virtual PIG_Rectangle AppWindow_GetRect(int /*windowRect*/) { return PIG_Rectangle{}; }
    // 1 when applied, 0 without a window.
    virtual int AppWindow_ApplyRestoreInfo(const MOS_StringT<24, 1>& /*text*/) { return 0; }
    // The pointer in client coordinates.
    virtual PIG_Point AppWindow_GetCursorPosition();
    // Recorded; shown at the next cursor request for the client area.
    virtual void AppWindow_SetCursor(int32_t kind);
    virtual void AppWindow_ResetInputDevices();
    // The platform's handle of the window; null while it has none.
    virtual void* AppWindow_GetHandle() const { return nullptr; }

    // 0 without a drop target, else 1; the target's formats follow the flags.
    int AppWindow_SetDropFormats(int32_t flags);
    // Connects (1) or disconnects (0) the three drop handlers.
    void AppWindow_ConnectDropTarget(int connect);
    void OnDragOverImplementation(const EVS_RecordT<MAT_Vector2>& record);
    void OnDataDroppedImplementation(const EVS_RecordT<MAT_Vector2, DND_DataObject*>& record);

    int32_t AppWindow_GetMode() const { return m_Mode; }
    int32_t AppWindow_GetCursorKind() const { return m_CursorKind; }
    int32_t AppWindow_GetDropFormats() const { return m_DropFormats; }
    int32_t AppWindow_IsTrackingRestoreInfo() const { return m_TrackRestoreInfo; }
    VIS_TrayIcon* AppWindow_GetTrayIcon() const;
    DND_DropTarget* AppWindow_GetDropTarget() const;

protected:
    // Builds the drag-over message and hands it to the viewport at the pointer; that viewport or null.
    VIS_Viewport* AppWindow_DragOver(MAT_Vector2& at);

    EVS_HandlerTemplate<VIS_AppWindow> m_DataDroppedHandler;
    EVS_HandlerTemplate<VIS_AppWindow> m_DragEnterHandler;
    EVS_HandlerTemplate<VIS_AppWindow> m_DragOverHandler;
    int32_t m_Mode = MODE_NOT_APPLIED;
    int32_t m_TrackRestoreInfo = 0;
    MOS_StringT<24, 1> m_Text;
    RTTI_Reference<VIS_TrayIcon> m_TrayIcon;
    RTTI_Reference<DND_DropTarget> m_DropTarget;
    int32_t m_DropFormats = 0;
    int32_t m_CursorKind = 17;
};

// Sets the application window's title on the main thread.
class VIS_SetWindowTitle : public OS_ExecutionBuffer::Command
{
public:
    explicit VIS_SetWindowTitle(const MOS_StringT<24, 1>& title) : m_Title(title) {}
    void Command_Execute() override;

    MOS_StringT<24, 1> m_Title;
};

// Any thread: the title is set at the start of the next frame.
void VIS_SetWindowTitle_Post(const MOS_StringT<24, 1>& title);
