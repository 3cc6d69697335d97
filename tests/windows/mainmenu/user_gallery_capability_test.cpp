// The user gallery on the real application window and render device, driven by mouse and text
// messages given to the window: opened on the outfit tab it shows the own user's 25 wearables
// ten to a page, the next button pages to "2/3" and "3/3", a click on an entry puts it on the own
// avatar of the scene "user-0" (the presence test server records the equip request), typed text
// narrows the list, and the outfit filter menu offers only the groups the wearables cover.
#include "windows/mainmenu/on_screen_world.h"

#include "asset/asset_road.h"
#include "asset/sga_asset.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "data/dab_database.h"
#include "net/net_transport_client_ipw_txt.h"
#include "picture/png_test_util.h"
#include "platform/os_command_line.h"
#include "platform/thread_test_util.h"
#include "platform/tht_thread.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "protocol/anw_protocol_line.h"
#include "protocol/connection_test_support.h"
#include "render/mesh/mesh_builders.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_scene_controller.h"
#include "support/asset_depots.h"
#include "support/narrow.h"
#include "support/net_test_servers.h"
#include "support/presence_test_server.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "windows/mainmenu/sgs_user_gallery.h"

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace
{
namespace desk = port::desktop;
using ScreenGalleryText = SGS_UserGallery::Text;

class UserGalleryOnScreen : public MainMenuOnScreen
{
protected:
    // A screen that holds the whole window (440 x 384).
    int ScreenWidth() const override { return 640; }
    int ScreenHeight() const override { return 480; }

    void SetUp() override
    {
        ASSERT_TRUE(m_Server.ok());
        ASSERT_NO_FATAL_FAILURE(SceneWindowTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(StartOwnUser());
        StartConfiguration();
        ASSERT_NO_FATAL_FAILURE(StartAssets());
        Beats(3);
    }
    void TearDown() override
    {
        DisconnectPresence();
        DeleteOwnScene();
        m_Scene->Scene_DeleteMembersOfClass<SGS_UserGallery>();
        m_Gallery = nullptr;
        Beats(1);
        m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
        DeleteOwnSceneNode();
        StopAssets();
        ResetConfiguration();
        // The test's clock gives the application time back while the platform still lives.
        m_Parts.reset();
        SceneWindowTest::TearDown();
    }
    void AddOutfit(int32_t id, int32_t templateId, const char16_t* asset, const char16_t* name,
                   const char16_t* slots)
    {
        SGP_PresenceController::GetInstance()->Presence_GetInventory()->Inventory_UpdateItem(
            id, templateId, ScreenGalleryText(u"wear"), ScreenGalleryText(asset), ScreenGalleryText(name),
            ScreenGalleryText(slots), 7, 0, 0, ScreenGalleryText(), ScreenGalleryText(), 0, 0, 0, 0, 0, 0,
            ScreenGalleryText(), ScreenGalleryText());
    }
    // The program's gallery from its template, opened on the outfit tab as the root applet does.
    SGS_UserGallery* OpenGallery(int32_t tab)
    {
        m_Gallery = m_Scene->CreateMember<SGS_UserGallery>(u"0", nullptr, 0);
        EXPECT_NE(m_Gallery, nullptr);
        if (!m_Gallery) return nullptr;
        m_Gallery->UserGallery_Start({ScreenWidth() / 2, ScreenHeight() / 2});
        m_Gallery->Gallery_ShowTab(tab);
        EXPECT_EQ(m_Gallery->UserGallery_Show(1, 0), 1);
        Beats(30);
        return m_Gallery;
    }
    USI_Node* Find(const char16_t* name)
    {
        USI_Node_Window* root = m_Gallery ? m_Gallery->Menu_GetHandler().rootWindow.Get() : nullptr;
        return root ? root->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    }
    std::string PageText()
    {
        auto* text = USI_Node_Text::DynamicCast(Find(u"ItemCountText"));
        return text ? Narrow(text->Text) : "<none>";
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        AUI_GalleryControlObserver& o = m_Gallery->Gallery_GetObserver();
        for (int32_t i = 0; i < m_Gallery->Gallery_GetItemHelperCount(); ++i)
        {
            USI_Node_Button* slot = o.GetItemButton(i);
            auto* name = slot ? USI_Node_Button::DynamicCast(slot->FindNodeByName(u"ItemNameButton")) : nullptr;
            out.push_back(name ? Narrow(name->Text) : "<none>");
        }
        return out;
    }
    void Type(const std::string& text)
    {
        for (char c : text)
        {
            ASSERT_TRUE(PostWindowEvent(desk::SystemEvent::Text, 0, 0, 0, 0, std::string(1, c)));
            Beats(1);
        }
    }
    void ServeThumb(const std::string& name, PIG_Color::BGRA_U8 colour)
    {
        std::vector<PIG_Color::BGRA_U8> pixels(20 * 20, colour);
        const std::vector<uint8_t> png = EncodePNG(20, 20, PNG_FORMAT_BGRA, pixels.data());
        m_Server.serveFile("/k1/" + name + "_48.png", std::string(png.begin(), png.end()));
    }

    SGS_UserGallery* m_Gallery = nullptr;
};
TEST_F(UserGalleryOnScreen, OutfitsPageEquipFilterAndOfferTheirGroups)
{
    // Outfits "Outfit 00" to "Outfit 24", templates descending: "Outfit 24" first.
    for (int32_t i = 0; i < 25; ++i)
    {
        const std::string name = (i < 10 ? "Outfit 0" : "Outfit ") + std::to_string(i);
        AddOutfit(100 + i, 1000 + i, u"coat", W(name).StringMemory_GetText(), i == 3 ? u"shoes,feet" : u"hat");
    }
    ASSERT_NE(OpenGallery(SGS_UserGallery::TAB_OUTFITS), nullptr);
    AUI_GalleryControlObserver& o = m_Gallery->Gallery_GetObserver();
    ASSERT_EQ(o.GetActiveTab(), SGS_UserGallery::TAB_OUTFITS);
    ASSERT_EQ(m_Gallery->Gallery_GetItemHelperCount(), 10);
    EXPECT_EQ(Names().front(), "Outfit 24");
    EXPECT_EQ(PageText(), "1/3");

    // The next button through the window: the second and the third page.
    Click(Find(u"NextButton"));
    Beats(10);
    EXPECT_EQ(PageText(), "2/3");
    EXPECT_EQ(Names().front(), "Outfit 14");
    Click(Find(u"NextButton"));
    Beats(10);
    EXPECT_EQ(PageText(), "3/3");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Outfit 04", "Outfit 03", "Outfit 02", "Outfit 01", "Outfit 00"}));

    // A click on "Outfit 04" puts it on: the presence server records its equip for the hat slot.
    ASSERT_NO_FATAL_FAILURE(OwnAvatarScene());
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    Click(o.GetItemButton(0));
    ASSERT_TRUE(PresenceUntil([&] { return !PresenceLines("equip").empty(); }));
    const std::vector<std::string> equips = PresenceLines("equip");
    ASSERT_EQ(equips.size(), 1u);
    EXPECT_TRUE(std::regex_match(equips[0], std::regex("equip [0-9]+ hat 104"))) << equips[0];
    DisconnectPresence();

    // Typed text narrows the list once the typing rests.
    Click(Find(u"InfoEdit"));
    Type("outfit 1");
    Beats(40);
    EXPECT_EQ(PageText(), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Outfit 19", "Outfit 18", "Outfit 17", "Outfit 16", "Outfit 15",
                                                 "Outfit 14", "Outfit 13", "Outfit 12", "Outfit 11", "Outfit 10"}));

    // The filter menu offers the head group (hats) and the feet group (the shoes) only.
    Click(Find(u"OutfitFilterOptionsButton"));
    Beats(5);
    const char16_t* const options[] = {u"FilterHead", u"FilterGlasses", u"FilterChest", u"FilterHands",
                                       u"FilterLegs", u"FilterFeet",    u"FilterAccessories"};
    const int32_t offered[] = {1, 0, 0, 0, 0, 1, 0};
    for (int32_t g = 0; g < 7; ++g)
    {
        auto* item = USI_Node_MenuItem::DynamicCast(Find(options[g]));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->IsEnabled(), offered[g]) << g;
    }
    auto* menu = USI_Node_Window::DynamicCast(Find(u"OutfitFilterOptionsMenuWindow"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->state == USI_Node_Window::STATE_SHOWN || menu->state == USI_Node_Window::STATE_SHOWING);
}
} // namespace
