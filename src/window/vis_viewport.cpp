#include "window/vis_viewport.h"

#include "base/mos_static.h"
#include "base/mos_terminate.h"
#include "window/vis_app_window.h"

#include <algorithm>

RTTI_DEFINE_CLASS(VIS_Viewport, "VIS_Viewport", RTTI_Node)
RTTI_DEFINE_CLASS(VIS_Viewport::CallBack, "VIS_Viewport::CallBack", RTTI_Node)
RTTI_DEFINE_CLASS(VIS_Viewport_WinOS, "VIS_Viewport_WinOS", VIS_Viewport)
RTTI_DEFINE_CLASS(VIS_ViewportWindowed, "VIS_ViewportWindowed", VIS_Viewport_WinOS)
RTTI_DEFINE_CLASS(VIS_ViewportManager, "VIS_ViewportManager", RTTI_Node)
RTTI_DEFINE_CLASS(VIS_ViewportManager_WinOS, "VIS_ViewportManager_WinOS", VIS_ViewportManager)

namespace
{
// The process-wide state of the viewports.
struct VisViewportStatics
{
    CON_ListDLL<VIS_Viewport> list;
    RTTI_Reference<VIS_ViewportManager> manager;
    RTTI_Reference<VIS_Viewport> focused;
    int32_t focusCounter = 0;
};

VisViewportStatics& VisStatics()
{
    static MOS_Static::Node<VisViewportStatics, 1> node;
    return *node.Node_GetInstance();
}

void VisCheckFailed(const char* where, const char* message)
{
    MOS_CheckFlag = 0;
    MOS_Terminate(where, message);
}
} // namespace

// ---- call-back ----

VIS_Viewport::CallBack::CallBack()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

VIS_Viewport::CallBack::~CallBack()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int VIS_Viewport::CallBack::CallBack_HitTest(float, float)
{
    return 0;
}

RTTI_Node* VIS_Viewport::CallBack::CallBack_GetRenderScene()
{
    return nullptr;
}

float VIS_Viewport::CallBack::CallBack_GetTime()
{
    return 0.0f;
}

// ---- viewport ----

VIS_Viewport::VIS_Viewport(void* key) : m_Key(key)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    VisStatics().list.ListDLL_AppendNode(&m_ListNode);
    m_Flags |= VF_VISIBILITY_CHANGED;
    EVS_Connect(m_ShowHide.StateChanged, &m_ShowHide, this, m_StateHandler,
                &VIS_Viewport::OnStateChangedImplementation);
}

VIS_Viewport::~VIS_Viewport()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

CON_ListDLL<VIS_Viewport>& VIS_Viewport::Viewport_GetList()
{
    return VisStatics().list;
}

VIS_Viewport* VIS_Viewport::Viewport_GetFocused()
{
    return VisStatics().focused.Get();
}

bool VIS_Viewport::Viewport_IsBefore(const VIS_Viewport* a, const VIS_Viewport* b)
{
    const bool aMax = (a->m_Flags & VF_MAXIMIZED) != 0;
    const bool bMax = (b->m_Flags & VF_MAXIMIZED) != 0;
    if (aMax != bMax) return aMax;
    if (a->m_Layer != b->m_Layer) return a->m_Layer < b->m_Layer;
    return a->m_FocusStamp < b->m_FocusStamp;
}

int VIS_Viewport::Viewport_FireUserInput(const OS_InputMessage* message)
{
    if (!Viewport_IsInputEnabled()) return 0;
    UserInput.Event_Fire(message);
    return 1;
}

void VIS_Viewport::Viewport_UpdateVisibility()
{
    CallBack* callBack = m_CallBack.Get();
    if (!callBack) return;
    const float visibility = m_ShowHide.ShowHide_Update(callBack->CallBack_GetTime());
    if (visibility != m_Visibility)
        m_Flags |= VF_VISIBILITY_CHANGED;
    else
        m_Flags &= ~uint32_t(VF_VISIBILITY_CHANGED);
    m_Visibility = visibility;
}

void VIS_Viewport::Viewport_Raise(int focus)
{
    VisViewportStatics& statics = VisStatics();
    m_FocusStamp = statics.focusCounter;
    statics.focusCounter -= 1;
    if (!focus) return;
    VIS_Viewport* focused = statics.focused.Get();
    if (focused == this) return;
    if (focused)
    {
        VIS_Viewport* self = this;
        focused->FocusLost.Event_Fire(self);
    }
    statics.focused.Reference_Assign(this);
    FocusSet.Event_Fire();
}

void VIS_Viewport::Viewport_Show(float duration)
{
    if (m_ShowHide.ShowHide_RequestShow(duration, 0.0f))
        if (CallBack* callBack = m_CallBack.Get()) m_ShowHide.ShowHide_Update(callBack->CallBack_GetTime());
}

void VIS_Viewport::Viewport_Hide(float duration)
{
    if (m_ShowHide.ShowHide_RequestHide(duration, 0.0f))
        if (CallBack* callBack = m_CallBack.Get()) m_ShowHide.ShowHide_Update(callBack->CallBack_GetTime());
}

void VIS_Viewport::OnStateChangedImplementation(
    const EVS_RecordT<INT_ShowHide::SHOWHIDE_STATE, INT_ShowHide::SHOWHIDE_STATE, float>& record)
{
    const INT_ShowHide::SHOWHIDE_STATE state = record.Arg<1>();
    if (state == INT_ShowHide::SHOWN)
        Shown.Event_Fire();
    else if (state == INT_ShowHide::HIDDEN)
        Hidden.Event_Fire();
}

void VIS_Viewport::Viewport_SetAlpha(float factor)
{
    m_ShowHide.ShowHide_SetScale(factor);
}

void VIS_Viewport::Viewport_SetLayer(int32_t layer)
{
    m_Layer = layer;
}

void VIS_Viewport::Viewport_Minimize()
{
    if (m_Flags & VF_MINIMIZED) return;
    m_Flags |= VF_MINIMIZED;
    Minimized.Event_Fire();
}

void VIS_Viewport::Viewport_Restore()
{
    if (!(m_Flags & VF_MINIMIZED)) return;
    m_Flags &= ~uint32_t(VF_MINIMIZED);
    Maximized.Event_Fire();
}

void VIS_Viewport::Viewport_EnableInput()
{
    m_Flags &= ~uint32_t(VF_INPUT_DISABLED);
}

void VIS_Viewport::Viewport_DisableInput()
{
    m_Flags |= VF_INPUT_DISABLED;
}

void VIS_Viewport::Viewport_Maximize()
{
    m_Flags |= VF_MAXIMIZED;
}

void VIS_Viewport::Viewport_Unmaximize()
{
    m_Flags &= ~uint32_t(VF_MAXIMIZED);
}

void VIS_Viewport::Viewport_SetRendererMark(int mark)
{
    if (mark)
        m_Flags |= VF_RENDERER_MARK;
    else
        m_Flags &= ~uint32_t(VF_RENDERER_MARK);
}

VIS_Viewport_WinOS::VIS_Viewport_WinOS(void* key) : VIS_Viewport(key)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

VIS_Viewport_WinOS::~VIS_Viewport_WinOS()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

VIS_ViewportWindowed::VIS_ViewportWindowed(void* key) : VIS_Viewport_WinOS(key)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

VIS_ViewportWindowed::~VIS_ViewportWindowed()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void VIS_ViewportWindowed::Viewport_Maximize()
{
    VIS_Viewport::Viewport_Maximize();
    if (VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance()) window->AppWindow_SetMaximized(1);
}

void VIS_ViewportWindowed::Viewport_Unmaximize()
{
    VIS_Viewport::Viewport_Unmaximize();
    if (VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance()) window->AppWindow_SetMaximized(0);
}

void* VIS_ViewportWindowed::Viewport_GetWindowHandle() const
{
    VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance();
    return window ? window->AppWindow_GetHandle() : nullptr;
}

// ---- manager ----

VIS_ViewportManager::VIS_ViewportManager(int32_t mode) : m_Mode(mode)
{
    VisViewportStatics& statics = VisStatics();
    if (MOS_CheckFlag && statics.manager.Get())
        VisCheckFailed("VIS_ViewportManager::VIS_ViewportManager()", "singleton created twice");
    GetStaticClass()->Class_IncreaseInstanceCount();
    statics.manager.Reference_Assign(this);
}

VIS_ViewportManager::~VIS_ViewportManager()
{
    CON_ListDLL<VIS_Viewport>& list = VisStatics().list;
    while (CON_ListDLL<VIS_Viewport>::Node* first = list.ListDLL_GetFirst())
    {
        VIS_Viewport* viewport = first->Node_GetItem();
        if (!ViewportManager_DeleteViewport(viewport->Viewport_GetKey())) delete viewport;
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

VIS_ViewportManager* VIS_ViewportManager::ViewportManager_GetInstance()
{
    return VisStatics().manager.Get();
}

void VIS_ViewportManager::ViewportManager_RefreshViewports()
{
    CON_ListDLL<VIS_Viewport>::Iterator it;
    for (VIS_Viewport* v = it.Iterator_First(VisStatics().list); v; v = it.Iterator_Next()) v->Viewport_Refresh();
}

void VIS_ViewportManager::ViewportManager_StopRestoreInfo()
{
    if (VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance()) window->AppWindow_StopRestoreInfo();
}

int VIS_ViewportManager::ViewportManager_DeleteViewport(void* key)
{
    VIS_Viewport* viewport = ViewportManager_FindViewport(key);
    if (!viewport) return 0;
    delete viewport;
    return 1;
}

VIS_Viewport* VIS_ViewportManager::ViewportManager_FindViewport(void* key) const
{
    for (auto* n = VisStatics().list.ListDLL_GetFirst(); n; n = n->Node_GetNext())
        if (n->Node_GetItem()->Viewport_GetKey() == key) return n->Node_GetItem();
    return nullptr;
}

int32_t VIS_ViewportManager::ViewportManager_GetViewports(CON_Array1D<VIS_Viewport*>& out, int sorted)
{
    CON_ListDLL<VIS_Viewport>& list = VisStatics().list;
    if (!sorted)
    {
        out.Resize(0, 0);
        for (auto* n = list.ListDLL_GetFirst(); n; n = n->Node_GetNext()) out.Array_Append(n->Node_GetItem());
        return out.Array_GetCount();
    }
    m_Sorted.Resize(0, 0);
    for (auto* n = list.ListDLL_GetFirst(); n; n = n->Node_GetNext()) m_Sorted.Array_Append(n->Node_GetItem());
    std::stable_sort(m_Sorted.begin(), m_Sorted.end(), &VIS_Viewport::Viewport_IsBefore);
    out.Resize(0, 0);
    for (VIS_Viewport* v : m_Sorted) out.Array_Append(v);
    return out.Array_GetCount();
}

VIS_Viewport* VIS_ViewportManager::ViewportManager_GetViewportAt(float x, float y)
{
    if (!VIS_AppWindow::AppWindow_GetInstance()) return nullptr;
    CON_Array1D<VIS_Viewport*> ordered;
    ViewportManager_GetViewports(ordered, 1);
    for (VIS_Viewport* v : ordered)
    {
        if (!v->Viewport_IsInputEnabled()) continue;
        if (v->Viewport_GetShowHide().ShowHide_GetState() == INT_ShowHide::HIDDEN) continue;
        if (v->Viewport_GetFlags() & VIS_Viewport::VF_MINIMIZED) continue;
        VIS_Viewport::CallBack* callBack = v->Viewport_GetCallBack();
        if (callBack && callBack->CallBack_HitTest(x, y)) return v;
    }
    return nullptr;
}

int32_t VIS_ViewportManager::ViewportManager_BroadcastInput(const OS_InputMessage* message)
{
    int32_t count = 0;
    CON_ListDLL<VIS_Viewport>::Iterator it;
    for (VIS_Viewport* v = it.Iterator_First(VisStatics().list); v; v = it.Iterator_Next())
    {
        v->Viewport_FireUserInput(message);
        ++count;
    }
    return count;
}

VIS_ViewportManager_WinOS::VIS_ViewportManager_WinOS(int32_t mode) : VIS_ViewportManager(mode)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

VIS_ViewportManager_WinOS::~VIS_ViewportManager_WinOS()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

VIS_Viewport* VIS_ViewportManager_WinOS::Viewport_Create(void* key)
{
    if (MOS_CheckFlag && ViewportManager_FindViewport(key))
        VisCheckFailed("VIS_ViewportManager_WinOS::Viewport_Create()", "Viewport already created");
    if (m_Mode >= 0 && m_Mode <= 2)
    {
        VIS_Viewport* viewport = new VIS_ViewportWindowed(key);
        viewport->Viewport_Initialize();
        return viewport;
    }
    if (MOS_CheckFlag) VisCheckFailed("VIS_ViewportManager_WinOS::Viewport_Create()", "illegal mode");
    return nullptr;
}
