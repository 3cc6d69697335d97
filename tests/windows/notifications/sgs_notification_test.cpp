// The notification balloon on its layout of data.big and on small layouts the tests write: the
// picture requests, the designed layout and the fitted balloon, the four events, and pictures
// from the pack and from a loopback host arriving through the real asset controller.
#include "windows/media_window_world.h"

#include "support/log_capture.h"
#include "ui/balloon_test_support.h"

#include "asset/sga_file.h"
#include "data/dab_value.h"
#include "protocol/anw_marshaler_base.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/notifications/sgs_notification.h"
#include "windows/notifications/sgs_popup_events.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using NText = SGS_Notification::Text;

// The balloon's events, one line each.
class NotificationTrace : public RTTI_Node
{
public:
    // One trace may watch several balloons: Make connects each balloon it returns to these same
    // handlers. The lines don't name the sender, so two balloons that start give "started" twice.
    void Watch(SGS_Notification* b)
    {
        EVS_Connect(b->BalloonStarted, b, this, m_Started, &NotificationTrace::OnStarted);
        EVS_Connect(b->BalloonClicked, b, this, m_Clicked, &NotificationTrace::OnClicked);
        EVS_Connect(b->BalloonClosed, b, this, m_Closed, &NotificationTrace::OnClosed);
        EVS_Connect(b->BalloonReported, b, this, m_Reported, &NotificationTrace::OnReported);
    }
    void OnStarted(const EVS_RecordT<>&) { m_Lines.push_back("started"); }
    // The argument is the action string of the pressed button, so the main button of the written
    // layout gives "clicked open".
    void OnClicked(const EVS_RecordT<NText>& r) { m_Lines.push_back("clicked " + Narrow(r.Arg<0>())); }
    void OnClosed(const EVS_RecordT<>&) { m_Lines.push_back("closed"); }
    void OnReported(const EVS_RecordT<>&) { m_Lines.push_back("reported"); }

    // Tests clear the lines just before the step they check, because starting a balloon or an
    // earlier case may already have added some.
    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<NotificationTrace> m_Started, m_Clicked, m_Closed, m_Reported;
};

// A balloon whose picture asset the test hands over.
class NotificationProbe : public SGS_Notification
{
    RTTI_DECLARE_CLASS_INLINE(NotificationProbe, "NotificationProbe", SGS_Notification)

public:
    // The asset may live on the test's stack. It must then be taken out again with nullptr before
    // it goes out of scope, or the balloon would keep a reference to a dead object.
    void Probe_SetAsset(SGA_Asset* asset) { iconAsset.Reference_Assign(asset); }
    // Calls the balloon's handler directly, with no asset controller in between. The record names
    // no source event and the handler still acts on it, whereas a record that names another
    // asset's event is ignored, as the end of the arrival test shows.
    void Probe_Event(SGA_Asset::ASSET_EVENT value)
    {
        EVS_RecordT<SGA_Asset::ASSET_EVENT> record;
        record.m_Event = nullptr;
        // The record holds a pointer to the argument, not its value, so it is valid only while
        // this call runs.
        record.m_Values[0] = &value;
        OnAssetEventImplementation(record);
    }
};

// One node of a written layout.
struct NotificationNode
{
    // The properties are whole lines, each with its own line end, because the closing brace of the
    // section follows them directly.
    std::string type, name, properties;
    std::vector<NotificationNode> children;
};

// Writes a node and, by recursion, its children. The children of every node are numbered from
// zero, so the two entries of the report switch become "[Child0]" and "[Child1]". Nothing is
// escaped here: quotes and backslashes must already be written as the layout file needs them.
std::string NotificationSection(const NotificationNode& n, const std::string& head)
{
    std::string text = head + "\n{\nType = \"" + n.type + "\"\n[Properties]\n{\nName_String = \"" + n.name +
                       "\"\n" + n.properties + "}\n";
    for (size_t i = 0; i < n.children.size(); ++i)
        text += NotificationSection(n.children[i], "[Child" + std::to_string(i) + "]");
    return text + "}\n";
}

// A test makes a balloon in the scene with Make, mostly on a layout from WriteLayout(Design()),
// starts it with Notification_Start, and then reads the measured design, the nodes of its window
// and the trace. Layouts and pictures lie in a folder that TearDown removes.
class NotificationWindowTest : public MediaWindowWorld
{
protected:
    NotificationWindowTest() : MediaWindowWorld(true) {}
    void SetUp() override
    {
        MediaWindowWorld::SetUp();
        // A fatal failure in the base only leaves the base's own SetUp, so it has to be asked for
        // here before anything of the world is used.
        if (HasFatalFailure()) return;
        // Make creates members by class name, so the factory has to know the probe's class before
        // a test asks for one.
        Factory()->Factory_RegisterClass<NotificationProbe>();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_Folder = std::filesystem::temp_directory_path() / ("tarvo_noti_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        m_Log.m_Lines.clear();
    }
    void TearDown() override
    {
        // The world goes first, so that its balloons are gone when their layout and picture files
        // are removed. A removal that fails is swallowed by the error code instead of throwing.
        MediaWindowWorld::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // A balloon of the class on the layout file (the program's own by default).
    template <class T = SGS_Notification> T* Make(const std::string& layout = "")
    {
        // The names b0, b1 and so on run on over the tests of the process. Each class T has a
        // counter of its own, so the names differ among the balloons of one class.
        static int counter = 0;
        const NText name = W("b" + std::to_string(counter++));
        auto* balloon = static_cast<T*>(m_Scene->Scene_CreateMember(
            T::GetStaticClass()->Class_GetName(), MOS_StringTemp(name), m_Scene->Scene_GetMemberNode()));
        EXPECT_NE(balloon, nullptr);
        if (!balloon) return nullptr;
        if (!layout.empty())
        {
            // The layout's name is a string child of the balloon. An existing child is overwritten
            // in place and only a new one is attached below. This has to happen before
            // Notification_Start, after which the tests find the window built.
            DAB_Node* old = balloon->Node_GetChild(MOS_StringTemp(u"usi"), 0);
            auto* usi = RTTI_IsKindOf(old, DAB_String::GetStaticClass())
                            ? static_cast<DAB_String*>(old)
                            : static_cast<DAB_String*>(Factory()->Node_Create(u"dab_string", u"usi", 0));
            usi->Value_SetCount(1);
            usi->String_SetValue(MOS_StringTemp(W(layout)), 0);
            if (usi != old) balloon->Node_ChildAttach(usi);
        }
        // Watched from the moment it is made, so that a start or close during the test's first
        // calls is recorded too.
        m_Trace.Watch(balloon);
        return balloon;
    }
    // The layout file written from the nodes of "Noti"; its full path.
    std::string WriteLayout(const std::vector<NotificationNode>& noti)
    {
        static int counter = 0;
        const std::filesystem::path path = m_Folder / ("noti" + std::to_string(counter++) + ".usi");
        // Every written layout has this same frame: a window with the one group "Noti", which
        // holds the nodes the test gave. The balloon moves that group as a whole when it is laid
        // out.
        NotificationNode root{"Window",
                              "Notification",
                              "InitiallyVisible_Enum = \"True\"\nDeferredLoading_Enum = \"False\"\n",
                              {{"Group", "Noti", "", noti}}};
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary) << NotificationSection(root, "[UIFile]");
        // The layout's texts, none of them used.
        std::filesystem::create_directories(m_Folder / "en");
        // For noti3.usi this is en/noti3.loc: the text file has the layout's name and lies in the
        // language folder beside it.
        std::ofstream(m_Folder / "en" / path.filename().replace_extension(".loc"), std::ios::binary)
            << "[TextResource]\n{\n}\n";
        return path.string();
    }
    // A picture of one colour in the folder; its full path.
    std::string WritePicture(int32_t w, int32_t h)
    {
        // The name follows from the size, so a second Design() in the same test just writes the
        // same 48 x 48 picture again.
        const std::filesystem::path path =
            m_Folder / ("icon_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
        std::ofstream(path, std::ios::binary) << SolidPng(w, h, PIG_Color::BGRA_U8{40, 80, 200, 255});
        return path.string();
    }
    // The nodes of a balloon of known places: background 300 x 72, icon 48 x 48 with its centre at
    // (36, 36), text box 221 x 48 at (182, 36), close at (288, 12), report switch at (288, 60),
    // click area scaled to 296 x 70.
    std::vector<NotificationNode> Design(const std::string& missing = "")
    {
        // The picture is written even when the icon node is the one left out. With the default
        // empty argument nothing is left out, as no node here has an empty name.
        const std::string icon = WritePicture(48, 48);
        // The font name is escaped twice, once for C++ and once for the layout file, which
        // therefore holds doubled backslashes. NeededHeight names the same font with single ones.
        std::vector<NotificationNode> nodes = {
            {"ScalableBitmap", "NotiBackground", "Size_Vector2 = 300.0,72.0\n", {}},
            {"Button",
             "NotiButton",
             "ClickArea_String = \"NotiButtonCA\"\nAction_String = \"open\"\n",
             {{"Group", "NotiButtonCA", "Scale_Vector3 = 296.0,70.0,1.0\n", {}}}},
            {"Bitmap",
             "Icon",
             "Position_Vector3 = 36.0,36.0,0.0\nFileName_String = \"" + icon +
                 "\"\nBitPerPixel_Enum = \"32\"\n",
             {}},
            {"Text",
             "Text",
             "FontName_String = \"gui\\\\font\\\\sans_10pt\"\nTextAreaSize_Vector2 = 221.0,48.0\n"
             "Position_Vector3 = 182.0,36.0,0.0\nWrapText_Enum = \"True\"\nRenderBB_Enum = \"False\"\n",
             {}},
            {"Button", "CloseButton", "Action_String = \"close\"\nPosition_Vector3 = 288.0,12.0,0.0\n", {}},
            {"Switch",
             "ReportButtonSwitch",
             "ActiveChild_S32 = 0\nPosition_Vector3 = 288.0,60.0,0.0\n",
             {{"Group", "ReportHidden", "", {}},
              {"Button", "ReportButton", "Action_String = \"report\"\n", {}}}},
        };
        std::vector<NotificationNode> kept;
        // Only the top nodes are compared. Naming a child such as "ReportButton" would leave the
        // layout complete.
        for (const NotificationNode& n : nodes)
            if (n.name != missing) kept.push_back(n);
        return kept;
    }
    template <class T> static T* Find(SGS_Notification* b, const char16_t* name)
    {
        return balloon_test::Find<T>(b->Menu_GetWindow(), name);
    }
    std::vector<std::string> Warnings() { return balloon_test::TakeWarnings(m_Log, "SGS_Notification::"); }
    // Measures with the font that Design gives its text node. The two must stay the same, or the
    // expected heights no longer belong to the balloon's text.
    static int32_t NeededHeight(const std::u16string& text, int32_t width)
    {
        return balloon_test::Measure("gui\\font\\sans_10pt", text, width).second;
    }

    std::filesystem::path m_Folder;
    NotificationTrace m_Trace;
};

// Notification_SetIcon sorts names into two groups. A web address is asked for as it stands,
// except that a leading "//" gets "http:" in front. Any other name loses its folders and its
// extension and becomes a .tga of the pack, asked for with the local file flag.
TEST_F(NotificationWindowTest, PictureNamesChooseThePackOrTheWeb)
{
    struct Case
    {
        const char16_t* name;
        const char* requested;
        uint32_t flags;
    } cases[] = {
        {u"generic-error", "gui/default/systemeventballoon/generic-error.tga", SGA_Asset::REQUEST_LOCAL_FILE},
        {u"icons\\generic-ok.png", "gui/default/systemeventballoon/generic-ok.tga",
         SGA_Asset::REQUEST_LOCAL_FILE},
        {u"//host/p.png", "http://host/p.png", 0},
        {u"HTTPS://host/p.png", "HTTPS://host/p.png", 0},
        {u"www.host/p.png", "www.host/p.png", 0},
    };
    // The balloon is not started here: setting the icon alone is enough to record the requested
    // name and flags, and each case replaces the one before.
    SGS_Notification* balloon = Make();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(NText(c.name)));
        balloon->Notification_SetIcon(MOS_FileName(NText(c.name)));
        EXPECT_EQ(Narrow(balloon->Notification_GetRequestedName()), c.requested);
        EXPECT_EQ(balloon->Notification_GetRequestedFlags(), c.flags);
    }
    // A backslashed web address goes to the file request as a whole.
    balloon->Notification_SetIcon(MOS_FileName(NText(u"http:\\host\\p.png")));
    EXPECT_EQ(balloon->Notification_GetRequestedFlags(), 0u);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // name begins with "http:".
    EXPECT_EQ(Narrow(balloon->Notification_GetRequestedName()).rfind("http:", 0), 0u);
}

TEST_F(NotificationWindowTest, TheProgramsLayoutIsMeasuredAsDesigned)
{
    SGS_Notification* balloon = Make();
    balloon->Notification_Start(NText(u"Hi"), NText(u"Go"), MOS_FileName(NText(u"generic-info")));
    ASSERT_NE(balloon->Menu_GetWindow(), nullptr);
    const SGS_Notification::Design& d = balloon->Notification_GetDesign();
    // Both arrays list the fields in the same order. A failure prints the index, so "value 4"
    // means marginY.
    const int32_t got[13] = {d.textLeftLessIcon, d.textTop,     d.textRight,  d.marginX, d.marginY,
                             d.iconLeft,         d.iconTop,     d.closeRight, d.closeY,  d.reportRight,
                             d.reportBottom,     d.clickAreaDx, d.clickAreaDy};
    const int32_t designed[13] = {24, 12, 258, 32, 24, 12, 12, 12, 12, 12, 12, 0, 0};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(got[i], designed[i]) << "value " << i;
    // The second argument of Notification_Start is the caption, which ends up as the text of the
    // main button.
    EXPECT_EQ(Narrow(Find<USI_Node_Button>(balloon, u"NotiButton")->Text), "Go");
    // A short text lies beside the icon: the balloon is as high as the icon with its margins, and
    // as wide as the stack's place, centred 133 px left of the canvas's right edge.
    EXPECT_EQ(balloon->Notification_GetSize(), (PIG_Point{266, 72}));
}

TEST_F(NotificationWindowTest, TheBalloonFitsItsTextWithEvenSizes)
{
    // Measured on the written design: text left 72 + 48 ... right 292.5 -> box 221 wide, even 222.
    SGS_Notification* balloon = Make(WriteLayout(Design()));
    balloon->Notification_Start(NText(u"Hi"), NText(), MOS_FileName(NText(u"generic-info")));
    ASSERT_NE(balloon->Menu_GetWindow(), nullptr);
    const SGS_Notification::Design& d = balloon->Notification_GetDesign();
    EXPECT_EQ(d.textLeftLessIcon, 23); // 182 - 48 - 110.5
    EXPECT_EQ(d.textRight, 292);       // 182 + 110.5, truncated
    EXPECT_EQ(d.marginX, 31);          // 300 - 221 - 48
    EXPECT_EQ(d.marginY, 24);
    // The click area is smaller than the 300 x 72 background by 300 - 296 = 4 and 72 - 70 = 2.
    // These differences are kept when the balloon changes its size.
    EXPECT_EQ(d.clickAreaDx, 4);
    EXPECT_EQ(d.clickAreaDy, 2);
    auto* text = Find<USI_Node_Text>(balloon, u"Text");
    auto* icon = Find<USI_Node_Bitmap>(balloon, u"Icon");
    ASSERT_TRUE(text && icon);
    // Width: the box is 292 - 71 = 221, even 222; the balloon 31 + 222 + 48 = 301, even 302.
    EXPECT_FLOAT_EQ(text->TextAreaSize.x, 222.0f);
    // One line, lower than the icon: centred on it, the balloon 2 x 12 + 48 high.
    EXPECT_FLOAT_EQ(text->m_Position.y, 36.0f);
    // The text's position is the centre of its box. The left edge is 23 + 48 = 71, the designed
    // offset plus the icon's width, and half of the even width 222 is 111.
    EXPECT_FLOAT_EQ(text->m_Position.x, 71.0f + 111.0f);
    EXPECT_EQ(balloon->Notification_GetSize(), (PIG_Point{302, 72}));
    EXPECT_FLOAT_EQ(icon->m_Position.x, 36.0f);
    EXPECT_FLOAT_EQ(icon->m_Position.y, 36.0f);
    // The click area follows the unrounded size less its designed differences.
    USI_Node* area = Find<USI_Node>(balloon, u"NotiButtonCA");
    EXPECT_FLOAT_EQ(area->m_Scale.x, 301.0f - 4.0f);
    EXPECT_FLOAT_EQ(area->m_Scale.y, 72.0f - 2.0f);
    // The group is shifted left by half the balloon's width, 302 / 2 = 151, so that the balloon
    // lies centred on its window's origin.
    EXPECT_FLOAT_EQ(Find<USI_Node>(balloon, u"Noti")->m_Position.x, -151.0f);
    // Designed 300 - 288 = 12 px from the right edge, the close button keeps that distance at the
    // new width of 302. The report switch keeps its 72 - 60 = 12 px from the bottom in the same
    // way.
    EXPECT_FLOAT_EQ(Find<USI_Node>(balloon, u"CloseButton")->m_Position.x, 302.0f - 12.0f);
    EXPECT_FLOAT_EQ(Find<USI_Node>(balloon, u"ReportButtonSwitch")->m_Position.y, 72.0f - 12.0f);

    // Three lines: the balloon grows by the text's height and the vertical margin.
    const std::u16string lines = u"one\ntwo\nthree";
    balloon->Notification_SetText(NText(lines.c_str()), NText());
    balloon->Notification_Layout();
    // Measured at the even box width 222, not at 221, since a narrower box could wrap differently.
    // An odd height is then raised by one, for example 51 to 52.
    int32_t needed = NeededHeight(lines, 222);
    needed += needed % 2;
    // If the text were no higher than the 48 px icon, the icon would set the balloon's height and
    // the checks below would test the wrong case.
    ASSERT_GT(needed, 48);
    EXPECT_FLOAT_EQ(text->TextAreaSize.y, float(needed));
    EXPECT_FLOAT_EQ(text->m_Position.y, 12.0f + float(needed) / 2);
    EXPECT_EQ(balloon->Notification_GetSize(), (PIG_Point{302, 24 + needed}));
}

// The design is measured in a fixed order: icon and text with the margins, then the close button,
// the report switch and the click area. The first missing node ends the measuring, and the values
// after it stay zero.
TEST_F(NotificationWindowTest, MissingNodesStopTheMeasuringWhereTheyAre)
{
    {
        SGS_Notification* balloon = Make(WriteLayout(Design("CloseButton")));
        balloon->Notification_Start(NText(u"Hi"), NText(u"Go"), MOS_FileName(NText(u"generic-info")));
        const SGS_Notification::Design& d = balloon->Notification_GetDesign();
        EXPECT_EQ(d.marginY, 24);
        // The report switch and the click area are in this layout, yet their values stay zero
        // because they come after the missing button. The size still fits the text, as it needs
        // only the values measured before.
        EXPECT_EQ(d.closeRight, 0);
        EXPECT_EQ(d.reportRight, 0);
        EXPECT_EQ(d.clickAreaDx, 0);
        EXPECT_EQ(balloon->Notification_GetSize(), (PIG_Point{302, 72}));
    }
    {
        SGS_Notification* balloon = Make(WriteLayout(Design("Icon")));
        balloon->Notification_Start(NText(u"Hi"), NText(u"Go"), MOS_FileName(NText(u"generic-info")));
        const SGS_Notification::Design& d = balloon->Notification_GetDesign();
        EXPECT_EQ(d.iconLeft, 0);
        EXPECT_EQ(d.textRight, 0);
        // Without an icon nothing is laid out: the background keeps its designed size.
        EXPECT_EQ(balloon->Notification_GetSize(), (PIG_Point{300, 72}));
    }
    {
        SGS_Notification* balloon = Make(WriteLayout(Design("Text")));
        balloon->Notification_Start(NText(u"Hi"), NText(u"Go"), MOS_FileName(NText(u"generic-info")));
        // No text, no caption; the picture is still asked for.
        EXPECT_NE(Narrow(Find<USI_Node_Button>(balloon, u"NotiButton")->Text), "Go");
        EXPECT_FALSE(balloon->Notification_GetRequestedName().StringMemory_IsEmpty());
    }
}

// The button nodes' own events are fired directly, without a pointer. The balloon turns them into
// its events: the main button passes on its action string, the other buttons give events without
// arguments.
TEST_F(NotificationWindowTest, ButtonsRaiseTheBalloonsEvents)
{
    SGS_Notification* balloon = Make(WriteLayout(Design()));
    balloon->Notification_Start(NText(u"Hi"), NText(u"Go"), MOS_FileName(NText(u"generic-info")));
    auto* button = Find<USI_Node_Button>(balloon, u"NotiButton");
    auto* close = Find<USI_Node_Button>(balloon, u"CloseButton");
    auto* report = Find<USI_Node_Button>(balloon, u"ReportButton");
    ASSERT_TRUE(button && close && report);
    m_Trace.m_Lines.clear();
    button->ButtonClicked.Event_Fire(NText(u"open"));
    // A right click on the main button counts as a dismissal, which is why "closed" stands twice
    // in the expected lines.
    button->ButtonClickedRight.Event_Fire(NText(u"open"));
    close->ButtonClicked.Event_Fire(NText(u"close"));
    report->ButtonClicked.Event_Fire(NText(u"report"));
    EXPECT_EQ(m_Trace.m_Lines, (std::vector<std::string>{"clicked open", "closed", "closed", "reported"}));

    auto* reportSwitch = Find<USI_Node_Switch>(balloon, u"ReportButtonSwitch");
    ASSERT_NE(reportSwitch, nullptr);
    // The switch shows one of its two children, and the empty group "ReportHidden" is what hides
    // the button.
    balloon->Notification_SetReportButton(true);
    ASSERT_NE(reportSwitch->GetActiveChild(), nullptr);
    EXPECT_EQ(Narrow(reportSwitch->GetActiveChild()->m_Name.Get()), "ReportButton");
    balloon->Notification_SetReportButton(false);
    ASSERT_NE(reportSwitch->GetActiveChild(), nullptr);
    EXPECT_EQ(Narrow(reportSwitch->GetActiveChild()->m_Name.Get()), "ReportHidden");
}

// A picture that was canceled, is corrupt, or is loaded without holding an image closes the
// balloon and leaves one warning. A failed request is named by its remote name.
TEST_F(NotificationWindowTest, PicturesThatCannotBeShownCloseTheBalloon)
{
    const std::string layout = WriteLayout(Design());
    struct Case
    {
        SGA_Asset::ASSET_EVENT value;
        bool withPicture;
        const char* line;
    } cases[] = {
        {SGA_Asset::ASSET_CANCELED, true,
         "SGS_Notification::OnAssetEventImplementation() - Error loading balloon image: remote/pic.png"},
        {SGA_Asset::ASSET_CORRUPTED, true,
         "SGS_Notification::OnAssetEventImplementation() - Error loading balloon image: remote/pic.png"},
        {SGA_Asset::ASSET_LOADED, false,
         "SGS_Notification::OnAssetEventImplementation() - No balloon image."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        auto* balloon = Make<NotificationProbe>(layout);
        // The start asks for a picture of its own. That asset is then replaced by the test's file,
        // so the events below concern the file whose remote name the warning quotes.
        balloon->Notification_Start(NText(u"Hi"), NText(), MOS_FileName(NText(u"generic-info")));
        SGA_File file;
        file.m_RemoteFile.remoteName = NText(u"remote/pic.png");
        balloon->Probe_SetAsset(&file);
        m_Trace.m_Lines.clear();
        m_Log.m_Lines.clear();
        balloon->Probe_Event(c.value);
        EXPECT_EQ(m_Trace.m_Lines, std::vector<std::string>{"closed"});
        EXPECT_EQ(Warnings(), std::vector<std::string>{c.line});
        // The balloon stays in the scene after this pass of the loop while the file does not, so
        // the reference has to go first.
        balloon->Probe_SetAsset(nullptr);
    }
}

TEST_F(NotificationWindowTest, PicturesArriveFromThePackAndTheHostAndStartTheBalloon)
{
    m_Server.serveFile("/wide.png", SolidPng(96, 64, PIG_Color::BGRA_U8{10, 200, 30, 255}));
    const std::string layout = WriteLayout(Design());
    SGS_Notification* packed = Make(layout);
    SGS_Notification* web = Make(layout);
    packed->Notification_Start(NText(u"Room full"), NText(), MOS_FileName(NText(u"room-full")));
    web->Notification_Start(NText(u"Wide"), NText(), MOS_FileName(NText(W(m_Server.url("/wide.png")))));
    // Both balloons write into the one trace, so two lines mean that both have started. The order
    // in which the pictures arrive doesn't matter.
    ASSERT_TRUE(PumpAssets([&] { return m_Trace.m_Lines.size() >= 2; }));
    EXPECT_EQ(m_Trace.m_Lines, (std::vector<std::string>{"started", "started"}));
    EXPECT_TRUE(Warnings().empty());

    auto* webIcon = Find<USI_Node_Bitmap>(web, u"Icon");
    ASSERT_NE(webIcon, nullptr);
    // 96 x 64 is shown at 48 x 32, and the balloon is laid out for it again.
    EXPECT_EQ(webIcon->SourceSize, (PIG_Point{48, 32}));
    ASSERT_NE(webIcon->SourceBitmap, nullptr);
    EXPECT_EQ(webIcon->SourceBitmap->Bitmap_GetPixels()[0].g, 200);
    // The picture's top stays at the designed 12, and half of its shown height is 16, so its
    // centre moves from 36 to 28.
    EXPECT_FLOAT_EQ(webIcon->m_Position.y, 12.0f + 16.0f);
    // The single line of text is lower than the 32 px picture, so the picture sets the height: 12
    // + 32 + 12 = 56.
    EXPECT_EQ(web->Notification_GetSize().y, 2 * 12 + 32);

    auto* packIcon = Find<USI_Node_Bitmap>(packed, u"Icon");
    ASSERT_TRUE(packIcon && packIcon->SourceBitmap);
    EXPECT_EQ(packIcon->SourceSize, (PIG_Point{48, 48}));
    const PIG_Point size = packed->Notification_GetSize();
    EXPECT_EQ(size.x % 2, 0);
    EXPECT_EQ(size.y % 2, 0);

    // An event of another asset changes nothing.
    m_Trace.m_Lines.clear();
    // This asset was never given to the balloon. The same cancel event from the balloon's own
    // picture would close it, so the empty trace shows that the handler compares the event's
    // source.
    SGA_File other;
    EVS_RecordT<SGA_Asset::ASSET_EVENT> record;
    SGA_Asset::ASSET_EVENT value = SGA_Asset::ASSET_CANCELED;
    record.m_Event = &other.AssetEvent;
    record.m_Values[0] = &value;
    packed->OnAssetEventImplementation(record);
    EXPECT_TRUE(m_Trace.m_Lines.empty());
}

// Three ways to be too long are tried: a megabyte of mixed characters, many short lines, and one
// paragraph without line breaks that grows by wrapping alone. Each has to end in a balloon no
// higher than the canvas.
TEST_F(NotificationWindowTest, ALongTextIsCutToTheCanvasWithAnEllipsis)
{
    // On the 600-pixel canvas: 1 MB of text once gave a balloon 16,416 pixels high.
    std::u16string huge;
    huge.reserve(1 << 20);
    // The piece holds a quote, a backslash, a tab, a line end and a character of two UTF-16 units,
    // so a cut can fall close to any of them.
    const std::u16string piece = u"\"\\\t\n\U0001F600 word ";
    while (huge.size() < (1u << 20)) huge += piece;
    std::u16string lines;
    for (int i = 0; i < 80; ++i) lines += u"line " + std::u16string(1, char16_t(u'a' + i % 26)) + u"\n";
    std::u16string paragraph;
    for (int i = 0; i < 2000; ++i) paragraph += u"wordy ";
    for (const std::u16string* text : {&huge, &lines, &paragraph})
    {
        SCOPED_TRACE(text->size());
        SGS_Notification* balloon = Make(WriteLayout(Design()));
        balloon->Notification_Start(NText(text->c_str()), NText(), MOS_FileName(NText(u"generic-info")));
        auto* node = Find<USI_Node_Text>(balloon, u"Text");
        ASSERT_NE(node, nullptr);
        EXPECT_LE(balloon->Notification_GetSize().y, 600);
        const std::u16string shown(node->Text.StringMemory_GetText(), size_t(node->Text.StringMemory_GetLength()));
        ASSERT_GT(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
        // What is kept is the beginning of the text as shown (unquoted), and all of it fits the text's box.
        NText unquoted(text->c_str());
        // The balloon shows its text unquoted, so the original goes through the same step before
        // the beginnings are compared. The last three characters shown are the dots and are left
        // out of the comparison.
        ANW_UnquoteString(unquoted);
        const std::u16string whole(unquoted.StringMemory_GetText(), size_t(unquoted.StringMemory_GetLength()));
        EXPECT_EQ(whole.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0);
        EXPECT_LE(NeededHeight(shown, 222), int32_t(node->TextAreaSize.y));
        // The canvas leaves 600 - 24 = 576 px for text. What is shown may miss that by less than
        // two lines, so cutting far too much fails as well.
        EXPECT_GT(NeededHeight(shown, 222), 600 - 24 - 2 * NeededHeight(u"x", 222)) << "cut to what fits, not less";
    }
}
} // namespace
