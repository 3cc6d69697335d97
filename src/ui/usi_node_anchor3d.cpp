/*
 * Render takes a snapshot of the renderer's state at the anchor, and Update marks it as old, so
 * the snapshot is current only while the RENDERED bit is set.
 */
#include "ui/usi_node_anchor3d.h"

#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_window.h"
#include "ui/usi_renderer.h"

RTTI_DEFINE_CLASS(USI_Node_Anchor3D, "USI_Node_Anchor3D", USI_Node_Primitive)
RTI_DEFINE_CLASS(USI_Node_Anchor3D, "USI_Node_Anchor3D", "USI_Node_Primitive")

void USI_Node_Anchor3D::Update()
{
    RenderFlags &= ~uint32_t(RENDERED);
}

void USI_Node_Anchor3D::Render()
{
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    if (!renderer) return;
    // The state includes the anchor's own transform and colour only between this push and the pop.
    PushLocalState(*renderer);
    RenderedTransform = renderer->GetState().transform;
    RenderedColour = renderer->GetState().colour;
    RenderedProjection = renderer->GetProjectionMatrix();
    renderer->PopState();
    RenderFlags |= RENDERED;
    // Sent last, so that a receiver finds the record complete.
    if (USI_Handler* handler = GetHandler()) handler->SendNotificationEvent(u"Anchor3DRendered", this);
}
