// Commands the main menu and the web application hand the private-chat applet, on a chat partner
// whose name comes from another user: the input is two UTF-8 texts split at the first NUL byte (the
// partner's name, then command and argument pairs, one pair a line, split at a tab). Each argument
// also goes through the smiley lookup and the chat sending. The commands run twice in the world of
// fuzz_chat_session.h: before the applet's session starts, then with the session running and the
// partner present (the pair animations' numbers are read then).
#include "base/mos_unicode.h"
#include "fuzz_chat_session.h"
#include "presence/sgd_user.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

Text Slice(const Text& text, int32_t from, int32_t to)
{
    return Text(MOS_StringTemp(text.StringMemory_GetText() + from, to - from));
}

void RunCommands(SGX_PresenceChat* chat, const Text& lines)
{
    const int32_t length = lines.StringMemory_GetLength();
    for (int32_t start = 0, i = 0; i <= length; ++i)
    {
        if (i != length && lines[i] != u'\n') continue;
        int32_t tab = start;
        while (tab < i && lines[tab] != u'\t') ++tab;
        const Text command = Slice(lines, start, tab);
        const Text argument = tab < i ? Slice(lines, tab + 1, i) : Text();
        chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand_FromName(MOS_StringTemp(command)), argument);
        chat->PresenceChat_GetSmileyCode(argument);
        chat->PresenceChat_SendChatMessage(argument);
        start = i + 1;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzChatSessionWorld* world = new FuzzChatSessionWorld();
    static SGI_InterfaceController* ui = []
    {
        auto* made = new SGI_InterfaceController();
        TST_GetUiHost().interfaceController = [made] { return made; };
        return made;
    }();
    (void)ui;
    std::vector<Text> texts(2);
    size_t part = 0, begin = 0;
    for (size_t i = 0; i <= size && part < texts.size(); ++i)
        if (i == size || data[i] == 0)
        {
            MOS_StringT_SetFromUTF8(texts[part++], reinterpret_cast<const char*>(data + begin),
                                    int32_t(i - begin));
            begin = i + 1;
        }

    FuzzPresenceChat* chat = world->Start(texts[0]);
    RunCommands(chat, texts[1]);
    world->Step();
    if (world->StartSession()) RunCommands(chat, texts[1]);
    world->presence.presence->SendMessages();
    world->End();
    return 0;
}
