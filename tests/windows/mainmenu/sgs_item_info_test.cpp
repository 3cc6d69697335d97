// The item information window made from the program's template on its layout: the buy options and
// the second look, the purchase and sale dialogues with their boxes, the refresh of every control,
// the preview picture, the other buttons, removal and hostile data.
#include "windows/mainmenu/mini_gallery_world.h"

#include "chat/sgd_chat_scene_controller.h"
#include "platform/os_windows.h"
#include "presence/sgd_user_info.h"
#include "support/presence_roles_stand_ins.h"
#include "support/ui_roles_stand_ins.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_text.h"
#include "windows/mainmenu/sgs_item_info.h"
#include "windows/sgs_chat_scene_item_menu.h"
#include "windows/sgs_message_box.h"

#include <climits>
#include <string>
#include <vector>

namespace
{
using InfoText = SGS_ItemInfo::Text;

// The platform object: documents opened are recorded.
class InfoOs : public OS_Windows
{
public:
    // Answers 1 at once and puts nothing on the screen, so a test that reaches a system message
    // box does not stop there.
    int OS_ShowMessageBox(int, int, MOS_StringTemp, MOS_StringTemp) override { return 1; }
    // Nothing is opened: the full name is noted and 1 is returned. TextureEditorEarnAndCredits
    // reads the list to see which page the credits button asked for.
    int OS_OpenDocument(const MOS_FileName& file) override
    {
        m_Opened.push_back(Narrow(file.FileName_GetFullName()));
        return 1;
    }
    std::vector<std::string> m_Opened;
};

// The interface controller's events the window raises.
class InfoUiEvents : public RTTI_Node
{
public:
    // Each event is tied to its own slot of m_Handlers, so a fifth event would need the array
    // enlarged as well.
    void Watch(SGI_InterfaceController* ui)
    {
        EVS_Connect(ui->ShowLinkEdit, ui, this, m_Handlers[0], &InfoUiEvents::OnLink);
        EVS_Connect(ui->ShowImageEditor, ui, this, m_Handlers[1], &InfoUiEvents::OnEditor);
        EVS_Connect(ui->ShowNickPage, ui, this, m_Handlers[2], &InfoUiEvents::OnNick);
        EVS_Connect(ui->OpenTarvoWebsiteInWebBrowser, ui, this, m_Handlers[3], &InfoUiEvents::OnSite);
    }
    // The line holds the node's name, not its address. For an object named by its id, such as 45,
    // the tests expect "link 45".
    void OnLink(const EVS_RecordT<DAB_Node*>& r) { Add("link " + Narrow(r.Arg<0>()->Node_GetName())); }
    void OnEditor(const EVS_RecordT<DAB_Node*>& r) { Add("editor " + Narrow(r.Arg<0>()->Node_GetName())); }
    void OnNick(const EVS_RecordT<InfoText>& r) { Add("nick " + U8(r.Arg<0>())); }
    // Only the page path is kept; the second argument of the event is left out, so no test here
    // checks it.
    void OnSite(const EVS_RecordT<InfoText, int32_t>& r) { Add("site " + Narrow(r.Arg<0>())); }
    void Add(const std::string& line) { m_Lines.push_back(line); }
    // Hands out the lines and leaves the list empty, so the next Take shows only what was raised
    // in between. Tests also call it just to drop earlier lines before a click.
    std::vector<std::string> Take() { return std::exchange(m_Lines, {}); }
    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<InfoUiEvents> m_Handlers[4];
};

// The user id that counts as one's own. OwnerRowAndLinkButtonInARoom gives it to a placed item and
// relies on it being the id of the signed-in user of the test world; otherwise its "own item" row
// would fail.
constexpr int32_t kOwn = 7;

// The window's warnings, read before any test makes the class read its switch unset.
class ItemInfoLogSwitches : public ::testing::Environment
{
public:
    // Registering the switch in the constructor makes it known during static initialisation.
    // Installing the switches and reading them waits for SetUp, which GoogleTest runs before the
    // first test.
    ItemInfoLogSwitches() { TestLogSwitches::Add({"-SGS_ItemInfo"}, "i,w,e"); }
    void SetUp() override
    {
        TestLogSwitches::Install();
        SGS_ItemInfo::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// GoogleTest takes ownership of the environment, so it is not deleted here. The variable exists
// only so that its initialiser runs before main; nothing reads it.
[[maybe_unused]] ::testing::Environment* const g_ItemInfoLogSwitches =
    ::testing::AddGlobalTestEnvironment(new ItemInfoLogSwitches);

// Fixture for the tests below. Template and Owned make the data, Open puts a window on it as
// m_Info, Click and Box drive it, and Switch, Enabled, Label and Tip read its controls back.
// Purchases, wishes, interface events and log lines end up in lists that the tests compare.
class ItemInfoTest : public MiniGalleryWorld
{
protected:
    void SetUp() override
    {
        // The platform object is made only when none exists yet. If one does, m_Os stays null, and
        // a test that needs the recorded documents must check it first.
        if (!OS_GetInstance()) m_Os = std::make_unique<InfoOs>();
        // Made before the base class sets up its world, so that messages logged during that setup
        // are caught too. Log() picks this capture when it exists and the base's m_Log otherwise.
        if (m_Os) m_OwnLog = std::make_unique<LogCapture>();
        MiniGalleryWorld::SetUp();
        // A fatal failure in the base only ends the base's SetUp, not this one, and the lines
        // below use m_Ui and m_Presence without a check.
        if (HasFatalFailure()) return;
        // The values are set for every test and both classes read them again, because the tests
        // count warnings and a class with its switch off would leave nothing to count.
        for (const char* name : {"-SGS_ItemInfo", "-SGP_PresenceController"}) m_Switches.m_Values[name] = "i,w,e";
        SGS_ItemInfo::GetStaticClass()->Class_ReadLogSwitch();
        SGP_PresenceController::GetStaticClass()->Class_ReadLogSwitch();
        m_UiEvents.Watch(m_Ui);
        // A buyer for whom the default template is no obstacle: 1000 of each currency against
        // prices of 10 and 20. Tests that need a refusal change these fields themselves.
        m_Own = m_Presence->Presence_GetUser();
        m_Own->m_CreditsQX = 1000;
        m_Own->m_CreditsQZ = 1000;
        m_Own->m_Acg = 2;
        m_Own->m_Acp = 0;
        // Stands in for the purchase request and notes "<template> <currency>". Template 500
        // bought with the first currency gives "500 1", with the second "500 0".
        TST_GetPresenceWeb().requestItemBuy = [this](uint64_t, int32_t templateId, int32_t currency)
        { m_Bought.push_back(std::to_string(templateId) + " " + std::to_string(currency)); };
        TST_GetUiWeb().addWish = [this](int32_t templateId) { m_Wishes.push_back(templateId); };
        // The price box is off unless a test turns it on, so by default a purchase goes straight
        // to the request or to the second look.
        m_Options->Options_SetConfirmItemPurchase(0);
    }
    void TearDown() override
    {
        TST_GetPresenceWeb().requestItemBuy = nullptr;
        TST_GetUiWeb().addWish = nullptr;
        // The windows go before the templates they watch. The other way round, each deleted
        // template would make its window close boxes and hide in the middle of teardown, as
        // RemovalAndReplacement shows. m_Scene is null if the base setup stopped early.
        if (m_Scene) m_Scene->Scene_DeleteMembersOfClass<SGS_ItemInfo>();
        m_Info = nullptr;
        // Factory_DeleteNode takes the address of a pointer. It gets the loop's own copy here, so
        // the entries in the vector are stale afterwards and are cleared below.
        for (DAB_Node* node : m_Made)
            if (node) Factory()->Factory_DeleteNode(&node, 0, 1);
        m_Made.clear();
        MiniGalleryWorld::TearDown();
        // Undone in the reverse order of SetUp, after the base has finished with both.
        m_OwnLog.reset();
        m_Os.reset();
    }

    // A loaded shop template of the item type (1) and kind, priced 10 QX and 20 QZ.
    SGD_ObjectTemplate* Template(int32_t id = 500, int32_t type = 1, int32_t kind = 2)
    {
        // The node name comes from the number of nodes made so far: "t0", "t1" and so on. If a
        // test removes an entry from m_Made, a name can come round again, so the node behind that
        // entry has to be gone by then.
        auto* t = static_cast<SGD_ObjectTemplate*>(
            Factory()->Node_Create(u"SGD_ObjectTemplate", MOS_StringTemp(InfoText(("t" + std::to_string(m_Made.size())).c_str())), 0));
        m_Holder->Node_ChildAttach(t);
        // From here on TearDown deletes the node. A test that deletes it earlier must take it out
        // of the list.
        m_Made.push_back(t);
        t->m_TemplateId = id;
        t->m_TemplateType = type;
        t->m_ObjectKind = kind;
        t->m_AssetName = InfoText(u"lamp");
        t->m_Name = InfoText(u"Red Lamp");
        // Any other checks aside, 1 puts the template in the shop; with 0 the buy options come out
        // as 4 for an ordinary item.
        t->m_ShopId = 1;
        t->m_PriceQX = 10;
        t->m_PriceQZ = 20;
        // The zeros in this block put no demand on the buyer: no particular avatar, no group and
        // no premium level. The owner id 0 leaves the template without a creator.
        t->m_AvatarTemplateId = 0;
        t->m_Acg = 0;
        t->m_Acp = 0;
        t->m_OwnerId = 0;
        return t;
    }
    // An owned object in the inventory (room 0) or placed in a room.
    SGD_Object* Owned(int32_t id, int32_t templateId, const char16_t* kind = u"floor", int32_t roomId = 0,
                      const InfoText& templateMeta = InfoText())
    {
        // The object is added to the test world and then looked up by its id, so the caller gets
        // the inventory's own node and can change it, as the sale test does with the owner id.
        AddObject(id, templateId, kind, u"lamp", u"Red Lamp", u"scene", 0, 0, roomId, InfoText(), templateMeta);
        return m_Presence->Presence_GetInventory()->Inventory_FindItem(id);
    }
    // What the root applet does for the item window: the old one under the parent goes, the new one
    // is made, started, linked and brought to the front.
    SGS_ItemInfo* Open(DAB_Node* t, DAB_Node* instance = nullptr, DAB_Node* room = nullptr)
    {
        // Name and parent are the same on every call, so a second Open takes the place of the
        // window from the first. Pointers to an earlier window or its boxes must not be used after
        // that.
        m_Info = m_Scene->CreateMember<SGS_ItemInfo>(u"0", m_Menu, 1);
        EXPECT_NE(m_Info, nullptr);
        if (!m_Info) return nullptr;
        m_Info->ItemInfo_Start(t, instance, room, {400, 300});
        m_Menu->Menu_AddSubMenu(m_Info);
        m_Info->Menu_BringToFront(0, 0);
        return m_Info;
    }

    // Gives null when there is no window yet or the layout has no such node. The readers below
    // turn that into a value that no test expects.
    USI_Node* Find(const char16_t* name)
    {
        USI_Node_Window* window = m_Info ? m_Info->Menu_GetWindow() : nullptr;
        return window ? window->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    }
    // The number of the child shown by the switch. A node that is missing or is no switch gives
    // -100, so a renamed layout node fails the comparison instead of passing as "nothing shown".
    int32_t Switch(const char16_t* name)
    {
        auto* node = USI_Node_Switch::DynamicCast(Find(name));
        return node ? node->ActiveChild : -100;
    }
    // Three results: 1 enabled, 0 disabled, -1 for no such control. Expecting 0 therefore also
    // proves that the control exists.
    int32_t Enabled(const char16_t* name)
    {
        auto* control = USI_Node_Control::DynamicCast(Find(name));
        return control ? control->IsEnabled() : -1;
    }
    USI_Node_Button* Button(const char16_t* name) { return USI_Node_Button::DynamicCast(Find(name)); }
    std::string Label(const char16_t* name) { return Button(name) ? U8(Button(name)->Text) : "<none>"; }
    std::string Tip(const char16_t* name) { return Button(name) ? U8(Button(name)->ToolTipText) : "<none>"; }
    std::string Title()
    {
        auto* text = USI_Node_Text::DynamicCast(Find(u"TitleText"));
        return text ? U8(text->Text) : "<none>";
    }
    // A click on the button as the layout reports it: its action text.
    void Click(const char16_t* name, const char16_t* action = nullptr)
    {
        // The event is fired on the button directly, without mouse input and without a look at its
        // enabled state, so the handler runs for a disabled or hidden button too. A missing button
        // ends only this helper; the test itself goes on.
        USI_Node_Button* button = Button(name);
        ASSERT_NE(button, nullptr) << Narrow(name);
        button->ButtonClicked.Event_Fire(action ? InfoText(action) : button->Action);
    }
    // Looks among the members under the item window. The price box goes by "confirm" and the
    // second look by "confirm2", so both can be told apart by name.
    SGS_MessageBox* Box(const char16_t* name = u"confirm")
    {
        return m_Scene->FindMember<SGS_MessageBox>(MOS_StringTemp(name), m_Info);
    }
    int32_t BoxType(SGS_MessageBox* box) { return box ? box->MessageBox_GetObserver().MessageBoxObserver_GetType() : -1; }
    // A closed box is first marked as garbage and freed later, so the flag can still be read right
    // after closing. Ask before Hiding() or Frame(), because the pointer may be dead once those
    // have run.
    bool Gone(SGS_MessageBox* box) { return !box || (box->m_Flags & DAB_Node::FLAG_GARBAGE) != 0; }
    std::string BoxText(SGS_MessageBox* box)
    {
        USI_Node_Window* window = box ? box->Menu_GetWindow() : nullptr;
        auto* text = window ? USI_Node_Text::DynamicCast(window->FindNodeByName(MOS_StringTemp(u"BalloonText"))) : nullptr;
        return text ? U8(text->Text) : "<none>";
    }
    // The sale lines the presence client queued ("itms <transaction> <id>").
    std::vector<std::string> Sales()
    {
        // Taking the queue empties it, so other queued lines are lost as well. The id is what
        // follows the last space: "itms 3 41" gives "41".
        std::vector<std::string> out;
        for (const std::string& line : m_Presence->Queue_Take())
            if (line.rfind("itms", 0) == 0) out.push_back(line.substr(line.rfind(' ') + 1));
        return out;
    }
    LogCapture& Log() { return m_OwnLog ? *m_OwnLog : m_Log; }
    // Counts the lines that contain the text, not its occurrences. The log grows through the whole
    // test, so loops compare the count before and after instead of the total.
    int32_t Logged(const std::string& part)
    {
        int32_t n = 0;
        for (const std::string& line : Log().m_Lines) n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    // Whether the window hides away: after the fade it is hidden or already deleted.
    bool Hiding()
    {
        // The window may be deleted while the scene steps. The reference then reads null, whereas
        // m_Info would point at freed memory.
        RTTI_Reference<SGS_ItemInfo> watch;
        watch.Reference_Assign(m_Info);
        // Fifteen steps of 1/30 second make half a second, which has to cover the fade. The frame
        // after it lets marked nodes be deleted.
        for (int i = 0; i < 15; ++i) StepScene(1.0f / 30.0f);
        Frame();
        // Keeps Find and the helpers built on it from reaching into a deleted window; they report
        // missing nodes instead until the next Open.
        if (!watch.Get()) m_Info = nullptr;
        return !watch.Get() || watch.Get()->Menu_IsHidden();
    }

    // Null when another platform object was there first; see SetUp.
    std::unique_ptr<InfoOs> m_Os;
    std::unique_ptr<LogCapture> m_OwnLog;
    SGD_User* m_Own = nullptr;
    // The window last opened. The scene owns it; Hiding() clears the pointer when the window is
    // gone.
    SGS_ItemInfo* m_Info = nullptr;
    // The nodes that TearDown has to delete: the templates from Template() and the room
    // controllers that some tests add.
    std::vector<DAB_Node*> m_Made;
    std::vector<std::string> m_Bought;
    std::vector<int32_t> m_Wishes;
    InfoUiEvents m_UiEvents;
};

// ---- buy options and the second look ----

TEST_F(ItemInfoTest, BuyOptionsFirstMatchWins)
{
    // What the user owns for the rows below: an animation of template 300, a wearable of template
    // 700 and a smiley pack of template 701. Rows with these ids meet the checks for things
    // already owned.
    AddAnimation(61, 300, u"Dance", u"Dance");
    Owned(41, 700, u"wear");
    Owned(42, 701, u"smiley");
    struct Row
    {
        const char* name;
        // The own avatar is 10 in this world, so 11 is another's and 0 asks for none. With mi at 1
        // a wearable already owned is refused; with 0 it can be bought again.
        int32_t id, type, kind, shop, acg, ownAcg, avatar, mi, acp, ownAcp, qx, qz, ownQX, ownQZ;
        const char16_t* asset;
        // Category and subcategory matter here for animations outside the shop: kind 7 with 6 and
        // 7 goes on to the price checks, with 6 and 8 it is refused.
        int32_t category, sub;
        bool pending;
        // A sum of the currencies that can be used: 2 for the first, 1 for the second, so 3 means
        // both and 0 none. The value 4 stands apart and is given for a template outside the shop
        // or a group the user does not reach.
        int32_t options;
    };
    // Each row differs from a buyable template in one respect, so its result shows which check
    // decided. At prices 10 and 0, a balance of 10 gives 2 and one of 9 gives 0: an equal balance
    // is enough, and a price of 0 offers nothing. Negative prices offer nothing even at the
    // largest balance. The id -1 means not loaded, while INT_MIN is an ordinary id.
    const Row rows[] = {
        {"not loaded", -1, 1, 2, 1, 0, 2, 0, 0, 0, 0, 10, 20, 100, 100, u"lamp", -1, -1, false, 0},
        {"not in the shop", 500, 1, 2, 0, 0, 2, 0, 0, 0, 0, 10, 20, 100, 100, u"lamp", -1, -1, false, 4},
        {"shop animation 7/6/7 goes on", 500, 0, 7, 0, 0, 2, 0, 0, 0, 0, 10, 20, 100, 100, u"jump", 6, 7, false, 3},
        {"animation 7/6/8 stays out", 500, 0, 7, 0, 0, 2, 0, 0, 0, 0, 10, 20, 100, 100, u"jump", 6, 8, false, 4},
        {"pending purchase", 500, 1, 2, 1, 0, 2, 0, 0, 0, 0, 10, 20, 100, 100, u"lamp", -1, -1, true, 0},
        {"group 3, own 5 passes", 500, 1, 2, 1, 3, 5, 0, 0, 0, 0, 10, 20, 100, 100, u"lamp", -1, -1, false, 3},
        {"group 3, own 2 refused", 500, 1, 2, 1, 3, 2, 0, 0, 0, 0, 10, 20, 100, 100, u"lamp", -1, -1, false, 4},
        {"another avatar", 500, 1, 2, 1, 0, 2, 11, 0, 0, 0, 10, 20, 100, 100, u"lamp", -1, -1, false, 0},
        {"the own avatar", 500, 1, 2, 1, 0, 2, 10, 0, 0, 0, 10, 20, 100, 100, u"lamp", -1, -1, false, 3},
        {"wearable owned, several copies", 700, 1, 1, 1, 0, 2, 0, 0, 0, 0, 10, 20, 100, 100, u"lamp", -1, -1, false, 3},
        {"wearable owned, one copy", 700, 1, 1, 1, 0, 2, 0, 1, 0, 0, 10, 20, 100, 100, u"lamp", -1, -1, false, 0},
        {"smiley pack owned", 701, 1, 4, 1, 0, 2, 0, 0, 0, 0, 10, 20, 100, 100, u"lamp", -1, -1, false, 0},
        {"animation owned, other case", 300, 0, 7, 1, 0, 2, 0, 0, 0, 0, 10, 20, 100, 100, u"dANCE", -1, -1, false, 0},
        {"premium below", 500, 1, 2, 1, 0, 2, 0, 0, 2, 1, 10, 20, 100, 100, u"lamp", -1, -1, false, 0},
        {"only QX, balance 10", 500, 1, 2, 1, 0, 2, 0, 0, 0, 0, 10, 0, 10, 100, u"lamp", -1, -1, false, 2},
        {"only QX, balance 9", 500, 1, 2, 1, 0, 2, 0, 0, 0, 0, 10, 0, 9, 100, u"lamp", -1, -1, false, 0},
        {"both affordable", 500, 1, 2, 1, 0, 2, 0, 0, 0, 0, 10, 20, 10, 20, u"lamp", -1, -1, false, 3},
        {"negative price", 500, 1, 2, 1, 0, 2, 0, 0, 0, 0, -5, -5, INT_MAX, INT_MAX, u"lamp", -1, -1, false, 0},
        {"largest price, largest balance", 500, 1, 2, 1, 0, 2, 0, 0, 0, 0, INT_MAX, INT_MAX, INT_MAX, INT_MAX,
         u"lamp", -1, -1, false, 3},
        {"largest price, smaller balance", 500, 1, 2, 1, 0, 2, 0, 0, 0, 0, INT_MAX, INT_MAX, INT_MAX - 1,
         INT_MAX - 1, u"lamp", -1, -1, false, 0},
        {"smallest id", INT_MIN, 1, 2, 1, 0, 2, 0, 0, 0, 0, 10, 20, 100, 100, u"lamp", -1, -1, false, 3},
    };
    // One window serves all rows. The fields are changed without firing an event, which works
    // because the options are computed from template and user at the moment of the call.
    SGD_ObjectTemplate* t = Template();
    ASSERT_NE(Open(t), nullptr);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        t->m_TemplateId = row.id;
        t->m_TemplateType = row.type;
        t->m_ObjectKind = row.kind;
        t->m_ShopId = row.shop;
        t->m_Acg = row.acg;
        t->m_AvatarTemplateId = row.avatar;
        t->m_Mi = row.mi;
        t->m_Acp = row.acp;
        t->m_PriceQX = row.qx;
        t->m_PriceQZ = row.qz;
        t->m_AssetName = InfoText(row.asset);
        t->m_Category = row.category;
        t->m_Subcategory = row.sub;
        m_Own->m_Acg = row.ownAcg;
        m_Own->m_Acp = row.ownAcp;
        m_Own->m_CreditsQX = row.ownQX;
        m_Own->m_CreditsQZ = row.ownQZ;
        // Any value other than 0 marks a purchase as running; the 5 has no further meaning for the
        // result.
        m_Presence->m_PendingPurchase = row.pending ? 5 : 0;
        EXPECT_EQ(m_Info->ItemInfo_GetBuyOptions(), row.options);
    }
    m_Presence->m_PendingPurchase = 0;
}

TEST_F(ItemInfoTest, SecondConfirmation)
{
    Owned(41, 700, u"wear");
    struct Row
    {
        const char* name;
        int32_t id, kind, avatar, ugt, needs;
    };
    // Two things call for a second look: a template made for an avatar other than the own one (11
    // against 10), and a wearable of which a copy is owned already. The second no longer counts
    // when m_Ugt is set.
    const Row rows[] = {
        {"another avatar template", 500, 2, 11, 0, 1},
        {"the own avatar template", 500, 2, 10, 0, 0},
        {"wearable owned, no user texture", 700, 1, 0, 0, 1},
        {"wearable owned, user texture", 700, 1, 0, 1, 0},
        {"wearable not owned", 500, 1, 0, 0, 0},
    };
    SGD_ObjectTemplate* t = Template();
    ASSERT_NE(Open(t), nullptr);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        t->m_TemplateId = row.id;
        t->m_ObjectKind = row.kind;
        t->m_AvatarTemplateId = row.avatar;
        t->m_Ugt = row.ugt;
        EXPECT_EQ(m_Info->ItemInfo_NeedsSecondConfirmation(), row.needs);
    }
}

// ---- purchase ----

TEST_F(ItemInfoTest, PriceBoxBuysWithTheChosenCurrency)
{
    m_Options->Options_SetConfirmItemPurchase(1);
    SGD_ObjectTemplate* t = Template();
    // Set before the window opens, and to a number that occurs neither in the name nor in the
    // other price, so finding "250" in the box proves that it shows this price.
    t->m_PriceQX = 250;
    ASSERT_NE(Open(t), nullptr);
    // The action text is compared without regard to case, so both spellings must lead to the same
    // box and the same purchase.
    for (const char16_t* action : {u"BuyCash", u"buycash"})
    {
        SCOPED_TRACE(Narrow(action));
        Click(u"BuyButtonCash", action);
        SGS_MessageBox* box = m_Info->ItemInfo_GetConfirmationBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box, Box());
        // The box type tells the currency: 5 for the first, 4 for the second further down. The
        // answer is handled by this type.
        EXPECT_EQ(BoxType(box), 5);
        const std::string body = BoxText(box);
        EXPECT_NE(body.find("Red Lamp"), std::string::npos) << body;
        EXPECT_NE(body.find("250"), std::string::npos) << body;
        EXPECT_EQ(box->Menu_GetParentMenu(), m_Info);
        ASSERT_NE(box->MessageBox_GetPreviewAsset(), nullptr);
        EXPECT_EQ(Narrow(box->MessageBox_GetPreviewAsset()->Node_GetName()).find("_120"), std::string::npos);
        EXPECT_TRUE(m_Bought.empty());
        // Answer 0 accepts and 1 declines, for every box in these tests.
        box->Selected.Event_Fire(0);
        // The list is emptied as it is compared, so the next pass starts from nothing.
        EXPECT_EQ(std::exchange(m_Bought, {}), (std::vector<std::string>{"500 1"}));
        EXPECT_TRUE(Gone(box));
        EXPECT_EQ(m_Info->ItemInfo_GetConfirmationBox(), nullptr);
        m_Presence->m_PendingPurchase = 0;
    }
    // The second currency and a declined box.
    Click(u"BuyButtonPromo");
    SGS_MessageBox* box = m_Info->ItemInfo_GetConfirmationBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxType(box), 4);
    EXPECT_NE(BoxText(box).find("20"), std::string::npos);
    // Declining must leave no request behind. The same button is then pressed again to show that a
    // declined box does not block a new one.
    box->Selected.Event_Fire(1);
    EXPECT_TRUE(m_Bought.empty());
    Click(u"BuyButtonPromo");
    m_Info->ItemInfo_GetConfirmationBox()->Selected.Event_Fire(0);
    EXPECT_EQ(m_Bought, (std::vector<std::string>{"500 0"}));
}

TEST_F(ItemInfoTest, SecondLookAfterThePriceBox)
{
    m_Options->Options_SetConfirmItemPurchase(1);
    SGD_ObjectTemplate* t = Template();
    // The own avatar is 10, so 11 makes the second look necessary.
    t->m_AvatarTemplateId = 11;
    m_Own->m_CreditsQX = 1000;
    ASSERT_NE(Open(t), nullptr);
    // Another avatar's template is not buyable from the window, but the flow still asks twice.
    for (int32_t answer : {0, 1})
    {
        SCOPED_TRACE(answer);
        // The buy is started on the window itself instead of through its button, because the buy
        // options for this template are 0.
        m_Info->ItemInfo_Buy(InfoText(u"BuyCash"));
        SGS_MessageBox* first = m_Info->ItemInfo_GetConfirmationBox();
        ASSERT_NE(first, nullptr);
        // Accepting the price does not buy yet: the first box closes and the second opens in its
        // place.
        first->Selected.Event_Fire(0);
        EXPECT_TRUE(m_Bought.empty());
        EXPECT_TRUE(Gone(first));
        SGS_MessageBox* second = m_Info->ItemInfo_GetSecondConfirmationBox();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second, Box(u"confirm2"));
        EXPECT_EQ(BoxType(second), 27);
        EXPECT_EQ(second->MessageBox_GetPreviewAsset(), nullptr);
        // Only this answer decides. With 0 the request carries currency 1, so the choice made in
        // the first box has been kept across the second; with 1 nothing is requested.
        second->Selected.Event_Fire(answer);
        EXPECT_EQ(std::exchange(m_Bought, {}), answer == 0 ? std::vector<std::string>{"500 1"} : std::vector<std::string>{});
        EXPECT_TRUE(Gone(second));
        EXPECT_EQ(m_Info->ItemInfo_GetSecondConfirmationBox(), nullptr);
        m_Presence->m_PendingPurchase = 0;
    }
}

TEST_F(ItemInfoTest, WithoutThePriceBoxBuysAtOnceOrAsksOnce)
{
    SGD_ObjectTemplate* t = Template();
    ASSERT_NE(Open(t), nullptr);
    struct Row
    {
        const char16_t* action;
        const char* bought;
    };
    // The price box is off since SetUp and the template needs no second look, so each action
    // becomes a request at once. Both currencies run in two spellings.
    for (const Row& row : {Row{u"BuyPromo", "500 0"}, Row{u"BuyCash", "500 1"}, Row{u"BUYPROMO", "500 0"},
                           Row{u"buycash", "500 1"}})
    {
        SCOPED_TRACE(Narrow(row.action));
        m_Info->ItemInfo_Buy(InfoText(row.action));
        EXPECT_EQ(std::exchange(m_Bought, {}), (std::vector<std::string>{row.bought}));
        EXPECT_EQ(Box(), nullptr);
        // Every pass leaves a purchase open, which would have the next one refused.
        m_Presence->m_PendingPurchase = 0;
    }
    // A wearable owned once asks once more (type 27), no price box.
    Owned(41, 500, u"wear");
    // Kind 1 together with the copy of template 500 just added makes this a wearable already
    // owned. No event is needed, as the check reads the template when the buy starts.
    t->m_ObjectKind = 1;
    m_Info->ItemInfo_Buy(InfoText(u"buycash"));
    SGS_MessageBox* second = m_Info->ItemInfo_GetSecondConfirmationBox();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(BoxType(second), 27);
    EXPECT_EQ(m_Info->ItemInfo_GetConfirmationBox(), nullptr);
    second->Selected.Event_Fire(0);
    EXPECT_EQ(m_Bought, (std::vector<std::string>{"500 1"}));
}

TEST_F(ItemInfoTest, UnknownActionsAndBoxTypesBuyNothing)
{
    SGD_ObjectTemplate* t = Template();
    ASSERT_NE(Open(t), nullptr);
    // The action has to be recognised both when a box would be prepared and when the purchase goes
    // out directly, so both settings are tried.
    for (int32_t ask : {1, 0})
    {
        SCOPED_TRACE(ask);
        m_Options->Options_SetConfirmItemPurchase(ask);
        const int32_t before = Logged("unrecognized action");
        m_Info->ItemInfo_Buy(InfoText(u"BuyGold"));
        EXPECT_EQ(Logged("unrecognized action") - before, 1);
        // Either outcome will do: no box was made, or one was made and is already marked for
        // deletion.
        EXPECT_TRUE(Gone(Box()));
        EXPECT_TRUE(m_Bought.empty());
    }
    // A confirmation box of another type answered.
    m_Options->Options_SetConfirmItemPurchase(1);
    m_Info->ItemInfo_Buy(InfoText(u"BuyCash"));
    SGS_MessageBox* box = m_Info->ItemInfo_GetConfirmationBox();
    ASSERT_NE(box, nullptr);
    // The open box is of type 5; turning it into 9 before the answer shows that the window looks
    // at the type when the answer comes and buys nothing for one it does not know.
    box->MessageBox_SetMessage(9, nullptr);
    box->Selected.Event_Fire(0);
    EXPECT_EQ(Logged("unhandled message box type"), 1);
    EXPECT_TRUE(Gone(box));
    EXPECT_TRUE(m_Bought.empty());
    // A template of no known type.
    t->m_TemplateType = 3;
    // Type 3 is none of those used here: 0 for animations, 1 for items, 2 for rooms. The request
    // is made directly, so no box stands in between.
    m_Info->ItemInfo_RequestObjectBuy(1);
    EXPECT_TRUE(m_Bought.empty());
    EXPECT_NE(Logged("SGS_ItemInfo::ItemInfo_RequestObjectBuy"), 0);
}

TEST_F(ItemInfoTest, PendingPurchaseClosesBoxesAndTurnsTheBuyButtonsOff)
{
    m_Options->Options_SetConfirmItemPurchase(1);
    SGD_ObjectTemplate* t = Template();
    ASSERT_NE(Open(t), nullptr);
    EXPECT_EQ(Enabled(u"BuyButtonCash"), 1);
    EXPECT_EQ(Enabled(u"BuyButtonPromo"), 1);
    Click(u"BuyButtonCash");
    SGS_MessageBox* box = m_Info->ItemInfo_GetConfirmationBox();
    ASSERT_NE(box, nullptr);
    // The presence client starts a purchase (from elsewhere): boxes close, the buttons turn off.
    m_Presence->Presence_RequestItemBuy(900, 1);
    EXPECT_TRUE(Gone(box));
    EXPECT_EQ(Enabled(u"BuyButtonCash"), 0);
    EXPECT_EQ(Enabled(u"BuyButtonPromo"), 0);
    // A request that still arrives is refused by the presence client.
    m_Bought.clear();
    // Without the price box the call goes straight to the presence client, which is the part under
    // test here. Going through ItemInfo_Buy also passes by the disabled button.
    m_Options->Options_SetConfirmItemPurchase(0);
    m_Info->ItemInfo_Buy(InfoText(u"BuyCash"));
    EXPECT_TRUE(m_Bought.empty());
    EXPECT_EQ(Logged("purchase already in progress"), 1);
    // The end of the purchase makes them buyable again; success of another type does nothing.
    m_Presence->m_PendingPurchase = 0;
    // The purchase is already cleared, yet the button stays off: the window refreshes only on a
    // success that matches its template's type, and this template is an item.
    m_Presence->PurchaseSuccess.Event_Fire(ANW_Connection_Presence::TEMPLATE_ANIMATION, 3);
    EXPECT_EQ(Enabled(u"BuyButtonCash"), 0);
    // With the matching type the refresh runs, finds no open purchase and turns the button on
    // again.
    m_Presence->PurchaseSuccess.Event_Fire(ANW_Connection_Presence::TEMPLATE_ITEM, 3);
    EXPECT_EQ(Enabled(u"BuyButtonCash"), 1);
}

TEST_F(ItemInfoTest, RoomItemMenuCarriesThePaymentType)
{
    auto* menu = m_Scene->CreateMember<SGS_ChatSceneItemMenu>(u"itemmenu", nullptr, 0);
    ASSERT_NE(menu, nullptr);
    SGD_ObjectTemplate* t = Template();
    std::vector<int32_t> payments;
    // A small receiver that keeps only the payment type of each event, in the order they arrive.
    struct Catch : RTTI_Node
    {
        std::vector<int32_t>* out;
        EVS_HandlerTemplate<Catch> handler;
        void On(const EVS_RecordT<SGD_ObjectTemplate*, SGS_ItemInfo::PAYMENT_TYPE>& r) { out->push_back(r.Arg<1>()); }
    } catcher;
    catcher.out = &payments;
    EVS_Connect(menu->ItemBuyClicked, menu, &catcher, catcher.handler, &Catch::On);
    menu->ItemBuyClicked.Event_Fire(t, SGS_ItemInfo::PAYMENT_FIRST_CURRENCY);
    menu->ItemBuyClicked.Event_Fire(t, SGS_ItemInfo::PAYMENT_SECOND_CURRENCY);
    // The payment types have the same values as the buy options: 2 for the first currency and 1
    // for the second. This differs from the currency number in a request, which is 1 and 0.
    EXPECT_EQ(payments, (std::vector<int32_t>{2, 1}));
    // The receiver lives on the stack. It is disconnected while both it and the menu still exist,
    // before the menu is deleted.
    catcher.handler.Handler_DisconnectAll();
    m_Scene->Scene_DeleteMembersOfClass<SGS_ChatSceneItemMenu>();
}

// ---- sale ----

TEST_F(ItemInfoTest, SaleAsksAndSellsTheOwnedCopy)
{
    SGD_ObjectTemplate* item = Template(500, 1);
    SGD_Object* object = Owned(41, 500);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(Open(item, object), nullptr);
    // 2 shows the button for selling; 0, in SellOwnerCreatorAndIcon, shows none.
    EXPECT_EQ(Switch(u"SellButtonSwitch"), 2);
    // Drops whatever was queued while the objects were made and the window opened, so Sales() sees
    // only this sale.
    m_Presence->Queue_Take();
    Click(u"DeleteButton");
    SGS_MessageBox* box = m_Info->ItemInfo_GetConfirmationBox();
    ASSERT_NE(box, nullptr);
    // Type 7 is the sale question. It uses the same box pointer as the price box, so the type is
    // what keeps an answer from being taken for a purchase.
    EXPECT_EQ(BoxType(box), 7);
    EXPECT_NE(box->MessageBox_GetPreviewAsset(), nullptr);
    box->Selected.Event_Fire(0);
    // The sale names the object, 41, and not its template, 500; otherwise it would be unclear
    // which copy goes.
    EXPECT_EQ(Sales(), (std::vector<std::string>{"41"}));
    EXPECT_TRUE(Gone(box));
    EXPECT_TRUE(Hiding());

    // An owned animation is sold by its animation id.
    AddAnimation(61, 300, u"dance", u"Dance");
    SGD_ObjectTemplate* dance = Template(300, 0, 7);
    // The instance is the owned animation with id 61, while the template has id 300. The sale
    // below must therefore send 61.
    ASSERT_NE(Open(dance, m_Presence->Presence_GetAnimationList()->AnimationList_FindAnimation(61)), nullptr);
    EXPECT_EQ(Switch(u"SellButtonSwitch"), 2);
    Click(u"DeleteButton");
    m_Info->ItemInfo_GetConfirmationBox()->Selected.Event_Fire(0);
    EXPECT_EQ(Sales(), (std::vector<std::string>{"61"}));
}

TEST_F(ItemInfoTest, SaleFailuresWarnAndHide)
{
    AddAnimation(61, 300, u"dance", u"Dance");
    SGD_Object* object = Owned(41, 500);
    SGP_Animation* animation = m_Presence->Presence_GetAnimationList()->AnimationList_FindAnimation(61);
    struct Row
    {
        const char* name;
        int32_t type;
        DAB_Node* instance;
        const char* warning;
    };
    // Each row pairs a template type with an instance that does not fit it, or with none. The type
    // decides which kind of node is expected, so an object under an animation template fails the
    // cast just as an animation under an item template does.
    const Row rows[] = {
        {"room template", 2, object, "unhandled template type"},
        {"animation template, object", 0, object, "could not cast animation data node"},
        {"item template, animation", 1, animation, "could not cast item data node"},
        {"no instance", 1, nullptr, "instance data not set"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SGD_ObjectTemplate* t = Template(500, row.type, row.type == 0 ? 7 : 2);
        ASSERT_NE(Open(t, row.instance), nullptr);
        m_Presence->Queue_Take();
        // The handler is called directly because the layout need not offer a sell button for such
        // pairs.
        m_Info->OnDeleteImplementation(EVS_RecordT<InfoText>{});
        SGS_MessageBox* box = m_Info->ItemInfo_GetConfirmationBox();
        // The question appears even for a pair that cannot be sold; the mismatch is noticed only
        // when the answer comes.
        ASSERT_NE(box, nullptr);
        const int32_t before = Logged(row.warning);
        box->Selected.Event_Fire(0);
        EXPECT_EQ(Logged(row.warning) - before, 1);
        EXPECT_TRUE(Sales().empty());
        // The window goes away after a failed sale too, so the next row opens a new one.
        EXPECT_TRUE(Hiding());
    }
}

// ---- refresh ----

TEST_F(ItemInfoTest, RefreshFillsTitleAccessAndPrices)
{
    SGD_ObjectTemplate* t = Template();
    // An empty name together with a group the user has, so the title falls back to question marks
    // while the purchase stays possible.
    t->m_Name = InfoText();
    t->m_Acg = 1;
    t->m_Sp = 3;
    t->m_PriceQX = 250;
    m_Own->m_Acg = 1;
    ASSERT_NE(Open(t), nullptr);
    EXPECT_EQ(Title(), "????????");
    // The switch depends on both the group and m_Sp: 1 with 3 shows child 4, and further down 2
    // with 0 shows child 0.
    EXPECT_EQ(Switch(u"AccessGroupSwitch"), 4);
    EXPECT_NE(Label(u"BuyButtonCash").find("250"), std::string::npos) << Label(u"BuyButtonCash");
    // No placeholder may be left over once the price has been put into the label.
    EXPECT_EQ(Label(u"BuyButtonCash").find("%1"), std::string::npos);
    EXPECT_NE(Tip(u"GiftButton").find("250"), std::string::npos) << Tip(u"GiftButton");
    // A changed price shows in the labels and is what the box asks and buys with.
    t->m_Name = InfoText(u"Lamp");
    t->m_Acg = 2;
    t->m_Sp = 0;
    t->m_PriceQX = 300;
    m_Own->m_Acg = 2;
    // Writing the fields does not reach the window by itself; this event is what makes it fill its
    // controls again.
    t->DataChanged.Event_Fire();
    EXPECT_EQ(Title(), "Lamp");
    EXPECT_EQ(Switch(u"AccessGroupSwitch"), 0);
    EXPECT_NE(Label(u"BuyButtonCash").find("300"), std::string::npos) << Label(u"BuyButtonCash");
    EXPECT_EQ(Label(u"BuyButtonCash").find("250"), std::string::npos);
    EXPECT_NE(Tip(u"GiftButton").find("300"), std::string::npos);
    EXPECT_NE(Label(u"BuyButtonPromo").find("20"), std::string::npos);
    // Premium and the flash buttons.
    t->m_Acp = 1;
    m_Own->m_Acp = 1;
    // One below the price of 300, so the first currency no longer suffices while the second, 1000
    // against 20, still does. The two flash buttons must differ accordingly.
    m_Own->m_CreditsQX = 299;
    // The premium level was changed without an event of its own, yet its switch is right
    // afterwards: a credit change refreshes more than the balance.
    m_Own->CreditsChanged.Event_Fire();
    EXPECT_EQ(Switch(u"AccessPremiumSwitch"), 1);
    EXPECT_EQ(Switch(u"BackgroundSwitch"), 1);
    EXPECT_EQ(Enabled(u"BuyQXFlashButton"), 1);
    EXPECT_EQ(Enabled(u"EarnQZFlashButton"), 0);
    EXPECT_EQ(Enabled(u"BuyButtonCash"), 0);
    EXPECT_EQ(Switch(u"BuyButtonSwitch"), 1);
    // Free in the second currency: the promo switch shows nothing.
    t->m_PriceQZ = 0;
    t->DataChanged.Event_Fire();
    EXPECT_EQ(Switch(u"BuyPromoSwitch"), 0);
}

TEST_F(ItemInfoTest, GiftAndWishListTests)
{
    SGD_ObjectTemplate* t = Template();
    t->m_Acg = 3;
    struct Row
    {
        const char* name;
        int32_t ownGroup, gift, wish;
    };
    // The template asks for group 3. Groups 1 and 3 allow both buttons, group 2 allows neither,
    // and group 5 allows the gift but not the wish, so gift and wish have separate rules and
    // neither is a plain "at least 3".
    for (const Row& row : {Row{"own group 5", 5, 1, 0}, Row{"own group 1", 1, 1, 1}, Row{"own group 2", 2, 0, 0},
                           Row{"own group 3", 3, 1, 1}})
    {
        SCOPED_TRACE(row.name);
        m_Own->m_Acg = row.ownGroup;
        ASSERT_NE(Open(t), nullptr);
        // Both buttons are shown in each row; a refusal only disables them. They disappear
        // altogether for a smiley pack below.
        EXPECT_EQ(Switch(u"GiftButtonSwitch"), 1);
        EXPECT_EQ(Switch(u"WishlistButtonSwitch"), 1);
        EXPECT_EQ(Enabled(u"GiftButton"), row.gift);
        EXPECT_EQ(Enabled(u"WishlistButton"), row.wish);
    }
    // A smiley pack, and any instance: neither.
    t->m_Acg = 0;
    // Kind 4 is the smiley pack.
    t->m_ObjectKind = 4;
    ASSERT_NE(Open(t), nullptr);
    EXPECT_EQ(Switch(u"GiftButtonSwitch"), 0);
    EXPECT_EQ(Switch(u"WishlistButtonSwitch"), 0);
    // The buttons' requests.
    t->m_ObjectKind = 2;
    // Back to an ordinary item: the refresh brings both buttons into the open window again without
    // a new Open.
    t->DataChanged.Event_Fire();
    m_UiEvents.Take();
    Click(u"GiftButton");
    Click(u"WishlistButton");
    EXPECT_EQ(m_UiEvents.Take(), (std::vector<std::string>{"site market/itemView/500"}));
    EXPECT_EQ(m_Wishes, (std::vector<int32_t>{500}));
}

TEST_F(ItemInfoTest, SellOwnerCreatorAndIcon)
{
    SGD_ObjectTemplate* t = Template();
    SGD_Object* placed = Owned(41, 500, u"floor", 31);
    SGD_Object* kept = Owned(42, 500);
    ASSERT_NE(Open(t, placed), nullptr);
    // The object stands in room 31, so it cannot be sold from here although it is the user's own.
    EXPECT_EQ(Switch(u"SellButtonSwitch"), 0);
    ASSERT_NE(Open(t, kept), nullptr);
    EXPECT_EQ(Switch(u"SellButtonSwitch"), 2);
    // Another's object: no sale.
    SGD_Object* other = Owned(43, 500);
    // Only the owner is changed; the object still lies in the own inventory. That place alone does
    // not make it sellable.
    other->m_OwnerId = 9;
    ASSERT_NE(Open(t, other), nullptr);
    EXPECT_EQ(Switch(u"SellButtonSwitch"), 0);

    // The creator row only for templates from 8,000,000 on and not from a room.
    struct Row
    {
        int32_t id;
        bool room;
        int32_t row;
    };
    auto* room = Make<SGD_ChatSceneController>(u"data.template.chatscenecontroller", u"controller");
    ASSERT_NE(room, nullptr);
    m_Made.push_back(room);
    // The limit from both sides: 8000000 counts, 7999999 does not. The last row has an id that
    // would count, but the window was opened from a room.
    for (const Row& row : {Row{8000000, false, 2}, Row{7999999, false, 0}, Row{8000000, true, 0}})
    {
        SCOPED_TRACE(row.id);
        SGD_ObjectTemplate* creatorTemplate = Template(row.id);
        creatorTemplate->m_OwnerId = 12;
        ASSERT_NE(Open(creatorTemplate, nullptr, row.room ? room : nullptr), nullptr);
        // The name is filled in after the window has opened, and the row must pick it up by
        // itself. The check covers ids for which no information node exists.
        if (SGD_UserInfo* info = m_Presence->Presence_GetUserInfoById(12))
            info->UserInfo_Set(12, InfoText(u"carl"), InfoText(), 0, InfoText(), 0, 0, InfoText());
        EXPECT_EQ(Switch(u"OwnerCreatorButtonSwitch"), row.row);
        EXPECT_EQ(Switch(u"CreatorInfoButtonSwitch"), row.row == 2 ? 1 : 0);
        if (row.row == 2)
        {
            EXPECT_EQ(Label(u"CreatorButton"), "carl");
            m_UiEvents.Take();
            Click(u"CreatorInfoButton");
            EXPECT_EQ(m_UiEvents.Take(), (std::vector<std::string>{"nick carl"}));
        }
    }

    // The icon: another avatar's template, an object with editable slots.
    SGD_ObjectTemplate* other_avatar = Template();
    other_avatar->m_AvatarTemplateId = 11;
    ASSERT_NE(Open(other_avatar), nullptr);
    EXPECT_EQ(Switch(u"IconSwitch"), 1);
    // The template meta with a "door" entry gives the object something to edit, which is what icon
    // 2 stands for. The same text makes the link button appear in the next test.
    SGD_Object* door = Owned(44, 500, u"floor", 0, InfoText(u"{\"door\":{}}"));
    ASSERT_NE(Open(t, door), nullptr);
    EXPECT_EQ(Switch(u"IconSwitch"), 2);
}

TEST_F(ItemInfoTest, OwnerRowAndLinkButtonInARoom)
{
    auto* room = Make<SGD_ChatSceneController>(u"data.template.chatscenecontroller", u"controller");
    ASSERT_NE(room, nullptr);
    m_Made.push_back(room);
    // Comes before any value is written, so the values set below stand on a freshly reset room.
    room->ChatSceneController_Reset();
    // The assertion inside ends only the lambda, so a missing node fails the test without stopping
    // it on the spot.
    auto integer = [&](const char16_t* name, int32_t value)
    {
        DAB_S32* node = room->FindNode<DAB_S32>(MOS_StringTemp(name));
        ASSERT_NE(node, nullptr);
        node->S32_SetValue(value, 0);
    };
    integer(u"sceneid", 31);
    // The room belongs to user 8, who is neither the own user 7 nor the other item's owner 9.
    // Owning the room can therefore not explain any of the results.
    integer(u"ownerid", 8);
    // Places an object straight into the room's item list and not in the inventory, so only the
    // room knows it.
    auto place = [&](int32_t id, int32_t owner)
    {
        auto* item = static_cast<SGD_Object*>(
            Factory()->Node_Create(u"SGD_Object", MOS_StringTemp(InfoText(std::to_string(id).c_str())), 0));
        item->m_ObjectId = id;
        item->m_TemplateId = 500;
        item->m_Type = InfoText(u"floor");
        item->m_OwnerId = owner;
        item->m_RoomId = 31;
        item->m_TemplateMeta = InfoText(u"{\"door\":{}}");
        room->ChatSceneController_GetItems()->Node_ChildAttach(item);
        return item;
    };
    SGD_Object* mine = place(81, kOwn);
    SGD_Object* theirs = place(82, 9);
    SGD_ObjectTemplate* t = Template();
    struct Row
    {
        const char* name;
        SGD_Object* item;
        int32_t rights;
        int32_t link;
    };
    // The link button needs both: the item is one's own and the room grants the right to modify.
    // The value -1 sets every permission bit, and still does not help with someone else's item.
    const Row rows[] = {
        {"own item, may modify", mine, SGD_ChatSceneController::PERMISSION_MOD, 1},
        {"own item, no rights", mine, 0, 0},
        {"another's item, every right", theirs, -1, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Written before the window opens, which then decides about the button while starting.
        integer(u"permissions", row.rights);
        ASSERT_NE(Open(t, row.item, room), nullptr);
        EXPECT_EQ(Switch(u"LinkButtonSwitch"), row.link);
    }
    // Without a room only one's own object.
    ASSERT_NE(Open(t, Owned(45, 500, u"floor", 0, InfoText(u"{\"door\":{}}"))), nullptr);
    // No room means no permissions to ask for, so ownership alone is enough here.
    EXPECT_EQ(Switch(u"LinkButtonSwitch"), 1);
    m_UiEvents.Take();
    Click(u"EditLinkButton");
    EXPECT_EQ(m_UiEvents.Take(), (std::vector<std::string>{"link 45"}));

    // The owner's row once the owner's information has come.
    ASSERT_NE(Open(t, theirs, room), nullptr);
    // The row stays empty as long as the owner's name is unknown, although the owner id 9 is there
    // already.
    EXPECT_EQ(Switch(u"OwnerCreatorButtonSwitch"), 0);
    m_UiEvents.Take();
    Click(u"OwnerInfoButton");
    // The click reaches the handler, but without a name there is no page to open and nothing may
    // be raised.
    EXPECT_TRUE(m_UiEvents.Take().empty());
    SGD_UserInfo* info = m_Presence->Presence_GetUserInfoById(9);
    ASSERT_NE(info, nullptr);
    const std::string longName(10240, 'b');
    // Filling the information is all the test does; the open window must notice it without a
    // further event. The length, 10240 letters, is far more than the button can show.
    info->UserInfo_Set(9, InfoText(longName.c_str()), InfoText(), 0, InfoText(), 0, 0, InfoText());
    EXPECT_EQ(Switch(u"OwnerCreatorButtonSwitch"), 1);
    EXPECT_EQ(Switch(u"OwnerInfoButtonSwitch"), 1);
    // The whole name is kept in the label and in the event, and is not cut to the visible width.
    EXPECT_EQ(Label(u"OwnerButton"), longName);
    // Wider than its text node: the name is the tool tip too.
    EXPECT_EQ(Tip(u"OwnerButton"), longName);
    Click(u"OwnerInfoButton");
    EXPECT_EQ(m_UiEvents.Take(), (std::vector<std::string>{"nick " + longName}));
    // With a name that fits, the tool tip has to be emptied, not left at the long one.
    info->UserInfo_Set(9, InfoText(u"bo"), InfoText(), 0, InfoText(), 0, 0, InfoText());
    EXPECT_EQ(Tip(u"OwnerButton"), "");
}

// ---- preview ----

TEST_F(ItemInfoTest, PreviewPictures)
{
    SGD_ObjectTemplate* t = Template();
    // The address is built by the same controller the window uses, so the served picture is the
    // one the window will ask for.
    const std::string large = Narrow(m_Assets->AssetController_MakeThumbURL(1, InfoText(u"lamp"), true));
    const std::string base = m_Server.url("");
    // The address must start with the server's own, or cutting off that many characters below
    // would leave a wrong path.
    ASSERT_EQ(large.rfind(base, 0), 0u) << large;
    m_Server.serveFile(large.substr(base.size()), SolidPng(120, 120, {10, 20, 30, 255}));
    ASSERT_NE(Open(t), nullptr);
    ASSERT_NE(m_Info->ItemInfo_GetPreviewAsset(), nullptr);
    EXPECT_EQ(Switch(u"LoadingAnimSwitch"), 1);
    ASSERT_TRUE(PumpAssets([&] { return Switch(u"LoadingAnimSwitch") == 0; }));
    // The picture is served at 120 by 120 and held at 96 by 96, so the window scales it down.
    EXPECT_EQ(m_Info->ItemInfo_GetPreviewPicture().Bitmap_GetSize().x, 96);
    EXPECT_EQ(m_Info->ItemInfo_GetPreviewPicture().Bitmap_GetSize().y, 96);
    // Loaded already: at once, no loading animation.
    ASSERT_NE(Open(t), nullptr);
    EXPECT_EQ(Switch(u"LoadingAnimSwitch"), 0);
    EXPECT_EQ(m_Info->ItemInfo_GetPreviewPicture().Bitmap_GetSize().x, 96);

    // A picture the host does not have.
    SGD_ObjectTemplate* missing = Template(501);
    missing->m_AssetName = InfoText(u"nothing");
    ASSERT_NE(Open(missing), nullptr);
    // The loading animation must also end when the picture cannot be had; otherwise this wait
    // would fail.
    ASSERT_TRUE(PumpAssets([&] { return Switch(u"LoadingAnimSwitch") == 0; }));
    EXPECT_EQ(Logged("error loading preview image"), 1);

    // No picture and no asset name: no request.
    SGD_ObjectTemplate* bare = Template(502);
    bare->m_AssetName = InfoText();
    ASSERT_NE(Open(bare), nullptr);
    EXPECT_EQ(m_Info->ItemInfo_GetPreviewAsset(), nullptr);
    EXPECT_EQ(Switch(u"LoadingAnimSwitch"), 0);

}

TEST_F(ItemInfoTest, ImageAssetPathByTypeAndKind)
{
    SGD_ObjectTemplate* t = Template();
    // m_Image is set while the asset name is still "lamp", and the expected paths use "pic": the
    // image name goes before the asset name. In PreviewPictures, without an image name, "lamp" is
    // used.
    t->m_Image = InfoText(u"pic");
    ASSERT_NE(Open(t), nullptr);
    struct Row
    {
        int32_t type, kind, assetKind;
    };
    // Animations map to 0 and rooms to 9 whatever their kind here. For items the kind decides: 4
    // becomes 5, 5 becomes 6, and 1 stays 1.
    for (const Row& row : {Row{0, 7, 0}, Row{1, 4, 5}, Row{1, 5, 6}, Row{1, 1, 1}, Row{2, 0, 9}})
    {
        SCOPED_TRACE(row.type * 10 + row.kind);
        t->m_TemplateType = row.type;
        t->m_ObjectKind = row.kind;
        // The argument picks the size: 1 asks for the large picture, 0 for the small one.
        EXPECT_EQ(Narrow(m_Info->ItemInfo_GetImageAssetPath(1)),
                  Narrow(m_Assets->AssetController_MakeThumbURL(row.assetKind, InfoText(u"pic"), true)));
        EXPECT_EQ(Narrow(m_Info->ItemInfo_GetImageAssetPath(0)),
                  Narrow(m_Assets->AssetController_MakeThumbURL(row.assetKind, InfoText(u"pic"), false)));
    }
    t->m_TemplateType = 3;
    EXPECT_EQ(Narrow(m_Info->ItemInfo_GetImageAssetPath(1)), "");
    EXPECT_EQ(Logged("unhandled template type"), 1);
}

// ---- other buttons and removal ----

TEST_F(ItemInfoTest, CloseAndPickAwayCloseTheBoxes)
{
    m_Options->Options_SetConfirmItemPurchase(1);
    SGD_ObjectTemplate* t = Template();
    // Three ways: the close button, a right-button pick and a left-button pick. The first two
    // close the window with its box; the third must change nothing.
    for (int32_t way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        ASSERT_NE(Open(t), nullptr);
        Click(u"BuyButtonCash");
        SGS_MessageBox* box = m_Info->ItemInfo_GetConfirmationBox();
        ASSERT_NE(box, nullptr);
        if (way == 0)
            Click(u"CloseButton");
        else if (way == 1)
            m_Info->MemberSelected.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BT_RIGHT);
        else
        {
            // Another button's pick leaves the window.
            m_Info->MemberSelected.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
            // Checked before Hiding(), which steps the scene for half a second and must then find
            // the window still there.
            EXPECT_FALSE(Gone(box));
            EXPECT_FALSE(Hiding());
            continue;
        }
        EXPECT_TRUE(Gone(box));
        EXPECT_TRUE(Hiding());
    }
}

TEST_F(ItemInfoTest, TextureEditorEarnAndCredits)
{
    SGD_ObjectTemplate* t = Template();
    ASSERT_NE(Open(t), nullptr);
    // Both handlers are called directly on a window without an object. Each only warns, and with
    // the same text, hence the count of 2 after the second.
    m_Info->OnEditTextureImplementation(EVS_RecordT<InfoText>{});
    EXPECT_EQ(Logged("instance data not set or no SGD_Object"), 1);
    m_Info->OnEditLinkImplementation(EVS_RecordT<InfoText>{});
    EXPECT_EQ(Logged("instance data not set or no SGD_Object"), 2);
    m_UiEvents.Take();
    Click(u"EarnQZButton");
    EXPECT_EQ(m_UiEvents.Take(), (std::vector<std::string>{"site invite/info"}));
    // With a platform object from elsewhere nothing is recorded, so this part is left out.
    if (m_Os)
    {
        Click(u"BuyQXButton");
        ASSERT_EQ(m_Os->m_Opened.size(), 1u);
        EXPECT_NE(m_Os->m_Opened[0].find("credits"), std::string::npos);
    }
}

TEST_F(ItemInfoTest, RemovalAndReplacement)
{
    m_Options->Options_SetConfirmItemPurchase(1);
    SGD_ObjectTemplate* t = Template();
    ASSERT_NE(Open(t), nullptr);
    Click(u"BuyButtonCash");
    SGS_MessageBox* box = m_Info->ItemInfo_GetConfirmationBox();
    ASSERT_NE(box, nullptr);
    DAB_Node* node = t;
    // Taken out first, since the node is deleted here and TearDown would otherwise delete it a
    // second time.
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), node));
    Factory()->Factory_DeleteNode(&node, 0, 1);
    EXPECT_TRUE(Gone(box));
    // The window outlives its template for the length of the fade, so its pointer has to be
    // cleared and not left at the deleted node.
    EXPECT_EQ(m_Info->ItemInfo_GetTemplate(), nullptr);
    EXPECT_TRUE(Hiding());
    // A second window under the same parent replaces the first.
    SGS_ItemInfo* first = Open(Template());
    RTTI_Reference<SGS_ItemInfo> watch;
    watch.Reference_Assign(first);
    SGS_ItemInfo* second = Open(Template(501));
    EXPECT_NE(second, first);
    Frame();
    // The first window is really deleted, not merely hidden, once a frame has passed.
    EXPECT_EQ(watch.Get(), nullptr);
    EXPECT_EQ(m_Scene->FindMember<SGS_ItemInfo>(u"0", m_Menu), second);
}

TEST_F(ItemInfoTest, HostileTextsStayPlain)
{
    std::string big;
    while (big.size() < 100 * 1024) big += "%1 <b>[link]</b> http://x.test ";
    // The largest id, to show that it passes through the label, the box and the request without
    // changing.
    SGD_ObjectTemplate* t = Template(INT_MAX);
    t->m_Name = InfoText(big.c_str());
    t->m_Info = InfoText(big.c_str());
    t->m_PriceQX = INT_MAX;
    t->m_PriceQZ = -5;
    m_Own->m_CreditsQX = INT_MAX;
    m_Own->m_CreditsQZ = INT_MAX;
    ASSERT_NE(Open(t), nullptr);
    // The text has a "%1" in every repeat. It must arrive whole, with nothing put in for the
    // marker and no markup acted on.
    EXPECT_EQ(Title(), big);
    auto* description = USI_Node_Text::DynamicCast(Find(u"DescriptionText"));
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(U8(description->Text), big);
    // Addresses in the description are not turned into links.
    EXPECT_EQ(description->RenderURI, 0);
    EXPECT_EQ(Switch(u"DescriptionSwitch"), 1);
    EXPECT_NE(Label(u"BuyButtonCash").find(std::to_string(INT_MAX)), std::string::npos);
    // Only the first currency: 2147483647 is covered by an equal balance, while the price of -5
    // offers nothing.
    EXPECT_EQ(m_Info->ItemInfo_GetBuyOptions(), 2);
    m_Options->Options_SetConfirmItemPurchase(1);
    Click(u"BuyButtonCash");
    ASSERT_NE(m_Info->ItemInfo_GetConfirmationBox(), nullptr);
    m_Info->ItemInfo_GetConfirmationBox()->Selected.Event_Fire(0);
    // The request carries the id in full: "2147483647 1".
    EXPECT_EQ(m_Bought, (std::vector<std::string>{std::to_string(INT_MAX) + " 1"}));
}
} // namespace
