// The main menu's world: the media windows' world (presence data of the own user 7 "ann", the
// interface controller, the asset controller on a loopback host, an 800 x 600 canvas) with the
// tutorial hub, the configuration root the strip keeps its pins in, and the application's hooks
// for the autostart entry, the channel volumes and the language recorded. The main menu is made
// from the program's scene template and started on the packed layout.
#pragma once

#include "windows/media_window_world.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/root/sgx_preview.h"
#include "applets/root/sgx_user.h"
#include "applets/sgx_presence_chat.h"
#include "asset/sga_asset_controller.h"
#include "data/dab_value.h"
#include "presence/sgp_room_list.h"
#include "support/log_capture.h"
#include "support/ui_roles_stand_ins.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_state_animator.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_tooltip.h"
#include "ui/usi_node_window.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/notifications/sgs_room_popups.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/sgs_message_box.h"

#include <memory>
#include <string>
#include <vector>

using TarvoText = SGS_Tarvo::Text;

// The menu's seven events in the order they fire.
class TarvoEvents : public RTTI_Node
{
public:
    // Gives each of the seven events its own slot in m_Handlers and its own method, so the trace
    // can tell them apart. StartMenu calls this after Tarvo_Start, so events fired during the
    // start itself are not in the lines.
    void Watch(SGS_Tarvo* menu)
    {
        EVS_Connect(menu->SceneEditButtonClicked, menu, this, m_Handlers[0], &TarvoEvents::OnEdit);
        EVS_Connect(menu->TarvoMenuUserTabClicked, menu, this, m_Handlers[1], &TarvoEvents::OnUserTab);
        EVS_Connect(menu->TarvoMenuSceneTabClicked, menu, this, m_Handlers[2], &TarvoEvents::OnSceneTab);
        EVS_Connect(menu->TarvoMenuSceneTabClosed, menu, this, m_Handlers[3], &TarvoEvents::OnSceneTabClosed);
        EVS_Connect(menu->TarvoMenuChatTabClicked, menu, this, m_Handlers[4], &TarvoEvents::OnChatTab);
        EVS_Connect(menu->TarvoMenuChatTabClosed, menu, this, m_Handlers[5], &TarvoEvents::OnChatTabClosed);
        EVS_Connect(menu->TarvoCameraNavigationMenuOnOff, menu, this, m_Handlers[6], &TarvoEvents::OnCamera);
    }
    void OnEdit(const EVS_RecordT<int32_t>& r) { Add("edit", r.Arg<0>()); }
    // This event carries no argument, so its line is the bare word without a number.
    void OnUserTab(const EVS_RecordT<>&) { m_Lines.push_back("user"); }
    void OnSceneTab(const EVS_RecordT<int32_t>& r) { Add("room", r.Arg<0>()); }
    void OnSceneTabClosed(const EVS_RecordT<int32_t>& r) { Add("room closed", r.Arg<0>()); }
    void OnChatTab(const EVS_RecordT<int32_t>& r) { Add("chat", r.Arg<0>()); }
    void OnChatTabClosed(const EVS_RecordT<int32_t>& r) { Add("chat closed", r.Arg<0>()); }
    void OnCamera(const EVS_RecordT<int32_t>& r) { Add("camera", r.Arg<0>()); }
    // Turns an event into one comparable string: a click on the tab of room 12 becomes "room 12",
    // its closing "room closed 12".
    void Add(const char* what, int32_t value)
    {
        m_Lines.push_back(std::string(what) + " " + std::to_string(value));
    }
    // The swap hands the lines out and leaves m_Lines empty, so each call returns only what was
    // traced since the previous one, in firing order.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(m_Lines);
        return out;
    }
    std::vector<std::string> m_Lines;
    // One slot per connection made in Watch; a further event needs a larger array as well as
    // another index there.
    EVS_HandlerTemplate<TarvoEvents> m_Handlers[7];
};

// The main menu's log lines, read before any other test makes the class read its switch unset.
class TarvoLogSwitches : public ::testing::Environment
{
public:
    // Runs during static initialisation, because the global below creates the object, so the
    // switch is registered before any test is set up.
    TarvoLogSwitches() { TestLogSwitches::Add({"-SGS_Tarvo"}, "i,w,e"); }
    void SetUp() override
    {
        // The order matters: the registered switches are installed before the class reads its own.
        TestLogSwitches::Install();
        SGS_Tarvo::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// Being inline, the variable exists once however many test files include this header, so the
// environment is registered once. GoogleTest takes ownership of the object and deletes it.
inline ::testing::Environment* const g_TarvoLogSwitches =
    ::testing::AddGlobalTestEnvironment(new TarvoLogSwitches);

// A test calls StartMenu, acts on the nodes it looks up by name, and compares the strings recorded
// in m_Events and m_Calls. The lookups return a marker value instead of failing when a node is
// missing.
class TarvoWorld : public MediaWindowWorld
{
protected:
    TarvoWorld() : MediaWindowWorld(true) {}

    void SetUp() override
    {
        MediaWindowWorld::SetUp();
        // A fatal assertion in the base only leaves the base's own SetUp, so without this check
        // the code below would go on with a half-built world.
        if (HasFatalFailure()) return;
        m_Switches.m_Values["-SGS_Tarvo"] = "i,w,e";
        SGS_Tarvo::GetStaticClass()->Class_ReadLogSwitch();
        m_Tutorial = std::make_unique<SGS_TutorialAppState>();
        if (!Root()->Node_GetChild(u"config", 0))
            Root()->Node_ChildAttach(Factory()->Node_Create(u"dab_node", u"config", 0));
        Factory()->Factory_SetConfigLocation(Root(), u"config");
        // These two values are static and outlive a menu, so an earlier test's values would carry
        // over. RestartMenu does not reset them: the second menu sees what the first one left.
        SGS_Tarvo::GetStaticLastRoomId() = -1;
        SGS_Tarvo::GetStaticLastCountdownValue() = INT64_MAX;
        // The hooks capture this world, which is why TearDown has to clear them before the fixture
        // is destroyed.
        TST_GetUserSettings().isAutostartSet = [this] { return m_Autostart; };
        TST_GetUserSettings().setAutostart = [this](int32_t on)
        {
            // The call is recorded before its outcome is decided, so a refused one is traced too.
            // With m_AutostartWorks at 0 the hook returns 0 and isAutostartSet keeps reporting the
            // old value.
            m_Calls.push_back("autostart " + std::to_string(on));
            if (!m_AutostartWorks) return 0;
            m_Autostart = on;
            return 1;
        };
        TST_GetSoundSystem().setSoundVolume = [this](int32_t channel, float volume)
        {
            // Records whole percent; adding 0.5 before the cast rounds instead of truncating.
            // Channel 2 at 0.756 gives 75.6 + 0.5 = 76.1, recorded as "volume 2 76".
            m_Calls.push_back("volume " + std::to_string(channel) + " " +
                              std::to_string(int(volume * 100.0f + 0.5f)));
        };
        TST_GetUiHost().languageIndex = [this] { return m_Language; };
        TST_GetUiWeb().requestXPProgress = [this] { m_Calls.push_back("xp request"); };
        SGD_User* own = m_Presence->Presence_GetUser();
        own->m_PresenceState = 1;
        own->m_Acg = 1;
    }
    void TearDown() override
    {
        // The scene can be missing when SetUp stopped early.
        if (m_Scene)
        {
            m_Scene->Scene_DeleteMembersOfClass<SGS_Tarvo>();
            m_Scene->Scene_DeleteMembersOfClass<SGS_MessageBox>();
        }
        m_Menu = nullptr;
        for (DAB_Node*& applet : m_Applets)
            if (applet)
            {
                m_Holder->Node_ChildDetach(applet);
                Factory()->Factory_DeleteNode(&applet, 0, 1);
            }
        m_Applets.clear();
        // This frame runs while the hooks are still set, so calls made during it still reach them.
        Frame();
        TST_GetUserSettings().isAutostartSet = nullptr;
        TST_GetUserSettings().setAutostart = nullptr;
        TST_GetSoundSystem().setSoundVolume = nullptr;
        TST_GetUiHost().languageIndex = nullptr;
        TST_GetUiWeb().requestXPProgress = nullptr;
        m_Tutorial.reset();
        // The factory's reference to the configuration node is cleared before the node itself is
        // deleted.
        Factory()->m_ConfigLocation.PathReference_Clear();
        if (DAB_Node* config = Root()->Node_GetChild(u"config", 0))
            Factory()->Factory_DeleteNode(&config, 0, 1);
        MediaWindowWorld::TearDown();
    }

    // The main menu made from its template and started; its events are traced.
    SGS_Tarvo* StartMenu()
    {
        m_Menu = m_Scene->CreateMember<SGS_Tarvo>(u"tarvomenu", nullptr, 0);
        // EXPECT is used because ASSERT does not compile in a function that returns a value; the
        // explicit return does its job, and callers have to be ready for nullptr.
        EXPECT_NE(m_Menu, nullptr);
        if (!m_Menu) return nullptr;
        m_Menu->Tarvo_Start();
        m_Events.Watch(m_Menu);
        EXPECT_NE(m_Menu->Menu_GetWindow(), nullptr);
        return m_Menu;
    }
    // A menu of a new instance, the old one deleted first.
    SGS_Tarvo* RestartMenu()
    {
        m_Scene->Scene_DeleteMembersOfClass<SGS_Tarvo>();
        // The pointer is cleared before the frame runs, so the lookups find no menu instead of a
        // deleted one. Events traced from the old menu stay in m_Events until taken.
        m_Menu = nullptr;
        Frame();
        return StartMenu();
    }

    // An applet of the class, made by the factory and held by the world.
    template <class T> T* MakeApplet(const char16_t* name)
    {
        DAB_Node* node = Factory()->Node_Create(T::GetStaticClass()->Class_GetLowerName(), name, 0);
        EXPECT_TRUE(RTTI_IsKindOf(node, T::GetStaticClass()));
        // The factory picks the class by name at run time, so the static_cast below rests on this
        // check.
        if (!RTTI_IsKindOf(node, T::GetStaticClass())) return nullptr;
        m_Holder->Node_ChildAttach(node);
        m_Applets.push_back(node);
        return static_cast<T*>(node);
    }

    // ---- the window ----
    USI_Node* Find(const char16_t* name)
    {
        // Gives nullptr alike for no menu, no window and an unknown name.
        USI_Node_Window* window = m_Menu ? m_Menu->Menu_GetWindow() : nullptr;
        return window ? window->FindNodeByName(name) : nullptr;
    }
    int32_t Switch(const char16_t* name)
    {
        auto* node = USI_Node_Switch::DynamicCast(Find(name));
        // A missing switch reads as -100, not the -1 the other lookups use.
        return node ? node->ActiveChild : -100;
    }
    USI_Node_Button* Button(const char16_t* name) { return USI_Node_Button::DynamicCast(Find(name)); }
    USI_Node_MenuItem* Item(const char16_t* name) { return USI_Node_MenuItem::DynamicCast(Find(name)); }
    int32_t Enabled(const char16_t* name)
    {
        auto* control = dynamic_cast<USI_Node_Control*>(Find(name));
        return control ? control->IsEnabled() : -1;
    }
    // The -1 for a missing item keeps a mistyped name from passing as unchecked.
    int32_t Checked(const char16_t* name) { return Item(name) ? Item(name)->IsChecked() : -1; }
    int32_t Selected(const char16_t* name)
    {
        USI_Node_Button* button = Button(name);
        return button ? button->selected : -1;
    }
    // Whether the named window is shown (its state, not its fade).
    int32_t Shown(const char16_t* name)
    {
        auto* window = USI_Node_Window::DynamicCast(Find(name));
        if (!window) return -1;
        const int32_t state = window->state;
        // A window still on its way in counts as shown, so a test need not wait for the animation
        // to end.
        return state == USI_Node_Window::STATE_SHOWN || state == USI_Node_Window::STATE_SHOWING ? 1 : 0;
    }
    int32_t Option(const char16_t* name) { return m_Options->Options_GetS32(MOS_StringTemp(name), -1); }
    void SetOption(const char16_t* name, int32_t value)
    {
        DAB_Node* node = m_Options->Node_GetChild(MOS_StringTemp(name), 0);
        // The option must already exist as a DAB_S32. A failure here leaves only this helper; the
        // calling test goes on unless it checks for it.
        ASSERT_TRUE(RTTI_IsKindOf(node, DAB_S32::GetStaticClass())) << Narrow(name);
        static_cast<DAB_S32*>(node)->S32_SetValue(value, 0);
    }
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> out;
        out.swap(m_Calls);
        return out;
    }
    // The room popups' anchor ("x,y") and whether they are shown (-1 without them).
    std::string PopupAnchor()
    {
        // "none" covers both a missing menu and a menu without popups.
        SGS_RoomPopups* popups = m_Menu ? m_Menu->Tarvo_GetRoomPopups() : nullptr;
        if (!popups) return "none";
        const PIG_Point& anchor = popups->RoomPopups_GetAnchor();
        return std::to_string(anchor.x) + "," + std::to_string(anchor.y);
    }
    int32_t PopupsVisible()
    {
        SGS_RoomPopups* popups = m_Menu ? m_Menu->Tarvo_GetRoomPopups() : nullptr;
        return popups ? popups->RoomPopups_IsVisible() : -1;
    }
    std::vector<std::string> History() const
    {
        std::vector<std::string> out;
        // Uses m_Menu unchecked, unlike the lookups above, so it needs a menu that has been
        // started.
        for (const TarvoText& name : m_Menu->Tarvo_GetTabHistory()) out.push_back(Narrow(name));
        return out;
    }

    // Not owned: the scene creates and deletes the menu.
    SGS_Tarvo* m_Menu = nullptr;
    TarvoEvents m_Events;
    // Made before any menu and released in TearDown after the menu is gone.
    std::unique_ptr<SGS_TutorialAppState> m_Tutorial;
    std::vector<DAB_Node*> m_Applets;
    std::vector<std::string> m_Calls;
    int32_t m_Autostart = 0;
    // Set to 0 to make the autostart hook refuse the change.
    int32_t m_AutostartWorks = 1;
    int32_t m_Language = 0;
};
