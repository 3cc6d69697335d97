// The room applet as the main menu sees it, against the room test server: its kind, room id,
// ready flag, the room command and the log lines that come back.
#include "applets/room/room_applet_world.h"

#include "windows/mainmenu/sgs_main_menu_applet.h"

using namespace roomapplet;

namespace
{
TEST_F(RoomAppletLogin, TheMainMenuReadsTheRoomsStateThroughItsView)
{
    SGS_MainMenuApplet* view = SGS_GetMainMenuApplet(m_Step);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->MainMenuApplet_GetKind(), SGS_MainMenuApplet::KIND_CHAT_SCENE);
    EXPECT_EQ(view->MainMenuApplet_IsRoomReady(), 0);
    EXPECT_TRUE(Enter().empty());
    ASSERT_TRUE(Synchronised());
    EXPECT_EQ(view->MainMenuApplet_GetRoomId(), 31);
    EXPECT_EQ(view->MainMenuApplet_IsRoomReady(), 1);
    EXPECT_EQ(view->MainMenuApplet_GetRoomSession(), m_Step->ChatScene_GetRoomSession());
    EXPECT_EQ(view->MainMenuApplet_GetScene(), m_Step->Applet_GetScene());
    EXPECT_EQ(view->MainMenuApplet_HasLogLines(), 0);
    // A line typed into the menu goes to the room and comes back into the log.
    view->MainMenuApplet_HandleCommand(SGS_MenuCommand::TALK_MESSAGE, SGX_ChatScene::Text(u"hello"));
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return view->MainMenuApplet_HasLogLines() == 1;
        }));
    EXPECT_EQ(Narrow(view->MainMenuApplet_RecallOwnLine(1)), "hello");
}
} // namespace
