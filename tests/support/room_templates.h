// The database text of the room session's templates: "data.template.chatscenecontroller" with its
// lists and values at their reset values, the user, item, visual and poke templates, and
// "presence.template.notification". For the programs that build a small data base of their own
// (fuzz targets, benchmarks) instead of loading the program's content.
#pragma once

#include <string>
#include <vector>

inline std::string RoomTemplatesNode(const char* type, const char* name, const std::string& inside = "")
{
    return std::string("{\nt = \"") + type + "\"\nn = \"" + name + "\"\n" + inside + "}\n";
}

inline std::string RoomTemplatesNumbered(const std::vector<std::string>& nodes)
{
    std::string out;
    for (size_t i = 0; i < nodes.size(); ++i) out += "[n" + std::to_string(i) + "]\n" + nodes[i];
    return out;
}

inline std::string RoomTemplatesText()
{
    std::vector<std::string> children;
    for (const char* list : {"users", "items", "avatarvisuals", "notifications", "pokes"})
        children.push_back(RoomTemplatesNode("dab_node", list));
    for (const char* value : {"userid", "sceneid", "ownerid", "dresscode", "permissions", "putmax", "decoitemcount"})
        children.push_back(RoomTemplatesNode("dab_s32", value, "d0 = \"-1\"\n"));
    children.push_back(RoomTemplatesNode("dab_s32", "dimension", "d0 = \"-1\"\nd1 = \"-1\"\n"));
    children.push_back(RoomTemplatesNode("dab_s32", "itemcount", "d0 = \"0\"\nd1 = \"0\"\n"));
    children.push_back(RoomTemplatesNode("dab_string", "scenename", "d0 = \"default\"\n"));
    const std::string templates = RoomTemplatesNumbered(
        {RoomTemplatesNode("sgd_user", "user"), RoomTemplatesNode("sgd_object", "object"),
         RoomTemplatesNode("sgd_visual", "visual"), RoomTemplatesNode("sgd_poke", "poke"),
         RoomTemplatesNode("sgd_chatscenecontroller", "chatscenecontroller", RoomTemplatesNumbered(children))});
    const std::string notification = RoomTemplatesNumbered({RoomTemplatesNode("sgp_notification", "notification")});
    return RoomTemplatesNumbered(
        {RoomTemplatesNode("dab_node", "data", RoomTemplatesNumbered({RoomTemplatesNode("dab_node", "template", templates)})),
         RoomTemplatesNode("dab_node", "presence",
                           RoomTemplatesNumbered({RoomTemplatesNode("dab_node", "template", notification)}))});
}
