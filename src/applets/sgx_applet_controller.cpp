/*
 * Keeps the applets as children of one "applets" node: creates them from database templates, finds
 * them by name, class or scene, and deletes them by delete order. Name lookups ask the node
 * directly, while the searches and broadcasts below walk a copy of the list from
 * AppletController_GetApplets. AppletController_Start binds the path to that node; as long as the
 * path yields none, creation and lookups return null and the walks find nothing. Focus events of
 * the created applets run into two shared handlers, which fire them again with the applet as
 * argument. The scene, screenshot and text balloon roles are installed at the start and removed at
 * the end or in the destructor.
 */
#include "applets/sgx_applet_controller.h"

#include "applets/root/sgx_tarvo.h"
#include "applets/service/sgx_back_ground.h"
#include "applets/sgx_applet.h"
#include "applets/sgx_applet_services.h"
#include "applets/sgx_auto_screen_shot.h"
#include "applets/sgx_presence_chat.h"
#include "base/os_log.h"
#include "chat/sgc_chat_services.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "scene/sgs_scene_applets.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_services.h"

#include "window/vis_app_window.h"
#include "window/vis_viewport.h"

#include <cstring>

RTTI_DEFINE_CLASS(SGX_AppletController, "SGX_AppletController", DAB_Node)

// The background applet, the private chats' partners and the root applet's scene offset as the
// scene layer reaches them.
class SGX_AppletController::SceneApplets final : public SGS_SceneApplets
{
public:
    explicit SceneApplets(SGX_AppletController& owner) : m_Owner(owner) {}

    SGS_SceneBackgroundApplet* SceneApplets_GetBackgroundApplet() override
    {
        return SGX_BackGround::BackGround_GetInstance();
    }
    // Answers 0 and leaves partnerId untouched when no applet shows the scene or when the applet
    // is not a private chat; read partnerId only after a 1.
    int32_t SceneApplets_GetPresenceChatPartner(SGS_Scene* scene, int32_t& partnerId) override
    {
        SGX_Applet* applet = m_Owner.AppletController_GetAppletByScene(scene);
        if (!RTTI_IsKindOf(applet, SGX_PresenceChat::GetStaticClass())) return 0;
        partnerId = static_cast<const SGX_PresenceChat*>(applet)->PresenceChat_GetPartnerId();
        return 1;
    }
    // The offset is dropped, not kept for later, while there is no root applet.
    void SceneApplets_SetRootSceneOffset(const MAT_Vector2& offset) override
    {
        if (SGX_Tarvo* tarvo = m_Owner.AppletController_GetTarvoApplet()) tarvo->Tarvo_ShiftAppletScenes(offset);
    }
    // Hands out the event together with the controller as its sender, since a connection needs
    // both.
    EVS_EventT<SGS_Scene*>* SceneApplets_GetAppletSceneGetsDeleted(RTTI_Node*& sender) override
    {
        sender = &m_Owner;
        return &m_Owner.AppletSceneGetsDeleted;
    }

private:
    // A plain reference is enough: the controller holds this object in m_SceneApplets and so
    // outlives it.
    SGX_AppletController& m_Owner;
};

// Drops the first four characters unread and lowers A to Z, leaving other characters as they are:
// "SGX_ToolTip" gives "tooltip". A name of four characters or fewer gives an empty key. The key is
// used for both the template path and the node name, so a change here affects both.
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
    // An empty class name means that the instance name is already the full node name or a path:
    // ("SGX_Tarvo", "0") gives "tarvo-0", while ("", "tarvo-0") stays as it is.
    if (className.m_Length == 0) return DAB_Text(instanceName);
    DAB_Text name = SGX_GetAppletKey(className);
    name += u"-";
    name += instanceName;
    return name;
}

// The node name of AppletControllerNodeName in the caller's buffer when it fits, else in spill.
MOS_StringTemp AppletControllerNodeNameView(const MOS_StringTemp& className, const MOS_StringTemp& instanceName,
                                            char16_t (&buffer)[64], DAB_Text& spill)
{
    // The view returned points into instanceName, buffer or spill, depending on the branch, so all
    // three must outlive its use.
    if (className.m_Length == 0) return instanceName;
    const int32_t keyLength = className.m_Length > 4 ? className.m_Length - 4 : 0;
    const int32_t length = keyLength + 1 + instanceName.m_Length;
    // No terminator is written, so exactly 64 characters still fit: a key of 10, the dash and an
    // instance name of 53 use the buffer, one character more goes to spill.
    if (length > 64)
    {
        spill = AppletControllerNodeName(className, instanceName);
        return MOS_StringTemp(spill);
    }
    for (int32_t i = 0; i < keyLength; ++i)
    {
        // The same lowering as in SGX_GetAppletKey; the two must stay alike, or applets would be
        // created under one name and looked up under another.
        const char16_t c = className.m_Text[4 + i];
        buffer[i] = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
    }
    buffer[keyLength] = u'-';
    for (int32_t i = 0; i < instanceName.m_Length; ++i) buffer[keyLength + 1 + i] = instanceName.m_Text[i];
    return MOS_StringTemp(buffer, length);
}

// 1 when the applet's class, or one it derives from, has the name.
bool AppletControllerIsClass(const SGX_Applet* applet, const char16_t* name)
{
    const MOS_StringTemp wanted(name);
    // Compares names up the chain of parents, so derived applets match as well and the caller
    // needs no header of the class it asks for. A null applet starts with a null record and gives
    // false.
    for (const RTTI_Class* record = applet ? applet->GetClass() : nullptr; record;
         record = record->Class_GetParent())
        if (MOS_StringTemp(record->Class_GetName()).StringTemp_IsEqual(wanted)) return true;
    return false;
}
} // namespace

SGX_AppletController::SGX_AppletController()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_AppletController::~SGX_AppletController()
{
    // Comes first because the lower layers hold pointers to this controller and to its
    // SceneApplets object, which must not be reachable once the members go.
    AppletController_ClearSceneServices();
    for (auto& handler : m_FocusHandlers) handler.Handler_DisconnectAll();
    AppletGetsDeleted.Event_DisconnectAll();
    AppletSceneGetsDeleted.Event_DisconnectAll();
    NumOfAppletsChanged.Event_DisconnectAll();
    UserInputFocusSet.Event_DisconnectAll();
    UserInputFocusLost.Event_DisconnectAll();
    MusicRequest.Event_DisconnectAll();
    MusicStarted.Event_DisconnectAll();
    MusicStopped.Event_DisconnectAll();
    AppletsMinimized.Event_DisconnectAll();
    AROnOff.Event_DisconnectAll();
    ARTransformations.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGX_AppletController::AppletController_Start()
{
    m_Applets.PathReference_Set(this, u"applets");
    // Installed before the root applet starts: its background embeds ask for the background applet.
    if (!m_SceneApplets) m_SceneApplets = std::make_unique<SceneApplets>(*this);
    SGS_SceneApplets::Role_Install(m_SceneApplets.get());
    // An existing root applet is taken over, so a repeated start does not create a second one;
    // Tarvo_Start is called on it in either case.
    SGX_Applet* root = AppletController_GetApplet(u"SGX_Tarvo", u"0");
    if (!RTTI_IsKindOf(root, SGX_Tarvo::GetStaticClass()))
        root = AppletController_AppletCreate(u"SGX_Tarvo", u"0");
    if (RTTI_IsKindOf(root, SGX_Tarvo::GetStaticClass())) static_cast<SGX_Tarvo*>(root)->Tarvo_Start();
    AppletController_PublishToLowerLayers(1);
    // This toggles the window instead of setting a state, so it yields full screen only when the
    // window is not full screen already.
    if (SGC_ChatHost::ChatHost_Get().ChatHost_HasSwitch("-fullscreen"))
        if (VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance())
            window->AppWindow_ToggleFullScreen();
}

void SGX_AppletController::AppletController_PublishToLowerLayers(int32_t publish)
{
    if (publish)
    {
        SGP_ScreenShotApplets::Role_Install(this);
        SGC_TextBalloons::Role_Install(this);
    }
    else
    {
        SGP_ScreenShotApplets::Role_Remove(this);
        SGC_TextBalloons::Role_Remove(this);
    }
}

void SGX_AppletController::TextBalloons_Show(const MOS_StringT<24, 1>& text, int32_t key)
{
    if (SGX_Tarvo* root = AppletController_GetTarvoApplet()) root->Tarvo_ShowTextEvent(text, key);
}

// Compares the exact class, unlike the RTTI_IsKindOf checks elsewhere here: an applet derived from
// SGX_AutoScreenShot is passed over.
SGP_ScreenShotApplet* SGX_AppletController::ScreenShotApplets_GetFirst()
{
    CON_Array1D<SGX_Applet*> applets;
    AppletController_GetApplets(applets);
    for (SGX_Applet* applet : applets)
        if (applet && applet->GetClass() == SGX_AutoScreenShot::GetStaticClass())
            return static_cast<SGX_AutoScreenShot*>(applet);
    return nullptr;
}

void SGX_AppletController::AppletController_ClearSceneServices()
{
    AppletController_PublishToLowerLayers(0);
    // Runs from both AppletController_End and the destructor. The check makes the second run stop
    // here, and it leaves the role alone when another object has been installed meanwhile.
    if (!m_SceneApplets || SGS_SceneApplets::Role_Get() != m_SceneApplets.get()) return;
    SGS_SceneApplets::Role_Remove(m_SceneApplets.get());
}

void SGX_AppletController::AppletController_End()
{
    // The roles go before the applets, so the scene layer can no longer ask for an applet through
    // them while the applets are being deleted. The SceneApplets object itself is kept, and a
    // later start installs it again.
    AppletController_ClearSceneServices();
    AppletController_DeleteAll();
}

// For ("SGX_Tarvo", "0") this reads the template "applet.template.tarvo" into a new node
// "tarvo-0". An applet that already has the name is logged and returned, so the result is not
// necessarily new. Null comes back without the list node or database, or when the template does
// not yield an applet. The applet is only attached and connected here; starting it is up to the
// caller.
SGX_Applet* SGX_AppletController::AppletController_AppletCreate(const MOS_StringTemp& className,
                                                                const MOS_StringTemp& instanceName)
{
    if (SGX_Applet* existing = AppletController_GetApplet(className, instanceName))
    {
        DAB_Text line(u"SGX_AppletController::AppletController_AppletCreate(): applet already created: ");
        line += className;
        line += u",";
        line += instanceName;
        MOS_LogWriteString(line);
        // A second node of the same name could not be attached: the existing applet stays the one.
        return existing;
    }
    DAB_Node* applets = m_Applets.PathReference_Get();
    DAB_DataBase* base = SGS_GetSceneServices().dataBase;
    if (!applets || !base) return nullptr;
    DAB_Text path(u"applet.template.");
    path += SGX_GetAppletKey(className);
    int32_t code = 0;
    DAB_Node* node = base->DataBase_ReadNodeFromString(
        MOS_StringTemp(path), MOS_StringTemp(AppletControllerNodeName(className, instanceName)), &code);
    SGX_Applet* applet = nullptr;
    // A template may yield a node of another class; that node is not attached but handed back to
    // its factory for deletion.
    if (RTTI_IsKindOf(node, SGX_Applet::GetStaticClass()))
        applet = static_cast<SGX_Applet*>(node);
    else if (node)
        if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
            factory->Factory_DeleteNode(&node, 0, 1);
    if (applet)
    {
        applets->Node_ChildAttach(applet);
        // All applets share these two handlers, one for each event, so the implementations must
        // find the applet through the sender of the event.
        EVS_Connect(applet->UserInputFocusSet, applet, this, m_FocusHandlers[0],
                    &SGX_AppletController::OnUserInputFocusSetImplementation);
        EVS_Connect(applet->UserInputFocusLost, applet, this, m_FocusHandlers[1],
                    &SGX_AppletController::OnUserInputFocusLostImplementation);
    }
    // Fires even when no applet came out of the template; the count is then unchanged, so
    // receivers must not take the event as proof of a new applet.
    NumOfAppletsChanged.Event_Fire(applets->Node_GetNumOfChildren());
    return applet;
}

SGX_Applet* SGX_AppletController::AppletController_GetApplet(const MOS_StringTemp& className,
                                                             const MOS_StringTemp& instanceName)
{
    DAB_Node* applets = m_Applets.PathReference_Get();
    if (!applets) return nullptr;
    char16_t buffer[64];
    DAB_Text spill;
    const MOS_StringTemp name = AppletControllerNodeNameView(className, instanceName, buffer, spill);
    bool path = false;
    // A dot makes the name a path that is resolved down the tree; without one, only a direct child
    // is looked up.
    for (int32_t i = 0; i < name.m_Length && !path; ++i) path = name.m_Text[i] == u'.';
    DAB_Node* node = path ? applets->Node_GetChildByPath(name, 0) : applets->Node_GetChild(name, 0);
    return RTTI_IsKindOf(node, SGX_Applet::GetStaticClass()) ? static_cast<SGX_Applet*>(node) : nullptr;
}

SGX_RootView* SGX_AppletController::AppletController_GetRootView()
{
    return AppletController_GetTarvoApplet();
}

// Searches by class and not by the name "tarvo-0", so a root applet of a derived class or with
// another instance name is found too. The first in list order wins.
SGX_Tarvo* SGX_AppletController::AppletController_GetTarvoApplet()
{
    CON_Array1D<SGX_Applet*> applets;
    AppletController_GetApplets(applets);
    for (SGX_Applet* applet : applets)
        if (RTTI_IsKindOf(applet, SGX_Tarvo::GetStaticClass())) return static_cast<SGX_Tarvo*>(applet);
    return nullptr;
}

SGX_Applet* SGX_AppletController::AppletController_GetAppletByScene(SGS_Scene* scene)
{
    // Needed because an applet may have no scene: a null argument would otherwise match the first
    // such applet.
    if (!scene) return nullptr;
    CON_Array1D<SGX_Applet*> applets;
    AppletController_GetApplets(applets);
    for (SGX_Applet* applet : applets)
        if (applet->Applet_GetScene() == scene) return applet;
    return nullptr;
}

// The order matters: the applet is marked, the listeners are told while applet and scene are still
// intact, the active applet is cleared, then the applet stops and its node and scene are deleted.
// The chat session stops last. Null and applets already on their way out are ignored.
void SGX_AppletController::AppletController_AppletDelete(SGX_Applet* applet)
{
    if (!applet || (applet->m_Flags & FLAG_GARBAGE) || applet->Node_IsGarbage() ||
        applet->Applet_IsBeingDeleted())
        return;
    // Set before the events fire, so a handler that asks to delete the same applet again is turned
    // away by the check above.
    applet->Applet_SetBeingDeleted();
    AppletGetsDeleted.Event_Fire(applet);
    SGS_Scene* scene = applet->Applet_GetScene();
    // Fires for every deleted applet, with null when the applet has no scene.
    AppletSceneGetsDeleted.Event_Fire(scene);
    // Clearing the active applet sets the viewports back to full alpha; otherwise the others would
    // stay dimmed for an applet that is gone.
    if (m_ActiveApplet.Get() == applet) AppletController_SetActiveApplet(nullptr);
    // The chat controller is reached through the scene, so it has to be fetched before the scene
    // is deleted, although it is stopped only afterwards.
    DAB_Node* room = scene ? scene->Scene_GetRoomController() : nullptr;
    RTTI_Reference<SGD_ChatSceneController> session(
        RTTI_IsKindOf(room, SGD_ChatSceneController::GetStaticClass()) ? room : nullptr);
    applet->Applet_Stop();
    DAB_Node* node = applet;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 0, 0);
    if (SGS_SceneController* controller = SGS_SceneHost::SceneHost_SceneController())
        controller->SceneController_SceneDelete(scene);
    if (SGD_ChatSceneController* chat = session.Get()) chat->ChatSceneController_Stop();
    NumOfAppletsChanged.Event_Fire(AppletController_GetNumOfApplets());
}

void SGX_AppletController::AppletController_DeleteAll()
{
    // A local work array: a deletion asked for from a handler cannot disturb the walk.
    CON_Array1D<SGX_Applet*> work;
    AppletController_GetApplets(work);
    AppletController_DeleteInOrder(work);
}

void SGX_AppletController::AppletController_DeleteInOrder(CON_Array1D<SGX_Applet*>& work)
{
    // Deleted nodes are released by the frame's garbage collection, so the entries stay valid.
    while (work.Array_GetCount() > 0)
    {
        // Searches for the smallest delete order anew in each round: orders 5, 0, 3 are deleted as
        // 0, 3, 5.
        int32_t best = 0;
        for (int32_t i = 1; i < work.Array_GetCount(); ++i)
            if (work[i]->Applet_GetDeleteOrder() < work[best]->Applet_GetDeleteOrder()) best = i;
        SGX_Applet* applet = work[best];
        // The last entry fills the gap, which disturbs the order among equals: A, B, C with the
        // same delete order go as A, C, B. Applets whose sequence matters need different delete
        // orders.
        work[best] = work[work.Array_GetCount() - 1];
        work.Resize(work.Array_GetCount() - 1, 1);
        // The entry has left the array by now. If a handler deletes another applet that is still
        // waiting in it, the later call for that one returns without effect.
        AppletController_AppletDelete(applet);
    }
}

// Null sets every viewport to alpha 1.0. With an applet, the others fall to 0.33, except the tray,
// tool tip and tutorial applets. Only applets listed at the time of the call are touched, and only
// their alpha: Applet_Activate and the input focus are not involved.
void SGX_AppletController::AppletController_SetActiveApplet(SGX_Applet* applet)
{
    CON_Array1D<SGX_Applet*> applets;
    AppletController_GetApplets(applets);
    for (SGX_Applet* each : applets)
    {
        SGS_Scene* scene = each->Applet_GetScene();
        VIS_Viewport* viewport = scene ? scene->Scene_GetViewport() : nullptr;
        if (!viewport) continue;
        const bool full = !applet || each == applet || AppletControllerIsClass(each, u"SGX_SystemTray") ||
                          AppletControllerIsClass(each, u"SGX_ToolTip") ||
                          AppletControllerIsClass(each, u"SGX_Tutorial");
        viewport->Viewport_SetAlpha(full ? 1.0f : 0.33f);
    }
    m_ActiveApplet.Reference_Assign(applet);
}

SGX_Applet* SGX_AppletController::AppletController_GetActiveApplet() const
{
    return m_ActiveApplet.Get();
}

SGX_Applet* SGX_AppletController::AppletController_GetFocusedApplet() const
{
    return m_FocusedApplet.Get();
}

void SGX_AppletController::AppletController_ClearInputFocus()
{
    CON_Array1D<SGX_Applet*> applets;
    AppletController_GetApplets(applets);
    for (SGX_Applet* applet : applets) applet->Applet_SetInputFocus(0);
}

// Passing leaveOut asks whether a chat remains besides that applet; null leaves none out. Applets
// without scene do not count, nor do those marked as garbage, which can still be in the list.
int32_t SGX_AppletController::AppletController_HasChatApplet(SGX_Applet* leaveOut)
{
    CON_Array1D<SGX_Applet*> applets;
    AppletController_GetApplets(applets);
    for (SGX_Applet* applet : applets)
    {
        if (applet == leaveOut || !applet->Applet_GetScene()) continue;
        if ((applet->m_Flags & FLAG_GARBAGE) || applet->Node_IsGarbage()) continue;
        if (applet->Applet_IsChat() == 1) return 1;
    }
    return 0;
}

// The first match decides, and derived classes match with their base. Applets of no listed class,
// and null, get 2147483615, which is 32 below the background's value.
int32_t SGX_AppletController::AppletController_GetViewportOrder(const SGX_Applet* applet)
{
    if (AppletControllerIsClass(applet, u"SGX_ToolTip")) return 0;
    if (AppletControllerIsClass(applet, u"SGX_Tutorial")) return 10;
    if (AppletControllerIsClass(applet, u"SGX_SystemTray")) return 30;
    if (AppletControllerIsClass(applet, u"SGX_Tarvo") || AppletControllerIsClass(applet, u"SGX_SnapShot") ||
        AppletControllerIsClass(applet, u"SGX_ImageEditor"))
        return 40;
    if (AppletControllerIsClass(applet, u"SGX_BackGround")) return 2147483647;
    return 2147483647 - 32;
}

// Without options of the expected class the answer is 0, that is, not topmost.
int32_t SGX_AppletController::AppletController_IsTopmost()
{
    DAB_Node* node = SGS_SceneHost::SceneHost_Options();
    return RTTI_IsKindOf(node, SGD_Options::GetStaticClass())
               ? static_cast<SGD_Options*>(node)->Options_IsTopmost()
               : 0;
}

void SGX_AppletController::OnUserInputFocusSetImplementation(const EVS_RecordT<>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    if (!RTTI_IsKindOf(sender, SGX_Applet::GetStaticClass())) return;
    auto* applet = static_cast<SGX_Applet*>(sender);
    // Only users, chat scenes and private chats are remembered, so focus on a menu or tool tip
    // leaves AppletController_GetFocusedApplet at the last of these. The event below fires for
    // every applet.
    if (AppletControllerIsClass(applet, u"SGX_User") || AppletControllerIsClass(applet, u"SGX_ChatScene") ||
        AppletControllerIsClass(applet, u"SGX_PresenceChat"))
        m_FocusedApplet.Reference_Assign(applet);
    UserInputFocusSet.Event_Fire(applet);
}

void SGX_AppletController::OnUserInputFocusLostImplementation(const EVS_RecordT<>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    if (!RTTI_IsKindOf(sender, SGX_Applet::GetStaticClass())) return;
    auto* applet = static_cast<SGX_Applet*>(sender);
    // m_FocusedApplet stays as it is: it names the applet that last took the focus, not
    // necessarily one that still has it.
    UserInputFocusLost.Event_Fire(applet);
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

// Fills out with a copy of the cached list, so a caller may create or delete applets during its
// walk without changing the array it walks. The pointers are plain ones, so the copy is meant for
// immediate use and not for keeping.
int32_t SGX_AppletController::AppletController_GetApplets(CON_Array1D<SGX_Applet*>& out)
{
    // Emptied first, so that a caller who ignores the result still sees no old entries when the
    // list node is missing.
    out.Resize(0, 0);
    DAB_Node* applets = m_Applets.PathReference_Get();
    if (!applets) return 0;
    // The children are walked again only when they changed: a node is detached before it dies and
    // its class never changes, so the list found at a stamp holds while the stamp stays.
    const uint64_t stamp = applets->Node_GetChildrenStamp();
    if (stamp != m_AppletListStamp)
    {
        // Room for every child at once; the count is cut to the applets found.
        const int32_t children = applets->Node_GetNumOfChildren();
        m_AppletList.Resize(children, 0);
        const RTTI_Class* appletClass = SGX_Applet::GetStaticClass();
        int32_t count = 0;
        for (int32_t i = 0; i < children; ++i)
            if (DAB_Node* child = applets->Node_GetChildAt(i); RTTI_IsKindOf(child, appletClass))
                m_AppletList[count++] = static_cast<SGX_Applet*>(child);
        // With five children of which four are applets, the array is sized to 5, filled up to
        // index 3 and cut to 4 here.
        m_AppletList.Resize(count, 1);
        m_AppletListStamp = stamp;
    }
    const int32_t count = m_AppletList.Array_GetCount();
    out.Resize(count, 0);
    // An empty array may have no storage, and memcpy demands valid pointers even for zero bytes.
    if (count)
        std::memcpy(out.Array_GetItems(), m_AppletList.Array_GetItems(), sizeof(SGX_Applet*) * size_t(count));
    return count;
}

int32_t SGX_AppletController::AppletController_GetNumOfApplets()
{
    // Counts every child, also one that is not an applet, so the number can be larger than what
    // AppletController_GetApplets returns.
    DAB_Node* applets = m_Applets.PathReference_Get();
    return applets ? applets->Node_GetNumOfChildren() : 0;
}
