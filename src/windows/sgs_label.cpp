#include "windows/sgs_label.h"

#include "data/dab_factory.h"
#include "presence/sgd_user.h"
#include "scene/avatar/sgs_visual.h"

RTTI_DEFINE_CLASS(SGS_Label, "SGS_Label", SGS_Menu)

SGS_Label::SGS_Label()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Label::~SGS_Label()
{
    m_CanBeRenderedHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_Label::Label_Start(uint64_t typeMask, RTTI_Node* owner, RTTI_Node* userData)
{
    m_TypeMask = typeMask;
    m_Visual = RTTI_IsKindOf(owner, SGS_Visual::GetStaticClass()) ? static_cast<SGS_Visual*>(owner) : nullptr;
    m_User = RTTI_IsKindOf(userData, SGD_User::GetStaticClass()) ? static_cast<SGD_User*>(userData) : nullptr;
    Menu_Start(PIG_Point{0, 0}, 1, 0, 1);
    m_Started = 1;
    m_CanBeRenderedHandler.Handler_DisconnectAll();
    if (SGS_Visual* visual = m_Visual.Get(); visual && (m_TypeMask & TYPE_LOADING))
        EVS_Connect(visual->VisualCanBeRendered, visual, this, m_CanBeRenderedHandler,
                    &SGS_Label::OnVisualCanBeRenderedImplementation);
}

SGS_Visual* SGS_Label::Label_GetVisual() const
{
    return m_Visual.Get();
}

SGD_User* SGS_Label::Label_GetUser() const
{
    return m_User.Get();
}

void SGS_Label::OnVisualCanBeRenderedImplementation(const EVS_RecordT<>&)
{
    m_CanBeRenderedHandler.Handler_DisconnectAll();
    m_TypeMask &= ~uint64_t(TYPE_LOADING);
    if (m_TypeMask) return;
    // Nothing left to show: the label goes (its node is collected later).
    DAB_Node* node = this;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner())) factory->Factory_DeleteNode(&node, 0, 0);
}
