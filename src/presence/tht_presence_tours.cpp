// The presence client's unattended workers: the spectator-mode tour of random rooms and the item
// pictures of the automatic-screenshot applet.
#include "presence/tht_presence_workers.h"

#include "asset/sga_asset_services.h"
#include "data/jsn_json.h"
#include "files/mos_file.h"
#include "platform/os_windows.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_screen_shot_applet.h"
#include "presence/thc_command.h"
#include "protocol/anw_message_params.h"

namespace
{
using Text = MOS_StringT<24, 1>;

constexpr float kLoginPoll = 1.0f;
constexpr float kSearchPause = 10.0f;
constexpr float kApiWait = 10.0f;
constexpr float kItemStartPause = 2.0f;
constexpr float kClothingWait = 100.0f;
constexpr float kPictureWait = 100.0f;
constexpr float kIdleStep = 10.0f;

bool ToursLoggedIn(SGP_PresenceController& presence)
{
    return presence.Marshaler_IsConnected() && presence.Marshaler_IsLoggedIn();
}

// Waits, polling, until the presence client is logged in; false when the job is asked to stop first.
bool ToursWaitLoggedIn(THT_Thread& thread, SGP_PresenceController& presence)
{
    while (!ToursLoggedIn(presence))
    {
        if (thread.Thread_GetJobState() != THT_Thread::JOB_RUNNING) return false;
        thread.Thread_WaitForFlag(nullptr, kLoginPoll);
    }
    return true;
}

const JSN_Array* ToursArrayOf(const JSN_Section* object, const char16_t* name)
{
    const JSN_Section::Connector* member = object ? object->Section_FindMember(name) : nullptr;
    return member ? JSN_Node::Node_AsArray(static_cast<const JSN_Node*>(member->Connector_GetChild())) : nullptr;
}

const JSN_Section* ToursSectionAt(const JSN_Array& array, int32_t index)
{
    return JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(array.Array_GetNode(index)));
}

Text ToursString(const JSN_Section& object, const char16_t* name)
{
    const JSN_Section::Connector* member = object.Section_FindMember(name);
    const JSN_Value* value =
        member ? JSN_Node::Node_AsValue(static_cast<const JSN_Node*>(member->Connector_GetChild())) : nullptr;
    const JSN_String* text = value ? value->Value_GetStringPointer() : nullptr;
    return text ? Text(*text) : Text();
}
} // namespace

// ---- spectator mode ----

THT_SpectatorMode::~THT_SpectatorMode()
{
    Thread_Cancel();
    Thread_WaitForEnd();
}

bool THT_SpectatorMode::SpectatorMode_ReadRoom(const Text& body, Room& out)
{
    out = Room();
    ANW_Marshaler_Base::API_Parser parser(body, Text(u"scene_search"), 1);
    if (parser.m_Error) return false;
    const JSN_Array* rooms = ToursArrayOf(parser.m_Msg, u"res");
    const JSN_Section* room = rooms && rooms->Node_GetCount() > 0 ? ToursSectionAt(*rooms, 0) : nullptr;
    if (!room) return false;
    const int64_t id = room->Section_GetInt(u"id", 0, 1);
    if (id == 0 || id != int64_t(int32_t(id))) return false;
    out.id = int32_t(id);
    out.name = ToursString(*room, u"name");
    out.ownerName = ToursString(*room, u"owner_name");
    return true;
}

bool THT_SpectatorMode::SpectatorMode_FindRoom()
{
    if (!m_Presence) return false;
    const Text body(SGA_HasSwitch(u"-favourites") ? u"{\"filter\" : \"bookmarks\", \"random_room\" : 2}"
                                                    : u"{\"filter\" : \"active\", \"random_room\" : 1}");
    THC_NetAPI call(this);
    if (!call.NetAPI_Call(m_Presence, Text(u"scene_search"), body, kApiWait)) return false;
    Room room;
    if (!SpectatorMode_ReadRoom(call.m_ReplyBody, room)) return false;
    m_RoomName = room.name;
    m_RoomOwnerName = room.ownerName;
    if (SGP_PresenceHost* host = SGP_PresenceHost::Role_Get())
        host->PresenceHost_SceneRequestReceived(Text(), room.id);
    return true;
}

int THT_SpectatorMode::Thread_RunCommands()
{
    if (!m_Presence) return 0;
    if (!ToursWaitLoggedIn(*this, *m_Presence)) return 1;
    while (Thread_GetJobState() == JOB_RUNNING)
    {
        Thread_WaitForFlag(nullptr, kSearchPause);
        while (Thread_GetJobState() == JOB_RUNNING && SpectatorMode_FindRoom())
        {
            THC_MainTitleCountDown countdown(this);
            if (m_PostTitle) countdown.m_PostTitle = m_PostTitle;
            Text prefix(m_RoomName);
            prefix += u" by ";
            prefix += m_RoomOwnerName;
            prefix += u" - ";
            countdown.MainTitleCountDown_Run(prefix, m_CountdownLength);
        }
    }
    return 1;
}

// ---- item pictures ----

THT_ItemProcessing::~THT_ItemProcessing()
{
    Thread_Cancel();
    Thread_WaitForEnd();
}

THT_ItemProcessing::Text THT_ItemProcessing::ItemProcessing_GetFileName(const Text& folder, int64_t templateId)
{
    Text name(folder);
    name += u"item";
    name += ANW_Decimal(templateId);
    name += u".png";
    return name;
}

bool THT_ItemProcessing::ItemProcessing_ReadTemplates(const Text& body, std::vector<int64_t>& out)
{
    out.clear();
    ANW_Marshaler_Base::API_Parser parser(body, Text(u"itemtemplatesearch"), 1);
    if (parser.m_Error) return false;
    const JSN_Array* templates = ToursArrayOf(parser.m_Msg, u"templates");
    if (!templates) return false;
    const int32_t count = templates->Node_GetCount();
    out.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const JSN_Section* entry = ToursSectionAt(*templates, i);
        out.push_back(entry ? entry->Section_GetInt(u"id", 0, 1) : 0);
    }
    return true;
}

int THT_ItemProcessing::Thread_RunCommands()
{
    if (!m_Presence) return 0;
    if (!ToursWaitLoggedIn(*this, *m_Presence)) return 0;
    Thread_WaitForFlag(nullptr, kItemStartPause);

    THC_NetAPI call(this);
    if (!call.NetAPI_Call(m_Presence, Text(u"itemtemplatesearch"), Text(u"{\"slot\" : \"chest\"}"), kApiWait))
        return 0;
    std::vector<int64_t> templates;
    if (!ItemProcessing_ReadTemplates(call.m_ReplyBody, templates)) return 0;

    Text folder(m_PictureFolder);
    if (folder.StringMemory_IsEmpty())
        if (OS_Windows* os = OS_GetInstance())
        {
            folder = os->OS_GetDataStorageLocation(1).FileName_GetFullName();
            folder += u"picture\\";
        }
    if (!folder.StringMemory_IsEmpty()) MOS_File::Directory_Create(MOS_FileName(folder));

    for (const int64_t id : templates)
    {
        if (Thread_GetJobState() != JOB_RUNNING) return 0;
        THC_ChangeClothing clothing(this);
        clothing.ChangeClothing_Run(*m_Presence, id, kClothingWait);
        if (Thread_GetJobState() != JOB_RUNNING) return 0;
        if (clothing.m_Result != 1) continue;
        SGP_ScreenShotApplet* applet = SGP_ScreenShotApplets::ScreenShotApplets_First();
        if (!applet) continue;
        // The applet's event comes from the main thread, which waits for the lock this job holds
        // until the wait below: the request may go out before the wait subscribes.
        applet->AutoScreenShot_Request(MOS_FileName(ItemProcessing_GetFileName(folder, id)), 1.0f);
        THC_ScreenShot shot(this);
        shot.ScreenShot_Wait(applet->ScreenShotApplet_GetEvent(), applet->ScreenShotApplet_GetNode(), kPictureWait);
    }
    while (Thread_GetJobState() == JOB_RUNNING) Thread_WaitForFlag(nullptr, kIdleStep);
    return 1;
}
