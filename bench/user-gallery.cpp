// User gallery page fill over an inventory of 5,000 objects (2,000 templates, copies grouped) with a
// filter text that keeps a tenth of them, on a page of 10 of the program's gallery layout with the
// thumbnails already loaded. "ours" is one inventory fill of the outfit tab and of the room-item
// tab; "peer" is a plain loop over the same objects in a vector of structs: filtered by the text
// ('A' to 'Z' folded), copies grouped by template in an unordered_map, sorted by template then
// object id, descending, and the page's ten entries copied. "figure" is the list query alone (the
// inventory's list with the filters), for its share of "ours". CPU time; per fill.
#include "windows/mainmenu/user_gallery_world.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Templates repeat through the objects: 5,000 over 2,000 gives templates 1 to 1000 three copies
// and 1001 to 2000 two. Every tenth template matches the filter, so 500 objects in 200 groups
// survive it, far more than one page of 10.
constexpr int32_t kGalleryObjects = 5000;
constexpr int32_t kGalleryTemplates = 2000;
constexpr int32_t kGalleryPictures = 16;
constexpr int32_t kGalleryFirstId = 1000;
constexpr int32_t kGalleryPage = 10;
// Upper case on purpose of the test data: the names say "Special", so entries are found only when
// the search ignores case.
constexpr const char16_t* kGalleryFilter = u"SPECIAL";

// Widens byte by byte without decoding, so it is right only for ASCII text such as the generated
// names.
std::u16string GalleryWide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Copies by the stored length into a string of its own, so the peer's data does not depend on the
// gallery's text afterwards.
std::u16string GalleryU16(const GalleryText& text)
{
    return std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
}

// A tenth of the templates carry the filter's word in their name.
std::string GalleryName(int32_t templateId)
{
    // Template 1990 becomes "Special thing 1990" and 1991 becomes "Thing 1991"; the number keeps
    // the names distinct.
    return (templateId % 10 == 0 ? "Special thing " : "Thing ") + std::to_string(templateId);
}

// One gallery on its filled inventory; built once per tab.
class UserGalleryBenchWorld : public UserGalleryWorld
{
public:
    // The base is a test fixture with a pure virtual body. The empty override lets the benchmark
    // create the world itself and call SetUp and TearDown by hand.
    void TestBody() override {}
    using UserGalleryWorld::Observer;
    using UserGalleryWorld::SlotSwitch;

    // Brings the gallery to the state that the timed fills repeat: thumbnails loaded, tab chosen,
    // filter set and a full page shown. It returns false at the first step that fails and leaves
    // the cleaning up to the caller, which must still call Close.
    bool Build(int32_t tab)
    {
        m_Tab = tab;
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The SDL driver variables have to be in place before the fixture starts. They are set
        // without overwriting, so a driver chosen in the caller's environment wins.
        SetUp();
        if (HasFailure()) return false;
        // The switch values are stored first because the two classes below read theirs right
        // afterwards; the other order would read the old values.
        for (const char* name : {"-SGS_GalleryBase", "-SGS_UserGallery", "-ItemHelper", "-SGS_MiniGallery"})
            m_Switches.m_Values[name] = "e";
        SGS_GalleryBase::GetStaticClass()->Class_ReadLogSwitch();
        SGS_UserGallery::GetStaticClass()->Class_ReadLogSwitch();
        // The pictures are served under the names "ug0" to "ug15" before LoadPictures asks for
        // them.
        for (int32_t p = 0; p < kGalleryPictures; ++p) ServeThumb(1, "ug" + std::to_string(p), 48, 48);
        for (int32_t i = 0; i < kGalleryObjects; ++i)
        {
            const int32_t id = kGalleryFirstId + i;
            // Objects 0 and 2000 both get template 1, and object 1999 gets template 2000. Copies
            // of a template therefore lie 2,000 ids apart, not side by side.
            const int32_t templateId = 1 + i % kGalleryTemplates;
            // Templates share the sixteen pictures: template 1990 uses "ug6", since 1990 % 16 is
            // 6.
            const std::u16string asset = GalleryWide("ug" + std::to_string(templateId % kGalleryPictures));
            const std::u16string name = GalleryWide(GalleryName(templateId));
            if (tab == SGS_UserGallery::TAB_OUTFITS)
                AddObject(id, templateId, u"wear", asset.c_str(), name.c_str(), u"hat");
            else
                AddRoomItem(id, templateId, asset.c_str(), name.c_str());
        }
        if (!LoadPictures()) return false;
        if (!OpenUserGallery()) return false;
        Tab(tab);
        Observer().FilterTextChanged.Event_Fire(GalleryText(kGalleryFilter));
        Advance(0.5f);
        // The filter leaves 200 groups, so a count other than ten means that the page was not
        // filled as the benchmark expects.
        if (User()->Gallery_GetItemHelperCount() != kGalleryPage) return false;
        // The thumbnails answer their event once more after each fill; the next fill then shows
        // them at once.
        for (int32_t i = 0; i < kGalleryPage; ++i)
            if (!PumpAssets([&] { return SlotSwitch(i, u"BitmapSwitch") == 2; })) return false;
        // No assets are pumped between this fill and the check after it. A slot that is not at 2
        // straight away fails the build, which keeps thumbnail loading out of the timed fills.
        Fill();
        for (int32_t i = 0; i < kGalleryPage; ++i)
            if (SlotSwitch(i, u"BitmapSwitch") != 2) return false;
        return !HasFailure();
    }
    // Lets go of the thumbnail references while the fixture still stands, then tears it down. Each
    // place that drops a built world calls this before resetting the pointer.
    void Close()
    {
        m_Held.clear();
        TearDown();
    }

    // Every thumbnail requested and loaded before the gallery asks for them; held for the world's life.
    bool LoadPictures()
    {
        // Plain pointers for the state check below; the references in m_Held are what keep the
        // assets for longer than this call.
        std::vector<SGA_File*> files;
        for (int32_t p = 0; p < kGalleryPictures; ++p)
        {
            const std::u16string name = GalleryWide("ug" + std::to_string(p));
            const GalleryText url = m_Assets->AssetController_MakeThumbURL(1, GalleryText(name.c_str()), false);
            SGA_Asset* asset = m_Assets->AssetController_RequestAssetByClassName(MOS_StringTemp(u"SGA_File"),
                                                                                 MOS_StringTemp(url), 0, 1);
            // The kind is checked before the static_cast below, which would not notice an asset of
            // another class.
            if (!RTTI_IsKindOf(asset, SGA_File::GetStaticClass())) return false;
            m_Held.push_back(std::make_unique<RTTI_Reference<SGA_Asset>>(asset));
            files.push_back(static_cast<SGA_File*>(asset));
        }
        return PumpAssets(
            [&]
            {
                return std::all_of(files.begin(), files.end(),
                                   [](SGA_File* f) { return f->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded; });
            });
    }

    // The cast is unchecked and relies on OpenUserGallery having put a user gallery into
    // m_Gallery.
    SGS_UserGallery* User() { return static_cast<SGS_UserGallery*>(m_Gallery); }
    // Calls the fill handler directly with an empty event record, so the work is done within the
    // call and no event or frame has to be waited for.
    void Fill() { User()->UserGallery_FillInventoryPage(EVS_RecordT<>()); }
    SGP_Inventory& Inventory() { return *m_Presence->Presence_GetInventory(); }

    // Set at the start of Build; GalleryWorldOf compares it to decide whether the current world
    // can be reused.
    int32_t m_Tab = 0;
    std::vector<std::unique_ptr<RTTI_Reference<SGA_Asset>>> m_Held;
};

// Holds the one world that exists at a time. It is a function static so that main can reach it and
// close it before static objects are destroyed.
std::unique_ptr<UserGalleryBenchWorld>& GalleryCurrent()
{
    static std::unique_ptr<UserGalleryBenchWorld> world;
    return world;
}

// The world of the tab, replacing the other one; null when it could not be built.
UserGalleryBenchWorld* GalleryWorldOf(int32_t tab)
{
    // The library may call a benchmark function several times to find its iteration count. Keeping
    // the world between calls means that the 5,000 objects are built once for a tab's three
    // benchmarks, not on every call.
    std::unique_ptr<UserGalleryBenchWorld>& world = GalleryCurrent();
    static bool failed[4] = {};
    if (world && world->m_Tab == tab) return world.get();
    if (world) world->Close();
    world.reset();
    // A failed tab is remembered, so its remaining benchmarks are skipped without repeating the
    // slow setup. The tab is used as an index and must lie between 0 and 3.
    if (failed[tab]) return nullptr;
    world = std::make_unique<UserGalleryBenchWorld>();
    if (!world->Build(tab))
    {
        failed[tab] = true;
        world->Close();
        world.reset();
    }
    return world.get();
}

void Ours_UserGallery(benchmark::State& state, int32_t tab)
{
    UserGalleryBenchWorld* world = GalleryWorldOf(tab);
    if (!world)
    {
        state.SkipWithError("user gallery world could not be built (data.big, layout or thumbnails)");
        return;
    }
    for (auto _ : state) world->Fill();
    // Checked once after the loop, so the check costs the fills nothing, yet a run whose page came
    // out short is reported as an error.
    if (world->User()->Gallery_GetItemHelperCount() != kGalleryPage) state.SkipWithError("the page lost entries");
}

void Figure_UserGalleryList(benchmark::State& state, int32_t tab)
{
    UserGalleryBenchWorld* world = GalleryWorldOf(tab);
    if (!world)
    {
        state.SkipWithError("user gallery world could not be built (data.big, layout or thumbnails)");
        return;
    }
    // Declared outside the loop so that its storage can be kept from one query to the next.
    std::vector<SGD_Object*> list;
    for (auto _ : state)
    {
        world->User()->UserGallery_ListInventory(tab, list, true);
        benchmark::DoNotOptimize(list.data());
    }
}

// ---- the peer ----

struct GalleryObject
{
    int32_t id = 0;
    int32_t templateId = 0;
    int32_t roomId = 0;
    bool wear = false;
    std::u16string name;
    std::u16string asset;
};

// One template's objects. The pointer leads into the peer's object vector, which must not grow
// while groups exist. Template 2000 gives the object with id 2999 and 2 copies, the second being
// id 4999.
struct GalleryGroup
{
    const GalleryObject* first = nullptr;
    int32_t copies = 0;
};

struct GalleryEntry
{
    int32_t id = 0;
    int32_t stock = 0;
    std::u16string name;
    std::u16string asset;
};

// Plain substring search that folds 'A' to 'Z' on both sides, so "SPECIAL" is found in "Special
// thing 10". An empty filter matches every name, and one longer than the name matches none.
bool GalleryContains(const std::u16string& name, const std::u16string& filter)
{
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    if (filter.size() > name.size()) return false;
    for (size_t i = 0; i + filter.size() <= name.size(); ++i)
    {
        size_t k = 0;
        while (k < filter.size() && fold(name[i + k]) == fold(filter[k])) ++k;
        if (k == filter.size()) return true;
    }
    return false;
}

void Peer_UserGallery(benchmark::State& state, int32_t tab)
{
    UserGalleryBenchWorld* world = GalleryWorldOf(tab);
    if (!world)
    {
        state.SkipWithError("user gallery world could not be built (data.big, layout or thumbnails)");
        return;
    }
    const bool outfits = tab == SGS_UserGallery::TAB_OUTFITS;
    // The objects are copied from the gallery's own inventory before timing starts, so both sides
    // work on the same data. Ids that the inventory does not find are left out.
    std::vector<GalleryObject> objects;
    for (int32_t i = 0; i < kGalleryObjects; ++i)
        if (const SGD_Object* o = world->Inventory().Inventory_FindItem(kGalleryFirstId + i))
            objects.push_back(
                {o->m_ObjectId, o->m_TemplateId, o->m_RoomId, outfits, GalleryU16(o->m_Name), GalleryU16(o->m_AssetName)});
    const std::u16string filter(kGalleryFilter);
    std::vector<GalleryEntry> page(kGalleryPage);
    const auto fill = [&]
    {
        std::vector<GalleryGroup> groups;
        std::unordered_map<int32_t, size_t> byTemplate;
        for (const GalleryObject& o : objects)
        {
            // The cheap comparisons come before the text search, which runs only for objects that
            // pass them.
            if (o.wear != outfits || o.roomId > 0 || !GalleryContains(o.name, filter)) continue;
            // The map stores an index, not a pointer, because groups may move its elements as it
            // grows. A new template gets the index of the group pushed next; a known one only
            // raises that group's count.
            const auto [at, added] = byTemplate.try_emplace(o.templateId, groups.size());
            if (added)
                groups.push_back({&o, 1});
            else
                ++groups[at->second].copies;
        }
        // Pointers into groups are taken only now that it has stopped growing. Sorting them avoids
        // moving the groups themselves.
        std::vector<const GalleryGroup*> order;
        order.reserve(groups.size());
        for (const GalleryGroup& g : groups) order.push_back(&g);
        std::sort(order.begin(), order.end(),
                  [](const GalleryGroup* a, const GalleryGroup* b)
                  {
                      if (a->first->templateId != b->first->templateId)
                          return a->first->templateId > b->first->templateId;
                      return a->first->id > b->first->id;
                  });
        // Only the shown entries have their strings copied. With the generated names the page
        // holds templates 2000, 1990 and so on down to 1910.
        for (size_t k = 0; k < page.size() && k < order.size(); ++k)
            page[k] = {order[k]->first->id, order[k]->copies, order[k]->first->name, order[k]->first->asset};
        return order.size();
    };
    for (auto _ : state) benchmark::DoNotOptimize(fill());
}
} // namespace

// The three outfit benchmarks are registered before the three item ones. Run in this order, the
// world changes once; mixing the tabs would rebuild it at each change.
BENCHMARK_CAPTURE(Ours_UserGallery, outfits, int32_t(SGS_UserGallery::TAB_OUTFITS))
    ->Name("ours:user_gallery_outfits")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer_UserGallery, outfits, int32_t(SGS_UserGallery::TAB_OUTFITS))
    ->Name("peer:user_gallery_outfits")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Figure_UserGalleryList, outfits, int32_t(SGS_UserGallery::TAB_OUTFITS))
    ->Name("figure:user_gallery_outfits_list")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours_UserGallery, items, int32_t(SGS_UserGallery::TAB_ITEMS))
    ->Name("ours:user_gallery_items")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer_UserGallery, items, int32_t(SGS_UserGallery::TAB_ITEMS))
    ->Name("peer:user_gallery_items")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Figure_UserGalleryList, items, int32_t(SGS_UserGallery::TAB_ITEMS))
    ->Name("figure:user_gallery_items_list")
    ->Unit(benchmark::kMillisecond);

// Written out instead of using the library's main macro, because the last world has to be closed
// after the benchmarks and before static destruction.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (GalleryCurrent()) GalleryCurrent()->Close();
    GalleryCurrent().reset();
    benchmark::Shutdown();
    return 0;
}
