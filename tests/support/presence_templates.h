// The database text of the presence client's data tree: the definition "presence.presencecontroller"
// with its list nodes and the templates its set-up and handlers make nodes from, as the program's
// database gives them. For the programs that build a small data base of their own (fuzz targets,
// benchmarks) instead of loading the program's content.
#pragma once

#include "support/room_templates.h"

#include <string>
#include <vector>

inline std::string PresenceTemplatesText()
{
    const auto node = [](const char* type, const char* name, const std::string& inside = "")
    { return RoomTemplatesNode(type, name, inside); };
    const auto list =
        [&](const char* type, const char* name, const char* child, const char* childType = "dab_node")
    { return node(type, name, RoomTemplatesNumbered({node(childType, child)})); };
    const std::string data = RoomTemplatesNumbered(
        {node("sgd_user", "user"), node("sgd_object", "object"), node("sgd_visual", "visual"),
         list("sgd_shop", "shop", "templatelist"), node("sgd_objecttemplate", "objecttemplate"),
         node("sgd_avatar", "avatar"), node("sgd_poke", "poke"), node("sgd_userinfo", "userinfo")});
    const std::string presence = RoomTemplatesNumbered(
        {node("sgp_animation", "animation"), node("sgp_invitation", "invitation"), node("sgp_room", "room"),
         node("sgp_roomlist", "roomlist"), node("sgp_notification", "notification"),
         node("sgp_randomchat", "randomchat"), list("sgp_roster", "roster", "buddylist", "sgp_buddylist"),
         list("sgp_inventory", "inventory", "itemlist"),
         list("sgp_animationlist", "animationlist", "animlist")});
    std::vector<std::string> children;
    for (const char* name : {"avatarlist", "avatarvisuals", "userinfos", "userinfos2", "notifications",
                             "pokes", "invitations", "randomchats", "objecttemplates"})
        children.push_back(node("dab_node", name));
    for (const char* name : {"address", "port"}) children.push_back(node("dab_string", name, "d0 = \"\"\n"));
    return RoomTemplatesNumbered(
        {node("dab_node", "data", RoomTemplatesNumbered({node("dab_node", "template", data)})),
         node("dab_node", "presence",
              RoomTemplatesNumbered(
                  {node("dab_node", "template", presence),
                   node("sgp_presencecontroller", "presencecontroller", RoomTemplatesNumbered(children))}))});
}
