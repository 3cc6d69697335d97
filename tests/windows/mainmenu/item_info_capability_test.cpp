// The item window on the real application window and render device, driven by mouse messages given
// to the window: opened for a shop template it shows the name, the picture and both prices; with
// "confirmitempurchase" on, "BuyCash" opens the price box whose first button sends the purchase,
// and while it is pending both buy buttons are off; once it has ended with the copy in the
// inventory the window offers no purchase; selling an owned copy asks and sends the sale to the
// presence test server. The purchase goes through the web requester to the local world's web API.
#include "windows/mainmenu/on_screen_world.h"

#include "application/src/application_main/sgb_web_requester.h"
#include "data/dab_value.h"
#include "net/net_web_request_thread.h"
#include "port/kernel/kernel_files.h"
#include "world.h"

#include "asset/asset_road.h"
#include "asset/sga_asset.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "net/net_transport_client_ipw_txt.h"
#include "picture/png_test_util.h"
#include "platform/os_command_line.h"
#include "platform/thread_test_util.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "protocol/anw_protocol_line.h"
#include "protocol/connection_test_support.h"
#include "support/narrow.h"
#include "support/net_test_servers.h"
#include "support/presence_roles_stand_ins.h"
#include "support/presence_test_server.h"
#include "support/web_root.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_text.h"
#include "windows/mainmenu/sgs_item_info.h"
#include "windows/sgs_message_box.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
namespace desk = port::desktop;
using ScreenInfoText = SGS_ItemInfo::Text;

class ItemInfoOnScreen : public MainMenuOnScreen
{
protected:
    int ScreenWidth() const override { return 800; }
    int ScreenHeight() const override { return 600; }

    void SetUp() override
    {
        ASSERT_TRUE(m_Server.ok());
        ASSERT_NO_FATAL_FAILURE(SceneWindowTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(StartRequester());
        ASSERT_NO_FATAL_FAILURE(StartOwnUser());
        SGD_User* own = SGP_PresenceController::GetInstance()->Presence_GetUser();
        own->m_CreditsQX = 1000;
        own->m_CreditsQZ = 1000;
        own->m_Acg = 2;
        own->m_Acp = 0;
        ASSERT_NO_FATAL_FAILURE(StartWebApi());
        ASSERT_NO_FATAL_FAILURE(StartAssets());
        Beats(3);
    }
    void TearDown() override
    {
        DisconnectPresence();
        TST_PresenceWeb& services = TST_GetPresenceWeb();
        services.requestItemBuy = nullptr;
        services.events.itemBuyReceived = nullptr;
        services.webRequester = nullptr;
        TstClearWebRoot(m_WebRoot, m_Requester);
        m_Scene->Scene_DeleteMembersOfClass<SGS_ItemInfo>();
        m_Info = nullptr;
        Beats(1);
        m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
        if (m_Template)
        {
            DAB_Node* node = m_Template;
            m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&node, 0, 1);
        }
        StopAssets();
        TST_GetPresenceHost().options = nullptr;
        m_Parts.reset();
        SceneWindowTest::TearDown();
    }

    // The local world's web API with the buyer (ann, id 7, her token) and the hat in its shop.
    void StartWebApi()
    {
        ASSERT_TRUE(m_Web.ok());
        m_World.users.push_back([] { worldtest::User u; u.id = 7; u.name = "ann"; return u; }());
        m_World.balances[7] = {1000, 1000};
        m_World.tokens["7-annsecret"] = 7;
        WorldTemplate hat;
        hat.id = 610;
        hat.kind = "wear";
        hat.asset = "tophat";
        hat.name = "Top Hat";
        hat.priceQX = 250;
        hat.priceQZ = 40;
        m_World.templates.push_back(hat);
        m_Web.handle("/api3/shop_buy_item",
                     [this](const nettest::HttpRequestRecord& request)
                     {
                         nettest::HttpReply reply;
                         reply.headers.emplace_back("Content-Type", "application/json");
                         std::string line;
                         // The world's balances, taken from as the world takes from them.
                         reply.body = World_ShopBuy(m_World, {}, request.body, line,
                                                    [this](int32_t buyer, int32_t currency, int32_t price)
                                                    {
                                                        std::lock_guard<std::mutex> held_lock(m_WorldLogLock);
                                                        int32_t& held = m_World.balances[buyer][currency == 1 ? 0 : 1];
                                                        if (held < price) return false;
                                                        held -= price;
                                                        return true;
                                                    });
                         std::lock_guard<std::mutex> lock(m_WorldLogLock);
                         m_WorldLog.push_back(line);
                         return reply;
                     });
    }
    // The web requester on the world's web API, signed in with ann's token; the presence client's
    // purchases go through it and its answers come back to the presence client.
    void StartRequester()
    {
        DAB_Node* connection = new DAB_Node();
        connection->Node_SetName(u"connection");
        m_WebRoot.Node_ChildAttach(connection);
        auto* address = new DAB_String();
        address->Node_SetName(u"webapiurl");
        connection->Node_ChildAttach(address);
        address->Value_SetCount(1);
        address->String_SetValue(ScreenInfoText(OS_ToTemp(port::kernel::Utf8ToUtf16(m_Web.url("")))), 0);
        NET_WebRequestThread::WebRequestThread_SetPassMs(1);
        m_Requester = new SGB_WebRequester();
        m_WebRoot.Node_ChildAttach(m_Requester);
        m_Requester->WebRequester_Start();
        m_Requester->m_Token = ScreenInfoText(u"7-annsecret");
        TST_PresenceWeb& services = TST_GetPresenceWeb();
        SGB_WebRequester* requester = m_Requester;
        services.webRequester = requester;
        services.events.itemBuyReceived = &requester->ItemBuyReceived;
        services.requestItemBuy = [requester](uint64_t transaction, int32_t templateId, int32_t currency)
        { requester->WebRequester_RequestItemBuy(transaction, templateId, currency); };
    }
    std::vector<std::string> WorldLog()
    {
        std::lock_guard<std::mutex> lock(m_WorldLogLock);
        return m_WorldLog;
    }
    // Beats the window and the web requester until done holds (bounded).
    template <class F> bool WebUntil(F done)
    {
        return WaitUntil(
            [&]
            {
                m_Requester->RTTI_HeartBeatHandler(0, 0, 10, 0.0f, 0.0f);
                Beats(1);
                return done();
            });
    }
    // The test shop's hat: an item template of the wear kind, 250 QX or 40 QZ, one copy a user.
    SGD_ObjectTemplate* ShopHat()
    {
        auto* t = static_cast<SGD_ObjectTemplate*>(
            m_Graph.SceneGraph_GetFactory()->Node_Create(u"SGD_ObjectTemplate", u"hat", 0));
        m_Graph.SceneGraph_GetRoot()->Node_ChildAttach(t);
        m_Template = t;
        t->m_TemplateId = 610;
        t->m_TemplateType = 1;
        t->m_ObjectKind = 1;
        t->m_AssetName = ScreenInfoText(u"tophat");
        t->m_Name = ScreenInfoText(u"Top Hat");
        t->m_ShopId = 3;
        t->m_PriceQX = 250;
        t->m_PriceQZ = 40;
        t->m_AvatarTemplateId = 0;
        t->m_Acg = 0;
        t->m_Acp = 0;
        t->m_Mi = 1;
        t->m_Ugt = 1;
        return t;
    }
    // What the root applet does: made under the scene, started at the centre, brought to the front.
    SGS_ItemInfo* Open(DAB_Node* t, DAB_Node* instance)
    {
        m_Info = m_Scene->CreateMember<SGS_ItemInfo>(u"0", nullptr, 1);
        EXPECT_NE(m_Info, nullptr);
        if (!m_Info) return nullptr;
        m_Info->ItemInfo_Start(t, instance, nullptr, {ScreenWidth() / 2, ScreenHeight() / 2});
        m_Info->Menu_BringToFront(0, 0);
        Beats(30);
        return m_Info;
    }
    USI_Node* Find(const char16_t* name)
    {
        USI_Node_Window* window = m_Info ? m_Info->Menu_GetWindow() : nullptr;
        return window ? window->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    }
    int32_t Enabled(const char16_t* name)
    {
        auto* control = USI_Node_Control::DynamicCast(Find(name));
        return control ? control->IsEnabled() : -1;
    }
    void Click(USI_Node* node)
    {
        ASSERT_NE(node, nullptr);
        MainMenuOnScreen::Click(node);
    }
    // The first button of the open box, clicked once the box has faded in.
    void ConfirmBox(SGS_MessageBox* box)
    {
        ASSERT_NE(box, nullptr);
        Beats(20);
        Click(box->MessageBox_GetObserver().MessageBoxObserver_GetButton(0));
        Beats(20);
    }

    SGS_ItemInfo* m_Info = nullptr;
    SGD_ObjectTemplate* m_Template = nullptr;
    nettest::LoopbackHttpServer m_Web;
    WorldDescription m_World;
    std::mutex m_WorldLogLock;
    std::vector<std::string> m_WorldLog;
    DAB_Node m_WebRoot;
    SGB_WebRequester* m_Requester = nullptr;
};

TEST_F(ItemInfoOnScreen, BuyTheShopHatThroughItsPriceBoxAndSellItsCopy)
{
    std::vector<PIG_Color::BGRA_U8> pixels(120 * 120, PIG_Color::BGRA_U8{30, 60, 90, 255});
    const std::vector<uint8_t> png = EncodePNG(120, 120, PNG_FORMAT_BGRA, pixels.data());
    m_Server.serveFile("/k1/tophat_120.png", std::string(png.begin(), png.end()));
    m_Options->Options_SetConfirmItemPurchase(1);
    SGD_ObjectTemplate* hat = ShopHat();
    ASSERT_NE(Open(hat, nullptr), nullptr);
    ASSERT_TRUE(PumpAssets([&] { return m_Info->ItemInfo_GetPreviewPicture().Bitmap_GetSize().x == 96; }));
    auto* title = USI_Node_Text::DynamicCast(Find(u"TitleText"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(Narrow(title->Text), "Top Hat");
    auto* cash = USI_Node_Button::DynamicCast(Find(u"BuyButtonCash"));
    auto* promo = USI_Node_Button::DynamicCast(Find(u"BuyButtonPromo"));
    ASSERT_NE(cash, nullptr);
    ASSERT_NE(promo, nullptr);
    EXPECT_NE(Narrow(cash->Text).find("250"), std::string::npos) << Narrow(cash->Text);
    EXPECT_NE(Narrow(promo->Text).find("40"), std::string::npos) << Narrow(promo->Text);

    // "BuyCash" through the window, then the price box's first button.
    Click(cash);
    SGS_MessageBox* box = m_Info->ItemInfo_GetConfirmationBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->MessageBox_GetObserver().MessageBoxObserver_GetType(), 5);
    EXPECT_TRUE(WorldLog().empty());
    ConfirmBox(box);
    // While the purchase is pending both buy buttons are off.
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    EXPECT_NE(presence->m_PendingPurchase, 0u);
    EXPECT_EQ(Enabled(u"BuyButtonCash"), 0);
    EXPECT_EQ(Enabled(u"BuyButtonPromo"), 0);
    // The world's web API takes the purchase; its answer ends the pending state.
    ASSERT_TRUE(WebUntil([&] { return presence->m_PendingPurchase == 0; }));
    EXPECT_EQ(WorldLog(), (std::vector<std::string>{"/api3/shop_buy_item id=610 curr=1 by ann"}));

    // The presence server's purchase event with the copy in the inventory: one copy a user,
    // nothing more to buy.
    presence->Presence_GetInventory()->Inventory_UpdateItem(
        77, 610, ScreenInfoText(u"wear"), ScreenInfoText(u"tophat"), ScreenInfoText(u"Top Hat"),
        ScreenInfoText(u"hat"), 7, 0, 0, ScreenInfoText(), ScreenInfoText(), 0, 0, 0, 0, 0, 0, ScreenInfoText(),
        ScreenInfoText());
    presence->PurchaseSuccess.Event_Fire(ANW_Connection_Presence::TEMPLATE_ITEM, 77);
    EXPECT_EQ(m_Info->ItemInfo_GetBuyOptions(), 0);
    EXPECT_EQ(Enabled(u"BuyButtonCash"), 0);

    // Selling the copy from the inventory asks, and the answer sends the sale.
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    ASSERT_NE(Open(hat, presence->Presence_GetInventory()->Inventory_FindItem(77)), nullptr);
    Click(Find(u"DeleteButton"));
    SGS_MessageBox* sale = m_Info->ItemInfo_GetConfirmationBox();
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(sale->MessageBox_GetObserver().MessageBoxObserver_GetType(), 7);
    ConfirmBox(sale);
    ASSERT_TRUE(PresenceUntil([&] { return !PresenceLines("itms").empty(); }));
    const std::vector<std::string> sales = PresenceLines("itms");
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].substr(sales[0].rfind(' ') + 1), "77") << sales[0];
    DisconnectPresence();
}
} // namespace
