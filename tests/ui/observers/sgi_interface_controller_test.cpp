// The interface controller's events raised by name: each operation's names, the unknown names and
// their warning, the special rules of "Beep", "ShowBuddyAvatar", "SelectSmileyPack" and the flag
// events, and a room event raised from a worker thread that holds the application lock.
#include "ui/observers/sgi_interface_controller.h"

#include "presence/presence_world.h"

#include "data/dab_value.h"
#include "platform/os_global_events.h"
#include "platform/tht_thread.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "scene/sgs_scene_events.h"
#include "scene/sgs_scene_services.h"
#include "support/interface_event_log.h"
#include "support/presence_roles_stand_ins.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
using UiText = SGI_InterfaceController::Text;
using Named = InterfaceEventLog::Named;

// The order in which the controller's Beep and the global sound request arrive.
class BeepOrder : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(BeepOrder, "BeepOrder", RTTI_Node)

public:
    // Both handlers append to the same list, so the order of the lines is the order of arrival.
    void OnBeep(const EVS_RecordT<>&) { m_Lines.push_back("Beep"); }
    void OnSound(const EVS_RecordT<UiText>& r) { m_Lines.push_back("RequestSound " + Narrow(r.Arg<0>())); }

    std::vector<std::string> m_Lines;
    // Each connection has its own handler object, which lets a test disconnect Beep and keep
    // listening for the sound.
    EVS_HandlerTemplate<BeepOrder> m_Beep;
    EVS_HandlerTemplate<BeepOrder> m_Sound;
};

// The thread a room event's handler ran on.
class RoomLockedWatch : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(RoomLockedWatch, "RoomLockedWatch", RTTI_Node)

public:
    void OnRoomLocked(const EVS_RecordT<UiText>& r)
    {
        // Written on whichever thread raises the event. The test reads these members only after
        // joining that thread, so they need no lock.
        m_Thread = std::this_thread::get_id();
        m_Room = Narrow(r.Arg<0>());
    }

    std::thread::id m_Thread;
    std::string m_Room;
    EVS_HandlerTemplate<RoomLockedWatch> m_Handler;
};

// Puts a controller and a plain node under the presence world's holder. Tests read two records:
// m_UiLog for the events that were raised and m_Log for the warnings about names that were not
// found. Both gather lines until they are cleared, so a test that compares several steps empties
// them in between.
class InterfaceControllerTest : public PresenceWorld
{
protected:
    void SetUp() override
    {
        // A fatal assertion only leaves the function it stands in, so without this wrapper a
        // failed base setup would run on into the lines below.
        ASSERT_NO_FATAL_FAILURE(PresenceWorld::SetUp());
        // The value must be in place before the class reads its log switch on the next line.
        m_Switches.m_Values["-SGI_InterfaceController"] = "w";
        SGI_InterfaceController::GetStaticClass()->Class_ReadLogSwitch();
        m_Ui = new SGI_InterfaceController();
        m_Ui->Node_SetName(u"interfacecontroller");
        // The controller and the node hang under the holder, and the fixture does not delete them
        // itself.
        m_Holder->Node_ChildAttach(m_Ui);
        m_Node = Factory()->Node_Create(u"dab_node", u"picked", 0);
        m_Holder->Node_ChildAttach(m_Node);
        m_UiLog.InterfaceEventLog_Watch(m_Ui);
    }
    void TearDown() override
    {
        // The hook may hold the address of an options node made in this world, so it is cleared
        // before the world is taken down.
        TST_GetPresenceHost().options = nullptr;
        PresenceWorld::TearDown();
    }

    // The warnings about unknown names, cleared with the log.
    std::vector<std::string> TakeWarnings()
    {
        // Keeps only the lines with "event not found" but then clears the whole log, so other
        // lines are lost too and a second call straight after gives nothing. Tests also call it
        // just to start from an empty log.
        std::vector<std::string> out;
        for (const std::string& line : m_Log.m_Lines)
            if (line.find("event not found") != std::string::npos) out.push_back(line);
        m_Log.m_Lines.clear();
        return out;
    }
    // Raises the name through one operation with the test's argument of that operation.
    void Raise(InterfaceEventLog::Operation operation, const char* name)
    {
        // The arguments are fixed so that the checks can recognise them: the integer 7, m_Node,
        // and a text with "SECRET" in it that ExpectUnknown looks for in the warning.
        const UiText wide(name);
        switch (operation)
        {
        case InterfaceEventLog::BY_EVENT:
            m_Ui->FireEvent(wide);
            break;
        case InterfaceEventLog::BY_NODE:
            m_Ui->FireNodeEvent(wide, m_Node);
            break;
        case InterfaceEventLog::BY_INTEGER:
            m_Ui->FireIntegerEvent(wide, 7);
            break;
        case InterfaceEventLog::BY_STRING:
            m_Ui->FireStringEvent(wide, UiText(u"SECRET-room-7"));
            break;
        }
    }
    // The method name that the warning has to contain. Node events share theirs with plain events:
    // a name not found by FireNodeEvent is reported under FireEvent().
    static const char* MethodOf(InterfaceEventLog::Operation operation)
    {
        switch (operation)
        {
        case InterfaceEventLog::BY_EVENT:
        case InterfaceEventLog::BY_NODE:
            return "SGI_InterfaceController::FireEvent()";
        case InterfaceEventLog::BY_INTEGER:
            return "SGI_InterfaceController::FireIntegerEvent()";
        case InterfaceEventLog::BY_STRING:
            return "SGI_InterfaceController::FireStringEvent()";
        }
        return "";
    }
    // Checks that a name raised nothing and logged its warning: the method, the name and nothing
    // of the argument.
    void ExpectUnknown(InterfaceEventLog::Operation operation, const std::string& name)
    {
        EXPECT_TRUE(m_UiLog.m_Fired.empty());
        // Cleared even if the check above failed, so that one wrong event is not reported again
        // for the next name.
        m_UiLog.m_Fired.clear();
        const std::vector<std::string> warnings = TakeWarnings();
        // Fatal because the next line reads the first warning. It also rules out a name that is
        // reported twice.
        ASSERT_EQ(warnings.size(), 1u);
        const std::string& line = warnings[0];
        EXPECT_NE(line.find(MethodOf(operation)), std::string::npos) << line;
        // The name goes in exactly as given, blanks and line ends included: for an empty name the
        // message is "event not found: ", and for "RoomLocked\n" the line end is part of what is
        // searched for.
        const std::string message = "event not found: " + name;
        const size_t at = line.find(message);
        ASSERT_NE(at, std::string::npos) << line;
        // Nothing but line ends after the name.
        EXPECT_EQ(line.find_first_not_of("\r\n ", at + message.size()), std::string::npos) << line;
        // The argument may be private, so a warning must not repeat it. Only FireStringEvent
        // passes this text; for the other operations the check holds trivially.
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    }
    // A fresh options node from the program's options template, answered by the presence hook.
    SGD_Options* UseOptions()
    {
        // The hook captures the pointer by value and gives the same node on each call. Callers
        // assert that the result is not null before they use it.
        SGD_Options* options = Make<SGD_Options>(u"data.template.options", u"options");
        TST_GetPresenceHost().options = [options] { return options; };
        return options;
    }

    SGI_InterfaceController* m_Ui = nullptr;
    DAB_Node* m_Node = nullptr;
    InterfaceEventLog m_UiLog;
};

TEST_F(InterfaceControllerTest, EachNameRaisesItsEventThroughItsOwnOperationOnly)
{
    const std::vector<Named> names = InterfaceEventLog::NamedEvents(*m_Ui);
    // A fixed count, so that an event added to or dropped from the list is noticed. With four
    // operations the loop makes 57 * 4 = 228 raises, of which 57 must arrive and 171 must warn.
    ASSERT_EQ(names.size(), 57u);
    const InterfaceEventLog::Operation operations[] = {
        InterfaceEventLog::BY_EVENT, InterfaceEventLog::BY_NODE, InterfaceEventLog::BY_INTEGER,
        InterfaceEventLog::BY_STRING};
    // These integer events carry a flag, so the 7 that Raise sends arrives as 1.
    const std::vector<std::string> flags = {"FaceEditorShowHide", "SongLimitReached", "AnswerLimitReached",
                                            "StationForcedTimeout"};
    for (const Named& n : names)
    {
        for (InterfaceEventLog::Operation operation : operations)
        {
            SCOPED_TRACE(std::string(n.name) + " through " + MethodOf(operation));
            // Both records are emptied for each pair of name and operation, so the counts below
            // belong to this raise alone.
            m_UiLog.m_Fired.clear();
            TakeWarnings();
            Raise(operation, n.name);
            // Each name belongs to one operation; through the other three it counts as unknown,
            // although the event exists.
            if (operation != n.operation)
            {
                ExpectUnknown(operation, n.name);
                continue;
            }
            EXPECT_TRUE(TakeWarnings().empty());
            // Fatal because the first entry is read next. Exactly one entry also shows that no
            // second event was raised along with it.
            ASSERT_EQ(m_UiLog.m_Fired.size(), 1u);
            const InterfaceEventLog::Fired& fired = m_UiLog.m_Fired[0];
            EXPECT_EQ(fired.name, n.name);
            switch (operation)
            {
            case InterfaceEventLog::BY_EVENT:
                EXPECT_EQ(fired.argument, "");
                break;
            case InterfaceEventLog::BY_NODE:
                EXPECT_EQ(fired.node, m_Node);
                break;
            case InterfaceEventLog::BY_INTEGER:
                // Gives 1 for a name in the flags list and the unchanged 7 for the other integer
                // events.
                EXPECT_EQ(fired.value, std::find(flags.begin(), flags.end(), n.name) != flags.end() ? 1 : 7);
                // ShowBuddyAvatar carries the value and an empty text.
                EXPECT_EQ(fired.text, "");
                break;
            case InterfaceEventLog::BY_STRING:
                EXPECT_EQ(fired.text, "SECRET-room-7");
                break;
            }
        }
    }
}

TEST_F(InterfaceControllerTest, NamesThatAreNotExactlyAnEventsNameRaiseNothing)
{
    // Case, a trailing blank, nothing, a prefix, and a string event that no operation raises.
    for (const char* name : {"beep", "Beep ", "", "Bee", "AutoLoginReceived", "roomlocked", "RoomLocked\n"})
        for (InterfaceEventLog::Operation operation :
             {InterfaceEventLog::BY_EVENT, InterfaceEventLog::BY_NODE, InterfaceEventLog::BY_INTEGER,
              InterfaceEventLog::BY_STRING})
        {
            // The quotes make the empty name and the trailing blank visible in a failure message.
            SCOPED_TRACE(std::string("'") + name + "' through " + MethodOf(operation));
            TakeWarnings();
            Raise(operation, name);
            // All four operations must refuse the name, so a string event such as
            // "AutoLoginReceived" is unknown even through FireStringEvent.
            ExpectUnknown(operation, name);
        }
}

TEST_F(InterfaceControllerTest, AnEventWithoutAReceiverRaisesAndLogsNothing)
{
    // A second log is connected and deleted again without being disconnected by hand. The
    // RoomLocked raise at the end shows that the controller copes with a receiver that has gone.
    auto* gone = new InterfaceEventLog();
    gone->InterfaceEventLog_Watch(m_Ui);
    delete gone;
    // A controller that no log watches, so its events have no receiver from this test.
    auto* bare = new SGI_InterfaceController();
    bare->Node_SetName(u"bare");
    m_Holder->Node_ChildAttach(bare);
    TakeWarnings();
    m_UiLog.m_Fired.clear();
    // The test's own log sees the first controller's events only.
    bare->FireEvent(u"RoomError");
    bare->FireStringEvent(u"RoomLocked", UiText(u"Lounge"));
    bare->FireIntegerEvent(u"ShowRoomInfo", 7);
    EXPECT_TRUE(m_UiLog.m_Fired.empty());
    EXPECT_TRUE(TakeWarnings().empty());
    // A receiver that went: its connections went with it, the others still hear.
    m_Ui->FireStringEvent(u"RoomLocked", UiText(u"Lounge"));
    // One line only: the deleted log adds nothing, and the fixture's own log still gets the event.
    EXPECT_EQ(m_UiLog.InterfaceEventLog_Take(), (std::vector<std::string>{"RoomLocked Lounge"}));
    EXPECT_TRUE(TakeWarnings().empty());
}

TEST_F(InterfaceControllerTest, BeepRaisesItsEventThenAsksForTheSoundBeep)
{
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    BeepOrder order;
    // The sound is connected before Beep, so the expected order cannot come from the order of
    // connecting.
    EVS_Connect(events->RequestSound, events, &order, order.m_Sound, &BeepOrder::OnSound);
    EVS_Connect(m_Ui->Beep, m_Ui, &order, order.m_Beep, &BeepOrder::OnBeep);
    m_Ui->FireEvent(u"Beep");
    EXPECT_EQ(order.m_Lines, (std::vector<std::string>{"Beep", "RequestSound Beep"}));

    // Without anyone on Beep, the sound is still asked for.
    order.m_Lines.clear();
    // Only the Beep handler is removed. The line that remains shows that the sound request does
    // not depend on it.
    m_Ui->Beep.Event_Disconnect(&order.m_Beep);
    m_Ui->FireEvent(u"Beep");
    EXPECT_EQ(order.m_Lines, (std::vector<std::string>{"RequestSound Beep"}));

    // A name that is not Beep asks for no sound.
    order.m_Lines.clear();
    // The first name is unknown because of its case, the second is a known event; neither may lead
    // to a sound.
    m_Ui->FireEvent(u"beep");
    m_Ui->FireEvent(u"RoomError");
    EXPECT_TRUE(order.m_Lines.empty());
}

TEST_F(InterfaceControllerTest, FlagEventsCarryOneForAnyValueButZero)
{
    // Each row gives the value raised and the value the handler must get. The -3 shows that
    // negative values count as set too, and the rows of ShowRoomInfo and ShowBuddyAvatar show that
    // other integer events pass their value on, so -3 stays -3.
    const struct
    {
        const char* name;
        int32_t value;
        int32_t delivered;
    } cases[] = {
        {"StationForcedTimeout", 7, 1}, {"StationForcedTimeout", -3, 1}, {"StationForcedTimeout", 0, 0},
        {"FaceEditorShowHide", 7, 1},   {"FaceEditorShowHide", -3, 1},   {"FaceEditorShowHide", 0, 0},
        {"SongLimitReached", 7, 1},     {"SongLimitReached", -3, 1},     {"SongLimitReached", 0, 0},
        {"AnswerLimitReached", 7, 1},   {"AnswerLimitReached", -3, 1},   {"AnswerLimitReached", 0, 0},
        {"ShowRoomInfo", 7, 7},         {"ShowRoomInfo", -3, -3},        {"ShowBuddyAvatar", 7, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        m_UiLog.m_Fired.clear();
        m_Ui->FireIntegerEvent(UiText(c.name), c.value);
        // Zero is delivered like any other value: a flag event raised with 0 still arrives once.
        ASSERT_EQ(m_UiLog.m_Fired.size(), 1u);
        EXPECT_EQ(m_UiLog.m_Fired[0].name, c.name);
        EXPECT_EQ(m_UiLog.m_Fired[0].value, c.delivered);
    }
}

TEST_F(InterfaceControllerTest, ShowImageEditorWithoutANodeCarriesNone)
{
    // A null node does not suppress the event; the receiver gets it once, with null as its node.
    m_Ui->FireNodeEvent(u"ShowImageEditor", nullptr);
    ASSERT_EQ(m_UiLog.m_Fired.size(), 1u);
    EXPECT_EQ(m_UiLog.m_Fired[0].name, "ShowImageEditor");
    EXPECT_EQ(m_UiLog.m_Fired[0].node, nullptr);
}

TEST_F(InterfaceControllerTest, SelectSmileyPackStoresThePackInTheOptionsFirst)
{
    SGD_Options* options = UseOptions();
    ASSERT_NE(options, nullptr);
    // The options child that holds the stored pack number. The test keeps this pointer and reads
    // it directly later on.
    auto* pack = options->FindNode<DAB_S32>(u"smileypackid");
    ASSERT_NE(pack, nullptr);
    // The handler sees the stored value.
    struct PackWatch : RTTI_Node
    {
        // Pairs the event's value with what the option holds at that moment. If the option were
        // stored after the event, the second number would still be the old one.
        void On(const EVS_RecordT<int32_t>& r) { seen.push_back({r.Arg<0>(), stored->S32_GetValue(0)}); }
        DAB_S32* stored = nullptr;
        std::vector<std::pair<int32_t, int32_t>> seen;
        EVS_HandlerTemplate<PackWatch> handler;
    } watch;
    // Set before connecting, because the handler reads through this pointer.
    watch.stored = pack;
    EVS_Connect(m_Ui->SelectSmileyPack, m_Ui, &watch, watch.handler, &PackWatch::On);
    m_Ui->FireIntegerEvent(u"SelectSmileyPack", 3);
    EXPECT_EQ(watch.seen, (std::vector<std::pair<int32_t, int32_t>>{{3, 3}}));

    // Without any handler the option is still stored.
    m_Ui->SelectSmileyPack.Event_Disconnect(&watch.handler);
    // Drops the line for pack 3, which the fixture's log has recorded as well.
    m_UiLog.InterfaceEventLog_Take();
    m_Ui->FireIntegerEvent(u"SelectSmileyPack", 5);
    EXPECT_EQ(pack->S32_GetValue(0), 5);

    // A text child of that name is left alone, and so is an options node without one; the event
    // is raised all the same.
    options->Node_ChildDetach(pack);
    // Has the name the controller looks for but another type, so a lookup by name alone would
    // treat a text as a number.
    auto* text = static_cast<DAB_String*>(Factory()->Node_Create(u"dab_string", u"smileypackid", 0));
    ASSERT_NE(text, nullptr);
    // Makes room for one value before index 0 is written.
    text->Value_SetCount(1);
    text->String_SetValue(u"keep", 0);
    options->Node_ChildAttach(text);
    m_UiLog.m_Fired.clear();
    m_Ui->FireIntegerEvent(u"SelectSmileyPack", 9);
    EXPECT_EQ(Narrow(UiText(text->String_GetValue(0))), "keep");
    // From here the options node has no child of that name at all.
    options->Node_ChildDetach(text);
    m_Ui->FireIntegerEvent(u"SelectSmileyPack", 11);
    EXPECT_EQ(m_UiLog.InterfaceEventLog_Take(),
              (std::vector<std::string>{"SelectSmileyPack 9", "SelectSmileyPack 11"}));
    // Still the 5 from before it was detached: neither 9 nor 11 reached it.
    EXPECT_EQ(pack->S32_GetValue(0), 5);
    // Both nodes are detached by now, so no parent will delete them and the test has to.
    for (DAB_Node* gone : {static_cast<DAB_Node*>(text), static_cast<DAB_Node*>(pack)})
        Factory()->Factory_DeleteNode(&gone, 0, 1);

    // No options at all: only the event.
    TST_GetPresenceHost().options = nullptr;
    // The hook is empty now, so there is no options node to store in, yet the event must still
    // arrive with its 4.
    m_Ui->FireIntegerEvent(u"SelectSmileyPack", 4);
    EXPECT_EQ(m_UiLog.InterfaceEventLog_Take(), (std::vector<std::string>{"SelectSmileyPack 4"}));
}

// The room login thread's case: it holds the application lock while it raises the room events,
// and the handlers run on it.
TEST_F(InterfaceControllerTest, ARoomEventRaisedOnAWorkerThreadRunsItsHandlerThere)
{
    RoomLockedWatch watch;
    EVS_Connect(m_Ui->RoomLocked, m_Ui, &watch, watch.m_Handler, &RoomLockedWatch::OnRoomLocked);
    std::thread::id worker;
    std::thread thread(
        [&]
        {
            // Noted on the worker itself, to be compared with the thread that the handler saw.
            worker = std::this_thread::get_id();
            // The lock is held across the whole raise, so a controller that waited for another
            // thread needing this lock would hang here.
            OS_AcquireApplicationLock();
            m_Ui->FireStringEvent(u"RoomLocked", UiText(u"Lounge"));
            OS_LeaveApplicationLock();
        });
    // The join comes before the reads: only then are worker and the members of watch complete and
    // free to read.
    thread.join();
    EXPECT_EQ(watch.m_Thread, worker);
    // Rules out that the event was handed over to the test's own thread.
    EXPECT_NE(watch.m_Thread, std::this_thread::get_id());
    EXPECT_EQ(watch.m_Room, "Lounge");
}
} // namespace

TEST_F(InterfaceControllerTest, TheSceneLayersIntegerEventsReachTheControllerWhilePublished)
{
    // With 1 the controller becomes reachable through the scene layer's role, which the next line
    // asks for.
    m_Ui->InterfaceController_PublishToSceneLayer(1);
    SGS_SceneEvents* scenes = SGS_SceneEvents::Role_Get();
    ASSERT_NE(scenes, nullptr);
    // The event goes in on the scene side and has to come out of the controller. The value 1 is
    // the same before and after the flag rule.
    scenes->SceneEvents_FireIntegerEvent(MOS_StringTemp(u"SongLimitReached"), 1);
    ASSERT_EQ(m_UiLog.m_Fired.size(), 1u);
    EXPECT_EQ(m_UiLog.m_Fired[0].name, "SongLimitReached");
    EXPECT_EQ(m_UiLog.m_Fired[0].value, 1);
    // Withdrawn before the fixture takes the controller down, so the role does not outlive it. The
    // pointer in scenes must not be used after this.
    m_Ui->InterfaceController_PublishToSceneLayer(0);
    EXPECT_EQ(SGS_SceneEvents::Role_Get(), nullptr);
}
