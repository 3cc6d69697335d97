// The automatic-screenshot applet on a real avatar of a stepped scene: the marker animation served
// by the loopback host and played by the avatar's animation embed, the wait for the avatar's flag,
// the scene controller's request and its picture of the drawn frame, read back from the file.
#include "scene/avatar/avatar_world.h"

#include "applets/sgx_auto_screen_shot.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture.h"
#include "platform/os_time.h"
#include "platform/os_windows.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/tht_presence_workers.h"
#include "protocol/connection_test_support.h"
#include "render/material/dob_illumination.h"
#include "render/material/dob_light.h"
#include "render/material/dob_screen.h"
#include "render/material/dob_transformation.h"
#include "render/render_drawing.h"
#include "render/scene/ren_frame.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_scene_controller.h"
#include "support/presence_roles_stand_ins.h"
#include "support/presence_view_stand_in.h"
#include "support/protocol_test_server.h"
#include "support/scene_host_stand_ins.h"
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
        TST_GetSceneHost().sceneController = [this] { return m_Controller.get(); };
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
        TST_GetSceneHost().sceneController = nullptr;
        TST_GetPresenceView().ownUserId = nullptr;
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
        const uint8_t clear[4] = {0, 0, 64, 255};
        RenDrawFromEye(*m_Renderer, m_Scene->Scene_GetViewport(), m_Eye, &m_Lights, clear, 1);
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

namespace
{
// "attached <slot>" for the own visual data's attachments, "shot <mode> <value> <shown>" for every
// picture with what the avatar's coat slot showed.
class TST_ItemTrace : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_ItemTrace, "TST_ItemTrace", RTTI_Node)

public:
    void OnAdded(const EVS_RecordT<MOS_StringT<24, 1>>& r) { m_Events.push_back("attached " + Narrow(r.Arg<0>())); }
    void OnShot(const EVS_RecordT<int32_t, int32_t>& r)
    {
        m_Events.push_back("shot " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()) + " " +
                           (m_Shown ? m_Shown() : std::string("-")));
    }
    std::function<std::string()> m_Shown;
    std::vector<std::string> m_Events;
    EVS_HandlerTemplate<TST_ItemTrace> m_Handlers[2];
};
} // namespace

// The item-picture mode end to end: its worker on the presence client over the in-memory line
// transport, the server's replies and "visu" lines dressing the own avatar, the applet and the
// controller's pictures of the drawn frames; the worker's pauses run on the frames' clock.
class ItemPictures : public AutoScreenShot
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AutoScreenShot::SetUp());
        // The client takes the asset layer's presence side over; the asset side keeps its own.
        SGA_PresenceEvents* kept = SGA_PresenceEvents::Role_Get();
        m_Client = std::make_unique<Queued<SGP_PresenceController>>(
            [](const MOS_StringT<24, 1>&, uint16_t)
            { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::make_unique<FakeLineTransport>()); });
        SGA_PresenceEvents::Role_Install(kept);
        // The own user and its visual as the presence data tree holds them.
        m_User = MakeUserData(7);
        m_DataNodes.erase(std::find(m_DataNodes.begin(), m_DataNodes.end(), m_User));
        m_Client->Node_ChildAttach(m_User);
        m_Visuals = m_Factory.Node_Create(u"dab_node", u"avatarvisuals", 0);
        m_Client->Node_ChildAttach(m_Visuals);
        m_Visual = static_cast<SGD_Visual*>(m_Factory.Node_Create(u"SGD_Visual", u"7", 0));
        m_Visual->m_AssetName = MOS_StringTemp(kAvatarAsset);
        m_Visual->m_OwnerId = 7;
        m_Visuals->Node_ChildAttach(m_Visual);
        EVS_Connect(m_Visual->AttachmentAdded, m_Visual, &m_Items, m_Items.m_Handlers[0], &TST_ItemTrace::OnAdded);
        EVS_Connect(m_Applet->ScreenShotEvent, m_Applet.get(), &m_Items, m_Items.m_Handlers[1], &TST_ItemTrace::OnShot);
        m_ScreenShotApplets.applet = m_Applet.get();
        m_Client->Marshaler_Connect(MOS_StringT<24, 1>(u"presence.test"), MOS_StringT<24, 1>(u"1864"), 0);
        m_Client->m_LoggedIn = 1;
        OS_EnterApplicationLock();
        m_Locked = true;
    }
    void TearDown() override
    {
        if (m_Client)
        {
            m_Client->m_ItemProcessingThread.Thread_Cancel();
            if (m_Locked) OS_LeaveApplicationLock();
            m_Client->m_ItemProcessingThread.Thread_WaitForEnd();
            for (auto& handler : m_Items.m_Handlers) handler.Handler_DisconnectAll();
            TST_ClearPresenceStandIns();
            // The data nodes outlive the avatar that shows them.
            for (DAB_Node* node : {static_cast<DAB_Node*>(m_User), m_Visuals})
            {
                m_Client->Node_ChildDetach(node);
                m_DataNodes.push_back(node);
            }
            m_Client.reset();
        }
        AutoScreenShot::TearDown();
    }
    // One frame: the worker runs, the scene steps and draws, a pending picture is taken.
    void Pump()
    {
        OS_YieldApplicationLock();
        Frame(true);
        if (Pending()) ShotFrame();
    }
    // Pumps until the client sent an api call; its words ("api", id, name, body, flag).
    std::vector<std::string> NextCall()
    {
        for (int i = 0; i < 3000; ++i)
        {
            for (const std::string& line : m_Client->Queue_Take())
                if (line.rfind("api ", 0) == 0) return prototest::Words(line);
            Pump();
        }
        return {};
    }
    void Reply(const std::vector<std::string>& call, const std::string& body)
    {
        m_Client->ProcessMessage(W(prototest::ProtocolTestServer::apiLine(
            std::strtoull(call[1].c_str(), nullptr, 10), call[2], nlohmann::json::parse(body),
            call.size() > 4 ? call[4] : std::string())));
    }

    std::unique_ptr<Queued<SGP_PresenceController>> m_Client;
    SGD_User* m_User = nullptr;
    DAB_Node* m_Visuals = nullptr;
    SGD_Visual* m_Visual = nullptr;
    TST_ItemTrace m_Items;
    TST_ScreenShotApplets m_ScreenShotApplets;
    bool m_Locked = false;
};

TEST_F(ItemPictures, EachTemplateIsPhotographedOnTheAvatarAfterItsAttachmentArrived)
{
    SGS_User* avatar = MakeAvatar(u"own");
    ASSERT_NE(avatar, nullptr);
    avatar->User_Start(m_Visual, m_User, 1, -1, 0, 0);
    avatar->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
    ASSERT_TRUE(LoadFor(avatar));
    ServeAnimation(Narrow(m_Applet->AutoScreenShot_GetMarkerName()));
    ServePlain("coat-02");
    // The own avatar in a room is activated: it takes worn items from its visual data.
    avatar->User_SetUserFlags(avatar->User_GetUserFlags() | SGS_User::UF_ACTIVATED);
    m_Items.m_Shown = [avatar]
    {
        SGS_Slot* slot = avatar->User_GetSlots().Slots_FindSlot(MOS_StringTemp(u"coat"));
        const SGS_SlotVisual::Visual* current = slot ? slot->Slot_GetSlotVisual(SGS_Slot::SV_WORN).SlotVisual_GetCurrent() : nullptr;
        return current ? Narrow(current->m_AssetName) : std::string("-");
    };

    THT_ItemProcessing& items = m_Client->m_ItemProcessingThread;
    items.m_PictureFolder = MOS_StringT<24, 1>((m_Folder.u16string() + u"/").c_str());
    ASSERT_EQ(items.Thread_StartJob("itemprocessing_thread"), 1);
    std::vector<std::string> call = NextCall();
    ASSERT_GE(call.size(), 4u);
    EXPECT_EQ(call[2], "itemtemplatesearch");
    Reply(call, R"({"error":false,"msg":{"templates":[{"id":4711},{"id":-5}]}})");

    const struct
    {
        const char* body;
        const char* item;
        const char* file;
    } steps[] = {{R"({"template_id": 4711})", "coat-01", "item4711.png"},
                 {R"({"template_id": -5})", "coat-02", "item-5.png"}};
    std::vector<std::string> expected;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.file);
        call = NextCall();
        ASSERT_GE(call.size(), 4u);
        EXPECT_EQ(call[2], "itemtemplateequip");
        EXPECT_EQ(prototest::Unquote(call[3]), step.body);
        Reply(call, R"({"error":false,"msg":{}})");
        // No picture before the item arrives.
        for (int i = 0; i < 10; ++i) Pump();
        EXPECT_FALSE(std::filesystem::exists(m_Folder / step.file));
        m_Client->ProcessMessage(W(std::string("visu id=7 atn=") + Narrow(MOS_StringT<24, 1>(kAvatarAsset)) +
                                   " slots=coat=" + step.item + " face="));
        const size_t shots = expected.size() / 2 + 1;
        for (int i = 0; i < 3000; ++i)
        {
            if (size_t(std::count_if(m_Items.m_Events.begin(), m_Items.m_Events.end(),
                                     [](const std::string& e) { return e.rfind("shot ", 0) == 0; })) == shots)
                break;
            Pump();
        }
        // The picture follows the attachment and shows the item on the avatar.
        expected.push_back("attached coat");
        expected.push_back(std::string("shot 2 1 ") + step.item);
        EXPECT_EQ(m_Items.m_Events, expected);
        EXPECT_EQ(PictureSize(m_Folder / step.file), (PIG_Point{kShotSize, kShotSize}));
    }
    // Then the job idles.
    for (int i = 0; i < 30; ++i) Pump();
    EXPECT_EQ(items.Thread_GetJobState(), THT_Thread::JOB_RUNNING);
    EXPECT_TRUE(m_Client->Queue_Take().empty());
}
