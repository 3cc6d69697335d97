// The menus of users and items: the context menus' world with the own user "ann" (7) visible in
// room 7 "Garden", the buddy "bob" (9, "Bobby") as an avatar of the root scene, an own avatar that
// makes pair animations reachable, the poke shop with templates, and recorders of the menus' and
// the interface controller's events.
#pragma once

#include "windows/chat_scene_avatar.h"
#include "windows/context_menu_world.h"

#include "presence/sgd_object_template.h"
#include "presence/sgd_shop.h"
#include "ui/usi_device.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_switch.h"
#include "windows/sgs_buddy_menu.h"
#include "windows/sgs_chat_scene_buddy_menu.h"
#include "windows/sgs_chat_scene_item_menu.h"

#include <string>
#include <utility>
#include <vector>

// The menus' events and the interface controller's that the log does not keep, one line each.
class BuddyRecorder : public RTTI_Node
{
public:
    // Takes the text by value and moves it in, so the string built by a handler is not copied
    // again.
    void Line(std::string text) { lines.push_back(std::move(text)); }
    void OnChat(const EVS_RecordT<>&) { Line("chat"); }
    void OnTranslate(const EVS_RecordT<>&) { Line("translate"); }
    void OnSend(const EVS_RecordT<>&) { Line("sendfile"); }
    void OnClose(const EVS_RecordT<>&) { Line("close"); }
    void OnPoke(const EVS_RecordT<int32_t>& r) { Line("poke " + std::to_string(r.Arg<0>())); }
    void OnWebsite(const EVS_RecordT<SGS_Menu::Text, int32_t>& r)
    {
        Line("website " + Narrow(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    // The position is written only as present or not: a record with "Garden", 7 and a vector gives
    // "scene Garden 7 at", and a null pointer leaves off the " at". A test that cares about the
    // coordinates needs another handler.
    void OnScene(const EVS_RecordT<SGS_Menu::Text, int32_t, MAT_Vector2*>& r)
    {
        Line("scene " + Narrow(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()) + (r.Arg<2>() ? " at" : ""));
    }
    void OnTemplateInfo(const EVS_RecordT<DAB_Node*, SGS_Menu*>& r)
    {
        // The event carries a plain DAB_Node, so the class is checked before the cast. A node of
        // another class is written as "templateinfo none" instead of having a template id read
        // from it.
        auto* t = RTTI_IsKindOf(r.Arg<0>(), SGD_ObjectTemplate::GetStaticClass())
                      ? static_cast<SGD_ObjectTemplate*>(r.Arg<0>())
                      : nullptr;
        Line("templateinfo " + (t ? std::to_string(t->m_TemplateId) : std::string("none")) +
             (r.Arg<1>() ? " menu" : ""));
    }
    // The room menu's events, named by their action.
    void OnWhisper(const EVS_RecordT<int32_t>& r) { Line("whisper " + std::to_string(r.Arg<0>())); }
    void OnIgnore(const EVS_RecordT<int32_t>& r) { Line("ignore " + std::to_string(r.Arg<0>())); }
    // The same word as OnTranslate writes, but followed by the id: "translate 9" comes from the
    // room menu, a bare "translate" from the buddy menu. The sendfile lines differ in the same
    // way.
    void OnRoomTranslate(const EVS_RecordT<int32_t>& r) { Line("translate " + std::to_string(r.Arg<0>())); }
    void OnRoomSend(const EVS_RecordT<int32_t>& r) { Line("sendfile " + std::to_string(r.Arg<0>())); }
    void OnKick(const EVS_RecordT<int32_t>& r) { Line("kick " + std::to_string(r.Arg<0>())); }
    void OnBan5(const EVS_RecordT<int32_t>& r) { Line("ban5 " + std::to_string(r.Arg<0>())); }
    void OnBan30(const EVS_RecordT<int32_t>& r) { Line("ban30 " + std::to_string(r.Arg<0>())); }
    void OnBan120(const EVS_RecordT<int32_t>& r) { Line("ban120 " + std::to_string(r.Arg<0>())); }
    void OnRoomPoke(const EVS_RecordT<int32_t, int32_t>& r)
    {
        Line("poke " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    void OnReport(const EVS_RecordT<int32_t, uint64_t>& r)
    {
        Line("report " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    // The item menu's.
    void OnItemInfo(const EVS_RecordT<int32_t>& r) { Line("info " + std::to_string(r.Arg<0>())); }
    void OnItemPickup(const EVS_RecordT<int32_t>& r) { Line("pickup " + std::to_string(r.Arg<0>())); }
    void OnItemUse(const EVS_RecordT<int32_t>& r) { Line("use " + std::to_string(r.Arg<0>())); }
    void OnItemEdit(const EVS_RecordT<int32_t>& r) { Line("edit " + std::to_string(r.Arg<0>())); }
    // The template's id comes first, or "none" for a null template, then the payment type as its
    // number: template 11 with payment value 0 gives "buy 11 0".
    void OnItemBuy(const EVS_RecordT<SGD_ObjectTemplate*, SGS_ItemInfo::PAYMENT_TYPE>& r)
    {
        Line("buy " + (r.Arg<0>() ? std::to_string(r.Arg<0>()->m_TemplateId) : std::string("none")) + " " +
             std::to_string(r.Arg<1>()));
    }

    // Uses slots 0 to 2, which the Watch overloads leave connected, so the controller's events
    // keep being recorded while a test goes from one menu to the next.
    void WatchUi(SGI_InterfaceController* ui)
    {
        EVS_Connect(ui->OpenTarvoWebsiteInWebBrowser, ui, this, h[0], &BuddyRecorder::OnWebsite);
        EVS_Connect(ui->SceneRequestReceived, ui, this, h[1], &BuddyRecorder::OnScene);
        EVS_Connect(ui->ShowTemplateInfo, ui, this, h[2], &BuddyRecorder::OnTemplateInfo);
    }
    void Watch(SGS_BuddyMenu* m)
    {
        // Clears all ten menu slots and not just the five filled below, because the menu watched
        // before may have been a room menu, which fills slots 3 to 12. Only one menu is recorded
        // at a time.
        for (int32_t i = 3; i < 13; ++i) h[i].Handler_DisconnectAll();
        EVS_Connect(m->StartChat, m, this, h[3], &BuddyRecorder::OnChat);
        EVS_Connect(m->PokeButtonClicked, m, this, h[4], &BuddyRecorder::OnPoke);
        EVS_Connect(m->AutoTranslateToggled, m, this, h[5], &BuddyRecorder::OnTranslate);
        EVS_Connect(m->SendFile, m, this, h[6], &BuddyRecorder::OnSend);
        EVS_Connect(m->CloseBuddy, m, this, h[7], &BuddyRecorder::OnClose);
    }
    // The only overload that fills every menu slot. One more event here needs a larger h and a
    // higher loop bound in all three overloads, or the new slot stays connected to an earlier
    // menu.
    void Watch(SGS_ChatSceneBuddyMenu* m)
    {
        for (int32_t i = 3; i < 13; ++i) h[i].Handler_DisconnectAll();
        EVS_Connect(m->WhisperButtonClicked, m, this, h[3], &BuddyRecorder::OnWhisper);
        EVS_Connect(m->PokeButtonClicked, m, this, h[4], &BuddyRecorder::OnRoomPoke);
        EVS_Connect(m->IgnoreUserClicked, m, this, h[5], &BuddyRecorder::OnIgnore);
        EVS_Connect(m->AutoTranslateToggled, m, this, h[6], &BuddyRecorder::OnRoomTranslate);
        EVS_Connect(m->ReportUserClicked, m, this, h[7], &BuddyRecorder::OnReport);
        EVS_Connect(m->KickUserClicked, m, this, h[8], &BuddyRecorder::OnKick);
        EVS_Connect(m->BanUserShortClicked, m, this, h[9], &BuddyRecorder::OnBan5);
        EVS_Connect(m->BanUserLongClicked, m, this, h[10], &BuddyRecorder::OnBan30);
        EVS_Connect(m->BanUserVeryLongClicked, m, this, h[11], &BuddyRecorder::OnBan120);
        EVS_Connect(m->SendFile, m, this, h[12], &BuddyRecorder::OnRoomSend);
    }
    void Watch(SGS_ChatSceneItemMenu* m)
    {
        for (int32_t i = 3; i < 13; ++i) h[i].Handler_DisconnectAll();
        EVS_Connect(m->ChatSceneItemMenuItemInfo, m, this, h[3], &BuddyRecorder::OnItemInfo);
        EVS_Connect(m->ChatSceneItemMenuItemPickup, m, this, h[4], &BuddyRecorder::OnItemPickup);
        EVS_Connect(m->ChatSceneItemMenuItemInteract, m, this, h[5], &BuddyRecorder::OnItemUse);
        EVS_Connect(m->ItemSettingsClicked, m, this, h[6], &BuddyRecorder::OnItemEdit);
        EVS_Connect(m->ItemBuyClicked, m, this, h[7], &BuddyRecorder::OnItemBuy);
    }
    // Hands over the lines and leaves the list empty, so each call returns just what was recorded
    // since the one before.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }

    std::vector<std::string> lines;
    // One slot per connection: 0 to 2 belong to WatchUi, 3 to 12 are shared by the Watch
    // overloads.
    EVS_HandlerTemplate<BuddyRecorder> h[13];
};

class BuddyMenuLogSwitches : public ::testing::Environment
{
public:
    // Runs while the program's statics are initialised, so the three names are added before gtest
    // calls the SetUp of any environment.
    BuddyMenuLogSwitches()
    {
        TestLogSwitches::Add({"-SGS_BuddyMenu", "-SGS_ChatSceneBuddyMenu", "-SGS_ChatSceneItemMenu"});
    }
    void SetUp() override
    {
        // The install comes first; the classes read their switches again after it.
        TestLogSwitches::Install();
        SGS_BuddyMenu::GetStaticClass()->Class_ReadLogSwitch();
        SGS_ChatSceneBuddyMenu::GetStaticClass()->Class_ReadLogSwitch();
        SGS_ChatSceneItemMenu::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// An inline variable exists once however many sources include this header, so the environment is
// registered once. gtest takes ownership of it and deletes it.
inline ::testing::Environment* const g_BuddyMenuLogSwitches =
    ::testing::AddGlobalTestEnvironment(new BuddyMenuLogSwitches);

class BuddyMenuWorld : public ContextMenuWorld
{
protected:
    void SetUp() override
    {
        // The presence, holder, scene and interface controller used below come from the base, so
        // its set-up has to run first.
        ContextMenuWorld::SetUp();
        m_Own = m_Presence->Presence_GetUser();
        m_Own->m_PresenceState = 1;
        m_Own->m_RoomId = 7;
        m_Own->m_RoomName = ChatText(u"Garden");
        m_BuddyAvatar = MakeSceneAvatar(Factory(), m_Holder, m_Scene, 9, u"9");
        // Stops the set-up before the avatar is used by the next line.
        ASSERT_NE(m_BuddyAvatar, nullptr);
        // MakeSceneAvatar returns only the avatar, so the user's node is fetched back through it.
        // The static cast holds because that helper creates the data as an SGD_User.
        m_Buddy = static_cast<SGD_User*>(m_BuddyAvatar->User_GetUserData()->UserData_GetNode());
        m_Buddy->m_Name = ChatText(u"bob");
        m_Buddy->m_DisplayName = ChatText(u"Bobby");
        m_Buddy->m_PresenceState = 1;
        // Another room than the own user's 7, although the buddy's avatar stands in the same
        // scene.
        m_Buddy->m_RoomId = 12;
        m_Buddy->m_RoomName = ChatText(u"Hall");
        m_Recorder.WatchUi(m_Ui);
    }
    void TearDown() override
    {
        m_Recorder.Take();
        ContextMenuWorld::TearDown();
    }
    // One scene beat at a time, so that every periodic event of the beats fires.
    void Beats(int32_t count)
    {
        // A single Step over the whole time would be shorter, but here each call covers one
        // thirtieth of a second. A count of 0 runs nothing.
        for (int32_t i = 0; i < count; ++i) Step(1.0f / 30.0f);
    }
    // The own avatar in the root scene: pair animations become reachable.
    void AddOwnAvatar()
    {
        // SetUp does not make this avatar, so a test without this call sees the menus as they are
        // without it. The helper gives the avatar its own new SGD_User with id 7, so later changes
        // to m_Own do not show in the avatar's data.
        SGS_User* own = MakeSceneAvatar(Factory(), m_Holder, m_Scene, 7, u"7");
        ASSERT_NE(own, nullptr);
        // Adds the one bit and keeps the flags the avatar already has.
        own->Visual_SetFlags(own->Visual_GetFlags() | 0x1);
    }
    // A template of the poke shop (a copy of it lands in the shop's list).
    void ShopTemplate(int32_t id, int32_t type, int32_t kind, int32_t category, int32_t subcategory,
                      int32_t priceQX, int32_t priceQZ)
    {
        SGD_Shop* shop = m_Presence->Presence_GetPokeShop();
        ASSERT_NE(shop, nullptr);
        auto* t = static_cast<SGD_ObjectTemplate*>(Factory()->Node_Create(u"SGD_ObjectTemplate", u"t", 0));
        ASSERT_NE(t, nullptr);
        // The arguments count by position. The label and both use prices stay empty here, and
        // subcategory goes to the same parameter that Poke fills with the row's target.
        t->ObjectTemplate_Set(id, type, kind, ChatText(), ChatText(u"pair-pose-hug"), ChatText(), ChatText(),
                              1, priceQX, priceQZ, 0, 0, MAT_Vector2{0.0f, 0.0f}, 0, 0, 0, -1, -1, 0, 0, 0, 0,
                              0, ChatText(), 0, -1, category, subcategory, ChatText());
        shop->Shop_AddObjectTemplate(t);
        // Factory_DeleteNode takes the address of a DAB_Node pointer, and the address of the
        // derived pointer would not convert to that. The local template can go because the shop
        // keeps its own copy.
        DAB_Node* node = t;
        Factory()->Factory_DeleteNode(&node, 0, 1);
    }
    // A template of the poke shop by its name, label, target value, use prices, marker flag and
    // required membership level (1 VIP only).
    struct PokeRow
    {
        // Rows are written as brace lists, so the field order matters: {12, u"poke-cheer",
        // u"Cheer", 1} sets target to 1 and leaves the rest at their defaults. New fields belong
        // at the end.
        int32_t id;
        const char16_t* name;
        const char16_t* label;
        int32_t target = 0;
        int32_t useQX = 0;
        int32_t useQZ = 0;
        int32_t marker = 0;
        int32_t level = 0;
        int32_t type = 0, kind = 5, category = 0, priceQX = 0, priceQZ = 0;
    };
    void Poke(const PokeRow& row)
    {
        SGD_Shop* shop = m_Presence->Presence_GetPokeShop();
        ASSERT_NE(shop, nullptr);
        auto* t = static_cast<SGD_ObjectTemplate*>(Factory()->Node_Create(u"SGD_ObjectTemplate", u"t", 0));
        ASSERT_NE(t, nullptr);
        t->ObjectTemplate_Set(row.id, row.type, row.kind, ChatText(), ChatText(row.name), ChatText(),
                              ChatText(row.label), 1, row.priceQX, row.priceQZ, row.useQX, row.useQZ,
                              MAT_Vector2{0.0f, 0.0f}, 0, 0, row.level, 0, 0, row.marker, 0, 0, 0, 0, ChatText(), 0,
                              -1, row.category, row.target, ChatText());
        shop->Shop_AddObjectTemplate(t);
        DAB_Node* node = t;
        Factory()->Factory_DeleteNode(&node, 0, 1);
    }
    // One poke, one poke for everybody and one pair animation in the shop.
    void StockShop()
    {
        Poke({11, u"poke-wave", u"Wave", 0});
        Poke({12, u"poke-cheer", u"Cheer", 1});
        // Type, kind, category and target equal those of row 11, so apart from id and label only
        // the name sets the pair animation apart from a poke.
        Poke({13, u"pair-pose-hug", u"Hug", 0});
    }
    // The entries of the sub-menu, one "text|action|icon|enabled" line each.
    static std::vector<std::string> SubMenuLines(SGS_ContextMenu* menu, const char16_t* subMenu)
    {
        // A missing sub-menu, a missing "MenuItems" group and an empty group all give an empty
        // list, so a test that expects no entries does not prove that the sub-menu exists. The
        // menu must already have its window.
        std::vector<std::string> out;
        USI_Node* sub = menu->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(subMenu));
        auto* items =
            sub ? USI_Node_Group::DynamicCast(sub->FindNodeByName(MOS_StringTemp(u"MenuItems"))) : nullptr;
        for (size_t i = 0; items && i < items->m_Children.size(); ++i)
            if (USI_Node_MenuItem* item = USI_Node_MenuItem::DynamicCast(items->m_Children[i]))
            {
                // An entry without an "IconSwitch" shows -1 in the icon column.
                auto* icons = USI_Node_Switch::DynamicCast(item->FindNodeByName(MOS_StringTemp(u"IconSwitch")));
                out.push_back(Narrow(item->Text) + "|" + Narrow(item->Action) + "|" +
                              std::to_string(icons ? icons->ActiveChild : -1) + "|" +
                              std::to_string(item->IsEnabled()));
            }
        return out;
    }
    static std::string Caption(SGS_ContextMenu* menu, const char16_t* name)
    {
        return MenuEntryCaption(menu, name);
    }
    // False for an unchecked entry and for a missing one alike.
    static bool Checked(SGS_ContextMenu* menu, const char16_t* name)
    {
        USI_Node_MenuItem* item = Item(menu, name);
        return item && item->IsChecked();
    }
    // The number of entries the fills put into the sub-menu.
    static int32_t SubMenuEntries(SGS_ContextMenu* menu, const char16_t* subMenu)
    {
        USI_Node* sub = menu->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(subMenu));
        auto* items =
            sub ? USI_Node_Group::DynamicCast(sub->FindNodeByName(MOS_StringTemp(u"MenuItems"))) : nullptr;
        int32_t count = 0;
        // Children that are not menu items are not counted, so the result equals the size of
        // SubMenuLines for the same sub-menu.
        for (int32_t i = 0; items && i < int32_t(items->m_Children.size()); ++i)
            if (USI_Node_MenuItem::DynamicCast(items->m_Children[size_t(i)])) ++count;
        return count;
    }

    // These three are borrowed: the presence, the scene and the holder have the nodes, and
    // TearDown deletes none of them itself.
    SGD_User* m_Own = nullptr;
    SGS_User* m_BuddyAvatar = nullptr;
    SGD_User* m_Buddy = nullptr;
    BuddyRecorder m_Recorder;
};
