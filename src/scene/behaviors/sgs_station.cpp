/*
 * Supplies the common steps of the station seats: reading settings from an item's JSON meta,
 * blocking a station for a while after the own user left it, building panel addresses and
 * connecting the seat's handlers. The departures list links two of these paths: StationSeat_Depart
 * enters the seat's object id, and StationCheck_Template later refuses an item whose id is still
 * listed. Expired entries go whenever the list is consulted or changed through these paths, so no
 * timer is needed. Section pointers belong to the document read last and must not outlive it.
 */
#include "scene/behaviors/sgs_station.h"

#include "base/os_log.h"
#include "data/dab_value.h"
#include "data/jsn_json.h"
#include "platform/os_time.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_behavior_message.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_room_panels.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_clock.h"

#include <limits>
#include <string>

// The constructor and destructor are defined here because the unique_ptr needs the complete
// JSN_Json, which the header only declares.
SGS_StationMeta::SGS_StationMeta() = default;
SGS_StationMeta::~SGS_StationMeta() = default;

SGS_StationMeta::READ SGS_StationMeta::StationMeta_Read(const Text& text)
{
    // The section points into the old document, so both are dropped together, before any early
    // return. Sections obtained earlier are invalid from here on.
    m_Document.reset();
    m_Section = nullptr;
    if (text.StringMemory_IsEmpty()) return READ_EMPTY;
    // Reading into a local document keeps a failed read from leaving a partly filled one in the
    // member.
    auto document = std::make_unique<JSN_Json>();
    if (!document->Json_ReadFromString(JSN_ToView(text), 0)) return READ_UNREADABLE;
    m_Document = std::move(document);
    return READ_OK;
}

const JSN_Section* SGS_StationMeta::StationMeta_GetSection(const char16_t* name) const
{
    return m_Document ? m_Document->Section_GetSection(JSN_View(name), 0) : nullptr;
}

bool SGS_StationMeta::StationMeta_IsOldStyle(const char16_t* name) const
{
    if (!m_Document) return false;
    bool present = false;
    // Both 1 and true count as the old style; 2, a text or an object under the name does not.
    return StationMeta_GetInt(m_Document.get(), name, 0, &present) == 1 && present;
}

void SGS_StationMeta::StationMeta_WarnOldStyle(const char* where) const
{
    // Checking the log first spares writing the whole document to text when nothing would take it.
    if (!m_Document || !OS_IsLogFileActiveStatic()) return;
    Text line(u"[WARN] ");
    line += where;
    line += " - old meta template style no longer supported! ";
    line += m_Document->Json_WriteToString(1);
    MOS_LogWriteString(line);
}

bool SGS_StationMeta::StationMeta_ReadSection(const Text& text, const char16_t* name, const char16_t* oldName,
                                              const char* where)
{
    if (StationMeta_Read(text) != READ_OK) return false;
    m_Section = StationMeta_GetSection(name);
    // The old style is looked for only when the new section is missing, so an item that has both
    // is read without a warning.
    if (!m_Section && StationMeta_IsOldStyle(oldName)) StationMeta_WarnOldStyle(where);
    return m_Section != nullptr;
}

int32_t SGS_StationMeta::StationMeta_GetInt(const JSN_Section* section, const char16_t* name,
                                            int32_t fallback, bool* present)
{
    // Cleared first, so that each return with the fallback reports the member as not read.
    if (present) *present = false;
    const JSN_Section::Connector* member = section ? section->Section_FindMember(JSN_View(name)) : nullptr;
    const JSN_Value* value =
        member ? JSN_Node::Node_AsValue(static_cast<const JSN_Node*>(member->Connector_GetChild())) : nullptr;
    if (!value) return fallback;
    int64_t v = 0;
    if (value->Value_GetKind() == JSN_Value::KIND_INTEGER)
        v = value->Value_GetInteger();
    else if (value->Value_GetKind() == JSN_Value::KIND_BOOLEAN)
        v = value->Value_GetFlag() ? 1 : 0;
    else
        return fallback;
    if (present) *present = true;
    // Clamping comes before the cast, which would commonly keep just the low 32 bits: 4294967297
    // would turn into 1 and pass for the old style, while here it becomes 2147483647. A clamped
    // value still counts as present.
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

bool SGS_StationMeta::StationMeta_ReadPair(SGS_VisualItem* object, const char16_t* name,
                                           const char16_t* oldName, const char* where,
                                           const char16_t* firstName, int32_t& first,
                                           const char16_t* secondName, int32_t& second)
{
    // The document lives only for this call, so the numbers are copied out. After a failed read
    // the section is null and both become 0; the result tells that apart from a section whose
    // members are 0.
    SGS_StationMeta meta;
    const bool read =
        object && meta.StationMeta_ReadSection(object->VisualItem_GetMeta(), name, oldName, where);
    first = StationMeta_GetInt(meta.m_Section, firstName, 0);
    second = StationMeta_GetInt(meta.m_Section, secondName, 0);
    return read;
}

// ---- departures ----

float SGS_StationDepartures::Departures_Now()
{
    double seconds = 0.0;
    // The condition is evaluated before either branch, so seconds already holds the clock's value
    // when it is used.
    return static_cast<float>(SGS_SceneClock::SceneClock_Read(seconds) ? seconds
                                                                       : OS_GetApplicationSeconds());
}

void SGS_StationDepartures::Departures_Prune(float now)
{
    for (size_t i = 0; i < m_Entries.size();)
    {
        if (now < m_Entries[i].time + kBlockSeconds)
        {
            ++i;
            continue;
        }
        // The index stays put because the entry moved in has not been tested yet. With times 10,
        // 50 and 60 at now 75, the first is over at 70, 60 takes its place and is kept, and the
        // list ends as 60, 50. Order is therefore not preserved.
        m_Entries[i] = m_Entries.back();
        m_Entries.pop_back();
    }
}

bool SGS_StationDepartures::Departures_Contains(int32_t stationId, float now)
{
    Departures_Prune(now);
    for (const Entry& entry : m_Entries)
        if (entry.stationId == stationId) return true;
    return false;
}

// Renewing the entry found keeps one entry per station and restarts its block: left at 100 and
// again at 130, it is blocked until 190.
bool SGS_StationDepartures::Departures_Record(int32_t stationId, float now)
{
    Departures_Prune(now);
    for (Entry& entry : m_Entries)
        if (entry.stationId == stationId)
        {
            entry.time = now;
            return false;
        }
    m_Entries.push_back({stationId, now});
    return true;
}

// ---- the own user ----

SGS_UserData* SGS_StationUser::StationUser_GetOwn(SGS_Scene* scene)
{
    if (SGS_RoomSession* room =
            scene ? SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController()) : nullptr)
        if (SGS_UserData* own = room->RoomSession_GetOwnUser()) return own;
    // Reached without a room session, and also when the session has no own user yet.
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    return view ? view->PresenceView_GetOwnUser() : nullptr;
}

int32_t SGS_StationUser::StationUser_GetPermissions(SGS_Scene* scene)
{
    SGS_RoomSession* room =
        scene ? SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController()) : nullptr;
    // Unlike the own user, permissions have no second source, so without a session no permission
    // bit is set.
    return room ? room->RoomSession_GetPermissions() : 0;
}

// ---- the panels ----

int32_t SGS_StationPanel::StationPanel_GetRoomValue(SGS_Scene* scene, const char16_t* name)
{
    DAB_Node* room = scene ? scene->Scene_GetRoomController() : nullptr;
    const DAB_S32* value = room ? room->FindNode<DAB_S32>(MOS_StringTemp(name)) : nullptr;
    // A missing value and a stored 0 look the same to the caller.
    return value ? value->S32_GetValue(0) : 0;
}

SGS_StationPanel::Text SGS_StationPanel::StationPanel_MakeAddress(SGS_Scene* scene, Text page,
                                                                  bool roomKeyFirst)
{
    SGS_RoomSession* session =
        scene ? SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController()) : nullptr;
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    const Text presenceKey = view ? view->PresenceView_GetSessionKey() : Text();
    Text address = std::move(page);
    // The number is appended directly to the page text, so the page must end exactly where the
    // scene id belongs.
    address += std::to_string(StationPanel_GetRoomValue(scene, u"sceneid")).c_str();
    if (view) address += view->PresenceView_GetAutoLoginString(1);
    const auto addRoomKey = [&]
    {
        // The name is added even without a session, leaving its value empty.
        address += u"&sskey=";
        if (session) address += session->RoomSession_GetSessionId();
    };
    const char16_t* const presenceNames[2] = {u"&pskey=", u"&sessionID="};
    if (roomKeyFirst) addRoomKey();
    for (int32_t i = 0; i < 2; ++i)
    {
        // Both names carry the same key. With the room key last the index runs 1, 0, which puts
        // &sessionID= before &pskey=.
        address += presenceNames[roomKeyFirst ? i : 1 - i];
        address += presenceKey;
    }
    if (!roomKeyFirst) addRoomKey();
    return address;
}

void SGS_StationPanel::StationPanel_ShowBrowser(SGS_RoomPanels& panels, const Text& address, int32_t width,
                                                int32_t height, int32_t kind, int32_t window)
{
    SGS_BrowserParams parameters;
    parameters.address = address;
    parameters.width = width;
    parameters.height = height;
    parameters.kind = kind;
    parameters.placement = 1;
    parameters.window = window;
    panels.RoomPanels_ShowWebBrowser(parameters);
}

// Reads the item's embedded meta, not the one StationMeta_ReadPair uses. An empty text means the
// item is no station, while an unreadable one counts as missing data. LEVEL, LIMIT and ACCESS are
// not produced here.
int32_t SGS_StationCheck::StationCheck_Template(SGS_VisualItem* object, SGS_StationDepartures& departures,
                                                const char16_t* name, const char16_t* oldName,
                                                const char* where)
{
    departures.Departures_Prune(SGS_StationDepartures::Departures_Now());
    if (!object) return NO_DATA;
    SGS_StationMeta templateMeta;
    switch (templateMeta.StationMeta_Read(object->VisualItem_GetEmbedMeta()))
    {
    case SGS_StationMeta::READ_EMPTY:
        return NO_STATION;
    case SGS_StationMeta::READ_UNREADABLE:
        return NO_DATA;
    default:
        break;
    }
    if (!templateMeta.StationMeta_GetSection(name))
    {
        if (templateMeta.StationMeta_IsOldStyle(oldName)) templateMeta.StationMeta_WarnOldStyle(where);
        return NO_STATION;
    }
    // Comes last, so that an item without the section answers NO_STATION even if its id is among
    // the departures.
    if (departures.Departures_Contains(object->VisualItem_GetId(), SGS_StationDepartures::Departures_Now()))
        return DEPARTED;
    return ALLOWED;
}

// ---- the seat ----

int32_t SGS_StationSeat::StationSeat_SitDown(SGS_Visual* seat, const MAT_Vector3& point)
{
    m_Departures.Departures_Prune(SGS_StationDepartures::Departures_Now());
    if (!UserSlot_GetOwnUser()) return 0;
    return UserSlot_SitDown(seat, point);
}

// The two connections are independent: without a room session the seat still gets the
// once-a-second call. StationSeat_Depart undoes both.
void SGS_StationSeat::StationSeat_ConnectHandlers()
{
    SGS_RoomSession* room = Behavior_GetRoomConnection();
    if (room && room->RoomSession_GetPokeReceived() && room->RoomSession_GetNode())
        EVS_Connect(*room->RoomSession_GetPokeReceived(), room->RoomSession_GetNode(), this, m_PokeHandler,
                    &SGS_StationSeat::OnPokeReceivedImplementation);
    if (SGS_Scene* scene = Behavior_GetScene())
        EVS_Connect(scene->SceneCallsPerSecond1, scene, this, m_SecondHandler,
                    &SGS_StationSeat::OnSecondImplementation);
}

bool SGS_StationSeat::StationSeat_Depart(int32_t record)
{
    // Disconnecting precedes the early return, so the handlers stop even when nothing is recorded.
    m_PokeHandler.Handler_DisconnectAll();
    m_SecondHandler.Handler_DisconnectAll();
    const float now = SGS_StationDepartures::Departures_Now();
    m_Departures.Departures_Prune(now);
    // The id comes from the slot, so this has to run while the slot still knows its seat object;
    // -1 means there is none.
    const int32_t station = UserSlot_GetSeatObjectId();
    if (!record || station == -1) return false;
    m_Departures.Departures_Record(station, now);
    return true;
}

int32_t SGS_StationSeat::StationSeat_TakeRequest(const Animation& animation, AnimationLock& requested,
                                                 bool& named)
{
    // The numbers change meaning on the way: a check of 1 lets the request through and is answered
    // with 0, 2 is passed on, and other results become 1. The outputs are written only in the
    // accepted case, so named must not be read after 1 or 2.
    const int32_t check = Behavior_CheckAnimation(animation);
    if (check == 2) return 2;
    if (check != 1) return 1;
    named = UserSlot_KeepRequestedAnimation(animation, m_RequestedAnimation, requested);
    return 0;
}

void SGS_StationSeat::StationSeat_SetAnimations(Message& message, const Animation& rest,
                                                const Animation* play)
{
    // With nothing to play, rest takes the main animation chunk itself and the lasting chunk is
    // not set. Otherwise play takes that chunk and rest moves to the lasting one.
    if (!play)
    {
        message.Message_SetAnimation(rest, CHUNK_ANIMATION, true);
        return;
    }
    message.Message_SetAnimation(*play, CHUNK_ANIMATION, false);
    message.Message_SetAnimation(rest, CHUNK_LASTING_ANIMATION, false);
}
