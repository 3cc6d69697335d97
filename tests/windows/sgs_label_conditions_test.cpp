// The avatar label over a visual with a real asset from the loopback host: readiness and the
// appearance window, F1, typing notices through the filter, presence marks and the placement of
// the flag at the visual's anchor.
#include "scene/avatar/visual_world.h"

#include "data/dab_value.h"
#include "platform/os_input_message.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_services.h"
#include "support/narrow.h"
#include "support/test_paths.h"
#include "ui/ui_text_support.h"
#include "ui/usi_node_window.h"
#include "windows/sgs_label.h"
#include "windows/sgs_object_info_label.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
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
        VisualWorld::TearDown();
        MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();
    }

    SGS_Label* Start(SGS_Visual* v, uint64_t mask, int32_t filter = 0)
    {
        const std::u16string name = u"label" + std::u16string(1, char16_t(u'a' + m_Count++));
        auto* label = static_cast<SGS_Label*>(m_Scene->Scene_CreateMember(u"SGS_Label", name.c_str(), v));
        EXPECT_NE(label, nullptr);
        if (!label) return nullptr;
        auto* usi = label->FindNode<DAB_String>(MOS_StringTemp(u"usi"));
        if (!usi)
        {
            usi = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 1));
            label->Node_ChildAttach(usi);
        }
        usi->Value_SetCount(1);
        usi->String_SetValue(MOS_StringTemp(u"gui/labelcontent.usi"), 0);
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
    SGP_GetPresenceServices().options = [options] { return options; };
    SGS_Visual* v = Loaded(u"door");
    auto* label =
        static_cast<SGS_ObjectInfoLabel*>(m_Scene->Scene_CreateMember(u"SGS_ObjectInfoLabel", u"0", v));
    ASSERT_NE(label, nullptr);
    auto* usi = label->FindNode<DAB_String>(MOS_StringTemp(u"usi"));
    if (!usi)
    {
        usi = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 1));
        label->Node_ChildAttach(usi);
    }
    usi->Value_SetCount(1);
    usi->String_SetValue(MOS_StringTemp(u"gui/infocontent.usi"), 0);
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
        for (int i = 0; i < 12; ++i) Frame(false);
        EXPECT_EQ(label->Menu_IsHidden() != 0, row.scale == 0.0f);
        if (row.scale == 0.0f) continue;
        MAT_Vector2 target{0.0f, 0.0f};
        label->Menu_GetScaleTarget(target, 0);
        EXPECT_FLOAT_EQ(target.x, row.scale);
        // Placed at the floored anchor of kind 8.
        MAT_Vector3 anchor{0.0f, 0.0f, 0.0f};
        ASSERT_EQ(v->Visual_GetAnchorPoint(anchor, 8, 1), 1);
        PIG_Point at{0, 0};
        label->Menu_GetScreenPosition(at, 0, 0);
        EXPECT_NEAR(float(at.x), std::floor(anchor.x), 1.0f);
    }
    SGP_GetPresenceServices().options = nullptr;
}
} // namespace
