/*
 * Loads visual assets from small packs of files and checks what the asset holds afterwards, or
 * that the load fails. The fixture writes a pack into a cache folder, points the asset at it and
 * runs a data job, so a test can read the accessors as soon as Load returns the job's result. A
 * render device on an SDL window exists for the length of a test, because loading also makes the
 * render mesh. The tests cover the choice between files, slots, voxel flushing, mesh sharing,
 * avatar boxes, descriptions and palettes. The last test needs no asset or device and checks
 * texture names directly.
 */
#include "asset/kinds/sga_visual.h"

#include "asset/asset_data_job.h"
#include "asset/asset_test_world.h"
#include "asset/kinds/sga_avatar.h"
#include "asset/kinds/sga_color_palettes.h"
#include "asset/kinds/sga_slots.h"
#include "asset/kinds/sga_vis_file.h"
#include "asset/sga_asset_data_loader.h"
#include "base/os_string_conversion.h"
#include "pack_writer.h"
#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture_resources.h"
#include "render/dx11_device.h"
#include "render/material/dre_material.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/mesh_builders.h"
#include "render/mesh/obb_tree.h"
#include "render/mesh/vox_grid.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace
{
using Files = std::vector<std::pair<std::string, std::string>>;

std::string VisualMsb()
{
    // Held in a local so that both iterators below belong to one vector; calling the builder twice
    // would pair iterators of two different objects.
    const std::vector<unsigned char> bytes = mesh_builders::Msb();
    return std::string(bytes.begin(), bytes.end());
}

// A 2 x 2 x 1 grid with one solid cell.
std::string VisualVox()
{
    // The grid has 2 * 2 * 1 = 4 cells, which is the total the tests expect; the number of solid
    // cells does not enter into it.
    return mesh_builders::VoxBytes(2, 2, 1, {0, 0, 0}, {2, 2, 1}, {0x01, 0, 0, 0});
}

// Listens to a visual's flush event and notes how often it fired and whether the voxels could
// still be read at that moment. The visual pointer must be set before the event can fire, since
// the handler dereferences it.
class VisualFlushCounter : public RTTI_Node
{
public:
    void OnFlushed(const EVS_RecordT<>&)
    {
        ++count;
        // Sampled inside the event, because after the flush returns the voxels are gone and the
        // order of the two could no longer be told.
        voxelsWhenFired = visual->Visual_GetVoxels() != nullptr;
    }
    SGA_Visual* visual = nullptr;
    int count = 0;
    bool voxelsWhenFired = false;
    EVS_HandlerTemplate<VisualFlushCounter> handler;
};
} // namespace

// Log switches are read once per class and process: the visual's class (which also carries the slot
// table's lines) reads its own before any test runs, so the order of the tests does not matter.
class VisualLogSwitches : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SwitchTable switches;
        switches.m_Values["-SGA_Visual"] = "e";
        // Read while the local switch table above is still in scope, as the table ends with this
        // function.
        SGA_Visual::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// A namespace-scope variable, so the registration happens during static initialisation, before the
// tests are run. googletest takes ownership of the environment and deletes it, so nothing here may
// delete it.
const ::testing::Environment* const kVisualLogSwitches =
    ::testing::AddGlobalTestEnvironment(new VisualLogSwitches);

// Visual assets loaded by the real data job on a data loader from ".pakc" depots, with a render
// device on Mesa.
class VisualLoading : public AssetWorld
{
protected:
    void SetUp() override
    {
        AssetWorld::SetUp();
        m_Switches.m_Values["-SGA_Visual"] = "e";
        m_Cache = m_Folder / "cache" / "item";
        fs::create_directories(m_Cache);
        // A fatal failure here ends SetUp and skips the test body, but googletest still calls
        // TearDown, which therefore has to cope with a window and a device that were not made.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_Window = SDL_CreateWindow("visual", 0, 0, 64, 64, SDL_WINDOW_OPENGL);
        ASSERT_NE(m_Window, nullptr) << SDL_GetError();
        m_Handle = m_Window;
        // Made after the window, whose handle CreateDevice takes on the next line.
        m_Device = std::make_unique<DX11_Device>(1024, 1024);
        ASSERT_EQ(m_Device->CreateDevice(1, m_Handle, 64, 64, 0), 1);
    }
    void TearDown() override
    {
        // Teardown runs against the order of SetUp: the device goes before the window it was
        // created on, and the window before the video subsystem. The visuals are locals of the
        // test bodies, so they are already destroyed when this runs.
        m_Device.reset();
        if (m_Window) SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        AssetWorld::TearDown();
    }

    // Packs the files below "<name>.vis/" into "<name>.pakc" and loads the asset from it through a
    // data job; the job's result.
    int32_t Load(SGA_Visual& asset, const std::string& name, const Files& files, uint32_t flags = 0)
    {
        // The file name inside the pack is the asset's name plus ".vis/" plus the file, for
        // example "v0.vis/m.msh". The asset's own m_FileName below must carry the same "v0.vis"
        // part.
        std::vector<PackItem> items;
        for (const auto& [file, bytes] : files)
            items.push_back({name + ".vis/" + file, std::vector<uint8_t>(bytes.begin(), bytes.end())});
        const std::vector<uint8_t> pack = Pack_Build(items, PackOptions());
        const fs::path depot = m_Cache / (name + ".pakc");
        // The stream is a temporary, destroyed at the end of this statement; that flushes and
        // closes the depot before the job reads it. Loading the same name again overwrites the
        // file.
        std::ofstream(depot, std::ios::binary)
            .write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
        asset.m_FileName = MOS_StringTemp(OS_ToTemp(fs::path(name + ".vis").u16string()));
        asset.m_Compression = SGA_Asset::ASSET_COMPRESSION::PAKC;
        // The depot is already on disk, so the asset is given its local path directly and no
        // download takes place in these tests.
        asset.m_RemoteFile.localFile = MOS_MakeFileName(OS_ToTemp(depot.u16string()));
        asset.m_RequestFlags = flags;
        return m_Jobs.Run(asset, m_Clock);
    }

    fs::path m_Cache;
    SDL_Window* m_Window = nullptr;
    port::gpu::WindowHandle m_Handle = nullptr;
    std::unique_ptr<DX11_Device> m_Device;
    // Must stay declared before m_Jobs, whose initialiser refers to it; members are built in
    // declaration order and destroyed in reverse.
    SGA_AssetDataLoader m_Loader{MOS_StringT<24, 1>("SGA_AssetLoader::AssetDataLoader"), 1, 86400.0f};
    AssetDataJobRunner m_Jobs{m_Loader};
};

// Table of file sets, each loaded into a fresh visual. Broken mesh or skeleton data fails the load
// when no usable mesh is left or the skeleton cannot be read, while broken voxel files cost just
// the voxels.
TEST_F(VisualLoading, FileSetsGiveTheirData)
{
    using R = SGA_AssetDataLoader::ASSET_DATA_RESULT;
    const std::string text = mesh_builders::MeshText();
    const std::string bones = mesh_builders::SkeletonBytes({"root", "a", "b", "c"});
    const struct
    {
        const char* what;
        Files files;
        uint32_t flags;
        bool contentCreation;
        R result;
        // Null for the cases that expect a failed load, as there is no data to look at then.
        std::function<void(SGA_Visual&)> check;
    } cases[] = {
        {"only a text mesh",
         {{"m.msh", text}},
         0,
         false,
         R::ADR_LOADED,
         [](SGA_Visual& v)
         {
             // The same value is expected further down for a visual whose description is broken,
             // so it is what a plain mesh gives without a description.
             EXPECT_EQ(v.Visual_GetVisualFlags(), 0x41u);
             // Description and slots fall back to shared default objects, so callers compare
             // addresses to learn that there was none. Skeleton, palettes and voxels answer null
             // instead and need a null check.
             EXPECT_EQ(v.Visual_GetVisFile(), &SGA_VisFile::VisFile_GetDefault());
             EXPECT_EQ(v.Visual_GetSkeleton(), nullptr);
             EXPECT_EQ(v.Visual_GetSlots(), SGA_Slots::GetInstance());
             EXPECT_EQ(v.Visual_GetPalettes(), nullptr);
             EXPECT_EQ(v.Visual_GetVoxels(), nullptr);
             ASSERT_NE(v.Visual_GetMesh(), nullptr);
             EXPECT_GT(v.Visual_GetMesh()->Mesh_GetFragmentCount(), 0);
             EXPECT_NE(v.Visual_GetCollisionMesh(), nullptr);
             const GEO_Box box = v.Visual_GetMeshBox();
             EXPECT_EQ(box.minimum.x, 0.0f);
             EXPECT_EQ(box.maximum.x, 1.0f);
             EXPECT_EQ(box.maximum.y, 1.0f);
             // Without a description there is no model transformation, so this box equals the mesh
             // box.
             EXPECT_EQ(v.Visual_GetTransformedBox().maximum.y, 1.0f);
         }},
        {"no mesh file", {{"x.slt", "[slot0]\n{\n}\n"}}, 0, false, R::ADR_CORRUPTED, nullptr},
        {"an unreadable text mesh beside a binary one",
         {{"m.msh", "[Mesh]\n{\nVersion = "}, {"m.msb", VisualMsb()}},
         0,
         false,
         R::ADR_LOADED,
         [](SGA_Visual& v)
         {
             ASSERT_NE(v.Visual_GetMesh(), nullptr);
             // The fragment count shows that the binary mesh was really used: the text mesh is
             // tried without success and the load carries on with the .msb. With the text mesh
             // alone the same bytes give ADR_CORRUPTED.
             EXPECT_EQ(v.Visual_GetMesh()->Mesh_GetFragmentCount(), 2);
         }},
        {"an unreadable text mesh alone",
         {{"m.msh", "[Mesh]\n{\nVersion = "}},
         0,
         false,
         R::ADR_CORRUPTED,
         nullptr},
        {"a corrupt binary mesh",
         {{"m.msb", VisualMsb().substr(0, 40)}},
         0,
         false,
         R::ADR_CORRUPTED,
         nullptr},
        {"a skeleton",
         {{"m.msh", text}, {"m.brb", bones}},
         0,
         false,
         R::ADR_LOADED,
         [](SGA_Visual& v)
         {
             ASSERT_NE(v.Visual_GetSkeleton(), nullptr);
             // One bone for each of the four names root, a, b and c. Cutting the same bytes to 9
             // fails the load, whereas a well-formed file with zero bones loads and gives a null
             // skeleton.
             EXPECT_EQ(v.Visual_GetSkeleton()->DataStatic_GetBoneCount(), 4);
         }},
        {"an unreadable skeleton",
         {{"m.msh", text}, {"m.brb", bones.substr(0, 9)}},
         0,
         false,
         R::ADR_CORRUPTED,
         nullptr},
        {"a skeleton without bones",
         {{"m.msh", text}, {"m.brb", mesh_builders::SkeletonBytes({})}},
         0,
         false,
         R::ADR_LOADED,
         [](SGA_Visual& v) { EXPECT_EQ(v.Visual_GetSkeleton(), nullptr); }},
        {"a text skeleton without content creation",
         {{"m.msh", text}, {"m.brh", "[Bone]\n{\n[B0]\n{\nN = \"hip\"\nF = -1\n}\n}\n"}},
         0,
         false,
         R::ADR_LOADED,
         [](SGA_Visual& v) { EXPECT_EQ(v.Visual_GetSkeleton(), nullptr); }},
        {"a text skeleton with content creation",
         {{"m.msh", text}, {"m.brh", "[Bone]\n{\n[B0]\n{\nN = \"hip\"\nF = -1\n}\n}\n"}},
         0,
         true,
         R::ADR_LOADED,
         [](SGA_Visual& v)
         {
             ASSERT_NE(v.Visual_GetSkeleton(), nullptr);
             // The same .brh file is ignored in the case before, which runs without the content
             // creation switch. With the switch it is parsed, and then a bone that lacks its F
             // entry makes the whole load fail.
             EXPECT_EQ(v.Visual_GetSkeleton()->DataStatic_GetBoneCount(), 1);
         }},
        {"a broken text skeleton with content creation",
         {{"m.msh", text}, {"m.brh", "[Bone]\n{\n[B0]\n{\nN = \"hip\"\n}\n}\n"}},
         0,
         true,
         R::ADR_CORRUPTED,
         nullptr},
        {"numbered voxel files up to the first gap",
         {{"m.msh", text}, {"m(0).vox", VisualVox()}, {"m(2).vox", VisualVox()}},
         0,
         false,
         R::ADR_LOADED,
         [](SGA_Visual& v)
         {
             ASSERT_NE(v.Visual_GetVoxels(), nullptr);
             // Numbers are tried from 0 upwards until one is absent: m(0) is loaded, m(1) does not
             // exist, so m(2) is not reached and the list has one entry.
             ASSERT_EQ(v.Visual_GetVoxels()->size(), 1u);
             ASSERT_NE((*v.Visual_GetVoxels())[0], nullptr);
             EXPECT_EQ((*v.Visual_GetVoxels())[0]->Grid_GetTotal(), 4);
         }},
        {"a corrupt numbered voxel file keeps its place",
         {{"m.msh", text}, {"m(0).vox", "bad"}, {"m(1).vox", VisualVox()}},
         0,
         false,
         R::ADR_LOADED,
         [](SGA_Visual& v)
         {
             ASSERT_NE(v.Visual_GetVoxels(), nullptr);
             // A file that exists but cannot be read does not end the numbering. Its entry stays
             // null so that the index still matches the number in the file name, which means users
             // of the list must check entries for null.
             ASSERT_EQ(v.Visual_GetVoxels()->size(), 2u);
             EXPECT_EQ((*v.Visual_GetVoxels())[0], nullptr);
             EXPECT_NE((*v.Visual_GetVoxels())[1], nullptr);
         }},
        {"the single voxel file wins over numbered ones",
         {{"m.msh", text}, {"m.vox", VisualVox()}, {"m(0).vox", VisualVox()}, {"m(1).vox", VisualVox()}},
         0,
         false,
         R::ADR_LOADED,
         [](SGA_Visual& v)
         {
             ASSERT_NE(v.Visual_GetVoxels(), nullptr);
             // With m.vox present the numbered files are not looked at, otherwise there would be
             // two entries here. This holds even when m.vox is corrupt: the next case gets no
             // voxels although m(0).vox is good.
             EXPECT_EQ(v.Visual_GetVoxels()->size(), 1u);
         }},
        {"a corrupt single voxel file gives none",
         {{"m.msh", text}, {"m.vox", "bad"}, {"m(0).vox", VisualVox()}},
         0,
         false,
         R::ADR_LOADED,
         [](SGA_Visual& v) { EXPECT_EQ(v.Visual_GetVoxels(), nullptr); }},
        {"no collision mesh asked for",
         {{"m.msh", text}},
         SGA_Visual::REQUEST_NO_COLLISION,
         false,
         R::ADR_LOADED,
         [](SGA_Visual& v)
         {
             // The request flag drops the collision mesh alone; the render mesh is still made from
             // the same file.
             EXPECT_EQ(v.Visual_GetCollisionMesh(), nullptr);
             EXPECT_NE(v.Visual_GetMesh(), nullptr);
         }},
        {"no voxel spaces asked for",
         {{"m.msh", text}, {"m.vox", VisualVox()}},
         SGA_Visual::REQUEST_NO_VOXELS,
         false,
         R::ADR_LOADED,
         [](SGA_Visual& v) { EXPECT_EQ(v.Visual_GetVoxels(), nullptr); }},
    };
    // Carries the switch that makes the loader read text skeletons. The cases with contentCreation
    // set see this command line, the others the fixture's own.
    OS_CommandLine contentCreation;
    contentCreation.CommandLine_AddParameter(MOS_StringTemp(u"-contentcreation"), MOS_StringTemp());
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SGA_GetAssetServices().commandLine = c.contentCreation ? &contentCreation : &m_CommandLine;
        SGA_Visual visual;
        // A new name per case (v0, v1, ...) gives each its own depot and keeps render meshes
        // apart, since loads under one name share their mesh.
        ASSERT_EQ(Load(visual, "v" + std::to_string(n++), c.files, c.flags), c.result);
        // A std::function made from nullptr is empty, and calling it would throw, hence the test.
        if (c.check) c.check(visual);
    }
    // The services hold a plain pointer, so it is set back before the local command line goes out
    // of scope.
    SGA_GetAssetServices().commandLine = &m_CommandLine;
}

// Follows one visual from unloaded to loaded to flushed. The counter is declared after the visual
// and so is destroyed first, while its pointer to the visual is still valid.
TEST_F(VisualLoading, AccessorsSlotsAndVoxelFlushing)
{
    using R = SGA_AssetDataLoader::ASSET_DATA_RESULT;
    SGA_Visual visual;
    VisualFlushCounter counter;
    counter.visual = &visual;
    EVS_Connect(visual.VoxelGetsFlushed, &visual, &counter, counter.handler, &VisualFlushCounter::OnFlushed);
    // Not loaded: empty answers, and no flush.
    EXPECT_EQ(visual.Visual_GetVisualFlags(), 0u);
    EXPECT_EQ(visual.Visual_GetVisFile(), &SGA_VisFile::VisFile_GetDefault());
    EXPECT_EQ(visual.Visual_GetMesh(), nullptr);
    EXPECT_EQ(visual.Visual_GetSlots(), SGA_Slots::GetInstance());
    EXPECT_EQ(visual.Visual_GetMeshBox().maximum.z, 0.0f);
    // With no voxels there is nothing to flush, so the event must stay silent.
    visual.Visual_FlushVoxels();
    EXPECT_EQ(counter.count, 0);

    const std::string slots = "[slot0]\n{\ntype = \"seat\"\ntext = \"t\"\nlink = \"rc\"\ntrans = 0, 0, 0\n"
                              "asset = \"lamp\"\n}\n";
    ASSERT_EQ(Load(visual, "room",
                   {{"m.msh", mesh_builders::MeshText()}, {"m.slt", slots}, {"m.vox", VisualVox()}}),
              R::ADR_LOADED);
    EXPECT_EQ(visual.Visual_GetSlots()->Slots_GetCount(), 1);
    // The request step asked for the slot's visual with flags 0 and priority 2.
    SGA_Asset* lamp = visual.Visual_GetSlots()->Slots_GetSlot(0)->m_AssetReference.Get();
    // Loading the slot table is enough to request the asset a slot names; nothing in the test asks
    // for "lamp" itself.
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->Asset_GetKind(), SGA_Asset::KIND_VISUAL);
    EXPECT_EQ(lamp->m_RequestFlags, 0u);
    EXPECT_EQ(lamp->m_RemoteFile.priority, 2);
    visual.Visual_GetSlots()->Slots_GetSlot(0)->m_AssetReference = nullptr;

    ASSERT_NE(visual.Visual_GetVoxels(), nullptr);
    visual.Visual_FlushVoxels();
    EXPECT_EQ(counter.count, 1);
    // The event comes before the voxels are dropped, which gives listeners a last chance to let go
    // of them. After the call the accessor answers null, and the second flush below fires nothing,
    // so the count stays at 1.
    EXPECT_TRUE(counter.voxelsWhenFired);
    EXPECT_EQ(visual.Visual_GetVoxels(), nullptr);
    visual.Visual_FlushVoxels();
    EXPECT_EQ(counter.count, 1);

    // A slot table without "slot0" fails the load.
    SGA_Visual broken;
    // Slots are numbered from 0, and a table that starts at slot1 counts as corrupt. This is
    // stricter than a broken description or an empty palette file, with which a visual still
    // loads.
    EXPECT_EQ(Load(broken, "broken", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", "[slot1]\n{\n}\n"}}),
              R::ADR_CORRUPTED);
}

// Two loads under the name "chair" must end up with the same render mesh object, and a load with
// the reload flag with one of its own. All three visuals stay alive together, so comparing
// addresses is meaningful.
TEST_F(VisualLoading, RenderMeshesAreSharedByNameUnlessReloaded)
{
    using R = SGA_AssetDataLoader::ASSET_DATA_RESULT;
    const Files files = {{"m.msh", mesh_builders::MeshText()}};
    SGA_Visual first, second, reloaded;
    ASSERT_EQ(Load(first, "chair", files), R::ADR_LOADED);
    ASSERT_EQ(Load(second, "chair", files), R::ADR_LOADED);
    ASSERT_EQ(Load(reloaded, "chair", files, SGA_Asset::REQUEST_RELOAD), R::ADR_LOADED);
    // Checked first because two null meshes would also compare equal.
    ASSERT_NE(first.Visual_GetMesh(), nullptr);
    EXPECT_EQ(second.Visual_GetMesh(), first.Visual_GetMesh());
    ASSERT_NE(reloaded.Visual_GetMesh(), nullptr);
    EXPECT_NE(reloaded.Visual_GetMesh(), first.Visual_GetMesh());
}

// The test mesh spans 0 to 1 in x and y, so a box taken from it would differ from the fixed body
// box expected here. With no description, the mesh box and the transformed box are the same.
TEST_F(VisualLoading, AvatarsGetTheBodyBoxWhateverTheirMesh)
{
    SGA_Avatar avatar;
    EXPECT_EQ(avatar.Asset_GetKind(), SGA_Asset::KIND_AVATAR);
    ASSERT_EQ(Load(avatar, "body", {{"m.msh", mesh_builders::MeshText()}}), SGA_AssetDataLoader::ADR_LOADED);
    ASSERT_NE(avatar.Visual_GetMesh(), nullptr);
    for (const GEO_Box& box : {avatar.Visual_GetMeshBox(), avatar.Visual_GetTransformedBox()})
    {
        EXPECT_EQ(box.minimum, (MAT_Vector3{-0.35f, -0.35f, 0.0f}));
        EXPECT_EQ(box.maximum, (MAT_Vector3{0.35f, 0.35f, 1.7f}));
    }
}

TEST_F(VisualLoading, DescriptionsMaterialFilesAndPalettes)
{
    using R = SGA_AssetDataLoader::ASSET_DATA_RESULT;
    const std::string text = mesh_builders::MeshText();
    // Searches the captured log for a part of a line. It finds error lines of the visual because
    // the class's log switch was set to "e" before the tests began.
    auto has = [this](const std::string& part)
    {
        for (const std::string& line : m_Log.m_Lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    };

    // A broken description is logged and the visual loads without it.
    SGA_Visual broken;
    ASSERT_EQ(Load(broken, "broken", {{"m.msh", text}, {"m.vis", "[visual]\n{\nrot = 0, 0,"}}),
              R::ADR_LOADED);
    EXPECT_TRUE(
        has("[ERROR] SGA_Visual::Data::Data_LoadVisFileBegin() - vis file has invalid data structure: "
            "broken.vis\\m.vis"));
    EXPECT_EQ(broken.Visual_GetVisFile(), &SGA_VisFile::VisFile_GetDefault());
    EXPECT_EQ(broken.Visual_GetVisualFlags(), 0x41u);

    // A rotated description: the transformed box turns with it; novoxel keeps the voxel file unread;
    // the material entry and the material file reach the render mesh (a mesh of another name: the
    // main resource manager keeps the parts of the first mesh named "m").
    SGA_Visual turned;
    // The description gives the stone's colour and the .mat.json its gamma, so the checks below
    // can tell which of the two files reached the material.
    const std::string vis = "[visual]\n{\nrot = 0, 0, 90\nnovoxel = 1\nmaterial0 = \"stone\"\nsolid0 = 1\n"
                            "color0 = 0, 1, 0, 1\n}\n";
    const std::string json = "{\"Material0\":{\"Base\":{\"MaterialName\":\"stone\",\"ShaderGamma\":1.5}}}";
    const std::string palette = "[palette0]\n{\nname = \"glow\"\npicture = \"strip.png\"\nrate = 8\n}\n";
    ASSERT_EQ(Load(turned, "turned",
                   {{"t.msh", text},
                    {"t.vis", vis},
                    {"t.vox", VisualVox()},
                    {"t.mat.json", json},
                    {"t.pal", palette}}),
              R::ADR_LOADED);
    EXPECT_NE(turned.Visual_GetVisFile(), &SGA_VisFile::VisFile_GetDefault());
    // Differs from the 0x41 of the broken description above by the bit 0x08.
    EXPECT_EQ(turned.Visual_GetVisualFlags(), 0x49u);
    // The pack does hold a valid t.vox, and no request flag forbids voxels; the null comes from
    // novoxel in the description.
    EXPECT_EQ(turned.Visual_GetVoxels(), nullptr);
    const GEO_Box mesh = turned.Visual_GetMeshBox();
    const GEO_Box box = turned.Visual_GetTransformedBox();
    EXPECT_EQ(mesh.minimum.x, 0.0f);
    EXPECT_EQ(mesh.maximum.x, 1.0f);
    // A turn by 90 degrees about z takes (x, y) to (-y, x), so the unit square 0..1 by 0..1 lands
    // on x -1..0 and y 0..1. The mesh box above stays unturned and is compared exactly; here a
    // tolerance is needed because the sine and cosine are rounded.
    EXPECT_NEAR(box.minimum.x, -1.0f, 1e-5f);
    EXPECT_NEAR(box.maximum.x, 0.0f, 1e-5f);
    EXPECT_NEAR(box.minimum.y, 0.0f, 1e-5f);
    EXPECT_NEAR(box.maximum.y, 1.0f, 1e-5f);
    ASSERT_NE(turned.Visual_GetMesh(), nullptr);
    DRE_Material* stone = turned.Visual_GetMesh()->Mesh_FindMaterialByName(MOS_StringTemp(u"stone"));
    ASSERT_NE(stone, nullptr);
    // From the material file, which sets no colour.
    EXPECT_EQ(stone->m_Properties.Base.m_Value.BaseShaderGamma.m_Value, 1.5f);
    const auto& colour = stone->m_Properties.Diffuse.m_Value.DiffuseColor.m_Value;
    // From color0 = 0, 1, 0, 1 in the description, which leaves the gamma from the material file
    // in place.
    EXPECT_EQ(colour.r, 0.0f);
    EXPECT_EQ(colour.g, 1.0f);
    ASSERT_NE(turned.Visual_GetPalettes(), nullptr);
    // The pack has no strip.png, yet the palette is counted: a picture that cannot be found does
    // not remove its entry.
    EXPECT_EQ(turned.Visual_GetPalettes()->ColorPalettes_GetCount(), 1);

    // A palette description without palettes is dropped.
    SGA_Visual plain;
    ASSERT_EQ(Load(plain, "plain", {{"m.msh", text}, {"m.pal", "[other]\n{\n}\n"}}), R::ADR_LOADED);
    EXPECT_EQ(plain.Visual_GetPalettes(), nullptr);
}

TEST_F(VisualLoading, AvatarsRequestTheirDefaultAnimations)
{
    SGA_Avatar avatar;
    const std::string vis = "[visual]\n{\ntrans = 0, 0, 1\n}\n[animation]\n{\ndefault = \"idle\"\n}\n";
    ASSERT_EQ(Load(avatar, "body", {{"m.msh", mesh_builders::MeshText()}, {"m.vis", vis}}),
              SGA_AssetDataLoader::ADR_LOADED);
    // The translation leaves the mesh box alone and moves just the transformed one: z 0..1.7
    // becomes 1..2.7.
    EXPECT_EQ(avatar.Visual_GetMeshBox().maximum.z, 1.7f);
    EXPECT_EQ(avatar.Visual_GetTransformedBox().minimum.z, 1.0f);
    EXPECT_EQ(avatar.Visual_GetTransformedBox().maximum.z, 2.7f);
    // The load itself must have put the animation into the controller's list. Assets are listed
    // under the key made from their name, so the lookup has to go through the same key function.
    DAB_Node* idle =
        List(SGA_Asset::KIND_ANIMATION)
            ->Node_GetChild(
                MOS_StringTemp(SGA_AssetController::AssetController_MakeKey(MOS_StringTemp(u"idle"))), 0);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(static_cast<SGA_Asset*>(idle)->m_RemoteFile.priority, 2);
}

// Textures whose names lie within a name to reject are not looked up as files.
TEST(VisualTextures, NamesWithinANameToRejectAreNotLookedUp)
{
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path folder =
        fs::temp_directory_path() / ("tarvo_visual_textures_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // All three names exist as files, so a rejection below can come from the name alone and not
    // from a failed lookup.
    for (const char* name : {"Boy_Face.png", "skin.png", "girl_skin_base.png"})
        std::ofstream(folder / name) << "x";
    DRE_TextureResources resources;
    resources.m_BaseFolder = MOS_StringTemp(OS_ToTemp(folder.u16string()));
    // The match runs one way: a texture is rejected when its name is part of a listed name. So
    // skin.png is refused, but girl_skin_base.png is found, although it contains "skin".
    resources.m_NamesToReject = SGA_Visual::Data::GetStaticNamesToReject();
    const struct
    {
        const char16_t* name;
        int32_t result;
    } cases[] = {{u"Boy_Face.png", DRE_TextureResources::RESOLVE_REJECTED},
                 {u"skin.png", DRE_TextureResources::RESOLVE_REJECTED},
                 {u"girl_skin_base.png", DRE_TextureResources::RESOLVE_FOUND}};
    for (const auto& c : cases)
    {
        MOS_FileName out;
        EXPECT_EQ(DRE_TextureResources::TextureResources_Resolve(MOS_MakeFileName(MOS_StringTemp(c.name)),
                                                                 out, &resources),
                  c.result);
    }
    // The overload with an error code does not throw, so a failed cleanup cannot fail the test.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
