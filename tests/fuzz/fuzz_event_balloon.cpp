// Notification balloon texts from the server: the first byte picks the balloon type (0 and 1 text
// balloons, 2 to 7 generic ones, 8 unknown) and whether the text also names the icon, the rest is
// the text (UTF-8, "\n" pairs become line breaks). The balloon starts on a small layout with the
// widgets it fills and the small font of the UI targets, its buttons are clicked, the scene steps
// until it has closed, and it goes.
#include "base/mos_unicode.h"
#include "data/dab_value.h"
#include "fuzz_glyph_font.h"
#include "fuzz_scene_world.h"
#include "fuzz_usi.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_window.h"
#include "windows/sgs_system_event_balloon.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Writes one node block of layout text. Properties must be whole lines ending in a line break,
// since the closing brace follows them directly. Children are finished blocks from this same
// function, pasted in unchanged and numbered from 0 in vector order, so the second one goes under
// [Child1].
std::string Node(const char* type, const std::string& name, const std::string& properties = "",
                 const std::vector<std::string>& children = {})
{
    std::string out = std::string("{\nType = \"") + type + "\"\n[Properties]\n{\nName_String = \"" + name +
                      "\"\n" + properties + "}\n";
    for (size_t i = 0; i < children.size(); ++i) out += "[Child" + std::to_string(i) + "]\n" + children[i];
    return out + "}\n";
}

std::string EventBalloonLayout()
{
    const std::string text =
        "FontName_String = \"font\"\nTextAreaSize_Vector2 = 200.0,16.0\nWrapText_Enum = \"True\"\n";
    std::vector<std::string> icons;
    // The number of icon groups follows kIconCount, so the switch has a child for each index from
    // 0 to kIconCount - 1.
    for (int i = 0; i < SGS_SystemEventBalloon::kIconCount; ++i)
        icons.push_back(Node("Group", "Icon" + std::to_string(i)));
    std::vector<std::string> backgrounds;
    for (int i = 0; i < 4; ++i) backgrounds.push_back(Node("Group", "Background" + std::to_string(i)));
    const std::string balloon = Node(
        "Group", "Balloon", "",
        {Node("Group", "Background", "", {Node("Group", "Tail")}), Node("Group", "Border"),
         Node("Switch", "BackgroundSwitch", "", backgrounds),
         Node("Switch", "TextSwitch", "",
              {Node("Text", "BalloonTextGeneric", text), Node("Text", "BalloonText", text)}),
         Node("Button", "BalloonButton", "Action_String = \"click\"\n", {Node("Group", "BalloonButtonCA")}),
         Node("Button", "CloseButton", "Action_String = \"close\"\n"),
         Node("Switch", "IconSwitch", "", icons),
         Node("Switch", "ReportButtonSwitch", "",
              {Node("Group", "ReportOff"), Node("Button", "ReportButton", "Action_String = \"report\"\n")}),
         Node("Bitmap", "BalloonImage")});
    return "[UIFile]\n" + Node("Window", "EventBalloon", "", {balloon});
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    USI_Device* device = FuzzUsiSetUp(
        {{"gui/eventballoon.usi", EventBalloonLayout()}, {"gui/en/eventballoon.loc", FuzzUsiTexts()}});
    static const MOS_FileName font = FuzzGlyphFont();
    // The world is built on the first run and kept for later ones, so the balloon made below has
    // to be gone before the run returns.
    static FuzzSceneWorld* world = new FuzzSceneWorld();
    if (size == 0) return 0;
    // The type and the icon flag share this byte: 19 gives type 1 (19 % 9) and, as bit 16 is set,
    // also the icon taken from the text.
    const int32_t type = data[0] % 9;
    MOS_StringT<24, 1> text;
    MOS_StringT_SetFromUTF8(text, reinterpret_cast<const char*>(data + 1), int32_t(size - 1));

    SGS_Scene* scene = world->scene;
    auto* balloon = static_cast<SGS_SystemEventBalloon*>(
        scene->Scene_CreateMember(u"SGS_SystemEventBalloon", u"balloon", scene->Scene_GetMemberNode()));
    if (!balloon) std::abort();
    // The balloon gets its layout path as a child node before it is started. The path must match
    // the name registered in the set-up call above.
    auto* usi = static_cast<DAB_String*>(world->factory.Node_Create(u"dab_string", u"usi", 1));
    usi->String_SetValue(MOS_StringTemp(u"gui/eventballoon.usi"), 0);
    balloon->Node_ChildAttach(usi);

    // Tracks the balloon through the clicks and steps below, which may delete it; from there on
    // its existence is judged by this reference, not by the raw pointer.
    RTTI_Reference<SGS_Member> alive(balloon);
    balloon->SystemEventBalloon_StartText(type, text);
    if (data[0] & 16)
        balloon->SystemEventBalloon_SetIcon(SGS_SystemEventBalloon::SystemEventBalloon_GetIconType(text));
    balloon->SystemEventBalloon_SetToolTip(text);
    if (USI_Node_Window* window = balloon->Menu_GetWindow())
        for (const char16_t* name : {u"ReportButton", u"BalloonButton", u"CloseButton"})
            if (alive.Get())
                if (USI_Node_Button* button =
                        USI_Node_Button::DynamicCast(window->FindNodeByName(MOS_StringTemp(name))))
                    button->ButtonClicked.Event_Fire(button->Action);
    for (int i = 0; i < 8 && alive.Get(); ++i) world->Step();
    // Collecting comes before the last look at the reference: a balloon that closed into the
    // garbage is freed here and reads as null, so only one still open is deleted by hand.
    world->factory.Factory_GarbageCollect();
    if (SGS_Member* left = alive.Get())
    {
        DAB_Node* node = left;
        world->factory.Factory_DeleteNode(&node, 0, 1);
    }
    FuzzUsiForget(device);
    return 0;
}
