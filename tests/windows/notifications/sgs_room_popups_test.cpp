// The room popups of the main menu: the stack above the anchor, replacement, hiding delays, the
// applet switches' scaling, the balloon's content by the notification, the clicks' links, a
// balloon deleted behind the manager's back, and hostile notifications.
#include "windows/mainmenu/tarvo_world.h"

#include "net/net_url.h"
#include "platform/os_windows.h"
#include "presence/sgp_list_records.h"
#include "support/log_capture.h"
#include "support/ui_roles_stand_ins.h"
#include "windows/notifications/sgs_room_popups.h"
#include "windows/sgs_system_event_balloon.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
using Popup = SGS_RoomPopups::RoomPopup;
using Text = SGS_RoomPopups::Text;

// The log's sink and switches as they were before the platform object took them over.
struct RoomPopupLogRoute
{
    OS_LogSink* sink = nullptr;
    OS_LogSwitchSource* switches = nullptr;
    static RoomPopupLogRoute Read()
    {
        RoomPopupLogRoute route;
        route.sink = OS_SetLogSink(nullptr);
        OS_SetLogSink(route.sink);
        route.switches = OS_SetLogSwitchSource(nullptr);
        OS_SetLogSwitchSource(route.switches);
        return route;
    }
};

// The platform object: documents handed to the opener are recorded, nothing starts; the log keeps
// the test's capture and switches.
class RoomPopupOs : public OS_Windows
{
    RTTI_DECLARE_CLASS_INLINE(RoomPopupOs, "TST_RoomPopupOs", OS_Windows)

public:
    explicit RoomPopupOs(RoomPopupLogRoute route = RoomPopupLogRoute::Read())
    {
        OS_SetLogSink(route.sink);
        OS_SetLogSwitchSource(route.switches);
    }
    int OS_ShowMessageBox(int, int, MOS_StringTemp, MOS_StringTemp) override { return 1; }
    int OS_OpenDocument(const MOS_FileName& file) override
    {
        m_Opened.push_back(Narrow(Text(file.FileName_GetFullName())));
        return 1;
    }
    std::vector<std::string> m_Opened;
};

class RoomPopupTrace : public RTTI_Node
{
public:
    void OnWebsite(const EVS_RecordT<Text, int32_t>& r)
    {
        m_Lines.push_back("website " + Narrow(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<RoomPopupTrace> m_Handler;
};

class RoomPopupsTest : public TarvoWorld
{
protected:
    void SetUp() override
    {
        if (!OS_GetInstance()) m_Os = std::make_unique<RoomPopupOs>();
        TarvoWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(m_Os, nullptr);
        m_Switches.m_Values["-SGS_RoomPopups"] = "w,e";
        m_Switches.m_Values["-RoomPopup"] = "w,e";
        SGS_RoomPopups::GetStaticClass()->Class_ReadLogSwitch();
        Popup::GetStaticClass()->Class_ReadLogSwitch();
        NET_URL_SetOwnDomain(MOS_StringTemp(u"tarvo.example.org"));
        TST_GetCommands().handleCommand = [this](const Text& command, int32_t mode)
        { m_Trace.m_Lines.push_back("command " + Narrow(command) + " " + std::to_string(mode)); };
        EVS_Connect(m_Ui->OpenTarvoWebsiteInWebBrowser, m_Ui, &m_Trace, m_Trace.m_Handler,
                    &RoomPopupTrace::OnWebsite);
        StepScene(0.1f);
        ASSERT_NE(StartMenu(), nullptr);
        m_Popups = m_Menu->Tarvo_GetRoomPopups();
        ASSERT_NE(m_Popups, nullptr);
        m_Popups->RoomPopups_SetAnchor(PIG_Point{0, 300});
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        m_Log.reset();
        m_Trace.m_Handler.Handler_DisconnectAll();
        TST_GetCommands().handleCommand = nullptr;
        NET_URL_SetOwnDomain(MOS_StringTemp());
        for (DAB_Node*& node : m_Notes)
            if (node) Factory()->Factory_DeleteNode(&node, 0, 1);
        m_Notes.clear();
        TarvoWorld::TearDown();
        m_Os.reset();
    }
    struct Note
    {
        int32_t id;
        const char16_t* text = u"Hello room";
        const char16_t* url = u"";
        const char16_t* image = u"";
        const char16_t* icon = u"";
        int32_t delay = 0;
    };
    SGP_Notification* Make(const Note& note)
    {
        auto* n = static_cast<SGP_Notification*>(
            Factory()->Node_Create(u"SGP_Notification", MOS_StringTemp(Text(std::to_string(note.id).c_str())), 0));
        EXPECT_NE(n, nullptr);
        if (!n) return nullptr;
        n->Notification_Set(note.id, 0, note.delay, Text(), note.id, Text(note.text), Text(), Text(note.url),
                            Text(note.image), Text(note.icon), 0, 0);
        m_Notes.push_back(n);
        return n;
    }
    Popup* Create(const Note& note)
    {
        const int32_t before = m_Popups->RoomPopups_GetCount();
        m_Popups->RoomPopups_CreateGenericEvent(Make(note));
        const int32_t count = m_Popups->RoomPopups_GetCount();
        return count > 0 && count >= before ? m_Popups->RoomPopups_GetPopup(count - 1) : nullptr;
    }
    static SGS_SystemEventBalloon* Balloon(Popup* popup) { return popup ? popup->balloon.Get() : nullptr; }
    static std::string Centre(Popup* popup)
    {
        SGS_SystemEventBalloon* b = Balloon(popup);
        if (!b) return "none";
        PIG_Point at{0, 0};
        b->Menu_GetScreenPosition(at, 1, 0);
        return std::to_string(at.x) + "," + std::to_string(at.y);
    }
    static std::string Scale(Popup* popup, int32_t current = 0)
    {
        SGS_SystemEventBalloon* b = Balloon(popup);
        if (!b) return "none";
        MAT_Vector2 scale{0.0f, 0.0f};
        b->Menu_GetScaleTarget(scale, current);
        return std::to_string(int(scale.x * 100.0f + 0.5f));
    }
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < m_Popups->RoomPopups_GetCount(); ++i) out.push_back(m_Popups->RoomPopups_GetPopup(i)->id);
        return out;
    }
    bool Logged(const char* method, const char* text) const
    {
        for (const std::string& line : m_Log->m_Lines)
            if (line.find(method) != std::string::npos && line.find(text) != std::string::npos) return true;
        return false;
    }
    void Steps(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.1f) StepScene(0.1f);
    }

    std::unique_ptr<RoomPopupOs> m_Os;
    std::unique_ptr<LogCapture> m_Log;
    RoomPopupTrace m_Trace;
    SGS_RoomPopups* m_Popups = nullptr;
    std::vector<DAB_Node*> m_Notes;
};
} // namespace

TEST_F(RoomPopupsTest, PopupsStackUpwardFromTheAnchorNewestLowest)
{
    Popup* a = Create({1});
    Popup* b = Create({2});
    Popup* c = Create({3});
    ASSERT_TRUE(Balloon(a) && Balloon(b) && Balloon(c));
    Balloon(a)->m_Height = 100;
    Balloon(b)->m_Height = 80;
    Balloon(c)->m_Height = 60;
    m_Popups->RoomPopups_SetAnchor(PIG_Point{0, 300});
    EXPECT_EQ(Centre(c), "0,270");
    EXPECT_EQ(Centre(b), "0,208");
    EXPECT_EQ(Centre(a), "0,126");
    EXPECT_NE(Narrow(Balloon(a)->Node_GetName()).find("roompopup-"), std::string::npos);

    // The mend: a balloon deleted behind the manager's back is a warning, not a stop; its popup
    // goes at the next update and the others close up.
    DAB_Node* gone = Balloon(b);
    Factory()->Factory_DeleteNode(&gone, 0, 1);
    m_Popups->RoomPopups_SetAnchor(PIG_Point{0, 300});
    EXPECT_TRUE(Logged("SGS_RoomPopups::RoomPopups_UpdatePositions", "balloon scene not set"));
    m_Popups->RoomPopups_UpdateEvents();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(Centre(c), "0,270");
    EXPECT_EQ(Centre(a), "0,198");
}

TEST_F(RoomPopupsTest, ARepeatedIdReplacesItsPopupAndOnlyBuiltPopupsCount)
{
    const int32_t first = SGS_RoomPopups::SGS_RoomPopups_NextBalloonNumber();
    ASSERT_NE(Create({5, u"first"}), nullptr);
    ASSERT_NE(Create({6, u"other"}), nullptr);
    ASSERT_NE(Create({5, u"second"}), nullptr);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{6, 5}));
    EXPECT_EQ(SGS_RoomPopups::SGS_RoomPopups_NextBalloonNumber(), first + 3);

    // An illegal type and a missing node build nothing and count nothing.
    m_Popups->RoomPopups_CreateEvent(1, 9, Text(), Make({9}));
    EXPECT_TRUE(Logged("SGS_RoomPopups::RoomPopup::RoomPopup", "illegal event type"));
    EXPECT_TRUE(Logged("SGS_RoomPopups::RoomPopups_CreateEvent", "could not create room popup"));
    m_Popups->RoomPopups_CreateGenericEvent(nullptr);
    EXPECT_TRUE(Logged("SGS_RoomPopups::RoomPopups_CreateGenericEvent", "no data node passed"));
    m_Popups->RoomPopups_CreateEvent(0, 10, Text(), nullptr);
    EXPECT_TRUE(Logged("SGS_RoomPopups::RoomPopup::RoomPopup", "notification data node not found"));
    EXPECT_EQ(Ids(), (std::vector<int32_t>{6, 5}));
    EXPECT_EQ(SGS_RoomPopups::SGS_RoomPopups_NextBalloonNumber(), first + 3);
}

TEST_F(RoomPopupsTest, HidingDelaysNeverShortAndAMissingNode)
{
    Popup* never = Create({1, u"stays", u"", u"", u"", 0});
    Popup* shortly = Create({2, u"goes", u"", u"", u"", 5});
    ASSERT_TRUE(never && shortly);
    SGS_SystemEventBalloon* fading = Balloon(shortly);
    Steps(0.5f);
    Steps(5.0f);
    // Five seconds after shown it fades over a second.
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2}));
    ASSERT_NE(Balloon(shortly), nullptr);
    Steps(1.5f);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1}));
    EXPECT_NE(fading, nullptr);
    Steps(30.0f);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1}));

    // A node gone by the time the balloon shows: the warning, and it hides after 15 s.
    SGP_Notification* note = Make({3, u"orphan"});
    m_Popups->RoomPopups_CreateGenericEvent(note);
    Popup* orphan = m_Popups->RoomPopups_GetPopup(m_Popups->RoomPopups_GetCount() - 1);
    ASSERT_EQ(orphan->id, 3);
    orphan->notification.Reference_Assign(nullptr);
    Steps(1.0f);
    EXPECT_TRUE(Logged("SGS_RoomPopups::RoomPopup::OnBalloonShownImplementation", "notification data node not found"));
    Steps(14.0f);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 3}));
    Steps(3.0f);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1}));
}

TEST_F(RoomPopupsTest, AnotherAppletShrinksThePopupsAndTheRoomBringsThemBack)
{
    Popup* a = Create({1});
    ASSERT_NE(a, nullptr);
    Steps(0.5f);
    EXPECT_EQ(Scale(a), "100");
    m_Popups->RoomPopups_HideAll();
    EXPECT_EQ(Scale(a), "0");
    EXPECT_EQ(m_Popups->RoomPopups_IsVisible(), 0);
    // A popup made meanwhile starts shrunk.
    Popup* b = Create({2});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Scale(b), "0");
    m_Popups->RoomPopups_ShowAll();
    EXPECT_EQ(Scale(a), "100");
    EXPECT_EQ(Scale(b), "100");
    // The main menu switches them with the current applet.
    auto* room = MakeApplet<SGX_ChatScene>(u"room");
    auto* user = MakeApplet<SGX_User>(u"user");
    ASSERT_TRUE(room && user);
    m_Menu->Tarvo_SetCurrentApplet(user);
    EXPECT_EQ(Scale(a), "0");
    m_Menu->Tarvo_SetCurrentApplet(room);
    EXPECT_EQ(Scale(a), "100");
}

TEST_F(RoomPopupsTest, TheBalloonShowsThePictureOrTheTextWithItsIconAndCaption)
{
    // The program's captions of "generic".
    const std::string plain = Narrow(m_Popups->RoomPopups_GetCaption(0));
    const std::string linked = Narrow(m_Popups->RoomPopups_GetCaption(1));
    EXPECT_EQ(plain, "OK");
    EXPECT_EQ(linked, "Open");
    m_Server.serveFile("/p/room.png", SolidPng(40, 30, PIG_Color::BGRA_U8{0, 128, 255, 255}));
    const Text picture = W(m_Server.url("/p/room.png"));
    const struct
    {
        Note note;
        const char* tip;
    } rows[] = {
        {{1, u"Look", u"https://x.example.com/", picture.StringMemory_GetText()}, "Look"},
        {{2, u"Go", u"https://x.example.com/", u"", u"nothing-like-it"}, "Open"},
        {{3, u"Stay"}, "OK"},
        {{4, u"Enter", u"", u"", u"ROOM-ENTER-x"}, "OK"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.note.id);
        Popup* popup = Create(row.note);
        ASSERT_NE(Balloon(popup), nullptr);
        auto* tip = dynamic_cast<USI_Node_Control*>(Balloon(popup)->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"BalloonButton")));
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(Narrow(tip->ToolTipText), row.tip);
    }
    // Picture balloons carry their picture, text balloons their icon.
    EXPECT_NE(Balloon(m_Popups->RoomPopups_GetPopup(0))->SystemEventBalloon_GetPicture(), nullptr);
    const auto icon = [&](int32_t index)
    {
        auto* icons = USI_Node_Switch::DynamicCast(
            Balloon(m_Popups->RoomPopups_GetPopup(index))->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"IconSwitch")));
        return icons ? icons->ActiveChild : -1;
    };
    EXPECT_EQ(icon(1), 8);
    EXPECT_EQ(icon(2), 7);
    EXPECT_EQ(icon(3), 18);
}

TEST_F(RoomPopupsTest, AClickFollowsTheLinkAndClosesThePopup)
{
    const struct
    {
        const char16_t* url;
        std::vector<std::string> trace;
        std::vector<std::string> opened;
    } rows[] = {
        {u"", {}, {}},
        {u"https://www.tarvo.example.org/mp/x", {"website https://www.tarvo.example.org/mp/x 0"}, {}},
        {u"https://www.tarvo.example.org/rooms", {"website https://www.tarvo.example.org/rooms 0"}, {}},
        {u"TARVO:join 7", {"command TARVO:join 7 1"}, {}},
        {u"https://elsewhere.example.com/", {}, {"https://elsewhere.example.com/"}},
    };
    int32_t id = 1;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Narrow(Text(row.url)));
        Popup* popup = Create({id++, u"Click me", row.url});
        ASSERT_NE(Balloon(popup), nullptr);
        m_Trace.m_Lines.clear();
        m_Os->m_Opened.clear();
        Balloon(popup)->BalloonClicked.Event_Fire(Text());
        EXPECT_EQ(m_Popups->RoomPopups_GetCount(), 0);
        EXPECT_EQ(m_Trace.m_Lines, row.trace);
        EXPECT_EQ(m_Os->m_Opened, row.opened);
    }
}

TEST_F(RoomPopupsTest, HostileNotificationsStayWithinTheirBalloons)
{
    const std::u16string text(1 << 20, u'x');
    std::u16string url(u"https://elsewhere.example.com/");
    url.append(64 * 1024, u'a');
    // A PNG that declares 50,000 x 50,000 pixels.
    static const unsigned char header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H',
                                           'D', 'R', 0, 0, 0xc3, 0x50, 0, 0, 0xc3, 0x50, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    m_Server.serveFile("/p/huge.png", std::string(reinterpret_cast<const char*>(header), sizeof(header)));
    const Text huge = W(m_Server.url("/p/huge.png"));
    ASSERT_NE(Create({1, text.c_str(), url.c_str()}), nullptr);
    Popup* picture = Create({2, u"pic", u"", huge.StringMemory_GetText()});
    for (int32_t i = 0; i < 20; ++i)
    {
        Frame();
        StepScene(0.1f);
    }
    Popup* first = m_Popups->RoomPopups_GetPopup(0);
    ASSERT_NE(Balloon(first), nullptr);
    Balloon(first)->BalloonClicked.Event_Fire(Text());
    EXPECT_EQ(m_Os->m_Opened.size(), 1u);
    (void)picture;
    Steps(1.0f);
    EXPECT_LE(m_Popups->RoomPopups_GetCount(), 1);
}
