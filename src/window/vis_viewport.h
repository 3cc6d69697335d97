// Viewports: the units of display and input that scenes own, their stacking order and focus, and
// the process-wide manager that creates them by key. Main thread only; nothing here is locked.
#pragma once

#include "base/con_array.h"
#include "base/con_list_dll.h"
#include "picture/pig_bitmap.h"
#include "platform/os_input_message.h"
#include "runtime/int_show_hide.h"
#include "runtime/rtti_node.h"

#include <cstdint>

namespace EVS_Tag
{
struct UserInput;
struct FocusSet;
struct FocusLost;
struct ReceivedClose;
struct Minimized;
struct Maximized;
struct DisplayModified;
} // namespace EVS_Tag

class VIS_Viewport : public RTTI_Node
{
    RTTI_DECLARE_CLASS(VIS_Viewport)

public:
    enum : uint32_t
    {
        VF_MAXIMIZED = 1,
        VF_MINIMIZED = 2,
        VF_INPUT_DISABLED = 4,
        VF_RENDERER_MARK = 8,
        VF_VISIBILITY_CHANGED = 16,
    };

    // What a viewport asks of its owner (the scene fills it).
    class CallBack : public RTTI_Node
    {
        RTTI_DECLARE_CLASS(CallBack)

    public:
        CallBack();
        ~CallBack() override;
        // 1 when the point (client pixels) lies in the owner's area.
        virtual int CallBack_HitTest(float x, float y);
        // The owner's render scene; null in the base.
        virtual RTTI_Node* CallBack_GetRenderScene();
        // The owner's clock, in the time units of show and hide.
        virtual float CallBack_GetTime();
    };

    // Appended to the process-wide list; the manager creates viewports (Viewport_Create).
    explicit VIS_Viewport(void* key);
    ~VIS_Viewport() override;

    EVS_Event1<const OS_InputMessage*, VIS_Viewport, EVS_Tag::UserInput> UserInput;
    EVS_Event0<VIS_Viewport, EVS_Tag::FocusSet> FocusSet;
    EVS_Event1<VIS_Viewport*, VIS_Viewport, EVS_Tag::FocusLost> FocusLost;
    EVS_Event0<VIS_Viewport, EVS_Tag::ReceivedClose> ReceivedClose;
    EVS_Event0<VIS_Viewport, EVS_Tag::Minimized> Minimized;
    EVS_Event0<VIS_Viewport, EVS_Tag::Maximized> Maximized;
    EVS_Event0<VIS_Viewport, EVS_Tag::Shown> Shown;
    EVS_Event0<VIS_Viewport, EVS_Tag::Hidden> Hidden;

    virtual void Viewport_Initialize() = 0;
    virtual void Viewport_Refresh() = 0;
    virtual void Viewport_UpdateVisibility();
    // Brings the viewport to the front of its layer; with focus 1 also gives it the input focus.
    virtual void Viewport_Raise(int focus);
    virtual void Viewport_Show(float duration);
    virtual void Viewport_Hide(float duration);
    virtual void Viewport_SetAlpha(float factor);
    virtual void Viewport_SetLayer(int32_t layer);
    virtual void Viewport_Minimize();
    virtual void Viewport_Restore();
    virtual void Viewport_EnableInput();
    virtual void Viewport_DisableInput();
    virtual void Viewport_Maximize();
    virtual void Viewport_Unmaximize();
    virtual void Viewport_SetRendererMark(int mark);

    // Text input is on from the start on the desktop: both are empty.
    virtual void Viewport_BeginTextInput() {}
    virtual void Viewport_EndTextInput() {}

    // 0 while input is disabled; otherwise fires UserInput and returns 1.
    int Viewport_FireUserInput(const OS_InputMessage* message);
    int Viewport_IsInputEnabled() const { return (m_Flags & VF_INPUT_DISABLED) == 0 ? 1 : 0; }
    int32_t Viewport_GetLayer() const { return m_Layer; }
    int32_t Viewport_GetFocusStamp() const { return m_FocusStamp; }
    uint32_t Viewport_GetFlags() const { return m_Flags; }
    void* Viewport_GetKey() const { return m_Key; }
    float Viewport_GetVisibility() const { return m_Visibility; }
    INT_ShowHide& Viewport_GetShowHide() { return m_ShowHide; }
    CallBack* Viewport_GetCallBack() const { return m_CallBack.Get(); }
    void Viewport_SetCallBack(CallBack* callBack) { m_CallBack.Reference_Assign(callBack); }

    // Stacking order: a maximized viewport first, then the lower layer, then the lower (more
    // recent) focus stamp.
    static bool Viewport_IsBefore(const VIS_Viewport* a, const VIS_Viewport* b);
    static VIS_Viewport* Viewport_GetFocused();
    // 1 when the viewport is the focused one; null never is.
    static int32_t Viewport_IsFocused(const VIS_Viewport* viewport)
    {
        return viewport && viewport == Viewport_GetFocused() ? 1 : 0;
    }
    // Every viewport, in creation order.
    static CON_ListDLL<VIS_Viewport>& Viewport_GetList();

private:
    void OnStateChangedImplementation(
        const EVS_RecordT<INT_ShowHide::SHOWHIDE_STATE, INT_ShowHide::SHOWHIDE_STATE, float>& record);

    EVS_HandlerTemplate<VIS_Viewport> m_StateHandler;
    uint32_t m_Flags = 0;
    void* m_Key;
    CON_ListDLL<VIS_Viewport>::Node m_ListNode{this};
    INT_ShowHide m_ShowHide{true};
    int32_t m_Layer = 0;
    int32_t m_FocusStamp = 0;
    float m_Visibility = 0.0f;
    RTTI_Reference<CallBack> m_CallBack;
};

class VIS_Viewport_WinOS : public VIS_Viewport
{
    RTTI_DECLARE_CLASS(VIS_Viewport_WinOS)

public:
    explicit VIS_Viewport_WinOS(void* key);
    ~VIS_Viewport_WinOS() override;
};

// A viewport that covers the one application window.
class VIS_ViewportWindowed : public VIS_Viewport_WinOS
{
    RTTI_DECLARE_CLASS(VIS_ViewportWindowed)

public:
    explicit VIS_ViewportWindowed(void* key);
    ~VIS_ViewportWindowed() override;

    void Viewport_Initialize() override {}
    void Viewport_Refresh() override {}
    void Viewport_Maximize() override;
    void Viewport_Unmaximize() override;
    // The application window's handle, or null without one.
    virtual void* Viewport_GetWindowHandle() const;
};

class VIS_ViewportManager : public RTTI_Node
{
    RTTI_DECLARE_CLASS(VIS_ViewportManager)

public:
    // Modes 0 to 2 are valid. A second manager is a consistency failure.
    explicit VIS_ViewportManager(int32_t mode);
    // Deletes every remaining viewport.
    ~VIS_ViewportManager() override;

    static VIS_ViewportManager* ViewportManager_GetInstance();

    // Display size, origin, flags; fired by the renderer.
    EVS_Event3<PIG_Point, PIG_Point, int, VIS_ViewportManager, EVS_Tag::DisplayModified> DisplayModified;

    virtual void ViewportManager_RefreshViewports();
    virtual void ViewportManager_StopRestoreInfo();
    // A new viewport for the key, initialised; null for an illegal mode.
    virtual VIS_Viewport* Viewport_Create(void* key) = 0;
    // 1 when a viewport with the key existed and was deleted.
    virtual int ViewportManager_DeleteViewport(void* key);

    VIS_Viewport* ViewportManager_FindViewport(void* key) const;
    // All viewports into out, in list order or (sorted 1) in stacking order; returns the count.
    int32_t ViewportManager_GetViewports(CON_Array1D<VIS_Viewport*>& out, int sorted);
    // The viewport that takes the mouse at the point (client pixels), or null.
    VIS_Viewport* ViewportManager_GetViewportAt(float x, float y);
    // Fires the message on every viewport; returns the number of viewports.
    int32_t ViewportManager_BroadcastInput(const OS_InputMessage* message);

    int32_t ViewportManager_GetMode() const { return m_Mode; }

protected:
    int32_t m_Mode;

private:
    CON_Array1D<VIS_Viewport*> m_Sorted;
};

class VIS_ViewportManager_WinOS : public VIS_ViewportManager
{
    RTTI_DECLARE_CLASS(VIS_ViewportManager_WinOS)

public:
    explicit VIS_ViewportManager_WinOS(int32_t mode);
    ~VIS_ViewportManager_WinOS() override;

    VIS_Viewport* Viewport_Create(void* key) override;
};
