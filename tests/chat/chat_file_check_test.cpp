// The chat controller's file checks: the kind lists of the definition, the verdicts by kind and
// size, pictures scaled down and saved again before sending, and several checks at once, each
// answered for its own conversion only.
#include "chat/chat_world.h"

#include "files/mos_file.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/bitmap/pig_picture_modifier.h"
#include "picture/pig_picture.h"
#include "picture/pig_picture_sequence.h"

#include <cfloat>
#include <filesystem>
#include <fstream>

namespace
{
// Records the verdicts that reach it as the requesting node.
class VerdictRecorder : public RTTI_Node
{
public:
    // One answer as it arrived: the reported path, which for a converted picture differs from the
    // path asked about, and the verdict value.
    struct Verdict
    {
        std::string file;
        int32_t verdict;
    };
    // Both recorders are connected to the same event, so each sees the answers meant for the
    // other. The first argument names the requesting node and sorts them out.
    void OnVerdict(const EVS_RecordT<const RTTI_Node*, MOS_FileName, int32_t>& record)
    {
        if (record.Arg<0>() != this) return;
        MOS_FileName file = record.Arg<1>();
        verdicts.push_back({Narrow(file.FileName_GetFullName()), record.Arg<2>()});
    }
    std::vector<Verdict> verdicts;
    EVS_HandlerTemplate<VerdictRecorder> handler;
};

// Fixture with a folder of its own and two requesters. Two are needed to show that an answer goes
// to the node that asked and not to the other.
class ChatFileChecks : public ChatWorld
{
protected:
    void SetUp() override
    {
        ChatWorld::SetUp();
        // The process id keeps test processes that run side by side out of each other's files.
        m_Dir = std::filesystem::temp_directory_path() / ("tarvo_filecheck_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Dir);
        for (VerdictRecorder* r : {&m_First, &m_Second})
            EVS_Connect(m_Chats->IsFileFormatAllowed, m_Chats, r, r->handler, &VerdictRecorder::OnVerdict);
    }
    void TearDown() override
    {
        // The handlers are disconnected while the controller still exists; the recorders are
        // members and outlive the base class's TearDown().
        m_First.handler.Handler_DisconnectAll();
        m_Second.handler.Handler_DisconnectAll();
        // With an error code the removal reports failure without throwing, so the base teardown
        // still runs.
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir, ignored);
        ChatWorld::TearDown();
    }
    // Builds the name without creating a file, which is how the tests get a missing one.
    MOS_FileName Path(const std::string& name) const { return MOS_FileName(W((m_Dir / name).string())); }
    // The temporary stream closes within the statement, so the file has its full size before a
    // check looks at it.
    MOS_FileName Bytes(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_Dir / name, std::ios::binary) << bytes;
        return Path(name);
    }
    MOS_FileName Png(const std::string& name, int32_t width, int32_t height) const
    {
        std::vector<PIG_Color::BGRA_U8> pixels(size_t(width) * size_t(height));
        EXPECT_EQ(PIG_SavePixelsToFile(Path(name), width, height, pixels.data(), 1, 80), 1);
        return Path(name);
    }
    // Kinds count from 1 and the list's children from 0: kind 2 changes the child at index 1. Kind
    // 0 has no list of its own and must not be passed.
    void SetMaxSize(int32_t kind, int32_t size)
    {
        DAB_Node* list = m_Chats->Node_GetChild(u"fileformat", 0)->Node_GetChildAt(kind - 1);
        list->FindNode<DAB_S32>(u"maxsize")->S32_SetValue(size, 0);
    }

    std::filesystem::path m_Dir;
    VerdictRecorder m_First;
    VerdictRecorder m_Second;
};

// Adds the picture modifier, whose worker threads do the conversions. Verdicts on converted
// pictures arrive when FinishConversions() runs its updates.
class ChatPictureChecks : public ChatFileChecks
{
protected:
    // Set in the constructor because gtest calls SetUp() later, so the flag is in place when the
    // base class builds the world.
    ChatPictureChecks() { m_StartAssets = true; }
    void SetUp() override
    {
        ChatFileChecks::SetUp();
        m_Modifier = std::make_unique<PIG_PictureModifier>(ChatText(u"Pictures"), 1, 86400.0f);
    }
    void TearDown() override
    {
        // The modifier goes first, in reverse order of creation, while the world it was created in
        // still stands.
        m_Modifier.reset();
        ChatFileChecks::TearDown();
    }
    // Reports finished conversions until every started one has ended.
    void FinishConversions()
    {
        // Each round moves the clock and runs the modifier's update before testing. The pending
        // count covers the chat controller's conversions; the comparison of idle threads with all
        // threads also waits for sequences given to the modifier directly.
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                m_AssetParts->clock.Advance(0.01);
                m_Modifier->Executor_Update(FLT_MAX);
                return m_Chats->ChatController_GetPendingConversionCount() == 0 &&
                       m_Modifier->Executor_GetThreadCount(MOS_Executor::THREAD_IDLE) ==
                           m_Modifier->Executor_GetThreadCount(-1);
            }));
        // A thread may have become idle after the last round's update, so one more update delivers
        // what it finished.
        m_AssetParts->clock.Advance(0.01);
        m_Modifier->Executor_Update(FLT_MAX);
    }
    std::unique_ptr<PIG_PictureModifier> m_Modifier;
};
} // namespace

TEST_F(ChatFileChecks, KindListsCompareExtensionsWithoutCase)
{
    // Kinds 1 to 4 each select one list, 0 accepts a match in any list, and 5 or -1 selects
    // nothing. The whole extension must match, so "a.pn" and "a.pngx" fail; "png" has no dot and
    // therefore no extension.
    struct Case
    {
        const char* file;
        int32_t kind;
        int32_t allowed;
    } cases[] = {
        {"a.png", 1, 1},  {"a.PNG", 1, 1},  {"a.Jpeg", 1, 1}, {"a.png", 2, 0},   {"a.png", 0, 1},
        {"a.ogg", 2, 1},  {"a.ogg", 0, 1},  {"a.txt", 3, 1},  {"a.txt", 0, 1},   {"a.txt", 1, 0},
        {"a.zip", 4, 1},  {"a.zip", 0, 1},  {"a.pn", 1, 0},   {"a.pngx", 1, 0},  {"a", 0, 0},
        {"a.exe", 0, 0},  {"a.png", 5, 0},  {"a.png", -1, 0}, {"png", 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " kind " + std::to_string(c.kind));
        EXPECT_EQ(m_Chats->ChatController_IsFileFormatAllowed(MOS_FileName(c.file), c.kind), c.allowed);
    }
    // A list node of another class, and a missing list, allow nothing.
    DAB_Node* formats = m_Chats->Node_GetChild(u"fileformat", 0);
    DAB_Node* sounds = formats->Node_GetChildAt(1);
    // Taking out the second child moves the later ones up by one: kind 3 now reaches the list that
    // was kind 4.
    formats->Node_ChildDetach(sounds);
    EXPECT_EQ(m_Chats->ChatController_IsFileFormatAllowed(MOS_FileName("a.zip"), 3), 0); // now the misc list
    EXPECT_EQ(m_Chats->ChatController_IsFileFormatAllowed(MOS_FileName("a.zip"), 4), 0); // no fourth child
    formats->Node_ChildAttach(sounds);
}

// The verdict is 0 when the file may be sent, -1 when its kind is not sent at all, and otherwise
// the limit that was exceeded.
TEST_F(ChatFileChecks, VerdictsByKindAndSize)
{
    SetMaxSize(2, 10);
    SetMaxSize(4, 0);
    const MOS_FileName text = Bytes("notes.txt", "hello");
    // Exactly ten bytes against a limit of ten passes; the eleven bytes of the next file exceed it
    // and are answered with 10.
    const MOS_FileName small = Bytes("small.ogg", "0123456789");
    const MOS_FileName large = Bytes("large.ogg", "0123456789A");
    const MOS_FileName misc = Bytes("big.zip", std::string(5000, 'z'));
    const MOS_FileName missing = Path("missing.ogg");
    // 106 bytes in all, well over the limit of 50 set below.
    const MOS_FileName gif = Bytes("anim.gif", std::string("GIF89a") + std::string(100, '\0'));
    // These checks are answered within the call, so the verdicts stand in the order of this list
    // without any waiting.
    for (const MOS_FileName& file : {text, small, large, misc, missing}) m_Chats->ChatController_CheckFile(file, &m_First);
    SetMaxSize(1, 50);
    m_Chats->ChatController_CheckFile(gif, &m_Second);

    ASSERT_EQ(m_First.verdicts.size(), 5u);
    // Texts are never sent, though the kind test allows them.
    EXPECT_EQ(m_First.verdicts[0].verdict, -1);
    EXPECT_EQ(m_First.verdicts[1].verdict, 0);
    EXPECT_EQ(m_First.verdicts[2].verdict, 10);
    // A zero limit never blocks; an unreadable size counts as 4,294,967,295 bytes.
    EXPECT_EQ(m_First.verdicts[3].verdict, 0);
    EXPECT_EQ(m_First.verdicts[4].verdict, 10);
    // A GIF is checked as it is, against the picture limit, and no conversion starts.
    ASSERT_EQ(m_Second.verdicts.size(), 1u);
    EXPECT_EQ(m_Second.verdicts[0].verdict, 50);
    EXPECT_EQ(m_Second.verdicts[0].file, Narrow(gif.FileName_GetFullName()));
    EXPECT_EQ(m_Chats->ChatController_GetPendingConversionCount(), 0);
}

TEST_F(ChatPictureChecks, PictureIsScaledDownAndTheCopyIsReported)
{
    const MOS_FileName big = Png("photo.png", 3000, 2000);
    m_Chats->ChatController_CheckFile(big, &m_First);
    // The call only starts the conversion; the answer has to wait for the modifier's update.
    EXPECT_TRUE(m_First.verdicts.empty());
    FinishConversions();
    ASSERT_EQ(m_First.verdicts.size(), 1u);
    EXPECT_EQ(m_First.verdicts[0].verdict, 0);
    const std::string copy = m_First.verdicts[0].file;
    // The copy has another path but keeps the original name inside it, so the user's own picture
    // is not overwritten.
    EXPECT_NE(copy, Narrow(big.FileName_GetFullName()));
    EXPECT_NE(copy.find("photo.png"), std::string::npos);
    PIG_Bitmap32 saved;
    ASSERT_EQ(PIG_LoadFileToBitmap(MOS_FileName(W(copy)), saved, 0, PIG_Picture::NO_PIXEL_LIMIT, 0), 1);
    EXPECT_LE(saved.Bitmap_GetWidth(), 800);
    EXPECT_LE(saved.Bitmap_GetHeight(), 800);
    // The lower bound catches a picture shrunk too far: 3000 x 2000 fitted into 800 is about 800 x
    // 533.
    EXPECT_GE(saved.Bitmap_GetWidth(), 790);
}

TEST_F(ChatPictureChecks, EachCheckGetsItsOwnAnswerAndForeignConversionsAreIgnored)
{
    const MOS_FileName one = Png("one.png", 40, 30);
    const MOS_FileName two = Png("two.jpg", 50, 20);
    const MOS_FileName broken = Bytes("broken.png", "not a picture at all");
    // A limit far above these tiny pictures, so that size plays no part in the verdict.
    SetMaxSize(1, 100000);
    m_Chats->ChatController_CheckFile(one, &m_First);
    m_Chats->ChatController_CheckFile(two, &m_Second);
    // The extension passes the kind test, so a conversion is started, and it fails when the
    // content is read.
    m_Chats->ChatController_CheckFile(broken, &m_Second);
    // A conversion of another part of the program ends first: it answers nobody.
    auto* foreign = new PIG_PictureSequence(&m_First, one, PIG_Picture::NO_PIXEL_LIMIT, 0, Path("foreign.png"), 80);
    // The sequence names m_First and the same source as the first check. A controller that matched
    // by node or file would answer twice; the single verdict below shows that it does not.
    m_Modifier->PictureModifier_Run(foreign, 1, 1);
    FinishConversions();
    ASSERT_EQ(m_First.verdicts.size(), 1u);
    EXPECT_NE(m_First.verdicts[0].file.find("one.png"), std::string::npos);
    EXPECT_EQ(m_First.verdicts[0].verdict, 0);
    // The broken picture's conversion fails and gets no answer.
    ASSERT_EQ(m_Second.verdicts.size(), 1u);
    EXPECT_NE(m_Second.verdicts[0].file.find("two.jpg"), std::string::npos);
}

TEST_F(ChatPictureChecks, HostilePicturesGetNoVerdictAndNoCrash)
{
    // A PNG header that declares 100,000 x 100,000 pixels, and a name of 10,000 bytes.
    std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0", 29);
    // PNG places a four-byte checksum behind the chunk data. No picture data follows, so the file
    // is little more than its claim of 10,000,000,000 pixels, a count that does not fit in 32
    // bits.
    header += std::string(4, '\0');
    m_Chats->ChatController_CheckFile(Bytes("huge.png", header), &m_First);
    // No file of that name is created; the length of the name alone is under test.
    m_Chats->ChatController_CheckFile(MOS_FileName(W(std::string(10000, 'n') + ".png")), &m_First);
    FinishConversions();
    // FinishConversions() has already shown that nothing is left pending, so silence here means
    // ended without an answer, not still running.
    EXPECT_TRUE(m_First.verdicts.empty());
}
