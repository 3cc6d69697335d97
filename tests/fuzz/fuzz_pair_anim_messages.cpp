// Pair-animation chat messages of a room reaching the user navigation, mixed with what else changes
// the pair-animation queues. The input is lines:
//   m <type> <chat message id> <addressed user id> <other user id> <text>   a room chat message
//   b <0|1> <behaviour text>   a behaviour text of user 5 or 6
//   r <user id>                a request of that user's pair animation with the own avatar
//   x <user id>                the requests of that user withdrawn
//   t <seconds>                the application clock goes on (0 to 100 s)
//   s <beats>                  the scene steps (at most 64 beats)
//   l                          user 6 leaves the room, or comes back
// The own user is 17; every input starts from empty queues. After every line named answers come before
// unnamed ones, every request has its "uid-" id, and at most one request has been started.
#include "chat/sgd_chat_scene_controller.h"
#include "fuzz_scene_world.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "scene/avatar/sgs_user.h"
#include "scene/behaviors/sgs_user_pair_anim_queues.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"

#include <cfloat>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
using PairText = MOS_StringT<24, 1>;

PairText PairWiden(const std::string& s)
{
    PairText text;
    MOS_StringT_SetFromUTF8(text, s.data(), int32_t(s.size()));
    return text;
}

// The next space-separated word of the row from the position on; the position moves past it.
std::string PairWord(const std::string& row, size_t& at)
{
    while (at < row.size() && row[at] == ' ') ++at;
    const size_t start = at;
    while (at < row.size() && row[at] != ' ') ++at;
    // At the end of the row the word is empty; the number readers in Row turn that into 0, so a
    // cut-off line still runs with zeros for its missing fields.
    return row.substr(start, at - start);
}

std::string PairRest(const std::string& row, size_t at)
{
    // Drops one separating space only, so any more belong to the text: after the word "4", the
    // rest "  hi" comes out as " hi".
    if (at < row.size() && row[at] == ' ') ++at;
    return at < row.size() ? row.substr(at) : std::string();
}

// One scene that serves all inputs. Row turns a line into a fired event, a direct queue call, a
// clock change or a scene step; Check then tests the navigation's queues, and Reset empties them
// for the next input.
struct FuzzPairWorld : FuzzSceneWorld
{
    static constexpr int32_t kOwnId = 17;
    SGD_ChatSceneController* room = nullptr;
    SGS_User* own = nullptr;
    SGS_User* others[2] = {nullptr, nullptr};
    // Null while the user is away; the behaviour lines test this before firing.
    SGD_Visual* otherData[2] = {nullptr, nullptr};
    SGS_NavigationUser* navigation = nullptr;
    // Reset leaves the time alone, so it runs on from one input to the next and never goes back.
    double now = 1000.0;

    FuzzPairWorld()
    {
        DAB_Node* templates = base.DataBase_GetRoot()->Node_GetChildByPath(u"scene.template", 0);
        templates->Node_ChildAttach(factory.Node_Create(u"sgs_behaviormanager", u"behaviormanager", 0));
        TST_GetPresenceView().ownUserId = [](int32_t& id) -> int32_t
        {
            id = kOwnId;
            return 1;
        };
        // The clock keeps a pointer to this world, so the world must live as long as the scene
        // asks for the time; the entry point never deletes it.
        TST_GetSceneClock().clock = [this] { return now; };
        room = static_cast<SGD_ChatSceneController*>(
            factory.Node_Create(u"SGD_ChatSceneController", u"room", 0));
        if (!room) std::abort();
        scene->Scene_SetRoomController(room);
        own = MakeUser(kOwnId, nullptr);
        others[0] = MakeUser(5, &otherData[0]);
        others[1] = MakeUser(6, &otherData[1]);
        navigation = scene->CreateMember<SGS_NavigationUser>(u"navigationuser", nullptr, 0);
        if (!navigation || SGS_NavigationUser::NavigationUser_Of(scene) != navigation) std::abort();
        navigation->NavigationUser_SetUser(own);
        navigation->NavigationUser_Start();
        Step();
    }

    // Builds a user from an avatar named by the decimal id and two data nodes that carry the same
    // id. The own user passes null for visualOut, since no line fires behaviour texts for it.
    SGS_User* MakeUser(int32_t id, SGD_Visual** visualOut)
    {
        const std::string digits = std::to_string(id);
        const std::u16string name(digits.begin(), digits.end());
        auto* avatar = scene->CreateMember<SGS_User>(MOS_StringTemp(name.c_str()), nullptr, 0);
        auto* user = static_cast<SGD_User*>(factory.Node_Create(u"SGD_User", u"user", 0));
        auto* visual = static_cast<SGD_Visual*>(factory.Node_Create(u"SGD_Visual", u"visual", 0));
        if (!avatar || !user || !visual) std::abort();
        user->m_UserId = id;
        user->m_PresenceState = 1;
        visual->m_OwnerId = id;
        avatar->User_Start(visual, user, 1, -1, 0, 1);
        if (visualOut) *visualOut = visual;
        return avatar;
    }

    void ToggleThird()
    {
        if (others[1])
        {
            // The deletion takes the address of a DAB_Node pointer, hence the copy; the members
            // have to be cleared by hand below.
            DAB_Node* node = others[1];
            factory.Factory_DeleteNode(&node, 0, 1);
            others[1] = nullptr;
            otherData[1] = nullptr;
        }
        else
            others[1] = MakeUser(6, &otherData[1]);
    }

    // Every input starts from empty queues with both other users in the room.
    void Reset()
    {
        // The input before may have ended with user 6 away.
        if (!others[1]) ToggleThird();
        SGS_UserPairAnimQueues& queues = navigation->NavigationUser_GetPairAnimQueues();
        while (!queues.PairAnimQueues_GetRequests().empty())
        {
            const int32_t first = queues.PairAnimQueues_GetRequests().front()->m_Animation.m_ActiveUserId;
            // Each pass removes the requests of the front one's user; if nothing went, the front
            // would stay the same and the loop would never end.
            if (!queues.PairAnimQueues_RemoveRequestsFromUser(first)) break;
        }
        while (!queues.PairAnimQueues_GetAnswers().empty())
        {
            const size_t before = queues.PairAnimQueues_GetAnswers().size();
            queues.PairAnimQueues_DropAnswer(queues.PairAnimQueues_GetAnswers().front()->m_ChatMessageId);
            // The size stands in for a result here: an answer that was not dropped would keep this
            // loop running for ever.
            if (queues.PairAnimQueues_GetAnswers().size() >= before) break;
        }
    }

    void Check()
    {
        SGS_UserPairAnimQueues& queues = navigation->NavigationUser_GetPairAnimQueues();
        bool unnamedSeen = false;
        for (const auto& answer : queues.PairAnimQueues_GetAnswers())
        {
            const bool unnamed = answer->m_AnimationName.StringMemory_IsEmpty();
            // Named, named, unnamed passes; unnamed followed by named aborts.
            if (!unnamed && unnamedSeen) std::abort();
            unnamedSeen = unnamedSeen || unnamed;
        }
        int started = 0;
        for (const auto& request : queues.PairAnimQueues_GetRequests())
        {
            const PairText& id = request->m_Animation.m_Target;
            // At least one character must follow the prefix, so "uid-5" is the shortest that
            // passes. The length is tested first because the comparison reads four units.
            if (id.StringMemory_GetLength() < 5 ||
                !MOS_StringTemp(id.StringMemory_GetText(), 4).StringTemp_IsEqual(MOS_StringTemp(u"uid-")))
                std::abort();
            // DBL_MAX marks a request that has not been started; any other expiry counts as
            // started.
            started += request->m_Expiry != DBL_MAX ? 1 : 0;
        }
        if (started > 1) std::abort();
        factory.Factory_GarbageCollect();
    }

    // Carries out one line; a kind it doesn't know, or an empty line, does nothing.
    void Row(const std::string& row)
    {
        size_t at = 0;
        const std::string kind = PairWord(row, at);
        SGS_UserPairAnimQueues& queues = navigation->NavigationUser_GetPairAnimQueues();
        if (kind == "m")
        {
            // Each field is read in its own statement because every PairWord call moves the
            // position, and C++ leaves the order of evaluating call arguments open.
            const int32_t type = int32_t(std::strtol(PairWord(row, at).c_str(), nullptr, 10));
            // The message id uses all 64 bits: "-1" becomes the largest value.
            const uint64_t id = std::strtoull(PairWord(row, at).c_str(), nullptr, 10);
            const int32_t to = int32_t(std::strtol(PairWord(row, at).c_str(), nullptr, 10));
            const int32_t other = int32_t(std::strtol(PairWord(row, at).c_str(), nullptr, 10));
            const PairText text = PairWiden(PairRest(row, at));
            room->PairAnimChatMessageReceived.Event_Fire(id, type, to, other, 0, text);
        }
        else if (kind == "b")
        {
            const int index = PairWord(row, at) == "1" ? 1 : 0;
            if (otherData[index])
                otherData[index]->BehaviorChanged.Event_Fire(PairWiden(PairRest(row, at)), -1);
        }
        else if (kind == "r")
        {
            const int32_t id = int32_t(std::strtol(PairWord(row, at).c_str(), nullptr, 10));
            // An id that nobody in the scene has is not filtered out: the result of the lookup
            // goes on to Animation_ForPair as it is.
            SGS_User* first = scene->Scene_FindUserById(id);
            const auto animation = EMB_AnimationRequest::Animation_ForPair(first, own, PairText(u"pair-hug"),
                                                                           EMB_AnimationRequest::MODE_LOOP, 0,
                                                                           0, 1.0f, -1.0f, 0.35f, PairText());
            queues.PairAnimQueues_AddRequest(
                std::make_unique<SGS_UserPairAnimQueues::Request>(scene, animation));
        }
        else if (kind == "x")
            queues.PairAnimQueues_RemoveRequestsFromUser(
                int32_t(std::strtol(PairWord(row, at).c_str(), nullptr, 10)));
        else if (kind == "t")
        {
            const double seconds = std::strtod(PairWord(row, at).c_str(), nullptr);
            // The comparisons also refuse NaN, which would otherwise stay in the clock for all
            // later inputs.
            if (seconds > 0.0 && seconds <= 100.0) now += seconds;
        }
        else if (kind == "s")
        {
            const long beats = std::strtol(PairWord(row, at).c_str(), nullptr, 10);
            // Zero and negative counts do nothing, and "s 1000000" stops after 64 steps, so one
            // line can't use up the run time.
            for (long i = 0; i < beats && i < 64; ++i) Step();
        }
        else if (kind == "l")
            ToggleThird();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzInit();
    // Built on the first call only, as setting up a scene for every input would be slow.
    static FuzzPairWorld* world = new FuzzPairWorld();
    world->Reset();
    const std::string input(reinterpret_cast<const char*>(bytes), size);
    size_t start = 0;
    while (start < input.size())
    {
        size_t end = input.find('\n', start);
        // The last line needs no newline; start then lands past the end and the loop stops.
        if (end == std::string::npos) end = input.size();
        world->Row(input.substr(start, end - start));
        start = end + 1;
        world->Check();
    }
    // One more step, so that even an input without an "s" line has its queues checked after the
    // scene has moved.
    world->Step();
    world->Check();
    return 0;
}
