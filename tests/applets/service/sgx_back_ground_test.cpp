// The background applet over the program's templates with the real applet and scene controllers:
// the choice of the embed by the scenes in front, the default kinds, the lists and the scene
// controller's subscriptions, the window calls and their flags, the mouse router to the main view,
// the renderer's clear flags, the embeds' hook and the camera-state mode.
#include "applets/presence_chat_world.h"

#include "applets/service/sgx_active_applet.h"
#include "applets/service/sgx_back_ground.h"
#include "platform/os_input_message.h"
#include "render/scene/ren_renderer.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_back_ground.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_renderer.h"
#include "support/ui_roles_stand_ins.h"
#include "window/vis_viewport.h"
#include "windows/sgs_back_ground.h"
#include "support/scene_host_stand_ins.h"

#include <random>

namespace
{
// A scene owner of a chosen applet type.
class BgTestOwner : public DAB_Node, public SGS_SceneOwner
{
    RTTI_DECLARE_CLASS_INLINE(BgTestOwner, "BgTestOwner", DAB_Node)

public:
    DAB_Node* SceneOwner_GetNode() override { return this; }
    int32_t SceneOwner_GetAppletType() const override { return m_Type; }
    // Type 14 is one whose embeds the applet does not list (see the test with 14, 15 and -1).
    // TypedScene overwrites it before the scene is created.
    int32_t m_Type = 14;
};

// Messages that reached a scene's input.
class BgInputCounter : public SGS_SceneInput::InputRouter
{
public:
    BgInputCounter() : SGS_SceneInput::InputRouter(MOS_StringTemp(u"counter")) {}
    // Answers 1 for whatever arrives, so a test can tell a delivered message from a refused one
    // both by the router's answer and by the recorded types.
    int32_t InputRouter_Route(const OS_InputMessage* message, const uint32_t*) override
    {
        m_Types.push_back(message->m_Type);
        return 1;
    }
    std::vector<int32_t> m_Types;
};

// The fixture adds viewports, a renderer and hand-made scenes to the chat world. Tests start the
// applet with StartBackGround, put scenes around it with TypedScene and hang embeds on them with
// PlainEmbed or EmbedOn. What a test makes this way is released by TearDown, scenes before their
// owners.
class BackGroundWorld : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        // Made before the base SetUp and deleted last in TearDown, so the viewport manager
        // outlives the base world's scenes and their viewports.
        m_Viewports = new VIS_ViewportManager_WinOS(0);
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        // m_Renderer stays empty when a static renderer already exists, and the reset in TearDown
        // then leaves that one alone.
        if (!REN_Renderer::GetStaticRenderer()) m_Renderer = std::make_unique<REN_Renderer>();
        // The renderer glue gives the scenes their viewports, whose layers order them.
        m_Glue = Root()->FindNode<SGS_Renderer>(u"scene.renderer");
        ASSERT_NE(m_Glue, nullptr);
        TST_GetSceneHost().renderer = [this] { return m_Glue; };
        TST_GetSceneApplets().backgroundApplet = []() -> SGS_SceneBackgroundApplet*
        { return SGX_BackGround::BackGround_GetInstance(); };
        // The instance is looked up at each call and not captured, because StartBackGround
        // replaces the applet and one test deletes it. With no applet the call does nothing.
        TST_GetBackground().backgroundSetArActive = [](int32_t active)
        {
            if (SGX_BackGround* background = SGX_BackGround::BackGround_GetInstance())
                background->BackGround_SetArActive(active);
        };
    }
    void TearDown() override
    {
        for (SGS_Scene* scene : m_MadeScenes)
            if (scene) m_Scenes->SceneController_SceneDelete(scene);
        m_MadeScenes.clear();
        // One frame runs after the scenes are deleted and while their owners still exist, so that
        // nothing the frame does for those scenes meets a freed owner.
        Frame();
        for (BgTestOwner* owner : m_Owners) delete owner;
        m_Owners.clear();
        PresenceChatWorld::TearDown();
        m_Renderer.reset();
        delete m_Viewports;
    }
    SGX_BackGround* StartBackGround()
    {
        // A fresh applet in place of the one the root applet's login start made.
        m_Applets->AppletController_AppletDelete(m_Applets->AppletController_GetApplet(u"SGX_BackGround", u"0"));
        SGX_Applet* applet = m_Applets->AppletController_AppletCreate(u"SGX_BackGround", u"0");
        EXPECT_TRUE(RTTI_IsKindOf(applet, SGX_BackGround::GetStaticClass()));
        // EXPECT_TRUE records a failure but does not leave the function, and ASSERT cannot be used
        // in one that returns a value. The second check therefore returns nullptr, and the
        // caller's ASSERT_NE ends the test.
        if (!RTTI_IsKindOf(applet, SGX_BackGround::GetStaticClass())) return nullptr;
        auto* background = static_cast<SGX_BackGround*>(applet);
        background->BackGround_Start();
        return background;
    }
    // A scene of the applet type at the layer (smaller: further in front).
    SGS_Scene* TypedScene(int32_t type, int32_t layer)
    {
        auto* owner = new BgTestOwner();
        // m_Owners does not shrink during a test, so the names bgowner0, bgowner1 and so on stay
        // unique even after scenes have been deleted.
        owner->Node_SetName(W("bgowner" + std::to_string(m_Owners.size())));
        owner->m_Type = type;
        // The owner is stored before the scene is created, so TearDown frees it even if the
        // creation fails.
        m_Owners.push_back(owner);
        SGS_Scene* scene = m_Scenes->SceneController_SceneCreate(owner);
        EXPECT_NE(scene, nullptr);
        if (!scene) return nullptr;
        m_MadeScenes.push_back(scene);
        if (VIS_Viewport* viewport = scene->Scene_GetViewport()) viewport->Viewport_SetLayer(layer);
        Shown(scene);
        return scene;
    }
    // The scene counts as shown.
    static void Shown(SGS_Scene* scene)
    {
        // Clears this one bit and keeps the others. BackGround_FindEmbed skips scenes that carry
        // it, so without this step a typed scene could not influence the choice.
        scene->Scene_SetFlags(scene->Scene_GetFlags() & ~uint32_t(SGS_Scene::FLAG_NOT_VISIBLE));
    }
    // A background embed on a plain visual of the scene (worn by no avatar), not started.
    EMB_BackGround* PlainEmbed(SGS_Scene* scene, const std::string& name)
    {
        // The cast comes before the class check, but the pointer is passed on only once
        // RTTI_IsKindOf has confirmed the class.
        auto* visual = static_cast<SGS_Visual*>(
            scene->Scene_CreateMember(u"SGS_Visual", W(name), scene->Scene_GetMemberNode()));
        EXPECT_TRUE(RTTI_IsKindOf(visual, SGS_Visual::GetStaticClass()));
        return RTTI_IsKindOf(visual, SGS_Visual::GetStaticClass()) ? EmbedOn(visual) : nullptr;
    }
    // Builds the embed by hand: the factory makes the node, it becomes a child of the visual's
    // embeds, and it is then told which embeds it belongs to. It is never started, so it can be
    // registered and found by BackGround_FindEmbed, but BackGround_GetShownEmbed passes over it as
    // not ready.
    EMB_BackGround* EmbedOn(SGS_Visual* visual)
    {
        EMB_Embeds* embeds = visual->Visual_GetEmbeds(1);
        if (!embeds) return nullptr;
        DAB_Node* made = Factory()->Node_Create(u"EMB_BackGround", u"BackGround", 0);
        if (!RTTI_IsKindOf(made, EMB_BackGround::GetStaticClass())) return nullptr;
        auto* embed = static_cast<EMB_BackGround*>(made);
        embeds->Node_ChildAttach(embed);
        embed->Embed_SetEmbeds(embeds);
        return embed;
    }
    // Takes a plain number so that a test can loop over a range of types. The other fields stay as
    // the constructor leaves them.
    static OS_InputMessage Message(int32_t type)
    {
        OS_InputMessage message;
        message.m_Type = static_cast<OS_InputMessage::MESSAGE_TYPE>(type);
        return message;
    }

    VIS_ViewportManager* m_Viewports = nullptr;
    std::unique_ptr<REN_Renderer> m_Renderer;
    SGS_Renderer* m_Glue = nullptr;
    std::vector<BgTestOwner*> m_Owners;
    // A scene deleted in the middle of a test is replaced here by null, not erased, and TearDown
    // skips null entries. Without that replacement the scene would be deleted twice.
    std::vector<SGS_Scene*> m_MadeScenes;
};
} // namespace

TEST_F(BackGroundWorld, TheScenesInFrontChooseTheEmbed)
{
    SGX_BackGround* background = StartBackGround();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->Applet_GetType(), 7);
    // A private chat holds the own avatar (17) and the buddy's (5).
    SGX_PresenceChat* chat = Start(5, 0);
    ASSERT_NE(chat, nullptr);
    ASSERT_NE(chat->PresenceChat_GetOwnAvatar(), nullptr);
    ASSERT_NE(chat->PresenceChat_GetBuddyAvatar(), nullptr);
    EMB_BackGround* own = EmbedOn(chat->PresenceChat_GetOwnAvatar());
    EMB_BackGround* other = EmbedOn(chat->PresenceChat_GetBuddyAvatar());
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    // The chat's scene counts as hidden until a row shows it.
    SGS_Scene* chatScene = chat->Applet_GetScene();
    chatScene->Scene_SetFlags(chatScene->Scene_GetFlags() | SGS_Scene::FLAG_NOT_VISIBLE);

    // Rooms decide with the embed worn by nobody; the earliest added of several wins.
    SGS_Scene* room = TypedScene(4, 40);
    EMB_BackGround* first = PlainEmbed(room, "first");
    EMB_BackGround* second = PlainEmbed(room, "second");
    for (EMB_BackGround* embed : {own, other, first, second})
        EXPECT_EQ(background->BackGround_TryAddEmbed(embed), 1);
    // A new embed goes to the head of its list. After the four calls list 4 reads second, first,
    // so the embed expected to win is the one at the end.
    EXPECT_EQ(background->BackGround_GetEmbeds(4).ListDLL_GetFirst()->Node_GetItem(), second);
    // The list index is the applet type of the embed's scene. Both avatars stand in the chat's
    // scene, so own and other share list 3.
    EXPECT_EQ(background->BackGround_GetEmbeds(3).ListDLL_GetCount(), 2);

    struct Row
    {
        std::vector<int32_t> front; // scenes of these types in front of the room and the chat
        bool chatInstead;           // the room hidden, the chat shown
        // Null means that the search ended without an embed, even though the room behind still has
        // two registered.
        EMB_BackGround* want;
    };
    const Row rows[] = {
        {{}, false, first},               // the room: the earliest embed worn by nobody
        {{0, 5, 6, 7, 13}, false, first}, // passed over
        {{1}, false, nullptr},            // own avatar's scene without an own embed: stops
        {{8}, false, nullptr},            // stops
        {{12}, false, nullptr},           // stops
        {{11}, false, nullptr},           // its own list is empty: stops
        {{5}, true, other},               // the hidden room is skipped: the chat's buddy embed
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.front));
        std::vector<SGS_Scene*> front;
        int32_t layer = 10;
        // Each scene lies one layer behind the one before. For the row with 0, 5, 6, 7 and 13 the
        // layers are 10 to 14, so the search has to pass five scenes before it reaches the room at
        // 40.
        for (int32_t type : row.front) front.push_back(TypedScene(type, layer++));
        // The flags are saved and put back after the check, so each row begins with the room shown
        // and the chat hidden.
        const uint32_t flags = room->Scene_GetFlags();
        if (row.chatInstead)
        {
            room->Scene_SetFlags(flags | SGS_Scene::FLAG_NOT_VISIBLE);
            Shown(chatScene);
        }
        EXPECT_EQ(background->BackGround_FindEmbed(), row.want);
        room->Scene_SetFlags(flags);
        chatScene->Scene_SetFlags(chatScene->Scene_GetFlags() | SGS_Scene::FLAG_NOT_VISIBLE);
        // The front scenes must go before the next row. A type 1 scene left over, for example,
        // would end the later searches too early.
        for (SGS_Scene* scene : front)
        {
            m_Scenes->SceneController_SceneDelete(scene);
            std::replace(m_MadeScenes.begin(), m_MadeScenes.end(), scene, static_cast<SGS_Scene*>(nullptr));
        }
        Frame();
    }

    // Without the buddy's embed the chat takes the own avatar's.
    room->Scene_SetFlags(room->Scene_GetFlags() | SGS_Scene::FLAG_NOT_VISIBLE);
    Shown(chatScene);
    EXPECT_EQ(background->BackGround_TryRemoveEmbed(other), 1);
    EXPECT_EQ(background->BackGround_FindEmbed(), own);
}

TEST_F(BackGroundWorld, DefaultKindsAndTheChoiceShown)
{
    SGX_BackGround* background = StartBackGround();
    ASSERT_NE(background, nullptr);
    SGS_BackGround* menu = background->BackGround_GetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(background->BackGround_GetDefaultKind(), 1);
    // Layer 10 puts this scene in front of the type 12 scene below, so a default of 2 also proves
    // that the search went past it.
    SGS_Scene* preview = TypedScene(2, 10); // without the own avatar: passed over
    EXPECT_EQ(background->BackGround_GetDefaultKind(), 1);
    // In the test above type 12 ends the search for an embed; here it decides the default kind and
    // turns it from 1 to 2.
    SGS_Scene* twelve = TypedScene(12, 20);
    EXPECT_EQ(background->BackGround_GetDefaultKind(), 2);
    (void)preview;
    (void)twelve;

    // A known embed that is not ready is passed over for the default without picture; the scene
    // controller is watched exactly while an embed is known.
    SGS_Scene* room = TypedScene(4, 5);
    EMB_BackGround* embed = PlainEmbed(room, "plane");
    ASSERT_NE(embed, nullptr);
    EXPECT_EQ(background->BackGround_IsWatchingScenes(), 0);
    // The mode is set to 0 first, so the 2 read below can only come from the choice made when the
    // embed is added.
    menu->BackGround_SetMode(0, nullptr);
    EXPECT_EQ(background->BackGround_TryAddEmbed(embed), 1);
    EXPECT_EQ(background->BackGround_TryAddEmbed(embed), 1); // already known: nothing more
    EXPECT_EQ(background->BackGround_GetEmbedCount(), 1);
    EXPECT_EQ(background->BackGround_IsWatchingScenes(), 1);
    EXPECT_EQ(background->BackGround_GetShownEmbed(), nullptr);
    EXPECT_EQ(menu->BackGround_GetMode(), 2); // the type-12 scene behind the room
    EXPECT_EQ(background->BackGround_TryRemoveEmbed(embed), 1);
    EXPECT_EQ(background->BackGround_GetEmbedCount(), 0);
    EXPECT_EQ(background->BackGround_IsWatchingScenes(), 0);
    // Null is answered with 0 in both directions, whereas removing an embed that was never listed
    // is answered with 1, as a later test checks.
    EXPECT_EQ(background->BackGround_TryAddEmbed(nullptr), 0);
    EXPECT_EQ(background->BackGround_TryRemoveEmbed(nullptr), 0);

    // The window calls honour flag 0x1 and the force flag.
    struct Row
    {
        uint32_t flags;
        int32_t force;
        int32_t answer;
    };
    // The rows are the flag alone, the force alone, and neither. One of the two is enough for the
    // TrySet calls to answer 1.
    for (const Row& row : {Row{1, 0, 1}, Row{0, 1, 1}, Row{0, 0, 0}})
    {
        // Puts both values into one number for the failure message: the rows read 10, 1 and 0.
        SCOPED_TRACE(row.flags * 10 + uint32_t(row.force));
        background->BackGround_SetFlags(row.flags);
        // Cleared after BackGround_SetFlags, so a mode left by the previous row or by the flag
        // change cannot pass for the result of BackGround_SetDefault.
        menu->BackGround_SetMode(0, nullptr);
        background->BackGround_SetDefault(3, nullptr, 0);
        // BackGround_SetDefault is called with 0 as its last argument and so depends on the flag
        // alone. In the second row, flags 0 and force 1, the mode stays 0 although both TrySet
        // calls answer 1.
        EXPECT_EQ(menu->BackGround_GetMode(), row.flags ? 3 : 0);
        EXPECT_EQ(background->BackGround_TrySetSkyBox(nullptr, room, row.force), row.answer);
        EXPECT_EQ(background->BackGround_TrySetPicture(nullptr, 0, room, row.force), row.answer);
    }
    background->BackGround_SetFlags(SGX_BackGround::FLAG_CHOOSES);
}

TEST_F(BackGroundWorld, APickOnTheImageEditorChoosesTheBackgroundAgain)
{
    SGX_BackGround* background = StartBackGround();
    ASSERT_NE(background, nullptr);
    SGS_BackGround* menu = background->BackGround_GetMenu();
    ASSERT_NE(menu, nullptr);
    // With this scene the default kind is 2, which differs from the reset value 0 and from the
    // usual default 1. A mode of 2 therefore shows that the scenes were really examined again.
    SGS_Scene* twelve = TypedScene(12, 20);
    (void)twelve;
    menu->BackGround_SetMode(0, nullptr);
    background->BackGround_HandlePick();
    EXPECT_EQ(menu->BackGround_GetMode(), 2);
    // Only while the applet chooses.
    background->BackGround_SetFlags(0);
    menu->BackGround_SetMode(0, nullptr);
    background->BackGround_HandlePick();
    EXPECT_EQ(menu->BackGround_GetMode(), 0);
    background->BackGround_SetFlags(SGX_BackGround::FLAG_CHOOSES);
}

TEST_F(BackGroundWorld, MouseMessagesGoToTheMainViewAndTheRouterFollowsIt)
{
    SGX_BackGround* background = StartBackGround();
    ASSERT_NE(background, nullptr);
    SGS_Scene* own = background->Applet_GetScene();
    ASSERT_NE(own, nullptr);
    SGS_Scene* main = TypedScene(4, 5);
    BgInputCounter counter;
    main->Scene_GetInput().SceneInput_AddRouter(&counter, 5);
    SGX_ActiveApplet* active = m_Root->Tarvo_GetActiveApplet();
    SGX_Applet* chat = Start(5, 0);
    ASSERT_NE(chat, nullptr);
    // Two changes in a row: the second must replace the router of the first and not add another.
    // The root applet comes last, so its scene is the expected target.
    active->AppletChanged.Event_Fire(chat);
    active->AppletChanged.Event_Fire(m_Root);
    int32_t routers = 0;
    CON_ListDLL<SGS_SceneInput::InputRouter>& list = own->Scene_GetInput().SceneInput_GetRouters();
    // The routers are counted by walking the list, because SceneInput_FindRouter returns a single
    // router and would not reveal a duplicate of the same name.
    for (auto* n = list.ListDLL_GetFirst(); n; n = n->Node_GetNext())
        routers += n->Node_GetItem()->m_Name == MOS_StringT<24, 1>(u"SGX_BackGround") ? 1 : 0;
    EXPECT_EQ(routers, 1);
    auto* router = static_cast<SGX_BackGround::InputRouter*>(
        own->Scene_GetInput().SceneInput_FindRouter(u"SGX_BackGround"));
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->InputRouter_GetTarget(), m_Root->Applet_GetScene());
    EXPECT_EQ(router->m_Priority, 0u);

    // A router aimed at the test's main view: mouse messages 1 to 19 pass, the rest do not.
    SGX_BackGround::InputRouter toMain(u"probe", main);
    for (int32_t type = 0; type <= 60; ++type)
    {
        const OS_InputMessage message = Message(type);
        const int32_t want = type >= 1 && type <= 19 ? 1 : 0;
        EXPECT_EQ(toMain.InputRouter_Route(&message, nullptr), want) << type;
    }
    // Of the 61 types sent, 19 arrive. Together with the first and last entries this pins both
    // ends of the range: 0 and 20 are refused, 1 and 19 pass.
    EXPECT_EQ(counter.m_Types.size(), 19u);
    EXPECT_EQ(counter.m_Types.front(), 1);
    EXPECT_EQ(counter.m_Types.back(), 19);
    const OS_InputMessage wheel = Message(OS_InputMessage::MT_MOUSEWHEEL);
    const OS_InputMessage key = Message(OS_InputMessage::MT_KEYDOWN);
    // The target still exists here, so this 0 comes from the message type. The wheel message below
    // is a mouse message, and its 0 comes from the missing target.
    EXPECT_EQ(toMain.InputRouter_Route(&key, nullptr), 0);
    // A target that has gone answers 0.
    m_Scenes->SceneController_SceneDelete(main);
    std::replace(m_MadeScenes.begin(), m_MadeScenes.end(), main, static_cast<SGS_Scene*>(nullptr));
    Frame();
    EXPECT_EQ(toMain.InputRouter_Route(&wheel, nullptr), 0);

    // No applet: no router.
    active->AppletChanged.Event_Fire(nullptr);
    EXPECT_EQ(own->Scene_GetInput().SceneInput_FindRouter(u"SGX_BackGround"), nullptr);
}

TEST_F(BackGroundWorld, RendererClearFlagsHookAndCameraStateMode)
{
    REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    ASSERT_NE(renderer, nullptr);
    // The two bits are set the other way round from what the started applet should leave behind,
    // which is depth cleared by the renderer and colour not.
    renderer->m_FrameFlags |= REN_Renderer::FRAME_CLEAR_COLOR;
    renderer->m_FrameFlags &= ~uint32_t(REN_Renderer::FRAME_CLEAR_DEPTH);
    SGX_BackGround* background = StartBackGround();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(renderer->m_FrameFlags & 0x30u, uint32_t(REN_Renderer::FRAME_CLEAR_DEPTH));
    EXPECT_EQ(EMB_GetBackgroundApplet(), static_cast<SGS_SceneBackgroundApplet*>(background));

    // The embeds' road: through the seam into the applet's lists.
    SGS_Scene* room = TypedScene(4, 5);
    EMB_BackGround* embed = PlainEmbed(room, "item");
    // This goes through the interface that the embeds use, so the result is read from the applet's
    // list and not from an answer.
    EMB_GetBackgroundApplet()->BackGround_AddEmbed(embed);
    EXPECT_EQ(background->BackGround_GetEmbeds(4).ListDLL_GetCount(), 1);
    EMB_GetBackgroundApplet()->BackGround_RemoveEmbed(embed);
    EXPECT_EQ(background->BackGround_GetEmbedCount(), 0);

    // The web side's camera-state mode through the background role.
    SGS_BackGround* menu = background->BackGround_GetMenu();
    ASSERT_NE(menu, nullptr);
    // The call arrives through the backgroundSetArActive function installed in SetUp. The value 1
    // sets the overlay bit in the menu's flags, and 0 takes it away again.
    SGI_Role<SGI_Background>().Background_SetArActive(1);
    EXPECT_NE(menu->BackGround_GetFlags() & SGS_BackGround::BF_OVERLAY, 0u);
    SGI_Role<SGI_Background>().Background_SetArActive(0);
    EXPECT_EQ(menu->BackGround_GetFlags() & SGS_BackGround::BF_OVERLAY, 0u);

    // From here on background and menu must not be used. Deleting the applet also clears the
    // static instance and turns the renderer's colour clear back on, so both bits of the mask 0x30
    // are set.
    m_Applets->AppletController_AppletDelete(background);
    Frame();
    EXPECT_EQ(SGX_BackGround::BackGround_GetInstance(), nullptr);
    EXPECT_EQ(renderer->m_FrameFlags & 0x30u, 0x30u);
}

TEST_F(BackGroundWorld, EmbedsOfScenesWithoutListAreIgnored)
{
    SGX_BackGround* background = StartBackGround();
    ASSERT_NE(background, nullptr);
    // The applet keeps lists for the types 0 to 13, so these values lie just above that range and
    // just below it.
    for (int32_t type : {14, 15, -1})
    {
        SCOPED_TRACE(type);
        SGS_Scene* scene = TypedScene(type, 5);
        // Adding 1 keeps the minus sign out of the name: -1 gives lost0, 14 gives lost15 and 15
        // gives lost16.
        EMB_BackGround* embed = PlainEmbed(scene, "lost" + std::to_string(type + 1));
        ASSERT_NE(embed, nullptr);
        EXPECT_EQ(background->BackGround_TryAddEmbed(embed), 0);
        EXPECT_EQ(background->BackGround_GetEmbedCount(), 0);
        EXPECT_EQ(embed->BackGround_GetListNode().Node_GetList(), nullptr);
        // Removal answers 1 for an embed that is in no list, because the result asked for already
        // holds; the count has to stay at 0.
        EXPECT_EQ(background->BackGround_TryRemoveEmbed(embed), 1);
        EXPECT_EQ(background->BackGround_GetEmbedCount(), 0);
    }
}

// Runs 400 random additions and removals against a simple model, the vector in, and then compares
// each embed's list, the total count and the scene watch with it.
TEST_F(BackGroundWorld, HostileRegistrationsKeepExactlyTheRegisteredEmbeds)
{
    SGX_BackGround* background = StartBackGround();
    ASSERT_NE(background, nullptr);
    // The seed is fixed, and the C++ standard defines the sequence of mt19937. Taking remainders
    // instead of using a library distribution keeps the picks the same with every standard
    // library.
    std::mt19937 random(153);
    // The values -1 and 14 have no list, so 6 of the 36 embeds must stay unregistered however
    // often they are added.
    const int32_t types[] = {-1, 0, 1, 2, 3, 4, 5, 8, 11, 12, 13, 14};
    std::vector<SGS_Scene*> scenes;
    std::vector<EMB_BackGround*> embeds;
    for (int32_t i = 0; i < 12; ++i)
    {
        scenes.push_back(TypedScene(types[i], i));
        // Three embeds per scene give the names e0 to e35; scene 11 with k = 2, for example, gives
        // 11 * 3 + 2 = 35.
        for (int32_t k = 0; k < 3; ++k)
            embeds.push_back(PlainEmbed(scenes.back(), "e" + std::to_string(i * 3 + k)));
    }
    std::vector<bool> in(embeds.size(), false);
    for (int32_t step = 0; step < 400; ++step)
    {
        const size_t pick = random() % embeds.size();
        const int32_t type = embeds[pick]->Embed_GetScene()->Scene_GetAppletType();
        if (random() % 2)
        {
            background->BackGround_TryAddEmbed(embeds[pick]);
            // Adding an embed again leaves the model unchanged, just as the applet must not list
            // it twice. For a type without a list the entry stays false.
            if (type >= 0 && type <= 13) in[pick] = true;
        }
        else
        {
            background->BackGround_TryRemoveEmbed(embeds[pick]);
            in[pick] = false;
        }
        // At the steps 0, 17, 34 and so on up to 391, a random scene moves to a layer from 0 to
        // 19. Registrations must survive such changes of order.
        if (step % 17 == 0)
            if (VIS_Viewport* viewport = scenes[random() % scenes.size()]->Scene_GetViewport())
                viewport->Viewport_SetLayer(int32_t(random() % 20));
    }
    int32_t expected = 0;
    for (size_t i = 0; i < embeds.size(); ++i)
    {
        const int32_t type = embeds[i]->Embed_GetScene()->Scene_GetAppletType();
        const auto* list = embeds[i]->BackGround_GetListNode().Node_GetList();
        // An embed's list node points to a list exactly while the embed is registered, so this
        // finds both lost and left-over entries.
        EXPECT_EQ(list != nullptr, bool(in[i])) << i;
        if (in[i])
        {
            ++expected;
            // Being in some list is not enough: it must be the one for the type of the embed's own
            // scene.
            EXPECT_EQ(list, &background->BackGround_GetEmbeds(type)) << i;
        }
    }
    EXPECT_EQ(background->BackGround_GetEmbedCount(), expected);
    EXPECT_EQ(background->BackGround_IsWatchingScenes(), expected > 0 ? 1 : 0);
}
