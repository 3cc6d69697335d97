// The room item menu on the program's layout with a room session and the presence client's
// templates: the buy state and the buy entries as the template, a pending purchase and the balances
// change; the "Use" entry by kind, slot and the DJ seat's check, and for DJ and quiz seats by the own
// avatar's behaviour and the room's quiz; pick, remove and edit by the room's rights; the menu closing
// with its item; refused starts; the actions.
#include "windows/buddy_menu_world.h"

#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "presence/sgd_object.h"
#include "presence/sgd_visual.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_quiz.h"
#include "scene/sgs_quiz_show.h"
#include "support/quiz_panel.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The one id PlaceItem gives every item. The tests also rely on it as text: the visual is created
// under the name "501", and the events are expected as "info 501" or "pickup 501".
constexpr int32_t kItemId = 501;

// A visual of the room whose item can be used (a link that is active).
class ItemMenuUsableVisual : public SGS_Visual
{
    // The test registers this class with the factory and has the scene create it from the same
    // string, so the name declared here and the one passed to Scene_CreateMember must stay equal.
    RTTI_DECLARE_CLASS_INLINE(ItemMenuUsableVisual, "ItemMenuUsableVisual", SGS_Visual)

public:
    // A constant 1 takes the base class's own conditions out of the test, so the "Use" entry
    // depends only on the menu finding this visual for its item.
    int32_t Visual_IsInteractive() override { return 1; }
};
// Every placed item refers to this template, and the buy events carry this id and not the item's:
// "buy 50 2" comes from item 501.
constexpr int32_t kTemplateId = 50;

// Puts a room controller and one item at a time on top of the shared menu world. The owner ids
// used throughout have fixed roles: 7 is the own user, 8 the owner of the room and 9 somebody
// else. The usual order in a test is PlaceItem, Open, then TemplateArrives if prices or the title
// matter.
class ChatSceneItemMenuTest : public BuddyMenuWorld
{
protected:
    void SetUp() override
    {
        BuddyMenuWorld::SetUp();
        m_Room = Make<SGD_ChatSceneController>(u"data.template.chatscenecontroller", u"controller");
        ASSERT_NE(m_Room, nullptr);
        // The reset comes before the room's integers are written, so the values below are the ones
        // the tests start with.
        m_Room->ChatSceneController_Reset();
        RoomInteger(u"sceneid", 31);
        RoomInteger(u"ownerid", 8);
        // With TemplateArrives' default prices of 100 and 250, the first balance is ample and the
        // second is exactly enough, so a default menu also covers the case where balance and price
        // are equal.
        m_Own->m_CreditsQX = 1000;
        m_Own->m_CreditsQZ = 250;
        m_Own->m_Acg = 2;
        m_Own->m_Acp = 0;
    }
    // Changes an integer the controller already has and fails if there is none of that name, so a
    // misspelt name cannot quietly create a new one. The assertion leaves only this helper; the
    // calling test carries on.
    void RoomInteger(const char16_t* name, int32_t value)
    {
        DAB_S32* node = m_Room->FindNode<DAB_S32>(MOS_StringTemp(name));
        ASSERT_NE(node, nullptr);
        node->S32_SetValue(value, 0);
    }
    // A placed item of the room.
    SGD_Object* PlaceItem(const char16_t* kind, int32_t owner, const char16_t* templateMeta = u"",
                          const char16_t* meta = u"")
    {
        DAB_Node* items = m_Room->ChatSceneController_GetItems();
        EXPECT_NE(items, nullptr);
        // Table tests place an item per row under the same id. The previous one is detached and
        // deleted first, so the room never holds two items numbered 501.
        if (DAB_Node* old = m_Room->ChatSceneController_GetItem(kItemId))
        {
            items->Node_ChildDetach(old);
            Factory()->Factory_DeleteNode(&old, 0, 1);
        }
        auto* item = static_cast<SGD_Object*>(Factory()->Node_Create(
            u"SGD_Object", MOS_StringTemp(SGS_Menu::Text(std::to_string(kItemId).c_str())), 0));
        item->m_ObjectId = kItemId;
        item->m_TemplateId = kTemplateId;
        item->m_Type = ChatText(kind);
        item->m_OwnerId = owner;
        item->m_RoomId = 31;
        item->m_TemplateMeta = ChatText(templateMeta);
        item->m_Meta = ChatText(meta);
        // The item joins the room only after its fields are filled, so nothing that reaches it
        // through the room's items sees it half set up.
        items->Node_ChildAttach(item);
        return item;
    }
    // Opens a new menu on the item with the room's scene. The recorder is attached before the
    // start, so events raised while starting would be caught too. A function that returns a value
    // cannot use ASSERT_NE, hence the EXPECT_NE followed by a plain return; callers check for null
    // themselves.
    SGS_ChatSceneItemMenu* Open(SGD_Object* item)
    {
        auto* menu = Menu<SGS_ChatSceneItemMenu>(3);
        EXPECT_NE(menu, nullptr);
        if (!menu) return nullptr;
        m_Recorder.Watch(menu);
        menu->ChatSceneItemMenu_Start(m_Room, item, m_Scene);
        return menu;
    }
    // The server's answer to the template request (the presence client's placeholder is filled).
    void TemplateArrives(const char16_t* name = u"Lamp", int32_t shop = 1, int32_t priceQX = 100,
                         int32_t priceQZ = 250, int32_t acg = 0, int32_t acp = 0, int32_t id = kTemplateId)
    {
        // The lookup always uses kTemplateId, while the id parameter only goes into the filled
        // data. That lets a row fill the placeholder of template 50 with id -1 and so play a
        // template that is not valid.
        SGD_ObjectTemplate* t = m_Presence->Presence_GetObjectTemplate(1, kTemplateId);
        ASSERT_NE(t, nullptr);
        t->ObjectTemplate_Set(id, 1, 2, ChatText(u"lamp"), ChatText(name), ChatText(), ChatText(), shop,
                              priceQX, priceQZ, 0, 0, MAT_Vector2{1.0f, 1.0f}, 0, acg, acp, -1, -1, 0, 0, 0,
                              0, 0, ChatText(), 0, -1, -1, -1, ChatText());
    }
    // The own avatar's active behaviour becomes one of the class, as a message of this client
    // applies it.
    void OwnBehavior(const std::string& type)
    {
        // Needs AddOwnAvatar to have run, as the scene has no local user otherwise. The assertions
        // here end only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the
        // test as well.
        SGS_User* own = m_Scene->Scene_GetLocalUser();
        ASSERT_NE(own, nullptr);
        SGS_BehaviorManager* manager = own->Visual_GetBehaviorManager();
        ASSERT_NE(manager, nullptr);
        // The type is written without its class prefix: "UserDJ" goes into the message and the
        // class expected at the end is "SGS_UserDJ". The scene's own key is part of the text, so
        // it has to be built anew for each scene.
        const std::string text = "|0,0," + Narrow(SGS_Behavior::Message::Message_GetSceneKey(m_Scene)) +
                                 "|1,0," + type + "|13,1,1";
        ASSERT_TRUE(manager->BehaviorManager_ReceiveText(MOS_StringTemp(SGS_Menu::Text(text.c_str())), 0.0f));
        // The manager is updated by hand so that the received behaviour is the active one when it
        // is read in the next step, without waiting for a frame.
        manager->BehaviorManager_Update();
        SGS_Behavior* active = own->Visual_GetActiveBehavior();
        ASSERT_NE(active, nullptr);
        // Checking the class here separates a behaviour that was not taken up from a menu that
        // reacts wrongly to one that was.
        ASSERT_EQ(Narrow(MOS_StringTemp(active->GetClass()->Class_GetName())), "SGS_" + type);
    }
    // BuyQX, BuyQZ and their captions.
    static std::vector<std::string> Buy(SGS_ContextMenu* menu)
    {
        return {State(menu, u"BuyQX"), State(menu, u"BuyQZ"), Caption(menu, u"BuyQX"),
                Caption(menu, u"BuyQZ")};
    }

    SGD_ChatSceneController* m_Room = nullptr;
};
} // namespace

TEST_F(ChatSceneItemMenuTest, TheTitleAndTheBuyEntriesWaitForTheTemplate)
{
    // The item belongs to user 9 and no template has arrived, so the menu starts with
    // placeholders: dots for the title and buy captions without a price.
    SGS_ChatSceneItemMenu* menu = Open(PlaceItem(u"floor", 9));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Title(menu), "...");
    EXPECT_EQ(Buy(menu), (std::vector<std::string>{"off", "off", "Buy for QX", "Buy for QZ"}));
    // The start asked the presence server for the template.
    bool asked = false;
    // The queue may hold other requests as well, so the result is gathered over all lines instead
    // of expecting the request at a fixed place.
    for (const std::string& line : m_Presence->Queue_Take())
        asked = asked || line.find("itti") != std::string::npos;
    EXPECT_TRUE(asked);
    // Before the template is known: no buy state, and a balance change keeps the title.
    EXPECT_EQ(menu->ChatSceneItemMenu_GetBuyState(), 0);
    // Fired without changing a balance, to show that the handler copes with a template that is
    // still unknown.
    m_Own->CreditsChanged.Event_Fire();
    EXPECT_EQ(Title(menu), "...");

    TemplateArrives();
    EXPECT_EQ(Title(menu), "Lamp");
    EXPECT_EQ(menu->ChatSceneItemMenu_GetBuyState(), 3);
    EXPECT_EQ(Buy(menu), (std::vector<std::string>{"on", "on", "Buy for 100 QX", "Buy for 250 QZ"}));
    // A template that arrives with an empty name still replaces the title, with question marks in
    // place of the waiting dots, so the two cases can be told apart.
    TemplateArrives(u"");
    EXPECT_EQ(Title(menu), "????????");

    // A purchase in progress changes nothing; the update only ever enables.
    m_Presence->m_PendingPurchase = 4;
    m_Presence->PurchasePending.Event_Fire(1);
    // The state drops to 0 while the entry stays on. The entry's look therefore does not tell
    // whether a purchase is possible at this moment; the buy state does.
    EXPECT_EQ(menu->ChatSceneItemMenu_GetBuyState(), 0);
    EXPECT_EQ(State(menu, u"BuyQZ"), "on");
}

// Pins down the buy state. 1 means only the QZ price can be paid, 2 only the QX price and 3 both,
// so the two currencies add up like bits. 4 is given for a template that is not in the shop or
// whose acg does not fit the own user's. 0 covers an invalid template id, a pending purchase, too
// low an acp and no payable price.
TEST_F(ChatSceneItemMenuTest, BuyStateTable)
{
    const int32_t big = std::numeric_limits<int32_t>::max();
    const struct
    {
        const char* what;
        // The template's side of the row, handed to TemplateArrives. A price of 0 or -1 means not
        // sold in that currency: with prices 0 and 250 the state is 1 and the QX caption keeps its
        // plain "Buy for QX".
        int32_t id, shop, priceQX, priceQZ, acg, acp;
        // The own user's side. An acg of 3 on the template admits users with 3 and 5 but not 2, so
        // this is no simple equality test.
        int32_t ownAcg, ownAcp, balanceQX, balanceQZ;
        uint32_t pending;
        int32_t state;
        // The states and captions in the order Buy returns them. In states 1 to 3 each positive
        // price is shown even if it cannot be paid: with 249 against 250 the QZ entry is off but
        // still reads "Buy for 250 QZ". In states 0 and 4 both captions stay plain.
        std::vector<std::string> entries;
    } rows[] = {
        {"template id -1",
         -1,
         1,
         100,
         250,
         0,
         0,
         2,
         0,
         1000,
         250,
         0,
         0,
         {"off", "off", "Buy for QX", "Buy for QZ"}},
        {"not in the shop",
         kTemplateId,
         0,
         100,
         250,
         0,
         0,
         2,
         0,
         1000,
         250,
         0,
         4,
         {"off", "off", "Buy for QX", "Buy for QZ"}},
        {"purchase pending",
         kTemplateId,
         1,
         100,
         250,
         0,
         0,
         2,
         0,
         1000,
         250,
         9,
         0,
         {"off", "off", "Buy for QX", "Buy for QZ"}},
        {"type 3 seen by type 5",
         kTemplateId,
         1,
         100,
         250,
         3,
         0,
         5,
         0,
         1000,
         250,
         0,
         3,
         {"on", "on", "Buy for 100 QX", "Buy for 250 QZ"}},
        {"type 3 seen by type 2",
         kTemplateId,
         1,
         100,
         250,
         3,
         0,
         2,
         0,
         1000,
         250,
         0,
         4,
         {"off", "off", "Buy for QX", "Buy for QZ"}},
        {"type 3 seen by type 3",
         kTemplateId,
         1,
         100,
         250,
         3,
         0,
         3,
         0,
         1000,
         250,
         0,
         3,
         {"on", "on", "Buy for 100 QX", "Buy for 250 QZ"}},
        {"privilege below",
         kTemplateId,
         1,
         100,
         250,
         0,
         2,
         2,
         1,
         1000,
         250,
         0,
         0,
         {"off", "off", "Buy for QX", "Buy for QZ"}},
        {"second currency short by one",
         kTemplateId,
         1,
         100,
         250,
         0,
         0,
         2,
         0,
         1000,
         249,
         0,
         2,
         {"on", "off", "Buy for 100 QX", "Buy for 250 QZ"}},
        {"no first-currency price",
         kTemplateId,
         1,
         0,
         250,
         0,
         0,
         2,
         0,
         1000,
         250,
         0,
         1,
         {"off", "on", "Buy for QX", "Buy for 250 QZ"}},
        {"first currency short",
         kTemplateId,
         1,
         100,
         250,
         0,
         0,
         2,
         0,
         99,
         250,
         0,
         1,
         {"off", "on", "Buy for 100 QX", "Buy for 250 QZ"}},
        {"prices -1",
         kTemplateId,
         1,
         -1,
         -1,
         0,
         0,
         2,
         0,
         1000,
         250,
         0,
         0,
         {"off", "off", "Buy for QX", "Buy for QZ"}},
        {"largest prices and balances",
         kTemplateId,
         1,
         big,
         big,
         0,
         0,
         2,
         0,
         big,
         big,
         0,
         3,
         {"on", "on", "Buy for 2147483647 QX", "Buy for 2147483647 QZ"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        m_Own->m_Acg = row.ownAcg;
        m_Own->m_Acp = row.ownAcp;
        m_Own->m_CreditsQX = row.balanceQX;
        m_Own->m_CreditsQZ = row.balanceQZ;
        m_Presence->m_PendingPurchase = row.pending;
        // Each row needs a new menu because updates only ever turn buy entries on; in a menu kept
        // from the row before, an entry enabled there would stay on.
        SGS_ChatSceneItemMenu* menu = Open(PlaceItem(u"floor", 9));
        ASSERT_NE(menu, nullptr);
        TemplateArrives(u"Lamp", row.shop, row.priceQX, row.priceQZ, row.acg, row.acp, row.id);
        EXPECT_EQ(menu->ChatSceneItemMenu_GetBuyState(), row.state);
        EXPECT_EQ(Buy(menu), row.entries);
    }
}

// Follows one menu through changes after its template is known. It starts with a purchase pending
// and no QZ, so the template's arrival alone enables nothing.
TEST_F(ChatSceneItemMenuTest, BalancesAndPurchasesUpdateTheBuyEntries)
{
    m_Own->m_CreditsQZ = 0;
    m_Presence->m_PendingPurchase = 3;
    SGS_ChatSceneItemMenu* menu = Open(PlaceItem(u"floor", 9));
    ASSERT_NE(menu, nullptr);
    TemplateArrives();
    EXPECT_EQ(Buy(menu), (std::vector<std::string>{"off", "off", "Buy for QX", "Buy for QZ"}));
    // The purchase's answer arrives.
    m_Presence->m_PendingPurchase = 0;
    // The field is cleared before the event fires, so the update finds no purchase pending. 1000
    // covers the 100 QX but 0 does not cover the 250 QZ, so one entry comes on while both captions
    // gain their prices.
    m_Presence->PurchasePending.Event_Fire(0);
    EXPECT_EQ(Buy(menu), (std::vector<std::string>{"on", "off", "Buy for 100 QX", "Buy for 250 QZ"}));
    // The balance rises to the price.
    m_Own->m_CreditsQZ = 250;
    // A balance equal to the price is enough: 250 against 250 turns the entry on.
    m_Own->CreditsChanged.Event_Fire();
    EXPECT_EQ(State(menu, u"BuyQZ"), "on");
    // And falls again: the entry stays as the update left it.
    m_Own->m_CreditsQZ = 0;
    m_Own->CreditsChanged.Event_Fire();
    EXPECT_EQ(State(menu, u"BuyQZ"), "on");
}

// The caption comes from the template's meta first and from the item's kind only as a fallback,
// which text that is not JSON also gets. A link or a video wins over a pickup in the same meta.
// Whether the entry is on is a separate matter: without a visual in the scene only the seats are,
// so a seat with a link can be used and an obstacle with a video cannot.
TEST_F(ChatSceneItemMenuTest, TheUseEntryByKindSlotAndSeatCheck)
{
    const struct
    {
        const char16_t* kind;
        const char16_t* templateMeta;
        const char16_t* meta;
        const char* caption;
        const char* use;
    } rows[] = {
        {u"floor", u"", u"", "Walk here", "off"},
        {u"seat", u"", u"", "Sit down", "on"},
        {u"obstacle", u"", u"", "Use", "off"},
        {u"floor", u"{\"door\":{}}", u"", "Enter room", "off"},
        {u"seat", u"{\"web\":{},\"pickup\":{}}", u"", "Open link", "on"},
        {u"obstacle", u"{\"video\":{},\"pickup\":{}}", u"", "Play video", "off"},
        {u"obstacle", u"{\"pickup\":{}}", u"", "Pick up", "off"},
        {u"floor", u"{\"music\":{}}", u"", "Play music", "off"},
        {u"floor", u"not json", u"", "Walk here", "off"},
        // A DJ seat that lets the user in, and one above the user's level.
        {u"seat", u"{\"djSeat\":{}}", u"{\"djSeat\":{}}", "Use", "on"},
        {u"seat", u"{\"djSeat\":{}}", u"{\"djSeat\":{\"level\":5}}", "Use", "off"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Narrow(SGS_Menu::Text(row.kind)) + " " + Narrow(SGS_Menu::Text(row.templateMeta)) + " " +
                     Narrow(SGS_Menu::Text(row.meta)));
        SGS_ChatSceneItemMenu* menu = Open(PlaceItem(row.kind, 9, row.templateMeta, row.meta));
        ASSERT_NE(menu, nullptr);
        // The caption is read before any beat has passed, as the start already sets it; only the
        // on or off state waits for the repeated seat check.
        EXPECT_EQ(Caption(menu, u"Use"), row.caption);
        // The seat's check runs four times a second.
        Beats(9);
        EXPECT_EQ(State(menu, u"Use"), row.use);
    }
}

// Counterpart to the table above, where obstacles had no visual and "Use" stayed off. Here the
// scene holds a visual for the item that reports itself interactive, and that alone turns the
// entry on.
TEST_F(ChatSceneItemMenuTest, AnItemWhoseVisualCanBeUsedOffersUse)
{
    SGD_Object* item = PlaceItem(u"obstacle", 9, u"{\"web\":{}}");
    SGD_Visual* data = item->Object_CreateVisual();
    ASSERT_NE(data, nullptr);
    // The class has to be registered before the scene is asked to create it by name.
    Factory()->Factory_RegisterClass<ItemMenuUsableVisual>();
    auto* visual = static_cast<SGS_Visual*>(
        m_Scene->Scene_CreateMember(u"ItemMenuUsableVisual", u"501", m_Scene->Scene_GetMemberNode()));
    ASSERT_NE(visual, nullptr);
    // The data node made from the item ties the visual to it. The assertion that follows makes
    // sure the scene really finds the visual by the item's id, since the menu's result would mean
    // nothing otherwise.
    visual->Visual_SetDataNode(data);
    ASSERT_EQ(m_Scene->Scene_FindVisualByObjectId(kItemId), visual);
    SGS_ChatSceneItemMenu* menu = Open(item);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Caption(menu, u"Use"), "Open link");
    EXPECT_EQ(State(menu, u"Use"), "on");
    // The same item in a room scene without its visual.
    menu = Menu<SGS_ChatSceneItemMenu>(3);
    ASSERT_NE(menu, nullptr);
    // A start without a scene is allowed, unlike one without an object or controller: the menu
    // opens, but finds no visual and leaves "Use" off.
    menu->ChatSceneItemMenu_Start(m_Room, item, nullptr);
    EXPECT_EQ(State(menu, u"Use"), "off");
}

TEST_F(ChatSceneItemMenuTest, ASeatIsNotOfferedToAnAvatarAlreadyOnSuchASeat)
{
    // OwnBehavior works on the scene's local user, so the avatar must exist before the first
    // behaviour is applied.
    AddOwnAvatar();
    // The own avatar idles, becomes a DJ, a quiz player and idles again; each time "Use" follows
    // within a quarter second (and the beat that crosses it).
    const char* const behaviors[] = {"UserIdle", "UserDJ", "UserQuiz", "UserIdle"};
    const struct
    {
        const char16_t* meta;
        // One result for each entry of behaviors, in the same order. Each kind of seat is refused
        // only during its own behaviour: a DJ may still take a quiz seat, and a quiz player a DJ
        // seat.
        const char* use[4];
    } seats[] = {
        {u"{\"djSeat\":{}}", {"on", "off", "on", "on"}},
        {u"{\"quizSeat\":{}}", {"on", "on", "off", "on"}},
    };
    for (const auto& seat : seats)
    {
        SCOPED_TRACE(Narrow(seat.meta));
        SGS_ChatSceneItemMenu* menu = Open(PlaceItem(u"seat", 9, seat.meta, seat.meta));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Caption(menu, u"Use"), "Use");
        // The same menu stays open through all four behaviours, so "Use" must go off and come back
        // on by itself. The buy entries differ here, as they never go off again.
        for (size_t i = 0; i < std::size(behaviors); ++i)
        {
            SCOPED_TRACE(behaviors[i]);
            ASSERT_NO_FATAL_FAILURE(OwnBehavior(behaviors[i]));
            Beats(8);
            EXPECT_EQ(State(menu, u"Use"), seat.use[i]);
        }
    }
    // These lists are reached through the classes and not through the scene, so they would outlast
    // this test; clearing them keeps its behaviour changes out of later ones.
    SGS_UserDJ::UserDJ_GetDepartures().Departures_Clear();
    SGS_UserQuiz::UserQuiz_GetDepartures().Departures_Clear();
}

// The own avatar plays no part here; only the quiz of the room decides. The first check, made
// before there is any quiz show, proves that a missing show does not block the seat.
TEST_F(ChatSceneItemMenuTest, AQuizSeatIsNotOfferedWhileTheRoomsQuizRuns)
{
    const char16_t* quizSeat = u"{\"quizSeat\":{}}";
    SGS_ChatSceneItemMenu* menu = Open(PlaceItem(u"seat", 9, quizSeat, quizSeat));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Caption(menu, u"Use"), "Use");
    Beats(9);
    EXPECT_EQ(State(menu, u"Use"), "on");

    // The room's quiz show with its page.
    Factory()->Factory_RegisterClass<TstQuizPanel>();
    auto* show = m_Scene->CreateMember<SGS_QuizShow>(u"0", nullptr, 0);
    ASSERT_NE(show, nullptr);
    // The test makes the panel itself and attaches it before the show opens its browser, which
    // leaves it a pointer through which to set the page's state later.
    auto* panel = static_cast<TstQuizPanel*>(Factory()->Node_Create(u"TstQuizPanel", u"quizbrowser-1", 0));
    ASSERT_NE(panel, nullptr);
    m_Scene->Scene_GetMemberNode()->Node_ChildAttach(panel);
    show->QuizShow_Start(m_Scene);
    ASSERT_EQ(show->QuizShow_OpenBrowser(), 1);
    // The page's states: no quiz, a question open (running), none open, running, no quiz. "Use"
    // follows within a quarter second (and the beat that crosses it).
    const struct
    {
        // Only 1, an open question, blocks the seat. 0 is a quiz page with no question open and
        // lets the user sit down just as 2 does, so the entry can change several times during one
        // quiz.
        int32_t page;
        const char* use;
    } steps[] = {{2, "on"}, {1, "off"}, {0, "on"}, {1, "off"}, {2, "on"}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.page);
        // Changing the field raises no event, so the menu can notice it only through its repeated
        // check; that is why beats must pass before the entry is read.
        panel->m_State = step.page;
        Beats(8);
        EXPECT_EQ(State(menu, u"Use"), step.use);
    }
}

// Three states are told apart: on, off and hidden. In every row exactly one of "Pick" and "Remove"
// is hidden, and "Remove" shows only where the user may take away an item that is not theirs. The
// right has to match the owner: PICK for own items, PICKM for those of the room's owner, PICKO for
// those of others.
TEST_F(ChatSceneItemMenuTest, PickRemoveAndEditFollowTheRoomsRights)
{
    using C = SGD_ChatSceneController;
    const struct
    {
        const char* what;
        int32_t owner;
        int32_t permissions;
        int32_t ownAcg;
        const char16_t* templateMeta;
        const char* pick;
        const char* remove;
        // Editing has its own rules. An own door needs MOD and the room owner's door LINKM, while
        // somebody else's door stays closed even with 0x3ff, which sets the ten lowest bits. A
        // screen in the template's meta turns it off despite MOD. An npc goes by the own user's
        // acg: 5 may edit it with no permissions at all.
        const char* edit;
    } rows[] = {
        {"own item, may pick", 7, C::PERMISSION_PICK, 2, u"", "on", "hidden", "off"},
        {"own item, no rights", 7, 0, 2, u"", "off", "hidden", "off"},
        {"another's item, may remove", 9, C::PERMISSION_PICKO, 2, u"", "hidden", "on", "off"},
        {"the owner's item, may remove", 8, C::PERMISSION_PICKM, 2, u"", "hidden", "on", "off"},
        {"another's item, own rights only", 9, C::PERMISSION_PICK, 2, u"", "off", "hidden", "off"},
        {"nobody's item", 0, 0, 2, u"", "on", "hidden", "off"},
        {"own door, may modify", 7, C::PERMISSION_MOD, 2, u"{\"door\":{}}", "off", "hidden", "on"},
        {"own door, no rights", 7, C::PERMISSION_PICK, 2, u"{\"door\":{}}", "on", "hidden", "off"},
        {"the owner's door, may link", 8, C::PERMISSION_LINKM, 2, u"{\"door\":{}}", "off", "hidden", "on"},
        {"another's door", 9, 0x3ff, 2, u"{\"door\":{}}", "hidden", "on", "off"},
        {"own screen", 7, C::PERMISSION_MOD, 2, u"{\"door\":{},\"screen\":{}}", "off", "hidden", "off"},
        {"an npc for staff", 9, 0, 5, u"{\"npc\":{}}", "off", "hidden", "on"},
        {"an npc for others", 9, 0, 2, u"{\"npc\":{}}", "off", "hidden", "off"},
    };
    // A user picture: only its owner edits it, and only while it takes uploads.
    const struct
    {
        const char* what;
        int32_t owner;
        // This goes into the item's own meta and not the template's. A picture without an
        // "approved" value counts as approved, as the first row shows; only an explicit 0 turns
        // editing off.
        const char16_t* meta;
        const char* edit;
    } pictures[] = {
        {"own picture with uploads left", 7, u"{\"ugt\":{\"tex\":[\"a\"],\"maxups\":3}}", "on"},
        {"another's picture", 9, u"{\"ugt\":{\"tex\":[\"a\"],\"maxups\":3}}", "off"},
        {"own picture not approved", 7, u"{\"ugt\":{\"tex\":[\"a\"],\"maxups\":3,\"approved\":0}}", "off"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The permissions and the own acg are set before the menu opens, because the entries are
        // read straight after the start with no beat or event in between.
        RoomInteger(u"permissions", row.permissions);
        m_Own->m_Acg = row.ownAcg;
        SGS_ChatSceneItemMenu* menu = Open(PlaceItem(u"obstacle", row.owner, row.templateMeta));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(State(menu, u"Pick"), row.pick);
        EXPECT_EQ(State(menu, u"Remove"), row.remove);
        EXPECT_EQ(State(menu, u"Edit"), row.edit);
    }
    // Takes away the room rights, so that in the following rows only ownership and the picture's
    // meta can decide.
    RoomInteger(u"permissions", 0);
    m_Own->m_Acg = 2;
    for (const auto& row : pictures)
    {
        SCOPED_TRACE(row.what);
        SGS_ChatSceneItemMenu* menu = Open(PlaceItem(u"obstacle", row.owner, u"", row.meta));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(State(menu, u"Edit"), row.edit);
    }
}

TEST_F(ChatSceneItemMenuTest, TheMenuClosesWithItsItem)
{
    SGD_Object* item = PlaceItem(u"floor", 7);
    SGS_ChatSceneItemMenu* menu = Open(item);
    ASSERT_NE(menu, nullptr);
    Step(0.5f);
    // Factory_DeleteNode takes the address of a DAB_Node pointer, so the item is passed through a
    // variable of that type.
    DAB_Node* node = item;
    Factory()->Factory_DeleteNode(&node, 0, 0);
    // The deletion does not remove the menu at once but starts a fade of 0.1 seconds. The steps
    // below pass 0.3 seconds, and only then is the menu expected to be gone.
    EXPECT_EQ(Fade(menu), (std::pair<int32_t, float>{1, 0.1f}));
    Step(0.2f);
    Step(0.1f);
    Frame();
    EXPECT_FALSE(Alive(u"SGS_ChatSceneItemMenu"));
}

// Both refusals are tried on the same menu, each leaving its own line in the log. Afterwards it
// has no window and its object id is still -1, so a refused start leaves nothing half opened.
TEST_F(ChatSceneItemMenuTest, AStartWithoutObjectOrControllerIsRefused)
{
    auto* menu = Menu<SGS_ChatSceneItemMenu>(3);
    ASSERT_NE(menu, nullptr);
    // Earlier lines are dropped so that the ones found below can only come from these two starts.
    m_Lines->m_Lines.clear();
    menu->ChatSceneItemMenu_Start(m_Room, nullptr, m_Scene);
    EXPECT_TRUE(m_Lines->Has("instance data not set"));
    EXPECT_TRUE(m_Lines->Has("SGS_ChatSceneItemMenu::ChatSceneItemMenu_Start"));
    menu->ChatSceneItemMenu_Start(nullptr, PlaceItem(u"floor", 7), m_Scene);
    EXPECT_TRUE(m_Lines->Has("controller not set"));
    EXPECT_EQ(menu->Menu_GetWindow(), nullptr);
    EXPECT_EQ(menu->m_ObjectId, -1);
}

TEST_F(ChatSceneItemMenuTest, ActionsInAnyLetterCase)
{
    SGS_ChatSceneItemMenu* menu = Open(PlaceItem(u"floor", 9));
    ASSERT_NE(menu, nullptr);
    // Before the template arrives, buying raises nothing.
    menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(u"buy-qx"));
    EXPECT_TRUE(m_Recorder.Take().empty());
    TemplateArrives();
    const struct
    {
        const char16_t* action;
        std::vector<std::string> events;
    } rows[] = {
        {u"info", {"info 501"}},
        {u"BUY-QX", {"buy 50 2"}},
        {u"buy-qz", {"buy 50 1"}},
        {u"Pick", {"pickup 501"}},
        {u"remove", {"pickup 501"}},
        {u"use", {"use 501"}},
        {u"EDIT", {"edit 501"}},
        {u"buy", {}},
        {u"", {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Narrow(SGS_Menu::Text(row.action)));
        menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(row.action));
        EXPECT_EQ(m_Recorder.Take(), row.events);
    }
}
