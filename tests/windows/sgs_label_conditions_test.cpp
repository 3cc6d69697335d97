// The avatar label over a visual with a real asset from the loopback host: readiness and the
// appearance window, F1, typing notices through the filter, presence marks and the placement of
// the flag at the visual's anchor.
#include "scene/avatar/visual_world.h"

#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "platform/os_input_message.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_item_embeds.h"
#include "scene/sgs_quiz_show.h"
#include "support/data_big_depot.h"
#include "support/narrow.h"
#include "support/presence_roles_stand_ins.h"
#include "support/test_paths.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "ui/ui_text_support.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_window.h"
#include "web/sgs_quiz_browser.h"
#include "windows/sgs_label.h"
#include "windows/sgs_object_info_label.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Records the notifications of one source node that pass a window on their way up, as
// "<source> <name>".
class LabelNotificationTrace : public USI_Observer
{
public:
    explicit LabelNotificationTrace(std::string source) : m_Source(std::move(source)) {}
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override
    {
        if (event.source && ::Narrow(event.source->m_Name) == m_Source)
            m_Lines.push_back(m_Source + " " + Narrow(event.name));
        return 1;
    }
    std::vector<std::string> Take() { return std::exchange(m_Lines, {}); }
    std::string m_Source;
    std::vector<std::string> m_Lines;
};

// Records the link editor requests of the interface controller and the tutorial hub's station
// states.
class LabelEventTrace : public RTTI_Node
{
public:
    void OnLinkEdit(const EVS_RecordT<DAB_Node*>& record) { m_Edited.push_back(record.Arg<0>()); }
    void OnStation(const EVS_RecordT<SGS_Visual*, int32_t>& record) { m_States.push_back(record.Arg<1>()); }
    void OnRoomLink(const EVS_RecordT<>&) { ++m_RoomLinks; }
    std::vector<DAB_Node*> m_Edited;
    std::vector<int32_t> m_States;
    int m_RoomLinks = 0;
    EVS_HandlerTemplate<LabelEventTrace> m_Handlers[3];
};

class LabelConditions : public VisualWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(VisualWorld::SetUp());
        ASSERT_TRUE(ui_test::MountDataBig());
        std::ifstream in(std::string(TARVO_TEST_FIXTURES) + "/../../content/gui/label.usi", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty());
        m_Layouts->Layout("labelcontent", text.str());
        ServePlain("thing");
        m_User = static_cast<SGD_User*>(m_Factory.Node_Create(u"SGD_User", u"ann", 0));
        m_User->m_UserId = 7;
        m_User->m_DisplayName = SGS_Label::Text(u"Ann");
        m_DataNodes.push_back(m_User);
    }

    void TearDown() override
    {
        TST_GetPresenceHost().options = nullptr;
        TST_GetUiHost().interfaceController = nullptr;
        VisualWorld::TearDown();
        test_data_big::DeleteDepots();
    }

    // The program's layout file of the content folder, written under the name.
    void ContentLayout(const std::string& name, const std::string& file)
    {
        std::ifstream in(std::string(TARVO_TEST_FIXTURES) + "/../../content/gui/" + file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty());
        m_Layouts->Layout(name, text.str());
    }
    // The options node with the three label switches off, answered as the application's options.
    SGD_Options* MakeOptions()
    {
        auto* options = static_cast<SGD_Options*>(m_Factory.Node_Create(u"SGD_Options", u"options", 0));
        EXPECT_NE(options, nullptr);
        m_DataNodes.push_back(options);
        for (const char16_t* name : {u"showitemlinklabels", u"showcountryflags", u"showusernamelabels"})
        {
            auto* flag = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", name, 1));
            flag->Value_SetCount(1);
            options->Node_ChildAttach(flag);
        }
        TST_GetPresenceHost().options = [options] { return options; };
        return options;
    }
    // A loaded item visual of the type whose item carries the meta texts.
    SGS_Visual* LoadedItem(const char16_t* name, const char16_t* type, int32_t id,
                           const char16_t* templateMeta, const char16_t* meta = u"")
    {
        SGD_Visual* data = MakeItem(name, type, u"thing", id, templateMeta);
        static_cast<SGD_Object*>(data->Node_GetParent())->Object_SetMetaText(SGD_Object::Text(meta));
        SGS_Visual* v = MakeVisual(name);
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        EXPECT_TRUE(LoadFor(v));
        EXPECT_TRUE(FrameUntil([&] { return v->Visual_CanBeRendered() != 0; }, 3000, false));
        Frame();
        Frame();
        return v;
    }
    // The presence controller whose inventory holds one item of the id; that item.
    SGD_Object* MakeInventory(int32_t id)
    {
        auto* presence = static_cast<SGP_PresenceController*>(
            m_Factory.Node_Create(u"sgp_presencecontroller", u"presencecontroller", 0));
        m_DataNodes.push_back(presence);
        auto* inventory =
            static_cast<SGP_Inventory*>(m_Factory.Node_Create(u"SGP_Inventory", u"inventory", 0));
        DAB_Node* owned = m_Factory.Node_Create(u"dab_node", u"itemlist", 0);
        const std::string digits = std::to_string(id);
        const std::u16string name(digits.begin(), digits.end());
        auto* item = static_cast<SGD_Object*>(m_Factory.Node_Create(u"SGD_Object", name.c_str(), 0));
        item->m_ObjectId = id;
        owned->Node_ChildAttach(item);
        inventory->Node_ChildAttach(owned);
        presence->Node_ChildAttach(inventory);
        return item;
    }
    static SGD_Object* ItemOf(SGS_Visual* v)
    {
        return static_cast<SGD_Object*>(v->Visual_GetDataNode()->Node_GetParent());
    }
    // An info label of the program's layout over the visual, with the station words.
    SGS_ObjectInfoLabel* StartInfo(SGS_Visual* v)
    {
        const std::u16string name = u"info" + std::u16string(1, char16_t(u'a' + m_Count++));
        auto* label = static_cast<SGS_ObjectInfoLabel*>(
            m_Scene->Scene_CreateMember(u"SGS_ObjectInfoLabel", name.c_str(), v));
        EXPECT_NE(label, nullptr);
        if (!label) return nullptr;
        UseLayoutFile(label, u"gui/infocontent.usi");
        auto* words = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"djstation", 1));
        words->Value_SetCount(5);
        const char16_t* rows[] = {u"song", u"songs", u"everyone", u"buddies", u"owner only"};
        for (int32_t i = 0; i < 5; ++i) words->String_SetValue(MOS_StringTemp(rows[i]), i);
        label->Node_ChildAttach(words);
        label->ObjectInfoLabel_Start(v);
        return label;
    }
    template <class T> static T* InfoPart(SGS_ObjectInfoLabel* label, const char16_t* name)
    {
        USI_Node_Window* window = label->ObjectInfoLabel_GetObserver().ObjectInfoObserver_GetWindow();
        return window ? T::DynamicCast(window->FindNodeByName(name)) : nullptr;
    }
    static int32_t InfoIcon(SGS_ObjectInfoLabel* label)
    {
        auto* icons = InfoPart<USI_Node_Switch>(label, u"IconSwitch");
        return icons ? icons->ActiveChild : -1;
    }
    static std::string InfoLinkState(SGS_ObjectInfoLabel* label)
    {
        auto* animation = InfoPart<USI_Node_Animation>(label, u"StateAnim");
        return animation && animation->CurrentSequence ? Narrow(animation->CurrentSequence->StateEnd) : "";
    }
    static bool InfoIconEnabled(SGS_ObjectInfoLabel* label)
    {
        auto* button = InfoPart<USI_Node_Button>(label, u"IconButton");
        return button && button->IsEnabled();
    }
    // After the fade: hidden for scale 0, else shown at the scale.
    void ExpectInfoScale(SGS_ObjectInfoLabel* label, float scale)
    {
        for (int i = 0; i < 12; ++i) Frame(false);
        EXPECT_EQ(label->Menu_IsHidden() != 0, scale == 0.0f);
        if (scale == 0.0f) return;
        MAT_Vector2 target{0.0f, 0.0f};
        label->Menu_GetScaleTarget(target, 0);
        EXPECT_FLOAT_EQ(target.x, scale);
        EXPECT_FLOAT_EQ(target.y, scale);
    }
    // Frames until the scene time is the given seconds past the start.
    void FramesUntilTime(float seconds)
    {
        const float until = m_Scene->Scene_GetTime() + seconds;
        ASSERT_TRUE(FrameUntil([&] { return m_Scene->Scene_GetTime() >= until; }, 2000, false));
    }

    // The layout file a scene window reads at its start.
    void UseLayoutFile(DAB_Node* window, const char16_t* file)
    {
        auto* usi = window->FindNode<DAB_String>(MOS_StringTemp(u"usi"));
        if (!usi)
        {
            usi = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 1));
            window->Node_ChildAttach(usi);
        }
        usi->Value_SetCount(1);
        usi->String_SetValue(MOS_StringTemp(file), 0);
    }
    SGS_Label* Start(SGS_Visual* v, uint64_t mask, int32_t filter = 0)
    {
        const std::u16string name = u"label" + std::u16string(1, char16_t(u'a' + m_Count++));
        auto* label = static_cast<SGS_Label*>(m_Scene->Scene_CreateMember(u"SGS_Label", name.c_str(), v));
        EXPECT_NE(label, nullptr);
        if (!label) return nullptr;
        UseLayoutFile(label, u"gui/labelcontent.usi");
        label->Label_Start(mask, v, m_User);
        label->Label_SetIndex(filter);
        return label;
    }
    SGS_Visual* Loaded(const char16_t* name)
    {
        SGS_Visual* v = MakeVisual(name);
        v->Visual_Reset(0, 0);
        v->Visual_RequestAsset(MOS_StringTemp(u"thing"), 0, 1, 0);
        v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        EXPECT_TRUE(LoadFor(v));
        Frame();
        Frame();
        return v;
    }
    static bool Shows(SGS_Label* label, int32_t type)
    {
        USI_Node_Window* window = label->Label_GetTypeWindow(type);
        return window && (window->state == USI_Node_Window::STATE_SHOWN ||
                          window->state == USI_Node_Window::STATE_SHOWING);
    }
    void Key(int32_t type, uint16_t code)
    {
        OS_InputMessage message;
        message.m_Type = OS_InputMessage::MESSAGE_TYPE(type);
        message.m_Code = code;
        m_Scene->UserInputKeyboard.Event_Fire(&message);
    }

    SGD_User* m_User = nullptr;
    int m_Count = 0;
};

constexpr uint64_t kLabelMask = (1ull << SGS_Label::LT_TOOLTIP) | (1ull << SGS_Label::LT_COUNTRY) |
                                (1ull << SGS_Label::LT_TYPING) | (1ull << SGS_Label::LT_AWAY) |
                                (1ull << SGS_Label::LT_OCCUPIED);

TEST_F(LabelConditions, ReadinessAppearanceAndF1)
{
    SGS_Visual* v = MakeVisual(u"ann");
    v->Visual_Reset(0, 0);
    v->Visual_RequestAsset(MOS_StringTemp(u"thing"), 0, 1, 0);
    SGS_Label* label = Start(v, kLabelMask);
    ASSERT_NE(label, nullptr);
    // Not loaded: nothing shows.
    EXPECT_FALSE(label->Label_GetFlags() & SGS_Label::LF_DISPLAYABLE);
    EXPECT_FALSE(Shows(label, SGS_Label::LT_COUNTRY));
    v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
    ASSERT_TRUE(LoadFor(v));
    Frame();
    Frame();
    const uint64_t flags = label->Label_GetFlags();
    ASSERT_TRUE((flags & SGS_Label::LF_DISPLAYABLE) && (flags & SGS_Label::LF_SHOWN));
    const float appeared = label->Label_GetAppearanceTime();
    EXPECT_GT(appeared, 0.0f);
    // The flag shows for six seconds after the visual appeared, then hides.
    EXPECT_TRUE(Shows(label, SGS_Label::LT_COUNTRY));
    ASSERT_TRUE(FrameUntil([&] { return m_Scene->Scene_GetTime() > appeared + 6.2f; }, 400, false));
    Frame(false);
    EXPECT_FALSE(Shows(label, SGS_Label::LT_COUNTRY));

    // F1: down shows, up hides; a character message with that code and other keys change nothing.
    struct Row
    {
        int32_t type;
        uint16_t code;
        bool held;
    } rows[] = {{OS_InputMessage::MT_KEYDOWN, 0x70, true},
                {OS_InputMessage::MT_CHARACTER, 0x70, true},
                {OS_InputMessage::MT_KEYDOWN, 0x41, true},
                {OS_InputMessage::MT_KEYUP, 0x70, false},
                {OS_InputMessage::MT_KEYPRESSED, 0x70, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.type << " " << row.code);
        Key(row.type, row.code);
        EXPECT_EQ((label->Label_GetFlags() & SGS_Label::LF_F1_HELD) != 0, row.held);
        EXPECT_EQ(Shows(label, SGS_Label::LT_COUNTRY), row.held);
    }

    // Placement: the flag at the floored anchor above the visual.
    Key(OS_InputMessage::MT_KEYDOWN, 0x70);
    Frame();
    MAT_Vector3 anchor{0.0f, 0.0f, 0.0f};
    ASSERT_EQ(v->Visual_GetAnchorPoint(anchor, 5, 1), 1);
    const MAT_Vector3 at = label->Label_GetTypeWindow(SGS_Label::LT_COUNTRY)->m_Position;
    EXPECT_EQ(at.x, std::floor(anchor.x));
    EXPECT_EQ(at.y, std::floor(anchor.y));
    EXPECT_EQ(at.z, 0.0f);
}

TEST_F(LabelConditions, TypingNoticesThroughTheFilter)
{
    SGS_Visual* v = Loaded(u"ann");
    struct Row
    {
        int32_t filter, notice;
        bool shows;
    } rows[] = {{-1, 0, false}, {-1, 5, false}, {0, 0, true}, {0, 9, true}, {5, 5, true}, {5, 3, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.filter << " " << row.notice);
        SGS_Label* label = Start(v, kLabelMask, row.filter);
        ASSERT_NE(label, nullptr);
        m_User->TypingNotificationReceived.Event_Fire(row.notice);
        EXPECT_EQ(Shows(label, SGS_Label::LT_TYPING), row.shows);
        if (!row.shows) continue;
        EXPECT_GT(label->Label_GetTypingTime(), 0.0f);
        // The user's next line hides it.
        m_User->ChatMessageReceived.Event_Fire();
        EXPECT_FALSE(Shows(label, SGS_Label::LT_TYPING));
        EXPECT_EQ(label->Label_GetTypingTime(), 0.0f);
    }
    // A notice left alone goes after eight seconds.
    SGS_Label* label = Start(v, kLabelMask, 0);
    m_User->TypingNotificationReceived.Event_Fire(1);
    const float since = label->Label_GetTypingTime();
    ASSERT_TRUE(FrameUntil([&] { return m_Scene->Scene_GetTime() > since + 8.2f; }, 400, false));
    Frame(false);
    Frame(false);
    EXPECT_FALSE(Shows(label, SGS_Label::LT_TYPING));
}

TEST_F(LabelConditions, PresenceMarks)
{
    SGS_Visual* v = Loaded(u"ann");
    m_User->m_PresenceState = 3;
    SGS_Label* label = Start(v, kLabelMask);
    ASSERT_NE(label, nullptr);
    Key(OS_InputMessage::MT_KEYDOWN, 0x70);
    // Started in state 3: at least 2 and at least 3.
    EXPECT_TRUE(Shows(label, SGS_Label::LT_AWAY));
    EXPECT_TRUE(Shows(label, SGS_Label::LT_OCCUPIED));
    struct Row
    {
        int32_t state;
        bool away, occupied;
    } rows[] = {{2, true, false}, {3, false, true}, {1, false, false}, {0, false, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.state);
        m_User->User_SetPresenceState(row.state);
        EXPECT_EQ(Shows(label, SGS_Label::LT_AWAY), row.away);
        EXPECT_EQ(Shows(label, SGS_Label::LT_OCCUPIED), row.occupied);
    }
    // Without attention the marks hide.
    m_User->User_SetPresenceState(2);
    Key(OS_InputMessage::MT_KEYUP, 0x70);
    EXPECT_FALSE(Shows(label, SGS_Label::LT_AWAY));
}

// The tool tip opens while the pointer is over the avatar; a leave is ended by the next placement,
// so a leave and a new enter within one tick keep the tip without a new activation.
TEST_F(LabelConditions, TheToolTipTouchDefersTheLeaveByOneTick)
{
    SGS_Visual* v = Loaded(u"ann");
    SGS_Visual* other = Loaded(u"bob");
    SGS_Label* label = Start(v, kLabelMask);
    ASSERT_NE(label, nullptr);
    USI_Node_Window* tip = label->Label_GetTypeWindow(SGS_Label::LT_TOOLTIP);
    ASSERT_NE(tip, nullptr);
    LabelNotificationTrace trace("ToolTipButton");
    tip->observer = &trace;
    m_Scene->Scene_GetPick().ScenePick_Move({12.0f, 34.0f}, {0.0f, 0.0f});
    const std::vector<std::string> none;
    const std::vector<std::string> on = {"ToolTipButton ControlActivated"};
    const std::vector<std::string> off = {"ToolTipButton ControlDeactivated"};
    enum Action
    {
        ENTER,
        LEAVE,
        ENTER_OTHER,
        PLACE,
        PICK_LEFT,
        PICK_RIGHT,
        RELEASE_LEFT
    };
    struct Row
    {
        Action action;
        std::vector<std::string> sent;
        bool over; // bit 22 and the tip window
    } rows[] = {
        {ENTER, on, true},      {ENTER_OTHER, none, true}, {PLACE, none, true},
        {LEAVE, none, true},    {ENTER, none, true},       {PLACE, none, true},
        {LEAVE, none, true},    {PLACE, off, false},       {PLACE, none, false},
        {ENTER, on, true},      {PICK_RIGHT, none, true},  {RELEASE_LEFT, none, true},
        {PICK_LEFT, off, true}, {LEAVE, none, true},       {PLACE, off, false},
    };
    int step = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(step++);
        switch (row.action)
        {
        case ENTER:
            m_Scene->MemberTouched.Event_Fire(v, SGS_Member::ST_ENTERED);
            break;
        case LEAVE:
            m_Scene->MemberTouched.Event_Fire(v, SGS_Member::ST_LEFT);
            break;
        case ENTER_OTHER:
            m_Scene->MemberTouched.Event_Fire(other, SGS_Member::ST_ENTERED);
            break;
        case PLACE:
            label->Label_Place(m_Scene);
            break;
        case PICK_LEFT:
            m_Scene->MemberPicked.Event_Fire(v, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
            break;
        case PICK_RIGHT:
            m_Scene->MemberPicked.Event_Fire(v, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_RIGHT);
            break;
        case RELEASE_LEFT:
            m_Scene->MemberPicked.Event_Fire(v, SGS_Member::ST_LEFT, SGS_ScenePick::BT_LEFT);
            break;
        }
        EXPECT_EQ(trace.Take(), row.sent);
        EXPECT_EQ((label->Label_GetFlags() & SGS_Label::LF_POINTER_OVER_VISUAL) != 0, row.over);
        EXPECT_EQ(Shows(label, SGS_Label::LT_TOOLTIP), row.over);
    }
    // The tip opens at the scene's pointer.
    EXPECT_EQ(label->Menu_GetHandler().pointerPosition.x, 12.0f);
    EXPECT_EQ(label->Menu_GetHandler().pointerPosition.y, 34.0f);
    tip->observer = nullptr;
}

// The flag and the trophy sit 10 px left and right of the anchor above the avatar when both show;
// a hidden label moves nothing. The own avatar's pointer goes once the avatar walked.
TEST_F(LabelConditions, PlacementOfFlagAndTrophyAndTheWalkedPointer)
{
    SGS_TutorialAppState hub;
    SGS_Visual* v = Loaded(u"ann");
    m_User->m_Level = 3;
    SGS_Label* label = Start(v, (1ull << SGS_Label::LT_COUNTRY) | (1ull << SGS_Label::LT_TROPHY) |
                                    (1ull << SGS_Label::LT_AVATAR_POINTER));
    ASSERT_NE(label, nullptr);
    auto x = [&](int32_t type) { return label->Label_GetTypeWindow(type)->m_Position.x; };
    struct Row
    {
        bool f1;
        float country, trophy; // offsets from the floored anchor
    } rows[] = {{true, -10.0f, 10.0f}, {false, 0.0f, 0.0f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.f1);
        // Past the appearance window the flag follows F1 alone.
        ASSERT_TRUE(FrameUntil([&] { return m_Scene->Scene_GetTime() > label->Label_GetAppearanceTime() + 6.2f; },
                               400, false));
        Key(row.f1 ? OS_InputMessage::MT_KEYDOWN : OS_InputMessage::MT_KEYUP, 0x70);
        Frame(false);
        EXPECT_EQ(Shows(label, SGS_Label::LT_COUNTRY), row.f1);
        ASSERT_TRUE(Shows(label, SGS_Label::LT_TROPHY));
        MAT_Vector3 anchor{0.0f, 0.0f, 0.0f};
        ASSERT_EQ(v->Visual_GetAnchorPoint(anchor, 5, 1), 1);
        if (row.f1)
        {
            EXPECT_EQ(x(SGS_Label::LT_COUNTRY), std::floor(anchor.x) + row.country);
        }
        EXPECT_EQ(x(SGS_Label::LT_TROPHY), std::floor(anchor.x) + row.trophy);
        EXPECT_EQ(x(SGS_Label::LT_AVATAR_POINTER), std::floor(anchor.x));
    }
    // A visual that gives no anchor leaves the windows where they are.
    REN_Visual* render = v->Visual_GetRenderVisual();
    ASSERT_NE(render, nullptr);
    const float kept = x(SGS_Label::LT_TROPHY);
    render->Visual_SetVisible(0);
    v->Body_SetPosition({0.5f, 0.0f, 0.0f}, 0);
    MAT_Vector3 none{0.0f, 0.0f, 0.0f};
    ASSERT_EQ(v->Visual_GetAnchorPoint(none, 5, 1), 0);
    label->Label_Place(m_Scene);
    EXPECT_EQ(x(SGS_Label::LT_TROPHY), kept);
    render->Visual_SetVisible(1);
    label->Label_Place(m_Scene);
    EXPECT_NE(x(SGS_Label::LT_TROPHY), kept);
    v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
    for (int i = 0; i < 3; ++i) Frame(false);

    // The own avatar walked: its pointer goes.
    EXPECT_TRUE(Shows(label, SGS_Label::LT_AVATAR_POINTER));
    hub.UserWalked.Event_Fire(SGS_TutorialAppState::AT_ROOM);
    EXPECT_NE(label->Label_GetFlags() & SGS_Label::LF_WALKED, 0u);
    EXPECT_FALSE(Shows(label, SGS_Label::LT_AVATAR_POINTER));

    // Hidden, the label leaves its windows where they are.
    const float before = x(SGS_Label::LT_TROPHY);
    label->Menu_Hide(0.0f, 0.0f);
    v->Body_SetPosition({0.5f, 0.0f, 0.0f}, 0);
    for (int i = 0; i < 3; ++i) Frame(false);
    MAT_Vector3 moved{0.0f, 0.0f, 0.0f};
    ASSERT_EQ(v->Visual_GetAnchorPoint(moved, 5, 1), 1);
    ASSERT_NE(std::floor(moved.x), before);
    EXPECT_EQ(x(SGS_Label::LT_TROPHY), before);

}

// An update sets back what was changed from outside: a window hidden that should show shows again,
// one shown that should not hides, and one in a state outside the four is shown or hidden anew.
TEST_F(LabelConditions, AnUpdateSetsBackWindowsChangedFromOutside)
{
    SGS_Visual* v = Loaded(u"ann");
    m_User->m_PresenceState = 2;
    SGS_Label* label = Start(v, kLabelMask | (1ull << SGS_Label::LT_USERNAME));
    ASSERT_NE(label, nullptr);
    Key(OS_InputMessage::MT_KEYDOWN, 0x70);
    // With F1 held: flag, plate and away mark; no tip (no pointer), no typing, no occupied mark.
    const struct
    {
        int32_t type;
        bool shows;
    } wanted[] = {{SGS_Label::LT_TOOLTIP, false}, {SGS_Label::LT_COUNTRY, true},
                  {SGS_Label::LT_TYPING, false},  {SGS_Label::LT_AWAY, true},
                  {SGS_Label::LT_OCCUPIED, false}, {SGS_Label::LT_USERNAME, true}};
    for (const auto& w : wanted) ASSERT_EQ(Shows(label, w.type), w.shows) << w.type;
    enum Change
    {
        HIDE,
        SHOW,
        HIDDEN_STATE,
        SHOWN_STATE,
        ODD_STATE
    };
    for (const auto& w : wanted)
        for (Change change : {HIDE, SHOW, HIDDEN_STATE, SHOWN_STATE, ODD_STATE})
        {
            SCOPED_TRACE(::testing::Message() << w.type << " change " << change);
            USI_Node_Window* window = label->Label_GetTypeWindow(w.type);
            ASSERT_NE(window, nullptr);
            switch (change)
            {
            case HIDE: window->Hide(); break;
            case SHOW: window->Show(0); break;
            case HIDDEN_STATE: window->SetHiddenState(); break;
            case SHOWN_STATE: window->SetShownState(); break;
            case ODD_STATE: window->state = 7; break;
            }
            EXPECT_TRUE(label->Label_UpdateWindows());
            EXPECT_EQ(Shows(label, w.type), w.shows);
            // Every other window kept its state.
            for (const auto& other : wanted) EXPECT_EQ(Shows(label, other.type), other.shows) << other.type;
            if (change == ODD_STATE)
            {
                EXPECT_EQ(window->state,
                          w.shows ? USI_Node_Window::STATE_SHOWING : USI_Node_Window::STATE_HIDING);
            }
            for (int i = 0; i < 12; ++i) Frame(false);
        }
    // Nothing to show: the update answers false, and the label's windows keep still.
    m_User->User_SetPresenceState(1);
    Key(OS_InputMessage::MT_KEYUP, 0x70);
    for (int i = 0; i < 12; ++i) Frame(false);
    ASSERT_TRUE(FrameUntil([&] { return m_Scene->Scene_GetTime() > label->Label_GetAppearanceTime() + 6.2f; },
                           400, false));
    Frame(false);
    for (const auto& w : wanted) EXPECT_FALSE(Shows(label, w.type)) << w.type;
    EXPECT_FALSE(label->Label_UpdateWindows());
}

// Windows at the visual's foot and over its head each follow their own anchor, x and y floored,
// also after the visual moved.
TEST_F(LabelConditions, FootAndHeadWindowsFollowTheirOwnAnchors)
{
    SGS_Visual* v = Loaded(u"ann");
    m_User->m_PresenceState = 2;
    SGS_Label* label = Start(v, (1ull << SGS_Label::LT_COUNTRY) | (1ull << SGS_Label::LT_AWAY) |
                                    (1ull << SGS_Label::LT_USERNAME) | (1ull << SGS_Label::LT_IGNORED));
    ASSERT_NE(label, nullptr);
    Key(OS_InputMessage::MT_KEYDOWN, 0x70);
    for (const MAT_Vector3& at : {MAT_Vector3{0.0f, 0.0f, 0.0f}, MAT_Vector3{0.7f, -0.4f, 0.0f}})
    {
        SCOPED_TRACE(::testing::Message() << at.x << " " << at.y);
        v->Body_SetPosition(at, 0);
        Frame(false);
        label->Label_Place(m_Scene);
        MAT_Vector3 foot{0.0f, 0.0f, 0.0f}, head{0.0f, 0.0f, 0.0f};
        ASSERT_EQ(v->Visual_GetAnchorPoint(foot, 1, 1), 1);
        ASSERT_EQ(v->Visual_GetAnchorPoint(head, 5, 1), 1);
        ASSERT_NE(std::floor(foot.y), std::floor(head.y));
        const struct
        {
            int32_t type;
            const MAT_Vector3& anchor;
        } rows[] = {{SGS_Label::LT_AWAY, foot},
                    {SGS_Label::LT_USERNAME, foot},
                    {SGS_Label::LT_COUNTRY, head},
                    {SGS_Label::LT_IGNORED, head}};
        for (const auto& row : rows)
        {
            const MAT_Vector3 p = label->Label_GetTypeWindow(row.type)->m_Position;
            EXPECT_EQ(p, (MAT_Vector3{std::floor(row.anchor.x), std::floor(row.anchor.y), 0.0f})) << row.type;
        }
    }
}

// The placement keeps the label at the viewport's origin at once: a label moved away, or asked
// for the origin over time, is put back and its layout window placed again; a request already at
// the origin writes nothing.
TEST_F(LabelConditions, ThePlacementPutsTheLabelBackAtTheViewportsOrigin)
{
    SGS_Visual* v = Loaded(u"ann");
    m_User->m_PresenceState = 2;
    SGS_Label* label = Start(v, (1ull << SGS_Label::LT_COUNTRY) | (1ull << SGS_Label::LT_USERNAME));
    ASSERT_NE(label, nullptr);
    Key(OS_InputMessage::MT_KEYDOWN, 0x70);
    Frame(false);
    label->Label_Place(m_Scene);
    ASSERT_FALSE(label->Menu_IsHidden());
    USI_Node_Window* root = label->Menu_GetHandler().rootWindow.Get();
    ASSERT_NE(root, nullptr);
    const MAT_Vector3 placed = root->m_Position;
    const MAT_Vector3 moved{-1.0f, -1.0f, 0.0f};
    const struct
    {
        MAT_Vector2 point;
        int32_t relative;
        float duration;
        bool placedAgain;
    } rows[] = {{{300.0f, 200.0f}, 0, 0.0f, true},
                {{0.0f, 0.0f}, 1, 0.5f, true},
                {{3.0f, 0.0f}, 1, 0.0f, true},
                {{0.0f, 0.0f}, 1, 0.0f, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.point.x << " " << row.relative << " " << row.duration);
        label->Menu_SetPosition(row.point, row.relative, row.duration, MAT_Vector2{0.0f, 0.0f});
        root->m_Position = moved;
        label->Label_Place(m_Scene);
        PIG_Point at{-1, -1};
        label->Menu_GetScreenPosition(at, 1, 0);
        EXPECT_EQ(at.x, 0);
        EXPECT_EQ(at.y, 0);
        EXPECT_EQ(root->m_Position, row.placedAgain ? placed : moved);
        root->m_Position = placed;
    }
}

// A type window deleted from the layout drops out: it reads as none, and the others go on being
// shown and following their anchors, also when the one deleted was placed the tick before.
TEST_F(LabelConditions, ADeletedTypeWindowDropsOut)
{
    SGS_Visual* v = Loaded(u"ann");
    m_User->m_PresenceState = 2;
    SGS_Label* label = Start(v, (1ull << SGS_Label::LT_COUNTRY) | (1ull << SGS_Label::LT_AWAY) |
                                    (1ull << SGS_Label::LT_USERNAME) | (1ull << SGS_Label::LT_IGNORED));
    ASSERT_NE(label, nullptr);
    Key(OS_InputMessage::MT_KEYDOWN, 0x70);
    Frame(false);
    const struct
    {
        int32_t type;
        bool atFoot;
    } windows[] = {{SGS_Label::LT_AWAY, true}, {SGS_Label::LT_COUNTRY, false}, {SGS_Label::LT_USERNAME, true}};
    float x = 0.0f;
    for (size_t gone = 0; gone < std::size(windows); ++gone)
    {
        SCOPED_TRACE(windows[gone].type);
        USI_Node_Window* window = label->Label_GetTypeWindow(windows[gone].type);
        ASSERT_NE(window, nullptr);
        window->m_Parent->RemoveChild(window);
        delete window;
        EXPECT_EQ(label->Label_GetTypeWindow(windows[gone].type), nullptr);
        x += 0.6f;
        v->Body_SetPosition({x, 0.3f, 0.0f}, 0);
        Frame(false);
        label->Label_Place(m_Scene);
        EXPECT_TRUE(label->Label_UpdateWindows());
        MAT_Vector3 foot{0.0f, 0.0f, 0.0f}, head{0.0f, 0.0f, 0.0f};
        ASSERT_EQ(v->Visual_GetAnchorPoint(foot, 1, 1), 1);
        ASSERT_EQ(v->Visual_GetAnchorPoint(head, 5, 1), 1);
        for (size_t left = gone + 1; left < std::size(windows); ++left)
        {
            const MAT_Vector3& anchor = windows[left].atFoot ? foot : head;
            EXPECT_TRUE(Shows(label, windows[left].type)) << windows[left].type;
            EXPECT_EQ(label->Label_GetTypeWindow(windows[left].type)->m_Position,
                      (MAT_Vector3{std::floor(anchor.x), std::floor(anchor.y), 0.0f}))
                << windows[left].type;
        }
    }
}

// A station pointer shows while the seat check passes and the seat is not locked; the tutorial hub
// is told each change of the DJ pointer.
TEST_F(LabelConditions, StationPointersFollowTheSeatCheckAndItsLocks)
{
    ASSERT_NO_FATAL_FAILURE(ContentLayout("label", "label.usi"));
    SGS_TutorialAppState hub;
    LabelEventTrace events;
    EVS_Connect(hub.DJPartyStationChangedState, &hub, &events, events.m_Handlers[0],
                &LabelEventTrace::OnStation);
    const char16_t* open = u"{\"djSeat\":{},\"quizSeat\":{}}";
    SGS_Visual* seat = LoadedItem(u"booth", u"seat", 31, open, open);
    SGS_Label* dj = m_Scene->FindMember<SGS_Label>(u"djstationpointerlabel", seat);
    SGS_Label* quiz = m_Scene->FindMember<SGS_Label>(u"quizstationpointerlabel", seat);
    ASSERT_NE(dj, nullptr);
    ASSERT_NE(quiz, nullptr);
    ASSERT_NE(dj->Label_GetTypeWindow(SGS_Label::LT_DJ_POINTER), nullptr);
    // Hidden while the seat was loading, shown once it can be drawn.
    EXPECT_EQ(events.m_States, (std::vector<int32_t>{1, 0}));
    events.m_States.clear();
    SGD_Object* item = ItemOf(seat);
    struct Row
    {
        const char* what;
        std::function<void()> change;
        bool dj, quiz;
        std::vector<int32_t> told;
    } rows[] = {
        {"open", [] {}, true, true, {}},
        {"locked", [&] { item->SlotLocked.Event_Fire(2); }, false, false, {1}},
        {"unlocked", [&] { item->SlotUnlocked.Event_Fire(2); }, true, true, {0}},
        // The own user (level 0) is below the DJ level; the quiz seat is still open.
        {"DJ level 10",
         [&] { item->Object_SetMetaText(SGD_Object::Text(u"{\"djSeat\":{\"level\":10},\"quizSeat\":{}}")); },
         false,
         true,
         {1}},
        {"a second later", [&] { m_Scene->SceneCallsPerSecond1.Event_Fire(); }, false, true, {}},
        {"open again", [&] { item->Object_SetMetaText(SGD_Object::Text(open)); }, true, true, {0}},
        {"locked again", [&] { item->SlotLocked.Event_Fire(3); }, false, false, {1}},
        {"unlocked, DJ level 10",
         [&]
         {
             item->Object_SetMetaText(SGD_Object::Text(u"{\"djSeat\":{\"level\":10},\"quizSeat\":{}}"));
             item->SlotUnlocked.Event_Fire(3);
         },
         false,
         true,
         {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.change();
        EXPECT_EQ(Shows(dj, SGS_Label::LT_DJ_POINTER), row.dj);
        EXPECT_EQ(Shows(quiz, SGS_Label::LT_QUIZ_POINTER), row.quiz);
        EXPECT_EQ(events.m_States, row.told);
        events.m_States.clear();
        EXPECT_EQ(hub.TutorialAppState_FindDJStation(row.dj ? 0 : 1), seat);
    }
    // A running quiz show hides the quiz pointer at the next seat check.
    auto* show = m_Scene->CreateMember<SGS_QuizShow>(u"0", nullptr, 0);
    auto* panel = static_cast<SGS_QuizBrowser*>(
        m_Scene->Scene_CreateMember(u"SGS_QuizBrowser", u"1", m_Scene->Scene_GetMemberNode()));
    ASSERT_NE(show, nullptr);
    ASSERT_NE(panel, nullptr);
    show->QuizShow_Start(m_Scene);
    ASSERT_EQ(show->QuizShow_OpenBrowser(), 1);
    for (int32_t state : {1, 0, 1, 2})
    {
        SCOPED_TRACE(state);
        panel->QuizBrowser_SetQuizState(state);
        m_Scene->SceneCallsPerSecond1.Event_Fire();
        EXPECT_EQ(Shows(quiz, SGS_Label::LT_QUIZ_POINTER), state != 1);
    }

    // The pointer's kind: the ranked pointer (child 1) only for a ranked station.
    struct Kind
    {
        const char16_t* meta;
        int32_t child;
    } kinds[] = {
        {u"{\"djSeat\":{\"ranked\":1}}", 1}, {u"{\"djSeat\":{\"ranked\":0}}", 0}, {u"{\"djSeat\":{}}", 0}};
    int n = 0;
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(Narrow(kind.meta));
        const std::u16string name = u"kind" + std::u16string(1, char16_t(u'0' + n));
        SGS_Visual* station = LoadedItem(name.c_str(), u"seat", 40 + n++, u"{\"djSeat\":{}}", kind.meta);
        SGS_Label* label = m_Scene->FindMember<SGS_Label>(u"djstationpointerlabel", station);
        ASSERT_NE(label, nullptr);
        auto* types = USI_Node_Switch::DynamicCast(
            label->Menu_GetWindow()->FindNodeByName(u"DjStationPointerTypeSwitch"));
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->ActiveChild, kind.child);
        EXPECT_TRUE(Shows(label, SGS_Label::LT_DJ_POINTER));
    }
}

// The station pointers take their scales from the options at the start and from the options'
// events later; a missing value gives the zero vector.
TEST_F(LabelConditions, PointerScalesComeFromTheOptions)
{
    SGS_Visual* v = Loaded(u"ann");
    SGD_Options* options = MakeOptions();
    const uint64_t mask = (1ull << SGS_Label::LT_DJ_POINTER) | (1ull << SGS_Label::LT_QUIZ_POINTER);
    auto scale = [](SGS_Label* label, int32_t type)
    {
        const MAT_Vector3 s = label->Label_GetTypeWindow(type)->m_Scale;
        return std::vector<float>{s.x, s.y, s.z};
    };
    // Without the values.
    SGS_Label* bare = Start(v, mask);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(scale(bare, SGS_Label::LT_DJ_POINTER), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(scale(bare, SGS_Label::LT_QUIZ_POINTER), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    for (const char16_t* name : {u"pointersizescaledj", u"pointersizescalequiz"})
    {
        auto* vector = static_cast<DAB_Vector3*>(m_Factory.Node_Create(u"dab_vector3", name, 1));
        vector->Value_SetCount(1);
        options->Node_ChildAttach(vector);
    }
    options->Options_SetPointerSizeScaleDJ({0.5f, 0.5f, 1.0f});
    options->Options_SetPointerSizeScaleQuiz({2.0f, 2.0f, 1.0f});
    SGS_Label* label = Start(v, mask);
    ASSERT_NE(label, nullptr);
    struct Row
    {
        const char* what;
        std::function<void()> change;
        std::vector<float> dj, quiz;
    } rows[] = {
        {"at the start", [] {}, {0.5f, 0.5f, 1.0f}, {2.0f, 2.0f, 1.0f}},
        {"DJ changed",
         [&] {
             options->Options_SetPointerSizeScaleDJ({0.75f, 0.25f, 1.0f});
         },
         {0.75f, 0.25f, 1.0f},
         {2.0f, 2.0f, 1.0f}},
        {"quiz changed",
         [&] {
             options->Options_SetPointerSizeScaleQuiz({1.5f, 1.5f, 0.5f});
         },
         {0.75f, 0.25f, 1.0f},
         {1.5f, 1.5f, 0.5f}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.change();
        EXPECT_EQ(scale(label, SGS_Label::LT_DJ_POINTER), row.dj);
        EXPECT_EQ(scale(label, SGS_Label::LT_QUIZ_POINTER), row.quiz);
    }
    // The label started before the values follows the events too.
    EXPECT_EQ(scale(bare, SGS_Label::LT_DJ_POINTER), (std::vector<float>{0.75f, 0.25f, 1.0f}));
}

// The info label's size: half over linked items while the option is on (F1 inverts it), else
// hidden; it follows the item's anchor each tick.
TEST_F(LabelConditions, TheInfoLabelsSizeFollowsOptionAndF1)
{
    std::ifstream in(std::string(TARVO_TEST_FIXTURES) + "/../../content/gui/objectinfolabel.usi",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    m_Layouts->Layout("infocontent", text.str());
    auto* options = static_cast<SGD_Options*>(m_Factory.Node_Create(u"SGD_Options", u"options", 0));
    ASSERT_NE(options, nullptr);
    m_DataNodes.push_back(options);
    auto* flag = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", u"showitemlinklabels", 1));
    flag->Value_SetCount(1);
    options->Node_ChildAttach(flag);
    TST_GetPresenceHost().options = [options] { return options; };
    SGS_Visual* v = Loaded(u"door");
    auto* label =
        static_cast<SGS_ObjectInfoLabel*>(m_Scene->Scene_CreateMember(u"SGS_ObjectInfoLabel", u"0", v));
    ASSERT_NE(label, nullptr);
    UseLayoutFile(label, u"gui/infocontent.usi");
    label->ObjectInfoLabel_Start(v);
    struct Row
    {
        int32_t option;
        bool f1;
        float scale; // 0: hidden
    } rows[] = {{1, false, 0.5f}, {1, true, 0.0f}, {0, true, 0.5f}, {0, false, 0.0f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << "option " << row.option << " F1 " << row.f1);
        options->Options_SetShowItemLinkLabels(row.option);
        Key(row.f1 ? OS_InputMessage::MT_KEYDOWN : OS_InputMessage::MT_KEYUP, 0x70);
        ExpectInfoScale(label, row.scale);
        if (row.scale == 0.0f) continue;
        // Placed at the floored anchor of kind 8.
        MAT_Vector3 anchor{0.0f, 0.0f, 0.0f};
        ASSERT_EQ(v->Visual_GetAnchorPoint(anchor, 8, 1), 1);
        PIG_Point at{0, 0};
        label->Menu_GetScreenPosition(at, 0, 0);
        EXPECT_NEAR(float(at.x), std::floor(anchor.x), 1.0f);
    }
    TST_GetPresenceHost().options = nullptr;
}
// The info label that holds the scene's input focus shows at full size, whatever the option;
// other linked items show at half size while the option is on. (Visuals never take the focus.)
TEST_F(LabelConditions, TheFocusedInfoLabelShowsAtFullSize)
{
    ASSERT_NO_FATAL_FAILURE(ContentLayout("infocontent", "objectinfolabel.usi"));
    SGD_Options* options = MakeOptions();
    SGS_Visual* v = Loaded(u"door");
    SGS_Visual* w = Loaded(u"wall");
    SGS_ObjectInfoLabel* label = StartInfo(v);
    SGS_ObjectInfoLabel* other = StartInfo(w);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(other, nullptr);
    // The labels take the focus as windows that ask for it would.
    for (SGS_ObjectInfoLabel* member : {label, other})
        member->Member_SetFlags(member->Member_GetFlags() | SGS_Member::MF_FOCUSABLE);
    enum Focus
    {
        NONE,
        LABEL,
        OTHER
    };
    struct Row
    {
        Focus focus;
        int32_t option;
        float scale; // 0: hidden
    } rows[] = {{NONE, 0, 0.0f}, {LABEL, 0, 1.0f}, {LABEL, 1, 1.0f}, {OTHER, 1, 0.5f},
                {NONE, 1, 0.5f}, {OTHER, 0, 0.0f}, {LABEL, 0, 1.0f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << "focus " << row.focus << " option " << row.option);
        SGS_Member* focus = row.focus == LABEL ? label : row.focus == OTHER ? other : nullptr;
        m_Scene->Scene_SetInputFocus(SGS_Member::CH_FOCUSED, focus);
        ASSERT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_FOCUSED), focus);
        options->Options_SetShowItemLinkLabels(row.option);
        // The pointer on the item re-decides.
        v->MemberTouched.Event_Fire(SGS_Member::ST_ENTERED);
        ExpectInfoScale(label, row.scale);
    }
    // Shown at half size, the label hides at the next tick once the item gives no anchor.
    m_Scene->Scene_SetInputFocus(SGS_Member::CH_FOCUSED, nullptr);
    options->Options_SetShowItemLinkLabels(1);
    ExpectInfoScale(label, 0.5f);
    v->Visual_GetRenderVisual()->Visual_SetVisible(0);
    m_Scene->SceneCallsPerSimulation.Event_Fire();
    EXPECT_FALSE(label->Menu_IsShown());
    v->Visual_GetRenderVisual()->Visual_SetVisible(1);

    // A character message with the code of F1 is not F1.
    const int32_t before = label->ObjectInfoLabel_GetFlags();
    Key(OS_InputMessage::MT_CHARACTER, 0x70);
    EXPECT_EQ(label->ObjectInfoLabel_GetFlags(), before);
    Key(OS_InputMessage::MT_KEYDOWN, 0x70);
    EXPECT_NE(label->ObjectInfoLabel_GetFlags() & SGS_ObjectInfoLabel::OF_F1_HELD, 0);
    Key(OS_InputMessage::MT_KEYUP, 0x70);
    EXPECT_EQ(label->ObjectInfoLabel_GetFlags() & SGS_ObjectInfoLabel::OF_F1_HELD, 0);
}

// A pet's label sits at the pet's anchor 3; hidden, it fades after 0.1 s, an own pet's after 2 s
// (time to press its icon).
TEST_F(LabelConditions, APetsLabelHidesLaterForItsOwner)
{
    ASSERT_NO_FATAL_FAILURE(ContentLayout("infocontent", "objectinfolabel.usi"));
    SGD_Options* options = MakeOptions();
    MakeInventory(55);
    struct Row
    {
        int32_t id;
        bool own;
        float hiddenBy; // seconds after the hide
    } rows[] = {{55, true, 2.0f}, {56, false, 0.1f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.id);
        const std::u16string name = u"pet" + std::u16string(1, char16_t(u'0' + row.id % 10));
        SGS_Visual* pet = LoadedItem(name.c_str(), u"anim", row.id, u"", u"{\"slotpet\":{}}");
        SGS_ObjectInfoLabel* label = StartInfo(pet);
        ASSERT_NE(label, nullptr);
        EXPECT_NE(label->ObjectInfoLabel_GetFlags() & SGS_ObjectInfoLabel::OF_PET, 0);
        EXPECT_EQ((label->ObjectInfoLabel_GetFlags() & SGS_ObjectInfoLabel::OF_OWN_PET) != 0, row.own);
        options->Options_SetShowItemLinkLabels(1);
        for (int i = 0; i < 12; ++i) Frame(false);
        ASSERT_TRUE(label->Menu_IsShown());
        MAT_Vector3 anchor{0.0f, 0.0f, 0.0f};
        ASSERT_EQ(pet->Visual_GetAnchorPoint(anchor, 3, 1), 1);
        PIG_Point at{0, 0};
        label->Menu_GetScreenPosition(at, 0, 0);
        EXPECT_NEAR(float(at.x), std::floor(anchor.x), 1.0f);
        EXPECT_NEAR(float(at.y), std::floor(anchor.y), 1.0f);

        options->Options_SetShowItemLinkLabels(0);
        ASSERT_NO_FATAL_FAILURE(FramesUntilTime(row.hiddenBy - 0.05f));
        EXPECT_FALSE(label->Menu_IsHidden());
        ASSERT_NO_FATAL_FAILURE(FramesUntilTime(0.25f));
        EXPECT_TRUE(label->Menu_IsHidden());
    }
}

// While the scene is in edit mode no info label is shown anew; switching edit mode off hides a
// label that shows.
TEST_F(LabelConditions, EditModeShowsNoNewInfoLabel)
{
    ASSERT_NO_FATAL_FAILURE(ContentLayout("infocontent", "objectinfolabel.usi"));
    SGD_Options* options = MakeOptions();
    SGS_Visual* v = Loaded(u"door");
    SGS_ObjectInfoLabel* label = StartInfo(v);
    ASSERT_NE(label, nullptr);
    const uint32_t flags = m_Scene->Scene_GetFlags();
    m_Scene->Scene_SetFlags(flags | SGS_Scene::FLAG_EDIT_MODE);
    EXPECT_EQ(label->ObjectInfoLabel_Show(1, 0), 0);
    options->Options_SetShowItemLinkLabels(1);
    for (int i = 0; i < 12; ++i) Frame(false);
    EXPECT_FALSE(label->Menu_IsShown());
    // Out of edit mode the same decision shows it.
    m_Scene->Scene_SetFlags(flags);
    Key(OS_InputMessage::MT_KEYDOWN, 0x41);
    for (int i = 0; i < 12; ++i) Frame(false);
    ASSERT_TRUE(label->Menu_IsShown());
    // Switched on, a shown label stays; switched off, it hides at once (over 0.2 s).
    m_Scene->SceneEditModeOnOff.Event_Fire(1);
    EXPECT_TRUE(label->Menu_IsShown());
    m_Scene->SceneEditModeOnOff.Event_Fire(0);
    EXPECT_FALSE(label->Menu_IsShown());
    const SGS_Member::ChannelSlot& hiding = label->Member_GetChannel(SGS_Member::CH_HIDING);
    EXPECT_TRUE(hiding.state == SGS_Member::ST_ENTERED || label->Menu_IsHidden());
}

// The tick asks a shown info label's fade for the show over 0.2 s again once the request changed:
// after a hide from outside (not in edit mode) and after the fade was released.
TEST_F(LabelConditions, TheTickShowsAnInfoLabelAgainAfterItsFadeChanged)
{
    ASSERT_NO_FATAL_FAILURE(ContentLayout("infocontent", "objectinfolabel.usi"));
    SGD_Options* options = MakeOptions();
    SGS_Visual* v = Loaded(u"door");
    SGS_ObjectInfoLabel* label = StartInfo(v);
    ASSERT_NE(label, nullptr);
    options->Options_SetShowItemLinkLabels(1);
    for (int i = 0; i < 12; ++i) Frame(false);
    ASSERT_TRUE(label->Menu_IsShown());
    const uint32_t flags = m_Scene->Scene_GetFlags();
    enum Change
    {
        HIDE,
        HIDE_IN_EDIT_MODE,
        RELEASE,
    };
    const struct
    {
        Change change;
        int32_t kind; // of the pending request after the tick: 0 show, 1 hide
    } rows[] = {{HIDE, 0}, {HIDE_IN_EDIT_MODE, 1}, {HIDE, 0}, {RELEASE, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.change);
        for (int i = 0; i < 2; ++i) m_Scene->SceneCallsPerSimulation.Event_Fire();
        switch (row.change)
        {
        case HIDE:
            label->Member_Hide(0.1f, 0.0f);
            break;
        case HIDE_IN_EDIT_MODE:
            m_Scene->Scene_SetFlags(flags | SGS_Scene::FLAG_EDIT_MODE);
            label->Member_Hide(0.1f, 0.0f);
            break;
        case RELEASE:
            label->Member_ReleaseShowHide();
            break;
        }
        m_Scene->SceneCallsPerSimulation.Event_Fire();
        const INT_ShowHide* fade = label->Member_FindShowHide();
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->ShowHide_GetPending().kind, row.kind);
        EXPECT_EQ(fade->ShowHide_GetPending().duration, row.kind == 0 ? 0.2f : 0.1f);
        m_Scene->Scene_SetFlags(flags);
        for (int i = 0; i < 12; ++i) Frame(false);
        ASSERT_TRUE(label->Menu_IsShown());
    }
}

// A music item's icon: playing here (3) when the scene starts this item's music, else not
// playing (2); other items ignore the music.
TEST_F(LabelConditions, MusicEventsSetTheMusicIcon)
{
    ASSERT_NO_FATAL_FAILURE(ContentLayout("infocontent", "objectinfolabel.usi"));
    SGS_Visual* radio = LoadedItem(u"radio", u"anim", 77, u"{\"music\":{}}");
    SGS_Visual* lamp = LoadedItem(u"lamp", u"anim", 78, u"{\"door\":{}}");
    SGS_ObjectInfoLabel* music = StartInfo(radio);
    SGS_ObjectInfoLabel* door = StartInfo(lamp);
    ASSERT_NE(music, nullptr);
    ASSERT_NE(door, nullptr);
    music->ObjectInfoLabel_SetIconType(0);
    door->ObjectInfoLabel_SetIconType(1);
    struct Row
    {
        const char* what;
        std::function<void()> event;
        int32_t icon;
    } rows[] = {
        {"this item started", [&] { m_Scene->Scene_SetMusicPlaying(77); }, 3},
        {"another item started", [&] { m_Scene->Scene_SetMusicPlaying(12); }, 2},
        {"this item again", [&] { m_Scene->Scene_SetMusicPlaying(77); }, 3},
        {"stopped", [&] { m_Scene->Scene_StopMusic(); }, 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.event();
        EXPECT_EQ(music->ObjectInfoLabel_GetIconKind(), row.icon);
        EXPECT_EQ(InfoIcon(music), row.icon);
        EXPECT_EQ(InfoLinkState(music), "Normal");
        EXPECT_EQ(InfoIcon(door), 1);
    }
}

// The icon opens the link editor: for an own pet with the inventory's item, for an unranked DJ
// station the user may pick up with the room's item; a pet not owned has its icon disabled.
TEST_F(LabelConditions, TheIconOpensTheLinkEditor)
{
    ASSERT_NO_FATAL_FAILURE(ContentLayout("infocontent", "objectinfolabel.usi"));
    SGI_InterfaceController ui;
    TST_GetUiHost().interfaceController = [&ui] { return &ui; };
    LabelEventTrace events;
    EVS_Connect(ui.ShowLinkEdit, &ui, &events, events.m_Handlers[0], &LabelEventTrace::OnLinkEdit);
    SGD_Object* mine = MakeInventory(55);

    // Pets.
    SGS_ObjectInfoLabel* own = StartInfo(LoadedItem(u"own", u"anim", 55, u"", u"{\"slotpet\":{}}"));
    SGS_ObjectInfoLabel* stray = StartInfo(LoadedItem(u"stray", u"anim", 56, u"", u"{\"slotpet\":{}}"));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(stray, nullptr);
    own->ObjectInfoLabel_SetIconType(8);
    stray->ObjectInfoLabel_SetIconType(8);
    EXPECT_TRUE(InfoIconEnabled(own));
    EXPECT_FALSE(InfoIconEnabled(stray));
    own->ObjectInfoLabel_GetObserver().IconClicked.Event_Fire();
    stray->ObjectInfoLabel_GetObserver().IconClicked.Event_Fire();
    stray->ObjectInfoLabel_OpenLinkEdit();
    EXPECT_EQ(events.m_Edited, (std::vector<DAB_Node*>{mine}));
    events.m_Edited.clear();

    // An unranked DJ station in a room whose own user 7 owns the item: its rules as text.
    auto* room =
        static_cast<SGD_ChatSceneController*>(m_Factory.Node_Create(u"SGD_ChatSceneController", u"room", 0));
    m_DataNodes.push_back(room);
    for (const char16_t* name : {u"userid", u"permissions"})
    {
        auto* value = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", name, 1));
        value->Value_SetCount(1);
        room->Node_ChildAttach(value);
    }
    room->FindNode<DAB_S32>(u"userid")->S32_SetValue(7, 0);
    DAB_Node* items = m_Factory.Node_Create(u"dab_node", u"items", 0);
    room->Node_ChildAttach(items);
    auto* roomItem = static_cast<SGD_Object*>(m_Factory.Node_Create(u"SGD_Object", u"31", 0));
    roomItem->m_ObjectId = 31;
    roomItem->m_OwnerId = 7;
    items->Node_ChildAttach(roomItem);
    m_Scene->Scene_SetRoomController(room);
    struct StationRow
    {
        const char16_t* meta;
        std::string text;
    } texts[] = {
        {u"{\"djSeat\":{\"maxSongs\":1,\"songDurationMax\":300,\"access\":0}}", "1 song, 5:00, everyone"},
        {u"{\"djSeat\":{\"maxSongs\":2,\"songDurationMax\":420,\"access\":1}}", "2 songs, buddies"},
        {u"{\"djSeat\":{\"maxSongs\":0,\"songDurationMax\":60,\"access\":2}}", "1:00, owner only"},
        {u"{\"djSeat\":{\"ranked\":0,\"songDurationMax\":900}}", "15:00, everyone"},
    };
    SGS_Visual* booth = LoadedItem(u"booth", u"seat", 31, u"{\"djSeat\":{}}", texts[0].meta);
    SGS_ObjectInfoLabel* station = StartInfo(booth);
    ASSERT_NE(station, nullptr);
    for (const StationRow& row : texts)
    {
        SCOPED_TRACE(row.text);
        ItemOf(booth)->Object_SetMetaText(SGD_Object::Text(row.meta));
        ASSERT_TRUE(station->ObjectInfoLabel_FillStationText());
        EXPECT_EQ(Narrow(station->ObjectInfoLabel_GetText()), row.text);
        EXPECT_EQ(InfoIcon(station), 7);
        EXPECT_EQ(InfoLinkState(station), "Normal");
    }
    // Without the right to pick the item up the icon is disabled; the right granted, the next
    // change of the room's permissions enables it.
    EXPECT_FALSE(InfoIconEnabled(station));
    station->ObjectInfoLabel_OpenLinkEdit();
    EXPECT_TRUE(events.m_Edited.empty());
    room->FindNode<DAB_S32>(u"permissions")->S32_SetValue(SGD_ChatSceneController::PERMISSION_PICK, 0);
    room->PermissionsChanged.Event_Fire();
    EXPECT_TRUE(InfoIconEnabled(station));
    station->ObjectInfoLabel_GetObserver().IconClicked.Event_Fire();
    EXPECT_EQ(events.m_Edited, (std::vector<DAB_Node*>{roomItem}));
    // A ranked station's icon opens nothing.
    events.m_Edited.clear();
    ItemOf(booth)->Object_SetMetaText(SGD_Object::Text(u"{\"djSeat\":{\"ranked\":1,\"level\":3}}"));
    ASSERT_TRUE(station->ObjectInfoLabel_FillStationText());
    EXPECT_EQ(Narrow(station->ObjectInfoLabel_GetText()), "DJ Level 3+");
    station->ObjectInfoLabel_OpenLinkEdit();
    EXPECT_TRUE(events.m_Edited.empty());
    m_Scene->Scene_SetRoomController(nullptr);
}

// A left press on the label activates the item as a click on it would: a door asks for its room.
// The hand cursor shows while the item has an active link.
TEST_F(LabelConditions, PressingTheInfoLabelActivatesTheItem)
{
    ASSERT_NO_FATAL_FAILURE(ContentLayout("infocontent", "objectinfolabel.usi"));
    SGS_Visual* v = LoadedItem(u"door", u"anim", 90, u"");
    EMB_Embeds* embeds = v->Visual_GetEmbeds(1);
    ASSERT_NE(embeds, nullptr);
    auto* door =
        static_cast<EMB_Door*>(EMB_CreateEmbed(embeds, EMB_Door::GetStaticClass()->Class_GetName(), 1));
    ASSERT_NE(door, nullptr);
    SGS_ObjectInfoLabel* label = StartInfo(v);
    ASSERT_NE(label, nullptr);
    LabelEventTrace events;
    EVS_Connect(v->RoomLinkActivated, v, &events, events.m_Handlers[2], &LabelEventTrace::OnRoomLink);
    const MAT_Vector2 point{0.0f, 0.0f};
    const int32_t plain = label->Member_GetCursor(point);
    EXPECT_NE(plain, 13);
    // The door of the item's meta in its place.
    const auto remakeDoor = [&](const char16_t* meta)
    {
        DAB_Node* old = door;
        m_Factory.Factory_DeleteNode(&old, 0, 1);
        static_cast<SGD_Object*>(v->Visual_GetDataNode()->Node_GetParent())->m_Meta = SGD_Object::Text(meta);
        door = static_cast<EMB_Door*>(EMB_CreateEmbed(embeds, EMB_Door::GetStaticClass()->Class_GetName(), 1));
    };
    remakeDoor(uR"({"door":{"id":5}})");
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(v->Visual_HasActiveEmbed(), 1);
    EXPECT_EQ(label->Member_GetCursor(point), 13);
    struct Row
    {
        SGS_Member::STATE_TRANSITION transition;
        SGS_ScenePick::BUTTON_TYPE button;
        int links;
    } rows[] = {{SGS_Member::ST_ENTERED, SGS_ScenePick::BT_RIGHT, 0},
                {SGS_Member::ST_LEFT, SGS_ScenePick::BT_LEFT, 0},
                {SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT, 1}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.transition << " " << row.button);
        events.m_RoomLinks = 0;
        label->MemberSelected.Event_Fire(row.transition, row.button);
        EXPECT_EQ(events.m_RoomLinks, row.links);
    }
    // No link: the label's own cursor again.
    remakeDoor(uR"({"door":{"id":0}})");
    EXPECT_EQ(label->Member_GetCursor(point), plain);
}
} // namespace
