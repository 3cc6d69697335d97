#include "window/vis_app_window.h"

#include "base/mos_static.h"

RTTI_DEFINE_CLASS(VIS_AppWindow, "VIS_AppWindow", RTTI_Node)

namespace
{
RTTI_Reference<VIS_AppWindow>& VisAppWindowReference()
{
    static MOS_Static::Node<RTTI_Reference<VIS_AppWindow>, 1> node;
    return *node.Node_GetInstance();
}
} // namespace

VIS_AppWindow::VIS_AppWindow()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    VisAppWindowReference().Reference_Set(this);
}

VIS_AppWindow::~VIS_AppWindow()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

VIS_AppWindow* VIS_AppWindow::AppWindow_GetInstance()
{
    return VisAppWindowReference().Get();
}

void VIS_AppWindow::AppWindow_SetMaximized(int) {}

void VIS_AppWindow::AppWindow_StopRestoreInfo() {}

void* VIS_AppWindow::AppWindow_GetHandle() const
{
    return nullptr;
}
