/*
 * Turns behaviour messages into one active behaviour per visual. A request gets the default
 * animation added and goes out as text, either into this manager's own queue or through the
 * presence view or room session. BehaviorManager_ReceiveText filters text and queues it.
 * BehaviorManager_Update drains the queue, replaces the active behaviour when a message names
 * another class, and then updates the active one. A queued request therefore takes effect at the
 * next pump, not inside the call. Animation requests ask the active behaviour first and fall back
 * to the idle one, which is created on demand.
 */
#include "scene/behaviors/sgs_behavior_manager.h"

#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "runtime/rtti_class.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_user_idle.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"

#include <vector>

RTTI_DEFINE_CLASS(SGS_BehaviorManager, "SGS_BehaviorManager", DAB_Node)

namespace
{
using ManagerText = SGS_BehaviorManager::Text;

constexpr int32_t kManagerTypeLog = 0;
constexpr int32_t kManagerTypeLocal = 1;
constexpr int32_t kManagerTypeNetwork = 2;
constexpr int32_t kManagerAppletChatRoom = 4;
constexpr int32_t kManagerNameOffset = 4; // "SGS_"

// The avatar, preview and private-chat scenes send through the presence connection.
bool ManagerIsPresenceApplet(int32_t type)
{
    return type == 1 || type == 2 || type == 3;
}

// Folds the letters A to Z by adding 32, so "SGS_UserIdle" becomes "sgs_useridle". Other
// characters, accented capitals included, pass unchanged.
ManagerText ManagerLower(const MOS_StringTemp& name)
{
    ManagerText lowered;
    for (int32_t i = 0; i < name.m_Length; ++i)
    {
        const char16_t unit = name.m_Text[i];
        lowered.StringMemory_AppendChar(unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit);
    }
    return lowered;
}

// Whether the factory would make a behaviour for the class name: every class record of that name
// (the factory ignores the case) is a behaviour. Decided from the records alone, so that a name
// taken from another client never constructs a node of another class.
bool ManagerNamesBehavior(const MOS_StringTemp& className)
{
    const ManagerText lowered = ManagerLower(className);
    RTTI_Class* behavior = SGS_Behavior::GetStaticClass();
    bool found = false;
    // Held until the function returns, so the class table cannot change under the loop for code
    // that takes the same lock.
    OS_CriticalSectionGuard guard(*RTTI_Class::GetStaticLock());
    const CON_Array1D<RTTI_Class*, 0>& table = *RTTI_Class::GetStaticClassTable();
    for (int32_t i = 0; i < table.Array_GetCount(); ++i)
    {
        const RTTI_Class* record = table[i];
        if (!record || !(record->Class_GetLowerName() == lowered)) continue;
        // One record of another class is enough to refuse the name, even after a behaviour
        // matched, because the factory might pick either. A name without any record is refused
        // too.
        if (!record->Class_IsKindOf(behavior)) return false;
        found = true;
    }
    return found;
}

DAB_Factory* ManagerFactoryOf(DAB_Node* node)
{
    // The factory that lists the node comes first; a node without a list owner falls back to the
    // database's factory. The node must not be null.
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner())) return factory;
    DAB_DataBase* base = SGS_GetSceneServices().dataBase;
    return base ? base->DataBase_GetFactory() : nullptr;
}

void ManagerDeleteNode(DAB_Node* node)
{
    if (!node) return;
    if (DAB_Factory* factory = ManagerFactoryOf(node))
        factory->Factory_DeleteNode(&node, 0, 0);
    else if (DAB_Node* parent = node->Node_GetParent())
        parent->Node_ChildDetach(node);
}

bool ManagerIsGarbage(const DAB_Node* node)
{
    return (node->m_Flags & DAB_Node::FLAG_GARBAGE) != 0;
}
} // namespace

SGS_BehaviorManager::SGS_BehaviorManager()
    : m_DefaultAnimation(Animation::Animation_ByType(SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE::DEFAULT,
                                                     Animation::MODE_LOOP, 0, 0, 1.0f, -1.0f,
                                                     Animation::kDefaultBlendTime, Text()))
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_BehaviorManager::~SGS_BehaviorManager()
{
    UserBehaviorModified.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_Visual* SGS_BehaviorManager::BehaviorManager_GetVisual() const
{
    return m_Visual.Get();
}

SGS_User* SGS_BehaviorManager::BehaviorManager_GetUser() const
{
    return m_User.Get();
}

void SGS_BehaviorManager::BehaviorManager_SetVisual(SGS_Visual* visual)
{
    if (m_Visual.Get() != visual) m_Visual.Reference_Assign(visual);
    // Visuals that are not users leave m_User null, and the animation requests below then fail.
    m_User.Reference_Assign(RTTI_IsKindOf(visual, SGS_User::GetStaticClass()) ? static_cast<SGS_User*>(visual)
                                                                              : nullptr);
    // Restarts the count that Behavior_IsAnimationAllowed uses to recognise the first message. It
    // happens even when the same visual is set again.
    m_AppliedCount = 0;
}

SGS_Behavior* SGS_BehaviorManager::BehaviorManager_GetActiveBehavior() const
{
    SGS_Behavior* active = m_Active.Get();
    // m_Active is set shortly before Behavior_Start runs, so the started flag is tested as well.
    return active && active->Behavior_IsStarted() ? active : nullptr;
}

bool SGS_BehaviorManager::BehaviorManager_IsOwnAvatar() const
{
    const SGS_User* user = m_User.Get();
    return user && (user->Visual_GetFlags() & SGS_Visual::VF_OWN) != 0;
}

void SGS_BehaviorManager::BehaviorManager_Fire(SGS_Behavior* behavior, BEHAVIOR_EVENT event)
{
    // Listeners hear about the own avatar's behaviours; changes on other visuals raise no event.
    if (BehaviorManager_IsOwnAvatar()) UserBehaviorModified.Event_Fire(behavior, event);
}

// ---- creation ----

SGS_Behavior* SGS_BehaviorManager::BehaviorManager_BehaviorCreate(const MOS_StringTemp& className,
                                                                  int32_t localOnly, Message* message)
{
    // "SGS_UserIdle" has 12 characters and gives the child name "UserIdle"; a name shorter than 4
    // gives an empty one. The skipped characters are not compared with "SGS_".
    const int32_t skip = className.m_Length < kManagerNameOffset ? className.m_Length : kManagerNameOffset;
    const MOS_StringTemp childName(className.m_Text + skip, className.m_Length - skip);

    bool path = false;
    for (int32_t i = 0; i < childName.m_Length && !path; ++i) path = childName.m_Text[i] == u'.';
    DAB_Node* child = path ? Node_GetChildByPath(childName, 0) : Node_GetChild(childName, 0);
    if (RTTI_IsKindOf(child, SGS_Behavior::GetStaticClass()))
    {
        auto* behavior = static_cast<SGS_Behavior*>(child);
        // The message now belongs to the behaviour. A null message clears the one it had, which is
        // why BehaviorManager_GetIdleBehavior looks for the child itself before it calls this
        // method.
        behavior->Behavior_SetMessage(message);
        if (localOnly)
            behavior->Behavior_SetFlags(behavior->Behavior_GetFlags() | SGS_Behavior::FLAG_LOCAL_ONLY);
        return behavior;
    }

    DAB_Node* node = nullptr;
    DAB_Factory* factory = ManagerFactoryOf(this);
    // The name check comes before the factory call because the class name can come from received
    // text.
    if (factory && ManagerNamesBehavior(className)) node = factory->Node_Create(className, childName, 0);
    if (RTTI_IsKindOf(node, SGS_Behavior::GetStaticClass()))
    {
        auto* behavior = static_cast<SGS_Behavior*>(node);
        // Set before the node is attached, so Behavior_OnCreated can already read the message.
        behavior->Behavior_SetMessage(message);
        // The node owns the message now and deletes it in its destructor. Without this reset the
        // delete at the end would free it a second time.
        message = nullptr;
        Node_ChildAttach(behavior);
        // A child of another class under that name keeps the place: the new node goes again.
        if (behavior->Node_GetParent() == this)
        {
            behavior->Behavior_OnCreated();
            if (localOnly)
                behavior->Behavior_SetFlags(behavior->Behavior_GetFlags() | SGS_Behavior::FLAG_LOCAL_ONLY);
            return behavior;
        }
        node = behavior;
    }
    // A node can come from no other source than the factory, so factory is not null here. The
    // message is released on this path too: whatever the outcome, the caller no longer owns it.
    if (node) factory->Factory_DeleteNode(&node, 0, 1);
    delete message;
    RTTI_Class* cls = GetStaticClass();
    cls->Class_Error("SGS_BehaviorManager::BehaviorManager_BehaviorCreate",
                     MOS_StringTemp(u"no behavior created"), GetClass());
    return nullptr;
}

// ---- messages ----

bool SGS_BehaviorManager::BehaviorManager_BehaviorRequest(Message& message, int32_t type)
{
    SGS_Visual* visual = m_Visual.Get();
    SGS_Scene* scene = visual ? visual->Member_GetScene() : nullptr;
    // Without a live scene or any chunk, the request is refused before the message is altered.
    if (type > kManagerTypeNetwork || !message.ChunkedData_HasChunks() || !scene || ManagerIsGarbage(scene))
        return false;

    // The own avatar's lasting idle animation becomes the default that every message carries.
    if (RTTI_IsKindOf(message.m_Owner, SGS_UserIdle::GetStaticClass()) && BehaviorManager_IsOwnAvatar() &&
        message.Message_HasChunk(SGS_Behavior::CHUNK_ANIMATION))
    {
        const Animation animation = message.Message_GetAnimation(SGS_Behavior::CHUNK_ANIMATION);
        // Updated before the message gets its default chunk, so this very message already carries
        // the new default.
        if (message.m_Owner->Behavior_IsLastingAnimation(animation)) m_DefaultAnimation = animation;
    }
    message.Message_SetAnimation(m_DefaultAnimation, SGS_Behavior::CHUNK_DEFAULT_ANIMATION, false);

    const int32_t applet = scene->Scene_GetAppletType();
    if (type == kManagerTypeLog)
    {
        GetStaticClass()->Class_LogIfEnabled(RTTI_Class::LOG_INFO,
                                             "SGS_BehaviorManager::BehaviorManager_BehaviorRequest",
                                             MOS_StringTemp(message.Message_ToText()), GetClass());
    }
    else if (type == kManagerTypeLocal)
    {
        if (ManagerIsPresenceApplet(applet)) message.Message_RemoveChunk(SGS_Behavior::CHUNK_PATH);
        // The message takes the same way through text as a received one, so a copy is queued and
        // the caller keeps the original. The text was built here, hence age 0.
        BehaviorManager_ReceiveText(MOS_StringTemp(message.Message_ToText()), 0.0f);
    }
    else if (SGS_User* user = m_User.Get())
    {
        // Another user's avatar can be driven locally, but nothing is sent in its name.
        if (!BehaviorManager_IsOwnAvatar()) return false;
        if (ManagerIsPresenceApplet(applet))
        {
            message.Message_RemoveChunk(SGS_Behavior::CHUNK_PATH);
            BehaviorManager_SendToPresence(scene, Text(message.Message_ToText()));
        }
        else if (applet == kManagerAppletChatRoom)
        {
            if (SGS_UserData* data = user->User_GetUserData())
            {
                // The position is added for the chat room; the presence route goes without it.
                message.Message_AddPosition(0);
                if (SGS_RoomSession* room = SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController()))
                    room->RoomSession_SendBehavior(data->UserData_GetId(), 0, message.Message_ToText());
            }
        }
    }
    else if (auto* data = dynamic_cast<SGS_VisualData*>(visual->Visual_GetDataNode()))
    {
        // Here the second id is filled and the user id is 0; for avatars it is the other way
        // round.
        if (SGS_RoomSession* room = SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController()))
            room->RoomSession_SendBehavior(0, data->VisualData_GetId(), message.Message_ToText());
    }
    // True means that the request passed the checks above. It does not tell whether the text was
    // queued or a connection was there to send it.
    return true;
}

void SGS_BehaviorManager::BehaviorManager_SendToPresence(SGS_Scene* scene, const Text& text)
{
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    RTTI_List* users = scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_USER, 0);
    if (!users || !view) return;
    // The ids first: sending may change the list.
    std::vector<int32_t> ids;
    RTTI_List::Iterator walk;
    for (RTTI_Node* node = walk.Iterator_First(*users); node; node = walk.Iterator_Next())
    {
        if (!RTTI_IsKindOf(node, SGS_User::GetStaticClass())) continue;
        const SGS_UserData* data = static_cast<SGS_User*>(node)->User_GetUserData();
        // Users without data or with a presence state of 0 or less get nothing.
        if (data && data->UserData_GetPresenceState() > 0) ids.push_back(data->UserData_GetId());
    }
    for (int32_t id : ids) view->PresenceView_SendBehavior(id, text);
}

bool SGS_BehaviorManager::BehaviorManager_ReceiveText(const MOS_StringTemp& text, float age)
{
    SGS_Visual* visual = m_Visual.Get();
    if (!visual || ManagerIsGarbage(this)) return false;
    SGS_Scene* scene = visual->Member_GetScene();
    auto* message = new Message(text, scene ? scene->Scene_GetTime() : 0.0f, age);
    const SGS_User* user = m_User.Get();
    // The own avatar takes only what this client built; the server's copies lack the local origin.
    const bool fromHere = (user && !BehaviorManager_IsOwnAvatar()) ||
                          message->Message_HasChunk(SGS_Behavior::CHUNK_LOCAL_ORIGIN);
    // To be queued, a message needs chunks, a behaviour type, an accepted origin and the right
    // scene. Another user's avatar passes the origin test without the local chunk; the own avatar
    // needs it.
    if (message->ChunkedData_HasChunks() &&
        !message->Message_GetBehaviorType(Text()).StringMemory_IsEmpty() && fromHere &&
        message->Message_IsForScene(scene))
    {
        // The queue holds the message from here on; a refused message is deleted below.
        message->Message_Enqueue(m_Queue);
        return true;
    }
    delete message;
    return false;
}

void SGS_BehaviorManager::BehaviorManager_Pump()
{
    if (m_Queue.ListDLL_GetCount() == 0) return;
    // What arrives while the messages are applied waits for the next tick.
    Message::Queue taken;
    while (auto* first = m_Queue.ListDLL_GetFirst()) first->Node_GetItem()->Message_Enqueue(taken);

    while (auto* first = taken.ListDLL_GetFirst())
    {
        Message* message = first->Node_GetItem();
        // Unlinked before use, because the behaviour that takes the message may delete it while
        // the queue still exists.
        taken.ListBase_Unlink(first);

        // Taken over first, so a behaviour that asks for the default while handling this message
        // gets the new one.
        if (message->Message_HasChunk(SGS_Behavior::CHUNK_DEFAULT_ANIMATION))
            m_DefaultAnimation = message->Message_GetAnimation(SGS_Behavior::CHUNK_DEFAULT_ANIMATION);

        SGS_Behavior* active = m_Active.Get();
        if (active && !message->Message_IsBehaviorClass(active))
        {
            // The order matters: the behaviour stops, listeners still see a living object,
            // m_Active is cleared, and the node is deleted last.
            active->Behavior_Stop();
            BehaviorManager_Fire(active, BEHAVIOR_ENDED);
            m_Active = nullptr;
            ManagerDeleteNode(active);
            active = nullptr;
        }

        if (active)
            active->Behavior_SetMessage(message);
        else
        {
            // The message names the class without its prefix: "UserIdle" becomes "SGS_UserIdle".
            Text className(u"SGS_");
            className += message->Message_GetBehaviorType(Text());
            const bool localOnly = message->Message_IsLocalOnly();
            active = BehaviorManager_BehaviorCreate(MOS_StringTemp(className), localOnly ? 1 : 0, message);
            // BehaviorManager_BehaviorCreate has deleted the message already, so it must not be
            // touched here. The message is not counted and no behaviour is active.
            if (!active) continue;
            m_Active = active;
            active->Behavior_Start();
            BehaviorManager_Fire(active, BEHAVIOR_STARTED);
        }

        // Raised before the call, so the first message is handled with a count of 1. A new
        // behaviour reports BEHAVIOR_STARTED and then BEHAVIOR_MESSAGE; a continuing one reports
        // the latter alone.
        ++m_AppliedCount;
        active->Behavior_OnMessage();
        BehaviorManager_Fire(active, BEHAVIOR_MESSAGE);
    }
}

void SGS_BehaviorManager::BehaviorManager_Update()
{
    // Pumping first lets a behaviour that starts in this tick get its first update in the same
    // tick.
    BehaviorManager_Pump();
    if (SGS_Behavior* active = BehaviorManager_GetActiveBehavior()) active->Behavior_Update();
}

SGS_BehaviorManager::Animation SGS_BehaviorManager::BehaviorManager_GetDefaultAnimation(int32_t mode,
                                                                                        int32_t order) const
{
    Animation animation = m_DefaultAnimation;
    if (mode != Animation::MODE_NONE) animation.m_Mode = mode;
    if (order != Animation::START_DEFAULT) animation.m_Start = order;
    animation.Animation_UpdatePlayCode();
    return animation;
}

// ---- animation requests ----

bool SGS_BehaviorManager::BehaviorManager_MayPlay(const Animation& animation)
{
    SGS_User* user = m_User.Get();
    if (animation.m_Mode == Animation::MODE_NONE || !user) return false;
    if (!animation.Animation_MatchesFilter(SGS_Behavior::kFilterPair)) return true;
    SGS_User* partner = animation.Animation_GetPartner(user);
    // A pair animation needs a partner who is present and whose active behaviour does not answer
    // 0. A partner without an active behaviour agrees.
    if (!partner) return false;
    SGS_Behavior* partnerActive = partner->Visual_GetActiveBehavior();
    return !partnerActive || partnerActive->Behavior_CheckAnimation(animation) != 0;
}

// Asks the questions that BehaviorManager_PlayAnimation starts with, but plays nothing. A true
// answer is no promise that playing succeeds.
bool SGS_BehaviorManager::BehaviorManager_CanPlayAnimation(const Animation& animation)
{
    if (!BehaviorManager_MayPlay(animation)) return false;
    SGS_Behavior* active = BehaviorManager_GetActiveBehavior();
    return !active || active->Behavior_CheckAnimation(animation) != 0;
}

bool SGS_BehaviorManager::BehaviorManager_PlayAnimation(const Animation& animation, int32_t local)
{
    if (!BehaviorManager_MayPlay(animation)) return false;
    if (SGS_Behavior* active = BehaviorManager_GetActiveBehavior())
    {
        // 0 refuses, 1 lets the active behaviour play, 2 goes on to the idle one. After a 1, the
        // result of playing decides again: 0 is success, 2 goes on to idle, and anything else
        // fails.
        const int32_t check = active->Behavior_CheckAnimation(animation);
        if (check == 1)
        {
            const int32_t played = active->Behavior_PlayAnimation(animation, local, 1);
            if (played == 0) return true;
            if (played != 2) return false;
        }
        else if (check != 2)
            return false;
    }
    SGS_UserIdle* idle = BehaviorManager_GetIdleBehavior();
    if (!idle) return false;
    // If the idle behaviour does not answer 1, its default is played in place of the requested
    // animation, and that result is returned.
    if (idle->Behavior_CheckAnimation(animation) == 1) return idle->UserIdle_PlayAnimation(animation, local);
    return idle->UserIdle_PlayDefault(local);
}

bool SGS_BehaviorManager::BehaviorManager_PlayIdleAnimation(const Animation& animation, int32_t local)
{
    // Goes straight to the idle behaviour, without BehaviorManager_MayPlay and without asking the
    // active behaviour.
    SGS_UserIdle* idle = m_User.Get() ? BehaviorManager_GetIdleBehavior() : nullptr;
    return idle && idle->UserIdle_PlayAnimation(animation, local);
}

bool SGS_BehaviorManager::BehaviorManager_SendIdleState(int32_t local)
{
    SGS_UserIdle* idle = m_User.Get() ? BehaviorManager_GetIdleBehavior() : nullptr;
    return idle && idle->UserIdle_SendState(local);
}

bool SGS_BehaviorManager::BehaviorManager_PlayIdleDefault(int32_t local)
{
    SGS_UserIdle* idle = m_User.Get() ? BehaviorManager_GetIdleBehavior() : nullptr;
    return idle && idle->UserIdle_PlayDefault(local);
}

SGS_UserIdle* SGS_BehaviorManager::BehaviorManager_GetIdleBehavior()
{
    if (!m_Visual.Get()) return nullptr;
    const RTTI_Class* idleClass = SGS_UserIdle::GetStaticClass();
    const Text& className = idleClass->Class_GetName();
    // An existing idle behaviour keeps its message.
    DAB_Node* child = Node_GetChild(MOS_StringTemp(className.StringMemory_GetText() + kManagerNameOffset,
                                                   className.StringMemory_GetLength() - kManagerNameOffset),
                                    0);
    // Returned as it is, since BehaviorManager_BehaviorCreate would replace its message with null.
    if (RTTI_IsKindOf(child, idleClass)) return static_cast<SGS_UserIdle*>(child);
    // The new behaviour is neither active nor started yet. When a message of its class is pumped,
    // the child is found by name and started then.
    SGS_Behavior* made = BehaviorManager_BehaviorCreate(MOS_StringTemp(className), 0, nullptr);
    return RTTI_IsKindOf(made, idleClass) ? static_cast<SGS_UserIdle*>(made) : nullptr;
}

int32_t SGS_BehaviorManager::BehaviorManager_GetQueueLength() const
{
    // Messages that a running pump has already taken out are not counted.
    return m_Queue.ListDLL_GetCount();
}
