// The balloon menu on real chat messages: its entries by sender, type, what the balloon shows and
// age on the server clock, its actions and their events; and the cut-paste menu of an edit field in
// a window: its entries from the field and the clipboard, its commands, and a field that goes while
// the menu is open. Hostile messages and clipboard texts as well.
#include "windows/context_menu_world.h"

#include "asset/sga_file.h"
#include "chat/sgc_chat_message.h"
#include "port/desktop/desktop_services.h"
#include "support/window_layouts.h"
#include "ui/usi_node_edit.h"
#include "windows/sgs_cut_paste_menu.h"

#include <string>
#include <vector>

namespace
{
// Builds chat messages and an edit field by hand, opens the real menus on them, and compares what
// comes out as plain strings. BalloonRecorder turns a balloon menu's events into lines of text,
// and BalloonMenuTest makes the messages and opens the menus those events come from.
// CutPasteMenuTest opens a window from a small layout, puts text, selection and clipboard in
// place, and then asks for the edit menu as the window's UI handler would. State comes first and
// the menu second, because the entries are checked right after opening. Recorded events and log
// lines pile up until taken or cleared, so the tests empty them between steps.
class BalloonRecorder : public RTTI_Node
{
public:
    void OnTranslate(const EVS_RecordT<uint64_t, SGS_Menu::Text>& r)
    {
        lines.push_back("translate " + std::to_string(r.Arg<0>()) + " " + Narrow(r.Arg<1>()));
    }
    void OnSave(const EVS_RecordT<SGS_Menu::Text, SGS_Menu::Text, SGS_Menu::Text>& r)
    {
        lines.push_back("save " + Narrow(r.Arg<0>()) + "|" + Narrow(r.Arg<1>()) + "|" + Narrow(r.Arg<2>()));
    }
    void OnText(const EVS_RecordT<int32_t, uint64_t, int32_t>& r)
    {
        lines.push_back("text " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()) + " " +
                        std::to_string(r.Arg<2>()));
    }
    void OnPicture(const EVS_RecordT<int32_t, uint64_t>& r)
    {
        lines.push_back("picture " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    void Watch(SGS_BalloonMenu* menu)
    {
        // Each event gets its own handler slot, and the index into h must stay unique within one
        // call. ActionsRaiseTheirEvents calls Watch again for every new menu with the same four
        // slots.
        EVS_Connect(menu->TranslateText, menu, this, h[0], &BalloonRecorder::OnTranslate);
        EVS_Connect(menu->SaveFile, menu, this, h[1], &BalloonRecorder::OnSave);
        EVS_Connect(menu->ReportTextAbuse, menu, this, h[2], &BalloonRecorder::OnText);
        EVS_Connect(menu->ReportPictureAbuse, menu, this, h[3], &BalloonRecorder::OnPicture);
    }
    // Hands over the recorded lines and leaves the list empty, so the next check sees only what
    // was raised after this one.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
    EVS_HandlerTemplate<BalloonRecorder> h[4];
};

// The report rows in ActionsRaiseTheirEvents spell this number out as 1700000000, so a change here
// must be made there too.
constexpr uint64_t kSentAt = 1700000000;

// Reads the clipboard through the OS layer; if there is no OS instance the result is an empty
// string.
std::string ClipboardText()
{
    MOS_StringT<24, 1> text;
    if (OS_Windows* os = OS_GetInstance()) os->OS_GetClipboardText(text);
    return Narrow(text);
}

class BalloonMenuTest : public ContextMenuWorld
{
protected:
    void SetUp() override
    {
        ContextMenuWorld::SetUp();
        // By default a message sent at kSentAt is 60 seconds old, well inside the hour in which a
        // text can be reported. Tests that don't care about age rely on this.
        ServerTime(int64_t(kSentAt) + 60);
    }
    // A message of the sender of the type whose balloon showed the MIME type.
    SGC_ChatMessage* Message(uint64_t senderId, int32_t type, uint32_t mime,
                             const char16_t* text = u"hello there", uint64_t time = kSentAt)
    {
        // The id 501 comes back in the expected translate event. The tests use sender 7 for the
        // own user and 9 for somebody else.
        auto* message = static_cast<SGC_ChatMessage*>(Factory()->Node_Create(u"SGC_ChatMessage", u"m", 0));
        m_Holder->Node_ChildAttach(message);
        message->ChatMessage_Init(501, {senderId, ChatText(u"bob"), ChatText(u"Bobby")}, 7, 0,
                                  static_cast<SGC_ChatMessage::MESSAGE_TYPE>(type), ChatText(text), time, 0,
                                  0, 0);
        // Set directly, without a balloon being drawn, so a test can pair any message type with
        // any layout value, even 255 or 0xFFFFFFFF.
        message->m_BalloonLayout = mime;
        return message;
    }
    SGS_BalloonMenu* Open(SGC_ChatMessage* message)
    {
        auto* menu = Menu<SGS_BalloonMenu>(4);
        // An ASSERT can't be used in a function that returns a value, so this only records the
        // failure and callers assert on the result. A null message is passed through to the menu
        // on purpose.
        EXPECT_NE(menu, nullptr);
        if (menu) menu->BalloonMenu_Start(message);
        return menu;
    }
    // Copy, translate, save and report, as "on" or "off".
    static std::vector<std::string> Row(SGS_BalloonMenu* menu)
    {
        std::vector<std::string> out;
        for (const char16_t* name :
             {u"CopyTextItem", u"TranslateTextItem", u"SaveFileItem", u"ReportAbuseItem"})
            out.push_back(State(menu, name));
        return out;
    }
};
} // namespace

TEST_F(BalloonMenuTest, EntriesForAnotherUsersMessageByTypeAndWhatTheBalloonShows)
{
    using V = std::vector<std::string>;
    // Types 0 to 3 count as text below; 6 and 8 stand for the others. With five layout values this
    // makes 30 menus.
    const int32_t types[] = {0, 1, 2, 3, 6, 8};
    for (int32_t type : types)
        for (uint32_t mime : {0u, 1u, 2u, 3u, 6u})
        {
            SCOPED_TRACE("type " + std::to_string(type) + " mime " + std::to_string(mime));
            const bool text = type <= 3;
            // Without clearing, a log line from an earlier pass would satisfy the check for the
            // unhandled type.
            m_Lines->m_Lines.clear();
            SGS_BalloonMenu* menu = Open(Message(9, type, mime));
            ASSERT_NE(menu, nullptr);
            // From 3 on the menu object exists but stays hidden, so its entries are not looked at.
            if (mime >= 3)
            {
                EXPECT_EQ(Fade(menu).first, 1) << "not shown";
                EXPECT_TRUE(m_Lines->Has("unhandled balloon type"));
                continue;
            }
            // The first value is 0 for a menu being shown and 1 for one that stays hidden.
            EXPECT_EQ(Fade(menu), (std::pair<int32_t, float>{0, 0.1f}));
            EXPECT_EQ(State(menu, u"InfoItem"), "on");
            // The title is the first of the sender's two names, "bob" and not "Bobby".
            EXPECT_EQ(Title(menu), "bob");
            V expected;
            // The message type matters only for layout 0. Type 2 gives copy, translate and report,
            // while type 6 gives a shown menu with all four entries off.
            if (mime == 0) expected = text ? V{"on", "on", "off", "on"} : V{"off", "off", "off", "off"};
            if (mime == 1) expected = {"off", "off", "on", "on"};
            // Layout 2 can be saved like layout 1 but not reported.
            if (mime == 2) expected = {"off", "off", "on", "off"};
            EXPECT_EQ(Row(menu), expected);
        }
}

TEST_F(BalloonMenuTest, TheOwnMessageOffersNeitherTranslationNorSavingNorReport)
{
    for (uint32_t mime : {0u, 1u})
    {
        SCOPED_TRACE(mime);
        SGS_BalloonMenu* menu = Open(Message(7, mime ? 6 : 0, mime));
        ASSERT_NE(menu, nullptr);
        // Copy is on for layout 1 as well, although the same message from sender 9 has copy off
        // and save on.
        EXPECT_EQ(Row(menu), (std::vector<std::string>{"on", "off", "off", "off"}));
        EXPECT_EQ(Fade(menu).first, 0);
    }
}

TEST_F(BalloonMenuTest, ATextCanBeReportedForAnHourOnTheServersClock)
{
    // The age is the server time minus kSentAt. 3600 is still accepted, 3601 is not, and neither
    // is -1, a message from the future. Without a synchronised clock a text can't be reported, but
    // layout 1 still can, so its report does not hang on the age.
    const struct
    {
        const char* name;
        int64_t serverTime; // INT64_MIN: not synchronised
        uint32_t mime;
        const char* report;
    } rows[] = {
        {"exactly an hour", int64_t(kSentAt) + 3600, 0, "on"},
        {"a second more", int64_t(kSentAt) + 3601, 0, "off"},
        {"sent after the server's now", int64_t(kSentAt) - 1, 0, "off"},
        {"clock not synchronised, text", INT64_MIN, 0, "off"},
        {"clock not synchronised, picture", INT64_MIN, 1, "on"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (row.serverTime == INT64_MIN)
        {
            // INT64_MIN is only this table's marker; the presence itself shows a missing
            // synchronisation by INT64_MAX in both fields.
            m_Presence->m_ServerClock = INT64_MAX;
            m_Presence->m_LocalClockAtSync = INT64_MAX;
        }
        else
            ServerTime(row.serverTime);
        SGS_BalloonMenu* menu = Open(Message(9, 2, row.mime));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(State(menu, u"ReportAbuseItem"), row.report);
    }
}

TEST_F(BalloonMenuTest, ActionsRaiseTheirEvents)
{
    BalloonRecorder recorder;
    // With an attached file.
    SGC_ChatMessage* file = Message(9, 6, 1, u"\"up/k\" \"cat.png\"");
    file->m_SecondaryText = ChatText(u"cat.png");
    auto* asset = static_cast<SGA_File*>(Factory()->Node_Create(u"SGA_File", u"cat", 0));
    ASSERT_NE(asset, nullptr);
    m_Holder->Node_ChildAttach(asset);
    // The expected save line takes its path from this same object, so the test does not depend on
    // how MOS_FileName writes a path.
    asset->m_RemoteFile.localFile = MOS_FileName("c:\\cache\\cat.png");
    // This sets the file apart from the "save without a file" message, which has the same type and
    // layout but no asset and must raise nothing.
    file->ChatMessage_SetAsset(asset);

    // "events" are those of the menu itself and "fired" those the fixture collects. The mixed
    // spellings show that case does not matter, and "copyx" that a mere prefix is not enough. In
    // the text reports the last number is 1 for a whisper and 0 otherwise.
    const struct
    {
        const char* name;
        SGC_ChatMessage* message;
        const char16_t* action;
        std::vector<std::string> events;
        std::vector<std::string> fired;
    } rows[] = {
        {"info", Message(9, 2, 0), u"Info", {}, {"ShowNickPage bob"}},
        {"translate", Message(9, 0, 0), u"TRANSLATE", {"translate 501 hello there"}, {}},
        {"save",
         file,
         u"save",
         {"save " + Narrow(asset->m_RemoteFile.localFile.FileName_GetFullName()) + "|cat.png|bob"},
         {}},
        {"save without a file", Message(9, 6, 1), u"save", {}, {}},
        {"report a text", Message(9, 0, 0), u"report", {"text 9 1700000000 0"}, {}},
        {"report a shouted text", Message(9, 1, 0), u"Report", {"text 9 1700000000 0"}, {}},
        {"report a room text", Message(9, 2, 0), u"report", {"text 9 1700000000 0"}, {}},
        {"report a whisper", Message(9, 3, 0), u"report", {"text 9 1700000000 1"}, {}},
        {"report a picture", file, u"report", {"picture 9 1700000000"}, {}},
        {"report a smiley", Message(9, 4, 0), u"report", {}, {}},
        {"unknown", Message(9, 0, 0), u"copyx", {}, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        SGS_BalloonMenu* menu = Open(row.message);
        ASSERT_NE(menu, nullptr);
        recorder.Watch(menu);
        // Drops whatever opening the menu has fired, so that the row sees only the effect of its
        // action.
        Fired();
        m_Lines->m_Lines.clear();
        menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(row.action));
        EXPECT_EQ(recorder.Take(), row.events);
        EXPECT_EQ(Fired(), row.fired);
        // The name is a char pointer, and comparing it directly with a literal would compare
        // addresses.
        if (std::string(row.name) == "report a smiley")
        {
            EXPECT_TRUE(m_Lines->Has("unhandled case"));
        }
    }

    // "COPY" puts the text on the clipboard.
    SGS_BalloonMenu* menu = Open(Message(9, 0, 0, u"copy me"));
    ASSERT_NE(menu, nullptr);
    menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(u"COPY"));
    EXPECT_EQ(ClipboardText(), "copy me");

    // Without a message every action does nothing.
    menu = Open(nullptr);
    ASSERT_NE(menu, nullptr);
    recorder.Watch(menu);
    for (const char16_t* action : {u"info", u"copy", u"translate", u"save", u"report"})
        menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(action));
    EXPECT_TRUE(recorder.Take().empty());
    EXPECT_TRUE(Fired().empty());
}

TEST_F(BalloonMenuTest, HostileBalloonTypesLeaveTheMenuHidden)
{
    // Taken as a signed number, 0xFFFFFFFF is -1 and would pass a plain "less than 3" test, so
    // this catches a check made on the wrong type.
    for (uint32_t mime : {255u, uint32_t(-1)})
    {
        SCOPED_TRACE(mime);
        m_Lines->m_Lines.clear();
        SGS_BalloonMenu* menu = Open(Message(9, 0, mime));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Fade(menu).first, 1);
        EXPECT_TRUE(m_Lines->Has("unhandled balloon type"));
    }
}

namespace
{
// A window with the kit's edit field "edit", whose edit menu the tests ask for.
class CutPasteMenuTest : public ContextMenuWorld
{
protected:
    void SetUp() override
    {
        ContextMenuWorld::SetUp();
        // The layout has to be in place before Menu_Start below, which is what brings up the
        // window from it.
        m_Layouts = std::make_unique<WindowLayouts>();
        m_Layouts->Layout(
            "edittest", WindowLayouts::Root("EditRoot", WindowLayouts::Node(0, "Reference", "field",
                                                                            "IncludeFileName_String = "
                                                                            "\"gui\\\\kit\\\\edit.usi\"\n")));
        m_Window = static_cast<SGS_Menu*>(
            m_Scene->Scene_CreateMember(u"SGS_Menu", u"edits", m_Scene->Scene_GetMemberNode()));
        // A failed ASSERT here skips the test body, but TearDown still runs, which is why that
        // checks m_Window first.
        ASSERT_NE(m_Window, nullptr);
        // This child names the layout to load, so it is filled and attached before the menu
        // starts.
        auto* usi = static_cast<DAB_String*>(Factory()->Node_Create(u"dab_string", u"usi", 0));
        usi->Value_SetCount(1);
        usi->String_SetValue(u"gui/edittest.usi", 0);
        m_Window->Node_ChildAttach(usi);
        m_Window->Menu_Start(PIG_Point{100, 100}, 0, 0, 0);
        ASSERT_NE(m_Window->Menu_GetWindow(), nullptr);
        m_Window->Menu_Show(1, 1, 0.0f);
        m_Edit = USI_Node_Edit::DynamicCast(m_Window->Menu_GetWindow()->FindNodeByName(u"edit"));
        ASSERT_NE(m_Edit, nullptr);
    }
    void TearDown() override
    {
        // The window goes while the factory and the scene still exist, then the fixture's world,
        // and the layouts last.
        if (m_Window)
        {
            // Factory_DeleteNode takes the address of a DAB_Node pointer, and the address of an
            // SGS_Menu pointer does not convert to that.
            DAB_Node* node = m_Window;
            Factory()->Factory_DeleteNode(&node, 0, 1);
        }
        ContextMenuWorld::TearDown();
        m_Layouts.reset();
    }
    // The field being edited with the text and the marked range, as when the user asks for its menu.
    void Field(const std::u16string& text, int32_t from, int32_t to)
    {
        // The text goes in before the selection, since the range counts characters of that text.
        // From 0 to 5 in "hello world" marks "hello"; the end is not included.
        m_Window->Menu_BringToFront(1, 0);
        m_Window->Menu_GetHandler().SetFocus(m_Edit);
        m_Edit->SetText(MOS_StringTemp(text.data(), int32_t(text.size())), 1);
        m_Edit->SetSelection(from, to);
    }
    static void Clipboard(const std::u16string& text) { port::desktop::SetClipboardText(text); }
    // The window's edit menu for its field, as its UI handler asks for it.
    SGS_CutPasteMenu* Ask()
    {
        // The menu is fetched right after the event, with no frame in between, so the window must
        // create it while the event is handled.
        m_Window->Menu_GetHandler().ShowEditContextMenu.Event_Fire(m_Edit);
        return static_cast<SGS_CutPasteMenu*>(m_Window->Menu_GetCutPasteMenu());
    }
    static std::vector<std::string> Offered(SGS_CutPasteMenu* menu)
    {
        std::vector<std::string> out;
        // Entries come out in this fixed order, which the expected lists must follow.
        for (const char16_t* name : {u"Cut", u"Copy", u"Delete", u"Paste", u"SelectAll"})
            if (State(menu, name) == "on") out.push_back(Narrow(SGS_Menu::Text(name)));
        return out;
    }

    std::unique_ptr<WindowLayouts> m_Layouts;
    SGS_Menu* m_Window = nullptr;
    USI_Node_Edit* m_Edit = nullptr;
};
} // namespace

TEST_F(CutPasteMenuTest, TheEntriesFollowTheFieldAndTheClipboard)
{
    using V = std::vector<std::string>;
    // Cut, Copy and Delete need a selection and are withheld from a password field even with one.
    // That row has an empty clipboard, which already costs the first row its Paste.
    const struct
    {
        const char* name;
        int32_t blind;
        int32_t readOnly;
        int32_t from, to; // -1: no selection
        const char16_t* clipboard;
        V offered;
    } rows[] = {
        {"text, no selection, empty clipboard", 0, 0, -1, -1, u"", {"SelectAll"}},
        {"a selection and a clipboard text",
         0,
         0,
         0,
         5,
         u"clip",
         {"Cut", "Copy", "Delete", "Paste", "SelectAll"}},
        {"a password field", 1, 0, 0, 5, u"", {"SelectAll"}},
        {"a read-only field", 0, 1, 0, 5, u"clip", {"Paste", "SelectAll"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Both flags are written for every row, so nothing carries over from the one before.
        m_Edit->BlindMode = row.blind;
        m_Edit->ReadOnly = row.readOnly;
        Field(u"hello world", row.from, row.to);
        // The clipboard is filled before the menu is asked for, because its entries are checked as
        // they stand on opening.
        Clipboard(row.clipboard);
        SGS_CutPasteMenu* menu = Ask();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->CutPasteMenu_GetEdit(), m_Edit);
        EXPECT_EQ(Offered(menu), row.offered);
        EXPECT_EQ(Fade(menu).first, 0);
    }
}

TEST_F(CutPasteMenuTest, EachEntrySendsItsCommandToTheField)
{
    // With "hello" marked and "clip" on the clipboard, Cut leaves " world" and stores "hello",
    // while Paste puts "clip" in place of the marked word. Unlike the balloon menu, this one minds
    // the case: "copy" leaves the clipboard at "clip".
    const struct
    {
        const char16_t* action;
        const char* text;      // the field's text afterwards
        const char* clipboard; // the clipboard afterwards
    } rows[] = {
        {u"Copy", "hello world", "hello"},     {u"copy", "hello world", "clip"},
        {u"Cut", " world", "hello"},           {u"Delete", " world", "clip"},
        {u"Paste", "clip world", "clip"},      {u"SelectAll", "hello world", "clip"},
        {u"SELECTALL", "hello world", "clip"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Narrow(SGS_Menu::Text(row.action)));
        // Text, selection and clipboard are set afresh, since the previous row may have changed
        // all three.
        Field(u"hello world", 0, 5);
        Clipboard(u"clip");
        SGS_CutPasteMenu* menu = Ask();
        ASSERT_NE(menu, nullptr);
        // A context menu never takes the input focus: the field goes on editing.
        EXPECT_EQ(m_Edit->IsEditing, 1);
        menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(row.action));
        EXPECT_EQ(Narrow(m_Edit->Text), row.text);
        EXPECT_EQ(ClipboardText(), row.clipboard);
    }
    // Select all marks the whole text.
    Field(u"hello world", -1, -1);
    Ask()->ContextMenu_HandleMenuItem(SGS_Menu::Text(u"SelectAll"));
    EXPECT_EQ(m_Edit->SelectionStart, 0);
    // 11 is the length of "hello world", so the end lies just past the last character.
    EXPECT_EQ(m_Edit->SelectionEnd, 11);
}

TEST_F(CutPasteMenuTest, AFieldThatGoesWhileTheMenuIsOpenIsLeftAlone)
{
    Field(u"hello world", 0, 5);
    Clipboard(u"clip");
    SGS_CutPasteMenu* menu = Ask();
    ASSERT_NE(menu, nullptr);
    // No frame runs before the next check, so the menu must lose its field as soon as the field is
    // handed over, not when it is finally freed.
    USI_Device::GetInstance()->AddToGarbageCollector(m_Edit, 0, 1);
    m_Edit = nullptr;
    EXPECT_EQ(menu->CutPasteMenu_GetEdit(), nullptr);
    for (const char16_t* action : {u"Cut", u"Copy", u"Paste", u"Delete", u"SelectAll"})
        menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(action));
    menu->CutPasteMenu_UpdateItems();
    // A cut or copy still reaching the old field would have put "hello" here.
    EXPECT_EQ(ClipboardText(), "clip");
}

TEST_F(CutPasteMenuTest, AMegabyteOnTheClipboardPastedIntoAShortField)
{
    // The limit is set before any text goes in. The paste of 1,048,576 characters must then stop
    // at 20 instead of being refused or stored whole.
    m_Edit->MaxChars = 20;
    Field(u"", -1, -1);
    Clipboard(std::u16string(1 << 20, u'x'));
    SGS_CutPasteMenu* menu = Ask();
    ASSERT_NE(menu, nullptr);
    // An empty field has nothing to select, so even SelectAll is missing.
    EXPECT_EQ(Offered(menu), std::vector<std::string>{"Paste"});
    menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(u"Paste"));
    EXPECT_EQ(m_Edit->Text.StringMemory_GetLength(), 20);
}
