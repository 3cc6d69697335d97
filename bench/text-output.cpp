// Text output into 16-bit bitmaps with a generated font.
#include "picture/font/pig_text_output.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

// ---- text output: layout and drawing of many lines ----
namespace
{
struct MarkedLine
{
    std::u16string text;
    std::vector<std::unique_ptr<PIG_TextOutput::Command>> commands;
};

// Removes the markup as the text widget does, keeping its commands.
MarkedLine StripMarkup(std::u16string text)
{
    MarkedLine line;
    int32_t from = 0;
    while (auto command = PIG_TextOutput::TextOutput_ParseCommand(
               MOS_StringTemp(text.data(), int32_t(text.size())), from))
    {
        const size_t b = size_t(command->m_Position);
        const size_t length = text[b + 2] == u'=' ? 12 : text[b + 1] == u'/' ? 4 : 3;
        text.erase(b, length);
        from = int32_t(b);
        line.commands.push_back(std::move(command));
    }
    line.text = std::move(text);
    return line;
}

// 10,000 lines of Latin text with accents, digits, punctuation and some colour and underline markup.
const std::vector<MarkedLine>& TextLines()
{
    static const std::vector<MarkedLine> lines = []
    {
        const char16_t* pieces[] = {
            u"Grüße aus München, ",
            u"ça va très bien, merci! ",
            u"¿Qué tal, Señor Núñez? ",
            u"[c=FF8000FF]orange[/c] balloons ",
            u"[u]underlined[/u] words ",
            u"Party at 20:00 (room #42); ",
            u"score=12345, level 7. ",
            u"Zoë & Chloé – «déjà vu» ",
            u"[c]note[/c]: ",
            u"Ärger über Öl? ",
            u"İyi akşamlar, ",
            u"well… ",
        };
        std::vector<MarkedLine> out;
        unsigned seed = 4711;
        for (int n = 0; n < 10000; ++n)
        {
            std::u16string raw;
            seed = seed * 1103515245u + 12345u;
            const int count = 4 + int((seed >> 16) % 6);
            for (int i = 0; i < count; ++i)
            {
                seed = seed * 1103515245u + 12345u;
                raw += pieces[(seed >> 16) % (sizeof pieces / sizeof pieces[0])];
            }
            out.push_back(StripMarkup(raw));
        }
        return out;
    }();
    return lines;
}

PIG_Font* GeneratedFont()
{
    static PIG_Font font;
    static const int32_t opened = font.Open(
        MOS_FileName((std::string(TARVO_GENERATED_CONTENT) + "/gui/font/garamond_18pt").c_str()), 0);
    return opened ? &font : nullptr;
}

void Ours_TextOutputLines(benchmark::State& state)
{
    PIG_Font* font = GeneratedFont();
    if (!font)
    {
        state.SkipWithError("generated font gui/font/garamond_18pt not found");
        return;
    }
    const std::vector<MarkedLine>& lines = TextLines();
    int64_t glyphs = 0;
    for (const MarkedLine& line : lines) glyphs += int64_t(line.text.size());
    const int32_t height = font->GetHeight();
    PIG_Bitmap16 target;
    target.Reconstruct(400, 8 * height);
    for (auto _ : state)
    {
        for (const MarkedLine& line : lines)
        {
            PIG_TextOutput out;
            out.m_Target = &target;
            out.m_Font = font;
            out.m_Clip = {0, 0, 400, 8 * height};
            out.m_Wrap = 1;
            out.TextOutput_SetText(MOS_StringTemp(line.text.data(), int32_t(line.text.size())));
            for (const auto& command : line.commands) out.TextOutput_AppendCommand(command.get());
            out.TextOutput_Draw(nullptr);
            benchmark::DoNotOptimize(out.m_PenY);
        }
        benchmark::ClobberMemory();
    }
    state.counters["glyphs"] =
        benchmark::Counter(double(glyphs) * double(state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(Ours_TextOutputLines)->Name("ours:text_output_lines")->Unit(benchmark::kMillisecond);
// ---- end of text output ----

BENCHMARK_MAIN();
