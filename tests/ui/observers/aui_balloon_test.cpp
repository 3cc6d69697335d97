// The chat balloon on the overlay's template of data.big: creation, the buttons and their events,
// the sender leaving and returning, the answer countdown, the content and frame layout, the tail,
// the glide and the fade, the content by message type with its colours and tool tips, and hostile
// messages of other users.
#include "chat/chat_world.h"

#include "asset/kinds/sga_smiley.h"
#include "asset/sga_file.h"
#include "base/mos_terminate.h"
#include "files/mos_file_crc.h"
#include "picture/font/pig_font.h"
#include "picture/font/pig_text_output.h"
#include "picture/pig_picture_png.h"
#include "platform/os_windows.h"
#include "port/sound/sound_test_util.h"
#include "render/material/dob_screen.h"
#include "support/data_big_depot.h"
#include "support/manual_mix_sound.h"
#include "ui/balloon_test_support.h"
#include "ui/observers/aui_balloon.h"
#include "support/ui_roles_stand_ins.h"
#include "ui/ui_test_support.h"
#include "ui/ui_text_support.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
using BText = AUI_Balloon::Text;
using MT = SGC_ChatMessage::MESSAGE_TYPE;

// The events of a balloon, one line each.
class BalloonTrace : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(BalloonTrace, "BalloonTrace", RTTI_Node)

public:
    // Each event gets a handler member of its own, so one trace follows one balloon, and a test
    // that compares two balloons uses two traces. The traces are locals of the tests while the
    // watched balloons belong to the fixture, so a trace ends before its balloon does.
    void Watch(AUI_Balloon& b)
    {
        EVS_Connect(b.WhisperBalloonClicked, &b, this, m_Whisper, &BalloonTrace::OnWhisper);
        EVS_Connect(b.BalloonTouched, &b, this, m_Touched, &BalloonTrace::OnTouched);
        EVS_Connect(b.BrowseImages, &b, this, m_Browse, &BalloonTrace::OnBrowse);
        EVS_Connect(b.LinkBalloonClicked, &b, this, m_Link, &BalloonTrace::OnLink);
        EVS_Connect(b.BalloonMenuRootClicked, &b, this, m_Menu, &BalloonTrace::OnMenu);
        EVS_Connect(b.PairAnimationAccept, &b, this, m_Accept, &BalloonTrace::OnAccept);
        EVS_Connect(b.PairAnimationReject, &b, this, m_Reject, &BalloonTrace::OnReject);
        EVS_Connect(b.PairAnimationTimeout, &b, this, m_Timeout, &BalloonTrace::OnTimeout);
        EVS_Connect(b.PairAnimationPlay, &b, this, m_Play, &BalloonTrace::OnPlay);
    }
    // The number in the line is the sender's: a whisper balloon of sender 9 gives "whisper 9".
    void OnWhisper(const EVS_RecordT<int32_t>& r)
    {
        m_Lines.push_back("whisper " + std::to_string(r.Arg<0>()));
    }
    // The message in the middle argument is left out of the line. The first number is 1 when the
    // pointer enters the button and 0 when it leaves, the last tells whether the sender is still
    // in the chat: "touched 1 0" is a hover over the balloon of someone who has left.
    void OnTouched(const EVS_RecordT<int32_t, SGC_ChatMessage*, int32_t>& r)
    {
        m_Lines.push_back("touched " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<2>()));
    }
    void OnBrowse(const EVS_RecordT<SGC_ChatMessage*>&) { m_Lines.push_back("browse"); }
    void OnLink(const EVS_RecordT<SGC_ChatMessage*>&) { m_Lines.push_back("link"); }
    void OnMenu(const EVS_RecordT<SGC_ChatMessage*>&) { m_Lines.push_back("menu"); }
    void OnAccept(const EVS_RecordT<SGC_ChatMessage*>&) { m_Lines.push_back("accept"); }
    void OnReject(const EVS_RecordT<SGC_ChatMessage*>&) { m_Lines.push_back("reject"); }
    void OnTimeout(const EVS_RecordT<SGC_ChatMessage*>&) { m_Lines.push_back("timeout"); }
    void OnPlay(const EVS_RecordT<SGC_ChatMessage*>&) { m_Lines.push_back("play"); }

    // One list for all handlers, so the order of the lines is the order of the events, whatever
    // their kind. Tests clear it between steps to compare just the lines of the next step.
    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<BalloonTrace> m_Whisper, m_Touched, m_Browse, m_Link, m_Menu, m_Accept, m_Reject,
        m_Timeout, m_Play;
};

// The click handler's call for a button whose action is the text.
void ClickAction(AUI_Balloon* balloon, const char* action)
{
    const BText text(action);
    EVS_RecordT<BText> record;
    record.m_Event = nullptr;
    // The record holds the address of the text, not a copy, so the text has to live until the
    // handler has returned.
    record.m_Values[0] = &text;
    balloon->OnButtonClickedImplementation(record);
}

// A sound sample that plays until told otherwise: its calls, one line each.
class FakeSample : public SGI_SoundSample
{
    RTTI_DECLARE_CLASS_INLINE(FakeSample, "FakeSample", SGI_SoundSample)

public:
    // The list belongs to the test and must outlive the sample. All samples of a test write to the
    // same list, so calls of different samples stand in the order they were made.
    explicit FakeSample(std::vector<std::string>* calls) : m_Calls(calls) {}
    int32_t Sample_LoadFile(const MOS_FileName& file) override
    {
        // The file is only noted, not opened, so a test can compare the exact path the balloon
        // asked for, and a file of four bytes is enough to stand for a sound.
        m_Calls->push_back("load " +
                           Narrow(std::u16string_view(file.FileName_GetFullName().StringMemory_GetText())));
        return 0;
    }
    int32_t Sample_Play(int64_t start) override
    {
        m_Calls->push_back("play " + std::to_string(start));
        m_Playing = 1;
        return 0;
    }
    int Sample_IsPlaying() const override { return m_Playing; }
    // Ends the playing state without firing the stopped event. A balloon whose second click leads
    // here has to put its icon back by itself; only End() tells it through the event.
    int32_t Sample_StopChannel() override
    {
        m_Calls->push_back("stopchannel");
        m_Playing = 0;
        return 0;
    }
    // Without force the sample goes on playing, and just the call is noted. The line "stop 0 1" is
    // a forced stop that does not keep the playlist.
    int32_t Sample_Stop(int keepPlaylist, int force) override
    {
        m_Calls->push_back("stop " + std::to_string(keepPlaylist) + " " + std::to_string(force));
        if (force) m_Playing = 0;
        return 0;
    }
    // The playlist getter below returns this same event, so End() reaches a listener on either of
    // the two.
    EVS_EventT<>& Sample_GetStoppedEvent() override { return m_Stopped; }
    int32_t Sample_LoadStream(const MOS_StringT<24, 1>&) override { return 8; }
    EVS_EventT<>& Sample_GetPlaylistStoppedEvent() override { return m_Stopped; }
    // The sound ended by itself.
    void End()
    {
        // The state changes before the event goes out, so a handler that asks whether the sample
        // plays already gets 0.
        m_Playing = 0;
        m_Stopped.Event_Fire();
    }

    std::vector<std::string>* m_Calls;
    int m_Playing = 0;
    EVS_EventT<> m_Stopped;
};

// The platform object, without message boxes.
class BalloonSoundOs : public OS_Windows
{
public:
    // Answers 1 at once, as a real box would wait for a click and hold up the test run.
    int OS_ShowMessageBox(int, int, MOS_StringTemp, MOS_StringTemp) override { return 1; }
};

// Takes the stored length instead of looking for the end mark, so a zero character inside the text
// does not cut it short.
std::string Str(const BText& text)
{
    return Narrow(std::u16string_view(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())));
}

// Owns the messages, balloons and file assets, which point to each other with plain pointers, and
// gives them up in a fixed order. In these tests sender 7 is the own user and sender 9 somebody
// else; the number decides this and not the name, as the smiley cases show with both numbers under
// "Ann".
class BalloonTest : public ChatWorld
{
protected:
    // The time zone is fixed first, because tool tips print the message time as local time: with
    // UTC kTime reads "2024-01-02 03:04" on every machine. The data has to be mounted before the
    // layout and the font are asked for.
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        // The value is copied because setenv may overwrite the memory that getenv returned.
        // Whether the variable existed is kept apart, as an unset TZ and an empty one are not the
        // same to the C library.
        m_FormerTz = tz ? tz : "";
        m_HadTz = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        ChatWorld::SetUp();
        // The class takes its log switch when told to by the next line, so the value must be in
        // place before. Without it the tests that compare warnings could not count on finding them
        // in the log.
        m_Switches.m_Values["-AUI_Balloon"] = "w,e";
        AUI_Balloon::GetStaticClass()->Class_ReadLogSwitch();
        ASSERT_TRUE(ui_test::MountDataBig());
        USI_File::LanguageIndex = nullptr;
        USI_File file;
        m_Layout = file.Load(MOS_FileName("gui/chatscene.usi"), 1, 0);
        ASSERT_NE(m_Layout, nullptr);
        m_Template = m_Layout->FindNodeByName(MOS_StringTemp(u"BalloonTemplate"));
        // Checked here because Balloon_Create returns null for a template that is no window, which
        // would make every later test fail in a less obvious place.
        ASSERT_NE(USI_Node_Window::DynamicCast(m_Template), nullptr);
        // The expected sizes are measured with this font, so a missing font should stop the test
        // here and not show up as a wrong width later.
        ASSERT_NE(
            PIG_FontManager::FontManager_GetInstance()->GetFont(MOS_FileName("gui\\font\\sans_12pt"), 1),
            nullptr);
    }
    void TearDown() override
    {
        // Balloons go first, as they point to their messages, then the messages, as they point to
        // their assets, and the assets last. Another order would leave pointers to freed objects
        // while the destructors run.
        m_Balloons.clear();
        m_Messages.clear();
        m_Files.clear();
        // GoogleTest calls TearDown even when an assertion in SetUp failed, so the device is
        // tested before it is used.
        if (USI_Device* device = USI_Device::GetInstance())
        {
            // The layout is handed over and collected at once, while the device still exists;
            // ChatWorld::TearDown follows below. m_Template is a node inside the layout and needs
            // no release of its own.
            device->AddToGarbageCollector(m_Layout, 0, 0);
            device->GarbageCollect();
        }
        // The screen object is shared by all tests. A canvas left by the test of the screen factor
        // would scale the widths in the tests after it.
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        ChatWorld::TearDown();
        test_data_big::DeleteDepots();
        // Brings back the former state exactly: a variable that was not set is removed again and
        // not left empty. The tzset after it makes the C library take up the change.
        if (m_HadTz)
            setenv("TZ", m_FormerTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // A message of the type from the sender; ready unless pending.
    SGC_ChatMessage* Message(MT type, uint64_t sender, const char16_t* name, const char16_t* text,
                             bool pending = false)
    {
        auto message = std::make_unique<SGC_ChatMessage>();
        // The secondary text keeps its initial "default", as a line from the server has it.
        message->ChatMessage_Init(1, {sender, BText(name), BText()}, 0, 0, type, BText(text), kTime, 0, 0, 0);
        // Without this flag a smiley, link or pair animation shows the loading mark instead of its
        // content, and a file without an asset shows the placeholder that asks for the file.
        if (!pending) message->m_StateFlags |= SGC_ChatMessage::FLAG_READY;
        m_Messages.push_back(std::move(message));
        // The pointer stays good when more messages are added: the vector may move its unique
        // pointers, but the messages themselves stay where they are on the heap.
        return m_Messages.back().get();
    }
    // Makes a balloon without a window, for the tests of calls that come before Balloon_Create.
    // Like the messages, it keeps its address when the vector grows.
    AUI_Balloon* Balloon(int32_t minimum = 64, int32_t maximum = 256)
    {
        m_Balloons.push_back(std::make_unique<AUI_Balloon>(minimum, maximum));
        return m_Balloons.back().get();
    }
    AUI_Balloon* Create(SGC_ChatMessage* message, int32_t minimum = 64, int32_t maximum = 256)
    {
        AUI_Balloon* balloon = Balloon(minimum, maximum);
        // An EXPECT and not an ASSERT, because the fatal form can only return from a void
        // function. A failed creation is therefore reported, but the balloon is still returned,
        // without a window.
        EXPECT_NE(balloon->Balloon_Create(m_Template, message, 1.5f), nullptr);
        return balloon;
    }
    template <class T> static T* Find(AUI_Balloon* balloon, const char16_t* name)
    {
        // Searches the balloon's own window, the clone, and so never returns a node of the
        // template.
        return balloon_test::Find<T>(balloon->Balloon_GetWindow(), name);
    }
    static int32_t Child(AUI_Balloon* balloon, const char16_t* name)
    {
        return balloon_test::Child(balloon->Balloon_GetWindow(), name);
    }
    // Fires the button's event with the action the button carries right now. A button with an
    // empty action thus still sends its event, and the balloon has to ignore it.
    static void Click(AUI_Balloon* balloon, const char16_t* button)
    {
        USI_Node_Button* node = Find<USI_Node_Button>(balloon, button);
        ASSERT_NE(node, nullptr);
        node->ButtonClicked.Event_Fire(node->Action);
    }
    // The window's hide has ended.
    static void EndHide(USI_Node_Window* window)
    {
        // The state is set before the event is fired, so that the balloon finds the window hidden
        // when its handler looks. Firing the event on a window that is not hidden is a case of its
        // own, used for cancelled hides.
        window->SetHiddenState();
        window->WindowHidden.Event_Fire();
    }
    // The colour commands of the balloon text: "position:b,g,r,a" each, as the bytes are stored.
    static std::vector<std::string> Commands(AUI_Balloon* balloon)
    {
        std::vector<std::string> out;
        USI_Node_Text* text = Find<USI_Node_Text>(balloon, u"BalloonText");
        // The other commands are skipped by their type, which also makes the static cast below
        // valid. As an example, "0:0,119,255,255" means that from character 0 on the text has blue
        // 0, green 119, red 255 and full alpha.
        for (const auto& command : text->ExtraCommands)
            if (command->m_Type == PIG_TextOutput::COMMAND_SETCOLOR)
            {
                const auto* c = static_cast<const PIG_TextOutput::Command_SetColor*>(command.get());
                out.push_back(std::to_string(c->m_Position) + ":" + std::to_string(c->m_Color.b) + "," +
                              std::to_string(c->m_Color.g) + "," + std::to_string(c->m_Color.r) + "," +
                              std::to_string(c->m_Color.a));
            }
        return out;
    }
    // The lines returned are taken out of the log: the tail test calls this twice without clearing
    // in between, and the second result no longer holds the first warning.
    std::vector<std::string> Warnings() { return balloon_test::TakeWarnings(m_Log, "AUI_Balloon::"); }
    // Expected sizes come from the same font as the balloon text, so the tests hold no pixel
    // widths that depend on the glyphs.
    std::pair<int32_t, int32_t> Measure(const std::u16string& text, int32_t width)
    {
        return balloon_test::Measure("gui\\font\\sans_12pt", text, width);
    }

    // 2024-01-02 03:04:00 UTC.
    static constexpr uint64_t kTime = 1704164640;
    USI_Node* m_Layout = nullptr;
    USI_Node* m_Template = nullptr;
    // A file asset of the name, loaded, whose local file is the written file: a picture read into
    // its picture set, or the bytes as its one plain file.
    SGA_File* FileAsset(const std::string& name, const std::string& local, bool picture)
    {
        // The file must have been written before. The asset is marked loaded by hand, so no loader
        // runs, and the balloon meets it as if the download had ended.
        auto file = std::make_unique<SGA_File>();
        file->m_FileName = BText(ui_test::Wide(name).c_str());
        file->m_State = SGA_Asset::ASSET_STATE::loaded;
        const std::string path = std::string(::testing::TempDir()) + "/" + local;
        file->m_RemoteFile.localFile = MOS_FileName(path.c_str());
        auto* data = new SGA_File::Data(1 << 24, nullptr);
        // The asset takes the data object over, and the plain pointer is used on to fill it. There
        // is no delete for it here.
        file->Asset_SetLoadData(data);
        if (picture)
            EXPECT_TRUE(data->Data_LoadPictureFile(0, MOS_FileName(path.c_str())));
        else
            EXPECT_TRUE(data->Data_LoadBinaryFile(0, MOS_FileName(path.c_str())));
        // The fixture keeps the asset until TearDown, because a message refers to it by a plain
        // pointer.
        m_Files.push_back(std::move(file));
        return m_Files.back().get();
    }
    static void WriteBytes(const std::string& local, const std::vector<uint8_t>& bytes)
    {
        // Binary mode keeps the bytes as given, without line end conversion. The stream is a
        // temporary that closes at the end of the statement, so the file is complete when the next
        // call reads it.
        std::ofstream(std::string(::testing::TempDir()) + "/" + local, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static void WritePng(const std::string& local, int32_t w, int32_t h)
    {
        // One opaque colour for all pixels: the tests that use the picture look at its size and
        // not at its content.
        std::vector<PIG_Color::BGRA_U8> pixels(size_t(w) * size_t(h), PIG_Color::BGRA_U8{10, 20, 30, 255});
        const std::string path = std::string(::testing::TempDir()) + "/" + local;
        MOS_FileName file(path.c_str());
        ASSERT_TRUE(PIG_PicturePNG::WriteData_BGRA8888(w, h, pixels.data(), file, 1));
    }
    // The data is the message text, here a word for the sender's side and the file name, as in "u1
    // pic.png". Pass 7 as the sender for a file of the own user.
    SGC_ChatMessage* FileMessage(const char16_t* data, SGA_Asset* asset, uint64_t sender = 9)
    {
        SGC_ChatMessage* message = Message(MT::MT_FILE, sender, u"Ann", data);
        message->m_Asset = asset;
        return message;
    }

    // TearDown empties these three by hand. Left to the destructor they would go in reverse order,
    // files first, while balloons and messages still point to them.
    std::vector<std::unique_ptr<SGC_ChatMessage>> m_Messages;
    std::vector<std::unique_ptr<AUI_Balloon>> m_Balloons;
    std::vector<std::unique_ptr<SGA_File>> m_Files;
    std::string m_FormerTz;
    bool m_HadTz = false;
};

TEST_F(BalloonTest, ConstructionMakesTheWidthsEvenAwayFromZero)
{
    // An odd width moves one step away from zero: 5 becomes 6, and -3 becomes -4 where plain
    // rounding up would give -2. Even widths let the frame be halved around its middle without
    // fractions.
    AUI_Balloon balloon(5, -3);
    EXPECT_EQ(balloon.m_MinimumWidth, 6);
    EXPECT_EQ(balloon.m_MaximumWidth, -4);
    // The 4 is the flag for a sender who is in the chat; a new balloon starts with that flag
    // alone.
    EXPECT_EQ(balloon.m_Flags, 4u);
    EXPECT_EQ(balloon.m_HorizontalPadding, 0);
    EXPECT_EQ(balloon.Balloon_GetWindow(), nullptr);
    balloon.Balloon_SetSize(7, 9, 3, 5);
    EXPECT_EQ(balloon.m_MinimumWidth, 8);
    EXPECT_EQ(balloon.m_MaximumWidth, 10);
    // The paddings are taken as they are, odd values too; only the widths are made even.
    EXPECT_EQ(balloon.m_HorizontalPadding, 3);
    EXPECT_EQ(balloon.m_VerticalPadding, 5);
}

TEST_F(BalloonTest, CreationClonesTheTemplateAndPlacesTheBody)
{
    AUI_Balloon* none = Balloon();
    // A missing message gives null, and so does the wrong node type below. Both attempts leave the
    // balloon without a window, so the same object could still be created properly.
    EXPECT_EQ(none->Balloon_Create(m_Template, nullptr, 0.0f), nullptr);
    // A template that is no window makes no balloon.
    SGC_ChatMessage* message = Message(MT::MT_TEXT_ROOM, 9, u"Ann", u"hi");
    EXPECT_EQ(none->Balloon_Create(m_Template->FindNodeByName(MOS_StringTemp(u"Balloon")), message, 0.0f),
              nullptr);
    EXPECT_EQ(none->Balloon_GetWindow(), nullptr);

    AUI_Balloon* balloon = Balloon();
    // The balloon gets a glide and the finished flag, and the template a position, before
    // creation. All of it must be gone afterwards: the clone stands at the origin and just the
    // sender flag is left.
    balloon->Balloon_MoveTo(MAT_Vector3{5.0f, 5.0f, 0.0f}, 0.0f, 0.0f);
    balloon->m_Flags |= AUI_Balloon::FLAG_FINISHED;
    m_Template->m_Position = MAT_Vector3{30.0f, 40.0f, 0.0f};
    USI_Node_Window* window = balloon->Balloon_Create(m_Template, message, 2.5f);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window, m_Template);
    EXPECT_EQ(window->m_Position.x, 0.0f);
    EXPECT_EQ(window->m_Position.y, 0.0f);
    EXPECT_EQ(balloon->m_Flags, 4u);
    EXPECT_EQ(balloon->m_CreationTime, 2.5f);
    EXPECT_EQ(balloon->m_SenderId, 9);
    EXPECT_EQ(balloon->Balloon_GetMimeType(), AUI_Balloon::MIME_TEXT);
    // Creation also writes the kind of content back into the message, not only into the balloon.
    EXPECT_EQ(message->m_BalloonLayout, uint32_t(AUI_Balloon::MIME_TEXT));
    ASSERT_GT(balloon->Balloon_GetOuterSize().y, 0.0f);
    // The body is raised by half its outer height: with a height of 64 it stands at -32, so its
    // lower edge comes to lie at the window's origin. Y grows downwards here, as the frame test
    // shows with the top edge at -24 and the bottom edge at 24.
    EXPECT_EQ(Find<USI_Node>(balloon, u"Balloon")->m_Position.y, -0.5f * balloon->Balloon_GetOuterSize().y);
}

TEST_F(BalloonTest, RoomTextsShowNameAndTextWithTheirColours)
{
    SGC_ChatMessage* plain = Message(MT::MT_TEXT_ROOM, 9, u"Ann", u"hi");
    AUI_Balloon* balloon = Create(plain);
    // In "Ann: hi" the name has 3 characters and the colon is at 3, so the text colour begins at
    // 4, on the space, where a change of colour cannot be seen.
    EXPECT_EQ(Str(balloon->Balloon_GetText()), "Ann: hi");
    // Name colour index 0 gives (255, 119, 0); the commands hold BGRA bytes.
    EXPECT_EQ(Commands(balloon), (std::vector<std::string>{"0:0,119,255,255", "4:64,64,64,255"}));
    // The node's own grey is separate from the colour commands; the commands set the colour from
    // their position on.
    const PIG_Color::RGBA_F32 grey = Find<USI_Node_Text>(balloon, u"BalloonText")->TextColor;
    EXPECT_EQ(grey.r, 0.5f);
    EXPECT_EQ(grey.a, 1.0f);
    EXPECT_EQ(Child(balloon, u"MenuRootSwitch"), 1);

    SGC_ChatMessage* translated = Message(MT::MT_TEXT_ROOM, 9, u"Ann", u"hi");
    // The alternative text goes on a line of its own. "Ann: hi" has 7 characters, so the third
    // command stands at 7, on the line break before "hallo".
    translated->m_AlternativeText = BText(u"hallo");
    translated->m_NameColour = 1;
    AUI_Balloon* second = Create(translated);
    EXPECT_EQ(Str(second->Balloon_GetText()), "Ann: hi\nhallo");
    EXPECT_EQ(Commands(second),
              (std::vector<std::string>{"0:0,0,204,255", "4:64,64,64,255", "7:160,160,160,255"}));

    struct NameColour
    {
        int32_t index;
        const char* command;
    } colours[] = {
        {0, "0:0,119,255,255"}, {9, "0:0,119,255,255"}, {2, "0:6,154,78,255"}, {7, "0:54,52,46,255"}};
    // Index 9 gives the same colour as index 0. Only the first command is compared, as that is the
    // one for the name.
    for (const NameColour& c : colours)
    {
        SCOPED_TRACE(c.index);
        SGC_ChatMessage* message = Message(MT::MT_TEXT_ROOM, 9, u"Ann", u"hi");
        message->m_NameColour = c.index;
        EXPECT_EQ(Commands(Create(message)).front(), c.command);
    }
}

TEST_F(BalloonTest, ShoutedWhisperedAndPlainTextsPlaceTheirColourCommands)
{
    // The text colour begins at n + t + d: for "Ann (shouts): hi" that is 3 + 8 + 2 = 13, the
    // space after the colon, and 3 + 10 + 2 = 15 for the whisper. The third command stands on the
    // line break, at 16 and 18. A plain text has no name, and its one command stands at 3, behind
    // the break, on the "x" itself.
    struct Case
    {
        MT type;
        const char16_t* secondary;
        const char* text;
        std::vector<std::string> commands;
    } cases[] = {
        // n = 3, t = 8 ("(shouts)"), d = 2.
        {MT::MT_TEXT_SHOUTED, u"", "Ann (shouts): hi", {"0:0,0,229,255", "13:0,0,153,255"}},
        {MT::MT_TEXT_SHOUTED,
         u"x",
         "Ann (shouts): hi\nx",
         {"0:0,0,229,255", "13:0,0,153,255", "16:160,160,160,255"}},
        // t = 10 ("(whispers)").
        {MT::MT_TEXT_WHISPERED,
         u"x",
         "Ann (whispers): hi\nx",
         {"0:255,136,0,255", "15:153,81,0,255", "18:160,160,160,255"}},
        {MT::MT_TEXT, u"", "hi", {}},
        {MT::MT_TEXT, u"x", "hi\nx", {"3:160,160,160,255"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        SGC_ChatMessage* message = Message(c.type, 9, u"Ann", u"hi");
        // The case's secondary text goes into the message's alternative text, which is the field
        // shown on the second line. The message's secondary text is another field and is not shown
        // here.
        message->m_AlternativeText = BText(c.secondary);
        AUI_Balloon* balloon = Create(message);
        EXPECT_EQ(Str(balloon->Balloon_GetText()), c.text);
        EXPECT_EQ(Commands(balloon), c.commands);
    }
    // Without a tag the separator goes too: n + 2 + t with t = 0.
    m_Chats->Node_GetChild(u"shouttag", 0)->Node_SetName(u"shouttag-off");
    SGC_ChatMessage* untagged = Message(MT::MT_TEXT_SHOUTED, 9, u"Ann", u"hi");
    AUI_Balloon* balloon = Create(untagged);
    EXPECT_EQ(Str(balloon->Balloon_GetText()), "Ann: hi");
    // The position is 3 + 2 + 0 = 5, the "h" itself, and not 4 as in a room text, although both
    // texts read "Ann: hi".
    EXPECT_EQ(Commands(balloon), (std::vector<std::string>{"0:0,0,229,255", "5:0,0,153,255"}));
}

TEST_F(BalloonTest, BorderColoursFollowTheSenderAndTheType)
{
    // The type goes before the role: role 2 gives orange in a room text, but a whispered smiley
    // and a room link keep their own colours with it. The role goes before the highlight: role 7
    // with a highlight is orange, and the highlight's yellow shows only with role -1.
    struct Case
    {
        MT type;
        int32_t role;
        uint32_t highlight;
        PIG_Color::RGBA_F32 border;
    } cases[] = {
        {MT::MT_TEXT_ROOM, 1, 0, {0.0f, 0.0f, 1.0f, 0.8f}},
        {MT::MT_TEXT_ROOM, 2, 0, {1.0f, 0.47f, 0.0f, 1.0f}},
        {MT::MT_TEXT_ROOM, 7, 1, {1.0f, 0.47f, 0.0f, 1.0f}},
        {MT::MT_TEXT_ROOM, -1, 1, {1.0f, 0.8f, 0.0f, 1.0f}},
        {MT::MT_SMILEY_WHISPERED, 2, 0, {0.0f, 0.64f, 1.0f, 1.0f}},
        {MT::MT_LINK_ROOM, 2, 0, {0.2f, 0.8f, 0.2f, 1.0f}},
    };
    // Taken from a balloon whose message has neither a role nor a highlight set, to compare with
    // at the end.
    const PIG_Color::RGBA_F32 designed =
        Find<USI_Node>(Create(Message(MT::MT_TEXT_ROOM, 9, u"A", u"b")), u"Border")->m_Color;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type) * 100 + c.role);
        // The types other than room text are made pending, so they need no asset or picture; the
        // border is coloured all the same.
        SGC_ChatMessage* message = Message(c.type, 9, u"Ann", u"hi", c.type != MT::MT_TEXT_ROOM);
        message->m_SenderRole = c.role;
        message->m_Highlight = c.highlight;
        const PIG_Color::RGBA_F32 border = Find<USI_Node>(Create(message), u"Border")->m_Color;
        EXPECT_EQ(border.r, c.border.r);
        EXPECT_EQ(border.g, c.border.g);
        EXPECT_EQ(border.b, c.border.b);
        EXPECT_EQ(border.a, c.border.a);
    }
    // Otherwise the border keeps the template's colour.
    SGC_ChatMessage* plain = Message(MT::MT_TEXT_ROOM, 9, u"Ann", u"hi");
    EXPECT_EQ(Find<USI_Node>(Create(plain), u"Border")->m_Color.r, designed.r);
}

TEST_F(BalloonTest, WhispersOfOthersOfferAWhisperBackAndOwnOnesOnlyTheTime)
{
    SGC_ChatMessage* other = Message(MT::MT_TEXT_WHISPERED, 9, u"Ann", u"psst");
    AUI_Balloon* balloon = Create(other);
    USI_Node_Button* button = Find<USI_Node_Button>(balloon, u"BalloonButton");
    EXPECT_EQ(Str(button->ToolTipText), "Whisper from Ann - click to answer\n2024-01-02 03:04");
    // The action names what a click does, and the click helper sends just this text. The tool tip
    // and the action go together: whoever may be answered has both.
    EXPECT_EQ(Str(button->Action), "BalloonButtonWhisper");
    BalloonTrace trace;
    trace.Watch(*balloon);
    Click(balloon, u"BalloonButton");
    EXPECT_EQ(trace.m_Lines, (std::vector<std::string>{"whisper 9"}));

    SGC_ChatMessage* own = Message(MT::MT_TEXT_WHISPERED, 7, u"ann", u"psst");
    AUI_Balloon* mine = Create(own);
    USI_Node_Button* ownButton = Find<USI_Node_Button>(mine, u"BalloonButton");
    EXPECT_EQ(Str(ownButton->ToolTipText), "2024-01-02 03:04");
    EXPECT_EQ(Str(ownButton->Action), "");
    BalloonTrace ownTrace;
    ownTrace.Watch(*mine);
    Click(mine, u"BalloonButton");
    // The button still fires, with an empty action, and the balloon turns that into no event.
    EXPECT_TRUE(ownTrace.m_Lines.empty());
}

TEST_F(BalloonTest, ButtonActionsBecomeEvents)
{
    // The whole action is compared, without regard to case: "balloonbuttonlink" works like the
    // written form, and a single letter more at the end makes it unknown. The sound action is
    // known but raises none of the traced events.
    struct Case
    {
        const char* action;
        const char* event;
    } cases[] = {
        {"BalloonButtonImage", "browse"},
        {"BalloonButtonWhisper", "whisper 9"},
        {"BalloonButtonLink", "link"},
        {"balloonbuttonlink", "link"},
        {"BalloonButtonLinkX", ""},
        {"PairAnimAccept", "accept"},
        {"PairAnimReject", "reject"},
        {"PairAnimPlay", "play"},
        {"BalloonButtonShowMenu", "menu"},
        {"BalloonButtonSound", ""},
        {"Other", ""},
    };
    SGC_ChatMessage* message = Message(MT::MT_TEXT_ROOM, 9, u"Ann", u"hi");
    AUI_Balloon* balloon = Create(message);
    BalloonTrace trace;
    trace.Watch(*balloon);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        trace.m_Lines.clear();
        ClickAction(balloon, c.action);
        // An empty event name in the table stands for no line at all, not for an empty line.
        EXPECT_EQ(trace.m_Lines, c.event[0] ? std::vector<std::string>{c.event} : std::vector<std::string>{});
    }
    // The file placeholder asks for the file and marks the message changed.
    message->m_LinkPictureName = BText(u"a.png");
    // The flag is cleared first, so finding it set afterwards proves that the click did it.
    message->m_StateFlags &= ~SGC_ChatMessage::FLAG_CHANGED;
    ClickAction(balloon, "BalloonButtonFileDummy");
    EXPECT_TRUE(message->m_StateFlags & SGC_ChatMessage::FLAG_CHANGED);

    AUI_Balloon* lonely = Balloon();
    // Lines from the earlier steps are dropped, so the list compared below must hold this one
    // warning and nothing else.
    m_Log.m_Lines.clear();
    ClickAction(lonely, "BalloonButtonLink");
    EXPECT_EQ(Warnings(), (std::vector<std::string>{
                              "AUI_Balloon::OnButtonClickedImplementation() - chat message node not set"}));
}

TEST_F(BalloonTest, HoverHighlightsAndReportsTheSenderInChat)
{
    SGC_ChatMessage* message = Message(MT::MT_TEXT_WHISPERED, 9, u"Ann", u"psst");
    AUI_Balloon* balloon = Create(message);
    BalloonTrace trace;
    trace.Watch(*balloon);
    USI_Node_Button* button = Find<USI_Node_Button>(balloon, u"BalloonButton");
    button->ControlActivated.Event_Fire();
    EXPECT_EQ(Child(balloon, u"ButtonGroupSwitch"), 1);
    // The sender leaves between the two hover events, so the second line shows that the balloon
    // reports the state at that moment and not the one from when the hover began.
    balloon->SetSenderIsInChat(0);
    button->ControlDeactivated.Event_Fire();
    EXPECT_EQ(Child(balloon, u"ButtonGroupSwitch"), 0);
    EXPECT_EQ(trace.m_Lines, (std::vector<std::string>{"touched 1 1", "touched 0 0"}));
}

TEST_F(BalloonTest, SenderLeavingAndReturningChangesOnlyWhispers)
{
    // The tip in the table counts only for the types that change. Once the sender has left, a
    // whispered text has no tip, while a whispered smiley still tells who sent it and when.
    struct Case
    {
        MT type;
        bool changes;
        const char* leftTip;
    } cases[] = {
        {MT::MT_TEXT_ROOM, false, ""},
        {MT::MT_TEXT_WHISPERED, true, ""},
        {MT::MT_SMILEY_WHISPERED, true, "Smiley from Ann\n2024-01-02 03:04"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        SGC_ChatMessage* message = Message(c.type, 9, u"Ann", u"psst");
        AUI_Balloon* balloon = Create(message);
        USI_Node_Button* button = Find<USI_Node_Button>(balloon, u"BalloonButton");
        const std::string before = Str(button->ToolTipText);
        BalloonTrace trace;
        trace.Watch(*balloon);
        // The same value changes nothing.
        balloon->SetSenderIsInChat(1);
        EXPECT_EQ(Str(button->ToolTipText), before);
        balloon->SetSenderIsInChat(0);
        // A room text keeps the flag even though the sender has left, as it offers nothing that
        // needs the sender to be there.
        EXPECT_EQ(balloon->m_Flags & AUI_Balloon::FLAG_SENDER_IN_CHAT, c.changes ? 0u : 4u);
        if (c.changes)
        {
            EXPECT_EQ(Str(button->ToolTipText), c.leftTip);
        }
        // The whisper action is sent by hand, whatever the button carries now. That the trace then
        // holds only the hover line shows that the balloon itself holds the whisper back, not just
        // that the button has lost its action.
        button->ButtonClicked.Event_Fire(BText(u"BalloonButtonWhisper"));
        button->ControlActivated.Event_Fire();
        if (c.changes)
        {
            EXPECT_EQ(trace.m_Lines, (std::vector<std::string>{"touched 1 0"}));
        }
        trace.m_Lines.clear();
        // The return must bring back both the tip and the whisper event, so nothing needed for
        // them may be thrown away when the sender leaves.
        balloon->SetSenderIsInChat(1);
        if (!c.changes) continue;
        EXPECT_EQ(Str(button->ToolTipText), "Whisper from Ann - click to answer\n2024-01-02 03:04");
        button->ButtonClicked.Event_Fire(BText(u"BalloonButtonWhisper"));
        EXPECT_EQ(trace.m_Lines, (std::vector<std::string>{"whisper 9"}));
    }
    m_Log.m_Lines.clear();
    Balloon()->SetSenderIsInChat(0);
    EXPECT_EQ(Warnings(),
              (std::vector<std::string>{"AUI_Balloon::SetSenderIsInChat() - message node not set"}));
}

TEST_F(BalloonTest, HidingFinishesOnceTheWindowIsHiddenAndShowingCancelsIt)
{
    AUI_Balloon* balloon = Create(Message(MT::MT_TEXT_ROOM, 9, u"Ann", u"hi"));
    USI_Node_Window* window = balloon->Balloon_GetWindow();
    // The window is put into the shown state first, so that the hide really starts and the window
    // goes to hiding.
    window->SetShownState();
    EXPECT_EQ(balloon->Balloon_Hide(0), 1);
    EXPECT_EQ(window->state, int32_t(USI_Node_Window::STATE_HIDING));
    // Shown again before the window was hidden: the finish is cancelled.
    balloon->Balloon_Show();
    // The event arrives although the window was shown again. The balloon must not take it for the
    // end of its life.
    window->WindowHidden.Event_Fire();
    EXPECT_EQ(balloon->m_Flags & AUI_Balloon::FLAG_FINISHED, 0u);

    window->SetShownState();
    balloon->Balloon_Hide(0);
    window->SetHiddenState();
    window->WindowHidden.Event_Fire();
    EXPECT_EQ(balloon->m_Flags & AUI_Balloon::FLAG_FINISHED, 1u);
    // An update returns 0 once the balloon is finished and its window hidden, and 1 while it is
    // alive. A balloon that never got a window counts as alive.
    EXPECT_EQ(balloon->Balloon_Update(0.0f, 0), 0);
    EXPECT_EQ(Balloon()->Balloon_Update(0.0f, 1), 1);
}

TEST_F(BalloonTest, TheAnswerCountdownRunsSixtySecondsFromTheMessageTime)
{
    // The test moves the time itself. The clock counts in milliseconds while message times are in
    // seconds, so 15000 added here are a quarter of the sixty seconds.
    ui_test::TestClock clock;
    const int64_t now = SGC_ChatMessage::ChatMessage_GetNowSeconds();
    SGC_ChatMessage* request = Message(MT::MT_PAIR_ANIM_REQUEST, 9, u"Ann", u"5");
    request->m_Time = uint64_t(now - 30);
    request->m_SceneId = 3;
    AUI_Balloon* balloon = Create(request);
    BalloonTrace trace;
    trace.Watch(*balloon);
    EXPECT_EQ(Child(balloon, u"PairAnimButtonSwitch"), 3);
    EXPECT_EQ(Child(balloon, u"PairAnimTimeoutSwitch"), 1);
    // The countdown starts at the time of the message and not when the balloon is made, so an
    // answer shown late has less time left.
    EXPECT_EQ(balloon->m_CountdownBase, now - 30);
    balloon->Balloon_Update(0.0f, 0);
    // Half of the answer time has passed.
    EXPECT_EQ(Find<USI_Node_Slider>(balloon, u"PairAnimTimeoutSlider")->Value, 500);
    clock.m_Now += 15000;
    // The slider runs from 0 to 1000: 45 of 60 seconds are 45 / 60 x 1000 = 750.
    balloon->Balloon_Update(0.0f, 0);
    EXPECT_EQ(Find<USI_Node_Slider>(balloon, u"PairAnimTimeoutSlider")->Value, 750);
    // Now 30 + 15 + 16 = 61 seconds have passed. The update runs twice to show that the timeout is
    // reported a single time: the first one clears the countdown, and the second finds nothing to
    // do.
    clock.m_Now += 16000;
    balloon->Balloon_Update(0.0f, 0);
    balloon->Balloon_Update(0.0f, 0);
    EXPECT_EQ(trace.m_Lines, (std::vector<std::string>{"timeout"}));
    EXPECT_EQ(balloon->m_CountdownBase, 0);
    EXPECT_EQ(Child(balloon, u"PairAnimTimeoutSwitch"), 0);

    // The own request runs out without the event.
    SGC_ChatMessage* own = Message(MT::MT_PAIR_ANIM_REQUEST, 7, u"ann", u"5");
    // One second is left of the own request, and the two seconds added below carry it past the
    // end. The countdown stops as for others, but the own user gets no timeout event.
    own->m_Time = uint64_t(SGC_ChatMessage::ChatMessage_GetNowSeconds() - 59);
    own->m_SceneId = 3;
    AUI_Balloon* mine = Create(own);
    BalloonTrace ownTrace;
    ownTrace.Watch(*mine);
    EXPECT_EQ(Child(mine, u"PairAnimButtonSwitch"), 1);
    clock.m_Now += 2000;
    mine->Balloon_Update(0.0f, 0);
    EXPECT_EQ(mine->m_CountdownBase, 0);
    EXPECT_TRUE(ownTrace.m_Lines.empty());

    // A request older than the answer time starts nothing.
    AUI_Balloon* late = Balloon();
    late->Balloon_StartAnswerTimeout(SGC_ChatMessage::ChatMessage_GetNowSeconds() - 61);
    EXPECT_EQ(late->m_CountdownEnd, 0.0f);

    // The answers: played, accepted in and outside a room, rejected.
    struct Answer
    {
        MT type;
        const char16_t* data;
        uint64_t scene;
        int32_t child;
        bool running;
    } answers[] = {
        {MT::MT_PAIR_ANIM_ACCEPTED, u"5 1 2 played", 3, 6, false},
        {MT::MT_PAIR_ANIM_ACCEPTED, u"5 1 2 accepted", 3, 0, true},
        {MT::MT_PAIR_ANIM_ACCEPTED, u"5 1 2 played", 0, 4, false},
        {MT::MT_PAIR_ANIM_REJECTED, u"5", 3, 5, false},
    };
    for (const Answer& a : answers)
    {
        SCOPED_TRACE(Narrow(a.data));
        SGC_ChatMessage* answer = Message(a.type, 9, u"Ann", a.data);
        // Ten seconds old and so well within the answer time. An answer without a countdown
        // therefore has none because of its kind, not because of its age.
        answer->m_Time = uint64_t(SGC_ChatMessage::ChatMessage_GetNowSeconds() - 10);
        answer->m_SceneId = a.scene;
        AUI_Balloon* b = Create(answer);
        EXPECT_EQ(Child(b, u"PairAnimButtonSwitch"), a.child);
        EXPECT_EQ(b->m_CountdownBase != 0, a.running);
        EXPECT_EQ(Find<USI_Node>(b, u"DefaultPicture")->m_RenderOptions & 1u,
                  a.type == MT::MT_PAIR_ANIM_REJECTED ? 1u : 0u);
    }
}

TEST_F(BalloonTest, TheContentWidthLiesBetweenTheLimitsAndIsEven)
{
    const std::u16string shortText = u"hi";
    const std::u16string longText(200, u'w');
    struct Case
    {
        std::u16string text;
        int32_t minimum, maximum;
    } cases[] = {{shortText, 64, 256}, {longText, 64, 256}, {u"abc defg hij", 10, 256}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.text));
        // Created with a short text first and then given the text of the case, so the test also
        // covers a balloon that changes its size after creation.
        AUI_Balloon* balloon = Create(Message(MT::MT_TEXT, 9, u"Ann", u"x"), c.minimum, c.maximum);
        balloon->Balloon_SetText(balloon->Balloon_GetWindow(),
                                 BText(MOS_StringTemp(c.text.c_str(), int32_t(c.text.size()))));
        const auto [w, h] = Measure(c.text, c.maximum);
        // The measured width is held between the limits and then made even, the height likewise.
        // For "hi" the width falls below the minimum, so the content is 64.
        int32_t content = w >= c.minimum ? std::min(c.maximum, w) : c.minimum;
        content += content % 2;
        const int32_t height = h + h % 2;
        USI_Node_Text* text = Find<USI_Node_Text>(balloon, u"BalloonText");
        // The text area is 16 wider than the content but never beyond the maximum: a content of 64
        // gives 80, one of 250 gives 256.
        EXPECT_EQ(text->TextAreaSize.x, float(std::min(content + 16, c.maximum)));
        EXPECT_EQ(text->TextAreaSize.y, float(height));
        // The frame pieces of the skin: corners 16 x 16, edges 16 deep.
        EXPECT_EQ(balloon->Balloon_GetOuterSize().x, float(content + 32));
        // The body may be 8 lower than the content, and the frame adds 16 above and 16 below. A
        // content 40 high thus gives 40 - 8 + 32 = 64.
        EXPECT_EQ(balloon->Balloon_GetOuterSize().y, float(height - 8 + 32));
        if (c.text == shortText)
        {
            EXPECT_EQ(content, 64);
        }
        if (c.text == longText)
        {
            // Broken into lines at the maximum.
            EXPECT_LE(content, 256);
            EXPECT_GT(height, Measure(u"w", 256).second);
        }
    }
}

TEST_F(BalloonTest, AScreenFactorShrinksTheLimits)
{
    DOB_Screen::Screen_GetInstance()->Screen_SetCanvas(1, 1, {0, 0, 800, 600}, {0, 0, 800, 600}, 32, 141.5f,
                                                       1.0f);
    // Everything below is worked out for a factor of 1.5, so the test stops here if the canvas
    // does not give it.
    ASSERT_EQ(USI_Device::ScaleByScreenDpi(1.0f), 1.5f);
    AUI_Balloon* balloon = Create(Message(MT::MT_TEXT, 9, u"Ann", u"x"), 64, 500);
    const std::u16string text(300, u'w');
    balloon->Balloon_SetText(balloon->Balloon_GetWindow(), BText(text.c_str()));
    // floor(500 / 1.5) = 333 for the text area and the wrap width; the content is the widest
    // line of that wrap, made even, and so at most 334.
    EXPECT_EQ(Find<USI_Node_Text>(balloon, u"BalloonText")->TextAreaSize.x, 333.0f);
    // The made-even width can pass the limit by one: 333 becomes 334. The text area itself stays
    // at the odd 333.
    int32_t content = std::min(333, Measure(text, 333).first);
    content += content % 2;
    EXPECT_GT(content, 300);
    EXPECT_EQ(balloon->Balloon_GetOuterSize().x, float(content + 32));
}

TEST_F(BalloonTest, TheFrameIsStretchedAroundTheContent)
{
    AUI_Balloon* balloon = Create(Message(MT::MT_TEXT_ROOM, 9, u"Ann", u"hi"));
    USI_Node_Window* window = balloon->Balloon_GetWindow();
    // The icon and the menu button are moved by as much as their corner moves, not put at a fixed
    // place. Their positions before the change are needed to check that.
    const MAT_Vector3 icon = Find<USI_Node>(balloon, u"IconSwitch")->m_Position;
    const MAT_Vector3 menu = Find<USI_Node>(balloon, u"MenuRootSwitch")->m_Position;
    const float oldLeft = Find<USI_Node>(balloon, u"B_0")->m_Position.x;
    const float oldRight = Find<USI_Node>(balloon, u"B_9")->m_Position.x;
    const float oldBottom = Find<USI_Node>(balloon, u"B_bottom")->m_Position.y;
    const float oldTop = Find<USI_Node>(balloon, u"B_top")->m_Position.y;
    // For a content of 100 x 40 the corners are at 100 / 2 + 8 = 58 to the sides. The sides are 40
    // - 8 = 32 high, which puts the top and bottom edges at 32 / 2 + 8 = 24 from the middle.
    balloon->Resize(window, 100, 40);
    for (const char16_t* groupName : {u"Background", u"Border"})
    {
        SCOPED_TRACE(Narrow(groupName));
        USI_Node* group = Find<USI_Node>(balloon, groupName);
        const auto at = [group](const char16_t* name) { return group->FindNodeByName(MOS_StringTemp(name)); };
        EXPECT_EQ(at(u"B_top")->m_Position.y, -24.0f);
        EXPECT_EQ(at(u"B_0")->m_Position.x, -58.0f);
        EXPECT_EQ(at(u"B_1")->m_Scale.x, 100.0f);
        EXPECT_EQ(at(u"B_2")->m_Position.x, 58.0f);
        EXPECT_EQ(at(u"B_3")->m_Position.x, -58.0f);
        EXPECT_EQ(at(u"B_3")->m_Scale.y, 32.0f);
        EXPECT_EQ(at(u"B_4")->m_Scale.x, 100.0f);
        EXPECT_EQ(at(u"B_4")->m_Scale.y, 32.0f);
        EXPECT_EQ(at(u"B_5")->m_Position.x, 58.0f);
        EXPECT_EQ(at(u"B_5")->m_Scale.y, 32.0f);
        EXPECT_EQ(at(u"B_bottom")->m_Position.y, 24.0f);
        EXPECT_EQ(at(u"B_6")->m_Position.x, -58.0f);
        EXPECT_EQ(at(u"B_9")->m_Position.x, 58.0f);
    }
    EXPECT_EQ(balloon->Balloon_GetOuterSize().x, 132.0f);
    EXPECT_EQ(balloon->Balloon_GetOuterSize().y, 64.0f);
    const MAT_Vector3 area = Find<USI_Node>(balloon, u"BalloonButtonCA")->m_Scale;
    // The click area reaches 4 beyond the middle of the frame pieces on each side, so it is 124 x
    // 56.
    EXPECT_EQ(area.x, 2.0f * (58.0f + 4.0f));
    EXPECT_EQ(area.y, 2.0f * (24.0f + 4.0f));
    EXPECT_EQ(area.z, 0.0f);
    // The icon follows the top-left corner, the menu button the bottom-right one and (8, 8).
    const MAT_Vector3 icon2 = Find<USI_Node>(balloon, u"IconSwitch")->m_Position;
    const MAT_Vector3 menu2 = Find<USI_Node>(balloon, u"MenuRootSwitch")->m_Position;
    EXPECT_EQ(icon2.x - icon.x, -58.0f - oldLeft);
    EXPECT_EQ(icon2.y - icon.y, -24.0f - oldTop);
    EXPECT_EQ(menu2.x - menu.x, 58.0f - oldRight + 8.0f);
    EXPECT_EQ(menu2.y - menu.y, 24.0f - oldBottom + 8.0f);

    m_Log.m_Lines.clear();
    balloon->Resize(nullptr, 10, 10);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{
                              "AUI_Balloon::Resize() - Invalid pointer for _Balloon. Must not be NULL."}));
}

TEST_F(BalloonTest, TheFrameMovesTheNodesTheWindowsSearchFindsFirst)
{
    // Same-named nodes deep in a new first child and as the window's last child: a window's search
    // takes all its children's names before any subtree.
    AUI_Balloon* plain = Create(Message(MT::MT_TEXT_ROOM, 9, u"Ann", u"hi"));
    // Two equal balloons: the plain one shows how far a resize moves the nodes, the other gets the
    // same-named nodes and must move the right ones by the same amount.
    AUI_Balloon* decoyed = Create(Message(MT::MT_TEXT_ROOM, 9, u"Ann", u"hi"));
    USI_Node_Window* window = decoyed->Balloon_GetWindow();
    auto* outer = new USI_Node_Group();
    outer->SetName(BText(u"Outer"));
    auto* inner = new USI_Node_Group();
    inner->SetName(BText(u"Inner"));
    outer->InsertChild(inner, -1);
    window->InsertChild(outer, 0);
    const char16_t* const names[] = {u"IconSwitch", u"MenuRootSwitch", u"BalloonButtonCA"};
    for (const char16_t* name : names)
        for (USI_Node_Group* parent : {inner, static_cast<USI_Node_Group*>(window)})
        {
            auto* decoy = new USI_Node_Group();
            decoy->SetName(BText(name));
            parent->InsertChild(decoy, -1);
        }
    // Every node of a name with its position and scale.
    struct Seen
    {
        USI_Node* node;
        MAT_Vector3 position, scale;
    };
    const auto all = [](USI_Node* root, const char16_t* name)
    {
        std::vector<Seen> seen;
        // A std::function, because the lambda calls itself for each child. It visits the whole
        // tree and, unlike the search it is compared with, does not stop at the first match.
        const std::function<void(USI_Node*)> walk = [&](USI_Node* node)
        {
            if (USI_IsEqual(node->m_Name, MOS_StringTemp(name)))
                seen.push_back({node, node->m_Position, node->m_Scale});
            if (auto* group = USI_Node_Group::DynamicCast(node))
                for (USI_Node* child : group->m_Children) walk(child);
        };
        walk(root);
        return seen;
    };
    const MAT_Vector3 plainIcon = Find<USI_Node>(plain, u"IconSwitch")->m_Position;
    const MAT_Vector3 plainMenu = Find<USI_Node>(plain, u"MenuRootSwitch")->m_Position;
    plain->Resize(plain->Balloon_GetWindow(), 100, 40);
    const MAT_Vector3 iconMove = Find<USI_Node>(plain, u"IconSwitch")->m_Position - plainIcon;
    const MAT_Vector3 menuMove = Find<USI_Node>(plain, u"MenuRootSwitch")->m_Position - plainMenu;
    const MAT_Vector3 areaScale = Find<USI_Node>(plain, u"BalloonButtonCA")->m_Scale;

    std::vector<std::vector<Seen>> before;
    std::vector<USI_Node*> first;
    for (const char16_t* name : names)
    {
        before.push_back(all(window, name));
        // Asked before the resize, so the test names the expected node by the window's own search
        // and not by a fixed guess.
        first.push_back(window->FindNodeByName(MOS_StringTemp(name)));
        // The template's own node and the two added ones. With another count the loop below would
        // not test what it is meant to.
        ASSERT_EQ(before.back().size(), 3u);
    }
    decoyed->Resize(window, 100, 40);
    for (size_t n = 0; n < std::size(names); ++n)
        for (const Seen& s : before[n])
        {
            SCOPED_TRACE(Narrow(names[n]));
            // Only the node that the search finds may change; the other two of the same name must
            // keep position and scale exactly. The click area, the third name, is scaled but not
            // moved.
            const bool found = s.node == first[n];
            const MAT_Vector3 move = n == 0 ? iconMove : n == 1 ? menuMove : MAT_Vector3{0.0f, 0.0f, 0.0f};
            const MAT_Vector3 position = found ? s.position + move : s.position;
            EXPECT_FLOAT_EQ(s.node->m_Position.x, position.x);
            EXPECT_FLOAT_EQ(s.node->m_Position.y, position.y);
            EXPECT_FLOAT_EQ(s.node->m_Position.z, position.z);
            const MAT_Vector3 scale = found && n == 2 ? areaScale : s.scale;
            EXPECT_EQ(s.node->m_Scale.x, scale.x);
            EXPECT_EQ(s.node->m_Scale.y, scale.y);
            EXPECT_EQ(s.node->m_Scale.z, scale.z);
        }
}

TEST_F(BalloonTest, TheFramePiecesAreTheNodesTheGroupsSearchFindsFirst)
{
    // A group's search takes all its children's names, then each child's subtree in turn: a piece
    // named again in a new first child is found there, unless the group's own child has the name.
    AUI_Balloon* balloon = Create(Message(MT::MT_TEXT_ROOM, 9, u"Ann", u"hi"));
    USI_Node_Window* window = balloon->Balloon_GetWindow();
    auto* background = USI_Node_Group::DynamicCast(Find<USI_Node>(balloon, u"Background"));
    ASSERT_NE(background, nullptr);
    const auto piece = [background](const char16_t* name)
    { return background->FindNodeByName(MOS_StringTemp(name)); };
    struct Real
    {
        const char16_t* name;
        USI_Node* node;
        MAT_Vector3 position, scale;
    };
    // The pieces are noted before the new nodes go in, as the same search would find some of the
    // new ones afterwards. The tests below use the fixed order: 0 is B_1, 1 is B_3, 2 is B_6 and 3
    // is B_7.
    std::vector<Real> reals;
    for (const char16_t* name : {u"B_1", u"B_3", u"B_6", u"B_7"})
        reals.push_back({name, piece(name), piece(name)->m_Position, piece(name)->m_Scale});
    auto* decoys = new USI_Node_Group();
    decoys->SetName(BText(u"Decoys"));
    auto* inner = new USI_Node_Group();
    inner->SetName(BText(u"Inner"));
    decoys->InsertChild(inner, -1);
    // Inserted at the front, so its subtree is searched before those of B_top and B_bottom, where
    // the real pieces are.
    background->InsertChild(decoys, 0);
    const auto decoy = [](USI_Node_Group* parent, const char16_t* name)
    {
        auto* node = new USI_Node_Group();
        node->SetName(BText(name));
        parent->InsertChild(node, -1);
        return node;
    };
    USI_Node* b1 = decoy(decoys, u"B_1"); // before the subtree of B_top
    USI_Node* b3 = decoy(inner, u"B_3");  // the background's own child B_3 comes first
    USI_Node* b6 = decoy(inner, u"B_6");  // deeper, but in an earlier subtree than B_bottom's
    USI_Node* b7 = decoy(inner, u"B_7");
    balloon->Resize(window, 60, 20);
    // Width 60, height 20: the top edge 60 long, the sides at -38 and 12 high; the tail in the middle
    // splits the bottom edge into two of 22.
    EXPECT_EQ(b1->m_Scale.x, 60.0f);
    EXPECT_EQ(reals[1].node->m_Position.x, -38.0f);
    EXPECT_EQ(reals[1].node->m_Scale.y, 12.0f);
    // The new B_3 was not found, so it keeps the position 0 and the scale 1 of a new node.
    EXPECT_EQ(b3->m_Position.x, 0.0f);
    EXPECT_EQ(b3->m_Scale.y, 1.0f);
    EXPECT_EQ(b6->m_Position.x, -38.0f);
    // The bottom edge runs from -30 to 30 and the tail takes -8 to 8. The left part is 22 long,
    // and its middle lies at (-30 - 8) / 2 = -19.
    EXPECT_EQ(b7->m_Position.x, -19.0f);
    EXPECT_EQ(b7->m_Scale.x, 22.0f);
    for (const Real& real : reals)
    {
        // B_3 is the one real piece that had to change, so it is left out of the check for
        // untouched ones.
        if (real.node == reals[1].node) continue;
        SCOPED_TRACE(Narrow(real.name));
        EXPECT_EQ(real.node->m_Position.x, real.position.x);
        EXPECT_EQ(real.node->m_Scale.x, real.scale.x);
        EXPECT_EQ(real.node->m_Scale.y, real.scale.y);
    }
    // Guards for the test itself: if a real piece had held the new value from the start, finding
    // it unchanged would prove nothing.
    ASSERT_NE(reals[0].scale.x, 60.0f);
    ASSERT_NE(reals[2].position.x, -38.0f);
    ASSERT_NE(reals[3].scale.x, 22.0f);
}

TEST_F(BalloonTest, TheTailSplitsTheBottomEdge)
{
    AUI_Balloon* balloon = Create(Message(MT::MT_TEXT_ROOM, 9, u"Ann", u"hi"));
    USI_Node_Window* window = balloon->Balloon_GetWindow();
    balloon->Resize(window, 100, 40);
    // The tail is 16 wide and can travel 100 - 16 = 84, from -42 to 42. At 0 the left part has no
    // length and stands at the corner at -50, while the right part is 84 long with its middle at
    // (-34 + 50) / 2 = 8. At 1 it is the other way round.
    struct Case
    {
        float at;
        float tail, left, leftScale, right, rightScale;
    } cases[] = {
        // floor(84 x 0.5 + 8.5 - 50) = 0: both edges 42 long.
        {0.5f, 0.0f, -29.0f, 42.0f, 29.0f, 42.0f},
        {0.0f, -42.0f, -50.0f, 0.0f, 8.0f, 84.0f},
        {1.0f, 42.0f, -8.0f, 84.0f, 50.0f, 0.0f},
    };
    const auto expectTail = [&](const Case& c)
    {
        for (const char16_t* groupName : {u"Background", u"Border"})
        {
            SCOPED_TRACE(Narrow(groupName));
            USI_Node* group = Find<USI_Node>(balloon, groupName);
            const auto at = [group](const char16_t* name)
            { return group->FindNodeByName(MOS_StringTemp(name)); };
            EXPECT_EQ(at(u"Tail")->m_Position.x, c.tail);
            EXPECT_EQ(at(u"B_7")->m_Position.x, c.left);
            EXPECT_EQ(at(u"B_7")->m_Scale.x, c.leftScale);
            EXPECT_EQ(at(u"B_8")->m_Position.x, c.right);
            EXPECT_EQ(at(u"B_8")->m_Scale.x, c.rightScale);
        }
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.at);
        balloon->SetTailPosition(c.at, nullptr);
        expectTail(c);
    }
    // A new frame puts the tail of both groups back in the middle.
    balloon->Resize(window, 100, 40);
    expectTail(cases[0]);
    for (int32_t state : {0, 1, 2, 3})
    {
        SCOPED_TRACE(state);
        balloon->SetTailState(state, nullptr);
        for (const char16_t* groupName : {u"Background", u"Border"})
        {
            auto* tail = USI_Node_Switch::DynamicCast(
                Find<USI_Node>(balloon, groupName)->FindNodeByName(MOS_StringTemp(u"Tail")));
            // The states go up to 2, and 3 ends up as 2 instead of selecting a child that is not
            // there.
            EXPECT_EQ(tail->ActiveChild, state == 3 ? 2 : state);
        }
    }
    // A group without its tail switch: the other group is still set.
    USI_Node* backgroundTail =
        Find<USI_Node>(balloon, u"Background")->FindNodeByName(MOS_StringTemp(u"Tail"));
    backgroundTail->SetName(BText(u"NoTail"));
    // Renaming the node hides it from the search. The cleared log then shows that the missing
    // switch gives one warning and does not end the loop over the groups.
    m_Log.m_Lines.clear();
    balloon->SetTailState(1, nullptr);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"AUI_Balloon::SetTailState() - Tail switch not found."}));
    EXPECT_EQ(USI_Node_Switch::DynamicCast(
                  Find<USI_Node>(balloon, u"Border")->FindNodeByName(MOS_StringTemp(u"Tail")))
                  ->ActiveChild,
              1);

    AUI_Balloon* empty = Balloon();
    empty->SetTailPosition(0.5f, nullptr);
    empty->SetTailState(1, nullptr);
    empty->SetColor({1.0f, 1.0f, 1.0f, 1.0f}, nullptr, 0.0f, 0.0f);
    empty->SetBorderColor({1.0f, 1.0f, 1.0f, 1.0f});
    // The texts are compared letter by letter, the two spaces in the last one included.
    EXPECT_EQ(Warnings(), (std::vector<std::string>{
                              "AUI_Balloon::SetTailPosition() - No balloon USI has been cloned yet.",
                              "AUI_Balloon::SetTailState() - No balloon USI has been cloned yet.",
                              "AUI_Balloon::SetColor() - No balloon USI has been cloned yet.",
                              "AUI_Balloon::SetBorderColor() -  No balloon USI has been cloned yet.",
                          }));
}

TEST_F(BalloonTest, GlideReachesTheFlooredTargetAtRest)
{
    AUI_Balloon* balloon = Create(Message(MT::MT_TEXT_ROOM, 9, u"Ann", u"hi"));
    USI_Node_Window* window = balloon->Balloon_GetWindow();
    // The second duration is about half a microsecond. A glide that short counts as a jump like
    // one of length 0: the update at its start time already finds the window at the target.
    for (float duration : {0.0f, 1.0f / 2097152.0f})
    {
        balloon->Balloon_MoveTo(MAT_Vector3{10.7f, -3.2f, 0.5f}, 2.0f, duration);
        EXPECT_EQ(balloon->m_Flags & AUI_Balloon::FLAG_MOVING, AUI_Balloon::FLAG_MOVING);
        balloon->Balloon_Update(2.0f, 1);
        EXPECT_EQ(window->m_Position.x, 10.0f);
        // Rounded down and not towards zero, so -3.2 becomes -4. The depth of 0.5 becomes 0.
        EXPECT_EQ(window->m_Position.y, -4.0f);
        EXPECT_EQ(window->m_Position.z, 0.0f);
    }
    balloon->Balloon_MoveTo(MAT_Vector3{110.5f, 46.0f, 0.0f}, 3.0f, 2.0f);
    // At its start time a real glide is still at the old place, and at 3 + 2 = 5 it has arrived.
    // Its end is checked with a tolerance because the curve is computed in floats.
    balloon->Balloon_Update(3.0f, 1);
    EXPECT_EQ(window->m_Position.x, 10.0f);
    balloon->Balloon_Update(5.0f, 1);
    EXPECT_NEAR(window->m_Position.x, 110.0f, 1e-3);
    EXPECT_NEAR(window->m_Position.y, 46.0f, 1e-3);
    MAT_Vector3 p{}, v{};
    balloon->m_Motion.CubicMotion_Evaluate(5.0f, p, &v);
    EXPECT_NEAR(v.x, 0.0f, 1e-3);
    // Past the end the window rests at the target.
    balloon->Balloon_Update(9.0f, 1);
    EXPECT_NEAR(window->m_Position.x, 110.0f, 1e-3);

    // A new target in mid-glide keeps position and velocity.
    balloon->Balloon_MoveTo(MAT_Vector3{0.0f, 0.0f, 0.0f}, 10.0f, 2.0f);
    MAT_Vector3 before{}, beforeV{};
    // Taken at 11, the middle of the glide from 10 to 12, where the window moves. The new glide
    // must begin with this place and this speed, or the balloon would jerk at each new target.
    balloon->m_Motion.CubicMotion_Evaluate(11.0f, before, &beforeV);
    balloon->Balloon_MoveTo(MAT_Vector3{50.0f, 50.0f, 0.0f}, 11.0f, 2.0f);
    MAT_Vector3 after{}, afterV{};
    balloon->m_Motion.CubicMotion_Evaluate(11.0f, after, &afterV);
    EXPECT_NEAR(after.x, before.x, 1e-3);
    EXPECT_NEAR(afterV.x, beforeV.x, 1e-3);
    balloon->m_Motion.CubicMotion_Evaluate(13.0f, after, &afterV);
    EXPECT_NEAR(after.x, 50.0f, 1e-3);
    EXPECT_NEAR(afterV.x, 0.0f, 1e-3);

    // A finished, hidden balloon answers 0 even in mid-glide.
    balloon->m_Flags |= AUI_Balloon::FLAG_FINISHED;
    window->SetHiddenState();
    // The glide would last until 13, but the end of the balloon counts more than its movement, so
    // the owner can drop it.
    EXPECT_EQ(balloon->Balloon_Update(12.0f, 1), 0);
}

TEST_F(BalloonTest, ColoursAreSetAtOnceOrFaded)
{
    AUI_Balloon* balloon = Create(Message(MT::MT_TEXT_ROOM, 9, u"Ann", u"hi"));
    USI_Node* body = Find<USI_Node>(balloon, u"Balloon");
    USI_Node* background = Find<USI_Node>(balloon, u"Background");
    // A negative start time sets the colour at once, even with a duration given: the body has it
    // before any update.
    balloon->SetColor({0.2f, 0.4f, 0.6f, 1.0f}, nullptr, -1.0f, 0.5f);
    EXPECT_EQ(body->m_Color.g, 0.4f);
    // The background starts from zero, so the colour during the fade is the progress itself.
    background->m_Color = {0.0f, 0.0f, 0.0f, 0.0f};
    balloon->SetColor({1.0f, 1.0f, 1.0f, 1.0f}, nullptr, 2.0f, 2.0f);
    EXPECT_EQ(body->m_Color.g, 0.4f);
    // The fade runs from 2 to 4, so 3 is halfway, where the smooth curve also gives exactly 0.5.
    balloon->Balloon_Update(3.0f, 0);
    EXPECT_FLOAT_EQ(background->m_Color.r, 0.5f);
    EXPECT_FLOAT_EQ(background->m_Color.a, 0.5f);
    // The time goes back here. The right value still comes out, as it is worked out from the start
    // colour and the time and not from the last update.
    balloon->Balloon_Update(2.5f, 0);
    // Smoothstep at a quarter: 3/16 - 2/64.
    EXPECT_FLOAT_EQ(background->m_Color.r, 0.15625f);
    balloon->Balloon_Update(4.0f, 0);
    EXPECT_EQ(background->m_Color.r, 1.0f);
}

TEST_F(BalloonTest, PendingMessagesShowTheLoadingMark)
{
    // Files are not in this list: without an asset a pending file shows its placeholder, which
    // another test covers.
    for (MT type : {MT::MT_SMILEY, MT::MT_SMILEY_WHISPERED, MT::MT_LINK_USER, MT::MT_LINK_ROOM,
                    MT::MT_PAIR_ANIM_REQUEST, MT::MT_PAIR_ANIM_REJECTED})
    {
        SCOPED_TRACE(int(type));
        AUI_Balloon* balloon = Create(Message(type, 9, u"Ann", u"1 2", true));
        EXPECT_EQ(Child(balloon, u"LoadAnimSwitch"), 1);
        // Until the content is there the balloon is laid out as a text, whatever the type of the
        // message, and its button offers nothing.
        EXPECT_EQ(balloon->Balloon_GetMimeType(), AUI_Balloon::MIME_TEXT);
        EXPECT_EQ(Str(Find<USI_Node_Button>(balloon, u"BalloonButton")->ToolTipText), "");
    }
}

TEST_F(BalloonTest, LinksAndPairAnimationsWithoutPictureShowTheDefaults)
{
    struct Case
    {
        MT type;
        int32_t gender;
        int32_t mime;
    } cases[] = {
        {MT::MT_LINK_USER, 1, AUI_Balloon::MIME_LINK},
        {MT::MT_LINK_USER, 0, AUI_Balloon::MIME_LINK},
        {MT::MT_LINK_ITEM, 0, AUI_Balloon::MIME_LINK},
        {MT::MT_LINK_ANIMATION, 0, AUI_Balloon::MIME_LINK},
        {MT::MT_LINK_ROOM, 0, AUI_Balloon::MIME_LINK},
        {MT::MT_PAIR_ANIM_REJECTED, 0, AUI_Balloon::MIME_PAIR_ANIM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type) * 10 + c.gender);
        SGC_ChatMessage* message = Message(c.type, 9, u"Ann", u"5");
        // For a linked user this number selects the female (1) or male (0) picture; the other
        // types leave it at 0.
        message->m_LinkedUserNumber = c.gender;
        message->m_LinkTitle = BText(u"Bob");
        AUI_Balloon* balloon = Create(message);
        EXPECT_EQ(balloon->Balloon_GetMimeType(), c.mime);
        EXPECT_EQ(balloon->Balloon_GetPicture().Bitmap_GetWidth(), 48);
        if (c.mime == AUI_Balloon::MIME_LINK)
        {
            EXPECT_EQ(Str(Find<USI_Node_Button>(balloon, u"BalloonButton")->ToolTipText),
                      "Bob\nshared by Ann\nClick to open it\n2024-01-02 03:04");
            EXPECT_EQ(Str(Find<USI_Node_Button>(balloon, u"BalloonButton")->Action), "BalloonButtonLink");
            // The picture is the content, without padding.
            EXPECT_EQ(balloon->Balloon_GetOuterSize().x, 48.0f + 32.0f);
        }
        else
        {
            EXPECT_EQ(Str(Find<USI_Node_Button>(balloon, u"BalloonButton")->ToolTipText),
                      "Bob\nwith Ann\n2024-01-02 03:04");
            // Padding (0, 8) around the picture.
            EXPECT_EQ(balloon->Balloon_GetOuterSize().y, 48.0f + 16.0f - 8.0f + 32.0f);
            EXPECT_EQ(Find<USI_Node>(balloon, u"DefaultPicture")->m_Position.x, 4.0f);
        }
    }
    // The female and male pictures differ.
    SGC_ChatMessage* female = Message(MT::MT_LINK_USER, 9, u"Ann", u"5");
    female->m_LinkedUserNumber = 1;
    SGC_ChatMessage* male = Message(MT::MT_LINK_USER, 9, u"Ann", u"5");
    // The references point into the two balloons. They stay good because the fixture keeps both
    // balloons until TearDown.
    const PIG_Bitmap32& a = Create(female)->Balloon_GetPicture();
    const PIG_Bitmap32& b = Create(male)->Balloon_GetPicture();
    // One pixel in the middle of the 48 x 48 pictures is enough to tell them apart.
    EXPECT_NE(std::memcmp(&a.Bitmap_GetRow(24)[24], &b.Bitmap_GetRow(24)[24], sizeof(PIG_Color::BGRA_U8)), 0);
    // A named picture without its asset.
    SGC_ChatMessage* named = Message(MT::MT_LINK_ITEM, 9, u"Ann", u"5");
    // With a picture named, the default is no longer used and the asset is needed. As it is not
    // there, the message has no content at all.
    named->m_LinkPictureName = BText(u"pic.png");
    m_Log.m_Lines.clear();
    EXPECT_EQ(Create(named)->Balloon_GetMimeType(), AUI_Balloon::MIME_NONE);
    SGC_ChatMessage* anim = Message(MT::MT_PAIR_ANIM_REQUEST, 9, u"Ann", u"5");
    anim->m_LinkPictureName = BText(u"pic.png");
    EXPECT_EQ(Create(anim)->Balloon_GetMimeType(), AUI_Balloon::MIME_NONE);
    const std::vector<std::string> warnings = Warnings();
    // Searched for anywhere in the list, because a balloon without content can add warnings of its
    // own, such as those of the resize.
    EXPECT_NE(
        std::find(warnings.begin(), warnings.end(), "AUI_Balloon::ExtractData() - MT_LINK_*: cast failed!"),
        warnings.end());
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        "AUI_Balloon::ExtractData() - MT_PAIR_ANIM_*: cast failed!"),
              warnings.end());
}

TEST_F(BalloonTest, FileAndSmileyMessagesWithoutAssetsWarn)
{
    struct Case
    {
        MT type;
        bool pending;
        int32_t mime;
        const char* warning;
    } cases[] = {
        {MT::MT_SMILEY, false, AUI_Balloon::MIME_NONE, "MT_SMILEY/MT_SMILEY_WHISPERED: cast failed!"},
        {MT::MT_FILE, false, AUI_Balloon::MIME_NONE, "MT_FILE: asset not set!"},
        // A pending file without asset shows the placeholder that asks for the file.
        {MT::MT_FILE, true, AUI_Balloon::MIME_IMAGE, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        m_Log.m_Lines.clear();
        AUI_Balloon* balloon = Create(Message(c.type, 9, u"Ann", u"a.png b.png", c.pending));
        EXPECT_EQ(balloon->Balloon_GetMimeType(), c.mime);
        const std::vector<std::string> warnings = Warnings();
        // Only the first warning is compared, as others may follow it when the balloon is laid
        // out. A case without a warning must leave the list empty.
        if (c.warning)
            EXPECT_EQ(warnings.front(), std::string("AUI_Balloon::ExtractData() - ") + c.warning);
        else
        {
            EXPECT_TRUE(warnings.empty());
            EXPECT_EQ(Str(Find<USI_Node_Button>(balloon, u"BalloonButton")->Action),
                      "BalloonButtonFileDummy");
            EXPECT_EQ(Str(Find<USI_Node_Button>(balloon, u"BalloonButton")->ToolTipText),
                      "Shared by Ann\nClick to load the file\n2024-01-02 03:04");
            EXPECT_EQ(balloon->Balloon_GetPicture().Bitmap_GetWidth(), 48);
        }
    }
}

TEST_F(BalloonTest, TextFilesAreReadByTheirByteOrderMark)
{
    // The result is 1 for a text that was read, 2 for one that was cut and 0 for broken UTF-8.
    // Without a mark each byte is one character, so a lone 0xE9 is valid there, while after the
    // UTF-8 mark an unfinished 0xC3 fails the whole file.
    struct Case
    {
        std::vector<uint8_t> bytes;
        int32_t result;
        std::u16string text;
    } cases[] = {
        {{0xFF, 0xFE, 'h', 0, 'i', 0}, 1, u"hi"},
        {{0xFE, 0xFF, 0, 'h', 0x00, 0xE9}, 1, u"h\u00e9"},
        {{0xEF, 0xBB, 0xBF, 'h', 0xC3, 0xA9}, 1, u"h\u00e9"},
        {{'a', 0xE9}, 1, u"a\u00e9"},
        {{'x'}, 1, u"x"},
        {{}, 1, u""},
        {{0xEF, 0xBB, 0xBF}, 1, u""},
        // An odd byte after a UTF-16 mark is dropped.
        {{0xFF, 0xFE, 'h', 0, 'i'}, 1, u"h"},
        {{0xEF, 0xBB, 0xBF, 0xC3}, 0, u""},
        {{0xEF, 0xBB, 0xBF, 0xFF, 'a'}, 0, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes.size());
        // The text is filled beforehand, so the cases with an empty result prove that it is really
        // replaced. After a failure its content is not checked.
        BText text(u"before");
        EXPECT_EQ(AUI_Balloon::Balloon_DecodeTextFile(c.bytes.data(), uint32_t(c.bytes.size()), text),
                  c.result);
        if (c.result)
        {
            EXPECT_EQ(ui_test::Std(text), c.text);
        }
    }
    // Any size: the text is cut to 2048 units.
    std::vector<uint8_t> big(1 << 20);
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (uint8_t& b : big) b = uint8_t(random());
    // Rules out that the random bytes happen to begin with a byte order mark, so the one byte per
    // character path is the one tested.
    big[0] = 'a';
    BText text;
    EXPECT_EQ(AUI_Balloon::Balloon_DecodeTextFile(big.data(), uint32_t(big.size()), text), 2);
    EXPECT_EQ(text.StringMemory_GetLength(), 2048);
    // The mark, 3000 units and one odd byte at the end: too long and of odd length at once.
    std::vector<uint8_t> wide(2 + 2 * 3000 + 1, 'a');
    wide[0] = 0xFF;
    wide[1] = 0xFE;
    EXPECT_EQ(AUI_Balloon::Balloon_DecodeTextFile(wide.data(), uint32_t(wide.size()), text), 2);
    EXPECT_EQ(text.StringMemory_GetLength(), 2048);
    std::vector<uint8_t> utf8 = {0xEF, 0xBB, 0xBF};
    // 5000 characters of two bytes each. The limit counts units and not bytes, and the last one
    // kept must be a whole character.
    for (int i = 0; i < 5000; ++i) utf8.insert(utf8.end(), {0xC3, 0xA9});
    EXPECT_EQ(AUI_Balloon::Balloon_DecodeTextFile(utf8.data(), uint32_t(utf8.size()), text), 2);
    EXPECT_EQ(text.StringMemory_GetLength(), 2048);
    EXPECT_EQ(text.StringMemory_GetText()[2047], u'\u00e9');
}

TEST_F(BalloonTest, HostileMessagesNeverStopTheProgram)
{
    struct Case
    {
        int32_t type;
        std::u16string name, text;
        int32_t mime;
        bool warned;
    };
    // The name and the text both get this size. The first 12 characters are replaced by a colour
    // tag of the same length, so the total stays at 102400.
    std::u16string huge(100 * 1024, u'a');
    huge.replace(0, 12, u"[c=FF0000FF]");
    // Two halves of surrogate pairs without their partners, and below a zero character. The zero
    // is added on its own, because a text built from a literal would end at it.
    std::u16string odd = u"x\xD800y\xDC00z";
    odd.push_back(u'\0');
    odd += u"end";
    const Case cases[] = {
        {14, u"Ann", u"typing", AUI_Balloon::MIME_NONE, true},
        {15, u"Ann", u"?", AUI_Balloon::MIME_NONE, true},
        {200, u"Ann", u"?", AUI_Balloon::MIME_NONE, true},
        // Laid out within the tallest text area a text node can draw.
        {int32_t(MT::MT_TEXT_ROOM), huge, huge, AUI_Balloon::MIME_TEXT, true},
        {int32_t(MT::MT_TEXT_WHISPERED), odd, odd, AUI_Balloon::MIME_TEXT, false},
        {int32_t(MT::MT_SMILEY), u"Ann", u"pack -1", AUI_Balloon::MIME_NONE, true},
        {int32_t(MT::MT_SMILEY), u"Ann", u"pack 2147483647", AUI_Balloon::MIME_NONE, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        m_Log.m_Lines.clear();
        SGC_ChatMessage* message = Message(MT(c.type), 9, u"Ann", u"");
        // Set after the message is made and with an explicit length, so that the part behind the
        // zero character is kept.
        message->m_SenderName = BText(MOS_StringTemp(c.name.c_str(), int32_t(c.name.size())));
        message->m_DisplayText = BText(MOS_StringTemp(c.text.c_str(), int32_t(c.text.size())));
        AUI_Balloon* balloon = Create(message);
        EXPECT_EQ(balloon->Balloon_GetMimeType(), c.mime);
        const std::vector<std::string> warnings = Warnings();
        EXPECT_EQ(!warnings.empty(), c.warned);
        // The numbers from 14 on in this table are the types the balloon does not know, and each
        // must be named by the first warning.
        if (c.type >= 14 && !warnings.empty())
        {
            EXPECT_EQ(warnings.front(), "AUI_Balloon::ExtractData() - Unhandled message type");
        }
        if (c.mime == AUI_Balloon::MIME_TEXT)
        {
            // Other users' tags stay literal text.
            EXPECT_EQ(Find<USI_Node_Text>(balloon, u"BalloonText")->RenderBB, 0);
            EXPECT_LE(Find<USI_Node_Text>(balloon, u"BalloonText")->TextAreaSize.x, 256.0f);
        }
    }
}

TEST_F(BalloonTest, APictureDeclaringTenBillionPixelsIsRefusedAndNothingOfItIsDrawn)
{
    // A PNG whose header declares 100,000 x 100,000 pixels over an empty image stream.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const auto chunk = [&png](const char* type, std::vector<uint8_t> body)
    {
        // The type is put in front of the body because the checksum of a PNG chunk covers both.
        // The length field counts the body alone, hence the 4 taken off below.
        body.insert(body.begin(), type, type + 4);
        const uint32_t length = uint32_t(body.size() - 4);
        // PNG stores the complement of the checksum register, which the inversion supplies. The
        // length and the checksum are both written with the highest byte first.
        const uint32_t crc = ~MOS_FileCRC::FileCRC_Compute(body.data(), body.size());
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(length >> shift));
        png.insert(png.end(), body.begin(), body.end());
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(crc >> shift));
    };
    chunk("IHDR", {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0});
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    WriteBytes("balloon_huge.png", png);
    // Both classes read their switch below, after the values are set. Without that their errors
    // might not appear in the log that the test searches.
    m_Switches.m_Values["-PIG_PicturePNG"] = "e";
    m_Switches.m_Values["-SGA_Asset"] = "e";
    PIG_PicturePNG::GetStaticClass()->Class_ReadLogSwitch();
    SGA_Asset::GetStaticClass()->Class_ReadLogSwitch();

    // The asset's load step refuses the file with a logged error.
    auto file = std::make_unique<SGA_File>();
    file->m_FileName = BText(u"huge.png");
    auto* data = new SGA_File::Data(1 << 24, nullptr);
    file->Asset_SetLoadData(data);
    SGA_AssetFiles files;
    files.m_Mode = SGA_AssetFiles::MODE_FILE;
    files.m_MainFile = MOS_FileName((std::string(::testing::TempDir()) + "/balloon_huge.png").c_str());
    m_Log.m_Lines.clear();
    EXPECT_EQ(data->LoadData_Load(0, files), SGA_Asset::LoadData::STEP_FAILED);
    EXPECT_TRUE(m_Log.Has("picture too big for its data"));
    EXPECT_TRUE(m_Log.Has("error loading bitmap file: "));
    // Nothing of the refused file may be left behind, not even an empty entry, as the balloon
    // would otherwise take it for a picture.
    EXPECT_EQ(data->Data_GetPictureSet(0)->Array_GetCount(), 0);

    // The loader marks such an asset corrupted: the broken-file picture stands in. Had anything
    // left it loaded, the empty picture set gives no picture at all.
    struct Case
    {
        SGA_Asset::ASSET_STATE state;
        int32_t mime;
        int32_t height;
        std::vector<std::string> warnings;
    } cases[] = {
        {SGA_Asset::ASSET_STATE::corrupted, AUI_Balloon::MIME_IMAGE, 64, {}},
        {SGA_Asset::ASSET_STATE::loaded,
         AUI_Balloon::MIME_NONE,
         0,
         {"AUI_Balloon::ExtractData() - MT_FILE: no bitmap data!",
          "AUI_Balloon::Resize() - unhandled MIME type"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.state.m_Value));
        // The same asset is shown in both states, so the difference between the two balloons comes
        // from the state alone.
        file->m_State = c.state;
        m_Log.m_Lines.clear();
        AUI_Balloon* balloon = Create(FileMessage(u"u1 huge.png", file.get()));
        EXPECT_EQ(balloon->Balloon_GetMimeType(), c.mime);
        EXPECT_EQ(balloon->Balloon_GetPicture().Bitmap_GetHeight(), c.height);
        EXPECT_LE(balloon->Balloon_GetOuterSize().x, 256.0f + 32.0f);
        EXPECT_EQ(Warnings(), c.warnings);
    }
    // The asset is a local of this test and ends before TearDown runs. The balloons and messages
    // that point to it have to go first, in this order.
    m_Balloons.clear();
    m_Messages.clear();
}

TEST_F(BalloonTest, SharedFilesAreShownByTheirKind)
{
    // Twice as wide as high: fitted into 64 x 64 the width is the limit, which gives 64 x 32.
    WritePng("balloon_pic.png", 100, 50);
    WriteBytes("balloon_note.txt", {0xEF, 0xBB, 0xBF, 'h', 'i'});
    // After 0xC3 UTF-8 needs a byte from 0x80 to 0xBF, and 0x28 is none, so the text cannot be
    // converted.
    WriteBytes("balloon_bad.txt", {0xEF, 0xBB, 0xBF, 0xC3, 0x28});
    WriteBytes("balloon_doc.pdf", {'%', 'P', 'D', 'F'});
    WriteBytes("balloon_run.exe", {'M', 'Z'});

    // A picture: its 64 x 64 fit (aspect kept), the viewer on click, the menu for another's file.
    AUI_Balloon* picture = Create(FileMessage(u"u1 pic.png", FileAsset("pic.png", "balloon_pic.png", true)));
    EXPECT_EQ(picture->Balloon_GetMimeType(), AUI_Balloon::MIME_IMAGE);
    EXPECT_EQ(picture->Balloon_GetPicture().Bitmap_GetWidth(), 64);
    EXPECT_EQ(picture->Balloon_GetPicture().Bitmap_GetHeight(), 32);
    EXPECT_EQ(Child(picture, u"MenuRootSwitch"), 1);
    EXPECT_EQ(Child(picture, u"BalloonImageSwitch"), 1);
    EXPECT_EQ(Str(Find<USI_Node_Button>(picture, u"BalloonButton")->ToolTipText),
              "Picture from Ann\nClick to view it\n2024-01-02 03:04");
    BalloonTrace trace;
    trace.Watch(*picture);
    Click(picture, u"BalloonButton");
    EXPECT_EQ(trace.m_Lines, (std::vector<std::string>{"browse"}));
    EXPECT_EQ(picture->Balloon_GetOuterSize().x, 64.0f + 32.0f);

    // A corrupted picture: the broken-file picture, no click.
    SGA_File* broken = FileAsset("pic.png", "balloon_pic.png", true);
    broken->m_State = SGA_Asset::ASSET_STATE::corrupted;
    // The file of the own user, 7, so there is no menu button either, unlike the picture of Ann
    // above.
    AUI_Balloon* brokenBalloon = Create(FileMessage(u"u1 pic.png", broken, 7));
    EXPECT_EQ(brokenBalloon->Balloon_GetMimeType(), AUI_Balloon::MIME_IMAGE);
    EXPECT_EQ(brokenBalloon->Balloon_GetPicture().Bitmap_GetHeight(), 64);
    EXPECT_EQ(Str(Find<USI_Node_Button>(brokenBalloon, u"BalloonButton")->Action), "");
    EXPECT_EQ(Child(brokenBalloon, u"MenuRootSwitch"), 0);

    // From here on the warnings of all balloons are collected and compared together at the end, in
    // the order the balloons are made. The readable note adds none, so the first two belong to the
    // bad text.
    m_Log.m_Lines.clear();
    AUI_Balloon* note = Create(FileMessage(u"u2 note.txt", FileAsset("note.txt", "balloon_note.txt", false)));
    EXPECT_EQ(note->Balloon_GetMimeType(), AUI_Balloon::MIME_TEXT);
    EXPECT_EQ(Str(note->Balloon_GetText()), "hi");
    AUI_Balloon* bad = Create(FileMessage(u"u3 bad.txt", FileAsset("bad.txt", "balloon_bad.txt", false)));
    EXPECT_EQ(bad->Balloon_GetMimeType(), AUI_Balloon::MIME_NONE);
    AUI_Balloon* doc = Create(FileMessage(u"u4 doc.pdf", FileAsset("doc.pdf", "balloon_doc.pdf", false)));
    // A document counts as an image, but no bitmap was found for it here, which is the "illegal
    // bitmap" warning below.
    EXPECT_EQ(doc->Balloon_GetMimeType(), AUI_Balloon::MIME_IMAGE);
    AUI_Balloon* run = Create(FileMessage(u"u5 run.exe", FileAsset("run.exe", "balloon_run.exe", false)));
    EXPECT_EQ(run->Balloon_GetMimeType(), AUI_Balloon::MIME_NONE);
    // A sound while sound is off: nothing, without a warning.
    WriteBytes("balloon_tone.wav", {'R', 'I', 'F', 'F'});
    AUI_Balloon* silent =
        Create(FileMessage(u"u6 tone.wav", FileAsset("tone.wav", "balloon_tone.wav", false)));
    EXPECT_EQ(silent->Balloon_GetMimeType(), AUI_Balloon::MIME_NONE);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{
                              "AUI_Balloon::ExtractData() - MT_FILE: character conversion failed!",
                              "AUI_Balloon::Resize() - unhandled MIME type",
                              "AUI_Balloon::Resize() - illegal bitmap",
                              "AUI_Balloon::ExtractData() - MT_FILE: unsupported file format for: run.exe",
                              "AUI_Balloon::Resize() - unhandled MIME type",
                              "AUI_Balloon::Resize() - unhandled MIME type",
                          }));
}

TEST_F(BalloonTest, SoundFilesPlayOnlyTheDownloadedFile)
{
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<FakeSample>> samples;
    // The hook hands out fake samples that the test owns. It refers to locals of the test, which
    // is why it is taken out again at the end.
    TST_GetSoundSystem().createSample = [&]() -> SGI_SoundSample*
    {
        samples.push_back(std::make_unique<FakeSample>(&calls));
        return samples.back().get();
    };
    WriteBytes("balloon_cache_1.wav", {'R', 'I', 'F', 'F'});
    // The message text names a local file and an address: neither is opened.
    for (const char16_t* data : {u"/etc/passwd.wav", u"http://example.org/a.mp3"})
    {
        SCOPED_TRACE(Narrow(data));
        calls.clear();
        AUI_Balloon* balloon = Create(FileMessage(data, FileAsset("a.wav", "balloon_cache_1.wav", false)));
        EXPECT_EQ(balloon->Balloon_GetMimeType(), AUI_Balloon::MIME_SOUND);
        // Exactly one call: the file is loaded a single time, and nothing is played before a
        // click.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], "load " + std::string(::testing::TempDir()) + "/balloon_cache_1.wav");
        // Child 2 of the icon switch is the sound at rest and child 1 the playing one, as the
        // clicks below show.
        EXPECT_EQ(Child(balloon, u"IconSwitch"), 2);
        EXPECT_EQ(Str(Find<USI_Node_Button>(balloon, u"BalloonButton")->Action), "BalloonButtonSound");
    }
    // The last balloon and the last sample belong together, as each balloon asked the hook for one
    // sample.
    AUI_Balloon* balloon = m_Balloons.back().get();
    FakeSample* sample = samples.back().get();
    calls.clear();
    // Two clicks play and stop.
    Click(balloon, u"BalloonButton");
    EXPECT_EQ(Child(balloon, u"IconSwitch"), 1);
    Click(balloon, u"BalloonButton");
    EXPECT_EQ(Child(balloon, u"IconSwitch"), 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"play -1", "stopchannel"}));

    // Hidden while playing, without force: alive until the sound ends while hidden.
    USI_Node_Window* window = balloon->Balloon_GetWindow();
    Click(balloon, u"BalloonButton");
    window->SetShownState();
    balloon->Balloon_Hide(0);
    EndHide(window);
    // The window is hidden, but a playing sound keeps the balloon alive. Finishing now would let
    // the owner delete it and cut the sound off.
    EXPECT_EQ(balloon->m_Flags & AUI_Balloon::FLAG_FINISHED, 0u);
    sample->End();
    EXPECT_EQ(balloon->m_Flags & AUI_Balloon::FLAG_FINISHED, 1u);
    EXPECT_EQ(Child(balloon, u"IconSwitch"), 2);

    // Forced: finished once the window is hidden, whatever plays.
    balloon->m_Flags &= ~AUI_Balloon::FLAG_FINISHED;
    Click(balloon, u"BalloonButton");
    window->SetShownState();
    balloon->Balloon_Hide(1);
    // Force does not finish the balloon at once; it only drops the wait for the sound. The end of
    // the hide is still needed.
    EXPECT_EQ(balloon->m_Flags & AUI_Balloon::FLAG_FINISHED, 0u);
    EndHide(window);
    EXPECT_EQ(balloon->m_Flags & AUI_Balloon::FLAG_FINISHED, 1u);

    // The balloon's end stops a playing sound with force.
    calls.clear();
    // Removes the last balloon, whose sample still plays since the click above, so its destructor
    // has to stop it.
    m_Balloons.pop_back();
    EXPECT_EQ(calls, (std::vector<std::string>{"stop 0 1"}));
    TST_GetSoundSystem().createSample = nullptr;
}

// The same on the program's sound manager, mixed by hand: the sample loads the downloaded cache
// file (the message texts name an address and a file that is not there), two clicks play and stop it, a hide
// without force waits for the sound's end, a forced hide finishes once hidden, a show before then
// keeps the balloon, and the balloon's end releases a sample that still plays.
TEST_F(BalloonTest, TheSoundOfASharedFilePlaysOnTheSoundManager)
{
    // The platform object with its application clock, which the sample loader runs on.
    BalloonSoundOs os;
    ManualMixSound sound;
    ASSERT_TRUE(sound.Start());
    // The reference follows the sample without keeping it alive: it becomes null when the sample
    // is deleted, which the end of the test waits for.
    RTTI_Reference<APP_Sample> sample;
    int made = 0;
    TST_GetSoundSystem().createSample = [&]() -> SGI_SoundSample*
    {
        APP_Sample* created = sound.m_Sound->Sound_CreateSample();
        // Overwritten with each new sample, so after the loop it belongs to the second balloon.
        sample.Reference_Assign(created);
        ++made;
        return created;
    };
    // 0.1 s at 48 kHz.
    const std::string wav = soundtest::makeWav(48000, 1, 16, std::vector<int16_t>(4800, 12000));
    WriteBytes("balloon_real_tone.wav", std::vector<uint8_t>(wav.begin(), wav.end()));
    AUI_Balloon* balloon = nullptr;
    for (const char16_t* data : {u"http://example.org/a.mp3", u"/etc/passwd.wav"})
    {
        SCOPED_TRACE(Narrow(data));
        m_Balloons.push_back(std::make_unique<AUI_Balloon>(64, 256));
        balloon = m_Balloons.back().get();
        ASSERT_NE(
            balloon->Balloon_Create(
                m_Template, FileMessage(data, FileAsset("tone.wav", "balloon_real_tone.wav", false)), 1.5f),
            nullptr);
        EXPECT_EQ(balloon->Balloon_GetMimeType(), AUI_Balloon::MIME_SOUND);
        // One sample for each balloon and no more; the numbers match because this test makes no
        // other balloons.
        ASSERT_EQ(made, int(m_Balloons.size()));
        ASSERT_NE(sample.Get(), nullptr);
        // Loading takes some frames of the sound manager, so the frames are run until the sample
        // is ready. A click before that would not test the playing.
        ASSERT_TRUE(sound.Frames([&] { return sample.Get()->Sample_GetState() == APP_Sample::STATE_READY; }))
            << "the cache file loads";
        EXPECT_EQ(Child(balloon, u"IconSwitch"), 2);
    }

    // Two clicks play and stop.
    Click(balloon, u"BalloonButton");
    EXPECT_EQ(sample.Get()->Sample_IsPlaying(), 1);
    EXPECT_EQ(Child(balloon, u"IconSwitch"), 1);
    Click(balloon, u"BalloonButton");
    // The stop takes effect with the next frame, so the state is asked for after it.
    sound.Frame();
    EXPECT_EQ(sample.Get()->Sample_IsPlaying(), 0);
    EXPECT_EQ(Child(balloon, u"IconSwitch"), 2);

    // Hidden without force while it plays: alive until the sound has played out.
    USI_Node_Window* window = balloon->Balloon_GetWindow();
    Click(balloon, u"BalloonButton");
    ASSERT_EQ(sample.Get()->Sample_IsPlaying(), 1);
    window->SetShownState();
    balloon->Balloon_Hide(0);
    EndHide(window);
    sound.Frame();
    EXPECT_EQ(balloon->m_Flags & AUI_Balloon::FLAG_FINISHED, 0u);
    // Far more than the 4800 samples of the tone, so it is played to its end. The frames after it
    // let the news reach the balloon.
    sound.Mix(48000);
    EXPECT_TRUE(sound.Frames([&] { return (balloon->m_Flags & AUI_Balloon::FLAG_FINISHED) != 0; }))
        << "the sound's end finishes the hidden balloon";
    EXPECT_EQ(sample.Get()->Sample_IsPlaying(), 0);
    EXPECT_EQ(Child(balloon, u"IconSwitch"), 2);

    // Forced: finished once hidden, though the sound plays on.
    balloon->m_Flags &= ~AUI_Balloon::FLAG_FINISHED;
    Click(balloon, u"BalloonButton");
    ASSERT_EQ(sample.Get()->Sample_IsPlaying(), 1);
    window->SetShownState();
    balloon->Balloon_Hide(1);
    EXPECT_EQ(balloon->m_Flags & AUI_Balloon::FLAG_FINISHED, 0u);
    EndHide(window);
    EXPECT_EQ(balloon->m_Flags & AUI_Balloon::FLAG_FINISHED, 1u);
    // The forced hide finishes the balloon but leaves the sound alone; it is stopped only when the
    // balloon itself is deleted.
    EXPECT_EQ(sample.Get()->Sample_IsPlaying(), 1);

    // Shown again before the hide ends: the hide's end no longer finishes it.
    balloon->m_Flags &= ~AUI_Balloon::FLAG_FINISHED;
    window->SetShownState();
    balloon->Balloon_Hide(1);
    balloon->Balloon_Show();
    // The state is left as the show set it and only the event is sent, like a late message from
    // the hide that was cancelled.
    window->WindowHidden.Event_Fire();
    EXPECT_EQ(balloon->m_Flags & AUI_Balloon::FLAG_FINISHED, 0u);

    // The balloon's end stops the playing sample with force: it is released and then deleted.
    ASSERT_EQ(sample.Get()->Sample_IsPlaying(), 1);
    // Releasing and deleting are two steps: right after the balloon is gone the sample still
    // exists in its released state, and later frames of the sound manager delete it.
    m_Balloons.pop_back();
    ASSERT_NE(sample.Get(), nullptr);
    EXPECT_EQ(sample.Get()->Sample_GetState(), APP_Sample::STATE_RELEASED);
    EXPECT_EQ(sample.Get()->Sample_IsPlaying(), 0);
    EXPECT_TRUE(sound.Frames([&] { return sample.Get() == nullptr; }));
    // The other balloon goes while the sound manager is still there.
    m_Balloons.clear();
}

TEST_F(BalloonTest, SmileysShowTheirPictureAndText)
{
    SGA_Smiley smiley;
    auto* data = new SGA_Smiley::Data(BText(u"en"));
    smiley.Asset_SetLoadData(data);
    auto entry = std::make_unique<SGA_Smiley::Data::SmileyEntry>();
    entry->m_Picture.Reconstruct(20, 18);
    entry->m_Text = BText(u"grin");
    data->m_Smileys.push_back(std::move(entry));
    data->m_Smileys.push_back(std::make_unique<SGA_Smiley::Data::SmileyEntry>());
    // The pack has two entries, 0 and 1, and entry 1 is empty. The numbers outside it are -1, the
    // largest signed 32-bit value and one too large even for 64 bits, so neither a missing range
    // check nor an overflow may reach an entry.
    struct Case
    {
        MT type;
        uint64_t sender;
        const char16_t* data;
        int32_t mime;
        const char* tip;
    } cases[] = {
        {MT::MT_SMILEY, 9, u"pack 0", AUI_Balloon::MIME_SMILEY, "Smiley from Ann\n2024-01-02 03:04"},
        {MT::MT_SMILEY_WHISPERED, 9, u"pack 0", AUI_Balloon::MIME_SMILEY,
         "Whisper from Ann - click to answer\n2024-01-02 03:04"},
        {MT::MT_SMILEY_WHISPERED, 7, u"pack 0", AUI_Balloon::MIME_SMILEY,
         "Smiley from Ann\n2024-01-02 03:04"},
        // An empty entry, and numbers outside the pack.
        {MT::MT_SMILEY, 9, u"pack 1", AUI_Balloon::MIME_NONE, nullptr},
        {MT::MT_SMILEY, 9, u"pack -1", AUI_Balloon::MIME_NONE, nullptr},
        {MT::MT_SMILEY, 9, u"pack 2147483647", AUI_Balloon::MIME_NONE, nullptr},
        {MT::MT_SMILEY, 9, u"pack 99999999999999999999", AUI_Balloon::MIME_NONE, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.data) + " " + std::to_string(c.sender));
        m_Log.m_Lines.clear();
        SGC_ChatMessage* message = Message(c.type, c.sender, u"Ann", c.data);
        message->m_Asset = &smiley;
        message->m_SecondaryText = BText(u"0"); // the second word, as the message's extraction keeps it
        AUI_Balloon* balloon = Create(message);
        EXPECT_EQ(balloon->Balloon_GetMimeType(), c.mime);
        if (!c.tip)
        {
            // The reason comes first in the log; the layout of a balloon without content may add
            // more after it.
            EXPECT_EQ(Warnings().front(),
                      "AUI_Balloon::ExtractData() - MT_SMILEY/MT_SMILEY_WHISPERED: no bitmap data!");
            continue;
        }
        // The smiley's text is the message's alternative text; its number stays the secondary text.
        EXPECT_EQ(Str(message->m_AlternativeText), "grin");
        EXPECT_EQ(Str(message->m_SecondaryText), "0");
        EXPECT_EQ(Str(balloon->Balloon_GetText()), "");
        EXPECT_EQ(Str(Find<USI_Node_Button>(balloon, u"BalloonButton")->ToolTipText), c.tip);
        // The content is the smiley, without padding.
        EXPECT_EQ(balloon->Balloon_GetOuterSize().x, 20.0f + 32.0f);
        // The height follows the same rule as for texts: 18 - 8 + 32 = 42.
        EXPECT_EQ(balloon->Balloon_GetOuterSize().y, 18.0f - 8.0f + 32.0f);
        EXPECT_EQ(Child(balloon, u"BalloonImageSwitch"), 0);
        // The node shows the balloon's own picture through a pointer and has no copy, so the
        // picture must stay in place as long as the window is drawn.
        EXPECT_EQ(Find<USI_Node_Bitmap>(balloon, u"DefaultPicture")->SourceBitmap,
                  &balloon->Balloon_GetPicture());
    }
    // The smiley is a local of this test and is gone before TearDown, so what points to it is
    // dropped here, balloons before messages.
    m_Balloons.clear();
    m_Messages.clear();
}
} // namespace
