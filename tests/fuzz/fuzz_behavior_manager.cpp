// Behaviour texts of other clients reaching avatars: the input is lines, each the event time (a
// decimal, "-" for none) and a text, handed to the behaviour handler of a remote avatar's and the
// own avatar's visual data; the scene steps after every fourth line and at the end. The scene's
// user navigation moves the own avatar, so pair-animation texts of the remote avatar reach its
// queues. Whatever the texts name, only behaviours are made, at most one behaviour of a manager is
// started, and the queues drain within a few quiet steps (a behaviour may send while it is
// updated: a follower without target hands the avatar to the idle behaviour).
#include "fuzz_scene_world.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "scene/avatar/sgs_user.h"
#include "scene/behaviors/sgs_behavior.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "support/presence_view_stand_in.h"

#include <cstdlib>
#include <string>

namespace
{
struct FuzzManagerWorld : FuzzSceneWorld
{
    SGS_User* users[2] = {nullptr, nullptr};
    SGD_Visual* data[2] = {nullptr, nullptr};

    FuzzManagerWorld()
    {
        DAB_Node* templates = base.DataBase_GetRoot()->Node_GetChildByPath(u"scene.template", 0);
        templates->Node_ChildAttach(factory.Node_Create(u"sgs_behaviormanager", u"behaviormanager", 0));
        TST_GetPresenceView().ownUserId = [](int32_t& id) -> int32_t
        {
            id = 17;
            return 1;
        };
        const int32_t ids[2] = {5, 17};
        for (int i = 0; i < 2; ++i)
        {
            const std::u16string name = i ? u"17" : u"5";
            users[i] = scene->CreateMember<SGS_User>(MOS_StringTemp(name.c_str()), nullptr, 0);
            auto* user = static_cast<SGD_User*>(factory.Node_Create(u"SGD_User", u"user", 0));
            data[i] = static_cast<SGD_Visual*>(factory.Node_Create(u"SGD_Visual", u"visual", 0));
            if (!users[i] || !user || !data[i]) std::abort();
            user->m_UserId = ids[i];
            user->m_PresenceState = 1;
            data[i]->m_OwnerId = ids[i];
            users[i]->User_Start(data[i], user, 1, -1, 0, 1);
        }
        auto* navigation = scene->CreateMember<SGS_NavigationUser>(u"navigationuser", nullptr, 0);
        if (!navigation) std::abort();
        navigation->NavigationUser_SetUser(users[1]);
        navigation->NavigationUser_Start();
        Step();
    }

    bool Queued()
    {
        for (SGS_User* user : users)
        {
            SGS_BehaviorManager* manager = user->Visual_GetBehaviorManager();
            if (!manager) std::abort();
            if (manager->BehaviorManager_GetQueueLength() != 0) return true;
        }
        return false;
    }

    void Check()
    {
        for (int i = 0; i < 30 && Queued(); ++i) Step();
        if (Queued()) std::abort();
        for (SGS_User* user : users)
        {
            SGS_BehaviorManager* manager = user->Visual_GetBehaviorManager();
            int32_t started = 0;
            for (int32_t i = 0; i < manager->Node_GetNumOfChildren(); ++i)
            {
                DAB_Node* child = manager->Node_GetChildAt(i);
                if (!RTTI_IsKindOf(child, SGS_Behavior::GetStaticClass())) std::abort();
                started += static_cast<SGS_Behavior*>(child)->Behavior_IsStarted() ? 1 : 0;
            }
            if (started > 1) std::abort();
        }
        factory.Factory_GarbageCollect();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzInit();
    static FuzzManagerWorld* world = new FuzzManagerWorld();
    const std::string input(reinterpret_cast<const char*>(bytes), size);
    size_t start = 0;
    int line = 0;
    while (start < input.size())
    {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const std::string row = input.substr(start, end - start);
        start = end + 1;
        const size_t space = row.find(' ');
        const std::string time = row.substr(0, space);
        const std::string body = space == std::string::npos ? std::string() : row.substr(space + 1);
        int64_t stamp = -1;
        if (time != "-") stamp = std::strtoll(time.c_str(), nullptr, 10);
        MOS_StringT<24, 1> text;
        MOS_StringT_SetFromUTF8(text, body.data(), int32_t(body.size()));
        world->data[line & 1]->BehaviorChanged.Event_Fire(text, stamp);
        if (++line % 4 == 0)
        {
            world->Step();
            world->Check();
        }
    }
    world->Step();
    world->Check();
    return 0;
}
