// Chat data and chat messages: the reader's rules and their order, the writers' exact texts, the
// resolution of smileys, files, users, templates and rooms against the presence data, the
// following of assets and linked records, the server's id from the api reply, and hostile data.
#include "chat/chat_world.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "platform/os_time.h"
#include "port/kernel/kernel_clock.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_user_info.h"
#include "presence/sgp_room_list.h"

#include <string>

// Registered during static initialization, before the tests are run, so the environment's setup
// precedes the first test. gtest takes ownership of the object; the variable exists to hold the
// registration and is not read.
[[maybe_unused]] ::testing::Environment* const g_ChatLogSwitches =
    ::testing::AddGlobalTestEnvironment(new ChatLogSwitches);

namespace
{
using M = SGC_ChatMessage;

// One call of ChatMessage_ReadData(): the text and the two flags that go in, then the type and the
// display text that must come out.
struct ReadCase
{
    const char* data;
    int32_t room;
    int32_t whisper;
    ChatType type;
    const char* display; // the display text after reading ("before" when untouched)
};

// The rows fix which key wins when several are present: "linka" beats "linki", then "links", then
// "linku". Shouting beats whispering, and both count only in rooms. A pair animation's display
// text is id, asset, info and state, with "default" for a missing info or state. Any state, or a
// reply with id 0, makes it rejected; a reply with another id and no state makes it accepted.
const ReadCase kReadCases[] = {
    // plain text, shouting and whispering
    {R"({"t":"hi"})", 0, 0, M::MT_TEXT, "hi"},
    {R"({"t":"hi"})", 1, 0, M::MT_TEXT_ROOM, "hi"},
    {R"({"t":"hi"})", 1, 1, M::MT_TEXT_WHISPERED, "hi"},
    {R"({"t":"hi","td":{"shout":1}})", 1, 1, M::MT_TEXT_SHOUTED, "hi"},
    {R"({"t":"hi","td":{"shout":1}})", 0, 1, M::MT_TEXT, "hi"},
    {R"({"t":"hi","td":{"shout":true}})", 1, 0, M::MT_TEXT_SHOUTED, "hi"},
    {R"({"t":"hi","td":{"shout":0}})", 1, 0, M::MT_TEXT_ROOM, "hi"},
    {R"({"t":"hi","td":"shout"})", 1, 0, M::MT_TEXT_ROOM, "hi"},
    // smileys: an empty "t" does not count; whispered only in rooms
    {R"({"t":"","smiley":"pack1 3"})", 0, 0, M::MT_SMILEY, "pack1 3"},
    {R"({"smiley":"pack1 3"})", 1, 1, M::MT_SMILEY_WHISPERED, "pack1 3"},
    {R"({"smiley":"pack1 3"})", 0, 1, M::MT_SMILEY, "pack1 3"},
    {R"({"smiley":"pack1 3"})", 1, 0, M::MT_SMILEY, "pack1 3"},
    // files: "file" over "file2"; "file2" quoted so that it gives two tokens
    {R"({"file":"a.txt","file2":{"url":"b","name":"c"}})", 0, 0, M::MT_FILE, "a.txt"},
    {R"({"file2":{"url":"up/x.png","name":"my pic.png"}})", 1, 0, M::MT_FILE, "\"up/x.png\" \"my pic.png\""},
    {R"({"file2":{}})", 0, 0, M::MT_FILE, "\"\" \"\""},
    // links in their order
    {R"({"linku":"bob","links":"7","linki":"6","linka":"5"})", 0, 0, M::MT_LINK_ANIMATION, "5"},
    {R"({"linku":"bob","links":"7","linki":"6"})", 0, 0, M::MT_LINK_ITEM, "6"},
    {R"({"linku":"bob","links":"7"})", 0, 0, M::MT_LINK_ROOM, "7"},
    {R"({"linku":"bob"})", 1, 1, M::MT_LINK_USER, "bob"},
    // typing and animation lines leave the display text
    {R"({"info":"typi","archive":false})", 1, 0, M::MT_TYPING, "before"},
    {R"({"anim":"wave"})", 1, 0, M::MT_NONE, "before"},
    // pair animations
    {R"({"pairanim":{"id":12,"asset":"hug"}})", 1, 0, M::MT_PAIR_ANIM_REQUEST, "12 hug default default"},
    {R"({"pairanim":{"id":12,"asset":"hug"},"state":"busy"})", 1, 0, M::MT_PAIR_ANIM_REJECTED,
     "12 hug default busy"},
    {R"({"pairanim":{"id":12,"asset":"hug"},"anim_reply":{"id":3}})", 1, 0, M::MT_PAIR_ANIM_ACCEPTED,
     "12 hug default default"},
    {R"({"pairanim":{"id":12,"asset":"hug"},"state":"timeout","anim_reply":{"id":3,"info":"x"}})", 1, 0,
     M::MT_PAIR_ANIM_REJECTED, "12 hug x timeout"},
    {R"({"pairanim":{"id":12,"asset":"hug"},"anim_reply":{"id":0,"info":"too shy"}})", 1, 0,
     M::MT_PAIR_ANIM_REJECTED, "12 hug too shy default"},
    {R"({"pairanim":{"id":12}})", 0, 0, M::MT_PAIR_ANIM_REQUEST, "12  default default"},
    {R"({"pairanim":{"id":true,"asset":"hug"}})", 0, 0, M::MT_PAIR_ANIM_REQUEST, "1 hug default default"},
    // keys of the wrong type count as missing
    {R"({"t":5,"smiley":"p 1"})", 0, 0, M::MT_SMILEY, "p 1"},
    {R"({"file2":"x","linku":"bob"})", 0, 0, M::MT_LINK_USER, "bob"},
    {R"({"pairanim":"x","info":"typo"})", 0, 0, M::MT_NONE, "before"},
    // not JSON, or nothing known
    {"hello", 1, 0, M::MT_NONE, "before"},
    {R"({"x":1,"y":"t"})", 1, 0, M::MT_NONE, "before"},
    {"", 0, 0, M::MT_NONE, "before"},
};

TEST(ChatData, ReaderRulesInOrder)
{
    for (const ReadCase& c : kReadCases)
    {
        SCOPED_TRACE(std::string(c.data) + " room " + std::to_string(c.room) + " whisper " + std::to_string(c.whisper));
        // A known start value tells a text that was left alone from one that was set to something
        // empty.
        ChatText display(u"before");
        EXPECT_EQ(M::ChatMessage_ReadData(display, W(c.data), c.room, c.whisper), c.type);
        EXPECT_EQ(U8(display), c.display);
    }
}

// The texts are compared character by character, so key order, spacing and the form of the boolean
// are all part of the contract.
TEST(ChatData, WritersExactTexts)
{
    // Quotes inside the value must be escaped, or the text would end early for the reader.
    EXPECT_EQ(U8(SGC_ChatMessage_MakeData(ChatText(u"t"), ChatText(u"hi \"you\""))), R"({"t":"hi \"you\""})");
    EXPECT_EQ(U8(SGC_ChatMessage_MakeData(ChatText(u"linku"), ChatText(u"bob"))), R"({"linku":"bob"})");
    // An empty value gives an empty string and not an object with an empty "t".
    EXPECT_EQ(U8(SGC_ChatMessage_MakeData(ChatText(u"t"), ChatText())), "");
    EXPECT_EQ(U8(SGC_ChatMessage_MakeShoutData(ChatText(u"hey"))), R"({"t":"hey","td":{"shout":true}})");
    EXPECT_EQ(U8(SGC_ChatMessage_MakeShoutData(ChatText())), "");
    // The same text stands in the reader's table above, where it gives MT_TYPING.
    EXPECT_EQ(U8(SGC_ChatMessage_MakeTypingData()), R"({"info":"typi","archive":false})");
    EXPECT_EQ(U8(SGC_ChatMessage_MakeFileData(ChatText(u"up/a b.png"), ChatText(u"a b.png"))),
              R"({"file2":{"url":"up/a b.png","name":"a b.png"}})");
    // Only the id is written. Read back, such data gives an empty asset name, as the table's row
    // with the two blanks after 12 shows.
    EXPECT_EQ(U8(SGC_ChatMessage_MakePairAnimationData(42)), R"({"pairanim":{"id":42}})");
    // What the writers make, the reader reads back.
    ChatText display;
    // Read with both room and whisper set, so the shout mark also has to win over the whisper flag
    // on the way back.
    EXPECT_EQ(M::ChatMessage_ReadData(display, SGC_ChatMessage_MakeShoutData(ChatText(u"hey")), 1, 1),
              M::MT_TEXT_SHOUTED);
    EXPECT_EQ(M::ChatMessage_ReadData(display, SGC_ChatMessage_MakeFileData(ChatText(u"u"), ChatText(u"n m")), 0, 0),
              M::MT_FILE);
    // The quotes keep "n m" one token; without them the name would fall apart at its blank when
    // the message is resolved.
    EXPECT_EQ(U8(display), "\"u\" \"n m\"");
}

TEST(ChatData, HostileDataIsReadSafely)
{
    // One value of 1,048,576 characters must arrive at full length, neither cut nor refused.
    std::string big = R"({"t":")" + std::string(1 << 20, 'a') + R"("})";
    ChatText display(u"before");
    EXPECT_EQ(M::ChatMessage_ReadData(display, W(big), 1, 0), M::MT_TEXT_ROOM);
    EXPECT_EQ(display.StringMemory_GetLength(), 1 << 20);

    // Ten thousand nested arrays. A reader that called itself once per bracket without a bound
    // could exhaust the stack; here the data has to count as nothing known and leave the display
    // text alone.
    std::string deep = R"({"t":)" + std::string(10000, '[') + std::string(10000, ']') + "}";
    display = ChatText(u"before");
    EXPECT_EQ(M::ChatMessage_ReadData(display, W(deep), 1, 0), M::MT_NONE);
    EXPECT_EQ(U8(display), "before");

    display = ChatText(u"before");
    // The id has thirty digits, more than 64 bits can hold. The test fixes just the kind and makes
    // no statement about the number that ends up in the text.
    EXPECT_EQ(M::ChatMessage_ReadData(display, W(R"({"pairanim":{"id":123456789012345678901234567890}})"), 0, 0),
              M::MT_PAIR_ANIM_REQUEST);

    std::u16string controls = u"{\"t\":\"";
    for (char16_t c = 1; c < 32; ++c)
    {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c));
        for (const char* p = buffer; *p; ++p) controls += char16_t(*p);
    }
    controls += u"\"}";
    display = ChatText(u"before");
    EXPECT_EQ(M::ChatMessage_ReadData(display, ChatText(OS_ToTemp(controls)), 0, 0), M::MT_TEXT);
    // Each of the 31 escapes must decode to exactly one character.
    EXPECT_EQ(display.StringMemory_GetLength(), 31);
}

// The application clock reads the counter the test sets, in milliseconds.
class ChatClock : public port::kernel::TickSource
{
public:
    // The object passes itself to the clock as its tick source. By then m_Now is initialized,
    // because members are built in order of declaration and it stands before m_Clock.
    ChatClock() : m_Clock(0, 0.0, this)
    {
        // Swaps this clock in for the whole process and keeps the former one for the destructor.
        m_Former = OS_ApplicationTime.exchange(&m_Clock);
        // The result is dropped; what matters is that the first reading happens while the counter
        // is still 0.
        m_Clock.Time_GetSeconds();
    }
    // The former clock is put back before m_Clock is destroyed, since members go after the
    // destructor's body. The global pointer therefore never refers to a dead clock.
    ~ChatClock() override { OS_ApplicationTime.store(m_Former); }
    std::int64_t Ticks() override { return m_Now; }
    // Tests write this directly; time stands still until they do.
    std::int64_t m_Now = 0;

private:
    OS_Time_Windows m_Clock;
    OS_Time* m_Former = nullptr;
};

// The expiry time is in seconds and the counter in milliseconds: with a time of 5.0, the count
// 4000 is 4.0 seconds and still valid, while 5500 is 5.5 seconds and expired.
TEST(ChatData, PairAnimationExpiry)
{
    ChatClock clock;
    SGC_ChatMessage message;
    message.ChatMessage_Init(1, {1, ChatText(u"a"), ChatText()}, 0, 0, M::MT_TEXT, ChatText(u"x"), 0, 0, 0, 0);
    // A plain text message does not expire, even though its animation time is unset too.
    EXPECT_FALSE(message.ChatMessage_IsPairAnimationExpired());
    message.m_Type = M::MT_PAIR_ANIM_ACCEPTED;
    EXPECT_TRUE(message.ChatMessage_IsPairAnimationExpired()); // no time set
    message.m_PairAnimationTime = 5.0f;
    clock.m_Now = 4000;
    EXPECT_FALSE(message.ChatMessage_IsPairAnimationExpired());
    clock.m_Now = 5500;
    EXPECT_TRUE(message.ChatMessage_IsPairAnimationExpired());
}

// Fixture with room chat 55. Tests deliver raw data with Line(), resolve it with
// ChatMessage_ExtractMessageData(), then change the presence data and look at the flags and at the
// redraw requests in m_Trace.
class ChatMessages : public ChatWorld
{
protected:
    void SetUp() override
    {
        ChatWorld::SetUp();
        m_Chat = m_Chats->ChatController_CreateRoomChat(55);
        ASSERT_NE(m_Chat, nullptr);
    }
    // Delivers the data as coming from user 9, "bob". The caller picks the id, which has to be
    // unused in the room and also names the message in the trace.
    SGC_ChatMessage* Line(uint64_t id, const char* data, int32_t whisper = 0)
    {
        SGC_ChatMessage* message = Deliver(m_Chat, id, Who(9, u"bob"), data, 55, whisper);
        EXPECT_NE(message, nullptr);
        // The watch starts after delivery, so m_Trace holds just the redraw requests that come
        // later, as "update" and the id.
        m_Trace.Watch(message->UpdateRequired, message, "update " + std::to_string(id));
        return message;
    }

    SGC_Chat* m_Chat = nullptr;
};

TEST_F(ChatMessages, SmileyAndFileTokens)
{
    SGC_ChatMessage* smiley = Line(1, R"({"smiley":"pack1 3"})", 1);
    smiley->ChatMessage_ExtractMessageData();
    // The display text "pack1 3" is split at the blank, and the second token ends up here.
    EXPECT_EQ(U8(smiley->m_SecondaryText), "3");
    // Compared for equality: ready and nothing else, so neither final nor marked as changed.
    EXPECT_EQ(smiley->m_StateFlags, uint32_t(M::FLAG_READY));

    SGC_ChatMessage* file = Line(2, R"({"file2":{"url":"up/x.png","name":"my pic.png"}})");
    file->ChatMessage_ExtractMessageData();
    // The first quoted token is the remote path and the second the name shown to the user; the
    // blank in "my pic.png" does not split it.
    EXPECT_EQ(U8(file->m_LinkPictureName), "up/x.png");
    EXPECT_EQ(U8(file->m_SecondaryText), "my pic.png");
    EXPECT_TRUE(file->m_StateFlags & M::FLAG_READY);
    // Resolving again changes nothing; no redraw was asked for.
    file->ChatMessage_ExtractMessageData();
    EXPECT_EQ(U8(file->m_SecondaryText), "my pic.png");
    EXPECT_TRUE(m_Trace.Take().empty());

    // Hostile remote names stay names: the reader keeps them as they are.
    uint64_t id = 10;
    // The doubled backslashes are JSON escapes, since raw strings leave them alone; the reader
    // sees single ones.
    for (const char* url : {R"(..\\..\\x)", "/etc/passwd", R"(C:\\x)"})
    {
        // The assembled string is a temporary that lives until the end of the statement, long
        // enough for Line() to use its characters.
        SGC_ChatMessage* hostile = Line(id++, (std::string(R"({"file2":{"url":")") + url + R"(","name":"n"}})").c_str());
        hostile->ChatMessage_ExtractMessageData();
        EXPECT_TRUE(hostile->m_StateFlags & M::FLAG_READY);
    }
}

TEST_F(ChatMessages, UserItemAnimationAndRoomLinks)
{
    // A user: requested, found as the placeholder, filled, linked.
    SGC_ChatMessage* user = Line(1, R"({"linku":"bob"})");
    user->ChatMessage_ExtractMessageData();
    // The lookup comes after the extraction because resolving the link is what puts the
    // placeholder into the presence data.
    SGD_UserInfo* info = m_Presence->Presence_GetUserInfoByName(ChatText(u"bob"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(U8(user->m_LinkKey), "bob");
    EXPECT_FALSE(user->m_StateFlags & M::FLAG_READY); // no picture yet
    // Filling the record is enough: the message follows its change event, and the values below
    // appear without a second extraction.
    info->UserInfo_Set(9, ChatText(u"bob"), ChatText(), 1, ChatText(u"http://img/bob.png"), -1, -1, ChatText());
    EXPECT_EQ(U8(user->m_LinkTitle), "bob");
    EXPECT_EQ(user->m_LinkedUserNumber, 1);
    EXPECT_EQ(U8(user->m_LinkPictureName), "http://img/bob.png");
    // The picture gone: final, redraw.
    info->UserInfo_Set(9, ChatText(u"bobby"), ChatText(), 1, ChatText(), -1, -1, ChatText());
    EXPECT_EQ(U8(user->m_LinkTitle), "bobby");
    // Without a picture there is nothing left to load, so the ready flag gives way to final and
    // changed.
    EXPECT_EQ(user->m_StateFlags, uint32_t(M::FLAG_FINAL | M::FLAG_CHANGED));
    // The trace covers both changes of the record. One entry means that the first change, which
    // brought a picture, asked for no redraw.
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"update 1"}));

    // An item template found, its name and thumbnail picture taken; the message follows it.
    Template(1, 300, 2, u"chair", u"", u"Chair", -1);
    SGC_ChatMessage* item = Line(2, R"({"linki":"300"})");
    item->ChatMessage_ExtractMessageData();
    EXPECT_EQ(U8(item->m_LinkTitle), "Chair");
    // The template has no picture of its own yet, so its asset name stands in. Once a picture name
    // is set below, that one takes its place.
    EXPECT_EQ(U8(item->m_LinkPictureName), "chair");
    EXPECT_EQ(U8(item->m_LinkKey), "300");
    EXPECT_TRUE(item->m_StateFlags & M::FLAG_READY);
    // Calling Template() with the same number updates the template the message already follows.
    Template(1, 300, 2, u"chair", u"chair.png", u"Big chair", -1);
    EXPECT_EQ(U8(item->m_LinkTitle), "Big chair");
    EXPECT_EQ(U8(item->m_LinkPictureName), "chair.png");

    // An animation requested and found as the placeholder.
    SGC_ChatMessage* animation = Line(3, R"({"linka":"41"})");
    animation->ChatMessage_ExtractMessageData();
    // Animations are looked up under 0 and items under 1, so the same number may exist once in
    // each group.
    EXPECT_NE(m_Presence->Presence_GetObjectTemplate(0, 41), nullptr);
    EXPECT_TRUE(animation->m_StateFlags & M::FLAG_READY);

    // A room requested and found, linked by its id.
    SGC_ChatMessage* room = Line(4, R"({"links":"77"})");
    room->ChatMessage_ExtractMessageData();
    // As with the user, the room record exists because the extraction asked for it.
    SGP_Room* record = m_Presence->Presence_GetRoomInfoList()->RoomList_FindRoom(77);
    ASSERT_NE(record, nullptr);
    // The key is known from the message itself, before the record has been filled; title and
    // picture follow with Room_Set().
    EXPECT_EQ(U8(room->m_LinkKey), "77");
    record->Room_Set(77, 0, 0, ChatText(), ChatText(u"Lounge"), ChatText(), ChatText(u"http://img/r.jpg"), ChatText(),
                     0, 0, ChatText(), 0, 0, 0, 0, 0, 0, 0, ChatText());
    EXPECT_EQ(U8(room->m_LinkTitle), "Lounge");
    EXPECT_EQ(U8(room->m_LinkPictureName), "http://img/r.jpg");
    // Empties the trace; the redraw requests of the later links are not part of this test.
    m_Trace.Take();
}

// Numbers of zero or below name no template, so no request can make a placeholder for them and the
// lookup fails at once.
TEST_F(ChatMessages, MissingLinksAreLogged)
{
    struct
    {
        const char* data;
        const char* warning;
    } cases[] = {
        {R"({"linki":"0"})", "item data node not found"},
        {R"({"linka":"-3"})", "anim data node not found"},
        {R"({"pairanim":{"id":0}})", "pair anim data node not found"},
    };
    uint64_t id = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.data);
        SGC_ChatMessage* message = Line(id++, c.data);
        message->ChatMessage_ExtractMessageData();
        EXPECT_TRUE(m_Log.Has(std::string("SGC_ChatMessage::ChatMessage_ExtractMessageData() - ") + c.warning));
        // No flag at all: the message is not ready, and it is not final either.
        EXPECT_EQ(message->m_StateFlags, 0u);
    }
    // Without the lists the requests cannot make placeholders.
    for (const char16_t* list : {u"userinfos", u"roominfolist"})
    {
        DAB_Node* node = m_Presence->Node_GetChild(list, 0);
        ASSERT_NE(node, nullptr);
        // Deletes the list itself, so a later request has nowhere to put its placeholder. This has
        // to come after the cases above, and the fresh ids 8 and 9 keep the new messages apart
        // from the earlier ones.
        Factory()->Factory_DeleteNode(&node, 0, 1);
    }
    Line(8, R"({"linku":"carl"})")->ChatMessage_ExtractMessageData();
    EXPECT_TRUE(m_Log.Has("ChatMessage_ExtractMessageData() - user data node not found"));
    Line(9, R"({"links":"12"})")->ChatMessage_ExtractMessageData();
    EXPECT_TRUE(m_Log.Has("ChatMessage_ExtractMessageData() - room data node not found"));
}

TEST_F(ChatMessages, FutureTemplateIsMaskedExceptForPairAnimations)
{
    // One day ahead of the clock the port layer reports, so the template counts as not yet
    // released.
    const int32_t future = int32_t(port::kernel::UnixTimeSeconds() + 86400);
    SGD_ObjectTemplate* item = Template(1, 500, 2, u"gift", u"", u"Secret", future);
    SGC_ChatMessage* link = Line(1, R"({"linki":"500"})");
    link->ChatMessage_ExtractMessageData();
    // The real name "Secret" must not reach the user, and the display text loses the item number
    // as well.
    EXPECT_EQ(U8(link->m_LinkTitle), "????????");
    EXPECT_EQ(U8(link->m_DisplayText), "default");
    // Masking ends the message: it asks for one redraw and is then closed to further changes.
    EXPECT_EQ(link->m_StateFlags, uint32_t(M::FLAG_FINAL | M::FLAG_CHANGED));
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"update 1"}));
    // Final: no further resolution, and later changes are not followed.
    item->ObjectTemplate_Set(500, 1, 2, ChatText(u"gift"), ChatText(u"Open"), ChatText(), ChatText(), -1, -1, -1, -1,
                             -1, MAT_Vector2{0.0f, 0.0f}, 0, -1, -1, -1, -1, 0, 0, -1, 0, -1, ChatText(), 0, -1, -1,
                             -1, ChatText());
    link->ChatMessage_ExtractMessageData();
    // Although the template is now named "Open", the mask stays.
    EXPECT_EQ(U8(link->m_LinkTitle), "????????");
    EXPECT_TRUE(m_Trace.Take().empty());

    // The same future date on an animation. The pair request shows its real name and asset, and
    // the message stays open as ready.
    Template(0, 501, 0, u"kiss", u"", u"Kiss", future);
    SGC_ChatMessage* pair = Line(2, R"({"pairanim":{"id":501,"asset":"kiss"}})");
    pair->ChatMessage_ExtractMessageData();
    EXPECT_EQ(U8(pair->m_LinkTitle), "Kiss");
    EXPECT_EQ(U8(pair->m_LinkPictureName), "kiss");
    EXPECT_TRUE(pair->m_StateFlags & M::FLAG_READY);
}

// How the end of a download turns into display text: a picture gives its path with forward slashes
// and its bare name, both quoted; a sound gives the path unchanged; a canceled download gives
// "default" and a warning.
TEST_F(ChatMessages, AssetEventsEndTheMessage)
{
    struct
    {
        SGA_Asset::ASSET_EVENT event;
        const char16_t* file;
        const char* display;
        bool warned;
    } cases[] = {
        {SGA_Asset::ASSET_LOADED, u"up\\a.png", "\"up/a.png\" \"a.png\"", false},
        {SGA_Asset::ASSET_CANCELED, u"up\\a.png", "default", true},
        {SGA_Asset::ASSET_LOADED, u"up\\Song.MP3", "up\\Song.MP3", false},
    };
    uint64_t id = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(U8(ChatText(c.file)));
        // Cleared for each case, or the third one would still find the warning of the second.
        m_Log.m_Lines.clear();
        // The message data is the same in all three cases, so the difference in the result comes
        // from the asset's own file name and event.
        SGC_ChatMessage* message = Line(id, R"({"file2":{"url":"up/a.png","name":"a.png"}})");
        // Gives each asset its own name: a1, a2, a3. The digit is computed from one character, so
        // this works up to id 9.
        const std::u16string assetName = u"a" + std::u16string(1, char16_t(u'0' + id));
        auto* asset = Make<SGA_File>(u"asset.template.file", assetName.c_str());
        ASSERT_NE(asset, nullptr);
        asset->m_FileName = ChatText(c.file);
        // From here on the message listens to the asset; the events fired below reach it through
        // this link.
        message->ChatMessage_SetAsset(asset);
        asset->AssetEvent.Event_Fire(c.event);
        asset->AssetEvent.Event_Fire(c.event); // one report only
        EXPECT_EQ(U8(message->m_DisplayText), c.display);
        EXPECT_EQ(m_Log.Has("OnAssetEventImplementation() - error downloading file"), c.warned);
        // The first event makes the message final, which is why the repeated one adds no second
        // entry to the trace.
        EXPECT_EQ(message->m_StateFlags, uint32_t(M::FLAG_FINAL | M::FLAG_CHANGED));
        EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"update " + std::to_string(id)}));
        ++id;
    }
}

// The handler gets its sender as a general object and has to check the class before reading user
// data from it.
TEST_F(ChatMessages, ChangeFromASenderOfTheWrongClassIsRefused)
{
    SGC_ChatMessage* message = Line(1, R"({"linku":"bob"})");
    EVS_Event0<SGD_UserInfo, EVS_Tag::DataChanged> foreign;
    SGC_ChatMessage other;
    // An event of the right signature is connected with a chat message as its sender, which the
    // compiler accepts and the handler must notice at run time.
    EVS_Connect(foreign, &other, message, message->m_UserInfoHandler,
                &SGC_ChatMessage::OnUserInfoDataChangedImplementation);
    foreign.Event_Fire();
    EXPECT_TRUE(m_Log.Has("SGC_ChatMessage::OnUserInfoDataChangedImplementation() - cast failed"));
    // The event and its sender are locals and end with this test, while the message belongs to the
    // room and lives on, so the connection is cut here.
    message->m_UserInfoHandler.Handler_DisconnectAll();
}

// An own message starts with a provisional id that doubles as the transaction number of its
// request. A reply is taken when its transaction matches and it reports no error; then the
// server's id replaces the provisional one.
TEST_F(ChatMessages, ServerIdFromTheApiReply)
{
    // An error counts whether it is given as true or as 1, while an explicit false does not block
    // the new id. A reply that is not JSON changes nothing.
    struct
    {
        const char* reply;
        uint64_t transaction;
        uint64_t id; // after the reply
    } cases[] = {
        {R"({"msg":{"id":901}})", 99, 5},           // another transaction: ignored
        {R"({"error":true,"msg":{"id":902}})", 5, 5}, // error: unchanged
        {R"({"error":1,"msg":{"id":903}})", 5, 5},
        {"not json", 5, 5},
        {R"({"error":false,"msg":{"id":904}})", 5, 904},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reply);
        // Passing the presence object as the last argument is what sets this call apart from the
        // export tests, which pass null and wait for no reply.
        SGC_ChatMessage* own = m_Chat->Chat_AppendMessage(5, Who(7, u"ann"), 0, 55, M::MT_TEXT_ROOM, ChatText(u"hi"),
                                                          1, 0, 0, 0, m_Presence.get());
        ASSERT_NE(own, nullptr);
        ChatText api(u"chat_scene_send");
        ChatText reply = W(c.reply);
        m_Presence->GenericAPICallBack.Event_Fire(&api, &reply, c.transaction);
        EXPECT_EQ(own->m_MessageId, c.id);
        // The node's name has to change together with the id, or a lookup by name would still find
        // the message under 5.
        EXPECT_EQ(U8(own->Node_GetName()), std::to_string(c.id));
        DAB_Node* gone = own;
        // Each round appends with id 5 again, so the message has to go first; otherwise it would
        // stay in the room and hear the next reply too. The call takes the address of a pointer,
        // hence the separate variable.
        Factory()->Factory_DeleteNode(&gone, 0, 1);
    }
}
} // namespace

namespace
{
// The same fixture with the asset system started, so that resolving a message also creates a
// request that can be inspected.
class ChatAssetMessages : public ChatMessages
{
protected:
    ChatAssetMessages() { m_StartAssets = true; }

    // Puts the class and the requested name of the message's asset into one string, so a test
    // checks both at once; "none" means that no request was made.
    static std::string Requested(const SGC_ChatMessage* message)
    {
        const SGA_Asset* asset = message->m_Asset.Get();
        return asset ? U8(asset->GetClass()->Class_GetName()) + " " + U8(asset->m_RequestedName) : "none";
    }

};

TEST_F(ChatAssetMessages, SmileyPackAndFilesAreRequested)
{
    SGC_ChatMessage* smiley = Line(1, R"({"smiley":"pack1 3"})");
    smiley->ChatMessage_ExtractMessageData();
    // The whole pack is requested; the number 3 selects a smiley inside it and is not part of the
    // request.
    EXPECT_EQ(Requested(smiley), "SGA_Smiley pack1");

    SGC_ChatMessage* file = Line(2, R"({"file2":{"url":"up/x.png","name":"x.png"}})");
    file->ChatMessage_ExtractMessageData();
    // The request uses the remote path, not the name shown to the user.
    EXPECT_EQ(Requested(file), "SGA_File up/x.png");
    EXPECT_TRUE(file->m_Asset->m_RequestFlags & 8u);

    auto* low = m_Options->FindNode<DAB_S32>(u"lowbandwidth");
    ASSERT_NE(low, nullptr);
    // Set after the first two messages, so it affects just the two that follow.
    low->S32_SetValue(1, 0);
    SGC_ChatMessage* picture = Line(3, R"({"file":"up/y.png"})");
    picture->ChatMessage_ExtractMessageData();
    // In low bandwidth mode the picture is not fetched, but its path is kept, so the message still
    // knows what it refers to.
    EXPECT_EQ(Requested(picture), "none");
    EXPECT_EQ(U8(picture->m_LinkPictureName), "up/y.png");
    SGC_ChatMessage* text = Line(4, R"({"file":"up/notes.TXT"})");
    text->ChatMessage_ExtractMessageData();
    // The same setting does not hold back a text file, here with its extension in capitals.
    EXPECT_EQ(Requested(text), "SGA_File up/notes.TXT");
}

// The request for a thumbnail depends on the template and on the kind of message: animation 41 is
// asked for at 48 when linked and at 120 in a pair request.
TEST_F(ChatAssetMessages, ThumbnailsOfLinkedTemplatesUsersAndRooms)
{
    Template(0, 41, 0, u"wave", u"", u"Wave", -1);
    Template(1, 42, 4, u"grin", u"", u"Grin", -1);
    // The fifth argument names a separate picture, and "lamp_pic" is then requested instead of the
    // asset name "lamp".
    Template(1, 43, 2, u"lamp", u"lamp_pic", u"Lamp", -1);
    SGD_ObjectTemplate* poster = Template(1, 44, 2, u"poster", u"", u"Poster", -1);
    // Set before the message is resolved, because the choice is made then. The pair "3,4" turns
    // into the file name 3-4.png and replaces the name built from the asset.
    poster->m_Meta = W(R"({"ugt":{"prev":"3,4"}})");
    struct
    {
        const char* data;
        const char* thumb;
    } cases[] = {
        {R"({"linka":"41"})", "SGA_File http://a.test/k0/wave_48.png"},
        {R"({"pairanim":{"id":41,"asset":"wave"}})", "SGA_File http://a.test/k0/wave_120.png"},
        {R"({"linki":"42"})", "SGA_File http://a.test/k5/grin_48.png"},
        {R"({"linki":"43"})", "SGA_File http://a.test/k1/lamp_pic_48.png"},
        {R"({"linki":"44"})", "SGA_File http://a.test/k7/3-4.png"},
    };
    uint64_t id = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.data);
        SGC_ChatMessage* message = Line(id++, c.data);
        message->ChatMessage_ExtractMessageData();
        EXPECT_EQ(Requested(message), c.thumb);
    }

    SGC_ChatMessage* user = Line(10, R"({"linku":"bob"})");
    user->ChatMessage_ExtractMessageData();
    // The placeholder exists because of the extraction just above; without it this lookup would
    // have nothing to fill. The change event then makes the message request the picture.
    m_Presence->Presence_GetUserInfoByName(ChatText(u"bob"))
        ->UserInfo_Set(9, ChatText(u"bob"), ChatText(), 0, ChatText(u"http://img/u/bob.jpg"), -1, -1, ChatText());
    // The suffix goes between name and extension: bob.jpg is requested as bob_large.jpg.
    EXPECT_EQ(Requested(user), "SGA_File http://img/u/bob_large.jpg");
    m_Trace.Take();
}
} // namespace
