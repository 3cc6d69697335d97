// Labels over avatars and items: one simulation tick of a room's labels, without drawing. 40 avatar
// labels carry every avatar type (types 0 to 12), six of their windows shown (flag, typing mark,
// away mark, name plate, pointer and trophy), and 40 item info labels show at half size over
// linked items. "ours" fires the scene's per-simulation event (the labels follow their visuals'
// anchor points) and runs the 80 label windows' frame step; "peer" is a plain loop that asks the
// same visuals for their anchor points (kinds 1 and 5 for an avatar, 8 for an item) and writes as
// many window positions. CPU time; the counter gives microseconds per label.
#include "bench_scene_windows.h"

#include "data/dab_value.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_services.h"
#include "render/scene/ren_visual.h"
#include "scene/sgs_camera.h"
#include "support/presence_roles_stand_ins.h"
#include "ui/usi_node_window.h"
#include "windows/sgs_label.h"
#include "windows/sgs_object_info_label.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kAvatarLabels = 40;
constexpr int32_t kItemLabels = 40;
constexpr int32_t kShownTypes = 6;
// Every avatar type: the tool tip to the trophy.
constexpr uint64_t kFullMask = (1ull << SGS_Label::LT_CHAT_SOURCE) - 1;

bool LabelsWindowShown(const USI_Node_Window* window)
{
    return window &&
           (window->state == USI_Node_Window::STATE_SHOWN || window->state == USI_Node_Window::STATE_SHOWING);
}

// The benchmark scene with a camera, the options with the flags, plates and item link labels on,
// and 40 avatars and 40 items as visuals with a loaded asset, each with its label started.
class LabelsWorld : public BenchSceneWindows
{
public:
    LabelsWorld() : BenchSceneWindows("labels", u"room")
    {
        m_Factory.Factory_RegisterClass<BenchVisual>();
        m_Options = static_cast<SGD_Options*>(m_Factory.Node_Create(u"SGD_Options", u"options", 0));
        for (const char16_t* name : {u"showcountryflags", u"showusernamelabels", u"showitemlinklabels"})
        {
            auto* flag = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", name, 1));
            flag->Value_SetCount(1);
            flag->S32_SetValue(1, 0);
            m_Options->Node_ChildAttach(flag);
        }
        TST_GetPresenceHost().options = [this] { return m_Options; };
        if (!m_Ready) return;
        if (SGS_Camera* camera = m_Scene->Scene_GetCamera(u"camera", 1))
        {
            m_Scene->Scene_SetCamera(camera);
            camera->Camera_ShowArea({5.0f, 4.0f, 1.0f}, {6.0f, 5.0f, 1.0f});
        }
        Step();

        // An avatar-sized box and an item-sized box, loaded.
        for (SGA_Visual* asset : {&m_AvatarAsset, &m_ItemAsset})
        {
            auto* data = new SGA_Visual::Data();
            const float height = asset == &m_AvatarAsset ? 1.8f : 0.8f;
            data->m_MeshBox.minimum = {-0.3f, -0.3f, 0.0f};
            data->m_MeshBox.maximum = {0.3f, 0.3f, height};
            asset->Asset_SetLoadData(data);
            asset->m_State = SGA_Asset::ASSET_STATE::loaded;
        }
        for (int32_t i = 0; i < kAvatarLabels; ++i)
            m_Avatars.push_back(MakeVisual(i, &m_AvatarAsset, float(i % 10), float(i / 10)));
        for (int32_t i = 0; i < kItemLabels; ++i)
            m_Items.push_back(MakeVisual(1000 + i, &m_ItemAsset, float(i % 10) + 0.5f, float(i / 10) + 4.5f));
        // Past the visuals' grow-in: all shown and displayable.
        for (int i = 0; i < 40; ++i) Step();

        for (int32_t i = 0; i < kAvatarLabels; ++i)
        {
            auto* user = static_cast<SGD_User*>(m_Factory.Node_Create(
                u"SGD_User", MOS_StringT<24, 1>(("user" + std::to_string(i)).c_str()), 0));
            user->m_UserId = 100 + i;
            user->m_Name = SGS_Label::Text(("visitor" + std::to_string(i)).c_str());
            user->m_DisplayName = user->m_Name;
            user->m_Level = 3;
            user->m_Motto = SGS_Label::Text(u"hello there");
            user->m_Country = SGS_Label::Text(u"de");
            user->m_PresenceState = 2;
            m_Users.push_back(user);
            auto* label =
                static_cast<SGS_Label*>(MakeLabel(u"SGS_Label", m_Avatars[size_t(i)], u"gui/label.usi"));
            label->Label_Start(kFullMask, m_Avatars[size_t(i)], user);
            label->Label_SetIndex(0);
            user->TypingNotificationReceived.Event_Fire(0);
            m_AvatarLabels.push_back(label);
        }
        for (int32_t i = 0; i < kItemLabels; ++i)
        {
            auto* label = static_cast<SGS_ObjectInfoLabel*>(
                MakeLabel(u"SGS_ObjectInfoLabel", m_Items[size_t(i)], u"gui/objectinfolabel.usi"));
            label->ObjectInfoLabel_Start(m_Items[size_t(i)]);
            label->ObjectInfoLabel_SetIcon(SGS_SceneInfoLabel::ICON_DOOR);
            label->ObjectInfoLabel_SetText(SGS_ObjectInfoLabel::Text(u"Lobby"));
            m_ItemLabels.push_back(label);
        }
        // Past the windows' grow-in.
        for (int i = 0; i < 30; ++i) Step();
        m_Ready = Check();
    }
    ~LabelsWorld() override
    {
        DeleteScene();
        for (SGD_User* user : m_Users) DeleteNode(user);
        TST_GetPresenceHost().options = nullptr;
        DeleteNode(m_Options);
        m_Factory.Factory_GarbageCollect();
    }

    // One whole beat of the scene with its camera and render preparation (setup only).
    void Step()
    {
        BenchRoomTick(m_Scene, m_Beat);
        m_Scene->Scene_Step(2, m_Beat, 30, float(m_Beat) / 30.0f);
    }
    BenchVisual* MakeVisual(int32_t index, SGA_Visual* asset, float x, float y)
    {
        auto* v = static_cast<BenchVisual*>(m_Scene->Scene_CreateMember(
            u"TST_GivenAssetVisual", MOS_StringT<24, 1>(std::to_string(index).c_str()),
            m_Scene->Scene_GetMemberNode()));
        v->Take(asset, &m_RenderScene);
        v->Body_SetPosition({x, y, 0.0f}, 0);
        return v;
    }
    SGS_Menu* MakeLabel(const char16_t* type, SGS_Visual* visual, const char16_t* layout)
    {
        auto* label = static_cast<SGS_Menu*>(m_Scene->Scene_CreateMember(type, u"0", visual));
        auto* usi = label->FindNode<DAB_String>(MOS_StringTemp(u"usi"));
        if (!usi)
        {
            usi = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 1));
            label->Node_ChildAttach(usi);
        }
        usi->Value_SetCount(1);
        usi->String_SetValue(MOS_StringTemp(layout), 0);
        return label;
    }
    // Every avatar label shows its six windows and every info label shows at half size.
    bool Check()
    {
        for (SGS_Label* label : m_AvatarLabels)
        {
            int32_t shown = 0;
            for (int32_t type = 0; type < SGS_Label::LT_CHAT_SOURCE; ++type)
                shown += LabelsWindowShown(label->Label_GetTypeWindow(type)) ? 1 : 0;
            if (label->Menu_IsHidden() || shown != kShownTypes) return false;
        }
        for (SGS_ObjectInfoLabel* label : m_ItemLabels)
        {
            MAT_Vector2 target{0.0f, 0.0f};
            label->Menu_GetScaleTarget(target, 0);
            if (label->Menu_IsHidden() || target.x != 0.5f) return false;
        }
        return true;
    }

    SGD_Options* m_Options = nullptr;
    REN_Scene m_RenderScene;
    SGA_Visual m_AvatarAsset, m_ItemAsset;
    std::vector<BenchVisual*> m_Avatars, m_Items;
    std::vector<SGD_User*> m_Users;
    std::vector<SGS_Label*> m_AvatarLabels;
    std::vector<SGS_ObjectInfoLabel*> m_ItemLabels;
    uint32_t m_Beat = 0;
};

LabelsWorld*& LabelsWorldInstance()
{
    static LabelsWorld* world = nullptr;
    return world;
}

// The world, made once; null after marking the run skipped when it could not be set up.
LabelsWorld* ReadyWorld(benchmark::State& state)
{
    if (!LabelsWorldInstance()) LabelsWorldInstance() = new LabelsWorld();
    if (LabelsWorldInstance()->m_Ready) return LabelsWorldInstance();
    state.SkipWithError("no data.big, or the labels do not show as set up");
    return nullptr;
}

// The run's counter, and a skip when the labels no longer show as set up.
void LabelsEnd(benchmark::State& state, LabelsWorld& world)
{
    if (!world.Check()) state.SkipWithError("the labels changed during the run");
    state.counters["us_per_label"] =
        benchmark::Counter(double(kAvatarLabels + kItemLabels) * double(state.iterations()) / 1.0e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Ours_LabelsTick(benchmark::State& state)
{
    LabelsWorld* ready = ReadyWorld(state);
    if (!ready) return;
    LabelsWorld& world = *ready;
    std::vector<SGS_Menu*> labels(world.m_AvatarLabels.begin(), world.m_AvatarLabels.end());
    labels.insert(labels.end(), world.m_ItemLabels.begin(), world.m_ItemLabels.end());
    float t = world.m_Scene->Scene_GetTime();
    for (auto _ : state)
    {
        t += 1.0f / 30.0f;
        world.m_Scene->SceneCallsPerSimulation.Event_Fire();
        for (SGS_Menu* label : labels) label->Member_Simulate(t, 1.0f / 30.0f);
    }
    LabelsEnd(state, world);
}

// The labels' share of the tick alone: the per-simulation event, without the windows' frame step.
void Figure_LabelsPlacement(benchmark::State& state)
{
    LabelsWorld* ready = ReadyWorld(state);
    if (!ready) return;
    LabelsWorld& world = *ready;
    for (auto _ : state) world.m_Scene->SceneCallsPerSimulation.Event_Fire();
    LabelsEnd(state, world);
}

void Peer_LabelsTick(benchmark::State& state)
{
    LabelsWorld* ready = ReadyWorld(state);
    if (!ready) return;
    LabelsWorld& world = *ready;
    // The shown windows of each avatar label by the anchor they follow, and each info label's root.
    struct Avatar
    {
        SGS_Visual* visual;
        USI_Node* atBase[2];
        USI_Node* atHead[4];
    };
    struct Item
    {
        SGS_Visual* visual;
        USI_Node* root;
    };
    std::vector<Avatar> avatars;
    for (SGS_Label* label : world.m_AvatarLabels)
    {
        const auto w = [label](int32_t type)
        { return static_cast<USI_Node*>(label->Label_GetTypeWindow(type)); };
        avatars.push_back({label->Label_GetVisual(),
                           {w(SGS_Label::LT_USERNAME), w(SGS_Label::LT_AWAY)},
                           {w(SGS_Label::LT_COUNTRY), w(SGS_Label::LT_TYPING),
                            w(SGS_Label::LT_AVATAR_POINTER), w(SGS_Label::LT_TROPHY)}});
    }
    std::vector<Item> items;
    for (SGS_ObjectInfoLabel* label : world.m_ItemLabels)
        items.push_back({label->ObjectInfoLabel_GetVisual(), label->Menu_GetHandler().rootWindow.Get()});
    const auto floored = [](const MAT_Vector3& p) {
        return MAT_Vector3{std::floor(p.x), std::floor(p.y), 0.0f};
    };
    for (auto _ : state)
    {
        MAT_Vector3 point{0.0f, 0.0f, 0.0f};
        for (Avatar& avatar : avatars)
        {
            if (avatar.visual->Visual_GetAnchorPoint(point, 1, 1))
                for (USI_Node* node : avatar.atBase) node->m_Position = floored(point);
            if (avatar.visual->Visual_GetAnchorPoint(point, 5, 1))
                for (USI_Node* node : avatar.atHead) node->m_Position = floored(point);
        }
        for (Item& item : items)
            if (item.visual->Visual_GetAnchorPoint(point, 8, 1)) item.root->m_Position = floored(point);
        benchmark::DoNotOptimize(avatars.data());
        benchmark::DoNotOptimize(items.data());
    }
    LabelsEnd(state, world);
}
} // namespace

BENCHMARK(Ours_LabelsTick)->Name("ours:labels_80_tick")->Unit(benchmark::kMicrosecond);
BENCHMARK(Figure_LabelsPlacement)->Name("figure:labels_80_placement")->Unit(benchmark::kMicrosecond);
BENCHMARK(Peer_LabelsTick)->Name("peer:labels_80_tick")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    delete LabelsWorldInstance();
    LabelsWorldInstance() = nullptr;
    benchmark::Shutdown();
    return 0;
}
