// The tool-tip applet: a topmost layer that takes no input; its scene holds the one tool tip window,
// the member "tooltip", made anew at each start. Main thread only.
#pragma once

#include "applets/sgx_applet.h"
#include "windows/sgs_tool_tip.h"

class SGX_ToolTip : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_ToolTip)

public:
    SGX_ToolTip();
    ~SGX_ToolTip() override;

    int32_t Applet_GetType() const override { return 5; }
    int32_t Applet_IsTopmost() override { return 1; }
    // The applet's scene with its viewport's input off, then a fresh tool tip window in it, started.
    void Applet_Start(const PIG_Point* screenPosition) override;
    void ToolTip_Start() { Applet_Start(nullptr); }
    // The window made by the last start; null before it.
    SGS_ToolTip* ToolTip_GetWindow() const { return m_Window.Get(); }

private:
    RTTI_Reference<SGS_ToolTip> m_Window;
};
