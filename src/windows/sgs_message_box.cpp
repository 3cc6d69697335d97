#include "windows/sgs_message_box.h"

RTTI_DEFINE_CLASS(SGS_MessageBox, "SGS_MessageBox", SGS_Menu)

SGS_MessageBox::SGS_MessageBox()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_MessageBox::~SGS_MessageBox()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_MessageBox::MessageBox_Start(const Text& box, const MAT_Vector2* position, int32_t modal,
                                      int32_t type, RTTI_Node* owner)
{
    m_Box = box;
    m_Modal = modal;
    m_Type = type;
    m_Owner.Reference_Assign(owner);
    const PIG_Point point =
        position ? PIG_Point{int32_t(position->x), int32_t(position->y)} : PIG_Point{0, 0};
    Menu_Start(point, 0, 0, 0);
}
