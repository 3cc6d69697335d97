#include "scene/navigation/sgs_navigation_edit.h"

RTTI_DEFINE_CLASS(SGS_NavigationEdit, "SGS_NavigationEdit", SGS_Logic)

SGS_NavigationEdit::SGS_NavigationEdit()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_NavigationEdit::~SGS_NavigationEdit()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_NavigationEdit::NavigationEdit_AddPickedItem(SGS_Member* visual)
{
    m_Picked.push_back(std::make_unique<RTTI_Reference<SGS_Member>>(visual));
}

int32_t SGS_NavigationEdit::NavigationEdit_CountPickedWithVisual() const
{
    int32_t count = 0;
    for (const auto& picked : m_Picked)
        if (SGS_Member* visual = picked->Get(); visual && !visual->Node_IsGarbage()) ++count;
    return count;
}
