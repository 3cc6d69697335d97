// The quick-pick strip on the real application window and render device, driven by mouse messages
// given to the window: the own user's outfits show with their thumbnails from the asset host, a
// click on the first puts it on the own avatar of the scene "user-0" (the presence test server
// records the equip request), a right click pins the third so that it moves to the front and stays
// there after the data tree is loaded again from the configuration file, and the type buttons cycle
// through all six lists and back.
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
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_switch.h"
#include "windows/mainmenu/sgs_mini_gallery.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace
{
namespace desk = port::desktop;
using ScreenStripText = SGS_MiniGallery::Text;

// The main menu's stand-in on the start scene: a scene window on the strip's layout.
class ScreenStripMenu : public SGS_Menu
{
    RTTI_DECLARE_CLASS_INLINE(ScreenStripMenu, "TST_ScreenStripMenu", SGS_Menu)

public:
    Text Menu_GetLayoutFile() override { return Text(u"gui/minigallery.usi"); }
};

// The strip's type changes and the tutorial hub's selections, in their order.
class ScreenStripEvents : public RTTI_Node
{
public:
    void OnType(const EVS_RecordT<SGS_MiniGallery::MINI_GALLERY_TYPE>& r)
    {
        lines.push_back("type " + std::to_string(r.Arg<0>()));
    }
    void OnTutorial(const EVS_RecordT<int32_t>& r)
    {
        lines.push_back("selected " + std::to_string(r.Arg<0>()));
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
    std::vector<std::string> lines;
    EVS_HandlerTemplate<ScreenStripEvents> handlers[2];
};

class MiniGalleryOnScreen : public MainMenuOnScreen
{
protected:
    int ScreenWidth() const override { return 400; }
    int ScreenHeight() const override { return 300; }

    void SetUp() override
    {
        ASSERT_TRUE(m_Server.ok());
        ASSERT_NO_FATAL_FAILURE(SceneWindowTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(StartOwnUser());
        StartConfiguration();
        ASSERT_NO_FATAL_FAILURE(StartAssets());
        SGB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        m_Tutorial = std::make_unique<SGS_TutorialAppState>();
        EVS_Connect(m_Tutorial->MenuMiniGalleryItemSelected, m_Tutorial.get(), &m_Events,
                    m_Events.handlers[1], &ScreenStripEvents::OnTutorial);
        factory->Factory_RegisterClass<ScreenStripMenu>();
        m_Menu = m_Scene->CreateMember<ScreenStripMenu>(u"strip", nullptr, 0);
        ASSERT_NE(m_Menu, nullptr);
        m_Menu->Menu_Start({0, 0}, 0, 0, 0);
        m_Menu->Menu_Show(0, 0, 0.0f);
        Beats(3);
    }
    void TearDown() override
    {
        DisconnectPresence();
        DeleteOwnScene();
        m_Scene->Scene_DeleteMembersOfClass<SGS_MiniGallery>();
        m_Strip = nullptr;
        m_Scene->Scene_DeleteMembersOfClass<ScreenStripMenu>();
        Beats(1);
        m_Tutorial.reset();
        m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
        DeleteOwnSceneNode();
        StopAssets();
        ResetConfiguration();
        // The test's clock gives the application time back while the platform still lives.
        m_Parts.reset();
        SceneWindowTest::TearDown();
    }
    USI_Node_Window* StripWindow()
    {
        USI_Node_Window* root = m_Menu->Menu_GetWindow();
        if (!root) return nullptr;
        if (MOS_StringTemp(root->m_Name.Get()).StringTemp_IsEqual(MOS_StringTemp(u"MiniGalleryWindow")))
            return root;
        return USI_Node_Window::DynamicCast(root->FindNodeByName(u"MiniGalleryWindow"));
    }
    SGS_MiniGallery* StartStrip()
    {
        m_Strip = m_Scene->CreateMember<SGS_MiniGallery>(u"0", nullptr, 0);
        EXPECT_NE(m_Strip, nullptr);
        if (!m_Strip) return nullptr;
        EVS_Connect(m_Strip->TypeChanged, m_Strip, &m_Events, m_Events.handlers[0],
                    &ScreenStripEvents::OnType);
        m_Strip->MiniGallery_Start(StripWindow());
        Beats(3);
        return m_Strip;
    }
    // The strip made again after the configuration was written to its file and read back.
    SGS_MiniGallery* RestartStrip()
    {
        m_Scene->Scene_DeleteMembersOfClass<SGS_MiniGallery>();
        m_Strip = nullptr;
        Beats(1);
        DAB_DataBase* db = m_Graph.SceneGraph_GetDataBase();
        SGB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        DAB_Node* root = m_Graph.SceneGraph_GetRoot();
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("tarvo_strip_screen_" + std::to_string(::getpid()) + ".des"))
                                     .string();
        DAB_Node* config = root->Node_GetChild(u"config", 0);
        EXPECT_EQ(db->DataBase_SaveNode(config, MOS_StringTemp(W(file)), u"", 0), 1);
        factory->Factory_DeleteNode(&config, 0, 1);
        EXPECT_EQ(db->DataBase_Load(MOS_StringTemp(W(file)), 1, root, 0), 1);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        EXPECT_NE(root->Node_GetChild(u"config", 0), nullptr);
        return StartStrip();
    }

    void AddOutfit(int32_t id, int32_t templateId, const char16_t* asset, const char16_t* name)
    {
        SGP_PresenceController::GetInstance()->Presence_GetInventory()->Inventory_UpdateItem(
            id, templateId, ScreenStripText(u"wear"), ScreenStripText(asset), ScreenStripText(name),
            ScreenStripText(u"hat"), 7, 0, 0, ScreenStripText(), ScreenStripText(), 0, 0, 0, 0, 0, 0,
            ScreenStripText(), ScreenStripText());
    }
    void ServeThumb(const std::string& name, PIG_Color::BGRA_U8 colour)
    {
        std::vector<PIG_Color::BGRA_U8> pixels(20 * 20, colour);
        const std::vector<uint8_t> png = EncodePNG(20, 20, PNG_FORMAT_BGRA, pixels.data());
        m_Server.serveFile("/k1/" + name + "_48.png", std::string(png.begin(), png.end()));
    }

    USI_Node_ListBoxItem* ListItem(int32_t k)
    {
        SGS_MiniGallery::Item* slot = m_Strip->MiniGallery_GetSlot(k);
        return slot ? slot->Item_GetListItem() : nullptr;
    }
    std::vector<std::string> Actions()
    {
        std::vector<std::string> out;
        for (int32_t k = 0; k < m_Strip->MiniGallery_GetSlotCount(); ++k)
            if (USI_Node_ListBoxItem* item = ListItem(k); item && !Narrow(item->Action).empty())
                out.push_back(Narrow(item->Action));
        return out;
    }
    int32_t ImageState(int32_t k)
    {
        auto* node =
            ListItem(k)
                ? USI_Node_Switch::DynamicCast(ListItem(k)->FindNodeByName(u"MiniGalleryItemImageState"))
                : nullptr;
        return node ? node->ActiveChild : -100;
    }
    ScreenStripMenu* m_Menu = nullptr;
    SGS_MiniGallery* m_Strip = nullptr;
    std::unique_ptr<SGS_TutorialAppState> m_Tutorial;
    ScreenStripEvents m_Events;
};
} // namespace

TEST_F(MiniGalleryOnScreen, OutfitsShowClickPinSurviveARestartAndTheTypesCycle)
{
    // Templates descending: the gown (3) first, the coat (1) third.
    AddOutfit(1, 100, u"coat", u"Coat");
    AddOutfit(2, 200, u"cap", u"Cap");
    AddOutfit(3, 300, u"gown", u"Gown");
    const PIG_Color::BGRA_U8 colours[] = {{200, 40, 40, 255}, {40, 200, 40, 255}, {40, 40, 200, 255}};
    ServeThumb("gown", colours[0]);
    ServeThumb("cap", colours[1]);
    ServeThumb("coat", colours[2]);
    ASSERT_NE(StartStrip(), nullptr);
    ASSERT_NE(StripWindow(), nullptr);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-3", "outfit-2", "outfit-1"}));
    ASSERT_TRUE(PumpAssets([&] { return ImageState(0) != 1 && ImageState(1) != 1 && ImageState(2) != 1; }));
    Beats(3);
    const PIG_Bitmap32 shot = Capture();
    for (int32_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(ImageState(k), 2);
        // The thumbnail's own colour in the middle of its slot.
        const PIG_Point at = Centre(ListItem(k));
        const std::array<int, 3> rgb = Rgb(shot, at.x, at.y);
        EXPECT_EQ(rgb, (std::array<int, 3>{colours[k].r, colours[k].g, colours[k].b}));
    }
    ASSERT_NO_FATAL_FAILURE(OwnAvatarScene());
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    m_Events.Take();

    // A click on the first puts it on: the presence server records the equip request of the gown
    // (object 3) for the avatar's "hat" slot, and the strip tells the tutorial hub it chose an outfit.
    Click(ListItem(0));
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"selected 0"}));
    ASSERT_TRUE(PresenceUntil([&] { return !PresenceLines("equip").empty(); }));
    const std::vector<std::string> equips = PresenceLines("equip");
    ASSERT_EQ(equips.size(), 1u);
    EXPECT_TRUE(std::regex_match(equips[0], std::regex("equip [0-9]+ hat 3"))) << equips[0];
    DisconnectPresence();

    // A right click on the third pins it to the front.
    Click(ListItem(2), 3);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-1", "outfit-3", "outfit-2"}));
    ASSERT_NE(RestartStrip(), nullptr);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-1", "outfit-3", "outfit-2"}));
    m_Events.Take();

    // "Next" through all six lists and back to the outfits, then "previous" to the previews.
    USI_Node* next = StripWindow()->FindNodeByName(u"GalleryTypeNextButton");
    USI_Node* previous = StripWindow()->FindNodeByName(u"GalleryTypePrevButton");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(previous, nullptr);
    for (int i = 0; i < 6; ++i) Click(next);
    Click(previous);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"type 1", "type 2", "type 3", "type 4", "type 5",
                                                         "type 0", "type 5"}));
    EXPECT_EQ(m_Strip->MiniGallery_GetType(), SGS_MiniGallery::PREVIEWS);
}
