// The room fuzz target's world: a started room session made from its template in a small data base
// with the templates of users, items, visuals, pokes and notifications, and one input handed to it.
// The first byte of an input gives the session's state: bit 0 logged in, bit 1 a move token (a
// reconnect, where the login replies log in again and resend the state); every following line is a
// received message. Every input starts from a reset session; deferred deletions are collected after
// each input.
#pragma once

#include "application/src/application_main/sgb_factory.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_database.h"
#include "fuzz_connection.h"
#include "support/room_templates.h"

#include <cstdlib>
#include <string>
#include <vector>

struct FuzzRoomWorld
{
    SGB_Factory factory;
    DAB_DataBase base{MOS_StringTemp(u"fuzz"), &factory};
    SGD_ChatSceneController* room = nullptr;

    FuzzRoomWorld()
    {
        factory.m_DataBase.Reference_Assign(&base);
        const std::string des = RoomTemplatesText();
        const std::string file =
            FuzzScratch::Get().Write("room.des", reinterpret_cast<const uint8_t*>(des.data()), des.size());
        if (base.DataBase_Load(MOS_StringT<24, 1>(FuzzWiden(file).c_str()), 1, base.DataBase_GetRoot(), 0) != 1)
            std::abort();
        int32_t code = 0;
        DAB_Node* node = base.DataBase_ReadNodeFromString(u"data.template.chatscenecontroller", u"controller", &code);
        if (!RTTI_IsKindOf(node, SGD_ChatSceneController::GetStaticClass())) std::abort();
        room = static_cast<SGD_ChatSceneController*>(node);
        base.DataBase_GetRoot()->Node_ChildAttach(room);
        room->Marshaler_SetTransportFactory([](const MOS_StringT<24, 1>&, uint16_t)
                                            { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(new FuzzLineTransport()); });
        room->Marshaler_SetClock(&FuzzClock);
        room->ChatSceneController_Start();
    }
};

inline void FuzzRoomInput(FuzzRoomWorld& world, const uint8_t* data, size_t size)
{
    if (size == 0) return;
    SGD_ChatSceneController* room = world.room;
    room->ChatSceneController_Reset();
    room->Marshaler_Connect(MOS_StringT<24, 1>(u"fuzz.test"), MOS_StringT<24, 1>(u"4000"), 0);
    room->ChatSceneController_SetServerTime(1700000000000);
    room->ChatSceneController_SetUserId(5);
    room->m_LoggedIn = data[0] & 1;
    if (data[0] & 2) room->m_MoveToken = MOS_StringT<24, 1>(u"move-token");
    FuzzForEachLine(data, size, 256, [&](const MOS_StringT<24, 1>& message) { room->ProcessMessage(message); });
    room->SendMessages();
    world.factory.Factory_GarbageCollect();
}
