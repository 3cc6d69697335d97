// Translations the web requester hands back for chat lines: each answer names a chat session, a
// message id and the translated text, and every chat applet hears it. The world is the one of
// fuzz_chat_session.h with the private chat's session running, and beside it a room applet set up
// for room 55 in a scene of its own, made anew for each input (without a room session); each chat
// holds the lines 1 to 3.
// The input is UTF-8 lines, one answer a line: the chat (up to the first tab; "p" names the private
// chat's session, "r" the room's), the message id (decimal, up to the second tab), and the text
// (the rest). After each answer both scenes step once.
#include "applets/room/sgx_chat_scene.h"
#include "base/mos_unicode.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgc_chat_message.h"
#include "fuzz_chat_session.h"
#include "protocol/anw_message_params.h"
#include "support/chat_roles_stand_ins.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

class FuzzRoomChatApplet : public SGX_ChatScene
{
    RTTI_DECLARE_CLASS_INLINE(FuzzRoomChatApplet, "FuzzRoomChatApplet", SGX_ChatScene)

public:
    void FuzzSetScene(SGS_Scene* scene) { m_Scene.Reference_Assign(scene); }
};

struct FuzzTranslationWorld : FuzzChatSessionWorld
{
    // The web requester's translations and their answer.
    TST_ChatTranslations translations;
    SGS_Scene* roomScene = nullptr;
    uint32_t roomBeat = 0;

    // A new room scene; the one before goes with what the room applet left in it.
    SGS_Scene* NewRoomScene()
    {
        if (roomScene)
        {
            DAB_Node* old = roomScene;
            presence.factory.Factory_DeleteNode(&old, 0, 1);
        }
        roomScene = FuzzBeginScene(presence.base, u"room");
        return roomScene;
    }

    void StepBoth()
    {
        Step();
        FuzzStepScene(roomScene, roomBeat);
    }
};

// Lines 1 to 3 of the chat, from the partner.
void AddLines(SGC_Chat* chat, uint64_t receiver, uint64_t room)
{
    if (!chat) return;
    SGC_Chat::Sender partner;
    partner.id = 12;
    partner.name = Text(u"bob");
    for (uint64_t id = 1; id <= 3; ++id)
        chat->Chat_AppendMessage(id, partner, receiver, room, SGC_ChatMessage::MT_TEXT, Text(u"hallo"),
                                 1000 + id, 0, 0, 0, nullptr);
}

uint64_t ReadId(const Text& text)
{
    uint64_t id = 0;
    for (int32_t i = 0; i < text.StringMemory_GetLength() && i < 20; ++i)
        if (text[i] >= u'0' && text[i] <= u'9') id = id * 10 + uint64_t(text[i] - u'0');
    return id;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzTranslationWorld* world = new FuzzTranslationWorld();
    Text input;
    MOS_StringT_SetFromUTF8(input, reinterpret_cast<const char*>(data), int32_t(size));

    FuzzPresenceChat* chat = world->Start(Text(u"bob"));
    SGX_PresenceChat* listener = chat;
    EVS_Connect(world->translations.received, &world->translations.sender, listener,
                chat->m_Handlers[SGX_PresenceChat::H_TRANSLATION_RECEIVED],
                &SGX_PresenceChat::OnTranslationReceivedImplementation);
    SGS_ChatScene* overlay = world->StartSession();
    SGC_Chat* privateChat = overlay ? overlay->ChatScene_GetChat() : nullptr;
    AddLines(privateChat, 7, 0);

    auto* room = new FuzzRoomChatApplet();
    room->Node_SetName(u"chatscene-55");
    world->presence.base.DataBase_GetRoot()->Node_ChildAttach(room);
    room->FuzzSetScene(world->NewRoomScene());
    room->RoomApplet_GetEntry().roomId = 55;
    room->RoomApplet_GetEntry().roomName = Text(u"Lounge");
    room->ChatScene_SetupRoom(0);
    SGS_ChatScene* roomOverlay = room->ChatScene_GetOverlay();
    SGC_Chat* roomChat = roomOverlay ? roomOverlay->ChatScene_GetChat() : nullptr;
    AddLines(roomChat, 0, 55);

    const int32_t length = input.StringMemory_GetLength();
    int lines = 0;
    for (int32_t start = 0, i = 0; i <= length && lines < 64; ++i)
    {
        if (i != length && input[i] != u'\n') continue;
        ++lines;
        int32_t first = start;
        while (first < i && input[first] != u'\t') ++first;
        int32_t second = first < i ? first + 1 : i;
        while (second < i && input[second] != u'\t') ++second;
        Text name(MOS_StringTemp(input.StringMemory_GetText() + start, first - start));
        if (ANW_EqualsExact(name, "p") && privateChat) name = Text(privateChat->Node_GetName());
        if (ANW_EqualsExact(name, "r") && roomChat) name = Text(roomChat->Node_GetName());
        const int32_t idStart = std::min(first + 1, i);
        const uint64_t id =
            ReadId(Text(MOS_StringTemp(input.StringMemory_GetText() + idStart, second - idStart)));
        const int32_t textStart = std::min(second + 1, i);
        const Text text(MOS_StringTemp(input.StringMemory_GetText() + textStart, i - textStart));
        world->translations.received.Event_Fire(name, id, text);
        world->StepBoth();
        start = i + 1;
    }

    DAB_Node* node = room;
    room->Applet_Stop();
    world->presence.factory.Factory_DeleteNode(&node, 0, 1);
    world->End();
    world->StepBoth();
    world->presence.factory.Factory_GarbageCollect();
    return 0;
}
