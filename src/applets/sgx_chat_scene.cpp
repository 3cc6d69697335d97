#include "applets/sgx_chat_scene.h"

#include "data/dab_value.h"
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

int32_t SGX_GetScenePermissions(DAB_Node* room)
{
    const DAB_S32* value = room ? room->FindNode<DAB_S32>(u"permissions") : nullptr;
    return value ? value->S32_GetValue(0) : 0;
}
