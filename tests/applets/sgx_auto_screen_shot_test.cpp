// The automatic-screenshot applet on a real avatar of a stepped scene: the marker animation served
// by the loopback host and played by the avatar's animation embed, the wait for the avatar's flag,
// the scene controller's request and the scene's answer.
#include "scene/avatar/avatar_world.h"

#include "applets/sgx_auto_screen_shot.h"
#include "platform/os_time.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_scene_controller.h"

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

    // The scene's answer: the event, and the zoom back at 1.0.
    m_Scene->SceneScreenShotEvent.Event_Fire(1, File(), nullptr);
    EXPECT_EQ(m_Watch.m_Events, (std::vector<std::string>{"shot 2 1"}));
    EXPECT_EQ(m_Scene->m_CameraZoomFactor, 1.0f);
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
