/*
 * Chooses what is drawn behind the other applets and keeps the background window in step with that
 * choice. Embeds are linked into lists by applet type; adding or removing one, or a change in
 * scene order or visibility, leads to BackGround_Update. That asks BackGround_FindEmbed for an
 * embed and falls back to the kind from BackGround_GetDefaultKind when there is none or its
 * picture cannot be applied. The scene events stay subscribed only while an embed is listed.
 * BackGround_Start must come first, since it makes the window and subscribes to the event that
 * renews the input router.
 */
#include "applets/service/sgx_back_ground.h"

#include "applets/service/sgx_active_applet.h"
#include "applets/sgx_applet_controller.h"
#include "applets/root/sgx_tarvo.h"
#include "data/dab_factory.h"
#include "platform/os_input_message.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "render/scene/ren_renderer.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_visual_graph.h"
#include "windows/sgs_back_ground.h"

RTTI_DEFINE_CLASS(SGX_BackGround, "SGX_BackGround", SGX_Applet)

namespace
{
const char16_t kBackGroundRouterName[] = u"SGX_BackGround";

RTTI_Reference<SGX_BackGround>& BackGroundInstance()
{
    static RTTI_Reference<SGX_BackGround> s_Instance;
    return s_Instance;
}

SGS_SceneController* BackGroundSceneController()
{
    return SGS_SceneHost::SceneHost_SceneController();
}

// The own user's id; false while there is none.
bool BackGroundOwnUserId(int32_t& id)
{
    // The id is written only on success, so callers must test the result before using it. An id of
    // 0 is a valid user, while -1 counts as no user.
    const SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    if (!own || own->m_UserId < 0) return false;
    id = own->m_UserId;
    return true;
}

// Who wears the embed: 1 the own avatar, 2 another avatar, 0 no avatar.
int32_t BackGroundWearer(EMB_BackGround* embed)
{
    // The embed's visual leads through its graph to the root, whose owner is a user object when an
    // avatar wears the embed. With own id 7, a root user 7 gives 1 and a user 9 gives 2. While the
    // own id is unknown, both give 2.
    SGS_Visual* visual = embed->Embed_GetVisual();
    if (!visual) return 0;
    SGS_Visual* root = visual->Visual_GetGraph()->VisualGraph_GetRoot(0)->VisualGraph_GetOwner();
    if (!RTTI_IsKindOf(root, SGS_User::GetStaticClass())) return 0;
    int32_t ownId = 0;
    const bool own = BackGroundOwnUserId(ownId) && static_cast<SGS_User*>(root)->User_GetUserId() == ownId;
    return own ? 1 : 2;
}

// The live scenes, front-most first, without the hidden ones.
void BackGroundShownScenes(CON_Array1D<SGS_Scene*>& out)
{
    // Emptied before the controller is looked up, so that the caller never sees old entries when
    // there is none. The controller's order must be kept, because the first scene that decides
    // wins in both functions that use this list.
    out.Resize(0, 0);
    SGS_SceneController* controller = BackGroundSceneController();
    if (!controller) return;
    CON_Array1D<SGS_Scene*> all;
    controller->SceneController_GetOrderedScenes(0, all);
    for (int32_t i = 0; i < all.Array_GetCount(); ++i)
        if (all[i] && !(all[i]->Scene_GetFlags() & SGS_Scene::FLAG_NOT_VISIBLE)) out.Array_Append(all[i]);
}
} // namespace

// ---- input router ----

SGX_BackGround::InputRouter::InputRouter(MOS_StringTemp name, SGS_Scene* target)
    : SGS_SceneInput::InputRouter(name)
{
    m_OwnedByScene = 1;
    m_Target.Reference_Assign(target);
}

// The range test relies on the mouse message types being numbered in one run from MT_MOUSEMOVE to
// MT_MOUSELEAVE. A result of 1 means that the message was queued with the target scene, not that
// anything there has handled it yet.
int32_t SGX_BackGround::InputRouter::InputRouter_Route(const OS_InputMessage* message, const uint32_t* header)
{
    if (!message || message->m_Type < OS_InputMessage::MT_MOUSEMOVE ||
        message->m_Type > OS_InputMessage::MT_MOUSELEAVE)
        return 0;
    SGS_Scene* target = m_Target.Get();
    if (!target) return 0;
    target->Scene_GetInput().SceneInput_Enqueue(message, header);
    return 1;
}

// ---- applet ----

SGX_BackGround::SGX_BackGround()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    BackGroundInstance().Reference_Assign(this);
    // Colour is not cleared while the applet lives, because the background is painted over the
    // last frame. Depth still has to be cleared, or old depth values would hide parts of the new
    // frame.
    if (REN_Renderer* renderer = REN_Renderer::GetStaticRenderer())
    {
        renderer->m_FrameFlags &= ~uint32_t(REN_Renderer::FRAME_CLEAR_COLOR);
        renderer->m_FrameFlags |= REN_Renderer::FRAME_CLEAR_DEPTH;
    }
}

SGX_BackGround::~SGX_BackGround()
{
    // Both clears are switched on whatever the flags were before the constructor ran, since no
    // background covers the last frame's colours any more.
    if (REN_Renderer* renderer = REN_Renderer::GetStaticRenderer())
        renderer->m_FrameFlags |= REN_Renderer::FRAME_CLEAR_COLOR | REN_Renderer::FRAME_CLEAR_DEPTH;
    for (auto& handler : m_BackGroundHandlers) handler.Handler_DisconnectAll();
    // The list nodes belong to the embeds, which can outlive the applet. BackGround_TryAddEmbed
    // takes an embed whose node still names a list as already added, so a link left behind would
    // keep that embed out of the next applet's lists.
    for (CON_ListDLL<EMB_BackGround>& list : m_Embeds)
        while (CON_ListDLL<EMB_BackGround>::Node* node = list.ListDLL_GetFirst()) list.ListBase_Unlink(node);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGX_BackGround* SGX_BackGround::BackGround_GetInstance()
{
    return BackGroundInstance().Get();
}

SGS_BackGround* SGX_BackGround::BackGround_GetMenu() const
{
    return m_Menu.Get();
}

EMB_BackGround* SGX_BackGround::BackGround_GetShownEmbed() const
{
    return m_Embed.Get();
}

// A second start replaces the window: the old one is deleted through the factory that owns it
// before another is made under the same name. Without a scene no window is made, yet the
// subscription at the end is still attempted.
void SGX_BackGround::BackGround_Start()
{
    Applet_Start(nullptr);
    SGS_Scene* scene = Applet_GetScene();
    if (scene)
    {
        // The window is always new.
        if (SGS_BackGround* old = scene->FindMember<SGS_BackGround>(u"0"))
            if (auto* factory = static_cast<DAB_Factory*>(old->Node_GetListOwner()))
            {
                DAB_Node* node = old;
                factory->Factory_DeleteNode(&node, 0, 0);
            }
        SGS_Member* made = scene->Scene_CreateMember(SGS_BackGround::GetStaticClass()->Class_GetName(), u"0",
                                                     scene->Scene_GetMemberNode());
        // The member is created by class name, so its type is checked before the cast. On a
        // mismatch m_Menu stays empty and the calls that forward to the window skip it.
        m_Menu.Reference_Assign(RTTI_IsKindOf(made, SGS_BackGround::GetStaticClass())
                                    ? static_cast<SGS_BackGround*>(made)
                                    : nullptr);
        if (SGS_BackGround* menu = m_Menu.Get()) menu->Menu_Start();
    }
    SGX_AppletController* controller = Applet_GetController();
    if (SGX_Tarvo* root = controller ? controller->AppletController_GetTarvoApplet() : nullptr)
    {
        SGX_ActiveApplet* active = root->Tarvo_GetActiveApplet();
        EVS_Connect(active->AppletChanged, active, this, m_BackGroundHandlers[BH_APPLET_CHANGED],
                    &SGX_BackGround::OnAppletChangedImplementation);
    }
}

void SGX_BackGround::OnAppletChangedImplementation(const EVS_RecordT<SGX_Applet*>& record)
{
    SGS_Scene* scene = Applet_GetScene();
    if (!scene) return;
    // Old routers go first, whatever the new applet is, so that mouse input no longer reaches the
    // former main view. The loop relies on a router's destructor taking it out of the input, or
    // the same one would be found again. A null applet therefore leaves no router, and an applet
    // without a scene gets one that returns 0 for every message.
    SGS_SceneInput& input = scene->Scene_GetInput();
    while (SGS_SceneInput::InputRouter* old = input.SceneInput_FindRouter(kBackGroundRouterName)) delete old;
    SGX_Applet* applet = record.Arg<0>();
    SGS_Scene* target = applet ? applet->Applet_GetScene() : nullptr;
    if (!applet) return;
    input.SceneInput_AddRouter(new InputRouter(kBackGroundRouterName, target), 0);
}

int32_t SGX_BackGround::BackGround_GetEmbedCount() const
{
    int32_t count = 0;
    for (const CON_ListDLL<EMB_BackGround>& list : m_Embeds) count += list.ListDLL_GetCount();
    return count;
}

int32_t SGX_BackGround::BackGround_IsWatchingScenes() const
{
    return m_BackGroundHandlers[BH_SCENE_ORDER].Handler_GetEventCount() > 0 &&
                   m_BackGroundHandlers[BH_SCENE_VISIBILITY].Handler_GetEventCount() > 0
               ? 1
               : 0;
}

void SGX_BackGround::BackGround_WatchScenes(int32_t on)
{
    if (!on)
    {
        m_BackGroundHandlers[BH_SCENE_ORDER].Handler_DisconnectAll();
        m_BackGroundHandlers[BH_SCENE_VISIBILITY].Handler_DisconnectAll();
        return;
    }
    SGS_SceneController* controller = BackGroundSceneController();
    if (!controller) return;
    EVS_Connect(controller->SceneOrderChanged, controller, this, m_BackGroundHandlers[BH_SCENE_ORDER],
                &SGX_BackGround::OnSceneOrderChangedImplementation);
    EVS_Connect(controller->SceneVisibilityChanged, controller, this,
                m_BackGroundHandlers[BH_SCENE_VISIBILITY],
                &SGX_BackGround::OnSceneVisibilityChangedImplementation);
}

int32_t SGX_BackGround::BackGround_TryAddEmbed(EMB_BackGround* embed)
{
    if (!embed) return 0;
    // An embed that is already listed counts as a success but keeps its place and causes no new
    // choice. Linking its node a second time would break the list it is in.
    if (embed->BackGround_GetListNode().Node_GetList()) return 1;
    SGS_Scene* scene = embed->Embed_GetScene();
    if (!scene) return 0;
    // A scene without applet (14) or any other type outside the lists is not kept.
    const int32_t type = scene->Scene_GetAppletType();
    if (type < 0 || type >= kEmbedLists) return 0;
    CON_ListDLL<EMB_BackGround>& list = m_Embeds[type];
    // Inserting at the front keeps the latest embed first, an order that BackGround_FindEmbed
    // depends on.
    list.ListDLL_InsertBefore(&embed->BackGround_GetListNode(), list.ListDLL_GetFirst());
    BackGround_Update();
    // The total over all lists is 1 just after the first embed arrives. One embed in list 2 and
    // then one in list 10 give 1 and 2, so only the first of them subscribes.
    if (BackGround_GetEmbedCount() == 1) BackGround_WatchScenes(1);
    return 1;
}

int32_t SGX_BackGround::BackGround_TryRemoveEmbed(EMB_BackGround* embed)
{
    if (!embed) return 0;
    CON_ListDLL<EMB_BackGround>::Node& node = embed->BackGround_GetListNode();
    // The node is compared with each list instead of using the scene's applet type, so removal
    // also works once the embed has no scene.
    for (CON_ListDLL<EMB_BackGround>& list : m_Embeds)
        if (node.Node_GetList() == &list) list.ListBase_Unlink(&node);
    // Cleared before the update, so that BackGround_HideEmbed does not call BackGround_SetActive
    // on an embed that is being removed. Its node is already unlinked, so the update cannot choose
    // it again.
    if (m_Embed.Get() == embed) m_Embed.Reference_Assign(nullptr);
    BackGround_Update();
    if (BackGround_GetEmbedCount() == 0) BackGround_WatchScenes(0);
    return 1;
}

void SGX_BackGround::BackGround_Update()
{
    if (!(m_BackGroundFlags & FLAG_CHOOSES)) return;
    EMB_BackGround* embed = BackGround_FindEmbed();
    // The picture is applied before the shown embed is hidden, and a result of 0 leads straight to
    // the default background without trying another embed. When the same embed is chosen again, it
    // still gets BackGround_SetActive(0) and then 1.
    if (embed && embed->BackGround_ApplyPicture(0))
    {
        BackGround_HideEmbed();
        m_Embed.Reference_Assign(embed);
        embed->BackGround_SetActive(1);
        return;
    }
    const int32_t kind = BackGround_GetDefaultKind();
    BackGround_HideEmbed();
    if (SGS_BackGround* menu = m_Menu.Get()) menu->BackGround_SetMode(kind, nullptr);
}

int32_t SGX_BackGround::BackGround_HideEmbed()
{
    EMB_BackGround* embed = m_Embed.Get();
    if (!embed) return 0;
    // The reference is cleared before the embed is told, so a nested call from
    // BackGround_SetActive finds nothing left to hide.
    m_Embed.Reference_Assign(nullptr);
    embed->BackGround_SetActive(0);
    return 1;
}

void SGX_BackGround::BackGround_SetDefault(int32_t kind, DRE_Texture*, int32_t hideEmbed)
{
    if (!(m_BackGroundFlags & FLAG_CHOOSES)) return;
    // With hideEmbed 0 the embed stays recorded as shown although the window changes its mode. The
    // kind set here lasts until the next BackGround_Update chooses again.
    if (hideEmbed) BackGround_HideEmbed();
    // The window's default backgrounds carry no picture of their own.
    if (SGS_BackGround* menu = m_Menu.Get()) menu->BackGround_SetMode(kind, nullptr);
}

int32_t SGX_BackGround::BackGround_TrySetSkyBox(DRE_SkyBox* skyBox, SGS_Scene* scene, int32_t force)
{
    // A forced call gets through even when FLAG_CHOOSES is off. The result tells whether the call
    // was let through, so it is 1 even while there is no window.
    if (!force && !(m_BackGroundFlags & FLAG_CHOOSES)) return 0;
    if (SGS_BackGround* menu = m_Menu.Get()) menu->BackGround_SetSkyBox(skyBox, scene);
    return 1;
}

int32_t SGX_BackGround::BackGround_TrySetPicture(DRE_Texture* texture, int32_t value, SGS_Scene* scene,
                                                 int32_t force)
{
    if (!force && !(m_BackGroundFlags & FLAG_CHOOSES)) return 0;
    if (SGS_BackGround* menu = m_Menu.Get()) menu->BackGround_SetTexture(texture, value, scene);
    return 1;
}

void SGX_BackGround::BackGround_SetArActive(int32_t active)
{
    SGS_BackGround* menu = m_Menu.Get();
    if (!menu) return;
    // The overlay mode is set before the new choice, so that the choice reaches a window already
    // in that mode. Without a window neither step happens.
    menu->BackGround_SetOverlayMode(active);
    BackGround_Update();
}

void SGX_BackGround::BackGround_SetMenuBarSwitch(int32_t index)
{
    if (SGS_BackGround* menu = m_Menu.Get()) menu->BackGround_ShowMenuBar(index);
}

EMB_BackGround* SGX_BackGround::BackGround_FindEmbed()
{
    CON_Array1D<SGS_Scene*> scenes;
    BackGroundShownScenes(scenes);
    for (int32_t i = 0; i < scenes.Array_GetCount(); ++i)
    {
        SGS_Scene* scene = scenes[i];
        const int32_t type = scene->Scene_GetAppletType();
        // The wearers wanted, best first; none: the scene does not decide.
        int32_t wanted[2] = {-1, -1};
        // The applet type of the scene decides whose embed is wanted, in the numbers of
        // BackGroundWearer. Type 2 asks for another avatar's embed first and for the own one
        // second, type 1 takes only the own one, and type 4 only an embed that no avatar wears.
        // Types 8 and 12 rule embeds out, which leaves the default background. The remaining types
        // pass the question to the scene behind.
        switch (type)
        {
        case 1:
            wanted[0] = 1;
            break;
        case 2:
        case 3:
        case 9:
        case 10:
            wanted[0] = 2;
            wanted[1] = 1;
            break;
        case 4:
        case 11:
            wanted[0] = 0;
            break;
        case 8:
        case 12:
            return nullptr;
        default:
            continue;
        }
        for (int32_t wearer : wanted)
        {
            if (wearer < 0) break;
            // From the front (the latest) to the end: the earliest added match wins.
            EMB_BackGround* found = nullptr;
            // The type indexes the lists directly. Only the types named in the switch get here, so
            // it stays within 0 to 13.
            for (CON_ListDLL<EMB_BackGround>::Node* node = m_Embeds[type].ListDLL_GetFirst(); node;
                 node = node->Node_GetNext())
            {
                EMB_BackGround* embed = node->Node_GetItem();
                if (embed && embed->Embed_GetScene() == scene && BackGroundWearer(embed) == wearer)
                    found = embed;
            }
            if (found) return found;
        }
        // A scene that decides ends the search even without a match. With scenes of types 0, 2 and
        // 1 from the front, type 0 is passed over, and if type 2 has no fitting embed the result
        // is null, without a look at type 1.
        return nullptr;
    }
    return nullptr;
}

// Unlike in BackGround_FindEmbed, a scene of type 2 or 10 decides only when the own user is in it;
// otherwise the search goes on. With a type 10 scene lacking the own user in front of a type 12
// scene, the result is 2.
int32_t SGX_BackGround::BackGround_GetDefaultKind()
{
    CON_Array1D<SGS_Scene*> scenes;
    BackGroundShownScenes(scenes);
    for (int32_t i = 0; i < scenes.Array_GetCount(); ++i)
    {
        SGS_Scene* scene = scenes[i];
        const int32_t type = scene->Scene_GetAppletType();
        if (type == 12) return 2;
        if (type != 2 && type != 10) continue;
        int32_t ownId = 0;
        SGS_User* own = BackGroundOwnUserId(ownId) ? scene->Scene_FindUserById(ownId) : nullptr;
        // Gender 1 gives kind 4 and any other value gives kind 3.
        if (own) return own->User_GetGender() == 1 ? 4 : 3;
    }
    return 1;
}

void SGX_BackGround::OnSceneOrderChangedImplementation(const EVS_RecordT<>&)
{
    BackGround_Update();
}

void SGX_BackGround::OnSceneVisibilityChangedImplementation(const EVS_RecordT<SGS_Scene*, int32_t>&)
{
    BackGround_Update();
}
