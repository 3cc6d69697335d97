#include "scene/sgs_dj_battle.h"

#include "scene/sgs_scene.h"

RTTI_DEFINE_CLASS(SGS_DJBattle, "SGS_DJBattle", SGS_Logic)

SGS_DJPanel* SGS_DJPanel::DJPanel_Of(RTTI_Node* node)
{
    return dynamic_cast<SGS_DJPanel*>(node);
}

SGS_DJBattle::SGS_DJBattle()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_DJBattle::~SGS_DJBattle()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_DJBattle::DJBattle_SetPanel(SGS_Member* panel)
{
    m_Panel.Reference_Assign(panel);
}

MOS_StringT<24, 1> SGS_DJBattle::DJBattle_GetCurrentDJName() const
{
    const SGS_DJPanel* panel = SGS_DJPanel::DJPanel_Of(m_Panel.Get());
    return panel ? panel->DJPanel_GetCurrentDJName() : MOS_StringT<24, 1>();
}

void SGS_DJBattle::DJBattle_Start(SGS_Scene* panelScene)
{
    m_PanelScene.Reference_Assign(panelScene);
}

SGS_Scene* SGS_DJBattle::DJBattle_GetPanelScene() const
{
    return m_PanelScene.Get();
}
