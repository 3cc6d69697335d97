// A room object's menu description: the input, as UTF-8 text, starts a generic menu on a small
// layout with the buddy menu's group "MenuItems" and template entry "SendFile"; every entry it made
// is chosen, the scene steps until the menu has closed, and the menu goes.
#include "base/mos_unicode.h"
#include "fuzz_scene_world.h"
#include "fuzz_usi.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_window.h"
#include "windows/sgs_generic_menu.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const char* const kFuzzMenuLayout =
    "[UIFile]\n{\nType = \"Window\"\n[Properties]\n{\nName_String = \"W\"\n}\n"
    "[Child0]\n{\nType = \"Menu\"\n[Properties]\n{\nName_String = \"Menu\"\n}\n"
    "[Child0]\n{\nType = \"Text\"\n[Properties]\n{\nName_String = \"TitleText\"\nText_TextID = 1\n}\n}\n"
    "[Child1]\n{\nType = \"Group\"\n[Properties]\n{\nName_String = \"MenuItems\"\n}\n"
    "[Child0]\n{\nType = \"MenuItem\"\n[Properties]\n{\nName_String = \"SendFile\"\nAction_String = \"x\"\n"
    "CloseOnClick_Enum = \"True\"\n}\n"
    "[Child0]\n{\nType = \"Text\"\n[Properties]\n{\nName_String = \"Text\"\nText_TextID = 0\n}\n}\n}\n"
    "[Child1]\n{\nType = \"MenuItem\"\n[Properties]\n{\nName_String = \"Other\"\nAction_String = "
    "\"y\"\n}\n}\n"
    "}\n}\n}\n";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    USI_Device* device =
        FuzzUsiSetUp({{"gui/buddymenu.usi", kFuzzMenuLayout}, {"gui/en/buddymenu.loc", FuzzUsiTexts()}});
    static FuzzSceneWorld* world = new FuzzSceneWorld();
    SGS_Scene* scene = world->scene;
    auto* menu = static_cast<SGS_GenericMenu*>(
        scene->Scene_CreateMember(u"SGS_GenericMenu", u"menu", scene->Scene_GetMemberNode()));
    if (!menu) std::abort();
    MOS_StringT<24, 1> text;
    MOS_StringT_SetFromUTF8(text, reinterpret_cast<const char*>(data), int32_t(size));
    menu->GenericMenu_StartFromText(text);
    RTTI_Reference<SGS_Member> alive(menu);
    if (USI_Node_Window* window = menu->Menu_GetWindow())
        if (auto* items = USI_Node_Group::DynamicCast(window->FindNodeByName(u"MenuItems")))
        {
            std::vector<USI_Node*> entries(items->m_Children.begin(), items->m_Children.end());
            for (USI_Node* entry : entries)
            {
                USI_NotificationEvent event;
                event.name = MOS_StringT<24, 1>(u"ButtonReleased");
                event.source = entry;
                menu->ProcessNotificationEvent(event);
            }
        }
    for (int i = 0; i < 8 && alive.Get(); ++i) world->Step();
    // A menu that closed went to the garbage; one that stayed open goes now.
    world->factory.Factory_GarbageCollect();
    if (SGS_Member* left = alive.Get())
    {
        DAB_Node* node = left;
        world->factory.Factory_DeleteNode(&node, 0, 1);
    }
    FuzzUsiForget(device);
    return 0;
}
