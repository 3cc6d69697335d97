// Layout files: a layout of about 600 nodes (20 groups, each of a nine-piece frame, 10 pictures and
// two includes) built into its master from its text and from its compiled cache, against the DES
// reader parsing the same text from memory; and one clone of the master with its resources, which
// reads the pictures since no render device holds them.

#include "data/des_file.h"
#include "data/des_parser.h"
#include "picture/pig_picture_tga.h"
#include "platform/os_windows.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"
#include "ui/usi_node_group.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Writes one child entry in the layout's text format. The extra lines go inside the [Properties]
// braces, while inner goes after them, so nested children become sections of the node itself. The
// index makes the section name, so it has to be unique among siblings.
std::string Node(const std::string& type, const std::string& name, int index, const std::string& inner = "",
                 const std::string& extra = "")
{
    char fields[200];
    // Only the numbers pass through the fixed buffer; names and nested text are joined as strings,
    // so their length can't cut it short. For index 12 the position is 36, -24, 0 and the alpha
    // 0.5 + 0.24 = 0.74; alpha stays between 0.50 and 0.98.
    std::snprintf(fields, sizeof fields,
                  "Position_Vector3 = %d, %d, 0\nScale_Vector3 = 1, 1, 1\nColor_RGBA = 1, 1, 1, %.2f\n",
                  index * 3, -index * 2, 0.5 + 0.02 * (index % 25));
    return "[Child" + std::to_string(index) + "]\n{\nType = \"" + type + "\"\n[Properties]\n{\nName_String = \"" +
           name + "\"\n" + fields + extra + "}\n" + inner + "}\n";
}

std::string Picture(const std::string& name, int index, const std::string& file)
{
    // The four backslashes in the source leave two in the layout text, so a path there reads
    // gui\\picture\\icon0.tga.
    return Node("Bitmap", name, index, "",
                "FileName_String = \"gui\\\\picture\\\\" + file + ".tga\"\nBitPerPixel_Enum = \"32\"\n");
}

// Each group writes 23 entries: itself, the frame, its 9 pieces, 10 pictures and 2 references.
// Twenty groups give 460, before the includes add their own nodes.
std::string Group(int g)
{
    std::string frame;
    for (int piece = 0; piece < 9; ++piece)
        frame += Picture(std::to_string(piece), piece, "frame_" + std::to_string(piece));
    std::string children = Node("ScalableBitmap", "Frame", 0, frame, "Size_Vector2 = 120, 48\n");
    // Child indices run on without a clash: the frame takes 0, these pictures 1 to 10 and the
    // references 11 and 12. Picture 9 becomes Child10 and shows icon1, as 9 % 4 = 1.
    for (int b = 0; b < 10; ++b) children += Picture("picture" + std::to_string(b), 1 + b, "icon" + std::to_string(b % 4));
    for (int r = 0; r < 2; ++r)
        children += Node("Reference", "include" + std::to_string(r), 11 + r, "",
                         "IncludeFileName_String = \"gui/bench_item.usi\"\n");
    return Node("Group", "group" + std::to_string(g), g, children);
}

const std::string& LayoutText()
{
    // Built once on first use and then shared, so the layout file and PeerParse work on identical
    // text.
    static const std::string text = []
    {
        std::string groups;
        for (int g = 0; g < 20; ++g) groups += Group(g);
        return "[UIFile]\n{\nType = \"Window\"\n[Properties]\n{\nName_String = \"Bench\"\n}\n" + groups + "}\n";
    }();
    return text;
}

const std::string& IncludeText()
{
    static const std::string text = "[UIFile]\n{\nType = \"Group\"\n[Properties]\n{\nName_String = \"Item\"\n}\n" +
                                    Node("Group", "a", 0) + Node("Group", "b", 1) + Node("Group", "c", 2) + "}\n";
    return text;
}

int CountNodes(USI_Node* node)
{
    // Counts the node itself plus everything below it; a node that isn't a group ends the descent.
    // The caller has to rule out a null root.
    int count = 1;
    if (auto* group = USI_Node_Group::DynamicCast(node))
        for (USI_Node* child : group->m_Children) count += CountNodes(child);
    return count;
}

// A scratch folder with the layout, its include, their texts and caches, made the current folder;
// the UI device lives as long as it.
class Setup
{
public:
    Setup()
    {
        // The process id keeps two runs at the same time out of each other's folder.
        m_Folder = std::filesystem::temp_directory_path() / ("bench_ui_layout_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder / "gui" / "en");
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before the load below reads them.
        std::ofstream(m_Folder / "gui/bench.usi") << LayoutText();
        std::ofstream(m_Folder / "gui/bench_item.usi") << IncludeText();
        std::ofstream(m_Folder / "gui/en/bench.loc") << "[TextResource]\n{\n}\n";
        std::ofstream(m_Folder / "gui/en/bench_item.loc") << "[TextResource]\n{\n}\n";
        std::filesystem::create_directories(m_Folder / "gui" / "picture");
        for (int p = 0; p < 9; ++p) WritePicture("frame_" + std::to_string(p));
        for (int p = 0; p < 4; ++p) WritePicture("icon" + std::to_string(p));
        // Layout names such as gui/bench.usi are relative, so the folder has to be current before
        // any load.
        std::filesystem::current_path(m_Folder);
        m_Device = std::make_unique<USI_Device>();
        {
            // The command line object with -compileusi lives for this block alone, so the timed
            // loads run without it. None of the files written above is a cache, so this load has
            // to leave the ones OursCache uses.
            OS_Windows os;
            os.OS_GetCommandLine().CommandLine_AddParameter(u"-compileusi", u"");
            std::unique_ptr<USI_Node> tree(USI_File().Load(MOS_FileName("gui/bench.usi"), 1, 0));
            // A count of -1 from a failed WritePicture is kept; otherwise a failed load leaves 0.
            // BuildMaster treats both as a failed set-up.
            if (m_Nodes == 0) m_Nodes = tree ? CountNodes(tree.get()) : 0;
        }
        Forget();
    }
    ~Setup()
    {
        // Forget still needs the device, so it runs before the reset; the folder goes last.
        Forget();
        m_Device.reset();
        std::filesystem::remove_all(m_Folder);
    }
    void Forget()
    {
        // Drops the loaded masters before collecting, so the next build starts from the file again
        // instead of finding a finished master.
        USI_File::DeleteLoadedFiles();
        m_Device->GarbageCollect();
    }
    // An 8 x 8 picture of the folder's gui/picture.
    void WritePicture(const std::string& leaf)
    {
        const std::vector<PIG_Color::BGRA_U8> pixels(64, PIG_Color::BGRA_U8{90, 120, 200, 255});
        const std::string path = (m_Folder / "gui" / "picture" / (leaf + ".tga")).string();
        MOS_FileName name(path.c_str());
        if (!PIG_PictureTGA::WriteData_BGRA8888(8, 8, pixels.data(), name, 1)) m_Nodes = -1;
    }
    static Setup& Get()
    {
        // Created by the first benchmark that asks for it, so a run filtered down to PeerParse
        // makes no folder and no device.
        if (!Instance()) Instance() = new Setup();
        return *Instance();
    }
    // Deleted before the program's statics go.
    static void Release()
    {
        delete Instance();
        Instance() = nullptr;
    }
    // Returns the pointer by reference so that Get and Release can both change it; after Release
    // it is null again.
    static Setup*& Instance()
    {
        static Setup* setup = nullptr;
        return setup;
    }

    std::filesystem::path m_Folder;
    std::unique_ptr<USI_Device> m_Device;
    int m_Nodes = 0;
};

// Builds a layout's master as the first load does, without the clone that the load hands out.
class MasterBuilder : public USI_File
{
public:
    // The caller owns the returned master and deletes it.
    USI_Node* Build(const MOS_FileName& name, int32_t textOnly) { return LoadMaster(name, 0, textOnly); }
};

// The master built from the text (textOnly 1) or the cache (0), then the layouts forgotten again.
void BuildMaster(benchmark::State& state, int32_t textOnly)
{
    // Fetched ahead of the loop, so writing the files and the first load stay out of the timing.
    Setup& setup = Setup::Get();
    if (setup.m_Nodes <= 0) state.SkipWithError("set-up failed");
    for (auto _ : state)
    {
        MasterBuilder file;
        std::unique_ptr<USI_Node> master(file.Build(MOS_FileName("gui/bench.usi"), textOnly));
        // Deleting the master and forgetting the layouts are untimed, but must happen in each
        // iteration so that the next one builds anew.
        state.PauseTiming();
        if (!master) state.SkipWithError("load failed");
        master.reset();
        setup.Forget();
        state.ResumeTiming();
    }
    state.counters["nodes"] = setup.m_Nodes;
}

void OursText(benchmark::State& state)
{
    BuildMaster(state, 1);
}

void OursCache(benchmark::State& state)
{
    BuildMaster(state, 0);
}

void PeerParse(benchmark::State& state)
{
    const std::string& text = LayoutText();
    // Supplies only the string delimiters; no file is opened here.
    DES_File file;
    for (auto _ : state)
    {
        DES_Parser parser;
        auto data = parser.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                 file.File_GetStringDelimiters());
        if (!data) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(data.get());
    }
}

void FigureClone(benchmark::State& state)
{
    Setup& setup = Setup::Get();
    // Loading registers the master that FindMaster returns. That pointer is not owned here and
    // must stay valid for the whole loop, so Forget waits until the end.
    std::unique_ptr<USI_Node> first(USI_File().Load(MOS_FileName("gui/bench.usi"), 1, 0));
    USI_Node* master = USI_File::FindMaster(MOS_FileName("gui/bench.usi"));
    for (auto _ : state)
    {
        std::unique_ptr<USI_Node> clone(setup.m_Device->CloneObject(master));
        state.PauseTiming();
        clone.reset();
        // Collecting between clones, untimed, keeps the resources of one clone from piling up or
        // serving the next.
        setup.m_Device->GarbageCollect();
        state.ResumeTiming();
    }
    first.reset();
    setup.Forget();
}
} // namespace

BENCHMARK(OursText)->Name("ours:ui_layout_text_vs_des_parse")->Unit(benchmark::kMillisecond);
// The same parse is registered twice, under a name matching each of the two builds, so both have a
// peer to compare with.
BENCHMARK(PeerParse)->Name("peer:ui_layout_text_vs_des_parse")->Unit(benchmark::kMillisecond);
BENCHMARK(OursCache)->Name("ours:ui_layout_cache_vs_des_parse")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerParse)->Name("peer:ui_layout_cache_vs_des_parse")->Unit(benchmark::kMillisecond);
BENCHMARK(FigureClone)->Name("figure:ui_layout_clone")->Unit(benchmark::kMillisecond);

// Written out instead of BENCHMARK_MAIN so that Release can run after the last benchmark. The
// early return needs no Release, since no benchmark has created the set-up by then.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    Setup::Release();
    benchmark::Shutdown();
    return 0;
}
