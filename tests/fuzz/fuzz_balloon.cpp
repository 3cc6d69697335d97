// A chat line of another user shown as a balloon: the input after its first byte is the line's
// chat data (UTF-8 JSON, read as the chat reads it), made into a message and shown by a balloon
// cloned from a small template with the widgets the balloon fills (text, buttons, switches, picture
// groups) on the small font of the UI targets. The first byte: bit 0 the own user sent it, bit 1 a
// room line, bit 2 a whisper, bit 3 still pending, bit 4 its sender has left, bit 5 its asset came
// (a smiley pack without pictures for a smiley line, else a file named by the line's display text).
// The balloon is shown, stepped, each of its buttons clicked, and hidden.
#include "asset/kinds/sga_smiley.h"
#include "asset/sga_file.h"
#include "base/mos_unicode.h"
#include "chat/sgc_chat_message.h"
#include "fuzz_glyph_font.h"
#include "fuzz_usi.h"
#include "ui/observers/aui_balloon.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_window.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
std::string Node(const char* type, const char* name, const std::string& properties = "",
                 const std::vector<std::string>& children = {})
{
    std::string out = std::string("{\nType = \"") + type + "\"\n[Properties]\n{\nName_String = \"" + name +
                      "\"\n" + properties + "}\n";
    for (size_t i = 0; i < children.size(); ++i) out += "[Child" + std::to_string(i) + "]\n" + children[i];
    return out + "}\n";
}

std::string Switch(const char* name, int count)
{
    std::vector<std::string> states;
    for (int i = 0; i < count; ++i)
        states.push_back(Node("Group", (std::string(name) + std::to_string(i)).c_str()));
    return Node("Switch", name, "", states);
}

std::string BalloonLayout()
{
    const std::string text = Node("Text", "BalloonText",
                                  "FontName_String = \"font\"\nTextAreaSize_Vector2 = 100.0,16.0\n"
                                  "WrapText_Enum = \"True\"\nAlignment_Enum = \"Center\"\n");
    const std::string pictures =
        Node("Switch", "BalloonImageSwitch", "",
             {Node("Group", "BalloonImageSmiley", "", {Node("Group", "DefaultPicture")}),
              Node("Group", "BalloonImagePicture", "", {Node("Group", "ImagePicture")}),
              Node("Group", "BalloonImageSound", "", {Node("Group", "SoundPicture")})});
    const std::string balloon =
        Node("Group", "Balloon", "",
             {Node("Group", "Background", "",
                   {Node("Switch", "Tail", "", {Node("Group", "Tail0"), Node("Group", "Tail1")})}),
              Node("Group", "Border"), Switch("ButtonGroupSwitch", 2), text, pictures,
              Switch("LoadAnimSwitch", 2), Node("Button", "BalloonButton"),
              Node("Switch", "MenuRootSwitch", "",
                   {Node("Group", "MenuRootOff"), Node("Button", "ButtonMenuRoot")}),
              Switch("IconSwitch", 3),
              Node("Switch", "PairAnimButtonSwitch", "",
                   {Node("Group", "PairAnimNone"), Node("Button", "PairAnimAccept"),
                    Node("Button", "PairAnimReject"), Node("Button", "PairAnimPlay")}),
              Switch("PairAnimTimeoutSwitch", 3)});
    return "[UIFile]\n" + Node("Window", "BalloonTemplate", "InitiallyVisible_Enum = \"False\"\n", {balloon});
}

void ForEachButton(USI_Node* node, const std::function<void(USI_Node_Button*)>& visit)
{
    if (!node) return;
    if (USI_Node_Button* button = USI_Node_Button::DynamicCast(node)) visit(button);
    if (USI_Node_Group* group = USI_Node_Group::DynamicCast(node))
        for (USI_Node* child : group->m_Children) ForEachButton(child, visit);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    USI_Device* device =
        FuzzUsiSetUp({{"gui/balloon.usi", BalloonLayout()}, {"gui/en/balloon.loc", FuzzUsiTexts()}});
    static const MOS_FileName font = FuzzGlyphFont();
    static USI_Node* layout = []
    {
        USI_File file;
        USI_Node* loaded = file.Load(MOS_FileName("gui/balloon.usi"), 1, 0);
        if (!loaded ||
            !USI_Node_Window::DynamicCast(loaded->FindNodeByName(MOS_StringTemp(u"BalloonTemplate"))))
            std::abort();
        return loaded;
    }();
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    MOS_StringT<24, 1> chatData;
    MOS_StringT_SetFromUTF8(chatData, reinterpret_cast<const char*>(data + 1), int32_t(size - 1));

    MOS_StringT<24, 1> display;
    const SGC_ChatMessage::MESSAGE_TYPE type =
        SGC_ChatMessage::ChatMessage_ReadData(display, chatData, (flags >> 1) & 1, (flags >> 2) & 1);
    {
        SGC_ChatMessage message;
        const uint64_t sender = flags & 1 ? 0 : 12;
        message.ChatMessage_Init(9, {sender, MOS_StringT<24, 1>(u"bob"), MOS_StringT<24, 1>(u"Bob B")}, 0,
                                 (flags & 2) ? 55 : 0, type, display, 1700000000, 0, 0, 0);
        message.ChatMessage_ExtractMessageData();
        if (flags & 32)
        {
            static SGA_Smiley* smileys = new SGA_Smiley();
            static SGA_File* file = new SGA_File();
            if (type == SGC_ChatMessage::MT_SMILEY || type == SGC_ChatMessage::MT_SMILEY_WHISPERED)
                message.m_Asset.Reference_Assign(smileys);
            else
            {
                file->m_FileName = message.m_DisplayText;
                message.m_Asset.Reference_Assign(file);
            }
        }
        if (!(flags & 8)) message.m_StateFlags |= SGC_ChatMessage::FLAG_READY;
        AUI_Balloon balloon(64, 256);
        balloon.SetSenderIsInChat(flags & 16 ? 0 : 1);
        USI_Node_Window* window = balloon.Balloon_Create(
            layout->FindNodeByName(MOS_StringTemp(u"BalloonTemplate")), &message, 1.0f);
        if (window)
        {
            if (balloon.Balloon_IsPairAnimation()) balloon.Balloon_StartAnswerTimeout(1700000000);
            balloon.Balloon_Show();
            for (int i = 0; i < 4; ++i) balloon.Balloon_Update(1.0f + 0.5f * float(i), 1);
            std::vector<USI_Node_Button*> buttons;
            ForEachButton(window, [&](USI_Node_Button* button) { buttons.push_back(button); });
            for (USI_Node_Button* button : buttons) button->ButtonClicked.Event_Fire(button->Action);
            balloon.Balloon_Hide(1);
            balloon.Balloon_Update(100.0f, 0);
        }
    }
    device->GarbageCollect();
    return 0;
}
