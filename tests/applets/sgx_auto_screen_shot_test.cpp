// The automatic-screenshot applet on a real avatar of a stepped scene: the marker animation served
// by the loopback host and played by the avatar's animation embed, the wait for the avatar's flag,
// the scene controller's request and its picture of the drawn frame, read back from the file.
#include "scene/avatar/avatar_world.h"

#include "applets/sgx_auto_screen_shot.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture.h"
#include "platform/os_time.h"
#include "render/material/dob_illumination.h"
#include "render/material/dob_light.h"
#include "render/material/dob_screen.h"
#include "render/material/dob_transformation.h"
#include "render/render_drawing.h"
#include "render/scene/ren_frame.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_scene_controller.h"
#include "window/vis_render_host.h"

namespace
{
// The applet on the test's scene (the applet controller would give it one of its own).
class TST_AutoScreenShot : public SGX_AutoScreenShot
{
public:
    void Use(SGS_Scene* scene) { m_Scene.Reference_Assign(scene); }
};

// "shot <mode> <value>" for every ScreenShotEvent.
class TST_ShotWatch : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_ShotWatch, "TST_ShotWatch", RTTI_Node)

public:
    void On(const EVS_RecordT<int32_t, int32_t>& r)
    {
        m_Events.push_back("shot " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    std::vector<std::string> m_Events;
    EVS_HandlerTemplate<TST_ShotWatch> m_Handler;
};
} // namespace

class AutoScreenShot : public AvatarWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AvatarWorld::SetUp());
        // The animation embed runs on the server clock.
        OS_SetServerTime(1000000);
        m_Controller = std::make_unique<SGS_SceneController>();
        SGS_GetSceneServices().sceneController = [this] { return m_Controller.get(); };
        SetOwnUserId(7);
        m_Applet = std::make_unique<TST_AutoScreenShot>();
        m_Applet->Use(m_Scene);
        EVS_Connect(m_Applet->ScreenShotEvent, m_Applet.get(), &m_Watch, m_Watch.m_Handler, &TST_ShotWatch::On);
        m_File = m_Folder / "item4711.png";
        // The device's buffers come with its first resize, as the renderer gives them to the window's
        // device; the mesh programs come from data.big.
        VIS_RenderHost::Install();
        m_Pack = std::make_unique<render_test::DataBigScope>();
        ASSERT_TRUE(m_Pack->IsOpen());
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, kShotSize, kShotSize}, {0, 0, kShotSize, kShotSize}, 32, 0.0f, 1.0f);
        ASSERT_EQ(m_Device->ResizeDevice(1, m_Handle, kShotSize, kShotSize, 0), 1);
        m_Renderer->Renderer_UpdateScreenSize();
        DOB_LightAmbient* ambient = m_Lights.Illumination_CreateAmbientLight();
        ambient->m_Color = {1.0f, 1.0f, 1.0f};
        ASSERT_EQ(m_Lights.Illumination_EnableLight(ambient), 1);
    }
    void TearDown() override
    {
        m_Watch.m_Handler.Handler_DisconnectAll();
        m_Applet.reset();
        SGS_GetSceneServices().sceneController = nullptr;
        SGS_GetSceneServices().ownUserId = nullptr;
        m_Controller.reset();
        OS_SetServerTime(std::numeric_limits<int64_t>::max());
        AvatarWorld::TearDown();
        m_Pack.reset();
        REN_SetWindowHost(nullptr);
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
    }
    // The controller's end of a beat with a pending picture: the scene drawn from an eye before the
    // avatar on an opaque background, then the picture taken from the back buffer.
    void ShotFrame()
    {
        DX11_Device* device = DX11_Device::GetStaticDevice();
        const uint8_t clear[4] = {0, 0, 64, 255};
        DOB_Transformation camera;
        m_Eye.Look(camera);
        m_Renderer->Renderer_PresentAndBeginFrame(1);
        device->ResetViewportAndRenderTarget();
        device->ClearBuffers(clear, 1);
        m_Renderer->Renderer_BeginScene(m_Scene->Scene_GetViewport(), 0.0f, 0.0f, &camera, &m_Lights, 0, 2147483647);
        m_Renderer->Renderer_RenderFrame();
        m_Renderer->Renderer_EndScene();
        m_Renderer->Renderer_FinishFrame();
        m_Controller->SceneController_ScreenShotCreate();
    }
    // The picture file read back: its width and height, (0, 0) when it cannot be read.
    static PIG_Point PictureSize(const std::filesystem::path& file)
    {
        PIG_Bitmap32 picture;
        if (!PIG_LoadFileToBitmap(MOS_FileName(MOS_StringT<24, 1>(file.u16string().c_str())), picture, 0,
                                  PIG_Picture::NO_PIXEL_LIMIT, 0))
            return {0, 0};
        return {picture.Bitmap_GetWidth(), picture.Bitmap_GetHeight()};
    }
    // The own avatar (user 7), loaded.
    SGS_User* OwnAvatar()
    {
        SGS_User* avatar = MakeAvatar(u"own");
        if (!avatar) return nullptr;
        avatar->User_SetDataNode(MakeUserData(7));
        avatar->Visual_Reset(SGS_Visual::VK_AVATAR, 0);
        avatar->Visual_RequestAsset(MOS_StringTemp(kAvatarAsset), 0, 1, 0);
        avatar->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        EXPECT_TRUE(LoadFor(avatar));
        return avatar;
    }
    MOS_FileName File() const { return MOS_FileName(MOS_StringT<24, 1>(m_File.u16string().c_str())); }
    bool Pending() const { return (m_Controller->SceneController_GetScreenShot().m_Flags & 0x1) != 0; }

    std::unique_ptr<SGS_SceneController> m_Controller;
    std::unique_ptr<TST_AutoScreenShot> m_Applet;
    TST_ShotWatch m_Watch;
    std::filesystem::path m_File;
    static constexpr int32_t kShotSize = 64;
    // Four units before the avatar, looking at it.
    RenFrameEye m_Eye{{0, -4, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, kShotSize};
    DOB_Illumination m_Lights{1, 1, 4};
    std::unique_ptr<render_test::DataBigScope> m_Pack;
};

TEST_F(AutoScreenShot, PictureWaitsForTheMarkerAndTheFlagAndIsAskedForAtTheZoom)
{
    SGS_User* avatar = OwnAvatar();
    ASSERT_NE(avatar, nullptr);
    ServeAnimation(Narrow(m_Applet->AutoScreenShot_GetMarkerName()));
    EXPECT_EQ(Narrow(SGX_AutoScreenShot::AutoScreenShot_GetRequestText()), "cam-autoscreenshot");
    EXPECT_EQ(m_Applet->Applet_GetType(), 8);

    avatar->Member_SetFlags(avatar->Member_GetFlags() & ~uint32_t(SGS_Member::MF_PICKABLE));
    // The avatar comes from the scene by the own user's id.
    ASSERT_EQ(m_Applet->AutoScreenShot_Request(File(), 1.5f), 1);
    EXPECT_EQ(m_Applet->AutoScreenShot_GetAvatar(), avatar);
    EXPECT_EQ(m_Applet->AutoScreenShot_GetMode(), 2);
    EXPECT_FALSE(Pending()) << "never in the step of the request";

    // The marker starts; without the flag no picture is asked for.
    EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(avatar, 0);
    ASSERT_NE(embed, nullptr);
    const std::string marker = Narrow(m_Applet->AutoScreenShot_GetMarkerName());
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            const EMB_Animation::Animation& current = embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT);
            return Narrow(current.m_Name) == marker;
        },
        3000, false));
    for (int i = 0; i < 5; ++i) Frame(false);
    EXPECT_FALSE(Pending());

    avatar->Member_SetFlags(avatar->Member_GetFlags() | SGS_Member::MF_PICKABLE);
    Frame(false);
    ASSERT_TRUE(Pending());
    const SGS_SceneController::ScreenShot& shot = m_Controller->SceneController_GetScreenShot();
    EXPECT_EQ(shot.m_Flags & 0xFFFF'FFBEu, 12u);
    EXPECT_EQ(shot.m_Scene.Get(), m_Scene);
    EXPECT_EQ(Narrow(shot.m_Camera), "cam-autoscreenshot");
    EXPECT_EQ(Narrow(shot.m_File.FileName_GetFullName()), Narrow(File().FileName_GetFullName()));
    EXPECT_EQ(m_Scene->m_CameraZoomFactor, 1.5f);
    EXPECT_TRUE(m_Watch.m_Events.empty());
    // The whole picture: corners the device reads as the full buffer.
    EXPECT_EQ(shot.m_CornerA, (PIG_Point{0, 0}));
    EXPECT_EQ(shot.m_CornerB, (PIG_Point{0, 0}));

    // The picture of the drawn frame: the file, the event, and the zoom back at 1.0.
    ShotFrame();
    EXPECT_FALSE(Pending());
    EXPECT_EQ(m_Watch.m_Events, (std::vector<std::string>{"shot 2 1"}));
    EXPECT_EQ(m_Scene->m_CameraZoomFactor, 1.0f);
    EXPECT_EQ(PictureSize(m_File), (PIG_Point{kShotSize, kShotSize}));
}

TEST_F(AutoScreenShot, FailuresAndASecondRequestFireNothing)
{
    // No avatar in the scene: nothing starts.
    EXPECT_EQ(m_Applet->AutoScreenShot_Request(File(), 1.0f), 0);
    EXPECT_EQ(m_Applet->AutoScreenShot_GetMode(), 3);
    EXPECT_EQ(m_Applet->AutoScreenShot_Start(3), 0);

    SGS_User* avatar = OwnAvatar();
    ASSERT_NE(avatar, nullptr);
    avatar->Member_SetFlags(avatar->Member_GetFlags() | SGS_Member::MF_PICKABLE);
    ServeAnimation(Narrow(m_Applet->AutoScreenShot_GetMarkerName()));
    m_Applet->AutoScreenShot_SetAvatar(avatar);

    // A second request drops the first sequence: one picture request only.
    ASSERT_EQ(m_Applet->AutoScreenShot_Request(File(), 2.0f), 1);
    ASSERT_EQ(m_Applet->AutoScreenShot_Request(File(), 1.0f), 1);
    ASSERT_TRUE(FrameUntil([&] { return Pending(); }, 3000, false));
    EXPECT_EQ(m_Scene->m_CameraZoomFactor, 1.0f);
    // A failed shot (result 0) fires nothing and gives the zoom back.
    m_Scene->m_CameraZoomFactor = 2.0f;
    m_Scene->SceneScreenShotEvent.Event_Fire(0, File(), nullptr);
    EXPECT_TRUE(m_Watch.m_Events.empty());
    EXPECT_EQ(m_Scene->m_CameraZoomFactor, 1.0f);
    // The handler is gone after the result.
    m_Scene->SceneScreenShotEvent.Event_Fire(1, File(), nullptr);
    EXPECT_TRUE(m_Watch.m_Events.empty());
}
