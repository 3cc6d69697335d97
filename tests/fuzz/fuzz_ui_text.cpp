// Texts of other users in a text node with markup and links on: the input's first byte picks wrap,
// alignment and outline, the rest is the text in UTF-16LE. The text is laid out with the small
// font of the UI targets (glyphs for codes 32 to 255, none below), then the pointer moves over its
// characters, clicks and leaves. The markup pass runs on its own as well.
#include "base/mos_terminate.h"
#include "fuzz_common.h"
#include "fuzz_glyph_font.h"
#include "platform/os_input_message.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <cstring>
#include <vector>

namespace
{
void Move(USI_Handler& handler, OS_InputMessage::MESSAGE_TYPE type, float x, float y)
{
    OS_InputMessage message(MAT_Vector2{x, y}, type);
    handler.ProcessInputMessage(&message);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    MOS_CheckFlag = 0;
    static USI_Device* device = new USI_Device();
    static const MOS_FileName font = FuzzGlyphFont();
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    std::u16string text((size - 1) / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(data[1 + 2 * i] | data[2 + 2 * i] << 8);
    const MOS_StringTemp view(text.data(), int32_t(text.size()));

    for (int32_t bb = 0; bb < 2; ++bb)
    {
        USI_Node_Text::CommandList commands;
        const MOS_StringT<24, 1> out = USI_Node_Text::ParseMarkup(view, bb, 1, commands);
        for (const auto& command : commands)
            if (command->m_Position < 0 || command->m_Position > out.StringMemory_GetLength()) std::abort();
    }

    auto* window = new USI_Node_Window();
    window->SetName("fuzz");
    {
        USI_Handler handler;
        auto* node = new USI_Node_Text();
        node->SetName("text");
        node->FontName = font;
        node->TextAreaSize = {160.0f, 40.0f};
        node->WrapText = flags & 1;
        node->Alignment = (flags >> 1) & 3; // 3 is refused
        node->OutlineThickness = (flags >> 3) & 3;
        node->RenderBB = 1;
        node->RenderURI = 1;
        node->Text = view;
        window->InsertChild(node, -1);
        handler.SetRootWindow(window);
        handler.ShowRootWindow(1);
        handler.Update();
        node->CreateResources(1);
        const int32_t count = int32_t(node->GetLayout().TextPositions_GetCharacters().size());
        const int32_t step = count > 16 ? count / 16 : 1;
        const float shift = node->Alignment == 1 ? -160.0f : node->Alignment == 2 ? -80.0f : 0.0f;
        for (int32_t i = 0; i < count; i += step)
        {
            const MAT_Vector2 p = node->GetCharacterPosition(i);
            const float x = p.x + 1.0f + shift, y = p.y + 4.0f - 20.0f;
            Move(handler, OS_InputMessage::MT_MOUSEMOVE, x, y);
            if ((i / step) % 4 == 1) Move(handler, OS_InputMessage::MT_MOUSELBUTTONUP, x, y);
        }
        Move(handler, OS_InputMessage::MT_MOUSEMOVE, 1000.0f, 1000.0f);
        node->CenterVertically();
        window->SetHiddenState();
    }
    delete window;
    device->GarbageCollect();
    return 0;
}
