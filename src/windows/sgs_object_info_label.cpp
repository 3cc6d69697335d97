#include "windows/sgs_object_info_label.h"

#include "scene/avatar/sgs_visual.h"

RTTI_DEFINE_CLASS(SGS_ObjectInfoLabel, "SGS_ObjectInfoLabel", SGS_Menu)

SGS_ObjectInfoLabel::SGS_ObjectInfoLabel()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_ObjectInfoLabel::~SGS_ObjectInfoLabel()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_ObjectInfoLabel::ObjectInfoLabel_Start(SGS_Visual* visual)
{
    m_Visual = visual;
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
    m_Started = 1;
}

void SGS_ObjectInfoLabel::ObjectInfoLabel_SetIcon(int32_t kind)
{
    m_IconKind = kind;
}

SGS_Visual* SGS_ObjectInfoLabel::ObjectInfoLabel_GetVisual() const
{
    return m_Visual.Get();
}
