// The private chat's commands, menus, image viewer, pokes, dropped links, translations, photo overlay
// and set-up requests, on a running session: the real presence client (its requests read from its
// queue), the chat controller and private-chat store, the chat overlay, a scene with both avatars
// and the root applet's scene for the shared windows. The 3-second rules run on the scene's clock.
#include "chat/chat_world.h"
#include "support/chat_roles_stand_ins.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"
#include "windows/chat_scene_avatar.h"

#include "applets/sgx_animation_interface.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_presence_chat.h"
#include "applets/sgx_presence_chat_setup.h"
#include "applets/root/sgx_tarvo.h"
#include "asset/kinds/sga_poke.h"
#include "asset/kinds/sga_smiley.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "platform/os_global_events.h"
#include "presence/sgd_avatar.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_poke.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_roster.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/aui_chat_scene_observer.h"
#include "ui/usi_node_menu.h"
#include "windows/sgs_avatar_menu.h"
#include "windows/sgs_balloon_menu.h"
#include "windows/sgs_buddy_menu.h"
#include "windows/sgs_chat_scene.h"
#include "windows/sgs_image_viewer.h"
#include "windows/sgs_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

std::string Str(const Text& t)
{
    return Narrow(t);
}

class TstTarvo : public SGX_Tarvo
{
    RTTI_DECLARE_CLASS_INLINE(TstTarvo, "TstTarvo", SGX_Tarvo)

public:
    void Tst_SetScene(SGS_Scene* scene) { m_Scene.Reference_Assign(scene); }
};

class TstPresenceChat : public SGX_PresenceChat
{
    RTTI_DECLARE_CLASS_INLINE(TstPresenceChat, "TstPresenceChat", SGX_PresenceChat)

public:
    void Tst_SetScene(SGS_Scene* scene) { m_Scene.Reference_Assign(scene); }
    // The own avatar's interface, which the private chat applet does not make yet.
    RTTI_Node* Applet_GetAnimationInterface() override { return m_TstAnimations.Get(); }
    RTTI_Reference<SGI_AnimationInterface> m_TstAnimations;
};

// Records the interface controller's direct events and the sound requests.
class Recorder : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(Recorder, "PresenceChatRecorder", RTTI_Node)

public:
    void OnWebsite(const EVS_RecordT<Text, int32_t>& r)
    {
        lines.push_back("website " + Str(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    void
    OnReport(const EVS_RecordT<SGI_InterfaceController::ABUSE_REPORT_TYPE, uint64_t, int32_t, int32_t>& r)
    {
        lines.push_back("report " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()) + " " +
                        std::to_string(r.Arg<2>()) + " " + std::to_string(r.Arg<3>()));
    }
    void OnSnapshot(const EVS_RecordT<MOS_FileName>& r)
    {
        lines.push_back("snapshot " + Narrow(MOS_FileName(r.Arg<0>()).FileName_GetFullName()));
    }
    // Refusals as lines; the photo's shutter sound counts the photo starts.
    void OnSound(const EVS_RecordT<Text>& r)
    {
        if (Str(r.Arg<0>()) == "NotAllowed") lines.push_back("sound NotAllowed");
        if (Str(r.Arg<0>()) == "PhotoSoundEvent") ++photoStarts;
    }
    void OnSave(const EVS_RecordT<Text, Text, Text>& r) { lines.push_back("save " + Str(r.Arg<1>())); }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
    int photoStarts = 0;
    EVS_HandlerTemplate<Recorder> h[5];
};

class PresenceChatActions : public ChatWorld
{
protected:
    void SetUp() override
    {
        ChatWorld::SetUp();
        m_UiLog.InterfaceEventLog_Watch(m_Ui);
        m_Switches.m_Values["-SGX_PresenceChat"] = "w,e";
        SGX_PresenceChat::GetStaticClass()->Class_ReadLogSwitch();
        SGS_GetSceneServices().dataBase = DataBase();
        m_Presence->Presence_GetRoster()->Roster_AddMutualBuddy(9, Text(u"bob"), Text(), Text(u"Bobby"));
        m_Buddy = SGP_Roster::Roster_FindBuddy(m_Presence->Presence_GetRoster(), 9);
        ASSERT_NE(m_Buddy, nullptr);
        m_Applets = Root()->FindNode<SGX_AppletController>(u"applet.appletcontroller");
        ASSERT_NE(m_Applets, nullptr);
        DAB_Node* list = m_Applets->Node_GetChild(u"applets", 0);
        ASSERT_NE(list, nullptr);
        m_Root = new TstTarvo();
        m_Root->Node_SetName(u"tarvo-0");
        list->Node_ChildAttach(m_Root);
        // The controller finds this root applet as its "tarvo-0".
        m_Applets->AppletController_Start();
        SGS_GetSceneServices().dataBase = DataBase();
        m_Root->Tst_SetScene(MakeScene(m_Root, u"rootscene"));
        m_Chat = new TstPresenceChat();
        m_Chat->Node_SetName(u"presencechat-9");
        list->Node_ChildAttach(m_Chat);
        m_Scene = MakeScene(m_Chat, u"chatscene");
        m_Chat->Tst_SetScene(m_Scene);
        m_Chat->m_Buddy.Reference_Assign(m_Buddy);
        m_Own = MakeSceneAvatar(Factory(), m_Holder, m_Scene, 7, u"7");
        m_Other = MakeSceneAvatar(Factory(), m_Holder, m_Scene, 9, u"9");
        m_Chat->m_OwnAvatar.Reference_Assign(m_Own);
        m_Chat->m_BuddyAvatar.Reference_Assign(m_Other);
        m_OwnAnimations = std::make_unique<SGX_AnimationInterface>(m_Scene, 7);
        m_Chat->m_TstAnimations.Reference_Assign(m_OwnAnimations.get());
        m_Ui->InterfaceController_SetCurrentApplet(m_Chat);
        OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
        EVS_Connect(events->RequestSound, events, &m_Recorder, m_Recorder.h[0], &Recorder::OnSound);
        EVS_Connect(m_Ui->OpenTarvoWebsiteInWebBrowser, m_Ui, &m_Recorder, m_Recorder.h[1],
                    &Recorder::OnWebsite);
        EVS_Connect(m_Ui->ReportViolation, m_Ui, &m_Recorder, m_Recorder.h[2], &Recorder::OnReport);
        EVS_Connect(m_Ui->ShowSnapshotMenuWithImage, m_Ui, &m_Recorder, m_Recorder.h[3],
                    &Recorder::OnSnapshot);
        m_Translations.request = [this](const Text& key, uint64_t id, const Text& text)
        { m_Requests.push_back("translate " + Str(key) + " " + std::to_string(id) + " " + Str(text)); };
        // What the applet's start connects for these handlers.
        using P = SGX_PresenceChat;
        P* c = m_Chat;
        auto& h = m_Chat->m_Handlers;
        EVS_Connect(m_Scene->MemberSelected, m_Scene, c, h[P::H_MEMBER_SELECTED],
                    &P::OnMemberSelectedImplementation);
        EVS_Connect(m_Scene->MemberPicked, m_Scene, c, h[P::H_MEMBER_PICKED],
                    &P::OnMemberPickedImplementation);
        EVS_Connect(m_Own->LinkDropped, m_Own, c, h[P::H_LINK_DROPPED], &P::OnLinkDroppedImplementation);
        EVS_Connect(m_Presence->PokeReceived, m_Presence.get(), c, h[P::H_POKE_RECEIVED],
                    &P::OnPokeReceivedImplementation);
        EVS_Connect(c->AppletLoading, c, c, h[P::H_APPLET_LOADING], &P::OnAppletLoadingImplementation);
        EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(m_Own, 1);
        ASSERT_NE(embed, nullptr);
        EVS_Connect(embed->AnimationStarted, embed, c, h[P::H_ANIMATION_STARTED],
                    &P::OnAnimationStartedImplementation);
        EVS_Connect(m_Translations.received, &m_Translations.sender, c, h[P::H_TRANSLATION_RECEIVED],
                    &P::OnTranslationReceivedImplementation);
        // The first actions of each kind are allowed once the scene's clock is past 3 seconds (the
        // first step starts the clock).
        Step(0.1f);
        Step(3.5f);
    }
    void TearDown() override
    {
        for (auto& h : m_Recorder.h) h.Handler_DisconnectAll();
        m_Ui->InterfaceController_SetCurrentApplet(nullptr);
        m_OwnAnimations.reset();
        DAB_Node* list = m_Applets->Node_GetChild(u"applets", 0);
        for (SGX_Applet* applet : {static_cast<SGX_Applet*>(m_Chat), static_cast<SGX_Applet*>(m_Root)})
        {
            DAB_Node* node = applet;
            if (!applet->Applet_IsBeingDeleted()) m_Applets->AppletController_AppletDelete(applet);
            (void)node;
        }
        (void)list;
        Frame();
        for (SGS_Scene* scene : m_Scenes)
        {
            DAB_Node* node = scene;
            Factory()->Factory_DeleteNode(&node, 0, 1);
        }
        m_Scenes.clear();
        Frame();
        SGS_GetSceneServices() = SGS_SceneServices();
        TST_ClearSceneHostStandIns();
        TST_ClearPresenceView();
        ChatWorld::TearDown();
    }

    SGS_Scene* MakeScene(SGX_Applet* owner, const char16_t* name)
    {
        int32_t code = 0;
        DAB_Node* node = DataBase()->DataBase_ReadNodeFromString(u"scene.template.scene", name, &code);
        EXPECT_TRUE(RTTI_IsKindOf(node, SGS_Scene::GetStaticClass()));
        auto* scene = static_cast<SGS_Scene*>(node);
        m_Holder->Node_ChildAttach(scene);
        scene->Scene_Begin(owner);
        m_Scenes.push_back(scene);
        return scene;
    }
    void Step(float seconds, SGS_Scene* scene = nullptr)
    {
        if (!scene) scene = m_Scene;
        m_Beat += uint32_t(seconds * 30.0f + 0.5f);
        scene->Scene_Step(0, m_Beat, 30, float(m_Beat) / 30.0f);
        scene->Scene_Step(1, m_Beat, 30, float(m_Beat) / 30.0f);
    }
    // The scene hooks the application fills for behaviour messages: the own id 7, the buddy 9 as
    // every private chat's partner, and the behaviour texts for the presence recorded as
    // "<user id> <text>". Both avatars are online; the own one is marked as such.
    void WireBehaviours()
    {
        TST_GetPresenceView().ownUserId = [](int32_t& id)
        {
            id = 7;
            return 1;
        };
        TST_GetSceneApplets().presenceChatPartner = [](SGS_Scene*, int32_t& partner)
        {
            partner = 9;
            return 1;
        };
        TST_GetPresenceView().sendPresenceBehavior = [this](int32_t userId, const Text& text)
        {
            m_Behaviours.push_back(std::to_string(userId) + " " + Str(text));
            m_BehaviourTexts.push_back(text);
        };
        m_Own->Visual_SetFlags(m_Own->Visual_GetFlags() | SGS_Visual::VF_OWN);
        for (SGS_User* avatar : {m_Own, m_Other})
            if (auto* data = dynamic_cast<SGD_User*>(avatar->User_GetUserData())) data->m_PresenceState = 1;
    }
    // Opens the session; the overlay knows its peer.
    SGS_ChatScene* StartSession()
    {
        m_Chat->PresenceChat_StartChatSession();
        SGS_ChatScene* overlay = m_Chat->PresenceChat_GetChatOverlay();
        EXPECT_NE(overlay, nullptr);
        Sent();
        return overlay;
    }
    // The queued presence lines without JSON escapes.
    std::vector<std::string> Sent()
    {
        std::vector<std::string> out = m_Presence->Queue_Take();
        for (std::string& line : out) line.erase(std::remove(line.begin(), line.end(), '\\'), line.end());
        return out;
    }
    // Only the private lines ("chat_presence_send"), each as its receiver and data.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> out;
        for (const std::string& line : Sent())
            if (line.find("chat_presence_send") != std::string::npos) out.push_back(line);
        return out;
    }
    std::vector<std::string> Fired() { return m_UiLog.InterfaceEventLog_Take(); }
    std::vector<SGP_Notification*> Notifications()
    {
        std::vector<SGP_Notification*> out;
        DAB_Node* list = m_Presence->FindNode<DAB_Node>(u"notifications");
        for (int32_t i = 0; list && i < list->Node_GetNumOfChildren(); ++i)
            if (RTTI_IsKindOf(list->Node_GetChildAt(i), SGP_Notification::GetStaticClass()))
                out.push_back(static_cast<SGP_Notification*>(list->Node_GetChildAt(i)));
        return out;
    }
    void Select(SGS_Member* member, int32_t button,
                SGS_Member::STATE_TRANSITION transition = SGS_Member::ST_ENTERED)
    {
        m_Scene->MemberSelected.Event_Fire(member, transition,
                                           static_cast<SGS_ScenePick::BUTTON_TYPE>(button));
    }
    // A received poke node "pokes.<number>".
    SGD_Poke* Poke(int32_t number, int32_t from, int32_t to, const char16_t* asset, SGA_Poke* picture)
    {
        DAB_Node* pokes = m_Presence->FindNode<DAB_Node>(u"pokes");
        EXPECT_NE(pokes, nullptr);
        auto* poke = static_cast<SGD_Poke*>(Factory()->Node_Create(u"SGD_Poke", SGD_Decimal(number), 0));
        pokes->Node_ChildAttach(poke);
        poke->m_Number = number;
        poke->m_Sender.userId = from;
        poke->m_Target.userId = to;
        poke->m_AssetName = Text(asset);
        poke->m_Text = Text(u"hey");
        poke->m_Asset.Reference_Assign(picture);
        return poke;
    }
    void PokeText(const char16_t* text)
    {
        auto* node = static_cast<DAB_String*>(Factory()->Node_Create(u"DAB_String", u"poketext", 0));
        node->Value_SetCount(1);
        node->String_SetValue(MOS_StringTemp(text), 0);
        m_Chat->Node_ChildAttach(node);
    }

    SGD_User* m_Buddy = nullptr;
    SGX_AppletController* m_Applets = nullptr;
    TstTarvo* m_Root = nullptr;
    TstPresenceChat* m_Chat = nullptr;
    SGS_Scene* m_Scene = nullptr;
    std::vector<SGS_Scene*> m_Scenes;
    SGS_User* m_Own = nullptr;
    SGS_User* m_Other = nullptr;
    uint32_t m_Beat = 0;
    std::unique_ptr<SGX_AnimationInterface> m_OwnAnimations;
    Recorder m_Recorder;
    TST_ChatTranslations m_Translations;
    std::vector<std::string> m_Requests;
    std::vector<std::string> m_Behaviours;
    std::vector<Text> m_BehaviourTexts;
};

bool Holds(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}
} // namespace

TEST_F(PresenceChatActions, CommandsTable)
{
    struct Case
    {
        const char16_t* command;
        const char16_t* argument;
        bool session;
        bool peer;
        std::vector<std::string> sent; // parts of the chat lines, in order
        std::vector<std::string> fired;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {u"ChatInfo", u"", false, false, {}, {"ShowNickPage bob"}, {}},
        {u"chatinfo", u"", true, true, {}, {}, {}},
        {u"SendPM", u"", false, false, {}, {}, {"website inbox/compose/bob 0"}},
        {u"ChatMessage", u"hello", true, true, {"\"t\":\"hello\""}, {}, {}},
        {u"ChatMessage", u"hello", true, false, {}, {}, {}},
        {u"ChatMessage", u"hello", false, false, {}, {}, {}},
        {u"ChatMessage", u"/stop", true, true, {}, {}, {}},
        {u"ChatMessage", u"/STOP", true, true, {}, {}, {}},
        {u"ChatMessage", u"/", true, true, {"\"t\":\"/\""}, {}, {}},
        {u"ChatMessage", u"/ hi", true, true, {"\"t\":\"/ hi\""}, {}, {}},
        {u"ChatMessage", u":) hi", true, true, {"\"t\":\":) hi\""}, {}, {}},
        {u"SendSmiley", u"pack1 2", true, true, {"\"smiley\":\"pack1 2\""}, {}, {}},
        {u"SendPairAnim", u" 42", true, true, {"\"pairanim\"", "4242"}, {}, {}},
        {u"SendPairAnim", u" 43", true, true, {}, {}, {}},
        {u"TypingNotification", u"", true, true, {"chat_presence_send"}, {}, {}},
        {u"TypingNotification", u"", true, false, {}, {}, {}},
    };
    SGP_AnimationList* animations = m_Presence->FindNode<SGP_AnimationList>(u"animationlist");
    ASSERT_NE(animations, nullptr);
    animations->AnimationList_UpdateAnimation(42, 4242, Text(u"pair-hug"), Text(u"Hug"), -1, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.command) + " '" + Narrow(c.argument) + "'");
        if (c.session && !m_Chat->PresenceChat_GetChatOverlay()) StartSession();
        if (!c.session && m_Chat->PresenceChat_GetChatOverlay()) m_Chat->PresenceChat_StopChatSession();
        if (SGS_ChatScene* overlay = m_Chat->PresenceChat_GetChatOverlay())
            overlay->ChatScene_SetPeerPresent(c.peer);
        Sent();
        Fired();
        m_Recorder.Take();
        m_Chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand_FromName(MOS_StringTemp(c.command)),
                                                  Text(c.argument));
        const std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), c.sent.empty() ? 0u : 1u) << Join(lines);
        for (const std::string& part : c.sent) EXPECT_NE(lines[0].find(part), std::string::npos) << lines[0];
        if (!lines.empty())
        {
            EXPECT_NE(lines[0].find("9"), std::string::npos);
        }
        EXPECT_EQ(Fired(), c.fired);
        EXPECT_EQ(m_Recorder.Take(), c.events);
    }
}

TEST_F(PresenceChatActions, QuitChatStopsOrClosesByTheFlag)
{
    StartSession();
    m_Chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::QUIT_CHAT, Text());
    EXPECT_EQ(m_Chat->PresenceChat_GetChatOverlay(), nullptr);
    EXPECT_EQ(m_Chat->PresenceChat_GetFlags() & SGX_PresenceChat::PC_SESSION_RUNNING, 0u);
    EXPECT_FALSE(m_Chat->Applet_IsBeingDeleted());
    m_Chat->m_PresenceChatFlags |= SGX_PresenceChat::PC_CLOSE_ON_QUIT;
    m_Chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::QUIT_CHAT, Text());
    EXPECT_TRUE(m_Chat->Applet_IsBeingDeleted());
}

TEST_F(PresenceChatActions, SmileyCodesKeepTheirThreeSecondRule)
{
    // Without a smiley pack a short line stays text.
    EXPECT_TRUE(Str(m_Chat->PresenceChat_GetSmileyCode(Text(u":)"))).empty());
    // The selected pack "P" with the trigger of its smiley 3.
    SGA_AssetController* assets = Root()->FindNode<SGA_AssetController>(u"asset.assetcontroller");
    ASSERT_NE(assets, nullptr);
    SGA_GetAssetServices().assetController = assets;
    SGA_Smiley pack;
    pack.m_RequestedName = Text(u"P");
    auto* data = new SGA_Smiley::Data(Text(u"en"));
    for (const char16_t* triggers : {u"a", u"b", u"c", u":) :-)"})
    {
        data->m_Smileys.push_back(std::make_unique<SGA_Smiley::Data::SmileyEntry>());
        data->m_Smileys.back()->m_Triggers = Text(triggers);
    }
    pack.m_LoadData.Reference_Assign(data);
    assets->m_SelectedSmileyPack.Reference_Assign(&pack);
    EXPECT_EQ(Str(m_Chat->PresenceChat_GetSmileyCode(Text(u":-)"))), "P 3");
    EXPECT_TRUE(Str(m_Chat->PresenceChat_GetSmileyCode(Text(u":) hi"))).empty());

    StartSession();
    m_Chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::CHAT_MESSAGE, Text(u":)"));
    EXPECT_TRUE(Holds(Lines(), "\"smiley\":\"P 3\""));
    Step(2.9f);
    m_Chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::CHAT_MESSAGE, Text(u":)"));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"sound NotAllowed"}));
    m_Chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::CHAT_MESSAGE, Text(u":) hi"));
    EXPECT_TRUE(Holds(Lines(), "\"t\":\":) hi\""));
    Step(0.2f);
    m_Chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::CHAT_MESSAGE, Text(u":)"));
    EXPECT_TRUE(Holds(Lines(), "\"smiley\":\"P 3\""));

    assets->m_SelectedSmileyPack.Reference_Assign(nullptr);
    pack.m_LoadData.Reference_Assign(nullptr);
    delete data;
    SGA_GetAssetServices().assetController = nullptr;
}

TEST_F(PresenceChatActions, AnimationShortcutsStartAndStopThroughTheInterface)
{
    StartSession();
    WireBehaviours();
    SGP_AnimationList* animations = m_Presence->FindNode<SGP_AnimationList>(u"animationlist");
    animations->AnimationList_UpdateAnimation(5, 50, Text(u"wave"), Text(u"wave"), 0, 1);
    // The shortcut's animation goes to both avatars' clients as the own avatar's behaviour, not as
    // a chat line; the own avatar plays it when its copy comes back.
    int32_t looping = -1;
    EXPECT_EQ(m_Ui->InterfaceController_CheckAnimation(99, looping), 0);
    m_Chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::CHAT_MESSAGE, Text(u"/wav"));
    EXPECT_TRUE(Lines().empty());
    ASSERT_EQ(m_Behaviours.size(), 2u);
    EXPECT_EQ(m_Behaviours[0].rfind("7 ", 0), 0u) << m_Behaviours[0];
    EXPECT_EQ(m_Behaviours[1].rfind("9 ", 0), 0u) << m_Behaviours[1];
    EXPECT_NE(m_Behaviours[0].find("wave"), std::string::npos) << m_Behaviours[0];
    EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(m_Own, 0);
    ASSERT_NE(embed, nullptr);
    const EMB_Animation::Animation* latest = embed->Animation_GetLatest();
    EXPECT_FALSE(latest && Str(latest->m_Name) == "wave") << "not before its copy is back";
    m_Own->Visual_GetBehaviorManager()->BehaviorManager_ReceiveText(MOS_StringTemp(m_BehaviourTexts[0]),
                                                                    0.0f);
    Step(0.1f);
    latest = embed->Animation_GetLatest();
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(Str(latest->m_Name), "wave");
    EXPECT_EQ(latest->m_Mode, EMB_Animation::Animation::MODE_LOOP);
    // A word that no animation holds goes as text.
    m_Chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::CHAT_MESSAGE, Text(u"/zzz"));
    EXPECT_TRUE(Holds(Lines(), "\"t\":\"/zzz\""));
}

TEST_F(PresenceChatActions, SendPmAndPokeLinksEncodeTheNameAsOnePathSegment)
{
    struct Case
    {
        const char16_t* name;
        const char* website; // empty: nothing opened
    };
    const Case cases[] = {
        {u"bob", "website inbox/compose/bob 0"},
        {u"a/b", "website inbox/compose/a%2Fb 0"},
        {u"..", ""},
        {u".", ""},
        {u"", ""},
        {u"?x#y%z", "website inbox/compose/%3Fx%23y%25z 0"},
        {u"a b", "website inbox/compose/a%20b 0"},
        {u"\u00e4-_.~", "website inbox/compose/%C3%A4-_.~ 0"},
        {u"../admin", "website inbox/compose/..%2Fadmin 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.website);
        m_Buddy->m_Name = Text(c.name);
        m_Chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::SEND_PM, Text());
        const std::vector<std::string> events = m_Recorder.Take();
        if (*c.website)
            EXPECT_EQ(events, std::vector<std::string>{c.website});
        else
            EXPECT_TRUE(events.empty());
    }
}

TEST_F(PresenceChatActions, AvatarMenusAndTheirEvents)
{
    // Button 1: the nick page of the avatar's user; other transitions are not handled.
    Select(m_Own, 1);
    Select(m_Other, 1);
    Select(m_Other, 1, SGS_Member::ST_LEFT);
    EXPECT_EQ(Fired(), (std::vector<std::string>{"ShowNickPage ann", "ShowNickPage bob"}));

    // Button 2 on the own avatar: the root applet's avatar menu.
    Select(m_Own, 2);
    SGS_AvatarMenu* avatarMenu = m_Chat->m_AvatarMenu.Get();
    ASSERT_NE(avatarMenu, nullptr);
    EXPECT_EQ(avatarMenu->Member_GetScene(), m_Root->Applet_GetScene());
    // Mode 1: a file for the chat partner, none for a room.
    ASSERT_NE(avatarMenu->ContextMenu_FindItem(u"SendFileAll"), nullptr);
    EXPECT_EQ(avatarMenu->ContextMenu_FindItem(u"SendFile")->IsHidden(), 0);
    EXPECT_EQ(avatarMenu->ContextMenu_FindItem(u"SendFileAll")->IsHidden(), 1);
    avatarMenu->ShowCameraNavigation.Event_Fire();
    EXPECT_EQ(Fired(), (std::vector<std::string>{"ShowSnapshotMenu"}));

    // Button 2 on the buddy: the avatar menu goes, the buddy menu comes (no session: 1).
    Select(m_Other, 2);
    EXPECT_EQ(m_Chat->m_AvatarMenu.Get(), nullptr);
    SGS_BuddyMenu* buddyMenu = m_Chat->m_BuddyMenu.Get();
    ASSERT_NE(buddyMenu, nullptr);
    EXPECT_EQ(buddyMenu->m_Avatar.Get(), m_Other);
    // No chat runs: the menu offers the chat and no file.
    ASSERT_NE(buddyMenu->ContextMenu_FindItem(u"SendFile"), nullptr);
    EXPECT_EQ(buddyMenu->ContextMenu_FindItem(u"SendFile")->IsEnabled(), 0);
    EXPECT_EQ(buddyMenu->ContextMenu_FindItem(u"Chat")->IsEnabled(), 1);
    buddyMenu->AutoTranslateToggled.Event_Fire();
    EXPECT_NE(m_Buddy->m_UserFlags & SGD_User::UF_AUTO_TRANSLATE, 0u);
    buddyMenu->AutoTranslateToggled.Event_Fire();
    EXPECT_EQ(m_Buddy->m_UserFlags & SGD_User::UF_AUTO_TRANSLATE, 0u);
    buddyMenu->PokeButtonClicked.Event_Fire(3);
    EXPECT_TRUE(Holds(Sent(), "poke"));
    buddyMenu->PokeButtonClicked.Event_Fire(3);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"sound NotAllowed"}));
    Step(3.1f);
    buddyMenu->PokeButtonClicked.Event_Fire(4);
    EXPECT_TRUE(Holds(Sent(), "poke"));
    buddyMenu->StartChat.Event_Fire();
    EXPECT_NE(m_Chat->PresenceChat_GetChatOverlay(), nullptr);

    // A pick closes the menus; the next selection on the buddy starts it with 0 while the session runs.
    m_Chat->PresenceChat_CloseMenus();
    EXPECT_EQ(m_Chat->m_BuddyMenu.Get(), nullptr);
    Select(m_Other, 2);
    ASSERT_NE(m_Chat->m_BuddyMenu.Get(), nullptr);
    EXPECT_EQ(m_Chat->m_BuddyMenu.Get()->ContextMenu_FindItem(u"SendFile")->IsEnabled(), 1);
    EXPECT_EQ(m_Chat->m_BuddyMenu.Get()->ContextMenu_FindItem(u"Chat")->IsEnabled(), 0);
    // The menu's own actions reach the applet.
    m_Chat->m_BuddyMenu.Get()->ContextMenu_HandleMenuItem(SGS_Menu::Text(u"hide"));
    EXPECT_TRUE(m_Chat->Applet_IsBeingDeleted());
}

TEST_F(PresenceChatActions, BalloonMenuAndImageViewer)
{
    SGS_ChatScene* overlay = StartSession();
    SGC_Chat* chat = overlay->ChatScene_GetChat();
    ASSERT_NE(chat, nullptr);
    SGC_ChatMessage* message = Deliver(chat, 501, Who(9, u"bob"), "{\"t\":\"hallo\"}");
    ASSERT_NE(message, nullptr);
    overlay->BalloonMenuRootClicked.Event_Fire(message);
    SGS_BalloonMenu* menu = m_Chat->m_BalloonMenu.Get();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_Message.Get(), message);
    menu->TranslateText.Event_Fire(uint64_t(501), Text(u"hallo"));
    EXPECT_EQ(m_Requests,
              (std::vector<std::string>{"translate " + Narrow(chat->Node_GetName()) + " 501 hallo"}));
    menu->ReportTextAbuse.Event_Fire(6, uint64_t(501), 8);
    menu->ReportPictureAbuse.Event_Fire(5, uint64_t(502));
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"report 1 501 6 0", "report 2 502 5 0"}));

    // The viewer "0" lives in the root applet's scene and is reused while it exists. Picture
    // balloons raise BrowseImages: shared files of picture names, their file asset at hand.
    SGA_File pictures;
    pictures.m_RequestedName = Text(u"http://a.test/p1.png");
    const auto shared = [&](uint64_t id)
    {
        const std::string data =
            U8(SGC_ChatMessage_MakeFileData(Text(u"http://a.test/p1.png"), Text(u"p1.png")));
        SGC_ChatMessage* picture = Deliver(chat, id, Who(9, u"bob"), data.c_str());
        if (picture) picture->ChatMessage_SetAsset(&pictures);
        return picture;
    };
    SGC_ChatMessage* first = shared(502);
    ASSERT_NE(first, nullptr);
    overlay->BrowseImages.Event_Fire(first);
    SGS_ImageViewer* viewer = m_Chat->m_ImageViewer.Get();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Member_GetScene(), m_Root->Applet_GetScene());
    EXPECT_EQ(viewer->m_Chat.Get(), chat);
    EXPECT_EQ(viewer->m_Message.Get(), first);
    EXPECT_EQ(viewer->Member_GetShowHide()->ShowHide_GetActive().kind, 0); // shown
    SGC_ChatMessage* second = shared(503);
    overlay->BrowseImages.Event_Fire(second);
    EXPECT_EQ(m_Chat->m_ImageViewer.Get(), viewer);
    EXPECT_EQ(viewer->m_Message.Get(), second);
    // A text is no picture: the viewer keeps its picture.
    overlay->BrowseImages.Event_Fire(message);
    EXPECT_EQ(viewer->m_Message.Get(), second);
    m_Chat->PresenceChat_DeleteImageViewer();
    EXPECT_EQ(m_Chat->m_ImageViewer.Get(), nullptr);
}

TEST_F(PresenceChatActions, DroppedLinksByKindAndTheirRule)
{
    StartSession();
    const struct
    {
        int32_t kind;
        const char* key; // null: not sent
    } kinds[] = {{1, "linku"},  {2, "links"}, {3, "linki"}, {6, "linki"},  {9, "linki"},
                 {10, "linki"}, {7, "linka"}, {8, "linka"}, {11, nullptr}, {0, nullptr}};
    for (const auto& k : kinds)
    {
        SCOPED_TRACE(k.kind);
        Step(3.1f);
        m_Log.m_Lines.clear();
        m_Own->LinkDropped.Event_Fire(static_cast<SGS_Member::PULL_TYPE>(k.kind), Text(u"x1"));
        const std::vector<std::string> lines = Lines();
        if (k.key)
        {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(std::string("\"") + k.key + "\":\"x1\""), std::string::npos) << lines[0];
        }
        else
        {
            EXPECT_TRUE(lines.empty());
            EXPECT_TRUE(m_Log.Has("unhandled case"));
        }
    }
    Step(3.1f);
    m_Own->LinkDropped.Event_Fire(static_cast<SGS_Member::PULL_TYPE>(1), Text(u"a"));
    m_Own->LinkDropped.Event_Fire(static_cast<SGS_Member::PULL_TYPE>(1), Text(u"b"));
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"sound NotAllowed"}));
    // A link text of 1 MB goes as it is.
    Step(3.1f);
    m_Own->LinkDropped.Event_Fire(static_cast<SGS_Member::PULL_TYPE>(1),
                                  Text(std::u16string(1 << 20, u'x').c_str()));
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(PresenceChatActions, ReceivedPokes)
{
    SGS_ChatScene* overlay = StartSession();
    AUI_ChatSceneObserver* observer = overlay->ChatScene_GetObserver();
    SGA_Poke picture;
    auto* data = new SGA_Poke::Data();
    picture.m_LoadData.Reference_Assign(data);
    data->m_Picture.Reconstruct(4, 4);
    picture.m_State = SGA_Asset::ASSET_STATE::loaded;
    PokeText(u"%1 poked you: %2 (%1)");
    m_Buddy->m_DisplayName = Text(u"Bobby");

    m_Presence->PokeReceived.Event_Fire(77); // no such node
    EXPECT_TRUE(m_Log.Has("poke data not found"));

    Poke(1, 12, 9, u"poke-kiss", &picture); // a third user
    m_Presence->PokeReceived.Event_Fire(1);
    EXPECT_EQ(observer->ChatSceneObserver_GetPokes().size(), 0u);

    Poke(2, 7, 9, u"poke-kiss", &picture); // own poke to the buddy: shown, no notification
    m_Presence->PokeReceived.Event_Fire(2);
    EXPECT_EQ(observer->ChatSceneObserver_GetPokes().size(), 1u);
    EXPECT_TRUE(Notifications().empty());

    Poke(3, 9, 7, u"poke-kiss", &picture); // the buddy's: shown with the notification
    m_Presence->PokeReceived.Event_Fire(3);
    EXPECT_EQ(observer->ChatSceneObserver_GetPokes().size(), 2u);
    std::vector<SGP_Notification*> notes = Notifications();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(Str(notes[0]->m_Text), "Bobby poked you: hey (Bobby)");
    EXPECT_EQ(Str(notes[0]->m_Icon), "generic-info");
    EXPECT_NE(Str(notes[0]->m_URL).find("users/view/bob"), std::string::npos);

    Poke(4, 9, 7, u"POKE-DJ-vote", &picture); // silent kinds in any case
    m_Presence->PokeReceived.Event_Fire(4);
    EXPECT_EQ(observer->ChatSceneObserver_GetPokes().size(), 3u);
    EXPECT_EQ(Notifications().size(), 1u);

    // A hostile sender name gives no link; a name is one encoded segment.
    m_Buddy->m_Name = Text(u"..");
    Poke(5, 9, 7, u"poke-kiss", &picture);
    m_Presence->PokeReceived.Event_Fire(5);
    notes = Notifications();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(Str(notes[1]->m_URL).empty());

    // An asset still loading: shown once it has arrived.
    SGA_Poke loading;
    SGD_Poke* late = Poke(6, 9, 7, u"poke-kiss", &loading);
    m_Presence->PokeReceived.Event_Fire(6);
    EXPECT_EQ(observer->ChatSceneObserver_GetPokes().size(), 4u);
    loading.m_LoadData.Reference_Assign(data);
    loading.m_State = SGA_Asset::ASSET_STATE::loaded;
    late->PokeAssetTransferred.Event_Fire();
    EXPECT_EQ(observer->ChatSceneObserver_GetPokes().size(), 5u);
    loading.m_LoadData.Reference_Assign(nullptr);
    picture.m_LoadData.Reference_Assign(nullptr);
    delete data;
}

TEST_F(PresenceChatActions, PokeTextOfManyPlaceholders)
{
    StartSession();
    SGA_Poke picture;
    auto* data = new SGA_Poke::Data();
    picture.m_LoadData.Reference_Assign(data);
    data->m_Picture.Reconstruct(4, 4);
    picture.m_State = SGA_Asset::ASSET_STATE::loaded;
    std::u16string many;
    for (int i = 0; i < 20000; ++i) many += u"%1%2%";
    PokeText(many.c_str());
    m_Buddy->m_DisplayName = Text(u"B");
    Poke(1, 9, 7, u"poke-kiss", &picture);
    m_Presence->PokeReceived.Event_Fire(1);
    const std::vector<SGP_Notification*> notes = Notifications();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->m_Text.StringMemory_GetLength(), 20000 * 5); // "B", "hey" and the lone "%"
    picture.m_LoadData.Reference_Assign(nullptr);
    delete data;
}

TEST_F(PresenceChatActions, Translations)
{
    SGS_ChatScene* overlay = StartSession();
    SGC_Chat* chat = overlay->ChatScene_GetChat();
    SGC_ChatMessage* message = Deliver(chat, 600, Who(9, u"bob"), "{\"t\":\"hola\"}");
    ASSERT_NE(message, nullptr);
    const Text key(chat->Node_GetName());

    // Automatic translation only with the buddy's mark.
    overlay->CheckAutoTranslation.Event_Fire(key, message);
    EXPECT_TRUE(m_Requests.empty());
    m_Buddy->m_UserFlags |= SGD_User::UF_AUTO_TRANSLATE;
    overlay->CheckAutoTranslation.Event_Fire(key, message);
    EXPECT_EQ(m_Requests, (std::vector<std::string>{"translate " + Str(key) + " 600 hola"}));

    m_Translations.received.Event_Fire(Text(u"1-2"), uint64_t(600), Text(u"hello"));
    EXPECT_TRUE(Str(message->m_AlternativeText).empty());
    m_Translations.received.Event_Fire(key, uint64_t(601), Text(u"hello"));
    EXPECT_TRUE(m_Log.Has("message node not found"));
    message->m_StateFlags &= ~SGC_ChatMessage::FLAG_CHANGED;
    m_Translations.received.Event_Fire(key, uint64_t(600), Text(u"hello"));
    EXPECT_EQ(Str(message->m_AlternativeText), "hello");
    EXPECT_NE(message->m_StateFlags & SGC_ChatMessage::FLAG_CHANGED, 0u);
}

TEST_F(PresenceChatActions, PhotoOverlayOfFlashbackPairAnimations)
{
    SGS_ChatScene* overlay = StartSession();
    EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(m_Own, 1);
    ASSERT_NE(embed, nullptr);
    const EMB_Animation::Animation flashback = EMB_Animation::Animation::Animation_ByName(
        Text(u"pair-FlashBack-hug"), EMB_Animation::Animation::MODE_ONCE, 0, 0, 1.0f, 0.0f, 0.35f, Text());
    const EMB_Animation::Animation wave = EMB_Animation::Animation::Animation_ByName(
        Text(u"wave"), EMB_Animation::Animation::MODE_ONCE, 0, 0, 1.0f, 0.0f, 0.35f, Text());
    const EMB_Animation::Animation plain = EMB_Animation::Animation::Animation_ByName(
        Text(u"flashback"), EMB_Animation::Animation::MODE_ONCE, 0, 0, 1.0f, 0.0f, 0.35f, Text());

    embed->AnimationStarted.Event_Fire(nullptr, &plain); // not a pair animation
    EXPECT_EQ(m_Chat->m_PhotoOverlay.Get(), nullptr);
    embed->AnimationStarted.Event_Fire(nullptr, &flashback);
    SGS_Overlay* photo = m_Chat->m_PhotoOverlay.Get();
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(Narrow(photo->Node_GetName()), "overlay-0");
    EXPECT_NE(m_Chat->PresenceChat_GetFlags() & SGX_PresenceChat::PC_PHOTO_OVERLAY_SHOWN, 0u);
    // The real overlay frames the two avatars, tilted within 15 degrees, with the border picture.
    EXPECT_EQ(m_Recorder.photoStarts, 1);
    EXPECT_EQ(photo->Overlay_GetFirstAvatar(), m_Own);
    EXPECT_EQ(photo->Overlay_GetSecondAvatar(), m_Other);
    EXPECT_LE(std::fabs(photo->Overlay_GetTilt()), 0.2617994f);
    EXPECT_NE(photo->Overlay_GetFlags() & SGS_Overlay::OF_FOLLOWING, 0u);
    EXPECT_EQ(photo->Overlay_GetPicture().Bitmap_GetWidth(), 256);
    ASSERT_NE(m_Scene->Scene_GetInput().SceneInput_FindRouter(MOS_StringTemp(u"SGS_Overlay")), nullptr);
    // Avatars without pictures give no area: the frame keeps its start.
    EXPECT_FLOAT_EQ(photo->Overlay_GetArea().minimum.x, -0.5f);
    EXPECT_FLOAT_EQ(photo->Overlay_GetArea().maximum.y, 0.5f);
    // Shown: a second start returns at once.
    embed->AnimationStarted.Event_Fire(nullptr, &flashback);
    EXPECT_EQ(m_Recorder.photoStarts, 1);
    photo->OverlaySnapshotCreated.Event_Fire(MOS_FileName("snap.png"));
    EXPECT_EQ(m_Recorder.Take(), (std::vector<std::string>{"snapshot snap.png"}));
    // Another animation hides it; the member stays and is reused with its warning.
    embed->AnimationStarted.Event_Fire(nullptr, &wave);
    EXPECT_EQ(m_Chat->PresenceChat_GetFlags() & SGX_PresenceChat::PC_PHOTO_OVERLAY_SHOWN, 0u);
    EXPECT_TRUE(photo->Menu_IsHidden());
    m_Log.m_Lines.clear();
    embed->AnimationStarted.Event_Fire(nullptr, &flashback);
    EXPECT_TRUE(m_Log.Has("overlay already exists!"));
    EXPECT_EQ(m_Recorder.photoStarts, 2);
    EXPECT_FALSE(photo->Menu_IsHidden());
    // A scene click without a held pair animation does nothing; the overlay reports a click two
    // updates later.
    const MAT_Vector2 at{10.0f, 10.0f};
    m_Scene->MouseSingleClicked.Event_Fire(SGS_ScenePick::BUTTON_TYPE(0), at);
    photo->Menu_Update(0.0f, 0.0f);
    photo->Menu_Update(0.0f, 0.0f);
    EXPECT_NE(m_Chat->PresenceChat_GetFlags() & SGX_PresenceChat::PC_PHOTO_OVERLAY_SHOWN, 0u);
    // A click while the own avatar holds a pair animation ends it and hides the photo.
    embed->Animation_Play(flashback, 0);
    m_Scene->MouseSingleClicked.Event_Fire(SGS_ScenePick::BUTTON_TYPE(0), at);
    photo->Menu_Update(0.0f, 0.0f);
    EXPECT_NE(m_Chat->PresenceChat_GetFlags() & SGX_PresenceChat::PC_PHOTO_OVERLAY_SHOWN, 0u);
    photo->Menu_Update(0.0f, 0.0f);
    EXPECT_EQ(m_Chat->PresenceChat_GetFlags() & SGX_PresenceChat::PC_PHOTO_OVERLAY_SHOWN, 0u);
    embed->AnimationStarted.Event_Fire(nullptr, &flashback);
    EXPECT_EQ(m_Recorder.photoStarts, 3);
    // A refused start (the buddy's avatar in another scene) leaves the overlay hidden.
    embed->AnimationStarted.Event_Fire(nullptr, &wave);
    SGS_User* away = MakeSceneAvatar(Factory(), m_Holder, MakeScene(m_Root, u"elsewhere"), 9, u"9b");
    m_Chat->m_BuddyAvatar.Reference_Assign(away);
    EXPECT_EQ(m_Chat->PresenceChat_ShowOverlayMenu(MAT_Vector2{1.0f, 1.0f}, 0.1f, Text(u"b.png"), Text(u"s")),
              0);
    EXPECT_EQ(m_Chat->PresenceChat_GetFlags() & SGX_PresenceChat::PC_PHOTO_OVERLAY_SHOWN, 0u);
    EXPECT_EQ(m_Recorder.photoStarts, 3);
    (void)overlay;
}

TEST_F(PresenceChatActions, SetupRequestsStartFlashbackOnLoading)
{
    WireBehaviours();
    SGS_User* first = MakeSceneAvatar(Factory(), m_Holder, m_Scene, 1, u"1");
    ASSERT_NE(first, nullptr);
    struct Case
    {
        const char16_t* text;
        bool plays;
    };
    const Case cases[] = {
        {u"{\"receiver\": -1, \"asset\": \"x\"}", false},
        {u"no json", false},
        {u"", false},
        {u"{\"receiver\": true, \"asset\": \"x\"}", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.text));
        EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(first, 1);
        ASSERT_NE(embed, nullptr);
        embed->Animation_Play(EMB_Animation::Animation(), 0);
        SGX_PresenceChat::PresenceChat_SetSetupData(9, Text(c.text));
        m_Chat->AppletLoading.Event_Fire(0.5f, 0.9f, SGX_Applet::ALU_DEFAULT); // not loaded yet
        m_Chat->AppletLoading.Event_Fire(0.9f, 1.0f, SGX_Applet::ALU_DEFAULT);
        // The avatar's behaviour manager applies the request on the next tick; nothing is sent.
        Step(0.1f);
        const EMB_Animation::Animation* latest = embed->Animation_GetLatest();
        EXPECT_EQ(latest && Str(latest->m_Name) == "x", c.plays);
        if (c.plays) { EXPECT_EQ(Str(latest->m_Target), "flashback"); }
        EXPECT_TRUE(m_Behaviours.empty());
        // Consumed either way.
        EXPECT_TRUE(Str(SGX_PresenceChat::PresenceChat_TakeSetupData(9)).empty());
    }
    // A second request of one user replaces the first.
    SGX_PresenceChat::PresenceChat_SetSetupData(9, Text(u"a"));
    SGX_PresenceChat::PresenceChat_SetSetupData(9, Text(u"b"));
    EXPECT_EQ(Str(SGX_PresenceChat::PresenceChat_TakeSetupData(9)), "b");
    EXPECT_TRUE(Str(SGX_PresenceChat::PresenceChat_TakeSetupData(9)).empty());
}

TEST(PresenceChatSetup, ReadsReceiverAndAsset)
{
    struct Case
    {
        const char16_t* text;
        bool read;
        int32_t receiver;
        const char* asset;
    };
    const Case cases[] = {
        {u"{\"receiver\": true, \"asset\": \"x\"}", true, 1, "x"},
        {u"{\"receiver\": false}", true, 0, ""},
        {u"{\"receiver\": 17, \"asset\": 5}", true, 17, ""},
        {u"{\"receiver\": 2.9, \"asset\": \"y\"}", true, 2, "y"},
        {u"{\"receiver\": 1e30}", true, 2147483647, ""},
        {u"{\"receiver\": \"5\"}", true, -1, ""},
        {u"{\"asset\": \"z\"}", true, -1, "z"},
        {u"not json", false, -1, ""},
        {u"", false, -1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.text));
        SGX_PresenceChatSetup setup;
        EXPECT_EQ(SGX_PresenceChat_ReadSetup(MOS_StringTemp(c.text), setup), c.read);
        EXPECT_EQ(setup.receiver, c.receiver);
        EXPECT_EQ(Str(setup.asset), c.asset);
    }
    // Hostile texts: 10,000 levels deep and 1 MB.
    std::u16string deep(10000, u'[');
    deep += std::u16string(10000, u']');
    SGX_PresenceChatSetup setup;
    SGX_PresenceChat_ReadSetup(MOS_StringTemp(deep.c_str()), setup);
    EXPECT_EQ(setup.receiver, -1);
    std::u16string big = u"{\"receiver\": 3, \"asset\": \"" + std::u16string(1 << 20, u'a') + u"\"}";
    EXPECT_TRUE(SGX_PresenceChat_ReadSetup(MOS_StringTemp(big.c_str()), setup));
    EXPECT_EQ(setup.receiver, 3);
    EXPECT_EQ(setup.asset.StringMemory_GetLength(), 1 << 20);
}

// The applets' animation interface over the own animation list, bound to the private chat's avatars.
class PresenceAnimationInterface : public PresenceChatActions
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PresenceChatActions::SetUp());
        m_Switches.m_Values["-SGX_AnimationInterface"] = "w,e";
        SGX_AnimationInterface::GetStaticClass()->Class_ReadLogSwitch();
        m_List = m_Presence->FindNode<SGP_AnimationList>(u"animationlist");
        ASSERT_NE(m_List, nullptr);
        // The own avatar is of template 3.
        DAB_Node* avatars = m_Presence->Presence_GetAvatarList();
        ASSERT_NE(avatars, nullptr);
        DAB_Node* avatar = Factory()->Node_Create(u"SGD_Avatar", u"77", 0);
        ASSERT_TRUE(RTTI_IsKindOf(avatar, SGD_Avatar::GetStaticClass()));
        static_cast<SGD_Avatar*>(avatar)->m_TemplateId = 3;
        avatars->Node_ChildAttach(avatar);
        m_Presence->Presence_GetUser()->m_AvatarId = 77;
        ASSERT_EQ(m_Presence->Presence_GetCurrentAvatarTemplateId(), 3);
    }
    SGP_AnimationList* m_List = nullptr;
};

TEST_F(PresenceAnimationInterface, StatusAndStartByIdFollowTheAnimationList)
{
    m_List->AnimationList_UpdateAnimation(5, 50, Text(u"wave"), Text(u"Wave"), 0, 1);
    m_List->AnimationList_UpdateAnimation(6, 60, Text(u"hop"), Text(u"Hop"), 7, 0);
    m_List->AnimationList_UpdateAnimation(8, 80, Text(u"pair-hug"), Text(u"Hug"), 0, 0);
    SGS_User::User_GetAnimationEmbed(m_Own, 1);
    SGX_AnimationInterface unbound;
    EXPECT_EQ(unbound.AnimationInterface_GetAnimationStatus(5), 0);
    struct Case
    {
        int32_t id;
        int32_t status;
    };
    // 42 is unknown; 6 is made for template 7 while the avatar is of template 3; 8 is a pair
    // animation.
    for (const Case& c : std::vector<Case>{{42, 0}, {6, 2}, {8, 2}})
        EXPECT_EQ(m_OwnAnimations->AnimationInterface_GetAnimationStatus(c.id), c.status) << c.id;
    int32_t running = -1;
    EXPECT_EQ(m_OwnAnimations->AnimationInterface_CheckAnimation(42, running), 0);
    EXPECT_EQ(running, -1);

    // By id: an unknown id is logged; a template of 0 plays on an avatar of template 3, looped as
    // the animation is; template 7 does not. The start flag 1 plays here only, on the next tick of
    // the avatar's behaviour manager.
    WireBehaviours();
    m_OwnAnimations->AnimationInterface_StartAnimation(42, Text(), -1, 1, Text());
    EXPECT_TRUE(m_Log.Has("specified animation instance not found. id = 42"));
    EXPECT_TRUE(m_Log.Has("SGX_AnimationInterface::AnimationInterface_StartAnimation"));
    EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(m_Own, 0);
    ASSERT_NE(embed, nullptr);
    m_OwnAnimations->AnimationInterface_StartAnimation(5, Text(), 0, 1, Text(u"-f"));
    Step(0.1f);
    const EMB_Animation::Animation* latest = embed->Animation_GetLatest();
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(Str(latest->m_Name), "wave");
    EXPECT_EQ(latest->m_Mode, EMB_Animation::Animation::MODE_LOOP);
    EXPECT_EQ(latest->m_Start, EMB_Animation::Animation::START_AFTER_BLEND);
    EXPECT_EQ(Str(latest->m_Target), "-f");
    m_OwnAnimations->AnimationInterface_StartAnimation(6, Text(), -1, 1, Text());
    Step(0.1f);
    EXPECT_EQ(Str(embed->Animation_GetLatest()->m_Name), "wave");
    EXPECT_TRUE(m_Behaviours.empty());
}

TEST_F(PresenceAnimationInterface, PairAnimationsNeedAPrivateChatAndGoWithThePartner)
{
    WireBehaviours();
    // A private chat of the own avatar alone, and the root applet's scene.
    SGS_Scene* alone = MakeScene(m_Chat, u"alone");
    SGS_Scene* root = m_Root->Applet_GetScene();
    ASSERT_TRUE(alone && root);
    SGS_User* lonely = MakeSceneAvatar(Factory(), m_Holder, alone, 7, u"7a");
    SGS_User* outside = MakeSceneAvatar(Factory(), m_Holder, root, 7, u"7r");
    struct Case
    {
        const char* what;
        SGS_Scene* scene;
        SGS_User* own;
        bool partner;
        int32_t looped;
        bool plays;
        int32_t mode;
    };
    const Case cases[] = {
        {"with the buddy: a pair request, played once", m_Scene, m_Own, true, 1, true,
         EMB_Animation::Animation::MODE_ONCE},
        {"no partner: a plain named one", alone, lonely, false, 1, true, EMB_Animation::Animation::MODE_LOOP},
        {"outside a private chat: nothing", root, outside, false, 1, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SGX_AnimationInterface animations;
        ASSERT_EQ(animations.AnimationInterface_SetUserById(7, c.scene), 1);
        ASSERT_EQ(animations.AnimationInterface_GetUser(), c.own);
        EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(c.own, 1);
        ASSERT_NE(embed, nullptr);
        animations.AnimationInterface_StartAnimation(-1, Text(u"pair-hug"), c.looped, 1, Text());
        Step(0.1f, c.scene);
        const EMB_Animation::Animation* latest = embed->Animation_GetLatest();
        ASSERT_EQ(latest && Str(latest->m_Name) == "pair-hug", c.plays);
        if (!c.plays) continue;
        EXPECT_EQ(latest->m_Mode, c.mode);
        EXPECT_EQ(latest->m_ActiveUserId, c.partner ? 7 : -1);
        EXPECT_EQ(latest->m_PassiveUserId, c.partner ? 9 : -1);
    }
    EXPECT_TRUE(m_Behaviours.empty());
}

TEST_F(PresenceAnimationInterface, BindingMovesTheSubscriptionsToTheNewAvatar)
{
    SGX_AnimationInterface animations;
    m_Trace.Take();
    m_Trace.Watch(animations.AnimationEvent, &animations, "animation event");
    const auto count = [&] { return m_Trace.Take().size(); };
    EMB_Animation* own = SGS_User::User_GetAnimationEmbed(m_Own, 1);
    EMB_Animation* other = SGS_User::User_GetAnimationEmbed(m_Other, 1);
    ASSERT_TRUE(own && other);
    EXPECT_EQ(animations.AnimationInterface_SetUserById(44, m_Scene), 0);
    EXPECT_EQ(animations.AnimationInterface_SetUserById(7, nullptr), 0);
    EXPECT_EQ(count(), 0u) << "nothing bound";
    EXPECT_EQ(animations.AnimationInterface_SetUserById(7, m_Scene), 1);
    EXPECT_EQ(animations.AnimationInterface_GetUser(), m_Own);
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(animations.AnimationInterface_SetUserById(7, m_Scene), 1);
    EXPECT_EQ(count(), 0u) << "the same avatar again";
    own->AnimationPassed.Event_Fire(nullptr);
    EXPECT_EQ(count(), 1u);
    animations.AnimationInterface_SetVisual(m_Other);
    EXPECT_EQ(count(), 1u);
    own->AnimationPassed.Event_Fire(nullptr);
    own->AnimationStarted.Event_Fire(nullptr, nullptr);
    EXPECT_EQ(count(), 0u) << "the first avatar is no longer heard";
    other->AnimationStarted.Event_Fire(nullptr, nullptr);
    EXPECT_EQ(count(), 1u);
}
