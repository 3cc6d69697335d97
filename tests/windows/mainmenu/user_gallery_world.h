// The galleries' world: the quick-pick strip's world (presence data of the own user 7 with the
// avatar 70 of template 10, the interface controller with the test's animation interface, the
// asset controller on a loopback host) and a gallery window on the program's gallery layout from
// the packed content, stepped by the test's scene clock.
#pragma once

#include "windows/mainmenu/mini_gallery_world.h"

#include "scene/sgs_scene_switches.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_state_animator.h"
#include "ui/usi_node_text.h"
#include "windows/mainmenu/sgs_gallery_base.h"
#include "windows/mainmenu/sgs_user_gallery.h"
#include "support/scene_host_stand_ins.h"

#include <functional>
#include <string>
#include <vector>

using GalleryText = SGS_GalleryBase::Text;

// The interface controller's named events and the pages the platform object opens.
class GalleryUiEvents : public RTTI_Node
{
public:
    void Watch(SGI_InterfaceController* ui)
    {
        EVS_Connect(ui->ShowObjectInfo, ui, this, m_Handlers[0], &GalleryUiEvents::OnInfo);
        EVS_Connect(ui->SetMiniGalleryType, ui, this, m_Handlers[1], &GalleryUiEvents::OnType);
        EVS_Connect(ui->SelectSmileyPack, ui, this, m_Handlers[2], &GalleryUiEvents::OnPack);
        EVS_Connect(ui->AnimRequested, ui, this, m_Handlers[3], &GalleryUiEvents::OnAnimRequested);
        EVS_Connect(ui->ShowWebShop, ui, this, m_Handlers[4], &GalleryUiEvents::OnShop);
    }
    void OnInfo(const EVS_RecordT<DAB_Node*, SGD_ChatSceneController*, SGS_Menu*>& r)
    {
        Add("info " + (r.Arg<0>() ? Narrow(r.Arg<0>()->Node_GetName()) : std::string("none")) +
            (r.Arg<1>() ? " room" : " noroom") + (r.Arg<2>() ? " window" : " nowindow"));
    }
    void OnType(const EVS_RecordT<int32_t>& r) { Add("minitype " + std::to_string(r.Arg<0>())); }
    void OnPack(const EVS_RecordT<int32_t>& r) { Add("pack " + std::to_string(r.Arg<0>())); }
    void OnAnimRequested(const EVS_RecordT<int32_t>& r)
    {
        Add("animrequested " + std::to_string(r.Arg<0>()));
    }
    void OnShop(const EVS_RecordT<GalleryText>& r) { Add("shop " + Narrow(r.Arg<0>())); }
    void Add(const std::string& line) { m_Lines.push_back(line); }
    std::vector<std::string> Take() { return std::exchange(m_Lines, {}); }
    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<GalleryUiEvents> m_Handlers[5];
};

// The galleries' log lines, read before a test whose platform object is the switch source, or one
// that sets other switches, makes the classes read theirs unset.
class UserGalleryLogSwitches : public ::testing::Environment
{
public:
    UserGalleryLogSwitches()
    {
        TestLogSwitches::Add({"-SGS_GalleryBase", "-SGS_UserGallery", "-ItemHelper"}, "i,w,e");
    }
    void SetUp() override
    {
        TestLogSwitches::Install();
        SGS_GalleryBase::GetStaticClass()->Class_ReadLogSwitch();
        SGS_UserGallery::GetStaticClass()->Class_ReadLogSwitch();
        SGS_GalleryBase::ItemHelper::GetStaticClass()->Class_ReadLogSwitch();
    }
};
inline ::testing::Environment* const g_UserGalleryLogSwitches =
    ::testing::AddGlobalTestEnvironment(new UserGalleryLogSwitches);

class UserGalleryWorld : public MiniGalleryWorld
{
protected:
    void SetUp() override
    {
        MiniGalleryWorld::SetUp();
        if (HasFatalFailure()) return;
        for (const char* name : {"-SGS_GalleryBase", "-SGS_UserGallery", "-ItemHelper"})
            m_Switches.m_Values[name] = "i,w,e";
        SGS_GalleryBase::GetStaticClass()->Class_ReadLogSwitch();
        SGS_UserGallery::GetStaticClass()->Class_ReadLogSwitch();
        SGS_GalleryBase::ItemHelper::GetStaticClass()->Class_ReadLogSwitch();
        m_UiEvents.Watch(m_Ui);
        TST_GetSceneSwitches().isSwitchOn = [this](int32_t which)
        { return which == SGS_SceneSwitches::SWITCH_DO_NOT_TELL ? m_DoNotTell : 0; };
    }
    void TearDown() override
    {
        m_Scene->Scene_DeleteMembersOfClass<SGS_GalleryBase>();
        m_Gallery = nullptr;
        MiniGalleryWorld::TearDown();
    }

    // The program's user gallery made from its template, started and shown, its first fill done.
    SGS_UserGallery* OpenUserGallery()
    {
        auto* gallery = m_Scene->CreateMember<SGS_UserGallery>(u"0", nullptr, 0);
        EXPECT_NE(gallery, nullptr);
        if (!gallery) return nullptr;
        m_Gallery = gallery;
        gallery->UserGallery_Start({400, 300});
        EXPECT_EQ(gallery->UserGallery_Show(1, 0), 1);
        Advance(0.5f);
        return gallery;
    }
    // Simulation ticks of 1/30 s over the seconds.
    void Advance(float seconds)
    {
        const int ticks = int(seconds * 30.0f + 0.5f);
        for (int i = 0; i < ticks; ++i) StepScene(1.0f / 30.0f);
    }
    float Now() const { return m_Scene->Scene_GetTime(); }

    // ---- the gallery's layout ----
    AUI_GalleryControlObserver& Observer() { return m_Gallery->Gallery_GetObserver(); }
    USI_Node* Find(const char16_t* name)
    {
        USI_Node_Window* root = m_Gallery ? m_Gallery->Menu_GetHandler().rootWindow.Get() : nullptr;
        return root ? root->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    }
    USI_Node* FindIn(USI_Node* from, const char16_t* name)
    {
        return from ? from->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    }
    USI_Node_Button* Slot(int32_t i) { return Observer().GetItemButton(i); }
    std::string PageText()
    {
        auto* text = USI_Node_Text::DynamicCast(Find(u"ItemCountText"));
        return text ? Narrow(text->Text) : "<none>";
    }
    int32_t Enabled(const char16_t* name)
    {
        auto* button = USI_Node_Button::DynamicCast(Find(name));
        return button ? button->IsEnabled() : -1;
    }
    int32_t SlotSwitch(int32_t i, const char16_t* name)
    {
        auto* node = USI_Node_Switch::DynamicCast(FindIn(Slot(i), name));
        return node ? node->ActiveChild : -100;
    }
    // A switch beside the slot's button (info, icons, stock).
    int32_t SlotSideSwitch(int32_t i, const char16_t* name)
    {
        USI_Node_Button* slot = Slot(i);
        auto* node = slot ? USI_Node_Switch::DynamicCast(FindIn(slot->m_Parent, name)) : nullptr;
        return node ? node->ActiveChild : -100;
    }
    int32_t Flashing(int32_t i)
    {
        auto* animator = USI_Node_StateAnimator::DynamicCast(FindIn(Slot(i), u"FlashAnimator"));
        return animator ? animator->GetState() : -1;
    }
    std::string SlotName(int32_t i)
    {
        auto* name = USI_Node_Button::DynamicCast(FindIn(Slot(i), u"ItemNameButton"));
        return name ? U8(name->Text) : "<none>";
    }
    std::string SlotTip(int32_t i) { return Slot(i) ? U8(Slot(i)->ToolTipText) : "<none>"; }
    std::string Stock(int32_t i)
    {
        USI_Node_Button* slot = Slot(i);
        auto* stock =
            slot ? USI_Node_Button::DynamicCast(FindIn(slot->m_Parent, u"StockWindowButton")) : nullptr;
        return stock ? Narrow(stock->Text) : "<none>";
    }
    // The names of the slots that show an entry.
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < m_Gallery->Gallery_GetItemHelperCount(); ++i) out.push_back(SlotName(i));
        return out;
    }
    int32_t ActiveTab() { return Observer().GetActiveTab(); }
    int32_t ContentState()
    {
        auto* content = USI_Node_Window::DynamicCast(Find(u"ItemWindow"));
        return content ? content->state : -1;
    }

    // ---- observer events as the layout raises them ----
    void Click(int32_t i) { Observer().ItemSelected.Event_Fire(i); }
    void Tab(int32_t tab)
    {
        Observer().TabChanged.Event_Fire(tab);
        Advance(0.5f);
    }
    // The filter field edited to the text, as typing does.
    void TypeFilter(const std::string& text)
    {
        auto* edit = USI_Node_Edit::DynamicCast(Find(u"InfoEdit"));
        ASSERT_NE(edit, nullptr);
        edit->SetText(MOS_StringTemp(W(text)), 0);
        USI_NotificationEvent event;
        event.name = u"TextChanged";
        event.source = edit;
        Observer().ProcessNotificationEvent(event);
    }
    void PointAtSlot(int32_t i) { m_Gallery->Menu_GetHandler().activeControl = Slot(i); }

    // The first log line that holds the text; empty when none.
    std::string LogLine(const std::string& part)
    {
        for (const std::string& line : Log().m_Lines)
            if (line.find(part) != std::string::npos) return line;
        return std::string();
    }

    // ---- presence data ----
    void SetUserType(int32_t type) { m_Presence->Presence_GetUser()->m_Acg = type; }
    void AddWearable(int32_t id, int32_t templateId, const char16_t* name, const char16_t* slots,
                     int32_t avatarTemplate = 0)
    {
        AddObject(id, templateId, u"wear", u"coat", name, slots, avatarTemplate);
    }
    // The wearable worn by the avatar (0: by none).
    void Wear(int32_t id, int32_t avatarId)
    {
        if (SGD_Object* item = m_Presence->Presence_GetInventory()->Inventory_FindItem(id))
            item->m_Aid = avatarId;
    }

    LogCapture& Log() { return m_OwnLog ? *m_OwnLog : m_Log; }

    std::unique_ptr<LogCapture> m_OwnLog;
    SGS_GalleryBase* m_Gallery = nullptr;
    GalleryUiEvents m_UiEvents;
    int32_t m_DoNotTell = 0;
};
