// Text nodes: CreateResources of 200 text nodes holding 80-character chat lines with two colour
// tags and a link each (markup, links, layout and drawing into the node's 16-bit bitmap; no render
// device, so nothing is uploaded), against the same lines with their tags stripped by the text
// output's tag finder, their "www." words marked as links, laid out and drawn by the text output
// directly. And the markup pass over
// a 100,000-character text holding 20,000 tags, against cutting each tag out of the text in place.
#include "bench_markup.h"
#include "picture/font/pig_text_output.h"
#include "ui/usi_device.h"
#include "ui/usi_node_text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kNodes = 200;
constexpr float kAreaW = 480.0f, kAreaH = 20.0f;

std::string FontFolder()
{
    return std::string(TARVO_GENERATED_CONTENT) + "/gui/font/sans_12pt";
}

// 80 characters: two colour tags, a link and chat words.
std::vector<std::u16string> ChatLines()
{
    const char16_t* words[] = {u"hello", u"party", u"tonight", u"room",  u"music", u"dance",
                               u"come",  u"join",  u"friends", u"later", u"great", u"fun"};
    std::vector<std::u16string> lines;
    unsigned seed = 92;
    for (int32_t n = 0; n < kNodes; ++n)
    {
        std::u16string line = u"[c=FF8000FF]Anna[/c]: see www.tarvo.example/r" +
                              std::u16string(1, char16_t(u'0' + n % 10)) + u" [c]now[/c]";
        while (line.size() < 80)
        {
            seed = seed * 1103515245u + 12345u;
            line += u" ";
            line += words[(seed >> 16) % (sizeof words / sizeof words[0])];
        }
        line.resize(80);
        lines.push_back(line);
    }
    return lines;
}

void Ours_CreateResources(benchmark::State& state)
{
    static USI_Device* device = new USI_Device();
    (void)device;
    // The font manager finds "gui\\font\\sans_12pt" below the current folder.
    std::filesystem::current_path(TARVO_GENERATED_CONTENT);
    const std::vector<std::u16string> lines = ChatLines();
    std::vector<std::unique_ptr<USI_Node_Text>> nodes;
    for (const std::u16string& line : lines)
    {
        auto node = std::make_unique<USI_Node_Text>();
        node->FontName = MOS_FileName("gui\\font\\sans_12pt");
        node->TextAreaSize = {kAreaW, kAreaH};
        node->RenderBB = 1;
        node->RenderURI = 1;
        node->Text = MOS_StringTemp(line.data(), int32_t(line.size()));
        nodes.push_back(std::move(node));
    }
    nodes[0]->CreateResources(1);
    if (nodes[0]->GetTextWidth() <= 0)
    {
        state.SkipWithError("generated font gui/font/sans_12pt not found");
        return;
    }
    for (auto _ : state)
    {
        for (auto& node : nodes)
        {
            node->CreateResources(1);
            node->UpdateLayout();
        }
        benchmark::ClobberMemory();
    }
}

void Peer_TextOutput(benchmark::State& state)
{
    static PIG_Font font;
    static const int32_t opened = font.Open(MOS_FileName(FontFolder().c_str()), 0);
    if (!opened)
    {
        state.SkipWithError("generated font gui/font/sans_12pt not found");
        return;
    }
    const std::vector<std::u16string> lines = ChatLines();
    PIG_Bitmap16 target;
    PIG_TextPositions positions;
    for (auto _ : state)
    {
        for (const std::u16string& raw : lines)
        {
            const MarkedLine line = StripMarkup(raw);
            target.Reconstruct(int32_t(kAreaW), int32_t(kAreaH));
            std::fill(target.Bitmap_GetPixels(),
                      target.Bitmap_GetPixels() + int32_t(kAreaW) * int32_t(kAreaH), 0);
            PIG_TextOutput out;
            out.m_Target = &target;
            out.m_Font = &font;
            out.m_Clip = {0, 0, int32_t(kAreaW), int32_t(kAreaH)};
            out.TextOutput_SetText(MOS_StringTemp(line.text.data(), int32_t(line.text.size())));
            for (const auto& command : line.commands) out.TextOutput_AppendCommand(command.get());
            // The links: words that begin with "www.", drawn as links as the node draws them.
            std::vector<PIG_TextOutput::Command> links;
            for (size_t at = line.text.find(u"www."); at != std::u16string::npos;
                 at = line.text.find(u"www.", at + 1))
                if (at == 0 || line.text[at - 1] == u' ')
                {
                    const size_t end = std::min(line.text.find(u' ', at), line.text.size());
                    links.emplace_back(PIG_TextOutput::COMMAND_LINK_BEGIN, int32_t(at));
                    links.emplace_back(PIG_TextOutput::COMMAND_LINK_END, int32_t(end));
                }
            for (PIG_TextOutput::Command& command : links) out.TextOutput_InsertCommand(&command);
            positions.TextPositions_Reset(0, 0);
            out.TextOutput_Draw(&positions);
            benchmark::DoNotOptimize(out.TextOutput_GetWidth());
        }
        benchmark::ClobberMemory();
    }
}

// 100,000 characters holding 20,000 tags, each followed by one or two letters.
std::u16string TaggedText()
{
    std::u16string text;
    const char16_t* tags[] = {u"[u]", u"[/u]", u"[c]", u"[/c]"};
    for (int32_t i = 0; i < 20000; ++i)
    {
        text += tags[i % 4];
        text += i % 2 ? u"x " : u"x";
    }
    return text;
}

void Ours_MarkupPass(benchmark::State& state)
{
    const std::u16string text = TaggedText();
    size_t tags = 0;
    for (auto _ : state)
    {
        USI_Node_Text::CommandList commands;
        const MOS_StringT<24, 1> out =
            USI_Node_Text::ParseMarkup(MOS_StringTemp(text.data(), int32_t(text.size())), 1, 1, commands);
        tags = commands.size();
        benchmark::DoNotOptimize(out.StringMemory_GetLength());
    }
    state.counters["commands"] = double(tags);
}

void Peer_MarkupErase(benchmark::State& state)
{
    const std::u16string text = TaggedText();
    for (auto _ : state)
    {
        const MarkedLine line = StripMarkup(text);
        benchmark::DoNotOptimize(line.text.size());
    }
}
} // namespace

BENCHMARK(Ours_CreateResources)->Name("ours:ui_text_create_200")->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_TextOutput)->Name("peer:ui_text_create_200")->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_MarkupPass)->Name("ours:ui_text_markup_pass")->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_MarkupErase)->Name("peer:ui_text_markup_pass")->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
