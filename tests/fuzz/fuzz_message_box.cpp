// Message boxes filled from outside texts: the first byte picks the box type (0 to 29), the input's
// first line after it is the type's template (as the localised layout holds it), every further line
// an argument (server texts, addresses, names). The box's widgets come from a small layout with the
// parts the observer fills (the templates' switch, buttons in three layouts, icons, body, external
// link, wait animation) on the small font of the UI targets; the message is set, shown and hidden.
#include "base/mos_unicode.h"
#include "fuzz_glyph_font.h"
#include "fuzz_usi.h"
#include "ui/observers/aui_message_box_observer.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <string>
#include <vector>

namespace
{
constexpr int kTypes = 30;

template <class Node> Node* Add(USI_Node_Group* parent, const char* name)
{
    auto* node = new Node();
    node->SetName(name);
    parent->InsertChild(node, -1);
    return node;
}

USI_Node_Text* AddText(USI_Node_Group* parent, const char* name, const MOS_FileName& font)
{
    auto* text = Add<USI_Node_Text>(parent, name);
    text->FontName = font;
    text->TextAreaSize = {200.0f, 40.0f};
    text->WrapText = 1;
    return text;
}

struct FuzzMessageBox
{
    USI_Node_Window* window = new USI_Node_Window();
    USI_Node_Switch* templates = nullptr;
    USI_Handler handler;
    AUI_MessageBoxObserver observer;

    explicit FuzzMessageBox(const MOS_FileName& font)
    {
        window->SetName("MessageBoxWindow");
        templates = Add<USI_Node_Switch>(window, "MessageSwitch");
        for (int i = 0; i < kTypes; ++i) AddText(templates, ("Template" + std::to_string(i)).c_str(), font);
        auto* buttons = Add<USI_Node_Switch>(window, "ButtonSwitch");
        for (int layout = 0; layout < 3; ++layout)
        {
            auto* group = Add<USI_Node_Group>(buttons, ("Buttons" + std::to_string(layout)).c_str());
            for (int b = 0; b <= layout; ++b)
                AddText(Add<USI_Node_Button>(group, ("Button" + std::to_string(b)).c_str()), "Text", font);
        }
        auto* icons = Add<USI_Node_Switch>(window, "IconSwitch");
        for (int i = 0; i < 4; ++i) Add<USI_Node_Group>(icons, ("Icon" + std::to_string(i)).c_str());
        auto* kinds = Add<USI_Node_Switch>(window, "MessageTypeSwitch");
        Add<USI_Node_Group>(kinds, "Plain");
        Add<USI_Node_Group>(kinds, "Link");
        AddText(window, "BalloonText", font);
        AddText(Add<USI_Node_Button>(window, "ExternalURLButton"), "Text", font);
        AddText(window, "ExternalURLWarningText", font)->Text = MOS_StringT<24, 1>(u"Leaving\\nthe world");
        Add<USI_Node_Group>(window, "WaitAnimWindow");
        handler.SetRootWindow(window);
        window->CreateResources(1);
        observer.MessageBoxObserver_Attach(&handler);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    USI_Device* device = FuzzUsiSetUp({});
    static const MOS_FileName font = FuzzGlyphFont();
    static FuzzMessageBox* box = new FuzzMessageBox(font);
    if (size < 1) return 0;
    const int32_t type = data[0] % kTypes;
    std::vector<MOS_StringT<24, 1>> lines;
    const char* p = reinterpret_cast<const char*>(data + 1);
    const char* end = reinterpret_cast<const char*>(data + size);
    while (p <= end && lines.size() < 8)
    {
        const char* eol = p;
        while (eol < end && *eol != '\n') ++eol;
        MOS_StringT<24, 1> line;
        MOS_StringT_SetFromUTF8(line, p, int32_t(eol - p));
        lines.push_back(line);
        p = eol + 1;
    }
    if (auto* text = USI_Node_Text::DynamicCast(box->templates->GetChild(type))) text->Text = lines[0];
    const AUI_MessageBoxObserver::Arguments arguments(lines.begin() + 1, lines.end());
    box->observer.MessageBoxObserver_SetMessage(type, &arguments);
    box->handler.ShowRootWindow(0);
    box->handler.Update();
    box->handler.HideRootWindow();
    device->GarbageCollect();
    return 0;
}
