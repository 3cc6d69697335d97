// Lists: one page step of a list box of 30 slots over 10,000 items, the owner refilling the 30 slot
// captions (text resources without a render device), and one layout of a scroll box of 200 items,
// each item's label rebuilt; against the same number of text layouts and draws through the text
// output. CPU time.
#include "picture/font/pig_text_output.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_scroll_box.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

namespace
{
// Serves as the visible slots, the page size and the number of texts the peer draws per iteration,
// which keeps both sides at equal counts.
constexpr int32_t kSlots = 30;
constexpr int32_t kListItems = 10000;
constexpr int32_t kBoxItems = 200;
// Text area of a node and also, cut to whole pixels, the size of the peer's bitmap.
constexpr float kTextW = 120.0f, kTextH = 60.0f;

// A full path, so the peer finds the font whatever the current folder is.
std::string FontFolder()
{
    return std::string(TARVO_GENERATED_CONTENT) + "/gui/font/sans_12pt";
}

USI_Device* Device()
{
    // One device serves both list benchmarks and is left alive until the process ends.
    static USI_Device* device = new USI_Device();
    // The font manager finds "gui\\font\\sans_12pt" below the current folder.
    std::filesystem::current_path(TARVO_GENERATED_CONTENT);
    return device;
}

// The font name is relative, so Device() has to run first. The caller takes over the node by
// inserting it into a parent.
USI_Node_Text* MakeText(const char* name)
{
    auto* text = new USI_Node_Text();
    text->SetName(name);
    text->FontName = MOS_FileName("gui\\font\\sans_12pt");
    text->TextAreaSize = {kTextW, kTextH};
    return text;
}

// The same wording as in Peer_PageTexts; change both together, or the two sides lay out different
// texts.
MOS_StringT<24, 1> Caption(int32_t item)
{
    return MOS_StringT<24, 1>(("Gallery item " + std::to_string(item)).c_str());
}

void Ours_PageStep(benchmark::State& state)
{
    USI_Device* device = Device();
    auto* window = new USI_Node_Window();
    window->SetName("window");
    auto* box = new USI_Node_ListBox();
    box->SetName("list");
    // ListBoxItem and ScrollDownButton refer to children by name, so they must match the names
    // given to the entry and the button below.
    box->ListBoxItem = "Entry";
    box->ItemOffset = {0.0f, -20.0f, 0.0f};
    box->NumOfVisibleItems = kSlots;
    box->NumOfItemsPerPage = kSlots;
    box->ScrollDownButton = "down";
    // The 10,000 items exist only as this number; refill makes the captions for the visible ones.
    box->itemCount = kListItems;
    auto* entry = new USI_Node_ListBoxItem();
    entry->SetName("Entry");
    entry->InsertChild(MakeText("caption"), -1);
    box->InsertChild(entry, -1);
    auto* items = new USI_Node_Group();
    items->SetName("Items");
    box->InsertChild(items, -1);
    auto* down = new USI_Node_Button();
    down->SetName("down");
    box->InsertChild(down, -1);
    window->InsertChild(box, -1);
    {
        // The inner block ends the handler before the window it refers to is deleted.
        USI_Handler handler;
        handler.SetRootWindow(window);
        // Has to come before refill, which uses the visible slots without checking them for null.
        box->UpdateItems();
        const auto refill = [&]
        {
            // Stops at the end of the list as well: with firstItem at 9990, only 10 slots would be
            // filled.
            for (int32_t i = 0; i < kSlots && box->firstItem + i < box->itemCount; ++i)
            {
                auto* text = USI_Node_Text::DynamicCast(box->GetVisibleListBoxItem(i)->FindNodeByName(u"caption"));
                text->Text = Caption(box->firstItem + i);
                // Text is written straight into the field, so the flag has to be set by hand
                // before the resources and the layout are renewed.
                text->TextDirty = 1;
                text->CreateResources(0);
                text->UpdateLayout(); // as drawing the list would
            }
        };
        refill();
        auto* probe = USI_Node_Text::DynamicCast(box->GetVisibleListBoxItem(0)->FindNodeByName(u"caption"));
        // A caption without width after a refill means that the font wasn't found. The else,
        // rather than a return, lets the clean-up below run in both cases.
        if (probe->GetTextWidth() <= 0)
            state.SkipWithError("generated font gui/font/sans_12pt not found");
        else
            for (auto _ : state)
            {
                // Rewinds, untimed, before a step could end in a partly filled page. From 9930 a
                // step still fits, as 9930 + 60 = 9990; at 9960 the sum is 10020 and the list goes
                // back to 0.
                if (box->firstItem + 2 * kSlots > kListItems)
                {
                    state.PauseTiming();
                    box->firstItem = 0;
                    box->UpdateItems();
                    state.ResumeTiming();
                }
                // Sends the down button's release as an event, so the step runs through the list
                // box's own handling. The refill then reads the new firstItem.
                handler.SendNotificationEvent(u"ButtonReleased", down);
                refill();
                benchmark::DoNotOptimize(box->firstItem);
            }
        window->SetHiddenState();
    }
    delete window;
    device->GarbageCollect();
}

void Ours_ScrollBoxLayout(benchmark::State& state)
{
    USI_Device* device = Device();
    auto* box = new USI_Node_ScrollBox();
    box->SetName("box");
    box->Size = {400.0f, 300.0f};
    auto* itemTemplate = new USI_Node_ScrollBoxItem();
    itemTemplate->SetName("ItemTemplate");
    itemTemplate->InsertChild(MakeText("Text"), -1);
    box->InsertChild(itemTemplate, -1);
    auto* items = new USI_Node_Group();
    items->SetName("ScrollBoxItems");
    box->InsertChild(items, -1);
    for (int32_t i = 0; i < kBoxItems; ++i)
    {
        USI_Node_ScrollBoxItem* item = box->AddItem(MOS_StringT<24, 1>(("Item" + std::to_string(i)).c_str()));
        // Widths spread over 40 to 119 and heights over 20 to 59, so the items differ in size;
        // item 3 is 71 x 59.
        item->Size = {float(40 + (i * 37) % 80), float(20 + (i * 13) % 40)};
    }
    box->LayoutItems();
    // No text is set on the labels in this function, so the first layout has to come before the
    // width is checked.
    auto* probe = USI_Node_Text::DynamicCast(box->items.ListDLL_GetFirst()->Node_GetItem()->FindNodeByName(u"Text"));
    if (probe->GetTextWidth() <= 0)
        state.SkipWithError("generated font gui/font/sans_12pt not found");
    else
        for (auto _ : state)
        {
            box->LayoutItems();
            benchmark::DoNotOptimize(box->contentHeight);
        }
    delete box;
    device->GarbageCollect();
}

// Lays out and draws each text once, as a text node rebuilding its bitmap does.
void DrawTexts(benchmark::State& state, int32_t count, const std::function<std::u16string(int32_t)>& text)
{
    // Font and result are static: both peers share one opening, done ahead of the timed loop, and
    // a failure is remembered for the second.
    static PIG_Font font;
    static const int32_t opened = font.Open(MOS_FileName(FontFolder().c_str()), 0);
    if (!opened)
    {
        state.SkipWithError("generated font gui/font/sans_12pt not found");
        return;
    }
    PIG_Bitmap16 target;
    PIG_TextPositions positions;
    const int32_t w = int32_t(kTextW), h = int32_t(kTextH);
    int32_t first = 0;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const std::u16string s = text(first + i);
            target.Reconstruct(w, h);
            // Clears the pixels so that the previous text doesn't remain under the next one.
            std::fill(target.Bitmap_GetPixels(), target.Bitmap_GetPixels() + w * h, 0);
            PIG_TextOutput out;
            out.m_Target = &target;
            out.m_Font = &font;
            out.m_Clip = {0, 0, w, h};
            out.m_Wrap = 1;
            out.TextOutput_SetText(MOS_StringTemp(s.data(), int32_t(s.size())));
            positions.TextPositions_Reset(0, 0);
            out.TextOutput_Draw(&positions);
            benchmark::DoNotOptimize(positions.TextPositions_GetPositionOf(int32_t(s.size())));
        }
        // Moves on to new texts each iteration and wraps between batches: 9990 + 30 becomes 20.
        // Within a batch the index isn't wrapped, so it can reach 10019.
        first = (first + count) % kListItems;
        benchmark::ClobberMemory();
    }
}

std::u16string Utf16(const std::string& s)
{
    // Widens byte by byte, which is right for ASCII only; the callers pass nothing else.
    return std::u16string(s.begin(), s.end());
}

void Peer_PageTexts(benchmark::State& state)
{
    DrawTexts(state, kSlots, [](int32_t i) { return Utf16("Gallery item " + std::to_string(i)); });
}

void Peer_LayoutTexts(benchmark::State& state)
{
    // Gives three short lines per item; index 9 becomes Item9, R:2 and P:81.
    DrawTexts(state, kBoxItems, [](int32_t i)
              { return Utf16("Item" + std::to_string(i) + "\nR:" + std::to_string(i / 4) + "\nP:" + std::to_string(i * 9)); });
}
} // namespace

BENCHMARK(Ours_PageStep)->Name("ours:ui_list_page_step")->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_PageTexts)->Name("peer:ui_list_page_step")->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_ScrollBoxLayout)->Name("ours:ui_scroll_box_layout")->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_LayoutTexts)->Name("peer:ui_scroll_box_layout")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
