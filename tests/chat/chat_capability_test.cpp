// A room session and a private session filled the way the received-line handlers fill them (an
// update first, else an append, then ChatMessageAppended), with a line of every kind; the messages
// resolve against the presence data and the asset controller, whose loopback host serves the
// file; an own line learns the server's id; a pair-animation request is answered in place; both
// chats are exported and read back as UTF-8 lines.
#include "chat/chat_world.h"

#include "presence/sgd_user_info.h"
#include "presence/sgp_room_list.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
using M = SGC_ChatMessage;

// Adds to ChatWorld a loopback file server and helpers that feed lines in, lay messages out and
// read exports back.
class ChatCapability : public ChatWorld
{
protected:
    // These are set in the constructor because they have to be in place when ChatWorld::SetUp
    // runs.
    ChatCapability()
    {
        m_StartAssets = true;
        m_AssetServer = &m_Server;
    }
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        ASSERT_TRUE(m_Server.ok());
        ChatWorld::SetUp();
        // The content may hold the entry already (empty); a second one of that name is not attached.
        DAB_String* website = m_Assets->FindNode<DAB_String>(u"websitepath");
        if (!website)
        {
            website = static_cast<DAB_String*>(Factory()->Node_Create(u"dab_string", u"websitepath", 1));
            m_Assets->Node_ChildAttach(website);
        }
        // Set in either case, found or new. The user and room links of the export begin with this
        // address, so its closing slash matters.
        website->String_SetValue(u"https://www.tarvo.example.org/", 0);
    }
    // What a received-line handler does with a line.
    SGC_ChatMessage* Receive(SGC_Chat* chat, uint64_t id, const SGC_ChatMessage::Sender& sender,
                             uint64_t receiver, uint64_t sceneId, int32_t whisper, const std::string& data,
                             ANW_Marshaler_Base* connection = nullptr)
    {
        ChatText display;
        // Fills the display text and returns the type of the line. A scene id other than 0 marks a
        // room, which together with the whisper flag affects the type.
        const ChatType type = M::ChatMessage_ReadData(display, W(data), sceneId != 0, whisper);
        SGC_ChatMessage* message = chat->Chat_UpdateMessage(id, sender, receiver, ChatText(u"bob"), sceneId,
                                                            type, display, 1700000000, 0, 0, 0);
        // A null result means that no message was there to update, so the line is new. The
        // connection is passed only here, for the own line that waits for its id.
        if (!message)
            message = chat->Chat_AppendMessage(id, sender, receiver, sceneId, type, display, 1700000000, 0, 0,
                                               0, connection);
        // Fired for an update as well as for an append, so listeners count lines handled and not
        // messages held.
        if (message) chat->ChatMessageAppended.Event_Fire(message, 1);
        return message;
    }
    // Every message laid out once, as the balloons do.
    static void Resolve(SGC_Chat* chat)
    {
        for (int32_t i = 0; i < chat->Chat_GetMessageCount(); ++i)
            if (SGC_ChatMessage* message = chat->Chat_GetMessage(i))
            {
                // Cleared before the extraction, so that a change flagged during it remains
                // visible.
                message->m_StateFlags &= ~M::FLAG_CHANGED;
                message->ChatMessage_ExtractMessageData();
            }
    }
    // Saves the chat and splits the bytes at CR LF; the returned lines are without their line
    // ends.
    std::vector<std::string> Export(SGC_Chat* chat, const char* name)
    {
        const std::filesystem::path file = m_Folder / name;
        MOS_FileName target;
        target.FileName_Set(MOS_StringTemp(ChatText(OS_ToTemp(file.u16string()))));
        EXPECT_EQ(chat->Chat_SaveToFile(target), 1);
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(bytes.substr(start, end - start));
        // After the last line end, start stands at the end of the file; anything else means an
        // unfinished last line.
        EXPECT_EQ(start, bytes.size()) << "text after the last line";
        return lines;
    }

    nettest::LoopbackHttpServer m_Server;
};

// Order matters throughout: the presence data exist before the links are resolved, the file is
// served before its line arrives, and messages are resolved before the export, which prints the
// resolved titles.
TEST_F(ChatCapability, RoomAndPrivateChatsFromLinesToFile)
{
    m_Server.serveFile("/files/notes.txt", "some notes");
    const std::string fileUrl = m_Server.url("/files/notes.txt");
    const auto bob = Who(9, u"bob");
    const auto ann = Who(7, u"ann");

    // The presence data the links point to.
    Template(1, 300, 2, u"chair", u"", u"Chair", -1);
    Template(0, 41, 0, u"wave", u"", u"Wave", -1);
    // The user info is requested by name first, and the entry then fetched under that name is
    // filled by hand.
    m_Presence->Presence_RequestUserInfoByName(ChatText(u"carl"));
    m_Presence->Presence_GetUserInfoByName(ChatText(u"carl"))
        ->UserInfo_Set(12, ChatText(u"carl"), ChatText(), 1, ChatText(), -1, -1, ChatText());
    m_Presence->Presence_GetRoomInfoList()->RoomList_UpdateRoom(77, 0, 0, ChatText(), ChatText(u"Lounge"),
                                                                ChatText(), ChatText(), ChatText(), 0, 0,
                                                                ChatText(), 0, -1, 0, 0, 0, 0, 0, ChatText());

    // ---- the room ----
    SGC_Chat* room = m_Chats->ChatController_CreateRoomChat(55);
    ASSERT_NE(room, nullptr);
    int32_t appended = 0;
    // Counts events through a pointer to the local number, which has to be set before the first
    // line is received.
    struct Counter : RTTI_Node
    {
        int32_t* count = nullptr;
        EVS_HandlerTemplate<Counter> handler;
        void On(const EVS_RecordT<SGC_ChatMessage*, int32_t>&) { ++*count; }
    } counter;
    counter.count = &appended;
    EVS_Connect(room->ChatMessageAppended, room, &counter, counter.handler, &Counter::On);

    Receive(room, 1, bob, 0, 55, 0, R"({"t":"hello"})");
    Receive(room, 2, bob, 0, 55, 0, U8(SGC_ChatMessage_MakeShoutData(ChatText(u"HEY"))));
    // Scene 55 with the whisper flag and receiver 7: a whisper inside the room, which the export
    // marks as such.
    Receive(room, 3, bob, 7, 55, 1, U8(SGC_ChatMessage_MakeData(ChatText(u"t"), ChatText(u"psst"))));
    Receive(room, 4, bob, 0, 55, 0, R"({"smiley":"pack1 3"})");
    Receive(room, 5, bob, 7, 55, 1, R"({"smiley":"pack1 4"})");
    Receive(room, 6, bob, 0, 55, 0, U8(SGC_ChatMessage_MakeFileData(W(fileUrl), ChatText(u"notes.txt"))));
    Receive(room, 7, bob, 0, 55, 0, U8(SGC_ChatMessage_MakeData(ChatText(u"linku"), ChatText(u"carl"))));
    Receive(room, 8, bob, 0, 55, 0, U8(SGC_ChatMessage_MakeData(ChatText(u"linki"), ChatText(u"300"))));
    Receive(room, 9, bob, 0, 55, 0, U8(SGC_ChatMessage_MakeData(ChatText(u"linka"), ChatText(u"41"))));
    Receive(room, 10, bob, 0, 55, 0, U8(SGC_ChatMessage_MakeData(ChatText(u"links"), ChatText(u"77"))));
    // The typing line is held as a message and counted, but leaves no line in the export: 13
    // messages give 12 lines.
    Receive(room, 11, bob, 0, 55, 0, U8(SGC_ChatMessage_MakeTypingData()));
    Receive(room, 13, bob, 7, 55, 0, R"({"pairanim":{"id":41,"asset":"wave"}})");
    // The own line: shown at once under its transaction id, then given the server's id.
    SGC_ChatMessage* own = Receive(room, 12, ann, 0, 55, 0, R"({"t":"mine"})", m_Presence.get());
    ASSERT_NE(own, nullptr);
    ChatText api(u"chat_scene_send");
    ChatText reply(u"{\"msg\":{\"id\":112}}");
    // The 12 is the transaction id under which the own line was shown; the reply carries the
    // server's id, 112.
    m_Presence->GenericAPICallBack.Event_Fire(&api, &reply, uint64_t(12));
    EXPECT_EQ(own->m_MessageId, 112u);
    // Only the id changes; the message keeps its place as the last of 13.
    EXPECT_EQ(room->Chat_GetMessageIndex(112), 12);
    EXPECT_EQ(appended, 13);
    EXPECT_EQ(room->Chat_GetMessageCount(), 13);

    Resolve(room);
    // Resolving starts the download; the assets are pumped until the file message is final. The
    // message is looked up by id on each round.
    ASSERT_TRUE(PumpAssets([&] { return room->Chat_FindMessage(6)->m_StateFlags & M::FLAG_FINAL; }));
    SGC_ChatMessage* file = room->Chat_FindMessage(6);
    EXPECT_EQ(file->m_Asset->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);
    EXPECT_EQ(U8(file->m_SecondaryText), "notes.txt");
    // The smiley data is "pack1 3"; the part before the space is the asset asked for.
    EXPECT_EQ(U8(room->Chat_FindMessage(4)->m_Asset->m_RequestedName), "pack1");
    EXPECT_EQ(U8(room->Chat_FindMessage(7)->m_LinkTitle), "carl");
    EXPECT_EQ(room->Chat_FindMessage(7)->m_LinkedUserNumber, 1);
    EXPECT_EQ(U8(room->Chat_FindMessage(8)->m_LinkTitle), "Chair");
    EXPECT_EQ(U8(room->Chat_FindMessage(9)->m_LinkTitle), "Wave");
    EXPECT_EQ(U8(room->Chat_FindMessage(10)->m_LinkTitle), "Lounge");
    EXPECT_EQ(U8(room->Chat_FindMessage(13)->m_LinkPictureName), "wave");
    room->Chat_FindMessage(4)->m_AlternativeText = ChatText(u":)"); // the balloon's smiley text

    // The server's copy of the own line replaces it; the answer to the request rewrites it.
    Receive(room, 112, ann, 0, 55, 0, R"({"t":"mine"})");
    // Id 112 is already known from the reply, so the line updates that message and the count
    // stays.
    EXPECT_EQ(room->Chat_GetMessageCount(), 13);
    // Empties the trace, so that the comparison below sees only what the answer causes.
    m_Trace.Take();
    SGC_ChatMessage* answered =
        Receive(room, 13, ann, 9, 55, 0, R"({"pairanim":{"id":41,"asset":"wave"},"anim_reply":{"id":1}})");
    // The same object is rewritten: it keeps its id and place, while ann is now the sender and bob
    // the receiver.
    EXPECT_EQ(answered, room->Chat_FindMessage(13));
    EXPECT_EQ(answered->m_Type, M::MT_PAIR_ANIM_ACCEPTED);
    EXPECT_EQ(
        m_Trace.Take(),
        (std::vector<std::string>{
            R"(ui accepted {"id":13,"sender":7,"receiver":9,"name":"bob","scene":55,"asset":"wave","reason":""})"}));
    EXPECT_EQ(room->Chat_GetMessageCount(), 13);

    // 1700000000 seconds is 22:13:20 in UTC, the zone set in SetUp; the export leaves out the
    // seconds.
    const std::string d = "2023-11-14 22:13 ";
    // Lines follow the message order, so the accepted request precedes the own line. User and room
    // links end in a web address, item and animation links do not. The whispered smiley got no
    // alternative text and ends after the colon.
    EXPECT_EQ(Export(room, "room.txt"),
              (std::vector<std::string>{
                  d + "bob: hello", d + "bob (shouts): HEY", d + "bob (whispers): psst",
                  d + "bob <smiley>: :)", d + "bob (whispers) <smiley>: ", d + "bob <file>: notes.txt",
                  d + "bob <user link>: carl -> https://www.tarvo.example.org/users/view/carl",
                  d + "bob <item link>: Chair", d + "bob <animation link>: Wave",
                  d + "bob <room link>: Lounge -> https://www.tarvo.example.org/scenes/view/77",
                  d + "ann <Daze accepted>: Wave", d + "ann: mine"}));

    // ---- a private chat with eve (17), its history in the store ----
    SGC_Chat* chat = m_Chats->ChatController_CreateChatFromKey(ChatText(u"7-17"));
    ASSERT_NE(chat, nullptr);
    const auto eve = Who(17, u"eve");
    // Must be set before the entries are added. Sender 7 is ann writing to 17, any other is taken
    // as eve writing to 7; scene 0 marks the chat as private.
    ChatProxy::GetInstance()->m_Deliver = [&](uint64_t, const ChatProxy::ChatEntry& entry)
    {
        Receive(chat, entry.id, entry.senderId == 7 ? ann : eve, entry.senderId == 7 ? 17 : 7, 0, 1,
                U8(entry.data));
    };
    ChatProxy::GetInstance()->ChatProxy_AddEntry(
        17, {501, 17, 1700000000, W(R"({"t":"h\u00e9llo \ud83d\ude00"})")});
    ChatProxy::GetInstance()->ChatProxy_AddEntry(17, {502, 7, 1700000000, W(R"({"linki":"300"})")});
    ChatProxy::GetInstance()->ChatProxy_AddEntry(17, {503, 17, 1700000000, W(R"({"smiley":"pack1 5"})")});
    Resolve(chat);
    EXPECT_EQ(chat->Chat_GetMessage(2)->m_Type, M::MT_SMILEY); // whispered smileys only in rooms
    EXPECT_EQ(U8(chat->Chat_GetMessage(1)->m_LinkTitle), "Chair");
    EXPECT_EQ(Export(chat, "private.txt"),
              (std::vector<std::string>{d + "eve: h\xC3\xA9llo \xF0\x9F\x98\x80",
                                        d + "ann <item link>: Chair", d + "eve <smiley>: "}));
}
} // namespace
