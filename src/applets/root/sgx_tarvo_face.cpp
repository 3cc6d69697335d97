// The root applet's face editor: opened and closed by "ShowFaceEditor" on the own avatar, and after
// it hid itself the question for an avatar picture when the user has none.
#include "applets/root/sgx_tarvo.h"

#include "applets/sgx_applet_controller.h"
#include "applets/root/sgx_user.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/editors/face/sgs_face_editor.h"
#include "windows/sgs_message_box.h"

#include <string>

namespace
{
// Type passed to MessageBox_Start for the box "avatarimagenotset", which asks for an avatar
// picture.
constexpr int32_t kAvatarImageBoxType = 19;
} // namespace

// Returned by reference, so the caller clears the flag through it. The static lives as long as the
// process, so a new login does not set it back to 1.
int32_t& SGX_Tarvo::GetAvatarImageCheckPending()
{
    static int32_t pending = 1;
    return pending;
}

SGS_FaceEditor* SGX_Tarvo::Tarvo_GetFaceEditor() const
{
    return m_FaceEditor.Get();
}

// Acts as a toggle: m_FaceEditor decides between closing and opening. Without the own-avatar
// applet, the controller or a focused applet, the request neither opens nor closes anything.
void SGX_Tarvo::OnShowFaceEditorImplementation(const EVS_RecordT<>&)
{
    SGX_AppletController* applets = Applet_GetController();
    SGX_User* user = m_UserApplet.Get();
    if (!user || !applets || !applets->AppletController_GetFocusedApplet()) return;
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    if (SGS_FaceEditor* open = m_FaceEditor.Get())
    {
        // Disconnected before the deletion, so a MemberHidden fired while the editor goes cannot
        // reach OnFaceEditorHiddenImplementation. Closing this way therefore asks no question and
        // leaves the pending flag as it was.
        m_Handlers[TH_FACE_EDITOR_HIDDEN].Handler_DisconnectAll();
        m_FaceEditor.Reference_Assign(nullptr);
        Tarvo_DeleteNode(open);
        if (ui) ui->FireIntegerEvent(MOS_StringTemp(u"FaceEditorShowHide"), 0);
        return;
    }
    SGS_Scene* scene = Applet_GetScene();
    SGS_FaceEditor* editor = scene ? scene->CreateMember<SGS_FaceEditor>(MOS_StringTemp(u"0"), nullptr, 0) : nullptr;
    if (!editor) return;
    m_FaceEditor.Reference_Assign(editor);
    // Stays null without a logged-in user or a scene of the avatar applet, and the editor is then
    // started with null. The member is looked up by the decimal user id, so user 57 is the
    // SGS_User named "57".
    SGS_Member* avatar = nullptr;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    if (SGS_Scene* userScene = user->Applet_GetScene(); userScene && own)
        avatar = userScene->Scene_FindMember(MOS_StringTemp(u"SGS_User"),
                                             MOS_StringTemp(Text(std::to_string(own->m_UserId).c_str())));
    editor->FaceEditor_Start(avatar);
    if (ui) ui->FireIntegerEvent(MOS_StringTemp(u"FaceEditorShowHide"), 1);
    // Connected only after the start, so a hide during FaceEditor_Start is not taken for the
    // user's close.
    Connect(TH_FACE_EDITOR_HIDDEN, static_cast<SGS_Member*>(editor), editor->MemberHidden,
            &SGX_Tarvo::OnFaceEditorHiddenImplementation);
    if (ui) ui->HideWebBrowser.Event_Fire();
}

void SGX_Tarvo::OnFaceEditorHiddenImplementation(const EVS_RecordT<>&)
{
    m_Handlers[TH_FACE_EDITOR_HIDDEN].Handler_DisconnectAll();
    m_FaceEditor.Reference_Assign(nullptr);
    DAB_Node* node = SGS_SceneHost::SceneHost_Options();
    const int32_t newUser =
        RTTI_IsKindOf(node, SGD_Options::GetStaticClass()) ? static_cast<SGD_Options*>(node)->Options_IsNewUser() : 0;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    SGS_Scene* scene = Applet_GetScene();
    // Only a new user's first close in the run is let off: with pending 1 and newUser 1 no box
    // appears, and at the next close pending is 0 and it does. Other users without a picture are
    // asked at the first close already.
    if (!(GetAvatarImageCheckPending() == 1 && newUser) && own && own->m_ImageURL.StringMemory_IsEmpty() && scene)
    {
        // A box left from an earlier close goes first, so that one question at most is open under
        // this name.
        Tarvo_DeleteNode(scene->FindMember<SGS_MessageBox>(MOS_StringTemp(u"avatarimagenotset")));
        SGS_MessageBox* box = scene->CreateMember<SGS_MessageBox>(MOS_StringTemp(u"avatarimagenotset"), nullptr, 1);
        m_AvatarImageBox.Reference_Assign(box);
        if (box)
        {
            box->MessageBox_Start(PIG_Point{0, 0}, 1, kAvatarImageBoxType, nullptr);
            box->Menu_BringToFront(0, 0);
            Connect(TH_SELECTED_AVATAR_IMAGE_NOT_SET, box, box->Selected,
                    &SGX_Tarvo::OnSelectedAvatarImageNotSetImplementation);
        }
    }
    // Cleared whether or not a box was shown, because the exemption covers a single close.
    GetAvatarImageCheckPending() = 0;
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->FireIntegerEvent(MOS_StringTemp(u"FaceEditorShowHide"), 0);
}

void SGX_Tarvo::OnSelectedAvatarImageNotSetImplementation(const EVS_RecordT<int32_t>& record)
{
    m_Handlers[TH_SELECTED_AVATAR_IMAGE_NOT_SET].Handler_DisconnectAll();
    // The pointer is taken before the reference is cleared, since the deletion below still needs
    // it. The answer itself is not interpreted here but handed on to Applet_OfferSnapshotMenu.
    SGS_MessageBox* box = m_AvatarImageBox.Get();
    m_AvatarImageBox.Reference_Assign(nullptr);
    Tarvo_DeleteNode(box);
    Applet_OfferSnapshotMenu(record.Arg<0>(), u"user");
}
