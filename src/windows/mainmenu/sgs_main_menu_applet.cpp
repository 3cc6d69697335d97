#include "windows/mainmenu/sgs_main_menu_applet.h"

#include <iterator>

namespace
{
struct MenuCommandName
{
    SGS_MenuCommand command;
    const char16_t* name;
};

const MenuCommandName kMenuCommandNames[] = {
    {SGS_MenuCommand::CHAT_INFO, u"ChatInfo"},
    {SGS_MenuCommand::CHAT_SCROLL_UP, u"ChatScrollUp"},
    {SGS_MenuCommand::CHAT_SCROLL_DOWN, u"ChatScrollDown"},
    {SGS_MenuCommand::CHAT_SCROLL_END, u"ChatScrollEnd"},
    {SGS_MenuCommand::SAVE_CHAT_LOG, u"SaveChatLog"},
    {SGS_MenuCommand::SEND_PM, u"SendPM"},
    {SGS_MenuCommand::CHAT_MESSAGE, u"ChatMessage"},
    {SGS_MenuCommand::QUIT_CHAT, u"QuitChat"},
    {SGS_MenuCommand::ROOM_SCROLL_UP, u"RoomScrollUp"},
    {SGS_MenuCommand::ROOM_SCROLL_DOWN, u"RoomScrollDown"},
    {SGS_MenuCommand::ROOM_SCROLL_END, u"RoomScrollEnd"},
    {SGS_MenuCommand::SAVE_ROOM_CHAT_LOG, u"SaveRoomChatLog"},
    {SGS_MenuCommand::PICK_OWN_ITEMS, u"PickOwnItems"},
    {SGS_MenuCommand::REMOVE_FOREIGN_ITEMS, u"RemoveForeignItems"},
    {SGS_MenuCommand::BEGIN_ROOM_EDIT, u"BeginRoomEdit"},
    {SGS_MenuCommand::END_ROOM_EDIT, u"EndRoomEdit"},
    {SGS_MenuCommand::EDIT_PICK, u"EditPick"},
    {SGS_MenuCommand::EDIT_LINK, u"EditLink"},
    {SGS_MenuCommand::TALK_MESSAGE, u"TalkMessage"},
    {SGS_MenuCommand::SHOUT_MESSAGE, u"ShoutMessage"},
    {SGS_MenuCommand::START_DISCUSSION, u"StartDiscussion"},
    {SGS_MenuCommand::SHOW_ALL_ITEMS, u"ShowAllItems"},
    {SGS_MenuCommand::SHOW_OWN_ITEMS, u"ShowOwnItems"},
    {SGS_MenuCommand::SHOW_FOREIGN_ITEMS, u"ShowForeignItems"},
    {SGS_MenuCommand::SHOW_DECO_ITEMS, u"ShowDecoItems"},
    {SGS_MenuCommand::USER_NAME_AUTO_COMPLETE, u"UserNameAutoComplete"},
    {SGS_MenuCommand::SEND_SMILEY, u"SendSmiley"},
    {SGS_MenuCommand::SEND_PAIR_ANIM, u"SendPairAnim"},
    {SGS_MenuCommand::SEND_CAMERA, u"SendCamera"},
    {SGS_MenuCommand::SEND_FILE, u"SendFile"},
    {SGS_MenuCommand::TYPING_NOTIFICATION, u"TypingNotification"},
};
static_assert(std::size(kMenuCommandNames) == size_t(SGS_MenuCommand::TYPING_NOTIFICATION),
              "every command but NONE has one name");
} // namespace

SGS_MenuCommand SGS_MenuCommand_FromName(const MOS_StringTemp& name)
{
    for (const MenuCommandName& entry : kMenuCommandNames)
        if (name.StringTemp_IsEqual(MOS_StringTemp(entry.name))) return entry.command;
    return SGS_MenuCommand::NONE;
}

const char16_t* SGS_MenuCommand_GetName(SGS_MenuCommand command)
{
    for (const MenuCommandName& entry : kMenuCommandNames)
        if (entry.command == command) return entry.name;
    return u"";
}
