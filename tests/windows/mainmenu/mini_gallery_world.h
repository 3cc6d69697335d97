// The quick-pick strip's world: the media windows' world (presence data of the own user 7, the
// interface controller, the asset controller on a loopback host), a test window that loads the
// strip's layout from the packed content and hands "MiniGalleryWindow" to a strip made from the
// program's scene template, the own avatar of template 10, an applet whose animation interface
// answers what the test sets, and helpers that fill the presence data through its setters.
#pragma once

#include "windows/media_window_world.h"

#include "data/dab_value.h"
#include "presence/sgd_avatar.h"
#include "presence/sgd_object.h"
#include "presence/sgd_shop.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_room_list.h"
#include "support/log_capture.h"
#include "ui/observers/sgi_animation_interface.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_window.h"
#include "windows/mainmenu/sgs_mini_gallery.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <memory>
#include <string>
#include <vector>

using StripText = SGS_MiniGallery::Text;

// The main menu's stand-in: a scene window on the strip's layout.
class StripTestMenu : public SGS_Menu
{
    // SetUp registers this class with the factory before it asks the scene to create a member of
    // it.
    RTTI_DECLARE_CLASS_INLINE(StripTestMenu, "TST_StripTestMenu", SGS_Menu)

public:
    // StripWindow looks for "MiniGalleryWindow" in this menu's window, so the layout named here
    // has to contain a window of that name.
    Text Menu_GetLayoutFile() override { return Text(u"gui/minigallery.usi"); }
};

// Answers the animation status and check the test sets and records starts and stops.
class StripAnimations : public SGI_AnimationInterface
{
public:
    // The animation id is ignored: the one status set by the test answers for every animation.
    int32_t AnimationInterface_GetAnimationStatus(int32_t) override { return m_Status; }
    // The answer has two parts, the return value and the playing argument. Both come from fields,
    // so a test sets m_Check and m_Playing before the strip asks.
    int32_t AnimationInterface_CheckAnimation(int32_t, int32_t& playing) override
    {
        playing = m_Playing;
        return m_Check;
    }
    // Records the id and drops the other arguments, so animation 12 gives "start 12". Starting
    // does not touch m_Status or m_Playing; a test that needs the animation to count as running
    // afterwards sets them itself.
    void AnimationInterface_StartAnimation(int32_t animationId, const Text&, int32_t, int32_t,
                                           const Text&) override
    {
        m_Calls.push_back("start " + std::to_string(animationId));
    }
    void AnimationInterface_StopAnimation(int32_t animationId) override
    {
        m_Calls.push_back("stop " + std::to_string(animationId));
    }
    int32_t m_Status = 0;
    int32_t m_Check = 0;
    int32_t m_Playing = 0;
    // Starts and stops share one list, which keeps their relative order. Nothing here empties it,
    // so a later check in the same test sees the earlier calls too unless the test clears it.
    std::vector<std::string> m_Calls;
};

// Both a tree node, so that it can hang under m_Holder, and an animation source, so that the
// interface controller can take it as the current applet.
class StripApplet : public DAB_Node, public SGI_AnimationSource
{
public:
    // Hands out the address of a member, so the interface lives exactly as long as the applet.
    // TearDown therefore takes the applet away from the controller before deleting it.
    RTTI_Node* Applet_GetAnimationInterface() override { return &m_Animations; }
    StripAnimations m_Animations;
};

// The events the strip raises, its own and the interface controller's, in their order.
class StripEvents : public RTTI_Node
{
public:
    // Connects one handler to each event, the first three to the strip and the next four to the
    // interface controller. StartStrip calls this for every strip it makes, so after RestartStrip
    // the same handlers are connected again, now with the new strip as source.
    void Watch(SGS_MiniGallery* strip, SGI_InterfaceController* ui)
    {
        EVS_Connect(strip->PairAnimSelected, strip, this, m_Handlers[0], &StripEvents::OnPair);
        EVS_Connect(strip->SmileySelected, strip, this, m_Handlers[1], &StripEvents::OnSmiley);
        EVS_Connect(strip->TypeChanged, strip, this, m_Handlers[2], &StripEvents::OnType);
        EVS_Connect(ui->ShowObjectInfo, ui, this, m_Handlers[3], &StripEvents::OnInfo);
        EVS_Connect(ui->SceneRequestReceived, ui, this, m_Handlers[4], &StripEvents::OnScene);
        EVS_Connect(ui->PreviewAvatarSetOutfit, ui, this, m_Handlers[5], &StripEvents::OnPreview);
        EVS_Connect(ui->SelectSmileyPack, ui, this, m_Handlers[6], &StripEvents::OnSelectPack);
        // The tutorial state is optional here: without an instance handler 7 is left alone and no
        // "tutorial" lines appear. The fixture creates it in SetUp, ahead of any strip.
        if (SGS_TutorialAppState* tutorial = SGS_TutorialAppState::GetInstance())
            EVS_Connect(tutorial->MenuMiniGalleryItemSelected, tutorial, this, m_Handlers[7],
                        &StripEvents::OnTutorial);
    }
    void OnPair(const EVS_RecordT<int32_t>& r) { Add("pair " + std::to_string(r.Arg<0>())); }
    void OnSmiley(const EVS_RecordT<StripText>& r) { Add("smiley " + Narrow(r.Arg<0>())); }
    void OnType(const EVS_RecordT<SGS_MiniGallery::MINI_GALLERY_TYPE>& r)
    {
        Add("type " + std::to_string(r.Arg<0>()));
    }
    void OnInfo(const EVS_RecordT<DAB_Node*, SGD_ChatSceneController*, SGS_Menu*>& r)
    {
        // An event without a node is recorded as "info none" instead of reading a name through a
        // null pointer.
        Add("info " + (r.Arg<0>() ? Narrow(r.Arg<0>()->Node_GetName()) : std::string("none")));
    }
    void OnScene(const EVS_RecordT<StripText, int32_t, MAT_Vector2*>& r)
    {
        std::string line = "scene " + Narrow(r.Arg<0>()) + " " + std::to_string(r.Arg<1>());
        // The position is an optional pointer. The casts cut off the fraction, so scene "lobby"
        // with number 5 at (12.7, 40.2) becomes "scene lobby 5 at 12,40"; with a null pointer the
        // line ends after the 5.
        if (const MAT_Vector2* at = r.Arg<2>())
            line += " at " + std::to_string(int(at->x)) + "," + std::to_string(int(at->y));
        Add(line);
    }
    void OnPreview(const EVS_RecordT<int32_t>& r) { Add("preview " + std::to_string(r.Arg<0>())); }
    void OnSelectPack(const EVS_RecordT<int32_t>& r) { Add("pack " + std::to_string(r.Arg<0>())); }
    void OnTutorial(const EVS_RecordT<int32_t>& r) { Add("tutorial " + std::to_string(r.Arg<0>())); }
    void Add(const std::string& line) { m_Lines.push_back(line); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        // Swapping empties the record as it is returned, so each call gives just the events since
        // the one before. Tests call it once and drop the result to forget the events of their
        // preparation.
        out.swap(m_Lines);
        return out;
    }
    std::vector<std::string> m_Lines;
    // The indices are those used in Watch; a further event needs a larger array as well as its own
    // index.
    EVS_HandlerTemplate<StripEvents> m_Handlers[8];
};

// The strip's log lines, read before any test makes the class read its switch unset (the switch is
// read once per program).
class MiniGalleryLogSwitches : public ::testing::Environment
{
public:
    // Runs while the program's globals are initialised, so the switch is already added when SetUp
    // installs the switches.
    MiniGalleryLogSwitches() { TestLogSwitches::Add({"-SGS_MiniGallery"}, "i,w,e"); }
    // GoogleTest runs the environments' SetUp before the first test, which is what puts this read
    // ahead of any the tests cause.
    void SetUp() override
    {
        TestLogSwitches::Install();
        SGS_MiniGallery::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// Being inline, the variable exists once however many test sources include this header, so the
// environment is registered once. GoogleTest takes ownership of the object; it must not be deleted
// here.
inline ::testing::Environment* const g_MiniGalleryLogSwitches =
    ::testing::AddGlobalTestEnvironment(new MiniGalleryLogSwitches);

// Fixture that builds the world in SetUp but leaves the strip to the test, which can fill in
// presence data first and then call StartStrip. The slot and input helpers go through m_Strip
// without a check, so they need a started strip.
class MiniGalleryWorld : public MediaWindowWorld
{
protected:
    MiniGalleryWorld() : MediaWindowWorld(true) {}

    void SetUp() override
    {
        MediaWindowWorld::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the code below would go on with a half-built world.
        if (HasFatalFailure()) return;
        m_Switches.m_Values["-SGS_MiniGallery"] = "i,w,e";
        SGS_MiniGallery::GetStaticClass()->Class_ReadLogSwitch();
        m_Tutorial = std::make_unique<SGS_TutorialAppState>();
        // The configuration root that the data tree mirrors its configuration nodes into.
        if (!Root()->Node_GetChild(u"config", 0))
            Root()->Node_ChildAttach(Factory()->Node_Create(u"dab_node", u"config", 0));
        // Names the "config" child of the root as the configuration's place, so the node is made
        // first if it is absent.
        Factory()->Factory_SetConfigLocation(Root(), u"config");
        Factory()->Factory_RegisterClass<StripTestMenu>();
        m_Menu = m_Scene->CreateMember<StripTestMenu>(u"strip", nullptr, 0);
        ASSERT_NE(m_Menu, nullptr);
        m_Menu->Menu_Start({0, 0}, 0, 0, 0);
        m_Menu->Menu_Show(0, 0, 0.0f);
        // Stops here if the layout gave no strip window, because WindowSwitch, Box and
        // ReleaseButton use the result of StripWindow unchecked.
        ASSERT_NE(StripWindow(), nullptr);
        // The own avatar wears template 10.
        SGD_User* own = m_Presence->Presence_GetUser();
        // The id 70 ties three things together: this field, the avatar node's name "70" and the
        // avatar's own m_AvatarId. Change them together.
        own->m_AvatarId = 70;
        own->m_PresenceState = 1;
        auto* avatar = static_cast<SGD_Avatar*>(Factory()->Node_Create(u"sgd_avatar", u"70", 0));
        ASSERT_NE(avatar, nullptr);
        avatar->m_AvatarId = 70;
        avatar->m_TemplateId = 10;
        m_Presence->Presence_GetAvatarList()->Node_ChildAttach(avatar);
        m_Applet = new StripApplet();
        m_Applet->Node_SetName(u"stripapplet");
        m_Holder->Node_ChildAttach(m_Applet);
        m_Ui->InterfaceController_SetCurrentApplet(m_Applet);
    }
    void TearDown() override
    {
        // The strip goes first, while its window, the applet and the tutorial state still exist.
        // The null checks here and below cover a SetUp that stopped early.
        if (m_Strip) m_Scene->Scene_DeleteMembersOfClass<SGS_MiniGallery>();
        m_Strip = nullptr;
        if (m_Ui) m_Ui->InterfaceController_SetCurrentApplet(nullptr);
        if (m_Applet)
        {
            // Detached before the delete, so that the holder keeps no child pointer to a freed
            // node.
            m_Holder->Node_ChildDetach(m_Applet);
            delete m_Applet;
            m_Applet = nullptr;
        }
        m_Tutorial.reset();
        // The factory's reference to the configuration node is cleared before that node is
        // deleted.
        Factory()->m_ConfigLocation.PathReference_Clear();
        if (DAB_Node* config = Root()->Node_GetChild(u"config", 0))
            Factory()->Factory_DeleteNode(&config, 0, 1);
        MediaWindowWorld::TearDown();
    }

    USI_Node_Window* StripWindow()
    {
        USI_Node_Window* root = m_Menu->Menu_GetWindow();
        if (!root) return nullptr;
        // The strip's window may be the layout's root itself, so the root's name is compared
        // before its descendants are searched.
        if (MOS_StringTemp(root->m_Name.Get()).StringTemp_IsEqual(MOS_StringTemp(u"MiniGalleryWindow")))
            return root;
        return USI_Node_Window::DynamicCast(root->FindNodeByName(u"MiniGalleryWindow"));
    }

    // The strip of the user signed in, started on the window.
    SGS_MiniGallery* StartStrip()
    {
        m_Strip = m_Scene->CreateMember<SGS_MiniGallery>(u"0", nullptr, 0);
        // EXPECT with an explicit return, because GoogleTest's ASSERT macros work only in
        // functions that return void.
        EXPECT_NE(m_Strip, nullptr);
        if (!m_Strip) return nullptr;
        // Connected before the start, so events raised while the strip starts are recorded as
        // well.
        m_Events.Watch(m_Strip, m_Ui);
        m_Strip->MiniGallery_Start(StripWindow());
        return m_Strip;
    }
    // The strip made again from its template after the configuration was written to its file and
    // read back: its pins and its type come back from there.
    SGS_MiniGallery* RestartStrip()
    {
        m_Scene->Scene_DeleteMembersOfClass<SGS_MiniGallery>();
        m_Strip = nullptr;
        Frame();
        const std::string file = (m_Saves / "dab-config.des").string();
        DAB_Node* config = Root()->Node_GetChild(u"config", 0);
        EXPECT_EQ(DataBase()->DataBase_SaveNode(config, MOS_StringTemp(W(file)), u"", 0), 1);
        // The tree's copy is deleted between saving and loading, so whatever the new strip finds
        // under "config" has come from the file.
        Factory()->Factory_DeleteNode(&config, 0, 1);
        EXPECT_EQ(DataBase()->DataBase_Load(MOS_StringTemp(W(file)), 1, Root(), 0), 1);
        EXPECT_NE(Root()->Node_GetChild(u"config", 0), nullptr);
        return StartStrip();
    }

    // ---- presence data ----
    void AddObject(int32_t id, int32_t templateId, const char16_t* kind, const char16_t* asset,
                   const char16_t* name, const char16_t* slots, int32_t avatarTemplate = 0, int32_t sp = 0,
                   int32_t roomId = 0, const StripText& meta = StripText(),
                   const StripText& templateMeta = StripText())
    {
        // The order differs from this helper's own: roomId comes before the metadata,
        // avatarTemplate and sp after it with a zero between them. Neighbouring integers convert
        // silently, so a swapped pair would still compile.
        m_Presence->Presence_GetInventory()->Inventory_UpdateItem(
            id, templateId, StripText(kind), StripText(asset), StripText(name), StripText(slots), 7, roomId,
            0, meta, templateMeta, avatarTemplate, 0, sp, 0, 0, 0, StripText(), StripText());
    }
    void AddOutfit(int32_t id, int32_t templateId, const char16_t* asset, const char16_t* name,
                   int32_t avatarTemplate = 0, int32_t sp = 0)
    {
        // The own avatar has template 10, so an avatarTemplate of 10 matches it and another
        // non-zero number belongs to a different one.
        AddObject(id, templateId, u"wear", asset, name, u"hat", avatarTemplate, sp);
    }
    void AddRoomItem(int32_t id, int32_t templateId, const char16_t* asset, const char16_t* name,
                     int32_t roomId = 0)
    {
        AddObject(id, templateId, u"floor", asset, name, u"scene", 0, 0, roomId);
    }
    void AddAnimation(int32_t id, int32_t second, const char16_t* asset, const char16_t* name,
                      int32_t avatar = 0)
    {
        m_Presence->Presence_GetAnimationList()->AnimationList_UpdateAnimation(id, second, StripText(asset),
                                                                               StripText(name), avatar, 0);
    }
    void AddRoom(int32_t id, int32_t second, const char16_t* name, const char16_t* image)
    {
        m_Presence->Presence_GetRoomList()->RoomList_UpdateRoom(id, second, 7, u"ann", name, u"", image, u"",
                                                                0, 0, u"", 0, -1, -1, 0, -1, -1, 0, u"");
    }
    void SetOption(const char16_t* name, int32_t value)
    {
        DAB_Node* node = m_Options->Node_GetChild(MOS_StringTemp(name), 0);
        // Checks the type before the cast below. A failure leaves this helper only; the calling
        // test runs on unless it wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(RTTI_IsKindOf(node, DAB_S32::GetStaticClass())) << Narrow(name);
        static_cast<DAB_S32*>(node)->S32_SetValue(value, 0);
    }
    int32_t Option(const char16_t* name)
    {
        DAB_Node* node = m_Options->Node_GetChild(MOS_StringTemp(name), 0);
        // A result of -1 stands for a missing option or one of another type, so it cannot be told
        // from a stored -1.
        return RTTI_IsKindOf(node, DAB_S32::GetStaticClass()) ? static_cast<DAB_S32*>(node)->S32_GetValue(0)
                                                              : -1;
    }
    // A thumbnail of the kind's remote folder on the asset host.
    void ServeThumb(int32_t kind, const std::string& name, int32_t w, int32_t h)
    {
        // Kind 1 and name "coat" give "/k1/coat_48.png". The 48 is a fixed part of the name and
        // does not follow w and h. ThumbUrl builds the same path, so the two must change together.
        m_Server.serveFile("/k" + std::to_string(kind) + "/" + name + "_48.png",
                           SolidPng(w, h, {40, 80, 120, 255}));
    }
    std::string ThumbUrl(int32_t kind, const std::string& name)
    {
        return m_Server.url("/k" + std::to_string(kind) + "/" + name + "_48.png");
    }

    // ---- the slots ----
    SGS_MiniGallery::Item* Slot(int32_t k) { return m_Strip->MiniGallery_GetSlot(k); }
    USI_Node_ListBoxItem* ListItem(int32_t k) { return Slot(k) ? Slot(k)->Item_GetListItem() : nullptr; }
    // "?" means there is no list item, while an empty string means an item without an action.
    std::string Action(int32_t k) { return ListItem(k) ? Narrow(ListItem(k)->Action) : "?"; }
    std::string Tooltip(int32_t k) { return ListItem(k) ? Narrow(ListItem(k)->ToolTipText) : "?"; }
    // The actions of the slots up to the first empty one.
    std::vector<std::string> Actions()
    {
        std::vector<std::string> out;
        // Stops at the first empty action: slots "outfit-3", "", "outfit-1" give just "outfit-3".
        // A slot without a list item reads "?", which is not empty, so it shows up in the result.
        for (int32_t k = 0; k < m_Strip->MiniGallery_GetSlotCount() && !Action(k).empty(); ++k)
            out.push_back(Action(k));
        return out;
    }
    int32_t Switch(int32_t k, const char16_t* name)
    {
        auto* node = ListItem(k) ? USI_Node_Switch::DynamicCast(ListItem(k)->FindNodeByName(name)) : nullptr;
        // -100 marks a missing item or switch, so a comparison with an expected child index fails
        // visibly.
        return node ? node->ActiveChild : -100;
    }
    int32_t WindowSwitch(const char16_t* name)
    {
        auto* node = USI_Node_Switch::DynamicCast(StripWindow()->FindNodeByName(name));
        return node ? node->ActiveChild : -100;
    }
    USI_Node_Bitmap* Picture(int32_t k, const char16_t* name)
    {
        return ListItem(k) ? USI_Node_Bitmap::DynamicCast(ListItem(k)->FindNodeByName(name)) : nullptr;
    }
    USI_Node_ListBox* Box()
    {
        return USI_Node_ListBox::DynamicCast(StripWindow()->FindNodeByName(u"MiniGalleryListBox"));
    }
    // Frames of the asset loader until the slot's thumbnail has answered.
    bool WaitForImage(int32_t k)
    {
        // State 1 is the one waited out. A missing item or switch reads -100 and ends the wait
        // too, so check the state reached afterwards.
        return PumpAssets([&] { return Switch(k, u"MiniGalleryItemImageState") != 1; });
    }

    // ---- input ----
    int32_t Notify(const char16_t* name, USI_Node* source)
    {
        USI_NotificationEvent event;
        event.name = name;
        event.source = source;
        // Goes straight to the strip, past the window's mouse handling, and returns the strip's
        // own answer. The source is passed on as it is, even when a lookup by name found nothing.
        return m_Strip->ProcessNotificationEvent(event);
    }
    int32_t Release(int32_t k, bool right = false)
    {
        // The button is told by the event's name alone; the source is the slot's list item either
        // way.
        return Notify(right ? u"ButtonReleasedRight" : u"ButtonReleased", ListItem(k));
    }
    int32_t ReleaseButton(const char16_t* name)
    {
        return Notify(u"ButtonReleased", StripWindow()->FindNodeByName(name));
    }
    // The node under the pointer as the window's handler knows it.
    void PointAt(USI_Node* node) { m_Menu->Menu_GetHandler().pointerNode = node; }

    StripTestMenu* m_Menu = nullptr;
    SGS_MiniGallery* m_Strip = nullptr;
    // Created with new in SetUp and deleted by TearDown, unlike the menu and the strip, which are
    // members of the scene.
    StripApplet* m_Applet = nullptr;
    std::unique_ptr<SGS_TutorialAppState> m_Tutorial;
    StripEvents m_Events;
};
