#include "applets/sgx_chat_scene.h"

#include "scene/navigation/sgs_navigation_edit.h"

RTTI_DEFINE_CLASS(SGX_ChatScene, "SGX_ChatScene", SGX_Applet)

SGX_ChatScene::SGX_ChatScene()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_ChatScene::~SGX_ChatScene()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_NavigationEdit* SGX_ChatScene::ChatScene_GetNavigationEdit() const
{
    return m_NavigationEdit.Get();
}

void SGX_ChatScene::ChatScene_SetNavigationEdit(SGS_NavigationEdit* navigation)
{
    m_NavigationEdit.Reference_Assign(navigation);
}

SGS_NavigationEdit* SGX_ChatScene::ChatScene_GetNavigationEditOf(DAB_Node* applet)
{
    return RTTI_IsKindOf(applet, GetStaticClass()) ? static_cast<SGX_ChatScene*>(applet)->ChatScene_GetNavigationEdit()
                                                   : nullptr;
}
