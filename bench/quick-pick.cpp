// Quick-pick strip refresh over an inventory of 5,000 objects (2,000 templates, copies grouped) with
// 200 pinned entries, on the strip's own 8 slots of the main menu layout, thumbnails already loaded.
// "ours" is MiniGallery_Refresh of the outfit list and of the room-item list; "peer" is a plain loop
// over the same objects in a vector of structs: grouped by template with an unordered_map, the
// pinned ids first, the rest sorted by template then object id, descending, and the same 8 slots
// filled directly (tool tip, action, switches, both fitted pictures). "figure" is the list building
// alone (the inventory's grouped list and the lookups of the pinned ids), for its share of "ours".
// CPU time; per refresh.
#include "windows/mainmenu/mini_gallery_world.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_file.h"
#include "picture/bitmap/pig_bitmap_io.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
// Objects are dealt to the templates in turn. 5,000 over 2,000 gives templates 1 to 1000 three
// copies each and templates 1001 to 2000 two copies each.
constexpr int32_t kQuickPickObjects = 5000;
constexpr int32_t kQuickPickTemplates = 2000;
constexpr int32_t kQuickPickPins = 200;
constexpr int32_t kQuickPickPictures = 16;
constexpr int32_t kQuickPickFirstId = 1000;

// Turns each char into one UTF-16 unit without decoding, which is right for the plain ASCII names
// generated here.
std::u16string QuickPickWide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Copies by the stored length, so the result is a string of its own that the peer can keep apart
// from the inventory's objects.
std::u16string QuickPickU16(const StripText& text)
{
    return std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
}

// Spreads the templates over the 16 pictures: template 16 uses "qp0" and template 17 uses "qp1".
// The names must match those that Build serves and LoadPictures requests.
std::string QuickPickAsset(int32_t templateId)
{
    return "qp" + std::to_string(templateId % kQuickPickPictures);
}

// One strip on its filled inventory; built once per list type.
class QuickPickWorld : public MiniGalleryWorld
{
public:
    // The base is a test fixture. This empty body makes the class concrete, so the benchmark can
    // create it and run SetUp and TearDown itself.
    void TestBody() override {}
    using MiniGalleryWorld::Box;
    using MiniGalleryWorld::ListItem;
    using MiniGalleryWorld::m_Strip;
    using MiniGalleryWorld::Picture;
    using MiniGalleryWorld::Switch;

    // Returns false at the first step that fails and leaves the clean-up to the caller, which must
    // then call Close.
    bool Build(int32_t type)
    {
        // Set first, because ListName, Sticky and BuildList choose the outfit or the item side by
        // it.
        m_Type = type;
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The SDL driver variables have to be in the environment before this starts anything.
        // Their last argument of 0 keeps a value that the caller has already set.
        SetUp();
        // SetUp returns nothing, so its failures can only be seen through the fixture's failure
        // flag.
        if (HasFailure()) return false;
        // Stored before the class reads its log switch on the next line.
        m_Switches.m_Values["-SGS_MiniGallery"] = "e";
        SGS_MiniGallery::GetStaticClass()->Class_ReadLogSwitch();
        for (int32_t p = 0; p < kQuickPickPictures; ++p) ServeThumb(1, "qp" + std::to_string(p), 40 + p, 30);
        for (int32_t i = 0; i < kQuickPickObjects; ++i)
        {
            const int32_t id = kQuickPickFirstId + i;
            // Objects 0, 2000 and 4000 all get template 1, with ids 1000, 3000 and 5000. Object
            // 1000 gets template 1001, whose only other copy is object 3000.
            const int32_t templateId = 1 + i % kQuickPickTemplates;
            const std::u16string asset = QuickPickWide(QuickPickAsset(templateId));
            const std::u16string name = QuickPickWide("Thing " + std::to_string(templateId));
            if (type == SGS_MiniGallery::OUTFITS)
                AddOutfit(id, templateId, asset.c_str(), name.c_str());
            else
                AddRoomItem(id, templateId, asset.c_str(), name.c_str());
        }
        // The pictures come before the strip starts, so that no load is still pending when its
        // slots ask for them.
        if (!LoadPictures()) return false;
        if (!StartStrip()) return false;
        m_Strip->MiniGallery_SetType(type);
        // The first copies of 200 templates, pinned oldest first.
        for (int32_t k = 0; k < kQuickPickPins; ++k)
        {
            // Steps of ten keep i between 0 and 1990, below the template count, so every pin is
            // the first copy of a different template. k = 199 pins id 2990 of template 1991.
            const int32_t i = k * 10;
            const int32_t templateId = 1 + i % kQuickPickTemplates;
            m_Strip->MiniGallery_SetSticky(true, ListName(), kQuickPickFirstId + i, templateId, Sticky());
        }
        // The pins were added to the strip's own list, so its size shows whether each one was
        // accepted.
        if (int32_t(Sticky().size()) != kQuickPickPins) return false;
        // The slot loops here, in QuickPickSum and in the peer are written for eight slots.
        if (m_Strip->MiniGallery_GetSlotCount() != 8) return false;
        // 2 is the value of the image switch once a slot shows its thumbnail. The peer sets the
        // same value by hand.
        for (int32_t k = 0; k < 8; ++k)
            if (!WaitForImage(k) || Switch(k, u"MiniGalleryItemImageState") != 2) return false;
        // Already loaded: the next refresh shows them at once.
        m_Strip->MiniGallery_Refresh();
        // Unlike the loop above, this one does not wait: a slot that needs more time after a
        // refresh fails the build, since the timed refreshes would then measure loading as well.
        for (int32_t k = 0; k < 8; ++k)
            if (Switch(k, u"MiniGalleryItemImageState") != 2) return false;
        // Catches failures that the fixture's helpers recorded after the first check.
        return !HasFailure();
    }
    void Close()
    {
        // The map holds plain pointers to pictures of the files in m_Held, so it is emptied first.
        // The references go next, before TearDown takes the fixture apart. All of this also works
        // on a world that was only partly built.
        m_Pictures.clear();
        m_Held.clear();
        TearDown();
    }

    // Every thumbnail requested and loaded before the strip asks for them; held for the world's life.
    bool LoadPictures()
    {
        // Filled in picture order, so files[p] belongs to "qp" plus p in the last loop.
        std::vector<SGA_File*> files;
        for (int32_t p = 0; p < kQuickPickPictures; ++p)
        {
            const std::u16string name = QuickPickWide("qp" + std::to_string(p));
            const StripText url = m_Assets->AssetController_MakeThumbURL(1, StripText(name.c_str()), false);
            SGA_Asset* asset = m_Assets->AssetController_RequestAssetByClassName(MOS_StringTemp(u"SGA_File"),
                                                                                 MOS_StringTemp(url), 0, 1);
            // The kind is checked before the static_cast below. A request that gave no SGA_File
            // ends the whole build.
            if (!RTTI_IsKindOf(asset, SGA_File::GetStaticClass())) return false;
            // Each reference sits in its own allocation, so growing the vector moves only the
            // unique_ptrs and the references stay where they are.
            m_Held.push_back(std::make_unique<RTTI_Reference<SGA_Asset>>(asset));
            files.push_back(static_cast<SGA_File*>(asset));
        }
        // True only when all 16 files have reached the loaded state. It is handed to PumpAssets as
        // the condition to wait for.
        const auto loaded = [&]
        {
            return std::all_of(files.begin(), files.end(),
                               [](SGA_File* f)
                               { return f->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded; });
        };
        if (!PumpAssets(loaded)) return false;
        for (int32_t p = 0; p < kQuickPickPictures; ++p)
        {
            // Fetched after the loading has finished, and a null picture fails the build, so the
            // map never holds null.
            PIG_Bitmap32* picture = files[size_t(p)]->File_GetPicture(0, {0, 0});
            if (!picture) return false;
            // Keyed by asset name, which is how the peer finds the picture of an object.
            m_Pictures[QuickPickWide("qp" + std::to_string(p))] = picture;
        }
        return true;
    }

    const char16_t* ListName() const { return m_Type == SGS_MiniGallery::OUTFITS ? u"outfits" : u"items"; }
    // Gives the strip's own list, not a copy. The getters return it as const, and the cast is
    // needed because MiniGallery_SetSticky takes the list to change it.
    SGS_MiniGallery::StickyList& Sticky()
    {
        return const_cast<SGS_MiniGallery::StickyList&>(m_Type == SGS_MiniGallery::OUTFITS
                                                            ? m_Strip->MiniGallery_GetStickyOutfits()
                                                            : m_Strip->MiniGallery_GetStickyItems());
    }
    SGP_Inventory& Inventory() { return *m_Presence->Presence_GetInventory(); }
    SGA_AssetController& Assets() { return *m_Assets; }

    // The list as the strip builds it: the inventory's grouped list, the pinned entries first.
    size_t BuildList(std::vector<SGD_Object*>& out)
    {
        // Receives the grouped list from the inventory. It is local, so each call pays for
        // building it again.
        std::vector<SGD_Object*> all;
        SGP_Inventory& inventory = Inventory();
        if (m_Type == SGS_MiniGallery::OUTFITS)
            inventory.Inventory_GetWearablesBySlots(all, {});
        else
            inventory.Inventory_GetFilteredItems(all, StripText(u"scene"), -1, SGP_Inventory::ANY_KIND, 1, 0,
                                                 1);
        // The caller passes the same vector every time, so what the last call left has to go.
        out.clear();
        std::unordered_map<int32_t, SGD_Object*> firstUnplaced;
        // Only items need this map from template to first unplaced object. For outfits it stays
        // empty and is not read.
        if (m_Type != SGS_MiniGallery::OUTFITS) inventory.Inventory_GetUnplacedItemsByTemplate(firstUnplaced);
        std::unordered_set<int32_t> taken;
        for (const SGS_MiniGallery::StickyEntry& e : Sticky())
        {
            SGD_Object* object = nullptr;
            // An outfit pin stands for the exact object. An item pin stands for its template: the
            // pinned object must still exist, but the first unplaced copy of that template is
            // shown. A pin of id 1000 with template 1 can therefore show another copy.
            if (m_Type == SGS_MiniGallery::OUTFITS)
                object = inventory.Inventory_FindItem(e.id);
            else if (inventory.Inventory_FindItem(e.id))
                if (const auto first = firstUnplaced.find(e.value); first != firstUnplaced.end())
                    object = first->second;
            // A pin that leads to no object is left out, so the list can hold fewer pinned entries
            // than Sticky does.
            if (!object) continue;
            out.push_back(object);
            // Notes the id of the object shown, not the pinned id, so that a copy standing in for
            // the pin is not listed a second time below.
            taken.insert(object->m_ObjectId);
        }
        // The rest keeps the order in which the inventory returned it.
        for (SGD_Object* object : all)
            if (!taken.count(object->m_ObjectId)) out.push_back(object);
        return out.size();
    }

    int32_t m_Type = 0;
    // Keeps the files alive, and with them the pictures that m_Pictures points to.
    std::vector<std::unique_ptr<RTTI_Reference<SGA_Asset>>> m_Held;
    std::unordered_map<std::u16string, PIG_Bitmap32*> m_Pictures;
};

// The one slot for a world. It is reached through a function so that main can close the world
// before static objects are destroyed.
std::unique_ptr<QuickPickWorld>& QuickPickCurrent()
{
    static std::unique_ptr<QuickPickWorld> world;
    return world;
}

// The world of the type, replacing the other one; null when it could not be built.
QuickPickWorld* QuickPickWorldOf(int32_t type)
{
    std::unique_ptr<QuickPickWorld>& world = QuickPickCurrent();
    // Indexed by list type, so a type must lie between 0 and 7. A failed build is remembered, and
    // later benchmarks of that type skip at once without trying again.
    static bool failed[8] = {};
    // The library may call a benchmark function several times while it looks for an iteration
    // count. Reuse saves building 5,000 objects on each call.
    if (world && world->m_Type == type) return world.get();
    // The old world is closed before the next one is built, so two never exist at once.
    if (world) world->Close();
    world.reset();
    if (failed[type]) return nullptr;
    world = std::make_unique<QuickPickWorld>();
    if (!world->Build(type))
    {
        // Noted before the clean-up. The reset leaves the holder empty, so the return below gives
        // null.
        failed[type] = true;
        world->Close();
        world.reset();
    }
    return world.get();
}

// Runs after the timed loop. Eight slots at switch value 2 make 16; another sum marks the run as
// failed.
void QuickPickSum(QuickPickWorld& world, benchmark::State& state)
{
    int64_t sum = 0;
    for (int32_t k = 0; k < 8; ++k) sum += world.Switch(k, u"MiniGalleryItemImageState");
    if (sum != 16) state.SkipWithError("a slot lost its thumbnail");
}

void Ours_QuickPick(benchmark::State& state, int32_t type)
{
    // Getting the world, and building it if needed, happens before the loop and is not timed.
    QuickPickWorld* world = QuickPickWorldOf(type);
    if (!world)
    {
        state.SkipWithError("quick-pick world could not be built (data.big, layout or thumbnails)");
        return;
    }
    for (auto _ : state) world->m_Strip->MiniGallery_Refresh();
    QuickPickSum(*world, state);
}

void Figure_QuickPickList(benchmark::State& state, int32_t type)
{
    QuickPickWorld* world = QuickPickWorldOf(type);
    if (!world)
    {
        state.SkipWithError("quick-pick world could not be built (data.big, layout or thumbnails)");
        return;
    }
    // Kept across iterations, so after the first one the vector already has its capacity.
    std::vector<SGD_Object*> list;
    for (auto _ : state) benchmark::DoNotOptimize(world->BuildList(list));
}

// ---- the peer ----

struct QuickPickObject
{
    // A flat copy of what the peer needs from an inventory object. wear is filled from the
    // benchmarked list type, and a roomId other than 0 keeps the object out of the groups.
    int32_t id = 0;
    int32_t templateId = 0;
    int32_t roomId = 0;
    bool wear = false;
    std::u16string name;
    std::u16string asset;
};

struct QuickPickGroup
{
    // Points into the objects vector, which must not change while groups exist. copies lists only
    // the further objects of the template, so the full count is one more.
    const QuickPickObject* first = nullptr;
    std::vector<int32_t> copies;
};

struct QuickPickPeerSlot
{
    USI_Node_ListBoxItem* item = nullptr;
    USI_Node_Bitmap* normal = nullptr;
    USI_Node_Bitmap* active = nullptr;
    USI_Node_Switch* state = nullptr;
    USI_Node_Switch* pin = nullptr;
    USI_Node_Switch* hint = nullptr;
    // The nodes keep the addresses of these bitmaps, so a slot must neither move nor die while its
    // nodes show them. That is why the strip refreshes once more before the slots go out of scope.
    PIG_Bitmap32 normalPicture, activePicture;
};

// Stores a pointer to the bitmap and its size, then has the node rebuild its resources from them.
// The caller keeps the bitmap alive.
void QuickPickShow(USI_Node_Bitmap& node, const PIG_Bitmap32& bitmap)
{
    node.SourceBitmap = &bitmap;
    node.SourceSize = bitmap.Bitmap_GetSize();
    node.CreateResources(1);
}

void Peer_QuickPick(benchmark::State& state, int32_t type)
{
    QuickPickWorld* world = QuickPickWorldOf(type);
    if (!world)
    {
        state.SkipWithError("quick-pick world could not be built (data.big, layout or thumbnails)");
        return;
    }
    const bool outfits = type == SGS_MiniGallery::OUTFITS;
    // The same objects, pins and loaded pictures, copied once.
    std::vector<QuickPickObject> objects;
    // Walks the ids 1000 to 5999 that Build handed out and passes over those the inventory does
    // not find.
    for (int32_t i = 0; i < kQuickPickObjects; ++i)
        if (const SGD_Object* o = world->Inventory().Inventory_FindItem(kQuickPickFirstId + i))
            objects.push_back({o->m_ObjectId, o->m_TemplateId, o->m_RoomId, outfits, QuickPickU16(o->m_Name),
                               QuickPickU16(o->m_AssetName)});
    std::unordered_map<int32_t, const QuickPickObject*> byId;
    // Taking addresses is fine from here on, because objects is complete and no longer grows.
    for (const QuickPickObject& o : objects) byId[o.id] = &o;
    std::vector<int32_t> pins;
    for (const SGS_MiniGallery::StickyEntry& e : world->Sticky()) pins.push_back(e.id);
    const std::unordered_map<std::u16string, PIG_Bitmap32*>& pictures = world->m_Pictures;
    // Created at full size and never grown, which keeps the picture addresses steady.
    std::vector<QuickPickPeerSlot> slots(8);
    for (int32_t k = 0; k < 8; ++k)
    {
        // The nodes are looked up by name once, outside the timing, so the loop measures the
        // filling and not the search.
        QuickPickPeerSlot& s = slots[size_t(k)];
        s.item = world->ListItem(k);
        s.normal = world->Picture(k, u"MiniImageNormal");
        s.active = world->Picture(k, u"MiniImageActive");
        s.state = USI_Node_Switch::DynamicCast(s.item->FindNodeByName(u"MiniGalleryItemImageState"));
        s.pin = USI_Node_Switch::DynamicCast(s.item->FindNodeByName(u"MiniGalleryItemPinSwitch"));
        s.hint = USI_Node_Switch::DynamicCast(s.item->FindNodeByName(u"MiniGalleryItemPinHintSwitch"));
        if (!s.normal || !s.active || !s.state || !s.pin || !s.hint)
        {
            state.SkipWithError("slot nodes missing");
            return;
        }
    }
    USI_Node_ListBox* box = world->Box();

    // Groups, order and shown list are rebuilt on each call, as a refresh from scratch would do.
    // Only the copied objects, the pins and the id map are carried over.
    const auto refresh = [&]
    {
        std::vector<QuickPickGroup> groups;
        std::unordered_map<int32_t, size_t> byTemplate;
        for (const QuickPickObject& o : objects)
        {
            if (o.wear != outfits || o.roomId != 0) continue;
            // One call both looks up and inserts. A new template gets the index its group is about
            // to have; an index stays valid while groups grows, where a pointer would not. Id 1000
            // opens the group of template 1, and ids 3000 and 5000 then join its copies.
            const auto [at, added] = byTemplate.try_emplace(o.templateId, groups.size());
            if (added)
                groups.push_back({&o, {}});
            else
                groups[at->second].copies.push_back(o.id);
        }
        std::vector<const QuickPickObject*> shown;
        std::unordered_set<int32_t> taken;
        // Pins are resolved by object id and keep their order. With 200 of them in front, all
        // eight slots show pinned objects.
        for (int32_t id : pins)
        {
            const auto found = byId.find(id);
            if (found == byId.end()) continue;
            shown.push_back(found->second);
            taken.insert(id);
        }
        // Sorting pointers spares moving the groups and their copy vectors. groups is complete by
        // now, so the pointers hold.
        std::vector<const QuickPickGroup*> order;
        order.reserve(groups.size());
        for (const QuickPickGroup& g : groups) order.push_back(&g);
        std::sort(order.begin(), order.end(),
                  [](const QuickPickGroup* a, const QuickPickGroup* b)
                  {
                      if (a->first->templateId != b->first->templateId)
                          return a->first->templateId > b->first->templateId;
                      return a->first->id > b->first->id;
                  });
        // The pins are first copies, so comparing the group's first id is enough to skip them: 200
        // pins and 1,800 other groups make 2,000 entries.
        for (const QuickPickGroup* g : order)
            if (!taken.count(g->first->id)) shown.push_back(g->first);
        // The count has to be set before UpdateItems, which brings the box in line with it.
        box->itemCount = int32_t(shown.size());
        box->UpdateItems();
        for (size_t k = 0; k < slots.size() && k < shown.size(); ++k)
        {
            QuickPickPeerSlot& s = slots[k];
            const QuickPickObject& o = *shown[k];
            std::u16string tip = o.name;
            if (!outfits)
            {
                const std::vector<int32_t>& copies = groups[byTemplate[o.templateId]].copies;
                // The first object is not in copies, hence the + 1: template 1 with two further
                // copies gets " (3)". A single object gets no suffix.
                if (!copies.empty()) tip += u" (" + QuickPickWide(std::to_string(copies.size() + 1)) + u")";
            }
            s.item->ToolTipText = StripText(tip.c_str());
            s.item->Action =
                StripText(QuickPickWide((outfits ? "outfit-" : "item-") + std::to_string(o.id)).c_str());
            // Called once the tool tip and the action are both in place.
            s.item->CreateResources(1);
            // The pins lead the list, so the position alone tells whether a slot is pinned.
            s.pin->SetActiveChild(k < pins.size() ? 1 : 0);
            s.hint->SetActiveChild(k < pins.size() ? 1 : 0);
            PIG_Bitmap32 source;
            // at() throws for an unknown name, so every asset name must be one of the 16 that
            // LoadPictures stored.
            source.Bitmap_Assign(*pictures.at(o.asset));
            PIG_SaveBitmapFitted(source, MOS_FileName(), {24, 24}, &s.normalPicture, 80);
            QuickPickShow(*s.normal, s.normalPicture);
            PIG_SaveBitmapFitted(source, MOS_FileName(), {28, 28}, &s.activePicture, 80);
            QuickPickShow(*s.active, s.activePicture);
            // The same value that QuickPickSum expects from the strip's own slots.
            s.state->SetActiveChild(2);
        }
        return shown.size();
    };
    for (auto _ : state) benchmark::DoNotOptimize(refresh());
    // The strip's own pictures again on its nodes before it refreshes next.
    world->m_Strip->MiniGallery_Refresh();
}
} // namespace

// The three outfit benchmarks come before the three for items. The library runs them in this
// order, so one world serves each group and is replaced only once; mixing the types would rebuild
// it each time.
BENCHMARK_CAPTURE(Ours_QuickPick, outfits, SGS_MiniGallery::OUTFITS)
    ->Name("ours:quick_pick_outfits")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer_QuickPick, outfits, SGS_MiniGallery::OUTFITS)
    ->Name("peer:quick_pick_outfits")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Figure_QuickPickList, outfits, SGS_MiniGallery::OUTFITS)
    ->Name("figure:quick_pick_outfits_list")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours_QuickPick, items, SGS_MiniGallery::ITEMS)
    ->Name("ours:quick_pick_items")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer_QuickPick, items, SGS_MiniGallery::ITEMS)
    ->Name("peer:quick_pick_items")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Figure_QuickPickList, items, SGS_MiniGallery::ITEMS)
    ->Name("figure:quick_pick_items_list")
    ->Unit(benchmark::kMillisecond);

// Written out instead of BENCHMARK_MAIN because the last world has to be closed after the runs.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // No world exists when every build failed or a filter chose no benchmark, hence the test.
    if (QuickPickCurrent()) QuickPickCurrent()->Close();
    QuickPickCurrent().reset();
    benchmark::Shutdown();
    return 0;
}
