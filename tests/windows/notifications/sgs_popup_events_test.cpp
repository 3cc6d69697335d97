// The popup manager in a scene of the media world, with the presence client's data tree, the
// interface controller and the platform object's document opener recorded: subscriptions, the
// add procedure with replacement and purge, the event handlers, the balloons' reactions, the
// click actions with the link rules, the credits page, the stack, off-thread firings and
// hostile input.
#include "windows/media_window_world.h"

#include "support/interface_event_log.h"
#include "support/log_capture.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "data/dab_value.h"
#include "data/jsn_json.h"
#include "net/net_url.h"
#include "platform/os_execution_buffer.h"
#include "platform/os_global_events.h"
#include "platform/os_windows.h"
#include "platform/tht_thread.h"
#include "port/desktop/desktop_services.h"
#include "presence/sgd_object.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_room_list.h"
#include "presence/sgp_roster.h"
#include "scene/sgs_scene_services.h"
#include "support/presence_roles_stand_ins.h"
#include "support/presence_view_stand_in.h"
#include "support/ui_roles_stand_ins.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_window.h"
#include "windows/notifications/sgs_notification.h"
#include "windows/notifications/sgs_notification_link.h"
#include "windows/notifications/sgs_popup_events.h"

#include <string>
#include <vector>

namespace
{
using PE = SGS_PopupEvents;
using Record = SGS_PopupEvents::SystemEvent;
using Text = SGS_PopupEvents::Text;

// The log's sink and switches as they were before the platform object took them over.
struct PopupLogRoute
{
    OS_LogSink* sink = nullptr;
    OS_LogSwitchSource* switches = nullptr;
    // The setters hand back what was installed before, and that is how the current value is read
    // here: null goes in, the old pointer comes out and is put back at once. Between the two calls
    // the program has no sink, or no switch source, so nothing that logs may be placed there.
    static PopupLogRoute Read()
    {
        PopupLogRoute route;
        route.sink = OS_SetLogSink(nullptr);
        OS_SetLogSink(route.sink);
        route.switches = OS_SetLogSwitchSource(nullptr);
        OS_SetLogSwitchSource(route.switches);
        return route;
    }
};

// The platform object: documents handed to the opener are recorded, nothing starts; the log
// keeps the test's capture and switches.
class PopupOs : public OS_Windows
{
    RTTI_DECLARE_CLASS_INLINE(PopupOs, "TST_PopupOs", OS_Windows)

public:
    // A default argument is evaluated by the caller before the base class constructor runs. Read()
    // therefore catches the routes while the test's own are still installed, and the body puts
    // them back after OS_Windows has been constructed. Calling Read() in the body instead would
    // catch whatever the base constructor had left there.
    explicit PopupOs(PopupLogRoute route = PopupLogRoute::Read())
    {
        OS_SetLogSink(route.sink);
        OS_SetLogSwitchSource(route.switches);
    }
    int OS_ShowMessageBox(int, int, MOS_StringTemp, MOS_StringTemp) override { return 1; }
    // The 1 tells the caller that the document was opened, so the manager's code goes on as if
    // after a success. The list grows until the fixture's Opened() takes it.
    int OS_OpenDocument(const MOS_FileName& file) override
    {
        m_Opened.push_back(file);
        return 1;
    }
    std::vector<MOS_FileName> m_Opened;
};

// The events a click raises that the named-event log does not cover, and the sounds.
class PopupTrace : public RTTI_Node
{
public:
    // Each handler turns its event into one line of plain text, the kind first and then the
    // arguments in order, so a table of expected strings can cover events with different
    // signatures. A request for a page gives, for example, "website pages/conduct 0".
    void OnWebsite(const EVS_RecordT<Text, int32_t>& r)
    {
        m_Lines.push_back("website " + Narrow(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    void OnScene(const EVS_RecordT<Text, int32_t, MAT_Vector2*>& r)
    {
        // The position pointer is not followed, it is just noted as " at" when it is not null. The
        // click table expects its scene lines without that ending, which checks that a click
        // passes no position.
        m_Lines.push_back("scene " + Narrow(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()) +
                          (r.Arg<2>() ? " at" : ""));
    }
    void OnReport(const EVS_RecordT<SGI_InterfaceController::ABUSE_REPORT_TYPE, uint64_t, int32_t, int32_t>& r)
    {
        m_Lines.push_back("report " + std::to_string(int32_t(r.Arg<0>())) + " " + std::to_string(r.Arg<1>()) + " " +
                          std::to_string(r.Arg<2>()) + " " + std::to_string(r.Arg<3>()));
    }
    // Sounds go to a list of their own that Take() leaves alone. A test of the click actions is
    // therefore not disturbed by the sound of a starting balloon, and a test of the sounds has to
    // clear m_Sounds itself.
    void OnSound(const EVS_RecordT<Text>& r) { m_Sounds.push_back(Narrow(r.Arg<0>())); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(m_Lines);
        return out;
    }
    std::vector<std::string> m_Lines, m_Sounds;
    // Slots 0 to 2 listen to the interface controller and slot 3 to the global events. These
    // senders are not owned by the trace, so TearDown cuts the four connections before the world
    // is taken down.
    EVS_HandlerTemplate<PopupTrace> m_Handlers[4];
};

// The web requester's wish-list answer, raised by the test.
class PopupWebSender : public RTTI_Node
{
public:
    // The fixture hands this object out as sender and event through the web hook, so firing it
    // here reaches the manager as a web answer would.
    EVS_EventT<Text> WishlistItemAdded;
};

// What a record holds, in one line.
std::string Describe(const Record& r)
{
    // The order is type, id, data, count. "28:0:Loft:1" is a record of type 28 with id 0, the text
    // Loft and count 1; in "5:5::1" the data is empty. The type is written as its number, so
    // renumbering the enumeration changes the expected strings throughout these tests.
    return std::to_string(int32_t(r.type)) + ":" + std::to_string(r.id) + ":" + Narrow(r.data) + ":" +
           std::to_string(r.count);
}

// The manager's warnings are on, whichever environment of the program installs the switches.
class PopupLogSwitches : public ::testing::Environment
{
public:
    // The entries are added in the constructor, which runs during static initialization, and not
    // in SetUp. They are thus in the table before the first environment's SetUp runs, whatever the
    // order in which the environments were registered.
    PopupLogSwitches()
    {
        TestLogSwitches::Add({"-SGS_PopupEvents", "-SGS_PopupEvents::SystemEvent"});
    }
    void SetUp() override
    {
        TestLogSwitches::Install();
        // The two classes read their switches again after the installation, because a value read
        // earlier would not reflect the table that has just been put in place. Without their
        // warnings the tests that compare Warnings() with exact lines would fail.
        PE::GetStaticClass()->Class_ReadLogSwitch();
        Record::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// The variable exists so that its initializer runs before main and registers the environment;
// nothing reads it, hence the attribute. GoogleTest takes ownership of the object, so it must not
// be deleted here.
[[maybe_unused]] ::testing::Environment* const g_PopupLogSwitches =
    ::testing::AddGlobalTestEnvironment(new PopupLogSwitches);

// The fixture builds one manager per test inside the scene, fires events at the presence client,
// the roster and the interface controller, and reads the outcome in three places: the manager's
// record list, the recorded interface events and the log. It reaches into the manager's handler
// slots by number, so a reordering of the slots has to be followed here.
class PopupEventsTest : public MediaWindowWorld
{
protected:
    PopupEventsTest() : MediaWindowWorld(true) {}
    void SetUp() override
    {
        // When a platform object is already present none is made, m_Os stays null and the
        // assertion after the base set-up ends the test. The other helpers rely on m_Os, since the
        // opened documents are read from it.
        if (!OS_GetInstance()) m_Os = std::make_unique<PopupOs>();
        MediaWindowWorld::SetUp();
        // A fatal assertion inside the base class leaves just the base class's SetUp. Without this
        // check the code below would go on with a scene or a presence client that may not exist.
        if (HasFatalFailure()) return;
        ASSERT_NE(m_Os, nullptr);
        // The opener's refusals on the test's platform object, in whichever table the program reads.
        OS_LogSwitchSource* switches = OS_SetLogSwitchSource(nullptr);
        // The table is read by the same exchange as in PopupLogRoute. If the installed source is
        // not a SwitchTable the cast gives null and no switch is set.
        OS_SetLogSwitchSource(switches);
        if (auto* table = dynamic_cast<SwitchTable*>(switches)) table->m_Values["-TST_PopupOs"] = "eb";
        // The scene's clock starts with its first step.
        StepScene(0.1f);
        // The buddy balloons depend on this option: with 0, or with the node missing, an online
        // buddy gives no balloon. It is switched on here so that the other tests can expect one.
        SetOption(1);
        // The hook has to be in place before the manager is started below, since the manager
        // connects its handlers in the start and in the roster sync, and asks for this event
        // through the hook.
        TST_GetUiWeb().wishlistItemAddedEvent = [this](RTTI_Node*& sender) -> EVS_EventT<Text>*
        {
            sender = &m_Web;
            return &m_Web.WishlistItemAdded;
        };
        // A user other than m_ChatUser gets state 0. With the default of -1 no buddy of these
        // tests has a running chat, so messages give balloons until a test sets the two members.
        TST_GetSessionApplets().presenceChatState = [this](int32_t userId)
        { return userId == m_ChatUser ? m_ChatState : 0; };
        TST_GetCommands().handleCommand = [this](const Text& command, int32_t mode)
        { m_Trace.m_Lines.push_back("command " + Narrow(command) + " " + std::to_string(mode)); };
        m_Events.InterfaceEventLog_Watch(m_Ui);
        EVS_Connect(m_Ui->OpenTarvoWebsiteInWebBrowser, m_Ui, &m_Trace, m_Trace.m_Handlers[0], &PopupTrace::OnWebsite);
        EVS_Connect(m_Ui->SceneRequestReceived, m_Ui, &m_Trace, m_Trace.m_Handlers[1], &PopupTrace::OnScene);
        EVS_Connect(m_Ui->ReportViolation, m_Ui, &m_Trace, m_Trace.m_Handlers[2], &PopupTrace::OnReport);
        EVS_Connect(OS_GlobalEvents::GetInstance()->RequestSound, OS_GlobalEvents::GetInstance(), &m_Trace,
                    m_Trace.m_Handlers[3], &PopupTrace::OnSound);
        // State 1 lets buddy balloons through; state 3, which one test sets, holds them back. It
        // is set before the manager exists so that no event meets the manager in another state.
        m_Presence->Presence_GetUser()->m_PresenceState = 1;
        m_Manager = m_Scene->CreateMember<SGS_PopupEvents>(u"0", nullptr, 0);
        ASSERT_NE(m_Manager, nullptr);
        // The connections are made in two stages. The start connects the slots that live as long
        // as the manager, and firing the roster sync then connects those that depend on the
        // session, which are 8, 10 and 19 to 23. Leaving out the second step would leave roster
        // and notification events unheard.
        m_Manager->PopupEvents_Start();
        m_Presence->RosterSyncCompleted.Event_Fire();
        AddBuddy(5);
        AddBuddy(6);
        // Lines written during the set-up are dropped, because the tests compare the warnings with
        // complete lists.
        m_Log.m_Lines.clear();
    }
    void TearDown() override
    {
        // A detached option node belongs to no tree. Setting the option attaches it again, so the
        // world's tear-down finds it in its tree and it is not leaked.
        if (m_SetAside) SetOption(1);
        for (auto& handler : m_Trace.m_Handlers) handler.Handler_DisconnectAll();
        // The balloons and their records go while the scene and the presence client still exist,
        // since clearing also removes the notification nodes of the records.
        if (m_Manager) m_Manager->PopupEvents_Clear();
        OS_ExecutionBuffer::GetInstance().ExecutionBuffer_Clear();
        // The own domain is state of the whole process. Without the reset a later test would judge
        // its links by the domain that this one had set.
        NET_URL_SetOwnDomain(MOS_StringTemp());
        MediaWindowWorld::TearDown();
        // The platform object goes last, because the world was set up while it existed and is
        // taken down with it still in place.
        m_Os.reset();
    }
    // A negative value makes the option missing, other values make it present with that value. For
    // the sequence -1, 0, 2 the first call detaches the node, the second attaches the same node
    // again and writes 0, and the third finds it in place and writes 2.
    void SetOption(int32_t value)
    {
        DAB_Node* found = m_Options->Node_GetChild(u"buddyonlinenotifications", 0);
        if (value < 0)
        {
            // Kept aside, back at the next setting.
            if (found) m_Options->Node_ChildDetach(found);
            m_SetAside = found;
            return;
        }
        if (!found && m_SetAside)
        {
            found = m_SetAside;
            m_SetAside = nullptr;
            m_Options->Node_ChildAttach(found);
        }
        // This branch also serves the case of no node at all: then one is created and attached
        // before the value is written.
        if (!RTTI_IsKindOf(found, DAB_S32::GetStaticClass()))
        {
            found = Factory()->Node_Create(u"dab_s32", u"buddyonlinenotifications", 0);
            m_Options->Node_ChildAttach(found);
        }
        static_cast<DAB_S32*>(found)->S32_SetValue(value, 0);
    }
    void AddBuddy(int32_t id, int32_t state = 1)
    {
        SGP_Roster* roster = m_Presence->Presence_GetRoster();
        // The name is built from the number, so id 5 becomes "buddy5". The click table relies on
        // this when it expects "ShowNickPage buddy5".
        roster->Roster_AddMutualBuddy(id, Text(W("buddy" + std::to_string(id))), Text(), Text(u"Buddy"));
        int32_t old = 0;
        roster->Roster_SetBuddyPresence(id, state, old);
    }
    // A server notification through the presence client, with its server id; its node's number.
    int32_t Notify(int32_t serverId, const std::string& url = "", const char* hide = "normal", int32_t type = 0,
                   int32_t sender = 9, const char* kind = "generic")
    {
        ANW_Notification n;
        n.hide = Text(W(hide));
        n.user = Text(u"bob");
        n.id = serverId;
        n.text = Text(u"Hello");
        n.url = Text(W(url));
        n.icon = Text(u"generic-info");
        n.type = type;
        n.sender = sender;
        // Going through the presence client makes the notification node first and then lets the
        // client raise its event, so the manager adds its own balloon too. Tests that want just
        // the node use NotifyQuiet().
        m_Presence->OnEventNotification(Text(W(kind)), n);
        // New notifications are appended, so the last child is the one just made. Its m_Number is
        // what a record carries as id and what names the node in a path such as "notifications.3";
        // the server id passed in is a different number and serves for grouping. If there is no
        // list or it is empty, the result is -1.
        DAB_Node* list = m_Presence->Node_FindNode(MOS_StringTemp(u"notifications"));
        if (!list || list->Node_GetNumOfChildren() == 0) return -1;
        return static_cast<SGP_Notification*>(list->Node_GetChildAt(list->Node_GetNumOfChildren() - 1))->m_Number;
    }
    // The same without the manager's own balloon for it.
    int32_t NotifyQuiet(int32_t serverId, const std::string& url = "", const char* hide = "normal", int32_t type = 0)
    {
        // Slot 10 is the one that turns a notification into a balloon. It is cut for the duration
        // of the call, and firing the roster sync afterwards connects it again, as it is among the
        // slots that the sync restores. A caller can then build its own record without a second
        // one for the same node.
        m_Manager->m_Handlers[10].Handler_DisconnectAll();
        const int32_t number = Notify(serverId, url, hide, type);
        m_Presence->RosterSyncCompleted.Event_Fire();
        return number;
    }
    // The records with a balloon window, oldest first.
    std::vector<std::string> Balloons()
    {
        std::vector<std::string> out;
        // Records without a window are left out. An empty result therefore does not prove that the
        // manager's list is empty, and tests that mean the list look at m_SystemEvents itself.
        for (const auto& r : m_Manager->m_SystemEvents)
            if (r->balloon.Get()) out.push_back(Describe(*r));
        return out;
    }
    // The manager owns the record through a unique_ptr, so the pointer stays good while further
    // records are added and dies when the record is removed by replacement, purge or clearing.
    Record* Last() { return m_Manager->m_SystemEvents.empty() ? nullptr : m_Manager->m_SystemEvents.back().get(); }
    // The record built directly, as the manager would append it.
    Record* Raise(int32_t type, int32_t id, const std::string& data = "")
    {
        // This goes around the manager's add procedure: no record of the same kind is replaced,
        // and neither the user's state nor the buddy option is asked. The count is 1.
        m_Manager->m_SystemEvents.push_back(
            std::make_unique<Record>(m_Manager, PE::SYSTEM_EVENT_TYPE(type), id, Text(W(data)), 1, Text()));
        return m_Manager->m_SystemEvents.back().get();
    }
    // Beats of a quarter second, one by one: the scene fires its four-a-second event once.
    void Quarter()
    {
        // Eight steps of a thirtieth come to about 0.267 seconds, just over one quarter and well
        // under two.
        for (int i = 0; i < 8; ++i) StepScene(1.0f / 30.0f);
    }
    // The balloon's start, as its window reports it once its picture is there, and its fade-in.
    static void Start(Record* r)
    {
        // A fatal assertion just leaves the function it stands in, which also has to return void.
        // Callers that go on using the window therefore wrap StartShown() in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(r->balloon.Get(), nullptr);
        r->balloon.Get()->BalloonStarted.Event_Fire();
    }
    void StartShown(Record* r)
    {
        Start(r);
        // The time for the fade-in counts towards the later checks: a test that measures a delay
        // has already used 0.2 seconds of it when this returns.
        StepScene(0.2f);
        ASSERT_TRUE(r->balloon.Get() && r->balloon.Get()->Menu_IsShown());
    }
    // WARN lines of the manager's classes, from the method text on.
    std::vector<std::string> Warnings()
    {
        // What stands before the class name, such as a prefix of the log, is cut off so that whole
        // lines can be compared. Taking the warnings empties the complete log, lines of other
        // classes included, so a second call reports what has come since.
        std::vector<std::string> out;
        for (std::string line : m_Log.m_Lines)
        {
            const size_t at = line.find("SGS_PopupEvents");
            if (at == std::string::npos) continue;
            line = line.substr(at);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            out.push_back(line);
        }
        m_Log.m_Lines.clear();
        return out;
    }
    std::vector<std::string> Opened()
    {
        std::vector<std::string> out;
        for (const MOS_FileName& f : m_Os->m_Opened) out.push_back(Narrow(f.FileName_GetFullName()));
        m_Os->m_Opened.clear();
        return out;
    }
    std::vector<std::string> Clicked(Record* r)
    {
        // Both logs are emptied first, so the result holds what this one click raised. The lines
        // are grouped by where they were recorded, first the interface events, then the trace,
        // then the opened documents; the order between the groups says nothing about the order of
        // raising.
        m_Events.InterfaceEventLog_Take();
        m_Trace.Take();
        m_Manager->PopupEvents_HandleBalloonClick(r);
        std::vector<std::string> out = m_Events.InterfaceEventLog_Take();
        for (const std::string& line : m_Trace.Take()) out.push_back(line);
        for (const std::string& line : Opened()) out.push_back("open " + line);
        return out;
    }
    void SetWebsite(const char* domain, const char* path)
    {
        // The link rule looks at two settings, the own domain and the path of the web site, and
        // they can be set to disagree, which the credits test uses. The function returns void
        // because of the assertion below, so callers check it with ASSERT_NO_FATAL_FAILURE.
        NET_URL_SetOwnDomain(MOS_StringTemp(Text(W(domain))));
        m_Presence->m_ConnectionName = SGP_PresenceController::Text();
        DAB_Node* websitePath = m_Assets->Node_GetChild(u"websitepath", 0);
        ASSERT_TRUE(RTTI_IsKindOf(websitePath, DAB_String::GetStaticClass()));
        static_cast<DAB_String*>(websitePath)->String_SetValue(MOS_StringTemp(Text(W(path))), 0);
    }

    std::unique_ptr<PopupOs> m_Os;
    // The scene owns the manager as one of its members; this pointer is for access and must not be
    // deleted.
    SGS_PopupEvents* m_Manager = nullptr;
    InterfaceEventLog m_Events;
    PopupTrace m_Trace;
    PopupWebSender m_Web;
    int32_t m_ChatUser = -1, m_ChatState = 0;
    // Holds the option's node while it is detached. During that time nothing else refers to the
    // node, so this pointer must not be overwritten before SetOption() has attached it again.
    DAB_Node* m_SetAside = nullptr;
};

TEST_F(PopupEventsTest, StartConnectsItsSlotsOnceAndTheRosterSyncTheRest)
{
    // A slot counts as connected when its handler holds at least one event. Slot 0 is expected to
    // stay free, which is why the loop starts at 1.
    auto connected = [&](int32_t slot) { return m_Manager->m_Handlers[slot].Handler_GetEventCount() > 0; };
    EXPECT_FALSE(connected(0));
    for (int32_t slot = 1; slot < PE::SLOT_COUNT; ++slot)
    {
        SCOPED_TRACE(slot);
        // The media scene has no renderer: slot 2 stays unconnected.
        EXPECT_EQ(connected(slot), slot != 2);
    }
    // A second start and a second sync must not connect a second time. If the count in slot 9
    // grew, one event would be handled twice, and a chat message, for example, would be counted
    // double.
    const int32_t events = m_Manager->m_Handlers[9].Handler_GetEventCount();
    m_Manager->PopupEvents_Start();
    m_Presence->RosterSyncCompleted.Event_Fire();
    EXPECT_EQ(m_Manager->m_Handlers[9].Handler_GetEventCount(), events);

    // The connection loss cuts 8, 10 and the roster's slots and empties the list.
    m_Ui->RoomFull.Event_Fire(Text(u"Den"));
    ASSERT_EQ(Balloons().size(), 1u);
    // After the loss the list must be empty and the session's slots cut, while 9, 11, 18, 24 and
    // 63 keep listening. The presence event fired next then finds no handler and leaves the list
    // empty.
    m_Presence->ConnectionClosed.Event_Fire();
    EXPECT_TRUE(m_Manager->m_SystemEvents.empty());
    for (int32_t slot : {8, 10, 19, 20, 21, 22, 23}) EXPECT_FALSE(connected(slot)) << slot;
    for (int32_t slot : {9, 11, 18, 24, 63}) EXPECT_TRUE(connected(slot)) << slot;
    m_Presence->BuddyPresenceChanged.Event_Fire(5);
    EXPECT_TRUE(m_Manager->m_SystemEvents.empty());

    // After a new sync one event gives one record.
    m_Presence->RosterSyncCompleted.Event_Fire();
    m_Presence->BuddyPresenceChanged.Event_Fire(5);
    EXPECT_EQ(Balloons(), std::vector<std::string>{"5:5::1"});
    // The purchase handler looks the item up before it makes a record, so the item has to be in
    // the inventory. Without it the event would give a warning and no balloon.
    m_Presence->Presence_GetInventory()->Inventory_UpdateItem(50, 500, Text(u"wear"), Text(u"shirt-1"), Text(u"Shirt"),
                                                              Text(), 7, 0, 0, Text(), Text(), 0, 0, 0, 0, 0, 0,
                                                              Text(), Text());
    m_Presence->PurchaseSuccess.Event_Fire(SGP_PresenceController::Template(1), 50);
    EXPECT_EQ(Balloons(), (std::vector<std::string>{"5:5::1", "17:50::1"}));

    // The own deletion empties the list.
    m_Manager->NodeGetsDeleted.Event_Fire();
    EXPECT_TRUE(m_Manager->m_SystemEvents.empty());
    EXPECT_FALSE(connected(63));
}

TEST_F(PopupEventsTest, NewBalloonsReplaceTheirKindAndGoOnTop)
{
    // Both records have type 28 and id 0, and they differ just in the room's name. The name is not
    // part of what identifies the kind, so Loft takes the place of Den.
    m_Ui->RoomFull.Event_Fire(Text(u"Den"));
    m_Ui->RoomFull.Event_Fire(Text(u"Loft"));
    EXPECT_EQ(Balloons(), std::vector<std::string>{"28:0:Loft:1"});

    // For invitations the id counts as well, so 5 and 6 stand side by side. The repeated
    // invitation from 5 removes the older one and is appended, which moves it behind 6 in the list
    // and thereby to the top of the stack.
    m_Presence->Presence_GetRoster()->InvitationReceived.Event_Fire(5);
    m_Presence->Presence_GetRoster()->InvitationReceived.Event_Fire(6);
    m_Presence->Presence_GetRoster()->InvitationReceived.Event_Fire(5);
    EXPECT_EQ(Balloons(), (std::vector<std::string>{"28:0:Loft:1", "8:6::1", "8:5::1"}));
    m_Manager->PopupEvents_Clear();

    // Server notifications group by a positive server id.
    Notify(77);
    Notify(77);
    EXPECT_EQ(Balloons().size(), 1u);
    m_Manager->PopupEvents_Clear();
    Notify(0);
    Notify(0);
    EXPECT_EQ(Balloons().size(), 2u);
    m_Manager->PopupEvents_Clear();

    m_Manager->PopupEvents_ShowText(9, Text(u"a"));
    m_Manager->PopupEvents_ShowText(9, Text(u"b"));
    EXPECT_EQ(Balloons(), std::vector<std::string>{"63:9:b:1"});
    ASSERT_NE(Last()->balloon.Get(), nullptr);
    // The text is read from the window as well, because a replaced record with a window still
    // showing "a" would pass the check above.
    EXPECT_EQ(Narrow(Last()->balloon.Get()->Notification_GetText()), "b");
}

TEST_F(PopupEventsTest, WithoutUserInterfaceNothingIsBuilt)
{
    // Four ways into the manager are tried: an interface event, a presence event, the text call
    // and the direct add. The check is on the record list itself, so a record without a window
    // would fail it too.
    TST_GetPresenceHost().noGui = [] { return 1; };
    m_Ui->RoomFull.Event_Fire(Text(u"Den"));
    m_Presence->ChatMessageReceived.Event_Fire(5);
    m_Manager->PopupEvents_ShowText(1, Text(u"x"));
    m_Manager->PopupEvents_AddEvent(PE::SE_ROOMINVITATIONSENT, 1, Text(), Text());
    EXPECT_TRUE(m_Manager->m_SystemEvents.empty());
}

TEST_F(PopupEventsTest, AWaitingBalloonIsPurgedAfter180Seconds)
{
    m_Manager->PopupEvents_ShowText(1, Text(u"waits"));
    ASSERT_EQ(Balloons().size(), 1u);
    // The manager's purge is called by hand at an age of 179.9 seconds and must keep the balloon.
    // The next 0.1 seconds bring it to the limit with the balloon still there, and it goes during
    // the beats of Quarter(), with no call from the test.
    StepScene(179.9f);
    m_Manager->PopupEvents_Purge();
    EXPECT_EQ(Balloons().size(), 1u);
    StepScene(0.1f);
    EXPECT_EQ(Balloons().size(), 1u);
    Quarter();
    EXPECT_TRUE(m_Manager->m_SystemEvents.empty());
    // A started balloon is no longer waiting.
    m_Manager->PopupEvents_ShowText(2, Text(u"started"));
    Start(Last());
    // The record is made 300 seconds older instead of moving the scene's clock. Stepping the scene
    // that far would also run the 15-second hide of this type, and the test could not tell the two
    // apart.
    Last()->creationTime -= 300.0f;
    m_Manager->PopupEvents_Purge();
    EXPECT_EQ(Balloons().size(), 1u);
}

TEST_F(PopupEventsTest, OccupiedAndTheBuddyOptionDropBalloons)
{
    // In state 3 the three buddy types are refused on both ways, by direct add and by event. The
    // balloons of type 13 still come, from the direct add with id 1 and from the confirmation with
    // id 2, so the state does not silence the manager altogether.
    m_Presence->Presence_GetUser()->m_PresenceState = 3;
    for (int32_t type : {PE::SE_BUDDYPRESENCECHANGED, PE::SE_NUMOFONLINEBUDDYS, PE::SE_ROOMINVITATIONRECEIVED})
        m_Manager->PopupEvents_AddEvent(PE::SYSTEM_EVENT_TYPE(type), 5, Text(), Text());
    m_Presence->BuddyPresenceChanged.Event_Fire(5);
    m_Presence->Presence_GetRoster()->NumOfOnlineBuddys.Event_Fire(3);
    m_Presence->RoomInvitationReceived.Event_Fire(5, 1, Text(u"bob"));
    EXPECT_TRUE(Balloons().empty());
    m_Manager->PopupEvents_AddEvent(PE::SE_ROOMINVITATIONSENT, 1, Text(u"bob"), Text());
    m_Presence->RoomInvitationConfirmed.Event_Fire(6, 2, Text(u"carl"));
    EXPECT_EQ(Balloons(), (std::vector<std::string>{"13:1:bob:1", "13:2:carl:1"}));
    m_Manager->PopupEvents_Clear();

    // The state goes back to 1 so that the option alone decides in the rows below.
    m_Presence->Presence_GetUser()->m_PresenceState = 1;
    struct Row
    {
        int32_t option; // -1 missing
        size_t balloons;
    } rows[] = {{-1, 0}, {0, 0}, {2, 1}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.option);
        SetOption(row.option);
        m_Presence->BuddyPresenceChanged.Event_Fire(5);
        EXPECT_EQ(Balloons().size(), row.balloons);
        m_Manager->PopupEvents_Clear();
    }
}

// One table over the events with their arguments: the record's type, id and data, or nothing.
TEST_F(PopupEventsTest, HandlersTurnTheirEventsIntoRecords)
{
    SGP_Roster* roster = m_Presence->Presence_GetRoster();
    SGP_PresenceController* p = m_Presence.get();
    SGI_InterfaceController* ui = m_Ui;
    SGP_Inventory* inventory = p->Presence_GetInventory();
    inventory->Inventory_UpdateItem(50, 500, Text(u"wear"), Text(u"shirt-1"), Text(u"Shirt"), Text(), 7, 0, 0,
                                    Text(), Text(), 0, 0, 0, 0, 0, 0, Text(), Text());
    // An item whose user picture can still be uploaded: its purchase also asks for the picture.
    inventory->Inventory_UpdateItem(51, 501, Text(u"wear"), Text(u"cup-1"), Text(u"Cup"), Text(), 7, 0, 0,
                                    Text(uR"({"ugt":{"tex":["a"],"maxups":3}})"), Text(), 0, 0, 0, 0, 0, 0, Text(),
                                    Text());
    // The hook lets the visual item lookup end in this test's inventory. It holds a local pointer,
    // which is why it is removed again near the end of the test.
    TST_GetPresenceView().findOwnedItem = [inventory](int32_t id) -> SGS_VisualItem*
    { return inventory->Inventory_FindItem(id); };
    p->Presence_GetAnimationList()->AnimationList_UpdateAnimation(40, 400, Text(u"dance-1"), Text(u"Dance"), 0, 0);
    p->Presence_GetRoomList()->RoomList_UpdateRoom(60, 600, 7, Text(), Text(u"Loft"), Text(), Text(), Text(), 0, 0,
                                                   Text(), 0, 0, 0, 0, 0, 0, 0, Text());
    struct Row
    {
        const char* name;
        std::function<void()> fire;
        std::vector<std::string> balloons;
    };
    using T = SGP_PresenceController::Template;
    // An event's number can end in two fields. A user or an item becomes the id, as in "45:3::1"
    // for station 3, while a quantity becomes the data, as in "6:0:3:1" for three online buddies.
    // A purchase is looked up among items and animations for T(1) and among rooms for T(2). For
    // item 51 the picture request comes first and the purchase second, which puts the purchase on
    // top.
    const Row rows[] = {
        {"RoomInvitationConfirmed", [&] { p->RoomInvitationConfirmed.Event_Fire(6, 2, Text(u"carl")); }, {"13:2:carl:1"}},
        {"BuddyPresenceChanged", [&] { p->BuddyPresenceChanged.Event_Fire(5); }, {"5:5::1"}},
        {"OnlineBuddyEvent", [&] { roster->OnlineBuddyEvent.Event_Fire(6); }, {"5:6::1"}},
        {"ChatMessageReceived", [&] { p->ChatMessageReceived.Event_Fire(5); }, {"0:5::1"}},
        {"ChatMessageReceived own", [&] { p->ChatMessageReceived.Event_Fire(7); }, {}},
        {"PurchaseSuccess item", [&] { p->PurchaseSuccess.Event_Fire(T(1), 50); }, {"17:50::1"}},
        {"PurchaseSuccess submitter", [&] { p->PurchaseSuccess.Event_Fire(T(1), 51); }, {"62:51:Cup:1", "17:51::1"}},
        {"PurchaseSuccess anim", [&] { p->PurchaseSuccess.Event_Fire(T(1), 40); }, {"16:40::1"}},
        {"PurchaseSuccess room", [&] { p->PurchaseSuccess.Event_Fire(T(2), 60); }, {"18:60::1"}},
        {"PurchaseSuccess none", [&] { p->PurchaseSuccess.Event_Fire(T(1), 99); }, {}},
        {"PurchaseSuccess type 3", [&] { p->PurchaseSuccess.Event_Fire(T(3), 50); }, {}},
        {"SaleSuccess", [&] { p->SaleSuccess.Event_Fire(T(1)); }, {"19:1::1"}},
        {"GiveSuccess", [&] { p->GiveSuccess.Event_Fire(T(2)); }, {"51:2::1"}},
        {"GiveFailure", [&] { p->GiveFailure.Event_Fire(T(0)); }, {"52:0::1"}},
        {"GiveForbidden", [&] { p->GiveForbidden.Event_Fire(T(1)); }, {"53:1::1"}},
        {"GiveTemplateForbidden", [&] { ui->GiveTemplateForbidden.Event_Fire(4); }, {"53:4::1"}},
        {"RandomChatRequestSent", [&] { p->RandomChatRequestSent.Event_Fire(); }, {"34:0::1"}},
        {"RandomChatRequestFailed", [&] { p->RandomChatRequestFailed.Event_Fire(); }, {"35:0::1"}},
        {"RandomChatRequestReceived shown", [&] { p->RandomChatRequestReceived.Event_Fire(); }, {}},
        {"InvitationSent", [&] { roster->InvitationSent.Event_Fire(5); }, {"7:5::1"}},
        {"InvitationReceived", [&] { roster->InvitationReceived.Event_Fire(6); }, {"8:6::1"}},
        {"NumOfInvitationsReceived", [&] { roster->NumOfInvitationsReceived.Event_Fire(4); }, {"9:0:4:1"}},
        {"NumOfOnlineBuddys", [&] { roster->NumOfOnlineBuddys.Event_Fire(3); }, {"6:0:3:1"}},
        {"FileUploadStart", [&] { ui->FileUploadStart.Event_Fire(); }, {"20:0::1"}},
        {"FileUploadSuccess", [&] { ui->FileUploadSuccess.Event_Fire(); }, {"21:0::1"}},
        {"FileUploadFailure", [&] { ui->FileUploadFailure.Event_Fire(); }, {"22:0::1"}},
        {"FileFormatIllegal", [&] { ui->FileFormatIllegal.Event_Fire(); }, {"23:0::1"}},
        {"RoomError", [&] { ui->RoomError.Event_Fire(); }, {"31:0::1"}},
        {"RoomEntranceFeeError", [&] { ui->RoomEntranceFeeError.Event_Fire(); }, {"32:0::1"}},
        {"NotEnoughTarvoCash", [&] { ui->NotEnoughTarvoCash.Event_Fire(); }, {"15:0::1"}},
        {"StreamFileDownloadError", [&] { ui->StreamFileDownloadError.Event_Fire(); }, {"24:0::1"}},
        {"StreamFileLoadError", [&] { ui->StreamFileLoadError.Event_Fire(); }, {"25:0::1"}},
        {"StreamFileFormatError", [&] { ui->StreamFileFormatError.Event_Fire(); }, {"26:0::1"}},
        {"BanUnauthorized", [&] { ui->BanUnauthorized.Event_Fire(); }, {"37:0::1"}},
        {"PickUnauthorized", [&] { ui->PickUnauthorized.Event_Fire(); }, {"38:0::1"}},
        {"ModifyUnauthorized", [&] { ui->ModifyUnauthorized.Event_Fire(); }, {"39:0::1"}},
        {"LevelUnauthorized", [&] { ui->LevelUnauthorized.Event_Fire(); }, {"40:0::1"}},
        {"ItemAccessUnauthorized", [&] { ui->ItemAccessUnauthorized.Event_Fire(); }, {"41:0::1"}},
        {"QuizInProgress", [&] { ui->QuizInProgress.Event_Fire(); }, {"42:0::1"}},
        {"RoomIdleKick", [&] { ui->RoomIdleKick.Event_Fire(); }, {"48:0::1"}},
        {"StationForcedTimeout", [&] { ui->StationForcedTimeout.Event_Fire(3); }, {"45:3::1"}},
        {"RoomLocked", [&] { ui->RoomLocked.Event_Fire(Text(u"Den")); }, {"27:0:Den:1"}},
        {"RoomFull", [&] { ui->RoomFull.Event_Fire(Text(u"Den")); }, {"28:0:Den:1"}},
        {"OfficialRoomFull", [&] { ui->OfficialRoomFull.Event_Fire(Text(u"Den")); }, {"29:0:Den:1"}},
        {"RoomBanned", [&] { ui->RoomBanned.Event_Fire(Text(u"Den")); }, {"30:0:Den:1"}},
        {"UserBanned", [&] { ui->UserBanned.Event_Fire(Text(u"Den")); }, {"30:0:Den:1"}},
        {"FileSaveSuccess", [&] { ui->FileSaveSuccess.Event_Fire(Text(u"a.txt")); }, {"49:0:a.txt:1"}},
        {"FileSaveError", [&] { ui->FileSaveError.Event_Fire(Text(u"a.txt")); }, {"50:0:a.txt:1"}},
        {"SongLimitReached 0", [&] { ui->SongLimitReached.Event_Fire(0); }, {"43:0::1"}},
        {"SongLimitReached 1", [&] { ui->SongLimitReached.Event_Fire(1); }, {"44:0::1"}},
        {"AnswerLimitReached 0", [&] { ui->AnswerLimitReached.Event_Fire(0); }, {"46:0::1"}},
        {"AnswerLimitReached 1", [&] { ui->AnswerLimitReached.Event_Fire(2); }, {"47:0::1"}},
        {"UGTItemFileFormatError", [&] { ui->UGTItemFileFormatError.Event_Fire(); }, {"59:0::1"}},
        {"UGTItemUploadStart", [&] { ui->UGTItemUploadStart.Event_Fire(8); }, {"60:8::1"}},
        {"UGTItemUploadFailure", [&] { ui->UGTItemUploadFailure.Event_Fire(8); }, {"61:8::1"}},
        {"UGTItemPresent", [&] { ui->UGTItemPresent.Event_Fire(50); }, {"62:50:Shirt:1"}},
        {"UGTItemPresent missing", [&] { ui->UGTItemPresent.Event_Fire(99); }, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The lambdas hold references to the local pointers above, so they must run inside this
        // test. Clearing after each row keeps a record from being replaced by, or counted with,
        // one of the row before.
        row.fire();
        EXPECT_EQ(Balloons(), row.balloons);
        m_Manager->PopupEvents_Clear();
    }
    // The log is read once for the whole table, so this also checks that the other rows give no
    // warning. The three lines stand in the order of their rows: the unknown purchase 99, the
    // template type 3, and the picture request for the missing item 99.
    EXPECT_EQ(Warnings(),
              (std::vector<std::string>{
                  "SGS_PopupEvents::OnPurchaseSuccessImplementation() - item & anim data not found",
                  "SGS_PopupEvents::OnPurchaseSuccessImplementation() - unhandled template type",
                  "SGS_PopupEvents::OnUGTItemPresentImplementation() - item data not found"}));
    TST_GetPresenceView().findOwnedItem = nullptr;

    // FileSizeExceeded in KB, truncated toward zero.
    const std::pair<int32_t, const char*> sizes[] = {
        {1023, "0"}, {2047, "1"}, {-1500, "-1"}, {5242880, "5120"}, {INT32_MIN, "-2097152"}};
    // Integer division by 1024 gives 2047 / 1024 = 1 and -1500 / 1024 = -1, where rounding down
    // would give -2. The list is not cleared between the rows, so each size also replaces the
    // balloon of the one before, as they share type 33 and id 0.
    for (const auto& [bytes, text] : sizes)
    {
        ui->FileSizeExceeded.Event_Fire(bytes);
        EXPECT_EQ(Balloons(), std::vector<std::string>{"33:0:" + std::string(text) + ":1"});
    }
    m_Manager->PopupEvents_Clear();
    // Each limit type replaces only its own balloon.
    ui->SongLimitReached.Event_Fire(1);
    ui->SongLimitReached.Event_Fire(0);
    ui->SongLimitReached.Event_Fire(0);
    EXPECT_EQ(Balloons(), (std::vector<std::string>{"44:0::1", "43:0::1"}));
}

TEST_F(PopupEventsTest, ChatMessagesCountPerBuddyAndSkipARunningChat)
{
    // Three messages from one buddy end in a single record whose count is carried over from the
    // one it replaces, hence "0:5::3". The message from 6 starts its own count at 1.
    for (int i = 0; i < 3; ++i) m_Presence->ChatMessageReceived.Event_Fire(5);
    m_Presence->ChatMessageReceived.Event_Fire(6);
    EXPECT_EQ(Balloons(), (std::vector<std::string>{"0:5::3", "0:6::1"}));
    m_Manager->PopupEvents_Clear();

    m_ChatUser = 5;
    // State 2 stands for a running session and suppresses the balloon, state 1 for an applet whose
    // session has ended. The count begins at 1 afterwards, because the list was cleared and
    // suppressed messages are not counted.
    m_ChatState = 2;
    m_Presence->ChatMessageReceived.Event_Fire(5);
    EXPECT_TRUE(Balloons().empty());
    // Once the session ended (the applet stays), messages show again.
    m_ChatState = 1;
    m_Presence->ChatMessageReceived.Event_Fire(5);
    EXPECT_EQ(Balloons(), std::vector<std::string>{"0:5::1"});
}

TEST_F(PopupEventsTest, PairAnimationsAndWishListAnswersReadTheirJson)
{
    // The request number 0x100000007 does not fit into 32 bits. The record's id keeps the low
    // half, which is 7, while the JSON data keeps the full 4294967303. Code that needs to identify
    // a request has to read the data, not the id.
    m_Ui->PairAnimationRequest.Event_Fire(uint64_t(0x100000007ull), int64_t(5), Text(u"Hug"), int64_t(7), int64_t(60));
    ASSERT_EQ(Balloons().size(), 1u);
    EXPECT_EQ(Last()->id, 7);
    EXPECT_EQ(Narrow(Last()->data), "{\"id\":4294967303,\"sender\":5,\"name\":\"Hug\",\"receiver\":7,\"scene\":60}");
    m_Manager->PopupEvents_Clear();

    struct Result
    {
        const char* json;
        std::vector<std::string> balloons;
    } results[] = {
        {"{\"id\":true,\"name\":\"x\"}", {"2:1:{\"id\":true,\"name\":\"x\"}:1"}},
        {"{\"id\":\"123\"}", {"2:0:{\"id\":\"123\"}:1"}},
        {"{\"name\":\"x\"}", {"2:0:{\"name\":\"x\"}:1"}},
        {"not json", {}},
    };
    for (const Result& r : results)
    {
        SCOPED_TRACE(r.json);
        // The id is taken from the JSON where it converts: true becomes 1, while a string or a
        // missing id becomes 0 and still gives a balloon. The data is kept as it was received.
        // Text that is not JSON gives no balloon and one warning.
        m_Ui->PairAnimationAccepted.Event_Fire(Text(W(r.json)));
        EXPECT_EQ(Balloons(), r.balloons);
        m_Manager->PopupEvents_Clear();
    }
    EXPECT_EQ(Warnings(), std::vector<std::string>{
                              "SGS_PopupEvents::OnPairAnimationAcceptedImplementation() - error decoding result"});

    struct Wish
    {
        const char* json;
        int32_t acp;
        std::vector<std::string> balloons;
    } wishes[] = {
        {"{\"msg\":{\"rc\":\"OK\"}}", 0, {"54:0::1"}},
        {"{\"msg\":{\"rc\":\"Full\"}}", 1, {"56:0::1"}},
        {"{\"msg\":{\"rc\":\"full\"}}", 0, {"57:0::1"}},
        {"{\"msg\":{\"rc\":\"duplicate\"}}", 0, {"58:0::1"}},
        {"{\"msg\":{\"rc\":\"\"}}", 0, {"55:0::1"}},
        {"{\"msg\":{\"rc\":\"other\"}}", 0, {"55:0::1"}},
        {"{\"rc\":\"ok\"}", 0, {}},
        {"<html>", 0, {}},
    };
    for (const Wish& w : wishes)
    {
        SCOPED_TRACE(w.json);
        // The user's m_Acp decides between the two balloons for a full list: "Full" with 1 gives
        // type 56, "full" with 0 gives 57. The same pair shows that the code is compared without
        // regard to case.
        m_Presence->Presence_GetUser()->m_Acp = w.acp;
        m_Web.WishlistItemAdded.Event_Fire(Text(W(w.json)));
        EXPECT_EQ(Balloons(), w.balloons);
        m_Manager->PopupEvents_Clear();
    }
    // Two rows give no balloon but just one of them is logged. "<html>" cannot be decoded and
    // leaves a line, while valid JSON without "msg" is passed over silently. An unknown or empty
    // code still gives the general balloon 55.
    EXPECT_EQ(Warnings(), std::vector<std::string>{
                              "SGS_PopupEvents::OnWishlistItemAddedImplementation() - error decoding result"});
}

TEST_F(PopupEventsTest, StatusAndPresenceChangesFadeOnlyTheirBalloons)
{
    m_Ui->PairAnimationRequest.Event_Fire(uint64_t(7), int64_t(5), Text(u"Hug"), int64_t(7), int64_t(0));
    Record* request = Last();
    m_Ui->PairAnimationRequest.Event_Fire(uint64_t(8), int64_t(5), Text(u"Hug"), int64_t(7), int64_t(0));
    Record* other = Last();
    m_Presence->RoomInvitationConfirmed.Event_Fire(6, 2, Text(u"carl"));
    Record* sent = Last();
    m_Ui->RoomFull.Event_Fire(Text(u"Den"));
    Record* full = Last();
    // The balloons are brought to the shown state first, since what is tested is the fading of
    // shown ones.
    for (Record* r : {request, other, sent, full}) ASSERT_NO_FATAL_FAILURE(StartShown(r));

    m_Ui->PairAnimationStatusChanged.Event_Fire(uint64_t(7));
    // The two half-second steps cover the 1-second fade and the frame after them lets the window
    // be deleted. Then the record's reference to its balloon reads null.
    StepScene(0.5f);
    StepScene(0.5f);
    Frame();
    EXPECT_EQ(request->balloon.Get(), nullptr);
    ASSERT_NE(other->balloon.Get(), nullptr);
    EXPECT_TRUE(other->balloon.Get()->Menu_IsShown());

    // Going to state 0 takes away the room invitation, which depends on the user being present.
    // The balloon about the full room has nothing to do with the state and must stay.
    m_Presence->Presence_GetUser()->m_PresenceState = 0;
    m_Presence->UserPresenceChanged.Event_Fire();
    StepScene(0.5f);
    StepScene(0.5f);
    Frame();
    EXPECT_EQ(sent->balloon.Get(), nullptr);
    ASSERT_NE(full->balloon.Get(), nullptr);
    EXPECT_TRUE(full->balloon.Get()->Menu_IsShown());
}

TEST_F(PopupEventsTest, AStartedBalloonShowsWithItsSoundAndHidesAfterItsDelay)
{
    m_Ui->RoomFull.Event_Fire(Text(u"Den"));
    Record* r = Last();
    Start(r);
    EXPECT_TRUE(r->flags & Record::FLAG_STARTED);
    // The start handler lets go after its first use, so a repeated report of the start does not
    // run this path again or play the sound twice. The handlers for click, report and shown hold
    // their events from here on.
    EXPECT_EQ(r->startedHandler.Handler_GetEventCount(), 0);
    EXPECT_GT(r->clickedHandler.Handler_GetEventCount(), 0);
    EXPECT_GT(r->reportedHandler.Handler_GetEventCount(), 0);
    EXPECT_GT(r->shownHandler.Handler_GetEventCount(), 0);
    EXPECT_EQ(m_Trace.m_Sounds, std::vector<std::string>{"BalloonStarted"});
    m_Trace.m_Sounds.clear();

    // Server type 37 plays no balloon sound.
    Raise(PE::SE_NOTIFICATION, NotifyQuiet(0, "", "normal", 37));
    m_Trace.m_Sounds.clear();
    Start(Last());
    EXPECT_TRUE(m_Trace.m_Sounds.empty());
    m_Manager->PopupEvents_Clear();

    // The automatic hide: a balloon still shown just before its delay, gone after it and its
    // 1-second fade; none for the types without a delay.
    struct Row
    {
        const char* name;
        std::function<Record*()> make;
        float delay; // 0: stays
    };
    // For the fixed types the delay follows from the type. For a notification it follows from the
    // hide text of its node: "veryshort" gives 2 seconds, "long" 30, and "never" none at all. A
    // delay of 0 in a row means that the balloon has to survive the long step below.
    const Row rows[] = {
        {"newchatmessage", [&] { return Raise(PE::SE_NEWCHATMESSAGE, 5); }, 0.0f},
        {"pairanimationrequest", [&] { return Raise(PE::SE_PAIRANIMATIONREQUEST, 1, "{}"); }, 0.0f},
        {"invitationaccepted", [&] { return Raise(PE::SE_INVITATIONACCEPTED, 5); }, 0.0f},
        {"salesuccess", [&] { return Raise(PE::SE_SALESUCCESS, 1); }, 5.0f},
        {"roominvitationsent", [&] { return Raise(PE::SE_ROOMINVITATIONSENT, 1); }, 10.0f},
        {"roomfull", [&] { return Raise(PE::SE_ROOMFULL, 0); }, 15.0f},
        {"generic", [&] { return Raise(PE::SE_GENERIC, 0, "x"); }, 15.0f},
        {"invitationreceived", [&] { return Raise(PE::SE_INVITATIONRECEIVED, 5); }, 60.0f},
        {"veryshort", [&] { return Raise(PE::SE_NOTIFICATION, NotifyQuiet(0, "", "veryshort")); }, 2.0f},
        {"long", [&] { return Raise(PE::SE_NOTIFICATION, NotifyQuiet(0, "", "long")); }, 30.0f},
        {"never", [&] { return Raise(PE::SE_NOTIFICATION, NotifyQuiet(0, "", "never")); }, 0.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Record* made = row.make();
        ASSERT_NO_FATAL_FAILURE(StartShown(made));
        SGS_Notification* window = made->balloon.Get();
        if (row.delay <= 0.0f)
        {
            StepScene(600.0f);
            EXPECT_TRUE(made->balloon.Get() && window->Menu_IsShown());
        }
        else
        {
            // StartShown() has already taken 0.2 seconds, so a 5-second balloon is stepped by 4.8
            // here and must still be shown. The 1.5 seconds after that carry it past its delay
            // into the fade, and the last half second with the frame finishes the fade and the
            // deletion.
            StepScene(row.delay - 0.2f);
            EXPECT_TRUE(made->balloon.Get() && window->Menu_IsShown());
            StepScene(1.5f);
            StepScene(0.5f);
            Frame();
            EXPECT_EQ(made->balloon.Get(), nullptr);
        }
        m_Manager->PopupEvents_Clear();
    }
    // A notification whose node is gone hides after 15 seconds, with its line.
    const int32_t number = NotifyQuiet(0);
    Record* orphan = Raise(PE::SE_NOTIFICATION, number);
    Start(orphan);
    // The node is found by a path of list name, dot and number, which is the same number that the
    // record carries as id.
    DAB_Node* node = m_Presence->Node_FindNode(MOS_StringTemp(Text(W("notifications." + std::to_string(number)))));
    ASSERT_NE(node, nullptr);
    // The node is deleted after the start and before the balloon counts as shown. The shown
    // handler looks for the node to learn the delay, misses it, writes its line and falls back to
    // 15 seconds.
    Factory()->Factory_DeleteNode(&node, 0, 1);
    m_Log.m_Lines.clear();
    StepScene(0.2f);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"SGS_PopupEvents::SystemEvent::OnBalloonShownImplementation() - "
                                                   "notification data node not found"});
    // Together with the 0.2 seconds above this makes 14.9 seconds, just short of the 15. The next
    // two steps pass the limit and the fade.
    StepScene(14.7f);
    EXPECT_TRUE(orphan->balloon.Get() && orphan->balloon.Get()->Menu_IsShown());
    StepScene(2.0f);
    StepScene(0.5f);
    Frame();
    EXPECT_EQ(orphan->balloon.Get(), nullptr);
}

TEST_F(PopupEventsTest, ClicksCloseAndReportsActOnce)
{
    m_Ui->RoomFull.Event_Fire(Text(u"Den"));
    Record* r = Last();
    ASSERT_NO_FATAL_FAILURE(StartShown(r));
    SGS_Notification* window = r->balloon.Get();
    m_Trace.Take();
    // Two clicks in a row must raise the page once. The first click already hides the balloon, and
    // the second meets a balloon that is no longer shown.
    window->BalloonClicked.Event_Fire(Text());
    window->BalloonClicked.Event_Fire(Text());
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"website scenes/show/filter/active/country 0"});
    EXPECT_FALSE(window->Menu_IsShown());
    // Closing while it fades deletes the window at once.
    window->BalloonClosed.Event_Fire();
    // No scene step lies between the closing and this check, so the window has to be gone within
    // the call and not at the end of the fade.
    EXPECT_EQ(r->balloon.Get(), nullptr);

    // A shown balloon closed fades; a later click does nothing.
    m_Ui->RoomFull.Event_Fire(Text(u"Loft"));
    r = Last();
    ASSERT_NO_FATAL_FAILURE(StartShown(r));
    window = r->balloon.Get();
    window->BalloonClosed.Event_Fire();
    // Closing a shown balloon starts the fade and keeps the window for its duration. That leaves a
    // moment in which a click can still arrive, and it must raise nothing.
    ASSERT_NE(r->balloon.Get(), nullptr);
    window->BalloonClicked.Event_Fire(Text());
    EXPECT_TRUE(m_Trace.Take().empty());
    StepScene(0.5f);
    StepScene(0.5f);
    Frame();
    EXPECT_EQ(r->balloon.Get(), nullptr);

    // A report names the notification's sender; the balloon stays.
    m_Presence->NotificationReceived.Event_Fire(NotifyQuiet(0, "", "normal", 7));
    r = Last();
    ASSERT_NO_FATAL_FAILURE(StartShown(r));
    r->balloon.Get()->BalloonReported.Event_Fire();
    const std::vector<std::string> reports = m_Trace.Take();
    ASSERT_EQ(reports.size(), 1u);
    // The report's second number is not fixed by the test, so the line is checked from both ends:
    // it begins with report type 7, and its last four characters name the sender 9 and a 0.
    EXPECT_EQ(reports[0].rfind("report 7 ", 0), 0u) << reports[0];
    EXPECT_EQ(reports[0].substr(reports[0].size() - 4), " 9 0") << reports[0];
    EXPECT_TRUE(r->balloon.Get() && r->balloon.Get()->Menu_IsShown());
}

// One table over the types: what a click raises.
TEST_F(PopupEventsTest, ClickActionsByType)
{
    SGP_PresenceController* p = m_Presence.get();
    SGP_Inventory* inventory = p->Presence_GetInventory();
    auto item = [&](int32_t id, const char16_t* kind)
    {
        inventory->Inventory_UpdateItem(id, id * 10, Text(kind), Text(u"asset"), Text(u"Thing"), Text(), 7, 0, 0,
                                        Text(), Text(), 0, 0, 0, 0, 0, 0, Text(), Text());
    };
    item(50, u"wear");
    item(51, u"smiley");
    item(52, u"furniture");
    p->Presence_GetAnimationList()->AnimationList_UpdateAnimation(40, 400, Text(u"dance-1"), Text(u"Dance"), 0, 0);
    // The asset name decides here. A click on the purchase of a "pair-pose-" animation raises
    // nothing and gives no warning, while "dance-1" opens the gallery.
    p->Presence_GetAnimationList()->AnimationList_UpdateAnimation(41, 401, Text(u"pair-pose-kiss"), Text(u"Kiss"), 0, 0);
    // The scene events carry the current scene's name before the room number, so the expected
    // lines are built from it.
    const std::string scene = Narrow(Text(m_Scene->Node_GetName()));
    const std::string saved = (Saves() / "shot.png").string();
    struct Row
    {
        int32_t type, id;
        std::string data;
        std::vector<std::string> raised;
    };
    // Most fixed pages depend on the type alone, the galleries on the item's kind. For type 1 the
    // JSON decides: scene 60 leads to that room, scene 0 falls back to the sender's avatar, and
    // "scene":true counts as a scene with number 0. Rows 54, 55, 56 and 58 show the page of the
    // user, who is called ann.
    const std::vector<Row> rows = {
        {0, 5, "", {"ShowBuddyAvatar 5"}},
        {5, 6, "", {"ShowBuddyAvatar 6"}},
        {10, 5, "", {"ShowBuddyAvatar 5"}},
        {8, 5, "", {"ShowNickPage buddy5"}},
        {8, 99, "", {}},
        {9, 0, "2", {"website users/myFriendRequests 0"}},
        {11, 5, "", {}},
        {12, 3, "", {"RoomInvitationClicked 3"}},
        {13, 4, "", {"RoomInvitationClicked 4"}},
        {16, 40, "", {"ShowAnimInUserGallery 40"}},
        {16, 41, "", {}},
        {16, 49, "", {}},
        {17, 50, "", {"ShowOutfitInUserGallery 50"}},
        {17, 51, "", {"ShowSmileyInUserGallery 51"}},
        {17, 52, "", {"ShowItemInUserGallery 52"}},
        {17, 59, "", {}},
        {18, 60, "", {"scene " + scene + " 60"}},
        {28, 0, "", {"website scenes/show/filter/active/country 0"}},
        {29, 0, "", {"website scenes/show/filter/official/country 0"}},
        {30, 0, "", {"website pages/conduct 0"}},
        {36, 0, "", {"RandomChatRequestClicked"}},
        {44, 0, "", {"website credits/vip 0"}},
        {47, 0, "", {"website credits/vip 0"}},
        {49, 0, saved, {"open " + saved}},
        {53, 0, "", {"website pages/premium 0"}},
        {54, 0, "", {"ShowNickPage ann"}},
        {55, 0, "", {"ShowNickPage ann"}},
        {56, 0, "", {"ShowNickPage ann"}},
        {57, 0, "", {"website credits/vip 0"}},
        {58, 0, "", {"ShowNickPage ann"}},
        {62, 50, "", {"ShowImageEditor 50"}},
        {62, 59, "", {}},
        {63, 0, "x", {}},
        {4, 0, "{}", {}},
        {19, 0, "", {}},
        {1, 0, "{\"sender\":5,\"scene\":0}", {"ShowBuddyAvatar 5"}},
        {1, 0, "{\"sender\":5,\"scene\":60}", {"scene " + scene + " 60"}},
        {1, 0, "{\"sender\":5,\"scene\":true}", {"scene " + scene + " 0"}},
        {1, 0, "{\"sender\":99}", {}},
        {1, 0, "not json", {}},
        {2, 0, "{\"receiver\":6}", {"ShowBuddyAvatar 6 {\"receiver\":6}"}},
        {3, 0, "{\"receiver\":6}", {"ShowBuddyAvatar 6"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.type) + " " + std::to_string(row.id) + " " + row.data);
        // The record has no manager, no window and no place in the list. This works because the
        // click action uses just the type, the id and the data, and it keeps the rows independent
        // of each other.
        Record r(nullptr, PE::SYSTEM_EVENT_TYPE(row.type), row.id, Text(W(row.data)), 1, Text());
        EXPECT_EQ(Clicked(&r), row.raised);
    }
    // Again the lines stand in the order of the rows, and they show which empty rows are silent:
    // types 4, 11 and 19, the pair animation 41 and the text that is not JSON raise nothing and
    // log nothing.
    EXPECT_EQ(Warnings(),
              (std::vector<std::string>{
                  "SGS_PopupEvents::PopupEvents_HandleBalloonClick() - buddy data not found",
                  "SGS_PopupEvents::PopupEvents_HandleBalloonClick() - animation data node not found",
                  "SGS_PopupEvents::PopupEvents_HandleBalloonClick() - item data node not found",
                  "SGS_PopupEvents::PopupEvents_HandleBalloonClick() - item data node not found",
                  "SGS_PopupEvents::PopupEvents_HandleBalloonClick() - unhandled event type: 63",
                  "SGS_PopupEvents::PopupEvents_HandleBalloonClick() - buddy data not found"}));

    // The pair request marks the buddy before it shows the avatar.
    SGD_User* buddy = SGP_Roster::Roster_FindBuddy(p->Presence_GetRoster(), 5);
    ASSERT_NE(buddy, nullptr);
    EXPECT_TRUE(buddy->m_UserFlags & 4u);

    // Two clicks on the online count within a quarter second expand it once, one balloon per
    // online buddy.
    Record count(nullptr, PE::SE_NUMOFONLINEBUDDYS, 0, Text(u"2"), 1, Text());
    m_Manager->PopupEvents_HandleBalloonClick(&count);
    m_Manager->PopupEvents_HandleBalloonClick(&count);
    // The click just notes the wish; the expansion comes with the scene's next four-a-second
    // event. That is how two clicks end in one set of balloons, and the second quarter shows that
    // the wish is used up.
    EXPECT_TRUE(Balloons().empty());
    Quarter();
    EXPECT_EQ(Balloons(), (std::vector<std::string>{"5:5::1", "5:6::1"}));
    Quarter();
    EXPECT_EQ(Balloons().size(), 2u);
}

// The link rule over (link, own domain "tarvo.example.org", web-site path
// "https://www.tarvo.example.org/").
TEST_F(PopupEventsTest, NotificationLinksFollowTheLinkRule)
{
    ASSERT_NO_FATAL_FAILURE(SetWebsite("tarvo.example.org", "https://www.tarvo.example.org/"));
    struct Row
    {
        std::string link;
        std::vector<std::string> raised;
    };
    // The program's own scheme, in either case, goes to the command handler with mode 1. An https
    // link whose host is the own domain or lies under it goes to the web-site event, unless its
    // path begins with "/mp", which "/mpx" does and "/x/mp" does not. Plain http, the domain in
    // the query, and the domain as the front part of another host all go to the platform's opener.
    const std::vector<Row> rows = {
        {"", {}},
        {"TARVO:EnterScene(1)", {"command TARVO:EnterScene(1) 1"}},
        {"tarvo:EquipItem(5)", {"command tarvo:EquipItem(5) 1"}},
        {"https://www.tarvo.example.org/users/x", {"website https://www.tarvo.example.org/users/x 0"}},
        {"https://TARVO.EXAMPLE.ORG/MP/offer", {"open https://TARVO.EXAMPLE.ORG/MP/offer"}},
        {"https://www.tarvo.example.org/mpx", {"open https://www.tarvo.example.org/mpx"}},
        {"https://shop.tarvo.example.org/x/mp", {"website https://shop.tarvo.example.org/x/mp 0"}},
        {"http://www.tarvo.example.org/x", {"open http://www.tarvo.example.org/x"}},
        {"https://evil.example/?x=.tarvo.example.org/", {"open https://evil.example/?x=.tarvo.example.org/"}},
        {"https://tarvo.example.org.evil.example/x", {"open https://tarvo.example.org.evil.example/x"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.link);
        // The record carries the node's number and the link is read from the node when the click
        // comes. Server id 0 keeps the rows from replacing one another.
        Record r(nullptr, PE::SE_NOTIFICATION, Notify(0, row.link), Text(), 1, Text());
        EXPECT_EQ(Clicked(&r), row.raised);
    }
    // The local world: a loopback address that is the set domain itself.
    NET_URL_SetOwnDomain(MOS_StringTemp(u"127.0.0.1"));
    // The address matches the domain exactly, and it is accepted with plain http and a port,
    // unlike the http row in the table above.
    Record local(nullptr, PE::SE_NOTIFICATION, Notify(0, "http://127.0.0.1:8080/users/x"), Text(), 1, Text());
    EXPECT_EQ(Clicked(&local), std::vector<std::string>{"website http://127.0.0.1:8080/users/x 0"});

    // What the desktop's opener refuses, with its line.
    NET_URL_SetOwnDomain(MOS_StringTemp(u"tarvo.example.org"));
    for (const char* link : {"file:///etc/passwd", "\\\\srv\\share\\x.exe", "/usr/bin/xterm", "javascript:alert(1)"})
    {
        SCOPED_TRACE(link);
        EXPECT_EQ(SGS_NotificationLink_GetTarget(MOS_StringTemp(Text(W(link)))), SGS_LinkTarget::SYSTEM);
        Record r(nullptr, PE::SE_NOTIFICATION, Notify(0, link), Text(), 1, Text());
        // The manager does not refuse these links itself. It classes them as SYSTEM and hands them
        // on, so one document is recorded for each; the refusal is the opener's part.
        m_Manager->PopupEvents_HandleBalloonClick(&r);
        ASSERT_EQ(m_Os->m_Opened.size(), 1u);
        m_Log.m_Lines.clear();
        // The recorded document is given to the desktop's opener directly, with the folders that
        // the platform object allows, so its result and its log line can be checked without
        // starting anything. The log was emptied just before, so the line found is the opener's.
        OS_W32DocumentOpener opener(m_Os->m_Opened[0], m_Os->OS_GetOpenableFolders());
        EXPECT_EQ(opener.Run(), 5);
        EXPECT_TRUE(m_Log.Has("Document refused"));
        m_Os->m_Opened.clear();
    }
    // Other notification kinds.
    SGP_Inventory* inventory = m_Presence->Presence_GetInventory();
    inventory->Inventory_UpdateItem(50, 500, Text(u"wear"), Text(u"a"), Text(u"Shirt"), Text(), 7, 0, 0, Text(), Text(),
                                    0, 0, 0, 0, 0, 0, Text(), Text());
    // No notification has this number, so the lookup fails and the click ends with a warning and
    // nothing raised.
    Record missing(nullptr, PE::SE_NOTIFICATION, 12345, Text(), 1, Text());
    EXPECT_TRUE(Clicked(&missing).empty());
    EXPECT_EQ(Warnings().back(), "SGS_PopupEvents::PopupEvents_HandleBalloonClick() - notification data node not found");
}

TEST_F(PopupEventsTest, TheCreditsPageCarriesTheLoginProofOnlyToTheOwnSite)
{
    m_Presence->Marshaler_SetSessionKey(Text(u"a1ce5ec7e7"));
    struct Row
    {
        const char* domain;
        const char* site;
        bool proof;
    } rows[] = {
        {"tarvo.example.org", "https://www.tarvo.example.org/", true},
        {"tarvo.example.org", "http://www.elsewhere.example/", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.site);
        // The first row has a site under the own domain, the second one outside it. The domain is
        // the same in both, so the difference in the result comes from the site's path.
        ASSERT_NO_FATAL_FAILURE(SetWebsite(row.domain, row.site));
        m_Log.m_Lines.clear();
        Record r(nullptr, PE::SE_NOTENOUGHCASH, 0, Text(), 1, Text());
        const std::vector<std::string> raised = Clicked(&r);
        ASSERT_EQ(raised.size(), 1u);
        // The credits page goes to the platform's opener, not to the web-site event, and it opens
        // in both rows. What depends on the row is the query with the user's name and the proof;
        // where it is left out, a warning says so.
        EXPECT_EQ(raised[0].rfind("open " + std::string(row.site) + "credits", 0), 0u) << raised[0];
        EXPECT_EQ(raised[0].find("?lu=ann&lt=") != std::string::npos, row.proof) << raised[0];
        const std::vector<std::string> lines = Warnings();
        EXPECT_EQ(!lines.empty() && lines.back().find("login proof withheld") != std::string::npos, !row.proof);
        for (const std::string& line : m_Log.m_Lines)
        {
            EXPECT_EQ(line.find("lt="), std::string::npos) << line;
            EXPECT_EQ(line.find("a1ce5ec7e7"), std::string::npos) << line;
        }
    }
}

TEST_F(PopupEventsTest, BalloonsStackInTheTopRightCornerNewestOnTop)
{
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    screen->Screen_RemoveAllCanvases();
    screen->Screen_SetCanvas(1, 1, {0, 0, 1000, 700}, {0, 0, 1000, 700}, 32, 0.0f, 1.0f);
    auto sized = [&](const char* text, float height)
    {
        // The height serves as the id too. The three balloons thus have the ids 100, 80 and 60 and
        // do not replace each other, as text balloons with equal ids would.
        m_Manager->PopupEvents_ShowText(int32_t(height), Text(W(text)));
        Record* r = Last();
        auto* background = USI_Node_ScalableBitmap::DynamicCast(
            r->balloon.Get()->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"NotiBackground")));
        // The lambda returns a pointer, so a fatal assertion cannot be used in it. The check
        // reports the missing node and the condition below avoids the null pointer.
        EXPECT_NE(background, nullptr);
        if (background) background->SetSize(200.0f, height);
        return r;
    };
    auto at = [](Record* r)
    {
        PIG_Point point{0, 0};
        r->balloon.Get()->Menu_GetScreenPosition(point, 0, 0);
        return std::to_string(point.x) + "," + std::to_string(point.y);
    };
    Record* oldest = sized("a", 100.0f);
    Record* middle = sized("b", 80.0f);
    Record* newest = sized("c", 60.0f);
    for (Record* r : {oldest, middle, newest}) Start(r);
    m_Manager->PopupEvents_UpdatePositions();
    // The positions are centres. The newest, 60 high, has its top at 52 and its centre at 82. The
    // next top lies 6 above the bottom of the one before: 52 + 60 - 6 = 106, and 106 + 40 = 146;
    // then 106 + 80 - 6 = 180, and 180 + 50 = 230. Across, the centre is 133 from the right edge,
    // 1000 - 133 = 867.
    EXPECT_EQ(at(newest), "867,82");
    EXPECT_EQ(at(middle), "867,146");
    EXPECT_EQ(at(oldest), "867,230");
    EXPECT_TRUE(newest->flags & Record::FLAG_PLACED);

    // A balloon not started between them takes no height and moves the next one up by 6.
    Record* waiting = Raise(PE::SE_GENERIC, 99, "w");
    // The stack is laid out from the back of the list. The swap gives the order oldest, middle,
    // waiting, newest, which puts the unstarted record directly under the newest.
    std::swap(m_Manager->m_SystemEvents[2], m_Manager->m_SystemEvents.back());
    m_Manager->PopupEvents_UpdatePositions();
    EXPECT_EQ(at(newest), "867,82");
    // With no height of its own it sits at 106, where the next top would be. The 6 are still taken
    // off, so the next top is 100: the middle one's centre is 140 and the oldest one's 100 + 80 -
    // 6 + 50 = 224.
    EXPECT_EQ(at(waiting), "867,106");
    EXPECT_EQ(at(middle), "867,140");
    EXPECT_EQ(at(oldest), "867,224");

    // The resolution's change lays out again on the new right edge.
    screen->Screen_RemoveAllCanvases();
    screen->Screen_SetCanvas(1, 1, {0, 0, 800, 600}, {0, 0, 800, 600}, 32, 0.0f, 1.0f);
    m_Manager->PopupEvents_UpdatePositions();
    // The same distance from the new edge: 800 - 133 = 667. The top does not depend on the size of
    // the canvas.
    EXPECT_EQ(at(newest), "667,82");

    // Only the shown chat balloons of that user fade.
    m_Manager->PopupEvents_Clear();
    m_Presence->ChatMessageReceived.Event_Fire(5);
    Record* chat5 = Last();
    m_Presence->ChatMessageReceived.Event_Fire(6);
    Record* chat6 = Last();
    m_Presence->BuddyPresenceChanged.Event_Fire(5);
    Record* presence5 = Last();
    for (Record* r : {chat5, chat6, presence5}) ASSERT_NO_FATAL_FAILURE(StartShown(r));
    // The other two balloons test one condition each: chat6 has the right type and another user,
    // presence5 the right user and another type.
    m_Manager->PopupEvents_HideChatBalloons(5);
    StepScene(0.5f);
    StepScene(0.5f);
    Frame();
    EXPECT_EQ(chat5->balloon.Get(), nullptr);
    EXPECT_NE(chat6->balloon.Get(), nullptr);
    EXPECT_NE(presence5->balloon.Get(), nullptr);

    // Clearing leaves no balloon window and no notification node of its records.
    const int32_t number = Notify(0);
    ASSERT_FALSE(m_Manager->m_SystemEvents.empty());
    m_Manager->PopupEvents_Clear();
    Frame();
    EXPECT_TRUE(m_Manager->m_SystemEvents.empty());
    // An empty name with the manager as parent looks for whichever notification window is left, so
    // the check does not depend on how the windows are named.
    EXPECT_EQ(m_Scene->FindMember<SGS_Notification>(MOS_StringTemp(), m_Manager), nullptr);
    EXPECT_EQ(m_Presence->Node_FindNode(MOS_StringTemp(Text(W("notifications." + std::to_string(number))))), nullptr);
}

// Controls that the user needs (an open browser panel's buttons) are never covered: where they reach
// into the balloons' column the stack starts below them; elsewhere it keeps the corner's place.
TEST_F(PopupEventsTest, BalloonsStayClearOfTheControlsKeptClear)
{
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    screen->Screen_RemoveAllCanvases();
    screen->Screen_SetCanvas(1, 1, {0, 0, 1000, 700}, {0, 0, 1000, 700}, 32, 0.0f, 1.0f);
    std::vector<Record*> records;
    for (const char* text : {"older", "newer"})
    {
        // The running number is the id, so the second text does not replace the first.
        m_Manager->PopupEvents_ShowText(int32_t(records.size()), Text(W(text)));
        records.push_back(Last());
        auto* background = USI_Node_ScalableBitmap::DynamicCast(
            Last()->balloon.Get()->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"NotiBackground")));
        ASSERT_NE(background, nullptr);
        // The size is set by hand so that the halves 133 and 30 used for the rectangles below are
        // exact. It makes the balloons' column reach from 867 - 133 = 734 to the right edge at
        // 1000.
        background->SetSize(266.0f, 60.0f);
        Start(Last());
    }
    const struct
    {
        // Against the column from 734 to 1000, controls that end at 700 do not matter, those that
        // end at 780 reach into it, and those from 900 to 990 lie inside it. The empty rectangle
        // stands for no controls.
        const char* what;
        PIG_Rectangle controls;
        bool moved;
    } rows[] = {
        {"nothing kept clear", {0, 0, 0, 0}, false},
        {"controls left of the column", {400, 36, 700, 64}, false},
        {"controls reaching into the column", {590, 36, 780, 64}, true},
        {"controls under the column's top", {900, 30, 990, 90}, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The function refers to the loop's row, and the manager calls it whenever it lays out the
        // balloons. It is replaced in each round and taken away after the loop, because a later
        // layout would otherwise read a row that no longer exists.
        m_Manager->PopupEvents_SetKeepClear([&] { return row.controls; });
        m_Manager->PopupEvents_UpdatePositions();
        for (Record* r : records)
        {
            PIG_Point centre{0, 0};
            r->balloon.Get()->Menu_GetScreenPosition(centre, 0, 0);
            const PIG_Rectangle balloon{centre.x - 133, centre.y - 30, centre.x + 133, centre.y + 30};
            EXPECT_EQ(centre.x, 867);
            // Two rectangles overlap when each begins before the other ends, in both directions;
            // touching edges do not count. The empty rectangle ends at 0, left of the balloons,
            // and so covers nothing.
            const bool covers = balloon.left < row.controls.right && balloon.right > row.controls.left &&
                                balloon.top < row.controls.bottom && balloon.bottom > row.controls.top;
            EXPECT_FALSE(covers) << centre.y;
        }
        PIG_Point newest{0, 0};
        records.back()->balloon.Get()->Menu_GetScreenPosition(newest, 0, 0);
        // Where nothing is in the way the newest balloon's top stays at 52.
        if (!row.moved) EXPECT_EQ(newest.y, 82);
        else EXPECT_GT(newest.y, 82);
    }
    m_Manager->PopupEvents_SetKeepClear(nullptr);
}

TEST_F(PopupEventsTest, PresenceEventsFiredOnAWorkerWaitForTheMainThread)
{
    const int32_t number = NotifyQuiet(0);
    FunctionThread worker(
        [&]
        {
            // The worker holds the application lock while it fires, as code off the main thread
            // has to when it touches the presence client's tree.
            OS_EnterApplicationLock();
            m_Presence->BuddyPresenceChanged.Event_Fire(5);
            m_Presence->NotificationReceived.Event_Fire(number);
            OS_LeaveApplicationLock();
        });
    ASSERT_EQ(worker.Start("PopupWorker"), 1);
    EXPECT_EQ(worker.Thread_WaitForEnd(), 1);
    // The worker has ended, and still no record exists: the firings were kept and not handled on
    // its thread. Entering and leaving the application lock on the main thread delivers them, in
    // the order in which they were fired.
    EXPECT_TRUE(m_Manager->m_SystemEvents.empty());
    OS_EnterApplicationLock();
    OS_LeaveApplicationLock();
    EXPECT_EQ(Balloons(), (std::vector<std::string>{"5:5::1", "14:" + std::to_string(number) + "::1"}));
}

TEST_F(PopupEventsTest, HostileFloodsAndTextsEndInTheRulesOutcomes)
{
    for (int32_t id = 0; id < 10000; ++id) m_Presence->ChatMessageReceived.Event_Fire(100000 + id);
    // Unknown senders have no buddy: no balloon is prepared and the purge drops them all.
    m_Manager->PopupEvents_UpdatePositions();
    EXPECT_TRUE(m_Manager->m_SystemEvents.empty());
    // The server id 77 is the same each time, so each notification replaces the one before and the
    // list does not grow with the flood.
    for (int32_t i = 0; i < 10000; ++i) Notify(77);
    EXPECT_EQ(Balloons().size(), 1u);
    // What is left of the flood stands inside the canvas: its centre, its top and bottom.
    {
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, {0, 0, 1000, 700}, {0, 0, 1000, 700}, 32, 0.0f, 1.0f);
        Record* left = Last();
        Start(left);
        m_Manager->PopupEvents_UpdatePositions();
        SGS_Notification* balloon = left->balloon.Get();
        ASSERT_NE(balloon, nullptr);
        PIG_Point at{0, 0};
        balloon->Menu_GetScreenPosition(at, 0, 0);
        EXPECT_GT(at.x, 0);
        EXPECT_LT(at.x, 1000);
        // The position is the centre, so half of the height is taken off for the top and added for
        // the bottom.
        EXPECT_GE(at.y - balloon->Notification_GetSize().y / 2, 0);
        EXPECT_LT(at.y + balloon->Notification_GetSize().y / 2, 700);
    }
    m_Manager->PopupEvents_Clear();

    // The smallest and the largest number go through the events, the text call and a click on a
    // notification that does not exist. No result is compared; the point is that none of these
    // calls crashes.
    for (int32_t id : {INT32_MIN, INT32_MAX})
    {
        m_Presence->ChatMessageReceived.Event_Fire(id);
        m_Ui->StationForcedTimeout.Event_Fire(id);
        m_Ui->FileSizeExceeded.Event_Fire(id);
        m_Manager->PopupEvents_ShowText(id, Text(u"x"));
        Record r(nullptr, PE::SYSTEM_EVENT_TYPE(PE::SE_NOTIFICATION), id, Text(), 1, Text());
        m_Manager->PopupEvents_HandleBalloonClick(&r);
    }
    m_Manager->PopupEvents_Clear();

    ASSERT_NO_FATAL_FAILURE(SetWebsite("tarvo.example.org", "https://www.tarvo.example.org/"));
    std::string huge = "https://www.tarvo.example.org/" + std::string(64 * 1024, 'a');
    std::string controls = "https://www.tarvo.example.org/\x01\x7f\n\r?x";
    // A very long link, one with control characters and a command full of open brackets each have
    // to end in one of the known outcomes. A click that raised nothing would fail the check.
    for (const std::string& link : {huge, controls, std::string("tarvo:") + std::string(64 * 1024, '(')})
    {
        Record r(nullptr, PE::SE_NOTIFICATION, Notify(0, link), Text(), 1, Text());
        EXPECT_FALSE(Clicked(&r).empty());
    }
    m_Manager->PopupEvents_Clear();
    const std::string mega(1024 * 1024, '{');
    // A million open braces are not valid JSON and must be turned down without a balloon, however
    // deep the nesting. The wish-list answer below is valid with an unknown code of the same
    // length, so it gives the general balloon 55, the single one left.
    m_Ui->PairAnimationAccepted.Event_Fire(Text(W(mega)));
    m_Web.WishlistItemAdded.Event_Fire(Text(W("{\"msg\":{\"rc\":\"" + std::string(1024 * 1024, 'k') + "\"}}")));
    EXPECT_EQ(Balloons(), std::vector<std::string>{"55:0::1"});
}
} // namespace
