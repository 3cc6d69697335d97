// The system event record with the real presence data tree, the asset controller on a loopback
// host and the balloon windows in a scene: the 64 types with their texts, captions and pictures,
// the presence look-ups and their lines, server notifications with update offers, icons and
// sounds, and the consumed notification node; and three balloons drawn on the render device.
#include "scene/start_scene_world.h"
#include "windows/media_window_world.h"

#include "support/log_capture.h"
#include "support/scene_host_stand_ins.h"
#include "support/sdl_pointer_event.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "data/dab_value.h"
#include "platform/os_global_events.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_room_list.h"
#include "presence/sgp_roster.h"
#include "render/scene/ren_renderer_winos.h"
#include "scene/sgs_camera.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "net/net_url.h"
#include "platform/os_screen.h"
#include "port/desktop/desktop_messages.h"
#include "window/vis_viewport.h"
#include "windows/notifications/sgs_notification.h"
#include "windows/notifications/sgs_popup_events.h"
#include "windows/notifications/update/sgs_update.h"

#include <algorithm>
#include <string>
#include <vector>

#include <SDL.h>

namespace
{
using PE = SGS_PopupEvents;
using SystemEventRecord = SGS_PopupEvents::SystemEvent;

// The text keys of the manager's data, each with rows that name themselves.
const char16_t* const kSystemEventKeys[] = {u"newchatmessage",
                                            u"pairanimationrequest",
                                            u"pairanimationaccepted",
                                            u"pairanimationrejected",
                                            u"pairanimationcanceled",
                                            u"buddypresencechanged",
                                            u"numofonlinebuddys",
                                            u"invitationsent",
                                            u"invitationreceived",
                                            u"numofinvitationsreceived",
                                            u"invitationaccepted",
                                            u"invitationrejected",
                                            u"roominvitationreceived",
                                            u"roominvitationsent",
                                            u"notification",
                                            u"objectreceive",
                                            u"notenoughcash",
                                            u"purchasesuccess",
                                            u"salesuccess",
                                            u"fileupload",
                                            u"fileformatillegal",
                                            u"streamdownloaderror",
                                            u"streamfileerror",
                                            u"streamformaterror",
                                            u"roomlocked",
                                            u"roomfull",
                                            u"officialroomfull",
                                            u"roombanned",
                                            u"roomerror",
                                            u"roomentrancefeeerror",
                                            u"filesizeexceeded",
                                            u"randomchatrequestsent",
                                            u"randomchatrequestfailed",
                                            u"randomchatrequestreceived",
                                            u"permissionerror",
                                            u"quizinprogress",
                                            u"songlimitreached",
                                            u"stationtimeout",
                                            u"answerlimitreached",
                                            u"roomidlekick",
                                            u"filesavesuccess",
                                            u"filesaveerror",
                                            u"givesuccess",
                                            u"givefailure",
                                            u"giveforbidden",
                                            u"wishlistitemaddsuccess",
                                            u"wishlistitemaddfailure",
                                            u"wishlistitemlistfull",
                                            u"wishlistitemexisting",
                                            u"ugtitemfileformaterror",
                                            u"ugtitemuploadstart",
                                            u"ugtitemuploadfailure",
                                            u"ugtitemcanbeprinted"};

// The sounds asked for, in order.
class SystemEventSounds : public RTTI_Node
{
public:
    // Keeps only the name, in the order of asking; the tests compare the whole list, so an extra
    // sound fails too.
    void On(const EVS_RecordT<MOS_StringT<24, 1>>& r) { m_Names.push_back(Narrow(r.Arg<0>())); }
    std::vector<std::string> m_Names;
    EVS_HandlerTemplate<SystemEventSounds> m_Handler;
};

// What a record handed to its balloon: text, caption, the picture asked for with its flags.
struct SystemEventShown
{
    bool prepared = false;
    // True only when a picture was asked for. Every record with a manager has a window, even one
    // that failed, so the mere presence of a window says nothing.
    bool balloon = false;
    std::string text, caption, picture;
    uint32_t flags = 0;
};

// The record and the balloon log their warnings; the version comparison the record calls keeps
// the switch its own tests read, whichever program part reads it first.
class SystemEventLogSwitches : public ::testing::Environment
{
public:
    SystemEventLogSwitches()
    {
        TestLogSwitches::Add({"-SGS_PopupEvents::SystemEvent", "-SGS_Notification"});
        // The switch is added here as well, with the same value as in that class's own tests, so
        // it makes no difference which of them adds it first.
        TestLogSwitches::Add({"-SGS_Update"}, "i,w,e");
    }
    // Runs once before the first test. The switches have to be installed before the three classes
    // read theirs, or the classes would keep what they read earlier and the expected warnings
    // would be missing.
    void SetUp() override
    {
        TestLogSwitches::Install();
        SystemEventRecord::GetStaticClass()->Class_ReadLogSwitch();
        SGS_Notification::GetStaticClass()->Class_ReadLogSwitch();
        SGS_Update::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// The initializer registers the environment before main runs the tests. The test framework takes
// over the object and deletes it; the variable exists only to make the call happen.
[[maybe_unused]] ::testing::Environment* const g_SystemEventLogSwitches =
    ::testing::AddGlobalTestEnvironment(new SystemEventLogSwitches);

// Raise builds a record, whose constructor does all the work: it looks up the data, composes text
// and caption and asks its balloon for a picture. Shown then reads the result from the balloon,
// and Lines reads the warnings left on the way. No test of this fixture has to wait for a picture,
// since the request alone is compared.
class PopupEventsSystemEventTest : public MediaWindowWorld
{
protected:
    PopupEventsSystemEventTest() : MediaWindowWorld(true) {}
    void SetUp() override
    {
        MediaWindowWorld::SetUp();
        if (HasFatalFailure()) return;
        // Kept apart from SetUp because the fixture with the real window makes a scene of its own
        // first and starts the manager there.
        StartManager();
    }
    // The manager in the test's scene, with the test's text rows, sounds recorded and a running
    // version of 1.2.3.4.
    void StartManager()
    {
        m_Manager = m_Scene->CreateMember<SGS_PopupEvents>(u"0", nullptr, 0);
        ASSERT_NE(m_Manager, nullptr);
        // The rows name themselves, so a result tells both which row was taken and which places
        // were filled. "r1 2 %2" is row 1 with "2" in the first place and the second place left as
        // it was.
        for (const char16_t* key : kSystemEventKeys)
        {
            // The template's own rows give way to the test's.
            DAB_Node* found = m_Manager->Node_GetChild(MOS_StringTemp(key), 0);
            auto* rows = RTTI_IsKindOf(found, DAB_String::GetStaticClass())
                             ? static_cast<DAB_String*>(found)
                             : static_cast<DAB_String*>(Factory()->Node_Create(u"dab_string", key, 0));
            const bool made = rows != found;
            // Seven rows, 0 to 6, cover the highest row the tests expect, the purchase caption
            // "r6".
            rows->Value_SetCount(7);
            for (int32_t n = 0; n < 7; ++n)
            {
                const std::string row = "r" + std::to_string(n) + " %1 %2";
                rows->String_SetValue(MOS_StringTemp(W(row)), n);
            }
            // Only a new node is attached; a node that was found is already a child of the
            // manager.
            if (made) m_Manager->Node_ChildAttach(rows);
        }
        // The event belongs to a global object that is not part of the test's scene, which is why
        // TearDown disconnects the handler by hand.
        EVS_Connect(OS_GlobalEvents::GetInstance()->RequestSound, OS_GlobalEvents::GetInstance(), &m_Sounds,
                    m_Sounds.m_Handler, &SystemEventSounds::On);
        // Update offers are compared with this version instead of that of the running program. The
        // source is static and would stay for later tests, so TearDown sets it back to nullptr.
        SGS_Update::Update_SetVersionSource(
            [](std::array<uint16_t, 4>& fields)
            {
                fields = {1, 2, 3, 4};
                return true;
            });
        m_Log.m_Lines.clear();
    }
    void TearDown() override
    {
        SGS_Update::Update_SetVersionSource(nullptr);
        m_Sounds.m_Handler.Handler_DisconnectAll();
        // The records go while the manager still lives, because their balloon windows are its
        // members and deleting a record removes its window. The manager is null if SetUp ended
        // early.
        if (m_Manager) m_Manager->m_SystemEvents.clear();
        MediaWindowWorld::TearDown();
    }

    // Takes plain numbers, so that a test can also pass types outside the enumeration. The
    // manager's list owns the record. The pointer returned stays valid when the list grows, as the
    // list holds pointers, and ends when the record is erased.
    SystemEventRecord* Raise(int32_t type, int32_t id, const std::string& data, int32_t count = 1,
                             const std::string& name = "")
    {
        m_Manager->m_SystemEvents.push_back(std::make_unique<SystemEventRecord>(
            m_Manager, PE::SYSTEM_EVENT_TYPE(type), id, PE::Text(W(data)), count, PE::Text(W(name))));
        return m_Manager->m_SystemEvents.back().get();
    }
    // A copy of the values for one comparison. Without a balloon the texts stay empty and the
    // flags zero, so only "prepared" can then be true.
    static SystemEventShown Shown(const SystemEventRecord* record)
    {
        SystemEventShown shown;
        shown.prepared = (record->flags & SystemEventRecord::FLAG_PREPARED) != 0;
        if (const SGS_Notification* balloon = record->balloon.Get())
        {
            shown.text = Narrow(balloon->Notification_GetText());
            shown.caption = Narrow(balloon->Notification_GetCaption());
            shown.picture = Narrow(balloon->Notification_GetRequestedName());
            shown.flags = balloon->Notification_GetRequestedFlags();
            shown.balloon = !shown.picture.empty();
        }
        return shown;
    }
    static std::string Pack(const std::string& name)
    {
        return "gui/default/systemeventballoon/" + name + ".tga";
    }
    // The record's WARN lines, from the method text on.
    std::vector<std::string> Lines()
    {
        // Each call returns the lines since the last one. What stands before the method's name is
        // cut off, as are the line ends, so the lines compare equal to what Line builds.
        std::vector<std::string> out;
        for (std::string line : m_Log.m_Lines)
        {
            const size_t at = line.find("SGS_PopupEvents::SystemEvent::SystemEvent()");
            if (at == std::string::npos) continue;
            line = line.substr(at);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            out.push_back(line);
        }
        // The whole log is emptied, including lines of other classes that were passed over above.
        m_Log.m_Lines.clear();
        return out;
    }
    static std::string Line(const std::string& message)
    {
        return "SGS_PopupEvents::SystemEvent::SystemEvent() - " + message;
    }
    // A server notification through the presence client; its node's number.
    int32_t Notify(const char* kind, const std::string& text, const std::string& url, const std::string& icon,
                   int32_t type = 0, int32_t sender = 9, const std::string& user = "bob",
                   const std::string& image = "", int32_t serverId = 0)
    {
        // The notice takes the way of a server message through the presence client, which stores
        // it as a node. A record of type SE_NOTIFICATION is then raised with that node's number,
        // not with the server's id.
        ANW_Notification n;
        n.hide = PE::Text(u"normal");
        n.user = PE::Text(W(user));
        n.id = serverId;
        n.text = PE::Text(W(text));
        n.url = PE::Text(W(url));
        n.image = PE::Text(W(image));
        n.icon = PE::Text(W(icon));
        n.type = type;
        n.sender = sender;
        m_Presence->OnEventNotification(PE::Text(W(kind)), n);
        DAB_Node* list = m_Presence->Node_FindNode(MOS_StringTemp(u"notifications"));
        EXPECT_NE(list, nullptr);
        // Without a stored node the result is -1, after the failed check if the whole list is
        // missing.
        if (!list || list->Node_GetNumOfChildren() == 0) return -1;
        // The newest notice is taken to be the last child, so the number has to be read before
        // another notice is sent.
        auto* node = static_cast<SGP_Notification*>(list->Node_GetChildAt(list->Node_GetNumOfChildren() - 1));
        return node->m_Number;
    }
    // Looks the node up afresh by its path, for example "notifications.3". A null result means
    // that the notice has been consumed, which is what the deletion test waits for.
    SGP_Notification* NotificationNode(int32_t number)
    {
        const std::string path = "notifications." + std::to_string(number);
        DAB_Node* node = m_Presence->Node_FindNode(MOS_StringTemp(W(path)));
        return RTTI_IsKindOf(node, SGP_Notification::GetStaticClass()) ? static_cast<SGP_Notification*>(node)
                                                                       : nullptr;
    }
    // The buddy's display name is "Carl C", and that is the name the texts must show, not the
    // "carl" given first. The presence state is set after the adding, as it needs the roster
    // entry.
    void AddBuddy(int32_t id, const std::string& imageURL, int32_t state)
    {
        SGP_Roster* roster = m_Presence->Presence_GetRoster();
        ASSERT_NE(roster, nullptr);
        roster->Roster_AddMutualBuddy(id, PE::Text(u"carl"), PE::Text(W(imageURL)), PE::Text(u"Carl C"));
        int32_t old = 0;
        roster->Roster_SetBuddyPresence(id, state, old);
    }
    std::string ThumbURL(int32_t kind, const char16_t* name)
    {
        // The expected address is asked from the asset controller itself, so the tests check which
        // asset is chosen and do not repeat the form of a thumbnail's address.
        return Narrow(SGA_GetAssetServices().assetController->AssetController_MakeThumbURL(
            kind, PE::Text(name), false));
    }

    SGS_PopupEvents* m_Manager = nullptr;
    SystemEventSounds m_Sounds;
};

TEST_F(PopupEventsSystemEventTest, TheRecordsClassCountsItsInstancesAndNeedsAManagerInAScene)
{
    RTTI_Class* record = SystemEventRecord::GetStaticClass();
    EXPECT_EQ(Narrow(PE::Text(record->Class_GetName())), "SGS_PopupEvents::SystemEvent");
    EXPECT_EQ(record->Class_GetParent(), RTTI_Node::GetStaticClass());
    EXPECT_EQ(SGS_Notification::GetStaticClass()->Class_GetParent(), SGS_Menu::GetStaticClass());
    EXPECT_EQ(SGS_PopupEvents::GetStaticClass()->Class_GetParent(), SGS_Logic::GetStaticClass());
    // The count may not be zero at this point, so the checks compare with it: one more while the
    // record lives, the same again after the block.
    const int32_t before = record->Class_GetInstanceCount(0);
    {
        // Without a manager: the fields only, no balloon.
        SystemEventRecord alone(nullptr, PE::SE_ROOMFULL, 3, PE::Text(u"Lobby"), 1, PE::Text(u"x"));
        EXPECT_EQ(record->Class_GetInstanceCount(0), before + 1);
        EXPECT_EQ(alone.balloon.Get(), nullptr);
        EXPECT_EQ(alone.flags, 0u);
        EXPECT_EQ(alone.id, 3);
        EXPECT_EQ(Narrow(alone.data), "Lobby");
        EXPECT_EQ(Narrow(alone.name), "x");
    }
    EXPECT_EQ(record->Class_GetInstanceCount(0), before);

    // Moves the scene's clock on first, so that the creation time is compared with a time after
    // the scene's start.
    StepScene(2.0f);
    SystemEventRecord* first = Raise(PE::SE_ROOMFULL, 0, "Lobby");
    SystemEventRecord* second = Raise(PE::SE_ROOMFULL, 0, "Lobby");
    ASSERT_NE(first->balloon.Get(), nullptr);
    ASSERT_NE(second->balloon.Get(), nullptr);
    EXPECT_FLOAT_EQ(first->creationTime, m_Scene->Scene_GetTime());
    // Balloon windows are members of the manager named by one running count.
    EXPECT_EQ(first->balloon.Get()->Node_GetParent(), m_Manager);
    const std::string firstKey = Narrow(PE::Text(first->balloon.Get()->Node_GetName()));
    const std::string secondKey = Narrow(PE::Text(second->balloon.Get()->Node_GetName()));
    ASSERT_EQ(firstKey.rfind("notification-", 0), 0u);
    ASSERT_EQ(secondKey.rfind("notification-", 0), 0u);
    // "notification-" has 13 characters, and the number follows. Only the step of one between two
    // records is checked, since the count runs on and may start anywhere.
    const int32_t a = std::stoi(firstKey.substr(13));
    const int32_t b = std::stoi(secondKey.substr(13));
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(first->popupEvents.Get(), m_Manager);
    EXPECT_EQ(first->balloon.Get()->Menu_GetLayer(), 30);
    EXPECT_EQ(first->balloon.Get()->Menu_ClosesWhenHidden(), 1);
    EXPECT_EQ(first->balloon.Get()->Menu_GetKeepVisibleWidth(), 0);
    EXPECT_EQ(first->balloon.Get()->Menu_GetKeepVisibleHeight(), 0);
    EXPECT_EQ(first->balloon.Get()->Menu_IsPopup(), 1);
    EXPECT_EQ(first->balloon.Get()->Menu_HasNoWindow(), 0);
    // Deleting the record removes its window.
    m_Manager->m_SystemEvents.erase(m_Manager->m_SystemEvents.begin());
    // The window is looked for after a frame, which gives the scene the chance to carry out the
    // removal.
    Frame();
    EXPECT_EQ(m_Scene->FindMember<SGS_Notification>(MOS_StringTemp(W(std::to_string(a))), m_Manager),
              nullptr);
}

// Types that read no presence data: (type, id, data) -> text, caption, picture.
TEST_F(PopupEventsSystemEventTest, PlainTypesComposeTheirRowsAndPictures)
{
    // In the expected texts a place that is still "%1" or "%2" was not filled. "r0 Den %2" has the
    // data in it, while "r0 %1 %2" shows that the type ignores its data.
    struct Case
    {
        // For a few types the id selects the row. A sale takes rows 1, 2, 3 for ids 0, 1, 2, a
        // gift takes rows 1, 0, 2, and a station timeout takes row 0 for id 5 but row 2 for id 0.
        int32_t type, id;
        // The file types show the name without its folders: "logs\tarvo-log-1.txt" becomes
        // "tarvo-log-1.txt". The generic type shows its data as the whole text, with "%1" left
        // alone and no caption.
        const char* data;
        const char* text;
        const char* caption;
        const char* picture;
    } cases[] = {
        {PE::SE_NUMOFONLINEBUDDYS, 0, "1", "r0 %1 %2", "r2 %1 %2", "status-online"},
        {PE::SE_NUMOFONLINEBUDDYS, 0, "2", "r1 2 %2", "r2 %1 %2", "status-online"},
        {PE::SE_NUMOFINVITATIONSRECEIVED, 0, "D", "r0 D %2", "r1 %1 %2", "invitation-received"},
        {PE::SE_ROOMINVITATIONSENT, 0, "D", "r0 D %2", "r1 %1 %2", "generic-info"},
        {PE::SE_NOTENOUGHCASH, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_SALESUCCESS, 0, "D", "r1 %1 %2", "r4 %1 %2", "shop-sell"},
        {PE::SE_SALESUCCESS, 1, "D", "r2 %1 %2", "r4 %1 %2", "shop-sell"},
        {PE::SE_SALESUCCESS, 2, "D", "r3 %1 %2", "r4 %1 %2", "shop-sell"},
        {PE::SE_FILEUPLOAD_START, 0, "D", "r0 %1 %2", "r3 %1 %2", "generic-info"},
        {PE::SE_FILEUPLOAD_SUCCESS, 0, "D", "r1 %1 %2", "r3 %1 %2", "generic-ok"},
        {PE::SE_FILEUPLOAD_FAILURE, 0, "D", "r2 %1 %2", "r3 %1 %2", "generic-error"},
        {PE::SE_FILEFORMATILLEGAL, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_STREAMDOWNLOADERROR, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_STREAMFILEERROR, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_STREAMFORMATERROR, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_ROOMLOCKED, 0, "Den", "r0 Den %2", "r1 %1 %2", "room-locked"},
        {PE::SE_ROOMFULL, 0, "Den", "r0 Den %2", "r1 %1 %2", "room-full"},
        {PE::SE_OFFICIALROOMFULL, 0, "Den", "r0 Den %2", "r1 %1 %2", "room-full"},
        {PE::SE_ROOMBANNED, 0, "Den", "r0 Den %2", "r1 %1 %2", "generic-info"},
        {PE::SE_ROOMERROR, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_ROOMENTRANCEFEEERROR, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_FILESIZEEXCEEDED, 0, "5 MB", "r0 5 MB %2", "r1 %1 %2", "generic-error"},
        {PE::SE_RANDOMCHATREQUESTSENT, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-info"},
        {PE::SE_RANDOMCHATREQUESTFAILED, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_RANDOMCHATREQUESTRECEIVED, 0, "D", "r0 %1 %2", "r1 %1 %2", "rchat-received"},
        {PE::SE_PERMISSIONERROR_BAN, 0, "D", "r0 %1 %2", "r4 %1 %2", "generic-error"},
        {PE::SE_PERMISSIONERROR_PICK, 0, "D", "r1 %1 %2", "r4 %1 %2", "generic-error"},
        {PE::SE_PERMISSIONERROR_MODIFY, 0, "D", "r2 %1 %2", "r4 %1 %2", "generic-error"},
        {PE::SE_PERMISSIONERROR_LEVEL, 0, "D", "r3 %1 %2", "r4 %1 %2", "generic-error"},
        {PE::SE_PERMISSIONERROR_ITEMACCESS, 0, "D", "r5 %1 %2", "r4 %1 %2", "generic-error"},
        {PE::SE_QUIZINPROGRESS, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_SONGLIMITREACHED, 0, "D", "r0 %1 %2", "r2 %1 %2", "generic-error"},
        {PE::SE_SONGLIMITREACHED_ROW1, 0, "D", "r1 %1 %2", "r2 %1 %2", "generic-error"},
        {PE::SE_STATIONTIMEOUT, 5, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_STATIONTIMEOUT, 0, "D", "r2 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_ANSWERLIMITREACHED, 0, "D", "r0 %1 %2", "r2 %1 %2", "generic-error"},
        {PE::SE_ANSWERLIMITREACHED_ROW1, 0, "D", "r1 %1 %2", "r2 %1 %2", "generic-error"},
        {PE::SE_ROOMIDLEKICK, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-info"},
        {PE::SE_FILESAVESUCCESS, 0, "logs\\tarvo-log-1.txt", "r0 tarvo-log-1.txt %2", "r1 %1 %2",
         "file-success"},
        {PE::SE_FILESAVEERROR, 0, "a.txt", "r0 a.txt %2", "r1 %1 %2", "file-error"},
        {PE::SE_GIVESUCCESS, 0, "D", "r1 %1 %2", "r2 %1 %2", "object-give"},
        {PE::SE_GIVESUCCESS, 1, "D", "r0 %1 %2", "r2 %1 %2", "object-give"},
        {PE::SE_GIVESUCCESS, 2, "D", "r2 %1 %2", "r2 %1 %2", "object-give"},
        {PE::SE_GIVEFAILURE, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_GIVEFORBIDDEN, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_WISHLISTITEMADDSUCCESS, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-info"},
        {PE::SE_WISHLISTITEMADDFAILURE, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_WISHLISTITEMLISTFULL, 0, "D", "r0 %1 %2", "r2 %1 %2", "generic-error"},
        {PE::SE_WISHLISTITEMLISTFULL_ROW1, 0, "D", "r1 %1 %2", "r2 %1 %2", "generic-error"},
        {PE::SE_WISHLISTITEMEXISTING, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_UGTITEMFILEFORMATERROR, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_UGTITEMUPLOADSTART, 0, "D", "r0 %1 %2", "r1 %1 %2", "ugc-noti-icon"},
        {PE::SE_UGTITEMUPLOADFAILURE, 0, "D", "r0 %1 %2", "r1 %1 %2", "generic-error"},
        {PE::SE_UGTITEMCANBEPRINTED, 0, "Cup", "r0 Cup %2", "r1 %1 %2", "generic-info"},
        {PE::SE_GENERIC, 0, "say \"%1\"", "say \"%1\"", "", "generic-info"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " id " + std::to_string(c.id) + " " + c.data);
        const SystemEventShown shown = Shown(Raise(c.type, c.id, c.data));
        EXPECT_TRUE(shown.prepared);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.caption, c.caption);
        EXPECT_EQ(shown.picture, Pack(c.picture));
        // All of these pictures come from the pack, so each request carries the local file flag.
        EXPECT_EQ(shown.flags, uint32_t(SGA_Asset::REQUEST_LOCAL_FILE));
    }
    EXPECT_TRUE(Lines().empty());
}

TEST_F(PopupEventsSystemEventTest, IllegalTypesAndTemplateTypesShowNothingAndSaySo)
{
    struct Case
    {
        // The types run from 0 to 63, so 64 and -1 lie just outside. For the sale and the gift the
        // id is a template type from 0 to 2, and 3 and -1 lie outside that.
        int32_t type, id;
        const char* line;
    } cases[] = {
        {64, 0, "illegal event type"},
        {-1, 0, "illegal event type"},
        {PE::SE_SALESUCCESS, 3, "illegal template type"},
        {PE::SE_GIVESUCCESS, 3, "illegal template type"},
        {PE::SE_GIVESUCCESS, -1, "illegal template type"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " id " + std::to_string(c.id));
        SystemEventRecord* record = Raise(c.type, c.id, "D");
        // The window is made, never started.
        EXPECT_NE(record->balloon.Get(), nullptr);
        const SystemEventShown shown = Shown(record);
        // The failure shows in two ways: the flag stays unset and no picture is asked for. The one
        // warning tells which of the two checks refused the record.
        EXPECT_FALSE(shown.prepared);
        EXPECT_FALSE(shown.balloon);
        EXPECT_EQ(Lines(), std::vector<std::string>{Line(c.line)});
    }
}

TEST_F(PopupEventsSystemEventTest, PairAnimationsReadTheirJsonData)
{
    struct Case
    {
        int32_t type;
        const char* data;
        const char* text;
        const char* caption;
    } cases[] = {
        {PE::SE_PAIRANIMATIONREQUEST, "{\"name\":\"hug\"}", "r0 hug %2", "r1 %1 %2"},
        {PE::SE_PAIRANIMATIONREQUEST, "{}", "r0  %2", "r1 %1 %2"},
        {PE::SE_PAIRANIMATIONACCEPTED, "{\"name\":\"hug\"}", "r0 hug %2", "r1 %1 %2"},
        {PE::SE_PAIRANIMATIONACCEPTED, "{}", "r0 ??? %2", "r1 %1 %2"},
        {PE::SE_PAIRANIMATIONREJECTED, "{\"name\":\"\"}", "r0 ??? %2", "r1 %1 %2"},
        {PE::SE_PAIRANIMATIONCANCELED, "{\"name\":\"hug\",\"reason\":\"timeout\"}", "r0 hug %2", "r2 %1 %2"},
        {PE::SE_PAIRANIMATIONCANCELED, "{\"name\":\"hug\",\"reason\":\"declined\"}", "r1 hug %2", "r2 %1 %2"},
        {PE::SE_PAIRANIMATIONCANCELED, "{}", "r1 ??? %2", "r2 %1 %2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.data);
        const SystemEventShown shown = Shown(Raise(c.type, 0, c.data));
        EXPECT_TRUE(shown.prepared);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.caption, c.caption);
        EXPECT_EQ(shown.picture, Pack("pairanim-noti-icon"));
    }
    // Data that is not JSON: no balloon and no line.
    for (int32_t type = PE::SE_PAIRANIMATIONREQUEST; type <= PE::SE_PAIRANIMATIONCANCELED; ++type)
    {
        // The bare word is not JSON, so the record stops early. Unlike a missing data node, this
        // leaves no warning, which the check after the loop confirms.
        const SystemEventShown shown = Shown(Raise(type, 0, "hug"));
        EXPECT_FALSE(shown.prepared);
        EXPECT_FALSE(shown.balloon);
    }
    EXPECT_TRUE(Lines().empty());
}

TEST_F(PopupEventsSystemEventTest, BuddyTypesShowTheGivenNameOrTheBuddysDisplayName)
{
    // User 12 is a buddy and online, user 99 is not a buddy. Together with an empty or a given
    // name they cover the ways to find a name to show.
    AddBuddy(12, "", 1);
    struct Case
    {
        // A count above one matters for chat messages: two messages take row 1, with the count in
        // the first place and the name in the second, "r1 2 bob".
        int32_t type, id, count;
        // A given name is used as it stands, even for a user who is no buddy. Only an empty one
        // leads to the look-up in the roster.
        const char* name;
        const char* text;
        const char* caption;
        const char* picture;
    } cases[] = {
        {PE::SE_NEWCHATMESSAGE, 99, 1, "bob", "r0 bob %2", "r2 %1 %2", "chat-request"},
        {PE::SE_NEWCHATMESSAGE, 99, 2, "bob", "r1 2 bob", "r2 %1 %2", "chat-request"},
        {PE::SE_NEWCHATMESSAGE, 12, 1, "", "r0 Carl C %2", "r2 %1 %2", "chat-request"},
        {PE::SE_INVITATIONSENT, 99, 1, "bob", "r0 bob %2", "r1 %1 %2", "generic-info"},
        {PE::SE_INVITATIONRECEIVED, 12, 1, "", "r0 Carl C %2", "r1 %1 %2", "invitation-received"},
        {PE::SE_INVITATIONACCEPTED, 99, 1, "bob", "r0 bob %2", "r1 %1 %2", "invitation-accepted"},
        {PE::SE_INVITATIONREJECTED, 12, 1, "", "r0 Carl C %2", "r1 %1 %2", "invitation-rejected"},
        {PE::SE_BUDDYPRESENCECHANGED, 12, 1, "", "r0 Carl C %2", "r2 %1 %2", "status-online"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.name);
        SystemEventRecord* record = Raise(c.type, c.id, "", c.count, c.name);
        const SystemEventShown shown = Shown(record);
        EXPECT_TRUE(shown.prepared);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.caption, c.caption);
        EXPECT_EQ(shown.picture, Pack(c.picture));
        // The name found in the roster goes into the text but not back into the record, whose own
        // name stays empty.
        EXPECT_EQ(Narrow(record->name), c.name);
    }
    EXPECT_TRUE(Lines().empty());

    // An empty name for a user who is not a buddy.
    for (int32_t type : {PE::SE_NEWCHATMESSAGE, PE::SE_BUDDYPRESENCECHANGED, PE::SE_INVITATIONSENT,
                         PE::SE_INVITATIONRECEIVED, PE::SE_INVITATIONACCEPTED, PE::SE_INVITATIONREJECTED})
    {
        SCOPED_TRACE(type);
        const SystemEventShown shown = Shown(Raise(type, 99, ""));
        EXPECT_FALSE(shown.prepared);
        EXPECT_FALSE(shown.balloon);
        // Each failed look-up leaves exactly one line, and Lines empties the log, so the types of
        // this loop do not mix.
        EXPECT_EQ(Lines(), std::vector<std::string>{Line("buddy data not found")});
    }
    // A presence change with a name but no buddy: prepared, yet nothing to show.
    const SystemEventShown unknown = Shown(Raise(PE::SE_BUDDYPRESENCECHANGED, 99, "", 1, "zed"));
    // The given name is enough to prepare the record, but the picture depends on the buddy's
    // state, which cannot be found. No picture is asked for and no warning is written.
    EXPECT_TRUE(unknown.prepared);
    EXPECT_FALSE(unknown.balloon);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(PopupEventsSystemEventTest, BuddyPresenceShowsTheBuddysLargeThumbnailOrTheStatePicture)
{
    // The buddy's image address is turned into that of the large version, carl.jpg into
    // carl_large.jpg. Being a web address, it is asked for without the local file flag.
    const std::string picture = m_Server.url("/pics/carl.jpg");
    AddBuddy(12, picture, 1);
    SystemEventShown shown = Shown(Raise(PE::SE_BUDDYPRESENCECHANGED, 12, ""));
    EXPECT_EQ(shown.text, "r0 Carl C %2");
    EXPECT_EQ(shown.picture, m_Server.url("/pics/carl_large.jpg"));
    EXPECT_EQ(shown.flags, 0u);

    int32_t old = 0;
    // Offline now, the same buddy gets row 1 and the state picture of the pack, although his image
    // address is still in the roster.
    m_Presence->Presence_GetRoster()->Roster_SetBuddyPresence(12, 0, old);
    shown = Shown(Raise(PE::SE_BUDDYPRESENCECHANGED, 12, ""));
    EXPECT_EQ(shown.text, "r1 Carl C %2");
    EXPECT_EQ(shown.caption, "r2 %1 %2");
    EXPECT_EQ(shown.picture, Pack("status-offline"));
}

TEST_F(PopupEventsSystemEventTest, PurchasesAndInvitationsLookUpTheirPresenceNodes)
{
    // These three lists hold what was bought. The records get only an id and read the name and the
    // picture from here, so each case below rests on an entry made first.
    SGP_AnimationList* animations = m_Presence->Presence_GetAnimationList();
    SGP_Inventory* inventory = m_Presence->Presence_GetInventory();
    SGP_RoomList* rooms = m_Presence->Presence_GetRoomList();
    ASSERT_TRUE(animations && inventory && rooms);
    animations->AnimationList_UpdateAnimation(40, 400, PE::Text(u"dance-1"), PE::Text(u"Dance"), 0, 0);
    // The asset's name begins with "pair-pose", and the text comes from row 5. The dance before it
    // takes row 1.
    animations->AnimationList_UpdateAnimation(41, 401, PE::Text(u"pair-pose-kiss"), PE::Text(u"Kiss"), 0, 0);
    const PE::Text none;
    auto item = [&](int32_t id, const char16_t* kind, const char16_t* asset, const char16_t* image)
    {
        // The template's id is ten times the item's, so item 50 belongs to template 500. Item 53
        // is given the same template further down and takes its name from item 50.
        inventory->Inventory_UpdateItem(id, id * 10, PE::Text(kind), PE::Text(asset), PE::Text(u"Shirt"),
                                        none, 7, 0, 0, none, none, 0, 0, 0, 0, 0, 0, none, PE::Text(image));
    };
    // The three items differ in how their thumbnail is found. An image name goes before the asset
    // name, so 50 shows shirt-2; without one the asset is used, shirt-3 for 51; and a smiley asks
    // for a thumbnail of its own kind.
    item(50, u"wear", u"shirt-1", u"shirt-2");
    item(51, u"wear", u"shirt-3", u"");
    item(52, u"smiley", u"grin-1", u"");
    // Lines that carried no template name: the names come from another item of the template or from the
    // templates the server described.
    inventory->Inventory_UpdateItem(53, 500, PE::Text(u"wear"), PE::Text(u"shirt-1"), none, none, 7, 0, 0, none,
                                    none, 0, 0, 0, 0, 0, 0, none, none);
    // No other item shares template 540, so the name "Cap" can come only from the description sent
    // below. Animation 42 with template 420 is the same case for animations.
    inventory->Inventory_UpdateItem(54, 540, PE::Text(u"wear"), PE::Text(u"cap-1"), none, none, 7, 0, 0, none,
                                    none, 0, 0, 0, 0, 0, 0, none, none);
    animations->AnimationList_UpdateAnimation(42, 420, PE::Text(u"jig-1"), none, 0, 0);
    auto described = [&](ANW_Connection_Presence::TEMPLATE_TYPE type, int32_t id, const char16_t* kind,
                         const char16_t* name)
    {
        // The braces set the remaining fields to zero, so the description carries just the id, the
        // kind and the name.
        ANW_Connection_Presence::ObjectTemplate t{};
        t.id = id;
        t.type = PE::Text(kind);
        t.name = PE::Text(name);
        m_Presence->OnEventObjectTemplate(type, t);
    };
    described(ANW_Connection_Presence::TEMPLATE_ITEM, 540, u"wear", u"Cap");
    described(ANW_Connection_Presence::TEMPLATE_ANIMATION, 420, u"anim", u"Jig");
    // The room serves two cases: it is the room bought, and the room that the invitation below
    // leads to.
    rooms->RoomList_UpdateRoom(60, 600, 7, none, PE::Text(u"Loft"), none, none, none, 0, 0, none, 0, 0, 0, 0,
                               0, 0, 0, none);
    PE::Text fname(u"bob"), tname(u"ann");
    // From user 9 to user 7, for room 60. The invitation arrives as a server message, and its
    // record is raised with the number of the node it leaves behind.
    ANW_Connection_Presence::RoomInvitation invitation{9, 7, 60, PE::Text(u"Loft"), none, none, fname, tname};
    m_Presence->OnEventRoomInvitation(invitation);
    DAB_Node* invitations = m_Presence->Node_FindNode(MOS_StringTemp(u"invitations"));
    ASSERT_TRUE(invitations && invitations->Node_GetNumOfChildren() > 0);
    const int32_t invitationNumber =
        static_cast<SGP_Invitation*>(invitations->Node_GetChildAt(invitations->Node_GetNumOfChildren() - 1))
            ->m_Number;

    struct Case
    {
        int32_t type, id;
        // Of the record's data "Den" only the invitation shows anything: it fills the first place,
        // and the room's name fills the second. The purchases put the name from their list into
        // the first place.
        const char* text;
        const char* caption;
        std::string picture;
        uint32_t flags;
    } cases[] = {
        {PE::SE_PURCHASESUCCESS_ANIM, 40, "r1 Dance %2", "r6 %1 %2",
         ThumbURL(SGA_Asset::KIND_ANIMATION, u"dance-1"), 0},
        {PE::SE_PURCHASESUCCESS_ANIM, 41, "r5 Kiss %2", "r6 %1 %2",
         ThumbURL(SGA_Asset::KIND_ANIMATION, u"pair-pose-kiss"), 0},
        {PE::SE_PURCHASESUCCESS_ITEM, 50, "r2 Shirt %2", "r6 %1 %2",
         ThumbURL(SGA_Asset::KIND_VISUAL, u"shirt-2"), 0},
        {PE::SE_PURCHASESUCCESS_ITEM, 51, "r2 Shirt %2", "r6 %1 %2",
         ThumbURL(SGA_Asset::KIND_VISUAL, u"shirt-3"), 0},
        {PE::SE_PURCHASESUCCESS_ITEM, 52, "r2 Shirt %2", "r6 %1 %2",
         ThumbURL(SGA_Asset::KIND_SMILEY, u"grin-1"), 0},
        {PE::SE_PURCHASESUCCESS_ITEM, 53, "r2 Shirt %2", "r6 %1 %2",
         ThumbURL(SGA_Asset::KIND_VISUAL, u"shirt-1"), 0},
        {PE::SE_PURCHASESUCCESS_ITEM, 54, "r2 Cap %2", "r6 %1 %2", ThumbURL(SGA_Asset::KIND_VISUAL, u"cap-1"), 0},
        {PE::SE_PURCHASESUCCESS_ANIM, 42, "r1 Jig %2", "r6 %1 %2", ThumbURL(SGA_Asset::KIND_ANIMATION, u"jig-1"),
         0},
        {PE::SE_PURCHASESUCCESS_ROOM, 60, "r3 Loft %2", "r6 %1 %2", Pack("shop-buy"),
         SGA_Asset::REQUEST_LOCAL_FILE},
        {PE::SE_ROOMINVITATIONRECEIVED, invitationNumber, "r0 Den Loft", "r1 %1 %2", Pack("room-invite"),
         SGA_Asset::REQUEST_LOCAL_FILE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " id " + std::to_string(c.id));
        // An empty expected address would equal a request that was never made, so it is ruled out
        // before the record is raised.
        ASSERT_FALSE(c.picture.empty());
        const SystemEventShown shown = Shown(Raise(c.type, c.id, "Den"));
        EXPECT_TRUE(shown.prepared);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.caption, c.caption);
        EXPECT_EQ(shown.picture, c.picture);
        EXPECT_EQ(shown.flags, c.flags);
    }
    EXPECT_TRUE(Lines().empty());

    struct Missing
    {
        int32_t type;
        const char* line;
    } missing[] = {
        {PE::SE_ROOMINVITATIONRECEIVED, "invitation data node not found"},
        {PE::SE_NOTIFICATION, "notification data node not found"},
        {PE::SE_PURCHASESUCCESS_ANIM, "animation data node not found"},
        {PE::SE_PURCHASESUCCESS_ITEM, "item data node not found"},
        {PE::SE_PURCHASESUCCESS_ROOM, "room data node not found"},
    };
    for (const Missing& m : missing)
    {
        SCOPED_TRACE(m.line);
        // No list has an entry 999, so each type stops at its own look-up and names the kind of
        // node it did not find.
        const SystemEventShown shown = Shown(Raise(m.type, 999, "Den"));
        EXPECT_FALSE(shown.prepared);
        EXPECT_FALSE(shown.balloon);
        EXPECT_EQ(Lines(), std::vector<std::string>{Line(m.line)});
    }
}

TEST_F(PopupEventsSystemEventTest, ServerNotificationsByKind)
{
    const std::string image = m_Server.url("/hat.png");
    // The notice's text is still quoted in what the balloon returns. A generic notice shows the
    // text alone and takes caption row 1 instead of 0 when it has an address to open. A gift puts
    // the sender's name and the text into the row of its kind.
    struct Case
    {
        const char* kind;
        const char* url;
        const char* text;
        const char* caption;
        // Every notice carries both an icon and an image, so the result shows which is used: the
        // icon for a generic notice, the image for an item or an animation, and neither for a
        // room, which has a picture of its own.
        std::string picture;
    } cases[] = {
        {"generic", "", "Hello \\\"you\\\"", "r0 %1 %2", Pack("generic-ok")},
        {"generic", "http://x/", "Hello \\\"you\\\"", "r1 %1 %2", Pack("generic-ok")},
        {"item_receive", "", "r0 bob Hello \\\"you\\\"", "r3 %1 %2", image},
        {"anim_receive", "", "r1 bob Hello \\\"you\\\"", "r3 %1 %2", image},
        {"room_receive", "", "r2 bob Hello \\\"you\\\"", "r3 %1 %2", Pack("object-get")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const int32_t number =
            Notify(c.kind, "Hello \\\"you\\\"", c.url, "icons\\generic-ok.png", 0, 9, "bob", image);
        const SystemEventShown shown = Shown(Raise(PE::SE_NOTIFICATION, number, ""));
        EXPECT_TRUE(shown.prepared);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.caption, c.caption);
        EXPECT_EQ(shown.picture, c.picture);
    }
    // A kind the record does not know.
    const int32_t number = Notify("generic", "x", "", "generic-ok");
    // The kind is overwritten on the stored node, after the presence client has accepted the
    // notice under a name it knows.
    NotificationNode(number)->m_Kind = 4;
    const SystemEventShown shown = Shown(Raise(PE::SE_NOTIFICATION, number, ""));
    EXPECT_FALSE(shown.prepared);
    EXPECT_FALSE(shown.balloon);
    EXPECT_EQ(Lines(), std::vector<std::string>{Line("unhandled notification type")});
}

TEST_F(PopupEventsSystemEventTest, UpdateOffersShowOnlyANewerVersion)
{
    const std::string base = m_Server.url("/download/");
    // The running version is 1.2.3.4. For the setup file, 1_2_3_5 is shown, while the same
    // version, a lower one and one of three fields are not. A setup address without a version is
    // shown, and so is any version of another file, as "Other.exe?v=0_0_0_1" proves.
    struct Case
    {
        std::string url;
        bool shown;
    } cases[] = {
        {base + "TarvolandSetup.exe?v=1_2_3_5", true},  {base + "TarvolandSetup.exe?v=1_2_3_4", false},
        {base + "TarvolandSetup.exe?v=1_2_3_3", false}, {base + "TarvolandSetup.exe?v=1_2_3", false},
        {base + "tarvolandsetup.EXE?v=9_0_0_0", true},  {base + "TarvolandSetup.exe", true},
        {base + "Other.exe?v=0_0_0_1", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        // Type code 23 marks the notice as an update offer, so its address is looked at before
        // anything is shown.
        const int32_t number = Notify("generic", "New version", c.url, "generic-info", 23);
        const SystemEventShown shown = Shown(Raise(PE::SE_NOTIFICATION, number, ""));
        EXPECT_EQ(shown.prepared, c.shown);
        EXPECT_EQ(shown.balloon, c.shown);
        if (c.shown)
        {
            EXPECT_EQ(shown.text, "New version");
        }
    }
    // An offer that is not newer is dropped without a warning: it is an expected outcome and not
    // missing data.
    EXPECT_TRUE(Lines().empty());
}

TEST_F(PopupEventsSystemEventTest, TypeCodesSetTheStoredIconAndAskForTheirSounds)
{
    // A type code may replace the icon, ask for a sound, or do both. Code 36 only changes the
    // icon, 38 and 39 only ask for a sound, 35 does both. For 37 the icon depends on the name
    // sent, compared with regard to case: "xp-earned.png" and "xp-earned.PNG" lead to different
    // pictures.
    struct Case
    {
        int32_t type;
        const char* icon;
        const char* stored;
        std::vector<std::string> sounds;
    } cases[] = {
        {35, "generic-ok", "tutorial-noti-icon", {"CompletedTutorial"}},
        {36, "generic-ok", "dj-noti-icon", {}},
        {37, "xp-earned.png", "xp-noti-icon", {"XPReceived"}},
        {37, "xp-earned.PNG", "xp-plus", {"XPReceived"}},
        {38, "generic-ok", "generic-ok", {"XPLevelUp"}},
        {39, "generic-ok", "generic-ok", {"AchievementEarned"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.icon);
        const int32_t number = Notify("generic", "T", "", c.icon, c.type);
        // Cleared between storing the notice and raising the record, so that the sounds compared
        // are those the record asks for.
        m_Sounds.m_Names.clear();
        const SystemEventShown shown = Shown(Raise(PE::SE_NOTIFICATION, number, ""));
        EXPECT_TRUE(shown.prepared);
        // The replaced icon is written back to the presence node, so other readers of the notice
        // see it too, and the balloon's request follows it.
        EXPECT_EQ(Narrow(NotificationNode(number)->m_Icon), c.stored);
        EXPECT_EQ(shown.picture, Pack(c.stored));
        EXPECT_EQ(m_Sounds.m_Names, c.sounds);
    }
}

TEST_F(PopupEventsSystemEventTest, DeletingAServerNotificationConsumesItsNode)
{
    const int32_t shown = Notify("generic", "T", "", "generic-ok");
    const int32_t unknownKind = Notify("generic", "T", "", "generic-ok");
    // A kind the record refuses: nothing is shown for it, yet its node must not stay behind in the
    // list.
    NotificationNode(unknownKind)->m_Kind = 9;
    Raise(PE::SE_NOTIFICATION, shown, "");
    Raise(PE::SE_NOTIFICATION, unknownKind, "");
    ASSERT_NE(NotificationNode(shown), nullptr);
    ASSERT_NE(NotificationNode(unknownKind), nullptr);
    // Both nodes are still there up to this point. It is the deletion of the record that consumes
    // the notice, not the showing.
    m_Manager->m_SystemEvents.clear();
    Frame();
    EXPECT_EQ(NotificationNode(shown), nullptr);
    EXPECT_EQ(NotificationNode(unknownKind), nullptr);
}

TEST_F(PopupEventsSystemEventTest, HostileTextsAndDataEndWithoutAFault)
{
    // A deeply nested pair-animation text and a long buddy name.
    std::string nested(10000, '[');
    // The brackets are balanced, so the text is well-formed JSON with 10,000 levels. Nothing is
    // expected of these records except that their constructors return.
    nested += std::string(10000, ']');
    for (int32_t type = PE::SE_PAIRANIMATIONREQUEST; type <= PE::SE_PAIRANIMATIONCANCELED; ++type)
        Raise(type, 0, "{\"name\":" + nested + "}");
    const std::string longName(100 * 1024, 'n');
    const SystemEventShown named = Shown(Raise(PE::SE_INVITATIONSENT, 99, "", 1, longName));
    EXPECT_TRUE(named.prepared);
    // Row 0 adds "r0 " before the name and " %2" after it, three characters each. The sum shows
    // that the long name was kept whole.
    EXPECT_EQ(named.text.size(), longName.size() + 6);
}
} // namespace

namespace
{
// Returns the child of the report switch now shown, or null when the window or the switch is
// missing. The tests assert on that before reading the name.
USI_Node* SystemEventActiveReport(SystemEventRecord* record)
{
    SGS_Notification* balloon = record->balloon.Get();
    USI_Node_Window* window = balloon ? balloon->Menu_GetWindow() : nullptr;
    auto* choice =
        window ? USI_Node_Switch::DynamicCast(window->FindNodeByName(MOS_StringTemp(u"ReportButtonSwitch")))
               : nullptr;
    return choice ? choice->GetActiveChild() : nullptr;
}

TEST_F(PopupEventsSystemEventTest, OnlyOtherUsersNoticesOfTypeSevenCanBeReported)
{
    // User 7 is the own user. The first notice has the right type but comes from him, the second
    // comes from user 9, and the third comes from user 9 with another type. Only the second meets
    // both conditions.
    const int32_t own = Notify("generic", "T", "", "generic-ok", 7, 7);
    const int32_t other = Notify("generic", "T", "", "generic-ok", 7, 9);
    const int32_t plain = Notify("generic", "T", "", "generic-ok", 0, 9);
    USI_Node* ownReport = SystemEventActiveReport(Raise(PE::SE_NOTIFICATION, own, ""));
    USI_Node* otherReport = SystemEventActiveReport(Raise(PE::SE_NOTIFICATION, other, ""));
    USI_Node* plainReport = SystemEventActiveReport(Raise(PE::SE_NOTIFICATION, plain, ""));
    ASSERT_TRUE(ownReport && otherReport && plainReport);
    EXPECT_EQ(Narrow(ownReport->m_Name.Get()), "ReportHidden");
    EXPECT_EQ(Narrow(otherReport->m_Name.Get()), "ReportButton");
    EXPECT_EQ(Narrow(plainReport->m_Name.Get()), "ReportHidden");
}

// The records on the real application window and render device: the manager in a scene of the
// scene controller, drawn by the heart-beat on a screen of 640 x 480.
class PopupEventsOnScreen : public PopupEventsSystemEventTest
{
protected:
    // Replaces the base's SetUp instead of calling it: the manager must not start before this
    // fixture has put the scene controller's scene into m_Scene.
    void SetUp() override
    {
        // The platform, the render device and the application window come before the world, whose
        // UI device draws on that render device.
        port::desktop::DiscardMessages();
        m_Os = std::make_unique<SceneQuietOs>();
        VIS_RenderHost::Install();
        // The pack is opened before the renderer is made and is closed only after the renderer is
        // deleted in TearDown.
        m_Pack = std::make_unique<render_test::DataBigScope>();
        ASSERT_TRUE(m_Pack->IsOpen());
        m_Renderer = new REN_Renderer_WinOS();
        ASSERT_NE(DRE_Device::GetStaticDevice(), nullptr);
        auto* window = static_cast<VIS_AppWindow_WinOS*>(VIS_AppWindow::AppWindow_GetInstance());
        ASSERT_NE(window, nullptr);
        port::desktop::ShowAppWindow(window->AppWindow_GetWindow(), port::desktop::kShowNormal);
        // Calls the world's SetUp directly, passing over the class in between, which would start a
        // manager in the world's scene.
        ASSERT_NO_FATAL_FAILURE(MediaWindowWorld::SetUp());
        // The UI clock stopped, moved by the beats.
        m_Ui = USI_Device::GetInstance();
        ASSERT_NE(m_Ui, nullptr);
        m_Ui->m_ClockFlags = 0;
        // Beats counts on from this value, so the UI's clock runs one second ahead of the
        // heart-beat's time and stands still between beats.
        m_Ui->m_ClockValue = 1.0f;
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        // The one canvas fills the window. The positions expected later, such as 640 - 133, come
        // from this size.
        screen->Screen_SetCanvas(7, 1, {0, 0, 640, 480}, {0, 0, 640, 480}, 32, 0.0f, 1.0f);
        m_Renderer->Renderer_UpdateScreenSize();

        m_Glue = Root()->FindNode<SGS_Renderer>(u"scene.renderer");
        m_Controller = Root()->FindNode<SGS_SceneController>(u"scene.scenecontroller");
        ASSERT_NE(m_Glue, nullptr);
        ASSERT_NE(m_Controller, nullptr);
        SGS_SceneServices& services = SGS_GetSceneServices();
        services.heartBeat = &m_HeartBeat;
        // The functions read the members when they are called, so the host gets the renderer and
        // the controller of the running test.
        TST_GetSceneHost().renderer = [this] { return m_Glue; };
        TST_GetSceneHost().sceneController = [this] { return m_Controller; };
        m_Glue->Renderer_Start();
        m_Controller->SceneController_Start();
        m_OwnerNode = Factory()->Node_Create(u"dab_node", u"popup-scene", 0);
        m_Owner = std::make_unique<AppletScenes::Owner>(m_OwnerNode, 4);
        // From here on m_Scene is the controller's scene. StartManager and the other helpers of
        // the base work on it without knowing the difference.
        m_Scene = m_Controller->SceneController_SceneCreate(m_Owner.get());
        ASSERT_NE(m_Scene, nullptr);
        // The camera comes first; the viewport is asked for only once the scene has one.
        m_Scene->Scene_SetCamera(m_Scene->Scene_GetCamera(u"cam-main", 1));
        ASSERT_NE(m_Scene->Scene_GetViewport(), nullptr);
        m_Scene->Scene_GetViewport()->Viewport_Show(0.0f);
        ASSERT_NO_FATAL_FAILURE(StartManager());
        Beats(2);
    }
    void TearDown() override
    {
        // Records, then the scene with the manager in it, then a frame, then the scene's owner.
        // With both pointers set to null, the base's TearDown does not touch the manager again.
        if (m_Manager) m_Manager->m_SystemEvents.clear();
        m_Manager = nullptr;
        if (m_Controller && m_Scene) m_Controller->SceneController_SceneDelete(m_Scene);
        m_Scene = nullptr;
        Frame();
        if (m_OwnerNode) Factory()->Factory_DeleteNode(&m_OwnerNode, 0, 1);
        m_Owner.reset();
        PopupEventsSystemEventTest::TearDown();
        // The UI device of the world draws on this renderer, so it is deleted only after the world
        // is gone. The pack and the platform follow, in the reverse order of SetUp.
        delete m_Renderer;
        m_Pack.reset();
        REN_SetWindowHost(nullptr);
        m_Os.reset();
        port::desktop::DiscardMessages();
    }
    // Beats of the heart-beat, each a stride of 30ths of a second on, the UI clock moving with them;
    // each draws a frame.
    void Beats(int count, int stride = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            // The count runs on over all calls, so time never steps back. Beats(16) moves on by
            // 16/30 of a second in 16 frames, and Beats(2, 8) by the same time in two.
            m_BeatCount += stride;
            m_Ui->m_ClockValue = 1.0f + float(m_BeatCount) / 30.0f;
            m_HeartBeat.HeartBeat_Tick(float(m_BeatCount) / 30.0f);
        }
    }
    // A pointer event of the main window through SDL, dispatched as the main loop does, then beats.
    void Pointer(Uint32 type, int32_t x, int32_t y)
    {
        SDL_Event e = TstSdlPointerEvent(type, SDL_BUTTON_LEFT, x, y);
        // SDL returns 1 when the event was queued. 0 would mean that a filter dropped it, and a
        // negative value an error; either way no click would arrive.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        port::desktop::Message message;
        // The queue is emptied completely, so messages left from earlier are handled as well
        // before the beats let the UI react.
        while (port::desktop::PeekMessage(message))
        {
            port::desktop::TranslateMessage(message);
            port::desktop::DispatchMessage(message);
        }
        Beats(3);
    }
    // The screen as last drawn.
    static PIG_Bitmap32 Shot()
    {
        PIG_Bitmap32 shot;
        // The capture goes into the bitmap handed over. A failed one is reported here, and the
        // caller then gets an empty picture.
        EXPECT_EQ(
            DRE_Device::GetStaticDevice()->Device_CaptureBitmap(MOS_FileName(), {0, 0}, {0, 0}, 0, 0, &shot),
            1);
        return shot;
    }

    std::unique_ptr<SceneQuietOs> m_Os;
    std::unique_ptr<render_test::DataBigScope> m_Pack;
    // Owned by the fixture and deleted by hand, since its place in the order of TearDown matters.
    REN_Renderer_WinOS* m_Renderer = nullptr;
    USI_Device* m_Ui = nullptr;
    SGS_Renderer* m_Glue = nullptr;
    SGS_SceneController* m_Controller = nullptr;
    RTTI_HeartBeat m_HeartBeat;
    DAB_Node* m_OwnerNode = nullptr;
    std::unique_ptr<AppletScenes::Owner> m_Owner;
    int m_BeatCount = 0;
};

// Records whose pictures come from the pack and from the loopback host start their balloons once
// the pictures have arrived; the shown picture is the one asked for, drawn in the balloon's icon
// area, and the balloon's size is even and holds its text.
TEST_F(PopupEventsOnScreen, BalloonsStartWhenTheirPicturesHaveArrived)
{
    // Two colours far apart from each other and from the pack's picture, in the order blue, green,
    // red, alpha. A mix-up of the three pictures would show at once.
    const PIG_Color::BGRA_U8 iconColour{20, 40, 220, 255}, thumbColour{200, 30, 60, 255};
    m_Server.serveFile("/icons/notice.png", SolidPng(48, 48, iconColour));
    SGP_Inventory* inventory = m_Presence->Presence_GetInventory();
    ASSERT_NE(inventory, nullptr);
    const PE::Text none;
    inventory->Inventory_UpdateItem(50, 500, PE::Text(u"wear"), PE::Text(u"shirt-1"), PE::Text(u"Shirt"),
                                    none, 7, 0, 0, none, none, 0, 0, 0, 0, 0, 0, none, none);
    const std::string thumb = ThumbURL(SGA_Asset::KIND_VISUAL, u"shirt-1");
    const std::string host = m_Server.url("");
    // The thumbnail has to be asked from the loopback host. What follows the host in the address
    // is the path under which the server gives out the file, so a different beginning would make
    // the path wrong.
    ASSERT_EQ(thumb.rfind(host, 0), 0u) << thumb;
    m_Server.serveFile(thumb.substr(host.size()), SolidPng(48, 48, thumbColour));
    const int32_t number = Notify("generic", "A notice", "", m_Server.url("/icons/notice.png"));

    // One record for each source of a picture: the pack, an icon's web address and a thumbnail.
    // The colours expected below stand in the same order.
    SystemEventRecord* records[3] = {Raise(PE::SE_ROOMFULL, 0, "Lobby"),
                                     Raise(PE::SE_NOTIFICATION, number, ""),
                                     Raise(PE::SE_PURCHASESUCCESS_ITEM, 50, "")};
    int started = 0;
    struct Counter : RTTI_Node
    {
        int* count = nullptr;
        void On(const EVS_RecordT<>&) { ++*count; }
    };
    // Held by pointer, because the addresses of counters and handlers are given to the connections
    // and must not change when the lists grow.
    std::vector<std::unique_ptr<Counter>> counters;
    std::vector<std::unique_ptr<EVS_HandlerTemplate<Counter>>> counterHandlers;
    for (SystemEventRecord* record : records)
    {
        ASSERT_TRUE(record->flags & SystemEventRecord::FLAG_PREPARED);
        SGS_Notification* balloon = record->balloon.Get();
        counters.push_back(std::make_unique<Counter>());
        counters.back()->count = &started;
        counterHandlers.push_back(std::make_unique<EVS_HandlerTemplate<Counter>>());
        // The balloons are connected after the records were raised. That is early enough, as the
        // pictures arrive only when PumpAssets runs.
        EVS_Connect(balloon->BalloonStarted, balloon, counters.back().get(), *counterHandlers.back(),
                    &Counter::On);
    }
    ASSERT_TRUE(PumpAssets([&] { return started == 3; }));
    // The pack's "room-full" is the skin generator's plate of red 76, green 138, blue 92 with its
    // picture in white in the middle 32 pixels; the plate shows 20 pixels from the centre.
    const PIG_Color::BGRA_U8 expected[3] = {PIG_Color::BGRA_U8{92, 138, 76, 255}, iconColour, thumbColour};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        SGS_Notification* balloon = records[i]->balloon.Get();
        auto* icon =
            USI_Node_Bitmap::DynamicCast(balloon->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"Icon")));
        ASSERT_TRUE(icon && icon->SourceBitmap);
        // Row 4, column 24 of a picture 48 wide: in the middle across and 20 pixels above the
        // centre, which is on the plate and outside the white drawing.
        const PIG_Color::BGRA_U8 plate = icon->SourceBitmap->Bitmap_GetPixels()[4 * 48 + 24];
        EXPECT_EQ(plate.r, expected[i].r);
        EXPECT_EQ(plate.g, expected[i].g);
        EXPECT_EQ(plate.b, expected[i].b);
        const PIG_Point size = balloon->Notification_GetSize();
        EXPECT_EQ(size.x % 2, 0);
        EXPECT_EQ(size.y % 2, 0);
        auto* text =
            USI_Node_Text::DynamicCast(balloon->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"Text")));
        ASSERT_NE(text, nullptr);
        EXPECT_GE(float(size.y), text->TextAreaSize.y);
        EXPECT_GE(float(size.x), text->TextAreaSize.x);
    }

    // Shown one below the other, as the stack will place them, and drawn: each icon's area holds
    // its picture's colour, and the drawn background is the even size around the drawn text.
    const PIG_Bitmap32 empty = Shot();
    for (int i = 0; i < 3; ++i)
    {
        SGS_Notification* balloon = records[i]->balloon.Get();
        // The centres lie at y = 80, 240 and 400, far enough apart for the three balloons not to
        // cover each other on the 480-pixel screen.
        balloon->Menu_SetPosition(MAT_Vector2{320.0f, 80.0f + 160.0f * float(i)}, 0, 0.0f,
                                  MAT_Vector2{0.0f, 0.0f});
        balloon->Menu_Show(0, 0, 0.0f);
    }
    // Two frames, past the balloons' growing in.
    Beats(2, 8);
    const PIG_Bitmap32 shot = Shot();
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        SGS_Notification* balloon = records[i]->balloon.Get();
        ASSERT_TRUE(balloon->Menu_IsShown());
        USI_Node_Window* window = balloon->Menu_GetWindow();
        PIG_Rectangle icon, background, text;
        ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(window->FindNodeByName(MOS_StringTemp(u"Icon")), icon));
        ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(
            window->FindNodeByName(MOS_StringTemp(u"NotiBackground")), background));
        ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(window->FindNodeByName(MOS_StringTemp(u"Text")), text));
        EXPECT_EQ(icon.right - icon.left, 48);
        EXPECT_EQ(icon.bottom - icon.top, 48);
        const std::array<int, 3> colour{expected[i].r, expected[i].g, expected[i].b};
        const int cx = (icon.left + icon.right) / 2, cy = (icon.top + icon.bottom) / 2;
        // Four points 20 pixels from the centre, beyond the drawing's 16 and within the icon's 24,
        // so that each one meets the plain plate colour.
        for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{0, -20}, {-20, 0}, {20, 0}, {0, 20}})
        {
            const std::array<int, 3> drawn = CaptureRgb(shot, cx + dx, cy + dy);
            // The differences of the three channels are added up, and 12 in total is allowed for
            // what the drawing does to the colours.
            EXPECT_LE(std::abs(drawn[0] - colour[0]) + std::abs(drawn[1] - colour[1]) +
                          std::abs(drawn[2] - colour[2]),
                      12)
                << "at " << cx + dx << "," << cy + dy << ": " << drawn[0] << " " << drawn[1] << " "
                << drawn[2];
        }
        const PIG_Point size = balloon->Notification_GetSize();
        EXPECT_EQ(background.right - background.left, size.x);
        EXPECT_EQ(background.bottom - background.top, size.y);
        // The drawn icon and text must both lie within the background, edges included, so a text
        // that outgrows its balloon fails here even if the size is even.
        for (const PIG_Rectangle& inside : {icon, text})
            EXPECT_TRUE(inside.left >= background.left && inside.right <= background.right &&
                        inside.top >= background.top && inside.bottom <= background.bottom)
                << inside.left << "," << inside.top << "-" << inside.right << "," << inside.bottom << " in "
                << background.left << "," << background.top << "-" << background.right << ","
                << background.bottom;
        // The background is drawn where it lies: its middle row differs from the empty screen at
        // both edges and between the icon and the text.
        const int y = (background.top + background.bottom) / 2;
        // The right side of the rectangle is the first column outside, so right - 2 is the last
        // but one inside. A point 4 pixels after the icon lies between it and the text.
        for (const int x : {background.left + 1, background.right - 2, icon.right + 4})
            EXPECT_NE(CaptureRgb(shot, x, y), CaptureRgb(empty, x, y)) << x << "," << y;
    }
    EXPECT_TRUE(Lines().empty());
}

// The manager started in a scene of the scene controller: after the roster sync a server notice
// with its icon from the loopback host shows on top of the stack with its sound, a click on its
// button opens its own-site page inside the client, a second
// notice of the same server id takes its place, and a buddy coming online while the own user is
// occupied shows nothing.
class PopupPages : public RTTI_Node
{
public:
    // Page and number go into one line, so a page opened with 0 reads as its address followed by "
    // 0".
    void On(const EVS_RecordT<PE::Text, int32_t>& r) { m_Pages.push_back(Narrow(r.Arg<0>()) + " " + std::to_string(r.Arg<1>())); }
    std::vector<std::string> m_Pages;
    EVS_HandlerTemplate<PopupPages> m_Handler;
};

// Unlike the other tests, this one starts the manager and lets it make the records itself from
// what the presence client reports. Raise is not used.
TEST_F(PopupEventsOnScreen, AServerNoticeShowsOnTopAndItsClickOpensTheOwnPage)
{
    // With the loopback address as the own domain, the notice's page counts as one of the own site
    // and is opened through the interface controller's event, which the test records.
    NET_URL_SetOwnDomain(MOS_StringTemp(u"127.0.0.1"));
    const PIG_Color::BGRA_U8 iconColour{30, 210, 60, 255};
    m_Server.serveFile("/icons/welcome.png", SolidPng(48, 48, iconColour));
    PopupPages pages;
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    ASSERT_NE(ui, nullptr);
    EVS_Connect(ui->OpenTarvoWebsiteInWebBrowser, ui, &pages, pages.m_Handler, &PopupPages::On);
    m_Presence->Presence_GetUser()->m_PresenceState = 1;
    m_Manager->PopupEvents_Start();
    // The manager is started and the roster reported complete before the notice is sent. The
    // sounds are cleared afterwards, so only those of the notice are compared.
    m_Presence->RosterSyncCompleted.Event_Fire();
    m_Sounds.m_Names.clear();
    const std::string page = "http://127.0.0.1:" + std::to_string(m_Server.port()) + "/welcome";
    // The last argument is the server's id. The second notice below uses 1 again, and that is what
    // makes it take the first one's place.
    Notify("generic", "Welcome to the Meadow", page, m_Server.url("/icons/welcome.png"), 0, 9, "bob", "", 1);
    ASSERT_EQ(m_Manager->m_SystemEvents.size(), 1u);
    SystemEventRecord* record = m_Manager->m_SystemEvents.back().get();
    ASSERT_TRUE(PumpAssets([&] { return (record->flags & SystemEventRecord::FLAG_STARTED) != 0; }));
    // About half a second of frames, so that the balloon has come to rest before its position is
    // read.
    Beats(16);
    EXPECT_EQ(m_Sounds.m_Names, std::vector<std::string>{"BalloonStarted"});
    SGS_Notification* balloon = record->balloon.Get();
    ASSERT_TRUE(balloon && balloon->Menu_IsShown());
    PIG_Point at{0, 0};
    balloon->Menu_GetScreenPosition(at, 0, 0);
    const int32_t half = balloon->Notification_GetSize().y / 2;
    // The balloon is 2 x 133 = 266 wide, so its right edge meets the canvas's right edge. In
    // height its top edge lies at 52, whatever height the text gave it.
    EXPECT_EQ(at.x, 640 - 133);
    EXPECT_EQ(at.y, 52 + half);

    // The icon is drawn in the balloon at its centre height.
    USI_Node_Window* window = balloon->Menu_GetWindow();
    PIG_Rectangle icon;
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(window->FindNodeByName(MOS_StringTemp(u"Icon")), icon));
    const PIG_Bitmap32 shot = Shot();
    // The served picture is of one colour throughout, so its centre can be compared, unlike the
    // pack's picture with its drawing in the middle.
    const std::array<int, 3> drawn = CaptureRgb(shot, (icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
    EXPECT_LE(std::abs(drawn[0] - iconColour.r) + std::abs(drawn[1] - iconColour.g) + std::abs(drawn[2] - iconColour.b), 12);
    EXPECT_LE(icon.top, at.y);
    EXPECT_GE(icon.bottom, at.y);

    // The same server id again: the new balloon takes the old one's place (the old record is
    // gone; its address may be the new one's).
    const RTTI_Reference<SystemEventRecord> first(record);
    Notify("generic", "Welcome back", page, m_Server.url("/icons/welcome.png"), 0, 9, "bob", "", 1);
    Beats(2);
    ASSERT_EQ(m_Manager->m_SystemEvents.size(), 1u);
    SystemEventRecord* second = m_Manager->m_SystemEvents.back().get();
    // The reference turns null when its record is deleted. Comparing addresses would not do, since
    // the new record may have been given the same memory.
    EXPECT_EQ(first.Get(), nullptr);
    ASSERT_NE(second->balloon.Get(), nullptr);

    // A click through SDL on the notice's text, which lies over the button's middle: the text lets
    // the click through to the button.
    ASSERT_TRUE(PumpAssets([&] { return (second->flags & SystemEventRecord::FLAG_STARTED) != 0; }));
    Beats(16);
    balloon = second->balloon.Get();
    ASSERT_TRUE(balloon && balloon->Menu_IsShown());
    balloon->Menu_GetScreenPosition(at, 0, 0);
    PIG_Rectangle area{};
    ASSERT_TRUE(SGS_Menu::Menu_GetBitmapScreenRect(
        USI_Node_Button::DynamicCast(balloon->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"NotiButton"))),
        MOS_StringTemp(u"NotiButtonCA"), area));
    // The balloon's centre, where the text lies.
    const int32_t x = at.x, y = at.y;
    // The click area may reach past the canvas, so its right side is cut to 640. The point has to
    // lie inside it, or a click that does nothing would prove nothing.
    ASSERT_TRUE(x > area.left && x < std::min(area.right, 640) && y > area.top && y < area.bottom);
    Pointer(SDL_MOUSEMOTION, x, y);
    Pointer(SDL_MOUSEBUTTONDOWN, x, y);
    // Pressing alone opens nothing. The page is opened by the release, and exactly once.
    EXPECT_TRUE(pages.m_Pages.empty());
    Pointer(SDL_MOUSEBUTTONUP, x, y);
    EXPECT_EQ(pages.m_Pages, std::vector<std::string>{page + " 0"});

    // Occupied: a buddy coming online shows nothing.
    const size_t before = m_Manager->m_SystemEvents.size();
    // State 3 is the occupied one. The same event in the free state 1 could show a balloon, so the
    // state is changed just before the buddy appears.
    m_Presence->Presence_GetUser()->m_PresenceState = 3;
    AddBuddy(12, "", 1);
    // Fired by hand after the roster has the buddy as online. The number of records must be the
    // same as before.
    m_Presence->BuddyPresenceChanged.Event_Fire(12);
    EXPECT_EQ(m_Manager->m_SystemEvents.size(), before);
    // The list of pages is a local of this test and the interface controller is not, so the
    // connection is cut before the list goes out of scope. The own domain is set back for the
    // tests that follow.
    pages.m_Handler.Handler_DisconnectAll();
    NET_URL_SetOwnDomain(MOS_StringTemp());
}
} // namespace
