// Avatars as drop targets: drag labels over and dropped on the own avatar turn into LinkDropped;
// on another user's avatar into gifts of owned items and animations, bought gifts and room
// invitations, checked against the presence data, the interface controller and the presence
// connection's line. Also the quick-pick strip and the presence controller's buddy status.
#include "scene/avatar/avatar_world.h"
#include "scene/sgs_grid.h"

#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_roster.h"
#include "protocol/connection_test_support.h"
#include "scene/sgs_scene_services.h"
#include "support/interface_event_log.h"
#include "support/presence_view_stand_in.h"
#include "support/recording_drag_label.h"
#include "ui/observers/sgi_interface_controller.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
// Copies code unit by code unit into char, so it is meant for ASCII text such as ids and
// addresses; a unit that does not fit in a char would lose its upper bits. The explicit length
// means no terminator is needed.
std::string DropNarrow(const MOS_StringT<24, 1>& text)
{
    return std::string(text.StringMemory_GetText(),
                       text.StringMemory_GetText() + text.StringMemory_GetLength());
}

// What the avatars and the interface controller announced, in order.
class DropTrace : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(DropTrace, "DropTrace", RTTI_Node)

public:
    // The name given here becomes the first word of the avatar's trace lines, so it has to match
    // the expected strings in the tests, such as "own" in "own link 2 77".
    void WatchAvatar(SGS_User* avatar, const std::string& name)
    {
        m_AvatarNames[avatar] = name;
        // The handlers are held through pointers because the vector moves its elements when it
        // grows. A connected handler has to keep its address, and only the pointer to it moves.
        m_AvatarHandlers.emplace_back(std::make_unique<EVS_HandlerTemplate<DropTrace>>());
        EVS_Connect(avatar->LinkDropped, avatar, this, *m_AvatarHandlers.back(), &DropTrace::OnLinkDropped);
    }
    // There is one handler for each of the two events, so a trace watches a single interface
    // controller, once.
    void WatchInterface(SGI_InterfaceController& ui)
    {
        EVS_Connect(ui.GiveExisting, &ui, this, m_UiHandlers[0], &DropTrace::OnGiveExisting);
        EVS_Connect(ui.GiveNew, &ui, this, m_UiHandlers[1], &DropTrace::OnGiveNew);
    }
    void OnLinkDropped(const EVS_RecordT<SGS_Member::PULL_TYPE, MOS_StringT<24, 1>>& r)
    {
        // The sender picks the name, which lets one method serve both avatars. A sender that was
        // not registered with WatchAvatar would get an empty name and a trace line that starts
        // with " link".
        m_Events.push_back(m_AvatarNames[r.m_Event->Event_GetSender()] + " link " +
                           std::to_string(int32_t(r.Arg<0>())) + " " + DropNarrow(r.Arg<1>()));
    }
    void OnGiveExisting(const EVS_RecordT<int32_t, int32_t, SGD_User*>& r)
    {
        // The first number tells items from animations: giving item 21 to user 13 reads "give 1 21
        // to 13", giving animation 31 reads "give 0 31 to 13".
        m_Events.push_back("give " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()) + " to " +
                           std::to_string(r.Arg<2>()->m_UserId));
    }
    void OnGiveNew(const EVS_RecordT<SGD_ObjectTemplate*, SGD_User*>& r)
    {
        m_Events.push_back("buy " + std::to_string(r.Arg<0>()->m_TemplateId) + " for " +
                           std::to_string(r.Arg<1>()->m_UserId));
    }
    // Hands the events over and leaves an empty list, so the next check sees just what was
    // announced after this one.
    std::vector<std::string> Take() { return std::exchange(m_Events, {}); }

    std::vector<std::string> m_Events;
    std::map<const RTTI_Node*, std::string> m_AvatarNames;
    std::vector<std::unique_ptr<EVS_HandlerTemplate<DropTrace>>> m_AvatarHandlers;
    EVS_HandlerTemplate<DropTrace> m_UiHandlers[2];
};

// The host and port are ignored and every call makes a fresh fake line, so the presence controller
// runs without a network. What it sends is read back through Seen.
NET_TransportFactory DropTransport()
{
    return [](const MOS_StringT<24, 1>&, uint16_t)
    { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::make_unique<FakeLineTransport>()); };
}

// Own user 7 and receiver 13 wear model 100; the receiver is an online buddy.
constexpr int32_t kDropOwnId = 7;
// This id also appears as text in the expected events and as the name of the buddy's node, so
// changing it means changing those too.
constexpr int32_t kDropReceiverId = 13;
constexpr int32_t kDropModel = 100;
} // namespace

class AvatarDrop : public AvatarWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AvatarWorld::SetUp());
        // The presence controller's and the avatars' warnings, read before anything asks first.
        m_Assets->Switches().m_Values["-SGP_PresenceController"] = "w,e";
        m_Assets->Switches().m_Values["-SGS_User"] = "w,e";
        // LogHas can find only what these classes really write, so both read their switch here,
        // after the values above are set and before any case runs.
        SGP_PresenceController::GetStaticClass()->Class_ReadLogSwitch();
        SGS_User::GetStaticClass()->Class_ReadLogSwitch();
        m_Presence = std::make_unique<Queued<SGP_PresenceController>>(DropTransport());
        m_Presence->Marshaler_Connect(MOS_StringT<24, 1>(u"host.test"), MOS_StringT<24, 1>(u"5000"), 0);
        // The login is set by hand; no login exchange takes place on the fake line, which also
        // keeps its output free of lines the cases do not expect.
        m_Presence->m_LoggedIn = 1;
        auto* own = static_cast<SGD_User*>(Make(u"SGD_User", u"user"));
        own->m_UserId = kDropOwnId;
        m_Presence->Node_ChildAttach(own);

        // Presence data: the roster with the receiver as buddy, the inventory, the animations.
        m_Roster = static_cast<SGP_Roster*>(Make(u"SGP_Roster", u"roster"));
        m_Buddies = Make(u"dab_node", u"buddylist", m_Roster);
        // Roster entries, items, animations and templates are nodes named by their decimal id,
        // with the same id repeated in the field set after creation. Both have to agree.
        m_Buddy = static_cast<SGD_User*>(Make(u"SGD_User", u"13", m_Buddies));
        m_Buddy->m_UserId = kDropReceiverId;
        auto* inventory = static_cast<SGP_Inventory*>(Make(u"SGP_Inventory", u"inventory"));
        DAB_Node* items = Make(u"dab_node", u"itemlist", inventory);
        // Item id, template, model.
        const int32_t owned[][3] = {{21, 501, 0}, {22, 502, kDropModel}, {23, 503, 200}};
        // The three items differ in the model they fit: 0 in item 21 fits anyone, 100 in item 22
        // fits the receiver, and 200 in item 23 fits neither avatar. Dropped on the receiver they
        // give 1, 1 and 2. On the own avatar the model does not matter, and all three are
        // accepted.
        for (const auto& o : owned)
        {
            auto* item = static_cast<SGD_Object*>(Make(u"SGD_Object", Decimal(o[0]).c_str(), items));
            item->m_ObjectId = o[0];
            item->m_TemplateId = o[1];
            item->m_AvatarTemplateId = o[2];
        }
        auto* animations = static_cast<SGP_AnimationList*>(Make(u"SGP_AnimationList", u"animationlist"));
        DAB_Node* list = Make(u"dab_node", u"animlist", animations);
        const int32_t ownedAnimations[][3] = {{31, 601, kDropModel}, {32, 602, 0}};
        // Model 0 works differently here than for items: animation 32 is refused as a gift,
        // although item 21 with the same model 0 is accepted. Animation 31, made for the
        // receiver's model 100, can be given.
        for (const auto& o : ownedAnimations)
        {
            auto* animation =
                static_cast<SGP_Animation*>(Make(u"SGP_Animation", Decimal(o[0]).c_str(), list));
            animation->m_AnimationId = o[0];
            animation->m_TemplateId = o[1];
            animation->m_AvatarTemplateId = o[2];
        }
        // The casts give the braced list one common element type, without which the loop would not
        // compile. The roster, inventory and animation list are filled before they are attached.
        for (DAB_Node* child : {static_cast<DAB_Node*>(m_Roster), static_cast<DAB_Node*>(inventory),
                                static_cast<DAB_Node*>(animations)})
            m_Presence->Node_ChildAttach(child);

        // Shop templates: id, price, model, minimum level.
        const int32_t shop[][4] = {{701, 50, kDropModel, 1}, {702, 0, 0, -1},   {703, 50, 0, -1},
                                   {704, 50, 200, -1},       {705, 900, 0, -1}, {706, 50, 0, 3}};
        // Each template after 701 isolates one rule against the values set in Arrange. 702 is
        // priced 0, 703 fits any model, 704 fits another model, 705 costs 900 against 500 credits,
        // and 706 needs level 3 while the own user has 1. A level of -1 sets no minimum, as the
        // purchase of 703 shows.
        for (const auto& t : shop)
        {
            auto* made = static_cast<SGD_ObjectTemplate*>(Make(u"SGD_ObjectTemplate", Decimal(t[0]).c_str()));
            made->m_TemplateId = t[0];
            made->m_PriceQX = t[1];
            made->m_AvatarTemplateId = t[2];
            made->m_Acp = t[3];
            m_Templates[t[0]] = made;
        }

        // The presence view the application controller installs, over the same presence controller.
        SGP_PresenceController* presence = m_Presence.get();
        // These callbacks hold a raw pointer to the controller owned by m_Presence, so they may be
        // called only while it lives. TearDown keeps to that order.
        TST_GetPresenceView().ownUser = [presence]() -> SGS_UserData*
        { return presence->Presence_GetUser(); };
        TST_GetPresenceView().buddyStatus = [presence](int32_t id)
        { return presence->Presence_GetBuddyStatus(id); };
        TST_GetPresenceView().findBuddy = [presence](int32_t id, int32_t& state)
        {
            const SGD_User* user = SGP_Roster::Roster_FindBuddy(presence->Presence_GetRoster(), id);
            // The state is written only when the buddy is found; otherwise the caller's value
            // stays as it was and the false result is what counts.
            if (user) state = user->m_PresenceState;
            return user != nullptr;
        };
        TST_GetPresenceView().findOwnedItem = [presence](int32_t id) -> SGS_VisualItem*
        {
            const SGP_Inventory* owned = presence->Presence_GetInventory();
            // Null covers both a missing inventory and an id that is not in it, so the caller
            // needs just one check.
            return owned ? owned->Inventory_FindItem(id) : nullptr;
        };
        TST_GetPresenceView().findOwnedAnimation = [presence](int32_t id, int32_t& templateId, int32_t& model)
        {
            const SGP_AnimationList* owned = presence->Presence_GetAnimationList();
            const SGP_Animation* animation = owned ? owned->AnimationList_FindAnimation(id) : nullptr;
            // Returns before touching the two outputs, so they hold usable values only after a
            // true result.
            if (!animation) return false;
            templateId = animation->m_TemplateId;
            model = animation->m_AvatarTemplateId;
            return true;
        };
        TST_GetPresenceView().sendRoomInvitation = [presence](int32_t user, int32_t room)
        { presence->Presence_SendRequest(user, room); };
        // TearDown undoes this with 0 before the world is taken down, so the two calls belong
        // together.
        m_Ui.InterfaceController_PublishToSceneLayer(1);
        m_Trace.WatchInterface(m_Ui);
        m_UiLog.InterfaceEventLog_Watch(&m_Ui);
        SetOwnUserId(kDropOwnId);

        // Both users exist twice. These records belong to the avatars, while the controller has
        // its own node for user 7 and the roster its own for user 13. A case must change the right
        // copy: credits and the own level are read from the controller's user, a receiver's gift
        // checks from m_ReceiverData, and the invitation checks from m_Buddy.
        m_OwnData = MakeUserData(kDropOwnId);
        m_ReceiverData = MakeUserData(kDropReceiverId);
        m_Own = StartAvatar(u"own", m_OwnData);
        m_Other = StartAvatar(u"other", m_ReceiverData);
        ASSERT_TRUE(m_Own && m_Other);
        // The room applet lets its avatars take files.
        m_Own->Visual_SetDropKinds(4);
        m_Other->Visual_SetDropKinds(4);
        m_Trace.WatchAvatar(m_Own, "own");
        m_Trace.WatchAvatar(m_Other, "other");
        // The label is created by class name through the same factory, so its class has to be
        // registered before the next line.
        m_Factory.Factory_RegisterClass<RecordingDragLabel>();
        m_Label = static_cast<RecordingDragLabel*>(Make(u"TST_RecordingDragLabel", u"0"));
        Arrange();
    }
    void TearDown() override
    {
        // The order matters: the interface controller is withdrawn first, then the base class
        // removes the avatars and the scene, and the presence controller goes last because the
        // view's callbacks still point to it until then.
        m_Ui.InterfaceController_PublishToSceneLayer(0);
        AvatarWorld::TearDown();
        m_Presence.reset();
    }

    // Whether a line of the log holds the text.
    bool LogHas(const std::string& part)
    {
        // Searches everything logged so far, not just the latest call. A test that needs an answer
        // for one step has to clear the lines first, as the buddy status test does.
        for (const std::string& line : m_Assets->Lines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // Widening char by char is enough because a decimal number holds only digits and perhaps a
    // minus sign.
    static std::u16string Decimal(int32_t v)
    {
        const std::string d = std::to_string(v);
        return std::u16string(d.begin(), d.end());
    }
    // A node made with a parent hangs in that parent's tree; one made without is recorded in
    // m_DataNodes. Callers cast the result to the class they named without checking it, so the
    // name and the cast have to match.
    DAB_Node* Make(const char16_t* cls, const char16_t* name, DAB_Node* parent = nullptr)
    {
        DAB_Node* node = m_Factory.Node_Create(MOS_StringTemp(cls), MOS_StringTemp(name), 0);
        EXPECT_NE(node, nullptr);
        if (parent)
            parent->Node_ChildAttach(node);
        else
            m_DataNodes.push_back(node);
        return node;
    }
    // The standard world of every case: everybody online, buddies both ways, own credits 500,
    // give permission and access level 1 (both "acp"), applet type 4.
    void Arrange()
    {
        // Undoes whatever the previous case changed, so the cases do not depend on their order. A
        // new case that changes another field needs that field reset here as well.
        SGD_User* own = m_Presence->Presence_GetUser();
        own->m_PresenceState = 1;
        own->m_CreditsQX = 500;
        own->m_AvatarTemplateId = kDropModel;
        // The value 1 serves two checks. It permits giving, where 0 is refused for an item and 2
        // for an animation, and it is the level compared with a template's minimum: 701 asks for 1
        // and passes, 706 asks for 3 and fails.
        own->m_Acp = 1;
        m_ReceiverData->m_PresenceState = 1;
        m_ReceiverData->m_AvatarTemplateId = kDropModel;
        m_ReceiverData->m_Acp = 2;
        m_Buddy->m_PresenceState = 1;
        m_Buddy->m_Relation = 1;
        m_Buddy->m_ReverseRelation = 1;
        // One case detaches the buddy from the list to make the receiver a non-buddy. It is put
        // back only when it has no parent, so it is not attached a second time.
        if (!m_Buddy->Node_GetParent()) m_Buddies->Node_ChildAttach(m_Buddy);
        SetAppletType(4);
        m_Own->Visual_SetDropKinds(4);
    }
    // The label's pull type, id, text and template (0: none).
    void Pull(int32_t pull, int32_t id, const char16_t* text = u"", int32_t shopTemplate = 0)
    {
        // The template is named by its shop id and looked up with at, so an id missing from the
        // shop table throws instead of passing null unnoticed.
        TestPullIntoLabel(m_Label, pull, id, MOS_StringT<24, 1>(text),
                                     shopTemplate ? m_Templates.at(shopTemplate) : nullptr);
    }
    // The trace's events and the presence connection's lines.
    std::vector<std::string> Seen()
    {
        // Events are grouped by source, not by time: first the trace, then the connection's lines
        // marked "line", then the interface log marked "gui". Reading also empties the trace and
        // the interface log, so a call that expects nothing doubles as a reset for the next check.
        std::vector<std::string> seen = m_Trace.Take();
        for (const std::string& line : m_Presence->Queue_Take()) seen.push_back("line " + line);
        for (const InterfaceEventLog::Fired& fired : m_UiLog.m_Fired) seen.push_back("gui " + fired.name);
        m_UiLog.m_Fired.clear();
        return seen;
    }

public:
    // Public, like the data below, because the cases' lambdas reach the fixture through an
    // AvatarDrop reference. Code in a test's derived class may not use protected members that way.
    void SetAppletType(int32_t type) { m_Owners.front()->m_Type = type; }

    std::unique_ptr<Queued<SGP_PresenceController>> m_Presence;
    // Declared before the log and the trace that listen to it, so both listeners are destroyed
    // before the controller.
    SGI_InterfaceController m_Ui;
    InterfaceEventLog m_UiLog;
    DropTrace m_Trace;
    SGP_Roster* m_Roster = nullptr;
    DAB_Node* m_Buddies = nullptr;
    SGD_User* m_Buddy = nullptr;
    // Shop templates by id, as plain pointers; the nodes themselves are recorded in m_DataNodes.
    std::map<int32_t, SGD_ObjectTemplate*> m_Templates;
    SGD_User* m_OwnData = nullptr;
    SGD_User* m_ReceiverData = nullptr;
    SGS_User* m_Own = nullptr;
    SGS_User* m_Other = nullptr;
    RecordingDragLabel* m_Label = nullptr;
};

// Every case answers alike while the label only hovers (nothing happens) and when it is dropped;
// the icon shows "allowed" exactly for 1.
TEST_F(AvatarDrop, AnswersAndEventsByAvatarPullTypeAndData)
{
    struct Case
    {
        const char* what;
        bool own;
        int32_t pull, id;
        const char16_t* text;
        int32_t shopTemplate;
        // Runs after the standard Arrange, so a case states only what differs from it. Null means
        // the standard world is used as it is.
        std::function<void(AvatarDrop&)> arrange;
        // 1 accepts the label, 2 refuses it, and 0 means the avatar has nothing to say, as for an
        // item id the own user does not have.
        int32_t answer;
        // What the drop alone must produce. An accepted drop is not always a gift: template 705 at
        // 900 against 500 credits answers 1, but the event is "gui NotEnoughTarvoCash" and no
        // purchase follows.
        std::vector<std::string> events;
    };
    const auto applet = [](int32_t type) { return [type](AvatarDrop& t) { t.SetAppletType(type); }; };
    // On the own avatar an owned item or animation is translated to its template, so item 21 gives
    // "own link 3 501" and animation 31 gives "own link 7 601". Shop pulls and rooms pass their id
    // on as it is, and a link passes its text. On the other avatar the pull type can change the
    // model rule: 704, made for model 200, is refused as pull 10 but bought as pull 11, and 703,
    // for any model, is bought as pull 6 but refused as pull 8.
    const std::vector<Case> cases = {
        // The own avatar.
        {"link", true, 1, 0, u"https://x.test/a", 0, nullptr, 1, {"own link 1 https://x.test/a"}},
        {"room", true, 2, 77, u"", 0, nullptr, 1, {"own link 2 77"}},
        {"shop 4", true, 4, 701, u"", 701, nullptr, 1, {"own link 4 701"}},
        {"shop 6", true, 6, 703, u"", 0, nullptr, 1, {"own link 6 703"}},
        {"shop 8", true, 8, 704, u"", 0, nullptr, 1, {"own link 8 704"}},
        {"shop 10", true, 10, 705, u"", 0, nullptr, 1, {"own link 10 705"}},
        {"owned item 3", true, 3, 21, u"", 0, nullptr, 1, {"own link 3 501"}},
        {"owned item 5", true, 5, 22, u"", 0, nullptr, 1, {"own link 5 502"}},
        {"owned item 9", true, 9, 23, u"", 0, nullptr, 1, {"own link 9 503"}},
        {"item not owned", true, 3, 29, u"", 0, nullptr, 0, {}},
        {"owned animation", true, 7, 31, u"", 0, nullptr, 1, {"own link 7 601"}},
        {"deleted animation", true, 7, 39, u"", 0, nullptr, 0, {}},
        {"pull type 11", true, 11, 701, u"", 701, nullptr, 2, {}},
        {"pull type 0", true, 0, 0, u"", 0, nullptr, 2, {}},
        {"own-avatar applet", true, 1, 0, u"a", 0, applet(1), 2, {}},
        {"preview", true, 3, 21, u"", 0, applet(2), 2, {}},
        {"avatar viewer", true, 7, 31, u"", 0, applet(9), 2, {}},
        {"private chat", true, 2, 77, u"", 0, applet(3), 1, {"own link 2 77"}},
        {"no drop kinds", true, 2, 77, u"", 0, [](AvatarDrop& t) { t.m_Own->Visual_SetDropKinds(0); }, 2, {}},
        // Another user's avatar: room invitations.
        {"invite a buddy", false, 2, 77, u"", 0, nullptr, 1, {"line invi 13 77"}},
        {"invite while offline",
         false,
         2,
         77,
         u"",
         0,
         [](AvatarDrop& t) { t.m_Presence->Presence_GetUser()->m_PresenceState = 0; },
         2,
         {}},
        {"invite a non-buddy",
         false,
         2,
         77,
         u"",
         0,
         [](AvatarDrop& t) { t.m_Buddies->Node_ChildDetach(t.m_Buddy); },
         2,
         {}},
        {"invite a one-sided buddy",
         false,
         2,
         77,
         u"",
         0,
         [](AvatarDrop& t) { t.m_Buddy->m_ReverseRelation = 0; },
         2,
         {}},
        {"invite a buddy in state 3",
         false,
         2,
         77,
         u"",
         0,
         [](AvatarDrop& t) { t.m_Buddy->m_PresenceState = 3; },
         2,
         {}},
        {"invite an offline buddy",
         false,
         2,
         77,
         u"",
         0,
         [](AvatarDrop& t) { t.m_Buddy->m_PresenceState = 0; },
         2,
         {}},
        {"invite a buddy in state 2",
         false,
         2,
         77,
         u"",
         0,
         [](AvatarDrop& t) { t.m_Buddy->m_PresenceState = 2; },
         1,
         {"line invi 13 77"}},
        // Owned gifts.
        {"give an item for any model", false, 3, 21, u"", 0, nullptr, 1, {"give 1 21 to 13"}},
        {"give an item for the model", false, 5, 22, u"", 0, nullptr, 1, {"give 1 22 to 13"}},
        {"give an item for another model", false, 9, 23, u"", 0, nullptr, 2, {}},
        {"give an item not owned", false, 3, 29, u"", 0, nullptr, 2, {}},
        {"give without permission",
         false,
         3,
         21,
         u"",
         0,
         [](AvatarDrop& t) { t.m_Presence->Presence_GetUser()->m_Acp = 0; },
         2,
         {}},
        {"give to an offline user",
         false,
         3,
         21,
         u"",
         0,
         [](AvatarDrop& t) { t.m_ReceiverData->m_PresenceState = 0; },
         2,
         {}},
        {"give an animation", false, 7, 31, u"", 0, nullptr, 1, {"give 0 31 to 13"}},
        {"give an animation for any model", false, 7, 32, u"", 0, nullptr, 2, {}},
        {"give a deleted animation", false, 7, 39, u"", 0, nullptr, 2, {}},
        {"give an animation without permission",
         false,
         7,
         31,
         u"",
         0,
         [](AvatarDrop& t) { t.m_Presence->Presence_GetUser()->m_Acp = 2; },
         2,
         {}},
        // Bought gifts.
        {"buy for the model", false, 4, 0, u"", 701, nullptr, 1, {"buy 701 for 13"}},
        {"buy for any model", false, 6, 0, u"", 703, nullptr, 1, {"buy 703 for 13"}},
        {"buy priced 0", false, 4, 0, u"", 702, nullptr, 2, {}},
        {"buy without template", false, 10, 0, u"", 0, nullptr, 2, {}},
        {"buy for another model", false, 10, 0, u"", 704, nullptr, 2, {}},
        {"buy 11 for another model", false, 11, 0, u"", 704, nullptr, 1, {"buy 704 for 13"}},
        {"buy 8 for any model", false, 8, 0, u"", 703, nullptr, 2, {}},
        {"buy 8 for the model", false, 8, 0, u"", 701, nullptr, 1, {"buy 701 for 13"}},
        {"buy above the own level", false, 4, 0, u"", 706, nullptr, 2, {}},
        {"buy above the receiver's level",
         false,
         4,
         0,
         u"",
         701,
         [](AvatarDrop& t) { t.m_ReceiverData->m_Acp = 0; },
         2,
         {}},
        {"buy for an offline user",
         false,
         4,
         0,
         u"",
         701,
         [](AvatarDrop& t) { t.m_ReceiverData->m_PresenceState = 0; },
         2,
         {}},
        {"buy with too few credits", false, 6, 0, u"", 705, nullptr, 1, {"gui NotEnoughTarvoCash"}},
        {"buy with the exact credits",
         false,
         6,
         0,
         u"",
         705,
         [](AvatarDrop& t) { t.m_Presence->Presence_GetUser()->m_CreditsQX = 900; },
         1,
         {"buy 705 for 13"}},
        {"link on another avatar", false, 1, 0, u"a", 0, nullptr, 2, {}},
        {"pull type 12", false, 12, 21, u"", 0, nullptr, 2, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Arrange();
        if (c.arrange) c.arrange(*this);
        Pull(c.pull, c.id, c.text, c.shopTemplate);
        SGS_User* avatar = c.own ? m_Own : m_Other;
        // The last argument is 1 for hovering and 0 for a drop. The direct call checks the answer
        // itself, which the icon cannot show in full, since 0 and 2 both end up as icon 2.
        EXPECT_EQ(avatar->User_HandleDragLabel(m_Label, avatar, 1), c.answer);
        m_Scene->MemberTouchedOrDropped.Event_Fire(m_Label, avatar, 1);
        EXPECT_EQ(m_Label->m_DropIcon, c.answer == 1 ? 1 : 2);
        // Covers the direct call and the hover event together: neither may give, buy, invite or
        // link, even when the answer is 1.
        EXPECT_TRUE(Seen().empty());
        m_Scene->MemberTouchedOrDropped.Event_Fire(m_Label, avatar, 0);
        EXPECT_EQ(m_Label->m_DropIcon, c.answer == 1 ? 1 : 2);
        EXPECT_EQ(Seen(), c.events);
    }
}

// The room grid answers only for drops beside avatars: started after them, its handler runs last
// and must leave an avatar's answer on the icon.
TEST_F(AvatarDrop, ARoomGridStartedAfterTheAvatarsLeavesTheirAnswerOnTheIcon)
{
    // Created after SetUp has started both avatars, which is what puts the grid's handler behind
    // theirs.
    auto* grid = static_cast<SGS_Grid*>(
        m_Scene->Scene_CreateMember(u"SGS_Grid", u"grid", m_Scene->Scene_GetMemberNode()));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Grid_Start(3, 2, 1.0f, 1.0f, MOS_StringTemp(u"tile")), 1);
    Pull(3, 21);
    m_Scene->MemberTouchedOrDropped.Event_Fire(m_Label, m_Other, 0);
    EXPECT_EQ(m_Label->m_DropIcon, 1);
    EXPECT_EQ(Seen(), std::vector<std::string>{"give 1 21 to 13"});
    // A visual of nobody's graph is the grid's to answer.
    SGS_Visual* lamp = MakeVisual(u"lamp");
    ASSERT_NE(lamp, nullptr);
    Pull(2, 77);
    m_Scene->MemberTouchedOrDropped.Event_Fire(m_Label, lamp, 0);
    // The icon was still 1 from the accepted gift, so a 2 here shows that the grid itself answered
    // for the lamp.
    EXPECT_EQ(m_Label->m_DropIcon, 2);
}

// An avatar answers for the members chained to it, whatever else the scene holds.
TEST_F(AvatarDrop, AWornItemIsAnsweredByItsAvatar)
{
    SGS_Visual* hat = MakeVisual(u"hat");
    SGS_Visual* lamp = MakeVisual(u"lamp");
    ASSERT_TRUE(hat && lamp);
    // The chain is the hat's only tie to the avatar. Dropping on the hat must then act like
    // dropping on user 13, while the unchained lamp belongs to nobody.
    ASSERT_EQ(hat->Visual_GetGraph()->VisualGraph_ChainTo(m_Other->Visual_GetGraph(), 4), 1);
    Pull(3, 21);
    m_Scene->MemberTouchedOrDropped.Event_Fire(m_Label, hat, 0);
    EXPECT_EQ(m_Label->m_DropIcon, 1);
    EXPECT_EQ(Seen(), std::vector<std::string>{"give 1 21 to 13"});
    // A visual of nobody's graph gets no answer from any avatar: the icon stays as it was.
    Pull(2, 77);
    m_Scene->MemberTouchedOrDropped.Event_Fire(m_Label, lamp, 0);
    // The 1 is left over from the hat. With no grid in this test, nobody answers for the lamp and
    // nothing overwrites it.
    EXPECT_EQ(m_Label->m_DropIcon, 1);
    EXPECT_TRUE(Seen().empty());
}

TEST_F(AvatarDrop, QuickPickItemsReachTheAvatar)
{
    // Kind 8 arrives as link type 6 and kind 9 as link type 8, while kind 7 is dropped. The id is
    // passed through without a lookup, so 55 needs no shop template. Applet types 1, 2 and 9 and
    // drop kinds of 0 silence the pick, just as they refuse a dragged label.
    struct Case
    {
        int32_t appletType, dropKinds, kind, id;
        std::vector<std::string> events;
    } cases[] = {
        {4, 4, 8, 55, {"own link 6 55"}},
        {4, 4, 9, 56, {"own link 8 56"}},
        {4, 4, 7, 57, {}},
        {3, 4, 8, 58, {"own link 6 58"}},
        {1, 4, 8, 59, {}},
        {2, 4, 9, 60, {}},
        {9, 4, 8, 61, {}},
        {4, 0, 8, 62, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // The type and the drop kinds are set for every case, so no Arrange is needed between
        // them.
        SetAppletType(c.appletType);
        m_Own->Visual_SetDropKinds(uint32_t(c.dropKinds));
        m_Own->User_PickQuickItem(c.kind, c.id);
        EXPECT_EQ(Seen(), c.events);
    }
}

// Labels and avatars that name nobody or nothing: no answer or a refusal, nothing fired.
TEST_F(AvatarDrop, UnknownUsersAndIdsAnswerWithoutEffect)
{
    // An avatar started without user data has nothing to say: the icon says "not allowed".
    SGS_User* stranger = MakeAvatar(u"stranger");
    ASSERT_NE(stranger, nullptr);
    stranger->User_Start(nullptr, nullptr, 1, -1, 0, 0);
    Pull(2, 77);
    // Preset to "allowed" so that the 2 expected below can come only from the avatar's handler.
    m_Label->DragLabel_SetDropIcon(1);
    EXPECT_EQ(stranger->User_HandleDragLabel(m_Label, stranger, 0), 0);
    m_Scene->MemberTouchedOrDropped.Event_Fire(m_Label, stranger, 0);
    EXPECT_EQ(m_Label->m_DropIcon, 2);
    // No label, no member, a member that is no visual.
    EXPECT_EQ(m_Own->User_HandleDragLabel(nullptr, m_Own, 0), 0);
    // These events have no answer to compare. They must simply be survived, and the empty Seen at
    // the end of the test confirms that they fired nothing.
    m_Scene->MemberTouchedOrDropped.Event_Fire(nullptr, m_Own, 0);
    m_Scene->MemberTouchedOrDropped.Event_Fire(m_Label, nullptr, 0);
    m_Scene->MemberTouchedOrDropped.Event_Fire(m_Label, m_Scene->Scene_GetCamera(u"camera", 0), 0);
    // Ids nobody owns and pull types out of range: the own avatar has nothing to say about
    // items and animations and refuses the rest; another avatar refuses all. Drops of what is
    // not owned are logged.
    for (int32_t id : {INT32_MIN, -1, 0, INT32_MAX})
        for (int32_t pull : {3, 5, 7, 9, INT32_MIN, -1, INT32_MAX})
        {
            SCOPED_TRACE(std::to_string(pull) + " " + std::to_string(id));
            Pull(pull, id);
            // Only these pull types look something up among the own user's belongings. For the own
            // avatar a failed lookup gives 0, while an unknown pull type such as -1 gives 2.
            const bool owned = pull == 3 || pull == 5 || pull == 7 || pull == 9;
            EXPECT_EQ(m_Own->User_HandleDragLabel(m_Label, m_Own, 0), owned ? 0 : 2);
            EXPECT_EQ(m_Other->User_HandleDragLabel(m_Label, m_Other, 0), 2);
        }
    EXPECT_TRUE(LogHas("dropped item not owned: -2147483648"));
    EXPECT_TRUE(LogHas("dropped animation not owned: 2147483647"));
    // Without the own user's data nothing is given.
    TST_GetPresenceView().ownUser = nullptr;
    // Item 21 is owned and would be accepted for this receiver, so the refusal comes from the
    // missing own user alone.
    Pull(3, 21);
    EXPECT_EQ(m_Other->User_HandleDragLabel(m_Label, m_Other, 0), 2);
    // Nobody signed in: no avatar is the own one.
    m_Presence->Presence_GetUser()->m_UserId = -1;
    // The own avatar's data still carries id 7, which no longer matches, so it is treated as
    // someone else's avatar: a link is refused with 2 where the own avatar would answer 1.
    SetOwnUserId(-1);
    Pull(1, 0, u"a");
    EXPECT_EQ(m_Own->User_HandleDragLabel(m_Label, m_Own, 0), 2);
    EXPECT_TRUE(Seen().empty());
}

// The roster's relation pairs and the status they give; illegal relations are logged.
TEST_F(AvatarDrop, BuddyStatusFollowsTheRelationPair)
{
    // Status 10 marks the illegal pairs, the only ones logged. The reverse value is judged
    // together with the relation: 5 is illegal beside relation 1, yet relation 2 accepts a reverse
    // of 7 and gives status 4.
    struct Case
    {
        int32_t relation, reverse, status;
        bool logged;
    } cases[] = {
        {0, 1, 2, false}, {0, 2, 0, false}, {1, 0, 3, false}, {1, 1, 1, false},  {1, 2, 5, false},
        {1, 3, 8, false}, {1, 4, 9, false}, {1, 5, 10, true}, {1, -1, 10, true}, {2, 7, 4, false},
        {3, 0, 6, false}, {4, 1, 7, false}, {5, 1, 10, true}, {-1, 1, 10, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.relation) + "," + std::to_string(c.reverse));
        m_Buddy->m_Relation = c.relation;
        m_Buddy->m_ReverseRelation = c.reverse;
        // Without this, the line logged for an illegal pair such as 1,5 would still be found in
        // the legal cases after it.
        m_Assets->Lines().clear();
        EXPECT_EQ(m_Presence->Presence_GetBuddyStatus(kDropReceiverId), c.status);
        EXPECT_EQ(LogHas("Presence_GetBuddyStatus"), c.logged);
    }
    // An id that is not in the roster gives 0, the same status as the pair 0,2.
    EXPECT_EQ(m_Presence->Presence_GetBuddyStatus(99), 0);
}
