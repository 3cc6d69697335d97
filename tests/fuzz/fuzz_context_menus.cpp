// The chosen entries of the context menus (the generic menu has a target of its own): the action
// texts, with the numbers some of them carry (pokes and pair animations by template id), on the
// subject each menu acts on. The first byte picks the menu (avatar, chat balloon, buddy, room user,
// room item); the rest is three UTF-8 texts split at NUL bytes: the actions (one a line), the
// subject's user name
// and the subject's data (a chat line's data for the balloon, the room id and item id for the
// others). The menus live in a scene with an interface controller that takes their events.
#include "base/mos_unicode.h"
#include "chat/sgc_chat_message.h"
#include "fuzz_scene_world.h"
#include "presence/sgd_object.h"
#include "presence/sgd_user.h"
#include "ui/observers/sgi_interface_controller.h"
#include "windows/sgs_avatar_menu.h"
#include "windows/sgs_balloon_menu.h"
#include "windows/sgs_buddy_menu.h"
#include "windows/sgs_chat_scene_buddy_menu.h"
#include "windows/sgs_chat_scene_item_menu.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

int32_t Number(const Text& text)
{
    int64_t value = 0;
    for (int32_t i = 0; i < text.StringMemory_GetLength() && i < 9; ++i)
        if (text[i] >= u'0' && text[i] <= u'9') value = value * 10 + (text[i] - u'0');
    return int32_t(value);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzSceneWorld* world = new FuzzSceneWorld();
    static SGI_InterfaceController* ui = new SGI_InterfaceController();
    (void)ui;
    if (size == 0) return 0;
    std::vector<Text> texts(3);
    size_t part = 0, begin = 1;
    for (size_t i = 1; i <= size && part < texts.size(); ++i)
        if (i == size || data[i] == 0)
        {
            MOS_StringT_SetFromUTF8(texts[part++], reinterpret_cast<const char*>(data + begin),
                                    int32_t(i - begin));
            begin = i + 1;
        }
    const Text& action = texts[0];

    static const char16_t* const kClasses[] = {u"SGS_AvatarMenu", u"SGS_BalloonMenu", u"SGS_BuddyMenu",
                                               u"SGS_ChatSceneBuddyMenu", u"SGS_ChatSceneItemMenu"};
    const int kind = data[0] % 5;
    SGS_Scene* scene = world->scene;
    SGS_Member* member = scene->Scene_CreateMember(kClasses[kind], u"menu", scene->Scene_GetMemberNode());
    if (!member) std::abort();
    auto* menu = static_cast<SGS_ContextMenu*>(member);

    DAB_Node* subject = nullptr;
    SGC_ChatMessage message;
    if (kind == 1)
    {
        Text display;
        const SGC_ChatMessage::MESSAGE_TYPE type =
            SGC_ChatMessage::ChatMessage_ReadData(display, texts[2], 1, 0);
        message.ChatMessage_Init(9, {12, texts[1], texts[1]}, 0, 55, type, display, 1700000000, 0, 0, 0);
        message.ChatMessage_ExtractMessageData();
        static_cast<SGS_BalloonMenu*>(menu)->m_Message.Reference_Assign(&message);
    }
    else if (kind == 2 || kind == 3)
    {
        auto* user = static_cast<SGD_User*>(world->factory.Node_Create(u"sgd_user", u"12", 0));
        if (!user) std::abort();
        user->m_UserId = 12;
        user->m_Name = texts[1];
        user->m_RoomId = Number(texts[2]);
        static_cast<SGS_BuddyMenu_Base*>(menu)->m_UserData.Reference_Assign(user);
        subject = user;
    }
    else if (kind == 4)
    {
        auto* object = static_cast<SGD_Object*>(world->factory.Node_Create(u"sgd_object", u"40", 0));
        if (!object) std::abort();
        auto* items = static_cast<SGS_ChatSceneItemMenu*>(menu);
        items->m_ObjectId = Number(texts[2]);
        items->m_Object.Reference_Assign(object);
        subject = object;
    }

    // One action a line, while the menu lives.
    RTTI_Reference<SGS_Member> alive(member);
    for (int32_t start = 0, i = 0; i <= action.StringMemory_GetLength() && alive.Get(); ++i)
        if (i == action.StringMemory_GetLength() || action[i] == u'\n')
        {
            menu->ContextMenu_HandleMenuItem(
                Text(MOS_StringTemp(action.StringMemory_GetText() + start, i - start)));
            start = i + 1;
        }
    for (int i = 0; i < 4 && alive.Get(); ++i) world->Step();
    if (kind == 1) static_cast<SGS_BalloonMenu*>(menu)->m_Message.Reference_Assign(nullptr);
    world->factory.Factory_GarbageCollect();
    if (SGS_Member* left = alive.Get())
    {
        DAB_Node* node = left;
        world->factory.Factory_DeleteNode(&node, 0, 1);
    }
    if (subject) world->factory.Factory_DeleteNode(&subject, 0, 1);
    return 0;
}
