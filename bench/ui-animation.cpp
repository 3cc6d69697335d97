// One update of 1,000 animation nodes playing three-key cubic loops, a third of them cross-fading
// from the value they had. The peer is a plain loop over the same keys: std::upper_bound over the
// key times, the Catmull-Rom weights over fourteen floats, a linear blend for the fades, written to
// the same node fields.

#include "ui/usi_device.h"
#include "ui/usi_node_animation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t kNodes = 1000;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kSpan = 2.5f; // the clock wraps before the fades (3 s) end
constexpr float kStart = 100.0f;

using KeyValue = USI_Node_Animation::KeyValue;

// Node i's key k: every float differs, so that no track is constant.
KeyValue KeyOf(int32_t node, int32_t key)
{
    // The value depends on the arguments alone, so both benchmarks play the same keys. For node 0
    // and float 0 the three keys are 0, 2.625 and 5.25.
    KeyValue v;
    for (int32_t f = 0; f < KeyValue::kFloats; ++f)
        v.Floats()[f] = float((node * 7 + key * 13 + f * 3) % 29) * 0.125f + float(key);
    return v;
}

const float kTimes[3] = {0.0f, 1.5f, 3.0f};

bool Fades(int32_t node)
{
    // True for 0, 3, 6 and so on up to 999, which is 334 of the 1,000 nodes.
    return node % 3 == 0;
}

// The clock of update n.
float ClockAt(int64_t n)
{
    // After about 150 updates the clock jumps back to kStart, so the time since the start stays at
    // about 2.5 s or less however many iterations run.
    return kStart + std::fmod(float(n) * kStep, kSpan);
}

void Ours_UpdateAnimations(benchmark::State& state)
{
    USI_Device device;
    device.m_ClockFlags = 0;
    // Set before the sequences are started below; the peer counts its time from the same kStart.
    device.m_ClockValue = kStart;
    auto root = std::make_unique<USI_Node_Group>();
    std::vector<USI_Node_Animation*> nodes;
    for (int32_t i = 0; i < kNodes; ++i)
    {
        // Nothing in this function deletes the nodes or their sequences one by one; they are
        // handed over, and root.reset() is the only release. The nodes vector holds plain pointers
        // that must not be used after it.
        auto* node = new USI_Node_Animation();
        auto* loop = new USI_Node_Animation::Sequence();
        loop->StateStart = "Normal";
        loop->StateEnd = "Normal";
        loop->InterpolationType = 1;
        for (int32_t k = 0; k < 3; ++k)
        {
            USI_Node_Animation::Keyframe frame;
            frame.Time = kTimes[k];
            frame.Value = KeyOf(i, k);
            loop->Keyframes.Array_Append(frame);
        }
        node->AddSequence(loop);
        node->TransitionLength = Fades(i) ? 3.0f : 0.0f;
        // The value a fade starts from. The peer's startValue mirrors it, with -1 in the first
        // float and 1 in the others.
        node->m_Position.x = -1.0f;
        root->InsertChild(node, -1);
        nodes.push_back(node);
    }
    root->CreateResources(1);
    for (USI_Node_Animation* node : nodes) node->StartSequence(u"Normal", u"Normal");
    int64_t n = 0;
    for (auto _ : state)
    {
        device.m_ClockValue = ClockAt(++n);
        root->Update();
        benchmark::DoNotOptimize(nodes[1]->m_Color.a);
        benchmark::ClobberMemory();
    }
    int32_t fading = 0;
    for (USI_Node_Animation* node : nodes) fading += (node->m_Flags & USI_Node_Animation::FLAG_TRANSITION_ACTIVE) ? 1 : 0;
    // 1002 / 3 = 334, the number of fading nodes. If some fades had ended, the later updates would
    // have done less work than the peer, so the result is rejected.
    if (fading != (kNodes + 2) / 3) state.SkipWithError("the fading third ended its fades");
    state.SetItemsProcessed(state.iterations() * kNodes);
    // The nodes go first, and only then is the device asked to collect what they leave behind.
    root.reset();
    device.GarbageCollect();
}

struct PeerNode
{
    std::vector<float> times;
    std::vector<std::array<float, 14>> values;
    std::array<float, 14> startValue;
    float startTime;
    bool fading;
    float fadeLength;
    USI_Node_Animation* target;
};

// Fixes the order of the fourteen floats: three for position, four for rotation, three for scale
// and four for colour. It has to match the order in which Floats() lays them out.
void PeerWrite(USI_Node_Animation* node, const float* v)
{
    node->m_Position = {v[0], v[1], v[2]};
    node->m_Rotation = {v[3], {v[4], v[5], v[6]}};
    node->m_Scale = {v[7], v[8], v[9]};
    node->m_Color = {v[10], v[11], v[12], v[13]};
}

void Peer_UpdateAnimations(benchmark::State& state)
{
    std::vector<std::unique_ptr<USI_Node_Animation>> targets;
    std::vector<PeerNode> nodes(kNodes);
    for (int32_t i = 0; i < kNodes; ++i)
    {
        targets.push_back(std::make_unique<USI_Node_Animation>());
        PeerNode& p = nodes[size_t(i)];
        p.times.assign(kTimes, kTimes + 3);
        for (int32_t k = 0; k < 3; ++k)
        {
            const KeyValue v = KeyOf(i, k);
            std::array<float, 14> a;
            std::copy(v.Floats(), v.Floats() + 14, a.begin());
            p.values.push_back(a);
        }
        p.startValue.fill(1.0f);
        p.startValue[0] = -1.0f;
        p.startTime = kStart;
        p.fading = Fades(i);
        p.fadeLength = 3.0f;
        p.target = targets.back().get();
    }
    int64_t n = 0;
    for (auto _ : state)
    {
        const float now = ClockAt(++n);
        for (PeerNode& p : nodes)
        {
            const float t = now - p.startTime;
            const int32_t last = int32_t(p.times.size()) - 1;
            const float duration = p.times[size_t(last)] - p.times[0];
            // Takes whole loops off the elapsed time. With keys from 0 to 3 s, t = 2 stays 2 and t
            // = 4 would become 1.
            float s = t - std::floor(t / duration) * duration + p.times[0];
            // upper_bound finds the first key later than s, so the one before it opens the
            // segment: s = 2 gives index 2 and thus i = 1.
            int32_t i = int32_t(std::upper_bound(p.times.begin(), p.times.end(), s) - p.times.begin()) - 1;
            // If rounding brings s up to the last key time, the search would give i = 2 and key i
            // + 1 would not exist.
            i = std::clamp(i, 0, last - 1);
            const float f = (s - p.times[size_t(i)]) / (p.times[size_t(i) + 1] - p.times[size_t(i)]);
            // The outer neighbours wrap round the loop and skip the end key: segment 0 uses keys
            // 1, 0, 1, 2 and segment 1 uses keys 0, 1, 2, 1.
            const int32_t a = i == 0 ? last - 1 : i - 1;
            const int32_t b = i + 1 > last ? 1 : i + 1;
            const int32_t c = b + 1 > last ? 1 : b + 1;
            const float f2 = f * f, f3 = f2 * f;
            // The four weights add up to 1. At f = 0 only w1 is left and at f = 1 only w2, so the
            // curve passes through its keys; at f = 0.5 they are -0.0625, 0.5625, 0.5625 and
            // -0.0625.
            const float w0 = (2 * f2 - f3 - f) / 2, w1 = (3 * f3 - 5 * f2 + 2) / 2;
            const float w2 = (4 * f2 - 3 * f3 + f) / 2, w3 = (f3 - f2) / 2;
            float v[14];
            const float* va = p.values[size_t(a)].data();
            const float* vi = p.values[size_t(i)].data();
            const float* vb = p.values[size_t(b)].data();
            const float* vc = p.values[size_t(c)].data();
            for (int32_t k = 0; k < 14; ++k) v[k] = ((w0 * va[k] + w1 * vi[k]) + w2 * vb[k]) + w3 * vc[k];
            if (p.fading)
            {
                // The blend is complete after half the fade length: 0.5 at t = 0.75 and 1 from t =
                // 1.5 on. The fading flag is never cleared, so these nodes do the same work in
                // every update.
                const float h = std::min(2 * t / p.fadeLength, 1.0f);
                for (int32_t k = 0; k < 14; ++k) v[k] = p.startValue[size_t(k)] * (1 - h) + v[k] * h;
            }
            PeerWrite(p.target, v);
        }
        benchmark::DoNotOptimize(nodes[1].target->m_Color.a);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
} // namespace

BENCHMARK(Ours_UpdateAnimations)->Name("ours:ui_animation_update_1000");
BENCHMARK(Peer_UpdateAnimations)->Name("peer:ui_animation_update_1000");

BENCHMARK_MAIN();
