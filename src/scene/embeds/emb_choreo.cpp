/*
 * Plays looping tracks of timed animation, sound and poke events from one clock. Embed_Start reads
 * the tracks out of the meta section, with each track's events sorted by time into one list per
 * kind. Embed_Handle then turns the clock into a cycle number and a time within the cycle for
 * every track, and Track_UpdateList starts whichever event is due in each list. An event starts
 * with an age, the milliseconds since its time, so a late start can join in the middle. The tracks
 * own their events, while m_Current only points at the one last started in each list.
 */
#include "scene/embeds/emb_choreo.h"

#include "asset/kinds/sga_poke.h"
#include "asset/kinds/sga_sound.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mos_file_name.h"
#include "data/jsn_json.h"
#include "platform/os_time.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_switches.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

RTTI_DEFINE_CLASS(EMB_Choreo, "EMB_Choreo", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_Choreo::Event, "EMB_Choreo::Event", RTTI_Node)
RTTI_DEFINE_CLASS(EMB_Choreo::EventAnimation, "EMB_Choreo::EventAnimation", EMB_Choreo::Event)
RTTI_DEFINE_CLASS(EMB_Choreo::EventSound, "EMB_Choreo::EventSound", EMB_Choreo::Event)
RTTI_DEFINE_CLASS(EMB_Choreo::EventPoke, "EMB_Choreo::EventPoke", EMB_Choreo::Event)

namespace
{
using ChoreoText = EMB_Embed::Text;

// The applet type of the room scenes, the only ones where pokes fly.
constexpr int32_t kChoreoRoomApplet = 4;
// Held in 64 bits so that sums and products can exceed the 32-bit range and be compared before
// they are narrowed.
constexpr int64_t kChoreoMaxDuration = std::numeric_limits<int32_t>::max();

char16_t ChoreoLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// The first place of the unit in the text (case of A-Z ignored), or npos.
size_t ChoreoFind(const std::u16string_view& text, const std::u16string_view& unit)
{
    if (unit.size() > text.size()) return std::u16string_view::npos;
    for (size_t i = 0; i + unit.size() <= text.size(); ++i)
    {
        // Only the text is lowered, so the unit must be passed in lower case or it cannot match.
        size_t k = 0;
        while (k < unit.size() && ChoreoLower(text[i + k]) == unit[k]) ++k;
        if (k == unit.size()) return i;
    }
    return std::u16string_view::npos;
}

std::u16string_view ChoreoView(const MOS_StringTemp& text)
{
    // The view borrows the characters of the text and must not outlive them; a null text becomes
    // an empty view.
    return text.m_Text ? std::u16string_view(text.m_Text, size_t(text.m_Length)) : std::u16string_view();
}

ChoreoText ChoreoString(const JSN_Section& section, const char16_t* name, const char16_t* fallback)
{
    // The fallback stands in only when there is no string member of that name; a string that is
    // present but empty is not replaced by it.
    if (!section.Section_HasString(MOS_StringTemp(name))) return ChoreoText(fallback);
    return section.Section_GetStringOrDefault(MOS_StringTemp(name), ChoreoText());
}

// "%f" without the zeros at the end of the fraction, one digit after the point kept.
std::u16string ChoreoSeconds(int64_t milliseconds)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", double(milliseconds) / 1000.0);
    std::string text(buffer);
    const size_t point = text.find('.');
    if (point != std::string::npos)
    {
        // Stopping two places after the point keeps one digit: 1500 ms prints as 1.500000 and
        // becomes 1.5, while 2000 ms becomes 2.0.
        size_t end = text.size();
        while (end > point + 2 && text[end - 1] == '0') --end;
        text.resize(end);
    }
    return std::u16string(text.begin(), text.end());
}

std::u16string ChoreoNumber(int64_t value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

std::u16string ChoreoUtf16(const ChoreoText& text)
{
    return std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
}

// A signed decimal; the fallback for anything else.
int64_t ChoreoReadId(const ChoreoText& text, int64_t fallback)
{
    const std::u16string_view view(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
    size_t i = 0;
    const bool negative = i < view.size() && view[i] == u'-';
    if (negative) ++i;
    // At most 18 digits are accepted, so the value cannot overflow 64 bits in the loop below. An
    // empty text and a lone minus sign also give the fallback.
    if (i == view.size() || i + 18 < view.size()) return fallback;
    int64_t value = 0;
    for (; i < view.size(); ++i)
    {
        if (view[i] < u'0' || view[i] > u'9') return fallback;
        value = value * 10 + (view[i] - u'0');
    }
    return negative ? -value : value;
}
} // namespace

// ---- durations ----

int32_t EMB_Choreo::Choreo_ReadDuration(const MOS_StringTemp& text)
{
    struct Unit
    {
        std::u16string_view name;
        int64_t milliseconds;
    };
    // The order of the units does not matter, because each one is searched for in the whole text.
    // The number follows its unit: h1m30 is 1 * 3600000 + 30 * 60000 = 5400000.
    static constexpr Unit kUnits[] = {
        {u"ms", 1}, {u"s", 1000}, {u"m", 60000}, {u"h", 3600000}, {u"d", 86400000}};
    const std::u16string_view view = ChoreoView(text);
    int64_t sum = 0;
    bool any = false;
    for (const Unit& unit : kUnits)
    {
        // Only the first place of a unit is looked at, so s1s2 counts one second and the rest is
        // ignored.
        const size_t at = ChoreoFind(view, unit.name);
        if (at == std::u16string_view::npos) continue;
        size_t i = at + unit.name.size();
        // A unit without a digit right behind it does not count. This keeps m from matching inside
        // ms: in s5ms250 the m is followed by an s and is skipped, leaving 250 + 5000 = 5250.
        if (i >= view.size() || view[i] < u'0' || view[i] > u'9') continue;
        int64_t number = 0;
        for (; i < view.size() && view[i] >= u'0' && view[i] <= u'9'; ++i)
            // Long digit runs stop growing once past the range; the sum is refused below.
            if (number <= kChoreoMaxDuration) number = number * 10 + (view[i] - u'0');
        any = true;
        // The cap bounds the product for the largest unit to about 1.9e17, well inside 64 bits,
        // and a capped number still exceeds the limit, so the check below refuses the text.
        sum += std::min(number, kChoreoMaxDuration + 1) * unit.milliseconds;
        if (sum > kChoreoMaxDuration) return kUnset;
    }
    // A text such as s0 is a valid duration of zero, which is why a found number is tracked apart
    // from the sum.
    return any ? int32_t(sum) : kUnset;
}

// ---- events ----

EMB_Choreo::Event::Event()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Choreo::Event::~Event()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool EMB_Choreo::Event::Event_Read(const JSN_Section& section)
{
    m_TimeText = ChoreoString(section, u"t", u"");
    m_Time = Choreo_ReadDuration(MOS_StringTemp(m_TimeText));
    m_AssetName = ChoreoString(section, u"a", u"");
    // An event without a time could never be placed on the cycle.
    return !m_AssetName.StringMemory_IsEmpty() && m_Time != kUnset;
}

bool EMB_Choreo::Event::Event_IsLoading()
{
    // The request is made on first use and kept in m_Asset. If it gives nothing, the next call
    // asks again, and until the asset reaches the loaded state the caller holds the event back.
    if (!m_Asset)
    {
        SGA_AssetController* controller = SGA_GetAssetServices().assetController;
        if (controller)
            m_Asset = controller->AssetController_RequestAssetByClassName(
                MOS_StringTemp(Event_GetAssetClass()), MOS_StringTemp(m_AssetName), 0, 2);
    }
    const SGA_Asset* asset = m_Asset.Get();
    return !asset || asset->m_State.m_Value != SGA_Asset::ASSET_STATE::loaded;
}

bool EMB_Choreo::EventAnimation::Event_Read(const JSN_Section& section)
{
    // The base reads the written time and the asset name first; the time is moved only after that
    // check, so a shifted time may be negative.
    if (!Event::Event_Read(section)) return false;
    const ChoreoText letters = ChoreoString(section, u"m", u"ld");
    static constexpr const char16_t* kLetters[] = {u"ss", u"ld", u"li", u"ln"};
    int32_t code = -1;
    for (int32_t i = 0; i < 4; ++i)
        if (MOS_StringTemp(letters).StringTemp_IsEqual(MOS_StringTemp(kLetters[i]))) code = i;
    // Letters that match none of the four codes drop the event. A missing member falls back to ld,
    // code 1.
    if (code < 0) return false;
    const float blend =
        section.Section_GetFloat(MOS_StringTemp(u"b"), EMB_AnimationRequest::kDefaultBlendTime, 1);
    m_Record = EMB_AnimationRequest::Animation_ByName(m_AssetName, EMB_AnimationRequest::MODE_NONE,
                                                      EMB_AnimationRequest::START_DEFAULT, 0, 1.0f,
                                                      EMB_AnimationRequest::kUnsetPhase, blend, Text());
    m_Record.Animation_ApplyPlayCode(code);
    // Earlier by the blend, so that the blend is complete at the written time; a shift that does not
    // fit the time drops the event.
    const float product = blend * -1000.0f; // in float, as the blend time is
    // The product is truncated towards zero before the addition: a written time of 2000 with a
    // blend of 0.25 gives 2000 - 250 = 1750. The sum is made in double so that the range test
    // comes before the cast to 32 bits.
    const double shifted = double(m_Time) + std::trunc(double(product));
    if (!std::isfinite(shifted) || shifted < double(std::numeric_limits<int32_t>::min()) ||
        shifted > double(std::numeric_limits<int32_t>::max()))
        return false;
    m_Time = int32_t(shifted);
    return true;
}

void EMB_Choreo::EventAnimation::Event_Trigger(EMB_Choreo& choreo, int64_t age)
{
    // The copy gets the start time of this one run; m_Record stays as it was read and serves again
    // in the next cycle.
    EMB_AnimationRequest record = m_Record;
    // A loop is dated back by its age on the server clock, so clients that start it at different
    // moments reach the same phase.
    if (record.m_Mode == EMB_AnimationRequest::MODE_LOOP) record.m_StartTime = OS_GetServerTime() - age;
    EMB_Embed* embed = EMB_CreateEmbed(choreo.Embed_GetEmbeds(), MOS_StringTemp(u"EMB_Animation"), 1);
    if (RTTI_IsKindOf(embed, EMB_Animation::GetStaticClass()))
        static_cast<EMB_Animation*>(embed)->Animation_Play(record, 0);
}

bool EMB_Choreo::EventSound::Event_Read(const JSN_Section& section)
{
    if (!Event::Event_Read(section)) return false;
    m_Group = ChoreoString(section, u"g", u"0");
    m_Volume = section.Section_GetFloat(MOS_StringTemp(u"v"), 1.0f, 1);
    return true;
}

void EMB_Choreo::EventSound::Event_Trigger(EMB_Choreo&, int64_t age)
{
    // An event time beyond the cycle can leave the age negative even after one cycle has been
    // added: time 12000 in a cycle of 10000, seen at track time 1000, gives -1000. Such a sound is
    // not due yet.
    if (age < 0) return;
    const SGA_Asset* asset = m_Asset.Get();
    DAB_Node* sample = RTTI_IsKindOf(asset, SGA_Sound::GetStaticClass())
                           ? static_cast<const SGA_Sound*>(asset)->Sound_GetSample()
                           : nullptr;
    SGA_SoundSamples* samples = SGA_GetSoundSamples();
    if (!sample || !samples) return;
    // The sound start is given on the application clock, unlike the animation's, and lies age
    // milliseconds in the past.
    const int64_t now = int64_t(std::floor(OS_GetApplicationSeconds() * 1000.0));
    samples->SoundSamples_Play(sample, now - age, -1.0f);
}

void EMB_Choreo::EventSound::Event_Stop()
{
    // Stopping goes by the sample of the asset, so an asset that is no longer loaded has nothing
    // to look up here.
    const SGA_Asset* asset = m_Asset.Get();
    if (!asset || asset->m_State.m_Value != SGA_Asset::ASSET_STATE::loaded) return;
    DAB_Node* sample = RTTI_IsKindOf(asset, SGA_Sound::GetStaticClass())
                           ? static_cast<const SGA_Sound*>(asset)->Sound_GetSample()
                           : nullptr;
    if (SGA_SoundSamples* samples = SGA_GetSoundSamples(); samples && sample)
        samples->SoundSamples_Stop(sample);
}

bool EMB_Choreo::EventPoke::Event_Read(const JSN_Section& section)
{
    if (!Event::Event_Read(section)) return false;
    m_Scale = section.Section_GetFloat(MOS_StringTemp(u"s"), 1.0f, 1);
    return true;
}

void EMB_Choreo::EventPoke::Event_Trigger(EMB_Choreo& choreo, int64_t age)
{
    const SGA_Asset* asset = m_Asset.Get();
    const SGA_Poke::Data* data = RTTI_IsKindOf(asset, SGA_Poke::GetStaticClass())
                                     ? static_cast<const SGA_Poke*>(asset)->Poke_GetData()
                                     : nullptr;
    // The total duration is scaled from seconds to milliseconds to compare with the age. Without
    // data the length is 0, so a poke whose age is zero or more is skipped, as is one that would
    // already have ended.
    const double length = data ? double(data->m_Durations[SGA_Poke::Data::DURATION_TOTAL]) * 1000.0 : 0.0;
    if (double(age) >= length) return;
    SGS_Scene* scene = choreo.Embed_GetScene();
    if (!scene || scene->Scene_GetAppletType() != kChoreoRoomApplet) return;
    // The poke comes from the user when the embed belongs to one, otherwise from the item. The id
    // that does not apply stays 0, and an embed with neither sends nothing.
    int32_t userId = 0, itemId = 0;
    if (choreo.Embed_GetUser())
        userId = choreo.Embed_GetUserId();
    else if (choreo.Embed_GetObjectData())
        itemId = choreo.Embed_GetObjectId();
    else
        return;
    if (SGS_RoomSession* room = SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController()))
        room->RoomSession_PokeAllEntry(userId, itemId, m_AssetName, Text(), m_Scale, 1);
}

// ---- tracks ----

bool EMB_Choreo::Track::Track_Read(EMB_Choreo& choreo, const JSN_Section& section)
{
    m_Duration = Choreo_ReadDuration(MOS_StringTemp(ChoreoString(section, u"t", u"")));
    // A missing or unreadable duration is -1 and fails here together with zero. Embed_Handle
    // divides by the duration, so a track that is kept must have a positive one.
    if (m_Duration <= 0) return false;
    for (int32_t n = 0;; ++n)
    {
        const JSN_Node* child = section.Section_FindNumbered(MOS_StringTemp(u"e"), n, n == 0, nullptr);
        // The first missing number ends the list, so a gap hides everything after it. A member
        // that is no object or has an unknown kind is only skipped.
        if (!child) break;
        const JSN_Section* e = JSN_Node::Node_AsSection(child);
        if (!e) continue;
        const ChoreoText kind = ChoreoString(*e, u"c", u"");
        std::unique_ptr<Event> event;
        int32_t list = 0;
        if (kind.StringMemory_GetLength() == 1) switch (kind.StringMemory_GetText()[0])
            {
            case u'a':
                event = std::make_unique<EventAnimation>();
                list = LIST_ANIMATION;
                break;
            case u's':
                event = std::make_unique<EventSound>();
                list = LIST_SOUND;
                break;
            case u'p':
                event = std::make_unique<EventPoke>();
                list = LIST_POKE;
                break;
            default:
                break;
            }
        if (!event) continue;
        // The index is the number in the meta, not the place in the list, so log lines still point
        // to the right member after skipped or sorted events.
        event->m_Index = n;
        // Insertion must follow the read, because the list is sorted by m_Time and an animation
        // changes its time while reading.
        if (event->Event_Read(*e)) Track_InsertEvent(list, std::move(event));
    }
    bool any = false;
    for (int32_t list = 0; list < NUM_OF_LISTS; ++list)
        for (const std::unique_ptr<Event>& event : m_Lists[list])
        {
            Track_EventDump(choreo, list, *event, u" loaded, ");
            any = true;
        }
    return any;
}

void EMB_Choreo::Track::Track_InsertEvent(int32_t list, std::unique_ptr<Event> event)
{
    std::vector<std::unique_ptr<Event>>& events = m_Lists[list];
    // Searches from the back and stops at the first event that is not later. The strict comparison
    // is what keeps events of equal time in reading order.
    auto at = events.end();
    while (at != events.begin() && (*(at - 1))->m_Time > event->m_Time) --at;
    events.insert(at, std::move(event));
}

EMB_Choreo::Event* EMB_Choreo::Track::Track_GetActiveEvent(int32_t list) const
{
    const std::vector<std::unique_ptr<Event>>& events = m_Lists[list];
    if (events.empty()) return nullptr;
    // Starts with the last event because the cycle wraps. With events at 1000 and 4000, track time
    // 500 still belongs to the one at 4000, time 1000 selects the first and time 4500 the second.
    Event* active = events.back().get();
    for (const std::unique_ptr<Event>& event : events)
    {
        if (event->m_Time > m_Time) break;
        active = event.get();
    }
    return active;
}

void EMB_Choreo::Track::Track_UpdateList(EMB_Choreo& choreo, int32_t list)
{
    Event* e = Track_GetActiveEvent(list);
    // While the asset loads, neither the cycle mark nor m_Current changes, so a later call can
    // still start the event with a larger age.
    if (!e || e->Event_IsLoading()) return;
    if (Event* c = m_Current[list])
    {
        // Once something has been started in the list, a wrapped event from the previous cycle is
        // left alone, and an event starts at most once per cycle. The cycle mark also lets a list
        // with a single event restart it in each new cycle.
        if (m_Time < e->m_Time || e->m_LastCycle == m_Cycles) return;
        e->m_LastCycle = m_Cycles;
        c->Event_Stop();
        c->m_Flags &= ~uint32_t(Event::FLAG_RUNNING);
    }
    else
        e->m_LastCycle = m_Time < e->m_Time ? m_Cycles - 1 : m_Cycles;
    // For the first start in a list, a wrapped event is marked with the previous cycle so that it
    // may start again at its own time in this one. In a cycle of 5000, an event at 4000 joined at
    // 500 gets age 500 - 4000 + 5000 = 1500 and starts again at 4000.
    int64_t age = m_Time - e->m_Time;
    if (age < 0) age += m_Duration;
    e->Event_Trigger(choreo, age);
    e->m_Flags |= Event::FLAG_RUNNING;
    Track_EventDump(choreo, list, *e, u" started, ");
    m_Current[list] = e;
}

void EMB_Choreo::Track::Track_EventDump(EMB_Choreo& choreo, int32_t list, const Event& event,
                                        const char16_t* word) const
{
    if (!(choreo.m_ChoreoFlags & FLAG_DEBUG)) return;
    const int32_t userId = choreo.Embed_GetUserId();
    const bool user = userId >= 0;
    const int64_t id = user ? userId : choreo.Embed_GetObjectId();
    // A debug id of -1 logs every user and item; another value limits the log to that id.
    if (choreo.m_DebugId != -1 && choreo.m_DebugId != id) return;
    RTTI_Class* cls = EMB_Choreo::GetStaticClass();
    if (!cls->Class_IsLogEnabled(RTTI_Class::LOG_INFO, cls)) return;
    static constexpr const char16_t* kListNames[NUM_OF_LISTS] = {u"Animation", u"Sound    ", u"Poke     "};
    std::u16string line = user ? u"User: " : u"Item: ";
    line += ChoreoNumber(id) + u", Track: " + ChoreoNumber(m_Index) + u", Cycle: " + ChoreoNumber(m_Cycles) +
            u", Event: " + ChoreoNumber(event.m_Index) + u", " + ChoreoUtf16(event.m_TimeText) + u": " +
            kListNames[list] + word;
    // The comparison depends on the exact word passed by Track_UpdateList; if one text changes,
    // the other must change too or the time and age vanish from the line.
    if (std::u16string_view(word) == u" started, ")
    {
        int64_t age = m_Time - event.m_Time;
        if (age < 0) age += m_Duration;
        line += u"Cyle: " + ChoreoNumber(m_Cycles) + u", Time: " + ChoreoSeconds(m_Time) + u", Age: " +
                ChoreoSeconds(age) + u", ";
    }
    MOS_FileName asset;
    asset.FileName_Set(MOS_StringTemp(event.m_AssetName));
    line += u"Asset: " + ChoreoUtf16(asset.FileName_GetName());
    cls->Class_Log(RTTI_Class::LOG_INFO, "EMB_Choreo::Track::Track_EventDump", MOS_StringTemp(line.c_str()));
}

// ---- the embed ----

EMB_Choreo::EMB_Choreo()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Choreo::~EMB_Choreo()
{
    m_Tracks.clear();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const EMB_Embed::Text& EMB_Choreo::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_CHOREO);
}

void EMB_Choreo::Choreo_ReadTracks(const JSN_Section& section)
{
    for (int32_t n = 0;; ++n)
    {
        const JSN_Node* child = section.Section_FindNumbered(MOS_StringTemp(u"track"), n, n == 0, nullptr);
        // The numbering must be without gaps here too. A track that fails to read is dropped
        // without ending the loop, and the others keep their numbers.
        if (!child) break;
        auto track = std::make_unique<Track>();
        track->m_Index = n;
        const JSN_Section* object = JSN_Node::Node_AsSection(child);
        if (object && track->Track_Read(*this, *object)) m_Tracks.push_back(std::move(track));
    }
}

int32_t EMB_Choreo::Embed_Start()
{
    const JSN_Json* document = Embed_GetMetaJson();
    const JSN_Section::Connector* c =
        document ? document->Section_FindMember(JSN_ToView(GetStaticSectionName())) : nullptr;
    const JSN_Section* section =
        c ? JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
    if (!section) return 0;
    const bool debug = SGS_SceneSwitches::SceneSwitches_On(SGS_SceneSwitches::SWITCH_DEBUG_CHOREO);
    // The debug flag and id must be set before the tracks are read, since Track_Read already logs
    // the events it has loaded.
    m_ChoreoFlags = debug ? (m_ChoreoFlags | FLAG_DEBUG) : (m_ChoreoFlags & ~uint32_t(FLAG_DEBUG));
    // A switch text that is not a number gives -1, which means no filter.
    m_DebugId = debug ? ChoreoReadId(SGS_SceneSwitches::SceneSwitches_Text(SGS_SceneSwitches::SWITCH_DEBUG_CHOREO), -1)
                      : -1;
    Choreo_ReadTracks(*section);
    if (m_Tracks.empty()) return 0;
    ChoreoText seek = ChoreoString(*section, u"seek", u"");
    // The seek of the meta wins; the switch is consulted only when the meta has none.
    if (seek.StringMemory_IsEmpty()) seek = SGS_SceneSwitches::SceneSwitches_Text(SGS_SceneSwitches::SWITCH_SEEK_CHOREO);
    if (!seek.StringMemory_IsEmpty())
    {
        m_ChoreoFlags |= FLAG_OWN_TIMELINE;
        // An unreadable seek text still selects the embed's own timeline. m_Seek is then -1, which
        // Embed_Handle treats as an offset of 0.
        m_Seek = Choreo_ReadDuration(MOS_StringTemp(seek));
    }
    return Embed_IsValid();
}

int32_t EMB_Choreo::Embed_Handle()
{
    const int64_t now = OS_GetServerTime();
    int64_t clock = now;
    if (m_ChoreoFlags & FLAG_OWN_TIMELINE)
    {
        // The start is fixed on the first handled call rather than in Embed_Start. With a seek of
        // 5000 and a server time of 100000 it becomes 95000, so the clock begins at 5000.
        if (!(m_ChoreoFlags & FLAG_TIMELINE_STARTED))
        {
            m_ChoreoFlags |= FLAG_TIMELINE_STARTED;
            m_StartTime = now - (m_Seek > 0 ? m_Seek : 0);
        }
        clock = now - m_StartTime;
    }
    for (const std::unique_ptr<Track>& track : m_Tracks)
    {
        // A clock of 12500 with a duration of 5000 gives time 2500 in cycle 2.
        track->m_Time = clock % track->m_Duration;
        const int64_t cycle = clock / track->m_Duration;
        // Cycles are counted from the first one seen, so the count starts at 0 even though the
        // server clock yields a large cycle number. The initial -1 of m_LastCycle relies on this.
        if (track->m_FirstCycle == -1) track->m_FirstCycle = cycle;
        track->m_Cycles = cycle - track->m_FirstCycle;
        for (int32_t list = 0; list < NUM_OF_LISTS; ++list) track->Track_UpdateList(*this, list);
    }
    return Embed_IsValid();
}
