#include "applets/sgx_applet_controller.h"

#include "applets/sgx_applet.h"
#include "applets/sgx_auto_screen_shot.h"
#include "applets/sgx_presence_chat.h"
#include "applets/sgx_tarvo.h"
#include "base/os_log.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "presence/sgp_presence_services.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_services.h"

RTTI_DEFINE_CLASS(SGX_AppletController, "SGX_AppletController", DAB_Node)

DAB_Text SGX_GetAppletKey(const MOS_StringTemp& className)
{
    DAB_Text key;
    for (int32_t i = 4; i < className.m_Length; ++i)
    {
        const char16_t c = className.m_Text[i];
        key.StringT_AppendChar(c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c);
    }
    return key;
}

namespace
{
DAB_Text AppletControllerNodeName(const MOS_StringTemp& className, const MOS_StringTemp& instanceName)
{
    if (className.m_Length == 0) return DAB_Text(instanceName);
    DAB_Text name = SGX_GetAppletKey(className);
    name += u"-";
    name += instanceName;
    return name;
}
} // namespace

SGX_AppletController::SGX_AppletController()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_AppletController::~SGX_AppletController()
{
    AppletController_ClearSceneServices();
    AppletGetsDeleted.Event_DisconnectAll();
    AppletSceneGetsDeleted.Event_DisconnectAll();
    NumOfAppletsChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGX_AppletController::AppletController_Start()
{
    m_Applets.PathReference_Set(this, u"applets");
    SGX_Applet* root = AppletController_GetApplet(u"SGX_Tarvo", u"0");
    if (!RTTI_IsKindOf(root, SGX_Tarvo::GetStaticClass()))
        root = AppletController_AppletCreate(u"SGX_Tarvo", u"0");
    if (RTTI_IsKindOf(root, SGX_Tarvo::GetStaticClass())) static_cast<SGX_Tarvo*>(root)->Tarvo_Start();
    SGS_SceneServices& services = SGS_GetSceneServices();
    services.setRootSceneOffset = [this](const MAT_Vector2& offset)
    {
        if (SGX_Tarvo* tarvo = AppletController_GetTarvoApplet()) tarvo->Tarvo_SetSceneOffset(offset);
    };
    services.appletController = this;
    services.appletSceneGetsDeleted = &AppletSceneGetsDeleted;
    AppletController_PublishToPresenceLayer(1);
}

void SGX_AppletController::AppletController_PublishToPresenceLayer(int32_t publish)
{
    SGP_PresenceServices& presence = SGP_GetPresenceServices();
    if (!publish)
    {
        presence.screenShotApplet = nullptr;
        return;
    }
    presence.screenShotApplet = [this]() -> SGP_ScreenShotApplet*
    {
        CON_Array1D<SGX_Applet*> applets;
        AppletController_GetApplets(applets);
        for (SGX_Applet* applet : applets)
            if (applet && applet->GetClass() == SGX_AutoScreenShot::GetStaticClass())
                return static_cast<SGX_AutoScreenShot*>(applet);
        return nullptr;
    };
}

void SGX_AppletController::AppletController_ClearSceneServices()
{
    SGS_SceneServices& services = SGS_GetSceneServices();
    services.setRootSceneOffset = nullptr;
    if (services.appletController == this)
    {
        services.appletController = nullptr;
        services.appletSceneGetsDeleted = nullptr;
        AppletController_PublishToPresenceLayer(0);
    }
}

void SGX_AppletController::AppletController_End()
{
    AppletController_ClearSceneServices();
    AppletController_DeleteAllApplets();
}

SGX_Applet* SGX_AppletController::AppletController_AppletCreate(const MOS_StringTemp& className,
                                                                const MOS_StringTemp& instanceName)
{
    if (AppletController_GetApplet(className, instanceName))
    {
        DAB_Text line(u"SGX_AppletController::AppletController_AppletCreate(): applet already created: ");
        line += className;
        line += u",";
        line += instanceName;
        MOS_LogWriteString(line);
    }
    DAB_Node* applets = m_Applets.PathReference_Get();
    DAB_DataBase* base = SGS_GetSceneServices().dataBase;
    if (!applets || !base) return nullptr;
    DAB_Text path(u"applet.template.");
    path += SGX_GetAppletKey(className);
    int32_t code = 0;
    DAB_Node* node = base->DataBase_ReadNodeFromString(
        MOS_StringTemp(path), MOS_StringTemp(AppletControllerNodeName(className, instanceName)), &code);
    if (!RTTI_IsKindOf(node, SGX_Applet::GetStaticClass()))
    {
        if (node)
            if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
                factory->Factory_DeleteNode(&node, 0, 1);
        return nullptr;
    }
    applets->Node_ChildAttach(node);
    NumOfAppletsChanged.Event_Fire(applets->Node_GetNumOfChildren());
    return static_cast<SGX_Applet*>(node);
}

SGX_Applet* SGX_AppletController::AppletController_GetApplet(const MOS_StringTemp& className,
                                                             const MOS_StringTemp& instanceName)
{
    DAB_Node* applets = m_Applets.PathReference_Get();
    if (!applets) return nullptr;
    const DAB_Text name = AppletControllerNodeName(className, instanceName);
    DAB_Node* node = name.StringMemory_ContainsChar(u'.', 0)
                         ? applets->Node_GetChildByPath(MOS_StringTemp(name), 0)
                         : applets->Node_GetChild(MOS_StringTemp(name), 0);
    return RTTI_IsKindOf(node, SGX_Applet::GetStaticClass()) ? static_cast<SGX_Applet*>(node) : nullptr;
}

SGX_Tarvo* SGX_AppletController::AppletController_GetTarvoApplet()
{
    CON_Array1D<SGX_Applet*> applets;
    AppletController_GetApplets(applets);
    for (SGX_Applet* applet : applets)
        if (RTTI_IsKindOf(applet, SGX_Tarvo::GetStaticClass())) return static_cast<SGX_Tarvo*>(applet);
    return nullptr;
}

SGX_PresenceChat* SGX_AppletController::AppletController_FindAppletOfScene(SGS_Scene* scene)
{
    if (!scene) return nullptr;
    CON_Array1D<SGX_Applet*> applets;
    AppletController_GetApplets(applets);
    for (SGX_Applet* applet : applets)
        if (applet->Applet_GetScene() == scene)
            return RTTI_IsKindOf(applet, SGX_PresenceChat::GetStaticClass()) ? static_cast<SGX_PresenceChat*>(applet)
                                                                            : nullptr;
    return nullptr;
}

void SGX_AppletController::AppletController_AppletDelete(SGX_Applet* applet)
{
    if (!applet || (applet->m_Flags & FLAG_GARBAGE) || applet->Node_IsGarbage() ||
        applet->Applet_IsBeingDeleted())
        return;
    applet->Applet_SetBeingDeleted();
    AppletGetsDeleted.Event_Fire(applet);
    SGS_Scene* scene = applet->Applet_GetScene();
    AppletSceneGetsDeleted.Event_Fire(scene);
    applet->Applet_Stop();
    DAB_Node* node = applet;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 0, 0);
    SGS_SceneServices& services = SGS_GetSceneServices();
    if (SGS_SceneController* controller = services.sceneController ? services.sceneController() : nullptr)
        controller->SceneController_SceneDelete(scene);
    NumOfAppletsChanged.Event_Fire(AppletController_GetNumOfApplets());
}

void SGX_AppletController::AppletController_DeleteAllApplets()
{
    CON_Array1D<SGX_Applet*> work;
    AppletController_GetApplets(work);
    while (work.Array_GetCount() > 0)
    {
        int32_t best = 0;
        for (int32_t i = 1; i < work.Array_GetCount(); ++i)
            if (work[i]->Applet_GetDeleteOrder() < work[best]->Applet_GetDeleteOrder()) best = i;
        SGX_Applet* applet = work[best];
        work[best] = work[work.Array_GetCount() - 1];
        work.Resize(work.Array_GetCount() - 1, 1);
        AppletController_AppletDelete(applet);
    }
}

void SGX_AppletController::AppletController_SetMinimized(int32_t minimized)
{
    CON_Array1D<SGX_Applet*> applets;
    AppletController_GetApplets(applets);
    for (SGX_Applet* applet : applets)
        if (minimized)
            applet->Applet_Minimize();
        else
            applet->Applet_Maximize();
}

int32_t SGX_AppletController::AppletController_GetApplets(CON_Array1D<SGX_Applet*>& out)
{
    out.Resize(0, 0);
    DAB_Node* applets = m_Applets.PathReference_Get();
    if (!applets) return 0;
    for (int32_t i = 0; i < applets->Node_GetNumOfChildren(); ++i)
        if (DAB_Node* child = applets->Node_GetChildAt(i); RTTI_IsKindOf(child, SGX_Applet::GetStaticClass()))
            out.Array_Append(static_cast<SGX_Applet*>(child));
    return out.Array_GetCount();
}

int32_t SGX_AppletController::AppletController_GetNumOfApplets()
{
    DAB_Node* applets = m_Applets.PathReference_Get();
    return applets ? applets->Node_GetNumOfChildren() : 0;
}
