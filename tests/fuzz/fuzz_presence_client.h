// The presence fuzz target's world: the presence client of the program's definition with its full
// data tree, made in a small data base of the presence and chat templates, and one input handed to
// it. The private-chat store and the chat controller are published to the presence layer, so chat
// lines in api replies reach the client's text handler and are filed into chats. The first byte of
// an input gives the connection's state: bit 0 logged in, bit 1 a move token (a reconnect, where the
// login replies log in again and resend the state); every following line is a received message.
// Every input starts from a reset data tree whose own user is 7, an empty store and no chats;
// deferred deletions are collected after each input.
#pragma once

#include "application/src/application_main/sgb_factory.h"
#include "chat/chat_proxy.h"
#include "chat/sgc_chat_controller.h"
#include "data/dab_database.h"
#include "fuzz_connection.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "support/chat_templates.h"
#include "support/presence_templates.h"

#include <cstdlib>
#include <string>

struct FuzzPresenceWorld
{
    SGB_Factory factory;
    DAB_DataBase base{MOS_StringTemp(u"fuzz"), &factory};
    SGP_PresenceController* presence = nullptr;
    SGC_ChatController* chats = nullptr;
    bool ownStore = false;

    FuzzPresenceWorld()
    {
        factory.m_DataBase.Reference_Assign(&base);
        const std::string des = PresenceTemplatesText();
        const std::string file = FuzzScratch::Get().Write(
            "presence.des", reinterpret_cast<const uint8_t*>(des.data()), des.size());
        if (base.DataBase_Load(MOS_StringT<24, 1>(FuzzWiden(file).c_str()), 1, base.DataBase_GetRoot(), 0) !=
            1)
            std::abort();
        const std::string chat = ChatTemplatesText();
        const std::string chatFile =
            FuzzScratch::Get().Write("chat.des", reinterpret_cast<const uint8_t*>(chat.data()), chat.size());
        if (base.DataBase_Load(MOS_StringT<24, 1>(FuzzWiden(chatFile).c_str()), 1, base.DataBase_GetRoot(),
                               0) != 1)
            std::abort();
        chats = static_cast<SGC_ChatController*>(
            base.DataBase_GetRoot()->Node_GetChildByPath(u"chat.chatcontroller", 0));
        if (!RTTI_IsKindOf(chats, SGC_ChatController::GetStaticClass())) std::abort();
        ownStore = ChatProxy::GetInstance() == nullptr;
        ChatProxy::ChatProxy_CreateInstance();
        ChatProxy::ChatProxy_PublishToPresenceLayer(1);
        SGC_ChatController::ChatController_PublishToPresenceLayer(1);
        DAB_Node* node = base.DataBase_GetRoot()->Node_GetChildByPath(u"presence.presencecontroller", 0);
        if (!RTTI_IsKindOf(node, SGP_PresenceController::GetStaticClass())) std::abort();
        presence = static_cast<SGP_PresenceController*>(node);
        presence->Marshaler_SetTransportFactory(
            [](const MOS_StringT<24, 1>&, uint16_t)
            { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(new FuzzLineTransport()); });
        presence->Marshaler_SetClock(&FuzzClock);
        presence->Presence_SetupDataTree();
    }
    ~FuzzPresenceWorld()
    {
        SGC_ChatController::ChatController_PublishToPresenceLayer(0);
        ChatProxy::ChatProxy_PublishToPresenceLayer(0);
        if (ownStore) ChatProxy::ChatProxy_DeleteInstance();
    }
};

// The world as every input finds it: a reset data tree whose own user is 7, an empty store, no
// chats, and the client connected (logged in as the argument says).
inline void FuzzPresenceReset(FuzzPresenceWorld& world, int32_t loggedIn)
{
    SGP_PresenceController* presence = world.presence;
    presence->Presence_ResetDataTree();
    if (SGD_User* own = presence->Presence_GetUser()) own->m_UserId = 7;
    if (ChatProxy* store = ChatProxy::GetInstance())
    {
        store->ChatProxy_Reset();
        store->ChatProxy_SetOwnUser(
            {7, MOS_StringT<24, 1>(u"own"), MOS_StringT<24, 1>(u"Own"), MOS_StringT<24, 1>()});
    }
    for (const char16_t* list : {u"active", u"history"})
        if (DAB_Node* chats = world.chats->Node_GetChild(MOS_StringTemp(list), 0))
            world.factory.Factory_DeleteNode(&chats, 1, 1);
    presence->Marshaler_Connect(MOS_StringT<24, 1>(u"fuzz.test"), MOS_StringT<24, 1>(u"4000"), 0);
    presence->m_LoggedIn = loggedIn;
}

inline void FuzzPresenceInput(FuzzPresenceWorld& world, const uint8_t* data, size_t size)
{
    if (size == 0) return;
    SGP_PresenceController* presence = world.presence;
    FuzzPresenceReset(world, data[0] & 1);
    presence->m_MoveToken = (data[0] & 2) ? MOS_StringT<24, 1>(u"move-token") : MOS_StringT<24, 1>();
    FuzzForEachLine(data, size, 256,
                    [&](const MOS_StringT<24, 1>& message) { presence->ProcessMessage(message); });
    presence->SendMessages();
    world.factory.Factory_GarbageCollect();
}
