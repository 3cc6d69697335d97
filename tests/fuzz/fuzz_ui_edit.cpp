// An editing edit field driven by input events and clipboard texts decoded from the input. The
// first byte sets Multiline, BlindMode, EditOnActivate and the limit, the second the display's
// width; then records of four bytes follow: an operation, two bytes of argument and a byte whose
// top bits hold Shift and Ctrl. The operations are characters, keys, pointer moves and buttons,
// select all, cut, copy, paste, focus changes, and clipboard texts or SetText with the next units
// of the input. The text must never exceed the limit nor the cursor leave the text.
#include "base/mos_terminate.h"
#include "fuzz_clipboard.h"
#include "fuzz_common.h"
#include "fuzz_glyph_font.h"
#include "platform/os_input_message.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
// Key state and clipboard from the input; the desktop's are left alone.
class FuzzPlatform : public FuzzClipboardPlatform
{
public:
    int OS_IsShiftDown(int, int) override { return shift; }
    int OS_IsControlDown(int, int) override { return control; }
    int shift = 0;
    int control = 0;
};

const uint16_t kKeys[] = {8, 9, 13, 27, 33, 34, 35, 36, 37, 38, 39, 40, 46, 16, 17, 65};

void Send(USI_Handler& handler, OS_InputMessage::MESSAGE_TYPE type, float x, float y, uint16_t code,
          uint32_t flags)
{
    OS_InputMessage message(MAT_Vector2{x, y}, type);
    message.m_Code = code;
    message.m_Flags = flags;
    handler.ProcessInputMessage(&message);
}

// The next units of the input (count from the argument, two bytes each).
std::u16string Units(const uint8_t* data, size_t size, size_t& at, size_t count)
{
    std::u16string out;
    while (count-- > 0 && at + 1 < size)
    {
        out.push_back(char16_t(data[at] | data[at + 1] << 8));
        at += 2;
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    MOS_CheckFlag = 0;
    FuzzPlatform& os = FuzzHomePlatform<FuzzPlatform>();
    static USI_Device* device = new USI_Device();
    static const MOS_FileName font = FuzzGlyphFont();
    if (size < 2) return 0;
    os.clipboard.clear();
    os.shift = os.control = os.refuse = 0;
    const uint8_t flags = data[0];
    const float width = float(1 + data[1]);

    auto* window = new USI_Node_Window();
    window->SetName("fuzz");
    {
        USI_Handler handler;
        auto* edit = new USI_Node_Edit();
        edit->SetName("edit");
        auto* display = new USI_Node_Text();
        display->SetName("display");
        display->FontName = font;
        display->TextAreaSize = {width, 30.0f};
        display->RenderBB = 1;
        edit->InsertChild(display, -1);
        auto* placeholder = new USI_Node_Text();
        placeholder->SetName("empty");
        placeholder->FontName = font;
        placeholder->TextAreaSize = {width, 30.0f};
        placeholder->Text = "empty";
        edit->InsertChild(placeholder, -1);
        auto* cursor = new USI_Node_Group();
        cursor->SetName("cursor");
        edit->InsertChild(cursor, -1);
        edit->TextDisplay = "display";
        edit->TextEmpty = "empty";
        edit->Cursor = "cursor";
        edit->Multiline = flags & 1;
        edit->BlindMode = (flags >> 1) & 1;
        edit->EditOnActivate = (flags >> 2) & 1;
        edit->MaxChars = (flags & 8) ? -1 : (flags >> 4) * 8;
        window->InsertChild(edit, -1);
        handler.SetRootWindow(window);
        window->CreateResources(1);
        handler.ShowRootWindow(1);
        handler.Update();
        handler.SetFocus(edit);

        using M = OS_InputMessage;
        size_t at = 2;
        while (at + 4 <= size)
        {
            const uint8_t op = data[at], a = data[at + 1], b = data[at + 2], c = data[at + 3];
            at += 4;
            os.shift = (c >> 6) & 1;
            os.control = (c >> 7) & 1;
            const float x = float(int(a) - 64), y = float(int(b) - 64);
            switch (op % 18)
            {
            case 0: Send(handler, M::MT_CHARACTER, 0, 0, uint16_t(a | b << 8), 0); break;
            case 1: Send(handler, M::MT_KEYDOWN, 0, 0, kKeys[a % 16], 0); break;
            case 2: Send(handler, M::MT_KEYUP, 0, 0, kKeys[a % 16], 0); break;
            case 3: Send(handler, M::MT_MOUSEMOVE, x, y, 0, c & 3); break;
            case 4: Send(handler, M::MT_MOUSELBUTTONDOWN, x, y, 0, 0); break;
            case 5: Send(handler, M::MT_MOUSELBUTTONUP, x, y, 0, 0); break;
            case 6: Send(handler, M::MT_MOUSERBUTTONDOWN, x, y, 0, 0); break;
            case 7: Send(handler, M::MT_MOUSERBUTTONUP, x, y, 0, 0); break;
            case 8: Send(handler, M::MT_SELECTALL, 0, 0, 0, 0); break;
            case 9:
                os.refuse = c & 1;
                Send(handler, M::MT_CUT, 0, 0, 0, 0);
                break;
            case 10: Send(handler, M::MT_COPY, 0, 0, 0, 0); break;
            case 11: Send(handler, M::MT_PASTE, 0, 0, 0, 0); break;
            case 12: os.clipboard = Units(data, size, at, a); break;
            case 13:
            {
                const std::u16string text = Units(data, size, at, a);
                edit->SetText(MOS_StringTemp(text.data(), int32_t(text.size())), b & 1);
                break;
            }
            case 14: handler.SetFocus(nullptr); break;
            case 15: handler.SetFocus(edit); break;
            case 16: Send(handler, M::MT_MOUSELEAVE, x, y, 0, 0); break;
            default: edit->SetSelection(int32_t(a) - 2, int32_t(b) - 2); break;
            }
            const int32_t length = edit->Text.StringMemory_GetLength();
            if (length > std::max(edit->MaxChars, 0)) std::abort();
            if (edit->IsEditing && (edit->CursorIndex < 0 || edit->CursorIndex > length)) std::abort();
        }
        handler.SetFocus(nullptr);
        window->SetHiddenState();
    }
    delete window;
    device->GarbageCollect();
    return 0;
}
