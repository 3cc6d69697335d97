// Switching the client's main view as the tab clicks of a busy session do: a room, the own avatar
// and twenty private chats, in a cycle of 40 switches (room, chat 0, own avatar, chat 1, room, ...),
// every one a change of the main view. "ours" asks the active applet with ActiveApplet_ShowChatScene,
// ActiveApplet_ShowUser and ActiveApplet_ShowPresenceChat; the applets are real ones under the
// applet controller, with scenes, viewports, render scenes and both camera navigations, so that the
// type's settings reach real navigations and the others are really deactivated.
// "peer" does the same work per switch in plain C++ (std containers, std::function listener lists,
// the C library's allocator): it looks the applet up by its built name in a hash map, copies the
// applet list, walks the parent chains of the class tests, and deactivates every other main-view
// applet (a private chat drops its menus and image viewer; a shown one fires the tool-tip hide,
// hides its viewport with the state event, and its scene follows with the visibility event). On a
// change the old render scene marks its visuals changed and loses the draw flag. The loading
// listener is removed and added again, the draw flag set, and the type's entry applied: shadow
// intensity and plane, the main camera's reset with an update (two steps of seven damped springs,
// nine eased channels, the view, frustum and viewport matrices, the change listeners and the
// scene's listener on them), the seven navigation setters (the input setter reconnecting its three
// scene listeners) and the arc navigation's zoom range, scene flags and the user-asset text. Then
// the activation: scene visibility, viewport show, focus moved with the focus-lost and focus-set
// listeners, the loading start with its tick listener, and the change event. CPU time of the main
// thread; the counter gives nanoseconds per switch.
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
#include "support/scene_host_stand_ins.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
constexpr int32_t kChats = 20;
constexpr int32_t kRoomId = 7;
constexpr int32_t kFirstBuddy = 100;
// Odd steps take one chat each, so 2 * 20 = 40 steps visit every chat once and the room and the
// own avatar ten times each. The last step is odd, so the wrap from step 39 to step 0 goes from a
// chat to the room and is a change too.
constexpr int32_t kCycle = 2 * kChats;

// The nth switch of the cycle: 0 the room, 1 the own avatar, 2 + i the ith chat.
int32_t SwitchTarget(int32_t step)
{
    // Step 1 gives 2 (chat 0), step 39 gives 21 (chat 19). Even steps alternate: 0 gives the room,
    // 2 the own avatar, 4 the room again.
    if (step % 2) return 2 + step / 2;
    return (step / 2) % 2 ? 1 : 0;
}

// Widens byte by byte, which is right only for ASCII; the ids passed here are a dash and digits.
MOS_StringT<24, 1> Text(const std::string& text)
{
    return MOS_StringT<24, 1>(std::u16string(text.begin(), text.end()).c_str());
}

// Builds the real applets once and keeps them for all runs of the benchmark. The constructor
// returns early on any failure and leaves m_Ready false, so callers must look at m_Ready before
// they use anything else here.
class MainViewWorld : public BenchSceneWindows
{
public:
    MainViewWorld() : BenchSceneWindows("main_view", u"room")
    {
        if (!m_Ready) return;
        // The base class has set m_Ready for its own part. It is cleared here so that each early
        // return below reports failure, and set again only after a whole cycle of switches has
        // been checked.
        m_Ready = false;
        m_Renderer->Renderer_SetShadowQuality(REN_Renderer::RQ_MEDIUM);
        m_Scenes = static_cast<SGS_SceneController*>(
            m_Factory.Node_Create(u"SGS_SceneController", u"scenecontroller", 0));
        if (!m_Scenes) return;
        m_Scenes->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"scenes", 0));
        m_Scenes->SceneController_Start();
        // The lambda captures this, so the destructor has to clear the hook before the object goes
        // away.
        TST_GetSceneHost().sceneController = [this] { return m_Scenes; };

        DAB_Node* made = m_Factory.Node_Create(u"SGX_AppletController", u"appletcontroller", 0);
        if (!RTTI_IsKindOf(made, SGX_AppletController::GetStaticClass())) return;
        m_Applets = static_cast<SGX_AppletController*>(made);
        m_Applets->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"applets", 0));
        // The controller is attached under the database root before it is started, and its
        // "applets" child already exists by then; Started() looks that child up by name for every
        // applet.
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
    // Also runs after a constructor that gave up half way, hence the test on m_Applets. The
    // applets are ended, collected and deleted while the scene controller still exists; only then
    // are the host's hook and the scene controller taken down.
    ~MainViewWorld() override
    {
        if (m_Applets)
        {
            m_Applets->AppletController_End();
            m_Factory.Factory_GarbageCollect();
            DeleteNode(m_Applets);
        }
        TST_GetSceneHost().sceneController = nullptr;
        DeleteNode(m_Scenes);
        m_Factory.Factory_GarbageCollect();
    }

    // Returns what the active applet reports after the request, not what was asked for, so that
    // comparing it with Expected() really tests the switch.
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
    // Uses the same SwitchTarget() as Switch(), with targets from 2 up mapped to m_Chats from 0
    // up: step 7 gives target 5, which is m_Chats[3].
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
        // The name is the class's key, a dash and the id. The id must be the one the Show calls
        // ask for: 7 for the room, 0 for the own avatar, 100 to 119 for the chats.
        DAB_Text name = SGX_GetAppletKey(MOS_StringTemp(className));
        name += Text("-" + id);
        DAB_Node* node = m_Factory.Node_Create(MOS_StringTemp(className), MOS_StringTemp(name), 0);
        if (!RTTI_IsKindOf(node, SGX_Applet::GetStaticClass())) return nullptr;
        auto* applet = static_cast<SGX_Applet*>(node);
        m_Applets->FindNode<DAB_Node>(u"applets")->Node_ChildAttach(applet);
        // The qualified name calls SGX_Applet's own Applet_Start without virtual dispatch, so an
        // override in the applet's class would not run here.
        applet->SGX_Applet::Applet_Start(nullptr);
        applet->Applet_CreateCameraNavigation(0, 1, 1, 1, 1);
        applet->Applet_CreateCameraNavigation(1, 1, 0, 1, 0);
        // An applet without its scene or one of its two navigations would make a switch cheaper
        // than it should be, so it counts as a failure; null makes the constructor leave m_Ready
        // false.
        if (!applet->Applet_GetScene() || !applet->Applet_GetCameraNavigation(0) ||
            !applet->Applet_GetCameraNavigation(1))
            return nullptr;
        return applet;
    }
};

// Returns the pointer by reference, so that ReadyWorld() can fill it on first use and main() can
// delete the world and set it back to null.
MainViewWorld*& MainViewWorldInstance()
{
    static MainViewWorld* world = nullptr;
    return world;
}

// The library may call a benchmark function several times while it looks for an iteration count;
// the world is built on the first call and reused. A world that failed is kept as well, so later
// runs report the error without building again.
MainViewWorld* ReadyWorld(benchmark::State& state)
{
    MainViewWorld*& world = MainViewWorldInstance();
    if (!world) world = new MainViewWorld();
    if (!world->m_Ready) state.SkipWithError("the applets could not be made or switched");
    return world->m_Ready ? world : nullptr;
}

void PerSwitch(benchmark::State& state)
{
    // A rate divides the value by the time and kInvert turns that over. With 1,000,000 switches in
    // 0.5 s the value is 0.001, the rate 0.002 and the inverse 500, the nanoseconds per switch.
    state.counters["ns_per_switch"] = benchmark::Counter(
        double(state.iterations()) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OursMainView(benchmark::State& state)
{
    MainViewWorld* world = ReadyWorld(state);
    if (!world) return;
    int32_t step = 0;
    // Wrong results are only counted inside the loop and reported after it. The plain form does
    // its comparison inside its loop too, so both sides carry that cost.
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

// A listener list as plain C++ writes one: std::function slots with ids.
template <class... A>
class PeerSignal
{
public:
    // Ids start at 1, so 0 is free to mean "not connected" in the variables that hold them.
    int Connect(std::function<void(A...)> slot)
    {
        m_Slots.push_back({++m_Next, std::move(slot)});
        return m_Next;
    }
    // Takes the id by reference and zeroes it, so a second call, or a call for a listener that was
    // never connected, does nothing. The order of the remaining slots is kept.
    void Disconnect(int& id)
    {
        if (!id) return;
        std::erase_if(m_Slots, [id](const auto& s) { return s.first == id; });
        id = 0;
    }
    // Runs the slots in the order they were connected. A slot must not connect to or disconnect
    // from the same signal, because that would change the vector during the loop. The arguments go
    // to each slot as lvalues, so one slot cannot move them away from the next.
    void Fire(A... args)
    {
        for (auto& slot : m_Slots) slot.second(args...);
    }

private:
    std::vector<std::pair<int, std::function<void(A...)>>> m_Slots;
    int m_Next = 0;
};

// A class is identified by the address of its PeerClass object; the name only serves to build the
// lookup key in PeerAdd() and PeerFind().
struct PeerClass
{
    const char* name;
    const PeerClass* parent;
};
const PeerClass kApplet{"sgx_applet", nullptr};
const PeerClass kUser{"sgx_user", &kApplet}, kChat{"sgx_presencechat", &kApplet},
    kRoom{"sgx_chatscene", &kApplet}, kPreview{"sgx_preview", &kApplet}, kAvatar{"sgx_avatar", &kApplet},
    kModel{"sgx_model", &kApplet}, kImageEditor{"sgx_imageeditor", &kApplet},
    kPictureEditor{"sgx_pictureeditor", &kApplet}, kItem{"sgx_item", &kApplet}, kOther{"sgx_tarvo", &kApplet};

// A class counts as a kind of itself, and a null class is a kind of nothing. With the two-level
// tables above, a failed test looks at the class and then at kApplet before it gives up.
bool PeerIsKindOf(const PeerClass* cls, const PeerClass* wanted)
{
    for (; cls; cls = cls->parent)
        if (cls == wanted) return true;
    return false;
}

// A timed value: eased from its start to its target over a duration.
struct PeerChannel
{
    float start = 0, target = 0, startTime = 0, duration = 0.25f, value = 0;
    bool pending = false;
    float Update(float t)
    {
        // A restart is only marked by its requester and takes effect here, where the time is
        // known. It starts from the value last computed, so a channel interrupted half way does
        // not jump.
        if (pending)
        {
            start = value;
            startTime = t;
            pending = false;
        }
        // A duration of zero or less puts the channel at its target at once. Otherwise the share
        // of elapsed time is held to 0..1 and smoothed: from 4 to 0, a quarter of the time gives
        // 0.15625 of the way (3.375) and half of it gives 2.
        float u = duration > 0 ? (t - startTime) / duration : 1.0f;
        u = u < 0 ? 0 : u > 1 ? 1 : u;
        value = start + (target - start) * u * u * (3 - 2 * u);
        return value;
    }
};

// The camera's body: seven damped springs (position, yaw, pitch, roll, distance).
struct PeerBody
{
    // Indices 0 to 2 are the position, 3 to 5 yaw, pitch and roll, 6 the distance. Values and
    // targets start equal with no velocity, so the springs stay at rest until a target is changed.
    float value[7] = {0, 1.6f, 4, 0, 0.2f, 0, 4}, velocity[7] = {}, target[7] = {0, 1.6f, 4, 0, 0.2f, 0, 4};
    float last = 0;
    float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, origin[3] = {};
    void Simulate(float t)
    {
        // Time may step back between calls: a camera update simulates t and then t + 0.001, so
        // with the scene time at 1.0 the next update arrives with last at 1.001. The step is then
        // 0 instead of negative, which would run the springs backwards.
        const float dt = t - last > 0 ? t - last : 0.0f;
        last = t;
        for (int i = 0; i < 7; ++i)
        {
            // Stiffness 120 and damping 22 pull each value to its target. The velocity is advanced
            // first and the new velocity then moves the value, which is steadier than using the
            // old one.
            const float accel = 120.0f * (target[i] - value[i]) - 22.0f * velocity[i];
            velocity[i] += accel * dt;
            value[i] += velocity[i] * dt;
        }
        const float cy = std::cos(value[3]), sy = std::sin(value[3]), cp = std::cos(value[4]),
                    sp = std::sin(value[4]), cr = std::cos(value[5]), sr = std::sin(value[5]);
        // The rows are the body's axes, the third being its forward direction. The origin lies the
        // distance behind the position along it: with yaw 0, pitch 0.2 and distance 4, forward is
        // (0, -0.199, 0.980), and the position (0, 1.6, 4) gives an origin of about (0, 2.39,
        // 0.08).
        const float m[3][3] = {{cy * cr + sy * sp * sr, cp * sr, -sy * cr + cy * sp * sr},
                               {-cy * sr + sy * sp * cr, cp * cr, sy * sr + cy * sp * cr},
                               {sy * cp, -sp, cy * cp}};
        std::memcpy(axes, m, sizeof axes);
        for (int i = 0; i < 3; ++i) origin[i] = value[i] - m[2][i] * value[6];
    }
};

// The tolerance is absolute and per component, so one component more than 0.00001 away is enough
// to make the two differ.
bool PeerNear(const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-5f) return false;
    return true;
}

struct PeerCamera
{
    PeerBody body;
    PeerChannel zoomD[3], zoomA[2], zoomC[2], offset[2];
    float zoom[3] = {1, 1, 1}, previousZoom[3] = {1, 1, 1}, anchor[2] = {}, screenOffset[2] = {};
    float view[12] = {}, projection[16] = {}, viewport[16] = {}, previousView[12] = {}, previousProjection[16] = {};
    float frameZoom = 1;
    bool settle = false;
    uint32_t changeTicks[3] = {};
    // The tick stamps start at 0, and 100 - 0 is not below 100, so no kind of change is reported
    // before one has really been seen.
    uint32_t steps = 100;
    PeerSignal<uint32_t, int, int, int> modified;

    PeerCamera()
    {
        // The zoom channels are factors that get multiplied, so they rest at 1; the two screen
        // offsets are added and keep their default of 0.
        for (PeerChannel* c : {&zoomD[0], &zoomD[1], &zoomD[2], &zoomA[0], &zoomA[1], &zoomC[0], &zoomC[1]})
            c->start = c->target = c->value = 1;
    }

    void Update(float t)
    {
        // The last results have to be saved before anything is recomputed, as the change tests at
        // the end compare against them. On the first update they are zeros, so position, rotation
        // and projection all count as changed.
        std::memcpy(previousView, view, sizeof view);
        std::memcpy(previousProjection, projection, sizeof projection);
        std::memcpy(previousZoom, zoom, sizeof zoom);
        // The springs run only when a reset has asked for it, and the request is used up here.
        // Every other update recomputes channels and matrices from the body as it stands.
        if (settle)
        {
            settle = false;
            body.Simulate(t);
            body.Simulate(t + 0.001f);
        }
        float d[3], a[2], c[2];
        for (int i = 0; i < 3; ++i) d[i] = zoomD[i].Update(t);
        for (int i = 0; i < 2; ++i) a[i] = zoomA[i].Update(t);
        for (int i = 0; i < 2; ++i) c[i] = zoomC[i].Update(t);
        screenOffset[0] = offset[0].Update(t);
        screenOffset[1] = offset[1].Update(t);
        zoom[0] = a[0] * d[0] * c[0];
        zoom[1] = d[1];
        zoom[2] = a[1] * d[2] * c[1];
        // The view: the body's coordinate system (axes, then origin).
        std::memcpy(view, body.axes, sizeof body.axes);
        std::memcpy(view + 9, body.origin, sizeof body.origin);
        // The projection: a perspective frustum shifted by the screen offset, scaled by the zoom.
        const float window[2] = {800, 600};
        // The offset is in pixels. With 80 of 800 across, the centre is 0.6 and the horizontal
        // shift -0.2; with 60 of 600 down, the centre is 0.6 and the vertical shift +0.2, since
        // the two axes take opposite signs.
        const float centre[2] = {0.5f + screenOffset[0] / window[0], 0.5f + screenOffset[1] / window[1]};
        const float shift[2] = {-(2 * centre[0] - 1), 2 * centre[1] - 1};
        const float nearPlane = 0.1f, farPlane = 96.0f, angle = 1.2f;
        const float sx = 1.0f / std::tan(angle / 2), sy = 1.0f / std::tan(angle / 2);
        std::memset(projection, 0, sizeof projection);
        projection[0] = sx;
        projection[5] = sy;
        projection[8] = shift[0];
        projection[9] = shift[1];
        // Depth runs from 0 at the near plane to 1 at the far plane after the division by w, which
        // element 11 sets to the view depth: at 0.1 the two terms cancel, at 96 they give 96 / 96.
        projection[10] = farPlane / (farPlane - nearPlane);
        projection[11] = 1;
        projection[14] = -nearPlane * farPlane / (farPlane - nearPlane);
        const float aspect = window[1] / window[0];
        const float factors[3] = {zoom[0] * aspect, zoom[1], zoom[2]};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) projection[(r + 1) * 4 + k] *= factors[r];
        std::memset(viewport, 0, sizeof viewport);
        viewport[0] = window[0] / 2;
        viewport[1] = window[1] / 2;
        viewport[4] = window[0] / 2;
        viewport[9] = -window[1] / 2;
        viewport[10] = viewport[15] = 1;
        // Each kind of change gets its own stamp: origin, axes, and zoom together with projection.
        if (!PeerNear(view + 9, previousView + 9, 3)) changeTicks[0] = steps;
        if (!PeerNear(view, previousView, 9)) changeTicks[1] = steps;
        if (!PeerNear(zoom, previousZoom, 3) || !PeerNear(projection, previousProjection, 16))
            changeTicks[2] = steps;
        // A kind is reported for 100 steps after its change. The step count stands still in this
        // plain form, so a kind that has changed once is reported with 0 ticks on every later
        // update, and the listeners' work stays the same from switch to switch.
        for (int kind = 0; kind < 3; ++kind)
            if (steps - changeTicks[kind] < 100) modified.Fire(steps - changeTicks[kind], kind == 0, kind == 1, kind == 2);
    }
};

struct PeerViewport
{
    int state = 0; // 0 hidden, 1 shown
    uint32_t focusStamp = 0;
    PeerSignal<int, int, float> stateChanged;
    PeerSignal<> shown, hidden, focusSet;
    PeerSignal<PeerViewport*> focusLost;
    // The listener captures this, so a viewport must stay at its address once it is made; a copy
    // would still signal through the first one. The applets that contain viewports are held by
    // unique_ptr for that reason.
    PeerViewport()
    {
        stateChanged.Connect([this](int, int now, float) { now ? shown.Fire() : hidden.Fire(); });
    }
    // Setting the state it already has fires nothing. The new state is stored before the event,
    // because the scene's listeners read it to work out their visibility.
    void SetState(int now)
    {
        if (state == now) return;
        const int before = state;
        state = now;
        stateChanged.Fire(before, now, 0.0f);
    }
};

struct PeerWindow
{
    PeerViewport* focused = nullptr;
    // Counts down from the largest value, so the viewport focused last carries the lowest stamp.
    uint32_t focusCounter = 0xffffffffu;
    PeerSignal<void*> hideToolTip;
};

struct PeerVisual
{
    uint32_t flags = 0;
};

struct PeerRenderScene
{
    uint32_t flags = 0;
    float shadowIntensity = 0;
    std::vector<PeerVisual> visuals;
};

struct PeerScene
{
    uint32_t flags = 0; // 0x1 active, 0x2 not visible, 0x4 input focus, 0x200 avatars hidden
    int appletType = 0;
    float time = 1.0f, activeChangeTime = 0;
    std::u16string userAsset;
    PeerViewport viewport;
    PeerRenderScene render;
    PeerSignal<uint32_t> visibilityChanged;
    PeerSignal<> callsPerSimulation, keyboard, pinch, wheel, sceneShown, sceneHidden, inputFocusSet, inputFocusLost;
    PeerSignal<PeerCamera*, uint32_t, int, int, int> cameraModified;
    // Points at the signal of the view's window and is not owned; the window has to outlive the
    // scene.
    PeerSignal<void*>* hideToolTip = nullptr;
    float lastActivity = 0;
    void* channelMembers[4] = {};
    std::vector<void*> picked;
    // The scene follows its viewport's show, hide and focus.
    PeerScene()
    {
        // Visibility is brought up to date before sceneShown fires, so its listeners already see
        // the scene's new flags.
        viewport.shown.Connect(
            [this]
            {
                UpdateVisibility();
                sceneShown.Fire();
            });
        viewport.hidden.Connect(
            [this]
            {
                UpdateVisibility();
                sceneHidden.Fire();
            });
        viewport.focusSet.Connect(
            [this]
            {
                // The tool tip is hidden and the activity time noted on every focus event, even
                // when the scene has the input focus already; only the flag and its event depend
                // on a real change.
                if (hideToolTip) hideToolTip->Fire(nullptr);
                lastActivity = time;
                if (flags & 0x4u) return;
                flags |= 0x4u;
                inputFocusSet.Fire();
            });
        viewport.focusLost.Connect(
            [this](PeerViewport*)
            {
                if (!(flags & 0x4u)) return;
                flags &= ~0x4u;
                // The picked, selected, dragged and focused members leave their channels.
                for (void*& member : channelMembers) member = nullptr;
                picked.clear();
                inputFocusLost.Fire();
            });
    }
    // Bit 0x2 means not visible, and it is cleared only when the scene is active and its viewport
    // shown. It is worked out afresh each time, and the event fires only if the bit differs from
    // before. Hiding the viewport of an active scene fires once; making that scene inactive
    // afterwards leaves the bit set and fires nothing.
    void UpdateVisibility()
    {
        const uint32_t before = flags & 0x2u;
        flags |= 0x2u;
        if (viewport.state != 0 && (flags & 0x1u)) flags &= ~0x2u;
        if ((flags & 0x2u) != before) visibilityChanged.Fire(flags);
    }
    void SetActive(bool on)
    {
        if (((flags & 0x1u) != 0) == on) return;
        activeChangeTime = time;
        flags = on ? flags | 0x1u : flags & ~0x1u;
        UpdateVisibility();
    }
};

// Filled by position in PeerApply(), so the order of the members matters there.
struct PeerGesture
{
    uint32_t flags;
    float scale, friction, gain, spare, minimum, maximum;
};

struct PeerNavigation
{
    // The camera and the scene are not owned and must be set before ResetAxes(), SetInputs() or
    // SetFlatZoomRange() is called; PeerAdd() does this.
    PeerCamera* camera = nullptr;
    PeerScene* scene = nullptr;
    int32_t sniperLevels = 0;
    float sniperFactor = 0, sniperDuration = 0, dragStopDelay = 0, resetDelay = 0, resetDuration = 0;
    float yawLimits[2] = {}, pitchLimits[2] = {};
    PeerGesture drag[2] = {};
    uint32_t flags = 0;
    int handlers[3] = {};
    // A negative frame zoom means that none has been chosen yet; SetFlatZoomRange() then takes the
    // start value.
    float defaultFrameAngle = 0, spareFactor = 0, frameZoom = -1, frameLower = 0, frameUpper = 1e9f;
    PeerChannel axes[3];

    void ResetAxes(int yaw, int pitch, int zoom)
    {
        const int chosen[3] = {yaw, pitch, zoom};
        for (int i = 0; i < 3; ++i)
            if (chosen[i])
            {
                axes[i].target = 0;
                axes[i].pending = true;
            }
        // The camera settles and updates even when no axis is chosen, so every switch pays for a
        // full camera update. The request must be set before Update(), which consumes it.
        camera->settle = true;
        camera->Update(scene->time);
    }
    void SetInputs(int horizontal, int vertical, int input, int sceneDrag)
    {
        const auto set = [this](uint32_t flag, int on) { flags = on ? flags | flag : flags & ~flag; };
        set(0x1, horizontal);
        set(0x2, vertical);
        set(0x4, input);
        set(0x8, sceneDrag);
        // The old listeners go first; without this each switch would add another three. When input
        // is off, the ids stay 0 and nothing is connected.
        scene->keyboard.Disconnect(handlers[0]);
        scene->pinch.Disconnect(handlers[1]);
        scene->wheel.Disconnect(handlers[2]);
        if (!input) return;
        handlers[0] = scene->keyboard.Connect([this] { ++axes[0].startTime; });
        handlers[1] = scene->pinch.Connect([this] { ++axes[2].startTime; });
        handlers[2] = scene->wheel.Connect([this] { ++axes[2].startTime; });
    }
    void SetFlatZoomRange(float start, float spare, float minimum, float maximum, int horizontal)
    {
        defaultFrameAngle = start;
        spareFactor = spare;
        frameLower = minimum;
        frameUpper = maximum;
        flags = horizontal ? flags | 0x1u : flags & ~0x1u;
        // The start value counts only the first time; later the zoom in use is kept and just held
        // to the new range. With a start of 3 and a range of 1 to 5 it becomes 3, and a later
        // range of 4 to 6 lifts it to 4.
        const float zoom = frameZoom < 0 ? defaultFrameAngle : frameZoom;
        frameZoom = zoom < frameLower ? frameLower : zoom < frameUpper ? zoom : frameUpper;
        camera->frameZoom = frameZoom;
    }
};

// Its navigations and listeners hold pointers into the object itself, so an applet is made on the
// heap and never moved.
struct PeerApplet
{
    const PeerClass* cls = nullptr;
    int32_t id = 0;
    bool garbage = false, beingDeleted = false, shadowed = false, loaded = false, avatarStages = false;
    bool hasShadowPlane = false;
    int loadingTick = 0;
    float loadingProgress = 0, loadingTarget = 0;
    int loadingUsage = 0;
    // A private chat's avatar, buddy and balloon menus and its image viewer.
    std::unique_ptr<PeerVisual> menus[3], imageViewer;
    PeerScene scene;
    PeerCamera cameras[2];
    PeerNavigation navigations[2];
    PeerSignal<float, float, int> loading;
};

struct PeerEntry
{
    SGX_ActiveApplet::Settings settings;
    std::u16string userAsset;
    // Zero marks an entry that has not been applied yet, which for some types forces a camera
    // reset.
    int32_t applyCount = 0;
};

struct PeerView
{
    PeerWindow window;
    // The list owns the applets; the name map, the current applet and the loading sender only
    // point into it.
    std::vector<std::unique_ptr<PeerApplet>> list;
    std::unordered_map<std::string, PeerApplet*> byName;
    PeerEntry records[2][SGX_ActiveApplet::kTypeCount];
    int32_t layoutModes[SGX_ActiveApplet::kTypeCount] = {};
    int32_t loadingUsages[SGX_ActiveApplet::kTypeCount] = {};
    PeerApplet* current = nullptr;
    // Type 13 is what PeerType() gives for an applet outside the main view, so here it stands for
    // no camera type so far.
    int32_t requestedType = 0, requestedId = -1, lastCameraType = 13;
    uint32_t flags = 0;
    int loadingHandler = 0;
    PeerApplet* loadingSender = nullptr;
    int shadowQuality = 3;
    float screen[2] = {800, 600};
    PeerSignal<PeerApplet*> appletChanged;
};

// Called for every other main-view applet on each switch, yet only one that is still shown pays
// for the tool tip, the hide and the visibility event; the rest run the tests and, for chats, the
// empty resets. The window's focus is left where it is until PeerActivate() moves it.
void PeerDeactivate(PeerView& view, PeerApplet& applet)
{
    if (applet.cls == &kChat)
    {
        for (auto& menu : applet.menus) menu.reset();
        applet.imageViewer.reset();
    }
    if (applet.scene.viewport.state != 0)
    {
        view.window.hideToolTip.Fire(nullptr);
        applet.scene.viewport.SetState(0);
    }
    applet.scene.SetActive(false);
}

void PeerActivate(PeerView& view, PeerApplet& applet, int usage)
{
    PeerScene& scene = applet.scene;
    // The scene becomes active while its viewport is still hidden, so it turns visible only with
    // the SetState() below.
    scene.SetActive(true);
    scene.viewport.SetState(1);
    // Focus.
    scene.viewport.focusStamp = view.window.focusCounter--;
    // The old viewport hears of the loss before the new one hears of the focus, and the window
    // already names the new one when focusSet fires.
    if (view.window.focused != &scene.viewport)
    {
        if (view.window.focused) view.window.focused->focusLost.Fire(&scene.viewport);
        view.window.focused = &scene.viewport;
        scene.viewport.focusSet.Fire();
    }
    // Loading start.
    scene.callsPerSimulation.Disconnect(applet.loadingTick);
    // Progress starts again at zero on every activation, also for an applet that had finished
    // loading before.
    applet.loadingUsage = usage;
    applet.loadingProgress = applet.loadingTarget = 0;
    switch (scene.appletType)
    {
    case 1: case 2: case 3: case 8: case 9: case 10: applet.avatarStages = true; break;
    case 4: case 11: case 12: applet.avatarStages = false; break;
    // A room (type 5) counts as loaded at once and gets no tick listener; the own avatar (1) and a
    // chat (4) go on to connect one.
    default: applet.loaded = true; return;
    }
    applet.loaded = false;
    applet.loadingTick = scene.callsPerSimulation.Connect([&applet] { applet.loadingProgress += 0.1f; });
}

// The classes tested are siblings, so at most one test matches and the order affects only the
// cost: the own avatar is found by the first test, a chat by the second, a room by the third.
int32_t PeerType(const PeerApplet& applet)
{
    const PeerClass* cls = applet.cls;
    if (PeerIsKindOf(cls, &kUser)) return 1;
    if (PeerIsKindOf(cls, &kChat)) return 4;
    if (PeerIsKindOf(cls, &kRoom)) return 5;
    if (PeerIsKindOf(cls, &kAvatar)) return 6;
    if (PeerIsKindOf(cls, &kModel)) return 7;
    if (PeerIsKindOf(cls, &kImageEditor)) return 11;
    if (PeerIsKindOf(cls, &kPictureEditor)) return 10;
    if (PeerIsKindOf(cls, &kPreview)) return 12;
    if (PeerIsKindOf(cls, &kItem)) return 9;
    return 13;
}

void PeerApply(PeerView& view, PeerApplet& applet)
{
    const int32_t type = PeerType(applet);
    if (type == 13) return;
    // Record 1 serves a screen at least as wide as it is high, so 800 x 600 and also a square one;
    // record 0 serves the rest.
    PeerEntry& record = view.records[view.screen[0] >= view.screen[1] ? 1 : 0][type];
    const SGX_ActiveApplet::Settings& e = record.settings;
    if (view.shadowQuality == 0 || view.shadowQuality == 6)
    {
        applet.scene.render.shadowIntensity = 0;
        applet.hasShadowPlane = false;
    }
    else
    {
        applet.scene.render.shadowIntensity = e.m_ShadowIntensity;
        // The plane is given once and then kept over later switches, for applets made with a
        // shadow.
        if (type == 1 || type == 2 || type == 4 || type == 6 || type == 7 || type == 12 || type == 9)
            if (applet.shadowed && !applet.hasShadowPlane) applet.hasShadowPlane = true;
    }
    const bool userType = type >= 1 && type <= 3;
    // These tests need the camera type of the earlier switches, so lastCameraType is updated only
    // after them. Rooms and chats leave it alone: the own avatar resets zoom and rotation on its
    // first switch, when applyCount is 0, and neither on later ones, where the last camera type is
    // still 1.
    int32_t resetZoom = (type == 1 && view.lastCameraType != 1) ||
                        ((type == 2 || type == 3) && type != view.lastCameraType);
    int32_t resetRotation = (type == 2 || type == 3) && type != view.lastCameraType;
    if ((userType || (type >= 6 && type <= 9)) && record.applyCount == 0) resetZoom = resetRotation = 1;
    if (type == 1 || type == 2 || type == 3 || type == 7 || type == 12) view.lastCameraType = type;

    PeerNavigation& m = applet.navigations[0];
    m.ResetAxes(resetRotation, resetRotation, resetZoom);
    m.sniperLevels = e.m_SniperLevels;
    m.sniperFactor = e.m_SniperFactor;
    m.sniperDuration = e.m_SniperDuration;
    m.drag[0] = {0, e.m_RotationScale.x, e.m_RotationDamping.x, e.m_RotationFollow.x, 0.3f, -1e6f, 1e6f};
    m.drag[1] = {0, e.m_RotationScale.y, e.m_RotationDamping.y, e.m_RotationFollow.y, 0.3f, -1e6f, 1e6f};
    m.dragStopDelay = e.m_DragHoldTime;
    // Replaces the low four flag bits and connects the listeners anew; the two auto-reset bits set
    // below are separate and stay untouched by it.
    m.SetInputs(e.m_HorizontalOn, e.m_VerticalOn, e.m_InputOn, e.m_PanOn);
    m.yawLimits[0] = e.m_HorizontalMinimum;
    m.yawLimits[1] = e.m_HorizontalMaximum;
    m.pitchLimits[0] = e.m_VerticalMinimum;
    m.pitchLimits[1] = e.m_VerticalMaximum;
    m.flags = e.m_AutoResetZoom ? m.flags | 0x10u : m.flags & ~0x10u;
    m.flags = e.m_AutoResetPosition ? m.flags | 0x20u : m.flags & ~0x20u;
    m.resetDelay = e.m_AutoResetDelay;
    m.resetDuration = e.m_AutoResetDuration;
    applet.navigations[1].SetFlatZoomRange(e.m_ArcStartZoom, e.m_ArcZoomStep, e.m_ArcMinimumZoom,
                                           e.m_ArcMaximumZoom, e.m_ArcZoomOn);
    PeerScene& scene = applet.scene;
    scene.flags = e.m_UserVisible == 0 ? scene.flags | 0x200u : scene.flags & ~0x200u;
    // A real string copy on every switch, part of the work being measured.
    scene.userAsset = record.userAsset;
    // Counted last, since the first-time reset above depends on the old count.
    ++record.applyCount;
}

// The key is built for each lookup, for instance "sgx_presencechat-103". An applet found under the
// name but of another class is treated as not found.
PeerApplet* PeerFind(PeerView& view, const PeerClass& cls, int32_t id)
{
    const auto found = view.byName.find(std::string(cls.name) + "-" + std::to_string(id));
    if (found == view.byName.end() || !PeerIsKindOf(found->second->cls, &cls)) return nullptr;
    return found->second;
}

// Deactivates the others first, then changes the current applet, and only then applies settings
// and activates. A null applet leaves no main view: everything is deactivated and the change event
// carries null.
void PeerSetActive(PeerView& view, PeerApplet* applet)
{
    std::vector<PeerApplet*> applets;
    applets.reserve(view.list.size());
    for (const auto& a : view.list) applets.push_back(a.get());
    for (PeerApplet* other : applets)
    {
        if (other == applet || other->garbage || other->beingDeleted) continue;
        // The root applet's class matches none of these, so it is passed over and never
        // deactivated.
        if (PeerIsKindOf(other->cls, &kUser) || PeerIsKindOf(other->cls, &kChat) ||
            PeerIsKindOf(other->cls, &kRoom) || PeerIsKindOf(other->cls, &kPreview) ||
            PeerIsKindOf(other->cls, &kAvatar) || PeerIsKindOf(other->cls, &kModel))
            PeerDeactivate(view, *other);
    }
    const bool changed = applet != view.current;
    if (changed)
    {
        // Only a scene that was being drawn has its visuals marked. PeerRequest() has just set the
        // draw flag on the current applet, so on a change this branch is taken.
        if (view.current && (view.current->scene.render.flags & 0x1u))
        {
            for (PeerVisual& visual : view.current->scene.render.visuals) visual.flags |= 0x1u;
            view.current->scene.render.flags &= ~0x1u;
        }
        view.current = applet;
    }
    // Runs even when the same applet is asked for again, so its settings are applied anew; only
    // the change event is left out.
    if (PeerApplet* active = view.current)
    {
        // An id is valid only for the signal that gave it, so the sender is remembered with it and
        // the old listener is removed there before the new one overwrites the id.
        if (view.loadingSender) view.loadingSender->loading.Disconnect(view.loadingHandler);
        view.loadingSender = active;
        view.loadingHandler = active->loading.Connect(
            [&view](float before, float now, int)
            {
                // Acts once, when progress crosses 0.9: going from 0.85 to 0.95 sets the draw
                // flag, going from 0.95 to 1.0 does not.
                if ((view.flags & 0x2u) && before < 0.9f && now >= 0.9f && view.current)
                    view.current->scene.render.flags |= 0x1u;
            });
        active->scene.render.flags |= 0x1u;
        PeerApply(view, *active);
        const int32_t type = view.requestedType >= 0 && view.requestedType < SGX_ActiveApplet::kTypeCount
                                 ? view.requestedType
                                 : 0;
        PeerActivate(view, *active, view.loadingUsages[type]);
    }
    if (changed) view.appletChanged.Fire(view.current);
}

// Must come before PeerSetActive(), which reads the requested type and its loading usage. The type
// is used as an index unchecked; the callers pass 1, 4 and 5.
void PeerRequest(PeerView& view, int32_t type, int32_t id, int32_t layoutMode, int32_t loadingUsage)
{
    view.requestedType = type;
    view.requestedId = id;
    view.layoutModes[type] = layoutMode;
    view.loadingUsages[type] = loadingUsage;
    view.flags |= 0x2u;
    if (view.current) view.current->scene.render.flags |= 0x1u;
}

PeerApplet* PeerSwitch(PeerView& view, int32_t step)
{
    const int32_t target = SwitchTarget(step);
    if (target == 0)
    {
        PeerRequest(view, 5, kRoomId, 1, 1);
        PeerSetActive(view, PeerFind(view, kRoom, kRoomId));
    }
    else if (target == 1)
    {
        view.flags |= 0x1u;
        // The requested id is -1 while the applet is looked up under 0, matching the 0 and -1
        // given to ActiveApplet_ShowUser on the other side.
        PeerRequest(view, 1, -1, 1, 1);
        PeerSetActive(view, PeerFind(view, kUser, 0));
    }
    else
    {
        PeerRequest(view, 4, kFirstBuddy + target - 2, 1, 1);
        PeerSetActive(view, PeerFind(view, kChat, kFirstBuddy + target - 2));
    }
    return view.current;
}

void PeerAdd(PeerView& view, const PeerClass& cls, int32_t id, int appletType, bool shadowed)
{
    auto applet = std::make_unique<PeerApplet>();
    applet->cls = &cls;
    applet->id = id;
    applet->shadowed = shadowed;
    applet->scene.appletType = appletType;
    // Ties the applet to this view's window, so the view must stay at its address; PeerMainView()
    // keeps it on the heap.
    applet->scene.hideToolTip = &view.window.hideToolTip;
    // The shadow plane's visual.
    applet->scene.render.visuals.resize(shadowed ? 1 : 0);
    for (int i = 0; i < 2; ++i)
    {
        applet->navigations[i].camera = &applet->cameras[i];
        applet->navigations[i].scene = &applet->scene;
    }
    // The scene follows its current camera, the main navigation's.
    PeerScene* scene = &applet->scene;
    PeerCamera* camera = &applet->cameras[0];
    // Captures raw pointers into the applet. They stay good when the unique_ptr is moved into the
    // list below, because the applet itself does not move.
    camera->modified.Connect(
        [scene, camera](uint32_t ticks, int position, int rotation, int projection)
        {
            if (ticks == 25 && !projection) scene->flags |= 0x400u;
            if (ticks == 75 && !projection) scene->flags |= 0x800u;
            scene->cameraModified.Fire(camera, ticks, position, rotation, projection);
        });
    // The pointer is taken for the map before the move, which leaves the local unique_ptr empty.
    view.byName[std::string(cls.name) + "-" + std::to_string(id)] = applet.get();
    view.list.push_back(std::move(applet));
}

// Builds a new view on every call, outside the timed loop, so each run starts with no current
// applet and all apply counts at zero.
void PeerMainView(benchmark::State& state)
{
    auto view = std::make_unique<PeerView>();
    // Made only to read its table: both sides then apply the same settings for each record and
    // type.
    SGX_ActiveApplet table;
    for (int32_t record = 0; record < 2; ++record)
        for (int32_t type = 0; type < SGX_ActiveApplet::kTypeCount; ++type)
        {
            PeerEntry& entry = view->records[record][type];
            entry.settings = table.ActiveApplet_GetRecord(record).m_Entries[type];
            const MOS_StringT<24, 1>& asset = entry.settings.m_UserAsset;
            entry.userAsset.assign(asset.StringMemory_GetText(), size_t(asset.StringMemory_GetLength()));
        }
    // The controller's list: the root applet, the room, the own avatar, the chats.
    PeerAdd(*view, kOther, 0, 13, false);
    PeerAdd(*view, kRoom, kRoomId, 5, false);
    PeerAdd(*view, kUser, 0, 1, true);
    for (int32_t i = 0; i < kChats; ++i) PeerAdd(*view, kChat, kFirstBuddy + i, 4, true);
    int32_t step = 0;
    int32_t wrong = 0;
    for (auto _ : state)
    {
        PeerApplet* shown = PeerSwitch(*view, step);
        const int32_t target = SwitchTarget(step);
        // Follows the order of the PeerAdd() calls above: 1 is the room, 2 the own avatar, and
        // chat targets, which start at 2, lie at target + 1 since the root applet takes index 0.
        wrong += !shown || shown != view->list[size_t(target == 0 ? 1 : target == 1 ? 2 : target + 1)].get();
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
    // A static pointer runs no destructor at exit, so the world is taken down here. If only the
    // plain form was selected it was never built, and deleting null does nothing.
    delete MainViewWorldInstance();
    MainViewWorldInstance() = nullptr;
    benchmark::Shutdown();
    return 0;
}
