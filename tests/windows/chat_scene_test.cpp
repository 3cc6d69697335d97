// The chat overlay over a room and a private chat: its start and wiring, the session's messages,
// the balloons' touches (pointer state, the sender's avatar highlighted and released), links,
// pair-animation answers and plays, the wheel, the pass-through and debug queries, the visited
// rooms, saved logs and files (hostile names stay in the data folder), pokes and file sending.
#include "chat/chat_world.h"
#include "support/presence_view_stand_in.h"
#include "windows/applet_scenes.h"
#include "windows/chat_scene_avatar.h"

#include "applets/sgx_animation_interface.h"
#include "asset/kinds/sga_poke.h"
#include "chat/sgd_chat_scene_controller.h"
#include "platform/os_global_events.h"
#include "platform/os_input_message.h"
#include "platform/os_windows.h"
#include "presence/sgd_options.h"
#include "render/material/dob_screen.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_poke_handler.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_switches.h"
#include "scene/sgs_scene_services.h"
#include "support/chat_roles_stand_ins.h"
#include "support/log_capture.h"
#include "support/scene_host_stand_ins.h"
#include "ui/observers/aui_balloon.h"
#include "ui/observers/aui_chat_scene_observer.h"
#include "support/ui_roles_stand_ins.h"
#include "windows/sgs_chat_scene.h"
#include "windows/sgs_label.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
using Scene = SGS_ChatScene;

// The overlay's warnings are on before the database makes its first overlay template.
class ChatSceneLogSwitches : public ::testing::Environment
{
public:
    // Read with the overlay's class as its base: the window base's tests need its warnings.
    ChatSceneLogSwitches() { TestLogSwitches::Add({"-SGS_ChatScene", "-SGS_Menu"}); }
    // The constructor has already registered the switch names during static initialization. Google
    // Test calls this later, once and before the first test, so the names are complete by the time
    // they are installed.
    void SetUp() override
    {
        // The switches must be installed before the class reads its own one. In the other order
        // the overlay's class would read a state without them, and the tests that look for its
        // warnings in the log would find none.
        TestLogSwitches::Install();
        SGS_ChatScene::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// Google Test takes ownership of the environment and deletes it, so nothing here may. The pointer
// exists only because a namespace-scope initializer is needed to run the registration before the
// tests start, hence the unused mark.
[[maybe_unused]] ::testing::Environment* const g_ChatSceneLogSwitches =
    ::testing::AddGlobalTestEnvironment(new ChatSceneLogSwitches);

// A platform whose clock stands at 2024-01-02 03:04:05.006.
class FixedOs : public OS_Windows
{
public:
    // Answers at once with 1 and opens no window, so code that asks the user something cannot
    // block a test run.
    int OS_ShowMessageBox(int, int, MOS_StringTemp, MOS_StringTemp) override { return 1; }
    void OS_GetCurrentDateTime(MOS_DateTime& out) override
    {
        // A std::tm counts years from 1900 and months from 0, so 124 means 2024 and month 0 means
        // January.
        std::tm tm{};
        tm.tm_year = 124;
        tm.tm_mon = 0;
        tm.tm_mday = 2;
        tm.tm_hour = 3;
        tm.tm_min = 4;
        tm.tm_sec = 5;
        // The second argument is the milliseconds, which appear as the last part of the saved
        // log's name ("03-04-05-0006").
        out.DateTime_SetFromTm(tm, 6);
    }
};

// Records the overlay's and the platform's events.
class Recorder : public RTTI_Node
{
public:
    void OnNoArgument(const EVS_RecordT<>&) { lines.push_back("event"); }
    void OnTranslation(const EVS_RecordT<SGS_ChatScene::Text, SGC_ChatMessage*>& r)
    {
        // Writes the chat's key and the message id, for example "translate 55 101". A null message
        // is written as id 0 instead of being dereferenced.
        lines.push_back("translate " + Narrow(std::u16string(r.Arg<0>().StringMemory_GetText())) + " " +
                        std::to_string(r.Arg<1>() ? r.Arg<1>()->m_MessageId : 0));
    }
    void OnFileAppended(const EVS_RecordT<uint64_t>& r)
    {
        lines.push_back("file " + std::to_string(r.Arg<0>()));
    }
    void OnSound(const EVS_RecordT<MOS_StringT<24, 1>>& r)
    {
        lines.push_back("sound " + Narrow(std::u16string(r.Arg<0>().StringMemory_GetText())));
    }
    void OnCommand(const EVS_RecordT<SGS_ChatScene::Text, SGS_ChatScene::Text>& r)
    {
        // Only the command itself is recorded; the event's second text is left out of the line.
        lines.push_back("command " + Narrow(std::u16string(r.Arg<0>().StringMemory_GetText())));
    }
    // Hands out the lines and leaves the list empty, so each check sees just what was recorded
    // since the previous Take. A test that skips a Take carries the old lines into its next
    // comparison.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
    // Each kind of event has its own fixed slot: 0 translation, 1 received messages, 2 appended
    // files, 3 commands, 4 sounds. A test can then hold several connections side by side and
    // disconnect one by its index.
    EVS_HandlerTemplate<Recorder> h[6];
};

std::string Str(const MOS_StringT<24, 1>& t)
{
    // The length is passed along with the pointer, so the text does not depend on a terminating
    // zero and an embedded zero would not cut it short.
    return Narrow(std::u16string(t.StringMemory_GetText(), size_t(t.StringMemory_GetLength())));
}

// The fixture owns the scenes, the fixed clock and the log capture. A test makes a scene and an
// overlay, feeds the overlay through events of its chat, observer or scene, moves time with Step,
// and then reads the recorded interface events, log lines or queued presence lines.
class ChatSceneWorld : public ChatWorld
{
protected:
    void SetUp() override
    {
        ChatWorld::SetUp();
        m_UiLog.InterfaceEventLog_Watch(m_Ui);
        // The process id is part of the folder's name, so test processes running at the same time
        // neither share files nor delete each other's folder.
        m_Dir = std::filesystem::temp_directory_path() / ("tarvo_chatscene_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Dir / "saves");
        ::setenv("TARVO_SAVES", (m_Dir / "saves").string().c_str(), 1);
        // Made after the environment variable for the saves folder is set, so this platform object
        // never exists while the variable still has its outside value.
        m_Os = std::make_unique<FixedOs>();
        // The platform writes its own log; the overlay's lines are read here.
        m_Capture = std::make_unique<LogCapture>();
        SGS_GetSceneServices().dataBase = DataBase();
        // The history is one object for the whole process. Without the reset, rooms visited by an
        // earlier test would remain, and the checks for position -1 and for exact entry counts
        // would depend on test order.
        Scene::History::GetStaticInstance()->History_Reset();
        // Pokes of earlier tests whose visuals went with their scenes go.
        EMB_PokeHandler::GetStaticInstance()->PokeHandler_Update();
        // The room and the desktop options get different values on purpose: 6 against 9 balloons
        // and kind 4 against kind 2. A start that read the wrong pair of options would show up in
        // the observer's layout.
        m_Options->Options_SetS32(u"numofroomballoons", 6);
        m_Options->Options_SetS32(u"numofdesktopballoons", 9);
        m_Options->Options_SetS32(u"balloonplacementchatscene", 4);
        m_Options->Options_SetS32(u"balloonplacementpresencechat", 2);
    }
    void TearDown() override
    {
        // The scenes go first, while the factory, the services and the host hooks they may still
        // use are in place. The frame after it runs before any of those are taken away.
        m_Scenes.DeleteAll(Factory());
        Frame();
        TST_ClearChatHost();
        // Assigning a fresh value drops the database pointer set in SetUp, which must not stay
        // behind once the base class takes its world down.
        SGS_GetSceneServices() = SGS_SceneServices();
        TST_ClearSceneHostStandIns();
        // The capture and the platform are released in the reverse of the order they were made in.
        m_Capture.reset();
        m_Os.reset();
        ::unsetenv("TARVO_SAVES");
        // The overload with an error code reports a failed removal there instead of throwing, so a
        // leftover file cannot make the teardown itself fail.
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir, ignored);
        ChatWorld::TearDown();
    }

    SGS_Scene* MakeScene(int32_t appletType)
    {
        // The scene is made through m_Scenes, whose DeleteAll in TearDown removes it. Tests
        // therefore do not delete scenes, and m_Scene is only a borrowed pointer.
        return m_Scenes.Make(DataBase(), Factory(), m_Holder, appletType, u"scene-");
    }
    SGS_ChatScene* MakeOverlay(SGS_Scene* scene)
    {
        SGS_ChatScene* overlay = scene->CreateMember<SGS_ChatScene>(u"chatscene", nullptr, 0);
        // A fatal assertion cannot be used in a function that returns a value. The failure is
        // recorded and null is returned, so callers have to check the pointer themselves.
        EXPECT_NE(overlay, nullptr);
        return overlay;
    }
    // A room overlay started for the room in an applet scene of type 4.
    SGS_ChatScene* StartRoom(int32_t roomId = 55, const char16_t* name = u"Lobby")
    {
        // Storing the scene in m_Scene is what lets Step drive it. Tests that call MakeScene
        // directly have to set m_Scene themselves before they step.
        m_Scene = MakeScene(4);
        SGS_ChatScene* overlay = MakeOverlay(m_Scene);
        // The 0 starts a room chat, and the last text, the peer's name, stays empty. The room id
        // also becomes the key of the session: 55 is found later under "55".
        if (overlay) overlay->ChatScene_Start(m_Presence.get(), 0, ChatText(name), roomId, ChatText());
        // The room applet shows the started overlay; it steps only while it is not hidden.
        if (overlay) overlay->Menu_Show(0, 0, 0.0f);
        return overlay;
    }
    SGS_User* MakeAvatar(SGS_Scene* scene, int32_t userId)
    {
        // The name uses only the last digit of the id: 12 gives "user2" and 7 gives "user7". Two
        // avatars of one test need ids with different last digits, or their names would collide.
        const std::u16string name = u"user" + std::u16string(1, char16_t(u'0' + userId % 10));
        return MakeSceneAvatar(Factory(), m_Holder, scene, userId, name.c_str());
    }
    void Step(float seconds)
    {
        // Converts seconds to beats at 30 per second, and the added 0.5 rounds to the nearest
        // beat. Step(0.1f) computes 3.5 and advances 3 beats; Step(6.0f) advances 180.
        m_Beat += uint32_t(seconds * 30.0f + 0.5f);
        // The scene is stepped twice for the same beat and time, with first argument 0 and then 1.
        // Only m_Beat moves time forward, so work done between two Steps all sees the same scene
        // time.
        m_Scene->Scene_Step(0, m_Beat, 30, float(m_Beat) / 30.0f);
        m_Scene->Scene_Step(1, m_Beat, 30, float(m_Beat) / 30.0f);
    }
    // A delivered room line as the room session hands it on.
    SGC_ChatMessage* Line(SGC_Chat* chat, uint64_t id, uint64_t sender, const char* data, int32_t notify = 1)
    {
        // Sender 7 is the own user and is called "ann"; every other id is called "bob", also 13
        // and 14. Tests should tell senders apart by id and not by name.
        SGC_ChatMessage* message = Deliver(chat, id, Who(sender, sender == 7 ? u"ann" : u"bob"), data, 55);
        // Deliver puts the message into the chat, and this event tells the listeners about it.
        // Tests that need only a message object, without the overlay reacting, call Deliver alone.
        if (message) chat->ChatMessageAppended.Event_Fire(message, notify);
        return message;
    }
    // Reading also empties the log, so tests call this without using the result to drop the events
    // caused by their own preparation.
    std::vector<std::string> Fired() { return m_UiLog.InterfaceEventLog_Take(); }
    // The data folder of user files.
    std::filesystem::path Saves() const { return m_Dir / "saves" / "Tarvoland"; }
    // The queued lines without JSON escapes.
    std::vector<std::string> Sent()
    {
        // Taking the queue empties it. The backslashes are removed because the chat data travels
        // as a JSON text inside another JSON text; without that step a search for "anim_reply":41
        // would miss the escaped quotes.
        std::vector<std::string> out = m_Presence->Queue_Take();
        for (std::string& line : out) line.erase(std::remove(line.begin(), line.end(), '\\'), line.end());
        return out;
    }

    std::filesystem::path m_Dir;
    std::unique_ptr<FixedOs> m_Os;
    std::unique_ptr<LogCapture> m_Capture;
    LogCapture& Log() { return *m_Capture; }
    AppletScenes m_Scenes;
    SGS_Scene* m_Scene = nullptr;
    // Starts at 30 beats, which is scene time 1.0, so the first Step(0.1f) leads to beat 33 and
    // time 1.1.
    uint32_t m_Beat = 30;
    Recorder m_Recorder;
};
} // namespace

// Follows one room overlay through its whole life: start, option change, incoming lines, a changed
// line and stop. The parts build on each other, so the balloon and event counts further down
// depend on the lines delivered above them.
TEST_F(ChatSceneWorld, RoomStartWiresTheObserverTheSessionAndTheVisitedRooms)
{
    SGS_ChatScene* overlay = StartRoom();
    ASSERT_NE(overlay, nullptr);
    AUI_ChatSceneObserver* observer = overlay->ChatScene_GetObserver();
    // The layout is held by reference, which is why the later check of the kind sees the changed
    // option without asking the observer again.
    const AUI_ChatSceneObserver::Layout& layout = observer->ChatSceneObserver_GetLayout();
    EXPECT_EQ(observer->ChatSceneObserver_GetOwnUserId(), 7);
    EXPECT_EQ(layout.flags & AUI_ChatSceneObserver::LF_PRIVATE, 0u);
    EXPECT_EQ(layout.balloonCount, 6);
    // Room balloons have a hide delay of 20; the private chat's test expects 0 at the same place.
    EXPECT_FLOAT_EQ(observer->ChatSceneObserver_GetHideDelay(), 20.0f);
    EXPECT_EQ(layout.kind, 4);
    EXPECT_FLOAT_EQ(layout.fraction, 1.0f);
    EXPECT_EQ(observer->ChatSceneObserver_GetScene(), m_Scene);
    SGC_Chat* chat = overlay->ChatScene_GetChat();
    ASSERT_NE(chat, nullptr);
    // The controller finds the session under the room's id written as text, so this also proves
    // that the start registered it and did not just keep it for itself.
    EXPECT_EQ(chat, m_Chats->ChatController_GetActiveChat(u"55"));
    EXPECT_EQ(Str(Scene::History::GetStaticInstance()->History_GetCurrent().name), "Lobby");
    // Exactly one event is expected: the visited room is added once and the start fires nothing
    // else on the interface. Taking the events here also clears them.
    EXPECT_EQ(Fired(), (std::vector<std::string>{"ChatSceneHistoryUpdate"}));
    EXPECT_EQ(overlay->ChatScene_GetModeFlags() & Scene::MODE_PRIVATE, 0u);
    // The options' placement change reaches the observer.
    m_Options->Options_SetBalloonPlacementChatScene(5);
    EXPECT_EQ(layout.kind, 5);

    // New lines: another user's (no room session: the owner decides on translation), then the own.
    EVS_Connect(overlay->CheckAutoTranslation, overlay, &m_Recorder, m_Recorder.h[0],
                &Recorder::OnTranslation);
    EVS_Connect(overlay->ChatMessageReceived, overlay, &m_Recorder, m_Recorder.h[1], &Recorder::OnNoArgument);
    EVS_Connect(chat->FileAppended, chat, &m_Recorder, m_Recorder.h[2], &Recorder::OnFileAppended);
    // Sender 12 is another user, so this line has to ask for translation and count as received.
    // The next one comes from the own user 7 with notify 0 and must do neither.
    SGC_ChatMessage* other = Line(chat, 101, 12, R"({"t":"hello"})");
    ASSERT_NE(other, nullptr);
    SGC_ChatMessage* own = Line(chat, 102, 7, R"({"t":"mine"})", 0);
    ASSERT_NE(own, nullptr);
    // Each line became a balloon, the newest first.
    const std::vector<AUI_Balloon*>& balloons = observer->ChatSceneObserver_GetBalloons();
    ASSERT_EQ(balloons.size(), 2u);
    EXPECT_EQ(balloons[0]->Balloon_GetMessage(), own);
    EXPECT_EQ(balloons[1]->Balloon_GetMessage(), other);
    // Remembers the balloon's address, to show below that a changed message gets a new balloon
    // instead of having the old one altered.
    const AUI_Balloon* before = balloons[1];
    std::vector<std::string> events = m_Recorder.Take();
    EXPECT_NE(std::find(events.begin(), events.end(), "translate 55 101"), events.end());
    EXPECT_EQ(std::find(events.begin(), events.end(), "translate 55 102"), events.end());
    // Two lines arrived but only one "event" was recorded, so the own line did not announce itself
    // as received.
    EXPECT_EQ(std::count(events.begin(), events.end(), "event"), 1);
    EXPECT_EQ(Str(overlay->ChatScene_GetOwnMessageText(1)), "mine");
    // The same call gives two answers: the only own line first, then an empty text. The overlay
    // therefore remembers a position between calls, and the order of these two checks matters.
    EXPECT_EQ(Str(overlay->ChatScene_GetOwnMessageText(1)), "");

    // A changed message lays out again and announces its id.
    other->m_StateFlags |= SGC_ChatMessage::FLAG_CHANGED;
    chat->UpdateRequired.Event_Fire(other);
    ASSERT_EQ(balloons.size(), 2u);
    EXPECT_EQ(balloons[1]->Balloon_GetMessage(), other);
    // Comparing addresses is reliable here because the old balloon has not been deleted yet. It
    // sits in the retired list, as the next check shows, so the new one cannot have been given the
    // same address.
    EXPECT_NE(balloons[1], before);
    EXPECT_EQ(observer->ChatSceneObserver_GetRetired().size(), 1u);
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"file 101"}));

    // Stop: the session goes, the observer lets go, and later lines reach nobody.
    overlay->ChatScene_Stop();
    // The checks wait for a frame after the stop. The observer is still read afterwards, because
    // stopping empties it but does not delete it.
    Frame();
    EXPECT_EQ(m_Chats->ChatController_GetActiveChat(u"55"), nullptr);
    EXPECT_EQ(observer->ChatSceneObserver_GetChat(), nullptr);
    EXPECT_EQ(observer->ChatSceneObserver_GetScene(), nullptr);
    EXPECT_TRUE(observer->ChatSceneObserver_GetBalloons().empty());
    EXPECT_TRUE(observer->ChatSceneObserver_GetRetired().empty());
}

TEST_F(ChatSceneWorld, PrivateStartTakesOrMakesTheSessionOfTheKey)
{
    SGS_Scene* scene = MakeScene(9);
    SGS_ChatScene* overlay = MakeOverlay(scene);
    ASSERT_NE(overlay, nullptr);
    // The 1 starts a private chat. Its session key "7-12" joins the own id 7 and the partner's id
    // 12, and the partner's name comes in as the last text.
    overlay->ChatScene_Start(m_Presence.get(), 1, ChatText(u"7-12"), 12, ChatText(u"bob"));
    SGC_Chat* chat = overlay->ChatScene_GetChat();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat, m_Chats->ChatController_GetActiveChat(u"7-12"));
    const AUI_ChatSceneObserver* observer = overlay->ChatScene_GetObserver();
    EXPECT_NE(observer->ChatSceneObserver_GetLayout().flags & AUI_ChatSceneObserver::LF_PRIVATE, 0u);
    // The count 9 and the kind 2 below come from the desktop and presence options, where a room
    // would have 6 and 4.
    EXPECT_EQ(observer->ChatSceneObserver_GetLayout().balloonCount, 9);
    EXPECT_FLOAT_EQ(observer->ChatSceneObserver_GetHideDelay(), 0.0f);
    EXPECT_EQ(observer->ChatSceneObserver_GetLayout().kind, 2);
    EXPECT_EQ(observer->ChatSceneObserver_GetChat(), chat);
    EXPECT_NE(overlay->ChatScene_GetModeFlags() & Scene::MODE_PRIVATE, 0u);
    EXPECT_EQ(Str(overlay->m_PeerName), "bob");
    // Private chats are not visited rooms.
    EXPECT_EQ(Scene::History::GetStaticInstance()->History_GetPosition(), -1);
    // A second overlay finds the same session.
    SGS_ChatScene* again = MakeOverlay(MakeScene(9));
    again->ChatScene_Start(m_Presence.get(), 1, ChatText(u"7-12"), 12, ChatText(u"bob"));
    // Comparing with the first overlay's session shows that the second start took the existing one
    // and did not replace it under the same key.
    EXPECT_EQ(again->ChatScene_GetChat(), chat);
}

// Neither applet shows its overlay: the start shows it, so it steps its balloons and draws.
TEST_F(ChatSceneWorld, TheStartedOverlayShowsItselfAndStepsItsBalloons)
{
    struct Case
    {
        int32_t appletType, isPrivate;
        const char16_t* name;
    };
    // The first case is a room in an applet scene of type 4, the second a private chat in a scene
    // of type 9. Both go through the same start and steps.
    for (const Case& c : {Case{4, 0, u"Lobby"}, Case{9, 1, u"7-12"}})
    {
        SCOPED_TRACE(c.isPrivate);
        m_Scene = MakeScene(c.appletType);
        // StartRoom is not used here because it calls Menu_Show itself, which would cover up a
        // start that leaves the overlay hidden.
        SGS_ChatScene* overlay = MakeOverlay(m_Scene);
        ASSERT_NE(overlay, nullptr);
        overlay->ChatScene_Start(m_Presence.get(), c.isPrivate, ChatText(c.name), c.isPrivate ? 12 : 55,
                                 ChatText(c.isPrivate ? u"bob" : u""));
        EXPECT_EQ(overlay->Menu_IsHidden(), 0);
        // Four steps of 3 beats advance the scene by 0.4 seconds. Not being hidden is checked
        // right after the start, but being shown only after the overlay has been stepped.
        for (int i = 0; i < 4; ++i) Step(0.1f);
        EXPECT_EQ(overlay->Menu_IsShown(), 1);
        // The step reaches the observer with the scene's time.
        AUI_ChatSceneObserver* observer = overlay->ChatScene_GetObserver();
        EXPECT_FLOAT_EQ(observer->ChatSceneObserver_GetLayout().now, m_Scene->Scene_GetTime());
        // Only the room case adds a line, since Line delivers to room 55. The line is followed by
        // a step before its balloon is counted.
        if (!c.isPrivate)
        {
            ASSERT_NE(Line(overlay->ChatScene_GetChat(), 101, 12, R"({"t":"hello"})"), nullptr);
            Step(0.1f);
            EXPECT_EQ(observer->ChatSceneObserver_GetBalloons().size(), 1u);
            EXPECT_FLOAT_EQ(observer->ChatSceneObserver_GetLayout().now, m_Scene->Scene_GetTime());
        }
        // The overlay stops at the end of its own round, so the next case starts without the
        // previous session running beside it.
        overlay->ChatScene_Stop();
        Frame();
    }
}

TEST_F(ChatSceneWorld, TouchedBalloonsSetThePointerState)
{
    SGS_ChatScene* overlay = StartRoom();
    SGC_Chat* chat = overlay->ChatScene_GetChat();
    // The expected states follow from type, activity and sender. A whispered text gives 13 only
    // when it is active and comes from someone else, and a whispered smiley needs only to be
    // active. Files and links give 13 whatever the other two are, and the remaining types give 0.
    struct Case
    {
        ChatType type;
        int32_t active;
        uint64_t sender;
        int32_t state;
    } cases[] = {
        {SGC_ChatMessage::MT_TEXT_WHISPERED, 1, 12, 13},
        {SGC_ChatMessage::MT_TEXT_WHISPERED, 1, 7, 0},
        {SGC_ChatMessage::MT_TEXT_WHISPERED, 0, 12, 0},
        {SGC_ChatMessage::MT_SMILEY_WHISPERED, 1, 7, 13},
        {SGC_ChatMessage::MT_SMILEY_WHISPERED, 0, 12, 0},
        {SGC_ChatMessage::MT_FILE, 0, 7, 13},
        {SGC_ChatMessage::MT_LINK_USER, 0, 12, 13},
        {SGC_ChatMessage::MT_LINK_ROOM, 1, 12, 13},
        {SGC_ChatMessage::MT_TEXT, 1, 12, 0},
        {SGC_ChatMessage::MT_SMILEY, 1, 12, 0},
        {SGC_ChatMessage::MT_PAIR_ANIM_REQUEST, 1, 12, 0},
    };
    // One message serves all cases; its type and sender are rewritten before each touch. The
    // overlay must therefore read them when the event arrives and not when the line was added.
    SGC_ChatMessage* message = Line(chat, 200, 12, R"({"t":"x"})");
    ASSERT_NE(message, nullptr);
    AUI_ChatSceneObserver* observer = overlay->ChatScene_GetObserver();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(int(c.type)) + " active " + std::to_string(c.active) + " sender " +
                     std::to_string(c.sender));
        message->m_Type = c.type;
        message->m_SenderId = c.sender;
        // The second argument is 1 when the pointer enters and 0 when it leaves. The balloon
        // itself is passed as null, so the pointer state has to come from the message and the
        // active flag alone.
        observer->BalloonTouched.Event_Fire(nullptr, 1, message, c.active);
        EXPECT_EQ(overlay->Menu_GetPointerState(), c.state);
        observer->BalloonTouched.Event_Fire(nullptr, 0, message, c.active);
        EXPECT_EQ(overlay->Menu_GetPointerState(), 0);
    }
    // A balloon event without its message (already deleted) only clears the state.
    message->m_Type = SGC_ChatMessage::MT_FILE;
    // This touch of a file raises the state to 13 first. Without it the final 0 could simply be
    // left over from the loop and would say nothing about the event with the null message.
    observer->BalloonTouched.Event_Fire(nullptr, 1, message, 1);
    observer->BalloonTouched.Event_Fire(nullptr, 1, static_cast<SGC_ChatMessage*>(nullptr), 1);
    EXPECT_EQ(overlay->Menu_GetPointerState(), 0);
}

TEST_F(ChatSceneWorld, AChatSourcePointerOverAnAvatarOffScreenGoesAtOnce)
{
    SGS_ChatScene* overlay = StartRoom();
    // This avatar is not given VF_SHOWN, so it counts as off screen. The next test sets that flag
    // on its avatars and finds the label there.
    SGS_User* dan = MakeAvatar(m_Scene, 14);
    SGC_ChatMessage* fromDan = Line(overlay->ChatScene_GetChat(), 303, 14, R"({"t":"hey"})");
    Step(1.0f);
    // A column kind, where touching a balloon highlights its sender.
    overlay->ChatScene_GetObserver()->ChatSceneObserver_SetPlacementKind(0);
    overlay->ChatScene_GetObserver()->BalloonTouched.Event_Fire(nullptr, 1, fromDan, 0);
    // The highlight itself does not depend on visibility: dan is highlighted although his
    // "chatsource" label is already gone.
    EXPECT_EQ(overlay->ChatScene_GetHighlighted(), dan);
    EXPECT_EQ(m_Scene->FindMember<SGS_Label>(u"chatsource", dan), nullptr);
}

TEST_F(ChatSceneWorld, TouchingABalloonHighlightsTheSenderAndLeavingReleasesItLater)
{
    SGS_ChatScene* overlay = StartRoom();
    SGS_User* bob = MakeAvatar(m_Scene, 12);
    SGS_User* cid = MakeAvatar(m_Scene, 13);
    // Both on screen: their chat-source pointers stay.
    for (SGS_User* avatar : {bob, cid})
        avatar->Visual_SetFlags(avatar->Visual_GetFlags() | SGS_Visual::VF_SHOWN);
    SGC_Chat* chat = overlay->ChatScene_GetChat();
    SGC_ChatMessage* fromBob = Line(chat, 301, 12, R"({"t":"hi"})");
    SGC_ChatMessage* fromCid = Line(chat, 302, 13, R"({"t":"yo"})");
    AUI_ChatSceneObserver* observer = overlay->ChatScene_GetObserver();
    // Only the column kinds highlight the sender; the panel kinds and the head kinds do not.
    observer->BalloonTouched.Event_Fire(nullptr, 1, fromBob, 0);
    // The placement is still kind 4 from the options at this point, so the same touch that
    // highlights bob below has no effect yet.
    EXPECT_EQ(overlay->ChatScene_GetHighlighted(), nullptr);
    // Kind 0 is one of the column kinds. It is set directly on the observer, so the option keeps
    // its value 4.
    observer->ChatSceneObserver_SetPlacementKind(0);
    Step(1.0f);

    observer->BalloonTouched.Event_Fire(nullptr, 1, fromBob, 0);
    EXPECT_EQ(overlay->ChatScene_GetHighlighted(), bob);
    // The highlight enlarges the avatar through scale channel 1: 1.5 while highlighted, and 1.0
    // again after the release, as checked for both avatars below.
    EXPECT_FLOAT_EQ(bob->Body_GetDynamics()->Body_GetScaleChannels(1).x, 1.5f);
    SGS_Label* label = m_Scene->FindMember<SGS_Label>(u"chatsource", bob);
    ASSERT_NE(label, nullptr);
    // The mask is compared as a whole, so a label that carried any further type bit besides 8192
    // would fail too.
    EXPECT_EQ(label->Label_GetTypeMask(), 8192u);

    // Leaving arms the release; another balloon within 0.1 s moves the highlight at once.
    observer->BalloonTouched.Event_Fire(nullptr, 0, fromBob, 0);
    // No step lies between leaving bob and touching cid. Scene time stands still and the armed
    // release cannot run out, so only the new touch can move the highlight.
    EXPECT_EQ(overlay->ChatScene_GetHighlighted(), bob);
    observer->BalloonTouched.Event_Fire(nullptr, 1, fromCid, 0);
    EXPECT_EQ(overlay->ChatScene_GetHighlighted(), cid);
    // Moving the highlight must restore the old avatar as well. If the scale were left at 1.5, bob
    // would stay enlarged with nothing left to release him.
    EXPECT_FLOAT_EQ(bob->Body_GetDynamics()->Body_GetScaleChannels(1).x, 1.0f);
    EXPECT_EQ(m_Scene->FindMember<SGS_Label>(u"chatsource", cid) != nullptr, true);

    // Left: released only once 0.1 s of scene time have passed.
    observer->BalloonTouched.Event_Fire(nullptr, 0, fromCid, 0);
    EXPECT_EQ(overlay->ChatScene_GetHighlighted(), cid);
    // Each of these steps is 6 beats or 0.2 seconds, so the release time of 0.1 has clearly
    // passed. The release happens in the step and not in the event, which is why cid was still
    // highlighted just before.
    Step(0.2f);
    Step(0.2f);
    EXPECT_EQ(overlay->ChatScene_GetHighlighted(), nullptr);
    EXPECT_FLOAT_EQ(cid->Body_GetDynamics()->Body_GetScaleChannels(1).x, 1.0f);

    // A pair animation that starts on the highlighted avatar releases it at once.
    observer->BalloonTouched.Event_Fire(nullptr, 1, fromBob, 0);
    ASSERT_EQ(overlay->ChatScene_GetHighlighted(), bob);
    const EMB_Animation::Animation previous;
    EMB_Animation::Animation pair = EMB_Animation::Animation::Animation_ByName(
        ChatText(u"pair-hug"), EMB_Animation::Animation::MODE_ONCE, 0, 0, 1.0f, -1.0f, 0.35f, ChatText());
    // The passive user makes this an animation between two users. The filter check below guards
    // the test's own setup: if it fails, the animation was built wrongly and the release was never
    // put to the test.
    pair.m_PassiveUserId = 7;
    ASSERT_TRUE(pair.Animation_MatchesFilter(16));
    // The event is fired by hand on the avatar's animation embed. The overlay hears it because it
    // listens to the avatar it has highlighted.
    SGS_User::User_GetAnimationEmbed(bob, 0)->AnimationStarted.Event_Fire(&previous, &pair);
    EXPECT_EQ(overlay->ChatScene_GetHighlighted(), nullptr);
}

TEST_F(ChatSceneWorld, NoHighlightInAPrivateChat)
{
    m_Scene = MakeScene(9);
    SGS_ChatScene* overlay = MakeOverlay(m_Scene);
    overlay->ChatScene_Start(m_Presence.get(), 1, ChatText(u"7-12"), 12, ChatText(u"bob"));
    MakeAvatar(m_Scene, 12);
    // Deliver alone is enough, because the message is needed only as the argument of the touch
    // event.
    SGC_ChatMessage* line = Deliver(overlay->ChatScene_GetChat(), 401, Who(12, u"bob"), R"({"t":"hi"})");
    ASSERT_NE(line, nullptr);
    overlay->ChatScene_GetObserver()->BalloonTouched.Event_Fire(nullptr, 1, line, 0);
    EXPECT_EQ(overlay->ChatScene_GetHighlighted(), nullptr);
}

TEST_F(ChatSceneWorld, LinksOpenTheirTargets)
{
    SGS_ChatScene* overlay = StartRoom();
    // The two items differ in the last argument as well as in name. Item 300 with -1 is shown when
    // its link is clicked, while 301 with 2000000000 is passed over without an event or a warning.
    Template(1, 300, 2, u"chair", u"", u"Chair", -1);
    Template(1, 301, 2, u"lamp", u"", u"Lamp", 2000000000);
    Template(0, 41, 0, u"wave", u"", u"Wave", -1);
    SGC_ChatMessage* link = Line(overlay->ChatScene_GetChat(), 500, 12, R"({"t":"x"})");
    ASSERT_NE(link, nullptr);
    std::vector<SGD_ObjectTemplate*> shown;
    // A local receiver instead of the shared Recorder, because this event carries a template and a
    // menu. The template is collected, and the menu must be null since the link was clicked in a
    // chat and not in a menu.
    struct Shown : RTTI_Node
    {
        void On(const EVS_RecordT<DAB_Node*, SGS_Menu*>& r)
        {
            EXPECT_EQ(r.Arg<1>(), nullptr);
            list->push_back(static_cast<SGD_ObjectTemplate*>(r.Arg<0>()));
        }
        std::vector<SGD_ObjectTemplate*>* list = nullptr;
        EVS_HandlerTemplate<Shown> h;
    } watcher;
    watcher.list = &shown;
    // Drops the history event caused by StartRoom, which would otherwise be counted as the result
    // of the first link.
    Fired();
    EVS_Connect(m_Ui->ShowTemplateInfo, m_Ui, &watcher, watcher.h, &Shown::On);
    // The count in the last column is a running total, as the list is never cleared: item 300
    // makes it 1, animation 41 makes it 2, and it stays there. Room keys are read like strtol
    // reads numbers: " -7x" gives -7, since the blank is skipped and reading stops at the x, and
    // an empty key gives 0.
    struct Case
    {
        ChatType type;
        const char16_t* key;
        const char* fired;
        const char* warning;
        size_t shown;
    } cases[] = {
        {SGC_ChatMessage::MT_LINK_USER, u"bob", "ShowNickPage bob", nullptr, 0},
        {SGC_ChatMessage::MT_LINK_ITEM, u"999", nullptr, "item template not found", 0},
        {SGC_ChatMessage::MT_LINK_ITEM, u"301", nullptr, nullptr, 0},
        {SGC_ChatMessage::MT_LINK_ITEM, u"300", nullptr, nullptr, 1},
        {SGC_ChatMessage::MT_LINK_ANIMATION, u"998", nullptr, "anim template not found", 1},
        {SGC_ChatMessage::MT_LINK_ANIMATION, u"41", nullptr, nullptr, 2},
        {SGC_ChatMessage::MT_LINK_ROOM, u" -7x", "ShowRoomInfo -7", nullptr, 2},
        {SGC_ChatMessage::MT_LINK_ROOM, u"", "ShowRoomInfo 0", nullptr, 2},
        {SGC_ChatMessage::MT_TEXT, u"1", nullptr, "unhandled case", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(std::u16string(c.key)));
        // Cleared for every case, so that a warning of an earlier link can neither satisfy a later
        // check nor break one that expects silence.
        Log().m_Lines.clear();
        link->m_Type = c.type;
        link->m_LinkKey = ChatText(c.key);
        overlay->ChatScene_GetObserver()->LinkBalloonClicked.Event_Fire(link);
        const std::vector<std::string> fired = Fired();
        EXPECT_EQ(fired, c.fired ? std::vector<std::string>{c.fired} : std::vector<std::string>{});
        if (c.warning)
            EXPECT_TRUE(Log().Has("SGS_ChatScene::OnLinkBalloonClickedImplementation") &&
                        Log().Has(c.warning));
        else
            EXPECT_FALSE(Log().Has("SGS_ChatScene"));
        EXPECT_EQ(shown.size(), c.shown);
    }
    // The receiver lives on the test's stack while m_Ui lives on until the teardown, so the
    // connection is cut before the receiver goes out of scope.
    watcher.h.Handler_DisconnectAll();
}

TEST_F(ChatSceneWorld, PairAnimationAnswersGoOutAsChatEdits)
{
    SGS_ChatScene* overlay = StartRoom();
    SGC_ChatMessage* request = Line(overlay->ChatScene_GetChat(), 600, 12, R"({"t":"x"})");
    ASSERT_NE(request, nullptr);
    // The animation to accept is taken from the start of this text: "41 wave" becomes the reply
    // value 41 in the first line sent.
    request->m_DisplayText = ChatText(u"41 wave");
    // Empties the queue of whatever the start and the line have sent, so the count below covers
    // just the answers.
    m_Presence->Queue_Take();
    AUI_ChatSceneObserver* observer = overlay->ChatScene_GetObserver();
    observer->PairAnimationAccept.Event_Fire(request);
    observer->PairAnimationReject.Event_Fire(request);
    observer->PairAnimationTimeout.Event_Fire(request);
    // An answer for a message that no longer exists sends nothing. Four events are fired, but only
    // three lines are expected.
    observer->PairAnimationAccept.Event_Fire(static_cast<SGC_ChatMessage*>(nullptr));
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[0].find(R"("anim_reply":41)"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find(R"("id":600)"), std::string::npos) << sent[0];
    // Accepting and rejecting carry no extra information field. Only the timeout has one, and that
    // is how it differs from a plain rejection.
    EXPECT_EQ(sent[0].find("anim_reply_info"), std::string::npos) << sent[0];
    EXPECT_NE(sent[1].find(R"("anim_reply":0)"), std::string::npos) << sent[1];
    EXPECT_EQ(sent[1].find("anim_reply_info"), std::string::npos) << sent[1];
    EXPECT_NE(sent[2].find(R"("anim_reply_info":"timeout")"), std::string::npos) << sent[2];
}

TEST_F(ChatSceneWorld, PairAnimationPlaysGoToTheSendersBehaviourAsFlashbackWhenExpired)
{
    // The applets' interface, as the application hands it to the windows.
    TST_GetSessionApplets().makeAnimationInterface = [](SGS_Scene* scene, int32_t userId)
    { return std::unique_ptr<SGI_AnimationInterface>(new SGX_AnimationInterface(scene, userId)); };
    // The hooks the application fills: ann (7) is the own user, bob (12) the private chat's partner.
    TST_GetPresenceView().ownUserId = [](int32_t& id)
    {
        // Fills in the own user's id and reports success with 1; the chat partner's hook below
        // works the same way.
        id = 7;
        return 1;
    };
    TST_GetSceneApplets().presenceChatPartner = [](SGS_Scene*, int32_t& partner)
    {
        partner = 12;
        return 1;
    };
    // A private chat plays the request with the sender's partner; a room plays no pair animation.
    const struct
    {
        // Type 3 stands for the private case and type 4 for the room, which decides below how the
        // overlay is started.
        int32_t appletType;
        float time;
        // The expected target has three meanings. "flashback" is for a time that has passed, an
        // empty text is for an animation played in time, and null means that nothing may be played
        // at all.
        const char* target;
    } cases[] = {
        {3, 0.0f, "flashback"}, {3, float(OS_GetApplicationSeconds()) + 1000.0f, ""}, {4, 0.0f, nullptr}};
    // Time 0 is already over, so the first case is a flashback. The second lies 1000 seconds ahead
    // of the application clock, so a slow run cannot let it expire. The third has an expired time
    // too, but its room plays nothing.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.appletType) + " " + std::to_string(c.time));
        m_Scene = MakeScene(c.appletType);
        SGS_ChatScene* overlay = MakeOverlay(m_Scene);
        ASSERT_NE(overlay, nullptr);
        if (c.appletType == 3)
            overlay->ChatScene_Start(m_Presence.get(), 1, ChatText(u"7-12"), 12, ChatText(u"bob"));
        else
            overlay->ChatScene_Start(m_Presence.get(), 0, ChatText(u"Lobby"), 55, ChatText());
        // Avatars carry their user id as their name, as in the client; their data nodes stay apart.
        SGS_User* bob = nullptr;
        for (int32_t id : {12, 7})
        {
            const std::u16string name = id == 12 ? u"12" : u"7";
            auto* avatar = static_cast<SGS_User*>(
                m_Scene->Scene_CreateMember(u"SGS_User", name.c_str(), m_Scene->Scene_GetMemberNode()));
            ASSERT_NE(avatar, nullptr);
            // All rounds attach their data nodes to the same holder, so each name gets a letter
            // for its round: "12-a", then "12-b" and "12-c". The index comes from subtracting the
            // array from the address of c, which works only because c is a reference to the
            // element and not a copy.
            const std::u16string dataName = name + u"-" + char16_t(u'a' + (&c - cases));
            auto* data = static_cast<SGD_User*>(Factory()->Node_Create(u"SGD_User", dataName.c_str(), 0));
            data->m_UserId = id;
            // The data node is attached to its parent before the avatar is given it.
            m_Holder->Node_ChildAttach(data);
            avatar->User_SetDataNode(data);
            if (id == 12) bob = avatar;
        }
        SGC_ChatMessage* pair = Deliver(overlay->ChatScene_GetChat(), 610, Who(12, u"bob"), R"({"t":"x"})");
        ASSERT_NE(pair, nullptr);
        // A plain line is turned into an accepted pair request by hand: the type, the animation's
        // name and the time it was meant for are what the play handler goes by.
        pair->m_Type = SGC_ChatMessage::MT_PAIR_ANIM_ACCEPTED;
        pair->m_LinkPictureName = ChatText(u"pair-hug");
        pair->m_PairAnimationTime = c.time;
        EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(bob, 1);
        ASSERT_NE(embed, nullptr);
        Step(0.1f); // the avatars settle in their idle state
        overlay->ChatScene_GetObserver()->PairAnimationPlay.Event_Fire(pair, 1);
        // The sender's behaviour manager applies it on the next tick.
        Step(0.1f);
        // Asked only after the second step, because the play event merely hands the animation
        // over. In the room case the result may be null, which the check below allows for.
        const EMB_Animation::Animation* played = embed->Animation_GetLatest();
        if (!c.target)
        {
            EXPECT_FALSE(played && Narrow(played->m_Name) == "pair-hug");
            continue;
        }
        ASSERT_NE(played, nullptr);
        EXPECT_EQ(Narrow(played->m_Name), "pair-hug");
        // The sender of the request is the active user and the sender's partner the passive one.
        // Since 12 is the sender, the own user 7 has to be the passive one.
        EXPECT_EQ(played->m_ActiveUserId, 12);
        EXPECT_EQ(played->m_PassiveUserId, 7);
        EXPECT_EQ(played->m_Start, EMB_Animation::Animation::START_AFTER_BLEND);
        EXPECT_EQ(Narrow(played->m_Target), c.target);
    }
    // The hook is removed by hand so that later tests do not get animation interfaces from it.
    TST_GetSessionApplets().makeAnimationInterface = nullptr;
}

TEST_F(ChatSceneWorld, WheelScrollAndPassThrough)
{
    // A 1280 x 720 canvas: the left panel of kind 4 is 256 pixels wide.
    DOB_Screen::Screen_GetInstance()->Screen_SetCanvas(1, 1, PIG_Rectangle{0, 0, 1280, 720},
                                                       PIG_Rectangle{0, 0, 1280, 720}, 32, 0.0f, 1.0f);
    SGS_ChatScene* overlay = StartRoom();
    AUI_ChatSceneObserver* observer = overlay->ChatScene_GetObserver();
    SGC_Chat* chat = overlay->ChatScene_GetChat();
    // Three lines give the panel something to scroll through; they are delivered with notify 0.
    for (uint64_t id : {901, 902, 903}) Line(chat, id, 12, R"({"t":"line"})", 0);
    Step(0.1f);
    ASSERT_EQ(observer->ChatSceneObserver_IsBackgroundShown(), 1);
    // The point at x = 10 lies inside the 256 pixel panel. A wheel value of 120, one notch, is
    // consumed (1) and scrolls by one. At x = 300 the point is outside, so the wheel is not
    // consumed.
    EXPECT_EQ(overlay->Menu_OnMouseWheel(120, MAT_Vector2{10.0f, 10.0f}), 1);
    EXPECT_FLOAT_EQ(observer->ChatSceneObserver_GetScrollOffset(), 1.0f);
    EXPECT_EQ(overlay->Menu_OnMouseWheel(120, MAT_Vector2{300.0f, 10.0f}), 0);
    // The answer is the opposite of having a panel: 0 with the panel of kind 4, and 1 once kind 1
    // places the balloons over the heads.
    EXPECT_EQ(overlay->Member_IsEditable(), 0);
    // Over the heads there is no panel: the wheel goes to the scene.
    observer->ChatSceneObserver_SetPlacementKind(1);
    EXPECT_EQ(overlay->Menu_OnMouseWheel(120, MAT_Vector2{10.0f, 10.0f}), 0);
    EXPECT_EQ(overlay->Member_IsEditable(), 1);
    const struct
    {
        int32_t direction;
        // The offsets add up from the 1.0 that the wheel left. Direction 0 raises it to 2, 1
        // lowers it to 1, 0 raises it to 2 again, 2 goes straight to 0, and 3 leaves it at 0.
        float offset;
    } scrolls[] = {{0, 2.0f}, {1, 1.0f}, {0, 2.0f}, {2, 0.0f}, {3, 0.0f}};
    for (const auto& c : scrolls)
    {
        overlay->ChatScene_Scroll(c.direction);
        EXPECT_FLOAT_EQ(observer->ChatSceneObserver_GetScrollOffset(), c.offset) << c.direction;
    }
    EXPECT_EQ(overlay->Member_IsFocusable(), 1);
    // The screen is shared by the whole process, so the canvas of this test is removed before it
    // can affect others.
    DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();

    // The answer is 1 in a single case: a node named "BalloonButton" that really is a button and
    // has the identifier "BalloonButtonMenu". The fifth row differs from the first only in not
    // being a button and already gives 0.
    struct Case
    {
        bool present;
        const char16_t* name;
        bool button;
        const char16_t* id;
        const char16_t* picked;
        int32_t answer;
    } cases[] = {
        {true, u"BalloonButton", true, u"BalloonButtonMenu", u"", 1},
        {true, u"BalloonButton", true, u"BalloonButtonImage", u"", 0},
        {true, u"BalloonButton", true, u"BalloonButtonSound", u"", 0},
        {true, u"BalloonButton", true, u"BalloonButtonWhisper", u"", 0},
        {true, u"BalloonButton", false, u"BalloonButtonMenu", u"", 0},
        {true, u"Other", true, u"", u"", 0},
        {false, u"", false, u"", u"BalloonBack", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(std::u16string(c.id)));
        AUI_ChatSceneObserver::PointerNode node;
        node.present = c.present;
        node.name = ChatText(c.name);
        node.isButton = c.button;
        node.identifier = ChatText(c.id);
        node.pickedName = ChatText(c.picked);
        observer->Observer_SetPointerNode(node);
        EXPECT_EQ(overlay->Menu_HasNoWindow(), c.answer);
    }
}

TEST_F(ChatSceneWorld, DebugKeyOnlyWithTheDeveloperSwitch)
{
    SGS_ChatScene* overlay = StartRoom();
    EVS_Connect(overlay->RoomEditCommand, overlay, &m_Recorder, m_Recorder.h[3], &Recorder::OnCommand);
    // The command is bound to releasing the key. The first event is sent without the switch and
    // must produce nothing.
    OS_InputMessage key(MAT_Vector2{0.0f, 0.0f}, OS_InputMessage::MT_KEYUP);
    key.m_Character = 'q';
    m_Scene->UserInputKeyboard.Event_Fire(&key);
    EXPECT_TRUE(m_Recorder.Take().empty());
    TST_GetSceneSwitches().isSwitchOn = [](int32_t which)
    { return which == SGS_SceneSwitches::SWITCH_DO_NOT_TELL ? 1 : 0; };
    m_Scene->UserInputKeyboard.Event_Fire(&key);
    key.m_Type = OS_InputMessage::MT_KEYDOWN;
    m_Scene->UserInputKeyboard.Event_Fire(&key);
    // Two events were sent with the switch on, a release and then a press. One recorded command
    // shows that the press is ignored.
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"command BeginRoomEdit"}));
}

TEST_F(ChatSceneWorld, VisitedRoomsBehaveLikeABrowserHistory)
{
    // The shared history was emptied in SetUp and no overlay is started here, so the positions
    // below start from nothing.
    Scene::History& history = *Scene::History::GetStaticInstance();
    history.History_Add(ChatText(u"A"), 1);
    history.History_Add(ChatText(u"B"), 2);
    // Adding the room that is already current changes nothing. Four calls therefore leave three
    // entries: A, B and C.
    history.History_Add(ChatText(u"B"), 2);
    history.History_Add(ChatText(u"C"), 3);
    EXPECT_EQ(history.History_GetEntries().size(), 3u);
    EXPECT_EQ(history.History_Back(), 2);
    EXPECT_EQ(history.History_Back(), 1);
    Fired();
    // At the oldest entry there is no way back: the answer is -1, the position stays on A and no
    // update event is fired. The call above clears the events of the earlier moves so that this
    // can be seen.
    EXPECT_EQ(history.History_Back(), -1);
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(Str(history.History_PeekNext().name), "B");
    // The position is on A, so adding D cuts off B and C, which could have been reached by going
    // forward. What remains is A and D, with D current.
    history.History_Add(ChatText(u"D"), 4);
    ASSERT_EQ(history.History_GetEntries().size(), 2u);
    EXPECT_EQ(Str(history.History_GetEntries()[0].name), "A");
    EXPECT_EQ(Str(history.History_GetCurrent().name), "D");
    EXPECT_EQ(history.History_Forward(), -1);
    // Looking at the previous entry does not move the position; the Back that follows still starts
    // from D and arrives at A.
    EXPECT_EQ(history.History_PeekPrevious().id, 1);
    EXPECT_EQ(history.History_Back(), 1);
    EXPECT_EQ(history.History_Forward(), 4);
}

TEST_F(ChatSceneWorld, ChatLogNamesStayInTheDataFolder)
{
    SGS_ChatScene* overlay = StartRoom(56, u"a/b:c");
    Line(overlay->ChatScene_GetChat(), 700, 12, R"({"t":"hello"})");
    Fired();
    overlay->ChatScene_SaveChatLog();
    // The room is named "a/b:c". The slash and the colon become underscores, so the name cannot
    // open a subfolder, and the date and time come from the fixed clock.
    const std::string expected = "tarvo-log-a_b_c-2024-01-02-03-04-05-0006.txt";
    EXPECT_TRUE(std::filesystem::exists(Saves() / expected));
    const std::vector<std::string> fired = Fired();
    ASSERT_EQ(fired.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The event goes on with the file's path, whose folder differs from run to run.
    EXPECT_EQ(fired[0].rfind("FileSaveSuccess ", 0), 0u);
    EXPECT_NE(fired[0].find(expected), std::string::npos);

    // A private chat's peer name from another user cannot leave the folder.
    SGS_ChatScene* peer = MakeOverlay(MakeScene(9));
    peer->ChatScene_Start(m_Presence.get(), 1, ChatText(u"7-12"), 12, ChatText(u"../../x	y"));
    // The time text is passed in as "T", so this name does not depend on the clock. The slashes
    // and the tab in the peer's name turn into underscores while the dots remain, since ".."
    // without a separator beside it is just part of a name.
    const MOS_FileName hostile = peer->ChatScene_MakeLogFileName(ChatText(u"T"));
    EXPECT_EQ(Str(hostile.FileName_GetName()) + Str(hostile.FileName_GetExtension()),
              "tarvo-log-.._.._x_y-T.txt");
    EXPECT_EQ(Str(hostile.FileName_GetDirectory()),
              Str(overlay->ChatScene_MakeLogFileName(ChatText(u"T")).FileName_GetDirectory()));
}

TEST_F(ChatSceneWorld, ReceivedFilesAreSavedUnderFreeNamesInsideTheDataFolder)
{
    SGS_ChatScene* overlay = StartRoom();
    // The stream is a temporary and closes at the end of the statement, so the content is on disk
    // before the first copy is made.
    std::ofstream(m_Dir / "source.bin", std::ios::binary) << "data";
    const ChatText source(W((m_Dir / "source.bin").string()));
    Fired();
    for (int i = 0; i < 3; ++i)
        overlay->ChatScene_SaveFile(source, ChatText(u"x.png"), ChatText(u"received"));
    for (const char* name : {"x.png", "x (1).png", "x (2).png"})
        EXPECT_TRUE(std::filesystem::exists(Saves() / "received" / name)) << name;
    EXPECT_EQ(Fired().size(), 3u);

    // Hostile names: other users' names are reduced to base names inside the folder.
    std::u16string control = u"axb.png";
    // The control character is put in by index so that the source text stays readable. It is
    // dropped from the saved name: the "x" it replaced leaves "ab.png".
    control[1] = char16_t(1);
    std::u16string lone = u"cxd.png";
    // The first half of a surrogate pair without its second half has no valid UTF-8 form. It is
    // dropped like the control character, which gives "cd.png".
    lone[1] = char16_t(0xD800);
    // A name is cut down to its last part, so "../../.profile" keeps only ".profile". A subfolder
    // of "../.." counts as none and the file lands in the data folder itself. When nothing usable
    // is left, as with ".." or an empty name, the file is called "file".
    struct Case
    {
        std::u16string name;
        std::u16string sub;
        const char* expected;
    } cases[] = {
        {u"../../.profile", u"received", "received/.profile"},
        {u"/etc/passwd", u"../..", "passwd"},
        {u"..", u"sub", "sub/file"},
        {u"", u"", "file"},
        {control, u"sub", "sub/ab.png"},
        {lone, u"sub", "sub/cd.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        overlay->ChatScene_SaveFile(source, ChatText(c.name.c_str()), ChatText(c.sub.c_str()));

        EXPECT_TRUE(std::filesystem::exists(Saves() / c.expected));
    }
    EXPECT_FALSE(std::filesystem::exists(m_Dir / ".profile"));
    // A name of 10000 characters is far beyond what file systems accept. It is cut to 200, so the
    // save still succeeds.
    const std::u16string longName(10000, u'n');
    overlay->ChatScene_SaveFile(source, ChatText(longName.c_str()), ChatText(u"long"));
    EXPECT_TRUE(std::filesystem::exists(Saves() / "long" / std::string(200, 'n')));

    // A copy that fails.
    Fired();
    Log().m_Lines.clear();
    overlay->ChatScene_SaveFile(ChatText(W((m_Dir / "missing.bin").string())), ChatText(u"y.png"),
                                ChatText(u"received"));
    // The error event names the requested file and not the missing source. Having one event also
    // shows that no success is reported beside it.
    EXPECT_EQ(Fired(), (std::vector<std::string>{"FileSaveError y.png"}));
    EXPECT_TRUE(Log().Has("could not copy file"));
}

TEST_F(ChatSceneWorld, PokesAreShownFlatOrPlayedInTheScene)
{
    SGS_ChatScene* overlay = StartRoom();
    Log().m_Lines.clear();
    // Without an asset the call only logs a warning; the null pointer must not be followed.
    overlay->ChatScene_CreatePoke(nullptr, 1.0f, {}, ChatText(), {}, ChatText());
    EXPECT_TRUE(Log().Has("no poke asset passed"));

    SGA_Poke poke;
    auto* data = new SGA_Poke::Data();
    poke.m_LoadData.Reference_Assign(data);
    data->m_Picture.Reconstruct(4, 4);
    // The sizes have fractions on purpose. The poke's picture is 32 by 16 below, so they are cut
    // off and not rounded, or 32.7 would give 33.
    data->m_Size[0] = 32.7f;
    data->m_Size[1] = 16.2f;
    // The first number of each pair is the user id by which the avatars are found: 7 for ann and
    // 12 for bob.
    const Scene::PokePair sender{7, 70};
    const Scene::PokePair target{12, 120};
    AUI_ChatSceneObserver* observer = overlay->ChatScene_GetObserver();
    overlay->ChatScene_CreatePoke(&poke, 2.0f, sender, ChatText(u"ann"), target, ChatText(u"bob"));
    ASSERT_EQ(observer->ChatSceneObserver_GetPokes().size(), 1u);
    const AUI_ChatSceneObserver::Poke* flat = observer->ChatSceneObserver_GetPokes()[0];
    EXPECT_EQ(flat->pictureWidth, 32);
    EXPECT_EQ(flat->pictureHeight, 16);
    EXPECT_EQ(flat->target.userId, 12);
    // The caller's factor times the option "pokesizescale" (1, 1, 1).
    EXPECT_FLOAT_EQ(flat->scaleX, 2.0f);

    // In the scene: a 3D poke, the camera state, or the billboard switch; each becomes a "poke<n>"
    // visual of the room flying from the sender's avatar to the receiver's.
    EMB_PokeHandler* handler = EMB_PokeHandler::GetStaticInstance();
    SGS_User* ann = MakeAvatar(m_Scene, 7);
    SGS_User* bob = MakeAvatar(m_Scene, 12);
    // The handler is shared by the whole process and may already hold pokes, so the checks count
    // from here instead of from zero.
    const size_t before = handler->PokeHandler_GetPokes().size();
    // The flag is set for one call only, and the two hooks below are likewise removed or added
    // between calls. Each of the three pokes thus has a different single reason to be played in
    // the scene.
    data->m_Flags |= SGA_Poke::Data::FLAG_3D;
    overlay->ChatScene_CreatePoke(&poke, 2.0f, sender, ChatText(u"ann"), target, ChatText(u"bob"));
    data->m_Flags &= ~SGA_Poke::Data::FLAG_3D;
    TST_GetChatHost().cameraStateActive = [] { return 1; };
    overlay->ChatScene_CreatePoke(&poke, 2.0f, sender, ChatText(u"ann"), target, ChatText(u"bob"));
    TST_GetChatHost().cameraStateActive = nullptr;
    TST_GetChatHost().hasSwitch = [](const char* name)
    { return std::string(name) == "-usebillboardpokes" ? 1 : 0; };
    overlay->ChatScene_CreatePoke(&poke, 2.0f, sender, ChatText(u"ann"), target, ChatText(u"bob"));
    // The observer still has just the flat poke from before, so none of the three was shown in
    // both places.
    EXPECT_EQ(observer->ChatSceneObserver_GetPokes().size(), 1u);
    ASSERT_EQ(handler->PokeHandler_GetPokes().size(), before + 3u);
    for (size_t i = before; i < before + 3u; ++i)
    {
        const EMB_PokeHandler::Poke* made = handler->PokeHandler_GetPokes()[i].get();
        ASSERT_NE(made->Poke_GetVisual(), nullptr);
        // The member "poke<n>" of the room.
        const std::string node = Narrow(made->Poke_GetVisual()->Node_GetName());
        ASSERT_EQ(node.rfind("visual-poke", 0), 0u) << node;
        // The first 7 characters, "visual-", are the node's prefix. For "visual-poke1" the
        // remaining "poke1" is the member name that the scene is searched for.
        const std::u16string member(node.begin() + 7, node.end());
        EXPECT_EQ(m_Scene->FindMember<SGS_Visual>(MOS_StringTemp(member.c_str())), made->Poke_GetVisual());
        EXPECT_EQ(made->Poke_GetVisual()->Member_GetScene(), m_Scene);
        EXPECT_EQ(made->Poke_GetSender(), ann);
        EXPECT_EQ(made->Poke_GetReceiver(), bob);
    }
    // A receiver who is not in the room: no poke.
    overlay->ChatScene_CreatePoke(&poke, 2.0f, sender, ChatText(u"ann"), Scene::PokePair{99, 0}, ChatText());
    EXPECT_EQ(handler->PokeHandler_GetPokes().size(), before + 3u);
    // The data was allocated by this test. The poke lets go of it before the delete, otherwise its
    // reference would point to freed memory when the poke goes out of scope.
    poke.m_LoadData.Reference_Assign(nullptr);
    delete data;
}

TEST_F(ChatSceneWorld, FileVerdictsAndTheRateLimit)
{
    SGS_ChatScene* overlay = StartRoom();
    // A drop in a room without its room session has no avatar to go to.
    {
        std::ofstream(m_Dir / "drop.ogg", std::ios::binary) << "ogg";
        CON_Array1D<MOS_FileName> dropped;
        dropped.Array_Append(MOS_FileName(W((m_Dir / "drop.ogg").string())));
        OS_GlobalEvents* global = OS_GlobalEvents::GetInstance();
        EVS_Connect(global->RequestSound, global, &m_Recorder, m_Recorder.h[4], &Recorder::OnSound);
        m_Scene->DroppedFile.Event_Fire(&dropped);
        EXPECT_TRUE(m_Recorder.Take().empty());
        // Slot 4 is disconnected so that it can be connected anew for the rest of the test.
        m_Recorder.h[4].Handler_DisconnectAll();
    }
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    EVS_Connect(events->RequestSound, events, &m_Recorder, m_Recorder.h[4], &Recorder::OnSound);
    Fired();
    // The last argument tells the verdicts apart: -1 refuses the format, and 2000 is the size
    // limit, repeated in the event. The third call names the recorder as the requester, so the
    // overlay must ignore it; that is why only two events are expected.
    m_Chats->IsFileFormatAllowed.Event_Fire(overlay, MOS_FileName("a.exe"), -1);
    m_Chats->IsFileFormatAllowed.Event_Fire(overlay, MOS_FileName("a.ogg"), 2000);
    m_Chats->IsFileFormatAllowed.Event_Fire(&m_Recorder, MOS_FileName("a.ogg"), -1);
    EXPECT_EQ(Fired(), (std::vector<std::string>{"FileFormatIllegal", "FileSizeExceeded 2000"}));

    // No file in the first 5 scene seconds, then one per 5 seconds.
    std::ofstream(m_Dir / "a.ogg", std::ios::binary) << "ogg";
    std::ofstream(m_Dir / "empty.ogg", std::ios::binary);
    events->FileDialogDone.Event_Fire(overlay, ChatText(W((m_Dir / "a.ogg").string())));
    EXPECT_TRUE(m_Recorder.Take().empty()); // not connected: no dialog was opened
    // Opening the dialog is what connects the overlay to its result, so each answer below needs
    // its own SendFile first. Here the scene has not been stepped, so the first 5 seconds are not
    // over and the file is refused with a sound.
    overlay->ChatScene_SendFile(12, 55);
    events->FileDialogDone.Event_Fire(overlay, ChatText(W((m_Dir / "a.ogg").string())));
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"sound NotAllowed"}));
    Step(0.1f);
    // The two steps add 3 and 180 beats to the initial 30, which gives 213 beats or 7.1 seconds
    // and so ends the waiting time.
    Step(6.0f);
    overlay->ChatScene_SendFile(12, 55);
    events->FileDialogDone.Event_Fire(overlay, ChatText(W((m_Dir / "empty.ogg").string())));
    // An empty file is dropped silently, with neither a sound nor an event. It does not count as a
    // sent file either, because the next one is accepted without any time passing.
    EXPECT_TRUE(m_Recorder.Take().empty());
    EXPECT_TRUE(Fired().empty());
    overlay->ChatScene_SendFile(12, 55);
    events->FileDialogDone.Event_Fire(overlay, ChatText(W((m_Dir / "a.ogg").string())));
    EXPECT_TRUE(m_Recorder.Take().empty());
    // The accepted file stores the current scene time, from which the next 5 seconds are counted.
    // No step follows, so the same file is refused right afterwards.
    EXPECT_FLOAT_EQ(overlay->m_UploadTime, m_Scene->Scene_GetTime());
    overlay->ChatScene_SendFile(12, 55);
    events->FileDialogDone.Event_Fire(overlay, ChatText(W((m_Dir / "a.ogg").string())));
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"sound NotAllowed"}));
    m_Recorder.h[4].Handler_DisconnectAll();
}

TEST_F(ChatSceneWorld, PrivateChatWithoutItsPeerSendsNothing)
{
    m_Scene = MakeScene(9);
    SGS_ChatScene* overlay = MakeOverlay(m_Scene);
    overlay->ChatScene_Start(m_Presence.get(), 1, ChatText(u"7-12"), 12, ChatText(u"bob"));
    std::ofstream(m_Dir / "a.ogg", std::ios::binary) << "ogg";
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    EVS_Connect(events->RequestSound, events, &m_Recorder, m_Recorder.h[4], &Recorder::OnSound);
    std::ofstream(m_Dir / "empty.ogg", std::ios::binary);
    CON_Array1D<MOS_FileName> dropped;
    dropped.Array_Append(MOS_FileName(W((m_Dir / "a.ogg").string())));
    CON_Array1D<MOS_FileName> droppedEmpty;
    droppedEmpty.Array_Append(MOS_FileName(W((m_Dir / "empty.ogg").string())));
    overlay->ChatScene_SendFile(12, 0);
    events->FileDialogDone.Event_Fire(overlay, ChatText(W((m_Dir / "a.ogg").string())));
    m_Scene->DroppedFile.Event_Fire(&dropped);
    // Not even the refusal sound is played. The missing peer is noticed before the rate limit,
    // which would have answered with "NotAllowed".
    EXPECT_TRUE(m_Recorder.Take().empty());
    // With the peer present the same file meets the rate limit; an empty file is ignored.
    overlay->ChatScene_SetPeerPresent(1);
    overlay->ChatScene_SendFile(12, 0);
    events->FileDialogDone.Event_Fire(overlay, ChatText(W((m_Dir / "a.ogg").string())));
    m_Scene->DroppedFile.Event_Fire(&droppedEmpty);
    m_Scene->DroppedFile.Event_Fire(&dropped);
    // Three files were offered with the peer present, but only two sounds are expected: one for
    // the dialog and one for the dropped file. The empty file adds none, so it is sorted out
    // before the rate limit.
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"sound NotAllowed", "sound NotAllowed"}));
    m_Recorder.h[4].Handler_DisconnectAll();
}

TEST_F(ChatSceneWorld, LinesOfUsersWithTheTranslateMarkAreSentForTranslation)
{
    SGS_ChatScene* overlay = StartRoom();
    auto* room = Make<SGD_ChatSceneController>(u"data.template.chatscenecontroller", u"controller");
    ASSERT_NE(room, nullptr);
    // The reset comes before the users' node is asked for, and the test stops if that node is
    // still missing.
    room->ChatSceneController_Reset();
    DAB_Node* users = room->ChatSceneController_GetUsers();
    ASSERT_NE(users, nullptr);
    for (int32_t id : {12, 13})
    {
        auto* user = Make<SGD_User>(u"data.template.user", id == 12 ? u"12" : u"13");
        ASSERT_NE(user, nullptr);
        user->m_UserId = id;
        // Only user 12 gets the translate mark. User 13 is otherwise made the same way, so the
        // mark is the only thing that can tell their lines apart.
        if (id == 12) user->m_UserFlags |= SGD_User::UF_AUTO_TRANSLATE;
        // Make has put the node under the holder, so it is detached there before it gets its new
        // parent.
        m_Holder->Node_ChildDetach(user);
        users->Node_ChildAttach(user);
    }
    m_Scene->Scene_SetRoomController(room);
    std::vector<std::string> requests;
    // Collects the requests through a lambda that refers to the local list, so both have to stay
    // alive while the lines below are delivered.
    TST_ChatTranslations translations;
    translations.request = [&](const ChatText& chat, uint64_t id, const ChatText& text)
    { requests.push_back(Str(chat) + " " + std::to_string(id) + " " + Str(text)); };
    EVS_Connect(overlay->CheckAutoTranslation, overlay, &m_Recorder, m_Recorder.h[0],
                &Recorder::OnTranslation);
    SGC_Chat* chat = overlay->ChatScene_GetChat();
    Line(chat, 801, 12, R"({"t":"hallo"})", 0);
    Line(chat, 802, 13, R"({"t":"hej"})", 0);
    Line(chat, 803, 7, R"({"t":"own"})", 0);
    EXPECT_NE(room->ChatSceneController_GetUser(12), nullptr);
    // Of the three lines only 801 is sent on. User 13 has no mark, and 803 is the own user's line.
    EXPECT_EQ(requests, (std::vector<std::string>{"55 801 hallo"}));
    // With a room controller present the overlay decides by the user's mark and does not fire
    // CheckAutoTranslation. Without a controller, as in the first test, that event leaves the
    // decision to the owner.
    EXPECT_TRUE(m_Recorder.Take().empty());
    // The scene must let go of the controller before the factory deletes it, or it would keep a
    // pointer to a deleted node until the teardown.
    m_Scene->Scene_SetRoomController(nullptr);
    DAB_Node* node = room;
    Factory()->Factory_DeleteNode(&node, 0, 1);
}

TEST_F(ChatSceneWorld, FilesDroppedOnAvatarsGoToTheirUsers)
{
    SGS_ChatScene* overlay = StartRoom();
    auto* room = Make<SGD_ChatSceneController>(u"data.template.chatscenecontroller", u"controller");
    ASSERT_NE(room, nullptr);
    // With a controller set, a file dropped on an avatar gets as far as the rate limit. The avatar
    // under the pointer is then the only thing that differs between the three drops.
    m_Scene->Scene_SetRoomController(room);
    SGS_User* bob = MakeAvatar(m_Scene, 12);
    SGS_User* ann = MakeAvatar(m_Scene, 7);
    std::ofstream(m_Dir / "a.ogg", std::ios::binary) << "ogg";
    CON_Array1D<MOS_FileName> dropped;
    dropped.Array_Append(MOS_FileName(W((m_Dir / "a.ogg").string())));
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    EVS_Connect(events->RequestSound, events, &m_Recorder, m_Recorder.h[4], &Recorder::OnSound);

    // The floor: nothing under the pointer, nothing sent.
    m_Scene->DroppedFile.Event_Fire(&dropped);
    EXPECT_TRUE(m_Recorder.Take().empty());
    // Another user's avatar, then the own one (target 0), each with the room's id.
    m_Scene->Scene_GetPick().m_Member.Reference_Assign(bob);
    m_Scene->DroppedFile.Event_Fire(&dropped);
    // The target is stored before the rate limit refuses the file, so it can be checked although
    // nothing is sent.
    EXPECT_EQ(overlay->m_FileTargetUserId, 12);
    EXPECT_EQ(overlay->m_FileTargetSceneId, 55);
    m_Scene->Scene_GetPick().m_Member.Reference_Assign(ann);
    m_Scene->DroppedFile.Event_Fire(&dropped);
    // The own avatar has user id 7, but the stored target is 0 and not 7.
    EXPECT_EQ(overlay->m_FileTargetUserId, 0);
    EXPECT_EQ(overlay->m_FileTargetSceneId, 55);
    // Within the first 5 scene seconds both only play the refusal.
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"sound NotAllowed", "sound NotAllowed"}));
    // The pick refers to an avatar of this scene, so it is cleared before the scene is deleted.
    m_Scene->Scene_GetPick().m_Member.Reference_Assign(nullptr);
    m_Recorder.h[4].Handler_DisconnectAll();
    m_Scene->Scene_SetRoomController(nullptr);
}
