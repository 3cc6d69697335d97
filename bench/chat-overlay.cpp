// The chat overlay's balloon observer on the overlay's layout of data.big, over a scene of 15 avatars
// (head points, no assets) in a row 80 pixels apart under the scene's camera on a 1280 x 720
// canvas, with a room chat of two lines per avatar. (a) One frame in kind 1 with n = 10: 30 head
// balloons at rest and 20 pokes in flight, without drawing, against a plain loop that projects the
// same 15 head points and writes the 30 balloon and 20 poke window positions. Neighbouring balloons
// overlap, so the overlap passes pile them up and the counter gives how many stay on screen. The
// hide delay is 0, so that the balloons never age out over the run; the pokes are made anew
// (untimed) every 60 frames, before they land. (b) The rebuild after one new line: 29 balloons
// kept, one made; against making that one balloon from the template alone. CPU time.
#include "application/src/application_main/sgb_factory.h"
#include "base/mat_rng_uniform.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_message.h"
#include "data/dab_database.h"
#include "data/dab_value.h"
#include "files/mos_file.h"
#include "files/mos_pack_file.h"
#include "platform/os_windows.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_services.h"
#include "render/material/dob_screen.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "support/presence_roles_stand_ins.h"
#include "support/scene_host_stand_ins.h"
#include "ui/observers/aui_balloon.h"
#include "ui/observers/aui_chat_scene_observer.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_window.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kOverlayAvatars = 15;
constexpr int32_t kOverlayBalloonCount = 10; // n: kind 1 holds 3n balloons
constexpr int32_t kOverlayBalloons = 30;
constexpr int32_t kOverlayPokes = 20;
constexpr int32_t kOverlayOwnUser = 7;
constexpr int32_t kOverlayFirstUser = 101;
constexpr float kOverlayFrame = 1.0f / 60.0f;
constexpr int32_t kOverlayFramesPerFlight = 60; // 1 s of a 1.5 s flight

std::string OverlayRecord(int index, const std::string& type, const std::string& name,
                          const std::string& body = "")
{
    return "[n" + std::to_string(index) + "]\n{\nt = \"" + type + "\"\nn = \"" + name + "\"\n" + body + "}\n";
}

// The templates the overlay needs: the scene, the chat and its message, the options.
std::string OverlayDataBaseText()
{
    const std::string scene = OverlayRecord(
        0, "dab_node", "scene",
        OverlayRecord(0, "dab_node", "template",
                      OverlayRecord(0, "sgs_scene", "scene", OverlayRecord(0, "dab_node", "members"))) +
            OverlayRecord(1, "dab_node", "scenes"));
    const std::string chat =
        OverlayRecord(1, "dab_node", "chat",
                      OverlayRecord(0, "dab_node", "template",
                                    OverlayRecord(0, "sgc_chat", "chat",
                                                  OverlayRecord(0, "dab_u64", "participants") +
                                                      OverlayRecord(1, "dab_node", "messages") +
                                                      OverlayRecord(2, "dab_node", "local_messages")) +
                                        OverlayRecord(1, "sgc_chatmessage", "chatmessage")) +
                          OverlayRecord(1, "dab_node", "chats"));
    const std::string options =
        OverlayRecord(2, "dab_node", "data",
                      OverlayRecord(0, "dab_node", "template",
                                    OverlayRecord(0, "sgd_options", "options",
                                                  OverlayRecord(0, "dab_vector3", "pokesizescale",
                                                                "d0 = \"1.0,1.0,1.0\"\n"))));
    return scene + chat + options;
}

// A short line, different for every message.
std::string OverlayLine(uint64_t id)
{
    return "{\"t\":\"hi " + std::to_string(id) + "\"}";
}

// The program's real factory over a small database, the scene with its camera, 15 avatars, the
// overlay's layout in a shown handler, the options and data.big.
class OverlayWorld
{
public:
    OverlayWorld() : m_DataBase(u"tarvo", &m_Factory)
    {
        m_Folder = std::filesystem::temp_directory_path() /
                   ("tarvo_bench_chat_overlay_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        const std::string pack = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
        auto* depot = new MOS_PackFile::Depot(
            MOS_MakeFileName(OS_ToTemp(std::u16string(pack.begin(), pack.end()))), 0x22);
        m_Ready = depot->Depot_IsOpen() && MOS_PackFile::GetInstance().PackFile_AddDepot(depot);
        if (!m_Ready) m_Failure = "no data.big";

        m_Factory.m_DataBase.Reference_Assign(&m_DataBase);
        const std::filesystem::path file = m_Folder / "overlay.des";
        std::ofstream(file, std::ios::binary) << OverlayDataBaseText();
        m_Ready = m_Ready && m_DataBase.DataBase_Load(MOS_StringT<24, 1>(file.u16string().c_str()), 1,
                                                      m_DataBase.DataBase_GetRoot(), 0);
        if (!m_Ready && m_Failure.empty()) m_Failure = "the database did not load";
        m_Ui = std::make_unique<USI_Device>();
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, {0, 0, 1280, 720}, {0, 0, 1280, 720}, 32, 0.0f, 1.0f);
        SGS_SceneServices& services = SGS_GetSceneServices();
        services.dataBase = &m_DataBase;
        TST_GetSceneClock().clock = [] { return 0.0; };
        TST_GetSceneClock().sleep = [](uint32_t) {};
        if (!m_Ready) return;

        int32_t code = 0;
        DAB_Node* node = m_DataBase.DataBase_ReadNodeFromString(u"data.template.options", u"options", &code);
        m_Ready = RTTI_IsKindOf(node, SGD_Options::GetStaticClass());
        m_Failure = "no options";
        if (!m_Ready) return;
        m_Options = static_cast<SGD_Options*>(node);
        m_DataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"data")->Node_ChildAttach(m_Options);
        TST_GetPresenceHost().options = [this] { return m_Options; };

        node = m_DataBase.DataBase_ReadNodeFromString(u"scene.template.scene", u"room", &code);
        m_Ready = RTTI_IsKindOf(node, SGS_Scene::GetStaticClass());
        m_Failure = "no scene";
        if (!m_Ready) return;
        m_Scene = static_cast<SGS_Scene*>(node);
        m_DataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.scenes")->Node_ChildAttach(m_Scene);
        m_Scene->Scene_Begin(nullptr);
        SGS_Camera* camera = m_Scene->Scene_GetCamera(u"cam-main", 1);
        m_Ready = camera != nullptr;
        m_Failure = "no camera";
        if (!m_Ready) return;
        m_Scene->Scene_SetCamera(camera);
        // The camera 4 behind the row and above the heads, looking along +y, its axis on the
        // viewport's centre.
        MAT_CoordinateSystem eye = MAT_CoordinateSystem::GetStaticIdentity();
        eye.origin = {0.0f, -4.0f, 2.5f};
        camera->Body_SetCoordinateSystem(eye, 0);
        m_Scene->Scene_SetScreenPosition({0.5f, 0.5f}, 1);
        for (uint32_t beat = 1; beat <= 2; ++beat)
        {
            m_Scene->Scene_Step(0, beat, 30, float(beat) / 30.0f);
            m_Scene->Scene_Step(1, beat, 30, float(beat) / 30.0f);
        }

        // Fifteen avatars in a row across the view, 80 pixels apart, their heads 1.5 above their feet.
        for (int32_t i = 0; i < kOverlayAvatars; ++i)
        {
            const int32_t userId = kOverlayFirstUser + i;
            const std::string text = std::to_string(userId);
            const std::u16string name(text.begin(), text.end());
            auto* avatar = static_cast<SGS_User*>(
                m_Scene->Scene_CreateMember(u"SGS_User", name.c_str(), m_Scene->Scene_GetMemberNode()));
            m_Ready = avatar != nullptr;
            m_Failure = "no avatar";
            if (!m_Ready) return;
            auto* data = static_cast<SGD_User*>(m_Factory.Node_Create(u"SGD_User", name.c_str(), 0));
            data->m_UserId = userId;
            m_UserData.push_back(data);
            avatar->User_SetDataNode(data);
            avatar->Body_SetPosition(
                MAT_Vector3{-11.0f + 22.0f / 14.0f * float(i), 0.25f * float(i % 3), 0.0f}, 0);
            avatar->User_SetHeadOffset(MAT_Vector3{0.0f, 0.0f, 1.5f});
            m_Avatars.push_back(avatar);
        }
        // Every head on the canvas.
        m_Failure = "a head is off the canvas";
        for (SGS_User* avatar : m_Avatars)
        {
            MAT_Vector3 head;
            const MAT_Vector2 origin = m_Scene->Scene_GetOrigin();
            m_Ready = m_Ready && avatar->Visual_GetAnchorPoint(head, 3, 1) && head.x + origin.x >= 0.0f &&
                      head.x + origin.x < 1280.0f && head.y + origin.y >= 200.0f &&
                      head.y + origin.y < 720.0f;
        }
        if (!m_Ready) return;

        m_Root = USI_Node_Window::DynamicCast(USI_File().Load(MOS_FileName("gui/chatscene.usi"), 1, 0));
        m_Ready = m_Root != nullptr;
        m_Failure = "no overlay layout";
        if (!m_Ready) return;
        m_Handler = std::make_unique<USI_Handler>();
        m_Handler->SetRootWindow(m_Root);
        m_Handler->ShowRootWindow(0);
        m_Failure.clear();
    }
    ~OverlayWorld()
    {
        m_Handler.reset();
        if (m_Root) m_Ui->AddToGarbageCollector(m_Root, 0, 0);
        m_Ui->GarbageCollect();
        if (m_Scene)
        {
            DAB_Node* node = m_Scene;
            m_Factory.Factory_DeleteNode(&node, 0, 1);
        }
        for (SGD_User* data : m_UserData)
        {
            DAB_Node* node = data;
            m_Factory.Factory_DeleteNode(&node, 0, 1);
        }
        m_Factory.Factory_GarbageCollect();
        USI_File::DeleteLoadedFiles();
        m_Ui->GarbageCollect();
        TST_ClearPresenceStandIns();
        SGS_GetSceneServices() = SGS_SceneServices{};
        TST_ClearSceneHostStandIns();
        m_Ui.reset();
        MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // A new room chat of the 15 users holding two lines of each, the newest first by sender order.
    SGC_Chat* MakeChat()
    {
        int32_t code = 0;
        const std::string text = std::to_string(++m_Chats);
        const std::u16string name(text.begin(), text.end());
        DAB_Node* node = m_DataBase.DataBase_ReadNodeFromString(u"chat.template.chat", name.c_str(), &code);
        if (!RTTI_IsKindOf(node, SGC_Chat::GetStaticClass())) return nullptr;
        auto* chat = static_cast<SGC_Chat*>(node);
        m_DataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"chat.chats")->Node_ChildAttach(chat);
        for (int32_t i = 0; i < kOverlayAvatars; ++i)
            chat->Chat_AddParticipant(uint64_t(kOverlayFirstUser + i));
        for (int32_t i = 0; i < kOverlayBalloons; ++i)
            if (!Say(chat)) return nullptr;
        return chat;
    }
    // The next line, from the avatars in turn.
    SGC_ChatMessage* Say(SGC_Chat* chat)
    {
        const uint64_t id = ++m_MessageId;
        const uint64_t sender = uint64_t(kOverlayFirstUser) + id % uint64_t(kOverlayAvatars);
        SGC_ChatMessage::Text display;
        const std::string data = OverlayLine(id);
        const auto type = SGC_ChatMessage::ChatMessage_ReadData(
            display, SGC_ChatMessage::Text(std::u16string(data.begin(), data.end()).c_str()), 1, 0);
        const SGC_ChatMessage::Sender who{sender, SGC_ChatMessage::Text(u"visitor"), SGC_ChatMessage::Text()};
        return chat->Chat_AppendMessage(id, who, 0, 55, type, display, 1700000000, 0, 0, 0, nullptr);
    }
    void DeleteNode(DAB_Node* node)
    {
        m_Factory.Factory_DeleteNode(&node, 0, 1);
        m_Factory.Factory_GarbageCollect();
        m_Ui->GarbageCollect();
    }

    OS_Windows m_Os;
    SGB_Factory m_Factory;
    DAB_DataBase m_DataBase;
    std::filesystem::path m_Folder;
    std::unique_ptr<USI_Device> m_Ui;
    SGD_Options* m_Options = nullptr;
    SGS_Scene* m_Scene = nullptr;
    std::vector<SGS_User*> m_Avatars;
    std::vector<SGD_User*> m_UserData;
    USI_Node_Window* m_Root = nullptr;
    std::unique_ptr<USI_Handler> m_Handler;
    std::string m_Failure;
    int32_t m_Chats = 0;
    uint64_t m_MessageId = 0;
    bool m_Ready = false;
};

OverlayWorld*& OverlayWorldInstance()
{
    static OverlayWorld* world = nullptr;
    return world;
}

OverlayWorld& World()
{
    if (!OverlayWorldInstance()) OverlayWorldInstance() = new OverlayWorld();
    return *OverlayWorldInstance();
}

// The observer over a new chat of 30 lines in kind 1 with n = 10, its balloons laid out and at rest.
class OverlaySession
{
public:
    explicit OverlaySession(OverlayWorld& world) : m_World(world)
    {
        m_Chat = world.MakeChat();
        if (!m_Chat) return;
        // A released observer hid its array windows.
        for (const char16_t* name : {u"BalloonArrayWindow", u"PokeArrayWindow"})
            if (auto* window =
                    USI_Node_Window::DynamicCast(world.m_Root->FindNodeByName(MOS_StringTemp(name))))
                window->Show(0);
        MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Seed(1234);
        m_Observer = std::make_unique<AUI_ChatSceneObserver>();
        m_Observer->ChatSceneObserver_Init(world.m_Handler.get(), kOverlayOwnUser, 0, world.m_Scene, m_Chat,
                                           kOverlayBalloonCount, 0.0f, 1, 1.0f);
        m_Observer->ChatSceneObserver_Rebuild(1, 0);
        // Past the glides into place.
        for (int i = 0; i < 30; ++i) Frame();
        m_Picture.Reconstruct(32, 32);
    }
    ~OverlaySession()
    {
        if (m_Observer) m_Observer->ChatSceneObserver_Release();
        m_Observer.reset();
        if (m_Chat) m_World.DeleteNode(m_Chat);
    }
    bool Ready() const
    {
        return m_Observer && m_Observer->ChatSceneObserver_GetBalloons().size() == size_t(kOverlayBalloons);
    }
    // The overlay's window stands at the scene's origin.
    PIG_Point Origin() const
    {
        const MAT_Vector2 origin = m_World.m_Scene->Scene_GetOrigin();
        return PIG_Point{int32_t(origin.x), int32_t(origin.y)};
    }
    void Frame()
    {
        m_Now += kOverlayFrame;
        m_Observer->ChatSceneObserver_Update(m_Now, Origin());
    }
    // Lets the pokes in flight go and sends 20 new ones from avatar to avatar; after the first
    // frame they fly.
    void NewPokes()
    {
        m_Now += 0.3f; // past the pokes' duration of 1.25 s
        m_Observer->ChatSceneObserver_Update(m_Now, Origin());
        m_World.m_Ui->GarbageCollect();
        for (int32_t i = 0; i < kOverlayPokes; ++i)
        {
            const AUI_ChatSceneObserver::Pair from{kOverlayFirstUser + i % kOverlayAvatars, 0};
            // Another avatar, 1 to 14 places on.
            const AUI_ChatSceneObserver::Pair to{kOverlayFirstUser + (i + 1 + i * 7 % 14) % kOverlayAvatars,
                                                 0};
            m_Observer->ChatSceneObserver_CreatePoke(m_Now, from, to, &m_Picture, PIG_Point{32, 32}, 1.25f,
                                                     1.0f);
        }
        m_Observer->ChatSceneObserver_Update(m_Now, Origin());
    }
    int32_t FlyingPokes() const
    {
        int32_t n = 0;
        for (const AUI_ChatSceneObserver::Poke* poke : m_Observer->ChatSceneObserver_GetPokes())
            n += poke->state == 1 ? 1 : 0;
        return n;
    }
    int32_t ShownBalloons() const
    {
        int32_t n = 0;
        for (AUI_Balloon* b : m_Observer->ChatSceneObserver_GetBalloons())
            if (USI_Node_Window* w = b->Balloon_GetWindow())
                n += w->state == USI_Node_Window::STATE_SHOWN || w->state == USI_Node_Window::STATE_SHOWING
                         ? 1
                         : 0;
        return n;
    }

    OverlayWorld& m_World;
    SGC_Chat* m_Chat = nullptr;
    std::unique_ptr<AUI_ChatSceneObserver> m_Observer;
    PIG_Bitmap32 m_Picture;
    float m_Now = 0.0f;
};

// A session on the world, or none with the benchmark skipped.
std::unique_ptr<OverlaySession> OverlayStart(benchmark::State& state)
{
    OverlayWorld& world = World();
    if (!world.m_Ready)
    {
        state.SkipWithError(world.m_Failure.c_str());
        return nullptr;
    }
    auto session = std::make_unique<OverlaySession>(world);
    if (!session->Ready())
    {
        state.SkipWithError("the chat did not make 30 balloons");
        return nullptr;
    }
    return session;
}

void OverlayCounters(benchmark::State& state, const OverlaySession& session)
{
    state.counters["shown_balloons"] = float(session.ShownBalloons());
    state.counters["pokes"] = float(session.FlyingPokes());
}

// ---- (a) one frame ----

void Ours_Frame(benchmark::State& state)
{
    const std::unique_ptr<OverlaySession> started = OverlayStart(state);
    if (!started) return;
    OverlaySession& session = *started;
    session.NewPokes();
    if (session.FlyingPokes() != kOverlayPokes) state.SkipWithError("the pokes do not fly");
    int32_t frame = 0;
    for (auto _ : state)
    {
        session.Frame();
        if (++frame == kOverlayFramesPerFlight)
        {
            state.PauseTiming();
            frame = 0;
            const bool landed = session.FlyingPokes() != kOverlayPokes;
            session.NewPokes();
            state.ResumeTiming();
            if (landed)
            {
                state.SkipWithError("a poke landed");
                break;
            }
        }
    }
    OverlayCounters(state, session);
}

void Peer_Frame(benchmark::State& state)
{
    const std::unique_ptr<OverlaySession> started = OverlayStart(state);
    if (!started) return;
    OverlaySession& session = *started;
    OverlayWorld& world = session.m_World;
    session.NewPokes();
    // The windows and whose head each stands over: balloon i over its sender, a pile of two; the
    // pokes over their targets at their offsets.
    struct Item
    {
        USI_Node_Window* window;
        int32_t avatar;
        MAT_Vector3 offset;
    };
    std::vector<Item> items;
    const auto avatarOf = [](uint64_t userId) { return int32_t(userId) - kOverlayFirstUser; };
    int32_t pile[kOverlayAvatars] = {};
    for (AUI_Balloon* b : session.m_Observer->ChatSceneObserver_GetBalloons())
    {
        const int32_t a = avatarOf(b->m_SenderId);
        items.push_back(
            {b->Balloon_GetWindow(), a, MAT_Vector3{0.0f, -36.0f - 50.0f * float(pile[a]++), 0.0f}});
    }
    for (AUI_ChatSceneObserver::Poke* poke : session.m_Observer->ChatSceneObserver_GetPokes())
        items.push_back({poke->window, avatarOf(uint64_t(poke->target.userId)), poke->offset});
    MAT_Vector3 heads[kOverlayAvatars];
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kOverlayAvatars; ++i)
            world.m_Avatars[size_t(i)]->Visual_GetAnchorPoint(heads[i], 3, 1);
        for (Item& item : items)
        {
            const MAT_Vector3 at = heads[item.avatar] + item.offset;
            item.window->m_Position = MAT_Vector3{std::floor(at.x), std::floor(at.y), 0.0f};
        }
        benchmark::DoNotOptimize(items.data());
    }
    OverlayCounters(state, session);
}

// ---- (b) the rebuild after one new line ----

void Ours_Rebuild(benchmark::State& state)
{
    const std::unique_ptr<OverlaySession> started = OverlayStart(state);
    if (!started) return;
    OverlaySession& session = *started;
    OverlayWorld& world = session.m_World;
    for (auto _ : state)
    {
        state.PauseTiming();
        world.Say(session.m_Chat);
        const std::vector<AUI_Balloon*> before = session.m_Observer->ChatSceneObserver_GetBalloons();
        state.ResumeTiming();
        session.m_Observer->ChatSceneObserver_Rebuild(1, 0);
        state.PauseTiming();
        // 29 kept, one made, the oldest retired: deleted at the next frame. The chat grows; a
        // rebuild reads its newest 30 lines.
        const std::vector<AUI_Balloon*>& after = session.m_Observer->ChatSceneObserver_GetBalloons();
        const bool kept = after.size() == size_t(kOverlayBalloons) &&
                          session.m_Observer->ChatSceneObserver_GetRetired().size() == 1 &&
                          std::vector<AUI_Balloon*>(after.begin() + 1, after.end()) ==
                              std::vector<AUI_Balloon*>(before.begin(), before.end() - 1);
        session.Frame();
        world.m_Ui->GarbageCollect(); // the device's end of frame
        state.ResumeTiming();
        if (!kept)
        {
            state.SkipWithError("the rebuild did not keep 29 balloons");
            break;
        }
    }
}

void Peer_Rebuild(benchmark::State& state)
{
    const std::unique_ptr<OverlaySession> started = OverlayStart(state);
    if (!started) return;
    OverlaySession& session = *started;
    OverlayWorld& world = session.m_World;
    USI_Node* balloonTemplate = world.m_Root->FindNodeByName(MOS_StringTemp(u"BalloonTemplate"));
    for (auto _ : state)
    {
        state.PauseTiming();
        SGC_ChatMessage* message = world.Say(session.m_Chat);
        state.ResumeTiming();
        auto balloon = std::make_unique<AUI_Balloon>(64, 256);
        benchmark::DoNotOptimize(balloon->Balloon_Create(balloonTemplate, message, session.m_Now));
        state.PauseTiming();
        balloon.reset();
        world.m_Ui->GarbageCollect();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK(Ours_Frame)->Name("ours:chat_overlay_frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(Peer_Frame)->Name("peer:chat_overlay_frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_Rebuild)->Name("ours:chat_overlay_rebuild")->Unit(benchmark::kMicrosecond);
BENCHMARK(Peer_Rebuild)->Name("peer:chat_overlay_rebuild")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    delete OverlayWorldInstance();
    OverlayWorldInstance() = nullptr;
    benchmark::Shutdown();
    return 0;
}
