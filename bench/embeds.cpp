// Room entry's embeds: 500 item visuals, each with a description meta and two item meta texts
// holding four sections (label, door, music and one kind that is not registered), through the first
// synchronisation pass of their embeds, then a second pass with the texts unchanged. "ours" runs
// the containers' passes (the embeds made anew each first pass; the visuals stand outside the
// scene, so no info label window starts); "peer" does the same work in plain form with
// nlohmann::json: it parses the three texts, merges them with merge_patch, writes each kind's
// member as text, compares it with the kept text and makes a plain record per new kind. CPU time;
// the counter gives microseconds per item.
#include "bench_scene_windows.h"

#include "asset/kinds/sga_vis_file.h"
#include "presence/sgd_object.h"
#include "presence/sgd_visual.h"
#include "scene/embeds/emb_embeds.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kItems = 500;
const char* const kDescription = R"({"light":{"r":1},"label":{"text":"Sign"}})";
const char* const kTemplateMeta = R"({"label":{},"door":{},"music":{},"halo0":{"c":{"r":1}}})";

std::string EmbedsOwnMeta(int32_t i)
{
    return R"({"label":{"text":"Room )" + std::to_string(i) + R"("},"door":{"id":)" + std::to_string(i + 1) +
           R"(},"music":{"url":"http://m.test/)" + std::to_string(i) + R"(.mp3"},"halo0":{"c":{"g":0.5}}})";
}

class EmbedsWorld : public BenchSceneWindows
{
public:
    EmbedsWorld() : BenchSceneWindows("embeds", u"room")
    {
        m_Factory.Factory_RegisterClass<BenchVisual>();
        if (!m_Ready) return;
        auto* data = new SGA_Visual::Data();
        data->m_MeshBox.minimum = {-0.3f, -0.3f, 0.0f};
        data->m_MeshBox.maximum = {0.3f, 0.3f, 0.8f};
        data->m_VisFile = std::make_unique<SGA_VisFile>();
        data->m_VisFile->m_Meta = std::make_unique<MOS_StringT<24, 1>>(kDescription);
        m_Asset.Asset_SetLoadData(data);
        m_Asset.m_State = SGA_Asset::ASSET_STATE::loaded;
        for (int32_t i = 0; i < kItems; ++i)
        {
            auto* item = static_cast<SGD_Object*>(
                m_Factory.Node_Create(u"SGD_Object", MOS_StringT<24, 1>(std::to_string(i).c_str()), 0));
            auto* visualData = static_cast<SGD_Visual*>(m_Factory.Node_Create(u"SGD_Visual", u"visual", 0));
            item->m_ObjectId = 1000 + i;
            item->Object_SetTemplateMetaText(MOS_StringT<24, 1>(kTemplateMeta));
            item->m_Meta = MOS_StringT<24, 1>(EmbedsOwnMeta(i).c_str());
            item->Node_ChildAttach(visualData);
            m_Data.push_back(item);
            // Outside the scene: no info label windows, whose start is no part of the pass.
            auto* v = static_cast<BenchVisual*>(m_Factory.Node_Create(
                u"TST_GivenAssetVisual", MOS_StringT<24, 1>(std::to_string(i).c_str()), 0));
            v->Visual_SetDataNode(visualData);
            v->Take(&m_Asset, &m_RenderScene);
            m_Visuals.push_back(v);
        }
        Pass();
        m_Ready = Check();
    }
    ~EmbedsWorld() override
    {
        DeleteScene();
        for (BenchVisual* v : m_Visuals) DeleteNode(v);
        for (SGD_Object* item : m_Data) DeleteNode(item);
        m_Factory.Factory_GarbageCollect();
    }

    // One synchronisation pass of every container.
    void Pass()
    {
        for (BenchVisual* v : m_Visuals)
            if (EMB_Embeds* embeds = v->Visual_GetEmbeds(1)) embeds->Embeds_StartStandard();
    }
    // Every item's first pass again: its embeds go first.
    void Clear()
    {
        for (BenchVisual* v : m_Visuals)
            if (EMB_Embeds* embeds = v->Visual_GetEmbeds(0))
            {
                DAB_Node* node = embeds;
                m_Factory.Factory_DeleteNode(&node, 1, 1);
            }
    }
    // Every item holds its label, door and music.
    bool Check()
    {
        for (BenchVisual* v : m_Visuals)
        {
            EMB_Embeds* embeds = v->Visual_GetEmbeds(0);
            if (!embeds || !EMB_Embeds_HasLabel(embeds) || !EMB_Embeds_HasDoor(embeds) ||
                !EMB_Embeds_HasMusic(embeds))
                return false;
        }
        return true;
    }

    REN_Scene m_RenderScene;
    SGA_Visual m_Asset;
    std::vector<SGD_Object*> m_Data;
    std::vector<BenchVisual*> m_Visuals;
};

EmbedsWorld*& EmbedsWorldInstance()
{
    static EmbedsWorld* world = nullptr;
    return world;
}

// The world, made once; null after marking the run skipped when it could not be set up.
EmbedsWorld* ReadyWorld(benchmark::State& state)
{
    if (!EmbedsWorldInstance()) EmbedsWorldInstance() = new EmbedsWorld();
    if (EmbedsWorldInstance()->m_Ready) return EmbedsWorldInstance();
    state.SkipWithError("no data.big, or the items do not hold their embeds");
    return nullptr;
}

void EmbedsEnd(benchmark::State& state)
{
    state.counters["us_per_item"] =
        benchmark::Counter(double(kItems) * double(state.iterations()) / 1.0e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OursFirstPass(benchmark::State& state)
{
    EmbedsWorld* world = ReadyWorld(state);
    if (!world) return;
    for (auto _ : state)
    {
        state.PauseTiming();
        world->Clear();
        world->m_Factory.Factory_GarbageCollect();
        state.ResumeTiming();
        world->Pass();
    }
    if (!world->Check()) state.SkipWithError("the embeds changed during the run");
    EmbedsEnd(state);
}

void OursUnchangedPass(benchmark::State& state)
{
    EmbedsWorld* world = ReadyWorld(state);
    if (!world) return;
    for (auto _ : state) world->Pass();
    if (!world->Check()) state.SkipWithError("the embeds changed during the run");
    EmbedsEnd(state);
}

// The plain form: three texts merged, four members written and compared, a record per new kind.
struct PeerKind
{
    std::string text;
    std::unique_ptr<nlohmann::json> record;
};
struct PeerItem
{
    std::string description, templateMeta, meta;
    std::map<std::string, PeerKind> kinds;
};

void PeerPass(PeerItem& item)
{
    nlohmann::json document = nlohmann::json::parse(item.description, nullptr, false);
    document.merge_patch(nlohmann::json::parse(item.templateMeta, nullptr, false));
    document.merge_patch(nlohmann::json::parse(item.meta, nullptr, false));
    for (const char* name : {"label", "door", "music", "halo0"})
    {
        auto member = document.find(name);
        if (member == document.end()) continue;
        const std::string text = "\"" + std::string(name) + "\":" + member->dump();
        PeerKind& kind = item.kinds[name];
        if (kind.text == text) continue;
        kind.text = text;
        kind.record = std::make_unique<nlohmann::json>(*member);
    }
}

std::vector<PeerItem> PeerItems()
{
    std::vector<PeerItem> items(kItems);
    for (int32_t i = 0; i < kItems; ++i)
    {
        items[size_t(i)].description = kDescription;
        items[size_t(i)].templateMeta = kTemplateMeta;
        items[size_t(i)].meta = EmbedsOwnMeta(i);
    }
    return items;
}

void PeerFirstPass(benchmark::State& state)
{
    std::vector<PeerItem> items = PeerItems();
    for (auto _ : state)
    {
        state.PauseTiming();
        for (PeerItem& item : items) item.kinds.clear();
        state.ResumeTiming();
        for (PeerItem& item : items) PeerPass(item);
    }
    benchmark::DoNotOptimize(items.data());
    EmbedsEnd(state);
}

void PeerUnchangedPass(benchmark::State& state)
{
    std::vector<PeerItem> items = PeerItems();
    for (PeerItem& item : items) PeerPass(item);
    for (auto _ : state)
        for (PeerItem& item : items) PeerPass(item);
    benchmark::DoNotOptimize(items.data());
    EmbedsEnd(state);
}
} // namespace

BENCHMARK(OursFirstPass)->Name("ours:first_pass")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerFirstPass)->Name("peer:first_pass")->Unit(benchmark::kMillisecond);
BENCHMARK(OursUnchangedPass)->Name("ours:unchanged_pass")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerUnchangedPass)->Name("peer:unchanged_pass")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    delete EmbedsWorldInstance();
    EmbedsWorldInstance() = nullptr;
    benchmark::Shutdown();
    return 0;
}
