// The local world on its own: its services, its log, its end and its run pack.
#include "world_run.h"

#include "base/os_string_conversion.h"
#include "files/mos_file.h"
#include "files/mos_pack_file.h"
#include "port/kernel/kernel_bundle.h"
#include "port/kernel/kernel_files.h"
#include "port/kernel/kernel_signature.h"
#include "protocol/anw_protocol_line.h"
#include "render/dre_texture_resources.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/kin_tree_data_by_index.h"
#include "render/mesh/msh_mesh.h"
#include "render/mesh/obb_tree.h"
#include "render/mesh/vox_grid.h"
#include "support/protocol_test_server.h"
#include "support/update_test_key.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace
{
bool PortFree(uint16_t port)
{
    uint16_t p = port;
    const int fd = nettest::listenLoopback(AF_INET, &p);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string Utf16(const std::string& text)
{
    std::string out;
    for (char c : text) out += std::string{c, '\0'};
    return out;
}

TEST(WorldAlone, ServesItsServicesLogsWithoutSecretsAndEndsOnSigterm)
{
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    const WorldAddresses& a = world.Addresses();
    for (const std::string* address : {&a.web, &a.presence, &a.room, &a.assets})
    {
        SCOPED_TRACE(*address);
        EXPECT_EQ(address->rfind("127.0.0.1:", 0), 0u);
        EXPECT_NE(WorldPort(*address), 0);
    }

    // The routing answer for alice names the presence server.
    const nlohmann::json routing =
        nlohmann::json::parse(HttpGet(WorldPort(a.web), "/api2j/do/get_routing?user_id=17"), nullptr, false);
    ASSERT_TRUE(routing.is_object());
    EXPECT_EQ(routing["error"], false);
    EXPECT_EQ(routing["msg"]["presense_connection"], a.presence);

    // A face's picture is served below whatever cache folder the client puts in front of it.
    const std::string head =
        HttpGet(WorldPort(a.assets), "/\\tmp\\run\\Cache/face/worldface-02/head.png?nocache=7");
    EXPECT_EQ(head.compare(0, 4, "\x89PNG"), 0) << head.size();
    EXPECT_EQ(HttpGet(WorldPort(a.assets), "/face/worldface-02/head.png"), head);

    // A line with a wrong tag is refused and logged; the connection goes on.
    LineClient presence(WorldPort(a.presence));
    const std::string greeting = presence.ReadLine();
    ASSERT_GT(greeting.size(), 9u);
    EXPECT_EQ(greeting.substr(0, 8), prototest::Tag(ANW_GetDefaultMessageKey(), greeting.substr(9)));
    EXPECT_EQ(greeting.compare(9, 6, "hello "), 0) << greeting;
    ASSERT_TRUE(presence.Send("00000000 1 time 5\n"));
    ASSERT_TRUE(presence.SendLine("time 7"));
    EXPECT_EQ(presence.ReadUntil("time").substr(0, 7), "time 7 ");

    // alice's login: her token and the session key reach the log masked.
    ASSERT_TRUE(presence.SendLine("authsa 17-a1ce5ec7e7 machine machinekey e30="));
    const std::string login = presence.ReadUntil("auths");
    EXPECT_NE(login.find("rc=ok"), std::string::npos) << login;
    EXPECT_NE(login.find("id=17"), std::string::npos) << login;
    const std::vector<std::string> words = prototest::Words(login);
    const std::string sessionKey = prototest::Param(words, "key");
    ASSERT_FALSE(sessionKey.empty());
    ASSERT_TRUE(presence.SendLine("time 9"));
    EXPECT_FALSE(presence.ReadUntil("time").empty());

    // A client that ends its connection is logged once as closed; one still connected when the
    // world stops is not.
    {
        LineClient quitting(WorldPort(a.presence));
        EXPECT_FALSE(quitting.ReadLine().empty());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (world.Log().find("presence 2 - closed by the client\n") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    EXPECT_EQ(world.Stop(1), 0) << world.Read("world.err");
    const std::string log = world.Log();
    EXPECT_NE(log.find("presence 2 - closed by the client\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(" - closed by the client"), log.rfind(" - closed by the client")) << log;
    EXPECT_NE(log.find("wrong tag"), std::string::npos) << log;
    EXPECT_NE(log.find("time 7"), std::string::npos) << log;
    EXPECT_NE(log.find("get_routing"), std::string::npos) << log;
    EXPECT_NE(log.find("authsa ***"), std::string::npos) << log;
    EXPECT_EQ(log.find("a1ce5ec7e7"), std::string::npos) << log;
    EXPECT_EQ(log.find(sessionKey), std::string::npos) << log;
    EXPECT_EQ(log.find("machinekey"), std::string::npos) << log;
    EXPECT_EQ(world.Read("world.ready").find("a1ce5ec7e7"), std::string::npos);
    for (const std::string* address : {&a.web, &a.presence, &a.room, &a.assets})
        EXPECT_TRUE(PortFree(WorldPort(*address))) << *address;
}

// alice's login brings her inventory and her synchronisation her balance; the shop's template is answered,
// and a purchase is sold only to a known buyer of a template on sale in that currency within her balance.
TEST(WorldAlone, TheShopSellsItsTemplateToAKnownBuyerWithinHerBalance)
{
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    LineClient presence(WorldPort(world.Addresses().presence));
    ASSERT_FALSE(presence.ReadLine().empty());
    ASSERT_TRUE(presence.SendLine("authsa 17-a1ce5ec7e7 machine machinekey e30="));
    const std::string sessionKey = prototest::Param(prototest::Words(presence.ReadUntil("auths")), "key");
    ASSERT_FALSE(sessionKey.empty());
    ASSERT_TRUE(presence.SendLine("sync 1"));
    EXPECT_EQ(presence.ReadUntil("sync"), "sync 1");
    const std::vector<std::string> own = prototest::Words(presence.ReadUntil("usru"));
    EXPECT_EQ(prototest::Param(own, "id"), "17");
    EXPECT_EQ(prototest::Param(own, "qx"), "100");
    EXPECT_EQ(prototest::Param(own, "qz"), "0");
    ASSERT_TRUE(presence.SendLine("cache inventory 0"));
    EXPECT_EQ(presence.ReadUntil("cacheb"), "cacheb inventory 2");
    const std::vector<std::string> item = prototest::Words(presence.ReadLine().substr(9));
    ASSERT_FALSE(item.empty());
    EXPECT_EQ(item[0], "itmu");
    EXPECT_EQ(prototest::Param(item, "id"), "201");
    // The head has a template of its own: the floor's would group it with a bought floor in the
    // items strip, under one slot.
    EXPECT_EQ(prototest::Param(item, "tid"), "2");
    EXPECT_EQ(prototest::Param(item, "ta"), "worldhead");
    EXPECT_EQ(prototest::Param(item, "oid"), "17");
    EXPECT_EQ(prototest::Param(item, "sid"), "0");
    // A room decoration: the items strip offers it.
    EXPECT_EQ(prototest::Param(item, "ts"), "scene");
    // The hat comes with its own template.
    const std::vector<std::string> hatItem = prototest::Words(presence.ReadLine().substr(9));
    ASSERT_FALSE(hatItem.empty());
    EXPECT_EQ(hatItem[0], "itmu");
    EXPECT_EQ(prototest::Param(hatItem, "id"), "202");
    EXPECT_EQ(prototest::Param(hatItem, "tid"), "30");
    EXPECT_EQ(prototest::Param(hatItem, "ta"), "worldhat");
    // A wearable names its slot and fits every avatar: without either the client cannot put it on.
    EXPECT_EQ(prototest::Param(hatItem, "ts"), "hat");
    EXPECT_EQ(prototest::Param(hatItem, "atid"), "0");
    ASSERT_TRUE(presence.SendLine("itti 1"));
    const std::vector<std::string> offer = prototest::Words(presence.ReadUntil("itti"));
    EXPECT_EQ(prototest::Param(offer, "id"), "1");
    EXPECT_EQ(prototest::Param(offer, "asset"), "worldfloor");
    EXPECT_EQ(prototest::Param(offer, "shopid"), "1");
    EXPECT_EQ(prototest::Param(offer, "qx"), "10");
    EXPECT_EQ(prototest::Param(offer, "qz"), "0");
    // The try-on hat: a wearable for the avatar's "hat" slot.
    ASSERT_TRUE(presence.SendLine("itti 30"));
    const std::vector<std::string> hat = prototest::Words(presence.ReadUntil("itti"));
    EXPECT_EQ(prototest::Param(hat, "id"), "30");
    EXPECT_EQ(prototest::Param(hat, "type"), "wear");
    EXPECT_EQ(prototest::Param(hat, "asset"), "worldhat");
    EXPECT_EQ(prototest::Param(hat, "slots"), "hat");
    EXPECT_EQ(prototest::Param(hat, "meta"), "worldhat");
    // An unknown template gets no answer: the next line is the time's.
    ASSERT_TRUE(presence.SendLine("itti 9"));
    ASSERT_TRUE(presence.SendLine("time 3"));
    EXPECT_EQ(prototest::Words(presence.ReadLine().substr(9))[0], "time");

    struct Row
    {
        std::string form;
        const char* reason; // empty: sold
        const char* line;
    };
    const std::string session = "&psessionkey=" + sessionKey + "&ckey=machinekey";
    const Row rows[] = {
        {"id=1&curr=1&token=" + session, "", "/api3/shop_buy_item id=1 curr=1 by alice"},
        {"id=1&curr=1&token=17-a1ce5ec7e7", "", "/api3/shop_buy_item id=1 curr=1 by alice"},
        {"id=1&curr=0&token=" + session, "illegal_template", "id=1 curr=0 by alice refused"},
        {"id=2&curr=1&token=" + session, "illegal_template", "id=2 curr=1 by alice refused"},
        {"id=1&curr=7&token=" + session, "illegal_template", "id=1 curr=7 by alice refused"},
        {"id=x1&curr=1&token=" + session, "illegal_template", "id=? curr=1 by alice refused"},
        {"id=1&curr=1&token=18-70a4ce11e5", "not_enough_credits", "id=1 curr=1 by rowan refused"},
        // alice's 100 credits less the two floor items' 10 each pay for four hats of 20, not a fifth
        // floor item.
        {"id=30&curr=1&token=17-a1ce5ec7e7", "", "/api3/shop_buy_item id=30 curr=1 by alice"},
        {"id=30&curr=1&token=17-a1ce5ec7e7", "", "/api3/shop_buy_item id=30 curr=1 by alice"},
        {"id=30&curr=1&token=17-a1ce5ec7e7", "", "/api3/shop_buy_item id=30 curr=1 by alice"},
        {"id=30&curr=1&token=17-a1ce5ec7e7", "", "/api3/shop_buy_item id=30 curr=1 by alice"},
        {"id=1&curr=1&token=17-a1ce5ec7e7", "not_enough_credits", "id=1 curr=1 by alice refused"},
        {"id=1&curr=1&token=&psessionkey=guessed", "unknown_user", "by an unknown user refused"},
    };
    const uint16_t web = WorldPort(world.Addresses().web);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.form);
        const nlohmann::json reply =
            nlohmann::json::parse(HttpPost(web, "/api3/shop_buy_item", row.form), nullptr, false);
        ASSERT_TRUE(reply.is_object());
        EXPECT_EQ(reply["error"], *row.reason != 0);
        if (*row.reason) { EXPECT_EQ(reply["msg"]["reason"], row.reason); }
    }
    EXPECT_EQ(world.Stop(), 0);
    const std::string log = world.Log();
    for (const Row& row : rows) EXPECT_NE(log.find(row.line), std::string::npos) << row.line << "\n" << log;
    EXPECT_EQ(log.find(sessionKey), std::string::npos) << log;
    EXPECT_EQ(log.find("machinekey"), std::string::npos) << log;
    EXPECT_EQ(log.find("a1ce5ec7e7"), std::string::npos) << log;
}

// The next line's message without its tag.
std::string NextMessage(LineClient& client)
{
    const std::string line = client.ReadLine();
    return line.size() > 9 ? line.substr(9) : std::string();
}

// alice dresses in an item of her inventory and changes her face: each answered with her visual
// ("visu"); an unknown item, a slot or face that is no plain word is refused. What she buys on the
// web comes to her inventory with the purchase's result line, and she can wear it. In a room, the
// room's server shows everyone there her new visual.
TEST(WorldAlone, ThePresenceServerDressesAliceChangesHerFaceAndHandsHerWhatSheBought)
{
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    LineClient presence(WorldPort(world.Addresses().presence));
    ASSERT_FALSE(presence.ReadLine().empty());
    ASSERT_TRUE(presence.SendLine("authsa 17-a1ce5ec7e7 machine machinekey e30="));
    ASSERT_FALSE(presence.ReadUntil("auths").empty());
    const char* const face = "worldface-02;e;Head;b;1;cr;224;cg;172;cb;138;ca;255";
    const std::string worn = "visu id=17 atn=worldling slots=Head=worldhead,HeadId=201 face=";
    const char* const alicesFace = "worldface-02;e;Head;b;0;cr;224;cg;172;cb;138;ca;255";

    struct Row
    {
        std::string line;
        std::vector<std::string> answers; // the lines before the next "time"
    };
    const Row rows[] = {
        {"equip 5 Head 201", {worn + alicesFace, "equip trid=5 result=ok"}},
        {"equip 6 Head 999", {"equip trid=6 result=failed"}},
        {"equip 7 He.ad 201", {"equip trid=7 result=failed"}},
        {"equip x8 Head 201", {"equip trid=0 result=failed"}},
        {std::string("face ") + prototest::Quote(face), {worn + face}},
        {"face \"two words\"", {}},
        {"face \"line\\nbreak\"", {}},
        {"equip 9 Head 0", {std::string("visu id=17 atn=worldling slots= face=") + face, "equip trid=9 result=ok"}},
        // The world's hat, one of her inventory items, worn in its slot.
        {"equip 10 hat 202",
         {std::string("visu id=17 atn=worldling slots=hat=worldhat,hatId=202 face=") + face, "equip trid=10 result=ok"}},
        {"equip 11 hat 0", {std::string("visu id=17 atn=worldling slots= face=") + face, "equip trid=11 result=ok"}},
    };
    int time = 100;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.line);
        ASSERT_TRUE(presence.SendLine(row.line));
        ASSERT_TRUE(presence.SendLine("time " + std::to_string(++time)));
        std::vector<std::string> answers;
        for (std::string m = NextMessage(presence); !m.empty() && m.rfind("time ", 0) != 0; m = NextMessage(presence))
            answers.push_back(m);
        EXPECT_EQ(answers, row.answers);
    }

    // A refused purchase brings nothing; a sold one the new item, then the result with its id.
    const uint16_t web = WorldPort(world.Addresses().web);
    EXPECT_NE(HttpPost(web, "/api3/shop_buy_item", "id=1&curr=0&token=17-a1ce5ec7e7").find("illegal_template"),
              std::string::npos);
    EXPECT_NE(HttpPost(web, "/api3/shop_buy_item", "id=1&curr=1&token=17-a1ce5ec7e7").find("\"error\":false"),
              std::string::npos);
    const std::vector<std::string> item = prototest::Words(NextMessage(presence));
    ASSERT_FALSE(item.empty());
    EXPECT_EQ(item[0], "itmu");
    const std::string id = prototest::Param(item, "id");
    EXPECT_EQ(prototest::Param(item, "ta"), "worldfloor");
    EXPECT_EQ(prototest::Param(item, "oid"), "17");
    // In the items strip's slot, with its small picture at the asset host.
    EXPECT_EQ(prototest::Param(item, "ts"), "scene");
    EXPECT_EQ(HttpGet(WorldPort(world.Addresses().assets), "/visual/worldfloor_48.png").rfind("\x89PNG", 0), 0u);
    EXPECT_NE(id, "201");
    EXPECT_EQ(NextMessage(presence), "itmb trid=0 result=ok id=" + id);
    // Her record follows with the floor item's 10 credits taken from her 100.
    {
        const std::vector<std::string> own = prototest::Words(NextMessage(presence));
        ASSERT_FALSE(own.empty());
        EXPECT_EQ(own[0], "usru");
        EXPECT_EQ(prototest::Param(own, "id"), "17");
        EXPECT_EQ(prototest::Param(own, "qx"), "90");
        EXPECT_EQ(prototest::Param(own, "qz"), "0");
    }
    ASSERT_TRUE(presence.SendLine("equip 10 Hand " + id));
    EXPECT_EQ(NextMessage(presence), std::string("visu id=17 atn=worldling slots=Hand=worldfloor,HandId=") + id +
                                         " face=" + face);
    EXPECT_EQ(NextMessage(presence), "equip trid=10 result=ok");
    EXPECT_EQ(prototest::Param(item, "tid"), "1");
    // A bought hat comes with the hat's template.
    EXPECT_NE(HttpPost(web, "/api3/shop_buy_item", "id=30&curr=1&token=17-a1ce5ec7e7").find("\"error\":false"),
              std::string::npos);
    const std::vector<std::string> hat = prototest::Words(NextMessage(presence));
    EXPECT_EQ(prototest::Param(hat, "ta"), "worldhat");
    EXPECT_EQ(prototest::Param(hat, "tid"), "30");
    // The purchase's balloon names the item by its template.
    EXPECT_EQ(prototest::Param(hat, "tn"), "World hat");
    EXPECT_EQ(prototest::Param(hat, "ts"), "hat");
    EXPECT_EQ(prototest::Param(hat, "atid"), "0");

    // In room 1 the room sees her new visual too, for a dress and for a face.
    ASSERT_TRUE(presence.SendLine("api 1 scene_get_token " + prototest::Quote("{\"sceneid\":1}") + " e"));
    const std::vector<std::string> grant = prototest::Words(presence.ReadUntil("api"));
    ASSERT_GE(grant.size(), 4u);
    const nlohmann::json token = nlohmann::json::parse(prototest::Unquote(grant[3]), nullptr, false);
    ASSERT_TRUE(token.is_object() && token["msg"].is_object()) << grant[3];
    LineClient room(WorldPort(world.Addresses().room));
    ASSERT_FALSE(room.ReadLine().empty());
    ASSERT_TRUE(room.SendLine("auths3 " + token["msg"].value("token", "")));
    ASSERT_NE(room.ReadUntil("auths").find("rc=ok"), std::string::npos);
    const char* const hair = "worldface-02;e;Head;b;0;cr;224;cg;172;cb;138;ca;255;e;Hair;b;1";
    for (const std::string& line : {std::string("equip 12 hat 202"), "face " + prototest::Quote(hair)})
    {
        SCOPED_TRACE(line);
        ASSERT_TRUE(presence.SendLine(line));
        const std::string shown = presence.ReadUntil("visu");
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(room.ReadUntil("visu"), shown);
    }

    // Signed out and in again while the world runs: the login's inventory holds what she bought.
    presence.Close();
    room.Close();
    LineClient again(WorldPort(world.Addresses().presence));
    ASSERT_FALSE(again.ReadLine().empty());
    ASSERT_TRUE(again.SendLine("authsa 17-a1ce5ec7e7 machine machinekey e30="));
    ASSERT_FALSE(again.ReadUntil("auths").empty());
    ASSERT_TRUE(again.SendLine("cache inventory 0"));
    EXPECT_EQ(again.ReadUntil("cacheb"), "cacheb inventory 4");
    std::vector<std::pair<std::string, std::string>> held;
    for (int i = 0; i < 4; ++i)
    {
        const std::vector<std::string> line = prototest::Words(NextMessage(again));
        held.push_back({prototest::Param(line, "id"), prototest::Param(line, "tn")});
    }
    const std::vector<std::pair<std::string, std::string>> expected{
        {"201", "World head"}, {"202", "World hat"}, {id, "World floor"}, {prototest::Param(hat, "id"), "World hat"}};
    EXPECT_EQ(held, expected);
    EXPECT_EQ(world.Stop(), 0);
}

// The resident answers "stress" with the hard line in the room chat and then sends the speaker a
// notification from himself with a file link and a long text; other lines still get "hello".
// Alice logs in at the presence server and with its token into room 1.
void AliceEntersRoomOne(LineClient& presence, LineClient& room)
{
    ASSERT_FALSE(presence.ReadLine().empty());
    ASSERT_TRUE(presence.SendLine("authsa 17-a1ce5ec7e7 machine machinekey e30="));
    ASSERT_FALSE(presence.ReadUntil("auths").empty());
    ASSERT_TRUE(presence.SendLine("api 1 scene_get_token " + prototest::Quote("{\"sceneid\":1}") + " e"));
    const std::vector<std::string> grant = prototest::Words(presence.ReadUntil("api"));
    ASSERT_GE(grant.size(), 4u);
    const nlohmann::json token = nlohmann::json::parse(prototest::Unquote(grant[3]), nullptr, false);
    ASSERT_TRUE(token.is_object() && token["msg"].is_object()) << grant[3];
    const std::string roomToken = token["msg"].value("token", "");
    ASSERT_FALSE(roomToken.empty());
    ASSERT_FALSE(room.ReadLine().empty());
    ASSERT_TRUE(room.SendLine("auths3 " + roomToken));
    ASSERT_NE(room.ReadUntil("auths").find("rc=ok"), std::string::npos);
}

// The records of the inventory that a sign-in lists: "cache inventory 0", then the count and the
// records; by item id.
std::map<std::string, std::vector<std::string>> ListedInventory(LineClient& presence)
{
    std::map<std::string, std::vector<std::string>> out;
    if (!presence.SendLine("cache inventory 0")) return out;
    const std::vector<std::string> count = prototest::Words(presence.ReadUntil("cacheb"));
    for (int i = 0; count.size() == 3 && i < std::atoi(count[2].c_str()); ++i)
    {
        const std::vector<std::string> record = prototest::Words(presence.ReadLine().substr(9));
        out[prototest::Param(record, "id")] = record;
    }
    return out;
}

// An item of alice's inventory that she puts into room 1 lies there: the presence server tells her
// inventory so (the item's record with the room's id), and the items strip no longer offers it.
// It stays there across sign-ins, at the place it was put or moved to, until she picks it up; so
// does an item she bought.
TEST(WorldAlone, AnItemPutIntoTheRoomLiesThereInItsOwnersInventoryAcrossSignIns)
{
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    ASSERT_NE(HttpPost(WorldPort(world.Addresses().web), "/api3/shop_buy_item", "id=1&curr=1&token=17-a1ce5ec7e7")
                  .find("\"error\":false"),
              std::string::npos);
    std::string bought;
    {
        LineClient presence(WorldPort(world.Addresses().presence));
        LineClient room(WorldPort(world.Addresses().room));
        ASSERT_NO_FATAL_FAILURE(AliceEntersRoomOne(presence, room));
        for (const auto& [id, record] : ListedInventory(presence))
            if (prototest::Param(record, "tid") == "1") bought = id;
        ASSERT_FALSE(bought.empty());
        ASSERT_TRUE(room.SendLine("put 201 " + prototest::Quote(R"({"posH":[1000,2000,0],"rotH":[0,0,0]})")));
        std::vector<std::string> item;
        for (std::string line = presence.ReadUntil("itmu"); !line.empty(); line = presence.ReadUntil("itmu"))
            if (prototest::Param(item = prototest::Words(line), "id") == "201") break;
        ASSERT_FALSE(item.empty());
        EXPECT_EQ(prototest::Param(item, "sid"), "1");
        EXPECT_EQ(prototest::Param(item, "oid"), "17");
        EXPECT_EQ(prototest::Param(item, "tn"), "World head");
        ASSERT_TRUE(room.SendLine("put " + bought + " " + prototest::Quote(R"({"posH":[-500,0,0],"rotH":[0,0,90]})")));
        ASSERT_FALSE(presence.ReadUntil("itmu").empty());
    }

    // Each step in the room, then her next sign-in's records of the two items: room and place (empty:
    // in no room).
    struct Step
    {
        std::string line, echo;
        std::string room, data, boughtRoom, boughtData;
    };
    const Step steps[] = {
        {"", "", "1", R"({"posH":[1000,2000,0],"rotH":[0,0,0]})", "1", R"({"posH":[-500,0,0],"rotH":[0,0,90]})"},
        {"itma 201 " + prototest::Quote(R"({"posH":[1500,2500,0],"rotH":[0,0,45]})"), "itmu", "1",
         R"({"posH":[1500,2500,0],"rotH":[0,0,45]})", "1", R"({"posH":[-500,0,0],"rotH":[0,0,90]})"},
        {"pick 201", "itmd", "0", "", "1", R"({"posH":[-500,0,0],"rotH":[0,0,90]})"},
        {"pick " + bought, "itmd", "0", "", "0", ""},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.line);
        if (!step.line.empty())
        {
            LineClient presence(WorldPort(world.Addresses().presence));
            LineClient room(WorldPort(world.Addresses().room));
            ASSERT_NO_FATAL_FAILURE(AliceEntersRoomOne(presence, room));
            ASSERT_TRUE(room.SendLine(step.line));
            ASSERT_FALSE(room.ReadUntil(step.echo).empty());
        }
        LineClient again(WorldPort(world.Addresses().presence));
        ASSERT_FALSE(again.ReadLine().empty());
        ASSERT_TRUE(again.SendLine("authsa 17-a1ce5ec7e7 machine machinekey e30="));
        ASSERT_FALSE(again.ReadUntil("auths").empty());
        std::map<std::string, std::vector<std::string>> held = ListedInventory(again);
        ASSERT_EQ(held.count("201"), 1u);
        ASSERT_EQ(held.count(bought), 1u);
        // An item in no room: its place is not checked.
        EXPECT_EQ(prototest::Param(held["201"], "sid"), step.room);
        if (!step.data.empty())
        {
            EXPECT_EQ(prototest::Param(held["201"], "data"), step.data);
        }
        EXPECT_EQ(prototest::Param(held[bought], "sid"), step.boughtRoom);
        if (!step.boughtData.empty())
        {
            EXPECT_EQ(prototest::Param(held[bought], "data"), step.boughtData);
        }
    }
    EXPECT_EQ(world.Stop(), 0);
}

// The resident's next chat line as it comes to alice; null when none comes. Lines passed over go to
// skipped when given.
nlohmann::json ResidentSays(LineClient& room, std::vector<std::string>* skipped = nullptr)
{
    for (std::string line = room.ReadLine(); !line.empty(); line = room.ReadLine())
    {
        const std::string message = line.size() > 9 ? line.substr(9) : std::string();
        const std::vector<std::string> words = prototest::Words(message);
        if (words.size() < 4 || words[0] != "api" || words[2] != "chat_scene_send")
        {
            if (skipped) skipped->push_back(message);
            continue;
        }
        const nlohmann::json entry = nlohmann::json::parse(prototest::Unquote(words[3]), nullptr, false);
        if (entry.is_object() && entry.value("from_id", 0) == 18) return entry;
    }
    return nullptr;
}

bool SayInTheRoom(LineClient& room, int id, const std::string& text)
{
    return room.SendLine("api " + std::to_string(id) + " chat_scene_send " +
                         prototest::Quote(nlohmann::json{{"toid", 0}, {"data", text}}.dump()) + " e");
}

// A world started again in its folder numbers its room lines on above those of its run before, as a
// server does: a client that kept the lines never takes a new one for an edit of an old one.
TEST(WorldAlone, TheLinesOfAWorldStartedAgainTakeIdsAboveTheLinesBefore)
{
    WorldRun world;
    std::vector<int> ids;
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        std::filesystem::remove(world.Path("world.ready"));
        ASSERT_TRUE(world.Start());
        ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
        {
            LineClient presence(WorldPort(world.Addresses().presence));
            LineClient room(WorldPort(world.Addresses().room));
            ASSERT_NO_FATAL_FAILURE(AliceEntersRoomOne(presence, room));
            ASSERT_TRUE(SayInTheRoom(room, 1, "hi"));
            const nlohmann::json answer = ResidentSays(room);
            ASSERT_TRUE(answer.is_object());
            ids.push_back(answer.value("id", 0));
        }
        ASSERT_EQ(world.Stop(), 0);
    }
    EXPECT_GT(ids[1], ids[0]);
}

TEST(WorldAlone, TheResidentAnswersStressWithAHardLineAndANotificationWithAFileLink)
{
    const std::string stress = World_StressLine();
    EXPECT_EQ(stress.size(), 10240u);
    for (const char* part : {"\"", "\\", "\x01", "\x1f", "\xc3\xa9", "\xf0\x9f\x99\x82"})
        EXPECT_NE(stress.find(part), std::string::npos) << part;
    for (const char* breakChar : {"\n", "\r", "\t"}) EXPECT_EQ(stress.find(breakChar), std::string::npos);
    EXPECT_EQ(World_StressNotificationText().size(), 65536u);

    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    LineClient presence(WorldPort(world.Addresses().presence));
    LineClient room(WorldPort(world.Addresses().room));
    ASSERT_NO_FATAL_FAILURE(AliceEntersRoomOne(presence, room));
    const auto residentSays = [&room] { return ResidentSays(room); };
    const auto say = [&room](int id, const std::string& text) { return SayInTheRoom(room, id, text); };

    // A typing notice gets no answer: the resident's next line answers "stress".
    ASSERT_TRUE(say(1, R"({"info":"typi","archive":false})"));
    ASSERT_TRUE(say(2, "stress"));
    const nlohmann::json hard = residentSays();
    ASSERT_TRUE(hard.is_object());
    EXPECT_EQ(hard.value("data", ""), stress);
    const std::string notice = presence.ReadUntil("noti");
    const std::vector<std::string> words = prototest::Words(notice);
    EXPECT_EQ(prototest::Param(words, "sender"), "18");
    EXPECT_EQ(prototest::Param(words, "url"), "file:///etc/passwd");
    EXPECT_EQ(prototest::Param(words, "icon"), "generic-info");
    EXPECT_EQ(prototest::Unquote(prototest::Param(words, "text")), World_StressNotificationText());

    ASSERT_TRUE(say(3, "still here"));
    const nlohmann::json hello = residentSays();
    ASSERT_TRUE(hello.is_object());
    EXPECT_EQ(hello.value("data", ""), "hello Alice");
    EXPECT_EQ(world.Stop(), 0);
}

// alice's synchronisation lists both residents as her friends, without a presence state (the pages
// show that); a private chat opened by a buddy's name is granted, by another name refused, and the
// buddy's look is given. Rowan answers a whisper with a whisper and a
// private line with a private line, as he answers the room; a whisper to somebody else he leaves.
TEST(WorldAlone, TheResidentsAreAlicesBuddiesAndAnswerWhispersAndPrivateChats)
{
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    LineClient presence(WorldPort(world.Addresses().presence));
    LineClient room(WorldPort(world.Addresses().room));
    ASSERT_NO_FATAL_FAILURE(AliceEntersRoomOne(presence, room));

    ASSERT_TRUE(presence.SendLine("sync 1"));
    ASSERT_TRUE(presence.SendLine("time 31"));
    std::vector<std::string> synced;
    for (std::string m = NextMessage(presence); !m.empty() && m.rfind("time ", 0) != 0; m = NextMessage(presence))
        synced.push_back(m);
    // Each buddy's record names picture 0, no picture: a private chat's tab then asks for none.
    for (const char* line : {"rosu 18 rowan 1 1 Rowan", "rosu 19 willow 1 1 Willow", "sceu id=2 oid=17 name=\"Garden\"",
                             "usru id=18 n=rowan aid=0 dname=\"Rowan\"", "usru id=19 n=willow aid=0 dname=\"Willow\""})
        EXPECT_NE(std::find(synced.begin(), synced.end(), line), synced.end()) << line << "\n"
                                                                                << testing::PrintToString(synced);
    EXPECT_EQ(std::count_if(synced.begin(), synced.end(), [](const std::string& m) { return m.rfind("stat", 0) == 0; }),
              0);
    struct Observe
    {
        const char* line;
        const char* answer;
    };
    // The private chat then asks for the buddy's look, which world.json gives.
    for (const Observe& row :
         {Observe{"obss rowan", "obss name=rowan rc=ok"},
          Observe{"obss nobody", "obss name=nobody rc=not_found"},
          // The room's information names the room and its owner; the room tab shows the name.
          Observe{"scei 1", "scei id=1 oid=17 name=\"Meadow\" oname=alice"},
          Observe{"visi 18",
                  "visu id=18 atn=am0001-00-male-00 slots= face=worldface-02;e;Head;b;0;cr;224;cg;172;cb;138;ca;255"}})
    {
        SCOPED_TRACE(row.line);
        ASSERT_TRUE(presence.SendLine(row.line));
        EXPECT_EQ(NextMessage(presence), row.answer);
    }

    // Whispers: to somebody else none comes back, to Rowan his answer, to alice alone.
    for (const int to : {17, 18})
        ASSERT_TRUE(room.SendLine("api " + std::to_string(to) + " chat_scene_send " +
                                  prototest::Quote(nlohmann::json{{"toid", to}, {"data", "psst"}}.dump()) + " e"));
    const nlohmann::json whisper = ResidentSays(room);
    ASSERT_TRUE(whisper.is_object());
    EXPECT_EQ(whisper.value("data", ""), "hello Alice");
    EXPECT_EQ(whisper.value("to_id", 0), 17);
    ASSERT_TRUE(SayInTheRoom(room, 40, "hi"));
    const nlohmann::json aloud = ResidentSays(room);
    ASSERT_TRUE(aloud.is_object());
    EXPECT_EQ(aloud.value("to_id", -1), 0) << "the whisper to alice was answered too";

    // A private line, plain and as a text object: her own echo, then his answer in the same form.
    struct Private
    {
        std::string data, answer;
    };
    const Private rows[] = {{"hi Rowan", "hello Alice"}, {R"({"t":"hi"})", R"({"t":"hello Alice"})"}};
    int id = 50;
    for (const Private& row : rows)
    {
        SCOPED_TRACE(row.data);
        ASSERT_TRUE(presence.SendLine("api " + std::to_string(++id) + " chat_presence_send " +
                                      prototest::Quote(nlohmann::json{{"toid", 18}, {"data", row.data}}.dump())));
        std::vector<nlohmann::json> pushed;
        for (int k = 0; k < 3; ++k)
        {
            const std::vector<std::string> words = prototest::Words(NextMessage(presence));
            ASSERT_GE(words.size(), 4u);
            if (words[1] != "0") continue; // the reply to her call
            pushed.push_back(nlohmann::json::parse(prototest::Unquote(words[3]), nullptr, false));
        }
        ASSERT_EQ(pushed.size(), 2u);
        EXPECT_EQ(pushed[0].value("from_id", 0), 17);
        EXPECT_EQ(pushed[1].value("from_id", 0), 18);
        EXPECT_EQ(pushed[1].value("from_name", ""), "rowan");
        EXPECT_EQ(pushed[1].value("to_id", 0), 17);
        EXPECT_EQ(pushed[1].value("data", ""), row.answer);
    }
    EXPECT_EQ(world.Stop(), 0);
}

// alice's login at the presence server after its greeting: the login's answer.
std::string AliceLogsIn(LineClient& presence)
{
    if (presence.ReadLine().empty() || !presence.SendLine("authsa 17-a1ce5ec7e7 machine machinekey e30="))
        return {};
    return presence.ReadUntil("auths");
}

// The page's title; empty when it has none.
std::string PageTitle(const std::string& page)
{
    const size_t open = page.find("<title>"), close = page.find("</title>");
    return open == std::string::npos || close == std::string::npos ? std::string()
                                                                   : page.substr(open + 7, close - open - 7);
}

// Every page address the client builds is a page of its own with its title, in each of the six
// languages when the address names one; any other address, an unknown user's profile and an unknown
// room's page are the 404 page.
TEST(WorldAlone, EveryPageTheClientOpensIsServedWithItsTitleAndOtherAddressesGetThe404Page)
{
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    const uint16_t web = WorldPort(world.Addresses().web);
    struct Row
    {
        const char* target;
        int status;
        const char* title;
    };
    const Row rows[] = {
        {"/client/start", 200, "Start"},
        {"/market/shop/", 200, "Shop"},
        {"/market/shop?cat=cloth", 200, "Shop"},
        {"/market/shop/?list=try", 200, "Shop"},
        {"/market/itemListings", 200, "Marketplace"},
        {"/users/myfriends", 200, "Friends"},
        {"/users/recent", 200, "Search friends"},
        {"/invite", 200, "Invite friends"},
        {"/invite/info", 200, "Earn coins"},
        {"/users/my", 200, "My home"},
        {"/users/view/rowan", 200, "Rowan"},
        {"/users/badges/alice?style=grid", 200, "Badges"},
        {"/charts/xp/alltime?user=alice", 200, "Charts"},
        {"/scenes/view/1", 200, "Meadow"},
        {"/scenes/show/filter/active", 200, "Rooms"},
        {"/scenes/my", 200, "My rooms"},
        {"/item/door/edit/102", 200, "Edit item"},
        {"/report/?time=1&type=2&vid=3&eid=4", 200, "Report"},
        {"/credits", 200, "Buy credits"},
        {"/credits/vip", 200, "VIP"},
        {"/faq", 200, "Help"},
        {"/events", 200, "Events"},
        {"/settings/status", 200, "Status"},
        {"/dj/room2/", 200, "DJ"},
        {"/quiz/room/", 200, "Quiz"},
        {"/feedback", 200, "Feedback"},
        {"/welcome", 200, "Welcome"},
        {"/login?lang=en", 200, "Sign in"},
        {"/no/such/page", 404, "Page not found"},
        {"/users/view/nobody", 404, "Page not found"},
        {"/scenes/view/99", 404, "Page not found"},
    };
    for (const Row& row : rows)
        for (const char* language : {"", "/de", "/fr", "/es", "/pt", "/tr"})
        {
            const std::string target = std::string(row.target).rfind("/login", 0) == 0 && *language
                                           ? std::string()
                                           : language + std::string(row.target);
            if (target.empty()) continue;
            SCOPED_TRACE(target);
            int status = 0;
            const std::string page = HttpAsk(web, target, nullptr, "", &status);
            EXPECT_EQ(status, row.status);
            // The titles in English; in the other languages below.
            if (!*language)
            {
                EXPECT_EQ(PageTitle(page), row.title) << page;
            }
            EXPECT_NE(page.find("<html lang=\"" + std::string(*language ? language + 1 : "en") + "\""),
                      std::string::npos)
                << page.substr(0, 200);
        }
    // A page's title and its texts in each language.
    struct Titled
    {
        const char* target;
        const char* title;
        const char* text;
    };
    const Titled titled[] = {
        {"/en/users/myfriends", "Friends", ">Chat</a>"},
        {"/de/users/myfriends", "Freunde", ">Chatten</a>"},
        {"/fr/users/myfriends", "Amis", ">Discuter</a>"},
        {"/es/market/shop/", "Tienda", "Comprar por 20 créditos"},
        {"/pt/no/such/page", "Página não encontrada", "Não existe página neste endereço."},
        {"/tr/client/start", "Başlangıç", "Bir odaya git:"},
        {"/de/users/view/rowan", "Rowan", "online"},
    };
    for (const Titled& row : titled)
    {
        SCOPED_TRACE(row.target);
        const std::string page = HttpGet(web, row.target);
        EXPECT_EQ(PageTitle(page), row.title) << page;
        EXPECT_NE(page.find(row.text), std::string::npos) << page;
    }
    // The site's address that names no language ("/www/", where the client puts the language's code)
    // serves the pages in English.
    EXPECT_EQ(PageTitle(HttpGet(web, "/www/users/view/rowan")), "Rowan");
    EXPECT_NE(HttpGet(web, "/www/client/start").find("<html lang=\"en\""), std::string::npos);
    // The shop lists the templates on sale with both prices, each bought through the client's bridge
    // in the currency it costs; a category shows its own kind.
    const std::string shop = HttpGet(web, "/market/shop/");
    EXPECT_NE(shop.find("<td>World hat</td><td>20 credits</td><td>0 coins</td>"), std::string::npos) << shop;
    EXPECT_NE(shop.find("buy(30, 1)"), std::string::npos) << shop;
    EXPECT_EQ(shop.find("buy(30, 0)"), std::string::npos) << shop;
    EXPECT_NE(shop.find("'w2c_api'"), std::string::npos) << shop;
    EXPECT_EQ(shop.find("World head"), std::string::npos) << "a template on sale for nothing is listed";
    const std::string clothes = HttpGet(web, "/market/shop?cat=cloth");
    EXPECT_NE(clothes.find("World hat"), std::string::npos);
    EXPECT_EQ(clothes.find("World floor"), std::string::npos);
    // The category list offers all, clothes and furniture, the one asked for chosen; its change asks
    // for the shop in the chosen category.
    EXPECT_NE(clothes.find("<option value=\"\">All</option>\n<option value=\"cloth\" selected>Clothes</option>\n"
                           "<option value=\"furniture\">Furniture</option>"),
              std::string::npos)
        << clothes;
    EXPECT_NE(shop.find("<option value=\"\" selected>All</option>"), std::string::npos) << shop;
    EXPECT_NE(shop.find("onchange=\"showCategory(this.value)\""), std::string::npos) << shop;
    EXPECT_NE(HttpGet(web, "/de/market/shop/").find("Kaufen für 20 Credits"), std::string::npos);
    // The friends page: both residents online, each with the chat link of the client's scheme.
    const std::string friends = HttpGet(web, "/users/myfriends");
    for (const char* name : {"rowan", "willow"})
    {
        SCOPED_TRACE(name);
        const size_t row = friends.find(std::string("<tr id=\"buddy-") + name + "\">");
        ASSERT_NE(row, std::string::npos) << friends;
        const std::string line = friends.substr(row, friends.find("</tr>", row) - row);
        EXPECT_NE(line.find("class=\"online\""), std::string::npos) << line;
        EXPECT_NE(line.find(std::string("tarvo://StartChat(") + name + ")"), std::string::npos) << line;
    }
    const std::string missing = HttpGet(web, "/no/such/page");
    EXPECT_NE(missing, "missing");
    EXPECT_NE(missing.find("There is no page at this address."), std::string::npos) << missing;
    EXPECT_EQ(world.Stop(), 0);
}

// What the world's description says stands in the pages as text: escaped for HTML, and for the
// script of a chat link.
TEST(WorldAlone, ThePagesShowTheWorldsNamesAsTextOnly)
{
    WorldPages pages;
    std::string error;
    ASSERT_TRUE(World_ReadPages(WorldRun::SourcePath("content/world/web"), pages, error)) << error;
    WorldDescription world;
    worldtest::User odd;
    odd.id = 20;
    odd.name = "x'y<b>";
    world.users.push_back(odd);
    world.buddies.push_back(20);
    WorldRoom room;
    room.room.id = 3;
    room.room.name = "<R>";
    world.rooms.push_back(room);
    WorldTemplate item;
    item.id = 5;
    item.name = "<i>";
    item.priceQX = 1;
    world.templates.push_back(item);
    const auto page = [&](const char* target) { return World_Page(world, pages, target, {}).body; };
    const std::string friends = page("/users/myfriends");
    EXPECT_NE(friends.find("StartChat(x\\x27y\\x3cb\\x3e)"), std::string::npos) << friends;
    EXPECT_EQ(friends.find("x'y"), std::string::npos) << friends;
    EXPECT_EQ(friends.find("<b>"), std::string::npos) << friends;
    EXPECT_NE(page("/client/start").find("&lt;R&gt;"), std::string::npos);
    EXPECT_EQ(page("/client/start").find("<R>"), std::string::npos);
    EXPECT_NE(page("/market/shop").find("<td>&lt;i&gt;</td>"), std::string::npos);
    EXPECT_EQ(World_Page(world, pages, "/scenes/view/3", {}).title, "<R>");
    EXPECT_NE(page("/scenes/view/3").find("<title>&lt;R&gt;</title>"), std::string::npos);
}

// A page text that the world's texts lack: the page shows the English text, else the key itself, and
// names the key; the world logs it and goes on serving.
TEST(WorldAlone, APageTextTheTextsLackFallsBackToEnglishOrItsKeyAndIsLogged)
{
    WorldPages pages;
    std::string error;
    ASSERT_TRUE(World_ReadPages(WorldRun::SourcePath("content/world/web"), pages, error)) << error;
    WorldDescription world;
    ASSERT_TRUE(World_ReadDescription(WorldRun::ReadSource("content/world/world.json"), world, error)) << error;
    pages.texts["de"].erase("buy");
    pages.texts["de"].erase("enter");
    pages.texts["en"].erase("enter");
    struct Row
    {
        const char* target;
        std::string shown;
        std::vector<std::string> lacking;
    };
    const Row rows[] = {
        {"/de/market/shop", "Buy for 10 Credits", {"buy"}},
        {"/de/client/start", "return false\">enter</a>", {"enter"}},
        {"/client/start", "return false\">enter</a>", {"enter"}},
        {"/fr/no/such/page", "", {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.target);
        const WorldPage page = World_Page(world, pages, row.target, {});
        EXPECT_NE(page.body.find(row.shown), std::string::npos) << page.body;
        EXPECT_EQ(page.lacking, row.lacking);
    }

    // A world whose English texts lack a key serves its pages and logs the key.
    WorldRun run;
    const std::string folder = run.Path("world");
    std::filesystem::copy(WorldRun::SourcePath("content/world"), folder, std::filesystem::copy_options::recursive);
    nlohmann::json texts = nlohmann::json::parse(WorldRun::ReadSource("content/world/web/texts.json"));
    texts["en"].erase("enter");
    std::ofstream(folder + "/web/texts.json", std::ios::trunc) << texts.dump();
    ASSERT_TRUE(run.Start({"--world", folder}));
    ASSERT_TRUE(run.WaitReady()) << run.Read("world.err");
    const uint16_t web = WorldPort(run.Addresses().web);
    EXPECT_NE(HttpGet(web, "/client/start").find("return false\">enter</a>"), std::string::npos);
    EXPECT_NE(HttpGet(web, "/de/client/start").find("return false\">Betreten</a>"), std::string::npos);
    EXPECT_NE(run.Read("world.log").find("web 0 ! the page texts of \"en\" lack \"enter\"\n"), std::string::npos)
        << run.Read("world.log");
    EXPECT_EQ(run.Stop(), 0);
}

// The start page greets the user whose login proof the address carries (the client's auto-login
// query: name, time, sequence and the MD5 of the client's salt, her session key, time and sequence),
// a guest otherwise, and links into both rooms.
TEST(WorldAlone, TheStartPageGreetsTheUserOfAValidLoginProofAndLinksIntoTheRooms)
{
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    LineClient presence(WorldPort(world.Addresses().presence));
    const std::string key = prototest::Param(prototest::Words(AliceLogsIn(presence)), "key");
    ASSERT_FALSE(key.empty());
    // The client's "autologinsalt" setting (content/dab-tarvo.des).
    const std::string salt = "5A3C9E17B24D806F";
    const std::string proof = World_Md5Hex(salt + key + "1700000000" + "3");
    const uint16_t web = WorldPort(world.Addresses().web);
    struct Row
    {
        std::string target, greeting;
    };
    const Row rows[] = {
        {"/client/start?lu=alice&lt=1700000000&ls=3&lm=" + proof, "Hello Alice, welcome to Tarvo Land."},
        {"/de/client/start?lu=alice&lt=1700000000&ls=3&lm=" + proof, "Hallo Alice, willkommen in Tarvo Land."},
        {"/client/start?lu=alice&lt=1700000000&ls=4&lm=" + proof, "Hello, welcome to Tarvo Land."},
        {"/client/start?lu=rowan&lt=1700000000&ls=3&lm=" + proof, "Hello, welcome to Tarvo Land."},
        {"/client/start", "Hello, welcome to Tarvo Land."},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.target);
        const std::string page = HttpGet(web, row.target);
        EXPECT_NE(page.find("<p id=\"greeting\">" + row.greeting + "</p>"), std::string::npos) << page;
        for (const char* room : {"tarvo://EnterScene(1,1)", "tarvo://EnterScene(2,1)"})
            EXPECT_NE(page.find(room), std::string::npos) << room;
    }
    EXPECT_EQ(world.Stop(), 0);
}

// The shop page buys through the client's bridge: an api call "shop_buy_item" on the presence
// connection, sold to the connection's user as the web API sells, the item and the result pushed
// after the answer, and one record of it in the log.
TEST(WorldAlone, AShopPurchaseThroughThePresenceConnectionIsSoldToItsUser)
{
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    LineClient presence(WorldPort(world.Addresses().presence));
    ASSERT_FALSE(AliceLogsIn(presence).empty());
    // A second connection that never logged in is no buyer.
    {
        LineClient stranger(WorldPort(world.Addresses().presence));
        ASSERT_FALSE(stranger.ReadLine().empty());
        ASSERT_TRUE(stranger.SendLine("api 6 shop_buy_item " + prototest::Quote(R"({"id":30,"curr":1})")));
        EXPECT_NE(NextMessage(stranger).find("unknown_user"), std::string::npos);
    }
    ASSERT_TRUE(presence.SendLine("api 7 shop_buy_item " + prototest::Quote(R"({"id":30,"curr":0})")));
    EXPECT_NE(NextMessage(presence).find("illegal_template"), std::string::npos);
    ASSERT_TRUE(presence.SendLine("api 8 shop_buy_item " + prototest::Quote(R"({"id":30,"curr":1})")));
    const std::string answer = NextMessage(presence);
    EXPECT_EQ(answer.rfind("api 8 shop_buy_item ", 0), 0u) << answer;
    EXPECT_NE(answer.find("\\\"error\\\":false"), std::string::npos) << answer;
    const std::vector<std::string> item = prototest::Words(NextMessage(presence));
    ASSERT_FALSE(item.empty());
    EXPECT_EQ(item[0], "itmu");
    EXPECT_EQ(prototest::Param(item, "tid"), "30");
    EXPECT_EQ(prototest::Param(item, "tn"), "World hat");
    EXPECT_EQ(prototest::Param(item, "oid"), "17");
    EXPECT_EQ(NextMessage(presence), "itmb trid=0 result=ok id=" + prototest::Param(item, "id"));
    // Her record with the hat's 20 credits taken from her 100.
    EXPECT_EQ(prototest::Param(prototest::Words(NextMessage(presence)), "qx"), "80");
    EXPECT_EQ(world.Stop(), 0);
    const std::string log = world.Log();
    EXPECT_NE(log.find("shop_buy_item id=30 curr=1 by alice\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("shop_buy_item id=30 curr=1 by alice\n"), log.rfind("shop_buy_item id=30 curr=1 by alice\n"));
}

// The item templates carry their names in the six languages: the shop, its try-on list and an item's
// page name them in the page's language; the presence lines (her inventory, a template asked for, a
// purchase) in the language the user told after her login, English where she told none or one the
// world has no names in.
TEST(WorldAlone, TheItemsAreNamedInThePagesLanguageAndInTheLanguageTheUserTold)
{
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    const uint16_t web = WorldPort(world.Addresses().web);
    struct Row
    {
        const char* folder;   // the site's language folder ("/www": none)
        const char* language; // the "lang" line's code; empty: no "lang" line
        const char* floor;
        const char* hat;
    };
    const Row rows[] = {
        {"/en", "en", "World floor", "World hat"},
        {"/de", "de", "Weltboden", "Welthut"},
        {"/fr", "fr", "Sol du monde", "Chapeau du monde"},
        {"/es", "es", "Suelo del mundo", "Sombrero del mundo"},
        {"/pt", "pt", "Piso do mundo", "Chapéu do mundo"},
        {"/tr", "tr", "Dünya zemini", "Dünya şapkası"},
        {"/www", "", "World floor", "World hat"},
        {"/www", "xx", "World floor", "World hat"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.folder) + " " + row.language);
        const std::string folder = row.folder;
        for (const char* page : {"/market/shop/", "/market/shop/?list=try", "/market/shop?cat=cloth"})
        {
            const std::string shop = HttpGet(web, folder + page);
            EXPECT_NE(shop.find(std::string("<td>") + row.hat + "</td>"), std::string::npos) << page << "\n" << shop;
        }
        EXPECT_NE(HttpGet(web, folder + "/market/shop/").find(std::string("<td>") + row.floor + "</td>"),
                  std::string::npos);
        EXPECT_NE(HttpGet(web, folder + "/market/itemView/30").find(row.hat), std::string::npos);

        LineClient presence(WorldPort(world.Addresses().presence));
        ASSERT_FALSE(AliceLogsIn(presence).empty());
        if (*row.language)
        {
            ASSERT_TRUE(presence.SendLine(std::string("lang ") + row.language));
        }
        ASSERT_TRUE(presence.SendLine("cache inventory 0"));
        ASSERT_FALSE(presence.ReadUntil("cacheb").empty());
        std::map<std::string, std::string> named; // item id -> tn
        for (std::string line = NextMessage(presence); line.rfind("itmu ", 0) == 0; line = NextMessage(presence))
        {
            const std::vector<std::string> words = prototest::Words(line);
            named[prototest::Param(words, "id")] = prototest::Param(words, "tn");
        }
        EXPECT_EQ(named["202"], row.hat);
        ASSERT_TRUE(presence.SendLine("itti 30"));
        EXPECT_EQ(prototest::Param(prototest::Words(presence.ReadUntil("itti")), "name"), row.hat);
        // Bought on the web, the floor comes to her newest connection in her language.
        EXPECT_NE(HttpPost(web, "/api3/shop_buy_item", "id=1&curr=1&token=17-a1ce5ec7e7").find("\"error\":false"),
                  std::string::npos);
        EXPECT_EQ(prototest::Param(prototest::Words(presence.ReadUntil("itmu")), "tn"), row.floor);
    }
    // An unknown template's page is the 404 page.
    int status = 0;
    HttpAsk(web, "/de/market/itemView/99", nullptr, "", &status);
    EXPECT_EQ(status, 404);
    EXPECT_EQ(world.Stop(), 0);
}

// The DJ station is not in the room until a user says "dj"; then the resident puts it, with its
// station meta, once: a second "dj" puts nothing more.
TEST(WorldAlone, TheResidentPutsTheDJStationIntoTheRoomWhenAskedAndOnlyOnce)
{
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    LineClient presence(WorldPort(world.Addresses().presence));
    LineClient room(WorldPort(world.Addresses().room));
    ASSERT_NO_FATAL_FAILURE(AliceEntersRoomOne(presence, room));
    ASSERT_TRUE(room.SendLine("cache all 1"));
    std::vector<std::string> window;
    for (std::string line = room.ReadLine(); !line.empty() && line.find("cachee item") == std::string::npos;
         line = room.ReadLine())
        window.push_back(line);
    ASSERT_FALSE(window.empty());
    const auto station = [](const std::vector<std::string>& lines)
    {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.find("itmu id=106 ") != std::string::npos; });
    };
    EXPECT_NE(std::find_if(window.begin(), window.end(),
                           [](const std::string& l) { return l.find("itmu id=105 ") != std::string::npos; }),
              window.end());
    EXPECT_EQ(station(window), 0);

    ASSERT_TRUE(SayInTheRoom(room, 1, "dj"));
    const std::vector<std::string> put = prototest::Words(room.ReadUntil("itmu"));
    EXPECT_EQ(prototest::Param(put, "id"), "106");
    EXPECT_EQ(prototest::Param(put, "oid"), "18");
    const nlohmann::json meta = nlohmann::json::parse(prototest::Unquote(prototest::Param(put, "meta")), nullptr, false);
    const nlohmann::json metat =
        nlohmann::json::parse(prototest::Unquote(prototest::Param(put, "metat")), nullptr, false);
    EXPECT_EQ(meta, nlohmann::json::parse(R"({"djSeat":{"maxSongs":3,"maxSongsVip":5}})"));
    EXPECT_TRUE(metat.is_object() && metat.contains("djSeat")) << metat.dump();

    // The resident says nothing to "dj": the next line of his answers "still here".
    ASSERT_TRUE(SayInTheRoom(room, 2, "dj"));
    ASSERT_TRUE(SayInTheRoom(room, 3, "still here"));
    std::vector<std::string> between;
    const nlohmann::json hello = ResidentSays(room, &between);
    ASSERT_TRUE(hello.is_object());
    EXPECT_EQ(hello.value("data", ""), "hello Alice");
    EXPECT_EQ(station(between), 0);
    EXPECT_EQ(world.Stop(), 0);
}

// A newcomer's first behaviour in the resident's room is answered by his: idle in the scene her line
// names, with a move along the floor to his spot of the world's description.
TEST(WorldAlone, TheResidentAnswersANewcomersBehaviourStandingIdleAtHisSpot)
{
    WorldDescription description;
    std::string error;
    ASSERT_TRUE(World_ReadDescription(WorldRun::ReadSource("content/world/world.json"), description, error))
        << error;
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    LineClient presence(WorldPort(world.Addresses().presence));
    LineClient room(WorldPort(world.Addresses().room));
    ASSERT_NO_FATAL_FAILURE(AliceEntersRoomOne(presence, room));
    ASSERT_TRUE(room.SendLine("beha 0 17 |0,0,1|1,0,UserWalk"));
    const std::vector<std::string> words = prototest::Words(room.ReadUntil("beha"));
    EXPECT_EQ(prototest::Param(words, "fid"), "18");
    std::map<std::string, std::string> chunks; // "<name>,<type>" -> value
    std::istringstream value(prototest::Param(words, "val"));
    for (std::string chunk; std::getline(value, chunk, '|');)
        if (const size_t second = chunk.find(',', chunk.find(',') + 1); second != std::string::npos)
            chunks[chunk.substr(0, second)] = chunk.substr(second + 1);
    EXPECT_EQ(chunks["0,0"], "1");
    EXPECT_EQ(chunks["1,0"], "UserIdle");
    // "2,x,y,z,pitch,roll,heading,seconds"
    std::vector<float> move;
    std::istringstream path(chunks["6,0"]);
    for (std::string field; std::getline(path, field, ',');)
        move.push_back(std::strtof(field.c_str(), nullptr));
    ASSERT_EQ(move.size(), 8u) << chunks["6,0"];
    EXPECT_EQ(move[0], 2.0f);
    for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(move[1 + i], description.residentSpot[i]) << i;
    EXPECT_EQ(world.Stop(), 0);
}

// Every placed thing of the world's rooms (the entry, each item, the resident's spot) stands inside its
// room's grid: the room's size in cells of 1 from the grid's corner (1, 1), as world.json gives it.
// Item positions are 16.16 fixed-point numbers.
TEST(WorldAlone, EveryPlacedThingOfTheRoomsLiesInsideItsRoomsGrid)
{
    const nlohmann::json world = nlohmann::json::parse(WorldRun::ReadSource("content/world/world.json"));
    std::map<int, std::array<double, 2>> sizes; // room -> cells in x and y
    const auto inside = [&sizes](int room, double x, double y, const std::string& what)
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(sizes.count(room));
        EXPECT_GE(x, 1.0);
        EXPECT_LE(x, 1.0 + sizes[room][0]);
        EXPECT_GE(y, 1.0);
        EXPECT_LE(y, 1.0 + sizes[room][1]);
    };
    for (const nlohmann::json& room : world["rooms"])
    {
        const int id = room["id"].get<int>();
        sizes[id] = {room["size"][0].get<double>(), room["size"][1].get<double>()};
        inside(id, room["entry"][0].get<double>(), room["entry"][1].get<double>(), "entry of room " + std::to_string(id));
        for (const nlohmann::json& item : room["items"])
        {
            const nlohmann::json data =
                item["data"].is_string() ? nlohmann::json::parse(item["data"].get<std::string>()) : item["data"];
            inside(id, data["posH"][0].get<double>() / 65536, data["posH"][1].get<double>() / 65536,
                   "item " + std::to_string(item["id"].get<int>()));
        }
    }
    ASSERT_EQ(world["resident"].size(), 2u);
    for (const nlohmann::json& resident : world["resident"])
        inside(resident["room"].get<int>(), resident["spot"][0].get<double>(), resident["spot"][1].get<double>(),
               "resident " + std::to_string(resident["user"].get<int>()));
}

// The tutorial record names the step and its user, never the token, and keeps a line break out of the log.
TEST(WorldAlone, TheTutorialRecordNamesTheStepAndItsUserOnly)
{
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    const std::pair<const char*, const char*> rows[] = {
        {"type=room_walk&token=17-a1ce5ec7e7", "/api3/tutorial type=room_walk by alice\n"},
        {"type=me%0Adrag&token=guessed", "/api3/tutorial type=me?drag by an unknown user\n"},
    };
    const uint16_t web = WorldPort(world.Addresses().web);
    for (const auto& [form, line] : rows)
    {
        const nlohmann::json reply = nlohmann::json::parse(HttpPost(web, "/api3/tutorial", form), nullptr, false);
        ASSERT_TRUE(reply.is_object()) << form;
        EXPECT_EQ(reply["error"], false);
    }
    EXPECT_EQ(world.Stop(), 0);
    const std::string log = world.Log();
    for (const auto& [form, line] : rows) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("a1ce5ec7e7"), std::string::npos) << log;
    EXPECT_EQ(log.find("guessed"), std::string::npos) << log;
}

// A picture posted below "/upload/" is answered 200 and logged with its category, its fields (the
// session key masked) and the file's length and MD5; a form without a file is refused and logged.
TEST(WorldAlone, TheUploadHostLogsAPostedPictureByItsDigestWithoutTheSessionKey)
{
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    const uint16_t web = WorldPort(world.Addresses().web);
    const auto part = [](const std::string& name, const std::string& value, const char* file = nullptr)
    {
        return "--b0undary\r\nContent-Disposition: form-data; name=\"" + name + "\"" +
               (file ? std::string("; filename=\"") + file + "\"\r\nContent-Type: image/jpeg" : std::string()) +
               "\r\n\r\n" + value + "\r\n";
    };
    const std::string form = part("userID", "17") + part("sessionID", "5e55-10n-k3y") + part("type", "2") +
                             part("assocID", "1") + part("file", "abc", "tarvo snap\x01.jpg") + "--b0undary--\r\n";
    const std::string type = "multipart/form-data; boundary=b0undary";
    const struct
    {
        std::string target, body, contentType;
        int status;
        std::string line;
    } rows[] = {
        {"/upload/scene", form, type, 200,
         "/upload/scene userID=17 sessionID=*** type=2 assocID=1 file=tarvo?snap?.jpg length=3 "
         "md5=900150983cd24fb0d6963f7d28e17f72\n"},
        {"/upload/user", part("userID", "17") + "--b0undary--\r\n", type, 400, "/upload/user refused: no file\n"},
        {"/upload/misc", "userID=17", "application/x-www-form-urlencoded", 400,
         "/upload/misc refused: not a multipart form\n"},
    };
    for (const auto& row : rows)
    {
        int status = 0;
        HttpAsk(web, row.target, &row.body, row.contentType, &status);
        EXPECT_EQ(status, row.status) << row.target;
    }
    EXPECT_EQ(world.Stop(), 0);
    const std::string log = world.Log();
    for (const auto& row : rows) EXPECT_NE(log.find(row.line), std::string::npos) << row.line << "\n" << log;
    EXPECT_EQ(log.find("5e55-10n-k3y"), std::string::npos) << log;
}

// The shop's templates, balances and inventories are read with their rules.
// The shop's templates, balances and inventories are read with their rules.
TEST(WorldAlone, TheDescriptionsShopPartsFollowTheirRules)
{
    WorldDescription description;
    std::string error;
    ASSERT_TRUE(World_ReadDescription(WorldRun::ReadSource("content/world/world.json"), description, error))
        << error;
    ASSERT_NE(description.itemTemplate(1), nullptr);
    EXPECT_EQ(description.itemTemplate(1)->priceQX, 10);
    ASSERT_NE(description.itemTemplate(30), nullptr);
    EXPECT_EQ(description.itemTemplate(30)->slots, "hat");
    EXPECT_EQ(World_TemplateLine(*description.itemTemplate(30)),
              "itti id=30 type=wear asset=worldhat name=\"World hat\" shopid=1 qx=20 qz=0 acg=0 acp=0 slots=hat "
              "meta=worldhat");
    // alice does not wear it.
    ASSERT_NE(description.user(17), nullptr);
    EXPECT_EQ(description.user(17)->slots.find("hat"), std::string::npos);
    EXPECT_EQ(description.balances.at(17), (std::array<int32_t, 2>{100, 0}));
    ASSERT_NE(description.inventoryItem(17, 201), nullptr);
    EXPECT_EQ(description.inventoryItem(17, 201)->owner, 17);
    EXPECT_EQ(description.inventoryItem(18, 201), nullptr);
    ASSERT_NE(description.inventoryItem(17, 202), nullptr);
    EXPECT_EQ(description.inventoryItem(17, 202)->tid, 30);
    for (const char* bad : {
             R"({"users": [{"id": 3, "name": "x", "balance": [1]}]})",
             R"({"users": [{"id": 3, "name": "x", "balance": [-1, 0]}]})",
             R"({"users": [{"id": 3, "name": "x", "inventory": [{"id": 4}]}]})",
             R"({"users": [{"id": 3, "name": "x", "inventory": [{"id": 4, "asset": "a b"}]}]})",
             R"({"users": [{"id": 3, "name": "x", "inventory": [{"id": 4, "asset": "a", "template": 7}]}]})",
             R"({"users": [{"id": 3, "name": "x", "inventory": [{"id": 4, "asset": "a", "template": "7"}]}]})",
             R"({"templates": [{"id": 1, "asset": "a", "price": [1, 0]}, {"id": 1, "asset": "b"}]})",
             R"({"templates": [{"id": 1, "asset": "a", "price": [1.5, 0]}]})",
             R"({"templates": [{"id": 1, "asset": "a", "kind": "x y"}]})",
             R"({"templates": [{"id": 1, "asset": "a", "slots": "hat x"}]})",
             R"({"templates": [{"id": 1, "asset": "a", "meta": "a\"b"}]})",
             R"({"templates": {}})",
             R"({"templates": [{"id": 1, "asset": "a", "name": 5}]})",
             R"({"templates": [{"id": 1, "asset": "a", "name": {"de": 5}}]})",
             R"({"templates": [{"id": 1, "asset": "a", "name": {"d e": "x"}}]})",
             R"({"templates": [{"id": 1, "asset": "a", "name": {"de": ""}}]})",
         })
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(World_ReadDescription(bad, description, error));
        EXPECT_FALSE(error.empty());
    }
}

// A world started with its rooms refusing refuses a room client before it says it is ready: a client
// that connects while the world is writing its ready file is hung up on. (The ready file's temporary
// name is a pipe here, so that the world waits there until the test reads it.)
TEST(WorldAlone, RoomsStartedRefusingRefuseBeforeTheWorldIsReady)
{
    WorldRun world;
    uint16_t roomPort = 0;
    const int taken = nettest::listenLoopback(AF_INET, &roomPort);
    ASSERT_GE(taken, 0);
    ::close(taken);
    const std::string pipe = world.Path("world.ready.tmp");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_TRUE(world.Start({"--rooms-refusing", "--ports", "0,0," + std::to_string(roomPort) + ",0"}));
    // Guard against a world that never listens.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::unique_ptr<LineClient> early;
    while (std::chrono::steady_clock::now() < end && !world.Child().Ended())
        if ((early = std::make_unique<LineClient>(roomPort))->Connected())
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(early && early->Connected()) << world.Read("world.err");
    EXPECT_TRUE(early->HungUp());

    // The ready text comes through the pipe; the rooms still refuse after it.
    std::ifstream in(pipe);
    std::string ready((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WorldAddresses addresses;
    ASSERT_TRUE(World_ReadReady(ready, addresses)) << ready;
    EXPECT_EQ(WorldPort(addresses.room), roomPort);
    LineClient late(roomPort);
    ASSERT_TRUE(late.Connected());
    EXPECT_TRUE(late.HungUp());
    EXPECT_NE(world.Log().find("room1 0 ! refusing connections\n"), std::string::npos) << world.Log();
    EXPECT_EQ(world.Stop(), 0);
}

TEST(WorldAlone, ASecondWorldOnTakenPortsEndsWithItsMessage)
{
    WorldRun first;
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(first.WaitReady()) << first.Read("world.err");
    const WorldAddresses& a = first.Addresses();
    const std::string ports = std::to_string(WorldPort(a.web)) + "," + std::to_string(WorldPort(a.presence)) +
                              "," + std::to_string(WorldPort(a.room)) + "," +
                              std::to_string(WorldPort(a.assets));
    // The second is told the first one's files: it leaves them as they are.
    const std::string ready = first.Read("world.ready");
    const std::string log = first.Log();
    WorldRun second;
    ASSERT_TRUE(second.Start(
        {"--ports", ports, "--ready", first.Path("world.ready"), "--log", first.Path("world.log")}));
    EXPECT_EQ(second.Child().Wait(10), 1);
    EXPECT_NE(second.Read("world.err").find("taken"), std::string::npos) << second.Read("world.err");
    EXPECT_EQ(first.Read("world.ready"), ready);
    EXPECT_EQ(first.Log(), log);
    // The first goes on serving.
    EXPECT_FALSE(HttpGet(WorldPort(a.web), "/api2j/do/get_routing?user_id=17").empty());
    EXPECT_EQ(first.Stop(), 0);
}

TEST(WorldAlone, TheSignInFormHandsBackTheTokenOfAMatchingPairOnlyAndTheLogNamesTheUserAlone)
{
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    const uint16_t web = WorldPort(world.Addresses().web);
    const std::string alice = "17-a1ce5ec7e7";

    // The form as the client opens it, and after signing out, in the language the address names:
    // the fields and the button, no token; it posts back in its language.
    struct Form
    {
        const char* target;
        const char* language;
        const char* button;
        const char* user;
    };
    const Form forms[] = {
        {"/login?lang=en&nocache=1767000000", "en", "Sign in", "User name"},
        {"/logout?lang=de&nocache=5", "de", "Anmelden", "Benutzername"},
        {"/fr/login?lang=fr&nocache=5", "fr", "Se connecter", "Nom d&#39;utilisateur"},
        {"/login?lang=es&nocache=5", "es", "Iniciar sesión", "Nombre de usuario"},
        {"/logout?lang=pt&nocache=5", "pt", "Entrar", "Nome de usuário"},
        {"/tr/login?lang=tr&nocache=5", "tr", "Giriş yap", "Kullanıcı adı"},
        {"/login?lang=xx&nocache=5", "en", "Sign in", "User name"},
    };
    for (const Form& row : forms)
    {
        SCOPED_TRACE(row.target);
        const std::string form = HttpGet(web, row.target);
        EXPECT_NE(form.find("name=\"user\""), std::string::npos) << form;
        EXPECT_NE(form.find("type=\"password\""), std::string::npos) << form;
        EXPECT_NE(form.find(std::string(">") + row.button + "</button>"), std::string::npos) << form;
        EXPECT_NE(form.find(std::string("placeholder=\"") + row.user + "\""), std::string::npos) << form;
        EXPECT_NE(form.find(std::string("<html lang=\"") + row.language + "\""), std::string::npos) << form;
        EXPECT_NE(form.find(std::string("action=\"/login?lang=") + row.language + "\""), std::string::npos)
            << form;
        EXPECT_NE(form.find("background:#20a860"), std::string::npos) << form;
        EXPECT_EQ(form.find("w2c"), std::string::npos) << form;
        EXPECT_EQ(form.find(alice), std::string::npos) << form;
    }

    const std::string wrong = HttpPost(web, "/login", "user=alice&password=looking-glas");
    EXPECT_NE(wrong.find("wrong user name or password"), std::string::npos) << wrong;
    EXPECT_NE(wrong.find(">Sign in</button>"), std::string::npos) << wrong;
    EXPECT_EQ(wrong.find("w2c"), std::string::npos) << wrong;

    const std::string right = HttpPost(web, "/login", "user=alice&password=looking-glass");
    EXPECT_NE(right.find("qxClient.w2c(\"auth.autologin\", JSON.stringify({\"token\": \"17-a1ce5ec7e7\"}))"),
              std::string::npos)
        << right;
    EXPECT_EQ(right.find("wrong user name or password"), std::string::npos) << right;
    const std::string wrongHere = HttpPost(web, "/login?lang=es", "user=alice&password=looking-glas");
    EXPECT_NE(wrongHere.find("nombre de usuario o contraseña incorrectos"), std::string::npos) << wrongHere;
    EXPECT_NE(wrongHere.find(">Iniciar sesión</button>"), std::string::npos) << wrongHere;

    EXPECT_FALSE(HttpGet(web, "/client/problem/disconnect?error=MCBY").empty());
    EXPECT_FALSE(HttpGet(web, "/client/problem/banned").empty());
    EXPECT_NE(HttpGet(web, "/pt/client/problem/banned").find("<h1>Esta conta está banida</h1>"),
              std::string::npos);
    EXPECT_NE(HttpGet(web, "/de/client/problem/disconnect?error=MCBY")
                  .find("<h1>Die Verbindung wurde unterbrochen</h1>"),
              std::string::npos);

    EXPECT_EQ(world.Stop(), 0);
    const std::string log = world.Log();
    EXPECT_NE(log.find("sign-in of alice refused"), std::string::npos) << log;
    EXPECT_NE(log.find("sign-in of alice accepted"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /client/problem/banned"), std::string::npos) << log;
    EXPECT_EQ(log.find("looking-glas"), std::string::npos) << log;
    EXPECT_EQ(log.find("a1ce5ec7e7"), std::string::npos) << log;
}

TEST(WorldAlone, TheSignInFormChecksTheDecodedPairOfOneUser)
{
    WorldDescription description;
    std::string error;
    ASSERT_TRUE(World_ReadDescription(WorldRun::ReadSource("content/world/world.json"), description, error))
        << error;
    WorldPages pages;
    ASSERT_TRUE(World_ReadPages(WorldRun::SourcePath("content/world/web"), pages, error)) << error;
    struct Row
    {
        const char* form;
        int32_t user;
        bool signedIn;
    };
    const Row rows[] = {
        {"user=alice&password=looking-glass", 17, true},
        {"password=looking%2Dglass&user=al%69ce", 17, true},
        {"user=alice&password=looking-glass&user=rowan", 17, true},
        {"user=alice&password=LOOKING-GLASS", 17, false},
        {"user=alice&password=looking+glass", 17, false},
        {"user=alice", 17, false},
        {"user=rowan&password=looking-glass", 18, false},
        {"user=rowan&password=rowan-berry", 18, true},
        {"user=mallory&password=looking-glass", 0, false},
        {"user=&password=", 0, false},
        {"user=alice&password=looking-glass%", 17, false},
        {"", 0, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.form);
        int32_t user = -1;
        bool signedIn = !row.signedIn;
        const std::string page = World_SignIn(description, pages, "/login", row.form, user, signedIn);
        EXPECT_EQ(user, row.user);
        EXPECT_EQ(signedIn, row.signedIn);
        EXPECT_EQ(page.find("wrong user name or password") == std::string::npos, row.signedIn) << page;
        EXPECT_EQ(page.find("auth.autologin") != std::string::npos, row.signedIn) << page;
    }

    // A user without a password never signs in; a password that is no text is an error.
    description.passwords.erase(18);
    int32_t user = 0;
    bool signedIn = true;
    World_SignIn(description, pages, "/login", "user=rowan&password=", user, signedIn);
    EXPECT_FALSE(signedIn);
    EXPECT_FALSE(World_ReadDescription(R"({"users": [{"id": 3, "name": "x", "password": 7}], "rooms": []})",
                                       description, error));
}

TEST(WorldAlone, TheRunPackPointsTheClientAtTheWorldAndLeavesTheWorldOut)
{
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    ASSERT_EQ(world.Pack(), 0) << world.Read("pack.err");
    auto* depot =
        new MOS_PackFile::Depot(OS_ToFileName(port::kernel::ProgramPath(world.Path("data.big"))), 0x22);
    ASSERT_TRUE(depot->Depot_IsOpen());
    ASSERT_TRUE(MOS_PackFile::GetInstance().PackFile_AddDepot(depot));
    EXPECT_TRUE(MOS_PackFile::GetInstance().PackFile_Contains(MOS_FileName("dab-tarvo.des~"), depot));
    EXPECT_FALSE(MOS_PackFile::GetInstance().PackFile_Contains(MOS_FileName("world\\world.json"), depot));
    std::vector<uint8_t> settings;
    EXPECT_TRUE(MOS_File::File_ReadContent(MOS_FileName("dab-tarvo.des~"), settings));
    const std::string text(settings.begin(), settings.end());
    EXPECT_NE(text.find(Utf16("http://" + world.Addresses().web)), std::string::npos);
    EXPECT_NE(text.find(Utf16("http://" + world.Addresses().assets + "/avatar/")), std::string::npos);
    EXPECT_NE(text.find(Utf16("http://" + world.Addresses().web + "/www/")), std::string::npos);
    EXPECT_NE(text.find(Utf16("http://" + world.Addresses().web + "/upload/")), std::string::npos);
    EXPECT_EQ(text.find(Utf16("api.tarvo.example.org")), std::string::npos);
    MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();
    EXPECT_EQ(world.Stop(), 0);
}
} // namespace

namespace
{
// The files of a ".pakc" depot's bytes, by name; with the depot open, how the client resolves the
// avatar mesh's texture name from the mesh's folder (a reserved name is never read from a file).
std::map<std::string, std::string> DepotFiles(const std::string& bytes, const std::string& folder,
                                              int32_t* skinResolved = nullptr, std::vector<std::string> names = {})
{
    const std::string file = folder + "/depot.pakc";
    std::ofstream(file, std::ios::binary) << bytes;
    std::map<std::string, std::string> out;
    auto* depot = new MOS_PackFile::Depot(OS_ToFileName(port::kernel::ProgramPath(file)), 0x22);
    if (!depot->Depot_IsOpen() || !MOS_PackFile::GetInstance().PackFile_AddDepot(depot)) return out;
    if (names.empty())
        names = {"worldling\\worldling.msh",
                 "worldling\\m.brb",
                 "worldling\\m.slt",
                 "worldling\\m.vis",
                 "worldling\\skin-tone.png",
                 "worldling\\skeleton.txt",
                 "worlddoor\\worlddoor.vox",
                 "worlddoor\\voxels.txt",
                 "worldhat\\worldhat.msh",
                 "worldhat\\hat-tone.png",
                 "worldling\\hat-tone.png",
                 "af0001-00-female-00\\af0001-00-female-00.msh",
                 "af0001-00-female-00\\m.brb",
                 "af0001-00-female-00\\m.vis",
                 "af0001-00-female-00\\skin-tone.png",
                 "af0001-00-female-00\\same.txt"};
    for (const std::string& name : names)
    {
        std::vector<uint8_t> content;
        if (MOS_File::File_ReadContent(MOS_FileName(name.c_str()), content))
            out[name] = std::string(content.begin(), content.end());
    }
    if (skinResolved)
    {
        DRE_TextureResources resources;
        resources.m_BaseFolder = MOS_StringT<24, 1>(u"worldling\\");
        resources.m_NamesToReject = DRE_TextureResources::GetStaticNamesToReject();
        MOS_FileName found;
        *skinResolved = DRE_TextureResources::TextureResources_Resolve(MOS_FileName(kWorldSkinPicture), found,
                                                                       &resources);
    }
    MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();
    return out;
}
} // namespace

// The login proof the client appends to its own site's pages is masked in the world's log.
TEST(WorldAlone, TheLogMasksTheLoginProofOfAPageRequest)
{
    const std::pair<const char*, const char*> rows[] = {
        {"web 0 > GET /market/shop?cat=furniture&lu=alice&lt=1700000000&ls=3&lm=0a1b2c",
         "web 0 > GET /market/shop?cat=furniture&lu=***&lt=***&ls=***&lm=***"},
        {"web 0 > GET /market/shop?lu=alice&lt=1&ls=2&lm=3", "web 0 > GET /market/shop?lu=***&lt=***&ls=***&lm=***"},
        {"web 0 > GET /p?cls=1&plm=2&lmx=3", "web 0 > GET /p?cls=1&plm=2&lmx=3"},
    };
    for (const auto& [line, masked] : rows) EXPECT_EQ(World_MaskSecrets(line), masked) << line;
}

TEST(WorldAssets, TheHostServesEveryPathTheClientAsksAndTheAvatarDepotHoldsItsBuiltFiles)
{
    WorldAssetFiles files;
    std::string error;
    ASSERT_TRUE(
        World_BuildAssets(WorldRun::SourcePath("content/world/assets"), kWorldSkinColour, files, error,
                          kWorldHatColour, kWorldHairColours))
        << error;
    // The paths the asset loader of a client in the world's room asks.
    for (const char* path :
         {"/files/shadow-setup.des", "/avatar/dds/worldling.pakc", "/face/worldface-02.pakc",
          "/animation/worldling-idle.pakc", "/animation/worldling-walk.pakc", "/animation/worldling-idle.rar",
          "/visual/dds/worldfloor.pakc", "/visual/dds/worldhead.pakc", "/visual/dds/FloorTile3.pakc",
          "/visual/dds/worlddoor.pakc", "/visual/dds/worldseat.pakc", "/face/worldface-02/head.png",
          "/face/worldface-02/hair0.png", "/face/worldface-02/hair1p.png",
          "/visual/dds/axis2.pakc", "/visual/dds/editgizmo.pakc", "/visual/dds/scene-view-front-000.pakc",
          "/visual/dds/scene-view-back-000.pakc"})
        EXPECT_TRUE(files.count(path)) << path;
    WorldRun scratch;
    int32_t skinResolved = -1;
    const std::map<std::string, std::string> avatar =
        DepotFiles(files["/avatar/dds/worldling.pakc"], scratch.Folder(), &skinResolved);
    EXPECT_EQ(skinResolved, DRE_TextureResources::RESOLVE_FOUND);
    for (const char* name : {"worldling\\worldling.msh", "worldling\\m.brb", "worldling\\m.slt",
                             "worldling\\m.vis",
                             "worldling\\skin-tone.png"})
        EXPECT_TRUE(avatar.count(name)) << name;
    EXPECT_FALSE(avatar.count("worldling\\skeleton.txt"));
    // The skin texture is a PNG of the skin colour alone.
    auto skin = avatar.find("worldling\\skin-tone.png");
    ASSERT_NE(skin, avatar.end());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, skin->second.data(), skin->second.size()));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    for (size_t i = 0; i < pixels.size(); i += 3)
        EXPECT_TRUE(pixels[i] == 224 && pixels[i + 1] == 172 && pixels[i + 2] == 138) << i;

    // The hat's depot holds its mesh and the flat picture it names, in the hat colour; the avatar
    // has the slot it goes to.
    std::map<std::string, std::string> hatFiles;
    ASSERT_TRUE(World_BuildAssets(WorldRun::SourcePath("content/world/assets"), kWorldSkinColour, hatFiles, error,
                                  kWorldHatColour))
        << error;
    const std::map<std::string, std::string> hat = DepotFiles(hatFiles["/visual/dds/worldhat.pakc"], scratch.Folder());
    ASSERT_TRUE(hat.count("worldhat\\worldhat.msh"));
    auto tone = hat.find("worldhat\\hat-tone.png");
    ASSERT_NE(tone, hat.end());
    png_image hatImage{};
    hatImage.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&hatImage, tone->second.data(), tone->second.size()));
    hatImage.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> hatPixels(PNG_IMAGE_SIZE(hatImage));
    ASSERT_TRUE(png_image_finish_read(&hatImage, nullptr, hatPixels.data(), 0, nullptr));
    for (size_t i = 0; i < hatPixels.size(); i += 3)
        EXPECT_TRUE(hatPixels[i] == 200 && hatPixels[i + 1] == 20 && hatPixels[i + 2] == 40) << i;
    EXPECT_NE(avatar.at("worldling\\m.slt").find("text = \"hat\""), std::string::npos);
    EXPECT_FALSE(avatar.count("worldling\\hat-tone.png"));
}

// The small pictures of the world's things (the strips' items, the welcome notice) show what the
// thing is: a rounded tile of its colour, no square of one colour. The colour stays one region of more
// than half the picture, as the screen probes find it; a darker outline of the thing lies inside it,
// and different things differ.
TEST(WorldAssets, AThingsPictureIsATileOfItsColourWithTheThingsOutline)
{
    const std::array<uint8_t, 3> colour = kWorldItemPictureColour;
    std::map<std::string, std::vector<uint8_t>> seen;
    for (const char* name :
         {"hair", "worldhat", "worldhead", "worldfloor", "worlddoor", "worldseat", "welcome", "crate"})
        for (const int size : {48, 120})
        {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(size));
            const std::string bytes = World_ThingPng(size, colour, name);
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
            ASSERT_EQ(image.width, png_uint_32(size));
            ASSERT_EQ(image.height, png_uint_32(size));
            image.format = PNG_FORMAT_RGBA;
            std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
            ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
            const auto at = [&](int x, int y) { return &pixels[(size_t(y) * size_t(size) + size_t(x)) * 4]; };
            const auto isColour = [&](int x, int y)
            { return at(x, y)[3] == 255 && std::equal(colour.begin(), colour.end(), at(x, y)); };
            // Rounded: the corners are clear, the middle of each edge is drawn.
            EXPECT_EQ(at(0, 0)[3], 0);
            EXPECT_EQ(at(size - 1, size - 1)[3], 0);
            EXPECT_EQ(at(size / 2, 0)[3], 255);
            // The largest region of the colour, grown from the first such pixel of the top row's
            // inner part, covers more than half of the picture.
            std::vector<bool> done(size_t(size) * size_t(size), false);
            int largest = 0, inked = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    if (at(x, y)[3] == 255 && !isColour(x, y) && x > size / 4 && x < size * 3 / 4 &&
                        y > size / 4 && y < size * 3 / 4)
                        ++inked;
                    if (!isColour(x, y) || done[size_t(y) * size_t(size) + size_t(x)]) continue;
                    int count = 0;
                    std::vector<std::pair<int, int>> open{{x, y}};
                    done[size_t(y) * size_t(size) + size_t(x)] = true;
                    while (!open.empty())
                    {
                        const auto [px, py] = open.back();
                        open.pop_back();
                        ++count;
                        for (const auto& [dx, dy] :
                             {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
                        {
                            const int nx = px + dx, ny = py + dy;
                            if (nx < 0 || ny < 0 || nx >= size || ny >= size || !isColour(nx, ny) ||
                                done[size_t(ny) * size_t(size) + size_t(nx)])
                                continue;
                            done[size_t(ny) * size_t(size) + size_t(nx)] = true;
                            open.push_back({nx, ny});
                        }
                    }
                    largest = std::max(largest, count);
                }
            EXPECT_GT(largest, size * size / 2);
            // The thing's outline: darker pixels in the middle of the tile, some of its area.
            EXPECT_GT(inked, size * size / 50);
            if (size == 48)
            {
                for (const auto& [other, picture] : seen)
                    EXPECT_NE(picture, pixels) << "the same as " << other;
                seen[name] = pixels;
            }
        }
}

// The running world serves the assets the client asks for at every start whatever the room (the
// default avatars of both genders, their transformer animations, the shadow plane) and the large
// previews of the items; a default avatar is the world's avatar under its own name. Crash reports
// are accepted and logged by their size.
TEST(WorldAssets, TheWorldServesTheClientsDefaultAssetsAndAcceptsItsCrashReports)
{
    WorldRun world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.WaitReady()) << world.Read("world.err");
    const uint16_t assets = WorldPort(world.Addresses().assets);
    for (const char* path : {"/avatar/dds/af0001-00-female-00.pakc", "/avatar/dds/am0001-00-male-00.pakc",
                             "/animation/avatar-transformer-female-000.pakc",
                             "/animation/avatar-transformer-female-002.pakc",
                             "/animation/avatar-transformer-male-000.pakc",
                             "/animation/avatar-transformer-male-002.pakc", "/visual/dds/shadow_plane.pakc",
                             "/visual/worldhat_120.png", "/visual/worldfloor_120.png", "/visual/worldseat_120.png"})
    {
        SCOPED_TRACE(path);
        int status = 0;
        const std::string bytes = HttpAsk(assets, path, nullptr, "", &status);
        EXPECT_EQ(status, 200);
        EXPECT_FALSE(bytes.empty());
        if (std::string(path).find(".png") != std::string::npos)
        {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
            EXPECT_EQ(image.width, 120u);
            EXPECT_EQ(image.height, 120u);
            png_image_free(&image);
        }
    }
    const std::map<std::string, std::string> female = DepotFiles(
        HttpGet(assets, "/avatar/dds/af0001-00-female-00.pakc"), world.Folder());
    for (const char* name : {"af0001-00-female-00\\af0001-00-female-00.msh", "af0001-00-female-00\\m.brb",
                             "af0001-00-female-00\\m.vis", "af0001-00-female-00\\skin-tone.png"})
        EXPECT_TRUE(female.count(name)) << name;
    EXPECT_FALSE(female.count("af0001-00-female-00\\same.txt"));

    const std::string report = "signal 11 at 0x0\n";
    int status = 0;
    const std::string answer =
        HttpAsk(WorldPort(world.Addresses().web), "/api3/crash_info", &report, "text/plain", &status);
    EXPECT_EQ(status, 200);
    EXPECT_NE(answer.find("\"error\":false"), std::string::npos) << answer;
    EXPECT_EQ(world.Stop(), 0);
    EXPECT_NE(world.Log().find("web 0 ! crash report of 17 bytes\n"), std::string::npos) << world.Log();
}

// A folder whose "same.txt" names no folder beside it is an error that names the file.
TEST(WorldAssets, ASameFolderThatNamesNoSiblingIsAnError)
{
    WorldRun scratch;
    for (const char* other : {"nothing", "x", "../avatar"})
    {
        SCOPED_TRACE(other);
        const std::filesystem::path root = std::filesystem::path(scratch.Folder()) / "assets";
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "avatar" / "x");
        std::ofstream(root / "avatar" / "x" / "same.txt") << other;
        WorldAssetFiles files;
        std::string error;
        EXPECT_FALSE(World_BuildAssets(root.string(), kWorldSkinColour, files, error));
        EXPECT_NE(error.find("same.txt names no folder beside it"), std::string::npos) << error;
    }
}

// The edit gizmo's and the room signs' meshes load with collision trees: the arrow runs from its foot
// up the z axis to 1 (the gizmo stretches it along z to a handle's length and puts the grip at its
// tip), the grip is centred on its origin and the signs stand on the floor.
TEST(WorldAssets, TheGizmoAndSignMeshesLoadWithTheirFeetWhereTheGizmoPlacesThem)
{
    struct Case
    {
        const char* folder;
        int32_t shape; // 0 arrow, 1 centred, 2 on the floor
    };
    for (const Case& c : {Case{"axis2", 0}, Case{"editgizmo", 1}, Case{"scene-view-front-000", 2},
                          Case{"scene-view-back-000", 2}})
    {
        const std::filesystem::path file =
            WorldRun::SourcePath(std::string("content/world/assets/visual/") + c.folder + "/m.msh");
        MSH_Mesh mesh(u"gizmo");
        ASSERT_EQ(MSH_Loader::LoadFromFile(file.u16string(), mesh).m_Value, 0) << c.folder;
        OBB_Mesh collision;
        ASSERT_TRUE(collision.Mesh_Build(mesh)) << c.folder;
        ASSERT_GT(collision.Mesh_GetTreeCount(), 0) << c.folder;
        GEO_Box box = collision.Mesh_GetTree(0).Tree_GetBounds();
        for (int32_t i = 1; i < collision.Mesh_GetTreeCount(); ++i)
        {
            const GEO_Box& more = collision.Mesh_GetTree(i).Tree_GetBounds();
            box.Box_ExtendByPoint(more.minimum);
            box.Box_ExtendByPoint(more.maximum);
        }
        EXPECT_GT(collision.Mesh_GetTree(0).Tree_GetTriangleCount(), 0) << c.folder;
        if (c.shape == 0)
        {
            EXPECT_NEAR(box.minimum.z, 0.0f, 1e-4f) << c.folder;
            EXPECT_NEAR(box.maximum.z, 1.0f, 1e-4f) << c.folder;
        }
        if (c.shape == 1)
        {
            EXPECT_NEAR(box.minimum.x, -box.maximum.x, 1e-4f) << c.folder;
            EXPECT_NEAR(box.minimum.y, -box.maximum.y, 1e-4f) << c.folder;
            EXPECT_NEAR(box.minimum.z, -box.maximum.z, 1e-4f) << c.folder;
        }
        if (c.shape == 2)
        {
            EXPECT_NEAR(box.minimum.z, 0.0f, 1e-4f) << c.folder;
            EXPECT_GT(box.maximum.z, 0.1f) << c.folder;
        }
    }
}

// Every mesh of the world is seen and clicked from the side its normals point to. The renderer culls
// back faces and takes corners that run clockwise on the screen for a front face; the ray pick skips
// a triangle whose (second - first) x (third - first) points away from the eye, that is one whose
// corners run clockwise as the eye sees them. A one-sided triangle is thus drawn from one side and
// picked from the other: each triangle needs a double-sided material, or its twin with the same
// corners the other way round (a card seen from both sides). Else a floor is never drawn from above,
// or never clicked there.
TEST(WorldAssets, EveryTriangleOfTheWorldsMeshesIsDrawnAndPickedFromWhereItsNormalsPoint)
{
    const std::filesystem::path content = WorldRun::SourcePath("content/world");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(content))
        if (entry.path().extension() == ".msh") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    // The floor tile, the floor item and the seat at least.
    ASSERT_GE(files.size(), 3u);
    const auto same = [](const MAT_Vector3& a, const MAT_Vector3& b)
    { return (a - b).Vector3_GetLengthSquared() < 1e-10f; };
    for (const std::filesystem::path& file : files)
    {
        const std::string name = std::filesystem::relative(file, content).string();
        MSH_Mesh mesh(u"mesh");
        ASSERT_EQ(MSH_Loader::LoadFromFile(file.u16string(), mesh).m_Value, 0) << name;
        ASSERT_TRUE(mesh.m_Fragments) << name;
        int32_t triangles = 0;
        std::string oneSided;
        for (const auto& fragment : *mesh.m_Fragments)
        {
            const MSH_Geometry& geometry = fragment->m_Geometry;
            const bool doubleSided = (fragment->m_Material.m_Properties.Base.m_Value.BaseFlags.m_Value >>
                                      uint32_t(DRE_MaterialBase::MATERIAL_FLAG::DoubleSided)) & 1u;
            const auto corner = [&](const MSH_Triangle& t, int32_t c) -> const MAT_Vector3&
            { return geometry.m_Vertices[size_t(t.m_Indices[c])].m_Position; };
            for (const MSH_Triangle& t : geometry.m_Triangles)
            {
                ++triangles;
                if (doubleSided) continue;
                const MAT_Vector3 reversed[3] = {corner(t, 0), corner(t, 2), corner(t, 1)};
                const bool twin = std::any_of(geometry.m_Triangles.begin(), geometry.m_Triangles.end(),
                                              [&](const MSH_Triangle& u)
                                              {
                                                  for (int32_t k = 0; k < 3; ++k)
                                                      if (same(corner(u, 0), reversed[k]) &&
                                                          same(corner(u, 1), reversed[(k + 1) % 3]) &&
                                                          same(corner(u, 2), reversed[(k + 2) % 3]))
                                                          return true;
                                                  return false;
                                              });
                if (!twin)
                    oneSided += " (" + std::to_string(t.m_Indices[0]) + "," + std::to_string(t.m_Indices[1]) +
                                "," + std::to_string(t.m_Indices[2]) + ")";
            }
        }
        EXPECT_GT(triangles, 0) << name;
        EXPECT_EQ(oneSided, "") << name << ": one-sided triangles";
    }
}

// The door's voxels, written as text, reach its depot as the cells the client reads; a bad text is
// an error that names the file.
TEST(WorldAssets, AnItemsVoxelTextBecomesTheCellsOfItsDepot)
{
    WorldAssetFiles files;
    std::string error;
    ASSERT_TRUE(
        World_BuildAssets(WorldRun::SourcePath("content/world/assets"), kWorldSkinColour, files, error))
        << error;
    WorldRun scratch;
    const std::map<std::string, std::string> door =
        DepotFiles(files["/visual/dds/worlddoor.pakc"], scratch.Folder());
    ASSERT_TRUE(door.count("worlddoor\\worlddoor.vox"));
    EXPECT_FALSE(door.count("worlddoor\\voxels.txt"));
    const std::string vox = scratch.Path("door.vox");
    std::ofstream(vox, std::ios::binary) << door.at("worlddoor\\worlddoor.vox");
    VOX_Grid grid;
    ASSERT_EQ(grid.Grid_Load(std::u16string(vox.begin(), vox.end())), 1);
    EXPECT_EQ(grid.Grid_GetDimensions()[0], 4);
    EXPECT_EQ(grid.Grid_GetDimensions()[1], 4);
    EXPECT_EQ(grid.Grid_GetDimensions()[2], 1);
    EXPECT_NEAR(grid.Grid_GetMinimum().x, -0.2f, 1e-6f);
    for (int32_t i = 0; i < 16; ++i) EXPECT_TRUE(grid.Grid_GetBit(i)) << i;

    for (const char* bad : {"4 4\n", "0 4 1\n0 0 0\n1 1 1\n00 00 00 00\n", "4 4 1\n0 0 0\n1 1 1\nff ff\n",
                            "4 4 1\n0 0 0\n1 1 1\nff fg 00 00\n", "4 4 1\n0 0\n"})
    {
        SCOPED_TRACE(bad);
        WorldRun broken;
        const std::filesystem::path item = std::filesystem::path(broken.Folder()) / "assets/visual/broken";
        std::filesystem::create_directories(item);
        std::ofstream(item / "voxels.txt") << bad;
        EXPECT_FALSE(World_BuildAssets(broken.Folder() + "/assets", kWorldSkinColour, files, error));
        EXPECT_NE(error.find("voxels.txt"), std::string::npos) << error;
    }
}

TEST(WorldAssets, ABadSkeletonLineIsAnErrorThatNamesTheFile)
{
    WorldRun scratch;
    const std::filesystem::path avatar = std::filesystem::path(scratch.Folder()) / "assets/avatar/broken";
    std::filesystem::create_directories(avatar);
    std::ofstream(avatar / "skeleton.txt") << "root 0 0 0\nspine up\n";
    WorldAssetFiles files;
    std::string error;
    EXPECT_FALSE(World_BuildAssets(scratch.Folder() + "/assets", kWorldSkinColour, files, error));
    EXPECT_NE(error.find("skeleton.txt"), std::string::npos) << error;
    EXPECT_NE(error.find("spine up"), std::string::npos) << error;
}

// The world's people: both default figures stand on one skeleton whose limbs hang from the trunk,
// and in the walk the legs and arms swing against each other while the idle moves the arms.
TEST(WorldAssets, TheGeneratedPeopleShareASkeletonAndMoveTheirLimbs)
{
    WorldAssetFiles files;
    std::string error;
    ASSERT_TRUE(World_BuildAssets(WorldRun::SourcePath("content/world/assets"), kWorldSkinColour, files, error))
        << error;
    WorldRun scratch;
    KIN_Tree_DataStatic skeleton;
    for (const char* figure : {"worldling", "am0001-00-male-00"})
    {
        SCOPED_TRACE(figure);
        const std::string depot = std::string("/avatar/dds/") + figure + ".pakc";
        ASSERT_TRUE(files.count(depot));
        const std::string name(figure);
        std::map<std::string, std::string> inside =
            DepotFiles(files[depot], scratch.Folder(), nullptr,
                       {name + "\\m.brb", name + "\\" + name + ".msh", name + "\\m.vis"});
        // The figure stands and walks in the world's animations, which the host serves.
        for (const char* animation : {"default = \"worldling-idle\"", "walk = \"worldling-walk\""})
            EXPECT_NE(inside[name + "\\m.vis"].find(animation), std::string::npos) << animation;
        const std::string& bones = inside[name + "\\m.brb"];
        ASSERT_TRUE(skeleton.ReadFromBytes(reinterpret_cast<const uint8_t*>(bones.data()), bones.size()));
        // Each limb's chain up to the trunk, as the bones' parents give it.
        const auto parent = [&](const char16_t* bone) -> std::u16string
        {
            const int32_t i = skeleton.DataStatic_FindBone(bone, 0);
            if (i < 0 || skeleton.m_Bones[size_t(i)].m_ParentIndex < 0) return u"";
            return skeleton.m_Bones[size_t(skeleton.m_Bones[size_t(i)].m_ParentIndex)].m_Name;
        };
        const std::pair<const char16_t*, const char16_t*> chains[] = {
            {u"hand_l", u"forearm_l"}, {u"forearm_l", u"upperarm_l"}, {u"upperarm_l", u"spine"},
            {u"hand_r", u"forearm_r"}, {u"upperarm_r", u"spine"},     {u"foot_l", u"shin_l"},
            {u"shin_l", u"thigh_l"},   {u"thigh_l", u"pelvis"},      {u"thigh_r", u"pelvis"},
            {u"head", u"neck"},        {u"neck", u"spine"},          {u"spine", u"pelvis"}};
        for (const auto& [bone, above] : chains)
            EXPECT_TRUE(parent(bone) == above) << std::string(bone, bone + std::char_traits<char16_t>::length(bone));
        // The mesh is skinned to those bones and dressed: skin, shirt, trousers and shoes.
        const std::string& text = inside[name + "\\" + name + ".msh"];
        for (const char* part : {"\"skin-tone.png\"", "\"shirt\"", "\"trousers\"", "\"shoes\"", "\"hand_l\"",
                                 "\"foot_r\""})
            EXPECT_NE(text.find(part), std::string::npos) << part;
        // Its clothes are in the flat colours that the screen tests know the figures by.
        int tones = 0;
        for (size_t at = text.find("\"tone-"); at != std::string::npos; at = text.find("\"tone-", at + 1), ++tones)
        {
            const unsigned rgb = unsigned(std::stoul(text.substr(at + 6, 6), nullptr, 16));
            const std::array<uint8_t, 3> colour{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
            EXPECT_NE(std::find(kWorldClothesColours.begin(), kWorldClothesColours.end(), colour),
                      kWorldClothesColours.end())
                << text.substr(at + 1, 15);
        }
        EXPECT_EQ(tones, 3);
    }

    ASSERT_TRUE(files.count("/animation/worldling-idle.rar") && files.count("/animation/worldling-walk.rar"));
    // The animations, read as the client reads them and bound to that skeleton.
    const auto turn = [&](const char* animation, const char16_t* bone, float phase)
    {
        const std::string path = scratch.Path(std::string(animation) + ".boa");
        const std::string name = std::string(animation) + "\\" + animation + ".boa";
        std::ofstream(path, std::ios::binary)
            << DepotFiles(files["/animation/" + std::string(animation) + ".pakc"], scratch.Folder(), nullptr, {name})[name];
        KIN_Tree_DataByIndex track;
        KIN_Node node(skeleton.DataStatic_FindBone(bone, 0));
        if (!track.Animation_LoadFromDES(std::u16string(path.begin(), path.end())) ||
            !track.Animation_BindSkeleton(&skeleton) || !track.Animation_GetBonePose(phase, node))
            return MAT_Quaternion{0.0f, 0.0f, 0.0f, 0.0f};
        return node.Pose_GetRotation();
    };
    // How far apart two rotations are, in radians.
    const auto apart = [](const MAT_Quaternion& a, const MAT_Quaternion& b)
    { return 2.0f * std::acos(std::min(1.0f, std::fabs(a.Quaternion_Dot(b)))); };
    const MAT_Quaternion leftBack = turn("worldling-walk", u"thigh_l", 0.25f),
                         leftFront = turn("worldling-walk", u"thigh_l", 0.75f),
                         rightBack = turn("worldling-walk", u"thigh_r", 0.75f);
    EXPECT_GT(apart(leftBack, leftFront), 0.5f) << "the legs swing in the walk";
    EXPECT_LT(apart(leftBack, rightBack), 0.05f) << "the legs swing against each other";
    EXPECT_GT(apart(turn("worldling-walk", u"upperarm_l", 0.25f), turn("worldling-walk", u"upperarm_l", 0.75f)),
              0.5f)
        << "the arms swing in the walk";
    EXPECT_GT(apart(turn("worldling-idle", u"upperarm_l", 0.25f), turn("worldling-idle", u"upperarm_l", 0.75f)),
              0.05f)
        << "the arms move in the idle";
}

// A bad line of the description of the world's people is an error that names the file and the line;
// nothing is built from it.
TEST(WorldAssets, ABadModelDescriptionIsAnErrorThatNamesItsLine)
{
    const std::pair<std::string, const char*> rows[] = {
        {"figure worldling shirt=300,0,0\n", "line 1"},
        {"figure worldling height\n", "line 1"},
        {"\nfigure worldling arms=-1\n", "line 2"},
        {"figure ../up\n", "line 1"},
        {"dragon worldling\n", "line 1"},
        {"figure worldling wings=2\n", "unknown setting"},
        {"figure worldling\n", "\"head\""},
        // Two items under one folder name: two figures, or two of the room's pieces.
        {"figure worldling\nfigure worldling shirt=1,2,3\n", "line 2: \"worldling\" is already made by line 1"},
        {"wall side\n\ntable side\n", "line 3: \"side\" is already made by line 1"},
    };
    for (const auto& [text, named] : rows)
    {
        SCOPED_TRACE(text);
        WorldRun scratch;
        std::filesystem::create_directories(scratch.Path("assets"));
        std::ofstream(scratch.Path("assets/models.txt")) << text;
        WorldAssetFiles files;
        std::string error;
        EXPECT_FALSE(World_BuildAssets(scratch.Folder() + "/assets", kWorldSkinColour, files, error));
        EXPECT_NE(error.find("models.txt"), std::string::npos) << error;
        EXPECT_NE(error.find(named), std::string::npos) << error;
        EXPECT_FALSE(files.count("/avatar/dds/worldling.pakc"));
    }
}

// A mesh names a flat picture by its colour, "tone-" and six hex digits: a name that begins so with
// fewer or more digits, or others, is an error that names the mesh and the name.
TEST(WorldAssets, AToneNameWithoutSixHexDigitsIsAnErrorThatNamesIt)
{
    for (const char* bad : {"tone-12345.png", "tone-1234567.png", "tone-12345g.png", "tone-abcdef.pn"})
    {
        SCOPED_TRACE(bad);
        WorldRun scratch;
        const std::filesystem::path item = std::filesystem::path(scratch.Folder()) / "assets/visual/swatch";
        std::filesystem::create_directories(item);
        std::ofstream(item / "m.msh") << "Texture = \"tone-00ff00.png\"\nTexture = \"" << bad << "\"\n";
        WorldAssetFiles files;
        std::string error;
        EXPECT_FALSE(World_BuildAssets(scratch.Folder() + "/assets", kWorldSkinColour, files, error));
        EXPECT_NE(error.find("m.msh"), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("\"") + bad + "\""), std::string::npos) << error;
        EXPECT_FALSE(files.count("/visual/swatch.pakc"));
    }
}

TEST(WorldUpdate, TheVersionFileIsSignedWithTheTestKeyAndNamesTheBundleByItsDigest)
{
    WorldRun scratch;
    const std::filesystem::path folder = std::filesystem::path(scratch.Folder()) / "bundle";
    std::filesystem::create_directories(folder / "gui");
    std::ofstream(folder / "tarvo") << "#!/bin/sh\n";
    std::filesystem::permissions(folder / "tarvo", std::filesystem::perms(0755));
    std::ofstream(folder / "gui" / "a.usi") << "layout";
    std::string bundle, error;
    ASSERT_TRUE(World_PackBundle(folder.string(), bundle, error)) << error;
    const std::string archive = (std::filesystem::path(scratch.Folder()) / "bundle.tar.gz").string();
    std::ofstream(archive, std::ios::binary) << bundle;
    std::filesystem::create_directories(std::filesystem::path(scratch.Folder()) / "out");
    std::vector<std::u16string> names;
    EXPECT_EQ(port::kernel::ExtractBundle(port::kernel::ProgramPath(archive),
                                          port::kernel::ProgramPath(scratch.Folder() + "/out"), {}, &names),
              port::kernel::kArchiveSuccess);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"gui\\a.usi", u"tarvo"}));

    WorldUpdate update;
    update.paths = {{"path_texture", "http://t/"}};
    const std::string file = World_VersionFile(update, "0.2.0.0", bundle);
    const auto digest =
        port::kernel::Sha256(std::span(reinterpret_cast<const uint8_t*>(bundle.data()), bundle.size()));
    EXPECT_NE(file.find("sha256_full1 = \"" + update_test::ToHex(digest.data(), digest.size()) + "\""),
              std::string::npos);
    EXPECT_NE(file.find("url_update1 = \"updates/bundle.tar.gz\""), std::string::npos);
    EXPECT_NE(file.find("min_version_64 = \"0.2.0.0\""), std::string::npos);
    EXPECT_NE(file.find("path_texture = \"http://t/\""), std::string::npos);
    // Without a bundle or paths the file holds the versions alone.
    EXPECT_EQ(World_VersionFile({}, "0.1.0.0", ""),
              "[version]\n{\ntarvo_version = \"0.1.0.0\"\nmin_version = "
              "\"0.1.0.0\"\ntarvo_version_64 = \"0.1.0.0\"\nmin_version_64 = "
              "\"0.1.0.0\"\n}\n");
    const auto key = update_test::FromHex(update_test::kPublicKeyHex);
    const std::span message(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    for (bool bad : {false, true})
    {
        std::string signature = World_SignatureFile(file, bad);
        ASSERT_EQ(signature.size(), 129u);
        EXPECT_EQ(port::kernel::VerifyEd25519(key, message, update_test::FromHex(signature.substr(0, 128))),
                  !bad);
    }
}
