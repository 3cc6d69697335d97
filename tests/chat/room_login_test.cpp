// The room login job end to end: token refusals and their dialogs, the room server's refusals,
// entry fees, the access warning, time-outs, reconnects, the greeting's clock, seat restore, hostile
// token replies, the scene address override and the room applet's template.
#include "chat/room_login_world.h"

using namespace roomlogin;

TEST_F(RoomLogin, APasswordRoomAsksOnceThenEntersAndTheOwnLineShowsAtOnce)
{
    // The lambda copies room 31 out of the world, sets the password and hands the copy back, so
    // the id, the name "Lounge" and the owner stay as the servers were started with.
    m_World.addRoom(
        [&]
        {
            worldtest::Room room;
            m_World.room(31, room);
            room.password = kPassword;
            return room;
        }());
    // This number comes back in the last line the room server receives, "cache all 3"; an applet
    // left at its default sends "cache all 0".
    m_Applet->m_CacheNumber = 3;
    // Enter returns the traced signals, so an empty list means that RoomLocked, RoomFull,
    // OfficialRoomFull and UserBanned all stayed quiet. RoomError is not traced; it lands in
    // m_UiLog.
    EXPECT_TRUE(Enter({Password(kPassword)}).empty());

    EXPECT_EQ(m_Applet->m_Opened, (std::vector<std::string>{"login 1 0 0"}));
    // The first request goes out without a password and is refused, which opens the window in mode
    // 1; the typed password then goes into a second request. The JSON library sorts object keys,
    // so the dumps compare as text whatever order the job filled them in.
    const std::vector<nlohmann::json> bodies = TokenBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0].dump(), R"({"sceneid":31})");
    EXPECT_EQ(bodies[1].dump(), std::string(R"({"password":")") + kPassword + R"(","sceneid":31})");
    EXPECT_EQ(Thread().m_Password, W(kPassword)) << "the password stays for later requests";

    // Connected, synchronised, logged in, the room's history and data asked for.
    EXPECT_EQ(RoomLines(),
              (std::vector<std::string>{"time", "time", "time", "type 0 1", "auths3", "api", "cache all 3"}));
    EXPECT_TRUE(m_Room->errors().empty()) << Join(m_Room->errors());
    const std::vector<prototest::ApiCall> calls = m_Room->apiCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "chat_scene_get_history");
    EXPECT_EQ(calls[0].body.dump(), R"({"min_time":0,"scene_id":31})");
    EXPECT_EQ(m_Room->userOf(1), 7);
    EXPECT_EQ(m_Session->ChatSceneController_GetInteger(u"userid"), 7);
    EXPECT_EQ(Narrow(m_Session->m_SessionKey), "roomkey1");
    EXPECT_EQ(m_Applet->m_Entry.roomId, 31);
    EXPECT_EQ(Narrow(m_Applet->m_Entry.roomName), "Lounge");
    EXPECT_EQ(m_Applet->m_Entry.flags & SGC_RoomApplet::FLAG_CONNECTED_ONCE, 1u);
    EXPECT_TRUE(BoxRemoved());
    EXPECT_FALSE(Deleted());
    EXPECT_TRUE(m_Applet->m_DoorPlacements.empty());

    // The own line shows at once and reaches the room server.
    SGC_Chat* chat = m_Chats->ChatController_CreateRoomChat(31);
    ASSERT_NE(chat, nullptr);
    m_Session->ChatSceneController_SendChatMessage(W(R"({"t":"hi"})"));
    // No Pump has run since the send, so this one message can't come from the server: it is the
    // local echo.
    EXPECT_EQ(chat->Chat_GetMessageCount(), 1);
    ASSERT_NE(chat->Chat_GetMessage(0), nullptr);
    EXPECT_EQ(Narrow(chat->Chat_GetMessage(0)->m_DisplayText), "hi");
    // The history request of the entry is call 0, so the sent line is there once the count reaches
    // 2.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return m_Room->apiCalls().size() == 2;
        }));
    EXPECT_EQ(m_Room->apiCalls()[1].name, "chat_scene_send");
    // The server's reply gives the line its id; the server's copy of it then replaces the echo.
    SGC_ChatMessage* echo = chat->Chat_GetMessage(0);
    // Until the reply arrives the echo carries a temporary id. The loop below watches the same
    // object, which shows that the reply changes the id in place rather than adding a second
    // message.
    const uint64_t transaction = echo->m_MessageId;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return echo->m_MessageId != transaction;
        }));
    EXPECT_EQ(echo->m_MessageId, 1u);
    const ANW_ChatSender own = SGD_MakeOwnSenderRecord();
    // The server's copy is delivered by hand with the id the echo now has, so the count must stay
    // at 1. From here on the message is looked up by id, because the echo pointer may no longer be
    // the one in the chat.
    m_Session->Marshaler_DeliverChatLine(1, &own, 0, 1700000000, W(R"({"t":"hi"})"), 0, 0);
    Frame();
    EXPECT_EQ(chat->Chat_GetMessageCount(), 1);
    ASSERT_NE(chat->Chat_FindMessage(1), nullptr);
    EXPECT_EQ(Narrow(chat->Chat_FindMessage(1)->m_DisplayText), "hi");
    // SetUp and NewApplet switch on message logging for both connections, so the password and the
    // token would show up in the log lines if they were written out in full.
    ExpectNoSecretLogged();
}

TEST_F(RoomLogin, TheLoginWindowOpensInTheRoomsOwnScene)
{
    // With the own scene on, the test applet passes the scene lookups on to the real SGX_ChatScene
    // code instead of answering with the world's scene. No login job runs here; the window is
    // opened directly.
    m_Applet->UseOwnScene(true);
    THC_LoginAccess::Sources sources{};
    EXPECT_TRUE(m_Applet->RoomApplet_OpenRoomLogin(1, 0, 0, sources));
    SGS_RoomLogin* window = m_Applet->m_RoomLogin.Get();
    EXPECT_NE(window, nullptr);
    EXPECT_EQ(m_WindowScene->FindMember<SGS_RoomLogin>(u"chatscenelogin"), window);
    EXPECT_EQ(sources.sender, static_cast<RTTI_Node*>(window));
    // Drops the applet's reference to the world's scene again, before TearDown deletes that scene.
    m_Applet->UseOwnScene(false);
}

TEST_F(RoomLogin, TokenRefusalsEndTheAttemptWithTheirOwnSignal)
{
    // One row is one reason in an error reply to the token request: the answers given to the
    // windows, the traced signals, the windows opened as "login mode first-price second-price",
    // and a log text if one is expected. The reason is matched with its case:
    // join_fail_user_banned raises UserBanned, while the same word in capitals is just logged as
    // an unknown error.
    struct Case
    {
        const char* reason;
        std::vector<Answer> answers;
        std::vector<std::string> events;
        std::vector<std::string> opened;
        const char* log;
    } cases[] = {
        {"join_fail_unauthorized", {kCancel}, {}, {"login 1 0 0"}, nullptr},
        {"join_fail_access_password", {kCancel}, {}, {"login 1 0 0"}, nullptr},
        {"join_fail_too_many_users", {}, {"RoomFull Lounge"}, {}, nullptr},
        {"join_fail_owner_banned", {}, {"RoomLocked Lounge"}, {}, nullptr},
        {"join_fail_access_age_failed_18minus", {}, {"RoomLocked Lounge"}, {}, nullptr},
        {"join_fail_access_age_failed_18plus", {}, {"RoomLocked Lounge"}, {}, nullptr},
        {"join_fail_access_age_failed_30plus", {}, {"RoomLocked Lounge"}, {}, nullptr},
        {"join_fail_access_premium_failed", {}, {"RoomLocked Lounge"}, {}, nullptr},
        {"join_fail_access_locked", {}, {"RoomLocked Lounge"}, {}, nullptr},
        {"join_fail_access_payment_wrong", {kCancel}, {}, {"login 0 50 20"}, nullptr},
        {"join_fail_user_banned", {}, {"UserBanned Lounge"}, {}, nullptr},
        {"join_fail_access_age_failed", {}, {"RoomLocked Lounge"}, {}, nullptr},
        {"join_fail_access_payment", {}, {"RoomLocked Lounge"}, {}, nullptr},
        {"JOIN_FAIL_USER_BANNED", {}, {}, {}, " get_scene_token -> error received: JOIN_FAIL_USER_BANNED"},
        {"something_else", {}, {}, {}, " get_scene_token -> error received: something_else"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reason);
        // The prices are in the reply for each reason, yet the password rows expect "login 1 0 0";
        // the row for a wrong payment is the one that shows them, as "login 0 50 20".
        ReplyToken({{"error", true},
                    {"msg",
                     {{"reason", c.reason},
                      {"scene_id", 31},
                      {"scene_name", "Lounge"},
                      {"access_qx", 50},
                      {"access_qz", 20}}}});
        // Cleared per row, so that a log text found below belongs to this row's attempt.
        m_Log.m_Lines.clear();
        EXPECT_EQ(Enter(c.answers), c.events);
        EXPECT_EQ(m_Applet->m_Opened, c.opened);
        if (c.log)
        {
            EXPECT_TRUE(m_Log.Has(c.log));
        }
        // A first entry that fails deletes its applet, so each row needs the new one made at the
        // end of the loop. The room server has no client because the job stops before it connects
        // there.
        EXPECT_TRUE(Deleted());
        EXPECT_FALSE(m_Session->Marshaler_IsConnected());
        EXPECT_EQ(m_Room->clients(), 0u);
        NewApplet();
    }
    // The log is not cleared between the rows, so this covers the whole table: no token refusal
    // raises RoomError.
    EXPECT_TRUE(m_UiLog.m_Fired.empty());
}

TEST_F(RoomLogin, RoomServerRefusalsBecomeInterfaceEvents)
{
    // ChatSceneLogin_ReportJoinError is called below without a running job, so the applet and the
    // room name that a job and its token reply would supply are set by hand.
    Thread().m_Applet = m_Applet;
    m_Applet->m_Entry.roomName = W("Lounge");
    // Unlike the token reasons, these codes match in any case: "Scene_Locked" and
    // "AGE_FAILED_30PLUS" both give RoomLocked. A code that is not known, or an empty one, falls
    // back to RoomError, which carries no room name.
    const std::pair<const char*, const char*> cases[] = {
        {"access_unauthorized", "RoomLocked Lounge"},
        {"Scene_Locked", "RoomLocked Lounge"},
        {"owner_banned", "RoomLocked Lounge"},
        {"age_failed_18minus", "RoomLocked Lounge"},
        {"age_failed_18plus", "RoomLocked Lounge"},
        {"AGE_FAILED_30PLUS", "RoomLocked Lounge"},
        {"premium_failed", "RoomLocked Lounge"},
        {"ticket_failed", "RoomLocked Lounge"},
        {"ticket_expired", "RoomLocked Lounge"},
        {"SCENE_FULL", "RoomFull Lounge"},
        {"scene_full_official", "OfficialRoomFull Lounge"},
        {"user_banned", "UserBanned Lounge"},
        {"connect_failed", "RoomError"},
        {"bad_token", "RoomError"},
        {"", "RoomError"},
    };
    for (const auto& [code, event] : cases)
    {
        SCOPED_TRACE(code);
        m_UiLog.m_Fired.clear();
        Thread().ChatSceneLogin_ReportJoinError(W(code));
        std::vector<std::string> seen = m_Trace.Take();
        // Signals with a room name come from the trace and RoomError from the interface log.
        // Joined into one list, they show that a code raises exactly one event.
        for (const auto& fired : m_UiLog.m_Fired) seen.push_back(fired.name);
        EXPECT_EQ(seen, (std::vector<std::string>{event}));
    }
    // A refused login at the room server.
    m_Room->refuseLogin("scene_full");
    EXPECT_EQ(Enter(), (std::vector<std::string>{"RoomFull Lounge"}));
    EXPECT_TRUE(Deleted());
}

TEST_F(RoomLogin, AnEntryFeePaidInTheSecondCurrencyIsOfferedOnceOnly)
{
    worldtest::Room room;
    m_World.room(31, room);
    room.accessQx = 50;
    room.accessQz = 20;
    m_World.addRoom(room);
    // PayWith(0) presses PayQZButton, so the second price, 20, is offered and goes into the second
    // token request as "offerqz"; the first price, 50, is not sent.
    EXPECT_TRUE(Enter({PayWith(0)}).empty());
    EXPECT_EQ(m_Applet->m_Opened, (std::vector<std::string>{"login 0 50 20"}));
    const std::vector<nlohmann::json> bodies = TokenBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1].dump(), R"({"offerqz":20,"sceneid":31})");
    EXPECT_FALSE(Deleted());
    // The offers end with the job: a reconnect asks again.
    EXPECT_EQ(Thread().m_OfferFirst, 0);
    EXPECT_EQ(Thread().m_OfferSecond, 0);
    m_Session->Marshaler_Disconnect(1);
    ASSERT_EQ(Thread().ChatSceneLogin_Reconnect(), 1);
    // Drive takes no answers, unlike Enter, so they are queued by hand. m_Answered still stands at
    // 1 from the first window, so the cancel waits until the reconnect has opened the second.
    m_Answers = {kCancel};
    EXPECT_TRUE(Drive().empty());
    EXPECT_EQ(TokenBodies().back().dump(), R"({"sceneid":31})");
    EXPECT_EQ(m_Applet->m_Opened, (std::vector<std::string>{"login 0 50 20", "login 0 50 20"}));
    EXPECT_FALSE(Deleted()) << "a reconnect keeps the applet";
}

TEST_F(RoomLogin, TheAccessWarningComesFirst)
{
    const nlohmann::json reply = {
        {"error", true},
        {"msg", {{"reason", "join_fail_access_locked"}, {"scene_name", "Lounge"}, {"warn_access", 1}}}};
    ReplyToken(reply);
    // Button(0) accepts the warning, and the refusal in the same reply is reported after that.
    // Button(1) below declines: the job ends without a signal and the applet is deleted.
    EXPECT_EQ(Enter({Button(0)}), (std::vector<std::string>{"RoomLocked Lounge"}));
    EXPECT_EQ(m_Applet->m_Opened, (std::vector<std::string>{"warning"}));
    NewApplet();
    EXPECT_TRUE(Enter({Button(1)}).empty());
    EXPECT_EQ(m_Applet->m_Opened, (std::vector<std::string>{"warning"}));
    EXPECT_TRUE(Deleted());
    // Accepted without an error: the room is entered.
    NewApplet();
    worldtest::Room room;
    m_World.room(31, room);
    room.warnAccess = true;
    m_World.addRoom(room);
    // Takes the scripted refusal away, so that the presence server answers from the world again,
    // where room 31 now asks for the warning but lets the user in.
    m_Presence2->apiScript("scene_get_token", nullptr);
    EXPECT_TRUE(Enter({Button(0)}).empty());
    EXPECT_TRUE(BoxRemoved());
    EXPECT_FALSE(Deleted());
}

TEST_F(RoomLogin, ACancelledTypingEndsTheWaitAtOnce)
{
    m_World.addRoom(
        [&]
        {
            worldtest::Room room;
            m_World.room(31, room);
            room.password = kPassword;
            return room;
        }());
    // No time passes: the window's cancel after its hide ends the wait, not the time-out.
    EXPECT_TRUE(Enter({kCancelTyping}).empty());
    EXPECT_EQ(m_Applet->m_Opened, (std::vector<std::string>{"login 1 0 0"}));
    // Without a password there is no second token request.
    EXPECT_EQ(TokenBodies().size(), 1u);
    EXPECT_TRUE(Deleted());
}

TEST_F(RoomLogin, MissingRepliesEndTheJobWhenTheirTimeIsUp)
{
    // The rows depend on their order. Each prepare lifts the hold of the row before it and blocks
    // the next step of the login, so the job gets one step further each time.
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        std::function<Trigger()> trigger;
        std::vector<std::string> fired;
        const char* log;
    } cases[] = {
        {"no token reply",
         [&] { m_Presence2->withhold("api scene_get_token"); },
         [&] {
             // Recorded calls add up over the test, so "at least one" shows that the job is
             // waiting just because this row comes first. The clock then jumps 10.5 seconds, past
             // the limit of this wait.
             return Trigger{[&] { return m_Presence2->apiCalls().size() >= 1; }, 10.5};
         },
         {},
         nullptr},
        {"nothing from the room server",
         [&]
         {
             m_Presence2->withhold("api scene_get_token", 0);
             m_World.setRoomServer(31, "nowhere");
         },
         [&] { return AtAddress("nowhere", 30.5); },
         {"RoomError"},
         "thread timed out (CMD_CONNECTED, CMD_CONNECT_FAILED, CMD_HELLO)"},
        {"no greeting",
         [&]
         {
             m_World.setRoomServer(31, m_Room->address());
             prototest::ProtocolTestServer::Greeting greeting;
             greeting.send = false;
             m_Room->setGreeting(greeting);
         },
         [&] {
             // A server that sends no greeting leaves no line to wait for, so the clock moves half
             // a second on each pump while the connection stands, until the job gives up and
             // disconnects.
             return Trigger{[&] { return m_Session->Marshaler_IsConnected() != 0; }, 0.5, true};
         },
         {},
         nullptr},
        {"no time reply",
         [&]
         {
             m_Room->setGreeting({});
             m_Room->withhold("time");
         },
         [&] { return After("time", 1, 10.5); },
         {},
         nullptr},
        {"no login reply",
         [&]
         {
             m_Room->withhold("time", 0);
             m_Room->withhold("auths3");
         },
         [&] { return After("auths3", 1, 10.5); },
         {},
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.prepare();
        m_Log.m_Lines.clear();
        m_UiLog.m_Fired.clear();
        EXPECT_TRUE(Enter({}, {c.trigger()}).empty());
        std::vector<std::string> fired;
        for (const auto& f : m_UiLog.m_Fired) fired.push_back(f.name);
        // Running out of time while connecting raises RoomError; the other waits end without any
        // event.
        EXPECT_EQ(fired, c.fired);
        if (c.log)
        {
            EXPECT_TRUE(m_Log.Has(c.log));
        }
        EXPECT_TRUE(Deleted());
        EXPECT_FALSE(m_Session->Marshaler_IsConnected());
        NewApplet();
    }
}

TEST_F(RoomLogin, AReconnectFailsSilentlyAndKeepsTheApplet)
{
    EXPECT_TRUE(Enter().empty());
    ASSERT_FALSE(Deleted());
    m_Session->Marshaler_Disconnect(1);
    m_World.setRoomServer(31, "nowhere");
    m_UiLog.m_Fired.clear();
    ASSERT_EQ(Thread().ChatSceneLogin_Reconnect(), 1);
    EXPECT_EQ(Thread().ChatSceneLogin_Reconnect(), 0) << "not while the job runs";
    EXPECT_TRUE(Drive({AtAddress("nowhere", 30.5)}).empty());
    // The same unreachable address raises RoomError and deletes the applet on a first entry. On a
    // reconnect both must stay away, so that the user keeps the room on screen.
    EXPECT_TRUE(m_UiLog.m_Fired.empty());
    EXPECT_FALSE(Deleted());
    EXPECT_FALSE(m_Session->Marshaler_IsConnected());
}

TEST_F(RoomLogin, AGreetingWithoutTimeLeavesTheClockUnanchored)
{
    prototest::ProtocolTestServer::Greeting greeting;
    greeting.sendT = false;
    m_Room->setGreeting(greeting);
    EXPECT_TRUE(Enter().empty());
    const std::vector<prototest::ClientLine> lines = m_Room->lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].command, "time");
    // Without a server time in the greeting the first time request carries INT64_MAX in place of a
    // clock value, and the entry still goes through.
    EXPECT_EQ(lines[0].args, (std::vector<std::string>{std::to_string(INT64_MAX)}));
    EXPECT_FALSE(Deleted());
}

TEST_F(RoomLogin, AHeldSeatIsLockedAgainOrTheAvatarGoesToADoor)
{
    // Kept: the remembered lock, then the last behaviour.
    m_Session->ChatSceneController_LockSlot(W("i.40.1"));
    // Both calls come before the connection exists, so the session has to remember them. After the
    // login it sends the lock first, then the behaviour as "beha 0 7", and the history request
    // follows.
    m_Session->ChatSceneController_SendBehavior({7, 0}, W("|1,0,UserWalk"));
    EXPECT_TRUE(Enter().empty());
    EXPECT_EQ(RoomLines(),
              (std::vector<std::string>{"time", "time", "time", "type 0 1", "auths3", "locu i.40.1",
                                        "beha 0 7 |1,0,UserWalk", "api", "cache all 0"}));
    EXPECT_TRUE(m_Applet->m_DoorPlacements.empty());

    // Lost: the reply names another user; the applet chooses a door and places the avatar.
    NewApplet();
    // A new server starts with an empty record, so the "beha" count at the end covers this entry
    // alone. Its address has to be given to the world again for the token reply.
    m_Room = std::make_unique<roomtest::RoomTestServer>(std::string(ANW_GetDefaultMessageKey()), m_World, 31);
    m_World.setRoomServer(31, m_Room->address());
    // The reply names user 8 while the own user is 7, so the seat counts as lost and the
    // remembered behaviour must not be sent.
    m_Room->script("locu", {"locu name=i.40.1 uid=8"});
    m_Session->ChatSceneController_LockSlot(W("i.40.1"));
    m_Session->ChatSceneController_SendBehavior({7, 0}, W("|1,0,UserWalk"));
    // An answer of 1 makes the job go on to place the avatar. The test applet leaves the position
    // text untouched, so the avatar placement gets the same empty text.
    m_Applet->m_DoorPlacementAnswer = 1;
    EXPECT_TRUE(Enter().empty());
    ASSERT_EQ(m_Applet->m_DoorPlacements.size(), 1u);
    EXPECT_EQ(Narrow(m_Applet->m_DoorPlacements[0].door), "");
    EXPECT_EQ(m_Applet->m_DoorPlacements[0].number, 2.0f);
    EXPECT_EQ(m_Applet->m_AvatarPlacements, (std::vector<ChatText>{ChatText()}));
    EXPECT_EQ(m_Room->count("beha"), 0u);
}

TEST_F(RoomLogin, HostileTokenRepliesAreReadSafely)
{
    // A room id as text, negative prices and an address without ':'.
    ReplyToken({{"error", true},
                {"msg",
                 {{"reason", "join_fail_access_payment_wrong"},
                  {"scene_id", "31"},
                  {"access_qx", -5},
                  {"access_qz", -9223372036854775807LL},
                  {"server_ip", "nocolon"}}}});
    EXPECT_TRUE(Enter({kCancel}).empty());
    // Both negative prices are shown as 0, and the id given as text is not taken as a number:
    // roomId, set to 31 by Enter, ends up 0.
    EXPECT_EQ(m_Applet->m_Opened, (std::vector<std::string>{"login 0 0 0"}));
    EXPECT_EQ(m_Applet->m_Entry.roomId, 0);
    NewApplet();
    ReplyToken({{"error", false}, {"msg", {{"scene_id", 31}, {"token", "x"}, {"server_ip", "nocolon"}}}});
    m_UiLog.m_Fired.clear();
    // An address without a colon is logged, but the job still goes into its connect wait, so the
    // clock has to pass that limit before RoomError comes.
    EXPECT_TRUE(Enter({}, {AtAddress("nocolon", 30.5)}).empty());
    ASSERT_EQ(m_UiLog.m_Fired.size(), 1u);
    EXPECT_EQ(m_UiLog.m_Fired[0].name, "RoomError");
    EXPECT_TRUE(m_Log.Has("could not find delimiter"));
    // Not JSON, no "msg", "msg" not an object.
    for (const char* body : {"[1,2]", R"({"error":false})", R"({"error":0,"msg":"x"})"})
    {
        SCOPED_TRACE(body);
        NewApplet();
        const std::string text = body;
        // All three texts parse as JSON; what they lack is the expected shape. The script runs
        // later, during Enter, and holds its own copy of the text.
        m_Presence2->apiScript("scene_get_token",
                               [text](const prototest::ApiCall&) { return nlohmann::json::parse(text); });
        EXPECT_TRUE(Enter().empty());
        EXPECT_TRUE(Deleted());
    }
}

TEST_F(RoomLogin, TheConnectionsSceneAddressOverridesTheTokenReply)
{
    m_World.setRoomServer(31, "nowhere:1");
    DAB_Node* connections = Factory()->Node_Create(u"dab_node", u"connections", 0);
    DAB_Node* local = Factory()->Node_Create(u"dab_node", u"local", 0);
    auto* address = static_cast<DAB_String*>(Factory()->Node_Create(u"dab_string", u"sceneaddress", 1));
    auto* port = static_cast<DAB_String*>(Factory()->Node_Create(u"dab_string", u"sceneport", 1));
    address->String_SetValue(u"127.0.0.1", 0);
    port->String_SetValue(W(std::to_string(m_Room->port())), 0);
    local->Node_ChildAttach(address);
    local->Node_ChildAttach(port);
    connections->Node_ChildAttach(local);
    m_Presence->Node_ChildAttach(connections);
    // The name picks the child of "connections" whose sceneaddress and sceneport are used, here
    // the node "local" with the real server's port.
    m_Presence->m_ConnectionName = W("local");
    EXPECT_TRUE(Enter().empty());
    // The override applies to the connect alone: the entry keeps the address from the token reply,
    // while the login on the real room server shows where the job went.
    EXPECT_EQ(Narrow(m_Applet->m_Entry.serverAddress), "nowhere:1");
    EXPECT_EQ(m_Room->userOf(1), 7);
    EXPECT_TRUE(BoxRemoved());
    EXPECT_FALSE(Deleted());
}

TEST_F(RoomLogin, AReconnectAfterAGreetingThatNeverCameConnectsAgain)
{
    EXPECT_TRUE(Enter().empty());
    m_Session->Marshaler_Disconnect(1);
    prototest::ProtocolTestServer::Greeting silent;
    silent.send = false;
    m_Room->setGreeting(silent);
    ASSERT_EQ(Thread().ChatSceneLogin_Reconnect(), 1);
    EXPECT_TRUE(Drive({{[&] { return m_Session->Marshaler_IsConnected() != 0; }, 0.5, true}}).empty());
    EXPECT_FALSE(Deleted());
    // The failed try must leave the connecting state, as the next reconnect has to start from an
    // idle session.
    EXPECT_EQ(m_Session->ChatSceneController_IsConnecting(), 0);
    m_Room->setGreeting({});
    ASSERT_EQ(Thread().ChatSceneLogin_Reconnect(), 1);
    EXPECT_TRUE(Drive().empty());
    // Connections are counted from one: the entry was the first, the try without a greeting the
    // second, and this one is the third.
    EXPECT_EQ(m_Room->userOf(3), 7);
    EXPECT_TRUE(m_Session->Marshaler_IsConnected());
}

TEST_F(RoomLogin, TheRoomAppletIsMadeFromItsTemplateAndStopsItsSessionWhenDeleted)
{
    SGX_Applet* made = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"32");
    ASSERT_TRUE(RTTI_IsKindOf(made, SGX_ChatScene::GetStaticClass()));
    auto* applet = static_cast<SGX_ChatScene*>(made);
    EXPECT_EQ(applet->Applet_GetType(), 4);
    applet->ChatScene_AttachRoomSession();
    SGD_ChatSceneController* session = applet->ChatScene_GetRoomSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->Node_GetParent(), applet);
    EXPECT_EQ(Narrow(session->Node_GetName()), "controller");
    // Attaching again must keep the existing session, since a second one would leave the first
    // connected beside it.
    applet->ChatScene_AttachRoomSession();
    EXPECT_EQ(applet->ChatScene_GetRoomSession(), session) << "one session";
    session->Marshaler_Connect(W("127.0.0.1"), W(std::to_string(m_Room->port())), 0);
    // Waits for a real connection at the server, so that the delete has something to end. No Pump
    // or Frame runs between the delete and the checks: the delete itself must disconnect the
    // session and set its room id back to -1.
    ASSERT_TRUE(m_Room->waitForClients(1));
    m_Applets->AppletController_AppletDelete(applet);
    EXPECT_FALSE(session->Marshaler_IsConnected());
    EXPECT_EQ(session->ChatSceneController_GetInteger(u"sceneid"), -1);
}
