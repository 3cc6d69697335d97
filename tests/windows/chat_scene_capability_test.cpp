// The chat overlay of a room entered at the room test server, with two avatars in its scene: a
// scripted user's line reaches the overlay's session and its observer, touching its balloon
// highlights the sender's avatar until the pointer leaves, a pair-animation request accepted from
// its balloon reaches the server as a chat edit whose answer rewrites the message, a picture dropped
// on the other user's avatar is scaled down and uploaded for that user through the real file
// uploader (web API and TLS storage on loopback), and the visited rooms are walked back and forward.
#include "chat/room_login_world.h"
#include "windows/chat_scene_avatar.h"

#include "application/src/application_main/sgb_web_requester.h"
#include "asset/kinds/sga_poke.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_file_uploader.h"
#include "data/dab_value.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/bitmap/pig_picture_modifier.h"
#include "picture/pig_picture.h"
#include "platform/os_windows.h"
#include "presence/sgd_options.h"
#include "render/material/dob_screen.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_scene.h"
#include "ui/observers/aui_balloon.h"
#include "ui/observers/aui_chat_scene_observer.h"
#include "ui/usi_node_window.h"
#include "windows/sgs_chat_scene.h"

#include <algorithm>
#include <cfloat>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace roomlogin;

namespace
{
// The platform whose data folder holds the saved logs.
class Platform : public OS_Windows
{
public:
    int OS_ShowMessageBox(int, int, MOS_StringTemp, MOS_StringTemp) override { return 1; }
};

class SceneOwner : public SGS_SceneOwner
{
public:
    explicit SceneOwner(DAB_Node* node) : m_Node(node) {}
    DAB_Node* SceneOwner_GetNode() override { return m_Node; }
    int32_t SceneOwner_GetAppletType() const override { return 4; }
    DAB_Node* m_Node;
};

// Made before the room world's manual clock, which the platform's start would replace.
struct WithPlatform
{
    Platform m_Os;
};

class RoomOverlay : private WithPlatform, public RoomLogin
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RoomLogin::SetUp());
        SGS_ChatScene::History::GetStaticInstance()->History_Reset();
        m_Dir = std::filesystem::temp_directory_path() / ("tarvo_roomoverlay_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Dir / "saves");
        ::setenv("TARVO_SAVES", (m_Dir / "saves").string().c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(StartUploads());
    }
    // The program's asset controller with its file uploader: the web API (the real requester) and
    // the storage bucket (TLS, trusted through the test's authority) on loopback, and the picture
    // modifier that scales pictures down before they are sent.
    void StartUploads()
    {
        ASSERT_TRUE(m_Certs.ok()) << "the openssl tool could not make the test certificates";
        m_Storage = std::make_unique<nettest::LoopbackTlsServer>(m_Certs.path("loopback.pem"),
                                                                 m_Certs.path("loopback.key"));
        ASSERT_TRUE(m_Storage->ok());
        m_Storage->setReplyBody("");
        m_Web.route("/api3/xfer_signature",
                    nettest::HttpReply{200, "OK", {},
                                       R"({"error":false,"msg":{"txid":12,"data":{"policy":"POL","signature":"SIG",)"
                                       R"("aws-access-key":"AK","key":"up/k","acl":"private",)"
                                       R"("content-type":"image/png","bucket":"127.0.0"}}})"});
        m_Web.route("/api3/xfer_success", nettest::HttpReply{200, "OK", {}, R"({"msg":{"url":"https://f/1"}})"});
        auto* api = Root()->FindNode<DAB_String>(u"connection.webapiurl");
        ASSERT_NE(api, nullptr);
        api->String_SetValue(W(m_Web.url("")), 0);
        m_Requester = static_cast<SGB_WebRequester*>(Factory()->Node_Create(u"SGB_WebRequester", u"webrequester", 0));
        ASSERT_NE(m_Requester, nullptr);
        m_Holder->Node_ChildAttach(m_Requester);
        m_Requester->WebRequester_Start();
        // Set-up: as the application controller installs the started requester.
        SGA_WebRequests::Role_Install(m_Requester);
        ASSERT_NO_FATAL_FAILURE(StartAssets());
        // The bucket "127.0.0" and this domain make the storage's address.
        auto* domain = static_cast<DAB_String*>(Factory()->Node_Create(u"dab_string", u"storagedomain", 0));
        domain->Value_SetCount(1);
        domain->String_SetValue(W("1:" + std::to_string(m_Storage->port())), 0);
        m_Assets->Node_ChildAttach(domain);
        m_Uploader = m_Assets->AssetController_GetFileUploader();
        ASSERT_NE(m_Uploader, nullptr);
        m_Uploader->FileUploader_Stop();
        m_Uploader->FileUploader_SetTrustedCAFile(W(m_Certs.path("ca.pem")));
        m_Uploader->FileUploader_Start();
        m_Trace.Watch(m_Assets->SceneFileUploadCompleted, m_Assets, "uploaded");
        m_Modifier = std::make_unique<PIG_PictureModifier>(ChatText(u"Pictures"), 1, 86400.0f);
    }
    void TearDown() override
    {
        m_Modifier.reset();
        if (m_Requester)
        {
            SGA_WebRequests::Role_Remove(m_Requester);
            m_Requester->WebRequester_Stop();
            DAB_Node* node = m_Requester;
            Factory()->Factory_DeleteNode(&node, 0, 1);
        }
        if (m_Scene)
        {
            DAB_Node* node = m_Scene;
            Factory()->Factory_DeleteNode(&node, 0, 1);
        }
        if (m_OwnerNode) Factory()->Factory_DeleteNode(&m_OwnerNode, 0, 1);
        m_Owner.reset();
        Frame();
        SGS_ChatScene::History::GetStaticInstance()->History_Reset();
        ::unsetenv("TARVO_SAVES");
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir, ignored);
        RoomLogin::TearDown();
    }
    // The room's scene (an applet scene of type 4) with the overlay started on the room session.
    SGS_ChatScene* StartOverlay()
    {
        int32_t code = 0;
        DAB_Node* node = DataBase()->DataBase_ReadNodeFromString(u"scene.template.scene", u"room-scene", &code);
        EXPECT_TRUE(RTTI_IsKindOf(node, SGS_Scene::GetStaticClass()));
        if (!RTTI_IsKindOf(node, SGS_Scene::GetStaticClass())) return nullptr;
        m_Scene = static_cast<SGS_Scene*>(node);
        m_Holder->Node_ChildAttach(m_Scene);
        m_OwnerNode = Factory()->Node_Create(u"dab_node", u"room-scene", 0);
        m_Owner = std::make_unique<SceneOwner>(m_OwnerNode);
        m_Scene->Scene_Begin(m_Owner.get());
        auto* overlay = m_Scene->CreateMember<SGS_ChatScene>(u"chatscene", nullptr, 0);
        EXPECT_NE(overlay, nullptr);
        if (overlay) overlay->ChatScene_Start(m_Session, 0, ChatText(u"Lounge"), 31, ChatText());
        // The room applet shows the started overlay; it steps only while it is not hidden.
        if (overlay) overlay->Menu_Show(0, 0, 0.0f);
        return overlay;
    }
    SGS_User* Avatar(int32_t userId, const char16_t* name)
    {
        return MakeSceneAvatar(Factory(), m_Holder, m_Scene, userId, name);
    }
    void Step(float seconds)
    {
        m_Beat += uint32_t(seconds * 30.0f + 0.5f);
        m_Scene->Scene_Step(0, m_Beat, 30, float(m_Beat) / 30.0f);
        m_Scene->Scene_Step(1, m_Beat, 30, float(m_Beat) / 30.0f);
    }
    template <class F> bool Until(F done)
    {
        return WaitUntil([&] { Pump(); return done(); });
    }
    // Frames of the picture modifier, the web API and the uploader as well; the clock moves on only
    // while a picture is being converted (the modifier starts a job once its start time has passed).
    template <class F> bool UntilUploaded(F done)
    {
        return Until(
            [&]
            {
                if (m_Chats->ChatController_GetPendingConversionCount() > 0) m_AssetParts->clock.Advance(0.01);
                m_Modifier->Executor_Update(FLT_MAX);
                m_Requester->RTTI_HeartBeatHandler(0, 0, 10, 0.0f, 0.0f);
                m_Uploader->RTTI_HeartBeatHandler(0, 0, 10, 0.0f, 0.0f);
                return done();
            });
    }
    std::vector<prototest::ApiCall> Calls(const char* name)
    {
        std::vector<prototest::ApiCall> out;
        for (const prototest::ApiCall& call : m_Room->apiCalls())
            if (call.name == name) out.push_back(call);
        return out;
    }

    // The saved chat logs' bytes.
    std::vector<std::string> SavedLogs()
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Dir / "saves"))
            if (entry.is_regular_file() && entry.path().filename().string().rfind("tarvo-log-", 0) == 0)
            {
                std::ifstream in(entry.path(), std::ios::binary);
                out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return out;
    }

    std::filesystem::path m_Dir;
    nettest::TestCertificates m_Certs;
    std::unique_ptr<nettest::LoopbackTlsServer> m_Storage;
    nettest::LoopbackHttpServer m_Web;
    SGB_WebRequester* m_Requester = nullptr;
    SGA_FileUploader* m_Uploader = nullptr;
    std::unique_ptr<PIG_PictureModifier> m_Modifier;
    SGS_Scene* m_Scene = nullptr;
    DAB_Node* m_OwnerNode = nullptr;
    std::unique_ptr<SceneOwner> m_Owner;
    uint32_t m_Beat = 30;
};
} // namespace

TEST_F(RoomOverlay, TheOverlayOfAnEnteredRoomShowsHighlightsAnswersAndWalksTheRooms)
{
    ChatProxy* store = ChatProxy::GetInstance();
    ASSERT_NE(store, nullptr);
    store->ChatProxy_SetOwnUser(ANW_ChatSender{7, W("ann"), W("Ann"), ChatText()});
    worldtest::User bob;
    m_World.user(9, bob);
    m_Room->userEnters(bob);

    SGS_ChatScene* overlay = StartOverlay();
    ASSERT_NE(overlay, nullptr);
    SGC_Chat* chat = overlay->ChatScene_GetChat();
    ASSERT_NE(chat, nullptr);
    AUI_ChatSceneObserver* observer = overlay->ChatScene_GetObserver();
    ASSERT_EQ(observer->ChatSceneObserver_GetChat(), chat);
    SGS_User* bobAvatar = Avatar(9, u"bob");
    ASSERT_NE(Avatar(7, u"ann"), nullptr);
    ASSERT_NE(bobAvatar, nullptr);
    Enter();
    ASSERT_TRUE(m_Applet->m_Opened.empty()) << m_Applet->m_Opened.front();
    Step(1.0f);

    // The scripted user's line reaches the session and the observer.
    m_Room->userSays(9, R"({"t":"grüße ✓"})");
    ASSERT_TRUE(Until([&] { return chat->Chat_FindMessage(1) != nullptr; }));
    SGC_ChatMessage* line = chat->Chat_FindMessage(1);
    EXPECT_EQ(std::u16string(line->m_DisplayText.StringMemory_GetText(), size_t(line->m_DisplayText.StringMemory_GetLength())),
              u"grüße ✓");
    EXPECT_EQ(line->m_SenderId, 9u);
    const std::vector<AUI_Balloon*>& balloons = observer->ChatSceneObserver_GetBalloons();
    EXPECT_TRUE(std::any_of(balloons.begin(), balloons.end(),
                            [&](const AUI_Balloon* b) { return b->Balloon_GetMessage() == line; }));

    // Touching its balloon highlights bob's avatar; leaving releases it 0.1 s later.
    observer->BalloonTouched.Event_Fire(nullptr, 1, line, 0);
    EXPECT_EQ(overlay->ChatScene_GetHighlighted(), bobAvatar);
    EXPECT_FLOAT_EQ(bobAvatar->Body_GetDynamics()->Body_GetScaleChannels(1).x, 1.5f);
    observer->BalloonTouched.Event_Fire(nullptr, 0, line, 0);
    Step(0.2f);
    Step(0.2f);
    EXPECT_EQ(overlay->ChatScene_GetHighlighted(), nullptr);
    EXPECT_FLOAT_EQ(bobAvatar->Body_GetDynamics()->Body_GetScaleChannels(1).x, 1.0f);

    // A pair-animation request accepted from its balloon: the chat edit reaches the room server,
    // and its answer rewrites the message as accepted.
    m_Room->userWhispers(9, 7, R"({"pairanim":{"id":77,"asset":"hug"}})");
    ASSERT_TRUE(Until([&] { return chat->Chat_FindMessage(2) != nullptr; }));
    SGC_ChatMessage* request = chat->Chat_FindMessage(2);
    ASSERT_EQ(request->m_Type, SGC_ChatMessage::MT_PAIR_ANIM_REQUEST);
    m_Room->apiScript("chat_edit",
                      [](const prototest::ApiCall&)
                      {
                          return nlohmann::json{{"id", 2},
                                                {"scene_id", 31},
                                                {"from_id", 9},
                                                {"from_name", "bob"},
                                                {"to_id", 7},
                                                {"time", 1700000000},
                                                {"data", R"({"pairanim":{"id":77,"asset":"hug"},"anim_reply":{"id":77}})"},
                                                {"read", true}};
                      });
    // The request is older than its answer time (the server's clock stands in 2023), so its
    // balloon reports the timeout as well; the accept is the edit with the animation id.
    const auto editsWith = [&](const nlohmann::json& body)
    {
        const std::vector<prototest::ApiCall> all = Calls("chat_edit");
        return std::count_if(all.begin(), all.end(),
                             [&](const prototest::ApiCall& c) { return c.body == body; });
    };
    observer->PairAnimationAccept.Event_Fire(request);
    const nlohmann::json accept{{"id", 2}, {"anim_reply", 77}};
    ASSERT_TRUE(Until([&] { return editsWith(accept) > 0; }));
    EXPECT_EQ(editsWith(accept), 1);
    ASSERT_TRUE(Until(
        [&]
        {
            SGC_ChatMessage* m = chat->Chat_FindMessage(2);
            return m && m->m_Type == SGC_ChatMessage::MT_PAIR_ANIM_ACCEPTED;
        }));
    EXPECT_EQ(chat->Chat_GetMessageCount(), 2);

    // A rejection and a timeout go out as chat edits with the reply 0, the timeout with its info.
    m_Room->apiScript("chat_edit", [](const prototest::ApiCall&) { return nlohmann::json{{"error", false}}; });
    m_Room->userWhispers(9, 7, R"({"pairanim":{"id":78,"asset":"wave"}})");
    ASSERT_TRUE(Until([&] { return chat->Chat_FindMessage(3) != nullptr; }));
    observer->PairAnimationReject.Event_Fire(chat->Chat_FindMessage(3));
    observer->PairAnimationTimeout.Event_Fire(chat->Chat_FindMessage(3));
    const nlohmann::json reject{{"id", 3}, {"anim_reply", 0}};
    const nlohmann::json timeout{{"id", 3}, {"anim_reply", 0}, {"anim_reply_info", "timeout"}};
    ASSERT_TRUE(Until([&] { return editsWith(reject) == 1 && editsWith(timeout) >= 1; }));

    // The saved log reads back as UTF-8 lines: the server's time in local time, the sender's name
    // and the text, each ending in CR LF.
    overlay->ChatScene_SaveChatLog();
    const std::time_t sent = 1700000000;
    std::tm local{};
    ::localtime_r(&sent, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M", &local);
    const std::vector<std::string> logs = SavedLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].substr(0, logs[0].find("\r\n") + 2), std::string(stamp) + " bob: grüße ✓\r\n") << logs[0];

    // A 1200 x 900 picture dropped on bob's avatar (the one under the pointer) once the first five
    // scene seconds are over: scaled down to 800 x 600, its policy asked for at the web API, posted
    // to the storage bucket with the policy's fields, and confirmed for bob in this room.
    const std::filesystem::path photo = m_Dir / "photo.png";
    std::vector<PIG_Color::BGRA_U8> pixels(1200u * 900u, PIG_Color::BGRA_U8{40, 90, 200, 255});
    ASSERT_EQ(PIG_SavePixelsToFile(MOS_FileName(W(photo.string())), 1200, 900, pixels.data(), 1, 80), 1);
    m_Scene->Scene_SetRoomController(m_Session);
    m_Scene->Scene_GetPick().m_Member.Reference_Assign(bobAvatar);
    Step(5.0f);
    CON_Array1D<MOS_FileName> dropped;
    dropped.Array_Append(MOS_FileName(W(photo.string())));
    m_Scene->DroppedFile.Event_Fire(&dropped);
    const std::string done = R"(uploaded 31 9 "https://f/1" "photo.png")";
    ASSERT_TRUE(UntilUploaded([&] { return std::count(m_Trace.m_Lines.begin(), m_Trace.m_Lines.end(), done) == 1; }))
        << "the upload was not confirmed";
    ASSERT_EQ(m_Storage->requests().size(), 1u);
    const nettest::HttpRequestRecord post = m_Storage->requests()[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/");
    const std::vector<nettest::MultipartPart> parts = nettest::parseMultipart(post.body, post.header("Content-Type"));
    std::vector<std::pair<std::string, std::string>> fields;
    for (const nettest::MultipartPart& part : parts)
        if (!part.hasFileName) fields.emplace_back(part.name, part.data);
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{{"Policy", "POL"},
                                                                        {"Signature", "SIG"},
                                                                        {"AWSAccessKeyId", "AK"},
                                                                        {"key", "up/k"},
                                                                        {"acl", "private"},
                                                                        {"Content-Type", "image/png"}}));
    ASSERT_FALSE(parts.empty());
    ASSERT_TRUE(parts.back().hasFileName);
    EXPECT_EQ(parts.back().fileName, "photo.png");
    std::ofstream(m_Dir / "stored.png", std::ios::binary) << parts.back().data;
    PIG_Bitmap32 stored;
    ASSERT_EQ(PIG_LoadFileToBitmap(MOS_FileName(W((m_Dir / "stored.png").string())), stored, 0,
                                   PIG_Picture::NO_PIXEL_LIMIT, 0),
              1);
    EXPECT_EQ(stored.Bitmap_GetWidth(), 800);
    EXPECT_EQ(stored.Bitmap_GetHeight(), 600);
    // The upload's requests: the loader's start asked the web API for the configuration cache too.
    const std::vector<nettest::HttpRequestRecord> api = nettest::RequestsWithout(m_Web, "/api3/config_cache");
    ASSERT_GE(api.size(), 2u);
    EXPECT_EQ(api[0].target.substr(0, 20), "/api3/xfer_signature");
    EXPECT_NE(api[0].body.find("filename=photo.png&filesize=" + std::to_string(parts.back().data.size()) + "&"),
              std::string::npos)
        << api[0].body;
    EXPECT_EQ(api[1].target.substr(0, 18), "/api3/xfer_success");
    m_Scene->Scene_GetPick().m_Member.Reference_Assign(nullptr);
    m_Scene->Scene_SetRoomController(nullptr);

    // The visited rooms: the room is current; another one after it is walked back and forward.
    SGS_ChatScene::History& history = *SGS_ChatScene::History::GetStaticInstance();
    EXPECT_EQ(Narrow(history.History_GetCurrent().name), "Lounge");
    history.History_Add(ChatText(u"Garden"), 32);
    EXPECT_EQ(history.History_Back(), 31);
    EXPECT_EQ(history.History_Back(), -1);
    EXPECT_EQ(history.History_Forward(), 32);
    EXPECT_EQ(history.History_Forward(), -1);
}

TEST_F(RoomOverlay, BalloonsStandOverTheirSendersStackMoveScrollAgeAndPokesFly)
{
    DOB_Screen::Screen_GetInstance()->Screen_SetCanvas(1, 1, PIG_Rectangle{0, 0, 1280, 720},
                                                       PIG_Rectangle{0, 0, 1280, 720}, 32, 0.0f, 1.0f);
    ChatProxy* store = ChatProxy::GetInstance();
    ASSERT_NE(store, nullptr);
    store->ChatProxy_SetOwnUser(ANW_ChatSender{7, W("ann"), W("Ann"), ChatText()});
    m_World.addUser({10, "cid", "avatar-m", 0, 0, 0, 0, ""});
    worldtest::User bob, cid;
    ASSERT_TRUE(m_World.user(9, bob));
    ASSERT_TRUE(m_World.user(10, cid));
    m_Room->userEnters(bob);
    m_Room->userEnters(cid);
    // Balloons over the heads, living twice a hide delay of 2 s.
    m_Options->Options_SetS32(u"balloonplacementchatscene", 1);
    auto* delay = m_Options->FindNode<DAB_F32>(u"roomballoonhidedelay");
    ASSERT_NE(delay, nullptr);
    delay->F32_SetValue(2.0f, 0);

    SGS_ChatScene* overlay = StartOverlay();
    ASSERT_NE(overlay, nullptr);
    m_Scene->Scene_SetCamera(m_Scene->Scene_GetCamera(u"cam-main", 1));
    SGC_Chat* chat = overlay->ChatScene_GetChat();
    ASSERT_NE(chat, nullptr);
    AUI_ChatSceneObserver* observer = overlay->ChatScene_GetObserver();
    ASSERT_EQ(observer->ChatSceneObserver_GetPlacementKind(), 1);
    struct Placed
    {
        int32_t id;
        float x;
    } placed[] = {{7, 0.0f}, {9, -1.5f}, {10, 1.5f}};
    std::map<int32_t, SGS_User*> avatars;
    for (const Placed& p : placed)
    {
        SGS_User* avatar = Avatar(p.id, W(std::to_string(p.id)).StringMemory_GetText());
        ASSERT_NE(avatar, nullptr);
        avatar->Body_SetPosition({p.x, 0.0f, 0.0f}, 0);
        avatar->User_SetHeadOffset({0.0f, 0.0f, 1.5f});
        chat->Chat_AddParticipant(uint64_t(p.id));
        avatars[p.id] = avatar;
    }
    Enter();
    Step(1.0f);
    const auto head = [&](int32_t id)
    {
        MAT_Vector3 point{0.0f, 0.0f, 0.0f};
        EXPECT_EQ(avatars[id]->Visual_GetAnchorPoint(point, 3, 1), 1);
        return point;
    };
    const auto balloonOf = [&](uint64_t messageId) -> AUI_Balloon*
    {
        for (AUI_Balloon* b : observer->ChatSceneObserver_GetBalloons())
            if (b->Balloon_GetMessage() && b->Balloon_GetMessage()->m_MessageId == messageId) return b;
        return nullptr;
    };
    const auto shown = [](AUI_Balloon* b)
    { return b && b->Balloon_GetWindow() && b->Balloon_GetWindow()->state != USI_Node_Window::STATE_HIDDEN; };
    const auto say = [&](int32_t user, uint64_t id, const char* text)
    {
        m_Room->userSays(user, std::string(R"({"t":")") + text + "\"}");
        return Until([&] { return chat->Chat_FindMessage(id) != nullptr; });
    };

    // Each user's line stands 36 pixels above that user's projected head.
    ASSERT_TRUE(say(9, 1, "hi from bob"));
    ASSERT_TRUE(say(10, 2, "hi from cid"));
    Step(0.5f);
    for (const auto& [id, user] : {std::pair<uint64_t, int32_t>{1, 9}, {2, 10}})
    {
        AUI_Balloon* b = balloonOf(id);
        ASSERT_TRUE(shown(b)) << id;
        EXPECT_NEAR(b->Balloon_GetWindow()->m_Position.y, head(user).y - 36.0f, 1.0f) << id;
        EXPECT_NEAR(b->Balloon_GetWindow()->m_Position.x, head(user).x, 1.0f) << id;
    }
    // A second line of bob's stacks above the first.
    ASSERT_TRUE(say(9, 3, "bob again"));
    Step(0.5f);
    ASSERT_TRUE(shown(balloonOf(3)));
    EXPECT_NEAR(balloonOf(3)->Balloon_GetWindow()->m_Position.y, head(9).y - 36.0f, 1.0f);
    EXPECT_LT(balloonOf(1)->Balloon_GetWindow()->m_Position.y,
              balloonOf(3)->Balloon_GetWindow()->m_Position.y);

    // The left column: every balloon moves into the left 12 % of the screen.
    m_Options->Options_SetBalloonPlacementChatScene(0);
    Step(0.5f);
    Step(0.5f);
    const AUI_ChatSceneObserver::Layout& layout = observer->ChatSceneObserver_GetLayout();
    for (uint64_t id : {1, 2, 3})
    {
        ASSERT_TRUE(shown(balloonOf(id))) << id;
        EXPECT_LT(balloonOf(id)->Balloon_GetWindow()->m_Position.x + layout.anchor.x,
                  0.12f * 1280.0f + 128.0f)
            << id;
    }

    // Scrolled back by one message, another line arrives: the same balloons stay.
    overlay->ChatScene_Scroll(0);
    std::vector<uint64_t> before;
    for (AUI_Balloon* b : observer->ChatSceneObserver_GetBalloons())
        before.push_back(b->Balloon_GetMessage()->m_MessageId);
    ASSERT_TRUE(say(10, 4, "cid again"));
    Step(0.1f);
    std::vector<uint64_t> after;
    for (AUI_Balloon* b : observer->ChatSceneObserver_GetBalloons())
        after.push_back(b->Balloon_GetMessage()->m_MessageId);
    EXPECT_EQ(after, before);
    overlay->ChatScene_Scroll(2);

    // Over the heads again, a line that outlives twice the hide delay disappears.
    m_Options->Options_SetBalloonPlacementChatScene(1);
    ASSERT_TRUE(say(9, 5, "short lived"));
    Step(0.5f);
    ASSERT_TRUE(shown(balloonOf(5)));
    for (int i = 0; i < 6; ++i) Step(1.0f);
    ASSERT_NE(balloonOf(5), nullptr);
    EXPECT_NE(balloonOf(5)->Balloon_GetWindow()->state, USI_Node_Window::STATE_SHOWN);

    // A poke from bob to cid flies for 1.5 s and then follows cid.
    SGA_Poke poke;
    auto* data = new SGA_Poke::Data();
    poke.m_LoadData.Reference_Assign(data);
    data->m_Picture.Reconstruct(8, 8);
    data->m_Size[0] = 32.0f;
    data->m_Size[1] = 32.0f;
    data->m_Durations[SGA_Poke::Data::DURATION_TOTAL] = 30.0f;
    overlay->ChatScene_CreatePoke(&poke, 1.0f, {9, 0}, ChatText(u"bob"), {10, 0}, ChatText(u"cid"));
    ASSERT_EQ(observer->ChatSceneObserver_GetPokes().size(), 1u);
    const AUI_ChatSceneObserver::Poke* flying = observer->ChatSceneObserver_GetPokes()[0];
    const float start = m_Scene->Scene_GetTime();
    while (m_Scene->Scene_GetTime() < start + 1.4f)
    {
        Step(1.0f / 30.0f);
        EXPECT_LE(flying->state, 1);
    }
    for (int i = 0; i < 6; ++i) Step(1.0f / 30.0f);
    EXPECT_EQ(flying->state, 2);
    const MAT_Vector3 landed = head(10) + flying->offset;
    EXPECT_NEAR(flying->window->m_Position.x, std::floor(landed.x), 1.0f);
    avatars[10]->Body_SetPosition({3.0f, 0.0f, 0.0f}, 0);
    const MAT_Vector3 moved = head(10) + flying->offset;
    for (int i = 0; i < 60; ++i) Step(1.0f / 30.0f);
    EXPECT_NEAR(flying->window->m_Position.x, std::floor(moved.x), 1.0f);
    overlay->ChatScene_Stop();
    poke.m_LoadData.Reference_Assign(nullptr);
    delete data;
    DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
}
