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

void SGS_MessageBox::MessageBox_Start(const Text& box, const MAT_Vector2*, int32_t modal, int32_t type,
                                      RTTI_Node* owner)
{
    m_Box = box;
    m_Modal = modal;
    m_Type = type;
    m_Owner.Reference_Assign(owner);
    Menu_Start();
}
