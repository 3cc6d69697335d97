// The snapshot menu on its layout from data.big, over scenes of the media world: the frame's
// formats and zoom, the choices, the buttons' notifications, the screenshot request, the
// conversion and preview on the real picture modifier, the upload window and the uploads handed
// to the real file uploader, the file digest, and hostile pictures and rooms.
#include "windows/media_window_world.h"

#include "support/asset_presence_stand_in.h"
#include "support/log_capture.h"
#include "support/scene_host_stand_ins.h"
#include "support/ui_roles_stand_ins.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file_uploader.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "files/mos_file.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/bitmap/pig_picture_modifier.h"
#include "picture/pig_picture_sequence.h"
#include "platform/os_global_events.h"
#include "platform/os_windows.h"
#include "presence/sgp_room_list.h"
#include "render/material/dob_screen.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_input.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_window.h"
#include "windows/editors/snapshot/sgs_image_upload.h"
#include "windows/editors/snapshot/sgs_snap_shot.h"

#include <cfloat>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace snap_shot_test
{
using Text = MOS_StringT<24, 1>;
using Menu = SGS_SnapShot;

std::string N(const Text& t)
{
    return Narrow(std::u16string_view(t.StringMemory_GetText(), size_t(t.StringMemory_GetLength())));
}

std::string Hex(const uint8_t digest[16])
{
    std::string out;
    char pair[3];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        out += pair;
    }
    return out;
}

MOS_FileName Name(const std::filesystem::path& path)
{
    const std::u16string text = path.u16string();
    MOS_FileName name;
    name.FileName_Set(MOS_StringTemp(text.c_str(), int32_t(text.size())));
    return name;
}

std::filesystem::path PathOf(const MOS_FileName& file)
{
    std::string s = N(file.FileName_GetFullName());
    std::replace(s.begin(), s.end(), '\\', '/');
    return std::filesystem::path(s);
}

// The documents opened and the sounds asked for.
class RecordingOs : public OS_Windows
{
public:
    int OS_OpenDocument(const MOS_FileName& file) override
    {
        opened.push_back(N(file.FileName_GetFullName()));
        return 1;
    }
    std::vector<std::string> opened;
};

class Recorder : public RTTI_Node
{
public:
    void Background(const EVS_RecordT<int32_t>& r) { background.push_back(r.Arg<0>()); }
    void Sound(const EVS_RecordT<Text>& r) { sounds.push_back(N(r.Arg<0>())); }
    std::vector<int32_t> background;
    std::vector<std::string> sounds;
    EVS_HandlerTemplate<Recorder> h[2];
};

// A sequence of another part of the program on the same modifier.
class SlowSequence : public PIG_PictureSequence
{
public:
    SlowSequence(RTTI_Node* owner, const MOS_FileName& source)
        : PIG_PictureSequence(owner, source, uint32_t(-1), 0, MOS_FileName(), 80)
    {
    }
};

class SnapShotWorld : public MediaWindowWorld
{
protected:
    SnapShotWorld() : MediaWindowWorld(true) {}
    void SetUp() override
    {
        // The platform object first: the asset world installs its clock into it.
        m_Os = std::make_unique<RecordingOs>();
        MediaWindowWorld::SetUp();
        ASSERT_EQ(OS_GetInstance(), m_Os.get());
        m_Modifier = std::make_unique<PIG_PictureModifier>(Text(u"Pictures"), 2, 86400.0f);
        m_Controller = std::make_unique<SGS_SceneController>();
        TST_GetSceneHost().options = [this]() -> DAB_Node* { return m_Options; };
        TST_GetSceneHost().sceneController = [this] { return m_Controller.get(); };
        EVS_Connect(m_Ui->SnapBackground, m_Ui, &m_Events, m_Events.h[0], &Recorder::Background);
        EVS_Connect(OS_GlobalEvents::GetInstance()->RequestSound, OS_GlobalEvents::GetInstance(), &m_Events,
                    m_Events.h[1], &Recorder::Sound);
        // The uploads are queued by the real file uploader; no beat posts them.
        SGA_AssetController* assets = m_Assets;
        m_UploaderNode = Factory()->Node_Create(u"SGA_FileUploader", u"fileuploader", 0);
        assets->Node_ChildAttach(m_UploaderNode);
        // The program's template names an upload path of its own: the test's takes its place.
        auto* path = assets->FindNode<DAB_String>(u"uploadpath");
        if (path)
            m_SavedPath = path->String_GetValue(0);
        else
        {
            path = static_cast<DAB_String*>(Factory()->Node_Create(u"dab_string", u"uploadpath", 1));
            m_PathNode = path;
            path->Value_SetCount(1);
            assets->Node_ChildAttach(path);
        }
        path->String_SetValue(MOS_StringTemp(u"https://127.0.0.1:9/upload/"), 0);
        m_UploadPresence = std::make_unique<TST_AssetPresence>();
        m_UploadPresence->signedInUser = [](int32_t& user)
        {
            user = 7;
            return true;
        };
        m_UploadPresence->sessionKey = [] { return Text(u"KEY"); };
        m_Pictures = std::filesystem::temp_directory_path() / ("tarvo_snapshot_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Pictures);
        m_MenuScene = MakeMediaScene(5);
        m_Room = MakeMediaScene(3);
        m_Menu = m_MenuScene->CreateMember<Menu>(MOS_StringTemp(u"0"), nullptr, 1);
        ASSERT_NE(m_Menu, nullptr);
    }
    void TearDown() override
    {
        m_Events.h[0].Handler_DisconnectAll();
        m_Events.h[1].Handler_DisconnectAll();
        m_Menu = nullptr;
        Finish();
        m_Modifier.reset();
        TST_GetSceneHost().options = nullptr;
        TST_GetSceneHost().sceneController = nullptr;
        m_Controller.reset();
        if (m_RoomNode) Factory()->Factory_DeleteNode(&m_RoomNode, 1, 1);
        if (!m_PathNode && m_Assets)
            if (auto* path = m_Assets->FindNode<DAB_String>(u"uploadpath"))
                path->String_SetValue(MOS_StringTemp(m_SavedPath), 0);
        for (DAB_Node** node : {&m_UploaderNode, &m_PathNode})
            if (*node) Factory()->Factory_DeleteNode(node, 1, 1);
        std::error_code ignored;
        std::filesystem::remove_all(m_Pictures, ignored);
        MediaWindowWorld::TearDown();
    }

    void Start(SGS_Scene* target = nullptr)
    {
        m_Menu->SnapShot_Start();
        ASSERT_NE(m_Menu->Menu_GetWindow(), nullptr);
        m_Menu->SnapShot_SetScene(target ? target : m_Room);
    }
    void Open()
    {
        if (m_Menu->Menu_IsShown())
        {
            m_Menu->SnapShot_Hide(0.0f, 0.0f);
            Step(0.5f);
        }
        ASSERT_EQ(m_Menu->SnapShot_Open(0, 0), 1);
        Step(1.0f);
    }
    // Ticks of the menu's scene over the seconds.
    void Step(float seconds)
    {
        const uint32_t ticks = uint32_t(seconds * 30.0f + 0.5f);
        for (uint32_t i = 0; i < ticks; ++i)
        {
            ++m_Beat;
            m_MenuScene->Scene_Step(0, m_Beat, 30, float(m_Beat) / 30.0f);
            m_MenuScene->Scene_Step(1, m_Beat, 30, float(m_Beat) / 30.0f);
        }
    }
    // Reports finished conversions until the modifier is idle and done holds.
    template <class F> bool Convert(F done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end)
        {
            m_AssetParts->clock.Advance(0.01);
            m_Modifier->Executor_Update(FLT_MAX);
            if (done() && m_Modifier->Executor_GetThreadCount(MOS_Executor::THREAD_IDLE) ==
                              m_Modifier->Executor_GetThreadCount(-1))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    void Finish()
    {
        Convert([] { return true; });
    }
    int32_t Notify(const char16_t* sender, const char16_t* kind = u"ButtonReleased")
    {
        USI_Node* node = Find(sender);
        EXPECT_NE(node, nullptr) << Narrow(sender);
        USI_NotificationEvent event;
        event.name = Text(kind);
        event.source = node;
        return node ? m_Menu->ProcessNotificationEvent(event) : -1;
    }
    USI_Node* Find(const char16_t* name)
    {
        return m_Menu->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(name));
    }
    USI_Node_Choice* Choice(const char16_t* name) { return USI_Node_Choice::DynamicCast(Find(name)); }
    int32_t Switch(const char16_t* name) { return m_Menu->Menu_GetSwitchIndex(MOS_StringTemp(name)); }
    int32_t Enabled(const char16_t* name) { return USI_Node_Control::DynamicCast(Find(name))->IsEnabled() ? 1 : 0; }
    int32_t Format() { return m_Options->FindNode<DAB_S32>(u"snapshotformat")->S32_GetValue(0); }
    std::string Selected()
    {
        std::string out;
        for (const char16_t* b : {u"Format0Button", u"Format1Button", u"Format2Button", u"Format3Button"})
            out += char('0' + USI_Node_Switch::DynamicCast(Find(b)->FindNodeByName(MOS_StringTemp(u"SelectedSwitch")))
                                  ->ActiveChild);
        return out;
    }
    static std::string Size(const PIG_Point& p) { return std::to_string(p.x) + "x" + std::to_string(p.y); }

    // A picture file of one colour.
    MOS_FileName Picture(const std::string& name, int32_t w, int32_t h, PIG_Color::BGRA_U8 colour = {40, 120, 200, 255})
    {
        PIG_Bitmap32 bitmap;
        bitmap.Reconstruct(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) bitmap.Bitmap_At(x, y) = colour;
        const MOS_FileName file = Name(m_Pictures / name);
        EXPECT_EQ(PIG_SaveBitmapToFile(file, bitmap, 0, MOS_StringTemp(), 90), 1);
        // The file layer's answers hold for a moment of the test clock.
        m_AssetParts->clock.Advance(0.01);
        return file;
    }
    // The room node of the target scene: its scene id, and whether the user owns it.
    void RoomNode(int32_t sceneId, int32_t own)
    {
        auto* room = Make<SGD_ChatSceneController>(u"data.template.chatscenecontroller", u"room");
        ASSERT_NE(room, nullptr);
        for (const auto& [name, value] :
             {std::pair{u"sceneid", sceneId}, std::pair{u"userid", 7}, std::pair{u"ownerid", own ? 7 : 8}})
        {
            auto* node = room->FindNode<DAB_S32>(name);
            ASSERT_NE(node, nullptr);
            if (node->Value_GetCount() < 1) node->Value_SetCount(1);
            node->S32_SetValue(value, 0);
        }
        m_RoomNode = room;
        m_Room->Scene_SetRoomController(room);
    }
    // A capture as the scene controller reports it, then the conversions to their end.
    bool Capture(const MOS_FileName& file, SGS_Scene* from = nullptr)
    {
        m_Menu->SnapShot_RequestPicture(file);
        (from ? from : m_Room)->SceneScreenShotEvent.Event_Fire(1, file, nullptr);
        return Convert([&] { return Switch(u"LoadingAnimSwitch") == 0; });
    }
    std::vector<std::string> Uploads()
    {
        std::vector<std::string> out;
        SGA_FileUploader* uploader = m_Assets->AssetController_GetFileUploader();
        if (!uploader) return out;
        for (const auto& job : uploader->FileUploader_GetQueue())
        {
            std::string line = N(job.url);
            for (const auto& [k, v] : job.formFields)
                if (N(k) != "sessionID" && N(k) != "userID") line += " " + N(k) + "=" + N(v);
            out.push_back(line);
        }
        return out;
    }

    std::unique_ptr<RecordingOs> m_Os;
    std::unique_ptr<PIG_PictureModifier> m_Modifier;
    // The signed-in user 7 with the session key "KEY", for the uploads.
    std::unique_ptr<TST_AssetPresence> m_UploadPresence;
    std::unique_ptr<SGS_SceneController> m_Controller;
    std::filesystem::path m_Pictures;
    SGS_Scene* m_MenuScene = nullptr;
    SGS_Scene* m_Room = nullptr;
    DAB_Node* m_RoomNode = nullptr;
    DAB_Node* m_UploaderNode = nullptr;
    DAB_Node* m_PathNode = nullptr;
    Text m_SavedPath;
    Menu* m_Menu = nullptr;
    Recorder m_Events;
};

// ---- the frame ----

TEST_F(SnapShotWorld, FormatsZoomStepsAndTheFrameLayout)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Open();
    EXPECT_EQ(Size(m_Menu->SnapShot_GetBaseFrameSize(0)), "640x480");
    EXPECT_EQ(Size(m_Menu->SnapShot_GetBaseFrameSize(3)), "0x0");
    EXPECT_EQ(Size(m_Menu->SnapShot_GetFrameSize()), "640x480");
    EXPECT_EQ(Selected(), "1000");

    // Zoom steps of 0.1 stop at 1.3 and 0.7.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Notify(u"SnapshotPlusButton"), 0);
    Step(1.0f);
    EXPECT_NEAR(m_Menu->SnapShot_GetZoom(0), 1.3f, 1e-5f);
    EXPECT_EQ(Size(m_Menu->SnapShot_GetFrameSize()), "832x624");
    for (int i = 0; i < 8; ++i) Notify(u"SnapshotMinusButton");
    Step(1.0f);
    EXPECT_NEAR(m_Menu->SnapShot_GetZoom(0), 0.7f, 1e-5f);
    EXPECT_EQ(Size(m_Menu->SnapShot_GetFrameSize()), "448x336");
    // The border is the frame plus 32 by 48.
    auto* border = USI_Node_ScalableBitmap::DynamicCast(Find(u"SnapshotFrame"));
    EXPECT_FLOAT_EQ(border->Size.x, 480.0f);
    EXPECT_FLOAT_EQ(border->Size.y, 384.0f);

    // Format 2 is stored in the options; format 3 hides the frame, ignores the zoom, still resets.
    EXPECT_EQ(Notify(u"Format2Button"), 0);
    EXPECT_EQ(Format(), 2);
    EXPECT_EQ(Selected(), "0010");
    EXPECT_EQ(Notify(u"Format3Button"), 0);
    Notify(u"SnapshotPlusButton");
    Step(1.0f);
    EXPECT_FLOAT_EQ(m_Menu->SnapShot_GetZoom(3), 1.0f);
    EXPECT_EQ(Size(m_Menu->SnapShot_GetFrameSize()), "0x0");
    EXPECT_FLOAT_EQ(Find(u"SnapshotFrameWindow")->m_Scale.x, 0.0f);
    Notify(u"Format0Button");
    EXPECT_FLOAT_EQ(Find(u"SnapshotFrameWindow")->m_Scale.x, 1.0f);

    // The controls stay below the frame after a move.
    m_Menu->Menu_SetPosition(MAT_Vector2{300.0f, 200.0f}, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
    Step(0.5f);
    USI_Node* frame = Find(u"SnapshotFrameWindow");
    USI_Node* controls = Find(u"SnapshotControlsWindow");
    const int32_t h = m_Menu->SnapShot_GetFrameSize().y;
    EXPECT_FLOAT_EQ(controls->m_Position.y, frame->m_Position.y + float(h / 2 + 10));
    EXPECT_FLOAT_EQ(controls->m_Position.x, frame->m_Position.x);

    // The window's order value and its density answer.
    EXPECT_EQ(m_Menu->Menu_GetLayer(), 27);
    float scale = 0.0f;
    EXPECT_EQ(m_Menu->Menu_GetDensityScale(scale), 1);
    EXPECT_FLOAT_EQ(scale, USI_Device::ScaleByScreenDpi(1.0f));
    EXPECT_EQ(m_Menu->Member_IsMarked(), 0);
}

// Every place on the screen where the open window shows a button, a check box or a label: each
// control's click area and each text (of the switch of the two choices only the shown one), by name.
std::vector<std::pair<std::string, PIG_Rectangle>> Shown(USI_Node* window)
{
    struct Parts : USI_Visitor
    {
        std::vector<USI_Node*> found;
        // Disabled controls too.
        int32_t PassBarrier() override { return 1; }
        int32_t VisitNode(USI_Node* node) override
        {
            if (USI_Node_Button* button = USI_Node_Button::DynamicCast(node);
                button && button->GetClickArea())
                found.push_back(button->GetClickArea());
            if (USI_Node_Text::DynamicCast(node) &&
                !USI_Node_Text::DynamicCast(node)->Text.StringMemory_IsEmpty())
                found.push_back(node);
            return 1;
        }
    } parts;
    window->VisitSubtree(parts, 1);
    std::vector<std::pair<std::string, PIG_Rectangle>> out;
    for (USI_Node* node : parts.found)
    {
        // Only what the window draws: nodes under a switch's other children and tool-tip texts of
        // switches that show none are left out.
        bool drawn = true;
        for (USI_Node* up = node; up && up != window; up = up->m_Parent)
            if (auto* owner = up->m_Parent ? USI_Node_Switch::DynamicCast(up->m_Parent) : nullptr)
                drawn = drawn && owner->GetActiveChild() == up;
        PIG_Rectangle r{};
        if (drawn && Menu::Menu_GetNodeScreenRect(node, r))
            out.emplace_back(Narrow((node->m_Parent ? node->m_Parent->m_Name.Get() : node->m_Name.Get())) +
                                 "/" + Narrow(node->m_Name.Get()),
                             r);
    }
    return out;
}

// The application window's canvas at a size: the layout area that windows are kept inside leaves
// the top row of 25 px and the main menu's 110 px at the bottom, as the application window sets it.
PIG_Rectangle ApplicationWindow(int32_t width, int32_t height)
{
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    const PIG_Rectangle area{0, 25, width, height - 110};
    screen->Screen_RemoveAllCanvases();
    screen->Screen_SetCanvas(1, 1, {0, 0, width, height}, area, 32, 0.0f, 1.0f);
    return area;
}

// On the window sizes the program opens in (600 px high), every format's frame lies inside the
// layout area, its border whole, with every button, check box and label below it, wherever the
// window opens; a frame that would not fit is shown smaller, keeping its sides' ratio, while the
// picture keeps the format's size. A resize fits the frame again.
TEST_F(SnapShotWorld, EveryFormatsFrameAndControlsLieInsideTheSmallestWindows)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const auto& [width, height] : {std::pair{800, 600}, std::pair{960, 600}})
        for (int32_t format = 0; format < 4; ++format)
            for (const auto& at : {MAT_Vector2{0.0f, 0.0f}, MAT_Vector2{float(width), float(height)}})
            {
                SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", format " +
                             std::to_string(format) + ", opened at " + std::to_string(int(at.x)));
                // The window is opened on a larger one and then made smaller.
                ApplicationWindow(1280, 800);
                m_Options->FindNode<DAB_S32>(u"snapshotformat")->S32_SetValue(format, 0);
                Open();
                const PIG_Rectangle area = ApplicationWindow(width, height);
                // Set-up: the place the window opens at (the scene's corner as opened, or the far one).
                m_Menu->Menu_SetPosition(at, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
                Step(0.5f);
                const PIG_Point picture = m_Menu->SnapShot_GetFrameSize();
                EXPECT_EQ(Size(picture), Size(m_Menu->SnapShot_GetBaseFrameSize(format)))
                    << "the picture's size";
                const PIG_Point shown = m_Menu->SnapShot_GetShownFrameSize();
                EXPECT_LE(shown.x, picture.x);
                EXPECT_LE(shown.y, picture.y);
                PIG_Rectangle frame{area.left, area.top, area.left, area.top};
                if (format < 3)
                {
                    EXPECT_NEAR(float(shown.x) * float(picture.y), float(shown.y) * float(picture.x),
                                2.0f * float(picture.x))
                        << Size(shown);
                    ASSERT_EQ(Menu::Menu_GetNodeScreenRect(Find(u"SnapshotFrame"), frame), 1);
                    EXPECT_GE(frame.left, area.left);
                    EXPECT_GE(frame.top, area.top);
                    EXPECT_LE(frame.right, area.right);
                    EXPECT_LE(frame.bottom, area.bottom);
                }
                const auto parts = Shown(Find(u"SnapshotControlsWindow"));
                ASSERT_GE(parts.size(), 16u) << "buttons, check boxes and their labels";
                for (const auto& [name, r] : parts)
                {
                    EXPECT_GE(r.left, area.left) << name;
                    EXPECT_GE(r.top, frame.top) << name;
                    EXPECT_LE(r.right, area.right) << name;
                    EXPECT_LE(r.bottom, area.bottom) << name;
                }
            }
}

// The picture taken keeps its format's size where the frame is shown smaller: the capture of the
// smaller frame is enlarged to what the full frame's gives, whose corners the request names
// inclusive (a frame of 640 x 480 reads 641 x 481 pixels); the whole view is the whole screen. The
// rectangle read lies on the screen, and the frame that takes the preview's size inside the layout area.
TEST_F(SnapShotWorld, ThePictureTakenKeepsItsFormatsSizeWhereTheFrameIsShownSmaller)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    int shots = 0;
    for (const auto& [width, height] : {std::pair{800, 600}, std::pair{960, 600}})
        for (const auto& [format, saved] :
             {std::pair{0, "641x481"}, std::pair{1, "481x481"}, std::pair{2, "481x641"}, std::pair{3, ""}})
        {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", format " +
                         std::to_string(format));
            const PIG_Rectangle area = ApplicationWindow(width, height);
            m_Options->FindNode<DAB_S32>(u"snapshotformat")->S32_SetValue(format, 0);
            Open();
            m_Controller = std::make_unique<SGS_SceneController>();
            const std::string name = "tarvo-snapshot-" + std::to_string(++shots);
            const MOS_FileName capture = Name(m_Pictures / (name + ".tga"));
            m_Menu->SnapShot_RequestPicture(capture);
            const SGS_SceneController::ScreenShot& shot = m_Controller->SceneController_GetScreenShot();
            PIG_Point read{width, height};
            if (format < 3)
            {
                EXPECT_GE(shot.m_CornerA.x, 0);
                EXPECT_GE(shot.m_CornerA.y, 0);
                EXPECT_LT(shot.m_CornerB.x, width);
                EXPECT_LT(shot.m_CornerB.y, height);
                read = PIG_Point{shot.m_CornerB.x - shot.m_CornerA.x + 1,
                                 shot.m_CornerB.y - shot.m_CornerA.y + 1};
            }
            // Set-up: the device's read of the request's rectangle at the screen's resolution.
            Picture(name + ".tga", read.x, read.y);
            m_Room->SceneScreenShotEvent.Event_Fire(1, capture, nullptr);
            ASSERT_TRUE(Convert([&] { return Switch(u"LoadingAnimSwitch") == 0; }));
            PIG_Bitmap32 converted;
            ASSERT_TRUE(PIG_Bitmap32::Bitmap_LoadFromFile(Name(m_Pictures / (name + ".jpg")), converted, 0,
                                                          uint32_t(-1), 0));
            EXPECT_EQ(Size(converted.Bitmap_GetSize()),
                      format < 3 ? std::string(saved) : std::to_string(width) + "x" + std::to_string(height));
            EXPECT_EQ(m_Menu->SnapShot_IsPictureShown(), 1);
            Step(0.5f);
            PIG_Rectangle frame{};
            ASSERT_EQ(Menu::Menu_GetNodeScreenRect(Find(u"SnapshotFrame"), frame), 1);
            EXPECT_GE(frame.left, area.left);
            EXPECT_GE(frame.top, area.top);
            EXPECT_LE(frame.right, area.right);
            EXPECT_LE(frame.bottom, area.bottom);
        }
}

TEST_F(SnapShotWorld, OddAndMissingFrameSizes)
{
    auto* sizes = m_Menu->FindNode<DAB_Vector3>(u"framesize");
    ASSERT_NE(sizes, nullptr);
    sizes->Vector3_SetValue(641.0, 481.9, 0.0, 0);
    ASSERT_NO_FATAL_FAILURE(Start());
    Open();
    EXPECT_EQ(Size(m_Menu->SnapShot_GetFrameSize()), "640x480");

    // Without rows: a frame of 0 by 0 inside a border of 32 by 48.
    sizes->Value_SetCount(0);
    Menu* bare = m_MenuScene->CreateMember<Menu>(MOS_StringTemp(u"bare"), nullptr, 1);
    bare->FindNode<DAB_Vector3>(u"framesize")->Value_SetCount(0);
    bare->SnapShot_Start();
    bare->SnapShot_SetScene(m_Room);
    ASSERT_EQ(bare->SnapShot_Open(0, 0), 1);
    Step(1.0f);
    EXPECT_EQ(Size(bare->SnapShot_GetFrameSize()), "0x0");
    auto* border =
        USI_Node_ScalableBitmap::DynamicCast(bare->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"SnapshotFrame")));
    EXPECT_FLOAT_EQ(border->Size.x, 32.0f);
    EXPECT_FLOAT_EQ(border->Size.y, 48.0f);
}

TEST_F(SnapShotWorld, ChoiceModesAndTheBackgroundEvent)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    m_Menu->SnapShot_SetChoiceMode(1);
    EXPECT_EQ(Choice(u"SnapBackgroundChoice")->GetChoiceIndex(), 1);
    EXPECT_EQ(Enabled(u"SnapBackgroundChoice"), 0);
    EXPECT_EQ(Enabled(u"SnapMenuChoice"), 1);
    EXPECT_EQ(Switch(u"SnapMenuOrBackgroundSwitch"), 1);
    m_Menu->SnapShot_SetChoiceMode(0);
    EXPECT_EQ(Choice(u"SnapMenuChoice")->GetChoiceIndex(), 0);
    EXPECT_EQ(Enabled(u"SnapMenuChoice"), 0);
    EXPECT_EQ(Enabled(u"SnapBackgroundChoice"), 1);
    EXPECT_EQ(Switch(u"SnapMenuOrBackgroundSwitch"), 0);

    // The background is left out only for the own-avatar view with the choice at 0.
    m_Events.background.clear();
    Choice(u"SnapBackgroundChoice")->SetChoiceIndex(0);
    m_Menu->SnapShot_SetScene(m_Scene); // applet type 1
    m_Menu->SnapShot_SetScene(m_Room);
    EXPECT_EQ(m_Events.background, (std::vector<int32_t>{0, 1}));
    m_Events.background.clear();
    m_Menu->SnapShot_SetScene(m_Scene);
    EXPECT_EQ(Notify(u"SnapBackgroundChoice", u"ChoiceToggled"), 0);
    Choice(u"SnapBackgroundChoice")->SetChoiceIndex(1);
    EXPECT_EQ(Notify(u"SnapBackgroundChoice", u"ChoiceToggled"), 0);
    EXPECT_EQ(m_Events.background, (std::vector<int32_t>{0, 0, 1}));
    // A null scene clears it and raises nothing.
    m_Events.background.clear();
    m_Menu->SnapShot_SetScene(nullptr);
    EXPECT_EQ(m_Menu->SnapShot_GetScene(), nullptr);
    EXPECT_EQ(Notify(u"SnapBackgroundChoice", u"ChoiceToggled"), 0);
    EXPECT_TRUE(m_Events.background.empty());
}

TEST_F(SnapShotWorld, NotificationsByTheirSender)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Open();
    EXPECT_EQ(Notify(u"SnapMenuChoice", u"ChoiceToggled"), 0);
    EXPECT_EQ(Notify(u"SnapshotCreateButton", u"ButtonPressed"), 1) << "only releases count";

    // Create without a picture: the request and the sound.
    EXPECT_EQ(Notify(u"SnapshotCreateButton"), 0);
    EXPECT_EQ(m_Controller->SceneController_GetScreenShot().m_Scene.Get(), m_Room);
    EXPECT_NE(N(m_Controller->SceneController_GetScreenShot().m_File.FileName_GetName()).find("tarvo-snapshot-"),
              std::string::npos);
    EXPECT_EQ(m_Events.sounds, std::vector<std::string>{"PhotoSoundEvent"});

    // Browse opens the pictures folder, the information button its address.
    EXPECT_EQ(Notify(u"SnapshotBrowseButton"), 0);
    EXPECT_EQ(Notify(u"DetailedInfoButton"), 0);
    ASSERT_EQ(m_Os->opened.size(), 2u);
    EXPECT_EQ(m_Os->opened[0], N(OS_GetInstance()->OS_GetDataStorageLocation(1).FileName_GetFullName()));
    EXPECT_EQ(m_Os->opened[1], "https://tarvo.example.org/help/snapshot");

    // A "Format" name without a known digit does nothing, handled; an unknown sender passes on.
    m_Options->FindNode<DAB_S32>(u"snapshotformat")->S32_SetValue(1, 0);
    USI_Node_Button* format = USI_Node_Button::DynamicCast(Find(u"Format2Button"));
    USI_NotificationEvent event;
    event.name = Text(u"ButtonReleased");
    event.source = format->FindNodeByName(MOS_StringTemp(u"ClickArea"));
    EXPECT_EQ(m_Menu->ProcessNotificationEvent(event), 1);
    auto* other = USI_Node_Window::DynamicCast(Find(u"FlashWindow"));
    event.source = other;
    EXPECT_EQ(m_Menu->ProcessNotificationEvent(event), 1);
    EXPECT_EQ(Format(), 1);

    // Hide.
    EXPECT_EQ(Notify(u"HideButton"), 0);
    EXPECT_TRUE(m_Menu->Menu_IsHidden() || m_Menu->SnapShot_IsShown() == 0);
    EXPECT_FLOAT_EQ(m_Menu->SnapShot_GetHideSeconds(), 0.2f);
}

// ---- capture ----

TEST_F(SnapShotWorld, TheScreenshotRequestFlagsAndCorners)
{
    const struct
    {
        int32_t ownAvatar;
        int32_t menuChoice;
        int32_t format;
        uint32_t flags;
    } cases[] = {
        {1, 0, 0, 270},  // the own-avatar view always with its windows
        {0, 1, 0, 270},  // a room with the windows asked for
        {0, 0, 0, 1292}, // a room without them
        {0, 0, 3, 1292}, // the whole view
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags + 10000 * c.format);
        m_Controller = std::make_unique<SGS_SceneController>();
        m_Menu->SnapShot_SetScene(c.ownAvatar ? m_Scene : m_Room);
        m_Options->FindNode<DAB_S32>(u"snapshotformat")->S32_SetValue(c.format, 0);
        Open();
        Choice(u"SnapMenuChoice")->SetChoiceIndex(c.menuChoice);
        m_Menu->SnapShot_RequestPicture(Name(m_Pictures / "shot.tga"));
        const SGS_SceneController::ScreenShot& shot = m_Controller->SceneController_GetScreenShot();
        EXPECT_EQ(shot.m_Flags & ~uint32_t(SGS_SceneController::SHOT_PENDING | SGS_SceneController::SHOT_CROP),
                  c.flags);
        PIG_Point centre;
        m_Menu->Menu_GetScreenPosition(centre, 0, 1);
        if (c.format == 3)
        {
            EXPECT_EQ(Size(shot.m_CornerA), "0x0");
            EXPECT_EQ(Size(shot.m_CornerB), "0x0");
        }
        else
        {
            EXPECT_EQ(Size(shot.m_CornerA), Size({centre.x - 320, centre.y - 240}));
            EXPECT_EQ(Size(shot.m_CornerB), Size({centre.x + 320, centre.y + 240}));
        }
    }
}

// With "-donottell" the captured file is kept; the terms are bits, never added.
TEST(SnapShotFlags, TheFlagWordOfEachCase)
{
    EXPECT_EQ(Menu::SnapShot_GetShotFlags(1, 0), 270u);
    EXPECT_EQ(Menu::SnapShot_GetShotFlags(0, 0), 1292u);
    EXPECT_EQ(Menu::SnapShot_GetShotFlags(1, 1), 1038u);
    EXPECT_EQ(Menu::SnapShot_GetShotFlags(0, 1), 1036u);
}

TEST_F(SnapShotWorld, CapturesOfOtherScenesAndFailedOnesLoadNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Open();
    const MOS_FileName shot = Picture("shot.tga", 64, 48);
    m_Menu->SnapShot_RequestPicture(shot);
    m_Scene->SceneScreenShotEvent.Event_Fire(1, shot, nullptr); // another scene: not connected
    m_Room->SceneScreenShotEvent.Event_Fire(0, shot, nullptr);  // failed: the handler goes
    m_Room->SceneScreenShotEvent.Event_Fire(1, shot, nullptr);
    Finish();
    EXPECT_EQ(m_Menu->SnapShot_IsPictureShown(), 0);
    EXPECT_EQ(Switch(u"LoadingAnimSwitch"), 0);
}

// ---- conversion and preview ----

TEST_F(SnapShotWorld, ALargeCaptureIsConvertedBoundedAndPreviewedInTheFrame)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Open();
    const MOS_FileName shot = Picture("tarvo-snapshot-1.tga", 3000, 2000);
    m_Menu->SnapShot_RequestPicture(shot);
    m_Room->SceneScreenShotEvent.Event_Fire(1, shot, nullptr);
    EXPECT_EQ(Switch(u"LoadingAnimSwitch"), 1);
    ASSERT_TRUE(Convert([&] { return Switch(u"LoadingAnimSwitch") == 0; }));
    const std::filesystem::path jpg = m_Pictures / "tarvo-snapshot-1.jpg";
    ASSERT_TRUE(std::filesystem::exists(jpg));
    EXPECT_EQ(PathOf(m_Menu->SnapShot_GetSnapshotFile()), jpg);
    PIG_Bitmap32 converted;
    ASSERT_TRUE(PIG_Bitmap32::Bitmap_LoadFromFile(Name(jpg), converted, 0, uint32_t(-1), 0));
    EXPECT_EQ(Size(converted.Bitmap_GetSize()), "1920x1280");
    uint8_t digest[16];
    ASSERT_EQ(SGS_ComputeFileDigest(Name(jpg), digest), 1);
    EXPECT_EQ(Hex(digest), Hex(m_Menu->SnapShot_GetDigest()));

    // The preview fits the 640 x 480 frame, which takes its even size.
    EXPECT_EQ(m_Menu->SnapShot_IsPictureShown(), 1);
    EXPECT_EQ(Size(USI_Node_Bitmap::DynamicCast(Find(u"SnapshotBitmap"))->SourceSize), "640x426");
    EXPECT_EQ(Size(m_Menu->SnapShot_GetFrameSize()), "640x426");
    EXPECT_EQ(Enabled(u"SnapshotClearButton"), 1);
    EXPECT_EQ(Switch(u"SnapshotCreateBitmapSwitch"), 1);

    // Create while a picture is shown clears it.
    m_Controller = std::make_unique<SGS_SceneController>();
    EXPECT_EQ(Notify(u"SnapshotCreateButton"), 0);
    EXPECT_EQ(m_Menu->SnapShot_IsPictureShown(), 0);
    EXPECT_EQ(Enabled(u"SnapshotClearButton"), 0);
    EXPECT_EQ(m_Controller->SceneController_GetScreenShot().m_Flags, 0u) << "no new request";
}

TEST_F(SnapShotWorld, OwnAvatarWithoutBackgroundKeepsAPngAndTheWholeViewTurnsSquare)
{
    ASSERT_NO_FATAL_FAILURE(Start(m_Scene));
    Open();
    m_Menu->SnapShot_SetBackgroundChoice(0);
    m_Menu->SnapShot_LoadPicture(Picture("avatar.tga", 200, 100));
    ASSERT_TRUE(Convert([&] { return Switch(u"LoadingAnimSwitch") == 0; }));
    EXPECT_EQ(PathOf(m_Menu->SnapShot_GetSnapshotFile()), m_Pictures / "avatar.png");

    m_Menu->SnapShot_SetScene(m_Room);
    m_Options->FindNode<DAB_S32>(u"snapshotformat")->S32_SetValue(3, 0);
    m_Menu->SnapShot_Reset();
    m_Menu->SnapShot_LoadPicture(Picture("whole.tga", 1600, 1000));
    EXPECT_EQ(Format(), 2);
    EXPECT_EQ(Size(m_Menu->SnapShot_GetFrameSize()), "480x480");
    ASSERT_TRUE(Convert([&] { return Switch(u"LoadingAnimSwitch") == 0; }));
    EXPECT_EQ(PathOf(m_Menu->SnapShot_GetSnapshotFile()), m_Pictures / "whole.jpg");
    EXPECT_EQ(Size(m_Menu->SnapShot_GetFrameSize()), "800x500");
}

// The picture modifier is shared: another job's end must not be taken for the snapshot's.
TEST_F(SnapShotWorld, AnotherJobsEndIsNotTakenForTheSnapshots)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Open();
    const MOS_FileName other = Picture("other.png", 30, 30, {0, 0, 255, 255});
    m_Menu->SnapShot_LoadPicture(Picture("mine.tga", 320, 240));
    m_Modifier->PictureModifier_Run(new SlowSequence(nullptr, other), 1, 1);
    ASSERT_TRUE(Convert([&] { return Switch(u"LoadingAnimSwitch") == 0; }));
    EXPECT_EQ(PathOf(m_Menu->SnapShot_GetSnapshotFile()), m_Pictures / "mine.jpg");
    EXPECT_EQ(Size(USI_Node_Bitmap::DynamicCast(Find(u"SnapshotBitmap"))->SourceSize), "320x240");
}

TEST_F(SnapShotWorld, PicturesThatCannotBeReadEndWithTheAnimationOff)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Open();
    std::ofstream(m_Pictures / "empty.png", std::ios::binary).close();
    std::ofstream(m_Pictures / "text.png", std::ios::binary) << "this is no picture";
    // A PNG header that declares 50,000 x 50,000 pixels.
    std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\xc3\x50\0\0\xc3\x50\x08\x06\0\0\0", 29);
    header += std::string(4, '\0');
    std::ofstream(m_Pictures / "huge.png", std::ios::binary) << header;
    for (const char* name : {"missing.tga", "empty.png", "text.png", "huge.png", ""})
    {
        SCOPED_TRACE(name);
        m_Menu->SnapShot_LoadPicture(Name(m_Pictures / name));
        ASSERT_TRUE(Convert([&] { return Switch(u"LoadingAnimSwitch") == 0; }));
        EXPECT_EQ(m_Menu->SnapShot_IsPictureShown(), 0);
    }
    // Room ids at the ends of the range: no upload window opens without a picture.
    for (int32_t id : {-1, 2147483647})
    {
        ASSERT_NO_FATAL_FAILURE(RoomNode(id, 1));
        m_Menu->SnapShot_LoadPicture(Name(m_Pictures / "text.png"));
        Finish();
        EXPECT_EQ(m_Menu->SnapShot_GetRoomId(), id);
        EXPECT_EQ(Notify(u"SnapshotClearButton"), 0);
        EXPECT_EQ(m_Menu->SnapShot_GetUploadWindow(), nullptr);
        Factory()->Factory_DeleteNode(&m_RoomNode, 1, 1);
        m_Room->Scene_SetRoomController(nullptr);
    }
    EXPECT_TRUE(Uploads().empty());
}

// ---- the upload window and the uploads ----

class SnapShotUploads : public SnapShotWorld
{
protected:
    // A shown picture of the room scene.
    void Shown(int32_t sceneId = 12, int32_t own = 0)
    {
        if (!m_RoomNode) { ASSERT_NO_FATAL_FAILURE(RoomNode(sceneId, own)); }
        ASSERT_TRUE(Capture(Picture("tarvo-snapshot-2.tga", 120, 90)));
        ASSERT_EQ(m_Menu->SnapShot_IsPictureShown(), 1);
    }
    SGS_ImageUpload* OpenUpload()
    {
        EXPECT_EQ(Notify(u"SnapshotClearButton"), 0);
        SGS_ImageUpload* window = m_Menu->SnapShot_GetUploadWindow();
        EXPECT_NE(window, nullptr);
        return window;
    }
    static std::string Listed(SGS_ImageUpload* window)
    {
        std::string out;
        for (const auto& option : window->ImageUpload_GetObserver().GetOptions())
            if (option.enabled) out += (out.empty() ? "" : ",") + N(option.key);
        return out;
    }
    static std::string Preselected(SGS_ImageUpload* window)
    {
        return N(window->ImageUpload_GetObserver().GetSelectedKey());
    }
};

TEST_F(SnapShotUploads, TheListedTargetsAndThePreselection)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Open();
    SGD_User* user = m_Presence->Presence_GetUser();
    user->m_ImageURL = Text(u"me.jpg");
    ASSERT_NO_FATAL_FAILURE(Shown(12, 0));
    SGS_ImageUpload* window = OpenUpload();
    EXPECT_EQ(Listed(window), "gallery,user");
    EXPECT_EQ(Preselected(window), "gallery");

    // The own room: "room" is listed, and preselected while the room has no image.
    Factory()->Factory_DeleteNode(&m_RoomNode, 1, 1);
    ASSERT_NO_FATAL_FAILURE(RoomNode(12, 1));
    m_Menu->SnapShot_LoadPicture(Name(m_Pictures / "tarvo-snapshot-2.tga"));
    ASSERT_TRUE(Convert([&] { return m_Menu->SnapShot_IsPictureShown() == 1; }));
    auto* rooms = m_Presence->Presence_GetRoomList();
    ASSERT_NE(rooms, nullptr);
    rooms->RoomList_UpdateRoom(12, 1, 7, Text(u"ann"), Text(u"home"), Text(), Text(), Text(), 1, 10, Text(), 0, 0, 0,
                               0, 0, 0, 0, Text());
    ASSERT_NE(rooms->RoomList_FindRoom(12), nullptr);
    window = OpenUpload();
    EXPECT_EQ(Listed(window), "gallery,room,user");
    EXPECT_EQ(Preselected(window), "room");

    // A user without picture: "user"; a last target wins over both.
    user->m_ImageURL = Text();
    window = OpenUpload();
    EXPECT_EQ(Preselected(window), "user");
    m_Menu->SnapShot_SetUploadTarget(Text(u"gallery"));
    m_Menu->SnapShot_SetUploadTarget(Text());
    window = OpenUpload();
    EXPECT_EQ(Preselected(window), "gallery");

    // "avatar" needs the user's value 1 and the own-avatar applet owning the scene.
    user->m_Afid = 1;
    TST_GetTutorialApplets().ownAvatarOwnsScene = [this](SGS_Scene* scene) { return scene == m_Room ? 1 : 0; };
    window = OpenUpload();
    EXPECT_EQ(Listed(window), "gallery,room,user,avatar");
    user->m_Afid = 0;
    window = OpenUpload();
    EXPECT_EQ(Listed(window), "gallery,room,user");

    // Cancel closes the window.
    window->CancelSelected.Event_Fire();
    EXPECT_EQ(m_Menu->SnapShot_GetUploadWindow(), nullptr);
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(SnapShotUploads, EachTargetUploadsItsTypeAndId)
{
    const struct
    {
        const char16_t* target;
        int32_t sceneId;
        const char* upload; // empty: nothing
    } cases[] = {
        {u"user", 12, "https://127.0.0.1:9/upload/user type=1 assocID=7"},
        {u"room", 12, "https://127.0.0.1:9/upload/scene type=2 assocID=12"},
        {u"room", 0, ""},
        {u"gallery", 12, "https://127.0.0.1:9/upload/misc type=0 assocID=12"},
        {u"avatar", 12, "https://127.0.0.1:9/upload/avatar type=3 assocID=7"},
        {u"other", 12, ""},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.target) + " " + std::to_string(c.sceneId));
        Open();
        if (m_RoomNode) Factory()->Factory_DeleteNode(&m_RoomNode, 1, 1);
        ASSERT_NO_FATAL_FAILURE(RoomNode(c.sceneId, 1));
        ASSERT_NO_FATAL_FAILURE(Shown());
        const size_t before = Uploads().size();
        SGS_ImageUpload* window = OpenUpload();
        window->UploadSelected.Event_Fire(Text(c.target));
        const std::vector<std::string> uploads = Uploads();
        if (*c.upload)
        {
            ASSERT_EQ(uploads.size(), before + 1);
            EXPECT_EQ(uploads.back(), c.upload);
        }
        else
            EXPECT_EQ(uploads.size(), before);
        EXPECT_EQ(m_Menu->SnapShot_GetUploadWindow(), nullptr);
        EXPECT_EQ(m_Menu->SnapShot_IsPictureShown(), 0);
        EXPECT_EQ(N(m_Menu->SnapShot_GetUploadTarget()), Narrow(c.target));
        EXPECT_FLOAT_EQ(m_Menu->SnapShot_GetHideSeconds(), 0.2f);
    }
}

TEST_F(SnapShotUploads, TheWallAndAPictureChangedOnDisk)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Open();
    ASSERT_NO_FATAL_FAILURE(Shown(12, 1));
    m_Menu->SnapShot_SetUploadTarget(Text(u"user"));
    OpenUpload()->UploadToWallSelected.Event_Fire(Text(u"look at this"));
    ASSERT_EQ(Uploads().size(), 1u);
    EXPECT_EQ(Uploads()[0], "https://127.0.0.1:9/upload/misc type=0 assocID=12 pubFlag=1 pubText=look at this");
    EXPECT_EQ(N(m_Menu->SnapShot_GetUploadTarget()), "gallery");

    // The converted file changed after the digest: nothing goes.
    Open();
    ASSERT_NO_FATAL_FAILURE(Shown());
    std::ofstream(PathOf(m_Menu->SnapShot_GetSnapshotFile()), std::ios::binary | std::ios::app) << "x";
    OpenUpload()->UploadSelected.Event_Fire(Text(u"gallery"));
    Open();
    ASSERT_NO_FATAL_FAILURE(Shown());
    std::filesystem::remove(PathOf(m_Menu->SnapShot_GetSnapshotFile()));
    OpenUpload()->UploadToWallSelected.Event_Fire(Text(u"gone"));
    EXPECT_EQ(Uploads().size(), 1u);

    // The last target survives hiding and opening again.
    m_Menu->SnapShot_Hide(0.2f, 0.0f);
    Step(1.0f);
    Open();
    EXPECT_EQ(N(m_Menu->SnapShot_GetUploadTarget()), "gallery");
}

// ---- the digest ----

TEST(SnapShotDigest, WholeFilesAndFilesThatCannotBeRead)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarvo_snapshot_digest";
    std::filesystem::create_directories(dir);
    const struct
    {
        std::string content;
        const char* md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.content);
        const std::filesystem::path file = dir / ("f" + std::to_string(n++) + ".jpg");
        std::ofstream(file, std::ios::binary) << c.content;
        uint8_t digest[16] = {};
        ASSERT_EQ(SGS_ComputeFileDigest(Name(file), digest), 1);
        EXPECT_EQ(Hex(digest), c.md5);
    }
    uint8_t digest[16] = {};
    EXPECT_EQ(SGS_ComputeFileDigest(Name(dir / "missing.jpg"), digest), 0);
    EXPECT_EQ(SGS_ComputeFileDigest(Name(dir), digest), 0);
    std::filesystem::remove_all(dir);
}
} // namespace snap_shot_test
