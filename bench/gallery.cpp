// Gallery page change: a 12-slot gallery cleared and refilled through its observer (names, tool
// tips, 64 x 64 thumbnails and stock badges) without a render device, against the same 24 text
// layouts and 12 bitmap hand-overs done directly on the slots' nodes. Texts are laid out when their
// results are read: each page ends by reading every slot text's size, as drawing the page would.
// CPU time; per page.
#include "ui/observers/aui_gallery_control_observer.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Sets the number of slots built, the observer's page size and the step in item numbers from one
// page to the next, so these stay in agreement.
constexpr int32_t kGallerySlots = 12;

USI_Device* GalleryDevice()
{
    // One device serves both benchmarks and is never deleted. The working folder, in contrast, is
    // set again on each call.
    static USI_Device* device = new USI_Device();
    // The font manager finds "gui\\font\\sans_12pt" below the current folder.
    std::filesystem::current_path(TARVO_GENERATED_CONTENT);
    return device;
}

USI_Node_Text* GalleryText(const char* name, float width)
{
    auto* text = new USI_Node_Text();
    text->SetName(name);
    text->FontName = MOS_FileName("gui\\font\\sans_12pt");
    text->TextAreaSize = {width, 20.0f};
    return text;
}

USI_Node_Switch* GallerySwitch(const char* name, int32_t children)
{
    auto* node = new USI_Node_Switch();
    node->SetName(name);
    // Empty groups are enough here, as the switch only needs children to choose between.
    for (int32_t i = 0; i < children; ++i) node->InsertChild(new USI_Node_Group(), -1);
    return node;
}

// The root window with "GalleryWindow" and its slots, each in a group with its badge parts.
struct GalleryTree
{
    // The struct has no destructor. Each benchmark deletes the root itself, after the last use of
    // the node pointers kept below.
    USI_Node_Window* root = nullptr;
    std::vector<USI_Node_Text*> names, stocks;
    std::vector<USI_Node_Bitmap*> thumbnails;

    // Reads every slot text's laid-out size.
    int32_t MeasureTexts() const
    {
        // Returning the sum gives the caller a value that depends on every text, which it can hand
        // to the benchmark library as the page's result.
        int32_t sum = 0;
        for (USI_Node_Text* text : names) sum += text->GetTextWidth();
        for (USI_Node_Text* text : stocks) sum += text->GetTextWidth();
        return sum;
    }

    GalleryTree()
    {
        root = new USI_Node_Window();
        root->SetName("Root");
        auto* gallery = new USI_Node_Window();
        gallery->SetName("GalleryWindow");
        root->InsertChild(gallery, -1);
        for (int32_t i = 0; i < kGallerySlots; ++i)
        {
            // The item button and the stock parts are siblings under this group: thumbnail, two
            // switches and the name button go into the item, while the stock button and its two
            // switches stand beside it.
            auto* slot = new USI_Node_Group();
            auto* item = new USI_Node_Button();
            item->SetName(("Item-" + std::to_string(i)).c_str());
            auto* thumbnail = new USI_Node_Bitmap();
            thumbnail->SetName("Thumbnail");
            item->InsertChild(thumbnail, -1);
            item->InsertChild(GallerySwitch("BitmapSwitch", 3), -1);
            item->InsertChild(GallerySwitch("BackgroundSwitch", 2), -1);
            auto* nameButton = new USI_Node_Button();
            nameButton->SetName("ItemNameButton");
            USI_Node_Text* name = GalleryText("Name", 100.0f);
            nameButton->InsertChild(name, -1);
            item->InsertChild(nameButton, -1);
            slot->InsertChild(item, -1);
            auto* stockButton = new USI_Node_Button();
            stockButton->SetName("StockWindowButton");
            USI_Node_Text* stock = GalleryText("Stock", 40.0f);
            stockButton->InsertChild(stock, -1);
            slot->InsertChild(stockButton, -1);
            slot->InsertChild(GallerySwitch("StockSwitch", 3), -1);
            slot->InsertChild(GallerySwitch("StockColorSwitch", 2), -1);
            gallery->InsertChild(slot, -1);
            // The three lists grow together, so one index means the same slot in each and matches
            // the number in "Item-0" to "Item-11".
            names.push_back(name);
            stocks.push_back(stock);
            thumbnails.push_back(thumbnail);
        }
    }
};

MOS_StringT<24, 1> GalleryName(int32_t page, int32_t i)
{
    // Numbers run on across pages: page 2, slot 3 gives 2 * 12 + 3 = 27. No slot keeps its name
    // from one page to the next, so every fill brings new text.
    return MOS_StringT<24, 1>(("Outfit piece " + std::to_string(page * kGallerySlots + i)).c_str());
}

void Ours_GalleryPage(benchmark::State& state)
{
    USI_Device* device = GalleryDevice();
    GalleryTree tree;
    // Declared outside the inner block, so the bitmap outlives the observer that is given its
    // address.
    PIG_Bitmap32 picture;
    picture.Reconstruct(64, 64);
    {
        // This block ends the observer first and then the handler, both before the root window
        // they work on is deleted.
        USI_Handler handler;
        handler.SetRootWindow(tree.root);
        AUI_GalleryControlObserver observer;
        observer.SetItemsPerPage(kGallerySlots);
        observer.AttachToGalleryWindow(&handler);
        int32_t page = 0;
        // One call is one page. The counter is captured by reference and keeps rising over all
        // iterations, so no page repeats the one before.
        const auto fill = [&]
        {
            observer.RefreshItems();
            for (int32_t i = 0; i < kGallerySlots; ++i)
            {
                USI_Node_Button* button = observer.GetItemButton(i);
                const MOS_StringT<24, 1> name = GalleryName(page, i);
                observer.SetItemTexts(name, name, button, MOS_StringT<24, 1>());
                observer.SetItemThumbnail(&picture, button);
                // Stock moves by 7 per page, so slot 0 shows 0, 7, 14 and the badge text changes
                // each time as well.
                observer.SetItemStock(page * 7 + i, button);
            }
            ++page;
            return tree.MeasureTexts();
        };
        // An untimed first page takes the cost of first use out of the loop, and its text width
        // shows whether the font was found: without a positive width the loop is not entered.
        fill();
        if (tree.names[0]->GetTextWidth() <= 0)
            state.SkipWithError("generated font gui/font/sans_12pt not found");
        else
            for (auto _ : state) benchmark::DoNotOptimize(fill());
        // Done while the handler and the observer still exist, as both end with this block.
        tree.root->SetHiddenState();
    }
    delete tree.root;
    device->GarbageCollect();
}

void Peer_GalleryPage(benchmark::State& state)
{
    USI_Device* device = GalleryDevice();
    GalleryTree tree;
    PIG_Bitmap32 picture;
    picture.Reconstruct(64, 64);
    int32_t page = 0;
    const auto fill = [&]
    {
        // Uses the same names and stock numbers as the observer's version, but writes them
        // straight to the nodes kept in the tree. The switches are left alone, and no handler or
        // observer takes part.
        for (int32_t i = 0; i < kGallerySlots; ++i)
        {
            tree.names[size_t(i)]->Text = GalleryName(page, i);
            // Called after the text is assigned, so that it works from this page's string and not
            // the previous one.
            tree.names[size_t(i)]->CreateResources(1);
            tree.stocks[size_t(i)]->Text = MOS_StringT<24, 1>(page * 7 + i);
            tree.stocks[size_t(i)]->CreateResources(1);
            USI_Node_Bitmap* thumbnail = tree.thumbnails[size_t(i)];
            // Only the address is stored here, so the picture has to stay alive while the node may
            // use it; it is a local that outlasts the deletion of the tree.
            thumbnail->SourceBitmap = &picture;
            thumbnail->SourceSize = picture.Bitmap_GetSize();
            thumbnail->CreateResources(1);
        }
        ++page;
        return tree.MeasureTexts();
    };
    // The same untimed first page and font check as in the observer's version, so both loops start
    // from an equally warmed state.
    fill();
    if (tree.names[0]->GetTextWidth() <= 0)
        state.SkipWithError("generated font gui/font/sans_12pt not found");
    else
        for (auto _ : state) benchmark::DoNotOptimize(fill());
    delete tree.root;
    device->GarbageCollect();
}
} // namespace

// Each benchmark builds and deletes its own tree and shares only the device, so either can run
// alone or in any order.
BENCHMARK(Ours_GalleryPage)->Name("ours:gallery_page")->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_GalleryPage)->Name("peer:gallery_page")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
