// The context menus in the start scene of the real application window and render device, driven by
// mouse messages given to the window: the own avatar's menu of the root applet opens where the
// pointer stands, a removed entry takes no room (the entry below it moves up on the screen), a click
// on "Info" asks for the own nick page and the menu fades out and goes; a chat balloon's menu closes
// when the pointer picks an avatar; an edit field's menu copies the marked text to the clipboard.
#include "scene/start_scene_world.h"
#include "windows/chat_scene_avatar.h"
#include "windows/drawn_menu.h"

#include "applets/root/sgx_tarvo.h"
#include "application/src/application_main/sgb_factory.h"
#include "chat/sgc_chat_message.h"
#include "data/dab_value.h"
#include "port/desktop/desktop_services.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "scene/avatar/sgs_user.h"
#include "support/interface_event_log.h"
#include "support/narrow.h"
#include "support/window_layouts.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_menu.h"
#include "windows/sgs_avatar_menu.h"
#include "windows/sgs_balloon_menu.h"
#include "windows/sgs_cut_paste_menu.h"

#include <limits>

namespace
{
namespace desk = port::desktop;
using CtxCapText = MOS_StringT<24, 1>;

class ContextMenuCapability : public StartSceneTest
{
protected:
    void SetUp() override
    {
        m_Layouts = std::make_unique<WindowLayouts>();
        m_Layouts->Layout(
            "edittest", WindowLayouts::Root("EditRoot", WindowLayouts::Node(0, "Reference", "field",
                                                                            "IncludeFileName_String = "
                                                                            "\"gui\\\\kit\\\\edit.usi\"\n")));
        StartSceneTest::SetUp();
        if (HasFatalFailure()) return;
        m_Glue->Renderer_Start();
        m_Controller->SceneController_Start();
        m_Applets->AppletController_Start();
        m_Started = true;
        m_Scene = m_Controller->SceneController_FindScene(u"tarvo-0");
        ASSERT_NE(m_Scene, nullptr);
        CON_Array1D<SGX_Tarvo*> roots;
        m_Applets->AppletController_GetAppletsOfClass<SGX_Tarvo>(roots);
        ASSERT_EQ(roots.Array_GetCount(), 1);
        m_Root = roots[0];
        SGS_Menu::GetStaticOffsetOrigin() = {std::numeric_limits<int32_t>::max(),
                                             std::numeric_limits<int32_t>::max()};
        // The own user as the presence client knows it.
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        ASSERT_NE(presence, nullptr);
        presence->Presence_SetupDataTree();
        SGD_User* own = presence->Presence_GetUser();
        ASSERT_NE(own, nullptr);
        own->m_UserId = 7;
        own->m_Name = CtxCapText(u"ann");
        own->m_DisplayName = CtxCapText(u"Ann A.");
        SGI_InterfaceController* ui = SGI_InterfaceController::GetInstance();
        ASSERT_NE(ui, nullptr);
        m_UiLog.InterfaceEventLog_Watch(ui);
        // The own avatar stands on the left half of the screen, bob's on the right.
        SGB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        factory->Factory_RegisterClass<DrawnMenuAvatar>();
        m_Holder = factory->Node_Create(u"dab_node", u"avatardata", 0);
        m_Ann = Avatar(7, u"ann", 0.0f, 200.0f);
        m_Bob = Avatar(9, u"bob", 200.0f, 400.0f);
        ASSERT_NE(m_Ann, nullptr);
        ASSERT_NE(m_Bob, nullptr);
        Beats(3);
    }
    void TearDown() override
    {
        if (m_Started) m_Applets->AppletController_End();
        if (m_Holder) m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&m_Holder, 0, 1);
        StartSceneTest::TearDown();
        m_Layouts.reset();
    }
    int ScreenWidth() const override { return 400; }
    int ScreenHeight() const override { return 300; }

    DrawnMenuAvatar* Avatar(int32_t userId, const char16_t* name, float left, float right)
    {
        auto* avatar = static_cast<DrawnMenuAvatar*>(MakeSceneAvatar(
            m_Graph.SceneGraph_GetFactory(), m_Holder, m_Scene, userId, name, u"TST_DrawnMenuAvatar"));
        if (!avatar) return nullptr;
        avatar->m_Left = left;
        avatar->m_Right = right;
        m_Scene->Scene_SetRendered(avatar, 1);
        avatar->Member_SetFlags(avatar->Member_GetFlags() | 0x3F); // hit, touch, hover, pick, select, drag
        return avatar;
    }

    void Beats(int count)
    {
        for (int i = 0; i < count; ++i) m_HeartBeat.HeartBeat_Tick(float(++m_Beat) / 30.0f);
    }
    void Send(desk::SystemEvent::Kind kind, int x, int y, int button = 1)
    {
        ASSERT_TRUE(PostWindowEvent(kind, x, y, 0, 0, {}, button));
        Beats(1);
    }
    void Click(MAT_Vector2 at, int button = 1)
    {
        const int x = int(at.x), y = int(at.y);
        Send(desk::SystemEvent::PointerMove, x, y);
        Send(desk::SystemEvent::ButtonDown, x, y, button);
        Send(desk::SystemEvent::ButtonUp, x, y, button);
    }
    // The frame's collection of deleted nodes.
    void Collect() { m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect(); }
    PIG_Bitmap32 Shot()
    {
        PIG_Bitmap32 shot;
        EXPECT_EQ(
            DRE_Device::GetStaticDevice()->Device_CaptureBitmap(MOS_FileName(), {0, 0}, {0, 0}, 0, 0, &shot),
            1);
        return shot;
    }
    bool Alive(const char16_t* className) { return m_Scene->Scene_FindMember(className, u"0") != nullptr; }
    SGS_AvatarMenu* OwnAvatarMenu(int32_t mode)
    {
        SGS_Menu* menu = m_Root->Tarvo_CreateContextMenu(0);
        EXPECT_TRUE(RTTI_IsKindOf(menu, SGS_AvatarMenu::GetStaticClass()));
        if (!RTTI_IsKindOf(menu, SGS_AvatarMenu::GetStaticClass())) return nullptr;
        auto* avatarMenu = static_cast<SGS_AvatarMenu*>(menu);
        avatarMenu->AvatarMenu_Start(mode);
        return avatarMenu;
    }

    std::unique_ptr<WindowLayouts> m_Layouts;
    InterfaceEventLog m_UiLog;
    bool m_Started = false;
    SGS_Scene* m_Scene = nullptr;
    SGX_Tarvo* m_Root = nullptr;
    DAB_Node* m_Holder = nullptr;
    DrawnMenuAvatar* m_Ann = nullptr;
    DrawnMenuAvatar* m_Bob = nullptr;
    uint32_t m_Beat = 0;
};
} // namespace

TEST_F(ContextMenuCapability, TheOwnAvatarsMenuOpensAtThePointerLosesItsFileEntryAndAsksForTheNickPage)
{
    // The menu with every entry (mode 7), to learn its rows and their pixels.
    Send(desk::SystemEvent::PointerMove, 60, 40);
    SGS_AvatarMenu* full = OwnAvatarMenu(7);
    ASSERT_NE(full, nullptr);
    Beats(10);
    const MAT_Vector2 rows[] = {MenuRowCentre(full->ContextMenu_FindItem(u"StopAnim")),
                                MenuRowCentre(full->ContextMenu_FindItem(u"SendFile")),
                                MenuRowCentre(full->ContextMenu_FindItem(u"SendFileAll"))};
    const int x0 = int(rows[0].x) - 20, x1 = int(rows[0].x) + 20;
    const PIG_Bitmap32 before = Shot();
    m_Scene->UserInputFocusLost.Event_Fire();
    Beats(10);
    Collect();
    ASSERT_FALSE(Alive(u"SGS_AvatarMenu"));
    const PIG_Bitmap32 plain = Shot();

    // Mode 2: "SendFile" takes no room, and "SendFileAll" stands where it stood.
    Send(desk::SystemEvent::PointerMove, 60, 40);
    SGS_AvatarMenu* menu = OwnAvatarMenu(2);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MenuPlaced(menu).x, 60);
    EXPECT_EQ(MenuPlaced(menu).y, 40);
    Beats(10);
    const PIG_Bitmap32 after = Shot();
    EXPECT_EQ(MenuRowCentre(menu->ContextMenu_FindItem(u"SendFileAll")).y, rows[1].y);
    EXPECT_EQ(ScreenStrip(after, x0, x1, int(rows[0].y)), ScreenStrip(before, x0, x1, int(rows[0].y)));
    EXPECT_EQ(ScreenStrip(after, x0, x1, int(rows[1].y)), ScreenStrip(before, x0, x1, int(rows[2].y)));
    EXPECT_NE(ScreenStrip(after, x0, x1, int(rows[1].y)), ScreenStrip(before, x0, x1, int(rows[1].y)));
    // Where the last entry stood the scene shows through.
    const int below = int(rows[2].y) + 8;
    EXPECT_NE(Rgb(before, int(rows[2].x), below), Rgb(plain, int(rows[2].x), below));
    EXPECT_EQ(Rgb(after, int(rows[2].x), below), Rgb(plain, int(rows[2].x), below));

    // A click on "Info": the own nick page, and the menu fades out and goes.
    m_UiLog.InterfaceEventLog_Take();
    Click(MenuRowCentre(menu->ContextMenu_FindItem(u"Info")));
    EXPECT_EQ(m_UiLog.InterfaceEventLog_Take(), std::vector<std::string>{"ShowNickPage ann"});
    EXPECT_EQ(menu->Member_GetShowHide()->ShowHide_GetActive().kind, 1);
    Beats(10);
    Collect();
    EXPECT_FALSE(Alive(u"SGS_AvatarMenu"));
    EXPECT_EQ(m_Root->Tarvo_GetCurrentContextMenu(), nullptr);
}

TEST_F(ContextMenuCapability, ABalloonMenuClosesWhenThePointerPicksAnAvatar)
{
    auto* message = static_cast<SGC_ChatMessage*>(
        m_Graph.SceneGraph_GetFactory()->Node_Create(u"SGC_ChatMessage", u"line", 0));
    m_Holder->Node_ChildAttach(message);
    message->ChatMessage_Init(501, {9, CtxCapText(u"bob"), CtxCapText(u"Bobby")}, 0, 31,
                              SGC_ChatMessage::MT_TEXT_ROOM, CtxCapText(u"hello there"), 1700000000, 0, 0, 0);
    message->m_BalloonLayout = 0; // the balloon showed text
    Send(desk::SystemEvent::PointerMove, 300, 60);
    SGS_Menu* opened = m_Root->Tarvo_CreateContextMenu(4);
    ASSERT_TRUE(RTTI_IsKindOf(opened, SGS_BalloonMenu::GetStaticClass()));
    auto* menu = static_cast<SGS_BalloonMenu*>(opened);
    menu->BalloonMenu_Start(message);
    Beats(10);
    EXPECT_EQ(menu->Member_GetShowHide()->ShowHide_GetActive().kind, 0);

    // A press on the own avatar, away from the menu.
    Click(MAT_Vector2{20.0f, 280.0f});
    EXPECT_EQ(menu->Member_GetShowHide()->ShowHide_GetActive().kind, 1);
    Beats(10);
    Collect();
    EXPECT_FALSE(Alive(u"SGS_BalloonMenu"));
}

TEST_F(ContextMenuCapability, AnEditFieldsMenuCopiesTheMarkedText)
{
    auto* window = static_cast<SGS_Menu*>(
        m_Scene->Scene_CreateMember(u"SGS_Menu", u"edits", m_Scene->Scene_GetMemberNode()));
    ASSERT_NE(window, nullptr);
    auto* usi =
        static_cast<DAB_String*>(m_Graph.SceneGraph_GetFactory()->Node_Create(u"dab_string", u"usi", 0));
    usi->Value_SetCount(1);
    usi->String_SetValue(u"gui/edittest.usi", 0);
    window->Node_ChildAttach(usi);
    window->Menu_Start(PIG_Point{220, 220}, 0, 0, 0);
    ASSERT_NE(window->Menu_GetWindow(), nullptr);
    window->Menu_Show(1, 1, 0.0f);
    auto* edit = USI_Node_Edit::DynamicCast(window->Menu_GetWindow()->FindNodeByName(u"edit"));
    ASSERT_NE(edit, nullptr);
    Beats(10);
    MAT_CoordinateSystem world;
    edit->GetWorldTransform(world);
    const MAT_Vector3 at = world.CoordinateSystem_Transform(MAT_Vector3{8.0f, 8.0f, 0.0f});
    const MAT_Vector2 field{at.x, at.y};

    // The user clicks into the field and marks "hello" of its text.
    Click(field);
    ASSERT_EQ(edit->IsEditing, 1);
    edit->SetText(MOS_StringTemp(u"hello world"), 1);
    edit->SetSelection(0, 5);
    port::desktop::SetClipboardText(u"clip");

    // A right click on it asks for its edit menu, whose "Copy" puts the marked text on the clipboard.
    Click(field, 3);
    Beats(10);
    auto* menu = static_cast<SGS_CutPasteMenu*>(window->Menu_GetCutPasteMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->CutPasteMenu_GetEdit(), edit);
    Beats(10);
    Click(MenuRowCentre(menu->ContextMenu_FindItem(u"Copy")));
    CtxCapText clipboard;
    OS_GetInstance()->OS_GetClipboardText(clipboard);
    EXPECT_EQ(Narrow(clipboard), "hello");
    EXPECT_EQ(Narrow(edit->Text), "hello world");
    DAB_Node* node = window;
    m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&node, 0, 1);
}
