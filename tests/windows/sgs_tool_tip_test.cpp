// The tool tip window: its size from the text and the frame's margins, its place below the pointer
// and inside the canvas, who may hide it, minimizing and input in other scenes, a layout without
// its text, a hostile long tip, and the tool-tip applet that makes it.
#include "scene/scene_world.h"
#include "support/data_big_depot.h"
#include "ui/ui_text_support.h"

#include "applets/service/sgx_tool_tip.h"
#include "base/mos_terminate.h"
#include "picture/font/pig_font.h"
#include "platform/os_input_message.h"
#include "render/material/dob_screen.h"
#include "scene/sgs_scene_controller.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/sgs_tool_tip.h"
#include "support/scene_host_stand_ins.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// A tip layout written by the test: the frame's designed size 10 x 6 gives the margins; with
// withText the text over it.
std::string TipLayout(bool withText)
{
    // The frame's designed size is the source of the margins: 10 across and 6 down. The root's
    // block stays open here, so that the text child can still be added before the last brace
    // closes it.
    std::string text = "[UIFile]\n{\nType = \"Window\"\n[Properties]\n{\nName_String = \"TipRoot\"\n}\n"
                       "[Child0]\n{\nType = \"ScalableBitmap\"\n[Properties]\n{\n"
                       "Name_String = \"ToolTipBackground\"\nSize_Vector2 = 10.0,6.0\n}\n}\n";
    // The text comes second, over the frame. Its font name has doubled backslashes in the written
    // file, while FontHeight asks for the same font with single ones; change both together, or the
    // expected heights no longer belong to the font in use.
    if (withText)
        text +=
            "[Child1]\n{\nType = \"Text\"\n[Properties]\n{\nName_String = \"ToolTipText\"\n"
            "Text_TextID = 1\nFontName_String = \"gui\\\\font\\\\sans_10pt\"\n"
            "TextAreaSize_Vector2 = 320.0,16.0\nWrapText_Enum = \"True\"\nRenderBB_Enum = \"False\"\n}\n}\n";
    return text + "}\n";
}

const char* const kTexts = "[TextResource]\n{\n\tID001_text = \"\"\n}\n";

using State = INT_ShowHide::SHOWHIDE_STATE;

// Each test gets two scenes: the tip lives in m_Scene and the owners in m_Other, so a test can
// tell the tip's scene from its owner's. Tests speak to the tip through the events of m_Ui,
// m_Minimized and the controller's UserInput.
class ToolTipTest : public SceneWorld
{
protected:
    void SetUp() override
    {
        // The base comes first, because the factory, the database and MakeScene used below belong
        // to it.
        SceneWorld::SetUp();
        MOS_Terminate_ClearTexts();
        MOS_RecoveryPoint_Set();
        // Baseline for the tests that look at the flag: the huge tip must leave it at 1, and the
        // stop test puts it back to 1 after each stop it provokes.
        MOS_CheckFlag = 1;
        m_Device = new USI_Device();
        ASSERT_TRUE(ui_test::MountDataBig());
        // Process number and counter together keep the directories apart: in process 4711 the
        // third test that gets here uses tooltip_4711_2, even while another process runs the same
        // tests.
        static int counter = 0;
        m_Scratch = std::filesystem::path(::testing::TempDir()) /
                    ("tooltip_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(m_Scratch / "gui" / "en");
        m_Previous = std::filesystem::current_path();
        // The layouts are named by relative paths such as gui/tiptest.usi, so the scratch
        // directory has to be the working directory. The old one is kept for TearDown.
        std::filesystem::current_path(m_Scratch);
        // A static outlives the test that set it, so it is cleared before this test's layouts are
        // read.
        USI_File::LanguageIndex = nullptr;
        Write("gui/tiptest.usi", TipLayout(true));
        Write("gui/en/tiptest.loc", kTexts);
        Write("gui/textless.usi", TipLayout(false));
        Write("gui/en/textless.loc", kTexts);
        // 800 x 600 is the canvas the placement tests count on; a test that needs another one sets
        // it itself.
        SetCanvas(800, 0.0f);

        m_Controller = static_cast<SGS_SceneController*>(
            m_Factory.Node_Create(u"sgs_scenecontroller", u"scenecontroller", 0));
        m_DataBase.DataBase_GetRoot()->Node_ChildAttach(m_Controller);
        m_Controller->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"scenes", 0));
        SGS_SceneServices& services = SGS_GetSceneServices();
        // The lambda reads m_Controller when it is called, not now, so a later change of the
        // member is seen by the host.
        TST_GetSceneHost().sceneController = [this] { return m_Controller; };
        services.applicationController = &m_Application;
        // A tip started later hears of minimizing through this event, which the owner test fires
        // by hand. The services hold addresses of fixture members, so they mean something only
        // during this test.
        services.applicationMinimized = &m_Minimized;
        m_Scene = MakeScene(14, u"tips");
        m_Other = MakeScene(14, u"room");
    }

    void TearDown() override
    {
        for (SGS_Scene* scene : m_Made) DeleteNode(scene);
        m_Made.clear();
        // A failed mount ends SetUp before the controller is made, and TearDown runs all the same;
        // the pointer is null then.
        if (m_Controller) DeleteNode(m_Controller);
        // The scene owners' nodes are the world's to delete.
        for (const auto& owner : m_Owners) DeleteNode(owner->m_Node);
        SceneWorld::TearDown();
        delete m_Device;
        test_data_big::DeleteDepots();
        // The screen is a single shared instance, so canvases left here would be met by the next
        // test.
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        // Leave the scratch directory before removing it: a process should not stand in a
        // directory that is being deleted, and some platforms refuse to delete it.
        std::filesystem::current_path(m_Previous);
        std::filesystem::remove_all(m_Scratch);
        MOS_RecoveryPoint_Clear();
        MOS_CheckFlag = 1;
    }

    // The stream creates no directories, so the path must lie in gui or gui/en, which SetUp makes.
    // Binary mode keeps the line ends as written, and the temporary closes the file before the
    // next statement.
    void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(m_Scratch / path, std::ios::binary) << text;
    }

    // The main canvas: width x 600 pixels at the density (0: none given).
    static void SetCanvas(int32_t width, float dpi)
    {
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        // Dropping the old canvases first leaves the new one as the sole canvas, so the width and
        // density of an earlier call cannot take part in the next layout.
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, {0, 0, width, 600}, {0, 0, width, 600}, 32, dpi, 1.0f);
    }

    // A tool tip of the scene with the layout, started.
    SGS_ToolTip* StartTip(const char16_t* layout = u"gui/tiptest.usi")
    {
        auto* tip = static_cast<SGS_ToolTip*>(
            m_Scene->Scene_CreateMember(u"SGS_ToolTip", u"tooltip", m_Scene->Scene_GetMemberNode()));
        // ASSERT macros need a void function. Here the failure is recorded and null is returned
        // instead.
        EXPECT_NE(tip, nullptr);
        if (!tip) return nullptr;
        auto* usi = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 0));
        usi->Value_SetCount(1);
        usi->String_SetValue(layout, 0);
        // The layout's name has to hang below the tip before the start, which loads the window
        // from it. With a file that does not exist, the start itself stops.
        tip->Node_ChildAttach(usi);
        tip->ToolTip_Start();
        return tip;
    }

    // Goes through the interface's event instead of calling the tip, so it also proves that the
    // start connected the tip. Every tip connected at that moment hears it. A null owner is
    // allowed.
    void Show(DAB_Node* owner, const std::u16string& text, PIG_Point pointer)
    {
        const MOS_StringT<24, 1> value(text.c_str());
        m_Ui.ShowToolTip.Event_Fire(owner, value, pointer);
    }
    // A tip takes this from its owner or from null, which stands for nobody; another node's hide
    // is ignored.
    void Hide(DAB_Node* owner) { m_Ui.HideToolTip.Event_Fire(owner); }

    // The state is the phase reached, such as SHOWING or HIDDEN, while KindOf and DurationOf tell
    // what was last asked for. A fade that has just begun already has its kind, but not its final
    // state.
    static State StateOf(SGS_ToolTip* tip) { return tip->Member_GetShowHide()->ShowHide_GetState(); }
    // The kind of the last show or hide taken (0 show, 1 hide).
    static int32_t KindOf(SGS_ToolTip* tip) { return tip->Member_GetShowHide()->ShowHide_GetActive().kind; }
    static float DurationOf(SGS_ToolTip* tip)
    {
        return tip->Member_GetShowHide()->ShowHide_GetActive().duration;
    }
    // The position is the tip's centre, not its corner: a tip 20 wide with its left edge at 100 is
    // reported at 110. The tests therefore add or take off half the size.
    static PIG_Point PlacedAt(SGS_ToolTip* tip)
    {
        PIG_Point at{};
        tip->Menu_GetScreenPosition(at, 0, 0);
        return at;
    }
    // Null with the textless layout. The tip must have its window.
    static USI_Node_Text* TextOf(SGS_ToolTip* tip)
    {
        return USI_Node_Text::DynamicCast(tip->Menu_GetWindow()->FindNodeByName(u"ToolTipText"));
    }
    // Asks for the font the test layout names, so expected heights follow the real font. 0 means
    // that it was not found, which the margin test turns into a failure before it uses the number.
    static int32_t FontHeight()
    {
        PIG_Font* font =
            PIG_FontManager::FontManager_GetInstance()->GetFont(MOS_FileName("gui\\font\\sans_10pt"), 0);
        return font ? font->GetHeight() : 0;
    }
    // Rounds a size up to an even number: 13 becomes 14 and 14 stays. Half of an even size is a
    // whole number, so centre and edges agree without rounding.
    static int32_t Even(int32_t v) { return v + v % 2; }

    USI_Device* m_Device = nullptr;
    // Stands in for the windows that ask for tips; Show and Hide fire its events.
    SGI_InterfaceController m_Ui;
    RTTI_Node m_Application;
    EVS_EventT<> m_Minimized;
    SGS_SceneController* m_Controller = nullptr;
    SGS_Scene* m_Scene = nullptr;
    SGS_Scene* m_Other = nullptr;
    std::filesystem::path m_Scratch;
    std::filesystem::path m_Previous;
};

TEST_F(ToolTipTest, TheTipIsAHiddenPopUpThatIsNeverPickedAndStaysWhollyOnScreen)
{
    SGS_ToolTip* tip = StartTip();
    ASSERT_NE(tip->Menu_GetWindow(), nullptr);
    // Hidden at once.
    EXPECT_EQ(KindOf(tip), 1);
    // No fade: a tip must not be seen on its way out before anything has asked for it.
    EXPECT_EQ(DurationOf(tip), 0.0f);
    EXPECT_EQ(tip->Menu_GetKeepVisibleWidth(), 100);
    EXPECT_EQ(tip->Menu_GetKeepVisibleHeight(), 100);
    EXPECT_EQ(tip->Menu_KeepsInsideLayoutArea(), 0);
    EXPECT_EQ(tip->Menu_IsPopup(), 1);
    // Starts at 0, so the 1.0 expected below must have been written by the call.
    float scale = 0.0f;
    EXPECT_EQ(tip->Menu_GetDensityScale(scale), 1);
    EXPECT_EQ(scale, 1.0f);
    // The answers are joined by a bitwise or, so one that is not 0 fails the line, though the
    // failure does not tell which.
    EXPECT_EQ(tip->Member_IsTouchable() | tip->Member_IsHoverable() | tip->Member_IsPickable() |
                  tip->Member_IsSelectable() | tip->Member_IsDraggable(),
              0);
    SGS_ScenePick pick;
    EXPECT_EQ(tip->Member_Pick(pick), 0);
}

TEST_F(ToolTipTest, AOneWordTipGetsTheFramesMarginsOnceAndEvenSizesBelowThePointer)
{
    SGS_ToolTip* tip = StartTip();
    TST_Probe* owner = MakeProbe(m_Other, u"owner");
    const int32_t fontHeight = FontHeight();
    ASSERT_GT(fontHeight, 0);
    // "i" is narrower than the horizontal margin 10: the text counts 10 wide.
    const PIG_Point expected{Even(10 + 10), Even(6 + Even(fontHeight))};
    // Two passes with the same text, because the first resizes the frame. Were the margins read
    // from the frame again, the second pass would add them to the tip's size and the tip would
    // grow with every show.
    for (int pass = 0; pass < 2; ++pass)
    {
        // The frame now has the tip's size; the margins stay those it was designed with.
        SCOPED_TRACE(pass);
        // With a font 13 high, for example, the tip is 20 wide and 6 + 14 = 20 high, and its
        // centre lies at 110, 130.
        Show(owner, u"i", PIG_Point{100, 100});
        EXPECT_EQ(tip->ToolTip_GetSize().x, expected.x);
        EXPECT_EQ(tip->ToolTip_GetSize().y, expected.y);
    }
    auto* frame =
        USI_Node_ScalableBitmap::DynamicCast(tip->Menu_GetWindow()->FindNodeByName(u"ToolTipBackground"));
    EXPECT_EQ(frame->Size.x, float(expected.x));
    EXPECT_EQ(frame->Size.y, float(expected.y));
    // The top left lies 20 pixels below the pointer.
    EXPECT_EQ(PlacedAt(tip).x, 100 + expected.x / 2);
    EXPECT_EQ(PlacedAt(tip).y, 120 + expected.y / 2);
    EXPECT_EQ(tip->ToolTip_GetOwner(), owner);
    EXPECT_EQ(StateOf(tip), INT_ShowHide::SHOWING);
    EXPECT_FLOAT_EQ(DurationOf(tip), 0.2f);

    // Widths that are not known in advance, with a break in the last text. The pointer is at odd
    // places, so an odd size or a rounded half would show as an edge off by one.
    for (const char16_t* text : {u"ab", u"abc", u"Tarvo", u"Hello world, how are you today?", u"W\nWW\nWWW"})
    {
        SCOPED_TRACE(ui_test::Narrow(text));
        Show(owner, text, PIG_Point{101, 99});
        EXPECT_EQ(tip->ToolTip_GetSize().x % 2, 0);
        EXPECT_EQ(tip->ToolTip_GetSize().y % 2, 0);
        EXPECT_EQ(PlacedAt(tip).x, 101 + tip->ToolTip_GetSize().x / 2);
    }
}

TEST_F(ToolTipTest, LongTipsWrapAtTheWidestAreaOfTheScreen)
{
    // The area is 320 at the standard density. A canvas of 300 is narrower and limits it to 300;
    // twice the density halves it to 160.
    const struct
    {
        const char* name;
        int32_t canvasWidth;
        float dpi;
        int32_t area;
    } rows[] = {
        {"standard density", 800, 0.0f, 320},
        {"a narrow main canvas", 300, 0.0f, 300},
        {"twice the density", 800, 2.0f * DOB_DEFAULT_DPI, 160},
    };
    // One word with no place to break: every line but the last fills the area to a letter.
    const std::u16string text(400, u'a');
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        SetCanvas(row.canvasWidth, row.dpi);
        // A new tip for each canvas, started after the canvas is set, so that nothing measured for
        // the previous row is carried over.
        SGS_ToolTip* tip = StartTip();
        Show(nullptr, text, PIG_Point{10, 10});
        EXPECT_EQ(TextOf(tip)->TextAreaSize.x, float(row.area));
        EXPECT_LE(tip->ToolTip_GetSize().x, row.area + 10);
        // The width is the filled area plus the margin of 10, less what the last letter that did
        // not fit leaves free. At 320 this allows 314 to 330.
        EXPECT_GE(tip->ToolTip_GetSize().x, row.area + 10 - 16);
        EXPECT_GE(tip->ToolTip_GetSize().y, 6 + 3 * FontHeight());
        // Left alive, this tip would still be connected and would answer the next row's Show as
        // well.
        DeleteNode(tip);
    }
}

TEST_F(ToolTipTest, ATipAtTheBottomRightCornerMovesUpAndLeftInsideTheCanvas)
{
    SGS_ToolTip* tip = StartTip();
    Show(nullptr, u"Bottom right", PIG_Point{799, 599});
    const PIG_Point size = tip->ToolTip_GetSize();
    // The tip and its 4-pixel margin end at the canvas's right and bottom edges.
    EXPECT_EQ(PlacedAt(tip).x + size.x / 2 + 4, 800);
    EXPECT_EQ(PlacedAt(tip).y + size.y / 2 + 4, 600);
}

TEST_F(ToolTipTest, OnlyTheOwnerOrNobodyHidesTheTipAndMinimizingHidesIt)
{
    SGS_ToolTip* tip = StartTip();
    TST_Probe* a = MakeProbe(m_Other, u"a");
    TST_Probe* b = MakeProbe(m_Other, u"b");
    const auto showA = [&] { Show(a, u"tip of a", PIG_Point{50, 50}); };
    // The rows are one story told to a single tip: each starts from the state the row before it
    // left, so their order matters.
    const struct
    {
        const char* name;
        std::function<void()> action;
        int32_t kind; // of the last show (0) or hide (1), each over 0.2 s
        DAB_Node* owner;
    } rows[] = {
        {"a shows", showA, 0, a},
        {"b's hide leaves a's tip", [&] { Hide(b); }, 0, a},
        {"a's hide hides it", [&] { Hide(a); }, 1, nullptr},
        {"a shows again", showA, 0, a},
        {"a hide of nobody hides it", [&] { Hide(nullptr); }, 1, nullptr},
        {"b shows",
         [&] {
             // Brings the kind back to 0 and gives the tip an owner; otherwise the last row would
             // find the tip already hidden and prove nothing.
             Show(b, u"tip of b", PIG_Point{50, 50});
         },
         0, b},
        {"minimizing hides it", [&] { m_Minimized.Event_Fire(); }, 1, nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.action();
        EXPECT_EQ(KindOf(tip), row.kind);
        EXPECT_FLOAT_EQ(DurationOf(tip), 0.2f);
        EXPECT_EQ(tip->ToolTip_GetOwner(), row.owner);
    }
}

TEST_F(ToolTipTest, InputInAnotherSceneThanTheOwnersHidesTheTipAtOnce)
{
    SGS_ToolTip* tip = StartTip();
    TST_Probe* owner = MakeProbe(m_Other, u"owner");
    OS_InputMessage message{};
    const OS_InputMessage* sent = &message;
    Show(owner, u"tip", PIG_Point{50, 50});
    // What counts is the owner's scene. Input there leaves the tip alone, although the tip itself
    // lives in the other scene.
    SGS_Scene* ownScene = m_Other;
    m_Controller->UserInput.Event_Fire(ownScene, sent);
    EXPECT_EQ(StateOf(tip), INT_ShowHide::SHOWING);
    EXPECT_EQ(tip->ToolTip_GetOwner(), owner);
    SGS_Scene* elsewhere = m_Scene;
    m_Controller->UserInput.Event_Fire(elsewhere, sent);
    // HIDDEN right after the event, without a step of the scene between them: this hide does not
    // fade.
    EXPECT_EQ(StateOf(tip), INT_ShowHide::HIDDEN);
    EXPECT_EQ(tip->ToolTip_GetOwner(), nullptr);

    // An owner that is no scene member is not hidden by input anywhere.
    DAB_Node* plain = m_Factory.Node_Create(u"dab_node", u"plain", 0);
    Show(plain, u"tip", PIG_Point{50, 50});
    m_Controller->UserInput.Event_Fire(elsewhere, sent);
    EXPECT_EQ(StateOf(tip), INT_ShowHide::SHOWING);
    // The node was attached nowhere, so no scene or root deletes it.
    DeleteNode(plain);
}

TEST_F(ToolTipTest, ALayoutWithoutTheTextKeepsSizeAndPlaceButShowsTheTip)
{
    SGS_ToolTip* tip = StartTip(u"gui/textless.usi");
    ASSERT_NE(tip->Menu_GetWindow(), nullptr);
    const PIG_Point before = PlacedAt(tip);
    Show(nullptr, u"nowhere to go", PIG_Point{300, 300});
    // Less than the margins 10 and 6 alone, so without a text node no size is worked out and no
    // margin added.
    EXPECT_EQ(tip->ToolTip_GetSize().x, 4);
    EXPECT_EQ(tip->ToolTip_GetSize().y, 4);
    EXPECT_EQ(PlacedAt(tip).x, before.x);
    EXPECT_EQ(PlacedAt(tip).y, before.y);
    // The new text is kept and the show goes ahead even though nothing can display it.
    EXPECT_EQ(ui_test::Narrow(tip->ToolTip_GetText()), "nowhere to go");
    EXPECT_EQ(StateOf(tip), INT_ShowHide::SHOWING);
}

TEST_F(ToolTipTest, AHugeTipOfAnotherUserStaysWithinTheCanvasWithoutAStop)
{
    SGS_ToolTip* tip = StartTip();
    // Six letters at a time, so the text ends at 200004 letters, broken by spaces at which it can
    // wrap.
    std::u16string motto;
    while (motto.size() < 200000) motto += u"motto ";
    MOS_CheckFlag = 1;
    EXPECT_NO_THROW(Show(nullptr, motto, PIG_Point{10, 10}));
    EXPECT_EQ(MOS_CheckFlag, 1);
    EXPECT_LE(TextOf(tip)->TextAreaSize.y, 600.0f);
    EXPECT_LE(tip->ToolTip_GetSize().y, 600);
    // The lower limit shows that the tip is cut to the canvas and not emptied or dropped.
    EXPECT_GT(tip->ToolTip_GetSize().y, 500);
    // Placed wholly inside the canvas.
    EXPECT_GE(PlacedAt(tip).y - tip->ToolTip_GetSize().y / 2, 0);
}

TEST_F(ToolTipTest, TheProgramsTipLayoutTakesItsMarginsFromTheKitFrame)
{
    SGS_ToolTip* tip = StartTip(u"gui/tooltip2.usi");
    ASSERT_NE(tip->Menu_GetWindow(), nullptr);
    ASSERT_NE(TextOf(tip), nullptr);
    EXPECT_EQ(TextOf(tip)->RenderBB, 0);
    Show(nullptr, u"i", PIG_Point{10, 10});
    // The frame is designed 8 x 6: "i" is narrower than 8.
    EXPECT_EQ(tip->ToolTip_GetSize().x, 16);
    EXPECT_EQ(tip->ToolTip_GetSize().y, Even(6 + Even(FontHeight())));
}

TEST_F(ToolTipTest, TheAppletMakesAStartedTipInItsScene)
{
    // The tip's template names the program's tip layout.
    DAB_Node* templates = m_DataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.template");
    ASSERT_NE(templates, nullptr);
    // Has the same shape as the tip StartTip builds: a tool-tip node with its layout name below
    // it. It must be among the templates before the applet starts and makes its tip.
    DAB_Node* tipTemplate = m_Factory.Node_Create(u"sgs_tooltip", u"tooltip", 0);
    auto* usi = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 0));
    usi->Value_SetCount(1);
    usi->String_SetValue(u"gui/tooltip2.usi", 0);
    tipTemplate->Node_ChildAttach(usi);
    templates->Node_ChildAttach(tipTemplate);

    m_Controller->SceneController_Start();
    auto* applet = static_cast<SGX_ToolTip*>(m_Factory.Node_Create(u"sgx_tooltip", u"tooltipapplet", 0));
    // The static_cast above checks nothing, so the class is confirmed before the applet is used.
    ASSERT_TRUE(RTTI_IsKindOf(applet, SGX_ToolTip::GetStaticClass()));
    applet->Applet_Start(nullptr);
    SGS_Scene* scene = applet->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    SGS_ToolTip* tip = scene->FindMember<SGS_ToolTip>(u"tooltip");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip, applet->ToolTip_GetWindow());
    ASSERT_NE(tip->Menu_GetWindow(), nullptr);
    // Started and connected: a window's tip shows.
    Show(nullptr, u"from the applet", PIG_Point{10, 10});
    EXPECT_EQ(StateOf(tip), INT_ShowHide::SHOWING);
    DeleteNode(applet);
    // The scene made for the applet is still there after the applet is gone, so the test deletes
    // it too.
    DeleteNode(scene);
}

TEST_F(ToolTipTest, StartingTwiceIsAStopAndAMissingLayoutToo)
{
    SGS_ToolTip* tip = StartTip();
    MOS_CheckFlag = 1;
    // The stop comes from the menu's start, which the tool tip's start runs into, hence the menu's
    // name in the text checked next.
    EXPECT_THROW(tip->ToolTip_Start(), MOS_TerminateException);
    EXPECT_EQ(std::u16string(MOS_TerminateWhereText), u"SGS_Menu::Menu_Start()");
    EXPECT_EQ(std::u16string(MOS_TerminateMessageText),
              u"menu has already been started: " +
                  std::u16string(tip->Node_GetName().StringMemory_GetText()));
    MOS_CheckFlag = 1;
    DeleteNode(tip);
    // The stop leaves StartTip from inside ToolTip_Start, so no pointer to this tip comes back.
    EXPECT_THROW(StartTip(u"gui/missing.usi"), MOS_TerminateException);
    EXPECT_EQ(std::u16string(MOS_TerminateMessageText), u"File not found: gui/missing.usi");
    MOS_CheckFlag = 1;
}

} // namespace
