// What the room does when others act on it, over loopback: the room server's errors, ignore,
// automatic translation, kicks and bans, files, snapshots, reports, invitations, translations of
// chat lines, the scroll buttons, received pokes, music items, pending purchases, the photo overlay
// of a pair animation, the room image prompt at the end of edit mode and files posted to the room.
#include "applets/room/room_applet_world.h"

#include "applets/root/sgx_tarvo.h"
#include "application/src/application_main/sgb_web_requester.h"
#include "asset/kinds/sga_poke.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_file_uploader.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgc_chat_message.h"
#include "data/dab_value.h"
#include "picture/png_test_util.h"
#include "platform/os_global_events.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_poke.h"
#include "presence/sgd_user.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_room_list.h"
#include "presence/sgp_roster.h"
#include "render/material/dob_screen.h"
#include "scene/embeds/emb_animation.h"
#include "support/chat_roles_stand_ins.h"
#include "support/net_test_servers.h"
#include "support/rar_writer.h"
#include "support/room_editing_stand_in.h"
#include "ui/observers/aui_chat_scene_observer.h"
#include "ui/observers/sgi_interface_controller.h"
#include "windows/sgs_chat_scene_buddy_menu.h"
#include "windows/sgs_chat_scene_item_menu.h"
#include "windows/sgs_overlay.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace roomapplet;

namespace
{
using RText = SGX_ChatScene::Text;

// Calls the handler directly, with no event connection and no pump, so its effects that need no
// server are there when Fire returns. The argument types are deduced from the handler and from the
// arguments, and both must agree exactly; that is why callers write int32_t(18) or uint64_t(5)
// rather than a bare number.
template <class... A>
void Fire(SGX_ChatScene* applet, void (SGX_ChatScene::*handler)(const EVS_RecordT<A...>&), A... args)
{
    // The record holds addresses of the by-value parameters, so it is valid just for the length of
    // this call. A handler that kept the record would be left with dangling pointers.
    const EVS_RecordT<A...> record{{}, {&args...}};
    (applet->*handler)(record);
}

// Naming m_Scene through a derived type also works when the member is protected. The resulting
// member pointer belongs to the class that declares m_Scene, so the fixture can apply it to the
// plain SGX_Tarvo it gets from the applet controller, without a cast.
struct ReactionRootScene : SGX_Tarvo
{
    static auto Member() { return &ReactionRootScene::m_Scene; }
};

// The snapshot menu's picture requests.
class ReactionSnapshots : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(ReactionSnapshots, "ReactionSnapshots", RTTI_Node)

public:
    void OnImage(const EVS_RecordT<MOS_FileName>& r)
    {
        // Files are kept in order of arrival, and a test compares the whole list, so a second
        // request for the same picture would show up as well.
        m_Files.push_back(Narrow(r.Arg<0>().FileName_GetFullName()));
    }
    EVS_HandlerTemplate<ReactionSnapshots> m_Handler;
    std::vector<std::string> m_Files;
};

// Each test starts inside a synchronised room with scene id 31, the own user 7 and the users anna
// (18) and bob (19). The trace and the interface log are emptied at the end of set-up, which lets
// tests compare them with exact lists.
class RoomAppletReactions : public RoomAppletLogin
{
protected:
    void SetUp() override
    {
        // A fatal ASSERT in a called function only leaves that function. The wrapper makes the
        // failure end this set-up too, instead of going on with half a world.
        ASSERT_NO_FATAL_FAILURE(RoomAppletLogin::SetUp());
        // Runs after the base set-up and before the room is entered, so a derived fixture can
        // already use the base's nodes, while its servers are still up in time for the applet's
        // own set-up.
        ASSERT_NO_FATAL_FAILURE(BeforeEnter());
        // Both users are put in the room before the own user enters, so they arrive with the
        // room's first state and not as later newcomers.
        for (auto [id, name] : {std::pair<int32_t, const char*>{18, "anna"}, {19, "bob"}})
        {
            worldtest::User user;
            user.id = id;
            user.name = name;
            user.acg = 4;
            m_Room->userEnters(user);
        }
        EXPECT_TRUE(Enter().empty());
        // Entering returns before the room is complete. Tests look up the avatars of 18 and 19 and
        // use them without a null check, so set-up waits for the synchronised flag, two announced
        // items and both avatars.
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                Pump();
                return (m_Step->ChatScene_GetFlags() & SGX_ChatScene::CS_SYNCHRONISED) &&
                       m_Step->ChatScene_GetItemsAnnounced() >= 2 &&
                       m_WindowScene->FindMember<SGS_User>(u"18") &&
                       m_WindowScene->FindMember<SGS_User>(u"19");
            }));
        m_Root = m_Applets->AppletController_GetTarvoApplet();
        ASSERT_NE(m_Root, nullptr);
        (m_Root->*ReactionRootScene::Member()).Reference_Assign(m_WindowScene);
        // Creates the own avatar if entering has not already done so. The animation test takes the
        // avatar's embed from it, so the assertion that follows stops the test early when there is
        // none.
        if (!m_Step->ChatScene_GetOwnAvatar()) m_Step->ChatScene_CreateUser(7, RText(u"2.5,2.5,0.0,0.0"));
        ASSERT_NE(m_Step->ChatScene_GetOwnAvatar(), nullptr);
        m_Overlay = m_Step->ChatScene_GetOverlay();
        ASSERT_NE(m_Overlay, nullptr);
        // The last argument is the first word of each traced line. A report, for example, appears
        // as "report 0 1000 18 31", and tests match these lines literally.
        m_Trace.Watch(OS_GlobalEvents::GetInstance()->RequestSound, OS_GlobalEvents::GetInstance(), "sound");
        m_Trace.Watch(m_Ui->ReportViolation, m_Ui, "report");
        m_Trace.Watch(m_Step->EnableMenuButton, m_Step, "button");
        m_Trace.Watch(m_WindowScene->MusicRequested, m_WindowScene, "music");
        EVS_Connect(m_Ui->ShowSnapshotMenuWithImage, m_Ui, &m_Snapshots, m_Snapshots.m_Handler,
                    &ReactionSnapshots::OnImage);
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        // Canvases belong to the one screen instance, which outlives a test. Any left from before
        // are removed first so that the 1000 by 800 canvas is the sole one, and TearDown removes
        // it again.
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, 1000, 800}, {0, 0, 1000, 800}, 32, 0.0f, 1.0f);
        screen->Screen_Update();
        // Drops whatever entering the room has traced or logged. Without this the first Take in a
        // test would also return events of the set-up.
        m_Trace.Take();
        m_UiLog.InterfaceEventLog_Take();
    }
    // What a fixture starts before the room is entered (the applet's set-up connects to it).
    virtual void BeforeEnter() {}
    void TearDown() override
    {
        // gtest runs TearDown even after a fatal failure in SetUp, hence the null check on m_Root
        // below. The handler and the scene reference are undone first, because the base TearDown
        // comes last and takes down the world they point into.
        m_Snapshots.m_Handler.Handler_DisconnectAll();
        if (m_Root) (m_Root->*ReactionRootScene::Member()).Reference_Assign(nullptr);
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        DOB_Screen::Screen_GetInstance()->Screen_Update();
        RoomAppletLogin::TearDown();
    }
    // The room server's lines of the command since the last call.
    std::vector<std::string> RoomLinesOf(const std::string& command)
    {
        // Returns the matching lines that came after the mark m_RoomSeen and then moves the mark
        // to the end. Lines of other commands in that stretch are passed over for good: after
        // RoomLinesOf("ban") an earlier line of another command can no longer be fetched.
        std::vector<std::string> out;
        const std::vector<std::string> lines = m_Room->messages();
        // The blank after the command keeps a longer word with the same beginning from matching:
        // "ban" finds "ban 18 0" but would not find "bank 1".
        for (size_t i = m_RoomSeen; i < lines.size(); ++i)
            if (lines[i].rfind(command + " ", 0) == 0) out.push_back(lines[i]);
        m_RoomSeen = lines.size();
        return out;
    }
    // Pumps until the room server got n lines of the command in all.
    bool RoomGot(const std::string& command, size_t n)
    {
        // The count is a total and is not reset by RoomLinesOf. After four bans have been read,
        // waiting for one more means asking for 5, not 1.
        return WaitUntil(
            [&]
            {
                Pump();
                return m_Room->count(command) >= n;
            });
    }
    // Pumps until the presence server got n calls of the api.
    std::vector<nlohmann::json> PresenceCalls(const std::string& name, size_t n)
    {
        // The list is rebuilt on each pass because apiCalls gives the whole history; appending
        // would count old calls again. After a timeout the result may be shorter than n, as
        // EXPECT_TRUE does not stop the test, so callers assert the size before they index it.
        std::vector<nlohmann::json> out;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                Pump();
                out.clear();
                for (const prototest::ApiCall& call : m_Presence2->apiCalls())
                    if (call.name == name) out.push_back(call.body);
                return out.size() >= n;
            }));
        return out;
    }
    std::vector<SGP_Notification*> Notifications()
    {
        // Nodes flagged as garbage are already deleted in effect but may still hang in the list,
        // so they are left out. A missing list gives an empty result. The order is that of the
        // children, and tests read the newest notification with back().
        std::vector<SGP_Notification*> out;
        DAB_Node* list = m_Presence->FindNode<DAB_Node>(u"notifications");
        for (int32_t i = 0; list && i < list->Node_GetNumOfChildren(); ++i)
            if (RTTI_IsKindOf(list->Node_GetChildAt(i), SGP_Notification::GetStaticClass()) &&
                !(list->Node_GetChildAt(i)->m_Flags & DAB_Node::FLAG_GARBAGE))
                out.push_back(static_cast<SGP_Notification*>(list->Node_GetChildAt(i)));
        return out;
    }
    template <class T> T* Child(const char16_t* cls, const char16_t* name, DAB_Node* parent)
    {
        // The cast is unchecked: the class name in cls has to name T or a class derived from it.
        // The new node is attached to the parent at once, so the caller needs to keep no more than
        // the plain pointer.
        auto* node = static_cast<T*>(Factory()->Node_Create(MOS_StringTemp(cls), MOS_StringTemp(name), 0));
        parent->Node_ChildAttach(node);
        return node;
    }
    void SetS32(DAB_Node* parent, const char16_t* name, int32_t value)
    {
        // An existing node is reused, since options and session values may already be there and a
        // second child of the same name would make the lookup ambiguous. The count is set before
        // the value so that index 0 exists in a new node.
        DAB_S32* node = parent->FindNode<DAB_S32>(MOS_StringTemp(name));
        if (!node) node = Child<DAB_S32>(u"DAB_S32", name, parent);
        node->Value_SetCount(1);
        node->S32_SetValue(value, 0);
    }
    // A poke node of the room session; the asset is the fixture's loaded one unless given.
    SGD_Poke* Poke(int32_t number, SGD_Poke::Subject from, SGD_Poke::Subject to, const char16_t* asset,
                   SGA_Poke* picture)
    {
        // Builds by hand the node that a poke from the server would leave. It is filed under its
        // number in "pokes", where the session looks it up when PokeReceived fires with that
        // number, so the node has to exist before the event.
        DAB_Node* pokes = m_Session->FindNode<DAB_Node>(u"pokes");
        if (!pokes) pokes = Child<DAB_Node>(u"DAB_Node", u"pokes", m_Session);
        auto* poke = static_cast<SGD_Poke*>(Factory()->Node_Create(u"SGD_Poke", SGD_Decimal(number), 0));
        pokes->Node_ChildAttach(poke);
        poke->m_Number = number;
        poke->m_Sender = from;
        poke->m_Target = to;
        poke->m_AssetName = RText(asset);
        poke->m_Asset.Reference_Assign(picture);
        return poke;
    }
    bool PokeGone(int32_t number)
    {
        // A dropped poke counts as gone both while it is merely flagged as garbage and once the
        // node has really been removed, so the answer does not depend on whether a frame has run
        // in between.
        SGD_Poke* poke = m_Session->ChatSceneController_GetPoke(number);
        return !poke || (poke->m_Flags & DAB_Node::FLAG_GARBAGE);
    }
    // A total for the overlay's observer. Pokes of earlier cases may still be on show, so tests
    // compare the values before and after an event.
    size_t PokesShown() { return m_Overlay->ChatScene_GetObserver()->ChatSceneObserver_GetPokes().size(); }
    SGD_User* RoomUser(int32_t id) { return m_Session->ChatSceneController_GetUser(id); }

    SGX_Tarvo* m_Root = nullptr;
    SGS_ChatScene* m_Overlay = nullptr;
    ReactionSnapshots m_Snapshots;
    // Index of the first room server line that RoomLinesOf has not looked at yet.
    size_t m_RoomSeen = 0;
};

// Counts firings of an event without arguments. It serves for a user's IgnoreChanged as well as
// for a message's UpdateRequired.
class ReactionIgnoreCount : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(ReactionIgnoreCount, "ReactionIgnoreCount", RTTI_Node)

public:
    void On(const EVS_RecordT<>&) { ++m_Count; }
    EVS_HandlerTemplate<ReactionIgnoreCount> m_Handler;
    int32_t m_Count = 0;
};
} // namespace

TEST_F(RoomAppletReactions, TheRoomServersErrorsBecomeMessages)
{
    // The room name comes from the entry the applet was opened with, and is needed for the
    // expected "RoomBanned" line. An empty name would weaken that comparison, so it is ruled out
    // first.
    const std::string room = Narrow(m_Step->m_Entry.roomName);
    ASSERT_FALSE(room.empty());
    struct Case
    {
        const char* line;
        std::vector<std::string> ui;
        // Text expected in a warning, or null when the error goes to the interface and must leave
        // no warning.
        const char* warned;
    };
    // Codes 263 and 264 share one message. Code 300 has no interface message, so it ends in the
    // log, with its number and the last field of the line: "erro 300 y x" gives "300 x".
    const Case cases[] = {
        {"erro 209 x \"banned\"", {"RoomBanned " + room}, nullptr},
        {"erro 217 x \"no\"", {"BanUnauthorized"}, nullptr},
        {"erro 220 x \"no\"", {"PickUnauthorized"}, nullptr},
        {"erro 263 x \"no\"", {"ModifyUnauthorized"}, nullptr},
        {"erro 264 x \"no\"", {"ModifyUnauthorized"}, nullptr},
        {"erro 265 x \"idle\"", {"RoomIdleKick"}, nullptr},
        {"erro 300 y x", {}, "300 x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        m_Log.m_Lines.clear();
        m_Room->sendToAll(c.line);
        // A case ends either in an interface event or in a warning, so the wait accepts both.
        // Which of the two came is decided by the checks after it.
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                Pump();
                return !m_UiLog.m_Fired.empty() || Logged("WARN", "OnErrorReceivedImplementation") > 0;
            }));
        // Take also empties the log, without which the wait of the next case would be satisfied at
        // once by this case's event.
        EXPECT_EQ(m_UiLog.InterfaceEventLog_Take(), c.ui);
        EXPECT_EQ(Logged("WARN", c.warned ? c.warned : "OnErrorReceivedImplementation"), c.warned ? 1 : 0);
    }

    // A server text of 1 MB with line breaks is one log line of at most 256 characters.
    std::u16string huge(1 << 20, u'a');
    // Line breaks go to the positions 0, 1000, 2000 and so on, and a control character to position
    // 1. The text therefore begins with a line break, then \x01, then "a", and the escaped log
    // line has to begin with "301 \n\x01a" in visible characters.
    for (size_t i = 0; i < huge.size(); i += 1000) huge[i] = u'\n';
    huge[1] = u'\x01';
    m_Log.m_Lines.clear();
    // Fired on the session directly, so the long text reaches the handler whole and the log can be
    // checked without pumping.
    m_Session->ErrorReceived.Event_Fire(301, RText(MOS_StringTemp(huge.data(), int32_t(huge.size()))));
    ASSERT_EQ(Logged("WARN", "301 "), 1);
    for (const std::string& line : m_Log.m_Lines)
        if (line.find("301 ") != std::string::npos)
        {
            EXPECT_EQ(line.find('\n'), std::string::npos);
            EXPECT_NE(line.find("301 \\n\\x01a"), std::string::npos) << line.substr(0, 80);
        }
    const RText made =
        SGX_ChatScene_MakeErrorLine(301, RText(MOS_StringTemp(huge.data(), int32_t(huge.size()))));
    // The input is far longer than the limit, so the line must fill it exactly. Escapes and the
    // number count towards the length.
    EXPECT_EQ(made.StringMemory_GetLength(), kErrorLineLimit);
}

TEST_F(RoomAppletReactions, IgnoreTogglesOnThePresenceServerAndTellsTheRoomUser)
{
    SGD_User* anna = RoomUser(18);
    ASSERT_NE(anna, nullptr);
    ReactionIgnoreCount changed;
    // Counts each time the room user is told of a change. The steps below expect 1 after the
    // click, 2 after the server's roster update and 3 after the next click.
    EVS_Connect(anna->IgnoreChanged, anna, &changed, changed.m_Handler, &ReactionIgnoreCount::On);
    // As the connecting box connects it.
    EVS_Connect(m_Presence->BuddyIgnoreStateChanged, m_Presence.get(), static_cast<SGX_ChatScene*>(m_Step),
                m_Step->ChatScene_GetHandler(SGX_ChatScene::RH_IGNORE_STATE),
                &SGX_ChatScene::OnBuddyIgnoreStateChangedImplementation);
    // The click works on the relation held in the roster, so anna has to be a buddy there first.
    // The room user and the roster entry are separate nodes with the same id.
    m_Presence->Presence_GetRoster()->Roster_AddMutualBuddy(18, RText(u"anna"), RText(), RText());
    ASSERT_NE(SGP_Roster::Roster_FindBuddy(m_Presence->Presence_GetRoster(), 18), nullptr);
    Fire(m_Step, &SGX_ChatScene::OnIgnoreUserClickedImplementation, int32_t(18));
    std::vector<nlohmann::json> calls = PresenceCalls("roster_change_friend", 1);
    ASSERT_EQ(calls.size(), 1u);
    // Status 3 asks the server to ignore and status 4 to end it. Which one is sent depends on the
    // relation the roster holds at the time of the click, as the three clicks in this test show.
    EXPECT_EQ(calls[0].value("status", 0), 3) << calls[0].dump();
    EXPECT_EQ(changed.m_Count, 1);

    // The server's roster update: ignored now; the presence client tells the room user.
    m_Presence2->send("rosu 18 anna 3 0");
    // Until the update is in, the roster still holds the old relation and another click would send
    // 3 again. The second count shows that it has arrived and reached the room user.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return changed.m_Count == 2;
        }));
    Fire(m_Step, &SGX_ChatScene::OnIgnoreUserClickedImplementation, int32_t(18));
    calls = PresenceCalls("roster_change_friend", 2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].value("status", 0), 4) << calls[1].dump();
    EXPECT_EQ(changed.m_Count, 3);
    // Ignored by her only: the own user has not ignored her, so the click ignores.
    m_Presence2->send("rosu 18 anna 0 3");
    // The line's first number becomes m_Relation and its second m_ReverseRelation. Both are
    // awaited, because the next click must see 0 and 3: a mix-up of the two directions would send
    // 4 instead of 3.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            const SGD_User* buddy = SGP_Roster::Roster_FindBuddy(m_Presence->Presence_GetRoster(), 18);
            return buddy && buddy->m_Relation == 0 && buddy->m_ReverseRelation == 3;
        }));
    Fire(m_Step, &SGX_ChatScene::OnIgnoreUserClickedImplementation, int32_t(18));
    calls = PresenceCalls("roster_change_friend", 3);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].value("status", 0), 3) << calls[2].dump();
    // The third click's effect on the counter is left open, so the counter is put to a known value
    // before the check that somebody else's change leaves it alone.
    changed.m_Count = 3;

    // A user who left; a changed state of somebody not in the room.
    Fire(m_Step, &SGX_ChatScene::OnIgnoreUserClickedImplementation, int32_t(55));
    Fire(m_Step, &SGX_ChatScene::OnAutoTranslateToggledImplementation, int32_t(55));
    // One warning from each of the two handlers, as user 55 has no data in the room.
    EXPECT_EQ(Logged("WARN", "user data not found"), 2);
    m_Presence->BuddyIgnoreStateChanged.Event_Fire(55, 1);
    EXPECT_EQ(changed.m_Count, 3);
    // The counter is a local object, so it is taken off the events before it goes out of scope.
    // Otherwise a later change during TearDown would call into a dead object.
    changed.m_Handler.Handler_DisconnectAll();

    // Automatic translation flips bit 8 and back; nothing goes to a server.
    const uint32_t before = anna->m_UserFlags;
    // The 8 is a mask, not a bit index. Flags of 0 become 8 and then 0 again, while the other bits
    // stay as they were, which the comparison of the whole value confirms.
    Fire(m_Step, &SGX_ChatScene::OnAutoTranslateToggledImplementation, int32_t(18));
    EXPECT_EQ(anna->m_UserFlags, before ^ 8u);
    Fire(m_Step, &SGX_ChatScene::OnAutoTranslateToggledImplementation, int32_t(18));
    EXPECT_EQ(anna->m_UserFlags, before);
}

TEST_F(RoomAppletReactions, KicksBansFilesSnapshotsAndInvitations)
{
    using Handler = void (SGX_ChatScene::*)(const EVS_RecordT<int32_t>&);
    // The four handlers send the same command and differ in its last number alone; a kick is a ban
    // with 0.
    const std::pair<Handler, const char*> bans[] = {
        {&SGX_ChatScene::OnKickUserClickedImplementation, "ban 18 0"},
        {&SGX_ChatScene::OnBanUserShortClickedImplementation, "ban 18 300"},
        {&SGX_ChatScene::OnBanUserLongClickedImplementation, "ban 18 1800"},
        {&SGX_ChatScene::OnBanUserVeryLongClickedImplementation, "ban 18 7200"},
    };
    // The result is thrown away: the call just moves the mark, so that the lines read after the
    // loop are those of the four clicks.
    RoomLinesOf("ban");
    for (size_t i = 0; i < std::size(bans); ++i)
    {
        // Each line is awaited before the next click, so the server's order matches the table and
        // the comparison by index below holds.
        Fire(m_Step, bans[i].first, int32_t(18));
        ASSERT_TRUE(RoomGot("ban", i + 1));
    }
    std::vector<std::string> sent = RoomLinesOf("ban");
    ASSERT_EQ(sent.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(sent[i], bans[i].second);
    // The kick entry of the buddy menu opened on her avatar.
    SGS_Member* anna = m_WindowScene->FindMember<SGS_User>(u"18");
    SGS_Member::STATE_TRANSITION entered{1};
    SGS_ScenePick::BUTTON_TYPE right{2};
    // The handler gets the event as a click on her avatar would deliver it: the member, transition
    // 1 and button 2. The record holds pointers to the arguments, so the member itself is passed
    // as a pointer to the pointer anna.
    m_Step->OnMemberSelectedImplementation(
        EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>{
            {}, {&anna, &entered, &right}});
    auto* menu = static_cast<SGS_ChatSceneBuddyMenu*>(m_Step->ChatScene_GetMenu(SGX_ChatScene::MENU_BUDDY));
    ASSERT_NE(menu, nullptr);
    menu->KickUserClicked.Event_Fire(18);
    ASSERT_TRUE(RoomGot("ban", 5));
    // The four earlier bans were consumed by the last RoomLinesOf, so just the line from the menu
    // is left. It shows that opening the menu connected its kick entry to the room.
    EXPECT_EQ(RoomLinesOf("ban"), std::vector<std::string>{"ban 18 0"});

    // Files: the buddy menu's for that user, the own avatar menu's for the whole room.
    Fire(m_Step, &SGX_ChatScene::OnBuddyMenuSendFileImplementation, int32_t(18));
    EXPECT_EQ(m_Overlay->m_FileTargetUserId, 18);
    // The target is stored on the overlay as a user and a scene. The scene id is this room's, and
    // the user id 0 set by the next call stands for everybody in it.
    EXPECT_EQ(m_Overlay->m_FileTargetSceneId, 31);
    Fire(m_Step, &SGX_ChatScene::OnAvatarMenuSendFileImplementation);
    EXPECT_EQ(m_Overlay->m_FileTargetUserId, 0);

    Fire(m_Step, &SGX_ChatScene::OnShowCameraNavigationImplementation);
    EXPECT_EQ(m_UiLog.InterfaceEventLog_Take(), std::vector<std::string>{"ShowSnapshotMenu"});

    // A buddy dropped on the floor is invited to this room.
    SGS_Grid* grid = m_Step->ChatScene_GetGrid();
    ASSERT_NE(grid, nullptr);
    // User 42 is not in the room. The invitation goes through the presence server rather than the
    // room server, which is why its lines are searched below.
    grid->BuddyDropped.Event_Fire(42);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return m_Presence2->count("invi") >= 1;
        }));
    std::vector<std::string> invitations;
    for (const std::string& line : m_Presence2->messages())
        if (line.rfind("invi ", 0) == 0) invitations.push_back(line);
    ASSERT_EQ(invitations.size(), 1u);
    // The ids are looked for anywhere in the line, so the test fixes that buddy 42 and room 31 are
    // named but not at which position.
    const std::vector<std::string> words = prototest::Words(invitations[0]);
    EXPECT_NE(std::find(words.begin(), words.end(), "42"), words.end()) << invitations[0];
    EXPECT_NE(std::find(words.begin(), words.end(), "31"), words.end()) << invitations[0];
}

TEST_F(RoomAppletReactions, TranslationsSavesReportsAndScrollButtons)
{
    SGC_Chat* chat = m_Overlay->ChatScene_GetChat();
    ASSERT_NE(chat, nullptr);
    // The chat's node name is the key that ties an answer to its chat. The request carries it out
    // and the answer brings it back.
    const RText key(chat->Node_GetName());
    std::vector<std::string> requests;
    TST_ChatTranslations translations;
    translations.request = [&](const RText& chatKey, uint64_t id, const RText& text)
    { requests.push_back(Narrow(chatKey) + " " + std::to_string(id) + " " + Narrow(text)); };
    Fire(m_Step, &SGX_ChatScene::OnTranslateTextImplementation, uint64_t(5), RText(u"hallo"));
    EXPECT_EQ(requests, std::vector<std::string>{Narrow(key) + " 5 hallo"});

    SGC_Chat::Sender anna;
    anna.id = 18;
    SGC_ChatMessage* line = chat->Chat_AppendMessage(1000, anna, 0, 31, SGC_ChatMessage::MT_TEXT,
                                                     RText(u"hallo"), 1000, 0, 0, 0, nullptr);
    ASSERT_NE(line, nullptr);
    // The chat hands out the id, so it is read back from the message rather than assumed.
    const uint64_t id = line->m_MessageId;
    ReactionIgnoreCount updates;
    EVS_Connect(line->UpdateRequired, line, &updates, updates.m_Handler, &ReactionIgnoreCount::On);
    // Another chat's answer changes nothing and logs nothing.
    m_Log.m_Lines.clear();
    // The key is compared before the message id is looked up: a foreign key is dropped silently
    // even with a valid id, while the right key with an unknown id, tried next, logs a warning.
    Fire(m_Step, &SGX_ChatScene::OnTranslationReceivedImplementation, RText(u"presence-9"), id,
         RText(u"hello"));
    EXPECT_TRUE(line->m_AlternativeText.StringMemory_IsEmpty());
    EXPECT_EQ(updates.m_Count, 0);
    EXPECT_TRUE(m_Log.m_Lines.empty());
    Fire(m_Step, &SGX_ChatScene::OnTranslationReceivedImplementation, key, id + 1000, RText(u"hello"));
    EXPECT_EQ(Logged("WARN", "message node not found"), 1);
    Fire(m_Step, &SGX_ChatScene::OnTranslationReceivedImplementation, key, id, RText(u"hello"));
    EXPECT_EQ(Narrow(line->m_AlternativeText), "hello");
    EXPECT_EQ(updates.m_Count, 1);
    // A second answer replaces the first; an answer of 1 MB is kept whole.
    const std::u16string huge(1 << 20, u'z');
    Fire(m_Step, &SGX_ChatScene::OnTranslationReceivedImplementation, key, id,
         RText(MOS_StringTemp(huge.data(), int32_t(huge.size()))));
    // 1 << 20 is 1,048,576 characters. Unlike the error line, a translation is not shortened.
    EXPECT_EQ(line->m_AlternativeText.StringMemory_GetLength(), 1 << 20);
    EXPECT_EQ(updates.m_Count, 2);
    updates.m_Handler.Handler_DisconnectAll();

    // Reports, each with the room's scene id last.
    Fire(m_Step, &SGX_ChatScene::OnReportUserClickedImplementation, int32_t(18), uint64_t(1000));
    Fire(m_Step, &SGX_ChatScene::OnReportTextAbuseImplementation, int32_t(18), uint64_t(1001), int32_t(0));
    Fire(m_Step, &SGX_ChatScene::OnReportTextAbuseImplementation, int32_t(18), uint64_t(1002), int32_t(1));
    Fire(m_Step, &SGX_ChatScene::OnReportPictureAbuseImplementation, int32_t(19), uint64_t(1003));
    // The fields after the label are report kind, the passed 64-bit value, user and scene. The
    // last argument of a text report picks the kind: 0 gives kind 0 and 1 gives kind 10. A picture
    // report has kind 2.
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"report 0 1000 18 31", "report 0 1001 18 31",
                                                        "report 10 1002 18 31", "report 2 1003 19 31"}));

    // Scroll states: the root applet takes the room's while the room is current.
    m_Overlay->m_ScrollState[0] = 0;
    m_Overlay->m_ScrollState[1] = 1;
    m_Overlay->m_ScrollState[2] = 2;
    // The root applet copies the three states when the overlay asks for an update, provided the
    // room is the current applet. Three different values make a swapped index visible.
    m_Root->Tarvo_ApplyCurrentApplet(m_Step, 1);
    m_Overlay->ScrollButtonsNeedUpdate.Event_Fire();
    EXPECT_EQ(std::vector<int32_t>(m_Root->m_ChatScrollButtons, m_Root->m_ChatScrollButtons + 3),
              (std::vector<int32_t>{0, 1, 2}));
    m_Root->Tarvo_ApplyCurrentApplet(nullptr, 1);
    m_Overlay->m_ScrollState[0] = 2;
    m_Overlay->ScrollButtonsNeedUpdate.Event_Fire();
    // The room is no longer current, so its new state 2 is not copied and the root keeps the 0 it
    // took before.
    EXPECT_EQ(m_Root->m_ChatScrollButtons[0], 0);

    // Without the overlay: the answer is dropped with its warning.
    m_Step->Applet_Stop();
    Fire(m_Step, &SGX_ChatScene::OnTranslationReceivedImplementation, key, id, RText(u"late"));
    Fire(m_Step, &SGX_ChatScene::OnTranslateTextImplementation, uint64_t(5), RText(u"again"));
    // Both calls after the stop find no overlay, yet there is one warning: the late answer logs
    // it, and the translate request is dropped without one. The number of requests stays at 1 for
    // the same reason.
    EXPECT_EQ(Logged("WARN", "menu not found"), 1);
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(RoomAppletReactions, PokesShowBetweenTheirParticipantsAndNoticeTheOwnUser)
{
    // An asset ready for use without a loader: it has load data with a 4 by 4 picture and is in
    // the loaded state. A poke with this asset is shown as soon as it is received.
    SGA_Poke loaded;
    auto* data = new SGA_Poke::Data();
    loaded.m_LoadData.Reference_Assign(data);
    data->m_Picture.Reconstruct(4, 4);
    loaded.m_State = SGA_Asset::ASSET_STATE::loaded;
    // The applet's template brings the wording.
    int32_t code = 0;
    // Reads the template into a node of its own to check the wording that is shipped, then deletes
    // it. The rest of the test uses a separate node on the applet.
    DAB_Node* made = DataBase()->DataBase_ReadNodeFromString(u"applet.template.chatscene", u"probe", &code);
    ASSERT_NE(made, nullptr);
    const DAB_String* wording = made->FindNode<DAB_String>(u"poketext");
    ASSERT_NE(wording, nullptr);
    EXPECT_EQ(Narrow(RText(wording->String_GetValue(0))), "%1 poked you with %2");
    Factory()->Factory_DeleteNode(&made, 0, 1);
    auto* text = Child<DAB_String>(u"DAB_String", u"poketext", m_Step);
    text->Value_SetCount(1);
    // The wording names %1 twice, so the cases also show that each occurrence is replaced and not
    // just the first.
    text->String_SetValue(MOS_StringTemp(u"%1 poked you with %2 (%1)"), 0);
    RoomUser(18)->m_DisplayName = RText(u"Bob");
    struct Case
    {
        SGD_Poke::Subject from;
        SGD_Poke::Subject to;
        const char16_t* asset;
        // How many pokes the event adds to the overlay, 0 or 1.
        size_t shown;
        const char* notice; // null: none
    };
    // A notice needs a sending user in the room and the own user 7 as target. A poke between 18
    // and 19 is just shown, as are those with the dj, quiz, daze and all names, even when aimed at
    // 7. Sender 66 is not in the room, so nothing is shown at all.
    const Case cases[] = {
        {{0, 101}, {7, 0}, u"poke-kiss", 1, nullptr},
        {{18, 0}, {19, 0}, u"poke-kiss", 1, nullptr},
        {{18, 0}, {7, 0}, u"poke-kiss", 1, "Bob poked you with poke-kiss (Bob)"},
        {{18, 0}, {7, 0}, u"poke-dj-vote", 1, nullptr},
        {{18, 0}, {7, 0}, u"x-poke-quiz-1", 1, nullptr},
        {{18, 0}, {7, 0}, u"poke-daze-a", 1, nullptr},
        {{18, 0}, {7, 0}, u"poke-all-b", 1, nullptr},
        {{66, 0}, {7, 0}, u"poke-kiss", 0, nullptr},
    };
    int32_t number = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(RText(c.asset)) + " " + std::to_string(c.from.userId));
        const size_t shown = PokesShown();
        const size_t notes = Notifications().size();
        // The node has to be in place before the event, which carries no more than the number.
        Poke(number, c.from, c.to, c.asset, &loaded);
        m_Session->PokeReceived.Event_Fire(number);
        EXPECT_EQ(PokesShown() - shown, c.shown);
        const std::vector<SGP_Notification*> now = Notifications();
        ASSERT_EQ(now.size() - notes, c.notice ? 1u : 0u);
        if (c.notice)
        {
            EXPECT_EQ(Narrow(now.back()->m_Text), c.notice);
            EXPECT_EQ(Narrow(now.back()->m_Icon), "generic-info");
            EXPECT_EQ(Narrow(now.back()->m_URL), "users/view/Bob");
        }
        // The session's node is released in every case, also when the poke was not shown, so
        // handled pokes do not pile up.
        EXPECT_TRUE(PokeGone(number));
        ++number;
    }

    // Names chosen by the other user: one encoded path segment, never a second pass over the text.
    struct Name
    {
        const char16_t* name;
        const char* url; // empty: no link
    };
    // In the link "/" becomes %2F, "?" %3F, "=" %3D, "%" %25 and "#" %23, so the name stays one
    // path segment. Other characters are encoded by their UTF-8 bytes, here two for the first and
    // three for the second. An empty name and ".." get no link, as neither can stand as a segment.
    const Name names[] = {
        {u"a/../b?x=%2#", "users/view/a%2F..%2Fb%3Fx%3D%252%23"},
        {u"", ""},
        {u"..", ""},
        {u"\u00e4\u4e2d", "users/view/%C3%A4%E4%B8%AD"},
    };
    for (const Name& n : names)
    {
        SCOPED_TRACE(n.url);
        RoomUser(18)->m_DisplayName = RText(n.name);
        Poke(number, {18, 0}, {7, 0}, u"poke-kiss", &loaded);
        m_Session->PokeReceived.Event_Fire(number++);
        ASSERT_FALSE(Notifications().empty());
        const std::u16string name(n.name);
        // The first name contains "%2" itself. It has to come out unchanged, which fails if the
        // sender's name is put in first and the result is then searched again for %2.
        const std::u16string expected = name + u" poked you with poke-kiss (" + name + u")";
        const RText& got = Notifications().back()->m_Text;
        EXPECT_EQ(std::u16string(got.StringMemory_GetText(), size_t(got.StringMemory_GetLength())), expected);
        EXPECT_EQ(Narrow(Notifications().back()->m_URL), n.url);
    }

    // Without "poketext": an empty text with the link.
    RoomUser(18)->m_DisplayName = RText(u"Bob");
    // The delete call takes the address of a DAB_Node pointer, so the node is passed through a
    // base pointer. The variable text still holds the old address afterwards and must not be used
    // again.
    DAB_Node* node = text;
    Factory()->Factory_DeleteNode(&node, 0, 1);
    Poke(number, {18, 0}, {7, 0}, u"poke-kiss", &loaded);
    m_Session->PokeReceived.Event_Fire(number++);
    EXPECT_EQ(Narrow(Notifications().back()->m_Text), "");
    EXPECT_EQ(Narrow(Notifications().back()->m_URL), "users/view/Bob");

    // A poke the session lacks, and a node without its asset reference.
    m_Session->PokeReceived.Event_Fire(4000000);
    Poke(number, {18, 0}, {7, 0}, u"poke-kiss", nullptr);
    m_Session->PokeReceived.Event_Fire(number);
    // One warning for the number without a node and one for the node without an asset. The second
    // node is still released, as the next check shows.
    EXPECT_EQ(Logged("WARN", "poke data not found"), 2);
    EXPECT_TRUE(PokeGone(number++));

    // An asset still loading: shown when it arrives, repeated announcements connect once; dropped
    // when the overlay went meanwhile.
    SGA_Poke loading;
    // The asset has neither load data nor the loaded state yet, so the applet has to wait for
    // PokeAssetTransferred instead of showing the poke.
    const size_t before = PokesShown();
    SGD_Poke* late = Poke(number, {18, 0}, {7, 0}, u"poke-kiss", &loading);
    m_Session->PokeReceived.Event_Fire(number);
    m_Session->PokeReceived.Event_Fire(number);
    // Announced twice, connected once. With two connections the poke would be shown twice when its
    // asset arrives.
    EXPECT_EQ(late->PokeAssetTransferred.Event_GetHandlerCount(), 1);
    EXPECT_EQ(PokesShown(), before);
    loading.m_LoadData.Reference_Assign(new SGA_Poke::Data());
    loading.Poke_GetData()->m_Picture.Reconstruct(4, 4);
    // Data and state are complete before the event is fired, since the handler reads the asset as
    // soon as it is called.
    loading.m_State = SGA_Asset::ASSET_STATE::loaded;
    late->PokeAssetTransferred.Event_Fire();
    EXPECT_EQ(PokesShown(), before + 1);
    EXPECT_TRUE(PokeGone(number++));
    SGA_Poke never;
    late = Poke(number, {18, 0}, {7, 0}, u"poke-kiss", &never);
    m_Session->PokeReceived.Event_Fire(number);
    m_Step->Applet_Stop();
    // The connection outlives the stopped overlay. The handler then has nowhere to show the poke,
    // but still has to release its node.
    late->PokeAssetTransferred.Event_Fire();
    EXPECT_TRUE(PokeGone(number));
    // Runs a frame while the assets declared in this test still exist, after the last poke that
    // refers to one has been dropped.
    Frame();
}

TEST_F(RoomAppletReactions, MusicItemsAndPendingPurchases)
{
    struct Step
    {
        bool added;
        int32_t item;
        std::vector<std::string> music;
    };
    // With 12 selected, items other than 12 change nothing. Adding 12 requests its address, and
    // removing it requests item -1 with an empty address, which ends the music.
    SetS32(m_Step, u"streamitem", 12);
    for (const Step& s : {Step{true, 12, {"music 12 http://s/12"}}, Step{true, 13, {}}, Step{false, 13, {}},
                          Step{false, 12, {"music -1 "}}})
    {
        SCOPED_TRACE(std::to_string(s.added) + " " + std::to_string(s.item));
        if (s.added)
            m_Ui->MusicItemAdded.Event_Fire(s.item, RText(("http://s/" + std::to_string(s.item)).c_str()));
        else
            m_Ui->MusicItemRemoved.Event_Fire(s.item);
        EXPECT_EQ(m_Trace.Take(), s.music);
    }
    // With -2 each added item is requested, so 6 follows 5, but removing 6 requests nothing. Low
    // bandwidth, switched on further down, suppresses even the adding.
    SetS32(m_Step, u"streamitem", -2);
    SetS32(m_Options, u"lowbandwidth", 0);
    m_Ui->MusicItemAdded.Event_Fire(5, RText(u"a"));
    m_Ui->MusicItemAdded.Event_Fire(6, RText(u"b"));
    m_Ui->MusicItemRemoved.Event_Fire(6);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"music 5 a", "music 6 b"}));
    SetS32(m_Options, u"lowbandwidth", 1);
    m_Ui->MusicItemAdded.Event_Fire(7, RText(u"c"));
    EXPECT_TRUE(m_Trace.Take().empty());

    // The purchase box stays for a pending purchase of 0 and goes for 1.
    m_Options->Options_SetConfirmItemPurchase(1);
    auto* offer = Child<SGD_ObjectTemplate>(u"SGD_ObjectTemplate", u"offer", m_Holder);
    offer->m_TemplateId = 1;
    offer->m_Name = RText(u"Lamp");
    // Confirmation was switched on above, so the click opens the purchase box instead of buying at
    // once.
    Fire(m_Step, &SGX_ChatScene::OnItemBuyClickedImplementation, offer,
         SGS_ItemInfo::PAYMENT_FIRST_CURRENCY);
    SGS_MessageBox* box = m_Step->ChatScene_GetPurchaseBox();
    ASSERT_NE(box, nullptr);
    m_Presence->PurchasePending.Event_Fire(0);
    EXPECT_EQ(m_Step->ChatScene_GetPurchaseBox(), box);
    m_Presence->PurchasePending.Event_Fire(1);
    EXPECT_EQ(m_Step->ChatScene_GetPurchaseBox(), nullptr);
    // The box can still be read here: closing it clears the applet's pointer and flags the node,
    // and no frame has run since that could have removed it.
    EXPECT_TRUE(box->m_Flags & DAB_Node::FLAG_GARBAGE);
}

TEST_F(RoomAppletReactions, PairAnimationsOfTheOwnAvatarFrameATiltedPhoto)
{
    SGS_User* own = m_Step->ChatScene_GetOwnAvatar();
    EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(own, 0);
    ASSERT_NE(embed, nullptr);
    // An empty request, standing for "no animation before". AnimationStarted takes the previous
    // request first and the new one second.
    EMB_AnimationRequest none;
    EMB_AnimationRequest pair =
        EMB_AnimationRequest::Animation_ByName(RText(u"pair-hug"), 4, 0, 101, 1.0f, 0.0f, 0.35f, RText());
    // The own user is the active partner and anna the passive one. The photo needs both in the
    // room, as the last step shows with a partner who is not.
    pair.m_ActiveUserId = 7;
    pair.m_PassiveUserId = 18;
    EMB_AnimationRequest single =
        EMB_AnimationRequest::Animation_ByName(RText(u"wave"), 4, 0, 101, 1.0f, 0.0f, 0.35f, RText());

    // The counter is shared by all room applets and keeps its value between tests, so the names
    // are checked relative to its value now. The reference lets the test see later changes.
    uint32_t& counter = SGX_ChatScene::ChatScene_GetPhotoCounter();
    const uint32_t n = counter;
    embed->AnimationStarted.Event_Fire(&none, &pair);
    SGS_Overlay* first = m_Step->ChatScene_GetPhotoOverlay();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Narrow(RText(first->Node_GetName())), "overlay-" + std::to_string(n));
    // A pair animation directly after another replaces the photo. The new overlay gets the next
    // number, so its name cannot clash with that of the old one.
    embed->AnimationStarted.Event_Fire(&pair, &pair);
    SGS_Overlay* second = m_Step->ChatScene_GetPhotoOverlay();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Narrow(RText(second->Node_GetName())), "overlay-" + std::to_string(n + 1));
    EXPECT_EQ(counter, n + 2);
    // The tilt is in radians: 0.017453292 is one degree, so the limit is 15 degrees or about 0.262
    // either way. The small addition allows for float rounding.
    EXPECT_LE(std::fabs(second->Overlay_GetTilt()), 15.0f * 0.017453292f + 1e-6f);
    const std::vector<std::string> sounds = m_Trace.Take();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "sound PhotoSoundEvent"), 2);

    // A snapshot of the photo opens the snapshot menu with its file.
    second->OverlaySnapshotCreated.Event_Fire(MOS_FileName("photo-1.png"));
    EXPECT_EQ(m_Snapshots.m_Files, std::vector<std::string>{"photo-1.png"});

    // Another animation hides the photo and makes none.
    embed->AnimationStarted.Event_Fire(&pair, &single);
    EXPECT_EQ(m_Step->ChatScene_GetPhotoOverlay(), nullptr);
    EXPECT_EQ(counter, n + 2);

    // A partner who is not in the room: the overlay made for it is hidden and let go.
    pair.m_PassiveUserId = 77;
    embed->AnimationStarted.Event_Fire(&single, &pair);
    EXPECT_EQ(m_Step->ChatScene_GetPhotoOverlay(), nullptr);
    // The number was used up although no photo is left, which shows that the overlay was made
    // before the missing partner was noticed.
    EXPECT_EQ(counter, n + 3);
}

TEST_F(RoomAppletReactions, TheEndOfEditModeRemindsTheOwnerOfAMissingRoomImageEveryThirdTime)
{
    SGD_User* own = m_Presence->Presence_GetUser();
    SGP_RoomList* rooms = m_Presence->Presence_GetRoomList();
    ASSERT_NE(rooms, nullptr);
    const auto end = [&] { m_WindowScene->SceneEditModeOnOff.Event_Fire(0); };
    const auto count = [&] { return SGX_GetRoomImageNagScreenCount(m_Options); };
    // A closed box may remain as a node flagged as garbage, so a pointer alone does not mean that
    // the prompt is on screen.
    const auto shown = [&]
    {
        SGS_MessageBox* box = m_Step->ChatScene_GetRoomImageBox();
        return box && !(box->m_Flags & DAB_Node::FLAG_GARBAGE);
    };
    ASSERT_NE(m_Options->FindNode<DAB_S32>(u"roomimagenagscreencount"), nullptr);
    SetS32(m_Options, u"roomimagenagscreencount", 2);

    // Not the own room; the room list without the room.
    SetS32(m_Session, u"ownerid", 9);
    // Owner 9 is somebody else, so this end is passed over silently. With owner 7 the room counts
    // as the own one, and the missing list entry is then worth the single warning checked below.
    end();
    SetS32(m_Session, u"ownerid", 7);
    end();
    EXPECT_EQ(Logged("WARN", "room data not found"), 1);
    // The own room, first with a picture.
    m_Presence2->send("sceu id=31 tid=1 oid=7 name=Lounge imageurl=\"http://img/31.png\"");
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return rooms->RoomList_FindRoom(31) != nullptr;
        }));
    end();
    // Still 2: neither a foreign room, nor an unlisted one, nor one with a picture counts down.
    EXPECT_EQ(count(), 2);
    rooms->RoomList_FindRoom(31)->m_ImageURL = RText();
    // With the picture gone the role decides. Values 1 and 5 leave the counter alone, while 4, set
    // after the loop, lets it count.
    for (int32_t role : {1, 5})
    {
        own->m_Acg = role;
        end();
        EXPECT_EQ(count(), 2);
    }
    own->m_Acg = 4;
    end();
    // The counter goes 2, 1, 0 on the first two ends without a prompt. The third end finds 0,
    // shows the prompt and puts the counter back to 2, so the prompt comes every third time.
    EXPECT_EQ(count(), 1);
    end();
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(shown());
    // The event also fires when edit mode begins, with 1. That must not count, or the prompt would
    // come too early.
    m_WindowScene->SceneEditModeOnOff.Event_Fire(1);
    EXPECT_EQ(count(), 0);
    end();
    EXPECT_EQ(count(), 2);
    ASSERT_TRUE(shown());
    SGS_MessageBox* box = m_Step->ChatScene_GetRoomImageBox();
    EXPECT_EQ(Narrow(RText(box->Node_GetName())), "messagebox-roomimagenotset");
    EXPECT_EQ(box->Member_GetScene(), m_WindowScene);
    EXPECT_EQ(box->Selected.Event_GetHandlerCount(), 1);

    // Another button only closes it; the first asks for the snapshot menu of the room.
    box->Selected.Event_Fire(1);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(m_UiLog.InterfaceEventLog_Take().empty());
    // Skips the countdown: with 0 the very next end shows the prompt again, this time to press the
    // first button.
    SetS32(m_Options, u"roomimagenagscreencount", 0);
    end();
    ASSERT_TRUE(shown());
    m_Step->ChatScene_GetRoomImageBox()->Selected.Event_Fire(0);
    EXPECT_FALSE(shown());
    EXPECT_EQ(m_UiLog.InterfaceEventLog_Take(), std::vector<std::string>{"ShowSnapshotMenu room"});

    // Without the option node the prompt shows every time and nothing is written.
    DAB_Node* option = m_Options->FindNode<DAB_S32>(u"roomimagenagscreencount");
    // Detached and not deleted, so the same node can be put back at the end. While it is away the
    // prompt has no counter to read and must not create one.
    m_Options->Node_ChildDetach(option);
    for (int32_t i = 0; i < 2; ++i)
    {
        end();
        EXPECT_TRUE(shown());
        EXPECT_EQ(m_Options->FindNode<DAB_S32>(u"roomimagenagscreencount"), nullptr);
    }
    m_Options->Node_ChildAttach(option);
}

TEST_F(RoomAppletReactions, LostEditPermissionsEndEditModeAndUploadsArePostedToTheRoom)
{
    DAB_S32* permissions = m_Session->FindNode<DAB_S32>(u"permissions");
    ASSERT_NE(permissions, nullptr);
    // Reads the flag from the scene itself, so the checks cover what the user would see and not
    // just the button's state.
    const auto editing = [&] { return (m_WindowScene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE) != 0; };
    permissions->S32_SetValue(0xFFFF, 0);
    TST_RoomEditing roomEditing;
    roomEditing.hasEditPermission = [](DAB_Node* room)
    { return SGD_ChatSceneController::ChatSceneController_HasEditPermissionOf(room); };
    m_Step->ChatScene_HandleInput(SGS_MenuCommand::BEGIN_ROOM_EDIT, RText());
    ASSERT_TRUE(editing());
    m_Session->PermissionsChanged.Event_Fire();
    // Still permitted: the button stays enabled and edit mode goes on. Once the permissions are 0,
    // the same event disables the button and ends edit mode.
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"button 7 1"});
    EXPECT_TRUE(editing());
    permissions->S32_SetValue(0, 0);
    m_Session->PermissionsChanged.Event_Fire();
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"button 7 0"});
    EXPECT_FALSE(editing());

    // Uploads: the room's own scene id only; a target that left is refused.
    size_t sent = 0;
    // The baseline of chat posts made before the uploads; each comparison adds 0 or 1. The wait
    // below needs it to tell new posts from old ones.
    for (const prototest::ApiCall& call : m_Room->apiCalls()) sent += call.name == "chat_scene_send";
    Fire(m_Step, &SGX_ChatScene::OnSceneFileUploadCompletedImplementation, int32_t(32), int32_t(0),
         RText(u"http://f/a"));
    // An upload with an empty address is dropped without a post, as is the one before it for scene
    // 32, which is not this room.
    Fire(m_Step, &SGX_ChatScene::OnSceneFileUploadCompletedImplementation, int32_t(31), int32_t(0), RText());
    Fire(m_Step, &SGX_ChatScene::OnSceneFileUploadCompletedImplementation, int32_t(31), int32_t(55),
         RText(u"http://f/b"));
    EXPECT_EQ(Logged("WARN", "target user data not found"), 1);
    // 65,536 characters with a quote and a backslash among them. Put into the JSON without
    // escaping, they would break it.
    std::string big(65536, 'q');
    big[10] = '"';
    big[20] = '\\';
    Fire(m_Step, &SGX_ChatScene::OnSceneFileUploadCompletedImplementation, int32_t(31), int32_t(0),
         RText(u"http://f/c"));
    // The highest int32_t value is posted as the target as it stands, although no user in the room
    // has that id, whereas 55 above was refused.
    Fire(m_Step, &SGX_ChatScene::OnSceneFileUploadCompletedImplementation, int32_t(31), int32_t(2147483647),
         RText(u"http://f/d"));
    // The variant with a file name posts an object "file2" holding address and name, where the
    // plain one posts a string under "file".
    Fire(m_Step, &SGX_ChatScene::OnSceneFileUploadCompleted2Implementation, int32_t(31), int32_t(18),
         RText(big.c_str()), RText(u"n.png"));
    std::vector<std::string> posted;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            posted.clear();
            for (const prototest::ApiCall& call : m_Room->apiCalls())
                if (call.name == "chat_scene_send")
                    posted.push_back(std::to_string(call.body.value("toid", int64_t(-1))) + " " +
                                     call.body.value("data", std::string()));
            return posted.size() >= sent + 3;
        }));
    ASSERT_GE(posted.size(), sent + 3);
    // Keeps the last three posts. Of the six uploads above three were dropped, so these are the
    // ones for everybody, for 2147483647 and for anna, in the order of the calls.
    posted.erase(posted.begin(), posted.end() - 3);
    EXPECT_EQ(posted[0], R"(0 {"file":"http://f/c"})");
    EXPECT_EQ(posted[1], R"(2147483647 {"file":"http://f/d"})");
    // The first three characters are the target "18 " that the test itself put in front. The rest
    // is compared as parsed JSON, so neither the escaping nor the order of the keys matters.
    EXPECT_EQ(nlohmann::json::parse(posted[2].substr(3)),
              (nlohmann::json{{"file2", {{"url", big}, {"name", "n.png"}}}}));
    EXPECT_EQ(posted[2].substr(0, 3), "18 ");
}

TEST_F(RoomAppletReactions, ALineTranslatedThroughTheWebApiShowsItsTranslation)
{
    nettest::LoopbackHttpServer server;
    // The route answers with the nested form the requester has to unpack: the translation sits
    // under msg as translatedText.
    server.route("/api3/translate",
                 nettest::HttpReply{200, "OK", {}, R"({"msg":{"translatedText":"Hello"}})"});
    auto* requester = new SGB_WebRequester();
    m_Holder->Node_ChildAttach(requester);
    // The requester reads its web API from the top of its tree (here: itself, so the settings go
    // with it).
    DAB_Node* top = requester->Node_GetRoot();
    // Settings that are already there are reused and missing ones are made, so the lookup finds
    // one address whichever tree the requester stands in.
    DAB_Node* settings = top->Node_GetChild(u"connection", 0);
    if (!settings) settings = Child<DAB_Node>(u"DAB_Node", u"connection", top);
    DAB_String* url = settings->FindNode<DAB_String>(u"webapiurl");
    if (!url) url = Child<DAB_String>(u"DAB_String", u"webapiurl", settings);
    url->Value_SetCount(1);
    const std::string address = server.url("");
    url->String_SetValue(MOS_StringTemp(RText(address.c_str())), 0);
    requester->WebRequester_Start();
    // As the application controller installs it.
    SGC_ChatTranslations::Role_Install(requester);
    // A set-up again connects the answer and nothing twice.
    m_Step->ChatScene_SetupRoom(1);
    // Set-up may run again for the same applet. A second connection would make each answer arrive
    // twice, which the handler count rules out.
    m_Step->ChatScene_SetupRoom(1);
    EXPECT_EQ(requester->TranslationReceived.Event_GetHandlerCount(), 1);

    SGC_Chat* chat = m_Overlay->ChatScene_GetChat();
    ASSERT_NE(chat, nullptr);
    SGC_Chat::Sender anna;
    anna.id = 18;
    SGC_ChatMessage* line = chat->Chat_AppendMessage(2000, anna, 0, 31, SGC_ChatMessage::MT_TEXT,
                                                     RText(u"hallo"), 2000, 0, 0, 0, nullptr);
    ASSERT_NE(line, nullptr);
    Fire(m_Step, &SGX_ChatScene::OnTranslateTextImplementation, line->m_MessageId, RText(u"hallo"));
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            // Pump does not drive this requester, so its heartbeat is called by hand. Without it
            // the answer would not be fetched and the wait would time out.
            requester->RTTI_HeartBeatHandler(0, 0, 10, 0.0f, 0.0f);
            return !line->m_AlternativeText.StringMemory_IsEmpty();
        }));
    EXPECT_EQ(Narrow(line->m_AlternativeText), "Hello");
    // Stopped before it is deleted, so that no request is still running when the node goes.
    requester->WebRequester_Stop();
    DAB_Node* node = requester;
    Factory()->Factory_DeleteNode(&node, 0, 1);
}

namespace
{
// Made before the room world's manual clock, which a later platform's start would replace.
struct ReactionPlatform
{
    // Held in a base class listed ahead of RoomAppletReactions. C++ builds bases in that order and
    // destroys them in reverse, so the platform is there before the room world and goes after it;
    // as a plain member of the fixture it would come too late.
    CachePlatform m_Os;
};

// The reactions' world with the program's asset controller on a loopback host, which serves the
// poke assets, and its file uploader against the web API and a TLS storage bucket on loopback.
class RoomAppletReactionsOverLoopback : private ReactionPlatform, public RoomAppletReactions
{
protected:
    void BeforeEnter() override
    {
        ASSERT_TRUE(m_AssetHost.ok());
        ASSERT_TRUE(m_Certs.ok()) << "the openssl tool could not make the test certificates";
        // Built here and not as a direct member, because it needs the certificate files, which
        // have to be checked first.
        m_Storage = std::make_unique<nettest::LoopbackTlsServer>(m_Certs.path("loopback.pem"),
                                                                 m_Certs.path("loopback.key"));
        ASSERT_TRUE(m_Storage->ok());
        m_Storage->setReplyBody("");
        // An upload takes three steps: this route hands out the signed form data, the file goes to
        // the storage bucket named in it, and xfer_success then returns the address that is posted
        // to the room.
        m_Web.route(
            "/api3/xfer_signature",
            nettest::HttpReply{200,
                               "OK",
                               {},
                               R"({"error":false,"msg":{"txid":12,"data":{"policy":"POL","signature":"SIG",)"
                               R"("aws-access-key":"AK","key":"up/k","acl":"private",)"
                               R"("content-type":"text/plain","bucket":"127.0.0"}}})"});
        m_Web.route("/api3/xfer_success",
                    nettest::HttpReply{200, "OK", {}, R"({"msg":{"url":"https://f/1"}})"});
        auto* api = Root()->FindNode<DAB_String>(u"connection.webapiurl");
        ASSERT_NE(api, nullptr);
        // The address is set before the requester is made and started, so its first request
        // already goes to the loopback server.
        api->String_SetValue(W(m_Web.url("")), 0);
        m_Requester =
            static_cast<SGB_WebRequester*>(Factory()->Node_Create(u"SGB_WebRequester", u"webrequester", 0));
        ASSERT_NE(m_Requester, nullptr);
        m_Holder->Node_ChildAttach(m_Requester);
        m_Requester->WebRequester_Start();
        // Set-up: as the application controller installs the started requester.
        SGA_WebRequests::Role_Install(m_Requester);
        m_AssetServer = &m_AssetHost;
        ASSERT_NO_FATAL_FAILURE(StartAssets());
        // The bucket "127.0.0" and this domain make the storage's address.
        auto* domain = static_cast<DAB_String*>(Factory()->Node_Create(u"dab_string", u"storagedomain", 0));
        domain->Value_SetCount(1);
        // The port is known only now that the storage server listens, so the domain is put
        // together at run time and supplies the end of the loopback address together with the
        // port.
        domain->String_SetValue(W("1:" + std::to_string(m_Storage->port())), 0);
        m_Assets->Node_ChildAttach(domain);
        m_Uploader = m_Assets->AssetController_GetFileUploader();
        ASSERT_NE(m_Uploader, nullptr);
        // The uploader came up together with the asset controller. It is stopped, given the test's
        // certificate authority and started again, so that it accepts the storage server's
        // self-made certificate.
        m_Uploader->FileUploader_Stop();
        m_Uploader->FileUploader_SetTrustedCAFile(W(m_Certs.path("ca.pem")));
        m_Uploader->FileUploader_Start();
        // The process id keeps test processes that run at the same time out of each other's files.
        m_Dir =
            std::filesystem::temp_directory_path() / ("tarvo_roomreactions_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Dir);
    }
    void TearDown() override
    {
        // Set-up may have failed before the requester was made. Otherwise the role is removed
        // first, so nobody reaches the requester through it while it is stopped and deleted.
        if (m_Requester)
        {
            SGA_WebRequests::Role_Remove(m_Requester);
            m_Requester->WebRequester_Stop();
            DAB_Node* node = m_Requester;
            Factory()->Factory_DeleteNode(&node, 0, 1);
        }
        std::error_code ignored;
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not keep the base TearDown from running.
        if (!m_Dir.empty()) std::filesystem::remove_all(m_Dir, ignored);
        RoomAppletReactions::TearDown();
    }
    // Pumps the room, the asset loader, the web API and the uploader until done() holds.
    template <class F> bool Across(F done)
    {
        return WaitUntil(
            [&]
            {
                // A poke or an upload passes through several of these parts, and one part's result
                // is the next one's input. All of them are driven on each pass, and done() is
                // asked afterwards, so it sees the newest state.
                Pump();
                AssetRoadFrame(m_AssetParts->clock, m_Assets->AssetController_GetAssetLoader());
                m_Requester->RTTI_HeartBeatHandler(0, 0, 10, 0.0f, 0.0f);
                m_Uploader->RTTI_HeartBeatHandler(0, 0, 10, 0.0f, 0.0f);
                return done();
            });
    }

    nettest::LoopbackHttpServer m_AssetHost;
    nettest::TestCertificates m_Certs;
    std::unique_ptr<nettest::LoopbackTlsServer> m_Storage;
    nettest::LoopbackHttpServer m_Web;
    SGB_WebRequester* m_Requester = nullptr;
    SGA_FileUploader* m_Uploader = nullptr;
    std::filesystem::path m_Dir;
};
} // namespace

TEST_F(RoomAppletReactionsOverLoopback, AScriptedUsersPokePlaysAndNoticesTheOwnUserWithTheEncodedLink)
{
    // 8 by 8 pixels with four bytes each, 256 bytes in all. The picture is a real PNG so that the
    // poke goes through the actual decoder.
    std::vector<uint8_t> pixels(8 * 8 * 4, 200);
    const std::vector<uint8_t> png = EncodePNG(8, 8, PNG_FORMAT_RGBA, pixels.data());
    const std::vector<uint8_t> rar = RarArchive(
        {{"p.des", "[poke]\n{\nimage = \"pic.png\"\n}\n"}, {"pic.png", std::string(png.begin(), png.end())}});
    // The path is made of the asset kind and the name. The file must be served before the poke is
    // sent, since the loader asks for it as soon as the poke arrives.
    m_AssetHost.serveFile("/k" + std::to_string(SGA_Asset::KIND_POKE) + "/poke-kiss.rar",
                          std::string(rar.begin(), rar.end()));
    worldtest::User zoe;
    zoe.id = 20;
    zoe.name = "zoe";
    // The display name holds a non-ASCII letter as its two UTF-8 bytes and a slash. The text must
    // show both as they are, while the link carries them as %C3%AB and %2F.
    zoe.dname = "Zo\xc3\xab/x";
    zoe.acg = 4;
    m_Room->userEnters(zoe);
    // The template's wording and website, as the program's content gives them.
    auto* text = Child<DAB_String>(u"DAB_String", u"poketext", m_Step);
    text->Value_SetCount(1);
    text->String_SetValue(MOS_StringTemp(u"%1 poked you with %2"), 0);
    DAB_String* website = m_Assets->FindNode<DAB_String>(u"websitepath");
    if (!website) website = Child<DAB_String>(u"DAB_String", u"websitepath", m_Assets);
    website->Value_SetCount(1);
    website->String_SetValue(u"https://www.tarvo.example.org/", 0);
    // A poke from somebody without an avatar in the room is not shown, so her arrival is awaited
    // before she pokes.
    ASSERT_TRUE(Across([&] { return m_WindowScene->FindMember<SGS_User>(u"20") != nullptr; }));
    const size_t shown = PokesShown();
    const size_t notes = Notifications().size();
    m_Room->userPokes(20, 7, "poke-kiss.rar");
    ASSERT_TRUE(Across([&] { return PokesShown() > shown; })) << "the poke was not shown";
    EXPECT_EQ(PokesShown(), shown + 1);
    const std::vector<SGP_Notification*> now = Notifications();
    ASSERT_EQ(now.size(), notes + 1);
    EXPECT_EQ(Narrow(now.back()->m_Icon), "generic-info");
    const RText& got = now.back()->m_Text;
    EXPECT_EQ(std::u16string(got.StringMemory_GetText(), size_t(got.StringMemory_GetLength())),
              u"Zo\u00eb/x poked you with poke-kiss.rar");
    // With "websitepath" set, the link is the website followed by the encoded path; the poke test
    // above, which sets none, expects the bare path.
    EXPECT_EQ(Narrow(now.back()->m_URL), "https://www.tarvo.example.org/users/view/Zo%C3%AB%2Fx");
}

TEST_F(RoomAppletReactionsOverLoopback, AFileUploadedForTheRoomIsPostedToItsChat)
{
    const std::filesystem::path file = m_Dir / "note.txt";
    std::ofstream(file, std::ios::binary) << "hello";
    size_t sent = 0;
    for (const prototest::ApiCall& call : m_Room->apiCalls()) sent += call.name == "chat_scene_send";
    // The target 0 and the scene 31 come back in the result: the post goes to everybody, as the
    // toid of 0 below shows, and is accepted because 31 is this room.
    m_Assets->AssetController_UploadTransferFile(MOS_FileName(W(file.string())), 0, 31, 7);
    std::vector<prototest::ApiCall> posted;
    ASSERT_TRUE(Across(
        [&]
        {
            posted.clear();
            for (const prototest::ApiCall& call : m_Room->apiCalls())
                if (call.name == "chat_scene_send") posted.push_back(call);
            return posted.size() > sent;
        }))
        << "nothing was posted to the room";
    // The file is sent to storage once. A retry that also succeeded would show here as a second
    // request.
    ASSERT_EQ(m_Storage->requests().size(), 1u);
    EXPECT_EQ(m_Storage->requests()[0].method, "POST");
    ASSERT_EQ(posted.size(), sent + 1);
    EXPECT_EQ(posted.back().body.value("toid", int64_t(-1)), 0);
    // Parsing without exceptions turns broken JSON into a value that fails the comparison instead
    // of ending the test with a throw. For an uploaded file the "file" string holds address and
    // file name, each in its own quotes.
    EXPECT_EQ(nlohmann::json::parse(posted.back().body.value("data", std::string()), nullptr, false),
              (nlohmann::json{{"file", "\"https://f/1\" \"note.txt\""}}));
}
