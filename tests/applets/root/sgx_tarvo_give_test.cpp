// The root applet's gifts: the "itemgive" box for an owned item or animation or a new gift, the
// give lines it sends on confirmation and what closes it; the image editor and text balloons
// opened on request.
#include "applets/presence_chat_world.h"

#include "applets/root/sgx_tarvo.h"
#include "applets/root/sgx_user.h"
#include "applets/tools/sgx_image_editor.h"
#include "data/dab_factory.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/notifications/sgs_popup_events.h"
#include "windows/sgs_message_box.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
using Text = SGX_Tarvo::Text;

// Runs gift requests through the interface controller's events and checks the box in the scene,
// the root applet's references and the lines that reach the test server. SetUp logs in and fills
// the inventory and the animation list; a test then fires GiveExisting or GiveNew, inspects the
// box and fires its Selected event, where 0 confirms and 1 cancels. Sent lines are read from a
// running index into the server's list, so every reading starts where the last one stopped. The
// image editor and the text balloons are tested on the same world.
class RootGive : public PresenceChatWorld
{
protected:
    // Set in the constructor because the base SetUp runs before the rest of this class's SetUp and
    // must already find the flag.
    RootGive() { m_StartAssets = true; }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        // Replaces the open-document command with one that does nothing; TearDown takes it out
        // again because the command table is shared.
        TST_GetCommands().openDocument = [](const Text&) {};
        m_Ui = SGI_GetInterfaceController();
        ASSERT_NE(m_Ui, nullptr);
        m_Root->OnLoginCompletedPRCImplementation(EVS_RecordT<>{});
        m_Scene = m_Root->Applet_GetScene();
        ASSERT_NE(m_Scene, nullptr);
        // Animation 77 and the items 31 and 32 are the owned gifts the tests ask for. The ids do
        // not overlap, so 77 requested as an item must fail.
        m_Presence->Presence_GetAnimationList()->AnimationList_UpdateAnimation(
            77, 4301, Text(u"wave-asset"), Text(u"Wave"), 1, 0);
        SGP_Inventory* inventory = m_Presence->Presence_GetInventory();
        ASSERT_NE(inventory, nullptr);
        // Item 31 with a picture of its own, item 32 without one.
        inventory->Inventory_UpdateItem(31, 4401, Text(u"wear"), Text(u"hat-asset"), Text(u"Red Hat"), Text(u"hat"),
                                        17, 0, 0, Text(), Text(), 1, 0, 0, 0, 0, 0, Text(), Text(u"hat-pic"));
        inventory->Inventory_UpdateItem(32, 4402, Text(u"default"), Text(u"lamp-asset"), Text(u"Lamp"), Text(),
                                        17, 0, 0, Text(), Text(), 1, 0, 0, 0, 0, 0, Text(), Text());
        ASSERT_NE(inventory->Inventory_FindItem(31), nullptr);
    }

    // Looked up anew at each call and null when no box is in the scene, which is how the tests see
    // that a box has closed.
    SGS_MessageBox* Box() { return m_Scene->FindMember<SGS_MessageBox>(u"itemgive"); }
    static int32_t Type(SGS_MessageBox* box) { return box->MessageBox_GetObserver().MessageBoxObserver_GetType(); }
    // Returns the text of the window's "BalloonText" node. A missing window or node gives an empty
    // string, so a comparison fails instead of the test crashing.
    static std::string Body(SGS_MessageBox* box)
    {
        USI_Node_Window* window = box->Menu_GetWindow();
        auto* text = window ? USI_Node_Text::DynamicCast(window->FindNodeByName(MOS_StringTemp(u"BalloonText"))) : nullptr;
        return text ? Narrow(Text(text->Text)) : std::string();
    }
    // Gives the name the preview was requested under, which does not depend on the picture having
    // loaded. Empty means that the box has no preview asset.
    static std::string Picture(SGS_MessageBox* box)
    {
        SGA_Asset* asset = box->MessageBox_GetPreviewAsset();
        return asset ? Narrow(asset->m_RequestedName) : std::string();
    }
    // Requests the template, looks it up and writes its fields directly. The name is built from
    // the id, so 4501 becomes "Gift 4501", and the price is 250 for each; the box text is searched
    // for both. Null when the lookup finds nothing.
    SGD_ObjectTemplate* Template(int32_t id, int32_t type, const char16_t* image, const char16_t* asset)
    {
        m_Presence->Presence_RequestItemTemplate(id);
        SGD_ObjectTemplate* t = m_Presence->Presence_GetObjectTemplate(1, id);
        if (!t) return nullptr;
        t->m_TemplateId = id;
        t->m_TemplateType = type;
        t->m_Image = Text(image);
        t->m_AssetName = Text(asset);
        t->m_Name = Text(u"Gift ") + Text(id);
        t->m_PriceQX = 250;
        return t;
    }
    // The give lines the server received since the last call, as "command id recipient".
    std::vector<std::string> GiveLines()
    {
        std::vector<std::string> out;
        // A copy, so the size stored at the end belongs to the lines that were searched. A line
        // arriving in between is left for the next call and not lost.
        const auto lines = m_Server->lines();
        for (size_t i = m_SeenLines; i < lines.size(); ++i)
        {
            const auto& line = lines[i];
            // Other traffic is skipped here but still counts as seen, since the index moves to the
            // end of the whole list.
            if (line.command != "itmg" && line.command != "itmp" && line.command != "scep") continue;
            std::string text = line.command;
            // Starts at the second argument; the first one is not part of the text. The result
            // reads like "itmg 77 5".
            for (size_t a = 1; a < line.args.size(); ++a) text += " " + line.args[a];
            out.push_back(text);
        }
        m_SeenLines = lines.size();
        return out;
    }
    // Lets the presence client send what it has, then the lines of this step.
    std::vector<std::string> SentGiveLines()
    {
        // The ping acts as a marker: it is sent after any give line, so once it is the server's
        // last line, the give lines before it have arrived too. This makes an empty result mean
        // that nothing was sent, not that the test looked too early.
        m_Presence->SendMessageString(W("ping"), 1);
        Sent("ping");
        // The size is compared first, so a ping from an earlier step does not end the wait and
        // back() is not called on an empty list.
        Until([&] { return m_Server->lines().size() > m_SeenLines && m_Server->lines().back().command == "ping"; });
        return GiveLines();
    }
    // True as soon as one of the four give connections is still held, whether to the gift, to the
    // recipient's data or state, or to the box's selection.
    bool Connected() const
    {
        return m_Root->Tarvo_GetConnectionCount(SGX_Tarvo::TH_GIVE_OBJECT_DELETED) +
                   m_Root->Tarvo_GetConnectionCount(SGX_Tarvo::TH_GIVE_RECIPIENT_DELETED) +
                   m_Root->Tarvo_GetConnectionCount(SGX_Tarvo::TH_GIVE_RECIPIENT_PRESENCE_STATE) +
                   m_Root->Tarvo_GetConnectionCount(SGX_Tarvo::TH_SELECTED_ITEM_GIVE) >
               0;
    }
    // The state between two gifts: no object, template, recipient or box is referenced and no give
    // connection is left. It looks at the root applet only, so the scene is checked separately
    // through Box().
    bool Cleared() const
    {
        return !m_Root->m_GiveObject.Get() && !m_Root->m_GiveTemplate.Get() && !m_Root->m_GiveRecipient.Get() &&
               !m_Root->m_ItemGiveBox.Get() && !Connected();
    }

    void TearDown() override
    {
        TST_GetCommands().openDocument = nullptr;
        PresenceChatWorld::TearDown();
    }

    SGI_InterfaceController* m_Ui = nullptr;
    SGS_Scene* m_Scene = nullptr;
    // Index of the first server line that GiveLines has not looked at yet.
    size_t m_SeenLines = 0;
};
} // namespace

TEST_F(RootGive, TheBoxShowsTheGiftAndSendsItsGiveLineToTheRecipient)
{
    SGD_User* bob = Buddy(5);
    ASSERT_NE(bob, nullptr);
    // One template for each handled type. Types 0 and 1 are confirmed with "itmp", type 2 with
    // "scep".
    SGD_ObjectTemplate* anim = Template(4501, 0, u"", u"dance");
    SGD_ObjectTemplate* hat = Template(4502, 1, u"hat2-pic", u"hat2");
    SGD_ObjectTemplate* room = Template(4503, 2, u"", u"loft");
    ASSERT_TRUE(anim && hat && room);
    struct Row
    {
        const char* what;
        int32_t kind;       // GiveExisting's kind, or -1: GiveNew with the template
        int32_t id;
        SGD_ObjectTemplate* gift;
        int32_t type;
        const char* picture;
        const char* name;
        const char* line;
    };
    // A picture of the gift's own goes before its asset name: item 31 shows "hat-pic", while item
    // 32 has none and falls back to "lamp-asset". Owned gifts open a box of type 21 and send
    // "itmg"; new ones open type 22. The 5 that ends each line is bob's id.
    const Row rows[] = {
        {"animation", 0, 77, nullptr, 21, "http://a.test/k0/wave-asset_48.png", "Wave", "itmg 77 5"},
        {"item with picture", 1, 31, nullptr, 21, "http://a.test/k1/hat-pic_48.png", "Red Hat", "itmg 31 5"},
        {"item without picture", 1, 32, nullptr, 21, "http://a.test/k1/lamp-asset_48.png", "Lamp", "itmg 32 5"},
        {"new animation", -1, 0, anim, 22, "http://a.test/k0/dance_48.png", "Gift 4501", "itmp 4501 5"},
        {"new item", -1, 0, hat, 22, "http://a.test/k1/hat2-pic_48.png", "Gift 4502", "itmp 4502 5"},
        {"new room", -1, 0, room, 22, "http://a.test/k9/loft_48.png", "Gift 4503", "scep 4503 5"},
    };
    // Moves the index past what login and setup sent; the result is not needed.
    GiveLines();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (row.gift)
            m_Ui->GiveNew.Event_Fire(row.gift, bob);
        else
            m_Ui->GiveExisting.Event_Fire(row.kind, row.id, bob);
        // No Pump comes before this, so the box has to be there as soon as the event returns.
        SGS_MessageBox* box = Box();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(m_Root->m_ItemGiveBox.Get(), box);
        EXPECT_EQ(Type(box), row.type);
        EXPECT_EQ(Picture(box), row.picture);
        const std::string body = Body(box);
        EXPECT_NE(body.find(row.name), std::string::npos) << body;
        EXPECT_NE(body.find("bob"), std::string::npos) << body;
        // Only a new gift has a price to show.
        if (row.gift) { EXPECT_NE(body.find("250"), std::string::npos) << body; }
        EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_FOCUSED), box);
        EXPECT_EQ(m_Root->m_GiveRecipient.Get(), bob);
        // Opening the box must not send anything yet; the line belongs to the confirmation.
        EXPECT_TRUE(SentGiveLines().empty());

        box->Selected.Event_Fire(0);
        EXPECT_EQ(SentGiveLines(), std::vector<std::string>{row.line});
        // Checked before Pump: the references and connections go during the selection itself,
        // while the box is looked for in the scene only after the pump.
        EXPECT_TRUE(Cleared());
        Pump();
        EXPECT_EQ(Box(), nullptr);
    }

    // Cancel sends nothing and forgets the gift.
    m_Ui->GiveExisting.Event_Fire(1, 31, bob);
    ASSERT_NE(Box(), nullptr);
    // Button 1 is the cancel button, and the gift is forgotten without waiting for a pump.
    Box()->Selected.Event_Fire(1);
    EXPECT_TRUE(Cleared());
    EXPECT_TRUE(SentGiveLines().empty());

    // A template of an unknown type: a box without a picture; confirmed, it sends nothing.
    m_Log.Clear();
    SGD_ObjectTemplate* odd = Template(4504, 7, u"odd-pic", u"odd");
    m_Ui->GiveNew.Event_Fire(odd, bob);
    EXPECT_TRUE(m_Log.Has("unhandled template type"));
    EXPECT_TRUE(m_Log.Has("SGX_Tarvo::OnGiveNewImplementation"));
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Type(Box()), 22);
    // The template does carry an image name, "odd-pic", but the unknown type yields no preview.
    EXPECT_EQ(Picture(Box()), "");
    Box()->Selected.Event_Fire(0);
    // The type is met a second time on confirmation, and the second warning comes from the
    // selection handler.
    EXPECT_TRUE(m_Log.Has("unhandled case"));
    EXPECT_TRUE(m_Log.Has("SGX_Tarvo::OnSelectedItemGiveImplementation"));
    EXPECT_TRUE(SentGiveLines().empty());
    EXPECT_TRUE(Cleared());
}

TEST_F(RootGive, UnknownGiftsAndMissingReferencesOpenNoBox)
{
    SGD_User* bob = Buddy(5);
    SGD_ObjectTemplate* hat = Template(4502, 1, u"", u"hat2");
    struct Row
    {
        const char* what;
        int32_t kind; // -1: GiveNew
        int32_t id;
        SGD_ObjectTemplate* gift;
        SGD_User* recipient;
        const char* warning;
        const char* method;
    };
    // Each row fails for one reason: an id that is not in the list, a kind other than 0 and 1, or
    // a null reference. The negative kind is -7 because -1 already marks the GiveNew rows in this
    // table.
    const Row rows[] = {
        {"unknown animation", 0, 78, nullptr, bob, "animation data not found", "OnGiveExistingImplementation"},
        {"unknown item", 1, 99, nullptr, bob, "item data not found", "OnGiveExistingImplementation"},
        {"an animation's id as item", 1, 77, nullptr, bob, "item data not found", "OnGiveExistingImplementation"},
        {"unknown kind", 2, 31, nullptr, bob, "unhandled type", "OnGiveExistingImplementation"},
        {"negative kind", -7, 31, nullptr, bob, "unhandled type", "OnGiveExistingImplementation"},
        {"owned gift without recipient", 1, 31, nullptr, nullptr, "illegal reference configuration",
         "OnGiveExistingImplementation"},
        {"new gift without recipient", -1, 0, hat, nullptr, "illegal reference configuration",
         "OnGiveNewImplementation"},
        {"new gift without template", -1, 0, nullptr, bob, "illegal reference configuration",
         "OnGiveNewImplementation"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Several rows expect the same warning, so one left over from the previous row would hide
        // a missing one.
        m_Log.Clear();
        if (row.kind == -1)
            m_Ui->GiveNew.Event_Fire(row.gift, row.recipient);
        else
            m_Ui->GiveExisting.Event_Fire(row.kind, row.id, row.recipient);
        EXPECT_TRUE(m_Log.Has(row.warning));
        EXPECT_TRUE(m_Log.Has((std::string("SGX_Tarvo::") + row.method).c_str()));
        EXPECT_EQ(Box(), nullptr);
        // A refused request must not leave half of its references or connections behind.
        EXPECT_TRUE(Cleared());
    }

    // A refused request leaves an open box as it was.
    m_Ui->GiveExisting.Event_Fire(1, 31, bob);
    SGS_MessageBox* open = Box();
    ASSERT_NE(open, nullptr);
    m_Ui->GiveExisting.Event_Fire(0, 78, bob);
    m_Ui->GiveNew.Event_Fire(nullptr, bob);
    EXPECT_EQ(Box(), open);
    // The gift of the open box is still item 31, although a request for an animation and one for a
    // new gift were refused in between.
    EXPECT_EQ(m_Root->m_GiveObject.Get(), m_Presence->Presence_GetInventory()->Inventory_FindItem(31));
    open->Selected.Event_Fire(0);
    // This is the first reading in this test, so it covers all lines since the start. The single
    // entry also shows that none of the refused requests sent one.
    EXPECT_EQ(SentGiveLines(), std::vector<std::string>{"itmg 31 5"});
}

TEST_F(RootGive, TheBoxClosesWhenTheGiftOrRecipientGoesAndAReplacedBoxForgetsItsOwn)
{
    SGD_User* bob = Buddy(5);
    SGD_User* dan = Buddy(8);
    ASSERT_TRUE(bob && dan);
    SGP_Inventory* inventory = m_Presence->Presence_GetInventory();

    // Online states may change; offline closes the box at once.
    m_Ui->GiveExisting.Event_Fire(1, 31, bob);
    ASSERT_NE(Box(), nullptr);
    // A change from one online state to another must not count as leaving; only 0 does.
    bob->User_SetPresenceState(2);
    EXPECT_NE(Box(), nullptr);
    EXPECT_EQ(m_Root->m_GiveRecipient.Get(), bob);
    bob->User_SetPresenceState(0);
    // Checked without Pump: the box has to be gone when the state change returns.
    EXPECT_EQ(Box(), nullptr);
    EXPECT_TRUE(Cleared());
    // Brings bob back online for the requests that follow.
    bob->User_SetPresenceState(1);

    // The gift leaving the inventory closes it.
    m_Ui->GiveExisting.Event_Fire(1, 32, bob);
    ASSERT_NE(Box(), nullptr);
    // Unlike the offline case, the box is looked for only after a pump here.
    inventory->Inventory_RemoveItem(32);
    Pump();
    EXPECT_EQ(Box(), nullptr);
    EXPECT_TRUE(Cleared());

    // A second request opens its box where the first one stood; the first gift's and recipient's
    // fate no longer touches it.
    m_Ui->GiveExisting.Event_Fire(0, 77, dan);
    SGS_MessageBox* first = Box();
    ASSERT_NE(first, nullptr);
    // A position picked by the test, so that a second box placed by default would not match it by
    // chance.
    first->Menu_SetPosition(MAT_Vector2{412.0f, 233.0f}, 1, 0.0f, MAT_Vector2{});
    PIG_Point was{};
    // The position is read back and later compared with the second box's, both through the same
    // call, so the check does not rely on the screen position being exactly 412 and 233.
    first->Menu_GetScreenPosition(was, 1, 0);
    SGD_ObjectTemplate* room = Template(4503, 2, u"", u"loft");
    m_Ui->GiveNew.Event_Fire(room, bob);
    SGS_MessageBox* second = Box();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    PIG_Point at{};
    second->Menu_GetScreenPosition(at, 1, 0);
    EXPECT_EQ(at.x, was.x);
    EXPECT_EQ(at.y, was.y);
    // A new gift is held through the template reference, so the object reference of the first
    // request has to be empty again.
    EXPECT_EQ(m_Root->m_GiveObject.Get(), nullptr);
    EXPECT_EQ(m_Root->m_GiveTemplate.Get(), room);
    // Both events would have closed the first box. If the replacement had left a connection to dan
    // or to animation 77 behind, the second box would close here.
    dan->User_SetPresenceState(0);
    m_Presence->Presence_GetAnimationList()->AnimationList_RemoveAnimation(77);
    Pump();
    EXPECT_EQ(Box(), second);
    EXPECT_EQ(m_Root->m_GiveRecipient.Get(), bob);
    second->Selected.Event_Fire(0);
    // Again the first reading in this test, so it also shows that the boxes closed above sent
    // nothing.
    EXPECT_EQ(SentGiveLines(), std::vector<std::string>{"scep 4503 5"});

    // The recipient's data deleted closes the box.
    m_Ui->GiveExisting.Event_Fire(1, 31, bob);
    ASSERT_NE(Box(), nullptr);
    // The delete call takes the address of a DAB_Node pointer, hence the separate variable. The
    // node is deleted through the factory that owns its list, and bob must not be used afterwards.
    DAB_Node* node = bob;
    static_cast<DAB_Factory*>(node->Node_GetListOwner())->Factory_DeleteNode(&node, 0, 0);
    EXPECT_EQ(Box(), nullptr);
    EXPECT_TRUE(Cleared());
    Pump();

    // The reset closes an open box too.
    m_Ui->GiveExisting.Event_Fire(1, 31, dan);
    ASSERT_NE(Box(), nullptr);
    m_Root->Tarvo_Reset();
    // The reset has to clear everything at once, without a pump.
    EXPECT_TRUE(Cleared());
    EXPECT_EQ(Box(), nullptr);
}

TEST_F(RootGive, TheImageEditorOpensForAnItemBesideTheOwnAvatarOnly)
{
    SGX_User* user = m_Root->m_UserApplet.Get();
    ASSERT_NE(user, nullptr);
    SGP_Inventory* inventory = m_Presence->Presence_GetInventory();
    SGD_Object* hat = inventory->Inventory_FindItem(31);
    SGD_Object* lamp = inventory->Inventory_FindItem(32);
    // Searches by class and by the short name "0"; the node's full name is "imageeditor-0", as
    // checked below.
    auto editor = [&] { return m_Applets->AppletController_GetTyped<SGX_ImageEditor>(u"0"); };

    // Without the own-avatar applet nothing opens.
    m_Root->m_UserApplet.Reference_Assign(nullptr);
    m_Ui->ShowImageEditor.Event_Fire(hat);
    Pump();
    EXPECT_EQ(editor(), nullptr);
    m_Root->m_UserApplet.Reference_Assign(user);

    m_Ui->ShowImageEditor.Event_Fire(hat);
    SGX_ImageEditor* first = editor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Narrow(first->Node_GetName()), "imageeditor-0");
    EXPECT_EQ(m_Root->m_ImageEditorApplet.Get(), first);
    EXPECT_NE(first->ImageEditor_GetPanel(), nullptr);

    // A second item replaces the open editor.
    RTTI_Reference<SGX_ImageEditor> old(first);
    m_Ui->ShowImageEditor.Event_Fire(lamp);
    SGX_ImageEditor* second = editor();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The root applet refers to the new editor at once, while the deletion of the old one is
    // checked after the pump.
    EXPECT_EQ(m_Root->m_ImageEditorApplet.Get(), second);
    Pump();
    EXPECT_EQ(old.Get(), nullptr);

    // A node of another class only closes it.
    std::unique_ptr<SGD_ObjectTemplate> notAnItem = std::make_unique<SGD_ObjectTemplate>();
    m_Ui->ShowImageEditor.Event_Fire(notAnItem.get());
    Pump();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(m_Root->m_ImageEditorApplet.Get(), nullptr);
}

TEST_F(RootGive, TextEventsAreKeyedBalloonsOfTheirKind)
{
    SGS_PopupEvents* popups = m_Root->m_PopupEvents.Get();
    ASSERT_NE(popups, nullptr);
    // Lists the records of type 63 as "key text" in stored order, leaving out other system events.
    auto texts = [&]
    {
        std::vector<std::string> out;
        for (const auto& record : popups->m_SystemEvents)
            if (record->type == 63) out.push_back(std::to_string(record->id) + " " + Narrow(record->data));
        return out;
    };
    // The call returns the key it was given, and a repeated key replaces the earlier text and
    // moves to the end. After 5, 6 and 5 again the list is "6 other", "5 second".
    EXPECT_EQ(m_Root->Tarvo_ShowTextEvent(Text(u"first"), 5), 5);
    EXPECT_EQ(m_Root->Tarvo_ShowTextEvent(Text(u"other"), 6), 6);
    EXPECT_EQ(m_Root->Tarvo_ShowTextEvent(Text(u"second"), 5), 5);
    EXPECT_EQ(texts(), (std::vector<std::string>{"6 other", "5 second"}));
    // A negative key is kept and returned as it is, and it gets an entry of its own.
    EXPECT_EQ(m_Root->Tarvo_ShowTextEvent(Text(u"negative"), -2), -2);
    EXPECT_EQ(texts().size(), 3u);
    // A room's pushed text reaches the root applet through the running applet controller.
    SGC_TextBalloons* balloons = SGC_TextBalloons::Role_Get();
    // The role must be filled by the applet controller of this world, or the pushed text would go
    // elsewhere.
    ASSERT_EQ(balloons, static_cast<SGC_TextBalloons*>(m_Applets));
    balloons->TextBalloons_Show(Text(u"pushed"), 6);
    // The pushed text uses key 6, so "6 other" leaves the front and "6 pushed" is added at the
    // end, by the same rule as for direct calls.
    EXPECT_EQ(texts(), (std::vector<std::string>{"5 second", "-2 negative", "6 pushed"}));
}
