// The chat tests' world: the program's database with the real factory (the presence tests' world),
// the presence client on the in-memory line transport with its data tree and own user 7 "ann",
// the chat controller of the definition, the private-chat store, and an interface controller
// whose pair-animation events are traced. Warnings of the chat classes are on. With m_StartAssets
// set before SetUp (or StartAssets called later), the program's asset controller is started, on a
// private cache folder unless the fixture brings its own platform (the
// loader's remote folder of kind k is "http://a.test/k<k>/", never fetched); with m_AssetServer as
// well, its internal path and remote folders are on that loopback server and the wait for the
// server's versions is over.
#pragma once

#include "presence/presence_world.h"

#include "asset/asset_road.h"
#include "cache/cache_test_util.h"
#include "platform/os_command_line.h"
#include "platform/thread_test_util.h"
#include "support/net_test_servers.h"

#include "asset/sga_animation_converter.h"
#include "asset/sga_skeleton_modifier.h"
#include "chat/chat_proxy.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgc_chat_message.h"
#include "chat/sgc_chat_services.h"
#include "data/dab_value.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "protocol/connection_test_support.h"
#include "support/interface_event_log.h"
#include "support/presence_roles_stand_ins.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"

#include <memory>
#include <string>
#include <vector>

using ChatText = MOS_StringT<24, 1>;
using ChatType = SGC_ChatMessage::MESSAGE_TYPE;

class ChatLogSwitches : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static SwitchTable* table = new SwitchTable();
        table->m_Values["-SGC_ChatMessage"] = "w,e";
        table->m_Values["-SGC_Chat"] = "w,e";
        SGC_ChatMessage::GetStaticClass()->Class_ReadLogSwitch();
        SGC_Chat::GetStaticClass()->Class_ReadLogSwitch();
    }
};

// The presence client whose requests stay in its queue.
class ChatPresence : public Queued<SGP_PresenceController>
{
public:
    explicit ChatPresence(NET_TransportFactory factory) : Queued<SGP_PresenceController>(std::move(factory)) {}
};

class ChatWorld : public PresenceWorld
{
protected:
    void SetUp() override
    {
        PresenceWorld::SetUp();
        // The scene windows load their layouts through the UI device.
        if (!USI_Device::GetInstance()) m_UiDevice = std::make_unique<USI_Device>();
        m_Presence = std::make_unique<ChatPresence>(
            [](const ChatText&, uint16_t)
            { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::make_unique<FakeLineTransport>()); });
        m_Presence->Node_SetName(u"presencecontroller");
        Factory()->m_Live.ListDLL_AppendNode(&m_Presence->m_ListLink);
        m_Holder->Node_ChildAttach(m_Presence.get());
        auto* definition = Root()->FindNode<SGP_PresenceController>(u"presence.presencecontroller");
        ASSERT_NE(definition, nullptr);
        while (definition->Node_GetNumOfChildren() > 0)
        {
            DAB_Node* child = definition->Node_GetChildAt(0);
            definition->Node_ChildDetach(child);
            m_Presence->Node_ChildAttach(child);
        }
        m_Options = Make<SGD_Options>(u"data.template.options", u"options");
        ASSERT_NE(m_Options, nullptr);
        TST_GetPresenceHost().options = [this] { return m_Options; };
        ChatProxy::ChatProxy_PublishToPresenceLayer(1);
        SGC_ChatController::ChatController_PublishToPresenceLayer(1);
        m_Presence->Presence_SetupDataTree();
        ASSERT_NE(ChatProxy::GetInstance(), nullptr);
        SGD_User* own = m_Presence->Presence_GetUser();
        ASSERT_NE(own, nullptr);
        own->m_UserId = 7;
        own->m_Name = ChatText(u"ann");
        m_Presence->Marshaler_Connect(ChatText(u"presence.test"), ChatText(u"4000"), 0);
        m_Presence->m_LoggedIn = 1;

        m_Chats = Root()->FindNode<SGC_ChatController>(u"chat.chatcontroller");
        ASSERT_NE(m_Chats, nullptr);
        ASSERT_EQ(SGC_ChatController::GetInstance(), m_Chats);

        m_Ui = new SGI_InterfaceController();
        m_Holder->Node_ChildAttach(m_Ui);
        m_Ui->InterfaceController_PublishToChatLayer(1);
        TST_GetUiHost().interfaceController = [this] { return m_Ui; };
        m_Trace.Watch(m_Ui->PairAnimationAccepted, m_Ui, "ui accepted");
        m_Trace.Watch(m_Ui->PairAnimationRejected, m_Ui, "ui rejected");
        m_Trace.Watch(m_Ui->PairAnimationCanceled, m_Ui, "ui canceled");
        m_Trace.Watch(m_Ui->PairAnimationStatusChanged, m_Ui, "ui status");
        if (m_StartAssets) StartAssets();
    }
    void StartAssets()
    {
        m_AssetParts = std::make_unique<AssetParts>();
        m_Assets = Root()->FindNode<SGA_AssetController>(u"asset.assetcontroller");
        ASSERT_NE(m_Assets, nullptr);
        if (m_AssetServer) AssetRoadPrepare(m_AssetServer->url("/int/"), m_AssetParts->presence);
        SGA_AssetServices& services = SGA_GetAssetServices();
        services.heartBeat = &m_AssetParts->beat;
        services.dataBase = DataBase();
        services.options = m_Options;
        services.assetController = m_Assets;
        services.commandLine = &m_AssetParts->commandLine;
        services.memory = &m_AssetParts->memory;
        // The power class is 0: the road's presence side holds the host stand-in.
        m_Assets->AssetController_Start();
        SGA_AssetLoader* loader = m_Assets->AssetController_GetAssetLoader();
        ASSERT_NE(loader, nullptr);
        for (int32_t kind = 0; kind < 10; ++kind)
            loader->AssetLoader_SetRemoteFolder(kind, W(m_AssetServer ? m_AssetServer->url("/k" + std::to_string(kind) + "/")
                                                                      : "http://a.test/k" + std::to_string(kind) + "/"));
        if (m_AssetServer) AssetRoadReleasePreloadWait(m_AssetParts->presence, m_AssetParts->clock, loader);
    }
    // Frames of the asset loader until done() holds; false when that took too long.
    template <class F> bool PumpAssets(F done)
    {
        return AssetRoadPumpUntil(m_AssetParts->clock, m_Assets->AssetController_GetAssetLoader(), done);
    }
    void TearDown() override
    {
        if (m_Assets)
        {
            // The messages let their assets go before the controller ends.
            if (DAB_Node* active = m_Chats->Node_GetChild(u"active", 0)) Factory()->Factory_DeleteNode(&active, 1, 1);
            m_Assets->AssetController_Shutdown();
            // The converter's and modifier's jobs live in the process: a job still loading members
            // of this controller would keep the next world's item assets waiting for good.
            SGA_AnimationConverter::GetInstance()->AnimationConverter_DeleteJobs();
            SGA_SkeletonModifier::GetInstance()->SkeletonModifier_DeleteJobs();
            SGA_GetAssetServices() = SGA_AssetServices();
            SGA_AssetLoader::GetStaticAssetPathInternal() = ChatText();
        }
        m_Ui->InterfaceController_PublishToChatLayer(0);
        TST_ClearUiStandIns();
        m_Holder->Node_ChildDetach(m_Ui);
        delete m_Ui;
        ChatProxy::ChatProxy_PublishToPresenceLayer(0);
        SGC_ChatController::ChatController_PublishToPresenceLayer(0);
        ChatProxy::ChatProxy_DeleteInstance();
        TST_ClearPresenceStandIns();
        m_Holder->Node_ChildDetach(m_Presence.get());
        while (m_Presence->Node_GetNumOfChildren() > 0)
        {
            DAB_Node* child = m_Presence->Node_GetChildAt(0);
            m_Presence->Node_ChildDetach(child);
            Factory()->Factory_DeleteNode(&child, 0, 1);
        }
        Frame();
        m_Presence.reset();
        if (USI_Device* device = USI_Device::GetInstance()) device->GarbageCollect();
        USI_File::DeleteLoadedFiles();
        m_UiDevice.reset();
        PresenceWorld::TearDown();
        // Its clock gives the application time back to the one it replaced, while that still lives.
        m_AssetParts.reset();
    }

    static SGC_ChatMessage::Sender Who(uint64_t id, const char16_t* name)
    {
        return {id, ChatText(name), ChatText()};
    }
    // A delivered line read from its chat data the way the feeding handlers read it.
    SGC_ChatMessage* Deliver(SGC_Chat* chat, uint64_t id, const SGC_ChatMessage::Sender& sender, const char* data,
                             uint64_t sceneId = 0, int32_t whisper = 0)
    {
        ChatText display;
        const ChatType type = SGC_ChatMessage::ChatMessage_ReadData(display, W(data), sceneId != 0, whisper);
        return chat->Chat_AppendMessage(id, sender, 0, sceneId, type, display, 1700000000, 0, 0, 0, nullptr);
    }
    SGD_ObjectTemplate* Template(int32_t type, int32_t id, int32_t objectKind, const char16_t* asset,
                                 const char16_t* image, const char16_t* name, int32_t availableFrom)
    {
        if (type == 1)
            m_Presence->Presence_RequestItemTemplate(id);
        else
            m_Presence->Presence_RequestAnimationTemplate(id);
        SGD_ObjectTemplate* made = m_Presence->Presence_GetObjectTemplate(type, id);
        EXPECT_NE(made, nullptr);
        if (made)
            made->ObjectTemplate_Set(id, type, objectKind, ChatText(asset), ChatText(name), ChatText(), ChatText(), -1,
                                     -1, -1, -1, -1, MAT_Vector2{0.0f, 0.0f}, 0, -1, -1, availableFrom, -1, 0, 0, -1,
                                     0, -1, ChatText(), 0, -1, -1, -1, ChatText(image));
        return made;
    }

    std::vector<std::string> Names(DAB_Node* list) const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; list && i < list->Node_GetNumOfChildren(); ++i)
            out.push_back(Narrow(list->Node_GetChildAt(i)->Node_GetName()));
        return out;
    }

    std::unique_ptr<ChatPresence> m_Presence;
    SGD_Options* m_Options = nullptr;
    SGC_ChatController* m_Chats = nullptr;
    SGI_InterfaceController* m_Ui = nullptr;
    // The GUI events that a fixture watches (InterfaceEventLog_Watch in its set-up).
    InterfaceEventLog m_UiLog;
    std::unique_ptr<USI_Device> m_UiDevice;

    // What a started asset controller needs: a platform of its own (on a private home folder)
    // unless the fixture already made one.
    struct AssetParts
    {
        std::unique_ptr<CachePlatform> platform{OS_GetInstance() ? nullptr : std::make_unique<CachePlatform>()};
        ManualClock clock;
        AssetTestMemory memory;
        OS_CommandLine commandLine;
        RTTI_HeartBeat beat;
        AssetRoadPresence presence;
    };
    bool m_StartAssets = false;
    nettest::LoopbackHttpServer* m_AssetServer = nullptr;
    std::unique_ptr<AssetParts> m_AssetParts;
    SGA_AssetController* m_Assets = nullptr;
};
