// The room login job over its servers' answers and the user's answers to its windows, run on its
// own thread as the program runs it: the token request on the presence connection (refusals,
// password and entry-fee rounds, the access warning), then the room session's connection to the
// reply's address, greeting, clock, login, seat restore and the room's data. The presence client is
// the one of fuzz_presence_client.h; the room session is made from its template. The first byte
// holds the job's state: bit 0 a reconnect, bit 1 a seat to restore, bit 2 a door position for the
// avatar. Each line after it is one step, taken while the job waits, by its first character: "p"
// the rest is a presence message ("api ?" at its start stands for "api" and the transaction id of
// the last call the job sent, and waits until the job has sent one), "r" a room message, "w" the
// access warning's button (the digit after it), "l" the login window's password (the rest), "$" its
// fee button (the digit), "c" its cancel; other lines are skipped. A window that is not open
// ignores its answer. After the last line the application clock runs on, 10 seconds a turn for 60
// turns (every wait of the job ends within them); a job still running then is cancelled.
#include "chat/sgc_chat_services.h"
#include "chat/sgd_chat_scene_controller.h"
#include "chat/tht_chat_scene_login.h"
#include "data/dab_value.h"
#include "fuzz_job_clock.h"
#include "fuzz_presence_client.h"
#include "platform/os_thread.h"
#include "support/room_templates.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

// The room applet as the job sees it: its windows are events the harness fires.
class FuzzRoomApplet : public SGC_RoomApplet
{
public:
    RTTI_Node* RoomApplet_GetNode() override { return &node; }
    Entry& RoomApplet_GetEntry() override { return entry; }
    SGD_ChatSceneController* RoomApplet_GetSession() override { return session; }
    void RoomApplet_Connect() override
    {
        if (session) session->ChatSceneController_RequestConnection(entry.serverAddress);
    }
    void RoomApplet_LoggedIn(int32_t) override { ++loggedIn; }
    int32_t RoomApplet_PlaceAtDoor(Text& position, float) override
    {
        if (!door) return 0;
        position = Text(u"1.0 2.0 0.0");
        return 1;
    }
    void RoomApplet_PlaceAvatar(const Text&) override {}
    void RoomApplet_RemoveConnectingBox() override {}
    void RoomApplet_Delete() override { ++deleted; }
    bool RoomApplet_OpenRoomLogin(int32_t, int32_t, int32_t, THC_LoginAccess::Sources& sources) override
    {
        sources.sender = &node;
        sources.completed = &completed;
        sources.pay = &pay;
        sources.canceled = &canceled;
        return true;
    }
    bool RoomApplet_OpenAccessWarning(EVS_EventT<int32_t>*& selected, RTTI_Node*& sender) override
    {
        selected = &warning;
        sender = &node;
        return true;
    }

    RTTI_Node node;
    Entry entry;
    SGD_ChatSceneController* session = nullptr;
    bool door = false;
    int loggedIn = 0;
    int deleted = 0;
    EVS_EventT<Text> completed;
    EVS_EventT<int32_t> pay;
    EVS_EventT<> canceled;
    EVS_EventT<int32_t> warning;
};

struct FuzzRoomLoginWorld
{
    FuzzPresenceWorld presence;
    FuzzJobClock time;
    SGD_ChatSceneController* room = nullptr;

    FuzzRoomLoginWorld()
    {
        presence.presence->Marshaler_SetTransportFactory(
            [](const Text&, uint16_t)
            { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(new FuzzApiTransport()); });
        // The room templates below a node of their own: their root names are the presence's too.
        DAB_Node* root = presence.base.DataBase_GetRoot();
        DAB_Node* holder = presence.factory.Node_Create(u"dab_node", u"roomdata", 0);
        root->Node_ChildAttach(holder);
        const std::string des = RoomTemplatesText();
        const std::string file =
            FuzzScratch::Get().Write("room.des", reinterpret_cast<const uint8_t*>(des.data()), des.size());
        if (presence.base.DataBase_Load(MOS_StringT<24, 1>(FuzzWiden(file).c_str()), 1, holder, 0) != 1)
            std::abort();
        int32_t code = 0;
        DAB_Node* node = presence.base.DataBase_ReadNodeFromString(
            u"roomdata.data.template.chatscenecontroller", u"controller", &code);
        if (!RTTI_IsKindOf(node, SGD_ChatSceneController::GetStaticClass())) std::abort();
        room = static_cast<SGD_ChatSceneController*>(node);
        root->Node_ChildAttach(room);
        room->Marshaler_SetTransportFactory(
            [](const Text&, uint16_t)
            { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(new FuzzLineTransport()); });
        room->Marshaler_SetClock(&FuzzClock);
        room->ChatSceneController_Start();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    // The platform first: it installs an application clock of its own, which the world's replaces.
    FuzzHomePlatform();
    static FuzzRoomLoginWorld* world = new FuzzRoomLoginWorld();
    if (size < 1) return 0;
    std::vector<Text> lines;
    FuzzForEachLine(data, size, 64, [&](const Text& line) { lines.push_back(line); });

    SGP_PresenceController* presence = world->presence.presence;
    SGD_ChatSceneController* room = world->room;
    OS_EnterApplicationLock();
    presence->Presence_ResetDataTree();
    if (SGD_User* own = presence->Presence_GetUser()) own->m_UserId = 7;
    presence->Marshaler_Connect(Text(u"fuzz.test"), Text(u"4000"), 0);
    presence->m_LoggedIn = 1;
    room->Marshaler_Disconnect(1);
    room->ChatSceneController_Reset();
    room->ChatSceneController_SetServerTime(0);
    if (data[0] & 2) room->m_MoveToken = Text(u"move-token");
    g_FuzzLastApiCall.store(0);

    FuzzRoomApplet applet;
    applet.session = room;
    applet.door = (data[0] & 4) != 0;
    applet.entry.roomId = 31;
    applet.entry.flags = (data[0] & 1) ? SGC_RoomApplet::FLAG_CONNECTED_ONCE : 0;
    auto login = std::make_unique<THT_ChatSceneLogin>();
    if (data[0] & 1)
    {
        login->m_Applet = &applet;
        login->ChatSceneLogin_Reconnect();
    }
    else
        login->ChatSceneLogin_Start(&applet);

    // One step a turn, taken while the job waits (it has read the clock since the last step, the
    // first once it has begun to wait).
    size_t next = 0;
    std::int64_t readsAtStep = world->time.ticks.jobReads.load();
    uint64_t answeredCall = 0;
    int idle = 0;
    for (int turn = 0; turn < 4000 && idle < 60 && login->Thread_GetJobState() == THT_Thread::JOB_RUNNING;
         ++turn)
    {
        const std::int64_t reads = world->time.ticks.jobReads.load();
        if (reads != readsAtStep)
        {
            readsAtStep = reads;
            // What the job queued goes out first: a reply may name the call it sent.
            presence->SendMessages();
            room->SendMessages();
            const Text step = next < lines.size() ? lines[next] : Text();
            const int32_t n = step.StringMemory_GetLength();
            const char16_t kind = n > 0 ? step[0] : u' ';
            const Text rest(MOS_StringTemp(step.StringMemory_GetText() + (n > 0 ? 1 : 0), n > 0 ? n - 1 : 0));
            if (next < lines.size() && (kind != u'p' || FuzzApiLineReady(rest, answeredCall)))
            {
                ++next;
                const int32_t digit = n > 1 ? int32_t(step[1]) - int32_t(u'0') : 0;
                switch (kind)
                {
                case u'p':
                    presence->ProcessMessage(FuzzWithLastApiCall(rest));
                    break;
                case u'r':
                    room->ProcessMessage(rest);
                    break;
                case u'w':
                    applet.warning.Event_Fire(digit);
                    break;
                case u'l':
                    applet.completed.Event_Fire(rest);
                    break;
                case u'$':
                    applet.pay.Event_Fire(digit);
                    break;
                case u'c':
                    applet.canceled.Event_Fire();
                    break;
                default:
                    break;
                }
            }
            else
            {
                world->time.ticks.now.fetch_add(10000);
                ++idle;
            }
            presence->SendMessages();
            room->SendMessages();
        }
        OS_LeaveApplicationLock();
        OS_Thread::Thread_Sleep(1);
        OS_EnterApplicationLock();
    }
    if (login->Thread_GetJobState() == THT_Thread::JOB_RUNNING) login->Thread_Cancel();
    // The job ends without the lock, as the applet's end waits for it.
    OS_LeaveApplicationLock();
    login.reset();
    OS_EnterApplicationLock();
    room->Marshaler_Disconnect(1);
    presence->Marshaler_Disconnect(1);
    world->presence.factory.Factory_GarbageCollect();
    OS_LeaveApplicationLock();
    return 0;
}
