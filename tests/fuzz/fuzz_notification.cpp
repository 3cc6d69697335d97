// Notification records from outside texts: the first byte picks the type (-1 to 64), the second
// the key, the rest is the data text (UTF-8), and after a byte 1 the user name. The record makes
// its balloon on a small layout with the small font of the UI targets, composes its text from the
// manager's rows and starts it; then the balloon lays out the data text itself and asks for it as
// a picture name; the text also goes through the link rule and the wish-list and pair-animation
// answers' readers and, as a room's text event, through the root applet's keyed text balloons
// (the key's fourth bit makes it negative; a root without a popup manager shows none), and all go.
#include "applets/root/sgx_tarvo.h"
#include "base/mos_unicode.h"
#include "data/dab_value.h"
#include "fuzz_glyph_font.h"
#include "fuzz_scene_world.h"
#include "fuzz_usi.h"
#include "windows/notifications/sgs_notification.h"
#include "windows/notifications/sgs_notification_link.h"
#include "windows/notifications/sgs_popup_events.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
std::string FuzzNotiNode(const char* type, const std::string& name, const std::string& properties = "",
                         const std::vector<std::string>& children = {})
{
    std::string out = std::string("{\nType = \"") + type + "\"\n[Properties]\n{\nName_String = \"" + name +
                      "\"\n" + properties + "}\n";
    for (size_t i = 0; i < children.size(); ++i) out += "[Child" + std::to_string(i) + "]\n" + children[i];
    return out + "}\n";
}

std::string FuzzNotiLayout()
{
    const std::string noti = FuzzNotiNode(
        "Group", "Noti", "",
        {FuzzNotiNode("ScalableBitmap", "NotiBackground", "Size_Vector2 = 300.0,72.0\n"),
         FuzzNotiNode("Button", "NotiButton", "Action_String = \"open\"\n",
                      {FuzzNotiNode("Group", "NotiButtonCA")}),
         FuzzNotiNode("Bitmap", "Icon", "Position_Vector3 = 36.0,36.0,0.0\n"),
         FuzzNotiNode(
             "Text", "Text",
             "FontName_String = \"font\"\nTextAreaSize_Vector2 = 220.0,48.0\nWrapText_Enum = \"True\"\n"
             "Position_Vector3 = 182.0,36.0,0.0\n"),
         FuzzNotiNode("Button", "CloseButton", "Action_String = \"close\"\n"),
         FuzzNotiNode("Switch", "ReportButtonSwitch", "",
                      {FuzzNotiNode("Group", "ReportOff"),
                       FuzzNotiNode("Button", "ReportButton", "Action_String = \"report\"\n")})});
    return "[UIFile]\n" + FuzzNotiNode("Window", "Notification", "", {noti});
}

struct FuzzNotiWorld
{
    FuzzSceneWorld scene;
    SGS_PopupEvents* manager = nullptr;
    SGX_Tarvo* root = new SGX_Tarvo();
    SGX_Tarvo* bare = new SGX_Tarvo(); // without a popup manager

    FuzzNotiWorld()
    {
        DAB_Node* templates = scene.base.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.template");
        if (!templates) std::abort();
        DAB_Node* notification = scene.factory.Node_Create(u"sgs_notification", u"notification", 1);
        auto* usi = static_cast<DAB_String*>(scene.factory.Node_Create(u"dab_string", u"usi", 1));
        usi->String_SetValue(MOS_StringTemp(u"gui/fuzznoti.usi"), 0);
        notification->Node_ChildAttach(usi);
        templates->Node_ChildAttach(notification);
        manager = static_cast<SGS_PopupEvents*>(
            scene.scene->Scene_CreateMember(u"SGS_PopupEvents", u"0", scene.scene->Scene_GetMemberNode()));
        if (!manager) std::abort();
        root->m_PopupEvents.Reference_Assign(manager);
        for (const char16_t* key : {u"newchatmessage", u"pairanimationrequest", u"pairanimationcanceled",
                                    u"filesavesuccess", u"roomfull", u"givesuccess", u"salesuccess"})
        {
            auto* rows = static_cast<DAB_String*>(scene.factory.Node_Create(u"dab_string", key, 1));
            rows->Value_SetCount(3);
            rows->String_SetValue(MOS_StringTemp(u"%1 and %2"), 0);
            rows->String_SetValue(MOS_StringTemp(u"%2 %1 %1"), 1);
            rows->String_SetValue(MOS_StringTemp(u"\"%1\""), 2);
            manager->Node_ChildAttach(rows);
        }
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    USI_Device* device =
        FuzzUsiSetUp({{"gui/fuzznoti.usi", FuzzNotiLayout()}, {"gui/en/fuzznoti.loc", FuzzUsiTexts()}});
    static const MOS_FileName font = FuzzGlyphFont();
    static FuzzNotiWorld* world = new FuzzNotiWorld();
    if (size < 2) return 0;
    const int32_t type = int32_t(data[0] % 66) - 1;
    const int32_t id = int32_t(data[1] % 4);
    const char* rest = reinterpret_cast<const char*>(data + 2);
    const size_t length = size - 2;
    size_t split = 0;
    while (split < length && rest[split] != 1) ++split;
    MOS_StringT<24, 1> text, name;
    MOS_StringT_SetFromUTF8(text, rest, int32_t(split));
    if (split + 1 < length) MOS_StringT_SetFromUTF8(name, rest + split + 1, int32_t(length - split - 1));

    SGS_PopupEvents* manager = world->manager;
    manager->m_SystemEvents.push_back(std::make_unique<SGS_PopupEvents::SystemEvent>(
        manager, SGS_PopupEvents::SYSTEM_EVENT_TYPE(type), id, text, 1 + id, name));
    if (SGS_Notification* balloon = manager->m_SystemEvents.back()->balloon.Get())
    {
        balloon->Notification_SetText(text, name);
        balloon->Notification_Layout();
        balloon->Notification_SetIcon(MOS_FileName(text));
        balloon->Notification_SetReportButton((data[1] & 4) != 0);
    }
    // The same text as a notification's link and as the web's and the room's JSON answers.
    SGS_NotificationLink_GetTarget(MOS_StringTemp(text));
    manager->PopupEvents_Wishlist(text);
    manager->PopupEvents_PairAnimationResult(SGS_PopupEvents::SE_PAIRANIMATIONACCEPTED, text,
                                             "SGS_PopupEvents::OnPairAnimationAcceptedImplementation");
    const int32_t key = (data[1] & 8) ? -1 - id : id;
    if (world->root->Tarvo_ShowTextEvent(text, key) != key ||
        world->bare->Tarvo_ShowTextEvent(text, key) != key)
        std::abort();
    world->scene.Step();
    manager->m_SystemEvents.clear();
    world->scene.factory.Factory_GarbageCollect();
    FuzzUsiForget(device);
    return 0;
}
