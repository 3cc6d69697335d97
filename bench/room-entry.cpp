// Entering a room: one cache window of 2,000 item lines (placement JSON, a 200-byte meta) and 200
// users with their avatar visual lines, handled by the room session into its data tree (no event
// handlers), against the bare room connection that reads the same lines into plain structs in
// hash maps, the placements read with RapidJSON. Every window starts from an empty room; emptying
// the room is not timed.
#include "application/src/application_main/sgb_factory.h"
#include "base/mos_unicode.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_database.h"
#include "protocol/anw_marshaler_base.h"
#include "protocol/room/anw_connection_scene.h"
#include "support/room_templates.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

constexpr int32_t kItems = 2000;
constexpr int32_t kUsers = 200;
// Item ids run from 100000 to 101999 and user ids from 5000 to 5199, so the two ranges do not
// overlap.
constexpr int32_t kFirstItem = 100000;
constexpr int32_t kFirstUser = 5000;

Text Wide(const std::string& text)
{
    Text out;
    MOS_StringT_SetFromUTF8(out, text.data(), int32_t(text.size()));
    return out;
}

std::string Utf8(const Text& text)
{
    // One UTF-16 unit becomes at most three UTF-8 bytes (a surrogate pair takes four for its two
    // units), so three bytes a unit is room enough. The string is cut to the written length
    // afterwards, and a negative result gives an empty string.
    std::string out(size_t(text.StringMemory_GetLength()) * 3, '\0');
    const ptrdiff_t n = MOS_UTF16ToUTF8(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()), out.data());
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

// A text as a line's quoted value.
std::string Quoted(const std::string& text)
{
    Text quoted = Wide(text);
    ANW_QuoteString(quoted);
    return Utf8(quoted);
}

// The item's meta: a JSON object of 200 bytes.
std::string ItemMeta(int32_t i)
{
    // The note is padded until the whole object is 200 bytes. For item 0 the text before the note
    // is 53 bytes and the end is 2, so 145 letters are added, the first a 'b' (53 % 26 = 1).
    std::string meta = "{\"name\":\"Lamp " + std::to_string(i) + "\",\"color\":\"#" + std::to_string(100000 + i) +
                       "\",\"light\":" + std::to_string(i % 7) + ",\"note\":\"";
    const std::string end = "\"}";
    while (meta.size() + end.size() < 200) meta += char('a' + meta.size() % 26);
    return meta + end;
}

// The lines of one room entry as the dispatcher receives them (signature and number taken off).
std::vector<Text> EntryLines()
{
    std::vector<std::string> lines;
    // The begin and end lines bracket each list, and at the end line the peer drops the entries
    // that were not sent in between. Users come first, so an item's owner is already known when
    // the item arrives. One entry is 2,404 lines in all.
    lines.push_back("cacheb user 1");
    for (int32_t u = 0; u < kUsers; ++u)
        lines.push_back("usru id=" + std::to_string(kFirstUser + u) + " n=user" + std::to_string(u) + " atid=" +
                        std::to_string(u % 5) + " img=img" + std::to_string(u) + ".png acg=" + std::to_string(u % 3) +
                        " acp=" + std::to_string(u % 2) + " g=" + std::to_string(u % 2) +
                        " c=fi m=\"Hello from user " + std::to_string(u) + "\" xpl=" + std::to_string(u % 40) +
                        " xp=" + std::to_string(u * 37) + " dname=\"User " + std::to_string(u) +
                        "\" fstate=0 tstate=0");
    lines.push_back("cachee user 1");
    lines.push_back("cacheb item 1");
    for (int32_t i = 0; i < kItems; ++i)
    {
        // Positions and angles are written in 65536ths, on a grid of 40 columns. Item 45 gets x =
        // 5 * 65536 + 32768 = 360448, read back as 5.5, y = 65536, read back as 1, and an angle of
        // 5 * 51472, about 3.93 radians or five eighths of a turn. The added half keeps every x
        // above zero, which the peer's check of the filled room relies on.
        const std::string placement = "{\"posH\":[" + std::to_string((i % 40) * 65536 + 32768) + "," +
                                      std::to_string((i / 40) * 65536) + ",0],\"rotH\":[0,0," +
                                      std::to_string((i % 8) * 51472) + "]}";
        // Both JSON texts hold quotation marks, and the meta a space as well, so they have to be
        // quoted to stay one value of the line. Each user owns ten items.
        lines.push_back("itmu id=" + std::to_string(kFirstItem + i) + " tid=" + std::to_string(300 + i % 50) +
                        " tt=deco ta=lamp-" + std::to_string(i % 50) + " oid=" + std::to_string(kFirstUser + i % kUsers) +
                        " data=" + Quoted(placement) + " meta=" + Quoted(ItemMeta(i)) + " de=0");
    }
    lines.push_back("cachee item 1");
    // The visuals follow outside the two windows, so no end line prunes them.
    for (int32_t u = 0; u < kUsers; ++u)
        lines.push_back("visu id=" + std::to_string(kFirstUser + u) + " atn=avatar-" + (u % 2 ? "m" : "f") +
                        " slots=hair=hair-" + std::to_string(u % 9) + ",hairId=" + std::to_string(700000 + u) +
                        ",shirt=shirt-" + std::to_string(u % 11) + ",shirtId=" + std::to_string(800000 + u) +
                        " face=face" + std::to_string(u % 4));
    std::vector<Text> out;
    for (const std::string& line : lines) out.push_back(Wide(line));
    return out;
}

const std::vector<Text>& Lines()
{
    // Built on the first call, which both benchmarks make in their untimed trial window. Later
    // calls return the same texts, so the timed loops do not pay for building them.
    static const std::vector<Text> lines = EntryLines();
    return lines;
}

// ---- ours: the room session with its data tree ----

struct RoomEntryWorld
{
    // Declared before the database, which is given its address: members are destroyed in reverse
    // order, so the factory outlives the database.
    SGB_Factory factory;
    DAB_DataBase base{MOS_StringTemp(u"bench"), &factory};
    std::filesystem::path folder;
    // Stays null when the template gives no node of the right class. Empty, Enter and Count use it
    // unchecked, so the caller must test it first.
    SGD_ChatSceneController* room = nullptr;

    RoomEntryWorld()
    {
        factory.m_DataBase.Reference_Assign(&base);
        // The process id keeps runs at the same time out of each other's folders.
        folder = std::filesystem::temp_directory_path() / ("tarvo_bench_room_entry_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / "room.des";
        // The stream is a temporary that ends with this statement, so the file is flushed and
        // closed before the database loads it.
        std::ofstream(file, std::ios::binary) << RoomTemplatesText();
        base.DataBase_Load(Text(file.u16string().c_str()), 1, base.DataBase_GetRoot(), 0);
        int32_t code = 0;
        DAB_Node* node = base.DataBase_ReadNodeFromString(u"data.template.chatscenecontroller", u"controller", &code);
        // The cast below is unchecked, so the node's class has to be tested here.
        if (!RTTI_IsKindOf(node, SGD_ChatSceneController::GetStaticClass())) return;
        room = static_cast<SGD_ChatSceneController*>(node);
        base.DataBase_GetRoot()->Node_ChildAttach(room);
        room->ChatSceneController_Start();
        room->ChatSceneController_SetUserId(kFirstUser);
    }
    ~RoomEntryWorld()
    {
        if (room)
        {
            room->ChatSceneController_Stop();
            // The factory takes the address of a DAB_Node pointer, and the address of the derived
            // pointer does not convert to that, hence the copy.
            DAB_Node* node = room;
            factory.Factory_DeleteNode(&node, 0, 1);
        }
        factory.Factory_GarbageCollect();
        // With an error code the removal reports failure without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // An empty room again; the dropped nodes are freed.
    void Empty()
    {
        room->ChatSceneController_Reset();
        room->ChatSceneController_SetUserId(kFirstUser);
        // Collecting here puts the cost of freeing the old nodes into the paused part of the loop
        // rather than into the next timed window.
        factory.Factory_GarbageCollect();
    }
    void Enter()
    {
        for (const Text& line : Lines()) room->ProcessMessage(line);
    }
    int32_t Count(const char16_t* list) const
    {
        const DAB_Node* node = room->FindNode<DAB_Node>(MOS_StringTemp(list));
        // A missing list gives -1 and an empty one 0, so neither can pass for a filled list.
        return node ? node->Node_GetNumOfChildren() : -1;
    }
};

void Ours_RoomEntry(benchmark::State& state)
{
    RoomEntryWorld world;
    if (!world.room)
    {
        state.SkipWithError("no room session template");
        return;
    }
    // A trial window, untimed: it shows that the lines really fill the room before anything is
    // measured. It leaves the room full, so each iteration empties it before entering.
    world.Enter();
    if (world.Count(u"items") != kItems || world.Count(u"users") != kUsers || world.Count(u"avatarvisuals") != kUsers)
    {
        state.SkipWithError("the window did not fill the room");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        world.Empty();
        state.ResumeTiming();
        world.Enter();
    }
    // The rate is counted in lines, not in windows; the peer counts the same way, so the two rates
    // compare directly.
    state.SetItemsProcessed(state.iterations() * int64_t(Lines().size()));
}

// ---- peer: the bare room connection into plain structs ----

struct PeerUser
{
    // The order of the members matters: OnEventUserUpdate fills the struct by position, numbers
    // first and then texts. PeerItem is filled the same way.
    int32_t id, atid, acg, acp, g, afid, djl, xpl, xp;
    std::string name, image, country, motto, displayName;
};

struct PeerItem
{
    int32_t id, tid, owner, de, sp, acg, acp, der;
    std::string kind, asset, name, slots, meta, templateMeta, menu, image;
    // The placement members come last and have defaults, so filling the members before them by
    // position resets the placement too.
    float position[3] = {0, 0, 0};
    float angles[3] = {0, 0, 0};
    float quaternion[4] = {0, 0, 0, 1};
    bool hasQuaternion = false;
};

struct PeerAttachment
{
    std::string slot, asset;
    // Stays -1 until an "Id" entry names the slot's item.
    int32_t itemId = -1;
};

struct PeerVisual
{
    int32_t id;
    std::string asset, face;
    std::vector<PeerAttachment> attachments;
};

float PeerNumber(const rapidjson::Value& v)
{
    // Only whole numbers and booleans count; every other value reads as 0.
    if (v.IsInt64()) return float(v.GetInt64());
    if (v.IsBool()) return v.GetBool() ? 1.0f : 0.0f;
    return 0.0f;
}

// The array member's elements divided by the scale; false when the member is no array.
bool PeerArray(const rapidjson::Document& json, const char* name, float* out, int count, float scale)
{
    const auto member = json.FindMember(name);
    if (member == json.MemberEnd() || !member->value.IsArray()) return false;
    const auto& array = member->value;
    // Elements missing from a short array become 0 and surplus ones are ignored. When the member
    // is no array the function has already returned, leaving the target's earlier values in place.
    for (int i = 0; i < count; ++i) out[i] = rapidjson::SizeType(i) < array.Size() ? PeerNumber(array[i]) / scale : 0.0f;
    return true;
}

void PeerPlacement(const std::string& text, PeerItem& item)
{
    rapidjson::Document json;
    json.Parse(text.data(), text.size());
    // RapidJSON's member lookups need an object, so anything else stops here and the item keeps
    // its default placement.
    if (json.HasParseError() || !json.IsObject()) return;
    // The form with six separate numbers, in hundredths, wins over the arrays; a missing number
    // reads as 0.
    if (json.HasMember("pX"))
    {
        const rapidjson::Document& read = json;
        const char* names[6] = {"pX", "pY", "pZ", "rX", "rY", "rZ"};
        float* to[6] = {&item.position[0], &item.position[1], &item.position[2],
                        &item.angles[0],   &item.angles[1],   &item.angles[2]};
        for (int i = 0; i < 6; ++i)
        {
            const auto member = read.FindMember(names[i]);
            *to[i] = member == read.MemberEnd() ? 0.0f : PeerNumber(member->value) / 100.0f;
        }
        return;
    }
    // The order decides when several forms are present: "posH" overwrites "pos", and of the turns
    // "rotQ" goes before "rotH" and "rotH" before "rot", whose degrees become radians. The
    // benchmark's own lines use "posH" and "rotH".
    PeerArray(json, "pos", item.position, 3, 100.0f);
    PeerArray(json, "posH", item.position, 3, 65536.0f);
    if (PeerArray(json, "rotQ", item.quaternion, 4, 65536.0f))
        item.hasQuaternion = true;
    else if (!PeerArray(json, "rotH", item.angles, 3, 65536.0f))
        PeerArray(json, "rot", item.angles, 3, 57.29578f);
}

// The base class reads each line given to ProcessMessage and calls the matching override, which
// copies the values into the maps as UTF-8. A window's updates note their ids in m_During, and its
// end line uses them to prune.
class PeerRoom : public ANW_Connection_Scene
{
public:
    PeerRoom() : ANW_Connection_Scene(NET_TransportFactory()) {}

    void OnEventCacheBegin(const String&, int32_t) override { m_During.clear(); }
    void OnEventCacheEnd(const String& kind, int32_t) override
    {
        // What the window did not send again goes.
        if (MOS_StringTemp(kind).StringTemp_CompareNoCase(MOS_StringTemp(u"item")) == 0)
            Drop(m_Items);
        else
            Drop(m_Users);
    }
    void OnEventUserUpdate(const UserUpdate& u) override
    {
        m_During.push_back(u.id);
        PeerUser& user = m_Users[u.id];
        user = PeerUser{u.id,         u.atid,       u.acg,        u.acp,   u.g,     u.afid,       u.djl, u.xpl,
                        u.xp,         Utf8(u.n),    Utf8(u.img),  Utf8(u.c), Utf8(u.m), Utf8(u.dname)};
    }
    int32_t OnEventItemUpdate(const ItemUpdate& i, const std::vector<String>*) override
    {
        m_During.push_back(i.id);
        PeerItem& item = m_Items[i.id];
        item = PeerItem{i.id,         i.tid,        i.oid,        i.de,          i.sp,         i.acg,
                        i.acp,        i.der,        Utf8(i.tt),   Utf8(i.ta),    Utf8(i.tn),   Utf8(i.ts),
                        Utf8(i.meta), Utf8(i.metat), Utf8(i.menu), Utf8(i.image)};
        // Has to follow the assignment above, which replaces the whole item, placement included.
        PeerPlacement(Utf8(i.data), item);
        return 0;
    }
    void OnEventVisualUpdate(int32_t id, const String& atn, const String& slots, const String& face) override
    {
        PeerVisual& visual = m_Visuals[id];
        visual.id = id;
        visual.asset = Utf8(atn);
        visual.face = Utf8(face);
        // The record may be an older one of the same id, whose slots must not survive the new
        // list.
        visual.attachments.clear();
        // "slot=asset" and "slotId=number", separated by commas.
        const std::string text = Utf8(slots);
        for (size_t at = 0; at < text.size();)
        {
            size_t comma = text.find(',', at);
            // The last entry has no comma after it: it runs to the end of the text, and the next
            // start lies past the end, which stops the loop.
            if (comma == std::string::npos) comma = text.size();
            const std::string entry = text.substr(at, comma - at);
            at = comma + 1;
            const size_t equals = entry.find('=');
            if (equals == std::string::npos || equals == 0) continue;
            std::string slot = entry.substr(0, equals);
            const std::string value = entry.substr(equals + 1);
            // Both entries of a slot meet in one attachment: "hair=hair-3" sets the asset of
            // "hair", then "hairId=700003" loses its "Id" and sets the item id of the same "hair".
            // The length test leaves a slot called just "Id" alone.
            const bool isId = slot.size() > 2 && slot.compare(slot.size() - 2, 2, "Id") == 0;
            if (isId) slot.resize(slot.size() - 2);
            PeerAttachment* found = nullptr;
            for (PeerAttachment& a : visual.attachments)
                if (a.slot == slot) found = &a;
            if (!found)
            {
                visual.attachments.push_back(PeerAttachment{slot, std::string(), -1});
                // This pointer is good only until the next push_back, which may move the
                // attachments, so it is looked up afresh for each entry.
                found = &visual.attachments.back();
            }
            if (isId)
                found->itemId = std::atoi(value.c_str());
            else
                found->asset = value;
        }
    }

    void Clear()
    {
        m_Users.clear();
        m_Items.clear();
        m_Visuals.clear();
    }

    std::unordered_map<int32_t, PeerUser> m_Users;
    std::unordered_map<int32_t, PeerItem> m_Items;
    std::unordered_map<int32_t, PeerVisual> m_Visuals;

private:
    template <class M> void Drop(M& map)
    {
        // A window that sent no entries leaves the map as it is.
        if (m_During.empty()) return;
        std::unordered_map<int32_t, bool> sent;
        // The ids go into a hash map first, so each entry is tested by one lookup instead of a
        // search through up to 2,000 ids.
        for (int32_t id : m_During) sent[id] = true;
        for (auto it = map.begin(); it != map.end();)
            it = sent.count(it->first) ? std::next(it) : map.erase(it);
        m_During.clear();
    }

    std::vector<int32_t> m_During;
};

void Peer_RoomEntry(benchmark::State& state)
{
    PeerRoom room;
    for (const Text& line : Lines()) room.ProcessMessage(line);
    // The smallest x sent is 0.5, so a zero in whichever item comes first means that the
    // placements were not read.
    if (room.m_Items.size() != size_t(kItems) || room.m_Users.size() != size_t(kUsers) ||
        room.m_Visuals.size() != size_t(kUsers) || room.m_Items.begin()->second.position[0] == 0.0f)
    {
        state.SkipWithError("the window did not fill the room");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        room.Clear();
        state.ResumeTiming();
        for (const Text& line : Lines()) room.ProcessMessage(line);
        // Makes the result count as used, so the compiler cannot discard the work that leads to
        // it.
        benchmark::DoNotOptimize(room.m_Items.size());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Lines().size()));
}
} // namespace

BENCHMARK(Ours_RoomEntry)->Name("ours:room_entry_window")->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_RoomEntry)->Name("peer:room_entry_window")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
