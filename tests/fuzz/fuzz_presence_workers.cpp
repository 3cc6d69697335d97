// The presence client's worker jobs over a server's lines: the login (address, connection,
// greeting, login reply and the synchronisation after it), the spectator-mode tour and the item
// pictures, each run on its own job thread as the program runs it, in the presence world of
// fuzz_presence_client.h. The first byte picks the job (0 login, 1 tour, 2 item pictures; the tour
// and the pictures start logged in). For the login, the first line is the answer to the address
// request ("host:port"; empty: the request failed). Each further line is a received message, handed
// over while the job waits; "api ?" at its start stands for "api" and the transaction id of the
// last web-API call the job sent, and waits until the job has sent one. After the last line the
// application clock runs on, 10 seconds a turn for 40 turns (every wait of the jobs ends within
// them); a job still running then is cancelled.
#include "fuzz_job_clock.h"
#include "fuzz_presence_client.h"
#include "platform/os_thread.h"
#include "platform/tht_thread.h"
#include "presence/sgp_presence_services.h"
#include "presence/tht_presence_workers.h"
#include "support/presence_roles_stand_ins.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

struct FuzzWorkerWorld
{
    FuzzPresenceWorld presence;
    FuzzJobClock time;
    RTTI_Node requester;
    EVS_EventT<Text> addressReceived;
    EVS_EventT<Text> addressFailed;
    std::atomic<bool> asked{false};

    FuzzWorkerWorld()
    {
        presence.presence->Marshaler_SetTransportFactory(
            [](const Text&, uint16_t) { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(new FuzzApiTransport()); });
        TST_PresenceWeb& services = TST_GetPresenceWeb();
        services.webRequester = &requester;
        services.events.presenceServerAddressReceived = &addressReceived;
        services.events.presenceServerAddressFailed = &addressFailed;
        services.requestPresenceRouting = [this](const Text&)
        {
            asked.store(true);
            return uint64_t(0);
        };
    }
};

void NoTitle(const Text&) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzWorkerWorld* world = new FuzzWorkerWorld();
    if (size < 1) return 0;
    const int job = data[0] % 3;
    std::vector<Text> lines;
    FuzzForEachLine(data, size, 64, [&](const Text& line) { lines.push_back(line); });
    Text address;
    if (job == 0 && !lines.empty())
    {
        address = lines.front();
        lines.erase(lines.begin());
    }

    SGP_PresenceController* presence = world->presence.presence;
    OS_EnterApplicationLock();
    presence->Presence_ResetDataTree();
    if (SGD_User* own = presence->Presence_GetUser()) own->m_UserId = 7;
    world->asked.store(false);
    g_FuzzLastApiCall.store(0);
    std::unique_ptr<THT_Thread> worker;
    if (job == 0)
    {
        presence->Marshaler_Disconnect(1);
        auto* login = new THT_PresenceLogin(presence);
        worker.reset(login);
        login->StartLogin(Text(u"7-fuzztoken"));
    }
    else
    {
        presence->Marshaler_Connect(Text(u"fuzz.test"), Text(u"4000"), 0);
        presence->m_LoggedIn = 1;
        if (job == 1)
        {
            auto* tour = new THT_SpectatorMode(presence);
            tour->m_CountdownLength = 2;
            tour->m_PostTitle = &NoTitle;
            worker.reset(tour);
            worker->Thread_StartJob("spectatormode_thread");
        }
        else
        {
            auto* items = new THT_ItemProcessing(presence);
            items->m_PictureFolder = Text(MOS_StringTemp(FuzzWiden(FuzzScratch::Get().Path("pictures/")).c_str()));
            worker.reset(items);
            worker->Thread_StartJob("itemprocessing_thread");
        }
    }

    // One step a turn, taken while the job waits (it has read the clock since the last step, the
    // first once it has begun to wait).
    size_t next = 0;
    bool answered = false;
    std::int64_t readsAtStep = world->time.ticks.jobReads.load();
    uint64_t answeredCall = 0;
    int idle = 0;
    for (int turn = 0; turn < 4000 && idle < 40 && worker->Thread_GetJobState() == THT_Thread::JOB_RUNNING; ++turn)
    {
        const std::int64_t reads = world->time.ticks.jobReads.load();
        if (reads != readsAtStep)
        {
            readsAtStep = reads;
            // What the job queued goes out first: a reply may name the call it sent, and answers it
            // before the clock runs past the job's wait.
            presence->SendMessages();
            if (world->asked.load() && !answered)
            {
                answered = true;
                if (address.StringMemory_IsEmpty())
                    world->addressFailed.Event_Fire(Text(u"fuzz"));
                else
                    world->addressReceived.Event_Fire(address);
            }
            else if (next < lines.size() && FuzzApiLineReady(lines[next], answeredCall))
                presence->ProcessMessage(FuzzWithLastApiCall(lines[next++]));
            else
            {
                world->time.ticks.now.fetch_add(10000);
                ++idle;
            }
            presence->SendMessages();
        }
        OS_LeaveApplicationLock();
        OS_Thread::Thread_Sleep(1);
        OS_EnterApplicationLock();
    }
    if (worker->Thread_GetJobState() == THT_Thread::JOB_RUNNING) worker->Thread_Cancel();
    worker.reset();
    presence->Marshaler_Disconnect(1);
    world->presence.factory.Factory_GarbageCollect();
    OS_LeaveApplicationLock();
    return 0;
}
