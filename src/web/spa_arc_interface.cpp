#include "web/spa_arc_interface.h"

RTTI_DEFINE_CLASS(SPA_ArcInterface, "SPA_ArcInterface", DAB_Node)

SPA_ArcInterface::SPA_ArcInterface()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SPA_ArcInterface::~SPA_ArcInterface()
{
    ArcStateChanged.Event_DisconnectAll();
    ArcFrustum.Event_DisconnectAll();
    ArcTransformationsChanged.Event_DisconnectAll();
    ArcColorCorrectionChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SPA_ArcInterface::ArcInterface_SetState(int32_t state)
{
    if (state == m_State) return;
    m_State = state;
    ArcStateChanged.Event_Fire();
}
