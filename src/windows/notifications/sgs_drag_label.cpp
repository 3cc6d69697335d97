#include "windows/notifications/sgs_drag_label.h"

RTTI_DEFINE_CLASS(SGS_DragLabel, "SGS_DragLabel", SGS_Menu)

SGS_DragLabel::SGS_DragLabel()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_DragLabel::~SGS_DragLabel()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_DragLabel::DragLabel_Start()
{
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
    m_Observer.AttachToLabelWindow(&Menu_GetHandler());
    m_Started = 1;
}

int32_t SGS_DragLabel::DragLabel_Fill(SGS_DragItem* item)
{
    if (!item) return 0;
    ++m_FillCount;
    return 1;
}
