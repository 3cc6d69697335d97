// The room applet's input commands over loopback: chat lines, shouts, smileys and typing notices at
// the room test server, whisper mode with its fading, the argument numbers, the item filters, the
// name completion, the pick-all box and the edit commands.
#include "applets/room/room_applet_world.h"

#include "applets/sgx_animation_interface.h"
#include "asset/kinds/sga_smiley.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_message.h"
#include "platform/os_global_events.h"
#include "presence/sgd_user.h"
#include "presence/sgp_animation_list.h"
#include "runtime/int_show_hide.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_item_embeds.h"
#include "platform/os_input_message.h"
#include "support/room_editing_stand_in.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/usi_node_edit.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace roomapplet;

namespace
{
using RoomText = SGX_ChatScene::Text;

// An applet stand-in for the interface controller: the room's own avatar behind an animation
// interface.
class RoomInputAnimations : public DAB_Node, public SGI_AnimationSource
{
    RTTI_DECLARE_CLASS_INLINE(RoomInputAnimations, "RoomInputAnimations", DAB_Node)

public:
    // Binds the avatar anew on every request, so a test may set m_Avatar at any time before the
    // controller asks, and can read from m_Interface afterwards whether it was asked at all.
    RTTI_Node* Applet_GetAnimationInterface() override
    {
        m_Interface.AnimationInterface_SetVisual(m_Avatar);
        return &m_Interface;
    }
    SGX_AnimationInterface m_Interface;
    // Not owned. While it is null, a request binds the interface to no visual.
    SGS_Visual* m_Avatar = nullptr;
};

// One chat line as the room server received it: the receiver and the JSON text of the message.
struct RoomSent
{
    // 0 is the whole room and a positive value the whispered user's id. -1 is left for a body that
    // carries no "toid", so a missing field is not mistaken for a line to the room.
    int64_t toid = -1;
    std::string data;
};

// The login fixture with a furnished, populated room already entered. Tests issue commands through
// Input() and then look at the server side with Said(), at the sounds with Refused() or at the
// watched events with Events().
class RoomAppletInput : public RoomAppletLogin
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only leaves that function. The wrapper ends this one
        // as well, so nothing below runs on a half-built login.
        ASSERT_NO_FATAL_FAILURE(RoomAppletLogin::SetUp());
        // User 7 is the one logged in, see OwnAvatar(), so 103 is an own item, while owner 9 makes
        // an item foreign.
        worldtest::Item own;
        own.id = 103;
        own.owner = 7;
        // A "de" of 1 marks decoration. 104 is foreign decoration and 105 own decoration that is
        // also a floor, which lets the filter test tell the three properties apart.
        worldtest::Item deco;
        deco.id = 104;
        deco.owner = 9;
        deco.de = 1;
        worldtest::Item decoFloor;
        decoFloor.id = 105;
        decoFloor.owner = 7;
        decoFloor.kind = "floor";
        decoFloor.de = 1;
        // Items and users are put into the room before Enter(), so they are there when the client
        // comes in.
        for (const worldtest::Item& item : {own, deco, decoFloor}) m_Room->userPuts(item);
        // Both names begin with "an" in different case, and one is the beginning of the other; the
        // name completion test builds on that.
        for (const auto& [id, name] : {std::pair<int32_t, const char*>{18, "anna"}, {19, "Annabel"}})
        {
            worldtest::User user;
            user.id = id;
            user.name = name;
            m_Room->userEnters(user);
        }
        EXPECT_TRUE(Enter().empty());
        // Synchronisation alone is not enough. The five items are the three above and the room's
        // 101 and 102, and user 19, the last to enter, must have both its data and its avatar,
        // because the tests use them without waiting again.
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                Pump();
                return (m_Step->ChatScene_GetFlags() & SGX_ChatScene::CS_SYNCHRONISED) &&
                       m_Step->ChatScene_GetItemsAnnounced() >= 5 &&
                       m_Session->ChatSceneController_GetUser(19) &&
                       m_WindowScene->FindMember<SGS_User>(MOS_StringTemp(u"19"));
            }));
        // Checked once here because tests go on to use the overlay directly.
        ASSERT_NE(m_Step->ChatScene_GetOverlay(), nullptr);
        // The sounds share one trace with the whisper and replace events, so Refused() and
        // Events() both read from it.
        m_Trace.Watch(OS_GlobalEvents::GetInstance()->RequestSound, OS_GlobalEvents::GetInstance(), "sound");
        m_Trace.Watch(m_Step->WhisperModeStart, m_Step, "whisper start");
        m_Trace.Watch(m_Step->WhisperModeEnd, m_Step, "whisper end");
        m_Trace.Watch(m_Step->ReplaceInputText, m_Step, "replace");
        // Empties the trace and the interface log of what the login produced, so each test sees
        // its own events only.
        Events();
        m_UiLog.InterfaceEventLog_Take();
    }
    void TearDown() override
    {
        // m_Assets is set only by SelectSmileyPack(), so tests without a pack skip this block.
        if (m_Assets)
        {
            // The references are dropped from the outside in: first the controller's hold on
            // m_Pack, then the pack's hold on its data. Only then is the data deleted, so no
            // reference is left pointing at it.
            m_Assets->m_SelectedSmileyPack.Reference_Assign(nullptr);
            m_Pack.m_LoadData.Reference_Assign(nullptr);
            delete m_PackData;
            SGA_GetAssetServices().assetController = nullptr;
        }
        // Comes last because the asset controller used above was found in the tree under Root().
        RoomAppletLogin::TearDown();
    }
    void Input(const char16_t* name, const RoomText& argument)
    {
        // Calls the handler directly, without a menu. Local effects can be checked right after the
        // call, but what goes to the server must be read through Said().
        m_Step->ChatScene_HandleInput(SGS_MenuCommand_FromName(MOS_StringTemp(name)), argument);
    }
    // The chat lines the room server got since the last call: a marker line is sent to the room
    // and waited for, so that a line that was not sent is known to be missing.
    std::vector<RoomSent> Said()
    {
        // The marker goes through the session and not through Input(), so the smiley wait, whisper
        // mode and slash commands have no hold on it. The method relies on lines arriving in the
        // order they were sent.
        m_Session->ChatSceneController_SendChatMessage(
            SGC_ChatMessage_MakeData(RoomText(u"t"), RoomText(u"-mark-")));
        std::vector<RoomSent> out;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                Pump();
                // Each poll scans again from m_Seen. Without the clear, lines that came in before
                // the marker would be collected once per poll.
                out.clear();
                const std::vector<std::string> lines = m_Room->messages();
                for (size_t i = m_Seen; i < lines.size(); ++i)
                {
                    const std::vector<std::string> words = prototest::Words(lines[i]);
                    // A chat line reads "api", one further word, "chat_scene_send" and then the
                    // quoted JSON body. Everything else the server logged, such as "pick 103", is
                    // passed over.
                    if (words.size() < 4 || words[0] != "api" || words[2] != "chat_scene_send") continue;
                    const nlohmann::json body =
                        nlohmann::json::parse(prototest::Unquote(words[3]), nullptr, false);
                    RoomSent sent{body.value("toid", int64_t(-1)), body.value("data", std::string())};
                    // Compared as exact text, so it depends on how the message data is serialised.
                    // If that changed, every Said() would wait in vain.
                    if (sent.data == R"({"t":"-mark-"})")
                    {
                        // The next call starts behind this marker, so a line is reported once
                        // only.
                        m_Seen = lines.size();
                        return true;
                    }
                    out.push_back(sent);
                }
                return false;
            }));
        return out;
    }
    // The pack "P" of four smileys; ":)" and ":-)" name the fourth.
    void SelectSmileyPack(std::vector<const char16_t*> triggers = {u"a", u"b", u"c", u":) :-)"})
    {
        // Stays null if the node is missing, in which case TearDown() has nothing to undo.
        m_Assets = Root()->FindNode<SGA_AssetController>(u"asset.assetcontroller");
        ASSERT_NE(m_Assets, nullptr);
        // The services are global and outlive the test, which is why TearDown() sets this back to
        // null.
        SGA_GetAssetServices().assetController = m_Assets;
        // The name is the first part of what a smiley sends: the fourth entry of this pack goes
        // out as "P 3", counted from zero.
        m_Pack.m_RequestedName = RoomText(u"P");
        m_PackData = new SGA_Smiley::Data(RoomText(u"en"));
        for (const char16_t* words : triggers)
        {
            m_PackData->m_Smileys.push_back(std::make_unique<SGA_Smiley::Data::SmileyEntry>());
            // One entry can hold several trigger words separated by blanks, so ":) :-)" gives two
            // ways to type the same smiley.
            m_PackData->m_Smileys.back()->m_Triggers = RoomText(words);
        }
        m_Pack.m_LoadData.Reference_Assign(m_PackData);
        // Selected last, when the pack already has its name and its data.
        m_Assets->m_SelectedSmileyPack.Reference_Assign(&m_Pack);
    }
    // The scene's time (seconds since its clock started) set to the value.
    void StepTo(float seconds)
    {
        // The clock's start cannot be read, so it is derived from a far probe step. If the scene
        // then reports 99960, the start is 100000 - 99960 = 40, and StepTo(10) steps to 50. Floats
        // of this size lie 1/128 apart, so the result can be off by about a hundredth of a second;
        // the tests keep a tenth away from their limits.
        const float probe = 100000.0f;
        m_WindowScene->Scene_Step(0, ++m_Beat, 30, probe);
        const float start = probe - m_WindowScene->Scene_GetTime();
        // The second step needs a beat of its own, and both of its phases, 0 and 1, share it.
        ++m_Beat;
        m_WindowScene->Scene_Step(0, m_Beat, 30, start + seconds);
        m_WindowScene->Scene_Step(1, m_Beat, 30, start + seconds);
    }
    SGS_Visual* Visual(const char16_t* name)
    {
        // Items are scene members named by their id, such as "101". The result can be null, and
        // only states() in the filter test allows for that.
        return m_WindowScene->FindMember<SGS_Visual>(MOS_StringTemp(name));
    }
    SGS_User* Avatar(const char16_t* name)
    {
        return m_WindowScene->FindMember<SGS_User>(MOS_StringTemp(name));
    }
    // The show or hide that waits for the visual's first drawing: 'S', 'H', or '.' for none.
    static char Shown(SGS_Visual* visual)
    {
        // If both flags were set, the show would win.
        const uint32_t flags = visual->Visual_GetFlags();
        return (flags & SGS_Visual::VF_SHOW_PENDING)   ? 'S'
               : (flags & SGS_Visual::VF_HIDE_PENDING) ? 'H'
                                                       : '.';
    }
    // The NotAllowed sounds since the last call.
    int32_t Refused()
    {
        // Takes the whole trace, so other events recorded up to now are lost. A test that needs
        // both must take the trace once and look through it itself.
        const std::vector<std::string> lines = m_Trace.Take();
        return int32_t(std::count(lines.begin(), lines.end(), "sound NotAllowed"));
    }
    // The trace without the sounds.
    std::vector<std::string> Events()
    {
        std::vector<std::string> out;
        // The counterpart of Refused(): this drops the sounds recorded up to now.
        for (const std::string& line : m_Trace.Take())
            if (line.rfind("sound ", 0) != 0) out.push_back(line);
        return out;
    }
    SGS_User* OwnAvatar()
    {
        // Made only when the scene has no own avatar yet, so repeated calls give the same one.
        if (!m_Step->ChatScene_GetOwnAvatar()) m_Step->ChatScene_CreateUser(7, RoomText(u"2.5,2.5,0.0,0.0"));
        return m_Step->ChatScene_GetOwnAvatar();
    }

    // Index into the server's message list of the first line that Said() has not looked at.
    size_t m_Seen = 0;
    SGA_AssetController* m_Assets = nullptr;
    SGA_Smiley m_Pack;
    // Owned by the fixture although m_Pack refers to it; TearDown() deletes it.
    SGA_Smiley::Data* m_PackData = nullptr;
};
} // namespace

TEST_F(RoomAppletInput, CommandsWaitForTheSynchronisedRoomAndMatchTheirNamesExactly)
{
    // The flag is taken away by hand, as SetUp() has already waited for it.
    m_Step->ChatScene_SetFlags(m_Step->ChatScene_GetFlags() & ~uint32_t(SGX_ChatScene::CS_SYNCHRONISED));
    for (const char16_t* name : {u"TalkMessage", u"ShoutMessage", u"ShowDecoItems", u"PickOwnItems"})
        Input(name, RoomText(u"hello"));
    // One of each warning per command: chat and item commands are held back by the same check.
    EXPECT_EQ(Logged("WARN", "scene sync not completed!"), 4);
    EXPECT_EQ(Logged("WARN", "SGX_ChatScene::ChatScene_HandleInput"), 4);
    // Decoration is shown at the start and ShowDecoItems would have switched it off, so the flag
    // still being set proves the command did nothing.
    EXPECT_NE(m_Step->ChatScene_GetFlags() & SGX_ChatScene::CS_DECO_SHOWN, 0u);
    EXPECT_EQ(m_Step->ChatScene_GetPickAllBox(), nullptr);
    m_Step->ChatScene_SetFlags(m_Step->ChatScene_GetFlags() | SGX_ChatScene::CS_SYNCHRONISED);
    for (const char16_t* name : {u"talkmessage", u"TALKMESSAGE", u"TalkMessage ", u"Talk", u"Unknown", u""})
        Input(name, RoomText(u"hello"));
    // With the flag back, these names fail only because of letter case, a trailing blank or
    // missing letters.
    EXPECT_TRUE(Said().empty());
    EXPECT_TRUE(m_UiLog.InterfaceEventLog_Take().empty());
}

TEST_F(RoomAppletInput, TypedLinesReachTheRoomAsTheirChatData)
{
    SGS_User* own = OwnAvatar();
    ASSERT_NE(own, nullptr);
    struct Case
    {
        const char16_t* name;
        const char16_t* line;
        std::vector<std::string> data; // what reaches the room, in order
    };
    // A shout raises ASCII letters only, so the accented ones stay as typed. An empty line is
    // dropped, but blanks count as text. "/stop" is a command in any letter case only when it is
    // the whole line; with more behind it, or as an unknown word like "/zzz", the line is sent as
    // it stands.
    const std::vector<Case> cases = {
        {u"TalkMessage", u"hello", {R"({"t":"hello"})"}},
        {u"ShoutMessage",
         u"h\u00e9llo w\u00f6rld 1!",
         {R"({"t":"H\u00e9LLO W\u00f6RLD 1!","td":{"shout":true}})"}},
        {u"TalkMessage", u"", {}},
        {u"ShoutMessage", u"", {}},
        {u"TalkMessage", u"   ", {R"({"t":"   "})"}},
        {u"TalkMessage", u"/stop", {}},
        {u"TalkMessage", u"/STOP", {}},
        {u"ShoutMessage", u"/Stop", {}},
        {u"TalkMessage", u"/stop now", {R"({"t":"/stop now"})"}},
        {u"TalkMessage", u"/", {R"({"t":"/"})"}},
        {u"TalkMessage", u"/ hi", {R"({"t":"/ hi"})"}},
        {u"TalkMessage", u"/zzz", {R"({"t":"/zzz"})"}},
        {u"StartDiscussion", u"topic", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(RoomText(c.line)));
        Input(c.name, RoomText(c.line));
        std::vector<std::string> data;
        for (const RoomSent& sent : Said())
        {
            EXPECT_EQ(sent.toid, 0);
            // Parsed and written out again on both sides, so that key order and the choice of
            // escapes do not matter.
            data.push_back(nlohmann::json::parse(sent.data).dump());
        }
        std::vector<std::string> expected;
        for (const std::string& text : c.data) expected.push_back(nlohmann::json::parse(text).dump());
        EXPECT_EQ(data, expected);
    }
    // StartDiscussion sends no chat line but a message of its own. The Said() call of the last row
    // has already waited until it arrived.
    EXPECT_EQ(m_Room->count("disc"), 1u);
}

TEST_F(RoomAppletInput, AHostileLineReachesTheRoomAsOneJsonTextOfTheSameUnits)
{
    // Each piece mixes quotes, backslashes, a tab, a two-byte letter and a character made of two
    // UTF-16 units, repeated until the line has at least 100000 units.
    std::u16string line;
    while (line.size() < 100000) line += u"\"q\" \\b\\ \t\u00e4\U0001F600";
    // A zero unit in the middle, with text behind it: code that took it for the end of the string
    // would lose "end".
    line += u'\0';
    line += u"end";
    // The length is passed along because the line contains a zero unit.
    Input(u"TalkMessage", RoomText(MOS_StringTemp(line.data(), int32_t(line.size()))));
    const std::vector<RoomSent> sent = Said();
    ASSERT_EQ(sent.size(), 1u);
    const nlohmann::json data = nlohmann::json::parse(sent[0].data, nullptr, false);
    ASSERT_TRUE(data.is_object());
    std::string expected;
    for (size_t i = 0; i < line.size(); ++i)
    {
        uint32_t c = line[i];
        // Joins a surrogate pair and steps over its second half. For D83D DE00 this is 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. The line holds whole pairs only, so reading the next
        // unit stays inside it.
        if (c >= 0xD800 && c < 0xDC00) c = 0x10000 + ((c - 0xD800) << 10) + (line[++i] - 0xDC00);
        // The expected UTF-8 is built by hand, independent of the conversion under test. U+00E4
        // gives C3 A4 and U+1F600 gives F0 9F 98 80.
        if (c < 0x80)
            expected += char(c);
        else if (c < 0x800)
            expected += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            expected += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        else
            expected += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)),
                         char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    }
    // A plain comparison rather than EXPECT_EQ, which would print both huge strings on failure.
    EXPECT_TRUE(data.value("t", std::string()) == expected);
    EXPECT_EQ(data.size(), 1u);
}

TEST_F(RoomAppletInput, ASmileyWordGoesOnceEveryThreeSecondsOfSceneTime)
{
    SelectSmileyPack();
    // No smiley has been sent yet, but the wait also counts from the start of the scene's clock,
    // so 2.0 is too early.
    StepTo(2.0f);
    Input(u"TalkMessage", RoomText(u":)"));
    EXPECT_TRUE(Said().empty()) << "the first three seconds";
    EXPECT_EQ(Refused(), 1);
    StepTo(10.0f);
    Input(u"TalkMessage", RoomText(u":-)"));
    std::vector<RoomSent> sent = Said();
    ASSERT_EQ(sent.size(), 1u);
    // Both trigger words belong to the entry with index 3, so ":-)" sends the same as ":)" does
    // below.
    EXPECT_EQ(sent[0].data, R"({"smiley":"P 3"})");
    // 2.9 seconds after the smiley sent at 10.0, just inside the wait.
    StepTo(12.9f);
    Input(u"TalkMessage", RoomText(u":)"));
    EXPECT_TRUE(Said().empty());
    EXPECT_EQ(Refused(), 1);
    // A word with a blank and a shout are text; the time rule holds for smileys only.
    Input(u"TalkMessage", RoomText(u":) hi"));
    Input(u"ShoutMessage", RoomText(u":)"));
    sent = Said();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].data, "{\"t\":\":) hi\"}");
    EXPECT_EQ(nlohmann::json::parse(sent[1].data),
              nlohmann::json::parse("{\"t\":\":)\",\"td\":{\"shout\":true}}"));
    // 3.1 seconds after the last smiley that was sent. It goes through, so neither the refused try
    // at 12.9 nor the text lines in between started the wait again.
    StepTo(13.1f);
    Input(u"TalkMessage", RoomText(u":)"));
    sent = Said();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, R"({"smiley":"P 3"})");
}

TEST_F(RoomAppletInput, APackWithoutTriggerWordsLeavesEveryLineText)
{
    SelectSmileyPack({u"", u""});
    // Late enough for a smiley to be allowed, so the line stays text because of the triggers and
    // not because of the wait.
    StepTo(10.0f);
    Input(u"TalkMessage", RoomText(u"a"));
    const std::vector<RoomSent> sent = Said();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, R"({"t":"a"})");
}

TEST_F(RoomAppletInput, WhisperModeSendsToThePartnerAndFadesEverythingElse)
{
    SGS_User* own = OwnAvatar();
    ASSERT_NE(own, nullptr);
    SelectSmileyPack();
    // Past the first three seconds, so that the ":)" typed further down is not refused.
    StepTo(10.0f);
    // Unknown to the room, and known without avatar: refused, the mode stays off.
    m_Step->ChatScene_WhisperModeStart(44);
    EXPECT_EQ(Logged("WARN", "user data not found"), 1);
    // User 20 gets data in the session but no avatar in the scene, which leads to the second of
    // the two refusals.
    DAB_Node* stranger = Factory()->Node_Create(u"SGD_User", u"20", 0);
    ASSERT_TRUE(RTTI_IsKindOf(stranger, SGD_User::GetStaticClass()));
    static_cast<SGD_User*>(stranger)->m_UserId = 20;
    m_Session->ChatSceneController_GetUsers()->Node_ChildAttach(stranger);
    ASSERT_NE(m_Session->ChatSceneController_GetUser(20), nullptr);
    m_Step->ChatScene_WhisperModeStart(20);
    EXPECT_EQ(Logged("WARN", "user not found"), 1);
    EXPECT_EQ(m_Step->ChatScene_GetWhisperPartner(), 0);
    EXPECT_TRUE(Events().empty()) << "no start, and no end outside whisper mode";
    SGS_Visual* anna = Avatar(u"18");
    ASSERT_NE(anna, nullptr);

    m_Step->ChatScene_WhisperModeStart(18);
    EXPECT_EQ(m_Step->ChatScene_GetWhisperPartner(), 18);
    EXPECT_EQ(Events(), (std::vector<std::string>{"whisper start anna"}));
    // The two who are talking stay clear; other avatars and items such as 101 fade.
    EXPECT_EQ(anna->Visual_IsFaded(), 0);
    EXPECT_EQ(own->Visual_IsFaded(), 0);
    EXPECT_EQ(Avatar(u"19")->Visual_IsFaded(), 1);
    EXPECT_EQ(Visual(u"101")->Visual_IsFaded(), 1);

    Input(u"TalkMessage", RoomText(u"psst"));
    Input(u"ShoutMessage", RoomText(u"hey"));
    Input(u"SendSmiley", RoomText(u"P 1"));
    Input(u"TypingNotification", RoomText());
    Input(u"TalkMessage", RoomText(u":)"));
    std::vector<RoomSent> sent = Said();
    ASSERT_EQ(sent.size(), 5u);
    // Everything goes to user 18 except the shout, which is meant for the room even in whisper
    // mode. The last row shows that a typed smiley word is whispered as well.
    const std::vector<std::pair<int64_t, std::string>> expected = {
        {18, R"({"t":"psst"})"},     {0, R"({"t":"HEY","td":{"shout":true}})"},
        {18, R"({"smiley":"P 1"})"}, {18, R"({"info":"typi","archive":false})"},
        {18, R"({"smiley":"P 3"})"},
    };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(sent[i].toid, expected[i].first) << i;
        EXPECT_EQ(nlohmann::json::parse(sent[i].data), nlohmann::json::parse(expected[i].second)) << i;
    }

    // The partner's user data gone while the mode is on: the line is lost, the typing notice goes
    // to the room.
    DAB_Node* users = m_Session->ChatSceneController_GetUsers();
    // The pointer is kept because detaching only takes the node out of the list; it is attached
    // again below.
    DAB_Node* data = m_Session->ChatSceneController_GetUser(18);
    users->Node_ChildDetach(data);
    Input(u"TalkMessage", RoomText(u"lost"));
    Input(u"TypingNotification", RoomText());
    // Just one warning for two commands: the typing notice does not report the missing data.
    EXPECT_EQ(Logged("WARN", "whispered user data not found"), 1);
    sent = Said();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].toid, 0);
    users->Node_ChildAttach(data);

    // Another user leaving keeps the mode; the partner leaving ends it once and clears the fading.
    const int32_t other = 19, partner = 18;
    // The handler is called directly with a record that points to the local ids, so they must live
    // through the call. User 19 goes first, while the mode is still on.
    m_Step->OnUserRemovedImplementation(EVS_RecordT<int32_t>{{}, {&other}});
    EXPECT_EQ(m_Step->ChatScene_GetWhisperPartner(), 18);
    m_Step->OnUserRemovedImplementation(EVS_RecordT<int32_t>{{}, {&partner}});
    EXPECT_EQ(m_Step->ChatScene_GetWhisperPartner(), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"whisper end"}));
    EXPECT_EQ(Visual(u"101")->Visual_IsFaded(), 0);
    // Ending a mode that is already off fires no second event.
    m_Step->ChatScene_WhisperModeEnd();
    EXPECT_TRUE(Events().empty());
}

TEST_F(RoomAppletInput, NumberArgumentsAreWholeSignedDecimals)
{
    SGP_AnimationList* list = m_Presence->FindNode<SGP_AnimationList>(u"animationlist");
    ASSERT_NE(list, nullptr);
    // Id and template id differ on purpose, so that the check below can tell which of them is
    // sent.
    list->AnimationList_UpdateAnimation(5, 50, RoomText(u"pair-hug"), RoomText(u"Hug"), 0, 1);
    SGS_ChatScene* overlay = m_Step->ChatScene_GetOverlay();
    // Outside whisper mode no pair animation goes.
    Input(u"SendPairAnim", RoomText(u"5"));
    EXPECT_TRUE(Said().empty());
    m_Step->ChatScene_WhisperModeStart(18);
    struct Case
    {
        const char16_t* argument;
        int32_t value;
    };
    // A sign and digits are accepted, and the whole text must fit. Blanks, an exponent or an empty
    // text give 0 instead of the part that could be read. 2147483648 is one past the largest
    // int32_t and gives 0, while -2147483648 is just within the range.
    const std::vector<Case> cases = {{u"5", 5},
                                     {u"+5", 5},
                                     {u"99999999999", 0},
                                     {u"-0", 0},
                                     {u"1e3", 0},
                                     {u" 5", 0},
                                     {u"", 0},
                                     {u"5 ", 0},
                                     {u"-7", -7},
                                     {u"2147483648", 0},
                                     {u"-2147483648", INT32_MIN}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(RoomText(c.argument)));
        Input(u"SendPairAnim", RoomText(c.argument));
        const std::vector<RoomSent> sent = Said();
        // Only 5 is in the animation list. The other values, 0 among them, name no animation and
        // send nothing.
        if (c.value == 5)
        {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].toid, 18);
            // The animation's id (5), not its template's (50).
            EXPECT_EQ(nlohmann::json::parse(sent[0].data), nlohmann::json::parse(R"({"pairanim":{"id":5}})"));
        }
        else
            EXPECT_TRUE(sent.empty());
        for (const char16_t* name : {u"SendCamera", u"SendFile"})
        {
            // Set to a value no row expects, so a result of 0 is known to have been written and
            // not left over.
            overlay->m_FileTargetUserId = 99;
            Input(name, RoomText(c.argument));
            EXPECT_EQ(overlay->m_FileTargetUserId, c.value);
            EXPECT_EQ(overlay->m_FileTargetSceneId, 31);
        }
    }
}

TEST_F(RoomAppletInput, FiltersShowAndHideItemsByOwnerAndDecoration)
{
    // 101 lamp and 102 floor of user 9, 103 own, 104 decoration of user 9, 105 own decoration floor.
    const auto states = [&]
    {
        // One letter per item from 101 to 105 as given by Shown(), with '-' for an item that has
        // no visual.
        std::string out;
        for (const char16_t* name : {u"101", u"102", u"103", u"104", u"105"})
        {
            SGS_Visual* visual = Visual(name);
            out += visual ? Shown(visual) : '-';
        }
        return out;
    };
    // The room is not drawn yet: what the commands ask waits for the first drawing. The floors
    // start hidden, the other items shown.
    for (const char16_t* name : {u"102", u"105"}) Visual(name)->Member_Hide(0.0f, 0.0f);
    ASSERT_EQ(states(), "SHSSH");
    // The rows build on each other: each starts from the state the one before it left, so moving
    // or removing a row changes what the later ones must expect.
    struct Case
    {
        const char16_t* name;
        const char16_t* argument;
        const char* states;
        bool decoShown;
    };
    // Floors (102, 105) are never touched by the owner filters; the decoration switch touches the
    // decoration items only (104, and the floor 105 with its flag).
    const std::vector<Case> cases = {
        {u"ShowOwnItems", u"", "HHSHH", true},        {u"ShowForeignItems", u"", "SHHSH", true},
        {u"ShowAllItems", u"", "SHSSH", true},        {u"ShowDecoItems", u"", "SHSHH", false},
        {u"ShowDecoItems", u"", "SHSSS", true},       {u"ShowDecoItems", u"FALSE", "SHSHH", false},
        {u"ShowDecoItems", u"FALSE", "SHSHH", false}, {u"ShowOwnItems", u"", "HHSHH", false},
        {u"ShowDecoItems", u"false", "HHSSS", true},  {u"ShowDecoItems", u"FALSE", "HHSHH", false},
        {u"ShowDecoItems", u"x", "HHSSS", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(RoomText(c.name)) + " " + Narrow(RoomText(c.argument)));
        Input(c.name, RoomText(c.argument));
        // From "SHSSH", ShowOwnItems hides 101 and 104 and keeps 103, giving "HHSHH". An empty
        // ShowDecoItems switches over, but "FALSE" hides even when repeated. "false" and "x" are
        // not taken for it and switch hidden decoration back on.
        EXPECT_EQ(states(), c.states);
        EXPECT_EQ((m_Step->ChatScene_GetFlags() & SGX_ChatScene::CS_DECO_SHOWN) != 0, c.decoShown);
    }

    // A child of "items" that is no item, and a kind of filter that does not exist.
    DAB_Node* stray = Factory()->Node_Create(u"DAB_Node", u"stray", 0);
    m_Session->ChatSceneController_GetItems()->Node_ChildAttach(stray);
    m_Step->ChatScene_FilterItems(3);
    EXPECT_EQ(Logged("WARN", "cast failed"), 1);
    EXPECT_EQ(Logged("WARN", "unhandled case"), 1);
    // Same as after the last row: neither the stray child nor the unknown kind moved an item.
    EXPECT_EQ(states(), "HHSSS");
}

TEST_F(RoomAppletInput, TheNameCompletionTakesTheFirstParticipantThatBeginsWithTheText)
{
    SGC_Chat* chat = m_Step->ChatScene_GetOverlay()->ChatScene_GetChat();
    ASSERT_NE(chat, nullptr);
    DAB_U64* participants = chat->FindNode<DAB_U64>(u"participants");
    // The chat may not have the list yet, so it is made here.
    if (!participants)
    {
        participants = static_cast<DAB_U64*>(Factory()->Node_Create(u"DAB_U64", u"participants", 0));
        chat->Node_ChildAttach(participants);
    }
    // Drops whatever the list already holds, because the test depends on the order of the ids.
    participants->Value_SetCount(0);
    for (uint64_t id : {44u, 18u, 19u}) chat->Chat_AddParticipant(id);
    // Gives 1 for a pulsing colour embed, and -1 when the embed is of another class, so that case
    // is not read as "not pulsing".
    const auto flashing = [&](const char16_t* name) -> int32_t
    {
        EMB_Embed* embed = EMB_CreateEmbed(Avatar(name)->Visual_GetEmbeds(0),
                                           EMB_Color::GetStaticClass()->Class_GetName(), 0);
        return RTTI_IsKindOf(embed, EMB_Color::GetStaticClass())
                   ? static_cast<EMB_Color*>(embed)->Color_IsPulsing()
                   : -1;
    };
    struct Case
    {
        const char16_t* typed;
        std::vector<std::string> events;
    };
    // 44 is not in the room; anna (18) is listed before Annabel (19).
    const std::vector<Case> cases = {
        {u"AN", {"replace AN anna"}},
        {u"annab", {"replace annab Annabel"}},
        {u"annabelle", {}},
        {u"x", {}},
        {u"\u00c4n", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(RoomText(c.typed)));
        Input(u"UserNameAutoComplete", RoomText(c.typed));
        // Case is ignored, so "AN" fits both names and the first listed wins. "annab" is too long
        // for anna and goes on to Annabel, "annabelle" is longer than either name, and an umlaut
        // does not count as its base letter.
        EXPECT_EQ(Events(), c.events);
    }
    // Each completed name's avatar flashes.
    EXPECT_EQ(flashing(u"18"), 1);
    EXPECT_EQ(flashing(u"19"), 1);
}

TEST_F(RoomAppletInput, ThePickAllBoxPicksUpTheOwnItemsOnlyWithItsFirstButton)
{
    // The world's scene stands for the root applet's.
    m_Step->m_OwnScene = false;
    Input(u"PickOwnItems", RoomText());
    SGS_MessageBox* first = m_Step->ChatScene_GetPickAllBox();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, m_WindowScene->FindMember<SGS_MessageBox>(MOS_StringTemp(u"pickallownitems")));
    EXPECT_EQ(first->MessageBox_GetObserver().MessageBoxObserver_GetType(), 26);
    // A second command garbages the first box and opens another.
    Input(u"PickOwnItems", RoomText());
    // Garbage is only marked at this point, not freed, so the old box can still be read and
    // compared.
    EXPECT_NE(first->m_Flags & DAB_Node::FLAG_GARBAGE, 0u);
    SGS_MessageBox* box = m_Step->ChatScene_GetPickAllBox();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box, first);

    // Another button closes the box only.
    box->Selected.Event_Fire(1);
    // Buttons count from zero, so 1 is the second one.
    EXPECT_EQ(m_Step->ChatScene_GetPickAllBox(), nullptr);
    EXPECT_NE(box->m_Flags & DAB_Node::FLAG_GARBAGE, 0u);

    // The first button picks up the own items also for role 2; the room server checks the rights.
    m_Presence->Presence_GetUser()->m_Acg = 2;
    Input(u"PickOwnItems", RoomText());
    box = m_Step->ChatScene_GetPickAllBox();
    ASSERT_NE(box, nullptr);
    box->Selected.Event_Fire(0);
    EXPECT_EQ(m_Step->ChatScene_GetPickAllBox(), nullptr);
    // Called for its waiting only: the marker is sent after the picks, so once it is back they
    // have all arrived.
    Said();
    std::vector<std::string> picks;
    for (const std::string& line : m_Room->messages())
        if (line.rfind("pick ", 0) == 0) picks.push_back(line);
    // Exactly one also shows that neither the replaced box nor the one closed with the other
    // button picked anything up.
    EXPECT_EQ(std::count(picks.begin(), picks.end(), "pick 103"), 1) << "the own item";
    for (const char* foreign : {"pick 101", "pick 102", "pick 104"})
        EXPECT_EQ(std::count(picks.begin(), picks.end(), foreign), 0) << foreign;
}

TEST_F(RoomAppletInput, EditCommandsSwitchThroughTheEditNavigation)
{
    SGS_NavigationEdit* edit = m_Step->ChatScene_GetEditNavigation();
    ASSERT_NE(edit, nullptr);
    const auto editing = [&] { return (m_WindowScene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE) != 0; };
    // Editing is allowed here.
    DAB_S32* permissions = m_Session->FindNode<DAB_S32>(MOS_StringTemp(u"permissions"));
    ASSERT_NE(permissions, nullptr);
    // Sets every bit but the sign, so no single permission can be what stops the switch.
    permissions->S32_SetValue(0x7fffffff, 0);
    TST_RoomEditing roomEditing;
    // Passes the question on to the session's own check, so the permissions set above decide.
    roomEditing.hasEditPermission = [](DAB_Node* room)
    { return SGD_ChatSceneController::ChatSceneController_HasEditPermissionOf(room); };
    // Watched in this test only; the fixture does not trace this event.
    m_Trace.Watch(m_Ui->HideQuizBrowser, m_Ui, "hide quiz");
    ASSERT_FALSE(editing());
    Input(u"EndRoomEdit", RoomText());
    EXPECT_FALSE(editing()) << "not in edit mode: no switch";
    Input(u"BeginRoomEdit", RoomText());
    ASSERT_TRUE(editing());
    EXPECT_EQ(Events(), (std::vector<std::string>{"hide quiz"}));
    Input(u"BeginRoomEdit", RoomText());
    EXPECT_TRUE(editing()) << "already in edit mode: no switch";
    // The quiz browser is told to hide again even though the mode does not change.
    EXPECT_EQ(Events(), (std::vector<std::string>{"hide quiz"}));
    Input(u"EndRoomEdit", RoomText());
    EXPECT_FALSE(editing());
    EXPECT_TRUE(Events().empty());
}

TEST_F(RoomAppletInput, AnimationShortcutsPlayOnTheOwnAvatarAndAreNotSent)
{
    SGS_User* own = OwnAvatar();
    ASSERT_NE(own, nullptr);
    RoomInputAnimations source;
    source.m_Avatar = own;
    // The controller now holds a pointer to a local object, which is why it is cleared at the end
    // of the test.
    m_Ui->InterfaceController_SetCurrentApplet(&source);
    SGP_AnimationList* list = m_Presence->FindNode<SGP_AnimationList>(u"animationlist");
    ASSERT_NE(list, nullptr);
    list->AnimationList_UpdateAnimation(6, 60, RoomText(u"dance"), RoomText(u"dance"), 0, 1);
    // The beginning of the name is enough: "/dan" finds "dance". A slash word that fits no
    // animation would be sent as text.
    Input(u"TalkMessage", RoomText(u"/dan"));
    EXPECT_TRUE(Said().empty());
    // The line went to the interface controller, which asked the applet's interface bound to the
    // own avatar.
    EXPECT_EQ(source.m_Interface.AnimationInterface_GetUser(), own);
    Input(u"TalkMessage", RoomText(u"/dance now"));
    EXPECT_TRUE(Said().empty()) << "the first word names the shortcut";
    m_Ui->InterfaceController_SetCurrentApplet(nullptr);
}

// The main menu's room input in front of the room: a typed line goes out once, a second Enter
// within a second is refused, and Tab completes a participant's name in the edit.
class RoomAppletMainMenu : public RoomAppletInput
{
protected:
    void TearDown() override
    {
        // The menu is deleted while the scene still exists, and before the tutorial state that was
        // made ahead of it. The scene can be null if SetUp() failed early.
        if (m_WindowScene) m_WindowScene->Scene_DeleteMembersOfClass<SGS_Tarvo>();
        m_Menu = nullptr;
        m_Tutorial.reset();
        RoomAppletInput::TearDown();
    }
    // Hands the menu a notification as if it came from the given node, and returns the menu's
    // answer.
    int32_t Notify(const char16_t* name, USI_Node* source)
    {
        USI_NotificationEvent event;
        event.name = RoomText(name);
        event.source = source;
        return m_Menu->ProcessNotificationEvent(event);
    }
    // Owned by the scene, so it is only cleared here and never deleted through this pointer.
    SGS_Tarvo* m_Menu = nullptr;
    std::unique_ptr<SGS_TutorialAppState> m_Tutorial;
};

TEST_F(RoomAppletMainMenu, TheMenusRoomInputSendsOnceRefusesTheSecondAndCompletesNames)
{
    // Made before the menu, and released after it in TearDown().
    m_Tutorial = std::make_unique<SGS_TutorialAppState>();
    m_Menu = m_WindowScene->CreateMember<SGS_Tarvo>(u"tarvomenu", nullptr, 0);
    ASSERT_NE(m_Menu, nullptr);
    m_Menu->Tarvo_Start();
    USI_Node_Edit* edit = m_Menu->Tarvo_GetRoomChatEdit();
    ASSERT_NE(edit, nullptr);
    // Makes the room the receiver of what is typed into the menu's edit.
    m_Menu->Tarvo_SetCurrentApplet(m_Step);
    ASSERT_EQ(m_Menu->Tarvo_GetViewMode(), 2);
    // The throttle's clock is the menu scene's: past its first second.
    while (m_WindowScene->Scene_GetTime() < 1.5f) Pump();
    // Lines and sounds from starting the menu are thrown away, so the counts below are those of
    // the two Enters.
    Said();
    m_Trace.Take();
    edit->SetText(MOS_StringTemp(u"hi there"), 1);
    EXPECT_EQ(Notify(u"EnterPressed", edit), 0);
    // A line that was sent empties the edit.
    EXPECT_EQ(Narrow(edit->Text), "");
    edit->SetText(MOS_StringTemp(u"again"), 1);
    // No Pump() runs between the two Enters, so the scene's clock stands still and the second is
    // sure to fall within the second.
    EXPECT_EQ(Notify(u"EnterPressed", edit), 0);
    // The refused line stays in the edit and is not lost.
    EXPECT_EQ(Narrow(edit->Text), "again");
    std::vector<std::string> data;
    for (const RoomSent& sent : Said()) data.push_back(nlohmann::json::parse(sent.data).dump());
    EXPECT_EQ(data, (std::vector<std::string>{nlohmann::json::parse(R"({"t":"hi there"})").dump()}));
    const std::vector<std::string> trace = m_Trace.Take();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "sound NotAllowed"), 1);
    // Tab at the end of "hello AN" asks the room, which completes to its participant.
    SGC_Chat* chat = m_Step->ChatScene_GetOverlay()->ChatScene_GetChat();
    ASSERT_NE(chat, nullptr);
    for (uint64_t id : {18u, 19u}) chat->Chat_AddParticipant(id);
    edit->SetText(MOS_StringTemp(u"hello AN"), 1);
    // The key goes in through the scene's keyboard event and not through Notify(), so the menu has
    // to find its edit on its own.
    OS_InputMessage tab(MAT_Vector2{0.0f, 0.0f}, OS_InputMessage::MT_KEYDOWN);
    tab.m_Character = 0x09;
    tab.m_Code = 0x09;
    m_WindowScene->UserInputKeyboard.Event_Fire(&tab);
    // Only the last word is completed; the text before it is kept.
    EXPECT_EQ(Narrow(edit->Text), "hello anna");
    // Right behind the completed name: six units of "hello " and four of "anna".
    EXPECT_EQ(edit->CursorIndex, 10);
}
