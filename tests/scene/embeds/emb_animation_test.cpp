// The animation embed on avatars of the avatar world: requests become poses of the skeleton on the
// server clock, cross-faded from the previous animation; start conditions, freezing, hidden scenes,
// the values taken from the asset's description, and which requests name local files.
#include "base/mat_rng_uniform.h"
#include "scene/avatar/avatar_world.h"

#include "platform/os_time.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"
#include "protocol/connection_test_support.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embeds.h"
#include "support/rar_writer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

namespace
{
using AnimTRequest = EMB_Animation::Animation;
constexpr int64_t kAnimT0 = 50000000; // a whole number of seconds, so cycles start on it

std::string AnimTName(const AnimTRequest& record)
{
    return record.Animation_IsValid()
               ? (record.m_Name.StringMemory_IsEmpty() ? "type" + std::to_string(record.m_Type.m_Value)
                                                       : Narrow(record.m_Name))
               : "-";
}

// The four events as "changed <current>", "started <previous> <current>", "blended <current>",
// "passed <current>".
class TST_AnimTEvents : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_AnimTEvents, "TST_AnimTEvents", RTTI_Node)

public:
    void Watch(EMB_Animation* embed)
    {
        m_Embed = embed;
        EVS_Connect(embed->AnimationChanged, embed, this, m_Handlers[0], &TST_AnimTEvents::OnChanged);
        EVS_Connect(embed->AnimationStarted, embed, this, m_Handlers[1], &TST_AnimTEvents::OnStarted);
        EVS_Connect(embed->AnimationBlended, embed, this, m_Handlers[2], &TST_AnimTEvents::OnBlended);
        EVS_Connect(embed->AnimationPassed, embed, this, m_Handlers[3], &TST_AnimTEvents::OnPassed);
    }
    void OnChanged(const EVS_RecordT<>&)
    {
        m_Events.push_back("changed " +
                           AnimTName(m_Embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT)));
    }
    void OnStarted(const EVS_RecordT<const AnimTRequest*, const AnimTRequest*>& r)
    {
        m_Events.push_back("started " + AnimTName(*r.Arg<0>()) + " " + AnimTName(*r.Arg<1>()));
    }
    void OnBlended(const EVS_RecordT<const AnimTRequest*>& r)
    {
        m_Events.push_back("blended " + AnimTName(*r.Arg<0>()));
    }
    void OnPassed(const EVS_RecordT<const AnimTRequest*>& r)
    {
        m_Events.push_back("passed " + AnimTName(*r.Arg<0>()));
    }
    std::vector<std::string> Take() { return std::exchange(m_Events, {}); }

    EMB_Animation* m_Embed = nullptr;
    EVS_HandlerTemplate<TST_AnimTEvents> m_Handlers[4];
    std::vector<std::string> m_Events;
};

// One bone, "root", along x from 0 to 1 over one second, a key at every 60 Hz frame (poses are
// sampled at the nearest frame).
std::string AnimTSlide()
{
    std::string text = "[Animation]\n{\n[B0]\n{\nN = \"root\"\n";
    for (int i = 0; i <= 60; ++i)
    {
        char key[128];
        std::snprintf(key, sizeof key, "[SV%d]\n{\nT = %.6f\nP = %.6f,0.0,0.0\n}\n", i, i / 60.0, i / 60.0);
        text += key;
    }
    return text + "}\n}\n";
}
} // namespace

class EmbAnimation : public AvatarWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AvatarWorld::SetUp());
        OS_SetServerTime(kAnimT0);
        for (const char* name : {"dance", "wave", "bow"}) ServeAnimation(name, AnimTSlide());
    }
    void TearDown() override
    {
        m_Watch.m_Handlers[0].Handler_DisconnectAll();
        for (auto& h : m_Watch.m_Handlers) h.Handler_DisconnectAll();
        EMB_Animation::Animation_SetLocalFileMode(0);
        OS_SetServerTime(std::numeric_limits<int64_t>::max());
        AvatarWorld::TearDown();
    }

    // A loaded avatar of the user id with its animation embed playing its default animation.
    SGS_User* Avatar(const char16_t* name, int32_t id, SGS_Scene* scene = nullptr, bool playing = true)
    {
        SGS_User* avatar = MakeAvatar(name, scene);
        if (!avatar) return nullptr;
        SGD_User* user = MakeUserData(id);
        avatar->User_Start(VisualDataOf(user), user, 1, -1, 0, 0);
        EXPECT_TRUE(LoadFor(avatar));
        EMB_Animation* embed = Embed(avatar);
        if (!embed || !playing) return avatar;
        if (!embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).Animation_IsValid())
            embed->Animation_PlayDefault({});
        EXPECT_TRUE(FrameUntil(
            [&] { return embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).Animation_IsValid(); },
            3000, false));
        return avatar;
    }
    static EMB_Animation* Embed(SGS_Visual* visual)
    {
        EMB_Embed* e = EMB_CreateEmbed(visual->Visual_GetEmbeds(1), MOS_StringTemp(u"EMB_Animation"), 1);
        return RTTI_IsKindOf(e, EMB_Animation::GetStaticClass()) ? static_cast<EMB_Animation*>(e) : nullptr;
    }
    // Frames until the current record has the name.
    bool UntilCurrent(EMB_Animation* embed, const std::string& name)
    {
        return FrameUntil(
            [&] { return AnimTName(embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT)) == name; }, 3000,
            false);
    }
    // The server clock at the time, then one tick of the embed.
    static void TickAt(EMB_Animation* embed, int64_t time)
    {
        OS_SetServerTime(time);
        embed->Embed_Handle();
    }
    static float RootX(SGS_Visual* visual)
    {
        return visual->Visual_GetSkeleton()->Tree_GetNode(0).Pose_GetPosition().x;
    }
    static AnimTRequest Named(const AnimTRequest::Text& name, int32_t mode, int32_t start, float blend,
                              float phase = 0.0f)
    {
        return AnimTRequest::Animation_ByName(name, mode, start, 0, 1.0f, phase, blend, {});
    }
    static AnimTRequest Named(const char16_t* name, int32_t mode, int32_t start, float blend,
                              float phase = 0.0f)
    {
        return Named(AnimTRequest::Text(name), mode, start, blend, phase);
    }

    TST_AnimTEvents m_Watch;
};

TEST_F(EmbAnimation, ANamedAnimationCrossFadesInOnTheServerClockAndLandsOnItsStartTime)
{
    SGS_User* avatar = Avatar(u"alice", 17);
    ASSERT_NE(avatar, nullptr);
    EMB_Animation* embed = Embed(avatar);
    ASSERT_NE(embed, nullptr);
    ASSERT_NE(avatar->Visual_GetSkeleton(), nullptr);
    TickAt(embed, kAnimT0);
    TickAt(embed, kAnimT0 + 1000); // the default animation's blend has ended
    m_Watch.Watch(embed);

    // Looping from a start time 250 ms ago, blended in over 0.5 s.
    AnimTRequest dance = Named(u"dance", AnimTRequest::MODE_LOOP, AnimTRequest::START_AT_ONCE, 0.5f);
    dance.m_StartTime = kAnimT0 + 1000 - 250;
    EXPECT_EQ(embed->Animation_Play(dance, 0), 0);
    ASSERT_TRUE(UntilCurrent(embed, "dance"));

    // The blend's first tick shows the previous animation (no x), half way both are mixed, and after
    // the blend the bones are the animation at (server clock - start time).
    TickAt(embed, kAnimT0 + 1000);
    EXPECT_NEAR(RootX(avatar), 0.0f, 1e-4f);
    EXPECT_EQ(m_Watch.Take(), (std::vector<std::string>{"changed dance", "started type0 dance"}));
    TickAt(embed, kAnimT0 + 1250); // weight 0.5 of the dance at 0.5 s
    EXPECT_NEAR(RootX(avatar), 0.25f, 1e-3f);
    TickAt(embed, kAnimT0 + 1600);
    EXPECT_NEAR(RootX(avatar), 0.85f, 1e-3f);
    EXPECT_TRUE(m_Watch.Take().empty());
    TickAt(embed, kAnimT0 + 1700);
    EXPECT_NEAR(RootX(avatar), 0.95f, 1e-3f);
    EXPECT_EQ(m_Watch.Take(), (std::vector<std::string>{"blended dance"}));
    EXPECT_FALSE(embed->Animation_GetRecord(EMB_Animation::ORDER_PREVIOUS).Animation_IsValid());
    TickAt(embed, kAnimT0 + 2100); // the loop wraps: 1.35 s into it
    EXPECT_NEAR(RootX(avatar), 0.35f, 1e-3f);

    // The same looping name without a target again starts nothing; with a target it restarts.
    EXPECT_EQ(embed->Animation_Play(dance, 0), 0);
    for (int i = 0; i < 5; ++i) Frame(false);
    EXPECT_TRUE(m_Watch.Take().empty());
    EXPECT_FALSE(embed->Animation_GetRecord(EMB_Animation::ORDER_NEXT).Animation_IsValid());
    dance.m_Target = AnimTRequest::Text(u"again");
    EXPECT_EQ(embed->Animation_Play(dance, 0), 0);
    ASSERT_TRUE(FrameUntil([&] { return !m_Watch.m_Events.empty(); }, 3000, false));
    EXPECT_EQ(m_Watch.Take().front(), "changed dance");
    EXPECT_EQ(embed->Animation_GetBlender()->m_State, 0); // blending from the dance to the dance
}

TEST_F(EmbAnimation, StartConditionsFreezingAndHiddenScenes)
{
    SGS_User* avatar = Avatar(u"bob", 23);
    ASSERT_NE(avatar, nullptr);
    EMB_Animation* embed = Embed(avatar);
    ASSERT_NE(embed, nullptr);
    TickAt(embed, kAnimT0);
    TickAt(embed, kAnimT0 + 1000);
    m_Watch.Watch(embed);

    // Two requests before the first asset loads: only the second starts.
    EXPECT_EQ(embed->Animation_Play(Named(u"dance", AnimTRequest::MODE_LOOP, 0, 0.0f), 0), 0);
    EXPECT_EQ(embed->Animation_Play(Named(u"wave", AnimTRequest::MODE_ONCE, 0, 0.0f), 0), 0);
    ASSERT_TRUE(UntilCurrent(embed, "wave"));
    TickAt(embed, kAnimT0 + 1000); // the play-once source starts its clock here
    EXPECT_EQ(m_Watch.Take(),
              (std::vector<std::string>{"changed wave", "started type0 wave", "blended wave"}));

    // A play-once request with start 2 waits until the running one is through its cycle on the
    // server clock.
    EXPECT_EQ(embed->Animation_Play(
                  Named(u"bow", AnimTRequest::MODE_ONCE, AnimTRequest::START_AFTER_CYCLE, 0.0f), 0),
              0);
    ASSERT_TRUE(FrameUntil([&] { return (embed->m_AnimationFlags & EMB_Animation::FLAG_WAIT_CYCLE) != 0; },
                           3000, false));
    TickAt(embed, kAnimT0 + 1999);
    EXPECT_EQ(AnimTName(embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT)), "wave");
    TickAt(embed, kAnimT0 + 2000);
    EXPECT_EQ(AnimTName(embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT)), "bow");
    EXPECT_EQ(m_Watch.Take(), (std::vector<std::string>{"changed bow", "started wave bow"}));
    TickAt(embed, kAnimT0 + 2300); // the bow's clock starts with its first pose
    EXPECT_EQ(m_Watch.Take(), (std::vector<std::string>{"blended bow"}));
    EXPECT_NEAR(RootX(avatar), 0.0f, 1e-3f);

    // Frozen: records and events go on, the bones stay as they were.
    TickAt(embed, kAnimT0 + 2600);
    const float held = RootX(avatar);
    EXPECT_NEAR(held, 0.3f, 1e-3f);
    embed->Animation_SetFrozen(1);
    TickAt(embed, kAnimT0 + 3400);
    EXPECT_EQ(RootX(avatar), held);
    EXPECT_EQ(m_Watch.Take(), (std::vector<std::string>{"passed bow"}));
    embed->Animation_SetFrozen(0);
    TickAt(embed, kAnimT0 + 3500);
    EXPECT_NEAR(RootX(avatar), 1.0f, 1e-3f); // a play-once animation stays at its end

    // A scene that is not shown poses only when it is of applet type 8.
    EXPECT_EQ(embed->Animation_Play(Named(u"dance", AnimTRequest::MODE_LOOP, 0, 0.0f), 0), 0);
    ASSERT_TRUE(UntilCurrent(embed, "dance"));
    TickAt(embed, kAnimT0 + 4000);
    TickAt(embed, kAnimT0 + 4100);
    const float shown = RootX(avatar);
    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() | SGS_Scene::FLAG_NOT_VISIBLE);
    TickAt(embed, kAnimT0 + 4400);
    EXPECT_EQ(RootX(avatar), shown);
    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() & ~uint32_t(SGS_Scene::FLAG_NOT_VISIBLE));

    SGS_Scene* posed = MakeScene(8);
    ASSERT_NE(posed, nullptr);
    SGS_User* other = Avatar(u"carol", 31, posed);
    ASSERT_NE(other, nullptr);
    EMB_Animation* otherEmbed = Embed(other);
    EXPECT_EQ(otherEmbed->Animation_Play(Named(u"dance", AnimTRequest::MODE_LOOP, 0, 0.0f), 0), 0);
    ASSERT_TRUE(UntilCurrent(otherEmbed, "dance"));
    posed->Scene_SetFlags(posed->Scene_GetFlags() | SGS_Scene::FLAG_NOT_VISIBLE);
    TickAt(otherEmbed, kAnimT0 + 5000);
    TickAt(otherEmbed, kAnimT0 + 5200);
    const float first = RootX(other);
    TickAt(otherEmbed, kAnimT0 + 5500);
    EXPECT_NEAR(RootX(other) - first, 0.3f, 1e-3f);
}

TEST_F(EmbAnimation, SpeedAndPhaseComeFromTheDescription)
{
    const auto serve = [&](const std::string& name, const std::string& des)
    {
        const std::vector<uint8_t> rar = RarArchive({{name + ".boa", AnimTSlide()}, {name + ".des", des}});
        m_Server.serveFile("/anim/" + name + ".rar", std::string(rar.begin(), rar.end()));
    };
    serve("global", "[animation]\n{\nspeedmin = 2\nspeedmax = 3.5\nglobalorigin = 1\n}\n");
    serve("ranged", "[animation]\n{\nspeedmin = 2\nspeedmax = 3.5\nposeoffset = 0.25\n}\n");
    serve("plain", "[animation]\n{\nspeedmin = 1\n}\n");
    SGA_Animation* global = static_cast<SGA_Animation*>(LoadAsset(SGA_Asset::KIND_ANIMATION, u"global.rar"));
    SGA_Animation* ranged = static_cast<SGA_Animation*>(LoadAsset(SGA_Asset::KIND_ANIMATION, u"ranged.rar"));
    SGA_Animation* plain = static_cast<SGA_Animation*>(LoadAsset(SGA_Asset::KIND_ANIMATION, u"plain.rar"));
    ASSERT_TRUE(global && ranged && plain);
    ASSERT_NE(global->Animation_GetData(), nullptr);
    ASSERT_NE(plain->Animation_GetData(), nullptr);

    AnimTRequest loop = Named(u"x", AnimTRequest::MODE_LOOP, 0, 0.0f, 0.3f);
    loop.m_Speed = 2.0f;
    EXPECT_FLOAT_EQ(EMB_Animation::Animation_GetSpeed(loop, *global), 5.5f);
    for (int i = 0; i < 20; ++i)
    {
        const float speed = EMB_Animation::Animation_GetSpeed(loop, *ranged);
        EXPECT_GE(speed, 4.0f);
        EXPECT_LT(speed, 7.0f);
    }

    SGS_User* avatar = Avatar(u"dave", 41);
    ASSERT_NE(avatar, nullptr);
    EMB_Animation* embed = Embed(avatar);
    AnimTRequest once = Named(u"x", AnimTRequest::MODE_ONCE, 0, 0.0f, 0.3f);
    AnimTRequest pair = Named(u"pair-hug", AnimTRequest::MODE_LOOP, 0, 0.0f, 0.3f);
    pair.m_ActiveUserId = 17;
    pair.m_PassiveUserId = 23;
    AnimTRequest unset = Named(u"x", AnimTRequest::MODE_LOOP, 0, 0.0f, -1.0f);
    const struct
    {
        const char* what;
        const AnimTRequest& record;
        SGA_Animation* asset;
        float phase;
    } rows[] = {
        {"global origin", loop, global, 0.0f},
        {"pose offset", loop, ranged, 0.25f},
        {"play once without offset", once, plain, 0.0f},
        {"looping pair", pair, plain, EMB_GetRandomForSeed(17)},
        {"the record's", loop, plain, 0.3f},
        {"unset: the user's draw", unset, plain, EMB_GetRandomForSeed(41)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_FLOAT_EQ(embed->Animation_GetPhase(row.record, *row.asset), row.phase);
    }
}

TEST_F(EmbAnimation, LocalFilesOnlyFromRecordsMadeHereAndInTheAssetViewer)
{
    // Where a request went: the asset's flags tell a local file from a download.
    const auto local = [](const AnimTRequest* record)
    {
        const SGA_Animation* asset = record ? record->m_Asset.Get() : nullptr;
        return asset && (asset->m_RequestFlags & SGA_Asset::REQUEST_LOCAL_FILE) ? 1 : asset ? 0 : -1;
    };
    SGS_User* avatar = Avatar(u"erin", 51);
    ASSERT_NE(avatar, nullptr);
    EMB_Animation* embed = Embed(avatar);

    // A record from the room's text with the local-file and reload bits is a download.
    const AnimTRequest fromRoom =
        AnimTRequest::Animation_FromText(MOS_StringTemp(u"n,dance,0,2,1.0,-1.0,0.35,,-1,-1,7,5,0,1637"));
    ASSERT_TRUE(fromRoom.Animation_IsValid());
    EXPECT_EQ(embed->Animation_Play(fromRoom, 0), 0);
    EXPECT_EQ(local(embed->Animation_GetLatest()), 0);

    // The local-file mode counts only in the asset viewer's scenes.
    EMB_Animation::Animation_SetLocalFileMode(1);
    EXPECT_EQ(embed->Animation_Play(Named(u"bow", AnimTRequest::MODE_LOOP, 0, 0.0f), 0), 0);
    EXPECT_EQ(local(embed->Animation_GetLatest()), 0);
    SGS_Scene* viewer = MakeScene(1);
    ASSERT_NE(viewer, nullptr);
    SGS_User* shown = Avatar(u"frank", 61, viewer, false);
    ASSERT_NE(shown, nullptr);
    EMB_Animation* viewed = Embed(shown);
    const std::string file = (m_Folder / "bow.bah").string();
    std::ofstream(file) << AnimTSlide();
    viewed->Animation_Play(Named(W(file), AnimTRequest::MODE_LOOP, 0, 0.0f), 0);
    EXPECT_EQ(local(&viewed->Animation_GetRecord(EMB_Animation::ORDER_NEXT)), 1);
    EMB_Animation::Animation_SetLocalFileMode(0);

    // A record made here with the bit is a local file, with reload as its request's.
    const std::string other = (m_Folder / "x.bah").string();
    std::ofstream(other) << AnimTSlide();
    AnimTRequest made = Named(W(other), AnimTRequest::MODE_LOOP, 0, 0.0f);
    made.m_Flags |= AnimTRequest::FLAG_LOCAL_FILE | AnimTRequest::FLAG_RELOAD;
    embed->Animation_Play(made, 0);
    const AnimTRequest& next = embed->Animation_GetRecord(EMB_Animation::ORDER_NEXT);
    EXPECT_EQ(local(&next), 1);
    ASSERT_NE(next.m_Asset.Get(), nullptr);
    EXPECT_NE(next.m_Asset->m_RequestFlags & SGA_Asset::REQUEST_RELOAD, 0u);
}

TEST_F(EmbAnimation, ALoopingDefaultSwitchesToAnotherEntryAfterItsRunTimeAndASingleOneNever)
{
    for (const char* name : {"ia", "ib", "ic"}) VisualServeAnimation(m_Server, name, AnimTSlide());
    const auto serve = [&](const std::string& name, const std::string& description)
    {
        Serve(name, {{"m.msh", mesh_builders::MeshText()},
                     {"m.brb", VisualSkeleton({{"root", {0.0f, 0.0f, 0.0f}}})},
                     {"m.vis", description}});
    };
    serve("idler", "[animation]\n{\ndefault = \"ia.rar\"\ndefault1 = \"ib.rar\"\ndefault2 = \"ic.rar\"\n"
                   "defaultruntime = 1, 2\n}\n");
    serve("solo", "[animation]\n{\ndefault = \"ia.rar\"\n}\n");
    const auto item = [&](const char16_t* name, int32_t id)
    {
        SGS_Visual* v = MakeVisual(name);
        v->Visual_SetData(MakeItem(name, u"anim", name, id), 1, 0);
        EXPECT_TRUE(LoadFor(v));
        return v;
    };
    // Loaded before, so that the switches do not wait on downloads.
    for (const char16_t* name : {u"ia.rar", u"ib.rar", u"ic.rar"})
        ASSERT_NE(LoadAsset(SGA_Asset::KIND_ANIMATION, name), nullptr);
    SGS_Visual* idler = item(u"idler", 3);
    SGS_Visual* solo = item(u"solo", 4);
    EMB_Animation* many = Embed(idler);
    EMB_Animation* one = Embed(solo);
    ASSERT_TRUE(many && one);
    TST_AnimTEvents soloEvents;
    soloEvents.Watch(one);
    m_ServerStep = 34;
    ASSERT_TRUE(FrameUntil(
        [&] { return many->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).m_DefaultEntry; }, 3000, false));
    // Ten seconds of scene time: a switch every one to two seconds, never to the entry playing. The
    // shared generator starts from its seed, so that the tests run before leave no trace here.
    MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Seed(MAT_RNG_Uniform::kDefaultSeed);
    std::vector<std::string> changes;
    for (int i = 0; i < 300; ++i)
    {
        Frame(false);
        const SGA_DefaultAnimations::Entry* entry =
            many->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).m_DefaultEntry;
        const std::string name = entry ? Narrow(entry->m_Name) : "-";
        if (name != "-" && (changes.empty() || changes.back() != name)) changes.push_back(name);
    }
    EXPECT_GE(changes.size(), 5u); // the first and at least four switches
    EXPECT_LE(changes.size(), 11u);
    for (const char* name : {"ia.rar", "ib.rar", "ic.rar"})
        EXPECT_NE(std::find(changes.begin(), changes.end(), name), changes.end())
            << name << " in " << ::testing::PrintToString(changes);
    const AnimTRequest& current = many->Animation_GetRecord(EMB_Animation::ORDER_CURRENT);
    EXPECT_EQ(current.m_Type.m_Value, 0);
    ASSERT_NE(current.m_DefaultEntry, nullptr);
    EXPECT_EQ(Narrow(current.m_Asset->m_RequestedName), Narrow(current.m_DefaultEntry->m_Name));

    // A list of one: played once, its switch a week away.
    std::vector<std::string> soloChanges;
    for (const std::string& e : soloEvents.Take())
        if (e.rfind("changed ", 0) == 0) soloChanges.push_back(e);
    EXPECT_LE(soloChanges.size(), 1u);
    EXPECT_GT(one->Animation_GetSwitchTime(), m_Scene->Scene_GetTime() + 604000.0f);
    for (auto& h : soloEvents.m_Handlers) h.Handler_DisconnectAll();
}

TEST_F(EmbAnimation, PairPartnersPlayTheVariantsOfTheirGendersPartsAndScreenSides)
{
    // Each variant holds its root still at x = 1 + its index in this list.
    std::vector<std::string> variants;
    for (const char* pair : {"afpf", "ampf", "afpm", "ampm"})
        for (const char* part : {"-pf", "-pm", "-af", "-am"})
            if (part[2] == pair[part[1] == 'a' ? 1 : 3])
                for (const char* mirror : {"", "-m"}) variants.push_back(std::string(pair) + part + mirror);
    std::vector<RarEntry> files;
    for (size_t i = 0; i < variants.size(); ++i)
    {
        char text[160];
        std::snprintf(
            text, sizeof text,
            "[Animation]\n{\n[B0]\n{\nN = \"root\"\n[SV0]\n{\nT = 0.0\nP = %zu.0,0.0,0.0\n}\n}\n}\n", i + 1);
        files.push_back({"pair-hug-" + variants[i] + ".boa", text});
    }
    const std::vector<uint8_t> rar = RarArchive(files);
    m_Server.serveFile("/anim/pair-hug.rar", std::string(rar.begin(), rar.end()));
    const auto variantAt = [&](float x)
    {
        const size_t i = size_t(std::lround(x)) - 1;
        return i < variants.size() ? variants[i] : std::string("none");
    };

    SGD_User* herData = MakeUserData(17);
    SGD_User* hisData = MakeUserData(23);
    herData->m_Gender = 1;
    hisData->m_Gender = 0;
    SGS_User* her = MakeAvatar(u"17");
    SGS_User* him = MakeAvatar(u"23");
    ASSERT_TRUE(her && him);
    her->User_Start(VisualDataOf(herData), herData, 1, -1, 0, 0);
    him->User_Start(VisualDataOf(hisData), hisData, 1, -1, 0, 0);
    her->Body_SetPosition({-1.0f, 0.0f, 0.0f}, 0);
    him->Body_SetPosition({1.0f, 0.0f, 0.0f}, 0);
    ASSERT_TRUE(LoadFor(her));
    ASSERT_TRUE(LoadFor(him));
    const AnimTRequest hug = AnimTRequest::Animation_ForPair(
        her, him, AnimTRequest::Text(u"pair-hug.rar"), AnimTRequest::MODE_LOOP, 0, 0, 1.0f, -1.0f, 0.0f, {});
    ASSERT_TRUE(hug.Animation_IsPair());
    const float herX = m_Scene->Scene_WorldToScreen(her->Body_GetWorld().origin).x;
    const float hisX = m_Scene->Scene_WorldToScreen(him->Body_GetWorld().origin).x;
    // Mirror value 1 ("not mirrored") when the partner's screen x is not greater, else 0 ("-m").
    const std::string mirror = hisX <= herX ? "" : "-m";
    for (SGS_User* avatar : {her, him})
    {
        EMB_Animation* embed = Embed(avatar);
        ASSERT_NE(embed, nullptr);
        EXPECT_EQ(embed->Animation_Play(hug, 0), 0);
        ASSERT_TRUE(UntilCurrent(embed, "pair-hug.rar"));
        TickAt(embed, kAnimT0 + 100);
        TickAt(embed, kAnimT0 + 200);
    }
    EXPECT_EQ(variantAt(RootX(her)), "afpm-af" + mirror);
    EXPECT_EQ(variantAt(RootX(him)), "afpm-pm" + mirror);

    // A partner of no gender: the request is dropped, the current animation goes on.
    hisData->m_Gender = -1;
    EMB_Animation* his = Embed(him);
    const int32_t serial = his->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).m_Serial;
    AnimTRequest again = hug;
    again.m_Target = AnimTRequest::Text(u"again");
    EXPECT_EQ(his->Animation_Play(again, 0), 0);
    ASSERT_TRUE(
        FrameUntil([&] { return !his->Animation_GetRecord(EMB_Animation::ORDER_NEXT).Animation_IsValid(); },
                   3000, false));
    EXPECT_EQ(his->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).m_Serial, serial);

    // Alone, a pair asset plays the opposite gender's partner, mirrored or not at random.
    EMB_Animation* hers = Embed(her);
    EXPECT_EQ(hers->Animation_Play(Named(u"pair-hug.rar", AnimTRequest::MODE_LOOP, 0, 0.0f), 0), 0);
    ASSERT_TRUE(
        FrameUntil([&] { return !hers->Animation_GetRecord(EMB_Animation::ORDER_NEXT).Animation_IsValid(); },
                   3000, false));
    TickAt(hers, kAnimT0 + 300);
    TickAt(hers, kAnimT0 + 400);
    const std::string alone = variantAt(RootX(her));
    EXPECT_TRUE(alone == "afpm-af" || alone == "afpm-af-m") << alone;
}

TEST_F(EmbAnimation, ATypedRequestBeforeTheVisualIsReadyWaitsForTheReplay)
{
    SGS_User* avatar = MakeAvatar(u"gina");
    ASSERT_NE(avatar, nullptr);
    EMB_Animation* embed = Embed(avatar);
    ASSERT_NE(embed, nullptr);
    const AnimTRequest walk = AnimTRequest::Animation_ByType(
        AnimTRequest::Type(AnimTRequest::Type::WALK), AnimTRequest::MODE_LOOP, 0, 0, 1.0f, -1.0f, 0.0f, {});
    EXPECT_EQ(embed->Animation_Play(walk, 1), 1);
    EXPECT_EQ(embed->Animation_GetRecord(EMB_Animation::ORDER_NEXT).m_Type.m_Value,
              int32_t(AnimTRequest::Type::WALK));
    EXPECT_FALSE(embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).Animation_IsValid());

    SGD_User* user = MakeUserData(71);
    user->m_Gender = 0; // the walk is the male body's
    avatar->User_Start(VisualDataOf(user), user, 1, -1, 0, 0);
    ASSERT_TRUE(LoadFor(avatar));
    embed->Animation_Replay();
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            const AnimTRequest& current = embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT);
            return current.m_Type.m_Value == int32_t(AnimTRequest::Type::WALK) && current.m_Asset.Get();
        },
        3000, false));
    EXPECT_EQ(Narrow(embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).m_DefaultEntry->m_Name),
              "avatar-walk-m");
}

TEST_F(EmbAnimation, InTheAssetViewerADefaultAnimationIsALocalFileOfTheCacheOrNothing)
{
    Serve("shelf", {{"m.msh", mesh_builders::MeshText()},
                    {"m.brb", VisualSkeleton({{"root", {0.0f, 0.0f, 0.0f}}})},
                    {"m.vis", "[animation]\n{\ndefault = \"shelf-idle\"\n}\n"}});
    SGS_Scene* viewer = MakeScene(1);
    ASSERT_NE(viewer, nullptr);
    SGS_Visual* shelf = MakeVisual(u"shelf", viewer);
    ASSERT_NE(shelf, nullptr);
    shelf->Visual_SetData(MakeItem(u"shelf", u"anim", u"shelf", 9), 1, 0);
    ASSERT_TRUE(LoadFor(shelf));
    EMB_Animation* embed = Embed(shelf);
    ASSERT_NE(embed, nullptr);
    const AnimTRequest idle =
        AnimTRequest::Animation_ByType(AnimTRequest::Type(AnimTRequest::Type::DEFAULT),
                                       AnimTRequest::MODE_LOOP, 0, 0, 1.0f, -1.0f, 0.0f, {});
    EMB_Animation::Animation_SetLocalFileMode(1);
    // No local file: nothing to play.
    EXPECT_EQ(embed->Animation_Play(idle, 0), 2);
    // The cache's animation folder holds it: requested as a local file, reloaded.
    MOS_StringT<24, 1> name = OS_GetInstance()->OS_GetDataStorageLocation(2).FileName_GetFullName();
    name += u"Cache/animation/shelf-idle.pakc";
    const std::filesystem::path file(port::kernel::NativePath(
        std::u16string_view(name.StringMemory_GetText(), size_t(name.StringMemory_GetLength()))));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        << VisualPackBytes("shelf-idle", {{"shelf-idle.boa", AnimTSlide()}});
    EXPECT_EQ(embed->Animation_Play(idle, 0), 0);
    const AnimTRequest& next = embed->Animation_GetRecord(EMB_Animation::ORDER_NEXT);
    ASSERT_NE(next.m_Asset.Get(), nullptr);
    EXPECT_EQ(next.m_Asset->m_RequestFlags & 0x81u, 0x81u);
    EMB_Animation::Animation_SetLocalFileMode(0);
    std::filesystem::remove(file);
}
