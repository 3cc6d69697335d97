// The interface controller's forwarding of animation requests to the current applet's animation
// interface.
#include "ui/observers/sgi_interface_controller.h"

// Clears the old interface and its connections before the event fires, so a listener that asks for
// the interface during the event gets one looked up from the new applet.
void SGI_InterfaceController::InterfaceController_SetCurrentApplet(DAB_Node* applet)
{
    if (m_CurrentApplet.Get() != applet) m_CurrentApplet.Reference_Assign(applet);
    // Done even when the applet is unchanged, so setting the same applet again forces a fresh
    // lookup.
    if (m_AnimationInterface.Get()) m_AnimationInterface.Reference_Assign(nullptr);
    // Without this, events of the previous applet's interface would still be forwarded as if they
    // came from the current one.
    m_AnimationHandler.Handler_DisconnectAll();
    AnimationEvent.Event_Fire();
}

// Looks the interface up on demand: the first successful call after a change of applet keeps the
// answer and connects to its event. A failed lookup is not remembered, so the next call asks the
// applet again.
SGI_AnimationInterface* SGI_InterfaceController::InterfaceController_GetAnimationInterface()
{
    if (SGI_AnimationInterface* cached = m_AnimationInterface.Get()) return cached;
    DAB_Node* applet = m_CurrentApplet.Get();
    if (!applet) return nullptr;
    auto* source = dynamic_cast<SGI_AnimationSource*>(applet);
    RTTI_Node* answer = source ? source->Applet_GetAnimationInterface() : nullptr;
    // The source answers with a general node, so its class is checked before the static_cast; an
    // answer of another class leaves the reference empty.
    if (RTTI_IsKindOf(answer, SGI_AnimationInterface::GetStaticClass()) &&
        answer != m_AnimationInterface.Get())
        m_AnimationInterface.Reference_Assign(static_cast<SGI_AnimationInterface*>(answer));
    SGI_AnimationInterface* animations = m_AnimationInterface.Get();
    if (!animations) return nullptr;
    // A pair already connected is not connected twice.
    EVS_Connect(animations->AnimationEvent, animations, this, m_AnimationHandler,
                &SGI_InterfaceController::OnAnimationEventImplementation);
    return animations;
}

int32_t SGI_InterfaceController::InterfaceController_GetAnimationStatus(int32_t animationId)
{
    SGI_AnimationInterface* animations = InterfaceController_GetAnimationInterface();
    return animations ? animations->AnimationInterface_GetAnimationStatus(animationId) : 0;
}

int32_t SGI_InterfaceController::InterfaceController_CheckAnimation(int32_t animationId, int32_t& playing)
{
    SGI_AnimationInterface* animations = InterfaceController_GetAnimationInterface();
    // Without an interface, playing keeps the value the caller gave it, so it must be initialised
    // beforehand.
    return animations ? animations->AnimationInterface_CheckAnimation(animationId, playing) : 0;
}

void SGI_InterfaceController::InterfaceController_StartAnimation(int32_t animationId, const Text& name,
                                                                 int32_t playMode, int32_t second,
                                                                 const Text& target)
{
    // Without an interface the request is dropped, not queued for a later applet.
    if (SGI_AnimationInterface* animations = InterfaceController_GetAnimationInterface())
        animations->AnimationInterface_StartAnimation(animationId, name, playMode, second, target);
}

void SGI_InterfaceController::InterfaceController_StopAnimation(int32_t animationId)
{
    if (SGI_AnimationInterface* animations = InterfaceController_GetAnimationInterface())
        animations->AnimationInterface_StopAnimation(animationId);
}

// Repeats the interface's event as the controller's own, so listeners can stay connected to the
// controller while applets change.
void SGI_InterfaceController::OnAnimationEventImplementation(const EVS_RecordT<>&)
{
    AnimationEvent.Event_Fire();
}
