// The application window's platform-neutral part: instance, input devices, drops and the title
// command.
#include "window/vis_app_window.h"

#include "base/mos_static.h"
#include "platform/os_windows.h"
#include "window/aio_input.h"
#include "window/vis_tray_icon.h"
#include "window/vis_viewport.h"

// Keeps one process-wide reference to the current window, set by the constructor, through which
// the title command and other callers find it. Drag events become mouse-move input messages at the
// cursor, fired straight at the viewport found there. A drop runs the same move first and then
// fires a second message that carries the dropped strings. The target's formats follow from
// AppWindow_SetDropFormats, and its events arrive only while AppWindow_ConnectDropTarget has the
// handlers connected. Much of the rest is a plain default for the desktop class to override.
RTTI_DEFINE_CLASS(VIS_AppWindow, "VIS_AppWindow", RTTI_Node)

namespace
{
// The holder is a function-local static, so it is built at the first call and does not depend on
// the order in which source files initialize their globals.
RTTI_Reference<VIS_AppWindow>& VisAppWindowReference()
{
    static MOS_Static::Node<RTTI_Reference<VIS_AppWindow>, 1> node;
    return *node.Node_GetInstance();
}
} // namespace

VIS_AppWindow::VIS_AppWindow()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    if (VisAppWindowReference().Get())
        OS_Log(1, "VIS_AppWindow::VIS_AppWindow", u"only one instance of appwindow allowed", GetStaticClass());
    VisAppWindowReference().Reference_Set(this);
    AIO_Input::GetStatic()->Input_SetDevices(AIO_Input::DEVICES_DEFAULT);
}

VIS_AppWindow::~VIS_AppWindow()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

VIS_AppWindow* VIS_AppWindow::AppWindow_GetInstance()
{
    return VisAppWindowReference().Get();
}

void VIS_AppWindow::AppWindow_UpdateInput()
{
    AIO_Input::GetStatic()->Input_Update();
}

// The desktop window tests this flag first in AppWindow_StoreRestoreInfo, so from here on the
// placement is neither read nor announced until the flag is set again.
void VIS_AppWindow::AppWindow_StopRestoreInfo()
{
    m_TrackRestoreInfo = 0;
}

void VIS_AppWindow::AppWindow_SetMaximized(int) {}

// Toggles only when the mode differs from the request, so repeating a call does nothing. In
// MODE_NOT_APPLIED neither condition holds, and values other than 0 and 1 are ignored.
void VIS_AppWindow::AppWindow_SetFullScreen(int fullScreen)
{
    if ((m_Mode == MODE_WINDOWED && fullScreen == 1) || (m_Mode == MODE_FULLSCREEN && fullScreen == 0))
        AppWindow_ToggleFullScreen();
}

// Fallback without a real pointer. AppWindow_DragOver calls this virtually, so on the desktop it
// gets the override's client coordinates.
PIG_Point VIS_AppWindow::AppWindow_GetCursorPosition()
{
    static PIG_Point point;
    return point;
}

void VIS_AppWindow::AppWindow_SetCursor(int32_t kind)
{
    m_CursorKind = kind;
}

void VIS_AppWindow::AppWindow_ResetInputDevices()
{
    AIO_Input::GetStatic()->Input_SetDevices(AIO_Input::DEVICES_DEFAULT);
}

VIS_TrayIcon* VIS_AppWindow::AppWindow_GetTrayIcon() const
{
    return m_TrayIcon.Get();
}

DND_DropTarget* VIS_AppWindow::AppWindow_GetDropTarget() const
{
    return m_DropTarget.Get();
}

// Without a target m_DropFormats stays unchanged, so the same flags still take effect once a
// target exists. Flags 5 (DROP_FILES and DROP_TEXT) register CF_HDROP, CF_UNICODETEXT and CF_TEXT,
// in that order.
int VIS_AppWindow::AppWindow_SetDropFormats(int32_t flags)
{
    DND_DropTarget* target = m_DropTarget.Get();
    if (!target) return 0;
    if (flags == m_DropFormats) return 1;
    m_DropFormats = flags;
    // Formats are only added below, so without this clearing those of a flag that was switched off
    // would remain.
    target->DropTarget_ClearFormats();
    if (flags & DROP_FILES) target->DropTarget_AddFormat(u"CF_HDROP");
    if (flags & DROP_LINK)
    {
        target->DropTarget_AddFormat(u"UniformResourceLocatorW");
        target->DropTarget_AddFormat(u"UniformResourceLocator");
    }
    if (flags & DROP_TEXT)
    {
        target->DropTarget_AddFormat(u"CF_UNICODETEXT");
        target->DropTarget_AddFormat(u"CF_TEXT");
    }
    return 1;
}

// Reads m_DropTarget, so the target must be stored before connecting and must still exist when
// disconnecting. Enter and over share one method: entering already counts as a move.
void VIS_AppWindow::AppWindow_ConnectDropTarget(int connect)
{
    DND_DropTarget* target = m_DropTarget.Get();
    if (!target) return;
    if (connect)
    {
        EVS_Connect(target->DataDropped, target, this, m_DataDroppedHandler,
                    &VIS_AppWindow::OnDataDroppedImplementation);
        EVS_Connect(target->DragEnter, target, this, m_DragEnterHandler, &VIS_AppWindow::OnDragOverImplementation);
        EVS_Connect(target->DragOver, target, this, m_DragOverHandler, &VIS_AppWindow::OnDragOverImplementation);
    }
    else
    {
        m_DataDroppedHandler.Handler_DisconnectFromSender(target);
        m_DragEnterHandler.Handler_DisconnectFromSender(target);
        m_DragOverHandler.Handler_DisconnectFromSender(target);
    }
}

// The position comes from the window's cursor, not from the event's argument, and is written to
// the parameter even when no viewport lies there.
VIS_Viewport* VIS_AppWindow::AppWindow_DragOver(MAT_Vector2& at)
{
    const PIG_Point cursor = AppWindow_GetCursorPosition();
    at = MAT_Vector2{float(cursor.x), float(cursor.y)};
    OS_InputMessage message(at, OS_InputMessage::MT_MOUSEMOVE);
    VIS_ViewportManager* manager = VIS_ViewportManager::ViewportManager_GetInstance();
    VIS_Viewport* viewport = manager ? manager->ViewportManager_GetViewportAt(at.x, at.y) : nullptr;
    if (viewport) viewport->Viewport_FireUserInput(&message);
    return viewport;
}

void VIS_AppWindow::OnDragOverImplementation(const EVS_RecordT<MAT_Vector2>&)
{
    MAT_Vector2 at;
    AppWindow_DragOver(at);
}

void VIS_AppWindow::OnDataDroppedImplementation(const EVS_RecordT<MAT_Vector2, DND_DataObject*>& record)
{
    // With no formats chosen the drop is ignored before even the move message is sent.
    if (m_DropFormats == 0) return;
    MAT_Vector2 at;
    VIS_Viewport* viewport = AppWindow_DragOver(at);
    DND_DataObject* data = record.Arg<1>();
    if (!viewport || !data) return;
    // The first item of the kind wins: files before links before text.
    const DND_Data* item = nullptr;
    OS_InputMessage::MESSAGE_TYPE type = OS_InputMessage::MT_NONE;
    const std::pair<std::uint32_t, OS_InputMessage::MESSAGE_TYPE> kinds[] = {
        {DND_KIND_FILES, OS_InputMessage::MT_DROP_FILE},
        {DND_KIND_LINK, OS_InputMessage::MT_DROP_URL},
        {DND_KIND_TEXT, OS_InputMessage::MT_DROP_TEXT},
    };
    for (const auto& [kind, kindType] : kinds)
    {
        // The search restarts for each kind, so with text at index 0 and files at index 1 the
        // files win. Within a kind the lowest index wins.
        for (std::int32_t i = 0; i < data->DataObject_GetCount() && !item; ++i)
            if (data->DataObject_GetData(i)->m_Kinds & kind) item = data->DataObject_GetData(i);
        if (item)
        {
            type = kindType;
            break;
        }
    }
    if (!item) return;
    OS_InputMessage message(at, type);
    // A file drop passes on all strings of the item. A link or text drop passes exactly one, empty
    // if the item has none, so the receiver finds an entry either way.
    if (type == OS_InputMessage::MT_DROP_FILE)
    {
        for (const MOS_StringT<24, 1>& name : item->m_Strings) MOS_StringArray_Append(message.m_Strings, name);
    }
    else
        MOS_StringArray_Append(message.m_Strings,
                               item->m_Strings.empty() ? MOS_StringT_GetEmpty() : item->m_Strings.front());
    viewport->Viewport_FireUserInput(&message);
}

// The window is looked up when the command runs, not when it is posted; if there is none by then,
// the title is dropped.
void VIS_SetWindowTitle::Command_Execute()
{
    if (VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance()) window->AppWindow_SetTitle(m_Title);
}

void VIS_SetWindowTitle_Post(const MOS_StringT<24, 1>& title)
{
    OS_ExecutionBuffer::GetInstance().ExecutionBuffer_Post(new VIS_SetWindowTitle(title));
}
