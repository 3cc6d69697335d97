// The root applet's face editor: the toggle on "ShowFaceEditor", the announcements and the question
// for an avatar picture after the editor hid itself.
#include "applets/presence_chat_world.h"

#include "applets/root/sgx_tarvo.h"
#include "applets/root/sgx_user.h"
#include "applets/service/sgx_snap_shot.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "ui/observers/sgi_interface_controller.h"
#include "windows/editors/face/sgs_face_editor.h"
#include "windows/editors/snapshot/sgs_snap_shot.h"
#include "windows/sgs_message_box.h"
#include "support/scene_host_stand_ins.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
// Records two announcements of the interface controller as text lines, so a test can compare what
// was announced and in which order. The fixture connects the handlers in SetUp, and a test then
// fires ShowFaceEditor or the editor's MemberHidden, pumps, and takes the recorded lines. Taking
// also empties the list, so an expectation covers what came since the previous Take. The tests
// pair these lines with the editor, the message box and the pending flag of the avatar picture
// check.
struct FaceEvents : RTTI_Node
{
    void OnShowHide(const EVS_RecordT<int32_t>& r) { lines.push_back("showhide " + std::to_string(r.Arg<0>())); }
    void OnHideWeb(const EVS_RecordT<>&) { lines.push_back("hideweb"); }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
    EVS_HandlerTemplate<FaceEvents> handlers[2];
};

// Keeps the interface controller and the scene at hand and looks members up by name, so a test
// sees what the scene holds at that moment instead of a stored pointer.
class RootFaceEditor : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function; the wrapper stops
        // this one too.
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        m_Ui = SGI_GetInterfaceController();
        ASSERT_NE(m_Ui, nullptr);
        m_Root->OnLoginCompletedPRCImplementation(EVS_RecordT<>{});
        m_Scene = m_Root->Applet_GetScene();
        ASSERT_NE(m_Scene, nullptr);
        EVS_Connect(m_Ui->FaceEditorShowHide, m_Ui, &m_Events, m_Events.handlers[0], &FaceEvents::OnShowHide);
        EVS_Connect(m_Ui->HideWebBrowser, m_Ui, &m_Events, m_Events.handlers[1], &FaceEvents::OnHideWeb);
        // The flag is reached through the class and not through an instance, so a 0 left by one
        // test could carry over. Each test therefore starts from 1.
        SGX_Tarvo::GetAvatarImageCheckPending() = 1;
    }
    void TearDown() override
    {
        // Disconnected before the base teardown, so events fired while the world goes down no
        // longer reach the recorder.
        for (auto& h : m_Events.handlers) h.Handler_DisconnectAll();
        PresenceChatWorld::TearDown();
    }
    // Fires the applet's own focus event and asserts that the applet controller followed. Callers
    // wrap it because its assertions leave only this function.
    void Focus()
    {
        SGX_User* user = m_Root->m_UserApplet.Get();
        ASSERT_NE(user, nullptr);
        user->UserInputFocusSet.Event_Fire();
        ASSERT_EQ(m_Applets->AppletController_GetFocusedApplet(), user);
    }
    SGS_FaceEditor* Editor() { return m_Scene->FindMember<SGS_FaceEditor>(u"0"); }
    SGS_MessageBox* ImageBox() { return m_Scene->FindMember<SGS_MessageBox>(u"avatarimagenotset"); }
    // The editor hides itself: the root applet's check runs.
    void EditorHides()
    {
        SGS_FaceEditor* editor = Editor();
        ASSERT_NE(editor, nullptr);
        editor->MemberHidden.Event_Fire();
        Pump();
    }

    SGI_InterfaceController* m_Ui = nullptr;
    SGS_Scene* m_Scene = nullptr;
    FaceEvents m_Events;
};
} // namespace

TEST_F(RootFaceEditor, ShowFaceEditorTogglesTheEditorWhenTheOwnAvatarAppletExists)
{
    ASSERT_NO_FATAL_FAILURE(Focus());
    // Without the own-avatar applet nothing opens.
    SGX_User* user = m_Root->m_UserApplet.Get();
    // Only the root applet's reference is emptied; the raw pointer kept above is used to put it
    // back.
    m_Root->m_UserApplet.Reference_Assign(nullptr);
    m_Ui->ShowFaceEditor.Event_Fire();
    Pump();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(m_Events.Take().empty());
    m_Root->m_UserApplet.Reference_Assign(user);

    m_Ui->ShowFaceEditor.Event_Fire();
    Pump();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(m_Root->Tarvo_GetFaceEditor(), Editor());
    // The order counts: the editor is announced first, then the web browser is hidden. Closing
    // below announces only "showhide 0".
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"showhide 1", "hideweb"}));

    // Again: deleted at once, no question.
    m_Ui->ShowFaceEditor.Event_Fire();
    Pump();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(m_Root->Tarvo_GetFaceEditor(), nullptr);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"showhide 0"}));
    EXPECT_EQ(ImageBox(), nullptr);
}

TEST_F(RootFaceEditor, AUserWithoutPictureIsAskedAfterTheEditorHidItself)
{
    ASSERT_NO_FATAL_FAILURE(Focus());
    SGD_User* own = m_Presence->Presence_GetUser();
    struct Row
    {
        const char* what;
        const char16_t* picture;
        bool asked;
    };
    // The row that asks comes last, so its box is still open for the steps after the loop.
    const Row rows[] = {{"with a picture", u"me.jpg", false}, {"without", u"", true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        own->m_ImageURL = SGX_Tarvo::Text(row.picture);
        m_Ui->ShowFaceEditor.Event_Fire();
        Pump();
        // Drops the lines of the opening, leaving only those of the hiding for the comparison.
        m_Events.Take();
        ASSERT_NO_FATAL_FAILURE(EditorHides());
        EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"showhide 0"}));
        EXPECT_EQ(m_Root->Tarvo_GetFaceEditor(), nullptr);
        EXPECT_EQ(ImageBox() != nullptr, row.asked);
        // The test does not raise the flag again between the rows, and the second row is asked all
        // the same.
        EXPECT_EQ(SGX_Tarvo::GetAvatarImageCheckPending(), 0);
    }
    SGS_MessageBox* box = ImageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->MessageBox_GetObserver().MessageBoxObserver_GetType(), 19);
    // Button 0 opens the snapshot menu for the avatar picture.
    SGX_SnapShot* snapShot = m_Root->m_SnapShotApplet.Get();
    ASSERT_NE(snapShot, nullptr);
    box->Selected.Event_Fire(0);
    Pump();
    EXPECT_EQ(ImageBox(), nullptr);
    ASSERT_NE(snapShot->SnapShot_GetMenu(), nullptr);
    EXPECT_EQ(snapShot->SnapShot_GetMenu()->SnapShot_IsShown(), 1);
    EXPECT_EQ(Narrow(std::u16string_view(snapShot->SnapShot_GetMenu()->SnapShot_GetUploadTarget().StringMemory_GetText())),
              "user");
}

TEST_F(RootFaceEditor, ANewUserIsNotAskedAtTheFirstCloseOnlyAtLaterOnes)
{
    ASSERT_NO_FATAL_FAILURE(Focus());
    SGD_Options* options = Make<SGD_Options>(u"data.template.options", u"options");
    ASSERT_NE(options, nullptr);
    options->Options_SetNewUser(1);
    // The scene host is shared, and the replacement captures a local pointer, so the previous
    // provider is kept and put back at the end.
    const std::function<DAB_Node*()> before = TST_GetSceneHost().options;
    TST_GetSceneHost().options = [options] { return options; };
    m_Presence->Presence_GetUser()->m_ImageURL = SGX_Tarvo::Text(u"");
    // The first close of a new user's editor asks nothing; every later one asks.
    for (const bool asked : {false, true, true})
    {
        SCOPED_TRACE(asked ? "later close" : "first close");
        // Only the third pass finds a box here, the one the second close opened. Button 1
        // dismisses it; otherwise the old box would pass for a new question.
        if (SGS_MessageBox* box = ImageBox())
        {
            box->Selected.Event_Fire(1);
            Pump();
        }
        ASSERT_EQ(ImageBox(), nullptr);
        m_Ui->ShowFaceEditor.Event_Fire();
        Pump();
        ASSERT_NO_FATAL_FAILURE(EditorHides());
        EXPECT_EQ(ImageBox() != nullptr, asked);
        // The check counts as done even after the first close, which showed no box.
        EXPECT_EQ(SGX_Tarvo::GetAvatarImageCheckPending(), 0);
    }
    TST_GetSceneHost().options = before;
}
