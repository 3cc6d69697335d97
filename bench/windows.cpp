// Scene windows. (a) The start of a window whose layout holds 60 nodes (the kit frame and ten kit
// buttons with their texts, from data.big) wrapped into the tool-tip layout, against the two layout
// clones that the start makes, alone. (b) One simulation tick and one render preparation of 40 shown
// windows (empty input queues, placement and keep-on-screen, no drawing), against a plain loop that
// writes the same 40 root positions and scales and sets the 40 render menus' colours.
#include "bench_scene_windows.h"

#include "data/dab_value.h"
#include "render/scene/ren_menu.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_window.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kShownWindows = 40;

// The index becomes the number in the node's [ChildN] heading and starts again at 0 inside each
// parent. Because extra is pasted directly before the brace that closes the properties, it must
// consist of whole lines, each ending in a newline. The children go after that brace but inside
// the node's own.
std::string WindowsNode(int index, const std::string& type, const std::string& name,
                        const std::string& extra = "", const std::string& children = "")
{
    return "[Child" + std::to_string(index) + "]\n{\nType = \"" + type +
           "\"\n[Properties]\n{\nName_String = \"" + name + "\"\n" + extra + "}\n" + children + "}\n";
}

// The window: the kit frame behind a title, then ten rows of a kit button, a label, an icon and a
// spacer, and a rule of five bitmaps: 60 nodes in the file.
std::string WindowsLayoutText()
{
    // The doubled escapes leave two backslashes between path parts in the written file, not one.
    const std::string picture =
        "FileName_String = \"gui\\\\default\\\\skin\\\\frame_4.tga\"\nBitPerPixel_Enum = \"32\"\n";
    const std::string text = "Text_TextID = 1\nFontName_String = \"gui\\\\font\\\\sans_10pt\"\n"
                             "TextAreaSize_Vector2 = 80.0,16.0\n";
    std::string children =
        WindowsNode(
            0, "Group", "body", "Scale_Vector3 = 8.0,16.0,1.0\n",
            WindowsNode(0, "Reference", "frame", "IncludeFileName_String = \"gui\\\\kit\\\\frame.usi\"\n")) +
        WindowsNode(1, "Text", "title", "Position_Vector3 = 0.0,-170.0,0.0\n" + text);
    // The children 0 and 1 are taken by the body and the title, so the rows get 2 to 11 and the
    // rule below gets 12. A change in the number of rows has to move the rule's index too. Each
    // row adds five nodes: 1 root + 2 body and frame + 1 title + 50 in rows + 6 for the rule = 60.
    for (int row = 0; row < 10; ++row)
    {
        // Row 0 lies at -150.0 and row 9 at 120.0. The sum is done in integers and ".0" is
        // appended, which gives a plain decimal.
        const std::string y = std::to_string(-150 + 30 * row) + ".0";
        children += WindowsNode(
            2 + row, "Group", "row" + std::to_string(row), "Position_Vector3 = 0.0," + y + ",0.0\n",
            WindowsNode(
                0, "Reference", "button",
                "Scale_Vector3 = 0.5,0.5,1.0\nIncludeFileName_String = \"gui\\\\kit\\\\button.usi\"\n") +
                WindowsNode(1, "Text", "label", "Position_Vector3 = 50.0,0.0,0.0\n" + text) +
                WindowsNode(2, "Bitmap", "icon", "Position_Vector3 = -50.0,0.0,0.0\n" + picture) +
                WindowsNode(3, "Group", "spacer"));
    }
    std::string rule;
    // The dots lie at -40, -20, 0, 20 and 40.
    for (int i = 0; i < 5; ++i)
        rule += WindowsNode(i, "Bitmap", "dot" + std::to_string(i),
                            "Position_Vector3 = " + std::to_string(-40 + 20 * i) + ".0,0.0,0.0\n" + picture);
    children += WindowsNode(12, "Group", "rule", "Position_Vector3 = 0.0,160.0,0.0\n", rule);
    return "[UIFile]\n{\nType = \"Window\"\n[Properties]\n{\nName_String = \"BenchWindow\"\n}\n" + children +
           "}\n";
}

// Walks down through groups; a node that is no group counts as one. The count starts at 1 for the
// node itself, so the caller tests for a failed load first.
int32_t WindowsCountNodes(USI_Node* node)
{
    int32_t count = 1;
    if (auto* group = USI_Node_Group::DynamicCast(node))
        for (USI_Node* child : group->m_Children) count += WindowsCountNodes(child);
    return count;
}

// The benchmark scene with the layout in its scratch folder, made the current folder.
class WindowsWorld : public BenchSceneWindows
{
public:
    // The files are written through the full folder path, then the scratch folder becomes current,
    // because the layout is later loaded by the relative name gui/benchwindow.usi. The previous
    // folder is stored before the early return, so the destructor can restore it even when the
    // scene is not ready.
    WindowsWorld() : BenchSceneWindows("windows", u"windows")
    {
        std::filesystem::create_directories(m_Folder / "gui" / "en");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the load reads it.
        std::ofstream(m_Folder / "gui" / "benchwindow.usi") << WindowsLayoutText();
        std::ofstream(m_Folder / "gui" / "en" / "benchwindow.loc")
            << "[TextResource]\n{\n\tID001_text = \"Label\"\n}\n";
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(m_Folder);
        if (!m_Ready) return;
        Step();
        // This trial load only proves that the layout can be read and gives the node counter; the
        // tree is freed when the constructor ends. A failed load leaves the count at 0 and clears
        // m_Ready.
        std::unique_ptr<USI_Node> tree(USI_File().Load(MOS_FileName("gui/benchwindow.usi"), 1, 0));
        m_Nodes = tree ? WindowsCountNodes(tree.get()) : 0;
        m_Ready = m_Nodes > 0;
    }
    ~WindowsWorld() override
    {
        // The scene goes while the scratch folder is still current; the old folder is back before
        // the base class destructor runs.
        DeleteScene();
        std::filesystem::current_path(m_Previous);
    }

    void Step()
    {
        ++m_Beat;
        // Time is computed from the beat instead of being summed up, so rounding errors do not
        // build up: beat 30 gives exactly 1.0. Both calls below get the same beat and time.
        const float t = float(m_Beat) / 30.0f;
        m_Scene->Scene_Step(0, m_Beat, 30, t);
        m_Scene->Scene_Step(1, m_Beat, 30, t);
    }
    // A window of the layout in the scene, not started.
    SGS_Menu* MakeWindow(int32_t index)
    {
        auto* window = static_cast<SGS_Menu*>(m_Scene->Scene_CreateMember(
            u"SGS_Menu", MOS_StringT<24, 1>(std::to_string(index).c_str()), m_Scene->Scene_GetMemberNode()));
        if (!window) return nullptr;
        auto* usi = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 1));
        // The value needs its one entry before index 0 is set, and the node is attached here so
        // that the layout name is in place when the caller starts the window.
        usi->Value_SetCount(1);
        usi->String_SetValue(u"gui/benchwindow.usi", 0);
        window->Node_ChildAttach(usi);
        return window;
    }
    // The 40 windows spread over the screen, started, shown and grown to full size.
    std::vector<SGS_Menu*> ShownWindows(int32_t firstIndex)
    {
        std::vector<SGS_Menu*> windows;
        for (int32_t i = 0; i < kShownWindows; ++i)
        {
            SGS_Menu* window = MakeWindow(firstIndex + i);
            // The offsets run from (40, 60) for the first window to (742, 528) for the last.
            window->Menu_Start({40 + 18 * i, 60 + 12 * i}, 0, 0, 1);
            window->Menu_Show(0, 0, 0.0f);
            windows.push_back(window);
        }
        // Thirty steps move the scene's clock on by one second.
        for (int i = 0; i < 30; ++i) Step();
        return windows;
    }
    void Delete(SGS_Menu* window)
    {
        DeleteNode(window);
        m_Ui->GarbageCollect();
    }

    std::filesystem::path m_Previous;
    uint32_t m_Beat = 0;
    int32_t m_Nodes = 0;
};

// Hands out the pointer itself by reference, so that World can fill it and main can delete and
// clear it.
WindowsWorld*& WindowsWorldInstance()
{
    static WindowsWorld* world = nullptr;
    return world;
}

WindowsWorld& World()
{
    if (!WindowsWorldInstance()) WindowsWorldInstance() = new WindowsWorld();
    return *WindowsWorldInstance();
}

// ---- (a) the start ----

void Ours_Start(benchmark::State& state)
{
    WindowsWorld& world = World();
    if (!world.m_Ready) state.SkipWithError("no data.big or layout");
    int32_t index = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Creating and deleting the window happen with the clock stopped; only Menu_Start is
        // timed.
        SGS_Menu* window = world.MakeWindow(index++);
        state.ResumeTiming();
        window->Menu_Start({400, 300}, 0, 0, 1);
        state.PauseTiming();
        // Without the wrapper the start would have done less than the two loads it is compared
        // with.
        if (!window->Menu_GetToolTipWindow()) state.SkipWithError("the window was not wrapped");
        world.Delete(window);
        state.ResumeTiming();
    }
    state.counters["nodes"] = float(world.m_Nodes);
}

void Peer_Start(benchmark::State& state)
{
    WindowsWorld& world = World();
    if (!world.m_Ready) state.SkipWithError("no data.big or layout");
    for (auto _ : state)
    {
        USI_Node* window = USI_File().Load(MOS_FileName("gui/benchwindow.usi"), 1, 0);
        USI_Node* wrapper = USI_File().Load(MOS_FileName("gui/tooltip.usi"), 1, 0);
        state.PauseTiming();
        if (!window || !wrapper) state.SkipWithError("load failed");
        // Both trees are released with the clock stopped, in every pass, so they do not pile up.
        world.m_Ui->AddToGarbageCollector(window, 0, 0);
        world.m_Ui->AddToGarbageCollector(wrapper, 0, 0);
        world.m_Ui->GarbageCollect();
        state.ResumeTiming();
    }
    state.counters["nodes"] = float(world.m_Nodes);
}

// ---- (b) one frame of 40 shown windows ----

void Ours_Frame(benchmark::State& state)
{
    WindowsWorld& world = World();
    if (!world.m_Ready) state.SkipWithError("no data.big or layout");
    const std::vector<SGS_Menu*> windows = world.ShownWindows(1000);
    // Continues from the scene's time, so the first tick also advances by 1/30. The scene's own
    // clock is not stepped in the loop.
    float t = world.m_Scene->Scene_GetTime();
    for (auto _ : state)
    {
        t += 1.0f / 30.0f;
        for (SGS_Menu* window : windows) window->Member_Simulate(t, 1.0f / 30.0f);
        for (SGS_Menu* window : windows) window->Member_Render();
    }
    state.counters["windows"] = kShownWindows;
    for (SGS_Menu* window : windows) world.Delete(window);
}

void Peer_Frame(benchmark::State& state)
{
    WindowsWorld& world = World();
    if (!world.m_Ready) state.SkipWithError("no data.big or layout");
    const std::vector<SGS_Menu*> windows = world.ShownWindows(2000);
    // The pointers are collected before the loop to keep lookups out of the timing. They are
    // borrowed from the windows and hold only until the windows are deleted below.
    struct Item
    {
        USI_Node* root;
        USI_Node* window;
        REN_Menu* menu;
        MAT_Vector3 position;
    };
    std::vector<Item> items;
    for (SGS_Menu* window : windows)
        items.push_back({window->Menu_GetHandler().rootWindow.Get(), window->Menu_GetWindow(),
                         window->Menu_GetRenderMenu(), window->Menu_GetHandler().rootWindow->m_Position});
    float alpha = 1.0f;
    for (auto _ : state)
    {
        // Alpha falls by 0.001 a pass from 1 to about 0.5 and then jumps back to 1, so each pass
        // sets a colour different from the last.
        alpha = alpha > 0.5f ? alpha - 0.001f : 1.0f;
        for (Item& item : items)
        {
            item.root->m_Position = item.position;
            item.window->m_Scale = {1.0f, 1.0f, 1.0f};
            item.menu->Menu_SetColor(1.0f, 1.0f, 1.0f, alpha);
        }
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["windows"] = kShownWindows;
    for (SGS_Menu* window : windows) world.Delete(window);
}
} // namespace

BENCHMARK(Ours_Start)->Name("ours:window_start")->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_Start)->Name("peer:window_start")->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Frame)->Name("ours:windows_40_frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(Peer_Frame)->Name("peer:windows_40_frame")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The world is deleted here and not at static destruction, so the scene is gone and the folder
    // restored before the shutdown. If no benchmark built it, the pointer is null and the delete
    // does nothing.
    delete WindowsWorldInstance();
    WindowsWorldInstance() = nullptr;
    benchmark::Shutdown();
    return 0;
}
