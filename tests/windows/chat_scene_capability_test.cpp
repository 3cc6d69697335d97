// The chat overlay of a room entered at the room test server, with two avatars in its scene: a
// scripted user's line reaches the overlay's session and its observer, touching its balloon
// highlights the sender's avatar until the pointer leaves, a pair-animation request accepted from
// its balloon reaches the server as a chat edit whose answer rewrites the message, a picture dropped
// on the other user's avatar is scaled down and uploaded for that user through the real file
// uploader (web API and TLS storage on loopback), and the visited rooms are walked back and forward.
#include "chat/room_login_world.h"
#include "windows/chat_scene_avatar.h"

#include "application/src/application_main/sgb_web_requester.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_file_uploader.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/bitmap/pig_picture_modifier.h"
#include "picture/pig_picture.h"
#include "platform/os_windows.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_scene.h"
#include "ui/observers/aui_chat_scene_observer.h"
#include "windows/sgs_chat_scene.h"

#include <algorithm>
#include <cfloat>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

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
        SGB_PublishUploadRequests(SGA_GetAssetServices().uploads, m_Requester);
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
            SGA_GetAssetServices().uploads = SGA_UploadRequests();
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
    ASSERT_EQ(observer->Observer_GetChat(), chat);
    SGS_User* bobAvatar = Avatar(9, u"bob");
    ASSERT_NE(Avatar(7, u"ann"), nullptr);
    ASSERT_NE(bobAvatar, nullptr);
    Enter();
    ASSERT_TRUE(m_Applet->m_Opened.empty()) << m_Applet->m_Opened.front();
    Step(1.0f);

    // The scripted user's line reaches the session and the observer.
    observer->m_Calls.clear();
    m_Room->userSays(9, R"({"t":"grüße ✓"})");
    ASSERT_TRUE(Until([&] { return chat->Chat_FindMessage(1) != nullptr; }));
    SGC_ChatMessage* line = chat->Chat_FindMessage(1);
    EXPECT_EQ(std::u16string(line->m_DisplayText.StringMemory_GetText(), size_t(line->m_DisplayText.StringMemory_GetLength())),
              u"grüße ✓");
    EXPECT_EQ(line->m_SenderId, 9u);
    EXPECT_NE(std::find(observer->m_Calls.begin(), observer->m_Calls.end(), "update 1 0"), observer->m_Calls.end());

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
    observer->PairAnimationAccept.Event_Fire(request);
    ASSERT_TRUE(Until([&] { return !Calls("chat_edit").empty(); }));
    const std::vector<prototest::ApiCall> edits = Calls("chat_edit");
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].body.value("id", 0), 2);
    EXPECT_EQ(edits[0].body.value("anim_reply", -1), 77);
    EXPECT_FALSE(edits[0].body.contains("anim_reply_info"));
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
    ASSERT_TRUE(Until([&] { return Calls("chat_edit").size() == 3; }));
    const std::vector<prototest::ApiCall> answers = Calls("chat_edit");
    EXPECT_EQ(answers[1].body, (nlohmann::json{{"id", 3}, {"anim_reply", 0}}));
    EXPECT_EQ(answers[2].body, (nlohmann::json{{"id", 3}, {"anim_reply", 0}, {"anim_reply_info", "timeout"}}));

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
    const std::vector<nettest::HttpRequestRecord> api = m_Web.requests();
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
