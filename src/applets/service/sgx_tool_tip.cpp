#include "applets/service/sgx_tool_tip.h"

#include "window/vis_viewport.h"

RTTI_DEFINE_CLASS(SGX_ToolTip, "SGX_ToolTip", SGX_Applet)

SGX_ToolTip::SGX_ToolTip()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_ToolTip::~SGX_ToolTip()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGX_ToolTip::Applet_Start(const PIG_Point* screenPosition)
{
    SGX_Applet::Applet_Start(screenPosition);
    SGS_Scene* scene = Applet_GetScene();
    // The layer takes no input: its viewport hands no message to the scene.
    if (VIS_Viewport* viewport = scene ? scene->Scene_GetViewport() : nullptr)
        viewport->Viewport_DisableInput();
    // An earlier tool tip of the scene goes; the new one is made from its template.
    SGS_ToolTip* window =
        scene ? scene->CreateMember<SGS_ToolTip>(u"tooltip", scene->Scene_GetMemberNode(), 1) : nullptr;
    m_Window.Reference_Assign(window);
    if (window) window->ToolTip_Start();
}
