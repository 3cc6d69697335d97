// The room fuzz target's world: a started room session made from its template in a small data base
// with the templates of users, items, visuals, pokes, notifications and the chat layer, and one input
// handed to it. The private-chat store's entry for api replies is installed, so room chat lines in
// api replies reach the session's text handler and are filed into the room's chat. The first byte of
// an input gives the session's state: bit 0 logged in, bit 1 a move token (a reconnect, where the
// login replies log in again and resend the state); every following line is a received message.
// Every input starts from a reset session in room 55 with an empty chat; deferred deletions are
// collected after each input.
#pragma once

#include "application/src/application_main/sgb_factory.h"
#include "chat/chat_proxy.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_database.h"
#include "data/dab_value.h"
#include "fuzz_connection.h"
#include "support/chat_templates.h"
#include "support/room_templates.h"

#include <cstdlib>
#include <string>
#include <vector>

struct FuzzRoomWorld
{
    SGB_Factory factory;
    DAB_DataBase base{MOS_StringTemp(u"fuzz"), &factory};
    SGD_ChatSceneController* room = nullptr;
    SGC_ChatController* chats = nullptr;
    bool ownStore = false;

    FuzzRoomWorld()
    {
        factory.m_DataBase.Reference_Assign(&base);
        const std::string des = RoomTemplatesText();
        const std::string file =
            FuzzScratch::Get().Write("room.des", reinterpret_cast<const uint8_t*>(des.data()), des.size());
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
        ANW_SetChatProxyHook(&ChatProxy::ChatProxy_OnApiReply);
        int32_t code = 0;
        DAB_Node* node =
            base.DataBase_ReadNodeFromString(u"data.template.chatscenecontroller", u"controller", &code);
        if (!RTTI_IsKindOf(node, SGD_ChatSceneController::GetStaticClass())) std::abort();
        room = static_cast<SGD_ChatSceneController*>(node);
        base.DataBase_GetRoot()->Node_ChildAttach(room);
        room->Marshaler_SetTransportFactory(
            [](const MOS_StringT<24, 1>&, uint16_t)
            { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(new FuzzLineTransport()); });
        room->Marshaler_SetClock(&FuzzClock);
        room->ChatSceneController_Start();
    }
    ~FuzzRoomWorld()
    {
        ANW_SetChatProxyHook(nullptr);
        if (ownStore) ChatProxy::ChatProxy_DeleteInstance();
    }
};

inline void FuzzRoomInput(FuzzRoomWorld& world, const uint8_t* data, size_t size)
{
    if (size == 0) return;
    SGD_ChatSceneController* room = world.room;
    room->ChatSceneController_Reset();
    if (auto* scene = room->FindNode<DAB_S32>(u"sceneid")) scene->S32_SetValue(55, 0);
    if (ChatProxy* store = ChatProxy::GetInstance())
    {
        store->ChatProxy_Reset();
        store->ChatProxy_SetOwnUser(
            {5, MOS_StringT<24, 1>(u"own"), MOS_StringT<24, 1>(u"Own"), MOS_StringT<24, 1>()});
    }
    for (const char16_t* list : {u"active", u"history"})
        if (DAB_Node* chats = world.chats->Node_GetChild(MOS_StringTemp(list), 0))
            world.factory.Factory_DeleteNode(&chats, 1, 1);
    world.chats->ChatController_CreateRoomChat(55);
    room->Marshaler_Connect(MOS_StringT<24, 1>(u"fuzz.test"), MOS_StringT<24, 1>(u"4000"), 0);
    room->ChatSceneController_SetServerTime(1700000000000);
    room->ChatSceneController_SetUserId(5);
    room->m_LoggedIn = data[0] & 1;
    if (data[0] & 2) room->m_MoveToken = MOS_StringT<24, 1>(u"move-token");
    FuzzForEachLine(data, size, 256,
                    [&](const MOS_StringT<24, 1>& message) { room->ProcessMessage(message); });
    room->SendMessages();
    world.factory.Factory_GarbageCollect();
}
