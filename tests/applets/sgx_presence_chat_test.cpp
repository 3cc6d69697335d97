// The private chat applet with the real presence client on the presence test server: its start
// and the root applet's opening on ObserveUserStart, the chat session and the participant states
// among several private chats, the avatars' placements for the display, and the way from a line
// typed to the buddy's pushed answer, a smiley, a pair animation, a dropped link and a poke, and
// back to the buddy standing alone or the chat closed on quit.
#include "applets/presence_chat_world.h"
#include "windows/mainmenu/sgs_tarvo.h"

#include "asset/kinds/sga_poke.h"
#include "presence/sgd_poke.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_list_records.h"
#include "scene/sgs_renderer.h"
#include "ui/observers/aui_chat_scene_observer.h"
#include "support/scene_host_stand_ins.h"

namespace
{
constexpr float kTolerance = 1e-4f;

class PresenceChat : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        // The root applet listens to the presence client from its login completion on; the login
        // here went past it, so its completion runs by hand.
        m_Root->OnLoginCompletedPRCImplementation(EVS_RecordT<>{});
        m_Renderer = Root()->FindNode<SGS_Renderer>(u"scene.renderer");
        ASSERT_NE(m_Renderer, nullptr);
        TST_GetSceneHost().renderer = [this] { return m_Renderer; };
    }
    void Watch(SGX_PresenceChat* chat, const std::string& name)
    {
        m_Trace.Watch(chat->ChatSessionStarted, chat, name + " started");
        m_Trace.Watch(chat->ChatSessionStopped, chat, name + " stopped");
        m_Trace.Watch(chat->SceneInputFocusSet, chat, name + " focus");
    }
    // Pumps until the server stored a line to buddy 5 whose chat data holds both parts.
    bool SentToBuddy(const std::string& part, const std::string& other = std::string())
    {
        return Until(
            [&]
            {
                for (const prototest::ApiCall& call : m_Server->apiCalls())
                {
                    if (call.name != "chat_presence_send" || call.body.value("toid", 0) != 5) continue;
                    const std::string data = call.body.value("data", std::string());
                    if (data.find(part) != std::string::npos && data.find(other) != std::string::npos) return true;
                }
                return false;
            });
    }
    static std::string NameOf(const DAB_Node* node) { return node ? Narrow(node->Node_GetName()) : "none"; }
    static void ExpectAngle(float actual, float expected)
    {
        const float d = std::remainder(actual - expected, 2.0f * float(M_PI));
        EXPECT_NEAR(d, 0.0f, 1e-3f) << actual << " vs " << expected;
    }

    SGS_Renderer* m_Renderer = nullptr;
};
} // namespace

TEST_F(PresenceChat, StartNamesAvatarsAndOverlayByTheIdsAndRefusesASecondStart)
{
    SGX_PresenceChat* chat = Start(5, 1);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(Key(chat), "5-17");
    EXPECT_EQ(chat->Applet_GetType(), 3);
    EXPECT_EQ(chat->PresenceChat_GetBuddyId(), 5);
    EXPECT_EQ(chat->PresenceChat_GetPartnerId(), 5);
    EXPECT_EQ(NameOf(chat->PresenceChat_GetBuddyAvatar()), "user-5");
    EXPECT_EQ(NameOf(chat->PresenceChat_GetOwnAvatar()), "user-17");
    EXPECT_EQ(chat->PresenceChat_GetBuddyAvatar()->User_GetUserId(), 5);
    EXPECT_EQ(chat->PresenceChat_GetOwnAvatar()->User_GetUserId(), 17);
    SGS_ChatScene* overlay = chat->PresenceChat_GetChatOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(NameOf(overlay), "chatscene-5");
    EXPECT_EQ(Narrow(overlay->m_PeerName), "Bob");
    ASSERT_NE(overlay->ChatScene_GetChat(), nullptr);
    EXPECT_EQ(NameOf(overlay->ChatScene_GetChat()), "5-17");
    EXPECT_EQ(chat->PresenceChat_GetFlags() & 0x7u, 0x7u);
    EXPECT_EQ(chat->PresenceChat_GetParticipantState(), 0);
    EXPECT_EQ(chat->Applet_IsChat(), 1);
    EXPECT_EQ(chat->Applet_GetMainVisual(), chat->PresenceChat_GetOwnAvatar());
    EXPECT_EQ(chat->PresenceChat_HasMessages(), 0);
    // The scene services find the partner through the applet of the scene.
    EXPECT_EQ(m_Applets->AppletController_GetAppletByScene(chat->Applet_GetScene()), chat);
    // The chat was marked read at the server.
    EXPECT_TRUE(Called("chat_mark_read"));

    chat->PresenceChat_Start(5, 1, nullptr);
    EXPECT_TRUE(m_Log.Has("presencechat already started before. _BuddyId = 5"));
    EXPECT_FALSE(chat->Applet_IsBeingDeleted());

    const GEO_Box box = chat->Applet_GetShadowBox();
    EXPECT_EQ(box.minimum.x, -3.0f);
    EXPECT_EQ(box.minimum.y, -2.0f);
    EXPECT_EQ(box.maximum.x, 3.0f);
    EXPECT_EQ(box.maximum.y, 2.0f);
}

TEST_F(PresenceChat, AStartWithoutItsDataLogsAndDeletesTheApplet)
{
    // A buddy outside the roster.
    EXPECT_EQ(Start(9, 1), nullptr);
    EXPECT_TRUE(m_Log.Has("buddy data not found"));
    // The own avatar's data missing.
    DAB_Node* visual = m_Presence->Presence_GetAvatarVisual(17);
    ASSERT_NE(visual, nullptr);
    Factory()->Factory_DeleteNode(&visual, 0, 1);
    EXPECT_EQ(Start(5, 1), nullptr);
    EXPECT_TRUE(m_Log.Has("user avatar data not found"));
    Frame();
    EXPECT_EQ(Chat(9), nullptr);
    EXPECT_EQ(Chat(5), nullptr);
}

TEST_F(PresenceChat, AStartWaitsForTheBuddysVisualAndIgnoresOtherUsers)
{
    SGX_PresenceChat* chat = Start(6, 1);
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(Sent("visi"));
    EXPECT_EQ(chat->PresenceChat_GetBuddyAvatar(), nullptr);
    m_Presence->UserVisualChanged.Event_Fire(8);
    EXPECT_EQ(chat->PresenceChat_GetBuddyAvatar(), nullptr);
    Server({"visu id=6 atn=body-b slots= face=f2"});
    ASSERT_TRUE(Until([&] { return chat->PresenceChat_GetBuddyAvatar() != nullptr; }));
    EXPECT_EQ(NameOf(chat->PresenceChat_GetBuddyAvatar()), "user-6");
    EXPECT_EQ(chat->PresenceChat_GetFlags() & 0x1u, 0x1u);
    // A later visual change of the buddy starts nothing twice.
    m_Presence->UserVisualChanged.Event_Fire(6);
    EXPECT_FALSE(m_Log.Has("already started"));
}

TEST_F(PresenceChat, TheRootAppletOpensAChatOnObservationAndReopensIt)
{
    Server({"obss2 id=5 rc=ok"});
    ASSERT_TRUE(Until([&] { return Chat(5) != nullptr; }));
    SGX_PresenceChat* chat = Chat(5);
    EXPECT_EQ(chat->PresenceChat_GetFlags() & 0x5u, 0x5u); // close-on-quit, session
    EXPECT_EQ(m_Root->Tarvo_GetCurrentApplet(), chat);
    const int32_t applets = m_Applets->AppletController_GetNumOfApplets();

    // Closed, then observed again: the same applet reopens its session.
    chat->PresenceChat_StopChatSession();
    EXPECT_EQ(chat->PresenceChat_GetChatOverlay(), nullptr);
    Watch(chat, "5");
    m_Presence->ObserveUserStart.Event_Fire(5);
    EXPECT_EQ(Chat(5), chat);
    EXPECT_EQ(m_Applets->AppletController_GetNumOfApplets(), applets);
    EXPECT_NE(chat->PresenceChat_GetChatOverlay(), nullptr);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"5 focus", "5 started 5"}));

    // A user outside the roster opens nothing; asked for directly, the root applet says why.
    m_Presence->ObserveUserStart.Event_Fire(9);
    EXPECT_FALSE(m_Log.Has("buddy data not found"));
    EXPECT_EQ(Chat(9), nullptr);
    EXPECT_EQ(m_Root->Tarvo_CreatePresenceChat(9, 1, nullptr), nullptr);
    EXPECT_TRUE(m_Log.Has("SGX_Tarvo::Tarvo_CreatePresenceChat"));
    EXPECT_TRUE(m_Log.Has("buddy data not found"));
    EXPECT_EQ(Chat(9), nullptr);
}

TEST_F(PresenceChat, ShowBuddyAvatarKeepsTheSetupUnlessItsChatIsActive)
{
    m_Root->Tarvo_ShowBuddyAvatar(5, W(R"({"receiver":true,"asset":"x"})"));
    EXPECT_TRUE(Sent("obss2"));
    // A second request of the user replaces the first.
    m_Root->Tarvo_ShowBuddyAvatar(5, W(R"({"receiver":1,"asset":"y"})"));
    EXPECT_EQ(Narrow(SGX_PresenceChat::PresenceChat_TakeSetupData(5)), R"({"receiver":1,"asset":"y"})");
    EXPECT_EQ(Narrow(SGX_PresenceChat::PresenceChat_TakeSetupData(5)), "");

    // While the buddy's chat is the active applet, the text is not stored again; the presence
    // client is asked all the same. Being only the current applet does not count.
    SGX_PresenceChat::PresenceChat_SetSetupData(5, W("{}"));
    SGX_PresenceChat::PresenceChat_SetSetupData(8, W("{\"a\":1}"));
    m_Root->Tarvo_ApplyCurrentApplet(Start(5, 1), 1);
    m_Root->Tarvo_GetActiveApplet()->ActiveApplet_ShowPresenceChat(5, 0, 0, nullptr);
    const size_t before = m_Server->lines().size();
    m_Root->Tarvo_ShowBuddyAvatar(5, W("{\"b\":2}"));
    EXPECT_TRUE(Until([&] { return m_Server->lines().size() > before && m_Server->lines().back().command == "obss2"; }));
    EXPECT_EQ(Narrow(SGX_PresenceChat::PresenceChat_TakeSetupData(5)), "{}");
    m_Root->Tarvo_GetActiveApplet()->ActiveApplet_ShowPresenceChat(8, 0, 0, nullptr);
    m_Root->Tarvo_ShowBuddyAvatar(5, W("{\"b\":3}"));
    EXPECT_EQ(Narrow(SGX_PresenceChat::PresenceChat_TakeSetupData(5)), "{\"b\":3}");
    // An empty text stores nothing; other users' requests stay.
    SGX_PresenceChat::PresenceChat_SetSetupData(6, W(""));
    EXPECT_EQ(Narrow(SGX_PresenceChat::PresenceChat_TakeSetupData(6)), "");
    EXPECT_EQ(Narrow(SGX_PresenceChat::PresenceChat_TakeSetupData(8)), "{\"a\":1}");
}

TEST_F(PresenceChat, SessionsAndParticipantStatesFollowTheFocus)
{
    // Without the close-on-quit flag and without an active chat the chat starts closed.
    SGX_PresenceChat* bob = Start(5, 0);
    ASSERT_NE(bob, nullptr);
    Watch(bob, "5");
    EXPECT_EQ(bob->PresenceChat_GetParticipantState(), 2);
    EXPECT_EQ(bob->PresenceChat_GetChatOverlay(), nullptr);
    EXPECT_EQ(bob->Applet_IsChat(), 0);
    // A closed chat stays closed on focus and on a request for the inactive state.
    bob->Applet_GetScene()->UserInputFocusSet.Event_Fire();
    bob->PresenceChat_SetParticipantState(1);
    EXPECT_EQ(bob->PresenceChat_GetParticipantState(), 2);

    // A double click anywhere opens the session; a second one only logs.
    bob->Applet_GetScene()->MouseDoubleClicked.Event_Fire(SGS_ScenePick::BUTTON_TYPE(2),
                                                          MAT_Vector2{3.0f, 4.0f});
    EXPECT_EQ(bob->PresenceChat_GetParticipantState(), 0);
    EXPECT_NE(bob->PresenceChat_GetChatOverlay(), nullptr);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"5 focus", "5 started 5"}));
    bob->Applet_GetScene()->MouseDoubleClicked.Event_Fire(SGS_ScenePick::BUTTON_TYPE(1),
                                                          MAT_Vector2{0.0f, 0.0f});
    EXPECT_TRUE(m_Log.Has("session already running."));

    // With the active chat of the key, a new applet starts its session at once.
    m_Chats->ChatController_CreateChatFromKey(W("8-17"));
    SGX_PresenceChat* dan = Start(8, 0);
    ASSERT_NE(dan, nullptr);
    Watch(dan, "8");
    EXPECT_EQ(dan->PresenceChat_GetParticipantState(), 0);
    EXPECT_EQ(bob->PresenceChat_GetParticipantState(), 1);
    SGX_PresenceChat* closed = Start(6, 0);
    Server({"visu id=6 atn=body-b slots= face=f2"});
    ASSERT_TRUE(Until([&] { return closed->PresenceChat_GetParticipantState() == 2; }));
    m_Trace.Take();

    // Focus among the two running chats; the closed third stays closed.
    bob->Applet_GetScene()->UserInputFocusSet.Event_Fire();
    EXPECT_EQ(bob->PresenceChat_GetParticipantState(), 0);
    EXPECT_EQ(dan->PresenceChat_GetParticipantState(), 1);
    EXPECT_EQ(closed->PresenceChat_GetParticipantState(), 2);
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"5 focus"});
    bob->Applet_GetScene()->UserInputFocusLost.Event_Fire();
    EXPECT_EQ(bob->PresenceChat_GetParticipantState(), 1);
    dan->Applet_GetScene()->UserInputFocusSet.Event_Fire();
    EXPECT_EQ(dan->PresenceChat_GetParticipantState(), 0);
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"8 focus"});

    // A running session marks both avatars; stopping it clears the marks.
    SGS_User* own = bob->PresenceChat_GetOwnAvatar();
    SGS_User* buddy = bob->PresenceChat_GetBuddyAvatar();
    EXPECT_NE(own->User_GetUserFlags() & SGS_User::UF_IN_CHAT, 0u);
    EXPECT_NE(buddy->User_GetUserFlags() & SGS_User::UF_IN_CHAT, 0u);
    bob->PresenceChat_StopChatSession();
    EXPECT_EQ(own->User_GetUserFlags() & SGS_User::UF_IN_CHAT, 0u);
    EXPECT_EQ(buddy->User_GetUserFlags() & SGS_User::UF_IN_CHAT, 0u);
    EXPECT_EQ(bob->PresenceChat_GetParticipantState(), 2);
    EXPECT_EQ(bob->PresenceChat_GetChatOverlay(), nullptr);
    EXPECT_EQ(bob->PresenceChat_GetFlags() & 0x1u, 0u);
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"5 stopped"});
    // Focus on a stopped chat changes nothing.
    bob->Applet_GetScene()->UserInputFocusSet.Event_Fire();
    EXPECT_EQ(dan->PresenceChat_GetParticipantState(), 0);

    // The buddy leaving the roster closes the chat.
    DAB_Node* cleo = Buddy(6);
    Factory()->Factory_DeleteNode(&cleo, 0, 1);
    EXPECT_TRUE(closed->Applet_IsBeingDeleted());
    Frame();
    EXPECT_EQ(Chat(6), nullptr);
}

TEST_F(PresenceChat, PlacementsFollowTheStateAndTheDisplay)
{
    using P = SGX_PresenceChat::Placement;
    const float step = 9.5367431640625e-07f;
    const struct
    {
        P other;
        bool equal;
    } equality[] = {
        {{0, 0.45f + step, 2.5f, 0.0f}, true},
        {{0, 0.45f, 2.5f - step, step}, true},
        {{0, 0.45f + 4.0f * step, 2.5f, 0.0f}, false},
        {{1, 0.45f, 2.5f, 0.0f}, false},
    };
    for (const auto& c : equality)
        EXPECT_EQ((P{0, 0.45f, 2.5f, 0.0f}.Placement_Equals(c.other)), c.equal) << c.other.distance;

    SGX_PresenceChat* chat = Start(5, 1);
    ASSERT_NE(chat, nullptr);
    SGS_User* own = chat->PresenceChat_GetOwnAvatar();
    SGS_User* buddy = chat->PresenceChat_GetBuddyAvatar();
    // Landscape: 0.45 either side, facing +-2.5, the own avatar on the positive side.
    EXPECT_NEAR(TargetX(own), 0.45f, kTolerance);
    EXPECT_NEAR(TargetX(buddy), -0.45f, kTolerance);
    Step(chat, 1.0f);
    ExpectAngle(Heading(own), 2.5f);
    ExpectAngle(Heading(buddy), -2.5f);
    // A placement equal within 2^-20 changes nothing.
    chat->PresenceChat_ApplyPlacement(P{0, 0.45f + step, 2.5f, 0.0f}, 1);
    EXPECT_EQ(chat->PresenceChat_GetPlacement(0).distance, 0.45f);

    // The display turns to portrait: at once to the portrait placement.
    chat->m_Placements[SGX_PresenceChat::PLACEMENT_PORTRAIT] = P{0, 0.34f, 2.5f, 0.5f};
    SetScreen(720, 1280);
    m_Renderer->DisplayResolutionChanged.Event_Fire(PIG_Point{1280, 720}, PIG_Point{720, 1280});
    EXPECT_NEAR(TargetX(own), 0.34f, kTolerance);
    Step(chat, 1.0f / 30.0f);
    EXPECT_NEAR(own->Body_GetCoordinateSystem(0).origin.x, 0.34f, kTolerance);
    EXPECT_NEAR(buddy->Body_GetCoordinateSystem(0).origin.x, -0.34f, kTolerance);

    // Closing: the buddy to the centre facing pi over 0.3 s; the own avatar hides.
    chat->PresenceChat_StopChatSession();
    const P& closed = chat->PresenceChat_GetPlacement(0);
    EXPECT_EQ(closed.distance, 0.0f);
    EXPECT_NEAR(closed.angle, float(M_PI), kTolerance);
    EXPECT_NEAR(closed.time, 0.3f, kTolerance);
    Step(chat, 0.1f);
    EXPECT_GT(std::fabs(buddy->Body_GetCoordinateSystem(0).origin.x), 0.001f);
    Step(chat, 1.0f);
    EXPECT_NEAR(buddy->Body_GetCoordinateSystem(0).origin.x, 0.0f, kTolerance);
    ExpectAngle(Heading(buddy), float(M_PI));
    EXPECT_EQ(own->Visual_GetFlags() & SGS_Visual::VF_WANTS_SHOWN, 0u);

    // A stopped applet places nothing any more.
    m_Applets->AppletController_AppletDelete(chat);
    chat->PresenceChat_ApplyPlacement(P{0, 0.45f, 2.5f, 0.0f}, 1);
    EXPECT_EQ(chat->PresenceChat_GetPlacement(0).distance, 0.0f);
}

TEST_F(PresenceChat, ThePresenceLookDimsAnAvatarWhoseStateIsZeroOrLess)
{
    SGX_PresenceChat* chat = Start(5, 1);
    ASSERT_NE(chat, nullptr);
    SGS_User* own = chat->PresenceChat_GetOwnAvatar();
    SGS_User* buddy = chat->PresenceChat_GetBuddyAvatar();
    m_Presence->Presence_GetUser()->User_SetPresenceState(1);
    Server({"stat id=5 stat=0 name=bob"});
    ASSERT_TRUE(Until([&] { return buddy->Visual_IsFaded() == 1; }));
    EXPECT_EQ(own->Visual_IsFaded(), 0);
    m_Presence->Presence_GetUser()->User_SetPresenceState(-1);
    EXPECT_EQ(own->Visual_IsFaded(), 1);
    Server({"stat id=5 stat=2 name=bob"});
    ASSERT_TRUE(Until([&] { return buddy->Visual_IsFaded() == 0; }));
}

TEST_F(PresenceChat, CapabilityOpenTalkAnswerAndQuit)
{
    using Text = SGX_PresenceChat::Text;
    m_Trace.Watch(OS_GlobalEvents::GetInstance()->RequestSound, OS_GlobalEvents::GetInstance(), "sound");
    // The root applet opens the chat when the presence client reports the observation.
    Server({"obss2 id=5 rc=ok"});
    ASSERT_TRUE(Until([&] { return Chat(5) != nullptr; }));
    SGX_PresenceChat* chat = Chat(5);
    m_Trace.Watch(chat->ChatMessageAppended, chat, "appended");
    SGS_User* own = chat->PresenceChat_GetOwnAvatar();
    SGS_User* buddy = chat->PresenceChat_GetBuddyAvatar();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(buddy, nullptr);
    Step(chat, 1.0f);
    EXPECT_NEAR(own->Body_GetCoordinateSystem(0).origin.x, 0.45f, kTolerance);
    EXPECT_NEAR(buddy->Body_GetCoordinateSystem(0).origin.x, -0.45f, kTolerance);
    ExpectAngle(Heading(own), 2.5f);
    ExpectAngle(Heading(buddy), -2.5f);
    SGS_ChatScene* overlay = chat->PresenceChat_GetChatOverlay();
    ASSERT_NE(overlay, nullptr);
    SGC_Chat* session = overlay->ChatScene_GetChat();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(NameOf(session), "5-17");

    // "hello" typed leaves as "chat_presence_send" and shows at once.
    chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::CHAT_MESSAGE, Text(u"hello"));
    ASSERT_EQ(session->Chat_GetMessageCount(), 1);
    EXPECT_EQ(Narrow(session->Chat_GetMessage(0)->m_DisplayText), "hello");
    EXPECT_EQ(chat->PresenceChat_HasMessages(), 1);
    ASSERT_TRUE(Until(
        [&]
        {
            for (const prototest::ApiCall& call : m_Server->apiCalls())
                if (call.name == "chat_presence_send" && call.body.value("toid", 0) == 5) return true;
            return false;
        }));
    // Confirmed by the server, the line is shown once, under the server's id.
    ASSERT_TRUE(Until([&] { return session->Chat_GetMessageList(1)->Node_GetNumOfChildren() == 0; }));
    ASSERT_EQ(m_Server->chatLines().size(), 1u);
    ASSERT_EQ(session->Chat_GetMessageCount(), 1);
    EXPECT_EQ(session->Chat_GetMessage(0)->m_MessageId, m_Server->chatLines()[0].value("id", uint64_t(0)));
    EXPECT_EQ(Narrow(session->Chat_GetMessage(0)->m_DisplayText), "hello");
    EXPECT_TRUE(SentToBuddy(R"("t":"hello")"));

    // The buddy's answer pushed by the server reaches the overlay's session with the sound, after the
    // own line.
    m_Trace.Take();
    m_Server->addChatLine(5, 17, R"({"t":"hi there"})", true);
    ASSERT_TRUE(Until([&] { return session->Chat_GetMessageCount() >= 2; }));
    ASSERT_EQ(session->Chat_GetMessageCount(), 2);
    EXPECT_EQ(Narrow(session->Chat_GetMessage(0)->m_DisplayText), "hello");
    EXPECT_EQ(Narrow(session->Chat_GetMessage(1)->m_DisplayText), "hi there");
    EXPECT_EQ(session->Chat_GetMessage(1)->m_SenderId, 5u);
    std::vector<std::string> events = m_Trace.Take();
    EXPECT_NE(std::find(events.begin(), events.end(), "sound ChatMessageAppended"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "appended"), events.end());

    // A smiley and a pair animation the user owns leave as their chat data.
    chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::SEND_SMILEY, Text(u"pack1 2"));
    EXPECT_TRUE(SentToBuddy(R"("smiley":"pack1 2")"));
    Server({"itmu id=42 tid=4242 tt=anim ta=pair-hug tn=Hug atid=300 atype=1"});
    ASSERT_TRUE(Until([&] { return m_Presence->Presence_GetAnimationList()->AnimationList_FindAnimation(42); }));
    chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::SEND_PAIR_ANIM, Text(u" 42"));
    EXPECT_TRUE(SentToBuddy("pairanim", "4242"));

    // A link dropped on the own avatar once the scene's clock is past 3 s; a second within 3 s is
    // refused.
    Step(chat, 3.5f);
    m_Trace.Take();
    own->LinkDropped.Event_Fire(static_cast<SGS_Member::PULL_TYPE>(1), Text(u"http://x.test/a"));
    own->LinkDropped.Event_Fire(static_cast<SGS_Member::PULL_TYPE>(1), Text(u"http://x.test/b"));
    events = m_Trace.Take();
    EXPECT_NE(std::find(events.begin(), events.end(), "sound NotAllowed"), events.end());
    EXPECT_TRUE(SentToBuddy(R"("linku":"http://x.test/a")"));

    // A poke from the buddy pushed by the server: once its picture is there it shows in the
    // overlay and raises a notification with the applet's "poketext".
    AUI_ChatSceneObserver* observer = overlay->ChatScene_GetObserver();
    ASSERT_NE(observer, nullptr);
    const size_t pokesBefore = observer->ChatSceneObserver_GetPokes().size();
    Server({"poked 5 17 poke-kiss hey 100"});
    SGD_Poke* poke = nullptr;
    ASSERT_TRUE(Until(
        [&]
        {
            DAB_Node* pokes = m_Presence->FindNode<DAB_Node>(u"pokes");
            for (int32_t i = 0; pokes && i < pokes->Node_GetNumOfChildren(); ++i)
                if (RTTI_IsKindOf(pokes->Node_GetChildAt(i), SGD_Poke::GetStaticClass()))
                    poke = static_cast<SGD_Poke*>(pokes->Node_GetChildAt(i));
            return poke != nullptr;
        }));
    EXPECT_EQ(poke->m_Sender.userId, 5);
    SGA_Poke picture;
    auto* data = new SGA_Poke::Data();
    picture.m_LoadData.Reference_Assign(data);
    data->m_Picture.Reconstruct(4, 4);
    picture.m_State = SGA_Asset::ASSET_STATE::loaded;
    if (observer->ChatSceneObserver_GetPokes().size() == pokesBefore)
    {
        // No asset host here: the picture arrives as the asset controller would hand it over.
        poke->m_Asset.Reference_Assign(&picture);
        poke->PokeAssetTransferred.Event_Fire();
    }
    EXPECT_EQ(observer->ChatSceneObserver_GetPokes().size(), pokesBefore + 1);
    std::vector<std::string> notes;
    std::string url;
    if (DAB_Node* list = m_Presence->FindNode<DAB_Node>(u"notifications"))
        for (int32_t i = 0; i < list->Node_GetNumOfChildren(); ++i)
            if (RTTI_IsKindOf(list->Node_GetChildAt(i), SGP_Notification::GetStaticClass()))
            {
                auto* note = static_cast<SGP_Notification*>(list->Node_GetChildAt(i));
                notes.push_back(Narrow(note->m_Text));
                url = Narrow(note->m_URL);
            }
    EXPECT_EQ(notes, std::vector<std::string>{"Bob poked you: hey"});
    EXPECT_NE(url.find("users/view/bob"), std::string::npos) << url;
    poke->m_Asset.Reference_Assign(nullptr);
    picture.m_LoadData.Reference_Assign(nullptr);
    delete data;

    // The root applet opened the chat to close on quit: "QuitChat" stops the session and closes it.
    m_Trace.Watch(chat->ChatSessionStopped, chat, "stopped");
    m_Trace.Take();
    chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::QUIT_CHAT, Text());
    EXPECT_TRUE(chat->Applet_IsBeingDeleted());
    ASSERT_TRUE(Until([&] { return Chat(5) == nullptr; }));
    events = m_Trace.Take();
    EXPECT_NE(std::find(events.begin(), events.end(), "stopped"), events.end());
}

TEST_F(PresenceChat, QuitChatOfAChatKeptOpenLeavesTheBuddyAloneInTheCentre)
{
    using Text = SGX_PresenceChat::Text;
    SGX_PresenceChat* chat = Start(5, 0);
    ASSERT_NE(chat, nullptr);
    if (!chat->PresenceChat_GetChatOverlay()) chat->PresenceChat_StartChatSession();
    ASSERT_NE(chat->PresenceChat_GetChatOverlay(), nullptr);
    SGS_User* own = chat->PresenceChat_GetOwnAvatar();
    SGS_User* buddy = chat->PresenceChat_GetBuddyAvatar();
    Step(chat, 1.0f);
    EXPECT_NEAR(buddy->Body_GetCoordinateSystem(0).origin.x, -0.45f, kTolerance);

    chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::QUIT_CHAT, Text());
    EXPECT_EQ(chat->PresenceChat_GetChatOverlay(), nullptr);
    EXPECT_EQ(chat->PresenceChat_GetFlags() & SGX_PresenceChat::PC_SESSION_RUNNING, 0u);
    EXPECT_FALSE(chat->Applet_IsBeingDeleted());
    Step(chat, 1.0f);
    EXPECT_NEAR(buddy->Body_GetCoordinateSystem(0).origin.x, 0.0f, kTolerance);
    ExpectAngle(Heading(buddy), float(M_PI));
    EXPECT_EQ(own->Visual_GetFlags() & SGS_Visual::VF_WANTS_SHOWN, 0u);
    Pump();
    EXPECT_EQ(Chat(5), chat);
}

TEST_F(PresenceChat, ChatTabsOfTheRootAppletFindTheirChat)
{
    SGS_Tarvo* menu = static_cast<SGS_Tarvo*>(m_Root->Tarvo_GetMainMenu());
    ASSERT_NE(menu, nullptr);
    menu->TarvoMenuChatTabClicked.Event_Fire(9);
    EXPECT_TRUE(m_Log.Has("chat not found: 9"));
    SGX_PresenceChat* chat = m_Root->Tarvo_CreatePresenceChat(5, 1, nullptr);
    ASSERT_NE(chat, nullptr);
    menu->TarvoMenuUserTabClicked.Event_Fire();
    EXPECT_NE(m_Root->Tarvo_GetCurrentApplet(), chat);
    menu->TarvoMenuChatTabClicked.Event_Fire(5);
    EXPECT_EQ(m_Root->Tarvo_GetCurrentApplet(), chat);
    // The overlay's scroll states reach the root applet's buttons.
    chat->PresenceChat_GetChatOverlay()->m_ScrollState[1] = 1;
    chat->PresenceChat_GetChatOverlay()->ScrollButtonsNeedUpdate.Event_Fire();
    EXPECT_EQ(m_Root->m_ChatScrollButtons[1], 1);
    EXPECT_EQ(chat->PresenceChat_GetScrollButtonState(1), 1);
    EXPECT_EQ(chat->PresenceChat_GetScrollButtonState(3), 0);
    // Once the session stopped, the overlay is gone and tells nothing.
    chat->PresenceChat_StopChatSession();
    EXPECT_EQ(chat->PresenceChat_GetScrollButtonState(1), 0);
    EXPECT_EQ(m_Root->m_ChatScrollButtons[1], 0);
}
