// The avatar label on the program's own layout: its type windows and class answers, the tool-tip
// text, the country flag, the user-name plate and trophy, the badges and premium pages, and the
// label without user data or font.
#include "windows/box_world.h"

#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "support/log_capture.h"
#include "support/narrow.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "windows/sgs_label.h"
#include "windows/sgs_object_info_label.h"

#include <climits>
#include <fstream>
#include <sstream>

namespace
{
using LText = SGS_Label::Text;

// A path that cannot be opened yields an empty string and no error, so callers assert that the
// result is not empty. Binary mode keeps the bytes as they are, which matters where a picture file
// is read and written out again.
std::string LabelTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Records the web pages the interface controller is asked to open.
class LabelPages : public RTTI_Node
{
public:
    void Watch(SGI_InterfaceController& ui)
    {
        EVS_Connect(ui.OpenTarvoWebsiteInWebBrowser, &ui, this, m_Handler, &LabelPages::On);
    }
    void On(const EVS_RecordT<MOS_StringT<24, 1>, int32_t>& record)
    {
        // Both event arguments are joined by a space, so a request for the page "credits/vip" with
        // the number 0 is stored as "credits/vip 0". The expected lists in the tests use this
        // form.
        m_Pages.push_back(Narrow(record.Arg<0>()) + " " + std::to_string(record.Arg<1>()));
    }
    std::vector<std::string> m_Pages;
    EVS_HandlerTemplate<LabelPages> m_Handler;
};

// The label's warnings are on before its class reads its switch.
class LabelLogSwitches : public ::testing::Environment
{
public:
    // The environment object is built while the globals are initialised, so the switch is
    // registered before any test runs. SetUp follows later, when the test run starts.
    LabelLogSwitches() { TestLogSwitches::Add({"-SGS_Label"}); }
    void SetUp() override
    {
        TestLogSwitches::Install();
        // The class is told to read its switch again after the switches are installed. The checks
        // for logged warnings further down rely on this order.
        SGS_Label::GetStaticClass()->Class_ReadLogSwitch();
    }
};
::testing::Environment* const g_LabelLogSwitches = ::testing::AddGlobalTestEnvironment(new LabelLogSwitches);

// Fixture that gives each test a box world with the program's label layout, a presence controller
// holding the own user, and a second user who is not attached to the controller. Tests change the
// second user's fields directly, call Start to build a label over them, and then look up the
// window's nodes by name with Part.
class LabelWindow : public BoxWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function. The macro makes this
        // SetUp stop as well, so nothing below runs on a half-built world.
        ASSERT_NO_FATAL_FAILURE(BoxWorld::SetUp());
        m_Lines = std::make_unique<LogCapture>();
        const std::string layout =
            LabelTestFile(std::string(TARVO_TEST_FIXTURES) + "/../../content/gui/label.usi");
        ASSERT_FALSE(layout.empty());
        m_Layouts->Layout("labelcontent", layout);
        m_Presence = static_cast<SGP_PresenceController*>(
            m_Factory.Node_Create(u"sgp_presencecontroller", u"presencecontroller", 0));
        m_Own = static_cast<SGD_User*>(m_Factory.Node_Create(u"sgd_user", u"user", 0));
        m_Own->m_UserId = 1;
        // The two names contain characters that must be escaped in a web address: & becomes %26
        // here, and the other user's name brings a space (%20), a slash (%2F) and a question mark
        // (%3F). BadgesAndPremiumPages depends on them.
        m_Own->m_Name = LText(u"me&you");
        m_Presence->Node_ChildAttach(m_Own);
        m_User = static_cast<SGD_User*>(m_Factory.Node_Create(u"sgd_user", u"ann", 0));
        m_User->m_UserId = 7;
        m_User->m_Name = LText(u"ann b/c?");
        // The display name differs from the account name on purpose: tool tips show "Ann", while
        // the badge page addresses are built from "ann b/c?".
        m_User->m_DisplayName = LText(u"Ann");
        m_User->m_Level = 12;
        m_User->m_Acg = 0;
        m_User->m_Motto = LText(u"hi");
        // The host object is reached through a global accessor and this hook captures the fixture,
        // so TearDown has to clear it before the fixture is destroyed.
        TST_GetUiHost().interfaceController = [this] { return &m_Ui; };
        TST_GetUiHost().countryName = [](const MOS_StringTemp& code)
        { return MOS_StringTemp(code).StringTemp_IsEqual(u"de") ? LText(u"Germany") : LText(); };
        m_Pages.Watch(m_Ui);
    }
    void TearDown() override
    {
        // Both hooks go first, so that nothing run during the rest of the teardown can reach this
        // fixture through the host.
        TST_GetUiHost().interfaceController = nullptr;
        TST_GetUiHost().countryName = nullptr;
        m_Lines.reset();
        // This user was not attached to a parent, so it needs its own delete. The own user is a
        // child of the presence controller and has no separate delete here.
        DeleteNode(m_User);
        DeleteNode(m_Presence);
        BoxWorld::TearDown();
    }

    // A label with the type mask and the test's layout over no visual, with the group names.
    SGS_Label* Start(uint64_t mask, SGD_User* user, bool groupNames = true)
    {
        // The last character runs from 'A' to 'r', which gives 50 different names: count 0 makes
        // "userlabelA", count 49 "userlabelr", and count 50 starts at 'A' again. A test that
        // starts more than 50 labels would reuse names.
        const std::u16string name = u"userlabel" + std::u16string(1, char16_t(u'A' + m_Count++ % 50));
        auto* label = static_cast<SGS_Label*>(
            m_Scene->Scene_CreateMember(u"SGS_Label", name.c_str(), m_Scene->Scene_GetMemberNode()));
        EXPECT_NE(label, nullptr);
        // The fatal assertion macros cannot be used in a function that returns a value, so the
        // failure is recorded above and null is handed back. Callers that assert on the result
        // stop there.
        if (!label) return nullptr;
        // The member may already have a layout string. It is reused if found and created
        // otherwise, so that either way the label loads the layout registered in SetUp.
        auto* usi = label->FindNode<DAB_String>(MOS_StringTemp(u"usi"));
        if (!usi)
        {
            usi = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 1));
            label->Node_ChildAttach(usi);
        }
        usi->Value_SetCount(1);
        usi->String_SetValue(MOS_StringTemp(u"gui/labelcontent.usi"), 0);
        // An existing list is removed first, so that groupNames set to false really leaves the
        // label without group names.
        if (DAB_Node* old = label->Node_GetChild(MOS_StringTemp(u"groupname"), 0)) DeleteNode(old);
        if (groupNames)
        {
            auto* names = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"groupname", 1));
            // The rows belong to roles 1, 2, 3, 4, 6 and 7 in that order. Role 5 has no group, so
            // role 6 uses row 4 ("Artists") and role 7 row 5 ("Partners").
            names->Value_SetCount(6);
            const char16_t* rows[] = {u"Staff", u"Mods", u"Guides", u"Hosts", u"Artists", u"Partners"};
            for (int32_t i = 0; i < 6; ++i) names->String_SetValue(MOS_StringTemp(rows[i]), i);
            label->Node_ChildAttach(names);
        }
        // Layout and group names must be in place by now, because starting the label builds its
        // window and fills in the texts. The null argument is the missing visual.
        label->Label_Start(mask, nullptr, user);
        EXPECT_NE(label->Menu_GetWindow(), nullptr);
        return label;
    }
    // The cast is unchecked, so the caller must ask for the type the layout gives that node.
    // Without a window the result is null, and most callers dereference it directly.
    template <class T = USI_Node> static T* Part(SGS_Label* label, const char16_t* name)
    {
        USI_Node* node = label->Menu_GetWindow() ? label->Menu_GetWindow()->FindNodeByName(name) : nullptr;
        return static_cast<T*>(node);
    }
    static std::string ToolTip(SGS_Label* label)
    {
        return Narrow(Part<USI_Node_Button>(label, u"ToolTipButton")->ToolTipText);
    }

    SGP_PresenceController* m_Presence = nullptr;
    SGD_User* m_Own = nullptr;
    SGD_User* m_User = nullptr;
    // Declared before m_Pages, so it is destroyed after it: the recorder connected to its event
    // goes away while the event still exists.
    SGI_InterfaceController m_Ui;
    LabelPages m_Pages;
    // The test framework builds a new fixture for each test, so label names start at 'A' again in
    // every test.
    int m_Count = 0;
    // Capturing starts in SetUp and covers the whole test, so a match may come from any label
    // started so far.
    std::unique_ptr<LogCapture> m_Lines;
};

TEST_F(LabelWindow, TypeWindowsAndClassAnswers)
{
    SGS_Label* label = Start(1ull << SGS_Label::LT_LOADING, nullptr);
    ASSERT_NE(label, nullptr);
    // The index is the type number, which is also the bit number in the mask given to Start. Type
    // 13 has no window of its own and shares that of type 9.
    const char* names[] = {
        "TypeTooltipWindow",       "TypeCountryWindow",          "TypeTypingWindow",
        "TypeLoadingWindow",       "TypeOfflineWindow",          "TypeAwayWindow",
        "TypeOccupiedWindow",      "TypeIgnoredWindow",          "TypeUsernameWindow",
        "TypeAvatarPointerWindow", "TypeDjStationPointerWindow", "TypeQuizStationPointerWindow",
        "TypeTrophyWindow",        "TypeAvatarPointerWindow"};
    for (int32_t type = 0; type < 14; ++type)
    {
        SCOPED_TRACE(type);
        USI_Node_Window* window = label->Label_GetTypeWindow(type);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(::Narrow(window->m_Name), names[type]);
    }
    EXPECT_EQ(label->Label_GetTypeWindow(13), label->Label_GetTypeWindow(9));
    // Numbers just outside the range, 14 and -1, must give null instead of reading past the table.
    EXPECT_EQ(label->Label_GetTypeWindow(14), nullptr);
    EXPECT_EQ(label->Label_GetTypeWindow(-1), nullptr);
    EXPECT_EQ(label->Menu_IsViewportRelative(), 1);
    EXPECT_EQ(label->Menu_GetKeepVisibleWidth(), 0);
    EXPECT_EQ(label->Menu_GetKeepVisibleHeight(), 0);
    EXPECT_EQ(label->Menu_IsPopup(), 1);
    EXPECT_EQ(label->Label_GetIndex(), 0);
    // Without a visual only the loading mark shows.
    EXPECT_NE(label->Label_GetTypeWindow(3)->state, USI_Node_Window::STATE_HIDDEN);
    EXPECT_EQ(Narrow(SGS_Label::GetStaticClass()->Class_GetParent()->Class_GetName()), "SGS_Menu");

    // Only a flag, a plate or a trophy takes the pointer.
    for (int32_t type = 0; type < 14; ++type)
    {
        SCOPED_TRACE(type);
        // One bit per label, so the answer below comes from a single type: 1 is the flag, 8 the
        // plate and 12 the trophy.
        SGS_Label* typed = Start(1ull << type, m_User);
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->Member_IsTouchable(), type == 1 || type == 8 || type == 12 ? 1 : 0);
    }
}

TEST_F(LabelWindow, TheToolTipText)
{
    // The text is the name and level, then the role text in angle brackets, the group in
    // parentheses, and the motto in quotes on a new line, with empty parts left out. Role 7 with
    // "Owner" and "yo" shows all of them. Roles 0, 5, -1 and 8 have no group.
    struct Row
    {
        int32_t role;
        const char16_t* roleText;
        const char16_t* motto;
        std::string text;
    } rows[] = {
        {0, u"", u"hi", "Ann (Lvl 12)\n\"hi\""},
        {0, u"Host", u"", "Ann (Lvl 12) <Host>"},
        {1, u"", u"", "Ann (Lvl 12) (Staff)"},
        {2, u"", u"", "Ann (Lvl 12) (Mods)"},
        {3, u"", u"", "Ann (Lvl 12) (Guides)"},
        {4, u"", u"", "Ann (Lvl 12) (Hosts)"},
        {6, u"", u"", "Ann (Lvl 12) (Artists)"},
        {7, u"Owner", u"yo", "Ann (Lvl 12) <Owner> (Partners)\n\"yo\""},
        {5, u"", u"", "Ann (Lvl 12)"},
        {-1, u"", u"", "Ann (Lvl 12)"},
        {8, u"", u"", "Ann (Lvl 12)"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        m_User->m_Acg = row.role;
        m_User->m_PermissionText = LText(row.roleText);
        m_User->m_Motto = LText(row.motto);
        SGS_Label* label = Start(1ull << SGS_Label::LT_TOOLTIP, m_User);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(ToolTip(label), row.text);
        // The getter must agree with what was written to the button.
        EXPECT_EQ(Narrow(label->Label_GetTooltipText()), row.text);
    }
    // Without the group names the group is empty.
    m_User->m_Acg = 2;
    m_User->m_PermissionText = LText();
    m_User->m_Motto = LText();
    // Mask 1 is bit 0, the tool-tip type. Role 2 does have a group, so the parentheses stay even
    // though there is no name to put in them.
    EXPECT_EQ(ToolTip(Start(1, m_User, false)), "Ann (Lvl 12) ()");
    // A motto change refreshes it.
    SGS_Label* label = Start(1, m_User);
    // The setter is used here instead of the field, because the label has to learn of the change
    // without being started again.
    m_User->User_SetMotto(LText(u"new"));
    EXPECT_EQ(ToolTip(label), "Ann (Lvl 12) (Mods)\n\"new\"");
    m_User->m_Level = 13;
    // The level was written straight to the field, so the event is fired by hand to make the label
    // rebuild its text.
    m_User->XPCountChanged.Event_Fire();
    EXPECT_EQ(ToolTip(label), "Ann (Lvl 13) (Mods)\n\"new\"");
}

TEST_F(LabelWindow, NamesAreShortenedWithoutSplittingAPair)
{
    // Up to ten units are shown whole. Longer names keep seven units plus three dots, so
    // "Annabelle12" with eleven becomes "Annabel...". In the last row the pair fills units six and
    // seven and is kept complete.
    struct Row
    {
        std::u16string name;
        std::u16string shown;
    } rows[] = {
        {u"Annabelle1", u"Annabelle1"},
        {u"Annabelle12", u"Annabel..."},
        {u"", u""},
        // The seventh unit opens a pair: six units are kept.
        {u"abcdef\U0001F600xyz", u"abcdef..."},
        {u"abcde\U0001F600xyzw", u"abcde\U0001F600..."},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(row.name));
        EXPECT_EQ(Narrow(SGS_Label::Label_ShortenName(LText(row.name.c_str()))), Narrow(row.shown));
    }
}

TEST_F(LabelWindow, ThePlateAndTheTrophy)
{
    // Roles 1 to 4 use the icon of the same number, 6 and 7 use icons 5 and 6, and role 0 with
    // premium uses 7. The trophy is 2 below level 5, whatever the premium value; from level 5 on
    // it is 1 with premium and 0 without. Hence role 0 with premium gives trophy 2 at level 4 and
    // 1 at level 5.
    struct Row
    {
        int32_t role, premium, level;
        int32_t icon, trophy;
    } rows[] = {
        {1, 0, 4, 1, 2}, {2, 0, 5, 2, 0}, {3, 1, 5, 3, 1}, {4, 0, 1, 4, 2},  {6, 0, 9, 5, 0}, {7, 0, 9, 6, 0},
        {5, 1, 9, 0, 1}, {8, 0, 9, 0, 0}, {0, 1, 5, 7, 1}, {-1, 0, 5, 0, 0}, {0, 1, 4, 7, 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::Message()
                     << "role " << row.role << " premium " << row.premium << " level " << row.level);
        m_User->m_Acg = row.role;
        m_User->m_Acp = row.premium;
        m_User->m_Level = row.level;
        SGS_Label* label = Start((1ull << SGS_Label::LT_USERNAME) | (1ull << SGS_Label::LT_TROPHY), m_User);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Part<USI_Node_Switch>(label, u"UserIconSwitch")->ActiveChild, row.icon);
        EXPECT_EQ(Part<USI_Node_Switch>(label, u"XPLevelSwitch")->ActiveChild, row.trophy);
        EXPECT_EQ(Narrow(Part<USI_Node_Text>(label, u"UserXPLevelText")->Text), std::to_string(row.level));
    }
    // The name: ten units whole, eleven cut; the measured width made even.
    for (const char16_t* name : {u"Annabelle1", u"Annabelle12"})
    {
        m_User->m_DisplayName = LText(name);
        SGS_Label* label = Start(1ull << SGS_Label::LT_USERNAME, m_User);
        auto* text = Part<USI_Node_Text>(label, u"UserNameText");
        EXPECT_EQ(Narrow(text->Text), Narrow(SGS_Label::Label_ShortenName(LText(name))));
        EXPECT_EQ(int32_t(text->TextAreaSize.x) % 2, 0);
        // Rounding to an even width must go upwards, or the text area would be narrower than the
        // name: a measured width of 57 needs at least 58.
        EXPECT_GE(text->TextAreaSize.x, float(text->GetTextWidth()));
    }
    // A count change refreshes the trophy, not the plate's level.
    m_User->m_Acp = 0;
    m_User->m_Level = 3;
    SGS_Label* label = Start((1ull << SGS_Label::LT_USERNAME) | (1ull << SGS_Label::LT_TROPHY), m_User);
    // Going from 3 to 6 crosses the limit of 5, so without premium the trophy moves from 2 to 0.
    // The level text on the plate still reads 3, because only a new plate update writes it.
    m_User->m_Level = 6;
    m_User->XPCountChanged.Event_Fire();
    EXPECT_EQ(Part<USI_Node_Switch>(label, u"XPLevelSwitch")->ActiveChild, 0);
    EXPECT_EQ(Narrow(Part<USI_Node_Text>(label, u"UserXPLevelText")->Text), "3");
}

TEST_F(LabelWindow, TheCountryFlag)
{
    const std::string empty =
        LabelTestFile(std::string(TARVO_GENERATED_CONTENT) + "/gui/default/common/empty.tga");
    ASSERT_FALSE(empty.empty());
    // Only the name of the chosen file is compared, so the empty picture's bytes will do for the
    // German flag.
    m_Layouts->Write("gui/default/flags/de.tga", empty);
    // A code of 10000 characters checks that an overlong value falls back like any other unusable
    // one.
    const std::string big(10000, 'a');
    struct Row
    {
        std::string code;
        bool dataBig; // the program's flags and empty flag
        std::string picture;
        std::string tip;
    } rows[] = {
        // Neither the code's picture nor the empty flag: no picture.
        {"de", false, "de.tga", "Germany"},
        {"zz", false, "", ""},
        {"../../../etc/passwd", false, "", ""},
        {"x\\y", false, "", ""},
        {big, false, "", ""},
        {"de", true, "de.tga", "Germany"},
        {"fr", true, "flags/fr.tga", ""},
        {"zz", true, "emptyflag.tga", ""},
        {"../../../etc/passwd", true, "emptyflag.tga", ""},
        {"x\\y", true, "emptyflag.tga", ""},
        {big, true, "emptyflag.tga", ""},
        {"abcdefghi", true, "emptyflag.tga", ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.code.substr(0, 20) + (row.dataBig ? " with data.big" : ""));
        m_User->m_Country = LText(std::u16string(row.code.begin(), row.code.end()).c_str());
        SGS_Label* label = Start(1ull << SGS_Label::LT_COUNTRY, m_User);
        ASSERT_NE(label, nullptr);
        // Without data.big, whose flags and empty flag the generated skin provides, the flag is set again.
        if (!row.dataBig)
        {
            // Start has already chosen a picture with the packed data mounted. The packs are
            // removed and the flag is chosen again, so the second choice sees only the files
            // written by the test.
            MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();
            label->Label_SetCountryFlag();
            // Mounted again before the checks, so that later rows and labels find the packed data
            // whatever the outcome of this row.
            ASSERT_TRUE(ui_test::MountDataBig());
        }
        const std::string file = Narrow(
            MOS_StringTemp(Part<USI_Node_Bitmap>(label, u"CountryBitmap")->FileName.FileName_GetFullName()));
        if (row.picture.empty())
            EXPECT_EQ(file, "");
        else
            EXPECT_NE(file.find(row.picture), std::string::npos) << file;
        // A code with path parts must not show up in the file name, whichever picture is chosen.
        EXPECT_EQ(file.find("passwd"), std::string::npos);
        // The tip comes from the countryName hook, which knows only "de". That is why "fr" gets
        // its flag but an empty tip.
        EXPECT_EQ(Narrow(Part<USI_Node_Button>(label, u"CountryButton")->ToolTipText), row.tip);
    }
    // No code: the picture stays.
    m_User->m_Country = LText();
    SGS_Label* label = Start(1ull << SGS_Label::LT_COUNTRY, m_User);
    // The picture is noted after Start and compared after a second call, which must return without
    // changing it when the code is empty.
    const std::string before = Narrow(
        MOS_StringTemp(Part<USI_Node_Bitmap>(label, u"CountryBitmap")->FileName.FileName_GetFullName()));
    label->Label_SetCountryFlag();
    EXPECT_EQ(Narrow(MOS_StringTemp(
                  Part<USI_Node_Bitmap>(label, u"CountryBitmap")->FileName.FileName_GetFullName())),
              before);
    // Letters, digits, hyphen and underscore are accepted, as these two codes show. An empty code
    // and one made of dots are refused.
    EXPECT_TRUE(SGS_Label::Label_IsFlagCode(u"pt-BR"));
    EXPECT_TRUE(SGS_Label::Label_IsFlagCode(u"zz_1"));
    EXPECT_FALSE(SGS_Label::Label_IsFlagCode(u""));
    EXPECT_FALSE(SGS_Label::Label_IsFlagCode(u".."));
}

TEST_F(LabelWindow, BadgesAndPremiumPages)
{
    SGS_Label* other = Start((1ull << SGS_Label::LT_USERNAME) | (1ull << SGS_Label::LT_TROPHY), m_User);
    ASSERT_NE(other, nullptr);
    // The button events are fired on the label's observer directly, so no pointer input or layout
    // hit test is involved.
    other->Label_GetObserver().XPLevelButtonPressed.Event_Fire();
    other->Label_GetObserver().PremiumIconPressed.Event_Fire();
    SGS_Label* own = Start(1ull << SGS_Label::LT_USERNAME, m_Own);
    own->Label_GetObserver().XPLevelButtonPressed.Event_Fire();
    // The pages appear in the order the events were fired. For another user the badge page also
    // carries the own name after "cmp="; for the own user that part is left out.
    EXPECT_EQ(m_Pages.m_Pages, (std::vector<std::string>{"users/badges/ann%20b%2Fc%3F?cmp=me%26you 0",
                                                         "credits/vip 0", "users/badges/me%26you 0"}));
    // The plate's buttons are not active: the plain cursor.
    EXPECT_EQ(own->Member_GetCursor(MAT_Vector2{0.0f, 0.0f}), 2);
}

TEST_F(LabelWindow, WithoutUserDataOrFont)
{

    // All four types are asked for with a null user, so each setter has to cope with missing data
    // while the window itself is still built.
    SGS_Label* label = Start((1ull << SGS_Label::LT_TOOLTIP) | (1ull << SGS_Label::LT_COUNTRY) |
                                 (1ull << SGS_Label::LT_USERNAME) | (1ull << SGS_Label::LT_TROPHY),
                             nullptr);
    ASSERT_NE(label, nullptr);
    // The log is searched for the name of each method that reports the missing user. The trophy
    // type is started too but has no entry in this list.
    for (const char* method : {"SGS_Label::Label_SetTooltipText", "SGS_Label::Label_SetCountryFlag",
                               "SGS_Label::Label_SetUsername"})
    {
        SCOPED_TRACE(method);
        EXPECT_TRUE(m_Lines->Has(method));
    }
    EXPECT_TRUE(m_Lines->Has("user data not set"));
    EXPECT_EQ(label->Label_GetTooltipText().StringMemory_IsEmpty(), true);
    // A plate whose font is missing keeps its contents.
    SGS_Label* plate = Start(1ull << SGS_Label::LT_USERNAME, m_User);
    auto* text = Part<USI_Node_Text>(plate, u"UserNameText");
    // A copy is taken before the font is changed, so the comparison at the end does not depend on
    // the node.
    const std::string kept = Narrow(text->Text);
    text->FontName = MOS_FileName("gui\\font\\missing");
    // The name is changed as well; otherwise an update that went through in spite of the missing
    // font would leave the same text and go unnoticed.
    m_User->m_DisplayName = LText(u"Other");
    plate->Label_SetUsername();
    EXPECT_TRUE(m_Lines->Has("font not found"));
    EXPECT_EQ(Narrow(text->Text), kept);
}

TEST_F(LabelWindow, HostileUserData)
{
    // 100 KB of tags, a zero unit and a high surrogate as the seventh unit.
    std::u16string name = u"<b>x" + std::u16string(1, u'\0') + u"a" + std::u16string(1, char16_t(0xD83D));
    while (name.size() < 100000) name += u"<i>[url]</i>";
    // The length is passed explicitly because the name contains a zero unit, at which a plain
    // terminated string would end after four units.
    const LText hostile(MOS_StringTemp(name.data(), int32_t(name.size())));
    m_User->m_DisplayName = hostile;
    m_User->m_Motto = hostile;
    m_User->m_PermissionText = hostile;
    // The extreme values check the number formatting and the handling of roles far outside the
    // known range.
    for (int32_t value : {INT32_MIN, INT32_MAX})
    {
        SCOPED_TRACE(value);
        m_User->m_Level = value;
        m_User->m_Acg = value;
        m_User->m_Acp = value;
        SGS_Label* label = Start((1ull << SGS_Label::LT_TOOLTIP) | (1ull << SGS_Label::LT_USERNAME) |
                                     (1ull << SGS_Label::LT_TROPHY),
                                 m_User);
        ASSERT_NE(label, nullptr);
        const std::string level = std::to_string(value);
        EXPECT_EQ(Narrow(Part<USI_Node_Text>(label, u"UserXPLevelText")->Text), level);
        EXPECT_NE(ToolTip(label).find("(Lvl " + level + ")"), std::string::npos);
        // The plate keeps six units before the pair's first half.
        const MOS_StringTemp shown(Part<USI_Node_Text>(label, u"UserNameText")->Text);
        // Six units plus three dots make nine. The assertion is fatal because the next line reads
        // six units from the buffer.
        ASSERT_EQ(shown.m_Length, 9);
        EXPECT_EQ(std::u16string(shown.m_Text, 6), name.substr(0, 6));
        // A role outside the known range gives icon 0 even though the premium value is not zero,
        // since the premium icon belongs to role 0.
        EXPECT_EQ(Part<USI_Node_Switch>(label, u"UserIconSwitch")->ActiveChild, 0);
    }
}

// ---- the object info label ----

TEST(ObjectInfoLabelText, DJLevelRanges)
{
    // With a minimum of 0 and a positive maximum the text names the first level that is too high,
    // so 0 and 4 give "<5". With a positive minimum and a maximum of 0 it is "3+". When both are
    // set it is a range, and the remaining cases are empty. For 0 and INT32_MAX the added one
    // gives 2147483648, which does not fit in 32 signed bits and needs wider arithmetic.
    struct Row
    {
        int32_t minimum, maximum;
        std::string text;
    } rows[] = {
        {0, 4, "DJ Level <5"},
        {3, 0, "DJ Level 3+"},
        {3, 7, "DJ Level 3 - 7"},
        {-2, 5, "DJ Level -2 - 5"},
        {0, 0, ""},
        {-3, 0, ""},
        {0, -1, ""},
        {INT32_MIN, INT32_MAX, "DJ Level -2147483648 - 2147483647"},
        {0, INT32_MAX, "DJ Level <2147483648"},
        {INT32_MAX, 0, "DJ Level 2147483647+"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.minimum << " " << row.maximum);
        EXPECT_EQ(Narrow(SGS_ObjectInfoLabel::ObjectInfoLabel_GetLevelText(row.minimum, row.maximum)),
                  row.text);
    }
}

TEST_F(LabelWindow, TheInfoLabelsIconsTextAndClassAnswers)
{
    const std::string layout =
        LabelTestFile(std::string(TARVO_TEST_FIXTURES) + "/../../content/gui/objectinfolabel.usi");
    ASSERT_FALSE(layout.empty());
    m_Layouts->Layout("infocontent", layout);
    auto* label = Make<SGS_ObjectInfoLabel>(u"0", "gui/infocontent.usi");
    ASSERT_NE(label, nullptr);
    // The label's own layout string is pointed at the test layout before the start, which loads
    // the window.
    if (auto* usi = label->FindNode<DAB_String>(MOS_StringTemp(u"usi")))
        usi->String_SetValue(MOS_StringTemp(u"gui/infocontent.usi"), 0);
    label->ObjectInfoLabel_Start(nullptr);
    AUI_ObjectInfoObserver& observer = label->ObjectInfoLabel_GetObserver();
    ASSERT_NE(observer.ObjectInfoObserver_GetWindow(), nullptr);
    // The layout's text area of 33 and plate of 100.
    EXPECT_EQ(observer.ObjectInfoObserver_GetMinimumTextWidth(), 34);
    EXPECT_EQ(observer.ObjectInfoObserver_GetMargin(), 34);
    USI_Node_Window* window = observer.ObjectInfoObserver_GetWindow();
    // Reads the end state of the sequence now set on the animation, which names the state the
    // label is heading for. An empty string means there is no animation node or no current
    // sequence, and fails the comparison below.
    auto state = [&]
    {
        auto* animation = USI_Node_Animation::DynamicCast(window->FindNodeByName(u"StateAnim"));
        return animation && animation->CurrentSequence ? Narrow(animation->CurrentSequence->StateEnd) : "";
    };
    auto icon = [&]
    { return USI_Node_Switch::DynamicCast(window->FindNodeByName(u"IconSwitch"))->ActiveChild; };
    struct Row
    {
        // Kinds 1, 4 and 7 keep their number as the icon. Kind 9 is unknown and falls back to icon
        // 0, which also means the "NoLink" state and a disabled button.
        int32_t kind, icon;
        const char* state;
    } rows[] = {{1, 1, "Normal"}, {0, 0, "NoLink"}, {7, 7, "Normal"}, {9, 0, "NoLink"}, {4, 4, "Normal"}};
    // All rows run on the same label, so the sequence also checks the way back from "NoLink" to
    // "Normal" and from a disabled to an enabled button.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.kind);
        label->ObjectInfoLabel_SetIcon(row.kind);
        EXPECT_EQ(icon(), row.icon);
        EXPECT_EQ(state(), row.state);
        EXPECT_EQ(USI_Node_Button::DynamicCast(window->FindNodeByName(u"IconButton"))->IsEnabled(),
                  row.icon != 0);
    }
    label->ObjectInfoLabel_SetText(LText(u"Door to the park"));
    EXPECT_EQ(Narrow(USI_Node_Text::DynamicCast(window->FindNodeByName(u"Text"))->Text), "Door to the park");
    EXPECT_EQ(label->Menu_GetKeepVisibleWidth(), 0);
    EXPECT_EQ(label->Menu_IsPopup(), 1);
    // Starts at zero so that the check for a positive value proves the call wrote to its reference
    // argument.
    float density = 0.0f;
    EXPECT_EQ(label->Menu_GetDensityScale(density), 1);
    EXPECT_GT(density, 0.0f);
    // Without a visual the update and the tick do nothing.
    label->ObjectInfoLabel_Update();
    // Time passes after the update, so the label has to stay hidden through the tick as well.
    Step(0.5f);
    EXPECT_TRUE(label->Menu_IsHidden());
}

} // namespace
