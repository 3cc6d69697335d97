#include "presence/sgd_visual.h"

#include "presence/sgd_object.h"

RTTI_DEFINE_CLASS(SGD_Visual, "SGD_Visual", DAB_Node)

SGD_Visual::SGD_Visual()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_Visual::~SGD_Visual()
{
    VisualChanged.Event_DisconnectAll();
    BehaviorChanged.Event_DisconnectAll();
    FaceChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGD_Visual::Visual_SetAssetName(const Text& name)
{
    if (name == m_AssetName) return;
    m_AssetName = name;
    VisualChanged.Event_Fire();
}

SGS_VisualItem* SGD_Visual::Visual_GetItem() const
{
    DAB_Node* parent = Node_GetParent();
    return RTTI_IsKindOf(parent, SGD_Object::GetStaticClass()) ? static_cast<SGD_Object*>(parent) : nullptr;
}

void SGD_Visual::Visual_SetFaceText(const Text& text)
{
    if (text == m_FaceText) return;
    m_FaceText = text;
    FaceChanged.Event_Fire();
}
