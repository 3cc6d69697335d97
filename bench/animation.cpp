// Animation playback of 100 avatars on a skeleton of 60 bones, each avatar's animation embed
// playing its looping default animation in a cross-fade (the default record again with a target,
// blended over the description's long blend time). "ours" is one simulation tick of every avatar's
// animation embed (Embed_Handle) with the server clock 16 ms on; "peer" updates the same skeletons
// from the same animation in a plain loop: two animation sources and a time blender per avatar,
// started as the embed starts them, and the skeleton's update through the blender. CPU time; the
// counter gives microseconds per avatar.
#include "scene/avatar/avatar_world.h"

#include "platform/os_time.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/kin_tree_data_by_index.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embeds.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kAnimBenchAvatars = 100;
constexpr int32_t kAnimBenchBones = 60;
constexpr int32_t kAnimBenchKeys = 31; // 30 Hz over the one-second cycle
constexpr int64_t kAnimBenchT0 = 50000000;
constexpr int64_t kAnimBenchTick = 16;
constexpr float kAnimBenchBlend = 100000.0f; // seconds: the cross-fade lasts the whole run

// A chain of bones 0.05 apart; the first three carry the names the avatar's slots hang on.
std::string AnimBenchBoneName(int32_t b)
{
    static const char* const first[] = {"root", "spine", "head"};
    return b < 3 ? first[b] : "b" + std::to_string(b);
}

std::string AnimBenchSkeleton()
{
    std::vector<std::pair<std::string, MAT_Vector3>> bones;
    for (int32_t b = 0; b < kAnimBenchBones; ++b)
        bones.push_back({AnimBenchBoneName(b), {0.0f, 0.0f, b == 0 ? 0.0f : 0.05f}});
    return VisualSkeleton(bones);
}

// Every bone sways about x by a bone's own amount over the cycle, at its rest offset.
std::string AnimBenchIdle()
{
    std::string text = "[Animation]\n{\n";
    char line[160];
    for (int32_t b = 0; b < kAnimBenchBones; ++b)
    {
        text += "[B" + std::to_string(b) + "]\n{\nN = \"" + AnimBenchBoneName(b) + "\"\n";
        for (int32_t k = 0; k < kAnimBenchKeys; ++k)
        {
            const double phase = double(k) / double(kAnimBenchKeys - 1);
            const double half = 0.5 * 0.2 * std::sin(6.283185307179586 * phase) * (1.0 + 0.01 * b);
            std::snprintf(line, sizeof line, "T = %.6f\nP = 0.0,0.0,%.6f\nRre = %.6f\nRim = %.6f,0.0,0.0\n",
                          phase, b == 0 ? 0.0 : 0.05, std::cos(half), std::sin(half));
            text += "[SV" + std::to_string(k) + "]\n{\n" + line + "}\n";
        }
        text += "}\n";
    }
    return text + "}\n";
}

class AnimationBenchWorld : public AvatarWorld
{
public:
    void TestBody() override {}

    // The avatars loaded and cross-fading; false when the world could not be built.
    bool Build()
    {
        SetUp();
        if (HasFailure()) return false;
        OS_SetServerTime(kAnimBenchT0);
        VisualFiles files = AvatarFiles();
        for (auto& [name, bytes] : files)
            if (name == "m.brb")
                bytes = AnimBenchSkeleton();
            else if (name == "m.vis")
                bytes = "[animation]\n{\ndefault = \"bench-idle\"\ndefaultblendtime = " +
                        std::to_string(kAnimBenchBlend) + "\n}\n";
        const std::u16string asset(kAvatarAsset);
        ServeAvatar(std::string(asset.begin(), asset.end()), files);
        ServeAnimation("bench-idle", AnimBenchIdle());
        for (int32_t i = 0; i < kAnimBenchAvatars; ++i)
        {
            const std::u16string name = u"avatar" + std::u16string(1, char16_t(u'0' + i / 10)) +
                                        std::u16string(1, char16_t(u'0' + i % 10));
            SGS_User* avatar = MakeAvatar(name.c_str());
            if (!avatar) return false;
            SGD_User* user = MakeUserData(100 + i);
            avatar->User_Start(VisualDataOf(user), user, 1, -1, 0, 0);
            if (!LoadFor(avatar)) return false;
            EMB_Embed* e = EMB_CreateEmbed(avatar->Visual_GetEmbeds(1), MOS_StringTemp(u"EMB_Animation"), 1);
            if (!RTTI_IsKindOf(e, EMB_Animation::GetStaticClass())) return false;
            auto* embed = static_cast<EMB_Animation*>(e);
            if (!embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).Animation_IsValid())
                embed->Animation_PlayDefault({});
            if (!FrameUntil(
                    [&]
                    { return embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).Animation_IsValid(); },
                    3000, false))
                return false;
            KIN_Tree* skeleton = avatar->Visual_GetSkeleton();
            if (!skeleton || skeleton->Tree_GetNodeCount() != kAnimBenchBones) return false;
            m_Embeds.push_back(embed);
            m_Skeletons.push_back(skeleton);
        }
        // The default record again with a target: a restart, cross-faded over its entry's blend time.
        for (EMB_Animation* embed : m_Embeds)
        {
            const KIN_DataSource_Animation* before = embed->Animation_GetSourceInUse();
            EMB_Animation::Animation again = embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT);
            again.m_Target = EMB_Animation::Animation::Text(u"again");
            if (embed->Animation_Play(again, 0) != 0) return false;
            if (!FrameUntil([&] { return embed->Animation_GetSourceInUse() != before; }, 3000, false))
                return false;
        }
        return !HasFailure() && CrossFading();
    }

    // Every embed's blender between its two sources, both on the idle animation.
    bool CrossFading() const
    {
        for (const EMB_Animation* embed : m_Embeds)
        {
            const KIN_DataSource_TimeBlender* blender = embed->Animation_GetBlender();
            if (blender->m_State > 1 || !blender->m_From.Get() ||
                !embed->Animation_GetSourceInUse()->m_Animation)
                return false;
        }
        return true;
    }

    void Finish()
    {
        OS_SetServerTime(std::numeric_limits<int64_t>::max());
        TearDown();
    }

    std::vector<EMB_Animation*> m_Embeds;
    std::vector<KIN_Tree*> m_Skeletons;
};

void AnimBenchEnd(benchmark::State& state)
{
    state.counters["us_per_avatar"] =
        benchmark::Counter(double(kAnimBenchAvatars) * double(state.iterations()) / 1.0e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OursTick(benchmark::State& state)
{
    auto world = std::make_unique<AnimationBenchWorld>();
    if (!world->Build())
    {
        state.SkipWithError("the avatars could not be built");
        world->Finish();
        return;
    }
    int64_t now = kAnimBenchT0;
    for (auto _ : state)
    {
        now += kAnimBenchTick;
        OS_SetServerTime(now);
        for (EMB_Animation* embed : world->m_Embeds) embed->Embed_Handle();
    }
    if (!world->CrossFading()) state.SkipWithError("the cross-fade ended during the run");
    AnimBenchEnd(state);
    world->Finish();
}

// Two sources and a blender per avatar, started as the embed starts a looping record and its
// restart with a blend.
struct PeerAvatar
{
    KIN_DataSource_Animation a, b;
    KIN_DataSource_TimeBlender blender;
};

void PeerTick(benchmark::State& state)
{
    auto world = std::make_unique<AnimationBenchWorld>();
    if (!world->Build())
    {
        state.SkipWithError("the avatars could not be built");
        world->Finish();
        return;
    }
    std::vector<std::unique_ptr<PeerAvatar>> peers;
    for (size_t i = 0; i < world->m_Embeds.size(); ++i)
    {
        const KIN_DataSource_Animation* source = world->m_Embeds[i]->Animation_GetSourceInUse();
        KIN_Tree_DataByIndex* animation = source->m_Animation.Get();
        auto peer = std::make_unique<PeerAvatar>();
        peer->a.DataSource_Start(animation, 0, 0.25f, 1.0f, true, false);
        peer->blender.DataSource_SetTarget(&peer->a, 0.0f);
        world->m_Skeletons[i]->Tree_Update(&peer->blender);
        peer->b.DataSource_Start(animation, 0, 0.75f, 1.0f, true, false);
        peer->blender.DataSource_SetTarget(&peer->b, kAnimBenchBlend);
        peers.push_back(std::move(peer));
    }
    int64_t now = kAnimBenchT0;
    for (auto _ : state)
    {
        now += kAnimBenchTick;
        OS_SetServerTime(now);
        for (size_t i = 0; i < peers.size(); ++i) world->m_Skeletons[i]->Tree_Update(&peers[i]->blender);
    }
    for (const auto& peer : peers)
        if (peer->blender.m_State > 1) state.SkipWithError("the cross-fade ended during the run");
    AnimBenchEnd(state);
    peers.clear();
    world->Finish();
}
} // namespace

BENCHMARK(OursTick)->Name("ours:tick")->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerTick)->Name("peer:tick")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
