// The own-avatar applet's clicks: the own nick page, the avatar menu at the mouse, picks and the
// deactivation closing it, the menu's stop-animation request, and a start without visual data.
#include "applets/presence_chat_world.h"

#include "applets/root/sgx_user.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "support/interface_event_log.h"
#include "ui/usi_node_menu.h"
#include "windows/sgs_avatar_menu.h"

namespace
{
// Drives the own-avatar applet by firing its scene's select and pick events directly, without real
// mouse input, and reads the outcome from the interface event log and the applet's menu pointer.
// The pointers are borrowed from the world and not deleted here.
class OwnAvatarClicks : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        // The log is connected before the applet is created, so events fired during its start are
        // recorded as well.
        m_UiLog.InterfaceEventLog_Watch(m_Ui);
        m_User = m_Applets->AppletController_GetOrCreate<SGX_User>(u"0");
        ASSERT_NE(m_User, nullptr);
        // Must come before the avatar is read: the start can leave it null, as the last test shows
        // for a user without visual data.
        m_User->User_Start();
        m_Scene = m_User->Applet_GetScene();
        m_Avatar = m_User->User_GetAvatar();
        ASSERT_NE(m_Scene, nullptr);
        ASSERT_NE(m_Avatar, nullptr);
    }

    // The button is a plain integer so that the tests can also send values the applet has to
    // ignore, such as 0 and 3.
    void Select(SGS_Member* member, int32_t button, SGS_Member::STATE_TRANSITION transition = SGS_Member::ST_ENTERED)
    {
        m_Scene->MemberSelected.Event_Fire(member, transition, static_cast<SGS_ScenePick::BUTTON_TYPE>(button));
    }
    void Pick(SGS_Member* member, SGS_Member::STATE_TRANSITION transition)
    {
        m_Scene->MemberPicked.Event_Fire(member, transition, SGS_ScenePick::BT_LEFT);
    }
    void Pointer(float x, float y)
    {
        m_Scene->Scene_GetPick().ScenePick_Move(MAT_Vector2{x, y}, MAT_Vector2{0.0f, 0.0f});
    }
    // The screen pixel the menu was asked to go to.
    static MAT_Vector2 At(SGS_Menu* menu)
    {
        // Reads the requested targets and not the current values, so the result does not depend on
        // how far the menu has moved. The conversion to pixels makes it comparable with what
        // Pointer was given.
        return DOB_Screen::Screen_GetInstance()->Screen_RelativeToPixel(
            MAT_Vector2{menu->Menu_GetChannel(SGS_Menu::CHANNEL_X).Channel_GetRequestedTarget(),
                        menu->Menu_GetChannel(SGS_Menu::CHANNEL_Y).Channel_GetRequestedTarget()});
    }
    // The menu opened by a right click on the own avatar, after the frame that deletes the one before.
    SGS_AvatarMenu* OpenMenu()
    {
        Select(m_Avatar, 2);
        Frame();
        return m_User->User_GetAvatarMenu();
    }
    // Several tests call this and drop the result, to start the next check from an empty log.
    std::vector<std::string> Fired() { return m_UiLog.InterfaceEventLog_Take(); }

    InterfaceEventLog m_UiLog;
    SGX_User* m_User = nullptr;
    SGS_Scene* m_Scene = nullptr;
    SGS_User* m_Avatar = nullptr;
};
} // namespace

TEST_F(OwnAvatarClicks, TheOwnAvatarStartsTurnedToFaceTheViewer)
{
    // A heading of pi and one of minus pi are the same direction, so the sign is dropped before
    // comparing.
    EXPECT_NEAR(std::fabs(Heading(m_Avatar)), MAT_kPi, 1e-4f);
}

TEST_F(OwnAvatarClicks, OnlyClicksOfButtonOneOrTwoOnTheOwnAvatarAreHandled)
{
    // Another visual of the scene is no click on the own avatar.
    SGS_User* other = m_Scene->CreateMember<SGS_User>(MOS_StringTemp(u"5"), nullptr, 0);
    ASSERT_NE(other, nullptr);
    struct Row
    {
        SGS_Member* member;
        int32_t button;
        SGS_Member::STATE_TRANSITION transition;
        std::vector<std::string> fired;
        bool menu;
    };
    // The one row that opens a menu has to stay last: the rows before it expect none, and there is
    // no clean-up between rows. ST_REPEATED counts as a click just like ST_ENTERED.
    const Row rows[] = {
        {m_Avatar, 1, SGS_Member::ST_ENTERED, {"ShowNickPage me"}, false},
        {m_Avatar, 1, SGS_Member::ST_REPEATED, {"ShowNickPage me"}, false},
        {m_Avatar, 1, SGS_Member::ST_LEFT, {}, false},
        {m_Avatar, 1, SGS_Member::ST_NONE, {}, false},
        {m_Avatar, 0, SGS_Member::ST_ENTERED, {}, false},
        {m_Avatar, 3, SGS_Member::ST_ENTERED, {}, false},
        {m_Avatar, 2, SGS_Member::ST_LEFT, {}, false},
        {other, 1, SGS_Member::ST_ENTERED, {}, false},
        {other, 2, SGS_Member::ST_ENTERED, {}, false},
        {m_Avatar, 2, SGS_Member::ST_REPEATED, {}, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.button) + " " + std::to_string(row.transition) +
                     (row.member == m_Avatar ? " own" : " other"));
        Fired();
        Select(row.member, row.button, row.transition);
        // Checked with no frame in between, so the handler has to act while the event is being
        // fired.
        EXPECT_EQ(Fired(), row.fired);
        EXPECT_EQ(m_User->User_GetAvatarMenu() != nullptr, row.menu);
    }
}

TEST_F(OwnAvatarClicks, ButtonTwoOpensTheRootsAvatarMenuAtTheMouseAndASecondClickReplacesIt)
{
    Pointer(140.0f, 90.0f);
    SGS_AvatarMenu* first = OpenMenu();
    ASSERT_NE(first, nullptr);
    // The applet handles the click in its own scene, but the menu is made in the root applet's
    // scene and is also the root's current context menu.
    EXPECT_EQ(first->Member_GetScene(), m_Root->Applet_GetScene());
    EXPECT_EQ(m_Root->Tarvo_GetCurrentContextMenu(), first);
    // One handler: the applet connects once to each menu. The second menu is checked for the same
    // count below.
    EXPECT_EQ(first->StopAnimation.Event_GetHandlerCount(), 1);
    EXPECT_NEAR(At(first).x, 140.0f, 0.01f);
    EXPECT_NEAR(At(first).y, 90.0f, 0.01f);
    // Here no file goes anywhere: both send-file entries are hidden.
    for (const char16_t* item : {u"SendFile", u"SendFileAll"})
    {
        ASSERT_NE(first->ContextMenu_FindItem(item), nullptr);
        EXPECT_EQ(first->ContextMenu_FindItem(item)->IsHidden(), 1);
    }

    // The reference turns null when its object is deleted. A plain pointer would keep its value
    // and could not show the deletion.
    RTTI_Reference<SGS_AvatarMenu> old;
    old.Reference_Assign(first);
    Pointer(300.0f, 200.0f);
    SGS_AvatarMenu* second = OpenMenu();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(old.Get(), nullptr) << "the first menu is deleted";
    EXPECT_EQ(m_Root->Tarvo_GetCurrentContextMenu(), second);
    EXPECT_EQ(second->StopAnimation.Event_GetHandlerCount(), 1);
    EXPECT_NEAR(At(second).x, 300.0f, 0.01f);
    EXPECT_NEAR(At(second).y, 200.0f, 0.01f);

    // Button 1 closes the menu and opens the nick page.
    Fired();
    // The same reference now watches the second menu.
    old.Reference_Assign(second);
    Select(m_Avatar, 1);
    // Closing clears the applet's pointer, but the object is deleted in the next frame, so the
    // check of old has to come after it.
    Frame();
    EXPECT_EQ(old.Get(), nullptr);
    EXPECT_EQ(m_User->User_GetAvatarMenu(), nullptr);
    EXPECT_EQ(Fired(), (std::vector<std::string>{"ShowNickPage me"}));
}

TEST_F(OwnAvatarClicks, APickEnteringAnyMemberAndTheDeactivationCloseTheMenu)
{
    RTTI_Reference<SGS_AvatarMenu> menu;
    menu.Reference_Assign(OpenMenu());
    ASSERT_NE(menu.Get(), nullptr);
    // Leaving or repeating keeps it; entering anything in the scene closes it.
    Pick(m_Avatar, SGS_Member::ST_LEFT);
    Pick(m_Avatar, SGS_Member::ST_REPEATED);
    // Gives a pending deletion the chance to happen; without the frame, a menu wrongly closed
    // could still look alive.
    Frame();
    EXPECT_EQ(m_User->User_GetAvatarMenu(), menu.Get());
    ASSERT_NE(menu.Get(), nullptr);
    // The member is null here: the transition alone closes the menu, whatever was picked.
    Pick(nullptr, SGS_Member::ST_ENTERED);
    Frame();
    EXPECT_EQ(menu.Get(), nullptr);
    EXPECT_EQ(m_User->User_GetAvatarMenu(), nullptr);

    // Deactivated with its menu open, the applet closes the menu and its scene goes inactive.
    menu.Reference_Assign(OpenMenu());
    ASSERT_NE(menu.Get(), nullptr);
    // Set by hand, so that the cleared flag checked below is known to come from the deactivation.
    m_Scene->Scene_SetActive(1);
    m_User->Applet_Deactivate();
    Frame();
    EXPECT_EQ(menu.Get(), nullptr);
    EXPECT_EQ(m_User->User_GetAvatarMenu(), nullptr);
    EXPECT_EQ(m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_ACTIVE, 0u);
    // Nothing open: the deactivation only hides.
    m_User->Applet_Deactivate();
    EXPECT_EQ(m_Root->Tarvo_GetCurrentContextMenu(), nullptr);
}

TEST_F(OwnAvatarClicks, TheMenusStopAnimationSendsTheIdleStateAgainAndAClosedMenuNoLonger)
{
    SGS_BehaviorManager* manager = m_Avatar->Visual_GetBehaviorManager();
    ASSERT_NE(manager, nullptr);
    RTTI_Reference<SGS_AvatarMenu> menu;
    menu.Reference_Assign(OpenMenu());
    ASSERT_NE(menu.Get(), nullptr);
    // Taken as the base, since the avatar may already have behaviors queued. No frame runs before
    // the comparison, so nothing can be taken off the queue in the meantime.
    const int32_t queued = manager->BehaviorManager_GetQueueLength();
    menu.Get()->StopAnimation.Event_Fire();
    EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), queued + 1);

    // A menu closed but not yet deleted reaches the avatar no more.
    SGS_AvatarMenu* closed = menu.Get();
    Pick(nullptr, SGS_Member::ST_ENTERED);
    closed->StopAnimation.Event_Fire();
    EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), queued + 1);
}

TEST_F(OwnAvatarClicks, WithoutVisualDataTheAppletWarnsAndStaysWithoutAvatarOrClicks)
{
    SGD_User* own = m_Presence->Presence_GetUser();
    // No visual data exists for user 99. The id is set before the start, which looks the data up,
    // and put back to 17 right after it.
    own->m_UserId = 99;
    m_Log.Clear();
    // A new name is needed: "0" is taken by the applet from SetUp, which this call would return,
    // already started.
    SGX_User* bare = m_Applets->AppletController_GetOrCreate<SGX_User>(u"1");
    ASSERT_NE(bare, nullptr);
    bare->User_Start();
    own->m_UserId = 17;
    EXPECT_TRUE(m_Log.Has("avatar visual data not found"));
    EXPECT_EQ(bare->User_GetAvatar(), nullptr);
    SGS_Scene* scene = bare->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    Fired();
    // The member sent is the avatar of the other applet. Without an avatar of its own, this one
    // must neither fire an event nor open a menu for it.
    scene->MemberSelected.Event_Fire(m_Avatar, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_RIGHT);
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(bare->User_GetAvatarMenu(), nullptr);
}
