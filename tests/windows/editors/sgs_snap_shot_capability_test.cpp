// The snapshot menu in the whole client, headless on Mesa in the test process: opened over a room
// whose sky is one colour, its create button clicked through SDL takes a real screenshot, which
// becomes a JPEG of the frame in the pictures folder and the preview in the frame; the upload
// window's confirm for "gallery" posts exactly that file to a loopback upload host.
#include "support/running_client.h"

#include "picture/jpeg_test_util.h"
#include "picture/png_test_util.h"
#include "support/narrow.h"
#include "support/net_test_servers.h"
#include "support/md5_hex.h"
#include "support/sdl_pointer_event.h"

#include "applets/root/sgx_tarvo.h"
#include "applets/service/sgx_active_applet.h"
#include "applets/service/sgx_snap_shot.h"
#include "applets/sgx_applet_controller.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_file_uploader.h"
#include "base/os_string_conversion.h"
#include "data/dab_value.h"
#include "net/net_url.h"
#include "render/dx11_device.h"
#include "render/scene/ren_renderer.h"
#include "port/kernel/kernel_files.h"
#include "port/gpu/gpu_device.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "ui/usi_node_window.h"
#include "windows/editors/snapshot/sgs_image_upload.h"
#include "windows/editors/snapshot/sgs_snap_shot.h"

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

// The room's sky: one colour on every face.
constexpr std::array<uint8_t, 3> kSky{40, 150, 70};
// The sky the room shows once the picture was taken; the picture has none of it.
constexpr std::array<uint8_t, 3> kLaterSky{190, 60, 150};
// JPEG and the sky's sampling move a flat colour by a few levels.
constexpr int kTolerance = 14;

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}


bool Near(const std::array<int, 3>& seen, const std::array<uint8_t, 3>& colour)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(seen[size_t(i)] - int(colour[size_t(i)])) > kTolerance) return false;
    return true;
}

std::string Rgb(const std::array<int, 3>& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

// The shots of the room scene that the test asks for, with their pixels.
class RoomShots : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(RoomShots, "SnapShotCapabilityRoomShots", RTTI_Node)

public:
    void On(const EVS_RecordT<int32_t, MOS_FileName, PIG_Bitmap32*>& record)
    {
        if (!m_Waiting) return;
        m_Waiting = false;
        m_Result = record.Arg<0>();
        if (PIG_Bitmap32* picture = record.Arg<2>()) std::swap(m_Picture, *picture);
    }
    std::array<int, 3> At(int32_t x, int32_t y) const
    {
        const PIG_Color::BGRA_U8 p = m_Picture.Bitmap_At(x, y);
        return {int(p.r), int(p.g), int(p.b)};
    }
    bool m_Waiting = false;
    int32_t m_Result = -1;
    PIG_Bitmap32 m_Picture;
    EVS_HandlerTemplate<RoomShots> m_Handler;
};

class SnapShotCapability : public RunningClientTest
{
protected:
    void SetUp() override
    {
        RunningClientTest::SetUp();
        m_Os->OS_GetSupplementaryCommandLine().CommandLine_AddArguments(
            u"-SGS_SnapShot t,i,w,e,n -SGA_FileUploader t,i,w,e,n -SGS_SceneController t,i,w,e,n");
        // The machine's memory, as the program's start records it: with enough of it a shot is
        // drawn at render quality 5.
        m_Os->OS_Info_LogSysMem();
        ASSERT_NO_FATAL_FAILURE(RunningClient_Enter());
        m_Upload.route("/upload/misc", nettest::HttpReply{200, "OK", {}, ""});
    }
    void TearDown() override
    {
        NET_URL_SetOwnDomain(MOS_StringTemp(u""));
        RunningClient_Leave();
        RunningClientTest::TearDown();
    }
    // Six faces of one colour; the name the scene's sky takes.
    std::string WriteSky(const std::string& name, const std::array<uint8_t, 3>& colour)
    {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
        const std::vector<uint8_t> png = EncodePNG(16, 16, PNG_FORMAT_RGB, pixels.data());
        for (const char* face : {"_rt", "_lf", "_up", "_dn", "_fr", "_bk"})
            std::ofstream(m_Root + "/" + name + face + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return m_Root + "/" + name + ".png";
    }
    // A click of the left button through SDL at the centre of the menu's named control.
    void Click(SGS_Menu* menu, const char16_t* name)
    {
        USI_Node_Window* window = menu ? menu->Menu_GetWindow() : nullptr;
        USI_Node* control = window ? window->FindNodeByName(MOS_StringTemp(name)) : nullptr;
        ASSERT_NE(control, nullptr) << Narrow(name);
        USI_Node* area = control->FindNodeByName(MOS_StringTemp(u"ClickArea"));
        // The window moves into place after it opens: the control holds still for ten frames first.
        PIG_Rectangle rect{}, last{-1, -1, -1, -1};
        int still = 0;
        ASSERT_TRUE(Until(
            [&]
            {
                if (!SGS_Menu::Menu_GetNodeScreenRect(area ? area : control, rect)) return false;
                still = rect.left == last.left && rect.top == last.top ? still + 1 : 0;
                last = rect;
                return still >= 10;
            },
            20))
            << Narrow(name);
        const int32_t x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
        for (Uint32 type : {Uint32(SDL_MOUSEMOTION), Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)})
        {
            SDL_Event e = TstSdlPointerEvent(type, SDL_BUTTON_LEFT, x, y);
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            for (int i = 0; i < 4; ++i) RunningClient_Frame();
        }
    }
    std::vector<std::string> Shots(const std::string& extension) const
    {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_Root + "/Pictures/Tarvoland", ec))
            if (entry.path().extension() == extension &&
                entry.path().filename().string().rfind("tarvo-snapshot-", 0) == 0)
                out.push_back(entry.path().string());
        return out;
    }

    nettest::LoopbackHttpServer m_Upload;
};
} // namespace

TEST_F(SnapShotCapability, ARoomPictureBecomesAJpegOfTheFramePreviewedAndPostedToTheUploadHost)
{
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NE(controller, nullptr);
    SGX_AppletController* applets = controller->ApplicationController_GetAppletController();
    SGX_Tarvo* root = applets ? applets->AppletController_GetTarvoApplet() : nullptr;
    ASSERT_NE(root, nullptr);

    // The uploads go to the loopback host, the own domain, for signed-in user 17.
    SGA_AssetController* assets = controller->ApplicationController_GetAssetController();
    ASSERT_NE(assets, nullptr);
    auto* path = assets->FindNode<DAB_String>(u"uploadpath");
    ASSERT_NE(path, nullptr);
    const Text address = OS_ToString(port::kernel::Utf8ToUtf16(m_Upload.url("/upload/")));
    path->String_SetValue(MOS_StringTemp(address.StringMemory_GetText()), 0);
    NET_URL_SetOwnDomain(MOS_StringTemp(u"127.0.0.1"));
    SGP_PresenceController* presence = controller->ApplicationController_GetPresenceController();
    ASSERT_NE(presence, nullptr);
    presence->Presence_GetUser()->m_UserId = 17;

    // A room of one sky colour, the main view.
    SGX_Applet* room = applets->AppletController_AppletCreate(u"SGX_ChatScene", u"1");
    ASSERT_NE(room, nullptr);
    room->Applet_Start(nullptr);
    SGX_ActiveApplet* active = root->Tarvo_GetActiveApplet();
    active->ActiveApplet_ShowChatScene(1, 1, 1, nullptr);
    ASSERT_EQ(active->ActiveApplet_GetActiveApplet(), room);
    SGS_Scene* roomScene = room->Applet_GetScene();
    ASSERT_NE(roomScene, nullptr);
    ASSERT_EQ(roomScene->Scene_SetSkyBox(MOS_FileName(Text(WriteSky("roomsky", kSky).c_str()))), 1) << LogText();

    // The snapshot menu over the room, "gallery" its target.
    auto* snapshot = static_cast<SGX_SnapShot*>(applets->AppletController_AppletCreate(u"SGX_SnapShot", u"0"));
    ASSERT_TRUE(RTTI_IsKindOf(snapshot, SGX_SnapShot::GetStaticClass()));
    snapshot->SnapShot_Start();
    SGS_SnapShot* menu = snapshot->SnapShot_GetMenu();
    ASSERT_NE(menu, nullptr);
    snapshot->SnapShot_SetApplet(room);
    ASSERT_EQ(menu->SnapShot_GetScene(), roomScene);
    snapshot->SnapShot_ShowMenu(1, Text(u"gallery"));
    ASSERT_TRUE(Until([&] { return menu->Menu_IsShown() != 0; }, 20)) << LogText();
    for (int i = 0; i < 30; ++i) RunningClient_Frame();
    const PIG_Point frame = menu->SnapShot_GetFrameSize();
    EXPECT_EQ(frame.x, 640);
    EXPECT_EQ(frame.y, 480);

    // The back buffer's size, which the UI's rectangles are given in.
    DX11_Device* device = DX11_Device::GetStaticDevice();
    ASSERT_TRUE(device && device->GetSwapChainD3D());
    port::gpu::SwapChainDesc chain;
    device->GetSwapChainD3D()->GetDesc(&chain);
    ASSERT_GT(chain.bufferDesc.width, 0u);
    ASSERT_GT(chain.bufferDesc.height, 0u);

    // Before a picture is taken the frame shows the room through it: its centre on the window is
    // the room's sky (UI rectangles are in back-buffer pixels, which the present stretches).
    {
        USI_Node_Window* window = menu->Menu_GetWindow();
        USI_Node* border = window ? window->FindNodeByName(MOS_StringTemp(u"SnapshotFrame")) : nullptr;
        ASSERT_NE(border, nullptr);
        PIG_Rectangle around{};
        std::array<int, 3> centre{};
        const bool through = Until(
            [&]
            {
                std::vector<uint8_t> shown;
                uint32_t w = 0, h = 0;
                if (!SGS_Menu::Menu_GetNodeScreenRect(border, around) ||
                    device->GetSwapChainD3D()->ReadWindow(shown, w, h) != port::gpu::Result::Ok || w == 0 || h == 0)
                    return false;
                const size_t x = size_t(int64_t(around.left + around.right) / 2 * w / chain.bufferDesc.width);
                const size_t y = size_t(int64_t(around.top + around.bottom) / 2 * h / chain.bufferDesc.height);
                const uint8_t* p = shown.data() + (y * w + x) * 4;
                centre = {p[0], p[1], p[2]};
                return Near(centre, kSky);
            },
            10);
        EXPECT_TRUE(through) << Rgb(centre) << " in the empty frame, not the room's sky";
    }

    // Create: the picture in the frame, a JPEG of the frame's rectangle of the room's colour, no
    // capture left.
    REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    ASSERT_NE(renderer, nullptr);
    const REN_Renderer::RENDER_QUALITY quality = renderer->Renderer_GetRenderQuality();
    ASSERT_GT(m_Os->OS_GetTotalPhysicalMemory(), 0x60000000ull) << "too little memory for the raised quality";
    ASSERT_NO_FATAL_FAILURE(Click(menu, u"SnapshotCreateButton"));
    ASSERT_TRUE(Until([&] { return menu->SnapShot_IsPictureShown() != 0; }, 30)) << LogText();
    // The preview fills the frame.
    USI_Node_Window* window = menu->Menu_GetWindow();
    USI_Node* bitmap = window ? window->FindNodeByName(MOS_StringTemp(u"SnapshotBitmap")) : nullptr;
    ASSERT_NE(bitmap, nullptr);
    PIG_Rectangle inFrame{};
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(bitmap, inFrame));
    const std::vector<std::string> jpegs = Shots(".jpg");
    ASSERT_EQ(jpegs.size(), 1u) << LogText();
    EXPECT_TRUE(Shots(".tga").empty()) << "the capture was kept";
    const std::string file = FileBytes(jpegs[0]);
    int width = 0, height = 0;
    const std::vector<uint8_t> rgb = DecodeJpegRGB(std::vector<uint8_t>(file.begin(), file.end()), width, height);
    ASSERT_FALSE(rgb.empty()) << jpegs[0];
    // Drawn at twice the screen's size for the shot, corners included: 2 x 640 + 1 by 2 x 480 + 1.
    EXPECT_EQ(width, 1281);
    EXPECT_EQ(height, 961);
    EXPECT_EQ(renderer->Renderer_GetRenderQuality(), quality) << "the quality of the shot stayed";
    // The preview within the frame at its full height; the frame takes its size.
    EXPECT_EQ(inFrame.bottom - inFrame.top, 480);
    EXPECT_GE(inFrame.right - inFrame.left, 636);
    EXPECT_LE(inFrame.right - inFrame.left, 640);
    const size_t middle = (size_t(height / 2) * size_t(width) + size_t(width / 2)) * 3;
    const std::array<int, 3> shotCentre{rgb[middle], rgb[middle + 1], rgb[middle + 2]};
    EXPECT_TRUE(Near(shotCentre, kSky)) << Rgb(shotCentre) << " in the picture, not the room's sky";

    // The preview: with the room's sky changed, the window still shows the picture's colour in the
    // frame, and a shot of the room is the room as it is now.
    ASSERT_EQ(roomScene->Scene_SetSkyBox(MOS_FileName(Text(WriteSky("latersky", kLaterSky).c_str()))), 1);
    for (int i = 0; i < 10; ++i) RunningClient_Frame();
    // The room's shots: the frame's rectangle, and all of it.
    SGS_SceneController* scenes = controller->ApplicationController_GetSceneController();
    const auto shoot = [&](RoomShots& shots, PIG_Point a, PIG_Point b)
    {
        EVS_Connect(roomScene->SceneScreenShotEvent, roomScene, &shots, shots.m_Handler, &RoomShots::On);
        shots.m_Waiting = true;
        scenes->SceneController_ScreenShotRequest(roomScene, MOS_FileName(),
                                                  SGS_SceneController::SHOT_PICTURE_ONLY |
                                                      SGS_SceneController::SHOT_MENUS |
                                                      SGS_SceneController::SHOT_VISUALS,
                                                  a, b, Text());
        const bool taken = Until([&] { return !shots.m_Waiting; }, 20);
        shots.m_Handler.Handler_DisconnectAll();
        return taken && shots.m_Result == 1;
    };
    RoomShots framed, shots;
    ASSERT_TRUE(shoot(framed, PIG_Point{inFrame.left, inFrame.top}, PIG_Point{inFrame.right, inFrame.bottom}));
    ASSERT_TRUE(shoot(shots, PIG_Point{0, 0}, PIG_Point{0, 0}));
    const std::array<int, 3> previewCentre =
        framed.At(framed.m_Picture.Bitmap_GetWidth() / 2, framed.m_Picture.Bitmap_GetHeight() / 2);
    EXPECT_TRUE(Near(previewCentre, kLaterSky)) << Rgb(previewCentre) << ": the room's shot holds an older image";
    // The window: once it shows the room's new sky beside the menu, every probed pixel of the frame's
    // own rectangle still shows the picture. UI rectangles are in back-buffer pixels, which the
    // present stretches over the window's.
    USI_Node* border = window->FindNodeByName(MOS_StringTemp(u"SnapshotFrame"));
    ASSERT_NE(border, nullptr);
    std::vector<uint8_t> shown;
    uint32_t windowW = 0, windowH = 0;
    const auto seen = [&](int32_t x, int32_t y)
    {
        const size_t wx = size_t(int64_t(x) * windowW / chain.bufferDesc.width);
        const size_t wy = size_t(int64_t(y) * windowH / chain.bufferDesc.height);
        const uint8_t* p = shown.data() + (wy * windowW + wx) * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    PIG_Rectangle probed{}, around{}, before{-1, -1, -1, -1};
    PIG_Point beside{};
    std::array<int, 3> besideSeen{};
    const bool redrawn = Until(
        [&]
        {
            if (!SGS_Menu::Menu_GetNodeScreenRect(bitmap, probed) || !SGS_Menu::Menu_GetNodeScreenRect(border, around))
                return false;
            const bool still = probed.left == before.left && probed.top == before.top &&
                               probed.right == before.right && probed.bottom == before.bottom;
            before = probed;
            if (device->GetSwapChainD3D()->ReadWindow(shown, windowW, windowH) != port::gpu::Result::Ok ||
                windowW == 0 || windowH == 0)
                return false;
            // Halfway between the menu's border and the wider side of the screen.
            const int32_t screenW = int32_t(chain.bufferDesc.width);
            beside = {around.left > screenW - around.right ? around.left / 2 : (around.right + screenW) / 2,
                      (probed.top + probed.bottom) / 2};
            besideSeen = seen(beside.x, beside.y);
            return still && Near(besideSeen, kLaterSky);
        },
        20);
    ASSERT_TRUE(redrawn) << Rgb(besideSeen) << " at " << beside.x << "," << beside.y
                         << ": the window never showed the room's new sky";
    ASSERT_GT(probed.right - probed.left, 16);
    ASSERT_GT(probed.bottom - probed.top, 16);
    int probes = 0, wrong = 0;
    std::string firstWrong;
    // A few pixels in from the edges, where the picture meets the border.
    for (int32_t y = probed.top + 3; y < probed.bottom - 3; y += 6)
        for (int32_t x = probed.left + 3; x < probed.right - 3; x += 6)
        {
            ++probes;
            const std::array<int, 3> c = seen(x, y);
            if (Near(c, kSky)) continue;
            if (wrong++ == 0) firstWrong = Rgb(c) + " at " + std::to_string(x) + "," + std::to_string(y);
        }
    EXPECT_EQ(wrong, 0) << wrong << " of " << probes << " pixels in the frame (" << probed.left << ","
                        << probed.top << " to " << probed.right << "," << probed.bottom
                        << ") are not the picture's colour; first " << firstWrong;
    int later = 0;
    for (int32_t y = 0; y < shots.m_Picture.Bitmap_GetHeight(); y += 4)
        for (int32_t x = 0; x < shots.m_Picture.Bitmap_GetWidth(); x += 4) later += Near(shots.At(x, y), kLaterSky);
    EXPECT_GT(later, 0) << "the room's new sky shows nowhere";

    // Clear, then the upload window's confirm for "gallery": the file's bytes reach the host, the menu hides.
    ASSERT_NO_FATAL_FAILURE(Click(menu, u"SnapshotClearButton"));
    SGS_ImageUpload* upload = nullptr;
    ASSERT_TRUE(Until(
        [&]
        {
            upload = menu->SnapShot_GetUploadWindow();
            return upload && upload->Menu_IsShown() != 0;
        },
        20))
        << LogText();
    for (int i = 0; i < 20; ++i) RunningClient_Frame();
    EXPECT_EQ(Narrow(upload->ImageUpload_GetObserver().GetSelectedKey()), "gallery");
    ASSERT_NO_FATAL_FAILURE(Click(upload, u"UploadButton"));
    SGA_FileUploader* uploader = assets->AssetController_GetFileUploader();
    ASSERT_NE(uploader, nullptr);
    ASSERT_TRUE(Until([&] { return !m_Upload.requests().empty(); }, 30))
        << "hidden " << menu->Menu_IsHidden() << " window " << (menu->SnapShot_GetUploadWindow() != nullptr)
        << " queued " << uploader->FileUploader_GetQueue().size() << " pending "
        << uploader->FileUploader_GetPending().size() << "\n"
        << LogText();
    const nettest::HttpRequestRecord post = m_Upload.requests().front();
    EXPECT_EQ(post.method, "POST");
    const std::vector<nettest::MultipartPart> parts = nettest::parseMultipart(post.body, post.header("Content-Type"));
    const nettest::MultipartPart* sent = nullptr;
    for (const auto& part : parts)
        if (part.hasFileName) sent = &part;
    ASSERT_NE(sent, nullptr) << post.body.substr(0, 400);
    EXPECT_EQ(sent->data.size(), file.size());
    const std::string md5 = TstMd5Hex(file);
    EXPECT_EQ(TstMd5Hex(sent->data), md5);
    std::string kept;
    for (int i = 0; i < 16; ++i)
    {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", menu->SnapShot_GetDigest()[i]);
        kept += hex;
    }
    EXPECT_EQ(kept, md5) << "the menu's digest is of another file";
    EXPECT_TRUE(Until([&] { return menu->Menu_IsHidden() != 0; }, 10)) << "the menu stayed after the upload";
}
