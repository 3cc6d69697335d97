// Visual loading: a visual of 20,000 triangles with its description, skeleton, slot table, palette
// and one voxel grid in a ".pakc" depot, loaded through a data job on a data loader (depot listing,
// file step, main-thread step, finish), against the same readers and the render mesh creation
// called directly on the same files. The data job runs on a data-loader thread and the render mesh
// is made on Mesa's threads: wall time.
#include "asset/kinds/sga_color_palettes.h"
#include "asset/kinds/sga_slots.h"
#include "asset/kinds/sga_vis_file.h"
#include "asset/kinds/sga_visual.h"
#include "asset/sga_asset_data_loader.h"
#include "base/os_string_conversion.h"
#include "files/mos_file.h"
#include "pack_writer.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "platform/os_windows.h"
#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture_resources.h"
#include "render/dx11_device.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/msh_mesh.h"
#include "render/mesh/obb_tree.h"
#include "render/mesh/vox_grid.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cfloat>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int kVisualGrid = 100; // 100 x 100 quads: 20,000 triangles

// A flat grid mesh in DES text, one material.
std::string VisualBenchMesh()
{
    std::string t = "[Mesh]\n{\nVersion = 4\n}\n[Material]\n{\n[Material0]\n{\n[Base]\n{\nMaterialName = "
                    "\"ground\"\n}\n}\n}\n";
    t += "[Vertex]\n{\n";
    // 100 quads in a row need 101 points, so the grid has 10,201 vertices, numbered row by row as
    // y * 101 + x.
    const int side = kVisualGrid + 1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            t += "[V" + std::to_string(y * side + x) + "]\n{\nP = " + std::to_string(x) + ".0," +
                 std::to_string(y) +
                 ".0,0.0\nN = 0.0,0.0,1.0\nT = " + std::to_string(float(x) / kVisualGrid) + "," +
                 std::to_string(float(y) / kVisualGrid) + "\n}\n";
    t += "}\n[Triangle]\n{\n";
    int n = 0;
    for (int y = 0; y < kVisualGrid; ++y)
        for (int x = 0; x < kVisualGrid; ++x)
        {
            // For the first quad a, b, c and d are 0, 1, 101 and 102, giving the triangles 0, 1,
            // 102 and 0, 102, 101. Both run counter-clockwise seen from +z, which agrees with the
            // vertex normals.
            const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            const int triangles[2][3] = {{a, b, d}, {a, d, c}};
            for (const auto& tri : triangles)
                t += "[T" + std::to_string(n++) + "]\n{\nV0 = " + std::to_string(tri[0]) +
                     "\nV1 = " + std::to_string(tri[1]) + "\nV2 = " + std::to_string(tri[2]) +
                     "\nM = 0\nG = 0\n}\n";
        }
    return t + "}\n";
}

// Builds a single chain of 20 bones, "bonea" to "bonet", and lets the skeleton class write its own
// format. Bone 0 gets parent -1 and is the root; each later bone hangs from the one before it.
std::string VisualBenchSkeleton()
{
    KIN_Tree_DataStatic skeleton;
    for (int i = 0; i < 20; ++i)
    {
        KIN_Node_DataStatic bone;
        bone.m_Owner = &skeleton;
        bone.m_BoneIndex = int16_t(i);
        bone.m_ParentIndex = int16_t(i - 1);
        bone.m_Name = u"bone" + std::u16string(1, char16_t(u'a' + i));
        skeleton.m_Bones.push_back(bone);
    }
    std::vector<uint8_t> out;
    skeleton.Write(out);
    return std::string(out.begin(), out.end());
}

// Eight slots spaced one unit apart along x. They name "bonea", so that bone must stay in the
// skeleton above.
std::string VisualBenchSlots()
{
    std::string t;
    for (int i = 0; i < 8; ++i)
        t += "[slot" + std::to_string(i) + "]\n{\ntype = \"seat\"\ntext = \"s" + std::to_string(i) +
             "\"\nlink = \"rc\"\ntrans = " + std::to_string(i) + ", 0, 0\nbone = \"bonea\"\n}\n";
    return t;
}

// Writes the raw layout: three 32-bit sizes, six floats for the box, then one bit per voxel. That
// is 12 + 24 + 4096 = 4132 bytes; the byte 0x55 sets every other bit. A change of dim needs the
// same change in the size of the bit block.
std::string VisualBenchVox()
{
    const int32_t dim[3] = {64, 64, 8};
    std::string out(reinterpret_cast<const char*>(dim), sizeof dim);
    const float box[6] = {0, 0, 0, 100, 100, 4};
    out.append(reinterpret_cast<const char*>(box), sizeof box);
    out.append(size_t(64 * 64 * 8 / 8), '\x55');
    return out;
}

// The material name has to be the mesh's "ground", since the description's settings are applied to
// the render mesh by material.
std::string VisualBenchVis()
{
    return "[visual]\n{\nrot = 0, 0, 90\nmaterial0 = \"ground\"\nsolid0 = 1\ncolor0 = 1, 0.5, 0.25, 1\n}\n";
}

// Refers to "strip.png", which the world's constructor makes and stores beside the other files.
std::string VisualBenchPalette()
{
    return "[palette0]\n{\nname = \"glow\"\npicture = \"strip.png\"\nrate = 8\n}\n";
}

// The files, the depot, a device on a hidden window and a data loader of one thread.
struct VisualBenchWorld
{
    VisualBenchWorld()
    {
        // The process id keeps two runs at the same time from writing into, or deleting, each
        // other's folder.
        folder = fs::temp_directory_path() / ("tarvo_bench_visual_" + std::to_string(::getpid()));
        fs::create_directories(folder / "plain");
        fs::create_directories(folder / "data");
        fs::create_directories(folder / "config");
        ::setenv("HOME", folder.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        // Created after the home and XDG variables have been pointed into the temporary folder, so
        // that paths taken from them do not lead to the user's own folders.
        os = std::make_unique<OS_Windows>();
        files = {{"room.msh", VisualBenchMesh()},  {"room.brb", VisualBenchSkeleton()},
                 {"room.slt", VisualBenchSlots()}, {"room.vox", VisualBenchVox()},
                 {"room.vis", VisualBenchVis()},   {"room.pal", VisualBenchPalette()}};
        // The palette's strip: a picture written by the picture writer, read back as bytes.
        PIG_Bitmap32 strip;
        // Sixteen pixels whose red rises in steps of 16, from 0 to 240, which still fits a byte.
        strip.Reconstruct(16, 1);
        for (int x = 0; x < 16; ++x) strip.Bitmap_At(x, 0) = {uint8_t(x * 16), 64, 200, 255};
        const fs::path stripPath = folder / "strip.png";
        PIG_SaveBitmapToFile(MOS_MakeFileName(OS_ToTemp(stripPath.u16string())), strip, 0,
                             MOS_StringTemp(u".png"), 0);
        std::ifstream in(stripPath, std::ios::binary);
        // Added before the loop below, so the strip reaches both the depot and the plain folder
        // like the other files.
        files.push_back(
            {"strip.png", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
        std::vector<PackItem> items;
        // Both sides get the same bytes. The depot stores them under "room.vis/", the visual's
        // file name, while the plain folder uses the bare names. A change to the contents belongs
        // in the list above so that the comparison stays equal.
        for (const auto& [name, bytes] : files)
        {
            items.push_back({"room.vis/" + name, std::vector<uint8_t>(bytes.begin(), bytes.end())});
            // The stream is a temporary and closes at the end of the statement, so the file is
            // complete before anything reads it.
            std::ofstream(folder / "plain" / name, std::ios::binary)
                .write(bytes.data(), std::streamsize(bytes.size()));
        }
        const std::vector<uint8_t> pack = Pack_Build(items, PackOptions());
        depot = folder / "room.pakc";
        std::ofstream(depot, std::ios::binary)
            .write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));

        SDL_InitSubSystem(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        handle = window;
        device = std::make_unique<DX11_Device>(1024, 1024);
        // Without a window CreateDevice is not called at all. Either failure leaves ready false,
        // and the benchmarks then skip with an error.
        ready = window && device->CreateDevice(1, handle, 64, 64, 0) == 1;
    }
    // The device goes before the window it was created on, and the window before SDL's video part.
    // Removing the folder reports into an error code, so a failure there does not throw out of the
    // destructor.
    ~VisualBenchWorld()
    {
        device.reset();
        os.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    MOS_FileName Plain(const std::string& name) const
    {
        return MOS_MakeFileName(OS_ToTemp((folder / "plain" / name).u16string()));
    }
    // The same path as Plain but as a string, because the mesh, skeleton and voxel readers take
    // text and the others a file name.
    std::u16string PlainText(const std::string& name) const { return (folder / "plain" / name).u16string(); }

    std::unique_ptr<OS_Windows> os;
    fs::path folder;
    fs::path depot;
    std::vector<std::pair<std::string, std::string>> files;
    SDL_Window* window = nullptr;
    port::gpu::WindowHandle handle = nullptr;
    std::unique_ptr<DX11_Device> device;
    bool ready = false;
};

// Built on first use and shared by both benchmarks, so writing the files and creating the device
// happen once and outside the timed loops. Its destructor runs at program exit.
VisualBenchWorld& VisualWorld()
{
    static VisualBenchWorld world;
    return world;
}

// Receives the loader's answer for one job. The result stays -1 until the event arrives, and that
// is what the waiting loop watches. The load data is taken from the job inside the handler, and
// only for a loaded result; otherwise the pointer stays null.
class VisualBenchReceiver : public RTTI_Node
{
public:
    void OnLoaded(const EVS_RecordT<SGA_AssetDataLoader::ASSET_DATA_RESULT, SGA_AssetData*>& record)
    {
        result = record.Arg<0>();
        if (result == SGA_AssetDataLoader::ADR_LOADED) data = record.Arg<1>()->AssetData_TakeLoadData();
    }
    int32_t result = -1;
    SGA_Asset::LoadData* data = nullptr;
    EVS_HandlerTemplate<VisualBenchReceiver> handler;
};

void OursVisualLoad(benchmark::State& state)
{
    VisualBenchWorld& world = VisualWorld();
    if (!world.ready)
    {
        state.SkipWithError("no device");
        return;
    }
    // One loader serves all iterations, so creating it is not part of the measured time.
    SGA_AssetDataLoader loader(MOS_StringT<24, 1>("SGA_AssetLoader::AssetDataLoader"), 1, 86400.0f);
    VisualBenchReceiver receiver;
    EVS_Connect(loader.AssetDataLoaded, &loader, &receiver, receiver.handler, &VisualBenchReceiver::OnLoaded);
    DRE_ResourceManager* main = world.device->Device_GetResourceManager();
    for (auto _ : state)
    {
        // A new visual in each iteration, so no load data is carried over from the one before.
        SGA_Visual visual;
        visual.m_FileName = MOS_StringTemp(u"room.vis");
        visual.m_Compression = SGA_Asset::ASSET_COMPRESSION::PAKC;
        visual.m_RemoteFile.localFile = MOS_MakeFileName(OS_ToTemp(world.depot.u16string()));
        // Must be reset before the job is handed over; a result left from the previous iteration
        // would end the wait at once.
        receiver.result = -1;
        receiver.data = nullptr;
        auto* job = new SGA_AssetData;
        // A job that fails to initialise was never given to the loader, so it is deleted here.
        // Once Executor_ExecutableRun has been called, this function no longer deletes it.
        if (!job->AssetData_Init(&visual))
        {
            delete job;
            state.SkipWithError("no job");
            break;
        }
        loader.Executor_ExecutableRun(job, 1, 1, 1, 0.0f);
        // A steady clock limits the wait to 30 seconds, so a job that never answers ends in an
        // error and not in a hang.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (receiver.result < 0 && std::chrono::steady_clock::now() < limit)
        {
            // The loader needs these calls from the main thread to move the job on and deliver its
            // result. Because of the sleep after each call, an answer can be noticed about 200
            // microseconds late, and that delay is part of the measured time.
            loader.Executor_Update(FLT_MAX);
            // The main thread's beats come at intervals, not in a busy loop.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // A result that is still negative means that no event came before the limit; any other
        // value but ADR_LOADED is a load that ended without data.
        if (receiver.result != SGA_AssetDataLoader::ADR_LOADED)
        {
            state.SkipWithError(receiver.result < 0 ? "timed out" : "not loaded");
            break;
        }
        // The data is attached, the mesh is fetched as a user of the visual would do, and the data
        // is detached again. Garbage is collected after that, when the visual no longer holds the
        // data, so resources do not pile up over the iterations. This cleaning up is timed.
        visual.Asset_SetLoadData(receiver.data);
        benchmark::DoNotOptimize(visual.Visual_GetMesh());
        visual.Asset_SetLoadData(nullptr);
        main->ResourceManager_CollectGarbage();
    }
}
BENCHMARK(OursVisualLoad)
    ->Name("ours:visual_load_20k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

void PeerVisualLoad(benchmark::State& state)
{
    VisualBenchWorld& world = VisualWorld();
    if (!world.ready)
    {
        state.SkipWithError("no device");
        return;
    }
    DRE_ResourceManager* main = world.device->Device_GetResourceManager();
    for (auto _ : state)
    {
        // Each iteration fills a resource manager of its own and hands the result to the main one
        // at the end. It has to be deleted on the failure path as well.
        DRE_ResourceManager* manager = world.device->Device_CreateResourceManager();
        SGA_VisFile description;
        MSH_Mesh mesh(u"room");
        KIN_Tree_DataStatic skeleton;
        OBB_Mesh collision;
        VOX_Grid grid;
        SGA_Slots slots;
        SGA_ColorPalettes palettes;
        // Names the first step that failed. The chains below test it or stop at their first
        // failure, so no reader runs on input that an earlier one could not provide.
        const char* failed = nullptr;
        if (!description.VisFile_Load(world.Plain("room.vis"), manager))
            failed = "description";
        else if (int r = MSH_Loader::LoadFromFile(world.PlainText("room.msh"), mesh).m_Value)
        {
            // Static because failed keeps a pointer to its characters, which must stay valid after
            // this block ends.
            static std::string why;
            why = "mesh " + std::to_string(r);
            failed = why.c_str();
        }
        else if (!skeleton.Read(world.PlainText("room.brb")))
            failed = "skeleton";
        // Asked for only when the readers above succeeded; otherwise it stays null and the next
        // chain does not touch it.
        DRE_Mesh* render =
            failed ? nullptr
                   : manager->ResourceManager_GetMesh(world.Plain("room.msh").FileName_GetFullName(), 2);
        DRE_TextureResources resources;
        // Gives the mesh creation the plain folder, where the mesh lies, as its base for textures.
        resources.m_BaseFolder = world.Plain("room.msh").FileName_GetDirectory();
        resources.m_Locations = DRE_TextureResources::Locations::GetStaticLocations();
        resources.m_NamesToReject = DRE_TextureResources::GetStaticNamesToReject();
        // The empty branch skips the rest after an earlier failure. The order matters: materials
        // are applied to a render mesh that has been created, and the slots are given the skeleton
        // that was read before.
        if (failed)
            ;
        else if (!render || !render->Mesh_Create(mesh, &resources))
            failed = "render mesh";
        else if (!collision.Mesh_Build(mesh))
            failed = "collision";
        else if (!grid.Grid_Load(world.PlainText("room.vox")))
            failed = "voxels";
        else if (!description.VisFile_ApplyMaterials(MOS_StringTemp(u"room.vis"), render))
            failed = "materials";
        else if (slots.Slots_LoadThreaded(MOS_StringTemp(world.Plain("room.slt").FileName_GetFullName()),
                                          &skeleton) <= 0)
            failed = "slots";
        else if (palettes.ColorPalettes_Load(world.Plain("room.pal")) <= 0)
            failed = "palettes";
        // On failure the manager is deleted without being imported, so a half-built visual does
        // not reach the main manager.
        if (failed)
        {
            world.device->Device_ResourceManagerDelete(&manager);
            state.SkipWithError(failed);
            break;
        }
        // The import has to come before the delete, while the manager still holds the new mesh.
        // Collecting garbage each time matches the other benchmark, so both sides pay for
        // releasing what they loaded.
        main->Manager_ImportManager(manager);
        world.device->Device_ResourceManagerDelete(&manager);
        main->ResourceManager_CollectGarbage();
    }
}
BENCHMARK(PeerVisualLoad)
    ->Name("peer:visual_load_20k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();
