// The room session over received messages: a started session made from its template, with the
// templates of users, items, visuals, pokes and notifications, is handed each line of the input
// through the real room dispatcher. The first byte gives its state: bit 0 logged in, bit 1 a move
// token (a reconnect, where the login replies log in again and resend the state). Every input starts
// from a reset session; deferred deletions are collected after each input.
#include "application/src/application_main/sgb_factory.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_database.h"
#include "fuzz_connection.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct FuzzRoomWorld
{
    SGB_Factory factory;
    DAB_DataBase base{MOS_StringTemp(u"fuzz"), &factory};
    SGD_ChatSceneController* room = nullptr;

    static std::string Node(const char* type, const char* name, const std::string& inside = "")
    {
        return std::string("{\nt = \"") + type + "\"\nn = \"" + name + "\"\n" + inside + "}\n";
    }
    static std::string Numbered(const std::vector<std::string>& nodes)
    {
        std::string out;
        for (size_t i = 0; i < nodes.size(); ++i) out += "[n" + std::to_string(i) + "]\n" + nodes[i];
        return out;
    }

    FuzzRoomWorld()
    {
        factory.m_DataBase.Reference_Assign(&base);
        std::vector<std::string> children;
        for (const char* list : {"users", "items", "avatarvisuals", "notifications", "pokes"})
            children.push_back(Node("dab_node", list));
        for (const char* value : {"userid", "sceneid", "ownerid", "dresscode", "permissions", "putmax", "decoitemcount"})
            children.push_back(Node("dab_s32", value, "d0 = \"-1\"\n"));
        children.push_back(Node("dab_s32", "dimension", "d0 = \"-1\"\nd1 = \"-1\"\n"));
        children.push_back(Node("dab_s32", "itemcount", "d0 = \"0\"\nd1 = \"0\"\n"));
        children.push_back(Node("dab_string", "scenename", "d0 = \"default\"\n"));
        const std::string templates =
            Numbered({Node("sgd_user", "user"), Node("sgd_object", "object"), Node("sgd_visual", "visual"),
                      Node("sgd_poke", "poke"), Node("sgd_chatscenecontroller", "chatscenecontroller", Numbered(children))});
        const std::string des =
            Numbered({Node("dab_node", "data", Numbered({Node("dab_node", "template", templates)})),
                      Node("dab_node", "presence",
                           Numbered({Node("dab_node", "template", Numbered({Node("sgp_notification", "notification")}))}))});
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzRoomWorld* world = new FuzzRoomWorld();
    if (size == 0) return 0;
    SGD_ChatSceneController* room = world->room;
    room->ChatSceneController_Reset();
    room->Marshaler_Connect(MOS_StringT<24, 1>(u"fuzz.test"), MOS_StringT<24, 1>(u"4000"), 0);
    room->ChatSceneController_SetServerTime(1700000000000);
    room->ChatSceneController_SetUserId(5);
    room->m_LoggedIn = data[0] & 1;
    if (data[0] & 2) room->m_MoveToken = MOS_StringT<24, 1>(u"move-token");
    FuzzForEachLine(data, size, 256, [&](const MOS_StringT<24, 1>& message) { room->ProcessMessage(message); });
    room->SendMessages();
    world->factory.Factory_GarbageCollect();
    return 0;
}
