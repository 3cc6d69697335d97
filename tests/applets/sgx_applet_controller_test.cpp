// The applet controller over a small template tree: creation by class and instance name, look-up,
// the root applet's start, and deletion in delete order with the applet count after each step.
#include "applets/root/sgx_tarvo.h"
#include "applets/sgx_applet.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_presence_chat.h"
#include "application/src/application_main/sgb_factory.h"
#include "data/dab_database.h"
#include "presence/sgd_user.h"
#include "scene/sgs_scene_services.h"
#include "support/chat_roles_stand_ins.h"
#include "support/narrow.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"
#include "window/vis_app_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Listens to two controller events and keeps what they carry, so a test can compare whole
// sequences afterwards. Handler slot 0 serves NumOfAppletsChanged and slot 1 AppletGetsDeleted; a
// further event needs a slot of its own, which TearDown's loop then disconnects too.
class AppletRecorder : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(AppletRecorder, "AppletRecorder", RTTI_Node)

public:
    void OnCount(const EVS_RecordT<int32_t>& r) { m_Counts.push_back(r.Arg<0>()); }
    void OnDeleted(const EVS_RecordT<SGX_Applet*>& r)
    {
        // The name is kept as text at the moment of the event, so the comparison after the
        // deletions does not have to read the applets any more.
        m_Deleted.push_back(Narrow(r.Arg<0>()->Node_GetName()));
    }

    EVS_HandlerTemplate<AppletRecorder> m_Handlers[2];
    std::vector<int32_t> m_Counts;
    std::vector<std::string> m_Deleted;
};

// The application window of a test: counts its full-screen toggles.
class TstToggleCountingWindow : public VIS_AppWindow
{
public:
    void AppWindow_ToggleFullScreen() override { ++m_Toggles; }
    int m_Toggles = 0;
};

// A private chat applet and a plain applet whose scenes the test sets.
class TstPresenceChatApplet : public SGX_PresenceChat
{
    RTTI_DECLARE_CLASS_INLINE(TstPresenceChatApplet, "TstPresenceChatApplet", SGX_PresenceChat)

public:
    // Sets the inherited scene reference directly, so that look-up by scene can be tested on an
    // applet that was not started.
    void Tst_SetScene(SGS_Scene* scene) { m_Scene.Reference_Assign(scene); }
};

class TstPlainApplet : public SGX_Applet
{
    RTTI_DECLARE_CLASS_INLINE(TstPlainApplet, "TstPlainApplet", SGX_Applet)

public:
    void Tst_SetScene(SGS_Scene* scene) { m_Scene.Reference_Assign(scene); }
};

class AppletControllerTest : public ::testing::Test
{
protected:
    // Builds root / applet / template with one child per template, and beside it the controller
    // with its "applets" list node. A template is found under the class name without "SGX_" and in
    // lower case, so "SGX_Applet" is created from the child "applet".
    void SetUp() override
    {
        DAB_Node* root = m_Base.DataBase_GetRoot();
        DAB_Node* applet = Attach(root, u"dab_node", u"applet");
        DAB_Node* templates = Attach(applet, u"dab_node", u"template");
        Attach(templates, u"sgx_tarvo", u"tarvo");
        Attach(templates, u"sgx_applet", u"applet");
        Attach(templates, u"dab_node", u"user"); // not an applet
        m_Controller =
            static_cast<SGX_AppletController*>(Attach(applet, u"sgx_appletcontroller", u"appletcontroller"));
        Attach(m_Controller, u"dab_node", u"applets");
        // The scene services are shared by all tests of the process. TearDown puts an empty set
        // back, so this pointer does not outlive m_Base.
        SGS_GetSceneServices().dataBase = &m_Base;
        EVS_Connect(m_Controller->NumOfAppletsChanged, m_Controller, &m_Recorder, m_Recorder.m_Handlers[0],
                    &AppletRecorder::OnCount);
        EVS_Connect(m_Controller->AppletGetsDeleted, m_Controller, &m_Recorder, m_Recorder.m_Handlers[1],
                    &AppletRecorder::OnDeleted);
    }
    void TearDown() override
    {
        for (auto& h : m_Recorder.m_Handlers) h.Handler_DisconnectAll();
        SGS_GetSceneServices() = SGS_SceneServices{};
        TST_ClearSceneHostStandIns();
        TST_ClearPresenceView();
    }
    // The type string decides which class the factory makes, and callers cast the result with
    // static_cast, so string and cast have to agree.
    DAB_Node* Attach(DAB_Node* parent, const char16_t* type, const char16_t* name)
    {
        DAB_Node* node = m_Factory.Node_Create(type, name, 0);
        parent->Node_ChildAttach(node);
        return node;
    }

    // Declared before m_Base, which takes its address. Members are destroyed in reverse order, so
    // the factory is still there while the database goes.
    SGB_Factory m_Factory;
    DAB_DataBase m_Base{u"tarvo", &m_Factory};
    SGX_AppletController* m_Controller = nullptr;
    AppletRecorder m_Recorder;
};

} // namespace

TEST_F(AppletControllerTest, CreatesFindsAndDeletesInDeleteOrder)
{
    m_Controller->AppletController_Start();
    SGX_Tarvo* root = m_Controller->AppletController_GetTarvoApplet();
    ASSERT_NE(root, nullptr);
    // An applet's node name is its template's name, a hyphen and the instance: "tarvo" and "0"
    // give "tarvo-0".
    EXPECT_EQ(Narrow(root->Node_GetName()), "tarvo-0");
    EXPECT_EQ(root->Applet_GetType(), 0);
    EXPECT_EQ(root->Applet_GetScene(), nullptr); // no scene controller here
    m_Controller->AppletController_Start();      // finds the root applet again
    EXPECT_EQ(m_Controller->AppletController_GetNumOfApplets(), 1);

    SGX_Applet* a = m_Controller->AppletController_AppletCreate(u"SGX_Applet", u"1");
    SGX_Applet* b = m_Controller->AppletController_AppletCreate(u"SGX_Applet", u"2");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->Applet_GetType(), 14);
    EXPECT_EQ(m_Controller->AppletController_AppletCreate(u"SGX_User", u"1"), nullptr);  // not an applet
    EXPECT_EQ(m_Controller->AppletController_AppletCreate(u"SGX_Model", u"1"), nullptr); // no template

    // With an empty class name the instance is taken as the full node name, so "applet-1" finds a.
    // The "SGX_APPLET" row shows that the case of the class name does not matter. A miss is
    // expected to give null and to create nothing.
    const struct
    {
        const char16_t* className;
        const char16_t* instance;
        SGX_Applet* expected;
    } lookups[] = {
        {u"SGX_Tarvo", u"0", root},     {u"SGX_Applet", u"2", b},     {u"", u"applet-1", a},
        {u"SGX_Applet", u"3", nullptr}, {u"SGX_User", u"1", nullptr}, {u"SGX_APPLET", u"1", a},
    };
    for (const auto& l : lookups)
    {
        SCOPED_TRACE(Narrow(l.instance));
        EXPECT_EQ(m_Controller->AppletController_GetApplet(l.className, l.instance), l.expected);
    }

    // The root applet (order 2) goes last; the others in the order of the move-last removal.
    m_Recorder.m_Counts.clear();
    // The children stand as tarvo-0, applet-1, applet-2. Both plain applets go before the root
    // applet although it was attached first, and each deletion reports the number left: three
    // applets give 2, 1, 0.
    m_Controller->AppletController_DeleteAll();
    EXPECT_EQ(m_Recorder.m_Deleted, (std::vector<std::string>{"applet-1", "applet-2", "tarvo-0"}));
    EXPECT_EQ(m_Recorder.m_Counts, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(m_Controller->AppletController_GetNumOfApplets(), 0);

    // An applet whose deletion has begun, or null, is not deleted again.
    m_Controller->AppletController_AppletDelete(nullptr);
    m_Controller->AppletController_AppletDelete(a);
    EXPECT_EQ(m_Recorder.m_Deleted.size(), 3u);
}

// The list is the applets among the children as they stand at each call: attach order, a detach
// moving the last child into the freed place, other nodes left out.
TEST_F(AppletControllerTest, TheAppletListFollowsEveryAttachAndDetach)
{
    m_Controller->AppletController_Start();
    DAB_Node* applets = m_Controller->FindNode<DAB_Node>(u"applets");
    ASSERT_NE(applets, nullptr);
    // Takes a new array at each call and reads just the returned number of entries, so a result
    // left from an earlier call cannot hide a change.
    const auto names = [this]
    {
        CON_Array1D<SGX_Applet*> list;
        std::vector<std::string> out;
        const int32_t count = m_Controller->AppletController_GetApplets(list);
        for (int32_t i = 0; i < count; ++i) out.push_back(Narrow(list[i]->Node_GetName()));
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(), (Names{"tarvo-0"}));
    SGX_Applet* a = m_Controller->AppletController_AppletCreate(u"SGX_Applet", u"1");
    ASSERT_NE(m_Controller->AppletController_AppletCreate(u"SGX_Applet", u"2"), nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(names(), (Names{"tarvo-0", "applet-1", "applet-2"}));
    Attach(applets, u"dab_node", u"note");
    EXPECT_EQ(names(), (Names{"tarvo-0", "applet-1", "applet-2"}));
    // The children are tarvo-0, applet-1, applet-2, note. Detaching applet-1 moves note, the last
    // child, into its place, which leaves tarvo-0, note, applet-2; without the plain node the list
    // is tarvo-0, applet-2.
    applets->Node_ChildDetach(a);
    EXPECT_EQ(names(), (Names{"tarvo-0", "applet-2"}));
    ASSERT_NE(m_Controller->AppletController_AppletCreate(u"SGX_Applet", u"3"), nullptr);
    EXPECT_EQ(names(), (Names{"tarvo-0", "applet-2", "applet-3"}));
    // The applet was detached and not deleted, so it can be attached again. It comes back at the
    // end, behind applet-3, and not in its former place.
    applets->Node_ChildAttach(a);
    EXPECT_EQ(names(), (Names{"tarvo-0", "applet-2", "applet-3", "applet-1"}));
    m_Controller->AppletController_DeleteAll();
    EXPECT_EQ(names(), Names{});
}

TEST_F(AppletControllerTest, FindsThePrivateChatOfAScene)
{
    // The factory creates nodes by class name, so both test classes have to be registered before
    // Attach asks for them below.
    m_Factory.Factory_RegisterClass<TstPresenceChatApplet>();
    m_Factory.Factory_RegisterClass<TstPlainApplet>();
    m_Controller->AppletController_Start();
    DAB_Node* applets = m_Controller->FindNode<DAB_Node>(u"applets");
    ASSERT_NE(applets, nullptr);
    // Attached straight to the list node and not through AppletController_AppletCreate, so these
    // two classes need no template.
    auto* chat = static_cast<TstPresenceChatApplet*>(Attach(applets, u"TstPresenceChatApplet", u"chat-1"));
    auto* plain = static_cast<TstPlainApplet*>(Attach(applets, u"TstPlainApplet", u"plain-1"));
    DAB_Node* scenes = Attach(m_Base.DataBase_GetRoot(), u"dab_node", u"scenes");
    auto* chatScene = static_cast<SGS_Scene*>(Attach(scenes, u"sgs_scene", u"chat-1"));
    auto* plainScene = static_cast<SGS_Scene*>(Attach(scenes, u"sgs_scene", u"plain-1"));
    auto* loneScene = static_cast<SGS_Scene*>(Attach(scenes, u"sgs_scene", u"lone"));
    chat->Tst_SetScene(chatScene);
    plain->Tst_SetScene(plainScene);

    EXPECT_EQ(chat->Applet_GetType(), 3);
    EXPECT_EQ(m_Controller->AppletController_GetAppletByScene(chatScene), chat);
    EXPECT_EQ(m_Controller->AppletController_GetAppletByScene(plainScene), plain);
    EXPECT_EQ(m_Controller->AppletController_GetAppletByScene(loneScene), nullptr);
    EXPECT_EQ(m_Controller->AppletController_GetAppletByScene(nullptr), nullptr);

    // The partner's id: 0 without partner or once the partner's data is gone.
    EXPECT_EQ(chat->PresenceChat_GetPartnerId(), 0);
    DAB_Node* partner = Attach(m_Base.DataBase_GetRoot(), u"sgd_user", u"partner");
    static_cast<SGD_User*>(partner)->m_UserId = 5;
    chat->PresenceChat_SetPartner(static_cast<SGD_User*>(partner));
    EXPECT_EQ(chat->PresenceChat_GetPartnerId(), 5);
    // The chat is not told to drop its partner. The 0 that follows shows that it notices by itself
    // that the node is gone.
    m_Factory.Factory_DeleteNode(&partner, 0, 1);
    EXPECT_EQ(chat->PresenceChat_GetPartnerId(), 0);
    m_Controller->AppletController_DeleteAll();
}

TEST_F(AppletControllerTest, FullscreenSwitchTogglesTheWindowOnceAtStart)
{
    for (const bool withSwitch : {false, true})
    {
        SCOPED_TRACE(withSwitch);
        // The window is handed to nobody: constructing it is all that the test does to make it the
        // one the controller toggles. Each round has its own, so the count starts at 0.
        TstToggleCountingWindow window;
        TST_GetChatHost().hasSwitch = [withSwitch](const char* name)
        { return withSwitch && std::string(name) == "-fullscreen" ? 1 : 0; };
        m_Controller->AppletController_Start();
        EXPECT_EQ(window.m_Toggles, withSwitch ? 1 : 0);
        // Creating an applet does not toggle it again.
        ASSERT_NE(m_Controller->AppletController_AppletCreate(u"SGX_Applet", u"1"), nullptr);
        EXPECT_EQ(window.m_Toggles, withSwitch ? 1 : 0);
        // Clears the list so that the next round's start has to make the root applet anew;
        // otherwise it would find the existing one, and applet "1" would exist already.
        m_Controller->AppletController_DeleteAll();
        TST_ClearChatHost();
    }
}
