// The quiz show of a quiz room with the real interface controller, presence controller, room
// session node and quiz browser panel: when the page is asked for and with which address and
// parameters, the panel shown and fed, the room's quiz messages tunnelled, the state answered, and
// no session key in the log.
#include "scene/sgs_quiz_show.h"

#include "chat/sgd_chat_scene_controller.h"
#include "net/net_md5.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "scene_world.h"
#include "support/presence_view_stand_in.h"
#include "support/web_pages_stand_in.h"
#include "ui/observers/sgi_interface_controller.h"
#include "web/sgs_quiz_browser.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using QuizText = MOS_StringT<24, 1>;

// The quiz panel with its tunnelled calls recorded; found under the panel's key "quizbrowser-1".
class TST_QuizBrowser : public SGS_QuizBrowser
{
    RTTI_DECLARE_CLASS_INLINE(TST_QuizBrowser, "TST_QuizBrowser", SGS_QuizBrowser)

public:
    void QuizPanel_TunnelApiCall(int64_t sceneId, uint64_t id, const Text& name, const Text& body) override
    {
        m_Tunnelled.push_back(std::to_string(sceneId) + "|" + std::to_string(id) + "|" + Narrow(name) + "|" +
                              Narrow(body));
        SGS_QuizBrowser::QuizPanel_TunnelApiCall(sceneId, id, name, body);
    }
    std::vector<std::string> m_Tunnelled;
};

// The root applet's side of the interface controller: records the browser events and makes the
// panel member when asked to.
class QuizInterfaceSide : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(QuizInterfaceSide, "QuizInterfaceSide", RTTI_Node)

public:
    void Watch(SGI_InterfaceController& ui)
    {
        EVS_Connect(ui.ShowWebBrowser, &ui, this, m_Handlers[0], &QuizInterfaceSide::OnShow);
        EVS_Connect(ui.DeleteWebBrowser, &ui, this, m_Handlers[1], &QuizInterfaceSide::OnDelete);
        EVS_Connect(ui.ShowQuizBrowser, &ui, this, m_Handlers[2], &QuizInterfaceSide::OnShowQuiz);
    }
    static std::string Params(const SGS_BrowserParams& p)
    {
        return Narrow(p.address) + "|" + std::to_string(p.width) + "," + std::to_string(p.height) + "," +
               std::to_string(p.kind) + "," + std::to_string(p.placement) + "," +
               std::to_string(p.positionX) + "," + std::to_string(p.positionY) + "," +
               std::to_string(p.window) + "," + std::to_string(p.exclusive);
    }
    void OnShow(const EVS_RecordT<SGS_BrowserParams>& r)
    {
        m_Shown.push_back(Params(r.Arg<0>()));
        m_ShownAt.push_back(m_Scene ? m_Scene->Scene_GetTime() : -1.0f);
        if (m_MakePanel && m_Scene)
            m_Panel = static_cast<TST_QuizBrowser*>(
                m_Scene->Scene_CreateMember(u"TST_QuizBrowser", u"1", m_Scene->Scene_GetMemberNode()));
    }
    void OnDelete(const EVS_RecordT<SGS_BrowserParams>& r) { m_Deleted.push_back(Params(r.Arg<0>())); }
    void OnShowQuiz(const EVS_RecordT<>&) { ++m_QuizShown; }

    SGS_Scene* m_Scene = nullptr;
    bool m_MakePanel = false;
    TST_QuizBrowser* m_Panel = nullptr;
    std::vector<std::string> m_Shown;
    std::vector<float> m_ShownAt;
    std::vector<std::string> m_Deleted;
    int m_QuizShown = 0;
    EVS_HandlerTemplate<QuizInterfaceSide> m_Handlers[3];
};

// Records the quiz show's picture events.
class QuizPictureSide : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(QuizPictureSide, "QuizPictureSide", RTTI_Node)

public:
    void Watch(SGS_QuizShow* quiz)
    {
        EVS_Connect(quiz->QuizVideoUpdated, quiz, this, m_Handlers[0], &QuizPictureSide::OnVideo);
        EVS_Connect(quiz->QuizTitleUpdated, quiz, this, m_Handlers[1], &QuizPictureSide::OnTitle);
    }
    void OnVideo(const EVS_RecordT<SGS_QuizPanel::Picture*>& r) { m_Seen.push_back({"video", r.Arg<0>()}); }
    void OnTitle(const EVS_RecordT<SGS_QuizPanel::Picture*>& r) { m_Seen.push_back({"title", r.Arg<0>()}); }

    std::vector<std::pair<std::string, const void*>> m_Seen;
    EVS_HandlerTemplate<QuizPictureSide> m_Handlers[2];
};

class QuizWorld : public SceneWorld
{
protected:
    QuizWorld() : m_Presence(NET_TransportFactory{}) {}

    void SetUp() override
    {
        SceneWorld::SetUp();
        m_Factory.Factory_RegisterClass<TST_QuizBrowser>();
        for (const char* name :
             {"-SGS_QuizShow", "-SGS_WebBrowserCef", "-TST_QuizBrowser", "-SGP_PresenceController",
              "-SGI_InterfaceController", "-SGD_ChatSceneController"})
            m_Switches.m_Values[name] = "e,w,i,d";
        for (RTTI_Class* cls :
             {SGS_QuizShow::GetStaticClass(), SGS_WebBrowserCef::GetStaticClass(),
              TST_QuizBrowser::GetStaticClass(), SGP_PresenceController::GetStaticClass(),
              SGI_InterfaceController::GetStaticClass(), SGD_ChatSceneController::GetStaticClass()})
            cls->Class_ReadLogSwitch();

        m_Presence.Marshaler_SetSessionKey(QuizText(u"P-5ECRET"));
        m_OwnUser.Node_SetName(u"user");
        m_OwnUser.m_Name = QuizText(u"anna");
        m_Presence.Node_ChildAttach(&m_OwnUser);
        m_Presence.Presence_SetAutoLoginSalt(QuizText(u"0123456789ABCDEF"));
        m_Pages.quizRoomAddress = [this] { return m_PageAddress; };
        TST_GetPresenceView().presenceSessionKey = [this] { return m_Presence.Presence_GetSessionKey(); };
        TST_GetPresenceView().autoLoginString = [this](int32_t first)
        { return m_Presence.Presence_GetAutoLoginString(first); };
        m_Ui.InterfaceController_PublishToSceneLayer(1);
        m_Side.Watch(m_Ui);

        m_Scene = MakeScene(4);
        ASSERT_NE(m_Scene, nullptr);
        m_Side.m_Scene = m_Scene;
        m_Room = static_cast<SGD_ChatSceneController*>(
            m_Factory.Node_Create(u"SGD_ChatSceneController", u"room", 0));
        ASSERT_NE(m_Room, nullptr);
        auto* sceneId = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", u"sceneid", 1));
        sceneId->S32_SetValue(4711, 0);
        m_Room->Node_ChildAttach(sceneId);
        m_Room->Marshaler_SetSessionKey(QuizText(u"R-5ECRET"));
        m_Scene->Scene_SetRoomController(m_Room);
        m_Quiz = m_Scene->CreateMember<SGS_QuizShow>(u"quiz", nullptr, 0);
        ASSERT_NE(m_Quiz, nullptr);
        m_Quiz->QuizShow_Start(m_Scene);
    }
    void TearDown() override
    {
        for (SGS_Scene* scene : m_Made) DeleteNode(scene);
        m_Made.clear();
        m_Factory.Factory_GarbageCollect();
        if (m_Room) DeleteNode(m_Room);
        m_Ui.InterfaceController_PublishToSceneLayer(0);
        m_Presence.Node_ChildDetach(&m_OwnUser);
        SceneWorld::TearDown();
    }

    // Steps the scene at 30 beats per second up to the scene time.
    void RunUntil(float seconds)
    {
        while (m_Scene->Scene_GetTime() < seconds) Beat(m_Scene, ++m_Beat);
    }
    void Message(uint64_t id, const char16_t* name, const char16_t* body)
    {
        const QuizText apiName(name);
        const QuizText apiBody(body);
        m_Room->ApiMessageReceived.Event_Fire(id, &apiName, &apiBody);
    }

    SGD_User m_OwnUser;
    SGP_PresenceController m_Presence;
    SGI_InterfaceController m_Ui;
    QuizInterfaceSide m_Side;
    QuizText m_PageAddress{u"https://en.tarvo.example.org/quiz/room/"};
    SGS_Scene* m_Scene = nullptr;
    SGD_ChatSceneController* m_Room = nullptr;
    SGS_QuizShow* m_Quiz = nullptr;
    uint32_t m_Beat = 0;
    TST_WebPages m_Pages;
};
} // namespace

TEST_F(QuizWorld, ThePageIsAskedForAfterTwentySecondsOncePerSecond)
{
    RunUntil(20.0f);
    EXPECT_TRUE(m_Side.m_Shown.empty());
    RunUntil(23.5f);
    ASSERT_EQ(m_Side.m_ShownAt.size(), 3u);
    for (size_t i = 0; i < m_Side.m_ShownAt.size(); ++i)
    {
        EXPECT_GT(m_Side.m_ShownAt[i], 20.0f);
        if (i)
        {
            EXPECT_NEAR(m_Side.m_ShownAt[i] - m_Side.m_ShownAt[i - 1], 1.0f, 0.05f);
        }
    }
    EXPECT_EQ(m_Quiz->QuizShow_GetBrowser(), nullptr);
    EXPECT_EQ(m_Side.m_QuizShown, 0);

    // The interface makes the panel: it is shown at once, and the asking stops.
    m_Side.m_MakePanel = true;
    RunUntil(24.5f);
    ASSERT_EQ(m_Side.m_Shown.size(), 4u);
    ASSERT_NE(m_Side.m_Panel, nullptr);
    EXPECT_EQ(m_Quiz->QuizShow_GetBrowser(), m_Side.m_Panel);
    EXPECT_EQ(m_Side.m_QuizShown, 1);
    EXPECT_NE(m_Side.m_Panel->Member_FindShowHide(), nullptr);
    const std::string& shown = m_Side.m_Shown.back();
    EXPECT_EQ(shown.substr(shown.find('|')), "|270,458,3,1,0,0,1,0");

    // From the next second on the room's session key is copied into the panel, every second.
    EXPECT_TRUE(m_Side.m_Panel->QuizBrowser_GetSessionKey().StringMemory_IsEmpty());
    RunUntil(25.5f);
    EXPECT_EQ(Narrow(m_Side.m_Panel->QuizBrowser_GetSessionKey()), "R-5ECRET");
    m_Room->Marshaler_SetSessionKey(QuizText(u"R-NEW"));
    RunUntil(26.5f);
    EXPECT_EQ(Narrow(m_Side.m_Panel->QuizBrowser_GetSessionKey()), "R-NEW");
    EXPECT_EQ(m_Side.m_Shown.size(), 4u);
    EXPECT_EQ(m_Quiz->QuizShow_OpenBrowser(), 1);
    EXPECT_EQ(m_Side.m_Shown.size(), 4u);

    // Deleting the quiz show takes the panel away.
    DeleteLater(m_Quiz);
    ASSERT_EQ(m_Side.m_Deleted.size(), 1u);
    EXPECT_EQ(m_Side.m_Deleted[0], "|256,256,3,3,0,0,1,0");
}

TEST_F(QuizWorld, TheAddressCarriesTheSceneTheLoginAndTheSessionKeys)
{
    m_Quiz->QuizShow_OpenBrowser();
    ASSERT_EQ(m_Side.m_Shown.size(), 1u);
    const std::string address = m_Side.m_Shown[0].substr(0, m_Side.m_Shown[0].find('|'));
    const std::string start = "https://en.tarvo.example.org/quiz/room/4711?lu=anna&lt=";
    ASSERT_EQ(address.rfind(start, 0), 0u) << address;
    const size_t lsAt = address.find("&ls=");
    ASSERT_NE(lsAt, std::string::npos);
    const std::string lt = address.substr(start.size(), lsAt - start.size());
    EXPECT_NEAR(std::stod(lt), double(m_Presence.Presence_GetServerClockMs() / 1000u), 2.0);
    NET_MD5_Context context;
    // The sequence number counts the queries of the whole process.
    const size_t lmAt = address.find("&lm=");
    ASSERT_NE(lmAt, std::string::npos);
    const std::string ls = address.substr(lsAt + 4, lmAt - lsAt - 4);
    const std::string digest = Narrow(NET_MD5_DigestToHex(NET_MD5_DigestString(
        context, MOS_StringTemp(QuizText(("0123456789ABCDEFP-5ECRET" + lt + ls).c_str())))));
    EXPECT_EQ(address.substr(lsAt),
              "&ls=" + ls + "&lm=" + digest + "&sessionID=P-5ECRET&pskey=P-5ECRET&sskey=R-5ECRET");

    // Each query takes the next sequence number; without a presence session there is none.
    EXPECT_NE(Narrow(m_Presence.Presence_GetAutoLoginString(0)).find("&lu=anna&lt="), std::string::npos);
    m_Presence.m_SessionKey = QuizText();
    m_Quiz->QuizShow_OpenBrowser();
    ASSERT_EQ(m_Side.m_Shown.size(), 2u);
    EXPECT_EQ(m_Side.m_Shown[1].substr(0, m_Side.m_Shown[1].find('|')),
              "https://en.tarvo.example.org/quiz/room/4711&sessionID=&pskey=&sskey=R-5ECRET");
    EXPECT_TRUE(m_Log.Has("SGP_PresenceController::Presence_GetAutoLoginString") &&
                m_Log.Has("not yet available!"));

    // No log line holds a session key, though every class logs at every level.
    for (const std::string& line : m_Log.m_Lines)
    {
        EXPECT_EQ(line.find("5ECRET"), std::string::npos) << line;
        EXPECT_EQ(line.find("sskey"), std::string::npos) << line;
    }
}

TEST_F(QuizWorld, QuizMessagesPicturesAndStateGoThroughThePanel)
{
    // Before the panel exists messages are dropped and the state is 2.
    Message(1, u"quiz_question", u"{}");
    EXPECT_EQ(m_Quiz->QuizShow_GetState(), 2);
    m_Side.m_MakePanel = true;
    ASSERT_EQ(m_Quiz->QuizShow_OpenBrowser(), 1);
    TST_QuizBrowser* panel = m_Side.m_Panel;
    ASSERT_NE(panel, nullptr);

    Message(7, u"quiz_answer", u"{\"a\":2}");
    Message(8, u"Quiz_answer", u"{}");
    Message(9, u"quiz", u"{}");
    Message(10, u"chat_edit", u"{}");
    Message((uint64_t(1) << 40) + 3, u"quiz_next", u"{}"); // the transaction id is passed whole
    EXPECT_EQ(panel->m_Tunnelled,
              (std::vector<std::string>{"4711|7|quiz_answer|{\"a\":2}", "4711|1099511627779|quiz_next|{}"}));
    EXPECT_TRUE(m_Log.Has("Browser view not set")); // the build has no page view to pass it to

    const struct
    {
        int32_t page;
        int32_t answer;
    } states[] = {{-1, 2}, {0, 0}, {1, 1}, {2, 2}, {7, 2}, {-3, 2}};
    for (const auto& s : states)
    {
        panel->QuizBrowser_SetQuizState(s.page);
        EXPECT_EQ(m_Quiz->QuizShow_GetState(), s.answer) << s.page;
    }

    QuizPictureSide pictures;
    pictures.Watch(m_Quiz);
    SGS_QuizPanel::Picture video, title;
    panel->VideoUpdated.Event_Fire(&video);
    panel->TitleUpdated.Event_Fire(&title);
    ASSERT_EQ(pictures.m_Seen.size(), 2u);
    EXPECT_EQ(pictures.m_Seen[0], (std::pair<std::string, const void*>{"video", &video}));
    EXPECT_EQ(pictures.m_Seen[1], (std::pair<std::string, const void*>{"title", &title}));

    // A panel that goes is asked for again.
    DeleteNode(panel);
    m_Side.m_Panel = nullptr;
    EXPECT_EQ(m_Quiz->QuizShow_GetBrowser(), nullptr);
    EXPECT_EQ(m_Quiz->QuizShow_GetState(), 2);
    Message(11, u"quiz_answer", u"{}");
}
