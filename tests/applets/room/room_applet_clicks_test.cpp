// Clicks in a room over loopback: what a middle or right click on an avatar or an item opens, the
// menus' entries (pokes, idle state, whisper), the item actions (information, use, pick up,
// settings, buying with and without the confirmation box), inventory items dropped on a tile,
// item popup menus and their actions, dropped links, the balloon menu and the picture viewer.
#include "applets/room/room_applet_world.h"

#include "applets/root/sgx_tarvo.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgc_chat_message.h"
#include "data/jsn_json.h"
#include "platform/os_global_events.h"
#include "platform/os_windows.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_services.h"
#include "render/material/dob_screen.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "support/presence_roles_stand_ins.h"
#include "support/room_editing_stand_in.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/sgs_avatar_menu.h"
#include "windows/sgs_balloon_menu.h"
#include "windows/sgs_chat_scene_buddy_menu.h"
#include "windows/sgs_chat_scene_item_menu.h"
#include "windows/sgs_generic_menu.h"
#include "windows/sgs_image_viewer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace roomapplet;

namespace
{
using ClickText = SGX_ChatScene::Text;

// The handler called as its event would call it.
template <class... A>
void RoomClickFire(SGX_ChatScene* applet, void (SGX_ChatScene::*handler)(const EVS_RecordT<A...>&), A... args)
{
    // The record only points at the handler's own by-value parameters, so it holds good for the
    // length of this one call. The types are deduced from the handler and from the arguments alike
    // and must agree exactly, which is why callers write int32_t(18), or cast a null pointer to
    // SGD_ObjectTemplate*.
    const EVS_RecordT<A...> record{{}, {&args...}};
    (applet->*handler)(record);
}

// An ASCII text as the client's text.
ClickText ClickWide(const char* text)
{
    // Each byte becomes one UTF-16 unit. The cast through uint8_t keeps a byte above 127 from
    // being sign-extended where char is signed; multi-byte text is not decoded, so only ASCII
    // comes through unchanged.
    std::u16string wide;
    for (const char* c = text; *c; ++c) wide += char16_t(uint8_t(*c));
    return ClickText(MOS_StringTemp(wide.data(), int32_t(wide.size())));
}

// The root applet's scene, which the applet base keeps to itself.
struct RoomClickRootScene : SGX_Tarvo
{
    // The name is looked up through the derived class, which gives access to a protected member,
    // but the pointer's type belongs to the base that declares m_Scene. It can therefore be
    // applied to any SGX_Tarvo; no RoomClickRootScene object is ever made.
    static auto Member() { return &RoomClickRootScene::m_Scene; }
};

// The interface controller's typed events that open windows, as lines.
class RoomClickUiTrace : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(RoomClickUiTrace, "RoomClickUiTrace", RTTI_Node)

public:
    // The node must not be null, as its name is read at once. Session and menu may be null and
    // leave only a word in the line: item 101 with a session and no menu gives "info 101 session".
    void OnInfo(const EVS_RecordT<DAB_Node*, SGD_ChatSceneController*, SGS_Menu*>& r)
    {
        m_Lines.push_back("info " + Narrow(ClickText(r.Arg<0>()->Node_GetName())) +
                          (r.Arg<1>() ? " session" : "") + (r.Arg<2>() ? " menu" : ""));
    }
    void OnLinkEdit(const EVS_RecordT<DAB_Node*>& r)
    {
        m_Lines.push_back("linkedit " + Narrow(ClickText(r.Arg<0>()->Node_GetName())));
    }
    void OnWebsite(const EVS_RecordT<ClickText, int32_t>& r)
    {
        m_Lines.push_back("website " + Narrow(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    // Hands the lines out and leaves the list empty, so that each check sees just the windows
    // asked for since the check before.
    std::vector<std::string> Take() { return std::exchange(m_Lines, {}); }
    EVS_HandlerTemplate<RoomClickUiTrace> m_Handlers[3];
    std::vector<std::string> m_Lines;
};

// The fixture logs into room 31 as user 7 and holds still what the tests click on: lamp 101, the
// own item 103, the decoration 104 owned by user 9, and the visitor anna, user 18 with role 4.
// Tests call the applet's handlers directly and then read the effects from four places: the open
// menus, the interface log, the traces, and the lines that reached the room server.
class RoomAppletClicks : public RoomAppletLogin
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base set-up returns only from that function. Without this
        // wrapper the lines below would go on with a world that is half built.
        ASSERT_NO_FATAL_FAILURE(RoomAppletLogin::SetUp());
        worldtest::Item own;
        own.id = 103;
        own.owner = 7;
        worldtest::Item deco;
        deco.id = 104;
        deco.owner = 9;
        deco.de = 1;
        // Both items and anna are in the room before Enter() logs in, so they arrive with the
        // room's first contents and not as later changes.
        for (const worldtest::Item& item : {own, deco}) m_Room->userPuts(item);
        worldtest::User anna;
        anna.id = 18;
        anna.name = "anna";
        anna.acg = 4;
        m_Room->userEnters(anna);
        EXPECT_TRUE(Enter().empty());
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                Pump();
                // Tests use these without waiting again, so all four must hold here: the room is
                // synchronised, four items are announced (the two the room starts with, plus 103
                // and 104), and anna has both her data in the session and her avatar in the scene.
                return (m_Step->ChatScene_GetFlags() & SGX_ChatScene::CS_SYNCHRONISED) &&
                       m_Step->ChatScene_GetItemsAnnounced() >= 4 &&
                       m_Session->ChatSceneController_GetUser(18) &&
                       m_WindowScene->FindMember<SGS_User>(MOS_StringTemp(u"18"));
            }));
        // The root applet gets the room's window scene as its own, because the picture viewer is
        // made in the root's scene and the last test looks for it in the window scene. TearDown
        // takes the reference away again.
        m_Root = m_Applets->AppletController_GetTarvoApplet();
        ASSERT_NE(m_Root, nullptr);
        (m_Root->*RoomClickRootScene::Member()).Reference_Assign(m_WindowScene);
        // Entering the room may already have made the own avatar. A second one is not wanted, so
        // it is placed at 2.5, 2.5 only when it is still absent.
        if (!m_Step->ChatScene_GetOwnAvatar()) m_Step->ChatScene_CreateUser(7, ClickText(u"2.5,2.5,0.0,0.0"));
        ASSERT_NE(m_Step->ChatScene_GetOwnAvatar(), nullptr);
        // Refused() counts the "sound NotAllowed" lines that this watch writes; without it no
        // refusal could be seen.
        m_Trace.Watch(OS_GlobalEvents::GetInstance()->RequestSound, OS_GlobalEvents::GetInstance(), "sound");
        m_Trace.Watch(m_Step->WhisperModeStart, m_Step, "whisper start");
        EVS_Connect(m_Ui->ShowObjectInfo, m_Ui, &m_Windows, m_Windows.m_Handlers[0],
                    &RoomClickUiTrace::OnInfo);
        EVS_Connect(m_Ui->ShowLinkEdit, m_Ui, &m_Windows, m_Windows.m_Handlers[1],
                    &RoomClickUiTrace::OnLinkEdit);
        EVS_Connect(m_Ui->OpenTarvoWebsiteInWebBrowser, m_Ui, &m_Windows, m_Windows.m_Handlers[2],
                    &RoomClickUiTrace::OnWebsite);
        // Takes the place of the web purchase: a buy is noted as "template currency", so template
        // 1 with currency 0 reads "1 0". Clearing m_PendingPurchase leaves no purchase open
        // between two buys of the same test.
        TST_GetPresenceWeb().requestItemBuy = [this](uint64_t, int32_t templateId, int32_t currency)
        {
            m_Bought.push_back(std::to_string(templateId) + " " + std::to_string(currency));
            m_Presence->m_PendingPurchase = 0;
        };
        // A single canvas of 1000 by 800 pixels gives menu positions a known size to be relative
        // to, which the pixel checks through At() depend on.
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, 1000, 800}, {0, 0, 1000, 800}, 32, 0.0f, 1.0f);
        screen->Screen_Update();
        // The node that holds the room rights of the own user. Tests write to it directly, so one
        // login serves for many sets of rights.
        m_Permissions = m_Session->FindNode<DAB_S32>(MOS_StringTemp(u"permissions"));
        ASSERT_NE(m_Permissions, nullptr);
        // Lines() moves m_Seen past everything the login sent, and the two Take calls empty the
        // traces. A test that starts after this finds only what it caused itself.
        Lines();
        m_Trace.Take();
        m_UiLog.InterfaceEventLog_Take();
    }
    void TearDown() override
    {
        // The handlers and the purchase callback refer to this fixture, so they are released
        // first, while the controller they are connected to still stands. The base TearDown must
        // come last, as it takes the world down.
        for (auto& h : m_Windows.m_Handlers) h.Handler_DisconnectAll();
        TST_GetPresenceWeb().requestItemBuy = nullptr;
        // m_Root is still null when SetUp stopped early, and TearDown runs in that case too.
        if (m_Root) (m_Root->*RoomClickRootScene::Member()).Reference_Assign(nullptr);
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        DOB_Screen::Screen_GetInstance()->Screen_Update();
        RoomAppletLogin::TearDown();
    }
    // The room server's lines since the last call (the chat marker excluded): a marker line is sent
    // and waited for, so that a line that was not sent is known to be missing.
    std::vector<std::string> Lines()
    {
        // The marker goes out over the same connection as the lines under test and after them.
        // Once it has arrived, whatever was sent earlier has arrived as well, so an empty result
        // is proof and not just a short wait.
        m_Session->ChatSceneController_SendChatMessage(
            SGC_ChatMessage_MakeData(ClickText(u"t"), ClickText(u"-click-mark-")));
        std::vector<std::string> out;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                Pump();
                // messages() gives the whole history at each poll, and the scan starts again at
                // m_Seen until the marker is there. Without the clear, lines found in an earlier
                // poll would be returned twice.
                out.clear();
                const std::vector<std::string> lines = m_Room->messages();
                for (size_t i = m_Seen; i < lines.size(); ++i)
                {
                    if (lines[i].find("-click-mark-") != std::string::npos)
                    {
                        // Reading goes on behind the marker. With m_Seen at 10, a poke at index 10
                        // and the marker at 11, the call returns the poke alone and leaves m_Seen
                        // at 12. If the marker never comes, m_Seen stays and the expectation
                        // fails.
                        m_Seen = i + 1;
                        return true;
                    }
                    out.push_back(lines[i]);
                }
                return false;
            }));
        return out;
    }
    // The room's api calls since the last call: name and parsed body.
    std::vector<std::pair<std::string, nlohmann::json>> ApiCalls()
    {
        // This goes through Lines(), so lines that are no api call are used up and dropped too.
        // After one action a test can ask for Lines(), ApiCalls() or ChatData(), but a second of
        // them would find nothing.
        std::vector<std::pair<std::string, nlohmann::json>> out;
        for (const std::string& line : Lines())
        {
            const std::vector<std::string> words = prototest::Words(line);
            if (words.size() < 4 || words[0] != "api") continue;
            // The name is the third word and the quoted body the fourth. With exceptions turned
            // off, a body that cannot be parsed becomes a discarded value, which then fails the
            // test's comparison instead of ending the run.
            out.emplace_back(words[2], nlohmann::json::parse(prototest::Unquote(words[3]), nullptr, false));
        }
        return out;
    }
    // The chat data the room got since the last call, with their receivers.
    std::vector<std::string> ChatData()
    {
        std::vector<std::string> out;
        // Receiver 0 stands for the whole room and 18 for a whisper to anna. A missing "toid"
        // reads as -1, so it cannot be mistaken for a line to everybody.
        for (const auto& [name, body] : ApiCalls())
            if (name == "chat_scene_send")
                out.push_back(std::to_string(body.value("toid", int64_t(-1))) + " " +
                              body.value("data", std::string()));
        return out;
    }
    std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& command)
    {
        // Searching backwards from position 0 can match only at the start of the line. The added
        // blank keeps a longer command with the same beginning out, and also means that a command
        // without arguments is not found.
        std::vector<std::string> out;
        for (const std::string& line : lines)
            if (line.rfind(command + " ", 0) == 0) out.push_back(line);
        return out;
    }
    void Select(SGS_Member* member, SGS_Member::STATE_TRANSITION transition,
                SGS_ScenePick::BUTTON_TYPE button)
    {
        // Calls the applet's handler and not the scene's MemberSelected event, so other listeners
        // of that event do not notice the press. A test that wants them to take part fires the
        // event itself.
        m_Step->OnMemberSelectedImplementation(
            EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>{
                {}, {&member, &transition, &button}});
    }
    // The screen pixel the menu was asked to go to.
    static MAT_Vector2 At(SGS_Menu* menu)
    {
        // Reads the requested target of the two channels, not their present value, so the position
        // can be checked at once without stepping the scene until the menu has arrived.
        return DOB_Screen::Screen_GetInstance()->Screen_RelativeToPixel(
            MAT_Vector2{menu->Menu_GetChannel(SGS_Menu::CHANNEL_X).Channel_GetRequestedTarget(),
                        menu->Menu_GetChannel(SGS_Menu::CHANNEL_Y).Channel_GetRequestedTarget()});
    }
    void Pointer(float x, float y)
    {
        m_WindowScene->Scene_GetPick().ScenePick_Move(MAT_Vector2{x, y}, MAT_Vector2{0.0f, 0.0f});
    }
    // The scene's time (seconds since its clock started) set to the value.
    void StepTo(float seconds)
    {
        // The start of the scene's clock is not known here, so it is worked out: step to a far
        // time and subtract what the scene reports. If the clock began at 40, the report is 99960
        // and start is 40, so StepTo(10) steps at 50. A float near 100000 has steps of about 0.008
        // seconds, so times in tests should keep a larger margin than that from a limit.
        const float probe = 100000.0f;
        m_WindowScene->Scene_Step(0, ++m_Beat, 30, probe);
        const float start = probe - m_WindowScene->Scene_GetTime();
        ++m_Beat;
        // Both phases of the beat are stepped at the same beat number and time, as in an ordinary
        // frame. The probe above uses phase 0 only, since it is needed just to read the clock.
        m_WindowScene->Scene_Step(0, m_Beat, 30, start + seconds);
        m_WindowScene->Scene_Step(1, m_Beat, 30, start + seconds);
    }
    // The item's visual, or the avatar of the name.
    SGS_Visual* Visual(const char16_t* name)
    {
        // Avatars are looked up first, so if a user and an item had the same id the user would be
        // returned. The result is null when neither is there.
        if (SGS_User* avatar = m_WindowScene->FindMember<SGS_User>(MOS_StringTemp(name))) return avatar;
        return m_WindowScene->FindMember<SGS_Visual>(MOS_StringTemp(name));
    }
    int32_t Refused()
    {
        // Take() empties the whole trace, including whisper and door lines. Call this once for
        // each step, and fetch other traced lines before it.
        const std::vector<std::string> lines = m_Trace.Take();
        return int32_t(std::count(lines.begin(), lines.end(), "sound NotAllowed"));
    }
    // The menu the applet holds of the kind when it is live.
    SGS_Menu* Menu(SGX_ChatScene::MENU_KIND kind)
    {
        // A closed menu can still be held by the applet until the deferred deletion runs. The
        // garbage flag tells it from an open one, so tests need no extra frame after a menu was
        // replaced.
        SGS_Menu* menu = m_Step->ChatScene_GetMenu(kind);
        return menu && !(menu->m_Flags & DAB_Node::FLAG_GARBAGE) ? menu : nullptr;
    }
    // What the applet holds open: one letter per menu kind ("a" avatar, "b" buddy, "i" item,
    // "l" balloon, "g" generic), in that order.
    std::string Open()
    {
        std::string out;
        // The position of a letter is the numeric value of its MENU_KIND, so the order here has to
        // follow the enum. Two open menus would show as two letters, for example "ai", which is
        // how a menu that was not closed is noticed.
        const char letters[] = "abilg";
        for (int32_t k = 0; k < 5; ++k)
            if (Menu(SGX_ChatScene::MENU_KIND(k))) out += letters[k];
        return out;
    }
    // The two prices differ in the tests so that the text of the confirmation box shows which one
    // was taken.
    SGD_ObjectTemplate* Offer(int32_t id, int32_t priceQX, int32_t priceQZ)
    {
        auto* offer =
            static_cast<SGD_ObjectTemplate*>(Factory()->Node_Create(u"SGD_ObjectTemplate", u"offer", 0));
        m_Holder->Node_ChildAttach(offer);
        offer->m_TemplateId = id;
        offer->m_Name = ClickText(u"Red Lamp");
        offer->m_PriceQX = priceQX;
        offer->m_PriceQZ = priceQZ;
        return offer;
    }
    // An inventory item of the own user's inventory.
    SGD_Object* Owned(int32_t id, int32_t owner, int32_t roomId)
    {
        // The checks are EXPECT and not ASSERT because a function that returns a value cannot use
        // the fatal form. The null tests let the call end normally when the inventory or its list
        // is absent; the item is then returned without being attached.
        SGP_Inventory* inventory = m_Presence->Presence_GetInventory();
        EXPECT_NE(inventory, nullptr);
        DAB_Node* list = inventory ? inventory->Node_GetChild(MOS_StringTemp(u"itemlist"), 0) : nullptr;
        EXPECT_NE(list, nullptr);
        auto* item =
            static_cast<SGD_Object*>(Factory()->Node_Create(u"SGD_Object", MOS_StringTemp(ClickText(id)), 0));
        // The room id decides what a later drop does: 0 means the item lies in the inventory and
        // is put, 31 means it already stands in this room and is moved.
        item->m_ObjectId = id;
        item->m_OwnerId = owner;
        item->m_RoomId = roomId;
        if (list) list->Node_ChildAttach(item);
        return item;
    }
    void Drop(int32_t id, MAT_Vector3 at, MAT_Vector3 turn)
    {
        RoomClickFire(m_Step, &SGX_ChatScene::OnItemDroppedOnTileImplementation, id, at, turn);
    }

    SGX_Tarvo* m_Root = nullptr;
    RoomClickUiTrace m_Windows;
    std::vector<std::string> m_Bought;
    DAB_S32* m_Permissions = nullptr;
    // Index of the first server line that Lines() has not handed out yet. It only grows, and only
    // when a marker was found.
    size_t m_Seen = 0;
};
} // namespace

// The table shows that a click counts with transition 1 or 2 and not with 0 or 3. Button 1 opens
// the nick page of an avatar and does nothing on an item; button 2 opens the menu that fits the
// member; buttons 0 and 3 open nothing.
TEST_F(RoomAppletClicks, TheButtonAndTheMemberDecideWhatOpens)
{
    SGS_User* own = m_Step->ChatScene_GetOwnAvatar();
    SGS_Visual* anna = Visual(u"18");
    SGS_Visual* lamp = Visual(u"101");
    ASSERT_TRUE(own && anna && lamp);
    using T = SGS_Member::STATE_TRANSITION;
    using B = SGS_ScenePick::BUTTON_TYPE;
    struct Case
    {
        SGS_Visual* member;
        int32_t transition;
        int32_t button;
        std::string open;
        std::vector<std::string> ui;
    };
    const std::vector<Case> cases = {
        {anna, 0, 2, "", {}},
        {anna, 3, 2, "", {}},
        {lamp, 1, 0, "", {}},
        {anna, 1, 0, "", {}},
        {anna, 1, 3, "", {}},
        {own, 1, 1, "", {"ShowNickPage alice"}},
        {anna, 2, 1, "", {"ShowNickPage anna"}},
        {lamp, 1, 1, "", {}},
        {own, 1, 2, "a", {}},
        {anna, 2, 2, "b", {}},
        {lamp, 1, 2, "i", {}},
    };
    // The name is set in the presence user and in the room session's user, so the expected nick
    // page is "alice" whichever of the two is read.
    m_Presence->Presence_GetUser()->m_Name = ClickText(u"alice");
    if (SGD_User* data = m_Session->ChatSceneController_GetUser(7)) data->m_Name = ClickText(u"alice");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(ClickText(c.member->Node_GetName())) + " " + std::to_string(c.transition) + " " +
                     std::to_string(c.button));
        // Each row starts with no menu. The frame also runs the deferred deletions, so nothing of
        // the row before is left in the applet.
        m_Step->ChatScene_CloseMenus();
        Frame();
        Select(c.member, T(c.transition), B(c.button));
        EXPECT_EQ(Open(), c.open);
        EXPECT_EQ(m_UiLog.InterfaceEventLog_Take(), c.ui);
    }
}

TEST_F(RoomAppletClicks, MenusOpenAtThePointerWithTheirEventsAndHoldTheNextPress)
{
    // The pointer has to be placed before the click, because the menu takes its position from the
    // scene's pick when it opens.
    Pointer(140.0f, 90.0f);
    SGS_Visual* anna = Visual(u"18");
    ASSERT_NE(anna, nullptr);
    // Another user: the buddy menu knows whether the user may be ignored, whether the own user may
    // kick, and when the user wrote last (nothing written yet).
    m_Permissions->S32_SetValue(1, 0);
    Select(anna, SGS_Member::STATE_TRANSITION(1), SGS_ScenePick::BUTTON_TYPE(2));
    auto* buddy = static_cast<SGS_ChatSceneBuddyMenu*>(Menu(SGX_ChatScene::MENU_BUDDY));
    ASSERT_NE(buddy, nullptr);
    EXPECT_EQ(buddy->m_LastMessageTime, SGS_ChatSceneBuddyMenu::kNoMessage);
    EXPECT_EQ(buddy->WhisperButtonClicked.Event_GetHandlerCount(), 1);
    EXPECT_EQ(buddy->PokeButtonClicked.Event_GetHandlerCount(), 1);
    EXPECT_EQ(buddy->SendFile.Event_GetHandlerCount(), 1);
    EXPECT_EQ(buddy->BanUserVeryLongClicked.Event_GetHandlerCount(), 1);
    EXPECT_NEAR(At(buddy).x, 140.0f, 0.01f);
    EXPECT_NEAR(At(buddy).y, 90.0f, 0.01f);
    // Opening the menu sets the pick count back to 0. This is how the press that closes the menu
    // is kept from sending the avatar walking: that press raises the count to 1, and only the next
    // one reaches 2, from where the navigation acts.
    EXPECT_EQ(SGS_NavigationUser::GetStaticPickCount(), 0u);
    // The next press in the scene only counts (the user navigation acts from 2 on, its own tests
    // show the walk); the own avatar keeps what it does.
    SGS_User* own = m_Step->ChatScene_GetOwnAvatar();
    SGS_Behavior* before = own->Visual_GetActiveBehavior();
    // Fired as the scene's event, unlike Select(), because the counting of presses is what is
    // tested here.
    m_WindowScene->MemberSelected.Event_Fire(anna, SGS_Member::STATE_TRANSITION(1),
                                             SGS_ScenePick::BUTTON_TYPE(0));
    EXPECT_EQ(own->Visual_GetActiveBehavior(), before);
    EXPECT_EQ(SGS_NavigationUser::GetStaticPickCount(), 1u);
    m_WindowScene->MemberSelected.Event_Fire(anna, SGS_Member::STATE_TRANSITION(1),
                                             SGS_ScenePick::BUTTON_TYPE(0));
    EXPECT_EQ(SGS_NavigationUser::GetStaticPickCount(), 2u);

    // Her latest line's time once she wrote two.
    SGC_Chat* chat = SGC_ChatController::GetInstance()->ChatController_GetActiveChat(MOS_StringTemp(u"31"));
    ASSERT_NE(chat, nullptr);
    SGC_Chat::Sender anne;
    anne.id = 18;
    // Two lines from user 18 with times 1000 and 2000: the menu has to report 2000, so taking the
    // first line found from the start would be noticed.
    for (uint64_t t : {uint64_t(1000), uint64_t(2000)})
        chat->Chat_AppendMessage(t, anne, 0, 31, SGC_ChatMessage::MT_TEXT, ClickText(u"hi"), t, 0, 0, 0,
                                 nullptr);
    // The former menu is replaced by this click, so its pointer must be fetched again before it is
    // used.
    Select(anna, SGS_Member::STATE_TRANSITION(1), SGS_ScenePick::BUTTON_TYPE(2));
    buddy = static_cast<SGS_ChatSceneBuddyMenu*>(Menu(SGX_ChatScene::MENU_BUDDY));
    ASSERT_NE(buddy, nullptr);
    EXPECT_EQ(buddy->m_LastMessageTime, 2000u);

    // The own avatar's menu and the item menu with their events.
    Select(m_Step->ChatScene_GetOwnAvatar(), SGS_Member::STATE_TRANSITION(1), SGS_ScenePick::BUTTON_TYPE(2));
    EXPECT_EQ(Open(), "a");
    auto* avatar = static_cast<SGS_AvatarMenu*>(Menu(SGX_ChatScene::MENU_AVATAR));
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->StopAnimation.Event_GetHandlerCount(), 1);
    Select(Visual(u"101"), SGS_Member::STATE_TRANSITION(1), SGS_ScenePick::BUTTON_TYPE(2));
    EXPECT_EQ(Open(), "i") << "a new selection replaces the open menu";
    auto* item = static_cast<SGS_ChatSceneItemMenu*>(Menu(SGX_ChatScene::MENU_ITEM));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_ObjectId, 101);
    EXPECT_EQ(item->ItemBuyClicked.Event_GetHandlerCount(), 1);
    EXPECT_EQ(item->ChatSceneItemMenuItemInteract.Event_GetHandlerCount(), 1);
}

TEST_F(RoomAppletClicks, TheBuddyMenuMayIgnoreByTheUsersRoleAndKickByTheRoomsRight)
{
    SGD_User* data = m_Session->ChatSceneController_GetUser(18);
    ASSERT_NE(data, nullptr);
    struct Case
    {
        int32_t role;
        int32_t permissions;
        bool ignore;
        bool kick;
    };
    // The clicked user's role alone decides about ignoring: it is allowed for 0, 4 and 5 and
    // refused for 1, 2, 3 and 7. Kicking follows the lowest bit of the own rights: 1 and 3 allow
    // it, 0 and 2 do not. The rows mix both values so that neither can stand in for the other.
    for (const Case& c :
         {Case{1, 0, false, false}, Case{2, 1, false, true}, Case{3, 0, false, false},
          Case{7, 0, false, false}, Case{0, 0, true, false}, Case{4, 3, true, true}, Case{5, 2, true, false}})
    {
        SCOPED_TRACE(std::to_string(c.role) + " " + std::to_string(c.permissions));
        // This is the role of the clicked user in the room session. Other tests set m_Acg on the
        // presence user, which is the role of the one who clicks.
        data->m_Acg = c.role;
        m_Permissions->S32_SetValue(c.permissions, 0);
        Select(Visual(u"18"), SGS_Member::STATE_TRANSITION(1), SGS_ScenePick::BUTTON_TYPE(2));
        auto* menu = static_cast<SGS_ChatSceneBuddyMenu*>(Menu(SGX_ChatScene::MENU_BUDDY));
        ASSERT_NE(menu, nullptr);
        USI_Node_MenuItem* ignore = menu->ContextMenu_FindItem(MOS_StringTemp(u"Ignore"));
        USI_Node_MenuItem* kick = menu->ContextMenu_FindItem(MOS_StringTemp(u"KickMenu"));
        ASSERT_TRUE(ignore && kick);
        EXPECT_EQ(ignore->IsEnabled() != 0, c.ignore);
        EXPECT_EQ(kick->IsEnabled() != 0, c.kick);
    }
}

TEST_F(RoomAppletClicks, ItemsOpenNothingInEditModeAsBackgroundsOrWithoutTheirData)
{
    SGS_Visual* lamp = Visual(u"101");
    ASSERT_NE(lamp, nullptr);
    const auto right = [&](SGS_Visual* v)
    { Select(v, SGS_Member::STATE_TRANSITION(1), SGS_ScenePick::BUTTON_TYPE(2)); };
    // Each obstacle is set alone and taken away before the next, so an empty result has just one
    // possible reason.
    m_WindowScene->Scene_SetFlags(m_WindowScene->Scene_GetFlags() | SGS_Scene::FLAG_EDIT_MODE);
    right(lamp);
    EXPECT_EQ(Open(), "");
    m_WindowScene->Scene_SetFlags(m_WindowScene->Scene_GetFlags() & ~uint32_t(SGS_Scene::FLAG_EDIT_MODE));
    lamp->Member_SetFlags(lamp->Member_GetFlags() | SGS_Member::MF_BACKGROUND);
    right(lamp);
    EXPECT_EQ(Open(), "");
    lamp->Member_SetFlags(lamp->Member_GetFlags() & ~uint32_t(SGS_Member::MF_BACKGROUND));
    // The room session without the item.
    DAB_Node* items = m_Session->ChatSceneController_GetItems();
    SGD_Object* data = m_Session->ChatSceneController_GetItem(101);
    ASSERT_TRUE(items && data);
    // The test keeps its plain pointer over the detach and attaches the same node again, so it
    // depends on the node staying alive while it has no parent.
    items->Node_ChildDetach(data);
    right(lamp);
    EXPECT_EQ(Open(), "");
    items->Node_ChildAttach(data);
    right(lamp);
    // The same click now opens the item menu. This shows that the empty results before came from
    // the three obstacles and not from a click that never works.
    EXPECT_EQ(Open(), "i");
}

TEST_F(RoomAppletClicks, AnItemWithAPopupTextShowsItsGenericMenuAndLeavesThePickCount)
{
    SGD_Object* data = m_Session->ChatSceneController_GetItem(101);
    ASSERT_NE(data, nullptr);
    data->m_MenuText = ClickText(
        uR"({"title":"Pet","points":[{"title":"Feed","action":"send_api","command":"pet_feed","param":{"k":1}}]})");
    // The accessor returns a reference, so the count can be set. Any value but 0 will do: the
    // other menus set the count to 0 when they open, and the generic menu has to leave the 5 as it
    // is.
    SGS_NavigationUser::GetStaticPickCount() = 5;
    Select(Visual(u"101"), SGS_Member::STATE_TRANSITION(1), SGS_ScenePick::BUTTON_TYPE(2));
    EXPECT_EQ(Open(), "g");
    EXPECT_EQ(SGS_NavigationUser::GetStaticPickCount(), 5u);
    auto* menu = static_cast<SGS_GenericMenu*>(Menu(SGX_ChatScene::MENU_GENERIC));
    ASSERT_NE(menu, nullptr);
    // The entry's own road: its action reaches the room with the clicked item's id.
    menu->ContextMenu_HandleMenuItem(
        ClickText(uR"({"type":"send_api","command":"pet_feed","data":{"k":1,"object_id":101}})"));
    const auto calls = ApiCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "pet_feed");
    // Compared as parsed JSON, so the order of the members and the spacing in the sent text do not
    // matter.
    EXPECT_EQ(calls[0].second, nlohmann::json::parse(R"({"k":1,"object_id":101})"));

    // A popup text that is no JSON object shows nothing and says which item.
    m_Step->ChatScene_CloseMenus();
    // The first text cannot be parsed at all, the second is valid JSON but an array. Both have to
    // end in the same warning, hence the count of 2 below.
    for (const char16_t* text : {u"not json", u"[1,2]"})
    {
        data->m_MenuText = ClickText(text);
        Select(Visual(u"101"), SGS_Member::STATE_TRANSITION(1), SGS_ScenePick::BUTTON_TYPE(2));
        EXPECT_EQ(Open(), "");
    }
    EXPECT_EQ(Logged("WARN", "popup text of item 101 is no JSON object"), 2);
}

TEST_F(RoomAppletClicks, AnAvatarWithoutUserDataAndARoomWithoutChatAreReported)
{
    // No room chat: the buddy menu still opens, without a last line.
    SGC_ChatController* chats = SGC_ChatController::GetInstance();
    SGC_Chat* chat = chats->ChatController_GetActiveChat(MOS_StringTemp(u"31"));
    ASSERT_NE(chat, nullptr);
    // No chat exists under this room id, which is all the click needs to find none. The right id
    // is put back straight after the click, before other code can use the wrong one.
    m_Step->m_Entry.roomId = 9931;
    Select(Visual(u"18"), SGS_Member::STATE_TRANSITION(1), SGS_ScenePick::BUTTON_TYPE(2));
    m_Step->m_Entry.roomId = 31;
    EXPECT_EQ(Logged("WARN", "no chat data found"), 1);
    auto* buddy = static_cast<SGS_ChatSceneBuddyMenu*>(Menu(SGX_ChatScene::MENU_BUDDY));
    ASSERT_NE(buddy, nullptr);
    EXPECT_EQ(buddy->m_LastMessageTime, SGS_ChatSceneBuddyMenu::kNoMessage);

    // An avatar visual that lost its user data.
    auto* stray = m_WindowScene->CreateMember<SGS_User>(MOS_StringTemp(u"stray"), nullptr, 0);
    ASSERT_NE(stray, nullptr);
    m_Step->ChatScene_CloseMenus();
    Select(stray, SGS_Member::STATE_TRANSITION(1), SGS_ScenePick::BUTTON_TYPE(2));
    EXPECT_EQ(Logged("ERROR", "data node not set!"), 1);
    EXPECT_EQ(Open(), "");
}

TEST_F(RoomAppletClicks, PokesGoThreeSecondsApartAndTheEntriesStartWhisperAndIdle)
{
    const auto poke = [this](int32_t user, int32_t id) {
        m_Step->OnPokeButtonClickedImplementation(EVS_RecordT<int32_t, int32_t>{{}, {&user, &id}});
    };
    // The first poke at 10 is sent. The one at 12.9 comes 2.9 seconds later and is refused with a
    // sound; the one at 15.9 comes 5.9 seconds after the sent one and goes out. Two lines, with
    // poke ids 5 and 7, must therefore reach the room.
    StepTo(10.0f);
    poke(18, 5);
    StepTo(12.9f);
    poke(18, 6);
    EXPECT_EQ(Refused(), 1);
    StepTo(15.9f);
    poke(18, 7);
    EXPECT_EQ(Refused(), 0);
    const std::vector<std::string> pokes = Starting(Lines(), "poke");
    ASSERT_EQ(pokes.size(), 2u);
    // The handler takes the user first and the poke second, while the line carries them the other
    // way round: poke 5 for user 18.
    EXPECT_NE(pokes[0].find(" 5 18 0"), std::string::npos) << pokes[0];
    EXPECT_NE(pokes[1].find(" 7 18 0"), std::string::npos) << pokes[1];

    // The whisper entry of the buddy menu and the whisper balloon both start whisper mode.
    RoomClickFire(m_Step, &SGX_ChatScene::OnWhisperButtonClickedImplementation, int32_t(18));
    EXPECT_EQ(m_Step->ChatScene_GetWhisperPartner(), 18);
    // Whisper mode is ended so that the balloon click has to start it again. If there were no
    // overlay to click, the partner check after it would fail.
    m_Step->ChatScene_WhisperModeEnd();
    if (SGS_ChatScene* overlay = m_Step->ChatScene_GetOverlay())
        overlay->WhisperBalloonClicked.Event_Fire(18);
    EXPECT_EQ(m_Step->ChatScene_GetWhisperPartner(), 18);
}

TEST_F(RoomAppletClicks, ItemInformationPickUpAndSettingsFollowTheItemAndTheRole)
{
    const auto info = [&](int32_t id)
    { RoomClickFire(m_Step, &SGX_ChatScene::OnChatSceneItemMenuItemInfoImplementation, id); };
    info(101);
    info(999);
    EXPECT_EQ(m_Windows.Take(), (std::vector<std::string>{"info 101 session"}));
    EXPECT_EQ(Logged("WARN", "item data not found"), 1);

    // Decoration items only for roles 1 and 5. The room server takes the requests without acting on
    // them: the lamp stays for the settings below.
    m_Room->script("pick", {});
    const auto pick = [&](int32_t id)
    { RoomClickFire(m_Step, &SGX_ChatScene::OnChatSceneItemMenuItemPickupImplementation, id); };
    struct PickCase
    {
        int32_t role;
        int32_t item;
        bool sent;
    };
    // Item 104 is a decoration and is picked up for roles 1 and 5, but not for 2. Item 101 is
    // none, so role 2 is enough. Here the role is that of the own user.
    for (const PickCase c :
         {PickCase{2, 104, false}, PickCase{5, 104, true}, PickCase{1, 104, true}, PickCase{2, 101, true}})
    {
        SCOPED_TRACE(std::to_string(c.role) + " " + std::to_string(c.item));
        m_Presence->Presence_GetUser()->m_Acg = c.role;
        pick(c.item);
        EXPECT_EQ(Starting(Lines(), "pick").size(), c.sent ? 1u : 0u);
    }

    // Settings: the link editor unless the item is a ranked DJ station, whose page only role 1 gets.
    SGD_Object* lamp = m_Session->ChatSceneController_GetItem(101);
    ASSERT_NE(lamp, nullptr);
    // Joins the window events and the interface log into one list, so a page opened by the wrong
    // way shows as an extra line. Both metas are written anew each time, so no call inherits the
    // station of the call before.
    const auto settings = [&](int32_t role, const char16_t* templateMeta, const char16_t* meta)
    {
        m_Presence->Presence_GetUser()->m_Acg = role;
        lamp->Object_SetTemplateMetaText(ClickText(templateMeta));
        lamp->Object_SetMetaText(ClickText(meta));
        RoomClickFire(m_Step, &SGX_ChatScene::OnItemSettingsClickedImplementation, int32_t(101));
        std::vector<std::string> out = m_Windows.Take();
        for (const std::string& line : m_UiLog.InterfaceEventLog_Take()) out.push_back(line);
        return out;
    };
    EXPECT_EQ(settings(2, u"", u""), (std::vector<std::string>{"linkedit 101"}));
    EXPECT_EQ(settings(2, uR"({"djSeat":{}})", uR"({"djSeat":{"ranked":0}})"),
              (std::vector<std::string>{"linkedit 101"}));
    // With "ranked" at 1 the station's page replaces the link editor. Role 1 gets the page with
    // the item's id in its path; role 2 gets neither the page nor the editor, so the list is
    // empty.
    EXPECT_EQ(settings(1, uR"({"djSeat":{}})", uR"({"djSeat":{"ranked":1}})"),
              (std::vector<std::string>{"website ap/djEditSlot/101 0"}));
    EXPECT_TRUE(settings(2, uR"({"djSeat":{}})", uR"({"djSeat":{"ranked":1}})").empty());
}

TEST_F(RoomAppletClicks, InteractionsNeedTheItemItsVisualAndTheOwnAvatar)
{
    const auto use = [&](int32_t id)
    { RoomClickFire(m_Step, &SGX_ChatScene::OnChatSceneItemMenuItemInteractImplementation, id); };
    use(999);
    EXPECT_EQ(Logged("WARN", "item data not found"), 1);
    SGS_Visual* lamp = Visual(u"101");
    ASSERT_NE(lamp, nullptr);
    // Under another name the visual is no longer found for item 101, while the item's data stays
    // in the session. That separates this warning from the one for missing data above.
    lamp->Node_SetName(u"visual-9101");
    use(101);
    lamp->Node_SetName(u"visual-101");
    EXPECT_EQ(Logged("WARN", "item visual not found"), 1);
    // The own user without an avatar in the room.
    m_Presence->Presence_GetUser()->m_UserId = 77;
    // No avatar stands for user 77 in the room, so the own one cannot be found. The id goes back
    // to 7 at once, as later steps need the own avatar.
    use(101);
    m_Presence->Presence_GetUser()->m_UserId = 7;
    EXPECT_EQ(Logged("WARN", "user visual not found"), 1);

    // A door the own avatar cannot walk to (the lamp has no place in the grid) opens at once.
    SGD_Object* data = m_Session->ChatSceneController_GetItem(101);
    ASSERT_NE(data, nullptr);
    data->Object_SetTemplateMetaText(ClickText(uR"({"door":{"id":12}})"));
    data->Object_SetMetaText(ClickText(uR"({"door":{"id":12}})"));
    // The metas only describe the door; the visual also needs the embed before Visual_HasDoor() is
    // true, which is checked before the item is used.
    ASSERT_NE(EMB_CreateEmbed(lamp->Visual_GetEmbeds(1), MOS_StringTemp(u"EMB_Door"), 1), nullptr);
    ASSERT_TRUE(lamp->Visual_HasDoor());
    m_Trace.Take();
    m_Trace.Watch(lamp->RoomLinkActivated, lamp, "door opened");
    use(101);
    const std::vector<std::string> traced = m_Trace.Take();
    EXPECT_EQ(std::count(traced.begin(), traced.end(), "door opened"), 1);

    // A seat whose meshes the press does not hit: nothing happens.
    data->m_Type = ClickText(u"seat");
    // The pointer is moved away from the lamp because a seat is taken only where the press hits
    // its meshes. Neither a window nor a "locu" line may follow.
    Pointer(1.0f, 1.0f);
    use(101);
    EXPECT_TRUE(m_UiLog.InterfaceEventLog_Take().empty());
    EXPECT_TRUE(Starting(Lines(), "locu").empty());
}

TEST_F(RoomAppletClicks, ALimitReportBlocksTheStationForSixtySecondsOfSceneTime)
{
    SGD_Object* lamp = m_Session->ChatSceneController_GetItem(101);
    ASSERT_NE(lamp, nullptr);
    StepTo(100.0f);
    m_Session->ItemSongLimitReached.Event_Fire(101);
    EXPECT_FLOAT_EQ(lamp->m_LimitReachedTime, m_WindowScene->Scene_GetTime());
    // A report for an item the room does not have must be passed over. The stored time of the lamp
    // is read only after it, so the checks below would use a wrongly changed value and the one
    // above would not see it.
    m_Session->ItemAnswerLimitReached.Event_Fire(999);
    lamp->Object_SetTemplateMetaText(ClickText(uR"({"djSeat":{}})"));
    lamp->Object_SetMetaText(ClickText(uR"({"djSeat":{"maxSongs":3}})"));
    const float reported = lamp->m_LimitReachedTime;
    // The station's own check reads the stored time.
    EXPECT_EQ(SGS_UserDJ::UserDJ_CheckSeat(lamp, m_WindowScene, reported + 59.0f), SGS_UserDJ::CHECK_LIMIT);
    EXPECT_EQ(SGS_UserDJ::UserDJ_CheckSeat(lamp, m_WindowScene, reported + 61.0f), SGS_UserDJ::CHECK_ALLOWED);
}

TEST_F(RoomAppletClicks, BuyingAtOnceChecksThePaymentTypeFirst)
{
    m_Options->Options_SetConfirmItemPurchase(0);
    SGD_ObjectTemplate* offer = Offer(1, 10, 3);
    struct Case
    {
        int32_t payment;
        std::vector<std::string> bought;
        int32_t warned;
    };
    // Payment type 2 buys with currency 1 and type 1 with currency 0, so the two numbers are not
    // the same thing. Types 3 and 0 buy nothing and each write one warning.
    for (const Case& c : {Case{2, {"1 1"}, 0}, Case{1, {"1 0"}, 0}, Case{3, {}, 1}, Case{0, {}, 1}})
    {
        SCOPED_TRACE(c.payment);
        // Logged() counts since the log began, so the difference over one row is needed to see
        // what that row added.
        const int32_t before = Logged("WARN", "unhandled payment type");
        RoomClickFire(m_Step, &SGX_ChatScene::OnItemBuyClickedImplementation, offer,
                      SGS_ItemInfo::PAYMENT_TYPE(c.payment));
        EXPECT_EQ(std::exchange(m_Bought, {}), c.bought);
        EXPECT_EQ(Logged("WARN", "unhandled payment type") - before, c.warned);
        EXPECT_EQ(m_Step->ChatScene_GetPurchaseBox(), nullptr);
    }
    // A null offer ends without a purchase even though its payment type is a valid one. The cast
    // gives the null the exact type the handler's record needs.
    RoomClickFire(m_Step, &SGX_ChatScene::OnItemBuyClickedImplementation,
                  static_cast<SGD_ObjectTemplate*>(nullptr), SGS_ItemInfo::PAYMENT_FIRST_CURRENCY);
    EXPECT_TRUE(m_Bought.empty());
}

TEST_F(RoomAppletClicks, TheConfirmationBoxBuysOnceWithItsFirstButton)
{
    m_Options->Options_SetConfirmItemPurchase(1);
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    screen->Screen_RemoveAllCanvases();
    screen->Screen_SetCanvas(7, 1, {100, 50, 900, 650}, {100, 50, 900, 650}, 32, 0.0f, 1.0f);
    screen->Screen_Update();
    SGD_ObjectTemplate* offer = Offer(1, 10, 3);
    struct Case
    {
        int32_t payment;
        int32_t type;
        const char* price;
        std::string bought;
    };
    // Type 2 shows the QX price 10 and buys with currency 1; type 1 shows the QZ price 3 and buys
    // with currency 0. The type of the box, 5 or 4, changes along with it.
    for (const Case& c : {Case{2, 5, "10", "1 1"}, Case{1, 4, "3", "1 0"}})
    {
        SCOPED_TRACE(c.payment);
        RoomClickFire(m_Step, &SGX_ChatScene::OnItemBuyClickedImplementation, offer,
                      SGS_ItemInfo::PAYMENT_TYPE(c.payment));
        SGS_MessageBox* first = m_Step->ChatScene_GetPurchaseBox();
        ASSERT_NE(first, nullptr);
        // A second click replaces the open box.
        RoomClickFire(m_Step, &SGX_ChatScene::OnItemBuyClickedImplementation, offer,
                      SGS_ItemInfo::PAYMENT_TYPE(c.payment));
        // The replaced box is only marked for deletion and may still be read here, because no
        // frame has run since. A Pump() or Frame() before this line would leave the pointer
        // dangling.
        EXPECT_NE(first->m_Flags & DAB_Node::FLAG_GARBAGE, 0u);
        SGS_MessageBox* box = m_Step->ChatScene_GetPurchaseBox();
        ASSERT_NE(box, nullptr);
        EXPECT_NE(box, first);
        EXPECT_EQ(box, m_WindowScene->FindMember<SGS_MessageBox>(MOS_StringTemp(u"buyitem")));
        EXPECT_EQ(box->MessageBox_GetObserver().MessageBoxObserver_GetType(), c.type);
        USI_Node_Window* window = box->Menu_GetWindow();
        ASSERT_NE(window, nullptr);
        auto* text = USI_Node_Text::DynamicCast(window->FindNodeByName(MOS_StringTemp(u"BalloonText")));
        ASSERT_NE(text, nullptr);
        const std::string body = Narrow(ClickText(text->Text));
        EXPECT_NE(body.find("Red Lamp"), std::string::npos) << body;
        EXPECT_NE(body.find(c.price), std::string::npos) << body;
        EXPECT_TRUE(m_Bought.empty());
        // Another button buys nothing; the first one buys once and removes the box.
        box->Selected.Event_Fire(1);
        EXPECT_TRUE(m_Bought.empty());
        RoomClickFire(m_Step, &SGX_ChatScene::OnItemBuyClickedImplementation, offer,
                      SGS_ItemInfo::PAYMENT_TYPE(c.payment));
        // The box is fetched again because the click above made a new one after the second button
        // had been pressed.
        box = m_Step->ChatScene_GetPurchaseBox();
        ASSERT_NE(box, nullptr);
        box->Selected.Event_Fire(0);
        box->Selected.Event_Fire(0);
        // Button 0 was fired twice in a row on the same box, which is still in memory until the
        // next frame. The list must hold exactly one purchase, so the second press may not buy
        // again.
        EXPECT_EQ(m_Bought, (std::vector<std::string>{c.bought}));
        m_Bought.clear();
        EXPECT_EQ(m_Step->ChatScene_GetPurchaseBox(), nullptr);
    }
    screen->Screen_RemoveAllCanvases();
    screen->Screen_Update();
}

TEST_F(RoomAppletClicks, InventoryItemsDroppedOnATileArePutOrMoved)
{
    // Three starting points: 501 is the own user's and lies in the inventory, 103 is the own
    // user's and already stands in room 31, 503 belongs to user 9 and may not be dropped by user
    // 7.
    Owned(501, 7, 0);
    Owned(103, 7, 31);
    Owned(503, 9, 0);
    const MAT_Vector3 tile{3.5f, 2.5f, 0.0f};
    const MAT_Vector3 turn{0.0f, 0.0f, 1.5f};
    Drop(503, tile, turn);
    Drop(999, tile, turn);
    EXPECT_EQ(Logged("WARN", "owner id mismatch"), 1);
    EXPECT_EQ(Logged("WARN", "item data not found"), 1);
    const float inf = std::numeric_limits<float>::infinity();
    // One drop has a bad position and the other a bad rotation, so both vectors have to be
    // checked. Each is refused before anything is sent, as the missing "put" lines show.
    Drop(501, MAT_Vector3{std::nanf(""), 1.0f, 0.0f}, turn);
    Drop(501, tile, MAT_Vector3{0.0f, inf, 0.0f});
    EXPECT_EQ(Logged("WARN", "tile position refused (not finite)"), 2);
    EXPECT_TRUE(Starting(Lines(), "put").empty());

    // Without the room's edit right a put starts no editing.
    Owned(505, 7, 0);
    // With this value the room grants no edit right. The put itself still goes to the server; only
    // the switch to edit mode is left out.
    m_Permissions->S32_SetValue(1, 0);
    Drop(505, MAT_Vector3{1.5f, 1.5f, 0.0f}, MAT_Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Starting(Lines(), "put").size(), 1u);
    EXPECT_EQ(m_WindowScene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE, 0u);

    // A placed item moves and the room stays out of edit mode; an unplaced one is put and editing
    // begins where the room allows it.
    m_Permissions->S32_SetValue(0x7fffffff, 0);
    TST_RoomEditing roomEditing;
    roomEditing.hasEditPermission = [](DAB_Node* room)
    { return SGD_ChatSceneController::ChatSceneController_HasEditPermissionOf(room); };
    const auto editing = [&] { return (m_WindowScene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE) != 0; };
    // Item 103 already stands in the room, so the drop sends a move ("itma") and leaves edit mode
    // off. The order matters: the put of 501 below switches edit mode on, after which this could
    // no longer be seen.
    Drop(103, tile, turn);
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(Starting(lines, "itma").size(), 1u);
    EXPECT_NE(Starting(lines, "itma")[0].find("103"), std::string::npos);
    EXPECT_FALSE(editing());
    Drop(501, tile, turn);
    lines = Lines();
    const std::vector<std::string> puts = Starting(lines, "put");
    ASSERT_EQ(puts.size(), 1u);
    const std::vector<std::string> words = prototest::Words(puts[0]);
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(words[1], "501");
    const nlohmann::json placed = nlohmann::json::parse(prototest::Unquote(words.back()), nullptr, false);
    // Positions and rotations travel as whole numbers, scaled by 65536: 3.5 becomes 229376, 2.5
    // becomes 163840 and the turn of 1.5 becomes 98304.
    EXPECT_EQ(placed, nlohmann::json::parse(R"({"posH":[229376,163840,0],"rotH":[0,0,98304]})"));
    EXPECT_TRUE(editing());
}

namespace
{
// The platform with its Control key as the test sets it and a command line of the test's own.
class RoomClickKeysOs : public OS_Windows
{
public:
    // Gives the test's value whatever keys are asked for, so the result does not depend on the
    // keyboard of the machine that runs the test.
    int OS_IsControlDown(int, int) override { return m_Control; }
    int m_Control = 0;
};

// The platform object while the world's manual clock keeps running: its start and end replace the
// application clock, so the manual one is handed around.
class RoomClickPlatform
{
public:
    // A temporary clock takes the manual one's place before the platform is made, so the
    // platform's start replaces the temporary clock. Afterwards the platform's clock is kept in
    // m_Own and the manual one is put back, so the world's time does not jump.
    RoomClickPlatform() : m_Manual(OS_ApplicationTime.exchange(new OS_Time(0.0)))
    {
        m_Platform = std::make_unique<RoomClickKeysOs>();
        m_Own = OS_ApplicationTime.exchange(m_Manual);
    }
    ~RoomClickPlatform()
    {
        // The reverse order of the constructor: the platform first gets its own clock back, then
        // it ends, and only then is the manual clock installed again. Ending the platform with the
        // manual clock in place would let it replace a clock that belongs to the world.
        OS_ApplicationTime.exchange(m_Own);
        m_Platform.reset();
        OS_ApplicationTime.store(m_Manual);
    }
    RoomClickKeysOs& Keys() { return *m_Platform; }

private:
    OS_Time* m_Manual;
    OS_Time* m_Own = nullptr;
    std::unique_ptr<RoomClickKeysOs> m_Platform;
};
} // namespace

TEST_F(RoomAppletClicks, APutWithControlHeldGoesToTheOriginOnlyForStaffWithTheSwitch)
{
    // The platform object of this test alone: its command line goes with it.
    ASSERT_EQ(OS_GetInstance(), nullptr);
    // A local object, so it ends with the test body. The fixture's TearDown then runs without a
    // platform and with the manual clock, as in the other tests.
    RoomClickPlatform platform;
    RoomClickKeysOs* keys = &platform.Keys();
    // No edit right, as in the test before: a put does not switch the scene to edit mode, so all
    // rows start from the same state.
    m_Permissions->S32_SetValue(1, 0);
    struct Case
    {
        bool doNotTell;
        int32_t role;
        int32_t control;
        const char* posH;
    };
    // The tile 3.5, 2.5 in units of 1/65536. The origin is expected only when the switch, role 1
    // or 5 and the held key come together; each of the last two rows lacks one of them.
    const char* tile = "[229376,163840,0]";
    const char* origin = "[0,0,0]";
    // The switch is added once and stays: the cases without it come first.
    const Case cases[] = {{false, 1, 1, tile},
                          {true, 1, 1, origin},
                          {true, 5, 1, origin},
                          {true, 2, 1, tile},
                          {true, 1, 0, tile}};
    int32_t id = 600;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.doNotTell) + " " + std::to_string(c.role) + " " +
                     std::to_string(c.control));
        if (c.doNotTell) keys->OS_GetCommandLine().CommandLine_AddParameter(u"-donottell", u"");
        m_Presence->Presence_GetUser()->m_Acg = c.role;
        keys->m_Control = c.control;
        // Every row drops a new item, from 601 on, with room id 0, so that each drop is a put.
        Owned(++id, 7, 0);
        Drop(id, MAT_Vector3{3.5f, 2.5f, 0.0f}, MAT_Vector3{0.0f, 0.0f, 0.0f});
        const std::vector<std::string> puts = Starting(Lines(), "put");
        ASSERT_EQ(puts.size(), 1u);
        const std::vector<std::string> words = prototest::Words(puts[0]);
        ASSERT_GE(words.size(), 3u);
        EXPECT_EQ(words[1], std::to_string(id));
        const nlohmann::json placed = nlohmann::json::parse(prototest::Unquote(words.back()), nullptr, false);
        ASSERT_TRUE(placed.is_object()) << puts[0];
        EXPECT_EQ(placed["posH"], nlohmann::json::parse(c.posH));
    }
}

TEST(RoomItemPopup, TheDescriptionBecomesTheGenericMenuFieldByField)
{
    // The four points go from complete to useless: one with all fields, one with most left out,
    // one that is no object, and one whose fields all have the wrong type. Its "object_id" of 5 is
    // there to be overwritten by the clicked item's 77.
    const ClickText popup(
        uR"({"title":"My pet","tag":"pet-7","points":[)"
        uR"({"title":"Feed","close":0,"action":"send_api","command":"pet_feed","param":{"food":"fish","object_id":5}},)"
        uR"({"title":"Rename","disabled":1,"action":"edit_pet_name"},)"
        uR"(17,)"
        uR"({"title":3,"close":"no","action":4,"command":5,"param":[1]}]})");
    ClickText out;
    ASSERT_TRUE(SGX_ChatScene_MakeItemPopupMenu(popup, 77, out));
    nlohmann::json menu = nlohmann::json::parse(Narrow(out), nullptr, false);
    ASSERT_TRUE(menu.is_object()) << Narrow(out);
    // Each action is a JSON text of its own: parsed in place for the comparison.
    for (nlohmann::json& point : menu["Points"])
        point["Action"] = nlohmann::json::parse(point["Action"].get<std::string>());
    // No point is dropped, and the id is its place in the list. What is missing or of the wrong
    // type falls back to an empty title, closing on action and not disabled: "close":"no" gives
    // true, while "close":0 gives false. A param that is no object leaves only the object id in
    // the data.
    const nlohmann::json expected = nlohmann::json::parse(R"({"Title":"My pet","tag":"pet-7","Points":[
        {"Id":"0","Title":"Feed","CloseOnAction":false,"Disabled":false,
         "Action":{"type":"send_api","command":"pet_feed","data":{"food":"fish","object_id":77}}},
        {"Id":"1","Title":"Rename","CloseOnAction":true,"Disabled":true,
         "Action":{"type":"edit_pet_name","command":"","data":{"object_id":77}}},
        {"Id":"2","Title":"","CloseOnAction":true,"Disabled":false,
         "Action":{"type":"","command":"","data":{"object_id":77}}},
        {"Id":"3","Title":"","CloseOnAction":true,"Disabled":false,
         "Action":{"type":"","command":"","data":{"object_id":77}}}]})");
    // This comparison cannot see the order of members, because the parsed objects are sorted by
    // key. The order is therefore checked in the raw text, where the quotes are escaped since the
    // action is a JSON text inside a JSON text.
    EXPECT_EQ(menu, expected);
    // The clicked item's id is the last member of the data and is written compact.
    EXPECT_NE(Narrow(out).find(R"(\"fish\",\"object_id\":77})"), std::string::npos) << Narrow(out);

    struct Case
    {
        const char16_t* text;
        bool made;
        const char* expected;
    };
    // An empty object still makes a menu without entries, and so does a "points" that is no array.
    // A text that is no JSON object makes none, and the output then has to keep its earlier value,
    // which "untouched" shows.
    for (const Case& c :
         {Case{u"{}", true, R"({"Title":"","tag":"","Points":[]})"},
          Case{uR"({"title":"T","points":{}})", true, R"({"Title":"T","tag":"","Points":[]})"},
          Case{u"not json", false, ""}, Case{u"[]", false, ""}, Case{u"", false, ""}})
    {
        SCOPED_TRACE(Narrow(ClickText(c.text)));
        ClickText made(u"untouched");
        EXPECT_EQ(SGX_ChatScene_MakeItemPopupMenu(ClickText(c.text), 77, made), c.made);
        if (c.made)
            EXPECT_EQ(nlohmann::json::parse(Narrow(made)), nlohmann::json::parse(c.expected));
        else
            EXPECT_EQ(Narrow(made), "untouched");
    }
}

TEST(RoomItemPopup, HostileDescriptionsAreReadWithoutHarm)
{
    // Three texts, each extreme in one way: a title of 1048576 characters, 10000 nested arrays,
    // and 10000 empty points. The brackets of the nested one are balanced, so only its depth can
    // be the reason for refusing it.
    std::u16string big = u"{\"title\":\"";
    big.append(1 << 20, u'x');
    big += u"\"}";
    std::u16string deep(10000, u'[');
    deep = u"{\"points\":" + deep + std::u16string(10000, u']') + u"}";
    std::u16string many = u"{\"points\":[";
    for (int i = 0; i < 10000; ++i) many += i ? u",{}" : u"{}";
    many += u"]}";
    ClickText out;
    EXPECT_TRUE(
        SGX_ChatScene_MakeItemPopupMenu(ClickText(MOS_StringTemp(big.data(), int32_t(big.size()))), 1, out));
    EXPECT_EQ(out.StringMemory_GetLength() > (1 << 20), true);
    EXPECT_FALSE(
        SGX_ChatScene_MakeItemPopupMenu(ClickText(MOS_StringTemp(deep.data(), int32_t(deep.size()))), 1, out))
        << "nested deeper than the reader allows";
    ASSERT_TRUE(SGX_ChatScene_MakeItemPopupMenu(ClickText(MOS_StringTemp(many.data(), int32_t(many.size()))),
                                                1, out));
    const nlohmann::json menu = nlohmann::json::parse(Narrow(out));
    EXPECT_EQ(menu["Points"].size(), 10000u);
    // The ids run from 0, so the last of 10000 points has the id "9999". No entry was cut off or
    // left out on the way.
    EXPECT_EQ(menu["Points"][9999]["Id"], "9999");
}

TEST(RoomItemPopup, GenericActionsAreReadWithTheirRefusals)
{
    struct Case
    {
        const char* action;
        SGX_GenericAction::KIND kind;
        const char* command;
        int64_t objectId;
        bool refused;
    };
    // A send_api action needs a command that is not empty, has no blank and is neither
    // chat_scene_send nor chat_edit; otherwise the kind becomes GA_NONE with a refusal, and the
    // command stays readable. An unknown type also gives GA_NONE but counts as no refusal. For the
    // object id, true reads as 1, while "5", 5.5 and data that is an array read as 0.
    const std::vector<Case> cases = {
        {R"({"type":"send_api","command":"pet_feed","data":{"object_id":77,"k":1}})",
         SGX_GenericAction::GA_SEND_API, "pet_feed", 77, false},
        {R"({"type":"send_api","command":"pet_feed"})", SGX_GenericAction::GA_SEND_API, "pet_feed", 0, false},
        {R"({"type":"send_api","command":""})", SGX_GenericAction::GA_NONE, "", 0, true},
        {R"({"type":"send_api","command":"a b"})", SGX_GenericAction::GA_NONE, "a b", 0, true},
        {R"({"type":"send_api","command":"chat_scene_send"})", SGX_GenericAction::GA_NONE, "chat_scene_send",
         0, true},
        {R"({"type":"send_api","command":"chat_edit"})", SGX_GenericAction::GA_NONE, "chat_edit", 0, true},
        {R"({"type":"send_api"})", SGX_GenericAction::GA_NONE, "", 0, true},
        {R"({"type":"pick_object","data":{"object_id":5}})", SGX_GenericAction::GA_PICK_OBJECT, "", 5, false},
        {R"({"type":"pick_object","data":{"object_id":true}})", SGX_GenericAction::GA_PICK_OBJECT, "", 1,
         false},
        {R"({"type":"pick_object","data":{"object_id":"5"}})", SGX_GenericAction::GA_PICK_OBJECT, "", 0,
         false},
        {R"({"type":"pick_object","data":{"object_id":5.5}})", SGX_GenericAction::GA_PICK_OBJECT, "", 0,
         false},
        {R"({"type":"pick_object","data":[5]})", SGX_GenericAction::GA_PICK_OBJECT, "", 0, false},
        {R"({"type":"edit_pet_name","data":{"object_id":42}})", SGX_GenericAction::GA_EDIT_PET_NAME, "", 42,
         false},
        {R"({"type":"dance","data":{"object_id":42}})", SGX_GenericAction::GA_NONE, "", 42, false},
        {R"({"data":{"object_id":42}})", SGX_GenericAction::GA_NONE, "", 42, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        JSN_Json json;
        ASSERT_TRUE(json.Json_ReadFromString(JSN_ToView(ClickWide(c.action)), 0));
        const SGX_GenericAction action = SGX_ChatScene_ReadGenericAction(&json);
        EXPECT_EQ(action.kind, c.kind);
        EXPECT_EQ(Narrow(action.command), c.command);
        EXPECT_EQ(action.objectId, c.objectId);
        // The refusal is a text that is empty when the action was accepted, so its first character
        // is enough to tell. It is read without a null check and has to point to a text in both
        // cases.
        EXPECT_EQ(*action.refusal != 0, c.refused);
    }
    EXPECT_EQ(SGX_ChatScene_ReadGenericAction(nullptr).kind, SGX_GenericAction::GA_NONE);
}

TEST_F(RoomAppletClicks, GenericActionsReachTheRoomOrTheWebsite)
{
    const auto act = [&](const char* text)
    {
        JSN_Json json;
        ASSERT_TRUE(json.Json_ReadFromString(JSN_ToView(ClickWide(text)), 0));
        // The handler's record is typed on JSN_Section*, so the address is stored as the base type
        // first. The parsed JSON lives only in this call, and the handler may not keep the
        // pointer.
        JSN_Section* section = &json;
        RoomClickFire(m_Step, &SGX_ChatScene::OnGenericEventImplementation, section);
    };
    act(R"({"type":"send_api","command":"pet_feed","data":{"object_id":77,"k":1}})");
    act(R"({"type":"send_api","command":"pet_feed"})");
    act(R"({"type":"send_api","command":"pet_feed","data":[1,2]})");
    for (const char* refused : {"", "a b", "chat_scene_send", "chat_edit"})
        act(("{\"type\":\"send_api\",\"command\":\"" + std::string(refused) + "\",\"data\":{\"t\":\"x\"}}")
                .c_str());
    const auto calls = ApiCalls();
    // Seven actions were sent and four refused, which leaves three calls. Data that is missing and
    // data that is an array both arrive as an empty object.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, "pet_feed");
    EXPECT_EQ(calls[0].second, nlohmann::json::parse(R"({"object_id":77,"k":1})"));
    EXPECT_EQ(calls[1].second, nlohmann::json::object());
    EXPECT_EQ(calls[2].second, nlohmann::json::object());
    EXPECT_EQ(Logged("WARN", "api call refused"), 4);

    act(R"({"type":"pick_object","data":{"object_id":101}})");
    act(R"({"type":"pick_object","data":{"object_id":0}})");
    act(R"({"type":"pick_object","data":{"object_id":-1}})");
    // Only a positive id is picked up: 101 gives a line, 0 and -1 give none.
    EXPECT_EQ(Starting(Lines(), "pick"), (std::vector<std::string>{"pick 101"}));
    act(R"({"type":"edit_pet_name","data":{"object_id":42}})");
    act(R"({"type":"edit_pet_name","data":{"object_id":0}})");
    act(R"({"type":"other","data":{"object_id":42}})");
    // One page for the three actions: the id 0 and the unknown type open nothing. The 0 at the end
    // of the line is the event's second argument and not part of the path.
    EXPECT_EQ(m_Windows.Take(), (std::vector<std::string>{"website item/petfriend/edit/42 0"}));
}

TEST_F(RoomAppletClicks, DroppedLinksArePostedThreeSecondsApartByTheirKind)
{
    const auto drop = [&](int32_t kind, const char16_t* link)
    {
        RoomClickFire(m_Step, &SGX_ChatScene::OnLinkDroppedImplementation, SGS_Member::PULL_TYPE(kind),
                      ClickText(link));
    };
    // The scene's first three seconds refuse drops, so the one at 2 fails. The drop at 10 is sent,
    // the one at 12 is refused, and the one at 13.5 is sent: it comes 3.5 seconds after the sent
    // one, though only 1.5 after the refused one, so a refusal does not start the wait again.
    StepTo(2.0f);
    drop(1, u"early");
    EXPECT_EQ(Refused(), 1) << "the first three seconds of the scene";
    StepTo(10.0f);
    drop(1, u"a");
    StepTo(12.0f);
    drop(1, u"b");
    EXPECT_EQ(Refused(), 1);
    StepTo(13.5f);
    drop(2, u"c");
    EXPECT_EQ(ChatData(), (std::vector<std::string>{R"(0 {"linku":"a"})", R"(0 {"links":"c"})"}));

    struct Case
    {
        int32_t kind;
        const char* key;
    };
    // Time moves by 4 seconds before each row, more than the three that must lie between drops. An
    // empty result for kinds 11 and 0 thus comes from the kind and not from the waiting time.
    float now = 20.0f;
    for (const Case& c :
         {Case{7, "linka"}, Case{8, "linka"}, Case{3, "linki"}, Case{4, "linki"}, Case{5, "linki"},
          Case{6, "linki"}, Case{9, "linki"}, Case{10, "linki"}, Case{11, nullptr}, Case{0, nullptr}})
    {
        SCOPED_TRACE(c.kind);
        StepTo(now += 4.0f);
        drop(c.kind, u"x");
        const std::vector<std::string> sent = ChatData();
        if (c.key)
            EXPECT_EQ(sent, (std::vector<std::string>{std::string("0 {\"") + c.key + "\":\"x\"}"}));
        else
            EXPECT_TRUE(sent.empty());
    }
    EXPECT_EQ(Logged("WARN", "unhandled case"), 2);

    // While whispering the link goes to the partner only; a partner who left costs the drop.
    m_Step->ChatScene_WhisperModeStart(18);
    ASSERT_EQ(m_Step->ChatScene_GetWhisperPartner(), 18);
    StepTo(now += 4.0f);
    drop(1, u"w");
    EXPECT_EQ(ChatData(), (std::vector<std::string>{R"(18 {"linku":"w"})"}));
    // Only anna's data leaves the session while whisper mode still names her as the partner. The
    // drop then finds nobody to send to, and it may not go to the whole room instead.
    DAB_Node* users = m_Session->ChatSceneController_GetUsers();
    DAB_Node* anna = m_Session->ChatSceneController_GetUser(18);
    users->Node_ChildDetach(anna);
    StepTo(now += 4.0f);
    drop(1, u"lost");
    EXPECT_EQ(Logged("WARN", "whispered user data not found"), 1);
    users->Node_ChildAttach(anna);
    // One second after the lost drop. The refusal shows that the lost one started the three
    // seconds although nothing was sent, as the last sent drop lies 5 seconds back.
    StepTo(now += 1.0f);
    drop(1, u"soon");
    EXPECT_EQ(Refused(), 1) << "the lost drop counted";
    EXPECT_TRUE(ChatData().empty());
}

TEST_F(RoomAppletClicks, ABalloonClickOpensItsMenuAndAPictureClickTheViewer)
{
    SGC_Chat* chat = SGC_ChatController::GetInstance()->ChatController_GetActiveChat(MOS_StringTemp(u"31"));
    ASSERT_NE(chat, nullptr);
    SGC_Chat::Sender anne;
    anne.id = 18;
    SGC_ChatMessage* message = chat->Chat_AppendMessage(5000, anne, 0, 31, SGC_ChatMessage::MT_TEXT,
                                                        ClickText(u"hi"), 5000, 0, 0, 0, nullptr);
    ASSERT_NE(message, nullptr);
    // An item menu is opened first so that the balloon click has something to close; "l" alone in
    // Open() then proves that it did.
    Select(Visual(u"101"), SGS_Member::STATE_TRANSITION(1), SGS_ScenePick::BUTTON_TYPE(2));
    ASSERT_EQ(Open(), "i");
    Pointer(60.0f, 40.0f);
    SGS_NavigationUser::GetStaticPickCount() = 7;
    RoomClickFire(m_Step, &SGX_ChatScene::OnBalloonMenuRootClickedImplementation, message);
    EXPECT_EQ(Open(), "l") << "the other menus closed";
    auto* balloon = static_cast<SGS_BalloonMenu*>(Menu(SGX_ChatScene::MENU_BALLOON));
    ASSERT_NE(balloon, nullptr);
    // The menu refers to the very message that was clicked and not to a copy, so its entries act
    // on the line in the chat.
    EXPECT_EQ(balloon->m_Message.Get(), message);
    EXPECT_NEAR(At(balloon).x, 60.0f, 0.01f);
    EXPECT_NEAR(At(balloon).y, 40.0f, 0.01f);
    EXPECT_EQ(balloon->TranslateText.Event_GetHandlerCount(), 1);
    EXPECT_EQ(balloon->SaveFile.Event_GetHandlerCount(), 1);
    EXPECT_EQ(balloon->ReportTextAbuse.Event_GetHandlerCount(), 1);
    EXPECT_EQ(balloon->ReportPictureAbuse.Event_GetHandlerCount(), 1);
    EXPECT_EQ(SGS_NavigationUser::GetStaticPickCount(), 0u);

    // The first picture click makes the viewer "0" of the root applet's scene, the second switches it.
    RoomClickFire(m_Step, &SGX_ChatScene::OnBrowseImagesImplementation, message);
    SGS_Member* viewer = m_Step->ChatScene_GetImageViewer();
    ASSERT_TRUE(RTTI_IsKindOf(viewer, SGS_ImageViewer::GetStaticClass()));
    // It is found in the window scene because SetUp gave that scene to the root applet.
    EXPECT_EQ(viewer, m_WindowScene->FindMember<SGS_ImageViewer>(MOS_StringTemp(u"0")));
    EXPECT_EQ(static_cast<SGS_ImageViewer*>(viewer)->SaveFile.Event_GetHandlerCount(), 1);
    RoomClickFire(m_Step, &SGX_ChatScene::OnBrowseImagesImplementation, message);
    EXPECT_EQ(m_Step->ChatScene_GetImageViewer(), viewer);
    // The second click has to reuse the viewer: the applet holds the same pointer and the scene
    // has just one member of that class.
    EXPECT_EQ(Count(SGS_ImageViewer::GetStaticClass()), 1);
}
