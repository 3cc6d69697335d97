// The background applet's choice of the background embed: 24 shown scenes in their stacking order
// (20 of types that do not decide, 3 hidden own-avatar scenes, then a private chat whose 300
// embeds lie on plain visuals, so that the earliest added wins and the whole list is walked).
// "ours" is SGX_BackGround::BackGround_FindEmbed over the real scene controller, scenes, viewports
// and embeds; "peer" does the same work in plain form: it orders a vector of scene records by
// their layers (as the controller orders the viewports), skips the hidden ones and walks the same
// type's vector of embed records for the scene and the wearer. CPU time; the counter gives
// nanoseconds per choice.
#include "bench_scene_windows.h"

#include "applets/service/sgx_back_ground.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_back_ground.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_scene_controller.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kPassedOver = 20;
constexpr int32_t kHidden = 3;
constexpr int32_t kEmbeds = 300;
constexpr int32_t kPassedOverTypes[] = {0, 5, 6, 7, 13};
constexpr int32_t kChatType = 4;

// A scene owner of a chosen applet type.
class BenchOwner : public DAB_Node, public SGS_SceneOwner
{
    RTTI_DECLARE_CLASS_INLINE(BenchOwner, "BenchOwner", DAB_Node)

public:
    DAB_Node* SceneOwner_GetNode() override { return this; }
    int32_t SceneOwner_GetAppletType() const override { return m_Type; }
    int32_t m_Type = 14;
};

class AppletsWorld : public BenchSceneWindows
{
public:
    AppletsWorld() : BenchSceneWindows("applets", u"room")
    {
        if (!m_Ready) return;
        m_Ready = false;
        m_Controller = static_cast<SGS_SceneController*>(
            m_Factory.Node_Create(u"SGS_SceneController", u"controller", 0));
        if (!m_Controller) return;
        m_Controller->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"scenes", 0));
        m_Controller->SceneController_Start();
        SGS_GetSceneServices().sceneController = [this] { return m_Controller; };

        const int32_t count = kPassedOver + kHidden + 1;
        for (int32_t i = 0; i < count; ++i)
        {
            auto* owner = new BenchOwner();
            owner->Node_SetName(MOS_StringT<24, 1>(("owner" + std::to_string(i)).c_str()));
            owner->m_Type = i < kPassedOver             ? kPassedOverTypes[i % 5]
                            : i < kPassedOver + kHidden ? 1
                                                        : kChatType;
            m_Owners.push_back(owner);
            SGS_Scene* scene = m_Controller->SceneController_SceneCreate(owner);
            if (!scene || !scene->Scene_GetViewport()) return;
            // Made in reverse order of their stacking, so that the order is the controller's work.
            scene->Scene_GetViewport()->Viewport_SetLayer(count - i);
            const uint32_t flags = scene->Scene_GetFlags();
            scene->Scene_SetFlags(i >= kPassedOver && i < kPassedOver + kHidden
                                      ? flags | SGS_Scene::FLAG_NOT_VISIBLE
                                      : flags & ~uint32_t(SGS_Scene::FLAG_NOT_VISIBLE));
            m_Scenes.push_back(scene);
        }
        // The chat's scene lies in front: the lowest layer.
        SGS_Scene* chat = m_Scenes.back();
        chat->Scene_GetViewport()->Viewport_SetLayer(0);
        for (int32_t i = 0; i < kEmbeds; ++i)
        {
            auto* visual = static_cast<SGS_Visual*>(
                chat->Scene_CreateMember(u"SGS_Visual", MOS_StringT<24, 1>(("v" + std::to_string(i)).c_str()),
                                         chat->Scene_GetMemberNode()));
            EMB_Embeds* embeds = visual ? visual->Visual_GetEmbeds(1) : nullptr;
            DAB_Node* made = embeds ? m_Factory.Node_Create(u"EMB_BackGround", u"BackGround", 0) : nullptr;
            if (!RTTI_IsKindOf(made, EMB_BackGround::GetStaticClass())) return;
            auto* embed = static_cast<EMB_BackGround*>(made);
            embeds->Node_ChildAttach(embed);
            embed->Embed_SetEmbeds(embeds);
            m_Background.BackGround_AddEmbed(embed);
            m_Embeds.push_back(embed);
            if (i == 0) m_First = embed;
        }
        m_Ready = m_Background.BackGround_GetEmbedCount() == kEmbeds && Choose() == m_First;
    }
    ~AppletsWorld() override
    {
        for (EMB_BackGround* embed : m_Embeds) m_Background.BackGround_RemoveEmbed(embed);
        for (SGS_Scene* scene : m_Scenes) m_Controller->SceneController_SceneDelete(scene);
        m_Factory.Factory_GarbageCollect();
        for (BenchOwner* owner : m_Owners) delete owner;
        SGS_GetSceneServices().sceneController = nullptr;
        DeleteNode(m_Controller);
        m_Factory.Factory_GarbageCollect();
    }
    EMB_BackGround* Choose() { return m_Background.BackGround_FindEmbed(); }

    SGS_SceneController* m_Controller = nullptr;
    std::vector<BenchOwner*> m_Owners;
    std::vector<SGS_Scene*> m_Scenes;
    SGX_BackGround m_Background;
    std::vector<EMB_BackGround*> m_Embeds;
    EMB_BackGround* m_First = nullptr;
};

AppletsWorld*& AppletsWorldInstance()
{
    static AppletsWorld* world = nullptr;
    return world;
}

AppletsWorld* ReadyWorld(benchmark::State& state)
{
    AppletsWorld*& world = AppletsWorldInstance();
    if (!world) world = new AppletsWorld();
    if (!world->m_Ready) state.SkipWithError("the scenes and embeds could not be made");
    return world->m_Ready ? world : nullptr;
}

void PerChoice(benchmark::State& state)
{
    state.counters["ns_per_choice"] = benchmark::Counter(
        double(state.iterations()) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OursFindEmbed(benchmark::State& state)
{
    AppletsWorld* world = ReadyWorld(state);
    if (!world) return;
    EMB_BackGround* found = nullptr;
    for (auto _ : state)
    {
        found = world->Choose();
        benchmark::DoNotOptimize(found);
    }
    if (found != world->m_First) state.SkipWithError("another embed was chosen");
    PerChoice(state);
}

// The plain form: scene records ordered by layer, embed records per type with the newest first.
struct PeerScene
{
    int32_t type;
    int32_t layer;
    bool hidden;
};
struct PeerEmbed
{
    const PeerScene* scene;
    int32_t wearer;
};

const PeerEmbed* PeerFind(const std::vector<PeerScene>& all, const std::vector<PeerEmbed> (&lists)[14],
                          std::vector<const PeerScene*>& order)
{
    order.clear();
    for (const PeerScene& scene : all) order.push_back(&scene);
    std::stable_sort(order.begin(), order.end(),
                     [](const PeerScene* a, const PeerScene* b) { return a->layer < b->layer; });
    for (const PeerScene* scene : order)
    {
        if (scene->hidden) continue;
        int32_t wanted[2] = {-1, -1};
        switch (scene->type)
        {
        case 1:
            wanted[0] = 1;
            break;
        case 2:
        case 3:
        case 9:
        case 10:
            wanted[0] = 2;
            wanted[1] = 1;
            break;
        case 4:
        case 11:
            wanted[0] = 0;
            break;
        case 8:
        case 12:
            return nullptr;
        default:
            continue;
        }
        for (int32_t wearer : wanted)
        {
            if (wearer < 0) break;
            const PeerEmbed* found = nullptr;
            for (const PeerEmbed& embed : lists[scene->type])
                if (embed.scene == scene && embed.wearer == wearer) found = &embed;
            if (found) return found;
        }
        return nullptr;
    }
    return nullptr;
}

void PeerFindEmbed(benchmark::State& state)
{
    const int32_t count = kPassedOver + kHidden + 1;
    std::vector<PeerScene> scenes;
    scenes.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        scenes.push_back({i < kPassedOver             ? kPassedOverTypes[i % 5]
                          : i < kPassedOver + kHidden ? 1
                                                      : kChatType,
                          i == count - 1 ? 0 : count - i, i >= kPassedOver && i < kPassedOver + kHidden});
    std::vector<PeerEmbed> lists[14];
    for (int32_t i = 0; i < kEmbeds; ++i)
        lists[kChatType].insert(lists[kChatType].begin(), PeerEmbed{&scenes.back(), 0});
    std::vector<const PeerScene*> order;
    const PeerEmbed* found = nullptr;
    for (auto _ : state)
    {
        found = PeerFind(scenes, lists, order);
        benchmark::DoNotOptimize(found);
    }
    if (found != &lists[kChatType].back()) state.SkipWithError("another embed was chosen");
    PerChoice(state);
}
} // namespace

BENCHMARK(OursFindEmbed)->Name("ours:find_embed")->Unit(benchmark::kNanosecond);
BENCHMARK(PeerFindEmbed)->Name("peer:find_embed")->Unit(benchmark::kNanosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    delete AppletsWorldInstance();
    AppletsWorldInstance() = nullptr;
    benchmark::Shutdown();
    return 0;
}
