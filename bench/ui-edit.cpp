// Edit fields: typing 500 characters at the end of a 2,000-character multiline edit, each keystroke
// handed to the edit's ProcessInputEvent (insertion, display rebuild, cursor placement and scroll;
// no render device, so nothing is uploaded), against the same growing text laid out and drawn by
// the text output once per keystroke. CPU time; the counter gives the time per keystroke.
#include "picture/font/pig_text_output.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace
{
constexpr int32_t kKeys = 500;
constexpr float kAreaW = 320.0f, kAreaH = 160.0f;

std::string FontFolder()
{
    return std::string(TARVO_GENERATED_CONTENT) + "/gui/font/sans_12pt";
}

// 2,000 characters of chat words, a line break after every 60 or so.
std::u16string StartText()
{
    const char16_t* words[] = {u"hello", u"party", u"tonight", u"room", u"music", u"dance", u"come", u"join"};
    std::u16string text;
    unsigned seed = 93;
    size_t line = 0;
    while (text.size() < 2000)
    {
        seed = seed * 1103515245u + 12345u;
        text += words[(seed >> 16) % 8];
        text += text.size() - line > 60 ? u'\n' : u' ';
        if (text.back() == u'\n') line = text.size();
    }
    text.resize(2000);
    return text;
}

char16_t Typed(int32_t i)
{
    return i % 7 == 6 ? u' ' : char16_t(u'a' + i % 26);
}

void Ours_Typing(benchmark::State& state)
{
    static USI_Device* device = new USI_Device();
    (void)device;
    // The font manager finds "gui\\font\\sans_12pt" below the current folder.
    std::filesystem::current_path(TARVO_GENERATED_CONTENT);
    auto* window = new USI_Node_Window();
    window->SetName("window");
    auto* edit = new USI_Node_Edit();
    edit->SetName("edit");
    auto* display = new USI_Node_Text();
    display->SetName("display");
    display->FontName = MOS_FileName("gui\\font\\sans_12pt");
    display->TextAreaSize = {kAreaW, kAreaH};
    edit->InsertChild(display, -1);
    auto* cursor = new USI_Node_Group();
    cursor->SetName("cursor");
    edit->InsertChild(cursor, -1);
    edit->TextDisplay = "display";
    edit->Cursor = "cursor";
    edit->Multiline = 1;
    edit->MaxChars = 4096;
    window->InsertChild(edit, -1);
    {
        USI_Handler handler;
        handler.SetRootWindow(window);
        handler.ShowRootWindow(1);
        handler.SetFocus(edit);
        const std::u16string start = StartText();
        edit->SetText(MOS_StringTemp(start.data(), int32_t(start.size())), 1);
        if (display->GetTextWidth() <= 0)
            state.SkipWithError("generated font gui/font/sans_12pt not found");
        else
            for (auto _ : state)
            {
                state.PauseTiming();
                edit->SetText(MOS_StringTemp(start.data(), int32_t(start.size())), 1);
                state.ResumeTiming();
                USI_InputEvent event;
                event.type = USI_InputEvent::CHARACTER;
                for (int32_t i = 0; i < kKeys; ++i)
                {
                    event.keyCode = Typed(i);
                    edit->ProcessInputEvent(event);
                }
                benchmark::DoNotOptimize(edit->CursorIndex);
            }
        handler.SetFocus(nullptr);
        window->SetHiddenState();
    }
    delete window;
    device->GarbageCollect();
    state.counters["per_key"] =
        benchmark::Counter(double(state.iterations()) * kKeys, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
    const std::u16string start = StartText();
    PIG_Bitmap16 target;
    PIG_TextPositions positions;
    const int32_t w = int32_t(kAreaW), h = int32_t(kAreaH);
    for (auto _ : state)
    {
        std::u16string text = start;
        // Like the edit, scroll so that the last lines show, by the height of the previous draw.
        int32_t penY = 0;
        for (int32_t i = 0; i < kKeys; ++i)
        {
            text += Typed(i);
            target.Reconstruct(w, h);
            std::fill(target.Bitmap_GetPixels(), target.Bitmap_GetPixels() + w * h, 0);
            PIG_TextOutput out;
            out.m_Target = &target;
            out.m_Font = &font;
            out.m_Clip = {0, 0, w, h};
            out.m_Wrap = 1;
            out.m_PenY = penY;
            out.TextOutput_SetText(MOS_StringTemp(text.data(), int32_t(text.size())));
            positions.TextPositions_Reset(0, 0);
            out.TextOutput_Draw(&positions);
            benchmark::DoNotOptimize(positions.TextPositions_GetPositionOf(int32_t(text.size())));
            penY = std::min(0, h - out.TextOutput_GetHeight());
        }
        benchmark::ClobberMemory();
    }
    state.counters["per_key"] =
        benchmark::Counter(double(state.iterations()) * kKeys, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(Ours_Typing)->Name("ours:ui_edit_type_500")->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_TextOutput)->Name("peer:ui_edit_type_500")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
