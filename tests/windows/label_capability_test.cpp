// Avatar labels in the start scene of the real application window and render device: two users'
// name plates and flags show for six seconds after their visuals appear, then hide, and show again
// at their visuals' anchor points while F1 is held, pressed and released through the application
// window's key messages; a typing notice shows the typing mark and the user's next line hides it.
#include "windows/scene_window_world.h"

#include "application/src/application_main/sgb_factory.h"
#include "asset/kinds/sga_visual.h"
#include "data/dab_value.h"
#include "presence/sgd_user.h"
#include "scene/avatar/sgs_visual.h"
#include "support/given_asset_visual.h"
#include "ui/usi_node_window.h"
#include "window/vis_viewport.h"
#include "windows/sgs_label.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
namespace desk = port::desktop;

class LabelCapability : public SceneWindowTest
{
protected:
    void SetUp() override
    {
        SceneWindowTest::SetUp();
        if (HasFatalFailure()) return;
        SGB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        factory->Factory_RegisterClass<TST_GivenAssetVisual>();
        auto* data = new SGA_Visual::Data();
        data->m_MeshBox.minimum = {-0.3f, -0.3f, 0.0f};
        data->m_MeshBox.maximum = {0.3f, 0.3f, 1.8f};
        m_Asset.Asset_SetLoadData(data);
        m_Asset.m_State = SGA_Asset::ASSET_STATE::loaded;
    }
    void TearDown() override
    {
        DAB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        // Each visual with its label before its user.
        for (auto it = m_Nodes.rbegin(); it != m_Nodes.rend(); ++it)
            if (DAB_Node* node = *it) factory->Factory_DeleteNode(&node, 0, 1);
        m_Nodes.clear();
        SceneWindowTest::TearDown();
    }
    void Send(desk::SystemEvent::Kind kind, uint32_t key)
    {
        ASSERT_TRUE(PostWindowEvent(kind, 0, 0, key));
        Beats(1);
    }
    // A user's visual with its label (flag and plate) started before the visual is loaded.
    SGS_Label* Avatar(int32_t id, const char16_t* name, float x)
    {
        SGB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        auto* user = static_cast<SGD_User*>(factory->Node_Create(u"SGD_User", name, 0));
        user->m_UserId = id;
        user->m_Name = SGS_Label::Text(name);
        user->m_DisplayName = user->m_Name;
        user->m_Level = 9;
        user->m_Country = SGS_Label::Text(u"de");
        m_Nodes.push_back(user);
        auto* visual = static_cast<TST_GivenAssetVisual*>(
            m_Scene->Scene_CreateMember(u"TST_GivenAssetVisual", name, m_Scene->Scene_GetMemberNode()));
        EXPECT_NE(visual, nullptr);
        if (!visual) return nullptr;
        m_Nodes.push_back(visual);
        auto* label = static_cast<SGS_Label*>(m_Scene->Scene_CreateMember(u"SGS_Label", u"0", visual));
        EXPECT_NE(label, nullptr);
        if (!label) return nullptr;
        auto* usi = label->FindNode<DAB_String>(MOS_StringTemp(u"usi"));
        if (!usi)
        {
            usi = static_cast<DAB_String*>(factory->Node_Create(u"dab_string", u"usi", 1));
            label->Node_ChildAttach(usi);
        }
        usi->Value_SetCount(1);
        usi->String_SetValue(MOS_StringTemp(u"gui/label.usi"), 0);
        label->Label_Start((1ull << SGS_Label::LT_COUNTRY) | (1ull << SGS_Label::LT_TYPING) |
                               (1ull << SGS_Label::LT_USERNAME),
                           visual, user);
        visual->Take(&m_Asset, m_Scene->Scene_GetRenderScene());
        visual->Body_SetPosition({x, 0.0f, 0.0f}, 0);
        return label;
    }
    static bool Shows(SGS_Label* label, int32_t type)
    {
        const USI_Node_Window* window = label->Label_GetTypeWindow(type);
        return window && (window->state == USI_Node_Window::STATE_SHOWN ||
                          window->state == USI_Node_Window::STATE_SHOWING);
    }

    SGA_Visual m_Asset;
    std::vector<DAB_Node*> m_Nodes;
};
} // namespace

TEST_F(LabelCapability, PlatesShowForSixSecondsThenWhileF1IsHeldAndTypingShowsItsMark)
{
    SGS_Label* labels[] = {Avatar(21, u"ann", -1.0f), Avatar(22, u"bob", 1.0f)};
    ASSERT_NE(labels[0], nullptr);
    ASSERT_NE(labels[1], nullptr);
    Beats(10);
    for (SGS_Label* label : labels)
    {
        ASSERT_GT(label->Label_GetAppearanceTime(), 0.0f);
        EXPECT_TRUE(Shows(label, SGS_Label::LT_USERNAME));
        EXPECT_TRUE(Shows(label, SGS_Label::LT_COUNTRY));
    }
    // Still shown just before six seconds have passed, hidden after.
    Beats(30 * 5);
    for (SGS_Label* label : labels) EXPECT_TRUE(Shows(label, SGS_Label::LT_USERNAME));
    Beats(30 * 2);
    for (SGS_Label* label : labels)
    {
        EXPECT_FALSE(Shows(label, SGS_Label::LT_USERNAME));
        EXPECT_FALSE(Shows(label, SGS_Label::LT_COUNTRY));
    }
    // F1 held through the window's key messages shows plates and flags; released, they hide.
    m_Scene->Scene_GetViewport()->Viewport_Raise(1);
    Send(desk::SystemEvent::KeyDown, 0x70);
    Beats(2);
    for (SGS_Label* label : labels)
    {
        EXPECT_TRUE(Shows(label, SGS_Label::LT_USERNAME));
        EXPECT_TRUE(Shows(label, SGS_Label::LT_COUNTRY));
    }
    // Each plate at its visual's floored base anchor as the scene projects it.
    for (SGS_Label* label : labels)
    {
        MAT_Vector3 anchor{0.0f, 0.0f, 0.0f};
        ASSERT_EQ(label->Label_GetVisual()->Visual_GetAnchorPoint(anchor, 1, 1), 1);
        const MAT_Vector3 at = label->Label_GetTypeWindow(SGS_Label::LT_USERNAME)->m_Position;
        EXPECT_EQ(at.x, std::floor(anchor.x));
        EXPECT_EQ(at.y, std::floor(anchor.y));
    }
    EXPECT_NE(labels[0]->Label_GetTypeWindow(SGS_Label::LT_USERNAME)->m_Position.x,
              labels[1]->Label_GetTypeWindow(SGS_Label::LT_USERNAME)->m_Position.x);
    Send(desk::SystemEvent::KeyUp, 0x70);
    Beats(2);
    for (SGS_Label* label : labels)
    {
        EXPECT_FALSE(Shows(label, SGS_Label::LT_USERNAME));
        EXPECT_FALSE(Shows(label, SGS_Label::LT_COUNTRY));
    }

    // A typing notice shows the mark; the user's next line hides it.
    SGD_User* ann = labels[0]->Label_GetUser();
    ann->TypingNotificationReceived.Event_Fire(0);
    Beats(1);
    EXPECT_TRUE(Shows(labels[0], SGS_Label::LT_TYPING));
    EXPECT_FALSE(Shows(labels[1], SGS_Label::LT_TYPING));
    ann->ChatMessageReceived.Event_Fire();
    Beats(1);
    EXPECT_FALSE(Shows(labels[0], SGS_Label::LT_TYPING));
}
