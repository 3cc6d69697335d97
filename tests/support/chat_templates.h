// The database text of the chat layer: the chat controller "chat.chatcontroller" with its lists,
// tags and file formats, and the chat and message templates, as the program's database gives them.
// For the programs that build a small data base of their own (fuzz targets).
#pragma once

#include "support/room_templates.h"

#include <string>

inline std::string ChatTemplatesText()
{
    const auto node = [](const char* type, const char* name, const std::string& inside = "")
    { return RoomTemplatesNode(type, name, inside); };
    const auto format = [&](const char* name, const char* rows, const char* size)
    {
        return node("dab_string", name,
                    std::string(rows) + RoomTemplatesNumbered({node("dab_s32", "maxsize", size)}));
    };
    const std::string formats = RoomTemplatesNumbered(
        {format("00-bitmap", "d0 = \".jpg\"\nd1 = \".png\"\nd2 = \".gif\"\n", "d0 = \"8388608\"\n"),
         format("01-sound", "d0 = \".wav\"\nd1 = \".ogg\"\n", "d0 = \"10485760\"\n"),
         format("02-text", "d0 = \".txt\"\n", "d0 = \"1048576\"\n"),
         format("03-misc", "d0 = \".pdf\"\nd1 = \".zip\"\n", "d0 = \"10485760\"\n")});
    const std::string controller = RoomTemplatesNumbered(
        {node("dab_node", "active"), node("dab_node", "history"),
         node("dab_string", "shouttag", "d0 = \"(shouts)\"\n"),
         node("dab_string", "whispertag", "d0 = \"(whispers)\"\n"), node("dab_node", "fileformat", formats)});
    const std::string chat = RoomTemplatesNumbered(
        {node("dab_u64", "participants"), node("dab_node", "messages"), node("dab_node", "local_messages")});
    const std::string templates =
        RoomTemplatesNumbered({node("sgc_chat", "chat", chat), node("sgc_chatmessage", "chatmessage")});
    return RoomTemplatesNumbered(
        {node("dab_node", "chat",
              RoomTemplatesNumbered({node("sgc_chatcontroller", "chatcontroller", controller),
                                     node("dab_node", "template", templates)}))});
}
