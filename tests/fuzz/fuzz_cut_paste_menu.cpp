// The edit menu of a text field over outside texts: the field's text (another user's line, a pasted
// name) and the clipboard's. The first byte sets ReadOnly, BlindMode and the limit, the second and
// third the selection; the rest is three UTF-8 texts split at NUL bytes: the field's text, the
// clipboard's and the chosen entries (one a line). The menu starts on the field, takes each entry
// and fills its entries anew, and goes with the field; the text never exceeds the limit. The menu
// has a small layout of its five entries.
#include "base/mos_unicode.h"
#include "data/dab_value.h"
#include "fuzz_clipboard.h"
#include "fuzz_scene_world.h"
#include "fuzz_usi.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/sgs_cut_paste_menu.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

std::string FuzzCutPasteLayout()
{
    std::string items;
    int child = 0;
    for (const char* name : {"Cut", "Copy", "Paste", "Delete", "SelectAll"})
        items += "[Child" + std::to_string(child++) +
                 "]\n{\nType = \"MenuItem\"\n[Properties]\n{\nName_String = \"" + name +
                 "\"\nAction_String = \"" + name + "\"\nCloseOnClick_Enum = \"True\"\n}\n}\n";
    return "[UIFile]\n{\nType = \"Window\"\n[Properties]\n{\nName_String = \"CutPasteMenuWindow\"\n}\n"
           "[Child0]\n{\nType = \"Menu\"\n[Properties]\n{\nName_String = \"Menu\"\n}\n" +
           items + "}\n}\n";
}

// The scene with the menu's template, its layout named.
FuzzSceneWorld* FuzzCutPasteWorld()
{
    auto* world = new FuzzSceneWorld();
    DAB_Node* templates = world->base.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.template");
    if (!templates) std::abort();
    DAB_Node* menu = world->factory.Node_Create(u"sgs_cutpastemenu", u"cutpastemenu", 1);
    auto* usi = static_cast<DAB_String*>(world->factory.Node_Create(u"dab_string", u"usi", 1));
    usi->String_SetValue(MOS_StringTemp(u"gui/fuzzcutpaste.usi"), 0);
    menu->Node_ChildAttach(usi);
    templates->Node_ChildAttach(menu);
    return world;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    FuzzClipboardPlatform& os = FuzzHomePlatform<FuzzClipboardPlatform>();
    USI_Device* device = FuzzUsiSetUp({{"gui/fuzzcutpaste.usi", FuzzCutPasteLayout()}});
    static FuzzSceneWorld* world = FuzzCutPasteWorld();
    if (size < 3) return 0;
    std::vector<Text> texts(3);
    size_t part = 0, begin = 3;
    for (size_t i = 3; i <= size && part < texts.size(); ++i)
        if (i == size || data[i] == 0)
        {
            MOS_StringT_SetFromUTF8(texts[part++], reinterpret_cast<const char*>(data + begin),
                                    int32_t(i - begin));
            begin = i + 1;
        }
    os.clipboard.assign(texts[1].StringMemory_GetText(), size_t(texts[1].StringMemory_GetLength()));

    auto* window = new USI_Node_Window();
    window->SetName("fuzz");
    RTTI_Reference<SGS_Member> alive;
    {
        USI_Handler handler;
        auto* edit = new USI_Node_Edit();
        edit->SetName("edit");
        auto* display = new USI_Node_Text();
        display->SetName("display");
        display->TextAreaSize = {200.0f, 30.0f};
        edit->InsertChild(display, -1);
        edit->TextDisplay = "display";
        edit->ReadOnly = data[0] & 1;
        edit->BlindMode = (data[0] >> 1) & 1;
        edit->MaxChars = (data[0] & 4) ? 256 : (data[0] >> 3) * 4;
        window->InsertChild(edit, -1);
        handler.SetRootWindow(window);
        window->CreateResources(1);
        handler.ShowRootWindow(1);
        handler.SetFocus(edit);
        edit->SetText(MOS_StringTemp(texts[0]), 1);
        edit->SetSelection(data[1] % 40, data[2] % 40);

        SGS_Scene* scene = world->scene;
        SGS_Member* member =
            scene->Scene_CreateMember(u"SGS_CutPasteMenu", u"menu", scene->Scene_GetMemberNode());
        if (!RTTI_IsKindOf(member, SGS_CutPasteMenu::GetStaticClass())) std::abort();
        auto* menu = static_cast<SGS_CutPasteMenu*>(member);
        alive.Reference_Assign(member);
        menu->CutPasteMenu_Start(edit);
        const Text& actions = texts[2];
        const int32_t length = actions.StringMemory_GetLength();
        for (int32_t start = 0, i = 0; i <= length && alive.Get(); ++i)
            if (i == length || actions[i] == u'\n')
            {
                menu->ContextMenu_HandleMenuItem(
                    Text(MOS_StringTemp(actions.StringMemory_GetText() + start, i - start)));
                menu->CutPasteMenu_UpdateItems();
                const int32_t limit = edit->MaxChars < 0 ? 0 : edit->MaxChars;
                if (edit->Text.StringMemory_GetLength() > limit) std::abort();
                start = i + 1;
            }
        world->Step();
        handler.SetFocus(nullptr);
        window->SetHiddenState();
    }
    // The field goes first: the menu keeps no dangling field.
    delete window;
    device->GarbageCollect();
    if (SGS_CutPasteMenu* left = static_cast<SGS_CutPasteMenu*>(alive.Get()))
    {
        if (left->CutPasteMenu_GetEdit()) std::abort();
        left->CutPasteMenu_UpdateItems();
        left->ContextMenu_HandleMenuItem(Text(u"Paste"));
        DAB_Node* node = left;
        world->factory.Factory_DeleteNode(&node, 0, 1);
    }
    world->factory.Factory_GarbageCollect();
    FuzzUsiForget(device);
    return 0;
}
