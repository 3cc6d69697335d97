// The active applet: its settings table per applet type, the JSON settings sections, the look-up
// of the requested applet, the deactivation of the other main-view applets, AppletChanged, the
// camera navigations' resets, the shadow plane and the own-avatar visibility.
#include "applets/presence_chat_world.h"

#include "applets/root/sgx_preview.h"
#include "applets/root/sgx_user.h"
#include "applets/service/sgx_active_applet.h"
#include "applets/service/sgx_avatar.h"
#include "data/jsn_json.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_user_idle.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_renderer.h"
#include "window/vis_viewport.h"
#include "windows/sgs_balloon_menu.h"
#include "support/scene_host_stand_ins.h"

#include <array>
#include <cfloat>
#include <string>
#include <vector>

namespace
{
using AaType = SGX_ActiveApplet;

// An own-avatar applet that records its activations and deactivations.
class AaUserRecorder : public SGX_User
{
    RTTI_DECLARE_CLASS_INLINE(AaUserRecorder, "AaUserRecorder", SGX_User)

public:
    void Applet_Activate(int32_t placement, APPLET_LOADING_USAGE usage, int32_t reactivated) override
    {
        m_Activations.push_back({placement, int32_t(usage), reactivated});
        SGX_User::Applet_Activate(placement, usage, reactivated);
    }
    void Applet_Deactivate() override
    {
        ++m_Deactivations;
        SGX_User::Applet_Deactivate();
    }
    SGS_Visual* Applet_GetMainVisual() override { return m_MainVisual; }
    SGS_Visual* m_MainVisual = nullptr;
    std::vector<std::array<int32_t, 3>> m_Activations;
    int32_t m_Deactivations = 0;
};

// An own-avatar applet whose first deactivation asks the active applet for the own avatar, so
// that a switch starts while another one walks the applets.
class AaSwitchingUser : public SGX_User
{
    RTTI_DECLARE_CLASS_INLINE(AaSwitchingUser, "AaSwitchingUser", SGX_User)

public:
    void Applet_Deactivate() override
    {
        if (SGX_ActiveApplet* active = m_Active)
        {
            m_Active = nullptr;
            active->ActiveApplet_ShowUser(0, 0, 1, 1, nullptr);
        }
        SGX_User::Applet_Deactivate();
    }
    SGX_ActiveApplet* m_Active = nullptr;
};

// The applets that AppletChanged announced.
class AaChangeProbe : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(AaChangeProbe, "AaChangeProbe", RTTI_Node)

public:
    void OnChanged(const EVS_RecordT<SGX_Applet*>& record) { m_Applets.push_back(record.Arg<0>()); }
    std::vector<SGX_Applet*> m_Applets;
    EVS_HandlerTemplate<AaChangeProbe> m_Handler;
};

JSN_Json* AaJson(JSN_Json& document, const std::string& text)
{
    std::u16string wide(text.begin(), text.end());
    EXPECT_TRUE(document.Json_ReadFromString(MOS_StringTemp(wide.c_str()), 0)) << text;
    return &document;
}

class ActiveAppletWorld : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        m_Viewports = new VIS_ViewportManager_WinOS(0);
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        if (!REN_Renderer::GetStaticRenderer()) m_Renderer = std::make_unique<REN_Renderer>();
        // The renderer glue gives the scenes their viewports and render scenes.
        m_Glue = Root()->FindNode<SGS_Renderer>(u"scene.renderer");
        ASSERT_NE(m_Glue, nullptr);
        TST_GetSceneHost().renderer = [this] { return m_Glue; };
        m_Active = m_Root->Tarvo_GetActiveApplet();
        EVS_Connect(m_Active->AppletChanged, m_Active, &m_Probe, m_Probe.m_Handler,
                    &AaChangeProbe::OnChanged);
    }
    void TearDown() override
    {
        m_Probe.m_Handler.Handler_DisconnectAll();
        for (SGX_Applet* applet : m_Hand)
            if (DAB_Node* list = applet->Node_GetParent())
            {
                applet->Applet_Stop();
                list->Node_ChildDetach(applet);
                delete applet;
            }
        m_Hand.clear();
        PresenceChatWorld::TearDown();
        REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
        if (renderer && !m_Renderer) renderer->Renderer_SetShadowQuality(m_SavedQuality);
        m_Renderer.reset();
        delete m_Viewports;
    }
    // Scene and both camera navigations, without what the class's own start does.
    static void Started(SGX_Applet* applet)
    {
        applet->SGX_Applet::Applet_Start(nullptr);
        if (!applet->Applet_GetCameraNavigation(0)) applet->Applet_CreateCameraNavigation(0, 1, 1, 1, 1);
        if (!applet->Applet_GetCameraNavigation(1)) applet->Applet_CreateCameraNavigation(1, 1, 0, 1, 0);
    }
    SGX_Applet* FromTemplate(const char16_t* className, const std::string& name)
    {
        SGX_Applet* applet = m_Applets->AppletController_AppletCreate(className, W(name));
        EXPECT_NE(applet, nullptr);
        if (applet) Started(applet);
        return applet;
    }
    // An applet attached under the controller's list by hand (classes without a template yet).
    template <class T> T* ByHand(const std::string& nodeName)
    {
        auto* applet = new T();
        applet->Node_SetName(W(nodeName));
        m_Root->Node_GetParent()->Node_ChildAttach(applet);
        m_Hand.push_back(applet);
        Started(applet);
        return applet;
    }
    void SetShadowQuality(int32_t quality)
    {
        REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
        if (!m_Renderer && !m_QualitySaved)
        {
            m_SavedQuality = renderer->Renderer_GetShadowQuality();
            m_QualitySaved = true;
        }
        renderer->Renderer_SetShadowQuality(static_cast<REN_Renderer::RENDER_QUALITY>(quality));
    }
    static int32_t Active(SGX_Applet* applet)
    {
        return (applet->Applet_GetScene()->Scene_GetFlags() & SGS_Scene::FLAG_ACTIVE) ? 1 : 0;
    }
    size_t Changes() const { return m_Probe.m_Applets.size(); }

    // Turns the screen without taking its canvas away first (which would turn it unannounced).
    static void Turn(int w, int h)
    {
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_SetCanvas(7, 1, {0, 0, w, h}, {0, 0, w, h}, 32, 0.0f, 1.0f);
        screen->Screen_Update();
    }

    VIS_ViewportManager* m_Viewports = nullptr;
    SGS_Renderer* m_Glue = nullptr;
    std::unique_ptr<REN_Renderer> m_Renderer;
    REN_Renderer::RENDER_QUALITY m_SavedQuality = REN_Renderer::RQ_OFF;
    bool m_QualitySaved = false;
    SGX_ActiveApplet* m_Active = nullptr;
    AaChangeProbe m_Probe;
    std::vector<SGX_Applet*> m_Hand;
};
} // namespace

// Every entry of both records against the table of values and its exceptions by type.
TEST(ActiveAppletSettings, ConstructorTableByTypeInBothRecords)
{
    struct Row
    {
        int32_t sniperLevels;
        MAT_Vector2 scale, damping, follow;
        int32_t rotationsInputPan; // horizontal, vertical, input and pan alike
        int32_t autoReset;         // zoom and position alike
    };
    const Row plain{1, {2.0f, 0.0f}, {0.08f, 0.08f}, {0.85f, 0.85f}, 1, 1};
    Row rows[AaType::kTypeCount];
    for (Row& row : rows) row = plain;
    rows[4].scale = {1.5f, 0.0f};
    rows[5] = {3, {0.34f, 0.5f}, {0.048f, 0.16f}, {0.95f, 0.95f}, 1, 0};
    rows[8] = rows[9] = {1, {1.0f, 1.0f}, {0.08f, 0.08f}, {0.85f, 0.85f}, 0, 0};
    rows[0].autoReset = rows[3].autoReset = 0;

    SGX_ActiveApplet active;
    for (int32_t landscape = 0; landscape < 2; ++landscape)
    {
        const AaType::SettingsRecord& record = active.ActiveApplet_GetRecord(landscape);
        EXPECT_EQ(record.m_Count, 13);
        for (int32_t type = 0; type < AaType::kTypeCount; ++type)
        {
            SCOPED_TRACE("type " + std::to_string(type) + " landscape " + std::to_string(landscape));
            const AaType::Settings& e = record.m_Entries[type];
            const Row& row = rows[type];
            EXPECT_EQ(e.m_SniperLevels, row.sniperLevels);
            EXPECT_FLOAT_EQ(e.m_SniperFactor, 2.0f);
            EXPECT_FLOAT_EQ(e.m_SniperDuration, 0.2f);
            EXPECT_FLOAT_EQ(e.m_RotationScale.x, row.scale.x);
            EXPECT_FLOAT_EQ(e.m_RotationScale.y, row.scale.y);
            EXPECT_FLOAT_EQ(e.m_RotationDamping.x, row.damping.x);
            EXPECT_FLOAT_EQ(e.m_RotationDamping.y, row.damping.y);
            EXPECT_FLOAT_EQ(e.m_RotationFollow.x, row.follow.x);
            EXPECT_FLOAT_EQ(e.m_RotationFollow.y, row.follow.y);
            EXPECT_FLOAT_EQ(e.m_DragHoldTime, 0.75f);
            EXPECT_EQ(e.m_HorizontalOn, row.rotationsInputPan);
            EXPECT_EQ(e.m_VerticalOn, row.rotationsInputPan);
            EXPECT_EQ(e.m_InputOn, row.rotationsInputPan);
            EXPECT_EQ(e.m_PanOn, row.rotationsInputPan);
            EXPECT_EQ(e.m_HorizontalMinimum, -FLT_MAX);
            EXPECT_EQ(e.m_HorizontalMaximum, FLT_MAX);
            EXPECT_EQ(e.m_VerticalMinimum, -FLT_MAX);
            EXPECT_EQ(e.m_VerticalMaximum, FLT_MAX);
            EXPECT_FLOAT_EQ(e.m_ArcStartZoom, 0.2f);
            EXPECT_FLOAT_EQ(e.m_ArcZoomStep, 1.125f);
            EXPECT_FLOAT_EQ(e.m_ArcMinimumZoom, 0.05f);
            EXPECT_FLOAT_EQ(e.m_ArcMaximumZoom, 0.5f);
            EXPECT_EQ(e.m_ArcZoomOn, 1);
            EXPECT_EQ(e.m_UserVisible, -1);
            EXPECT_TRUE(e.m_UserAsset.StringMemory_IsEmpty());
            EXPECT_EQ(e.m_AutoResetZoom, row.autoReset);
            EXPECT_EQ(e.m_AutoResetPosition, row.autoReset);
            EXPECT_FLOAT_EQ(e.m_AutoResetDelay, 0.5f);
            EXPECT_FLOAT_EQ(e.m_AutoResetDuration, 0.3f);
            EXPECT_FLOAT_EQ(e.m_ShadowIntensity, 1.0f);
            EXPECT_EQ(e.m_ShadowQuality, 2);
            EXPECT_EQ(e.m_ApplyCount, 0);
        }
    }
    EXPECT_EQ(active.ActiveApplet_GetRequestedType(), 13);
    EXPECT_EQ(active.ActiveApplet_GetRequestedId(), -1);
    EXPECT_EQ(active.ActiveApplet_GetLastCameraType(), 13);
    EXPECT_EQ(active.ActiveApplet_GetFlags(), 0u);
    EXPECT_EQ(active.ActiveApplet_GetActiveApplet(), nullptr);
}

TEST(ActiveAppletSettings, JsonSectionsSetVisibilityAssetAndShadow)
{
    struct Row
    {
        const char* json;
        int32_t userVisible;
        const char16_t* asset;
        float intensity;
        int32_t quality;
    } rows[] = {
        {R"({"ar":{"user_visible":false}})", 0, u"", 0.0f, 0},
        {R"({"ar":{"user_visible":true}})", 1, u"", 0.0f, 0},
        {R"({"ar":{"user_visible":3}})", 1, u"", 0.0f, 0},
        {R"({"ar":{"user_visible":0}})", 0, u"", 0.0f, 0},
        {R"({"ar":{"user_visible":"no"}})", -1, u"", 0.0f, 0},
        {R"({"ar":{}})", -1, u"", 0.0f, 0},
        {R"({"ar":{"user_asset":"hat.dae"}})", -1, u"hat.dae", 0.0f, 0},
        {R"({"ar":{"user_asset":7}})", -1, u"", 0.0f, 0},
        {R"({"shadow":{"intensity":2}})", -1, u"", 2.0f, 0},
        {R"({"shadow":{"intensity":0.5,"quality":3}})", -1, u"", 0.5f, 3},
        {R"({"shadow":{"intensity":"x","quality":true}})", -1, u"", 0.0f, 1},
        {R"({"shadow":{"quality":1.5}})", -1, u"", 0.0f, 0},
        {R"({})", -1, u"", 0.0f, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.json);
        AaType::Settings entry;
        entry.m_UserVisible = 5;
        entry.m_UserAsset = MOS_StringT<24, 1>(u"old");
        entry.m_ShadowIntensity = 9.0f;
        entry.m_ShadowQuality = 9;
        JSN_Json document;
        SGX_ActiveApplet::ActiveApplet_ReadSettings(entry, *AaJson(document, row.json));
        EXPECT_EQ(entry.m_UserVisible, row.userVisible);
        EXPECT_TRUE(MOS_StringTemp(entry.m_UserAsset).StringTemp_IsEqual(MOS_StringTemp(row.asset)));
        EXPECT_FLOAT_EQ(entry.m_ShadowIntensity, row.intensity);
        EXPECT_EQ(entry.m_ShadowQuality, row.quality);
    }
}

// Each request finds its applet by class and name; what is not found (or of another class) makes no
// applet active; a private chat with id -1 changes nothing.
TEST_F(ActiveAppletWorld, RequestsLookTheirAppletUpByClassAndName)
{
    SGX_Applet* room = FromTemplate(u"SGX_ChatScene", "7");
    SGX_Applet* chat = FromTemplate(u"SGX_PresenceChat", "5");
    auto* user = ByHand<AaUserRecorder>("user-0");
    auto* preview = ByHand<SGX_Preview>("preview-previewapplet");
    ByHand<SGX_Model>("presencechat-9"); // right name, wrong class
    ASSERT_TRUE(room && chat);

    m_Active->ActiveApplet_ShowChatScene(7, 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), room);
    EXPECT_EQ(m_Active->ActiveApplet_GetRequestedType(), 5);
    EXPECT_EQ(m_Active->ActiveApplet_GetRequestedId(), 7);

    m_Active->ActiveApplet_ShowPresenceChat(-1, 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), room);

    m_Active->ActiveApplet_ShowPresenceChat(5, 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), chat);
    EXPECT_EQ(m_Active->ActiveApplet_IsPresenceChatActive(5), 1);
    EXPECT_EQ(m_Active->ActiveApplet_IsPresenceChatActive(6), 0);
    EXPECT_EQ(Active(room), 0);
    EXPECT_EQ(Active(chat), 1);

    m_Active->ActiveApplet_ShowPresenceChat(9, 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), nullptr);
    EXPECT_EQ(Active(chat), 0);

    m_Active->ActiveApplet_ShowUser(0, -1, 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), user);
    EXPECT_EQ(m_Active->ActiveApplet_GetRequestedId(), 17); // the own user
    EXPECT_EQ(m_Active->ActiveApplet_GetFlags() & SGX_ActiveApplet::FLAG_USER_REQUESTED, 1u);

    m_Active->ActiveApplet_ShowNamedApplet(MOS_StringT<24, 1>(u"previewapplet"), 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), preview);
    EXPECT_EQ(m_Active->ActiveApplet_GetRequestedId(), -1);
    EXPECT_GE(user->m_Deactivations, 1);

    m_Active->ActiveApplet_ShowNamedApplet(MOS_StringT<24, 1>(u"other"), 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), nullptr);

    // The room exists only later: Update finds it.
    m_Active->ActiveApplet_ShowChatScene(8, 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), nullptr);
    SGX_Applet* late = FromTemplate(u"SGX_ChatScene", "8");
    m_Active->ActiveApplet_Update();
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), late);

    const std::vector<SGX_Applet*> announced{room, chat, nullptr, user, preview, nullptr, late};
    EXPECT_EQ(m_Probe.m_Applets, announced);

    // Ids at the ends of their range and a name longer than the usual ones find their applets too.
    SGX_Applet* lowest = FromTemplate(u"SGX_ChatScene", "-2147483648");
    SGX_Applet* highest = FromTemplate(u"SGX_PresenceChat", "2147483647");
    const std::string longName(90, 'q');
    auto* longPreview = ByHand<SGX_Preview>("preview-" + longName);
    ASSERT_TRUE(lowest && highest);
    m_Active->ActiveApplet_ShowChatScene(INT32_MIN, 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), lowest);
    m_Active->ActiveApplet_ShowPresenceChat(INT32_MAX, 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), highest);
    m_Active->ActiveApplet_ShowNamedApplet(W(longName), 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), longPreview);
    m_Active->ActiveApplet_ShowNamedApplet(W(longName + "q"), 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), nullptr);

    EXPECT_EQ(m_Active->ActiveApplet_GetType(nullptr), 13);
    EXPECT_EQ(m_Active->ActiveApplet_GetType(m_Root), 13);
    EXPECT_EQ(m_Active->ActiveApplet_GetType(user), 1);
    EXPECT_EQ(m_Active->ActiveApplet_GetType(preview), 10);
}

// The same request twice announces once and activates again with the unchanged flag; applets
// being deleted are not deactivated.
TEST_F(ActiveAppletWorld, SameRequestTwiceAndAppletsBeingDeleted)
{
    SGX_Applet* room = FromTemplate(u"SGX_ChatScene", "7");
    auto* user = ByHand<AaUserRecorder>("user-0");
    ASSERT_NE(room, nullptr);

    m_Active->ActiveApplet_ShowUser(0, -1, 3, 0, nullptr);
    m_Active->ActiveApplet_ShowUser(0, -1, 3, 0, nullptr);
    const std::vector<std::array<int32_t, 3>> activations{{3, 0, 0}, {3, 0, 1}};
    EXPECT_EQ(user->m_Activations, activations);
    EXPECT_EQ(Changes(), 1u);

    m_Active->ActiveApplet_ShowChatScene(7, 1, 1, nullptr);
    m_Active->ActiveApplet_ShowChatScene(7, 1, 1, nullptr);
    EXPECT_EQ(Changes(), 2u);
    EXPECT_EQ(m_Active->ActiveApplet_GetRequestedId(), 7);
    EXPECT_EQ(user->m_Deactivations, 2);

    user->Applet_SetBeingDeleted();
    m_Active->ActiveApplet_ShowChatScene(7, 1, 1, nullptr);
    EXPECT_EQ(user->m_Deactivations, 2);
}

// A switch started by a deactivation runs on its own list of applets: the switch that walked them
// goes on with the rest of its list and its applet is the main view at the end.
TEST_F(ActiveAppletWorld, SwitchStartedByADeactivationLeavesTheOuterWalkWhole)
{
    auto* switching = ByHand<AaSwitchingUser>("user-0");
    SGX_Applet* room = FromTemplate(u"SGX_ChatScene", "7");
    auto* later = ByHand<AaUserRecorder>("user-9");
    ASSERT_NE(room, nullptr);
    switching->m_Active = m_Active;

    m_Active->ActiveApplet_ShowChatScene(7, 1, 1, nullptr);
    EXPECT_EQ(switching->m_Active, nullptr);
    // Once by the inner switch, once by the outer one after it.
    EXPECT_EQ(later->m_Deactivations, 2);
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), room);
    EXPECT_EQ(Active(room), 1);
    EXPECT_EQ(Active(later), 0);
    const std::vector<SGX_Applet*> changes{switching, room};
    EXPECT_EQ(m_Probe.m_Applets, changes);

    // The next switch walks every applet again.
    m_Active->ActiveApplet_ShowUser(0, 0, 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), switching);
    EXPECT_EQ(later->m_Deactivations, 3);
    EXPECT_EQ(Active(room), 0);
}

// A switch passes over a private chat that is hidden, inactive and has nothing open; one with a
// window open, or whose scene was made active again, is deactivated as before.
TEST_F(ActiveAppletWorld, APrivateChatWithNothingToCloseIsPassedOverAndOneWithAWindowIsClosed)
{
    auto* chat = static_cast<SGX_PresenceChat*>(FromTemplate(u"SGX_PresenceChat", "5"));
    SGX_Applet* room = FromTemplate(u"SGX_ChatScene", "7");
    ASSERT_NE(chat, nullptr);
    ASSERT_NE(room, nullptr);

    m_Active->ActiveApplet_ShowPresenceChat(5, 1, 1, nullptr);
    EXPECT_EQ(chat->Applet_IsDeactivated(), 0);
    m_Active->ActiveApplet_ShowChatScene(7, 1, 1, nullptr);
    EXPECT_EQ(chat->Applet_IsHidden(), 1);
    EXPECT_EQ(Active(chat), 0);
    EXPECT_EQ(chat->Applet_IsDeactivated(), 1);
    // The base applet never claims it: a derived one may have more to close.
    EXPECT_EQ(room->SGX_Applet::Applet_IsDeactivated(), 0);

    // A balloon menu opened while the chat was away is closed by the next switch.
    SGC_ChatMessage* none = nullptr;
    chat->OnBalloonMenuRootClickedImplementation(EVS_RecordT<SGC_ChatMessage*>{{}, {&none}});
    ASSERT_NE(chat->m_BalloonMenu.Get(), nullptr);
    EXPECT_EQ(chat->Applet_IsDeactivated(), 0);
    m_Active->ActiveApplet_ShowChatScene(7, 1, 1, nullptr);
    EXPECT_EQ(chat->m_BalloonMenu.Get(), nullptr);
    EXPECT_EQ(chat->Applet_IsDeactivated(), 1);

    // Its scene made active again from elsewhere: the switch makes it inactive.
    chat->Applet_GetScene()->Scene_SetActive(1);
    EXPECT_EQ(chat->Applet_IsDeactivated(), 0);
    m_Active->ActiveApplet_ShowChatScene(7, 1, 1, nullptr);
    EXPECT_EQ(Active(chat), 0);
    EXPECT_EQ(chat->Applet_IsDeactivated(), 1);
}

// Room to own avatar resets the zoom channel; the avatar's first application also the rotation
// channels; rooms never reset theirs.
TEST_F(ActiveAppletWorld, CameraResetsByTypeAndApplication)
{
    SGX_Applet* room = FromTemplate(u"SGX_ChatScene", "7");
    auto* user = ByHand<AaUserRecorder>("user-0");
    ByHand<SGX_Preview>("preview-previewapplet");
    ASSERT_NE(room, nullptr);
    SGS_CameraNavigation* roomNav = room->Applet_GetCameraNavigation(0);
    SGS_CameraNavigation* userNav = user->Applet_GetCameraNavigation(0);
    ASSERT_TRUE(roomNav && userNav);
    auto turnAndZoom = [](SGS_CameraNavigation* nav)
    {
        nav->CameraNavigation_Rotate(MAT_Vector2{10.0f, 10.0f}, 1);
        nav->CameraNavigation_ZoomStep(1, 1.0f, 1, -FLT_MAX, FLT_MAX, 1);
    };
    auto positions = [](SGS_CameraNavigation* nav)
    {
        return std::array<int32_t, 3>{nav->CameraNavigation_GetAxis(0).position,
                                      nav->CameraNavigation_GetAxis(1).position,
                                      nav->CameraNavigation_GetAxis(2).position};
    };
    const std::array<int32_t, 3> userFresh = positions(userNav);

    // Rooms: not even the first application resets.
    turnAndZoom(roomNav);
    const std::array<int32_t, 3> roomMoved = positions(roomNav);
    m_Active->ActiveApplet_ShowChatScene(7, 1, 1, nullptr);
    EXPECT_EQ(positions(roomNav), roomMoved);
    EXPECT_FLOAT_EQ(roomNav->CameraNavigation_GetDragStopDelay(), 0.75f);

    // The avatar's first application resets all three.
    turnAndZoom(userNav);
    ASSERT_NE(positions(userNav), userFresh);
    m_Active->ActiveApplet_ShowUser(0, -1, 1, 1, nullptr);
    EXPECT_EQ(positions(userNav), userFresh);
    EXPECT_EQ(m_Active->ActiveApplet_GetLastCameraType(), 1);

    // A room leaves the last camera type; a preview takes it. From the room back to the avatar,
    // whose camera was not the last one: only the zoom.
    m_Active->ActiveApplet_ShowChatScene(7, 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetLastCameraType(), 1);
    m_Active->ActiveApplet_ShowNamedApplet(MOS_StringT<24, 1>(u"previewapplet"), 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetLastCameraType(), 10);
    m_Active->ActiveApplet_ShowChatScene(7, 1, 1, nullptr);
    turnAndZoom(userNav);
    const std::array<int32_t, 3> userMoved = positions(userNav);
    m_Active->ActiveApplet_ShowUser(0, -1, 1, 1, nullptr);
    EXPECT_EQ(positions(userNav)[0], userMoved[0]);
    EXPECT_EQ(positions(userNav)[1], userMoved[1]);
    EXPECT_EQ(positions(userNav)[2], userFresh[2]);

    // The avatar again, straight after itself: nothing resets.
    turnAndZoom(userNav);
    const std::array<int32_t, 3> again = positions(userNav);
    m_Active->ActiveApplet_ShowUser(0, -1, 1, 1, nullptr);
    EXPECT_EQ(positions(userNav), again);
    EXPECT_EQ(m_Active->ActiveApplet_GetRecord(1).m_Entries[1].m_ApplyCount, 3);
}

// Shadows off: no shadow plane; switching them on re-applies at once after a reset subscribed
// (once); rooms keep their plane as it was; user_visible false hides the avatars of the scene.
TEST_F(ActiveAppletWorld, ShadowPlaneFollowsTheQualityAndSettingsHideTheAvatar)
{
    SGX_Applet* room = FromTemplate(u"SGX_ChatScene", "7");
    auto* user = ByHand<AaUserRecorder>("user-0");
    ASSERT_NE(room, nullptr);
    REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    ASSERT_NE(renderer, nullptr);
    const int32_t before = renderer->ShadowQualityChanged.Event_GetHandlerCount();
    m_Active->ActiveApplet_Reset();
    m_Active->ActiveApplet_Reset();
    EXPECT_EQ(renderer->ShadowQualityChanged.Event_GetHandlerCount(), before + 1);
    EXPECT_EQ(m_Active->ActiveApplet_GetFlags(), uint32_t(SGX_ActiveApplet::FLAG_REDRAW_ON_LOAD));

    for (int32_t off : {0, 6})
    {
        SCOPED_TRACE(off);
        SetShadowQuality(2);
        JSN_Json document;
        m_Active->ActiveApplet_ShowUser(0, -1, 1, 1, AaJson(document, R"({"ar":{"user_visible":false}})"));
        EXPECT_NE(user->Applet_GetShadowPlane(), nullptr);
        EXPECT_NE(user->Applet_GetScene()->Scene_GetFlags() & SGS_Scene::FLAG_AVATARS_HIDDEN, 0u);
        SetShadowQuality(off);
        EXPECT_EQ(user->Applet_GetShadowPlane(), nullptr);
        SetShadowQuality(2);
        EXPECT_NE(user->Applet_GetShadowPlane(), nullptr);
        SetShadowQuality(off);
    }
    JSN_Json visible;
    m_Active->ActiveApplet_ShowUser(0, -1, 1, 1, AaJson(visible, R"({"ar":{}})"));
    EXPECT_EQ(user->Applet_GetScene()->Scene_GetFlags() & SGS_Scene::FLAG_AVATARS_HIDDEN, 0u);
    EXPECT_FLOAT_EQ(m_Active->ActiveApplet_GetRecord(0).m_Entries[1].m_ShadowIntensity, 0.0f);

    SetShadowQuality(2);
    const bool roomPlane = room->Applet_GetShadowPlane() != nullptr;
    m_Active->ActiveApplet_ShowChatScene(7, 1, 1, nullptr);
    EXPECT_EQ(room->Applet_GetShadowPlane() != nullptr, roomPlane);
}

// Loading that reaches 1.0 ends the subscription to the active applet.
TEST_F(ActiveAppletWorld, LoadingToTheEndUnsubscribes)
{
    auto* user = ByHand<AaUserRecorder>("user-0");
    const int32_t before = user->AppletLoading.Event_GetHandlerCount();
    m_Active->ActiveApplet_ShowUser(0, -1, 1, 1, nullptr);
    m_Active->ActiveApplet_ShowUser(0, -1, 1, 1, nullptr);
    EXPECT_EQ(user->AppletLoading.Event_GetHandlerCount(), before + 1);
    user->AppletLoading.Event_Fire(0.5f, 0.95f, SGX_Applet::ALU_DEFAULT);
    EXPECT_EQ(user->AppletLoading.Event_GetHandlerCount(), before + 1);
    user->AppletLoading.Event_Fire(0.95f, 1.0f, SGX_Applet::ALU_DEFAULT);
    EXPECT_EQ(user->AppletLoading.Event_GetHandlerCount(), before);
}

// Only the main view's render scene draws: the old one stops and has its visuals marked for
// refresh, the new one draws, with the entry's shadow intensity (0 while shadows are off) and the
// settings' user asset in its scene. Loading past 0.9 and a login reset draw it again.
TEST_F(ActiveAppletWorld, RenderScenesDrawTheMainViewWithItsShadowIntensityAndUserAsset)
{
    SGX_Applet* room = FromTemplate(u"SGX_ChatScene", "7");
    auto* user = ByHand<AaUserRecorder>("user-0");
    ASSERT_NE(room, nullptr);
    REN_Scene* roomRender = room->Applet_GetScene()->Scene_GetRenderScene();
    REN_Scene* userRender = user->Applet_GetScene()->Scene_GetRenderScene();
    ASSERT_TRUE(roomRender && userRender);
    auto draws = [](REN_Scene* render) { return (render->m_Flags & REN_Scene::FLAG_ENABLED) != 0; };
    SetShadowQuality(2);

    m_Active->ActiveApplet_ShowChatScene(7, 1, 1, nullptr);
    EXPECT_TRUE(draws(roomRender));
    EXPECT_FLOAT_EQ(roomRender->m_ShadowIntensity, 1.0f);
    REN_Visual* visual = roomRender->Scene_CreateVisual();
    for (int i = 0; i < 3; ++i) roomRender->Scene_IncrementChangeCount();
    const int32_t changeCount = roomRender->Scene_GetChangeCount();
    visual->m_Flags &= ~uint32_t(REN_Visual::FLAG_CHANGED);
    visual->m_ChangeStamp = -1;

    JSN_Json document;
    m_Active->ActiveApplet_ShowUser(
        0, -1, 1, 1, AaJson(document, R"({"ar":{"user_asset":"hat.dae"},"shadow":{"intensity":0.5}})"));
    EXPECT_FALSE(draws(roomRender));
    EXPECT_NE(visual->m_Flags & REN_Visual::FLAG_CHANGED, 0u);
    EXPECT_EQ(visual->m_ChangeStamp, changeCount);
    EXPECT_TRUE(draws(userRender));
    EXPECT_FLOAT_EQ(userRender->m_ShadowIntensity, 0.5f);
    EXPECT_EQ(Narrow(user->Applet_GetScene()->Scene_GetUserAsset()), "hat.dae");

    m_Active->ActiveApplet_Reset(); // hears the shadow quality from now on
    for (int32_t off : {0, 6})
    {
        SCOPED_TRACE(off);
        SetShadowQuality(off);
        EXPECT_FLOAT_EQ(userRender->m_ShadowIntensity, 0.0f);
        SetShadowQuality(2);
        EXPECT_FLOAT_EQ(userRender->m_ShadowIntensity, 0.5f);
    }

    // A scene that stopped drawing meanwhile draws again from 90 % of its loading on.
    userRender->m_Flags &= ~uint32_t(REN_Scene::FLAG_ENABLED);
    user->AppletLoading.Event_Fire(0.2f, 0.6f, SGX_Applet::ALU_DEFAULT);
    EXPECT_FALSE(draws(userRender));
    user->AppletLoading.Event_Fire(0.6f, 0.9f, SGX_Applet::ALU_DEFAULT);
    EXPECT_TRUE(draws(userRender));
    userRender->m_Flags &= ~uint32_t(REN_Scene::FLAG_ENABLED);
    user->AppletLoading.Event_Fire(0.9f, 0.95f, SGX_Applet::ALU_DEFAULT);
    EXPECT_FALSE(draws(userRender));
    m_Active->ActiveApplet_Reset();
    EXPECT_TRUE(draws(userRender));

    // No active applet: the last one stops drawing too.
    m_Active->ActiveApplet_ShowNamedApplet(MOS_StringT<24, 1>(u"nobody"), 1, 1, nullptr);
    EXPECT_EQ(m_Active->ActiveApplet_GetActiveApplet(), nullptr);
    EXPECT_FALSE(draws(userRender));
}

// Entering the own avatar from another camera type asks its idle behaviour (made on the way) for
// the idle state, which ends the running animation; the avatar straight after itself asks nothing.
TEST_F(ActiveAppletWorld, EnteringTheOwnAvatarEndsItsRunningAnimation)
{
    SGX_Applet* room = FromTemplate(u"SGX_ChatScene", "7");
    auto* user = ByHand<AaUserRecorder>("user-0");
    ASSERT_NE(room, nullptr);
    SGS_Scene* scene = user->Applet_GetScene();
    // An avatar as the applet's main visual.
    user->m_MainVisual = static_cast<SGS_Visual*>(
        scene->Scene_CreateMember(u"SGS_User", u"main", scene->Scene_GetMemberNode()));
    ASSERT_NE(user->m_MainVisual, nullptr);
    SGS_BehaviorManager* manager = user->m_MainVisual->Visual_GetBehaviorManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->BehaviorManager_GetActiveBehavior(), nullptr);

    m_Active->ActiveApplet_ShowChatScene(7, 1, 1, nullptr);
    EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), 0);
    m_Active->ActiveApplet_ShowUser(0, -1, 1, 1, nullptr);
    EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), 1);
    manager->BehaviorManager_Update();
    EXPECT_TRUE(RTTI_IsKindOf(manager->BehaviorManager_GetActiveBehavior(), SGS_UserIdle::GetStaticClass()));
    const int32_t applied = manager->BehaviorManager_GetAppliedCount();

    m_Active->ActiveApplet_ShowUser(0, -1, 1, 1, nullptr);
    EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), 0);
    m_Active->ActiveApplet_ShowChatScene(7, 1, 1, nullptr);
    m_Active->ActiveApplet_ShowUser(0, -1, 1, 1, nullptr); // the last camera type is still the avatar's
    EXPECT_EQ(manager->BehaviorManager_GetQueueLength(), 0);
    EXPECT_EQ(manager->BehaviorManager_GetAppliedCount(), applied);
}

// After a login reset, turning the screen applies the active applet's entry of the new shape's
// record at once.
TEST_F(ActiveAppletWorld, TurningTheScreenAppliesTheEntryOfTheNewShape)
{
    ByHand<AaUserRecorder>("user-0");
    auto count = [this](int32_t landscape)
    { return m_Active->ActiveApplet_GetRecord(landscape).m_Entries[1].m_ApplyCount; };
    m_Active->ActiveApplet_ShowUser(0, -1, 1, 1, nullptr);
    EXPECT_EQ(count(1), 1);
    EXPECT_EQ(count(0), 0);
    // The root applet's login start made the first reset.
    Turn(720, 1280);
    EXPECT_EQ(count(0), 1);
    Turn(1280, 720);
    EXPECT_EQ(count(1), 2);

    // A second reset: still one application per turn.
    m_Active->ActiveApplet_Reset();
    Turn(720, 1280);
    EXPECT_EQ(count(0), 2);
    EXPECT_EQ(count(1), 2);
    Turn(1280, 720);
    EXPECT_EQ(count(1), 3);
    EXPECT_EQ(count(0), 2);
}
