// The application window as the viewports see it: the one window they cover, when it exists.
// Main thread only.
#pragma once

#include "runtime/rtti_node.h"

#include <cstdint>

class VIS_AppWindow : public RTTI_Node
{
    RTTI_DECLARE_CLASS(VIS_AppWindow)

public:
    // Becomes the process's application window (replacing the reference to any earlier one).
    VIS_AppWindow();
    ~VIS_AppWindow() override;

    // The process's application window, or null.
    static VIS_AppWindow* AppWindow_GetInstance();

    // Shows the window maximized (1) or in its normal size (0).
    virtual void AppWindow_SetMaximized(int maximized);
    // Stops keeping the window's restore information.
    virtual void AppWindow_StopRestoreInfo();
    // The platform's handle of the window; null while it has none.
    virtual void* AppWindow_GetHandle() const;
};
