// The start scene from the packed database, drawn through the scene controller's heart-beat on the
// real application window and render device: the root applet's scene shows the sky ahead, and its
// render pass prepares the lights, draws its members in list order and renders the frame.
#include "applets/sgx_applet_controller.h"
#include "applets/root/sgx_tarvo.h"
#include "applets/service/sgx_applet_placement.h"
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/sgb_factory.h"
#include "data/dab_database.h"
#include "base/mos_date_time.h"
#include "data/dab_factory.h"
#include "picture/pig_bitmap.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_window.h"
#include "render/dre_device.h"
#include "render/material/dob_screen.h"
#include "render/render_drawing.h"
#include "render/scene/ren_renderer_winos.h"
#include "render/scene/ren_scene.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_switches.h"
#include "scene/start_scene_world.h"
#include "support/narrow.h"
#include "support/scene_host_stand_ins.h"
#include "support/web_pages_stand_in.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"
#include "window/vis_app_window_winos.h"
#include "window/vis_render_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace desk = port::desktop;
} // namespace

// Checks run from wiring to pixels. The applet and the controller must agree on one scene, the sky
// must attach, the ticks must render it, and only then is the captured frame compared with the
// source picture. The ASSERTs guard pointers that later lines dereference.
TEST_F(StartSceneTest, RootSceneShowsTheSkyAheadThroughTheHeartBeat)
{
    // The tests here that start these by hand use the same order: renderer, scene controller,
    // applet controller. The scene is looked up by name only after the third, because it belongs
    // to the root applet.
    m_Glue->Renderer_Start();
    m_Controller->SceneController_Start();
    m_Applets->AppletController_Start();

    // The root applet "tarvo-0" owns the scene of its name, which has its viewport; the sky here is
    // the test's, the program's own backdrop being the background applet's window.
    SGX_Tarvo* root = m_Applets->AppletController_GetTarvoApplet();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Node_GetName(), DAB_Text(u"tarvo-0"));
    SGS_Scene* scene = m_Controller->SceneController_FindScene(u"tarvo-0");
    ASSERT_EQ(scene, root->Applet_GetScene());
    EXPECT_EQ(scene->Scene_GetAppletType(), 0);
    ASSERT_NE(scene->Scene_GetViewport(), nullptr);
    ASSERT_NE(scene->Scene_GetRenderScene(), nullptr);
    // The render scene has to begin without a sky, otherwise finding one after Scene_SetSkyBox
    // would prove nothing.
    EXPECT_FALSE(scene->Scene_GetRenderScene()->m_SkyBox);
    // The path is a base name. The face picture loaded for comparison further down is the same
    // name with a suffix before the extension, start_sky_fr.png.
    scene->Scene_SetSkyBox(MOS_FileName(MOS_StringT<24, 1>(u"gui\\default\\background\\start_sky.png")));
    ASSERT_TRUE(scene->Scene_GetRenderScene()->m_SkyBox);
    // The two counts are added, so an entry in either list is enough; only a scene with both lists
    // empty fails.
    EXPECT_GT(scene->Scene_GetIllumination().Illumination_GetList(0, 1).ListDLL_GetCount() +
                  scene->Scene_GetIllumination().Illumination_GetList(0, 2).ListDLL_GetCount(),
              0);

    // Tick times are beat / 30 seconds, so the six ticks run from 0 to 5/30, about 0.17 s. How
    // many of them render is left open; the count only has to rise above zero.
    for (int beat = 0; beat < 6; ++beat) m_HeartBeat.HeartBeat_Tick(beat / 30.0f);
    EXPECT_GT(scene->Scene_GetRenderCount(), 0u);
    EXPECT_GT(m_Flag4, 0);

    PIG_Bitmap32 shot;
    // The file name is empty and both corners are (0, 0), so the frame comes back only through the
    // bitmap, and the size checks expect the whole kWidth by kHeight buffer.
    ASSERT_EQ(
        DRE_Device::GetStaticDevice()->Device_CaptureBitmap(MOS_FileName(), {0, 0}, {0, 0}, 0, 0, &shot), 1);
    ASSERT_EQ(shot.Bitmap_GetWidth(), kWidth);
    ASSERT_EQ(shot.Bitmap_GetHeight(), kHeight);

    // Ahead at heading 0 lies the "_fr" face: the centre shows the middle of that picture.
    PIG_Bitmap32 front;
    ASSERT_EQ(PIG_Bitmap32::Bitmap_LoadFromFile(MOS_FileName(u"gui\\default\\background\\start_sky_fr.png"),
                                                front, 0, 1u << 20, 0),
              1);
    const PIG_Color::BGRA_U8 middle =
        front.Bitmap_At(front.Bitmap_GetWidth() / 2, front.Bitmap_GetHeight() / 2);
    // Both middles come from integer halving, so in an even-sized image they are the pixel just
    // right of and below the exact centre. The tolerance of 6 levels per channel allows small
    // differences between the drawn and the stored colour.
    const std::array<int, 3> centre = Rgb(shot, kWidth / 2, kHeight / 2);
    EXPECT_NEAR(centre[0], middle.r, 6);
    EXPECT_NEAR(centre[1], middle.g, 6);
    EXPECT_NEAR(centre[2], middle.b, 6);

    // Deleting the applet takes its scene and viewport with it.
    m_Applets->AppletController_End();
    // From here on root and scene may point at deleted objects, so the checks ask the two
    // controllers again instead of using the old pointers.
    EXPECT_EQ(m_Applets->AppletController_GetNumOfApplets(), 0);
    EXPECT_EQ(m_Controller->SceneController_FindScene(u"tarvo-0"), nullptr);
}

// Two scenes are compared under the same open panels: the root applet's, which must not move, and
// that of a chat applet once it is placed. The root scene is also read before any applet is
// placed, which separates the effect of placement from the effect of the panels alone.
TEST_F(StartSceneTest, TheCurrentAppletsSceneMakesRoomForOpenLargePanels)
{
    // The main menu loads its layout through the UI device.
    std::unique_ptr<USI_Device> ui;
    // An existing device is reused. Otherwise this test owns one, and the unique_ptr destroys it
    // at the end of the scope, after the explicit collections at the bottom.
    if (!USI_Device::GetInstance()) ui = std::make_unique<USI_Device>();
    m_Glue->Renderer_Start();
    m_Controller->SceneController_Start();
    m_Applets->AppletController_Start();
    SGX_Tarvo* root = m_Applets->AppletController_GetTarvoApplet();
    SGS_Scene* scene = m_Controller->SceneController_FindScene(u"tarvo-0");
    ASSERT_TRUE(root && scene);
    TST_WebPages pages;
    // The panels report a width of kWidth. Half of that, measured against a canvas kWidth wide, is
    // the 0.5 expected of the placed scene below.
    pages.openPanelWidth = [] { return float(kWidth); };
    // The counter lives outside the loops so that the second one goes on from 10 to 19 and the
    // heart-beat's time never steps back.
    int beat = 0;
    for (; beat < 10; ++beat) m_HeartBeat.HeartBeat_Tick(beat / 30.0f);
    EXPECT_FLOAT_EQ(scene->Scene_GetScreenOffset().x, 0.0f) << "no placed applet, no offset";
    // The placed applet's scene moves by half the panels' width, in canvas units; the others stay.
    SGX_Applet* chat = m_Applets->AppletController_AppletCreate(u"SGX_PresenceChat", u"5");
    ASSERT_NE(chat, nullptr);
    chat->Applet_Start(nullptr);
    SGS_Scene* placed = chat->Applet_GetScene();
    ASSERT_NE(placed, nullptr);
    // The placement lays applets beside the main menu, which the login completion makes.
    root->OnLoginCompletedPRCImplementation(EVS_RecordT<>{});
    ASSERT_NE(root->Tarvo_GetMainMenu(), nullptr);
    // Order matters here: the main menu has to exist before the chat becomes the current applet,
    // and the placement is asked for only after that call.
    root->Tarvo_ApplyCurrentApplet(chat, 1);
    ASSERT_NE(root->Tarvo_GetAppletPlacement(), nullptr);
    EXPECT_EQ(root->Tarvo_GetAppletPlacement()->AppletPlacement_IsPlaced(chat), 1);
    for (; beat < 20; ++beat) m_HeartBeat.HeartBeat_Tick(beat / 30.0f);
    EXPECT_NEAR(placed->Scene_GetScreenOffset().x, 0.5f, 1e-4f);
    EXPECT_NEAR(placed->Scene_GetScreenOffset().y, 0.0f, 1e-4f);
    // The root scene is not the placed one, so with the same panels open its offset must still be
    // zero.
    EXPECT_FLOAT_EQ(scene->Scene_GetScreenOffset().x, 0.0f);
    m_Applets->AppletController_End();
    // The device is collected on both sides of DeleteLoadedFiles, once with the files still loaded
    // and once with them gone. The instance is fetched and tested each time, so the clean-up also
    // works when there is no device.
    if (USI_Device* device = USI_Device::GetInstance()) device->GarbageCollect();
    USI_File::DeleteLoadedFiles();
    if (USI_Device* device = USI_Device::GetInstance()) device->GarbageCollect();
}

namespace
{
// A member of the Render list that notes its render hook and whether the scene's lights were prepared.
class RenderProbeMember : public SGS_Member
{
public:
    // The scene and the log are borrowed and must outlive the member. The test in turn takes each
    // probe off the scene's render list before destroying it.
    RenderProbeMember(const char* name, SGS_Scene* scene, std::vector<std::string>* log)
        : m_Name(name), m_Scene(scene), m_Log(log)
    {
    }
    void Member_Render() override
    {
        // The test raises STATE_SHADOW before every render, so a clear bit here means that the
        // pass prepared the lights before it reached this member. Probe "A" then logs "A lit",
        // otherwise "A unlit".
        const bool prepared =
            !(m_Scene->Scene_GetIllumination().m_State & DOB_Illumination::STATE_SHADOW);
        m_Log->push_back(m_Name + (prepared ? " lit" : " unlit"));
    }
    std::string m_Name;
    SGS_Scene* m_Scene;
    std::vector<std::string>* m_Log;
};
} // namespace

TEST_F(StartSceneTest, SceneRenderPreparesLightsThenDrawsItsMembersThenTheFrame)
{
    m_Glue->Renderer_Start();
    m_Controller->SceneController_Start();
    m_Applets->AppletController_Start();
    // These beats give the scene its regular ticks before the probes join the list. Afterwards
    // Scene_Render is called directly, so each table row is exactly one call.
    for (int beat = 0; beat < 3; ++beat) m_HeartBeat.HeartBeat_Tick(beat / 30.0f);
    SGS_Scene* scene = m_Controller->SceneController_FindScene(u"tarvo-0");
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->Scene_HasCamera(), 1);
    REN_Scene* target = scene->Scene_GetRenderScene();
    ASSERT_NE(target, nullptr);

    std::vector<std::string> log;
    auto a = std::make_unique<RenderProbeMember>("A", scene, &log);
    auto b = std::make_unique<RenderProbeMember>("B", scene, &log);
    // The probes are created A then B but listed B then A. The expected "B lit", "A lit" can
    // therefore come only from list order, not from names or creation order.
    scene->Scene_SetRendered(b.get(), 1);
    scene->Scene_SetRendered(a.get(), 1);
    // The rows cover every pairing of the active state with the force argument. Either one is
    // enough to draw; only {0, 0} leaves the log empty.
    const struct
    {
        int32_t active;
        int32_t force;
        bool drawn;
    } cases[] = {{1, 0, true}, {0, 0, false}, {0, 1, true}, {1, 1, true}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.active) + " " + std::to_string(k.force));
        scene->Scene_SetActive(k.active);
        log.clear();
        // The bit is raised again for each row because a row that draws clears it. Without this, a
        // later row would log "lit" even if the preparation had been skipped.
        scene->Scene_GetIllumination().m_State |= DOB_Illumination::STATE_SHADOW;
        const uint32_t renders = scene->Scene_GetRenderCount();
        const int32_t frames = target->Scene_GetChangeCount();
        scene->Scene_Render(k.force);
        // The render count rises in the undrawn row too, so it counts calls and not pictures. The
        // target's change count is the one that tells whether a frame was drawn. Both are compared
        // with values taken just before the call, since the earlier beats have already moved them.
        EXPECT_EQ(scene->Scene_GetRenderCount(), renders + 1);
        EXPECT_EQ(log, k.drawn ? (std::vector<std::string>{"B lit", "A lit"}) : std::vector<std::string>{});
        EXPECT_EQ(target->Scene_GetChangeCount(), frames + (k.drawn ? 1 : 0));
    }
    // The probes leave the list while the scene still exists. AppletController_End then deletes
    // the scene, and the unique_ptrs free the probes last, so the list never holds a dead member.
    scene->Scene_SetRendered(a.get(), 0);
    scene->Scene_SetRendered(b.get(), 0);
    m_Applets->AppletController_End();
}

namespace
{
// The start scene with a temporary picture folder and a fixed clock.
class ShotOs : public SceneQuietOs
{
public:
    void OS_GetCurrentDateTime(MOS_DateTime& out) override
    {
        // std::tm counts years from 1900 and months from 0, so tm_mon = 2 is March and the clock
        // stands at 2024-03-05 07:08:09. The 10 passed at the end is the milliseconds, which
        // appear as "0010" in the snapshot names.
        std::tm tm{};
        tm.tm_year = 2024 - 1900;
        tm.tm_mon = 2;
        tm.tm_mday = 5;
        tm.tm_hour = 7;
        tm.tm_min = 8;
        tm.tm_sec = 9;
        out.DateTime_SetFromTm(tm, 10);
    }
};

// Records each report of SceneScreenShotEvent, and moves the picture's pixels out.
class ShotReceiver : public RTTI_Node
{
public:
    struct Report
    {
        // The tests expect 0 or 1, so -1 shows that no status was ever stored.
        int32_t status = -1;
        std::string file;
        bool fileExisted = false;
        bool picture = false;
        PIG_Bitmap32 pixels;
    };
    void On(const EVS_RecordT<int32_t, MOS_FileName, PIG_Bitmap32*>& record)
    {
        Report report;
        report.status = record.Arg<0>();
        report.file = Narrow(record.Arg<1>().FileName_GetFullName());
        // Whether the file exists has to be asked during the event, because a request with flag
        // 0x100 removes the file once the event is over. An empty name counts as no file.
        report.fileExisted = !report.file.empty() && std::filesystem::exists(HostPath(report.file));
        if (PIG_Bitmap32* picture = record.Arg<2>())
        {
            report.picture = true;
            // The swap leaves the sender's bitmap in the default state and keeps the pixels in the
            // report, so they stay readable after the event without a copy.
            std::swap(report.pixels, *picture);
        }
        reports.push_back(std::move(report));
    }
    // Backslashes become slashes, and everything from the last slash on is lower-cased, so
    // "/tmp/Pictures\Same.PNG" becomes "/tmp/Pictures/same.png". Folder names keep their case; a
    // name without a slash is lower-cased whole.
    static std::string HostPath(const std::string& name)
    {
        // Files are written with lower-case names.
        std::string path = name;
        for (char& c : path)
            if (c == '\\') c = '/';
        const size_t slash = path.rfind('/');
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char above 127 can have.
        for (size_t i = slash == std::string::npos ? 0 : slash; i < path.size(); ++i)
            path[i] = char(std::tolower(static_cast<unsigned char>(path[i])));
        return path;
    }
    std::vector<Report> reports;
    EVS_HandlerTemplate<ShotReceiver> handler;
};

// Sends the picture folder into a temporary home: SetUp writes a user-dirs.dirs file there and
// points XDG_CONFIG_HOME at it before the base fixture starts. TearDown puts the variable back and
// removes the folder. Shots are requested through the controller, and their results arrive in
// m_Receiver and m_Fired.
class ScreenShotTest : public StartSceneTest
{
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps test processes that run at the same time out of
        // each other's files.
        m_Home = std::filesystem::temp_directory_path() / ("tarvo_shots_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Home / "config");
        std::filesystem::create_directories(m_Home / "Pictures" / "Tarvoland");
        // The stream is a temporary, so it is flushed and closed at the end of this statement, and
        // the file is complete before anything reads it.
        std::ofstream(m_Home / "config" / "user-dirs.dirs")
            << "XDG_PICTURES_DIR=\"" << (m_Home / "Pictures").string() << "\"\n";
        // The value is copied at once because the pointer from getenv need not survive the setenv
        // below. The separate flag tells a variable that was unset from one that was set to an
        // empty string.
        const char* config = std::getenv("XDG_CONFIG_HOME");
        if (config) m_SavedConfig = config;
        m_HadConfig = config != nullptr;
        ::setenv("XDG_CONFIG_HOME", (m_Home / "config").c_str(), 1);
        // The base SetUp runs only after the variable is changed, so whatever it starts already
        // sees the temporary picture folder.
        StartSceneTest::SetUp();
        m_Glue->Renderer_Start();
        m_Controller->SceneController_Start();
        m_Applets->AppletController_Start();
        m_Scene = m_Controller->SceneController_FindScene(u"tarvo-0");
        ASSERT_NE(m_Scene, nullptr);
        // Something to draw: the start sky's faces.
        m_Scene->Scene_SetSkyBox(MOS_FileName(MOS_StringT<24, 1>(u"gui\\default\\background\\start_sky.png")));
        EVS_Connect(m_Scene->SceneScreenShotEvent, m_Scene, &m_Receiver, m_Receiver.handler, &ShotReceiver::On);
        // The log is built only now because the scene's set-up comes first. It writes to m_Fired,
        // which is declared before it and therefore outlives it.
        m_SceneEvents.emplace(&m_Fired, TST_SceneEventsLog::NAMED_EVENTS);
        Beats(3);
    }
    void TearDown() override
    {
        // The applets end before the base fixture is torn down, and m_Scene is invalid from this
        // line on. The environment is restored after both.
        m_Applets->AppletController_End();
        StartSceneTest::TearDown();
        if (m_HadConfig)
            ::setenv("XDG_CONFIG_HOME", m_SavedConfig.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        // With an error code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_Home, ignored);
    }
    // The fixed clock of ShotOs is what makes the snapshot file names predictable.
    SceneQuietOs* MakeOs() override { return new ShotOs(); }
    void Beats(int count)
    {
        // m_Beat is kept between calls and raised before use, so time only moves forward: Beats(3)
        // in SetUp ticks at 1/30, 2/30 and 3/30, and the next call starts at 4/30.
        for (int i = 0; i < count; ++i) m_HeartBeat.HeartBeat_Tick(float(++m_Beat) / 30.0f);
    }
    MOS_FileName Folder(const std::string& name) const
    {
        // The case of the name is kept in the request, although the file itself is written in
        // lower case.
        return MOS_FileName(MOS_StringT<24, 1>((m_Home / "Pictures" / "Tarvoland" / name).u16string().c_str()));
    }
    bool Exists(const std::string& name) const
    {
        // The lookup takes the name as given, so on a case-sensitive file system callers must pass
        // the lower-case spelling.
        return std::filesystem::exists(m_Home / "Pictures" / "Tarvoland" / name);
    }
    // Requests a shot and beats until it is taken.
    void Shoot(const MOS_FileName& file, uint32_t flags, PIG_Point a, PIG_Point b, const char16_t* camera = u"")
    {
        m_Controller->SceneController_ScreenShotRequest(m_Scene, file, flags, a, b, MOS_StringT<24, 1>(camera));
        // Bit 0x1 stays set while a request waits. The limit of ten beats makes a shot that is
        // never taken fail the expectation below instead of looping for ever.
        for (int i = 0; i < 10 && (m_Controller->SceneController_GetScreenShot().m_Flags & 0x1); ++i) Beats(1);
        EXPECT_EQ(m_Controller->SceneController_GetScreenShot().m_Flags & 0x1, 0u);
    }

    std::filesystem::path m_Home;
    std::string m_SavedConfig;
    bool m_HadConfig = false;
    // Not owned: the scene goes when the applets end in TearDown.
    SGS_Scene* m_Scene = nullptr;
    ShotReceiver m_Receiver;
    std::vector<std::string> m_Fired;
    std::optional<TST_SceneEventsLog> m_SceneEvents;
    int m_Beat = 0;
};
} // namespace

// Each row empties the folder, takes one shot and compares three results: the report of the
// screen-shot event, the files left on disk and the file announced as saved.
TEST_F(ScreenShotTest, TheFlagsDecideRectanglePictureFilesAndTheirConversion)
{
    const struct
    {
        const char* what;
        const char* file;
        // Read from the rows: 0x10 and 0x20 both hand over a picture, but 0x10 writes no file;
        // 0x80 leaves a PNG; 0x100 drops the requested file after the event, unless 0x80 is also
        // set and that file is itself the PNG.
        uint32_t flags;
        // Both corners belong to the rectangle: (10, 20) to (49, 59) is 49 - 10 + 1 = 40 wide and
        // 59 - 20 + 1 = 40 high. Two corners at (0, 0) stand for the whole buffer, not for one
        // pixel.
        PIG_Point a, b;
        int32_t status;
        PIG_Point size; // of the picture; (0, 0) for none
        std::vector<std::string> after; // files in the folder after the shot
        // The announced name keeps the case of the request, so "same.PNG" is announced while the
        // folder lists "same.png".
        const char* announced;          // the FileSaveSuccess file, or null
    } cases[] = {
        {"whole buffer cropped", "whole.tga", 0x20, {0, 0}, {0, 0}, 1, {kWidth, kHeight}, {"whole.tga"}, nullptr},
        {"a rectangle", "rect.tga", 0x20, {10, 20}, {49, 59}, 1, {40, 40}, {"rect.tga"}, nullptr},
        {"corner A right of B", "bad.tga", 0x20, {50, 10}, {20, 40}, 0, {0, 0}, {}, nullptr},
        {"picture only", "none.tga", 0x10 | 0x100, {0, 0}, {0, 0}, 1, {kWidth, kHeight}, {}, nullptr},
        {"no picture", "plain.tga", 0x0, {0, 0}, {0, 0}, 1, {0, 0}, {"plain.tga"}, nullptr},
        {"png copy", "copy.tga", 0x80, {0, 0}, {0, 0}, 1, {0, 0}, {"copy.png", "copy.tga"}, "copy.png"},
        {"png already", "same.PNG", 0x80, {0, 0}, {0, 0}, 1, {0, 0}, {"same.png"}, "same.PNG"},
        {"png copy, tga dropped", "drop.tga", 0x80 | 0x100, {0, 0}, {0, 0}, 1, {0, 0}, {"drop.png"}, "drop.png"},
        {"png kept though asked to drop", "keep.png", 0x80 | 0x100, {0, 0}, {0, 0}, 1, {0, 0}, {"keep.png"},
         "keep.png"},
        {"dropped after the event", "gone.tga", 0x100, {0, 0}, {0, 0}, 1, {0, 0}, {}, nullptr},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        for (const auto& entry : std::filesystem::directory_iterator(m_Home / "Pictures" / "Tarvoland"))
            std::filesystem::remove(entry.path());
        m_Receiver.reports.clear();
        m_Fired.clear();
        const MOS_FileName file = Folder(k.file);
        Shoot(file, k.flags, k.a, k.b);
        ASSERT_EQ(m_Receiver.reports.size(), 1u);
        const ShotReceiver::Report& report = m_Receiver.reports[0];
        EXPECT_EQ(report.status, k.status);
        EXPECT_EQ(report.file, Narrow(file.FileName_GetFullName()));
        // The mask 0x30 covers both picture flags. The failing rectangle row still reports a
        // picture, which is why the size is checked only when the status is 1.
        EXPECT_EQ(report.picture, (k.flags & 0x30) != 0);
        if (k.status && (k.flags & 0x30))
        {
            EXPECT_EQ(report.pixels.Bitmap_GetWidth(), k.size.x);
            EXPECT_EQ(report.pixels.Bitmap_GetHeight(), k.size.y);
        }
        // The row "gone.tga" depends on this check: its file must be there during the event and
        // missing from the folder listing afterwards.
        if (k.status && !(k.flags & 0x10))
        {
            EXPECT_TRUE(report.fileExisted) << "the file exists during the event";
        }
        std::vector<std::string> after;
        for (const auto& entry : std::filesystem::directory_iterator(m_Home / "Pictures" / "Tarvoland"))
            after.push_back(entry.path().filename().string());
        // A directory iterator gives no fixed order, so the names are sorted, and the table lists
        // them sorted too: "copy.png" before "copy.tga".
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, k.after);
        if (k.announced)
            EXPECT_EQ(m_Fired, std::vector<std::string>{"FileSaveSuccess " + Narrow(Folder(k.announced).FileName_GetFullName())});
        else
            EXPECT_TRUE(m_Fired.empty());
    }
}

TEST_F(ScreenShotTest, FlippedRowsNamedCameraUnwrittenFileAndTheDefaultName)
{
    // 0x200 flips the captured rows.
    Shoot(MOS_FileName(), 0x10, {0, 0}, {kWidth - 1, kHeight - 1});
    Shoot(MOS_FileName(), 0x10 | 0x200, {0, 0}, {kWidth - 1, kHeight - 1});
    ASSERT_EQ(m_Receiver.reports.size(), 2u);
    // These references point into the reports vector, so it must not be cleared or grown while
    // they are in use; the next clear comes after the row comparison.
    const PIG_Bitmap32& plain = m_Receiver.reports[0].pixels;
    const PIG_Bitmap32& flipped = m_Receiver.reports[1].pixels;
    ASSERT_EQ(plain.Bitmap_GetHeight(), kHeight);
    ASSERT_EQ(flipped.Bitmap_GetHeight(), kHeight);
    // Row y of the plain shot must equal row kHeight - 1 - y of the flipped one, byte for byte at
    // 4 bytes a pixel. This also relies on two successive shots drawing the same picture.
    for (int y : {0, kHeight / 3, kHeight - 1})
        EXPECT_EQ(std::memcmp(plain.Bitmap_GetRow(y), flipped.Bitmap_GetRow(kHeight - 1 - y), kWidth * 4), 0) << y;

    // A named camera: the scene is drawn from (0.5, 0.5) through it, and both come back.
    SGS_Camera* before = m_Scene->Scene_GetCurrentCamera();
    ASSERT_NE(before, nullptr);
    ASSERT_NE(m_Scene->Scene_GetCamera(u"shotcam", 1), nullptr);
    // Asking for "shotcam" may change the current camera, so the old one is set again to give the
    // later comparison a known start.
    m_Scene->Scene_SetCamera(before);
    // A position other than (0.5, 0.5) makes the restore visible: if the shot left its own
    // position behind, the checks would read 0.5 instead of 0.2 and 0.3.
    m_Scene->Scene_SetScreenPosition({0.2f, 0.3f}, 1);
    m_Receiver.reports.clear();
    Shoot(MOS_FileName(), 0x10, {0, 0}, {0, 0}, u"shotcam");
    EXPECT_EQ(m_Receiver.reports.size(), 1u);
    EXPECT_EQ(m_Scene->Scene_GetCurrentCamera(), before);
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetScreenPosition().x, 0.2f);
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetScreenPosition().y, 0.3f);

    // A file that cannot be written makes the shot fail, with the request's name and the picture.
    m_Receiver.reports.clear();
    const MOS_FileName missing = Folder("missing/shot.tga");
    Shoot(missing, 0x20, {0, 0}, {0, 0});
    ASSERT_EQ(m_Receiver.reports.size(), 1u);
    EXPECT_EQ(m_Receiver.reports[0].status, 0);
    EXPECT_EQ(m_Receiver.reports[0].file, Narrow(missing.FileName_GetFullName()));
    EXPECT_TRUE(m_Receiver.reports[0].picture);

    // A second request while one waits is ignored; a picture without a receiver is freed.
    m_Receiver.handler.Handler_DisconnectAll();
    m_Controller->SceneController_ScreenShotRequest(m_Scene, MOS_FileName(), 0x10, {0, 0}, {0, 0},
                                                    MOS_StringT<24, 1>());
    m_Controller->SceneController_ScreenShotRequest(m_Scene, Folder("second.tga"), 0x0, {0, 0}, {0, 0},
                                                    MOS_StringT<24, 1>());
    // 0x10 belongs to the first request and 0x1 marks it as waiting; 0x40 was not passed in, so
    // the controller adds it. Had the second request taken over, its flags of 0x0 would have lost
    // the 0x10.
    EXPECT_EQ(m_Controller->SceneController_GetScreenShot().m_Flags, 0x10u | 0x40u | 0x1u);
    // These beats let the waiting shot be taken. The missing second.tga then shows that the second
    // request was dropped, not queued behind the first.
    Beats(2);
    EXPECT_FALSE(Exists("second.tga"));

    // The default name: the picture folder, the local time with four digits of milliseconds.
    MOS_FileName name;
    m_Controller->SceneController_MakeSnapShotFileName(name);
    std::string expected = (m_Home / "Pictures" / "Tarvoland" / "tarvo-snapshot-2024-03-05-07-08-09-0010.tga").string();
    // The controller's name uses backslashes throughout while std::filesystem gives slashes, so
    // the expected text is converted before the comparison.
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(Narrow(name.FileName_GetFullName()), expected);
}

namespace
{
// Owns a scene on behalf of a plain node. Its applet type, 14, differs from the 0 of the root
// applet's scene. The node is only borrowed, and the test deletes it itself.
class ShotOtherOwner : public SGS_SceneOwner
{
public:
    explicit ShotOtherOwner(DAB_Node* node) : m_Node(node) {}
    DAB_Node* SceneOwner_GetNode() override { return m_Node; }
    int32_t SceneOwner_GetAppletType() const override { return 14; }
    DAB_Node* m_Node;
};
} // namespace

TEST_F(ScreenShotTest, WhileAShotIsTakenOtherScenesAreDrawnOnlyAsSnapBackground)
{
    DAB_Factory* factory = m_Graph.SceneGraph_GetDataBase()->DataBase_GetFactory();
    ShotOtherOwner owner(factory->Node_Create(u"dab_node", u"other", 0));
    SGS_Scene* other = m_Controller->SceneController_SceneCreate(&owner);
    ASSERT_NE(other, nullptr);
    Beats(2);
    // During a shot the other scene needs two things to be drawn: flag 0x8 on the request and the
    // mark on the scene. The second row has only the mark and the third only the flag, and neither
    // is enough.
    const struct
    {
        const char* what;
        bool shot;
        uint32_t flags;
        bool snap;
        bool drawn;
    } cases[] = {
        {"no shot", false, 0, false, true},
        {"shot", true, 0x10, true, false},
        {"snap background, scene not marked", true, 0x10 | 0x8, false, false},
        {"snap background", true, 0x10 | 0x8, true, true},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        // The mark is cleared first and set only if the row asks for it, so no row inherits it
        // from the one before.
        const uint32_t flags = other->Scene_GetFlags() & ~uint32_t(SGS_Scene::FLAG_SNAP_BACKGROUND);
        other->Scene_SetFlags(flags | (k.snap ? SGS_Scene::FLAG_SNAP_BACKGROUND : 0u));
        const uint32_t renders = other->Scene_GetRenderCount();
        const uint32_t shotRenders = m_Scene->Scene_GetRenderCount();
        if (k.shot)
            Shoot(MOS_FileName(), k.flags, {0, 0}, {0, 0});
        else
            Beats(1);
        EXPECT_EQ(other->Scene_GetRenderCount() - renders, k.drawn ? 1u : 0u);
        // The scene being shot gains exactly one render in every row, so taking a shot does not
        // draw it a second time.
        EXPECT_EQ(m_Scene->Scene_GetRenderCount() - shotRenders, 1u);
    }
    // The scene goes first, while its owner and the owner's node still exist; the node is deleted
    // only after that.
    m_Controller->SceneController_SceneDelete(other);
    DAB_Node* node = owner.m_Node;
    factory->Factory_DeleteNode(&node, 0, 1);
}

namespace
{
// A visual that every pick hits; it counts the channel entries it sees.
class CapabilityVisual : public SGS_Visual
{
    RTTI_DECLARE_CLASS_INLINE(CapabilityVisual, "TST_CapabilityVisual", SGS_Visual)

public:
    int32_t Member_Pick(SGS_ScenePick& pick) override
    {
        pick.ScenePick_SetVisualCandidate(this);
        return 1;
    }
};

// A visual that the pick hits in the window's strip 0 <= x < 50.
class HalfVisual : public SGS_Visual
{
    RTTI_DECLARE_CLASS_INLINE(HalfVisual, "TST_HalfVisual", SGS_Visual)

public:
    int32_t Member_Pick(SGS_ScenePick& pick) override
    {
        // The strip is half open: x = 49 hits and x = 50 misses. Negative coordinates miss as
        // well, and there is no lower edge in y.
        const MAT_Vector2& at = pick.m_PickPosition;
        if (at.x < 0.0f || at.y < 0.0f || at.x >= 50.0f) return 0;
        pick.ScenePick_SetVisualCandidate(this);
        return 1;
    }
};

// Counts the scene's click and drag events.
class CapabilityEvents : public RTTI_Node
{
public:
    void OnClick(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2>&) { ++clicks; }
    void OnDrag(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, SGS_Member::STATE_TRANSITION, MAT_Vector2, MAT_Vector2,
                                  MAT_Vector2>& record)
    {
        // Only the transition is kept, since the test looks at the first and the last one and
        // ignores the positions.
        transitions.push_back(record.Arg<1>());
    }
    int clicks = 0;
    std::vector<int32_t> transitions;
    EVS_HandlerTemplate<CapabilityEvents> handlers[2];
};
} // namespace

TEST_F(ScreenShotTest, WindowMouseMessagesReachAMemberAndF8WritesASnapshot)
{
    // The class is registered before CreateMember asks for an instance of it.
    m_Graph.SceneGraph_GetFactory()->Factory_RegisterClass<CapabilityVisual>();
    auto* visual = m_Scene->CreateMember<CapabilityVisual>(u"target", nullptr, 0);
    ASSERT_NE(visual, nullptr);
    m_Scene->Scene_SetRendered(visual, 1);
    visual->Member_SetFlags(visual->Member_GetFlags() | 0x3F); // hit, touch, hover, pick, select, drag
    CapabilityEvents events;
    EVS_Connect(m_Scene->MouseSingleClicked, m_Scene, &events, events.handlers[0], &CapabilityEvents::OnClick);
    EVS_Connect(m_Scene->MouseDragged, m_Scene, &events, events.handlers[1], &CapabilityEvents::OnDrag);

    using E = desk::SystemEvent;
    const auto send = [&](E::Kind kind, int x, int y, uint32_t key = 0)
    {
        // An ASSERT that fails in here returns from the lambda only; the test body carries on with
        // the next step.
        ASSERT_TRUE(PostWindowEvent(kind, x, y, key));
        Beats(1);
    };
    // Rounds down and adds one beat so that the full time has passed: 0.4 s gives 12 + 1 = 13
    // beats.
    const auto wait = [&](float seconds) { Beats(int(seconds * 30.0f) + 1); };

    // Hover: resting over the member.
    send(E::PointerMove, 40, 30);
    wait(0.4f);
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED), visual);
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_HOVERED), visual);

    // Click: a press and a release in place select it.
    send(E::ButtonDown, 40, 30);
    send(E::ButtonUp, 40, 30);
    wait(0.4f);
    EXPECT_EQ(events.clicks, 1);
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_SELECTED), visual);

    // Drag: pressed and moved beyond the threshold, then released.
    send(E::ButtonDown, 40, 30);
    // The pointer moves 20 pixels along each axis from the press, which is enough to turn it into
    // a drag.
    send(E::PointerMove, 60, 50);
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_DRAGGED), visual);
    send(E::PointerMove, 70, 55);
    send(E::ButtonUp, 70, 55);
    wait(0.4f);
    // The number of transitions in between is left open; what counts is that the drag starts with
    // ST_ENTERED and ends with ST_LEFT.
    ASSERT_GE(events.transitions.size(), 2u);
    EXPECT_EQ(events.transitions.front(), SGS_Member::ST_ENTERED);
    EXPECT_EQ(events.transitions.back(), SGS_Member::ST_LEFT);
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_DRAGGED), nullptr);

    // F8 with the developer switch: a snapshot in the picture folder, with its PNG copy.
    TST_GetSceneSwitches().isSwitchOn = [](int32_t which)
    { return which == SGS_SceneSwitches::SWITCH_DO_NOT_TELL ? 1 : 0; };
    // The viewport is raised so that the key messages reach this scene.
    m_Scene->Scene_GetViewport()->Viewport_Raise(1);
    send(E::KeyDown, 0, 0, 0x77);
    send(E::KeyUp, 0, 0, 0x77);
    Beats(3);
    // The fixed clock makes the name known in advance, and it is the same default name that the
    // controller builds for a snapshot without a file name.
    EXPECT_TRUE(Exists("tarvo-snapshot-2024-03-05-07-08-09-0010.tga"));
    EXPECT_TRUE(Exists("tarvo-snapshot-2024-03-05-07-08-09-0010.png"));
}

TEST_F(ScreenShotTest, ThePointerMovingOffATouchedMemberReleasesItsTouchAndHover)
{
    m_Graph.SceneGraph_GetFactory()->Factory_RegisterClass<HalfVisual>();
    auto* visual = m_Scene->CreateMember<HalfVisual>(u"half", nullptr, 0);
    ASSERT_NE(visual, nullptr);
    m_Scene->Scene_SetRendered(visual, 1);
    visual->Member_SetFlags(visual->Member_GetFlags() | 0x7); // hit, touch, hover

    using E = desk::SystemEvent;
    const auto send = [&](E::Kind kind, int x, int y)
    {
        ASSERT_TRUE(PostWindowEvent(kind, x, y));
        Beats(1);
    };
    const auto touched = [&] { return m_Scene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED); };
    const auto hovered = [&] { return m_Scene->Scene_GetChannelMember(SGS_Member::CH_HOVERED); };
    // The touch is read from both sides: the scene's channel names the member, and the member's
    // own channel holds its state. The two have to change together.
    const auto state = [&] { return visual->Member_GetChannel(SGS_Member::CH_TOUCHED).state; };

    // Each case starts from the pointer resting over the member (touched and hovered).
    struct Case
    {
        const char* what;
        E::Kind kind;
        int x, y;
    };
    // x = 50 is the first column outside the strip. The point (0, 0) of the last case lies inside
    // it, so there the release must come from the Leave event and not from the position.
    const Case cases[] = {
        {"moved to where nothing is", E::PointerMove, 80, 30},
        {"moved one pixel past it", E::PointerMove, 50, 30},
        {"left the window", E::Leave, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The resting point shifts from case to case, (40, 30), (39, 31), (40, 32), and each lies
        // inside the strip.
        send(E::PointerMove, 40 - n % 2, 30 + n);
        ++n;
        // Twelve beats are 0.4 s of rest, long enough for the hover to begin.
        Beats(12);
        ASSERT_EQ(touched(), visual);
        ASSERT_EQ(hovered(), visual);
        // The window's input reaches the scene within the next beats.
        send(c.kind, c.x, c.y);
        Beats(2);
        EXPECT_EQ(touched(), nullptr);
        EXPECT_EQ(hovered(), nullptr);
        EXPECT_EQ(state(), uint32_t(SGS_Member::ST_LEFT));
        // It stays off while the pointer rests there.
        Beats(5);
        EXPECT_EQ(touched(), nullptr);
    }
    // Back over it: touched again, hovered only after resting.
    send(E::PointerMove, 45, 30);
    // Together with the beat inside send this is three beats, 0.1 s: enough for the touch but too
    // short for the hover, which was given 0.4 s above.
    Beats(2);
    EXPECT_EQ(touched(), visual);
    EXPECT_NE(state(), uint32_t(SGS_Member::ST_LEFT));
    EXPECT_EQ(hovered(), nullptr);
}
