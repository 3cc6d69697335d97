// The notification balloon on its layout of data.big: the icon names, text and generic balloons
// with their sizes, places and start sound, line breaks, icons, the four button events, and the
// picture start that needs its asset.
#include "scene/scene_world.h"
#include "support/data_big_depot.h"
#include "ui/balloon_test_support.h"
#include "ui/ui_text_support.h"

#include "asset/sga_file.h"
#include "base/mos_terminate.h"
#include "data/dab_value.h"
#include "picture/font/pig_font.h"
#include "picture/font/pig_text_output.h"
#include "picture/pig_picture_png.h"
#include "render/material/dob_screen.h"
#include "support/log_capture.h"
#include "support/manual_mix_sound.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/sgs_system_event_balloon.h"

#include <string>
#include <vector>

namespace
{
using EText = SGS_SystemEventBalloon::Text;

// The balloon's events, one line each.
class EventBalloonTrace : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(EventBalloonTrace, "EventBalloonTrace", RTTI_Node)

public:
    // Each event has a handler of its own. Make calls this for every balloon, so one list collects
    // the events of all balloons of a test, and tests that loop over cases clear it when they
    // expect exact lines per case.
    void Watch(SGS_SystemEventBalloon* b)
    {
        EVS_Connect(b->BalloonStarted, b, this, m_Started, &EventBalloonTrace::OnStarted);
        EVS_Connect(b->BalloonClicked, b, this, m_Clicked, &EventBalloonTrace::OnClicked);
        EVS_Connect(b->BalloonClosed, b, this, m_Closed, &EventBalloonTrace::OnClosed);
        EVS_Connect(b->BalloonReported, b, this, m_Reported, &EventBalloonTrace::OnReported);
    }
    void OnStarted(const EVS_RecordT<>&) { m_Lines.push_back("started"); }
    void OnClicked(const EVS_RecordT<EText>& r)
    {
        m_Lines.push_back("clicked " + ui_test::Narrow(r.Arg<0>()));
    }
    void OnClosed(const EVS_RecordT<>&) { m_Lines.push_back("closed"); }
    void OnReported(const EVS_RecordT<>&) { m_Lines.push_back("reported"); }

    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<EventBalloonTrace> m_Started, m_Clicked, m_Closed, m_Reported;
};

// A balloon whose picture file the test hands over, as the asset controller would.
class EventBalloonProbe : public SGS_SystemEventBalloon
{
    RTTI_DECLARE_CLASS_INLINE(EventBalloonProbe, "EventBalloonProbe", SGS_SystemEventBalloon)

public:
    // Puts the asset straight into the inherited member, so that a test decides when the picture
    // is there and what it holds.
    void Probe_SetPicture(SGA_Asset* asset) { m_Picture.Reference_Assign(asset); }
};

// Runs balloons as members of a real scene, with their layout from data.big. Make creates a
// balloon and the test starts it; the trace, the log and the nodes of the layout then show the
// result.
class SystemEventBalloonTest : public SceneWorld
{
protected:
    void SetUp() override
    {
        SceneWorld::SetUp();
        MOS_Terminate_ClearTexts();
        MOS_RecoveryPoint_Set();
        MOS_CheckFlag = 1;
        m_Device = new USI_Device();
        // Stops the setup when the data cannot be mounted, since no balloon could find its layout.
        ASSERT_TRUE(ui_test::MountDataBig());
        USI_File::LanguageIndex = nullptr;
        m_Switches.m_Values["-SGS_SystemEventBalloon"] = "w,e";
        m_Switches.m_Values["-AUI_Balloon"] = "w,e";
        // The class reads its switch here, so the value must already be in the table. Without it
        // the warnings that the tests compare might not be logged.
        SGS_SystemEventBalloon::GetStaticClass()->Class_ReadLogSwitch();
        m_Scene = MakeScene(14, u"room");
        // PictureBalloon creates the probe by class name, which works only once the factory knows
        // the class.
        m_Factory.Factory_RegisterClass<EventBalloonProbe>();
    }
    void TearDown() override
    {
        // The nodes go first and the picture assets after them, as a balloon may still refer to
        // its asset. The device is deleted only after the base teardown, so whatever the world
        // still takes down finds it alive.
        for (const auto& owner : m_Owners) DeleteNode(owner->m_Node);
        m_Files.clear();
        SceneWorld::TearDown();
        delete m_Device;
        test_data_big::DeleteDepots();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        MOS_RecoveryPoint_Clear();
        MOS_CheckFlag = 1;
    }

    // Creates the balloon in the scene and gives it a child named usi that holds the layout's
    // path. The balloon is not started yet. Returns null, with a failure noted, when the member
    // could not be created.
    SGS_SystemEventBalloon* Make(const char16_t* name = u"roompopup-1",
                                 const char16_t* className = u"SGS_SystemEventBalloon")
    {
        // The cast is unchecked, so className must name the balloon class or one derived from it.
        auto* balloon = static_cast<SGS_SystemEventBalloon*>(
            m_Scene->Scene_CreateMember(className, name, m_Scene->Scene_GetMemberNode()));
        EXPECT_NE(balloon, nullptr);
        if (!balloon) return nullptr;
        auto* usi = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 0));
        // The value needs room for one entry before entry 0 can be set.
        usi->Value_SetCount(1);
        usi->String_SetValue(u"gui/systemeventballoon.usi", 0);
        balloon->Node_ChildAttach(usi);
        // Watched before any start, so that the started event is caught.
        m_Trace.Watch(balloon);
        return balloon;
    }
    template <class T> static T* Find(SGS_SystemEventBalloon* b, const char16_t* name)
    {
        return balloon_test::Find<T>(b->Menu_GetWindow(), name);
    }
    static int32_t Child(SGS_SystemEventBalloon* b, const char16_t* name)
    {
        return balloon_test::Child(b->Menu_GetWindow(), name);
    }
    // Takes the warnings out of the log, so that each call returns only those since the last one.
    // The loops below count on this when they expect exactly one per case.
    std::vector<std::string> Warnings(const char* className)
    {
        return balloon_test::TakeWarnings(m_Log, className);
    }
    // The height the layout should give the text at this width, rounded up to an even number: 31
    // becomes 32, and 32 stays.
    static int32_t TextHeight(const std::u16string& text, int32_t width)
    {
        const int32_t h = balloon_test::Measure("gui\\font\\sans_12pt", text, width).second;
        return h + h % 2;
    }

    // A loaded picture file of w x h pixels, written by the test.
    SGA_File* PictureFile(int32_t w, int32_t h)
    {
        // The size is part of the file name, so pictures of different sizes do not overwrite each
        // other; one of the same size is written anew.
        const std::string path = std::string(::testing::TempDir()) + "/event_balloon_" + std::to_string(w) +
                                 "x" + std::to_string(h) + ".png";
        // The order is blue, green, red, alpha, so every pixel has red 50. A later test looks for
        // that value after the scaling.
        std::vector<PIG_Color::BGRA_U8> pixels(size_t(w) * size_t(h), PIG_Color::BGRA_U8{200, 100, 50, 255});
        MOS_FileName file(path.c_str());
        EXPECT_TRUE(PIG_PicturePNG::WriteData_BGRA8888(w, h, pixels.data(), file, 1));
        auto asset = std::make_unique<SGA_File>();
        // Nothing loads this asset in the usual way, so its state is set by hand and the data is
        // attached before the picture is read into it.
        asset->m_State = SGA_Asset::ASSET_STATE::loaded;
        auto* data = new SGA_File::Data(1 << 24, nullptr);
        asset->Asset_SetLoadData(data);
        EXPECT_TRUE(data->Data_LoadPictureFile(0, MOS_FileName(path.c_str())));
        // The fixture owns the asset and the caller gets a plain pointer, good until TearDown.
        // More pictures may be added meanwhile, as a growing vector moves only the owning
        // pointers, not the assets.
        m_Files.push_back(std::move(asset));
        return m_Files.back().get();
    }
    // A probe started as a picture balloon of the type, its picture arriving with the event value.
    EventBalloonProbe* PictureBalloon(int32_t type, SGA_File* picture, SGA_Asset::ASSET_EVENT value,
                                      const char16_t* name)
    {
        // The unchecked cast holds because this class name makes a probe.
        auto* balloon = static_cast<EventBalloonProbe*>(Make(name, u"EventBalloonProbe"));
        balloon->SystemEventBalloon_StartImage(type, EText(u"pic.png"));
        // Starting with a picture name alone must raise nothing yet. The trace therefore has to be
        // empty before this helper is called.
        EXPECT_TRUE(m_Trace.m_Lines.empty());
        balloon->Probe_SetPicture(picture);
        EVS_RecordT<SGA_Asset::ASSET_EVENT> record;
        record.m_Event = nullptr;
        // The record keeps only the address of the value. That is enough, as the handler is called
        // directly and returns before the parameter goes away.
        record.m_Values[0] = &value;
        balloon->OnAssetEventImplementation(record);
        return balloon;
    }

    // Owns the assets behind the pointers that PictureFile returns.
    std::vector<std::unique_ptr<SGA_File>> m_Files;
    USI_Device* m_Device = nullptr;
    SGS_Scene* m_Scene = nullptr;
    LogCapture m_Log;
    SwitchTable m_Switches;
    EventBalloonTrace m_Trace;
};

// A name matches when it begins with an entry of the table: room-entered still gives 18 through
// room-enter. A name shorter than the entry, such as room, gives 0, as does the empty one.
TEST(SystemEventBalloonIcons, NamesMapToTheirIconsByPrefixWithoutCase)
{
    struct Case
    {
        const char16_t* name;
        int32_t icon;
    } cases[] = {
        {u"ROOM-ENTER", 18}, {u"room-entered", 18}, {u"room", 0},          {u"generic-okay", 9}, {u"", 0},
        {u"xp-earned", 33},  {u"blog-post", 1},     {u"status-online", 29}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(ui_test::Narrow(c.name));
        EXPECT_EQ(SGS_SystemEventBalloon::SystemEventBalloon_GetIconType(MOS_StringTemp(c.name)), c.icon);
    }
}

TEST_F(SystemEventBalloonTest, TheBalloonIsANotificationThatClosesWhenHidden)
{
    SGS_SystemEventBalloon* balloon = Make();
    EXPECT_EQ(balloon->Menu_GetLayer(), 30);
    EXPECT_EQ(balloon->Menu_ClosesWhenHidden(), 1);
    EXPECT_EQ(balloon->Menu_GetKeepVisibleWidth(), 0);
    EXPECT_EQ(balloon->Menu_GetKeepVisibleHeight(), 0);
    EXPECT_EQ(balloon->Member_IsDraggable(), 0);
    // Before a start the type is 8, which is none of the types 0 to 7 that the start tests use,
    // and both sizes are -1 because nothing has been laid out.
    EXPECT_EQ(balloon->SystemEventBalloon_GetType(), 8);
    EXPECT_EQ(balloon->m_Width, -1);
    EXPECT_EQ(balloon->m_Height, -1);
}

// The text width follows from the type, not from the text. All other expected places come from
// that width and the measured height, so a changed font moves the expectations along.
TEST_F(SystemEventBalloonTest, TextBalloonsAreLaidOutToTheirTypesWidth)
{
    struct Case
    {
        int32_t type;
        // The offset is half the width plus 9 and the area is the width plus 42: 210 gives 114 and
        // 252, 332 gives 175 and 374.
        int32_t width, offset, area;
    } cases[] = {{0, 210, 114, 252}, {1, 332, 175, 374}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Made anew for each case, so that the count covers one start only.
        ui_test::SoundRequests sounds;
        m_Trace.m_Lines.clear();
        SGS_SystemEventBalloon* balloon =
            Make((u"roompopup-" + std::u16string(1, char16_t(u'0' + c.type))).c_str());
        // The doubled backslash puts a backslash and an n into the text, not a line break. Turning
        // the pair into a break is the balloon's work.
        balloon->SystemEventBalloon_StartText(c.type, EText(u"Bob is here\\nsay hi"));
        EXPECT_EQ(m_Trace.m_Lines, (std::vector<std::string>{"started"}));
        EXPECT_EQ(sounds.Count("BalloonStarted"), 1);
        USI_Node_Text* text = Find<USI_Node_Text>(balloon, u"BalloonText");
        // The backslash and n became a line break.
        EXPECT_EQ(ui_test::Narrow(text->Text), "Bob is here\nsay hi");
        const float h = float(TextHeight(u"Bob is here\nsay hi", c.width));
        EXPECT_EQ(text->TextAreaSize.y, h);
        // Inner margins 12 and 4 around the text; the frame's pieces 16 on each side.
        EXPECT_EQ(balloon->m_Width, c.width + 24 + 32);
        // The first 8 is the margin of 4 above and below. The 8 taken off again appears in the
        // picture heights as well. Together a text 30 high gives a balloon 62 high.
        EXPECT_EQ(balloon->m_Height, int32_t(h) + 8 - 8 + 32);
        const MAT_Vector3 area = Find<USI_Node>(balloon, u"BalloonButtonCA")->m_Scale;
        EXPECT_EQ(area.x, float(c.area));
        EXPECT_EQ(area.y, h + 18.0f);
        const MAT_Vector3 close = Find<USI_Node>(balloon, u"CloseButton")->m_Position;
        EXPECT_EQ(close.x, float(c.offset));
        EXPECT_EQ(close.y, -h / 2);
        const MAT_Vector3 icon = Find<USI_Node>(balloon, u"IconSwitch")->m_Position;
        // The icon mirrors the close button: the same distance from the middle, on the other side.
        EXPECT_EQ(icon.x, float(-c.offset));
        EXPECT_EQ(icon.y, 2.0f - h / 2);
        EXPECT_EQ(Find<USI_Node>(balloon, u"ReportButtonSwitch")->m_Position.y, h / 2);
        // The tail at 0.9 of the bottom edge: L = w = text width + 24.
        const float length = float(c.width + 24);
        EXPECT_EQ(Find<USI_Node>(balloon, u"Tail")->m_Position.x,
                  std::floor((length - 16) * 0.9f + 8.5f - length / 2));
    }
}

// The size stays 266 x 106 whatever the type. Types 2 to 4 have a background each, use the generic
// text node and make a sound; types 5 to 7 share background 3, use the plain text node and start
// silently.
TEST_F(SystemEventBalloonTest, GenericBalloonsHaveAFixedSizeAndTheirOwnBackgrounds)
{
    struct Case
    {
        int32_t type;
        int32_t background, textSwitch;
        const char16_t* textNode;
        int sounds;
    } cases[] = {{2, 0, 0, u"BalloonTextGeneric", 1}, {3, 1, 0, u"BalloonTextGeneric", 1},
                 {4, 2, 0, u"BalloonTextGeneric", 1}, {5, 3, 1, u"BalloonText", 0},
                 {6, 3, 1, u"BalloonText", 0},        {7, 3, 1, u"BalloonText", 0}};
    // Numbers the balloons, so that each case gets a member name of its own in the shared scene.
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        ui_test::SoundRequests sounds;
        SGS_SystemEventBalloon* balloon =
            Make((u"generic-" + std::u16string(1, char16_t(u'0' + n++))).c_str());
        balloon->SystemEventBalloon_StartText(c.type, EText(u"news"));
        EXPECT_EQ(balloon->m_Width, 266);
        EXPECT_EQ(balloon->m_Height, 106);
        EXPECT_EQ(Child(balloon, u"BackgroundSwitch"), c.background);
        EXPECT_EQ(Child(balloon, u"TextSwitch"), c.textSwitch);
        EXPECT_EQ(ui_test::Narrow(Find<USI_Node_Text>(balloon, c.textNode)->Text), "news");
        EXPECT_EQ(sounds.Count("BalloonStarted"), c.sounds);
        // Generic balloons never show an icon.
        balloon->SystemEventBalloon_SetIcon(5);
        EXPECT_EQ(Child(balloon, u"IconSwitch"), 0);
    }
}

TEST_F(SystemEventBalloonTest, AnUnknownTypeWarnsAndKeepsTheDefaultWidths)
{
    ui_test::SoundRequests sounds;
    SGS_SystemEventBalloon* balloon = Make();
    // An unknown type is no reason to refuse: the balloon warns, but still starts and plays its
    // sound.
    balloon->SystemEventBalloon_StartText(9, EText(u"hi"));
    EXPECT_EQ(Warnings("SGS_SystemEventBalloon"),
              (std::vector<std::string>{
                  "SGS_SystemEventBalloon::SystemEventBalloon_StartText() - unhandled balloon type: 9"}));
    EXPECT_EQ(m_Trace.m_Lines, (std::vector<std::string>{"started"}));
    EXPECT_EQ(sounds.Count("BalloonStarted"), 1);
    // The layout balloon's defaults: minimum 64, no padding.
    EXPECT_EQ(balloon->m_Width, 64 + 32);
    // No type has set an offset, so the close button stays in the middle.
    EXPECT_EQ(Find<USI_Node>(balloon, u"CloseButton")->m_Position.x, 0.0f);
}

TEST_F(SystemEventBalloonTest, IconsOutsideTheTableShowNone)
{
    SGS_SystemEventBalloon* balloon = Make();
    balloon->SystemEventBalloon_StartText(1, EText(u"hi"));
    // The two ends of the table and one icon between them; each index is also the child that the
    // switch shows.
    for (int32_t index : {18, 33, 0})
    {
        balloon->SystemEventBalloon_SetIcon(index);
        EXPECT_EQ(Child(balloon, u"IconSwitch"), index);
    }
    EXPECT_TRUE(Warnings("SGS_SystemEventBalloon").empty());
    for (int32_t index : {34, -1})
    {
        // A valid icon is set first, so that the 0 afterwards proves the illegal index took it
        // away rather than left it alone. 34 and -1 are the nearest values outside the table.
        balloon->SystemEventBalloon_SetIcon(18);
        balloon->SystemEventBalloon_SetIcon(index);
        EXPECT_EQ(Child(balloon, u"IconSwitch"), 0);
        EXPECT_EQ(Warnings("SGS_SystemEventBalloon"),
                  (std::vector<std::string>{
                      "SGS_SystemEventBalloon::SystemEventBalloon_SetIcon() - illegal icon type"}));
    }
    balloon->SystemEventBalloon_SetTail(true);
    // The tail is a switch as well: child 2 shows it and child 0 hides it.
    EXPECT_EQ(Child(balloon, u"Tail"), 2);
    balloon->SystemEventBalloon_SetTail(false);
    EXPECT_EQ(Child(balloon, u"Tail"), 0);
    balloon->SystemEventBalloon_SetToolTip(EText(u"see more"));
    EXPECT_EQ(ui_test::Narrow(Find<USI_Node_Button>(balloon, u"BalloonButton")->ToolTipText), "see more");
}

TEST_F(SystemEventBalloonTest, TheButtonsReportClicksClosesAndReports)
{
    SGS_SystemEventBalloon* balloon = Make();
    balloon->SystemEventBalloon_StartText(1, EText(u"hi"));
    // Drops the started line, so that only the button events are compared.
    m_Trace.m_Lines.clear();
    USI_Node_Button* button = Find<USI_Node_Button>(balloon, u"BalloonButton");
    button->ButtonClicked.Event_Fire(EText(u"open-room 5"));
    // A right click on the balloon closes it and its text is dropped, so the same text gives a
    // clicked line only for the left button.
    button->ButtonClickedRight.Event_Fire(EText(u"open-room 5"));
    Find<USI_Node_Button>(balloon, u"CloseButton")->ButtonClicked.Event_Fire(EText(u"close"));
    Find<USI_Node_Button>(balloon, u"ReportButton")->ButtonClicked.Event_Fire(EText(u"report"));
    EXPECT_EQ(m_Trace.m_Lines,
              (std::vector<std::string>{"clicked open-room 5", "closed", "closed", "reported"}));
}

TEST_F(SystemEventBalloonTest, APictureNameWithoutAssetNeitherStartsNorCloses)
{
    SGS_SystemEventBalloon* balloon = Make();
    // The picture cannot be found, so the balloon neither starts nor gives up, but it has already
    // taken the type.
    balloon->SystemEventBalloon_StartImage(1, EText(u"pic.png"));
    EXPECT_EQ(balloon->SystemEventBalloon_GetPicture(), nullptr);
    EXPECT_TRUE(m_Trace.m_Lines.empty());
    EXPECT_EQ(balloon->SystemEventBalloon_GetType(), 1);
}

// A picture too large for its box is scaled down by the smaller of the two ratios, here 234 / 500
// against 60 / 100. It is never scaled up, so 100 x 20 stays as it is.
TEST_F(SystemEventBalloonTest, PicturesAreFittedIntoTheBalloon)
{
    struct Case
    {
        int32_t type, w, h;
        int32_t fittedW, fittedH, offset;
    } cases[] = {
        // 500 x 100 into 234 x 60: ratio 0.468, 46.8 cut to the even 46.
        {0, 500, 100, 234, 46, 114},
        // Smaller pictures keep their size; the frame is at least 22 high.
        {1, 100, 20, 100, 20, 175},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.w);
        m_Trace.m_Lines.clear();
        EventBalloonProbe* balloon =
            PictureBalloon(c.type, PictureFile(c.w, c.h), SGA_Asset::ASSET_LOADED,
                           (u"picture-" + std::u16string(1, char16_t(u'0' + n++))).c_str());
        EXPECT_EQ(m_Trace.m_Lines, (std::vector<std::string>{"started"}));
        const PIG_Bitmap32& fitted = balloon->SystemEventBalloon_GetFittedPicture();
        EXPECT_EQ(fitted.Bitmap_GetWidth(), c.fittedW);
        EXPECT_EQ(fitted.Bitmap_GetHeight(), c.fittedH);
        // The box is as wide as the text of that type with its side margins: 210 + 24 and 332 +
        // 24. Pictures and texts of one type therefore give balloons of equal width.
        const int32_t box = c.type == 0 ? 234 : 356;
        // The 46 high picture gives a balloon of 46 - 8 + 32 = 70. The 20 high one counts as 22
        // and gives 46.
        const int32_t content = std::max(22, c.fittedH);
        EXPECT_EQ(balloon->m_Width, box + 32);
        EXPECT_EQ(balloon->m_Height, content - 8 + 32);
        const MAT_Vector3 area = Find<USI_Node>(balloon, u"BalloonButtonCA")->m_Scale;
        // The clickable area follows the fitted picture itself, not the minimum height: it stays
        // 20 high in the second case.
        EXPECT_EQ(area.x, float(c.fittedW));
        EXPECT_EQ(area.y, float(c.fittedH));
        const float outer = float(content - 8 + 32);
        EXPECT_EQ(Find<USI_Node>(balloon, u"CloseButton")->m_Position.x, float(c.offset));
        // With the heights above this is 16 - 35 = -19 for the first picture and 16 - 23 = -7 for
        // the second.
        EXPECT_EQ(Find<USI_Node>(balloon, u"CloseButton")->m_Position.y, 16.0f - outer / 2);
        EXPECT_EQ(Find<USI_Node>(balloon, u"IconSwitch")->m_Position.x, float(-c.offset));
        // Compares addresses: the node must show the balloon's own bitmap, not a copy or the
        // asset's picture. That bitmap has to live as long as the node shows it.
        EXPECT_EQ(Find<USI_Node_Bitmap>(balloon, u"BalloonImage")->SourceBitmap, &fitted);
    }
}

TEST_F(SystemEventBalloonTest, TheFittedPictureOutlivesTheAssetsPictures)
{
    SGA_File* picture = PictureFile(500, 100);
    EventBalloonProbe* balloon = PictureBalloon(0, picture, SGA_Asset::ASSET_LOADED, u"kept");
    // The asset lets its pictures go: the image node still shows the balloon's own copy.
    picture->Asset_SetLoadData(nullptr);
    const USI_Node_Bitmap* image = Find<USI_Node_Bitmap>(balloon, u"BalloonImage");
    ASSERT_NE(image->SourceBitmap, nullptr);
    // The whole source has one colour, so scaling cannot change it and any pixel inside the 234 x
    // 46 picture will do.
    EXPECT_EQ(image->SourceBitmap->Bitmap_GetRow(10)[10].r, 50);
    EXPECT_EQ(image->SourceSize.x, 234);
}

// A picture balloon that fails raises closed and never started, with one warning for the reason.
// The event's value is enough for a failure, even when the asset holds a good picture, and type 2
// is refused although its picture has loaded.
TEST_F(SystemEventBalloonTest, PicturesThatCannotBeShownCloseTheBalloon)
{
    struct Case
    {
        int32_t type;
        bool withPicture;
        SGA_Asset::ASSET_EVENT value;
        const char* warning;
    } cases[] = {
        {1, true, SGA_Asset::ASSET_CANCELED, "error loading balloon image"},
        {1, true, SGA_Asset::ASSET_CORRUPTED, "error loading balloon image"},
        {1, false, SGA_Asset::ASSET_LOADED, "no balloon image"},
        {2, true, SGA_Asset::ASSET_LOADED, "unhandled balloon type"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.warning);
        m_Trace.m_Lines.clear();
        SGA_File* file = PictureFile(40, 40);
        // The asset itself stays and still reports that it loaded; only its pictures are missing.
        if (!c.withPicture) file->Asset_SetLoadData(nullptr);
        PictureBalloon(c.type, file, c.value, (u"failed-" + std::u16string(1, char16_t(u'0' + n++))).c_str());
        EXPECT_EQ(m_Trace.m_Lines, (std::vector<std::string>{"closed"}));
        EXPECT_EQ(Warnings("SGS_SystemEventBalloon"),
                  (std::vector<std::string>{
                      std::string("SGS_SystemEventBalloon::OnAssetEventImplementation() - ") + c.warning}));
    }
}
} // namespace

// On the program's sound manager (mixed by hand) with its named sounds from data.big: text and
// generic balloons of types 0 to 4 play "BalloonStarted" once each as they start, the silent types
// 5 to 7 play nothing.
TEST_F(SystemEventBalloonTest, TheStartSoundPlaysForTypesZeroToFourOnTheSoundManager)
{
    // The platform object finds the program's files for the sample loader.
    if (!m_Os) m_Os = new SceneTestOs();
    ManualMixSound sound;
    // On failure the message lists what could not be loaded.
    ASSERT_TRUE(sound.StartNamedSounds()) << sound.m_Unloaded;
    const struct
    {
        int32_t type;
        int plays;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 0}, {7, 0}};
    // The manager's count runs on through the whole test, so each case compares it with the count
    // before its start.
    int before = sound.Plays("BalloonStarted");
    ASSERT_EQ(before, 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        SGS_SystemEventBalloon* balloon =
            Make((u"typed-" + std::u16string(1, char16_t(u'0' + c.type))).c_str());
        ASSERT_NE(balloon, nullptr);
        balloon->SystemEventBalloon_StartText(c.type, EText(u"news"));
        EXPECT_EQ(sound.Plays("BalloonStarted") - before, c.plays);
        before = sound.Plays("BalloonStarted");
    }
    // No start may set off any other named sound, not even for the silent types.
    EXPECT_EQ(sound.PlaysOfOthers("BalloonStarted"), 0);
    // The trace is never cleared here, so the eight lines show that the silent types start like
    // the others.
    EXPECT_EQ(m_Trace.m_Lines, std::vector<std::string>(8, "started"));
}
