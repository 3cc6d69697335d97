// Visual descriptions on a real render device (Mesa): sky boxes and environment maps from six
// picture faces, and a whole description loaded in a data job that changes a mesh's materials.
#include "asset/kinds/sga_vis_file.h"

#include "asset/asset_test_world.h"
#include "asset/sga_asset_data_loader.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "render/dre_mesh.h"
#include "render/dre_sky_box.h"
#include "render/material/dob_illumination.h"
#include "render/material/dre_material.h"
#include "render/mesh/mesh_parts.h"
#include "render/render_drawing.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <memory>
#include <thread>

namespace
{


// Turns a standard path into the file name type that the loader and the picture writer take.
MOS_FileName VisDeviceName(const std::filesystem::path& path)
{
    return MOS_FileName(path.string().c_str());
}

// Six 4 x 4 faces "<name>_rt.png" ... in the folder, each of its own colour.
void VisWriteFaces(const std::filesystem::path& folder, const std::string& name)
{
    // The position in this list fixes the colour: "_rt" gets a first component of 0 and "_fr" gets
    // 5 * 40 = 200, which still fits in a uint8_t.
    const char* suffixes[] = {"_rt", "_lf", "_up", "_dn", "_bk", "_fr"};
    for (int32_t f = 0; f < 6; ++f)
    {
        PIG_Bitmap32 p;
        p.Reconstruct(4, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) p.Bitmap_At(x, y) = {uint8_t(f * 40), 80, 160, 255};
        // A failed ASSERT_EQ returns from this helper only, which is why the helper returns void;
        // the calling test carries on with the faces written so far.
        ASSERT_EQ(PIG_SaveBitmapToFile(VisDeviceName(folder / (name + suffixes[f] + ".png")), p, 0,
                                       MOS_StringTemp(u".png"), 0),
                  1);
    }
}

void VisWriteText(const std::filesystem::path& file, const std::string& text)
{
    // The unnamed stream is destroyed at the end of the statement, so the text is flushed and the
    // file closed before a test loads it.
    std::ofstream(file, std::ios::binary) << text;
}

// The load data of the job: the description and a mesh of its own, both made on the data loader's
// thread in the data's own resource manager.
class VisJobData : public SGA_Asset::LoadData
{
public:
    // One threaded step does all the work, so the mesh and the description it is changed by are
    // made on the same thread.
    int32_t LoadData_GetStepCount() override { return 1; }
    bool LoadData_IsStepThreaded(int32_t) override { return true; }
    int32_t LoadData_Load(int32_t, SGA_AssetFiles& files) override
    {
        // Kept so that the test can compare it with its own thread.
        m_Thread = std::this_thread::get_id();
        DRE_ResourceManager* manager = LoadData_GetResourceManager();
        if (!manager || !m_Vis.VisFile_Load(files.m_MainFile, manager)) return STEP_FAILED;
        MSH_Mesh source(u"chair");
        mesh_parts::AddParts(source, mesh_parts::Part(u"wood", 3, 1), mesh_parts::Part(u"face", 3, 1));
        // The second part draws "face.png", the name the test's description gives as its "face"
        // special texture. The shared name is how VisFile_ApplyMaterials finds this part, as the
        // description has no material entry for it.
        auto& slot = (*source.m_Fragments)[1]->m_Material.m_Properties.Diffuse.m_Value;
        slot.DiffuseTexture.m_Value.TextureFileName.m_Value = u"face.png";
        slot.DiffuseTexture.m_Value.PropertyFlags.m_Value |= 1;
        slot.PropertyFlags.m_Value |= 1;
        DRE_Mesh* mesh = manager->ResourceManager_GetMesh(u"chair", 0);
        if (!mesh || !mesh->Mesh_Create(source, nullptr)) return STEP_FAILED;
        // Set only once Mesh_Create has succeeded, so a mesh found here by the test is a filled
        // one.
        m_Mesh = mesh;
        m_Vis.VisFile_ApplyMaterials(MOS_StringTemp(u"chair"), mesh);
        return STEP_CONTINUE;
    }

    SGA_VisFile m_Vis;
    RTTI_Reference<DRE_Mesh> m_Mesh;
    std::thread::id m_Thread;
};

// Ties the asset to its load data: VisJobReceiver may cast to VisJobData because this class
// creates nothing else.
class VisJobAsset : public SGA_Asset
{
    RTTI_DECLARE_CLASS_INLINE(VisJobAsset, "VisJobAsset", SGA_Asset)
public:
    int32_t Asset_GetKind() const override { return KIND_FILE; }
    LoadData* Asset_CreateLoadData() override { return new VisJobData; }
};

// Receives the loader's result and, on success, takes the load data out of the SGA_AssetData into
// m_Data, which then owns it. After any other result m_Data stays null, so m_Result has to be
// checked first.
class VisJobReceiver : public RTTI_Node
{
public:
    void OnLoaded(const EVS_RecordT<SGA_AssetDataLoader::ASSET_DATA_RESULT, SGA_AssetData*>& record)
    {
        m_Result = record.Arg<0>();
        if (m_Result == SGA_AssetDataLoader::ADR_LOADED)
            m_Data.reset(static_cast<VisJobData*>(record.Arg<1>()->AssetData_TakeLoadData()));
    }
    // A negative value means that no result has arrived; the test's wait loop runs on that.
    int32_t m_Result = -1;
    std::unique_ptr<VisJobData> m_Data;
    EVS_HandlerTemplate<VisJobReceiver> m_Handler;
};

// Adds an SDL window, a device and the opened data pack to the asset world. A failed ASSERT in
// SetUp skips the test body but not TearDown, so TearDown has to cope with members that were never
// set.
class VisFileOnDevice : public AssetWorld
{
protected:
    void SetUp() override
    {
        AssetWorld::SetUp();
        m_Switches.m_Values["-SGA_AssetData"] = "w,e";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_Window = SDL_CreateWindow("vis", 0, 0, 32, 32, SDL_WINDOW_OPENGL);
        ASSERT_NE(m_Window, nullptr) << SDL_GetError();
        port::gpu::WindowHandle handle = m_Window;
        m_Device = std::make_unique<DX11_Device>(1024, 1024);
        ASSERT_EQ(m_Device->CreateDevice(1, handle, 32, 32, 0), 1);
        m_Pack = std::make_unique<render_test::DataBigScope>();
        ASSERT_TRUE(m_Pack->IsOpen());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the device was created on the window and must
        // be gone before the window is destroyed.
        m_Pack.reset();
        m_Device.reset();
        if (m_Window) SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        AssetWorld::TearDown();
    }
    DRE_ResourceManager* Manager() const { return m_Device->Device_GetResourceManager(); }

    SDL_Window* m_Window = nullptr;
    std::unique_ptr<DX11_Device> m_Device;
    std::unique_ptr<render_test::DataBigScope> m_Pack;
};
} // namespace

// The description names "sky.png" and "env.png", but no such files exist: the loader puts the face
// suffixes before the extension, as in "sky_rt.png". Each loaded texture then has a chain for each
// of the six faces.
TEST_F(VisFileOnDevice, SkyBoxAndEnvironmentMapFromSixFaces)
{
    VisWriteFaces(m_Folder, "sky");
    VisWriteFaces(m_Folder, "env");
    VisWriteText(m_Folder / "room.vis", "[visual]\n{\nskybox = \"sky.png\"\nenvmap = \"env.png\"\n}\n");
    SGA_VisFile vis;
    ASSERT_EQ(vis.VisFile_Load(VisDeviceName(m_Folder / "room.vis"), Manager()), 1);
    ASSERT_TRUE(vis.m_SkyBox && vis.m_SkyBox->Get());
    DRE_SkyBox* sky = vis.m_SkyBox->Get();
    ASSERT_TRUE(sky->m_Texture);
    EXPECT_EQ(sky->m_Texture->Texture_GetChainCount(), 6);
    ASSERT_TRUE(vis.m_EnvironmentMap && vis.m_EnvironmentMap->Get());
    DRE_Texture* env = vis.m_EnvironmentMap->Get();
    EXPECT_EQ(env->Texture_GetChainCount(), 6);
    EXPECT_EQ(env->m_Purpose, 7);
    EXPECT_NE(env->m_Flags & DRE_Texture::FLAG_LOADED, 0u);

    // A missing face of either fails the whole description.
    std::filesystem::remove(m_Folder / "env_bk.png");
    // The first description still holds its complete map in the same manager, yet the second load
    // has to fail.
    SGA_VisFile broken;
    EXPECT_EQ(broken.VisFile_Load(VisDeviceName(m_Folder / "room.vis"), Manager()), 0);
    EXPECT_FALSE(broken.m_EnvironmentMap);
    VisWriteText(m_Folder / "sky.vis", "[visual]\n{\nskybox = \"none.png\"\n}\n");
    SGA_VisFile missing;
    EXPECT_EQ(missing.VisFile_Load(VisDeviceName(m_Folder / "sky.vis"), Manager()), 0);
    EXPECT_FALSE(missing.m_SkyBox);
}

// Runs the whole path: the loader executes VisJobData's step on another thread, the receiver takes
// the data, and the test reads the changed materials on its own thread.
TEST_F(VisFileOnDevice, ADataJobLoadsTheDescriptionAndChangesTheMesh)
{
    VisWriteFaces(m_Folder, "sky");
    VisWriteText(m_Folder / "chair.vis",
                 "[visual]\n{\nmaterial0 = \"wood\"\nsolid0 = 0\ncolor0 = 1, 0.5, 0.25, 0.75\nskybox = \"sky.png\"\n"
                 "}\n[lighting]\n{\nambient = 0.2, 0.2, 0.2\nparallel_front = 1, 1, 1\nparallel_back = 0, 0, 0\n"
                 "parallel_rotation = 1\nparallel_a = 0\nparallel_b = 45\n}\n[specialtexture]\n{\nface = \"face.png\"\n}\n"
                 "[animation]\n{\nwalk = \"walk-01\"\n}\n");
    VisJobAsset asset;
    asset.m_FileName = MOS_StringTemp(u"chair.vis");
    asset.m_Compression = SGA_Asset::ASSET_COMPRESSION::NONE;
    asset.m_RemoteFile.localFile = VisDeviceName(m_Folder / "chair.vis");
    SGA_AssetDataLoader loader(MOS_StringT<24, 1>("SGA_AssetLoader::AssetDataLoader"), 1, 86400.0f);
    // Declared after the loader, so it is destroyed first, along with the data it took.
    VisJobReceiver receiver;
    EVS_Connect(loader.AssetDataLoaded, &loader, &receiver, receiver.m_Handler, &VisJobReceiver::OnLoaded);
    auto* job = new SGA_AssetData;
    ASSERT_TRUE(job->AssetData_Init(&asset));
    loader.Executor_ExecutableRun(job, 1, job->AssetData_MayRunOnWorker() ? 1 : 0, 1, 0.0f);
    // The limit uses real time, as m_Clock moves only when the loop advances it. If time runs out,
    // m_Result is still -1 and the ASSERT below reports it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (receiver.m_Result < 0 && std::chrono::steady_clock::now() < limit)
    {
        m_Clock.Advance(0.01);
        loader.Executor_Update(FLT_MAX);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(receiver.m_Result, SGA_AssetDataLoader::ADR_LOADED);
    VisJobData& data = *receiver.m_Data;
    EXPECT_NE(data.m_Thread, std::this_thread::get_id());
    EXPECT_TRUE(data.m_Vis.m_SkyBox && data.m_Vis.m_SkyBox->Get());
    EXPECT_TRUE(data.m_Vis.m_Illumination);
    EXPECT_TRUE(data.m_Vis.m_DefaultAnimations);
    ASSERT_TRUE(data.m_Mesh);
    const DRE_MaterialProperties& wood = data.m_Mesh->Mesh_GetMaterial(0)->m_Properties;
    // "solid0 = 0" selects blending mode 1, Alpha.
    EXPECT_EQ(wood.Base.m_Value.BaseBlendingMode.m_Value.m_Value, 1);
    EXPECT_EQ(wood.Diffuse.m_Value.DiffuseColor.m_Value.g, 0.5f);
    // The mask covers the two depth bits and 0x10, the bit for casting no shadow, so 0x3 means
    // both depth bits set and 0x10 clear.
    EXPECT_EQ(wood.Base.m_Value.BaseFlags.m_Value & 0x13u, 0x3u) << "depth read and write, a shadow caster";
    const DRE_MaterialProperties& face = data.m_Mesh->Mesh_GetMaterial(1)->m_Properties;
    // These two values come from the special texture, since entry 0 names only "wood".
    EXPECT_EQ(face.Base.m_Value.BaseRenderOrder.m_Value, -1);
    EXPECT_NE(face.Base.m_Value.BaseFlags.m_Value & 0x10u, 0u);
}
