/*
 * Lays the snapshot menu over another applet while leaving that applet's view usable.
 * SnapShot_Start must run first, because it makes the menu and connects the drag event, and the
 * later calls return early without a menu. SnapShot_SetApplet then sets the target that the rest
 * works on: a router in the own scene queues wheel and gesture messages with the target's scene,
 * and right-button drags in the own scene rotate the target's camera.
 */
#include "applets/service/sgx_snap_shot.h"

#include "data/dab_factory.h"
#include "platform/os_input_message.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_scene.h"
#include "windows/editors/snapshot/sgs_snap_shot.h"

RTTI_DEFINE_CLASS(SGX_SnapShot, "SGX_SnapShot", SGX_Applet)

namespace
{
// SnapShot_SetApplet both finds and adds its router under this name, so the two uses must match
// for the old router to be replaced.
const char16_t kSnapShotRouterName[] = u"SGX_SnapShot";
} // namespace

SGX_SnapShot::InputRouter::InputRouter(MOS_StringTemp name, DAB_Node* target)
    : SGS_SceneInput::InputRouter(name)
{
    m_OwnedByScene = 1;
    // The type check guards the cast. Any other node leaves the target empty, and the router then
    // returns 0 for every message.
    if (RTTI_IsKindOf(target, SGS_Scene::GetStaticClass()))
        m_Target.Reference_Assign(static_cast<SGS_Scene*>(target));
}

int32_t SGX_SnapShot::InputRouter::InputRouter_Route(const OS_InputMessage* message, const uint32_t* header)
{
    SGS_Scene* target = m_Target.Get();
    if (!message || !target) return 0;
    const int32_t type = message->m_Type;
    // The gesture test takes in both ends and relies on the gesture types being numbered in one
    // run. Other messages, such as plain mouse moves and clicks, give 0 and are not passed on.
    const bool passes = type == OS_InputMessage::MT_MOUSEWHEEL ||
                        (type >= OS_InputMessage::MT_GESTURE_TAP_WAIT_FOR_POINTERS &&
                         type <= OS_InputMessage::MT_GESTURE_PAN_END);
    if (!passes) return 0;
    target->Scene_GetInput().SceneInput_Enqueue(message, header);
    return 1;
}

SGX_SnapShot::SGX_SnapShot()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_SnapShot::~SGX_SnapShot()
{
    m_DragHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_SnapShot* SGX_SnapShot::SnapShot_GetMenu() const
{
    return m_Menu.Get();
}

SGX_Applet* SGX_SnapShot::SnapShot_GetApplet() const
{
    return m_Target.Get();
}

void SGX_SnapShot::SnapShot_Start()
{
    Applet_Start(nullptr);
    SGS_Scene* scene = Applet_GetScene();
    if (!scene) return;
    // The menu is always new.
    if (SGS_SnapShot* old = scene->FindMember<SGS_SnapShot>(u"0"))
        if (auto* factory = static_cast<DAB_Factory*>(old->Node_GetListOwner()))
        {
            DAB_Node* node = old;
            factory->Factory_DeleteNode(&node, 0, 0);
        }
    SGS_Member* made = scene->Scene_CreateMember(SGS_SnapShot::GetStaticClass()->Class_GetName(), u"0",
                                                 scene->Scene_GetMemberNode());
    m_Menu.Reference_Assign(
        RTTI_IsKindOf(made, SGS_SnapShot::GetStaticClass()) ? static_cast<SGS_SnapShot*>(made) : nullptr);
    if (SGS_SnapShot* menu = m_Menu.Get()) menu->SnapShot_Start();
    // The event comes from this applet's own scene, since the menu's scene lies over the target.
    // The target is looked up at each drag, so changing the applet needs no new connection.
    EVS_Connect(scene->MouseDragged, scene, this, m_DragHandler, &SGX_SnapShot::OnMouseDraggedSnapShot);
}

void SGX_SnapShot::OnMouseDraggedSnapShot(
    const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, SGS_Member::STATE_TRANSITION, MAT_Vector2, MAT_Vector2,
                      MAT_Vector2>& record)
{
    // Only the button and the second of the three vectors are used. The transition is not looked
    // at, so each right-button record rotates the camera.
    if (record.Arg<0>() != SGS_ScenePick::BT_RIGHT) return;
    SGX_Applet* target = m_Target.Get();
    if (SGS_CameraNavigation* navigation = target ? target->Applet_GetCameraNavigation(0) : nullptr)
        navigation->CameraNavigation_Rotate(record.Arg<3>(), 1);
}

void SGX_SnapShot::SnapShot_SetApplet(SGX_Applet* applet)
{
    SGS_SnapShot* menu = m_Menu.Get();
    SGS_Scene* scene = Applet_GetScene();
    if (!menu || !scene) return;
    // This also covers null while no applet is set. A repeated call keeps the present router and
    // leaves the menu's choice mode alone.
    if (applet == m_Target.Get()) return;
    SGS_SceneInput& input = scene->Scene_GetInput();
    while (SGS_SceneInput::InputRouter* old = input.SceneInput_FindRouter(kSnapShotRouterName)) delete old;
    m_Target.Reference_Assign(applet);
    // By now the old router and the old target are gone, so null stops the forwarding and the
    // camera drags. The menu itself is not told and keeps its scene.
    if (!applet) return;
    SGS_Scene* target = applet->Applet_GetScene();
    input.SceneInput_AddRouter(new InputRouter(kSnapShotRouterName, target), 0);
    menu->SnapShot_SetScene(target);
    // The class name itself, not its parents'.
    const MOS_StringTemp name(applet->GetClass()->Class_GetName());
    // Only these two exact names give choice mode 1. An applet of a class derived from
    // SGX_ChatScene has its own name and gives 0.
    const bool chat = name.StringTemp_IsEqual(MOS_StringTemp(u"SGX_ChatScene")) ||
                      name.StringTemp_IsEqual(MOS_StringTemp(u"SGX_PresenceChat"));
    menu->SnapShot_SetChoiceMode(chat ? 1 : 0);
}

void SGX_SnapShot::SnapShot_ShowMenu(int32_t show, const Text& uploadTarget)
{
    SGS_SnapShot* menu = m_Menu.Get();
    if (!menu) return;
    if (show)
    {
        // The upload target is handed over before the menu opens, so the menu has it from the
        // start. Hiding ignores the argument.
        menu->SnapShot_SetUploadTarget(uploadTarget);
        menu->SnapShot_Open(0, 0);
        SnapShot_RaiseMenu();
        return;
    }
    menu->SnapShot_Hide(0.2f, 0.0f);
}

void SGX_SnapShot::SnapShot_ShowMenuWithImage(const Text& fileName)
{
    SGS_SnapShot* menu = m_Menu.Get();
    if (!menu) return;
    // The menu is opened and raised before the picture is loaded into it. No upload target is set
    // on this path.
    menu->SnapShot_Open(0, 0);
    SnapShot_RaiseMenu();
    menu->SnapShot_LoadPicture(MOS_FileName(fileName));
}

// The root applet's viewport shares the snapshot applet's order key and comes first once the user
// has clicked the main menu; the menu opened at the user's request goes in front of it (the
// keyboard focus stays where it is).
void SGX_SnapShot::SnapShot_RaiseMenu()
{
    if (SGS_Scene* scene = Applet_GetScene()) scene->Scene_SetViewportFocus(0);
}
