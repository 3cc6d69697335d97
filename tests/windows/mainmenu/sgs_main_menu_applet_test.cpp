// The main menu's commands by name: the names the layouts and the menu use map to one command
// each and back; any other spelling is no command.
#include "windows/mainmenu/sgs_main_menu_applet.h"

#include "support/narrow.h"

#include <gtest/gtest.h>

#include <set>

// A row is checked both ways: the name must give the command, and the command must give back that
// exact spelling.
TEST(MenuCommand, EachNameMapsToItsCommandAndBack)
{
    const struct
    {
        const char16_t* name;
        SGS_MenuCommand command;
    } cases[] = {
        {u"ChatInfo", SGS_MenuCommand::CHAT_INFO},
        {u"ChatScrollUp", SGS_MenuCommand::CHAT_SCROLL_UP},
        {u"ChatScrollDown", SGS_MenuCommand::CHAT_SCROLL_DOWN},
        {u"ChatScrollEnd", SGS_MenuCommand::CHAT_SCROLL_END},
        {u"SaveChatLog", SGS_MenuCommand::SAVE_CHAT_LOG},
        {u"SendPM", SGS_MenuCommand::SEND_PM},
        {u"ChatMessage", SGS_MenuCommand::CHAT_MESSAGE},
        {u"QuitChat", SGS_MenuCommand::QUIT_CHAT},
        {u"RoomScrollUp", SGS_MenuCommand::ROOM_SCROLL_UP},
        {u"RoomScrollDown", SGS_MenuCommand::ROOM_SCROLL_DOWN},
        {u"RoomScrollEnd", SGS_MenuCommand::ROOM_SCROLL_END},
        {u"SaveRoomChatLog", SGS_MenuCommand::SAVE_ROOM_CHAT_LOG},
        {u"PickOwnItems", SGS_MenuCommand::PICK_OWN_ITEMS},
        {u"RemoveForeignItems", SGS_MenuCommand::REMOVE_FOREIGN_ITEMS},
        {u"BeginRoomEdit", SGS_MenuCommand::BEGIN_ROOM_EDIT},
        {u"EndRoomEdit", SGS_MenuCommand::END_ROOM_EDIT},
        {u"EditPick", SGS_MenuCommand::EDIT_PICK},
        {u"EditLink", SGS_MenuCommand::EDIT_LINK},
        {u"TalkMessage", SGS_MenuCommand::TALK_MESSAGE},
        {u"ShoutMessage", SGS_MenuCommand::SHOUT_MESSAGE},
        {u"StartDiscussion", SGS_MenuCommand::START_DISCUSSION},
        {u"ShowAllItems", SGS_MenuCommand::SHOW_ALL_ITEMS},
        {u"ShowOwnItems", SGS_MenuCommand::SHOW_OWN_ITEMS},
        {u"ShowForeignItems", SGS_MenuCommand::SHOW_FOREIGN_ITEMS},
        {u"ShowDecoItems", SGS_MenuCommand::SHOW_DECO_ITEMS},
        {u"UserNameAutoComplete", SGS_MenuCommand::USER_NAME_AUTO_COMPLETE},
        {u"SendSmiley", SGS_MenuCommand::SEND_SMILEY},
        {u"SendPairAnim", SGS_MenuCommand::SEND_PAIR_ANIM},
        {u"SendCamera", SGS_MenuCommand::SEND_CAMERA},
        {u"SendFile", SGS_MenuCommand::SEND_FILE},
        {u"TypingNotification", SGS_MenuCommand::TYPING_NOTIFICATION},
    };
    // The insert's second value is false for a command already in the set, so two rows giving the
    // same command fail here.
    std::set<SGS_MenuCommand> seen;
    for (const auto& c : cases)
    {
        // The EXPECT checks let the loop run on after a failure; the trace puts the row's name
        // into the message, which the numbers of the enumeration would not show.
        SCOPED_TRACE(Narrow(c.name));
        EXPECT_EQ(SGS_MenuCommand_FromName(MOS_StringTemp(c.name)), c.command);
        EXPECT_EQ(Narrow(SGS_MenuCommand_GetName(c.command)), Narrow(c.name));
        EXPECT_TRUE(seen.insert(c.command).second) << "one name per command";
    }
    // NONE stands outside the round trip: it has no name, so a lookup that found nothing prints as
    // an empty text.
    EXPECT_EQ(Narrow(SGS_MenuCommand_GetName(SGS_MenuCommand::NONE)), "");
}

TEST(MenuCommand, AnyOtherSpellingIsNoCommand)
{
    // The spellings miss in different ways: empty, other case, a trailing space, the beginning of
    // a real name, words in an unknown combination. "NONE" gives NONE because no command is found
    // under it, not because it is a name: the test above shows that NONE's own name is empty.
    for (const char16_t* name : {u"", u"talkmessage", u"TalkMessage ", u"Talk", u"RoomShout", u"NONE"})
    {
        SCOPED_TRACE(Narrow(name));
        EXPECT_EQ(SGS_MenuCommand_FromName(MOS_StringTemp(name)), SGS_MenuCommand::NONE);
    }
}
