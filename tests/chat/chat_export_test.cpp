// Chat text export: one line per kind, UTF-8 bytes, and a save that never leaves an empty or
// partial log behind (a lone surrogate is written as U+FFFD; a failed write, flush or rename keeps
// the earlier file and removes the temporary one).
#include "chat/chat_world.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mos_file_name.h"
#include "port/kernel/kernel_files.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
using M = SGC_ChatMessage;

// Reads in binary mode so that the \r\n line ends reach the comparison untranslated. A file that
// cannot be opened reads as an empty string, so absence has to be tested with exists().
std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Fixture with one room chat, 55, whose messages are appended with Add(), saved to Target() and
// compared byte for byte through ReadAll().
class ChatExport : public ChatWorld
{
protected:
    // The time zone is set before anything is formatted: the message time 1700000000 then reads
    // 2023-11-14 22:13 on every machine.
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        ChatWorld::SetUp();
        m_Room = m_Chats->ChatController_CreateRoomChat(55);
        ASSERT_NE(m_Room, nullptr);
        // The website path comes from the asset controller's options.
        m_Assets = Root()->FindNode<SGA_AssetController>(u"asset.assetcontroller");
        ASSERT_NE(m_Assets, nullptr);
        // The content may hold the entry already (empty); a second one of that name is not attached.
        DAB_String* website = m_Assets->FindNode<DAB_String>(u"websitepath");
        if (!website)
        {
            website = static_cast<DAB_String*>(Factory()->Node_Create(u"dab_string", u"websitepath", 1));
            m_Assets->Node_ChildAttach(website);
        }
        website->String_SetValue(u"https://www.tarvo.example.org/", 0);
        // The services structure is shared by the whole process, so TearDown() has to reset what
        // is set here.
        SGA_GetAssetServices().assetController = m_Assets;
        m_Target = m_Folder / "chat.txt";
    }
    void TearDown() override
    {
        // Cleared before the world goes down, so that the shared structure does not keep a pointer
        // to this test's controller.
        SGA_GetAssetServices().assetController = nullptr;
        ChatWorld::TearDown();
    }
    // Appends a message from user 9, "bob", to room 55 with a fixed time. The check is an EXPECT
    // because an ASSERT cannot return from a function with a result; callers write through the
    // pointer at once.
    SGC_ChatMessage* Add(ChatType type, const char16_t* display)
    {
        // The id is raised before use, so the messages of a test get 1, 2, 3 and so on, without
        // duplicates.
        SGC_ChatMessage* message =
            m_Room->Chat_AppendMessage(++m_Id, {9, ChatText(u"bob"), ChatText(u"Bobby")}, 0, 55, type,
                                       ChatText(display), 1700000000, 0, 0, 0, nullptr);
        EXPECT_NE(message, nullptr);
        return message;
    }
    MOS_FileName Target() const
    {
        MOS_FileName name;
        name.FileName_Set(MOS_StringTemp(ChatText(OS_ToTemp(m_Target.u16string()))));
        return name;
    }
    // The temporary file stands beside the target under the same name with ".tmp" added.
    bool TemporaryLeft() const { return std::filesystem::exists(m_Target.string() + ".tmp"); }

    SGC_Chat* m_Room = nullptr;
    SGA_AssetController* m_Assets = nullptr;
    std::filesystem::path m_Target;
    uint64_t m_Id = 0;
};

// Seventeen messages give fourteen lines: the typing message and the two of MT_NONE are left out,
// and each leaves a warning instead.
TEST_F(ChatExport, OneLinePerKind)
{
    Add(M::MT_TEXT_ROOM, u"hello");
    Add(M::MT_TEXT_SHOUTED, u"HEY");
    Add(M::MT_TEXT_WHISPERED, u"psst");
    // No alternative text is set, so nothing follows the colon in the expected line; the display
    // text "pack 1" is not used as a substitute.
    Add(M::MT_SMILEY, u"pack 1");
    Add(M::MT_SMILEY_WHISPERED, u"pack 2")->m_AlternativeText = ChatText(u":)");
    // The exported name comes from m_SecondaryText; the display text "x" must not show up.
    Add(M::MT_FILE, u"x")->m_SecondaryText = ChatText(u"my pic.png");
    Add(M::MT_LINK_USER, u"carl")->m_LinkTitle = ChatText(u"carl");
    Add(M::MT_LINK_ITEM, u"300")->m_LinkTitle = ChatText(u"Chair");
    Add(M::MT_TYPING, u"x");
    Add(M::MT_LINK_ANIMATION, u"41")->m_LinkTitle = ChatText(u"Wave");
    SGC_ChatMessage* room = Add(M::MT_LINK_ROOM, u"77");
    room->m_LinkTitle = ChatText(u"Lounge");
    room->m_LinkKey = ChatText(u"77");
    Add(M::MT_PAIR_ANIM_REQUEST, u"12 hug default default")->m_LinkTitle = ChatText(u"Hug");
    Add(M::MT_PAIR_ANIM_ACCEPTED, u"12 hug default default")->m_LinkTitle = ChatText(u"Hug");
    Add(M::MT_NONE, u"x");
    // The type is overwritten after the append, so it is the export that meets the value -1.
    Add(M::MT_NONE, u"x")->m_Type = M::MESSAGE_TYPE(-1);
    Add(M::MT_PAIR_ANIM_REJECTED, u"12 hug busy default")->m_LinkTitle = ChatText(u"Hug");
    // The first character is a surrogate pair in UTF-16 and must become one sequence of four UTF-8
    // bytes, while the accented letter takes two.
    Add(M::MT_TEXT, u"smile \U0001F600 \u00e9");

    // An ASSERT, since comparing the content is pointless when no file was written.
    ASSERT_EQ(m_Room->Chat_SaveToFile(Target()), 1);
    // The common start of each line: the time without its 20 seconds, then "bob" and not the
    // second name, "Bobby".
    const std::string d = "2023-11-14 22:13 bob";
    EXPECT_EQ(ReadAll(m_Target),
              d + ": hello\r\n" + d + " (shouts): HEY\r\n" + d + " (whispers): psst\r\n" + d +
                  " <smiley>: \r\n" + d + " (whispers) <smiley>: :)\r\n" + d + " <file>: my pic.png\r\n" + d +
                  " <user link>: carl -> https://www.tarvo.example.org/users/view/carl\r\n" + d +
                  " <item link>: Chair\r\n" + d + " <animation link>: Wave\r\n" + d +
                  " <room link>: Lounge -> https://www.tarvo.example.org/scenes/view/77\r\n" + d +
                  " <Daze request>: Hug\r\n" + d + " <Daze accepted>: Hug\r\n" + d +
                  " <Daze rejected>: Hug\r\n" + d + ": smile \xF0\x9F\x98\x80 \xC3\xA9\r\n");
    EXPECT_TRUE(m_Log.Has("SGC_Chat::Chat_FormatChatMessage() - unhandled message type: 15"));
    EXPECT_TRUE(m_Log.Has("unhandled message type: 14"));
    EXPECT_TRUE(m_Log.Has("unhandled message type: -1"));
    EXPECT_FALSE(TemporaryLeft());
}

// Another user's name is one percent-encoded path segment of the link; a name that cannot be one
// gets no link.
TEST_F(ChatExport, UserLinkEncodesTheName)
{
    // In "a b/c?d#e" the blank, slash, question mark and hash become %20, %2F, %3F and %23, so
    // none can end the path segment. The title before the arrow stays unencoded. ".." would mean
    // the parent folder even when encoded, hence no link.
    const struct
    {
        const char16_t* name;
        std::string line;
    } cases[] = {
        {u"carl", " <user link>: carl -> https://www.tarvo.example.org/users/view/carl\r\n"},
        {u"a b/c?d#e",
         " <user link>: a b/c?d#e -> https://www.tarvo.example.org/users/view/a%20b%2Fc%3Fd%23e\r\n"},
        {u"\u00e9", " <user link>: \xC3\xA9 -> https://www.tarvo.example.org/users/view/%C3%A9\r\n"},
        {u"..", " <user link>: ..\r\n"},
    };
    std::string expected;
    // All names go into one room and one save, so the expected text grows in the order of
    // appending.
    for (const auto& tc : cases)
    {
        Add(M::MT_LINK_USER, tc.name)->m_LinkTitle = ChatText(tc.name);
        expected += "2023-11-14 22:13 bob" + tc.line;
    }
    ASSERT_EQ(m_Room->Chat_SaveToFile(Target()), 1);
    EXPECT_EQ(ReadAll(m_Target), expected);
}

// A result of 0 also stands for "no line to write", as with a room that holds just a typing
// message.
TEST_F(ChatExport, NothingToWriteMakesNoFile)
{
    Add(M::MT_TYPING, u"x");
    EXPECT_EQ(m_Room->Chat_SaveToFile(Target()), 0);
    EXPECT_FALSE(std::filesystem::exists(m_Target));
}

TEST_F(ChatExport, LoneSurrogateIsWrittenAsReplacementCharacter)
{
    // A high surrogate followed by an ordinary letter: the letter must survive.
    const char16_t lone[] = {u'a', char16_t(0xD800), u'b', 0};
    // Low before high is no pair, so each unit is replaced by itself and the line end after the
    // second one stays whole.
    const char16_t reversed[] = {char16_t(0xDC00), char16_t(0xD83D), 0};
    Add(M::MT_TEXT_ROOM, lone);
    Add(M::MT_TEXT_ROOM, reversed);
    ASSERT_EQ(m_Room->Chat_SaveToFile(Target()), 1);
    const std::string d = "2023-11-14 22:13 bob: ";
    // The literal is split before "b" because a hex escape takes every hex digit that follows;
    // "\xBDb" would be read as one number.
    EXPECT_EQ(ReadAll(m_Target), d +
                                     "a\xEF\xBF\xBD"
                                     "b\r\n" +
                                     d + "\xEF\xBF\xBD\xEF\xBF\xBD\r\n");
}

TEST_F(ChatExport, FailedSaveKeepsTheEarlierFile)
{
    Add(M::MT_TEXT_ROOM, u"new");
    for (port::kernel::FileFault fault :
         {port::kernel::FileFault::Write, port::kernel::FileFault::Flush, port::kernel::FileFault::Rename})
    {
        SCOPED_TRACE(int(fault));
        // The stream is a temporary and closes at the end of this statement, so "old log" is on
        // disk before the save starts. Each round writes it anew.
        std::ofstream(m_Target, std::ios::binary) << "old log";
        port::kernel::SetFileFault(fault, 1, 28 /* ENOSPC */);
        EXPECT_EQ(m_Room->Chat_SaveToFile(Target()), 0);
        // Disarmed before the next round and before the last save, which has to succeed.
        port::kernel::SetFileFault(fault, 0, 0);
        EXPECT_EQ(ReadAll(m_Target), "old log");
        EXPECT_FALSE(TemporaryLeft());
    }
    // The same message saves normally after three failures, and its line replaces "old log"
    // instead of being added to it.
    EXPECT_EQ(m_Room->Chat_SaveToFile(Target()), 1);
    EXPECT_EQ(ReadAll(m_Target), "2023-11-14 22:13 bob: new\r\n");
}
} // namespace
