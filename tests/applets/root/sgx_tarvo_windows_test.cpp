// The root applet's windows opened on request: the item information window for objects,
// animations and templates, with and without a parent window.
#include "applets/presence_chat_world.h"

#include "applets/root/sgx_tarvo.h"
#include "applets/service/sgx_snap_shot.h"
#include "windows/editors/snapshot/sgs_snap_shot.h"
#include "data/dab_factory.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_presence_controller.h"
#include "ui/observers/sgi_interface_controller.h"
#include "windows/mainmenu/sgs_item_info.h"
#include "windows/mainmenu/sgs_user_gallery.h"
#include "windows/sgs_menu.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <utility>

namespace
{
// A class that derives from the item's class without being it.
class DerivedObject : public SGD_Object
{
    RTTI_DECLARE_CLASS_INLINE(DerivedObject, "DerivedObject", SGD_Object)
};

// Adds to the presence chat world the interface controller, whose events the tests fire, and the
// root scene, in which they look up the windows. Both pointers are filled by SetUp and never
// deleted here.
class RootWindows : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only returns from that function, so without this
        // wrapper the lines below would run on a half-built world.
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        m_Ui = SGI_GetInterfaceController();
        ASSERT_NE(m_Ui, nullptr);
        // The login handler is called directly with an empty record, so each test starts from the
        // root applet's state after a login. The scene is fetched after it.
        m_Root->OnLoginCompletedPRCImplementation(EVS_RecordT<>{});
        m_Scene = m_Root->Applet_GetScene();
        ASSERT_NE(m_Scene, nullptr);
    }
    // The item information windows "0" directly below the parent (the member node when null).
    SGS_ItemInfo* Info(DAB_Node* parent = nullptr) { return m_Scene->FindMember<SGS_ItemInfo>(u"0", parent); }
    // Counts over the server's whole record, which the tests do not empty. An id therefore has to
    // be used by one test step alone for a count of 1 to mean that this step sent one request.
    int32_t ItemTemplateRequests(const std::string& id)
    {
        int32_t count = 0;
        for (const auto& line : m_Server->lines())
            if (line.command == "itti" && !line.args.empty() && line.args[0] == id) ++count;
        return count;
    }
    // Looks at the direct sub-menus only and compares addresses without dereferencing sub, so a
    // null sub gives false.
    static bool HasSubMenu(const SGS_Menu& window, SGS_Menu* sub)
    {
        CON_ListDLL<SGS_Menu>::Iterator walk;
        // The iterator takes a list that is not const. The cast serves that signature; the walk
        // itself changes nothing.
        auto& list = const_cast<CON_ListDLL<SGS_Menu>&>(window.Menu_GetSubMenus());
        for (SGS_Menu* menu = walk.Iterator_First(list); menu; menu = walk.Iterator_Next())
            if (menu == sub) return true;
        return false;
    }

    // Deletes through the factory that owns the node's list and does nothing when the list has no
    // owner. The factory gets the address of this function's own parameter, so the caller's
    // pointer keeps its old value and must not be used afterwards. The node must not be null,
    // which is why callers test Info() first.
    static void Remove(DAB_Node* node)
    {
        if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner())) factory->Factory_DeleteNode(&node, 0, 0);
    }

    SGI_InterfaceController* m_Ui = nullptr;
    SGS_Scene* m_Scene = nullptr;
};
} // namespace

// Fires ShowObjectInfo once for each kind of node. An animation leads to template kind 0 and an
// item to kind 1; the other rows must log a warning, send nothing and open nothing.
TEST_F(RootWindows, ShowObjectInfoRequestsTheTemplateOfAnimationsAndItemsAndOpensTheWindow)
{
    auto animation = std::make_unique<SGP_Animation>();
    // The request has to carry the second argument, 4101, and not the first, 3. The two differ so
    // that a mix-up shows.
    animation->Animation_Set(3, 4101, SGP_Animation::Text(u"wave"), SGP_Animation::Text(u"Wave"), 1, 0);
    auto item = std::make_unique<SGD_Object>();
    item->m_TemplateId = 4102;
    // Expected to be refused although it is an SGD_Object by inheritance: the handler goes by the
    // exact class. Its own id, 4103, makes a wrongly sent request recognisable.
    auto derived = std::make_unique<DerivedObject>();
    derived->m_TemplateId = 4103;
    auto zero = std::make_unique<SGD_Object>();
    zero->m_TemplateId = 0;
    struct Row
    {
        const char* what;
        DAB_Node* node;
        int32_t kind;        // the template kind asked for, -1 none
        const char* request; // the "itti" id sent, or null
        const char* warning; // or null: the window opens
    };
    const Row rows[] = {
        {"animation", animation.get(), 0, "4101", nullptr},
        {"item", item.get(), 1, "4102", nullptr},
        {"derived class", derived.get(), -1, nullptr, "unhandled class type"},
        {"no node", nullptr, -1, nullptr, "unhandled class type"},
        {"template id 0", zero.get(), -1, nullptr, " template data not found"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Emptied for each row, so that a warning found below was logged by this row.
        m_Log.Clear();
        // Info() finds a window by its name and place, so the one left by "item" would make
        // "derived class" look as if it had opened a window. The pump lets the removal finish
        // before the next event.
        if (SGS_ItemInfo* old = Info()) Remove(old);
        Pump();
        m_Ui->ShowObjectInfo.Event_Fire(row.node, nullptr, nullptr);
        if (row.request) { EXPECT_TRUE(Until([&] { return ItemTemplateRequests(row.request) == 1; })); }
        Pump();
        SGS_ItemInfo* info = Info();
        if (row.warning)
        {
            EXPECT_TRUE(m_Log.Has(row.warning));
            EXPECT_TRUE(m_Log.Has("SGX_Tarvo::OnShowObjectInfoImplementation"));
            EXPECT_EQ(info, nullptr);
            // Id 4103 belongs to the derived row, but the later warning rows check it again, so a
            // request that reached the server late would still be noticed.
            EXPECT_EQ(ItemTemplateRequests("4103"), 0);
            // Needed, as the rows with a warning have a null request, which std::stoi below cannot
            // take.
            continue;
        }
        ASSERT_NE(info, nullptr);
        // Compares addresses: the window must hold the presence controller's own template node.
        // For "item" that is the node of kind 1 with id 4102.
        EXPECT_EQ(info->ItemInfo_GetTemplate(), m_Presence->Presence_GetObjectTemplate(row.kind, std::stoi(row.request)));
        EXPECT_EQ(info->ItemInfo_GetInstance(), row.node);
        EXPECT_FALSE(m_Log.Has("SGX_Tarvo::OnShowObjectInfoImplementation"));
    }
    // The last row opens nothing, so this has work only after a failed expectation. The window
    // refers to a node owned by the unique_ptrs above and has to go before they do.
    if (SGS_ItemInfo* old = Info()) Remove(old);
    Pump();
}

TEST_F(RootWindows, ItemInformationOpensOnceUnderItsParentWindowOrTheRootScene)
{
    // The template node must exist as soon as the request returns: it is fetched with no pump in
    // between, before any answer could be waited for.
    m_Presence->Presence_RequestItemTemplate(4201);
    SGD_ObjectTemplate* objectTemplate = m_Presence->Presence_GetObjectTemplate(1, 4201);
    ASSERT_NE(objectTemplate, nullptr);
    SGS_Menu* window = m_Root->Tarvo_GetMainMenu();
    ASSERT_NE(window, nullptr);

    // Without a parent: one window in the root scene, replaced by the next request.
    m_Root->Tarvo_CreateItemInfo(objectTemplate, nullptr, nullptr, nullptr);
    SGS_ItemInfo* first = Info();
    ASSERT_NE(first, nullptr);
    // This event replaces the window made above, so first is not touched again from here on.
    m_Ui->ShowTemplateInfo.Event_Fire(objectTemplate, nullptr);
    Pump();
    SGS_ItemInfo* second = Info();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ItemInfo_GetTemplate(), objectTemplate);
    EXPECT_EQ(second->ItemInfo_GetInstance(), nullptr);
    // Opened without a parent, the window must not hang on the main menu, even though that menu
    // exists at this time.
    EXPECT_FALSE(HasSubMenu(*window, second));

    // With a parent: below that window, at its screen position, as its sub-menu.
    m_Ui->ShowTemplateInfo.Event_Fire(objectTemplate, window);
    Pump();
    // Both windows have the name "0". Searching directly below the main menu tells this one from
    // the window in the root scene.
    SGS_ItemInfo* child = Info(window);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Node_GetParent(), window);
    EXPECT_TRUE(HasSubMenu(*window, child));
    PIG_Point at{}, expected{};
    // Both positions are asked for with the same arguments, so equal results mean that the child
    // sits exactly on its parent.
    window->Menu_GetScreenPosition(expected, 0, 0);
    child->Menu_GetScreenPosition(at, 0, 0);
    EXPECT_EQ(at.x, expected.x);
    EXPECT_EQ(at.y, expected.y);
    EXPECT_NE(Info(), nullptr) << "the root scene's window is not the parent's";

    // A node of another class passes no template.
    m_Log.Clear();
    auto notATemplate = std::make_unique<SGD_Object>();
    m_Ui->ShowTemplateInfo.Event_Fire(notATemplate.get(), nullptr);
    EXPECT_TRUE(m_Log.Has("no object template node was passed"));
    EXPECT_TRUE(m_Log.Has("SGX_Tarvo::Tarvo_CreateItemInfo"));
    Pump();
}

TEST_F(RootWindows, TheUserGalleryOpensOnItsTabTogglesFlashesAndRefusesIllegalTabs)
{
    // Entry 77 has to be in the animation list before the last row asks the gallery to flash it.
    m_Presence->Presence_GetAnimationList()->AnimationList_UpdateAnimation(
        77, 4301, SGP_Animation::Text(u"jump"), SGP_Animation::Text(u"Jump"), 1, 0);
    int32_t hides = 0;
    struct HideCount : RTTI_Node
    {
        void On(const EVS_RecordT<>&) { ++*count; }
        // A local struct cannot use the automatic variables of the function around it, so the
        // counter is reached through a pointer.
        int32_t* count = nullptr;
        EVS_HandlerTemplate<HideCount> handler;
    } hide;
    hide.count = &hides;
    EVS_Connect(m_Ui->HideWebBrowser, m_Ui, &hide, hide.handler, &HideCount::On);
    // Looked up anew on each call, because a toggle can delete the gallery between two rows.
    auto gallery = [&] { return m_Scene->FindMember<SGS_UserGallery>(u"0"); };
    struct Row
    {
        const char* what;
        uint32_t tab;
        int32_t toggle;
        int32_t item;
        bool open;       // the gallery afterwards
        int32_t tabAfter; // its active tab
        int32_t flash;    // the flashing entry, or -1 not checked
        const char* warning;
        // One hide for each request that shows the gallery, even if it is already open on that
        // tab; none when the request closes it or names an illegal tab.
        int32_t hidesWeb;
    };
    // The rows build on each other and must keep their order. Row 1 opens tab 2, so the same
    // toggle closes it in row 2; row 3 opens tab 3, so a toggle of tab 1 switches in row 4. Tab 4
    // is then refused and tab 1 stays, until entry 77 brings up tab 0.
    const Row rows[] = {
        {"outfits", 2, 1, -1, true, 2, -1, nullptr, 1},
        {"outfits again with toggle closes", 2, 1, -1, false, -1, -1, nullptr, 0},
        {"opened on items", 3, 0, -1, true, 3, -1, nullptr, 1},
        {"toggle of another tab switches", 1, 1, -1, true, 1, -1, nullptr, 1},
        {"without toggle stays open", 1, 0, -1, true, 1, -1, nullptr, 1},
        {"tab 4 leaves it alone", 4, 0, -1, true, 1, -1, "illegal tab", 0},
        {"an animation flashes on its tab", 0, 0, 77, true, 0, 77, nullptr, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        m_Log.Clear();
        hides = 0;
        m_Root->Tarvo_CreateUserGallery(row.tab, row.toggle, row.item);
        Pump();
        SGS_UserGallery* g = gallery();
        EXPECT_EQ(g != nullptr, row.open);
        // The root applet's own reference must agree with the scene, so it has to be empty again
        // once the gallery has closed.
        EXPECT_EQ(m_Root->m_UserGallery.Get() != nullptr, row.open);
        EXPECT_EQ(hides, row.hidesWeb);
        EXPECT_EQ(m_Log.Has("illegal tab"), row.warning != nullptr);
        if (row.warning) { EXPECT_TRUE(m_Log.Has("SGX_Tarvo::Tarvo_CreateUserGallery")); }
        // A closed gallery has no tab to compare; the tabAfter of -1 in that row is never read.
        if (!g) continue;
        EXPECT_EQ(g->Gallery_GetObserver().GetActiveTab(), row.tabAfter);
        if (row.flash >= 0) { EXPECT_EQ(g->Gallery_GetFlashEntryId(), row.flash); }
    }

    // The gallery's item information window goes when a tab is shown, not when an entry flashes.
    m_Presence->Presence_RequestItemTemplate(4302);
    // The rows leave the gallery open on tab 0 with entry 77 flashing, which is where the steps
    // below start.
    SGS_UserGallery* g = gallery();
    ASSERT_NE(g, nullptr);
    m_Root->Tarvo_CreateItemInfo(m_Presence->Presence_GetObjectTemplate(1, 4302), nullptr, nullptr, g);
    ASSERT_NE(Info(g), nullptr);
    m_Ui->ShowAnimInUserGallery.Event_Fire(77);
    Pump();
    EXPECT_NE(Info(g), nullptr);
    m_Ui->ShowUserGallery.Event_Fire(2);
    Pump();
    EXPECT_EQ(Info(g), nullptr);
    // The same pointer is used after the switch: changing the tab removes the information window
    // but keeps the gallery object.
    EXPECT_EQ(g->Gallery_GetObserver().GetActiveTab(), 2);

    // The event handlers' arguments: a toggle of the shown tab closes.
    m_Ui->ShowUserGalleryToggling.Event_Fire(2);
    Pump();
    EXPECT_EQ(gallery(), nullptr);
    // The counter and its handler live on this function's stack, so the connection is cut before
    // they go out of scope.
    hide.handler.Handler_DisconnectAll();
}

namespace
{
// The pages handed to OpenTarvoWebsiteInWebBrowser, with their flag.
struct PageLog : RTTI_Node
{
    // Joins page and flag into one string, so that a single comparison covers both: page
    // "users/view/bob" with flag 0 becomes "users/view/bob 0".
    void On(const EVS_RecordT<SGX_Tarvo::Text, int32_t>& record)
    {
        pages.push_back(Narrow(std::u16string_view(record.Arg<0>().StringMemory_GetText())) + " " +
                        std::to_string(record.Arg<1>()));
    }
    // Hands over the pages and leaves the list empty, so each check sees just what was opened
    // since the one before.
    std::vector<std::string> Take() { return std::exchange(pages, {}); }
    std::vector<std::string> pages;
    EVS_HandlerTemplate<PageLog> handler;
};
} // namespace

TEST_F(RootWindows, WebPageRequestsOpenTheirSitePaths)
{
    PageLog log;
    EVS_Connect(m_Ui->OpenTarvoWebsiteInWebBrowser, m_Ui, &log, log.handler, &PageLog::On);
    using Text = SGX_Tarvo::Text;
    // The category is matched as a whole word and regardless of case: "ROOM" gives the scene shop,
    // while "rooms" and the empty text fall back to the plain shop page.
    const std::pair<const char16_t*, const char*> shops[] = {
        {u"item", "market/shop?cat=furniture 0"}, {u"OUTFIT", "market/shop?cat=cloth 0"},
        {u"anim", "market/shop?cat=anim 0"},      {u"smiley", "market/shop?cat=smiley 0"},
        {u"room", "market/shop?cat=scene 0"},     {u"ROOM", "market/shop?cat=scene 0"},
        {u"rooms", "market/shop 0"},              {u"", "market/shop 0"}};
    for (const auto& [category, page] : shops)
    {
        m_Ui->ShowWebShop.Event_Fire(Text(category));
        EXPECT_EQ(log.Take(), std::vector<std::string>{page}) << Narrow(std::u16string_view(category));
    }
    m_Root->OnShopRequestReceivedImplementation(EVS_RecordT<int32_t>{});
    EXPECT_EQ(log.Take(), std::vector<std::string>{"market/shop 0"});
    m_Ui->ShowRoomInfo.Event_Fire(12);
    m_Ui->ShowRoomInfo.Event_Fire(-3);
    // The three events are collected before one Take, so their order is checked too. Here 0, 5 and
    // 7 come out as time, vid and eid, and the picture type as 2.
    m_Ui->ReportViolation.Event_Fire(SGI_InterfaceController::ABUSE_REPORT_PICTURE, 0, 5, 7);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"scenes/view/12 0", "scenes/view/-3 0",
                                                    "report/?time=0&type=2&vid=5&eid=7 0"}));

    // Link-edit pages: the first slot of the table; the NPC page only for roles 1 and 5.
    struct Row
    {
        const char16_t* templateMeta;
        const char16_t* meta;
        int32_t role;
        const char* page; // or null
        const char* warning;
    };
    // The order of the keys in the text does not count: with "web" written before "door", the door
    // page opens. A "screen" next to a "door" leaves no page at all. The pet page is found through
    // the item's own meta text, the others through the template's.
    const Row rows[] = {
        {uR"({"web":{},"door":{}})", u"", 0, "item/door/edit/31 0", nullptr},
        {uR"({"web":{}})", u"", 0, "item/web/edit/31 0", nullptr},
        {uR"({"music":{}})", u"", 0, "item/radio/edit/31 0", nullptr},
        {uR"({"video":{}})", u"", 0, "item/video/edit/31 0", nullptr},
        {uR"({"djSeat":{}})", u"", 0, "item/seat/edit/31 0", nullptr},
        {u"", uR"({"slotpet":{}})", 0, "item/pet/edit/31 0", nullptr},
        {uR"({"npc":{}})", u"", 1, "item/npc/edit/31 0", nullptr},
        {uR"({"npc":{}})", u"", 5, "item/npc/edit/31 0", nullptr},
        {uR"({"npc":{}})", u"", 2, nullptr, "illegal item type (or not set)"},
        {uR"({"door":{},"screen":{}})", u"", 0, nullptr, "illegal item type (or not set)"},
        {uR"({"label":{}})", u"", 0, nullptr, "illegal item type (or not set)"},
    };
    SGD_User* own = m_Presence->Presence_GetUser();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(std::u16string_view(row.templateMeta)) + " role " + std::to_string(row.role));
        m_Log.Clear();
        // Each row writes the role, so the 5 of one npc row cannot carry over to the next.
        own->m_Acg = row.role;
        auto item = std::make_unique<SGD_Object>();
        item->m_ObjectId = 31;
        item->Object_SetTemplateMetaText(Text(row.templateMeta));
        item->Object_SetMetaText(Text(row.meta));
        m_Ui->ShowLinkEdit.Event_Fire(item.get());
        EXPECT_EQ(log.Take(), row.page ? std::vector<std::string>{row.page} : std::vector<std::string>{});
        // A row with a warning needs that text in the log. A row without one looks for the
        // handler's name instead and must not find it, which rules out any warning logged under
        // that name.
        EXPECT_EQ(m_Log.Has(row.warning ? row.warning : "SGX_Tarvo::OnShowLinkEditImplementation"),
                  row.warning != nullptr);
    }
    m_Log.Clear();
    auto notAnItem = std::make_unique<SGP_Animation>();
    m_Ui->ShowLinkEdit.Event_Fire(notAnItem.get());
    EXPECT_TRUE(log.Take().empty());
    EXPECT_TRUE(m_Log.Has("cast failed"));

    // Another user's name is one encoded path segment of the profile page.
    const std::pair<const char16_t*, const char*> nicks[] = {
        {u"bob", "users/view/bob 0"},
        {u"", "users/view/ 0"},
        {u"a/../b?x=1#y&z", "users/view/a%2F..%2Fb%3Fx%3D1%23y%26z 0"},
        {u"J\u00f6 ~-._", "users/view/J%C3%B6%20~-._ 0"},
        {u".", nullptr},
        {u"..", nullptr},
    };
    for (const auto& [name, page] : nicks)
    {
        m_Log.Clear();
        m_Ui->ShowNickPage.Event_Fire(Text(name));
        EXPECT_EQ(log.Take(), page ? std::vector<std::string>{page} : std::vector<std::string>{})
            << Narrow(std::u16string_view(name));
        EXPECT_EQ(m_Log.Has("illegal user name"), page == nullptr);
    }
    // Every byte value, 10 KB long: the path holds only what the encoding allows.
    std::u16string hostile;
    // The values 1 to 255, repeated 40 times. A 0 is replaced by 1, because the text is passed as
    // a terminated string and would end at the first zero.
    for (int32_t i = 0; i < 10240; ++i) hostile.push_back(char16_t(i % 256 == 0 ? 1 : i % 256));
    m_Ui->ShowNickPage.Event_Fire(Text(hostile.c_str()));
    const std::vector<std::string> opened = log.Take();
    ASSERT_EQ(opened.size(), 1u);
    // Cuts off the " 0" that PageLog appends, two characters.
    const std::string path = opened[0].substr(0, opened[0].size() - 2);
    ASSERT_EQ(path.rfind("users/view/", 0), 0u);
    // Skips the 11 characters of "users/view/". In the rest a percent sign is allowed as the start
    // of an encoded byte, but a bare slash would fail.
    for (char c : path.substr(11))
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-._~%", c)) << int(c);
    log.handler.Handler_DisconnectAll();
}

TEST_F(RootWindows, TheSnapshotMenuOpensForItsTargetAndTheWebPanelGoesInAnyCase)
{
    int32_t hides = 0;
    struct HideCount : RTTI_Node
    {
        void On(const EVS_RecordT<>&) { ++*count; }
        int32_t* count = nullptr;
        EVS_HandlerTemplate<HideCount> handler;
    } hide;
    hide.count = &hides;
    EVS_Connect(m_Ui->HideWebBrowser, m_Ui, &hide, hide.handler, &HideCount::On);
    // Kept as a plain pointer, so that the root applet's reference can be cleared below and put
    // back afterwards.
    SGX_SnapShot* snapShot = m_Root->m_SnapShotApplet.Get();
    ASSERT_NE(snapShot, nullptr);
    ASSERT_NE(snapShot->SnapShot_GetMenu(), nullptr);

    m_Ui->ShowSnapshotMenu.Event_Fire(SGX_Tarvo::Text(u"user"));
    Pump();
    EXPECT_EQ(snapShot->SnapShot_GetMenu()->SnapShot_IsShown(), 1);
    EXPECT_EQ(Narrow(std::u16string_view(snapShot->SnapShot_GetMenu()->SnapShot_GetUploadTarget().StringMemory_GetText())),
              "user");
    EXPECT_EQ(hides, 1);

    // Clears the reference without deleting the applet, which gives the state of a root without a
    // snapshot applet.
    m_Root->m_SnapShotApplet.Reference_Assign(nullptr);
    m_Ui->ShowSnapshotMenu.Event_Fire(SGX_Tarvo::Text(u"user"));
    m_Ui->ShowSnapshotMenuWithImage.Event_Fire(MOS_FileName(SGX_Tarvo::Text(u"shot.png")));
    // One hide from the first request plus one from each of the two fired without an applet: the
    // web panel is hidden before or regardless of the applet check.
    EXPECT_EQ(hides, 3);
    // Restored so that the rest of the world finds the root applet as it was before the test.
    m_Root->m_SnapShotApplet.Reference_Assign(snapShot);
    hide.handler.Handler_DisconnectAll();
}
