// The animation converter and the skeleton modifier fed by their reference assets (a base avatar
// with a skeleton and two transformer animations per gender) served by the loopback host and taken
// on the loader's whole road, with a render device on Mesa for the avatars' meshes.
#include "asset/asset_road.h"
#include "asset/kinds/sga_animation.h"
#include "asset/kinds/sga_avatar.h"
#include "asset/sga_animation_converter.h"
#include "asset/sga_skeleton_modifier.h"
#include "pack_writer.h"
#include "render/dx11_device.h"
#include "render/mesh/kin_data_source.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/kin_tree_data_by_index.h"
#include "render/mesh/mesh_builders.h"
#include "support/net_test_servers.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace
{
// The position in this list is the bone's number in the skeleton, in the animation tracks and in
// the expected positions; "arm" is therefore track 2. Reordering it changes the numbers the tests
// compare.
const std::vector<std::string> kReferenceBones = {"root", "hips", "arm"};

std::string ReferenceSkeleton()
{
    return mesh_builders::SkeletonBytes(kReferenceBones);
}

// A DES animation: one track per bone, two keys, the first at x = offset + the bone's number.
std::string ReferenceAnimation(float offset)
{
    // For an offset of 3 the tracks get x = 3, 4 and 5. Both keys of a track share that x, while y
    // goes from 0.5 to 1.5 and z from 0 to 2, so a bone can be told apart by x alone.
    std::string text = "[Animation]\n{\n";
    for (size_t i = 0; i < kReferenceBones.size(); ++i)
    {
        const std::string x = std::to_string(offset + float(i));
        text += "[B" + std::to_string(i) + "]\n{\nN = \"" + kReferenceBones[i] +
                "\"\n[SV0]\n{\nT = 0.0\nP = " + x + ",0.5,0.0\n}\n[SV1]\n{\nT = 1.0\nP = " + x +
                ",1.5,2.0\n}\n}\n";
    }
    return text + "}\n";
}

std::string ReferencePack(const std::string& folder,
                          const std::vector<std::pair<std::string, std::string>>& files)
{
    // Each file is stored under the folder name inside the pack, and the callers pass the asset's
    // own name as that folder.
    std::vector<PackItem> items;
    for (const auto& [name, bytes] : files)
        items.push_back({folder + "/" + name, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    const std::vector<uint8_t> pack = Pack_Build(items, PackOptions());
    return std::string(pack.begin(), pack.end());
}

std::string ReferenceBinary(const KIN_Tree_DataByIndex& animation, const fs::path& path)
{
    // A failed save gives an empty string. Two failures would compare equal, so a caller that
    // compares results has to rule out the empty one first.
    if (!animation.Animation_SaveBinary(path.u16string())) return {};
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

// Adds a window, a render device and the remote folders for animations and avatars to the asset
// world. The tests first register files with the loopback host, then request assets, and only then
// release the preload wait that starts the reference jobs moving.
class ReferenceAssets : public AssetWorld
{
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still
        // runs. It must therefore cope with a window or device that was never made.
        ASSERT_TRUE(m_Server.ok());
        AssetRoadPrepare(m_Server.url("/int/"), m_Presence);
        AssetWorld::SetUp();
        m_Switches.m_Values["-SGA_Visual"] = "e";
        UseTemplateClass(u"SGA_Animation", u"animation");
        UseTemplateClass(u"SGA_Avatar", u"avatar");
        // The loader is reached through the controller of the base fixture, so the folders are set
        // after AssetWorld::SetUp. They have to match the paths under which ServeGender and
        // ServeAnimation register their packs.
        Loader()->AssetLoader_SetRemoteFolder(SGA_Asset::KIND_ANIMATION,
                                              MOS_StringT<24, 1>(m_Server.url("/anim/").c_str()));
        Loader()->AssetLoader_SetRemoteFolder(SGA_Asset::KIND_AVATAR,
                                              MOS_StringT<24, 1>(m_Server.url("/avatar/").c_str()));

        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_Window = SDL_CreateWindow("reference", 0, 0, 64, 64, SDL_WINDOW_OPENGL);
        ASSERT_NE(m_Window, nullptr) << SDL_GetError();
        m_Handle = m_Window;
        m_Device = std::make_unique<DX11_Device>(1024, 1024);
        ASSERT_EQ(m_Device->CreateDevice(1, m_Handle, 64, 64, 0), 1);
    }
    void TearDown() override
    {
        // The order is the reverse of the setup: the assets go while the device their meshes use
        // still exists, then the device, then its window, and the video subsystem last.
        AssetWorld::TearDown();
        m_Device.reset();
        if (m_Window) SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The asset path is static and outlives the fixture, so it is cleared to keep this test's
        // value from reaching the next one.
        SGA_AssetLoader::GetStaticAssetPathInternal() = MOS_StringT<24, 1>();
    }

    SGA_AssetLoader* Loader() { return m_Controller->AssetController_GetAssetLoader(); }
    // The base avatar and the transformers of one gender ("female" or "male").
    void ServeGender(const std::string& gender, const std::string& avatar, float first, float second)
    {
        // The avatar pack carries a mesh and the skeleton and is served one level deeper, under
        // "dds", while the animations lie directly in their folder.
        const std::string avatarPack =
            ReferencePack(avatar, {{"m.msh", mesh_builders::MeshText()}, {"m.brb", ReferenceSkeleton()}});
        m_Server.serveFile("/avatar/dds/" + avatar + ".pakc", avatarPack);
        // The first offset belongs to transformer 000 and the second to 002. Both are needed to
        // build a conversion table, as ExpectedFemaleWalk does with its two animations.
        for (const auto& [number, offset] : {std::pair{"000", first}, std::pair{"002", second}})
        {
            const std::string name = "avatar-transformer-" + gender + "-" + number;
            m_Server.serveFile("/anim/" + name + ".pakc",
                               ReferencePack(name, {{name + ".boa", ReferenceAnimation(offset)}}));
        }
    }
    void ServeAnimation(const std::string& name, float offset)
    {
        m_Server.serveFile("/anim/" + name + ".pakc",
                           ReferencePack(name, {{name + ".boa", ReferenceAnimation(offset)}}));
    }
    SGA_Animation* RequestAnimation(const char16_t* name)
    {
        SGA_Asset* asset = Request(SGA_Asset::KIND_ANIMATION, name);
        // An asset of another class gives null instead of a wrongly cast pointer.
        return RTTI_IsKindOf(asset, SGA_Animation::GetStaticClass()) ? static_cast<SGA_Animation*>(asset)
                                                                     : nullptr;
    }
    // True only means that the asset reached a final state, which may also be a failure; the
    // callers check the state itself afterwards.
    bool Final(SGA_Asset* asset) { return AssetRoadPumpUntilFinal(m_Clock, Loader(), asset); }
    // The animation "walk" would be after the female table: built here from the same files with
    // the same readers.
    std::string ExpectedFemaleWalk(float walk, float first, float second)
    {
        const fs::path folder = m_Folder / "expected";
        fs::create_directories(folder);
        // The DES reader takes a path and not bytes, so the texts are written out first and the
        // lambda returns the path for the call it stands in.
        const auto write = [&](const std::string& name, const std::string& bytes)
        {
            std::ofstream(folder / name, std::ios::binary) << bytes;
            return (folder / name).u16string();
        };
        KIN_Tree_DataStatic skeleton;
        const std::string skeletonBytes = ReferenceSkeleton();
        EXPECT_TRUE(skeleton.ReadFromBytes(reinterpret_cast<const uint8_t*>(skeletonBytes.data()),
                                           skeletonBytes.size()));
        KIN_Tree_DataByIndex a(1), b(1), animation(1);
        EXPECT_TRUE(a.Animation_LoadFromDES(write("a.boa", ReferenceAnimation(first))));
        EXPECT_TRUE(b.Animation_LoadFromDES(write("b.boa", ReferenceAnimation(second))));
        EXPECT_TRUE(animation.Animation_LoadFromDES(write("w.boa", ReferenceAnimation(walk))));
        animation.m_Name = u"avatar-transformer-female-000";
        KIN_Conversion table;
        // The table is built from the skeleton and the two transformers in the order 000, 002, and
        // then changes the animation in place. Swapping the two would describe a different
        // conversion and break the byte comparison with the loader's result.
        table.Conversion_Build(skeleton, a, b);
        EXPECT_TRUE(animation.Animation_Convert(&table));
        return ReferenceBinary(animation, folder / "expected.bab");
    }

    nettest::LoopbackHttpServer m_Server;
    AssetRoadPresence m_Presence;
    SDL_Window* m_Window = nullptr;
    port::gpu::WindowHandle m_Handle = nullptr;
    std::unique_ptr<DX11_Device> m_Device;
};

TEST_F(ReferenceAssets, AnAvatarsAnimationsAreConvertedAndItsModificationHandedOut)
{
    // The genders use different offsets, 0 and 3 against 1 and 2, so a table made from the wrong
    // gender's transformers is made from different data.
    ServeGender("female", "af0001-00-female-00", 0.0f, 3.0f);
    ServeGender("male", "am0001-00-male-00", 1.0f, 2.0f);
    // Both walks have the same content and differ only in name, so any difference found between
    // them after loading comes from the conversion.
    ServeAnimation("walk-fa-01", 5.0f);
    ServeAnimation("walk-01", 5.0f);
    SGA_AnimationConverter* converter = SGA_AnimationConverter::GetInstance();
    SGA_SkeletonModifier* modifier = SGA_SkeletonModifier::GetInstance();

    // Requested before the jobs run: held until they are done.
    SGA_Animation* early = RequestAnimation(u"walk-fa-01");
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(modifier->SkeletonModifier_GetModification(u"avatar-transformer-male-000"), nullptr);
    bool leftEarly = false;
    // The pump calls this repeatedly until it answers true, that is until the converters are idle.
    // While they are busy, the early animation must stay in its waiting state. A violation is only
    // remembered here and checked after the pump has ended.
    const auto heldWhileBusy = [&]
    {
        const bool busy = Loader()->AssetLoader_AreConvertersBusy();
        if (busy && early->m_State.m_Value != SGA_Asset::ASSET_STATE::wait_for_preloaded_assets)
            leftEarly = true;
        return !busy;
    };
    // A fatal failure inside a helper only returns from the helper, so the wrapper is needed to
    // stop this test as well.
    ASSERT_NO_FATAL_FAILURE(AssetRoadReleasePreloadWait(m_Presence, m_Clock, Loader()));
    ASSERT_TRUE(AssetRoadPumpUntil(m_Clock, Loader(), heldWhileBusy));
    EXPECT_FALSE(leftEarly);
    // One job per gender, so two are done in each of the two lists.
    EXPECT_EQ(converter->AnimationConverter_GetCount(SGA_AnimationConverter::LIST_DONE), 2);
    EXPECT_EQ(modifier->SkeletonModifier_GetCount(SGA_SkeletonModifier::LIST_DONE), 2);
    SGA_AnimationConverter::Conversion* female =
        converter->AnimationConverter_FindConversion(u"avatar-transformer-female-000");
    ASSERT_NE(female, nullptr);
    ASSERT_NE(female->m_Table, nullptr);
    EXPECT_EQ(female->m_Table->m_Bones.size(), kReferenceBones.size());

    KIN_Tree_Skeleton_Modification* male =
        modifier->SkeletonModifier_GetModification(u"avatar-transformer-male-000");
    ASSERT_NE(male, nullptr);
    // Asking again must hand out the same object, not a new one, so callers can share the pointer.
    EXPECT_EQ(modifier->SkeletonModifier_GetModification(u"avatar-transformer-male-000"), male);
    EXPECT_NE(modifier->SkeletonModifier_GetModification(u"avatar-transformer-female-000"), male);

    // The held animation loads converted with the female table; a common one stays as loaded.
    ASSERT_TRUE(Final(early));
    ASSERT_EQ(early->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);
    SGA_Animation* common = RequestAnimation(u"walk-01");
    ASSERT_TRUE(Final(common));
    ASSERT_EQ(common->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);
    // The walk's offset comes first, then the female transformers' offsets 0 and 3, the same
    // values served above.
    const std::string expected = ExpectedFemaleWalk(5.0f, 0.0f, 3.0f);
    ASSERT_FALSE(expected.empty());
    const std::string converted =
        ReferenceBinary(*early->Animation_GetAnimation(0), m_Folder / "converted.bab");
    const std::string plain = ReferenceBinary(*common->Animation_GetAnimation(0), m_Folder / "plain.bab");
    EXPECT_EQ(converted, expected);
    EXPECT_NE(converted, plain);

    // The transformer itself was loaded on the road and never converted.
    SGA_Animation* transformer = RequestAnimation(u"avatar-transformer-female-000");
    ASSERT_TRUE(Final(transformer));
    KIN_Tree_DataByIndex* own = transformer->Animation_GetAnimation(0);
    ASSERT_NE(own, nullptr);
    // Track 2 is "arm", so the untouched first key lies at x = 0 + 2 = 2. Any other value would
    // mean that the transformer had been run through its own table.
    EXPECT_EQ(own->m_Tracks[2].m_Keys[0].Pose_GetPosition().x, 2.0f);

    // Conversions applied on worker threads while the main thread registers new jobs (each new
    // job makes the converter busy, so applying then answers 0).
    std::atomic<bool> stop{false};
    std::atomic<int> applied{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t)
        workers.emplace_back(
            [&]
            {
                while (!stop.load())
                {
                    // Applying changes the animation it is given, so each round works on a fresh
                    // copy. The loaded animation is only read by the three threads, and the main
                    // thread leaves it alone until they are joined.
                    KIN_Tree_DataByIndex copy(1);
                    copy.m_Tracks = common->Animation_GetAnimation(0)->m_Tracks;
                    copy.m_Name = u"avatar-transformer-female-000";
                    applied += converter->AnimationConverter_Apply(u"walk-fa-99", &copy);
                }
            });
    for (int i = 0; i < 200; ++i)
    {
        // The two letters count in base 26 and make all 200 names distinct: 0 gives "late-aa", 27
        // gives "late-bb" and 199 gives "late-rh".
        const std::u16string name = u"late-" + std::u16string(1, char16_t(u'a' + i % 26)) +
                                    std::u16string(1, char16_t(u'a' + i / 26));
        converter->AnimationConverter_AddConversion(SGA_AssetCollection::Asset(name.c_str(), 2, 64),
                                                    SGA_AssetCollection::Asset(u"t1", 0, 64),
                                                    SGA_AssetCollection::Asset(u"t2", 0, 64));
        std::this_thread::yield();
    }
    // The flag has to be set before joining, since the workers loop until they see it. A thread
    // object destroyed while still joinable would end the program.
    stop = true;
    for (std::thread& worker : workers) worker.join();
    // The loader is not pumped after the new jobs were added, so they remain open, the converter
    // stays busy and applying answers 0 even for a name that fits the female table.
    EXPECT_TRUE(converter->AnimationConverter_IsBusy());
    EXPECT_EQ(converter->AnimationConverter_Apply(u"walk-fa-99", early->Animation_GetAnimation(0)), 0);
}

// A reference asset that the host does not have fails its jobs: the hold ends and animations of
// that gender load unconverted.
TEST_F(ReferenceAssets, AMissingReferenceAssetReleasesTheHold)
{
    // Only the male files are served, so the female avatar and both female transformers are
    // missing while the other gender's jobs can still finish.
    ServeGender("male", "am0001-00-male-00", 1.0f, 2.0f);
    ServeAnimation("walk-fa-01", 5.0f);
    SGA_Animation* early = RequestAnimation(u"walk-fa-01");
    ASSERT_NO_FATAL_FAILURE(AssetRoadReleasePreloadWait(m_Presence, m_Clock, Loader()));
    // Reaching a final state at all shows that a failed job ends the hold. The animation must then
    // be loaded, not failed along with the job.
    ASSERT_TRUE(Final(early));
    ASSERT_EQ(early->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);
    EXPECT_EQ(SGA_AnimationConverter::GetInstance()->AnimationConverter_GetCount(
                  SGA_AnimationConverter::LIST_FAILED),
              1);
    // Failure is kept per job: one entry failed in each list, the female modification stays null
    // and the male one is still handed out.
    EXPECT_EQ(
        SGA_SkeletonModifier::GetInstance()->SkeletonModifier_GetCount(SGA_SkeletonModifier::LIST_FAILED), 1);
    EXPECT_EQ(SGA_SkeletonModifier::GetInstance()->SkeletonModifier_GetModification(
                  u"avatar-transformer-female-000"),
              nullptr);
    EXPECT_NE(
        SGA_SkeletonModifier::GetInstance()->SkeletonModifier_GetModification(u"avatar-transformer-male-000"),
        nullptr);
    // The root's x is the served offset, 5 + 0 = 5, so the animation was left as loaded.
    EXPECT_EQ(early->Animation_GetAnimation(0)->m_Tracks[0].m_Keys[0].Pose_GetPosition().x, 5.0f);
}
