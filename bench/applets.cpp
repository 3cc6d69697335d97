// Switching the client's main view as the tab clicks of a busy session do: a room, the own avatar
// and twenty private chats, in a cycle of 40 switches (room, chat 0, own avatar, chat 1, room, ...),
// every one a change of the main view. "ours" asks the active applet with ActiveApplet_ShowChatScene,
// ActiveApplet_ShowUser and ActiveApplet_ShowPresenceChat; the applets are real ones under the
// applet controller, with scenes, viewports, render scenes and both camera navigations, so that the
// type's settings reach real navigations and the others are really deactivated. "peer" is a plain
// loop in the same run over an array of applet records that makes the same class tests (parent
// chains walked), the same deactivation flags, the same setting copies into two navigation records
// and the same draw-flag writes. CPU time of the main thread; the counter gives nanoseconds per
// switch.
#include "bench_scene_windows.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/root/sgx_user.h"
#include "applets/service/sgx_active_applet.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_presence_chat.h"
#include "render/scene/ren_scene.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kChats = 20;
constexpr int32_t kRoomId = 7;
constexpr int32_t kFirstBuddy = 100;
constexpr int32_t kCycle = 2 * kChats;

// The nth switch of the cycle: 0 the room, 1 the own avatar, 2 + i the ith chat.
int32_t SwitchTarget(int32_t step)
{
    if (step % 2) return 2 + step / 2;
    return (step / 2) % 2 ? 1 : 0;
}

MOS_StringT<24, 1> Text(const std::string& text)
{
    return MOS_StringT<24, 1>(std::u16string(text.begin(), text.end()).c_str());
}

class MainViewWorld : public BenchSceneWindows
{
public:
    MainViewWorld() : BenchSceneWindows("main_view", u"room")
    {
        if (!m_Ready) return;
        m_Ready = false;
        m_Renderer->Renderer_SetShadowQuality(REN_Renderer::RQ_MEDIUM);
        m_Scenes = static_cast<SGS_SceneController*>(
            m_Factory.Node_Create(u"SGS_SceneController", u"scenecontroller", 0));
        if (!m_Scenes) return;
        m_Scenes->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"scenes", 0));
        m_Scenes->SceneController_Start();
        SGS_GetSceneServices().sceneController = [this] { return m_Scenes; };

        DAB_Node* made = m_Factory.Node_Create(u"SGX_AppletController", u"appletcontroller", 0);
        if (!RTTI_IsKindOf(made, SGX_AppletController::GetStaticClass())) return;
        m_Applets = static_cast<SGX_AppletController*>(made);
        m_Applets->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"applets", 0));
        m_DataBase.DataBase_GetRoot()->Node_ChildAttach(m_Applets);
        m_Applets->AppletController_Start();

        m_Room = Started(u"SGX_ChatScene", std::to_string(kRoomId));
        m_Own = Started(u"SGX_User", "0");
        for (int32_t i = 0; i < kChats; ++i)
            m_Chats.push_back(Started(u"SGX_PresenceChat", std::to_string(kFirstBuddy + i)));
        if (!m_Room || !m_Own) return;
        for (SGX_Applet* chat : m_Chats)
            if (!chat) return;
        m_Active.ActiveApplet_SetOwner(m_Room);
        m_Active.ActiveApplet_Reset();
        // One whole cycle, checked: every switch lands on its applet.
        for (int32_t step = 0; step < kCycle; ++step)
            if (Switch(step) != Expected(step)) return;
        m_Ready = true;
    }
    ~MainViewWorld() override
    {
        if (m_Applets)
        {
            m_Applets->AppletController_End();
            m_Factory.Factory_GarbageCollect();
            DeleteNode(m_Applets);
        }
        SGS_GetSceneServices().sceneController = nullptr;
        DeleteNode(m_Scenes);
        m_Factory.Factory_GarbageCollect();
    }

    SGX_Applet* Switch(int32_t step)
    {
        const int32_t target = SwitchTarget(step);
        if (target == 0)
            m_Active.ActiveApplet_ShowChatScene(kRoomId, 1, 1, nullptr);
        else if (target == 1)
            m_Active.ActiveApplet_ShowUser(0, -1, 1, 1, nullptr);
        else
            m_Active.ActiveApplet_ShowPresenceChat(kFirstBuddy + target - 2, 1, 1, nullptr);
        return m_Active.ActiveApplet_GetActiveApplet();
    }
    SGX_Applet* Expected(int32_t step) const
    {
        const int32_t target = SwitchTarget(step);
        return target == 0 ? m_Room : target == 1 ? m_Own : m_Chats[size_t(target - 2)];
    }

    SGS_SceneController* m_Scenes = nullptr;
    SGX_AppletController* m_Applets = nullptr;
    SGX_ActiveApplet m_Active;
    SGX_Applet* m_Room = nullptr;
    SGX_Applet* m_Own = nullptr;
    std::vector<SGX_Applet*> m_Chats;

private:
    // An applet under the controller's list with its scene and both camera navigations.
    SGX_Applet* Started(const char16_t* className, const std::string& id)
    {
        DAB_Text name = SGX_GetAppletKey(MOS_StringTemp(className));
        name += Text("-" + id);
        DAB_Node* node = m_Factory.Node_Create(MOS_StringTemp(className), MOS_StringTemp(name), 0);
        if (!RTTI_IsKindOf(node, SGX_Applet::GetStaticClass())) return nullptr;
        auto* applet = static_cast<SGX_Applet*>(node);
        m_Applets->FindNode<DAB_Node>(u"applets")->Node_ChildAttach(applet);
        applet->SGX_Applet::Applet_Start(nullptr);
        applet->Applet_CreateCameraNavigation(0, 1, 1, 1, 1);
        applet->Applet_CreateCameraNavigation(1, 1, 0, 1, 0);
        if (!applet->Applet_GetScene() || !applet->Applet_GetCameraNavigation(0) ||
            !applet->Applet_GetCameraNavigation(1))
            return nullptr;
        return applet;
    }
};

MainViewWorld*& MainViewWorldInstance()
{
    static MainViewWorld* world = nullptr;
    return world;
}

MainViewWorld* ReadyWorld(benchmark::State& state)
{
    MainViewWorld*& world = MainViewWorldInstance();
    if (!world) world = new MainViewWorld();
    if (!world->m_Ready) state.SkipWithError("the applets could not be made or switched");
    return world->m_Ready ? world : nullptr;
}

void PerSwitch(benchmark::State& state)
{
    state.counters["ns_per_switch"] = benchmark::Counter(
        double(state.iterations()) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OursMainView(benchmark::State& state)
{
    MainViewWorld* world = ReadyWorld(state);
    if (!world) return;
    int32_t step = 0;
    int32_t wrong = 0;
    for (auto _ : state)
    {
        SGX_Applet* shown = world->Switch(step);
        wrong += shown != world->Expected(step);
        step = step + 1 == kCycle ? 0 : step + 1;
        benchmark::DoNotOptimize(shown);
    }
    if (wrong) state.SkipWithError("a switch showed another applet");
    PerSwitch(state);
}

// ---- the plain form ----

struct PeerClass
{
    const PeerClass* parent;
};
const PeerClass kApplet{nullptr};
const PeerClass kUser{&kApplet}, kChat{&kApplet}, kRoom{&kApplet}, kPreview{&kApplet}, kAvatar{&kApplet},
    kModel{&kApplet}, kOther{&kApplet};

bool PeerIsKindOf(const PeerClass* cls, const PeerClass* wanted)
{
    for (; cls; cls = cls->parent)
        if (cls == wanted) return true;
    return false;
}

// What the settings give a navigation.
struct PeerNavigation
{
    int32_t resets[3];
    int32_t sniperLevels;
    float sniperFactor, sniperDuration;
    float scale[2], damping[2], follow[2];
    float dragHold;
    int32_t inputs[4];
    float limits[4];
    int32_t autoReset[2];
    float autoResetTimes[2];
    float flatZoom[4];
    int32_t flatZoomOn;
};

struct PeerApplet
{
    const PeerClass* cls;
    int32_t id;
    int32_t type;
    bool active;
    bool shown;
    bool focused;
    bool shadowPlane;
    uint32_t sceneFlags;
    uint32_t drawFlags;
    float shadowIntensity;
    PeerNavigation main, arc;
};

struct PeerView
{
    std::vector<PeerApplet> applets;
    SGX_ActiveApplet::Settings entries[SGX_ActiveApplet::kTypeCount];
    PeerApplet* current = nullptr;
    int32_t lastCameraType = 13;
    int32_t changes = 0;
};

PeerApplet* PeerFind(PeerView& view, const PeerClass* cls, int32_t id)
{
    for (PeerApplet& applet : view.applets)
        if (applet.id == id && PeerIsKindOf(applet.cls, cls)) return &applet;
    return nullptr;
}

void PeerApply(PeerView& view, PeerApplet& applet)
{
    const SGX_ActiveApplet::Settings& e = view.entries[applet.type];
    applet.shadowIntensity = e.m_ShadowIntensity;
    applet.shadowPlane = applet.type != 5;
    const int32_t resetZoom = applet.type == 1 && view.lastCameraType != 1;
    if (applet.type == 1) view.lastCameraType = 1;
    PeerNavigation& m = applet.main;
    m.resets[0] = m.resets[1] = 0;
    m.resets[2] = resetZoom;
    m.sniperLevels = e.m_SniperLevels;
    m.sniperFactor = e.m_SniperFactor;
    m.sniperDuration = e.m_SniperDuration;
    std::memcpy(m.scale, &e.m_RotationScale, sizeof m.scale);
    std::memcpy(m.damping, &e.m_RotationDamping, sizeof m.damping);
    std::memcpy(m.follow, &e.m_RotationFollow, sizeof m.follow);
    m.dragHold = e.m_DragHoldTime;
    m.inputs[0] = e.m_HorizontalOn;
    m.inputs[1] = e.m_VerticalOn;
    m.inputs[2] = e.m_InputOn;
    m.inputs[3] = e.m_PanOn;
    m.limits[0] = e.m_HorizontalMinimum;
    m.limits[1] = e.m_HorizontalMaximum;
    m.limits[2] = e.m_VerticalMinimum;
    m.limits[3] = e.m_VerticalMaximum;
    m.autoReset[0] = e.m_AutoResetZoom;
    m.autoReset[1] = e.m_AutoResetPosition;
    m.autoResetTimes[0] = e.m_AutoResetDelay;
    m.autoResetTimes[1] = e.m_AutoResetDuration;
    PeerNavigation& a = applet.arc;
    a.flatZoom[0] = e.m_ArcStartZoom;
    a.flatZoom[1] = e.m_ArcZoomStep;
    a.flatZoom[2] = e.m_ArcMinimumZoom;
    a.flatZoom[3] = e.m_ArcMaximumZoom;
    a.flatZoomOn = e.m_ArcZoomOn;
    applet.sceneFlags = e.m_UserVisible == 0 ? applet.sceneFlags | 0x200u : applet.sceneFlags & ~0x200u;
}

PeerApplet* PeerSwitch(PeerView& view, int32_t step)
{
    const int32_t target = SwitchTarget(step);
    PeerApplet* wanted = target == 0   ? PeerFind(view, &kRoom, kRoomId)
                         : target == 1 ? PeerFind(view, &kUser, 0)
                                       : PeerFind(view, &kChat, kFirstBuddy + target - 2);
    if (view.current) view.current->drawFlags |= 0x1;
    for (PeerApplet& other : view.applets)
    {
        if (&other == wanted) continue;
        if (PeerIsKindOf(other.cls, &kUser) || PeerIsKindOf(other.cls, &kChat) ||
            PeerIsKindOf(other.cls, &kRoom) || PeerIsKindOf(other.cls, &kPreview) ||
            PeerIsKindOf(other.cls, &kAvatar) || PeerIsKindOf(other.cls, &kModel))
        {
            other.shown = false;
            other.active = false;
        }
    }
    if (wanted != view.current)
    {
        if (view.current) view.current->drawFlags &= ~0x1u;
        view.current = wanted;
        ++view.changes;
    }
    if (wanted)
    {
        wanted->drawFlags |= 0x1;
        PeerApply(view, *wanted);
        wanted->active = wanted->shown = wanted->focused = true;
    }
    return wanted;
}

void PeerMainView(benchmark::State& state)
{
    PeerView view;
    SGX_ActiveApplet table;
    for (int32_t type = 0; type < SGX_ActiveApplet::kTypeCount; ++type)
        view.entries[type] = table.ActiveApplet_GetRecord(1).m_Entries[type];
    // The controller's list: the root applet, the room, the own avatar, the chats.
    view.applets.push_back({&kOther, 0, 13});
    view.applets.push_back({&kRoom, kRoomId, 5});
    view.applets.push_back({&kUser, 0, 1});
    for (int32_t i = 0; i < kChats; ++i) view.applets.push_back({&kChat, kFirstBuddy + i, 4});
    int32_t step = 0;
    int32_t wrong = 0;
    for (auto _ : state)
    {
        PeerApplet* shown = PeerSwitch(view, step);
        const int32_t target = SwitchTarget(step);
        wrong += !shown || shown != &view.applets[size_t(target == 0 ? 1 : target == 1 ? 2 : target + 1)];
        step = step + 1 == kCycle ? 0 : step + 1;
        benchmark::DoNotOptimize(shown);
    }
    if (wrong) state.SkipWithError("a switch showed another applet");
    PerSwitch(state);
}
} // namespace

BENCHMARK(OursMainView)->Name("ours:main-view")->Unit(benchmark::kNanosecond);
BENCHMARK(PeerMainView)->Name("peer:main-view")->Unit(benchmark::kNanosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    delete MainViewWorldInstance();
    MainViewWorldInstance() = nullptr;
    benchmark::Shutdown();
    return 0;
}
