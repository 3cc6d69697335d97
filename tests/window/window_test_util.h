// Helpers of the window tests: an application window, call-backs with a hit rectangle, and a
// recorder of what a viewport receives.
#pragma once

#include "base/mos_terminate.h"
#include "render/material/dob_screen.h"
#include "window/aio_input.h"
#include "window/vis_app_window.h"
#include "window/vis_viewport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class WinTestWindow : public VIS_AppWindow
{
    RTTI_DECLARE_CLASS_INLINE(WinTestWindow, "WinTestWindow", VIS_AppWindow)

public:
    void AppWindow_SetMaximized(int maximized) override { m_Maximized.push_back(maximized); }
    std::vector<int> m_Maximized;
};

// Accepts the points of a rectangle, borders included.
class WinTestCallBack : public VIS_Viewport::CallBack
{
    RTTI_DECLARE_CLASS_INLINE(WinTestCallBack, "WinTestCallBack", VIS_Viewport::CallBack)

public:
    WinTestCallBack(float left, float top, float right, float bottom)
        : m_Left(left), m_Top(top), m_Right(right), m_Bottom(bottom)
    {
    }
    int CallBack_HitTest(float x, float y) override
    {
        return x >= m_Left && x <= m_Right && y >= m_Top && y <= m_Bottom ? 1 : 0;
    }
    float CallBack_GetTime() override { return m_Time; }

    float m_Left, m_Top, m_Right, m_Bottom;
    float m_Time = 0.0f;
};

// Records the input messages and the events of one viewport, in order, as short texts.
class WinRecorder : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(WinRecorder, "WinRecorder", RTTI_Node)

public:
    explicit WinRecorder(VIS_Viewport* viewport)
    {
        EVS_Connect(viewport->UserInput, viewport, this, m_Input, &WinRecorder::OnInput);
        EVS_Connect(viewport->FocusSet, viewport, this, m_FocusSet, &WinRecorder::OnFocusSet);
        EVS_Connect(viewport->FocusLost, viewport, this, m_FocusLost, &WinRecorder::OnFocusLost);
        EVS_Connect(viewport->Minimized, viewport, this, m_Minimized, &WinRecorder::OnMinimized);
        EVS_Connect(viewport->Maximized, viewport, this, m_Maximized, &WinRecorder::OnMaximized);
    }
    void OnInput(const EVS_RecordT<const OS_InputMessage*>& record) { m_Messages.push_back(*record.Arg<0>()); }
    void OnFocusSet(const EVS_RecordT<>&) { m_Events.push_back("focusset"); }
    void OnFocusLost(const EVS_RecordT<VIS_Viewport*>&) { m_Events.push_back("focuslost"); }
    void OnMinimized(const EVS_RecordT<>&) { m_Events.push_back("minimized"); }
    void OnMaximized(const EVS_RecordT<>&) { m_Events.push_back("maximized"); }

    std::vector<int32_t> Types() const
    {
        std::vector<int32_t> types;
        for (const OS_InputMessage& m : m_Messages) types.push_back(m.m_Type);
        return types;
    }

    std::vector<OS_InputMessage> m_Messages;
    std::vector<std::string> m_Events;

private:
    EVS_HandlerTemplate<WinRecorder> m_Input, m_FocusSet, m_FocusLost, m_Minimized, m_Maximized;
};

// A manager, an application window and viewports that cover rectangles, each with a recorder.
class WinWorld
{
public:
    struct Entry
    {
        VIS_Viewport* viewport;
        std::unique_ptr<WinTestCallBack> callBack;
        std::unique_ptr<WinRecorder> recorder;
    };

    VIS_Viewport* Add(int key, float left, float top, float right, float bottom, int32_t layer = 0)
    {
        Entry e;
        e.viewport = m_Manager.Viewport_Create(reinterpret_cast<void*>(intptr_t(key)));
        e.callBack = std::make_unique<WinTestCallBack>(left, top, right, bottom);
        e.viewport->Viewport_SetCallBack(e.callBack.get());
        e.viewport->Viewport_SetLayer(layer);
        e.recorder = std::make_unique<WinRecorder>(e.viewport);
        m_Entries.push_back(std::move(e));
        return m_Entries.back().viewport;
    }
    WinRecorder& Recorder(size_t i) { return *m_Entries[i].recorder; }

    VIS_ViewportManager_WinOS m_Manager{0};
    WinTestWindow m_Window;
    std::vector<Entry> m_Entries;
};

// Fresh default devices and options for every test of the input owner.
inline void WinResetInput(uint32_t devices = AIO_Input::DEVICES_DEFAULT)
{
    AIO_Input* input = AIO_Input::GetStatic();
    input->Input_SetDevices(devices);
    input->Input_SetOptions(0);
}

// Lets fatal stops unwind to the test (as they do to the program's entry) while it lives.
class WinTerminateGuard
{
public:
    WinTerminateGuard() { MOS_RecoveryPoint_Set(); }
    ~WinTerminateGuard()
    {
        MOS_RecoveryPoint_Clear();
        MOS_CheckFlag = 1;
    }
};

// The message text of a fatal stop; the check flag is set again for the next check.
inline std::u16string WinTakeTerminateMessage()
{
    MOS_CheckFlag = 1;
    return std::u16string(MOS_TerminateMessageText);
}
